// The two hooks in the host's skill-description code: a damage range scaled
// by a bonus (D2Client+0x3313C) and a description calc added to a value
// (D2Client+0x30394), both new calls reached through inbound bridges.
#include <algorithm>
#include <climits>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/skills/SkillDescDamage.h"

namespace {

using mrvn::kStateSecondSkillDamageBonus;
using mrvn::kStateSkillDamageBonus;
using mrvn::SkillRecord;
using mrvn::Unit;

constexpr int32_t kBonusMode = 1;

int32_t Saturate(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// value x percent / 100, truncated; a product past 64 bits is far past the
// int32 range and only its sign matters.
int64_t ScaleTruncated(int64_t value, int64_t percent) {
    int64_t product = 0;
    if (__builtin_mul_overflow(value, percent, &product)) return (value < 0) != (percent < 0) ? INT64_MIN : INT64_MAX;
    return product / 100;
}

int64_t RangeBonus(Unit* unit, uint32_t x, uint32_t c, int32_t d) {
    int64_t bonus = d;
    if (unit == nullptr) return bonus;
    if (D2COMMON_GetUnitState(unit, kStateSkillDamageBonus) != 0 ||
        D2COMMON_GetUnitState(unit, kStateSecondSkillDamageBonus) != 0) {
        // The host's four values (unit, x, c, 1) laid onto the row's six as
        // the other callers lay theirs (0, unit, unit, other, value, mode);
        // not confirmed against the host.
        bonus += D2COMMON_Ord10804(0, unit, unit, mrvn::FromHostWord<Unit>(x), static_cast<int32_t>(c), kBonusMode);
    }
    return bonus;
}

}   // namespace

extern "C" uint32_t MRVN_STDCALL ScaleSkillDamageRange(int32_t* minimum, int32_t* maximum, int32_t a, int32_t b,
                                                       uint32_t x, uint32_t c, int32_t d, mrvn::Unit* unit) {
    auto* low = minimum;
    auto* high = maximum;
    if (low == nullptr || high == nullptr) return 0;
    // Both ends are written together, after everything that can fail: a
    // failure (the edge answers 0) leaves the host's range as it was.
    const int64_t bonus = RangeBonus(unit, x, c, d);
    const int64_t percentA = a;
    const int64_t percentB = b;
    const int32_t newLow = Saturate(ScaleTruncated(*low, bonus + percentA + 100));
    const int32_t newHigh = Saturate(ScaleTruncated(*high, percentB + percentA + 100 + bonus));
    *low = newLow;
    *high = std::max(newHigh, newLow);
    return 0;
}

extern "C" uint32_t MRVN_STDCALL EvalSkillDescCalc(mrvn::Unit* unit, mrvn::SkillRecord* skill, int32_t level,
                                                   uint32_t value) {
    auto* record = skill;
    const mrvn::SkillDescRecord* desc = mrvn::SkillDescRecordOf(mrvn::GameDataTables(), record);
    if (desc == nullptr) return value;
    const int32_t calc = D2COMMON_Ord10435(unit, desc->calc, record->id, level);
    return static_cast<uint32_t>(Saturate(int64_t{static_cast<int32_t>(value)} + calc));
}
