// The walk of a unit's hit events on lists in the host's node layout, the
// skill a stat grants, the monster modifiers' events, and the thirteen
// records through which the host reaches them.
#include "morvane/binding/HostEdges.h"
#include "morvane/events/UnitSkillEvents.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "morvane/binding/GameModules.h"
#include "morvane/binding/records/FunctionTables.h"
#include "morvane/core/ids/UnitEventTypes.h"
#include "morvane/events/AreaEventCallbacks.h"
#include "morvane/events/UnitEventSeam.h"
#include "morvane/rules/CombatAreaCallbacks.h"
#include "morvane/top/PatchTable.h"
#include "tests/morvane/events/UnitEventTestSupport.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/PatchSites.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

// What the events saw; reserved up front, the allocation check runs through it.
struct Ran {
    char name;
    EventNode* node;
    // The node's flags read inside the callback, so a test sees bits the walk sets only while the
    // event runs; 0 when no node has the key.
    uint16_t flagsDuringCall;
    Unit* owner;
    Unit* other;
    DamageRecord* damage;
};
// A fixed array so recording a run never allocates, which AWalkAllocatesNothing depends on; the
// index wraps at 64.
Ran gRan[64];
size_t gRanCount = 0;
// Set by an event to the node it removes as the host does (unlinked, its words spoiled).
EventNode* gRemoveDuring = nullptr;

// Walks next links from the unit's head and answers the first node with the key, so with duplicate
// keys the earlier node wins; null when none matches.
EventNode* NodeWith(Unit* unit, uint32_t key) {
    for (EventNode* node = unit->unitEvents; node != nullptr; node = node->next)
        if (node->key == key) return node;
    return nullptr;
}

// Each name and result pair is its own instantiation with its own address, which a test uses both
// as a node's callback and, through Word, as a callback to exclude or a table entry.
template <char Name, int32_t Result>
int32_t MRVN_FASTCALL Event(GameInstance*, int32_t, Unit* owner, Unit* other, DamageRecord* damage, uint32_t key,
                            int32_t) {
    EventNode* node = NodeWith(owner, key);
    gRan[gRanCount++ % 64] = {Name, node, node != nullptr ? node->flags : uint16_t{0}, owner, other, damage};
    // Removes the chosen node once, during this call, by relinking its neighbours around it; the
    // owner's head pointer is not touched, so a test must not choose the list's head.
    if (gRemoveDuring != nullptr) {
        EventNode* removed = gRemoveDuring;
        gRemoveDuring = nullptr;
        if (removed->previous != nullptr) removed->previous->next = removed->next;
        if (removed->next != nullptr) removed->next->previous = removed->previous;
        std::memset(static_cast<void*>(removed), 0xDD, 0x20);   // the node's 32 bytes
        // After the fill the node still reads as a hit whose callback is X, so a walk that
        // followed it after the removal would show an X in RanNames.
        removed->type = kUnitEventHit;
        removed->callback = &Event<'X', 99>;   // a use after the removal would run it
    }
    return Result;
}

// A key whose parameter packs a skill (shift 6, level mask 0x3F in these tests).
constexpr uint32_t StatKeyOfSkill(int32_t skill, int32_t level) { return testing::StatKeyOf(300, skill << 6 | level); }

// Joins the recorded names in run order, for example "AD" when A and then D ran.
std::string RanNames() {
    std::string names;
    for (size_t i = 0; i < gRanCount; ++i) names += gRan[i].name;
    return names;
}

