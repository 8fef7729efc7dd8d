// The request records the host's creation routines are handed: an item
// (D2GAME_CreateItem), a missile (D2GAME_CreateMissile, and the client's
// D2CLIENT_CreateClientMissile), a summon (D2GAME_CreateSummon), and the point
// record of the free-position search, and the monster drop roll's request. Callers zero them before filling.
#pragma once
#include "morvane/binding/records/Forward.h"
#include "morvane/binding/records/HostRecord.h"

namespace mrvn {

// 132 bytes; the creation kind, the two affix lists of three values (+0x68,
// +0x74), the value at +0x40 (what the host's treasure-class call hands its
// creation routine) and the flags are the host's.
inline constexpr int kItemCreateAffixValues = 3;
#define MRVN_ITEM_CREATE_RECORD_ROWS(X)                           \
    X(source, 0x00, Unit*)                                        \
    X(game, 0x08, GameInstance*)                                  \
    X(itemLevel, 0x0C, int32_t)                                   \
    X(itemRecordIndex, 0x14, int32_t)                             \
    X(kind, 0x18, int32_t)                                        \
    X(x, 0x1C, int32_t)                                           \
    X(y, 0x20, int32_t)                                           \
    X(room, 0x24, Room*)                                          \
    X(field28, 0x28, int16_t)                                     \
    X(creationValue, 0x2A, int16_t)                               \
    X(field2C, 0x2C, int32_t)                                     \
    X(quality, 0x30, int32_t)                                     \
    X(dropValue, 0x40, int32_t)                                   \
    X(values68, 0x68, HostArray<int32_t, kItemCreateAffixValues>) \
    X(values74, 0x74, HostArray<int32_t, kItemCreateAffixValues>) \
    X(flags, 0x80, uint32_t)
MRVN_HOST_RECORD(ItemCreateRecord, 132, MRVN_ITEM_CREATE_RECORD_ROWS)

// What the host hands its monster death routine: the dying unit and the unit
// that killed it (either may be null).
#define MRVN_DEATH_RECORD_ROWS(X) \
    X(victim, 0x04, Unit*)        \
    X(killer, 0x08, Unit*)
MRVN_HOST_VIEW(DeathRecord, MRVN_DEATH_RECORD_ROWS)

// 92 bytes. A zero start point means the owner's position.
#define MRVN_MISSILE_CREATE_RECORD_ROWS(X) \
    X(flags, 0x00, uint32_t)               \
    X(owner, 0x04, Unit*)                  \
    X(source, 0x08, Unit*)                 \
    X(target, 0x0C, Unit*)                 \
    X(missileClass, 0x10, int32_t)         \
    X(x, 0x14, int32_t)                    \
    X(y, 0x18, int32_t)                    \
    X(targetX, 0x1C, int32_t)              \
    X(targetY, 0x20, int32_t)              \
    X(levelValue, 0x28, int32_t)           \
    X(skillId, 0x2C, int32_t)              \
    X(skillLevel, 0x30, int32_t)           \
    X(valueWord, 0x44, int32_t)            \
    X(parameter, 0x4C, int32_t)            \
    X(callback, 0x54, void*)               \
    X(callbackArgument, 0x58, void*)
MRVN_HOST_RECORD(MissileCreateRecord, 92, MRVN_MISSILE_CREATE_RECORD_ROWS)

// Flag +0x00 is 1 when the position is given; a zero position means at the owner.
#define MRVN_SUMMON_RECORD_ROWS(X) \
    X(flags, 0x00, int32_t)        \
    X(owner, 0x04, Unit*)          \
    X(monsterClass, 0x08, int32_t) \
    X(field0C, 0x0C, int32_t)      \
    X(mode, 0x10, int32_t)         \
    X(x, 0x14, int32_t)            \
    X(y, 0x18, int32_t)            \
    X(petType, 0x1C, int32_t)      \
    X(petMaximum, 0x20, int32_t)
MRVN_HOST_RECORD(SummonRecord, 0x24, MRVN_SUMMON_RECORD_ROWS)

// The request of the host's monster drop roll: the monster is its second
// field; the host's routine reads the rest.
#define MRVN_MONSTER_DROP_REQUEST_ROWS(X) \
    X(field00, 0x00, int32_t)             \
    X(monster, 0x04, Unit*)               \
    X(field08, 0x08, int32_t)
MRVN_HOST_RECORD(MonsterDropRequest, 12, MRVN_MONSTER_DROP_REQUEST_ROWS)

// A preset unit of a room as the host's preset placement (D2Game+0xE13B0)
// hands it over: the class (which the mod may rewrite), the offsets from the
// room's origin and the unit type (1 monster, 2 object).
#define MRVN_PRESET_UNIT_ROWS(X) \
    X(classId, 0x04, int32_t)    \
    X(offsetX, 0x08, int32_t)    \
    X(unitType, 0x14, int32_t)   \
    X(offsetY, 0x18, int32_t)
MRVN_HOST_VIEW(PresetUnit, MRVN_PRESET_UNIT_ROWS)

// A point handed in and out of the host's position searches.
#define MRVN_POSITION_ROWS(X) \
    X(x, 0x00, int32_t)       \
    X(y, 0x04, int32_t)
MRVN_HOST_RECORD(Position, 8, MRVN_POSITION_ROWS)

}   // namespace mrvn
