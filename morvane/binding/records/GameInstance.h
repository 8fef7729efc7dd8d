// The host's game record, with the mod's area from byte 7,668 (+0x1DF4) on,
// and the client record and room that hang from games and players.
#pragma once
#include "morvane/binding/records/Forward.h"
#include "morvane/binding/records/HostRecord.h"

namespace mrvn {

inline constexpr int kGameActs = 5;
// Monster regions are indexed by level id. The host's array has no stated
// length; 1024 entries reach +0x10F0, short of the player slots at +0x1120.
// A level id must still be checked against the level table's count.
inline constexpr int kMonsterRegionSlots = 1024;
inline constexpr int kGameUnitSlots = 128;
// The drop-flag bit set runs at most up to the next known field (+0x1D28).
inline constexpr int kDropFlagWords = (0x1D28 - 0x1A38) / 4;
inline constexpr int kAreaModifierSlotsAB = 128;
inline constexpr int kAreaModifierSlotsC = 24;
inline constexpr int kGameBarrierSlots = 7;
// The map boss's minions: the same slots as the barriers, read as nine
// (+0x2604 to +0x2624), up to the map-event word.
inline constexpr int kGuardianMinionSlots = 9;
// The mod's fields end at byte 9,982: the host's game record must be at least that long.
inline constexpr uint32_t kGameInstanceMinSize = 0x26FE;

// Area-modifier entry: the host's stat-entry shape.
#define MRVN_AREA_MODIFIER_ROWS(X) \
    X(parameter, 0x00, uint16_t)   \
    X(kind, 0x02, uint16_t)        \
    X(value, 0x04, int32_t)
MRVN_HOST_RECORD(AreaModifier, 8, MRVN_AREA_MODIFIER_ROWS)

// The map-event word at +0x2628 shares its upper three bytes with three byte
// fields, and the stage and switch bytes are also cleared as one 16-bit field.
// The map events own this area: the word is the event state (a counter or a
// bit set by map type), its low byte the players moved in by the map in the
// special areas 137 and 161; the byte rows are read and written on their own.
// +0xD0 is a value the host's item routines take with a new item (its
// meaning is the host's). The record at +0x110 is monsterRegions[8] (the region of level 8), whose
// +0x2D0 counts skill spawns: see SkillSpawnRegion.
#define MRVN_GAME_INSTANCE_ROWS(X)                                          \
    X(memoryPool, 0x1C, void*)                                              \
    X(monsterLevelFlagA, 0x6A, uint8_t)                                     \
    X(difficulty, 0x6D, uint8_t)                                            \
    X(expansion, 0x70, int32_t)                                             \
    X(monsterLevelFlagB, 0x74, int32_t)                                     \
    X(itemCreationValue, 0x78, int16_t)                                     \
    X(levelPreparationValue, 0x7C, int32_t)                                 \
    X(seed, 0x7C, int32_t)                                                  \
    X(playerCount, 0x90, int32_t)                                           \
    X(frame, 0xA8, uint32_t)                                                \
    X(eventTable, 0xB8, void*)                                              \
    X(acts, 0xBC, HostArray<void*, kGameActs>)                              \
    X(itemHandOverValue, 0xD0, uint32_t)                                    \
    X(monsterRegions, 0xF0, HostArray<MonsterRegion*, kMonsterRegionSlots>) \
    X(questRecord, 0x10F4, void*)                                           \
    X(playerSlots, 0x1120, HostArray<Unit*, kGameUnitSlots>)                \
    X(monsterBuckets, 0x1320, HostArray<Unit*, kGameUnitSlots>)             \
    X(objectBuckets, 0x1520, HostArray<Unit*, kGameUnitSlots>)              \
    X(dropFlags, 0x1A38, HostArray<uint32_t, kDropFlagWords>)               \
    X(deathStashRecord, 0x1D28, DeathStashRecord*)                          \
    X(mapType, 0x1DF4, int32_t)                                             \
    X(modifiersA, 0x1DF8, HostArray<AreaModifier, kAreaModifierSlotsAB>)    \
    X(modifierCountA, 0x21F8, int16_t)                                      \
    X(modifiersB, 0x21FA, HostArray<AreaModifier, kAreaModifierSlotsAB>)    \
    X(modifierCountB, 0x25FA, int16_t)                                      \
    X(lastTransmuteFrame, 0x25FC, int32_t)                                  \
    X(guardian, 0x2600, Unit*)                                              \
    X(barriers, 0x2604, HostArray<Unit*, kGameBarrierSlots>)                \
    X(guardianMinions, 0x2604, HostArray<Unit*, kGuardianMinionSlots>)      \
    X(mapEventState, 0x2628, int32_t)                                       \
    X(playersMovedIn, 0x2628, uint8_t)                                      \
    X(partyLevelBonus, 0x2629, uint8_t)                                     \
    X(specialAreaStage, 0x262A, uint8_t)                                    \
    X(mapEventSwitch, 0x262B, uint8_t)                                      \
    X(stageAndSwitch, 0x262A, uint16_t)                                     \
    X(densityFactor, 0x262C, float)                                         \
    X(modifiersC, 0x2630, HostArray<AreaModifier, kAreaModifierSlotsC>)     \
    X(modifierCountC, 0x26F0, int16_t)                                      \
    X(corruptedZoneIndex, 0x26F2, int32_t)                                  \
    X(lootAllocation, 0x26FA, int32_t)
MRVN_HOST_VIEW(GameInstance, MRVN_GAME_INSTANCE_ROWS)
static_assert(sizeof(GameInstance) == kGameInstanceMinSize, "the mod's fields end at byte 9,982");
static_assert(offsetof(GameInstance, mapType) == 7668, "the mod's area starts at byte 7,668");

inline constexpr uint32_t kDeathStashResetBit = 0x800;   // of the +0x1D28 record's +0x08 word
#define MRVN_DEATH_STASH_RECORD_ROWS(X) X(flags, 0x08, uint32_t)
MRVN_HOST_VIEW(DeathStashRecord, MRVN_DEATH_STASH_RECORD_ROWS)

// One slot of a level's monster list: the class and two bytes the area
// modifiers set to 1; the host's other 48 bytes are zero when the mod writes one.
#define MRVN_REGION_MONSTER_ROWS(X) \
    X(classId, 0x00, uint16_t)      \
    X(flagA, 0x02, uint8_t)         \
    X(flagB, 0x03, uint8_t)
MRVN_HOST_RECORD(RegionMonster, 52, MRVN_REGION_MONSTER_ROWS)

// Per level: the host's progress counter, the monster list (two counts and
// the next slot), density, unique-group sizes, the two monster-level fields,
// and in the region of level 8 the count of skill spawns. The 13 slots end
// exactly at the density word.
inline constexpr int kRegionMonsterSlots = 13;
inline constexpr uint32_t kMonsterRegionKnownSize = 0x2E4;
#define MRVN_MONSTER_REGION_ROWS(X)                                  \
    X(progressCounter, 0x04, int32_t)                                \
    X(monsterCount, 0x10, uint8_t)                                   \
    X(monsterCountB, 0x11, uint8_t)                                  \
    X(nextMonsterSlot, 0x12, uint8_t)                                \
    X(monsters, 0x14, HostArray<RegionMonster, kRegionMonsterSlots>) \
    X(density, 0x2B8, int32_t)                                       \
    X(groupMinimum, 0x2BC, uint8_t)                                  \
    X(groupMaximum, 0x2BD, uint8_t)                                  \
    X(skillSpawnCount, 0x2D0, int32_t)                               \
    X(monsterLevelA, 0x2DC, int32_t)                                 \
    X(monsterLevelB, 0x2E0, int32_t)
MRVN_HOST_VIEW(MonsterRegion, MRVN_MONSTER_REGION_ROWS)
static_assert(offsetof(MonsterRegion, monsters) + sizeof(MonsterRegion::monsters) == 0x2B8,
              "the monster list ends at the density word");

inline constexpr int kSkillSpawnLevel = 8;
inline MonsterRegion* SkillSpawnRegion(GameInstance* game) { return game->monsterRegions[kSkillSpawnLevel]; }
// The region of a level, or null for a level id outside the array.
inline MonsterRegion* MonsterRegionOf(GameInstance* game, int32_t levelId) {
    return levelId >= 0 && levelId < kMonsterRegionSlots ? game->monsterRegions[levelId] : nullptr;
}

inline constexpr int32_t kClientStateInGame = 4;
inline constexpr int32_t kClientStateEntering = 5;
#define MRVN_CLIENT_RECORD_ROWS(X) \
    X(state, 0x04, int32_t)        \
    X(flags, 0x0A, uint16_t)       \
    X(playerUnit, 0x174, Unit*)    \
    X(act, 0x1AC, int32_t)
MRVN_HOST_VIEW(ClientRecord, MRVN_CLIENT_RECORD_ROWS)

#define MRVN_ROOM_ROWS(X)           \
    X(nearRooms, 0x00, Room**)      \
    X(roomData, 0x10, RoomData*)    \
    X(nearRoomCount, 0x24, int32_t) \
    X(occupantCount, 0x28, int32_t) \
    X(rectX, 0x4C, int32_t)         \
    X(rectY, 0x50, int32_t)         \
    X(rectWidth, 0x54, int32_t)     \
    X(rectHeight, 0x58, int32_t)    \
    X(firstUnit, 0x74, Unit*)
MRVN_HOST_VIEW(Room, MRVN_ROOM_ROWS)

// What an act holds at +0x04 for the client's light of its levels: the
// current value in a byte at +0x0C and a switch at +0x30 (1 darkens; its
// width is not confirmed against the host).
#define MRVN_ACT_LIGHT_ROWS(X) \
    X(current, 0x0C, uint8_t)  \
    X(darkSwitch, 0x30, int32_t)
MRVN_HOST_VIEW(ActLight, MRVN_ACT_LIGHT_ROWS)

// An act of a game (game +0xBC + 4 x act): its light record and the level
// tree the host's level look-up (D2Common ordinal 10419) walks.
#define MRVN_ACT_RECORD_ROWS(X) \
    X(light, 0x04, ActLight*)   \
    X(levelTree, 0x48, void*)
MRVN_HOST_VIEW(ActRecord, MRVN_ACT_RECORD_ROWS)

// A level's node in that tree: the first of its room tiles.
#define MRVN_LEVEL_TREE_NODE_ROWS(X) X(firstTile, 0x10, RoomTile*)
MRVN_HOST_VIEW(LevelTreeNode, MRVN_LEVEL_TREE_NODE_ROWS)

// A room tile of a level, whether or not its room is loaded: its rectangle in
// tiles of 5 positions, and the next tile of the level.
inline constexpr int32_t kPositionsPerTile = 5;
#define MRVN_ROOM_TILE_ROWS(X)   \
    X(next, 0x24, RoomTile*)     \
    X(tileX, 0x34, uint32_t)     \
    X(tileY, 0x38, uint32_t)     \
    X(tileWidth, 0x3C, uint32_t) \
    X(tileHeight, 0x40, uint32_t)
MRVN_HOST_VIEW(RoomTile, MRVN_ROOM_TILE_ROWS)

#define MRVN_ROOM_DATA_ROWS(X) X(level, 0x58, Level*)
MRVN_HOST_VIEW(RoomData, MRVN_ROOM_DATA_ROWS)

// The host's live level (not the level table's record).
#define MRVN_LEVEL_ROWS(X) X(levelId, 0x1D0, int32_t)
MRVN_HOST_VIEW(Level, MRVN_LEVEL_ROWS)

// The level id of a room, or -1 when a link on the way is null.
inline int32_t LevelIdOfRoom(const Room* room) {
    if (room == nullptr || room->roomData == nullptr || room->roomData->level == nullptr) return -1;
    return room->roomData->level->levelId;
}

}   // namespace mrvn
