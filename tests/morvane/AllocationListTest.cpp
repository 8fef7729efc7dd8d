// The allocation list: every per-call path that the host reaches per frame,
// per hit, per message or per option read, run once in the simulated world
// after a warm-up, must make no heap allocation of its own. A path that
// allocates fails here, by name. Later per-frame, per-hit and per-message
// functions join the table.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/client/ChatPrint.h"
#include "morvane/core/RegistryEmulation.h"
#include "morvane/core/Settings.h"
#include "morvane/rules/StatRules.h"
#include "morvane/rules/TownAreaRules.h"
#include "simhost/SimHost.h"
#include "tests/morvane/core/SettingsFolder.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/SimClient.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;

constexpr const char* kRegistryKey = "Diablo II";

class AllocationList : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        folder_ = std::make_unique<test::SettingsFolder>();
        LoadSettings();
        world().AddLevel(2, 0);
    }
    void TearDown() override {
        folder_.reset();
        WorldTest::TearDown();
    }
    std::unique_ptr<test::SettingsFolder> folder_;
};

TEST_F(AllocationList, EveryPerCallPathAllocatesNothing) {
    Unit* player = world().AddPlayer("Alice");
    Room* room = world().AddRoom(2, 1000, 1000);
    world().Place(player, room, 1010, 1010);
    world().SetBaseStat(player, 12, 80);
    char text[64] = {};
    ItemStatCostRecord* costs = world().MakeItemStatCostRecords(600);
    for (auto [stat, value] : {std::pair{6, 12800}, {7, 25600}, {184, 20}, {478, 7}, {489, 10}})
        world().SetBaseStat(player, stat, value);
    auto statRead = [&](int32_t stat) {
        return GetStatValueOverride(player->statList, StatKey(stat, 0), &costs[stat]);
    };
    const std::vector<uint32_t> roomOnStack{ToWord(room)};   // the harness's input, made before the count
    uint32_t value = 0;

    struct Entry {
        const char* name;
        std::function<void()> run;
    } entries[] = {
        {"PrintChatLine", [] { PrintChatLine(1, "%d of %d: %s", 3, 10, "a line of chat"); }},
        {"EmulatedRegLoadValue",
         [&] { EXPECT_EQ(MrvnEdge_EmulatedRegLoadValue(kRegistryKey, "Gamma", 0, &value), 1); }},
        {"EmulatedRegLoadValue (not a key)",
         [&] { MrvnEdge_EmulatedRegLoadValue(kRegistryKey, "No Such Option At All", 0, &value); }},
        {"EmulatedRegLoadString",
         [&] { EXPECT_EQ(MrvnEdge_EmulatedRegLoadString(kRegistryKey, "Preferred Realm", 0, text, sizeof text), 1); }},
        {"thunk (D2COMMON_GetUnitStat)", [&] { EXPECT_EQ(D2COMMON_GetUnitStat(player, 12, 0), 80); }},
        {"GetStatValueOverride (missing life, stat 184)", [&] { EXPECT_EQ(statRead(184), 50); }},
        {"GetStatValueOverride (bonus per missing life, stat 478)", [&] { EXPECT_EQ(statRead(478), 47); }},
        {"GetStatValueOverride (a stat of the host's)", [&] { EXPECT_EQ(statRead(7), 25600); }},
        {"outbound bridge (D2CLIENT_GetUiState)", [] { MrvnOut_D2CLIENT_GetUiState(25); }},
        {"inbound bridge (IsUnitInTownAreaServer, unit in edi)",
         [&] {
             sim::CallWithRegisters(reinterpret_cast<const void*>(&MrvnIn_IsUnitInTownAreaServer_Edi),
                                    {.edi = ToWord(player)}, roomOnStack, 4);
         }},
    };
    for (const Entry& e : entries) e.run();   // thunks bind, buffers grow, on the first call
    for (const Entry& e : entries) {
        testing::AllocationScope scope;
        e.run();
        const size_t allocations = scope.count();
        EXPECT_EQ(allocations, 0u) << e.name;
    }
    // Option reads normalise names on the stack, up to 63 characters: every key fits.
    for (const auto& [key, setting] : gIntSettingsByName) EXPECT_LT(key.size(), 64u) << key;
    for (const auto& [key, setting] : gStringSettingsByName) EXPECT_LT(key.size(), 64u) << key;
    // The paths reached the host (the world counts what its stand-ins saw).
    EXPECT_GE(world().Calls(acc::D2COMMON_GetUnitStat).calls().size(), 2u);
    EXPECT_EQ(world().Calls(acc::D2COMMON_IsRoomInTown).calls().size(), 2u);
    EXPECT_EQ(world().client().DrawsOf(testing::DrawCall::PrintedMessage).size(), 2u);
}

}   // namespace
}   // namespace mrvn
