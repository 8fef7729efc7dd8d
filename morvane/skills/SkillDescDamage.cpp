// The seven entries of the skill-description damage table.
#include "morvane/skills/SkillDescDamage.h"

#include <algorithm>
#include <climits>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/rules/CombatDamageApply.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/skills/ElementalEnchant.h"
#include "morvane/skills/SkillDescText.h"

namespace mrvn {
namespace {

// Weight handed to the damage reader by the entries that want the full source range; Source
// divides its weight by the same 128, so 128 adds the whole elemental range and 64 adds half of
// it.
constexpr int32_t kFullSourceWeight = 128;
// StackCount clamps to 0..2, and Stacked uses the count as an index into three per-stack arrays,
// so the descriptor's calc and element arrays must hold three entries.
constexpr int32_t kMaximumStacks = 2;
constexpr int32_t kElementShareOf256 = 75;   // entry 27's share of the elemental range

// The three output pointers travel unchanged from the exported entry to the host writer; nothing
// here reads them.
struct Outputs {
    void* out1;
    void* out2;
    void* out3;
};

struct Range {
    int32_t minimum = 0;
    int32_t maximum = 0;
};

// Sums are built in 64 bits and clamped rather than wrapped: 3000000000 becomes INT32_MAX, and
// -3000000000 becomes INT32_MIN.
int32_t Saturate(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

int32_t Stat(Unit* unit, int32_t stat) { return D2COMMON_GetUnitStat(unit, stat, 0); }

// The percent arrives as int64 because callers add several terms; it is clamped to int32 before
// ScalePercent gets it with the value and a base of 100.
int32_t Percent(int32_t value, int64_t percent) {
    return ScalePercent(value, 100, static_cast<double>(Saturate(percent)));
}

int32_t DescCalc(Unit* unit, int32_t calc, const SkillRecord* skill, int32_t level) {
    return D2COMMON_Ord10435(unit, calc, skill->id, level);
}

// The skill's elemental range in whole points (the host gives 1/256).
Range ElementalRange(Unit* unit, const SkillRecord* skill, int32_t level) {
    // Integer division truncates toward zero, so 383 raw gives 1 point and -383 gives -1.
    return {D2COMMON_Ord10121(unit, skill->id, level, 1) / 256, D2COMMON_Ord11091(unit, skill->id, level, 1) / 256};
}

// Negative ends or types reach the writer as their unsigned bit patterns.
int32_t WriteDamage(Range range, int32_t type, Outputs out) {
    return static_cast<int32_t>(MrvnOut_D2CLIENT_WriteSkillDescDamage(
        static_cast<uint32_t>(range.minimum), static_cast<uint32_t>(range.maximum), static_cast<uint32_t>(type),
        out.out1, out.out2, out.out3));
}

// The damage writer for a range with both ends, else the type alone.
int32_t WriteNonZero(Range range, int32_t type, Outputs out) {
    // When either end is zero, nothing is written and the caller still gets the type, for example
    // the reader's type in Source.
    if (range.minimum == 0 || range.maximum == 0) return type;
    return WriteDamage(range, type, out);
}

int32_t WriteTwoRanges(Range first, Range second, int32_t type, Outputs out) {
    // Both ranges are turned into text first and go out as one line with the flag 1; the host line
    // writer's answer is returned.
    RangeText firstText, secondText;
    AppendRangeText(firstText, first.minimum, first.maximum);
    AppendRangeText(secondText, second.minimum, second.maximum);
    return D2CLIENT_WriteSkillDescLine(firstText.text(), secondText.text(), out.out1, out.out2, out.out3, type, 1);
}

// The weapon range of entries 15 and 16: the damage stats with the added
// damage, the dexterity share and the host's base range, less what the
// wielded weapon's own entries add, scaled by the percent; the maximum at
// least the minimum.
Range WeaponRange(Unit* unit, int32_t baseMinimum, int32_t baseMaximum, int64_t percent, int32_t maximumDexDivisor) {
    const int64_t dexterity = Stat(unit, kStatDexterity);
    const int64_t added = Stat(unit, kStatAddedDamage);
    // A unit without an inventory, or whose wielded weapon CountedWeapon rejects, has nothing
    // subtracted.
    Unit* weapon = unit->inventory != nullptr ? CountedWeapon(D2COMMON_GetWieldedWeapon(unit->inventory)) : nullptr;
    const int64_t ownMinimum = weapon != nullptr ? SumStatEntries(weapon, kStatMinimumDamage) : 0;
    const int64_t ownMaximum = weapon != nullptr ? SumStatEntries(weapon, kStatMaximumDamage) : 0;
    Range range;
    // Worked example with minimum-damage stat 10, added 0, dexterity 100, base minimum 5 and
    // weapon minimum 3: the sum is 10+0+25+5-3 = 37, then Percent applies the given percent.
    range.minimum =
        Percent(Saturate(Stat(unit, kStatMinimumDamage) + added + dexterity / 4 + baseMinimum - ownMinimum), percent);
    range.maximum = Percent(
        Saturate(Stat(unit, kStatMaximumDamage) + added + dexterity / maximumDexDivisor + baseMaximum - ownMaximum),
        percent);
    // Subtracting the weapon's own maximum, or a dexterity divisor of 3 against 4, can leave the
    // maximum below the minimum.
    range.maximum = std::max(range.maximum, range.minimum);
    return range;
}

void HostAdjustments(Unit* unit, Range* range, int32_t type, uint32_t column) {
    // Both host routines change the range in place, in this order; the second sees the first's
    // result.
    D2CLIENT_Off30E30(unit, &range->minimum, &range->maximum, type, column);
    D2CLIENT_Off2F980(unit, &range->minimum, &range->maximum, type);
}

// The first aura stat in the unit's list of the aura state, 0..2; 0 without
// a stat, a state, the state on the unit or its list.
int32_t StackCount(Unit* unit, const SkillRecord* skill) {
    const int32_t stat = skill->auraStats[0];
    const int32_t state = skill->auraState;
    // A negative stat or state id means the skill has none.
    if (stat < 0 || state < 0 || D2COMMON_GetUnitState(unit, state) == 0) return 0;
    StatList* list = D2COMMON_GetStatListByState(unit, state);
    if (list == nullptr) return 0;
    return std::clamp(D2COMMON_GetStatListStat(list, stat, 0), 0, kMaximumStacks);
}

int32_t ElementalBurst(Unit* unit, uint32_t column, const SkillRecord* skill, int32_t level, Outputs out) {
    Range range;
    int32_t type = kDescTypeElemental;
    // The reader fills the base range and may replace the elemental type that type was seeded
    // with.
    D2CLIENT_GetSkillDescDamage(unit, &range.minimum, &range.maximum, &type, 0, 0, column, kFullSourceWeight, 0);
    const ElementalRanges own = OwnElementalDamage(unit);
    const Range e = ElementalRange(unit, skill, level);
    const int64_t fireMastery = Stat(unit, kStatFirePercent);
    const int64_t coldMastery = Stat(unit, kStatColdPercent);
    const int64_t lightningMastery = Stat(unit, kStatLightningPercent);
    int64_t calc[3];
    // calc[0], calc[1] and calc[2] are added to the fire, cold and lightning masteries in bound.
    for (int i = 0; i < 3; ++i) calc[i] = D2COMMON_EvaluateSkillCalc(unit, skill->calcs[i], skill->id, level);

    auto bound = [&](int32_t reader, int32_t fire, int32_t cold, int32_t lightning, int32_t elemental) {
        // Each own element counts once plus its percent, for example fire 10 with calc 20 and
        // mastery 30 gives 10 + Percent(10, 50). The skill's elemental range counts three times
        // plus one share per mastery.
        const int64_t sum = int64_t{reader} + fire + Percent(fire, calc[0] + fireMastery) + cold +
                            Percent(cold, calc[1] + coldMastery) + lightning +
                            Percent(lightning, calc[2] + lightningMastery) + 3 * int64_t{elemental} +
                            Percent(elemental, fireMastery) + Percent(elemental, coldMastery) +
                            Percent(elemental, lightningMastery);
        return Saturate(sum);
    };
    range.minimum = bound(range.minimum, own.fireMinimum, own.coldMinimum, own.lightningMinimum, e.minimum);
    range.maximum = bound(range.maximum, own.fireMaximum, own.coldMaximum, own.lightningMaximum, e.maximum);
    // Either end at zero returns the reader's type unwritten, while a written line always carries
    // the elemental type.
    if (range.minimum == 0 || range.maximum == 0) return type;
    return WriteDamage(range, kDescTypeElemental, out);
}

int32_t WeaponDamage(Unit* unit, uint32_t column, const SkillRecord* skill, int32_t level, Outputs out) {
    const SkillDescRecord* desc = SkillDescRecordOf(GameDataTables(), skill);
    // Without a descriptor, nothing is written.
    if (desc == nullptr) return kDescTypePhysical;
    int32_t percent = DescCalc(unit, desc->calc, skill, level);
    int32_t baseMinimum = 0, baseMaximum = 0;
    // The host routine may change percent as well as filling the base range, so total is summed
    // only after it.
    D2COMMON_Ord10323(unit, &baseMinimum, &baseMaximum, &percent);
    const int64_t total = int64_t{percent} + 100 + D2CLIENT_Off2FB50();
    Range range = WeaponRange(unit, baseMinimum, baseMaximum, total, 4);
    HostAdjustments(unit, &range, kDescTypePhysical, column);
    return WriteDamage(range, kDescTypePhysical, out);
}

int32_t WeaponAndFire(Unit* unit, uint32_t column, const SkillRecord* skill, int32_t level, Outputs out) {
    const SkillDescRecord* desc = SkillDescRecordOf(GameDataTables(), skill);
    if (desc == nullptr) return kDescTypePhysical;
    // Here the host value seeds the weapon percent, and the descriptor's calc goes into the fire
    // percent instead.
    int32_t percent = D2CLIENT_Off2FB50();
    int32_t baseMinimum = 0, baseMaximum = 0;
    D2COMMON_Ord10323(unit, &baseMinimum, &baseMaximum, &percent);
    Range first = WeaponRange(unit, baseMinimum, baseMaximum, int64_t{percent} + 100, 3);
    const int64_t firePercent = 100 + int64_t{Stat(unit, kStatFirePercent)} + DescCalc(unit, desc->calc, skill, level);
    // The fire range scales the weapon range before HostAdjustments touches it. For example,
    // 40..60 with fire stat 25 and calc 15 gives firePercent 140.
    const Range second{Percent(first.minimum, firePercent), Percent(first.maximum, firePercent)};
    HostAdjustments(unit, &first, kDescTypePhysical, column);
    return WriteTwoRanges(first, second, kDescTypePhysical, out);
}

int32_t Stacked(Unit* unit, uint32_t column, const SkillRecord* skill, int32_t level, Outputs out) {
    const SkillDescRecord* desc = SkillDescRecordOf(GameDataTables(), skill);
    if (desc == nullptr) return 0;
    const int32_t stacks = StackCount(unit, skill);
    // A calc of 50 with two stacks gives 150, so the reader is asked for a threefold percent.
    const int64_t percent = int64_t{DescCalc(unit, desc->calc, skill, level)} * (stacks + 1);
    Range range;
    int32_t type = 0;
    D2CLIENT_GetSkillDescDamage(unit, &range.minimum, &range.maximum, &type, Saturate(percent), 0, column,
                                kFullSourceWeight, 0);
    // stacks, 0..2, picks that stack's extra minimum and maximum calcs and, below, its element
    // code.
    range.minimum = Saturate(int64_t{range.minimum} + DescCalc(unit, desc->minimumCalcs[stacks], skill, level));
    range.maximum = Saturate(int64_t{range.maximum} + DescCalc(unit, desc->maximumCalcs[stacks], skill, level));
    // Any positive percent makes the line elemental. Otherwise the stack's element code decides,
    // falling back to the reader's type.
    type = percent > 0 ? kDescTypeElemental : DescDamageType(desc->elements[stacks], type);
    return WriteNonZero(range, type, out);
}

int32_t Source(Unit* unit, uint32_t column, const SkillRecord* skill, int32_t level, Outputs out) {
    const int32_t weight = skill->sourceDamageWeight;
    Range range;
    int32_t type = 0;
    D2CLIENT_GetSkillDescDamage(unit, &range.minimum, &range.maximum, &type, 0, 0, column, weight, 0);
    // A weight of 0 adds no elemental share. A weight of 64 with an elemental range of 10..20 adds
    // 5..10.
    if (weight != 0) {
        const Range e = ElementalRange(unit, skill, level);
        range.minimum = Saturate(int64_t{range.minimum} + int64_t{weight} * e.minimum / 128);
        range.maximum = Saturate(int64_t{range.maximum} + int64_t{weight} * e.maximum / 128);
    }
    type = DescDamageType(skill->elementType, type);
    return WriteNonZero(range, type, out);
}

int32_t WeaponAndElement(Unit* unit, uint32_t column, const SkillRecord* skill, int32_t level, Outputs out) {
    Range weapon;
    int32_t type = 0;
    D2CLIENT_GetSkillDescDamage(unit, &weapon.minimum, &weapon.maximum, &type, 0, 0, column, kFullSourceWeight, 0);
    // The raw values are scaled by 75/256 without the whole-point division, so raw 2560 becomes
    // 750.
    const Range element{Saturate(int64_t{D2COMMON_Ord10121(unit, skill->id, level, 1)} * kElementShareOf256 / 256),
                        Saturate(int64_t{D2COMMON_Ord11091(unit, skill->id, level, 1)} * kElementShareOf256 / 256)};
    return WriteTwoRanges(weapon, element, type, out);
}

int32_t SkillRange(Unit* unit, uint32_t column, const SkillRecord* skill, int32_t level, Outputs out) {
    // The reader receives pointers that already hold these whole-point values, with the skill's
    // own source weight.
    Range range{D2COMMON_Ord10567(unit, skill->id, level, 0) / 256, D2COMMON_Ord10297(unit, skill->id, level, 0) / 256};
    int32_t type = 0;
    D2CLIENT_GetSkillDescDamage(unit, &range.minimum, &range.maximum, &type, 0, 0, column, skill->sourceDamageWeight,
                                0);
    return WriteNonZero(range, type, out);
}

using Describe = int32_t (*)(Unit*, uint32_t, const SkillRecord*, int32_t, Outputs);

// Every entry: null values answer 0.
int32_t DescribeEntry(Describe describe, Unit* unit, uint32_t column, const SkillRecord* skill, int32_t level,
                      Outputs out) {
    // The null checks of all seven entries sit here, so a describe function may dereference both
    // unit and skill.
    if (unit == nullptr || skill == nullptr) return 0;
    return describe(unit, column, skill, level, out);
}

}   // namespace

// Codes 3 and 4 give the same type. Any unlisted code, 0 included, keeps the type the reader
// reported.
int32_t DescDamageType(uint8_t elementCode, int32_t readerType) {
    switch (elementCode) {
        case 1: return 1;
        case 2: return 9;
        case 5: return 2;
        case 3:
        case 4: return 3;
        default: return readerType;
    }
}

// Each exported entry packs its three output pointers into Outputs and routes through
// DescribeEntry, so every entry has the same null handling.
int32_t MRVN_FASTCALL DescribeElementalBurstDamage(Unit* unit, uint32_t column, SkillRecord* skill, int32_t level,
                                                   void* out1, void* out2, void* out3) {
    return DescribeEntry(&ElementalBurst, unit, column, skill, level, {out1, out2, out3});
}

int32_t MRVN_FASTCALL DescribeWeaponDamage(Unit* unit, uint32_t column, SkillRecord* skill, int32_t level, void* out1,
                                           void* out2, void* out3) {
    return DescribeEntry(&WeaponDamage, unit, column, skill, level, {out1, out2, out3});
}

int32_t MRVN_FASTCALL DescribeWeaponAndFireDamage(Unit* unit, uint32_t column, SkillRecord* skill, int32_t level,
                                                  void* out1, void* out2, void* out3) {
    return DescribeEntry(&WeaponAndFire, unit, column, skill, level, {out1, out2, out3});
}

int32_t MRVN_FASTCALL DescribeStackedDamage(Unit* unit, uint32_t column, SkillRecord* skill, int32_t level, void* out1,
                                            void* out2, void* out3) {
    return DescribeEntry(&Stacked, unit, column, skill, level, {out1, out2, out3});
}

int32_t MRVN_FASTCALL DescribeSourceDamage(Unit* unit, uint32_t column, SkillRecord* skill, int32_t level, void* out1,
                                           void* out2, void* out3) {
    return DescribeEntry(&Source, unit, column, skill, level, {out1, out2, out3});
}

int32_t MRVN_FASTCALL DescribeWeaponAndElementDamage(Unit* unit, uint32_t column, SkillRecord* skill, int32_t level,
                                                     void* out1, void* out2, void* out3) {
    return DescribeEntry(&WeaponAndElement, unit, column, skill, level, {out1, out2, out3});
}

// Like the others, this answers the describe function's result, which is the written line's code
// or a bare type when nothing was written.
int32_t MRVN_FASTCALL DescribeSkillRangeDamage(Unit* unit, uint32_t column, SkillRecord* skill, int32_t level,
                                               void* out1, void* out2, void* out3) {
    return DescribeEntry(&SkillRange, unit, column, skill, level, {out1, out2, out3});
}

}   // namespace mrvn
