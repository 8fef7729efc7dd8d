// The server's state, curse and area skill entries and its gates over the
// simulated world: reached through the installed do table, the state
// parameters and curse blocks byte by byte as the area walks were handed
// them, the life cost, the target burst's damage, the portal items and the
// host entries the gates hand on to.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/events/AreaDamageSkill.h"
#include "morvane/functions/GameCallbacks.h"
#include "morvane/functions/SkillStates.h"
#include "morvane/rules/CombatAreaCallbacks.h"
#include "morvane/rules/SkillTableRules.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/skills/ServerSkillFunctions.h"
#include "morvane/skills/StateSkills.h"
#include "morvane/top/FunctionTableInstallers.h"
#include "platform/Platform.h"
#include "simhost/SimHost.h"
#include "tests/morvane/skills/InstalledEntryChecks.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::AreaWalk;
using testing::ToWord;
using Words = std::vector<uint32_t>;
using Bytes = std::vector<uint8_t>;

// The skill every test casts. SetUp makes 400 skill records, so valid ids run from 0 to 399, and
// 400 serves as the first id past the end.
constexpr int32_t kSkill = 60;
constexpr int32_t kSkillLevel = 3;
// Calc ids read through the skill record. SetUp sets calc 1 to 3 to 0 so each test starts from no
// values and sets only the ones it needs.
constexpr int32_t kCalc1 = 101, kCalc2 = 102, kCalc3 = 103, kLengthCalc = 105, kRangeCalc = 106;
constexpr int32_t kStatCalcs[] = {111, 112, 113, 114, 115, 116};
// Paired slot by slot with kStatCalcs, whose calc i yields 11 + i. The pairs are 39→11, 41→12,
// -3→13, 43→14, 45→15 and -1→16, and every negative id later turns into -1/-1 in the expected
// blocks.
constexpr int16_t kAuraStats[] = {39, 41, -3, 43, 45, -1};   // a negative id in the middle and at the end
// The state laid on the units an area walk visits, and the state whose stat list the caster gets.
// SetUp makes 300 state records, so 300 is the first state id the host lacks.
constexpr int32_t kTargetState = 120, kOwnState = 121;
constexpr int32_t kLength = 250, kRange = 9;
constexpr int32_t kArea = 5;   // the level the caster stands in
// Written into the game's frame field in SetUp.
constexpr uint32_t kFrame = 1000;

// Copies the record's whole object representation, so an expected record can be compared with the
// context bytes an area walk captured.
template <class Record>
Bytes BytesOf(const Record& record) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    return Bytes(bytes, bytes + sizeof(Record));
}

using Entry = int32_t MRVN_FASTCALL (*)(GameInstance*, Unit*, int32_t, int32_t);
// One do-table slot and the edge function expected to sit in it after InstallSkillFunctions.
struct Built {
    uint32_t index;
    Entry function;
};
// All 18 edge entries. The install test walks this list, and so does the no-allocation test, which
// casts every one of them.
const Built kBuilt[] = {
    {6, &MrvnEdge_DoAreaStateSkill},           {25, &MrvnEdge_DoSelfAndAreaStateSkill},
    {39, &MrvnEdge_DoChainedEntry39Skill},     {47, &MrvnEdge_DoLevelRestrictedEntry47Skill},
    {54, &MrvnEdge_DoOutsideTownEntry54Skill}, {55, &MrvnEdge_DoTargetBurstSkill},
    {56, &MrvnEdge_DoGatedEntry56Skill},       {71, &MrvnEdge_DoAreaCurseSkill},
    {112, &MrvnEdge_DoRandomCurseSkill},       {113, &MrvnEdge_DoPortalItemSkill},
    {155, &MrvnEdge_DoTeleportNovaSkill},      {157, &MrvnEdge_DoLifeCostStateSkill},
    {160, &MrvnEdge_DoDifficultyAreaSkill},    {163, &MrvnEdge_DoAreaDamageSkill},
    {165, &MrvnEdge_DoMarkAndBuffSkill},       {167, &MrvnEdge_SkillNoOp},
    {168, &MrvnEdge_DoRedirect142Or131Skill},  {173, &MrvnEdge_DoEntry22And84Skill},
};

