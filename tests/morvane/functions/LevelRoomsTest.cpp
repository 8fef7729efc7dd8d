// Acts made on demand, the room holding a point (the host's loaded room, else
// the level's room tiles), a level's preset position and a random point of a room.
#include "morvane/functions/LevelRooms.h"

#include <gtest/gtest.h>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/core/Random.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

// The size of the level table. Levels run from 0 to kLevels - 1, so kLevels itself is out of range
// and kLevels - 1 is the last accepted level, as the refusal test checks at both ends.
constexpr int32_t kLevels = 200;

// Sets up a level table where level 20 belongs to act 2 and level 21 to act 7, which lies outside
// 0..4. It also sets the game's preparation value and difficulty, which show up again among the
// words recorded for each act-making call.
class LevelRooms : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // The returned table is indexed by level number, so levels_[20] is the record of level 20.
        levels_ = world().MakeLevelRecords(kLevels);
        levels_[20].act = 2;
        levels_[21].act = 7;   // no act of the game
        game_ = world().game();
        game_->levelPreparationValue = 0x5EED;
        game_->difficulty = 2;
    }
    // Counts the calls to the host's act-making routine, so each test can check whether an act was
    // made once or not at all.
    size_t ActsMade() { return world().Calls(acc::D2COMMON_Ord10951).calls().size(); }
    // A room the host gives for a tile; it is not one of the world's loaded rooms.
    Room* UnloadedRoom() { return world().Allocate<Room>(0x80); }

    LevelRecord* levels_ = nullptr;
    GameInstance* game_ = nullptr;
};

TEST_F(LevelRooms, AnActIsMadeOnceWithTheGamesValues) {
    ASSERT_EQ(game_->acts[3], nullptr);
    ActRecord* act = GetOrCreateAct(game_, 3);
    ASSERT_NE(act, nullptr);
    EXPECT_EQ(game_->acts[3], act);
    // The words are: act 3, the preparation value 0x5EED, 0, the game, the difficulty 2, the pool,
    // a value for the act, then 0 and 0.
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10951).last(),
              (Words{3, 0x5EED, 0, ToWord(game_), 2, ToWord(world().pool()), 103, 0, 0}))
        << "the seventh value is what ordinal 10585 gives for the act";
    // A second request for act 3 returns the stored pointer; ActsMade stays 1, so the host was not
    // called again.
    EXPECT_EQ(GetOrCreateAct(game_, 3), act);
    EXPECT_EQ(ActsMade(), 1u);

    for (int32_t outside : {-1, 5, 1000}) EXPECT_EQ(GetOrCreateAct(game_, outside), nullptr) << outside;
    EXPECT_EQ(GetOrCreateAct(nullptr, 0), nullptr);
    EXPECT_EQ(ActsMade(), 1u);
}

// The tile coordinates are five times the tile values. The first tile, at 220 and 200 with size 10
// by 10, covers x 1100..1149 and y 1000..1049, ends included. The third tile, at 240, covers x
// 1200..1209 but holds no room, so (1200, 1000) gives null even though a tile holds it.
TEST_F(LevelRooms, RoomAtAPointIsTheHostsRoomElseTheRoomOfTheTileHoldingIt) {
    // This loaded room covers 1000..1049 on both axes, so (1010, 1010) is found here before any
    // tile is read.
    Room* loaded = world().AddRoom(20, 1000, 1000, 50, 50);
    Room* first = UnloadedRoom();
    Room* second = UnloadedRoom();
    // Tiles of 5 positions: x 1100..1149 and y 1000..1049, then x 1150..1159 and y 1000..1099.
    world().AddRoomTile(20, 220, 200, 10, 10, first);
    world().AddRoomTile(20, 230, 200, 2, 20, second);
    world().AddRoomTile(20, 240, 200, 2, 2, nullptr);   // its room is not loaded
    struct Case {
        int32_t x, y;
        Room* room;
    };
    const Case cases[] = {
        {1010, 1010, loaded},  {1100, 1000, first},   {1149, 1049, first},
        {1150, 1000, second},  {1159, 1099, second},  {1160, 1000, nullptr},
        {1100, 1050, nullptr}, {1099, 1000, nullptr}, {1200, 1000, nullptr},
    };
    // Act 2 starts unmade, so the first look-up has to create it before it can reach level 20's
    // room tiles.
    ASSERT_EQ(game_->acts[2], nullptr);
    for (const Case& c : cases) EXPECT_EQ(FindRoomAt(game_, c.x, c.y, 20), c.room) << c.x << ", " << c.y;
    EXPECT_EQ(ActsMade(), 1u) << "act 2 was not loaded: made by the first look-up";
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10951).last()[0], 2u);
    // The level is found through the act's level tree and the level number.
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10419).last(),
              (Words{ToWord(static_cast<ActRecord*>(game_->acts[2])->levelTree), 20}));
}

