// The host reaches the vendors' hooks at their patched sites: every record
// where it sits, and host caller code of each bridge's shape and of the
// retargeted stock call running into the hooks and back, with the stack
// balanced and the host's kept registers kept.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/core/ids/MonsterClasses.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/MapTypes.h"
#include "morvane/skills/VendorStock.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/PatchSites.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

TEST(VendorStockSites, EveryRecordAtItsSite) {
    const PatchKind bridge = PatchKind::RetargetToBridge;
    testing::SitesByTarget expected;
    // Both stock call sites go to the hook's own edge rather than through a bridge, so they make
    // up the two RetargetToOwn entries in the kind tally.
    expected[Code(&MrvnEdge_StockPvpVendor)] = {{kD2Game, 0xBF8A0, PatchKind::RetargetToOwn},
                                                {kD2Game, 0xBF7BF, PatchKind::RetargetToOwn}};
    // This is the only NewCallToBridge site, and the loop at the end of the test checks its rows
    // separately.
    expected[Code(&MrvnIn_DropSpecialContainerItems)] = {{kD2Game, 0xBF1EF, PatchKind::NewCallToBridge}};
    // Several sites share one hook, so each offset is inserted into that hook's set. A repeated
    // offset would collapse into one entry and lower the bridge tally below 14.
    for (uint32_t offset : {0xBD936u, 0xBE71Du, 0xBF8D3u, 0xF3BA4u})
        expected[Code(&MrvnIn_GetItemListOwnerValue)].insert({kD2Game, offset, bridge});
    for (uint32_t offset : {0x9B6F6u, 0x9B73Au})
        expected[Code(&MrvnIn_CanTakeListedItem)].insert({kD2Game, offset, bridge});
    for (uint32_t offset : {0xBFBCDu, 0xBE85Fu, 0xBDDE0u})
        expected[Code(&MrvnIn_IsItemCodeListed)].insert({kD2Game, offset, bridge});
    for (uint32_t offset : {0xBE8F1u, 0xBEA26u, 0xBEC80u})
        expected[Code(&MrvnIn_HandleListedItemPickup)].insert({kD2Game, offset, bridge});
    // The price hook is the one site in D2Common. The bridge tally adds up as 4 + 2 + 3 + 3 + 1 +
    // 1 = 14.
    expected[Code(&MrvnIn_AdjustVendorPrice)] = {{kD2Common, 0x29D7E, bridge}};
    expected[Code(&MrvnIn_GuardedGameItemCall)] = {{kD2Game, 0xBF5CA, bridge}};

    // ExpectRecordsAtSites gets the whole map, keyed by each hook's code address, and returns
    // tallies per patch kind and per module, which the next two checks pin down.
    const testing::FoundSites found = testing::ExpectRecordsAtSites(expected);
    // 14 + 2 + 1 = 17 sites in all, which agrees with 16 in D2Game plus 1 in D2Common.
    EXPECT_EQ(found.perKind,
              (std::map<PatchKind, int>{{bridge, 14}, {PatchKind::RetargetToOwn, 2}, {PatchKind::NewCallToBridge, 1}}));
    EXPECT_EQ(found.perModule, (std::map<int, int>{{kD2Game, 16}, {kD2Common, 1}}));
    // The new call's site is whole: no hook of this table is left unbuilt there.
    for (const PatchRow& row : PatchRows()) {
        // Every row at this site is checked, not only the one listed in the map above; rows at
        // other sites are skipped.
        if (row.module == kD2Game && row.offset == 0xBF1EF) {
            EXPECT_NE(row.target, kNotBuiltYet);
        }
    }
}

