// The server's missile-launching skill entries over the simulated world:
// reached through the installed do table, the creation records they hand the
// host field by field, wall flags and lines, the timed missile's interval,
// class and weapon choices, finishers by progress level, circles, the
// spiral's fired directions from known sequences, and the hook at the host's
// do-function dispatcher, at its patched site too.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/functions/GameCallbacks.h"
#include "morvane/functions/MissileRings.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/skills/MissileSkills.h"
#include "morvane/top/FunctionTableInstallers.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/skills/InstalledEntryChecks.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/PatchSites.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

// Drives the server's missile skill entries against the simulated world and checks what each one
// hands the host. The fixture builds one room holding a player caster with skill 60 at level 3 and
// active. It fills that skill's record with known calcs, progress calcs and server missiles, and
// routes every host routine the world does not model to a lambda whose answer is a fixture field.
// Each test sets those fields, runs an entry directly, through the installed do table or through
// the patched dispatcher site, then reads the creation records, the logged calls and the stats on
// created units. ClearCalls resets the call logs and the creation records between runs, while
// world().created() keeps growing.
constexpr int32_t kSkill = 60;
// The four calc ids written into the record's calcs slots. SetUp sets all of them to 0, so each
// test opts into a value with SetSkillCalc. Entries read them as counts, value words, radii and
// stats, as each test shows.
constexpr int32_t kCalc1 = 101, kCalc2 = 102, kCalc3 = 103, kCalc4 = 104;
// One calc per progress level 1 to 3. With these set to 3, 5 and 7, the finisher wall makes 3, 5
// and 7 missiles at progress 1, 2 and 3, so the level picks its own slot.
constexpr int32_t kProgressCalcs[] = {111, 112, 113};
// Distinct ids in serverMissiles[0..2], so a creation record's class shows which slot the entry
// chose.
constexpr int32_t kMissileA = 7, kMissileB = 8, kMissileC = 9;
constexpr int32_t kAreaLevel = 5;
// The frame SetUp gives the game. The timed missile's next frame (1000 + 4) and the strike ring's
// list expiry (kFrame + 6) are worked from it.
constexpr uint32_t kFrame = 1000;
// Inside the room made in SetUp, which spans 1000 to 1200 on each axis, so offsets of up to 150
// stay in the room.
constexpr int32_t kCasterX = 1050, kCasterY = 1060;

using Entry = int32_t MRVN_FASTCALL (*)(GameInstance*, Unit*, int32_t, int32_t);
// Pairs a slot of the host's skill do table with the edge function that InstallSkillFunctions is
// expected to put there.
struct Built {
    uint32_t index;
    Entry function;
};
// Seventeen entries. Both the installed-table test and the allocation test walk this list, so any
// entry added here is checked by both.
const Built kBuilt[] = {
    {8, &MrvnEdge_DoMissileWallSkill},
    {48, &MrvnEdge_DoTimedMissileSkill},
    {139, &MrvnEdge_DoOffsetMissileSkill},
    {143, &MrvnEdge_DoSeededMissileSkill},
    {148, &MrvnEdge_DoClassMissileSkill},
    {154, &MrvnEdge_DoWeaponMissileSkill},
    {159, &MrvnEdge_DoMissileRingSkill},
    {164, &MrvnEdge_DoStrikeAndRingSkill},
    {166, &MrvnEdge_DoMissileVolleySkill},
    {169, &MrvnEdge_DoSingleMissileSkill},
    {171, &MrvnEdge_DoFinisherWallSkill},
    {172, &MrvnEdge_DoFinisherRingSkill},
    {175, &MrvnEdge_DoStrikeAndWanderMissilesSkill},
    {182, &MrvnEdge_DoFrontWallSkill},
    {183, &MrvnEdge_DoFullRingSkill},
    {184, &MrvnEdge_DoSpiralMissileSkill},
    {186, &MrvnEdge_DoCircleMissileSkill},
};

// The defaulted equality lets EXPECT_EQ compare single points and whole vectors of them.
struct Point {
    int32_t x, y;
    bool operator==(const Point&) const = default;
};

