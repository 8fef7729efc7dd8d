// The skill a stat grants (the host's per-unit slot) and the monster
// modifiers' events, each as a table over the simulated world, and both
// entered from host caller code at their patched places.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/FunctionTables.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/core/ids/TimedEventKinds.h"
#include "morvane/events/AreaEventCallbacks.h"
#include "morvane/events/UnitSkillEvents.h"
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

// ---- the skill a stat grants ---------------------------------------------------------------

std::vector<std::string> gStarted;
bool gStartSetsState54 = false;
// Records each call as "start <skill> <level>", so Ran() can show whether and with what it ran.
// When gStartSetsState54 is on, it also puts the unit into state 54, so the item test can see a
// state the start function itself raised.
int32_t MRVN_FASTCALL StartFunction(GameInstance*, Unit* unit, int32_t skill, int32_t level) {
    gStarted.push_back("start " + std::to_string(skill) + " " + std::to_string(level));
    if (gStartSetsState54) D2COMMON_SetUnitState(unit, 54, 1);
    return 1;
}

// Fixture for the stat slot. Alice gets stat 191 set with 5 for skill 300, so 5 reaches the start
// function as the level. Skill 300's record points at start entry 40 and aura state 120.
class StatGrantedSkill : public testing::UnitEventTest {
protected:
    static constexpr int32_t kSkill = 300;
    static constexpr uint16_t kStart = 40;
    void SetUp() override {
        UnitEventTest::SetUp();
        gStarted.clear();
        // The state bound: an aura state of 150 or more, or a negative one, counts as a failing
        // condition in the second test.
        world().tables()->skillStateCount = 150;
        SkillRecord& record = skills_[kSkill];
        record.auraState = 120;
        record.startFunction = kStart;
        unit_ = world().AddPlayer("Alice");
        world().SetBaseStat(unit_, 191, 5, kSkill);
        auto* table = &MRVN_HOST_VARIABLE(D2GAME_SkillStartFunctionTable);
        table[kStart] = &StartFunction;
        // The empty entry right after kStart lets the "a null start entry" case point at a slot
        // holding nullptr.
        table[kStart + 1] = nullptr;
        MRVN_STAND_IN(world(), D2GAME_OffA37D0, [](GameInstance*, Unit*, int32_t, int32_t) {});
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffA19A0,
                              [](Unit*, GameInstance*, int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffA3120,
                              [](int32_t, int32_t, GameInstance*, Unit*, int32_t, int32_t) { return 0; });
    }
    // What ran, in order: the start function, the follow-ups, the host's
    // flag-0x40 routine, the slot's host value.
    std::vector<std::string> Ran() {
        std::vector<std::string> ran = gStarted;
        // The follow-up's words 4, 5 and 6 are joined with no separator, so "follow-ups 300 5 110"
        // reads as skill 300, level 5 and the three values 1, 1 and 0.
        for (const Words& c : world().Calls(acc::D2GAME_OffA19A0).calls())
            ran.push_back("follow-ups " + std::to_string(c.at(2)) + " " + std::to_string(c.at(3)) + " " +
                          std::to_string(c.at(4)) + std::to_string(c.at(5)) + std::to_string(c.at(6)));
        for (const Words& c : world().Calls(acc::D2GAME_OffA3120).calls())
            ran.push_back("A3120 " + std::to_string(c.at(0)) + " " + std::to_string(c.at(1)) + " " +
                          std::to_string(c.at(4)));
        for (const Words& c : world().Calls(acc::D2GAME_OffA37D0).calls())
            ran.push_back("host " + std::to_string(c.at(2)) + " " + std::to_string(static_cast<int32_t>(c.at(3))));
        return ran;
    }
    Unit* unit_ = nullptr;
};