class UnitSkillEventWalk : public testing::UnitEventTest {
protected:
    void SetUp() override {
        UnitEventTest::SetUp();
        gRanCount = 0;
        gRemoveDuring = nullptr;
        // Shift 6 and mask 0x3F let the code under test unpack StatKeyOfSkill keys: skill 358 at
        // level 3 packs to 358 << 6 | 3 = 22915.
        world().tables()->skillParameterShift = 6;
        world().tables()->skillParameterMask = 0x3F;
        caster_ = world().AddPlayer("Alice");
        wolf_ = Monster(21);
    }
    // Adds at the end of the list (the world adds at the front).
    EventNode* Add(UnitEventFunction* callback, uint32_t key, uint16_t type = kUnitEventHit, int32_t keep = 1) {
        EventNode* node = world().AddUnitEvent(caster_, type, key, 7);
        // The world put the new node at the front, so it is taken off the head before being
        // appended at the tail.
        caster_->unitEvents = node->next;
        if (node->next != nullptr) node->next->previous = nullptr;
        node->next = nullptr;
        node->previous = nullptr;
        // Advances a pointer to the link to fill, so on an empty list the node becomes the head
        // and last stays null.
        EventNode** at = &caster_->unitEvents;
        EventNode* last = nullptr;
        while (*at != nullptr) {
            last = *at;
            at = &(*at)->next;
        }
        *at = node;
        node->previous = last;
        node->callback = callback;
        node->keepAfterRun = keep;
        return node;
    }
    // Runs the caster's hit events against the wolf with the fixture's damage record; functions
    // holds callback words to leave out and skills holds skills to leave out.
    int32_t Walk(const std::vector<uint32_t>& functions = {}, const std::vector<int32_t>& skills = {}) {
        return RunUnitSkillEvents(caster_, world().game(), wolf_, &damage_, functions, skills);
    }
    // Lists the keys from head to tail and checks that each forward link has a matching back link,
    // so a broken relink fails whichever test calls it.
    std::vector<uint32_t> Keys() const {
        std::vector<uint32_t> keys;
        for (EventNode* node = caster_->unitEvents; node != nullptr; node = node->next) {
            keys.push_back(node->key);
            EXPECT_EQ(node->next == nullptr || node->next->previous == node, true) << "links of " << node->key;
        }
        return keys;
    }
    // The callback's address as a host word, the form in which the excluded-functions list and the
    // function table hold callbacks.
    static uint32_t Word(UnitEventFunction* f) { return HostWord(reinterpret_cast<const void*>(f)); }
    // Writes a callback into the host's event function table at the given entry, casting away
    // const, so a test can choose what an entry such as 20 holds.
    void SetTableEntry(uint32_t entry, UnitEventFunction* f) {
        auto* table = const_cast<uint32_t*>(&MRVN_HOST_VARIABLE(D2GAME_UnitEventFunctionTable));
        table[entry] = Word(f);
    }
    Unit* caster_ = nullptr;
    Unit* wolf_ = nullptr;
    DamageRecord damage_{};
};

TEST_F(UnitSkillEventWalk, RunsOnlyHitEventsThatAreNotExcluded) {
    Add(&Event<'A', 1>, 1);
    Add(&Event<'B', 2>, 2, /*type*/ 4);
    Add(&Event<'C', 3>, 3);
    Add(&Event<'D', 4>, 4);
    // B is skipped because type 4 is not a hit and C because its callback is excluded; the answer
    // is 4, the result of D, the last to run.
    EXPECT_EQ(Walk({Word(&Event<'C', 3>)}), 4) << "the last event's result";
    EXPECT_EQ(RanNames(), "AD");
    for (size_t i = 0; i < gRanCount; ++i) {
        EXPECT_EQ(gRan[i].owner, caster_);
        EXPECT_EQ(gRan[i].other, wolf_);
        EXPECT_EQ(gRan[i].damage, &damage_);
    }
    gRanCount = 0;
    // With A, D and C excluded only B is left, and it is not a hit, so nothing runs and the answer
    // is 0.
    EXPECT_EQ(Walk({Word(&Event<'A', 1>), Word(&Event<'D', 4>), Word(&Event<'C', 3>)}), 0) << "none ran";
    EXPECT_EQ(RanNames(), "");
    // A null caster or a null game gives 0 before any event runs.
    EXPECT_EQ(RunUnitSkillEvents(nullptr, world().game(), wolf_, &damage_, {}, {}), 0);
    EXPECT_EQ(RunUnitSkillEvents(caster_, nullptr, wolf_, &damage_, {}, {}), 0) << "no game";
    EXPECT_EQ(RanNames(), "");
    EXPECT_EQ(Keys(), (std::vector<uint32_t>{1, 2, 3, 4})) << "nothing unlinked";
}

