/*
 * Finds rooms and points in a game's levels. GetOrCreateAct makes an act the first time it is
 * asked for and keeps it in the game's act table. FindRoomAt and GetLevelPresetPosition both check
 * the level id against the data table and get its act before asking the host. FindRoomAt falls
 * back to the level's tile list when the act has no room at the point. GetRandomPositionInRoom
 * picks a point in a room's rectangle from the shared random source.
 */
#include "morvane/functions/LevelRooms.h"

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/Random.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {

namespace {

constexpr int32_t kPresetSearchValue = 3;

// Tile bounds are half open and in tile units: tileX 4 with tileWidth 3 holds tiles 4, 5 and 6.
bool TileHolds(const RoomTile* tile, uint32_t tileX, uint32_t tileY) {
    return tileX >= tile->tileX && tileX < tile->tileX + tile->tileWidth && tileY >= tile->tileY &&
           tileY < tile->tileY + tile->tileHeight;
}

}   // namespace

ActRecord* GetOrCreateAct(GameInstance* game, int32_t act) {
    if (game == nullptr || act < 0 || act >= kGameActs) return nullptr;
    // The act is created only while its slot is null, so later calls return the stored act.
    if (game->acts[act] == nullptr)
        game->acts[act] = D2COMMON_Ord10951(act, game->seed, 0, game, game->difficulty, game->memoryPool,
                                            D2COMMON_Ord10585(act), 0, 0);
    return static_cast<ActRecord*>(game->acts[act]);
}

bool IsLevelIdInTable(int32_t levelId) {
    const DataTables* tables = GameDataTables();
    // Level 0 and any id at or past levelCount are rejected, as is every id when the tables are
    // missing.
    return tables != nullptr && levelId > 0 && levelId < tables->levelCount;
}

Room* FindRoomAt(GameInstance* game, int32_t x, int32_t y, int32_t levelId) {
    if (game == nullptr || !IsLevelIdInTable(levelId)) return nullptr;
    ActRecord* act = GetOrCreateAct(game, GetLevelAct(levelId));
    if (act == nullptr) return nullptr;
    // The act's own room lookup comes first. The tile list is walked only when it finds nothing.
    if (Room* room = D2COMMON_GetRoomAtPosition(act, x, y); room != nullptr) return room;
    const LevelTreeNode* level = D2COMMON_Ord10419(act->levelTree, levelId);
    if (level == nullptr) return nullptr;
    // The position becomes a tile coordinate by integer division by kPositionsPerTile.
    const auto tileX = static_cast<uint32_t>(x / kPositionsPerTile);
    const auto tileY = static_cast<uint32_t>(y / kPositionsPerTile);
    // The first tile in the list that holds the point decides the room that is returned.
    for (const RoomTile* tile = level->firstTile; tile != nullptr; tile = tile->next)
        if (TileHolds(tile, tileX, tileY)) return reinterpret_cast<Room*>(MrvnOut_D2COMMON_Off7C270(tile));
    return nullptr;
}

int32_t GetLevelPresetPosition(GameInstance* game, int32_t levelId, int32_t preset, int32_t* x, int32_t* y) {
    if (game == nullptr || x == nullptr || y == nullptr || !IsLevelIdInTable(levelId)) return 0;
    ActRecord* act = GetOrCreateAct(game, GetLevelAct(levelId));
    if (act == nullptr) return 0;
    D2COMMON_Ord10419(act->levelTree, levelId);
    return D2COMMON_Ord10816(act, levelId, preset, x, y, kPresetSearchValue);
}

int32_t GetRandomPositionInRoom(Room* room, int32_t* x, int32_t* y) {
    // A zero width or height is rejected before it can be used as a modulus. Example: rectX 200
    // with rectWidth 8 gives x from 200 to 207, and x is drawn before y.
    if (room == nullptr || x == nullptr || y == nullptr || room->rectWidth == 0 || room->rectHeight == 0) return 0;
    *x = room->rectX +
         static_cast<int32_t>(static_cast<uint32_t>(NextRandom()) % static_cast<uint32_t>(room->rectWidth));
    *y = room->rectY +
         static_cast<int32_t>(static_cast<uint32_t>(NextRandom()) % static_cast<uint32_t>(room->rectHeight));
    return 1;
}

}   // namespace mrvn
