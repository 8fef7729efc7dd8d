// Summons and pets of players: adding a pet with the skill that made it
// (so the save extension can make it again), making a saved summon again,
// and the limits on how many pets of a kind a player keeps.
#pragma once
#include <cstdint>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

inline constexpr int32_t kPetTypeLimited = 28;
inline constexpr int32_t kPetTypeCountedAgainst = 3;

// Writes the summoning skill and level on the pet's node in every pet-type
// list of the player (matched by unit id). Nothing for a unit that is not a
// player with pet lists.
void UpdateSummonListEntry(Unit* owner, Unit* summon, int32_t skillId, int32_t skillLevel);

// Makes the summon of the skill again next to the player, set up as the
// skill's server function does it; 1 when a summon was made.
int32_t RecreateSummonFromSkill(GameInstance* game, Unit* player, int32_t skillId, int32_t skillLevel);

// Makes the player's saved summons again (player data +0x278, 128 entries of
// summon slot and level) when the player enters a game: each entry whose slot
// names a summoning skill (1 to kSummonSlots) that the skill table holds, at
// the player's own level of that skill when it has the skill, else at the
// saved level. Answers how many summons were made.
int32_t RestoreSavedSummons(GameInstance* game, Unit* player);

// Makes room for one more pet of type 28 by dismissing the oldest ones; 1
// when the player may keep (or add) it. `unused` is not read.
int32_t EnforcePetLimit(GameInstance* game, Unit* player, int32_t adding, int32_t unused);

// The same for pet types 11 and 12 against their skills' limits; 0 for any
// other type.
int32_t EnforcePetTypeLimits(GameInstance* game, Unit* player, int32_t unused1, int32_t unused2, int32_t petType);

}   // namespace mrvn

// The host's pet-add routine with the summoning skill recorded; it stands in
// for the host's calls of that routine and keeps its convention (the row's
// type). Returns the low byte of the host's result; 0 without game, owner,
// pet or skill. Nothing thrown.
extern "C" mrvn::host_types::D2GAME_Off4F970 AddPetAndRecordSkill;
