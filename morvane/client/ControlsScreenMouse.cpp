// The Controls screen's mouse: what a press takes, the hover update each
// drawing runs (arrows, track, thumb, dragging on the list, the buttons) and
// the release. Window thread only; nothing here allocates.
#include <algorithm>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/client/ControlsScreen.h"
#include "morvane/client/KeyBindings.h"

namespace mrvn {

ControlsPointer gControlsPointer;

namespace {

constexpr int32_t kArrowHeight = 12;
constexpr int32_t kTrackTop = 47;       // below the up arrow, from the top
constexpr int32_t kTrackLength = 246;   // from the up arrow's end to the down arrow
constexpr int32_t kListTop = 40, kListBottom = 310;

int32_t& FirstVisible() { return MRVN_HOST_VARIABLE(D2CLIENT_ControlsFirstVisibleRow); }
int32_t ThumbLength() { return MRVN_HOST_VARIABLE(D2CLIENT_ControlsThumbLength); }

// The row and column under the mouse become the selection; a separator (or
// a first visible row outside the list) keeps the previous one.
void SelectUnderMouse(const ControlsGeometry& g, int32_t x, int32_t y) {
    const int32_t count = MRVN_HOST_VARIABLE(D2CLIENT_ControlsRowCount);
    const int32_t first = FirstVisible();
    if (count <= 0 || first < 0 || first >= count) return;
    const int32_t row = ControlsRowUnderMouse(g, y, first, count - 1);
    if (ControlsRowCommand(row) < 0) return;
    MRVN_HOST_VARIABLE(D2CLIENT_ControlsSelectedRow) = row;
    gCurrentBindingSlot = ControlsColumnAt(g, x);
}

// Arrows and track parts: one step at most every 50 ms while held.
void StepHeldPart(const ControlsGeometry& g, ControlsHolder holder, uint32_t now) {
    ControlsPointer& p = gControlsPointer;
    if (now - p.lastStepTime < kControlsRepeatMilliseconds) return;
    p.lastStepTime = now;
    int32_t& first = FirstVisible();
    switch (holder) {
        case ControlsHolder::kUpArrow:
            if (first > 0) --first;
            break;
        case ControlsHolder::kDownArrow:
            if (first < D2CLIENT_Off11240()) ++first;
            break;
        case ControlsHolder::kTrackAbove: D2CLIENT_ControlsScrollRows(-kControlsTrackRows); break;
        case ControlsHolder::kTrackBelow: D2CLIENT_ControlsScrollRows(kControlsTrackRows); break;
        default: return;
    }
    PlaceControlsThumb(g);
}

// The first visible row follows the thumb. The target is held to the scroll
// range: at the track's very end the formula gives one row past it.
void DragThumb(const ControlsGeometry& g, int32_t y) {
    const ControlsPointer& p = gControlsPointer;
    const int32_t travel = kTrackLength - kArrowHeight * ThumbLength();
    if (travel <= 0) return;
    const int64_t offset = int64_t{p.notedThumbY} + y - p.notedMouseY - g.top - kTrackTop;
    const int64_t target = std::clamp<int64_t>((int64_t{gControlsScrollRange} + 1) * offset / travel, 0,
                                               std::max(gControlsScrollRange, 0));
    const int32_t rows = static_cast<int32_t>(target) - FirstVisible();
    if (rows == 0) return;
    D2CLIENT_ControlsScrollRows(rows);
    PlaceControlsThumb(g);
}

// The list holds the press: above or below it the list scrolls a row, and
// the selection follows the mouse.
void DragOnList(const ControlsGeometry& g, int32_t x, int32_t y) {
    if (y < g.top + kListTop) D2CLIENT_ControlsScrollBy(-1);
    if (y > g.top + kListBottom) D2CLIENT_ControlsScrollBy(1);
    SelectUnderMouse(g, x, y);
}

ControlsHolder HolderOf(ScrollBarPart part) {
    switch (part) {
        case ScrollBarPart::kUpArrow: return ControlsHolder::kUpArrow;
        case ScrollBarPart::kDownArrow: return ControlsHolder::kDownArrow;
        case ScrollBarPart::kTrackAbove: return ControlsHolder::kTrackAbove;
        case ScrollBarPart::kTrackBelow: return ControlsHolder::kTrackBelow;
        case ScrollBarPart::kThumb: return ControlsHolder::kThumb;
        case ScrollBarPart::kNone: break;
    }
    return ControlsHolder::kNone;
}

}   // namespace

ControlsGeometry CurrentControlsGeometry() {
    return ComputeControlsGeometry(MRVN_HOST_VARIABLE(D2CLIENT_ScreenWidth),
                                   MRVN_HOST_VARIABLE(D2CLIENT_MenuScreenHeight));
}

void PlaceControlsThumb(const ControlsGeometry& g) {
    const int32_t steps = D2CLIENT_Off11240();
    if (steps <= 0) return;
    const int64_t travel = kTrackLength - kArrowHeight * ThumbLength();
    MRVN_HOST_VARIABLE(D2CLIENT_ControlsScrollThumbY) =
        g.top + kTrackTop + static_cast<int32_t>(travel * FirstVisible() / steps);
}

int32_t ControlsButtonAt(int32_t x, int32_t y) {
    for (int32_t i = 0; i < kControlsButtonCount; ++i) {
        const ControlsButton& b = gControlsButtons[i];
        if (x >= b.left && x < b.right && y >= b.top && y < b.bottom) return i;
    }
    return kNoControlsButton;
}

void PressControlsScreen(int32_t x, int32_t y) {
    ControlsPointer& p = gControlsPointer;
    const ControlsGeometry g = CurrentControlsGeometry();
    gControlsMouseDown = 1;
    if (InControlsRowsArea(g, x, y)) {
        p.holder = ControlsHolder::kList;
        SelectUnderMouse(g, x, y);
        return;
    }
    const int32_t thumbY = MRVN_HOST_VARIABLE(D2CLIENT_ControlsScrollThumbY);
    const ControlsHolder part = HolderOf(ControlsScrollBarPartAt(g, x, y, thumbY, ThumbLength()));
    if (part != ControlsHolder::kNone) {
        p.holder = part;
        p.notedMouseY = y;
        p.notedThumbY = thumbY;
        return;
    }
    gControlsHoveredButton = ControlsButtonAt(x, y);
    p.holder = gControlsHoveredButton != kNoControlsButton ? ControlsHolder::kButton : ControlsHolder::kNothing;
}

void UpdateControlsHover(const ControlsGeometry& g, int32_t x, int32_t y, uint32_t now) {
    ControlsPointer& p = gControlsPointer;
    const bool held = gControlsMouseDown != 0;
    if (held) {
        switch (p.holder) {
            case ControlsHolder::kNothing: return;   // until the button is released
            case ControlsHolder::kList: DragOnList(g, x, y); return;
            case ControlsHolder::kThumb: DragThumb(g, y); break;
            case ControlsHolder::kUpArrow:
            case ControlsHolder::kDownArrow:
            case ControlsHolder::kTrackAbove:
            case ControlsHolder::kTrackBelow: StepHeldPart(g, p.holder, now); break;
            case ControlsHolder::kButton:
            case ControlsHolder::kNone: break;
        }
    }
    gControlsHoveredButton = ControlsButtonAt(x, y);
}

void ClickControlsScreen(int32_t x, int32_t y) {
    const ControlsGeometry g = CurrentControlsGeometry();
    const int32_t count = MRVN_HOST_VARIABLE(D2CLIENT_ControlsRowCount);
    const int32_t first = FirstVisible();
    const int32_t selected = MRVN_HOST_VARIABLE(D2CLIENT_ControlsSelectedRow);
    const int32_t hovered = gControlsHoveredButton;
    ControlsPointer& p = gControlsPointer;
    p.holder = ControlsHolder::kNone;
    gControlsMouseDown = 0;
    gControlsHoveredButton = kNoControlsButton;

    if (InControlsRowsArea(g, x, y)) {
        if (count <= 0 || first < 0 || first >= count) return;
        const int32_t row = ControlsRowUnderMouse(g, y, first, count - 1);
        if (row != selected || ControlsColumnAt(g, x) != gCurrentBindingSlot || ControlsRowCommand(row) < 0) return;
        StartControlsCapture();
        PlayControlsSound(kControlsActSound);
        return;
    }
    if (hovered == kNoControlsButton || ControlsButtonAt(x, y) != hovered) return;
    PlayControlsSound(kControlsActSound);
    gControlsButtons[hovered].handler();
}

}   // namespace mrvn
