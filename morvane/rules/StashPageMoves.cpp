// Switching stash pages: packing the shown page into the store, unpacking a
// page out of it, and announcing the switch; see StashPages.h. Every move
// collects its items first and then moves them, so the host's inventory walk
// never changes under its feet and no item is visited twice; every item is
// taken out of its grid before it is placed again.
#include <spdlog/spdlog.h>

#include <algorithm>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/rules/StashPages.h"
#include "morvane/shared/ClientState.h"
#include "morvane/shared/CustomMessages.h"

namespace mrvn {
namespace {

// The most items one pack or unpack moves, held on the stack (a switch runs on
// the message path and allocates nothing). A 10 x 10 page holds at most 100;
// a page with more is refused whole, never half moved.
constexpr int32_t kMaxMovedItems = 512;

struct Moved {
    Unit* item;
    int32_t x, y;   // where it lay before the move
};

struct MoveList {
    Moved items[kMaxMovedItems];
    int32_t count = 0;
};

int32_t ClampPage(int32_t page) { return std::clamp(page, 0, kStashPages - 1); }

// The inventory's items that `picks` chooses, with their positions, in the
// host's walk order; false when there are more than the list holds.
template <class Pick>
bool Collect(Inventory* inventory, MoveList* list, Pick picks) {
    list->count = 0;
    for (Unit* item = D2COMMON_GetFirstInventoryItem(inventory); item != nullptr;
         item = D2COMMON_GetNextInventoryItem(item)) {
        const ItemData* data = ItemDataOf(item);
        if (data == nullptr || item->path == nullptr || !picks(*data, item->path->staticX, item->path->staticY))
            continue;
        if (list->count == kMaxMovedItems) return false;
        list->items[list->count++] = {item, item->path->staticX, item->path->staticY};
    }
    return true;
}

bool OnVisiblePage(const ItemData& data, int32_t, int32_t) { return data.storagePage == kStashPageStorage; }

bool CollectVisible(Inventory* inventory, MoveList* list) { return Collect(inventory, list, &OnVisiblePage); }

bool OnStoredPage(const ItemData& data, int32_t x, int32_t y, int32_t page) {
    return data.storagePage == kStashStoreStorage && GetStashPageAtPosition(x, y) == page;
}

bool CollectStored(Inventory* inventory, int32_t page, MoveList* list) {
    return Collect(inventory, list,
                   [page](const ItemData& data, int32_t x, int32_t y) { return OnStoredPage(data, x, y, page); });
}

bool PlaceAt(Inventory* inventory, Unit* item, int32_t x, int32_t y, int32_t grid, uint8_t storage) {
    return D2COMMON_CanPlaceItemAt(inventory, item, x, y, grid, 0, storage) != 0;
}

bool PlaceAnywhere(Inventory* inventory, Unit* item, int32_t grid, uint8_t storage) {
    return D2COMMON_PlaceItemInInventory(inventory, item, grid, 0, storage, 0, 0) != 0;
}

void LogUnplaced(const char* step, Unit* item) {
    spdlog::error("Stash pages: {} found no cell for item {}", step, item->unitId);
}

// Puts a packed item back on its visible cell; when that cell is taken (it
// cannot be: nothing entered the visible grid) back at the store cell it
// left.
void ReturnToVisibleCell(Inventory* inventory, const Moved& moved) {
    const int32_t storeX = moved.item->path->staticX, storeY = moved.item->path->staticY;
    D2COMMON_Ord10646(inventory, moved.item);
    if (PlaceAt(inventory, moved.item, moved.x, moved.y, kStashPageGrid, kStashPageStorage)) return;
    if (PlaceAt(inventory, moved.item, storeX, storeY, kStashStoreGrid, kStashStoreStorage)) return;
    LogUnplaced("a pack undone", moved.item);
}

std::optional<StashPageOrigin> UsableOrigin(Unit* player, int32_t page) {
    if (PlayerDataOf(player) == nullptr || player->inventory == nullptr) return std::nullopt;
    return GetStashPageOrigin(ClampPage(page));
}

// Whether the pack of the shown page and the unpack of the target page both
// fit the list, counted in one walk before the first move starts: the unpack
// also meets what the pack put anywhere in the store.
bool BothMovesFit(Inventory* inventory, int32_t target) {
    int32_t count = 0;
    for (Unit* item = D2COMMON_GetFirstInventoryItem(inventory); item != nullptr;
         item = D2COMMON_GetNextInventoryItem(item)) {
        const ItemData* data = ItemDataOf(item);
        if (data == nullptr || item->path == nullptr) continue;
        if (OnVisiblePage(*data, 0, 0) || OnStoredPage(*data, item->path->staticX, item->path->staticY, target))
            ++count;
    }
    return count <= kMaxMovedItems;
}

void SendStashPageMsg(ClientRecord* client, int32_t page) {
    if (client == nullptr) return;
    StashPageMsg message{};
    message.id = kStashPageMsgId;
    message.page = static_cast<uint32_t>(page + 1);
    MrvnOut_D2GAME_SendPacketToClient(client, &message, sizeof message);
}

void SendStashPageAck() {
    StashPageAck message{};
    message.id = kStashPageAckId;
    MrvnOut_D2CLIENT_SendPacket(&message, sizeof message);
}

}   // namespace

int32_t PackStashPage(Unit* player, int32_t page) {
    const auto origin = UsableOrigin(player, page);
    PlayerData* data = PlayerDataOf(player);
    if (!origin || data->stashPagePacked != 0) return 0;
    Inventory* inventory = player->inventory;
    MoveList list;
    if (!CollectVisible(inventory, &list)) {
        spdlog::warn("Stash pages: more than {} items on the page; not packed", kMaxMovedItems);
        return 0;
    }
    for (int32_t i = 0; i < list.count; ++i) {
        const Moved& moved = list.items[i];
        D2COMMON_Ord10646(inventory, moved.item);
        if (PlaceAt(inventory, moved.item, moved.x + origin->x, moved.y + origin->y, kStashStoreGrid,
                    kStashStoreStorage) ||
            PlaceAnywhere(inventory, moved.item, kStashStoreGrid, kStashStoreStorage))
            continue;
        // The store is full: the page stays as it was.
        if (!PlaceAt(inventory, moved.item, moved.x, moved.y, kStashPageGrid, kStashPageStorage) &&
            !PlaceAnywhere(inventory, moved.item, kStashPageGrid, kStashPageStorage))
            LogUnplaced("a pack undone", moved.item);
        for (int32_t j = i - 1; j >= 0; --j) ReturnToVisibleCell(inventory, list.items[j]);
        return 0;
    }
    data->stashPagePacked = 1;
    return 1;
}

int32_t UnpackStashPage(Unit* player, int32_t page, int32_t needsPacked) {
    page = ClampPage(page);
    const auto origin = UsableOrigin(player, page);
    PlayerData* data = PlayerDataOf(player);
    if (!origin || (needsPacked != 0 && data->stashPagePacked == 0)) return 0;
    Inventory* inventory = player->inventory;
    MoveList list;
    if (!CollectStored(inventory, page, &list)) {
        spdlog::warn("Stash pages: more than {} items on page {}; not unpacked", kMaxMovedItems, page + 1);
        return 0;
    }
    for (int32_t i = 0; i < list.count; ++i) {
        const Moved& moved = list.items[i];
        D2COMMON_Ord10646(inventory, moved.item);
        // The last fallback is the cell it just left, free by then.
        if (!PlaceAt(inventory, moved.item, moved.x - origin->x, moved.y - origin->y, kStashPageGrid,
                     kStashPageStorage) &&
            !PlaceAnywhere(inventory, moved.item, kStashPageGrid, kStashPageStorage) &&
            !PlaceAnywhere(inventory, moved.item, kStashStoreGrid, kStashStoreStorage) &&
            !PlaceAt(inventory, moved.item, moved.x, moved.y, kStashStoreGrid, kStashStoreStorage))
            LogUnplaced("an unpack", moved.item);
    }
    if (needsPacked != 0) data->stashPagePacked = 0;
    return 1;
}

void SetStashPage(Unit* player, int32_t page, int32_t clientSide) {
    PlayerData* data = PlayerDataOf(player);
    if (data == nullptr || player->inventory == nullptr) return;
    const int32_t target = std::clamp(page, 1, kStashPages) - 1;
    const int32_t current = ClampPage(data->stashPage);
    if (target == current) return;
    if (!GetStashPageOrigin(current) || !GetStashPageOrigin(target)) return;

    if (!BothMovesFit(player->inventory, target)) {
        spdlog::warn("Stash pages: more than {} items to move; page {} not shown", kMaxMovedItems, target + 1);
        return;
    }

    if (PackStashPage(player, current) == 0) return;
    data->stashPage = target;
    if (UnpackStashPage(player, target, 1) == 0) {
        // Cannot happen after the checks above; the old page comes back.
        data->stashPage = current;
        UnpackStashPage(player, current, 1);
        return;
    }
    if (clientSide == 0) {
        data->stashPageAnnounced = 1;
        SendStashPageMsg(data->client, target);
    } else {
        SendStashPageAck();
        gCurrentStashPage = target;
    }
}

void ResetStashPage(Unit* player) {
    PlayerData* data = PlayerDataOf(player);
    if (data == nullptr) return;
    data->stashPage = 0;
    UnpackStashPage(player, 0, 0);
}

}   // namespace mrvn
