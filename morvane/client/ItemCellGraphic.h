// The inventory picture of an item, drawn wherever the host draws an item in
// a grid or the belt: gold by its amount, refused and ethereal items in the
// host's see-through mode, the item's colour shift and the host's overlay.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/records/Forward.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// The picture variant of a gold pile of `amount` pieces: up to 99 -> 0,
// 100-499 -> 1, 500-4,999 -> 2, 5,000 and more -> 3.
int32_t GoldPictureVariant(int32_t amount) noexcept;

// Draws the item's picture with its top-left at (x, y); 1 when drawn, 0 for a
// unit that is not an item or when a host step fails.
int32_t DrawItemCellGraphic(Unit* item, int32_t x, int32_t y);

}   // namespace mrvn

// Entered from host code through its inbound bridge (item in ebx, x and y on
// the stack); nothing thrown.
// DrawItemCellGraphic: declared from its bridge row in morvane/binding/Bridges.h.
