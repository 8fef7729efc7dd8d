// The entry lists of the function-table installers. Each names the edge of its
// function's entry row in Bridges.table (MrvnEdge_<function>), which the host
// enters; a function that is built replaces its row's kEntryNotBuiltYet with
// its edge; nothing else changes.
#include "morvane/top/FunctionTableInstallers.h"
#include "morvane/client/ClientMovementSkills.h"

#include "morvane/binding/HostEdges.h"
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

// The host tables the rows write into, one handle per host cell, each made by MRVN_HOST_TABLE from
// the cell's name. This one takes item-use entries 5, 7, 11, 25 and 27. A row array may target
// several handles, as kSkillRows does with three.
const auto kItemUse = MRVN_HOST_TABLE(D2GAME_Off107238);
// The client skill do table takes the 21 rows of kSkillRows' first block, entries 8 to 115. Many
// are the client side of a server do function with the same stem, such as DoClientChargeSkill at
// 97 beside DoChargeSkill at 153.
const auto kClientSkillDo = MRVN_HOST_TABLE(D2CLIENT_ClientSkillFunctionTable);
// The server skill do table takes 61 rows, from entry 4 up to 186; the run from 153 to 186 is
// replaced entry by entry without a gap.
const auto kServerSkillDo = MRVN_HOST_TABLE(D2GAME_SkillDoFunctionTable);
// The server skill start table takes 14 rows: entries 28 and 29, then the contiguous run 66 to 77.
const auto kServerSkillStart = MRVN_HOST_TABLE(D2GAME_SkillStartFunctionTable);
// The combat rules read this cell as 32-bit words; its entries are unit-event functions.
const HostTable<UnitEventFunction> kUnitEvents{&acc::D2GAME_UnitEventFunctionTable, "D2GAME_UnitEventFunctionTable"};
// Object operate functions: 9 rows, written by InstallObjectFunctions.
const auto kObjectOperate = MRVN_HOST_TABLE(D2GAME_ObjectOperateFunctionTable);
// Only kPacketSlotRows writes here, at entry 4. Because InstallPacketSlotHook holds the last slot
// of the schedule, this write comes after InstallCustomPackets has run.
const auto kGameFunctions = MRVN_HOST_TABLE(D2GAME_OffFA3F8);
// The second client skill table holds start functions. Its five rows, 54 to 58, form a list and an
// installer of their own rather than part of kSkillRows.
const auto kClientSkillStart = MRVN_HOST_TABLE(D2CLIENT_ClientSkillFunctionTable2);
// Skill description damage functions: 7 rows, entries 11, 15, 16 and 25 to 28.
const auto kSkillDescDamage = MRVN_HOST_TABLE(D2CLIENT_SkillDescDamageFunctionTable);
// Server missile hit functions, 7 rows. They are kept apart from the damage table below, and each
// table has its own installer.
const auto kMissileHit = MRVN_HOST_TABLE(D2GAME_MissileServerHitFunctionTable);
// Server missile damage functions: entries 15 to 18, one row each.
const auto kMissileDamage = MRVN_HOST_TABLE(D2GAME_MissileServerDamageFunctionTable);
// Client missile table 2 takes hit functions, entries 5 and 65 to 67.
const auto kClientMissileHit = MRVN_HOST_TABLE(D2CLIENT_MissileFunctionTable2);
// The client missile do table takes two rows only, entries 8 and 69.
const auto kClientMissileDo = MRVN_HOST_TABLE(D2CLIENT_MissileFunctionTable);
// Rows index this table through MonsterAiEntry rather than bare numbers. Entry 106 alone passes
// kMonsterAiSetupField as a second argument; the other 26 rows pass only the kind.
const auto kMonsterAi = MRVN_HOST_TABLE(D2GAME_MonsterAiTable);
// Rows index this table through ShrineEntry(n). MrvnEdge_ShareShrineEffect fills eight of the
// eleven rows, entries 7 and 14 get their own variants, and 18 gets the gem shrine.
const auto kShrines = MRVN_HOST_TABLE(D2GAME_ShrineFunctionTable);
// Item property functions: the single row, at entry 25, installs RandomSkillProperty.
const auto kItemProperties = MRVN_HOST_TABLE(D2COMMON_ItemPropertyFunctionTable);

