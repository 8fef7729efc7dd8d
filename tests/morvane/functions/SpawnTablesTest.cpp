// Spawn tables from a level's monster lists: the filters, the difficulty's
// list, random levels until one is usable, and a random usable entry.
#include "morvane/functions/SpawnTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "morvane/core/Random.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

class SpawnTables : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        levels_ = world().MakeLevelRecords(200);
        monsters_ = world().MakeMonsterClassRecords(1000);
        for (int32_t i = 0; i < 1000; ++i) monsters_[i].field20 = -1;
        game_ = world().game();
    }
    // The level's lists: every entry `other`, with the first ones given.
    void SetLists(int32_t level, std::vector<int16_t> normal, std::vector<int16_t> others, int16_t rest = 0) {
        for (int i = 0; i < kLevelMonsterSlots; ++i) {
            levels_[level].monstersNormal[i] = i < static_cast<int>(normal.size()) ? normal[i] : rest;
            levels_[level].monstersOtherDifficulties[i] = i < static_cast<int>(others.size()) ? others[i] : rest;
        }
    }
    static SpawnTable Table(std::vector<int16_t> first) {
        SpawnTable table;
        table.fill(kNoSpawnEntry);
        for (size_t i = 0; i < first.size(); ++i) table[i] = first[i];
        return table;
    }
    // Level 0 is never a record, so a list of zeros is unusable: class 0 is given a record flag.
    void MakeClassZeroUnusable() { monsters_[0].byte2C = 1; }

    LevelRecord* levels_ = nullptr;
    MonsterClassRecord* monsters_ = nullptr;
    GameInstance* game_ = nullptr;
};

TEST_F(SpawnTables, TableKeepsOnlyClassesWithAnOrdinaryRecord) {
    MakeClassZeroUnusable();
    monsters_[10].byte2C = 1;
    monsters_[11].byte2D = 1;
    monsters_[12].field20 = 0;
    monsters_[13].field20 = 300;
    SetLists(30, {5, 10, 11, 12, 13, 247, 986, 969, 1000, -1, -7, 14}, {});
    game_->difficulty = 0;
    SpawnTable table;
    FillSpawnTable(game_, &levels_[30], table);
    // 247 and 986 are in header set 2; 969 is not; 1000 has no record.
    EXPECT_EQ(table, Table({5, -1, -1, -1, -1, -1, -1, 969, -1, -1, -1, 14}));
}

TEST_F(SpawnTables, NormalDifficultyTakesTheFirstListAndEveryOtherTheSecond) {
    MakeClassZeroUnusable();
    SetLists(30, {5, 6}, {7});
    for (uint8_t difficulty : {0, 1, 2, 9}) {
        game_->difficulty = difficulty;
        SpawnTable table;
        FillSpawnTable(game_, &levels_[30], table);
        EXPECT_EQ(table, difficulty == 0 ? Table({5, 6}) : Table({7})) << int{difficulty};
    }
    SpawnTable table;
    table.fill(3);
    FillSpawnTable(game_, nullptr, table);
    EXPECT_FALSE(HasUsableSpawnEntry(table)) << "no level record";
    table.fill(3);
    FillSpawnTable(nullptr, &levels_[30], table);
    EXPECT_FALSE(HasUsableSpawnEntry(table)) << "no game";
}

TEST_F(SpawnTables, RandomLevelsAreDrawnUntilOneIsUsable) {
    MakeClassZeroUnusable();
    game_->difficulty = 1;
    SetLists(106, {}, {44});   // the fourth level of header set 3 {6, 66, 76, 106, 132}
    // A seed whose first draw is an unusable level.
    uint32_t seed = 1;
    for (SeedRandom(seed); NextRandom() % 5 == 3; SeedRandom(++seed)) {
    }
    SeedRandom(seed);
    size_t draws = 1;
    while (NextRandom() % 5 != 3) ++draws;
    ASSERT_GT(draws, 1u);
    SeedRandom(seed);
    SpawnTable table;
    EXPECT_TRUE(FillSpawnTableFromRandomLevel(game_, table));
    EXPECT_EQ(table, Table({44}));
    const int after = NextRandom();
    SeedRandom(seed);
    for (size_t i = 0; i < draws; ++i) NextRandom();
    EXPECT_EQ(after, NextRandom()) << "one draw per level tried";
}

TEST_F(SpawnTables, RandomLevelsStopOnceEveryLevelWasUnusable) {
    MakeClassZeroUnusable();   // every list of every level holds only class 0
    SeedRandom(7);
    std::vector<bool> seen(5);
    int draws = 0;
    while (std::count(seen.begin(), seen.end(), true) < 5) {
        seen[NextRandom() % 5] = true;
        ++draws;
    }
    SeedRandom(7);
    SpawnTable table;
    EXPECT_FALSE(FillSpawnTableFromRandomLevel(game_, table));
    EXPECT_FALSE(HasUsableSpawnEntry(table));
    const int after = NextRandom();
    SeedRandom(7);
    for (int i = 0; i < draws; ++i) NextRandom();
    EXPECT_EQ(after, NextRandom()) << "it stopped at the draw that completed the five";
}

TEST_F(SpawnTables, RandomEntryIsDrawnUntilUsableOrNotDrawnAtAll) {
    SpawnTable table = Table({});
    table[17] = 512;
    table[3] = 40;
    SeedRandom(11);
    int32_t expected = -1;
    while (expected == -1) expected = table[NextRandom() % 25];
    SeedRandom(11);
    EXPECT_EQ(PickRandomTableValue(table), expected);

    SeedRandom(11);
    EXPECT_EQ(PickRandomTableValue(Table({})), -1);
    const int next = NextRandom();
    SeedRandom(11);
    EXPECT_EQ(next, NextRandom()) << "nothing drawn for a table without a usable entry";
}

}   // namespace
}   // namespace mrvn
