// The server's skill start entries over the simulated world: reached through
// the installed start table as the host calls them, their refusals, what each
// leaves for its do function (stored targets and points, flags, states, the
// prepared hit) and the host calls of each main path in order.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/functions/GameCallbacks.h"
#include "morvane/rules/SkillTableRules.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/skills/ServerSkillFunctions.h"
#include "morvane/skills/StartSkills.h"
#include "morvane/top/FunctionTableInstallers.h"
#include "simhost/SimHost.h"
#include "tests/morvane/skills/InstalledEntryChecks.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

// Skill 60 is within the 400 records made in SetUp. Skill id 400 is past them and serves as a
// skill without its record.
constexpr int32_t kSkill = 60;
// Calc ids written into the skill's four calcs and its aura length and range calcs. Each one is
// registered with SetSkillCalc so a test can set its result alone.
constexpr int32_t kCalc1 = 101, kCalc2 = 102, kCalc3 = 103, kCalc4 = 104, kLengthCalc = 105, kRangeCalc = 106;
constexpr int32_t kLevelId = 5;
// Level 157 is the town-area level the charge test places a player in.
constexpr int32_t kTownAreaLevelId = 157;
// State record count. A state id equal to it is refused by the granting state entry.
constexpr int32_t kStates = 300;
// Size of the pet type table and of each player's pet list array.
constexpr int32_t kPetTypes = 30;
// Game frame at the start. The granting state's expiry is this plus the length calc: 1000 + 250 =
// 1250.
constexpr uint32_t kFrame = 1000;

using Entry = int32_t MRVN_FASTCALL (*)(GameInstance*, Unit*, int32_t, int32_t);
// One row per installed start entry: its table index and the edge the installer must put there.
struct Built {
    uint32_t index;
    Entry function;
};
// The 14 start table slots built here: 28, 29 and 66 to 77.
const Built kBuilt[] = {
    {28, &MrvnEdge_StartGrantingStateSkill},
    {29, &MrvnEdge_StartPreparedStrikeSkill},
    {66, &MrvnEdge_StartLifeCostCheck},
    {67, &MrvnEdge_StartRestoreAreaSkill},
    {68, &MrvnEdge_StartEntry32Skill},
    {69, &MrvnEdge_SkillNoOp},
    {70, &MrvnEdge_StartRedirect142Or131Skill},
    {71, &MrvnEdge_StartTargetLockSkill},
    {72, &MrvnEdge_StartChargeSkill},
    {73, &MrvnEdge_StartWeaponTypeCheck},
    {74, &MrvnEdge_StartPetLimitCheck},
    {75, &MrvnEdge_StartUnitEventSetup},
    {76, &MrvnEdge_StartLeapSkill},
    {77, &MrvnEdge_StartPetTypeCheck},
};

// Reads the 32-bit word at table base + 4 × index. Index 73, for example, is read at offset 292.
uint32_t TableWord(HostAccessor& table, uint32_t index) {
    uint32_t word = 0;
    std::memcpy(&word, reinterpret_cast<const void*>(BoundAddress(table) + 4 * index), 4);
    return word;
}

// A monster (class 700) at (1050,1060) in a 200 × 200 room of level 5. A second monster (701)
// stands at (1053,1062). Skill 60 is given at level 3 and made active, and every calc evaluates to
// 0. The path target and the reach check are controlled through the fixture fields.
class StartSkills : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        world().MakeSkillRecords(400);
        world().MakeMonsterClassRecords(1200);
        world().MakeStateRecords(kStates);
        world().MakePetTypeRecords(kPetTypes);
        world().MakeItemStatCostRecords(600);
        // Fixes the frame so expiry times can be compared exactly.
        world().game()->frame = kFrame;
        world().AddLevel(kLevelId, 0);
        world().AddLevel(kTownAreaLevelId, 0);
        room_ = world().AddRoom(kLevelId, 1000, 1000, 200, 200);
        unit_ = world().AddMonster(700);
        world().Place(unit_, room_, 1050, 1060);
        target_ = world().AddMonster(701);
        world().Place(target_, room_, 1053, 1062);
        // The record the calcs and flags below are written into. The entries read this same
        // record.
        record_ = GetSkillRecord(kSkill);
        record_->calcs[0] = kCalc1;
        record_->calcs[1] = kCalc2;
        record_->calcs[2] = kCalc3;
        record_->calcs[3] = kCalc4;
        record_->auraLengthCalc = kLengthCalc;
        record_->auraRangeCalc = kRangeCalc;
        // Every calc the record names starts at 0, so an entry not under test gets no stray
        // values.
        for (int32_t calc : {kCalc1, kCalc2, kCalc3, kCalc4, kLengthCalc, kRangeCalc})
            world().SetSkillCalc(kSkill, calc, 0);
        // Level 3 matches Run's default level. Making the skill active lets entries that read the
        // active skill find it.
        active_ = world().GiveSkill(unit_, kSkill, 3);
        world().SetActiveSkill(unit_, active_);

        // Host routines the world does not model: answers the tests choose.
        MRVN_STAND_IN(world(), D2COMMON_GetPathTargetUnit, [this](Path*) { return pathTarget_; });
        // Ord11138 answers inReach_, so a test can put the target out of reach without moving it.
        MRVN_STAND_IN(world(), D2COMMON_Ord11138, [this](Unit*, Unit*, int32_t) { return inReach_ ? 1 : 0; });
        MRVN_STAND_IN(world(), D2COMMON_Ord11133, [](Unit*) { return 0; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10143, [](Unit*) { return 0; });
    }

    // Calls an edge directly as C++, passing game, unit_, skill 60 and the level (3 unless given).
    int32_t Run(Entry entry, int32_t level = 3) { return entry(world().game(), unit_, kSkill, level); }
    std::vector<std::string> Log(Unit* unit) { return world().UnitLog(unit); }
    // True only when the unit's log has a line equal to `line`.
    bool Logged(Unit* unit, const std::string& line) {
        for (const std::string& entry : world().UnitLog(unit))
            if (entry == line) return true;
        return false;
    }

    Room* room_ = nullptr;
    Unit* unit_ = nullptr;
    Unit* target_ = nullptr;
    Unit* pathTarget_ = nullptr;
    SkillRecord* record_ = nullptr;
    UnitSkill* active_ = nullptr;
    bool inReach_ = true;
};

// ---- the installed table --------------------------------------------------------------------

TEST_F(StartSkills, EachEntryIsReachedThroughTheInstalledTableAndPopsItsTwoValues) {
    // InstallSkillFunctions answers 1 once the start and do tables are filled.
    ASSERT_EQ(InstallSkillFunctions(), 1);
    // Start slot 69 and do slot 167 must hold the same word. kBuilt puts the no-op edge in start
    // slot 69.
    EXPECT_EQ(TableWord(acc::D2GAME_SkillStartFunctionTable, 69), TableWord(acc::D2GAME_SkillDoFunctionTable, 167));
    for (const Built& built : kBuilt) {
        // A null game, then a null unit: 0, nothing asked of the host, the unit untouched.
        testing::ExpectInstalledServerEntryRefusesNulls(world(), BoundAddress(acc::D2GAME_SkillStartFunctionTable),
                                                        built.index, built.function, unit_, kSkill, 3);
        EXPECT_TRUE(Log(unit_).empty()) << built.index;
        // A skill without its record is refused the same way (entry 69 acts on
        // no skill; entry 70 looks at the path target first).
        if (built.index == 69) continue;
        world().ClearCalls();
        // Skill 400 has no record, so each entry must answer 0.
        EXPECT_EQ(built.function(world().game(), unit_, 400, 3), 0) << built.index;
        // Entry 70 asks the host for the path target before it looks at the record, so only its
        // call list may be non-empty.
        if (built.index != 70) {
            EXPECT_TRUE(world().callOrder().empty()) << built.index;
        }
        EXPECT_TRUE(Log(unit_).empty()) << built.index;
    }
    // A start that lets the skill run, entered as the host enters it.
    Unit* weapon = world().AddItem("axe ");
    MRVN_STAND_IN(world(), D2COMMON_GetWieldedWeapon, [&](Inventory*) { return weapon; });
    MRVN_STAND_IN(world(), D2COMMON_CheckItemType, [](Unit*, int32_t) { return 1; });
    world().InventoryOf(unit_);
    // The host's fastcall entry: game in ecx, unit in edx, and skill and level on the stack. Entry
    // 73 answers 1 because the wielded axe passes both item type checks.
    const sim::CallOutcome out =
        sim::CallWithRegisters(reinterpret_cast<const void*>(TableWord(acc::D2GAME_SkillStartFunctionTable, 73)),
                               sim::Regs{.ecx = HostWord(world().game()), .edx = HostWord(unit_)}, {kSkill, 3}, 4);
    EXPECT_EQ(out.regs.eax, 1u);
    // 8 bytes removed means the entry popped its two stack values, skill and level.
    EXPECT_EQ(out.bytesRemoved, 8);
}

