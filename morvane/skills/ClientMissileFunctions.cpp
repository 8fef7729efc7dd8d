// The client's missile entries: the do functions run each frame, the hit
// functions on impact; both make the client's own missiles (what the player
// sees), never server units. A null missile answers 0.
#include <type_traits>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/functions/MissileRings.h"
#include "morvane/rules/StatRules.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/skills/MissileFunctions.h"

namespace mrvn {

namespace {

// The chance stays at this value unless clientParameter2 sets another, so without a valid
// parameter the first routine is taken.
constexpr int64_t kFullChance = 100;
constexpr uint32_t kCreateSubSpawn = 3;
constexpr uint32_t kCreateFromMissile = 34;
constexpr uint32_t kCreateAtTarget = 1;
constexpr int32_t kPositionCheckSizeMask = 4;

// Host words are 32-bit addresses; the missile's owner comes back as one.
Unit* UnitAt(uint32_t word) { return reinterpret_cast<Unit*>(static_cast<uintptr_t>(word)); }

Unit* MissileOwner(Unit* missile) { return UnitAt(MrvnOut_D2CLIENT_GetMissileOwner(missile)); }

// Sets the fields every created missile shares; each caller adds positions or a target.
MissileCreateRecord FromMissile(uint32_t flags, Unit* owner, Unit* source, int32_t missileClass, int32_t skill,
                                int32_t level) {
    MissileCreateRecord request{};
    request.flags = flags;
    request.owner = owner;
    request.source = source;
    request.missileClass = missileClass;
    request.skillId = skill;
    request.skillLevel = level;
    return request;
}

// ---- do -------------------------------------------------------------------------------

int32_t ChanceDo(Unit* missile) {
    const MissileRecord* record = GetMissileRecord(missile->classId);
    int64_t chance = kFullChance;
    if (record != nullptr) {
        // A clientParameter2 from 1 to 100 sets the base chance; any other value keeps 100.
        if (record->clientParameter2 >= 1 && record->clientParameter2 <= 100) chance = record->clientParameter2;
        if (record->clientParameter3 > 0)
            chance += static_cast<int64_t>(D2COMMON_Ord10737(missile)) * record->clientParameter3 / 4;
    }
    // A roll below the chance runs D2CLIENT_OffB91C0; otherwise D2CLIENT_OffB17C0 runs.
    if (NextUnitRandom(missile) % 100 < chance) return D2CLIENT_OffB91C0(missile);
    return D2CLIENT_OffB17C0(missile);
}

int32_t SubSpawnDo(Unit* missile) {
    // The default routine runs first, and its result is returned on every path.
    const int32_t result = D2CLIENT_OffB17C0(missile);
    const MissileData* data = MissileDataOf(missile);
    const MissileRecord* record = GetMissileRecord(missile->classId);
    if (data == nullptr || missile->path == nullptr || record == nullptr) return result;
    // The sub-missile spawns only when MissileOrdinal10534 is one past Ord10737. The 64-bit
    // compare keeps the + 1 from overflowing.
    if (static_cast<int64_t>(MissileOrdinal10534(missile)) != static_cast<int64_t>(D2COMMON_Ord10737(missile)) + 1)
        return result;
    Unit* owner = MissileOwner(missile);
    if (owner == nullptr) return result;
    MissileCreateRecord request =
        FromMissile(kCreateSubSpawn, owner, nullptr, record->clientSubMissile, data->skillId, data->skillLevel);
    request.x = missile->path->x;
    request.y = missile->path->y;
    D2CLIENT_CreateClientMissile(&request);
    return result;
}

// ---- hit ------------------------------------------------------------------------------

void EightBurstHit(Unit* missile) {
    const int32_t n = D2COMMON_Ord10737(missile);
    // Needs an Ord10737 value above 1 and an Ord10130 value at least as large.
    if (n <= 1 || D2COMMON_Ord10130(missile) < n) return;
    Unit* owner = MissileOwner(missile);
    const MissileRecord* record = GetMissileRecord(missile->classId);
    const MissileData* data = MissileDataOf(missile);
    Path* path = missile->path;
    if (owner == nullptr || path == nullptr || record == nullptr || data == nullptr) return;
    // Checks the missile's position with its size plus one; a 0 answer means no burst.
    if (D2COMMON_Ord10573(D2COMMON_GetUnitRoom(missile), path->x, path->y, path->sizeValue + 1,
                          kPositionCheckSizeMask) == 0)
        return;
    MissileCreateRecord request = FromMissile(kCreateFromMissile, owner, missile, record->clientHitSubMissiles[0],
                                              data->skillId, data->skillLevel);
    request.x = path->x;
    request.y = path->y;
    const int32_t* directionX = CellTarget<int32_t>(D2CLIENT_DirectionOffsetX);
    const int32_t* directionY = CellTarget<int32_t>(D2CLIENT_DirectionOffsetY);
    // All missiles start from the same point, one per listed direction, each with its target taken
    // from the host's direction offset tables.
    for (int32_t direction : kEightBurstDirections) {
        request.targetX = directionX[direction];
        request.targetY = directionY[direction];
        D2CLIENT_CreateClientMissile(&request);
    }
}

void RingHit(Unit* missile) {
    Unit* owner = MissileOwner(missile);
    const MissileRecord* record = GetMissileRecord(missile->classId);
    const MissileData* data = MissileDataOf(missile);
    Path* path = missile->path;
    if (owner == nullptr || path == nullptr || record == nullptr || data == nullptr) return;
    // Uses the missile record's skill rather than the data's. The first sub-missile appears at the
    // impact, and the second is spread as a ring at the same point.
    MissileCreateRecord request = FromMissile(kCreateFromMissile, owner, missile, record->clientHitSubMissiles[0],
                                              record->skill, data->skillLevel);
    request.x = path->x;
    request.y = path->y;
    D2CLIENT_CreateClientMissile(&request);
    const int32_t ring = record->clientHitSubMissiles[1];
    SpawnMissileRingClient(owner, ring, record->skill, data->skillLevel,
                           D2COMMON_GetMissileLevelValue(ring, data->skillLevel), record->clientHitParameters[0],
                           path->x, path->y);
}

void AreaHit(Unit* missile, Unit* hit) {
    Unit* owner = MissileOwner(missile);
    const MissileRecord* record = GetMissileRecord(missile->classId);
    const MissileData* data = MissileDataOf(missile);
    Path* path = missile->path;
    if (owner == nullptr || path == nullptr || record == nullptr || data == nullptr) return;
    // The context is on this stack; D2CLIENT_OffA1860 receives it together with the edge routine
    // for ClientMissileAreaHitTarget.
    ClientAreaHitContext context{};
    context.owner = owner;
    context.hit = hit;
    context.missileClass = record->clientHitSubMissiles[0];
    context.skill = record->skill;
    context.level = data->skillLevel;
    D2CLIENT_OffA1860(owner, path->x, path->y, record->clientHitParameters[0], 0, &MrvnEdge_ClientMissileAreaHitTarget,
                      &context, 0);
}

int32_t AreaHitTarget(AreaRecord* walk, Unit* unit) {
    if (walk == nullptr || unit == nullptr) return 0;
    const auto* context = static_cast<const ClientAreaHitContext*>(walk->parameters);
    // The unit the missile itself hit is skipped. Every other unit met gets one missile aimed at
    // it, and the answer is 1.
    if (context == nullptr || unit == context->hit) return 0;
    MissileCreateRecord request =
        FromMissile(kCreateFromMissile, context->owner, unit, context->missileClass, context->skill, context->level);
    request.target = unit;
    D2CLIENT_CreateClientMissile(&request);
    return 1;
}

void TargetHit(Unit* missile, Unit* hit) {
    Unit* owner = MissileOwner(missile);
    const MissileRecord* record = GetMissileRecord(missile->classId);
    const MissileData* data = MissileDataOf(missile);
    if (record == nullptr || data == nullptr) return;
    MissileCreateRecord request =
        FromMissile(kCreateAtTarget, owner, nullptr, record->clientHitSubMissiles[0], record->skill, data->skillLevel);
    // The missile is created at the hit unit's position.
    GetUnitPosition(hit, &request.x, &request.y);
    Unit* created = D2CLIENT_CreateClientMissile(&request);
    if (created == nullptr) return;
    // The value from the record's hit calc is handed to the new missile through D2CLIENT_OffC7E30.
    const int32_t value = D2COMMON_Ord10231(missile, owner, record->clientHitCalc, missile->classId, data->skillLevel);
    MrvnOut_D2CLIENT_OffC7E30(created, static_cast<uint32_t>(value), 0, 0);
    // Either record may be missing on a missile the host made: nothing is written then.
    ClientMissileRecord* own = created->clientMissileRecord;
    ClientMissileParameters* parameters = own != nullptr ? own->parameters : nullptr;
    if (parameters == nullptr) return;
    for (int i = 0; i < 3; ++i) parameters->values[i] = record->clientHitParameters[i];
}

}   // namespace

// Called through the host with the stdcall convention.
int32_t MissileOrdinal10534(Unit* missile) { return HostCall<int32_t MRVN_STDCALL(Unit*)>(D2COMMON_Ord10534)(missile); }

int32_t MRVN_FASTCALL ClientMissileChanceDo(Unit* missile) {
    if (missile == nullptr) return 0;
    return ChanceDo(missile);
}

// Its result is the host's default routine's; the host reads no meaning in it.
int32_t MRVN_FASTCALL ClientMissileSubSpawnDo(Unit* missile) {
    if (missile == nullptr) return 0;
    return SubSpawnDo(missile);
}

int32_t MRVN_FASTCALL ClientMissileEightBurstHit(Unit* missile, Unit* hit) {
    if (missile == nullptr) return 0;
    // A non-zero second value (a unit hit, or the host's flag): no burst.
    if (hit == nullptr) EightBurstHit(missile);
    return 1;
}

// The hit unit is ignored; the ring spawns either way.
int32_t MRVN_FASTCALL ClientMissileRingHit(Unit* missile, Unit*) {
    if (missile == nullptr) return 0;
    RingHit(missile);
    return 1;
}

int32_t MRVN_FASTCALL ClientMissileAreaHit(Unit* missile, Unit* hit) {
    if (missile == nullptr) return 0;
    AreaHit(missile, hit);
    return 1;
}

int32_t MRVN_FASTCALL ClientMissileTargetHit(Unit* missile, Unit* hit) {
    if (missile == nullptr) return 0;
    // Without a hit unit there is no position to spawn at, so nothing is made.
    if (hit != nullptr) TargetHit(missile, hit);
    return 1;
}

}   // namespace mrvn

// The stdcall entry the host's area walk calls once per unit.
int32_t MRVN_STDCALL mrvn::ClientMissileAreaHitTarget(mrvn::AreaRecord* walk, mrvn::Unit* unit) {
    return mrvn::AreaHitTarget(walk, unit);
}
