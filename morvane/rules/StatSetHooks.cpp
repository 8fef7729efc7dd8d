// Rules applied where the host sets or adds a stat: the update of worn items
// when a player's stats change, curse resistance, the town cap, the life
// floor, the source skill of a set, five-sixths of some bonuses, and the
// forwards that only check their inputs.
#include <algorithm>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/rules/StatRules.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/ItemFunctions.h"

namespace mrvn {

namespace {

constexpr int32_t kCurseResistanceCap = 75;
// A resistance above 75 scales the curse with a fixed 25 instead of 100 - r. Resistance 40 uses
// 60, resistance 90 uses 25, not 10.
constexpr double kCappedCurseShare = 25.0;
constexpr int32_t kTownCap = 30;
// Item types tested by IsGuardedItemChange: the changed item must be of the first type, and its
// holder item must not be of the second.
constexpr int32_t kItemTypeGuarded = 58;
constexpr int32_t kItemTypeUnguarded = 45;

bool IsGuardedItemStat(int32_t stat) {
    for (int32_t guarded : {21, 22, 23, 24, 159, 160})
        if (stat == guarded) return true;
    return false;
}

// A guarded item's damage stats do not change while it is held by an item
// not of type 45.
bool IsGuardedItemChange(StatList* list, uint32_t key, Unit* unit) {
    if (unit == nullptr || unit->type != kUnitItem || !IsGuardedItemStat(StatIdOfKey(key))) return false;
    // The change is guarded only on an item-owned list of an item of type 58.
    if (list == nullptr || list->ownerType != kUnitItem || D2COMMON_CheckItemType(unit, kItemTypeGuarded) == 0)
        return false;
    Unit* holder = unit->statList != nullptr ? unit->statList->ownerUnit : nullptr;
    // A holder that is null or is not an item leaves the change allowed.
    return holder != nullptr && holder->type == kUnitItem && D2COMMON_CheckItemType(holder, kItemTypeUnguarded) == 0;
}

// Tells the player's client the new count of counted worn items for every
// worn item that shows it.
void UpdateWornItems(Unit* owner) {
    const PlayerData* data = PlayerDataOf(owner);
    if (data == nullptr || data->client == nullptr || owner->inventory == nullptr) return;
    // The count is computed once and sent unchanged to every qualifying item.
    const int32_t n = GetStatValueOverride(owner->statList, StatKey(kStatWornCountedItems, 0),
                                           GetItemStatCostRecord(kStatWornCountedItems));
    for (Unit* item = D2COMMON_GetFirstInventoryItem(owner->inventory); item != nullptr;
         item = D2COMMON_GetNextInventoryItem(item)) {
        // Items off the body, or whose update stat with ops is 0 or less, are skipped.
        if (GetActiveBodyLocation(item) == 0 || GetStatWithOps(item->statList, StatKey(kStatWornItemUpdate, 0)) <= 0)
            continue;
        MrvnOut_D2GAME_SendUnitStatUpdate(item, 0, data->client, 1, kStatWornItemUpdate, static_cast<uint32_t>(n));
    }
}

int32_t OnStatValueSet(StatList* list, uint32_t key, int32_t value, Unit* unit) {
    // Both host calls run before the guard test, so a guarded change still passes through them;
    // only the returned value becomes 0.
    const int32_t r = D2COMMON_Off39CE0(value, unit);
    MrvnOut_D2COMMON_Off38940(static_cast<uint32_t>(r), key, static_cast<uint32_t>(value), unit, list);
    if (IsGuardedItemChange(list, key, unit)) return 0;
    Unit* owner = MainListOwner(list);
    // Every set on a list owned by a player resends the worn-item count.
    if (owner != nullptr && owner->type == kUnitPlayer) UpdateWornItems(owner);
    return r;
}

int32_t ResistedCurseValue(StatList* list, int32_t stat, int32_t value) {
    Unit* owner = list->ownerUnit;
    if (owner == nullptr) return value;
    // The curse scaling applies only when the host's ordinal accepts the list's state.
    if (D2COMMON_Ord10033(list->stateId) != 0) {
        const int32_t r = D2COMMON_GetUnitStat(owner, kStatCurseValueResistance, 0);
        if (r > kCurseResistanceCap)
            value = ScalePercent(value, 100, kCappedCurseShare);
        else if (r != 0)
            value = ScalePercent(value, 100, 100.0 - r);
    }
    if (list->stateId == kStateDrainingLife && stat == kStatFasterCastRate) {
        const int32_t current = D2COMMON_GetUnitStat(owner, kStatFasterCastRate, 0);
        // The added value is raised so the stat cannot go below 0: current 20 with value -35
        // becomes -20.
        if (static_cast<int64_t>(current) + value < 0) value = SaturatedInt32(-static_cast<int64_t>(current));
    }
    return value;
}

int32_t TownCappedStat(Unit* unit, int32_t stat, int32_t layer) {
    const int32_t v = D2COMMON_GetUnitStat(unit, stat, layer);
    // Values of 30 or less, or units outside a town-area level, keep their value. Above the cap,
    // the town-cap state's list gives the value, else 30; e.g. 45 in town without that state gives
    // 30.
    if (v <= kTownCap || !IsUnitInLevelWithTownArea(unit)) return v;
    StatList* capped = D2COMMON_GetStatListByState(unit, kStateTownCap);
    return capped != nullptr ? D2COMMON_GetStatListStat(capped, stat, layer) : kTownCap;
}

// A set of life is skipped while both the new and the current life stay at or
// above the floor share of the maximum.
bool LifeSetIsSkipped(Unit* unit, int32_t value) {
    // The maximum is at least 1, so the ratios below never divide by zero.
    const double maximum = std::max(D2COMMON_GetUnitStat(unit, kStatMaxLife, 0), 1);
    const double floor = (100 - D2COMMON_GetUnitStat(unit, kStatLifeFloorPercent, 0)) / 100.0;
    const int32_t current = D2COMMON_GetUnitStat(unit, kStatLife, 0);
    // With a floor percent of 30 the floor is 0.7. At a maximum of 1000 and current life 900, a
    // set to 800 is skipped and a set to 600 goes through.
    return value / maximum >= floor && current / maximum >= floor;
}

}   // namespace

}   // namespace mrvn

