// The inventory picture of an item: gold variants, draw modes, the colour
// shift, each host step that stops it, and the overlay at the picture's centre.
#include "morvane/client/ItemCellGraphic.h"

#include <gtest/gtest.h>

#include <vector>

#include "morvane/binding/records/StatList.h"
#include "morvane/core/ids/StatIds.h"
#include "tests/morvane/client/PanelTestSupport.h"

namespace mrvn::testing {
namespace {

using ItemCellGraphic = PanelTest;

// Each amount sits on one side of a boundary, so the pairs pin the thresholds. Amounts 0 and 99
// give variant 0, 100 and 499 give 1, 500 and 4999 give 2, and 5000 and above give 3.
TEST_F(ItemCellGraphic, GoldPicksItsVariantByAmount) {
    StandInItemPictures();
    const int32_t amounts[] = {0, 99, 100, 499, 500, 4999, 5000, 1000000};
    const std::vector<int32_t> expected = {0, 0, 1, 1, 2, 2, 3, 3};
    for (int32_t amount : amounts) {
        Unit* gold = world().AddItem("gld ", 4);
        world().SetBaseStat(gold, kStatGold, amount);
        EXPECT_EQ(DrawItemCellGraphic(gold, 10, 20), 1);
    }
    EXPECT_EQ(variantsSeen_, expected) << "the variant is in the record handed to the host";
    // A non-gold item with a gold stat of 5000 must still record variant 0, which shows that the
    // amount is read only for gold.
    Unit* potion = world().AddItem("hp1 ", 76);
    world().SetBaseStat(potion, kStatGold, 5000);
    DrawItemCellGraphic(potion, 10, 20);
    EXPECT_EQ(variantsSeen_.back(), 0) << "only gold has variants";
    EXPECT_EQ(flagsSeen_.back(), 1);
}

// Mode 1 is expected for a refused type-221 item of picture kind 4 and for any ethereal item.
// Every other case draws in mode 5.
TEST_F(ItemCellGraphic, DrawModeForRefusedEtherealAndOtherItems) {
    StandInItemPictures();
    struct Case {
        const char* what;
        int32_t itemType;
        int32_t page;
        bool ethereal;
        int32_t kind;
        int32_t mode;
    };
    const Case cases[] = {
        {"a refused type-221 item of picture kind 4", 221, 0, false, 4, 1},
        {"the same of another picture kind", 221, 0, false, 3, 5},
        {"an allowed type-221 item", 221, 1, false, 4, 5},
        {"an ethereal item", 10, 0, true, 0, 1},
        {"an ethereal allowed type-221 item", 221, 1, true, 4, 1},
        {"any other item", 10, 0, false, 4, 5},
    };
    for (const Case& c : cases) {
        Unit* item = world().AddItem("tai ", c.itemType);
        // In this table, page 0 marks a type-221 item as refused and page 1 as allowed.
        ItemDataOf(item)->storagePage = static_cast<uint8_t>(c.page);
        // Bit 0x400000 is the ethereal flag, the same value the name-text tests use for kEthereal.
        if (c.ethereal) world().SetItemFlags(item, 0x400000);
        pictureKind_ = c.kind;
        const auto lines = Frame([&] { EXPECT_EQ(DrawItemCellGraphic(item, 10, 20), 1) << c.what; });
        ASSERT_EQ(lines.size(), 1u) << c.what;
        // The picture is drawn 56 below the given y, so 20 becomes 76, while x is unchanged. The e
        // field carries the colour shift's result.
        EXPECT_EQ(lines[0], "picture 0 (10,76) c-1 m" + std::to_string(c.mode) + " e7") << c.what;
    }
}

TEST_F(ItemCellGraphic, TheColourShiftAndTheOverlayAtTheCentre) {
    StandInItemPictures();
    auto& shift = MRVN_STAND_IN(world(), D2COMMON_Ord10893, [](int32_t, Unit*, int32_t, int32_t) { return 9; });
    auto& overlay = world().Calls(acc::D2CLIENT_Off6AEE0);
    auto& visible = world().Calls(acc::D2CLIENT_Off6D280);
    Unit* item = world().AddItem("rin ", 10);
    // The item's updateValue is handed to the shift as its first argument.
    ItemDataOf(item)->updateValue = 0x33;
    const auto lines = Frame([&] { EXPECT_EQ(DrawItemCellGraphic(item, 100, 200), 1); });
    EXPECT_EQ(lines, (std::vector<std::string>{"picture 0 (100,256) c-1 m5 e9"}));
    // The shift receives updateValue, the item and then 1, 1.
    EXPECT_EQ(shift.last(), (std::vector<uint32_t>{0x33, ToWord(item), 1, 1}));
    // The visibility step is asked about kFrameCell at the picture's drawn position (100,256).
    EXPECT_EQ(visible.last(), (std::vector<uint32_t>{ToWord(kFrameCell), 100, 256, 0}));
    // The overlay centre is traced as 114 = 100 + 14 and 228 = 256 − 28, half of the 56 that y was
    // moved by.
    EXPECT_EQ(overlay.last(), (std::vector<uint32_t>{ToWord(item), 255, 0, 114, 228, 0}));
}

TEST_F(ItemCellGraphic, NothingForANonItemOrAFailingHostStep) {
    StandInItemPictures();
    Unit* item = world().AddItem("rin ", 10);
    // A monster or a null unit returns 0 before the image record is even asked for.
    EXPECT_EQ(DrawItemCellGraphic(world().AddMonster(3), 0, 0), 0);
    EXPECT_EQ(DrawItemCellGraphic(nullptr, 0, 0), 0);
    EXPECT_TRUE(world().Calls(acc::D2CLIENT_GetItemImageRecord).calls().empty());

    // When the picture is not ready, nothing is drawn and the later visibility step never runs.
    pictureReady_ = 0;
    EXPECT_TRUE(Frame([&] { EXPECT_EQ(DrawItemCellGraphic(item, 0, 0), 0); }).empty());
    EXPECT_TRUE(world().Calls(acc::D2CLIENT_Off6D280).calls().empty());
    pictureReady_ = 1;
    // With the picture ready but the frame not visible, the call returns 0 before the overlay
    // step.
    frameVisible_ = 0;
    EXPECT_TRUE(Frame([&] { EXPECT_EQ(DrawItemCellGraphic(item, 0, 0), 0); }).empty());
    EXPECT_TRUE(world().Calls(acc::D2CLIENT_Off6AEE0).calls().empty());
    // Through the host's entry as well.
    frameVisible_ = 1;
    // The global entry point returns the same result as an unsigned value.
    EXPECT_EQ(::DrawItemCellGraphic(item, 3, 4), 1u);
    EXPECT_EQ(::DrawItemCellGraphic(nullptr, 3, 4), 0u);
}

}   // namespace
}   // namespace mrvn::testing
