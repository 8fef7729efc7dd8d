// The hireling attack rule of classes 561 and 1056, the town-area filter in
// front of its host routine, and the picker of a monster's special command.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/MonsterClasses.h"
#include "morvane/rules/PetCommandHooks.h"
#include "simhost/SimHost.h"
#include "tests/morvane/rules/MonsterAiTestSupport.h"
#include "tests/morvane/support/AllocationCounter.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

// The answer of the host routine in every fixture here. A result of 61 shows the hook handed the
// call on, and a result of 1 shows that a rule cast a skill itself.
constexpr uint32_t kHostAnswer = 61;

// The owner and a lancer-class hireling share one spot, and a class-700 target stands ten units
// east. The entry lookup returns hireling type 30. The record lookup returns skill 77 with mode 4
// and second skill 425 with mode 6.
class HirelingRuleTest : public testing::MonsterAiTest {
public:
    void SetUp() override {
        MonsterAiTest::SetUp();
        world().MakeSkillRecords(500);
        world().game()->expansion = 1;
        owner = world().AddPlayer("Owner");
        world().Place(owner, room_, 5100, 5100);
        hireling = Monster(kMonsterClassHirelingLancer, 5100, 5100);
        world().SetBaseStat(hireling, 12, 30);
        target = Monster(700, 5110, 5100);
        context = Context(hireling);
        entry = world().Allocate<HirelingEntry>(0x20);
        entry->hirelingId = 30;
        record = world().Allocate<HirelingRecord>(0x100);
        record->skill = 77;
        record->skillMode = 4;
        record->secondSkill = 425;
        record->secondSkillMode = 6;
        // The lambda reads the member `entry` at call time. Setting that member to nullptr makes
        // the lookup fail without reinstalling anything.
        entries = &MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off96570, [this](Unit*, int32_t) { return entry; });
        records = &MRVN_STAND_IN(world(), D2COMMON_Ord11156, [this](int32_t, int32_t, int32_t) { return record; });
        // The host routine only answers kHostAnswer. Any order or target write seen after a run
        // therefore came from the hook.
        host = &MRVN_STAND_IN_BRIDGED(
            world(), D2GAME_Off1C8A0,
            [](Unit*, GameInstance*, int32_t, Unit*, Unit*, int32_t, MonsterAiContext*) { return kHostAnswer; });
    }
    // The fixed value 0x6666 lets HostValues check that this argument reaches the host routine
    // unchanged.
    uint32_t Run(int32_t classId, Unit* to) {
        return HirelingAttackRuleHook(hireling, world().game(), classId, owner, to, 0x6666, context);
    }
    // These are the seven words the host routine must receive when the hook passes the call on:
    // the hook's own arguments, in the same order, as 32-bit host words.
    Words HostValues(int32_t classId, Unit* to) {
        return {ToWord(hireling), ToWord(world().game()), static_cast<uint32_t>(classId), ToWord(owner), ToWord(to),
                0x6666,           ToWord(context)};
    }

    Unit *owner = nullptr, *hireling = nullptr, *target = nullptr;
    MonsterAiContext* context = nullptr;
    HirelingEntry* entry = nullptr;
    HirelingRecord* record = nullptr;
    // These hold the recorded calls of the entry lookup, the record lookup and the host routine,
    // for argument and call-count checks.
    testing::StandIn *entries = nullptr, *records = nullptr, *host = nullptr;
};

// Only the distances 6 through 19 lead to a cast. At 6 and 19 the hireling gets UseSkill 425 with
// mode 6 and the answer is 1. At 5 and 20 the host routine answers 61.
TEST_F(HirelingRuleTest, Class561UsesSkill425FromSixToNineteen) {
    struct Case {
        int32_t distance;
        bool casts;
    };
    for (const Case& c : {Case{5, false}, Case{6, true}, Case{19, true}, Case{20, false}}) {
        world().ClearCalls();
        // The target is reset each round because the rule must write it in every case, whether or
        // not it casts.
        context->target = nullptr;
        // Only x moves, so the distance runs along one axis from the hireling at 5100.
        target->path->x = static_cast<uint16_t>(5100 + c.distance);
        EXPECT_EQ(Run(kMonsterClassHirelingLancer, target), c.casts ? 1u : kHostAnswer) << c.distance;
        EXPECT_EQ(context->target, target) << c.distance;
        EXPECT_EQ(Orders(hireling),
                  c.casts ? std::vector<std::string>{"UseSkill 425 " + testing::World::Who(target) + " (0, 0) 6"}
                          : std::vector<std::string>{})
            << c.distance;
        // In each run there is either a cast or exactly one host call, never both.
        EXPECT_EQ(host->calls().size(), c.casts ? 0u : 1u) << c.distance;
    }
    // After the loop the last calls come from the distance-20 case. The entry lookup receives the
    // owner and the hireling's unitId. The record lookup receives 1, 30, 30 while the entry's type
    // is 30.
    EXPECT_EQ(host->last(), HostValues(kMonsterClassHirelingLancer, target));
    EXPECT_EQ(entries->last(), (Words{ToWord(owner), static_cast<uint32_t>(hireling->unitId)}));
    EXPECT_EQ(records->last(), (Words{1, 30, 30}));
}

