// Item rules on the simulated world: looks and their frames, the items two
// hirelings and a host check accept, hireling acts, the fallback item record,
// the guarded host call, grid kinds, and the host reaching each rule at its
// patched site.
#include <gtest/gtest.h>

#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/PatchAppliers.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/rules/ItemRules.h"
#include "morvane/rules/StashPages.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/PatchSites.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;

class ItemRulesTest : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // Ord10893 stands for the host's own frame and answers 0x893; Ord10091 answers graphic *
        // 100 + frame, so an answer such as 0x41 * 100 + 20 shows both the graphic and the frame
        // chosen.
        MRVN_STAND_IN(world(), D2COMMON_Ord10893, [](int32_t, Unit*, int32_t, int32_t) { return 0x893; });
        MRVN_STAND_IN(world(), D2CMP_Ord10091, [](int32_t graphic, int32_t frame) { return graphic * 100 + frame; });
    }
    // An item whose record has looks 0x41 (plain) and 0x42 (alternate).
    Unit* ItemWithLook(int32_t look) {
        // With look 0 the look stat is never set, so the item has no look.
        Unit* item = world().AddItem("ring", 10);
        ItemRecord* record = D2COMMON_GetItemRecord(item->classId);
        record->lookGraphic = 0x41;
        record->alternateGraphic = 0x42;
        if (look != 0) world().SetBaseStat(item, kStatItemLook, look);
        return item;
    }
};

TEST_F(ItemRulesTest, LooksPickAFrameOfTheRecordsGraphic) {
    struct Case {
        int32_t look, alternate, expected;
    };
    // Look n gives frame n - 1 of the plain or alternate graphic; look 22, past the last, gives
    // frame 0; a look of 0 or less falls back to the host's frame whatever the alternate choice.
    const Case cases[] = {
        {1, 0, 0x41 * 100 + 0},  {1, 1, 0x42 * 100 + 0}, {21, 0, 0x41 * 100 + 20},
        {22, 0, 0x41 * 100 + 0},   // past the last look: frame 0
        {0, 1, 0x893},             // no look: the host's frame
        {-3, 0, 0x893},
    };
    for (const Case& c : cases) {
        Unit* item = ItemWithLook(c.look);
        EXPECT_EQ(MrvnEdge_GetItemGraphicFrame(5, item, 6, c.alternate), c.expected) << c.look << " " << c.alternate;
    }

    // A monster with a look stat is still passed to the host, and with its four arguments
    // unchanged.
    Unit* monster = world().AddMonster(3);
    world().SetBaseStat(monster, kStatItemLook, 4);
    EXPECT_EQ(MrvnEdge_GetItemGraphicFrame(7, monster, 8, 1), 0x893) << "only items have looks";
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10893).last(), (std::vector<uint32_t>{7, ToWord(monster), 8, 1}));
    EXPECT_EQ(MrvnEdge_GetItemGraphicFrame(7, nullptr, 8, 1), 0x893);

    // GetItemFrameIndex alone: 1 to 21 map to 0 to 20, and 0, 22 and -1 all map to 0.
    const std::pair<int32_t, int32_t> frames[] = {{0, 0}, {1, 0}, {2, 1}, {21, 20}, {22, 0}, {-1, 0}};
    for (auto [look, frame] : frames) EXPECT_EQ(GetItemFrameIndex(look), frame) << look;
}