class MissileSkills : public testing::WorldTest {
protected:
    // Order matters here. The record tables must exist before GetSkillRecord and GiveSkill use
    // them. The caster must be placed in the room before entries read its position. The skill must
    // be set active because the front wall refuses a caster with no active skill.
    void SetUp() override {
        WorldTest::SetUp();
        // Makes 300 skill records, so id 300 is the first without a record. The installed-table
        // test and the dispatcher test rely on this to reach the no-record refusal.
        world().MakeSkillRecords(300);
        // Makes 100 missile records, so ids 100 and 150 lie past the table. The class missile test
        // and the ring test use them for their refusals.
        world().MakeMissileRecords(100);
        // Makes 1200 monster class records, which covers every class the tests add, up to 1112 for
        // the circle caller.
        world().MakeMonsterClassRecords(1200);
        world().MakeStateRecords(300);
        world().MakeItemStatCostRecords(500);
        world().game()->frame = kFrame;
        world().AddLevel(kAreaLevel, 0);
        room_ = world().AddRoom(kAreaLevel, 1000, 1000, 200, 200);
        caster_ = world().AddPlayer("Alice", 1);
        world().Place(caster_, room_, kCasterX, kCasterY);
        own_ = world().GiveSkill(caster_, kSkill, 3);
        world().SetActiveSkill(caster_, own_);
        // record_ points into the world's own table, so every later edit through it is what the
        // entries read.
        record_ = GetSkillRecord(kSkill);
        const int32_t calcs[] = {kCalc1, kCalc2, kCalc3, kCalc4};
        for (int i = 0; i < 4; ++i) record_->calcs[i] = calcs[i];
        for (int i = 0; i < 3; ++i) record_->progressCalcs[i] = kProgressCalcs[i];
        const int16_t missiles[] = {kMissileA, kMissileB, kMissileC};
        for (int i = 0; i < 3; ++i) record_->serverMissiles[i] = missiles[i];
        // Shows up unchanged as the second argument of the strike ring's first PrepareSkillDamage
        // step.
        record_->sourceDamageWeight = 64;
        for (int32_t calc : {kCalc1, kCalc2, kCalc3, kCalc4}) world().SetSkillCalc(kSkill, calc, 0);
        for (int32_t calc : kProgressCalcs) world().SetSkillCalc(kSkill, calc, 0);
        // Direction tables whose entries tell their index: x = 1000 + d, y = -d.
        int32_t* directionX = CellTarget<int32_t>(D2GAME_DirectionVectorX);
        int32_t* directionY = CellTarget<int32_t>(D2GAME_DirectionVectorY);
        // Direction 16, for example, is stored as (1016, -16). A ring missile's target therefore
        // tells which direction it came from, and Directions reads it back.
        for (int d = 0; d < kRingDirections; ++d) directionX[d] = 1000 + d, directionY[d] = -d;

        // Host routines the world does not model: answers the tests choose.
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_GetSkillTargetXY, [this](Unit*, int32_t* x, GameInstance*, int32_t* y) {
            *x = target_.x, *y = target_.y;
            return hasTarget_ ? 1 : 0;
        });
        // Returns pathTarget_, which is null by default. Tests set it where an entry needs a unit
        // at the end of the caster's path.
        MRVN_STAND_IN(world(), D2COMMON_GetPathTargetUnit, [this](Path*) { return pathTarget_; });
        // A unit step by sign, each routine one component.
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off9E490, [](int32_t x, int32_t) { return x > 0 ? 1 : x < 0 ? -1 : 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off9E450, [](int32_t, int32_t y) { return y > 0 ? 1 : y < 0 ? -1 : 0; });
        // An answer of 1 keeps missile A for the wall. Any other answer takes missile B when one
        // is set.
        MRVN_STAND_IN(world(), D2COMMON_Off321C0, [this](Unit*) { return wallKind_; });
        // Default 12 is the class the timed, offset and finisher missiles carry in these tests. A
        // value of 0 still counts as a class, while a negative one refuses.
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_GetSkillSpawnClass, [this](int32_t, Unit*) { return spawnClass_; });
        // The timed missile's interval. With 5, the entry stores frame + 4 and fires again only
        // from frame + 5.
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off91240, [this](Unit*, int32_t, int32_t) { return hostInterval_; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffE2480, [](Unit*, GameInstance*, int32_t) { return 0; });
        // At skill level 3 this gives 43. The timed missile writes that value as stat 119 on its
        // created unit, and Entry19StandIn returns the same figure.
        MRVN_STAND_IN(world(), D2COMMON_GetSkillHitBonus, [](Unit*, int32_t, int32_t level) { return 40 + level; });
        // Level 2 gives 6. Ring 159 adds calc 3 to this, so 6 + 10 = 16, while the strike ring and
        // the finisher ring carry the 6 unchanged.
        MRVN_STAND_IN(world(), D2COMMON_GetMissileLevelValue, [](int32_t, int32_t level) { return level * 3; });
        // length_ is the divisor of the strike ring's value. With a record value of 1000 and a
        // poisonLength of 3, a length of 7 gives 428, and a length of 0 leaves 1000 untouched.
        MRVN_STAND_IN(world(), D2COMMON_Ord10510, [this](Unit*, int32_t, int32_t, int32_t) { return length_; });
        // Records every launched unit in launched_ in order, so a test can read the stats or calls
        // of the missile that was launched last. It returns null when launchFails_ is set, to
        // drive the "no missile" refusal.
        MRVN_STAND_IN(world(), D2GAME_OffA28F0,
                      [this](GameInstance*, int32_t missile, Unit*, int32_t, int32_t, int32_t, int32_t, int32_t,
                             int32_t, int32_t) -> Unit* {
                          if (launchFails_) return nullptr;
                          launched_.push_back(world().AddMissile(missile));
                          return launched_.back();
                      });
        // Both routines do nothing and are only logged. The offset and weapon tests read their
        // arguments from the call log.
        MRVN_STAND_IN(world(), D2COMMON_Ord10637, [](Unit*, int32_t) {});
        MRVN_STAND_IN(world(), D2COMMON_Ord10019, [](Unit*, int32_t) {});
        // The second launch routine, which the class missile takes when record flag 2 is set. It
        // answers 0 and is checked only through its logged arguments.
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffA1880,
                              [](int32_t, int32_t, Unit*, GameInstance*, int32_t, int32_t, int32_t, int32_t, int32_t,
                                 int32_t) { return 0; });
        // The seeded missile's host routine. The tests read its eleven arguments from the log,
        // including the seed and calc 1.
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off93D60,
                              [](int32_t, uint32_t, int32_t, GameInstance*, Unit*, int32_t, int32_t, int32_t, int32_t,
                                 int32_t, int32_t) { return 0; });
        // Both feed the weapon missile entry. A null weapon_ refuses the entry, and weaponType_
        // chooses between missiles A, B and C.
        MRVN_STAND_IN(world(), D2GAME_Off372C0, [this](Unit*) { return weapon_; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10321, [this](Unit*) { return weaponType_; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_CanAttackTarget, [](Unit*, Unit*, GameInstance*) { return 0; });
        // Appends each unit the entry shows to the clients. The full ring, the spiral and the
        // circle tests compare the count in shown_ with the number of missiles made.
        MRVN_STAND_IN_AS(
            world(), D2GAME_Off7B0A0, void MRVN_FASTCALL(Unit*, GameInstance*, GameInstance*, Unit*, ClientRecord*),
            [this](Unit* unit, GameInstance*, GameInstance*, Unit*, ClientRecord*) { shown_.push_back(unit); });
        // The host's own dispatcher. Its answer, hostDispatch_, is what DispatchSkillDoFunction
        // returns for any do-function number other than 182.
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off441C0,
                              [this](Unit*, GameInstance*, int32_t, int32_t, int32_t) { return hostDispatch_; });
    }

    // Level defaults to 3, the level GiveSkill gave the caster. Other levels appear in the
    // creation records as the skill level and change the level values.
    int32_t Run(Entry entry, int32_t level = 3) { return entry(world().game(), caster_, kSkill, level); }
    const std::vector<MissileCreateRecord>& Made() { return world().missileRequests(); }
    // Collects the target point of each record, in creation order.
    static std::vector<Point> Targets(const std::vector<MissileCreateRecord>& made) {
        std::vector<Point> points;
        for (const MissileCreateRecord& r : made) points.push_back({r.targetX, r.targetY});
        return points;
    }
    static std::vector<uint32_t> FlagsOf(const std::vector<MissileCreateRecord>& made) {
        std::vector<uint32_t> flags;
        for (const MissileCreateRecord& r : made) flags.push_back(r.flags);
        return flags;
    }
    // Directions of ring or spiral missiles, from the tables' telling entries.
    static std::vector<int32_t> Directions(const std::vector<MissileCreateRecord>& made) {
        std::vector<int32_t> d;
        for (const MissileCreateRecord& r : made) {
            EXPECT_EQ(r.targetY, -(r.targetX - 1000));
            d.push_back(r.targetX - 1000);
        }
        return d;
    }
    // The caster's progress level: its list of the skill's aura state holds
    // the skill's first aura stat.
    void SetProgress(int32_t value) {
        // Frees the list from any earlier call first. Otherwise a second SetProgress would leave
        // two lists of state 120 on the caster, and which one is read would be unclear.
        if (StatList* old = D2COMMON_GetStatListByState(caster_, 120)) D2COMMON_FreeStatList(old);
        record_->auraState = 120;
        record_->auraStats[0] = 350;
        // The list is owned by the caster's unit id. It is attached with a third argument of 1,
        // and D2COMMON_GetStatListByState finds it by its state.
        StatList* list = D2COMMON_AllocStatList(world().game()->memoryPool, 0, 0, 0, caster_->unitId);
        D2COMMON_SetStatListState(list, 120);
        D2COMMON_SetStatListStat(list, 350, value, 0);
        D2COMMON_AttachStatList(caster_, list, 1);
    }

    Room* room_ = nullptr;
    Unit* caster_ = nullptr;
    UnitSkill* own_ = nullptr;
    SkillRecord* record_ = nullptr;
    // 50 to the right of the caster on the same row, which is why the front wall's default target
    // lies straight ahead along x.
    Point target_{1100, 1060};
    bool hasTarget_ = true;
    Unit* pathTarget_ = nullptr;
    int32_t wallKind_ = 1;
    int32_t spawnClass_ = 12;
    int32_t hostInterval_ = 5;
    int32_t length_ = 0;
    bool launchFails_ = false;
    Unit* weapon_ = nullptr;
    int32_t weaponType_ = 0;
    // A value no entry computes, so seeing it returned proves the call went through to the host's
    // dispatcher.
    uint32_t hostDispatch_ = 0x5A5A;
    std::vector<Unit*> shown_;
    // Filled only by the launch routine, not by the world's missile creation records.
    std::vector<Unit*> launched_;   // by the host's launch from a skill
};

// The missiles the world made since `from` (its creations are not cleared).
std::vector<Unit*> MadeSince(const testing::World& world, size_t from) {
    std::vector<Unit*> units;
    for (size_t i = from; i < world.created().size(); ++i) units.push_back(world.created()[i].unit);
    return units;
}

// Answers 40 + level, which is 43 at level 3, so the front wall test can tell that its monster ran
// table entry 19.
int32_t MRVN_FASTCALL Entry19StandIn(GameInstance*, Unit*, int32_t, int32_t level) { return 40 + level; }

// ---- the installed table ----------------------------------------------------------------------

TEST_F(MissileSkills, EachEntryIsReachedThroughTheInstalledTableAndPopsItsTwoValues) {
    // Installs the table the edge functions are read from. A return of 1 is the installer's
    // success.
    ASSERT_EQ(InstallSkillFunctions(), 1);
    const uintptr_t table = BoundAddress(acc::D2GAME_SkillDoFunctionTable);
    for (const Built& built : kBuilt) {
        // For every slot, checks that it holds the built function and that the entry refuses null
        // arguments.
        testing::ExpectInstalledServerEntryRefusesNulls(world(), table, built.index, built.function, caster_, kSkill,
                                                        3);
        // A skill without its record is refused the same way.
        world().ClearCalls();
        // Skill 300 has no record. The empty call order shows the entry returned before touching
        // any host routine.
        EXPECT_EQ(built.function(world().game(), caster_, 300, 3), 0) << built.index;
        EXPECT_TRUE(world().callOrder().empty()) << built.index;
    }
    // A cast that acts, entered as the host enters it: entry 169 makes its missile.
    world().ClearCalls();
    uint32_t word = 0;
    // The table holds 32-bit words, so slot 169 starts at byte 4 × 169.
    std::memcpy(&word, reinterpret_cast<const void*>(table + 4 * 169), 4);
    // The entry is entered as the host enters it: game in ecx, caster in edx, and skill and level
    // on the stack. bytesRemoved of 8 shows the entry pops those two stack values itself.
    const sim::CallOutcome out =
        sim::CallWithRegisters(reinterpret_cast<const void*>(word),
                               sim::Regs{.ecx = HostWord(world().game()), .edx = HostWord(caster_)}, {kSkill, 3}, 4);
    EXPECT_EQ(out.regs.eax, 1u);
    EXPECT_EQ(out.bytesRemoved, 8);
    EXPECT_EQ(Made().size(), 1u);
}

