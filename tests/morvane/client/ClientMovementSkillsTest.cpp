// The client's charge, repeating strike and travel across calls, its start
// entries 56 to 58 and the end of the stat list they attach, over the
// simulated world: the unit skill's flags, the path routines, the modes, the
// client rings and missiles, the sounds, and no heap allocation.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/client/ClientMovementSkills.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/functions/MissileRings.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/skills/ClientSkillFunctions.h"
#include "morvane/top/FunctionTableInstallers.h"
#include "simhost/SimHost.h"
#include "tests/morvane/binding/BindingTestSupport.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/PatchSites.h"
#include "tests/morvane/support/SimClient.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;
using Strings = std::vector<std::string>;
using Entry = int32_t MRVN_FASTCALL (*)(Unit*, int32_t, int32_t);

// The skill every entry runs, at level 3. SetUp gives its record the calcs, missiles and parameter
// below.
constexpr int32_t kSkill = 60;
constexpr int32_t kLevel = 3;
// SetUp maps these calc ids to fixed values: calc 1 is 0, calc 2 is 10, client calc 1 is 2 and
// client calc 2 is 4. Client calc 1 is the launch ring's count (2) and client calc 2 the landing
// ring's (4).
constexpr int32_t kCalc1 = 101, kCalc2 = 102;
constexpr int32_t kClientCalc1 = 121, kClientCalc2 = 122;
// Missile A is the travel's launch ring, B its landing ring and C its trail in the air.
constexpr int16_t kMissileA = 17, kMissileB = 18, kMissileC = 19;
// SetUp gives this monster class speed 7, so the charge's take-off is 7 x 256 = 1792 and the
// travel's 7 x 512 = 3584.
constexpr int32_t kMonsterClass = 700;
// Stored as parameters[5]. The strike's rate is the attack rate plus this value, capped at 256;
// for example, 200 + 30 = 230.
constexpr int32_t kSpeedUp = 30;
constexpr int32_t kArea = 5;

// Defaulted equality lets EXPECT_EQ compare both coordinates at once.
struct Point {
    int32_t x, y;
    bool operator==(const Point&) const = default;
};

