// Small unit rules and the player sequences on the simulated world, and the
// host reaching each at its patched site.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/PatchAppliers.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/rules/PlayerSequences.h"
#include "morvane/rules/UnitRules.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/SimClient.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;

// Plain host routines for the allocation checks: a recording stand-in keeps
// every call's values, which allocates. None of them takes stack values
// except where noted (stdcall).
uint32_t HostVelocityStepKeepsValue() { return 0x376; }
uint32_t HostSequenceIndex3() { return 3; }
// Set by the sequence allocation test before HostActiveSkill is placed, so the placed routine
// answers with the player's real active skill.
UnitSkill* gActiveSkill = nullptr;
UnitSkill* MRVN_STDCALL HostActiveSkill(Unit*) { return gActiveSkill; }
int32_t MRVN_STDCALL HostSequenceKind23(int32_t) { return 23; }
// Set by the velocity allocation test to the record of level 140, whose byte88 is 60.
LevelRecord* gLevelRecord = nullptr;
LevelRecord* MRVN_STDCALL HostLevelRecord(int32_t) { return gLevelRecord; }

// Each test starts from a world where the host routines the rules call are replaced by lambdas
// returning distinct values, so a result equal to one of them shows that the rule fell through to
// the host.
class UnitRulesTest : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        MRVN_STAND_IN(world(), D2COMMON_Ord10704, [](Unit*) { return 0x704; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10501, [](Unit*) { return 0x501; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10819, [](Unit*, int32_t, int32_t) { return 0x819; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10163, [](int32_t, int32_t, Room*) { return 0x163; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10164, [](Unit*, int32_t) {});
        // Gives skill * 100 + level, so skill 12 at level 7 yields 1207 and the values the caller
        // passed can be read back from the result.
        MRVN_STAND_IN(world(), D2COMMON_GetSkillHitBonus,
                      [](Unit*, int32_t skill, int32_t level) { return skill * 100 + level; });
        // The attack-rate base of 90 is added to the player's attack rate stat in the dual-wield
        // tests, giving 90 + 15.
        MRVN_STAND_IN_BRIDGED(world(), D2COMMON_GetUnitAttackRateBase, [](uint32_t, uint32_t) { return 90; });
        // Records each call; the id-list tests count these calls to see whether a removal was
        // reported.
        MRVN_STAND_IN_BRIDGED(world(), D2COMMON_Off3BDD0, [](uint32_t) { return 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2COMMON_Off28850,
                              [](uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { return 0x850; });
        // The host's velocity step sets the record's value to 200.
        MRVN_STAND_IN_BRIDGED(world(), D2COMMON_Off376F0, [](uint32_t, uint32_t, uint32_t record) {
            // A zero record is not written, which lets the hook's pass-through of a null record be
            // checked.
            if (record != 0) reinterpret_cast<VelocityRecord*>(static_cast<uintptr_t>(record))->value = 200;
            return 0x376;
        });
    }
    // Makes a fresh item with the given attack rate and weapon speed bonus; the player case
    // compares rate plus bonus, while the average for other units ignores the bonus, as the runs
    // with 50 and with 0 agree.
    Unit* Weapon(int32_t rate, int32_t speedBonus) {
        Unit* weapon = world().AddItem("axe ", 28);
        world().SetBaseStat(weapon, kStatAttackRate, rate);
        world().SetBaseStat(weapon, kStatWeaponSpeedBonus, speedBonus);
        return weapon;
    }
};

// The speed is capped at 2 only while the unit has kStateSlowPath: 5 becomes 2, while 2, 1 and -4
// are already at or below the cap and stay; without the state 5 stays 5. The host routine gets the
// unit either way and its 0x704 is returned.
TEST_F(UnitRulesTest, PathSpeedIsCappedOnlyUnderState96) {
    struct Case {
        bool state;
        int32_t speed, expected;
    };
    const Case cases[] = {{true, 5, 2}, {true, 2, 2}, {true, 1, 1}, {true, -4, -4}, {false, 5, 5}};
    for (const Case& c : cases) {
        Unit* monster = world().AddMonster(5);
        world().SetState(monster, kStateSlowPath, c.state);
        monster->path->sizeValue = c.speed;
        EXPECT_EQ(MrvnEdge_ClampPathSpeedInSlowPathState(monster), 0x704);
        EXPECT_EQ(monster->path->sizeValue, c.expected) << c.state << " " << c.speed;
        EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10704).last(), (std::vector<uint32_t>{ToWord(monster)}));
    }
    EXPECT_EQ(MrvnEdge_ClampPathSpeedInSlowPathState(nullptr), 0x704) << "the host decides for no unit";
}

// The host moves the value to 200; in the added levels, with a local player,
// the value steps from its old value a sixth of the way (rounded up) instead.
TEST_F(UnitRulesTest, VelocityIsSmoothedFromLevel138WithALocalPlayer) {
    // Level 140 gets a record with byte88 = 60 and level 141 a record left at 0, so both kinds of
    // target are covered; level 138 has no record.
    world().AddLevelRecord(140)->byte88 = 60;
    world().AddLevelRecord(141);
    struct Case {
        int32_t level;
        bool localPlayer;
        int32_t stop, expected;
    };
    const Case cases[] = {
        {137, true, 0, 200},        // below the added levels: the host's value
        {138, false, 0, 200},       // no local player: the host's value
        {138, true, 0, 100 + 17},   // no record: towards the host's value, ceil(100 / 6)
        {140, true, 0, 100 - 7},    // towards the record's byte +0x88 (60): ceil(40 / 6)
        {140, true, 1, 100 - 17},   // a stop: towards 0
        {141, true, 0, 100 + 17},   // a record whose byte is 0: towards the host's value
    };
    Unit* player = world().AddPlayer("Alice");
    for (const Case& c : cases) {
        world().client().SetLocalPlayer(c.localPlayer ? player : nullptr);
        // A zeroed 0x40-byte buffer is used as the velocity record; each case starts at 100, so
        // the results read as 100 + ceil(100 / 6) = 117, 100 - ceil(40 / 6) = 93 and 100 -
        // ceil(100 / 6) = 83.
        uint8_t bytes[0x40] = {};
        auto* record = reinterpret_cast<VelocityRecord*>(bytes);
        record->value = 100;
        record->stopRequested = c.stop;
        EXPECT_EQ(SmoothUnitVelocityHook(c.level, 7, record), 0x376u);
        EXPECT_EQ(record->value, c.expected) << c.level << " " << c.localPlayer << " " << c.stop;
        // The host step runs in every case with the level, 7 and the record, whether or not the
        // value is then smoothed.
        EXPECT_EQ(world().Calls(acc::D2COMMON_Off376F0).last(),
                  (std::vector<uint32_t>{static_cast<uint32_t>(c.level), 7, ToWord(record)}));
    }
    EXPECT_EQ(SmoothUnitVelocityHook(140, 7, nullptr), 0x376u) << "a null record goes to the host alone";
}

TEST_F(UnitRulesTest, VelocitySmoothingAllocatesNothing) {
    gLevelRecord = world().AddLevelRecord(140);
    gLevelRecord->byte88 = 60;
    world().client().SetLocalPlayer(world().AddPlayer("Alice"));
    uint8_t bytes[0x40] = {};
    auto* record = reinterpret_cast<VelocityRecord*>(bytes);
    // Plain functions replace the recording lambdas because recording a call allocates;
    // HostVelocityStepKeepsValue leaves the record untouched, so only the hook moves the value.
    testing::PlaceStandIn(acc::D2COMMON_Off376F0, reinterpret_cast<const void*>(&HostVelocityStepKeepsValue));
    testing::PlaceStandIn(acc::D2COMMON_GetLevelRecordById, reinterpret_cast<const void*>(&HostLevelRecord));
    SmoothUnitVelocityHook(140, 7, record);   // binds the routines
    // The value is reset after the binding call, so the measured call starts from 100 and lands at
    // 100 - ceil(40 / 6) = 93.
    record->value = 100;
    // Counts the allocations made between here and count().
    testing::AllocationScope scope;
    SmoothUnitVelocityHook(140, 7, record);
    const size_t allocations = scope.count();
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(record->value, 93);
}

// For a monster or no unit the result is base - rate1 + (rate1 + rate2) / 2 with integer division:
// 100 - 10 + 15 = 105, 100 - 20 + 15 = 95, 100 + 5 + (-5) / 2 = 103 because -5 / 2 truncates to
// -2, and 7 stays 7.
TEST_F(UnitRulesTest, DualWieldForOthersAveragesTheRates) {
    struct Case {
        int32_t rate1, rate2, base, expected;
    };
    const Case cases[] = {{10, 20, 100, 105}, {20, 10, 100, 95}, {-5, 0, 100, 103}, {0, 0, 7, 7}};
    Unit* monster = world().AddMonster(3);
    for (const Case& c : cases) {
        EXPECT_EQ(ComputeDualWieldAttackRate(monster, Weapon(c.rate1, 50), Weapon(c.rate2, 50), c.base), c.expected)
            << c.rate1 << " " << c.rate2;
        // A null unit with zero speed bonuses gives the same result as the monster with bonuses of
        // 50, so the bonus plays no part in the average.
        EXPECT_EQ(ComputeDualWieldAttackRate(nullptr, Weapon(c.rate1, 0), Weapon(c.rate2, 0), c.base), c.expected);
    }
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10164).calls().size(), 0u) << "only a player's weapons are switched";
}