// clang-format off
const TableRow kItemUseRows[] = {
    {kItemUse,  5, &MrvnEdge_UseItemEntry5, "UseItemEntry5"},
    {kItemUse,  7, &MrvnEdge_UseItemEntry7, "UseItemEntry7"},
    {kItemUse, 11, &MrvnEdge_UseItemEntry11, "UseItemEntry11"},
    {kItemUse, 25, &MrvnEdge_UseMapItem, "UseMapItem"},
    {kItemUse, 27, &MrvnEdge_UseSkillItem, "UseSkillItem"},
};

// The client's do table first, then the server's do and start tables.
// Client entries 95, 96 and 99 stay the host's.
const TableRow kSkillRows[] = {
    {kClientSkillDo,      8, &MrvnEdge_DoClientStackBurstSkill, "DoClientStackBurstSkill"},
    {kClientSkillDo,     83, &MrvnEdge_DoClientSeededMissileSkill, "DoClientSeededMissileSkill"},
    {kClientSkillDo,     94, &MrvnEdge_DoClientClassMissileSkill, "DoClientClassMissileSkill"},
    {kClientSkillDo,     97, &MrvnEdge_DoClientChargeSkill, "DoClientChargeSkill"},
    {kClientSkillDo,     98, &MrvnEdge_DoClientWeaponMissileSkill, "DoClientWeaponMissileSkill"},
    {kClientSkillDo,    100, &MrvnEdge_DoClientMissileRingSkill, "DoClientMissileRingSkill"},
    {kClientSkillDo,    101, &MrvnEdge_DoClientEightRingSkill, "DoClientEightRingSkill"},
    {kClientSkillDo,    102, &MrvnEdge_DoClientSixRingSkill, "DoClientSixRingSkill"},
    {kClientSkillDo,    103, &MrvnEdge_ClientSkillNoOp, "ClientSkillNoOp"},
    {kClientSkillDo,    104, &MrvnEdge_DoClientRedirect142Or131Skill, "DoClientRedirect142Or131Skill"},
    {kClientSkillDo,    105, &MrvnEdge_DoClientSingleMissileSkill, "DoClientSingleMissileSkill"},
    {kClientSkillDo,    106, &MrvnEdge_DoClientFinisherWallSkill, "DoClientFinisherWallSkill"},
    {kClientSkillDo,    107, &MrvnEdge_DoClientFinisherRingSkill, "DoClientFinisherRingSkill"},
    {kClientSkillDo,    108, &MrvnEdge_DoClientEntry9Skill, "DoClientEntry9Skill"},
    {kClientSkillDo,    109, &MrvnEdge_DoClientEntry25And46Skill, "DoClientEntry25And46Skill"},
    {kClientSkillDo,    110, &MrvnEdge_DoClientWanderMissilesSkill, "DoClientWanderMissilesSkill"},
    {kClientSkillDo,    111, &MrvnEdge_DoClientFrontWallSkill, "DoClientFrontWallSkill"},
    {kClientSkillDo,    112, &MrvnEdge_DoClientRepeatingStrikeSkill, "DoClientRepeatingStrikeSkill"},
    {kClientSkillDo,    113, &MrvnEdge_DoClientCasterRingSkill, "DoClientCasterRingSkill"},
    {kClientSkillDo,    114, &MrvnEdge_DoClientTravelSkill, "DoClientTravelSkill"},
    {kClientSkillDo,    115, &MrvnEdge_DoClientCircleMissileSkill, "DoClientCircleMissileSkill"},

    {kServerSkillDo,      4, &MrvnEdge_DoReleaseItemSummonSkill, "DoReleaseItemSummonSkill"},
    {kServerSkillDo,      6, &MrvnEdge_DoAreaStateSkill, "DoAreaStateSkill"},
    {kServerSkillDo,      8, &MrvnEdge_DoMissileWallSkill, "DoMissileWallSkill"},
    {kServerSkillDo,     25, &MrvnEdge_DoSelfAndAreaStateSkill, "DoSelfAndAreaStateSkill"},
    {kServerSkillDo,     39, &MrvnEdge_DoChainedEntry39Skill, "DoChainedEntry39Skill"},
    {kServerSkillDo,     44, &MrvnEdge_DoSummonInFrontSkill, "DoSummonInFrontSkill"},
    {kServerSkillDo,     46, &MrvnEdge_DoAlternatingStrikeSkill, "DoAlternatingStrikeSkill"},
    {kServerSkillDo,     47, &MrvnEdge_DoLevelRestrictedEntry47Skill, "DoLevelRestrictedEntry47Skill"},
    {kServerSkillDo,     48, &MrvnEdge_DoTimedMissileSkill, "DoTimedMissileSkill"},
    {kServerSkillDo,     49, &MrvnEdge_DoSummonPetSkill, "DoSummonPetSkill"},
    {kServerSkillDo,     50, &MrvnEdge_DoSplashStrikeSkill, "DoSplashStrikeSkill"},
    {kServerSkillDo,     51, &MrvnEdge_DoStackingChargeSkill, "DoStackingChargeSkill"},
    {kServerSkillDo,     54, &MrvnEdge_DoOutsideTownEntry54Skill, "DoOutsideTownEntry54Skill"},
    {kServerSkillDo,     55, &MrvnEdge_DoTargetBurstSkill, "DoTargetBurstSkill"},
    {kServerSkillDo,     56, &MrvnEdge_DoGatedEntry56Skill, "DoGatedEntry56Skill"},
    {kServerSkillDo,     57, &MrvnEdge_DoPetLimitedEntry57Skill, "DoPetLimitedEntry57Skill"},
    {kServerSkillDo,     64, &MrvnEdge_DoRecoilStrikeSkill, "DoRecoilStrikeSkill"},
    {kServerSkillDo,     71, &MrvnEdge_DoAreaCurseSkill, "DoAreaCurseSkill"},
    {kServerSkillDo,    104, &MrvnEdge_DoTargetSpawnSkill, "DoTargetSpawnSkill"},
    {kServerSkillDo,    112, &MrvnEdge_DoRandomCurseSkill, "DoRandomCurseSkill"},
    {kServerSkillDo,    113, &MrvnEdge_DoPortalItemSkill, "DoPortalItemSkill"},
    {kServerSkillDo,    114, &MrvnEdge_DoMultiSummonSkill, "DoMultiSummonSkill"},
    {kServerSkillDo,    115, &MrvnEdge_DoSummonAtCasterSkill, "DoSummonAtCasterSkill"},
    {kServerSkillDo,    119, &MrvnEdge_DoTargetedSummonSkill, "DoTargetedSummonSkill"},
    {kServerSkillDo,    139, &MrvnEdge_DoOffsetMissileSkill, "DoOffsetMissileSkill"},
    {kServerSkillDo,    143, &MrvnEdge_DoSeededMissileSkill, "DoSeededMissileSkill"},
    {kServerSkillDo,    148, &MrvnEdge_DoClassMissileSkill, "DoClassMissileSkill"},
    {kServerSkillDo,    153, &MrvnEdge_DoChargeSkill, "DoChargeSkill"},
    {kServerSkillDo,    154, &MrvnEdge_DoWeaponMissileSkill, "DoWeaponMissileSkill"},
    {kServerSkillDo,    155, &MrvnEdge_DoTeleportNovaSkill, "DoTeleportNovaSkill"},
    {kServerSkillDo,    156, &MrvnEdge_DoTeleportBlastSkill, "DoTeleportBlastSkill"},
    {kServerSkillDo,    157, &MrvnEdge_DoLifeCostStateSkill, "DoLifeCostStateSkill"},
    {kServerSkillDo,    158, &MrvnEdge_DoDoubleStrikeSkill, "DoDoubleStrikeSkill"},
    {kServerSkillDo,    159, &MrvnEdge_DoMissileRingSkill, "DoMissileRingSkill"},
    {kServerSkillDo,    160, &MrvnEdge_DoDifficultyAreaSkill, "DoDifficultyAreaSkill"},
    {kServerSkillDo,    161, &MrvnEdge_DoLevelSpawnSkill, "DoLevelSpawnSkill"},
    {kServerSkillDo,    162, &MrvnEdge_DoBoostedStrikeSkill, "DoBoostedStrikeSkill"},
    {kServerSkillDo,    163, &MrvnEdge_DoAreaDamageSkill, "DoAreaDamageSkill"},
    {kServerSkillDo,    164, &MrvnEdge_DoStrikeAndRingSkill, "DoStrikeAndRingSkill"},
    {kServerSkillDo,    165, &MrvnEdge_DoMarkAndBuffSkill, "DoMarkAndBuffSkill"},
    {kServerSkillDo,    166, &MrvnEdge_DoMissileVolleySkill, "DoMissileVolleySkill"},
    {kServerSkillDo,    167, &MrvnEdge_SkillNoOp,        "SkillNoOp"},
    {kServerSkillDo,    168, &MrvnEdge_DoRedirect142Or131Skill, "DoRedirect142Or131Skill"},
    {kServerSkillDo,    169, &MrvnEdge_DoSingleMissileSkill, "DoSingleMissileSkill"},
    {kServerSkillDo,    170, &MrvnEdge_DoChargeUpStrikeSkill, "DoChargeUpStrikeSkill"},
    {kServerSkillDo,    171, &MrvnEdge_DoFinisherWallSkill, "DoFinisherWallSkill"},
    {kServerSkillDo,    172, &MrvnEdge_DoFinisherRingSkill, "DoFinisherRingSkill"},
    {kServerSkillDo,    173, &MrvnEdge_DoEntry22And84Skill, "DoEntry22And84Skill"},
    {kServerSkillDo,    174, &MrvnEdge_DoElementalBurstStrikeSkill, "DoElementalBurstStrikeSkill"},
    {kServerSkillDo,    175, &MrvnEdge_DoStrikeAndWanderMissilesSkill, "DoStrikeAndWanderMissilesSkill"},
    {kServerSkillDo,    176, &MrvnEdge_DoTargetAreaPulseSkill, "DoTargetAreaPulseSkill"},
    {kServerSkillDo,    177, &MrvnEdge_DoLifeWaveSummonSkill, "DoLifeWaveSummonSkill"},
    {kServerSkillDo,    178, &MrvnEdge_DoKnockStrikeSkill, "DoKnockStrikeSkill"},
    {kServerSkillDo,    179, &MrvnEdge_DoBossPhaseSkill, "DoBossPhaseSkill"},
    {kServerSkillDo,    180, &MrvnEdge_DoRepeatingStrikeSkill, "DoRepeatingStrikeSkill"},
    {kServerSkillDo,    181, &MrvnEdge_DoStoredSummonSkill, "DoStoredSummonSkill"},
    {kServerSkillDo,    182, &MrvnEdge_DoFrontWallSkill, "DoFrontWallSkill"},
    {kServerSkillDo,    183, &MrvnEdge_DoFullRingSkill, "DoFullRingSkill"},
    {kServerSkillDo,    184, &MrvnEdge_DoSpiralMissileSkill, "DoSpiralMissileSkill"},
    {kServerSkillDo,    185, &MrvnEdge_DoLeapSkill, "DoLeapSkill"},
    {kServerSkillDo,    186, &MrvnEdge_DoCircleMissileSkill, "DoCircleMissileSkill"},

    {kServerSkillStart,  28, &MrvnEdge_StartGrantingStateSkill, "StartGrantingStateSkill"},
    {kServerSkillStart,  29, &MrvnEdge_StartPreparedStrikeSkill, "StartPreparedStrikeSkill"},
    {kServerSkillStart,  66, &MrvnEdge_StartLifeCostCheck, "StartLifeCostCheck"},
    {kServerSkillStart,  67, &MrvnEdge_StartRestoreAreaSkill, "StartRestoreAreaSkill"},
    {kServerSkillStart,  68, &MrvnEdge_StartEntry32Skill, "StartEntry32Skill"},
    {kServerSkillStart,  69, &MrvnEdge_SkillNoOp,        "SkillNoOp"},
    {kServerSkillStart,  70, &MrvnEdge_StartRedirect142Or131Skill, "StartRedirect142Or131Skill"},
    {kServerSkillStart,  71, &MrvnEdge_StartTargetLockSkill, "StartTargetLockSkill"},
    {kServerSkillStart,  72, &MrvnEdge_StartChargeSkill, "StartChargeSkill"},
    {kServerSkillStart,  73, &MrvnEdge_StartWeaponTypeCheck, "StartWeaponTypeCheck"},
    {kServerSkillStart,  74, &MrvnEdge_StartPetLimitCheck, "StartPetLimitCheck"},
    {kServerSkillStart,  75, &MrvnEdge_StartUnitEventSetup, "StartUnitEventSetup"},
    {kServerSkillStart,  76, &MrvnEdge_StartLeapSkill, "StartLeapSkill"},
    {kServerSkillStart,  77, &MrvnEdge_StartPetTypeCheck, "StartPetTypeCheck"},
};

