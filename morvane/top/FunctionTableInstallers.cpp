// The entry lists of the function-table installers. A function that is built
// replaces its row's kEntryNotBuiltYet with its address; nothing else changes.
#include "morvane/top/FunctionTableInstallers.h"
#include "morvane/client/ClientMovementSkills.h"

#include "morvane/binding/records/FunctionTables.h"
#include "morvane/events/AreaDamageSkill.h"
#include "morvane/events/UnitEventCallbacks.h"
#include "morvane/rules/ItemUseEntries.h"
#include "morvane/rules/MonsterAi.h"
#include "morvane/rules/RandomSkillProperty.h"
#include "morvane/rules/Shrines.h"
#include "morvane/rules/SkillTableRules.h"
#include "morvane/skills/ClientSkillFunctions.h"
#include "morvane/skills/MapItemUse.h"
#include "morvane/skills/MessageHandlers.h"
#include "morvane/skills/MissileFunctions.h"
#include "morvane/skills/MissileSkills.h"
#include "morvane/skills/ObjectFunctions.h"
#include "morvane/skills/ServerSkillFunctions.h"
#include "morvane/skills/SkillDescDamage.h"
#include "morvane/skills/StartSkills.h"
#include "morvane/skills/StateSkills.h"
#include "morvane/skills/StrikeSkills.h"