TEST_F(UnitSkillEventWalk, PackedSkillsOfEntries20And21And30AreLeftOutByTheirSkill) {
    SetTableEntry(20, &Event<'P', 1>);
    SetTableEntry(21, &Event<'Q', 1>);
    SetTableEntry(30, &Event<'R', 1>);
    const auto packed = [](int32_t skill, int32_t level) { return StatKeyOfSkill(skill, level); };
    Add(&Event<'P', 1>, packed(358, 3));
    Add(&Event<'P', 1>, packed(357, 3));
    Add(&Event<'Q', 1>, packed(358, 1));
    Add(&Event<'R', 1>, packed(358, 2));
    Add(&Event<'R', 1>, packed(100, 2));
    Add(&Event<'S', 1>, packed(358, 4));   // not one of the three entries: its key is no packed skill
    // Only skill 358 is excluded: the P, Q and R nodes on 358 are skipped, those on 357 and 100
    // run, and S runs though its key packs 358 because its callback is in none of the three
    // entries.
    Walk({}, {358});
    EXPECT_EQ(RanNames(), "PRS");
    // Each pair of P and R nodes shares a callback, so the recorded node shows which one of the
    // pair ran.
    EXPECT_EQ(gRan[0].node->key, packed(357, 3));
    EXPECT_EQ(gRan[1].node->key, packed(100, 2));
}

TEST_F(UnitSkillEventWalk, KeptNodesStayAndRunAgainOthersAreUnlinkedAndFreed) {
    EventNode* first = Add(&Event<'A', 1>, 1, kUnitEventHit, /*keep*/ 0);
    EventNode* kept = Add(&Event<'B', 1>, 2);
    kept->flags = 0xA504;   // high byte and bit 0x4 set
    EventNode* marked = Add(&Event<'C', 1>, 3);
    marked->flags = kEventNodeRemoveAfterRun;
    EventNode* last = Add(&Event<'D', 1>, 4, kUnitEventHit, 0);
    Walk();
    EXPECT_EQ(RanNames(), "ABCD");
    // The walk sets bit 0x1 while the event runs: 0xA504 | 0x1 = 0xA505.
    EXPECT_EQ(gRan[1].flagsDuringCall, 0xA505) << "running while called";
    EXPECT_EQ(kept->flags, 0x04) << "no running bit, no high byte";
    // A node with keepAfterRun 0 or the remove-after-run flag is unlinked after its call, so only
    // key 2 is left.
    EXPECT_EQ(Keys(), (std::vector<uint32_t>{2}));
    EXPECT_EQ(caster_->unitEvents, kept) << "the list's head was the first node's";
    EXPECT_EQ(kept->previous, nullptr);
    // Each freed node goes back to the game's pool in list order (first, marked, last), every call
    // also carrying a text ending in events\SkillEvents, then 874 and 0.
    const auto& frees = world().Calls(acc::FOG_FreePoolMemory).calls();
    ASSERT_EQ(frees.size(), 3u);
    const EventNode* freed[] = {first, marked, last};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(frees[i].at(0), ToWord(world().game()->memoryPool));
        EXPECT_EQ(frees[i].at(1), ToWord(freed[i]));
        const std::string file = reinterpret_cast<const char*>(static_cast<uintptr_t>(frees[i].at(2)));
        EXPECT_EQ(file.substr(file.size() - 18), "events\\SkillEvents");
        EXPECT_EQ(frees[i].at(3), 874u);
        EXPECT_EQ(frees[i].at(4), 0u);
    }
    gRanCount = 0;
    Walk();
    EXPECT_EQ(RanNames(), "B") << "the kept node on the next hit";
    EXPECT_EQ(Keys(), (std::vector<uint32_t>{2}));
}

TEST_F(UnitSkillEventWalk, AnEventThatRemovesTheFollowingNodeLeavesTheWalkOnALiveOne) {
    Add(&Event<'A', 1>, 1);
    EventNode* second = Add(&Event<'B', 1>, 2);
    Add(&Event<'C', 1>, 3);
    // A's call unlinks B, so the walk must take the next node only after the call; otherwise it
    // would reach B's spoiled words and run X.
    gRemoveDuring = second;
    Walk();
    EXPECT_EQ(RanNames(), "AC");
    EXPECT_EQ(Keys(), (std::vector<uint32_t>{1, 3}));

    // The removing node itself marked for removal: its next is read after the call.
    gRanCount = 0;
    EventNode* head = caster_->unitEvents;
    // Now A is not kept and its next node, C, is removed during A's call: A's next, read after the
    // call, is null, and freeing A leaves the list empty.
    head->keepAfterRun = 0;
    gRemoveDuring = head->next;
    Walk();
    EXPECT_EQ(RanNames(), "A");
    EXPECT_EQ(caster_->unitEvents, nullptr);
}

