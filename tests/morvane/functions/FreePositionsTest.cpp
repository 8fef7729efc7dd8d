// Free spots near a point: the host's search in a room, the footprint test
// with its shift, and the breadth-first search over the 20 x 20 grid.
#include "morvane/functions/FreePositions.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using Cell = std::pair<int32_t, int32_t>;
using testing::ToWord;

// Two rooms side by side, near each other; the search starts at (5040, 5040)
// in the first, so its grid (points 4 apart, 5000..5076) lies inside it.
class FreePositions : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        west_ = world().AddRoom(2, 5000, 5000, 100, 100);
        east_ = world().AddRoom(2, 5100, 5000, 100, 100);
        world().Link(west_, east_);
        world().Link(east_, west_);
    }
    static Cell PointOf(Cell cell) { return {kX + 4 * (cell.first - 10), kY + 4 * (cell.second - 10)}; }
    // Every position of the west room blocked (bit 0x1) but the points of the given cells.
    void OnlyFree(const std::vector<Cell>& cells) {
        world().SetCollision(west_, 5000, 5000, 0x1, 100, 100);
        for (Cell cell : cells) {
            const Cell p = PointOf(cell);
            world().SetCollision(west_, p.first, p.second, 0);
        }
    }
    size_t Tests() { return world().Calls(acc::D2COMMON_Ord10303).calls().size(); }

    static constexpr int32_t kX = 5040, kY = 5040;
    Room* west_ = nullptr;
    Room* east_ = nullptr;
};