// The cases show these rules: types 30, 32 and 34 cast skill 77 with mode 4 when rand() % 100 is
// below 25 and the target has no state-9 stat list. For example, a draw of 24 casts and a draw of
// 25 goes to the host. Types 29 and 31 neither cast nor write the target.
TEST_F(HirelingRuleTest, Class1056CastsOnTypes30To34WithoutState9OneTimeInFour) {
    struct Case {
        int32_t type;
        bool shielded;
        int32_t rand;   // rand() % 100
        bool casts;
        bool writesTarget;
    };
    const Case cases[] = {
        {30, false, 24, true, true},  {32, false, 0, true, true},   {34, false, 24, true, true},
        {30, false, 25, false, true}, {34, false, 99, false, true}, {30, true, 0, false, true},
        {32, true, 24, false, true},  {31, false, 0, false, false}, {29, false, 0, false, false},
    };
    // The shield list is created once. It is attached only when a case wants a shield the target
    // lacks, and it is freed and remade when a case wants no shield.
    StatList* shield = world().NewStatList(0, 9);
    for (const Case& c : cases) {
        world().ClearCalls();
        context->target = nullptr;
        entry->hirelingId = c.type;
        if (c.shielded != (D2COMMON_GetStatListByState(target, 9) != nullptr)) {
            if (c.shielded) {
                world().Attach(target, shield);
            } else {
                world().Free(shield);
                shield = world().NewStatList(0, 9);
            }
        }
        // This scripts the next draw so that rand() % 100 yields c.rand.
        ScriptRand({testing::Mod(100, static_cast<uint32_t>(c.rand))});
        const std::string what =
            std::to_string(c.type) + (c.shielded ? " shielded" : "") + " rand " + std::to_string(c.rand);
        EXPECT_EQ(Run(kMonsterClassHirelingCaster, target), c.casts ? 1u : kHostAnswer) << what;
        // For the accepted types the target is written even when the shield or the draw then stops
        // the cast.
        EXPECT_EQ(context->target, c.writesTarget ? target : nullptr) << what;
        EXPECT_EQ(Orders(hireling),
                  c.casts ? std::vector<std::string>{"UseSkill 77 " + testing::World::Who(target) + " (0, 0) 4"}
                          : std::vector<std::string>{})
            << what;
        // Only the cases that do not cast reach the host routine, and they must forward every
        // argument unchanged.
        if (!c.casts) {
            EXPECT_EQ(host->last(), HostValues(kMonsterClassHirelingCaster, target)) << what;
        }
    }
}

// Each case fails one condition of the rules: the class, the target, the entry, the record, or the
// lancer's second skill. Each must reach the host routine unchanged and leave no order.
TEST_F(HirelingRuleTest, EverythingElseGoesToTheHostWithTheSameValues) {
    struct Case {
        const char* what;
        int32_t classId;
        Unit* to;
        bool entry, record, skill425;
    };
    const Case cases[] = {
        {"another class", 560, target, true, true, true},
        {"no target", kMonsterClassHirelingLancer, nullptr, true, true, true},
        {"no hireling entry", kMonsterClassHirelingCaster, target, false, true, true},
        {"no hireling record", kMonsterClassHirelingLancer, target, true, false, true},
        {"561 with another second skill", kMonsterClassHirelingLancer, target, true, true, false},
    };
    // These keep the fixture objects so a case can make a lookup return nullptr and the next case
    // can restore it.
    HirelingEntry* kept = entry;
    HirelingRecord* keptRecord = record;
    // The distance is 10, inside the window of 6 to 19. Any failure to cast therefore comes from
    // the case's own condition.
    target->path->x = 5110;
    for (const Case& c : cases) {
        world().ClearCalls();
        entry = c.entry ? kept : nullptr;
        record = c.record ? keptRecord : nullptr;
        // The lancer rule needs a second skill of exactly 425. With 424 the call goes to the host
        // routine.
        keptRecord->secondSkill = c.skill425 ? 425 : 424;
        EXPECT_EQ(Run(c.classId, c.to), kHostAnswer) << c.what;
        EXPECT_EQ(host->last(), HostValues(c.classId, c.to)) << c.what;
        EXPECT_EQ(Orders(hireling), std::vector<std::string>{}) << c.what;
    }
}