// ---- the creation records ------------------------------------------------------------------------

// Each entry's record as the host gets it: flags, owner, source, class,
// start, target, skill, level, value word, parameter, callback and argument.
TEST_F(MissileSkills, TheCreationRecordsCarryWhatEachEntryStates) {
    // The values are chosen so each entry's count, value word and parameter can be told apart.
    // Calc 1 of 2 gives the volley its two missiles and the front wall its parameter 2. Calc 3 of
    // 1 gives the front wall a single missile.
    world().SetSkillCalc(kSkill, kCalc1, 2);
    world().SetSkillCalc(kSkill, kCalc2, 9);
    world().SetSkillCalc(kSkill, kCalc3, 1);
    Unit* wolf = world().AddMonster(40);
    world().Place(wolf, room_, 1080, 1070);
    // The volley's records must carry this host routine as their callback, with arguments 0 and 1,
    // one per missile.
    void* const hostCallback = reinterpret_cast<void*>(BoundAddress(acc::D2GAME_OffB31D0));
    void* const wander = reinterpret_cast<void*>(&MrvnEdge_WanderingMissileCallback);
    // Entry 175's first two callback arguments come from seedHigh as 62 and 63. The next seven are
    // the indices 0 to 6.
    caster_->seedHigh = 62;
    struct Case {
        const char* what;
        Entry entry;
        size_t count;
        uint32_t flags;
        bool withSource;
        int32_t missileClass;
        Point start;
        Point target;   // of the first missile
        int32_t valueWord, parameter;
        void* callback;
        std::vector<uintptr_t> arguments;
    };
    // The front wall's target (1058, 1060) is the centre calc 3 / 2 + 8 = 0 + 8 ahead of the
    // caster at x 1050, toward a target straight to the right.
    const Case cases[] = {
        {"48", &MrvnEdge_DoTimedMissileSkill, 1, 32, true, 12, {0, 0}, {1100, 1060}, 0, 0, nullptr, {0}},
        {"166",
         &MrvnEdge_DoMissileVolleySkill,
         2,
         33,
         false,
         kMissileA,
         {kCasterX, kCasterY},
         {1100, 1060},
         0,
         0,
         hostCallback,
         {0, 1}},
        {"169",
         &MrvnEdge_DoSingleMissileSkill,
         1,
         1,
         false,
         kMissileA,
         {kCasterX, kCasterY},
         {0, 0},
         0,
         0,
         nullptr,
         {0}},
        {"175",
         &MrvnEdge_DoStrikeAndWanderMissilesSkill,
         9,
         33,
         false,
         kMissileA,
         {kCasterX, kCasterY},
         {1100, 1060},
         0,
         0,
         wander,
         {62, 63, 0, 1, 2, 3, 4, 5, 6}},
        {"182", &MrvnEdge_DoFrontWallSkill, 1, 0x8020, true, kMissileA, {0, 0}, {1058, 1060}, 0, 2, nullptr, {0}},
    };
    for (const Case& c : cases) {
        world().ClearCalls();
        // Reset before each case so every entry sees the wolf as its path target.
        pathTarget_ = wolf;
        // Level 4 rather than the default 3, so the skillLevel field is shown to come from the
        // argument and not from the caster's skill.
        ASSERT_EQ(Run(c.entry, 4), 1) << c.what;
        ASSERT_EQ(Made().size(), c.count) << c.what;
        for (size_t i = 0; i < c.count; ++i) {
            const MissileCreateRecord& r = Made()[i];
            EXPECT_EQ(r.flags, c.flags) << c.what;
            EXPECT_EQ(r.owner, caster_) << c.what;
            EXPECT_EQ(r.source, c.withSource ? caster_ : nullptr) << c.what;
            EXPECT_EQ(r.target, nullptr) << c.what;
            EXPECT_EQ(r.missileClass, c.missileClass) << c.what;
            EXPECT_EQ((Point{r.x, r.y}), c.start) << c.what;
            EXPECT_EQ(r.levelValue, 0) << c.what;
            EXPECT_EQ(r.skillId, kSkill) << c.what;
            EXPECT_EQ(r.skillLevel, 4) << c.what;
            EXPECT_EQ(r.valueWord, c.valueWord) << c.what;
            EXPECT_EQ(r.parameter, c.parameter) << c.what;
            EXPECT_EQ(r.callback, c.callback) << c.what;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(r.callbackArgument), c.arguments[i]) << c.what << " " << i;
        }
        // Only the first record's target is compared, since later missiles of a volley or ring
        // have targets of their own.
        EXPECT_EQ((Point{Made()[0].targetX, Made()[0].targetY}), c.target) << c.what;
    }
}

// ---- 8: the wall through the target ------------------------------------------------------------------

TEST_F(MissileSkills, WallFlagsByTheMiddleCount) {
    constexpr uint32_t E = kMissileFlagsWallEnd, M = kMissileFlagsWallMiddle;
    // Six missiles in each case, so each flags vector has six entries.
    world().SetSkillCalc(kSkill, kCalc1, 6);
    struct Case {
        int32_t calc3;
        std::vector<uint32_t> flags;
    };
    const Case cases[] = {
        {0, {M, M, M, M, M, M}},                            // calc 3 of 0 means the whole length
        {4, {E, M, M, M, M, E}},                            // the length less two: first and last at the ends
        {2, {E, E, M, M, E, E}}, {1, {E, E, M, E, E, E}},   // an odd remainder leaves the extra end at the far side
        {9, {M, M, M, M, M, M}},                            // above the length: every missile is a middle one
    };
    for (const Case& c : cases) {
        world().ClearCalls();
        // Calc 3 is the number of middle missiles. The rest are ends split between the two sides,
        // for example 6 - 1 = 5 ends as 2 before and 3 after.
        world().SetSkillCalc(kSkill, kCalc3, c.calc3);
        ASSERT_EQ(Run(&MrvnEdge_DoMissileWallSkill), 1);
        EXPECT_EQ(FlagsOf(Made()), c.flags) << c.calc3;
    }
}

TEST_F(MissileSkills, TheWallIsALineCentredOnTheTargetWithItsValueClassAndBonus) {
    // Calc 1 gives five missiles, calc 2 is the value word of every record, and calc 4 becomes
    // stat 25 on each created unit.
    world().SetSkillCalc(kSkill, kCalc1, 5);
    world().SetSkillCalc(kSkill, kCalc2, 44);
    world().SetSkillCalc(kSkill, kCalc4, 7);
    target_ = {1100, 1040};   // right of and above the caster: the step is (1, -1)
    // Cleared first so the check after the run proves the entry set the acted flag itself.
    caster_->flags = 0;
    ASSERT_EQ(Run(&MrvnEdge_DoMissileWallSkill), 1);
    EXPECT_NE(caster_->flags & kUnitFlagActedThisFrame, 0u);
    // Five points centred on the target, stepping (1, -1) from offset -2 to +2. For example, the
    // first is (1100 - 2, 1040 + 2) = (1098, 1042).
    EXPECT_EQ(Targets(Made()),
              (std::vector<Point>{{1098, 1042}, {1099, 1041}, {1100, 1040}, {1101, 1039}, {1102, 1038}}));
    for (const MissileCreateRecord& r : Made()) {
        EXPECT_EQ(r.valueWord, 44);
        EXPECT_EQ(r.missileClass, kMissileA);   // the host's answer 1 keeps missile A
        EXPECT_EQ(r.source, caster_);
        EXPECT_EQ((Point{r.x, r.y}), (Point{0, 0}));
    }
    // The step routine receives target minus caster: 1100 - 1050 = 50 and 1040 - 1060 = -20.
    EXPECT_EQ(world().Calls(acc::D2GAME_Off9E490).last(), (Words{50, static_cast<uint32_t>(-20)}));
    // All five requests became units, and each carries calc 4.
    ASSERT_EQ(world().created().size(), 5u);
    for (const auto& made : world().created()) EXPECT_EQ(D2COMMON_GetUnitStat(made.unit, 25, 0), 7);

    // Any other answer takes missile B while one is set; 0xFFFF is none.
    wallKind_ = 0;
    // A slot B of kMissileB is used as it is, while 0xFFFF in slot B falls back to missile A.
    for (const auto& [b, expected] : {std::pair{kMissileB, kMissileB}, std::pair{0xFFFF, kMissileA}}) {
        world().ClearCalls();
        record_->serverMissiles[1] = static_cast<int16_t>(b);
        ASSERT_EQ(Run(&MrvnEdge_DoMissileWallSkill), 1);
        EXPECT_EQ(Made().at(0).missileClass, expected);
    }

    // Without a target point: 1, nothing made; without a path: 0.
    world().ClearCalls();
    hasTarget_ = false;
    // Without a target point the entry still answers 1 and makes nothing, but without a path it
    // answers 0.
    EXPECT_EQ(Run(&MrvnEdge_DoMissileWallSkill), 1);
    EXPECT_TRUE(Made().empty());
    caster_->path = nullptr;
    EXPECT_EQ(Run(&MrvnEdge_DoMissileWallSkill), 0);
}