// A player's faster weapon (rate + speed bonus) becomes the active one, the
// second on ties; the result is the player's own attack rate.
TEST_F(UnitRulesTest, DualWieldForAPlayerActivatesTheFasterWeapon) {
    Unit* player = world().AddPlayer("Alice");
    world().SetBaseStat(player, kStatAttackRate, 15);
    struct Case {
        int32_t rate1, bonus1, rate2, bonus2;
        bool firstActive;
    };
    // Rate plus bonus: 15 vs 14 picks the first, 15 vs 15 and 0 vs 0 are ties and pick the second,
    // and 20 vs 19 picks the first.
    const Case cases[] = {{10, 5, 10, 4, true}, {10, 5, 12, 3, false}, {0, 0, 0, 0, false}, {20, 0, 0, 19, true}};
    for (const Case& c : cases) {
        Unit* first = Weapon(c.rate1, c.bonus1);
        Unit* second = Weapon(c.rate2, c.bonus2);
        world().ClearCalls();
        // The base of 1000 does not show in a player's result, which is the host's attack-rate
        // base 90 plus the player's attack rate stat 15.
        EXPECT_EQ(ComputeDualWieldAttackRate(player, first, second, 1000), 90 + 15);
        const auto& calls = world().Calls(acc::D2COMMON_Ord10164).calls();
        // Both weapons are first switched off with 0, then the chosen one is switched on with 1:
        // exactly three calls, in that order.
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[0], (std::vector<uint32_t>{ToWord(first), 0}));
        EXPECT_EQ(calls[1], (std::vector<uint32_t>{ToWord(second), 0}));
        EXPECT_EQ(calls[2], (std::vector<uint32_t>{ToWord(c.firstActive ? first : second), 1}))
            << c.rate1 << "+" << c.bonus1 << " vs " << c.rate2 << "+" << c.bonus2;
    }
    // GetUnitAttackRate gives the same 105 and passes the player to the host's base routine.
    EXPECT_EQ(GetUnitAttackRate(player), 105);
    EXPECT_EQ(world().Calls(acc::D2COMMON_GetUnitAttackRateBase).last().at(0), ToWord(player));
}

