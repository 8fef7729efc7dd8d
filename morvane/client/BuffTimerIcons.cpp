/*
 * DrawBuffTimerIcons takes a copy of the timer list, so no lock is held while it calls the host.
 * It draws the icons left to right, one 24-pixel icon per timer, with positions measured up from
 * the screen's height. Timed entries get a shading that grows from the icon's top, and the count
 * of seconds or the value is shown when the setting is on or the icon is hovered. Entries with a
 * count also get bars above the icon. The shade colour is asked of the host once and then cached.
 */
#include "morvane/client/BuffTimers.h"

#include <algorithm>
#include <atomic>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/records/ClientRecords.h"
#include "morvane/client/PanelImages.h"
#include "morvane/client/WindowProc.h"
#include "morvane/core/Settings.h"
#include "morvane/core/WideText.h"

namespace mrvn {

namespace {

// The row's geometry, from the screen's height.
constexpr int32_t kRowLeft = 116;
constexpr int32_t kIconSize = 24;
constexpr int32_t kIconTop = -76;
// The vertical offsets are negative and are added to the screen height, so the row keeps its place
// above the bottom whatever the resolution.
constexpr int32_t kIconBottom = -52;   // the icon is drawn from its bottom edge
constexpr int32_t kBarTop = -80, kBarBottom = -77;
constexpr int32_t kFramesPerSecond = 25;
constexpr int32_t kScreenShiftedLeft = 2, kScreenShiftedRight = 3;
constexpr int32_t kUiStateHidingRow = 33;
constexpr int32_t kDrawModeNormal = 5, kDrawModeShade = 2;
constexpr int32_t kBarColour = 255;
constexpr int32_t kNumberFont = 0, kNumberColour = 4, kFontAfter = 1;
// Digits of the seconds, as the host's "%d" into eight characters.
constexpr size_t kNumberChars = 8;

// The palette index of RGB (1, 1, 1), asked once.
std::atomic<int32_t> gShadeColour{-1};

// -1 means the colour has not been asked yet. If two threads race here, both store the same
// answer.
int32_t ShadeColour() {
    int32_t colour = gShadeColour.load(std::memory_order_relaxed);
    if (colour < 0) {
        colour = D2WIN_MixRgb(1, 1, 1);
        gShadeColour.store(colour, std::memory_order_relaxed);
    }
    return colour;
}

// The darkening from the icon's top, in 64 bits, within the icon.
int32_t ShadeHeight(const BuffTimer& t) {
    // 64 bits keep spent * 24 from overflowing. For example total 250 and remaining 100 give 150 *
    // 24 / 250 = 14 pixels; a total of 0 divides by 1, and a remaining above the total clamps to
    // 0.
    const int64_t spent = int64_t{t.total} - t.remaining;
    const int64_t height = spent * kIconSize / std::max<int64_t>(t.total, 1);
    return static_cast<int32_t>(std::clamp<int64_t>(height, 0, kIconSize));
}

void DrawSeconds(const BuffTimer& t, int32_t x, int32_t height) {
    WideText<kNumberChars + 1> text;
    // Type 4 shows the value as it stands; other types turn frames into whole seconds, so 130
    // frames show as 5.
    text.AppendDecimal(t.type == kBuffTimerTypeValue ? t.remaining : t.remaining / kFramesPerSecond);
    D2WIN_SetTextFont(kNumberFont);
    const int32_t width = D2WIN_GetTextWidth(text.text());
    // A number narrower than the icon is centred: a width of 10 starts at x + 7.
    const int32_t left = width < kIconSize ? x + (kIconSize - width) / 2 : x;
    D2WIN_DrawText(text.text(), left, height + kIconBottom, kNumberColour, 0);
    // Font 1 is set again so that later host text is not drawn in the number font.
    D2WIN_SetTextFont(kFontAfter);
}

void DrawBars(const BuffTimer& t, int32_t x, int32_t height) {
    if (t.valueA <= 0 || t.valueB <= 0) return;
    const int32_t top = height + kBarTop, bottom = height + kBarBottom;
    // Type 2 splits the icon into valueB segments. For example valueB 3 gives 8-pixel segments;
    // with valueA 2 the bars span x to x+7 and x+8 to x+16. A valueB above 24 gives a segment of
    // 0, and nothing is drawn.
    if (t.type == 2) {
        const int32_t segment = kIconSize / t.valueB;
        if (segment < 1) return;
        const int32_t bars = std::min(t.valueA, t.valueB);
        D2GFX_DrawRectangle(x, top, x + segment - 1, bottom, kBarColour, kDrawModeNormal);
        for (int32_t j = 1; j < bars; ++j)
            D2GFX_DrawRectangle(x + j * segment + j - 1, top, x + (j + 1) * segment, bottom, kBarColour,
                                kDrawModeNormal);
    } else if (t.type == 3) {
        // Type 3 draws one bar in proportion: valueA 5 of valueB 10 gives 12 pixels, held to at
        // most 24.
        const int64_t width = std::min<int64_t>(int64_t{t.valueA} * kIconSize / t.valueB, kIconSize);
        D2GFX_DrawRectangle(x, top, x + static_cast<int32_t>(width), bottom, kBarColour, kDrawModeNormal);
    }
}

}   // namespace

void DrawBuffTimerIcons() noexcept {
    const int32_t side = static_cast<int32_t>(MRVN_HOST_VARIABLE(D2CLIENT_ScreenShiftSide));
    if (side == kScreenShiftedLeft || side == kScreenShiftedRight) return;
    if (MrvnOut_D2CLIENT_GetUiState(kUiStateHidingRow) != 0) return;
    BuffTimer timers[kMaxBuffTimers];
    const size_t count = CopyBuffTimers(timers);
    if (count == 0) return;
    void* image = GetPanelImage(PanelImage::SkillIconsMini);
    // The list was copied first, so an image that fails to load only costs this frame.
    if (image == nullptr) return;   // tried again next frame

    alignas(4) uint8_t frameBytes[kImageFrameBytes] = {};
    auto& frame = *reinterpret_cast<ImageFrame*>(frameBytes);
    frame.image = image;
    const int32_t height = MRVN_HOST_VARIABLE(D2CLIENT_ScreenHeight);
    const int32_t hovered = gHoveredBuffIcon;
    const bool numbersOn = gSettings.mod.buff_timers.value != 0;
    for (size_t i = 0; i < count; ++i) {
        const BuffTimer& t = timers[i];
        // The x position comes from the list index, so removing a timer moves every later icon one
        // place left.
        const int32_t x = kRowLeft + kIconSize * static_cast<int32_t>(i);
        frame.frame = t.iconFrame;
        // Colour -1 and no colour shift: not confirmed against the host.
        D2GFX_DrawImage(&frame, x, height + kIconBottom, -1, kDrawModeNormal, 0);
        if (t.type > 0) {
            // The shading always covers at least one pixel row from the icon's top, plus
            // ShadeHeight.
            D2GFX_DrawRectangle(x, height + kIconTop, x + kIconSize, height + kIconTop + 1 + ShadeHeight(t),
                                ShadeColour(), kDrawModeShade);
            if (numbersOn || hovered == static_cast<int32_t>(i)) DrawSeconds(t, x, height);
        }
        // Bars are drawn for every type, type 0 included, whenever both counts are positive.
        DrawBars(t, x, height);
    }
}

}   // namespace mrvn
