// Objects that players set off by coming near them: the players of the
// object's room within its trigger range, and the rule that hands the trigger
// to the host only for the object classes that have one.
#include <cstdint>
#include <type_traits>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/rules/CombatHitEffects.h"

namespace mrvn {
namespace {

constexpr int32_t kTriggerKindOfHost = 1;   // kinds above it are the host's
constexpr int32_t kPlayerTriggers = 1;

ObjectClassRecord* ObjectRecordOf(const Unit* object) { return D2COMMON_Off3E980(object->classId); }

}   // namespace

int32_t TriggerObjectForNearbyPlayers(Unit* object, uint32_t a) {
    if (object == nullptr || object->type != kUnitObject) return 0;
    Room* room = D2COMMON_GetUnitRoom(object);
    const ObjectClassRecord* record = ObjectRecordOf(object);
    if (room == nullptr || record == nullptr) return 0;
    const int64_t reach = static_cast<int64_t>(record->triggerRange) + 1;
    int32_t triggered = 0;
    for (Unit* unit = room->firstUnit; unit != nullptr;) {
        Unit* next = unit->roomNext;   // read before the trigger may move the unit
        if (unit->type == kUnitPlayer && unit->mode != kPlayerModeDead &&
            D2COMMON_GetUnitDistance(object, unit) <= reach) {
            ObjectTriggerRule(a, object, unit, kPlayerTriggers);
            ++triggered;
        }
        unit = next;
    }
    return triggered;
}

}   // namespace mrvn

using namespace mrvn;

extern "C" uint32_t MRVN_STDCALL TriggerObjectForNearbyPlayers(mrvn::Unit* object, uint32_t a) {
    return static_cast<uint32_t>(mrvn::TriggerObjectForNearbyPlayers(object, a));
}

int32_t MRVN_STDCALL mrvn::ObjectTriggerRule(uint32_t a, Unit* object, Unit* unit, int32_t b) {
    if (object == nullptr || object->type != kUnitObject) return 0;
    const ObjectClassRecord* record = ObjectRecordOf(object);
    if (record != nullptr && record->triggerKind > kTriggerKindOfHost) return D2GAME_OffF42D0(a, object, unit, b);
    return 1;
}
static_assert(std::is_convertible_v<decltype(&MrvnEdge_ObjectTriggerRule), host_types::D2GAME_OffF42D0*>);
