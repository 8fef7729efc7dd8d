// The server's skill do entries that launch missiles: walls across or along
// the line to the target, timed, offset, seeded, class and weapon missiles,
// rings, volleys, the progress-level finishers, spirals and circles; and the
// hook at the host's do-function call that sends do-function 182 straight to
// its own entry.
//
// Each entry refuses (0) a null game or caster or a skill without its record
// before anything is touched, and nothing thrown reaches the host. Missiles
// the host refuses to create are skipped; loops go on.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/Forward.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// The flags words of the host's missile creation record these entries pass.
inline constexpr uint32_t kMissileFlagsSingle = 1;
inline constexpr uint32_t kMissileFlagsPlain = 3;
inline constexpr uint32_t kMissileFlagsTimed = 32;
inline constexpr uint32_t kMissileFlagsVolley = 33;
inline constexpr uint32_t kMissileFlagsWallMiddle = 0x820;
inline constexpr uint32_t kMissileFlagsFrontWall = 0x8020;
inline constexpr uint32_t kMissileFlagsWallEnd = 0x10820;

// Do entry 8: calc 1 missiles on a line through the target point; the middle
// calc 3 of them (all when calc 3 is 0 or above the length) carry the
// middle flags, the ends the end flags; calc 4 adds to each one's stat 25.
// 1 without a target point, nothing made.
// DoMissileWallSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 48: one missile at the target point at most once per host
// interval, the next allowed frame kept in the caster's skill; 0 when the
// interval has not passed.
// DoTimedMissileSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 139: the spawn class launched from the skill, told the caster's
// offset to the target point.
// DoOffsetMissileSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 143: for do-function 143 the host's seeded launch from the
// caster's next skill seed; any other skill runs the host's entry 143.
// DoSeededMissileSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 148: missile A offset by the monster's class (0 for players).
// DoClassMissileSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 154: a player's missile by the wielded weapon's type, a monster's
// by its skill slot's mode.
// DoWeaponMissileSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 159: a ring of calc 2 missiles around the caster.
// DoMissileRingSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 164: a hit on the path target, then a ring around it carrying the
// hit's element value.
// DoStrikeAndRingSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 166: calc 1 missiles towards the target point, each with its
// index for the host's callback.
// DoMissileVolleySkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 169: one missile A from the caster; 0 when the host made none.
// DoSingleMissileSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entries 171 and 172: a wall across, or a ring around, the target sized
// by the progress calc of the caster's progress level (1 to 3; any other
// level answers 0).
// DoFinisherWallSkill, DoFinisherRingSkill: declared from their rows in Bridges.table (HostEdges.h).
// Do entry 175: a weapon hit on the path target, then calc 2 wandering missiles.
// DoStrikeAndWanderMissilesSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 182: a wall across the direction in front of the caster; a
// monster runs the table's entry 19 instead.
// DoFrontWallSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 183: a ring of 64 around the path target (or the caster), shown to the clients.
// DoFullRingSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 184: a monster's spiral over the 64 directions, with skipped steps
// drawn from its AI sequence; at most 64 missiles.
// DoSpiralMissileSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 186: calc 1 missiles on a circle of radius calc 2 around the
// target point (more and wider for class 1112 at map-event values 2 and 3).
// DoCircleMissileSkill: declared from its row in Bridges.table (HostEdges.h).

// A finite single-precision value truncated towards zero and held to the
// int32 range (NaN gives 0).
int32_t TruncateToInt32(float value);
// The same for a double-precision value.
int32_t TruncateDouble(double value);
// Point i of `count` on the circle of `radius` around (cx, cy), from angle 0
// on: each offset truncated towards zero, then the sum.
void CirclePoint(int32_t cx, int32_t cy, int32_t i, int32_t count, double radius, int32_t* x, int32_t* y);

}   // namespace mrvn

// Entered at the host's call of its do-function dispatcher (the caster in
// eax, game, skill, level and a fifth value on the stack, removed): skills of
// do-function 182 run DoFrontWallSkill, every other the host's dispatcher with
// the five values unchanged. 0 for a null caster or game or a skill without
// its record.
// DispatchSkillDoFunction: declared from its bridge row in morvane/binding/Bridges.h.