// Entries 55 to 58 each have a server start twin in kSkillRows (70, 66, 72 and 76 respectively),
// so the client and server start checks of those skills sit in two different lists.
const TableRow kClientSkillStartRows[] = {
    {kClientSkillStart, 54, &MrvnEdge_StartClientQuickCastReset, "StartClientQuickCastReset"},
    {kClientSkillStart, 55, &MrvnEdge_StartClientRedirect142Or131Skill, "StartClientRedirect142Or131Skill"},
    {kClientSkillStart, 56, &MrvnEdge_StartClientLifeCostCheck, "StartClientLifeCostCheck"},
    {kClientSkillStart, 57, &MrvnEdge_StartClientChargeSkill, "StartClientChargeSkill"},
    {kClientSkillStart, 58, &MrvnEdge_StartClientLeapSkill, "StartClientLeapSkill"},
};

// The numbers are the host table's entry indices, not positions in this array: seven rows reach
// entries 11 to 28.
const TableRow kSkillDescRows[] = {
    {kSkillDescDamage, 11, &MrvnEdge_DescribeElementalBurstDamage, "DescribeElementalBurstDamage"},
    {kSkillDescDamage, 15, &MrvnEdge_DescribeWeaponDamage, "DescribeWeaponDamage"},
    {kSkillDescDamage, 16, &MrvnEdge_DescribeWeaponAndFireDamage, "DescribeWeaponAndFireDamage"},
    {kSkillDescDamage, 25, &MrvnEdge_DescribeStackedDamage, "DescribeStackedDamage"},
    {kSkillDescDamage, 26, &MrvnEdge_DescribeSourceDamage, "DescribeSourceDamage"},
    {kSkillDescDamage, 27, &MrvnEdge_DescribeWeaponAndElementDamage, "DescribeWeaponAndElementDamage"},
    {kSkillDescDamage, 28, &MrvnEdge_DescribeSkillRangeDamage, "DescribeSkillRangeDamage"},
};

