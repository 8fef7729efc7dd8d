// The damage of a skill hit, a skill's calc with no unit, a stat effect
// scaled by unit type, and what a player's weapons add to their own ranges
// and pierce (the stat entries of the weapon itself, counted out again).
#include <algorithm>
#include <climits>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/rules/CombatDamage.h"
#include "morvane/rules/CombatDamageApply.h"
#include "morvane/rules/CombatHit.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {
namespace {

constexpr int32_t kWeaponItemType = 45;
constexpr int32_t kRightHand = 4;
constexpr int32_t kLeftHand = 5;
constexpr uint32_t kSkillHitDamageFlags = 3;
constexpr int kStatEntryCapacity = 64;

int32_t Clamp64(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

int32_t Stat(Unit* unit, int32_t stat) { return D2COMMON_GetUnitStat(unit, stat, 0); }

// A stat id handed over by the host: one the stat table holds, or none.
int32_t StatOrZero(Unit* unit, int32_t stat) {
    return unit != nullptr && stat >= 0 && GetItemStatCostRecord(stat) != nullptr ? Stat(unit, stat) : 0;
}

// One bound of a skill hit in 1/256 points: the unit's damage stat with the
// added damage and the host's additions, less the weapon's own entries,
// plus the dexterity share.
int64_t SkillHitBound(Unit* attacker, Unit* weapon, int32_t stat, int32_t added, int64_t dexterityShare) {
    const int64_t points = static_cast<int64_t>(Stat(attacker, stat)) + Stat(attacker, kStatAddedDamage) + added -
                           (weapon != nullptr ? SumStatEntries(weapon, stat) : 0);
    return points * 256 + dexterityShare;
}

}   // namespace

int32_t SumStatEntries(Unit* unit, int32_t stat) {
    if (unit == nullptr) return 0;
    StatEntry entries[kStatEntryCapacity];
    const int32_t count = std::clamp(D2COMMON_Ord10702(unit, stat, entries, kStatEntryCapacity), 0, kStatEntryCapacity);
    int64_t sum = 0;
    for (int32_t i = 0; i < count; ++i) sum += entries[i].value;
    return Clamp64(sum);
}

Unit* CountedWeapon(Unit* item) {
    if (item == nullptr || D2COMMON_CheckItemType(item, kWeaponItemType) == 0) return nullptr;
    if (D2COMMON_Ord11006(item) == 0 || D2COMMON_Ord11160(item, 0) == 0) return nullptr;
    return item;
}

int32_t OffHandPierceShare(Unit* attacker) {
    if (attacker == nullptr || attacker->type != kUnitPlayer || attacker->inventory == nullptr) return 0;
    if (D2COMMON_Ord10747(attacker) == 0) return 0;
    Inventory* inventory = attacker->inventory;
    Unit* weapon = D2COMMON_GetWieldedWeapon(inventory);
    if (weapon != nullptr && weapon == D2GAME_Off372C0(attacker)) {
        const ItemData* data = ItemDataOf(weapon);
        const bool inRightHand = data != nullptr && data->bodyLocation == kRightHand;
        weapon = D2COMMON_GetEquippedItem(inventory, inRightHand ? kLeftHand : kRightHand);
    }
    Unit* counted = CountedWeapon(weapon);
    return counted != nullptr ? SumStatEntries(counted, kStatPierce) : 0;
}

uint32_t ComputeSkillHitDamage(GameInstance* game, DamageRecord* damage, Unit* target, int32_t skill, int32_t level,
                               Unit* attacker) {
    if (damage == nullptr || attacker == nullptr) return 0;
    MrvnOut_D2GAME_Off922A0(attacker, damage);
    damage->flags |= kSkillHitDamageFlags;
    const int64_t dexterity = Stat(attacker, kStatDexterity);
    int32_t addMinimum = 0, addMaximum = 0, percent = damage->damagePercent;
    D2COMMON_Ord10323(attacker, &addMinimum, &addMaximum, &percent);
    int64_t total = static_cast<int64_t>(percent) + 100;
    Unit* weapon =
        attacker->inventory != nullptr ? CountedWeapon(D2COMMON_GetWieldedWeapon(attacker->inventory)) : nullptr;
    const int64_t minimum = SkillHitBound(attacker, weapon, kStatMinimumDamage, addMinimum, dexterity * 256 / 4);
    const int64_t maximum = SkillHitBound(attacker, weapon, kStatMaximumDamage, addMaximum, dexterity * 256 / 3);
    if (target != nullptr) {
        if (D2COMMON_Ord10239(target) != 0) total += Stat(attacker, kStatPercentOn10239);
        if (D2COMMON_Ord10255(target) != 0) total += Stat(attacker, kStatPercentOn10255);
    }
    const double factor = static_cast<double>(Clamp64(total));
    const int32_t low = ScalePercent(Clamp64(minimum), 100, factor);
    const int32_t high = ScalePercent(Clamp64(maximum), 100, factor);
    const int64_t span = high > low ? static_cast<int64_t>(high) - low : 1;
    damage->physical = Clamp64(low + static_cast<int64_t>(NextUnitRandom(attacker)) % span);
    ApplyConditionalDamageBonus(damage, attacker, nullptr);
    D2GAME_AddWeaponDamage(game, attacker, target, damage, 1, 128);
    MrvnOut_D2GAME_AddSkillDamage(static_cast<uint32_t>(skill), attacker, damage, static_cast<uint32_t>(level));
    return MrvnOut_D2GAME_Off91E30(attacker, damage);
}

int32_t EvaluateSkillCalcNoUnit(const SkillRecord* record, int32_t skillId, int32_t level) {
    if (record == nullptr) return 0;
    return D2COMMON_EvaluateSkillCalc(nullptr, record->calcs[1], skillId, level);
}

int32_t ScaleStatEffectByUnitType(int32_t statA, Unit* unit, int32_t statB, int32_t statC, int32_t x, int32_t y,
                                  int32_t d) {
    const int64_t scale = unit != nullptr && unit->type == kUnitMonster ? 16 : 256;
    const int64_t f = static_cast<int64_t>(StatOrZero(unit, statA)) * scale;
    if (f < 8) return d;
    const int64_t g = static_cast<int64_t>(StatOrZero(unit, statB)) * scale;
    const int64_t s = statC == -1 ? 0 : StatOrZero(unit, statC);
    // The host's scaling routine is named here with six values (x + s, f, the
    // unit, g, y + s, d), but its call layout takes four: the first four go.
    static_cast<void>(y);
    return static_cast<int32_t>(MrvnOut_D2GAME_OffDBED0(static_cast<uint32_t>(Clamp64(x + s)),
                                                        static_cast<uint32_t>(Clamp64(f)), unit,
                                                        static_cast<uint32_t>(Clamp64(g))));
}

}   // namespace mrvn

using mrvn::Unit;

// Entered through inbound bridges; a fault answers the row's fallback= (Bridges.table).
extern "C" uint32_t MRVN_STDCALL ComputeSkillHitDamage(mrvn::GameInstance* game, mrvn::DamageRecord* damage,
                                                       mrvn::Unit* target, int32_t skill, int32_t level,
                                                       mrvn::Unit* attacker) {
    return mrvn::ComputeSkillHitDamage(game, damage, target, skill, level, attacker);
}
extern "C" uint32_t MRVN_STDCALL EvaluateSkillCalcNoUnit(mrvn::SkillRecord* record, int32_t skillId, int32_t level,
                                                         uint32_t) {
    return static_cast<uint32_t>(mrvn::EvaluateSkillCalcNoUnit(record, skillId, level));
}
extern "C" int32_t MRVN_STDCALL ScaleStatEffectByUnitType(int32_t statA, mrvn::Unit* unit, int32_t statB, int32_t statC,
                                                          int32_t x, int32_t y, int32_t d) {
    return mrvn::ScaleStatEffectByUnitType(statA, unit, statB, statC, x, y, d);
}
