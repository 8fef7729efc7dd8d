// The client's own skill functions that need the client's state (its quick
// cast, its click state): the movements, the start entries 54, 56, 57 and 58,
// and the end callback of the stat list the charge and the leap attach. Each
// entry is fastcall (unit in ecx, skill id in edx, level on the stack; the
// callee pops 4) and answers 0 for a null unit or a skill without its record.
// Client thread only; nothing here allocates.
#pragma once
#include <cstdint>

#include "morvane/binding/HostEdges.h"   // ClientChargeStatListCallback, from its row
#include "morvane/binding/records/Forward.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// ---- movements: the charge, the repeating strike and the travel -----------------------------
// Each needs the unit's active skill and is driven across calls by its flag
// word; the client's own speeds are not the server's.

// 0x100 under way (class 991 shown near or far; held with flag value 2),
// flag value 2 held in place, 0x80 the take-off at 256 x a monster's speed or
// 2560 + 41 x calc 2 for a player (a zero stored coordinate answers 1), else
// done (0x1000).
// DoClientChargeSkill: declared from its row in Bridges.table (HostEdges.h).
// Facing the stored (or the host's) target, striking it while in reach at the
// attack speed plus parameter 6, missing, or waiting for the swing to end;
// the skill's counter is raised while below 2. Needs a path.
// DoClientRepeatingStrikeSkill: declared from its row in Bridges.table (HostEdges.h).
// 0x80 takes off towards the stored point (512 x a monster's speed, 2816 + 80
// x calc 2 for a player) with a ring of client missile A; 0x100 flies (0,
// with client missile C) until within 2 of the point, then lands with a ring
// of client missile B. Needs a path.
// DoClientTravelSkill: declared from its row in Bridges.table (HostEdges.h).

// ---- start entries --------------------------------------------------------------------------

// 54: the host's click state put at rest (ResetQuickCastState) and 1; a
// unit whose path value +0x58 is 0 is refused and nothing is reset.
// StartClientQuickCastReset: declared from its row in Bridges.table (HostEdges.h).
// 56: 1 while the unit can pay the life cost (the shared rule over calcs 1
// and 2 and its life), else 0.
// StartClientLifeCostCheck: declared from its row in Bridges.table (HostEdges.h).
// 57: the sound, the stored target (type, id; 6 for none), the charge speed,
// flags 0x1001 and the stat list that ends in ClientChargeStatListCallback. A
// player in touch reach of its target in a town area gets the host's routine.
// StartClientChargeSkill: declared from its row in Bridges.table (HostEdges.h).
// 58: the landing point stored, the sound, flags 0x80 and the same stat
// list; refused without a landing point or its room.
// StartClientLeapSkill: declared from its row in Bridges.table (HostEdges.h).

// The end callback of that stat list (unit in ecx, one stack value the
// callee removes; its meaning is not confirmed against the host). Stops for
// a unit without an active skill or in state 18; runs the host's closing of
// skills 107/415, 132/143/412/440 and 151/425 unless flag value 2 is set;
// a skill whose client do function is 114 lands where the unit stands. The
// list is handed its edge; declared from its entry row in Bridges.table
// (HostEdges.h).

}   // namespace mrvn
