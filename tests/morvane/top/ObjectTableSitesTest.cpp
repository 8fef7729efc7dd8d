// The object operate table and the chest drop calls as the host uses them:
// after the installer, host code calls each of the nine entries with the
// operate record in ecx; the ten chest drop calls are retargeted to the
// arena chests' drop, which removes its two stack values.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/binding/records/DataTables.h"
#include "morvane/binding/records/FunctionTables.h"
#include "morvane/shared/MapTypes.h"
#include "morvane/skills/ObjectFunctions.h"
#include "morvane/top/FunctionTableInstallers.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/binding/BindingTestSupport.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/PatchSites.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

constexpr uint32_t kChestDropSites[] = {0x6EC3A, 0x6F1C4, 0x6F1DE, 0x6F204, 0x6F234,
                                        0x6F2D4, 0x6F304, 0x6F354, 0x6F407, 0x6F433};

class ObjectTable : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        world().MakeLevelRecords(200);
        world().MakeTreasureClassRecords(1200);
        room_ = world().AddRoom(120, 5000, 5000, 100, 100);
        player_ = world().AddPlayer("Alice");
        world().Place(player_, room_, 5010, 5010);
        ASSERT_EQ(InstallObjectFunctions(), 1);
    }
    uint32_t Entry(uint32_t index) {
        uint32_t entry = 0;
        std::memcpy(&entry,
                    reinterpret_cast<const void*>(BoundAddress(acc::D2GAME_ObjectOperateFunctionTable) + 4 * index), 4);
        return entry;
    }
    // Host code's call of the entry: the record in ecx, a value in edx, nothing pushed.
    sim::CallOutcome CallEntry(uint32_t index, ObjectOperateRecord* record) {
        sim::Regs in = testing::kSentinelRegs;
        in.ecx = ToWord(record);
        in.edx = 0x1234;
        const sim::CallOutcome out = sim::CallWithRegisters(reinterpret_cast<const void*>(Entry(index)), in, {}, 4);
        testing::ExpectCalleeSavedKept(out, in, "entry " + std::to_string(index));
        return out;
    }
    ObjectOperateRecord* Record(int32_t classId) {
        Unit* object = world().AddObject(classId);
        world().Place(object, room_, 5030, 5030);
        auto* record = world().Allocate<ObjectOperateRecord>(0x20);
        record->game = world().game();
        record->object = object;
        record->player = player_;
        record->objectData = ObjectDataOf(object);
        return record;
    }
    Room* room_ = nullptr;
    Unit* player_ = nullptr;
};