// The casting path and the pass-through path must both run without a heap allocation once they
// have been used.
TEST_F(HirelingRuleTest, AHookCallAllocatesNothing) {
    target->path->x = 5110;
    // This first run warms the casting path.
    Run(kMonsterClassHirelingLancer, target);
    Run(kMonsterClassHirelingLancer + 1, target);   // the host routine's bridge binds on its first call
    world().ClearCalls();
    {
        // Only allocations made inside this scope are counted.
        testing::AllocationScope scope;
        EXPECT_EQ(Run(kMonsterClassHirelingLancer, target), 1u);
        EXPECT_EQ(Run(kMonsterClassHirelingLancer + 1, target), kHostAnswer);
        EXPECT_EQ(scope.count(), 0u);
    }
    // The calls were cleared before the scope, so these counts cover only the two runs inside it:
    // one order from class 561 and one host call from class 562.
    EXPECT_EQ(Orders(hireling).size(), 1u);
    EXPECT_EQ(host->calls().size(), 1u);
}

// ---- the town-area filter ------------------------------------------------------------------------

class TownAreaUnitRuleTest : public testing::WorldTest {
public:
    // The three levels make three rooms possible. The host routine answers 61 with no side effect.
    void SetUp() override {
        WorldTest::SetUp();
        world().AddLevel(157, 0);
        world().AddLevel(166, 0);
        world().AddLevel(2, 0);
        host = &MRVN_STAND_IN(world(), D2GAME_OffB1660,
                              [](uint32_t, uint32_t, Unit*, int32_t) { return static_cast<int32_t>(kHostAnswer); });
    }
    testing::StandIn* host = nullptr;
};

TEST_F(TownAreaUnitRuleTest, UnitsOfTheTownAreaNeverReachTheHostRoutine) {
    Room* town157 = world().AddRoom(157, 20600, 10200, 200, 200);
    Room* town166 = world().AddRoom(166, 20800, 13000, 100, 100);
    // This room has the same coordinates as town157 but lies in level 2. Any different outcome
    // comes from the level alone.
    Room* field = world().AddRoom(2, 20600, 10200, 200, 200);
    struct Case {
        const char* what;
        bool player;
        Room* room;
        int32_t x, y;
        bool flagged;   // player data +0x190
        bool kept;      // answered 0 without the host
    };
    // The cases show these rules. In level 157, any unit at (20660, 10300) or (20698, 10322) is
    // answered 0, while one at (20620, 10250) goes to the host. A player with inProtectedArea set
    // is answered 0 in levels 157 and 166, but not in level 2 and not at x 0.
    const Case cases[] = {
        {"a player in the rectangle", true, town157, 20660, 10300, false, true},
        {"a monster in the rectangle", false, town157, 20698, 10322, false, true},
        {"a flagged player outside it", true, town157, 20620, 10250, true, true},
        {"a flagged player in level 166", true, town166, 20830, 13080, true, true},
        {"an unflagged player outside it", true, town157, 20620, 10250, false, false},
        {"a monster outside it", false, town157, 20620, 10250, false, false},
        {"a player of 166 unflagged", true, town166, 20830, 13080, false, false},
        {"a flagged player in a level without a town area", true, field, 20660, 10300, true, false},
        {"a flagged player at an unknown position", true, town157, 0, 10300, true, false},
    };
    for (const Case& c : cases) {
        world().ClearCalls();
        // Each case gets a new unit, so no flag or position carries over from an earlier case.
        Unit* unit = c.player ? world().AddPlayer("Unit") : world().AddMonster(5);
        world().Place(unit, c.room, c.x, c.y);
        // Only players have player data, so only they get the flag.
        if (c.player) PlayerDataOf(unit)->inProtectedArea = c.flagged ? 1 : 0;
        EXPECT_EQ(MrvnEdge_TownAreaUnitRuleHook(0xA1, 0xB2, unit, 0x44), c.kept ? 0 : static_cast<int32_t>(kHostAnswer))
            << c.what;
        if (c.kept) {
            EXPECT_TRUE(host->calls().empty()) << c.what;
        } else {
            EXPECT_EQ(host->last(), (Words{0xA1, 0xB2, ToWord(unit), 0x44})) << c.what;
        }
    }
    world().ClearCalls();
    // A null unit is forwarded to the host routine as the word 0.
    EXPECT_EQ(MrvnEdge_TownAreaUnitRuleHook(7, 8, nullptr, 9), static_cast<int32_t>(kHostAnswer));
    EXPECT_EQ(host->last(), (Words{7, 8, 0, 9}));
}

