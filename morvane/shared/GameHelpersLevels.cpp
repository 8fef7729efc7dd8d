// Level and area predicates.
#include "morvane/binding/HostCatalogue.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/HeaderTables.h"

namespace mrvn {

namespace {
// Map type 61 opens a window of 12000 frames after game->mapEventState, during which the second
// unit checked by IsEitherUnitInProtectedArea counts as protected anywhere in a town-area level.
constexpr int32_t kMapTypeWithOpenTown = 61;
constexpr uint32_t kOpenTownFrames = 12000;
}   // namespace

// Fixed id sets with no table read, so unknown or negative ids simply answer false.
bool IsTownLevel(int32_t level) { return level == 1 || level == 40 || level == 75 || level == 103 || level == 109; }
bool IsLevelWithTownArea(int32_t level) { return level == 157 || level == 159 || level == 166; }
bool IsLevel166(int32_t level) { return level == 166; }
bool IsMapLevel(int32_t level) { return level >= 138 && level <= 191; }
bool IsLevel188Or189Or255(int32_t level) { return level == 188 || level == 189 || level == 255; }
// These three answer from header sets 22, 23 and 24 instead of fixed numbers.
bool IsIdInHeaderSet22(int32_t id) { return IsInHeaderSet(22, id); }
bool IsSpecialPortalLevel(int32_t level) { return IsInHeaderSet(23, level); }
bool IsLevel133To135(int32_t level) { return IsInHeaderSet(24, level); }

// Only levels 157 and 159 have rectangles, inclusive at all four edges; level 166 has a town area
// but no rectangle, so there only a player's protected flag counts.
bool IsInTownAreaRectangle(int32_t level, int32_t x, int32_t y) {
    if (level == 157) return x >= 20656 && x <= 20698 && y >= 10268 && y <= 10322;
    if (level == 159) return x >= 20473 && x <= 20517 && y >= 11641 && y <= 11672;
    return false;
}

// -1 for a missing unit or path; the rest of the chain is left to LevelIdOfRoom.
int32_t UnitLevelId(Unit* unit) {
    if (unit == nullptr || unit->path == nullptr) return -1;
    return LevelIdOfRoom(unit->path->room);
}

// The test for level >= 0 keeps the -1 of a broken chain out of the level comparison.
bool IsUnitInLevelWithTownArea(Unit* unit) {
    const int32_t level = UnitLevelId(unit);
    return level >= 0 && IsLevelWithTownArea(level);
}
bool IsUnitInLevel166(Unit* unit) { return UnitLevelId(unit) == 166; }

namespace {

// Reads the level through the host's room accessors instead of the unit's path; -1 when the unit
// has no room.
int32_t HostLevelOf(Unit* unit) {
    Room* room = D2COMMON_GetUnitRoom(unit);
    return room == nullptr ? -1 : D2COMMON_GetLevelIdFromRoom(room);
}

// A unit in a level with a town area that stands in its town: a player marked
// as in a protected area, or a position inside the level's rectangle.
bool StandsInTownArea(Unit* unit, int32_t level) {
    // Without a path there is no position, so the unit is never in town; a set protected-area flag
    // in player data wins before the position is looked at.
    if (unit->path == nullptr) return false;
    PlayerData* data = PlayerDataOf(unit);
    if (data != nullptr && data->inProtectedArea != 0) return true;
    return IsInTownAreaRectangle(level, unit->path->x, unit->path->y);
}

}   // namespace

// Unit a is checked first, then b in the same way; only b also gets the timed open-town window.
// For example, with mapEventState 5000, frames up to 17000 still count, and the sum is taken
// unsigned.
bool IsEitherUnitInProtectedArea(Unit* a, Unit* b, GameInstance* game) {
    if (a != nullptr) {
        const int32_t level = HostLevelOf(a);
        if (IsLevelWithTownArea(level) && StandsInTownArea(a, level)) return true;
    }
    if (b == nullptr) return false;
    const int32_t level = HostLevelOf(b);
    if (!IsLevelWithTownArea(level)) return false;
    if (StandsInTownArea(b, level)) return true;
    return game != nullptr && game->mapType == kMapTypeWithOpenTown &&
           static_cast<uint32_t>(game->mapEventState) + kOpenTownFrames >= game->frame;
}

// A missing record, which GetLevelRecord gives for id 0, reads as act 0.
int32_t GetLevelAct(int32_t level) {
    const LevelRecord* record = GetLevelRecord(level);
    return record == nullptr ? 0 : record->act;
}

// A linear search of a fixed table; any level not listed gives 0, and several levels share one
// code (136 and 137, 187 and 190).
uint32_t GetMapItemCodeOfLevel(int32_t level) {
    struct Row {
        int32_t level;
        uint32_t code;
    };
    static constexpr Row kRows[] = {
        {136, ItemCode("dcma")}, {137, ItemCode("dcma")}, {139, ItemCode("t23 ")}, {141, ItemCode("t25 ")},
        {142, ItemCode("t12 ")}, {143, ItemCode("t11 ")}, {144, ItemCode("t31 ")}, {145, ItemCode("t21 ")},
        {146, ItemCode("t34 ")}, {147, ItemCode("t39 ")}, {148, ItemCode("t22 ")}, {149, ItemCode("t13 ")},
        {150, ItemCode("t32 ")}, {151, ItemCode("t24 ")}, {152, ItemCode("t41 ")}, {154, ItemCode("t35 ")},
        {155, ItemCode("t36 ")}, {156, ItemCode("t37 ")}, {157, ItemCode("t62 ")}, {158, ItemCode("t33 ")},
        {159, ItemCode("t61 ")}, {160, ItemCode("t38 ")}, {161, ItemCode("rtma")}, {164, ItemCode("t42 ")},
        {167, ItemCode("t14 ")}, {168, ItemCode("uba ")}, {169, ItemCode("t26 ")}, {170, ItemCode("t15 ")},
        {171, ItemCode("t43 ")}, {174, ItemCode("t16 ")}, {175, ItemCode("t3a ")}, {176, ItemCode("t51 ")},
        {181, ItemCode("t52 ")}, {183, ItemCode("t53 ")}, {185, ItemCode("ubtm")}, {186, ItemCode("t44 ")},
        {187, ItemCode("t27 ")}, {188, ItemCode("luca")}, {190, ItemCode("t27 ")}, {191, ItemCode("t28 ")},
    };
    for (const Row& row : kRows)
        if (row.level == level) return row.code;
    return 0;
}

}   // namespace mrvn