// ---- 48: the timed missile ----------------------------------------------------------------------

TEST_F(MissileSkills, TheTimedMissileFiresAtMostOncePerInterval) {
    world().game()->frame = 1000;
    // The flag is set beforehand to show that this entry clears it where other entries set it.
    caster_->flags |= kUnitFlagActedThisFrame;
    ASSERT_EQ(Run(&MrvnEdge_DoTimedMissileSkill), 1);
    EXPECT_EQ(caster_->flags & kUnitFlagActedThisFrame, 0u);   // cleared, not set
    EXPECT_EQ(D2COMMON_GetSkillTargetX(own_), 1004);           // frame + (5 - 1)
    ASSERT_EQ(world().created().size(), 1u);
    // 43 is the hit bonus at level 3, that is 40 + 3.
    EXPECT_EQ(D2COMMON_GetUnitStat(world().created()[0].unit, 119, 0), 43);

    // Frames 1001 to 1004 are within the interval; 1005 fires again.
    for (uint32_t frame = 1001; frame <= 1004; ++frame) {
        world().game()->frame = frame;
        // The skill's target X holds 1004, so frames 1001 to 1004 answer 0 and create nothing.
        EXPECT_EQ(Run(&MrvnEdge_DoTimedMissileSkill), 0) << frame;
    }
    EXPECT_EQ(Made().size(), 1u);
    world().game()->frame = 1005;
    EXPECT_EQ(Run(&MrvnEdge_DoTimedMissileSkill), 1);
    EXPECT_EQ(Made().size(), 2u);
    // 1005 + (5 - 1).
    EXPECT_EQ(D2COMMON_GetSkillTargetX(own_), 1009);
}

TEST_F(MissileSkills, TheTimedMissileRefusals) {
    struct Case {
        const char* what;
        int32_t hostInterval, spawnClass;
        bool hasSkill, hasTarget;
        int32_t result;
    };
    const Case cases[] = {
        {"an interval of 2 fires", 2, 12, true, true, 1},
        {"a host interval of 1 refuses", 1, 12, true, true, 0},
        {"a host interval of 0 refuses", 0, 12, true, true, 0},
        {"a negative interval refuses", -5, 12, true, true, 0},
        {"spawn class 0 is one", 5, 0, true, true, 1},
        {"a negative spawn class refuses", 5, -1, true, true, 0},
        {"the skill not on the caster", 5, 12, false, true, 0},
        {"no target point", 5, 12, true, false, 0},
    };
    for (const Case& c : cases) {
        world().ClearCalls();
        // Clearing the stored frame makes each case start with no interval pending from the one
        // before.
        D2COMMON_SetSkillTargetX(own_, 0);
        hostInterval_ = c.hostInterval;
        spawnClass_ = c.spawnClass;
        hasTarget_ = c.hasTarget;
        // Calls the plain function rather than the edge. Skill 61 exists as a record but is not on
        // the caster, which drives the "not on the caster" case.
        EXPECT_EQ(DoTimedMissileSkill(world().game(), caster_, c.hasSkill ? kSkill : 61, 3), c.result) << c.what;
        // Each case that answers 1 makes exactly one missile, and each that answers 0 makes none.
        EXPECT_EQ(Made().size(), static_cast<size_t>(c.result)) << c.what;
    }
    // State 12 releases through the host whether or not the missile flies.
    world().SetState(caster_, 12, true);
    D2COMMON_SetSkillTargetX(own_, 0);
    hostInterval_ = 5;
    hasTarget_ = true;
    // The first run fires and stores frame + 4. The second runs at the same frame, inside the
    // interval, and answers 0. The host's release call with (caster, game, 1) is made both times.
    for (int32_t expected : {1, 0}) {
        world().ClearCalls();
        EXPECT_EQ(Run(&MrvnEdge_DoTimedMissileSkill), expected);
        EXPECT_EQ(world().Calls(acc::D2GAME_OffE2480).last(), (Words{ToWord(caster_), ToWord(world().game()), 1}));
    }
}

// ---- 139 and 143 ------------------------------------------------------------------------------

TEST_F(MissileSkills, TheOffsetMissileIsToldTheCastersOffset) {
    // Caster at (1050, 1060): target x - caster x = 20 and caster y - target y = 40. These are the
    // two values the launched missile is told.
    target_ = {1070, 1020};
    ASSERT_EQ(Run(&MrvnEdge_DoOffsetMissileSkill, 2), 1);
    // The launch takes the spawn class 12 as its missile, level 2, and zeros for the other five
    // values.
    EXPECT_EQ(world().Calls(acc::D2GAME_OffA28F0).last(),
              (Words{ToWord(world().game()), 12, ToWord(caster_), kSkill, 2, 0, 0, 0, 0, 0}));
    Unit* missile = launched_.at(0);
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10637).last(), (Words{ToWord(missile), 40}));   // caster y - target y
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10019).last(), (Words{ToWord(missile), 20}));   // target x - caster x
    for (const auto& [what, setUp] : std::initializer_list<std::pair<const char*, std::function<void()>>>{
             {"spawn class 0", [this] { spawnClass_ = 0; }},
             {"no target", [this] { hasTarget_ = false; }},
             {"no missile", [this] { launchFails_ = true; }}}) {
        // Resets all three fields before each case's own change, so exactly one cause of refusal
        // is active at a time.
        spawnClass_ = 12, hasTarget_ = true, launchFails_ = false;
        setUp();
        world().ClearCalls();
        EXPECT_EQ(Run(&MrvnEdge_DoOffsetMissileSkill), 0) << what;
        // No call to Ord10019 shows the entry gave up before telling any missile its offset.
        EXPECT_TRUE(world().Calls(acc::D2COMMON_Ord10019).calls().empty()) << what;
    }
}

TEST_F(MissileSkills, TheSeededMissileTakesTheNextSkillSeedOrRunsTheHostsEntry) {
    // Do function 143 makes the entry run its own path. Any other number sends it to the host's
    // entry 143, as the second half of this test shows.
    record_->doFunction = 143;
    world().SetSkillCalc(kSkill, kCalc1, 17);
    caster_->skillSeed = 0x00312345;
    // The expected seed is the next value in the sequence from the caster's skill seed. The entry
    // stores it in both seedLow and skillSeed.
    const uint32_t seed = NextSequenceValue(0x00312345);
    ASSERT_EQ(Run(&MrvnEdge_DoSeededMissileSkill, 4), 1);
    EXPECT_EQ(caster_->seedLow, seed);
    EXPECT_EQ(static_cast<uint32_t>(caster_->skillSeed), seed);
    // Off93D60 gets the seed, missile A, the caster's position, the skill, level 4 and calc 1 of
    // 17.
    EXPECT_EQ(world().Calls(acc::D2GAME_Off93D60).last(), (Words{0, seed, 0, ToWord(world().game()), ToWord(caster_),
                                                                 kMissileA, kCasterX, kCasterY, kSkill, 4, 17}));

    record_->doFunction = 12;
    // The host's entry 143 is replaced by a lambda returning 77, which comes back unchanged and
    // with the original four arguments.
    auto& host = MRVN_STAND_IN(world(), D2GAME_SkillDoEntry143,
                               [](GameInstance*, Unit*, int32_t, int32_t) -> int32_t { return 77; });
    world().ClearCalls();
    EXPECT_EQ(Run(&MrvnEdge_DoSeededMissileSkill, 4), 77);
    EXPECT_EQ(host.last(), (Words{ToWord(world().game()), ToWord(caster_), kSkill, 4}));
    EXPECT_TRUE(world().Calls(acc::D2GAME_Off93D60).calls().empty());
}

// ---- 148: missile A by class ---------------------------------------------------------------------

