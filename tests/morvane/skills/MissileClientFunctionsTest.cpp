// The client's missile do and hit entries over the simulated world, and the
// allocation check of every missile entry and both cooldown hooks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/skills/MissileFunctions.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;

// The missile class whose record SetUp fills in and whose units Missile() makes. The entries read
// this record for sub-missile classes, hit parameters and the record's skill.
constexpr int32_t kMissileClass = 12;

// Each host routine the entries call is replaced by a lambda that either logs into made_ or ran_
// or answers one of the fixture's fields. A test steers a branch by setting a field and reads the
// outcome from the logs.
class MissileClientFunctions : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // Records must exist before GetMissileRecord below can hand back class 12's record; 50
        // missile records cover class 12.
        world().MakeSkillRecords(100);
        world().MakeMissileRecords(50);
        room_ = world().AddRoom(2, 1000, 1000, 200, 200);
        owner_ = world().AddPlayer("Alice");
        world().Place(owner_, room_, 1010, 1010);
        // Entry d of the client direction tables holds X 1000 + d and Y -d. A request's targetX
        // minus 1000 therefore names the index the code read, and its targetY must be the negation
        // of that index.
        for (int d = 0; d < 64; ++d) {
            CellTarget<int32_t>(D2CLIENT_DirectionOffsetX)[d] = 1000 + d;
            CellTarget<int32_t>(D2CLIENT_DirectionOffsetY)[d] = -d;
        }
        // Every entry asks for the missile's owner through this. Tests swap it for one answering
        // null to check that no missile is made without an owner.
        MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_GetMissileOwner, [this](Unit*) { return owner_; });
        // Each request is copied into made_ before the answer is returned, including when
        // failCreation_ makes creation answer null. made_ therefore counts attempts and holds each
        // full request for checks.
        MRVN_STAND_IN(world(), D2CLIENT_CreateClientMissile, [this](MissileCreateRecord* request) {
            Unit* made = failCreation_ ? nullptr : world().AddMissile(request->missileClass);
            made_.push_back({*request, made});
            return made;
        });
        // The two host routines answer 7 and 8 and log their names, so an entry's return value and
        // ran_ both show which routine it handed off to.
        MRVN_STAND_IN(world(), D2CLIENT_OffB91C0, [this](Unit*) { return (ran_.push_back("B91C0"), 7); });
        MRVN_STAND_IN(world(), D2CLIENT_OffB17C0, [this](Unit*) { return (ran_.push_back("B17C0"), 8); });
        // These read fixture fields at call time. Changing ord10737_, ord10130_, ord10534_ or
        // free_ between calls changes the outcome without reinstalling anything.
        MRVN_STAND_IN(world(), D2COMMON_Ord10737, [this](Unit*) { return ord10737_; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10130, [this](Unit*) { return ord10130_; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10534, [this](Path*) { return ord10534_; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10573, [this](Room*, int32_t, int32_t, int32_t, int32_t) { return free_; });
        // The level value is the level times 3: the ring test's levelValue of 18 comes from the
        // missile's level 6.
        MRVN_STAND_IN(world(), D2COMMON_GetMissileLevelValue, [](int32_t, int32_t level) { return level * 3; });
        // Class 12's record gets skill 41, sub-missile 30 and hit sub-missiles 31 and 32. Some
        // entries use skill 41 instead of the missile's own skill 40, and a request's class shows
        // which slot was read.
        record_ = GetMissileRecord(kMissileClass);
        record_->skill = 41;
        record_->clientSubMissile = 30;
        record_->clientHitSubMissiles[0] = 31;
        record_->clientHitSubMissiles[1] = 32;
    }
    // A fresh class-12 missile carrying skill 40 at level 6, placed at 1040,1050 with path size 2.
    // These values reappear in the requests and in the Ord10573 arguments the tests check.
    Unit* Missile() {
        Unit* missile = world().AddMissile(kMissileClass);
        auto* data = static_cast<MissileData*>(missile->typeData);
        data->skillId = 40;
        data->skillLevel = 6;
        world().Place(missile, room_, 1040, 1050);
        missile->path->sizeValue = 2;
        return missile;
    }
    // One creation attempt: the request as the entry filled it and the unit returned, null when
    // creation failed.
    struct Made {
        MissileCreateRecord request;
        Unit* unit;
    };
    Room* room_ = nullptr;
    Unit* owner_ = nullptr;
    MissileRecord* record_ = nullptr;
    std::vector<Made> made_;
    std::vector<std::string> ran_;
    bool failCreation_ = false;
    // With these defaults Ord10737 and Ord10130 both answer 3 and the position counts as free. The
    // eight-burst test shows that this is what lets a burst happen.
    int32_t ord10737_ = 3, ord10130_ = 3, ord10534_ = 0, free_ = 1;
};

// Seeds with which the missile's first draw gives `roll` modulo 100.
void SeedForRoll(Unit* missile, uint32_t roll) {
    // Seeds are tried upwards from 1 with the high word 0. The loop ends only once some seed's
    // first draw modulo 100 equals roll.
    for (uint32_t seed = 1;; ++seed) {
        missile->seedLow = seed, missile->seedHigh = 0;
        if (NextUnitRandom(missile) % 100 == roll) {
            // The probing draw can move the seed on, so the seed is set back; the entry's own
            // first draw then gives the same roll.
            missile->seedLow = seed, missile->seedHigh = 0;
            return;
        }
    }
}

TEST_F(MissileClientFunctions, ChanceDoRunsTheHostsRoutineByTheRecordsChance) {
    struct Case {
        int32_t parameter2, parameter3, ord10737;
        uint32_t roll;
        bool special;
    };
    // Each pair of cases straddles a boundary. The roll just below the chance takes B91C0 (7), and
    // the roll equal to it takes B17C0 (8), so the comparison is strictly less-than. In the last
    // case parameter 3 is -8, the chance stays 20, and roll 20 is not special.
    const Case cases[] = {
        {0, 0, 0, 99, true},                                                      // no chance given: 100
        {50, 0, 0, 49, true},   {50, 0, 0, 50, false},   {101, 0, 0, 99, true},   // above 100: 100
        {-5, 0, 0, 99, true},                                                     // below 1: 100
        {1, 0, 0, 0, true},     {1, 0, 0, 1, false},     {20, 8, 10, 39, true},   // 20 + 10 x 8 / 4 = 40
        {20, 8, 10, 40, false}, {20, 3, 3, 21, true},                             // 20 + 9 / 4 = 22
        {20, 3, 3, 22, false},  {20, -8, 10, 20, false},                          // parameter 3 not above 0
    };
    for (const Case& c : cases) {
        record_->clientParameter2 = c.parameter2;
        record_->clientParameter3 = c.parameter3;
        ord10737_ = c.ord10737;
        // A new missile per case, so the seed SeedForRoll sets is the only one the entry draws
        // from.
        Unit* missile = Missile();
        SeedForRoll(missile, c.roll);
        ran_.clear();
        // The entry answers whatever the routine it chose answered, so 7 or 8 alone tells which
        // routine ran.
        EXPECT_EQ(ClientMissileChanceDo(missile), c.special ? 7 : 8) << c.parameter2 << " " << c.roll;
        EXPECT_EQ(ran_, std::vector<std::string>{c.special ? "B91C0" : "B17C0"});
    }
}

// The cases below pin down when the sub-spawn fires: B17C0 runs every time and its 8 is the
// answer, while a missile is made only for the third case.
TEST_F(MissileClientFunctions, SubSpawnDoMakesOneMissileAtTheFrameAfterTheLast) {
    Unit* missile = Missile();
    struct Case {
        int32_t ord10534, ord10737;
        size_t made;
    };
    // One missile is made only when ord10534 is exactly one past ord10737: 6 against 5. Equal
    // values, or a value two past, make none.
    for (const Case& c : {Case{5, 5, 0}, Case{7, 5, 0}, Case{6, 5, 1}}) {
        ord10534_ = c.ord10534;
        ord10737_ = c.ord10737;
        made_.clear();
        ran_.clear();
        EXPECT_EQ(ClientMissileSubSpawnDo(missile), 8);
        EXPECT_EQ(ran_, std::vector<std::string>{"B17C0"}) << "the host's routine first, always";
        EXPECT_EQ(made_.size(), c.made) << c.ord10534;
    }
    // Only the third case made a missile, so index 0 is its request. It carries flags 3, the
    // owner, the record's sub-missile 30, and the missile's own position, skill and level.
    const MissileCreateRecord& request = made_.at(0).request;
    EXPECT_EQ(request.flags, 3u);
    EXPECT_EQ(request.owner, owner_);
    EXPECT_EQ(request.missileClass, 30);
    EXPECT_EQ(request.x, 1040);
    EXPECT_EQ(request.y, 1050);
    EXPECT_EQ(request.skillId, 40);
    EXPECT_EQ(request.skillLevel, 6);

    // ord10534_ and ord10737_ still hold 6 and 5 from the last case. Only the missing owner, then
    // the missing path, keep these two calls from making a missile.
    made_.clear();
    MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_GetMissileOwner, [](Unit*) -> Unit* { return nullptr; });
    ClientMissileSubSpawnDo(missile);
    missile->path = nullptr;
    // The owner comes back before the second call, so the missing path is the only cause of
    // nothing being made.
    MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_GetMissileOwner, [this](Unit*) { return owner_; });
    ClientMissileSubSpawnDo(missile);
    EXPECT_TRUE(made_.empty());
}

