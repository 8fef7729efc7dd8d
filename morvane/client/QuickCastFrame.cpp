// The window thread's side of quick cast: the frame hook with the DPS line,
// the select-skill message both ways and the skill-message reset.
#include <cstring>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HookEdge.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/ClientRecords.h"
#include "morvane/binding/records/PlayerData.h"
#include "morvane/binding/records/Unit.h"
#include "morvane/client/ClientTick.h"
#include "morvane/client/QuickCast.h"
#include "morvane/core/WideText.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {

namespace {

constexpr uint8_t kSelectSkillMessage = 0x3C;
constexpr uint32_t kSelectSkillBytes = 9;
constexpr uint32_t kLeftHandBit = 0x80000000u;
constexpr size_t kDpsLineChars = 128;
constexpr int32_t kDpsFont = 1;
constexpr int32_t kDpsLeft = 10, kDpsAboveBottom = 110;
constexpr int32_t kDpsColour = 0;

}   // namespace

void SendSelectSkill(int32_t skill, bool left, int32_t owner) {
    uint8_t message[kSelectSkillBytes] = {kSelectSkillMessage};
    const uint32_t value = static_cast<uint32_t>(skill) | (left ? kLeftHandBit : 0);
    std::memcpy(message + 1, &value, 4);
    std::memcpy(message + 5, &owner, 4);
    MrvnOut_D2CLIENT_SendPacket(message, kSelectSkillBytes);
}

void RecordSelectedSkill(uint32_t size, const uint8_t* message) {
    if (message == nullptr || size < kSelectSkillBytes) return;
    Unit* player = MRVN_HOST_VARIABLE(D2CLIENT_PlayerUnit);
    PlayerData* data = player != nullptr ? PlayerDataOf(player) : nullptr;
    if (data == nullptr || message[4] != 0) return;
    const int32_t set = data->weaponSet;
    if (set != 0 && set != 1) return;
    uint16_t skill;
    int32_t owner;
    std::memcpy(&skill, message + 1, sizeof skill);
    std::memcpy(&owner, message + 5, sizeof owner);
    data->rightSkillPerSet[set] = static_cast<int16_t>(skill);
    data->rightSkillOwnerPerSet[set] = owner;
}

void ResetQuickCastOnSkillMessage(SkillMessageRecord* record) {
    Unit* player = MRVN_HOST_VARIABLE(D2CLIENT_PlayerUnit);
    if (record == nullptr || player == nullptr || !IsUnitInLevelWithTownArea(player)) return;
    const uint16_t* skill = record->skillId;
    if (skill == nullptr || !IsMouseResetSkill(*skill)) return;
    MRVN_HOST_VARIABLE(D2CLIENT_MouseActionState) = 0;
    MRVN_HOST_VARIABLE(D2CLIENT_Off11C2F8) = 0;
}

void DrawDpsLine(Unit* player) {
    PlayerData* data = player != nullptr ? PlayerDataOf(player) : nullptr;
    if (data == nullptr || data->meterDisplaySwitch == 0) return;
    // The table's text is never a printf format: only its one "%d" is filled.
    WideText<kDpsLineChars + 1> line;
    line.AppendSubstitutedDecimal(GetLocalizedStringByKey("PlayerDpsDisplay"), data->meterValue);
    const int32_t previousFont = D2WIN_SetTextFont(kDpsFont);
    D2WIN_DrawText(line.text(), kDpsLeft, MRVN_HOST_VARIABLE(D2CLIENT_ScreenHeight) - kDpsAboveBottom, kDpsColour, 0);
    D2WIN_SetTextFont(previousFont);
}

}   // namespace mrvn

uint32_t MRVN_STDCALL RecordSelectedSkill(uint32_t size, const uint8_t* message) {
    // The message goes to the server whatever the record does.
    mrvn::edge::GuardedStep("RecordSelectedSkill: the record", [&] { mrvn::RecordSelectedSkill(size, message); });
    return MrvnOut_D2CLIENT_SendPacket(message, size);
}

uint32_t MRVN_STDCALL ResetQuickCastOnSkillMessage(mrvn::SkillMessageRecord* record) {
    const uint32_t result = MrvnOut_D2CLIENT_Off1B7F0(mrvn::HostWord(record));
    // The host's answer stands whatever the reset does.
    mrvn::edge::GuardedStep("ResetQuickCastOnSkillMessage: the reset",
                            [&] { mrvn::ResetQuickCastOnSkillMessage(record); });
    return result;
}

uint32_t MRVN_STDCALL mrvn::GameFrameHook() {
    // The replaced call runs whatever happens in the frame's own work.
    mrvn::edge::GuardedStep("GameFrameHook: the frame", [] {
        mrvn::Unit* player = D2CLIENT_GetPlayerUnit();
        if (player == nullptr || mrvn::PlayerDataOf(player) == nullptr) {
            mrvn::gFrameCounter = 0;
        } else {
            mrvn::DrawDpsLine(player);
            mrvn::FinishQuickCast(player);
            mrvn::StartPendingQuickCast(player);
            // A failed gold step leaves the rest of the frame's work (and its count) alone.
            mrvn::edge::GuardedStep("GameFrameHook: the gold pick-up", [] { mrvn::RunDueGoldPickUp(); });
            ++mrvn::gFrameCounter;
        }
    });
    return D2CLIENT_Off52D90();
}
