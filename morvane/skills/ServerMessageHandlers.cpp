// The server's handlers of the client's requests that the mod takes over in
// the host's handler table. Each receives the game and the sending player in
// the fast-call registers and the message with its size on the stack, and
// answers with the host's codes: 0 or 1 handled, 2 refused, 3 no game or
// player. A client may send anything: a sender that is not a player of the
// game, a message shorter than its layout, an index or value out of range, or
// a unit that is not the sender's own is refused with the handler's refusal
// code before any host routine acts, with one log line naming the handler
// and the sender.
#include <algorithm>

#include <spdlog/spdlog.h>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/functions/ItemDrops.h"
#include "morvane/rules/ItemRoutineForwards.h"
#include "morvane/rules/PlayerUnitSlots.h"
#include "morvane/shared/CustomMessages.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/skills/MessageHandlers.h"
#include "morvane/skills/RequestSender.h"

namespace mrvn {

namespace {

constexpr int32_t kHandled = 1;
constexpr int32_t kRefused = 2;
constexpr int32_t kNoGameOrPlayer = 3;

constexpr int32_t kDefaultSkillCap = 20;
constexpr int32_t kNpcMapType = 18;

constexpr uint8_t kStashPage = 4;

constexpr uint32_t kItemFlagNew1 = 0x1;
constexpr uint32_t kItemFlagNew80000 = 0x80000;
constexpr uint32_t kItemMark80 = 0x80;
constexpr uint32_t kItemMarkSource = 0x100000;

template <class Message>
const Message& As(const uint8_t* bytes) {
    return *reinterpret_cast<const Message*>(bytes);
}

ClientRecord* ClientOf(Unit* player) {
    PlayerData* data = PlayerDataOf(player);
    return data != nullptr ? data->client : nullptr;
}

int32_t Quantity(Unit* item) { return D2COMMON_GetUnitStat(item, kStatQuantity, 0); }

void SetQuantity(Unit* player, Unit* item, int32_t quantity) {
    D2COMMON_SetUnitStat(item, kStatQuantity, quantity, 0);
    MrvnOut_D2GAME_SendUnitStatUpdate(item, 0, ClientOf(player), 1, kStatQuantity, static_cast<uint32_t>(quantity));
}

// ---- split stack -----------------------------------------------------------------------

struct Split {
    GameInstance* game;
    Unit* player;
    Unit* item;
    Inventory* inventory;
    int32_t x, y, gridCode, page;
    bool onCursor;   // the sender's cursor item, in no grid
};

// The class of the converted item, and whether it gets quantity 1; false when
// the item is neither a stack nor a single.
bool ConvertedClass(Unit* item, int32_t* itemClass, bool* quantityOne) {
    *itemClass = item->classId;
    *quantityOne = true;
    if (IsItemStack(item)) {
        const int32_t single = GetSingleItemIndexOfStack(item);
        if (single >= 0) {
            *itemClass = single;
            *quantityOne = false;
        }
        return true;
    }
    if (IsStackableSingleItem(item)) {
        const int32_t stack = GetStackItemIndexOfSingle(item);
        if (stack >= 0) *itemClass = stack;
        return true;
    }
    return false;
}

// A new item of the class, made from the source, with the request's page;
// null when the host could not make it.
Unit* CreateFromSource(const Split& s, int32_t itemClass) {
    const ItemData* data = ItemDataOf(s.item);
    ItemCreateRecord record = NewItemCreateRecord(s.game, s.player, itemClass, data != nullptr ? data->itemLevel : 0,
                                                  data != nullptr ? data->quality : 0);
    Unit* created = D2GAME_CreateItem(s.game, &record, 0);
    if (created != nullptr) D2COMMON_SetItemInvPage(created, s.page);
    return created;
}

// The steps after a new item took its cells: into the game, flagged new,
// and into the player's inventory.
void CompleteNewItem(const Split& s, Unit* created, bool quantityOne, bool markSource) {
    MrvnOut_D2GAME_OffE0310(s.game, created);
    D2COMMON_SetItemFlag(created, kItemFlagNew1, 1);
    D2COMMON_SetItemFlag(created, kItemFlagNew80000, 1);
    D2COMMON_Ord10892(created, kItemMark80, 1);
    if (quantityOne) D2COMMON_SetUnitStat(created, kStatQuantity, 1, 0);
    D2COMMON_RefreshUnit(created);
    if (markSource) D2COMMON_Ord10892(s.item, kItemMarkSource, 1);
    D2COMMON_Ord10405(s.inventory, created, 1);
    D2COMMON_Ord10201(s.player, 1);
    D2COMMON_Ord10050(s.inventory, created);
}

// Creates the new item of the class at the request's cell and puts it into
// the player's inventory; false when it is not made or does not fit there.
// Whether it fits is known only once it is made (a converted class has its
// own footprint): one that does not fit goes back to the host's routine that
// frees an item never placed, so no request leaves an item in the game.
bool CreateAndPlace(const Split& s, int32_t itemClass, bool quantityOne, bool markSource) {
    Unit* created = CreateFromSource(s, itemClass);
    if (created == nullptr) return false;
    if (D2COMMON_CanPlaceItemAt(s.inventory, created, s.x, s.y, s.gridCode, 0, s.page) == 0) {
        D2GAME_OffE20A0(s.game, created);
        return false;
    }
    CompleteNewItem(s, created, quantityOne, markSource);
    return true;
}

constexpr const char* kSplitName = "HandleSplitStackRequest";

// Returns 0 for the refusals of a free cell (each logged), 1 otherwise.
int32_t SplitOntoFreeCell(const Split& s, int32_t quantity, bool convert) {
    if (quantity <= 1 && !convert) {
        LogRefusedRequest(kSplitName, s.player, "nothing to split off onto a free cell at quantity", quantity);
        return 0;
    }
    int32_t itemClass = s.item->classId;
    bool quantityOne = true;
    const bool stack = IsItemStack(s.item);
    const bool single = IsStackableSingleItem(s.item);
    if (convert && !ConvertedClass(s.item, &itemClass, &quantityOne)) {
        LogRefusedRequest(kSplitName, s.player, "conversion of an item that is neither stack nor single",
                          s.item->classId);
        return 0;
    }
    if (!CreateAndPlace(s, itemClass, quantityOne, true)) return kHandled;
    if (single || (stack && convert && quantity <= 1)) {
        CallGameItemRoutineD39B0(s.game, s.player, s.item);
    } else {
        // A cursor item is in no grid: only its quantity changes.
        if (!s.onCursor) D2COMMON_Ord10050(s.inventory, s.item);
        SetQuantity(s.player, s.item, quantity - 1);
    }
    return kHandled;
}

// The item clicked onto itself becomes its other form in place. The other
// form has its own footprint, so whether it fits is decided before the
// source is lost: the source leaves its grid (ordinal 10646), the new item
// is tried in the cells it left with the host's cell test (ordinal 11148),
// and a new item that does not fit is freed while the source goes back to
// its own cell (CanPlaceItemAt). Only a fitting one is placed, after the
// source is removed, in the host's own order.
int32_t SplitOntoItself(const Split& s, int32_t quantity) {
    if (quantity > 1) return kHandled;
    int32_t itemClass = 0;
    bool quantityOne = true;
    if (!ConvertedClass(s.item, &itemClass, &quantityOne)) {
        LogRefusedRequest(kSplitName, s.player, "item onto itself that is neither stack nor single", s.item->classId);
        return 0;
    }
    if (s.item->path == nullptr) return kHandled;
    const int32_t fromX = s.item->path->staticX, fromY = s.item->path->staticY;
    D2COMMON_Ord10646(s.inventory, s.item);
    Unit* created = CreateFromSource(s, itemClass);
    Unit* occupant = nullptr;
    int32_t spare = 0;
    if (created == nullptr ||
        D2COMMON_Ord11148(s.inventory, created, s.x, s.y, s.gridCode, &occupant, &spare, s.page) == 0) {
        if (created != nullptr) D2GAME_OffE20A0(s.game, created);
        if (D2COMMON_CanPlaceItemAt(s.inventory, s.item, fromX, fromY, s.gridCode, 0, s.page) == 0)
            spdlog::error("{}: item {} did not go back to its cell", kSplitName, s.item->unitId);
        return kHandled;
    }
    CallGameItemRoutineD39B0(s.game, s.player, s.item);
    if (D2COMMON_CanPlaceItemAt(s.inventory, created, s.x, s.y, s.gridCode, 0, s.page) == 0) {
        // The cells were free a moment ago: only a host that changed them
        // between the two calls gets here.
        spdlog::error("{}: converted item {} found no cell", kSplitName, created->unitId);
        D2GAME_OffE20A0(s.game, created);
        return kHandled;
    }
    CompleteNewItem(s, created, quantityOne, false);   // the source is gone: nothing to mark
    return kHandled;
}

void SplitOntoOtherItem(const Split& s, Unit* occupant, int32_t quantity) {
    if (D2COMMON_Ord10048(occupant) == 0 || occupant->classId != s.item->classId) return;
    const int32_t held = Quantity(occupant);
    if (held >= D2COMMON_Ord10463(occupant)) return;
    // The removed source gets no update: it no longer exists.
    if (quantity <= 1)
        CallGameItemRoutineD39B0(s.game, s.player, s.item);
    else
        SetQuantity(s.player, s.item, quantity - 1);
    SetQuantity(s.player, occupant, held + 1);
}

int32_t GridCodeOfPage(uint8_t page) { return page == kStashPage ? 12 : page == kItemPageCube ? 9 : 0; }

}   // namespace

int32_t MRVN_FASTCALL HandleSplitStackRequest(GameInstance* game, Unit* player, const uint8_t* message, uint32_t size) {
    constexpr const char* kName = kSplitName;
    if (!IsPlayerOfGame(game, player)) {
        LogRefusedRequest(kName, player, "sender is not a player of the game");
        return 0;
    }
    if (size < sizeof(SplitStackRequest)) {
        LogRefusedRequest(kName, player, "size", size);
        return 0;
    }
    const auto& msg = As<SplitStackRequest>(message);
    if (msg.page != kItemPageInventory && msg.page != kItemPageCube && msg.page != kStashPage) {
        LogRefusedRequest(kName, player, "inventory page", msg.page);
        return 0;
    }
    // The source is where the request says: the sender's cursor item, looked
    // up as such, or an item of the sender's inventory (found by its walk,
    // never any unit of the game with the id) on the request's page. An item
    // worn, in the belt, on another page or in the stash store is not split.
    bool onCursor = false;
    Unit* item = FindCursorItem(player, msg.itemId);
    if (item != nullptr) {
        onCursor = true;
    } else {
        item = FindOwnInventoryItem(player, msg.itemId);
        if (item == nullptr) {
            LogRefusedRequest(kName, player, "item not in the sender's inventory", msg.itemId);
            return 0;
        }
        if (ItemDataOf(item)->storagePage != msg.page) {
            LogRefusedRequest(kName, player, "item not on the requested page, but on", ItemDataOf(item)->storagePage);
            return 0;
        }
    }
    if (msg.page == kStashPage && !IsStashInReach(game, player)) {
        LogRefusedRequest(kName, player, "stash out of reach", msg.itemId);
        return 0;
    }
    if (MrvnOut_D2GAME_OffCCE20(game, msg.itemId, player) != 0) return kHandled;

    const int32_t quantity = Quantity(item);
    const bool single = IsStackableSingleItem(item);
    if (!single && !IsItemStack(item) && !IsNormalQuantityItem(item)) return kHandled;
    // A stack or a quantity item holds at least one: one at 0 would give a
    // unit it does not have (onto its class, or converted into a new item).
    // A stackable single has no quantity.
    if (!single && quantity < 1) {
        LogRefusedRequest(kName, player, "source item holds less than one unit, quantity", quantity);
        return 0;
    }

    const Split s{game, player, item, player->inventory, msg.x, msg.y, GridCodeOfPage(msg.page), msg.page, onCursor};
    Unit* occupant = nullptr;
    int32_t spare = 0;
    const int32_t free = D2COMMON_Ord11148(s.inventory, item, s.x, s.y, s.gridCode, &occupant, &spare, s.page);
    if (free == 0 && occupant != nullptr && occupant != item && !HoldsInInventory(player, occupant)) {
        LogRefusedRequest(kName, player, "occupant not in the sender's inventory", occupant->unitId);
        return 0;
    }
    if (free != 0) {
        if (SplitOntoFreeCell(s, quantity, msg.convert != 0) == 0) return 0;
    } else if (occupant == item) {
        if (SplitOntoItself(s, quantity) == 0) return 0;
    } else if (occupant != nullptr) {
        SplitOntoOtherItem(s, occupant, quantity);
    }
    D2COMMON_Ord10201(player, 1);
    return kHandled;
}

// The host's own handler does the work; it gets only a sender of this game
// and a message of the size the table registers.
int32_t MRVN_FASTCALL HandleClientMsg2E(GameInstance* game, Unit* player, const uint8_t* message, uint32_t size) {
    constexpr const char* kName = "HandleClientMsg2E";
    if (game == nullptr || player == nullptr) return kNoGameOrPlayer;
    if (!IsPlayerOfGame(game, player)) {
        LogRefusedRequest(kName, player, "sender is not a player of the game");
        return kRefused;
    }
    if (message == nullptr || size != kClientMsg2ESize) {
        LogRefusedRequest(kName, player, "size", size);
        return kRefused;
    }
    return D2GAME_HandleClientPacket2E(game, player, message, size);
}

// ---- skill points ------------------------------------------------------------------------

namespace {

void SendSkillRefusal(Unit* player) {
    if (player->type != kUnitPlayer) return;
    MrvnOut_D2GAME_Off8D5F0(ClientOf(player), 0, player, 1, 0);
}

}   // namespace

int32_t MRVN_FASTCALL HandleSkillPointRequest(GameInstance* game, Unit* player, const uint8_t* message, uint32_t size) {
    constexpr const char* kName = "HandleSkillPointRequest";
    if (game == nullptr || player == nullptr) return kNoGameOrPlayer;
    if (!IsPlayerOfGame(game, player)) {
        LogRefusedRequest(kName, player, "sender is not a player of the game");
        return kRefused;
    }
    if (size < kHostSkillPointRequestSize) {
        LogRefusedRequest(kName, player, "size", size);
        return kRefused;
    }
    const auto& msg = As<SkillPointRequest>(message);
    const int32_t skillId = msg.skillId;
    const SkillRecord* record = GetSkillRecord(skillId);
    if (record == nullptr) {
        LogRefusedRequest(kName, player, "skill", skillId);
        return kRefused;
    }
    const int32_t admission = static_cast<int32_t>(MrvnOut_D2GAME_OffCB610(player, skillId));
    if (admission != 0) {
        if (admission == kRefused) SendSkillRefusal(player);
        return admission;
    }
    int32_t current = 0;
    int32_t cap = kDefaultSkillCap;
    if (UnitSkill* skill = D2COMMON_Ord10708(player, skillId, -1)) {
        current = D2COMMON_GetSkillLevel(player, skill, 0);
        cap = static_cast<int32_t>(MrvnOut_D2GAME_Off1740(skillId));
    }
    if (current >= cap) {
        SendSkillRefusal(player);
        return kRefused;
    }
    int32_t count = size >= sizeof(SkillPointRequest) ? msg.count : 1;
    count = std::min(count, D2COMMON_GetUnitStat(player, kStatLevel, 0) + 1 - record->requiredLevel - current);
    if (current + count >= cap) count = cap - current;
    count = std::min(count, D2COMMON_GetUnitStat(player, kStatUnspentSkillPoints, 0));
    if (count <= 0) return kRefused;
    for (int32_t i = 0; i < count; ++i)
        if (MrvnOut_D2GAME_Off9FAE0(skillId, player) == 0) return kRefused;
    D2COMMON_Ord10418(player);
    if (player->type == kUnitPlayer) D2GAME_Off96FA0(player->game, player);
    return kHandled;
}

// ---- NPC trade refresh -------------------------------------------------------------------

int32_t MRVN_FASTCALL HandleNpcInteractRequest(GameInstance* game, Unit* player, const uint8_t* message,
                                               uint32_t size) {
    constexpr const char* kName = "HandleNpcInteractRequest";
    if (!IsPlayerOfGame(game, player)) {
        LogRefusedRequest(kName, player, "sender is not a player of the game");
        return 0;
    }
    if (size < sizeof(NpcInteractRequest)) {
        LogRefusedRequest(kName, player, "size", size);
        return 0;
    }
    const auto& msg = As<NpcInteractRequest>(message);
    if (player->interactFlag == 0 || player->interactUnitType != kUnitMonster ||
        static_cast<uint32_t>(player->interactUnitId) != msg.npcId) {
        LogRefusedRequest(kName, player, "not interacting with NPC", msg.npcId);
        return 0;
    }
    auto* npc = reinterpret_cast<Unit*>(MrvnOut_D2GAME_FindUnit(game, msg.npcId, kUnitMonster));
    if (npc == nullptr || npc->type != kUnitMonster || npc->game != game) {
        LogRefusedRequest(kName, player, "no NPC of the game with id", msg.npcId);
        return 0;
    }
    if (!IsAliveMonster(npc)) {
        LogRefusedRequest(kName, player, "NPC not alive", msg.npcId);
        return 0;
    }
    // In the sender's act and level, and near: a unit of another act may
    // stand at the same coordinates.
    if (!IsBeside(player, npc)) {
        LogRefusedRequest(kName, player, "NPC out of reach", msg.npcId);
        return 0;
    }
    if (IsMapLevel(UnitLevelId(npc)) && game->mapType == kNpcMapType) return 0;
    int32_t found = 0;
    auto* record =
        reinterpret_cast<NpcRecord*>(MrvnOut_D2GAME_FindNpcRecord(&found, game, static_cast<uint32_t>(npc->classId)));
    if (record == nullptr || record->trade == 0) {
        LogRefusedRequest(kName, player, "no trading NPC record for class", npc->classId);
        return 0;
    }
    MrvnOut_D2GAME_Off8F620(npc, game, player);
    MrvnOut_D2GAME_OffBE2A0(record, player, game, npc);
    D2COMMON_Ord10201(npc, 1);
    MrvnOut_D2GAME_OffBF810(npc, game, player, 1, 1);
    return 0;
}

// ---- player options --------------------------------------------------------------------

namespace {

// The values each kind may carry: the aura mask's bits, or a switch.
bool IsOptionValueInRange(uint32_t kind, uint32_t value) {
    switch (kind) {
        case kPlayerOptionAuras: return (value & ~kPlayerOptionAuraBits) == 0;
        case kPlayerOptionDps:
        case kPlayerOptionEquipmentLock: return value <= 1;
        default: return false;
    }
}

}   // namespace

int32_t MRVN_FASTCALL HandlePlayerOptionRequest(GameInstance* game, Unit* player, const uint8_t* message,
                                                uint32_t size) {
    constexpr const char* kName = "HandlePlayerOptionRequest";
    if (!IsPlayerOfGame(game, player)) {
        LogRefusedRequest(kName, player, "sender is not a player of the game");
        return 0;
    }
    if (size < sizeof(PlayerOptionRequest)) {
        LogRefusedRequest(kName, player, "size", size);
        return 0;
    }
    const auto& msg = As<PlayerOptionRequest>(message);
    if (msg.kind > kPlayerOptionEquipmentLock) {
        LogRefusedRequest(kName, player, "kind", msg.kind);
        return 0;
    }
    if (!IsOptionValueInRange(msg.kind, msg.value)) {
        LogRefusedRequest(kName, player, "value", msg.value);
        return 0;
    }
    PlayerData* data = PlayerDataOf(player);
    switch (msg.kind) {
        case kPlayerOptionAuras:
            data->chosenAuras = msg.value;
            RefreshPlayerAuraState(player);
            break;
        case kPlayerOptionDps: SwitchDamageMeter(data, msg.value != 0); break;
        case kPlayerOptionEquipmentLock: data->equipmentLock = static_cast<int32_t>(msg.value); break;
        default: break;
    }
    return 0;
}

// ---- the path target forward -----------------------------------------------------------

void MRVN_FASTCALL SetPathTargetAndForward(void* first, Unit* unit, int32_t value, int32_t x, int32_t y) {
    if (first == nullptr || unit == nullptr) return;
    D2COMMON_SetPathTargetPosition(unit->path, x, y);
    MrvnOut_D2GAME_Off78610(unit, static_cast<uint32_t>(value), first);
}

}   // namespace mrvn
