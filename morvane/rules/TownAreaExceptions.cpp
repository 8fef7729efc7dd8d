// The town-area exceptions at the host's own checks.
#include "morvane/rules/TownAreaExceptions.h"

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {
namespace {

// Stands in for a missing unit's or owner's id, so a missing unit and a missing owner compare
// equal.
constexpr int32_t kMissingId = -1;

}   // namespace

// Inside a town area it returns 0. Otherwise it returns 1 when the player's id differs from the
// owner's: no player and no owner give -1 == -1, so 0; a player without an owner gives 1.
int32_t OtherOwnerOutsideTownArea(const ObjectOperateRecord* record) {
    Unit* object = record == nullptr ? nullptr : record->object;
    Unit* unit = record == nullptr ? nullptr : record->player;
    if (object != nullptr && unit != nullptr) {
        const ObjectData* data = ObjectDataOf(object);
        if (data != nullptr && (IsLevelWithTownArea(data->targetLevel) || IsUnitInLevelWithTownArea(unit))) return 0;
    }
    const int32_t unitId = unit == nullptr ? kMissingId : unit->unitId;
    // The host's owner look-up is not asked about a missing object.
    const ObjectOwnerRecord* owner = object == nullptr ? nullptr : D2COMMON_Ord10181(object);
    const int32_t ownerId = owner == nullptr ? kMissingId : owner->ownerId;
    return unitId != ownerId ? 1 : 0;
}

int32_t AreDistinctRecords(const LinkedRecord* a, const LinkedRecord* b, uint32_t id1, uint32_t id2) {
    // A null record on either side counts as distinct.
    if (a == nullptr || b == nullptr) return 1;
    // Only the low 16 bits of the ids are compared, so 0x10005 and 0x5 count as the same.
    if (static_cast<uint16_t>(id1) == static_cast<uint16_t>(id2)) return 0;
    // Two records sharing one non-null shared pointer count as the same.
    if (a->shared != nullptr && a->shared == b->shared) return 0;
    return 1;
}

int32_t ObjectCheckOutsideMaps(void* questRecord, int32_t quest, int32_t flag, const ObjectOperateRecord* record) {
    // An object of the checked class whose target level is not a map level passes with 1, without
    // the quest flag being read.
    if (record != nullptr && record->objectData != nullptr && record->classRecordIndex == kCheckedObjectClass &&
        !IsMapLevel(record->objectData->targetLevel))
        return 1;
    return D2COMMON_GetQuestFlag(questRecord, quest, flag);
}

int32_t RefuseRoomInTownArea(uint32_t a, uint32_t b, uint32_t c, uint32_t d, Room* room) {
    // A room in a town-area level is refused with 0, without calling the host.
    if (room != nullptr && IsLevelWithTownArea(LevelIdOfRoom(room))) return 0;
    return D2GAME_Off79210(a, b, c, d, room);
}

int32_t AllowInTownArea(Unit* unit, ClientRecord* record) {
    // A unit already in a town-area level passes with 1.
    if (unit == nullptr || record == nullptr || IsUnitInLevelWithTownArea(unit)) return 1;
    // The left-town flag is set before the refusal test, so it stays set even when the unit
    // passes.
    record->flags |= kClientFlagLeftTownArea;
    if (MRVN_HOST_VARIABLE(D2GAME_Off111C3C) != 0 && (record->flags & kClientFlagAllowedOutside) == 0) return 0;
    return 1;
}

uint32_t TownAreaShortcut(Unit* unit, uint32_t a, uint32_t b) {
    // In a town-area level the shortcut answers 1 without the host's call.
    if (IsUnitInLevelWithTownArea(unit)) return 1;
    return MrvnOut_D2GAME_Off38180(HostWord(unit), a, b);
}

}   // namespace mrvn

extern "C" uint32_t MRVN_STDCALL IsOtherOwnerOutsideTownArea(const mrvn::ObjectOperateRecord* record) {
    return static_cast<uint32_t>(mrvn::OtherOwnerOutsideTownArea(record));
}

extern "C" uint32_t MRVN_STDCALL AreDistinctRecordsHook(const mrvn::LinkedRecord* a, const mrvn::LinkedRecord* b,
                                                        uint32_t id1, uint32_t id2) {
    return static_cast<uint32_t>(mrvn::AreDistinctRecords(a, b, id1, id2));
}

extern "C" uint32_t MRVN_STDCALL ObjectCheckOutsideMapsHook(void* s1, int32_t s2, int32_t s3,
                                                            const mrvn::ObjectOperateRecord* record) {
    return static_cast<uint32_t>(mrvn::ObjectCheckOutsideMaps(s1, s2, s3, record));
}

int32_t MRVN_STDCALL mrvn::RefuseInTownAreaRoom(uint32_t a, uint32_t b, uint32_t c, uint32_t d, mrvn::Room* room) {
    return mrvn::RefuseRoomInTownArea(a, b, c, d, room);
}

extern "C" uint32_t MRVN_STDCALL AllowInTownAreaHook(mrvn::Unit* unit, mrvn::ClientRecord* record) {
    return static_cast<uint32_t>(mrvn::AllowInTownArea(unit, record));
}

extern "C" uint32_t MRVN_STDCALL TownAreaShortcutHook(mrvn::Unit* unit, uint32_t a, uint32_t b) {
    return mrvn::TownAreaShortcut(unit, a, b);
}