// Builds one level with one 200 by 200 room. It holds a level-20 caster at (1050, 1060) and a
// monster of class 71 at (1054, 1062), and it points skill kSkill's record at the calcs and aura
// fields above.
class StateSkills : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // The record counts fix which ids count as present. Skill 400 and state 300 are the first
        // ids past each table.
        world().MakeSkillRecords(400);
        world().MakeMissileRecords(50);
        world().MakeMonsterClassRecords(100);
        world().MakeStateRecords(300);
        world().MakeItemStatCostRecords(500);
        world().game()->frame = kFrame;
        world().AddLevel(kArea, 0);
        room_ = world().AddRoom(kArea, 1000, 1000, 200, 200);
        levelRecord_ = world().AddLevelRecord(kArea);
        // The teleport test sets this to 0 and expects the teleport to be refused, so 1 is the
        // setting under which teleports go through.
        levelRecord_->teleportMode = 1;
        world().SetKeyString("TeleportBlocked", u"No");
        caster_ = world().AddMonster(70);
        world().Place(caster_, room_, 1050, 1060);
        target_ = world().AddMonster(71);
        world().Place(target_, room_, 1054, 1062);
        // The caster's level is 20. The target burst divides by the target's level only when that
        // level is higher, for example 40 gives 2,048 × 20 / 40 = 1,024.
        world().SetBaseStat(caster_, kStatLevel, 20);
        // Every unit except the walk's own source passes, so a walk around the caster visits
        // target_ alone.
        world().SetAreaFilter([](uint32_t, Unit* source, Unit* unit) { return unit != source; });
        // Each walk keeps this many leading bytes of its context. ContextOf cuts shorter records
        // out of those bytes, so every record the tests compare must fit within
        // sizeof(CurseBlock).
        world().CaptureAreaContexts(sizeof(CurseBlock));

        record_ = GetSkillRecord(kSkill);
        record_->calcs[0] = kCalc1;
        record_->calcs[1] = kCalc2;
        record_->calcs[2] = kCalc3;
        record_->auraLengthCalc = kLengthCalc;
        record_->auraRangeCalc = kRangeCalc;
        // Every area walk below is expected to carry this filter word unchanged.
        record_->auraFilter = 0x1234;
        record_->auraTargetState = kTargetState;
        record_->auraState = kOwnState;
        // Fills the six aura stat slots and gives stat calc i the value 11 + i, which yields the
        // values 11 to 16 that the expected parameters use.
        for (int i = 0; i < 6; ++i) {
            record_->auraStats[i] = kAuraStats[i];
            record_->auraStatCalcs[i] = kStatCalcs[i];
            world().SetSkillCalc(kSkill, kStatCalcs[i], 11 + i);
        }
        // Aura length 250 and radius 9. The walks' radius and the blocks' duration come from these
        // calcs.
        world().SetSkillCalc(kSkill, kLengthCalc, kLength);
        world().SetSkillCalc(kSkill, kRangeCalc, kRange);
        for (int32_t calc : {kCalc1, kCalc2, kCalc3}) world().SetSkillCalc(kSkill, calc, 0);

        // The path target is whatever pathTarget_ holds, and it is null until a test sets it, so
        // skills that need a target refuse by default.
        MRVN_STAND_IN(world(), D2COMMON_GetPathTargetUnit, [this](Path*) { return pathTarget_; });
        // Every skill target point is (1100, 1120). The teleport test expects the caster's order
        // to go to exactly this point.
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_GetSkillTargetXY, [](Unit*, int32_t* x, GameInstance*, int32_t* y) {
            *x = 1100, *y = 1120;
            return 1;
        });
        // The targetable check answers with targetable_. The burst test sets it to 0 to see the
        // skill refuse.
        MRVN_STAND_IN(world(), D2COMMON_Ord11157, [this](Unit*) { return targetable_; });
        // What the timed states ask the host: no curses, no marked monsters, no class refusals.
        MRVN_STAND_IN(world(), D2COMMON_Ord10033, [](int32_t) { return 0; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10226, [](int32_t) { return 0; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10278, [](Unit*) { return 0; });
        MRVN_STAND_IN(world(), D2COMMON_Ord11104, [](Unit*) { return 0; });
        // Sixteen class rule records, handed back for any class id the host routine is asked
        // about.
        auto* rules = world().Allocate<MonsterClassRules>(16);
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off1320, [rules](int32_t) { return rules; });
        // What the taunting curse asks: every unit may be cursed.
        MRVN_STAND_IN(world(), D2GAME_Off27130, [](GameInstance*, Unit*, Unit*) { return 1; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_CanAttackTarget, [](Unit*, Unit*, GameInstance*) { return 1; });
        MRVN_STAND_IN(world(), D2GAME_Off50250, [](Unit*, void*) {});
        MRVN_STAND_IN(world(), D2COMMON_Ord11129, [](Unit*, Unit*) {});
        MRVN_STAND_IN(world(), D2GAME_Off42EC0, [](AreaRecord*, Unit*) { return 1; });   // the host's area hit
        MRVN_STAND_IN(world(), D2GAME_Off4F370, [](AreaRecord*, Unit*) { return 1; });   // and its burst
        // Its 77 reappears as skillValue in the difficulty area's hit parameters.
        MRVN_STAND_IN(world(), D2COMMON_Ord10510, [](Unit*, int32_t, int32_t, int32_t) { return 77; });
        // A missile's level value is three times the level it is asked for.
        MRVN_STAND_IN(world(), D2COMMON_GetMissileLevelValue, [](int32_t, int32_t level) { return level * 3; });
    }

    // Calls the entry the way the do table would, with the fixture's game, the caster, kSkill and
    // the given level.
    int32_t Run(Entry entry, int32_t level = kSkillLevel) { return entry(world().game(), caster_, kSkill, level); }

    // The state parameters of the skill's aura as the record above gives them.
    static SkillStateParams AuraParams(int32_t state, int32_t divisor) {
        SkillStateParams p{};
        p.skillId = kSkill;
        p.skillLevel = kSkillLevel;
        p.duration = kLength;
        p.stateId = state;
        p.statId = 39;
        p.statValue = 11;
        const int32_t ids[] = {41, -1, 43, 45, -1}, values[] = {12, -1, 14, 15, -1};
        for (int i = 0; i < 5; ++i) p.furtherStatIds[i] = ids[i], p.furtherStatValues[i] = values[i];
        p.divisor = divisor;
        return p;
    }
    // Returns the first size bytes of the context captured for walk number walk. The index counts
    // every walk recorded so far, and .at throws if that walk does not exist.
    Bytes ContextOf(size_t walk, size_t size) const {
        const Bytes& all = world_->areaWalks().at(walk).contextBytes;
        return Bytes(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(size));
    }
    // Overwrites do-table slot entry with the host word of function. Slots are 4 bytes apart, so
    // slot 22 lies 88 bytes in. The page is made writable before the copy.
    static void SetEntry(uint32_t entry, SkillFunction* function) {
        const uintptr_t at = BoundAddress(acc::D2GAME_SkillDoFunctionTable) + 4 * entry;
        sim::SetPageProtection(reinterpret_cast<void*>(at), 4, plat::kPageReadWrite);
        const uint32_t word = HostWord(reinterpret_cast<const void*>(function));
        std::memcpy(reinterpret_cast<void*>(at), &word, 4);
    }

    Room* room_ = nullptr;
    Unit* caster_ = nullptr;
    Unit* target_ = nullptr;
    // Null means the caster has no path target. TargetBurst's SetUp replaces it with target_.
    Unit* pathTarget_ = nullptr;
    int32_t targetable_ = 1;
    SkillRecord* record_ = nullptr;
    LevelRecord* levelRecord_ = nullptr;
};

// ---- the installed table ----------------------------------------------------------------

TEST_F(StateSkills, EachEntryIsReachedThroughTheInstalledTableAndRefusesANullGameOrCaster) {
    // The install must report 1 before any slot read below is meaningful.
    ASSERT_EQ(InstallSkillFunctions(), 1);
    const uintptr_t table = BoundAddress(acc::D2GAME_SkillDoFunctionTable);
    for (const Built& built : kBuilt) {
        // For each slot, checks that the installed word reaches the listed function and that the
        // function refuses a null game or caster.
        testing::ExpectInstalledServerEntryRefusesNulls(world(), table, built.index, built.function, caster_, kSkill,
                                                        kSkillLevel);
        if (built.index == 167 || built.index == 168) continue;   // they read no skill record
        world().ClearCalls();
        // Skill 400 has no record, so each entry must return 0 before calling any host routine.
        EXPECT_EQ(built.function(world().game(), caster_, 400, kSkillLevel), 0) << built.index;
        EXPECT_TRUE(world().callOrder().empty()) << built.index;
    }
    // The do table's slot 167 must hold the same word as the start table's slot 69.
    uint32_t doWord = 0, startWord = 0;
    std::memcpy(&doWord, reinterpret_cast<const void*>(table + 4 * 167), 4);
    std::memcpy(&startWord, reinterpret_cast<const void*>(BoundAddress(acc::D2GAME_SkillStartFunctionTable) + 4 * 69),
                4);
    EXPECT_EQ(doWord, startWord);

    // A cast that acts, entered as the host enters it: entry 6 walks its area.
    uint32_t word = 0;
    std::memcpy(&word, reinterpret_cast<const void*>(table + 4 * 6), 4);
    // Game in ecx, caster in edx, skill and level passed as two 4-byte arguments. bytesRemoved of
    // 8 shows the entry itself removes both arguments, and eax carries its result of 1.
    const sim::CallOutcome out = sim::CallWithRegisters(
        reinterpret_cast<const void*>(word), sim::Regs{.ecx = HostWord(world().game()), .edx = HostWord(caster_)},
        {kSkill, kSkillLevel}, 4);
    EXPECT_EQ(out.regs.eax, 1u);
    EXPECT_EQ(out.bytesRemoved, 8);
    EXPECT_EQ(world().areaWalks().size(), 1u);
}

// ---- aura states over an area ------------------------------------------------------------

