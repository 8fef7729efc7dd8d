// The Controls screen's frame as the world's draw log records it at 800 x 600
// (left 90, top 90, right 710, w3 190), the buttons' layout at two widths,
// the captured cell's blink, and a frame that allocates nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvane/binding/HostEdges.h"
#include "morvane/client/ControlsScreen.h"
#include "morvane/client/KeyBindings.h"
#include "morvane/client/PanelImages.h"
#include "simhost/SimHost.h"
#include "tests/morvane/client/ControlsScreenTestSupport.h"
#include "tests/morvane/support/AllocationCounter.h"

namespace mrvn::testing {
namespace {

// Checks the Controls screen's drawing by running MrvnEdge_DrawControlsScreen and turning the sim
// client's draw log into one string per call. The fixture sets the screen's strings, binds keys on
// rows 96..98 only, shows the list from row 96 with row 97's secondary cell selected, puts the
// thumb at 300 and the mouse over Reset, and fixes the clock at 50000 ms. Button layout is
// computed from the label strings, so it runs after they are set. The tests compare a whole frame,
// the capture blink over 32 frames, the pressed and missing scroll bar image, allocations during a
// frame, and the button rectangles at two screen widths.
constexpr const char* kScrollBarPath = "DATA\\GLOBAL\\ui\\MENU\\scrollbar";

// Each byte becomes one UTF-16 code unit, which keeps the ASCII labels used here unchanged.
std::u16string Wide(const std::string& text) { return {text.begin(), text.end()}; }

class ControlsDraw : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        // Header labels, the word for an unbound key, the three button labels, and the refusal
        // text that OneFrame expects to see as "No".
        for (auto [id, text] : {std::pair{3921, "Action"},
                                {3922, "Key 1"},
                                {3923, "Key 2"},
                                {3762, "None"},
                                {3974, "Cancel"},
                                {3972, "Reset"},
                                {3973, "Accept"},
                                {3979, "No"}})
            world().SetString(id, Wide(text));
        // Only rows from 96 on get labels because the list is shown from row 96; rows 96..102 fill
        // the seven visible lines.
        for (int32_t row = 96; row < kControlsRowCount; ++row)   // labels 11210..11216
            world().SetString(gControlsRows[row].label, Wide("R" + std::to_string(row)));
        // Widths come from label lengths: Cancel is 6 characters, 6 * 18 + 20 = 128, giving
        // 129..257 at 800 wide.
        MrvnEdge_LayoutControlsButtons();
        // Defaults are cleared so only the four keys below exist, and rows 99..102 show None in
        // colour 1.
        UnbindAll();
        Bind(80, kPrimarySlot, 'A');     // row 96: primary only
        Bind(81, kSecondarySlot, 'B');   // row 97: secondary only
        Bind(82, kPrimarySlot, 'C');     // row 98: both
        Bind(82, kSecondarySlot, 'D');
        First() = 96;
        Selected() = 97;
        gCurrentBindingSlot = kSecondarySlot;
        ThumbY() = 300;
        // The point (350, 430) lies inside Reset's box 344..454 by 419..457, so Reset draws in its
        // hover colour 3.
        HostVariable<int32_t>(D2CLIENT_MouseX) = 350;   // over Reset
        HostVariable<int32_t>(D2CLIENT_MouseY) = 430;
        // The second argument is the millisecond clock that status age and the later frame times
        // are measured against.
        sim::SetTime(1700000000, 50000);
    }

    // One frame, each call of the log as a line.
    std::vector<std::string> Frame() {
        SimClient& client = world().client();
        // Without clearing, the log would still hold calls from earlier frames.
        client.ClearDraws();
        MrvnEdge_DrawControlsScreen();
        std::vector<std::string> lines;
        for (const DrawCall& d : client.draws()) {
            const std::string at = std::to_string(d.x) + "," + std::to_string(d.y);
            const std::string to = std::to_string(d.x2) + "," + std::to_string(d.y2);
            // Rectangles and images print colour and mode, borders print neither, and text prints
            // its font instead of a mode.
            const std::string colourMode = " c" + std::to_string(d.colour) + " m" + std::to_string(d.mode);
            switch (d.kind) {
                case DrawCall::Rectangle: lines.push_back("Rect " + at + " " + to + colourMode); break;
                case DrawCall::FrameBorder: lines.push_back("Border " + at + " " + to); break;
                case DrawCall::Image:
                    lines.push_back("Image " + client.ImageName(d.image) + "#" + std::to_string(d.frame) + " " + at +
                                    colourMode);
                    break;
                case DrawCall::Text:
                    lines.push_back("Text " + std::string(d.text()) + " " + at + " c" + std::to_string(d.colour) +
                                    " f" + std::to_string(d.font));
                    break;
                // Any unexpected kind still shows up as a line, so a whole-frame comparison fails
                // on it.
                default: lines.push_back("other"); break;
            }
        }
        return lines;
    }
    // The colour `text` is drawn in at its place in a frame, -1 when it is not drawn.
    static int32_t ColourOf(const std::vector<std::string>& frame, const std::string& textAt) {
        for (const std::string& line : frame)
            if (line.rfind("Text " + textAt + " c", 0) == 0) return std::stoi(line.substr(line.rfind(" c") + 2));
        return -1;
    }
};