// Twelve rows, entries 6 to 33 with gaps, kept in entry order as every list here is.
const TableRow kUnitEventRows[] = {
    {kUnitEvents,  6, &MrvnEdge_AttackerTakesDamageEvent, "AttackerTakesDamageEvent"},
    {kUnitEvents,  7, &MrvnEdge_FilteredUnitEvent7, "FilteredUnitEvent7"},
    {kUnitEvents, 15, &MrvnEdge_BleedingWoundEvent, "BleedingWoundEvent"},
    {kUnitEvents, 16, &MrvnEdge_LifeFractionEvent, "LifeFractionEvent"},
    {kUnitEvents, 19, &MrvnEdge_FilteredUnitEvent19, "FilteredUnitEvent19"},
    {kUnitEvents, 22, &MrvnEdge_StateTimerEvent22, "StateTimerEvent22"},
    {kUnitEvents, 23, &MrvnEdge_SharedHealEvent, "SharedHealEvent"},
    {kUnitEvents, 24, &MrvnEdge_ManaAbsorbEvent, "ManaAbsorbEvent"},
    {kUnitEvents, 25, &MrvnEdge_StateTimerEvent25, "StateTimerEvent25"},
    {kUnitEvents, 27, &MrvnEdge_FilteredUnitEvent27, "FilteredUnitEvent27"},
    {kUnitEvents, 32, &MrvnEdge_AreaDamage358Event, "AreaDamage358Event"},
    {kUnitEvents, 33, &MrvnEdge_ChanceCastSkillEvent, "ChanceCastSkillEvent"},
};

