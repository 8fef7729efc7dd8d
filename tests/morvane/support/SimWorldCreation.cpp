// The world's creation routines: items (made, dropped by code, by record and
// by treasure class), monsters, summons and missiles become world units with
// their records, placed where the request says.
#include <algorithm>
#include <cstring>

#include "morvane/binding/HostCatalogue.h"
#include "tests/morvane/support/SimMonsterOwner.h"
#include "tests/morvane/support/SimWorld.h"

namespace mrvn::testing {

namespace {

// An item code as the host hands it in a 32-bit word: four characters, the
// first in the low byte (not confirmed against the host).
std::string CodeOfWord(uint32_t word) {
    std::string code(4, ' ');
    for (int i = 0; i < 4; ++i) code[i] = static_cast<char>((word >> (8 * i)) & 0xFF);
    return code;
}

}   // namespace

Unit* World::Made(const char* routine, Unit* unit) {
    created_.push_back({routine, unit});
    return unit;
}

int32_t World::ItemRecordByCode(const char* code) {
    char padded[4] = {' ', ' ', ' ', ' '};
    std::memcpy(padded, code, std::min<size_t>(4, std::strlen(code)));
    for (size_t i = 0; i < itemRecords_.size(); ++i)
        if (std::memcmp(itemRecords_[i]->code, padded, 4) == 0) return static_cast<int32_t>(i);
    return AddItemRecord(code);
}

// An item of the record on the ground at the point, in the room given or the
// room there; without a room it is only made.
Unit* World::DropItem(const char* routine, int32_t recordIndex, int32_t quality, Room* room, int32_t x, int32_t y) {
    Unit* item = NewUnit(kUnitItem, recordIndex, kItemDataSize);
    static_cast<ItemData*>(item->typeData)->quality = quality;
    if (room == nullptr) room = RoomAt(x, y);
    if (room != nullptr) {
        Place(item, room, x, y);
        item->mode = kItemModeOnGround;
    }
    return Made(routine, item);
}

CubeRecipe* World::AddCubeRecipe() {
    cubeRecipes_.push_back(Allocate<CubeRecipe>());
    return cubeRecipes_.back();
}

uint32_t World::ItemFlags(const Unit* item) const {
    auto found = itemFlags_.find(item);
    return found == itemFlags_.end() ? 0 : found->second;
}

void World::InstallCreationDefaults() {
    // Transmutation recipes.
    MRVN_STAND_IN(*this, D2COMMON_Ord10675,
                  [this]() { return cubeRecipeCount_.value_or(static_cast<int32_t>(cubeRecipes_.size())); });
    MRVN_STAND_IN(*this, D2COMMON_Ord10783, [this](int32_t index) -> CubeRecipe* {
        return index >= 0 && static_cast<size_t>(index) < cubeRecipes_.size() ? cubeRecipes_[index] : nullptr;
    });
    // The host's unit creation (type in ecx, class in edx; x, y, game, room,
    // a value, mode, a value): a unit of the type in the room given, else the
    // room at the point, in the mode.
    MRVN_STAND_IN(*this, D2GAME_OffE1D90,
                  [this](int32_t type, int32_t classId, int32_t x, int32_t y, GameInstance*, Room* room, int32_t,
                         int32_t mode, int32_t) -> Unit* {
                      Unit* unit = AddUnitOfType(type, classId);
                      if (unit == nullptr) return nullptr;
                      unit->mode = mode;
                      if (Room* at = room ? room : RoomAt(x, y); at != nullptr) Place(unit, at, x, y);
                      return Made("CreateUnit", unit);
                  });
    // The host's preset placement (game in ebx, room in edi, preset in esi):
    // a unit of the preset's type and class at the room's origin moved by the
    // preset's offsets, in the room; the unit.
    MRVN_STAND_IN_BRIDGED(*this, D2GAME_OffE13B0, [this](GameInstance*, Room* room, PresetUnit* preset) -> Unit* {
        if (room == nullptr || preset == nullptr) return nullptr;
        Unit* unit = AddUnitOfType(preset->unitType, preset->classId);
        if (unit == nullptr) return nullptr;
        Place(unit, room, room->rectX + preset->offsetX, room->rectY + preset->offsetY);
        return Made("PlacePreset", unit);
    });
    // The host's routine after a unit changed level (eax, the unit in ebx,
    // the game): nothing of the world changes; its answer is 1.
    MRVN_STAND_IN_BRIDGED(*this, D2GAME_OffE1610, [](uint32_t, Unit*, GameInstance*) -> uint32_t { return 1; });
    // The special objects' creation (class in esi; game, room, x, y, mode).
    MRVN_STAND_IN_BRIDGED(
        *this, D2GAME_Off2E830,
        [this](int32_t classId, GameInstance*, Room* room, int32_t x, int32_t y, int32_t mode) -> Unit* {
            Unit* object = AddObject(classId);
            object->mode = mode;
            if (Room* at = room ? room : RoomAt(x, y); at != nullptr) Place(object, at, x, y);
            return Made("CreateSpecialObject", object);
        });
    // A new item's placement (the address of the item pointer in ebx; game, a
    // parameter record, a value): on the ground where it was made, answer 1.
    MRVN_STAND_IN_BRIDGED(*this, D2GAME_Off11070, [](Unit** item, GameInstance*, void*, int32_t) -> int32_t {
        if (item == nullptr || *item == nullptr) return 0;
        (*item)->mode = kItemModeOnGround;
        return 1;
    });
    MRVN_STAND_IN(*this, D2GAME_OffE20A0, [this](GameInstance*, Unit* item) {
        Log(item, "Freed");
        TakeOutOfGame(item);
    });
    // The paired portal (game, portal, target level, a value): an object of
    // the portal's class at the target level's preset 0, in the room there
    // (in none without that preset or room), paired with the portal.
    MRVN_STAND_IN(*this, D2GAME_OffA22E0, [this](GameInstance*, Unit* portal, int32_t target, int32_t) -> Unit* {
        if (portal == nullptr) return nullptr;
        Unit* paired = AddObject(portal->classId);
        if (auto preset = presets_.find({target, 0}); preset != presets_.end())
            if (Room* room = RoomAt(preset->second.first, preset->second.second); room != nullptr)
                Place(paired, room, preset->second.first, preset->second.second);
        Pair(portal, paired);
        return Made("CreatePairedPortal", paired);
    });
    // The request's room and point; without a room, at the source unit.
    MRVN_STAND_IN(*this, D2GAME_CreateItem, [this](GameInstance*, ItemCreateRecord* request, int32_t) -> Unit* {
        if (request != nullptr) itemRequests_.push_back(*request);
        if (request == nullptr || ItemRecordAt(request->itemRecordIndex) == nullptr) return nullptr;
        int32_t x = request->x, y = request->y;
        Room* room = request->room;
        if (room == nullptr && request->source != nullptr && request->x == 0 && request->y == 0 &&
            request->source->path != nullptr && request->source->path->room != nullptr) {
            room = request->source->path->room;
            PositionOf(request->source, &x, &y);
        }
        return DropItem("CreateItem", request->itemRecordIndex, request->quality, room, x, y);
    });
    // An item record's index by code (four characters, the first in the low
    // byte), -1 when no record has it.
    MRVN_STAND_IN(*this, D2COMMON_Ord10814, [this](uint32_t code) -> int32_t {
        const std::string wanted = CodeOfWord(code);
        for (size_t i = 0; i < itemRecords_.size(); ++i)
            if (std::memcmp(itemRecords_[i]->code, wanted.data(), 4) == 0) return static_cast<int32_t>(i);
        return -1;
    });
    // The host's routine a drop runs on its unit before the item is made (the
    // unit in eax and ecx): logged on the unit, nothing else.
    MRVN_STAND_IN_BRIDGED(*this, D2GAME_OffE5D0, [this](Unit* unit) -> uint32_t {
        Log(unit, "OffE5D0");
        return 0;
    });
    MRVN_STAND_IN(*this, D2COMMON_SetItemFlag, [this](Unit* item, uint32_t flag, int32_t on) {
        Log(item, "SetItemFlag " + std::to_string(flag) + " " + std::to_string(on));
        uint32_t& flags = itemFlags_[item];
        flags = on != 0 ? flags | flag : flags & ~flag;
    });
    MRVN_STAND_IN(*this, D2COMMON_CheckItemFlag, [this](Unit* item, uint32_t flag, int32_t, const char*) -> int32_t {
        return (ItemFlags(item) & flag) != 0 ? 1 : 0;
    });
    // An item put on the ground (x in eax, room in ebx, item in ecx; game,
    // unit, y): at the point in the room, in mode 3; answer 1.
    MRVN_STAND_IN_BRIDGED(*this, D2GAME_OffE990,
                          [this](int32_t x, Room* room, Unit* item, GameInstance*, Unit*, int32_t y) -> uint32_t {
                              if (item == nullptr || room == nullptr) return 0;
                              Place(item, room, x, y);
                              item->mode = kItemModeOnGround;
                              return 1;
                          });
    // (item level, code, unit, game, quality, last): on the ground at the unit.
    MRVN_STAND_IN_BRIDGED(*this, D2GAME_DropItemByCode,
                          [this](int32_t, uint32_t code, Unit* unit, GameInstance*, int32_t quality, int32_t) -> Unit* {
                              int32_t x = 0, y = 0;
                              PositionOf(unit, &x, &y);
                              Room* room = unit && unit->path ? unit->path->room : nullptr;
                              return DropItem("DropItemByCode", ItemRecordByCode(CodeOfWord(code).c_str()), quality,
                                              room, x, y);
                          });
    // (item level, 1, 0, unit, record index, game, kind, quality, 0, 0, 0): at the unit.
    MRVN_STAND_IN_BRIDGED(
        *this, D2GAME_CreateItemByRecord,
        [this](int32_t, int32_t, int32_t, Unit* unit, int32_t index, GameInstance*, int32_t, int32_t quality) -> Unit* {
            if (ItemRecordAt(index) == nullptr) return nullptr;
            int32_t x = 0, y = 0;
            PositionOf(unit, &x, &y);
            Room* room = unit && unit->path ? unit->path->room : nullptr;
            return DropItem("CreateItemByRecord", index, quality, room, x, y);
        });
    // Each code given for the class, at the source; the items go to the out
    // list from the out count on, and the count grows by each drop.
    MRVN_STAND_IN(
        *this, D2GAME_DropTreasureClass,
        [this](DataTables* tables, GameInstance* game, Unit* source, Unit* player, TreasureClassRecord* record,
               int32_t quality, int32_t itemLevel, int32_t, Unit** items, int32_t* count, int32_t last) -> int32_t {
            const bool inTable = tables != nullptr && record != nullptr && tables->treasureClasses != nullptr &&
                                 record >= tables->treasureClasses &&
                                 record < tables->treasureClasses + tables->treasureClassCount;
            TreasureDrop& call = treasureDropCalls_.emplace_back(
                TreasureDrop{game,
                             source,
                             player,
                             inTable ? static_cast<int32_t>(record - tables->treasureClasses) : -1,
                             quality,
                             itemLevel,
                             last,
                             items != nullptr && count != nullptr,
                             {}});
            if (!inTable) return 0;
            auto found = treasureDrops_.find(call.treasureClass);
            if (found == treasureDrops_.end()) return 0;
            int32_t x = 0, y = 0;
            PositionOf(source, &x, &y);
            Room* room = source && source->path ? source->path->room : nullptr;
            int32_t dropped = 0;
            for (const std::string& code : found->second) {
                Unit* item = DropItem("DropTreasureClass", ItemRecordByCode(code.c_str()), quality, room, x, y);
                treasureDropCalls_.back().items.push_back(item);
                if (items != nullptr && count != nullptr) items[*count] = item;
                if (count != nullptr) ++*count;
                ++dropped;
            }
            return dropped;
        });
    // (class, room, game, x, y, mode).
    MRVN_STAND_IN_BRIDGED(
        *this, D2GAME_SpawnMonster,
        [this](int32_t classId, Room* room, GameInstance*, int32_t x, int32_t y, int32_t mode) -> Unit* {
            if (!spawnScript_.empty()) {
                const bool made = spawnScript_.front();
                spawnScript_.pop_front();
                if (!made) return nullptr;
            }
            Unit* monster = AddMonster(classId);
            monster->mode = mode;
            if (Room* at = room ? room : RoomAt(x, y); at != nullptr) Place(monster, at, x, y);
            return Made("SpawnMonster", monster);
        });
    // (class, mode, game, room, x, y, -1, 0): a monster at the point, in the
    // room given or the one there.
    MRVN_STAND_IN(*this, D2GAME_OffEF650,
                  [this](int32_t classId, int32_t mode, GameInstance*, Room* room, int32_t x, int32_t y, int32_t,
                         int32_t) -> Unit* {
                      Unit* monster = AddMonster(classId);
                      monster->mode = mode;
                      if (Room* at = room ? room : RoomAt(x, y); at != nullptr) Place(monster, at, x, y);
                      return Made("OffEF650", monster);
                  });
    // The spawn through the host's spawn record (game, room, class, mode, x, y,
    // flags): a monster at the point in the record's room. The host's steps
    // after a flagged spawn (its setup, its placing and its modifiers) change
    // nothing here; the spawn helper's data flags tell the two flagged spawns
    // apart (0x9 and 0xD).
    MRVN_STAND_IN_AS(*this, D2GAME_OffEEF10, Unit * MRVN_FASTCALL(MonsterSpawnRecord*),
                     [this](MonsterSpawnRecord* record) -> Unit* {
                         if (record == nullptr) return nullptr;
                         Unit* monster = AddMonster(record->classId);
                         monster->mode = record->mode;
                         if (Room* at = record->room ? record->room : RoomAt(record->x, record->y); at != nullptr)
                             Place(monster, at, record->x, record->y);
                         return Made("SpawnMonsterRecord", monster);
                     });
    MRVN_STAND_IN_AS(*this, D2GAME_Off23CA0, void MRVN_FASTCALL(GameInstance*, Unit*, int32_t),
                     [](GameInstance*, Unit*, int32_t) {});
    MRVN_STAND_IN_AS(*this, D2COMMON_Ord10310, uint32_t MRVN_STDCALL(Room*), [](Room*) { return 0u; });
    MRVN_STAND_IN_BRIDGED(*this, D2GAME_Off248A0,
                          [](int32_t, uint32_t, Unit*, GameInstance*, Room*, int32_t, int32_t) { return 0; });
    MRVN_STAND_IN_BRIDGED(*this, D2GAME_Off23AE0, [](GameInstance*, Unit*) { return 0u; });
    MRVN_STAND_IN_BRIDGED(*this, D2GAME_Off22920, [](Unit*, uint32_t) { return 0; });
    MRVN_STAND_IN_BRIDGED(*this, D2GAME_Off47880, [](GameInstance*, Unit*, uint32_t) { return 0; });
    MRVN_STAND_IN(*this, D2COMMON_LinkUnitToUnit,
                  [this](Unit* unit, Unit* other) { Log(unit, "LinkUnitToUnit " + Who(other)); });
    // (game, request): the owner's unit and the AI record's owner name it.
    MRVN_STAND_IN_BRIDGED(*this, D2GAME_CreateSummon, [this](GameInstance*, SummonRecord* request) -> Unit* {
        if (request == nullptr) return nullptr;
        summonRequests_.push_back(*request);
        if (summonsLeft_.has_value() && (*summonsLeft_)-- <= 0) return nullptr;
        Unit* summon = AddMonster(request->monsterClass);
        summon->mode = request->mode;
        if (Unit* owner = request->owner; owner != nullptr) {
            summon->ownerType = owner->type;
            summon->ownerId = owner->unitId;
            SetMonsterOwner(summon, owner);
        }
        int32_t x = request->x, y = request->y;
        if (x == 0 && y == 0) PositionOf(request->owner, &x, &y);
        if (Room* at = RoomAt(x, y); at != nullptr) Place(summon, at, x, y);
        return Made("CreateSummon", summon);
    });
    // A missile of the class at the start point (the owner's when zero), with
    // its skill and level, owned by the owner; the request is kept.
    MRVN_STAND_IN(*this, D2GAME_CreateMissile, [this](GameInstance*, MissileCreateRecord* request) -> Unit* {
        if (request == nullptr) return nullptr;
        missileRequests_.push_back(*request);
        if (missilesLeft_.has_value() && (*missilesLeft_)-- <= 0) return nullptr;
        Unit* missile = AddMissile(request->missileClass);
        auto* data = static_cast<MissileData*>(missile->typeData);
        data->skillId = static_cast<int16_t>(request->skillId);
        data->skillLevel = static_cast<int16_t>(request->skillLevel);
        if (Unit* owner = request->owner; owner != nullptr) {
            missile->ownerType = owner->type;
            missile->ownerId = owner->unitId;
        }
        int32_t x = request->x, y = request->y;
        if (x == 0 && y == 0) PositionOf(request->owner, &x, &y);
        if (Room* at = RoomAt(x, y); at != nullptr) Place(missile, at, x, y);
        return Made("CreateMissile", missile);
    });
}

}   // namespace mrvn::testing
