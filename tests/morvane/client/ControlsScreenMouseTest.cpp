// The Controls screen's mouse at 800 x 600 (left 90, top 90, w3 190): the
// press on the list and the release that starts capture, the scroll bar's
// arrows, track and thumb as the hover update steps them, the buttons, and a
// press over nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvane/binding/HostEdges.h"
#include "morvane/client/ControlsScreen.h"
#include "morvane/client/KeyBindings.h"
#include "simhost/SimHost.h"
#include "tests/morvane/client/ControlsScreenTestSupport.h"

namespace mrvn::testing {
namespace {

constexpr int32_t kPrimaryX = 300, kSecondaryX = 550;   // the split is at 488
constexpr int32_t kBarX = 685;                          // between 679 and 691
// The y of view row k (the mouse just below threshold k - 1).
constexpr int32_t RowY(int32_t k) { return 140 + 18 * k; }

class ControlsMouse : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        world().SetString(3974, u"Cancel");
        world().SetString(3972, u"Reset");
        world().SetString(3973, u"Accept");
        MrvnEdge_LayoutControlsButtons();
        PlaceControlsThumb(Geometry());
    }
    static ControlsGeometry Geometry() { return CurrentControlsGeometry(); }
    void Hover(int32_t x, int32_t y, uint32_t now = 1000) { UpdateControlsHover(Geometry(), x, y, now); }
    void Press(int32_t x, int32_t y) { RunAt(&ControlsPress, x, y); }
    void Release(int32_t x, int32_t y) { RunAt(&ControlsRelease, x, y); }
};

