// Acts, rooms and points of a level on the server: the act record (made by
// the host when the act is not loaded yet), the room holding a point, a
// level's numbered preset position and a random point of a room.
#pragma once
#include <cstdint>

#include "morvane/binding/records/HostRecords.h"

namespace mrvn {

// The game's record of act 0..4, made by the host and stored in the game when
// missing. Null for a null game or an act outside 0..4.
ActRecord* GetOrCreateAct(GameInstance* game, int32_t act);

// Whether the level id names a record of the level table (above 0, below its count).
bool IsLevelIdInTable(int32_t levelId);

// The room of the level that holds (x, y): the host's loaded room at the
// point, else the room the host gives for the level's room tile that holds
// it. Null for a null game, a level outside the table or a point in no tile.
Room* FindRoomAt(GameInstance* game, int32_t x, int32_t y, int32_t levelId);

// The position of the level's numbered preset (non-zero when the host found
// it). 0 for a null game or output, or a level outside the table.
int32_t GetLevelPresetPosition(GameInstance* game, int32_t levelId, int32_t preset, int32_t* x, int32_t* y);

// A point of the room's rectangle drawn from the process-wide generator (x
// first). 0 for a null room or one of width or height 0.
int32_t GetRandomPositionInRoom(Room* room, int32_t* x, int32_t* y);

}   // namespace mrvn
