// The vendors' stock: the PvP stock of the levels with a town area and the
// shared store of NPC 147, with the items both make and hand over.
#include "morvane/skills/VendorStock.h"

#include <algorithm>
#include <span>

#include <spdlog/spdlog.h>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/Random.h"
#include "morvane/core/ids/ItemQualities.h"
#include "morvane/core/ids/MonsterClasses.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/functions/ItemDrops.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/MapTypes.h"
#include "platform/Platform.h"

namespace mrvn {

namespace {

// One affix pair of a charm: the values written to +0x68 and +0x74 of its
// creation record (-1: none).
struct CharmPair {
    int32_t first, second;
};
struct CharmList {
    uint32_t code;
    std::span<const CharmPair> pairs;
};
// The ring's properties: four always, then three of the variant drawn.
struct RingProperty {
    int32_t id, parameter, minimum, maximum;
};

constexpr CharmPair kSmallCharms[] = {{816, 917}, {817, 917}, {818, 917}, {819, 917}, {820, 917}, {821, 917},
                                      {818, 920}, {819, 920}, {820, 920}, {821, 920}, {-1, 918},  {-1, 919}};
constexpr CharmPair kLargeCharms[] = {{738, 918}, {739, 918}, {740, 918}, {741, 918}, {742, 918}};
constexpr CharmPair kGrandCharms[] = {{430, 918}, {431, 918}, {432, 918}, {442, 918}, {443, 918}, {444, 918},
                                      {454, 918}, {455, 918}, {456, 918}, {466, 918}, {467, 918}, {468, 918},
                                      {478, 918}, {479, 918}, {480, 918}, {490, 918}, {491, 918}, {492, 918},
                                      {502, 918}, {503, 918}, {504, 918}};
// The three charm lists, in order: 12 + 5 + 21 pairs.
const CharmList kCharmLists[] = {
    {ItemCode("cm1p"), kSmallCharms}, {ItemCode("cm2p"), kLargeCharms}, {ItemCode("cm3p"), kGrandCharms}};

constexpr RingProperty kRingBase[] = {{264, 0, 75, 75}, {255, 0, 5, 10}, {58, 0, 30, 60}, {59, 0, 15, 25}};
constexpr RingProperty kRingVariantRows[kRingVariants][3] = {
    {{103, 0, 1, 1}, {31, 0, 30, 40}, {35, 0, -10, -20}}, {{274, 0, 1, 1}, {35, 0, 30, 40}, {31, 0, -10, -20}},
    {{275, 0, 1, 1}, {33, 0, 30, 40}, {39, 0, -10, -20}}, {{276, 0, 1, 1}, {39, 0, 30, 40}, {33, 0, -10, -20}},
    {{277, 0, 1, 1}, {6, 0, 6, 10}, {41, 0, -4, -6}},     {{29, 0, 30, 30}, {3, 0, 6, 10}, {41, 0, -4, -6}}};

constexpr uint32_t kPvpItemCode = ItemCode("pvpp");
constexpr uint32_t kRingCode = ItemCode("rin ");
constexpr uint32_t kSkippedUniqueCode = ItemCode("jew ");
constexpr uint32_t kAlwaysListed[] = {kPvpItemCode, ItemCode("cm1p"), ItemCode("cm2p"), ItemCode("cm3p")};
// The vendors' larger potions count as listed only above Normal difficulty.
constexpr uint32_t kListedAboveNormal[] = {ItemCode("hp4 "), ItemCode("hp5 "), ItemCode("mp4 "), ItemCode("mp5 ")};
constexpr int32_t kVendorCreationKind = 4;
constexpr int16_t kCreationField28 = 1;
constexpr int32_t kCreationField2C = 1;
constexpr int32_t kRarityFrom = 60;
constexpr int32_t kRarityBase = 59;
constexpr int32_t kUniqueMaxLevel = 99;
constexpr int32_t kNoUnique = -1;
constexpr uint32_t kStoreNodeSize = 12;
constexpr int32_t kStoreNodeLine = 606;
constexpr const char* kSourceUnit = "ItemFunctions";
constexpr const char* kEmptyTag = "";
// The host's PvP item: (player, 1, 2, 99, 99) after the game and the code.
constexpr uint32_t kPvpItemValues[] = {1, 2, 99, 99};

// A new item by the creation record as the vendors fill it, or null.
Unit* CreateVendorItem(GameInstance* game, Unit* owner, uint32_t code, int32_t quality, CharmPair pair) {
    // The catalogue's GetItemRecordByCode answers a record, not the index the
    // creation record holds: the index by code comes from ordinal 10814.
    const int32_t index = D2COMMON_Ord10814(code);
    if (index < 0) return nullptr;
    ItemCreateRecord record = NewItemCreateRecord(game, owner, index, kVendorItemLevel, quality);
    record.kind = kVendorCreationKind;
    record.room = D2COMMON_GetUnitRoom(owner);
    record.field28 = kCreationField28;
    record.field2C = kCreationField2C;
    record.values68[0] = pair.first;
    record.values74[0] = pair.second;
    return D2GAME_CreateItem(game, &record, 0);
}

// The two host routines every new vendor item passes. D2GAME_OffE00C0's
// values are not stated: the item in eax and the game's +0xD0 value in edi,
// as D2GAME_OffE0110 just before takes them (an open point).
void RegisterNewItem(GameInstance* game, Unit* item) {
    MrvnOut_D2GAME_OffE0110(game->itemHandOverValue, HostWord(item));
    MrvnOut_D2GAME_OffE00C0(item, game->itemHandOverValue);
}

// Hands the item over to `owner` (into `store` when given). An item without a
// position, or one the host does not take, is freed: no item stays in the
// game without an owner. True when it was handed over.
bool HandOver(GameInstance* game, Unit* owner, Unit* item, int32_t last, Inventory* store) {
    if (item->path != nullptr) {
        int32_t x = 0, y = 0;
        GetUnitPosition(item, &x, &y);
        if (D2GAME_OffD76A0(kEmptyTag, kHandOverLine, game, owner, item->unitId, x, y, 1, last, store) != 0)
            return true;
    }
    D2GAME_OffE20A0(game, item);
    return false;
}

// The fixed-property ring in the NPC's name, or null.
Unit* MakeRing(GameInstance* game, Unit* npc, RandomDraw draw) {
    Unit* ring = CreateVendorItem(game, npc, kRingCode, kItemQualityUnique, {0, 0});
    ItemData* data = ItemDataOf(ring);
    if (data == nullptr) return ring;
    data->propertiesMark = kRingPropertiesMark;
    const int variant = draw() % kRingVariants;
    auto apply = [ring](const RingProperty& p) {
        ItemProperty property{};
        property.id = p.id;
        property.parameter = p.parameter;
        property.minimum = p.minimum;
        property.maximum = p.maximum;
        D2COMMON_Ord10914(ring, &property, 0);
    };
    for (const RingProperty& p : kRingBase) apply(p);
    for (const RingProperty& p : kRingVariantRows[variant]) apply(p);
    return ring;
}

// Up to ten picks of a unique that may go into the store; kNoUnique when
// none is usable, or when the table holds no uniques at all.
int32_t PickUnique(const DataTables* tables, RandomDraw draw) {
    const int32_t count = tables->uniqueItemCount;
    if (count <= 0) return kNoUnique;
    for (int32_t pick = 0; pick < kUniquePicks; ++pick) {
        const int32_t index = draw() % count;
        const UniqueItemRecord* record = UniqueItemRecordAt(tables, index);
        if (record == nullptr) continue;
        if (record->rarity >= kRarityFrom && draw() % 100 < record->rarity - kRarityBase) continue;
        if (record->code == kSkippedUniqueCode) continue;
        if (record->enabled != 0 && record->dropCount >= 1 && record->level >= 1 && record->level <= kUniqueMaxLevel)
            return index;
    }
    return kNoUnique;
}

Unit* MakeUnique(GameInstance* game, Unit* npc, const DataTables* tables, int32_t unique) {
    const int32_t index = D2COMMON_Ord10814(UniqueItemRecordAt(tables, unique)->code);
    if (index < 0) return nullptr;
    ClearGameDropFlag(game, unique);
    return MrvnOut_D2GAME_CreateItemByRecord(kVendorItemLevel, 1, 0, npc, static_cast<uint32_t>(index), game,
                                             kVendorCreationKind, kItemQualityUnique, 0, 0, 0);
}

// A new store item: page 0, unidentified, into the store in the NPC's name.
bool HandOverToStore(GameInstance* game, Unit* npc, Unit* item, Inventory* store) {
    D2COMMON_SetItemInvPage(item, 0);
    D2COMMON_SetItemFlag(item, kIdentifiedFlag, 0);
    return HandOver(game, npc, item, 0, store);
}

bool IsSharedStoreCase(GameInstance* game, Unit* npc) {
    return IsMapLevel(UnitLevelId(npc)) && game->mapType == kMapTypeGheed && npc->classId == kMonsterClassGambler;
}

bool ItemIsIn(Unit* item, const StoreNode* node) {
    const ItemData* data = ItemDataOf(item);
    return node != nullptr && node->store != nullptr && data != nullptr && data->holder == node->store;
}

}   // namespace

int32_t StoreOwnerKey(GameInstance* game, Unit* npc, Unit* player) {
    if (IsMapLevel(UnitLevelId(npc)) && game->mapType == kMapTypeGheed) return kSharedStoreOwner;
    return player->unitId;
}

StoreNode* FindStoreNode(NpcRecord* record, int32_t key) {
    for (StoreNode* node = record->storeNodes; node != nullptr; node = node->next)
        if (node->ownerKey == key) return node;
    return nullptr;
}

NpcRecord* FindNpcRecordOf(GameInstance* game, Unit* npc) {
    int32_t found = 0;
    return MrvnOut_D2GAME_FindNpcRecord(&found, game, static_cast<uint32_t>(npc->classId));
}

uint32_t StockSharedStore(NpcRecord* holder, uint32_t value, GameInstance* game, Unit* npc, RandomDraw draw) {
    if (holder == nullptr || value == 0 || game == nullptr || npc == nullptr || !IsSharedStoreCase(game, npc))
        return MrvnOut_D2GAME_OffBE2A0(holder, FromHostWord<Unit>(value), game, npc);
    if (holder->storeNodes != nullptr) return HostWord(holder->storeNodes->store);
    if (game->mapEventState > 1) return 0;

    auto* node =
        static_cast<StoreNode*>(FOG_AllocPoolMemory(game->memoryPool, kStoreNodeSize, kSourceUnit, kStoreNodeLine, 0));
    if (node == nullptr) return 0;
    Inventory* store = D2COMMON_Ord10387(game->memoryPool, 0);
    // A node without a store would stand for this NPC's store for the rest of
    // the game: without one the node goes back to the pool, nothing is listed,
    // and a later request tries again.
    if (store == nullptr) {
        FOG_FreePoolMemory(game->memoryPool, node, kSourceUnit, kStoreNodeLine, 0);
        spdlog::error("DropSpecialContainerItems: the host made no store inventory");
        return 0;
    }
    node->store = store;
    node->ownerKey = kSharedStoreOwner;
    node->next = holder->storeNodes;
    holder->storeNodes = node;
    const DataTables* tables = GameDataTables();
    if (tables == nullptr) return 0;

    int32_t count = 0;
    if (draw() % kRingOdds == 0)
        if (Unit* ring = MakeRing(game, npc, draw); ring != nullptr) {
            RegisterNewItem(game, ring);
            if (HandOverToStore(game, npc, ring, store)) ++count;
        }

    int32_t unique = PickUnique(tables, draw);
    if (unique == kNoUnique) return 0;
    for (int32_t attempt = 0; attempt < kSharedStoreAttempts && count < kSharedStoreMaxItems; ++attempt) {
        Unit* item = MakeUnique(game, npc, tables, unique);
        // A failure retries the same unique.
        if (item == nullptr || !HandOverToStore(game, npc, item, store)) continue;
        ++count;
        if (count < kSharedStoreMaxItems) {
            unique = PickUnique(tables, draw);
            if (unique == kNoUnique) break;
        }
    }
    game->mapEventState = kSharedStoreFilled;
    return HostWord(store);
}

void StockPvp(GameInstance* game, uint32_t value, Unit* player, VendorStockState* state) {
    if (game == nullptr || value == 0 || player == nullptr || state == nullptr) return;
    if (!IsUnitInLevelWithTownArea(player)) {
        state->pvpStock = 0;
        D2GAME_OffBF2E0(game, value, player, state);
        return;
    }
    state->requestTime = plat::TickCount();
    MrvnOut_D2GAME_OffBEE30(game, kPvpItemCode, player, kPvpItemValues[0], kPvpItemValues[1], kPvpItemValues[2],
                            kPvpItemValues[3]);
    state->pvpStock = 1;
    for (const CharmList& list : kCharmLists)
        for (const CharmPair& pair : list.pairs) {
            Unit* charm = CreateVendorItem(game, player, list.code, kItemQualityMagic, pair);
            if (charm == nullptr) continue;
            RegisterNewItem(game, charm);
            if (const int32_t page = D2COMMON_Ord11075(charm); page != kNoPage) D2COMMON_SetItemInvPage(charm, page);
            D2COMMON_SetItemFlag(charm, kIdentifiedFlag, 1);
            if (HandOver(game, player, charm, 1, nullptr)) D2COMMON_Ord10050(player->inventory, charm);
        }
}

uint32_t ItemListOwnerValue(Unit* player, GameInstance* game, Unit* npc) {
    if (player == nullptr || game == nullptr || npc == nullptr) return 0;
    NpcRecord* record = FindNpcRecordOf(game, npc);
    if (record == nullptr || record->inUse == 0) return 0;
    const StoreNode* node = FindStoreNode(record, StoreOwnerKey(game, npc, player));
    return node != nullptr ? HostWord(node->store) : 0;
}

uint32_t MayTakeListedItem(Unit* player, GameInstance* game, Unit* npc, Unit* item, uint32_t flag) {
    if (player == nullptr || game == nullptr || npc == nullptr || item == nullptr) return 0;
    NpcRecord* record = FindNpcRecordOf(game, npc);
    if (record == nullptr) return 1;
    const auto* trade = MrvnOut_D2GAME_Off8F6C0(player, record, game);
    if (trade != nullptr && trade->open != 0) {
        if (flag != 0) return 1;
        return ItemIsIn(item, FindStoreNode(record, StoreOwnerKey(game, npc, player))) ? 1 : 0;
    }
    return D2COMMON_CheckItemFlag(item, kIdentifiedFlag, 0, kEmptyTag) != 0 ? 1 : 0;
}

bool IsListedItemCode(Unit* npc, GameInstance* game, Unit* item) {
    if (npc == nullptr || game == nullptr || item == nullptr) return false;
    const NpcRecord* record = FindNpcRecordOf(game, npc);
    if (record == nullptr) return false;
    const uint32_t code = D2COMMON_Ord10802(item);
    for (uint32_t listed : kAlwaysListed)
        if (code == listed) return true;
    if (game->difficulty != 0)
        for (uint32_t potion : kListedAboveNormal)
            if (code == potion) return true;
    // Only the codes within the count are the record's; a negative count lists none.
    if (record->listedCodes != nullptr)
        for (int32_t i = 0; i < record->listedCodeCount; ++i)
            if (record->listedCodes[i] == code) return true;
    return false;
}

uint32_t PickUpListedItem(Unit* item, GameInstance* game, Unit* npc, Unit* player, uint32_t mode) {
    if (item == nullptr || game == nullptr || npc == nullptr || player == nullptr) return 0;
    constexpr uint32_t kStoreMode = 2;
    if (NpcRecord* record = FindNpcRecordOf(game, npc);
        record != nullptr && record->inUse != 0 && mode == kStoreMode &&
        ItemIsIn(item, FindStoreNode(record, StoreOwnerKey(game, npc, player))))
        return MrvnOut_D2GAME_OffBD920(npc, player, item, game, 1);
    if (IsListedItemCode(npc, game, item)) return 0;
    return MrvnOut_D2GAME_OffBD880(item, game, npc, 1);
}

uint32_t VendorPrice(Unit* player, uint32_t a, uint32_t b, uint32_t c, uint32_t npcClass, uint32_t kind) {
    if (player == nullptr || a == 0) return 0;
    if (IsMapLevel(UnitLevelId(player)) && npcClass == kMonsterClassGambler && kind == kVendorPriceKind) {
        // A reduction above 100 gives the price 0: never a negative price that would pay the buyer.
        const int32_t share = std::max(0, 100 - D2COMMON_GetUnitStat(player, kStatPriceReduction, 0));
        return static_cast<uint32_t>(ScalePercent(kSharedStorePrice, 100, share));
    }
    return MrvnOut_D2COMMON_GetItemPrice(player, a, b, c, npcClass, kind);
}

}   // namespace mrvn

