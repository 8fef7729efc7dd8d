/*
 * Builds one missile creation request and reuses it for every direction of a ring, changing only
 * the target offset taken from a 64-entry direction table. The server version creates each missile
 * through the game, then adds damage stats, broadcasts it and flags it as asked. The client
 * version only creates. Both walk the table with the same whole-number step, so the count and
 * spacing of a ring match on both sides.
 */
#include "morvane/functions/MissileRings.h"

#include "morvane/binding/Accessor.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {

namespace {

// Base creation flags. Bit 4 is added only when a level value is passed, so a level value of 0
// gives flags 3 rather than 7.
constexpr uint32_t kCreateFlags = 3;
constexpr uint32_t kCreateWithLevelValue = 4;

// Pairs a stat id with the record field whose value is added to it, so one loop covers all six
// damage stats.
struct DamageStat {
    int32_t stat;
    int32_t MissileDamageRecord::*value;
};
constexpr DamageStat kDamageStats[] = {
    {kStatMinimumDamage, &MissileDamageRecord::minimum}, {kStatMaximumDamage, &MissileDamageRecord::maximum},
    {57, &MissileDamageRecord::elementMinimum},          {58, &MissileDamageRecord::elementMaximum},
    {59, &MissileDamageRecord::elementLength},           {326, &MissileDamageRecord::extra},
};

// Counts out of range fall back to all directions. A count of 10 gives 64 / 10 = 6, firing at 0,
// 6, ..., 60, which is 11 missiles.
int32_t RingStep(int32_t count) {
    if (count <= 0 || count > kRingDirections) count = kRingDirections;
    return kRingDirections / count;
}

MissileCreateRecord RingRequest(Unit* unit, int32_t missileId, int32_t skillId, int32_t skillLevel, int32_t levelValue,
                                int32_t x, int32_t y) {
    MissileCreateRecord request{};
    request.flags = kCreateFlags;
    if (levelValue != 0) {
        request.flags |= kCreateWithLevelValue;
        request.levelValue = levelValue;
    }
    request.owner = unit;
    // Only the low 16 bits of the missile id are kept, without sign, so -1 becomes 65535.
    request.missileClass = static_cast<int32_t>(static_cast<uint16_t>(missileId));
    request.skillId = skillId;
    request.skillLevel = skillLevel;
    // (0, 0) stands for the unit's own position. A unit without a path leaves the request at (0,
    // 0).
    if (x != 0 || y != 0) {
        request.x = x;
        request.y = y;
    } else if (unit != nullptr && unit->path != nullptr) {
        request.x = unit->path->x;
        request.y = unit->path->y;
    }
    return request;
}

}   // namespace

void AddMissileDamageStats(Unit* missile, const MissileDamageRecord* damage) {
    if (missile == nullptr || damage == nullptr) return;
    // Each stat is read at layer 0, increased and written back, so repeated calls keep adding.
    for (const DamageStat& entry : kDamageStats)
        D2COMMON_SetUnitStat(missile, entry.stat, D2COMMON_GetUnitStat(missile, entry.stat, 0) + damage->*entry.value,
                             0);
}

Unit* SpawnMissileRingServer(GameInstance* game, Unit* unit, int32_t missileId, int32_t skillId, int32_t skillLevel,
                             int32_t levelValue, int32_t count, int32_t x, int32_t y, const MissileDamageRecord* damage,
                             bool broadcast, bool flag) {
    if (game == nullptr || unit == nullptr) return nullptr;
    MissileCreateRecord request = RingRequest(unit, missileId, skillId, skillLevel, levelValue, x, y);
    const int32_t* directionX = CellTarget<int32_t>(D2GAME_DirectionVectorX);
    const int32_t* directionY = CellTarget<int32_t>(D2GAME_DirectionVectorY);
    const int32_t step = RingStep(count);
    Unit* last = nullptr;
    for (int32_t d = 0; d < kRingDirections; d += step) {
        request.targetX = directionX[d];
        request.targetY = directionY[d];
        last = D2GAME_CreateMissile(game, &request);
        // A failed creation is skipped, but it still becomes the result when it was the last
        // direction.
        if (last == nullptr) continue;
        AddMissileDamageStats(last, damage);
        if (broadcast) BroadcastUnitToClients(last, game);
        if (flag) last->flags2 |= kRingMissileFlag;
    }
    return last;
}

Unit* SpawnMissileRingClient(Unit* unit, int32_t missileId, int32_t skillId, int32_t skillLevel, int32_t levelValue,
                             int32_t count, int32_t x, int32_t y) {
    if (unit == nullptr) return nullptr;
    MissileCreateRecord request = RingRequest(unit, missileId, skillId, skillLevel, levelValue, x, y);
    const int32_t* directionX = CellTarget<int32_t>(D2CLIENT_DirectionOffsetX);
    const int32_t* directionY = CellTarget<int32_t>(D2CLIENT_DirectionOffsetY);
    const int32_t step = RingStep(count);
    Unit* last = nullptr;
    for (int32_t d = 0; d < kRingDirections; d += step) {
        request.targetX = directionX[d];
        request.targetY = directionY[d];
        last = D2CLIENT_CreateClientMissile(&request);
    }
    return last;
}

}   // namespace mrvn