// ---- the special command ---------------------------------------------------------------------------

Words gHandlerCall;
// This handler records its four arguments and answers 40 plus the entry's kind. The result
// therefore names the kind that was dispatched: for example, kind 2 gives 42.
int32_t MRVN_FASTCALL RecordCommand(GameInstance* game, Unit* monster, Unit* holder, MonsterCommandEntry* entry) {
    gHandlerCall = {HostWord(game), HostWord(monster), HostWord(holder), HostWord(entry)};
    return 40 + entry->kind;
}

// The holder's list counts 3 of the 4 allocated entries, whose kinds are 1 to 4. Every handler
// slot from 0 to 7 points at RecordCommand.
class SpecialCommandTest : public testing::MonsterAiTest {
public:
    void SetUp() override {
        MonsterAiTest::SetUp();
        monster = Monster(100);
        holder = Monster(101);
        list = world().Allocate<MonsterCommandList>(8);
        // Four entries are allocated so a test can raise the count to 4 without reading past the
        // block.
        entries = world().Allocate<MonsterCommandEntry>(4 * kMonsterCommandEntrySize);
        list->count = 3;
        list->entries = entries;
        for (int i = 0; i < 4; ++i) Entry(i)->kind = 1 + i;
        static_cast<CommandHolderData*>(holder->typeData)->commandList = list;
        for (int kind = 0; kind < 8; ++kind) SetHandler(kind, &RecordCommand);
        gHandlerCall.clear();
    }
    // Entries are stepped by kMonsterCommandEntrySize bytes from the first one.
    MonsterCommandEntry* Entry(int i) {
        return reinterpret_cast<MonsterCommandEntry*>(reinterpret_cast<uint8_t*>(entries) +
                                                      i * kMonsterCommandEntrySize);
    }
    // This writes the handler's 32-bit host address into word `kind` of the table at
    // D2GAME_Off10F850, after making that word writable.
    static void SetHandler(int kind, MonsterCommandHandler* handler) {
        const uintptr_t at = BoundAddress(acc::D2GAME_Off10F850) + 4 * static_cast<uintptr_t>(kind);
        sim::SetPageProtection(reinterpret_cast<void*>(at), 4, plat::kPageReadWrite);
        const uint32_t word = HostWord(reinterpret_cast<const void*>(handler));
        std::memcpy(reinterpret_cast<void*>(at), &word, 4);
    }
    // The monster's next two draws: the chance (mod 100) and the entry (mod count).
    void Draws(uint32_t chance, uint32_t index) {
        ScriptUnitDraws(monster, {testing::Mod(100, chance), testing::Mod(static_cast<uint32_t>(list->count), index)});
    }
    int32_t Run() { return MrvnEdge_MonsterSpecialCommandHook(world().game(), monster, holder); }

    Unit *monster = nullptr, *holder = nullptr;
    MonsterCommandList* list = nullptr;
    MonsterCommandEntry* entries = nullptr;
};

// A chance draw of 0 to 65 picks entry 1, which has kind 2 and answers 42. A draw of 66 to 99
// answers 0 without touching the entries, which gives 100 - 66 = 34 refusals.
TEST_F(SpecialCommandTest, SixtySixDrawsOfAHundredPickACommand) {
    // The entries of the refused draws lie on a page that cannot be read:
    // reading one would end the test program.
    void* noAccess = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(noAccess, MAP_FAILED);
    int refused = 0;
    for (uint32_t chance = 0; chance < 100; ++chance) {
        Draws(chance, 1);
        // On refused draws the list points at the unreadable page, so any read of an entry would
        // show up as a crash.
        list->entries = chance < 66 ? entries : static_cast<MonsterCommandEntry*>(noAccess);
        gHandlerCall.clear();
        const int32_t result = Run();
        if (chance < 66) {
            EXPECT_EQ(result, 42) << chance;
            EXPECT_EQ(gHandlerCall, (Words{ToWord(world().game()), ToWord(monster), ToWord(holder), ToWord(Entry(1))}))
                << chance;
        } else {
            EXPECT_EQ(result, 0) << chance;
            EXPECT_TRUE(gHandlerCall.empty()) << chance;
        }
        refused += result == 0;
    }
    EXPECT_EQ(refused, 34);
    munmap(noAccess, 4096);
}