TEST_F(ObjectTable, HostCodeReachesEachOfTheNineEntries) {
    auto& chest = MRVN_STAND_IN(world(), D2GAME_ObjectOperateEntry4, [](ObjectOperateRecord*, int32_t) { return 4; });
    auto& waypoint =
        MRVN_STAND_IN(world(), D2GAME_ObjectOperateEntry15, [](ObjectOperateRecord*, int32_t) { return 15; });
    auto& notice = MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off34B80, [](Unit*, Unit*, int32_t) { return 0; });
    MRVN_STAND_IN(world(), D2LANG_GetStringIndex, [](const char*) -> uint16_t { return 3; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10688, [](int32_t) -> ObjectClassRecord* { return nullptr; });
    struct Case {
        uint32_t entry;
        int32_t classId;
        uint32_t result;
        std::function<bool()> reached;   // what only this entry's function does
    };
    const Case cases[] = {
        {4, 1, 4, [&] { return chest.calls().size() == 1; }},
        {15, 119, 15, [&] { return waypoint.calls().size() == 1; }},
        {35, 60, 0, [&] { return player_->pendingUpdateCode == kObjectRefusedUpdate; }},    // leads nowhere
        {36, 589, 0, [&] { return player_->pendingUpdateCode == kObjectRefusedUpdate; }},   // not map type 44
        {37, 593, 0, [&] { return player_->pendingUpdateCode == kObjectRefusedUpdate; }},   // no event
        {38, 600, 0, [&] { return player_->pendingUpdateCode == kObjectRefusedUpdate; }},   // not map type 30
        {74, 580, 1, [&] { return world().treasureDrops().size() == 1; }},
        {75, 581, 1, [&] { return notice.calls().size() == 1; }},
        {76, 582, 1, [&] { return player_->pendingUpdateUnit == player_; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        player_->pendingUpdateCode = 0;
        player_->pendingUpdateUnit = nullptr;
        const sim::CallOutcome out = CallEntry(c.entry, Record(c.classId));
        EXPECT_EQ(out.regs.eax, c.result);
        EXPECT_TRUE(c.reached());
        EXPECT_EQ(CallEntry(c.entry, nullptr).regs.eax, 0u) << "a null record";
    }
    EXPECT_EQ(world().treasureDrops().at(0).treasureClass, 1172);
}

// A failure inside an entry (here the host routine it hands the chest to
// throws, as an own allocation could) stops at the entry row's edge: host
// code gets the row's fallback (0, not operated) with its registers kept, and
// the function's name is logged once however often it fails.
TEST_F(ObjectTable, AnExceptionInAnEntryStopsAtItsEdgeAndTheHostGetsTheFallback) {
    int thrown = 0;
    MRVN_STAND_IN(world(), D2GAME_ObjectOperateEntry4, [&thrown](ObjectOperateRecord*, int32_t) -> int32_t {
        ++thrown;
        throw std::runtime_error("the routine failed");
    });
    test::LogCapture capture;
    for (int call = 1; call <= 2; ++call) {
        SCOPED_TRACE(call);
        EXPECT_EQ(CallEntry(4, Record(1)).regs.eax, 0u);
        EXPECT_EQ(thrown, call) << "the entry reached the routine";
    }
    EXPECT_EQ(capture.Text(),
              "error|OperateTreasureChestObject: the hook failed; the host gets its fallback (later failures are not "
              "logged)\n");
}

TEST(ObjectTableSites, TheTenChestDropCallsAreRetargeted) {
    std::set<testing::SiteRecord> sites;
    for (uint32_t site : kChestDropSites) sites.insert({kD2Game, site, PatchKind::RetargetToOwn});
    const testing::FoundSites found = testing::ExpectRecordsAtSites({{Code(&MrvnEdge_DropArenaChestLoot), sites}});
    EXPECT_EQ(found.perModule, (std::map<int, int>{{kD2Game, 10}}));
}

class ObjectTableSiteCalls : public ObjectTable {
protected:
    void SetUp() override {
        ObjectTable::SetUp();
        LoadGameModules();
        ASSERT_EQ(ApplyPatchTable(), 1);
    }
};

TEST_F(ObjectTableSiteCalls, AChestDropCallReachesTheArenaDropAndRemovesEightBytes) {
    auto& host = MRVN_STAND_IN(world(), D2GAME_Off6B570, [](ObjectOperateRecord*, int32_t) { return 0x6B5; });
    Room* arena = world().AddRoom(166, 20800, 13000, 100, 100);
    world().game()->mapType = kMapTypeArena;
    world().SetTreasureDrops(939, {"gld "});
    ObjectOperateRecord* arenaChest = Record(397);
    world().Place(arenaChest->object, arena, 20820, 13020);
    ObjectOperateRecord* ordinary = Record(401);

    for (ObjectOperateRecord* record : {arenaChest, ordinary}) {
        uint8_t* caller = testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0x6F407), {ToWord(record), 0x55});
        const sim::CallOutcome out = sim::CallWithRegisters(caller, testing::kSentinelRegs, {}, 4);
        testing::ExpectCalleeSavedKept(out, testing::kSentinelRegs, 0x6F407);
        if (record == arenaChest) {
            ASSERT_EQ(world().treasureDrops().size(), 1u);
            EXPECT_EQ(world().treasureDrops()[0].treasureClass, 939 + world().game()->difficulty);
        } else {
            EXPECT_EQ(out.regs.eax, 0x6B5u);
        }
    }
    EXPECT_EQ(host.calls(), (std::vector<Words>{{ToWord(ordinary), 0x55}}));
}

// The same through a patched call: the hook row's edge catches what the hook
// throws, removes the host's two stack values as the hook would, answers the
// row's fallback (0) and logs the hook's name once.
TEST_F(ObjectTableSiteCalls, AnExceptionInAHookStopsAtItsEdgeAndTheHostGetsTheFallback) {
    int thrown = 0;
    MRVN_STAND_IN(world(), D2GAME_Off6B570, [&thrown](ObjectOperateRecord*, int32_t) -> int32_t {
        ++thrown;
        throw std::runtime_error("the routine failed");
    });
    ObjectOperateRecord* ordinary = Record(401);
    uint8_t* caller = testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0x6F407), {ToWord(ordinary), 0x55});
    test::LogCapture capture;
    for (int call = 1; call <= 2; ++call) {
        SCOPED_TRACE(call);
        const sim::CallOutcome out = sim::CallWithRegisters(caller, testing::kSentinelRegs, {}, 4);
        testing::ExpectCalleeSavedKept(out, testing::kSentinelRegs, 0x6F407);
        EXPECT_EQ(out.regs.eax, 0u);
        EXPECT_EQ(thrown, call) << "the hook reached the routine";
    }
    EXPECT_EQ(
        capture.Text(),
        "error|DropArenaChestLoot: the hook failed; the host gets its fallback (later failures are not logged)\n");
}

}   // namespace
}   // namespace mrvn
