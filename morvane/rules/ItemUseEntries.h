// Own entries of the host's item-use table (ItemUseFunction: game in ecx, user
// in edx; the item, a fourth value, the use point and a skill id on the stack,
// removed by the function). 1 lets the host consume the item, 0 keeps it. A
// refusal the player sees is update code 19 on the user. Server thread only;
// each entry catches at its edge, logs and keeps the item.
#pragma once
#include <cstdint>

#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/HostRecords.h"

namespace mrvn {

inline constexpr int16_t kItemUseRefusedUpdate = 19;

// Refused (update 19) in the special-portal levels and in 157, 159, 166 and
// 173; elsewhere the host's entry 5. 0 without the game or the user in a room.
// UseItemEntry5: declared from its row in Bridges.table (HostEdges.h).

// In a level with a town area an item whose record's +0x98 is 100, or 106
// while the user has state 30, is kept without a message; outside them a
// "pvpp" item is. Otherwise the host's entry 7.
// UseItemEntry7: declared from its row in Bridges.table (HostEdges.h).

// Kept without a message in a level with a town area, else the host's entry 11.
// UseItemEntry11: declared from its row in Bridges.table (HostEdges.h).

// Entry 27: clears the item's flag 4, takes the record's skill for a negative
// skill argument, and needs the user to have the skill above level 0 (unless
// it is -1). Skill 514 runs entry 5; skill 513 hands the inventory's page-0
// and page-3 items without flag 0x10 to the host's routine and updates the
// user. The item is always kept (0).
// UseSkillItem: declared from its row in Bridges.table (HostEdges.h).

// The player's inventory items of type 221 lying in page 0 get item flag 1
// and flag 0x4000 set (`on`) or cleared, and go back to the host's inventory
// routine; the host then updates the player. For the waypoint's operation.
void SetTownAreaItemFlag(Unit* player, GameInstance* game, bool on);

}   // namespace mrvn
