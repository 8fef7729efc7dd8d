// The game's map type (game +0x1DF4) and the values of its event state (game
// +0x2628) by type. A map item sets the type once per game; the transmutation
// recipes may set type 40 first. Event states only grow within a game.
#pragma once
#include <cstdint>

namespace mrvn {

// No map opened yet: a game starts with type 0.
inline constexpr int32_t kMapTypeNone = 0;

// Types drawn by a map item: a plain map and the seven map events (13 and 17
// are never set). Types 11, 12, 18 and 19 fire once (state 0, then 1), 14 and
// 15 up to three times (the state counts them).
inline constexpr int32_t kMapTypePlain = 10;
inline constexpr int32_t kMapTypeMendeln = 11;
inline constexpr int32_t kMapTypeHorazon = 12;
inline constexpr int32_t kMapTypeDarkWanderer = 14;
inline constexpr int32_t kMapTypeTreasure = 15;
inline constexpr int32_t kMapTypeTainted = 16;
inline constexpr int32_t kMapTypeGheed = 18;
inline constexpr int32_t kMapTypeShard = 19;
inline constexpr int32_t kMapEventMaxRepeats = 3;

// Type 16: 1 once its objects stand, 2 once object 593 was used, one more for
// each key item a pack monster drops, and the finale's 50.
inline constexpr int32_t kTaintedObjectsPlaced = 1;
inline constexpr int32_t kTaintedPacksFirst = 2;
inline constexpr int32_t kTaintedFinished = 50;

// Boss maps and the special areas, set by the map item that opens them (type
// 41, the guardians of level 185, below).
inline constexpr int32_t kMapTypeBossMap176 = 30;
inline constexpr int32_t kMapTypeBossMap181 = 31;
inline constexpr int32_t kMapTypeBossMap183 = 32;
inline constexpr int32_t kMapTypeSpecialArea137 = 42;
inline constexpr int32_t kMapTypeThreeStageArea = 43;
inline constexpr int32_t kMapTypeSpecialArea168 = 44;

// Type 40: the guardians' portals, opened by a transmutation recipe, which
// starts the event state at 1 and owns its bits 0x2 to 0x10. The map events
// own bits 0x20 to 0x80: the guardian of level 133, 134, 135 has come.
inline constexpr int32_t kMapTypeGuardianPortals = 40;
inline constexpr int32_t kGuardianEventStarted = 1;
inline constexpr int32_t kGuardianPortalLevel133 = 0x2;
inline constexpr int32_t kGuardianPortalLevel134 = 0x4;
inline constexpr int32_t kGuardianPortalLevel135 = 0x8;
inline constexpr int32_t kGuardianPortalsAllOpen = 0x10;
inline constexpr int32_t kGuardianSpawnedLevel133 = 0x20;
inline constexpr int32_t kGuardianSpawnedLevel134 = 0x40;
inline constexpr int32_t kGuardianSpawnedLevel135 = 0x80;

// Type 44: 1 once the objects of level 168 stand.
inline constexpr int32_t kArea168ObjectsPlaced = 1;

// Type 43: the stage byte (game +0x262A) of levels 161 to 163, 0 to 5. The
// even stages are reached elsewhere; population moves 0, 2 and 4 on by one.
inline constexpr uint8_t kStageLevel161 = 0;
inline constexpr uint8_t kStageLevel162 = 2;
inline constexpr uint8_t kStageLevel163 = 4;

// Types that nothing sets yet, read by the objects: in type 13 a portal
// wakes the event (state 1 -> 2) and, from state 3 on, refuses level 173; in
// type 61 the chests of level 166 drop the arena's loot.
inline constexpr int32_t kMapTypePortalEvent = 13;
inline constexpr int32_t kMapTypeArena = 61;

// Type 41: the guardians 704, 705 and 709 of level 185, each placed at most
// once by the preset hook, which sets its bit when it places one.
inline constexpr int32_t kMapTypeLevel185Guardians = 41;
inline constexpr int32_t kGuardian704Placed = 0x2;
inline constexpr int32_t kGuardian705Placed = 0x4;
inline constexpr int32_t kGuardian709Placed = 0x8;

}   // namespace mrvn