using namespace mrvn;

int32_t MRVN_FASTCALL mrvn::OnStatValueSetHook(StatList* list, uint32_t key, int32_t value, Unit* unit) {
    return OnStatValueSet(list, key, value, unit);
}

int32_t MRVN_STDCALL mrvn::ApplyCurseResistanceHook(StatList* list, int32_t stat, int32_t value, int32_t layer) {
    // A null list sets nothing and returns 0.
    if (list == nullptr) return 0;
    return D2COMMON_SetStatListStat(list, stat, ResistedCurseValue(list, stat, value), layer);
}

int32_t MRVN_STDCALL mrvn::CapStatInTownArea(Unit* unit, int32_t stat, int32_t layer) {
    return unit != nullptr ? TownCappedStat(unit, stat, layer) : 0;
}

void MRVN_STDCALL mrvn::SetLifeWithFloorHook(Unit* unit, int32_t stat, int32_t value, int32_t layer) {
    if (unit == nullptr) return;
    if (stat == kStatLife && LifeSetIsSkipped(unit, value)) return;
    D2COMMON_SetUnitStat(unit, stat, value, layer);
}

extern "C" uint32_t MRVN_STDCALL SetStatWithSourceSkill(mrvn::StatList* list, int32_t stat, int32_t value,
                                                        int32_t layer, int32_t skill) {
    auto* target = list;
    if (target == nullptr) return 0;
    // The skill value is stored under kStatStateSkillLevel at layer 0 before the requested stat is
    // set.
    D2COMMON_SetStatListStat(target, kStatStateSkillLevel, skill, 0);
    return static_cast<uint32_t>(D2COMMON_SetStatListStat(target, stat, value, layer));
}

int32_t MRVN_STDCALL mrvn::AddStatFiveSixthsHook(StatList* list, int32_t stat, int32_t value, int32_t layer) {
    if (list == nullptr) return 0;
    return D2COMMON_AddStatListStat(list, stat, FiveSixths(value), layer);
}

void MRVN_STDCALL mrvn::SetStatFiveSixthsHook(Unit* unit, int32_t stat, int32_t value, int32_t layer) {
    if (unit != nullptr) D2COMMON_SetUnitStat(unit, stat, FiveSixths(value), layer);
}

int32_t MRVN_STDCALL mrvn::AddStatToUnitListHook(Unit* unit, int32_t stat, int32_t value, int32_t layer) {
    if (unit == nullptr || unit->statList == nullptr) return 0;
    return D2COMMON_AddStatListStat(unit->statList, stat, value, layer);
}

extern "C" uint32_t MRVN_STDCALL ForwardStatListCall(mrvn::Unit* unit, int32_t stat, uint32_t value, int32_t layer) {
    auto* owner = unit;
    // A negative stat id or a zero value is refused; the value is passed on as signed.
    if (owner == nullptr || owner->statList == nullptr || stat < 0 || value == 0) return 0;
    return static_cast<uint32_t>(D2COMMON_Ord10245(owner->statList, stat, static_cast<int32_t>(value), layer));
}

void MRVN_STDCALL mrvn::ApplyListedStatsHook(StatList* target, StatGrantRecord* record) {
    if (record == nullptr || record->grants == nullptr) return;
    // Grants are applied in table order; grantCount bounds the walk.
    for (uint16_t i = 0; i < record->grantCount; ++i) {
        const StatGrant& grant = record->grants[i];
        D2COMMON_Ord10245(target, grant.statId, grant.value, grant.layer);
    }
}