TEST_F(ControlsMouse, APressSelectsTheCellAndItsReleaseStartsCapture) {
    struct Case {
        const char* name;
        int32_t first, pressX, pressY, releaseX, releaseY;
        int32_t row, slot;   // the selection after the press
        bool captures;
    };
    const Case cases[] = {
        {"primary cell", 0, kPrimaryX, RowY(3), kPrimaryX, RowY(3), 3, kPrimarySlot, true},
        {"secondary cell", 0, kSecondaryX, RowY(5), kSecondaryX, RowY(5), 5, kSecondarySlot, true},
        {"scrolled list", 20, kPrimaryX, RowY(2), kPrimaryX, RowY(2), 22, kPrimarySlot, true},
        {"a separator changes nothing", 0, kSecondaryX, RowY(8), kSecondaryX, RowY(8), 0, kPrimarySlot, false},
        {"released on another row", 0, kPrimaryX, RowY(3), kPrimaryX, RowY(4), 3, kPrimarySlot, false},
        {"released in the other column", 0, kPrimaryX, RowY(3), kSecondaryX, RowY(3), 3, kPrimarySlot, false},
        {"the last row holds the rest", 96, kPrimaryX, RowY(14), kPrimaryX, RowY(14), 102, kPrimarySlot, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetControlsScreen();
        world().Calls(acc::D2CLIENT_Off12EB0).clear();
        ForgetSounds();
        First() = c.first;
        Selected() = 0;
        gCurrentBindingSlot = kPrimarySlot;
        Press(c.pressX, c.pressY);
        EXPECT_EQ(Selected(), c.row);
        EXPECT_EQ(gCurrentBindingSlot, c.slot);
        EXPECT_EQ(CallsOf(acc::D2CLIENT_Off12EB0), 0u) << "not at the press";
        Release(c.releaseX, c.releaseY);
        EXPECT_EQ(CallsOf(acc::D2CLIENT_Off12EB0), c.captures ? 1u : 0u);
        EXPECT_EQ(gControlsCapturing, c.captures ? 1 : 0);
        EXPECT_EQ(Sounds(), c.captures ? std::vector<int32_t>{kControlsActSound} : std::vector<int32_t>{});
        EXPECT_EQ(gControlsMouseDown, 0);
        EXPECT_EQ(gControlsPointer.holder, ControlsHolder::kNone);
    }
}

// Held on the list: above or below it the list scrolls a row and the
// selection follows the mouse.
TEST_F(ControlsMouse, DraggingOnTheListScrollsPastItsEdgesAndTheSelectionFollows) {
    First() = 10;
    Press(kPrimaryX, RowY(4));
    EXPECT_EQ(Selected(), 14);
    Hover(kSecondaryX, RowY(6));
    EXPECT_EQ(Selected(), 16);
    EXPECT_EQ(gCurrentBindingSlot, kSecondarySlot);
    EXPECT_TRUE(ScrollSteps().empty());
    Hover(kSecondaryX, 120);   // above top + 40
    Hover(kSecondaryX, 420);   // below top + 310
    EXPECT_EQ(ScrollSteps(), (std::vector<uint32_t>{static_cast<uint32_t>(-1), 1}));
    EXPECT_EQ(gControlsHoveredButton, kNoControlsButton) << "the list holds the press: no button hovers";
}

TEST_F(ControlsMouse, ArrowsStepOncePer50MillisecondsWithinTheScrollSteps) {
    struct Case {
        const char* name;
        int32_t y;   // the arrow
        int32_t steps, first;
        uint32_t lastStep;
        std::vector<uint32_t> times;
        std::vector<int32_t> firsts;   // after each update
    };
    const Case cases[] = {
        {"down", 390, 88, 0, 0, {1000, 1010, 1049, 1050, 1120}, {1, 1, 1, 2, 3}},
        {"down at the last step", 390, 88, 87, 0, {1000, 1050, 1100}, {88, 88, 88}},
        {"up", 130, 88, 3, 0, {1000, 1050, 1100, 1150}, {2, 1, 0, 0}},
        {"no scroll steps", 390, 0, 0, 0, {1000, 1100}, {0, 0}},
        {"across the tick wrap", 390, 88, 0, 0xFFFFFFF0u, {0x10, 0x22}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetControlsScreen();
        steps_ = c.steps;
        First() = c.first;
        ThumbY() = 150;
        gControlsPointer.lastStepTime = c.lastStep;
        Press(kBarX, c.y);
        std::vector<int32_t> firsts;
        for (uint32_t now : c.times) {
            Hover(kBarX, c.y, now);
            firsts.push_back(First());
        }
        EXPECT_EQ(firsts, c.firsts);
        // The thumb follows: top + 47 + 186 x first / steps; kept without steps.
        EXPECT_EQ(ThumbY(), c.steps == 0 ? 150 : 137 + 186 * First() / c.steps);
        Release(kBarX, c.y);
    }
}

TEST_F(ControlsMouse, TheTrackMovesFourteenRowsAndTheThumbFollowsTheDrag) {
    First() = 30;
    PlaceControlsThumb(Geometry());
    ASSERT_EQ(ThumbY(), 137 + 186 * 30 / 88);   // 200
    Press(kBarX, 300);                          // below the thumb (200..259)
    Hover(kBarX, 300, 2000);
    Hover(kBarX, 300, 2030);   // within 50 ms: no step
    EXPECT_EQ(Values(acc::D2CLIENT_ControlsScrollRows), (std::vector<int32_t>{14}));
    EXPECT_EQ(First(), 44);
    EXPECT_EQ(ThumbY(), 137 + 186 * 44 / 88);
    Release(kBarX, 300);
    Press(kBarX, 140);   // above the thumb
    Hover(kBarX, 140, 3000);
    EXPECT_EQ(First(), 30);
    Release(kBarX, 140);

    // The thumb, pressed 10 pixels into it: the first visible row is
    // 89 x (thumb y + moved - 137) / 186, held to 0..88.
    world().Calls(acc::D2CLIENT_ControlsScrollRows).clear();
    First() = 0;
    PlaceControlsThumb(Geometry());
    ASSERT_EQ(ThumbY(), 137);
    Press(kBarX, 147);
    EXPECT_EQ(gControlsPointer.holder, ControlsHolder::kThumb);
    struct Drag {
        int32_t y, first;
    };
    for (const Drag& d : {Drag{147 + 93, 44}, Drag{147 + 93, 44}, Drag{147 + 10, 4}, Drag{147 + 186, 88},
                          Drag{147 + 400, 88}, Drag{60, 0}}) {
        Hover(kBarX, d.y, 5000);
        EXPECT_EQ(First(), d.first) << "mouse y " << d.y;
    }
    EXPECT_EQ(Values(acc::D2CLIENT_ControlsScrollRows), (std::vector<int32_t>{44, -40, 84, -88}))
        << "no call where the row does not change";
}

TEST_F(ControlsMouse, ButtonsHoverAndRunTheirHandlerOnRelease) {
    // Cancel at 129..257, Reset at 344..454, Accept at 541..669; y 419..457.
    Hover(350, 430);
    EXPECT_EQ(gControlsHoveredButton, 1);
    Hover(300, 430);
    EXPECT_EQ(gControlsHoveredButton, kNoControlsButton);

    // Reset: the defaults come back and the screen stays open.
    Bind(0, kPrimarySlot, 'Z');
    Press(350, 430);
    EXPECT_EQ(gControlsHoveredButton, 1);
    Release(350, 430);
    EXPECT_EQ(Live(0, kPrimarySlot).key, gDefaultKeyBindings[0].key);
    EXPECT_EQ(Sounds(), (std::vector<int32_t>{kControlsActSound}));
    EXPECT_EQ(gControlsHoveredButton, kNoControlsButton);
    EXPECT_TRUE(world().Calls(acc::D2CLIENT_RemoveMessageHandlers).calls().empty());

    // Released away from the button: nothing runs.
    Bind(0, kPrimarySlot, 'Z');
    ForgetSounds();
    Press(350, 430);
    Hover(500, 430);
    Release(500, 430);
    EXPECT_EQ(Live(0, kPrimarySlot).key, 'Z');
    EXPECT_TRUE(Sounds().empty());
}

TEST_F(ControlsMouse, APressOverNothingIsIgnoredUntilReleased) {
    Press(40, 40);
    EXPECT_EQ(gControlsPointer.holder, ControlsHolder::kNothing);
    Hover(350, 430);
    Hover(kBarX, 390, 9000);
    EXPECT_EQ(gControlsHoveredButton, kNoControlsButton);
    EXPECT_EQ(First(), 0);
    Release(40, 40);
    Hover(350, 430);
    EXPECT_EQ(gControlsHoveredButton, 1);
}

TEST_F(ControlsMouse, APressOnTheListEndsCaptureAndSelects) {
    gControlsCapturing = 1;
    RunAt(&ControlsCapturedPress, kBarX, 390);   // off the list: capture goes on
    RunAt(&ControlsCapturedPress, 350, 430);
    EXPECT_EQ(gControlsCapturing, 1);
    EXPECT_TRUE(world().Calls(acc::D2CLIENT_Off114F0).calls().empty());
    RunAt(&ControlsCapturedPress, kSecondaryX, RowY(6));
    EXPECT_EQ(Values(acc::D2CLIENT_Off114F0), (std::vector<int32_t>{1}));
    EXPECT_EQ(gControlsCapturing, 0);
    EXPECT_EQ(Selected(), 6);
    EXPECT_EQ(gCurrentBindingSlot, kSecondarySlot);
    EXPECT_EQ(gControlsPointer.holder, ControlsHolder::kList);
}

}   // namespace
}   // namespace mrvn::testing
