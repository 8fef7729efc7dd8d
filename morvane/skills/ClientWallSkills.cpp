// Client do entries that show lines and circles of missiles: the
// progress-level wall and ring (106, 107), the wall in front of the unit with
// its random gaps (111) and the circle around the path target (115).
#include <algorithm>
#include <cstdint>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/functions/MissileRings.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/skills/ClientSkillFunctions.h"
#include "morvane/skills/ClientSkillParts.h"
#include "morvane/skills/MissileSkillParts.h"
#include "morvane/skills/MissileSkills.h"
#include "morvane/skills/StrikeSkillParts.h"

namespace mrvn {

namespace {

constexpr int32_t kHighestProgress = 3;
constexpr int32_t kFinisherValueWord = 1;
constexpr int32_t kFrontWallReach = 8;
constexpr uint32_t kLongerWallChance = 40;   // in 100
constexpr int32_t kReleaseMode = 1;
constexpr int32_t kReleaseLength = 1280;
constexpr uint32_t kWholeFrames = ~0xFFu;
constexpr uint32_t kReleaseStepBack = 512;

Unit* CreateClientMissile(MissileCreateRecord* request) { return D2CLIENT_CreateClientMissile(request); }

// The path target unit's position, else the unit's own path position.
void TargetOrOwn(Unit* unit, int32_t* x, int32_t* y) {
    if (Unit* target = PathTargetOf(unit))
        GetUnitPosition(target, x, y);
    else
        CasterPoint(unit, x, y);
}

// ---- 106 and 107 --------------------------------------------------------------------

struct Finisher {
    int32_t missileClass = 0;
    int32_t count = 0;
};

// The progress level's client calc and the client's missile of the skill;
// false refuses the cast.
bool PrepareFinisher(Unit* unit, const SkillRecord* record, int32_t skill, int32_t level, Finisher* out) {
    const int32_t progress = GetSkillStateStatValue(unit, skill);
    if (progress < 1 || progress > kHighestProgress) return false;
    out->count = ClientCalc(unit, record, progress - 1, skill, level);
    // Not confirmed against the host: the skill in eax, the unit on the stack.
    out->missileClass = static_cast<int32_t>(MrvnOut_D2CLIENT_GetSkillMissileId(static_cast<uint32_t>(skill), unit));
    return out->missileClass >= 0;
}

int32_t FinisherWall(Unit* unit, const SkillRecord* record, int32_t skill, int32_t level) {
    // The target point is the path's: without a path there is none.
    Path* path = unit->path;
    if (path == nullptr) return 0;
    Finisher finisher;
    if (!PrepareFinisher(unit, record, skill, level, &finisher)) return 0;
    int32_t tx = path->targetX, ty = path->targetY;
    if (Unit* target = PathTargetOf(unit)) GetUnitPosition(target, &tx, &ty);

    MissileCreateRecord request = CasterMissile(unit, kMissileFlagsWallEnd, finisher.missileClass, skill, level, true);
    CasterPoint(unit, &request.x, &request.y);
    request.valueWord = kFinisherValueWord;
    int32_t x = 0, y = 0, stepX = 0, stepY = 0;
    GetPerpendicularLineStart(request.x, request.y, tx, ty, &x, &y, &stepX, &stepY, finisher.count);
    for (int32_t i = 0; i < finisher.count; ++i) {
        request.targetX = static_cast<int32_t>(x + int64_t{stepX} * i);
        request.targetY = static_cast<int32_t>(y + int64_t{stepY} * i);
        CreateClientMissile(&request);
    }
    return 1;
}

int32_t FinisherRing(Unit* unit, const SkillRecord* record, int32_t skill, int32_t level) {
    Finisher finisher;
    if (!PrepareFinisher(unit, record, skill, level, &finisher)) return 0;
    int32_t x = 0, y = 0;
    TargetOrOwn(unit, &x, &y);
    SpawnMissileRingClient(unit, finisher.missileClass, skill, level,
                           D2COMMON_GetMissileLevelValue(finisher.missileClass, level), finisher.count, x, y);
    return 1;
}

// ---- 111 ----------------------------------------------------------------------------

// The value a wall missile carries at +0x28: the missile record's byte
// less 6 plus the draw's signed remainder by 8, halved at the line's first
// point when above 2.
int32_t WallMissileValue(int32_t missileClass, int32_t draw, bool first) {
    const MissileRecord* missile = GetMissileRecord(missileClass);
    const int32_t base = missile == nullptr ? 0 : missile->clientWallValue;
    int32_t value = base + draw % 8 - 6;
    if (first && value > 2) value /= 2;
    return value;
}

// The unit's pose after the wall while the timed release state holds.
void ReleasePose(Unit* unit) {
    if (D2COMMON_GetUnitState(unit, kStateChannelling) == 0) return;
    if (unit->sequence != nullptr) {
        D2COMMON_Ord10542(unit, kReleaseMode);
        unit->animationLength = kReleaseLength;
    } else {
        unit->animationClock =
            static_cast<int32_t>((static_cast<uint32_t>(unit->animationClock) & kWholeFrames) - kReleaseStepBack);
    }
}

int32_t FrontWall(Unit* unit, const SkillRecord* record, int32_t skill, int32_t level) {
    int32_t tx = 0, ty = 0;
    if (MrvnOut_D2CLIENT_GetSkillTargetPosition(unit, &tx, &ty) == 0) return 0;
    const int32_t parameter = std::max(1, SkillCalc(unit, record, 0, skill, level));
    const int32_t count = std::max(1, SkillCalc(unit, record, 2, skill, level));
    // One draw either way; a wall of one point never grows.
    const bool longer = NextUnitRandom(unit) % 100 < kLongerWallChance;
    const int64_t extra = count > 1 && longer ? count : 0;
    int32_t cx = 0, cy = 0;
    CasterPoint(unit, &cx, &cy);
    int32_t mx = tx, my = ty;   // kept when the target is the unit's own point
    GetPointAtDistance(cx, cy, tx, ty, &mx, &my, SaturatedSum(count / 2 + extra + kFrontWallReach));
    int32_t x = 0, y = 0, stepX = 0, stepY = 0;
    GetPerpendicularLineStart(cx, cy, mx, my, &x, &y, &stepX, &stepY, count);

    const int32_t missileClass = ClientMissile(record, kClientMissileA);
    MissileCreateRecord request = CasterMissile(unit, kMissileFlagsFrontWall, missileClass, skill, level, true);
    request.x = cx, request.y = cy;
    for (int32_t i = 0; i < count; ++i) {
        // Taken as signed: a negative draw's remainders are 0 or below.
        const auto draw = static_cast<int32_t>(NextUnitRandom(unit));
        if (draw % count > 1) continue;
        request.targetX = static_cast<int32_t>(x + int64_t{stepX} * i);
        request.targetY = static_cast<int32_t>(y + int64_t{stepY} * i);
        request.levelValue = WallMissileValue(missileClass, draw, i == 0);
        request.parameter = parameter + draw % 2 - 1;   // parameter >= 1: no overflow
        if (Unit* missile = CreateClientMissile(&request))
            MrvnOut_D2CLIENT_Off73BC0(static_cast<uint32_t>(parameter), missile);
    }
    ReleasePose(unit);
    return 1;
}

// ---- 115 ----------------------------------------------------------------------------

int32_t CircleMissile(Unit* unit, const SkillRecord* record, int32_t skill, int32_t level) {
    int32_t cx = 0, cy = 0;
    TargetOrOwn(unit, &cx, &cy);
    const int32_t count = SkillCalc(unit, record, 0, skill, level);
    const int32_t radius = SkillCalc(unit, record, 1, skill, level);
    if (count <= 0) return 1;
    MissileCreateRecord request =
        CasterMissile(unit, kMissileFlagsPlain, ClientMissile(record, kClientMissileA), skill, level, false);
    for (int32_t i = 0; i < count; ++i) {
        CirclePoint(cx, cy, i, count, radius, &request.x, &request.y);
        CreateClientMissile(&request);
    }
    return 1;
}

}   // namespace

int32_t MRVN_FASTCALL DoClientFinisherWallSkill(Unit* unit, int32_t skill, int32_t level) {
    return ClientSkillEntry(unit, skill,
                            [&](const SkillRecord* record) { return FinisherWall(unit, record, skill, level); });
}

int32_t MRVN_FASTCALL DoClientFinisherRingSkill(Unit* unit, int32_t skill, int32_t level) {
    return ClientSkillEntry(unit, skill,
                            [&](const SkillRecord* record) { return FinisherRing(unit, record, skill, level); });
}

int32_t MRVN_FASTCALL DoClientFrontWallSkill(Unit* unit, int32_t skill, int32_t level) {
    return ClientSkillEntry(unit, skill,
                            [&](const SkillRecord* record) { return FrontWall(unit, record, skill, level); });
}

int32_t MRVN_FASTCALL DoClientCircleMissileSkill(Unit* unit, int32_t skill, int32_t level) {
    return ClientSkillEntry(unit, skill,
                            [&](const SkillRecord* record) { return CircleMissile(unit, record, skill, level); });
}

}   // namespace mrvn