TEST_F(StateSkills, AreaStatesHandTheirWalkTheAurasParametersByteForByte) {
    // Entries 6 and 25 differ in the divisor they write: 0 for 6 and 2 for 25.
    struct Case {
        const char* what;
        Entry entry;
        int32_t divisor;
    };
    const Case cases[] = {{"6", &MrvnEdge_DoAreaStateSkill, 0}, {"25", &MrvnEdge_DoSelfAndAreaStateSkill, 2}};
    for (const Case& c : cases) {
        world().ClearCalls();
        // Walks accumulate across cases, so each case finds its own walk at the count it saw
        // before the cast.
        const size_t walks = world().areaWalks().size();
        ASSERT_EQ(Run(c.entry), 1) << c.what;
        ASSERT_EQ(world().areaWalks().size(), walks + 1) << c.what;
        const AreaWalk& walk = world().areaWalks().back();
        EXPECT_EQ(walk.source, caster_) << c.what;
        EXPECT_EQ(walk.x, 1050) << "x = y = 0: around the caster";
        EXPECT_EQ(walk.radius, kRange) << c.what;
        EXPECT_EQ(walk.filter, 0x1234u) << c.what;
        EXPECT_EQ(walk.callback, reinterpret_cast<void*>(&MrvnEdge_ApplySkillStateToTarget)) << c.what;
        // The last field is 1 for the state and curse walks and 0 for the hit and burst walks.
        EXPECT_EQ(walk.last, 1) << c.what;
        EXPECT_EQ(ContextOf(walks, sizeof(SkillStateParams)), BytesOf(AuraParams(kTargetState, c.divisor))) << c.what;
        // Only target_ is visited, because the area filter from SetUp rejects the caster as
        // source.
        EXPECT_EQ(walk.visited, std::vector<Unit*>{target_}) << c.what;
        EXPECT_TRUE(world().HasState(target_, kTargetState)) << c.what;
    }
    // Entry 25 lays the state on its caster before the walk; entry 6 never on the caster.
    EXPECT_TRUE(world().HasState(caster_, kTargetState));
    // Clears the caster's state so the next cast's SetUnitState call is a fresh one, and checks
    // that it comes before the walk.
    world().SetState(caster_, kTargetState, false);
    world().ClearCalls();
    Run(&MrvnEdge_DoSelfAndAreaStateSkill);
    // Keeps only these two names from the recorded calls, in the order they happened.
    const std::vector<std::string> order = world().callOrder({"D2COMMON_SetUnitState", "D2GAME_ForEachUnitInRadius"});
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0], "D2COMMON_SetUnitState");
    EXPECT_EQ(order[1], "D2GAME_ForEachUnitInRadius");
    EXPECT_EQ(world().Calls(acc::D2COMMON_SetUnitState).calls().front()[0], ToWord(caster_));
}

TEST_F(StateSkills, AnAuraWithoutAFirstStatOrWithAStateTheHostLacksRefusesBeforeTheWalk) {
    // Gives entry 160 a difficulty record, so its cases reach the aura checks rather than stopping
    // at the difficulty lookup.
    DifficultyRecord* difficulty = static_cast<DifficultyRecord*>(world().Allocate(0x60));
    MRVN_STAND_IN(world(), D2COMMON_Ord10237, [difficulty](int32_t) { return difficulty; });
    struct Case {
        const char* what;
        int16_t firstStat, targetState;
    };
    // -1 means no first stat, 300 is the first state id past the 300 records, and -4 is negative.
    // All three are refused.
    const Case cases[] = {
        {"no first stat", -1, kTargetState}, {"state at the count", 39, 300}, {"negative state", 39, -4}};
    for (const Case& c : cases) {
        record_->auraStats[0] = c.firstStat;
        record_->auraTargetState = c.targetState;
        // All four entries must return 0 with no walk and no SetUnitState, so even entry 25's
        // state on its own caster is not laid.
        for (Entry entry : {&MrvnEdge_DoAreaStateSkill, &MrvnEdge_DoSelfAndAreaStateSkill, &MrvnEdge_DoAreaCurseSkill,
                            &MrvnEdge_DoDifficultyAreaSkill}) {
            world().ClearCalls();
            const size_t walks = world().areaWalks().size();
            EXPECT_EQ(Run(entry), 0) << c.what;
            EXPECT_EQ(world().areaWalks().size(), walks) << c.what;
            EXPECT_TRUE(world().Calls(acc::D2COMMON_SetUnitState).calls().empty()) << c.what;
        }
    }
}

TEST_F(StateSkills, TheAreaCurseFillsTheHostsCurseBlock) {
    ASSERT_EQ(Run(&MrvnEdge_DoAreaCurseSkill), 1);
    ASSERT_EQ(world().areaWalks().size(), 1u);
    const AreaWalk& walk = world().areaWalks()[0];
    EXPECT_EQ(walk.callback, reinterpret_cast<void*>(&MrvnEdge_AreaTauntCurseCallback));
    EXPECT_EQ(walk.radius, kRange);
    EXPECT_EQ(walk.filter, 0x1234u);
    EXPECT_EQ(walk.last, 1);
    // Unlike AuraParams, the curse block keeps all six stat slots including the first. The
    // negative id -3 in slot 2 becomes -1 with value -1, as does the last slot.
    CurseBlock expected{};
    expected.game = world().game();
    expected.caster = caster_;
    expected.flag08 = 1;
    expected.skillId = kSkill;
    expected.skillLevel = kSkillLevel;
    expected.duration = kLength;
    const int32_t ids[] = {39, 41, -1, 43, 45, -1}, values[] = {11, 12, -1, 14, 15, -1};
    for (int i = 0; i < kCurseStats; ++i) expected.statIds[i] = ids[i], expected.statValues[i] = values[i];
    expected.stateId = kTargetState;
    EXPECT_EQ(ContextOf(0, sizeof(CurseBlock)), BytesOf(expected));
    // The host's per-unit curse routine runs once, for the one unit the walk visits.
    ASSERT_EQ(world().Calls(acc::D2GAME_Off50250).calls().size(), 1u) << "the host's curse on the unit reached";
    EXPECT_EQ(world().Calls(acc::D2GAME_Off50250).last()[0], ToWord(target_));
}

