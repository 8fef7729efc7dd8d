// Pets, hirelings and monster spawns through the host's routines.
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/shared/CustomMessages.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/ItemFunctions.h"

namespace mrvn {

namespace {

// Index of the hireling pet list. DismissPlayerPets passes 1 for both trailing arguments of the
// dismiss routine only on this list, and 0 on every other list.
constexpr int32_t kHirelingPetType = 7;
constexpr int32_t kPetType3 = 3;
constexpr int32_t kModeExcludingPets = 12;   // as the pet routines test it for players
constexpr uint16_t kSpawnPlain = 0;
constexpr uint16_t kSpawnFlagged = 0x40;

// A player's pet lists, or null: only a player outside mode 12 has them.
PetListHead* PetListsOf(Unit* player) {
    // Null for a unit without player data and for a player in mode 12. Callers then treat the
    // player as having no pet lists at all.
    PlayerData* data = PlayerDataOf(player);
    if (data == nullptr || player->mode == kModeExcludingPets) return nullptr;
    return data->petLists;
}

}   // namespace

int32_t PetTypeCount() {
    const DataTables* tables = GameDataTables();
    // This is 0 when the tables or their pet-type array are missing, so the pet loops below then
    // run zero times.
    return tables == nullptr || tables->petTypes == nullptr ? 0 : tables->petTypeCount;
}

// Hands each pet list to the host's dismiss routine and counts the lists handed over, not the pets
// in them. For example, with 8 pet types and includeType3 false, the lists handed over are 0, 1,
// 2, 4, 5, 6 and 7, and the function returns 7. List 7 gets arguments (1, 1) and the others get
// (0, 0). The lists array must hold PetTypeCount() entries.
int32_t DismissPlayerPets(GameInstance* game, Unit* player, bool includeType3) {
    PetListHead* lists = PetListsOf(player);
    if (lists == nullptr) return 0;
    int32_t count = 0;
    for (int32_t i = 0; i < PetTypeCount(); ++i) {
        if (i == kPetType3 && !includeType3) continue;
        const uint32_t hireling = i == kHirelingPetType ? 1 : 0;
        MrvnOut_D2GAME_Off97420(game, player, &lists[i], hireling, hireling);
        ++count;
    }
    return count;
}

// Unlike PetListsOf, this refuses dying and dead players rather than mode 12, and it needs a
// record for pet type 3. It returns true once the routine has been called.
bool DismissPetsOfType3(GameInstance* game, Unit* player) {
    PlayerData* data = PlayerDataOf(player);
    if (data == nullptr || data->petLists == nullptr) return false;
    if (player->mode == kPlayerModeDying || player->mode == kPlayerModeDead) return false;
    if (PetTypeRecordAt(GameDataTables(), kPetType3) == nullptr) return false;
    MrvnOut_D2GAME_Off97420(game, player, &data->petLists[kPetType3], 0, 0);
    return true;
}

Unit* FindPlayerHireling(GameInstance* game, Unit* player) {
    PetListHead* lists = PetListsOf(player);
    if (lists == nullptr || PetTypeRecordAt(GameDataTables(), kHirelingPetType) == nullptr) return nullptr;
    // Walks the hireling list and resolves each node's unit id as a monster in this game. It
    // returns the first one of a hireling class, or null when none qualifies.
    for (PetNode* node = lists[kHirelingPetType].first; node != nullptr; node = node->next) {
        Unit* pet = FindGameUnit(game, node->unitId, kUnitMonster);
        if (IsHirelingClass(pet)) return pet;
    }
    return nullptr;
}

void DropCursorItem(GameInstance* game, Unit* player) {
    PlayerData* data = PlayerDataOf(player);
    if (game == nullptr || data == nullptr || player->inventory == nullptr) return;
    // The item that Ord11017 returns for the player's inventory is the one dropped. Nothing
    // happens without it, without a room for the player or without a client.
    Unit* item = D2COMMON_Ord11017(player->inventory);
    if (item == nullptr || D2COMMON_GetUnitRoom(player) == nullptr || data->client == nullptr) return;
    if (ItemData* itemData = ItemDataOf(item)) itemData->field14 = 0;
    // The drop is sent as a request to the packet-17 handler, carrying only the item's id.
    // Ord10466 then resets the inventory's slot with 0.
    DropCursorItemRequest request{};
    request.id = kDropCursorItemRequestId;
    request.itemId = static_cast<uint32_t>(item->unitId);
    InvokeServerPacket17Handler(game, player, &request);
    D2COMMON_Ord10466(player->inventory, 0);
}

bool DropHirelingEquipment(GameInstance* game, Unit* player) {
    Unit* hireling = FindPlayerHireling(game, player);
    if (hireling == nullptr || hireling->inventory == nullptr) return false;
    // interactFlag is cleared for the whole drop sequence and restored afterwards, so the player's
    // value is the same on return.
    const int16_t interaction = player->interactFlag;
    player->interactFlag = 0;
    // A cursor item the player already held is dropped first, before any hireling item is moved.
    DropCursorItem(game, player);
    for (Unit* item = D2COMMON_GetFirstInventoryItem(hireling->inventory); item != nullptr;) {
        // Taken before the host moves the item out of the hireling's inventory.
        Unit* next = D2COMMON_GetNextInventoryItem(item);
        // Only items with a nonzero active body location are moved to the player and dropped. The
        // function returns true even when no item moved.
        if (const int32_t location = GetActiveBodyLocation(item); location != 0) {
            MrvnOut_D2GAME_OffCECE0(static_cast<uint32_t>(location), hireling, game, player);
            DropCursorItem(game, player);
        }
        item = next;
    }
    player->interactFlag = interaction;
    return true;
}

namespace {

Unit* Spawn(GameInstance* game, Room* room, int32_t x, int32_t y, int32_t monsterClass, uint16_t flags) {
    // Rejects a missing game or room and any coordinate of 0 or below. The record is filled with
    // mode 8, field20 -1 and the given flags, and the host spawn routine returns the unit or null.
    if (game == nullptr || room == nullptr || x <= 0 || y <= 0) return nullptr;
    MonsterSpawnRecord record{};
    record.game = game;
    record.room = room;
    record.field08 = 0;
    record.classId = monsterClass;
    record.mode = 8;
    record.field14 = 0;
    record.x = x;
    record.y = y;
    record.field20 = -1;
    record.flags = flags;
    return HostCall<Unit * MRVN_FASTCALL(MonsterSpawnRecord*)>(D2GAME_OffEEF10)(&record);
}

// The settings both flagged spawns make: an AI record that names the monster
// and the game, and the monster-data flags.
void MarkSpawned(GameInstance* game, Unit* monster, uint8_t dataFlags) {
    MonsterData* data = MonsterDataOf(monster);
    if (data == nullptr) return;
    // The AI record is changed only if the monster has one: bit 0x1 is set, targetId becomes the
    // monster's own id, and hasOwner takes HostWord(game). The data flags are ORed in either way.
    if (MonsterAiControl* ai = data->aiControl) {
        ai->flags |= 0x1;
        ai->targetId = monster->unitId;
        ai->field10 = 1;
        ai->hasOwner = static_cast<int32_t>(HostWord(game));
    }
    data->flags |= dataFlags;
}

// The room value that Ord10310 returns is passed to both placement routines below.
uint32_t RoomValue(Room* room) { return HostCall<uint32_t MRVN_STDCALL(Room*)>(D2COMMON_Ord10310)(room); }

void PlaceSpawned(GameInstance* game, Room* room, Unit* monster) {
    MrvnOut_D2GAME_Off248A0(1, RoomValue(room), monster, game, room, 3, 6);
}

}   // namespace

Unit* SpawnMonsterPlain(GameInstance* game, Room* room, int32_t x, int32_t y, int32_t monsterClass) {
    return Spawn(game, room, x, y, monsterClass, kSpawnPlain);
}

Unit* SpawnMonsterFlags18(GameInstance* game, Room* room, int32_t x, int32_t y, int32_t monsterClass) {
    // Order: spawn with flag 0x40, mark with data flags 0x9, call 23CA0 with argument 0, then
    // place. The result is null only when the spawn fails.
    Unit* monster = Spawn(game, room, x, y, monsterClass, kSpawnFlagged);
    if (monster == nullptr) return nullptr;
    MarkSpawned(game, monster, 0x1 | 0x8);
    HostCall<void MRVN_FASTCALL(GameInstance*, Unit*, int32_t)>(D2GAME_Off23CA0)(game, monster, 0);
    PlaceSpawned(game, room, monster);
    return monster;
}

Unit* SpawnMonsterFlags148(GameInstance* game, Room* room, int32_t x, int32_t y, int32_t monsterClass) {
    Unit* monster = Spawn(game, room, x, y, monsterClass, kSpawnFlagged);
    if (monster == nullptr) return nullptr;
    MarkSpawned(game, monster, 0x1 | 0x4 | 0x8);
    // Spawns like the variant above but with data flags 0xD. The value 23AE0 returns for the
    // monster goes to 22920 before placing, and 47880 runs with the room value after placing.
    const uint32_t value = MrvnOut_D2GAME_Off23AE0(game, monster);
    MrvnOut_D2GAME_Off22920(monster, value);
    PlaceSpawned(game, room, monster);
    MrvnOut_D2GAME_Off47880(game, monster, RoomValue(room));
    return monster;
}

}   // namespace mrvn