class ClientMovement : public testing::WorldTest {
protected:
    void SetUp() override {
        // The records are made before anything reads them, and the skill record is filled in only
        // after MakeSkillRecords has created it.
        WorldTest::SetUp();
        world().MakeSkillRecords(450);
        world().MakeMissileRecords(50);
        world().MakeMonsterClassRecords(1000);
        // Character class 1 (the player's) gets base speed 9. The charge start scales 9 x 256.
        world().MakeCharClassRecords(7)[1].baseSpeed = 9;
        GetMonStatsRecord(kMonsterClass)->speed = 7;
        world().AddLevel(kArea, 0);
        // The room spans 1000 to 1400 in both coordinates. Every placement in these tests falls
        // inside it except the leap case at (9000, 9000).
        room_ = world().AddRoom(kArea, 1000, 1000, 400, 400);
        player_ = world().client().AddPlayer("Alice", 1);
        world().Place(player_, room_, 1050, 1060);
        monster_ = world().client().AddUnit(kUnitMonster, kMonsterClass);
        world().Place(monster_, room_, 1052, 1061);

        record_ = GetSkillRecord(kSkill);
        record_->calcs[0] = kCalc1;
        record_->calcs[1] = kCalc2;
        record_->clientCalcs[0] = kClientCalc1;
        record_->clientCalcs[1] = kClientCalc2;
        record_->clientMissiles[0] = kMissileA;
        record_->clientMissiles[1] = kMissileB;
        record_->clientMissiles[2] = kMissileC;
        record_->parameters[5] = kSpeedUp;
        world().SetSkillCalc(kSkill, kCalc1, 0);
        world().SetSkillCalc(kSkill, kCalc2, 10);
        world().SetSkillCalc(kSkill, kClientCalc1, 2);
        world().SetSkillCalc(kSkill, kClientCalc2, 4);
        Become(player_);

        // Every direction gets its own offsets, X 1000 + d and Y -d, so a ring built from the
        // wrong direction would show.
        int32_t* directionX = CellTarget<int32_t>(D2CLIENT_DirectionOffsetX);
        int32_t* directionY = CellTarget<int32_t>(D2CLIENT_DirectionOffsetY);
        for (int d = 0; d < kRingDirections; ++d) directionX[d] = 1000 + d, directionY[d] = -d;
        // Reserved ahead, so pushes into made_ inside the allocation-counting test do not
        // reallocate.
        made_.reserve(256);
        // Copies each creation request and answers madeUnit_. The tests read the rings from made_.
        MRVN_STAND_IN(world(), D2CLIENT_CreateClientMissile, [this](MissileCreateRecord* request) {
            made_.push_back(*request);
            return madeUnit_;
        });
        madeUnit_ = world().AddMissile(kMissileA);
        // For example, missile 17 at level 3 gives 1703, and missile 18 at level 0 gives 1800.
        MRVN_STAND_IN(world(), D2COMMON_GetMissileLevelValue,
                      [](int32_t missile, int32_t level) { return missile * 100 + level; });

        // Host routines the world does not model: answers the tests choose.
        MRVN_STAND_IN(world(), D2COMMON_GetUnitDistanceToPoint, [this](Unit*, int32_t, int32_t) { return distance_; });
        MRVN_STAND_IN(world(), D2COMMON_GetPathTargetUnit, [this](Path*) { return pathTarget_; });
        // Whether the host reports a frame count. When it does, Ord10577 gives 20 frames; the
        // landing test shows 15 is used when it does not.
        MRVN_STAND_IN(world(), D2COMMON_Ord10421, [this](Unit*) { return hasFrames_ ? 1 : 0; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10577, [](Unit*) { return 20; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10739, [](Path*, int32_t, int32_t, int32_t) {});
        MRVN_STAND_IN(world(), D2COMMON_Ord11073, [](Room*, int32_t, int32_t, int32_t, int32_t) {});
        MRVN_STAND_IN(world(), D2COMMON_Ord10565, [](Room*, int32_t, int32_t, int32_t, int32_t) {});
        // Writes landing_ as the landing point and answers 1 only when its x is non-zero, so a
        // landing of (0, 0) refuses the leap.
        MRVN_STAND_IN(world(), D2COMMON_Ord10566, [this](Unit*, Unit*, int32_t* x, int32_t* y) {
            *x = landing_.x, *y = landing_.y;
            return landing_.x != 0 ? 1 : 0;
        });
        MRVN_STAND_IN(world(), D2COMMON_Ord10123, [](Unit*) { return 3; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10589, [](Unit*) { return 2; });
        MRVN_STAND_IN(world(), D2COMMON_Ord11031, [](UnitSkill*, int32_t) {});
        // Ord10179 reads and Ord10748 writes one shared counter, which the strike's swing branch
        // counts up.
        MRVN_STAND_IN(world(), D2COMMON_Ord10179, [this](UnitSkill*) { return counter_; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10748, [this](UnitSkill*, int32_t value) { counter_ = value; });
        // Reach: only the unit the test names is in reach.
        MRVN_STAND_IN(world(), D2COMMON_Ord11138, [this](Unit*, Unit* other, int32_t) { return other == reach_; });
        MRVN_STAND_IN(world(), D2COMMON_Ord11133, [](Unit*) { return 0; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10143, [](Unit*) { return 0; });
        // The target the host chooses when none is stored.
        MRVN_STAND_IN(world(), D2CLIENT_Off2B680, [this](Unit*) { return hostTarget_; });
        MRVN_STAND_IN_BRIDGED(world(), D2COMMON_GetUnitAttackRateBase, [this](Unit*, int32_t) { return attackRate_; });
        MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_OffC6AA0, [this](Unit*, int32_t, int32_t) { return c6aa0_; });
        MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_OffC6060, [](int32_t, Unit*, int32_t) { return 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_OffC65B0, [](int32_t, Unit*) { return 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_Off242B0, [](int32_t, Unit*, UnitSkill*, int32_t) { return 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_CreateMissileToTarget,
                              [](int32_t, int32_t, int32_t, Unit*) -> Unit* { return nullptr; });
        MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_OffA5F70, [this](Unit*) { return startTarget_; });
        MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_OffA3040, [](Unit*, Unit*) { return 0; });
        // The host's sound for a skill is 900 + skill; for example, 960 for skill 60.
        MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_GetSkillSound, [](Unit*, int32_t skill) { return 900 + skill; });
        MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_Off2B4C0, [](Unit*, int32_t) { return 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_OffC7290, [](Unit*) { return 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_OffC6450, [](Unit*, int32_t) { return 0; });
    }

    // The caster, with the skill active and stored (1100, 1120).
    Unit* Become(Unit* unit) {
        // Gives the unit the skill and makes it the active one. Every helper below reads and
        // writes that skill's flags and stored target.
        caster_ = unit;
        active_ = world().GiveSkill(unit, kSkill, kLevel);
        world().SetActiveSkill(unit, active_);
        // Stored (1100, 1120) is where the charge and the travel head.
        SetStored(1100, 1120);
        return unit;
    }
    // Calls the entry just as the host's table would: caster, skill and level.
    int32_t Run(Entry entry, int32_t level = kLevel) { return entry(caster_, kSkill, level); }
    uint32_t Flags() { return D2COMMON_GetSkillFlags(active_); }
    void SetFlags(uint32_t flags) { D2COMMON_SetSkillFlags(active_, flags); }
    void SetStored(int32_t x, int32_t y) {
        D2COMMON_SetSkillTargetX(active_, x);
        D2COMMON_SetSkillTargetY(active_, y);
    }
    // The stored pair holds coordinates for the charge and the travel, but a unit type and id for
    // the strike.
    Point Stored() { return {D2COMMON_GetSkillTargetX(active_), D2COMMON_GetSkillTargetY(active_)}; }
    // The caster's journal of path routines and modes since the last Clear.
    Strings Orders() {
        // ordersSeen_ is the journal's length at the last Clear, so only newer lines are returned.
        Strings lines;
        const Strings& all = world().Orders(caster_);
        for (size_t i = ordersSeen_; i < all.size(); ++i) lines.push_back(all[i]);
        return lines;
    }
    void Clear() {
        // Resets the call journal, the orders mark and the missiles made together, so each run is
        // checked on its own.
        world().ClearCalls();
        ordersSeen_ = world().Orders(caster_).size();
        made_.clear();
    }
    size_t Count(HostAccessor& accessor) { return world().Calls(accessor).calls().size(); }

    Room* room_ = nullptr;
    Unit* player_ = nullptr;
    Unit* monster_ = nullptr;
    Unit* caster_ = nullptr;
    UnitSkill* active_ = nullptr;
    SkillRecord* record_ = nullptr;
    Unit* madeUnit_ = nullptr;
    std::vector<MissileCreateRecord> made_;
    size_t ordersSeen_ = 0;
    // The distance the host reports. It is 10 unless a test sets it.
    int32_t distance_ = 10;
    Unit* pathTarget_ = nullptr;
    Unit* reach_ = nullptr;
    Unit* hostTarget_ = nullptr;
    Unit* startTarget_ = nullptr;
    bool hasFrames_ = true;
    int32_t counter_ = 0;
    int32_t attackRate_ = 200;
    int32_t c6aa0_ = 0;
    // The point Ord10566 hands back as the leap's landing.
    Point landing_{1200, 1210};
};

// ---- the installed tables ------------------------------------------------------------------

TEST_F(ClientMovement, EachEntryIsReachedThroughTheInstalledTablesAndPopsItsValue) {
    // Both installers must succeed before the table words are read.
    ASSERT_EQ(InstallSkillFunctions(), 1);
    ASSERT_EQ(InstallClientSkillStartFunctions(), 1);
    const uintptr_t doTable = BoundAddress(acc::D2CLIENT_ClientSkillFunctionTable);
    const uintptr_t startTable = BoundAddress(acc::D2CLIENT_ClientSkillFunctionTable2);
    struct Row {
        uintptr_t table;
        uint32_t index;
        Entry function;
    };
    // The do table holds the charge (97), the strike (112) and the travel (114). The start table
    // holds entries 56 to 58.
    const Row rows[] = {
        {doTable, 97, &MrvnEdge_DoClientChargeSkill},       {doTable, 112, &MrvnEdge_DoClientRepeatingStrikeSkill},
        {doTable, 114, &MrvnEdge_DoClientTravelSkill},      {startTable, 56, &MrvnEdge_StartClientLifeCostCheck},
        {startTable, 57, &MrvnEdge_StartClientChargeSkill}, {startTable, 58, &MrvnEdge_StartClientLeapSkill},
    };
    // Life 100 lets the life cost check, with calc 1 at 0, pass.
    world().SetBaseStat(player_, kStatLife, 100);
    // A non-zero path value, so starts that read it do not refuse.
    player_->path->clientStartValue = 1;
    hostTarget_ = monster_;   // the strike's first call faces it
    for (const Row& row : rows) {
        uint32_t word = 0;
        // The table word at table + 4 x index must be the entry's own host word.
        std::memcpy(&word, reinterpret_cast<const void*>(row.table + 4 * row.index), 4);
        ASSERT_EQ(word, HostWord(reinterpret_cast<const void*>(row.function))) << row.index;
        for (Unit* unit : {static_cast<Unit*>(nullptr), player_}) {
            SetFlags(0x80);
            // The unit goes in ecx, the skill in edx and the level as the single stack argument.
            // That is why each call must remove 4 bytes.
            sim::Regs in = testing::kSentinelRegs;
            in.ecx = HostWord(unit);
            in.edx = kSkill;
            const sim::CallOutcome out = sim::CallWithRegisters(reinterpret_cast<const void*>(word), in, {kLevel}, 4);
            // Every entry answers 1 for a take-off request on a player with its skill
            // (the strike's first call faces the host's target).
            EXPECT_EQ(out.regs.eax, unit == nullptr ? 0u : 1u) << row.index;
            EXPECT_EQ(out.bytesRemoved, 4) << row.index;
            // The entry must leave the callee-saved registers as it found them.
            testing::ExpectCalleeSavedKept(out, in, std::to_string(row.index), testing::StackCheck::Unchecked);
        }
        // Skill ids 450 and -1 fall outside the 450 skill records made in SetUp, and every entry
        // answers 0 for them.
        EXPECT_EQ(row.function(player_, 450, kLevel), 0) << row.index;
        EXPECT_EQ(row.function(player_, -1, kLevel), 0) << row.index;
    }
}

// ---- take-off speeds -------------------------------------------------------------------------

// The client's charge is slower than its travel and than the server's charge
// (2816 + 80 x calc 2): 2560 + 41 x calc 2.
TEST_F(ClientMovement, TakeOffSpeedsByEntryAndMoverType) {
    // A missile is neither a player nor a monster, so neither movement entry takes off for it.
    Unit* missile = world().client().AddUnit(kUnitMissile, 4);
    world().Place(missile, room_, 1050, 1060);
    struct Case {
        const char* what;
        Entry entry;
        Unit* mover;
        int32_t calc2;
        int32_t result;
        Strings orders;
    };
    // The path set-up every take-off writes first. Only a take-off that starts adds a velocity and
    // PathStart.
    const Strings start = {"PathMask 0x0", "Path11056 0", "PathType 9"};
    auto with = [&](int32_t speed) {
        Strings lines = start;
        lines.push_back("PathVelocity " + std::to_string(speed));
        lines.push_back("PathStart 0");
        return lines;
    };
    // Player speeds are a base plus calc 2 times a factor: the charge 2560 + 41 x 10 = 2970, the
    // travel 2816 + 80 x 10 = 3616. When calc 2 is -3, only the base is used: 2560 and 2816. A
    // monster gets its class speed 7 times 256 or 512.
    const Case cases[] = {
        {"charge, monster: 7 x 256", &MrvnEdge_DoClientChargeSkill, monster_, 10, 1, with(1792)},
        {"charge, player: 2560 + 41 x 10", &MrvnEdge_DoClientChargeSkill, player_, 10, 1, with(2970)},
        {"charge, player below the base", &MrvnEdge_DoClientChargeSkill, player_, -3, 1, with(2560)},
        {"charge, another unit", &MrvnEdge_DoClientChargeSkill, missile, 10, 0, start},
        {"travel, monster: 7 x 512", &MrvnEdge_DoClientTravelSkill, monster_, 10, 1, with(3584)},
        {"travel, player: 2816 + 80 x 10", &MrvnEdge_DoClientTravelSkill, player_, 10, 1, with(3616)},
        {"travel, player below the base", &MrvnEdge_DoClientTravelSkill, player_, -3, 1, with(2816)},
        {"travel, another unit", &MrvnEdge_DoClientTravelSkill, missile, 10, 0, start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Become(c.mover);
        world().SetSkillCalc(kSkill, kCalc2, c.calc2);
        SetFlags(0x80);
        Clear();
        EXPECT_EQ(Run(c.entry), c.result);
        // Flags 0x80 become 0x1101 after a take-off, even for the missile that is refused.
        EXPECT_EQ(Flags(), 0x1101u);
        EXPECT_EQ(Orders(), c.orders);
        // The path's target is set to the stored point before the unit type is checked.
        EXPECT_EQ((Point{c.mover->path->targetX, c.mover->path->targetY}), (Point{1100, 1120}));
        const bool started = c.result == 1;
        // The charge hands its start to the host; the travel shows its launch ring.
        EXPECT_EQ(Count(acc::D2CLIENT_OffC65B0), started && c.entry == &MrvnEdge_DoClientChargeSkill ? 1u : 0u);
        EXPECT_EQ(made_.size(), started && c.entry == &MrvnEdge_DoClientTravelSkill ? 2u : 0u);
    }
}

// ---- 97 ---------------------------------------------------------------------------------

TEST_F(ClientMovement, TheChargeAcrossItsFlagStates) {
    // A unit of class 991, the class that sets a mode while the charge is under way.
    Unit* leader = world().client().AddUnit(kUnitMonster, 991);
    world().Place(leader, room_, 1060, 1070);
    struct Case {
        const char* what;
        Unit* unit;
        uint32_t flags;
        int32_t c6aa0;
        int32_t distance;
        int32_t result;
        uint32_t flagsAfter;
        Strings orders;
        bool held;   // the host's routine with the path position
    };
    // Flag bit 0x100 (under way) asks OffC6AA0 first. If it answers 0 and flag value 2 is not set,
    // the charge goes on: 0 is returned, the flags stay, and class 991 sets mode 12 at distance 1
    // or mode 10 at distance 2. Flag value 2 or the host's 1 ends the charge with 0 flags and
    // OffC6060. Flag value 2 also ends it over 0x80. Any other flags end with 0x1000.
    const Case cases[] = {
        {"under way, host says 0, no flag value 2", player_, 0x100, 0, 1, 0, 0x100, {}, false},
        {"under way, class 991 near", leader, 0x100, 0, 1, 0, 0x100, {"Ord10542 12"}, false},
        {"under way, class 991 far", leader, 0x100, 0, 2, 0, 0x100, {"Ord10542 10"}, false},
        {"under way with flag value 2", leader, 0x102, 0, 1, 1, 0, {"Ord10542 12"}, true},
        {"under way, host says 1", leader, 0x100, 1, 1, 1, 0, {}, true},
        {"flag value 2", player_, 0x2, 0, 1, 1, 0, {}, true},
        {"flag value 2 wins over 0x80", player_, 0x82, 0, 1, 1, 0, {}, true},
        {"anything else is done", player_, 0x1, 0, 1, 1, 0x1000, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Become(c.unit);
        SetFlags(c.flags);
        c6aa0_ = c.c6aa0;
        distance_ = c.distance;
        Clear();
        EXPECT_EQ(Run(&MrvnEdge_DoClientChargeSkill), c.result);
        EXPECT_EQ(Flags(), c.flagsAfter);
        EXPECT_EQ(Orders(), c.orders);
        // Only an under-way charge asks OffC6AA0, with the unit, the skill and 1.
        if ((c.flags & 0x100) != 0) {
            EXPECT_EQ(world().Calls(acc::D2CLIENT_OffC6AA0).last(), (Words{ToWord(c.unit), kSkill, 1}));
        }
        // An ended charge hands its path position to OffC6060 as (x, unit, y).
        ASSERT_EQ(Count(acc::D2CLIENT_OffC6060), c.held ? 1u : 0u);
        if (c.held) {
            EXPECT_EQ(world().Calls(acc::D2CLIENT_OffC6060).last(),
                      (Words{c.unit->path->x, ToWord(c.unit), c.unit->path->y}));
        }
    }
    // A zero stored coordinate ends the take-off with 1 after the flags.
    for (const Point stored : {Point{0, 1120}, Point{1100, 0}}) {
        Become(player_);
        SetStored(stored.x, stored.y);
        SetFlags(0x80);
        Clear();
        EXPECT_EQ(Run(&MrvnEdge_DoClientChargeSkill), 1);
        EXPECT_EQ(Flags(), 0x1101u);
        EXPECT_EQ(Orders(), (Strings{"PathMask 0x0", "Path11056 0"}));
        EXPECT_EQ(Count(acc::D2CLIENT_OffC65B0), 0u);
    }
}

// ---- 114 ---------------------------------------------------------------------------------

TEST_F(ClientMovement, TheTravelTakesOffFliesAndLandsAcrossCalls) {
    // The same three calls run for the player and for the monster. Only the landing's path values
    // differ.
    for (Unit* unit : {player_, monster_}) {
        SCOPED_TRACE(unit == player_ ? "player" : "monster");
        const bool player = unit == player_;
        Become(unit);
        world().Place(unit, room_, 1050, 1060);
        // The acted mark is set beforehand, so the take-off's clearing of it can be seen.
        unit->flags = kUnitFlagActedThisFrame;
        unit->sequencePosition = 1536 + 0x7F;   // the swing is over
        SetFlags(0x80);
        Clear();
        ASSERT_EQ(Run(&MrvnEdge_DoClientTravelSkill), 1);
        EXPECT_EQ(Flags(), 0x1101u);
        EXPECT_EQ(unit->flags & kUnitFlagActedThisFrame, 0u);
        // The take-off sets animation length 1792 once the swing is over.
        EXPECT_EQ(unit->animationLength, 1792);
        EXPECT_EQ(Orders().at(0), "Ord10542 0");
        // The launch ring: client calc 1 of client missile A at the start.
        ASSERT_EQ(made_.size(), 2u);
        for (const MissileCreateRecord& m : made_) {
            EXPECT_EQ(m.missileClass, kMissileA);
            EXPECT_EQ((Point{m.x, m.y}), (Point{1050, 1060}));
            EXPECT_EQ(m.levelValue, kMissileA * 100 + kLevel);
        }

        // In the air: 0, the trail of client missile C, no ring.
        SetFlags(0x1101);
        unit->flags = kUnitFlagActedThisFrame;
        // Position 0x500 is below the 1536 of the take-off case, so the swing is not over and the
        // length is left at 77.
        unit->sequencePosition = 0x500;
        unit->animationLength = 77;
        Clear();
        EXPECT_EQ(Run(&MrvnEdge_DoClientTravelSkill), 0);
        EXPECT_EQ(unit->flags & kUnitFlagActedThisFrame, 0u);
        EXPECT_EQ(unit->animationLength, 77);   // the swing is not over
        EXPECT_EQ(world().Calls(acc::D2CLIENT_CreateMissileToTarget).last(),
                  (Words{static_cast<uint32_t>(kMissileC), kSkill, kLevel, ToWord(unit)}));
        EXPECT_TRUE(made_.empty());

        // Within 2 of the landing point in both coordinates: the landing.
        world().Place(unit, room_, 1102, 1118);
        Clear();
        ASSERT_EQ(Run(&MrvnEdge_DoClientTravelSkill), 1);
        EXPECT_EQ(Flags(), 0u);
        EXPECT_NE(unit->flags & kUnitFlagActedThisFrame, 0u);
        EXPECT_EQ(unit->animationLength, 256);
        // The player lands with value 128, mask 0x1C09 and path type 7. The monster lands with
        // 256, 0x3C01 and type 2. Both then set mode 10.
        EXPECT_EQ(Orders(), player ? (Strings{"Path11056 128", "PathMask 0x1C09", "PathType 7", "Ord10542 10"})
                                   : (Strings{"Path11056 256", "PathMask 0x3C01", "PathType 2", "Ord10542 10"}));
        EXPECT_EQ(world().Calls(acc::D2COMMON_Ord11073).last(),
                  (Words{ToWord(room_), 1102, 1118, 3, player ? 128u : 256u}));
        // The landing ring: client calc 2 of client missile B where the unit stands.
        ASSERT_EQ(made_.size(), 4u);
        for (const MissileCreateRecord& m : made_) {
            EXPECT_EQ(m.missileClass, kMissileB);
            EXPECT_EQ((Point{m.x, m.y}), (Point{1102, 1118}));
        }
    }
    // One step short, any other state, and a zero stored coordinate.
    Become(player_);
    // 1103 - 1100 = 3 is one step more than the landing allows.
    world().Place(player_, room_, 1103, 1120);
    SetFlags(0x100);
    EXPECT_EQ(Run(&MrvnEdge_DoClientTravelSkill), 0);
    EXPECT_EQ(Flags(), 0x100u);
    for (const uint32_t flags : {0x0u, 0x1u, 0x1000u}) {
        SetFlags(flags);
        EXPECT_EQ(Run(&MrvnEdge_DoClientTravelSkill), 0) << flags;
    }
    // With a zero stored coordinate the travel still answers 1 but changes no flags and gives no
    // orders. The charge, by contrast, sets 0x1101.
    SetStored(1100, 0);
    SetFlags(0x80);
    Clear();
    EXPECT_EQ(Run(&MrvnEdge_DoClientTravelSkill), 1);
    EXPECT_EQ(Flags(), 0x80u);
    EXPECT_TRUE(Orders().empty());
}

TEST_F(ClientMovement, TheTravelsRingsNeedAMissileAndACountAboveZero) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    // Either no missile class (-1) or a count of 0 leaves both rings empty. The take-off and the
    // landing still answer 1.
    const Case cases[] = {
        {"no missiles", [this] { record_->clientMissiles[0] = record_->clientMissiles[1] = -1; }},
        {"counts of 0",
         [this] {
             world().SetSkillCalc(kSkill, kClientCalc1, 0);
             world().SetSkillCalc(kSkill, kClientCalc2, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        Become(player_);
        world().Place(player_, room_, 1050, 1060);
        SetFlags(0x80);
        Clear();
        EXPECT_EQ(Run(&MrvnEdge_DoClientTravelSkill), 1);
        // Placed at the stored point itself, so the second call, with flags 0x1101, is the
        // landing.
        world().Place(player_, room_, 1100, 1120);
        SetFlags(0x1101);
        EXPECT_EQ(Run(&MrvnEdge_DoClientTravelSkill), 1);
        EXPECT_TRUE(made_.empty());
    }
}

// The other unit's first length of the landing, (frames - frame) x 256, is
// written and then replaced by 256; the frames come from the host or are 15.
TEST_F(ClientMovement, TheLandingLengthEndsAt256WhateverTheFrames) {
    for (const bool frames : {true, false}) {
        hasFrames_ = frames;
        Become(monster_);
        world().Place(monster_, room_, 1100, 1120);
        // Frame 5 of the sequence, as the high byte of the position.
        monster_->sequencePosition = 5 << 8;
        SetFlags(0x1101);
        std::vector<int32_t> lengths;   // as the landing's mode is set
        // Records the animation length at the moment the landing's mode is set, before the length
        // is replaced by 256.
        MRVN_STAND_IN(world(), D2COMMON_Ord10542,
                      [&](Unit*, int32_t) { lengths.push_back(monster_->animationLength); });
        ASSERT_EQ(Run(&MrvnEdge_DoClientTravelSkill), 1);
        // 20 frames from the host give (20 - 5) x 256 = 3840. Without frames, 15 is used: (15 - 5)
        // x 256 = 2560.
        EXPECT_EQ(lengths, (std::vector<int32_t>{frames ? (20 - 5) * 256 : (15 - 5) * 256})) << frames;
        EXPECT_EQ(monster_->animationLength, 256);
    }
}

// ---- 112 --------------------------------------------------------------------------------

TEST_F(ClientMovement, TheRepeatingStrikesFourBranches) {
    Unit* other = world().client().AddUnit(kUnitMonster, kMonsterClass);
    world().Place(other, room_, 1070, 1080);
    struct Case {
        const char* what;
        uint32_t flags;
        Point stored;   // type and id
        Unit* hostTarget;
        Unit* reach;
        int32_t position;
        int32_t counter;
        int32_t result;
        uint32_t flagsAfter;
        Strings orders;
        int32_t length;   // -1: unchanged
        int32_t rate;     // -1: unchanged
        bool acted;
        int32_t counterAfter;
    };
    const Point monster{kUnitMonster, monster_->unitId};
    // Type 6 has no client table, so this pair names no unit.
    const Point none{6, 0};
    // The first call (bit 1 clear) faces the stored target or, failing that, the host's choice,
    // and clears the stored pair. Its length is (20 - 5) x 256 = 3840 from frame 5. A target in
    // reach is struck with mode 8, length 1792 and rate 230. While waiting for the swing, at
    // position 1792 the counter moves from 1 to 2 with mode 0 and length 2048, then stays at 2.
    const Case cases[] = {
        // 1: the first call faces the stored target, else the host's choice.
        {"first, stored target", 0x0, monster, other, nullptr, 5 << 8, 0, 1, 0, {}, 15 * 256, -1, true, 0},
        {"first, the host's target", 0x2, none, other, nullptr, 5 << 8, 0, 1, 0, {}, 15 * 256, -1, true, 0},
        {"first, no target", 0x0, none, nullptr, nullptr, 5 << 8, 0, 0, 0, {}, 15 * 256, -1, true, 0},
        // 2: the stored target in reach is struck.
        {"in reach", 0x1, monster, nullptr, monster_, 0, 0, 1, 2, {"Ord10542 8"}, 1792, 230, true, 0},
        // 3: flag value 2: the stored or the host's target struck again, or a miss.
        {"again, host's target in reach", 0x3, none, other, other, 0, 0, 1, 0, {"Ord10542 8"}, 1792, 230, true, 0},
        {"again, out of reach", 0x3, monster, other, nullptr, 0, 0, 1, 0, {"Ord10542 0"}, 256, -1, true, 0},
        // 4: waiting for the swing; the counter climbs to 2 and stays.
        {"swing not over", 0x1, none, nullptr, nullptr, 1791, 0, 1, 1, {}, -1, -1, false, 1},
        {"swing over", 0x1, none, nullptr, nullptr, 1792, 1, 1, 1, {"Ord10542 0"}, 2048, -1, false, 2},
        {"counter at 2", 0x1, none, nullptr, nullptr, 0, 2, 1, 1, {}, -1, -1, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Become(player_);
        SetFlags(c.flags);
        SetStored(c.stored.x, c.stored.y);
        hostTarget_ = c.hostTarget;
        reach_ = c.reach;
        counter_ = c.counter;
        player_->sequencePosition = c.position;
        // -1 in each of these fields shows which ones a branch writes. Untouched ones still read
        // -1.
        player_->animationLength = -1;
        player_->sequenceRate = -1;
        player_->animationRate = -1;
        // Branch 1 leaves the acted mark alone; 2 and 3 find it set; 4 clears it.
        player_->flags = kUnitFlagActedThisFrame;
        Clear();
        EXPECT_EQ(Run(&MrvnEdge_DoClientRepeatingStrikeSkill), c.result);
        EXPECT_EQ(Flags(), c.flagsAfter);
        EXPECT_EQ(Orders(), c.orders);
        EXPECT_EQ(player_->animationLength, c.length);
        EXPECT_EQ(player_->sequenceRate, c.rate);
        // animationRate is 16 bits wide, so the expected value is the rate cast to int16_t; -1
        // stays -1.
        EXPECT_EQ(player_->animationRate, static_cast<int16_t>(c.rate));
        EXPECT_EQ((player_->flags & kUnitFlagActedThisFrame) != 0, c.acted);
        EXPECT_EQ(counter_, c.counterAfter);
        // Only first calls are checked here: the stored pair is cleared, and Ord10739 gets the
        // caster's path and the faced unit's position, or is not called when nothing is faced.
        if ((c.flags & 1) == 0) {
            EXPECT_EQ(Stored(), (Point{0, 0}));
            Unit* faced = c.stored.x == kUnitMonster ? monster_ : c.hostTarget;
            ASSERT_EQ(Count(acc::D2COMMON_Ord10739), faced != nullptr ? 1u : 0u);
            if (faced != nullptr) {
                EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10739).last(),
                          (Words{ToWord(player_->path), faced->path->x, faced->path->y, 0}));
            }
        }
    }
}

TEST_F(ClientMovement, TheRepeatingStrikesSpeedAndItsHandOver) {
    // The attack speed plus parameter 6, at most the full rate.
    for (const auto& [rate, expected] : {std::pair{200, 230}, std::pair{226, 256}, std::pair{300, 256}}) {
        attackRate_ = rate;
        SetFlags(0x1);
        SetStored(kUnitMonster, monster_->unitId);
        reach_ = monster_;
        ASSERT_EQ(Run(&MrvnEdge_DoClientRepeatingStrikeSkill), 1);
        EXPECT_EQ(player_->sequenceRate, expected) << rate;
        EXPECT_EQ(player_->animationRate, expected) << rate;
    }
    // Frame action 3 hands the call to the host and answers 0, nothing else done.
    player_->frameActionCode = 3;
    player_->mode = 7;
    SetFlags(0x1);
    Clear();
    EXPECT_EQ(Run(&MrvnEdge_DoClientRepeatingStrikeSkill), 0);
    EXPECT_EQ(world().Calls(acc::D2CLIENT_Off242B0).last(), (Words{0, ToWord(player_), ToWord(active_), 7}));
    EXPECT_EQ(Flags(), 0x1u);
    // A stored type past the client's tables is no target.
    player_->frameActionCode = 0;
    // Types 6 and up, and negative types, index no client table, so with no host target nothing is
    // faced.
    for (const int32_t type : {6, 7, 1000, -1}) {
        SetFlags(0x0);
        SetStored(type, monster_->unitId);
        hostTarget_ = nullptr;
        Clear();
        EXPECT_EQ(Run(&MrvnEdge_DoClientRepeatingStrikeSkill), 0) << type;
        EXPECT_EQ(Count(acc::D2COMMON_Ord10739), 0u) << type;
    }
    // Without a path or an active skill: refused.
    Path* path = player_->path;
    // Both the strike and the travel refuse a caster with no path.
    player_->path = nullptr;
    EXPECT_EQ(Run(&MrvnEdge_DoClientRepeatingStrikeSkill), 0);
    EXPECT_EQ(Run(&MrvnEdge_DoClientTravelSkill), 0);
    player_->path = path;
    world().SetActiveSkill(player_, nullptr);
    for (Entry entry :
         {&MrvnEdge_DoClientRepeatingStrikeSkill, &MrvnEdge_DoClientTravelSkill, &MrvnEdge_DoClientChargeSkill})
        EXPECT_EQ(Run(entry), 0);
}

// ---- start entries --------------------------------------------------------------------------

// The quick-cast reset puts the host's click state at rest, except for a
// unit whose path value +0x58 is 0 (or that has no path): refused, nothing reset.
TEST_F(ClientMovement, TheQuickCastResetRefusesAPathWithoutItsValue) {
    struct Case {
        const char* what;
        int32_t pathValue;
        bool withPath;
        int32_t result;
    };
    const Case cases[] = {
        {"path value set", 7, true, 1},
        {"path value 0", 0, true, 0},
        {"no path", 7, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each host variable gets its own non-zero value, so a reset shows. A reset sets the first
        // two to 16 and the last two to 0.
        MRVN_HOST_VARIABLE(D2CLIENT_OffF46C4) = 3;
        MRVN_HOST_VARIABLE(D2CLIENT_OffF46C8) = 4;
        MRVN_HOST_VARIABLE(D2CLIENT_MouseActionState) = 5;
        MRVN_HOST_VARIABLE(D2CLIENT_Off11C2F8) = 6;
        player_->path->clientStartValue = c.pathValue;
        Path* path = player_->path;
        if (!c.withPath) player_->path = nullptr;
        EXPECT_EQ(Run(&MrvnEdge_StartClientQuickCastReset), c.result);
        player_->path = path;
        const bool reset = c.result == 1;
        EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_OffF46C4), reset ? 16 : 3);
        EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_OffF46C8), reset ? 16 : 4);
        EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_MouseActionState), reset ? 0 : 5);
        EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_Off11C2F8), reset ? 0 : 6);
    }
}