TEST_F(MissileSkills, TheClassMissileIsMissileAMovedByTheCastersClass) {
    Unit* wolf = world().AddMonster(40);
    pathTarget_ = wolf;
    // Missile A is 20, so each case's expected missile shows how the caster's class moves it.
    record_->serverMissiles[0] = 20;
    struct Case {
        const char* what;
        int32_t type, monsterClass;
        uint8_t dataByte;
        int32_t missile;
    };
    // Classes 968, 969, 1106 and 1107 give 20, 21, 22 and 23 whatever their byte. Class 500 adds
    // its byte: 20 + 5 = 25. A player keeps 20.
    const Case cases[] = {
        {"a player", kUnitPlayer, 0, 0, 20},       {"class 968", kUnitMonster, 968, 9, 20},
        {"class 969", kUnitMonster, 969, 9, 21},   {"class 1106", kUnitMonster, 1106, 9, 22},
        {"class 1107", kUnitMonster, 1107, 9, 23}, {"another class", kUnitMonster, 500, 5, 25},
    };
    for (const Case& c : cases) {
        Unit* caster = caster_;
        if (c.type == kUnitMonster) {
            caster = world().AddMonster(c.monsterClass);
            MonsterDataOf(caster)->classMissileOffset = c.dataByte;
            world().Place(caster, room_, kCasterX, kCasterY);
        }
        world().ClearCalls();
        // Called directly because the caster changes per case. A fresh monster is placed for each
        // case.
        ASSERT_EQ(DoClassMissileSkill(world().game(), caster, kSkill, 2), 1) << c.what;
        EXPECT_EQ(
            world().Calls(acc::D2GAME_OffA28F0).last(),
            (Words{ToWord(world().game()), static_cast<uint32_t>(c.missile), ToWord(caster), kSkill, 2, 0, 0, 0, 0, 0}))
            << c.what;
        EXPECT_NE(caster->flags & kUnitFlagActedThisFrame, 0u) << c.what;
    }
    // Flag 2 of the record takes the second routine, with ten values.
    record_->flags = 2;
    world().ClearCalls();
    ASSERT_EQ(Run(&MrvnEdge_DoClassMissileSkill, 2), 1);
    EXPECT_EQ(world().Calls(acc::D2GAME_OffA1880).last(),
              (Words{20, 0, ToWord(caster_), ToWord(world().game()), 20, kSkill, 2, 0, 0, 0}));
    EXPECT_TRUE(world().Calls(acc::D2GAME_OffA28F0).calls().empty());

    // No target, the caster as its own target, or an id past the missiles: 0, not acted.
    for (const auto& [what, target, missileA] : {std::tuple<const char*, Unit*, int16_t>{"no target", nullptr, 20},
                                                 {"itself", caster_, 20},
                                                 {"past the missiles", wolf, 100},
                                                 {"none", wolf, -1}}) {
        pathTarget_ = target;
        record_->serverMissiles[0] = missileA;
        // Flags are cleared so the check below shows a refusal here leaves the caster unmarked.
        caster_->flags = 0;
        world().ClearCalls();
        EXPECT_EQ(Run(&MrvnEdge_DoClassMissileSkill), 0) << what;
        EXPECT_EQ(caster_->flags, 0u) << what;
    }
}

// ---- 154: the weapon's missile ---------------------------------------------------------------------

TEST_F(MissileSkills, TheWeaponMissileByItemType) {
    // Calc 1 becomes stat 25 on the launched missile, and calc 2 (-4) is passed to Ord10637.
    world().SetSkillCalc(kSkill, kCalc1, 30);
    world().SetSkillCalc(kSkill, kCalc2, -4);
    weapon_ = world().AddItem("xbow");
    struct Case {
        int32_t type, missile;
    };
    // Types 1, 37 and 371 take missile C, 36 takes B, and 27 takes A. Each launch ends with a 1.
    const Case cases[] = {{1, kMissileC}, {37, kMissileC}, {371, kMissileC}, {36, kMissileB}, {27, kMissileA}};
    for (const Case& c : cases) {
        weaponType_ = c.type;
        world().ClearCalls();
        ASSERT_EQ(Run(&MrvnEdge_DoWeaponMissileSkill), 1) << c.type;
        EXPECT_EQ(world().Calls(acc::D2GAME_OffA28F0).last(),
                  (Words{ToWord(world().game()), static_cast<uint32_t>(c.missile), ToWord(caster_), kSkill, 3, 0, 0, 0,
                         0, 1}))
            << c.type;
        Unit* missile = launched_.back();
        EXPECT_EQ(D2COMMON_GetUnitStat(missile, 25, 0), 30) << c.type;
        EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10637).last(), (Words{ToWord(missile), static_cast<uint32_t>(-4)}));
    }
    // No weapon, the skill not on the caster, a missile 0: nothing launched.
    weapon_ = nullptr;
    world().ClearCalls();
    EXPECT_EQ(Run(&MrvnEdge_DoWeaponMissileSkill), 0);
    weapon_ = world().AddItem("xbow");
    EXPECT_EQ(DoWeaponMissileSkill(world().game(), caster_, 61, 3), 0);
    // Type 27 would choose missile A, so setting that slot to 0 drives the "missile 0" refusal.
    record_->serverMissiles[0] = 0;
    weaponType_ = 27;
    EXPECT_EQ(Run(&MrvnEdge_DoWeaponMissileSkill), 0);
    // Since the last ClearCalls, none of the three refusals reached the launch routine.
    EXPECT_TRUE(world().Calls(acc::D2GAME_OffA28F0).calls().empty());

    // A monster's missile is that of its skill slot's mode.
    Unit* archer = world().AddMonster(300);
    world().GiveSkill(archer, kSkill, 1);
    MonsterClassRecord* stats = GetMonStatsRecord(300);
    stats->skills[2] = kSkill;
    stats->skillModes[2] = 4;
    stats->missiles[0] = 44;
    world().ClearCalls();
    ASSERT_EQ(DoWeaponMissileSkill(world().game(), archer, kSkill, 1), 1);
    EXPECT_EQ(world().Calls(acc::D2GAME_OffA28F0).last().at(1), 44u);
    EXPECT_TRUE(world().Calls(acc::D2GAME_Off372C0).calls().empty());
}

// ---- rings ---------------------------------------------------------------------------------------

TEST_F(MissileSkills, RingsAroundTheCasterAndTheTarget) {
    // Calc 2 of 4 splits the 64 directions into steps of 16. Calc 3 of 10 is added to the level
    // value 6, giving 16.
    world().SetSkillCalc(kSkill, kCalc2, 4);
    world().SetSkillCalc(kSkill, kCalc3, 10);
    Unit* wolf = world().AddMonster(40);
    world().Place(wolf, room_, 1120, 1130);

    // 159: calc 2 directions around the caster, the level value plus calc 3.
    ASSERT_EQ(Run(&MrvnEdge_DoMissileRingSkill, 2), 1);
    EXPECT_EQ(Directions(Made()), (std::vector<int32_t>{0, 16, 32, 48}));
    EXPECT_EQ(Made()[0].levelValue, 16);
    EXPECT_EQ((Point{Made()[0].x, Made()[0].y}), (Point{kCasterX, kCasterY}));
    // Entry 159 does not show its missiles to the clients, unlike 183.
    EXPECT_TRUE(shown_.empty());

    // 183: 64 around the path target, shown to the clients; the caster without one.
    for (const auto& [target, centre] :
         {std::pair<Unit*, Point>{wolf, {1120, 1130}}, std::pair<Unit*, Point>{nullptr, {kCasterX, kCasterY}}}) {
        world().ClearCalls();
        shown_.clear();
        pathTarget_ = target;
        ASSERT_EQ(Run(&MrvnEdge_DoFullRingSkill, 2), 1);
        ASSERT_EQ(Made().size(), 64u);
        EXPECT_EQ((Point{Made()[5].x, Made()[5].y}), centre);
        EXPECT_EQ(shown_.size(), 64u);
    }

    // 159 refuses a missile A that is not one, after marking the caster.
    world().ClearCalls();
    // 150 is past the 100 missile records. The entry sets the acted flag before it refuses.
    record_->serverMissiles[0] = 150;
    caster_->flags = 0;
    EXPECT_EQ(Run(&MrvnEdge_DoMissileRingSkill), 0);
    EXPECT_NE(caster_->flags & kUnitFlagActedThisFrame, 0u);
    EXPECT_TRUE(Made().empty());
}

