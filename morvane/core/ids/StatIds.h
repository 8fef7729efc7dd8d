// Stat ids: the rows of the host's stat table that the game reads or writes.
// One name per id, named by what the stat holds; every use goes through this
// header (scripts/check-layers.py refuses a stat id constant defined elsewhere).
#pragma once
#include <cstdint>

namespace mrvn {

inline constexpr int32_t kNoStat = -1;        // no stat: a timed state that sets none
inline constexpr int32_t kStatStrength = 0;   // written with value 0 where a state sets no stat of its own
inline constexpr int32_t kStatDexterity = 2;
inline constexpr int32_t kStatUnspentStatPoints = 4;
inline constexpr int32_t kStatUnspentSkillPoints = 5;
inline constexpr int32_t kStatLife = 6;
inline constexpr int32_t kStatMaxLife = 7;
inline constexpr int32_t kStatMana = 8;
inline constexpr int32_t kStatMaxMana = 9;
inline constexpr int32_t kStatLevel = 12;
inline constexpr int32_t kStatExperience = 13;
inline constexpr int32_t kStatGold = 14;
inline constexpr int32_t kStatAttackRating = 19;
inline constexpr int32_t kStatMinimumDamage = 21;
inline constexpr int32_t kStatMaximumDamage = 22;
inline constexpr int32_t kStatDamagePercent = 25;   // the damage bonus in percent (curses, missiles, raised minions)
inline constexpr int32_t kStatManaRecoveryBonus = 27;
inline constexpr int32_t kStatDefense = 31;
inline constexpr int32_t kStatMissileDefense = 32;
inline constexpr int32_t kStatMeleeDefense = 33;
inline constexpr int32_t kStatDamageResist = 36;   // the physical element's resistance
// The resistance stats of the other damage elements, as the host's element table names them.
inline constexpr int32_t kStatMagicResist = 37;
inline constexpr int32_t kStatFireResist = 39;
inline constexpr int32_t kStatLightningResist = 41;
inline constexpr int32_t kStatColdResist = 43;
inline constexpr int32_t kStatPoisonResist = 45;
inline constexpr int32_t kStatFireMinimum = 48;
inline constexpr int32_t kStatFireMaximum = 49;
inline constexpr int32_t kStatLightningMinimum = 50;
inline constexpr int32_t kStatLightningMaximum = 51;
inline constexpr int32_t kStatColdMinimum = 54;
inline constexpr int32_t kStatColdMaximum = 55;
inline constexpr int32_t kStatVelocity = 67;   // movement speed in percent
inline constexpr int32_t kStatAttackRate = 68;
inline constexpr int32_t kStatRage = 69;   // a guardian's rage, set to -200 while it turns
inline constexpr int32_t kStatQuantity = 70;
inline constexpr int32_t kStatLifePerFrame = 74;     // life change per frame; poison and bleeding hold minus the damage
inline constexpr int32_t kStatReturnedDamage = 78;   // damage returned to a melee attacker
inline constexpr int32_t kStatPriceReduction = 87;
inline constexpr int32_t kStatWeaponSpeedBonus = 93;
inline constexpr int32_t kStatRunSpeed = 96;   // the owner's speed a pet follows with
inline constexpr int32_t kStatMonsterLevel = 100;
inline constexpr int32_t kStatFasterCastRate = 105;
inline constexpr int32_t kStatSingleSkill = 107;
inline constexpr int32_t kStatCurseLengthResistance = 109;   // shortens the length of a curse
inline constexpr int32_t kStatAddedDamage = 111;
inline constexpr int32_t kStatHalvesLengths = 118;   // halves (1) or clears (above 1) a hit's two lengths
inline constexpr int32_t kStatAttackRatingPercent = 119;
inline constexpr int32_t kStatPercentOn10255 = 121;
inline constexpr int32_t kStatPercentOn10239 = 122;
inline constexpr int32_t kStatAttackRatingBonus = 127;
inline constexpr int32_t kStatReturnedDamage128 = 128;   // damage returned to an attacker with hit class 77
inline constexpr int32_t kStatStateTimer = 132;          // frames left of a timed state, in 1/256
inline constexpr int32_t kStatDeadlyStrike = 141;
inline constexpr int32_t kStatRecipeInputA = 152;    // an input condition of the cube recipes
inline constexpr int32_t kStatClearsLengths = 153;   // clears a hit's two lengths
inline constexpr int32_t kStatModeRollChance = 164;
inline constexpr int32_t kStatShownValue = 169;   // the value a buff timer shows for some states
inline constexpr int32_t kStatAttackRatingByMonsterType = 179;
inline constexpr int32_t kStatWornCountedItems = 183;
inline constexpr int32_t kStatMissingLifePercent = 184;
inline constexpr int32_t kStatPartyBonus = 185;   // the party level bonus a map item carries
inline constexpr int32_t kStatBleedingCount = 189;
inline constexpr int32_t kStatCurseCount = 190;
inline constexpr int32_t kStatItemGrantedSkill =
    191;   // the level of a skill an item grants; the parameter is the skill
inline constexpr int32_t kStatSkillWithLevel = 200;
inline constexpr int32_t kStatChargedSkill = 204;
inline constexpr int32_t kStatShownWithRecord = 208;
inline constexpr int32_t kStatDeadlyStrikeCap = 210;
inline constexpr int32_t kStatItemRuleA = 252;
inline constexpr int32_t kStatItemRuleB = 253;
inline constexpr int32_t kStatDamageReduction = 305;
inline constexpr int32_t kStatChargeWithBonus = 319;
inline constexpr int32_t kStatHitBonus = 325;   // added to the hit bonus of strikes
inline constexpr int32_t kStatMissilePierce = 327;
inline constexpr int32_t kStatPiercesLeft = 328;
inline constexpr int32_t kStatFirePercent = 329;
inline constexpr int32_t kStatLightningPercent = 330;
inline constexpr int32_t kStatColdPercent = 331;
inline constexpr int32_t kStatPoisonPercent = 332;   // beside the three above: not confirmed against the host
inline constexpr int32_t kStatStrikeList = 336;
inline constexpr int32_t kStatCriticalStrike = 337;
inline constexpr int32_t kStatDodge = 338;
inline constexpr int32_t kStatAvoid = 339;
inline constexpr int32_t kStatEvade = 340;
inline constexpr int32_t kStatStateSkill = 350;        // the skill a state's stat list grants
inline constexpr int32_t kStatStateSkillLevel = 351;   // the level of that skill
inline constexpr int32_t kStatBurstLifeShare = 352;
inline constexpr int32_t kStatValueScale = 357;
inline constexpr int32_t kStatAlreadyGiven = 360;   // set on an item once the cube or the altar has given its bonus
inline constexpr int32_t kStatFillerRecipe = 361;
inline constexpr int32_t kStatCurseLimitBonus = 368;
inline constexpr int32_t kStatRechargeRate = 422;
inline constexpr int32_t kStatCastRateShadow = 423;
inline constexpr int32_t kStatPierce = 425;
inline constexpr int32_t kStatLifeMarker = 432;   // set to 1 beside a kind-76 life change
inline constexpr int32_t kStat443 = 443;          // set in a town area; what it holds is not known
inline constexpr int32_t kStatAiCounter = 446;    // a monster's cooldown or step counter
inline constexpr int32_t kStatAiPhase = 447;      // a monster's phase or second counter
inline constexpr int32_t kStatAiFlag = 448;       // a monster's flag or third counter
inline constexpr int32_t kStatPiercesUsed = 469;
inline constexpr int32_t kStatItemLook = 477;
inline constexpr int32_t kStatBonusPerMissingLife = 478;
inline constexpr int32_t kStat481 = 481;   // set in a town area; what it holds is not known
inline constexpr int32_t kStat482 = 482;   // set in a town area; what it holds is not known
inline constexpr int32_t kStatWornItemUpdate = 484;
inline constexpr int32_t kStatRecipeInputB = 486;   // an input condition of the cube recipes
inline constexpr int32_t kStatShowsMissingLife = 487;
inline constexpr int32_t kStatLifeFloorPercent = 488;
inline constexpr int32_t kStatBonusPerMissingLifeRate = 489;
inline constexpr int32_t kStat491 = 491;   // set in a town area; what it holds is not known
inline constexpr int32_t kStat492 = 492;   // set in a town area; what it holds is not known
inline constexpr int32_t kStatSpecialDrops = 493;
inline constexpr int32_t kStatForcesEvent = 500;
inline constexpr int32_t kStatBleedStrength = 501;
inline constexpr int32_t kStatCurseValueResistance = 504;   // lessens the value of a curse

}   // namespace mrvn