TEST_F(ClientMovement, TheLifeCostCheckRefusesACostThatTakesAllLife) {
    struct Case {
        int32_t percent, minimum, life, result;
    };
    // The cost is life x percent / 100, truncated, and at least the minimum. It is refused when it
    // reaches the whole life. For example, 10% of 100 is 10, but minimum 100 raises it to 100,
    // which equals life 100 and is refused.
    const Case cases[] = {
        {50, 0, 100, 1},                    // 50 < 100
        {99, 0, 100, 1},                    // 99
        {100, 0, 100, 0},                   // equal: refused
        {10, 100, 100, 0},                  // the floor equals the life
        {10, 99, 100, 1},  {50, 0, 1, 1},   // trunc(0.5) = 0 < 1
        {50, 0, 0, 0},                      // no life
    };
    for (const Case& c : cases) {
        world().SetSkillCalc(kSkill, kCalc1, c.percent);
        world().SetSkillCalc(kSkill, kCalc2, c.minimum);
        world().SetBaseStat(player_, kStatLife, c.life);
        EXPECT_EQ(Run(&MrvnEdge_StartClientLifeCostCheck), c.result) << c.percent << " " << c.minimum << " " << c.life;
    }
}

TEST_F(ClientMovement, TheMovementStartsRefuseTheLocalPlayersMovementUnderWay) {
    struct Case {
        const char* what;
        Unit* unit;
        uint32_t flags;
        int32_t result;
    };
    // Only the local player with the active skill's flags 0x1001 or 0x1101 is refused. 0x1100
    // passes, and so does another unit with 0x1001. An accepted charge start sets 0x1001; an
    // accepted leap start sets 0x80.
    const Case cases[] = {
        {"local player, 0x1001", player_, 0x1001, 0},
        {"local player, 0x1101", player_, 0x1101, 0},
        {"local player, 0x1100", player_, 0x1100, 1},
        {"another unit, 0x1001", monster_, 0x1001, 1},
    };
    for (Entry entry : {&MrvnEdge_StartClientChargeSkill, &MrvnEdge_StartClientLeapSkill}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Become(c.unit);
            SetFlags(c.flags);
            EXPECT_EQ(Run(entry), c.result);
            EXPECT_EQ(Flags(), c.result == 0 ? c.flags : entry == &MrvnEdge_StartClientChargeSkill ? 0x1001u : 0x80u);
        }
        // Another active skill of the local player does not count as under way.
        Become(player_);
        // The active skill is now skill 61 with flags 0x1101. The entry still runs for skill 60
        // and answers 1.
        UnitSkill* otherSkill = world().GiveSkill(player_, 61, 1);
        world().SetActiveSkill(player_, otherSkill);
        D2COMMON_SetSkillFlags(otherSkill, 0x1101);
        EXPECT_EQ(Run(entry), 1);
        // Without an active skill or a path.
        world().SetActiveSkill(player_, nullptr);
        // With no active skill both starts refuse. With no path they also refuse.
        EXPECT_EQ(Run(entry), 0);
        Become(player_);
        Path* path = player_->path;
        player_->path = nullptr;
        EXPECT_EQ(Run(entry), 0);
        player_->path = path;
    }
}