// Each case changes one thing from the plain "start function" case and lists every routine that
// ran, in the order Ran() collects them.
TEST_F(StatGrantedSkill, StartsTheSkillOrLeavesItToTheHostsValue) {
    struct Case {
        const char* what;
        bool hasState;
        uint16_t start;
        int8_t byte5;
        uint32_t flags;
        std::vector<std::string> ran;
    };
    const Case cases[] = {
        {"a start function", false, kStart, 0, 0, {"start 300 5"}},
        {"a start function with byte +5 negative", false, kStart, -1, 0, {"start 300 5", "follow-ups 300 5 110"}},
        {"the unit has the state", true, kStart, 0, 0, {"follow-ups 300 5 110"}},
        {"start number 0", false, 0, 0, 0, {"follow-ups 300 5 110"}},
        {"start number 0xFFFF", false, 0xFFFF, 0, 0, {"follow-ups 300 5 110"}},
        {"a null start entry", false, kStart + 1, 0, 0, {"follow-ups 300 5 110"}},
        {"past the start table", false, 92, 0, 0, {"follow-ups 300 5 110"}},
        {"flag 0x40", false, kStart, 0, 0x40, {"start 300 5", "A3120 300 77 5"}},
    };
    for (const Case& c : cases) {
        gStarted.clear();
        // Calls and start records are cleared per case, so each expectation sees only its own
        // call.
        world().ClearCalls();
        skills_[kSkill].startFunction = static_cast<int16_t>(c.start);
        skills_[kSkill].flagsByte5 = static_cast<uint8_t>(c.byte5);
        // Keeps flags in step with flagsByte5 by copying the byte into bits 8 to 15. For example,
        // byte5 -1 gives 0xFF, so flags become 0xFF00 (plus 0x40 in the last case).
        skills_[kSkill].flags = c.flags | (static_cast<uint32_t>(static_cast<uint8_t>(c.byte5)) << 8);
        world().SetState(unit_, 120, c.hasState);
        MrvnEdge_StartStatGrantedSkill(world().game(), unit_, 77, kSkill);
        EXPECT_EQ(Ran(), c.ran) << c.what;
    }
}

// Every case breaks one precondition. Each must end in exactly one host-value call carrying the
// original arguments, with no start function, follow-ups or flag-0x40 call.
TEST_F(StatGrantedSkill, EachFailingConditionGoesToTheHostsValue) {
    Unit* dead = world().AddPlayer("Bob");
    // Bob gets the same stat as Alice, so his entry in dead_ is the only thing that sets his case
    // apart.
    world().SetBaseStat(dead, 191, 5, kSkill);
    dead_ = {dead};
    struct Case {
        const char* what;
        Unit* unit;
        int32_t skill;
        int16_t state;
        bool game = true;
    };
    const Case cases[] = {
        {"a skill past the table", unit_, 400, 120},
        {"a negative skill", unit_, -1, 120},
        {"the state at the bound", unit_, kSkill, 150},
        {"a negative state", unit_, kSkill, -1},
        {"a dead unit", dead, kSkill, 120},
        {"no level from stat 191", unit_, 301, 120},
        {"no unit", nullptr, kSkill, 120},
        {"no game", unit_, kSkill, 120, false},
    };
    for (const Case& c : cases) {
        gStarted.clear();
        world().ClearCalls();
        skills_[kSkill].auraState = c.state;
        skills_[301].auraState = 120;
        GameInstance* game = c.game ? world().game() : nullptr;
        MrvnEdge_StartStatGrantedSkill(game, c.unit, 77, c.skill);
        EXPECT_EQ(Ran(), std::vector<std::string>{"host 77 " + std::to_string(c.skill)}) << c.what;
        // The host value gets the game and unit exactly as passed, null included, and the skill as
        // its raw word. In the "a negative skill" case, -1 arrives as 0xFFFFFFFF.
        EXPECT_EQ(world().Calls(acc::D2GAME_OffA37D0).last(),
                  (Words{ToWord(game), ToWord(c.unit), 77, static_cast<uint32_t>(c.skill)}))
            << c.what;
    }
}

