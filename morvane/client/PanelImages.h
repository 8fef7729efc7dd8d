// The interface's own images, loaded from the host's archives on first use
// and kept: a failed load is tried again at the next use, and leaving a game
// forgets every handle so that the next game loads them afresh.
#pragma once
#include <cstddef>
#include <cstdint>

namespace mrvn {

// One row per image in kPanelImagePaths (PanelImages.cpp); later panels add theirs.
enum class PanelImage : size_t {
    SkillIconsMini,
    ControlsScrollBar,
    AltarPanel,
    PotionDots,
    PotionDotsBar,
    BuySellButton,
    StashTabs,
    HelpBorder,
    HelpYellowBullet,
    HelpWhiteBullet,
    // The help screen's pictures.
    HelpCharacter,
    HelpRuneIst,
    HelpMissile,
    HelpHandCursor,
    HelpCube,
    HelpCharmSmall,
    HelpCharmLarge,
    HelpCharmGrand,
    HelpGemA,
    HelpGemB,
    HelpGemC,
    HelpGemD,
    HelpGemE,
    HelpRuneEl,
    HelpRuneLem,
    HelpRunePul,
    HelpRuneCham,
    HelpJewel,
    HelpJewelFacet,
    HelpKey,
    HelpLargeBox,
    HelpPotion,
    HelpScroll,
    Count,
};

// The image's handle, loading it when it has none; null while it cannot be loaded.
void* GetPanelImage(PanelImage image) noexcept;
// Draws a frame of the image at (x, y) the way the panels draw (colour -1,
// draw mode 5, no colour shift); false, drawing nothing, while the image
// cannot be loaded.
bool DrawPanelFrame(PanelImage image, int32_t frame, int32_t x, int32_t y) noexcept;
// Sets the height of one frame of the image (its header in the host's loaded
// image), so that later draws of the frame use it. False without the image or
// the frame.
bool SetPanelFrameHeight(PanelImage image, int32_t frame, int32_t height) noexcept;
// Forgets every handle (the client tick, on leaving a game).
void DropPanelImages() noexcept;

}   // namespace mrvn
