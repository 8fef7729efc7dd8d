// The host's unit (244 bytes; every player, monster, object, missile, item and
// warp tile), its path and the small records hanging from it.
#pragma once
#include "morvane/binding/records/Forward.h"
#include "morvane/binding/records/HostRecord.h"

namespace mrvn {

inline constexpr int32_t kUnitPlayer = 0;
inline constexpr int32_t kUnitMonster = 1;
inline constexpr int32_t kUnitObject = 2;
inline constexpr int32_t kUnitMissile = 3;
inline constexpr int32_t kUnitItem = 4;
inline constexpr int32_t kUnitWarpTile = 5;

inline constexpr int32_t kPlayerModeDying = 0;
inline constexpr int32_t kPlayerModeDead = 17;
inline constexpr int32_t kMonsterModeDead = 12;
inline constexpr int32_t kItemModeOnGround = 3;

// Unit flag word (+0xC4).
inline constexpr uint32_t kUnitFlagTargetable = 0x0E;   // set and cleared together
inline constexpr uint32_t kUnitFlagTakesReturnedDamage = 0x4;
inline constexpr uint32_t kUnitFlagActedThisFrame = 0x40;
inline constexpr uint32_t kUnitFlagUpdateMark = 0x400;
inline constexpr uint32_t kUnitFlagSequenceEvent = 0x4000;
inline constexpr uint32_t kUnitFlagDoubleStrike = 0x8000;
inline constexpr uint32_t kUnitFlagRemovalRequested = 0x20000;
inline constexpr uint32_t kUnitFlagSkipDeathFollowUp = 0x4000000;
// Bits 24 and 25: every unit the mod's own spawn and portal routines create.
inline constexpr uint32_t kUnitFlagsModCreated = 0x1000000 | 0x2000000;
inline constexpr uint32_t kUnitFlagOwnerLookup = 0x80000000;
// Second flag word (+0xC8).
inline constexpr uint32_t kUnitFlag2LaunchedByUnit = 0x400;
inline constexpr uint32_t kUnitFlag2MissileOwnerTag = 0x80000;

inline constexpr uint32_t kUnitSize = 0xF4;

// Flag words are unsigned: they are bit sets, and bit 31 is one of the bits.
// The seed pair is unsigned: it is the state of a multiply-with-carry sequence.
#define MRVN_UNIT_ROWS(X)                              \
    X(type, 0x00, int32_t)                             \
    X(classId, 0x04, int32_t)                          \
    X(memoryPool, 0x08, void*)                         \
    X(unitId, 0x0C, int32_t)                           \
    X(mode, 0x10, int32_t)                             \
    X(typeData, 0x14, void*)                           \
    X(act, 0x1C, void*)                                \
    X(seedLow, 0x20, uint32_t)                         \
    X(seedHigh, 0x24, uint32_t)                        \
    X(initialSeed, 0x28, int32_t)                      \
    X(path, 0x2C, Path*)                               \
    X(sequence, 0x30, void*)                           \
    X(sequenceLength, 0x34, int32_t)                   \
    X(sequencePosition, 0x38, int32_t)                 \
    X(sequenceRate, 0x3C, int32_t)                     \
    X(sequenceMode, 0x40, int32_t)                     \
    X(animationClock, 0x44, int32_t)                   \
    X(animationLength, 0x48, int32_t)                  \
    X(animationRate, 0x4C, int16_t)                    \
    X(frameActionCode, 0x4E, int16_t)                  \
    X(animationData, 0x50, AnimationData*)             \
    X(clientMissileRecord, 0x54, ClientMissileRecord*) \
    X(statList, 0x5C, StatList*)                       \
    X(inventory, 0x60, Inventory*)                     \
    X(interactUnitId, 0x64, int32_t)                   \
    X(interactUnitType, 0x68, int32_t)                 \
    X(interactFlag, 0x6C, int16_t)                     \
    X(pendingUpdateCode, 0x6E, int16_t)                \
    X(pendingUpdateUnit, 0x70, Unit*)                  \
    X(game, 0x80, GameInstance*)                       \
    X(unitEvents, 0x90, EventNode*)                    \
    X(ownerType, 0x94, int32_t)                        \
    X(ownerId, 0x98, int32_t)                          \
    X(killedByMonster, 0x9C, int32_t)                  \
    X(killerMonsterId, 0xA0, int32_t)                  \
    X(currentHit, 0xAC, CurrentHit*)                   \
    X(flags, 0xC4, uint32_t)                           \
    X(flags2, 0xC8, uint32_t)                          \
    X(skillSeed, 0xCC, int32_t)                        \
    X(summonSetupValue, 0xD0, int32_t)                 \
    X(monsterKind, 0xD0, uint8_t)                      \
    X(timedEvents, 0xDC, TimedEvent*)                  \
    X(hashNext, 0xE4, Unit*)                           \
    X(roomNext, 0xE8, Unit*)
MRVN_HOST_RECORD(Unit, kUnitSize, MRVN_UNIT_ROWS)

// The path has two shapes: players, monsters and missiles move on a dynamic
// path, objects and items stand on a static one. Both are rows of one record;
// which rows apply follows from the unit's type (PathIsDynamic).
#define MRVN_PATH_ROWS(X)              \
    X(x, 0x02, uint16_t)               \
    X(y, 0x06, uint16_t)               \
    X(targetX, 0x10, int16_t)          \
    X(targetY, 0x12, int16_t)          \
    X(room, 0x1C, Room*)               \
    X(sizeValue, 0x44, int32_t)        \
    X(clientStartValue, 0x58, int32_t) \
    X(staticX, 0x0C, int32_t)          \
    X(staticY, 0x10, int32_t)
MRVN_HOST_VIEW(Path, MRVN_PATH_ROWS)

inline constexpr int kAnimationFrames = 144;
#define MRVN_ANIMATION_DATA_ROWS(X) X(frameActionCodes, 0x10, HostArray<uint8_t, kAnimationFrames>)
MRVN_HOST_VIEW(AnimationData, MRVN_ANIMATION_DATA_ROWS)

// The blow in progress (unit +0xAC).
#define MRVN_CURRENT_HIT_ROWS(X) X(damage, 0x14, DamageRecord*)
MRVN_HOST_VIEW(CurrentHit, MRVN_CURRENT_HIT_ROWS)

// An entry of a unit's skill list (the first from D2Common ordinal 10947).
#define MRVN_UNIT_SKILL_ROWS(X)   \
    X(record, 0x00, SkillRecord*) \
    X(next, 0x04, UnitSkill*)     \
    X(level, 0x28, int32_t)       \
    X(ownerId, 0x34, int32_t)
MRVN_HOST_VIEW(UnitSkill, MRVN_UNIT_SKILL_ROWS)

#define MRVN_INVENTORY_ROWS(X) X(owner, 0x08, Unit*)
MRVN_HOST_VIEW(Inventory, MRVN_INVENTORY_ROWS)

// The host's grid layout (D2COMMON_Ord10760 fills it): the grid's columns and
// rows, its screen rectangle and cell size. The two bytes after the cell size
// are taken as the record's alignment tail (not confirmed against the host),
// so a host that writes 24 bytes stays inside it.
#define MRVN_GRID_LAYOUT_ROWS(X) \
    X(columns, 0x00, uint8_t)    \
    X(rows, 0x01, uint8_t)       \
    X(left, 0x04, int32_t)       \
    X(right, 0x08, int32_t)      \
    X(top, 0x0C, int32_t)        \
    X(bottom, 0x10, int32_t)     \
    X(cellWidth, 0x14, uint8_t)  \
    X(cellHeight, 0x15, uint8_t)
MRVN_HOST_RECORD(GridLayout, 24, MRVN_GRID_LAYOUT_ROWS)

// ---- type data ----------------------------------------------------------------

inline bool PathIsDynamic(const Unit* unit) {
    return unit->type == kUnitPlayer || unit->type == kUnitMonster || unit->type == kUnitMissile;
}

// The type data of a unit of the given type, or null for a null unit, another
// type, or a unit without type data.
inline PlayerData* PlayerDataOf(const Unit* unit) {
    return unit != nullptr && unit->type == kUnitPlayer ? static_cast<PlayerData*>(unit->typeData) : nullptr;
}
inline MonsterData* MonsterDataOf(const Unit* unit) {
    return unit != nullptr && unit->type == kUnitMonster ? static_cast<MonsterData*>(unit->typeData) : nullptr;
}
inline ObjectData* ObjectDataOf(const Unit* unit) {
    return unit != nullptr && unit->type == kUnitObject ? static_cast<ObjectData*>(unit->typeData) : nullptr;
}
inline MissileData* MissileDataOf(const Unit* unit) {
    return unit != nullptr && unit->type == kUnitMissile ? static_cast<MissileData*>(unit->typeData) : nullptr;
}
inline ItemData* ItemDataOf(const Unit* unit) {
    return unit != nullptr && unit->type == kUnitItem ? static_cast<ItemData*>(unit->typeData) : nullptr;
}

}   // namespace mrvn
