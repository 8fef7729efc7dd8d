// The world's skills: skill lists with base and bonus levels, the active,
// right and left skills, a skill's flags and stored target, and skill calcs
// answered from a per-(skill, calc) table.
#include <cstdio>
#include <cstdlib>

#include "morvane/binding/HostCatalogue.h"
#include "tests/morvane/support/SimWorld.h"

namespace mrvn::testing {

// Throws std::logic_error unless the skill table exists and 0 <= skillId < skillCount. The bonus
// is kept apart from the entry's own level, so a skill given with base 5 and bonus 3 reads 5
// without the bonus and 8 with it.
UnitSkill* World::GiveSkill(Unit* unit, int32_t skillId, int32_t baseLevel, int32_t bonus, int32_t ownerId) {
    if (tables_->skills == nullptr || skillId < 0 || skillId >= tables_->skillCount)
        throw std::logic_error("GiveSkill: the skill table (MakeSkillRecords) does not hold skill " +
                               std::to_string(skillId));
    SkillRecord* record = &tables_->skills[skillId];
    // find matches entries by record->id, so the record must carry its own index.
    record->id = skillId;
    UnitSkill* entry = AddUnitSkill(unit, record);
    entry->level = baseLevel;
    entry->ownerId = ownerId;
    // Keyed by entry, the bonus outlives a later AssignSkill, which changes only entry->level:
    // re-levelled to 9, the bonus-3 skill reads 12.
    skillBonus_[entry] = bonus;
    return entry;
}

// Null when no right skill was ever set; SetRightSkill may also have stored null when its look-up
// failed.
UnitSkill* World::RightSkill(const Unit* unit) const {
    auto found = rightSkill_.find(unit);
    return found == rightSkill_.end() ? nullptr : found->second;
}

UnitSkill* World::LeftSkill(const Unit* unit) const {
    auto found = leftSkill_.find(unit);
    return found == leftSkill_.end() ? nullptr : found->second;
}

// The fixed value is wrapped as an answer that ignores the unit and level, so both overloads fill
// the same table.
void World::SetSkillCalc(int32_t skillId, int32_t calc, int32_t value) {
    skillCalcs_[{skillId, calc}] = [value](Unit*, int32_t) { return value; };
}

// Replaces any earlier answer for the same (skill, calc) pair.
void World::SetSkillCalc(int32_t skillId, int32_t calc, std::function<int32_t(Unit*, int32_t)> answer) {
    skillCalcs_[{skillId, calc}] = std::move(answer);
}

void World::InstallSkillDefaults() {
    // A unit's entry for a skill; owner id -1 takes any owner.
    auto find = [this](Unit* unit, int32_t skillId, int32_t ownerId) -> UnitSkill* {
        auto found = skills_.find(unit);
        // Walks the unit's list from its head through next, and the first match wins; with owner
        // -1 that is the earliest entry for the skill, whatever its owner.
        for (UnitSkill* entry = found == skills_.end() ? nullptr : found->second; entry != nullptr; entry = entry->next)
            if (entry->record != nullptr && entry->record->id == skillId &&
                (ownerId == -1 || entry->ownerId == ownerId))
                return entry;
        return nullptr;
    };
    MRVN_STAND_IN(*this, D2COMMON_GetSkillLevel, [this](Unit*, UnitSkill* entry, int32_t withBonus) -> int32_t {
        // A null entry reads level 0. The bonus is added only when withBonus is nonzero and a
        // bonus was recorded.
        if (entry == nullptr) return 0;
        auto bonus = skillBonus_.find(entry);
        return entry->level + (withBonus != 0 && bonus != skillBonus_.end() ? bonus->second : 0);
    });
    MRVN_STAND_IN(*this, D2COMMON_GetUnitSkill, find);
    MRVN_STAND_IN(*this, D2COMMON_Ord10708, find);   // the same look-up, by skill and owner
    // The server's own look-up of a skill record by id (null past the table).
    MRVN_STAND_IN_BRIDGED(*this, D2GAME_Off1420, [this](int32_t skillId) { return SkillRecordAt(tables_, skillId); });
    // Answers what World::SetActiveSkill stored; null for a unit that has none.
    MRVN_STAND_IN(*this, D2COMMON_GetUnitActiveSkill, [this](Unit* unit) -> UnitSkill* {
        auto found = activeSkill_.find(unit);
        return found == activeSkill_.end() ? nullptr : found->second;
    });
    // A skill the unit lacks is added; one it has takes the new base level.
    MRVN_STAND_IN(
        *this, D2COMMON_AssignSkill,
        [this, find](Unit* unit, int32_t skillId, int32_t level, int32_t, const char*, int32_t) -> UnitSkill* {
            // Logged before the look-up, so both re-levels and additions appear in the unit's log.
            Log(unit, "AssignSkill " + std::to_string(skillId) + " " + std::to_string(level));
            if (UnitSkill* entry = find(unit, skillId, -1)) {
                entry->level = level;
                return entry;
            }
            // A new skill goes through GiveSkill, so an id outside the table throws here too; the
            // last three routine arguments are ignored.
            return GiveSkill(unit, skillId, level);
        });
    MRVN_STAND_IN(*this, D2COMMON_SetRightSkill, [this, find](Unit* unit, int32_t skillId, int32_t ownerId) {
        // Stores whatever find returns, null included, and logs only the skill id, not the owner.
        rightSkill_[unit] = find(unit, skillId, ownerId);
        Log(unit, "SetRightSkill " + std::to_string(skillId));
    });
    MRVN_STAND_IN(*this, D2COMMON_SetLeftSkill, [this, find](Unit* unit, int32_t skillId, int32_t ownerId) {
        leftSkill_[unit] = find(unit, skillId, ownerId);
        Log(unit, "SetLeftSkill " + std::to_string(skillId));
    });
    MRVN_STAND_IN(*this, D2COMMON_GetRightSkill, [this](Unit* unit) { return RightSkill(unit); });
    // A null entry answers -1, the same value find treats as "any owner".
    MRVN_STAND_IN(*this, D2COMMON_Ord10304, [](UnitSkill* entry) { return entry != nullptr ? entry->ownerId : -1; });
    MRVN_STAND_IN(*this, D2COMMON_GetLeftSkill, [this](Unit* unit) { return LeftSkill(unit); });
    // -1 for a null entry or one without a record; the string and number arguments are unused.
    MRVN_STAND_IN(*this, D2COMMON_GetSkillId, [](UnitSkill* entry, const char*, int32_t) -> int32_t {
        return entry != nullptr && entry->record != nullptr ? entry->record->id : -1;
    });
    // Flags never set read 0.
    MRVN_STAND_IN(*this, D2COMMON_GetSkillFlags, [this](UnitSkill* entry) -> uint32_t {
        auto found = skillFlags_.find(entry);
        return found == skillFlags_.end() ? 0u : found->second;
    });
    MRVN_STAND_IN(*this, D2COMMON_SetSkillFlags,
                  [this](UnitSkill* entry, uint32_t flags) { skillFlags_[entry] = flags; });
    // operator[] inserts a zero pair for an entry with no stored target, so an unset target reads
    // 0.
    MRVN_STAND_IN(*this, D2COMMON_GetSkillTargetX, [this](UnitSkill* entry) { return skillTargets_[entry].first; });
    MRVN_STAND_IN(*this, D2COMMON_GetSkillTargetY, [this](UnitSkill* entry) { return skillTargets_[entry].second; });
    MRVN_STAND_IN(*this, D2COMMON_SetSkillTargetX,
                  [this](UnitSkill* entry, int32_t x) { skillTargets_[entry].first = x; });
    MRVN_STAND_IN(*this, D2COMMON_SetSkillTargetY,
                  [this](UnitSkill* entry, int32_t y) { skillTargets_[entry].second = y; });
    // A calc the test did not give ends the program naming it, as a routine
    // without a stand-in does: a silent 0 would hide a missing case.
    MRVN_STAND_IN(*this, D2COMMON_EvaluateSkillCalc, [this](Unit* unit, int32_t calc, int32_t skillId, int32_t level) {
        // The table is keyed (skill, calc), while the routine takes calc before skillId.
        auto found = skillCalcs_.find({skillId, calc});
        if (found == skillCalcs_.end()) {
            std::fprintf(stderr, "skill calc %d of skill %d asked without a value (World::SetSkillCalc)\n", calc,
                         skillId);
            std::fflush(stderr);
            // Aborting after the flushed message lets EXPECT_DEATH match the text.
            std::abort();
        }
        // The answer gets the unit as handed, which may be null.
        return found->second(unit, level);
    });
}

}   // namespace mrvn::testing