TEST_F(ClientMovement, TheStartSoundByUnitType) {
    Unit* missile = world().client().AddUnit(kUnitMissile, 4);
    world().Place(missile, room_, 1050, 1060);
    struct Case {
        const char* what;
        Unit* unit;
        int16_t clientSound;
        std::vector<int32_t> sounds;
    };
    // A player plays the record's client sound when it is non-zero, and otherwise the host's sound
    // for the skill (960). A monster plays nothing and the host is never asked. Any other unit
    // type plays the host's choice even when the record has a sound.
    const Case cases[] = {
        {"player, the skill's client sound", player_, 321, {321}},
        {"player without one: the host's choice", player_, 0, {900 + kSkill}},
        {"monster: none", monster_, 321, {}},
        {"another unit: the host's choice", missile, 321, {900 + kSkill}},
    };
    for (Entry entry : {&MrvnEdge_StartClientChargeSkill, &MrvnEdge_StartClientLeapSkill}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Become(c.unit);
            SetFlags(0);
            record_->clientSound = c.clientSound;
            Clear();
            const size_t before = world().client().sounds().size();
            ASSERT_EQ(Run(entry), 1);
            std::vector<int32_t> played;
            for (size_t i = before; i < world().client().sounds().size(); ++i) {
                const testing::SoundCall& s = world().client().sounds()[i];
                EXPECT_EQ(s.unit, c.unit);
                // Every start sound is played with 0 for its other three values.
                EXPECT_EQ((Words{ToWord(s.a), ToWord(s.b), ToWord(s.c)}), (Words{0, 0, 0}));
                played.push_back(s.sound);
            }
            EXPECT_EQ(played, c.sounds);
            if (c.unit == monster_) {
                EXPECT_EQ(Count(acc::D2CLIENT_GetSkillSound), 0u);
            }
        }
    }
}

