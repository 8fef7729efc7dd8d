// The client's ring entries over the simulated world: reached through the
// installed client do table as the host calls them, the client missile
// records each hands the client's creation (class, centre, count, level
// value, flags), their refusals, and a run that allocates nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/functions/MissileRings.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/skills/ClientSkillFunctions.h"
#include "morvane/top/FunctionTableInstallers.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/PatchSites.h"
#include "tests/morvane/support/SimClient.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

constexpr int32_t kSkill = 60;
constexpr int32_t kCalc2 = 102, kCalc3 = 103, kClientCalc1 = 121;
constexpr int32_t kServerMissileA = 7;
constexpr int32_t kClientMissileA = 17, kClientMissileB = 18, kClientMissileC = 19;
// The caster, target and path point sit at distinct spots in the room that SetUp adds at (1000,
// 1000), so each ring's centre shows which of them it used.
constexpr int32_t kCasterX = 1050, kCasterY = 1060;
constexpr int32_t kTargetX = 1120, kTargetY = 1130;
constexpr int16_t kPathTargetX = 1300, kPathTargetY = 1310;

using Entry = int32_t MRVN_FASTCALL (*)(Unit*, int32_t, int32_t);
struct Built {
    uint32_t index;
    Entry function;
};
// Each built entry with the index at which the installed client table must hold it. Index 103 is
// the one that makes nothing.
const Built kBuilt[] = {
    {100, &MrvnEdge_DoClientMissileRingSkill}, {101, &MrvnEdge_DoClientEightRingSkill},
    {102, &MrvnEdge_DoClientSixRingSkill},     {103, &MrvnEdge_ClientSkillNoOp},
    {113, &MrvnEdge_DoClientCasterRingSkill},
};

// A defaulted == lets EXPECT_EQ compare centres and targets as pairs.
struct Point {
    int32_t x, y;
    bool operator==(const Point&) const = default;
};

class ClientSkillFunctions : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // 300 skill records and 100 missile records, so skill 300 and missile class 150 fall past
        // their tables in the refusal tests.
        world().MakeSkillRecords(300);
        world().MakeMissileRecords(100);
        Room* room = world().AddRoom(5, 1000, 1000, 400, 400);
        caster_ = world().AddPlayer("Alice", 1);
        world().Place(caster_, room, kCasterX, kCasterY);
        wolf_ = world().AddMonster(40);
        world().Place(wolf_, room, kTargetX, kTargetY);
        caster_->path->targetX = kPathTargetX;
        caster_->path->targetY = kPathTargetY;
        record_ = GetSkillRecord(kSkill);
        record_->calcs[1] = kCalc2;
        record_->calcs[2] = kCalc3;
        record_->clientCalcs[0] = kClientCalc1;
        record_->serverMissiles[0] = kServerMissileA;
        const int16_t client[] = {kClientMissileA, kClientMissileB, kClientMissileC};
        for (int i = 0; i < 3; ++i) record_->clientMissiles[i] = client[i];
        // Calc 2 at 4 gives ring 100 four directions, 16 apart. Calc 3 at 10 is added to its level
        // value, and client calc 1 at 2 gives ring 113 two directions, 32 apart.
        world().SetSkillCalc(kSkill, kCalc2, 4);
        world().SetSkillCalc(kSkill, kCalc3, 10);
        world().SetSkillCalc(kSkill, kClientCalc1, 2);
        // Direction tables whose entries tell their index: x = 1000 + d, y = -d.
        int32_t* directionX = CellTarget<int32_t>(D2CLIENT_DirectionOffsetX);
        int32_t* directionY = CellTarget<int32_t>(D2CLIENT_DirectionOffsetY);
        for (int d = 0; d < kRingDirections; ++d) directionX[d] = 1000 + d, directionY[d] = -d;

        // Host routines the world does not model: answers the tests choose.
        MRVN_STAND_IN(world(), D2COMMON_GetPathTargetUnit, [this](Path*) { return pathTarget_; });
        // The level value is built as missile * 100 + level, so each record shows its source.
        // Missile 7 at level 3 gives 703; client missile 17 gives 1703.
        MRVN_STAND_IN(world(), D2COMMON_GetMissileLevelValue,
                      [](int32_t missile, int32_t level) { return missile * 100 + level; });
    }

    // Level 3 by default, matching the skillLevel 3 the records are checked against.
    int32_t Run(Entry entry, int32_t level = 3) { return entry(caster_, kSkill, level); }
    // The ring's directions, from the tables' telling entries.
    std::vector<int32_t> Directions(size_t from, size_t to) {
        std::vector<int32_t> d;
        for (size_t i = from; i < to; ++i) {
            // x and y must come from the same table index d, since y = -(x - 1000) holds only for
            // a matching pair.
            EXPECT_EQ(made()[i].targetY, -(made()[i].targetX - 1000));
            d.push_back(made()[i].targetX - 1000);
        }
        return d;
    }

    Unit* caster_ = nullptr;
    Unit* wolf_ = nullptr;
    Unit* pathTarget_ = nullptr;
    SkillRecord* record_ = nullptr;
    // The client's creation keeps every request (the world's client).
    const std::vector<MissileCreateRecord>& made() { return world().client().missileRequests(); }
};