TEST_F(LevelRooms, RoomLookUpRefusesBeforeReadingAnyRecord) {
    world().AddRoom(20, 1000, 1000, 50, 50);
    struct Case {
        const char* name;
        GameInstance* game;
        int32_t level;
    };
    const Case cases[] = {
        {"no game", nullptr, 20},
        {"level 0", game_, 0},
        {"a negative level", game_, -3},
        {"the level count", game_, kLevels},
        {"a level whose act is not 0..4", game_, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindRoomAt(c.game, 1010, 1010, c.level), nullptr);
        int32_t x = 7, y = 8;
        EXPECT_EQ(GetLevelPresetPosition(c.game, c.level, 0, &x, &y), 0);
        // x keeps its 7, so a refused preset look-up leaves the out-values untouched.
        EXPECT_EQ(x, 7);
    }
    EXPECT_EQ(ActsMade(), 0u);
    EXPECT_TRUE(world().Calls(acc::D2COMMON_GetRoomAtPosition).calls().empty());
    EXPECT_TRUE(world().Calls(acc::D2COMMON_Ord10816).calls().empty());
    // kLevels - 1 is accepted while kLevels was refused, so the bound is level < count.
    EXPECT_NE(FindRoomAt(game_, 1010, 1010, kLevels - 1), nullptr) << "the last level of the table";
}

TEST_F(LevelRooms, PresetPositionComesFromTheHostAfterTheLevelLookUp) {
    world().SetPreset(20, 1, 25010, 5030);
    int32_t x = 0, y = 0;
    // A non-zero result means the preset was found. Getting it first creates act 2 from level 20's
    // record and looks the level up through that act.
    EXPECT_NE(GetLevelPresetPosition(game_, 20, 1, &x, &y), 0);
    EXPECT_EQ(x, 25010);
    EXPECT_EQ(y, 5030);
    ActRecord* act = static_cast<ActRecord*>(game_->acts[2]);
    ASSERT_NE(act, nullptr);
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10419).last(), (Words{ToWord(act->levelTree), 20}));
    // The preset routine gets the act, the level, the preset number and the two out pointers,
    // followed by 3.
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10816).last(), (Words{ToWord(act), 20, 1, ToWord(&x), ToWord(&y), 3}));

    EXPECT_EQ(GetLevelPresetPosition(game_, 20, 2, &x, &y), 0) << "a preset the level does not have";
}

// The point is drawn as x = left + first draw % width, then y = top + second draw % height. With a
// width of 30 and a height of 7, x falls in 5000..5029 and y in 7000..7006.
TEST_F(LevelRooms, RandomPointOfARoomDrawsXThenY) {
    Room* room = world().AddRoom(20, 5000, 7000, 30, 7);
    SeedRandom(99);
    const uint32_t first = static_cast<uint32_t>(NextRandom()), second = static_cast<uint32_t>(NextRandom());
    SeedRandom(99);
    int32_t x = 0, y = 0;
    EXPECT_EQ(GetRandomPositionInRoom(room, &x, &y), 1);
    EXPECT_EQ(x, 5000 + static_cast<int32_t>(first % 30));
    EXPECT_EQ(y, 7000 + static_cast<int32_t>(second % 7));

    // Each case sets one side to zero. The function must then return 0 without drawing.
    for (auto [width, height] : {std::pair{0, 7}, std::pair{30, 0}}) {
        room->rectWidth = width;
        room->rectHeight = height;
        SeedRandom(5);
        EXPECT_EQ(GetRandomPositionInRoom(room, &x, &y), 0);
        // The next draw after the call equals the first draw after a fresh seed of 5, which shows
        // the call drew nothing.
        const int drawn = NextRandom();
        SeedRandom(5);
        EXPECT_EQ(drawn, NextRandom()) << "nothing drawn";
    }
    EXPECT_EQ(GetRandomPositionInRoom(nullptr, &x, &y), 0);
}

}   // namespace
}   // namespace mrvn
