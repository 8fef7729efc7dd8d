// The host's damage record and the records its damage road hands around:
// the element table, the reduction and player-versus-player contexts, and the
// area record of the radius iterator.
#pragma once
#include "morvane/binding/records/Forward.h"
#include "morvane/binding/records/HostRecord.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

inline constexpr uint32_t kDamageRecordSize = 108;
inline constexpr int kDamageRecordWords = kDamageRecordSize / 4;

// Flag word (+0x00).
inline constexpr uint32_t kDamageDirect = 0x1000;
inline constexpr uint32_t kDamageFromMissile20 = 0x20;
inline constexpr uint32_t kDamageFromMissile80 = 0x80;
// Hit flags (+0x04).
inline constexpr uint32_t kHitLanded = 0x1;
inline constexpr uint32_t kHitTargetDied = 0x2;
inline constexpr uint32_t kHit4 = 0x4;
inline constexpr uint32_t kHit8 = 0x8;
inline constexpr uint32_t kHitFirstAvoidRoll = 0x10;
inline constexpr uint32_t kHit20 = 0x20;
inline constexpr uint32_t kHitAvoided = 0x200;
inline constexpr uint32_t kHitCritical = 0x2000;
inline constexpr uint32_t kHit4000 = 0x4000;
inline constexpr uint32_t kHitBlocked = 0x8000;
inline constexpr int32_t kHitClassOfReturnedDamage = 141;
inline constexpr int32_t kHitClassOfReturnedDamage128 = 77;

// Amounts are in 1/256 points, lengths in frames. `words` sees the record as
// its 27 32-bit words (the cancelled-hit clear works on them). Where a
// prepared hit puts its skill's element length (+0x40) and element type
// (+0x65) is not confirmed against the host.
#define MRVN_DAMAGE_RECORD_ROWS(X)                         \
    X(words, 0x00, HostArray<int32_t, kDamageRecordWords>) \
    X(flags, 0x00, uint32_t)                               \
    X(hitFlags, 0x04, uint32_t)                            \
    X(physical, 0x08, int32_t)                             \
    X(damagePercent, 0x0C, int32_t)                        \
    X(fire, 0x10, int32_t)                                 \
    X(state131Amount, 0x18, int32_t)                       \
    X(returnedAmount, 0x1C, int32_t)                       \
    X(lightning, 0x1C, int32_t)                            \
    X(directAmount, 0x20, int32_t)                         \
    X(cold, 0x24, int32_t)                                 \
    X(field28, 0x28, int32_t)                              \
    X(poisonLength, 0x2C, int32_t)                         \
    X(reducibleLengthA, 0x30, int32_t)                     \
    X(reducibleLengthB, 0x34, int32_t)                     \
    X(townClearedAmountA, 0x38, int32_t)                   \
    X(townClearedAmountB, 0x3C, int32_t)                   \
    X(elementLength, 0x40, int32_t)                        \
    X(totalAbsorbed, 0x48, int32_t)                        \
    X(totalTaken, 0x4C, int32_t)                           \
    X(kept50, 0x50, int32_t)                               \
    X(pierce, 0x54, int32_t)                               \
    X(field58, 0x58, int32_t)                              \
    X(kept5C, 0x5C, int32_t)                               \
    X(hitClass, 0x60, int32_t)                             \
    X(flag64, 0x64, uint8_t)                               \
    X(elementType, 0x65, uint8_t)                          \
    X(kept68, 0x68, int32_t)
MRVN_HOST_RECORD(DamageRecord, kDamageRecordSize, MRVN_DAMAGE_RECORD_ROWS)

// An element's amount, found by the byte offset that the host's element table
// holds. The offset comes from host data: anything that is not a whole word
// inside the record gives null instead of a write past it.
inline int32_t* DamageAmountAt(DamageRecord* record, int32_t byteOffset) {
    if (record == nullptr || byteOffset < 0 || byteOffset % 4 != 0 ||
        byteOffset > static_cast<int32_t>(kDamageRecordSize) - 4) {
        return nullptr;
    }
    return &record->words[byteOffset / 4];
}

// The host's damage-element table (12 entries of 44 bytes; the damage-kind
// table of the data overrides). Stat fields hold -1 where an element has none.
inline constexpr int kDamageElements = 12;
#define MRVN_DAMAGE_ELEMENT_ENTRY_ROWS(X) \
    X(amountOffset, 0x00, int32_t)        \
    X(resistStat, 0x04, int32_t)          \
    X(maxResistStat, 0x08, int32_t)       \
    X(pierceStat, 0x0C, int32_t)          \
    X(percentAbsorbStat, 0x10, int32_t)   \
    X(flatAbsorbStat, 0x14, int32_t)      \
    X(flatReductionIndex, 0x18, int32_t)  \
    X(inUse, 0x20, int32_t)
MRVN_HOST_RECORD(DamageElementEntry, 44, MRVN_DAMAGE_ELEMENT_ENTRY_ROWS)

// The host's table of the damage amounts that mana absorb may take (8
// entries): an amount's byte offset in the damage record (read through
// DamageAmountAt) and whether it is absorbed from every attacker.
#define MRVN_MANA_ABSORB_ELEMENT_ROWS(X) \
    X(amountOffset, 0x00, int32_t)       \
    X(flag, 0x04, uint32_t)
MRVN_HOST_RECORD(ManaAbsorbElement, 8, MRVN_MANA_ABSORB_ELEMENT_ROWS)

