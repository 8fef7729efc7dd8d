// The hireling attack rule, the town-area filter of one host routine and the
// picker of a monster's special command.
#include "morvane/rules/PetCommandHooks.h"

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/core/Random.h"
#include "morvane/core/ids/MonsterClasses.h"
#include "morvane/core/ids/SkillIds.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {
namespace {

// Distance window, inclusive at both ends, in which the lancer hireling uses its second skill.
constexpr int32_t kLancerNearest = 6;
constexpr int32_t kLancerFarthest = 19;
// Chance, out of 100, that the casting hireling uses its skill on an unshielded target.
constexpr int32_t kCasterCastPercent = 25;
// Percent chance that a special command is tried at all.
constexpr int32_t kCommandChancePercent = 66;
// Command kinds outside 1 to 5 are ignored; the kind indexes the host's handler table.
constexpr int32_t kCommandKindFirst = 1;
constexpr int32_t kCommandKindLast = 5;

// Hireling ids whose skill may be used on the target by the caster rule.
bool IsCastingHirelingType(int32_t type) { return type == 30 || type == 32 || type == 34; }

// Calls the host routine with all seven arguments passed as 32-bit words, in the order received.
int32_t HostHirelingRule(Unit* unit, GameInstance* game, int32_t classId, Unit* owner, Unit* target, int32_t sixth,
                         MonsterAiContext* context) {
    return static_cast<int32_t>(MrvnOut_D2GAME_Off1C8A0(HostWord(unit), HostWord(game), static_cast<uint32_t>(classId),
                                                        HostWord(owner), HostWord(target), static_cast<uint32_t>(sixth),
                                                        HostWord(context)));
}

// Passes 0 for the two arguments between the target and the mode.
int32_t UseSkill(GameInstance* game, Unit* unit, int32_t skill, Unit* target, uint8_t mode) {
    return static_cast<int32_t>(
        MrvnOut_D2GAME_MonsterUseSkill(game, unit, static_cast<uint32_t>(skill), target, 0, 0, mode));
}

// Entries pointers the host leaves in an unused list: 0, and 0xFFFFFF (read as
// the all-ones value as well).
bool IsUnusableEntries(const MonsterCommandEntry* entries) {
    const uint32_t word = HostWord(entries);
    return word == 0 || word == 0xFFFFFFu || word == 0xFFFFFFFFu;
}

}   // namespace

// Lancer and caster hireling classes may use a skill themselves; every other class, missing
// argument, missing entry or record, or failed check calls the host rule instead, and its result
// is returned.
int32_t HirelingAttackRule(Unit* unit, GameInstance* game, int32_t classId, Unit* owner, Unit* target, int32_t sixth,
                           MonsterAiContext* context) {
    auto host = [&] { return HostHirelingRule(unit, game, classId, owner, target, sixth, context); };
    if (classId != kMonsterClassHirelingLancer && classId != kMonsterClassHirelingCaster) return host();
    if (unit == nullptr || game == nullptr || owner == nullptr || target == nullptr) return host();
    const auto* entry =
        FromHostWord<const HirelingEntry>(MrvnOut_D2GAME_Off96570(owner, static_cast<uint32_t>(unit->unitId)));
    if (entry == nullptr) return host();
    const HirelingRecord* record =
        D2COMMON_Ord11156(game->expansion, entry->hirelingId, D2COMMON_GetUnitStat(unit, kStatLevel, 0));
    if (record == nullptr) return host();

    if (classId == kMonsterClassHirelingLancer) {
        // The lancer rule applies only when the record's second skill is kLancerSkill and that
        // skill has a record.
        if (record->secondSkill != kLancerSkill || GetSkillRecord(kLancerSkill) == nullptr) return host();
        // The context's target is set before the distance test, so the host rule also sees the new
        // target when the lancer is out of the window.
        if (context != nullptr) context->target = target;
        const int32_t distance = D2COMMON_GetUnitDistance(unit, target);
        if (distance >= kLancerNearest && distance <= kLancerFarthest)
            return UseSkill(game, unit, kLancerSkill, target, record->secondSkillMode);
        return host();
    }
    if (!IsCastingHirelingType(entry->hirelingId)) return host();
    if (context != nullptr) context->target = target;
    // A target with a stat list for the shielded state is never cast on; otherwise 25% of calls
    // use the record's first skill with its mode.
    if (D2COMMON_GetStatListByState(target, kStateShielded) == nullptr && NextRandom() % 100 < kCasterCastPercent)
        return UseSkill(game, unit, record->skill, target, record->skillMode);
    return host();
}

