// The host's block of loaded game data (D2COMMON_DataTables): record arrays
// with their counts, and the fields of the records that the rules read.
#pragma once
#include "morvane/binding/records/Forward.h"
#include "morvane/binding/records/HostRecord.h"

namespace mrvn {

// One row per table of the block: record type, record size, where the array
// and its count lie. The block's rows, the record sizes and the bounded
// look-ups below are all derived from these two lists.
#define MRVN_COUNTED_DATA_TABLES(T, X)                                               \
    T(X, StateRecord, 60, states, 0xBC, stateCount, 0xC4)                            \
    T(X, TreasureClassRecord, 44, treasureClasses, 0x9BC, treasureClassCount, 0x9C0) \
    T(X, MonsterClassRecord, 424, monsterClasses, 0xA78, monsterClassCount, 0xA80)   \
    T(X, MissileRecord, 420, missiles, 0xB64, missileCount, 0xB6C)                   \
    T(X, SkillRecord, 572, skills, 0xB98, skillCount, 0xBA0)                         \
    T(X, ItemStatCostRecord, 324, itemStatCosts, 0xBCC, itemStatCostCount, 0xBD4)    \
    T(X, PetTypeRecord, 224, petTypes, 0xBE8, petTypeCount, 0xBF0)                   \
    T(X, ItemTypeRecord, 228, itemTypes, 0xBF8, itemTypeCount, 0xBFC)                \
    T(X, UniqueItemRecord, 332, uniqueItems, 0xC24, uniqueItemCount, 0xC28)          \
    T(X, LevelRecord, 544, levels, 0xC58, levelCount, 0xC5C)
// Tables whose count the block does not keep.
#define MRVN_UNCOUNTED_DATA_TABLES(T, X)          \
    T(X, SkillDescRecord, 288, skillDescs, 0xB8C) \
    T(X, CharClassRecord, 196, charClasses, 0xBC4)

#define MRVN_COUNTED_TABLE_ROWS(X, type, size, array, arrayAt, count, countAt) \
    X(array, arrayAt, type*) X(count, countAt, int32_t)
#define MRVN_UNCOUNTED_TABLE_ROWS(X, type, size, array, arrayAt) X(array, arrayAt, type*)
#define MRVN_COUNTED_TABLE_SIZE(X, type, size, ...) inline constexpr uint32_t k##type##Size = size;
#define MRVN_UNCOUNTED_TABLE_SIZE(X, type, size, ...) inline constexpr uint32_t k##type##Size = size;

MRVN_COUNTED_DATA_TABLES(MRVN_COUNTED_TABLE_SIZE, _)
MRVN_UNCOUNTED_DATA_TABLES(MRVN_UNCOUNTED_TABLE_SIZE, _)

// Further words of the block: a second state count (what skill records' states
// are tested against), the count that bounds a skill record's +0x10C, and the
// shift and mask of packed skill parameters.
#define MRVN_DATA_TABLES_ROWS(X)                             \
    MRVN_COUNTED_DATA_TABLES(MRVN_COUNTED_TABLE_ROWS, X)     \
    MRVN_UNCOUNTED_DATA_TABLES(MRVN_UNCOUNTED_TABLE_ROWS, X) \
    X(chargeStates, 0x16C, int16_t*)                         \
    X(chargeStateCount, 0x170, int32_t)                      \
    X(skillStateCount, 0xC0, int32_t)                        \
    X(skillEventBound, 0xBC0, int32_t)                       \
    X(skillParameterShift, 0xC6C, int32_t)                   \
    X(skillParameterMask, 0xC70, int32_t)
MRVN_HOST_VIEW(DataTables, MRVN_DATA_TABLES_ROWS)

// A packed skill parameter: skill = parameter >> shift, level = parameter & mask.
// The shift is taken modulo 32, as the x86 shift does.
inline int32_t SkillOfParameter(const DataTables* tables, uint32_t parameter) {
    return static_cast<int32_t>(parameter >> (tables->skillParameterShift & 31));
}
inline int32_t LevelOfParameter(const DataTables* tables, uint32_t parameter) {
    return static_cast<int32_t>(parameter & static_cast<uint32_t>(tables->skillParameterMask));
}

// ---- records ----------------------------------------------------------------------

#define MRVN_NO_ROWS(X)
// The flag word's offset is the mod's reading of the record; bit 0x10 marks
// states whose timed lists carry stat-list flag 8.
inline constexpr uint32_t kStateFlagListFlag8 = 0x10;
#define MRVN_STATE_RECORD_ROWS(X) X(flags, 0x10, uint32_t)
MRVN_HOST_RECORD(StateRecord, kStateRecordSize, MRVN_STATE_RECORD_ROWS)
MRVN_HOST_RECORD(TreasureClassRecord, kTreasureClassRecordSize, MRVN_NO_ROWS)
// A skill's description record (data tables +0xB8C, by the skill record's
// +0x194 read unsigned): the calc of its damage line, and per stack count 0, 1
// and 2 an element code and a minimum and maximum calc. The block keeps no
// count of these records, so the index has no upper bound to test; only a
// missing table is caught (SkillDescRecordOf).
#define MRVN_SKILL_DESC_RECORD_ROWS(X)           \
    X(calc, 0x18, int32_t)                       \
    X(elements, 0x20, HostArray<uint8_t, 3>)     \
    X(minimumCalcs, 0x24, HostArray<int32_t, 3>) \
    X(maximumCalcs, 0x30, HostArray<int32_t, 3>)
MRVN_HOST_RECORD(SkillDescRecord, kSkillDescRecordSize, MRVN_SKILL_DESC_RECORD_ROWS)
// A character class (players' class ids 0 to 6); the block keeps no count.
#define MRVN_CHAR_CLASS_RECORD_ROWS(X) X(baseSpeed, 0x41, uint8_t)
MRVN_HOST_RECORD(CharClassRecord, kCharClassRecordSize, MRVN_CHAR_CLASS_RECORD_ROWS)
MRVN_HOST_RECORD(ItemTypeRecord, kItemTypeRecordSize, MRVN_NO_ROWS)
// A unique item: its item code, whether it may drop, a count that must be
// at least 1, its level and a rarity (from 60 on, the shared store skips it
// at times). The width of +0x2C is not confirmed against the host.
#define MRVN_UNIQUE_ITEM_RECORD_ROWS(X) \
    X(code, 0x28, uint32_t)             \
    X(enabled, 0x2C, uint32_t)          \
    X(dropCount, 0x30, int32_t)         \
    X(level, 0x34, uint16_t)            \
    X(rarity, 0x36, uint16_t)
MRVN_HOST_RECORD(UniqueItemRecord, kUniqueItemRecordSize, MRVN_UNIQUE_ITEM_RECORD_ROWS)

// What D2Common ordinal 10634 gives for an id: two 16-bit odds the special
// drop multiplies (their meaning is the host's).
#define MRVN_SPECIAL_DROP_RECORD_ROWS(X) \
    X(multiplier, 0x1E, uint16_t)        \
    X(odds, 0x20, uint16_t)
MRVN_HOST_VIEW(SpecialDropRecord, MRVN_SPECIAL_DROP_RECORD_ROWS)

// The client's list of skill functions runs from +0xF6 to the record's end.
inline constexpr int kSkillClientFunctionListEntries = (kSkillRecordSize - 0xF6) / 2;
using ClientFunctionList = HostArray<int16_t, kSkillClientFunctionListEntries>;
// The class at +0x0C is read as a byte: class ids are 0 to 6, and a byte read
// gives the right answer whether the host stores a byte or a word there.
#define MRVN_SKILL_RECORD_ROWS(X)                     \
    X(id, 0x00, int32_t)                              \
    X(flags, 0x04, uint32_t)                          \
    X(flagsByte5, 0x05, uint8_t)                      \
    X(charClass, 0x0C, uint8_t)                       \
    X(byte10, 0x10, uint8_t)                          \
    X(byte13, 0x13, uint8_t)                          \
    X(field16, 0x16, uint8_t)                         \
    X(startFunction, 0x2C, int16_t)                   \
    X(doFunction, 0x2E, int16_t)                      \
    X(progressFunctions, 0x30, HostArray<int16_t, 3>) \
    X(progressCalcs, 0x38, HostArray<int32_t, 3>)     \
    X(serverMissiles, 0x48, HostArray<int16_t, 3>)    \
    X(overlay, 0x4E, int16_t)                         \
    X(auraFilter, 0x50, int32_t)                      \
    X(auraStats, 0x54, HostArray<int16_t, 6>)         \
    X(auraLengthCalc, 0x60, int32_t)                  \
    X(auraRangeCalc, 0x64, int32_t)                   \
    X(auraStatCalcs, 0x68, HostArray<int32_t, 6>)     \
    X(auraState, 0x80, int16_t)                       \
    X(auraTargetState, 0x82, int16_t)                 \
    X(unitEventId, 0x84, int16_t)                     \
    X(unitEventFunction, 0x8A, int16_t)               \
    X(passiveStats, 0x98, HostArray<int16_t, 5>)      \
    X(passiveStatCalcs, 0xA4, HostArray<int32_t, 5>)  \
    X(summonClass, 0xBC, int16_t)                     \
    X(petType, 0xBE, uint8_t)                         \
    X(summonMode, 0xBF, uint8_t)                      \
    X(petMaximumCalc, 0xC0, int32_t)                  \
    X(summonSkills, 0xC4, HostArray<int16_t, 5>)      \
    X(summonSkillCalcs, 0xD0, HostArray<int32_t, 5>)  \
    X(summonOverlay, 0xE6, int16_t)                   \
    X(clientMissiles, 0xEA, HostArray<int16_t, 3>)    \
    X(clientDoFunction, 0xF4, int16_t)                \
    X(clientFunctionList, 0xF6, ClientFunctionList)   \
    X(clientSound, 0x102, int16_t)                    \
    X(eventStateIndex, 0x10C, int16_t)                \
    X(clientCalcs, 0x114, HostArray<int32_t, 3>)      \
    X(targetKind, 0x120, int16_t)                     \
    X(resultFlags, 0x12E, int16_t)                    \
    X(hitFlags, 0x130, int32_t)                       \
    X(hitClass, 0x134, int32_t)                       \
    X(calcs, 0x138, HostArray<int32_t, 4>)            \
    X(parameters, 0x148, HostArray<int32_t, 8>)       \
    X(delay, 0x150, int32_t)                          \
    X(requiredLevel, 0x174, int16_t)                  \
    X(bonusScaleSwitch, 0x190, int32_t)               \
    X(descIndex, 0x194, int16_t)                      \
    X(sourceDamageWeight, 0x1A5, uint8_t)             \
    X(elementType, 0x1DC, uint8_t)                    \
    X(burstValue, 0x214, int32_t)
MRVN_HOST_RECORD(SkillRecord, kSkillRecordSize, MRVN_SKILL_RECORD_ROWS)

inline constexpr int kMonsterSkillSlots = 8;
// Read by the pet rule: the word at +0x1E (106 ends the rule, 102 hands it to
// the host) and the 16-bit word at +0x32 (0: the monster cannot move), whose
// low byte the combat rules read as the stun switch.
#define MRVN_MONSTER_CLASS_RECORD_ROWS(X)                    \
    X(classId, 0x00, int16_t)                                \
    X(nameStringId, 0x06, uint16_t)                          \
    X(flags0D, 0x0D, uint8_t)                                \
    X(monsterType, 0x1C, int16_t)                            \
    X(petRuleWord, 0x1E, int16_t)                            \
    X(field20, 0x20, int16_t)                                \
    X(spawnClass, 0x20, uint16_t)                            \
    X(byte2C, 0x2C, uint8_t)                                 \
    X(byte2D, 0x2D, uint8_t)                                 \
    X(groupMinimum, 0x2F, uint8_t)                           \
    X(groupMaximum, 0x30, uint8_t)                           \
    X(stunnable, 0x32, uint8_t)                              \
    X(mobility, 0x32, uint16_t)                              \
    X(speed, 0x34, int16_t)                                  \
    X(missiles, 0x3A, HostArray<int16_t, 8>)                 \
    X(byte4C, 0x4C, uint8_t)                                 \
    X(aiDelays, 0x4F, HostArray<uint8_t, 3>)                 \
    X(aiDistances, 0x52, HostArray<uint8_t, 3>)              \
    X(aiParameters, 0x56, HostArray<uint16_t, 24>)           \
    X(field86, 0x86, int16_t)                                \
    X(perDifficulty, 0xA0, HostArray<uint8_t, 3>)            \
    X(levels, 0xAA, HostArray<int16_t, 3>)                   \
    X(skillPercent, 0x19A, uint8_t)                          \
    X(resistances, 0x148, HostArray<int16_t, 16>)            \
    X(skills, 0x170, HostArray<int16_t, kMonsterSkillSlots>) \
    X(skillModes, 0x180, HostArray<uint8_t, kMonsterSkillSlots>)
MRVN_HOST_RECORD(MonsterClassRecord, kMonsterClassRecordSize, MRVN_MONSTER_CLASS_RECORD_ROWS)
// The AI's parameter words: three per parameter, one per difficulty (the word
// of parameter p for difficulty d at +0x56 + 6p + 2d).
inline constexpr int kMonsterAiParameterWords = 24;
inline constexpr uint32_t kMonsterAiParametersAt = 0x56;
static_assert(offsetof(MonsterClassRecord, aiParameters) == kMonsterAiParametersAt &&
              sizeof(MonsterClassRecord::aiParameters) == 2 * kMonsterAiParameterWords);

// The record D2GAME_Off1320 gives for a monster class; only its byte +4 is read.
inline constexpr uint8_t kMonsterClassRefusesTimedStates = 0x10;
#define MRVN_MONSTER_CLASS_RULES_ROWS(X) X(flags04, 0x04, uint8_t)
MRVN_HOST_VIEW(MonsterClassRules, MRVN_MONSTER_CLASS_RULES_ROWS)

inline constexpr int32_t kFullDamageReturn = 1024;
inline constexpr uint32_t kMissilePierces = 0x4;
// Sub-missile classes are 16-bit and taken zero-extended, as the rings take
// theirs; the skill at +0x194 is signed (-1 none).
#define MRVN_MISSILE_RECORD_ROWS(X)                       \
    X(flags, 0x04, uint32_t)                              \
    X(clientSubMissile, 0x1E, uint16_t)                   \
    X(serverHitSubMissiles, 0x24, HostArray<uint16_t, 2>) \
    X(clientHitSubMissiles, 0x2C, HostArray<uint16_t, 2>) \
    X(progressOverlay, 0x36, int16_t)                     \
    X(serverHitParameters, 0x4C, HostArray<int32_t, 3>)   \
    X(clientParameter2, 0x5C, int32_t)                    \
    X(clientParameter3, 0x60, int32_t)                    \
    X(clientHitParameters, 0x6C, HostArray<int32_t, 3>)   \
    X(clientHitCalc, 0x8C, int32_t)                       \
    X(damageCalc, 0x90, int32_t)                          \
    X(clientWallValue, 0x9A, uint8_t)                     \
    X(hitChance, 0xAE, int16_t)                           \
    X(byte12D, 0x12D, uint8_t)                            \
    X(hitEndsMissile, 0x186, uint8_t)                     \
    X(hitCooldownSwitch, 0x188, uint8_t)                  \
    X(hitCooldownFrames, 0x189, uint8_t)                  \
    X(skill, 0x194, int16_t)                              \
    X(damageReturnFraction, 0x19C, int32_t)
MRVN_HOST_RECORD(MissileRecord, kMissileRecordSize, MRVN_MISSILE_RECORD_ROWS)

// Reached through D2COMMON_GetItemRecord, not through the block.
#define MRVN_ITEM_RECORD_ROWS(X)             \
    X(code, 0x80, HostArray<char, 4>)        \
    X(useFunction, 0x94, int32_t)            \
    X(field98, 0x98, int16_t)                \
    X(bookKind, 0xB0, int32_t)               \
    X(upgradeCode, 0xBC, HostArray<char, 4>) \
    X(minDefense, 0xCC, int32_t)             \
    X(maxDefense, 0xD0, int32_t)             \
    X(minStack, 0xE4, int32_t)               \
    X(maxStack, 0xE8, int32_t)               \
    X(fieldFA, 0xFA, int16_t)                \
    X(inventoryWidth, 0x10F, uint8_t)        \
    X(inventoryHeight, 0x110, uint8_t)       \
    X(itemType, 0x11E, int16_t)              \
    X(sound, 0x124, int16_t)                 \
    X(byte12A, 0x12A, uint8_t)               \
    X(byte132, 0x132, uint8_t)               \
    X(lookGraphic, 0x141, uint8_t)           \
    X(alternateGraphic, 0x142, uint8_t)      \
    X(byte143, 0x143, uint8_t)
MRVN_HOST_VIEW(ItemRecord, MRVN_ITEM_RECORD_ROWS)

// A stat op: {stat A, stat B, op, shift}.
#define MRVN_STAT_OP_ROWS(X) \
    X(statA, 0x00, uint16_t) \
    X(statB, 0x02, uint16_t) \
    X(op, 0x04, uint8_t)     \
    X(shift, 0x05, uint8_t)
MRVN_HOST_RECORD(StatOp, 6, MRVN_STAT_OP_ROWS)

inline constexpr int kStatOps = 16;
#define MRVN_ITEM_STAT_COST_RECORD_ROWS(X)   \
    X(mapStatCode, 0x0C, int32_t)            \
    X(field10, 0x10, int32_t)                \
    X(valueShift, 0x18, uint8_t)             \
    X(priority, 0x34, uint16_t)              \
    X(descFunction, 0x36, uint8_t)           \
    X(descValuePosition, 0x37, uint8_t)      \
    X(descStringId, 0x38, uint16_t)          \
    X(descSecondStringId, 0x3C, uint16_t)    \
    X(group, 0x3E, uint16_t)                 \
    X(groupDescFunction, 0x40, uint8_t)      \
    X(groupValuePosition, 0x41, uint8_t)     \
    X(groupNegativeStringId, 0x42, uint16_t) \
    X(groupStringId, 0x44, uint16_t)         \
    X(groupSecondStringId, 0x46, uint16_t)   \
    X(hasOps, 0x52, uint8_t)                 \
    X(ops, 0xDE, HostArray<StatOp, kStatOps>)
MRVN_HOST_RECORD(ItemStatCostRecord, kItemStatCostRecordSize, MRVN_ITEM_STAT_COST_RECORD_ROWS)

inline constexpr uint8_t kPetTypeFollowsByTeleport = 0x1;
#define MRVN_PET_TYPE_RECORD_ROWS(X) X(flags, 0x04, uint8_t)
MRVN_HOST_RECORD(PetTypeRecord, kPetTypeRecordSize, MRVN_PET_TYPE_RECORD_ROWS)

// The level table's record (D2COMMON_GetLevelRecordById): its act (0 to 4),
// eight class ids at +0x68 matched against a unit, with the value for each at +0x48;
// and two lists of 25 monster classes (short index 27 for normal difficulty,
// 52 for the others), which share their bytes with the match rows.
inline constexpr int kLevelMatchFields = 8;
inline constexpr int kLevelMonsterSlots = 25;
// byte02 is what a player joining in a home town has as its act value before
// the host prepares the act a second time.
#define MRVN_LEVEL_RECORD_ROWS(X)                                                \
    X(byte02, 0x02, uint8_t)                                                     \
    X(act, 0x03, uint8_t)                                                        \
    X(teleportMode, 0x04, uint8_t)                                               \
    X(monstersNormal, 2 * 27, HostArray<int16_t, kLevelMonsterSlots>)            \
    X(matchValues, 0x48, HostArray<int32_t, kLevelMatchFields>)                  \
    X(matchClasses, 0x68, HostArray<int32_t, kLevelMatchFields>)                 \
    X(monstersOtherDifficulties, 2 * 52, HostArray<int16_t, kLevelMonsterSlots>) \
    X(byte88, 0x88, uint8_t)
MRVN_HOST_RECORD(LevelRecord, kLevelRecordSize, MRVN_LEVEL_RECORD_ROWS)

// The host's record of a game difficulty (D2COMMON_Ord10237): only the value
// at +0x40, which the difficulty area skill hands on, is read.
#define MRVN_DIFFICULTY_RECORD_ROWS(X) X(areaValue, 0x40, int32_t)
MRVN_HOST_VIEW(DifficultyRecord, MRVN_DIFFICULTY_RECORD_ROWS)

// ---- bounded look-ups --------------------------------------------------------------

// The record at `index` of a counted table, or null when the block or its
// array is missing or the index is outside 0 .. count-1 (indexes come from
// host data and messages; they are never used unchecked).
#define MRVN_COUNTED_TABLE_LOOKUP(X, type, size, array, arrayAt, count, countAt)                                  \
    inline type* type##At(const DataTables* tables, int32_t index) {                                              \
        if (tables == nullptr || tables->array == nullptr || index < 0 || index >= tables->count) return nullptr; \
        return &tables->array[index];                                                                             \
    }
MRVN_COUNTED_DATA_TABLES(MRVN_COUNTED_TABLE_LOOKUP, _)

// A skill's description record, or null without a record or a table. The
// index is the record's 16-bit word read unsigned; nothing bounds it above.
inline SkillDescRecord* SkillDescRecordOf(const DataTables* tables, const SkillRecord* skill) {
    if (tables == nullptr || tables->skillDescs == nullptr || skill == nullptr) return nullptr;
    return &tables->skillDescs[static_cast<uint16_t>(skill->descIndex)];
}

inline const int16_t* ChargeStateAt(const DataTables* tables, int32_t index) {
    if (tables == nullptr || tables->chargeStates == nullptr || index < 0 || index >= tables->chargeStateCount)
        return nullptr;
    return &tables->chargeStates[index];
}

}   // namespace mrvn
