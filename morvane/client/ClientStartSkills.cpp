// Client start entries: the quick-cast reset (54), the life-cost check (56) and the charge and leap
// starts (57, 58) that leave the stored target or landing point, the flags
// and the stat list whose end runs the movement's last step.
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/client/ClientMovementSkills.h"
#include "morvane/client/QuickCast.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StatListFlags.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/rules/TownAreaRules.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/skills/ClientSkillFunctions.h"
#include "morvane/skills/ClientSkillParts.h"
#include "morvane/skills/LifeCostRule.h"
#include "morvane/skills/MovementParts.h"
#include "morvane/skills/StrikeSkills.h"
#include "morvane/skills/SummonSkillParts.h"

namespace mrvn {
namespace {

constexpr int32_t kStoredValue11031 = 7;
constexpr uint32_t kChargeFlags = 0x1001;
constexpr uint32_t kLeapFlags = 0x80;
// The stat list whose end calls ClientChargeStatListCallback: no pool, the
// host's value 15 where a list takes its expiry.
constexpr uint32_t kEndListExpiry = 15;

// The active skill of a movement start; null refuses: no active skill, no
// path, or the local player's movement of this skill still under way.
UnitSkill* MovementStartSkill(Unit* unit, int32_t skill) {
    UnitSkill* active = D2COMMON_GetUnitActiveSkill(unit);
    if (active == nullptr || unit->path == nullptr) return nullptr;
    if (active->record != nullptr && active->record->id == skill && unit == MRVN_HOST_VARIABLE(D2CLIENT_PlayerUnit) &&
        (D2COMMON_GetSkillFlags(active) & kMoveRunning) != 0)
        return nullptr;
    return active;
}

// A player's sound is the skill's client sound, else the host's choice;
// a monster has none; any other unit the host's choice.
uint32_t StartSound(Unit* unit, int32_t skill, const SkillRecord* record) {
    if (unit->type == kUnitMonster) return 0;
    if (unit->type == kUnitPlayer && record->clientSound != 0) return static_cast<uint16_t>(record->clientSound);
    return MrvnOut_D2CLIENT_GetSkillSound(unit, static_cast<uint32_t>(skill));
}

void PlayStartSound(Unit* unit, uint32_t sound) {
    if (sound != 0) MrvnOut_D2CLIENT_PlaySound(sound, unit, 0, 0, 0);
}

// The list whose end hands the movement its last step; without a list the
// movement still runs (the host's own end of the animation stops it).
void AttachEndList(Unit* unit) {
    StatList* list =
        D2COMMON_AllocStatList(nullptr, kStatListTimed | kStatListFlag4, kEndListExpiry, unit->type, unit->unitId);
    if (list == nullptr) return;
    D2COMMON_SetStatListCallback(list, reinterpret_cast<void*>(&MrvnEdge_ClientChargeStatListCallback));
    D2COMMON_AttachStatList(unit, list, 1);
}

// ---- 57 ---------------------------------------------------------------------------------

int32_t Charge(Unit* unit, int32_t skill, const SkillRecord* record) {
    UnitSkill* active = MovementStartSkill(unit, skill);
    if (active == nullptr) return 0;
    Unit* target = MrvnOut_D2CLIENT_OffA5F70(unit);
    if (unit->type == kUnitPlayer && target != nullptr && IsInTouchRangeInTownArea(unit, target) != 0) {
        MrvnOut_D2CLIENT_OffA3040(target, unit);
        return 1;
    }
    PlayStartSound(unit, StartSound(unit, skill, record));
    // Type in X, id in Y, as the charge's do function reads them; the
    // client, unlike the server, does not refuse the unit itself.
    const bool none = target == nullptr || D2COMMON_GetUnitState(target, kStateUninterruptible) != 0;
    D2COMMON_SetSkillTargetX(active, none ? kStoredTargetNone : target->type);
    D2COMMON_SetSkillTargetY(active, none ? 0 : target->unitId);
    D2COMMON_Ord11031(active, kStoredValue11031);
    SetChargeStartVelocity(unit, record);
    D2COMMON_SetSkillFlags(active, kChargeFlags);
    D2COMMON_Ord10748(active, 0);
    AttachEndList(unit);
    return 1;
}

// ---- 58 ---------------------------------------------------------------------------------

int32_t Leap(Unit* unit, int32_t skill, const SkillRecord* record) {
    UnitSkill* active = MovementStartSkill(unit, skill);
    if (active == nullptr) return 0;
    const uint32_t sound = StartSound(unit, skill, record);
    int32_t x = 0, y = 0;
    if (!LeapFromStart(unit, &x, &y)) return 0;
    D2COMMON_SetSkillTargetX(active, x);
    D2COMMON_SetSkillTargetY(active, y);
    D2COMMON_Ord10748(active, 0);
    D2COMMON_Ord11031(active, kStoredValue11031);
    PlayStartSound(unit, sound);
    D2COMMON_SetSkillFlags(active, kLeapFlags);
    AttachEndList(unit);
    return 1;
}

}   // namespace

int32_t MRVN_FASTCALL StartClientQuickCastReset(Unit* unit, int32_t skill, int32_t) {
    return ClientSkillEntry(unit, skill, [&](const SkillRecord*) {
        // A unit without a path has no +0x58 either: refused the same way.
        if (unit->path == nullptr || unit->path->clientStartValue == 0) return 0;
        ResetQuickCastState();
        return 1;
    });
}

int32_t MRVN_FASTCALL StartClientLifeCostCheck(Unit* unit, int32_t skill, int32_t level) {
    return ClientSkillEntry(unit, skill, [&](const SkillRecord* record) {
        const int32_t life = D2COMMON_GetUnitStat(unit, kStatLife, 0);
        const int32_t cost = SkillLifeCost(CasterCalc(unit, record->calcs[0], skill, level),
                                           CasterCalc(unit, record->calcs[1], skill, level), life);
        return LifeCostAllowed(cost, life) ? 1 : 0;
    });
}

int32_t MRVN_FASTCALL StartClientChargeSkill(Unit* unit, int32_t skill, int32_t) {
    return ClientSkillEntry(unit, skill, [&](const SkillRecord* record) { return Charge(unit, skill, record); });
}

int32_t MRVN_FASTCALL StartClientLeapSkill(Unit* unit, int32_t skill, int32_t) {
    return ClientSkillEntry(unit, skill, [&](const SkillRecord* record) { return Leap(unit, skill, record); });
}

}   // namespace mrvn