TEST_F(ControlsDraw, OneFrame) {
    gControlsStatusId = kKeyNotAllowed;
    gControlsStatusTime = 50000 - 1999;
    // Saved so the test can check that drawing sets the font back afterwards.
    const int32_t fontBefore = world().client().font();
    const std::string bar = kScrollBarPath;
    const std::vector<std::string> expected = {
        "Rect 90,90 710,459 c0 m2",
        "Border 90,93 710,93",
        "Border 90,413 710,413",
        "Text Action 108,120 c4 f13",
        "Text Key 1 298,120 c4 f13",
        "Text Key 2 488,120 c4 f13",
        // row 96: bound in colour 4, unbound in 5
        "Text R96 120,142 c0 f13",
        "Text A 310,142 c4 f13",
        "Text None 500,142 c5 f13",
        // row 97, selected with the secondary column
        "Rect 108,143 678,161 c0 m1",
        "Text R97 120,160 c0 f13",
        "Text None 310,160 c5 f13",
        "Text B 500,160 c3 f13",
        "Text R98 120,178 c0 f13",
        "Text C 310,178 c4 f13",
        "Text D 500,178 c4 f13",
        // rows 99..102: neither bound, both in colour 1
        "Text R99 120,196 c0 f13",
        "Text None 310,196 c1 f13",
        "Text None 500,196 c1 f13",
        "Text R100 120,214 c0 f13",
        "Text None 310,214 c1 f13",
        "Text None 500,214 c1 f13",
        "Text R101 120,232 c0 f13",
        "Text None 310,232 c1 f13",
        "Text None 500,232 c1 f13",
        "Text R102 120,250 c0 f13",
        "Text None 310,250 c1 f13",
        "Text None 500,250 c1 f13",
        // arrows, then the thumb's five pieces from y 300
        "Image " + bar + "#0 679,137 c-1 m5",
        "Image " + bar + "#2 679,395 c-1 m5",
        "Image " + bar + "#4 679,312 c-1 m5",
        "Image " + bar + "#4 679,324 c-1 m5",
        "Image " + bar + "#4 679,336 c-1 m5",
        "Image " + bar + "#4 679,348 c-1 m5",
        "Image " + bar + "#4 679,360 c-1 m5",
        // buttons centred in 129..257, 344..454 (hovered: its colour 3), 541..669
        "Text Cancel 139,444 c4 f13",
        "Text Reset 354,444 c3 f13",
        "Text Accept 551,444 c4 f13",
        // the refusal, 1,999 ms old
        "Text No 382,489 c1 f13",
    };
    // Full equality also fixes the order: background, borders, headers, rows, scroll bar, buttons,
    // status.
    EXPECT_EQ(Frame(), expected);
    EXPECT_EQ(world().client().font(), fontBefore) << "the font in use before the frame comes back";

    // The status time was set to 48001, so at 50001 it is 2000 ms old and no longer drawn.
    sim::SetTime(1700000000, 50001);   // 2,000 ms: the refusal is gone
    EXPECT_EQ(Frame().back(), "Text Accept 551,444 c4 f13") << "the mouse has not moved: Reset stays hovered";
}

TEST_F(ControlsDraw, TheCapturedCellBlinksAndTheRowShowsTheCapture) {
    // The clock is never advanced, so the blink follows the frame count. The bound key is hidden
    // for five frames out of every sixteen.
    gControlsCapturing = 1;
    std::vector<int> hidden;
    for (int frame = 0; frame < 32; ++frame) {
        const std::vector<std::string> lines = Frame();
        EXPECT_EQ(ColourOf(lines, "R97 120,160"), 3) << "the label while capturing";
        EXPECT_EQ(ColourOf(lines, "None 310,160"), 3) << "both keys while capturing";
        const int32_t colour = ColourOf(lines, "B 500,160");
        if (colour < 0)
            hidden.push_back(frame);
        else
            EXPECT_EQ(colour, 3);
    }
    EXPECT_EQ(hidden, (std::vector<int>{0, 1, 2, 3, 4, 16, 17, 18, 19, 20}));
}

