/*
 * Draws the help screen's fixed layout each frame from constant tables: pictures (some with a
 * frame height set first), ruler, box and frame lines, yellow bullets, guide lines ending in white
 * bullets, the localized texts with their fonts, the chat command on its filled box, and the
 * border frames. DrawHelpScreen first closes panels 10 and 19, then draws pictures, then texts,
 * then the border, and last writes the host's text flags. FontKeeper tracks the font the texts
 * have switched to, so the caller's font is put back once at the end. Only the command box follows
 * the screen size; every other position is absolute.
 */
#include "morvane/client/HelpScreen.h"

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/client/PanelImages.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {

namespace {

// Panels the help screen closes every frame.
constexpr int32_t kClosedPanels[] = {10, 19};
// The state handed to D2CLIENT_SetUiState for each panel in kClosedPanels.
constexpr int32_t kUiClose = 1;

struct Picture {
    PanelImage image;
    int32_t frame, x, y;
    int32_t height = 0;   // set as the frame's height before it is drawn; 0 keeps its own
};

// Frames 4 and 5 of the character picture get this height before each of their draws; frames 6 and
// 7 keep their own.
constexpr int32_t kCharacterFrameHeight = 60;

constexpr Picture kPictures[] = {
    {PanelImage::HelpCharacter, 4, 380, 150, kCharacterFrameHeight},
    {PanelImage::HelpCharacter, 5, 636, 150, kCharacterFrameHeight},
    {PanelImage::HelpCharacter, 6, 380, 326},
    {PanelImage::HelpCharacter, 7, 636, 326},
    {PanelImage::HelpRuneIst, 0, 636, 190},
    {PanelImage::HelpMissile, 0, 540, 111},
    {PanelImage::HelpHandCursor, 0, 555, 102},
    {PanelImage::HelpCube, 0, 396, 139},
    {PanelImage::HelpCharmSmall, 0, 395, 228},
    {PanelImage::HelpCharmSmall, 0, 423, 228},
    {PanelImage::HelpCharmLarge, 0, 424, 312},
    {PanelImage::HelpCharmGrand, 0, 395, 313},
    {PanelImage::HelpGemA, 0, 32, 77},
    {PanelImage::HelpGemB, 0, 50, 77},
    {PanelImage::HelpGemC, 0, 69, 77},
    {PanelImage::HelpGemD, 0, 37, 102},
    {PanelImage::HelpGemE, 0, 196, 102},
    {PanelImage::HelpRuneEl, 0, 48, 125},
    {PanelImage::HelpRuneLem, 0, 82, 125},
    {PanelImage::HelpRunePul, 0, 48, 150},
    {PanelImage::HelpRuneCham, 0, 82, 150},
    {PanelImage::HelpJewel, 0, 61, 178},
    {PanelImage::HelpJewelFacet, 0, 168, 178},
    {PanelImage::HelpKey, 0, 150, 102},
    {PanelImage::HelpKey, 0, 125, 125},
    {PanelImage::HelpKey, 0, 125, 150},
    {PanelImage::HelpKey, 0, 97, 178},
    {PanelImage::HelpLargeBox, 0, 30, 202},
    {PanelImage::HelpPotion, 0, 30, 227},
    {PanelImage::HelpScroll, 0, 30, 280},
};

struct Segment {
    int32_t x1, y1, x2, y2;
};
// Every line, whatever its colour, is drawn with this alpha.
constexpr int32_t kLineAlpha = 255;

constexpr int32_t kRulerColour = 14;
// A horizontal ruler from x = 381 to 700 at y = 54, with a 4-pixel tick down from each end.
constexpr Segment kRulers[] = {{381, 54, 700, 54}, {381, 54, 381, 58}, {700, 54, 700, 58}};
// The two rectangles, drawn in mode 0, enclose the drawing positions of the rune at (636, 190) and
// the hand cursor at (555, 102).
constexpr int32_t kBoxColour = 119, kBoxMode = 0;
constexpr Segment kBoxes[] = {{628, 171, 654, 196}, {541, 84, 566, 109}};
constexpr int32_t kFrameColour = 155;
// Four segments that close a rectangle from (394, 198) to (684, 314).
constexpr Segment kFrame[] = {{394, 198, 684, 198}, {684, 198, 684, 314}, {684, 314, 394, 314}, {394, 314, 394, 198}};

struct Point {
    int32_t x, y;
};
// Ten bullets at x = 712 and eight at x = 19, each drawn as frame 0 of the yellow bullet image.
constexpr Point kYellowBullets[] = {
    {712, 82},  {712, 97}, {712, 112}, {712, 127}, {712, 142}, {712, 187}, {712, 202}, {712, 247}, {712, 262},
    {712, 277}, {19, 67},  {19, 92},   {19, 117},  {19, 142},  {19, 167},  {19, 192},  {19, 217},  {19, 272},
};
// Each guide line ends at its white bullet.
constexpr int32_t kGuideColour = 32;
struct Guide {
    Segment line;
    Point bullet;
};
constexpr Guide kGuides[] = {
    {{708, 104, 572, 104}, {567, 109}},
    {{708, 180, 661, 180}, {656, 185}},
    {{616, 272, 616, 375}, {612, 272}},
    {{372, 123, 412, 123}, {412, 127}},
};

constexpr int32_t kCallerFont = -1;   // the font the caller had set
struct HelpText {
    const char* key;
    int32_t font, x, y, colour;
};
// Drawn in row order, so the font is set only when a row's font differs from the last one used;
// NewHelpShortcuts11 appears twice, at (725, 145) and (725, 205).
constexpr HelpText kTexts[] = {
    {"NewHelpTitle", kCallerFont, 434, 20, 0}, {"NewHelpShortcuts1", 7, 745, 45, 0},
    {"NewHelpShortcuts2", 5, 710, 70, 0},      {"NewHelpShortcuts3", 0, 725, 85, 4},
    {"NewHelpShortcuts4", 0, 885, 85, 4},      {"NewHelpShortcuts5", 0, 725, 100, 4},
    {"NewHelpShortcuts6", 0, 885, 100, 4},     {"NewHelpShortcuts7", 0, 725, 115, 4},
    {"NewHelpShortcuts8", 0, 885, 115, 4},     {"NewHelpShortcuts9", 0, 725, 130, 4},
    {"NewHelpShortcuts10", 0, 885, 130, 4},    {"NewHelpShortcuts11", 0, 725, 145, 4},
    {"NewHelpShortcuts12", 0, 885, 145, 4},    {"NewHelpShortcuts13", 5, 710, 175, 0},
    {"NewHelpShortcuts14", 0, 725, 190, 4},    {"NewHelpShortcuts15", 0, 885, 190, 4},
    {"NewHelpShortcuts11", 0, 725, 205, 4},    {"NewHelpShortcuts16", 0, 885, 205, 4},
    {"NewHelpStats1", 5, 710, 235, 0},         {"NewHelpStats2", 0, 725, 250, 4},
    {"NewHelpStats3", 0, 885, 250, 4},         {"NewHelpStats4", 0, 725, 265, 4},
    {"NewHelpStats5", 0, 885, 265, 4},         {"NewHelpStats6", 0, 725, 280, 4},
    {"NewHelpStats7", 0, 885, 280, 4},         {"NewHelpCharm1", 7, 435, 395, 0},
    {"NewHelpCharm2", 8, 395, 420, 0},         {"NewHelpCharm3", 8, 395, 435, 0},
    {"NewHelpRecipes1", 7, 80, 45, 0},         {"NewHelpRecipes2", 0, 32, 70, 0},
    {"NewHelpRecipes3", 0, 32, 95, 0},         {"NewHelpRecipes4", 0, 32, 120, 0},
    {"NewHelpRecipes5", 0, 32, 145, 0},        {"NewHelpRecipes6", 0, 32, 170, 0},
    {"NewHelpRecipes7", 0, 32, 195, 0},        {"NewHelpRecipes8", 0, 32, 220, 0},
    {"NewHelpRecipes9", 0, 62, 235, 4},        {"NewHelpRecipes10", 0, 62, 250, 4},
    {"NewHelpRecipes11", 0, 32, 275, 0},       {"NewHelpRecipes12", 8, 32, 315, 0},
    {"NewHelpRecipes13", 8, 32, 330, 0},       {"NewHelpRecipes14", 8, 32, 345, 0},
    {"NewHelpChat1", 0, 178, 490, 0},
};
// The chat command's name is drawn as it stands, on a filled box that runs
// from (127, H - 103) to (W - 500, H - 56).
constexpr int32_t kCommandFont = 0, kCommandX = 130, kCommandY = 512, kCommandColour = 0;
// The box's corners are offsets from the screen's edges, top and bottom from the height and right
// from the width; at 800 x 600 it runs from (127, 497) to (300, 544).
constexpr int32_t kCommandBoxLeft = 127, kCommandBoxTop = -103, kCommandBoxRight = -500, kCommandBoxBottom = -56;
constexpr int32_t kCommandBoxColour = 0, kCommandBoxMode = 1;

// Border frame n is drawn at kBorder[n], so the row order is the frame order.
constexpr Point kBorder[] = {{0, 256}, {0, 512}, {66, 20}, {590, 20}, {803, 256}, {1048, 256}, {1048, 512}};

// Sets fonts for the texts and puts the caller's back at the end.
class FontKeeper {
public:
    // kCallerFont and a repeat of the current font set nothing. The value D2WIN_SetTextFont
    // answers is kept only on the first change away from the caller's font, so Restore returns to
    // that font and not to one set in between.
    void Use(int32_t font) {
        if (font == kCallerFont || font == current_) return;
        const int32_t before = D2WIN_SetTextFont(font);
        if (current_ == kCallerFont) caller_ = before;
        current_ = font;
    }
    void Restore() {
        // If no font was ever changed, nothing is set and the caller's font is left as it was.
        if (current_ != kCallerFont) D2WIN_SetTextFont(caller_);
        current_ = kCallerFont;
    }

private:
    int32_t current_ = kCallerFont;
    // Read only once current_ has left kCallerFont, after Use has stored it.
    int32_t caller_ = 0;
};

void DrawLines(const Segment* lines, size_t count, int32_t colour) {
    for (size_t i = 0; i < count; ++i)
        D2GFX_DrawLine(lines[i].x1, lines[i].y1, lines[i].x2, lines[i].y2, colour, kLineAlpha);
}

void DrawPictures() {
    for (const Picture& p : kPictures) {
        // The height is written before every draw of that frame, each time the screen is drawn.
        if (p.height != 0) SetPanelFrameHeight(p.image, p.frame, p.height);
        DrawPanelFrame(p.image, p.frame, p.x, p.y);
    }
    DrawLines(kRulers, std::size(kRulers), kRulerColour);
    for (const Segment& b : kBoxes) D2GFX_DrawRectangle(b.x1, b.y1, b.x2, b.y2, kBoxColour, kBoxMode);
    DrawLines(kFrame, std::size(kFrame), kFrameColour);
}

void DrawTexts() {
    for (const Point& p : kYellowBullets) DrawPanelFrame(PanelImage::HelpYellowBullet, 0, p.x, p.y);
    for (const Guide& g : kGuides) {
        DrawLines(&g.line, 1, kGuideColour);
        DrawPanelFrame(PanelImage::HelpWhiteBullet, 0, g.bullet.x, g.bullet.y);
    }
    FontKeeper fonts;
    for (const HelpText& t : kTexts) {
        const char16_t* text = GetLocalizedStringByKey(t.key);
        if (text == nullptr || text[0] == 0) continue;   // a missing string draws nothing
        fonts.Use(t.font);
        D2WIN_DrawText(text, t.x, t.y, t.colour, 0);
    }
    // Read on each call, so the command box follows the current screen size while the text above
    // it stays at fixed positions.
    const int32_t width = MRVN_HOST_VARIABLE(D2CLIENT_ScreenWidth);
    const int32_t height = MRVN_HOST_VARIABLE(D2CLIENT_ScreenHeight);
    D2GFX_DrawRectangle(kCommandBoxLeft, height + kCommandBoxTop, width + kCommandBoxRight, height + kCommandBoxBottom,
                        kCommandBoxColour, kCommandBoxMode);
    fonts.Use(kCommandFont);
    // The command's name is a literal, not a localized string, drawn in font 0 after its box.
    D2WIN_DrawText(u".help", kCommandX, kCommandY, kCommandColour, 0);
    fonts.Restore();
}

}   // namespace

void MRVN_STDCALL DrawHelpScreen() {
    // Runs before anything is drawn, on every frame, so panels 10 and 19 are closed each time the
    // help screen is drawn.
    for (int32_t panel : kClosedPanels) D2CLIENT_SetUiState(panel, kUiClose, 0);
    DrawPictures();
    DrawTexts();
    // The border is drawn after the pictures and texts.
    for (size_t frame = 0; frame < std::size(kBorder); ++frame)
        DrawPanelFrame(PanelImage::HelpBorder, static_cast<int32_t>(frame), kBorder[frame].x, kBorder[frame].y);
    // The client tick writes the two text flags from the settings only while
    // UI state 33 is closed: the help screen keeps them off.
    MRVN_HOST_VARIABLE(D2CLIENT_OffF5204) = 1;
    MRVN_HOST_VARIABLE(D2CLIENT_ShowHpText) = 0;
    MRVN_HOST_VARIABLE(D2CLIENT_ShowMpText) = 0;
}

}   // namespace mrvn
