// Inventory grids: the host's layout table (D2COMMON_InventoryLayouts, one
// 240-byte layout per grid code) and a grid of an inventory
// (D2COMMON_GetInventoryGrid). An item's grid position is in its path record
// (staticX, staticY) and its storage page in its item data.
#pragma once
#include "morvane/binding/records/Forward.h"
#include "morvane/binding/records/HostRecord.h"

namespace mrvn {

#define MRVN_INVENTORY_LAYOUT_ROWS(X) \
    X(width, 0x10, uint8_t)           \
    X(height, 0x11, uint8_t)
MRVN_HOST_RECORD(InventoryLayout, 240, MRVN_INVENTORY_LAYOUT_ROWS)

// The item array (width x height cells, row by row) is at +0x0C. Where the
// grid keeps its width and height is not confirmed against the host.
#define MRVN_INVENTORY_GRID_ROWS(X) \
    X(width, 0x08, uint8_t)         \
    X(height, 0x09, uint8_t)        \
    X(cells, 0x0C, Unit**)
MRVN_HOST_VIEW(InventoryGrid, MRVN_INVENTORY_GRID_ROWS)

// A pair of the host's class-to-grid-kind table (D2COMMON_PlayerClassGridKinds,
// held in place with its count in the word before it: not confirmed against
// the host).
#define MRVN_CLASS_GRID_KIND_ROWS(X) \
    X(playerClass, 0x00, int32_t)    \
    X(gridKind, 0x04, int32_t)
MRVN_HOST_RECORD(ClassGridKind, 8, MRVN_CLASS_GRID_KIND_ROWS)

}   // namespace mrvn