TEST_F(MissileSkills, TheStrikeRingCarriesTheHitsElementValue) {
    Unit* wolf = world().AddMonster(40);
    world().Place(wolf, room_, 1120, 1130);
    pathTarget_ = wolf;
    // Parameter 2 of 8 gives eight directions in steps of 64 / 8 = 8.
    record_->parameters[2] = 8;
    world().SetSkillCalc(kSkill, kCalc1, 25);
    // Every PrepareSkillDamage step fills the damage record with 1000 and 3, the inputs of the
    // value the ring missiles carry.
    world().OnDamageStep("PrepareSkillDamage", [](DamageRecord* r) {
        r->field28 = 1000;
        r->poisonLength = 3;
    });
    struct Case {
        int32_t length, value;
    };
    // 1000 x (3 / 7) in single precision is 428.57...; a length of 0 keeps +0x28.
    for (const Case& c : {Case{7, 428}, Case{0, 1000}, Case{-3, -1000}}) {
        world().ClearCalls();
        length_ = c.length;
        const size_t before = world().created().size();
        ASSERT_EQ(Run(&MrvnEdge_DoStrikeAndRingSkill, 2), 1);
        // The hit's damage steps come in this order. The ring missiles' value is taken from the
        // second PrepareSkillDamage.
        EXPECT_EQ(world().DamageStepNames(), (std::vector<std::string>{"AddSkillDamage", "PrepareSkillDamage",
                                                                       "ApplySkillHit", "PrepareSkillDamage"}));
        EXPECT_EQ(world().damageSteps().at(1).args.at(1), 64u);   // the source weight
        ASSERT_EQ(Directions(Made()), (std::vector<int32_t>{0, 8, 16, 24, 32, 40, 48, 56}));
        EXPECT_EQ((Point{Made()[0].x, Made()[0].y}), (Point{1120, 1130}));
        // 6 is the level value for level 2.
        EXPECT_EQ(Made()[0].levelValue, 6);
        for (Unit* made : MadeSince(world(), before)) {
            EXPECT_EQ(D2COMMON_GetUnitStat(made, 57, 0), c.value) << c.length;
            EXPECT_EQ(D2COMMON_GetUnitStat(made, 58, 0), c.value) << c.length;
        }
    }
    // The caster carries stat 336 = calc 1 for six frames.
    StatList* list = D2COMMON_GetStatListByFlags(caster_, 4);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->expiryFrame, static_cast<int32_t>(kFrame + 6));
    EXPECT_EQ(D2COMMON_GetStatListStat(list, 336, 0), 25);

    // Without a path target: 0 before any hit.
    world().ClearCalls();
    pathTarget_ = nullptr;
    // The refusal comes before any damage step, so none are logged.
    EXPECT_EQ(Run(&MrvnEdge_DoStrikeAndRingSkill), 0);
    EXPECT_TRUE(world().damageSteps().empty());
}

