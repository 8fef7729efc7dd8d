// Server do entry 163: area damage around the caster's target, from the
// caster's current blow or from the skill's own damage.
#include <cstdint>
#include <cstring>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/events/AreaDamageSkill.h"
#include "morvane/events/AreaEventCallbacks.h"
#include "morvane/rules/CombatAreaCallbacks.h"
#include "morvane/rules/SkillTableRules.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {
namespace {

// Three quarters, per the header: from level 2 on, each in-use damage type's amount and the
// record's total taken keep this share of their value.
constexpr double kHigherLevelShare = 75.0;   // percent of the flagged amounts from level 2 on

// The record of the blow the caster is dealing with another skill, halved
// where the host halves it; false when there is none.
bool CopyCurrentBlow(Unit* caster, int32_t skill, DamageRecord* record) {
    // No active skill, an active skill without a record, or an active skill that is this very
    // skill gives false, so only a blow dealt with some other skill is reused.
    UnitSkill* active = D2COMMON_GetUnitActiveSkill(caster);
    if (active == nullptr || active->record == nullptr || active->record->id == skill) return false;
    const CurrentHit* hit = caster->currentHit;
    if (hit == nullptr || hit->damage == nullptr) return false;
    // The whole record is copied, flags included; the caller then replaces flags and hitFlags with
    // the area skill's own.
    std::memcpy(static_cast<void*>(record), static_cast<const void*>(hit->damage), sizeof(DamageRecord));
    // The shift halves as an unsigned word and rounds down: 11 becomes 5.
    record->townClearedAmountA = static_cast<int32_t>(static_cast<uint32_t>(record->townClearedAmountA) >> 1);
    record->townClearedAmountB = static_cast<int32_t>(static_cast<uint32_t>(record->townClearedAmountB) >> 1);
    // Cleared only in the copy; the caster's current hit keeps its own word.
    record->words[0x44 / 4] = 0;
    return true;
}

void ScaleFlaggedAmounts(DamageRecord* record) {
    const DamageElementEntry* kinds = &MRVN_HOST_VARIABLE(D2GAME_DamageTypeTable);
    for (int i = 0; i < kDamageElements; ++i) {
        // Entries the host marks as unused are skipped, and an offset for which DamageAmountAt
        // gives no field changes nothing.
        if (kinds[i].inUse == 0) continue;
        if (int32_t* amount = DamageAmountAt(record, kinds[i].amountOffset))
            *amount = ScalePercent(*amount, 100, kHigherLevelShare);
    }
    record->totalTaken = ScalePercent(record->totalTaken, 100, kHigherLevelShare);
}

int32_t AreaDamage(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    // Each early 0 leaves the sweep unstarted: no game, caster or path, a skill that
    // AcceptedSkillRecord refuses, no path target, or a caster in a level with a town area.
    if (game == nullptr || caster == nullptr || caster->path == nullptr) return 0;
    const SkillRecord* skillRecord = AcceptedSkillRecord(skill);
    if (skillRecord == nullptr) return 0;
    Unit* target = D2COMMON_GetPathTargetUnit(caster->path);
    if (target == nullptr || IsUnitInLevelWithTownArea(caster)) return 0;

    // Value-initialised: a player with no other blow to copy keeps an all-zero record, so its
    // hitFlags lack kHitLanded and AreaEventHitCallback runs nothing on any unit.
    DamageRecord record{};
    if (CopyCurrentBlow(caster, skill, &record)) {
        record.flags = static_cast<uint32_t>(skillRecord->hitFlags);
        // resultFlags is cut to 16 bits before widening, so its upper bits never reach hitFlags.
        record.hitFlags = static_cast<uint32_t>(static_cast<uint16_t>(skillRecord->resultFlags));
    } else if (caster->type != kUnitPlayer) {
        // A monster without a copied blow builds its own: calc 1 gives damagePercent and the
        // skill's source weight feeds PrepareSkillDamage. hitFlags is 1 while the damage is
        // prepared, then resultFlags replaces it.
        record.hitFlags = 1;
        record.damagePercent = D2COMMON_EvaluateSkillCalc(caster, skillRecord->calcs[0], skill, level);
        MrvnOut_D2GAME_PrepareSkillDamage(caster, skillRecord->sourceDamageWeight, &record, game, target);
        record.flags = static_cast<uint32_t>(skillRecord->hitFlags);
        record.hitFlags = static_cast<uint32_t>(static_cast<uint16_t>(skillRecord->resultFlags));
    }
    // Applies to a copied blow as well as to a monster's own damage.
    if (level >= 2) ScaleFlaggedAmounts(&record);

    int32_t x = 0, y = 0;
    // The sweep is centred on the target's position, not the caster's, with calc 3 at this level
    // as its radius.
    GetUnitPosition(target, &x, &y);
    const int32_t radius = D2COMMON_EvaluateSkillCalc(caster, skillRecord->calcs[2], skill, level);
    MrvnOut_D2GAME_ForEachUnitInRadius(game, caster, static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                                       static_cast<uint32_t>(radius), kAreaSweepFilter,
                                       reinterpret_cast<void*>(&MrvnEdge_AreaEventHitCallback), &record, 0);
    // 1 once the sweep is started, even when the record carries no landed hit.
    return 1;
}

}   // namespace

// The host's entry for do 163; it forwards its arguments unchanged.
int32_t MRVN_FASTCALL DoAreaDamageSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return AreaDamage(game, caster, skill, level);
}

}   // namespace mrvn