TEST_F(MissileClientFunctions, TheEightBurstUsesTheClientTablesAtItsEightIndexes) {
    Unit* missile = Missile();
    // Calls records the arguments of each Ord10573 call, the position check a burst must pass.
    auto& check = world().Calls(acc::D2COMMON_Ord10573);
    EXPECT_EQ(ClientMissileEightBurstHit(missile, nullptr), 1);
    // The check gets the missile's room and position with 3 and 4.
    EXPECT_EQ(check.last(), (std::vector<uint32_t>{ToWord(room_), 1040, 1050, 3, 4}));
    std::vector<int32_t> directions;
    // targetX minus 1000 gives the table index used for each of the eight missiles.
    for (const Made& m : made_) {
        directions.push_back(m.request.targetX - 1000);
        EXPECT_EQ(m.request.targetY, -(m.request.targetX - 1000));
        EXPECT_EQ(m.request.flags, 34u);
        EXPECT_EQ(m.request.owner, owner_);
        EXPECT_EQ(m.request.source, missile);
        EXPECT_EQ(m.request.missileClass, 31);
        // The burst keeps the missile's own skill 40, not the record's 41.
        EXPECT_EQ(m.request.skillId, 40);
        EXPECT_EQ(m.request.skillLevel, 6);
    }
    // Indexes step by 8 from 8 around the 64 entries and end at 64 mod 64 = 0.
    EXPECT_EQ(directions, (std::vector<int32_t>{8, 16, 24, 32, 40, 48, 56, 0}));

    // Each following call leaves exactly one condition unmet: a unit hit, Ord10737 not 3, Ord10130
    // not 3, or a position that is not free. Every one still answers 1 but makes nothing.
    made_.clear();
    Unit* wolf = world().AddMonster(20);
    EXPECT_EQ(ClientMissileEightBurstHit(missile, wolf), 1) << "a second value: no burst";
    ord10737_ = 1;
    EXPECT_EQ(ClientMissileEightBurstHit(missile, nullptr), 1);
    ord10737_ = 3, ord10130_ = 2;
    EXPECT_EQ(ClientMissileEightBurstHit(missile, nullptr), 1);
    ord10130_ = 3, free_ = 0;
    EXPECT_EQ(ClientMissileEightBurstHit(missile, nullptr), 1);
    EXPECT_TRUE(made_.empty());
}