// Each entry is called the way the host calls it: unit in ecx, skill in edx and level 3 on the
// stack. It must pop that level (4 bytes) and return 1 for the caster and 0 for a null unit. Entry
// 103 makes nothing even for the caster.
TEST_F(ClientSkillFunctions, EachEntryIsReachedThroughTheInstalledTableAndPopsItsValue) {
    ASSERT_EQ(InstallSkillFunctions(), 1);
    const uintptr_t table = BoundAddress(acc::D2CLIENT_ClientSkillFunctionTable);
    pathTarget_ = wolf_;
    for (const Built& built : kBuilt) {
        uint32_t word = 0;
        // The table holds four-byte host words, so entry `index` sits at table + 4 * index.
        std::memcpy(&word, reinterpret_cast<const void*>(table + 4 * built.index), 4);
        ASSERT_EQ(word, HostWord(reinterpret_cast<const void*>(built.function))) << built.index;
        for (Unit* unit : {static_cast<Unit*>(nullptr), caster_}) {
            world().ClearCalls();
            sim::Regs in = testing::kSentinelRegs;
            in.ecx = HostWord(unit);
            in.edx = kSkill;
            const sim::CallOutcome out = sim::CallWithRegisters(reinterpret_cast<const void*>(word), in, {3}, 4);
            EXPECT_EQ(out.regs.eax, unit == nullptr ? 0u : 1u) << built.index;
            EXPECT_EQ(out.bytesRemoved, 4) << built.index;
            testing::ExpectCalleeSavedKept(out, in, std::to_string(built.index), testing::StackCheck::Unchecked);
            EXPECT_EQ(made().empty(), unit == nullptr || built.index == 103) << built.index;
        }
        // A skill without its record is refused before anything is made.
        world().ClearCalls();
        // 300 is one past the last skill record made in SetUp, and -1 is below the first.
        EXPECT_EQ(built.function(caster_, 300, 3), 0) << built.index;
        EXPECT_EQ(built.function(caster_, -1, 3), 0) << built.index;
        EXPECT_TRUE(made().empty()) << built.index;
    }
}