// ---- 28: the state that grants the skill --------------------------------------------------------

TEST_F(StartSkills, TheGrantingStateReplacesItsCopyAndCarriesTheSkillAndLevel) {
    // The skill's aura state is 77, and its length calc evaluates to 250 frames.
    constexpr int32_t kState = 77;
    record_->auraState = kState;
    world().SetSkillCalc(kSkill, kLengthCalc, 250);
    MRVN_STAND_IN(world(), D2COMMON_Ord10033, [](int32_t) { return 0; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10226, [](int32_t) { return 0; });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_GetSkillSpawnClass, [](int32_t, Unit*) { return 4; });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off9EA30, [](Unit*, int32_t, int32_t) { return 0; });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off448E0, [](SkillRecord*, Unit*, StatList*, int32_t, int32_t) { return 0; });
    // The player holds the skill at level 4 but the call passes level 7. Stat 351 must carry the
    // passed level, not the owned one.
    Unit* player = world().AddPlayer("Alice");
    world().Place(player, room_, 1040, 1040);
    world().GiveSkill(player, kSkill, 4);

    ASSERT_EQ(StartGrantingStateSkill(world().game(), player, kSkill, 7), 1);
    StatList* list = world().ListByState(player, kState);
    ASSERT_NE(list, nullptr);
    // The new state's list carries the skill in stat 350 and the level in stat 351.
    EXPECT_EQ(world().ListStat(list, 350), kSkill);
    EXPECT_EQ(world().ListStat(list, 351), 7);
    // kFrame 1000 + length 250.
    EXPECT_EQ(list->expiryFrame, static_cast<int32_t>(kFrame + 250));
    EXPECT_TRUE(world().HasState(player, kState));
    // The spawn class is asked with the skill and the player.
    EXPECT_EQ(world().Calls(acc::D2GAME_GetSkillSpawnClass).last(), (Words{kSkill, ToWord(player)}));
    EXPECT_EQ(world().Calls(acc::D2GAME_Off9EA30).last(), (Words{ToWord(player), kState, 0}));
    EXPECT_EQ(world().Calls(acc::D2GAME_Off448E0).last(),
              (Words{ToWord(record_), ToWord(player), ToWord(list), kSkill, 7}));
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord11039).last(), (Words{ToWord(player), kState, 1}));
    // The first two SetStatListStat calls set the timed state's own stats. The two after Off448E0
    // set stats 350 and 351. Off9EA30 comes first, so the old copy of the state is dealt with
    // before the new list is made.
    EXPECT_EQ(world().callOrder({"D2GAME_Off9EA30", "D2COMMON_AllocStatList", "D2GAME_Off448E0",
                                 "D2COMMON_SetStatListStat", "D2COMMON_Ord11039"}),
              (std::vector<std::string>{"D2GAME_Off9EA30", "D2COMMON_AllocStatList",
                                        // the timed state's own stats (0, and the curse count 190)
                                        "D2COMMON_SetStatListStat", "D2COMMON_SetStatListStat", "D2GAME_Off448E0",
                                        "D2COMMON_SetStatListStat", "D2COMMON_SetStatListStat", "D2COMMON_Ord11039"}));
}

// Each row changes one thing from the granted case and gives the answer expected for it.
TEST_F(StartSkills, TheGrantingStateIsRefusedWithoutSkillSpawnClassLengthOrState) {
    MRVN_STAND_IN(world(), D2COMMON_Ord10033, [](int32_t) { return 0; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10226, [](int32_t) { return 0; });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off9EA30, [](Unit*, int32_t, int32_t) { return 0; });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off448E0, [](SkillRecord*, Unit*, StatList*, int32_t, int32_t) { return 0; });
    struct Case {
        const char* what;
        bool hasSkill;
        int32_t stat191, spawnClass, length, state, result;
    };
    // A player without the skill still passes when stat 191, layered by the skill id, is set.
    // Length 0 or below, a state id at the record count, and state -1 are each refused.
    const Case cases[] = {
        {"granted", true, 0, 4, 50, 77, 1},
        {"neither skill nor stat 191", false, 0, 4, 50, 77, 0},
        {"stat 191 for the skill", false, 1, 4, 50, 77, 1},
        {"spawn class 0", true, 0, 0, 50, 77, 0},
        {"a negative spawn class is one", true, 0, -1, 50, 77, 1},
        {"length 0", true, 0, 4, 0, 77, 0},
        {"negative length", true, 0, 4, -5, 77, 0},
        {"state at the count", true, 0, 4, 50, kStates, 0},
        {"no state", true, 0, 4, 50, -1, 0},
    };
    // A fresh player for each case, so a state granted by an earlier case cannot affect this one.
    for (const Case& c : cases) {
        Unit* player = world().AddPlayer("Bob");
        world().Place(player, room_, 1040, 1040);
        if (c.hasSkill) world().GiveSkill(player, kSkill, 4);
        // Stat 191 is set with the skill id as its layer.
        world().SetBaseStat(player, 191, c.stat191, kSkill);
        // The record field is 16-bit. State -1 stays -1 and 300 fits.
        record_->auraState = static_cast<int16_t>(c.state);
        world().SetSkillCalc(kSkill, kLengthCalc, c.length);
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_GetSkillSpawnClass, [&](int32_t, Unit*) { return c.spawnClass; });
        world().ClearCalls();
        EXPECT_EQ(StartGrantingStateSkill(world().game(), player, kSkill, 2), c.result) << c.what;
        // Off9EA30 and Ord11039 run exactly once when granted and never on a refusal, so the
        // expected answer also gives the expected call count.
        EXPECT_EQ(world().Calls(acc::D2GAME_Off9EA30).calls().size(), static_cast<size_t>(c.result)) << c.what;
        EXPECT_EQ(world().Calls(acc::D2COMMON_Ord11039).calls().size(), static_cast<size_t>(c.result)) << c.what;
    }
}

// ---- 29: the prepared hit --------------------------------------------------------------------