// The item slot takes the same steps; state 54, read after the start
// function ran, holds back the follow-ups that would come.
TEST_F(StatGrantedSkill, AnItemGrantedSkillsFollowUpsWaitForNoState54) {
    struct Case {
        const char* what;
        bool hasState, state54, startSets54 = false;
        int8_t byte5 = 0;
        uint16_t start = kStart;
        uint32_t flags = 0;
        std::vector<std::string> ran;
        // Marks the cases where the item slot ran no follow-ups because of state 54. Those cases
        // are then replayed through the stat slot.
        bool held = false;   // state 54 held follow-ups back
    };
    const Case cases[] = {
        {"a start function", false, false, false, 0, kStart, 0, {"start 300 5"}},
        {"a start function, state 54", false, true, false, 0, kStart, 0, {"start 300 5"}},
        {"byte +5 negative", false, false, false, -1, kStart, 0, {"start 300 5", "follow-ups 300 5 110"}},
        {"byte +5 negative, state 54", false, true, false, -1, kStart, 0, {"start 300 5"}, true},
        {"byte +5 negative, the start sets state 54", false, false, true, -1, kStart, 0, {"start 300 5"}, true},
        {"the unit has the state", true, false, false, 0, kStart, 0, {"follow-ups 300 5 110"}},
        {"the unit has the state and state 54", true, true, false, 0, kStart, 0, {}, true},
        {"start number 0xFFFF, state 54", false, true, false, 0, 0xFFFF, 0, {}, true},
        {"flag 0x40, state 54", true, true, false, 0, kStart, 0x40, {"A3120 300 77 5"}, true},
    };
    for (const Case& c : cases) {
        gStarted.clear();
        world().ClearCalls();
        skills_[kSkill].startFunction = static_cast<int16_t>(c.start);
        skills_[kSkill].flagsByte5 = static_cast<uint8_t>(c.byte5);
        skills_[kSkill].flags = c.flags | (static_cast<uint32_t>(static_cast<uint8_t>(c.byte5)) << 8);
        world().SetState(unit_, 120, c.hasState);
        world().SetState(unit_, 54, c.state54);
        gStartSetsState54 = c.startSets54;
        MrvnEdge_StartItemGrantedSkill(world().game(), unit_, 77, kSkill);
        EXPECT_EQ(Ran(), c.ran) << c.what;

        // The stat slot does not look at state 54: there they come.
        if (!c.held) continue;
        // Restores state 54 as the case set it, undoing what a state-54-setting start function
        // left behind. The stat slot then meets the same starting state.
        world().SetState(unit_, 54, c.state54);
        gStarted.clear();
        world().ClearCalls();
        MrvnEdge_StartStatGrantedSkill(world().game(), unit_, 77, kSkill);
        // In every held case the stat slot still makes exactly one follow-up call, so state 54 is
        // the only thing that held them back.
        EXPECT_EQ(world().Calls(acc::D2GAME_OffA19A0).calls().size(), 1u) << c.what << ": the stat slot";
    }
    // Resets the global so a later test's start function does not set state 54.
    gStartSetsState54 = false;

    // A failed precondition hands the call to the host value, as the stat slot does.
    world().ClearCalls();
    gStarted.clear();
    // Skill 400 fails the table check, and like the stat slot, the item slot forwards all four
    // arguments unchanged to the host value.
    MrvnEdge_StartItemGrantedSkill(world().game(), unit_, 77, 400);
    EXPECT_EQ(Ran(), std::vector<std::string>{"host 77 400"});
    EXPECT_EQ(world().Calls(acc::D2GAME_OffA37D0).last(), (Words{ToWord(world().game()), ToWord(unit_), 77, 400}));
}

// ---- the monster modifiers' events ------------------------------------------------------------

struct ModCall {
    Unit* unit;
    int32_t modifier, unique;
};
std::vector<ModCall> gModCalls;
template <int Kind>
void MRVN_FASTCALL ModEvent(GameInstance*, Unit* unit, int32_t modifier, int32_t unique) {
    // Encodes modifier and kind in one number: modifier 5 with kind 3 records 53, and modifier 255
    // with kind 0 records 2550.
    gModCalls.push_back({unit, modifier * 10 + Kind, unique});
}