// In a level with a town area and with the unit's position known, a unit in
// the town rectangle, or a player the host marked as in a protected area,
// never reaches the host routine.
int32_t TownAreaUnitRule(uint32_t a, uint32_t b, Unit* unit, int32_t value) {
    // A level id below 0 skips the town checks and goes straight to the host.
    const int32_t level = UnitLevelId(unit);
    if (level >= 0 && IsLevelWithTownArea(level)) {
        int32_t x = 0, y = 0;
        GetUnitPosition(unit, &x, &y);
        // A zero coordinate on either axis counts as an unknown position, so the checks are
        // skipped and the host routine runs.
        if (x != 0 && y != 0) {
            if (IsInTownAreaRectangle(level, x, y)) return 0;
            const PlayerData* data = PlayerDataOf(unit);
            if (data != nullptr && data->inProtectedArea != 0) return 0;
        }
    }
    return D2GAME_OffB1660(a, b, unit, value);
}

// Not confirmed against the host: "the holder's record" is read as the
// holder's type data, whose +0x38 points at the list.
MonsterCommandList* MonsterCommandListOf(Unit* holder) {
    if (holder == nullptr || holder->typeData == nullptr) return nullptr;
    return static_cast<CommandHolderData*>(holder->typeData)->commandList;
}

// Returns 0 for a missing game or monster, an empty or unusable list, a failed 66% draw, a kind
// outside 1 to 5 or an empty handler slot; otherwise the handler's result.
int32_t MonsterSpecialCommand(GameInstance* game, Unit* monster, Unit* holder) {
    if (game == nullptr || monster == nullptr) return 0;
    const MonsterCommandList* list = MonsterCommandListOf(holder);
    if (list == nullptr || list->count <= 0 || IsUnusableEntries(list->entries)) return 0;
    if (NextUnitRandom(monster) % 100 >= static_cast<uint32_t>(kCommandChancePercent)) return 0;
    // A second draw picks an entry uniformly among the list's count.
    MonsterCommandEntry* entry = list->entries + NextUnitRandom(monster) % static_cast<uint32_t>(list->count);
    const int32_t kind = entry->kind;
    if (kind < kCommandKindFirst || kind > kCommandKindLast) return 0;
    // The kind indexes the host's handler table directly, so entry 0 of that table is never used
    // here.
    MonsterCommandHandler* handler = (&MRVN_HOST_VARIABLE(D2GAME_Off10F850))[kind];
    if (handler == nullptr) return 0;
    return handler(game, monster, holder, entry);
}

}   // namespace mrvn

// Entry point for the host, with its calling convention; the signed result is returned as a 32-bit
// word.
extern "C" uint32_t MRVN_STDCALL HirelingAttackRuleHook(mrvn::Unit* unit, mrvn::GameInstance* game, int32_t classId,
                                                        mrvn::Unit* owner, mrvn::Unit* target, int32_t sixth,
                                                        mrvn::MonsterAiContext* context) {
    using mrvn::FromHostWord;
    return static_cast<uint32_t>(mrvn::HirelingAttackRule(unit, game, classId, owner, target, sixth, context));
}

// Entry point for the host routine's fast-call site; forwards the four arguments unchanged.
int32_t MRVN_FASTCALL mrvn::TownAreaUnitRuleHook(uint32_t a, uint32_t b, mrvn::Unit* unit, int32_t value) {
    return mrvn::TownAreaUnitRule(a, b, unit, value);
}

// Entry point for the host's special-command call; forwards the game, monster and holder
// unchanged.
int32_t MRVN_STDCALL mrvn::MonsterSpecialCommandHook(mrvn::GameInstance* game, mrvn::Unit* monster,
                                                     mrvn::Unit* holder) {
    return mrvn::MonsterSpecialCommand(game, monster, holder);
}
