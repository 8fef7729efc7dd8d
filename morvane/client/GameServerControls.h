// The create-game screen's game-server buttons and loot-allocation toggle.
// Their two settings travel in the create-game request.
#pragma once
#include <cstdint>

#include "morvane/binding/HostEdges.h"   // the click handlers, from their rows
#include "morvane/binding/records/Forward.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

inline constexpr int32_t kGameServerButtons = 9;
inline constexpr int32_t kNoGameServer = 10;   // the setting's value when no button is chosen

// The controls the screen holds while it is open; null when absent.
struct GameServerControls {
    WinControl* title;
    WinControl* buttons[kGameServerButtons];   // button n at n - 1
    WinControl* lootToggle;
    WinControl* lootTitle;
};
extern GameServerControls gGameServerControls;

}   // namespace mrvn

// Entered from host code, each in place of the host call it stands in for
// and with its convention (stdcall, not confirmed against the host).
extern "C" {
// Builds the controls, then answers what D2WIN_Ord10098(value) answers.
// CreateGameServerControls: declared from its row in Bridges.table (HostEdges.h).
// Destroys what was built and clears the handles, then answers D2WIN_Off18490().
// DestroyGameServerControls: declared from its row in Bridges.table (HostEdges.h).
// The buttons' click handlers (stdcall (control) -> 1), handed to D2Win as
// their edges. OnGameServerButton, OnLootAllocationButton: declared from their
// entry rows in Bridges.table (HostEdges.h).
}