class MonsterModEvents : public testing::UnitEventTest {
protected:
    void SetUp() override {
        UnitEventTest::SetUp();
        gModCalls.clear();
        // Reserving space up front means the pushes in AHitAllocatesNothing do not count as
        // allocations inside its scope.
        gModCalls.reserve(64);
        // With the frame at 700, a state lasting one frame is expected to end at 701.
        world().game()->frame = 700;
        auto* table = &MRVN_HOST_VARIABLE(D2GAME_MonsterModEventTable);
        // Modifiers 0, 5 and 255 have events of every kind; 7 has none.
        for (uint32_t modifier : {0u, 5u, 255u}) {
            table[MonsterModEventEntry(modifier, 0)] = &ModEvent<0>;
            table[MonsterModEventEntry(modifier, 1)] = &ModEvent<1>;
            table[MonsterModEventEntry(modifier, 2)] = &ModEvent<2>;
            table[MonsterModEventEntry(modifier, 3)] = &ModEvent<3>;
            table[MonsterModEventEntry(modifier, 4)] = &ModEvent<4>;
            table[MonsterModEventEntry(modifier, 5)] = &ModEvent<5>;
        }
        boss_ = Monster(40);
        // Ten modifier bytes. Bytes 5, 0 and 255 have events and 7 has none, so one hook call
        // yields eight events: 5, 0, 255 and five zeros. Both 7s are skipped.
        const uint8_t modifiers[10] = {5, 0, 7, 255, 0, 0, 0, 0, 0, 7};
        std::memcpy(&MonsterDataOf(boss_)->modifierIds, modifiers, sizeof modifiers);
        other_ = world().AddPlayer("Alice");
    }
    // The modifier (x 10 + kind) of each call.
    std::vector<int32_t> Modifiers() const {
        std::vector<int32_t> m;
        for (const ModCall& c : gModCalls) m.push_back(c.modifier);
        return m;
    }
    Unit* boss_ = nullptr;
    Unit* other_ = nullptr;
};

TEST_F(MonsterModEvents, EveryModifierByteIsVisitedZerosIncludedNullEntriesSkipped) {
    for (int32_t type : {0, 1, 2, 3, 5}) {
        gModCalls.clear();
        MrvnEdge_MonsterModEventHook(world().game(), boss_, other_, type);
        // For type 3, the expected list is 53, 3, 2553, then five 3s; the zero bytes run modifier
        // 0's event each time.
        const std::vector<int32_t> expected = {50 + type, type, 2550 + type, type, type, type, type, type};
        EXPECT_EQ(Modifiers(), expected) << type;
        for (const ModCall& c : gModCalls) {
            // Type 5 hands the other unit to the events, while every other type hands the monster
            // itself.
            EXPECT_EQ(c.unit, type == 5 ? other_ : boss_) << type;
            EXPECT_EQ(c.unique, 0) << type;
        }
    }
    // With the unique flag set, the events' last argument becomes 1 instead of 0.
    MonsterDataOf(boss_)->flags |= kMonsterFlagUnique;
    gModCalls.clear();
    MrvnEdge_MonsterModEventHook(world().game(), boss_, other_, 1);
    ASSERT_FALSE(gModCalls.empty());
    EXPECT_EQ(gModCalls[0].unique, 1);
    EXPECT_EQ(world().CountTimedEvents(boss_, kTimedEventStateEnd), 0) << "only type 4 starts state 86";
}