TEST_F(ItemRulesTest, HirelingItemsAndTheTypes4To41) {
    struct Case {
        int32_t hireling, itemType, expected;
    };
    // Hireling 271 takes types 5 and 6, 359 takes 2 and 70, 338 takes none of those tried; other
    // pairs answer 0.
    const Case cases[] = {
        {271, 5, 1}, {271, 6, 1}, {271, 2, 0}, {359, 2, 1}, {359, 70, 1}, {359, 5, 0}, {338, 5, 0}, {338, 2, 0},
    };
    for (const Case& c : cases) {
        Unit* hireling = world().AddMonster(c.hireling);
        Unit* item = world().AddItem("weap", c.itemType);
        EXPECT_EQ(CheckSpecialItemRule271Or359(hireling, item), c.expected) << c.hireling << " " << c.itemType;
    }
    Unit* sword = world().AddItem("weap", 5);
    EXPECT_EQ(CheckSpecialItemRule271Or359(nullptr, sword), 0);
    // A player is refused whatever its class, as are a null hireling and a null item.
    EXPECT_EQ(CheckSpecialItemRule271Or359(world().AddPlayer("Alice", 0), sword), 0)
        << "a player of class 271 is no hireling";
    EXPECT_EQ(CheckSpecialItemRule271Or359(world().AddMonster(271), nullptr), 0);

    // Membership goes by listed type, not range: 4, 9, 22, 38 and 41 answer 1, while 5, 10, 21,
    // 23, 39 and 40, though between them, answer 0.
    for (int32_t type : {4, 9, 22, 38, 41}) EXPECT_EQ(IsItemOfTypes4To41(world().AddItem("it  ", type)), 1) << type;
    for (int32_t type : {0, 3, 5, 10, 21, 23, 39, 40, 42})
        EXPECT_EQ(IsItemOfTypes4To41(world().AddItem("it  ", type)), 0) << type;
    EXPECT_EQ(IsItemOfTypes4To41(nullptr), 0);
}

TEST_F(ItemRulesTest, HirelingActs) {
    // 271 gives act 1, 338 and 1056 act 2, 359 act 3, 560 and 561 act 4; every other value,
    // negatives included, gives 0.
    const std::pair<int32_t, int32_t> acts[] = {{271, 1}, {338, 2}, {1056, 2}, {359, 3}, {560, 4},
                                                {561, 4}, {0, 0},   {272, 0},  {562, 0}, {-1, 0}};
    for (auto [hireling, act] : acts) EXPECT_EQ(GetHirelingAct(hireling), act) << hireling;
}

TEST_F(ItemRulesTest, AnUnknownCodeGetsTheRecordOfRam) {
    // Two zeroed buffers large enough to serve as records; only their addresses are compared.
    uint8_t records[2][0x200] = {};
    auto* known = reinterpret_cast<ItemRecord*>(records[0]);
    auto* ram = reinterpret_cast<ItemRecord*>(records[1]);
    auto& lookUp = MRVN_STAND_IN(world(), D2COMMON_GetItemRecordByCode, [&](uint32_t code, uint32_t) -> ItemRecord* {
        return code == ItemCode("hax ") ? known : code == ItemCode("ram ") ? ram : nullptr;
    });
    EXPECT_EQ(MrvnEdge_GetItemRecordByCodeOrRam(ItemCode("hax "), 77), known);
    // An unknown code misses once, then a second lookup for "ram " is made with the same second
    // value 77, which is why three lookups are counted after the two calls.
    EXPECT_EQ(MrvnEdge_GetItemRecordByCodeOrRam(ItemCode("zzz "), 77), ram);
    EXPECT_EQ(lookUp.last(), (std::vector<uint32_t>{ItemCode("ram "), 77}));
    EXPECT_EQ(lookUp.calls().size(), 3u);
}

// Ord10890 is called only when Ord10225 answers 0; otherwise the hook answers 0 and the count
// stays at one call.
TEST_F(ItemRulesTest, Ordinal10890OnlyWhen10225IsZero) {
    int32_t answer10225 = 0;
    MRVN_STAND_IN(world(), D2COMMON_Ord10225, [&](Unit*) { return answer10225; });
    auto& call10890 = MRVN_STAND_IN(world(), D2COMMON_Ord10890, [](Unit*) { return 44; });
    Unit* unit = world().AddMonster(3);
    EXPECT_EQ(MrvnEdge_ConditionalOrd10890Hook(unit), 44);
    EXPECT_EQ(call10890.last(), (std::vector<uint32_t>{ToWord(unit)}));
    answer10225 = 1;
    EXPECT_EQ(MrvnEdge_ConditionalOrd10890Hook(unit), 0);
    EXPECT_EQ(call10890.calls().size(), 1u);
}

