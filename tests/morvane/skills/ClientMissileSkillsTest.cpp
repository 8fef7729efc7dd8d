// The client's missile, wall, circle and pass-through entries over the
// simulated world: reached through the installed client do table as the
// host calls them, the client missile records each hands the client's
// creation, the front wall's gaps from the unit's own random sequence, their
// refusals, and a run that allocates nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/functions/GameCallbacks.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/skills/ClientSkillFunctions.h"
#include "morvane/top/FunctionTableInstallers.h"
#include "tests/morvane/skills/InstalledEntryChecks.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/ScriptedDraws.h"
#include "tests/morvane/support/SimClient.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::AnyDraw;
using testing::DrawTest;
using testing::Mod;
using testing::SignedMod;

// The skill every test runs. SetUp fills its record, and the refusal checks use rows 300 and -1
// instead, which every entry must answer with 0.
constexpr int32_t kSkill = 60;
constexpr int32_t kLevel = 3;
// SetUp gives calcs 1, 2 and 3 the values 4, 6 and 5. Calc 1 widens the stack burst per stack,
// calc 2 counts the wandering missiles (6 made) and calc 3 sets the front wall's point count n.
// The circle test sets calcs 1 and 2 again as its count and radius.
constexpr int32_t kCalc1 = 101, kCalc2 = 102, kCalc3 = 103;
constexpr int32_t kRangeCalc = 110;
// Client calcs 1 to 3 answer 2, 4 and 8. The finishers pick one of them by the progress level 1, 2
// or 3, so the missile count shows which calc was used.
constexpr int32_t kClientCalcs[] = {121, 122, 123};
constexpr int32_t kServerMissileA = 7;
constexpr int32_t kClientMissileA = 17, kClientMissileB = 18, kClientMissileC = 19;
constexpr int32_t kCasterX = 1050, kCasterY = 1060;
constexpr int32_t kTargetX = 1120, kTargetY = 1060;   // east of the caster: walls run north to south
// The caster's path point, 250 east of the caster on its row. The finisher wall centres on it when
// the host names no path target unit.
constexpr int16_t kPathTargetX = 1300, kPathTargetY = 1060;
constexpr int32_t kAuraState = 120;

using Entry = int32_t MRVN_FASTCALL (*)(Unit*, int32_t, int32_t);