// Type 4 runs the same eight events, then gives the monster a one-frame stat list for
// kStateBurstMark. The list gets a host callback and a state-end timed event at frame 701.
TEST_F(MonsterModEvents, TypeFourStartsTheOneFrameStateUnlessItIsThere) {
    MrvnEdge_MonsterModEventHook(world().game(), boss_, other_, 4);
    EXPECT_EQ(Modifiers(), (std::vector<int32_t>{54, 4, 2554, 4, 4, 4, 4, 4}));
    StatList* list = world().ListByState(boss_, kStateBurstMark);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->expiryFrame, 701);
    EXPECT_EQ(list->flags, 2u);
    EXPECT_EQ(list->ownerType, kUnitMonster);
    EXPECT_EQ(list->ownerId, boss_->unitId);
    EXPECT_EQ(world().Calls(acc::D2COMMON_SetStatListCallback).last(),
              (Words{ToWord(list), BoundAddress(acc::D2GAME_Off38E60)}));
    EXPECT_TRUE(world().HasState(boss_, kStateBurstMark));
    ASSERT_EQ(world().CountTimedEvents(boss_, kTimedEventStateEnd), 1);
    const TimedEvent* end = boss_->timedEvents;
    EXPECT_EQ(end->frame, 701);
    EXPECT_EQ(end->parameter1, kStateBurstMark);
    EXPECT_EQ(end->callback, nullptr);

    // Already in state 86: no modifier runs, no second list.
    gModCalls.clear();
    // Because the monster already has the state, the whole call returns early: no events, no
    // second timed event and no second list.
    MrvnEdge_MonsterModEventHook(world().game(), boss_, other_, 4);
    EXPECT_TRUE(gModCalls.empty());
    EXPECT_EQ(world().CountTimedEvents(boss_, kTimedEventStateEnd), 1);
    EXPECT_EQ(world().Calls(acc::D2COMMON_AllocStatList).calls().size(), 1u);
}

TEST_F(MonsterModEvents, WhatReturnsAtOnce) {
    // Only byte 0 decides whether the monster has modifiers. Byte 1 is 5 here, yet nothing runs.
    Unit* plain = Monster(41);   // no first modifier byte
    MonsterDataOf(plain)->modifierIds[1] = 5;
    struct Case {
        const char* what;
        Unit* unit;
        int32_t type;
        bool game = true;
    };
    const Case cases[] = {
        {"a player", other_, 1},
        {"no first modifier byte", plain, 1},
        {"no unit", nullptr, 1},
        {"type 6", boss_, 6},
        {"a negative type", boss_, -1},
        {"no game", boss_, 1, false},
        {"no game, type 4", boss_, 4, false},
    };
    for (const Case& c : cases) {
        MrvnEdge_MonsterModEventHook(c.game ? world().game() : nullptr, c.unit, other_, c.type);
        EXPECT_TRUE(gModCalls.empty()) << c.what;
    }
    // Even the "no game, type 4" case leaves no state and no timed event on the monster.
    EXPECT_EQ(world().CountTimedEvents(boss_, kTimedEventStateEnd), 0);
    EXPECT_FALSE(world().HasState(boss_, kStateBurstMark));
}

TEST_F(MonsterModEvents, AHitAllocatesNothing) {
    // This warm-up call happens outside the allocation scope, so first-call binding is not
    // counted.
    MrvnEdge_MonsterModEventHook(world().game(), boss_, other_, 1);   // thunks bind on their first call
    gModCalls.clear();
    {
        testing::AllocationScope scope;
        MrvnEdge_MonsterModEventHook(world().game(), boss_, other_, 1);
        MrvnEdge_MonsterModEventHook(world().game(), boss_, other_, 5);
        EXPECT_EQ(scope.count(), 0u);
    }
    // Eight events per hook call across two calls. Only the second call runs its events on the
    // other unit.
    EXPECT_EQ(gModCalls.size(), 16u);
}

// ---- the records and the host's calls ------------------------------------------------------

