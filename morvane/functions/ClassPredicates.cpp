/*
 * Class and inventory predicates over monsters, objects and items. They use fixed id ranges for
 * object classes, header-set membership for monster classes, a missile found through the skill
 * slots of a monster's class record, and a scan of a unit's inventory. Two of the predicates are
 * also exported with stdcall linkage, returning 0 or 1.
 */
#include "morvane/functions/ClassPredicates.h"

#include "morvane/binding/HostCatalogue.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/HeaderTables.h"

namespace mrvn {

namespace {

// A monster class is special when any of these header sets holds it; the first match ends the
// scan.
constexpr int kSpecialMonsterSets[] = {11, 13, 15, 17, 18, 20};

constexpr int32_t kFirstOwnObject = 573;
constexpr int32_t kLastOwnObject = 583;

// Skill modes that name a missile field of the class record, in field order.
constexpr int32_t kMissileModes[kMonsterSkillSlots] = {4, 5, 8, 9, 10, 11, 7, 14};

constexpr uint32_t kSkippedCodes[] = {ItemCode("box "), ItemCode("ibk "), ItemCode("key ")};
constexpr uint8_t kLoosePages[] = {0, 3, 0xFF};

// Position i of kMissileModes maps a mode to missiles[i], so mode 8 reads missiles[2]. A mode that
// is not listed, such as 6, gives 0.
int32_t MissileOfMode(const MonsterClassRecord* record, int32_t mode) {
    for (int i = 0; i < kMonsterSkillSlots; ++i)
        if (kMissileModes[i] == mode) return record->missiles[i];
    return 0;
}

}   // namespace

bool IsSpecialMonsterClass(int32_t classId) {
    for (int set : kSpecialMonsterSets)
        if (IsInHeaderSet(set, classId)) return true;
    return false;
}

bool IsSpecialMonster(const Unit* unit) { return unit != nullptr && IsSpecialMonsterClass(unit->classId); }

// The range is inclusive, so 573 and 583 both count, for eleven classes.
bool IsOwnObjectClass(int32_t classId) { return classId >= kFirstOwnObject && classId <= kLastOwnObject; }

bool IsSpecialObjectClass(int32_t classId) {
    return classId == 59 || classId == 60 || classId == 100 || (classId >= 584 && classId <= 587) ||
           (classId >= 595 && classId <= 599);
}

// Uses the first skill slot that holds skillId and maps that slot's mode to a missile. No monster
// data, no class record or no matching slot gives 0.
int32_t GetMonsterSkillMissile(const Unit* monster, int32_t skillId) {
    const MonsterData* data = MonsterDataOf(monster);
    if (data == nullptr || data->classRecord == nullptr) return 0;
    const MonsterClassRecord* record = data->classRecord;
    for (int i = 0; i < kMonsterSkillSlots; ++i)
        if (record->skills[i] == skillId) return MissileOfMode(record, record->skillModes[i]);
    return 0;
}

// True at the first item, other than codes "box ", "ibk " and "key ", whose storage page is 0, 3
// or 0xFF. With no such item, the result is whether ordinal 11017 returns non-null for the
// inventory.
bool FindInventoryItemByCode(Unit* unit) {
    if (unit == nullptr || unit->inventory == nullptr) return false;
    for (Unit* item = D2COMMON_GetFirstInventoryItem(unit->inventory); item != nullptr;
         item = D2COMMON_GetNextInventoryItem(item)) {
        const uint32_t code = ItemCodeOf(item);
        bool skipped = false;
        for (uint32_t skippedCode : kSkippedCodes) skipped = skipped || code == skippedCode;
        const ItemData* data = ItemDataOf(item);
        if (skipped || data == nullptr) continue;
        for (uint8_t page : kLoosePages)
            if (data->storagePage == page) return true;
    }
    return D2COMMON_Ord11017(unit->inventory) != nullptr;
}

}   // namespace mrvn

// The exported forms return the bool as a 32-bit 1 or 0.
extern "C" uint32_t MRVN_STDCALL IsOwnObjectClass(int32_t classId) { return mrvn::IsOwnObjectClass(classId) ? 1 : 0; }

extern "C" uint32_t MRVN_STDCALL IsSpecialObjectClass(int32_t classId) {
    return mrvn::IsSpecialObjectClass(classId) ? 1 : 0;
}
