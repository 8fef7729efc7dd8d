// Monster classes: the rows of the host's monster table (a monster's class id)
// that the game's rules name. One name per class, named by what the monster is
// or does in these rules; every use goes through this header
// (scripts/check-layers.py refuses a monster class constant defined elsewhere).
#pragma once
#include <cstdint>

namespace mrvn {

inline constexpr int32_t kNoMonsterClass = -1;
inline constexpr int32_t kMonsterClassGambler = 147;     // the gambler: the gamble menu, the shared store on maps
inline constexpr int32_t kMonsterClassUnvariedA = 256;   // a delayed event monster spawned without a variant
inline constexpr int32_t kMonsterClassUnvariedB = 267;
inline constexpr int32_t kMonsterClassHalfBleed = 290;     // bleeds at half the factor
inline constexpr int32_t kMonsterClassItemCarrier = 291;   // the golem made of an item, which carries it
inline constexpr int32_t kMonsterClassMinionFirst = 351;   // minions: their hits on players count as one skill
inline constexpr int32_t kMonsterClassMinionLast = 353;
inline constexpr int32_t kMonsterClassScaledByBase = 357;
inline constexpr int32_t kMonsterClassHireNpc = 367;        // the hireling seller
inline constexpr int32_t kMonsterClassDropsFlagOne = 391;   // items it drops carry creation flag 1 as well
inline constexpr int32_t kMonsterClassPoisonKey = 425;
inline constexpr int32_t kMonsterClassHirelingLancer = 561;
inline constexpr int32_t kMonsterClassStateFirst = 704;   // classes 704..709 get their states from skill stats
inline constexpr int32_t kMonsterClassStateLast = 709;
inline constexpr int32_t kMonsterClassLastOrdinary = 735;   // classes above it are special to the skill checks
inline constexpr int32_t kMonsterClassMinionGuardian = 789;
inline constexpr int32_t kMonsterClassLinkedA = 879;   // its link sits at AI +0x1C
inline constexpr int32_t kMonsterClassDelayedDeath = 921;
inline constexpr int32_t kMonsterClassTreasureBurst = 922;
inline constexpr int32_t kMonsterClassWithoutPetEntry = 932;
inline constexpr int32_t kMonsterClassWaveSwarm = 937;
inline constexpr int32_t kMonsterClassWaveSafePoint = 938;
inline constexpr int32_t kMonsterClassWaveSingle = 939;
inline constexpr int32_t kMonsterClassLinkedB = 945;   // its link sits at AI +0x14
// Its record's value at +0x86 is the base the treasure classes of chests, the
// arena and some deaths are offset from; what the monster is, is not known.
inline constexpr int32_t kMonsterClassTreasureBase = 967;
// The guardians of the lever puzzle (map type 44), one per lever; the third is the charger.
inline constexpr int32_t kMonsterClassFirstLeverGuardian = 989;
inline constexpr int32_t kMonsterClassSecondLeverGuardian = 990;
inline constexpr int32_t kMonsterClassCharger = 991;
inline constexpr int32_t kMonsterClassFinaleFirst = 993;
inline constexpr int32_t kMonsterClassFinaleLast = 995;
inline constexpr int32_t kMonsterClassHirelingCaster = 1056;
inline constexpr int32_t kMonsterClassSkippedBySkillChecks = 1057;
inline constexpr int32_t kMonsterClassAnchoredGuardian = 1060;
inline constexpr int32_t kMonsterClassRingCaster = 1112;

}   // namespace mrvn