using mrvn::FromHostWord;
using mrvn::GameInstance;
using mrvn::Unit;

void MRVN_STDCALL mrvn::StockPvpVendor(GameInstance* game, uint32_t value, Unit* player,
                                       mrvn::VendorStockState* state) {
    mrvn::StockPvp(game, value, player, state);
}

extern "C" uint32_t MRVN_STDCALL DropSpecialContainerItems(mrvn::NpcRecord* holder, uint32_t value,
                                                           mrvn::GameInstance* game, mrvn::Unit* npc) {
    return mrvn::StockSharedStore(holder, value, game, npc, &mrvn::NextRandom);
}

extern "C" uint32_t MRVN_STDCALL GetItemListOwnerValue(mrvn::Unit* player, mrvn::GameInstance* game, mrvn::Unit* npc) {
    return mrvn::ItemListOwnerValue(player, game, npc);
}

extern "C" uint32_t MRVN_STDCALL CanTakeListedItem(mrvn::Unit* player, mrvn::GameInstance* game, mrvn::Unit* npc,
                                                   mrvn::Unit* item, uint32_t flag) {
    return mrvn::MayTakeListedItem(player, game, npc, item, flag);
}

extern "C" uint32_t MRVN_STDCALL IsItemCodeListed(mrvn::Unit* npc, mrvn::GameInstance* game, mrvn::Unit* item) {
    return mrvn::IsListedItemCode(npc, game, item) ? 1 : 0;
}

extern "C" uint32_t MRVN_STDCALL HandleListedItemPickup(mrvn::Unit* item, mrvn::GameInstance* game, mrvn::Unit* npc,
                                                        mrvn::Unit* player, uint32_t mode) {
    return mrvn::PickUpListedItem(item, game, npc, player, mode);
}

extern "C" uint32_t MRVN_STDCALL AdjustVendorPrice(mrvn::Unit* player, uint32_t a, uint32_t b, uint32_t c,
                                                   uint32_t npcClass, uint32_t kind) {
    return mrvn::VendorPrice(player, a, b, c, npcClass, kind);
}

extern "C" uint32_t MRVN_STDCALL GuardedGameItemCall(uint32_t first, uint32_t second, uint32_t s1, uint32_t s2,
                                                     uint32_t s3, uint32_t s4, uint32_t s5) {
    if (first == 0 || s1 == 0) return 0;
    return MrvnOut_D2GAME_OffBEE30(mrvn::FromHostWord<mrvn::GameInstance>(first), second,
                                   mrvn::FromHostWord<mrvn::Unit>(s1), s2, s3, s4, s5);
}