TEST_F(ClientMovement, TheChargeStartStoresItsTargetSpeedFlagsAndEndList) {
    Unit* marked = world().client().AddUnit(kUnitMonster, kMonsterClass);
    world().Place(marked, room_, 1060, 1070);
    world().SetState(marked, 54, true);
    record_->parameters[0] = 20;   // with stat 67 at 0 (taken as 50): 70 percent
    struct Case {
        const char* what;
        Unit* target;
        Point stored;
    };
    // A target is stored as its unit type and id, and the caster itself is a valid target. No
    // target, or a target in state 54, is stored as (6, 0).
    const Case cases[] = {
        {"a target", monster_, {kUnitMonster, monster_->unitId}},
        {"itself", player_, {kUnitPlayer, player_->unitId}},
        {"no target", nullptr, {6, 0}},
        {"a target in state 54", marked, {6, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Become(player_);
        startTarget_ = c.target;
        SetFlags(0);
        Clear();
        ASSERT_EQ(Run(&MrvnEdge_StartClientChargeSkill), 1);
        EXPECT_EQ(Stored(), c.stored);
        EXPECT_EQ(Flags(), 0x1001u);
        // Ord11031 receives 7, and the shared counter is reset to 0 through Ord10748.
        EXPECT_EQ(world().Calls(acc::D2COMMON_Ord11031).last(), (Words{ToWord(active_), 7}));
        EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10748).last(), (Words{ToWord(active_), 0}));
        // The server start's speed: the class's base speed x 256 scaled by
        // parameter 1 + stat 67 (at least 50), under the host's tag and line 816.
        const Words velocity = world().Calls(acc::D2COMMON_SetPathVelocity).last();
        // 9 x 256 = 2304, scaled by 100 and 70.0 percent.
        EXPECT_EQ(velocity.at(1), static_cast<uint32_t>(ScalePercent(9 * 256, 100, 70.0)));
        // The velocity's third word is a pointer to a source-path string, compared here as text.
        EXPECT_EQ(reinterpret_cast<const char*>(velocity.at(2)), std::string("..\\Source\\D2Game\\SKILLS\\SkilPal"));
        EXPECT_EQ(velocity.at(3), 816u);
        // The stat list: no pool, flags 6, 15, the unit's type and id, attached, with the end callback.
        EXPECT_EQ(world().Calls(acc::D2COMMON_AllocStatList).last(),
                  (Words{0, 6, 15, kUnitPlayer, ToWord(player_->unitId)}));
        // The start attaches a list with flags 6, whose end calls back into the client.
        StatList* list = D2COMMON_GetStatListByFlags(player_, 6);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(world().EndCallbackOf(list), reinterpret_cast<void*>(&MrvnEdge_ClientChargeStatListCallback));
        // Ends this case's list, so the next case finds only the list it attaches itself.
        world().EndStatList(list);
    }
}