TEST_F(FreePositions, NearestSearchTakesCellsBreadthFirstLeftDownRightUpWithinTheRadius) {
    struct Case {
        const char* name;
        int32_t radius;
        std::vector<Cell> free;
        bool found;
        Cell cell;
    };
    const Case cases[] = {
        {"the point itself", 8, {{10, 10}, {9, 10}}, true, {10, 10}},
        {"left first", 8, {{9, 10}, {10, 11}, {11, 10}, {10, 9}}, true, {9, 10}},
        {"then down", 8, {{10, 11}, {11, 10}, {10, 9}}, true, {10, 11}},
        {"then right", 8, {{11, 10}, {10, 9}}, true, {11, 10}},
        {"then up", 8, {{10, 9}}, true, {10, 9}},
        {"the diagonal below is queued before two right", 8, {{12, 10}, {11, 11}}, true, {11, 11}},
        {"two steps away before three", 8, {{10, 13}, {12, 10}}, true, {12, 10}},
        {"radius 8 reaches cell 2", 8, {{2, 10}}, true, {2, 10}},
        {"radius 8 reaches the corner cell (18, 18)", 8, {{18, 18}}, true, {18, 18}},
        {"radius 8 stops before cell 1", 8, {{1, 10}}, false, {}},
        {"radius 8 stops before cell 19", 8, {{10, 19}}, false, {}},
        {"a radius above 10 is 10: cell 0", 15, {{0, 0}}, true, {0, 0}},
        {"a radius above 10 is 10: cell 19", 15, {{19, 19}}, true, {19, 19}},
        {"radius 0 tests the point only", 0, {{9, 10}}, false, {}},
        {"nothing free", 10, {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnlyFree(c.free);
        Room* room = west_;
        int32_t x = kX, y = kY;
        const int32_t found = FindNearestFreePosition(&room, &x, &y, 1, 0x805, c.radius, false);
        EXPECT_EQ(found, c.found ? 1 : 0);
        const Cell expected = c.found ? PointOf(c.cell) : Cell{kX, kY};
        EXPECT_EQ(Cell(x, y), expected);
        EXPECT_EQ(room, west_);
    }
}

TEST_F(FreePositions, NearestSearchWithEveryCellBlockedTestsEachCellOfItsSquareOnce) {
    struct Case {
        int32_t radius;
        int32_t low, high;   // the cells tested on each axis
    };
    for (const Case& c : {Case{8, 2, 18}, Case{10, 0, 19}, Case{3, 7, 13}}) {
        SCOPED_TRACE(c.radius);
        OnlyFree({});
        world().ClearCalls();
        Room* room = east_;
        int32_t x = kX, y = kY;
        EXPECT_EQ(FindNearestFreePosition(&room, &x, &y, 2, 0x805, c.radius, true), 0);
        EXPECT_EQ(Cell(x, y), Cell(kX, kY));
        EXPECT_EQ(room, east_) << "the room the caller gave";

        std::set<Cell> tested;
        for (const auto& call : world().Calls(acc::D2COMMON_Ord10303).calls()) {
            EXPECT_EQ(call[3], 2u) << "the size is the footprint's width";
            EXPECT_EQ(call[4], 2u) << "and its height";
            EXPECT_EQ(call[5], 0x805u);
            tested.insert({static_cast<int32_t>(call[1]), static_cast<int32_t>(call[2])});
        }
        const size_t side = static_cast<size_t>(c.high - c.low + 1);
        EXPECT_EQ(Tests(), side * side);
        EXPECT_EQ(tested.size(), side * side) << "no point twice";
        EXPECT_EQ(*tested.begin(), PointOf({c.low, c.low}));
        EXPECT_EQ(*tested.rbegin(), PointOf({c.high, c.high}));
    }
}

TEST_F(FreePositions, NearestSearchBlocksOnlyUnderTheMask) {
    // Every cell blocked with bit 0x1 but the left neighbour (bit 0x800) and
    // the one below (bit 0x2): under mask 0x805 only the one below is free.
    OnlyFree({{9, 10}, {10, 11}});
    world().SetCollision(west_, PointOf({9, 10}).first, PointOf({9, 10}).second, 0x800);
    world().SetCollision(west_, PointOf({10, 11}).first, PointOf({10, 11}).second, 0x2);
    Room* room = west_;
    int32_t x = kX, y = kY;
    EXPECT_EQ(FindNearestFreePosition(&room, &x, &y, 1, 0x805, 8, false), 1);
    EXPECT_EQ(Cell(x, y), PointOf({10, 11}));
    EXPECT_EQ(Tests(), 3u);
}

TEST_F(FreePositions, NearestSearchWithTheShiftAnswersThePointTwoUnitsUpLeft) {
    Room* room = west_;
    int32_t x = kX, y = kY;
    EXPECT_EQ(FindNearestFreePosition(&room, &x, &y, 1, 0x805, 8, true), 1);
    EXPECT_EQ(Cell(x, y), Cell(kX - 2, kY - 2));
    EXPECT_EQ(Tests(), 1u);

    // A free point just inside the east room moves back into the west one, and the room follows.
    room = west_;
    x = 5101;
    y = 5050;
    EXPECT_EQ(FindNearestFreePosition(&room, &x, &y, 1, 0x805, 8, true), 1);
    EXPECT_EQ(Cell(x, y), Cell(5099, 5048));
    EXPECT_EQ(room, west_);
}

TEST_F(FreePositions, BlockedTestLooksTheRoomUpAndAnswersTheHostsBits) {
    struct Case {
        const char* name;
        int32_t x, y;
        uint16_t bits;   // at the point
        bool shift;
        int32_t result;
        Cell point;
        bool east;   // the room written back
    };
    const Case cases[] = {
        {"free", 5050, 5050, 0, false, 0, {5050, 5050}, false},
        {"free, shifted", 5050, 5050, 0, true, 0, {5048, 5048}, false},
        {"free in the near room", 5150, 5050, 0, false, 0, {5150, 5050}, true},
        {"free in the near room, shifted back into the first", 5101, 5050, 0, true, 0, {5099, 5048}, false},
        {"free at the edge of every room, shifted out of them: the room stays",
         5000,
         5000,
         0,
         true,
         0,
         {4998, 4998},
         false},
        {"blocked: the bits under the mask, not shifted", 5150, 5050, 0x803, true, 0x801, {5150, 5050}, true},
        {"bits outside the mask are free", 5050, 5050, 0x2, false, 0, {5050, 5050}, false},
        {"in no room: blocked, nothing changed", 4900, 5050, 0, true, kBlockedOutsideRooms, {4900, 5050}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world().SetCollision(west_, 5000, 5000, 0, 100, 100);
        world().SetCollision(east_, 5100, 5000, 0, 100, 100);
        if (c.bits != 0) world().SetCollision(c.x < 5100 ? west_ : east_, c.x, c.y, c.bits);
        Room* room = west_;
        int32_t x = c.x, y = c.y;
        EXPECT_EQ(IsPositionBlocked(&room, &x, &y, 1, 0x805, c.shift), c.result);
        EXPECT_EQ(Cell(x, y), c.point);
        EXPECT_EQ(room, c.east ? east_ : west_);
    }
}

TEST_F(FreePositions, BlockedTestWithoutARoomNeverAsksTheHost) {
    Room* room = nullptr;
    int32_t x = 5050, y = 5050;
    EXPECT_EQ(IsPositionBlocked(&room, &x, &y, 1, 0x805, true), kBlockedOutsideRooms);
    EXPECT_EQ(FindNearestFreePosition(&room, &x, &y, 1, 0x805, 8, true), 0);
    EXPECT_EQ(FindFreePositionInRoom(&room, &x, &y, 1), 0);
    EXPECT_EQ(Cell(x, y), Cell(5050, 5050));
    EXPECT_EQ(Tests(), 0u);
    EXPECT_TRUE(world().Calls(acc::D2GAME_FindRoomAt).calls().empty());
    EXPECT_TRUE(world().Calls(acc::D2GAME_OffE930).calls().empty());
}

TEST_F(FreePositions, HostSearchInARoomIsTakenOnlyWhenTheSpotLiesInTheRoomFound) {
    struct Case {
        const char* name;
        Cell point;
        bool found;
        Cell spot;
        bool east;
    };
    // The host's search (the world's) takes the first spot, in growing squares
    // from the top left, whose 3 x 3 footprint is free.
    world().SetCollision(west_, 5090, 5040, 0x1, 10, 20);   // a block at the east edge of the west room
    world().SetCollision(west_, 5020, 5000, 0x1, 1, 100);   // a wall across the west room
    const Case cases[] = {
        {"a free point stays", {5050, 5050}, true, {5050, 5050}, false},
        {"a point by the wall moves off it", {5021, 5050}, true, {5022, 5049}, false},
        {"the nearest spot lies in the near room", {5098, 5050}, true, {5101, 5047}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Room* room = west_;
        int32_t x = c.point.first, y = c.point.second;
        EXPECT_EQ(FindFreePositionInRoom(&room, &x, &y, 3), c.found ? 1 : 0);
        EXPECT_EQ(Cell(x, y), c.spot);
        EXPECT_EQ(room, c.east ? east_ : west_);
    }
    const auto& call = world().Calls(acc::D2GAME_OffE930).last();
    EXPECT_EQ(call[1], ToWord(west_));
    EXPECT_EQ(call[3], 3u) << "the size";
}

TEST_F(FreePositions, HostSearchRefusedLeavesThePointAndRoom) {
    // The host hands the point and an output point of (0, 0) and finds nothing: (0, 0) is in no room.
    std::vector<std::pair<Cell, Cell>> seen;
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffE930, [&](Position* point, Room*, Position* out, int32_t) -> Room* {
        seen.push_back({{point->x, point->y}, {out->x, out->y}});
        return nullptr;
    });
    Room* room = west_;
    int32_t x = 5050, y = 5060;
    EXPECT_EQ(FindFreePositionInRoom(&room, &x, &y, 1), 0);
    EXPECT_EQ(seen, (std::vector<std::pair<Cell, Cell>>{{{5050, 5060}, {0, 0}}}));
    EXPECT_EQ(Cell(x, y), Cell(5050, 5060));
    EXPECT_EQ(room, west_);

    // A room lookup that answers a room whose rectangle does not hold the spot is refused too.
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffE930, [](Position*, Room*, Position* out, int32_t) -> Room* {
        out->x = 5150;
        out->y = 5050;
        return nullptr;
    });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_FindRoomAt, [this](Room*, int32_t, int32_t) { return west_; });
    EXPECT_EQ(FindFreePositionInRoom(&room, &x, &y, 1), 0);
    EXPECT_EQ(Cell(x, y), Cell(5050, 5060));
}

TEST_F(FreePositions, NearestSearchAllocatesNothing) {
    OnlyFree({});
    Room* room = west_;
    int32_t x = kX, y = kY;
    FindNearestFreePosition(&room, &x, &y, 1, 0x805, 10, true);   // thunks bind on their first call
    world().ClearCalls();
    {
        testing::AllocationScope scope;
        EXPECT_EQ(FindNearestFreePosition(&room, &x, &y, 1, 0x805, 10, true), 0);
        EXPECT_EQ(scope.count(), 0u);
    }
    EXPECT_EQ(Tests(), 400u);
}

}   // namespace
}   // namespace mrvn
