// Timed states: a state with its own stat list on a unit, shortened by the
// target's resistances, limited in number when it is a curse, refreshed in
// place when the same skill casts it again.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// Built by callers on their stack, the host's among them (its record is
// handed over in eax at the calls the mod takes over).
#define MRVN_TIMED_STATE_PARAMS_ROWS(X) \
    X(caster, 0x00, Unit*)              \
    X(target, 0x04, Unit*)              \
    X(skillId, 0x08, int32_t)           \
    X(skillLevel, 0x0C, int32_t)        \
    X(duration, 0x10, int32_t)          \
    X(statId, 0x14, int32_t)            \
    X(statValue, 0x18, int32_t)         \
    X(stateId, 0x1C, int32_t)           \
    X(endCallback, 0x20, void*)
MRVN_HOST_RECORD(TimedStateParams, 36, MRVN_TIMED_STATE_PARAMS_ROWS)

// Puts the state on the target: the list it now carries (a refreshed one or
// a new one), or null when the state is refused. A duration of 0 never ends.
StatList* ApplyTimedState(const TimedStateParams& params);
// The state of a skill's record (its duration, its first stat and its target
// state, each from the record's calculations at that level) put by the
// caster on the target, as ApplyTimedState answers.
StatList* ApplySkillRecordState(Unit* caster, Unit* target, int32_t skill, int32_t level, const SkillRecord* record);

}   // namespace mrvn

// Entered from host code (patched calls, the record in eax): nothing thrown,
// 0 for a null record or a refusal.
// ApplyTimedState: declared from its bridge row in morvane/binding/Bridges.h.
