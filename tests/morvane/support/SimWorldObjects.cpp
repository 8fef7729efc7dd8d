// The world's objects and the host's removal: object values, portal pairs,
// unit links, and units taken out of the game.
#include <cstring>
#include <stdexcept>
#include <string>

#include "morvane/binding/HostCatalogue.h"
#include "tests/morvane/support/SimWorld.h"

namespace mrvn::testing {

namespace {

// Takes the unit out of a chain linked through `next` (a unit's next pointer).
template <class Next>
void Unlink(Unit** head, Unit* unit, Next next) {
    for (Unit** link = head; *link != nullptr; link = &next(*link))
        if (*link == unit) {
            *link = next(unit);
            return;
        }
}
Unit*& RoomNext(Unit* unit) { return unit->roomNext; }
Unit*& HashNext(Unit* unit) { return unit->hashNext; }

}   // namespace

void World::Pair(Unit* a, Unit* b) {
    a->ownerType = b->type;
    a->ownerId = b->unitId;
    b->ownerType = a->type;
    b->ownerId = a->unitId;
}

void World::TakeOutOfGame(Unit* unit) {
    if (unit == nullptr) return;
    if (unit->path != nullptr && unit->path->room != nullptr) {
        Unlink(&unit->path->room->firstUnit, unit, RoomNext);
        unit->path->room = nullptr;
    }
    unit->roomNext = nullptr;
    const size_t bucket = static_cast<size_t>(unit->unitId) & (kGameUnitSlots - 1);
    if (unit->type == kUnitMonster) Unlink(&game_->monsterBuckets[bucket], unit, HashNext);
    if (unit->type == kUnitObject) Unlink(&game_->objectBuckets[bucket], unit, HashNext);
    units_.erase({unit->type, unit->unitId});
    removed_.push_back(unit);
}

Unit* World::ReuseRecord(Unit* gone, int32_t type, int32_t classId) {
    if (gone == nullptr || (type != kUnitMonster && type != kUnitObject))
        throw std::logic_error("ReuseRecord: a monster or object record only");
    if (units_.count({gone->type, gone->unitId}) != 0 && units_.at({gone->type, gone->unitId}) == gone)
        TakeOutOfGame(gone);
    // Made as a new unit, then moved into the gone one's record: its hash
    // chain, FindUnit's table, its path and its stat list name the record.
    Unit* made = AddUnitOfType(type, classId);
    std::memcpy(static_cast<void*>(gone), static_cast<const void*>(made), kUnitSize);
    auto& buckets = type == kUnitMonster ? game_->monsterBuckets : game_->objectBuckets;
    Unit*& head = buckets[static_cast<size_t>(made->unitId) & (kGameUnitSlots - 1)];
    if (head == made) head = gone;
    units_[{type, made->unitId}] = gone;
    pathOwners_[gone->path] = gone;
    gone->statList->ownerUnit = gone;
    gone->statList->mainOwner = gone;
    std::memset(static_cast<void*>(made), 0, kUnitSize);
    return gone;
}

void World::InstallObjectDefaults() {
    MRVN_STAND_IN(*this, D2COMMON_Ord10258, [this](Unit* object) -> uint32_t { return objectValues_[object]; });
    MRVN_STAND_IN(*this, D2COMMON_Ord10111, [this](Unit* object, uint32_t value) {
        objectValues_[object] = value;
        Log(object, "ObjectValue " + std::to_string(value));
    });
    // The host pairs two portals (A in edi, B in esi).
    MRVN_STAND_IN_BRIDGED(*this, D2GAME_OffDFDC0, [](Unit* a, Unit* b) -> int32_t {
        if (a != nullptr && b != nullptr) Pair(a, b);
        return 0;
    });
    MRVN_STAND_IN(*this, D2COMMON_LinkUnitToUnit,
                  [this](Unit* unit, Unit* other) { Log(unit, "LinkUnitToUnit " + Who(other)); });
    // The host's removal: ordinal 10408 takes the unit off, 11016 frees it.
    MRVN_STAND_IN(*this, D2COMMON_Ord10408, [this](Unit* unit) { Log(unit, "Ord10408"); });
    MRVN_STAND_IN(*this, D2COMMON_Ord11016, [this](Unit* unit) { TakeOutOfGame(unit); });
    // The host's removal of a unit from its room by type and id (logged on the unit).
    MRVN_STAND_IN(*this, D2COMMON_Ord10885, [this](Room* room, int32_t type, int32_t id) {
        Unit* unit = Find(id, type);
        const bool itsRoom = unit != nullptr && unit->path != nullptr && unit->path->room == room;
        if (unit != nullptr) Log(unit, itsRoom ? "Ord10885 its room" : "Ord10885 another room");
    });
}

}   // namespace mrvn::testing
