// Who earns experience for a kill and how much: the earner (a player killer,
// or the owning player of a monster killer), the earner's hireling, the party
// share, the level-difference factor inside the host's scaling, the players
// who earn nothing, and the level-99 auras granted on the step from 98 to 99.
// Everything the rules do not decide goes to the host routine the site called
// before, with the same values.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

inline constexpr uint32_t kHirelingShare = 86;           // in 1/256, unless the hireling made the kill
inline constexpr uint32_t kPartyBonusPerMember = 89;     // in 1/256 of the experience, per member after the first
inline constexpr int32_t kNoExperienceBelowLevel = 80;   // in the special-portal levels and levels 133 to 135
inline constexpr int32_t kMaxLevelStepFrom = 98;
inline constexpr int32_t kLevelScaleTableLast = 10;
inline constexpr uint32_t kEarnedFlagMaxLevel = 0x4;   // player data +0x378
inline constexpr uint32_t kAuraFlagMaxLevel = 0x2;     // player data +0x1B0 and +0x1BC

// The party's total before it is shared by level: exp plus 89/256 of exp per
// member after the first, in 64 bits and held to 0xFFFFFFFF.
uint32_t PartyExperienceTotal(uint32_t experience, int32_t members);

// The host's experience scaling (D2GAME_OffDC030), whose level-difference
// factor is ScaleByLevelDifference.
uint32_t ScaleExperience(uint32_t experience, Unit* unit, int32_t level, GameInstance* game, int32_t victimLevel);

// The level-difference factor applied to a value (a = the gainer's level,
// b = the victim's).
int32_t ScaleByLevelDifferenceRule(int32_t gainerLevel, int32_t victimLevel, int32_t value);

// Hands experience to a unit through the host (D2GAME_OffDE6D0) unless the
// unit may not earn any; 0 when it earns nothing, else the host's answer.
uint32_t GiveExperienceUnlessBarred(Unit* unit, GameInstance* game, int32_t level, uint32_t experience);

void DistributeKillExperienceRule(GameInstance* game, Unit* killer, Unit* victim);

// Sets the level-99 flags of a player whose level is 98 as the gain happens.
// True when it did.
bool GrantMaxLevelFlags(Unit* unit);

}   // namespace mrvn

// Entered from host code; nothing thrown leaves them. The bridged ones take
// their bridge rows' values in row order.
// SkipWhenPlayerFlagged, ScaleByLevelDifference, GrantMaxLevelAura: declared from their bridge rows in
// morvane/binding/Bridges.h.
// A retargeted call whose callee took the game, killer and victim on the
// stack and removed them (stdcall, as the call site pushes them); no result
// is read by the host after it (not confirmed against the host).
// DistributeKillExperience: declared from its row in Bridges.table (HostEdges.h).