TEST_F(ItemRulesTest, GridKindsByUnitTypeKindAndClassTable) {
    *CellTarget<int32_t>(D2COMMON_PlayerClassGridKindCount) = 2;
    // The table holds two pairs; the third is written past the count so the row for class 4 shows
    // that entries beyond the count are never read.
    ClassGridKind* pairs = CellTarget<ClassGridKind>(D2COMMON_PlayerClassGridKinds);
    pairs[0].playerClass = 3, pairs[0].gridKind = 13;
    pairs[1].playerClass = 6, pairs[1].gridKind = 16;
    pairs[2].playerClass = 4, pairs[2].gridKind = 99;   // past the count

    Unit* amazon = world().AddPlayer("Alice", 0);
    Unit* paladin = world().AddPlayer("Bob", 3);
    Unit* assassin = world().AddPlayer("Cid", 6);
    Unit* barbarian = world().AddPlayer("Dan", 4);
    struct Case {
        Unit* unit;
        int32_t kind, flag, expected;
    };
    // Players take the kind directly: 1 gives 6, 2 gives 7, 3 gives 9, 5 gives 10, 4 gives 12 with
    // the flag and 8 without; other kinds go to the class table, where class 0 and class 4 are
    // absent and answer -1. A monster of kind 1 gives 5, objects 338 and 339 give 10 and 11, and
    // 340, items and null give -1.
    const Case cases[] = {
        {amazon, 1, 0, 6},
        {amazon, 2, 0, 7},
        {amazon, 3, 0, 9},
        {amazon, 4, 1, 12},
        {amazon, 4, 0, 8},
        {amazon, 5, 0, 10},
        {paladin, 0, 0, 13},
        {assassin, 6, 0, 16},
        {amazon, 0, 0, -1},
        {barbarian, 0, 0, -1},
        {world().AddMonster(9), 1, 0, 5},
        {world().AddObject(338), 0, 0, 10},
        {world().AddObject(339), 0, 0, 11},
        {world().AddObject(340), 0, 0, -1},
        {world().AddItem("ring"), 1, 0, -1},
        {nullptr, 1, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetUnitGridKind(c.unit, c.kind, c.flag), c.expected)
            << (c.unit ? c.unit->type : -1) << " class " << (c.unit ? c.unit->classId : -1) << " kind " << c.kind;

    *CellTarget<int32_t>(D2COMMON_PlayerClassGridKindCount) = -1;
    // With a count of -1 even class 3, still in the table, is not found.
    EXPECT_EQ(GetUnitGridKind(paladin, 0, 0), -1) << "a negative count is an empty table";
}

// The grid kind is asked per inventory operation: it reads the host's class
// table and calls no host routine, so it allocates nothing.
TEST_F(ItemRulesTest, GridKindsAllocateNothing) {
    *CellTarget<int32_t>(D2COMMON_PlayerClassGridKindCount) = 1;
    // Set up before the scope opens, so only the three queries fall inside the count.
    ClassGridKind* pairs = CellTarget<ClassGridKind>(D2COMMON_PlayerClassGridKinds);
    pairs[0].playerClass = 3, pairs[0].gridKind = 13;
    Unit* paladin = world().AddPlayer("Bob", 3);
    Unit* monster = world().AddMonster(9);
    testing::AllocationScope scope;
    const int32_t fromTable = GetUnitGridKind(paladin, 0, 0);
    const int32_t byKind = GetUnitGridKind(paladin, 4, 1);
    const int32_t forMonster = GetUnitGridKind(monster, 1, 0);
    const size_t allocations = scope.count();
    EXPECT_EQ(allocations, 0u);
    // Checks the answers too, so an empty count cannot come from queries that failed early: 13 +
    // 12 + 5 = 30.
    EXPECT_EQ(fromTable + byKind + forMonster, 13 + 12 + 5);
}

// One placement per call: the client's anywhere in the store, the server's at
// the position moved by the page's origin (page 4 of a 30 x 40 store of
// 10 x 10 pages lies at (10, 10)); any other grid code or kind is the host's
// placement with the seven values as they came.
TEST_F(ItemRulesTest, StashStorePlacementsMoveByThePagesOrigin) {
    // A 30 by 40 store of 10 by 10 pages; the item's body location 4 selects the page whose origin
    // is (10, 10).
    world().SetGridSize(kStashPageGrid, 10, 10);
    world().SetGridSize(kStashStoreGrid, 30, 40);
    auto& placed = MRVN_STAND_IN_BRIDGED(
        world(), D2COMMON_Off218A0, [](uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { return 0x218A0; });
    auto& host = MRVN_STAND_IN(world(), D2COMMON_CanPlaceItemAt,
                               [](Inventory*, Unit*, int32_t, int32_t, int32_t, int32_t, int32_t) { return 0xCA; });
    Unit* player = world().AddPlayer("Alice");
    Inventory* inventory = world().InventoryOf(player);
    Unit* item = world().AddItem("ring");
    ItemDataOf(item)->bodyLocation = 4;
    // The store grid code shifted into the layout table's other half; it is placed the same way,
    // and the code is passed on unchanged.
    const int32_t otherHalf = *CellTarget<int32_t>(D2COMMON_InventoryLayoutCount) / 2 + kStashStoreGrid;

    EXPECT_EQ(MrvnEdge_PlaceItemOnStashPageHook(inventory, item, 2, 3, kStashStoreGrid, 0x66, kStashStoreGridKind),
              0x218A0);
    // The host receives (2, 3) moved to (12, 13), the grid code, and 7; the 0x66 value is not
    // passed on.
    EXPECT_EQ(placed.last(), (std::vector<uint32_t>{ToWord(inventory), ToWord(item), 12, 13, 10, 7}));
    EXPECT_EQ(MrvnEdge_PlaceItemOnStashPageHook(inventory, item, 0, 0, otherHalf, 0, kStashStoreGridKind), 0x218A0);
    EXPECT_EQ(placed.last().at(4), static_cast<uint32_t>(otherHalf));

    ItemDataOf(item)->bodyLocation = 9;   // beyond the store: no origin, nothing placed
    EXPECT_EQ(MrvnEdge_PlaceItemOnStashPageHook(inventory, item, 2, 3, kStashStoreGrid, 0, kStashStoreGridKind), 0);
    EXPECT_EQ(MrvnEdge_PlaceItemOnStashPageHook(inventory, nullptr, 2, 3, kStashStoreGrid, 0, kStashStoreGridKind), 0);
    // Only the two earlier placements reached the placement routine, and the host's check was
    // never asked.
    EXPECT_EQ(placed.calls().size(), 2u);
    EXPECT_TRUE(host.calls().empty());

    // Any other grid code, or the store code with a different kind, goes to the host's check with
    // all seven values unchanged, and its 0xCA comes back.
    for (auto [page, kind] : {std::pair{11, 5}, std::pair{12, 4}, std::pair{10, 4}, std::pair{10, 7}}) {
        EXPECT_EQ(MrvnEdge_PlaceItemOnStashPageHook(inventory, item, 2, 3, page, 0x66, kind), 0xCA)
            << page << " " << kind;
        EXPECT_EQ(host.last(), (std::vector<uint32_t>{ToWord(inventory), ToWord(item), 2, 3,
                                                      static_cast<uint32_t>(page), 0x66, static_cast<uint32_t>(kind)}));
    }
    EXPECT_EQ(host.calls().size(), 4u);
    EXPECT_EQ(placed.calls().size(), 2u);

    // Without a game the item is the client's: the hook answers 1 after placing it in the store
    // through the host's inventory routine and makes no second placement.
    item->game = nullptr;   // the client: anywhere in the store, no second placement
    EXPECT_EQ(MrvnEdge_PlaceItemOnStashPageHook(inventory, item, 2, 3, kStashStoreGrid, 0, kStashStoreGridKind), 1);
    EXPECT_EQ(world().Calls(acc::D2COMMON_PlaceItemInInventory).last(),
              (std::vector<uint32_t>{ToWord(inventory), ToWord(item), 10, 0, 5, 0, 0}));
    EXPECT_EQ(placed.calls().size(), 2u);
}

// ---- the host's calls at the patched sites ----------------------------------------------

class ItemRuleSites : public ItemRulesTest {
protected:
    // Loads the host modules and applies every patch; the ASSERT stops the test when the table
    // fails to apply, since every case below runs through patched sites.
    void SetUp() override {
        ItemRulesTest::SetUp();
        LoadGameModules();
        ASSERT_EQ(ApplyPatchTable(), 1);
    }
    // Builds callers that push given words and then call a given address, used for routine heads
    // that are reached by a call rather than by a site.
    testing::CallerPage page_;
};

// Each row wraps the host's call at a site with the listed pushes, runs it with sentinel registers
// and checks eax and that callee-saved registers are kept; ebp is set only where the rule takes
// the hireling from it.
TEST_F(ItemRuleSites, RetargetedCallsReachTheirRules) {
    Unit* item = ItemWithLook(3);
    Unit* axe = world().AddItem("axe ", 38);
    Unit* hireling = world().AddMonster(271);
    Unit* bow = world().AddItem("bow ", 6);
    MRVN_STAND_IN(world(), D2COMMON_Ord10225, [](Unit*) { return 0; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10890, [](Unit* u) { return u->classId; });
    uint8_t ram[0x200] = {};
    MRVN_STAND_IN(world(), D2COMMON_GetItemRecordByCode,
                  [&](uint32_t, uint32_t) { return reinterpret_cast<ItemRecord*>(ram); });

    struct Case {
        GameModule module;
        uint32_t site;
        std::vector<uint32_t> pushed;
        uint32_t ebp;
        uint32_t expected;
    };
    // Look 3 is frame 2 of graphic 0x41, so 0x41 * 100 + 2.
    const uint32_t look = 0x41 * 100 + 2;
    const Case cases[] = {
        {kD2Client, 0x6B66E, {1, ToWord(item), 2, 0}, 0xE0E0, look},
        {kD2Client, 0x6CFBC, {1, ToWord(item), 2, 0}, 0xE0E0, look},
        {kD2Client, 0x6DFC2, {1, ToWord(item), 2, 0}, 0xE0E0, look},
        {kD2Common, 0x2155E, {1, ToWord(item), 2, 0}, 0xE0E0, look},
        {kD2Common, 0x213FD, {1, ToWord(item), 2, 0}, 0xE0E0, look},
        {kD2Game, 0x43387, {ToWord(axe), 0x55}, 0xE0E0, 1},
        {kD2Game, 0xCFC62, {ToWord(bow), 0x55}, ToWord(hireling), 1},
        {kD2Game, 0xBF382, {ItemCode("zzz "), 0}, 0xE0E0, ToWord(ram)},
        {kD2Game, 0xEC43, {ToWord(hireling)}, 0xE0E0, 271},
        {kD2Common, 0x472C5, {ToWord(hireling)}, 0xE0E0, 271},
        {kD2Common, 0x47772, {ToWord(hireling)}, 0xE0E0, 271},
    };
    for (const Case& c : cases) {
        uint8_t* caller = testing::WrapHostCallAt(testing::SiteAt(c.module, c.site), c.pushed);
        sim::Regs in = testing::kSentinelRegs;
        in.ebp = c.ebp;
        const sim::CallOutcome out = sim::CallWithRegisters(caller, in, {}, 4);
        EXPECT_EQ(out.regs.eax, c.expected) << std::hex << c.site;
        testing::ExpectCalleeSavedKept(out, in, c.site);
    }
}

// The grid-kind routine's head is replaced whole (call, then ret 12); the
// hireling-act call is new, with eax in and out.
TEST_F(ItemRuleSites, ReplacedRoutineHeadsAnswer) {
    // Calls the replaced head with (paladin, 4, 1), which by the player rule gives 12.
    Unit* paladin = world().AddPlayer("Bob", 3);
    const sim::Regs in = testing::kSentinelRegs;
    const sim::CallOutcome grid =
        sim::CallWithRegisters(page_.Caller({ToWord(paladin), 4, 1}, testing::SiteAt(kD2Common, 0x2FB60)), in, {}, 4);
    EXPECT_EQ(grid.regs.eax, 12u);
    EXPECT_EQ(grid.regs.esi, 0u) << "the host's three values are removed";
    EXPECT_EQ(grid.regs.ebx, in.ebx);
    EXPECT_EQ(grid.regs.edi, in.edi);
    EXPECT_EQ(grid.regs.ebp, in.ebp);

    testing::SiteAt(kD2Common, 0x1A2E7 + 21)[0] = 0xC3;   // the host's code after the fill, cut short here
    // eax carries the hireling in and the act out: 359 gives 3, 1056 gives 2, 7 gives 0; the
    // returned opcode written above stops the run right after the new call.
    for (auto [hireling, act] : {std::pair{359u, 3u}, std::pair{1056u, 2u}, std::pair{7u, 0u}}) {
        sim::Regs regs = testing::kSentinelRegs;
        regs.eax = hireling;
        const sim::CallOutcome out = sim::CallWithRegisters(testing::SiteAt(kD2Common, 0x1A2E2), regs, {}, 4);
        EXPECT_EQ(out.regs.eax, act) << hireling;
        testing::ExpectCalleeSavedKept(out, regs, 0x1A2E2);
    }
}

// The host's two stash placements, pushed as the sites push them: the
// server's store placement of an item of the last personal page lands at its
// page's origin, the client's anywhere in the store, and a visible-page
// placement reaches the host's routine with the seven values; each call comes
// back with the seven values removed.
TEST_F(ItemRuleSites, StashPlacementSitesReachTheHookAndTheHostsRoutine) {
    world().SetGridSize(kStashPageGrid, 10, 10);
    world().SetGridSize(kStashStoreGrid, 40, 40);   // three pages a column: page 10 at (30, 0)
    auto& placed = MRVN_STAND_IN_BRIDGED(
        world(), D2COMMON_Off218A0, [](uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { return 0x218A0; });
    auto& host = MRVN_STAND_IN(world(), D2COMMON_CanPlaceItemAt,
                               [](Inventory*, Unit*, int32_t, int32_t, int32_t, int32_t, int32_t) { return 0xCA; });
    Unit* player = world().AddPlayer("Alice");
    const uint32_t inventory = ToWord(world().InventoryOf(player));
    Unit* serverItem = world().AddItem("ring");
    // Body location 9 selects page 10, whose origin in this 40 by 40 store is (30, 0), so (2, 3)
    // lands at (32, 3).
    ItemDataOf(serverItem)->bodyLocation = 9;
    Unit* clientItem = world().AddItem("amul");
    // Having no game marks this item as the client's, so it is placed anywhere in the store.
    clientItem->game = nullptr;
    const uint32_t store = kStashStoreGrid, kind = kStashStoreGridKind;

    struct Case {
        GameModule module;
        uint32_t site;
        Unit* item;
        uint32_t grid, kind;
        uint32_t expected;
    };
    const Case cases[] = {
        {kD2Game, 0xD77AA, serverItem, store, kind, 0x218A0},
        {kD2Client, 0x82737, clientItem, store, kind, 1},
        {kD2Game, 0xD77AA, serverItem, kStashPageGrid, 4, 0xCA},
        {kD2Client, 0x82737, clientItem, kStashPageGrid, 4, 0xCA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.site << " grid " << c.grid);
        const std::vector<uint32_t> pushed = {inventory, ToWord(c.item), 2, 3, c.grid, 0x66, c.kind};
        uint8_t* caller = testing::WrapHostCallAt(testing::SiteAt(c.module, c.site), pushed);
        const sim::Regs in = testing::kSentinelRegs;
        const sim::CallOutcome out = sim::CallWithRegisters(caller, in, {}, 4);
        EXPECT_EQ(out.regs.eax, c.expected);
        testing::ExpectCalleeSavedKept(out, in, c.site);
        // Rows that end at the host's check must reach it with exactly the seven pushed values.
        if (c.expected == 0xCA) {
            EXPECT_EQ(host.last(), pushed);
        }
    }
    // Only the server's store row reached the placement routine, with the position moved to (32,
    // 3).
    EXPECT_EQ(placed.calls().size(), 1u);
    EXPECT_EQ(placed.last(), (std::vector<uint32_t>{inventory, ToWord(serverItem), 32, 3, store, 7}));
    EXPECT_EQ(world().Calls(acc::D2COMMON_PlaceItemInInventory).last(),
              (std::vector<uint32_t>{inventory, ToWord(clientItem), store, 0, 5, 0, 0}));
    // Only the two visible-page rows reached the host's check.
    EXPECT_EQ(host.calls().size(), 2u);
}

}   // namespace
}   // namespace mrvn