// The bonus is the owner's skill hit bonus for the missile's skill 12 at level 7; each missing
// link returns 0 without calling the host, as the single recorded call at the end shows.
TEST_F(UnitRulesTest, MissileOwnersHitBonus) {
    Unit* owner = world().AddPlayer("Alice");
    auto Missile = [&](Unit* from) {
        Unit* missile = world().AddMissile(40);
        MissileDataOf(missile)->skillId = 12;
        MissileDataOf(missile)->skillLevel = 7;
        // The comma expression sets both owner fields only when an owner is given.
        if (from) missile->ownerType = from->type, missile->ownerId = from->unitId;
        return missile;
    };
    EXPECT_EQ(MrvnEdge_GetMissileOwnerSkillHitBonus(Missile(owner)), 1207);
    EXPECT_EQ(world().Calls(acc::D2COMMON_GetSkillHitBonus).last(), (std::vector<uint32_t>{ToWord(owner), 12, 7}));
    Unit* orphan = Missile(nullptr);
    // Owner id 4242 matches no unit in the world, so the owner lookup finds nothing.
    orphan->ownerType = kUnitMonster, orphan->ownerId = 4242;
    EXPECT_EQ(MrvnEdge_GetMissileOwnerSkillHitBonus(orphan), 0) << "no owner";
    Unit* gameless = Missile(owner);
    gameless->game = nullptr;
    EXPECT_EQ(MrvnEdge_GetMissileOwnerSkillHitBonus(gameless), 0) << "no game";
    Unit* dataless = Missile(owner);
    dataless->typeData = nullptr;
    EXPECT_EQ(MrvnEdge_GetMissileOwnerSkillHitBonus(dataless), 0) << "no missile data";
    // A class-3 monster is not a missile, so it is turned away before any host call.
    EXPECT_EQ(MrvnEdge_GetMissileOwnerSkillHitBonus(world().AddMonster(3)), 0) << "not a missile";
    EXPECT_EQ(world().Calls(acc::D2COMMON_GetSkillHitBonus).calls().size(), 1u);
}

TEST_F(UnitRulesTest, OwnedUnitsAndState18) {
    struct Case {
        int32_t ownerId, ownerType, expected;
    };
    // Owner id 5 or -1 with owner type 0 is skipped with 0; owner type 1, or owner id 0, reaches
    // the host routine and returns its 0x501, as a null unit does.
    const Case cases[] = {{5, 0, 0}, {5, 1, 0x501}, {0, 0, 0x501}, {-1, 0, 0}};
    for (const Case& c : cases) {
        Unit* summon = world().AddMonster(3);
        summon->ownerId = c.ownerId, summon->ownerType = c.ownerType;
        EXPECT_EQ(MrvnEdge_SkipPlayerOwnedHook(summon), c.expected) << c.ownerId << " " << c.ownerType;
    }
    EXPECT_EQ(MrvnEdge_SkipPlayerOwnedHook(nullptr), 0x501);

    Unit* unit = world().AddMonster(3);
    EXPECT_EQ(MrvnEdge_CheckMovingStateHook(unit, 4, 5), 0x819);
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10819).last(), (std::vector<uint32_t>{ToWord(unit), 4, 5}));
    // With kStateMoving set, the hook returns 1 instead of the host's 0x819; without it, or for a
    // null unit, the hook returns what the host gives for the same three values.
    world().SetState(unit, kStateMoving, true);
    EXPECT_EQ(MrvnEdge_CheckMovingStateHook(unit, 4, 5), 1);
    EXPECT_EQ(MrvnEdge_CheckMovingStateHook(nullptr, 4, 5), 0x819);
}

// A room holding the map boss or any of its nine minions (the last at +0x2624) is skipped.
TEST_F(UnitRulesTest, RoomsWithTheMapBossOrAMinionAreSkipped) {
    GameInstance* game = world().game();
    Unit* boss = world().AddMonster(935);
    Unit* lastMinion = world().AddMonster(936);
    game->guardian = boss;
    game->guardianMinions[8] = lastMinion;
    // Pins the last minion slot at 0x2624 bytes from the start of the game record, so a change in
    // layout fails here before the room checks run.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(&game->guardianMinions[8]) - reinterpret_cast<uint8_t*>(game), 0x2624);

    // Builds a room of class 150 and places each given unit in it at 10, 10.
    auto RoomWith = [&](std::vector<Unit*> units) {
        Room* room = world().AddRoom(150);
        for (Unit* unit : units) world().Place(unit, room, 10, 10);
        return room;
    };
    Room* withBoss = RoomWith({world().AddMonster(3), boss, world().AddPlayer("Alice")});
    Room* withMinion = RoomWith({lastMinion, world().AddMonster(3)});
    Room* plain = RoomWith({world().AddMonster(3)});
    Room* empty = RoomWith({});
    // 0 means the room is skipped; a room without the boss or a minion, an empty room and a null
    // room go to the host routine with the same three values and return its 0x163.
    EXPECT_EQ(MrvnEdge_SkipRoomWithMapBossHook(1, 2, withBoss), 0);
    EXPECT_EQ(MrvnEdge_SkipRoomWithMapBossHook(1, 2, withMinion), 0);
    EXPECT_EQ(MrvnEdge_SkipRoomWithMapBossHook(1, 2, plain), 0x163);
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10163).last(), (std::vector<uint32_t>{1, 2, ToWord(plain)}));
    EXPECT_EQ(MrvnEdge_SkipRoomWithMapBossHook(1, 2, empty), 0x163);
    EXPECT_EQ(MrvnEdge_SkipRoomWithMapBossHook(1, 2, nullptr), 0x163);
    game->guardian = nullptr;
    EXPECT_EQ(MrvnEdge_SkipRoomWithMapBossHook(1, 2, withMinion), 0x163) << "minions count only with a boss";

    // The slots keep addresses: a record the host gave to another unit, now
    // in a room, is not the boss or a minion.
    game->guardian = boss;
    // ReuseRecord hands the minion's record to a class-3 monster, so the address in the slot still
    // matches, yet the hook no longer counts that unit.
    world().Place(world().ReuseRecord(lastMinion, kUnitMonster, 3), withMinion, 10, 10);
    EXPECT_EQ(MrvnEdge_SkipRoomWithMapBossHook(1, 2, withMinion), 0x163) << "a minion's record reused";
    world().Place(world().ReuseRecord(boss, kUnitMonster, 3), withBoss, 10, 10);
    EXPECT_EQ(MrvnEdge_SkipRoomWithMapBossHook(1, 2, withBoss), 0x163) << "the boss's record reused";
}

