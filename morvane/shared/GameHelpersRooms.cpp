// Searches through the rooms near a unit.
#include "morvane/binding/HostCatalogue.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {

namespace {

// Slot k of NearestSpecialObjects tracks the object class at index k here.
constexpr int32_t kSpecialObjectClasses[] = {613, 614, 615};
// A slot that keeps this distance found nothing, and its unit stays null.
constexpr int32_t kNotFoundDistance = 999999;

void KeepNearestIn(Room* room, Unit* unit, NearestSpecialObjects& nearest) {
    for (Unit* other = room->firstUnit; other != nullptr; other = other->roomNext) {
        if (other->type != kUnitObject) continue;
        for (int k = 0; k < 3; ++k) {
            if (other->classId != kSpecialObjectClasses[k]) continue;
            const int32_t distance = D2COMMON_GetUnitDistance(unit, other);
            // The strict less-than keeps the first object seen when two are at equal distance.
            if (distance < nearest.distance[k]) {
                nearest.distance[k] = distance;
                nearest.unit[k] = other;
            }
        }
    }
}

void SearchRoomsNear(Room* room, Unit* unit, NearestSpecialObjects& nearest) {
    if (room == nullptr) return;
    Room** rooms = nullptr;
    int32_t count = 0;
    // The host fills in the adjacent-room array and its count. A null array means nothing is
    // searched.
    D2COMMON_GetAdjacentRooms(room, &rooms, &count);
    if (rooms == nullptr) return;
    for (int32_t i = 0; i < count; ++i)
        if (rooms[i] != nullptr) KeepNearestIn(rooms[i], unit, nearest);
}

}   // namespace

Unit* FindNearestSpecialObject(NearestSpecialObjects* found, Unit* unit, int32_t targetX, int32_t targetY) {
    NearestSpecialObjects nearest{{nullptr, nullptr, nullptr},
                                  {kNotFoundDistance, kNotFoundDistance, kNotFoundDistance}};
    if (unit != nullptr) {
        // Searches around the unit's own room and around the room at the target point. A room
        // visited twice changes nothing, because of the strict comparison.
        SearchRoomsNear(D2COMMON_GetUnitRoom(unit), unit, nearest);
        if (unit->act != nullptr)
            SearchRoomsNear(D2COMMON_GetRoomAtPosition(unit->act, targetX, targetY), unit, nearest);
    }
    if (found != nullptr) *found = nearest;
    const int32_t* d = nearest.distance;
    // Slot 0 wins only when it is strictly nearer than both others, and ties go to the later slot.
    // For example, distances {5, 5, 999999} return unit[1]. When nothing was found, unit[2] is
    // returned, which is null.
    if (d[0] < d[1] && d[0] < d[2]) return nearest.unit[0];
    if (d[1] < d[2]) return nearest.unit[1];
    return nearest.unit[2];
}

}   // namespace mrvn
