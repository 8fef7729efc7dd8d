// State ids: the rows of the host's state table that the game sets or reads.
// One name per id, named by what the state means; every use goes through this
// header (scripts/check-layers.py refuses a state id constant defined elsewhere).
#pragma once
#include <cstdint>

namespace mrvn {

inline constexpr int32_t kStatePoisoned = 2;
inline constexpr int32_t kStateHiddenDead = 7;   // a dead player hidden from the others
inline constexpr int32_t kStateInvulnerable = 8;
inline constexpr int32_t kStateShielded = 9;
inline constexpr int32_t kStateChannelling = 12;   // a channelled skill runs
inline constexpr int32_t kState13 = 13;            // read by one monster class's turns; its meaning is not stated
inline constexpr int32_t kState14 = 14;            // its timer is shown to the player; also read by one boss's turns
inline constexpr int32_t kStateFreesMode = 15;
inline constexpr int32_t kStateAddedFireDamage = 16;   // holds fire damage (stats 48 and 49)
inline constexpr int32_t kStateMoving = 18;            // a movement skill runs
inline constexpr int32_t kStateStunned = 21;
inline constexpr int32_t kStateGatingItemUse = 30;
inline constexpr int32_t kStateRollsMode = 42;
inline constexpr int32_t kStatePhysicalToZero = 47;
inline constexpr int32_t kStateUninterruptible =
    54;   // in an action nothing interrupts: no flinch, no pick-up, no charge, no chance cast
inline constexpr int32_t kStateRefusedBySomeClasses = 58;
inline constexpr int32_t kStateDrainingLife = 60;
inline constexpr int32_t kStateBleeding = 62;
inline constexpr int32_t kStateSkillDamageBonus = 78;
inline constexpr int32_t kStateDroppedOnChange = 85;
inline constexpr int32_t kStateBurstMark = 86;
inline constexpr int32_t kStateRefusedBetweenPlayers = 87;
inline constexpr int32_t kStateResistedLikeACurse = 89;
inline constexpr int32_t kStateSummonLinked = 93;
inline constexpr int32_t kStateSlowPath = 96;
inline constexpr int32_t kStateStrengthenedGuardian = 103;
inline constexpr int32_t kStateMarked = 104;
inline constexpr int32_t kStateBurstCentre = 107;
inline constexpr int32_t kStateRestoreMark = 118;
inline constexpr int32_t kStateFirstOfSix = 122;   // the first of six states whose timers show stats 318 to 323
inline constexpr int32_t kStateLastOfSix = 127;
inline constexpr int32_t kStateClearsAmount18 = 131;
inline constexpr int32_t kStateClearsPoisonLength = 133;
inline constexpr int32_t kStateShapeB = 139;
inline constexpr int32_t kStateShapeA = 140;
inline constexpr int32_t kState145 = 145;   // read by one boss's turns; its meaning is not stated
inline constexpr int32_t kStateSkippedMonster = 146;
inline constexpr int32_t kStateSummonAtCaster = 150;
inline constexpr int32_t kState151 = 151;   // its timer is shown to the player
inline constexpr int32_t kStateSecondSkillDamageBonus = 185;
inline constexpr int32_t kStateAddedColdDamage = 188;   // holds cold damage (stats 54 and 55)
inline constexpr int32_t kStateConsumesCurses = 196;
inline constexpr int32_t kStateAreaRules = 198;   // the area rules' stat list; also the strengthened monsters'
inline constexpr int32_t kStateTownCap = 205;
inline constexpr int32_t kStateSecondAreaRules = 212;
inline constexpr int32_t kStateStrengthened = 213;   // a strengthened monster's or minion's bonus list
inline constexpr int32_t kStateTeleportBlocked = 214;
inline constexpr int32_t kStateDeathBurstB = 222;
inline constexpr int32_t kStateBurstPending = 223;
inline constexpr int32_t kStateSkillHitGrant = 224;
inline constexpr int32_t kStateBleedSplit = 225;
inline constexpr int32_t kStateBlocksAsGuard = 233;
inline constexpr int32_t kStateDeathBurstA = 236;

}   // namespace mrvn