// Nine object operate entries: 4, 15, 35 to 38 and 74 to 76.
const TableRow kObjectRows[] = {
    {kObjectOperate,  4, &MrvnEdge_OperateTreasureChestObject, "OperateTreasureChestObject"},
    {kObjectOperate, 15, &MrvnEdge_OperateWaypointObject, "OperateWaypointObject"},
    {kObjectOperate, 35, &MrvnEdge_OperatePortalObject, "OperatePortalObject"},
    {kObjectOperate, 36, &MrvnEdge_OperateLeverPuzzleObject, "OperateLeverPuzzleObject"},
    {kObjectOperate, 37, &MrvnEdge_OperateEventShrineObject, "OperateEventShrineObject"},
    {kObjectOperate, 38, &MrvnEdge_OperateGateLeverObject, "OperateGateLeverObject"},
    {kObjectOperate, 74, &MrvnEdge_OperateDifficultyChestObject, "OperateDifficultyChestObject"},
    {kObjectOperate, 75, &MrvnEdge_OperatePvpNoticeObject, "OperatePvpNoticeObject"},
    {kObjectOperate, 76, &MrvnEdge_OperateRefuseObject, "OperateRefuseObject"},
};

// One entry per AI kind that the mod changes, in row order.
const TableRow kMonsterAiRows[] = {
    {kMonsterAi, MonsterAiEntry(6), &MrvnEdge_MonsterAiOverride6, "MonsterAiOverride6"},
    {kMonsterAi, MonsterAiEntry(7), &MrvnEdge_MonsterAiOverride7, "MonsterAiOverride7"},
    {kMonsterAi, MonsterAiEntry(22), &MrvnEdge_MonsterAiOverride22, "MonsterAiOverride22"},
    {kMonsterAi, MonsterAiEntry(25), &MrvnEdge_MonsterAiOverride25, "MonsterAiOverride25"},
    {kMonsterAi, MonsterAiEntry(32), &MrvnEdge_MonsterAiOverride32, "MonsterAiOverride32"},
    {kMonsterAi, MonsterAiEntry(35), &MrvnEdge_MonsterAiOverride35, "MonsterAiOverride35"},
    {kMonsterAi, MonsterAiEntry(45), &MrvnEdge_MonsterAiOverride45, "MonsterAiOverride45"},
    {kMonsterAi, MonsterAiEntry(47), &MrvnEdge_MonsterAiOverride47, "MonsterAiOverride47"},
    {kMonsterAi, MonsterAiEntry(49), &MrvnEdge_MonsterAiOverride49, "MonsterAiOverride49"},
    {kMonsterAi, MonsterAiEntry(50), &MrvnEdge_MonsterAiOverride50, "MonsterAiOverride50"},
    {kMonsterAi, MonsterAiEntry(51), &MrvnEdge_MonsterAiOverride51, "MonsterAiOverride51"},
    {kMonsterAi, MonsterAiEntry(53), &MrvnEdge_MonsterAiOverride53, "MonsterAiOverride53"},
    {kMonsterAi, MonsterAiEntry(61), &MrvnEdge_MonsterAiOverride61, "MonsterAiOverride61"},
    {kMonsterAi, MonsterAiEntry(71), &MrvnEdge_MonsterAiOverride71, "MonsterAiOverride71"},
    {kMonsterAi, MonsterAiEntry(72), &MrvnEdge_MonsterAiOverride72, "MonsterAiOverride72"},
    {kMonsterAi, MonsterAiEntry(87), &MrvnEdge_MonsterAiOverride87, "MonsterAiOverride87"},
    {kMonsterAi, MonsterAiEntry(89), &MrvnEdge_MonsterAiOverride89, "MonsterAiOverride89"},
    {kMonsterAi, MonsterAiEntry(93), &MrvnEdge_MonsterAiOverride93, "MonsterAiOverride93"},
    {kMonsterAi, MonsterAiEntry(99), &MrvnEdge_MonsterAiOverride99, "MonsterAiOverride99"},
    {kMonsterAi, MonsterAiEntry(102), &MrvnEdge_MonsterAiOverride102, "MonsterAiOverride102"},
    {kMonsterAi, MonsterAiEntry(106, kMonsterAiSetupField), &MrvnEdge_MonsterAiSetup106, "MonsterAiSetup106"},
    {kMonsterAi, MonsterAiEntry(114), &MrvnEdge_MonsterAiOverride114, "MonsterAiOverride114"},
    {kMonsterAi, MonsterAiEntry(115), &MrvnEdge_MonsterAiOverride115, "MonsterAiOverride115"},
    {kMonsterAi, MonsterAiEntry(120), &MrvnEdge_MonsterAiOverride120, "MonsterAiOverride120"},
    {kMonsterAi, MonsterAiEntry(133), &MrvnEdge_MonsterAiOverride133, "MonsterAiOverride133"},
    {kMonsterAi, MonsterAiEntry(135), &MrvnEdge_MonsterAiOverride135, "MonsterAiOverride135"},
    {kMonsterAi, MonsterAiEntry(141), &MrvnEdge_MonsterAiOverride141, "MonsterAiOverride141"},
};