TEST(MissileSkillValues, SinglePrecisionValuesAreTruncatedAndHeldToInt32) {
    struct Case {
        float value;
        int32_t expected;
    };
    // Fractions truncate toward zero, values beyond int32 saturate at its bounds, and NaN gives 0.
    const Case cases[] = {
        {2.9f, 2},
        {-2.9f, -2},
        {3.0e9f, std::numeric_limits<int32_t>::max()},
        {-3.0e9f, std::numeric_limits<int32_t>::min()},
        {2147483520.0f, 2147483520},   // the largest float below 2^31
        {-2147483648.0f, std::numeric_limits<int32_t>::min()},
        {std::numeric_limits<float>::infinity(), std::numeric_limits<int32_t>::max()},
        {std::nanf(""), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(TruncateToInt32(c.value), c.expected) << c.value;
}

// ---- 171 and 172: the finishers ------------------------------------------------------------------------

TEST_F(MissileSkills, FinishersActOnlyAtProgressLevelsOneToThree) {
    // Counts 3, 5 and 7 for progress levels 1, 2 and 3.
    world().SetSkillCalc(kSkill, kProgressCalcs[0], 3);
    world().SetSkillCalc(kSkill, kProgressCalcs[1], 5);
    world().SetSkillCalc(kSkill, kProgressCalcs[2], 7);
    Unit* wolf = world().AddMonster(40);
    world().Place(wolf, room_, 1050, 1100);   // straight below the caster: the wall runs along x
    pathTarget_ = wolf;
    // No progress list at all answers 0 too.
    EXPECT_EQ(Run(&MrvnEdge_DoFinisherWallSkill), 0);
    struct Case {
        int32_t progress;
        int32_t result;
        size_t count;
    };
    // Progress 0, 4 and -1 answer 0 for both entries. Levels 1 to 3 answer 1 and take their count
    // from the matching progress calc.
    const Case cases[] = {{0, 0, 0}, {4, 0, 0}, {-1, 0, 0}, {1, 1, 3}, {2, 1, 5}, {3, 1, 7}};
    for (const Case& c : cases) {
        SetProgress(c.progress);
        for (Entry entry : {&MrvnEdge_DoFinisherWallSkill, &MrvnEdge_DoFinisherRingSkill}) {
            world().ClearCalls();
            EXPECT_EQ(Run(entry), c.result) << c.progress;
            // Only the wall's count is checked here. The ring's count is its number of directions,
            // checked below.
            if (entry == &MrvnEdge_DoFinisherWallSkill) {
                EXPECT_EQ(Made().size(), c.count) << c.progress;
            }
        }
    }
    // The wall at progress 3: seven points across the line, flags, value word and start.
    SetProgress(3);
    world().ClearCalls();
    ASSERT_EQ(Run(&MrvnEdge_DoFinisherWallSkill), 1);
    int32_t x = 0, y = 0, sx = 0, sy = 0;
    // The expected start and step come from the same helper, called with the caster, the wolf and
    // the count 7.
    GetPerpendicularLineStart(kCasterX, kCasterY, 1050, 1100, &x, &y, &sx, &sy, 7);
    ASSERT_EQ(Made().size(), 7u);
    for (int32_t i = 0; i < 7; ++i) {
        EXPECT_EQ((Point{Made()[i].targetX, Made()[i].targetY}), (Point{x + sx * i, y + sy * i}));
        // Every missile of this wall is an end missile with value word 1 and the spawn class 12.
        EXPECT_EQ(Made()[i].flags, kMissileFlagsWallEnd);
        EXPECT_EQ(Made()[i].valueWord, 1);
        EXPECT_EQ(Made()[i].missileClass, 12);
        EXPECT_EQ((Point{Made()[i].x, Made()[i].y}), (Point{kCasterX, kCasterY}));
    }
    EXPECT_EQ(Targets(Made()).front().y, 1100);
    // The ring: the progress count around the target, the class's level value.
    world().ClearCalls();
    ASSERT_EQ(Run(&MrvnEdge_DoFinisherRingSkill, 2), 1);
    EXPECT_EQ(Directions(Made()).size(), 8u);   // 64 / 7 = 9: 0, 9, ... 63
    EXPECT_EQ((Point{Made()[0].x, Made()[0].y}), (Point{1050, 1100}));
    // 6 is the level value for level 2.
    EXPECT_EQ(Made()[0].levelValue, 6);
    // A negative spawn class refuses.
    spawnClass_ = -1;
    EXPECT_EQ(Run(&MrvnEdge_DoFinisherWallSkill), 0);
}

TEST_F(MissileSkills, OnlySkill265GivesTheFinisherMissilesTheHitsValue) {
    SkillRecord* finisher = GetSkillRecord(265);
    // Skill 265 gets a copy of skill 60's record with its own id, so the two differ only by
    // number.
    std::memcpy(static_cast<void*>(finisher), record_, sizeof(SkillRecord));
    finisher->id = 265;
    for (int32_t skill : {kSkill, 265}) world().SetSkillCalc(skill, kProgressCalcs[0], 2);
    // Set on both records because SetProgress writes only record_, and the copy was taken before
    // any aura state was set.
    record_->auraState = finisher->auraState = 120;
    record_->auraStats[0] = finisher->auraStats[0] = 350;
    SetProgress(1);
    caster_->path->targetX = 1050, caster_->path->targetY = 1000;   // no target unit: the path's point
    // The 265 value works out as 90 × 2 / 4 = 45, from the record's 90, the poisonLength of 2 and
    // this length of 4.
    length_ = 4;
    world().OnDamageStep("PrepareSkillDamage", [](DamageRecord* r) {
        r->field28 = 90;
        r->poisonLength = 2;
    });
    for (const auto& [skill, value] : {std::pair{kSkill, 0}, std::pair{265, 45}}) {
        for (Entry entry : {&MrvnEdge_DoFinisherWallSkill, &MrvnEdge_DoFinisherRingSkill}) {
            world().ClearCalls();
            const size_t before = world().created().size();
            ASSERT_EQ(entry(world().game(), caster_, skill, 3), 1) << skill;
            // Only skill 265 runs a damage step, one per entry. Skill 60's missiles keep 0.
            EXPECT_EQ(world().damageSteps().size(), skill == 265 ? 1u : 0u) << skill;
            ASSERT_FALSE(MadeSince(world(), before).empty());
            for (Unit* made : MadeSince(world(), before)) {
                EXPECT_EQ(D2COMMON_GetUnitStat(made, 57, 0), value) << skill;
                EXPECT_EQ(D2COMMON_GetUnitStat(made, 58, 0), value) << skill;
            }
        }
    }
    // The fifth argument of the step is the target unit, which is 0 because the wall aimed at the
    // path's point.
    EXPECT_EQ(world().damageSteps().at(0).args.at(4), 0u);   // no target unit
}

// ---- 182: the wall in front of the caster -------------------------------------------------------------

TEST_F(MissileSkills, TheFrontWallStandsAcrossTheDirectionAheadOfTheCaster) {
    // A calc 1 of 0 still gives a parameter of 1. Calc 3 of 4 gives four missiles.
    world().SetSkillCalc(kSkill, kCalc1, 0);   // the parameter is at least 1
    world().SetSkillCalc(kSkill, kCalc3, 4);
    target_ = {1150, 1060};   // straight to the right
    ASSERT_EQ(Run(&MrvnEdge_DoFrontWallSkill), 1);
    // Centre 4 / 2 + 8 = 10 ahead; the wall runs along y.
    int32_t x = 0, y = 0, sx = 0, sy = 0;
    // The centre 4 / 2 + 8 = 10 ahead of the caster is (1060, 1060), and the line runs across it.
    GetPerpendicularLineStart(kCasterX, kCasterY, 1060, 1060, &x, &y, &sx, &sy, 4);
    EXPECT_EQ(Targets(Made()),
              (std::vector<Point>{{x, y}, {x + sx, y + sy}, {x + 2 * sx, y + 2 * sy}, {x + 3 * sx, y + 3 * sy}}));
    EXPECT_EQ(x, 1060);
    for (const MissileCreateRecord& r : Made()) EXPECT_EQ(r.parameter, 1);

    // A monster runs the table's entry 19 instead.
    Unit* wolf = world().AddMonster(40);
    world().Place(wolf, room_, kCasterX, kCasterY);
    // Slot 19 is swapped for Entry19StandIn and restored after the call, so later tests see the
    // installed entry.
    SkillFunction** table = reinterpret_cast<SkillFunction**>(BoundAddress(acc::D2GAME_SkillDoFunctionTable));
    SkillFunction* const kept = table[19];
    table[19] = &Entry19StandIn;
    world().ClearCalls();
    // The monster's result 43 is entry 19's answer at level 3, and the wall makes nothing.
    EXPECT_EQ(DoFrontWallSkill(world().game(), wolf, kSkill, 3), 43);
    EXPECT_TRUE(Made().empty());
    table[19] = kept;

    // Refusals before anything is made: no active skill, missile A none, no target.
    world().SetActiveSkill(caster_, nullptr);
    EXPECT_EQ(Run(&MrvnEdge_DoFrontWallSkill), 0);
    world().SetActiveSkill(caster_, own_);
    record_->serverMissiles[0] = -1;
    EXPECT_EQ(Run(&MrvnEdge_DoFrontWallSkill), 0);
    record_->serverMissiles[0] = kMissileA;
    hasTarget_ = false;
    EXPECT_EQ(Run(&MrvnEdge_DoFrontWallSkill), 0);
    EXPECT_TRUE(Made().empty());
}

// ---- 184: the spiral ------------------------------------------------------------------------------

TEST_F(MissileSkills, TheSpiralFiresTheDirectionsItsSequenceLeaves) {
    Unit* wraith = world().AddMonster(600);
    world().Place(wraith, room_, 1100, 1100);
    // The spiral's sequence starts from the AI control's state18, which each case sets.
    MonsterAiControl* ai = MonsterDataOf(wraith)->aiControl;
    struct Case {
        uint32_t seed;
        std::vector<int32_t> fired;
    };
    // Each skip jumps 6 ahead and costs 6 of the 64; the first two draw a
    // negative value (bit 31 set) at once, which always skips.
    const Case cases[] = {
        {0x12345, {30, 31, 32, 33, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 61, 62, 63,
                   0,  1,  2,  3,  4,  11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27}},
        {77, {14, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 37, 38, 39, 40, 41, 42, 43, 44, 51,
              52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 5,  6,  7,  8,  9,  10, 11, 12, 13}},
        {0x7FE01234, {62, 63, 0,  1,  2,  3,  4,  5,  12, 13, 14, 15, 16, 17, 18, 19, 26,
                      27, 28, 29, 30, 31, 32, 33, 40, 41, 42, 43, 44, 45, 46, 47, 54, 55}},
    };
    for (const Case& c : cases) {
        world().ClearCalls();
        shown_.clear();
        // Set before every run, so each case starts its own sequence.
        ai->state18 = static_cast<int32_t>(c.seed);
        ASSERT_EQ(DoSpiralMissileSkill(world().game(), wraith, kSkill, 3), 1);
        EXPECT_EQ(Directions(Made()), c.fired) << std::hex << c.seed;
        // Every fired missile is also shown to the clients.
        EXPECT_EQ(shown_.size(), c.fired.size());
        EXPECT_EQ(Made().at(0).missileClass, kMissileA);
        EXPECT_EQ(Made().at(0).flags, kMissileFlagsPlain);
        EXPECT_EQ((Point{Made()[0].x, Made()[0].y}), (Point{1100, 1100}));
    }
    // Never more than the budget, whatever the sequence; failed creations still spend it.
    for (uint32_t seed = 0; seed < 4000; seed += 13) {
        world().ClearCalls();
        // The seeds are spread by multiplication. With the world allowing only 10 missiles, the
        // requests still number between 34 and 64, which shows failed creations are recorded and
        // counted against the 64.
        ai->state18 = static_cast<int32_t>(seed * 0x9E3779B1u);
        world().LimitMissiles(10);
        ASSERT_EQ(DoSpiralMissileSkill(world().game(), wraith, kSkill, 3), 1);
        EXPECT_LE(Made().size(), 64u);
        EXPECT_GE(Made().size(), 34u);   // five skips at most
        // Restored inside the loop so the checks after it are not capped.
        world().LimitMissiles(1 << 30);
    }
    // AI kind 8 takes missile B; players are refused.
    ai->state14 = 8;
    world().ClearCalls();
    ASSERT_EQ(DoSpiralMissileSkill(world().game(), wraith, kSkill, 3), 1);
    EXPECT_EQ(Made().at(0).missileClass, kMissileB);
    EXPECT_EQ(Run(&MrvnEdge_DoSpiralMissileSkill), 0);
}

// ---- 186: the circle ------------------------------------------------------------------------------

TEST_F(MissileSkills, CirclePointsAroundTheTarget) {
    // Calc 1 is the count and calc 2 the radius. Four missiles start 10 from the target, a quarter
    // turn apart.
    world().SetSkillCalc(kSkill, kCalc1, 4);
    world().SetSkillCalc(kSkill, kCalc2, 10);
    target_ = {1100, 1200};
    ASSERT_EQ(Run(&MrvnEdge_DoCircleMissileSkill), 1);
    std::vector<Point> starts;
    for (const MissileCreateRecord& r : Made()) {
        starts.push_back({r.x, r.y});
        // Circle missiles carry no target point. Their starts alone place them.
        EXPECT_EQ((Point{r.targetX, r.targetY}), (Point{0, 0}));
        EXPECT_EQ(r.flags, kMissileFlagsPlain);
    }
    EXPECT_EQ(starts, (std::vector<Point>{{1110, 1200}, {1100, 1210}, {1090, 1200}, {1100, 1190}}));
    EXPECT_EQ(shown_.size(), 4u);

    // Class 1112 by the game's map-event byte: count x 2 or x 3, radius + 3 or + 6.
    Unit* caller = world().AddMonster(1112);
    world().Place(caller, room_, kCasterX, kCasterY);
    struct Case {
        uint8_t value;
        size_t count;
        int32_t radius;
    };
    // A map-event value of 2 doubles the count and adds 3 to the radius: 8 missiles at 13. A value
    // of 3 gives 12 at 16. Values 0, 1 and 4 leave 4 at 10.
    for (const Case& c : {Case{0, 4, 10}, Case{1, 4, 10}, Case{2, 8, 13}, Case{3, 12, 16}, Case{4, 4, 10}}) {
        world().ClearCalls();
        world().game()->mapEventSwitch = c.value;
        ASSERT_EQ(DoCircleMissileSkill(world().game(), caller, kSkill, 3), 1);
        ASSERT_EQ(Made().size(), c.count) << int{c.value};
        EXPECT_EQ((Point{Made()[0].x, Made()[0].y}), (Point{1100 + c.radius, 1200})) << int{c.value};
    }
    // Another class keeps calc 1 and calc 2; no count fires nothing and answers 1.
    world().game()->mapEventSwitch = 3;
    world().ClearCalls();
    // The player caster ignores the map-event value and keeps 4 missiles.
    ASSERT_EQ(Run(&MrvnEdge_DoCircleMissileSkill), 1);
    EXPECT_EQ(Made().size(), 4u);
    world().SetSkillCalc(kSkill, kCalc1, 0);
    world().ClearCalls();
    // A count of 0 makes nothing but still answers 1.
    EXPECT_EQ(Run(&MrvnEdge_DoCircleMissileSkill), 1);
    EXPECT_TRUE(Made().empty());
    // Without a target point the circle is around (0, 0).
    world().SetSkillCalc(kSkill, kCalc1, 1);
    hasTarget_ = false;
    world().ClearCalls();
    ASSERT_EQ(Run(&MrvnEdge_DoCircleMissileSkill), 1);
    // Radius 10 around (0, 0) puts the first start at (10, 0), even though the lambda wrote
    // target_.
    EXPECT_EQ((Point{Made()[0].x, Made()[0].y}), (Point{10, 0}));
}

// ---- the dispatcher hook ------------------------------------------------------------------------------

TEST_F(MissileSkills, TheDispatcherSendsOnly182ToTheFrontWall) {
    world().SetSkillCalc(kSkill, kCalc3, 2);
    // Every number but 182 goes to the host's dispatcher, including 0, neighbouring numbers and
    // -1.
    for (int16_t number : {0, 8, 143, 181, 183, 184, 0x7FFF, -1}) {
        record_->doFunction = number;
        world().ClearCalls();
        // The answer differs per number, so each return proves it was passed through. For -1 this
        // is 0x1000 + 0xFFFF = 0x10FFF.
        hostDispatch_ = 0x1000u + static_cast<uint16_t>(number);
        // The last argument, 0xF1F7, is forwarded to the host untouched, as the logged arguments
        // show.
        EXPECT_EQ(DispatchSkillDoFunction(caster_, world().game(), kSkill, 3, 0xF1F7), hostDispatch_) << number;
        EXPECT_EQ(world().Calls(acc::D2GAME_Off441C0).last(),
                  (Words{ToWord(caster_), ToWord(world().game()), kSkill, 3, 0xF1F7}))
            << number;
        EXPECT_TRUE(Made().empty()) << number;
    }
    record_->doFunction = 182;
    world().ClearCalls();
    // Do function 182 runs the front wall itself, with calc 3 of 2 giving two missiles, and
    // answers 1 without calling the host.
    EXPECT_EQ(DispatchSkillDoFunction(caster_, world().game(), kSkill, 3, 0xF1F7), 1u);
    EXPECT_EQ(Made().size(), 2u);
    EXPECT_TRUE(world().Calls(acc::D2GAME_Off441C0).calls().empty());

    // A null caster, a null game, a skill without a record and skill -1 each answer 0 before any
    // call.
    for (const auto& [caster, game, skill] :
         {std::tuple<Unit*, GameInstance*, uint32_t>{nullptr, world().game(), kSkill},
          {caster_, nullptr, kSkill},
          {caster_, world().game(), 300},
          {caster_, world().game(), static_cast<uint32_t>(-1)}}) {
        world().ClearCalls();
        EXPECT_EQ(DispatchSkillDoFunction(caster, game, skill, 3, 0), 0u);
        EXPECT_TRUE(world().callOrder().empty());
    }
}

TEST_F(MissileSkills, TheDispatchRecordSitsAtItsSite) {
    int found = 0;
    for (const PatchRow& row : PatchRows())
        if (row.target == Code(&MrvnIn_DispatchSkillDoFunction)) {
            ++found;
            EXPECT_EQ(row.module, kD2Game);
            EXPECT_EQ(row.offset, 0x44538u);
            EXPECT_EQ(row.kind, PatchKind::RetargetToBridge);
        }
    EXPECT_EQ(found, 1);
}

TEST_F(MissileSkills, TheHostsCallAtItsSiteRunsIntoTheDispatcherAndBack) {
    // The modules must be loaded before ApplyPatchTable, which answers 1 once the table has been
    // applied.
    LoadGameModules();
    ASSERT_EQ(ApplyPatchTable(), 1);
    for (const auto& [number, expected] :
         {std::pair<int16_t, uint32_t>{182, 1}, std::pair<int16_t, uint32_t>{9, 0x5A5A}}) {
        record_->doFunction = number;
        world().ClearCalls();
        // Sentinel values in the other registers let ExpectCalleeSavedKept see whether the hook
        // disturbed any callee-saved register.
        sim::Regs in = testing::kSentinelRegs;
        // At this site the caster arrives in eax and the other four values on the stack. The
        // result returns in eax: 1 from the front wall, or the host's 0x5A5A for number 9.
        in.eax = ToWord(caster_);
        const sim::CallOutcome out = sim::CallWithRegisters(
            testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0x44538), {ToWord(world().game()), kSkill, 3, 0xF1F7}), in,
            {}, 4);
        EXPECT_EQ(out.regs.eax, expected) << number;
        // Zero bytes removed: the hook leaves the stack arguments for the host's caller to pop.
        EXPECT_EQ(out.bytesRemoved, 0) << number;
        testing::ExpectCalleeSavedKept(out, in, "dispatch", testing::StackCheck::Unchecked);
        if (number == 9) {
            EXPECT_EQ(world().Calls(acc::D2GAME_Off441C0).last(),
                      (Words{ToWord(caster_), ToWord(world().game()), kSkill, 3, 0xF1F7}));
        } else {
            EXPECT_FALSE(Made().empty());
        }
    }
}