class StartPreparedStrike : public StartSkills {
protected:
    // Weight 77 and calc 1 = 35 reappear in OffDC530's arguments. resultFlags 0x120 is ORed into
    // the prepared hit flags, and hitFlags 0x4000 shows in the prepared flags 0x4001.
    void SetUp() override {
        StartSkills::SetUp();
        pathTarget_ = target_;
        record_->sourceDamageWeight = 77;
        record_->resultFlags = 0x120;
        record_->hitFlags = 0x4000;
        world().SetSkillCalc(kSkill, kCalc1, 35);
        // A sure hit: nothing avoids or blocks, and the chance is the most there is.
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_CanAttackTarget,
                              [this](Unit*, Unit*, GameInstance*) { return canAttack_; });
        MRVN_STAND_IN(world(), D2COMMON_GetSkillHitBonus, [](Unit*, int32_t, int32_t) { return 40; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10672, [](Unit*) { return 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffDCE70, [](Unit*, Unit*) { return 0; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10212, [](Unit*, int32_t) { return 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffDA540, [](Unit*) { return 0; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10431, [](int32_t, Unit*, Inventory*, int32_t* kind, int32_t, int32_t) {
            *kind = 0;
            return 0;
        });
        // A very high attack rating and equal levels of 50, together with the bonus of 40, are
        // what the existing comment calls a sure hit.
        world().SetBaseStat(unit_, 19, 1'000'000);   // attack rating
        world().SetBaseStat(unit_, kStatLevel, 50);
        world().SetBaseStat(target_, kStatLevel, 50);
        // OffDC530's answer of 9000 is the physical damage the prepared record must carry.
        MRVN_STAND_IN_BRIDGED(
            world(), D2GAME_OffDC530,
            [](int32_t, int32_t, Unit*, int32_t, int32_t, int32_t, int32_t, int32_t) { return 9000; });
    }
    // The record as PrepareSkillDamage was handed it.
    DamageRecord Prepared() {
        DamageRecord record{};
        for (const testing::DamageStep& step : world().damageSteps())
            if (step.step == "PrepareSkillDamage") std::memcpy(&record, step.bytes.data(), sizeof(record));
        return record;
    }
    uint32_t canAttack_ = 1;
};

TEST_F(StartPreparedStrike, AHitCarriesTheHostsDamageTheSkillsFlagsAndItsElement) {
    struct Case {
        const char* what;
        uint8_t element;
        int32_t calc4;
        int32_t length;
        uint8_t type;
    };
    // The element length comes from calc 4. A length of 0 also clears the element type, so element
    // 3 with calc 4 at 0 is prepared with type 0.
    const Case cases[] = {
        {"no element", 0, 25, 0, 0},
        {"an element with a length", 3, 25, 25, 3},
        {"an element with length 0", 3, 0, 0, 0},
    };
    for (const Case& c : cases) {
        record_->elementType = c.element;
        world().SetSkillCalc(kSkill, kCalc4, c.calc4);
        world().ClearCalls();
        // Level 6 is passed so it can be seen in AddSkillDamage's and GetSkillHitBonus's
        // arguments.
        ASSERT_EQ(Run(&MrvnEdge_StartPreparedStrikeSkill, 6), 1) << c.what;
        EXPECT_EQ(world().DamageStepNames(), (std::vector<std::string>{"AddSkillDamage", "PrepareSkillDamage"}))
            << c.what;
        const DamageRecord prepared = Prepared();
        EXPECT_EQ(prepared.hitFlags, kHitLanded | kHit4 | 0x120u) << c.what;
        EXPECT_EQ(prepared.flags, 0x4001u) << c.what;
        EXPECT_EQ(prepared.physical, 9000) << c.what;
        EXPECT_EQ(prepared.elementLength, c.length) << c.what;
        EXPECT_EQ(prepared.elementType, c.type) << c.what;
        // OffDC530 gets calc 1 (35), 0, the unit, 1, three zeros and the weight 77.
        EXPECT_EQ(world().Calls(acc::D2GAME_OffDC530).last(), (Words{35, 0, ToWord(unit_), 1, 0, 0, 0, 77})) << c.what;
        // The third argument is compared with itself, so only skill, unit and level 6 are checked
        // for AddSkillDamage.
        EXPECT_EQ(world().damageSteps().at(0).args, (Words{kSkill, ToWord(unit_), world().damageSteps()[0].args[2], 6}))
            << c.what;
        // PrepareSkillDamage gets the unit, 128, the record (not checked), the game and the
        // target.
        EXPECT_EQ(world().damageSteps().at(1).args, (Words{ToWord(unit_), 128, world().damageSteps()[1].args[2],
                                                           ToWord(world().game()), ToWord(target_)}))
            << c.what;
        EXPECT_EQ(world().Calls(acc::D2COMMON_GetSkillHitBonus).last(), (Words{ToWord(unit_), kSkill, 6})) << c.what;
    }
}

TEST_F(StartPreparedStrike, AMissIsPreparedWithoutDamageAndTheRefusalsTouchNothing) {
    // A target that cannot be attacked still gets a prepared record, but with no damage step
    // before it, no flags and no damage.
    canAttack_ = 0;
    ASSERT_EQ(Run(&MrvnEdge_StartPreparedStrikeSkill), 1);
    EXPECT_EQ(world().DamageStepNames(), (std::vector<std::string>{"PrepareSkillDamage"}));
    const DamageRecord missed = Prepared();
    EXPECT_EQ(missed.hitFlags, 0u);
    EXPECT_EQ(missed.flags, 0u);
    EXPECT_EQ(missed.physical, 0);
    EXPECT_TRUE(world().Calls(acc::D2GAME_OffDC530).calls().empty());

    // Each refusal case first restores every condition a hit needs, then breaks exactly one.
    canAttack_ = 1;
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"no active skill", [&] { world().SetActiveSkill(unit_, nullptr); }},
        {"no path target", [&] { pathTarget_ = nullptr; }},
        {"the unit itself", [&] { pathTarget_ = unit_; }},
        {"out of reach", [&] { inReach_ = false; }},
    };
    for (const Case& c : cases) {
        world().SetActiveSkill(unit_, active_);
        pathTarget_ = target_;
        inReach_ = true;
        c.arrange();
        world().ClearCalls();
        // Every refusal answers 0 and leaves no damage step at all.
        EXPECT_EQ(Run(&MrvnEdge_StartPreparedStrikeSkill), 0) << c.what;
        EXPECT_TRUE(world().damageSteps().empty()) << c.what;
    }
}

// ---- 66: the life cost -----------------------------------------------------------------------

TEST_F(StartSkills, TheLifeCostMustLeaveTheUnitSomeLife) {
    // The rows fit a cost equal to the larger of calc 1 percent of life and calc 2, which the unit
    // must stay above. For 1000 life, 50 % and 600, the cost is max(500, 600) = 600 < 1000, so the
    // answer is 1. With 1200 the cost reaches 1000, so it is 0. With 0 life, even a cost of 0 is
    // refused.
    struct Case {
        int32_t life, percent, minimum, result;
    };
    const Case cases[] = {
        {1000, 0, 100, 1}, {1000, 0, 1000, 0},                        // calc 1 at 0 still charges calc 2
        {1000, 50, 10, 1}, {1000, 50, 600, 1}, {1000, 50, 1200, 0},   // calc 2 below and above the share
        {1000, 100, 0, 0}, {1000, 100, 5, 0},                         // the whole life: the cost equals it
        {999, 50, 0, 1},   {1000, 99, 0, 1},   {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        world().SetBaseStat(unit_, kStatLife, c.life);
        world().SetSkillCalc(kSkill, kCalc1, c.percent);
        world().SetSkillCalc(kSkill, kCalc2, c.minimum);
        EXPECT_EQ(Run(&MrvnEdge_StartLifeCostCheck), c.result) << c.life << " " << c.percent << " " << c.minimum;
        // The entry only checks: life is never taken.
        EXPECT_EQ(world().StatOf(unit_, kStatLife), c.life);   // only a check: nothing is paid here
    }
}

// ---- 67: the restore around a monster ---------------------------------------------------------

class StartRestoreArea : public StartSkills {
protected:
    // The target is the path target. Filter 0x421 and range 20 feed the area walk, and calc 3 = 6
    // picks the life kind. Calc 1 = 10 and calc 2 = 14 with a draw of 3 give an amount of 13.
    // Stats are in 256ths: life 100, max life 110, mana 20.
    void SetUp() override {
        StartSkills::SetUp();
        pathTarget_ = target_;
        record_->auraFilter = 0x421;
        world().SetSkillCalc(kSkill, kRangeCalc, 20);
        world().SetSkillCalc(kSkill, kCalc1, 10);
        world().SetSkillCalc(kSkill, kCalc2, 14);
        world().SetSkillCalc(kSkill, kCalc3, 6);
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_RefreshPathTarget, [](Unit*, GameInstance*) { return 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_SeedRandom, [](uint32_t*, uint32_t) { return 3u; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off7A190,
                              [](Unit*, Unit*, int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; });
        for (Unit* unit : {unit_, target_}) {
            world().SetBaseStat(unit, kStatLife, 100 * 256);
            world().SetBaseStat(unit, kStatMaxLife, 110 * 256);
            world().SetBaseStat(unit, kStatMana, 20 * 256);
            world().SetBaseStat(unit, 9, 200 * 256);
        }
    }
};

// Calc 3 picks the kind. 6 restores life, 8 restores mana, and 5 and 9 restore nothing and answer
// 0. The mark (state 118) and the refresh happen in every case.
TEST_F(StartRestoreArea, OnlyLifeAndManaKindsRestoreAndTheMarkStaysEitherWay) {
    struct Case {
        int32_t kind;
        int32_t result;
        int32_t life, mana;   // the target's after the call
    };
    const Case cases[] = {
        {5, 0, 100 * 256, 20 * 256},
        {6, 1, 110 * 256, 20 * 256},   // 13 more, capped by stat 7
        {8, 1, 100 * 256, 33 * 256},
        {9, 0, 100 * 256, 20 * 256},
    };
    for (const Case& c : cases) {
        // Clears the mark and resets life and mana so each kind starts from the same values.
        world().SetState(target_, 118, false);
        for (Unit* unit : {unit_, target_}) {
            world().SetBaseStat(unit, kStatLife, 100 * 256);
            world().SetBaseStat(unit, kStatMana, 20 * 256);
        }
        world().SetSkillCalc(kSkill, kCalc3, c.kind);
        world().ClearCalls();
        // The walk count before the call. A restoring kind must add exactly one walk.
        const size_t walks = world().areaWalks().size();
        EXPECT_EQ(Run(&MrvnEdge_StartRestoreAreaSkill), c.result) << c.kind;
        EXPECT_TRUE(world().HasState(target_, 118)) << c.kind;
        EXPECT_TRUE(Logged(target_, "RefreshUnit")) << c.kind;
        EXPECT_EQ(world().StatOf(target_, kStatLife), c.life) << c.kind;
        EXPECT_EQ(world().StatOf(target_, kStatMana), c.mana) << c.kind;
        EXPECT_EQ(world().areaWalks().size(), walks + static_cast<size_t>(c.result)) << c.kind;
        EXPECT_EQ(world().Calls(acc::D2GAME_Off7A190).calls().size(), static_cast<size_t>(c.result)) << c.kind;
        // The mark keeps a second use off the same target.
        world().ClearCalls();
        EXPECT_EQ(Run(&MrvnEdge_StartRestoreAreaSkill), 0) << c.kind;
        EXPECT_TRUE(world().Calls(acc::D2GAME_Off7A190).calls().empty()) << c.kind;
    }
}

TEST_F(StartRestoreArea, TheAmountIsCalcOnePlusADrawAndTheSweepIsTheSkillsOwn) {
    world().SetSkillCalc(kSkill, kCalc3, 8);
    ASSERT_EQ(Run(&MrvnEdge_StartRestoreAreaSkill), 1);
    // SeedRandom gets the unit's seed and the span 14 − 10 = 4. Its draw of 3 makes the amount 10
    // + 3 = 13.
    EXPECT_EQ(world().Calls(acc::D2GAME_SeedRandom).last(), (Words{ToWord(&unit_->seedLow), 4}));
    const testing::AreaWalk& walk = world().areaWalks().back();
    EXPECT_EQ(walk.source, unit_);
    EXPECT_EQ(world().Calls(acc::D2GAME_ForEachUnitInRadius).last().at(2), 0u);   // x = y = 0: around the caster
    EXPECT_EQ(world().Calls(acc::D2GAME_ForEachUnitInRadius).last().at(3), 0u);
    EXPECT_EQ(walk.radius, 20);
    EXPECT_EQ(walk.filter, 0x421u);
    // The walk runs the area restore callback edge on every unit reached, with last = 0.
    EXPECT_EQ(walk.callback, reinterpret_cast<void*>(&MrvnEdge_AreaRestoreCallback));
    EXPECT_EQ(walk.last, 0);
    // Every unit reached gained 13 x 256 of mana, the caster too.
    EXPECT_EQ(world().StatOf(unit_, kStatMana), 33 * 256);
    // Off7A190 gets the target, the caster, the skill, 1 and three zeros.
    EXPECT_EQ(world().Calls(acc::D2GAME_Off7A190).last(), (Words{ToWord(target_), ToWord(unit_), kSkill, 1, 0, 0, 0}));
    // The mark is set before the refresh, the draw, the walk and Off7A190.
    EXPECT_EQ(world()
                  .callOrder({"D2COMMON_SetUnitState", "D2COMMON_RefreshUnit", "D2GAME_SeedRandom",
                              "D2GAME_ForEachUnitInRadius", "D2GAME_Off7A190"})
                  .front(),
              "D2COMMON_SetUnitState");

    // A span of 0 or less draws nothing: the amount is calc 1.
    for (int32_t high : {10, 2}) {
        world().SetState(target_, 118, false);
        world().SetBaseStat(target_, kStatMana, 20 * 256);
        world().SetSkillCalc(kSkill, kCalc2, high);
        world().ClearCalls();
        ASSERT_EQ(Run(&MrvnEdge_StartRestoreAreaSkill), 1) << high;
        EXPECT_TRUE(world().Calls(acc::D2GAME_SeedRandom).calls().empty()) << high;
        EXPECT_EQ(world().StatOf(target_, kStatMana), 30 * 256) << high;
    }
}

// Each case breaks one condition and must leave the mark as it was and make no Off7A190 call. An
// owner id without an owner type is refused, while the same id with a type passes.
TEST_F(StartRestoreArea, OnlyAMonsterWithAFreeTargetUsesIt) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        int32_t skill;
    };
    Unit* player = world().AddPlayer("Alice");
    world().Place(player, room_, 1030, 1030);
    const Case cases[] = {
        {"a player caster", [&] { unit_ = player; }, kSkill},
        {"skill 0", [] {}, 0},
        {"no target", [&] { pathTarget_ = nullptr; }, kSkill},
        {"the caster itself", [&] { pathTarget_ = unit_; }, kSkill},
        {"already marked", [&] { world().SetState(target_, 118, true); }, kSkill},
        {"an owner id without an owner type", [&] { target_->ownerId = 5, target_->ownerType = 0; }, kSkill},
    };
    // Kept because the first case replaces unit_ with the player.
    Unit* const monster = unit_;
    for (const Case& c : cases) {
        unit_ = monster;
        pathTarget_ = target_;
        target_->ownerId = 0;
        target_->ownerType = 0;
        world().SetState(target_, 118, false);
        c.arrange();
        // The mark's state before the call. A refusal must not change it either way.
        const bool marked = world().HasState(target_, 118);
        world().ClearCalls();
        // Calls the C++ function directly with the player or the monster and the case's skill id.
        EXPECT_EQ(unit_ == player ? StartRestoreAreaSkill(world().game(), player, c.skill, 3)
                                  : StartRestoreAreaSkill(world().game(), monster, c.skill, 3),
                  0)
            << c.what;
        EXPECT_EQ(world().HasState(target_, 118), marked) << c.what;
        EXPECT_TRUE(world().Calls(acc::D2GAME_Off7A190).calls().empty()) << c.what;
    }
    // An owner type with the id is no refusal.
    unit_ = monster;
    pathTarget_ = target_;
    world().SetState(target_, 118, false);
    target_->ownerId = 5;
    target_->ownerType = 1;
    world().SetSkillCalc(kSkill, kCalc3, 6);
    // Calc 3 is set back to 6 so the passing run has a restoring kind.
    EXPECT_EQ(Run(&MrvnEdge_StartRestoreAreaSkill), 1);
}

// ---- 68: calc 3, then start entry 32 ------------------------------------------------------------

int32_t MRVN_FASTCALL RecordingEntry32(GameInstance* game, Unit* unit, int32_t skill, int32_t level) {
    // Answers game ^ unit ^ (skill × 31 + level), so an equal result shows all four arguments were
    // passed on unchanged.
    return static_cast<int32_t>(ToWord(game) ^ ToWord(unit) ^ static_cast<uint32_t>(skill * 31 + level));
}

TEST_F(StartSkills, Entry68EvaluatesCalcThreeAndAnswersWhatStartEntry32Answers) {
    int evaluated = 0;
    // Calc 3 must be evaluated exactly once, for this unit at the passed level 4. Its answer of 12
    // is not what entry 68 returns.
    world().SetSkillCalc(kSkill, kCalc3, [&](Unit* unit, int32_t level) {
        EXPECT_EQ(unit, unit_);
        EXPECT_EQ(level, 4);
        ++evaluated;
        return 12;
    });
    // Slot 32 of the start table is saved here and put back at the end, so later tests see it as
    // installed.
    SkillFunction* const saved = (&MRVN_HOST_VARIABLE(D2GAME_SkillStartFunctionTable))[32];
    (&MRVN_HOST_VARIABLE(D2GAME_SkillStartFunctionTable))[32] = &RecordingEntry32;
    EXPECT_EQ(Run(&MrvnEdge_StartEntry32Skill, 4), RecordingEntry32(world().game(), unit_, kSkill, 4));
    EXPECT_EQ(evaluated, 1);
    // An empty entry 32 answers 0; so does one that is this function itself.
    (&MRVN_HOST_VARIABLE(D2GAME_SkillStartFunctionTable))[32] = nullptr;
    EXPECT_EQ(Run(&MrvnEdge_StartEntry32Skill, 4), 0);
    (&MRVN_HOST_VARIABLE(D2GAME_SkillStartFunctionTable))[32] = &MrvnEdge_StartEntry32Skill;
    EXPECT_EQ(Run(&MrvnEdge_StartEntry32Skill, 4), 0);
    (&MRVN_HOST_VARIABLE(D2GAME_SkillStartFunctionTable))[32] = saved;
}

// ---- 71: the locked target --------------------------------------------------------------------

TEST_F(StartSkills, TheLockedTargetIsStoredAndThePathAimedAtIt) {
    MRVN_STAND_IN(world(), D2COMMON_Ord10336, [](Path*, int32_t) {});
    // Preset flags that the entry must clear to 0.
    D2COMMON_SetSkillFlags(active_, 0x1101);
    pathTarget_ = target_;
    ASSERT_EQ(Run(&MrvnEdge_StartTargetLockSkill), 1);
    EXPECT_EQ(D2COMMON_GetSkillFlags(active_), 0u);
    // The stored target keeps the unit id in the X slot and the unit type in the Y slot.
    EXPECT_EQ(D2COMMON_GetSkillTargetX(active_), target_->unitId);
    EXPECT_EQ(D2COMMON_GetSkillTargetY(active_), target_->type);
    // The path is aimed at the target's position (1053,1062).
    EXPECT_EQ(unit_->path->targetX, 1053);
    EXPECT_EQ(unit_->path->targetY, 1062);
    // Ord10336 runs on the unit's path with 0 before the target position is set.
    EXPECT_EQ(world().callOrder({"D2COMMON_Ord10336", "D2COMMON_SetPathTargetPosition"}),
              (std::vector<std::string>{"D2COMMON_Ord10336", "D2COMMON_SetPathTargetPosition"}));
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10336).last(), (Words{ToWord(unit_->path), 0}));

