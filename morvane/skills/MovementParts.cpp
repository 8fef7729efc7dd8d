#include "morvane/skills/MovementParts.h"

#include <algorithm>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/skills/StrikeSkillParts.h"
#include "morvane/skills/SummonSkillParts.h"

namespace mrvn {
namespace {

constexpr int32_t kStoredPointPathType = 9;

constexpr int32_t kLeastChargeSpeed = 50;
constexpr int32_t kFirstPlayerClass = 0;
constexpr int32_t kLastPlayerClass = 6;
constexpr int32_t kBaseSpeedUnit = 256;
// The host's own source tag and line for the charge start's velocity; only
// the address of the text goes to the host.
constexpr char kChargeSourceTag[] = "..\\Source\\D2Game\\SKILLS\\SkilPal";
constexpr int32_t kChargeSourceLine = 816;

constexpr uint32_t kMonsterLandingMask = 0x3C01;
constexpr uint32_t kNonMonsterLandingMask = 0x1C09;
constexpr int32_t kMonsterSizeMask = 256;
constexpr int32_t kOtherSizeMask = 128;

// The class's base speed x 256 for a player of a character class; any other
// unit or class id, or a block without the class table, takes 256 (a
// monster's class id would index far past the seven class records).
int32_t ChargeBase(const Unit* unit) {
    const DataTables* tables = GameDataTables();
    if (unit->type != kUnitPlayer || unit->classId < kFirstPlayerClass || unit->classId > kLastPlayerClass ||
        tables == nullptr || tables->charClasses == nullptr)
        return kBaseSpeedUnit;
    return tables->charClasses[unit->classId].baseSpeed * kBaseSpeedUnit;
}

// The landing point: next to the target, moved to a free spot of its room,
// or the host's own point without a target; false when there is none.
bool LandingPoint(Unit* unit, Unit* target, int32_t* x, int32_t* y) {
    if (target == nullptr) return D2COMMON_Ord10566(unit, nullptr, x, y) != 0;
    D2COMMON_Ord10566(unit, target, x, y);
    Room* targetRoom = D2COMMON_GetUnitRoom(target);
    if (targetRoom == nullptr) return true;
    Position point{};
    point.x = *x;
    point.y = *y;
    const uint32_t mask = unit->type == kUnitMonster ? kMonsterLandingMask : kNonMonsterLandingMask;
    D2COMMON_FindFreePosition(targetRoom, &point, D2COMMON_Ord10589(unit), mask, 0);
    *x = point.x;
    *y = point.y;
    return true;
}

}   // namespace

TakeOff TakeOffToStoredPoint(Unit* mover, UnitSkill* active, const SkillRecord* record, int32_t skill, int32_t level,
                             const MovementSpeeds& speeds, const char* sourceTag, int32_t sourceLine) {
    Path* path = mover->path;
    D2COMMON_SetSkillFlags(active, kMoveStarted);
    D2COMMON_SetPathCollisionMask(path, 0);
    D2COMMON_Ord11056(path, 0);
    const int32_t x = D2COMMON_GetSkillTargetX(active);
    const int32_t y = D2COMMON_GetSkillTargetY(active);
    if (x == 0 || y == 0) return TakeOff::NoPoint;
    D2COMMON_SetPathTargetPosition(path, x, y);
    D2COMMON_SetPathType(path, kStoredPointPathType);
    int32_t speed = 0;
    if (mover->type == kUnitMonster) {
        const MonsterData* data = MonsterDataOf(mover);
        if (data == nullptr || data->classRecord == nullptr) return TakeOff::NoSpeed;
        speed = SaturatedSum(static_cast<int64_t>(data->classRecord->speed) * speeds.monsterFactor);
    } else if (mover->type == kUnitPlayer) {
        const int64_t raised = speeds.playerBase + static_cast<int64_t>(speeds.playerPerCalc) *
                                                       CasterCalc(mover, record->calcs[1], skill, level);
        speed = SaturatedSum(std::max<int64_t>(speeds.playerBase, raised));
    } else {
        return TakeOff::NoSpeed;
    }
    D2COMMON_SetPathVelocity(path, speed, sourceTag, sourceLine);
    D2COMMON_Ord10334(path, mover, 0);
    return TakeOff::Started;
}

void SetChargeStartVelocity(Unit* unit, const SkillRecord* record) {
    int32_t speedStat = D2COMMON_GetUnitStat(unit, kStatVelocity, 0);
    if (speedStat <= kLeastChargeSpeed) speedStat = kLeastChargeSpeed;
    const double percent = static_cast<double>(record->parameters[0]) + speedStat;
    D2COMMON_SetPathVelocity(unit->path, ScalePercent(ChargeBase(unit), 100, percent), kChargeSourceTag,
                             kChargeSourceLine);
    D2COMMON_Ord10334(unit->path, unit, 0);
}

Room* LeapLanding(Unit* unit, Unit* target, int32_t* x, int32_t* y) {
    if (!LandingPoint(unit, target, x, y)) return nullptr;
    Room* own = D2COMMON_GetUnitRoom(unit);
    if (own == nullptr) return nullptr;
    return MrvnOut_D2GAME_FindRoomAt(own, static_cast<uint32_t>(*x), static_cast<uint32_t>(*y));
}

bool LeapFromStart(Unit* unit, int32_t* x, int32_t* y) {
    const int32_t sizeMask = unit->type == kUnitMonster ? kMonsterSizeMask : kOtherSizeMask;
    Room* room = LeapLanding(unit, D2COMMON_GetPathTargetUnit(unit->path), x, y);
    if (room == nullptr) return false;
    int32_t startX = 0, startY = 0;
    GetUnitPosition(unit, &startX, &startY);
    D2COMMON_Ord10565(room, startX, startY, D2COMMON_Ord10123(unit), sizeMask);
    return true;
}

}   // namespace mrvn