// Gathers the start or target of each client missile record, so a whole vector can be compared at
// once. The stream operator lets gtest print a mismatch.
struct Point {
    int32_t x, y;
    bool operator==(const Point&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Point& p) { return out << "(" << p.x << ", " << p.y << ")"; }

// A zeroed unit outside the world, to run a sequence on beside the real one.
struct ScratchUnit {
    // kUnitSize zeroed bytes, aligned to 4 so they can be read as a Unit. Tests copy seed fields
    // in and advance them here, so the real caster's sequence is not touched.
    alignas(4) uint8_t bytes[kUnitSize] = {};
    Unit* operator->() { return reinterpret_cast<Unit*>(bytes); }
    Unit* get() { return reinterpret_cast<Unit*>(bytes); }
};

// Stand-ins for client do entries 9, 25 and 46: each call is kept (storage
// reserved up front) and answers 40 + its entry.
struct EntryCall {
    // Which table index was called, and with what unit, skill and level. Equality lets the
    // pass-through test compare whole logs.
    uint32_t entry;
    Unit* unit;
    int32_t skill, level;
    bool operator==(const EntryCall&) const = default;
};
// A function-local static, so every RecordingEntry instantiation shares one log. SetUp clears it
// and reserves 64 entries for it.
std::vector<EntryCall>& EntryCalls() {
    static std::vector<EntryCall> calls;
    return calls;
}
// N is the client table index the function is written at. Each instantiation is a distinct
// function, so the log can tell entries 9, 25 and 46 apart.
template <uint32_t N>
int32_t MRVN_FASTCALL RecordingEntry(Unit* unit, int32_t skill, int32_t level) noexcept {
    // It only appends while below the reserved capacity, so recording never reallocates and the
    // allocation test stays at zero. Past 64 calls, further calls are dropped silently.
    if (EntryCalls().size() < EntryCalls().capacity()) EntryCalls().push_back({N, unit, skill, level});
    // 40 + N makes every answer distinct: entry 46 answers 86, which is the value kBuilt expects
    // from entry 109.
    return static_cast<int32_t>(40 + N);
}

// Fixture with a caster and a monster placed in one room, a skill record wired to known calcs and
// missiles, and host routines whose answers come from its fields.
class ClientMissileSkills : public testing::WorldTest {
protected:
    // Record tables are made before any unit is placed or any record is read. record_ points into
    // the skill table, so it must be fetched after MakeSkillRecords.
    void SetUp() override {
        WorldTest::SetUp();
        world().MakeSkillRecords(300);
        world().MakeMissileRecords(100);
        world().MakeStateRecords(300);
        Room* room = world().AddRoom(5, 1000, 1000, 400, 400);
        caster_ = world().AddPlayer("Alice", 1);
        world().Place(caster_, room, kCasterX, kCasterY);
        caster_->path->targetX = kPathTargetX;
        caster_->path->targetY = kPathTargetY;
        wolf_ = world().AddMonster(40);
        world().Place(wolf_, room, kTargetX, kTargetY);
        // Later writes through record_ change the record that the entries read for kSkill.
        record_ = GetSkillRecord(kSkill);
        const int32_t calcs[] = {kCalc1, kCalc2, kCalc3};
        // The comma operator fills the server-side and client-side calc slots in the same pass.
        for (int i = 0; i < 3; ++i) record_->calcs[i] = calcs[i], record_->clientCalcs[i] = kClientCalcs[i];
        record_->auraRangeCalc = kRangeCalc;
        record_->auraState = kAuraState;
        // SetStacks writes this stat into the aura-state list, so the entries read the stack or
        // progress count through it.
        record_->auraStats[0] = kStatStateSkill;
        record_->serverMissiles[0] = kServerMissileA;
        const int16_t client[] = {kClientMissileA, kClientMissileB, kClientMissileC};
        for (int i = 0; i < 3; ++i) record_->clientMissiles[i] = client[i];
        // The aura range calc of 10 is the stack burst's base value. With three stacks it grows by
        // calc 1 twice, to 18.
        SetCalcs({{kCalc1, 4}, {kCalc2, 6}, {kCalc3, 5}, {kRangeCalc, 10}});
        SetCalcs({{kClientCalcs[0], 2}, {kClientCalcs[1], 4}, {kClientCalcs[2], 8}});   // whole rings

        // Host routines the world does not model: answers the tests choose.
        MRVN_STAND_IN(world(), D2COMMON_GetPathTargetUnit, [this](Path*) { return pathTarget_; });
        // The level value is missile * 100 + level. With spawn class 30 and level 3, the ring test
        // expects 3003.
        MRVN_STAND_IN(world(), D2COMMON_GetMissileLevelValue,
                      [](int32_t missile, int32_t level) { return missile * 100 + level; });
        // The target position routine answers 0 and writes nothing while hasTarget_ is false.
        // Otherwise it writes target_ and answers 1.
        MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_GetSkillTargetPosition, [this](Unit*, int32_t* x, int32_t* y) {
            if (!hasTarget_) return 0;
            *x = target_.x, *y = target_.y;
            return 1;
        });
        // Answers spawnClass_ as the missile class. The finisher tests set it to -1 to make both
        // finishers refuse.
        MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_GetSkillMissileId, [this](int32_t, Unit*) { return spawnClass_; });
        // These answer 0 or nothing, but each call is still recorded, so tests read the words the
        // entries passed through Words and CallCount.
        MRVN_STAND_IN_BRIDGED(
            world(), D2CLIENT_Off40F00,
            [](int32_t, int32_t, uint32_t, int32_t, Unit*, int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; });
        MRVN_STAND_IN_BRIDGED(
            world(), D2CLIENT_OffB9A80,
            [](int32_t, Unit*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_Off73BC0, [](int32_t, Unit*) { return 0; });
        // Answers 77, which lets the seeded missile test tell that the host's own entry ran and
        // that its answer was passed back.
        MRVN_STAND_IN(world(), D2CLIENT_Off415A0, [](Unit*, int32_t, int32_t) { return 77; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10440, [](Unit*, int32_t) {});
        MRVN_STAND_IN(world(), D2COMMON_Ord10074, [](Unit*, int32_t) {});
        MRVN_STAND_IN(world(), D2COMMON_Ord10637, [](Unit*, int32_t) {});
        // Weapon, pass check and item type come from fixture fields, so the weapon test can vary
        // each one.
        MRVN_STAND_IN(world(), D2COMMON_Ord10641, [this](Unit*, int32_t) { return weapon_; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10711, [this](Unit*) { return weaponPasses_; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10321, [this](Unit*) { return weaponType_; });
        weapon_ = world().AddMissile(1);   // any unit the host would name as the weapon
        // Cleared, then reserved, so RecordingEntry has room for 64 calls and never allocates
        // during a run.
        EntryCalls().clear();
        EntryCalls().reserve(64);
    }

    void SetCalcs(std::initializer_list<std::pair<int32_t, int32_t>> values) {
        for (const auto& [calc, value] : values) world().SetSkillCalc(kSkill, calc, value);
    }
    // The unit's progress level (or stacks): its list of the skill's aura
    // state holds the skill's first aura stat.
    void SetStacks(int32_t value) {
        // Any earlier list for the state is freed first, so the caster holds only one. Zero and
        // negative values still attach a list holding that value.
        if (StatList* old = D2COMMON_GetStatListByState(caster_, kAuraState)) D2COMMON_FreeStatList(old);
        StatList* list = D2COMMON_AllocStatList(world().game()->memoryPool, 0, 0, 0, caster_->unitId);
        D2COMMON_SetStatListState(list, kAuraState);
        D2COMMON_SetStatListStat(list, kStatStateSkill, value, 0);
        D2COMMON_AttachStatList(caster_, list, 1);
    }
    // Every run is for the caster and kSkill. Only the level can be changed, and it defaults to 3.
    int32_t Run(Entry entry, int32_t level = kLevel) { return entry(caster_, kSkill, level); }
    // The client's creation requests in order. A request is recorded even when LimitMissiles makes
    // the client refuse the missile, so Made() can hold one entry while no missile exists.
    const std::vector<MissileCreateRecord>& Made() { return world().client().missileRequests(); }
    static std::vector<Point> Starts(const std::vector<MissileCreateRecord>& made) {
        std::vector<Point> points;
        for (const MissileCreateRecord& r : made) points.push_back({r.x, r.y});
        return points;
    }
    static std::vector<Point> Targets(const std::vector<MissileCreateRecord>& made) {
        std::vector<Point> points;
        for (const MissileCreateRecord& r : made) points.push_back({r.targetX, r.targetY});
        return points;
    }
    // The argument words of the latest recorded call to that host routine.
    std::vector<uint32_t> Words(HostAccessor& accessor) { return world().Calls(accessor).last(); }
    size_t CallCount(HostAccessor& accessor) { return world().Calls(accessor).calls().size(); }
    // Checks the fields every entry sets the same way. The source is either the caster or null,
    // depending on the entry.
    void ExpectMadeByCaster(const MissileCreateRecord& r, uint32_t flags, int32_t missileClass, bool withSource) {
        EXPECT_EQ(r.flags, flags);
        EXPECT_EQ(r.owner, caster_);
        EXPECT_EQ(r.source, withSource ? caster_ : nullptr);
        EXPECT_EQ(r.missileClass, missileClass);
        EXPECT_EQ(r.skillId, kSkill);
        EXPECT_EQ(r.skillLevel, kLevel);
    }

    Unit* caster_ = nullptr;
    Unit* wolf_ = nullptr;
    // Null means the host names no path target. Entries that need one then refuse, and the ring
    // and circle centre on the caster instead.
    Unit* pathTarget_ = nullptr;
    SkillRecord* record_ = nullptr;
    // Starts at the monster's position. Tests move it to change where the target position routine
    // points.
    Point target_{kTargetX, kTargetY};
    bool hasTarget_ = true;
    // 30 is any valid class. Only -1 changes the outcome.
    int32_t spawnClass_ = 30;
    Unit* weapon_ = nullptr;
    int32_t weaponPasses_ = 1;
    // Type 5 falls outside the special types, so the weapon missile uses client missile A.
    int32_t weaponType_ = 5;
};

// ---- the installed table ------------------------------------------------------------------

struct Built {
    uint32_t index;
    Entry function;
    uint32_t answer;   // for the fixture's caster with a target, stacks 2 and progress 2
};
// Each table index paired with its entry. Only 109 answers other than 1, because it passes on
// RecordingEntry<46>'s answer of 86.
const Built kBuilt[] = {
    {8, &MrvnEdge_DoClientStackBurstSkill, 1},      {83, &MrvnEdge_DoClientSeededMissileSkill, 1},
    {94, &MrvnEdge_DoClientClassMissileSkill, 1},   {98, &MrvnEdge_DoClientWeaponMissileSkill, 1},
    {105, &MrvnEdge_DoClientSingleMissileSkill, 1}, {106, &MrvnEdge_DoClientFinisherWallSkill, 1},
    {107, &MrvnEdge_DoClientFinisherRingSkill, 1},  {108, &MrvnEdge_DoClientEntry9Skill, 1},
    {109, &MrvnEdge_DoClientEntry25And46Skill, 86}, {110, &MrvnEdge_DoClientWanderMissilesSkill, 1},
    {111, &MrvnEdge_DoClientFrontWallSkill, 1},     {115, &MrvnEdge_DoClientCircleMissileSkill, 1},
};

TEST_F(ClientMissileSkills, EachEntryIsReachedThroughTheInstalledTableAndPopsItsValue) {
    // 1 means the table was installed. The test then reads the table's bound address and writes
    // into it.
    ASSERT_EQ(InstallSkillFunctions(), 1);
    const uintptr_t table = BoundAddress(acc::D2CLIENT_ClientSkillFunctionTable);
    const std::pair<uint32_t, ClientSkillFunction*> others[] = {
        {9, &RecordingEntry<9>}, {25, &RecordingEntry<25>}, {46, &RecordingEntry<46>}};
    // Each recording function's 32-bit host word is written at table + 4 * index, so the
    // pass-throughs 108 and 109 find them when they read entries 9, 25 and 46.
    for (const auto& [index, function] : others) {
        const uint32_t word = HostWord(reinterpret_cast<const void*>(function));
        std::memcpy(reinterpret_cast<void*>(table + 4 * index), &word, 4);
    }
    // With the record naming 83, entry 83 runs its own routine and answers 1. Any other value
    // hands the call to the host.
    record_->clientDoFunction = 83;
    // A path target unit and two stacks let every entry reach creation and answer its kBuilt
    // value.
    pathTarget_ = wolf_;
    SetStacks(2);
    for (const Built& built : kBuilt) {
        SCOPED_TRACE(built.index);
        world().ClearCalls();
        EntryCalls().clear();
        // A null unit is refused with 0 before any missile request or table call.
        EXPECT_EQ(testing::CallInstalledClientEntry(table, built.index, built.function, nullptr, kSkill, kLevel), 0u);
        EXPECT_TRUE(Made().empty());
        EXPECT_TRUE(EntryCalls().empty());
        EXPECT_EQ(testing::CallInstalledClientEntry(table, built.index, built.function, caster_, kSkill, kLevel),
                  built.answer);
        // A skill without its record is refused before anything is made or run.
        world().ClearCalls();
        EntryCalls().clear();
        // Row 300 and row -1 have no record, and each entry answers 0 for them.
        for (const int32_t skill : {300, -1}) EXPECT_EQ(built.function(caster_, skill, kLevel), 0);
        EXPECT_TRUE(Made().empty());
        EXPECT_TRUE(world().client().launches().empty());
        EXPECT_TRUE(EntryCalls().empty());
    }
}

// ---- 8 ------------------------------------------------------------------------------------

// One client missile A at the target position, given client missile B and the
// aura range widened by calc 1 for each stack past the first.
TEST_F(ClientMissileSkills, StackBurstSizesItsMissileByTheStacks) {
    // The list flag separates a caster with no aura-state list from one whose list holds 0.
    struct Case {
        const char* name;
        bool list;
        int32_t stacks;
        int32_t value;
    };
    // The range is 10 plus calc 1 for each stack past the first, so three stacks give 10 + 2 * 4 =
    // 18. One, zero, negative or no stacks all keep 10.
    const Case cases[] = {
        {"no list", false, 0, 10},    {"one stack", true, 1, 10},        {"three stacks", true, 3, 10 + 2 * 4},
        {"zero stacks", true, 0, 10}, {"negative stacks", true, -2, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world().ClearCalls();
        // Freed here so the "no list" case runs with no list at all, since SetStacks would attach
        // one.
        if (StatList* old = D2COMMON_GetStatListByState(caster_, kAuraState)) D2COMMON_FreeStatList(old);
        if (c.list) SetStacks(c.stacks);
        // This position differs from the monster's, which shows the missile starts at the position
        // the routine answers, not at any unit.
        target_ = {1234, 1111};
        ASSERT_EQ(Run(&MrvnEdge_DoClientStackBurstSkill), 1);
        ASSERT_EQ(Made().size(), 1u);
        ExpectMadeByCaster(Made()[0], 1, kClientMissileA, false);
        EXPECT_EQ(Starts(Made()), (std::vector<Point>{{1234, 1111}}));
        // The record's target stays (0, 0); only its start is set.
        EXPECT_EQ(Targets(Made()), (std::vector<Point>{{0, 0}}));
        Unit* missile = world().client().madeMissiles().at(0);
        // The made missile gets client missile B through Ord10440 and the computed range through
        // Ord10074.
        EXPECT_EQ(Words(acc::D2COMMON_Ord10440), (std::vector<uint32_t>{HostWord(missile), kClientMissileB}));
        EXPECT_EQ(Words(acc::D2COMMON_Ord10074),
                  (std::vector<uint32_t>{HostWord(missile), static_cast<uint32_t>(c.value)}));
    }
    // Without a target position nothing is made; a refused missile gets nothing.
    world().ClearCalls();
    hasTarget_ = false;
    EXPECT_EQ(Run(&MrvnEdge_DoClientStackBurstSkill), 0);
    EXPECT_TRUE(Made().empty());
    hasTarget_ = true;
    // Here the request is made and recorded but no missile exists. The entry still answers 1, and
    // neither host routine is called.
    world().client().LimitMissiles(0);
    EXPECT_EQ(Run(&MrvnEdge_DoClientStackBurstSkill), 1);
    EXPECT_EQ(Made().size(), 1u);
    EXPECT_EQ(CallCount(acc::D2COMMON_Ord10440) + CallCount(acc::D2COMMON_Ord10074), 0u);
}

// ---- 83 -----------------------------------------------------------------------------------

TEST_F(ClientMissileSkills, SeededMissileRunsTheHostsRoutineFromTheAdvancedSeedOrTheHostsEntry) {
    record_->clientDoFunction = 83;
    caster_->skillSeed = 0x1234;
    caster_->seedLow = 0x99;
    // The seed is copied into a scratch unit and advanced there, which predicts the caster's next
    // seed without drawing from the caster.
    ScratchUnit probe;
    probe->skillSeed = caster_->skillSeed;
    AdvanceUnitSkillSeed(probe.get());
    ASSERT_NE(probe->skillSeed, 0x1234);   // the seed moves on
    EXPECT_EQ(Run(&MrvnEdge_DoClientSeededMissileSkill), 1);
    EXPECT_EQ(caster_->skillSeed, probe->skillSeed);
    // The low seed word takes the new seed as well.
    EXPECT_EQ(caster_->seedLow, static_cast<uint32_t>(probe->skillSeed));
    // Off40F00 gets the skill, the advanced seed, the caster, client missile A, the caster's
    // position, the level and calc 1 (4).
    EXPECT_EQ(Words(acc::D2CLIENT_Off40F00),
              (std::vector<uint32_t>{kSkill, 0, static_cast<uint32_t>(probe->skillSeed), 0, HostWord(caster_),
                                     kClientMissileA, kCasterX, kCasterY, kLevel, 4}));
    EXPECT_EQ(CallCount(acc::D2CLIENT_Off415A0), 0u);

    // Any other client do-function: the host's entry 83 and its answer.
    world().ClearCalls();
    // Any value other than 83 sends the call to the host's entry 83 (Off415A0). Its answer of 77
    // comes back, and the seed does not move.
    record_->clientDoFunction = 84;
    const int32_t seed = caster_->skillSeed;
    EXPECT_EQ(Run(&MrvnEdge_DoClientSeededMissileSkill), 77);
    EXPECT_EQ(Words(acc::D2CLIENT_Off415A0), (std::vector<uint32_t>{HostWord(caster_), kSkill, kLevel}));
    EXPECT_EQ(CallCount(acc::D2CLIENT_Off40F00), 0u);
    EXPECT_EQ(caster_->skillSeed, seed);
}

// ---- 94 -----------------------------------------------------------------------------------

TEST_F(ClientMissileSkills, ClassMissileIsMovedByTheClassAndLaunchedByTheRecordsRoutine) {
    // id is the missile class expected at launch. A value of 0 means the entry refuses.
    struct Case {
        const char* name;
        int32_t type;
        int32_t monsterClass;
        uint8_t dataByte;
        uint32_t recordFlags;
        int32_t id;   // 0: refused
    };
    // A player takes server missile A. Classes 969, 1106 and 1107 take A + 1, A + 2 and A + 3.
    // Another monster adds its data byte (9 gives A + 9), and a byte of 200 is refused.
    const Case cases[] = {
        {"player", kUnitPlayer, 0, 0, 0, kServerMissileA},
        {"class 969", kUnitMonster, 969, 9, 0, kServerMissileA + 1},
        {"class 1107", kUnitMonster, 1107, 9, 0, kServerMissileA + 3},
        {"another monster: its data byte", kUnitMonster, 41, 9, 0, kServerMissileA + 9},
        {"second routine", kUnitMonster, 1106, 0, 2, kServerMissileA + 2},
        {"past the missiles", kUnitMonster, 41, 200, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world().ClearCalls();
        // A fresh monster is added for each monster case, so each case starts from a unit no
        // earlier case touched.
        Unit* unit = c.type == kUnitPlayer ? caster_ : world().AddMonster(c.monsterClass);
        if (c.type == kUnitMonster) MonsterDataOf(unit)->classMissileOffset = c.dataByte;
        record_->flags = c.recordFlags;
        // Cleared so the acted-this-frame bit shows only this run: it is set exactly when the
        // entry accepts.
        unit->flags = 0;
        ASSERT_EQ(DoClientClassMissileSkill(unit, kSkill, kLevel), c.id == 0 ? 0 : 1);
        EXPECT_EQ((unit->flags & kUnitFlagActedThisFrame) != 0, c.id != 0);
        const auto& launches = world().client().launches();
        // Record flags 2 route the id to the second routine, Off73... no, Off B9A80, instead of a
        // client launch. A refusal launches nothing.
        if (c.id == 0 || c.recordFlags == 2) {
            EXPECT_TRUE(launches.empty());
        } else {
            ASSERT_EQ(launches.size(), 1u);
            EXPECT_EQ(launches[0].missileClass, c.id);
            EXPECT_EQ(launches[0].skill, kSkill);
            EXPECT_EQ(launches[0].level, kLevel);
            EXPECT_EQ(launches[0].unit, unit);
        }
        if (c.recordFlags == 2) {
            const uint32_t id = static_cast<uint32_t>(c.id);
            // The second routine gets the id twice around the unit, four zeros, then the skill and
            // level.
            EXPECT_EQ(Words(acc::D2CLIENT_OffB9A80),
                      (std::vector<uint32_t>{id, HostWord(unit), id, 0, 0, 0, 0, kSkill, kLevel}));
        } else {
            EXPECT_EQ(CallCount(acc::D2CLIENT_OffB9A80), 0u);
        }
    }
}

// ---- 98 -----------------------------------------------------------------------------------

TEST_F(ClientMissileSkills, WeaponMissileFollowsTheWeaponsTypeAndMarksTheThrowByItsFrame) {
    struct Case {
        int32_t itemType;
        // 0x8FF is frame 8 and is not marked. 0x900 and 0x9FF are frame 9, and the throw is marked
        // acted for both.
        int32_t frame;   // unit +0x38, 8.8
        int32_t missileClass;
        bool acted;
    };
    // Item types 1, 37 and 371 choose client missile C, type 36 chooses B, and 5 or 0 choose A.
    const Case cases[] = {
        {1, 0, kClientMissileC, false},     {37, 0, kClientMissileC, false},   {371, 0, kClientMissileC, false},
        {36, 0, kClientMissileB, false},    {5, 0, kClientMissileA, false},    {0, 0, kClientMissileA, false},
        {5, 0x8FF, kClientMissileA, false}, {5, 0x900, kClientMissileA, true}, {5, 0x9FF, kClientMissileA, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.itemType) + " at frame " + std::to_string(c.frame));
        world().ClearCalls();
        weaponType_ = c.itemType;
        caster_->sequencePosition = c.frame;
        caster_->flags = 0;
        ASSERT_EQ(Run(&MrvnEdge_DoClientWeaponMissileSkill), 1);
        EXPECT_EQ((caster_->flags & kUnitFlagActedThisFrame) != 0, c.acted);
        ASSERT_EQ(world().client().launches().size(), 1u);
        EXPECT_EQ(world().client().launches()[0].missileClass, c.missileClass);
        EXPECT_EQ(world().client().launches()[0].unit, caster_);
        // The made missile gets 6 through Ord10637, and the weapon is asked for through Ord10641
        // with the caster and 1.
        EXPECT_EQ(Words(acc::D2COMMON_Ord10637),
                  (std::vector<uint32_t>{HostWord(world().client().madeMissiles().at(0)), 6}));
        EXPECT_EQ(Words(acc::D2COMMON_Ord10641), (std::vector<uint32_t>{HostWord(caster_), 1}));
    }
    // No weapon, a weapon that does not pass, or no missile made: 0.
    struct Refusal {
        const char* name;
        bool weapon, passes, made;
    };
    for (const Refusal& r : {Refusal{"no weapon", false, true, true}, Refusal{"does not pass", true, false, true},
                             Refusal{"nothing made", true, true, false}}) {
        SCOPED_TRACE(r.name);
        world().ClearCalls();
        Unit* weapon = weapon_;
        if (!r.weapon) weapon_ = nullptr;
        weaponPasses_ = r.passes ? 1 : 0;
        // -1 lifts the limit and 0 refuses every missile. The loop restores -1 for the cases that
        // make one.
        world().client().LimitMissiles(r.made ? -1 : 0);
        EXPECT_EQ(Run(&MrvnEdge_DoClientWeaponMissileSkill), 0);
        // A weapon that passes is launched even when no missile is made, yet the entry answers 0
        // and Ord10637 is never called.
        EXPECT_EQ(world().client().launches().size(), r.weapon && r.passes ? 1u : 0u);
        EXPECT_EQ(CallCount(acc::D2COMMON_Ord10637), 0u);
        // Restored so the next refusal case starts with the fixture's weapon.
        weapon_ = weapon;
    }
}

// ---- 105 and 110 --------------------------------------------------------------------------

TEST_F(ClientMissileSkills, SingleMissileStartsAtTheUnitAndAnswersWhetherItWasMade) {
    EXPECT_EQ(Run(&MrvnEdge_DoClientSingleMissileSkill), 1);
    ASSERT_EQ(Made().size(), 1u);
    // This entry uses the record's first server missile, with flags 1, from the caster's own
    // position.
    ExpectMadeByCaster(Made()[0], 1, kServerMissileA, false);
    EXPECT_EQ(Starts(Made()), (std::vector<Point>{{kCasterX, kCasterY}}));
    world().client().LimitMissiles(0);
    EXPECT_EQ(Run(&MrvnEdge_DoClientSingleMissileSkill), 0);
}

TEST_F(ClientMissileSkills, WanderingMissilesGoFromTheUnitToItsTargetEachWithItsIndex) {
    pathTarget_ = wolf_;
    // With a high seed word of 62, six missiles get (i + 62) & 63, which is 62, 63, 0, 1, 2 and 3:
    // the index wraps at 64.
    caster_->seedHigh = 62;
    ASSERT_EQ(Run(&MrvnEdge_DoClientWanderMissilesSkill), 1);
    ASSERT_EQ(Made().size(), 6u);   // calc 2
    std::vector<uintptr_t> arguments;
    for (const MissileCreateRecord& r : Made()) {
        ExpectMadeByCaster(r, 33, kClientMissileA, false);
        // Each missile carries the wandering callback, and its index is passed as the callback
        // argument.
        EXPECT_EQ(r.callback, reinterpret_cast<void*>(&MrvnEdge_WanderingMissileCallback));
        arguments.push_back(reinterpret_cast<uintptr_t>(r.callbackArgument));
    }
    EXPECT_EQ(arguments, (std::vector<uintptr_t>{62, 63, 0, 1, 2, 3}));   // (i + unit +0x24) & 63
    EXPECT_EQ(Starts(Made()), std::vector<Point>(6, Point{kCasterX, kCasterY}));
    EXPECT_EQ(Targets(Made()), std::vector<Point>(6, Point{kTargetX, kTargetY}));

    world().ClearCalls();
    // No path target unit means a refusal. A client missile of -1 is refused too, and nothing is
    // made.
    pathTarget_ = nullptr;
    EXPECT_EQ(Run(&MrvnEdge_DoClientWanderMissilesSkill), 0);
    pathTarget_ = wolf_;
    record_->clientMissiles[0] = -1;
    EXPECT_EQ(Run(&MrvnEdge_DoClientWanderMissilesSkill), 0);
    EXPECT_TRUE(Made().empty());
}

// ---- 106 and 107 --------------------------------------------------------------------------

// The progress level picks client calc 1, 2 or 3; any other level refuses,
// as does a negative missile id.
TEST_F(ClientMissileSkills, FinishersCountTheirMissilesByTheProgressLevel) {
    struct Case {
        int32_t progress;
        int32_t count;   // -1: refused
    };
    // Progress 1 to 3 picks client calc 1 to 3, giving 2, 4 or 8 missiles. Progress 0 and 4 answer
    // 0 and make nothing.
    for (const Case& c : {Case{0, -1}, Case{1, 2}, Case{2, 4}, Case{3, 8}, Case{4, -1}}) {
        SetStacks(c.progress);
        for (const Entry entry : {&MrvnEdge_DoClientFinisherWallSkill, &MrvnEdge_DoClientFinisherRingSkill}) {
            SCOPED_TRACE(std::to_string(c.progress) +
                         (entry == &MrvnEdge_DoClientFinisherWallSkill ? " wall" : " ring"));
            world().ClearCalls();
            EXPECT_EQ(Run(entry), c.count < 0 ? 0 : 1);
            EXPECT_EQ(Made().size(), static_cast<size_t>(std::max(c.count, 0)));
        }
    }
    SetStacks(2);
    // A negative missile class from the host makes both finishers refuse, even with a valid
    // progress level.
    spawnClass_ = -1;
    for (const Entry entry : {&MrvnEdge_DoClientFinisherWallSkill, &MrvnEdge_DoClientFinisherRingSkill}) {
        world().ClearCalls();
        EXPECT_EQ(Run(entry), 0);
        EXPECT_TRUE(Made().empty());
    }
}

TEST_F(ClientMissileSkills, FinisherWallCrossesTheLineToTheTargetAndTheRingSurroundsIt) {
    SetStacks(2);   // four missiles
    struct Case {
        const char* name;
        Unit* target;
        bool path;
        int32_t centreX;   // on the caster's row; -1: refused
    };
    const Case cases[] = {
        {"at the target", wolf_, true, kTargetX},
        {"at the path's point", nullptr, true, kPathTargetX},
        {"without a path", nullptr, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world().ClearCalls();
        pathTarget_ = c.target;
        Path* path = caster_->path;
        // The path is cleared only for this run and put back before any assertion, so a failed
        // check cannot leave the caster without its path.
        if (!c.path) caster_->path = nullptr;
        const int32_t answer = Run(&MrvnEdge_DoClientFinisherWallSkill);
        caster_->path = path;
        if (c.centreX < 0) {
            EXPECT_EQ(answer, 0);
            EXPECT_TRUE(Made().empty());
            continue;
        }
        ASSERT_EQ(answer, 1);
        ASSERT_EQ(Made().size(), 4u);
        for (const MissileCreateRecord& r : Made()) {
            // Finisher missiles carry flags 0x10820, the caster as source, and a value word of 1.
            ExpectMadeByCaster(r, 0x10820, spawnClass_, true);
            EXPECT_EQ(r.valueWord, 1);
        }
        EXPECT_EQ(Starts(Made()), std::vector<Point>(4, Point{kCasterX, kCasterY}));
        // Across the line east: north to south through the centre, 4 / 2 before it.
        EXPECT_EQ(Targets(Made()), (std::vector<Point>{{c.centreX, kCasterY - 2},
                                                       {c.centreX, kCasterY - 1},
                                                       {c.centreX, kCasterY},
                                                       {c.centreX, kCasterY + 1}}));
    }
    // The ring: the class's level value, around the target or the unit itself.
    for (Unit* target : {wolf_, static_cast<Unit*>(nullptr)}) {
        world().ClearCalls();
        pathTarget_ = target;
        ASSERT_EQ(Run(&MrvnEdge_DoClientFinisherRingSkill), 1);
        ASSERT_EQ(Made().size(), 4u);
        // The ring centres on the path target unit when there is one, otherwise on the caster.
        const Point centre = target != nullptr ? Point{kTargetX, kTargetY} : Point{kCasterX, kCasterY};
        EXPECT_EQ(Starts(Made()), std::vector<Point>(4, centre));
        for (const MissileCreateRecord& r : Made()) {
            EXPECT_EQ(r.missileClass, spawnClass_);
            // 30 * 100 + 3, the host's level value for the spawn class at level 3.
            EXPECT_EQ(r.levelValue, spawnClass_ * 100 + kLevel);
        }
    }
}

// ---- 111 ----------------------------------------------------------------------------------

// A point's wall missile: where it goes, its +0x28 value and its parameter.
struct WallMissile {
    // Only the target row. The x offset is checked separately against the case's distance.
    int32_t y;
    int32_t value;
    int32_t parameter;
    bool operator==(const WallMissile&) const = default;
};
std::ostream& operator<<(std::ostream& out, const WallMissile& m) {
    return out << "{y " << m.y << ", value " << m.value << ", parameter " << m.parameter << "}";
}

TEST_F(ClientMissileSkills, FrontWallLeavesRandomGapsAndLengthensSomeWalls) {
    // The point draws are taken as signed: Kept and Skipped by their
    // remainder by n; where a case checks +0x28 and the parameter, the draw's
    // remainder by a multiple of n, 8 and 2 is fixed (40, or 120 for n = 3).
    const auto kept = [](int32_t n) { return [=](uint32_t d) { return static_cast<int32_t>(d) % n <= 1; }; };
    const auto skipped = [](int32_t n) { return [=](uint32_t d) { return static_cast<int32_t>(d) % n > 1; }; };
    // Negative: unsigned, its remainder by 5 would be above 1.
    const DrawTest negative = [](uint32_t d) { return static_cast<int32_t>(d) < 0 && d % 5 > 1; };
    // The extra draw's remainder by 100 is at least 40, so the wall is not lengthened. A remainder
    // of 39 lengthens it, as the n = 5 case at 39 shows: distance 15 instead of 10.
    const DrawTest shortWall = testing::ModAtLeast(100, 40);
    struct Case {
        const char* name;
        int32_t calc3;
        DrawTest extra;
        std::vector<DrawTest> points;
        uint8_t byte;
        int32_t distance;   // of the centre from the caster, east
        bool values;        // +0x28 and the parameter checked too
        std::vector<WallMissile> made;
    };
    // Values follow the first case's formula, byte + remainder - 6. Byte 3 with remainder 5 gives
    // 2, which is not halved. Byte 4 gives 3, halved to 1 at the first point. Halving applies only
    // at index 0, so a kept second point keeps 21.
    const Case cases[] = {
        {"n = 1 has a missile whatever the draw and never grows",
         1,
         Mod(100, 10),
         {SignedMod(40, 7)},
         20,
         8,
         true,
         {{kCasterY, 10, 4}}},   // 20 + 7 - 6 halved at the first point; 4 + 1 - 1
        {"calc 3 at 0 is one point", 0, Mod(100, 10), {SignedMod(40, 3)}, 20, 8, true, {{kCasterY, 8, 4}}},
        {"calc 3 below 0 is one point", -4, Mod(100, 10), {SignedMod(40, 3)}, 20, 8, true, {{kCasterY, 8, 4}}},
        {"n = 2: every point",
         2,
         shortWall,
         {SignedMod(40, 0), SignedMod(40, 1)},
         20,
         9,
         true,
         {{kCasterY - 1, 7, 3}, {kCasterY, 15, 4}}},
        {"n = 2 with negative draws",
         2,
         shortWall,
         {SignedMod(40, -1), SignedMod(40, -2)},
         20,
         9,
         true,
         {{kCasterY - 1, 6, 2}, {kCasterY, 12, 3}}},
        {"n = 5 skips remainders above 1; a negative draw counts as signed",
         5,
         Mod(100, 40),
         {kept(5), kept(5), skipped(5), skipped(5), negative},
         20,
         10,
         false,
         {{kCasterY - 2, 0, 0}, {kCasterY - 1, 0, 0}, {kCasterY + 2, 0, 0}}},
        {"n = 5 lengthened at 39",
         5,
         Mod(100, 39),
         {skipped(5), kept(5), kept(5), kept(5), skipped(5)},
         20,
         15,
         false,
         {{kCasterY - 1, 0, 0}, {kCasterY, 0, 0}, {kCasterY + 1, 0, 0}}},
        {"the first point is not halved at 2",
         2,
         shortWall,
         {SignedMod(40, 5), SignedMod(40, 5)},
         3,
         9,
         true,
         {{kCasterY - 1, 2, 4}, {kCasterY, 2, 4}}},
        {"the first point halved at 3",
         2,
         shortWall,
         {SignedMod(40, 5), SignedMod(40, 5)},
         4,
         9,
         true,
         {{kCasterY - 1, 1, 4}, {kCasterY, 3, 4}}},
        {"the second point is not halved when the first is skipped",
         3,
         shortWall,
         {skipped(3), SignedMod(120, 7), skipped(3)},
         20,
         9,
         true,
         {{kCasterY, 21, 4}}},
    };
    // A target 200 east puts the wall to the east, so it runs north to south across the caster's
    // row.
    target_ = {kCasterX + 200, kCasterY};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world().ClearCalls();
        world().SetSkillCalc(kSkill, kCalc3, c.calc3);
        GetMissileRecord(kClientMissileA)->clientWallValue = c.byte;
        // The extra draw comes first, then one draw per point, then a spare draw. The scratch
        // advances past all but the spare, and the caster's seed must match, so exactly those
        // draws are taken.
        std::vector<DrawTest> draws{c.extra};
        draws.insert(draws.end(), c.points.begin(), c.points.end());
        draws.push_back(AnyDraw());
        testing::ScriptUnitDraws(caster_, draws);
        ScratchUnit scratch;   // the scripted draws and no more are taken
        scratch->seedLow = caster_->seedLow, scratch->seedHigh = caster_->seedHigh;
        for (size_t i = 0; i < draws.size() - 1; ++i) NextUnitRandom(scratch.get());

        ASSERT_EQ(Run(&MrvnEdge_DoClientFrontWallSkill), 1);
        EXPECT_EQ(caster_->seedLow, scratch->seedLow);
        EXPECT_EQ(caster_->seedHigh, scratch->seedHigh);
        std::vector<WallMissile> made;
        for (const MissileCreateRecord& r : Made()) {
            ExpectMadeByCaster(r, 0x8020, kClientMissileA, true);
            EXPECT_EQ((Point{r.x, r.y}), (Point{kCasterX, kCasterY}));
            // The centre's distance east depends on n and on lengthening. For example, n = 1 gives
            // 8, n = 2 and n = 3 give 9, and n = 5 gives 10, or 15 when lengthened.
            EXPECT_EQ(r.targetX, kCasterX + c.distance);
            made.push_back(c.values ? WallMissile{r.targetY, r.levelValue, r.parameter} : WallMissile{r.targetY, 0, 0});
        }
        EXPECT_EQ(made, c.made);
        // Every missile made is handed to the host with the wall's parameter.
        const auto& handed = world().Calls(acc::D2CLIENT_Off73BC0).calls();
        ASSERT_EQ(handed.size(), c.made.size());
        for (size_t i = 0; i < handed.size(); ++i)
            EXPECT_EQ(handed[i], (std::vector<uint32_t>{4, HostWord(world().client().madeMissiles().at(i))}));
    }
}

TEST_F(ClientMissileSkills, FrontWallRefusalsAndThePoseAfterIt) {
    // Without a target position: nothing drawn, nothing made.
    hasTarget_ = false;
    // An unchanged low seed word shows nothing was drawn before the refusal.
    const uint32_t seed = caster_->seedLow;
    EXPECT_EQ(Run(&MrvnEdge_DoClientFrontWallSkill), 0);
    EXPECT_EQ(caster_->seedLow, seed);
    EXPECT_TRUE(Made().empty());
    hasTarget_ = true;
    target_ = {kCasterX + 200, kCasterY};

    // A missile the client refuses is not handed on.
    world().SetSkillCalc(kSkill, kCalc3, 1);
    world().client().LimitMissiles(0);
    EXPECT_EQ(Run(&MrvnEdge_DoClientFrontWallSkill), 1);
    EXPECT_EQ(Made().size(), 1u);
    EXPECT_EQ(CallCount(acc::D2CLIENT_Off73BC0), 0u);
    world().client().LimitMissiles(-1);

    // The timed release state: mode 1 and a length of 1280 with a sequence,
    // else the clock loses its low byte and 512; without the state nothing.
    struct Case {
        const char* name;
        bool state;
        bool sequence;
        std::vector<std::string> orders;
        int32_t length, clock;
    };
    // With state 12 and a sequence, the caster gets order "Ord10542 1" and a length of 1280.
    // Without a sequence, 0x1234 loses its low byte to 0x1200 and then 512, and the length stays
    // 77.
    const Case cases[] = {
        {"state and sequence", true, true, {"Ord10542 1"}, 1280, 0x1234},
        {"state without sequence", true, false, {}, 77, 0x1200 - 512},
        {"no state", false, true, {}, 77, 0x1234},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world().ClearCalls();
        world().SetState(caster_, 12, c.state);
        int32_t sequence = 0;
        caster_->sequence = c.sequence ? &sequence : nullptr;
        caster_->animationLength = 77;
        caster_->animationClock = 0x1234;
        // Only orders issued by this run are compared, so earlier orders on the caster do not
        // count.
        const size_t orders = world().Orders(caster_).size();
        EXPECT_EQ(Run(&MrvnEdge_DoClientFrontWallSkill), 1);
        const std::vector<std::string> all = world().Orders(caster_);
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<ptrdiff_t>(orders), all.end()), c.orders);
        EXPECT_EQ(caster_->animationLength, c.length);
        EXPECT_EQ(caster_->animationClock, c.clock);
    }
    caster_->sequence = nullptr;
}

// ---- 115 ----------------------------------------------------------------------------------

TEST_F(ClientMissileSkills, CircleStartsItsMissilesAroundThePathTargetOrTheUnit) {
    // Calc 1 gives 4 missiles and calc 2 a radius of 10. The starts go east, south (+y), west,
    // then north around the centre.
    SetCalcs({{kCalc1, 4}, {kCalc2, 10}});
    for (Unit* target : {wolf_, static_cast<Unit*>(nullptr)}) {
        world().ClearCalls();
        pathTarget_ = target;
        ASSERT_EQ(Run(&MrvnEdge_DoClientCircleMissileSkill), 1);
        const Point c = target != nullptr ? Point{kTargetX, kTargetY} : Point{kCasterX, kCasterY};
        EXPECT_EQ(Starts(Made()),
                  (std::vector<Point>{{c.x + 10, c.y}, {c.x, c.y + 10}, {c.x - 10, c.y}, {c.x, c.y - 10}}));
        EXPECT_EQ(Targets(Made()), std::vector<Point>(4, Point{0, 0}));
        for (const MissileCreateRecord& r : Made()) ExpectMadeByCaster(r, 3, kClientMissileA, false);
    }
    // A count of zero or less still answers 1 and makes nothing.
    for (const int32_t count : {0, -3}) {
        world().ClearCalls();
        world().SetSkillCalc(kSkill, kCalc1, count);
        EXPECT_EQ(Run(&MrvnEdge_DoClientCircleMissileSkill), 1);
        EXPECT_TRUE(Made().empty());
    }
}

// ---- 108 and 109 --------------------------------------------------------------------------

TEST_F(ClientMissileSkills, PassThroughsRunTheTablesEntriesAsTheyStand) {
    ASSERT_EQ(InstallSkillFunctions(), 1);
    const uintptr_t table = BoundAddress(acc::D2CLIENT_ClientSkillFunctionTable);
    auto put = [&](uint32_t index, ClientSkillFunction* function) {
        const uint32_t word = HostWord(reinterpret_cast<const void*>(function));
        std::memcpy(reinterpret_cast<void*>(table + 4 * index), &word, 4);
    };
    put(9, &RecordingEntry<9>);
    put(25, &RecordingEntry<25>);
    put(46, &RecordingEntry<46>);
    // Level 7 shows the pass-throughs forward the level they were given.
    EXPECT_EQ(Run(&MrvnEdge_DoClientEntry9Skill, 7), 1);
    EXPECT_EQ(Run(&MrvnEdge_DoClientEntry25And46Skill, 7), 86);   // entry 46's answer
    EXPECT_EQ(EntryCalls(),
              (std::vector<EntryCall>{{9, caster_, kSkill, 7}, {25, caster_, kSkill, 7}, {46, caster_, 159, 7}}));

    // Empty entries: 108 still answers 1, 109 answers entry 46's nothing.
    EntryCalls().clear();
    // Null entries are skipped: 108 still answers 1, and 109 answers 0 because entry 46 gave
    // nothing.
    for (const uint32_t index : {9u, 25u, 46u}) put(index, nullptr);
    EXPECT_EQ(Run(&MrvnEdge_DoClientEntry9Skill), 1);
    EXPECT_EQ(Run(&MrvnEdge_DoClientEntry25And46Skill), 0);
    // An entry that names the pass-through itself is not run again.
    put(9, &MrvnEdge_DoClientEntry9Skill);
    put(46, &MrvnEdge_DoClientEntry25And46Skill);
    EXPECT_EQ(Run(&MrvnEdge_DoClientEntry9Skill), 1);
    EXPECT_EQ(Run(&MrvnEdge_DoClientEntry25And46Skill), 0);
}

// ---- allocation ---------------------------------------------------------------------------

TEST_F(ClientMissileSkills, ARunOfTheEntriesAllocatesNothing) {
    // Same setup as the table test, so every entry reaches creation or its host routine.
    record_->clientDoFunction = 83;
    pathTarget_ = wolf_;
    SetStacks(2);
    target_ = {kCasterX + 200, kCasterY};
    auto run = [&] {
        world().ClearCalls();
        for (const Built& built : kBuilt) built.function(caster_, kSkill, kLevel);
    };
    run();   // thunks bind on their first call
    // The counted run is the third, so only what an already-warmed run does is measured.
    run();
    {
        // Counts allocations made while the scope is alive.
        testing::AllocationScope scope;
        run();
        EXPECT_EQ(scope.count(), 0u);
    }
    // The counts show that the runs reached missile creation and launches, so zero allocations
    // does not come from early refusals.
    EXPECT_GT(Made().size(), 10u);   // the client's creation was reached
    EXPECT_GT(world().client().launches().size(), 1u);
}

}   // namespace
}   // namespace mrvn