TEST_F(MissileClientFunctions, RingHitMakesOneMissileAndARing) {
    // The first hit parameter is the ring's count.
    record_->clientHitParameters[0] = 8;
    Unit* missile = Missile();
    EXPECT_EQ(ClientMissileRingHit(missile, nullptr), 1);
    // One missile plus a ring of 8.
    ASSERT_EQ(made_.size(), 9u);
    EXPECT_EQ(made_[0].request.flags, 34u);
    EXPECT_EQ(made_[0].request.source, missile);
    EXPECT_EQ(made_[0].request.missileClass, 31);
    EXPECT_EQ(made_[0].request.skillId, 41) << "the record's skill";
    EXPECT_EQ(made_[0].request.skillLevel, 6);
    // Ring missiles use hit sub-missile 32 and level value 6 × 3 = 18. Their targets start at
    // index 0 and step 8 through the direction table, which fits a step of 64 / 8.
    for (size_t i = 1; i < made_.size(); ++i) {
        EXPECT_EQ(made_[i].request.missileClass, 32);
        EXPECT_EQ(made_[i].request.levelValue, 18);
        EXPECT_EQ(made_[i].request.x, 1040);
        EXPECT_EQ(made_[i].request.targetX, 1000 + 8 * static_cast<int32_t>(i - 1));
    }
    made_.clear();
    MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_GetMissileOwner, [](Unit*) -> Unit* { return nullptr; });
    EXPECT_EQ(ClientMissileRingHit(missile, nullptr), 1);
    EXPECT_TRUE(made_.empty()) << "no owner";
}

