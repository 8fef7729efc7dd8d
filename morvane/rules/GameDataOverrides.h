// Values the mod writes over the host's game data at start-up: two stat ids of
// the damage-element table, the item code list and two monster-modifier
// events that are cleared.
#pragma once

namespace mrvn {

// Writes each value through the protected write; a write that fails is
// logged and skipped, the others are still made. Returns 1.
int InstallGameDataOverrides();

}   // namespace mrvn