TEST_F(ControlsDraw, PressedArrowAndAMissingImage) {
    // Index 29 is the down arrow: 6 header lines plus 3 + 4 + 3 + 12 row lines put the up arrow at
    // 28.
    RunAt(&ControlsPress, 685, 390);
    const std::string bar = kScrollBarPath;
    std::vector<std::string> lines = Frame();
    ASSERT_GT(lines.size(), 29u);
    EXPECT_EQ(lines[29], "Image " + bar + "#3 679,395 c-1 m5") << "the down arrow pressed";
    // Releasing the arrow makes later frames draw it unpressed.
    RunAt(&ControlsRelease, 685, 390);

    world().client().SetImageMissing(bar, true);
    // Dropping the cached images forces a reload. While the image is missing, no image call is
    // made but everything else is still drawn.
    DropPanelImages();
    lines = Frame();
    for (const std::string& line : lines) EXPECT_EQ(line.rfind("Image", 0), std::string::npos) << line;
    EXPECT_EQ(lines.back(), "Text Accept 551,444 c4 f13") << "the rest of the frame is drawn";
    world().client().SetImageMissing(bar, false);
    lines = Frame();
    ASSERT_GT(lines.size(), 28u);
    // The next frame loads the scroll bar again once it exists.
    EXPECT_EQ(lines[28], "Image " + bar + "#0 679,137 c-1 m5") << "loaded again once it can be";
}

TEST_F(ControlsDraw, AFrameAllocatesNothing) {
    gControlsCapturing = 1;
    gControlsStatusId = kKeyNotAllowed;
    gControlsStatusTime = 50000;
    steps_ = 100;
    // A held down arrow steps the list during each frame's hover update. Two frames move First
    // from 96 to 98.
    RunAt(&ControlsPress, 685, 390);   // the down arrow: the hover update steps the list
    // Work done only on the first call happens outside the counted scope.
    MrvnEdge_DrawControlsScreen();     // the world binds its stand-ins on the first call
    world().client().ClearDraws();
    sim::SetTime(1700000000, 50100);
    {
        // Counts the allocations made while the scope is alive.
        AllocationScope scope;
        MrvnEdge_DrawControlsScreen();
        EXPECT_EQ(scope.count(), 0u);
    }
    // Shows that the counted frame really drew something rather than returning early.
    EXPECT_GT(world().client().draws().size(), 20u);
    EXPECT_EQ(First(), 98) << "a step at each of the two frames";
}

TEST_F(ControlsDraw, ButtonsAreLaidOutAtTwoWidths) {
    struct Case {
        int32_t width;
        int32_t left[3], right[3];
    };
    // Thirds of 620 from left; each label 18 pixels a character, 10 on each side.
    for (const Case& c : {Case{800, {129, 344, 541}, {257, 454, 669}}, Case{1068, {263, 478, 675}, {391, 588, 803}}}) {
        SCOPED_TRACE(c.width);
        world().client().SetScreen(c.width, 600);
        MrvnEdge_LayoutControlsButtons();
        for (int32_t i = 0; i < kControlsButtonCount; ++i) {
            EXPECT_EQ(gControlsButtons[i].left, c.left[i]) << "button " << i;
            EXPECT_EQ(gControlsButtons[i].right, c.right[i]) << "button " << i;
            EXPECT_EQ(gControlsButtons[i].top, 419);
            EXPECT_EQ(gControlsButtons[i].bottom, 457);
        }
        // Hit tests include the left and top edges and exclude the right and bottom ones: right -
        // 1 hits, right and 457 miss.
        EXPECT_EQ(ControlsButtonAt(c.left[1], 419), 1);
        EXPECT_EQ(ControlsButtonAt(c.right[1] - 1, 456), 1);
        EXPECT_EQ(ControlsButtonAt(c.right[1], 430), kNoControlsButton);
        EXPECT_EQ(ControlsButtonAt(c.left[1], 457), kNoControlsButton);
    }
    struct Button {
        int16_t label;
        void (*handler)();
        int32_t hoverColour;
    };
    // Reset's hover colour 3 is the one OneFrame sees for the hovered Reset label.
    const Button want[] = {
        {3974, &CancelControlsScreen, 1}, {3972, &ResetKeyBindingsToDefaults, 3}, {3973, &AcceptControlsScreen, 2}};
    for (int32_t i = 0; i < kControlsButtonCount; ++i) {
        EXPECT_EQ(gControlsButtons[i].label, want[i].label);
        EXPECT_EQ(gControlsButtons[i].handler, want[i].handler);
        EXPECT_EQ(gControlsButtons[i].hoverColour, want[i].hoverColour);
    }
}

}   // namespace
}   // namespace mrvn::testing