// ---- allocation -----------------------------------------------------------------------------------

TEST_F(MissileSkills, ARunOfTheSeventeenEntriesAndTheHookAllocatesNothing) {
    // The fixture is arranged so every entry acts. The wolf is the path target, the caster has a
    // weapon, calcs of 3, and progress 2 with a count of 4. Do function 143 makes the seeded entry
    // run its own path.
    Unit* wolf = world().AddMonster(40);
    world().Place(wolf, room_, 1080, 1090);
    pathTarget_ = wolf;
    weapon_ = world().AddItem("xbow");
    for (int32_t calc : {kCalc1, kCalc2, kCalc3}) world().SetSkillCalc(kSkill, calc, 3);
    world().SetSkillCalc(kSkill, kProgressCalcs[1], 4);
    SetProgress(2);
    record_->doFunction = 143;
    // The spiral refuses players, so slot 184 runs on this monster, which is given the skill.
    Unit* wraith = world().AddMonster(600);
    world().Place(wraith, room_, 1100, 1100);
    world().GiveSkill(wraith, kSkill, 1);
    auto run = [&] {
        for (const Built& built : kBuilt) {
            Unit* caster = built.index == 184 ? wraith : caster_;
            built.function(world().game(), caster, kSkill, 3);
            // Clears the stored frame so the timed missile fires on every run instead of waiting
            // out its interval.
            D2COMMON_SetSkillTargetX(own_, 0);   // the timed missile may fly again
        }
        // Do function 143 sends the dispatcher to the host's routine, so the hook's pass-through
        // path is counted too.
        DispatchSkillDoFunction(caster_, world().game(), kSkill, 3, 0);
    };
    // Thunks bind on their first call; the second run removes the events the
    // first laid out (the front wall's animation), which binds that routine.
    run();
    run();
    world().ClearCalls();
    {
        // Counts allocations only during this third run, after the first two have bound every
        // routine.
        testing::AllocationScope scope;
        run();
        EXPECT_EQ(scope.count(), 0u);
    }
    // More than 64 requests shows the entries really created missiles in the counted run. One
    // Off93D60 call shows the seeded path ran once.
    EXPECT_GT(Made().size(), 64u);   // the host was reached
    EXPECT_EQ(world().Calls(acc::D2GAME_Off93D60).calls().size(), 1u);
}

}   // namespace
}   // namespace mrvn
