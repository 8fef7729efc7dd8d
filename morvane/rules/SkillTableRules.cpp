/*
 * Shared plumbing for the mod's entries in the host's skill, missile and object tables. Id checks
 * go through the host's records and counts, and the acted mark is one flag bit on the unit. Calls
 * to a host entry by number go through fixed lists of the host's own functions. Calls to a table
 * entry read the live table at call time through CallCurrentEntry, which refuses entries past the
 * bound, empty slots and the caller's own entry. The four redirect functions use RedirectEntry to
 * pick a fixed other entry for skills 142 and 131, then call the same table at that entry.
 */
#include "morvane/rules/SkillTableRules.h"

#include <cstring>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/functions/ClassPredicates.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {

namespace {

// The entry as the table holds it now; null past `bound`.
template <class Fn>
Fn* CurrentEntry(Fn* const& first, uint32_t entry, uint32_t bound) {
    // The table is read as an array of function pointers starting at its first entry. The bound is
    // checked before any read, and kNoBound lets every entry through.
    return entry < bound ? (&first)[entry] : nullptr;
}

// An empty slot, or one holding the caller itself, answers 0 without a call, so an own entry
// reached again through the table does not recurse.
template <class Fn, class... Args>
int32_t CallCurrentEntry(Fn* const& first, uint32_t entry, uint32_t bound, Fn* caller, Args... args) {
    Fn* function = CurrentEntry(first, entry, bound);
    if (function == nullptr || function == caller) return 0;
    return function(args...);
}

// With UINT32_MAX as the bound, every uint32_t entry passes the bound test. It is used for tables
// that are only called at fixed entry numbers.
constexpr uint32_t kNoBound = UINT32_MAX;

// Pairs an entry number with the host's own function for it, so a lookup by number bypasses the
// live table.
struct HostSkillDoEntry {
    uint32_t entry;
    SkillFunction* function;
};
// Searched in order by CallHostSkillDoEntry; a number not listed answers 0.
const HostSkillDoEntry kHostSkillDoEntries[] = {
    {39, &D2GAME_SkillDoEntry39},   {47, &D2GAME_SkillDoEntry47}, {54, &D2GAME_SkillDoEntry54},
    {56, &D2GAME_SkillDoEntry56},   {57, &D2GAME_SkillDoEntry57}, {113, &D2GAME_SkillDoEntry113},
    {143, &D2GAME_SkillDoEntry143},
};

// ---- the redirect ------------------------------------------------------------------

constexpr int32_t kRedirectedSkillA = 142;
constexpr int32_t kRedirectedSkillB = 131;

// The entry numbers a redirect runs for skill 142 and for skill 131, in that order.
struct RedirectEntries {
    uint32_t forSkillA;
    uint32_t forSkillB;
};

// The entry a redirect runs for `skill`, or -1 when it refuses.
int64_t RedirectEntry(Unit* caster, int32_t skill, RedirectEntries entries, bool refuseSpecialMonsters) {
    // The int64_t result lets -1 sit beside any uint32_t entry number. Callers treat a negative
    // value as a refusal and cast the rest back to uint32_t.
    if (caster == nullptr || caster->path == nullptr) return -1;
    const Unit* target = D2COMMON_GetPathTargetUnit(caster->path);
    if (target == nullptr) return -1;
    // A target with an owner id but an owner type of 0 is refused.
    if (target->ownerId != 0 && target->ownerType == 0) return -1;
    if (refuseSpecialMonsters && IsSpecialMonster(target)) return -1;
    // For example, the server do redirect passes {72, 69}, so skill 142 runs do entry 72 and skill
    // 131 runs do entry 69.
    if (skill == kRedirectedSkillA) return entries.forSkillA;
    if (skill == kRedirectedSkillB) return entries.forSkillB;
    return -1;
}

}   // namespace

// Only the host's record lookup; null marks an id that is not accepted.
const SkillRecord* AcceptedSkillRecord(int32_t skill) { return GetSkillRecord(skill); }

bool CopySkillRecord(int32_t skill, SkillRecord* copy) {
    const SkillRecord* record = GetSkillRecord(skill);
    if (record == nullptr || copy == nullptr) return false;
    // The whole record is copied into the caller's buffer, which is left untouched on failure.
    std::memcpy(copy, record, sizeof(SkillRecord));
    return true;
}

bool IsMissileId(int32_t missile) { return GetMissileRecord(missile) != nullptr; }

bool IsStateId(int32_t state) {
    const DataTables* tables = GameDataTables();
    // Both the table block and its state array must exist, and then the id must be 0 up to
    // stateCount - 1, so a negative id is never a state.
    return tables != nullptr && tables->states != nullptr && state >= 0 && state < tables->stateCount;
}

