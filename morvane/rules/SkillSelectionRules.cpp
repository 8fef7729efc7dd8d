/*
 * Rules about which skill a unit holds. SelectLeftSkillIfUsable asks the host for a use code and
 * prepares the skill on the left side unless that code is 2 or 7. ClearSkillStatesOnSwitch clears
 * the states of self-running left and right skills, runs the host's switch routine and then
 * refreshes the unit. KeepStateListForSkillSet and ResetUnitForSkillSet both depend on
 * ActiveSkillLeavesTheSet, which tests the active skill's id against header set 4, so their steps
 * run only for skills outside that set.
 */
#include "morvane/rules/SkillSelectionRules.h"

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/functions/SkillUse.h"
#include "morvane/shared/HeaderTables.h"

namespace mrvn {
namespace {

// The header set whose member skills keep their state list and are not reset on a skill-set
// change.
constexpr int kKeptSkillSet = 4;
constexpr int32_t kSideLeft = 1;
constexpr int32_t kCodeRefused2 = 2;
constexpr int32_t kCodeRefused7 = 7;

// The skill is looked up again in the host's records by its id, and only a skill that runs by
// itself has its state cleared. A missing skill or record does nothing.
void ClearIfSelfRunning(Unit* unit, const UnitSkill* skill) {
    if (skill == nullptr || skill->record == nullptr) return;
    const SkillRecord* record = HostSkillRecord(skill->record->id);
    if (RunsByItself(record)) ClearSelfRunningSkillState(unit, record);
}

}   // namespace

bool ActiveSkillLeavesTheSet(Unit* unit) {
    const UnitSkill* active = unit != nullptr ? D2COMMON_GetUnitActiveSkill(unit) : nullptr;
    // No unit, no active skill or no record counts as staying in the set, so nothing is freed or
    // reset.
    if (active == nullptr || active->record == nullptr) return false;
    // The id is the record's first 16-bit field.
    return !IsInHeaderSet(kKeptSkillSet, static_cast<int16_t>(active->record->id));
}

int32_t MRVN_STDCALL SelectLeftSkillIfUsable(Unit* unit, int32_t skillId, int32_t ownerId) {
    // Ordinal 10787 is asked about the answer of ordinal 10708. Only codes 2 and 7 stop the
    // selection, and the code is returned either way.
    const int32_t code = D2COMMON_Ord10787(unit, D2COMMON_Ord10708(unit, skillId, ownerId));
    if (code == kCodeRefused2 || code == kCodeRefused7) return code;
    PrepareUnitSkillUse(unit, kSideLeft, skillId, ownerId);
    return code;
}

uint32_t ClearSkillStatesOnSwitch(Unit* unit, uint32_t value) {
    if (unit != nullptr) {
        ClearIfSelfRunning(unit, D2COMMON_GetLeftSkill(unit));
        ClearIfSelfRunning(unit, D2COMMON_GetRightSkill(unit));
    }
    // The host's switch routine runs even for a null unit, after any clearing. The refresh runs
    // only for a real unit.
    const uint32_t result = MrvnOut_D2GAME_OffA1280(unit, value);
    if (unit != nullptr) D2COMMON_Ord10418(unit);
    return result;
}

}   // namespace mrvn

using namespace mrvn;

uint32_t MRVN_STDCALL ClearSkillStatesOnSwitch(mrvn::Unit* unit, uint32_t value) {
    // The global stdcall entry for the inbound bridge, forwarding to the namespaced version
    // unchanged.
    return mrvn::ClearSkillStatesOnSwitch(unit, value);
}

void MRVN_STDCALL mrvn::KeepStateListForSkillSet(Unit* unit, StatList* list) {
    if (list != nullptr && ActiveSkillLeavesTheSet(unit)) D2COMMON_FreeStatList(list);
}

int32_t MRVN_STDCALL mrvn::ResetUnitForSkillSet(Unit* unit) {
    return ActiveSkillLeavesTheSet(unit) ? D2COMMON_Ord10993(unit) : 0;
}

// Passes the value straight to ordinal 10029 and returns its answer.
uint32_t MRVN_STDCALL mrvn::RedirectToD2CommonOrd10029(uint32_t value) { return D2COMMON_Ord10029(value); }
