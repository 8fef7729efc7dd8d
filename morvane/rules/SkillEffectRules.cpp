/*
 * Puts a skill's state on a target for a number of frames given by the host's skill calc.
 * ApplySkillEffect looks up the skill's record and checks its state against the host's state
 * count. It then finds or adds the target's timed stat list for that state, moves the list's end
 * frame and lets the host fill its stats before refreshing the target. SkillEffectRuleHook passes
 * the bridge's values straight to it and widens the 0 or 1 answer. ApplyAltStateSkillState applies
 * the alternate-state skill's record state only when the host's attack check allows it.
 */
#include "morvane/rules/SkillEffectRules.h"

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/SkillIds.h"
#include "morvane/core/ids/StatListFlags.h"
#include "morvane/rules/CombatHitEffects.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/TimedStates.h"

namespace mrvn {
namespace {

// The host routine at this bound offset, given to AddStateList as the end callback of a newly made
// state list.
void* HostStateEndCallback() { return reinterpret_cast<void*>(BoundAddress(acc::D2GAME_Off9F7A0)); }

}   // namespace

int32_t ApplySkillEffect(Unit* target, GameInstance* game, Unit* caster, int32_t skillId, int32_t level) {
    if (target == nullptr || game == nullptr || caster == nullptr) return 0;
    SkillRecord* record = GetSkillRecord(skillId);
    if (record == nullptr) return 0;
    const int32_t state = record->auraState;
    // A negative state is no state either: it would index the host's tables.
    if (state < 0 || state >= GameDataTables()->skillStateCount) return 0;
    // The end frame is the current frame plus the calc's frame count, added as unsigned values so
    // it wraps instead of overflowing. For example, frame 1000 and 250 frames give an end of 1250.
    const int32_t frames = D2COMMON_EvaluateSkillCalc(caster, record->auraLengthCalc, skillId, level);
    const int32_t end = static_cast<int32_t>(game->frame + static_cast<uint32_t>(frames));
    StatList* list = D2COMMON_GetStatListByState(target, state);
    // An existing list for the state is reused, so a recast renews the one list instead of adding
    // a second. A new list is timed, with the end frame and the end callback.
    if (list == nullptr) list = AddStateList(game, target, caster, kStatListTimed, state, end, HostStateEndCallback());
    if (list == nullptr) return 0;
    D2COMMON_Ord11039(target, state, 1);
    // The end is renewed for a found list as well as a new one, so a recast moves a reused list's
    // end to the new frame.
    RenewStateEnd(game, target, list, end);
    MrvnOut_D2GAME_Off448E0(record, caster, list, static_cast<uint32_t>(skillId), static_cast<uint32_t>(level));
    D2COMMON_Ord10418(target);
    // Only player targets get this extra host call after the refresh.
    if (target->type == kUnitPlayer) D2GAME_Off96FA0(game, target);
    return 1;
}

}   // namespace mrvn

using namespace mrvn;

uint32_t MRVN_STDCALL SkillEffectRuleHook(mrvn::Unit* target, mrvn::GameInstance* game, mrvn::Unit* caster,
                                          int32_t skill, int32_t level) {
    // Forwards the values unchanged and widens the 0 or 1 result for the bridge.
    return static_cast<uint32_t>(ApplySkillEffect(target, game, caster, skill, level));
}

int32_t MRVN_FASTCALL mrvn::ApplyAltStateSkillState(GameInstance* game, Unit* target, Unit* caster, int32_t level) {
    // A failed attack check answers 0 before any record lookup. The answer is 1 only when
    // ApplySkillRecordState returns a list.
    if (MrvnOut_D2GAME_CanAttackTarget(caster, target, game) == 0) return 0;
    const SkillRecord* record = GetSkillRecord(kAltStateSkill);
    if (record == nullptr) return 0;
    return ApplySkillRecordState(caster, target, kAltStateSkill, level, record) != nullptr ? 1 : 0;
}
