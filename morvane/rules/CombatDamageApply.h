// What the host's damage road runs around a hit it applies: the hit flags
// and the delayed follow-up before the host's damage routine, the burst of
// skill 96 after it, the hit flags of a missile, the skill that is hitting a
// player, a missile's pierce, the damage of a skill hit and the scaling of a
// stat effect by unit type. Each runs per hit: none allocates.
#pragma once
#include <cstdint>
#include <type_traits>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

inline constexpr int32_t kFollowUpHitKind = 15;
// Answers of ResolveMissilePierce.
inline constexpr uint32_t kMissileGoesOn = 2;
inline constexpr uint32_t kMissileStops = 3;

// The frames between a kill by skill 96 and its burst: 3, or from the
// defender's animation (length / rate - 6, within 3..30); a rate of 0 keeps 3.
int32_t DeathBurstSkillDelay(const Unit* defender);

// Adjusts the hit flags, schedules the delayed follow-up where it applies,
// hands the four values to the host's damage routine unchanged and, for a
// kill by skill 96, schedules the burst; the host's result comes back.
uint32_t ApplyDamageHook(Unit* defender, GameInstance* game, Unit* attacker, DamageRecord* damage);

// A missile's hit flags (landed, the record's bits and chance, the target's
// avoid roll) and its record fields, then the damage through ApplyDamageHook;
// 0 without doing anything when a party or the missile's record is missing.
uint32_t ApplyMissileHitFlags(DamageRecord* damage, GameInstance* game, Unit* missile, Unit* target);

// The host's missile-hit routine with a player target's hitting skill set to
// the missile's skill during the call (0 after).
uint32_t MarkPlayerHitByMissile(uint32_t a, Unit* missile, uint32_t b, Unit* target);
// The host's pre-damage routine with a player target's hitting skill at 102
// during the call (0 after).
uint32_t MarkPlayerHitSource(Unit* target, uint32_t a, uint32_t b, uint32_t c, uint32_t d);

// 2 when a piercing missile goes on (one pierce used, one counted), else 3.
uint32_t ResolveMissilePierce(Unit* missile, bool flag);

// The host's follow-up of a missile hit; a missile whose record (or skill)
// asks for it, hitting with no value and no record, is handed a cleared record.
uint32_t MissileHitDamageHook(Unit* unit, uint32_t game, uint32_t value, Unit* missile, uint32_t record);

// The damage of a skill hit from the attacker's dexterity and weapon damage
// without the wielded weapon's own range, the host's additions and the
// skill's damage; the host's result of the finished record.
uint32_t ComputeSkillHitDamage(GameInstance* game, DamageRecord* damage, Unit* target, int32_t skill, int32_t level,
                               Unit* attacker);

// A skill record's calc at +0x13C evaluated with no unit.
int32_t EvaluateSkillCalcNoUnit(const SkillRecord* record, int32_t skillId, int32_t level);

// A stat effect scaled by 16 for a monster and 256 otherwise; d when the
// unit's stat a scaled is below 8, else the host's scaling routine.
int32_t ScaleStatEffectByUnitType(int32_t statA, Unit* unit, int32_t statB, int32_t statC, int32_t x, int32_t y,
                                  int32_t d);

// The sum of a unit's entries of one stat (every parameter), read into a
// fixed buffer: at most 64 entries count.
int32_t SumStatEntries(Unit* unit, int32_t stat);
// A player's weapon that counts for its own stat ranges (type 45, passing
// the host's two item checks), or null.
Unit* CountedWeapon(Unit* item);

}   // namespace mrvn

// Entered from host code, nothing thrown. The inbound bridges hand their
// values in row order.
// ApplyDamageHook, ApplyMissileHitFlags, MarkPlayerHitByMissile, MarkPlayerHitSource: declared from their bridge rows
// in morvane/binding/Bridges.h.
// The second value is not read (the host's register holds something else at
// the two sites).
// ResolveMissilePierce, MissileHitDamageHook, ComputeSkillHitDamage: declared from their bridge rows in
// morvane/binding/Bridges.h.
// The fourth value (edx at the new call) is not read: the host keeps it.
// EvaluateSkillCalcNoUnit, ScaleStatEffectByUnitType: declared from their bridge rows in morvane/binding/Bridges.h.

extern "C" {
// Timed event (kind 7): the burst of a kill by skill 96, value 1 the handle
// of the attacker's kept type and id (KeepUnitKey) and value 2 the amount the
// kill left over; an attacker gone by then sets off nothing.
// DeathBurstSkillBurstCallback: declared from its row in Bridges.table (HostEdges.h).

// An area sweep whose parameters are a damage record: each unit is dealt a
// copy of it. The skill-96 burst hands it to its sweep; AreaDealDamageCallback
// (its hook row) does the same as the host's own callback at D2Game+0x3E02F.
}