// A player whose target is in touch reach in a town area gets the host's
// routine instead of the charge; elsewhere, or for a monster, the charge starts.
TEST_F(ClientMovement, TheChargeStartHandsATouchInATownAreaToTheHost) {
    world().AddLevel(157, 0);
    Room* town = world().AddRoom(157, 3000, 3000, 100, 100);
    world().Place(player_, town, 3010, 3010);
    world().Place(monster_, town, 3011, 3011);
    startTarget_ = monster_;
    for (const int32_t touch : {1, 0}) {
        MRVN_STAND_IN(world(), D2COMMON_Ord11138, [touch](Unit*, Unit*, int32_t) { return touch; });
        SetFlags(0);
        Clear();
        ASSERT_EQ(Run(&MrvnEdge_StartClientChargeSkill), 1);
        EXPECT_EQ(Count(acc::D2CLIENT_OffA3040), touch == 1 ? 1u : 0u);
        // With the touch, the charge does not start: the flags stay 0, OffA3040 receives the
        // target and then the player, and no stat list is allocated.
        EXPECT_EQ(Flags(), touch == 1 ? 0u : 0x1001u);
        if (touch == 1) {
            EXPECT_EQ(world().Calls(acc::D2CLIENT_OffA3040).last(), (Words{ToWord(monster_), ToWord(player_)}));
            EXPECT_EQ(Count(acc::D2COMMON_AllocStatList), 0u);
        }
    }
}

