// Rings of missiles around a point (server and client) and the damage a
// missile carries in its stats.
#pragma once
#include <cstdint>

#include "morvane/binding/records/HostRecords.h"

namespace mrvn {

inline constexpr int32_t kRingDirections = 64;
inline constexpr uint32_t kRingMissileFlag = 0x80000;

// The damage values a missile is given (0x7C bytes): the six that are added
// to its stats, and three more that a death burst fills (+0x28 to +0x30)
// and the ring does not read.
#define MRVN_MISSILE_DAMAGE_RECORD_ROWS(X) \
    X(minimum, 0x04, int32_t)              \
    X(maximum, 0x08, int32_t)              \
    X(field28, 0x28, int32_t)              \
    X(field2C, 0x2C, int32_t)              \
    X(field30, 0x30, int32_t)              \
    X(elementMinimum, 0x34, int32_t)       \
    X(elementMaximum, 0x38, int32_t)       \
    X(elementLength, 0x3C, int32_t)        \
    X(extra, 0x40, int32_t)
MRVN_HOST_RECORD(MissileDamageRecord, 0x7C, MRVN_MISSILE_DAMAGE_RECORD_ROWS)

// Each damage stat of the missile grows by the record's value for it.
void AddMissileDamageStats(Unit* missile, const MissileDamageRecord* damage);

// Missiles at every step of 64 / count directions from (x, y), or from the
// unit's position when both are 0. A count of 0 or less, or above 64, fires
// all 64; otherwise the whole-number step can fire one more than asked (3
// fires at 0, 21, 42 and 63). Each missile created gets the damage (when
// given), is shown to the clients (broadcast) and carries flag 0x80000 (flag).
// The result is the last missile asked for: null when that one failed.
Unit* SpawnMissileRingServer(GameInstance* game, Unit* unit, int32_t missileId, int32_t skillId, int32_t skillLevel,
                             int32_t levelValue, int32_t count, int32_t x, int32_t y, const MissileDamageRecord* damage,
                             bool broadcast, bool flag);

// The same ring as the client shows it, through the client's own creation.
Unit* SpawnMissileRingClient(Unit* unit, int32_t missileId, int32_t skillId, int32_t skillLevel, int32_t levelValue,
                             int32_t count, int32_t x, int32_t y);

}   // namespace mrvn