// What the host hands its per-element reduction. The flat reductions are
// indexed by an element's flatReductionIndex, one per element at most.
#define MRVN_DAMAGE_REDUCTION_CONTEXT_ROWS(X) \
    X(game, 0x00, GameInstance*)              \
    X(resistPenalty, 0x04, int32_t*)          \
    X(attacker, 0x08, Unit*)                  \
    X(defender, 0x0C, Unit*)                  \
    X(notPlayerRules, 0x14, int32_t)          \
    X(damage, 0x18, DamageRecord*)            \
    X(flatReductions, 0x1C, HostArray<int32_t, kDamageElements>)
MRVN_HOST_VIEW(DamageReductionContext, MRVN_DAMAGE_REDUCTION_CONTEXT_ROWS)

// The player-versus-player scaling's context (in eax at the host's call).
#define MRVN_PVP_HIT_CONTEXT_ROWS(X) \
    X(game, 0x00, GameInstance*)     \
    X(source, 0x04, PvpHitSource*)   \
    X(attacker, 0x08, Unit*)         \
    X(defender, 0x0C, Unit*)         \
    X(damage, 0x18, DamageRecord*)
MRVN_HOST_VIEW(PvpHitContext, MRVN_PVP_HIT_CONTEXT_ROWS)
#define MRVN_PVP_HIT_SOURCE_ROWS(X) X(percent, 0x38, uint32_t)
MRVN_HOST_VIEW(PvpHitSource, MRVN_PVP_HIT_SOURCE_ROWS)

// The radius iterator's record, handed with each unit to an area callback;
// `parameters` points at the callback's own parameter block (below).
#define MRVN_AREA_RECORD_ROWS(X) \
    X(game, 0x00, GameInstance*) \
    X(caster, 0x04, Unit*)       \
    X(field08, 0x08, int32_t)    \
    X(parameters, 0x0C, void*)
MRVN_HOST_RECORD(AreaRecord, 16, MRVN_AREA_RECORD_ROWS)
// Area callbacks (AreaCallback) are typed in Forward.h.

#define MRVN_AREA_SKILL_HIT_PARAMS_ROWS(X) \
    X(skill, 0x00, int32_t)                \
    X(damagePercent, 0x04, int32_t)        \
    X(attackBonus, 0x08, int32_t)          \
    X(rollHit, 0x0C, int32_t)              \
    X(flags, 0x10, int32_t)                \
    X(hitFlags, 0x14, int32_t)             \
    X(field18, 0x18, int32_t)              \
    X(divisor, 0x1C, int32_t)              \
    X(skillId, 0x20, int32_t)              \
    X(skillLevel, 0x24, int32_t)           \
    X(source, 0x28, Unit*)
MRVN_HOST_RECORD(AreaSkillHitParams, 0x2C, MRVN_AREA_SKILL_HIT_PARAMS_ROWS)

#define MRVN_AREA_WEAPON_HIT_PARAMS_ROWS(X) \
    X(attackBonus, 0x04, int32_t)           \
    X(hitFlags, 0x08, int32_t)              \
    X(flags, 0x0C, int32_t)                 \
    X(weaponPercent, 0x10, int32_t)
MRVN_HOST_RECORD(AreaWeaponHitParams, 0x14, MRVN_AREA_WEAPON_HIT_PARAMS_ROWS)

#define MRVN_AREA_DAMAGE_OR_HEAL_PARAMS_ROWS(X) \
    X(healMinimum, 0x00, int32_t)               \
    X(healMaximum, 0x04, int32_t)               \
    X(damageMinimum, 0x08, int32_t)             \
    X(damageMaximum, 0x0C, int32_t)
MRVN_HOST_RECORD(AreaDamageOrHealParams, 0x10, MRVN_AREA_DAMAGE_OR_HEAL_PARAMS_ROWS)

// What the chained burst hands its mark callback with each unit.
#define MRVN_AREA_BURST_MARK_PARAMS_ROWS(X) \
    X(damage, 0x00, DamageRecord*)          \
    X(markChance, 0x04, int32_t)            \
    X(chainCount, 0x08, int32_t)            \
    X(markFrames, 0x0C, int32_t)            \
    X(markRadius, 0x10, int32_t)
MRVN_HOST_RECORD(AreaBurstMarkParams, 0x14, MRVN_AREA_BURST_MARK_PARAMS_ROWS)

// What the difficulty area skill hands the host's area hit (through
// AreaHostHitCallback) with each unit; the host reads the values, their
// meaning is its own.
#define MRVN_AREA_DIFFICULTY_HIT_PARAMS_ROWS(X) \
    X(calc2, 0x00, int32_t)                     \
    X(calc1, 0x04, int32_t)                     \
    X(difficultyValue, 0x08, int32_t)           \
    X(skillValue, 0x0C, int32_t)                \
    X(elementType, 0x10, int32_t)               \
    X(radius, 0x14, int32_t)
MRVN_HOST_RECORD(AreaDifficultyHitParams, 0x18, MRVN_AREA_DIFFICULTY_HIT_PARAMS_ROWS)

// What the target burst hands the host's own burst callback: the damage, the
// centre and the squared half range.
#define MRVN_AREA_TARGET_BURST_PARAMS_ROWS(X) \
    X(damage, 0x00, DamageRecord*)            \
    X(x, 0x04, int32_t)                       \
    X(y, 0x08, int32_t)                       \
    X(squaredReach, 0x0C, int32_t)
MRVN_HOST_RECORD(AreaTargetBurstParams, 0x10, MRVN_AREA_TARGET_BURST_PARAMS_ROWS)

}   // namespace mrvn