TEST_F(ClientMovement, TheLeapStartStoresItsLandingAndEndList) {
    for (Unit* unit : {player_, monster_}) {
        SCOPED_TRACE(unit == player_ ? "player" : "monster");
        Become(unit);
        pathTarget_ = nullptr;
        SetFlags(0);
        Clear();
        ASSERT_EQ(Run(&MrvnEdge_StartClientLeapSkill), 1);
        // The landing point from Ord10566 becomes the stored target, and the flags become 0x80.
        EXPECT_EQ(Stored(), (Point{1200, 1210}));
        EXPECT_EQ(Flags(), 0x80u);
        // Ord10565 receives the room, the caster's position, 3, and 128 for a player or 256 for a
        // monster, the same values the travel's landing uses.
        EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10565).last(),
                  (Words{ToWord(room_), unit->path->x, unit->path->y, 3, unit == player_ ? 128u : 256u}));
        // With no path target, the landing search is given 0 as the unit to land beside.
        EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10566).last().at(1), 0u);
        // The counter is reset before Ord11031, and both happen before the list is allocated.
        EXPECT_EQ(world().callOrder({"D2COMMON_Ord10748", "D2COMMON_Ord11031", "D2COMMON_AllocStatList"}),
                  (Strings{"D2COMMON_Ord10748", "D2COMMON_Ord11031", "D2COMMON_AllocStatList"}));
        StatList* list = D2COMMON_GetStatListByFlags(unit, 6);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(world().EndCallbackOf(list), reinterpret_cast<void*>(&MrvnEdge_ClientChargeStatListCallback));
        world().EndStatList(list);
    }
    // Next to a path target; refused without a landing point or a room there.
    pathTarget_ = monster_;
    Become(player_);
    ASSERT_EQ(Run(&MrvnEdge_StartClientLeapSkill), 1);
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10566).last().at(1), ToWord(monster_));
    pathTarget_ = nullptr;
    // A landing of (0, 0) makes Ord10566 answer 0. (9000, 9000) lies outside the room. Both are
    // refused before anything is stored, allocated or played.
    for (const Point landing : {Point{0, 0}, Point{9000, 9000}}) {
        landing_ = landing;
        Become(player_);
        SetFlags(0);
        Clear();
        const size_t sounds = world().client().sounds().size();
        EXPECT_EQ(Run(&MrvnEdge_StartClientLeapSkill), 0);
        EXPECT_EQ(Flags(), 0u);
        EXPECT_EQ(Stored(), (Point{1100, 1120}));
        EXPECT_EQ(Count(acc::D2COMMON_AllocStatList), 0u);
        EXPECT_EQ(world().client().sounds().size(), sounds);
    }
}

// ---- the end of the start's stat list ---------------------------------------------------------

