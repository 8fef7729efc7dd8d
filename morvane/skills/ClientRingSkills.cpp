// Client do entries that show rings: around the caster (100, 113), around
// the path target with two more missiles at its centre (101), and around a
// target that has a path (102); and the client's no-op (103).
#include <algorithm>
#include <cstdint>
#include <limits>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/functions/MissileRings.h"
#include "morvane/rules/SkillTableRules.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/skills/ClientSkillFunctions.h"
#include "morvane/skills/ClientSkillParts.h"
#include "morvane/skills/MissileSkillParts.h"
#include "morvane/skills/SummonSkillParts.h"

namespace mrvn {

namespace {

constexpr int32_t kEightRing = 8;
constexpr int32_t kSixRing = 6;
// Flags passed to CasterMissile for the two centre missiles of EightRing, in place of the named
// missile flags.
constexpr uint32_t kCreateAtStart = 3;

// The missile's own per-level value, used as the base value of each ring in this file.
int32_t LevelValue(int32_t missileClass, int32_t level) { return D2COMMON_GetMissileLevelValue(missileClass, level); }

// Clamps into int32 range: INT32_MAX + 5 gives INT32_MAX, and a sum below INT32_MIN gives
// INT32_MIN.
int32_t Saturate(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int32_t MissileRing(Unit* unit, const SkillRecord* record, int32_t skill, int32_t level) {
    // Marked before the id check, so a record with no valid missile still leaves the unit as
    // having acted, though it answers 0.
    MarkActed(unit);
    const int32_t missileClass = ServerMissile(record, kServerMissileA);
    if (!IsMissileId(missileClass)) return 0;
    // Summed in 64 bits so two int32 values cannot wrap; level value 20 plus calc 3 of 5 gives 25.
    const int64_t levelValue = int64_t{LevelValue(missileClass, level)} + SkillCalc(unit, record, 2, skill, level);
    // Calc 2 (index 1) gives the count; unlike the other rings here, the centre is passed as 0, 0.
    SpawnMissileRingClient(unit, missileClass, skill, level, Saturate(levelValue),
                           SkillCalc(unit, record, 1, skill, level), 0, 0);
    return 1;
}

int32_t EightRing(Unit* unit, const SkillRecord* record, int32_t skill, int32_t level) {
    int32_t x = 0, y = 0;
    // A path target that has a path gives the centre; otherwise the unit's own path target point;
    // with neither, the centre stays 0, 0.
    if (Unit* target = PathTargetOf(unit); target != nullptr && target->path != nullptr) {
        CasterPoint(target, &x, &y);
    } else if (unit->path != nullptr) {
        x = unit->path->targetX, y = unit->path->targetY;
    }
    const int32_t ring = ClientMissile(record, kClientMissileA);
    if (!IsMissileId(ring)) return 0;
    SpawnMissileRingClient(unit, ring, skill, level, LevelValue(ring, level), kEightRing, x, y);
    const int32_t second = ClientMissile(record, kClientMissileB);
    const int32_t third = ClientMissile(record, kClientMissileC);
    // The ring is already made when B or C fails the check, so a 0 here still leaves the ring
    // shown.
    if (!IsMissileId(second) || !IsMissileId(third)) return 0;
    // B and C are each made once at the ring's centre; a failed creation is ignored.
    for (const int32_t missileClass : {second, third}) {
        MissileCreateRecord request = CasterMissile(unit, kCreateAtStart, missileClass, skill, level, false);
        request.x = x, request.y = y;
        D2CLIENT_CreateClientMissile(&request);
    }
    return 1;
}

int32_t SixRing(Unit* unit, const SkillRecord* record, int32_t skill, int32_t level) {
    Unit* target = PathTargetOf(unit);
    // The target must have a path because the centre is read from its path position.
    if (target == nullptr || target->path == nullptr) return 0;
    const int32_t ring = ClientMissile(record, kClientMissileA);
    if (!IsMissileId(ring)) return 0;
    SpawnMissileRingClient(unit, ring, skill, level, LevelValue(ring, level), kSixRing, target->path->x,
                           target->path->y);
    return 1;
}

int32_t CasterRing(Unit* unit, const SkillRecord* record, int32_t skill, int32_t level) {
    const int32_t ring = ClientMissile(record, kClientMissileA);
    if (!IsMissileId(ring)) return 0;
    const int32_t count = ClientCalc(unit, record, 0, skill, level);
    // Zero or fewer leaves no ring and answers 0 before the caster point is taken.
    if (count <= 0) return 0;
    int32_t x = 0, y = 0;
    CasterPoint(unit, &x, &y);
    SpawnMissileRingClient(unit, ring, skill, level, LevelValue(ring, level), count, x, y);
    return 1;
}

}   // namespace

int32_t MRVN_FASTCALL DoClientMissileRingSkill(Unit* unit, int32_t skill, int32_t level) {
    return ClientSkillEntry(unit, skill,
                            [&](const SkillRecord* record) { return MissileRing(unit, record, skill, level); });
}

int32_t MRVN_FASTCALL DoClientEightRingSkill(Unit* unit, int32_t skill, int32_t level) {
    return ClientSkillEntry(unit, skill,
                            [&](const SkillRecord* record) { return EightRing(unit, record, skill, level); });
}

int32_t MRVN_FASTCALL DoClientSixRingSkill(Unit* unit, int32_t skill, int32_t level) {
    return ClientSkillEntry(unit, skill,
                            [&](const SkillRecord* record) { return SixRing(unit, record, skill, level); });
}

// The entry checks still run, so a null unit or a skill without its record answers 0; any other
// call answers 1 and the level is unused.
int32_t MRVN_FASTCALL ClientSkillNoOp(Unit* unit, int32_t skill, int32_t) {
    return ClientSkillEntry(unit, skill, [](const SkillRecord*) { return 1; });
}

int32_t MRVN_FASTCALL DoClientCasterRingSkill(Unit* unit, int32_t skill, int32_t level) {
    return ClientSkillEntry(unit, skill,
                            [&](const SkillRecord* record) { return CasterRing(unit, record, skill, level); });
}

}   // namespace mrvn
