// Pieces the strike, charge and leap entries share: the caster's path target,
// the hit the host keeps between caster and target, the attack bonus of a
// skill, the steps of the host's damage road and the radius sweep. Server
// thread only; nothing here allocates.
#pragma once
#include <cstdint>

#include "morvane/binding/records/HostRecords.h"

namespace mrvn {

inline constexpr uint32_t kStrikeSweepFilter = 0x8583;
inline constexpr int32_t kFullSourceWeight = 128;
inline constexpr uint32_t kRecordFlagStrike = 0x2;   // record +0x00 of the weapon strikes

// The host's refresh of the caster's path target, then that target.
Unit* RefreshedPathTarget(GameInstance* game, Unit* caster);
// The hit the host keeps of the caster against the target; null for none.
// Its +0x08 is read as the blow's physical damage (not confirmed against the host).
DamageRecord* FindHitRecord(Unit* target, Unit* caster);
// The skill's attack bonus for the caster at the level, with the caster's
// stat 325 added where a strike asks for it.
int32_t StrikeHitBonus(Unit* caster, int32_t skill, int32_t level, bool withHitBonusStat);

// The host's damage road steps, arguments in the host's order.
void PrepareSkillDamage(Unit* caster, int32_t weight, DamageRecord* record, GameInstance* game, Unit* target);
void AddSkillDamage(int32_t skill, Unit* caster, DamageRecord* record, int32_t level);
void ApplyHit(GameInstance* game, Unit* caster, Unit* target);
bool IsDead(Unit* unit);

// The host's radius sweep of `callback` with `context` around (x, y); (0, 0)
// is around the caster.
void SweepRadius(GameInstance* game, Unit* caster, int32_t x, int32_t y, int32_t radius, uint32_t filter,
                 const void* callback, void* context);

// The first skill record fields as the strikes copy them into a damage
// record: hit flags into +0x00, result flags (16-bit) into +0x04.
void AddRecordFlags(const SkillRecord* record, DamageRecord* damage);

// The host's stat-list end callback of timed states.
void* HostStateEndCallback();

int32_t SaturatedSum(int64_t value);

}   // namespace mrvn