    // Without a target other than itself: the flags cleared, nothing stored, still 1.
    for (Unit* none : {static_cast<Unit*>(nullptr), unit_}) {
        D2COMMON_SetSkillFlags(active_, 0x80);
        D2COMMON_SetSkillTargetX(active_, 44);
        D2COMMON_SetSkillTargetY(active_, 55);
        pathTarget_ = none;
        world().ClearCalls();
        EXPECT_EQ(Run(&MrvnEdge_StartTargetLockSkill), 1);
        EXPECT_EQ(D2COMMON_GetSkillFlags(active_), 0u);
        EXPECT_EQ(D2COMMON_GetSkillTargetX(active_), 44);
        EXPECT_EQ(D2COMMON_GetSkillTargetY(active_), 55);
        EXPECT_TRUE(world().Calls(acc::D2COMMON_Ord10336).calls().empty());
    }
    // Without an active skill there is nothing to lock, so the answer is 0.
    world().SetActiveSkill(unit_, nullptr);
    EXPECT_EQ(Run(&MrvnEdge_StartTargetLockSkill), 0);
}

// ---- 72: the charge -----------------------------------------------------------------------------

class StartCharge : public StartSkills {
protected:
    void SetUp() override {
        StartSkills::SetUp();
        pathTarget_ = target_;
        // parameters[0] = 20 is the base percentage in the speed formula.
        record_->parameters[0] = 20;
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_RefreshPathTarget, [](Unit*, GameInstance*) { return 0; });
        MRVN_STAND_IN(world(), D2COMMON_Ord11031, [](UnitSkill*, int32_t) {});
        // Records the file tag that SetPathVelocity is handed, or "" for null.
        MRVN_STAND_IN(world(), D2COMMON_SetPathVelocity,
                      [this](Path*, int32_t, const char* file, int32_t) { tag_ = file == nullptr ? "" : file; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10334, [](Path*, Unit*, int32_t) {});
        MRVN_STAND_IN(world(), D2COMMON_Ord10748, [](UnitSkill*, int32_t) {});
        // A distance of 17, which Ord10748 must receive.
        MRVN_STAND_IN(world(), D2COMMON_GetUnitDistanceToPoint, [](Unit*, int32_t, int32_t) { return 17; });
        // OffA2DE0's answer of 7 is what the town strike returns.
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffA2DE0, [](Unit*, GameInstance*, Unit*) { return 7; });
        CharClassRecord* classes = world().MakeCharClassRecords(7);
        // Seven class records with base speeds 9 to 15.
        for (int32_t c = 0; c < 7; ++c) classes[c].baseSpeed = static_cast<uint8_t>(9 + c);
    }
    // The speed is SetPathVelocity's second argument.
    int32_t Speed() { return static_cast<int32_t>(world().Calls(acc::D2COMMON_SetPathVelocity).last().at(1)); }
    std::string tag_;
};