// The slots are read one by one: while the guardian's slot is set, a room
// holding a kept minion is skipped whatever became of the guardian (alive,
// dead, its record gone from the game or handed to another unit).
TEST_F(UnitRulesTest, AMinionsRoomIsSkippedWhateverBecameOfTheGuardian) {
    GameInstance* game = world().game();
    // Each guardian fate is tried against each minion kind: a class-936 monster in slot 0, and
    // object barriers in slots 0 and 6.
    enum class Guardian { kAlive, kDead, kDeparted, kRecordReused };
    struct Minion {
        const char* what;
        int32_t type, classId, slot;
    };
    const Minion minions[] = {{"the 936 in slot 0", kUnitMonster, 936, 0},
                              {"a barrier 616 in slot 0", kUnitObject, 616, 0},
                              {"a barrier 618 in slot 6", kUnitObject, 618, 6}};
    const std::pair<Guardian, const char*> guardians[] = {{Guardian::kAlive, "guardian alive"},
                                                          {Guardian::kDead, "guardian dead"},
                                                          {Guardian::kDeparted, "guardian gone from the game"},
                                                          {Guardian::kRecordReused, "guardian's record reused"}};
    for (const auto& [state, how] : guardians)
        for (const Minion& m : minions) {
            SCOPED_TRACE(std::string(how) + ", " + m.what);
            game->guardian = nullptr;
            // Every slot is cleared first, so units left from earlier iterations cannot make a
            // room count as skipped.
            for (int i = 0; i < kGuardianMinionSlots; ++i) game->guardianMinions[i] = nullptr;
            Unit* guardian = world().AddMonster(935);
            Unit* minion = m.type == kUnitMonster ? world().AddMonster(m.classId) : world().AddObject(m.classId);
            game->guardian = guardian;
            game->guardianMinions[m.slot] = minion;
            Room* minionRoom = world().AddRoom(150);
            // Each room also holds an ordinary class-3 monster, so the result depends only on the
            // kept unit.
            world().Place(world().AddMonster(3), minionRoom, 10, 10);
            world().Place(minion, minionRoom, 12, 12);
            Room* plain = world().AddRoom(150);
            world().Place(world().AddMonster(3), plain, 10, 10);
            // The guardian is changed only after the slots are set, and its slot is never cleared,
            // which the ASSERT below checks.
            switch (state) {
                case Guardian::kAlive: break;
                case Guardian::kDead: guardian->mode = kMonsterModeDead; break;
                case Guardian::kDeparted: world().TakeOutOfGame(guardian); break;
                case Guardian::kRecordReused:
                    world().Place(world().ReuseRecord(guardian, kUnitMonster, 3), plain, 14, 14);
                    break;
            }
            ASSERT_NE(game->guardian, nullptr);
            EXPECT_EQ(MrvnEdge_SkipRoomWithMapBossHook(1, 2, minionRoom), 0) << "the minion's room is skipped";
            EXPECT_EQ(MrvnEdge_SkipRoomWithMapBossHook(1, 2, plain), 0x163) << "a room without a kept unit";

            // The minion's own record handed to another unit is no minion.
            world().Place(world().ReuseRecord(minion, kUnitMonster, 3), minionRoom, 12, 12);
            EXPECT_EQ(MrvnEdge_SkipRoomWithMapBossHook(1, 2, minionRoom), 0x163) << "the minion's record reused";
        }
    // Without a guardian in its slot the minions count for nothing.
    Unit* minion = world().AddMonster(936);
    // Slot 0 holds a minion placed in a room, yet with the guardian slot null the host routine
    // decides and returns 0x163.
    game->guardian = nullptr;
    game->guardianMinions[0] = minion;
    Room* room = world().AddRoom(150);
    world().Place(minion, room, 10, 10);
    EXPECT_EQ(MrvnEdge_SkipRoomWithMapBossHook(1, 2, room), 0x163);
}

