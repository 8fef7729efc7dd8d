// Data-table look-ups and texts.
#include <cstring>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/core/TextConversion.h"
#include "morvane/core/ids/MonsterClasses.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {

// Reads the pointer stored in the host cell on every call, so it is null whenever the host has not
// set it. The look-ups below pass it on unchecked.
DataTables* GameDataTables() { return *CellTarget<DataTables*>(D2COMMON_DataTables); }

SkillRecord* GetSkillRecord(int32_t skillId) { return SkillRecordAt(GameDataTables(), skillId); }
MissileRecord* GetMissileRecord(int32_t missileId) { return MissileRecordAt(GameDataTables(), missileId); }
MonsterClassRecord* GetMonStatsRecord(int32_t monsterClass) {
    return MonsterClassRecordAt(GameDataTables(), monsterClass);
}
// A count of 0 already rejects every id in the bounded look-up.
ItemStatCostRecord* GetItemStatCostRecord(int32_t statId) { return ItemStatCostRecordAt(GameDataTables(), statId); }

LevelRecord* GetLevelRecord(int32_t levelId) {
    // Level id 0 gets null without a look-up.
    return levelId == 0 ? nullptr : LevelRecordAt(GameDataTables(), levelId);
}

ItemTypeRecord* GetItemTypeRecord(Unit* item) {
    if (item == nullptr || item->type != kUnitItem) return nullptr;
    const int32_t type = D2COMMON_GetItemType(item);
    // Item types of 0 or below get null.
    return type <= 0 ? nullptr : ItemTypeRecordAt(GameDataTables(), type);
}

// Linear scan that returns the id of the first skill whose aura state matches. It returns 0 when
// none matches, which cannot be told apart from a skill whose id is 0.
int32_t FindSkillIdByState(int32_t stateId) {
    DataTables* tables = GameDataTables();
    if (tables == nullptr || tables->skills == nullptr) return 0;
    for (int32_t i = 0; i < tables->skillCount; ++i)
        if (tables->skills[i].auraState == stateId) return tables->skills[i].id;
    return 0;
}

// A missing base record adds nothing rather than faulting.
int32_t GetMonsterClassOffsetFromTreasureBase(int32_t n) {
    MonsterClassRecord* record = GetMonStatsRecord(kMonsterClassTreasureBase);
    // With the base record present, its field86 is added; for example, n = 3 plus field86 = 10
    // gives 13.
    return record == nullptr ? n : n + record->field86;
}

const char16_t* GetLocalizedStringById(int32_t stringId) { return D2LANG_GetStringByIndex(stringId); }
const char16_t* GetLocalizedStringByKey(const char* key) { return D2LANG_GetStringByKey(key); }

const char16_t* GetUnitDisplayName(Unit* unit, bool /*useUniqueName*/, bool* callerOwns) {
    // The caller owns the result only in the player branch. The other branches return the host's
    // strings.
    if (callerOwns) *callerOwns = false;
    if (unit == nullptr) return nullptr;
    switch (unit->type) {
        case kUnitPlayer: {
            PlayerData* data = PlayerDataOf(unit);
            if (data == nullptr) return nullptr;
            // One byte larger than the field and zeroed, so a full-length name still ends in a
            // NUL.
            char name[kPlayerNameBytes + 1] = {};
            std::memcpy(name, data->name, kPlayerNameBytes);   // never read past the field
            if (callerOwns) *callerOwns = true;
            return Cp1252ToWide(name);
        }
        case kUnitMonster: {
            MonsterData* data = MonsterDataOf(unit);
            if (data == nullptr) return nullptr;
            if (data->classRecord == nullptr) return nullptr;
            return D2LANG_GetStringByIndex(data->classRecord->nameStringId);
        }
        case kUnitObject: {
            // An object's name is read as UTF-16 starting at offset 0x40 of its class record.
            ObjectClassRecord* record = D2COMMON_Off3E980(unit->classId);
            return record == nullptr
                       ? nullptr
                       : reinterpret_cast<const char16_t*>(reinterpret_cast<const uint8_t*>(record) + 0x40);
        }
        default: return nullptr;
    }
}

// The suffix keeps a trailing space: "Ann" becomes "Ann has died ".
std::u16string MakeHasDiedText(const std::u16string& name) { return name + u" has died "; }

std::string MakeHasDiedText(std::string_view name) {
    std::string text(name);
    text += " has died ";
    return text;
}

}   // namespace mrvn
