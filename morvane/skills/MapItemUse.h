// Item-use entry 25: a map item opens a portal into one of the added levels.
// It checks where and by whom the map may be used, takes the party through
// the meeting point into the special areas, opens the guardians' level 185,
// rewrites the game's modifier tables from the map's stats, tells every
// client in the game, applies table C to the opened levels and sets the
// game's map type, drawing a map event for an ordinary map. Server thread only.
#pragma once
#include <cstdint>

#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/ids/ItemQualities.h"
#include "morvane/shared/MapTypes.h"

namespace mrvn {

// Entry 25 (ItemUseFunction). 1 lets the host consume the map; 0 keeps it,
// with update code 19 on the user when the use is refused.
// UseMapItem: declared from its row in Bridges.table (HostEdges.h).

// Empties tables A, B and C and fills them from the map's stats (the item's
// stat list, in order, up to its count) by the code of each stat's cost
// record: 1024 to A as the stat itself, 1000 + k to B as kind k, 2000 + k to
// C as kind k, 3000 + k to A as the stat itself after every other stat, 0
// nowhere, any other code c to A as kind c mod 1000. An entry beyond a
// table's capacity is dropped (one log line per map). Whether the map forces
// an event (it carries stat 500 with code 0).
bool FillMapModifierTables(GameInstance* game, Unit* item);

inline constexpr int32_t kMapEventDraws = 40;
inline constexpr int32_t kMapChanceNormal = 11;   // quality 2
inline constexpr int32_t kMapChanceMagic = 17;    // quality 4
inline constexpr int32_t kMapChanceOther = 34;

// The event roll of an ordinary map, from `draw` (the process-wide generator
// in play): r = draw() % 100 must be below the quality's chance unless the map
// forces an event, else no event (0). Then up to 40 digits d = draw() % 10:
// 1, 2, 4, 5, 6 and 8 give type 10 + d, 9 gives 19 unless the map forces an
// event; 0, 3 and 7 (and 9 for a forcing map) draw again. No type drawn: 10.
template <class Draw>
int32_t RollMapEvent(int32_t quality, bool forcing, Draw&& draw) {
    const int32_t chance = quality == kItemQualityNormal  ? kMapChanceNormal
                           : quality == kItemQualityMagic ? kMapChanceMagic
                                                          : kMapChanceOther;
    const int32_t r = draw() % 100;
    if (!forcing && r >= chance) return kMapTypeNone;
    for (int32_t i = 0; i < kMapEventDraws; ++i) {
        const int32_t d = draw() % 10;
        switch (d) {
            case 1:
            case 2:
            case 4:
            case 5:
            case 6:
            case 8: return kMapTypePlain + d;
            case 9:
                if (!forcing) return kMapTypeShard;
                break;
            default: break;
        }
    }
    return kMapTypePlain;
}

}   // namespace mrvn