TEST_F(UnitRulesTest, IdsAreRemovedFromTheList) {
    struct Case {
        std::vector<int32_t> ids;
        int32_t count, id, expected;
        std::vector<int32_t> after;
        bool told;
    };
    // A removal moves the last entry into the freed place, lowers the count and reports to the
    // host routine; a missing id or an empty list still returns 1 without a report. A zero id, a
    // list holding a zero entry, a count of 13 or a negative count return 0 and change nothing,
    // while a count of 12 still works.
    const Case cases[] = {
        {{4, 5, 6}, 3, 5, 1, {4, 6}, true},       // found: the last takes its place
        {{4, 5, 6}, 3, 6, 1, {4, 5}, true},       // the last itself
        {{4, 5, 6}, 3, 9, 1, {4, 5, 6}, false},   // missing
        {{}, 0, 9, 1, {}, false},                 // empty
        {{4, 0, 6}, 3, 6, 0, {4, 0, 6}, false},   // a zero entry
        {{4, 5, 6}, 3, 0, 0, {4, 5, 6}, false},   // a zero id
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 12, 1, 1, {12, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, true},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 13, 1, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, false},
        {{4}, -1, 4, 0, {}, false},
    };
    for (const Case& c : cases) {
        // The list lives in a zeroed 0x80-byte buffer, which holds up to 12 ids and leaves the
        // count and the reported field inside it.
        uint8_t bytes[0x80] = {};
        auto* record = reinterpret_cast<IdListRecord*>(bytes);
        for (size_t i = 0; i < c.ids.size(); ++i) record->ids[i] = c.ids[i];
        record->count = c.count;
        world().ClearCalls();
        EXPECT_EQ(MrvnEdge_RemoveIdFromListHook(record, c.id), c.expected) << "count " << c.count << " id " << c.id;
        const int32_t count = record->count;
        // On a failing case the ids are not compared; only the count is checked, and it must equal
        // the count written in.
        if (c.expected == 1) {
            ASSERT_EQ(count, static_cast<int32_t>(c.after.size()));
            for (int32_t i = 0; i < count; ++i) EXPECT_EQ(record->ids[i], c.after[i]) << i;
        } else {
            EXPECT_EQ(count, c.count) << "nothing changes";
        }
        const auto& told = world().Calls(acc::D2COMMON_Off3BDD0).calls();
        ASSERT_EQ(told.size(), c.told ? 1u : 0u) << "count " << c.count << " id " << c.id;
        if (c.told) {
            // The report carries the address 0x48 bytes into the record.
            EXPECT_EQ(told[0], (std::vector<uint32_t>{ToWord(bytes + 0x48)}));
        }
    }
    EXPECT_EQ(MrvnEdge_RemoveIdFromListHook(nullptr, 4), 0);
}

// GetLevelAct reads the act from the 200-record level table built here and answers 0 for an unset
// act and for ids outside 0 to 199.
TEST_F(UnitRulesTest, LevelActsAndTypeThreeData) {
    LevelRecord* levels = world().MakeLevelRecords(200);
    levels[120].act = 4;
    EXPECT_EQ(GetLevelAct(120), 4);
    EXPECT_EQ(GetLevelAct(121), 0);
    EXPECT_EQ(GetLevelAct(200), 0) << "past the table";
    EXPECT_EQ(GetLevelAct(-1), 0);

    // A first int32 of 3 in typeData makes SkipForTypeThreeData return 0 without calling the host
    // routine; any other value, or no typeData, forwards the unit and all four values and returns
    // the host's 0x850.
    Unit* typeThree = world().AddMissile(3);
    *static_cast<int32_t*>(typeThree->typeData) = 3;
    EXPECT_EQ(SkipForTypeThreeData(typeThree, 1, 2, 3, 4), 0u);
    EXPECT_EQ(world().Calls(acc::D2COMMON_Off28850).calls().size(), 0u);
    Unit* other = world().AddMissile(3);
    *static_cast<int32_t*>(other->typeData) = 2;
    EXPECT_EQ(SkipForTypeThreeData(other, 1, 2, 3, 4), 0x850u);
    EXPECT_EQ(world().Calls(acc::D2COMMON_Off28850).last(), (std::vector<uint32_t>{ToWord(other), 1, 2, 3, 4}));
    other->typeData = nullptr;
    EXPECT_EQ(SkipForTypeThreeData(other, 1, 2, 3, 4), 0x850u);
}

// ---- player sequences --------------------------------------------------------------------

TEST(PlayerSequenceTables, HoldTheFramesOfEachKindByteForByte) {
    // Each table holds kSequenceRecordsPerTable records of 12 bytes: a 32-bit pointer to the frame
    // list and two counts, both equal to the number of 6-byte frames.
    struct Kind {
        int32_t kind;
        std::vector<uint8_t> bytes;   // the frame list as the host reads it
    };
    // Builds a frame list in which each frame is 0, 0, the mode, the frame number, 0 and a flag
    // byte set only on the fourth frame (index 3).
    auto frames = [](uint8_t mode, std::vector<uint8_t> numbers) {
        std::vector<uint8_t> bytes;
        for (size_t i = 0; i < numbers.size(); ++i)
            bytes.insert(bytes.end(), {0, 0, mode, numbers[i], 0, uint8_t(i == 3)});
        return bytes;
    };
    const Kind kinds[] = {
        {23, frames(10, {4, 8, 10, 10, 10, 11, 12, 13, 14, 15, 16})},
        {18, frames(13, {1, 4, 9, 9, 10, 11, 12, 13})},
        {6, frames(10, {1, 7, 9, 9, 10, 11, 12, 13})},
    };
    for (const Kind& k : kinds) {
        const SequenceTable* table = PlayerSequenceTable(k.kind);
        ASSERT_NE(table, nullptr) << k.kind;
        const uint8_t* first = reinterpret_cast<const uint8_t*>(table->data());
        for (int i = 0; i < kSequenceRecordsPerTable; ++i) {
            const uint8_t* record = first + 12 * i;
            uint32_t frameList, count1, count2;
            std::memcpy(&frameList, record, 4);
            std::memcpy(&count1, record + 4, 4);
            std::memcpy(&count2, record + 8, 4);
            EXPECT_EQ(count1, k.bytes.size() / 6) << k.kind << " record " << i;
            EXPECT_EQ(count2, k.bytes.size() / 6);
            // The pointer is read back from a 32-bit field, so the frame lists must lie at
            // addresses that fit in 32 bits.
            const auto* list = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(frameList));
            EXPECT_EQ(std::vector<uint8_t>(list, list + k.bytes.size()), k.bytes) << k.kind << " record " << i;
        }
    }
    // Kinds next to the three served ones, and kind 0, have no table.
    for (int32_t kind : {0, 1, 5, 7, 17, 19, 22, 24}) EXPECT_EQ(PlayerSequenceTable(kind), nullptr) << kind;
}

