// Scaled values of the common module; see ValueRules.h.
#include "morvane/rules/ValueRules.h"

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/rules/AreaModifiers.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/HeaderTables.h"

namespace mrvn {
namespace {

// Handed to ScaleValue as its divisor, with the stat as factor.
constexpr uint32_t kPercentDivisor = 100;

// The scaled value, or nothing when the rule does not apply.
bool ScaledByValueScaleStat(Unit* unit, int32_t kind, int32_t value, int32_t* scaled) {
    // Only kind 3 with a unit is scaled; a zero stat also declines, so the host routine answers.
    if (unit == nullptr || kind != kScaledValueKind) return false;
    const int32_t factor = D2COMMON_GetUnitStat(unit, kStatValueScale, 0);
    if (factor == 0) return false;
    // ScaleValue(factor, divisor, value) in eax, ecx, edx.
    *scaled = static_cast<int32_t>(
        MrvnOut_D2COMMON_ScaleValue(static_cast<uint32_t>(factor), kPercentDivisor, static_cast<uint32_t>(value)));
    return true;
}

}   // namespace

// Both entries share the scaling and differ only in the host routine they fall back to, which gets
// unit, kind and value unchanged.
int32_t ScaleByValueScaleStatCommon(Unit* unit, int32_t kind, int32_t value) {
    int32_t scaled = 0;
    if (ScaledByValueScaleStat(unit, kind, value, &scaled)) return scaled;
    return static_cast<int32_t>(
        MrvnOut_D2COMMON_Off4F870(unit, static_cast<uint32_t>(kind), static_cast<uint32_t>(value)));
}

int32_t ScaleByValueScaleStatCommon2(Unit* unit, int32_t kind, int32_t value) {
    int32_t scaled = 0;
    if (ScaledByValueScaleStat(unit, kind, value, &scaled)) return scaled;
    return static_cast<int32_t>(
        MrvnOut_D2COMMON_Off6AB20(unit, static_cast<uint32_t>(kind), static_cast<uint32_t>(value)));
}

int32_t AdjustValueForMapLevels(int32_t level, int32_t x, int32_t y, GameInstance* game) {
    // The host's value is always computed first, even when the corrupted zone then replaces it
    // with 85.
    const int32_t value = D2COMMON_Ord10894(level, x, y);
    // In a map level a null game returns the host's value without the modifier.
    if (IsMapLevel(level)) return game == nullptr ? value : value + GetAreaModifierParam(game, kAreaModifierLevelBonus);
    // The zone index picks a group only through the bounded look-up (0, none, has no levels).
    if (game != nullptr && IsLevelInGroup(game->corruptedZoneIndex, level)) return kCorruptedZoneLevelValue;
    return value;
}

}   // namespace mrvn

// The last two stack values are taken only to match the bridge and are not read.
extern "C" int32_t MRVN_STDCALL ScaleByValueScaleStatCommon(mrvn::Unit* unit, int32_t kind, int32_t value, uint32_t,
                                                            uint32_t) {
    return mrvn::ScaleByValueScaleStatCommon(unit, kind, value);
}
extern "C" int32_t MRVN_STDCALL ScaleByValueScaleStatCommon2(mrvn::Unit* unit, int32_t kind, int32_t value, uint32_t,
                                                             uint32_t) {
    return mrvn::ScaleByValueScaleStatCommon2(unit, kind, value);
}
extern "C" uint32_t MRVN_STDCALL AdjustValueForMapLevels(int32_t level, int32_t x, int32_t y,
                                                         mrvn::GameInstance* game) {
    return static_cast<uint32_t>(mrvn::AdjustValueForMapLevels(level, x, y, game));
}
