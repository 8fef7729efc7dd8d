// What the mod draws over the game view every frame: the buff-timer icons and
// the bar of mini skill icons (from the host's room look-up of the view), the
// potion dots above the belt and the altar panel (from the host's bottom-panel
// drawing).
#pragma once
#include <cstdint>

#include "morvane/binding/records/Forward.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// The dots above the belt, one per slot: absent rows, empty slots, healing,
// mana, rejuvenation and other items each have a frame, and the first row a
// bar behind its dots. Only while the belt panel is closed and `belt_status`
// is on; a one-row belt shows none.
void DrawPotionDots(Unit* player);

// The right-hand skill hotkeys bound to a key, as mini icons from the
// right of the screen leftward with their key's label; a hotkey whose skill
// the player lacks takes no place. Only while `skill_bar` is on, UI state 33
// is closed and the screen is not shifted to side 1 or 3.
void DrawSkillBar(Unit* player);

}   // namespace mrvn

// Entered from host code, nothing thrown.
extern "C" {
// In place of the host's D2COMMON_GetUnitRoom call of the view, with its type:
// for a player unit with player data the buff icons and the skill bar, then
// the host's room look-up with the same unit.
// DrawViewOverlays: declared from its row in Bridges.table (HostEdges.h).
// In place of the host's bottom-panel drawing (stdcall without values: not
// confirmed against the host): with a local player that has player data the
// potion dots and the altar panel, then the host's routine.
// DrawBottomOverlays: declared from its row in Bridges.table (HostEdges.h).
}