// Seven server missile hit entries, from 6 to 61.
const TableRow kMissileHitRows[] = {
    {kMissileHit,  6, &MrvnEdge_MissileHitSpawnMonster, "MissileHitSpawnMonster"},
    {kMissileHit,  7, &MrvnEdge_MissileHitHealAlly, "MissileHitHealAlly"},
    {kMissileHit, 30, &MrvnEdge_MissileHitBounce, "MissileHitBounce"},
    {kMissileHit, 50, &MrvnEdge_MissileHitAura, "MissileHitAura"},
    {kMissileHit, 52, &MrvnEdge_MissileHitEightBurst, "MissileHitEightBurst"},
    {kMissileHit, 60, &MrvnEdge_MissileHitRingAndSpawn, "MissileHitRingAndSpawn"},
    {kMissileHit, 61, &MrvnEdge_MissileHitState, "MissileHitState"},
};

// Four consecutive damage entries, 15 to 18.
const TableRow kMissileDamageRows[] = {
    {kMissileDamage, 15, &MrvnEdge_MissileDamageFalloff, "MissileDamageFalloff"},
    {kMissileDamage, 16, &MrvnEdge_MissileDamageFinalBonus, "MissileDamageFinalBonus"},
    {kMissileDamage, 17, &MrvnEdge_MissileDamageStackPenalty, "MissileDamageStackPenalty"},
    {kMissileDamage, 18, &MrvnEdge_MissileDamagePercentLife, "MissileDamagePercentLife"},
};

