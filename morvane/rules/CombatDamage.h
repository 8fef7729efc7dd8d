// How much of a hit's damage a defender takes: the effective resistance of
// one damage element (pierce, difficulty penalties, caps), flat reductions,
// percent and flat absorb, the damage meter of a player attacker and the
// linked pair of bosses that share their damage. Each runs per element of
// every hit: none allocates. Every value read from the host's element table
// (amount offset, flat-reduction index, stat ids) is checked before use.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

inline constexpr int32_t kResistPhysical = 36;
inline constexpr int32_t kResistMagic = 37;
inline constexpr int32_t kResistPoison = 45;
inline constexpr int32_t kAbsorbPercentCap = 40;
inline constexpr int32_t kLinkedBossA = 935;
inline constexpr int32_t kLinkedBossB = 936;

// The defender's resistance to the element after pierce, the difficulty
// penalty and the caps: never below -100.
int32_t GetEffectiveResist(const DamageElementEntry* element, const DamageReductionContext* context);
// Resistance r lowered by pierce p; a result below 0 is halved (toward zero)
// when the attacker's side is a player.
int32_t AdjustResistByPierce(int32_t resist, int32_t pierce, Unit* attacker);
// Takes percent absorb (capped at 40) and then flat absorb off the amount,
// neither in a town-area level, and adds both to the record's total absorbed.
int32_t ApplyAbsorb(const DamageReductionContext* context, int32_t amount, const DamageElementEntry* element);
// The element's remaining amount, stored back in the damage record; 0 for
// missing inputs or an amount offset outside the record (nothing written).
int32_t ApplyDamageReduction(const DamageElementEntry* element, const DamageReductionContext* context, bool flag);
// Clears or halves the two reducible lengths by the defender's stats 153 and
// 118, and the amounts that states 133 and 131 cancel.
void ClearDamageByClearsLengthsStat(const DamageReductionContext* context);
// A defender in a town-area level loses the two town-cleared amounts, else
// with the flag they are halved; then the host's routine with the same four values.
void ReduceDamageInTownArea(DamageRecord* damage, uint32_t a, uint32_t b, Unit* defender, bool halve);
// What a player's other-hand weapon adds to its physical pierce itself (the
// sum of the weapon's stat-425 entries): 0 unless the host's hand test holds
// and the weapon counts (type 45, both item checks).
int32_t OffHandPierceShare(Unit* attacker);

}   // namespace mrvn

// Entered from host code through inbound bridges, values in row order;
// nothing thrown.
// ApplyDamageReduction, ClearDamageByClearsLengthsStat: declared from their bridge rows in morvane/binding/Bridges.h.
// The halving flag is the row's deep stack value (s10), as the bridge row reads
// it; eax comes back as the host left it.
// ReduceDamageInTownArea: declared from its bridge row in morvane/binding/Bridges.h.
