// The help screen: one whole frame against its golden draw log, the panels it
// closes and the host flags it writes every frame, and its images loaded once
// a game.
#include "morvane/binding/HostEdges.h"
#include "morvane/client/HelpScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/morvane/client/PanelTestSupport.h"

namespace mrvn::testing {
namespace {

using Lines = std::vector<std::string>;

// The texts the screen asks for. SetUp gives each key its own name as text, so the draw log shows
// which key every drawn text came from.
const char* const kKeys[] = {
    "NewHelpTitle",       "NewHelpShortcuts1",  "NewHelpShortcuts2",  "NewHelpShortcuts3",  "NewHelpShortcuts4",
    "NewHelpShortcuts5",  "NewHelpShortcuts6",  "NewHelpShortcuts7",  "NewHelpShortcuts8",  "NewHelpShortcuts9",
    "NewHelpShortcuts10", "NewHelpShortcuts11", "NewHelpShortcuts12", "NewHelpShortcuts13", "NewHelpShortcuts14",
    "NewHelpShortcuts15", "NewHelpShortcuts16", "NewHelpStats1",      "NewHelpStats2",      "NewHelpStats3",
    "NewHelpStats5",      "NewHelpStats6",      "NewHelpStats7",      "NewHelpCharm1",      "NewHelpCharm2",
    "NewHelpCharm3",      "NewHelpRecipes1",    "NewHelpRecipes2",    "NewHelpRecipes3",    "NewHelpRecipes4",
    "NewHelpRecipes5",    "NewHelpRecipes6",    "NewHelpRecipes7",    "NewHelpRecipes8",    "NewHelpRecipes9",
    "NewHelpRecipes10",   "NewHelpRecipes11",   "NewHelpRecipes12",   "NewHelpRecipes13",   "NewHelpRecipes14",
    "NewHelpChat1",
};

// The panel fixture, with the help screen's texts in the key tables and an 800 by 600 screen.
class HelpScreen : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        // Each text is its own key; "NewHelpStats4" is missing from the tables.
        for (const char* key : kKeys) world().SetKeyString(key, std::u16string(key, key + std::strlen(key)));
        client().SetScreen(800, 600);
    }
};