TEST_F(StateSkills, TheDifficultyAreaHitsWithTheDifficultysValueThenLaysTheAura) {
    // Three difficulty records with areaValue 500, 501 and 502. Any difficulty outside 0 to 2 gets
    // null.
    DifficultyRecord* records[3] = {};
    for (int d = 0; d < 3; ++d) {
        records[d] = static_cast<DifficultyRecord*>(world().Allocate(0x60));
        records[d]->areaValue = 500 + d;
    }
    MRVN_STAND_IN(world(), D2COMMON_Ord10237, [&records](int32_t d) { return d >= 0 && d < 3 ? records[d] : nullptr; });
    world().SetSkillCalc(kSkill, kCalc1, 31);
    world().SetSkillCalc(kSkill, kCalc2, 32);
    record_->elementType = 4;
    // Difficulty 2 picks areaValue 502, which appears as difficultyValue in the hit parameters.
    world().game()->difficulty = 2;
    ASSERT_EQ(Run(&MrvnEdge_DoDifficultyAreaSkill), 1);
    // Two walks in order: the hit with last 0, then the aura state with last 1.
    ASSERT_EQ(world().areaWalks().size(), 2u);
    const AreaWalk& hit = world().areaWalks()[0];
    EXPECT_EQ(hit.callback, reinterpret_cast<void*>(&MrvnEdge_AreaHostHitCallback));
    EXPECT_EQ(hit.last, 0);
    EXPECT_EQ(hit.radius, kRange);
    EXPECT_EQ(hit.filter, 0x1234u);
    // Traced: calc1 31, calc2 32, the difficulty's 502, the 77 from Ord10510 (called with caster,
    // skill, level and 1), element 4 and radius 9.
    AreaDifficultyHitParams params{};
    params.calc2 = 32;
    params.calc1 = 31;
    params.difficultyValue = 502;
    params.skillValue = 77;
    params.elementType = 4;
    params.radius = kRange;
    EXPECT_EQ(ContextOf(0, sizeof(params)), BytesOf(params));
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10510).last(), (Words{ToWord(caster_), kSkill, kSkillLevel, 1}));
    const AreaWalk& state = world().areaWalks()[1];
    EXPECT_EQ(state.callback, reinterpret_cast<void*>(&MrvnEdge_ApplySkillStateToTarget));
    EXPECT_EQ(state.last, 1);
    EXPECT_EQ(ContextOf(1, sizeof(SkillStateParams)), BytesOf(AuraParams(kTargetState, 0)));

    // A difficulty the host has no record for refuses before any walk.
    world().game()->difficulty = 3;
    EXPECT_EQ(Run(&MrvnEdge_DoDifficultyAreaSkill), 0);
    EXPECT_EQ(world().areaWalks().size(), 2u);
}

// ---- the four random curses ---------------------------------------------------------------

class RandomCurse : public StateSkills {
protected:
    // Written into the host's four-slot curse table. The caster's random draw picks one of these
    // slots.
    static constexpr int32_t kCurses[4] = {70, 71, 72, 73};
    void SetUp() override {
        StateSkills::SetUp();
        // Curse k gets state 130 + k, range 20 + k and length 300 + k, so each block and each
        // sweep call shows which slot was drawn.
        int32_t* table = &MRVN_HOST_VARIABLE(D2GAME_OffFB454);
        for (int k = 0; k < 4; ++k) {
            table[k] = kCurses[k];
            SkillRecord* curse = GetSkillRecord(kCurses[k]);
            curse->auraTargetState = static_cast<int16_t>(130 + k);
            curse->auraRangeCalc = 201;
            curse->auraLengthCalc = 202;
            world().SetSkillCalc(kCurses[k], 201, 20 + k);
            world().SetSkillCalc(kCurses[k], 202, 300 + k);
        }
        // The host sweep is replaced. It copies the curse block passed as its last argument and
        // returns 9, so an entry result of 9 means the sweep was reached.
        MRVN_STAND_IN(world(), D2GAME_OffA0AD0,
                      [this](GameInstance*, int32_t, int32_t, Unit*, int32_t, void*, void* block) {
                          const auto* bytes = static_cast<const uint8_t*>(block);
                          blocks_.emplace_back(bytes, bytes + sizeof(CurseBlock));
                          return 9;
                      });
    }
    // Seeds the caster so that its next draw's low two bits are k.
    void DrawNext(uint32_t k) {
        for (uint32_t seed = 1;; ++seed) {
            caster_->seedLow = seed, caster_->seedHigh = 0x55;
            if ((NextUnitRandom(caster_) & 3) == k) {
                caster_->seedLow = seed, caster_->seedHigh = 0x55;
                return;
            }
        }
    }
    std::vector<Bytes> blocks_;
};

TEST_F(RandomCurse, EachOfTheFourCursesIsItsOwnBlockThroughTheHostsSweep) {
    auto base = [&](int k) {
        CurseBlock b{};
        b.game = world().game();
        b.caster = caster_;
        b.flag08 = 1;
        b.skillId = kCurses[k];
        b.skillLevel = kSkillLevel;
        b.duration = 300 + k;
        for (int32_t& id : b.statIds) id = -1;
        b.stateId = 130 + k;
        return b;
    };
    // All four blocks share the game, caster, flag08, level and -1 stat ids. Each then differs in
    // its own stat pairs, host fields or flag0C.
    CurseBlock expected[4] = {base(0), base(1), base(2), base(3)};
    expected[0].statIds[0] = 36, expected[0].statValues[0] = -50;
    expected[1].statIds[0] = 25, expected[1].statValues[0] = -50;
    expected[2].host50 = 1, expected[2].host54 = 2, expected[2].host5C = 5, expected[2].host60 = 5;
    expected[3].flag0C = 1;
    const int32_t fourth[] = {67, 105, 68, 423, 36}, fourthValues[] = {-50, -50, -50, -50, -10};
    for (int i = 0; i < 5; ++i) expected[3].statIds[i] = fourth[i], expected[3].statValues[i] = fourthValues[i];

    for (uint32_t k = 0; k < 4; ++k) {
        DrawNext(k);
        // Flags are cleared so the check below sees the entry itself set the acted-this-frame bit.
        caster_->flags = 0;
        world().ClearCalls();
        EXPECT_EQ(Run(&MrvnEdge_DoRandomCurseSkill), 9) << "the host sweep's answer, k = " << k;
        EXPECT_NE(caster_->flags & kUnitFlagActedThisFrame, 0u) << k;
        ASSERT_EQ(blocks_.size(), k + 1);
        EXPECT_EQ(blocks_.back(), BytesOf(expected[k])) << "k = " << k;
        // The sweep gets the game, 0, 3, the caster, the drawn curse's range 20 + k and the host's
        // per-unit curse routine. The block pointer is taken from the call itself because its
        // address is not fixed in advance.
        EXPECT_EQ(world().Calls(acc::D2GAME_OffA0AD0).last(),
                  (Words{ToWord(world().game()), 0, 3, ToWord(caster_), uint32_t(20 + k),
                         static_cast<uint32_t>(BoundAddress(acc::D2GAME_Off50250)),
                         world().Calls(acc::D2GAME_OffA0AD0).last()[6]}))
            << k;
    }
}

TEST_F(RandomCurse, ACurseIdOrStateTheHostLacksRefusesUnmarked) {
    int32_t* table = &MRVN_HOST_VARIABLE(D2GAME_OffFB454);
    struct Case {
        const char* what;
        int32_t id;
        int16_t state;
    };
    // A negative id, id 400 past the skill records, and a curse whose state is 300. Slot 1 is set,
    // and DrawNext(1) makes the entry draw it.
    const Case cases[] = {{"negative id", -1, 130}, {"id past the skills", 400, 130}, {"no such state", 70, 300}};
    for (const Case& c : cases) {
        table[1] = c.id;
        // Skill 70 is curse 0's record. Its state matters only in the last case, where slot 1
        // points at 70. The other cases keep 130.
        GetSkillRecord(70)->auraTargetState = c.state;
        DrawNext(1);
        caster_->flags = 0;
        EXPECT_EQ(Run(&MrvnEdge_DoRandomCurseSkill), 0) << c.what;
        // Flags stay 0 and no block is captured, so the refusal comes before the sweep and before
        // the acted mark.
        EXPECT_EQ(caster_->flags, 0u) << c.what;
        EXPECT_TRUE(blocks_.empty()) << c.what;
    }
}

