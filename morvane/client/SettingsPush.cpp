/*
 * Turns the aura settings into a bit mask through a table of member pointers. For each of the
 * three settings it compares the current value with the copy in the player data and writes the
 * copy before sending, so the next push finds them equal and sends nothing.
 */
#include "morvane/client/SettingsPush.h"

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/PlayerData.h"

namespace mrvn {

namespace {

// One row: a pointer to one aura setting in AuraSettings and the bits that setting adds to the
// mask when it is non-zero.
struct AuraBits {
    IntSetting AuraSettings::*setting;
    uint32_t bits;
};

// Rows can add several bits: with dev and max level switched on the mask is 0x1 | 0x6 = 0x7.
constexpr AuraBits kAuraBits[] = {
    {&AuraSettings::dev_aura, 0x1},     {&AuraSettings::max_level_aura, 0x6}, {&AuraSettings::rathma_aura, 0x50},
    {&AuraSettings::dclone_aura, 0x28}, {&AuraSettings::lucion_aura, 0x300},  {&AuraSettings::pvp_aura, 0x80},
};

}   // namespace

void SendPlayerOption(PlayerOptionKind kind, uint32_t value) {
    // Value-initialised, so every field other than id, kind and value goes out as zero.
    PlayerOptionRequest message{};
    message.id = kPlayerOptionRequestId;
    message.kind = kind;
    message.value = value;
    MrvnOut_D2CLIENT_SendPacket(&message, sizeof message);
}

uint32_t ChosenAuraMask(const AuraSettings& auras) {
    uint32_t mask = 0;
    for (const AuraBits& row : kAuraBits)
        if ((auras.*row.setting).value != 0) mask |= row.bits;
    return mask;
}

// Each keeps the value it sends in the player data (the fields are packed
// host memory, so they are read and written by name, not through references).

void SendAuraFlags(Unit* player) noexcept {
    PlayerData* data = PlayerDataOf(player);
    if (data == nullptr) return;
    const uint32_t mask = ChosenAuraMask(gSettings.auras);
    // An unchanged mask sends nothing, so a push with the same settings costs no message.
    if (data->chosenAuras == mask) return;
    data->chosenAuras = mask;
    SendPlayerOption(kPlayerOptionAuras, mask);
}

void SendDpsSetting(Unit* player) noexcept {
    PlayerData* data = PlayerDataOf(player);
    if (data == nullptr) return;
    const uint32_t on = gSettings.mod.dps.value;
    // The signed copy is compared as unsigned, so a stored -1 and a setting of 0xFFFFFFFF count as
    // equal.
    if (static_cast<uint32_t>(data->meterDisplaySwitch) == on) return;
    data->meterDisplaySwitch = static_cast<int32_t>(on);
    SendPlayerOption(kPlayerOptionDps, on);
}

void SendEquipmentLockSetting(Unit* player) noexcept {
    PlayerData* data = PlayerDataOf(player);
    if (data == nullptr) return;
    const uint32_t on = gSettings.mod.equipment_lock.value;
    if (static_cast<uint32_t>(data->equipmentLock) == on) return;
    data->equipmentLock = static_cast<int32_t>(on);
    SendPlayerOption(kPlayerOptionEquipmentLock, on);
}

void PushSettingsToServer() noexcept {
    // The host's player-unit cell is read once and the same unit is passed to all three steps;
    // each returns when that unit has no player data.
    Unit* player = *CellTarget<Unit*>(D2CLIENT_PlayerUnit);
    SendAuraFlags(player);
    SendDpsSetting(player);
    SendEquipmentLockSetting(player);
}

}   // namespace mrvn
