// What follows a hit on the defender: stun, poison, the shortened stun of a
// player hit by a player, the short state a skill hit grants, the skills that
// states grant, and objects that players near them set off. Each runs per hit
// (or per object operation) and allocates nothing.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

inline constexpr int32_t kStunFramesLimit = 250;
inline constexpr int32_t kStunSkillFrames = 50;
inline constexpr int32_t kStunSkillFramesInTownArea = 33;
inline constexpr int32_t kStunFramesCapOrd11104 = 13;
inline constexpr int32_t kSmiteSkillFramesCap = 63;

// A timed state's own list on the unit: a new list of `flags` ending at
// `endFrame`, owned by `owner` (none: type 6, id -1), with the state and the
// end callback, attached, the state set and its end on the wheel. Null when
// the host gives no list.
StatList* AddStateList(GameInstance* game, Unit* unit, Unit* owner, uint32_t flags, int32_t state, int32_t endFrame,
                       void* endCallback);
// Moves the end of the unit's state list to `endFrame`, the state's end event with it.
void RenewStateEnd(GameInstance* game, Unit* unit, StatList* list, int32_t endFrame);

// Stuns the defender for `frames` (at most 250; skill 273 stuns for 50, 33 in
// a town-area level). True when the defender is stunned afterwards.
bool ApplyStunState(Unit* attacker, Unit* defender, int32_t frames);

// A player's stun ends 2 frames earlier, or at once when fewer than 3 remain,
// when a player's side hits it; then the host's routine with the seven values
// (also when the rule fails).
void ShortenStun(Unit* attacker, GameInstance* game, Unit* defender);
int32_t ShortenStunOnHit(Unit* attacker, GameInstance* game, Unit* defender, const uint32_t (&values)[5]);

// The short state a skill hit grants when the unit has none: stat 478 from
// its active skill's stored target and next-ready frame.
void GrantSkillHitGrantState(GameInstance* game, Unit* unit);

// Poisons the defender for `frames` at `amount` a frame; a weaker poison than
// the running one of the attacker's side leaves it as it is. True when the
// running poison is now this one.
// ApplyPoisonState: declared from its row in Bridges.table (HostEdges.h).

// Runs again the do functions of the skills that the unit's charge states
// grant, one per charge up to three. With `release` the states' lists are
// freed and the result is the host's ordinal 10993 of the unit; else 0.
int32_t RefreshStateGrantedSkills(GameInstance* game, Unit* unit, Unit* source, int32_t a, int32_t b, bool release);

// The host's finishing move of a charge step on the target: one draw of the
// unit's seed, which is then put back as it was, handed to D2Game+0x7A190.
void StartChargeFinisher(Unit* target, Unit* unit, int32_t skill, int32_t level, int32_t step);

// Every living player in the object's room within its trigger range (+1)
// sets the object off through ObjectTriggerRule. The count of players that did.
int32_t TriggerObjectForNearbyPlayers(Unit* object, uint32_t a);

}   // namespace mrvn

// Entered from host code through their edges, which catch what they throw. Through inbound bridges (values in
// row order):
// ApplyStunState: declared from its bridge row in morvane/binding/Bridges.h.
// ecx the game, edx the defender, the five stack values those of the host's
// routine it hands on to, ebx (which that routine does not take) the attacker:
// the register roles are the mod's reading, not confirmed against the host.
// ShortenStunOnHit, TriggerObjectForNearbyPlayers: declared from their bridge rows in morvane/binding/Bridges.h.

// Direct hooks: each takes the convention of the host routine whose calls it
// takes over (declared here once), and own code calls them as they are.
// Stdcall (not confirmed against the host); 1 when the poison was applied.
// ApplyPoisonState: declared from its row in Bridges.table (HostEdges.h).
// In place of the host's skill hit (its convention); its result.
// GrantSkillHitGrantStateOnSkillHit: declared from its row in Bridges.table (HostEdges.h).
// In place of the host's set of a skill entry's stored target (its convention).
// SetSkillTargetBothHook: declared from its row in Bridges.table (HostEdges.h).
// In place of the host's object trigger (its convention): 0 for a unit that is
// not an object, the host's answer for an object of trigger kind above 1, else 1.
// ObjectTriggerRule: declared from its row in Bridges.table (HostEdges.h).
