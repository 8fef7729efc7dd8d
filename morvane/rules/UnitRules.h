// Small unit rules of the common module the host asks through patched calls:
// path speed under state 96, the smoothed velocity of the added levels, the
// attack rate of two weapons, a missile owner's skill hit bonus, owned and
// state-18 units, rooms that hold a map boss, a short id list, level acts,
// units with type-three data, and the constant one million. Each hands
// every case it does not decide to the host routine its site called.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

inline constexpr int32_t kSlowPathSpeedCap = 2;
inline constexpr int32_t kFirstSmoothedLevel = 138;

// While the unit has state 96 its path +0x44 is at most 2; then D2Common
// ordinal 10704 with the unit.
// ClampPathSpeedInSlowPathState: declared from its row in Bridges.table (HostEdges.h).
// D2COMMON_Off376F0 with the same values; then, while there is a local player
// and for level 138 and above, the record's new value is replaced by a step
// from the old value towards its target (0 when a stop is asked, else the
// level record's byte +0x88, else the new value).
uint32_t SmoothUnitVelocityHook(int32_t level, uint32_t a, VelocityRecord* record);
// A non-player (or no unit): the average of the two weapons' rates over the
// first weapon's, added to the base. A player: the weapon with the larger
// rate plus speed bonus becomes the active one (the second on ties) and the
// result is the unit's attack rate.
int32_t ComputeDualWieldAttackRate(Unit* unit, Unit* first, Unit* second, int32_t base);
// The host's base attack rate of the unit plus its stat 68.
int32_t GetUnitAttackRate(Unit* unit);
// The skill hit bonus of the missile's owner for the missile's skill and
// level; 0 without owner, game or missile data.
// GetMissileOwnerSkillHitBonus: declared from its row in Bridges.table (HostEdges.h).
// 0 for a unit owned by a unit of type 0 with a non-zero id (+0x98, +0x94);
// else D2Common ordinal 10501.
// SkipPlayerOwnedHook: declared from its row in Bridges.table (HostEdges.h).
// The unit's state 18 when it is non-zero; else D2Common ordinal 10819.
// CheckMovingStateHook: declared from its row in Bridges.table (HostEdges.h).
// 0 for a room whose unit chain holds the map boss of its game or one of the
// boss's nine minions; else D2Common ordinal 10163.
// SkipRoomWithMapBossHook: declared from its row in Bridges.table (HostEdges.h).
// Removes the id from the record's list (the last id takes its place) and
// tells the host (D2COMMON_Off3BDD0 with the list). 1 for a valid list,
// whether or not the id was in it; 0 for a null record or id, a zero entry,
// or a count outside 0..12.
// RemoveIdFromListHook: declared from its row in Bridges.table (HostEdges.h).
// Nothing for a unit whose type data starts with 3; else D2COMMON_Off28850
// with the same values.
uint32_t SkipForTypeThreeData(Unit* unit, uint32_t a, uint32_t b, uint32_t c, uint32_t d);

}   // namespace mrvn

// Entered from host code through inbound bridges. The direct hooks above
// (their hook rows in Bridges.table) replace calls of stdcall D2Common
// exports (ordinals 10704, 10501, 10819, 10163) and keep their convention;
// the missile owner's bonus, the id list and the one million replace calls
// whose callee is not named.
// SmoothUnitVelocityHook: declared from its bridge row in morvane/binding/Bridges.h.
// The bridge hands the unit (edi), the first weapon (esi), the second (ebx)
// and the base (ebp); the result replaces the base in ebp.
// ComputeDualWieldAttackRate: declared from its bridge row in morvane/binding/Bridges.h.
// GetMissileOwnerSkillHitBonus, SkipPlayerOwnedHook, CheckMovingStateHook, SkipRoomWithMapBossHook,
// RemoveIdFromListHook, ReturnOneMillion: declared from their rows in Bridges.table (HostEdges.h). GetLevelAct,
// SkipForTypeThreeData: declared from their bridge rows in morvane/binding/Bridges.h.