TEST_F(StartCharge, TheSpeedTakesTheClassBaseAndStat67RaisedTo50) {
    struct Case {
        const char* what;
        int32_t unitType, classId;
        bool table;
        int32_t stat67, speed;
    };
    // s is stat 67 raised to at least 50. Class 0 (base 9) with stat 0 gives 9 × 256 × 70 / 100 =
    // 1612. Class 7 lies past the seven records, and monsters and a missing table get 256.
    const Case cases[] = {
        // base x (20 + s) / 100
        {"player class 0, stat 0", kUnitPlayer, 0, true, 0, 9 * 256 * 70 / 100},
        {"player class 0, stat 50", kUnitPlayer, 0, true, 50, 9 * 256 * 70 / 100},
        {"player class 0, stat 51", kUnitPlayer, 0, true, 51, 9 * 256 * 71 / 100},
        {"player class 0, stat 80", kUnitPlayer, 0, true, 80, 9 * 256 * 100 / 100},
        {"player class 6", kUnitPlayer, 6, true, 80, 15 * 256},
        {"player class 7", kUnitPlayer, 7, true, 80, 256},
        {"a monster", kUnitMonster, 3, true, 80, 256},
        {"no class table", kUnitPlayer, 0, false, 80, 256},
    };
    // The class table is kept so it can be put back after the "no class table" case removes it.
    CharClassRecord* const classes = world().tables()->charClasses;
    for (const Case& c : cases) {
        Unit* unit = c.unitType == kUnitPlayer ? world().AddPlayer("Carl", c.classId) : world().AddMonster(c.classId);
        unit->classId = c.classId;
        world().Place(unit, room_, 1020, 1020);
        world().SetActiveSkill(unit, world().GiveSkill(unit, kSkill, 1));
        world().SetBaseStat(unit, 67, c.stat67);
        world().tables()->charClasses = c.table ? classes : nullptr;
        world().ClearCalls();
        ASSERT_EQ(StartChargeSkill(world().game(), unit, kSkill, 2), 1) << c.what;
        EXPECT_EQ(Speed(), c.speed) << c.what;
        EXPECT_EQ(world().Calls(acc::D2COMMON_SetPathVelocity).last().at(0), ToWord(unit->path)) << c.what;
        // Every case passes the same fourth argument, 816.
        EXPECT_EQ(world().Calls(acc::D2COMMON_SetPathVelocity).last().at(3), 816u) << c.what;
        EXPECT_EQ(tag_, "..\\Source\\D2Game\\SKILLS\\SkilPal") << c.what;
    }
}

