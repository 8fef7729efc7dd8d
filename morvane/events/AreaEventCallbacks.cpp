// The area callbacks that run unit events; their parameter blocks come from
// the skill that started the sweep, and each checks the sweep's record, its
// parameters and the unit before use.
#include "morvane/events/AreaEventCallbacks.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/core/ids/SkillIds.h"
#include "morvane/events/UnitEventSeam.h"
#include "morvane/rules/CombatAreaCallbacks.h"
#include "morvane/rules/CombatHit.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {
namespace {

// Handed to PrepareSkillDamage as the source weight for every unit a weapon area hit reaches.
constexpr int32_t kWeaponHitWeight = 128;   // the full source weight (not confirmed against the host)

int32_t EventHit(AreaRecord* sweep, Unit* unit) {
    Unit* caster = sweep->caster;
    // The caster's path target is left out of the events, with 0 instead of the 1 that every other
    // case returns.
    if (unit == PathTargetOf(caster)) return 0;
    auto* damage = static_cast<DamageRecord*>(sweep->parameters);
    // A missing record, or one without kHitLanded (such as the all-zero record AreaDamage leaves
    // for a player), runs nothing on this unit.
    if (damage == nullptr || (damage->hitFlags & kHitLanded) == 0) return 1;
    D2GAME_OffA1210(sweep, unit);
    // The life fraction event runs before the bleeding wound event, both with the same record and
    // the sweep's caster.
    RunLifeFractionEvent(sweep->game, caster, unit, damage, kLifeFractionKey);
    RunBleedingWoundEvent(sweep->game, caster, unit, damage, kBleedingWoundKey);
    return 1;
}

int32_t WeaponHit(AreaRecord* sweep, Unit* unit) {
    const auto* params = static_cast<const AreaWeaponHitParams*>(sweep->parameters);
    Unit* caster = sweep->caster;
    GameInstance* game = sweep->game;
    if (params == nullptr || caster == nullptr) return 1;
    DamageRecord damage{};
    damage.flags = static_cast<uint32_t>(params->flags);
    damage.hitFlags = static_cast<uint32_t>(params->hitFlags);
    // Params that already carry the landed bit skip the roll. Otherwise a roll of 0 misses and the
    // unit is skipped, and any other result is ORed into hitFlags.
    if ((damage.hitFlags & kHitLanded) == 0) {
        const int32_t hit = RollHitChance(caster, unit, params->attackBonus, false);
        if (hit == 0) return 1;
        damage.hitFlags |= static_cast<uint32_t>(hit);
    }
    // Weapon damage is added only for a nonzero percent; the skill damage is prepared either way.
    if (params->weaponPercent != 0) D2GAME_AddWeaponDamage(game, caster, unit, &damage, 0, params->weaponPercent);
    MrvnOut_D2GAME_PrepareSkillDamage(caster, kWeaponHitWeight, &damage, game, unit);
    // Integer division truncates toward zero: 7 becomes 1 and -7 becomes -1.
    damage.townClearedAmountA /= 4;
    damage.townClearedAmountB /= 4;
    damage.reducibleLengthB = 0;
    MrvnOut_D2GAME_DealDamage(caster, &damage, game, unit);
    const uint32_t* table = &MRVN_HOST_VARIABLE(D2GAME_UnitEventFunctionTable);
    uint32_t excluded[std::size(kWeaponHitExcludedEntries)];
    // The excluded entries become the host table's words at those indices, and
    // RunCasterSkillEvents receives those words rather than the indices.
    for (size_t i = 0; i < std::size(kWeaponHitExcludedEntries); ++i) excluded[i] = table[kWeaponHitExcludedEntries[i]];
    // The caster's area damage skill is passed as excluded too, so this hit does not run its
    // events.
    const int32_t excludedSkills[] = {kAreaDamageSkill};
    RunCasterSkillEvents(caster, game, unit, &damage, excluded, excludedSkills);
    return 1;
}

}   // namespace
}   // namespace mrvn

using namespace mrvn;

// A missing record or unit goes on to the next unit.
int32_t MRVN_STDCALL mrvn::AreaEventHitCallback(AreaRecord* sweep, Unit* unit) {
    return sweep == nullptr || unit == nullptr ? 1 : EventHit(sweep, unit);
}

int32_t MRVN_STDCALL mrvn::AreaWeaponHitCallback(AreaRecord* sweep, Unit* unit) {
    if (sweep == nullptr || unit == nullptr) return 1;
    return WeaponHit(sweep, unit);
}