TEST_F(ClientMovement, TheEndListCallbackRunsTheHostsClosingBySkill) {
    struct Case {
        int32_t skill;
        HostAccessor* closing;   // null: none
        bool withId;
    };
    // The same skill-to-routine split as the effect message: 107 and 415 go to Off2B4C0 with the
    // id, 132, 143, 412 and 440 go to OffC7290 without it, and 151 and 425 go to OffC6450 with it.
    // Skill 108 and the test's own skill go to none.
    const Case cases[] = {
        {107, &acc::D2CLIENT_Off2B4C0, true},
        {415, &acc::D2CLIENT_Off2B4C0, true},
        {132, &acc::D2CLIENT_OffC7290, false},
        {143, &acc::D2CLIENT_OffC7290, false},
        {412, &acc::D2CLIENT_OffC7290, false},
        {440, &acc::D2CLIENT_OffC7290, false},
        {151, &acc::D2CLIENT_OffC6450, true},
        {425, &acc::D2CLIENT_OffC6450, true},
        {108, nullptr, false},
        {kSkill, nullptr, false},
    };
    HostAccessor* closings[] = {&acc::D2CLIENT_Off2B4C0, &acc::D2CLIENT_OffC7290, &acc::D2CLIENT_OffC6450};
    for (const Case& c : cases) {
        // With flag value 2 set, no skill's closing routine runs.
        for (const uint32_t flags : {0x0u, 0x2u}) {
            SCOPED_TRACE(std::to_string(c.skill) + " flags " + std::to_string(flags));
            active_ = world().GiveSkill(player_, c.skill, 1);
            world().SetActiveSkill(player_, active_);
            SetFlags(flags);
            Clear();
            ClientChargeStatListCallback(player_, 0);
            for (HostAccessor* closing : closings) {
                const bool expected = flags == 0 && closing == c.closing;
                ASSERT_EQ(Count(*closing), expected ? 1u : 0u);
                if (expected) {
                    EXPECT_EQ(world().Calls(*closing).last(),
                              c.withId ? (Words{ToWord(player_), ToWord(c.skill)}) : (Words{ToWord(player_)}));
                }
            }
            EXPECT_EQ(Flags(), flags);   // no travel skill: nothing else changes
        }
    }
    // State 18 or no active skill: nothing at all.
    active_ = world().GiveSkill(player_, 107, 1);
    world().SetActiveSkill(player_, active_);
    world().SetState(player_, 18, true);
    Clear();
    ClientChargeStatListCallback(player_, 0);
    world().SetState(player_, 18, false);
    world().SetActiveSkill(player_, nullptr);
    ClientChargeStatListCallback(player_, 0);
    ClientChargeStatListCallback(nullptr, 0);
    EXPECT_EQ(Count(acc::D2CLIENT_Off2B4C0), 0u);
}

// The leap's whole road on the client: the start attaches the list, the do
// entry takes off, and the list's end lands the unit where it stands with
// level 0, through the host's call of the callback.
TEST_F(ClientMovement, ATravelLandsWhereItStandsWhenItsListEnds) {
    // 114 is the travel's index in the do table. With it, the list's end runs the travel's
    // landing.
    record_->clientDoFunction = 114;
    ASSERT_EQ(Run(&MrvnEdge_StartClientLeapSkill), 1);
    ASSERT_EQ(Run(&MrvnEdge_DoClientTravelSkill), 1);   // 0x80: the take-off
    world().Place(player_, room_, 1150, 1160);          // stopped short of the landing point
    Clear();
    // Ending the list lands the unit at (1150, 1160), not at the stored point, and stores that
    // position.
    world().EndStatList(D2COMMON_GetStatListByFlags(player_, 6));
    EXPECT_EQ(Flags(), 0u);
    EXPECT_EQ(Stored(), (Point{1150, 1160}));
    EXPECT_EQ(player_->animationLength, 256);
    EXPECT_EQ(Orders(), (Strings{"Path11056 128", "PathMask 0x1C09", "PathType 7", "Ord10542 10"}));
    ASSERT_EQ(made_.size(), 4u);
    for (const MissileCreateRecord& m : made_) {
        EXPECT_EQ(m.missileClass, kMissileB);
        EXPECT_EQ((Point{m.x, m.y}), (Point{1150, 1160}));
        // The landing runs at level 0, so missile B's level value is 18 x 100 + 0 = 1800.
        EXPECT_EQ(m.skillLevel, 0);
        EXPECT_EQ(m.levelValue, kMissileB * 100);
    }
    // The ended list is detached from the player.
    EXPECT_EQ(D2COMMON_GetStatListByFlags(player_, 6), nullptr);
    // In state 18 the list's end changes nothing.
    SetFlags(0x80);
    ASSERT_EQ(Run(&MrvnEdge_StartClientLeapSkill), 1);
    // In state 18 the list's end leaves the 0x80 of the new take-off alone and makes no ring.
    world().SetState(player_, 18, true);
    Clear();
    world().EndStatList(D2COMMON_GetStatListByFlags(player_, 6));
    EXPECT_EQ(Flags(), 0x80u);
    EXPECT_TRUE(made_.empty());
}

// What the list's end throws (here the host's active-skill read) stops at the
// edge the list was handed: the world's end of the list goes on, and the
// callback's name is logged.
TEST_F(ClientMovement, AListEndThatThrowsStopsAtTheEdgeItWasHanded) {
    record_->clientDoFunction = 114;
    ASSERT_EQ(Run(&MrvnEdge_StartClientLeapSkill), 1);
    StatList* list = D2COMMON_GetStatListByFlags(player_, 6);
    ASSERT_NE(list, nullptr);
    int thrown = 0;
    // The callback's first host call throws, so nothing after it runs.
    MRVN_STAND_IN(world(), D2COMMON_GetUnitActiveSkill, [&thrown](Unit*) -> UnitSkill* {
        ++thrown;
        throw std::runtime_error("the routine failed");
    });
    test::LogCapture capture;
    // Ending the list must not let the throw out, and the list is still removed.
    world().EndStatList(list);
    EXPECT_EQ(thrown, 1) << "the end reached the callback";
    EXPECT_EQ(D2COMMON_GetStatListByFlags(player_, 6), nullptr) << "the world ended the list";
    EXPECT_EQ(capture.Text(),
              "error|ClientChargeStatListCallback: the hook failed; the host gets its fallback (later failures are "
              "not logged)\n");
}

TEST_F(ClientMovement, RunsOfTheMovementEntriesAllocateNothing) {
    record_->clientDoFunction = 114;
    world().SetBaseStat(player_, kStatLife, 100);
    reach_ = monster_;
    hostTarget_ = monster_;
    startTarget_ = monster_;
    // Covers every branch the other tests reach: the charge's four flag states, the strike's
    // three, the travel's take-off and landing, all three starts and the end callback.
    auto run = [&] {
        made_.clear();
        for (const uint32_t flags : {0x80u, 0x100u, 0x2u, 0x0u}) {
            SetFlags(flags);
            Run(&MrvnEdge_DoClientChargeSkill);
        }
        for (const uint32_t flags : {0x0u, 0x1u, 0x3u}) {
            SetFlags(flags);
            SetStored(kUnitMonster, monster_->unitId);
            Run(&MrvnEdge_DoClientRepeatingStrikeSkill);
        }
        SetStored(1100, 1120);
        for (const uint32_t flags : {0x80u, 0x1101u}) {
            SetFlags(flags);
            Run(&MrvnEdge_DoClientTravelSkill);
        }
        Run(&MrvnEdge_StartClientLifeCostCheck);
        SetFlags(0);
        Run(&MrvnEdge_StartClientChargeSkill);
        SetFlags(0);
        Run(&MrvnEdge_StartClientLeapSkill);
        ClientChargeStatListCallback(player_, 0);
    };
    run();   // thunks bind on their first call
    run();
    // The journal is cleared, so the allocation count below covers the last run alone.
    world().ClearCalls();
    {
        // Counts heap allocations made only inside this scope. made_ was reserved in SetUp, so its
        // pushes add none.
        testing::AllocationScope scope;
        run();
        EXPECT_EQ(scope.count(), 0u);
    }
    // More than 4 missiles, so the run reached the client's missile creation. The two stat lists
    // come from the charge start and the leap start.
    EXPECT_GT(made_.size(), 4u);   // the client's creation was reached
    EXPECT_EQ(Count(acc::D2COMMON_AllocStatList), 2u);
}

}   // namespace
}   // namespace mrvn
