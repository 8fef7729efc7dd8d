// The Controls screen's drawing, once per frame in place of the host's, and
// the layout of its three buttons. Nothing here allocates: texts come from
// the host's string table and the key-name buffer, images from the panel
// images.
#include <cstddef>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/ClientRecords.h"
#include "morvane/client/ControlsScreen.h"
#include "morvane/client/KeyBindings.h"
#include "morvane/client/PanelImages.h"
#include "platform/Platform.h"

namespace mrvn {

// The three buttons in drawing order, each with its host label id, the handler ClickControlsScreen
// calls and the colour used while hovered; the rectangles stay zero until LayoutControlsButtons
// fills them, and until then ControlsButtonAt matches none.
ControlsButton gControlsButtons[kControlsButtonCount] = {
    {3974, &CancelControlsScreen, 1, 0, 0, 0, 0},
    {3972, &ResetKeyBindingsToDefaults, 3, 0, 0, 0, 0},
    {3973, &AcceptControlsScreen, 2, 0, 0, 0, 0},
};

namespace {

constexpr int32_t kFont = 13;
// One header per column, each drawn at g.left + 18 plus its index times w3.
constexpr int32_t kHeaderIds[3] = {3921, 3922, 3923};
constexpr int32_t kUnboundName = 3762;
constexpr int32_t kRowLabelColour = 0, kCapturedColour = 3, kBoundColour = 4, kUnboundColour = 5;
constexpr int32_t kNeitherBoundColour = 1, kHeaderColour = 4, kButtonColour = 4, kStatusColour = 1;
constexpr int32_t kRowHeight = 18;
// While a cell is being captured it is hidden on frames where frame % 16 is below 5, so it blinks
// off 5 frames in every 16.
constexpr uint32_t kBlinkPeriod = 16, kBlinkHiddenFrames = 5;
// Not confirmed against the host: the box's colour and mode, the buttons'
// baseline below their middle, and where the headers start (each column's
// left edge).
constexpr int32_t kListBoxColour = 0, kListBoxMode = 2;
constexpr int32_t kSelectedColour = 0, kSelectedMode = 1;
constexpr int32_t kButtonBaseline = 6;
// The scroll-bar image's frames (drawn from their bottom edge, colour -1,
// mode 5, as the other panels draw); not confirmed against the host.
constexpr int32_t kUpFrame = 0, kDownFrame = 2, kThumbFrame = 4;   // + 1 while pressed
constexpr int32_t kImageColour = -1, kImageMode = 5;

// Falls back to an empty literal when the lookup returns null, so drawing and width measuring
// always get a string.
const char16_t* HostString(int32_t id) {
    const char16_t* text = D2LANG_GetStringByIndex(id);
    return text != nullptr ? text : u"";
}

void Text(const char16_t* text, int32_t x, int32_t y, int32_t colour) { D2WIN_DrawText(text, x, y, colour, 0); }

// Starts the text half its width left of the centre; with width 60 at centre 200 it starts at x
// 170.
void Centred(const char16_t* text, int32_t centre, int32_t y, int32_t colour) {
    Text(text, centre - D2WIN_GetTextWidth(text) / 2, y, colour);
}

// Top and bottom are the same y, so this draws one horizontal border line from left to right.
void Border(const ControlsGeometry& g, int32_t y) {
    // Not confirmed against the host: the rectangle's order is {left, top, right, bottom}.
    BorderRect rect{};
    rect.left = g.left, rect.top = y, rect.right = g.right, rect.bottom = y;
    MrvnOut_D2CLIENT_DrawFrameBorder(&rect);
}

// row indexes the list in use and k is the screen slot from 0 to 14; with 18-pixel slots, k = 2
// puts the band at top + 71 and the baseline at top + 88.
void DrawRow(const ControlsGeometry& g, int32_t row, int32_t k, uint32_t frame) {
    const ControlsRow* r = ControlsRowAt(row);
    const int32_t command = ControlsRowCommand(row);
    // ControlsRowCommand also gives -1 for rows past the list's end, so slots below the last row
    // stay empty.
    if (r == nullptr || command < 0) return;   // a separator draws nothing
    const bool selected = row == MRVN_HOST_VARIABLE(D2CLIENT_ControlsSelectedRow);
    const bool capturing = selected && gControlsCapturing != 0;
    const int32_t bandTop = g.top + 35 + kRowHeight * k;
    const int32_t baseline = g.top + 52 + kRowHeight * k;
    if (selected)
        D2GFX_DrawRectangle(g.left + 18, bandTop, g.left + 18 + 3 * g.w3, bandTop + kRowHeight, kSelectedColour,
                            kSelectedMode);
    Text(HostString(r->label), g.left + 30, baseline, capturing ? kCapturedColour : kRowLabelColour);

    const bool primary = GetBoundKey(command, kPrimarySlot) != kUnboundKey;
    const bool secondary = GetBoundKey(command, kSecondarySlot) != kUnboundKey;
    struct Cell {
        int32_t slot;
        bool bound;
        int32_t x;
    };
    // The primary key column is one w3 right of the label and the secondary two.
    for (const Cell& cell :
         {Cell{kPrimarySlot, primary, g.left + 30 + g.w3}, Cell{kSecondarySlot, secondary, g.left + 30 + 2 * g.w3}}) {
        const bool current = selected && cell.slot == gCurrentBindingSlot;
        if (current && capturing && frame % kBlinkPeriod < kBlinkHiddenFrames) continue;
        // When neither slot is bound both cells use kNeitherBoundColour; during capture both cells
        // of the row, and otherwise the selected slot, use kCapturedColour.
        int32_t colour = !primary && !secondary ? kNeitherBoundColour : cell.bound ? kBoundColour : kUnboundColour;
        if (capturing || current) colour = kCapturedColour;
        Text(cell.bound ? GetKeyName(command, cell.slot) : HostString(kUnboundName), cell.x, baseline, colour);
    }
}

void DrawScrollBar(const ControlsGeometry& g) {
    void* image = GetPanelImage(PanelImage::ControlsScrollBar);
    if (image == nullptr) return;   // tried again next frame
    // The frame record is built in a zeroed, 4-aligned buffer of the host's size, so every field
    // other than image and frame is zero.
    alignas(4) uint8_t frameBytes[kImageFrameBytes] = {};
    auto& frame = *reinterpret_cast<ImageFrame*>(frameBytes);
    frame.image = image;
    // A part shows its pressed frame (base + 1) only while the mouse is down and that part holds
    // the press.
    const ControlsHolder held = gControlsMouseDown != 0 ? gControlsPointer.holder : ControlsHolder::kNone;
    const int32_t x = g.right - 31;
    frame.frame = kUpFrame + (held == ControlsHolder::kUpArrow ? 1 : 0);
    D2GFX_DrawImage(&frame, x, g.top + 47, kImageColour, kImageMode, 0);
    frame.frame = kDownFrame + (held == ControlsHolder::kDownArrow ? 1 : 0);
    D2GFX_DrawImage(&frame, x, g.top + 305, kImageColour, kImageMode, 0);
    // The thumb: one 12-pixel piece per unit of its length.
    frame.frame = kThumbFrame + (held == ControlsHolder::kThumb ? 1 : 0);
    const int32_t thumbY = MRVN_HOST_VARIABLE(D2CLIENT_ControlsScrollThumbY);
    const int32_t length = MRVN_HOST_VARIABLE(D2CLIENT_ControlsThumbLength);
    // Pieces start one 12-pixel step below thumbY, and at most 15 are drawn whatever the host's
    // length says.
    for (int32_t i = 1; i <= length && i <= kControlsVisibleRows; ++i)
        D2GFX_DrawImage(&frame, x, thumbY + 12 * i, kImageColour, kImageMode, 0);
}

void DrawButtons() {
    for (int32_t i = 0; i < kControlsButtonCount; ++i) {
        const ControlsButton& b = gControlsButtons[i];
        const int32_t colour = gControlsHoveredButton == i ? b.hoverColour : kButtonColour;
        Centred(HostString(b.label), (b.left + b.right) / 2, (b.top + b.bottom) / 2 + kButtonBaseline, colour);
    }
}

void Draw() {
    SelectControlsRowTable();
    const ControlsGeometry g = CurrentControlsGeometry();
    // The counter is read before the increment and wrapped through uint32_t, so the blink keeps
    // working past the int32_t range.
    const uint32_t frame = static_cast<uint32_t>(gControlsFrameCounter);
    gControlsFrameCounter = static_cast<int32_t>(frame + 1);

    const int32_t mouseX = MRVN_HOST_VARIABLE(D2CLIENT_MouseX), mouseY = MRVN_HOST_VARIABLE(D2CLIENT_MouseY);
    ControlsPointer& p = gControlsPointer;
    // The hover runs every frame while the mouse is down, even when it does not move, so held
    // arrows and track parts keep stepping every 50 ms.
    if (mouseX != p.lastX || mouseY != p.lastY || gControlsMouseDown != 0)
        UpdateControlsHover(g, mouseX, mouseY, plat::TickCount());
    p.lastX = mouseX, p.lastY = mouseY;

    // The previous font is restored at the end, so the host's later drawing keeps its own font.
    const int32_t fontBefore = D2WIN_SetTextFont(kFont);
    D2GFX_DrawRectangle(g.left, g.top, g.right, g.top + 369, kListBoxColour, kListBoxMode);
    // The lower border at top + 323 lies just above the buttons, which start at top + 329.
    Border(g, g.top + 3);
    Border(g, g.top + 323);
    for (int32_t i = 0; i < 3; ++i) Text(HostString(kHeaderIds[i]), g.left + 18 + i * g.w3, g.top + 30, kHeaderColour);

    const int32_t first = MRVN_HOST_VARIABLE(D2CLIENT_ControlsFirstVisibleRow);
    // All 15 slots are always drawn; DrawRow skips the ones with no row.
    for (int32_t k = 0; k < kControlsVisibleRows; ++k) DrawRow(g, first + k, k, frame);

    DrawScrollBar(g);
    DrawButtons();
    // The refusal text is centred on the whole screen, below the buttons.
    if (ControlsStatusShowing(plat::TickCount()))
        Centred(HostString(gControlsStatusId), MRVN_HOST_VARIABLE(D2CLIENT_ScreenWidth) / 2, g.top + 399,
                kStatusColour);
    D2WIN_SetTextFont(fontBefore);
}

}   // namespace

void MRVN_STDCALL DrawControlsScreen() { Draw(); }

void MRVN_STDCALL LayoutControlsButtons() {
    const ControlsGeometry g = CurrentControlsGeometry();
    // Each button is centred in its third of the width with 10 pixels of margin either side; with
    // left 0 and right 600, button 1 centres at 300 and an 80-pixel label gives left 250 and right
    // 350.
    const int32_t w = (g.right - g.left) / 3;
    const int32_t fontBefore = D2WIN_SetTextFont(kFont);
    for (int32_t i = 0; i < kControlsButtonCount; ++i) {
        ControlsButton& b = gControlsButtons[i];
        const int32_t width = D2WIN_GetTextWidth(HostString(b.label));
        const int32_t centre = g.left + i * w + w / 2;
        b.left = centre - width / 2 - 10;
        b.right = b.left + width + 20;
        // The buttons span top + 329 to top + 367, inside the box, which ends at top + 369.
        b.top = g.top + 329;
        b.bottom = g.top + 367;
    }
    D2WIN_SetTextFont(fontBefore);
}

}   // namespace mrvn