TEST_F(MissileClientFunctions, AreaHitAimsAtEveryUnitReachedButTheOneHit) {
    // The first hit parameter becomes the walk's radius, 12 in the arguments checked below.
    record_->clientHitParameters[0] = 12;
    Unit* wolf = world().AddMonster(20);
    Unit* bat = world().AddMonster(21);
    std::vector<int32_t> answers;
    // This plays the host's area walk. It hands wolf, then bat, to the callback it was given,
    // inside an OwnCodeScope, and keeps each answer.
    auto& walk = MRVN_STAND_IN(
        world(), D2CLIENT_OffA1860,
        [&](Unit* source, int32_t, int32_t, int32_t, int32_t, AreaCallback* callback, void* context, int32_t) {
            AreaRecord record{};
            record.caster = source;
            record.parameters = context;
            sim::OwnCodeScope own;
            for (Unit* unit : {wolf, bat}) answers.push_back(callback(&record, unit));
            return 0;
        });
    Unit* missile = Missile();
    // wolf is the unit hit, so the callback must pass over it.
    EXPECT_EQ(ClientMissileAreaHit(missile, wolf), 1);
    ASSERT_EQ(walk.calls().size(), 1u);
    const std::vector<uint32_t>& args = walk.last();
    EXPECT_EQ((std::vector<uint32_t>(args.begin(), args.begin() + 5)),
              (std::vector<uint32_t>{ToWord(owner_), 1040, 1050, 12, 0}));
    // The walk is given the edge for ClientMissileAreaHitTarget as its callback, and its last
    // argument is 0.
    EXPECT_EQ(args[5], ToWord(reinterpret_cast<const void*>(&MrvnEdge_ClientMissileAreaHitTarget)));
    EXPECT_EQ(args[7], 0u);
    // 0 for wolf, the unit hit, and 1 for bat, which gets the only missile made.
    EXPECT_EQ(answers, (std::vector<int32_t>{0, 1}));
    ASSERT_EQ(made_.size(), 1u);
    const MissileCreateRecord& request = made_[0].request;
    EXPECT_EQ(request.flags, 34u);
    EXPECT_EQ(request.owner, owner_);
    // The missile made starts at the reached unit and aims at it.
    EXPECT_EQ(request.source, bat);
    EXPECT_EQ(request.target, bat);
    EXPECT_EQ(request.missileClass, 31);
    EXPECT_EQ(request.skillId, 41);
    EXPECT_EQ(request.skillLevel, 6);
    // A null walk record answers 0.
    EXPECT_EQ(ClientMissileAreaHitTarget(nullptr, bat), 0);
}

