// Missile rings on the server and the client, and a missile's damage stats.
#include <gtest/gtest.h>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/functions/MissileRings.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;

struct Asked {
    MissileCreateRecord request;
    Unit* made;
};

class MissileRings : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // Direction tables whose entries tell their index: x = 1000 + d, y = -d.
        int32_t* tables[][2] = {
            {CellTarget<int32_t>(D2GAME_DirectionVectorX), CellTarget<int32_t>(D2GAME_DirectionVectorY)},
            {CellTarget<int32_t>(D2CLIENT_DirectionOffsetX), CellTarget<int32_t>(D2CLIENT_DirectionOffsetY)}};
        for (auto& table : tables)
            for (int d = 0; d < kRingDirections; ++d) {
                table[0][d] = 1000 + d;
                table[1][d] = -d;
            }
        caster_ = world().AddPlayer("Alice");
        world().Place(caster_, world().AddRoom(2, 0, 0, 200, 200), 50, 60);
        MRVN_STAND_IN(world(), D2GAME_CreateMissile, [this](GameInstance*, MissileCreateRecord* request) {
            Unit* made =
                failAt_ == static_cast<int>(asked_.size()) ? nullptr : world().AddMissile(request->missileClass);
            asked_.push_back({*request, made});
            return made;
        });
        using Broadcast = void MRVN_FASTCALL(Unit*, GameInstance*, GameInstance*, Unit*, ClientRecord*);
        MRVN_STAND_IN_AS(
            world(), D2GAME_Off7B0A0, Broadcast,
            [this](Unit* unit, GameInstance*, GameInstance*, Unit*, ClientRecord*) { shown_.push_back(unit); });
    }
    // Turns each recorded request back into its direction index, and checks that targetY agrees
    // with targetX.
    std::vector<int32_t> Directions() const {
        std::vector<int32_t> d;
        for (const Asked& a : asked_) {
            EXPECT_EQ(a.request.targetY, -(a.request.targetX - 1000));
            d.push_back(a.request.targetX - 1000);
        }
        return d;
    }
    Unit* caster_ = nullptr;
    std::vector<Asked> asked_;
    std::vector<Unit*> shown_;
    int failAt_ = -1;
};

TEST_F(MissileRings, CountsGiveTheirStepsAndNeverMoreThan64) {
    std::vector<int32_t> all;
    for (int32_t d = 0; d < 64; ++d) all.push_back(d);
    struct Case {
        int32_t count;
        std::vector<int32_t> directions;
    };
    // The expected lists match a step of 64 / count taken while the direction is below 64. For a
    // count of 3 the step is 21, giving 0, 21, 42 and 63: four requests, one more than asked.
    // Counts of 0 or less, and of 64 or more, use every direction.
    const Case cases[] = {
        {3, {0, 21, 42, 63}},
        {0, all},
        {100, all},
        {-5, all},
        {64, all},
        {65, all},
        {1, {0}},
        {2, {0, 32}},
        {8, {0, 8, 16, 24, 32, 40, 48, 56}},
        {INT32_MIN, all},
    };
    for (const Case& c : cases) {
        asked_.clear();
        Unit* last =
            SpawnMissileRingServer(world().game(), caster_, 30, 40, 5, 0, c.count, 0, 0, nullptr, false, false);
        EXPECT_EQ(Directions(), c.directions) << c.count;
        ASSERT_FALSE(asked_.empty());
        // The returned unit is the result of the last attempt.
        EXPECT_EQ(last, asked_.back().made) << c.count;
    }
}

TEST_F(MissileRings, TheRequestCarriesOwnerMissileSkillAndPoint) {
    // 0x12345 is given as the missile, and the request carries 0x2345, its low 16 bits.
    SpawnMissileRingServer(world().game(), caster_, 0x12345, 40, 5, 0, 1, 0, 0, nullptr, false, false);
    const MissileCreateRecord& plain = asked_.at(0).request;
    EXPECT_EQ(plain.flags, 3u);
    EXPECT_EQ(plain.owner, caster_);
    EXPECT_EQ(plain.missileClass, 0x2345) << "a 16-bit id, zero-extended";
    EXPECT_EQ(plain.skillId, 40);
    EXPECT_EQ(plain.skillLevel, 5);
    EXPECT_EQ(plain.levelValue, 0);
    EXPECT_EQ(plain.x, 50) << "no point: the unit's";
    EXPECT_EQ(plain.y, 60);
    EXPECT_EQ(plain.source, nullptr);
    EXPECT_EQ(plain.callback, nullptr);

    // This call differs from the first in its level value of 9 and its point (0, 75), and it
    // expects flags 7 instead of 3.
    SpawnMissileRingServer(world().game(), caster_, 30, 40, 5, 9, 1, 0, 75, nullptr, false, false);
    const MissileCreateRecord& given = asked_.at(1).request;
    EXPECT_EQ(given.flags, 7u);
    EXPECT_EQ(given.levelValue, 9);
    // A zero x alone does not bring in the unit's position: since y is non-zero, the point (0, 75)
    // is used as given.
    EXPECT_EQ(given.x, 0) << "one coordinate given: the point is (x, y) as given";
    EXPECT_EQ(given.y, 75);
}