TEST(UnitEventHookSites, TheThirteenRecords) {
    const PatchKind own = PatchKind::RetargetToOwn, pointer = PatchKind::OwnFunctionPointer;
    std::set<testing::SiteRecord> hookSites;
    for (uint32_t offset :
         {0x21825u, 0x21835u, 0x21895u, 0x269C1u, 0x269D5u, 0x269E5u, 0x75F2Bu, 0x75FC0u, 0xDD13Au, 0xDD179u, 0xDE233u})
        hookSites.insert({kD2Game, offset, own});
    // The modifier-event hook is found at eleven retargeted call sites. The stat slot and the area
    // weapon-hit callback are each found as one function-pointer record, giving the per-kind
    // totals of 11 and 2.
    const testing::FoundSites found = testing::ExpectRecordsAtSites({
        {Code(&MrvnEdge_MonsterModEventHook), hookSites},
        {Code(&MrvnEdge_StartStatGrantedSkill), {{kD2Game, 0xFBC38, pointer}}},
        {Code(&MrvnEdge_AreaWeaponHitCallback), {{kD2Game, 0x935BC, pointer}}},
    });
    EXPECT_EQ(found.perKind, (std::map<PatchKind, int>{{own, 11}, {pointer, 2}}));
}

class UnitEventHookSitesRun : public MonsterModEvents {
protected:
    void SetUp() override {
        MonsterModEvents::SetUp();
        LoadGameModules();
        // The fixture loads the modules and expects ApplyPatchTable to report 1 before any host
        // caller code runs.
        ASSERT_EQ(ApplyPatchTable(), 1);
    }
};

TEST_F(UnitEventHookSitesRun, HostCallsRunIntoTheHooksAndBack) {
    // +0x21825: ecx the game, edx the unit, the other unit and the type pushed and removed.
    sim::Regs in = testing::kSentinelRegs;
    in.ecx = ToWord(world().game());
    in.edx = ToWord(boss_);
    // Calls the host's own code at +0x21825 with the other unit and type 5 pushed, so control
    // passes through the patched call into the hook and back.
    sim::CallOutcome out = sim::CallWithRegisters(
        testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0x21825), {ToWord(other_), 5}), in, {}, 4);
    // Zero bytes removed means the hook leaves the two pushed values on the stack for the caller
    // to clear.
    EXPECT_EQ(out.bytesRemoved, 0);
    testing::ExpectCalleeSavedKept(out, in, "modifier events", testing::StackCheck::Unchecked);
    ASSERT_EQ(gModCalls.size(), 8u);
    EXPECT_EQ(gModCalls[0].unit, other_);
    // 55 is modifier 5 with kind 5, the first byte's event for type 5, run on the other unit.
    EXPECT_EQ(gModCalls[0].modifier, 55);

    // The slot +0xFBC38 called as the host calls it: ecx the game, edx the
    // unit, a and the skill on the stack, removed.
    uint32_t slot = 0;
    // Reads the slot's four bytes directly, expecting the address of
    // MrvnEdge_StartStatGrantedSkill.
    std::memcpy(&slot, testing::SiteAt(kD2Game, 0xFBC38), 4);
    EXPECT_EQ(slot, ToWord(reinterpret_cast<const void*>(&MrvnEdge_StartStatGrantedSkill)));
    auto& host = MRVN_STAND_IN(world(), D2GAME_OffA37D0, [](GameInstance*, Unit*, int32_t, int32_t) {});
    in = testing::kSentinelRegs;
    in.ecx = ToWord(world().game());
    in.edx = ToWord(other_);
    testing::CallerPage page;
    // Skill 999 is past the skill table, so the call must reach the host value with 77 and 999
    // intact.
    out = sim::CallWithRegisters(page.CallerThrough({77, 999}, testing::SiteAt(kD2Game, 0xFBC38)), in, {}, 4);
    // The expectation ties esi being 0 to both stacked values having been removed. The remaining
    // registers must come back as they went in.
    EXPECT_EQ(out.regs.esi, 0u) << "both values removed";
    EXPECT_EQ(out.regs.ebx, in.ebx);
    EXPECT_EQ(out.regs.edi, in.edi);
    EXPECT_EQ(out.regs.ebp, in.ebp);
    EXPECT_EQ(host.last(), (Words{ToWord(world().game()), ToWord(other_), 77, 999})) << "a skill past the table";
}

}   // namespace
}   // namespace mrvn