// Four client hit entries: 5, then 65 to 67.
const TableRow kClientMissileHitRows[] = {
    {kClientMissileHit,  5, &MrvnEdge_ClientMissileEightBurstHit, "ClientMissileEightBurstHit"},
    {kClientMissileHit, 65, &MrvnEdge_ClientMissileRingHit, "ClientMissileRingHit"},
    {kClientMissileHit, 66, &MrvnEdge_ClientMissileAreaHit, "ClientMissileAreaHit"},
    {kClientMissileHit, 67, &MrvnEdge_ClientMissileTargetHit, "ClientMissileTargetHit"},
};

// Two client do entries, 8 and 69.
const TableRow kClientMissileDoRows[] = {
    {kClientMissileDo,  8, &MrvnEdge_ClientMissileChanceDo, "ClientMissileChanceDo"},
    {kClientMissileDo, 69, &MrvnEdge_ClientMissileSubSpawnDo, "ClientMissileSubSpawnDo"},
};

// Ten shrines share their effect around the user; entry 18 is the gem shrine.
const TableRow kShrineRows[] = {
    {kShrines, ShrineEntry(6),  &MrvnEdge_ShareShrineEffect,        "ShareShrineEffect"},
    {kShrines, ShrineEntry(7),  &MrvnEdge_ShareShrineEffectEntry7,  "ShareShrineEffectEntry7"},
    {kShrines, ShrineEntry(8),  &MrvnEdge_ShareShrineEffect,        "ShareShrineEffect"},
    {kShrines, ShrineEntry(9),  &MrvnEdge_ShareShrineEffect,        "ShareShrineEffect"},
    {kShrines, ShrineEntry(10), &MrvnEdge_ShareShrineEffect,        "ShareShrineEffect"},
    {kShrines, ShrineEntry(11), &MrvnEdge_ShareShrineEffect,        "ShareShrineEffect"},
    {kShrines, ShrineEntry(12), &MrvnEdge_ShareShrineEffect,        "ShareShrineEffect"},
    {kShrines, ShrineEntry(13), &MrvnEdge_ShareShrineEffect,        "ShareShrineEffect"},
    {kShrines, ShrineEntry(14), &MrvnEdge_ShareShrineEffectEntry14, "ShareShrineEffectEntry14"},
    {kShrines, ShrineEntry(15), &MrvnEdge_ShareShrineEffect,        "ShareShrineEffect"},
    {kShrines, ShrineEntry(18), &MrvnEdge_GemShrine,                "GemShrine"},
};

