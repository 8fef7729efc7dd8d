// The type data of monsters, items, objects and missiles (unit +0x14).
#pragma once
#include "morvane/binding/records/Forward.h"
#include "morvane/binding/records/HostRecord.h"

namespace mrvn {

inline constexpr uint32_t kMonsterDataSize = 96;
inline constexpr uint32_t kItemDataSize = 128;
inline constexpr int kMonsterModifierSlots = 10;

inline constexpr uint8_t kMonsterFlagUnique = 0x8;
inline constexpr uint8_t kMonsterFlagNoMapLoot = 0x10;

#define MRVN_MONSTER_DATA_ROWS(X)                                   \
    X(classRecord, 0x00, MonsterClassRecord*)                       \
    X(classMissileOffset, 0x0E, uint8_t)                            \
    X(pickSeed, 0x14, int16_t)                                      \
    X(flags, 0x16, uint8_t)                                         \
    X(modifierIds, 0x1C, HostArray<uint8_t, kMonsterModifierSlots>) \
    X(bossNameId, 0x26, int16_t)                                    \
    X(aiControl, 0x28, MonsterAiControl*)                           \
    X(movement, 0x2C, MonsterMovement*)
MRVN_HOST_RECORD(MonsterData, kMonsterDataSize, MRVN_MONSTER_DATA_ROWS)

// The AI functions keep their per-monster state in +0x14 to +0x20; each
// function gives those fields its own meaning.
// What the host's plain monster spawn routine is handed (ten fields, the last 16-bit).
#define MRVN_MONSTER_SPAWN_RECORD_ROWS(X) \
    X(game, 0x00, GameInstance*)          \
    X(room, 0x04, Room*)                  \
    X(field08, 0x08, int32_t)             \
    X(classId, 0x0C, int32_t)             \
    X(mode, 0x10, int32_t)                \
    X(field14, 0x14, int32_t)             \
    X(x, 0x18, int32_t)                   \
    X(y, 0x1C, int32_t)                   \
    X(field20, 0x20, int32_t)             \
    X(flags, 0x24, uint16_t)
MRVN_HOST_RECORD(MonsterSpawnRecord, 0x26, MRVN_MONSTER_SPAWN_RECORD_ROWS)

#define MRVN_MONSTER_AI_CONTROL_ROWS(X) \
    X(flags, 0x08, uint32_t)            \
    X(targetId, 0x0C, int32_t)          \
    X(field10, 0x10, int32_t)           \
    X(state14, 0x14, int32_t)           \
    X(state18, 0x18, int32_t)           \
    X(state1C, 0x1C, int32_t)           \
    X(state20, 0x20, int32_t)           \
    X(hasOwner, 0x28, int32_t)          \
    X(ownerId, 0x2C, int32_t)           \
    X(ownerType, 0x30, int32_t)
MRVN_HOST_VIEW(MonsterAiControl, MRVN_MONSTER_AI_CONTROL_ROWS)

// The two points a patrolling unit walks between (its control record's
// +0x20 points at it): A at +0x0C/+0x10, B at +0x14/+0x18.
#define MRVN_AI_PATROL_ROUTE_ROWS(X) \
    X(ax, 0x0C, int32_t)             \
    X(ay, 0x10, int32_t)             \
    X(bx, 0x14, int32_t)             \
    X(by, 0x18, int32_t)
MRVN_HOST_VIEW(AiPatrolRoute, MRVN_AI_PATROL_ROUTE_ROWS)

// What the host prepares for one AI decision of a monster (a turn
// function's third value): the control record (monster data +0x28), the
// target, its distance, the can-strike test and the class record.
#define MRVN_MONSTER_AI_CONTEXT_ROWS(X)       \
    X(control, 0x00, MonsterAiControl*)       \
    X(target, 0x08, Unit*)                    \
    X(distance, 0x14, int32_t)                \
    X(inReach, 0x18, int32_t)                 \
    X(classRecord, 0x1C, MonsterClassRecord*) \
    X(petRules, 0x20, PetMoveRules*)
MRVN_HOST_VIEW(MonsterAiContext, MRVN_MONSTER_AI_CONTEXT_ROWS)

// The context's record for pets: bit 7 of its byte +0xF1 makes a pet run.
inline constexpr uint8_t kPetRunsFlag = 0x80;
#define MRVN_PET_MOVE_RULES_ROWS(X) X(flagsF1, 0xF1, uint8_t)
MRVN_HOST_VIEW(PetMoveRules, MRVN_PET_MOVE_RULES_ROWS)

// A request handed to the host's request routine (D2GAME_Off75E10): 32
// bytes, zeroed, then the kind, the unit, the target and the byte at +0x15.
inline constexpr uint32_t kHostRequestSize = 32;
#define MRVN_HOST_REQUEST_ROWS(X) \
    X(kind, 0x00, int32_t)        \
    X(unit, 0x04, Unit*)          \
    X(target, 0x08, Unit*)        \
    X(byte15, 0x15, uint8_t)
MRVN_HOST_RECORD(HostRequest, kHostRequestSize, MRVN_HOST_REQUEST_ROWS)

// A player's entry for its hireling (D2GAME_Off96570) and the hireling
// table's record (D2COMMON_Ord11156): the skill it casts and that skill's mode.
#define MRVN_HIRELING_ENTRY_ROWS(X) X(hirelingId, 0x08, int32_t)
MRVN_HOST_VIEW(HirelingEntry, MRVN_HIRELING_ENTRY_ROWS)
#define MRVN_HIRELING_RECORD_ROWS(X) \
    X(skill, 0x78, int32_t)          \
    X(secondSkill, 0x80, int32_t)    \
    X(skillMode, 0xC0, uint8_t)      \
    X(secondSkillMode, 0xC2, uint8_t)
MRVN_HOST_VIEW(HirelingRecord, MRVN_HIRELING_RECORD_ROWS)

#define MRVN_MONSTER_MOVEMENT_ROWS(X) \
    X(field18, 0x18, int32_t)         \
    X(field1C, 0x1C, int32_t)         \
    X(field20, 0x20, int32_t)
MRVN_HOST_VIEW(MonsterMovement, MRVN_MONSTER_MOVEMENT_ROWS)

// A unit's list of special commands, {count, entries}, and its 12-byte
// entries (the command kind first). Where the list hangs is the reading of
// MonsterCommandListOf (morvane/rules/PetCommandHooks.h).
inline constexpr uint32_t kMonsterCommandEntrySize = 12;
#define MRVN_MONSTER_COMMAND_ENTRY_ROWS(X) X(kind, 0x00, int32_t)
MRVN_HOST_RECORD(MonsterCommandEntry, kMonsterCommandEntrySize, MRVN_MONSTER_COMMAND_ENTRY_ROWS)
#define MRVN_MONSTER_COMMAND_LIST_ROWS(X) \
    X(count, 0x00, int32_t)               \
    X(entries, 0x04, MonsterCommandEntry*)
MRVN_HOST_VIEW(MonsterCommandList, MRVN_MONSTER_COMMAND_LIST_ROWS)
// The holder's type data as far as the command list goes (+0x38).
#define MRVN_COMMAND_HOLDER_DATA_ROWS(X) X(commandList, 0x38, MonsterCommandList*)
MRVN_HOST_VIEW(CommandHolderData, MRVN_COMMAND_HOLDER_DATA_ROWS)

inline constexpr uint8_t kItemPageInventory = 0;
inline constexpr uint8_t kItemPageBelt = 2;
inline constexpr uint8_t kItemPageCube = 3;
inline constexpr uint8_t kItemPageEquipped = 0xFF;
inline constexpr int32_t kItemPropertiesWritten = 352;

#define MRVN_ITEM_DATA_ROWS(X)       \
    X(quality, 0x00, int32_t)        \
    X(allocationMark, 0x0C, int32_t) \
    X(field14, 0x14, int32_t)        \
    X(propertiesMark, 0x28, int32_t) \
    X(itemLevel, 0x2C, int32_t)      \
    X(bodyLocation, 0x44, uint8_t)   \
    X(storagePage, 0x45, uint8_t)    \
    X(holder, 0x5C, Inventory*)      \
    X(updateValue, 0x70, int32_t)    \
    X(allocatedTo, 0x7C, int32_t)
MRVN_HOST_RECORD(ItemData, kItemDataSize, MRVN_ITEM_DATA_ROWS)

// A vendor's store as the host lists it for an NPC record: the store's
// inventory, the owner key (a player's unit id, or kSharedStoreOwner for the
// store every player of the game sees) and the next node. Own code allocates
// these from the game's pool and pushes them in front of the record's list.
inline constexpr int32_t kSharedStoreOwner = -1;
#define MRVN_STORE_NODE_ROWS(X) \
    X(store, 0x00, Inventory*)  \
    X(ownerKey, 0x04, int32_t)  \
    X(next, 0x08, StoreNode*)
MRVN_HOST_RECORD(StoreNode, 12, MRVN_STORE_NODE_ROWS)

// The game's record of an NPC class (D2GAME_FindNpcRecord): its first store
// node (non-null when it trades), whether it is in use, and the item codes
// it lists (four characters each) with their count.
#define MRVN_NPC_RECORD_ROWS(X)           \
    X(trade, 0x08, int32_t)               \
    X(storeNodes, 0x08, StoreNode*)       \
    X(inUse, 0x0C, int32_t)               \
    X(listedCodes, 0x34, const uint32_t*) \
    X(listedCodeCount, 0x38, int32_t)
MRVN_HOST_VIEW(NpcRecord, MRVN_NPC_RECORD_ROWS)

// What the host answers for a player trading with an NPC (D2GAME_Off8F6C0):
// its byte +4 is non-zero while the trade is open (the meaning of the byte
// is not confirmed against the host).
#define MRVN_NPC_TRADE_ROWS(X) X(open, 0x04, uint8_t)
MRVN_HOST_VIEW(NpcTrade, MRVN_NPC_TRADE_ROWS)

// The state record a store request hands the host's stock routine
// (D2GAME_OffBF2E0): byte +7 marks the PvP stock, dword +8 the tick count of
// the request that gave it. The other bytes are the host's.
#define MRVN_VENDOR_STOCK_STATE_ROWS(X) \
    X(pvpStock, 0x07, uint8_t)          \
    X(requestTime, 0x08, uint32_t)
MRVN_HOST_VIEW(VendorStockState, MRVN_VENDOR_STOCK_STATE_ROWS)

#define MRVN_OBJECT_DATA_ROWS(X)             \
    X(classRecord, 0x00, ObjectClassRecord*) \
    X(targetLevel, 0x04, uint8_t)
MRVN_HOST_VIEW(ObjectData, MRVN_OBJECT_DATA_ROWS)

// The class record starts with the object's name, zero-terminated. Players
// within the trigger range (+1) set it off; a trigger kind above 1 hands the
// trigger to the host. Both words are the mod's reading of the record, as is
// the byte +0xDD: the frames until an operated notice object is ready again.
#define MRVN_OBJECT_CLASS_RECORD_ROWS(X) \
    X(nameStart, 0x00, char)             \
    X(operateDelay, 0xDD, uint8_t)       \
    X(triggerRange, 0x178, int32_t)      \
    X(triggerKind, 0x19C, int32_t)
MRVN_HOST_VIEW(ObjectClassRecord, MRVN_OBJECT_CLASS_RECORD_ROWS)
inline const char* ObjectClassName(const ObjectClassRecord* record) { return &record->nameStart; }

#define MRVN_MISSILE_DATA_ROWS(X) \
    X(skillId, 0x0A, int16_t)     \
    X(skillLevel, 0x0C, int16_t)
MRVN_HOST_VIEW(MissileData, MRVN_MISSILE_DATA_ROWS)

// A client missile's own record (client unit +0x54) and the record it points
// at (+0x30), whose three values a missile made by a client hit takes from
// the hit's record. Only these fields are the mod's; the layout is the host's.
#define MRVN_CLIENT_MISSILE_PARAMETERS_ROWS(X) X(values, 0x10, HostArray<int32_t, 3>)
MRVN_HOST_VIEW(ClientMissileParameters, MRVN_CLIENT_MISSILE_PARAMETERS_ROWS)
#define MRVN_CLIENT_MISSILE_RECORD_ROWS(X) X(parameters, 0x30, ClientMissileParameters*)
MRVN_HOST_VIEW(ClientMissileRecord, MRVN_CLIENT_MISSILE_RECORD_ROWS)

}   // namespace mrvn