TEST_F(StartCharge, TheStoredTargetIsTypeAndIdOrNoneAndTheChargeIsUnderWay) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        int32_t x, y;
    };
    // A real target is stored as type (X) and id (Y). No target, the unit itself, or a target in
    // state 54 store X = 6 and Y = 0.
    const Case cases[] = {
        {"a target", [] {}, kUnitMonster, 0},
        {"no target", [&] { pathTarget_ = nullptr; }, 6, 0},
        {"the unit itself", [&] { pathTarget_ = unit_; }, 6, 0},
        {"a target in state 54", [&] { world().SetState(target_, 54, true); }, 6, 0},
    };
    for (const Case& c : cases) {
        pathTarget_ = target_;
        world().SetState(target_, 54, false);
        // State 18 and the flags are cleared, so every case must set them again itself.
        world().SetState(unit_, 18, false);
        D2COMMON_SetSkillFlags(active_, 0);
        c.arrange();
        world().ClearCalls();
        ASSERT_EQ(Run(&MrvnEdge_StartChargeSkill), 1) << c.what;
        EXPECT_EQ(D2COMMON_GetSkillTargetX(active_), c.x) << c.what;
        EXPECT_EQ(D2COMMON_GetSkillTargetY(active_), pathTarget_ == target_ && c.x != 6 ? target_->unitId : 0)
            << c.what;
        // Every case sets flags 0x1001 and state 18, whatever target is stored.
        EXPECT_EQ(D2COMMON_GetSkillFlags(active_), 0x1001u) << c.what;
        EXPECT_TRUE(world().HasState(unit_, 18)) << c.what;
        // Ord11031 is given 7 and Ord10748 the distance of 17.
        EXPECT_EQ(world().Calls(acc::D2COMMON_Ord11031).last(), (Words{ToWord(active_), 7})) << c.what;
        EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10334).last(), (Words{ToWord(unit_->path), ToWord(unit_), 0}))
            << c.what;
        EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10748).last(), (Words{ToWord(active_), 17})) << c.what;
        EXPECT_EQ(world().callOrder({"D2GAME_RefreshPathTarget", "D2COMMON_Ord11031", "D2COMMON_SetPathVelocity",
                                     "D2COMMON_Ord10334", "D2COMMON_SetSkillFlags", "D2COMMON_Ord10748",
                                     "D2COMMON_SetUnitState"}),
                  (std::vector<std::string>{"D2GAME_RefreshPathTarget", "D2COMMON_Ord11031", "D2COMMON_SetPathVelocity",
                                            "D2COMMON_Ord10334", "D2COMMON_SetSkillFlags", "D2COMMON_Ord10748",
                                            "D2COMMON_SetUnitState"}))
            << c.what;
    }
    // The distance is measured from the unit to its path's target point.
    EXPECT_EQ(world().Calls(acc::D2COMMON_GetUnitDistanceToPoint).last(),
              (Words{ToWord(unit_), static_cast<uint32_t>(unit_->path->targetX),
                     static_cast<uint32_t>(unit_->path->targetY)}));
    world().SetActiveSkill(unit_, nullptr);
    EXPECT_EQ(Run(&MrvnEdge_StartChargeSkill), 0);
}

// A player in level 157 with the target in reach gets OffA2DE0's answer of 7 instead of a charge:
// no flags and no state 18.
TEST_F(StartCharge, APlayerInATownAreasLevelStrikesATargetInReachInstead) {
    Room* townRoom = world().AddRoom(kTownAreaLevelId, 5000, 5000, 100, 100);
    Unit* player = world().AddPlayer("Dora");
    world().Place(player, townRoom, 5010, 5010);
    UnitSkill* active = world().GiveSkill(player, kSkill, 1);
    world().SetActiveSkill(player, active);
    world().Place(target_, townRoom, 5012, 5011);
    pathTarget_ = target_;
    EXPECT_EQ(StartChargeSkill(world().game(), player, kSkill, 2), 7);
    EXPECT_EQ(world().Calls(acc::D2GAME_OffA2DE0).last(),
              (Words{ToWord(player), ToWord(world().game()), ToWord(target_)}));
    EXPECT_EQ(D2COMMON_GetSkillFlags(active), 0u);
    EXPECT_FALSE(world().HasState(player, 18));

    // Out of reach, or a monster charging: the charge itself.
    inReach_ = false;
    EXPECT_EQ(StartChargeSkill(world().game(), player, kSkill, 2), 1);
    EXPECT_EQ(D2COMMON_GetSkillFlags(active), 0x1001u);
    inReach_ = true;
    // A monster in the same town room still charges and never calls OffA2DE0.
    world().Place(unit_, townRoom, 5014, 5014);
    world().ClearCalls();
    EXPECT_EQ(Run(&MrvnEdge_StartChargeSkill), 1);
    EXPECT_TRUE(world().Calls(acc::D2GAME_OffA2DE0).calls().empty());
}

// ---- 73: the weapon's item types ----------------------------------------------------------------

TEST_F(StartSkills, TheWeaponMustBeOfBothItemTypes) {
    Unit* weapon = world().AddItem("axe ");
    world().InventoryOf(unit_);
    struct Case {
        const char* what;
        bool wielded;
        std::set<int32_t> types;
        int32_t result;
    };
    // Only a wielded weapon that is of both type 114 and type 30 passes.
    const Case cases[] = {
        {"no weapon", false, {114, 30}, 0},
        {"only type 114", true, {114}, 0},
        {"only type 30", true, {30}, 0},
        {"both", true, {114, 30}, 1},
    };
    for (const Case& c : cases) {
        // A new answer for each case. CheckItemType also checks it is asked about the weapon.
        MRVN_STAND_IN(world(), D2COMMON_GetWieldedWeapon, [&](Inventory*) { return c.wielded ? weapon : nullptr; });
        MRVN_STAND_IN(world(), D2COMMON_CheckItemType, [&](Unit* item, int32_t type) {
            EXPECT_EQ(item, weapon);
            return c.types.count(type) != 0 ? 1 : 0;
        });
        EXPECT_EQ(Run(&MrvnEdge_StartWeaponTypeCheck), c.result) << c.what;
        // The weapon is looked up in the unit's own inventory.
        EXPECT_EQ(world().Calls(acc::D2COMMON_GetWieldedWeapon).last(), (Words{ToWord(unit_->inventory)})) << c.what;
    }
}

// ---- 74 and 77: the pet limits --------------------------------------------------------------------

