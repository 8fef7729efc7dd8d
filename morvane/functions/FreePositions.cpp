/*
 * Finds free spots for a footprint near a point. FindFreePositionInRoom runs the host's own search
 * and accepts its answer only when the point lies inside the rectangle of the room looked up for
 * it. IsPositionBlocked looks up the point's room again and runs the host's collision test under a
 * mask. FindNearestFreePosition walks a 20 x 20 grid breadth first from its centre and tests each
 * cell with IsPositionBlocked. One room pointer is carried from test to test, and the caller's
 * values are written back only on success.
 */
#include "morvane/functions/FreePositions.h"

#include <algorithm>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"

namespace mrvn {

namespace {

// The grid of the nearest-point search: 20 x 20 cells, 4 units apart, the
// point itself at cell (10, 10).
constexpr int32_t kGridCells = 20;
constexpr int32_t kGridCentre = 10;
constexpr int32_t kGridStep = 4;
constexpr int32_t kMaxTestedCells = 402;
constexpr int32_t kShift = 2;

bool InsideRoom(const Room* room, int32_t x, int32_t y) {
    // The compare is unsigned, so a negative coordinate becomes a very large value and falls past
    // the far edge. The edges are half open: with rectX 100 and rectWidth 40, x 139 is inside and
    // x 140 is not.
    return static_cast<uint32_t>(x) >= static_cast<uint32_t>(room->rectX) &&
           static_cast<uint32_t>(x) < static_cast<uint32_t>(room->rectX + room->rectWidth) &&
           static_cast<uint32_t>(y) >= static_cast<uint32_t>(room->rectY) &&
           static_cast<uint32_t>(y) < static_cast<uint32_t>(room->rectY + room->rectHeight);
}

Room* RoomFrom(Room* start, int32_t x, int32_t y) {
    return reinterpret_cast<Room*>(
        MrvnOut_D2GAME_FindRoomAt(start, static_cast<uint32_t>(x), static_cast<uint32_t>(y)));
}

// Cells are packed as (i << 8) | j; every cell is queued at most once.
class CellQueue {
public:
    // i goes in the high byte and j in the low byte, so cell (10, 10) is stored as 0x0A0A. Both
    // are below 20, so each fits its byte.
    void Push(int32_t i, int32_t j) { cells_[tail_++] = static_cast<uint16_t>((i << 8) | j); }
    bool Empty() const { return head_ == tail_; }
    void Pop(int32_t* i, int32_t* j) {
        const uint16_t cell = cells_[head_++];
        *i = cell >> 8;
        *j = cell & 0xFF;
    }

private:
    // There is room for the whole grid because the visited guard queues each cell at most once.
    uint16_t cells_[kGridCells * kGridCells];
    int32_t head_ = 0, tail_ = 0;
};

}   // namespace

int32_t FindFreePositionInRoom(Room** room, int32_t* x, int32_t* y, int32_t size) {
    if (room == nullptr || *room == nullptr || x == nullptr || y == nullptr) return 0;
    Position point{};
    point.x = *x;
    point.y = *y;
    Position found{};
    // The answer is not trusted as it stands: the next lines look up its room from *room, and
    // nothing is written back unless the point lies in that room's rectangle.
    MrvnOut_D2GAME_OffE930(&point, *room, &found, static_cast<uint32_t>(size));
    Room* foundRoom = RoomFrom(*room, found.x, found.y);
    if (foundRoom == nullptr || !InsideRoom(foundRoom, found.x, found.y)) return 0;
    *room = foundRoom;
    *x = found.x;
    *y = found.y;
    return 1;
}

int32_t IsPositionBlocked(Room** room, int32_t* x, int32_t* y, int32_t size, uint32_t mask, bool shift) {
    if (room == nullptr || *room == nullptr || x == nullptr || y == nullptr) return kBlockedOutsideRooms;
    // The lookup starts from the given room. That room is written back even when the collision
    // test then reports a block.
    Room* here = RoomFrom(*room, *x, *y);
    // The host's collision test is never handed a null room.
    if (here == nullptr) return kBlockedOutsideRooms;
    *room = here;
    // The footprint is size by size. A nonzero answer is returned unchanged, so callers can test
    // it against 0.
    const int32_t blocked = D2COMMON_Ord10303(here, *x, *y, size, size, mask);
    if (blocked != 0) return blocked;
    // Only a free point is shifted, so a blocked answer leaves x and y as they were.
    if (shift) {
        *x -= kShift;
        *y -= kShift;
        // The moved point keeps the room it came from when it lies in none.
        if (Room* moved = RoomFrom(here, *x, *y); moved != nullptr) *room = moved;
    }
    return 0;
}

int32_t FindNearestFreePosition(Room** room, int32_t* x, int32_t* y, int32_t size, uint32_t mask, int32_t radius,
                                bool shift) {
    if (room == nullptr || x == nullptr || y == nullptr) return 0;
    // The reach is capped at 10 and the bounds are clamped to 0..19. Radius 3 gives cells 7..13,
    // which is -12 to +12 units on each axis. A negative radius gives low above high, so only the
    // centre is tested.
    const int32_t reach = std::min(radius, kGridCentre);
    const int32_t low = std::max(kGridCentre - reach, 0);
    const int32_t high = std::min(kGridCentre + reach, kGridCells - 1);
    bool visited[kGridCells][kGridCells] = {};
    CellQueue queue;
    // The centre is queued first, so the point itself is the first one tested.
    visited[kGridCentre][kGridCentre] = true;
    queue.Push(kGridCentre, kGridCentre);
    auto offer = [&](int32_t i, int32_t j) {
        if (i < low || i > high || j < low || j > high || visited[i][j]) return;
        visited[i][j] = true;
        queue.Push(i, j);
    };
    Room* current = *room;
    for (int32_t tested = 0; !queue.Empty();) {
        int32_t i = 0, j = 0;
        queue.Pop(&i, &j);
        // Cell (12, 9) tests the point (x + 8, y - 4).
        int32_t px = *x + kGridStep * (i - kGridCentre);
        int32_t py = *y + kGridStep * (j - kGridCentre);
        // current keeps the room of the last lookup, so each test searches from there. A point in
        // no room leaves it unchanged.
        if (IsPositionBlocked(&current, &px, &py, size, mask, shift) == 0) {
            *room = current;
            *x = px;
            *y = py;
            return 1;
        }
        if (++tested >= kMaxTestedCells) break;
        // Neighbours are queued in a fixed order, so among cells the same number of steps away the
        // earlier-queued ones are tested first.
        offer(i - 1, j);
        offer(i, j + 1);
        offer(i + 1, j);
        offer(i, j - 1);
    }
    return 0;
}

}   // namespace mrvn