// One row: entry 25 of the item property table.
const TableRow kItemPropertyRows[] = {
    {kItemProperties, 25, &MrvnEdge_RandomSkillProperty, "RandomSkillProperty"},
};

// One row: entry 4 of the D2GAME_OffFA3F8 cell gets SetPathTargetAndForward.
const TableRow kPacketSlotRows[] = {
    {kGameFunctions, 4, &MrvnEdge_SetPathTargetAndForward, "SetPathTargetAndForward"},
};

// The installer names here are plain strings, not tied to the functions. Renaming an installer
// therefore means updating its string here and in gInstallerSchedule. The 14 lists follow the
// schedule's order, leaving out the two installers that have no rows in this file.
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

// Writes the five item-use rows, in array order, through InstallTableRows.
int InstallItemUseFunctions() {
    // The array is passed whole, so a row added to kItemUseRows is installed with no change here;
    // the same holds for every installer below.
    InstallTableRows(kItemUseRows);
    // The 1 does not depend on what InstallTableRows did, and RunInstallers does not look at it
    // either.
    return 1;
}

// Writes 96 rows into three tables: 21 client do, 61 server do and 14 server start. One function
// may fill several entries; MrvnEdge_SkillNoOp takes server do entry 167 and server start entry
// 69.
int InstallSkillFunctions() {
    InstallTableRows(kSkillRows);
    return 1;
}

// Twelve unit-event rows; fifth in the schedule, after the skill description rows.
int InstallUnitEventCallbacks() {
    InstallTableRows(kUnitEventRows);
    return 1;
}

// Nine object operate rows; sixth in the schedule.
int InstallObjectFunctions() {
    InstallTableRows(kObjectRows);
    return 1;
}

// 27 monster AI rows. Entry 106 is written with kMonsterAiSetupField and the rest without a second
// argument.
int InstallMonsterAiFunctions() {
    InstallTableRows(kMonsterAiRows);
    return 1;
}

// Five client skill start rows. This runs third, right after InstallSkillFunctions, even though it
// is defined after InstallMonsterAiFunctions here; the schedule fixes the order, not the
// definition order.
int InstallClientSkillStartFunctions() {
    InstallTableRows(kClientSkillStartRows);
    return 1;
}

// Seven skill description rows; fourth in the schedule.
int InstallSkillDescFunctions() {
    InstallTableRows(kSkillDescRows);
    return 1;
}

// Seven server missile hit rows.
int InstallServerMissileHitFunctions() {
    InstallTableRows(kMissileHitRows);
    return 1;
}

// Four server missile damage rows, entries 15 to 18.
int InstallServerMissileDamageFunctions() {
    InstallTableRows(kMissileDamageRows);
    return 1;
}

// Four client missile hit rows.
int InstallClientMissileHitFunctions() {
    InstallTableRows(kClientMissileHitRows);
    return 1;
}

// Two client missile do rows.
int InstallClientMissileDoFunctions() {
    InstallTableRows(kClientMissileDoRows);
    return 1;
}

// Eleven shrine rows, eight of which install the same MrvnEdge_ShareShrineEffect.
int InstallShrineFunctions() {
    InstallTableRows(kShrineRows);
    return 1;
}

// One item property row, entry 25.
int InstallItemPropertyFunction() {
    InstallTableRows(kItemPropertyRows);
    return 1;
}

// One row, entry 4 of D2GAME_OffFA3F8. This is the last slot in the schedule, after
// InstallGameDataOverrides and InstallCustomPackets.
int InstallPacketSlotHook() {
    InstallTableRows(kPacketSlotRows);
    return 1;
}

// A view of the 14 entry lists. The arrays are static, so the span and each list's rows stay valid
// for the program's life. InstallGameDataOverrides and InstallCustomPackets sit in the schedule
// but have no list here.
std::span<const EntryList> FunctionTableEntryLists() { return kEntryLists; }

}   // namespace mrvn