TEST_F(MissileClientFunctions, TargetHitMakesAMissileAtTheTargetAndHandsItTheHitValues) {
    // The record's hit calc 55 and three hit parameters, which are later copied onto the new
    // missile.
    record_->clientHitCalc = 55;
    record_->clientHitParameters[0] = 4;
    record_->clientHitParameters[1] = -5;
    record_->clientHitParameters[2] = 6;
    // Ord10231 turns the calc into 90, the value the hand-over receives.
    auto& calc = MRVN_STAND_IN(world(), D2COMMON_Ord10231, [](Unit*, Unit*, int32_t, int32_t, int32_t) { return 90; });
    auto& handOver =
        MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_OffC7E30, [](Unit*, int32_t, int32_t, int32_t) { return 0; });
    Unit* wolf = world().AddMonster(20);
    world().Place(wolf, room_, 1090, 1095);
    Unit* missile = Missile();

    // The new missile's own record, without and with the record it points at.
    auto* own = world().Allocate<ClientMissileRecord>(0x40);
    auto* parameters = world().Allocate<ClientMissileParameters>(0x20);
    // Every missile made here gets own as its client record, so the test controls whether a
    // parameters block can be reached from it.
    MRVN_STAND_IN(world(), D2CLIENT_CreateClientMissile, [&](MissileCreateRecord* request) {
        Unit* made = world().AddMissile(request->missileClass);
        made->clientMissileRecord = own;
        made_.push_back({*request, made});
        return made;
    });
    // own has no parameters block yet, so the first hit copies nothing and values[0] stays 0.
    EXPECT_EQ(ClientMissileTargetHit(missile, wolf), 1);
    EXPECT_EQ(parameters->values[0], 0);
    // Once the block is linked, the next hit copies the three hit parameters, with -5 unchanged.
    own->parameters = parameters;
    EXPECT_EQ(ClientMissileTargetHit(missile, wolf), 1);
    EXPECT_EQ(parameters->values[0], 4);
    EXPECT_EQ(parameters->values[1], -5);
    EXPECT_EQ(parameters->values[2], 6);

    ASSERT_EQ(made_.size(), 2u);
    const MissileCreateRecord& request = made_[1].request;
    // Flags 1, at the target's position 1090,1095 rather than the missile's.
    EXPECT_EQ(request.flags, 1u);
    EXPECT_EQ(request.owner, owner_);
    EXPECT_EQ(request.missileClass, 31);
    EXPECT_EQ(request.skillId, 41);
    EXPECT_EQ(request.skillLevel, 6);
    EXPECT_EQ(request.x, 1090);
    EXPECT_EQ(request.y, 1095);
    // The calc gets the missile, its owner, the record's calc 55, class 12 and level 6.
    EXPECT_EQ(calc.last(), (std::vector<uint32_t>{ToWord(missile), ToWord(owner_), 55, kMissileClass, 6}));
    // The new unit and the calc's 90 are handed over, followed by 0 and 0.
    EXPECT_EQ(handOver.last(), (std::vector<uint32_t>{ToWord(made_[1].unit), 90, 0, 0}));

    // No unit hit: nothing; no missile made: nothing handed over.
    EXPECT_EQ(ClientMissileTargetHit(missile, nullptr), 1);
    // Nothing is made without a target.
    EXPECT_EQ(made_.size(), 2u);
    MRVN_STAND_IN(world(), D2CLIENT_CreateClientMissile, [](MissileCreateRecord*) -> Unit* { return nullptr; });
    const size_t handedOver = handOver.calls().size();
    EXPECT_EQ(ClientMissileTargetHit(missile, wolf), 1);
    // With creation answering null, the hand-over is skipped.
    EXPECT_EQ(handOver.calls().size(), handedOver);
}

// Every client entry and the area callback, on paths that reach the host's
// routines, allocate nothing.
TEST_F(MissileClientFunctions, EveryEntryRunsWithoutAllocating) {
    // These values let each entry reach its host routines. The ring gets a count of 4, and
    // ord10534 4 is one past ord10737's default 3, so the sub-spawn makes its missile.
    record_->clientHitParameters[0] = 4;
    ord10534_ = 4;
    Unit* wolf = world().AddMonster(20);
    world().Place(wolf, room_, 1090, 1095);
    MRVN_STAND_IN(world(), D2COMMON_Ord10231, [](Unit*, Unit*, int32_t, int32_t, int32_t) { return 90; });
    MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_OffC7E30, [](Unit*, int32_t, int32_t, int32_t) { return 0; });
    // The walk hands wolf and the owner to the callback. wolf is the unit hit, so only the owner
    // gets a missile.
    MRVN_STAND_IN(
        world(), D2CLIENT_OffA1860,
        [&](Unit* source, int32_t, int32_t, int32_t, int32_t, AreaCallback* callback, void* context, int32_t) {
            AreaRecord record{};
            record.caster = source;
            record.parameters = context;
            sim::OwnCodeScope own;
            for (Unit* unit : {wolf, owner_}) callback(&record, unit);
            return 0;
        });
    Unit* missile = Missile();
    // Runs every client entry once on the same missile.
    auto runAll = [&] {
        ClientMissileChanceDo(missile);
        ClientMissileSubSpawnDo(missile);
        ClientMissileEightBurstHit(missile, nullptr);
        ClientMissileRingHit(missile, nullptr);
        ClientMissileAreaHit(missile, wolf);
        ClientMissileTargetHit(missile, wolf);
    };
    runAll();   // thunks bind on their first call
    // Cleared so that the count below covers only the measured run.
    made_.clear();
    {
        // Counts the allocations made while the scope is alive.
        testing::AllocationScope scope;
        runAll();
        EXPECT_EQ(scope.count(), 0u);
    }
    // The sub-spawn 1, the eight burst 8, the ring hit 1 + a ring of 4, the area hit 1, the target hit 1.
    EXPECT_EQ(made_.size(), 16u);
}

}   // namespace
}   // namespace mrvn
