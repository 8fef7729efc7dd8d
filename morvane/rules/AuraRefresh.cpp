// The aura refresh: a slot of the host's per-unit table that restarts a unit's
// aura skills (skill records with flag 0x20) after the host changed them.
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/TimedEventKinds.h"
#include "morvane/functions/SkillUse.h"
#include "morvane/rules/PlayerUnitSlots.h"
#include "morvane/rules/SkillUseRules.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {
namespace {

constexpr char kSkillsSource[] = "..\\Source\\D2Game\\SKILLS\\Skills";
constexpr int32_t kSkillIdLine = 3259;
constexpr uint32_t kSkillFlagAura = 0x20;
constexpr int32_t kBothAuras = -1;
constexpr int32_t kAuraEventUnbound = -1;   // +0x14 of the kind-8 events removed when the right side is idle
constexpr uint32_t kAuraRoutineValue = 8;   // what D2GAME_Off8E900 is handed

struct Aura {
    int32_t id;
    const SkillRecord* record;
    UnitSkill* entry;
};

// The entry's skill when its record is an aura; id 0 and no record otherwise.
Aura AuraOf(UnitSkill* entry) {
    if (entry == nullptr) return {};
    const int32_t id = D2COMMON_GetSkillId(entry, kSkillsSource, kSkillIdLine);
    const SkillRecord* record = GetSkillRecord(id);
    if (record == nullptr || (record->flags & kSkillFlagAura) == 0) return {};
    return {id, record, entry};
}

void StartAura(GameInstance* game, Unit* unit, int32_t skill, int32_t level, uint32_t flag) {
    ScheduleSkillUseFollowUps(unit, game, skill, level, 1, 0, 0);
    MrvnOut_D2GAME_Off9F3B0(static_cast<uint32_t>(skill), game, unit, static_cast<uint32_t>(level), flag);
}

bool IsStateBelowCount(int32_t state) {
    const DataTables* tables = GameDataTables();
    return tables != nullptr && state >= 0 && state < tables->skillStateCount;
}

void RemoveUnboundAuraEvents(GameInstance* game, Unit* unit) {
    for (TimedEvent* event = unit->timedEvents; event != nullptr;) {
        TimedEvent* next = event->next;   // read before the host unlinks and frees it
        if (event->kind == kTimedEventSkillUpdate && event->parameter1 == kAuraEventUnbound)
            MrvnOut_D2GAME_RemoveTimedEvent(event, game);
        event = next;
    }
}

// The right aura runs when the unit lives; the left one then only gives up its
// state, or runs itself when the right one does not.
void RefreshBoth(GameInstance* game, Unit* unit) {
    const bool alive = MrvnOut_D2GAME_IsUnitDead(unit) == 0;
    bool rightRuns = false;
    if (const Aura right = AuraOf(D2COMMON_GetRightSkill(unit)); right.record != nullptr && alive) {
        StartAura(game, unit, right.id, D2COMMON_GetSkillLevel(unit, right.entry, 1), 1);
        rightRuns = true;
    }
    if (const Aura left = AuraOf(D2COMMON_GetLeftSkill(unit)); left.record != nullptr && alive) {
        if (!rightRuns) {
            StartAura(game, unit, left.id, D2COMMON_GetSkillLevel(unit, left.entry, 1), 1);
            return;
        }
        // A state past the host's count is not the host's to switch.
        if (IsStateBelowCount(left.record->auraState)) D2COMMON_SetUnitState(unit, left.record->auraState, 0);
    }
    if (!rightRuns) RemoveUnboundAuraEvents(game, unit);
}

// The skill restarts from the state list it left (its skill as stat 350,
// its level as stat 351) when the unit still has the skill; otherwise the
// host takes it.
void RefreshOne(GameInstance* game, Unit* unit, int32_t skill) {
    const SkillRecord* record = GetSkillRecord(skill);
    StatList* list = nullptr;
    if (record != nullptr && IsStateBelowCount(record->auraState) &&
        D2COMMON_GetUnitState(unit, record->auraState) != 0)
        list = D2COMMON_GetStatListByState(unit, record->auraState);
    if (list != nullptr && D2COMMON_GetStatListStat(list, kStatStateSkill, 0) == skill &&
        D2COMMON_GetUnitSkill(unit, skill, kAnyOwner) != nullptr) {
        StartAura(game, unit, skill, D2COMMON_GetStatListStat(list, kStatStateSkillLevel, 0), 0);
        return;
    }
    MrvnOut_D2GAME_Off8E900(unit, static_cast<uint32_t>(skill), game, kAuraRoutineValue);
}

}   // namespace

void MRVN_FASTCALL RefreshUnitAuraSkills(GameInstance* game, Unit* unit, int32_t skill) {
    if (game == nullptr || unit == nullptr) return;
    if (skill == kBothAuras)
        RefreshBoth(game, unit);
    else if (skill > 0)
        RefreshOne(game, unit, skill);
}

}   // namespace mrvn
