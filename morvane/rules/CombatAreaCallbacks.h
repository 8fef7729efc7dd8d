// The per-unit callbacks that area skills hand to the host's radius sweep,
// and the chained burst that marks the units it hits for another burst. Each
// callback gets the sweep's record and one unit and returns 1 to go on; each
// runs per unit swept and allocates nothing. The callbacks that run unit
// events are in morvane/events/AreaEventCallbacks.h.
#pragma once
#include <cstdint>
#include <type_traits>

#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

inline constexpr uint32_t kAreaSweepFilter = 0x8583;

// Runs one area callback at the sweep's edge: a missing record or unit, or
// anything thrown, goes on to the next unit.
template <int32_t (*Callback)(AreaRecord*, Unit*)>
int32_t AtEdge(AreaRecord* sweep, Unit* unit) noexcept {
    try {
        if (sweep == nullptr || unit == nullptr) return 1;
        return Callback(sweep, unit);
    } catch (...) {
        return 1;
    }
}

// The chained burst's numbers at chain count k: its radius (the skill's
// range calc less k, at least 2) and its length (the record's value less 15
// per chain, at least 0).
int32_t ChainedBurstRadius(int32_t rangeCalc, int32_t chainCount);
int32_t ChainedBurstLength(int32_t recordValue, int32_t chainCount);

// The elements of a burst from the caster's own elemental damage (its stats
// less what its enchant states add), each through the host's percent routine
// at the caster's element percent plus calc 1 (fire), 2 (cold) or 3
// (lightning); then the skill's damage is added and its physical part moved
// into the three elements.
void FillElementalBurst(Unit* caster, int32_t skill, int32_t level, const SkillRecord* record, DamageRecord* damage);

}   // namespace mrvn

extern "C" {
// Area callbacks (entered from the host's sweep; nothing thrown).
int32_t MRVN_STDCALL AreaHostHitCallback(mrvn::AreaRecord* sweep, mrvn::Unit* unit) noexcept;
static_assert(std::is_convertible_v<decltype(&AreaHostHitCallback), mrvn::AreaCallback*>);
int32_t MRVN_STDCALL AreaSkillHitCallback(mrvn::AreaRecord* sweep, mrvn::Unit* unit) noexcept;
static_assert(std::is_convertible_v<decltype(&AreaSkillHitCallback), mrvn::AreaCallback*>);
int32_t MRVN_STDCALL AreaBurstMarkCallback(mrvn::AreaRecord* sweep, mrvn::Unit* unit) noexcept;
static_assert(std::is_convertible_v<decltype(&AreaBurstMarkCallback), mrvn::AreaCallback*>);
int32_t MRVN_STDCALL AreaDamageOrHealCallback(mrvn::AreaRecord* sweep, mrvn::Unit* unit) noexcept;
static_assert(std::is_convertible_v<decltype(&AreaDamageOrHealCallback), mrvn::AreaCallback*>);

// A timed event (kind 7) on the burst's centre unit: the handle of the
// caster's kept type and id (KeepUnitKey) as value 1, the chain count as
// value 2; a caster gone by then sets off nothing.
// ChainedBurstSkillCallback: declared from its row in Bridges.table (HostEdges.h).
}