TEST_F(UnitSkillEventWalk, AWalkAllocatesNothing) {
    // Keys 1, 3 and 5 are kept (key % 2 is 1) and 2, 4 and 6 are freed, so three A nodes remain
    // for the measured walk.
    for (uint32_t key = 1; key <= 6; ++key) Add(&Event<'A', 1>, key, kUnitEventHit, key % 2);
    Walk();   // thunks bind on their first call
    gRanCount = 0;
    // Four unkept B nodes after them, so the measured walk runs AAABBBB and frees four nodes.
    for (uint32_t key = 11; key <= 14; ++key) Add(&Event<'B', 1>, key, kUnitEventHit, 0);
    world().ClearCalls();
    {
        // The excluded sets as the weapon area hit holds them: on the stack.
        const uint32_t functions[] = {Word(&Event<'C', 1>)};
        const int32_t skills[] = {358};
        // Counts allocations only inside this block, so building the list above is not counted.
        testing::AllocationScope scope;
        RunUnitSkillEvents(caster_, world().game(), wolf_, &damage_, functions, skills);
        EXPECT_EQ(scope.count(), 0u);
    }
    EXPECT_EQ(RanNames(), "AAABBBB");
    EXPECT_EQ(world().Calls(acc::FOG_FreePoolMemory).calls().size(), 4u);
}

// The weapon area hit of the host's function pointer runs the caster's events
// without the six excluded entries and skill 358.
TEST_F(UnitSkillEventWalk, TheWeaponAreaHitOfTheHostsPointerRunsTheCastersEvents) {
    LoadGameModules();
    ASSERT_EQ(ApplyPatchTable(), 1);
    uint32_t pointer = 0;
    // Reads the four bytes the patch table wrote at that site, which must be the edge's address.
    std::memcpy(&pointer, testing::SiteAt(kD2Game, 0x935BC), 4);
    EXPECT_EQ(pointer, ToWord(reinterpret_cast<const void*>(&MrvnEdge_AreaWeaponHitCallback)));
    EXPECT_EQ(gUnitEventSeam.runUnitSkillEvents, &RunUnitSkillEvents);

    // Entry 8 holds E and entry 20 holds P: E's node is skipped because its entry is excluded, P
    // on skill 358 is skipped by its skill, and P on skill 12 runs, giving AP.
    SetTableEntry(8, &Event<'E', 1>);
    SetTableEntry(20, &Event<'P', 1>);
    Add(&Event<'A', 5>, 1);
    Add(&Event<'E', 1>, 2);
    Add(&Event<'P', 1>, StatKeyOfSkill(358, 1));
    Add(&Event<'P', 1>, StatKeyOfSkill(12, 1));
    AreaWeaponHitParams params{};
    params.hitFlags = kHitLanded;
    AreaRecord sweep{};
    sweep.game = world().game();
    sweep.caster = caster_;
    sweep.parameters = &params;
    sim::Regs in = testing::kSentinelRegs;
    testing::CallerPage page;
    // Calls through the patched site with the area record and the wolf as its two stack values and
    // sentinel registers.
    const sim::CallOutcome out = sim::CallWithRegisters(
        page.CallerThrough({ToWord(&sweep), ToWord(wolf_)}, testing::SiteAt(kD2Game, 0x935BC)), in, {}, 4);
    EXPECT_EQ(out.regs.esi, 0u) << "both values removed";
    EXPECT_EQ(out.regs.eax, 1u);
    EXPECT_EQ(RanNames(), "AP");
    EXPECT_EQ(gRan[0].other, wolf_);
    EXPECT_NE(gRan[0].damage, nullptr);
}

}   // namespace
}   // namespace mrvn