TEST_F(MissileRings, EachMissileMadeGetsDamageBroadcastAndFlag) {
    world().AddPlayer("Bob");
    MissileDamageRecord* damage = world().Allocate<MissileDamageRecord>(0x44);
    damage->minimum = 10, damage->maximum = 20, damage->elementMinimum = 30;
    damage->elementMaximum = 40, damage->elementLength = 50, damage->extra = 60;
    // The second of four attempts fails, so three missiles are made. The one failed attempt is
    // skipped when stats, flags and broadcasts are given.
    failAt_ = 1;
    Unit* last = SpawnMissileRingServer(world().game(), caster_, 30, 40, 5, 0, 4, 0, 0, damage, true, true);
    ASSERT_EQ(asked_.size(), 4u);
    EXPECT_EQ(last, asked_[3].made);
    for (const Asked& a : asked_) {
        if (a.made == nullptr) continue;
        // Each field of the damage record is added to the stat it is paired with here.
        const std::pair<int32_t, int32_t> stats[] = {{21, 10}, {22, 20}, {57, 30}, {58, 40}, {59, 50}, {326, 60}};
        for (auto [stat, value] : stats) EXPECT_EQ(world().StatOf(a.made, stat), value) << stat;
        EXPECT_EQ(a.made->flags2 & kRingMissileFlag, kRingMissileFlag);
    }
    // There are two players, Alice and Bob, so each of the three missiles is shown twice.
    EXPECT_EQ(shown_.size(), 3u * 2u) << "three missiles, each to both players";

    asked_.clear();
    shown_.clear();
    failAt_ = 0;
    // The only attempt fails, so the result is null even though the switches are set.
    EXPECT_EQ(SpawnMissileRingServer(world().game(), caster_, 30, 40, 5, 0, 1, 0, 0, nullptr, true, false), nullptr);
    failAt_ = -1;
    // With both switches false, the missiles made get neither the ring flag nor a broadcast.
    SpawnMissileRingServer(world().game(), caster_, 30, 40, 5, 0, 2, 0, 0, nullptr, false, false);
    for (const Asked& a : asked_)
        if (a.made) {
            EXPECT_EQ(a.made->flags2 & kRingMissileFlag, 0u);
        }
    EXPECT_TRUE(shown_.empty());
}

TEST_F(MissileRings, TheLastMissileIsNullWhenTheLastAttemptFailed) {
    failAt_ = 3;
    // The fourth attempt, direction 63, fails. The result is null even though the first three were
    // made.
    EXPECT_EQ(SpawnMissileRingServer(world().game(), caster_, 30, 40, 5, 0, 3, 0, 0, nullptr, false, false), nullptr);
    EXPECT_EQ(asked_.size(), 4u);
}

TEST_F(MissileRings, DamageStatsAddToWhatTheMissileHas) {
    Unit* missile = world().AddMissile(30);
    world().SetBaseStat(missile, 21, 5);
    world().SetBaseStat(missile, 326, -7);
    MissileDamageRecord* damage = world().Allocate<MissileDamageRecord>(0x44);
    damage->minimum = 10, damage->extra = 7;
    // The values are added to the base stats: 21 goes from 5 + 10 to 15, and 326 goes from -7 + 7
    // to 0. Fields left at 0, such as maximum, leave their stat at 0.
    AddMissileDamageStats(missile, damage);
    EXPECT_EQ(world().StatOf(missile, 21), 15);
    EXPECT_EQ(world().StatOf(missile, 326), 0);
    EXPECT_EQ(world().StatOf(missile, 22), 0);
    // A null record or a null missile must simply return.
    AddMissileDamageStats(missile, nullptr);
    AddMissileDamageStats(nullptr, damage);
}

TEST_F(MissileRings, TheClientRingUsesTheClientsTablesAndCreation) {
    std::vector<MissileCreateRecord> client;
    Unit* made = world().AddMissile(30);
    MRVN_STAND_IN(world(), D2CLIENT_CreateClientMissile, [&](MissileCreateRecord* request) {
        client.push_back(*request);
        return made;
    });
    // A count of -5 uses all 64 directions, as on the server. The level value of 2 and the given
    // point (7, 8) give flags 7.
    EXPECT_EQ(SpawnMissileRingClient(caster_, 30, 40, 5, 2, -5, 7, 8), made);
    ASSERT_EQ(client.size(), 64u);
    for (int d = 0; d < 64; ++d) {
        EXPECT_EQ(client[d].targetX, 1000 + d);
        EXPECT_EQ(client[d].targetY, -d);
    }
    EXPECT_EQ(client[0].flags, 7u);
    EXPECT_EQ(client[0].x, 7);
    EXPECT_EQ(client[0].y, 8);
    EXPECT_TRUE(asked_.empty()) << "the server's creation is not used";
    client.clear();
    // A count of 3 makes four requests here too, and the last takes the client's entry 63, whose x
    // is 1063.
    SpawnMissileRingClient(caster_, 30, 40, 5, 0, 3, 0, 0);
    ASSERT_EQ(client.size(), 4u);
    EXPECT_EQ(client[3].targetX, 1063);
}

}   // namespace
}   // namespace mrvn
