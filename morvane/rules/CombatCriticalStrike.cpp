// Critical strikes: three chances in turn, each drawn from the attacker's
// seed, and the x1.5 damage bonus they give.
#include <algorithm>
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/rules/CombatHit.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {
namespace {

constexpr int32_t kChanceCap = 75;
constexpr int32_t kCriticalStrikeMode = 2;

// A chance that is not positive takes no draw. The seed handed to the host's
// routine is the attacker's pair at unit +0x20: not confirmed against the host.
bool RollBelow(Unit* attacker, int32_t chance, int64_t cap) {
    if (chance <= 0) return false;
    const int64_t below = std::min<int64_t>(chance, cap);
    const int32_t roll = static_cast<int32_t>(MrvnOut_D2GAME_SeedRandomBetween(&attacker->seedLow, 0, 100));
    return roll < below;
}

int32_t ApplyCriticalBonus(DamageRecord* damage) {
    damage->hitFlags |= kHitCritical;
    damage->physical = ScalePercent(damage->physical, 100, 150.0);
    return 1;
}

}   // namespace

bool RollCriticalStrike(Unit* target, Unit* attacker) {
    if (attacker == nullptr) return false;
    if (target != nullptr &&
        RollBelow(attacker, D2COMMON_Ord10804(0, attacker, attacker, target, 0, kCriticalStrikeMode), kChanceCap))
        return true;
    if (RollBelow(attacker, D2COMMON_GetUnitStat(attacker, kStatCriticalStrike, 0), kChanceCap)) return true;
    const int32_t deadly = D2COMMON_GetUnitStat(attacker, kStatDeadlyStrike, 0);
    if (deadly <= 0) return false;
    return RollBelow(attacker, deadly,
                     static_cast<int64_t>(D2COMMON_GetUnitStat(attacker, kStatDeadlyStrikeCap, 0)) + kChanceCap);
}

int32_t ApplyConditionalDamageBonus(DamageRecord* damage, Unit* attacker, Unit* target) {
    if (damage == nullptr || attacker == nullptr) return 0;
    if (RollCriticalStrike(target, attacker)) ApplyCriticalBonus(damage);
    return 1;
}

int32_t ApplyDeadlyStrikeDamageBonus(DamageRecord* damage, Unit* attacker) {
    if (damage == nullptr || attacker == nullptr) return 0;
    if (D2COMMON_GetUnitStat(attacker, kStatDeadlyStrike, 0) != 0) ApplyCriticalBonus(damage);
    return 1;
}

}   // namespace mrvn

// Entered through inbound bridges; a fault answers the row's fallback= (Bridges.table).
extern "C" uint32_t MRVN_STDCALL ApplyConditionalDamageBonus(mrvn::DamageRecord* damage, mrvn::Unit* attacker,
                                                             mrvn::Unit* target) {
    return static_cast<uint32_t>(mrvn::ApplyConditionalDamageBonus(damage, attacker, target));
}
extern "C" uint32_t MRVN_STDCALL ApplyDeadlyStrikeDamageBonus(mrvn::DamageRecord* damage, mrvn::Unit* attacker) {
    return static_cast<uint32_t>(mrvn::ApplyDeadlyStrikeDamageBonus(damage, attacker));
}
extern "C" uint32_t MRVN_STDCALL SwapArgumentsCheck(mrvn::Unit* a, mrvn::Unit* b) {
    return mrvn::RollCriticalStrike(b, a) ? 1 : 0;
}
uint32_t MRVN_STDCALL mrvn::ReturnZeroHook(uint32_t /*unused*/) { return 0; }
