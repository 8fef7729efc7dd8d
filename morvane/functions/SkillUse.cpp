/*
 * Sets a unit's right or left skill and keeps skills that run by themselves in step with the
 * hands. PrepareUnitSkillUse drops kStateDroppedOnChange, looks up the chosen skill on the unit,
 * puts it in the side's hand and sends the value D2COMMON_Ord10537 writes to the player's client.
 * If the leaving skill runs by itself, it is then stopped: its state list is freed and its pending
 * skill-update events are removed. After that, the new skill and the other hand's skill are
 * started when they run by themselves. HostSkillRecord and RunsByItself are the shared look-ups
 * for both halves, and the stdcall export only forwards.
 */
#include "morvane/functions/SkillUse.h"

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/core/ids/TimedEventKinds.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {

namespace {

constexpr int32_t kSkillChangingNothing = 5;
constexpr int32_t kAnySkillParameter = -1;

// -1 stands for a skill without a record and is passed on to HostSkillRecord as it is.
int32_t SkillIdOf(const UnitSkill* skill) { return skill->record != nullptr ? skill->record->id : -1; }

// The skill that leaves the hand: its state's list goes, and its pending events.
void StopSkill(Unit* unit, const SkillRecord* record) {
    ClearSelfRunningSkillState(unit, record);
    GameInstance* game = unit->game;
    for (TimedEvent* event = unit->timedEvents; event != nullptr;) {
        TimedEvent* next = event->next;   // read before the host unlinks it
        // Only skill-update events whose first parameter is -1 are removed, whichever skill queued
        // them; every other event stays.
        if (event->kind == kTimedEventSkillUpdate && event->parameter1 == kAnySkillParameter)
            MrvnOut_D2GAME_RemoveTimedEvent(event, game);
        event = next;
    }
}

// The first value of the host's start routine is taken to be the host's
// data-table block, what the host's own routine holds when it answers skill 5
// (not confirmed against the host).
void StartSkill(Unit* unit, int32_t skillId) {
    MrvnOut_D2GAME_OffA1D10(GameDataTables(), unit, unit->game, static_cast<uint32_t>(skillId));
}

}   // namespace

// Nothing is touched when the record's aura state has no state record. Otherwise the state's stat
// list, if any, is detached before it is freed, and the state is cleared even when there was no
// list.
void ClearSelfRunningSkillState(Unit* unit, const SkillRecord* record) {
    if (unit == nullptr || record == nullptr) return;
    const int32_t state = record->auraState;
    if (StateRecordAt(GameDataTables(), state) == nullptr) return;
    if (StatList* list = D2COMMON_GetStatListByState(unit, state)) {
        D2COMMON_DetachStatList(list);
        D2COMMON_FreeStatList(list);
    }
    D2COMMON_SetUnitState(unit, state, 0);
}

// The leaving skill is read before SetRightSkill or SetLeftSkill overwrites it, so it can still be
// stopped afterwards. The other hand is restarted after the stop because StopSkill removes every
// -1 skill-update event, which may include events the other hand's skill queued.
uint32_t PrepareUnitSkillUse(Unit* unit, int32_t side, int32_t skillId, int32_t ownerId) {
    // Skill 5 returns before the null check, so a null unit also gets the host word here.
    if (skillId == kSkillChangingNothing) return HostWord(GameDataTables());
    if (unit == nullptr) return 0;
    // The state is dropped even when the next step then refuses the skill.
    if (D2COMMON_GetUnitState(unit, kStateDroppedOnChange) != 0) RemoveUnitState(unit, kStateDroppedOnChange);
    UnitSkill* chosen = D2COMMON_Ord10708(unit, skillId, ownerId);
    // A skill the unit does not have leaves both hands unchanged.
    if (chosen == nullptr) return 0;
    UnitSkill* leaving = nullptr;
    UnitSkill* other = nullptr;
    if (side == kSideRight) {
        leaving = D2COMMON_GetRightSkill(unit);
        other = D2COMMON_GetLeftSkill(unit);
        D2COMMON_SetRightSkill(unit, skillId, ownerId);
    } else {
        leaving = D2COMMON_GetLeftSkill(unit);
        other = D2COMMON_GetRightSkill(unit);
        D2COMMON_SetLeftSkill(unit, skillId, ownerId);
    }
    int32_t value = -1;
    // value starts at -1 and reaches the client as -1 if D2COMMON_Ord10537 does not write it.
    D2COMMON_Ord10537(chosen, &value, 0, 0, 0);
    if (const PlayerData* player = PlayerDataOf(unit); player != nullptr)
        D2GAME_Off8B710(player->client, side, skillId, value);
    if (leaving != nullptr) {
        const SkillRecord* record = HostSkillRecord(SkillIdOf(leaving));
        if (RunsByItself(record)) StopSkill(unit, record);
    }
    // Example: self-running A in the right hand is replaced by self-running B while self-running C
    // is in the left hand. A is stopped, then B and C are both started.
    if (RunsByItself(HostSkillRecord(skillId))) StartSkill(unit, skillId);
    if (other != nullptr && RunsByItself(HostSkillRecord(SkillIdOf(other)))) StartSkill(unit, SkillIdOf(other));
    return 1;
}

const SkillRecord* HostSkillRecord(int32_t skillId) {
    // The host's look-up answers a 32-bit word, which is widened through uintptr_t before it
    // becomes a pointer.
    return reinterpret_cast<const SkillRecord*>(
        static_cast<uintptr_t>(MrvnOut_D2GAME_Off1420(static_cast<uint32_t>(skillId))));
}

bool RunsByItself(const SkillRecord* record) { return record != nullptr && (record->flags & kSkillRunsByItself) != 0; }

}   // namespace mrvn

uint32_t MRVN_STDCALL PrepareUnitSkillUse(mrvn::Unit* unit, int32_t side, int32_t skillId, int32_t ownerId) {
    return mrvn::PrepareUnitSkillUse(unit, side, skillId, ownerId);
}