// With count 4 and kinds 2 to 5, index i reaches its handler with Entry(i) and answers 42 + i. For
// example, index 3 answers 45.
TEST_F(SpecialCommandTest, KindsOneToFiveReachTheirHandlers) {
    list->count = 4;
    for (int i = 0; i < 4; ++i) Entry(i)->kind = 2 + i;   // kinds 2..5
    for (uint32_t index = 0; index < 4; ++index) {
        Draws(0, index);
        gHandlerCall.clear();
        EXPECT_EQ(Run(), 42 + static_cast<int32_t>(index));
        EXPECT_EQ(gHandlerCall.at(3), ToWord(Entry(static_cast<int>(index))));
    }
    // Kind 1 also dispatches, and a chance of 65 is the highest that is still accepted, so the
    // answer is 41.
    Entry(0)->kind = 1;
    Draws(65, 0);
    EXPECT_EQ(Run(), 41);
}

// Every refusal must answer 0 and call no handler.
TEST_F(SpecialCommandTest, RefusalsAnswerZero) {
    struct Case {
        const char* what;
        std::function<void(SpecialCommandTest&)> set;
    };
    // The first three cases change nothing here; the loop passes a null game, monster or holder by
    // matching the case name.
    const Case cases[] = {
        {"no game", [](SpecialCommandTest&) {}},
        {"no monster", [](SpecialCommandTest&) {}},
        {"no holder", [](SpecialCommandTest&) {}},
        {"a holder without type data", [](SpecialCommandTest& t) { t.holder->typeData = nullptr; }},
        {"no list",
         [](SpecialCommandTest& t) { static_cast<CommandHolderData*>(t.holder->typeData)->commandList = nullptr; }},
        {"count 0", [](SpecialCommandTest& t) { t.list->count = 0; }},
        {"count -1", [](SpecialCommandTest& t) { t.list->count = -1; }},
        {"count 0x80000000", [](SpecialCommandTest& t) { t.list->count = INT32_MIN; }},
        {"entries 0", [](SpecialCommandTest& t) { t.list->entries = nullptr; }},
        {"entries 0xFFFFFF",
         [](SpecialCommandTest& t) { t.list->entries = reinterpret_cast<MonsterCommandEntry*>(0xFFFFFF); }},
        {"entries 0xFFFFFFFF",
         [](SpecialCommandTest& t) { t.list->entries = reinterpret_cast<MonsterCommandEntry*>(0xFFFFFFFF); }},
        {"kind 0", [](SpecialCommandTest& t) { t.Entry(0)->kind = 0; }},
        {"kind 6", [](SpecialCommandTest& t) { t.Entry(0)->kind = 6; }},
        {"kind -1", [](SpecialCommandTest& t) { t.Entry(0)->kind = -1; }},
        {"no handler for the kind", [](SpecialCommandTest&) { SetHandler(1, nullptr); }},
    };
    void* typeData = holder->typeData;
    for (const Case& c : cases) {
        // Every field is reset each round, so only the current case's change can cause the
        // refusal.
        holder->typeData = typeData;
        static_cast<CommandHolderData*>(typeData)->commandList = list;
        list->count = 3;
        list->entries = entries;
        Entry(0)->kind = 1;
        SetHandler(1, &RecordCommand);
        // A chance of 0 and index 0 would dispatch entry 0 if nothing were refused.
        Draws(0, 0);
        c.set(*this);
        gHandlerCall.clear();
        const std::string what = c.what;
        GameInstance* game = what == "no game" ? nullptr : world().game();
        Unit* who = what == "no monster" ? nullptr : monster;
        Unit* from = what == "no holder" ? nullptr : holder;
        EXPECT_EQ(MrvnEdge_MonsterSpecialCommandHook(game, who, from), 0) << c.what;
        EXPECT_TRUE(gHandlerCall.empty()) << c.what;
    }
    // The type data is restored because the holder outlives the loop.
    holder->typeData = typeData;
}

}   // namespace
}   // namespace mrvn