TEST_F(StartSkills, APetLimitRefusalSendsUpdateCode19AndASuccessNothing) {
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off967B0, [](Unit*, int32_t) { return 0; });
    MRVN_STAND_IN(world(), D2GAME_Off97B50, [](GameInstance*, Unit*, int32_t, int32_t) {});
    struct Case {
        const char* what;
        Entry entry;
        bool lists;
        int32_t petType;    // the skill's (entry 77)
        int32_t listType;   // the list whose limit is set
        int32_t limit;
        int32_t result;
    };
    // Entry 74 reads the limit of list 28. Entry 77 reads the list of the skill's pet type, and
    // type 5 is refused even with limit 0, unlike types 11 and 12. A player with no pet lists is
    // refused by both.
    const Case cases[] = {
        {"74, no limit", &MrvnEdge_StartPetLimitCheck, true, 0, 28, 0, 1},
        {"74, the limit reached", &MrvnEdge_StartPetLimitCheck, true, 0, 28, 1, 0},
        {"74, no pet lists", &MrvnEdge_StartPetLimitCheck, false, 0, 28, 0, 0},
        {"77, type 11 without a limit", &MrvnEdge_StartPetTypeCheck, true, 11, 11, 0, 1},
        {"77, type 12 at its limit", &MrvnEdge_StartPetTypeCheck, true, 12, 12, 1, 0},
        {"77, a type without limits", &MrvnEdge_StartPetTypeCheck, true, 5, 5, 0, 0},
        {"77, no pet lists", &MrvnEdge_StartPetTypeCheck, false, 11, 11, 0, 0},
    };
    for (const Case& c : cases) {
        // A fresh player for each case, so update codes and flags from an earlier case do not
        // carry over.
        Unit* player = world().AddPlayer("Erin");
        world().Place(player, room_, 1040, 1040);
        auto* lists = world().Allocate<PetListHead>(sizeof(PetListHead) * kPetTypes);
        lists[c.listType].limit = c.limit;
        PlayerDataOf(player)->petLists = c.lists ? lists : nullptr;
        record_->petType = static_cast<uint8_t>(c.petType);
        EXPECT_EQ(c.entry(world().game(), player, kSkill, 3), c.result) << c.what;
        // A refusal with pet lists tells the player: update code 19, the update mark flag and a
        // refresh. A refusal without lists and every success tell nothing.
        const bool told = c.result == 0 && c.lists;
        EXPECT_EQ(player->pendingUpdateCode, told ? 19 : 0) << c.what;
        EXPECT_EQ((player->flags & kUnitFlagUpdateMark) != 0, told) << c.what;
        EXPECT_EQ(Logged(player, "RefreshUnit"), told) << c.what;
    }
}

// ---- 75: the skill's unit event ---------------------------------------------------------------------

TEST_F(StartSkills, TheUnitEventIsAddedOnlyWhenTheUnitHasNone) {
    // Event function 21 is the first argument of Off9E290 when the event is added.
    record_->unitEventId = 9;
    record_->unitEventFunction = 21;
    struct Case {
        const char* what;
        int16_t eventId;
        uint32_t found;
        size_t added;
    };
    // Off370E0's answer says whether the unit already has the event: 0 means none, so the event is
    // added. An event id of −1 skips both calls, while id 0 is still added.
    const Case cases[] = {
        {"none yet", 9, 0, 1},
        {"event id 0", 0, 0, 1},
        {"one there", 9, 0x1234, 0},
        {"no event id", -1, 0, 0},
    };
    for (const Case& c : cases) {
        record_->unitEventId = c.eventId;
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off370E0, [&](Unit*, uint32_t, uint32_t, uint32_t) { return c.found; });
        MRVN_STAND_IN_BRIDGED(
            world(), D2GAME_Off9E290,
            [](int32_t, uint32_t, int32_t, Unit*, GameInstance*, int32_t, uint32_t, int32_t) { return 0; });
        world().ClearCalls();
        EXPECT_EQ(Run(&MrvnEdge_StartUnitEventSetup), 1) << c.what;
        EXPECT_EQ(world().Calls(acc::D2GAME_Off370E0).calls().size(), c.eventId >= 0 ? 1u : 0u) << c.what;
        if (c.eventId >= 0) {
            // The lookup gets the unit, 0x880000, 2 and 0x880000.
            EXPECT_EQ(world().Calls(acc::D2GAME_Off370E0).last(), (Words{ToWord(unit_), 0x880000, 2, 0x880000}))
                << c.what;
        }
        // ASSERT, because last() below needs at least one call.
        ASSERT_EQ(world().Calls(acc::D2GAME_Off9E290).calls().size(), c.added) << c.what;
        if (c.added != 0) {
            // The addition gets function 21, 0x880000, 2, the unit, the game, the event id,
            // 0x880000 and 0.
            EXPECT_EQ(world().Calls(acc::D2GAME_Off9E290).last(),
                      (Words{21, 0x880000, 2, ToWord(unit_), ToWord(world().game()), static_cast<uint32_t>(c.eventId),
                             0x880000, 0}))
                << c.what;
        }
    }
}

// ---- 76: the leap -----------------------------------------------------------------------------------

class StartLeap : public StartSkills {
protected:
    void SetUp() override {
        StartSkills::SetUp();
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_RefreshPathTarget, [](Unit*, GameInstance*) { return 0; });
        // Writes the landing point and answers whether there is one, both set by the test through
        // the fields below.
        MRVN_STAND_IN(world(), D2COMMON_Ord10566, [this](Unit*, Unit*, int32_t* x, int32_t* y) {
            *x = landingX_;
            *y = landingY_;
            return landing_ ? 1 : 0;
        });
        // The answers 2 and 3 reappear as FindFreePosition's third argument and Ord10565's fourth.
        MRVN_STAND_IN(world(), D2COMMON_Ord10589, [](Unit*) { return 2; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10123, [](Unit*) { return 3; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10565, [](Room*, int32_t, int32_t, int32_t, int32_t) {});
        MRVN_STAND_IN(world(), D2GAME_OffE2240, [](Unit*, int32_t) {});
        MRVN_STAND_IN(world(), D2COMMON_Ord11031, [](UnitSkill*, int32_t) {});
        MRVN_STAND_IN(world(), D2COMMON_Ord10748, [](UnitSkill*, int32_t) {});
        // A distance of 12, which Ord10748 must receive.
        MRVN_STAND_IN(world(), D2COMMON_GetUnitDistanceToPoint, [](Unit*, int32_t, int32_t) { return 12; });
    }
    int32_t landingX_ = 1100, landingY_ = 1110;
    bool landing_ = true;
};

TEST_F(StartLeap, TheLandingPointIsStoredTheCollisionLiftedAndTheLeapRequested) {
    // Without a target: the host's own point.
    ASSERT_EQ(Run(&MrvnEdge_StartLeapSkill), 1);
    // With no path target, Ord10566's second argument is 0.
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10566).last().at(1), 0u);
    EXPECT_EQ(D2COMMON_GetSkillTargetX(active_), 1100);
    EXPECT_EQ(D2COMMON_GetSkillTargetY(active_), 1110);
    EXPECT_EQ(D2COMMON_GetSkillFlags(active_), 0x80u);
    EXPECT_TRUE(world().HasState(unit_, 18));
    // Ord10565 gets the room, the unit's own position, Ord10123's 3 and the monster's size mask of
    // 256.
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10565).last(), (Words{ToWord(room_), 1050, 1060, 3, 256}));
    EXPECT_EQ(world().Calls(acc::D2GAME_OffE2240).last(), (Words{ToWord(unit_), 1}));
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord11031).last(), (Words{ToWord(active_), 7}));
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10748).last(), (Words{ToWord(active_), 12}));
    // The landing cell is not blocked here, so no free spot is searched.
    EXPECT_TRUE(world().Calls(acc::D2COMMON_FindFreePosition).calls().empty());

    // With a target: next to it, moved off a blocked cell of its room; a
    // player's size mask is 128 and its free-spot mask 0x1C09.
    Unit* player = world().AddPlayer("Finn");
    world().Place(player, room_, 1070, 1075);
    UnitSkill* active = world().GiveSkill(player, kSkill, 1);
    world().SetActiveSkill(player, active);
    // Blocking the landing cell forces the search for a free spot.
    world().SetCollision(room_, 1100, 1110, 0x1);
    pathTarget_ = target_;
    world().ClearCalls();
    ASSERT_EQ(StartLeapSkill(world().game(), player, kSkill, 2), 1);
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10566).last().at(1), ToWord(target_));
    const Words freeSpot = world().Calls(acc::D2COMMON_FindFreePosition).last();
    EXPECT_EQ(freeSpot.at(0), ToWord(room_));
    // FindFreePosition gets the room, Ord10589's answer of 2 and mask 0x1C09.
    EXPECT_EQ(freeSpot.at(2), 2u);
    EXPECT_EQ(freeSpot.at(3), 0x1C09u);
    EXPECT_EQ(freeSpot.at(4), 0u);
    const int32_t x = D2COMMON_GetSkillTargetX(active), y = D2COMMON_GetSkillTargetY(active);
    EXPECT_FALSE(x == 1100 && y == 1110);
    // The stored point moves off the blocked cell, but by at most 2 cells in Manhattan distance.
    EXPECT_LE(std::abs(x - 1100) + std::abs(y - 1110), 2);
    // Ord10565 is called at the player's own position with mask 128.
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10565).last(), (Words{ToWord(room_), 1070, 1075, 3, 128}));
    EXPECT_EQ(D2COMMON_GetSkillFlags(active), 0x80u);
}

