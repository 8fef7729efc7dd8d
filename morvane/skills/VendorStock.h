// What two kinds of vendor offer on the server: the fixed PvP stock of the
// levels with a town area (the host's "pvpp" item and 38 magic charms), and
// the one store that NPC 147 shares between all players of a map of type 18
// (up to five uniques and, rarely, a ring with fixed properties). The host's
// store lookups go through the owner-key rule, so that in such a map every
// player reaches the shared store.
#pragma once
#include <array>
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

inline constexpr int32_t kVendorItemLevel = 99;
inline constexpr int32_t kSharedStoreMaxItems = 5;
inline constexpr int32_t kSharedStoreAttempts = 20;
inline constexpr int32_t kUniquePicks = 10;
inline constexpr int32_t kRingOdds = 200;
inline constexpr int32_t kRingPropertiesMark = kItemPropertiesWritten;
inline constexpr int32_t kSharedStoreFilled = 2;   // the event state once the store is made
inline constexpr int32_t kHandOverLine = 497;
inline constexpr int32_t kNoPage = 255;
inline constexpr uint32_t kIdentifiedFlag = 0x10;
inline constexpr int32_t kVendorPriceKind = 2;
inline constexpr int32_t kSharedStorePrice = 1000000;

// The ring draws one of its variants' property rows.
inline constexpr int kRingVariants = 6;

// The owner key of a store lookup: the player's unit id, but the shared
// store's key (-1) when the NPC stands in a map level of map type 18.
int32_t StoreOwnerKey(GameInstance* game, Unit* npc, Unit* player);
// The first node of the record's list with the key, or null.
StoreNode* FindStoreNode(NpcRecord* record, int32_t key);
// The NPC's record (D2GAME_FindNpcRecord), null without one.
NpcRecord* FindNpcRecordOf(GameInstance* game, Unit* npc);

// The draw of the rules below where the host calls rand(); tests script it.
using RandomDraw = int (*)();

// The shared store's rules (see DropSpecialContainerItems below).
uint32_t StockSharedStore(NpcRecord* holder, uint32_t value, GameInstance* game, Unit* npc, RandomDraw draw);
// The PvP stock, or the host's routine outside the levels with a town area.
void StockPvp(GameInstance* game, uint32_t value, Unit* player, VendorStockState* state);

uint32_t ItemListOwnerValue(Unit* player, GameInstance* game, Unit* npc);
uint32_t MayTakeListedItem(Unit* player, GameInstance* game, Unit* npc, Unit* item, uint32_t flag);
bool IsListedItemCode(Unit* npc, GameInstance* game, Unit* item);
uint32_t PickUpListedItem(Unit* item, GameInstance* game, Unit* npc, Unit* player, uint32_t mode);
uint32_t VendorPrice(Unit* player, uint32_t a, uint32_t b, uint32_t c, uint32_t npcClass, uint32_t kind);

}   // namespace mrvn

// Entered from host code (the retargeted calls of the store's stock routine
// and the inbound bridges' values, in their rows' order); nothing thrown
// leaves them. The stock hook keeps the host routine's convention.
extern "C" mrvn::host_types::D2GAME_OffBF2E0 StockPvpVendor;
// DropSpecialContainerItems, GetItemListOwnerValue, CanTakeListedItem, IsItemCodeListed, HandleListedItemPickup,
// AdjustVendorPrice, GuardedGameItemCall: declared from their bridge rows in morvane/binding/Bridges.h.
