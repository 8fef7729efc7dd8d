/*
 * Picks a target for a skill around a point. SkillTargetSearch puts a TargetSearch record on its
 * own stack and hands it, with PickNearestTargetCallback, to the host's radius sweep. The radius
 * for that sweep comes from TargetSearchRadius. For each candidate, the callback either records
 * the unit whose id matches the preferred id or keeps the closest unit seen so far. When the sweep
 * returns, the preferred unit wins over the nearest one. SkillTargetSearchHook is the host's entry
 * point; it drops the two values it does not read.
 */
#include "morvane/rules/SkillTargetSearch.h"

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {

int32_t TargetSearchRadius(Unit* unit) {
    const int32_t reach = D2COMMON_Ord11133(unit);
    const Unit* owner = GetOwnerUnit(unit, true);
    if (owner != nullptr && owner->type == kUnitMonster) return reach + 3;
    // Integer halving for a player owner: a reach of 7 gives 7 + 3 + 2 = 12, and a reach of 10
    // gives 10 + 5 + 2 = 17.
    if (owner != nullptr && owner->type == kUnitPlayer) return reach + reach / 2 + 2;
    return reach + 2;
}

Unit* SkillTargetSearch(uint32_t flags, int32_t preferredId, GameInstance* game, Unit* unit, int32_t x, int32_t y) {
    // The distance starts at INT32_MAX, so the first candidate with a smaller squared distance
    // becomes the nearest. Both id fields get the same value.
    TargetSearch search{nullptr, INT32_MAX, nullptr, preferredId, preferredId};
    // The ninth value, which the rule leaves out, is 0.
    MrvnOut_D2GAME_ForEachUnitInRadius(game, unit, static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                                       static_cast<uint32_t>(TargetSearchRadius(unit)), flags | kTargetSearchFilter,
                                       reinterpret_cast<const void*>(&MrvnEdge_PickNearestTargetCallback), &search, 0);
    // A preferred unit is returned even when it lies farther away than the nearest one. The result
    // is null when the sweep recorded neither.
    return search.preferred != nullptr ? search.preferred : search.nearest;
}

}   // namespace mrvn

using namespace mrvn;

int32_t MRVN_STDCALL mrvn::PickNearestTargetCallback(AreaRecord* sweep, Unit* candidate) {
    // Returns 1 even for missing data, so that a bad candidate does not end the sweep early.
    if (sweep == nullptr || candidate == nullptr || sweep->parameters == nullptr) return 1;
    auto* search = static_cast<TargetSearch*>(sweep->parameters);
    Unit* unit = sweep->caster;
    if (unit == nullptr || unit->path == nullptr || candidate->path == nullptr) return 1;
    // A preferred match returns before the distance test, so it never takes part in the nearest
    // comparison.
    if (candidate->unitId == search->preferredId) {
        search->preferred = candidate;
        return 1;
    }
    int32_t ux = 0, uy = 0, cx = 0, cy = 0;
    GetUnitPosition(unit, &ux, &uy);
    GetUnitPosition(candidate, &cx, &cy);
    const int32_t distance = SquaredDistance(ux, uy, cx, cy);
    // The comparison is strict, so on equal distances the candidate the sweep met first stays the
    // nearest.
    if (distance < search->smallestDistance) {
        search->smallestDistance = distance;
        search->nearest = candidate;
    }
    return 1;
}

mrvn::Unit* MRVN_STDCALL SkillTargetSearchHook(uint32_t flags, int32_t preferredId, uint32_t, uint32_t,
                                               mrvn::GameInstance* game, mrvn::Unit* unit, int32_t x, int32_t y) {
    return SkillTargetSearch(flags, preferredId, game, unit, x, y);
}