// Builds a Gheed map with a level 140 room, inside the 138 to 191 range the stock tests treat as
// map levels. The gambler NPC and Alice stand in that room, and there is an NPC record for the
// gambler. The modules are loaded and the patch table applied only after the world is built. If
// ApplyPatchTable does not return 1, SetUp fails fatally and the test body is skipped.
class VendorStockCallers : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        game_ = world().game();
        game_->mapType = kMapTypeGheed;
        room_ = world().AddRoom(140, 0, 0, 100, 100);
        npc_ = world().AddMonster(kMonsterClassGambler);
        world().Place(npc_, room_, 30, 40);
        alice_ = world().AddPlayer("Alice");
        world().Place(alice_, room_, 10, 10);
        record_ = world().AddNpcRecord(kMonsterClassGambler);
        LoadGameModules();
        ASSERT_EQ(ApplyPatchTable(), 1);
    }
    // A register set of sentinels with the named registers changed.
    static sim::Regs With(std::initializer_list<std::pair<uint32_t sim::Regs::*, uint32_t>> changes) {
        sim::Regs regs = testing::kSentinelRegs;
        for (auto [reg, value] : changes) regs.*reg = value;
        return regs;
    }
    GameInstance* game_ = nullptr;
    Room* room_ = nullptr;
    Unit* npc_ = nullptr;
    Unit* alice_ = nullptr;
    NpcRecord* record_ = nullptr;
};

// Alice stands in level 140, not the town area level, so the hook takes the host's path. It clears
// pvpStock and hands its four values to the OffBF2E0 replacement, which only records them.
TEST_F(VendorStockCallers, TheStockCallsAreStdcallWithFourValues) {
    auto& host = MRVN_STAND_IN(world(), D2GAME_OffBF2E0, [](GameInstance*, uint32_t, Unit*, VendorStockState*) {});
    auto* state = world().Allocate<VendorStockState>(16);
    for (uint32_t site : {0xBF8A0u, 0xBF7BFu}) {
        // pvpStock is set to 1 before each site, so the zero seen afterwards can only come from
        // that site's call.
        state->pvpStock = 1;
        const sim::Regs in = testing::kSentinelRegs;
        // The wrapper is host caller code that pushes the four words and calls the site. The hook
        // has to remove them itself, as a stdcall callee does, for the caller's stack to balance.
        const sim::CallOutcome out =
            sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Game, site),
                                                           {ToWord(game_), 0x55, ToWord(alice_), ToWord(state)}),
                                   in, {}, 4);
        testing::ExpectCalleeSavedKept(out, in, site);
        EXPECT_EQ(state->pvpStock, 0) << std::hex << site;
        // The replacement sees the values in push order: game first, state last.
        EXPECT_EQ(host.last(), (Words{ToWord(game_), 0x55, ToWord(alice_), ToWord(state)})) << std::hex << site;
    }
}

// The NPC record goes in eax and the player in ecx. Of the five pushed words, the hook uses the
// game and the NPC, the fourth and fifth.
TEST_F(VendorStockCallers, TheSharedStoreCallTakesTwoRegistersAndTwoDeeperValues) {
    // There is a single usable unique at level 10, so every pick lands on it. The ring's record is
    // made too, in case the first draw asks for a ring.
    UniqueItemRecord* unique = world().MakeUniqueItemRecords(1);
    std::memcpy(&unique->code, "uni0", 4);
    unique->enabled = 1;
    unique->dropCount = 1;
    unique->level = 10;
    world().ItemRecordByCode("uni0");
    world().ItemRecordByCode("rin ");
    // Every property put on a ring is accepted.
    MRVN_STAND_IN(world(), D2COMMON_Ord10914, [](Unit*, ItemProperty*, int32_t) { return 1; });
    const sim::Regs in = With({{&sim::Regs::eax, ToWord(record_)}, {&sim::Regs::ecx, ToWord(alice_)}});
    // Caller code that removes its own values: the bridge removes none.
    const sim::CallOutcome out = sim::CallWithRegisters(
        testing::WrapHostCallAtMeasured(testing::SiteAt(kD2Game, 0xBF1EF), {1, 2, 3, ToWord(game_), ToWord(npc_)}), in,
        {}, 4);
    // 20 is five words of four bytes, all removed by the caller code itself. The bridge therefore
    // must leave the stack as it found it.
    EXPECT_EQ(out.regs.esi, 20u) << "the five values are the caller's to remove";
    EXPECT_EQ(out.regs.ebx, in.ebx);
    EXPECT_EQ(out.regs.edi, in.edi);
    EXPECT_EQ(out.regs.ebp, in.ebp);
    // The call built the store through the hook. A node now hangs on the record, eax returns that
    // node's store, the store holds five items, and the map event state is marked filled.
    ASSERT_NE(record_->storeNodes, nullptr);
    EXPECT_EQ(out.regs.eax, ToWord(record_->storeNodes->store));
    EXPECT_EQ(world().ItemsIn(record_->storeNodes->store).size(), 5u);
    EXPECT_EQ(game_->mapEventState, kSharedStoreFilled);
}

