// Corrupted zones, played time and hazard levels. On the hardest difficulty a
// game picks one level group as its corrupted zone, drawn from the wall-clock
// time so that games started in the same 15-minute window of a day share it;
// its levels spawn monsters of a fixed level and players learn the zone by a
// chat line and a message. The per-frame hook counts each player's played
// time and hurts players who stand in the danger band around the safe point
// of the three hazard levels. The frame work allocates nothing.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

inline constexpr int32_t kCorruptedZoneMonsterLevel = 85;
inline constexpr uint8_t kCorruptedZoneNoticeColour = 11;
inline constexpr int32_t kCorruptedZoneDifficulty = 2;
inline constexpr int32_t kCorruptedZoneQuestFlag = 40;
inline constexpr int64_t kCorruptedZoneWindowSeconds = 900;
inline constexpr int64_t kSecondsPerDay = 86400;

inline constexpr uint32_t kFramesPerPlayedSecond = 25;
inline constexpr uint32_t kFramesPerHazardTick = 12;
inline constexpr int32_t kHazardLevelFirst = 161;
inline constexpr int32_t kHazardLevelLast = 163;
// Distances from the safe point, on either axis, strictly between these two.
inline constexpr int32_t kHazardBandInner = 15;
inline constexpr int32_t kHazardBandOuter = 100;
// Life is in 1/256 points: a hazard hit never takes a player below two points.
inline constexpr int32_t kHazardLifeFloor = 512;

// The seed of a time in seconds: t / 900 + t / 86,400, the sum taken as 32 bits.
uint32_t CorruptedZoneSeed(int64_t seconds);
// Seeds the process-wide generator with the time's seed and draws a group
// index 1..37 (group 0, the empty group, is never drawn). The generator is
// left as the draw left it.
int32_t DrawCorruptedZone(int64_t seconds);

// Whether a position lies in the danger band around the safe point.
bool IsInHazardBand(int32_t x, int32_t y, int32_t safeX, int32_t safeY);
// What one hazard tick takes from a player: min(max life x 0.2, life - 512),
// 0 when that is not above 0 (no hit). `full` receives max life x 0.2.
int32_t HazardDamageAmount(int32_t life, int32_t maxLife, int32_t* full);

// A client's player entering the game: the aura state refreshed, the host's
// routine run, then the zone chosen when none is yet (hardest difficulty with
// the quest flag), the chat line and the zone's message. Without a player only
// the host's routine runs. The host's result comes back whatever fails after it.
// AnnounceCorruptedZone: declared from its row in Bridges.table (HostEdges.h).

// Played time every 25 frames and hazard ticks every 12, for every player
// slot holding a player that is in the game and not dead in state 7.
void CorruptedZoneFrame(GameInstance* game);
// One hazard tick for one player.
void ApplyHazardDamage(GameInstance* game, Unit* player);

// The host's routine of the game loop first, then CorruptedZoneFrame; the
// host's result comes back (also when the zones' frame fails: logged once).
uint32_t RunCorruptedZoneFrame(GameInstance* game);

}   // namespace mrvn

// Entered from host code: the retargeted call at D2Game+0x2DB2E (stdcall, the
// host routine's own two stack values) and the inbound bridge of the game
// loop (game in eax). Nothing thrown.
// AnnounceCorruptedZone: declared from its row in Bridges.table (HostEdges.h).
// RunCorruptedZoneFrame: declared from its bridge row in morvane/binding/Bridges.h.
