// Where a player enters a game: in the town of its chosen home act when it
// has reached that act, else where the host places it; then its saved summons
// come back.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

inline constexpr uint8_t kFirstHomeAct = 1;
inline constexpr uint8_t kLastHomeAct = 5;
inline constexpr int32_t kTownStartPreset = 0;
inline constexpr int32_t kTownStartSearch = 2;   // ordinal 10816's last value for the start room

// The eight values of the host's placement call, in its order (eax, ebx, edi,
// esi, then the stack values): b is where the town's start room goes, d and e
// where its position goes (not confirmed against the host).
struct JoinPlacementValues {
    uint32_t a, b, c;
    Unit* player;
    ClientRecord* join;
    GameInstance* game;
    uint32_t d, e;
};

// The placement: in the home town when the rule applies (no placement at all
// when the town has no start room), else the host's with the values as they
// came. The host's answer, 0 when nothing was placed.
uint32_t PlaceJoiningPlayer(const JoinPlacementValues& values);

}   // namespace mrvn

// Entered from host code through its bridge row's values; nothing thrown
// leaves it.
// ApplyHomeTownOnJoin: declared from its bridge row in morvane/binding/Bridges.h.
