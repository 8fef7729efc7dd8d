// The belt panel: its slots' pictures, the hovered slot, the first row's key
// labels cut to width, the extra rows only while open, and the row count it
// records for the item-screen buttons.
#include "morvane/binding/HostEdges.h"
#include "morvane/client/BeltPanel.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/morvane/client/PanelTestSupport.h"

namespace mrvn::testing {
namespace {

using Lines = std::vector<std::string>;

class BeltPanel : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        StandInItemPictures();
        UnbindAll();
        MRVN_STAND_IN(world(), D2COMMON_Ord10478, [this](Unit* item) { return usable_.count(item) ? 1 : 0; });
        SetBeltLayout(7, 16, 100, 400);
        SetBeltLayout(5, 8, 100, 400);
        SetBeltLayout(2, 4, 100, 400);
    }
    std::set<Unit*> usable_;
};

TEST_F(BeltPanel, FirstRowWithKeyLabelsAndTheHoveredSlot) {
    WearBelt(7);
    world().SetString(0xF39, u"Deleting");
    Unit* first = PutInBelt(0, 76);
    PutInBelt(1, 77);   // not usable: no label
    Unit* third = PutInBelt(2, 76);
    Unit* fourth = PutInBelt(3, 78);
    PutInBelt(5, 76);   // the second row
    usable_ = {first, third, fourth};
    Bind(23, kPrimarySlot, 'A');
    Bind(23, kSecondarySlot, 'Z');   // the primary key is shown
    Bind(24, kPrimarySlot, 'B');
    Bind(25, kSecondarySlot, 'C');   // the secondary key when there is no primary
    Bind(26, kPrimarySlot, 0x2E);    // "Deleting" is cut to "Dele" (24 of 28 pixels)
    client().SetHoveredItem(third);
    client().SetFont(3);
    const Lines closed = {
        "picture 0 (100,456) c-1 m5 e7",  "text 'A' f1 (102,429) c4 l0",    "picture 0 (131,456) c-1 m5 e7",
        "rect (162,400)-(193,431) c0 m1", "picture 0 (162,456) c-1 m5 e7",  "text 'C' f1 (164,429) c4 l0",
        "picture 0 (193,456) c-1 m5 e7",  "text 'Dele' f1 (195,429) c4 l0",
    };
    EXPECT_EQ(Frame([] { MrvnEdge_DrawBeltPanel(); }), closed);
    EXPECT_EQ(client().font(), 1);
    EXPECT_EQ(gBeltRowMode, 4);

    SetBeltPanelOpen(true);
    Lines open = closed;
    open.push_back("picture 0 (131,425) c-1 m5 e7");
    EXPECT_EQ(Frame([] { MrvnEdge_DrawBeltPanel(); }), open) << "rows stacked upward while open";
}

TEST_F(BeltPanel, RecordsTheRowCountOfTheBeltItDrew) {
    SetBeltPanelOpen(true);
    struct Case {
        const char* what;
        int32_t beltType;   // -1: none worn
        bool player;
        int32_t rowMode;
    };
    const Case cases[] = {
        {"four rows", 7, true, 4},
        {"two rows", 5, true, 2},
        {"no belt: belt type 2", -1, true, 1},
        {"no player", 7, false, 0},
    };
    for (const Case& c : cases) {
        for (Unit* item : world().InventoryItems(me()))
            if (ItemDataOf(item)->storagePage == kItemPageEquipped) world().TakeFromInventory(item);
        if (c.beltType >= 0) WearBelt(c.beltType);
        client().SetLocalPlayer(c.player ? me() : nullptr);
        gBeltRowMode = 99;
        MrvnEdge_DrawBeltPanel();
        EXPECT_EQ(gBeltRowMode, c.rowMode) << c.what;
    }
}

TEST_F(BeltPanel, OnlyTheSlotsOfTheHostsGridAreRead) {
    // A belt type claiming more rows than a grid of one row holds.
    SetBeltLayout(9, 64, 100, 400);
    world().SetGridSize(3, 4, 1);
    Unit* potion = world().AddItem("hp1 ", 76);
    world().PlaceInGrid(me(), potion, 3, 0, 0, 0);
    MRVN_STAND_IN_BRIDGED(world(), D2COMMON_GetInventoryGrid,
                          [this](int32_t, Inventory*, const InventoryLayout*) { return world().GridOf(me(), 3); });
    WearBelt(9);
    SetBeltPanelOpen(true);
    const BeltView belt = ReadBelt(me());
    EXPECT_EQ(belt.rows, 4) << "held to four rows";
    EXPECT_EQ(belt.items[0], potion);
    for (int32_t slot = 4; slot < kBeltSlots; ++slot) EXPECT_EQ(belt.items[slot], nullptr) << slot;
    EXPECT_EQ(Frame([] { MrvnEdge_DrawBeltPanel(); }).size(), 1u);
}

}   // namespace
}   // namespace mrvn::testing
