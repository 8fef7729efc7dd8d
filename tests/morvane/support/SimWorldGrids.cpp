// The world's inventory grids: each owner's grids by grid code, sized by the
// host's layout table, holding item pointers row by row; items keep their
// grid position in their path and their storage page in their item data.
#include <algorithm>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "tests/morvane/support/SimWorld.h"

namespace mrvn::testing {

namespace {

constexpr size_t kGridSize = 0x20;

// The item's footprint from its record (1 x 1 without one).
void Footprint(World& world, const Unit* item, int32_t* width, int32_t* height) {
    const ItemRecord* record = item ? world.ItemRecordAt(item->classId) : nullptr;
    *width = record && record->inventoryWidth ? record->inventoryWidth : 1;
    *height = record && record->inventoryHeight ? record->inventoryHeight : 1;
}

}   // namespace

InventoryLayout* World::LayoutAt(int32_t grid) {
    return grid >= 0 && grid < kWorldInventoryLayouts ? &layouts_[grid] : nullptr;
}

// Both sets of the host's table get the size.
void World::SetGridSize(int32_t grid, int32_t width, int32_t height) {
    for (int32_t index : {grid, grid + kWorldInventoryLayouts / 2}) {
        InventoryLayout* layout = LayoutAt(index);
        if (layout == nullptr) throw std::logic_error("SetGridSize: no layout " + std::to_string(index));
        layout->width = static_cast<uint8_t>(width);
        layout->height = static_cast<uint8_t>(height);
    }
}

// A grid is made on first use, its size from the layout handed in or else
// from the table's layout of its code.
InventoryGrid* World::Grid(Inventory* inventory, int32_t code, const InventoryLayout* layout) {
    InventoryGrid*& grid = grids_[{inventory, code}];
    if (grid == nullptr) {
        if (layout == nullptr) layout = LayoutAt(code);
        if (layout == nullptr || layout->width == 0 || layout->height == 0) return nullptr;
        grid = Allocate<InventoryGrid>(kGridSize);
        grid->width = layout->width;
        grid->height = layout->height;
        grid->cells = Allocate<Unit*>(sizeof(Unit*) * layout->width * layout->height);
    }
    return grid;
}

InventoryGrid* World::GridOf(Unit* owner, int32_t grid) { return Grid(InventoryOf(owner), grid); }

bool World::Fits(InventoryGrid* grid, Unit* item, int32_t x, int32_t y) {
    int32_t width = 1, height = 1;
    Footprint(*this, item, &width, &height);
    if (grid == nullptr || x < 0 || y < 0 || x + width > grid->width || y + height > grid->height) return false;
    for (int32_t row = y; row < y + height; ++row)
        for (int32_t column = x; column < x + width; ++column) {
            Unit* occupant = grid->cells[row * grid->width + column];
            if (occupant != nullptr && occupant != item) return false;
        }
    return true;
}

// The world's own placements take the item out first; the host's do not
// (byHost): an item still in a grid keeps its old cells.
void World::Occupy(Inventory* inventory, int32_t code, InventoryGrid* grid, Unit* item, int32_t page, int32_t x,
                   int32_t y, bool byHost) {
    if (!byHost)
        TakeFromGrid(item);
    else if (itemGrids_.count(item) != 0)
        ++placementsWithoutTakeOut_;
    int32_t width = 1, height = 1;
    Footprint(*this, item, &width, &height);
    for (int32_t row = y; row < y + height; ++row)
        for (int32_t column = x; column < x + width; ++column) grid->cells[row * grid->width + column] = item;
    item->path->staticX = x;
    item->path->staticY = y;
    ItemDataOf(item)->storagePage = static_cast<uint8_t>(page);
    itemGrids_[item] = {inventory, code};
    auto& items = inventoryItems_[inventory];
    if (byHost && placementRelinks_) items.erase(std::remove(items.begin(), items.end(), item), items.end());
    if (std::find(items.begin(), items.end(), item) == items.end()) items.push_back(item);
    ItemDataOf(item)->holder = inventory;
}

bool World::PlaceInGrid(Unit* owner, Unit* item, int32_t code, int32_t page, int32_t x, int32_t y) {
    Inventory* inventory = InventoryOf(owner);
    InventoryGrid* grid = Grid(inventory, code);
    if (!Fits(grid, item, x, y)) return false;
    Occupy(inventory, code, grid, item, page, x, y);
    return true;
}

// The first position that fits, row by row.
bool World::PlaceAnywhere(Inventory* inventory, Unit* item, int32_t code, int32_t page, bool byHost) {
    InventoryGrid* grid = Grid(inventory, code);
    for (int32_t y = 0; grid != nullptr && y < grid->height; ++y)
        for (int32_t x = 0; x < grid->width; ++x)
            if (Fits(grid, item, x, y)) {
                Occupy(inventory, code, grid, item, page, x, y, byHost);
                return true;
            }
    return false;
}

// Out of its grid; the item stays in its owner's inventory.
void World::TakeFromGrid(Unit* item) {
    auto found = itemGrids_.find(item);
    if (found == itemGrids_.end()) return;
    InventoryGrid* grid = grids_[found->second];
    for (int32_t cell = 0; cell < grid->width * grid->height; ++cell)
        if (grid->cells[cell] == item) grid->cells[cell] = nullptr;
    itemGrids_.erase(found);
}

Unit* World::GridItemAt(Unit* owner, int32_t code, int32_t x, int32_t y) {
    InventoryGrid* grid = GridOf(owner, code);
    if (grid == nullptr || x < 0 || y < 0 || x >= grid->width || y >= grid->height) return nullptr;
    return grid->cells[y * grid->width + x];
}

int32_t World::GridCodeOf(const Unit* item) const {
    auto found = itemGrids_.find(item);
    return found == itemGrids_.end() ? -1 : found->second.second;
}

void World::Equip(Unit* owner, Unit* item, int32_t bodyLocation) {
    TakeFromGrid(item);
    Inventory* inventory = InventoryOf(owner);
    auto& items = inventoryItems_[inventory];
    if (std::find(items.begin(), items.end(), item) == items.end()) items.push_back(item);
    ItemData* data = ItemDataOf(item);
    data->holder = inventory;
    data->bodyLocation = static_cast<uint8_t>(bodyLocation);
    data->storagePage = kItemPageEquipped;
}

// Results: non-zero when placed (not confirmed against the host).
void World::InstallGridDefaults() {
    // (grid code, inventory, layout).
    MRVN_STAND_IN_BRIDGED(*this, D2COMMON_GetInventoryGrid,
                          [this](int32_t code, Inventory* inventory, const InventoryLayout* layout) -> InventoryGrid* {
                              return inventory ? Grid(inventory, code, layout) : nullptr;
                          });
    MRVN_STAND_IN(*this, D2COMMON_PlaceItemInInventory,
                  [this](Inventory* inventory, Unit* item, int32_t code, int32_t, int32_t page) -> int32_t {
                      if (inventory == nullptr || ItemDataOf(item) == nullptr || anywhereRefused_.count(code) != 0)
                          return 0;
                      return PlaceAnywhere(inventory, item, code, page, true) ? 1 : 0;
                  });
    MRVN_STAND_IN(
        *this, D2COMMON_CanPlaceItemAt,
        [this](Inventory* inventory, Unit* item, int32_t x, int32_t y, int32_t code, int32_t, int32_t page) -> int32_t {
            if (inventory == nullptr || ItemDataOf(item) == nullptr) return 0;
            InventoryGrid* grid = Grid(inventory, code);
            if (!Fits(grid, item, x, y)) return 0;
            Occupy(inventory, code, grid, item, page, x, y, true);
            return 1;
        });
    MRVN_STAND_IN(*this, D2COMMON_Ord10646, [this](Inventory*, Unit* item) { TakeFromGrid(item); });
    // Whether the item's footprint at the cell holds no item (the item itself
    // counts), with the item at the cell as the occupant and no spare.
    MRVN_STAND_IN(*this, D2COMMON_Ord11148,
                  [this](Inventory* inventory, Unit* item, int32_t x, int32_t y, int32_t code, Unit** occupant,
                         int32_t* spare) -> int32_t {
                      InventoryGrid* grid = inventory ? Grid(inventory, code) : nullptr;
                      Unit* at = grid && x >= 0 && y >= 0 && x < grid->width && y < grid->height
                                     ? grid->cells[y * grid->width + x]
                                     : nullptr;
                      if (occupant != nullptr) *occupant = at;
                      if (spare != nullptr) *spare = 0;
                      if (!Fits(grid, item, x, y)) return 0;
                      int32_t width = 1, height = 1;
                      Footprint(*this, item, &width, &height);
                      for (int32_t row = y; row < y + height; ++row)
                          for (int32_t column = x; column < x + width; ++column)
                              if (grid->cells[row * grid->width + column] != nullptr) return 0;
                      return 1;
                  });
    // The host's removal of an item its owner held (item in eax, owner in
    // ecx, game): out of its grid, its inventory's walk or the cursor, and
    // out of the game; answers 1 (not confirmed against the host).
    MRVN_STAND_IN_BRIDGED(*this, D2GAME_OffD39B0, [this](Unit* item, Unit* owner, GameInstance*) -> uint32_t {
        if (item == nullptr) return 0;
        if (owner != nullptr && owner->inventory != nullptr) {
            auto cursor = cursorItems_.find(owner->inventory);
            if (cursor != cursorItems_.end() && cursor->second == item) cursorItems_.erase(cursor);
        }
        TakeFromInventory(item);
        Log(item, "RemovedFromOwner");
        TakeOutOfGame(item);
        return 1;
    });
    MRVN_STAND_IN(*this, D2COMMON_SetItemInvPage, [](Unit* item, int32_t page) {
        if (ItemData* data = ItemDataOf(item)) data->storagePage = static_cast<uint8_t>(page);
    });
    MRVN_STAND_IN(*this, D2COMMON_GetEquippedItem, [this](Inventory* inventory, int32_t bodyLocation) -> Unit* {
        auto found = inventoryItems_.find(inventory);
        if (found == inventoryItems_.end()) return nullptr;
        for (Unit* item : found->second)
            if (ItemData* data = ItemDataOf(item);
                data && data->storagePage == kItemPageEquipped && data->bodyLocation == bodyLocation)
                return item;
        return nullptr;
    });
}

}   // namespace mrvn::testing
