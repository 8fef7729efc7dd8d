// The world's space: radius walks over the units of rooms, levels in acts,
// towns, the room at a point and a collision grid per room.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/HostCatalogue.h"
#include "tests/morvane/support/SimWorld.h"

namespace mrvn::testing {

namespace {

constexpr size_t kLevelSize = 0x200;
constexpr size_t kActSize = 0x80;
constexpr size_t kActLightSize = 0x40;
constexpr size_t kLevelTreeSize = 0x40;
constexpr size_t kLevelTreeNodeSize = 0x20;
constexpr size_t kRoomTileSize = 0x60;
// What ordinal 10585 gives for acts 0..4 (not confirmed against the host: taken as the act's town).
constexpr int32_t kActTowns[kGameActs] = {1, 40, 75, 103, 109};
constexpr uint16_t kOutsideEveryRoom = 0xFFFF;
// How far the free-position search looks around its point, in positions.
constexpr int32_t kFreeSearchRadius = 32;

bool Holds(const Room* room, int32_t x, int32_t y) {
    return room != nullptr && x >= room->rectX && x < room->rectX + room->rectWidth && y >= room->rectY &&
           y < room->rectY + room->rectHeight;
}

}   // namespace

// ---- radius walks -------------------------------------------------------------------

std::vector<Unit*> World::UnitsIn(Room* room) const {
    std::vector<Unit*> units;
    for (Unit* unit = room ? room->firstUnit : nullptr; unit != nullptr; unit = unit->roomNext) units.push_back(unit);
    return units;
}

void World::InstallAreaDefaults() {
    // The host calls the callback with its area record {game, source, the
    // walk's last argument, context} and one unit; a 0 ends the walk. The
    // result (the number of units handed over) is not confirmed against the host.
    MRVN_STAND_IN_BRIDGED(
        *this, D2GAME_ForEachUnitInRadius,
        [this](GameInstance* game, Unit* source, int32_t x, int32_t y, int32_t radius, uint32_t filter,
               AreaCallback* callback, void* context, int32_t last) -> int32_t {
            if (x == 0 && y == 0) PositionOf(source, &x, &y);
            std::vector<Room*> rooms;
            if (Room* centre = RoomAt(x, y); centre != nullptr) {
                rooms.push_back(centre);
                for (int32_t i = 0; centre->nearRooms != nullptr && i < centre->nearRoomCount; ++i)
                    if (std::find(rooms.begin(), rooms.end(), centre->nearRooms[i]) == rooms.end())
                        rooms.push_back(centre->nearRooms[i]);
            } else {
                rooms = rooms_;
            }
            areaWalks_.push_back(
                {game, source, x, y, radius, filter, reinterpret_cast<void*>(callback), context, last, {}, {}});
            const size_t walk = areaWalks_.size() - 1;
            if (context != nullptr && areaContextBytes_ > 0) {
                const auto* bytes = static_cast<const uint8_t*>(context);
                areaWalks_[walk].contextBytes.assign(bytes, bytes + areaContextBytes_);
            }
            AreaRecord area{};
            area.game = game;
            area.caster = source;
            area.field08 = last;
            area.parameters = context;
            for (Room* room : rooms)
                for (Unit* unit : UnitsIn(room)) {
                    const bool walked = areaFilter_ ? areaFilter_(filter, source, unit)
                                                    : unit->type == kUnitPlayer || unit->type == kUnitMonster;
                    int32_t ux = 0, uy = 0;
                    PositionOf(unit, &ux, &uy);
                    const int64_t dx = ux - x, dy = uy - y;
                    if (!walked || dx * dx + dy * dy > int64_t{radius} * radius) continue;
                    areaWalks_[walk].visited.push_back(unit);
                    if (callback == nullptr) continue;
                    int32_t more;
                    {
                        sim::OwnCodeScope own;   // the callback's allocations are own code's
                        more = callback(&area, unit);
                    }
                    if (more == 0) return static_cast<int32_t>(areaWalks_[walk].visited.size());
                }
            return static_cast<int32_t>(areaWalks_[walk].visited.size());
        });
}

// ---- levels, acts, rooms and collision --------------------------------------------------

Level* World::AddLevel(int32_t levelId, int32_t act, bool town) {
    Level* level = LevelOf(levelId);
    levelActs_[levelId] = act;
    if (town)
        towns_.insert(levelId);
    else
        towns_.erase(levelId);
    return level;
}

MonsterRegion* World::MonsterRegionOf(int32_t levelId) {
    MonsterRegion*& region = game_->monsterRegions[levelId];
    if (region == nullptr) region = Allocate<MonsterRegion>(kMonsterRegionKnownSize);
    return region;
}

Level* World::LevelOf(int32_t levelId) {
    Level*& level = levels_[levelId];
    if (level == nullptr) {
        level = Allocate<Level>(kLevelSize);
        level->levelId = levelId;
    }
    return level;
}

ActRecord* World::NewActRecord() {
    if (levelTree_ == nullptr) levelTree_ = Allocate(kLevelTreeSize);
    auto* act = Allocate<mrvn::ActRecord>(kActSize);
    act->levelTree = levelTree_;
    return act;
}

void* World::ActRecord(int32_t act) {
    if (act < 0 || act >= kGameActs) return nullptr;
    if (game_->acts[act] == nullptr) game_->acts[act] = NewActRecord();
    return game_->acts[act];
}

ActLight* World::ActLightOf(int32_t act) {
    auto* record = static_cast<mrvn::ActRecord*>(ActRecord(act));
    if (record == nullptr) return nullptr;
    if (record->light == nullptr) record->light = Allocate<ActLight>(kActLightSize);
    return record->light;
}

RoomTile* World::AddRoomTile(int32_t levelId, uint32_t tileX, uint32_t tileY, uint32_t width, uint32_t height,
                             Room* room) {
    LevelTreeNode*& node = levelNodes_[levelId];
    if (node == nullptr) node = Allocate<LevelTreeNode>(kLevelTreeNodeSize);
    auto* tile = Allocate<RoomTile>(kRoomTileSize);
    tile->tileX = tileX;
    tile->tileY = tileY;
    tile->tileWidth = width;
    tile->tileHeight = height;
    RoomTile** link = &node->firstTile;
    while (*link != nullptr) link = &(*link)->next;
    *link = tile;
    tileRooms_[tile] = room;
    return tile;
}

void World::SetCollision(Room* room, int32_t x, int32_t y, uint16_t bits, int32_t width, int32_t height) {
    auto& cells = collision_[room];
    cells.resize(static_cast<size_t>(room->rectWidth) * room->rectHeight);
    for (int32_t row = y; row < y + height; ++row)
        for (int32_t column = x; column < x + width; ++column) {
            if (!Holds(room, column, row)) throw std::logic_error("collision cell outside its room");
            cells[static_cast<size_t>(row - room->rectY) * room->rectWidth + (column - room->rectX)] = bits;
        }
}

uint16_t World::CollisionAt(int32_t x, int32_t y) {
    Room* room = RoomAt(x, y);
    if (room == nullptr) return kOutsideEveryRoom;
    auto found = collision_.find(room);
    if (found == collision_.end() || found->second.empty()) return 0;
    return found->second[static_cast<size_t>(y - room->rectY) * room->rectWidth + (x - room->rectX)];
}

uint16_t World::FootprintCollision(int32_t x, int32_t y, int32_t width, int32_t height) {
    uint16_t bits = 0;
    for (int32_t row = y - height / 2; row < y - height / 2 + height; ++row)
        for (int32_t column = x - width / 2; column < x - width / 2 + width; ++column)
            bits = static_cast<uint16_t>(bits | CollisionAt(column, row));
    return bits;
}

void World::InstallGeometryDefaults() {
    MRVN_STAND_IN(*this, D2COMMON_IsRoomInTown, [this](Room* room) -> int32_t {
        return room != nullptr && towns_.count(LevelIdOfRoom(room)) ? 1 : 0;
    });
    MRVN_STAND_IN(*this, D2COMMON_GetActFromLevelId, [this](int32_t levelId) -> int32_t {
        auto found = levelActs_.find(levelId);
        return found == levelActs_.end() ? 0 : found->second;
    });
    // The room holding the point: the room searched from, then its near rooms.
    MRVN_STAND_IN_BRIDGED(*this, D2GAME_FindRoomAt, [](Room* room, int32_t x, int32_t y) -> Room* {
        if (Holds(room, x, y)) return room;
        for (int32_t i = 0; room != nullptr && room->nearRooms != nullptr && i < room->nearRoomCount; ++i)
            if (Holds(room->nearRooms[i], x, y)) return room->nearRooms[i];
        return nullptr;
    });
    MRVN_STAND_IN(*this, D2COMMON_IsPositionBlocked, [this](Unit*, int32_t x, int32_t y, uint32_t mask) -> int32_t {
        return static_cast<int32_t>(CollisionAt(x, y) & mask);
    });
    // The collision bits under a footprint of width x height positions
    // centred on the point (not confirmed against the host: where the
    // footprint lies around the point).
    MRVN_STAND_IN(*this, D2COMMON_Ord10303,
                  [this](Room*, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t mask) -> int32_t {
                      return static_cast<int32_t>(FootprintCollision(x, y, width, height) & mask);
                  });
    // The host's free spot near {x, y} (esi) for a footprint of `size`: the
    // nearest point in growing squares whose footprint has no collision bit
    // at all, written to the output point; the output stays as it was when
    // none is free within the search radius. The result (the room of the
    // spot) is not confirmed against the host.
    MRVN_STAND_IN_BRIDGED(*this, D2GAME_OffE930, [this](Position* point, Room*, Position* out, int32_t size) -> Room* {
        for (int32_t ring = 0; ring <= kFreeSearchRadius; ++ring)
            for (int32_t dy = -ring; dy <= ring; ++dy)
                for (int32_t dx = -ring; dx <= ring; ++dx) {
                    if (std::abs(dx) != ring && std::abs(dy) != ring) continue;
                    const int32_t x = point->x + dx, y = point->y + dy;
                    if (FootprintCollision(x, y, size, size) != 0) continue;
                    out->x = x;
                    out->y = y;
                    return RoomAt(x, y);
                }
        return nullptr;
    });
    // A new act record on the world's level tree; the caller stores it.
    MRVN_STAND_IN(*this, D2COMMON_Ord10951,
                  [this](int32_t, int32_t, int32_t, GameInstance*, int32_t, void*, int32_t, int32_t, int32_t) {
                      return NewActRecord();
                  });
    MRVN_STAND_IN(*this, D2COMMON_Ord10585,
                  [](int32_t act) -> int32_t { return act >= 0 && act < kGameActs ? kActTowns[act] : 0; });
    MRVN_STAND_IN(*this, D2COMMON_Ord10419, [this](void* tree, int32_t levelId) -> LevelTreeNode* {
        auto found = levelNodes_.find(levelId);
        return tree == levelTree_ && found != levelNodes_.end() ? found->second : nullptr;
    });
    MRVN_STAND_IN_BRIDGED(*this, D2COMMON_Off7C270, [this](RoomTile* tile) -> Room* {
        auto found = tileRooms_.find(tile);
        return found == tileRooms_.end() ? nullptr : found->second;
    });
    MRVN_STAND_IN(
        *this, D2COMMON_Ord10816,
        [this](mrvn::ActRecord*, int32_t levelId, int32_t preset, int32_t* x, int32_t* y, int32_t value) -> int32_t {
            auto found = presets_.find({levelId, preset});
            if (found == presets_.end()) return 0;
            *x = found->second.first;
            *y = found->second.second;
            // Asked for the start room (last value 2): the room at the point, 0 when none.
            if (value == 2) return static_cast<int32_t>(ToWord(RoomAt(*x, *y)));
            return 1;
        });
    // The host's test of a point before a monster is placed (x in eax, room
    // in ecx, game and y on the stack): 0 unless a test says otherwise.
    MRVN_STAND_IN_BRIDGED(*this, D2GAME_Off46B20, [](int32_t, Room*, GameInstance*, int32_t) -> int32_t { return 0; });
    MRVN_STAND_IN(*this, D2COMMON_Ord10346, [](Room*, int32_t) {});
    // The nearest free position in growing squares around the point (the
    // footprint is not looked at); the point is moved there and its room is
    // the result, null when none is free within the search radius.
    MRVN_STAND_IN(*this, D2COMMON_FindFreePosition,
                  [this](Room*, Position* point, int32_t, uint32_t mask, int32_t) -> Room* {
                      if (point == nullptr) return nullptr;
                      for (int32_t ring = 0; ring <= kFreeSearchRadius; ++ring)
                          for (int32_t dy = -ring; dy <= ring; ++dy)
                              for (int32_t dx = -ring; dx <= ring; ++dx) {
                                  if (std::abs(dx) != ring && std::abs(dy) != ring) continue;
                                  const int32_t x = point->x + dx, y = point->y + dy;
                                  if ((CollisionAt(x, y) & mask) != 0) continue;
                                  point->x = x;
                                  point->y = y;
                                  return RoomAt(x, y);
                              }
                      return nullptr;
                  });
}

}   // namespace mrvn::testing