// ---- teleports -----------------------------------------------------------------------------

TEST_F(StateSkills, TeleportNovaMovesRingsAndLowersFourStatsByTheirOwnShare) {
    record_->serverMissiles[0] = 7;
    record_->parameters[1] = 40;                // g = 40 - calc1
    world().SetSkillCalc(kSkill, kCalc1, 10);   // g = 30
    world().SetSkillCalc(kSkill, kCalc2, 8);    // the ring's count
    // The caster's own values for the four stats. They are the "own" of the comment below.
    const int32_t stats[] = {329, 331, 330, 332}, own[] = {100, 0, -20, 7};
    for (int i = 0; i < 4; ++i) world().SetBaseStat(caster_, stats[i], own[i]);

    ASSERT_EQ(Run(&MrvnEdge_DoTeleportNovaSkill), 1);
    EXPECT_EQ(world().Orders(caster_), (std::vector<std::string>{"Teleport (1100, 1120) 0 0"}));
    const auto& missiles = world().Calls(acc::D2GAME_CreateMissile).calls();
    EXPECT_EQ(missiles.size(), 8u) << "a ring of calc 2 at the arrival";
    StatList* list = world().ListByState(caster_, kOwnState);
    ASSERT_NE(list, nullptr);
    // -g - own x g / 100, each from the caster's own value.
    const int32_t expected[] = {-30 - 30, -30 - 0, -30 + 6, -30 - 2};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(world().ListStat(list, stats[i]), expected[i]) << stats[i];

    // A refused teleport is the skill's refusal: no ring, no state.
    levelRecord_->teleportMode = 0;
    world().ClearCalls();
    world().Free(list);
    EXPECT_EQ(Run(&MrvnEdge_DoTeleportNovaSkill), 0);
    EXPECT_TRUE(world().Calls(acc::D2GAME_CreateMissile).calls().empty());
    EXPECT_EQ(world().ListByState(caster_, kOwnState), nullptr);
}

