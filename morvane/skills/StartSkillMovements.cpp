// Start entries that aim the unit before its do function moves it: the
// locked target (71), the charge (72) and the leap (76). Each needs the
// unit's active skill, whose flags and stored values the do function reads.
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/rules/CombatHit.h"
#include "morvane/rules/GameHelpers.h"
#include "morvane/skills/SkillTableRules.h"
#include "morvane/skills/StartSkills.h"
#include "morvane/skills/SummonSkillParts.h"

namespace mrvn {
namespace {

constexpr int32_t kStoredValue11031 = 7;
constexpr int32_t kStateMoving = 18;

// The distance from the unit to its path's target point, which the skill keeps.
void KeepDistanceToPathTarget(Unit* unit, UnitSkill* active) {
    D2COMMON_Ord10748(active, D2COMMON_GetUnitDistanceToPoint(unit, unit->path->targetX, unit->path->targetY));
}

// ---- 71 ----------------------------------------------------------------------------------

int32_t TargetLock(Unit* unit) {
    UnitSkill* active = D2COMMON_GetUnitActiveSkill(unit);
    if (active == nullptr) return 0;
    D2COMMON_SetSkillFlags(active, 0);
    Unit* target = unit->path == nullptr ? nullptr : D2COMMON_GetPathTargetUnit(unit->path);
    if (target == nullptr || target == unit) return 1;
    // Id in X, type in Y: no do function reads this pair back.
    D2COMMON_SetSkillTargetX(active, target->unitId);
    D2COMMON_SetSkillTargetY(active, target->type);
    D2COMMON_Ord10336(unit->path, 0);
    int32_t x = 0, y = 0;
    GetUnitPosition(target, &x, &y);
    D2COMMON_SetPathTargetPosition(unit->path, x, y);
    return 1;
}

// ---- 72 ----------------------------------------------------------------------------------

constexpr int32_t kStateNotChargeable = 54;
constexpr int32_t kNoTargetType = 6;
constexpr int32_t kStatChargeSpeed = 67;
constexpr int32_t kLeastChargeSpeedStat = 50;
constexpr int32_t kFirstPlayerClass = 0;
constexpr int32_t kLastPlayerClass = 6;
constexpr int32_t kBaseSpeedUnit = 256;
constexpr uint32_t kChargeFlags = 0x1001;
// The host's own source tag and line for this velocity change; only the
// address of the text goes to the host.
constexpr char kChargeSourceTag[] = "..\\Source\\D2Game\\SKILLS\\SkilPal";
constexpr int32_t kChargeSourceLine = 816;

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

int32_t ChargeSpeed(Unit* unit, const SkillRecord* record) {
    int32_t speedStat = D2COMMON_GetUnitStat(unit, kStatChargeSpeed, 0);
    if (speedStat <= kLeastChargeSpeedStat) speedStat = kLeastChargeSpeedStat;
    const double percent = static_cast<double>(record->parameters[0]) + speedStat;
    return ScalePercent(ChargeBase(unit), 100, percent);
}

int32_t Charge(GameInstance* game, Unit* unit, const SkillRecord* record) {
    UnitSkill* active = D2COMMON_GetUnitActiveSkill(unit);
    if (active == nullptr || unit->path == nullptr) return 0;
    MrvnOut_D2GAME_RefreshPathTarget(HostWord(unit), HostWord(game));
    Unit* target = D2COMMON_GetPathTargetUnit(unit->path);
    if (unit->type == kUnitPlayer && target != nullptr && IsUnitInLevelWithTownArea(target) &&
        IsTargetInMeleeRange(unit, target) != 0)
        return static_cast<int32_t>(MrvnOut_D2GAME_OffA2DE0(HostWord(unit), HostWord(game), HostWord(target)));

    const bool none = target == nullptr || target == unit || D2COMMON_GetUnitState(target, kStateNotChargeable) != 0;
    // Type in X, id in Y, as the charge's do function reads them.
    D2COMMON_SetSkillTargetX(active, none ? kNoTargetType : target->type);
    D2COMMON_SetSkillTargetY(active, none ? 0 : target->unitId);
    D2COMMON_Ord11031(active, kStoredValue11031);
    D2COMMON_SetPathVelocity(unit->path, ChargeSpeed(unit, record), kChargeSourceTag, kChargeSourceLine);
    D2COMMON_Ord10334(unit->path, unit, 0);
    D2COMMON_SetSkillFlags(active, kChargeFlags);
    KeepDistanceToPathTarget(unit, active);
    D2COMMON_SetUnitState(unit, kStateMoving, 1);
    return 1;
}

// ---- 76 ----------------------------------------------------------------------------------

constexpr uint32_t kLeapUnderWay = 0x1;
constexpr int32_t kMonsterSizeMask = 256;
constexpr int32_t kOtherSizeMask = 128;
constexpr uint32_t kMonsterLandingMask = 0x3C01;
constexpr uint32_t kOtherLandingMask = 0x1C09;
constexpr uint32_t kLeapFlags = 0x80;

// The landing point: next to the path target, moved to a free spot of its
// room, or the host's own point without a target; false when there is none.
bool LandingPoint(Unit* unit, Unit* target, int32_t* x, int32_t* y) {
    if (target == nullptr) return D2COMMON_Ord10566(unit, nullptr, x, y) != 0;
    D2COMMON_Ord10566(unit, target, x, y);
    Room* targetRoom = D2COMMON_GetUnitRoom(target);
    if (targetRoom == nullptr) return true;
    Position point{};
    point.x = *x;
    point.y = *y;
    const uint32_t mask = unit->type == kUnitMonster ? kMonsterLandingMask : kOtherLandingMask;
    D2COMMON_FindFreePosition(targetRoom, &point, D2COMMON_Ord10589(unit), mask, 0);
    *x = point.x;
    *y = point.y;
    return true;
}

int32_t Leap(GameInstance* game, Unit* unit, int32_t skill) {
    UnitSkill* active = D2COMMON_GetUnitActiveSkill(unit);
    if (active == nullptr || unit->path == nullptr) return 0;
    if (active->record != nullptr && active->record->id == skill &&
        (D2COMMON_GetSkillFlags(active) & kLeapUnderWay) != 0)
        return 0;
    const int32_t sizeMask = unit->type == kUnitMonster ? kMonsterSizeMask : kOtherSizeMask;
    MrvnOut_D2GAME_RefreshPathTarget(HostWord(unit), HostWord(game));
    int32_t x = 0, y = 0;
    if (!LandingPoint(unit, D2COMMON_GetPathTargetUnit(unit->path), &x, &y)) return 0;
    Room* own = D2COMMON_GetUnitRoom(unit);
    if (own == nullptr) return 0;
    Room* room = FromHostWord<Room>(
        MrvnOut_D2GAME_FindRoomAt(HostWord(own), static_cast<uint32_t>(x), static_cast<uint32_t>(y)));
    if (room == nullptr) return 0;
    int32_t startX = 0, startY = 0;
    GetUnitPosition(unit, &startX, &startY);
    D2COMMON_Ord10565(room, startX, startY, D2COMMON_Ord10123(unit), sizeMask);
    D2GAME_OffE2240(unit, 1);
    D2COMMON_SetSkillTargetX(active, x);
    D2COMMON_SetSkillTargetY(active, y);
    D2COMMON_Ord11031(active, kStoredValue11031);
    D2COMMON_SetSkillFlags(active, kLeapFlags);
    KeepDistanceToPathTarget(unit, active);
    D2COMMON_SetUnitState(unit, kStateMoving, 1);
    return 1;
}

}   // namespace

int32_t MRVN_FASTCALL StartTargetLockSkill(GameInstance* game, Unit* unit, int32_t skill, int32_t) noexcept {
    return GuardedSkillEntry(game, unit, skill, [&](const SkillRecord*) { return TargetLock(unit); });
}

int32_t MRVN_FASTCALL StartChargeSkill(GameInstance* game, Unit* unit, int32_t skill, int32_t) noexcept {
    return GuardedSkillEntry(game, unit, skill, [&](const SkillRecord* record) { return Charge(game, unit, record); });
}

int32_t MRVN_FASTCALL StartLeapSkill(GameInstance* game, Unit* unit, int32_t skill, int32_t) noexcept {
    return GuardedSkillEntry(game, unit, skill, [&](const SkillRecord*) { return Leap(game, unit, skill); });
}

}   // namespace mrvn
