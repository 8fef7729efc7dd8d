// The Controls screen's and the quick cast's process-wide state as a new
// process has it: their tests and the whole-game scenario start from it and
// leave it so.
#pragma once
#include "morvane/client/ControlsScreen.h"
#include "morvane/client/QuickCast.h"

namespace mrvn::testing {

inline void ResetControlsScreen() {
    gControlsKeyLatch = 1;
    gControlsStatusId = 0;
    gControlsStatusTime = 0;
    gControlsCapturing = 0;
    gControlsMouseDown = 0;
    gControlsHoveredButton = kNoControlsButton;
    gControlsFrameCounter = 0;
    gControlsPointer = ControlsPointer{};
}

inline void ResetQuickCast() {
    gQuickCastKey = -1;
    gQuickCastSkill = -1;
    gQuickCastThreads = 0;
    gQuickCastStartPending = 0;
    gQuickCastReleasePending = 0;
    gQuickCastMouseState = 0;
    gFrameCounter = 0;
    gLastQuickCastFrame = 0;
}

}   // namespace mrvn::testing