namespace mrvn {

namespace {

const auto kItemUse = MRVN_HOST_TABLE(D2GAME_Off107238);
const auto kClientSkillDo = MRVN_HOST_TABLE(D2CLIENT_ClientSkillFunctionTable);
const auto kServerSkillDo = MRVN_HOST_TABLE(D2GAME_SkillDoFunctionTable);
const auto kServerSkillStart = MRVN_HOST_TABLE(D2GAME_SkillStartFunctionTable);
// The combat rules read this cell as 32-bit words; its entries are unit-event functions.
const HostTable<UnitEventFunction> kUnitEvents{&acc::D2GAME_UnitEventFunctionTable, "D2GAME_UnitEventFunctionTable"};
const auto kObjectOperate = MRVN_HOST_TABLE(D2GAME_ObjectOperateFunctionTable);
const auto kGameFunctions = MRVN_HOST_TABLE(D2GAME_OffFA3F8);
const auto kClientSkillStart = MRVN_HOST_TABLE(D2CLIENT_ClientSkillFunctionTable2);
const auto kSkillDescDamage = MRVN_HOST_TABLE(D2CLIENT_SkillDescDamageFunctionTable);
const auto kMissileHit = MRVN_HOST_TABLE(D2GAME_MissileServerHitFunctionTable);
const auto kMissileDamage = MRVN_HOST_TABLE(D2GAME_MissileServerDamageFunctionTable);
const auto kClientMissileHit = MRVN_HOST_TABLE(D2CLIENT_MissileFunctionTable2);
const auto kClientMissileDo = MRVN_HOST_TABLE(D2CLIENT_MissileFunctionTable);
const auto kMonsterAi = MRVN_HOST_TABLE(D2GAME_MonsterAiTable);
const auto kShrines = MRVN_HOST_TABLE(D2GAME_ShrineFunctionTable);
const auto kItemProperties = MRVN_HOST_TABLE(D2COMMON_ItemPropertyFunctionTable);

// clang-format off
const TableRow kItemUseRows[] = {
    {kItemUse,  5, &UseItemEntry5, "UseItemEntry5"},
    {kItemUse,  7, &UseItemEntry7, "UseItemEntry7"},
    {kItemUse, 11, &UseItemEntry11, "UseItemEntry11"},
    {kItemUse, 25, &UseMapItem, "UseMapItem"},
    {kItemUse, 27, &UseSkillItem, "UseSkillItem"},
};

// The client's do table first, then the server's do and start tables.
// Client entries 95, 96 and 99 stay the host's.
const TableRow kSkillRows[] = {
    {kClientSkillDo,      8, &DoClientStackBurstSkill, "DoClientStackBurstSkill"},
    {kClientSkillDo,     83, &DoClientSeededMissileSkill, "DoClientSeededMissileSkill"},
    {kClientSkillDo,     94, &DoClientClassMissileSkill, "DoClientClassMissileSkill"},
    {kClientSkillDo,     97, &DoClientChargeSkill, "DoClientChargeSkill"},
    {kClientSkillDo,     98, &DoClientWeaponMissileSkill, "DoClientWeaponMissileSkill"},
    {kClientSkillDo,    100, &DoClientMissileRingSkill, "DoClientMissileRingSkill"},
    {kClientSkillDo,    101, &DoClientEightRingSkill, "DoClientEightRingSkill"},
    {kClientSkillDo,    102, &DoClientSixRingSkill, "DoClientSixRingSkill"},
    {kClientSkillDo,    103, &ClientSkillNoOp, "ClientSkillNoOp"},
    {kClientSkillDo,    104, &DoClientRedirect142Or131Skill, "DoClientRedirect142Or131Skill"},
    {kClientSkillDo,    105, &DoClientSingleMissileSkill, "DoClientSingleMissileSkill"},
    {kClientSkillDo,    106, &DoClientFinisherWallSkill, "DoClientFinisherWallSkill"},
    {kClientSkillDo,    107, &DoClientFinisherRingSkill, "DoClientFinisherRingSkill"},
    {kClientSkillDo,    108, &DoClientEntry9Skill, "DoClientEntry9Skill"},
    {kClientSkillDo,    109, &DoClientEntry25And46Skill, "DoClientEntry25And46Skill"},
    {kClientSkillDo,    110, &DoClientWanderMissilesSkill, "DoClientWanderMissilesSkill"},
    {kClientSkillDo,    111, &DoClientFrontWallSkill, "DoClientFrontWallSkill"},
    {kClientSkillDo,    112, &DoClientRepeatingStrikeSkill, "DoClientRepeatingStrikeSkill"},
    {kClientSkillDo,    113, &DoClientCasterRingSkill, "DoClientCasterRingSkill"},
    {kClientSkillDo,    114, &DoClientTravelSkill, "DoClientTravelSkill"},
    {kClientSkillDo,    115, &DoClientCircleMissileSkill, "DoClientCircleMissileSkill"},

    {kServerSkillDo,      4, &DoReleaseItemSummonSkill, "DoReleaseItemSummonSkill"},
    {kServerSkillDo,      6, &DoAreaStateSkill, "DoAreaStateSkill"},
    {kServerSkillDo,      8, &DoMissileWallSkill, "DoMissileWallSkill"},
    {kServerSkillDo,     25, &DoSelfAndAreaStateSkill, "DoSelfAndAreaStateSkill"},
    {kServerSkillDo,     39, &DoChainedEntry39Skill, "DoChainedEntry39Skill"},
    {kServerSkillDo,     44, &DoSummonInFrontSkill, "DoSummonInFrontSkill"},
    {kServerSkillDo,     46, &DoAlternatingStrikeSkill, "DoAlternatingStrikeSkill"},
    {kServerSkillDo,     47, &DoLevelRestrictedEntry47Skill, "DoLevelRestrictedEntry47Skill"},
    {kServerSkillDo,     48, &DoTimedMissileSkill, "DoTimedMissileSkill"},
    {kServerSkillDo,     49, &DoSummonPetSkill, "DoSummonPetSkill"},
    {kServerSkillDo,     50, &DoSplashStrikeSkill, "DoSplashStrikeSkill"},
    {kServerSkillDo,     51, &DoStackingChargeSkill, "DoStackingChargeSkill"},
    {kServerSkillDo,     54, &DoOutsideTownEntry54Skill, "DoOutsideTownEntry54Skill"},
    {kServerSkillDo,     55, &DoTargetBurstSkill, "DoTargetBurstSkill"},
    {kServerSkillDo,     56, &DoGatedEntry56Skill, "DoGatedEntry56Skill"},
    {kServerSkillDo,     57, &DoPetLimitedEntry57Skill, "DoPetLimitedEntry57Skill"},
    {kServerSkillDo,     64, &DoRecoilStrikeSkill, "DoRecoilStrikeSkill"},
    {kServerSkillDo,     71, &DoAreaCurseSkill, "DoAreaCurseSkill"},
    {kServerSkillDo,    104, &DoTargetSpawnSkill, "DoTargetSpawnSkill"},
    {kServerSkillDo,    112, &DoRandomCurseSkill, "DoRandomCurseSkill"},
    {kServerSkillDo,    113, &DoPortalItemSkill, "DoPortalItemSkill"},
    {kServerSkillDo,    114, &DoMultiSummonSkill, "DoMultiSummonSkill"},
    {kServerSkillDo,    115, &DoSummonAtCasterSkill, "DoSummonAtCasterSkill"},
    {kServerSkillDo,    119, &DoTargetedSummonSkill, "DoTargetedSummonSkill"},
    {kServerSkillDo,    139, &DoOffsetMissileSkill, "DoOffsetMissileSkill"},
    {kServerSkillDo,    143, &DoSeededMissileSkill, "DoSeededMissileSkill"},
    {kServerSkillDo,    148, &DoClassMissileSkill, "DoClassMissileSkill"},
    {kServerSkillDo,    153, &DoChargeSkill, "DoChargeSkill"},
    {kServerSkillDo,    154, &DoWeaponMissileSkill, "DoWeaponMissileSkill"},
    {kServerSkillDo,    155, &DoTeleportNovaSkill, "DoTeleportNovaSkill"},
    {kServerSkillDo,    156, &DoTeleportBlastSkill, "DoTeleportBlastSkill"},
    {kServerSkillDo,    157, &DoLifeCostStateSkill, "DoLifeCostStateSkill"},
    {kServerSkillDo,    158, &DoDoubleStrikeSkill, "DoDoubleStrikeSkill"},
    {kServerSkillDo,    159, &DoMissileRingSkill, "DoMissileRingSkill"},
    {kServerSkillDo,    160, &DoDifficultyAreaSkill, "DoDifficultyAreaSkill"},
    {kServerSkillDo,    161, &DoLevelSpawnSkill, "DoLevelSpawnSkill"},
    {kServerSkillDo,    162, &DoBoostedStrikeSkill, "DoBoostedStrikeSkill"},
    {kServerSkillDo,    163, &DoAreaDamageSkill, "DoAreaDamageSkill"},
    {kServerSkillDo,    164, &DoStrikeAndRingSkill, "DoStrikeAndRingSkill"},
    {kServerSkillDo,    165, &DoMarkAndBuffSkill, "DoMarkAndBuffSkill"},
    {kServerSkillDo,    166, &DoMissileVolleySkill, "DoMissileVolleySkill"},
    {kServerSkillDo,    167, &SkillNoOp,        "SkillNoOp"},
    {kServerSkillDo,    168, &DoRedirect142Or131Skill, "DoRedirect142Or131Skill"},
    {kServerSkillDo,    169, &DoSingleMissileSkill, "DoSingleMissileSkill"},
    {kServerSkillDo,    170, &DoChargeUpStrikeSkill, "DoChargeUpStrikeSkill"},
    {kServerSkillDo,    171, &DoFinisherWallSkill, "DoFinisherWallSkill"},
    {kServerSkillDo,    172, &DoFinisherRingSkill, "DoFinisherRingSkill"},
    {kServerSkillDo,    173, &DoEntry22And84Skill, "DoEntry22And84Skill"},
    {kServerSkillDo,    174, &DoElementalBurstStrikeSkill, "DoElementalBurstStrikeSkill"},
    {kServerSkillDo,    175, &DoStrikeAndWanderMissilesSkill, "DoStrikeAndWanderMissilesSkill"},
    {kServerSkillDo,    176, &DoTargetAreaPulseSkill, "DoTargetAreaPulseSkill"},
    {kServerSkillDo,    177, &DoLifeWaveSummonSkill, "DoLifeWaveSummonSkill"},
    {kServerSkillDo,    178, &DoKnockStrikeSkill, "DoKnockStrikeSkill"},
    {kServerSkillDo,    179, &DoBossPhaseSkill, "DoBossPhaseSkill"},
    {kServerSkillDo,    180, &DoRepeatingStrikeSkill, "DoRepeatingStrikeSkill"},
    {kServerSkillDo,    181, &DoStoredSummonSkill, "DoStoredSummonSkill"},
    {kServerSkillDo,    182, &DoFrontWallSkill, "DoFrontWallSkill"},
    {kServerSkillDo,    183, &DoFullRingSkill, "DoFullRingSkill"},
    {kServerSkillDo,    184, &DoSpiralMissileSkill, "DoSpiralMissileSkill"},
    {kServerSkillDo,    185, &DoLeapSkill, "DoLeapSkill"},
    {kServerSkillDo,    186, &DoCircleMissileSkill, "DoCircleMissileSkill"},

    {kServerSkillStart,  28, &StartGrantingStateSkill, "StartGrantingStateSkill"},
    {kServerSkillStart,  29, &StartPreparedStrikeSkill, "StartPreparedStrikeSkill"},
    {kServerSkillStart,  66, &StartLifeCostCheck, "StartLifeCostCheck"},
    {kServerSkillStart,  67, &StartRestoreAreaSkill, "StartRestoreAreaSkill"},
    {kServerSkillStart,  68, &StartEntry32Skill, "StartEntry32Skill"},
    {kServerSkillStart,  69, &SkillNoOp,        "SkillNoOp"},
    {kServerSkillStart,  70, &StartRedirect142Or131Skill, "StartRedirect142Or131Skill"},
    {kServerSkillStart,  71, &StartTargetLockSkill, "StartTargetLockSkill"},
    {kServerSkillStart,  72, &StartChargeSkill, "StartChargeSkill"},
    {kServerSkillStart,  73, &StartWeaponTypeCheck, "StartWeaponTypeCheck"},
    {kServerSkillStart,  74, &StartPetLimitCheck, "StartPetLimitCheck"},
    {kServerSkillStart,  75, &StartUnitEventSetup, "StartUnitEventSetup"},
    {kServerSkillStart,  76, &StartLeapSkill, "StartLeapSkill"},
    {kServerSkillStart,  77, &StartPetTypeCheck, "StartPetTypeCheck"},
};

const TableRow kClientSkillStartRows[] = {
    {kClientSkillStart, 54, &StartClientQuickCastReset, "StartClientQuickCastReset"},
    {kClientSkillStart, 55, &StartClientRedirect142Or131Skill, "StartClientRedirect142Or131Skill"},
    {kClientSkillStart, 56, &StartClientLifeCostCheck, "StartClientLifeCostCheck"},
    {kClientSkillStart, 57, &StartClientChargeSkill, "StartClientChargeSkill"},
    {kClientSkillStart, 58, &StartClientLeapSkill, "StartClientLeapSkill"},
};

const TableRow kSkillDescRows[] = {
    {kSkillDescDamage, 11, &DescribeElementalBurstDamage, "DescribeElementalBurstDamage"},
    {kSkillDescDamage, 15, &DescribeWeaponDamage, "DescribeWeaponDamage"},
    {kSkillDescDamage, 16, &DescribeWeaponAndFireDamage, "DescribeWeaponAndFireDamage"},
    {kSkillDescDamage, 25, &DescribeStackedDamage, "DescribeStackedDamage"},
    {kSkillDescDamage, 26, &DescribeSourceDamage, "DescribeSourceDamage"},
    {kSkillDescDamage, 27, &DescribeWeaponAndElementDamage, "DescribeWeaponAndElementDamage"},
    {kSkillDescDamage, 28, &DescribeSkillRangeDamage, "DescribeSkillRangeDamage"},
};

const TableRow kUnitEventRows[] = {
    {kUnitEvents,  6, &AttackerTakesDamageEvent, "AttackerTakesDamageEvent"},
    {kUnitEvents,  7, &FilteredUnitEvent7, "FilteredUnitEvent7"},
    {kUnitEvents, 15, &BleedingWoundEvent, "BleedingWoundEvent"},
    {kUnitEvents, 16, &LifeFractionEvent, "LifeFractionEvent"},
    {kUnitEvents, 19, &FilteredUnitEvent19, "FilteredUnitEvent19"},
    {kUnitEvents, 22, &StateTimerEvent22, "StateTimerEvent22"},
    {kUnitEvents, 23, &SharedHealEvent, "SharedHealEvent"},
    {kUnitEvents, 24, &ManaAbsorbEvent, "ManaAbsorbEvent"},
    {kUnitEvents, 25, &StateTimerEvent25, "StateTimerEvent25"},
    {kUnitEvents, 27, &FilteredUnitEvent27, "FilteredUnitEvent27"},
    {kUnitEvents, 32, &AreaDamage358Event, "AreaDamage358Event"},
    {kUnitEvents, 33, &ChanceCastSkillEvent, "ChanceCastSkillEvent"},
};

const TableRow kObjectRows[] = {
    {kObjectOperate,  4, &OperateTreasureChestObject, "OperateTreasureChestObject"},
    {kObjectOperate, 15, &OperateWaypointObject, "OperateWaypointObject"},
    {kObjectOperate, 35, &OperatePortalObject, "OperatePortalObject"},
    {kObjectOperate, 36, &OperateLeverPuzzleObject, "OperateLeverPuzzleObject"},
    {kObjectOperate, 37, &OperateEventShrineObject, "OperateEventShrineObject"},
    {kObjectOperate, 38, &OperateGateLeverObject, "OperateGateLeverObject"},
    {kObjectOperate, 74, &OperateDifficultyChestObject, "OperateDifficultyChestObject"},
    {kObjectOperate, 75, &OperatePvpNoticeObject, "OperatePvpNoticeObject"},
    {kObjectOperate, 76, &OperateRefuseObject, "OperateRefuseObject"},
};

// One entry per AI kind that the mod changes, in row order.
const TableRow kMonsterAiRows[] = {
    {kMonsterAi, MonsterAiEntry(6), &MonsterAiOverride6, "MonsterAiOverride6"},
    {kMonsterAi, MonsterAiEntry(7), &MonsterAiOverride7, "MonsterAiOverride7"},
    {kMonsterAi, MonsterAiEntry(22), &MonsterAiOverride22, "MonsterAiOverride22"},
    {kMonsterAi, MonsterAiEntry(25), &MonsterAiOverride25, "MonsterAiOverride25"},
    {kMonsterAi, MonsterAiEntry(32), &MonsterAiOverride32, "MonsterAiOverride32"},
    {kMonsterAi, MonsterAiEntry(35), &MonsterAiOverride35, "MonsterAiOverride35"},
    {kMonsterAi, MonsterAiEntry(45), &MonsterAiOverride45, "MonsterAiOverride45"},
    {kMonsterAi, MonsterAiEntry(47), &MonsterAiOverride47, "MonsterAiOverride47"},
    {kMonsterAi, MonsterAiEntry(49), &MonsterAiOverride49, "MonsterAiOverride49"},
    {kMonsterAi, MonsterAiEntry(50), &MonsterAiOverride50, "MonsterAiOverride50"},
    {kMonsterAi, MonsterAiEntry(51), &MonsterAiOverride51, "MonsterAiOverride51"},
    {kMonsterAi, MonsterAiEntry(53), &MonsterAiOverride53, "MonsterAiOverride53"},
    {kMonsterAi, MonsterAiEntry(61), &MonsterAiOverride61, "MonsterAiOverride61"},
    {kMonsterAi, MonsterAiEntry(71), &MonsterAiOverride71, "MonsterAiOverride71"},
    {kMonsterAi, MonsterAiEntry(72), &MonsterAiOverride72, "MonsterAiOverride72"},
    {kMonsterAi, MonsterAiEntry(87), &MonsterAiOverride87, "MonsterAiOverride87"},
    {kMonsterAi, MonsterAiEntry(89), &MonsterAiOverride89, "MonsterAiOverride89"},
    {kMonsterAi, MonsterAiEntry(93), &MonsterAiOverride93, "MonsterAiOverride93"},
    {kMonsterAi, MonsterAiEntry(99), &MonsterAiOverride99, "MonsterAiOverride99"},
    {kMonsterAi, MonsterAiEntry(102), &MonsterAiOverride102, "MonsterAiOverride102"},
    {kMonsterAi, MonsterAiEntry(106, kMonsterAiSetupField), &MonsterAiSetup106, "MonsterAiSetup106"},
    {kMonsterAi, MonsterAiEntry(114), &MonsterAiOverride114, "MonsterAiOverride114"},
    {kMonsterAi, MonsterAiEntry(115), &MonsterAiOverride115, "MonsterAiOverride115"},
    {kMonsterAi, MonsterAiEntry(120), &MonsterAiOverride120, "MonsterAiOverride120"},
    {kMonsterAi, MonsterAiEntry(133), &MonsterAiOverride133, "MonsterAiOverride133"},
    {kMonsterAi, MonsterAiEntry(135), &MonsterAiOverride135, "MonsterAiOverride135"},
    {kMonsterAi, MonsterAiEntry(141), &MonsterAiOverride141, "MonsterAiOverride141"},
};

const TableRow kMissileHitRows[] = {
    {kMissileHit,  6, &MissileHitSpawnMonster, "MissileHitSpawnMonster"},
    {kMissileHit,  7, &MissileHitHealAlly, "MissileHitHealAlly"},
    {kMissileHit, 30, &MissileHitBounce, "MissileHitBounce"},
    {kMissileHit, 50, &MissileHitAura, "MissileHitAura"},
    {kMissileHit, 52, &MissileHitEightBurst, "MissileHitEightBurst"},
    {kMissileHit, 60, &MissileHitRingAndSpawn, "MissileHitRingAndSpawn"},
    {kMissileHit, 61, &MissileHitState, "MissileHitState"},
};

const TableRow kMissileDamageRows[] = {
    {kMissileDamage, 15, &MissileDamageFalloff, "MissileDamageFalloff"},
    {kMissileDamage, 16, &MissileDamageFinalBonus, "MissileDamageFinalBonus"},
    {kMissileDamage, 17, &MissileDamageStackPenalty, "MissileDamageStackPenalty"},
    {kMissileDamage, 18, &MissileDamagePercentLife, "MissileDamagePercentLife"},
};

const TableRow kClientMissileHitRows[] = {
    {kClientMissileHit,  5, &ClientMissileEightBurstHit, "ClientMissileEightBurstHit"},
    {kClientMissileHit, 65, &ClientMissileRingHit, "ClientMissileRingHit"},
    {kClientMissileHit, 66, &ClientMissileAreaHit, "ClientMissileAreaHit"},
    {kClientMissileHit, 67, &ClientMissileTargetHit, "ClientMissileTargetHit"},
};

const TableRow kClientMissileDoRows[] = {
    {kClientMissileDo,  8, &ClientMissileChanceDo, "ClientMissileChanceDo"},
    {kClientMissileDo, 69, &ClientMissileSubSpawnDo, "ClientMissileSubSpawnDo"},
};

// Ten shrines share their effect around the user; entry 18 is the gem shrine.
const TableRow kShrineRows[] = {
    {kShrines, ShrineEntry(6),  &ShareShrineEffect,        "ShareShrineEffect"},
    {kShrines, ShrineEntry(7),  &ShareShrineEffectEntry7,  "ShareShrineEffectEntry7"},
    {kShrines, ShrineEntry(8),  &ShareShrineEffect,        "ShareShrineEffect"},
    {kShrines, ShrineEntry(9),  &ShareShrineEffect,        "ShareShrineEffect"},
    {kShrines, ShrineEntry(10), &ShareShrineEffect,        "ShareShrineEffect"},
    {kShrines, ShrineEntry(11), &ShareShrineEffect,        "ShareShrineEffect"},
    {kShrines, ShrineEntry(12), &ShareShrineEffect,        "ShareShrineEffect"},
    {kShrines, ShrineEntry(13), &ShareShrineEffect,        "ShareShrineEffect"},
    {kShrines, ShrineEntry(14), &ShareShrineEffectEntry14, "ShareShrineEffectEntry14"},
    {kShrines, ShrineEntry(15), &ShareShrineEffect,        "ShareShrineEffect"},
    {kShrines, ShrineEntry(18), &GemShrine,                "GemShrine"},
};

const TableRow kItemPropertyRows[] = {
    {kItemProperties, 25, &RandomSkillProperty, "RandomSkillProperty"},
};

const TableRow kPacketSlotRows[] = {
    {kGameFunctions, 4, &SetPathTargetAndForward, "SetPathTargetAndForward"},
};

const EntryList kEntryLists[] = {
    {"InstallItemUseFunctions", kItemUseRows},
    {"InstallSkillFunctions", kSkillRows},
    {"InstallClientSkillStartFunctions", kClientSkillStartRows},
    {"InstallSkillDescFunctions", kSkillDescRows},
    {"InstallUnitEventCallbacks", kUnitEventRows},
    {"InstallObjectFunctions", kObjectRows},
    {"InstallMonsterAiFunctions", kMonsterAiRows},
    {"InstallServerMissileHitFunctions", kMissileHitRows},
    {"InstallServerMissileDamageFunctions", kMissileDamageRows},
    {"InstallClientMissileHitFunctions", kClientMissileHitRows},
    {"InstallClientMissileDoFunctions", kClientMissileDoRows},
    {"InstallShrineFunctions", kShrineRows},
    {"InstallItemPropertyFunction", kItemPropertyRows},
    {"InstallPacketSlotHook", kPacketSlotRows},
};
// clang-format on

}   // namespace

int InstallItemUseFunctions() {
    InstallTableRows(kItemUseRows);
    return 1;
}

int InstallSkillFunctions() {
    InstallTableRows(kSkillRows);
    return 1;
}

int InstallUnitEventCallbacks() {
    InstallTableRows(kUnitEventRows);
    return 1;
}

int InstallObjectFunctions() {
    InstallTableRows(kObjectRows);
    return 1;
}

int InstallMonsterAiFunctions() {
    InstallTableRows(kMonsterAiRows);
    return 1;
}

int InstallClientSkillStartFunctions() {
    InstallTableRows(kClientSkillStartRows);
    return 1;
}

int InstallSkillDescFunctions() {
    InstallTableRows(kSkillDescRows);
    return 1;
}

int InstallServerMissileHitFunctions() {
    InstallTableRows(kMissileHitRows);
    return 1;
}

int InstallServerMissileDamageFunctions() {
    InstallTableRows(kMissileDamageRows);
    return 1;
}

int InstallClientMissileHitFunctions() {
    InstallTableRows(kClientMissileHitRows);
    return 1;
}

int InstallClientMissileDoFunctions() {
    InstallTableRows(kClientMissileDoRows);
    return 1;
}

int InstallShrineFunctions() {
    InstallTableRows(kShrineRows);
    return 1;
}

int InstallItemPropertyFunction() {
    InstallTableRows(kItemPropertyRows);
    return 1;
}

int InstallPacketSlotHook() {
    InstallTableRows(kPacketSlotRows);
    return 1;
}

std::span<const EntryList> FunctionTableEntryLists() { return kEntryLists; }

}   // namespace mrvn
