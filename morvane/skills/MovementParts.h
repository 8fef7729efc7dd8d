// Pieces the movement skills share on both sides: the take-off towards the
// skill's stored point (charge, leap, travel), the speed the charge's start
// sets and the leap's landing point. Nothing here allocates.
#pragma once
#include <cstdint>
#include <cstdlib>

#include "morvane/binding/records/HostRecords.h"

namespace mrvn {

// The unit skill's flag word of a movement.
inline constexpr uint32_t kMoveRequested = 0x80;
inline constexpr uint32_t kMoveUnderWay = 0x100;
inline constexpr uint32_t kMoveDone = 0x1000;
inline constexpr uint32_t kMoveStarted = 0x1101;
// Set in every movement's flags while it runs (0x1001, 0x1101).
inline constexpr uint32_t kMoveRunning = 0x1;

// A player's landing: the value the room and the path get, and the path's
// collision mask.
inline constexpr int32_t kPlayerLandingValue = 128;
inline constexpr uint32_t kPlayerLandingMask = 0x1C09;

// A mover under way has landed once it is within two of the skill's stored
// point on both axes (in 64 bits: a far point must not wrap).
inline bool WithinLandingReach(int32_t x, int32_t y, int32_t landX, int32_t landY) {
    constexpr int64_t kLandingReach = 2;
    return std::llabs(static_cast<int64_t>(landX) - x) <= kLandingReach &&
           std::llabs(static_cast<int64_t>(landY) - y) <= kLandingReach;
}

// The take-off speed by the mover's type: a monster's class speed times
// `monsterFactor`; a player's `playerBase` + `playerPerCalc` x calc 2, never
// below the base; any other type has none.
struct MovementSpeeds {
    int32_t monsterFactor;
    int32_t playerBase;
    int32_t playerPerCalc;
};

enum class TakeOff { Started, NoPoint, NoSpeed };

// Flags 0x1101, collision mask 0 and ordinal 11056 with 0; then, when the
// skill's stored point has no zero coordinate, the path towards it (type 9)
// at the mover's speed under the caller's source tag and line. NoPoint and
// NoSpeed stop after what was done before them.
TakeOff TakeOffToStoredPoint(Unit* mover, UnitSkill* active, const SkillRecord* record, int32_t skill, int32_t level,
                             const MovementSpeeds& speeds, const char* sourceTag, int32_t sourceLine);

// The charge start's velocity: the class's base speed scaled by parameter 1
// plus stat 67 (at least 50), under the host's own source tag and line, and
// the path started.
void SetChargeStartVelocity(Unit* unit, const SkillRecord* record);

// The leap's landing point next to `target` (moved to a free spot of its
// room) or the host's own point without one, and the room there; null when
// there is no point, no room of the unit or no room at the point.
Room* LeapLanding(Unit* unit, Unit* target, int32_t* x, int32_t* y);
// The leap's landing towards the unit's path target, with the host's room
// routine run on the unit's start cell for its size (256 for a monster, 128
// for others) in the landing's room; false without a landing room.
bool LeapFromStart(Unit* unit, int32_t* x, int32_t* y);

}   // namespace mrvn
