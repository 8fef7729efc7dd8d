// The one ordered main patch table. Records are applied strictly in this
// order and a later record wins where two write the same byte; see
// morvane/binding/README-patches.md for how rows are added.
//
// Order: by module (in GameModule order), then by site offset; inside a site,
// in writing order, a fill before the records that overwrite part of it.
#include "morvane/top/PatchTable.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/PatchAppliers.h"
#include "morvane/binding/PatchHostAddresses.h"
#include "morvane/binding/PatchOwnData.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/client/AltarPanel.h"
#include "morvane/client/BeltPanel.h"
#include "morvane/client/ChatLog.h"
#include "morvane/client/ClientPacing.h"
#include "morvane/client/ClientRuleHooks.h"
#include "morvane/client/ControlsScreen.h"
#include "morvane/client/ExtendedCommandCodes.h"
#include "morvane/client/GameServerControls.h"
#include "morvane/client/HelpScreen.h"
#include "morvane/client/HitChanceDisplay.h"
#include "morvane/client/HomeChannel.h"
#include "morvane/client/HostRedirections.h"
#include "morvane/client/HotkeyHints.h"
#include "morvane/client/ItemScreenButtons.h"
#include "morvane/client/KeyBindings.h"
#include "morvane/client/KeyDispatch.h"
#include "morvane/client/KeyFiles.h"
#include "morvane/client/LevelLightValues.h"
#include "morvane/client/LiveLabel.h"
#include "morvane/client/MenuSoundVolume.h"
#include "morvane/client/NpcMenus.h"
#include "morvane/client/OptionsMenu.h"
#include "morvane/client/PanelOverlays.h"
#include "morvane/client/QuickCast.h"
#include "morvane/client/RealmAndVersionReports.h"
#include "morvane/client/SkillClientFunctionList.h"
#include "morvane/client/UnitSkillChecks.h"
#include "morvane/events/AreaEventCallbacks.h"
#include "morvane/events/MapEvents.h"
#include "morvane/events/MonsterDeath.h"
#include "morvane/events/UnitSkillEvents.h"
#include "morvane/functions/PetFunctions.h"
#include "morvane/functions/SkillUse.h"
#include "morvane/rules/AnimationFrames.h"
#include "morvane/rules/CharacterSave.h"
#include "morvane/rules/ChargedSkills.h"
#include "morvane/rules/CombatAreaCallbacks.h"
#include "morvane/rules/CombatDamageApply.h"
#include "morvane/rules/CombatHit.h"
#include "morvane/rules/CombatHitEffects.h"
#include "morvane/rules/CorruptedZones.h"
#include "morvane/rules/CubeRecipes.h"
#include "morvane/rules/HirelingEquipRules.h"
#include "morvane/rules/ItemRules.h"
#include "morvane/rules/ItemUseRules.h"
#include "morvane/rules/JoinHomeTown.h"
#include "morvane/rules/KillExperience.h"
#include "morvane/rules/LevelTypeNames.h"
#include "morvane/rules/PetCommandHooks.h"
#include "morvane/rules/PlayerDeath.h"
#include "morvane/rules/PlayerSequences.h"
#include "morvane/rules/PlayerUnitSlots.h"
#include "morvane/rules/PvpDamage.h"
#include "morvane/rules/RecordAllocation.h"
#include "morvane/rules/SkillEffectRules.h"
#include "morvane/rules/SkillSelectionRules.h"
#include "morvane/rules/SkillSlotFlags.h"
#include "morvane/rules/SkillStatRuleHooks.h"
#include "morvane/rules/SkillTargetSearch.h"
#include "morvane/rules/SkillUseRules.h"
#include "morvane/rules/StatRules.h"
#include "morvane/rules/TownAreaExceptions.h"
#include "morvane/rules/TownAreaRules.h"
#include "morvane/rules/UnitRemovalMark.h"
#include "morvane/rules/UnitRules.h"
#include "morvane/rules/ValueRules.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/skills/ClientSenders.h"
#include "morvane/skills/MessageHandlers.h"
#include "morvane/skills/MissileFunctions.h"
#include "morvane/skills/ObjectFunctions.h"
#include "morvane/skills/SkillDescDamage.h"
#include "morvane/skills/VendorStock.h"
#include "morvane/top/OwnPatchData.h"
#include "morvane/top/RegistryHooks.h"