class PlayerSequenceTest : public UnitRulesTest {
protected:
    // The skill-kind routine answers from kinds_, keyed by skill id, and the index routine answers
    // from index_, so each test sets both before asking; the fallback routine returns 0x2E840 so
    // that a fallback can be recognized.
    void SetUp() override {
        UnitRulesTest::SetUp();
        world().MakeSkillRecords(400);
        MRVN_STAND_IN(world(), D2COMMON_Off4EC50, [this](int32_t skill) { return kinds_[skill]; });
        MRVN_STAND_IN_BRIDGED(world(), D2COMMON_Off2E790, [this](uint32_t) { return index_; });
        MRVN_STAND_IN_BRIDGED(world(), D2COMMON_Off2E840, [](uint32_t) { return 0x2E840; });
    }
    // Gives a new player skill skillId at level 1, makes it the active skill and maps that skill
    // to the given kind.
    Unit* PlayerUsing(int32_t skillId, int32_t kind) {
        Unit* player = world().AddPlayer("Alice");
        world().SetActiveSkill(player, world().GiveSkill(player, skillId, 1));
        kinds_[skillId] = kind;
        return player;
    }
    std::map<int32_t, int32_t> kinds_;
    uint32_t index_ = 0;
};

TEST_F(PlayerSequenceTest, OwnKindsGiveTheRecordAtTheHostsIndex) {
    Unit* kind23 = PlayerUsing(20, 23);
    Unit* kind18 = PlayerUsing(21, 18);
    Unit* kind6 = PlayerUsing(22, 6);
    // Indices 0 to 13 select that record from the kind's own table.
    for (uint32_t index : {0u, 5u, 13u}) {
        index_ = index;
        EXPECT_EQ(GetPlayerSequenceRecord(kind23), &(*PlayerSequenceTable(23))[index]);
        EXPECT_EQ(GetPlayerSequenceRecord(kind18), &(*PlayerSequenceTable(18))[index]);
        EXPECT_EQ(GetPlayerSequenceRecord(kind6), &(*PlayerSequenceTable(6))[index]);
    }
    const auto host = reinterpret_cast<const SequenceRecord*>(0x2E840);
    // Index 14 and above, including the high-bit values read as unsigned, fall back to the host
    // routine's record.
    for (uint32_t index : {14u, 0xFFFFFFFFu, 0x80000000u}) {
        index_ = index;
        EXPECT_EQ(GetPlayerSequenceRecord(kind23), host) << "index " << index << " falls back";
    }
    index_ = 1;
    // Kind 0 and kinds below 1 give no record at all, unlike the host fallback for other kinds,
    // for a player without an active skill and for a non-player.
    EXPECT_EQ(GetPlayerSequenceRecord(PlayerUsing(23, 0)), nullptr) << "kind 0";
    EXPECT_EQ(GetPlayerSequenceRecord(PlayerUsing(24, -2)), nullptr) << "kind below 1";
    EXPECT_EQ(GetPlayerSequenceRecord(PlayerUsing(25, 7)), host) << "a kind of the host's";
    EXPECT_EQ(GetPlayerSequenceRecord(world().AddPlayer("NoSkill")), host);
    Unit* monster = world().AddMonster(3);
    world().SetActiveSkill(monster, world().GiveSkill(monster, 20, 1));
    EXPECT_EQ(GetPlayerSequenceRecord(monster), host) << "players only";
    EXPECT_EQ(world().Calls(acc::D2COMMON_Off2E840).last(), (std::vector<uint32_t>{ToWord(monster)}));
}

TEST_F(PlayerSequenceTest, AllocatesNothing) {
    Unit* player = PlayerUsing(20, 23);
    // The real active skill is fetched before the routine is replaced, so HostActiveSkill answers
    // as the world would.
    gActiveSkill = D2COMMON_GetUnitActiveSkill(player);
    testing::PlaceStandIn(acc::D2COMMON_GetUnitActiveSkill, reinterpret_cast<const void*>(&HostActiveSkill));
    testing::PlaceStandIn(acc::D2COMMON_Off4EC50, reinterpret_cast<const void*>(&HostSequenceKind23));
    // With index 3 and kind 23, the expected record is the fourth record of table 23.
    testing::PlaceStandIn(acc::D2COMMON_Off2E790, reinterpret_cast<const void*>(&HostSequenceIndex3));
    GetPlayerSequenceRecord(player);   // binds the routines
    testing::AllocationScope scope;
    const SequenceRecord* record = GetPlayerSequenceRecord(player);
    const size_t allocations = scope.count();
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(record, &(*PlayerSequenceTable(23))[3]);
}

// ---- the host's calls at the patched sites ----------------------------------------------

class UnitRuleSites : public PlayerSequenceTest {
protected:
    // The modules are loaded and the patch table must apply, returning 1, before any site is
    // called; the ASSERT stops the test otherwise.
    void SetUp() override {
        PlayerSequenceTest::SetUp();
        LoadGameModules();
        ASSERT_EQ(ApplyPatchTable(), 1);
    }
    // Gives the address at the given offset inside the loaded module, used to reach a patched
    // site.
    static uint8_t* At(GameModule module, uint32_t offset) {
        return static_cast<uint8_t*>(gModuleTable[module].handle) + offset;
    }
    // Distinct values in every register, so the checks can see which registers the hook keeps.
    static sim::Regs Sentinels() {
        return {
            .eax = 0xA1A1, .ecx = 0xC1C1, .edx = 0xD2D2, .ebx = 0xB0B0, .esi = 0x5151, .edi = 0xD1D1, .ebp = 0xE0E0};
    }
    testing::CallerPage page_;
};