TEST_F(HelpScreen, OneFrameDrawsTheGoldenLogAndRestoresTheFont) {
    // Pictures with their lines and boxes, the bullets and guide lines, the
    // texts (the title in the caller's font 3, the box before ".help"), then
    // the border.
    const Lines golden = {
        "invchar6 4 (380,150) c-1 m5 e0",
        "invchar6 5 (636,150) c-1 m5 e0",
        "invchar6 6 (380,326) c-1 m5 e0",
        "invchar6 7 (636,326) c-1 m5 e0",
        "invrsIst 0 (636,190) c-1 m5 e0",
        "invmss 0 (540,111) c-1 m5 e0",
        "ohand 0 (555,102) c-1 m5 e0",
        "invbox 0 (396,139) c-1 m5 e0",
        "invch1 0 (395,228) c-1 m5 e0",
        "invch1 0 (423,228) c-1 m5 e0",
        "invch2 0 (424,312) c-1 m5 e0",
        "invch3 0 (395,313) c-1 m5 e0",
        "invgsva 0 (32,77) c-1 m5 e0",
        "invgsvb 0 (50,77) c-1 m5 e0",
        "invgsvc 0 (69,77) c-1 m5 e0",
        "invgsvds 0 (37,102) c-1 m5 e0",
        "invgsves 0 (196,102) c-1 m5 e0",
        "invrsEl 0 (48,125) c-1 m5 e0",
        "invrsLem 0 (82,125) c-1 m5 e0",
        "invrsPul 0 (48,150) c-1 m5 e0",
        "invrsCham 0 (82,150) c-1 m5 e0",
        "invjw2 0 (61,178) c-1 m5 e0",
        "invjewf 0 (168,178) c-1 m5 e0",
        "invkey 0 (150,102) c-1 m5 e0",
        "invkey 0 (125,125) c-1 m5 e0",
        "invkey 0 (125,150) c-1 m5 e0",
        "invkey 0 (97,178) c-1 m5 e0",
        "invlbox 0 (30,202) c-1 m5 e0",
        "invlpp 0 (30,227) c-1 m5 e0",
        "invwss 0 (30,280) c-1 m5 e0",
        "line (381,54)-(700,54) c14 m255",
        "line (381,54)-(381,58) c14 m255",
        "line (700,54)-(700,58) c14 m255",
        "rect (628,171)-(654,196) c119 m0",
        "rect (541,84)-(566,109) c119 m0",
        "line (394,198)-(684,198) c155 m255",
        "line (684,198)-(684,314) c155 m255",
        "line (684,314)-(394,314) c155 m255",
        "line (394,314)-(394,198) c155 m255",
        "helpyellowbullet 0 (712,82) c-1 m5 e0",
        "helpyellowbullet 0 (712,97) c-1 m5 e0",
        "helpyellowbullet 0 (712,112) c-1 m5 e0",
        "helpyellowbullet 0 (712,127) c-1 m5 e0",
        "helpyellowbullet 0 (712,142) c-1 m5 e0",
        "helpyellowbullet 0 (712,187) c-1 m5 e0",
        "helpyellowbullet 0 (712,202) c-1 m5 e0",
        "helpyellowbullet 0 (712,247) c-1 m5 e0",
        "helpyellowbullet 0 (712,262) c-1 m5 e0",
        "helpyellowbullet 0 (712,277) c-1 m5 e0",
        "helpyellowbullet 0 (19,67) c-1 m5 e0",
        "helpyellowbullet 0 (19,92) c-1 m5 e0",
        "helpyellowbullet 0 (19,117) c-1 m5 e0",
        "helpyellowbullet 0 (19,142) c-1 m5 e0",
        "helpyellowbullet 0 (19,167) c-1 m5 e0",
        "helpyellowbullet 0 (19,192) c-1 m5 e0",
        "helpyellowbullet 0 (19,217) c-1 m5 e0",
        "helpyellowbullet 0 (19,272) c-1 m5 e0",
        "line (708,104)-(572,104) c32 m255",
        "helpwhitebullet 0 (567,109) c-1 m5 e0",
        "line (708,180)-(661,180) c32 m255",
        "helpwhitebullet 0 (656,185) c-1 m5 e0",
        "line (616,272)-(616,375) c32 m255",
        "helpwhitebullet 0 (612,272) c-1 m5 e0",
        "line (372,123)-(412,123) c32 m255",
        "helpwhitebullet 0 (412,127) c-1 m5 e0",
        "text 'NewHelpTitle' f3 (434,20) c0 l0",
        "text 'NewHelpShortcuts1' f7 (745,45) c0 l0",
        "text 'NewHelpShortcuts2' f5 (710,70) c0 l0",
        "text 'NewHelpShortcuts3' f0 (725,85) c4 l0",
        "text 'NewHelpShortcuts4' f0 (885,85) c4 l0",
        "text 'NewHelpShortcuts5' f0 (725,100) c4 l0",
        "text 'NewHelpShortcuts6' f0 (885,100) c4 l0",
        "text 'NewHelpShortcuts7' f0 (725,115) c4 l0",
        "text 'NewHelpShortcuts8' f0 (885,115) c4 l0",
        "text 'NewHelpShortcuts9' f0 (725,130) c4 l0",
        "text 'NewHelpShortcuts10' f0 (885,130) c4 l0",
        "text 'NewHelpShortcuts11' f0 (725,145) c4 l0",
        "text 'NewHelpShortcuts12' f0 (885,145) c4 l0",
        "text 'NewHelpShortcuts13' f5 (710,175) c0 l0",
        "text 'NewHelpShortcuts14' f0 (725,190) c4 l0",
        "text 'NewHelpShortcuts15' f0 (885,190) c4 l0",
        "text 'NewHelpShortcuts11' f0 (725,205) c4 l0",
        "text 'NewHelpShortcuts16' f0 (885,205) c4 l0",
        "text 'NewHelpStats1' f5 (710,235) c0 l0",
        "text 'NewHelpStats2' f0 (725,250) c4 l0",
        "text 'NewHelpStats3' f0 (885,250) c4 l0",
        "text 'NewHelpStats5' f0 (885,265) c4 l0",
        "text 'NewHelpStats6' f0 (725,280) c4 l0",
        "text 'NewHelpStats7' f0 (885,280) c4 l0",
        "text 'NewHelpCharm1' f7 (435,395) c0 l0",
        "text 'NewHelpCharm2' f8 (395,420) c0 l0",
        "text 'NewHelpCharm3' f8 (395,435) c0 l0",
        "text 'NewHelpRecipes1' f7 (80,45) c0 l0",
        "text 'NewHelpRecipes2' f0 (32,70) c0 l0",
        "text 'NewHelpRecipes3' f0 (32,95) c0 l0",
        "text 'NewHelpRecipes4' f0 (32,120) c0 l0",
        "text 'NewHelpRecipes5' f0 (32,145) c0 l0",
        "text 'NewHelpRecipes6' f0 (32,170) c0 l0",
        "text 'NewHelpRecipes7' f0 (32,195) c0 l0",
        "text 'NewHelpRecipes8' f0 (32,220) c0 l0",
        "text 'NewHelpRecipes9' f0 (62,235) c4 l0",
        "text 'NewHelpRecipes10' f0 (62,250) c4 l0",
        "text 'NewHelpRecipes11' f0 (32,275) c0 l0",
        "text 'NewHelpRecipes12' f8 (32,315) c0 l0",
        "text 'NewHelpRecipes13' f8 (32,330) c0 l0",
        "text 'NewHelpRecipes14' f8 (32,345) c0 l0",
        "text 'NewHelpChat1' f0 (178,490) c0 l0",
        "rect (127,497)-(300,544) c0 m1",
        "text '.help' f0 (130,512) c0 l0",
        "800helpborder 0 (0,256) c-1 m5 e0",
        "800helpborder 1 (0,512) c-1 m5 e0",
        "800helpborder 2 (66,20) c-1 m5 e0",
        "800helpborder 3 (590,20) c-1 m5 e0",
        "800helpborder 4 (803,256) c-1 m5 e0",
        "800helpborder 5 (1048,256) c-1 m5 e0",
        "800helpborder 6 (1048,512) c-1 m5 e0",
    };
    // The caller's font is set to 3, so the title drawn in f3 and the check at the end show that
    // the screen uses the caller's font and gives it back.
    client().SetFont(3);
    const Lines frame = Frame([] { MrvnEdge_DrawHelpScreen(); });
    // The length is checked on its own, so a missing or extra draw is reported even when every
    // compared line matches.
    EXPECT_EQ(frame.size(), golden.size());
    // Lines are compared only up to the shorter list, so a length mismatch still reports which
    // draws differ, by index.
    for (size_t i = 0; i < std::min(frame.size(), golden.size()); ++i) EXPECT_EQ(frame[i], golden[i]) << "draw " << i;
    EXPECT_EQ(client().font(), 3) << "the caller's font restored";
}