// Each ring: its class, count of directions, centre and level value; the
// eight ring's two extra missiles at its centre.
TEST_F(ClientSkillFunctions, RingsCarryTheirClassCentreCountAndLevelValue) {
    struct Case {
        const char* name;
        Entry entry;
        Unit* target;
        int32_t missileClass;
        std::vector<int32_t> directions;
        Point centre;
        int32_t levelValue;
    };
    // The eight ring steps 8 through the direction table, and ring 100's four directions step 16.
    const std::vector<int32_t> eight = {0, 8, 16, 24, 32, 40, 48, 56};
    const std::vector<int32_t> six = {0, 10, 20, 30, 40, 50, 60};   // the whole-number step fires one more
    const Case cases[] = {
        // Server missile A, calc 2 directions, its level value plus calc 3, around the caster.
        {"100",
         &MrvnEdge_DoClientMissileRingSkill,
         wolf_,
         kServerMissileA,
         {0, 16, 32, 48},
         {kCasterX, kCasterY},
         703 + 10},
        {"101 at the target",
         &MrvnEdge_DoClientEightRingSkill,
         wolf_,
         kClientMissileA,
         eight,
         {kTargetX, kTargetY},
         1703},
        {"101 at the path's point",
         &MrvnEdge_DoClientEightRingSkill,
         nullptr,
         kClientMissileA,
         eight,
         {kPathTargetX, kPathTargetY},
         1703},
        {"102", &MrvnEdge_DoClientSixRingSkill, wolf_, kClientMissileA, six, {kTargetX, kTargetY}, 1703},
        // Client calc 1 directions around the caster's path position.
        {"113", &MrvnEdge_DoClientCasterRingSkill, wolf_, kClientMissileA, {0, 32}, {kCasterX, kCasterY}, 1703},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world().ClearCalls();
        pathTarget_ = c.target;
        ASSERT_EQ(Run(c.entry), 1);
        const size_t ring = c.directions.size();
        ASSERT_GE(made().size(), ring);
        EXPECT_EQ(Directions(0, ring), c.directions);
        for (size_t i = 0; i < ring; ++i) {
            EXPECT_EQ(made()[i].missileClass, c.missileClass);
            EXPECT_EQ((Point{made()[i].x, made()[i].y}), c.centre);
            EXPECT_EQ(made()[i].levelValue, c.levelValue);
            EXPECT_EQ(made()[i].owner, caster_);
            EXPECT_EQ(made()[i].skillId, kSkill);
            EXPECT_EQ(made()[i].skillLevel, 3);
        }
        // Only the eight ring makes more than its ring. It adds two missiles, B then C, with flags
        // 3, no source and target (0, 0), at the ring's centre.
        if (c.entry != &MrvnEdge_DoClientEightRingSkill) {
            EXPECT_EQ(made().size(), ring);
            continue;
        }
        ASSERT_EQ(made().size(), ring + 2);
        for (size_t i = 0; i < 2; ++i) {
            const MissileCreateRecord& extra = made()[ring + i];
            EXPECT_EQ(extra.flags, 3u);
            EXPECT_EQ(extra.missileClass, i == 0 ? kClientMissileB : kClientMissileC);
            EXPECT_EQ(extra.owner, caster_);
            EXPECT_EQ(extra.source, nullptr);
            EXPECT_EQ((Point{extra.x, extra.y}), c.centre);
            EXPECT_EQ((Point{extra.targetX, extra.targetY}), (Point{0, 0}));
            EXPECT_EQ(extra.skillId, kSkill);
            EXPECT_EQ(extra.skillLevel, 3);
        }
    }
}

