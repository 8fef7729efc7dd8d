// The area rules a unit carries as one stat list of state 198: the monster
// stats of table A for monsters made in map levels, the player stats of table
// B for players in map levels and special areas, the town-area stats,
// resistance caps and the party level bonus. The two host calls that bring
// them: the monster creation and the player's change of level. Server thread only.
#pragma once
#include <cstdint>
#include <span>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// The spawn record's +0x24 value for which a monster gets no table-A stats.
// The record in esi at the host's creation call is taken to be the host's
// monster spawn record (its 16-bit flags at +0x24); not confirmed against the host.
inline constexpr uint16_t kSpawnWithoutAreaTable = 66;

// Makes, fills and attaches the unit's rule list: the table's stats (none for
// an empty table), then the town-area, resistance-cap and party-bonus stats
// the level and unit call for. 1 when a list was attached; 0 when the unit
// already carries one of state 198, or without game or unit, or when no list
// could be made.
int32_t ApplyAreaRulesToUnit(GameInstance* game, Unit* unit, std::span<const AreaModifier> table, int32_t levelId);

// A monster made in a room of a map level gets table A's rules (none with a
// spawn record whose +0x24 is 66). Other units are left as they are.
void ApplyAreaRulesToSpawnedMonster(GameInstance* game, Unit* unit, Room* room, const MonsterSpawnRecord* spawn);

// A player that stands in a room of a level other than the one it was last
// seen in: entering a map level or a special area brings table B's rules (and
// removes the waypoints of its room when they are new); any other level takes
// the rule lists of states 212 and 198 away and clears the protected-area mark.
void ApplyPlayerLevelRule(GameInstance* game, Unit* player);

// Whether a player entering the level gets table B's rules.
bool IsAreaRuleLevel(int32_t levelId);

}   // namespace mrvn

// Entered from host code through inbound bridges (values in row order);
// nothing thrown.
// In place of the host's unit creation at D2Game+0xEF36C: the type (ecx), the
// class (edx), the seven stack values of the creation, the spawn record (esi).
// SpawnMonsterWithAreaRules: declared from its bridge row in morvane/binding/Bridges.h.
// In place of the host's level-change routine at D2Game+0xE1B03 and +0xE1BE2:
// its eax, the unit (ebx) and the game (stack); the host routine runs first
// and its result is returned.
// HandlePlayerLevelChange: declared from its bridge row in morvane/binding/Bridges.h.