TEST_F(StateSkills, LifeCostChargesItsShareOrFloorAndPaysItBackOverTheLength) {
    struct Case {
        const char* what;
        int32_t percent, floor, length, life;
        int32_t result, lifeAfter, perFrame;
    };
    // The cost is the larger of percent of life and the floor: 30 in the first case, 50 of 200 in
    // the second. It is refused when it would take all of the life or more, or when the length is
    // not positive. Spreading 30 over 10 frames gives 4 per frame, and 50 over 7 gives 8.
    const Case cases[] = {
        {"no share still charges the floor", 0, 30, 10, 100, 1, 70, 4},
        {"the share above the floor", 25, 5, 7, 200, 1, 150, 8},
        {"a cost equal to the life", 0, 100, 10, 100, 0, 100, 0},
        {"a cost above the life", 150, 0, 10, 100, 0, 100, 0},
        {"no length", 0, 30, 0, 100, 0, 100, 0},
        {"a negative length", 0, 30, -5, 100, 0, 100, 0},
    };
    for (const Case& c : cases) {
        world().SetSkillCalc(kSkill, kCalc1, c.percent);
        world().SetSkillCalc(kSkill, kCalc2, c.floor);
        world().SetSkillCalc(kSkill, kLengthCalc, c.length);
        world().SetBaseStat(caster_, kStatLife, c.life);
        // Drops any list left by the previous case, so a refusing case can prove it laid no state.
        if (StatList* old = world().ListByState(caster_, kOwnState)) world().Free(old);
        world().ClearCalls();
        EXPECT_EQ(Run(&MrvnEdge_DoLifeCostStateSkill), c.result) << c.what;
        EXPECT_EQ(world().StatOf(caster_, kStatLife), c.lifeAfter) << c.what;
        StatList* list = world().ListByState(caster_, kOwnState);
        if (c.result == 0) {
            EXPECT_EQ(list, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(list, nullptr) << c.what;
        EXPECT_EQ(world().ListStat(list, 39), c.perFrame) << c.what;
    }
    // A state the host lacks refuses before the teleport moves the caster.
    record_->auraState = 300;
    world().SetSkillCalc(kSkill, kLengthCalc, 10);
    world().ClearCalls();
    EXPECT_EQ(Run(&MrvnEdge_DoLifeCostStateSkill), 0);
    EXPECT_TRUE(world().Calls(acc::D2GAME_GetSkillTargetXY).calls().empty());
}

// ---- marks on the path target ------------------------------------------------------------------

TEST_F(StateSkills, MarkAndBuffMarksTheTargetThenBuffsTheCaster) {
    struct Case {
        const char* what;
        Unit* target;
        int16_t firstStat, state;
        int32_t result;
        bool marked, buffed;
    };
    // The mark, state 104 on the target, is laid before the state check, so a missing state still
    // marks. A missing first stat skips the buff but still succeeds. No target or the caster as
    // its own target does nothing at all.
    const Case cases[] = {
        {"mark and buff", target_, 39, kOwnState, 1, true, true},
        {"no first stat: the mark alone", target_, -1, kOwnState, 1, true, false},
        {"a state the host lacks", target_, 39, 300, 0, true, false},
        {"no target", nullptr, 39, kOwnState, 0, false, false},
        {"the caster itself", caster_, 39, kOwnState, 0, false, false},
    };
    for (const Case& c : cases) {
        pathTarget_ = c.target;
        record_->auraStats[0] = c.firstStat;
        record_->auraState = c.state;
        // Clears the mark and the caster's list, so each case shows only its own cast.
        world().SetState(target_, 104, false);
        if (StatList* old = world().ListByState(caster_, kOwnState)) world().Free(old);
        caster_->flags = 0;
        EXPECT_EQ(Run(&MrvnEdge_DoMarkAndBuffSkill), c.result) << c.what;
        EXPECT_EQ(world().HasState(target_, 104), c.marked) << c.what;
        EXPECT_EQ(world().ListByState(caster_, kOwnState) != nullptr, c.buffed) << c.what;
        // The acted-this-frame bit is set exactly when the entry returns 1.
        EXPECT_EQ((caster_->flags & kUnitFlagActedThisFrame) != 0, c.result == 1) << c.what;
    }
    // The loop's last case refused, so it leaves no list behind.
    StatList* list = world().ListByState(caster_, kOwnState);
    EXPECT_EQ(list, nullptr);
    pathTarget_ = target_;
    record_->auraStats[0] = 39;
    record_->auraState = kOwnState;
    ASSERT_EQ(Run(&MrvnEdge_DoMarkAndBuffSkill), 1);
    list = world().ListByState(caster_, kOwnState);
    ASSERT_NE(list, nullptr);
    // The buff carries the aura's values: stat 39 gets 11 and stat 43 gets 14, as in AuraParams.
    EXPECT_EQ(world().ListStat(list, 39), 11);
    EXPECT_EQ(world().ListStat(list, 43), 14);
}

// ---- the target burst ------------------------------------------------------------------------

class TargetBurst : public StateSkills {
protected:
    void SetUp() override {
        StateSkills::SetUp();
        pathTarget_ = target_;
        // The monster life lookup writes 30 and 50, and the target burst multiplies their sum by
        // 128 into a base of 10,240.
        MRVN_STAND_IN(world(), D2COMMON_Ord11089,
                      [this](int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t* out) {
                          out[0] = lifeA_, out[1] = lifeB_;
                          return 1;
                      });
        // The draw always returns half its span, so the drawn damage is lo + span / 2.
        seed_ = &MRVN_STAND_IN_BRIDGED(world(), D2GAME_SeedRandom, [](uint32_t*, uint32_t span) { return span / 2; });
        // These two record the elemental amount and the physical part that reach the host's damage
        // routines. -1 means the routine was not reached.
        MRVN_STAND_IN(world(), D2GAME_Off9EFE0,
                      [this](DamageRecord*, int32_t, int32_t amount, int32_t) { elemental_ = amount; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off9F1A0, [this](int32_t, Unit*, DamageRecord* record, int32_t) {
            physical_ = record->physical;
            return 0;
        });
        world().SetSkillCalc(kSkill, kCalc1, 10);   // lo = 10 %
        world().SetSkillCalc(kSkill, kCalc2, 30);   // hi = 30 %
        world().SetBaseStat(target_, kStatLevel, 10);
    }
    testing::StandIn* seed_ = nullptr;
    int32_t lifeA_ = 30, lifeB_ = 50;   // base = 80 x 128 = 10,240
    int32_t elemental_ = -1, physical_ = -1;
};

TEST_F(TargetBurst, DamageIsDrawnFromTheTargetsLifeAndNeverScaledUp) {
    struct Case {
        const char* what;
        int32_t calc1, calc2, targetLevel;
        int32_t physical;
        bool drawn;
    };
    // Target level 10 is below the caster's 20 and level 0 is not divided by, so both keep 2,048.
    // Level 40 halves it. When calc2 does not exceed calc1, there is no draw and the damage is lo,
    // 30 % of 10,240 = 3,072.
    const Case cases[] = {
        // lo = 1,024, hi = 3,072: 1,024 + 2,048 / 2.
        {"a lower-level target is not scaled up", 10, 30, 10, 2048, true},
        {"a target of level 0 is not scaled", 10, 30, 0, 2048, true},
        {"a higher-level target scales by caster / target", 10, 30, 40, 1024, true},
        {"an empty range gives lo", 30, 30, 10, 3072, false},
        {"a reversed range gives lo", 30, 10, 10, 3072, false},
    };
    for (const Case& c : cases) {
        world().SetSkillCalc(kSkill, kCalc1, c.calc1);
        world().SetSkillCalc(kSkill, kCalc2, c.calc2);
        world().SetBaseStat(target_, kStatLevel, c.targetLevel);
        world().ClearCalls();
        ASSERT_EQ(Run(&MrvnEdge_DoTargetBurstSkill), 1) << c.what;
        EXPECT_EQ(physical_, c.physical) << c.what;
        EXPECT_EQ(seed_->calls().empty(), !c.drawn) << c.what;
        if (c.drawn) {
            // The draw uses the target's own seed and the span hi - lo = 2,048.
            EXPECT_EQ(seed_->last(), (Words{ToWord(&target_->seedLow), 2048})) << c.what;
        }
    }
}

TEST_F(TargetBurst, TheHostsCallsInOrderAndTheBurstAroundTheTarget) {
    world().SetSkillCalc(kSkill, kRangeCalc, 9);
    ASSERT_EQ(Run(&MrvnEdge_DoTargetBurstSkill), 1);
    // The path target is refreshed and the mark laid before any damage is drawn. The radius walk
    // comes after the host's damage call.
    EXPECT_EQ(world().callOrder({"D2GAME_RefreshPathTarget", "D2COMMON_SetUnitState", "D2GAME_SeedRandom",
                                 "D2GAME_AddSkillDamage", "D2GAME_Off9F1A0", "D2GAME_ForEachUnitInRadius"}),
              (std::vector<std::string>{"D2GAME_RefreshPathTarget", "D2COMMON_SetUnitState", "D2GAME_SeedRandom",
                                        "D2GAME_AddSkillDamage", "D2GAME_Off9F1A0", "D2GAME_ForEachUnitInRadius"}));
    EXPECT_TRUE(world().HasState(target_, 104));
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord11089).last()[1], 71u) << "the target's class";
    ASSERT_EQ(world().areaWalks().size(), 1u);
    const AreaWalk& walk = world().areaWalks()[0];
    EXPECT_EQ(walk.x, 1054);
    EXPECT_EQ(walk.y, 1062);
    // With R = 9, the walk's radius is (9 + 1) / 2 = 5 and its squared reach is (9 / 2)² = 16,
    // centred on the target rather than on the caster.
    EXPECT_EQ(walk.radius, 5) << "(R + 1) / 2";
    EXPECT_EQ(walk.filter, 0x1234u);
    EXPECT_EQ(walk.last, 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(walk.callback), BoundAddress(acc::D2GAME_Off4F370));
    AreaTargetBurstParams burst{};
    std::memcpy(&burst, ContextOf(0, sizeof(burst)).data(), sizeof(burst));
    EXPECT_EQ(burst.x, 1054);
    EXPECT_EQ(burst.y, 1062);
    EXPECT_EQ(burst.squaredReach, 16) << "(R / 2) squared";

    // A player target is measured by its maximum life.
    Unit* player = world().AddPlayer("Alice");
    world().Place(player, room_, 1040, 1040);
    world().SetBaseStat(player, kStatMaxLife, 5000);
    pathTarget_ = player;
    world().ClearCalls();
    ASSERT_EQ(Run(&MrvnEdge_DoTargetBurstSkill), 1);
    EXPECT_EQ(physical_, 500 + 1000 / 2);
    EXPECT_TRUE(world().Calls(acc::D2COMMON_Ord11089).calls().empty());
}

TEST_F(TargetBurst, AnElementTakesItsShareOfTheDamageFromThePhysicalPart) {
    record_->elementType = 3;
    struct Case {
        int32_t share, elemental, physical;
    };
    // damage 2,048: p percent goes to the element, the rest stays physical; p is at most 100.
    const Case cases[] = {{0, -1, 2048}, {25, 512, 1536}, {100, 2048, 0}, {250, 2048, 0}};
    for (const Case& c : cases) {
        world().SetSkillCalc(kSkill, kCalc3, c.share);
        elemental_ = -1;
        world().ClearCalls();
        ASSERT_EQ(Run(&MrvnEdge_DoTargetBurstSkill), 1) << c.share;
        EXPECT_EQ(elemental_, c.elemental) << c.share;
        EXPECT_EQ(physical_, c.physical) << c.share;
        if (c.elemental >= 0) {
            EXPECT_EQ(world().Calls(acc::D2GAME_Off9EFE0).last()[1], 3u) << "the skill's element";
        }
    }
}

TEST_F(TargetBurst, NoTargetOrAnUntargetableOneRefusesUnmarked) {
    struct Case {
        const char* what;
        Unit* target;
        int32_t targetable;
    };
    // Each case must return 0 without marking the target or walking an area.
    const Case cases[] = {{"none", nullptr, 1}, {"the caster", caster_, 1}, {"untargetable", target_, 0}};
    for (const Case& c : cases) {
        pathTarget_ = c.target;
        targetable_ = c.targetable;
        world().ClearCalls();
        EXPECT_EQ(Run(&MrvnEdge_DoTargetBurstSkill), 0) << c.what;
        EXPECT_FALSE(world().HasState(target_, 104)) << c.what;
        EXPECT_TRUE(world().areaWalks().empty()) << c.what;
    }
}

// ---- portal items ----------------------------------------------------------------------------

TEST_F(StateSkills, PortalItemsUseTheFirstMatchOnTheirPagesElseTheHostsEntry) {
    // The host's entry 113 returns 5, so a result of 5 marks the fall-through to the host.
    MRVN_STAND_IN(world(), D2GAME_SkillDoEntry113, [](GameInstance*, Unit*, int32_t, int32_t) { return 5; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10708, [](Unit*, int32_t, int32_t) -> UnitSkill* { return nullptr; });
    struct Item {
        const char* code;
        int32_t useFunction, skill;
        uint8_t page;
    };
    struct Case {
        const char* what;
        std::vector<Item> items;
        int32_t result;
        int16_t update;   // the caster's update code afterwards (0: none)
        int usedItem;     // the item handed to the use routine, -1 none
        bool hostEntry;
    };
    // Only the codes "rid " and "rtp " with use function 3 and skill kSkill on page 0 or 3 are
    // used directly, giving update 6 or 7. An item on another page sets update 19 and the search
    // goes on to the next item. Anything else falls to the host entry.
    const Case cases[] = {
        {"rid", {{"rid ", 3, kSkill, 0}}, 1, 6, 0, false},
        {"rtp in the cube", {{"rtp ", 3, kSkill, 3}}, 1, 7, 0, false},
        {"another code", {{"tbk ", 3, kSkill, 0}}, 5, 0, -1, true},
        {"another page marks and goes on", {{"rid ", 3, kSkill, 1}, {"rtp ", 3, kSkill, 0}}, 1, 7, 1, false},
        {"another page alone", {{"rid ", 3, kSkill, 2}}, 5, 19, -1, true},
        {"no use function", {{"rid ", 0, kSkill, 0}}, 5, 0, -1, true},
        {"another skill", {{"rid ", 3, kSkill + 1, 0}}, 5, 0, -1, true},
        {"nothing carried", {}, 5, 0, -1, true},
    };
    for (const Case& c : cases) {
        // A new player for each case, so items and update codes never carry over.
        Unit* player = world().AddPlayer("Alice");
        world().Place(player, room_, 1020, 1020);
        std::vector<Unit*> items;
        for (const Item& i : c.items) {
            Unit* item = world().AddItem(i.code);
            ItemRecord* record = ItemRecordOf(item);
            record->useFunction = i.useFunction;
            record->fieldFA = static_cast<int16_t>(i.skill);
            world().PutInInventory(player, item);
            ItemDataOf(item)->storagePage = i.page;
            items.push_back(item);
        }
        world().ClearCalls();
        EXPECT_EQ(DoPortalItemSkill(world().game(), player, kSkill, kSkillLevel), c.result) << c.what;
        EXPECT_EQ(player->pendingUpdateCode, c.update) << c.what;
        // SetItemFlag's first argument identifies the one item the entry used.
        const auto& used = world().Calls(acc::D2COMMON_SetItemFlag).calls();
        if (c.usedItem < 0) {
            EXPECT_TRUE(used.empty()) << c.what;
        } else {
            ASSERT_EQ(used.size(), 1u) << c.what;
            EXPECT_EQ(used[0][0], ToWord(items[static_cast<size_t>(c.usedItem)])) << c.what;
        }
        EXPECT_EQ(world().Calls(acc::D2GAME_SkillDoEntry113).calls().size(), c.hostEntry ? 1u : 0u) << c.what;
    }
}

// ---- gates and pass-throughs -------------------------------------------------------------------

TEST_F(StateSkills, Entry39RunsTheHostsRoutineThenItsEntry) {
    // The host routine's 0 does not stop the chain. Entry 39 still runs, and its 6 is what the
    // edge returns.
    MRVN_STAND_IN(world(), D2GAME_Off93340, [](GameInstance*, Unit*, int32_t, int32_t) { return 0; });
    MRVN_STAND_IN(world(), D2GAME_SkillDoEntry39, [](GameInstance*, Unit*, int32_t, int32_t) { return 6; });
    EXPECT_EQ(Run(&MrvnEdge_DoChainedEntry39Skill), 6);
    EXPECT_EQ(world().callOrder({"D2GAME_Off93340", "D2GAME_SkillDoEntry39"}),
              (std::vector<std::string>{"D2GAME_Off93340", "D2GAME_SkillDoEntry39"}));
    const Words values{ToWord(world().game()), ToWord(caster_), kSkill, kSkillLevel};
    EXPECT_EQ(world().Calls(acc::D2GAME_Off93340).last(), values);
    EXPECT_EQ(world().Calls(acc::D2GAME_SkillDoEntry39).last(), values);
}

TEST_F(StateSkills, Entry47RefusesInTheLevelsOfHeaderSets22And16) {
    MRVN_STAND_IN(world(), D2GAME_SkillDoEntry47, [](GameInstance*, Unit*, int32_t, int32_t) { return 4; });
    // The 28 levels where entry 47 refuses without calling the host. Each gets its own room at a
    // distinct x, so placing the caster selects that level.
    const int32_t refused[] = {133, 134, 135, 136, 137, 161, 162, 163, 168, 176, 177, 178, 179, 181,
                               182, 183, 184, 185, 188, 189, 152, 153, 164, 165, 171, 172, 186, 187};
    for (int32_t level : refused) {
        world().Place(caster_, world().AddRoom(level, 5000 + level * 300, 0), 5000 + level * 300 + 5, 5);
        world().ClearCalls();
        EXPECT_EQ(Run(&MrvnEdge_DoLevelRestrictedEntry47Skill), 0) << level;
        EXPECT_TRUE(world().Calls(acc::D2GAME_SkillDoEntry47).calls().empty()) << level;
    }
    // kArea and the neighbours of the refused ranges pass, and the host entry's 4 comes back.
    for (int32_t level : {kArea, 132, 138, 154, 190}) {
        Room* room = level == kArea ? room_ : world().AddRoom(level, 5000 + level * 300, 0);
        world().Place(caster_, room, room->rectX + 5, room->rectY + 5);
        EXPECT_EQ(Run(&MrvnEdge_DoLevelRestrictedEntry47Skill), 4) << level;
    }
}

TEST_F(StateSkills, Entry54NeedsTheSkillAndActsOnlyOutsideTown) {
    MRVN_STAND_IN(world(), D2GAME_SkillDoEntry54, [](GameInstance*, Unit*, int32_t, int32_t) { return 0; });
    world().AddLevel(1, 0, /*town*/ true);
    Room* town = world().AddRoom(1, 5000, 5000);
    struct Case {
        const char* what;
        bool hasSkill;
        int32_t granted;   // stat 191 for the skill
        bool inTown;
        int32_t result;
        size_t hostCalls;
    };
    // The skill can come from having it or from stat 191 keyed by the skill. Outside town the host
    // entry runs and the edge returns 1 even though the host returns 0. In town it returns 1
    // without calling the host.
    const Case cases[] = {
        {"neither the skill nor the stat", false, 0, false, 0, 0},
        {"the skill, outside town", true, 0, false, 1, 1},
        {"the stat for the skill, outside town", false, 2, false, 1, 1},
        {"the skill in town", true, 0, true, 1, 0},
    };
    for (const Case& c : cases) {
        Unit* caster = world().AddMonster(70);
        world().Place(caster, c.inTown ? town : room_, c.inTown ? 5010 : 1010, c.inTown ? 5010 : 1010);
        if (c.hasSkill) world().GiveSkill(caster, kSkill, 1);
        if (c.granted != 0) world().SetBaseStat(caster, 191, c.granted, kSkill);
        world().ClearCalls();
        EXPECT_EQ(DoOutsideTownEntry54Skill(world().game(), caster, kSkill, kSkillLevel), c.result) << c.what;
        EXPECT_EQ(world().Calls(acc::D2GAME_SkillDoEntry54).calls().size(), c.hostCalls) << c.what;
    }
}

TEST_F(StateSkills, Entry56RunsTheHostsEntryOnlyForAPlayerWithPetLists) {
    MRVN_STAND_IN(world(), D2GAME_SkillDoEntry56, [](GameInstance*, Unit*, int32_t, int32_t) { return 8; });
    Unit* withLists = world().AddPlayer("Alice");
    // Any non-null pet list pointer lets the host entry run, while a null one returns 0 without
    // calling it.
    PlayerDataOf(withLists)->petLists = world().Allocate<PetListHead>(12 * 20);
    Unit* withoutLists = world().AddPlayer("Bob");
    PlayerDataOf(withoutLists)->petLists = nullptr;
    EXPECT_EQ(DoGatedEntry56Skill(world().game(), withLists, kSkill, kSkillLevel), 8);
    EXPECT_EQ(DoGatedEntry56Skill(world().game(), withoutLists, kSkill, kSkillLevel), 0);
    EXPECT_EQ(Run(&MrvnEdge_DoGatedEntry56Skill), 0) << "a monster";
    // Exactly one host call, for the player that has pet lists.
    EXPECT_EQ(world().Calls(acc::D2GAME_SkillDoEntry56).calls(),
              (std::vector<Words>{{ToWord(world().game()), ToWord(withLists), kSkill, kSkillLevel}}));
}

// Each TableEntry<N> records "N skill level" here and returns N, so a test can see which slots
// ran, in what order and with which skill.
std::vector<std::string> gTableRuns;
template <int N>
int32_t MRVN_FASTCALL TableEntry(GameInstance*, Unit*, int32_t skill, int32_t level) {
    gTableRuns.push_back(std::to_string(N) + " " + std::to_string(skill) + " " + std::to_string(level));
    return N;
}

TEST_F(StateSkills, Entry173RunsTheTablesEntries22And84WithSkill159) {
    SetEntry(22, &TableEntry<22>);
    SetEntry(84, &TableEntry<84>);
    gTableRuns.clear();
    // Slot 22 runs with the cast skill 60, then slot 84 with skill 159. The edge returns slot 84's
    // result.
    EXPECT_EQ(Run(&MrvnEdge_DoEntry22And84Skill), 84);
    EXPECT_EQ(gTableRuns, (std::vector<std::string>{"22 60 3", "84 159 3"}));
}

// ---- no allocation per cast -------------------------------------------------------------------

TEST_F(StateSkills, NoEntryAllocatesPerCast) {
    ASSERT_EQ(InstallSkillFunctions(), 1);
    // Entry 160 finds no difficulty record and refuses. It still counts as a cast that must not
    // allocate.
    MRVN_STAND_IN(world(), D2COMMON_Ord10237, [](int32_t) -> DifficultyRecord* { return nullptr; });
    MRVN_STAND_IN(world(), D2GAME_OffA0AD0,
                  [](GameInstance*, int32_t, int32_t, Unit*, int32_t, void*, void*) { return 1; });
    MRVN_STAND_IN(world(), D2COMMON_Ord11089,
                  [](int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t* out) { return out[0] = 5, 1; });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_SeedRandom, [](uint32_t*, uint32_t) { return 0; });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off9F1A0, [](int32_t, Unit*, DamageRecord*, int32_t) { return 0; });
    MRVN_STAND_IN(world(), D2GAME_Off93340, [](GameInstance*, Unit*, int32_t, int32_t) { return 0; });
    MRVN_STAND_IN(world(), D2GAME_SkillDoEntry39, [](GameInstance*, Unit*, int32_t, int32_t) { return 1; });
    MRVN_STAND_IN(world(), D2GAME_SkillDoEntry47, [](GameInstance*, Unit*, int32_t, int32_t) { return 1; });
    MRVN_STAND_IN(world(), D2GAME_SkillDoEntry54, [](GameInstance*, Unit*, int32_t, int32_t) { return 1; });
    MRVN_STAND_IN(world(), D2GAME_SkillDoEntry56, [](GameInstance*, Unit*, int32_t, int32_t) { return 1; });
    MRVN_STAND_IN(world(), D2GAME_SkillDoEntry113, [](GameInstance*, Unit*, int32_t, int32_t) { return 1; });
    SetEntry(22, &TableEntry<22>);
    SetEntry(84, &TableEntry<84>);
    int32_t* curses = &MRVN_HOST_VARIABLE(D2GAME_OffFB454);
    // Every curse slot names kSkill, whose record exists, so any draw reaches the sweep.
    for (int k = 0; k < 4; ++k) curses[k] = kSkill;
    world().SetSkillCalc(kSkill, kCalc2, 4);
    world().SetSkillCalc(kSkill, kCalc3, 2);
    // Enough life for the life cost to be paid, and the skill itself for entry 54.
    world().SetBaseStat(caster_, kStatLife, 1000);
    world().GiveSkill(caster_, kSkill, 1);
    record_->serverMissiles[0] = 7;
    pathTarget_ = target_;
    // Reserved up front, so the table entries' push_back does not grow the vector inside the
    // counted scope.
    gTableRuns.reserve(64);

    auto castAll = [&] {
        int32_t acted = 0;
        for (const Built& built : kBuilt) acted += built.function(world().game(), caster_, kSkill, kSkillLevel) != 0;
        return acted;
    };
    const int32_t warmUp = castAll();   // thunks bind on their first call
    world().ClearCalls();
    int32_t acted = 0;
    {
        // Counts every allocation made while the scope is alive. The second round of casts must
        // make none.
        testing::AllocationScope scope;
        acted = castAll();
        EXPECT_EQ(scope.count(), 0u);
    }
    EXPECT_EQ(acted, warmUp);
    // At least 14 of the 18 entries act, and both the missile and the damage routines are reached.
    EXPECT_GE(acted, 14);
    EXPECT_FALSE(world().Calls(acc::D2GAME_CreateMissile).calls().empty());
    EXPECT_FALSE(world().Calls(acc::D2GAME_AddSkillDamage).calls().empty());
}

}   // namespace
}   // namespace mrvn