void MarkActed(Unit* unit) {
    // Both functions ignore a null unit and touch only the acted bit.
    if (unit != nullptr) unit->flags |= kUnitFlagActedThisFrame;
}

void ClearActed(Unit* unit) {
    if (unit != nullptr) unit->flags &= ~kUnitFlagActedThisFrame;
}

int32_t CallHostSkillDoEntry(uint32_t entry, GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    for (const HostSkillDoEntry& host : kHostSkillDoEntries)
        if (host.entry == entry) return host.function(game, caster, skill, level);
    return 0;
}

int32_t CallHostClientSkillDoEntry(uint32_t entry, Unit* caster, int32_t skill, int32_t level) {
    // On the client only entry 83 has a host function; any other entry answers 0.
    return entry == 83 ? D2CLIENT_Off415A0(caster, skill, level) : 0;
}

int32_t CallHostObjectOperateEntry(uint32_t entry, ObjectOperateRecord* operate, int32_t second) {
    if (entry == 4) return D2GAME_ObjectOperateEntry4(operate, second);
    if (entry == 15) return D2GAME_ObjectOperateEntry15(operate, second);
    return 0;
}

int32_t CallSkillDoTableEntry(uint32_t entry, SkillFunction* caller, GameInstance* game, Unit* caster, int32_t skill,
                              int32_t level) {
    // The do table is bounded by kSkillDoFunctions, while the start and client tables below pass
    // kNoBound.
    return CallCurrentEntry(MRVN_HOST_VARIABLE(D2GAME_SkillDoFunctionTable), entry,
                            static_cast<uint32_t>(kSkillDoFunctions), caller, game, caster, skill, level);
}

int32_t CallSkillStartTableEntry(uint32_t entry, SkillFunction* caller, GameInstance* game, Unit* caster, int32_t skill,
                                 int32_t level) {
    return CallCurrentEntry(MRVN_HOST_VARIABLE(D2GAME_SkillStartFunctionTable), entry, kNoBound, caller, game, caster,
                            skill, level);
}

int32_t CallClientSkillDoTableEntry(uint32_t entry, ClientSkillFunction* caller, Unit* caster, int32_t skill,
                                    int32_t level) {
    return CallCurrentEntry(MRVN_HOST_VARIABLE(D2CLIENT_ClientSkillFunctionTable), entry, kNoBound, caller, caster,
                            skill, level);
}

int32_t CallClientSkillStartTableEntry(uint32_t entry, ClientSkillFunction* caller, Unit* caster, int32_t skill,
                                       int32_t level) {
    return CallCurrentEntry(MRVN_HOST_VARIABLE(D2CLIENT_ClientSkillFunctionTable2), entry, kNoBound, caller, caster,
                            skill, level);
}

int32_t MRVN_FASTCALL DoRedirect142Or131Skill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    // A null game refuses before the target is looked at. The redirect passes its own function as
    // the caller, so a table that maps it back to itself answers 0.
    const int64_t entry = game == nullptr ? -1 : RedirectEntry(caster, skill, {72, 69}, true);
    if (entry < 0) return 0;
    return CallSkillDoTableEntry(static_cast<uint32_t>(entry), &DoRedirect142Or131Skill, game, caster, skill, level);
}

int32_t MRVN_FASTCALL StartRedirect142Or131Skill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    const int64_t entry = game == nullptr ? -1 : RedirectEntry(caster, skill, {34, 33}, true);
    if (entry < 0) return 0;
    return CallSkillStartTableEntry(static_cast<uint32_t>(entry), &StartRedirect142Or131Skill, game, caster, skill,
                                    level);
}

int32_t MRVN_FASTCALL DoClientRedirect142Or131Skill(Unit* caster, int32_t skill, int32_t level) {
    const int64_t entry = RedirectEntry(caster, skill, {40, 38}, true);
    if (entry < 0) return 0;
    return CallClientSkillDoTableEntry(static_cast<uint32_t>(entry), &DoClientRedirect142Or131Skill, caster, skill,
                                       level);
}

int32_t MRVN_FASTCALL StartClientRedirect142Or131Skill(Unit* caster, int32_t skill, int32_t level) {
    // Only the client start redirect passes false, so here a special-monster target is not
    // refused.
    const int64_t entry = RedirectEntry(caster, skill, {28, 26}, false);
    if (entry < 0) return 0;
    return CallClientSkillStartTableEntry(static_cast<uint32_t>(entry), &StartClientRedirect142Or131Skill, caster,
                                          skill, level);
}

}   // namespace mrvn
