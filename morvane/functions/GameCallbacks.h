// Routines the mod hands to the host to run later: timed-event callbacks
// (kind 7), area-sweep callbacks and a missile callback. Each is entered from
// host code with the layout of its callback type, and throws nothing.
#pragma once
#include <cstdint>

#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// Values above this are not a hit kind the host's follow-up takes.
inline constexpr int32_t kLargestFollowUpValue = 254;

// The parameters an area sweep hands to AreaRestoreCallback.
#define MRVN_AREA_RESTORE_PARAMS_ROWS(X) \
    X(amount, 0x00, int32_t)             \
    X(stat, 0x04, int32_t)
MRVN_HOST_RECORD(AreaRestoreParams, 8, MRVN_AREA_RESTORE_PARAMS_ROWS)

// The host's curse parameter block (104 bytes) that a taunting curse sweep
// and the host's own curse routine read: the stat slots hold -1 for none; the
// two flag words and the words from +0x50 on are the host's own.
inline constexpr int kCurseStats = 6;
#define MRVN_CURSE_BLOCK_ROWS(X)                         \
    X(game, 0x00, GameInstance*)                         \
    X(caster, 0x04, Unit*)                               \
    X(flag08, 0x08, int32_t)                             \
    X(flag0C, 0x0C, int32_t)                             \
    X(skillId, 0x10, int32_t)                            \
    X(skillLevel, 0x14, int32_t)                         \
    X(duration, 0x18, int32_t)                           \
    X(statIds, 0x1C, HostArray<int32_t, kCurseStats>)    \
    X(statValues, 0x34, HostArray<int32_t, kCurseStats>) \
    X(stateId, 0x4C, int32_t)                            \
    X(host50, 0x50, int32_t)                             \
    X(host54, 0x54, int32_t)                             \
    X(host58, 0x58, int32_t)                             \
    X(host5C, 0x5C, int32_t)                             \
    X(host60, 0x60, int32_t)                             \
    X(host64, 0x64, int32_t)
MRVN_HOST_RECORD(CurseBlock, 0x68, MRVN_CURSE_BLOCK_ROWS)

// Schedules DelayedHitFollowUp on `unit` at `frame` with the hit kind and the
// unit the follow-up is aimed at, decided now, while that unit is known to be
// alive: a missile, or a unit of type 6, 7 or 8, stands for `unit` itself
// (the host removes a missile on hit). The aimed unit goes into the event as
// its type and id (value 1: hit kind, bits 8-15 how the unit is named, bits
// 16-23 its type; value 2: its id). Returns the event, or null.
TimedEvent* ScheduleDelayedHitFollowUp(GameInstance* game, Unit* unit, int32_t frame, int32_t hitKind, Unit* aimed);

}   // namespace mrvn

extern "C" {
// Timed events (kind 7): the hit follow-up a little after a blow lands, with
// the values ScheduleDelayedHitFollowUp packs; an aimed unit that is gone by
// then means no follow-up.
// DelayedHitFollowUp: declared from its row in Bridges.table (HostEdges.h).
// The expiry mark of a spawned monster: value 1 is the monster's id (a
// monster no longer in the game is left alone).
// SummonExpiryMarkCallback: declared from its row in Bridges.table (HostEdges.h).

// The end of a timed pet, on the pet: value 1 the owner's type, value 2 its
// id, kept when the pet was made. Which routine ends a pet is the host's
// choice: its own dismissal of a player's pet (D2Game+0x97B50 with the owner
// and the pet's id, as the pet limit and the release of a carried-item
// summon use it) takes it off the owner's list. An owner that is no longer in
// the game, or that keeps no pet list (not a player), leaves the pet to the host.
// PetExpiryCallback: declared from its row in Bridges.table (HostEdges.h).

// Area sweeps: the sweep's record and one unit; the result goes back to the sweep.
// AreaRestoreCallback, AreaTauntCurseCallback: declared from their rows in Bridges.table (HostEdges.h).

// A wandering missile: slowed, and four times in five sent off on a path of its own.
// WanderingMissileCallback: declared from its row in Bridges.table (HostEdges.h).
}
