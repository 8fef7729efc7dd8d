/*
 * Decides, each time the host would populate a room, whether the mod's map events take the room
 * instead. A room pass measures the room's centre and the level's progress percent (the region
 * counter times 100 over the level's base). Then, by the game's map type, it runs a once event, a
 * repeated spawn, the tainted event, a guardian, fixed objects or a stage, or tests a safe
 * rectangle. game->mapEventState is shared by all of them: a count for once and repeated events, a
 * bit per guardian level, steps for the tainted event and a marker for area 168. A room the events
 * keep gets 0; any other room goes to the host's D2GAME_Off47A20.
 */
#include "morvane/events/MapEvents.h"

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <new>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/Random.h"
#include "morvane/core/TextConversion.h"
#include "morvane/functions/LevelRooms.h"
#include "morvane/functions/Portals.h"
#include "morvane/functions/UnitSpawns.h"
#include "morvane/rules/MonsterAi.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/MapTypes.h"

namespace mrvn {

namespace {

// Levels without their own base divide by 200: a counter of 50 gives 25 percent.
constexpr int32_t kDefaultProgressBase = 200;
constexpr uint8_t kAnnouncementColour = 1;
// Strictly above: r 30 with progress 111 gives 141 and fires, while progress 110 needs r above 30.
constexpr int32_t kEventDrawLimit = 140;     // r + progress above it fires a one-time event
// The spawn at state n needs progress above (n + 1) × 25: state 0 needs more than 25, state 2 more
// than 75.
constexpr int32_t kRepeatStepPercent = 25;   // types 14 and 15: progress per spawn
constexpr int32_t kRepeatChancePercent = 25;
// Guardians need r + progress strictly above 110, a lower bar than the 140 of once events.
constexpr int32_t kGuardianDrawLimit = 110;
constexpr int32_t kGuardianSpawnSize = 6;
constexpr int32_t kSmallSpawnSize = 8;
constexpr int32_t kSpawnSize = 12;

// Type 16.
constexpr int32_t kTaintedObjectChance = 20;
// Strictly above 15, compared with the raw counter and not with the progress percent.
constexpr int32_t kTaintedCounterNeeded = 15;   // the raw region counter, not the percentage
constexpr int32_t kTaintedAltarClass = 593;
constexpr int32_t kTaintedMarkerClass = 374;
constexpr int32_t kTaintedPackKinds = 6;
// The kind is drawn from six values and only kinds 1 to 3 name a class, so kinds 0, 4 and 5 spawn
// no pack.
constexpr std::array<int32_t, 3> kTaintedPackClasses = {993, 994, 995};   // kinds 1..3
// Each pack member is moved by the draw modulo 10 minus 5 on each axis.
constexpr int32_t kTaintedPackSpread = 10;
constexpr int32_t kTaintedPackSpawnSize = 10;
// Progress above 90 ends the tainted event the next time a room of the level is passed.
constexpr int32_t kTaintedFinalePercent = 90;
constexpr int16_t kTaintedFinaleSound = 621;

struct Guardian {
    // bit is the guardian's own bit in mapEventState, so each of the three levels gets its
    // guardian once per game.
    int32_t level, bit, monsterClass;
};
constexpr std::array<Guardian, 3> kGuardians = {
    {{133, kGuardianSpawnedLevel133, 707}, {134, kGuardianSpawnedLevel134, 708}, {135, kGuardianSpawnedLevel135, 706}}};

struct Point {
    int32_t x, y;
};
struct PlacedObject {
    int32_t classId;
    Point at;
};
constexpr int32_t kArea168 = 168;
// Placed at these fixed coordinates of area 168, once, when its state is still 0.
constexpr std::array<PlacedObject, 4> kArea168Objects = {
    {{592, {20048, 14077}}, {589, {20037, 14077}}, {590, {20048, 14067}}, {591, {20058, 14077}}}};

// Type 43: each level's stage, its portal pair (585 linked one way to 587),
// its guardians and its safe rectangle.
constexpr int32_t kStagePortalClass = 585;
constexpr int32_t kStageExitClass = 587;
// The link kind handed to LinkPortalPair for portal 585 and exit 587.
constexpr int32_t kOneWayLink = 1;
struct StageLevel {
    int32_t level;
    uint8_t stage;
    Point portal, exit;
    std::array<PlacedObject, 2> guardians;   // class 0: none
    SafeRectangle safe;
};
// Level 163's portal is {0, 0} because PlaceLevel163Portal chooses its place.
constexpr std::array<StageLevel, 3> kStageLevels = {{
    {161,
     kStageLevel161,
     {18530, 13885},
     {18283, 13779},
     {{{934, {18284, 13759}}, {0, {0, 0}}}},
     {18244, 18323, 13719, 13798}},
    {162,
     kStageLevel162,
     {18570, 14885},
     {18391, 14689},
     {{{933, {18387, 14667}}, {0, {0, 0}}}},
     {18347, 18426, 14627, 14706}},
    {163,
     kStageLevel163,
     {0, 0},
     {20120, 5145},
     {{{936, {20119, 5123}}, {935, {20125, 5123}}}},
     {20082, 20161, 5083, 5162}},
}};
// Level 163's portal: one of three places by draw, then each fallback in turn.
constexpr std::array<Point, 3> kLevel163PortalPlaces = {{{20401, 5520}, {20464, 5404}, {20630, 5449}}};
constexpr std::array<Point, 3> kLevel163PortalFallbacks = {{{20398, 5517}, {20461, 5401}, {20627, 5446}}};

constexpr int32_t kLevel182 = 182;
// Rectangles as x1, x2, y1, y2; a room of level 182 (on the boss map 181) or level 166 that meets
// its rectangle is kept from the host.
constexpr SafeRectangle kLevel182Safe = {23056, 23175, 9666, 9785};
constexpr SafeRectangle kLevel166Safe = {20781, 20880, 13031, 13130};

// What one pass over a room knows of it.
struct RoomPass {
    // Built once per room by MeasureRoom and handed by reference to every event, so they all see
    // the same centre and progress.
    GameInstance* game;
    Room* room;
    int32_t level;
    Point centre;
    int32_t progress;
};

// Example: rectX 100 and rectWidth 7 give a centre x of 103.
RoomPass MeasureRoom(GameInstance* game, Room* room, int32_t level) {
    // Origin plus half the size, the halves unsigned.
    const Point centre{room->rectX + static_cast<int32_t>(static_cast<uint32_t>(room->rectWidth) / 2),
                       room->rectY + static_cast<int32_t>(static_cast<uint32_t>(room->rectHeight) / 2)};
    return {game, room, level, centre, GetLevelProgressPercent(game, level)};
}

int32_t DrawPercent() { return NextRandom() % 100; }

// The spot goes by address, so it can be changed by the spawn; SpawnNearCentre passes it back to
// its caller.
Unit* SpawnNear(const RoomPass& pass, Point* at, int32_t classId, int32_t unitType, int32_t size, bool hook) {
    return SpawnUnitNearPosition(pass.game, pass.room, pass.level, &at->x, &at->y, classId, unitType, size, hook);
}

Unit* SpawnNearCentre(const RoomPass& pass, int32_t classId, int32_t unitType, int32_t size, Point* where = nullptr) {
    // A copy, so pass.centre stays as it is; where gets the spot even when the spawn fails.
    Point at = pass.centre;
    Unit* unit = SpawnNear(pass, &at, classId, unitType, size, true);
    if (where != nullptr) *where = at;
    return unit;
}

int32_t RegionCounter(GameInstance* game, int32_t level) {
    const MonsterRegion* region = MonsterRegionOf(game, level);
    // A level without a monster region counts 0, so its progress is 0 and its draw-limited events
    // need r alone to pass.
    return region == nullptr ? 0 : region->progressCounter;
}

// The pack size from the class's group bounds: the minimum when both are
// equal, none when the maximum is below it.
int32_t TaintedPackSize(int32_t monsterClass) {
    const MonsterClassRecord* record = GetMonStatsRecord(monsterClass);
    // A maximum below the minimum gives no pack.
    if (record == nullptr || record->groupMaximum < record->groupMinimum) return 0;
    const int32_t spread = record->groupMaximum - record->groupMinimum + 1;
    // Minimum 3 and maximum 5 give a spread of 3, so the pack is 3 plus the draw modulo 3; with
    // both at 4 it is always 4.
    return spread > 1 ? record->groupMinimum + NextRandom() % spread : record->groupMinimum;
}

void SpawnTaintedPack(const RoomPass& pass) {
    const int32_t kind = NextRandom() % kTaintedPackKinds;
    // Only kinds 1 to 3 pass, and kind 1 maps to index 0.
    if (kind < 1 || kind > static_cast<int32_t>(kTaintedPackClasses.size())) return;
    const int32_t monsterClass = kTaintedPackClasses[static_cast<size_t>(kind - 1)];
    const int32_t count = TaintedPackSize(monsterClass);
    for (int32_t i = 0; i < count; ++i) {
        Point at = pass.centre;
        at.x += NextRandom() % kTaintedPackSpread - kTaintedPackSpread / 2;
        at.y += NextRandom() % kTaintedPackSpread - kTaintedPackSpread / 2;
        SpawnNear(pass, &at, monsterClass, kUnitMonster, kTaintedPackSpawnSize, false);
    }
}

// Type 16: the objects once, then packs while the event runs, and its finale.
// True when the objects were placed (the room is not populated then).
bool RunTaintedEvent(const RoomPass& pass, int32_t size, int32_t r) {
    GameInstance* game = pass.game;
    if (game->mapEventState < kTaintedObjectsPlaced) {
        Point at{};
        // The counter, the random spot and the altar are tried only in this order, and only when
        // the 20 percent draw passes.
        if (r < kTaintedObjectChance && RegionCounter(game, pass.level) > kTaintedCounterNeeded &&
            GetRandomPositionInRoom(pass.room, &at.x, &at.y) != 0 &&
            SpawnNear(pass, &at, kTaintedAltarClass, kUnitObject, size, true) != nullptr) {
            // The three markers are set around the spot where the altar actually spawned, since
            // SpawnNear may have moved at.
            for (Point marker : {Point{at.x + 2, at.y}, Point{at.x, at.y + 2}, Point{at.x - 1, at.y - 1}})
                SpawnUnitAt(game, pass.level, marker.x, marker.y, kTaintedMarkerClass, kUnitObject, false);
            // The state goes up by one only; the later steps that move it toward
            // kTaintedPacksFirst are not in this function.
            game->mapEventState += 1;
            AnnounceMapEvent(game, "MapEventNotifyTainted");
            // True keeps the host from populating this room as well.
            return true;
        }
    } else if (game->mapEventState >= kTaintedPacksFirst && game->mapEventState < kTaintedFinished) {
        // One pack per room pass while the event runs.
        SpawnTaintedPack(pass);
    }
    // The finale test runs after a pack as well as after a placement that failed.
    if (pass.progress > kTaintedFinalePercent && game->mapEventState >= kTaintedPacksFirst &&
        game->mapEventState < kTaintedFinished)
        CompleteTaintedEvent(game, pass.level);
    return false;
}

// A one-time event: its unit near the centre when r + progress is above 140
// and the state allows it, then the state and the notice. Types 11 and 12 fire
// at state 0 and set 1; 18 and 19 fire below 1, 18 adding one and 19 setting 1.
struct OnceEvent {
    int32_t classId, unitType;
    const char* key;
    bool needsZero, adds;
};
template <class Then>
bool RunOnceEvent(const RoomPass& pass, int32_t r, int32_t size, const OnceEvent& event, Then then) {
    GameInstance* game = pass.game;
    const int32_t state = game->mapEventState;
    // needsZero requires exactly 0; otherwise any state below 1 fires. The sum is taken in 64
    // bits.
    if ((event.needsZero ? state != 0 : state >= 1) || int64_t{r} + pass.progress <= kEventDrawLimit) return false;
    Point at{};
    Unit* unit = SpawnNearCentre(pass, event.classId, event.unitType, size, &at);
    // A failed spawn leaves the state as it was and gives no notice, so a later room may try
    // again.
    if (unit == nullptr) return false;
    // The follow-up runs on the spawned unit and its spot before the state changes.
    then(unit, at);
    // adds counts on from the state read above; otherwise the state becomes 1, so either way a
    // once event fires no more.
    game->mapEventState = event.adds ? state + 1 : 1;
    AnnounceMapEvent(game, event.key);
    return true;
}

bool RunRepeatedEvent(const RoomPass& pass, int32_t r, int32_t classId, int32_t size, const char* key) {
    GameInstance* game = pass.game;
    const int32_t state = game->mapEventState;
    // Example: at state 1 the spawn needs progress above 50 and r below 25; at kMapEventMaxRepeats
    // no spawn comes.
    if (state >= kMapEventMaxRepeats || pass.progress <= (int64_t{state} + 1) * kRepeatStepPercent ||
        r >= kRepeatChancePercent)
        return false;
    if (SpawnNearCentre(pass, classId, kUnitMonster, size) == nullptr) return false;
    game->mapEventState = state + 1;
    AnnounceMapEvent(game, key);
    return true;
}

// The events of a map level outside the special areas. True when one fired.
bool RunMapLevelEvent(const RoomPass& pass) {
    GameInstance* game = pass.game;
    // Levels 142 and 144 get spawn size 8; every other level gets 12.
    const int32_t size = pass.level == 142 || pass.level == 144 ? kSmallSpawnSize : kSpawnSize;
    // A nonzero host answer at the room's centre skips every map event of this room, and the host
    // populates it.
    if (MrvnOut_D2GAME_Off46B20(static_cast<uint32_t>(pass.centre.x), pass.room, game,
                                static_cast<uint32_t>(pass.centre.y)) != 0)
        return false;
    // One draw serves whichever event the map type picks.
    const int32_t r = DrawPercent();
    auto nothing = [](Unit*, Point) {};
    switch (game->mapType) {
        case kMapTypeHorazon:
            return RunOnceEvent(pass, r, size, {919, kUnitMonster, "MapEventNotifyHorazon", true, false}, nothing);
        case kMapTypeDarkWanderer: return RunRepeatedEvent(pass, r, 921, size, "MapEventNotifyDarkWanderer");
        case kMapTypeMendeln:
            return RunOnceEvent(pass, r, size, {922, kUnitMonster, "MapEventNotifyMendeln", true, false},
                                [](Unit* unit, Point) { unit->summonSetupValue = kMapTypeMendeln; });
        case kMapTypeTreasure: return RunRepeatedEvent(pass, r, 945, size, "MapEventNotifyTreasure");
        case kMapTypeTainted: return RunTaintedEvent(pass, size, r);
        case kMapTypeGheed:
            return RunOnceEvent(
                pass, r, size, {147, kUnitMonster, "MapEventNotifyGheed", false, true},
                [&](Unit*, Point at) { SpawnUnitAt(game, pass.level, at.x, at.y, 594, kUnitObject, true); });
        case kMapTypeShard:
            return RunOnceEvent(pass, r, size, {611, kUnitObject, "MapEventNotifyShard", false, false}, nothing);
        default: return false;
    }
}

// Type 40: a guardian of levels 133 to 135 once. True when one came.
bool RunGuardianEvent(const RoomPass& pass) {
    GameInstance* game = pass.game;
    const int32_t r = DrawPercent();
    for (const Guardian& guardian : kGuardians) {
        if (guardian.level != pass.level) continue;
        // Progress too low or the level's bit already set ends the search; levels 133 to 135
        // appear once each, so no other guardian can match.
        if (int64_t{r} + pass.progress <= kGuardianDrawLimit || (game->mapEventState & guardian.bit) != 0) return false;
        if (SpawnNearCentre(pass, guardian.monsterClass, kUnitMonster, kGuardianSpawnSize) == nullptr) return false;
        game->mapEventState |= guardian.bit;
        return true;
    }
    return false;
}

void PlaceArea168Objects(GameInstance* game) {
    // The state is set before the objects spawn, so objects that fail to spawn are not tried
    // again.
    game->mapEventState = kArea168ObjectsPlaced;
    for (const PlacedObject& object : kArea168Objects)
        SpawnUnitAt(game, kArea168, object.at.x, object.at.y, object.classId, kUnitObject, true);
}

Unit* PlaceLevel163Portal(GameInstance* game) {
    // One place by draw; if it gives no portal, each fallback is tried in order, and null comes
    // back only when all four fail.
    const Point chosen = kLevel163PortalPlaces[static_cast<size_t>(NextRandom() % 3)];
    Unit* portal = SpawnUnitAt(game, 163, chosen.x, chosen.y, kStagePortalClass, kUnitObject, true);
    for (const Point& fallback : kLevel163PortalFallbacks) {
        if (portal != nullptr) break;
        portal = SpawnUnitAt(game, 163, fallback.x, fallback.y, kStagePortalClass, kUnitObject, true);
    }
    return portal;
}

// Type 43: the level's stage objects once its stage is reached; its safe
// rectangle. True when the room meets the rectangle.
bool RunStageLevel(const RoomPass& pass, const StageLevel& stage) {
    GameInstance* game = pass.game;
    if (game->specialAreaStage == stage.stage) {
        // The stage moves on before anything spawns, so the objects are placed once even when some
        // of them fail.
        game->specialAreaStage = static_cast<uint8_t>(stage.stage + 1);
        Unit* portal = stage.level == 163 ? PlaceLevel163Portal(game)
                                          : SpawnUnitAt(game, stage.level, stage.portal.x, stage.portal.y,
                                                        kStagePortalClass, kUnitObject, true);
        Unit* exit = SpawnUnitAt(game, stage.level, stage.exit.x, stage.exit.y, kStageExitClass, kUnitObject, true);
        // The pair is linked only when both the portal and its exit exist.
        if (portal != nullptr && exit != nullptr) LinkPortalPair(game, portal, exit, kOneWayLink);
        for (const PlacedObject& guardian : stage.guardians)
            if (guardian.classId != 0)
                SpawnUnitAt(game, stage.level, guardian.at.x, guardian.at.y, guardian.classId, kUnitMonster, true);
    }
    // The rectangle test runs on every pass, whatever the stage.
    return RoomOverlapsSafeRectangle(pass.room, stage.safe);
}

// Steps 2 to 6 of a room's pass. True when the host is not to populate it.
bool RoomKeptFromHost(GameInstance* game, Room* room, int32_t level) {
    const RoomPass pass = MeasureRoom(game, room, level);
    // Order matters: a fired map-level event or guardian returns at once and skips every check
    // below it.
    if (IsMapLevel(level) && !IsIdInHeaderSet22(level) && RunMapLevelEvent(pass)) return true;
    if (game->mapType == kMapTypeGuardianPortals && RunGuardianEvent(pass)) return true;
    if (game->mapType == kMapTypeSpecialArea168 && level == kArea168 && game->mapEventState == 0)
        PlaceArea168Objects(game);
    if (game->mapType == kMapTypeThreeStageArea)
        for (const StageLevel& stage : kStageLevels)
            if (stage.level == level) return RunStageLevel(pass, stage);
    if (game->mapType == kMapTypeBossMap181 && level == kLevel182)
        return RoomOverlapsSafeRectangle(room, kLevel182Safe);
    if (IsLevel166(level)) return RoomOverlapsSafeRectangle(room, kLevel166Safe);
    return false;
}

}   // namespace

int32_t GetLevelProgressBase(int32_t levelId) {
    switch (levelId) {
        // A larger base means slower progress: on level 133 (base 30) a counter of 15 gives 50
        // percent.
        case 133: return 30;
        case 134: return 80;
        case 135:
        case 176: return 50;
        case 158:
        case 177: return 120;
        case 178: return 110;
        case 179: return 130;
        case 155:
        case 182: return 160;
        case 151:
        case 156: return 170;
        case 146:
        case 149: return 180;
        case 150:
        case 154: return 190;
        case 141:
        case 147:
        case 170:
        case 174: return 210;
        case 142:
        case 144:
        case 167:
        case 181: return 220;
        case 175: return 230;
        case 139:
        case 148:
        case 160: return 240;
        case 145: return 270;
        default: return kDefaultProgressBase;
    }
}

int32_t GetLevelProgressPercent(GameInstance* game, int32_t levelId) {
    if (game == nullptr) return 0;
    // In 64 bits and saturating: the host's counter is not bounded here.
    const int64_t percent = static_cast<int64_t>(RegionCounter(game, levelId)) * 100 / GetLevelProgressBase(levelId);
    return static_cast<int32_t>(std::clamp<int64_t>(percent, INT32_MIN, INT32_MAX));
}

bool RoomOverlapsSafeRectangle(const Room* room, const SafeRectangle& safe) {
    if (room == nullptr) return false;
    // The room's extent runs from its origin to origin plus size on each axis.
    return RectanglesOverlap(safe.x1, safe.x2, safe.y1, safe.y2, room->rectX, room->rectX + room->rectWidth,
                             room->rectY, room->rectY + room->rectHeight);
}

int32_t MRVN_STDCALL PopulateRoomWithMapEvents(GameInstance* game, Room* room) {
    // Without a game or a room nothing is known of it: the host decides.
    if (game == nullptr || room == nullptr) return D2GAME_Off47A20(game, room);
    const int32_t level = D2COMMON_GetLevelIdFromRoom(room);
    // These levels get 0 without the host's population or any map event.
    if (IsLevel188Or189Or255(level)) return 0;
    if (RoomKeptFromHost(game, room, level)) return 0;
    return D2GAME_Off47A20(game, room);
}

void CompleteTaintedEvent(GameInstance* game, int32_t levelId) {
    // Only a tainted map whose event is not finished goes on, so a second call does nothing.
    if (game == nullptr || game->mapType != kMapTypeTainted || game->mapEventState >= kTaintedFinished) return;
    // The state is set first, so a call that arrives during the finale returns at the guard.
    game->mapEventState = kTaintedFinished;
    SendMessage83(game, D2COMMON_GetActFromLevelId(levelId), false);
    PlaySoundToPlayers(game, kTaintedFinaleSound, nullptr, levelId);
    // Every monster still in the game's buckets whose class is one of the three pack classes is
    // handed to the host for removal; every other monster stays.
    for (Unit* monster : game->monsterBuckets) {
        if (monster == nullptr) continue;
        for (int32_t packClass : kTaintedPackClasses)
            if (monster->classId == packClass) RequestHostRemoval(game, monster);
    }
}

void AnnounceMapEvent(GameInstance* game, const char* key) {
    try {
        // Only bad_alloc is caught here, so a missing text loses only the notice while the event's
        // state has already changed.
        const std::unique_ptr<char[]> text(WideToCp1252(GetLocalizedStringByKey(key)));
        BroadcastChatMessage(game, text.get(), kAnnouncementColour);
    } catch (const std::bad_alloc&) {
        // Without memory for the text the event still stands; only its notice is lost.
    }
}

}   // namespace mrvn
