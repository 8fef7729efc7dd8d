// The interface's own images, loaded from the host's archives on first use
// and kept: a failed load is tried again at the next use, and leaving a game
// forgets every handle so that the next game loads them afresh.
#pragma once
#include <cstddef>

namespace mrvn {

// One row per image in kPanelImagePaths (PanelImages.cpp); later panels add theirs.
enum class PanelImage : size_t {
    SkillIconsMini,
    ControlsScrollBar,
    AltarPanel,
    Count,
};

// The image's handle, loading it when it has none; null while it cannot be loaded.
void* GetPanelImage(PanelImage image) noexcept;
// Forgets every handle (the client tick, on leaving a game).
void DropPanelImages() noexcept;

}   // namespace mrvn