TEST_F(UnitRuleSites, RetargetedCallsReachTheirRules) {
    Unit* slowed = world().AddMonster(5);
    world().SetState(slowed, kStateSlowPath, true);
    Unit* owner = world().AddPlayer("Alice");
    Unit* missile = world().AddMissile(40);
    MissileDataOf(missile)->skillId = 12, MissileDataOf(missile)->skillLevel = 7;
    missile->ownerType = kUnitPlayer, missile->ownerId = owner->unitId;
    Unit* summon = world().AddMonster(3);
    summon->ownerType = kUnitPlayer, summon->ownerId = owner->unitId;
    Unit* stated = world().AddMonster(3);
    world().SetState(stated, kStateMoving, true);
    Unit* boss = world().AddMonster(1104);   // a guardian's class
    world().game()->guardian = boss;
    Room* bossRoom = world().AddRoom(150);
    world().Place(boss, bossRoom, 5, 5);
    uint8_t list[0x80] = {};
    auto* ids = reinterpret_cast<IdListRecord*>(list);
    ids->ids[0] = 8, ids->ids[1] = 9, ids->count = 2;

    struct Case {
        GameModule module;
        uint32_t site;
        std::vector<uint32_t> pushed;
        uint32_t expected;
    };
    // Each case names a patched call site, the values the host pushes there and the answer: the
    // path-speed clamp at five sites, the missile bonus 1207, the skipped summon 0, the moving
    // state 1, the boss room 0 and the two id removals 1.
    const Case cases[] = {
        {kD2Game, 0x5152A, {ToWord(slowed)}, 0x704},     {kD2Client, 0x735AA, {ToWord(slowed)}, 0x704},
        {kD2Client, 0xA5A11, {ToWord(slowed)}, 0x704},   {kD2Client, 0xA5A26, {ToWord(slowed)}, 0x704},
        {kD2Client, 0xAF6BB, {ToWord(slowed)}, 0x704},   {kD2Game, 0x3EF67, {ToWord(missile)}, 1207},
        {kD2Game, 0x986D9, {ToWord(summon)}, 0},         {kD2Game, 0x9A398, {ToWord(stated), 1, 2}, 1},
        {kD2Game, 0x2CF75, {1, 2, ToWord(bossRoom)}, 0}, {kD2Game, 0x9D59B, {ToWord(list), 8}, 1},
        {kD2Game, 0x9D9E4, {ToWord(list), 9}, 1},
    };
    for (const Case& c : cases) {
        // Reset to 9 before each call, so every clamp site is seen lowering it to 2.
        slowed->path->sizeValue = 9;
        uint8_t* caller = testing::WrapHostCallAt(At(c.module, c.site), c.pushed);
        const sim::Regs in = Sentinels();
        const sim::CallOutcome out = sim::CallWithRegisters(caller, in, {}, 4);
        EXPECT_EQ(out.regs.eax, c.expected) << std::hex << c.site;
        EXPECT_EQ(out.bytesRemoved, 0) << std::hex << c.site << ": the hook removes what the host pushed";
        // ebx, esi, edi and ebp must come back unchanged across the hook.
        EXPECT_EQ(out.regs.ebx, in.ebx) << std::hex << c.site;
        EXPECT_EQ(out.regs.esi, in.esi) << std::hex << c.site;
        EXPECT_EQ(out.regs.edi, in.edi) << std::hex << c.site;
        EXPECT_EQ(out.regs.ebp, in.ebp) << std::hex << c.site;
        if (c.expected == 0x704) {
            EXPECT_EQ(slowed->path->sizeValue, 2) << std::hex << c.site;
        }
    }
    // The first removal moves 9 into slot 0 and leaves one id, and the second removes that one, so
    // the count ends at 0.
    EXPECT_EQ(ids->count, 0) << "both ids were removed";
}

