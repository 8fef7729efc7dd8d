/*
 * ReadBelt turns the worn belt into a BeltView. The belt's type picks a layout from the host,
 * which gives the row count and the position of the first slot, and the host's belt grid gives the
 * items. DrawBeltPanel reads the view on each call and stores its row count in gBeltRowMode. It
 * then draws each occupied slot: a rectangle if the slot is hovered, the item's picture, and for
 * the first row the key of belt command 23 to 26. DrawKeyLabel shortens a key name until it fits
 * the slot.
 */
#include "morvane/client/BeltPanel.h"

#include <algorithm>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/ClientRecords.h"
#include "morvane/binding/records/Grids.h"
#include "morvane/binding/records/Unit.h"
#include "morvane/client/ItemCellGraphic.h"
#include "morvane/client/KeyBindings.h"

namespace mrvn {

// Written on every DrawBeltPanel call, before any slot is drawn, and set to 0 when there is no
// player or inventory.
int32_t gBeltRowMode = 0;

namespace {

constexpr int32_t kBeltBodyLocation = 8;
constexpr int32_t kNoBeltType = 2;
constexpr int32_t kBeltLayoutFlag = 1;   // the layout look-up's second value, as the host passes it
constexpr int32_t kBeltGridKind = 1;
constexpr int32_t kPanelFont = 1;
// The hovered slot's rectangle: colour and mode as the Controls screen's
// selection (the host's own are not known).
constexpr int32_t kHoverColour = 0, kHoverMode = 1;
constexpr int32_t kFirstBeltCommand = 23;   // commands 23..26: the four belt columns
constexpr int32_t kKeyLabelWidth = 28;
constexpr int32_t kKeyLabelColour = 4;
constexpr int32_t kKeyLabelInset = 2;
constexpr size_t kKeyLabelChars = 32;

// The short name of the key of the command (primary, else secondary), cut
// from its end until it is at most 28 pixels wide; drawn at (x, bottom).
void DrawKeyLabel(int32_t command, int32_t x, int32_t bottom) {
    // The primary key is used if it is bound, else the secondary one; with neither bound no label
    // is drawn.
    int32_t slot = kPrimarySlot;
    if (IsCommandKeyBound(command, kPrimarySlot) == 0) {
        if (IsCommandKeyBound(command, kSecondarySlot) == 0) return;
        slot = kSecondarySlot;
    }
    const char16_t* name = GetShortKeyName(command, slot);
    char16_t text[kKeyLabelChars] = {};
    size_t length = 0;
    // Copies at most 31 units so that a terminator always remains; a null or empty name leaves the
    // length at 0, and the function then returns without drawing.
    for (; name != nullptr && name[length] != 0 && length + 1 < kKeyLabelChars; ++length) text[length] = name[length];
    while (length > 0 && D2WIN_GetTextWidth(text) > kKeyLabelWidth) text[--length] = 0;
    // Reached with length 0 also when not even one character fits within 28 pixels.
    if (length == 0) return;
    D2WIN_DrawText(text, x, bottom, kKeyLabelColour, 0);
}

}   // namespace

BeltView ReadBelt(Unit* player) {
    BeltView belt;
    if (player == nullptr || player->inventory == nullptr) return belt;
    Unit* worn = D2COMMON_GetEquippedItem(player->inventory, kBeltBodyLocation);
    // With no belt worn, the layout of type 2 is still looked up, so a player without a belt still
    // gets rows and a position.
    const int32_t beltType = worn != nullptr ? D2COMMON_Ord10835(worn) : kNoBeltType;

    // The host fills the layout into a zeroed buffer of kBeltLayoutBytes; any field it does not
    // write reads as 0.
    alignas(4) uint8_t layoutBytes[kBeltLayoutBytes] = {};
    auto& layout = *reinterpret_cast<BeltLayout*>(layoutBytes);
    D2COMMON_Ord10991(beltType, kBeltLayoutFlag, &layout);
    // Four slots make one row. For example 12 slots give 3 rows, 16 give 4, more than 16 are held
    // to 4, and a negative count gives 0.
    belt.rows = std::clamp(layout.slotCount / kBeltColumns, 0, kBeltMaxRows);
    belt.left = layout.left;
    belt.top = layout.top;

    auto* grid = MrvnOut_D2COMMON_GetInventoryGrid(kBeltGridKind, player->inventory,
                                                   &MRVN_HOST_VARIABLE(D2COMMON_BeltGridLayout));
    // Without a grid the view keeps its rows and position, but every item stays null.
    if (grid == nullptr || grid->cells == nullptr) return belt;
    // Only the cells the grid has are read.
    const int32_t cells = std::min<int32_t>(kBeltSlots, int32_t{grid->width} * grid->height);
    // For example a 4 by 2 grid gives 8 cells, so slots 8 to 15 stay null.
    for (int32_t i = 0; i < cells; ++i) belt.items[i] = grid->cells[i];
    return belt;
}

void MRVN_STDCALL DrawBeltPanel() {
    Unit* player = MRVN_HOST_VARIABLE(D2CLIENT_PlayerUnit);
    if (player == nullptr || player->inventory == nullptr) {
        gBeltRowMode = 0;
        return;
    }
    const BeltView belt = ReadBelt(player);
    gBeltRowMode = belt.rows;
    const bool open = MRVN_HOST_VARIABLE(D2CLIENT_Off11C46C) != 0;
    // While the panel is closed only the first row is drawn; a belt with 0 rows draws nothing
    // either way.
    const int32_t rows = open ? belt.rows : std::min(belt.rows, 1);
    Unit* hovered = D2CLIENT_GetHoveredItem();
    D2WIN_SetTextFont(kPanelFont);
    for (int32_t i = 0; i < rows * kBeltColumns; ++i) {
        Unit* item = belt.items[i];
        if (item == nullptr) continue;
        const int32_t x = belt.left + kBeltCellSize * (i % kBeltColumns);
        // Rows grow upward. For example i = 5 is column 1, row 1, drawn at (left + 31, top - 31).
        const int32_t y = belt.top - kBeltCellSize * (i / kBeltColumns);
        if (item == hovered) D2GFX_DrawRectangle(x, y, x + kBeltCellSize, y + kBeltCellSize, kHoverColour, kHoverMode);
        DrawItemCellGraphic(item, x, y);
        // Only first-row items for which D2COMMON_Ord10478 answers nonzero get a label; column i
        // maps to command 23 + i.
        if (i < kBeltColumns && D2COMMON_Ord10478(item) != 0)
            DrawKeyLabel(kFirstBeltCommand + i, x + kKeyLabelInset, y + kBeltCellSize - kKeyLabelInset);
    }
}

}   // namespace mrvn
