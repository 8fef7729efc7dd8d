// Skill states on targets: the per-unit callback of area sweeps, auras,
// stacking timed effects, the setup of a summoned unit, and the halving of
// negative resistances against monsters that resist fully.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"
#include "morvane/core/ids/StatIds.h"

namespace mrvn {

// Resistance stats whose negative values are halved against full resistance.
inline constexpr int32_t kHalvedResistStats[] = {kStatDamageResist,    kStatMagicResist, kStatFireResist,
                                                 kStatLightningResist, kStatColdResist,  kStatPoisonResist};
inline constexpr int kFurtherSkillStats = 5;

// What a skill state puts on each target: the first stat and five further
// ones (-1 = none), and a divisor for values shared out between players (0 = none).
#define MRVN_SKILL_STATE_PARAMS_ROWS(X)                                \
    X(skillId, 0x00, int32_t)                                          \
    X(skillLevel, 0x04, int32_t)                                       \
    X(duration, 0x08, int32_t)                                         \
    X(stateId, 0x0C, int32_t)                                          \
    X(statId, 0x10, int32_t)                                           \
    X(furtherStatIds, 0x14, HostArray<int32_t, kFurtherSkillStats>)    \
    X(statValue, 0x28, int32_t)                                        \
    X(furtherStatValues, 0x2C, HostArray<int32_t, kFurtherSkillStats>) \
    X(divisor, 0x40, int32_t)
MRVN_HOST_RECORD(SkillStateParams, 0x44, MRVN_SKILL_STATE_PARAMS_ROWS)

// The record an area sweep hands to ApplySkillStateToTarget with each unit is
// the sweep's own: game, caster, a count (1), and as its parameters the
// SkillStateParams.
using SkillStateCall = AreaRecord;
inline constexpr int32_t kSkillStateCallCount = 1;

// A negative change to one of the six resistances is halved against a
// monster that has 100 or more of it (unless the host's ordinal 11104 marks
// the monster); every other value, target and stat is returned unchanged.
int32_t HalveNegativeResistHook(int32_t value, int32_t statId, Unit* target);

// The state parameters of a skill's aura at a level: the aura length, the
// state given, the six aura stats with their values (a negative stat id is
// stored as none with the value -1) and the divisor. False, with `params`
// untouched, when the first stat id is negative.
bool FillSkillAuraParams(Unit* caster, const SkillRecord* record, int32_t skillId, int32_t skillLevel, int32_t stateId,
                         int32_t divisor, SkillStateParams* params);

// The skill's aura (its record's state, length and six stats) on the target,
// through ApplySkillStateToTarget. Always 1, also when nothing was applied.
int32_t ApplySkillAuraToTarget(GameInstance* game, Unit* caster, Unit* target, int32_t skillId, int32_t skillLevel,
                               int32_t divisor, bool alternateState);

// A stacking effect on the unit: the state's list gets one more step of the
// skill's further stats each time, up to three steps; the expiry is renewed
// every time. 0 without a skill record or list, else 1.
int32_t ApplySkillTimedEffect(GameInstance* game, int32_t skillId, int32_t skillLevel, int32_t stateId,
                              int32_t counterStatId, Unit* unit);

// The setup of a summoned unit: its life from the owner's skill level, its
// stats and granted skills from the skill record, and the owner's pet entry.
void ApplySkillEffectToTarget(const SkillRecord* record, GameInstance* game, Unit* summon, Unit* owner, int32_t skillId,
                              int32_t skillLevel);

// The highest step (0..3) the unit has reached in any of the host's listed states.
int32_t GetHighestStateProgress(Unit* unit);

}   // namespace mrvn

// Entered from host code (value in ebx, stat in edi, target in esi): nothing thrown.
// HalveNegativeResistHook: declared from its bridge row in morvane/binding/Bridges.h.
// An area sweep's callback (handed to the host as its edge,
// MrvnEdge_ApplySkillStateToTarget; own code calls it directly): the skill
// state of the sweep's parameters on one unit; 1 applied, 0 refused.
// Allocates nothing of its own. ApplySkillStateToTarget: declared from its row
// in Bridges.table (HostEdges.h).