// The bridged calls: the values come in the host's registers (and stack), and
// the registers the host keeps come back as they were.
TEST_F(UnitRuleSites, BridgedCallsReachTheirRules) {
    Unit* player = PlayerUsing(20, 23);
    // Index 13 is the highest index the table serves, so every site is checked at the edge of the
    // table.
    index_ = 13;
    Unit* typeThree = world().AddMissile(3);
    *static_cast<int32_t*>(typeThree->typeData) = 3;
    world().client().SetLocalPlayer(player);
    uint8_t bytes[0x40] = {};
    auto* velocity = reinterpret_cast<VelocityRecord*>(bytes);

    // Each sequence site takes the player in eax and must return in eax the address of record 13
    // of table 23.
    for (uint32_t site : {0x327E0u, 0x2E905u, 0x2E925u, 0x2E945u, 0x3282Cu, 0x32840u, 0x32862u}) {
        sim::Regs in = Sentinels();
        in.eax = ToWord(player);
        const sim::CallOutcome out =
            sim::CallWithRegisters(testing::WrapHostCallAt(At(kD2Common, site), {}), in, {}, 4);
        EXPECT_EQ(out.regs.eax, ToWord(&(*PlayerSequenceTable(23))[13])) << std::hex << site;
        EXPECT_EQ(out.regs.ebx, in.ebx);
        EXPECT_EQ(out.regs.esi, in.esi);
        EXPECT_EQ(out.regs.edi, in.edi);
        EXPECT_EQ(out.regs.ebp, in.ebp);
    }
    // Each velocity site passes the level in ecx, the second value in edi and the record in esi;
    // at level 150, with a local player and no record added for that level, the value steps from
    // 100 towards 200 and gives 117.
    for (uint32_t site : {0x378ECu, 0x379E7u, 0x379FCu, 0x37ABCu, 0x37B60u, 0x37C81u, 0x37D01u, 0x37D16u}) {
        velocity->value = 100;
        sim::Regs in = Sentinels();
        in.ecx = 150, in.edi = 7, in.esi = ToWord(velocity);
        const sim::CallOutcome out =
            sim::CallWithRegisters(testing::WrapHostCallAt(At(kD2Common, site), {}), in, {}, 4);
        EXPECT_EQ(out.regs.eax, 0x376u) << std::hex << site;
        EXPECT_EQ(velocity->value, 117) << std::hex << site;
        EXPECT_EQ(world().Calls(acc::D2COMMON_Off376F0).last(), (std::vector<uint32_t>{150, 7, ToWord(velocity)}));
        EXPECT_EQ(out.regs.esi, in.esi);
        EXPECT_EQ(out.regs.edi, in.edi);
        EXPECT_EQ(out.regs.ebx, in.ebx);
        EXPECT_EQ(out.regs.ebp, in.ebp);
    }
    sim::Regs in = Sentinels();
    // The type-three site takes the unit in ecx and four pushed values; a first int of 3 skips the
    // host routine with 0, and 1 forwards all five values.
    in.ecx = ToWord(typeThree);
    const sim::CallOutcome skipped =
        sim::CallWithRegisters(testing::WrapHostCallAt(At(kD2Common, 0x2983C), {1, 2, 3, 4}), in, {}, 4);
    EXPECT_EQ(skipped.regs.eax, 0u);
    EXPECT_EQ(skipped.bytesRemoved, 0) << "four stack values removed";
    *static_cast<int32_t*>(typeThree->typeData) = 1;
    const sim::CallOutcome forwarded =
        sim::CallWithRegisters(testing::WrapHostCallAt(At(kD2Common, 0x2983C), {1, 2, 3, 4}), in, {}, 4);
    EXPECT_EQ(forwarded.regs.eax, 0x850u);
    EXPECT_EQ(forwarded.bytesRemoved, 0);
    EXPECT_EQ(world().Calls(acc::D2COMMON_Off28850).last(), (std::vector<uint32_t>{ToWord(typeThree), 1, 2, 3, 4}));
}

// The new calls: the level-act call replaces its routine's body and returns
// past it to the routine's caller; the one million takes the eax its site
// pushes; the dual-wield rate comes back in eax and in ebp.
TEST_F(UnitRuleSites, NewCallsAnswerAndBalanceTheStack) {
    // Level 75 is set to act 2; level 76 is unset and 900 lies past the 200-record table, so both
    // give 0.
    LevelRecord* levels = world().MakeLevelRecords(200);
    levels[75].act = 2;
    for (auto [level, act] : {std::pair{75u, 2u}, std::pair{76u, 0u}, std::pair{900u, 0u}}) {
        sim::Regs in = Sentinels();
        in.ecx = level;
        // The caller pushes one value before entering the site, whose routine takes one stack
        // value.
        const sim::CallOutcome out = sim::CallWithRegisters(page_.Caller({0x5555}, At(kD2Common, 0x2D2C9)), in, {}, 4);
        EXPECT_EQ(out.regs.eax, act) << level;
        EXPECT_EQ(out.regs.esi, 0u) << "the routine's one stack value is removed";
        EXPECT_EQ(out.regs.ebx, in.ebx);
        EXPECT_EQ(out.regs.edi, in.edi);
        EXPECT_EQ(out.regs.ebp, in.ebp);
    }

    At(kD2Common, 0x3194A + 4)[0] = 0xC3;   // the host's code after the fill, cut short here
    sim::Regs in = Sentinels();
    // Entered directly at 0x31944, the new code must leave 1000000 in eax and drop the eax it
    // pushed.
    const sim::CallOutcome million = sim::CallWithRegisters(At(kD2Common, 0x31944), in, {}, 4);
    EXPECT_EQ(million.regs.eax, 1000000u);
    EXPECT_EQ(million.bytesRemoved, 0) << "the pushed eax is removed";
    EXPECT_EQ(million.regs.ebx, in.ebx);
    EXPECT_EQ(million.regs.esi, in.esi);
    EXPECT_EQ(million.regs.edi, in.edi);
    EXPECT_EQ(million.regs.ebp, in.ebp);

    // The 0xC3 (ret) ends the host code after the dual-wield call, so the result can be read right
    // after it.
    At(kD2Common, 0x334B1 + 28)[0] = 0xC3;
    Unit* player = world().AddPlayer("Bob");
    world().SetBaseStat(player, kStatAttackRate, 15);
    Unit* monster = world().AddMonster(3);
    struct Case {
        Unit* unit;
        uint32_t expected;
    };
    // The player gives 90 + 15 as before; the monster gives 100 - 10 + (10 + 30) / 2 = 110.
    for (const Case& c : {Case{player, 90 + 15}, Case{monster, (10 + 30) / 2 + 100 - 10}}) {
        sim::Regs regs = Sentinels();
        // edi carries the unit, esi and ebx the two weapons, and ebp the base rate.
        regs.edi = ToWord(c.unit), regs.esi = ToWord(Weapon(10, 0)), regs.ebx = ToWord(Weapon(30, 0)), regs.ebp = 100;
        const sim::CallOutcome out = sim::CallWithRegisters(At(kD2Common, 0x334AC), regs, {}, 4);
        EXPECT_EQ(out.regs.eax, c.expected);
        EXPECT_EQ(out.regs.ebp, c.expected) << "the result replaces the base";
        EXPECT_EQ(out.regs.esi, regs.esi);
        EXPECT_EQ(out.regs.edi, regs.edi);
        EXPECT_EQ(out.regs.ebx, regs.ebx);
        EXPECT_EQ(out.bytesRemoved, 0);
    }
}

}   // namespace
}   // namespace mrvn
