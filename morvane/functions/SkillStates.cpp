#include "morvane/functions/SkillStates.h"

#include "morvane/binding/HostCatalogue.h"

namespace mrvn {

namespace {

constexpr int32_t kFullResistance = 100;

bool IsHalvedResistStat(int32_t statId) {
    for (int32_t stat : kHalvedResistStats)
        if (stat == statId) return true;
    return false;
}

}  // namespace

int32_t HalveNegativeResistHook(int32_t value, int32_t statId, Unit* target) {
    if (target == nullptr || value > 0 || !IsHalvedResistStat(statId) || target->type == kUnitPlayer) return value;
    if (D2COMMON_Ord11104(target) != 0) return value;
    if (D2COMMON_GetUnitStat(target, statId, 0) < kFullResistance) return value;
    return value / 2;
}

}  // namespace mrvn

extern "C" uint32_t MRVN_STDCALL HalveNegativeResistHook(uint32_t value, uint32_t statId, uint32_t target) noexcept {
    try {
        return static_cast<uint32_t>(mrvn::HalveNegativeResistHook(
            static_cast<int32_t>(value), static_cast<int32_t>(statId),
            reinterpret_cast<mrvn::Unit*>(static_cast<uintptr_t>(target))));
    } catch (...) {
        return value;
    }
}
