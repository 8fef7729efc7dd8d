// Skill ids: the rows of the host's skill table that the game's rules name.
// One name per id, named by what the skill does in these rules; every use goes
// through this header (scripts/check-layers.py refuses a skill id constant
// defined elsewhere).
#pragma once
#include <cstdint>

namespace mrvn {

inline constexpr int32_t kNoSkill = -1;             // no skill: an empty slot, an item that casts none
inline constexpr int32_t kAttackSkill = 0;          // the plain attack, given to a monster with no skill
inline constexpr int32_t kMouseKeepingSkill = 43;   // keeps the mouse action value over an item or object
inline constexpr int32_t kMinionHitSkill = 62;      // what a minion's hit on a player counts as
inline constexpr int32_t kDeathBurstSkill = 96;     // bursts from a target its hit killed
inline constexpr int32_t kSmiteSkill = 97;   // stuns for at most 63 frames, refused under guard, capped against players
inline constexpr int32_t kMissileHitSkill = 102;   // what a player hit by a missile is recorded as hit by
inline constexpr int32_t kChainedBurstSkill = 111;
inline constexpr int32_t kClass704Skill = 123;       // assigned to monsters of class 704
inline constexpr int32_t kChargeSkill = 143;         // rolls its hit; charging monsters' frames
inline constexpr int32_t kPairedSecondSkill = 159;   // run after the first by the paired do-function entries
inline constexpr int32_t kSetInTownFirstSkill = 223;
// Two summoning skills whose calcs are the limits of the pets of types 11 and 12.
inline constexpr int32_t kPetType11LimitSkill = 227;
inline constexpr int32_t kSetInTownSecondSkill = 228;
inline constexpr int32_t kPetType12LimitSkill = 237;
inline constexpr int32_t kFinisherDamageSkill = 265;
inline constexpr int32_t kStunSkill = 273;
inline constexpr int32_t kCountedAs383Skill = 337;   // counted as skill 383 against players
inline constexpr int32_t kAreaDamageSkill = 358;     // cast by a unit event; not a weapon hit
inline constexpr int32_t kStoppedUnderGuardSkill = 380;
inline constexpr int32_t kAltStateSkill = 424;     // applies its timed state to the target
inline constexpr int32_t kLancerSkill = 425;       // the lancer hireling's second skill
inline constexpr int32_t kBossFixedSkill = 473;    // the skill of the boss with name 37
inline constexpr int32_t kStrengthenSkill = 485;   // strengthens the guardians
inline constexpr int32_t kInventoryPassSkill = 513;
inline constexpr int32_t kItemUseEntry5Skill = 514;   // runs the item use's entry 5

}   // namespace mrvn