TEST_F(HelpScreen, EveryFrameClosesTwoPanelsAndClearsTheTextFlags) {
    // The screen closes panels 10 and 19; panel 12 stands for one it leaves open.
    client().SetPanel(10, true);
    client().SetPanel(19, true);
    client().SetPanel(12, true);
    for (int frame = 0; frame < 2; ++frame) {
        // The flags are re-armed before each frame, so the second frame shows that the writes
        // happen on every frame, not just once.
        MRVN_HOST_VARIABLE(D2CLIENT_OffF5204) = 0;
        MRVN_HOST_VARIABLE(D2CLIENT_ShowHpText) = 1;
        MRVN_HOST_VARIABLE(D2CLIENT_ShowMpText) = 1;
        MrvnEdge_DrawHelpScreen();
        EXPECT_FALSE(client().PanelOpen(10));
        EXPECT_FALSE(client().PanelOpen(19));
        EXPECT_TRUE(client().PanelOpen(12));
        EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_OffF5204), 1);
        EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_ShowHpText), 0);
        EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_ShowMpText), 0);
    }
}

TEST_F(HelpScreen, ImagesLoadOnceAGameAndAMissingOneSkipsOnlyItsElements) {
    // The missing image fails to load every time it is asked for.
    client().SetImageMissing("DATA\\GLOBAL\\items\\invkey", true);
    const Lines first = Frame([] { MrvnEdge_DrawHelpScreen(); });
    // The golden log has 116 draws; the four invkey images are left out.
    EXPECT_EQ(first.size(), 116u - 4u) << "the four keys are left out";
    const size_t loads = client().loadedImages().size();
    // The other 25 images load once each, and the missing one is tried at each of its four places.
    EXPECT_EQ(loads, 29u) << "25 images and the missing one at each of its four places";
    client().SetImageMissing("DATA\\GLOBAL\\items\\invkey", false);
    EXPECT_EQ(Frame([] { MrvnEdge_DrawHelpScreen(); }).size(), 116u);
    // Loaded images stay for the game, so the next frame loads only invkey.
    EXPECT_EQ(client().loadedImages().size(), loads + 1) << "only the missing one is loaded again";
    DropPanelImages();   // a game left
    // After the drop, every image is loaded anew on the next frame.
    MrvnEdge_DrawHelpScreen();
    EXPECT_EQ(client().loadedImages().size(), loads + 1 + 26) << "all 26 again";
}