TEST_F(ClientSkillFunctions, RingRefusals) {
    struct Case {
        const char* name;
        Entry entry;
        std::function<void()> arrange;
        size_t made;   // what was made before the refusal
    };
    // `made` counts what was made before the refusal. The eight ring finishes its 8 missiles
    // before it checks missiles B and C. Class 150 is past the 100 missile records.
    const Case cases[] = {
        {"100 without server missile A", &MrvnEdge_DoClientMissileRingSkill,
         [this] { record_->serverMissiles[0] = -1; }, 0},
        {"100 with a class past the table", &MrvnEdge_DoClientMissileRingSkill,
         [this] { record_->serverMissiles[0] = 150; }, 0},
        {"101 without client missile A", &MrvnEdge_DoClientEightRingSkill, [this] { record_->clientMissiles[0] = -1; },
         0},
        {"101 without client missile B, after its ring", &MrvnEdge_DoClientEightRingSkill,
         [this] { record_->clientMissiles[1] = -1; }, 8},
        {"101 without client missile C, after its ring", &MrvnEdge_DoClientEightRingSkill,
         [this] { record_->clientMissiles[2] = 150; }, 8},
        {"102 without a target", &MrvnEdge_DoClientSixRingSkill, [this] { pathTarget_ = nullptr; }, 0},
        {"102 with a target without a path", &MrvnEdge_DoClientSixRingSkill,
         [this] {
             pathTarget_ = world().AddMonster(41);
             pathTarget_->path = nullptr;
         },
         0},
        {"102 without client missile A", &MrvnEdge_DoClientSixRingSkill, [this] { record_->clientMissiles[0] = -1; },
         0},
        {"113 without client missile A", &MrvnEdge_DoClientCasterRingSkill, [this] { record_->clientMissiles[0] = -1; },
         0},
        {"113 with client calc 1 at 0", &MrvnEdge_DoClientCasterRingSkill,
         [this] { world().SetSkillCalc(kSkill, kClientCalc1, 0); }, 0},
        {"113 with client calc 1 below 0", &MrvnEdge_DoClientCasterRingSkill,
         [this] { world().SetSkillCalc(kSkill, kClientCalc1, -3); }, 0},
    };
    // The record's missiles are saved before arrange and restored afterwards, and client calc 1 is
    // reset to 2, so each case starts from SetUp's record with the wolf as path target.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world().ClearCalls();
        pathTarget_ = wolf_;
        const int16_t server = record_->serverMissiles[0];
        const int16_t client[] = {record_->clientMissiles[0], record_->clientMissiles[1], record_->clientMissiles[2]};
        c.arrange();
        EXPECT_EQ(Run(c.entry), 0);
        EXPECT_EQ(made().size(), c.made);
        record_->serverMissiles[0] = server;
        for (int i = 0; i < 3; ++i) record_->clientMissiles[i] = client[i];
        world().SetSkillCalc(kSkill, kClientCalc1, 2);
    }
}

// The ring around the caster marks it as having acted, even when it refuses.
TEST_F(ClientSkillFunctions, TheCastersRingMarksItActed) {
    // Ring 100 marks the caster as having acted both when it makes its ring and when it refuses
    // for lack of server missile A (-1).
    for (const int16_t missile : {int16_t{kServerMissileA}, int16_t{-1}}) {
        caster_->flags = 0;
        record_->serverMissiles[0] = missile;
        Run(&MrvnEdge_DoClientMissileRingSkill);
        EXPECT_NE(caster_->flags & kUnitFlagActedThisFrame, 0u) << missile;
    }
    caster_->flags = 0;
    pathTarget_ = wolf_;
    for (Entry entry :
         {&MrvnEdge_DoClientEightRingSkill, &MrvnEdge_DoClientSixRingSkill, &MrvnEdge_DoClientCasterRingSkill})
        Run(entry);
    // The other three rings leave the flag clear, even with the wolf as target.
    EXPECT_EQ(caster_->flags & kUnitFlagActedThisFrame, 0u);
}

TEST_F(ClientSkillFunctions, ARunOfTheRingEntriesAllocatesNothing) {
    pathTarget_ = wolf_;
    // Each run clears the records first and then calls every built entry directly at level 3.
    auto run = [&] {
        world().ClearCalls();
        for (const Built& built : kBuilt) built.function(caster_, kSkill, 3);
    };
    run();   // thunks bind on their first call
    {
        testing::AllocationScope scope;
        run();
        EXPECT_EQ(scope.count(), 0u);
    }
    // The second run alone makes 4 + (8 + 2) + 7 + 0 + 2 = 23 records, so more than 10 shows that
    // every ring reached the client's creation.
    EXPECT_GT(made().size(), 10u);   // the client's creation was reached
}

}   // namespace
}   // namespace mrvn
