/*
 * Decides and performs a caster's teleport to its skill target point by the level record's
 * teleport mode. Mode 0, or no level, refuses with a chat message, and a caster with a
 * kStateTeleportBlocked list is refused silently. Mode 2 refuses a blocked point. Mode 3 moves the
 * point to a free position and, when asked, refuses if a barrier object lies across the way. The
 * move goes to the free position's room, else the room at the point in the caster's act, else the
 * caster's own room.
 */
#include "morvane/functions/Teleport.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/TextConversion.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {

namespace {

constexpr uint8_t kModeNone = 0;
constexpr uint8_t kModeUnlessBlocked = 2;
constexpr uint8_t kModeBarriers = 3;
constexpr uint32_t kBlockedMask = 0x804;
constexpr uint32_t kBarrierMask = 0x80D;
constexpr int32_t kBarrierTestSize = 3;

// The kinds index the unit and distance slots of NearestSpecialObjects. Kind 0 crosses on either
// axis, kind 1 when its x lies in the span, and kind 2 when its y does.
enum Barrier { kBarrierBoth = 0, kBarrierAcross = 1, kBarrierAlong = 2 };   // classes 613, 614, 615

bool StrictlyBetween(int32_t v, int32_t a, int32_t b) { return v > std::min(a, b) && v < std::max(a, b); }
bool Between(int32_t v, int32_t a, int32_t b) { return v >= std::min(a, b) && v <= std::max(a, b); }

void TellBlocked(Unit* caster) {
    std::unique_ptr<char[]> text(WideToCp1252(GetLocalizedStringByKey("TeleportBlocked")));
    SendChatMessageToPlayer(text.get(), caster, kTeleportBlockedColour);
}

// Whether a barrier object of the kind lies across the way from (cx, cy) to (x, y).
bool Crosses(int kind, Unit* object, int32_t distance, int32_t cx, int32_t cy, int32_t x, int32_t y) {
    int32_t ox = 0, oy = 0;
    GetUnitPosition(object, &ox, &oy);
    switch (kind) {
        case kBarrierBoth:
            // Kind 0 counts only positions strictly inside the span and needs the found distance
            // under 25. Example: with caster x 10, point x 20, object x 15 and distance 12, the
            // object crosses.
            return (StrictlyBetween(ox, cx, x) || StrictlyBetween(oy, cy, y)) && distance < kBarrierReach;
        // Kinds 1 and 2 include the endpoints and measure the other axis from the caster, not from
        // the point.
        case kBarrierAcross: return Between(ox, cx, x) && std::abs(oy - cy) < kBarrierReach;
        default: return Between(oy, cy, y) && std::abs(ox - cx) < kBarrierReach;
    }
}

// A crossing barrier alone does not refuse: the point must also test occupied under kBarrierMask,
// by the 3 by 3 room check or by the caster's blocking test.
bool BarrierRefuses(Unit* caster, Room* room, int32_t x, int32_t y) {
    NearestSpecialObjects found{};
    FindNearestSpecialObject(&found, caster, x, y);
    int32_t cx = 0, cy = 0;
    GetUnitPosition(caster, &cx, &cy);
    for (int kind = kBarrierBoth; kind <= kBarrierAlong; ++kind) {
        if (found.unit[kind] == nullptr || !Crosses(kind, found.unit[kind], found.distance[kind], cx, cy, x, y))
            continue;
        if (D2COMMON_Ord10303(room, x, y, kBarrierTestSize, kBarrierTestSize, kBarrierMask) > 0 ||
            D2COMMON_IsPositionBlocked(caster, x, y, kBarrierMask) != 0)
            return true;
    }
    return false;
}

}   // namespace

int32_t CanTeleportTo(GameInstance* game, Unit* caster, int32_t, int32_t, int32_t checkSpecialObjects) {
    if (game == nullptr || caster == nullptr) return 0;
    int32_t x = 0, y = 0;
    if (MrvnOut_D2GAME_GetSkillTargetXY(caster, &x, game, &y) == 0) return 0;
    Room* room = D2COMMON_GetUnitRoom(caster);
    const LevelRecord* level = room == nullptr ? nullptr : D2COMMON_Ord10014(D2COMMON_GetLevelIdFromRoom(room));
    // Of all the refusals, only this one tells the player.
    if (level == nullptr || level->teleportMode == kModeNone) {
        TellBlocked(caster);
        return 0;
    }
    if (D2COMMON_GetStatListByState(caster, kStateTeleportBlocked) != nullptr) return 0;
    Room* destination = nullptr;
    if (level->teleportMode == kModeUnlessBlocked && D2COMMON_IsPositionBlocked(caster, x, y, kBlockedMask) != 0)
        return 0;
    if (level->teleportMode == kModeBarriers) {
        Position point{};
        point.x = x;
        point.y = y;
        // The free-position search may move the point. The moved point is the one checked for
        // barriers and used for the teleport.
        destination = D2COMMON_FindFreePosition(room, &point, D2COMMON_Ord10589(caster), kBarrierMask, 0);
        x = point.x;
        y = point.y;
        if (checkSpecialObjects != 0 && BarrierRefuses(caster, room, x, y)) return 0;
    }
    // Only mode 3 can have set destination before this, so every other mode takes the room at the
    // point or, failing that, the caster's room.
    if (destination == nullptr && caster->act != nullptr) destination = D2COMMON_GetRoomAtPosition(caster->act, x, y);
    if (destination == nullptr) destination = room;
    // Any nonzero host result becomes 1.
    return MrvnOut_D2GAME_TeleportUnit(static_cast<uint32_t>(x), static_cast<uint32_t>(y), destination, game, caster, 0,
                                       0) != 0
               ? 1
               : 0;
}

}   // namespace mrvn