// The node is keyed by the shared owner. In the Gheed map at level 140, each player's lookup lands
// on it, so every one of the four sites must return that store in eax.
TEST_F(VendorStockCallers, TheOwnerValueTakesThreeRegisters) {
    auto* node = world().Allocate<StoreNode>();
    // Ord10387 makes the store inventory from the world's pool, as the stock rules do when they
    // build a node.
    node->store = D2COMMON_Ord10387(world().pool(), 0);
    node->ownerKey = kSharedStoreOwner;
    record_->storeNodes = node;
    for (uint32_t site : {0xBD936u, 0xBE71Du, 0xBF8D3u, 0xF3BA4u}) {
        const sim::Regs in = With(
            {{&sim::Regs::edi, ToWord(alice_)}, {&sim::Regs::ecx, ToWord(game_)}, {&sim::Regs::eax, ToWord(npc_)}});
        const sim::CallOutcome out =
            sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Game, site), {}), in, {}, 4);
        testing::ExpectCalleeSavedKept(out, in, site);
        EXPECT_EQ(out.regs.eax, ToWord(node->store)) << std::hex << site;
    }
}

// The trade replacement returns null, so no trade is open and the answer falls to the item's
// identified flag. At both sites, 0 gives 0 and 1 gives 1. The fourth pushed word, 0, is the flag
// value the hook passes on.
TEST_F(VendorStockCallers, TheTakeCheckTakesThePlayerInEaxAndRemovesFour) {
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off8F6C0,
                          [](Unit*, NpcRecord*, GameInstance*) -> NpcTrade* { return nullptr; });
    Unit* item = world().AddItem("rin ");
    for (uint32_t site : {0x9B6F6u, 0x9B73Au})
        for (int identified : {0, 1}) {
            // The flag is set before each call, so the same item serves both rounds.
            D2COMMON_SetItemFlag(item, kIdentifiedFlag, identified);
            const sim::Regs in = With({{&sim::Regs::eax, ToWord(alice_)}});
            const sim::CallOutcome out = sim::CallWithRegisters(
                testing::WrapHostCallAt(testing::SiteAt(kD2Game, site), {ToWord(game_), ToWord(npc_), ToWord(item), 0}),
                in, {}, 4);
            testing::ExpectCalleeSavedKept(out, in, site);
            EXPECT_EQ(out.regs.eax, static_cast<uint32_t>(identified)) << std::hex << site;
        }
}