TEST_F(StartLeap, ALeapUnderWayNoLandingPointOrNoRoomIsRefusedUntouched) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        int32_t result;
    };
    // Skill 61, which can be made active instead to show that only the active skill's flags
    // matter.
    UnitSkill* other = world().GiveSkill(unit_, kSkill + 1, 1);
    // Flags 0x1101 or 0x1 on the active skill refuse. Another skill running does not. X 9000 lies
    // outside the room, which spans 1000 to 1200.
    const Case cases[] = {
        {"this leap under way", [&] { D2COMMON_SetSkillFlags(active_, 0x1101); }, 0},
        {"flag value 1 alone", [&] { D2COMMON_SetSkillFlags(active_, 0x1); }, 0},
        {"another skill under way",
         [&] {
             D2COMMON_SetSkillFlags(other, 0x1101);
             world().SetActiveSkill(unit_, other);
         },
         1},
        {"no landing point", [&] { landing_ = false; }, 0},
        {"no room at the landing point", [&] { landingX_ = 9000; }, 0},
        {"no active skill", [&] { world().SetActiveSkill(unit_, nullptr); }, 0},
    };
    for (const Case& c : cases) {
        // Each case starts from the active skill, no flags, no state 18 and the default landing
        // point.
        world().SetActiveSkill(unit_, active_);
        D2COMMON_SetSkillFlags(active_, 0);
        world().SetState(unit_, 18, false);
        landing_ = true;
        landingX_ = 1100;
        c.arrange();
        // The running skill's flags before the call. A refusal must leave them as they were.
        UnitSkill* const running = D2COMMON_GetUnitActiveSkill(unit_);
        const uint32_t flags = running == nullptr ? 0 : D2COMMON_GetSkillFlags(running);
        world().ClearCalls();
        EXPECT_EQ(Run(&MrvnEdge_StartLeapSkill), c.result) << c.what;
        // Only refusals are checked for leaving the unit untouched.
        if (c.result != 0) continue;
        EXPECT_FALSE(world().HasState(unit_, 18)) << c.what;
        EXPECT_TRUE(world().Calls(acc::D2COMMON_Ord10565).calls().empty()) << c.what;
        EXPECT_TRUE(world().Calls(acc::D2GAME_OffE2240).calls().empty()) << c.what;
        if (running != nullptr) {
            EXPECT_EQ(D2COMMON_GetSkillFlags(running), flags) << c.what;
        }
    }
}

// ---- allocation ---------------------------------------------------------------------------------------

TEST_F(StartSkills, NoEntryAllocatesPerCall) {
    // Every entry on a path that reaches the host, warmed up first (thunks bind on their first call).
    pathTarget_ = target_;
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_RefreshPathTarget, [](Unit*, GameInstance*) { return 0; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10336, [](Path*, int32_t) {});
    MRVN_STAND_IN(world(), D2COMMON_Ord11031, [](UnitSkill*, int32_t) {});
    MRVN_STAND_IN(world(), D2COMMON_SetPathVelocity, [](Path*, int32_t, const char*, int32_t) {});
    MRVN_STAND_IN(world(), D2COMMON_Ord10334, [](Path*, Unit*, int32_t) {});
    MRVN_STAND_IN(world(), D2COMMON_Ord10748, [](UnitSkill*, int32_t) {});
    MRVN_STAND_IN(world(), D2COMMON_GetUnitDistanceToPoint, [](Unit*, int32_t, int32_t) { return 1; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10566, [](Unit*, Unit*, int32_t* x, int32_t* y) {
        *x = 1100, *y = 1110;
        return 1;
    });
    MRVN_STAND_IN(world(), D2COMMON_Ord10589, [](Unit*) { return 2; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10123, [](Unit*) { return 3; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10565, [](Room*, int32_t, int32_t, int32_t, int32_t) {});
    MRVN_STAND_IN(world(), D2GAME_OffE2240, [](Unit*, int32_t) {});
    MRVN_STAND_IN(world(), D2COMMON_GetWieldedWeapon, [](Inventory*) -> Unit* { return nullptr; });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off370E0, [](Unit*, uint32_t, uint32_t, uint32_t) { return 0u; });
    MRVN_STAND_IN_BRIDGED(
        world(), D2GAME_Off9E290,
        [](int32_t, uint32_t, int32_t, Unit*, GameInstance*, int32_t, uint32_t, int32_t) { return 0; });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_SeedRandom, [](uint32_t*, uint32_t) { return 1u; });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off7A190,
                          [](Unit*, Unit*, int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_GetSkillSpawnClass, [](int32_t, Unit*) { return 0; });
    // calc 2 = 5 and calc 3 = 6 give the restore entry a life kind. The pet checks and the
    // granting state reach the host's answers and refuse.
    world().InventoryOf(unit_);
    world().SetSkillCalc(kSkill, kCalc2, 5);
    world().SetSkillCalc(kSkill, kCalc3, 6);
    ASSERT_EQ(InstallSkillFunctions(), 1);
    // Twelve of the fourteen entries. The prepared strike (29) and entry 70 are not in this list.
    const Entry entries[] = {&MrvnEdge_StartGrantingStateSkill,
                             &MrvnEdge_StartLifeCostCheck,
                             &MrvnEdge_StartRestoreAreaSkill,
                             &MrvnEdge_StartEntry32Skill,
                             &MrvnEdge_SkillNoOp,
                             &MrvnEdge_StartTargetLockSkill,
                             &MrvnEdge_StartChargeSkill,
                             &MrvnEdge_StartWeaponTypeCheck,
                             &MrvnEdge_StartPetLimitCheck,
                             &MrvnEdge_StartUnitEventSetup,
                             &MrvnEdge_StartLeapSkill,
                             &MrvnEdge_StartPetTypeCheck};
    for (Entry entry : entries) {
        // The mark and the flags are reset on each run so the restore and leap entries take their
        // main paths again.
        world().SetState(target_, 118, false);
        D2COMMON_SetSkillFlags(active_, 0);
        Run(entry);
    }
    // Calls from the warm-up are dropped, so the checks at the end show the measured runs reached
    // the host.
    world().ClearCalls();
    for (Entry entry : entries) {
        world().SetState(target_, 118, false);
        D2COMMON_SetSkillFlags(active_, 0);
        testing::AllocationScope scope;
        Run(entry);
        // An entry that allocates on any call would count here.
        EXPECT_EQ(scope.count(), 0u);
    }
    // These show the restore walk, the charge, the leap and the event addition actually ran in the
    // measured loop.
    EXPECT_FALSE(world().areaWalks().empty());
    EXPECT_FALSE(world().Calls(acc::D2COMMON_SetPathVelocity).calls().empty());
    EXPECT_FALSE(world().Calls(acc::D2COMMON_Ord10565).calls().empty());
    EXPECT_FALSE(world().Calls(acc::D2GAME_Off9E290).calls().empty());
}

}   // namespace
}   // namespace mrvn
