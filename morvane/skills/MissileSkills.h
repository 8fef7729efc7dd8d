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
int32_t MRVN_FASTCALL DoMissileWallSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level);
// Do entry 48: one missile at the target point at most once per host
// interval, the next allowed frame kept in the caster's skill; 0 when the
// interval has not passed.
int32_t MRVN_FASTCALL DoTimedMissileSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level);
// Do entry 139: the spawn class launched from the skill, told the caster's
// offset to the target point.
int32_t MRVN_FASTCALL DoOffsetMissileSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level);
// Do entry 143: for do-function 143 the host's seeded launch from the
// caster's next skill seed; any other skill runs the host's entry 143.
int32_t MRVN_FASTCALL DoSeededMissileSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level);
// Do entry 148: missile A offset by the monster's class (0 for players).
int32_t MRVN_FASTCALL DoClassMissileSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level);
// Do entry 154: a player's missile by the wielded weapon's type, a monster's
// by its skill slot's mode.
int32_t MRVN_FASTCALL DoWeaponMissileSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level);
// Do entry 159: a ring of calc 2 missiles around the caster.
int32_t MRVN_FASTCALL DoMissileRingSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level);
// Do entry 164: a hit on the path target, then a ring around it carrying the
// hit's element value.
int32_t MRVN_FASTCALL DoStrikeAndRingSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level);
// Do entry 166: calc 1 missiles towards the target point, each with its
// index for the host's callback.
int32_t MRVN_FASTCALL DoMissileVolleySkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level);
// Do entry 169: one missile A from the caster; 0 when the host made none.
int32_t MRVN_FASTCALL DoSingleMissileSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level);
// Do entries 171 and 172: a wall across, or a ring around, the target sized
// by the progress calc of the caster's progress level (1 to 3; any other
// level answers 0).
int32_t MRVN_FASTCALL DoFinisherWallSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level);
int32_t MRVN_FASTCALL DoFinisherRingSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level);
// Do entry 175: a weapon hit on the path target, then calc 2 wandering missiles.
int32_t MRVN_FASTCALL DoStrikeAndWanderMissilesSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level);
// Do entry 182: a wall across the direction in front of the caster; a
// monster runs the table's entry 19 instead.
int32_t MRVN_FASTCALL DoFrontWallSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level);
// Do entry 183: a ring of 64 around the path target (or the caster), shown to the clients.
int32_t MRVN_FASTCALL DoFullRingSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level);
// Do entry 184: a monster's spiral over the 64 directions, with skipped steps
// drawn from its AI sequence; at most 64 missiles.
int32_t MRVN_FASTCALL DoSpiralMissileSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level);
// Do entry 186: calc 1 missiles on a circle of radius calc 2 around the
// target point (more and wider for class 1112 at map-event values 2 and 3).
int32_t MRVN_FASTCALL DoCircleMissileSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level);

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