namespace mrvn {
namespace {

// The host's handler table of client-to-server messages: 8-byte entries, the
// handler first (the replaced entries' offsets are D2Game+0xFA078 + 8 * id).
constexpr uint32_t kServerHandlerTable = 0xFA078;
// Multiplied by the message id to step from one handler entry to the next. With the base above, id
// 21 lands at 0xFA078 + 21 * 8 = 0xFA120 and id 92 at 0xFA078 + 92 * 8 = 0xFA358, the two ends
// named where the list is expanded.
constexpr uint32_t kServerHandlerEntryBytes = 8;
// MRVN_CLIENT_MESSAGES expands this inside the kPatchRows initialiser for each message it passes
// here. The trailing comma lets each expansion stand as its own array element, and the parentheses
// around id keep an expression argument whole before it is multiplied. This row ignores the size
// argument. The handler name is pasted onto MrvnEdge_, so a message listed with handler Foo needs
// a MrvnEdge_Foo edge or the table will not compile.
#define MRVN_SERVER_HANDLER_ROW(id, size, handler) \
    OwnFunctionPointer(kD2Game, kServerHandlerTable + (id)*kServerHandlerEntryBytes, Code(&MrvnEdge_##handler)),
// Takes only id and size and expands to nothing, so a message the list routes here adds no row and
// its handler entry is not written by this table. Both helper macros are undefined right after
// kPatchRows, so they do not reach later code.
#define MRVN_NO_PATCH_ROW(id, size)

// clang-format off
const PatchRow kPatchRows[] = {
    // ---- D2Client ----
    ByteFill(kD2Client, 0x24DA, 0x0A, 1, 0x24DA),
    ByteFill(kD2Client, 0x24DB, 0x2A, 1, 0x24DA),
    OwnDataAddress(kD2Client, 0x11522, kCaptureKeyTable, 8),
    OwnDataAddress(kD2Client, 0x11528, kCaptureKeyTable, 4),
    OwnDataAddress(kD2Client, 0x1152E, kCaptureKeyTable, 0),
    OwnDataAddress(kD2Client, 0x11582, kCaptureButtonTable, 24),
    OwnDataAddress(kD2Client, 0x115BA, kCaptureButtonTable, 12),
    OwnDataAddress(kD2Client, 0x115F2, kCaptureButtonTable, 0),
    RetargetToOwn(kD2Client, 0x11A27, Code(&MrvnEdge_SelectControlsRowTable)),
    RetargetToOwn(kD2Client, 0x11A53, Code(&MrvnEdge_LayoutControlsButtons)),
    OwnDataAddress(kD2Client, 0x12EE3, kControlsScreenTable, 0),
    RetargetToOwn(kD2Client, 0x12EFA, Code(&MrvnEdge_SetControlsScreenOpen)),
    OwnDataAddress(kD2Client, 0x12F32, kCaptureKeyTable, 8),
    OwnDataAddress(kD2Client, 0x12F38, kCaptureKeyTable, 4),
    OwnDataAddress(kD2Client, 0x12F3E, kCaptureKeyTable, 0),
    OwnDataAddress(kD2Client, 0x12F78, kCaptureButtonTable, 0),
    OwnDataAddress(kD2Client, 0x12FB1, kCaptureButtonTable, 12),
    OwnDataAddress(kD2Client, 0x13000, kCaptureButtonTable, 24),
    RetargetToOwn(kD2Client, 0x138D7, Code(&MrvnEdge_GetLevelByteOverride)),
    ByteFill(kD2Client, 0x140CC, 0x01),
    RetargetToOwn(kD2Client, 0x144A2, Code(&::RedirectToSendToServer)),
    NopFill(kD2Client, 0x18D51, 2, 0x18D51),
    RetargetToOwn(kD2Client, 0x18D6F, Code(&MrvnEdge_RedirectToD2CommonOrd10029)),
    RetargetToOwn(kD2Client, 0x19BD3, Code(&MrvnEdge_ResetQuickCastState)),
    ByteFill(kD2Client, 0x1AA4E, 0x2E),
    RetargetToOwn(kD2Client, 0x1E1C8, Code(&MrvnEdge_PrintAndLogChatLine)),
    RetargetToOwn(kD2Client, 0x1E1F0, Code(&MrvnEdge_PrintAndLogChatLine)),
    ByteFill(kD2Client, 0x224FA, 0x73, 1, 0x224FA),
    ByteFill(kD2Client, 0x224FB, 0x43, 1, 0x224FA),
    ByteFill(kD2Client, 0x2257A, 0x73, 1, 0x2257A),
    ByteFill(kD2Client, 0x2257B, 0x1D, 1, 0x2257A),
    NopFill(kD2Client, 0x22BB5, 5, 0x22BB5),
    ByteFill(kD2Client, 0x22BBA, 0xEB, 1, 0x22BB5),
    ByteFill(kD2Client, 0x22BBB, 0x43, 1, 0x22BB5),
    NopFill(kD2Client, 0x247FE, 17),
    RetargetToOwn(kD2Client, 0x27EC0, Code(&MrvnEdge_EmulatedRegLoadValue)),
    RetargetToOwn(kD2Client, 0x27ED6, Code(&MrvnEdge_EmulatedRegLoadValue)),
    RetargetToOwn(kD2Client, 0x2816F, Code(&MrvnEdge_EmulatedRegSaveValue)),
    RetargetToOwn(kD2Client, 0x281CB, Code(&MrvnEdge_EmulatedRegSaveValue)),
    RetargetToOwn(kD2Client, 0x2840E, Code(&MrvnEdge_DrawHotkeyHintCommand35)),
    RetargetToOwn(kD2Client, 0x28C71, Code(&MrvnEdge_SkillLevelCap99Hook)),
    RetargetToOwn(kD2Client, 0x292B8, Code(&MrvnEdge_DrawBeltPanel)),
    CallOpener(kD2Client, 0x30393, 0x30393),
    NopFill(kD2Client, 0x30398, 10, 0x30393),
    ByteFill(kD2Client, 0x325AF, 0x00),
    CallOpener(kD2Client, 0x3313B, 0x3313B),
    NopFill(kD2Client, 0x33140, 161, 0x3313B),
    RetargetToOwn(kD2Client, 0x36476, Code(&MrvnEdge_EmulatedRegLoadValue)),
    RetargetToOwn(kD2Client, 0x376EF, Code(&MrvnEdge_EmulatedRegSaveValue)),
    RetargetToOwn(kD2Client, 0x377AF, Code(&MrvnEdge_DrawHotkeyHintCommand6)),
    RetargetToOwn(kD2Client, 0x39D9E, Code(&MrvnEdge_EmulatedRegSaveValue)),
    RetargetToOwn(kD2Client, 0x39DDE, Code(&MrvnEdge_EmulatedRegSaveValue)),
    RetargetToOwn(kD2Client, 0x39E0E, Code(&MrvnEdge_EmulatedRegSaveValue)),
    CallOpener(kD2Client, 0x3B9EF, 0x3B9EF),
    NewCallToOwn(kD2Client, 0x3B9F0, Code(&MrvnEdge_AdjustWideScreenOffsets), 0x3B9EF),
    NopFill(kD2Client, 0x3B9F4, 15, 0x3B9EF),
    RetargetToOwn(kD2Client, 0x3BBBF, Code(&MrvnEdge_EmulatedRegLoadValue)),
    RetargetToOwn(kD2Client, 0x3BBE8, Code(&MrvnEdge_EmulatedRegSaveValue)),
    RetargetToOwn(kD2Client, 0x3E93F, Code(&MrvnEdge_SkillLevelCap99Hook)),
    CallOpener(kD2Client, 0x438A4, 0x438A4),
    NewCallToOwn(kD2Client, 0x438A5, Code(&MrvnEdge_AdjustWideLayoutAndQuery), 0x438A4),
    ByteFill(kD2Client, 0x438A9, 0xC3, 1, 0x438A4),
    RetargetToOwn(kD2Client, 0x442A3, Code(&MrvnEdge_GateScreenShake)),
    RetargetToOwn(kD2Client, 0x44BFC, Code(&MrvnEdge_UpdateHoldCommandState)),
    CallOpener(kD2Client, 0x44F6F, 0x44F6F),
    NewCallToOwn(kD2Client, 0x44F70, Code(&MrvnEdge_ReportFixedOsVersion), 0x44F6F),
    NopFill(kD2Client, 0x44F74, 1, 0x44F6F),
    RetargetToOwn(kD2Client, 0x45E96, Code(&MrvnEdge_EmulatedRegLoadValue)),
    RetargetToOwn(kD2Client, 0x4633B, Code(&MrvnEdge_CheckItemCodeRules)),
    ByteFill(kD2Client, 0x47636, 0xAE, 1, 0x47636),
    ByteFill(kD2Client, 0x47637, 0x2B, 1, 0x47636),
    RetargetToOwn(kD2Client, 0x47F51, Code(&MrvnEdge_CheckItemCodeRules)),
    RetargetToOwn(kD2Client, 0x47F88, Code(&MrvnEdge_CheckItemCodeRules)),
    RetargetToOwn(kD2Client, 0x48412, Code(&MrvnEdge_ResetQuickCastState)),
    RetargetToOwn(kD2Client, 0x4A776, Code(&::RedirectToD2ClientOff48B20)),
    ByteFill(kD2Client, 0x4AD8B, 0x07),
    ByteFill(kD2Client, 0x4ADA1, 0x07),
    ByteFill(kD2Client, 0x4B0E2, 0x07),
    ByteFill(kD2Client, 0x4B102, 0x07),
    RetargetToOwn(kD2Client, 0x4E2CE, Code(&MrvnEdge_ResetQuickCastState)),
    ByteFill(kD2Client, 0x517EF, 0x07),
    RetargetToOwn(kD2Client, 0x5182B, Code(&MrvnEdge_SkipSpecialMonsters)),
    RetargetToOwn(kD2Client, 0x518C5, Code(&MrvnEdge_SkipSpecialMonsters)),
    NopFill(kD2Client, 0x518CD, 28, 0x518C5),
    RetargetToOwn(kD2Client, 0x51AB8, Code(&MrvnEdge_SkipSpecialMonsters)),
    RetargetToOwn(kD2Client, 0x51E3C, Code(&MrvnEdge_SkipSpecialMonsters)),
    RetargetToOwn(kD2Client, 0x51ECE, Code(&MrvnEdge_SkipSpecialMonsters)),
    RetargetToOwn(kD2Client, 0x5202C, Code(&MrvnEdge_SkipSpecialMonsters)),
    NopFill(kD2Client, 0x53A89, 2, 0x53A89),
    RetargetToOwn(kD2Client, 0x55BEC, Code(&MrvnEdge_ApplyListedStatsHook)),
    RetargetToOwn(kD2Client, 0x55C07, Code(&MrvnEdge_ApplyListedStatsHook)),
    RetargetToOwn(kD2Client, 0x55C5D, Code(&MrvnEdge_ApplyListedStatsHook)),
    RetargetToOwn(kD2Client, 0x5AC32, Code(&MrvnEdge_EmulatedRegLoadValue)),
    ByteFill(kD2Client, 0x5BEBD, 0x45, 1, 0x5BEBD),
    NopFill(kD2Client, 0x5BEBE, 1, 0x5BEBD),
    RetargetToOwn(kD2Client, 0x5CAE3, Code(&MrvnEdge_EmulatedRegSaveValue)),
    RetargetToOwn(kD2Client, 0x5F8AE, Code(&MrvnEdge_EmulatedRegSaveValue)),
    RetargetToOwn(kD2Client, 0x5F8DE, Code(&MrvnEdge_EmulatedRegSaveValue)),
    RetargetToOwn(kD2Client, 0x5F90E, Code(&MrvnEdge_EmulatedRegSaveValue)),
    RetargetToOwn(kD2Client, 0x5F94E, Code(&MrvnEdge_EmulatedRegSaveValue)),
    RetargetToOwn(kD2Client, 0x5F9AC, Code(&MrvnEdge_EmulatedRegSaveValue)),
    CallOpener(kD2Client, 0x608EA, 0x608EA),
    NewCallToOwn(kD2Client, 0x608EB, Code(&MrvnEdge_AdjustWideScreenOffsets), 0x608EA),
    NopFill(kD2Client, 0x608EF, 15, 0x608EA),
    RetargetToOwn(kD2Client, 0x609E5, Code(&MrvnEdge_EmulatedRegLoadValue)),
    RetargetToOwn(kD2Client, 0x60A0E, Code(&MrvnEdge_EmulatedRegLoadValue)),
    RetargetToOwn(kD2Client, 0x60A31, Code(&MrvnEdge_EmulatedRegLoadValue)),
    RetargetToOwn(kD2Client, 0x60A55, Code(&MrvnEdge_EmulatedRegLoadValue)),
    RetargetToOwn(kD2Client, 0x60A79, Code(&MrvnEdge_EmulatedRegLoadValue)),
    ByteFill(kD2Client, 0x6175D, 0xB1, 1, 0x6175D),
    ByteFill(kD2Client, 0x6175E, 0x62, 1, 0x6175D),
    NopFill(kD2Client, 0x6175F, 4, 0x6175D),
    RetargetToOwn(kD2Client, 0x6264E, Code(&MrvnEdge_WatchActionRate)),
    RetargetToOwn(kD2Client, 0x62D22, Code(&MrvnEdge_EmulatedRegSaveString)),
    RetargetToOwn(kD2Client, 0x62D45, Code(&MrvnEdge_EmulatedRegLoadString)),
    RetargetToOwn(kD2Client, 0x62F80, Code(&MrvnEdge_EmulatedRegSaveValue)),
    RetargetToOwn(kD2Client, 0x63229, Code(&MrvnEdge_EmulatedRegSaveValue)),
    RetargetToOwn(kD2Client, 0x6325A, Code(&MrvnEdge_EmulatedRegLoadValue)),
    RetargetToOwn(kD2Client, 0x633F5, Code(&MrvnEdge_EmulatedRegSaveValue)),
    RetargetToOwn(kD2Client, 0x63445, Code(&MrvnEdge_EmulatedRegSaveValue)),
    RetargetToOwn(kD2Client, 0x63485, Code(&MrvnEdge_EmulatedRegSaveValue)),
    RetargetToOwn(kD2Client, 0x634B6, Code(&MrvnEdge_EmulatedRegLoadValue)),
    RetargetToOwn(kD2Client, 0x63555, Code(&MrvnEdge_EmulatedRegSaveValue)),
    RetargetToOwn(kD2Client, 0x63595, Code(&MrvnEdge_EmulatedRegLoadValue)),
    RetargetToOwn(kD2Client, 0x635C7, Code(&MrvnEdge_EmulatedRegSaveValue)),
    RetargetToOwn(kD2Client, 0x6412F, Code(&MrvnEdge_EmulatedRegSaveValue)),
    RetargetToOwn(kD2Client, 0x64172, Code(&MrvnEdge_EmulatedRegSaveValue)),
    RetargetToOwn(kD2Client, 0x64839, Code(&MrvnEdge_EmulatedRegLoadValue)),
    RetargetToOwn(kD2Client, 0x64870, Code(&MrvnEdge_EmulatedRegSaveValue)),
    RetargetToOwn(kD2Client, 0x648AE, Code(&MrvnEdge_EmulatedRegLoadValue)),
    RetargetToOwn(kD2Client, 0x648F6, Code(&MrvnEdge_EmulatedRegSaveValue)),
    RetargetToOwn(kD2Client, 0x64927, Code(&MrvnEdge_EmulatedRegSaveValue)),
    RetargetToOwn(kD2Client, 0x64B45, Code(&MrvnEdge_EmulatedRegLoadValue)),
    RetargetToOwn(kD2Client, 0x64B62, Code(&MrvnEdge_EmulatedRegSaveValue)),
    OwnDataAddress(kD2Client, 0x656F8, kMenuTable, 0, 0x656F8),
    ByteFill(kD2Client, 0x65703, 0x08, 1, 0x656F8),  // table B's count
    CallOpener(kD2Client, 0x659CD, 0x659CD),
    NewCallToOwn(kD2Client, 0x659CE, Code(&MrvnEdge_GetOutsideTownGameFlag), 0x659CD),
    NopFill(kD2Client, 0x659D2, 6, 0x659CD),
    ByteFill(kD2Client, 0x659D8, 0x85, 1, 0x659CD),
    ByteFill(kD2Client, 0x659D9, 0xC0, 1, 0x659CD),
    RetargetToOwn(kD2Client, 0x65D47, Code(&MrvnEdge_SetControlsScreenOpen)),
    OwnDataAddress(kD2Client, 0x65D7E, kControlsScreenTable, 0),
    RetargetToOwn(kD2Client, 0x65D95, Code(&MrvnEdge_SetControlsScreenOpen)),
    RetargetToOwn(kD2Client, 0x65DA1, Code(&MrvnEdge_CloseControlsCapture)),
    RetargetToOwn(kD2Client, 0x6B66E, Code(&MrvnEdge_GetItemGraphicFrame)),
    RetargetToOwn(kD2Client, 0x6CFBC, Code(&MrvnEdge_GetItemGraphicFrame)),
    RetargetToOwn(kD2Client, 0x6DFC2, Code(&MrvnEdge_GetItemGraphicFrame)),
    RetargetToOwn(kD2Client, 0x6FFC4, Code(&MrvnEdge_PrintAndLogChatLine)),
    RetargetToOwn(kD2Client, 0x735AA, Code(&MrvnEdge_ClampPathSpeedInSlowPathState)),
    ByteFill(kD2Client, 0x741EE, 0x01),
    ByteFill(kD2Client, 0x742D1, 0x4C),
    NopFill(kD2Client, 0x74444, 6),
    ByteFill(kD2Client, 0x74A79, 0x01),
    RetargetToOwn(kD2Client, 0x762DC, Code(&MrvnEdge_IsUnitInTownAreaClient)),
    RetargetToOwn(kD2Client, 0x76B7B, Code(&MrvnEdge_IsUnitInTownAreaClient)),
    NopFill(kD2Client, 0x776CE, 6),
    RetargetToOwn(kD2Client, 0x77774, Code(&MrvnEdge_IsUnitInTownAreaClient)),
    CallOpener(kD2Client, 0x79CAA, 0x79CAA),
    NewCallToBridge(kD2Client, 0x79CAB, Code(&MrvnRedirect_D2Client_79CAB), 0x79CAA),
    NopFill(kD2Client, 0x79CAF, 3, 0x79CAA),
    CallOpener(kD2Client, 0x79D60, 0x79D60),
    NewCallToBridge(kD2Client, 0x79D61, Code(&MrvnRedirect_D2Client_79D61), 0x79D60),
    NopFill(kD2Client, 0x79D65, 3, 0x79D60),
    CallOpener(kD2Client, 0x79E66, 0x79E66),
    NewCallToBridge(kD2Client, 0x79E67, Code(&MrvnRedirect_D2Client_79E67), 0x79E66),
    NopFill(kD2Client, 0x79E6B, 3, 0x79E66),
    CallOpener(kD2Client, 0x7A1A6, 0x7A1A6),
    NewCallToBridge(kD2Client, 0x7A1A7, Code(&MrvnRedirect_D2Client_7A1A7), 0x7A1A6),
    NopFill(kD2Client, 0x7A1AB, 5, 0x7A1A6),
    CallOpener(kD2Client, 0x7A286, 0x7A286),
    NewCallToBridge(kD2Client, 0x7A287, Code(&MrvnRedirect_D2Client_7A287), 0x7A286),
    NopFill(kD2Client, 0x7A28B, 5, 0x7A286),
    CallOpener(kD2Client, 0x7A388, 0x7A388),
    NewCallToBridge(kD2Client, 0x7A389, Code(&MrvnRedirect_D2Client_7A389), 0x7A388),
    NopFill(kD2Client, 0x7A38D, 1, 0x7A388),
    CallOpener(kD2Client, 0x7A521, 0x7A521),
    NewCallToBridge(kD2Client, 0x7A522, Code(&MrvnRedirect_D2Client_7A522), 0x7A521),
    NopFill(kD2Client, 0x7A526, 5, 0x7A521),
    OwnFunctionPointer(kD2Client, 0x7AC5B, Code(&::RedirectToD2ClientOff7A5D0)),
    ByteFill(kD2Client, 0x7B471, 0x33),
    RetargetToOwn(kD2Client, 0x7E678, Code(&MrvnEdge_PrintAndLogChatLine)),
    RetargetToOwn(kD2Client, 0x7E91F, Code(&MrvnEdge_FilterCommand7Key)),
    RetargetToOwn(kD2Client, 0x7F806, Code(&MrvnEdge_PrintAndLogChatLine)),
    RetargetToOwn(kD2Client, 0x7F8F5, Code(&MrvnEdge_PrintAndLogChatLine)),
    RetargetToOwn(kD2Client, 0x7F99C, Code(&MrvnEdge_PrintAndLogChatLine)),
    RetargetToOwn(kD2Client, 0x7F9D4, Code(&MrvnEdge_PrintAndLogChatLine)),
    RetargetToOwn(kD2Client, 0x7FAD0, Code(&MrvnEdge_PrintAndLogChatLine)),
    RetargetToOwn(kD2Client, 0x7FB0C, Code(&MrvnEdge_PrintAndLogChatLine)),
    RetargetToOwn(kD2Client, 0x7FB29, Code(&MrvnEdge_PrintAndLogChatLine)),
    RetargetToOwn(kD2Client, 0x80CB7, Code(&MrvnEdge_RemapLevelIdB)),
    RetargetToOwn(kD2Client, 0x8151A, Code(&MrvnEdge_RemapLevelIdB)),
    RetargetToOwn(kD2Client, 0x82737, Code(&MrvnEdge_PlaceItemOnStashPageHook)),
    RetargetToOwn(kD2Client, 0x892CE, Code(&MrvnEdge_ThrottleSoundPlayback)),
    RetargetToOwn(kD2Client, 0x8985A, Code(&MrvnEdge_EmulatedRegLoadString)),
    RetargetToOwn(kD2Client, 0x8995B, Code(&MrvnEdge_EmulatedRegSaveString)),
    RetargetToOwn(kD2Client, 0x8B1D8, Code(&MrvnEdge_RemapLevelIdA)),
    RetargetToOwn(kD2Client, 0x8B1E8, Code(&MrvnEdge_RemapLevelIdA)),
    ByteFill(kD2Client, 0x8C1ED, 0xAF, 1, 0x8C1ED),
    ByteFill(kD2Client, 0x8C1EE, 0x2B, 1, 0x8C1ED),
    NopFill(kD2Client, 0x8C7C9, 2, 0x8C7C9),
    RetargetToOwn(kD2Client, 0x8E995, Code(&MrvnEdge_CanHirelingEquipItem)),
    ByteFill(kD2Client, 0x8EFA7, 0x5A),
    ByteFill(kD2Client, 0x8EFAD, 0x5A),
    ByteFill(kD2Client, 0x93ADA, 0x7F),
    RetargetToOwn(kD2Client, 0x96D2A, Code(&MrvnEdge_CheckItemCodeRules)),
    ByteFill(kD2Client, 0x983C0, 0x07),
    ByteFill(kD2Client, 0x985E8, 0x07),
    ByteFill(kD2Client, 0x9863B, 0x07),
    RetargetToOwn(kD2Client, 0x9978F, Code(&MrvnEdge_FormatHotkeyHintCommand88)),
    RetargetToOwn(kD2Client, 0x9A6CF, Code(&MrvnEdge_DrawItemScreenButtons)),
    RetargetToOwn(kD2Client, 0x9AD10, Code(&MrvnEdge_CanHirelingEquipItem)),
    ByteFill(kD2Client, 0x9B645, 0x07),
    RetargetToOwn(kD2Client, 0x9FB29, Code(&MrvnEdge_DrawAltarPanelImage)),
    CallOpener(kD2Client, 0xA2AA5, 0xA2AA5),
    NopFill(kD2Client, 0xA2AAA, 74, 0xA2AA5),
    RetargetToOwn(kD2Client, 0xA3FC0, Code(&MrvnEdge_CopyCommand38Keys)),
    RetargetToOwn(kD2Client, 0xA4260, Code(&MrvnEdge_CopyCommand38Keys)),
    RetargetToOwn(kD2Client, 0xA5A11, Code(&MrvnEdge_ClampPathSpeedInSlowPathState)),
    RetargetToOwn(kD2Client, 0xA5A26, Code(&MrvnEdge_ClampPathSpeedInSlowPathState)),
    ByteFill(kD2Client, 0xA7B1C, 0x26),
    RetargetToOwn(kD2Client, 0xAF6BB, Code(&MrvnEdge_ClampPathSpeedInSlowPathState)),
    ByteFill(kD2Client, 0xBC9F0, 0x64),
    ByteFill(kD2Client, 0xBC9F4, 0x64),
    NopFill(kD2Client, 0xBCCA7, 5),
    RetargetToOwn(kD2Client, 0xBD3CB, Code(&MrvnEdge_ShowHitChanceClient)),
    RetargetToOwn(kD2Client, 0xBD3DB, Code(&MrvnEdge_ShowHitChanceClient)),
    CallOpener(kD2Client, 0xBD91F, 0xBD91F),
    NopFill(kD2Client, 0xBD924, 5, 0xBD91F),
    NopFill(kD2Client, 0xBDEF5, 1, 0xBDEF5),
    CallOpener(kD2Client, 0xBDEF6, 0xBDEF5),
    NewCallToOwn(kD2Client, 0xBDEF7, Code(&MrvnEdge_ReturnZeroClient), 0xBDEF5),
    OwnDataAddress(kD2Client, 0xBE952, kControlsScreenTable, 8),
    OwnDataAddress(kD2Client, 0xBE958, kControlsScreenTable, 4),
    OwnDataAddress(kD2Client, 0xBE95E, kControlsScreenTable, 0),
    RetargetToOwn(kD2Client, 0xBF0E2, Code(&MrvnEdge_DrawViewOverlays)),
    RetargetToOwn(kD2Client, 0xBF944, Code(&MrvnEdge_EmulatedRegLoadValue)),
    RetargetToOwn(kD2Client, 0xBF973, Code(&MrvnEdge_EmulatedRegLoadValue)),
    RetargetToOwn(kD2Client, 0xC0365, Code(&MrvnEdge_EmulatedRegSaveValue)),
    CallOpener(kD2Client, 0xC1B1F, 0xC1B1F),
    NewCallToOwn(kD2Client, 0xC1B20, Code(&MrvnEdge_GetOutsideTownGameFlag), 0xC1B1F),
    NopFill(kD2Client, 0xC1B24, 5, 0xC1B1F),
    ByteFill(kD2Client, 0xC1B29, 0x85, 1, 0xC1B1F),
    ByteFill(kD2Client, 0xC1B2A, 0xC0, 1, 0xC1B1F),
    OwnDataAddress(kD2Client, 0xC1DC2, kMenuTable, 0, 0xC1DC2),
    ByteFill(kD2Client, 0xC1DCD, 0x08, 1, 0xC1DC2),  // table B's count
    RetargetToOwn(kD2Client, 0xC1DF1, Code(&MrvnEdge_SetControlsScreenOpen)),
    ByteFill(kD2Client, 0xC1E6F, 0x07),
    ByteFill(kD2Client, 0xC2021, 0x07),
    OwnDataAddress(kD2Client, 0xC23C5, kMenuTable, 0, 0xC23C5),
    ByteFill(kD2Client, 0xC23D0, 0x08, 1, 0xC23C5),  // table B's count
    OwnDataAddress(kD2Client, 0xC2412, kControlsScreenTable, 0),
    RetargetToOwn(kD2Client, 0xC2429, Code(&MrvnEdge_SetControlsScreenOpen)),
    ByteFill(kD2Client, 0xC243C, 0x07),
    ByteFill(kD2Client, 0xC25AD, 0x07),
    RetargetToOwn(kD2Client, 0xC2944, Code(&MrvnEdge_CloseControlsCapture)),
    RetargetToOwn(kD2Client, 0xC2F0A, Code(&MrvnEdge_FreeOptionsMenuPages)),
    RetargetToOwn(kD2Client, 0xC2F52, Code(&MrvnEdge_EmulatedRegLoadValue)),
    RetargetToOwn(kD2Client, 0xC3971, Code(&MrvnEdge_LoadCharacterKeyBindings)),
    RetargetToOwn(kD2Client, 0xC399F, Code(&MrvnEdge_LoadOptionsMenuPages)),
    RetargetToOwn(kD2Client, 0xC3A4D, Code(&MrvnEdge_DrawControlsScreen)),
    RetargetToOwn(kD2Client, 0xC3A9D, Code(&MrvnEdge_SkipWhileAltarOpenB)),
    RetargetToOwn(kD2Client, 0xC3BBB, Code(&MrvnEdge_DrawBottomOverlays)),
    RetargetToOwn(kD2Client, 0xC3BC8, Code(&MrvnEdge_SkipWhileAltarOpenA)),
    RetargetToOwn(kD2Client, 0xC3D49, Code(&MrvnEdge_DrawHelpScreen)),
    RetargetToOwn(kD2Client, 0xC3DB0, Code(&MrvnEdge_GameFrameHook)),
    HostRel32(kD2Client, 0xC49DB, HostAddress_D2COMMON_Ord10678),
    ByteFill(kD2Client, 0xC6C91, 0xEB),
    NopFill(kD2Client, 0xC7083, 1, 0xC7083),
    ByteFill(kD2Client, 0xC7084, 0xB8, 1, 0xC7083),
    ByteFill(kD2Client, 0xC7085, 0x01, 1, 0xC7083),
    ByteFill(kD2Client, 0xC7086, 0x00, 3, 0xC7083),
    ByteFill(kD2Client, 0xC7411, 0xEB),
    OwnFunctionPointer(kD2Client, 0xDECCC, Code(&MrvnEdge_HandleAltarPanelClick)),
    PlainValue(kD2Client, 0xE1118, 0xFFFFFFFE),   // -2
    OwnFunctionPointer(kD2Client, 0xE13CC, Code(&MrvnEdge_FilterCommand7Key)),
    ByteFill(kD2Client, 0xE25F8, 0x24),
    ByteFill(kD2Client, 0xE2640, 0x6B),
    OwnFunctionPointer(kD2Client, 0xF51C4, Code(&MrvnEdge_DispatchCommandKeyDown)),
    OwnFunctionPointer(kD2Client, 0xF51D0, Code(&MrvnEdge_DispatchCommandKeyDown)),
    OwnFunctionPointer(kD2Client, 0xF51DC, Code(&MrvnEdge_DispatchCommandKeyUp)),
    OwnFunctionPointer(kD2Client, 0xF51E8, Code(&MrvnEdge_DispatchCommandKeyUp)),
    OwnFunctionPointer(kD2Client, 0xF51F4, Code(&MrvnEdge_DispatchCommandKeyUp)),
    OwnFunctionPointer(kD2Client, 0xF5200, Code(&MrvnEdge_DispatchCommandKeyUp)),

    // ---- D2Common ----
    CallOpener(kD2Common, 0xC59C, 0xC59C),
    ByteFill(kD2Common, 0xC5A1, 0x0F, 1, 0xC59C),
    ByteFill(kD2Common, 0xC5A2, 0x85, 1, 0xC59C),
    ByteFill(kD2Common, 0xE0D5, 0xEB),
    RetargetToOwn(kD2Common, 0x182ED, Code(&MrvnEdge_SendMessage2BHook)),  // the caller removes the three values
    CallOpener(kD2Common, 0x19FEA, 0x19FEA),
    ByteFill(kD2Common, 0x19FEF, 0x75, 1, 0x19FEA),
    CallOpener(kD2Common, 0x1A2E2, 0x1A2E2),
    NopFill(kD2Common, 0x1A2E7, 21, 0x1A2E2),
    ByteFill(kD2Common, 0x1EFE3, 0x7D),
    ByteFill(kD2Common, 0x1EFF5, 0x7D),
    // Routine heads replaced whole (here, +0x2F370 and +0x2FB60): cleared first, then the call
    // and its return written over them.
    RetargetToOwn(kD2Common, 0x213FD, Code(&MrvnEdge_GetItemGraphicFrame)),
    RetargetToOwn(kD2Common, 0x2155E, Code(&MrvnEdge_GetItemGraphicFrame)),
    NopFill(kD2Common, 0x23C70, 8, 0x23C70),
    CallOpener(kD2Common, 0x23C70, 0x23C70),
    ByteFill(kD2Common, 0x23C75, 0xC2, 1, 0x23C70),
    ByteFill(kD2Common, 0x23C76, 0x08, 1, 0x23C70),
    ByteFill(kD2Common, 0x23C77, 0x00, 1, 0x23C70),
    ByteFill(kD2Common, 0x252CD, 0x04),
    HostAddress(kD2Common, 0x25804, HostAddress_D2COMMON_Off252DB),
    NopFill(kD2Common, 0x26473, 2, 0x26473),
    RetargetToOwn(kD2Common, 0x27029, Code(&MrvnEdge_CheckItemAllowedHook)),
    NopFill(kD2Common, 0x2703B, 10, 0x2703B),
    ByteFill(kD2Common, 0x2704D, 0x50, 1, 0x2703B),
    ByteFill(kD2Common, 0x2704E, 0x53, 1, 0x2703B),
    ByteFill(kD2Common, 0x2704F, 0x67, 1, 0x2703B),
    ByteFill(kD2Common, 0x27050, 0x55, 1, 0x2703B),
    CallOpener(kD2Common, 0x27051, 0x2703B),
    NewCallToOwn(kD2Common, 0x27052, Code(&MrvnEdge_IsHirelingBodySlotAllowed), 0x2703B),
    ByteFill(kD2Common, 0x27056, 0x85, 1, 0x2703B),
    ByteFill(kD2Common, 0x27057, 0xC0, 1, 0x2703B),
    ByteFill(kD2Common, 0x27058, 0x74, 1, 0x2703B),
    ByteFill(kD2Common, 0x27059, 0x19, 1, 0x2703B),
    NopFill(kD2Common, 0x2705A, 10, 0x2703B),
    RetargetToOwn(kD2Common, 0x2B08D, Code(&MrvnEdge_SetStatFiveSixthsHook)),
    RetargetToOwn(kD2Common, 0x2B0AA, Code(&MrvnEdge_SetStatFiveSixthsHook)),
    RetargetToOwn(kD2Common, 0x2B0C7, Code(&MrvnEdge_SetStatFiveSixthsHook)),
    RetargetToOwn(kD2Common, 0x2B0E4, Code(&MrvnEdge_SetStatFiveSixthsHook)),
    RetargetToOwn(kD2Common, 0x2B107, Code(&MrvnEdge_SetStatFiveSixthsHook)),
    RetargetToOwn(kD2Common, 0x2B12A, Code(&MrvnEdge_SetStatFiveSixthsHook)),
    RetargetToOwn(kD2Common, 0x2B33E, Code(&MrvnEdge_FindStatListNodeByKey)),
    RetargetToOwn(kD2Common, 0x2C875, Code(&MrvnEdge_FindStatListNodeByKey)),
    CallOpener(kD2Common, 0x2D2C9, 0x2D2C9),
    ByteFill(kD2Common, 0x2D2CE, 0xC3, 1, 0x2D2C9),
    ByteFill(kD2Common, 0x2D2CF, 0x04, 1, 0x2D2C9),
    NopFill(kD2Common, 0x2F370, 8, 0x2F370),
    CallOpener(kD2Common, 0x2F370, 0x2F370),
    ByteFill(kD2Common, 0x2F375, 0xC2, 1, 0x2F370),
    ByteFill(kD2Common, 0x2F376, 0x08, 1, 0x2F370),
    ByteFill(kD2Common, 0x2F377, 0x00, 1, 0x2F370),
    NopFill(kD2Common, 0x2FB60, 8, 0x2FB60),
    CallOpener(kD2Common, 0x2FB60, 0x2FB60),
    ByteFill(kD2Common, 0x2FB65, 0xC2, 1, 0x2FB60),
    ByteFill(kD2Common, 0x2FB66, 0x0C, 1, 0x2FB60),
    ByteFill(kD2Common, 0x2FB67, 0x00, 1, 0x2FB60),
    CallOpener(kD2Common, 0x30970, 0x30970),
    ByteFill(kD2Common, 0x30975, 0xC2, 1, 0x30970),
    ByteFill(kD2Common, 0x30976, 0x04, 1, 0x30970),
    ByteFill(kD2Common, 0x30977, 0x00, 1, 0x30970),
    ByteFill(kD2Common, 0x31944, 0x50, 1, 0x31944),
    CallOpener(kD2Common, 0x31945, 0x31944),
    NewCallToOwn(kD2Common, 0x31946, Code(&MrvnEdge_ReturnOneMillion), 0x31944),
    NopFill(kD2Common, 0x3194A, 4, 0x31944),
    CallOpener(kD2Common, 0x334AC, 0x334AC),
    NopFill(kD2Common, 0x334B1, 28, 0x334AC),
    RetargetToOwn(kD2Common, 0x384D2, Code(&MrvnEdge_FindStatListNodeByKey)),
    RetargetToOwn(kD2Common, 0x3853C, Code(&MrvnEdge_FindStatListNodeByKey)),
    RetargetToOwn(kD2Common, 0x39D9A, Code(&MrvnEdge_OnStatValueSetHook), 0x39D9A),
    NopFill(kD2Common, 0x39DA0, 13, 0x39D9A),
    RetargetToOwn(kD2Common, 0x39F16, Code(&MrvnEdge_OnStatValueSetHook), 0x39F16),
    NopFill(kD2Common, 0x39F1A, 13, 0x39F16),
    CallOpener(kD2Common, 0x3A710, 0x3A710),
    NopFill(kD2Common, 0x3A715, 23, 0x3A710),
    ByteFill(kD2Common, 0x3A74F, 0xCE, 1, 0x3A74F),
    NopFill(kD2Common, 0x3A750, 1, 0x3A74F),
    RetargetToOwn(kD2Common, 0x3A75B, Code(&MrvnEdge_AddStatToUnitListHook), 0x3A74F),
    RetargetToOwn(kD2Common, 0x3AAD2, Code(&MrvnEdge_FindStatListNodeByKey)),
    RetargetToOwn(kD2Common, 0x46AD6, Code(&MrvnEdge_AddStatFiveSixthsHook)),
    RetargetToOwn(kD2Common, 0x46B37, Code(&MrvnEdge_AddStatFiveSixthsHook)),
    RetargetToOwn(kD2Common, 0x46B98, Code(&MrvnEdge_AddStatFiveSixthsHook)),
    RetargetToOwn(kD2Common, 0x46BF9, Code(&MrvnEdge_AddStatFiveSixthsHook)),
    RetargetToOwn(kD2Common, 0x46C60, Code(&MrvnEdge_AddStatFiveSixthsHook)),
    RetargetToOwn(kD2Common, 0x46CC7, Code(&MrvnEdge_AddStatFiveSixthsHook)),
    RetargetToOwn(kD2Common, 0x46D25, Code(&MrvnEdge_AddStatFiveSixthsHook)),
    RetargetToOwn(kD2Common, 0x4704B, Code(&MrvnEdge_FindStatListNodeByKey)),
    RetargetToOwn(kD2Common, 0x470B3, Code(&MrvnEdge_FindStatListNodeByKey)),
    RetargetToOwn(kD2Common, 0x472C5, Code(&MrvnEdge_ConditionalOrd10890Hook)),
    RetargetToOwn(kD2Common, 0x47772, Code(&MrvnEdge_ConditionalOrd10890Hook)),
    RetargetToOwn(kD2Common, 0x51F79, Code(&MrvnEdge_FindStatListNodeByKey)),
    RetargetToOwn(kD2Common, 0x522DA, Code(&MrvnEdge_FindStatListNodeByKey)),
    RetargetToOwn(kD2Common, 0x5250B, Code(&MrvnEdge_FindStatListNodeByKey)),
    CallOpener(kD2Common, 0x66800, 0x66800),
    ByteFill(kD2Common, 0x66805, 0xC2, 1, 0x66800),
    ByteFill(kD2Common, 0x66806, 0x0C, 1, 0x66800),
    ByteFill(kD2Common, 0x66807, 0x00, 1, 0x66800),
    NopFill(kD2Common, 0x66808, 142, 0x66800),
    RetargetToOwn(kD2Common, 0x6BD73, Code(&MrvnEdge_ReturnZeroHook)),
    OwnDataAddress(kD2Common, 0x6CFB0, kLevelTypeBuffer, 4),
    OwnDataAddress(kD2Common, 0x6CFD1, kLevelTypeBuffer, 1020),
    OwnDataAddress(kD2Common, 0x6CFF3, kLevelTypeBuffer, 0),
    OwnDataAddress(kD2Common, 0x6D013, kLevelTypeBuffer, 4),
    OwnDataAddress(kD2Common, 0x6FAD4, kLevelTypeBuffer, 0),
    OwnDataAddress(kD2Common, 0x6FADF, kLevelTypeBuffer, 4),
    ByteFill(kD2Common, 0x9E4E4, 0x68, 1, 0x9E4E4),
    ByteFill(kD2Common, 0x9E4E5, 0x02, 1, 0x9E4E4),
    ByteFill(kD2Common, 0x9E4E8, 0x69, 1, 0x9E4E8),
    ByteFill(kD2Common, 0x9E4E9, 0x02, 1, 0x9E4E8),
    ByteFill(kD2Common, 0x9E4EC, 0x65, 1, 0x9E4EC),
    ByteFill(kD2Common, 0x9E4ED, 0x02, 1, 0x9E4EC),
    ByteFill(kD2Common, 0x9E4F0, 0x66, 1, 0x9E4F0),
    ByteFill(kD2Common, 0x9E4F1, 0x02, 1, 0x9E4F0),
    ByteFill(kD2Common, 0x9E4F4, 0x67, 1, 0x9E4F4),
    ByteFill(kD2Common, 0x9E4F5, 0x02, 1, 0x9E4F4),
    ByteFill(kD2Common, 0x9E4F8, 0x59, 1, 0x9E4F8),
    ByteFill(kD2Common, 0x9E4F9, 0x02, 1, 0x9E4F8),
    ByteFill(kD2Common, 0x9E4FC, 0x5A, 1, 0x9E4FC),
    ByteFill(kD2Common, 0x9E4FD, 0x02, 1, 0x9E4FC),
    ByteFill(kD2Common, 0x9E500, 0x5B, 1, 0x9E500),
    ByteFill(kD2Common, 0x9E501, 0x02, 1, 0x9E500),
    ByteFill(kD2Common, 0x9E504, 0x5C, 1, 0x9E504),
    ByteFill(kD2Common, 0x9E505, 0x02, 1, 0x9E504),
    ByteFill(kD2Common, 0x9E508, 0x5D, 1, 0x9E508),
    ByteFill(kD2Common, 0x9E509, 0x02, 1, 0x9E508),
    ByteFill(kD2Common, 0x9E50C, 0x5E, 1, 0x9E50C),
    ByteFill(kD2Common, 0x9E50D, 0x02, 1, 0x9E50C),
    ByteFill(kD2Common, 0x9E510, 0x5F, 1, 0x9E510),
    ByteFill(kD2Common, 0x9E511, 0x02, 1, 0x9E510),
    ByteFill(kD2Common, 0x9E514, 0x60, 1, 0x9E514),
    ByteFill(kD2Common, 0x9E515, 0x02, 1, 0x9E514),
    ByteFill(kD2Common, 0x9E518, 0x61, 1, 0x9E518),
    ByteFill(kD2Common, 0x9E519, 0x02, 1, 0x9E518),
    ByteFill(kD2Common, 0x9E51C, 0x62, 1, 0x9E51C),
    ByteFill(kD2Common, 0x9E51D, 0x02, 1, 0x9E51C),

    // ---- D2Game ----
    CallOpener(kD2Game, 0xEABC, 0xEABC),
    ByteFill(kD2Game, 0xEAC1, 0x5F, 1, 0xEABC),
    ByteFill(kD2Game, 0xEAC2, 0x5D, 1, 0xEABC),
    ByteFill(kD2Game, 0xEAC3, 0xC2, 1, 0xEABC),
    ByteFill(kD2Game, 0xEAC4, 0x04, 1, 0xEABC),
    ByteFill(kD2Game, 0xEAC5, 0x00, 1, 0xEABC),
    ByteFill(kD2Game, 0xEAC6, 0x00, 1, 0xEABC),
    NopFill(kD2Game, 0xEBF7, 6),
    RetargetToOwn(kD2Game, 0xEC43, Code(&MrvnEdge_ConditionalOrd10890Hook), 0xEC43),
    ByteFill(kD2Game, 0xEC4F, 0xEB, 1, 0xEC43),
    BufferSize(kD2Game, 0xF781, 0x2000C),
    BufferSize(kD2Game, 0xF7F5, 0x20034),
    BufferSize(kD2Game, 0xF80A, 0x20030),
    BufferSize(kD2Game, 0xF811, 0x20024),
    BufferSize(kD2Game, 0xF818, 0x2002C),
    BufferSize(kD2Game, 0xF820, 0x2002C),
    BufferSize(kD2Game, 0xF831, 0x20020),
    BufferSize(kD2Game, 0xF88D, 0x20024),
    BufferSize(kD2Game, 0xF8DA, 0x2000C),
    BufferSize(kD2Game, 0xF8E9, 0x2000C),
    BufferSize(kD2Game, 0xF8F1, 0x20008),
    BufferSize(kD2Game, 0xF953, 0x20028),
    BufferSize(kD2Game, 0xF95A, 0x20020),
    BufferSize(kD2Game, 0xF962, 0x20028),
    BufferSize(kD2Game, 0xF973, 0x2001C),
    BufferSize(kD2Game, 0xF9CC, 0x20020),
    BufferSize(kD2Game, 0xFA1B, 0x20008),
    BufferSize(kD2Game, 0xFA29, 0x20008),
    BufferSize(kD2Game, 0xFA31, 0x20008),
    BufferSize(kD2Game, 0xFA93, 0x20028),
    BufferSize(kD2Game, 0xFA9A, 0x20020),
    BufferSize(kD2Game, 0xFAA2, 0x20028),
    BufferSize(kD2Game, 0xFAB3, 0x2001C),
    BufferSize(kD2Game, 0xFB0C, 0x20020),
    BufferSize(kD2Game, 0xFB5B, 0x20008),
    BufferSize(kD2Game, 0xFB69, 0x20008),
    ByteFill(kD2Game, 0x12F16, 0x02),
    ByteFill(kD2Game, 0x12F36, 0x05),
    NopFill(kD2Game, 0x13033, 1),
    CallOpener(kD2Game, 0x14E36, 0x14E36),
    NopFill(kD2Game, 0x14E3B, 10, 0x14E36),
    ByteFill(kD2Game, 0x14E45, 0x85, 1, 0x14E36),
    ByteFill(kD2Game, 0x14E46, 0xC0, 1, 0x14E36),
    ByteFill(kD2Game, 0x152BF, 0x56, 1, 0x152BF),
    CallOpener(kD2Game, 0x152C0, 0x152BF),
    NewCallToOwn(kD2Game, 0x152C1, Code(&MrvnEdge_RollCountByItemLevel), 0x152BF),
    NopFill(kD2Game, 0x152C5, 61, 0x152BF),
    ByteFill(kD2Game, 0x15303, 0x44),
    RetargetToOwn(kD2Game, 0x1BC86, Code(&MrvnEdge_MonsterSpecialCommandHook)),
    RetargetToOwn(kD2Game, 0x1DD24, Code(&MrvnEdge_MonsterSpecialCommandHook)),
    ByteFill(kD2Game, 0x1DEB3, 0xEB),
    ByteFill(kD2Game, 0x1DED6, 0xEB),
    ByteFill(kD2Game, 0x1DEFB, 0xEB),
    ByteFill(kD2Game, 0x1E000, 0xEB),
    ByteFill(kD2Game, 0x1E047, 0x19),
    ByteFill(kD2Game, 0x1E0EB, 0xEB),
    ByteFill(kD2Game, 0x1E11C, 0x00),
    CallOpener(kD2Game, 0x206E2, 0x206E2),
    NopFill(kD2Game, 0x206E7, 3, 0x206E2),
    ByteFill(kD2Game, 0x206EA, 0x75, 1, 0x206E2),
    ByteFill(kD2Game, 0x20A08, 0x89, 1, 0x20A08),
    ByteFill(kD2Game, 0x20A09, 0xD8, 1, 0x20A08),
    CallOpener(kD2Game, 0x20A0A, 0x20A08),
    NopFill(kD2Game, 0x20A0F, 5, 0x20A08),
    ByteFill(kD2Game, 0x20A15, 0x85, 1, 0x20A08),
    RetargetToOwn(kD2Game, 0x21825, Code(&MrvnEdge_MonsterModEventHook)),
    RetargetToOwn(kD2Game, 0x21835, Code(&MrvnEdge_MonsterModEventHook)),
    RetargetToOwn(kD2Game, 0x21895, Code(&MrvnEdge_MonsterModEventHook)),
    ByteFill(kD2Game, 0x222DF, 0x01),
    ByteFill(kD2Game, 0x222F4, 0x01),
    OwnFunctionPointer(kD2Game, 0x242EB, Code(&MrvnEdge_ApplyAltStateSkillState)),
    NopFill(kD2Game, 0x24E52, 18, 0x24E4E),
    ByteFill(kD2Game, 0x267EC, 0x20),
    ByteFill(kD2Game, 0x26801, 0x03),
    RetargetToOwn(kD2Game, 0x269C1, Code(&MrvnEdge_MonsterModEventHook)),
    RetargetToOwn(kD2Game, 0x269D5, Code(&MrvnEdge_MonsterModEventHook)),
    RetargetToOwn(kD2Game, 0x269E5, Code(&MrvnEdge_MonsterModEventHook)),
    HostRel32(kD2Game, 0x27CF8, HostAddress_D2COMMON_Ord10678),
    ByteFill(kD2Game, 0x28336, 0xEB),
    RetargetToOwn(kD2Game, 0x2CCB9, Code(&MrvnEdge_PopulateRoomWithMapEvents)),
    RetargetToOwn(kD2Game, 0x2CF75, Code(&MrvnEdge_SkipRoomWithMapBossHook)),
    RetargetToOwn(kD2Game, 0x2DB2E, Code(&MrvnEdge_AnnounceCorruptedZone)),
    CallOpener(kD2Game, 0x2E8D1, 0x2E8D1),
    ByteFill(kD2Game, 0x2E8D6, 0x75, 1, 0x2E8D1),
    NopFill(kD2Game, 0x2F3A0, 5),
    ByteFill(kD2Game, 0x2F3AF, 0xEB, 1, 0x2F3AF),
    ByteFill(kD2Game, 0x2F3B0, 0x07, 1, 0x2F3AF),
    ByteFill(kD2Game, 0x380B4, 0x01),
    ByteFill(kD2Game, 0x380D4, 0x33),
    OwnFunctionPointer(kD2Game, 0x38660, Code(&MrvnEdge_ItemStatChangeCallback)),
    NopFill(kD2Game, 0x3A734, 16, 0x3A730),
    OwnFunctionPointer(kD2Game, 0x3E02F, Code(&MrvnEdge_AreaDealDamageCallback)),
    ByteFill(kD2Game, 0x3E059, 0x53),
    ByteFill(kD2Game, 0x3EE8A, 0x57, 1, 0x3EE8A),
    NopFill(kD2Game, 0x3EE8B, 1, 0x3EE8A),
    RetargetToOwn(kD2Game, 0x3EE8E, Code(&MrvnEdge_HasMissileHitCooldown), 0x3EE8A),
    RetargetToOwn(kD2Game, 0x3EF67, Code(&MrvnEdge_GetMissileOwnerSkillHitBonus)),
    ByteFill(kD2Game, 0x3EF7F, 0x57, 1, 0x3EF7F),
    NopFill(kD2Game, 0x3EF80, 1, 0x3EF7F),
    RetargetToOwn(kD2Game, 0x3EF82, Code(&MrvnEdge_StartMissileHitCooldown), 0x3EF7F),
    ByteFill(kD2Game, 0x3F006, 0x57, 1, 0x3F006),
    NopFill(kD2Game, 0x3F007, 1, 0x3F006),
    RetargetToOwn(kD2Game, 0x3F009, Code(&MrvnEdge_StartMissileHitCooldown), 0x3F006),
    RetargetToOwn(kD2Game, 0x410CA, Code(&MrvnEdge_AddPetAndRecordSkill)),
    NopFill(kD2Game, 0x4338F, 60, 0x43387),
    ByteFill(kD2Game, 0x435BD, 0x4C),
    ByteFill(kD2Game, 0x43B17, 0x40),
    RetargetToOwn(kD2Game, 0x43F31, Code(&MrvnEdge_AddPetAndRecordSkill)),
    ByteFill(kD2Game, 0x44305, 0x00, 1, 0x44305),
    ByteFill(kD2Game, 0x44306, 0x04, 1, 0x44305),
    RetargetToOwn(kD2Game, 0x4653D, Code(&MrvnEdge_AddPetAndRecordSkill)),
    RetargetToOwn(kD2Game, 0x466F3, Code(&MrvnEdge_AddPetAndRecordSkill)),
    RetargetToOwn(kD2Game, 0x46881, Code(&MrvnEdge_AddPetAndRecordSkill)),
    RetargetToOwn(kD2Game, 0x46A00, Code(&MrvnEdge_AddPetAndRecordSkill)),
    RetargetToOwn(kD2Game, 0x4BE8A, Code(&MrvnEdge_RestoreChargesOnPlayerData)),
    RetargetToOwn(kD2Game, 0x4C58E, Code(&MrvnEdge_SetSkillTargetBothHook)),
    RetargetToOwn(kD2Game, 0x4C5BC, Code(&MrvnEdge_SetSkillTargetBothHook)),
    RetargetToOwn(kD2Game, 0x4C6AC, Code(&MrvnEdge_SetSkillTargetBothHook)),
    RetargetToOwn(kD2Game, 0x4C6F7, Code(&MrvnEdge_SetSkillTargetBothHook)),
    RetargetToOwn(kD2Game, 0x4D84A, Code(&MrvnEdge_AddPetAndRecordSkill)),
    ByteFill(kD2Game, 0x4D879, 0x08),
    RetargetToOwn(kD2Game, 0x4DA47, Code(&MrvnEdge_AddPetAndRecordSkill)),
    RetargetToOwn(kD2Game, 0x4DC47, Code(&MrvnEdge_GrantSkillHitGrantStateOnSkillHit)),
    RetargetToOwn(kD2Game, 0x4E8AD, Code(&MrvnEdge_SetLifeWithFloorHook)),
    NopFill(kD2Game, 0x4EB65, 2, 0x4EB65),
    RetargetToOwn(kD2Game, 0x50090, Code(&MrvnEdge_AddPetAndRecordSkill)),
    RetargetToOwn(kD2Game, 0x503B9, Code(&MrvnEdge_ApplyCurseResistanceHook)),
    ByteFill(kD2Game, 0x505A0, 0xBA, 1, 0x505A0),
    ByteFill(kD2Game, 0x505A1, 0xD8, 1, 0x505A0),
    ByteFill(kD2Game, 0x505A2, 0x00, 3, 0x505A0),
    NopFill(kD2Game, 0x505A5, 2, 0x505A0),
    NopFill(kD2Game, 0x506A8, 7),
    ByteFill(kD2Game, 0x50AD1, 0x08),
    RetargetToOwn(kD2Game, 0x50FAA, Code(&MrvnEdge_AddPetAndRecordSkill)),
    RetargetToOwn(kD2Game, 0x511C0, Code(&MrvnEdge_AddPetAndRecordSkill)),
    RetargetToOwn(kD2Game, 0x514DD, Code(&MrvnEdge_AddPetAndRecordSkill)),
    RetargetToOwn(kD2Game, 0x5152A, Code(&MrvnEdge_ClampPathSpeedInSlowPathState)),
    RetargetToOwn(kD2Game, 0x51A58, Code(&MrvnEdge_AddPetAndRecordSkill)),
    BufferSize(kD2Game, 0x537D1, 0x2001C),
    BufferSize(kD2Game, 0x537DE, 0x2002C),
    BufferSize(kD2Game, 0x537FC, 0x2001C),
    BufferSize(kD2Game, 0x5383F, 0x2001C),
    BufferSize(kD2Game, 0x53887, 0x20000),
    BufferSize(kD2Game, 0x538AB, 0x20000),
    BufferSize(kD2Game, 0x538D1, 0x20000),
    BufferSize(kD2Game, 0x538ED, 0x2001C),
    BufferSize(kD2Game, 0x538FF, 0x20000),
    BufferSize(kD2Game, 0x5391D, 0x20000),
    BufferSize(kD2Game, 0x5396C, 0x20038),
    BufferSize(kD2Game, 0x539C1, 0x2003C),
    BufferSize(kD2Game, 0x53A34, 0x2003C),
    BufferSize(kD2Game, 0x53A7D, 0x20038),
    BufferSize(kD2Game, 0x53AB9, 0x20038),
    BufferSize(kD2Game, 0x53AFC, 0x20038),
    BufferSize(kD2Game, 0x53B38, 0x2001C),
    BufferSize(kD2Game, 0x53E51, 0x20004),
    BufferSize(kD2Game, 0x53E7A, 0x20014),
    BufferSize(kD2Game, 0x53E82, 0x20000),
    BufferSize(kD2Game, 0x53E8E, 0x20020),
    BufferSize(kD2Game, 0x53E9A, 0x20020),
    RetargetToOwn(kD2Game, 0x53EA7, Code(&MrvnEdge_WriteCharacterSave)),
    BufferSize(kD2Game, 0x53F00, 0x20004),
    BufferSize(kD2Game, 0x53F11, 0x205F8),
    BufferSize(kD2Game, 0x53F3C, 0x20608),
    BufferSize(kD2Game, 0x53F5B, 0x20620),
    BufferSize(kD2Game, 0x53F62, 0x2061C),
    BufferSize(kD2Game, 0x53F6E, 0x2060C),
    BufferSize(kD2Game, 0x53F73, 0x20000),
    BufferSize(kD2Game, 0x53F7F, 0x20610),
    RetargetToOwn(kD2Game, 0x53F94, Code(&MrvnEdge_WriteCharacterSave)),
    BufferSize(kD2Game, 0x53FD7, 0x205F8),
    BufferSize(kD2Game, 0x53FF4, 0x205F8),
    BufferSize(kD2Game, 0x54001, 0x20038),
    BufferSize(kD2Game, 0x5401C, 0x20054),
    BufferSize(kD2Game, 0x54023, 0x20000),
    BufferSize(kD2Game, 0x5402F, 0x20054),
    RetargetToOwn(kD2Game, 0x5403F, Code(&MrvnEdge_WriteCharacterSave)),
    BufferSize(kD2Game, 0x54051, 0x20038),
    BufferSize(kD2Game, 0x54245, 0x20054),
    BufferSize(kD2Game, 0x5424C, 0x20050),
    BufferSize(kD2Game, 0x54254, 0x20064),
    BufferSize(kD2Game, 0x5425D, 0x20060),
    BufferSize(kD2Game, 0x5426C, 0x20038),
    BufferSize(kD2Game, 0x54276, 0x20060),
    BufferSize(kD2Game, 0x542C4, 0x20058),
    BufferSize(kD2Game, 0x542CF, 0x20054),
    BufferSize(kD2Game, 0x542D7, 0x20054),
    BufferSize(kD2Game, 0x542EA, 0x20070),
    BufferSize(kD2Game, 0x5430B, 0x20038),
    BufferSize(kD2Game, 0x56251, 0x205F8),
    BufferSize(kD2Game, 0x5625D, 0x20608),
    BufferSize(kD2Game, 0x56283, 0x20614),
    BufferSize(kD2Game, 0x562BD, 0x20000),
    BufferSize(kD2Game, 0x5630A, 0x205F8),
    BufferSize(kD2Game, 0x56319, 0x20624),
    BufferSize(kD2Game, 0x56320, 0x20620),
    BufferSize(kD2Game, 0x56327, 0x2061C),
    BufferSize(kD2Game, 0x5632F, 0x20614),
    BufferSize(kD2Game, 0x56337, 0x20614),
    BufferSize(kD2Game, 0x56354, 0x20624),
    BufferSize(kD2Game, 0x5635B, 0x20620),
    BufferSize(kD2Game, 0x56362, 0x2061C),
    BufferSize(kD2Game, 0x5636C, 0x2061C),
    BufferSize(kD2Game, 0x56378, 0x2061C),
    BufferSize(kD2Game, 0x5639C, 0x20618),
    BufferSize(kD2Game, 0x563B1, 0x205F8),
    ByteFill(kD2Game, 0x5A03B, 0x56),
    HostRel32(kD2Game, 0x5A03D, HostAddress_D2COMMON_SetUnitStat),
    ByteFill(kD2Game, 0x5A046, 0x56),
    HostRel32(kD2Game, 0x5A048, HostAddress_D2COMMON_SetUnitStat),
    ByteFill(kD2Game, 0x5A051, 0x56),
    HostRel32(kD2Game, 0x5A053, HostAddress_D2COMMON_SetUnitStat),
    ByteFill(kD2Game, 0x5A05C, 0x56),
    HostRel32(kD2Game, 0x5A05E, HostAddress_D2COMMON_SetUnitStat),
    ByteFill(kD2Game, 0x67508, 0x33),
    RetargetToOwn(kD2Game, 0x6ACD5, Code(&MrvnEdge_AddStatWithSpeedBonus)),
    RetargetToOwn(kD2Game, 0x6ADE8, Code(&MrvnEdge_ObjectTriggerRule)),
    RetargetToOwn(kD2Game, 0x6AE14, Code(&MrvnEdge_ObjectTriggerRule)),
    RetargetToOwn(kD2Game, 0x6AEBE, Code(&MrvnEdge_ObjectTriggerRule)),
    ByteFill(kD2Game, 0x6C281, 0x74, 1, 0x6C281),
    ByteFill(kD2Game, 0x6C282, 0x70, 1, 0x6C281),
    ByteFill(kD2Game, 0x6C283, 0x67, 1, 0x6C281),
    ByteFill(kD2Game, 0x6C284, 0x73, 1, 0x6C281),
    ByteFill(kD2Game, 0x6C601, 0x74, 1, 0x6C601),
    ByteFill(kD2Game, 0x6C602, 0x70, 1, 0x6C601),
    ByteFill(kD2Game, 0x6C603, 0x66, 1, 0x6C601),
    ByteFill(kD2Game, 0x6C604, 0x73, 1, 0x6C601),
    // A 43-byte run cleared, then a call and a conditional jump written at its start.
    NopFill(kD2Game, 0x6D13E, 43, 0x6D13E),
    CallOpener(kD2Game, 0x6D13E, 0x6D13E),
    ByteFill(kD2Game, 0x6D143, 0x85, 1, 0x6D13E),
    ByteFill(kD2Game, 0x6D144, 0xC0, 1, 0x6D13E),
    ByteFill(kD2Game, 0x6D145, 0x0F, 1, 0x6D13E),
    ByteFill(kD2Game, 0x6D146, 0x85, 1, 0x6D13E),
    ByteFill(kD2Game, 0x6D147, 0xCD, 1, 0x6D13E),
    ByteFill(kD2Game, 0x6D148, 0x04, 1, 0x6D13E),
    ByteFill(kD2Game, 0x6D149, 0x00, 1, 0x6D13E),
    ByteFill(kD2Game, 0x6D14A, 0x00, 1, 0x6D13E),
    NopFill(kD2Game, 0x6D2D6, 2, 0x6D2D6),
    ByteFill(kD2Game, 0x6D5B4, 0x0F),
    RetargetToOwn(kD2Game, 0x6E0FC, Code(&MrvnEdge_ObjectTriggerRule)),
    RetargetToOwn(kD2Game, 0x6E10E, Code(&MrvnEdge_ObjectTriggerRule)),
    RetargetToOwn(kD2Game, 0x6E329, Code(&MrvnEdge_ObjectTriggerRule)),
    RetargetToOwn(kD2Game, 0x6EC3A, Code(&MrvnEdge_DropArenaChestLoot)),
    RetargetToOwn(kD2Game, 0x6F1C4, Code(&MrvnEdge_DropArenaChestLoot)),
    RetargetToOwn(kD2Game, 0x6F1DE, Code(&MrvnEdge_DropArenaChestLoot)),
    RetargetToOwn(kD2Game, 0x6F204, Code(&MrvnEdge_DropArenaChestLoot)),
    RetargetToOwn(kD2Game, 0x6F234, Code(&MrvnEdge_DropArenaChestLoot)),
    RetargetToOwn(kD2Game, 0x6F2D4, Code(&MrvnEdge_DropArenaChestLoot)),
    RetargetToOwn(kD2Game, 0x6F304, Code(&MrvnEdge_DropArenaChestLoot)),
    RetargetToOwn(kD2Game, 0x6F354, Code(&MrvnEdge_DropArenaChestLoot)),
    RetargetToOwn(kD2Game, 0x6F407, Code(&MrvnEdge_DropArenaChestLoot)),
    RetargetToOwn(kD2Game, 0x6F433, Code(&MrvnEdge_DropArenaChestLoot)),
    BufferSize(kD2Game, 0x70FEE, 0x20000),
    BufferSize(kD2Game, 0x71000, 0x20000),
    BufferSize(kD2Game, 0x7167E, 0x20000),
    RetargetToOwn(kD2Game, 0x73493, Code(&MrvnEdge_CreateCubeOutputs)),
    RetargetToOwn(kD2Game, 0x734F2, Code(&MrvnEdge_TransmuteCube)),
    RetargetToOwn(kD2Game, 0x759BF, Code(&MrvnEdge_AdvanceUnitAnimationFrame)),
    RetargetToOwn(kD2Game, 0x75A0B, Code(&MrvnEdge_AdvanceUnitAnimationFrame)),
    RetargetToOwn(kD2Game, 0x75D47, Code(&MrvnEdge_AdvanceUnitAnimationFrame)),
    RetargetToOwn(kD2Game, 0x75D5D, Code(&MrvnEdge_AdvanceUnitAnimationFrame)),
    RetargetToOwn(kD2Game, 0x75D8C, Code(&MrvnEdge_AdvanceUnitAnimationFrame)),
    ByteFill(kD2Game, 0x75E45, 0xEB),
    RetargetToOwn(kD2Game, 0x75F2B, Code(&MrvnEdge_MonsterModEventHook)),
    RetargetToOwn(kD2Game, 0x75FC0, Code(&MrvnEdge_MonsterModEventHook)),
    RetargetToOwn(kD2Game, 0x76A1F, Code(&MrvnEdge_AdvanceUnitAnimationFrame)),
    RetargetToOwn(kD2Game, 0x76F29, Code(&MrvnEdge_ChargerSkillModeHook)),
    RetargetToOwn(kD2Game, 0x76FC5, Code(&MrvnEdge_ChargerFrameHook)),
    RetargetToOwn(kD2Game, 0x77812, Code(&MrvnEdge_DistributeKillExperience)),
    RetargetToOwn(kD2Game, 0x77CBB, Code(&MrvnEdge_CapStatInTownArea)),
    RetargetToOwn(kD2Game, 0x7979C, Code(&MrvnEdge_RefuseInTownAreaRoom)),
    CallOpener(kD2Game, 0x797BD, 0x797BD),
    NopFill(kD2Game, 0x797C2, 13, 0x797BD),
    ByteFill(kD2Game, 0x797CF, 0x85, 1, 0x797BD),
    ByteFill(kD2Game, 0x797D0, 0xC0, 1, 0x797BD),
    RetargetToOwn(kD2Game, 0x798E0, Code(&::ForwardOff782F0Hook)),
    RetargetToOwn(kD2Game, 0x798FE, Code(&MrvnEdge_HandlePlayerDeath)),
    RetargetToOwn(kD2Game, 0x7A6E8, Code(&MrvnEdge_GetStateListAndSendBuffTimer)),
    OwnDataAddress(kD2Game, 0x8EE2F, kTimedEventHandlerTable, 0),
    OwnDataAddress(kD2Game, 0x8EE4C, kTimedEventHandlerTable, 0),
    OwnDataAddress(kD2Game, 0x8EEB0, kTimedEventHandlerTable, 0),
    OwnDataAddress(kD2Game, 0x8EEC9, kTimedEventHandlerTable, 0),
    CallOpener(kD2Game, 0x8FDDD, 0x8FDDD),
    RetargetToOwn(kD2Game, 0x91DE5, Code(&MrvnEdge_KeepStateListForSkillSet), 0x91DE5),
    NopFill(kD2Game, 0x91DE9, 6, 0x91DE5),
    RetargetToOwn(kD2Game, 0x91E0E, Code(&MrvnEdge_ResetUnitForSkillSet)),
    ByteFill(kD2Game, 0x92C19, 0x04),
    CallOpener(kD2Game, 0x92C5A, 0x92C5A),
    NopFill(kD2Game, 0x92C5F, 13, 0x92C5A),
    ByteFill(kD2Game, 0x934F9, 0x33),
    OwnFunctionPointer(kD2Game, 0x935BC, Code(&MrvnEdge_AreaWeaponHitCallback)),
    RetargetToOwn(kD2Game, 0x95F9D, Code(&MrvnEdge_AddPetAndRecordSkill)),
    RetargetToOwn(kD2Game, 0x986D9, Code(&MrvnEdge_SkipPlayerOwnedHook)),
    ByteFill(kD2Game, 0x99364, 0x01),
    RetargetToOwn(kD2Game, 0x9A398, Code(&MrvnEdge_CheckMovingStateHook)),
    NopFill(kD2Game, 0x9AA75, 6),
    NopFill(kD2Game, 0x9D247, 33),
    RetargetToOwn(kD2Game, 0x9D59B, Code(&MrvnEdge_RemoveIdFromListHook)),
    RetargetToOwn(kD2Game, 0x9D9E4, Code(&MrvnEdge_RemoveIdFromListHook)),
    NopFill(kD2Game, 0xA16BE, 1),
    CallOpener(kD2Game, 0xA2100, 0xA2100),
    ByteFill(kD2Game, 0xA2105, 0xC2, 1, 0xA2100),
    ByteFill(kD2Game, 0xA2106, 0x08, 1, 0xA2100),
    ByteFill(kD2Game, 0xA2107, 0x00, 1, 0xA2100),
    NopFill(kD2Game, 0xA2D94, 29),
    ByteFill(kD2Game, 0xA37B7, 0x06),
    RetargetToOwn(kD2Game, 0xA4A4A, Code(&MrvnEdge_IsUnitInTownHook), 0xA4A4A),
    NopFill(kD2Game, 0xA4A4E, 10, 0xA4A4A),
    ByteFill(kD2Game, 0xA5EEC, 0xEB),
    ByteFill(kD2Game, 0xA608D, 0xEB),
    NopFill(kD2Game, 0xA630B, 6),
    ByteFill(kD2Game, 0xA6D8C, 0x01),
    NopFill(kD2Game, 0xA6E35, 22),
    ByteFill(kD2Game, 0xA6E4C, 0x01),
    NopFill(kD2Game, 0xA6E90, 2, 0xA6E90),
    ByteFill(kD2Game, 0xA8534, 0x7D),
    ByteFill(kD2Game, 0xAB26E, 0x01),
    NopFill(kD2Game, 0xAB494, 30),
    ByteFill(kD2Game, 0xAB865, 0xEB),
    ByteFill(kD2Game, 0xAB8E2, 0xEB),
    ByteFill(kD2Game, 0xAB99D, 0xEB),
    ByteFill(kD2Game, 0xABB48, 0xEB),
    ByteFill(kD2Game, 0xAC337, 0xEB),
    RetargetToOwn(kD2Game, 0xAE87D, Code(&MrvnEdge_CapAddedStat)),
    OwnFunctionPointer(kD2Game, 0xAFF16, Code(&MrvnEdge_ItemStatChangeCallback)),
    RetargetToOwn(kD2Game, 0xB072A, Code(&MrvnEdge_GetRoomOutsideTownArea)),
    RetargetToOwn(kD2Game, 0xB11AA, Code(&MrvnEdge_GetRoomOutsideTownArea)),
    ByteFill(kD2Game, 0xB1DF9, 0x80),
    ByteFill(kD2Game, 0xB695F, 0x51),
    RetargetToOwn(kD2Game, 0xBB4B8, Code(&MrvnEdge_MarkUnitBeforeRemoval)),
    CallOpener(kD2Game, 0xBD346, 0xBD346),
    NopFill(kD2Game, 0xBD34B, 21, 0xBD346),
    ByteFill(kD2Game, 0xBD361, 0x84, 1, 0xBD346),
    RetargetToOwn(kD2Game, 0xBD565, Code(&MrvnEdge_GetStateListAfterClearing)),
    CallOpener(kD2Game, 0xBD829, 0xBD829),
    NopFill(kD2Game, 0xBD82E, 41, 0xBD829),
    ByteFill(kD2Game, 0xBD857, 0x74, 1, 0xBD829),
    RetargetToOwn(kD2Game, 0xBE873, Code(&MrvnEdge_CheckStackItemType)),
    NopFill(kD2Game, 0xBF1EC, 2, 0xBF1EC),
    CallOpener(kD2Game, 0xBF1EE, 0xBF1EC),
    RetargetToOwn(kD2Game, 0xBF382, Code(&MrvnEdge_GetItemRecordByCodeOrRam)),
    RetargetToOwn(kD2Game, 0xBF7BF, Code(&MrvnEdge_StockPvpVendor)),
    NopFill(kD2Game, 0xBF88C, 4),
    RetargetToOwn(kD2Game, 0xBF8A0, Code(&MrvnEdge_StockPvpVendor)),
    RetargetToOwn(kD2Game, 0xBFAB6, Code(&MrvnEdge_CheckItemCodeRules)),
    BufferSize(kD2Game, 0xCB0DE, 0x20000),
    RetargetToOwn(kD2Game, 0xCFB7A, Code(&MrvnEdge_GateByUnitHashSlot)),
    NopFill(kD2Game, 0xCFC58, 2, 0xCFC58),
    RetargetToOwn(kD2Game, 0xCFDF0, Code(&MrvnEdge_RefreshMonsterAfterHostRoutine)),
    NopFill(kD2Game, 0xD0655, 2, 0xD0655),
    RetargetToOwn(kD2Game, 0xD070F, Code(&MrvnEdge_CanHirelingEquipItem)),
    RetargetToOwn(kD2Game, 0xD77AA, Code(&MrvnEdge_PlaceItemOnStashPageHook)),
    RetargetToOwn(kD2Game, 0xD9296, Code(&MrvnEdge_SelectLeftSkillIfUsable)),
    ByteFill(kD2Game, 0xD9527, 0x7C),
    NopFill(kD2Game, 0xD9A41, 2, 0xD9A41),
    RetargetToOwn(kD2Game, 0xD9A5F, Code(&MrvnEdge_RedirectToD2CommonOrd10029)),
    ByteFill(kD2Game, 0xDB0C0, 0x33),
    RetargetToOwn(kD2Game, 0xDB5B8, Code(&MrvnEdge_SetLifeWithFloorHook)),
    RetargetToOwn(kD2Game, 0xDC88E, Code(&MrvnEdge_AddStatWithCastRatePenalty)),
    RetargetToOwn(kD2Game, 0xDD13A, Code(&MrvnEdge_MonsterModEventHook)),
    RetargetToOwn(kD2Game, 0xDD179, Code(&MrvnEdge_MonsterModEventHook)),
    CallOpener(kD2Game, 0xDD52C, 0xDD52C),
    NopFill(kD2Game, 0xDD531, 131, 0xDD52C),
    NopFill(kD2Game, 0xDDF26, 2, 0xDDF26),
    RetargetToOwn(kD2Game, 0xDE233, Code(&MrvnEdge_MonsterModEventHook)),
    RetargetToOwn(kD2Game, 0xDE2AF, Code(&MrvnEdge_ApplyPoisonState)),
    RetargetToOwn(kD2Game, 0xDEDB0, Code(&MrvnEdge_IsTargetInMeleeRange)),
    NopFill(kD2Game, 0xDEE85, 14, 0xDEE85),
    ByteFill(kD2Game, 0xEAA30, 0xC3),
    BufferSize(kD2Game, 0xEC7F1, 0x2000C),
    BufferSize(kD2Game, 0xEC7FD, 0x20018),
    BufferSize(kD2Game, 0xEC806, 0x20018),
    BufferSize(kD2Game, 0xEC812, 0x20020),
    BufferSize(kD2Game, 0xEC8C3, 0x20030),
    BufferSize(kD2Game, 0xEC8CE, 0x2002C),
    BufferSize(kD2Game, 0xEC8DD, 0x20028),
    BufferSize(kD2Game, 0xEC8F5, 0x20030),
    BufferSize(kD2Game, 0xEC907, 0x20024),
    BufferSize(kD2Game, 0xEC92C, 0x20030),
    BufferSize(kD2Game, 0xEC936, 0x20024),
    BufferSize(kD2Game, 0xEC953, 0x20030),
    BufferSize(kD2Game, 0xEC95D, 0x20024),
    BufferSize(kD2Game, 0xEC99C, 0x2002C),
    BufferSize(kD2Game, 0xEC9A3, 0x20030),
    BufferSize(kD2Game, 0xEC9C0, 0x20030),
    BufferSize(kD2Game, 0xECA0A, 0x20020),
    BufferSize(kD2Game, 0xECA15, 0x20024),
    BufferSize(kD2Game, 0xECA32, 0x2000C),
    BufferSize(kD2Game, 0xECA41, 0x20024),
    BufferSize(kD2Game, 0xECA51, 0x2000C),
    ByteFill(kD2Game, 0xF181D, 0x33),
    ByteFill(kD2Game, 0xF42AE, 0xEB),
    // The server's handlers of the client-to-server messages (0xFA120 ... 0xFA358).
    MRVN_CLIENT_MESSAGES(MRVN_SERVER_HANDLER_ROW, MRVN_NO_PATCH_ROW)
    OwnFunctionPointer(kD2Game, 0xFA480, Code(&MrvnEdge_HandlePlayerDeath)),
    OwnFunctionPointer(kD2Game, 0xFA498, Code(&MrvnEdge_MonsterDeathHook)),
    OwnFunctionPointer(kD2Game, 0xFB5B4, Code(&MrvnEdge_TownAreaUnitRuleHook)),
    ByteFill(kD2Game, 0xFB61C, 0x46),
    ByteFill(kD2Game, 0xFB620, 0x8C),
    ByteFill(kD2Game, 0xFB624, 0xD2),
    ByteFill(kD2Game, 0xFB628, 0x18, 1, 0xFB628),
    ByteFill(kD2Game, 0xFB629, 0x01, 1, 0xFB628),
    ByteFill(kD2Game, 0xFB62C, 0x5E, 1, 0xFB62C),
    ByteFill(kD2Game, 0xFB62D, 0x01, 1, 0xFB62C),
    ByteFill(kD2Game, 0xFB630, 0xA4, 1, 0xFB630),
    ByteFill(kD2Game, 0xFB631, 0x01, 1, 0xFB630),
    ByteFill(kD2Game, 0xFB634, 0xEA, 1, 0xFB634),
    ByteFill(kD2Game, 0xFB635, 0x01, 1, 0xFB634),
    OwnFunctionPointer(kD2Game, 0xFBB80, Code(&MrvnEdge_UpdatePlayerUnit)),
    OwnFunctionPointer(kD2Game, 0xFBB94, Code(&MrvnEdge_RefreshUnitAuraSkills)),
    OwnFunctionPointer(kD2Game, 0xFBB98, Code(&MrvnEdge_StartItemGrantedSkill)),
    OwnFunctionPointer(kD2Game, 0xFBBA0, Code(&MrvnEdge_FilterPlayerOnlyUpdate)),
    OwnFunctionPointer(kD2Game, 0xFBC38, Code(&MrvnEdge_StartStatGrantedSkill)),
    ByteFill(kD2Game, 0x102B6C, 0x16, 1, 0x102B6C),
    ByteFill(kD2Game, 0x102B6D, 0x06, 1, 0x102B6C),
    ByteFill(kD2Game, 0x102B6E, 0x00, 1, 0x102B6C),
    ByteFill(kD2Game, 0x102B6F, 0x00, 1, 0x102B6C),

    // ---- D2Gfx ----
    RetargetToOwn(kD2Gfx, 0xAF0A, Code(&MrvnEdge_EmulatedRegLoadValue)),
    RetargetToOwn(kD2Gfx, 0xAF38, Code(&MrvnEdge_EmulatedRegLoadValue)),

    // ---- D2Lang ----
    ByteFill(kD2Lang, 0x92B2, 0x31, 1, 0x92B2),
    ByteFill(kD2Lang, 0x92B3, 0xC9, 1, 0x92B2),
    NopFill(kD2Lang, 0x92B4, 1, 0x92B2),

    // ---- D2MCPClient ----
    ByteFill(kD2MCPClient, 0x644C, 0x0E),

    // ---- D2Sound ----
    RetargetToOwn(kD2Sound, 0x7F26, Code(&MrvnEdge_ApplyMenuMusicVolume)),
    RetargetToOwn(kD2Sound, 0x82FB, Code(&MrvnEdge_ApplyMenuSoundVolume)),
    RetargetToOwn(kD2Sound, 0x9A21, Code(&MrvnEdge_EmulatedRegSaveValue)),
    RetargetToOwn(kD2Sound, 0x9A51, Code(&MrvnEdge_EmulatedRegSaveValue)),
    RetargetToOwn(kD2Sound, 0x9A81, Code(&MrvnEdge_EmulatedRegSaveValue)),
    RetargetToOwn(kD2Sound, 0x9AB1, Code(&MrvnEdge_EmulatedRegSaveValue)),
    RetargetToOwn(kD2Sound, 0x9AE1, Code(&MrvnEdge_EmulatedRegSaveValue)),
    RetargetToOwn(kD2Sound, 0x9B11, Code(&MrvnEdge_EmulatedRegSaveValue)),
    RetargetToOwn(kD2Sound, 0x9B79, Code(&MrvnEdge_EmulatedRegLoadValue)),
    RetargetToOwn(kD2Sound, 0x9B9F, Code(&MrvnEdge_EmulatedRegLoadValue)),
    RetargetToOwn(kD2Sound, 0x9BC5, Code(&MrvnEdge_EmulatedRegLoadValue)),
    RetargetToOwn(kD2Sound, 0x9BEB, Code(&MrvnEdge_EmulatedRegLoadValue)),
    RetargetToOwn(kD2Sound, 0x9C11, Code(&MrvnEdge_EmulatedRegLoadValue)),
    RetargetToOwn(kD2Sound, 0x9C37, Code(&MrvnEdge_EmulatedRegLoadValue)),

    // ---- D2Win ----
    ByteFill(kD2Win, 0xF2E2, 0x05),
    NopFill(kD2Win, 0x18A5D, 6),

    // ---- Fog ----
    RetargetToOwn(kFog, 0x17E75, Code(&MrvnEdge_EmulatedRegLoadString)),
    RetargetToOwn(kFog, 0x17EC2, Code(&MrvnEdge_EmulatedRegSaveString)),
    RetargetToOwn(kFog, 0x17F75, Code(&MrvnEdge_EmulatedRegLoadString)),
    RetargetToOwn(kFog, 0x17FB8, Code(&MrvnEdge_EmulatedRegSaveString)),

    // ---- D2Multi ----
    RetargetToOwn(kD2Multi, 0xD669, Code(&MrvnEdge_HandleHomeChannelCommand)),
    RetargetToOwn(kD2Multi, 0xD671, Code(&MrvnEdge_HandleHomeChannelCommand)),
    RetargetToOwn(kD2Multi, 0xDA2B, Code(&MrvnEdge_EmulatedRegLoadString)),
    RetargetToOwn(kD2Multi, 0x11AA8, Code(&MrvnEdge_DestroyGameServerControls)),
    RetargetToOwn(kD2Multi, 0x11D3D, Code(&MrvnEdge_EmulatedRegLoadValue)),
    RetargetToOwn(kD2Multi, 0x11D56, Code(&MrvnEdge_EmulatedRegSaveValue)),
    RetargetToOwn(kD2Multi, 0x1457A, Code(&MrvnEdge_EmulatedRegSaveValue)),
    RetargetToOwn(kD2Multi, 0x14592, Code(&MrvnEdge_EmulatedRegSaveValue)),
    RetargetToOwn(kD2Multi, 0x145DC, Code(&MrvnEdge_EmulatedRegSaveValue)),
    RetargetToOwn(kD2Multi, 0x1469C, Code(&MrvnEdge_EmulatedRegLoadValue)),
    RetargetToOwn(kD2Multi, 0x146B4, Code(&MrvnEdge_EmulatedRegSaveValue)),
    RetargetToOwn(kD2Multi, 0x14C1E, Code(&MrvnEdge_CreateGameServerControls)),
    ByteFill(kD2Multi, 0x14C95, 0xAD, 1, 0x14C95),
    ByteFill(kD2Multi, 0x14C96, 0x2B, 1, 0x14C95),
    RetargetToOwn(kD2Multi, 0x15162, Code(&MrvnEdge_EmulatedRegLoadValue)),
    RetargetToOwn(kD2Multi, 0x15177, Code(&MrvnEdge_EmulatedRegSaveValue)),
    ByteFill(kD2Multi, 0x1AA24, 0x68),
    ByteFill(kD2Multi, 0x1AA28, 0x2D),
    ByteFill(kD2Multi, 0x1AA54, 0x74),
    ByteFill(kD2Multi, 0x1AA58, 0x6A),
    ByteFill(kD2Multi, 0x1AA88, 0x6A),
    ByteFill(kD2Multi, 0x1AB48, 0x32),
    ByteFill(kD2Multi, 0x1AB78, 0x6F),
    ByteFill(kD2Multi, 0x1ABD4, 0xAD),
    ByteFill(kD2Multi, 0x1ABD8, 0x69),
    ByteFill(kD2Multi, 0x1AC08, 0x6E),
    ByteFill(kD2Multi, 0x1AC34, 0xAC),
    ByteFill(kD2Multi, 0x1AC38, 0x8A),
    ByteFill(kD2Multi, 0x1AC68, 0x8A),
    ByteFill(kD2Multi, 0x1AC98, 0x8A),
    ByteFill(kD2Multi, 0x1ACC8, 0x89),
    ByteFill(kD2Multi, 0x1ACF8, 0x89),
    ByteFill(kD2Multi, 0x1AD28, 0x89),
    ByteFill(kD2Multi, 0x1AD58, 0x23),
    ByteFill(kD2Multi, 0x1AD88, 0x31),
    ByteFill(kD2Multi, 0x1ADB8, 0x60),
    ByteFill(kD2Multi, 0x1ADE8, 0x6E),
    ByteFill(kD2Multi, 0x1AE18, 0x6E),

    // ---- D2Launch ----
    RetargetToOwn(kD2Launch, 0xC396, Code(&MrvnEdge_EmulatedRegSaveString)),
    RetargetToOwn(kD2Launch, 0xC500, Code(&MrvnEdge_EmulatedRegLoadString)),
    RetargetToOwn(kD2Launch, 0xC54D, Code(&MrvnEdge_EmulatedRegSaveString)),
    RetargetToOwn(kD2Launch, 0xC57E, Code(&MrvnEdge_EmulatedRegSaveString)),
    RetargetToOwn(kD2Launch, 0xD12F, Code(&MrvnEdge_EmulatedRegSaveString)),
    RetargetToOwn(kD2Launch, 0xD962, Code(&MrvnEdge_EmulatedRegLoadString)),
    RetargetToOwn(kD2Launch, 0xD9B2, Code(&MrvnEdge_EmulatedRegSaveString)),
    RetargetToOwn(kD2Launch, 0xDA0D, Code(&MrvnEdge_EmulatedRegSaveString)),
    ByteFill(kD2Launch, 0xE5DF, 0xB0, 1, 0xE5DF),
    ByteFill(kD2Launch, 0xE5E0, 0x2B, 1, 0xE5DF),
    ByteFill(kD2Launch, 0xE5E7, 0xB2, 1, 0xE5E7),
    ByteFill(kD2Launch, 0xE5E8, 0x2B, 1, 0xE5E7),
    ByteFill(kD2Launch, 0xE5EB, 0xB9, 1, 0xE5EB),
    ByteFill(kD2Launch, 0xE5EC, 0xB1, 1, 0xE5EB),
    ByteFill(kD2Launch, 0xE5ED, 0x2B, 1, 0xE5EB),
    ByteFill(kD2Launch, 0xE5EE, 0x00, 1, 0xE5EB),
    ByteFill(kD2Launch, 0xE5EF, 0x00, 1, 0xE5EB),
    NopFill(kD2Launch, 0xE5F0, 8, 0xE5EB),
    ByteFill(kD2Launch, 0xE793, 0xAC, 1, 0xE793),
    ByteFill(kD2Launch, 0xE794, 0x2B, 1, 0xE793),
    RetargetToOwn(kD2Launch, 0xEF64, Code(&MrvnEdge_EmulatedRegSaveValue)),
    RetargetToOwn(kD2Launch, 0x12852, Code(&MrvnEdge_EmulatedRegLoadString)),
    RetargetToOwn(kD2Launch, 0x128C0, Code(&MrvnEdge_EmulatedRegSaveString)),
    RetargetToOwn(kD2Launch, 0x128E7, Code(&MrvnEdge_EmulatedRegLoadString)),
    RetargetToOwn(kD2Launch, 0x12957, Code(&MrvnEdge_EmulatedRegLoadString)),
    RetargetToOwn(kD2Launch, 0x1299C, Code(&MrvnEdge_EmulatedRegSaveString)),
    RetargetToOwn(kD2Launch, 0x13C36, Code(&MrvnEdge_EmulatedRegLoadString)),
    RetargetToOwn(kD2Launch, 0x18108, Code(&MrvnEdge_FormatLiveLabel)),
    RetargetToOwn(kD2Launch, 0x1812B, Code(&MrvnEdge_FormatLiveLabel)),
    RetargetToOwn(kD2Launch, 0x1884E, Code(&MrvnEdge_EmulatedRegSaveString)),
    RetargetToOwn(kD2Launch, 0x18939, Code(&MrvnEdge_EmulatedRegLoadString)),
    RetargetToOwn(kD2Launch, 0x189DB, Code(&MrvnEdge_EmulatedRegSaveString)),
    RetargetToOwn(kD2Launch, 0x1953A, Code(&MrvnEdge_EmulatedRegLoadString)),
    RetargetToOwn(kD2Launch, 0x19EB0, Code(&MrvnEdge_EmulatedRegLoadValue)),
    RetargetToOwn(kD2Launch, 0x19FFD, Code(&MrvnEdge_EmulatedRegSaveString)),
    RetargetToOwn(kD2Launch, 0x1A15E, Code(&MrvnEdge_EmulatedRegSaveString)),
    RetargetToOwn(kD2Launch, 0x1A1E5, Code(&MrvnEdge_EmulatedRegSaveString)),
    RetargetToOwn(kD2Launch, 0x1AE4E, Code(&MrvnEdge_EmulatedRegSaveString)),

    // ---- Bnclient ----
    ByteFill(kBnclient, 0xF406, 0x31),
    RetargetToOwn(kBnclient, 0x14BF9, Code(&MrvnEdge_BuildRealmListEntry)),
    RetargetToOwn(kBnclient, 0x14C36, Code(&MrvnEdge_BuildRealmListEntry)),
    NopFill(kBnclient, 0x150B1, 18),
};
#undef MRVN_SERVER_HANDLER_ROW
#undef MRVN_NO_PATCH_ROW
// clang-format on

// The calls into inbound bridges: each site is written once, in the bridge's
// row of Bridges.table (the generated InboundSites.inc lists the sites of the
// rows switched on), and takes its place in the order here.
const BridgeSite kBridgeSites[] = {
#define MRVN_INBOUND_SITE(bridge, module, offset, newCall) {Code(&bridge), module, offset, newCall},
#include "morvane/binding/InboundSites.inc"
#undef MRVN_INBOUND_SITE
};

// An existing call that is part of a larger site (with fills): the bridge's
// first site after the site's start joins it.
struct JoinedSite {
    // The module the larger site lies in; it is compared with the module ModuleNamed finds for a
    // bridge site.
    GameModule module;
    // Offset of the larger site's first row, and the value SiteOf returns for the joining call.
    // Only calls at a higher offset can join.
    uint32_t site;
    // The bridge's code address, compared by identity with BridgeSite::bridge, so only calls into
    // this one bridge can join the site.
    const void* bridge;
};
// Each entry matches a hand-written fill in kPatchRows that starts at the same offset: the 2-byte
// fill at D2Game +0xCFC58 and the 14-byte fill at +0xDEE85. A bridge call that joins one of these
// shares the fill's site, so the walk applies them as one site.
const JoinedSite kJoinedSites[] = {
    {kD2Game, 0xCFC58, Code(&MrvnIn_CheckSpecialItemRule271Or359)},
    {kD2Game, 0xDEE85, Code(&MrvnIn_ApplyDamageHook)},
};

// Maps the module string a generated bridge site carries to its GameModule by searching
// gModuleTable, whose index is the enum value. The search is linear over kGameModuleCount entries.
// It runs for every site and, inside SiteOf, again for every other site of a joined bridge.
GameModule ModuleNamed(const BridgeSite& site) {
    // A C string from the generated list. Its length is measured at each comparison, so it must
    // end in a null character.
    const char* name = site.module;
    // The first matching entry wins, so two table names with the same stem would resolve to the
    // lower index.
    for (int i = 0; i < kGameModuleCount; ++i) {
        const std::string_view file = gModuleTable[i].name;   // "D2Client.dll"
        // Drops the last four characters, so "D2Client.dll" (12 characters) becomes "D2Client"
        // (8).
        const std::string_view stem = file.substr(0, file.size() - 4);
        // The four-iterator std::equal also requires equal lengths, so "D2Client" matches neither
        // "D2ClientEx" nor "D2". Each character pair is compared after setting bit 0x20 on both
        // sides, which maps upper-case ASCII letters onto lower case; "d2client" and "D2CLIENT"
        // both match "D2Client".
        if (std::equal(stem.begin(), stem.end(), name, name + std::char_traits<char>::length(name),
                       [](char a, char b) { return (a | 0x20) == (b | 0x20); }))   // letters of any case
            return static_cast<GameModule>(i);
    }
    // No module matched. The message names the module and prints the offset in hex, so offset
    // 0x1A2B shows as +0x1A2B. When ApplyPatchTable's row source reaches this through rows(), it
    // is caught there and nothing is written.
    throw std::logic_error(fmt::format("bridge site in an unknown module {} at +0x{:X}", name, site.offset));
}

// Chooses the site a bridge row belongs to. A new call takes the site of the opener row one byte
// before it. An existing call after the start of a joined site takes that site if it is the
// bridge's first call there. Everything else gets 0. rows must be the hand-written rows and sites
// the full bridge list, since the first-call test compares against all of them.
uint32_t SiteOf(const std::vector<PatchRow>& rows, std::span<const BridgeSite> sites, GameModule module,
                const BridgeSite& bridgeSite) {
    // A new call sits one byte past its opener, as in the hand rows' CallOpener at +0x3B9EF
    // followed by NewCallToOwn at +0x3B9F0.
    if (bridgeSite.newCall) {
        // A linear search of the hand rows. The first opener in the same module at offset - 1
        // supplies its siteOffset(), for example 0x3B9EF for a call at +0x3B9F0. That site can lie
        // before the opener itself, as with the opener at +0x27051 inside site +0x2703B.
        for (const PatchRow& row : rows)
            if (row.module == module && row.kind == PatchKind::CallOpener && row.offset == bridgeSite.offset - 1)
                return row.siteOffset();
        // Thrown when no hand row is an opener at offset - 1, naming module and offset. Like
        // ModuleNamed's error, it stops the table before any write.
        throw std::logic_error(fmt::format("a new call into a bridge at {}+0x{:X} without its opener row",
                                           bridgeSite.module, bridgeSite.offset));
    }
    // Only retargets of existing calls reach here. A joined site applies only to calls in the same
    // module, into the same bridge and after the site's start; a call at or before join.site is
    // never pulled into it.
    for (const JoinedSite& join : kJoinedSites) {
        if (join.module != module || join.bridge != bridgeSite.bridge || join.site >= bridgeSite.offset) continue;
        // Start value for the minimum. When called from RowsWithBridgeSites, the current site is
        // itself in sites and qualifies, so first never stays at UINT32_MAX there.
        uint32_t first = UINT32_MAX;
        // Finds the lowest offset of this bridge's calls in the module after join.site. For
        // example, with calls into MrvnIn_ApplyDamageHook at, say, +0xDEE8A and +0xDF100, the
        // first is 0xDEE8A: that call joins site 0xDEE85 and the other falls through to 0.
        for (const BridgeSite& other : sites)
            if (other.bridge == join.bridge && ModuleNamed(other) == module && other.offset > join.site)
                first = std::min(first, other.offset);
        // Matched by offset value, so only the first call past the site joins; later calls of the
        // same bridge go on to the next entry or to the return below.
        if (first == bridgeSite.offset) return join.site;
    }
    return 0;   // a site of its own
}

}   // namespace

// Returns kPatchRows with one row per bridge site inserted: a NewCallToBridge row for a new call,
// a RetargetToBridge row for an existing one, each placed by module, site and offset. Sites are
// handled in the span's order, so among bridge rows with equal module, site and offset, an earlier
// one stays before a later one. The result is a fresh vector, and kPatchRows itself is not
// changed.
std::vector<PatchRow> RowsWithBridgeSites(std::span<const BridgeSite> sites) {
    // Copied so that bridge rows can be inserted; the hand table stays const.
    std::vector<PatchRow> rows(std::begin(kPatchRows), std::end(kPatchRows));
    // A snapshot taken before any insertion. SiteOf looks for openers only among hand rows, so its
    // answer does not depend on which bridge rows were inserted earlier.
    const std::vector<PatchRow> handRows = rows;
    // One site at a time, in the order the generated list gives them.
    for (const BridgeSite& bridgeSite : sites) {
        // Throws for an unknown module name; the partly built vector is then discarded with the
        // exception.
        const GameModule module = ModuleNamed(bridgeSite);
        const uint32_t site = SiteOf(handRows, sites, module, bridgeSite);
        // The site SiteOf chose is passed to the row constructor, and the placement below reads it
        // back through siteOffset().
        const PatchRow row = bridgeSite.newCall ? NewCallToBridge(module, bridgeSite.offset, bridgeSite.bridge, site)
                                                : RetargetToBridge(module, bridgeSite.offset, bridgeSite.bridge, site);
        // After the rows of earlier sites, and after those of its own site that start no later.
        const auto at = std::find_if(rows.begin(), rows.end(), [&](const PatchRow& other) {
            // Finds the first row that must follow the new one: a row in a later module
            // (GameModule order, the order kPatchRows is written in), a later site in the same
            // module, or the same site at a greater offset. Rows of its own site at the same or a
            // lower offset stay ahead, so a call joined to site 0xDEE85 lands after the 14-byte
            // fill at +0xDEE85 and overwrites part of it. Because this takes the first such row,
            // the placement is only as ordered as kPatchRows itself.
            return other.module > module ||
                   (other.module == module && (other.siteOffset() > row.siteOffset() ||
                                               (other.siteOffset() == row.siteOffset() && other.offset > row.offset)));
        });
        // Inserting shifts the later rows. at is used only here, so no stale iterator is kept;
        // each insertion costs time linear in the table size.
        rows.insert(at, row);
    }
    return rows;
}

// Builds the merged list from the generated kBridgeSites once and hands out a view of it.
std::span<const PatchRow> PatchRows() {
    // A function-local static is built on the first call, is thread-safe under C++ rules and lives
    // to program end, so the returned span stays valid. If RowsWithBridgeSites throws, the static
    // stays unbuilt and the next call tries again.
    static const std::vector<PatchRow> rows = RowsWithBridgeSites(kBridgeSites);
    return rows;
}

// The records of the last successful build. A failed build leaves the previous content in place,
// since the assignment below runs only when BuildPatchTable returns. Being global, it outlives the
// call that built it.
std::vector<PatchRecord> gPatchTable;

// Builds the main patch table from the given row source and applies it. It returns 0 when no write
// was attempted (another game version, or a build that threw) and otherwise the walk's result.
int ApplyPatchTable(PatchRowSource rows) {
    // Every offset in kPatchRows is for the one version kPatchedGameVersion. On any other version
    // this writes nothing and returns 0 without logging.
    if (GetGameVersion() != kPatchedGameVersion) return 0;
    // BuildPatchTable fills it through the pointer, and it is then passed unchanged to the walk.
    std::vector<PatchRecordOrigin> origins;   // the sites the walk applies all or nothing
    // rows() is called inside the try, so errors from building the row list (an unknown module, or
    // a new call without its opener) are caught here as well.
    try {
        // Runs before the build on every call, so the own tables hold their rows by the time
        // BuildPatchTable turns rows such as OwnDataAddress into records.
        PrepareOwnPatchData();
        // Assigned only if the build returns; on a throw, gPatchTable keeps what it held.
        gPatchTable = BuildPatchTable(rows(), &origins);
    } catch (const std::exception& e) {
        // Runs in the loader's attach: a row start-up cannot place, or memory
        // that cannot be had, ends the walk before its first write, not the process.
        LogPatchTableNotBuilt("Main patch table", e.what());
        // Returns 0 after logging under the name "Main patch table" with the exception's message.
        return 0;
    }
    // Collects what the walk did, for the log line below.
    PatchWalk walk;
    // The overload taking records, origins and a walk record does the writing; its result is
    // passed back as is.
    const int result = ApplyPatchTable(gPatchTable, origins, &walk);
    // Logged whatever the result, under the same name a failed build uses.
    LogPatchWalk("Main patch table", result, walk);
    return result;
}

}   // namespace mrvn
