// The split-stack request against what a player holds, in the world's own
// grids: the world's cell test, placement, take-out and removal decide where
// items go. An honest conversion in place never loses the item when its
// other form does not fit, and a split takes its source only from where the
// request says: the requested page, or the sender's cursor.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/shared/CustomMessages.h"
#include "morvane/skills/MessageHandlers.h"
#include "tests/morvane/binding/BindingTestSupport.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

constexpr int32_t kSingleType = 20;   // a stackable single
constexpr int32_t kStackType = 127;   // a stack
constexpr int32_t kInventoryGrid = 0;
constexpr int32_t kBeltGrid = 2;
constexpr int32_t kStashGrid = 12;
constexpr int32_t kStashStoreGrid = 10;
constexpr uint8_t kInventoryPage = 0;
constexpr uint8_t kStashPage = 4;
constexpr int32_t kStashClass = 267;

class SplitStackWorld : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        world().SetGridSize(kInventoryGrid, 4, 4);
        world().SetGridSize(kBeltGrid, 4, 1);
        world().SetGridSize(kStashGrid, 6, 4);
        world().SetGridSize(kStashStoreGrid, 6, 40);
        world().AddLevel(1, 0, true);
        room_ = world().AddRoom(1, 0, 0, 400, 400);
        alice_ = world().AddPlayer("Alice");
        world().Place(alice_, room_, 100, 100);

        // A 1x1 single whose stack is 1x2, and a 1x2 single whose stack is 1x2.
        smallSingle_ = Record("ks1 ", kSingleType, 1, 1);
        Record("ks1s", kStackType, 1, 2);
        tallSingle_ = Record("kt1 ", kSingleType, 1, 2);
        Record("kt1s", kStackType, 1, 2);
        stack_ = Record("kp1s", kStackType, 1, 1);
        Record("kp1 ", kSingleType, 1, 1);
        blocker_ = Record("blk ", 0, 1, 1);

        // The host routines the request reaches that the world does not model.
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffCCE20, [](GameInstance*, uint32_t, Unit*) { return 0; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10048, [](Unit*) { return 1; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10711, [](Unit*) { return 0; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10463, [](Unit*) { return 20; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffE0310, [](GameInstance*, Unit*) { return 0; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10892, [](Unit*, uint32_t, int32_t) {});
        MRVN_STAND_IN(world(), D2COMMON_Ord10405, [](Inventory*, Unit*, int32_t) { return 1; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10201, [](Unit*, int32_t) {});
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_SendUnitStatUpdate,
                              [](Unit*, int32_t, ClientRecord*, int32_t, int32_t, int32_t) { return 0; });
    }

    int32_t Record(const char* code, int32_t type, int32_t width, int32_t height) {
        const int32_t index = world().AddItemRecord(code, static_cast<int16_t>(type));
        world().ItemRecordAt(index)->inventoryWidth = static_cast<uint8_t>(width);
        world().ItemRecordAt(index)->inventoryHeight = static_cast<uint8_t>(height);
        return index;
    }
    Unit* Item(int32_t record, int32_t quantity) {
        Unit* item = world().AddUnitOfType(kUnitItem, record);
        ItemDataOf(item)->quality = kItemQualityNormal;
        world().SetBaseStat(item, 70, quantity);
        world().PutInInventory(alice_, item);
        return item;
    }
    Unit* ItemAt(int32_t record, int32_t quantity, int32_t grid, int32_t page, int32_t x, int32_t y) {
        Unit* item = Item(record, quantity);
        EXPECT_TRUE(world().PlaceInGrid(alice_, item, grid, page, x, y));
        return item;
    }

    // What Alice holds: every item of her inventory and her cursor, by code,
    // quantity, page and cell (or "no cell"), sorted.
    std::vector<std::string> Holds() {
        std::vector<std::string> held;
        const auto describe = [this](Unit* item) {
            std::string code(world().ItemRecordAt(item->classId)->code, 4);
            std::string where = world().GridCodeOf(item) < 0 ? "no cell"
                                                             : "(" + std::to_string(item->path->staticX) + "," +
                                                                   std::to_string(item->path->staticY) + ")";
            return code + " x" + std::to_string(world().StatOf(item, 70)) + " page " +
                   std::to_string(ItemDataOf(item)->storagePage) + " " + where;
        };
        for (Unit* item : world().InventoryItems(alice_)) held.push_back(describe(item));
        if (Unit* cursor = world().CursorItem(alice_)) held.push_back("cursor " + describe(cursor));
        std::sort(held.begin(), held.end());
        return held;
    }

    int32_t Send(const Unit* item, uint8_t page, uint16_t x, uint16_t y, uint8_t convert) {
        SplitStackRequest msg{};
        msg.id = kSplitStackRequestId;
        msg.itemId = static_cast<uint32_t>(item->unitId);
        msg.x = x;
        msg.y = y;
        msg.page = page;
        msg.convert = convert;
        return HandleSplitStackRequest(world().game(), alice_, msg.bytes, sizeof msg);
    }

    Unit* StashAt(int32_t x, int32_t y) {
        Unit* stash = world().AddObject(kStashClass);
        world().Place(stash, room_, x, y);
        alice_->interactFlag = 1;
        alice_->interactUnitType = kUnitObject;
        alice_->interactUnitId = stash->unitId;
        return stash;
    }

    Room* room_ = nullptr;
    Unit* alice_ = nullptr;
    int32_t smallSingle_ = 0, tallSingle_ = 0, stack_ = 0, blocker_ = 0;
};

using Held = std::vector<std::string>;

// An honest Ctrl-click on a single clicks it onto itself: it becomes its
// stack in place when the stack fits there, and stays as it was otherwise.
TEST_F(SplitStackWorld, AConversionInPlaceNeverLosesTheItem) {
    struct Case {
        const char* what;
        int32_t single;
        int32_t x, y;             // where the single lies
        int32_t clickX, clickY;   // the cell clicked
        bool blockBelow;
        Held after;
    };
    const Case cases[] = {
        {"1x1 in the bottom row", smallSingle_, 0, 3, 0, 3, false, {"ks1  x1 page 0 (0,3)"}},
        {"1x1 with an item under it", smallSingle_, 0, 1, 0, 1, true, {"blk  x0 page 0 (0,2)", "ks1  x1 page 0 (0,1)"}},
        {"1x2 clicked on its lower cell in the bottom row", tallSingle_, 0, 2, 0, 3, false, {"kt1  x1 page 0 (0,2)"}},
        {"1x1 with a free cell below", smallSingle_, 0, 1, 0, 1, false, {"ks1s x1 page 0 (0,1)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Unit* single = ItemAt(c.single, 1, kInventoryGrid, kInventoryPage, c.x, c.y);
        if (c.blockBelow) ItemAt(blocker_, 0, kInventoryGrid, kInventoryPage, c.x, c.y + 1);
        EXPECT_EQ(Send(single, kInventoryPage, static_cast<uint16_t>(c.clickX), static_cast<uint16_t>(c.clickY), 0), 1);
        EXPECT_EQ(Holds(), c.after);
        // The grid agrees: the item that lies there holds its cells, none other.
        Unit* at = world().GridItemAt(alice_, kInventoryGrid, c.x, c.y);
        EXPECT_NE(at, nullptr);
        EXPECT_EQ(at != nullptr ? world().GridCodeOf(at) : -1, kInventoryGrid);
        EXPECT_EQ(world().placementsWithoutTakeOut(), 0);
    }
}

// The source of a split is where the request says. A stack worn, in the
// belt, on page 1 or in the stash store, or in the stash while Alice is far
// from it, is not split into the inventory: refused with one log line, and
// she holds what she held.
TEST_F(SplitStackWorld, ASplitTakesOnlyFromTheRequestedPageOrTheCursor) {
    struct Case {
        const char* what;
        int32_t grid, page;   // grid -1: worn
        uint8_t requestPage;
        int32_t stashX;   // -1: Alice talks to no stash
    };
    const Case refused[] = {
        {"worn", -1, kItemPageEquipped, kInventoryPage, -1},
        {"in the belt", kBeltGrid, kItemPageBelt, kInventoryPage, -1},
        {"on page 1", kInventoryGrid, 1, kInventoryPage, -1},
        {"in the stash store, page 5", kStashStoreGrid, 5, kInventoryPage, -1},
        {"in the stash store, asked as the stash", kStashStoreGrid, 5, kStashPage, 104},
        {"in the inventory, asked as the stash", kInventoryGrid, kInventoryPage, kStashPage, 104},
        {"in the stash, far from it", kStashGrid, kStashPage, kStashPage, 380},
        {"in the stash, talking to no stash", kStashGrid, kStashPage, kStashPage, -1},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Unit* source = Item(stack_, 5);
        if (c.grid < 0)
            world().Equip(alice_, source, 4);
        else
            ASSERT_TRUE(world().PlaceInGrid(alice_, source, c.grid, c.page, 0, 0));
        if (c.stashX >= 0) StashAt(c.stashX, 100);
        const Held before = Holds();
        test::LogCapture log;
        EXPECT_EQ(Send(source, c.requestPage, 2, 0, 0), 0);
        EXPECT_EQ(Holds(), before);
        EXPECT_EQ(world().created().size(), 0u);
        const std::string text = log.Text();
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        EXPECT_NE(text.find("HandleSplitStackRequest refused the request of player unit"), std::string::npos) << text;
    }

    // The requested page, the stash beside Alice, and her cursor: acted on.
    SCOPED_TRACE("acted on");
    TearDown();
    SetUp();
    Unit* stack = ItemAt(stack_, 5, kInventoryGrid, kInventoryPage, 0, 0);
    EXPECT_EQ(Send(stack, kInventoryPage, 2, 0, 0), 1);
    EXPECT_EQ(Holds(), (Held{"kp1s x1 page 0 (2,0)", "kp1s x4 page 0 (0,0)"}));

    Unit* stashed = ItemAt(stack_, 5, kStashGrid, kStashPage, 0, 0);
    StashAt(104, 100);
    EXPECT_EQ(Send(stashed, kStashPage, 3, 0, 0), 1);
    EXPECT_EQ(Holds(),
              (Held{"kp1s x1 page 0 (2,0)", "kp1s x1 page 4 (3,0)", "kp1s x4 page 0 (0,0)", "kp1s x4 page 4 (0,0)"}));
}

// Ctrl+Shift on a free cell with a single or a stack on the cursor: the
// cursor item is looked up as such (the inventory walk does not list it).
TEST_F(SplitStackWorld, TheCursorConversionIsActedOn) {
    Unit* single = world().AddUnitOfType(kUnitItem, smallSingle_);
    ItemDataOf(single)->quality = kItemQualityNormal;
    world().SetBaseStat(single, 70, 1);
    world().SetCursorItem(alice_, single);
    EXPECT_EQ(Send(single, kInventoryPage, 1, 1, 1), 1);
    EXPECT_EQ(Holds(), (Held{"ks1s x1 page 0 (1,1)"}));

    // A stack of three on the cursor: its single form goes to the cell (with
    // the quantity the host's creation gives it), two stay on the cursor.
    Unit* stack = world().AddUnitOfType(kUnitItem, stack_);
    ItemDataOf(stack)->quality = kItemQualityNormal;
    world().SetBaseStat(stack, 70, 3);
    world().SetCursorItem(alice_, stack);
    EXPECT_EQ(Send(stack, kInventoryPage, 3, 0, 1), 1);
    const Held after = {"cursor kp1s x2 page 0 no cell", "kp1  x0 page 0 (3,0)", "ks1s x1 page 0 (1,1)"};
    EXPECT_EQ(Holds(), after);

    // Onto a cell another item holds, and past the grid's edge: nothing changes.
    EXPECT_EQ(Send(stack, kInventoryPage, 1, 2, 1), 1);
    EXPECT_EQ(Holds(), after);
    EXPECT_EQ(Send(stack, kInventoryPage, 4, 0, 1), 1);
    EXPECT_EQ(Holds(), after);
}

// A stack or a quantity item holds at least one unit: one at quantity 0 (or
// below) gives none, so moving it onto an item of its class or converting it
// onto a free cell is refused with one log line, and Alice holds what she
// held. A stackable single has no quantity and is not concerned; a source of
// one unit is acted on.
TEST_F(SplitStackWorld, ASourceWithoutAUnitGivesNone) {
    struct Case {
        const char* what;
        int32_t record, quantity;
        bool ontoItsClass;   // onto an item of its class at 5 at (2,0); else onto the free cell (2,0)
        uint8_t convert;
        int32_t answer;
        Held after;
    };
    const Case cases[] = {
        {"a stack at 0 onto its class", stack_, 0, true, 0, 0, {"kp1s x0 page 0 (0,0)", "kp1s x5 page 0 (2,0)"}},
        {"a stack at -3 onto its class", stack_, -3, true, 0, 0, {"kp1s x-3 page 0 (0,0)", "kp1s x5 page 0 (2,0)"}},
        {"a quantity item at 0 onto its class",
         blocker_,
         0,
         true,
         0,
         0,
         {"blk  x0 page 0 (0,0)", "blk  x5 page 0 (2,0)"}},
        {"a stack at 0 converted onto a free cell", stack_, 0, false, 1, 0, {"kp1s x0 page 0 (0,0)"}},
        // Acted on: one unit moves, or the single becomes its stack.
        {"a stack at 1 onto its class", stack_, 1, true, 0, 1, {"kp1s x6 page 0 (2,0)"}},
        {"a quantity item at 1 onto its class", blocker_, 1, true, 0, 1, {"blk  x6 page 0 (2,0)"}},
        {"a single converted onto a free cell", smallSingle_, 0, false, 1, 1, {"ks1s x1 page 0 (2,0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Unit* source = ItemAt(c.record, c.quantity, kInventoryGrid, kInventoryPage, 0, 0);
        if (c.ontoItsClass) ItemAt(c.record, 5, kInventoryGrid, kInventoryPage, 2, 0);
        test::LogCapture log;
        EXPECT_EQ(Send(source, kInventoryPage, 2, 0, c.convert), c.answer);
        EXPECT_EQ(Holds(), c.after);
        const std::string text = log.Text();
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), c.answer == 0 ? 1 : 0) << text;
        if (c.answer == 0) {
            EXPECT_NE(text.find("HandleSplitStackRequest refused the request of player unit"), std::string::npos)
                << text;
        }
    }
}

// Each refusal of the handler says why, in one line: a source of one onto a
// free cell without the flag (nothing to split off), the flag on an item
// that is neither stack nor single, and such an item clicked onto itself.
TEST_F(SplitStackWorld, EveryRefusalIsLoggedOnce) {
    struct Case {
        const char* what;
        int32_t record, quantity;
        uint16_t x;   // the cell clicked; the source lies at (0,0)
        uint8_t convert;
        const char* why;
    };
    const Case cases[] = {
        {"a stack of one onto a free cell", stack_, 1, 2, 0, "nothing to split off"},
        {"a quantity item converted", blocker_, 5, 2, 1, "neither stack nor single"},
        {"a quantity item onto itself", blocker_, 1, 0, 0, "onto itself"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Unit* source = ItemAt(c.record, c.quantity, kInventoryGrid, kInventoryPage, 0, 0);
        const Held before = Holds();
        test::LogCapture log;
        EXPECT_EQ(Send(source, kInventoryPage, c.x, 0, c.convert), 0);
        EXPECT_EQ(Holds(), before);
        EXPECT_EQ(world().created().size(), 0u);
        const std::string text = log.Text();
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        EXPECT_NE(text.find("HandleSplitStackRequest refused the request of player unit"), std::string::npos) << text;
        EXPECT_NE(text.find(c.why), std::string::npos) << text;
    }
}

}   // namespace
}   // namespace mrvn
