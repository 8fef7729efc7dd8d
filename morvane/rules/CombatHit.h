// Whether an attack lands: the hit chance and its roll, the reach of a melee
// attack, the defender's avoid, block, evade and dodge rolls, and critical
// strikes. Every rule here runs once or more per attack: none allocates.
// Null units answer 0 (no hit, nothing avoided, no critical strike).
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// Avoid codes of RollAvoidOrBlock and RollBlock.
inline constexpr uint32_t kAvoidFirstRoll = 0x1;
inline constexpr uint32_t kAvoidRanged = 0x2;
inline constexpr uint32_t kAvoidDodged = 0x4;
inline constexpr uint32_t kAvoidEvaded = 0x8;
inline constexpr uint32_t kAvoidBlocked = 0x10;

// The chance in percent (5..100) that a rating hits a defense, the levels
// given; 64-bit in between, so ratings at the int32 limit do not wrap.
int32_t ComputeHitChance(int32_t defense, int32_t rating, int32_t defenderLevel, int32_t attackerLevel);

// Rolls the attacker's chance to hit (one draw of the attacker's sequence);
// 1 hit, 0 miss.
int32_t RollHitChance(Unit* attacker, Unit* defender, int32_t attackBonus, bool ranged);

// The hit flags that an avoid code leaves on flags that hold a landed hit:
// avoided or dodged add 0x200, blocked 0x8000, the first roll 0x10, and any
// code takes the landed bit away. The missile road uses the same mapping.
uint32_t ApplyAvoidCode(uint32_t hitFlags, uint32_t avoidCode);

// A melee or missile attack: 0 when it cannot reach, misses or may not
// attack; else the hit flags (16-bit).
uint32_t RollAttackHit(Unit* defender, Unit* attacker, GameInstance* game, int32_t attackBonus, int32_t reach);

// The defender's first avoid roll (when asked), then RollBlock.
uint32_t RollAvoidOrBlock(bool firstRoll, Unit* attacker, Unit* defender, GameInstance* game, bool ranged);
// Block (16), evade while moving (8), dodge (4, melee) or avoid (2, ranged);
// 0 for none. A success keeps a player from another for 4 frames.
uint32_t RollBlock(Unit* defender, Unit* attacker, bool ranged);

// Whether the defender is within melee reach of the attacker: on the server
// the reach follows the attacker's owner, on the client its own type.
// IsTargetInMeleeRange: declared from its row in Bridges.table (HostEdges.h).
int32_t IsInMeleeRangeClient(Unit* attacker, Unit* defender);

// Critical strike, then stat 337, then deadly strike, each a draw of the
// attacker's seed below its capped chance. The target may be null.
bool RollCriticalStrike(Unit* target, Unit* attacker);
// On a critical strike: hit flag 0x2000 and physical damage x 1.5; 0 for
// null inputs, else 1.
int32_t ApplyConditionalDamageBonus(DamageRecord* damage, Unit* attacker, Unit* target);
// The same whenever the attacker has deadly strike (stat 141).
int32_t ApplyDeadlyStrikeDamageBonus(DamageRecord* damage, Unit* attacker);

}   // namespace mrvn

// Entered from host code through their edges, which catch what they throw. The inbound bridges hand their
// values in row order; the three direct hooks (the melee-range test, the
// critical-strike stand-in at D2Common+0x6BD73, and the client's display in
// HitChanceDisplay.h) are stdcall with the values the rules name, which is
// not confirmed against the host.
// RollAttackHit, RollHitChance, RollAvoidOrBlock, RollBlock: declared from their bridge rows in
// morvane/binding/Bridges.h.
// IsTargetInMeleeRange: declared from its row in Bridges.table (HostEdges.h).
// ApplyConditionalDamageBonus, ApplyDeadlyStrikeDamageBonus: declared from their bridge rows in
// morvane/binding/Bridges.h. RollCriticalStrike(b, a): 1 on a critical strike. SwapArgumentsCheck: declared from its
// bridge row in morvane/binding/Bridges.h. Sits in the host routine of the SwapArgumentsCheck call at D2Common+0x6BD1B,
// whose call passes eax and one stack value; taken as stdcall with that one
// stack value (removed), which is not confirmed against the host.
// ReturnZeroHook: declared from its row in Bridges.table (HostEdges.h).
