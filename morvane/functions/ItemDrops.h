// Drops the mod makes itself: an item by its code at a unit, the special drop
// roll by the host's odds record, the odds scaled by the number of players,
// and a treasure class dropped a few items at a time by a timed event.
// Server thread only.
#pragma once
#include <array>
#include <cstdint>
#include <type_traits>

#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

inline constexpr int32_t kDropCreationKind = 3;

using AffixValues = std::array<int32_t, kItemCreateAffixValues>;

// The host's creation record as each new item of the mod starts it: made by
// `source` in `game`, of the record index, level and quality, with the game's
// creation value; the caller adds its kind, point, room and the rest.
ItemCreateRecord NewItemCreateRecord(GameInstance* game, Unit* source, int32_t recordIndex, int32_t itemLevel,
                                     int32_t quality);

// Makes the item of the code (four bytes, blank-padded, the first in the low
// byte) near the unit: the host's creation record filled with the unit,
// game, level, record index, kind, point, room, quality, the two affix lists
// when given and the flags. Null without a game, unit, room or record index,
// or at a point that is not positive on both axes.
Unit* SpawnItemByCode(GameInstance* game, Unit* unit, uint32_t code, int32_t quality, int32_t itemLevel,
                      const AffixValues* first, const AffixValues* second, uint32_t flags, int32_t kind);

// 1 when the unit's draw below a x b (the record's odds, a scaled for n
// players) is below d, else 0; 0 without a record or with odds of 0 or 0xFFFF.
int32_t RollSpecialDrop(Unit* unit, int32_t recordId, int32_t d, int32_t players);

// a x t[n] / 127 for n of 1 to 8 (t = 127, 125 ... 113), else a.
uint32_t ScaleDropOddsForPlayers(uint32_t a, int32_t players);

// The first timed treasure drop: `count` items of treasure class `treasureClass`
// from the unit, starting at `frame`.
void ScheduleTimedTreasureDrop(GameInstance* game, Unit* unit, uint32_t frame, int32_t count, int32_t treasureClass);

}   // namespace mrvn

extern "C" {
// A timed event (kind 7): drops treasure class t (value 2) from the unit and
// comes back 5 frames later while items of the count n (value 1) are left.
// Nothing for n of 0 or less or of 2000 and more; a class outside the table
// drops nothing and ends the drops.
// TimedTreasureDropCallback: declared from its row in Bridges.table (HostEdges.h).
}
