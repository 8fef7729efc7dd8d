// The hooks on the host's event paths: the skills that a stat or an item
// grants, started from slots of the host's per-unit table, and the monster
// modifiers' events.
#include <cstdint>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/FunctionTables.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StatListFlags.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/core/ids/TimedEventKinds.h"
#include "morvane/core/ids/UnitEventTypes.h"
#include "morvane/events/UnitSkillEvents.h"
#include "morvane/rules/SkillTableRules.h"
#include "morvane/rules/SkillUseRules.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/TimedEvents.h"

namespace mrvn {
namespace {

// ---- the skill a stat grants ------------------------------------------------------------

constexpr uint32_t kSkillFlagHostFollowUp = 0x40;
constexpr uint16_t kNoStartFunction = 0xFFFF;
// The start table ends where the do table begins (D2Game+0x107338 to +0x1074A8).
constexpr uint16_t kSkillStartFunctions = (0x1074A8 - 0x107338) / kTableEntryBytes;

// The start function of the record's number; null for none (0, 0xFFFF, past
// the table or an empty entry).
SkillFunction* StartFunctionOf(const SkillRecord* record) {
    const auto number = static_cast<uint16_t>(record->startFunction);
    if (number == 0 || number == kNoStartFunction || number >= kSkillStartFunctions) return nullptr;
    return (&MRVN_HOST_VARIABLE(D2GAME_SkillStartFunctionTable))[number];
}

// Whether state 54 on the unit holds back the follow-ups of a skill started
// from an item (a skill that a stat grants has no such test).
enum class FollowUpGate { kNone, kState54 };

// False when the slot's host value is to run instead.
bool StartGrantedSkill(GameInstance* game, Unit* unit, int32_t a, int32_t skill, FollowUpGate gate) {
    const SkillRecord* record = AcceptedSkillRecord(skill);
    const DataTables* tables = GameDataTables();
    // A negative state is no state below the bound: the host value decides it,
    // and no state query is made with a negative id.
    if (record == nullptr || tables == nullptr || record->auraState < 0 || record->auraState >= tables->skillStateCount)
        return false;
    // Without a game the host value runs, with the values it was given.
    if (game == nullptr || unit == nullptr || MrvnOut_D2GAME_IsUnitDead(unit) != 0) return false;
    const int32_t level = D2COMMON_GetUnitStat(unit, kStatItemGrantedSkill, skill);
    if (level <= 0) return false;

    SkillFunction* start = D2COMMON_GetUnitState(unit, record->auraState) != 0 ? nullptr : StartFunctionOf(record);
    if (start != nullptr) start(game, unit, skill, level);
    // State 54 is read after the start function ran, and only where it decides.
    const bool followsUp = start == nullptr || static_cast<int8_t>(record->flagsByte5) < 0;
    if (followsUp && (gate == FollowUpGate::kNone || D2COMMON_GetUnitState(unit, kStateUninterruptible) == 0))
        ScheduleSkillUseFollowUps(unit, game, skill, level, 1, 1, 0);
    if ((record->flags & kSkillFlagHostFollowUp) != 0)
        MrvnOut_D2GAME_OffA3120(static_cast<uint32_t>(skill), static_cast<uint32_t>(a), game, unit,
                                static_cast<uint32_t>(level), 0);
    return true;
}

// ---- the monster modifiers' events ----------------------------------------------------------

constexpr int32_t kModifierEventKinds = static_cast<int32_t>(kMonsterModEvents);

// State 86 on the monster for one frame, its end through the host's callback.
void StartModifierFrame(GameInstance* game, Unit* unit) {
    const uint32_t next = game->frame + 1;
    StatList* list = D2COMMON_AllocStatList(game->memoryPool, kStatListTimed, next, unit->type, unit->unitId);
    if (list == nullptr) return;
    ScheduleUnitEvent(game, unit, kTimedEventStateEnd, static_cast<int32_t>(next), nullptr, kStateBurstMark, 0);
    D2COMMON_SetStatListState(list, kStateBurstMark);
    D2COMMON_SetStatListCallback(list, reinterpret_cast<void*>(BoundAddress(acc::D2GAME_Off38E60)));
    D2COMMON_AttachStatList(unit, list, 1);
    D2COMMON_SetUnitState(unit, kStateBurstMark, 1);
}

void RunModifierEvents(GameInstance* game, Unit* unit, Unit* other, int32_t type) {
    if (unit == nullptr || unit->type != kUnitMonster) return;
    const MonsterData* monster = MonsterDataOf(unit);
    if (monster == nullptr || monster->modifierIds[0] == 0) return;
    if (game == nullptr || type < 0 || type >= kModifierEventKinds) return;
    const int32_t unique = (monster->flags & kMonsterFlagUnique) != 0 ? 1 : 0;
    if (type == kUnitEventType4) {
        if (D2COMMON_GetUnitState(unit, kStateBurstMark) != 0) return;
        StartModifierFrame(game, unit);
    }
    // A modifier byte indexes the host's table as the host's own call did:
    // the table's length is not known, so it is bounded only by the byte.
    MonsterModEventFunction* const* table = &MRVN_HOST_VARIABLE(D2GAME_MonsterModEventTable);
    Unit* subject = type == kUnitEventHit ? other : unit;
    for (int i = 0; i < kMonsterModifierSlots; ++i) {
        const uint8_t modifier = monster->modifierIds[i];
        MonsterModEventFunction* event = table[MonsterModEventEntry(modifier, static_cast<uint32_t>(type))];
        if (event != nullptr) event(game, subject, modifier, unique);
    }
}

}   // namespace

void MRVN_FASTCALL StartStatGrantedSkill(GameInstance* game, Unit* unit, int32_t a, int32_t skill) {
    if (!StartGrantedSkill(game, unit, a, skill, FollowUpGate::kNone)) D2GAME_OffA37D0(game, unit, a, skill);
}

void MRVN_FASTCALL StartItemGrantedSkill(GameInstance* game, Unit* unit, int32_t a, int32_t skill) {
    if (!StartGrantedSkill(game, unit, a, skill, FollowUpGate::kState54)) D2GAME_OffA37D0(game, unit, a, skill);
}

void MRVN_FASTCALL MonsterModEventHook(GameInstance* game, Unit* unit, Unit* other, int32_t type) {
    RunModifierEvents(game, unit, other, type);
}

}   // namespace mrvn
