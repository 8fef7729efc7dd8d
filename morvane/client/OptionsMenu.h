// The options menu: the mod's pages in place of the host's in-game menu.
#pragma once
#include <cstdint>

#include "morvane/core/CallingConventions.h"

// Opens page `page` of the menu, first closing the host's open panels when
// `closePanels` is set. Also entered from host code through an inbound bridge
// (stdcall, the two values in the bridge's row order).
extern "C" void MRVN_STDCALL OpenOptionsMenuPage(uint32_t closePanels, uint32_t page) noexcept;
