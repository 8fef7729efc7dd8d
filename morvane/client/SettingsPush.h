// The client tells the server three of the player's settings (the chosen
// auras, the damage-meter switch, the equipment lock) with the client message
// 0x5C. The last value sent of each is kept in the local player's player data,
// so a message goes out only when a value has changed since; the copies start
// again with every new player unit.
#pragma once
#include <cstdint>

#include "morvane/binding/records/Unit.h"
#include "morvane/core/Settings.h"
#include "morvane/shared/CustomMessages.h"   // PlayerOptionRequest

namespace mrvn {

// One 0x5C message with the value, whatever was sent before.
void SendPlayerOption(PlayerOptionKind kind, uint32_t value);

// The mask of the aura settings that are switched on (non-zero).
uint32_t ChosenAuraMask(const AuraSettings& auras);

// Each sends its value for a player unit with player data when it differs from
// the last one sent; anything else (null, another unit type) does nothing.
void SendAuraFlags(Unit* player) noexcept;
void SendDpsSetting(Unit* player) noexcept;
void SendEquipmentLockSetting(Unit* player) noexcept;

// All three for the host's local player unit (none: nothing happens).
void PushSettingsToServer() noexcept;

}   // namespace mrvn