// The NPC goes in eax, the game in ebx, and the item is the one word the hook removes. pvpp is
// always listed and "rin " is not, so eax is 1 for the first item and 0 for the other.
TEST_F(VendorStockCallers, TheListedCodeCheckTakesTheGameInEbxAndRemovesOne) {
    Unit* listed = world().AddItem("pvpp");
    Unit* other = world().AddItem("rin ");
    for (uint32_t site : {0xBFBCDu, 0xBE85Fu, 0xBDDE0u})
        for (Unit* item : {listed, other}) {
            const sim::Regs in = With({{&sim::Regs::eax, ToWord(npc_)}, {&sim::Regs::ebx, ToWord(game_)}});
            const sim::CallOutcome out = sim::CallWithRegisters(
                testing::WrapHostCallAt(testing::SiteAt(kD2Game, site), {ToWord(item)}), in, {}, 4);
            testing::ExpectCalleeSavedKept(out, in, site);
            EXPECT_EQ(out.regs.eax, item == listed ? 1u : 0u) << std::hex << site;
        }
}

// No store node hangs on the record, so the pick-up falls through to the drop routine. That
// routine gets the item, the game, the NPC and 1 as its last value, even though the caller passed
// 2, and its 0xBD8 comes back in eax.
TEST_F(VendorStockCallers, ThePickupTakesTheItemAndGameInRegistersAndRemovesThree) {
    auto& dropped = MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffBD880,
                                          [](Unit*, GameInstance*, Unit*, int32_t) -> uint32_t { return 0xBD8; });
    Unit* item = world().AddItem("rin ");
    for (uint32_t site : {0xBE8F1u, 0xBEA26u, 0xBEC80u}) {
        const sim::Regs in = With({{&sim::Regs::eax, ToWord(item)}, {&sim::Regs::ecx, ToWord(game_)}});
        const sim::CallOutcome out = sim::CallWithRegisters(
            testing::WrapHostCallAt(testing::SiteAt(kD2Game, site), {ToWord(npc_), ToWord(alice_), 2}), in, {}, 4);
        testing::ExpectCalleeSavedKept(out, in, site);
        EXPECT_EQ(out.regs.eax, 0xBD8u);
        EXPECT_EQ(dropped.last(), (Words{ToWord(item), ToWord(game_), ToWord(npc_), 1})) << std::hex << site;
    }
}

// Class 147 and kind 2 are the values the direct price test treats as the shared-store case. A
// price reduction of 30 takes 1,000,000 down to 700,000.
TEST_F(VendorStockCallers, ThePriceTakesThePlayerInEaxAndRemovesFive) {
    world().SetBaseStat(alice_, kStatPriceReduction, 30);
    const sim::Regs in = With({{&sim::Regs::eax, ToWord(alice_)}});
    const sim::CallOutcome out = sim::CallWithRegisters(
        testing::WrapHostCallAt(testing::SiteAt(kD2Common, 0x29D7E), {1, 2, 3, 147, 2}), in, {}, 4);
    testing::ExpectCalleeSavedKept(out, in, 0x29D7E);
    EXPECT_EQ(out.regs.eax, 700000u);
}

// With a first value of 0, the hook returns 0 without reaching the host, which is why the host's
// call count is 1 after two runs. With 0x11, the host receives the two registers first and then
// the five pushed words.
TEST_F(VendorStockCallers, TheGuardedCallTakesTwoRegistersAndRemovesFive) {
    auto& host = MRVN_STAND_IN_BRIDGED(
        world(), D2GAME_OffBEE30,
        [](uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) -> uint32_t { return 0xBEE; });
    for (uint32_t first : {0u, 0x11u}) {
        const sim::Regs in = With({{&sim::Regs::eax, first}, {&sim::Regs::ecx, 0x22}});
        const sim::CallOutcome out = sim::CallWithRegisters(
            testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0xBF5CA), {0x33, 4, 5, 6, 7}), in, {}, 4);
        testing::ExpectCalleeSavedKept(out, in, 0xBF5CA);
        EXPECT_EQ(out.regs.eax, first != 0 ? 0xBEEu : 0u);
    }
    EXPECT_EQ(host.calls().size(), 1u);
    EXPECT_EQ(host.last(), (Words{0x11, 0x22, 0x33, 4, 5, 6, 7}));
}

}   // namespace
}   // namespace mrvn