// The character panel's frames 4 and 5 are drawn 60 pixels high: each frame's
// header in the loaded image gets the height before the frame's draw; the
// other frames keep their own.
TEST_F(HelpScreen, TheCharacterPanelsTopFramesAreDrawnSixtyHigh) {
    constexpr size_t kHeight = 2;      // the header's height, in 32-bit words
    std::vector<size_t> drawsBefore;   // the draws made when a frame's header was asked for
    MRVN_STAND_IN(world(), D2CMP_GetImageFrame, [&](void* image, int32_t frame) -> void* {
        drawsBefore.push_back(client().draws().size());
        return frameHeaders_[{image, frame}].data();
    });
    std::vector<std::string> drawnHeights;
    client().ClearDraws();
    MrvnEdge_DrawHelpScreen();
    for (const DrawCall& d : client().DrawsOf(DrawCall::Image)) {
        // Only the character panel's frames matter here.
        if (client().ImageName(d.image) != "DATA\\GLOBAL\\ui\\panel\\invchar6") continue;
        const auto it = frameHeaders_.find({d.image, d.frame});
        // A frame whose header was never asked for keeps its own height and is listed as "own".
        drawnHeights.push_back(std::to_string(d.frame) + ":" +
                               (it == frameHeaders_.end() ? "own" : std::to_string(it->second[kHeight])));
    }
    EXPECT_EQ(drawnHeights, (std::vector<std::string>{"4:60", "5:60", "6:own", "7:own"}));
    // Word 1 stays 0 in every header that was asked for, so only the height word is written.
    for (const auto& [key, header] : frameHeaders_) EXPECT_EQ(header[1], 0) << "the width is left alone";
    // Frame 4's header is fetched before any draw, and frame 5's after exactly one draw, the one
    // of frame 4.
    EXPECT_EQ(drawsBefore, (std::vector<size_t>{0, 1})) << "each height is set before its frame is drawn";
}

}   // namespace
}   // namespace mrvn::testing
