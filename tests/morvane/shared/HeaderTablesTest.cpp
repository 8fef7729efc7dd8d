/*
 * Checks the fixed lookup tables in HeaderTables.h: the numbered level sets, the per-class skill
 * lists, the level groups with their texts, the cast-rate rows and the quest item codes. Each set
 * is checked for its size, its ends and its membership answers. DrawFromHeaderSet and DrawFromSet
 * are pinned down by seeding the process-wide generator so that its first value has a chosen
 * remainder, which shows which stored position a draw picks. Indices that are negative, zero or
 * past the last table must answer empty, false, -1 or no value. The random tests work only because
 * SeedRandom and NextRandom drive the same generator the draws read.
 */
#include "morvane/shared/HeaderTables.h"

#include "morvane/core/Random.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace mrvn::test {
namespace {

// Copies a span into a vector so gtest can compare and print whole sequences in one assertion.
std::vector<int32_t> ToVector(std::span<const int32_t> ids) { return {ids.begin(), ids.end()}; }

// Size, smallest and largest member of every set (ascending sets), and set 7's stored order.
TEST(HeaderTables, EverySetHasItsSizeAndBounds) {
    // One row per set: how many members it has and its first and last stored member.
    struct Case {
        int set;
        size_t size;
        int32_t first, last;
    };
    // For ascending sets the first and last columns are the smallest and largest ids. Set 7 is not
    // sorted, since 416 sits fourth, yet its ends are still 472 and 479. Set 29 has a single
    // member, so first equals last. Sets 1 and 8 are left out because they have no members.
    const Case cases[] = {
        {2, 40, 247, 986},  {3, 5, 6, 132},    {4, 5, 0, 275},      {5, 9, 242, 392},   {6, 8, 57, 514},
        {7, 8, 472, 479},   {9, 6, 107, 273},  {10, 7, 139, 170},   {11, 7, 800, 998},  {12, 8, 143, 191},
        {13, 8, 750, 1122}, {14, 9, 145, 175}, {15, 10, 746, 1044}, {16, 8, 152, 187},  {17, 3, 747, 1103},
        {18, 3, 743, 1105}, {19, 8, 176, 184}, {20, 7, 1058, 1096}, {21, 2, 157, 159},  {22, 20, 133, 189},
        {23, 9, 136, 189},  {24, 3, 133, 135}, {25, 5, 156, 544},   {26, 19, 6, 267},   {27, 30, 789, 1141},
        {28, 6, 725, 730},  {29, 1, 712, 712}, {30, 2, 731, 732},   {31, 16, 119, 539}, {32, 21, 430, 504},
    };
    for (const Case& c : cases) {
        const auto members = HeaderSet(c.set);
        // ASSERT stops the test on a wrong size, so front() and back() are never read from a span
        // of unexpected length.
        ASSERT_EQ(members.size(), c.size) << "set " << c.set;
        EXPECT_EQ(members.front(), c.first) << "set " << c.set;
        EXPECT_EQ(members.back(), c.last) << "set " << c.set;
        // Ties the two lookups together: every id HeaderSet lists must also be accepted by
        // IsInHeaderSet.
        for (int32_t id : members) EXPECT_TRUE(IsInHeaderSet(c.set, id)) << "set " << c.set << " id " << id;
    }
    // Stored order, not sorted order, which is what a positional draw from this set indexes.
    EXPECT_EQ(ToVector(HeaderSet(7)), (std::vector<int32_t>{472, 473, 474, 416, 476, 477, 478, 479}));
    EXPECT_TRUE(IsInHeaderSet(7, 416));
}

TEST(HeaderTables, MembershipAnswersNoJustOutsideRangesAndForNegativeIds) {
    struct Case {
        int set;
        int32_t id;
        bool member;
    };
    // For set 27 the cases show a run 789..794, 939 standing alone between 932 and 940, and 1115
    // alone with 1111 and 1116 outside. Negative ids are refused even next to a set that starts at
    // 0.
    const Case cases[] = {
        {2, 246, false},
        {2, 247, true},
        {2, 249, true},
        {2, 250, false},
        {2, 844, false},
        {2, 845, true},
        {2, 852, true},
        {2, 853, false},
        {2, 969, false},
        {2, 970, true},
        {2, 986, true},
        {2, 987, false},
        {27, 788, false},
        {27, 789, true},
        {27, 794, true},
        {27, 795, false},
        {27, 932, false},
        {27, 939, true},
        {27, 940, false},
        {27, 967, false},
        {27, 1111, false},
        {27, 1115, true},
        {27, 1116, false},
        {4, 0, true},
        {4, -1, false},
        {3, -6, false},
        {22, 160, false},
        {22, 161, true},
        {22, 190, false},
        {16, 186, true},
        {19, 180, false},
        {32, 505, false},
        {32, 504, true},
        {1, 0, false},
        {1, 1, false},
        {1, 166, false},
        {1, -1, false},
        // No set 8, none below 1 or above 32.
        {8, 0, false},
        {0, 0, false},
        {33, 0, false},
        {-1, 0, false},
    };
    // Each lookup is independent and carries no state, so the rows can run in any order.
    for (const Case& c : cases) EXPECT_EQ(IsInHeaderSet(c.set, c.id), c.member) << "set " << c.set << " id " << c.id;
    // Set 1 is empty: no id from -5 up to 1999 is reported as a member.
    for (int32_t level = -5; level < 2000; ++level) EXPECT_FALSE(IsInHeaderSet(1, level));
}

// A seed for which the process-wide generator gives a first value with `r` as
// its remainder modulo `n`.
unsigned SeedGiving(unsigned n, unsigned r) {
    // Tries seeds from 1 upward, reseeding every time, until the first value modulo n equals r.
    // The cast to unsigned keeps a negative value from giving a negative remainder. The loop has
    // no bound and never returns if no seed fits. The search leaves the generator one value in, so
    // callers reseed with the seed it returns.
    for (unsigned seed = 1;; ++seed) {
        SeedRandom(seed);
        if (static_cast<unsigned>(NextRandom()) % n == r) return seed;
    }
}

// A draw takes one value modulo the set size and returns the member at that stored position.
TEST(HeaderTables, DrawsCountPositionsInAscendingOrder) {
    // Set 3: remainder 0 picks level 6, remainder 4 picks level 132.
    const int32_t ascending3[] = {6, 66, 76, 106, 132};
    // For set 3, remainder r yields ascending3[r]: 0 gives 6 and 4 gives 132.
    for (unsigned r = 0; r < 5; ++r) {
        SeedRandom(SeedGiving(5, r));
        EXPECT_EQ(DrawFromHeaderSet(3), ascending3[r]);
    }
    // Set 32: 21 affixes.
    SeedRandom(SeedGiving(21, 20));
    // Set 32 has 21 members, so remainder 20 is the last position and gives 504, the same last
    // member the size table lists. Remainder 3 gives 442.
    EXPECT_EQ(DrawFromHeaderSet(32), 504);
    SeedRandom(SeedGiving(21, 3));
    EXPECT_EQ(DrawFromHeaderSet(32), 442);
    // The wave classes: position 0 is -1, which sends the draw on.
    SeedRandom(SeedGiving(5, 0));
    // The plain DrawFromSet hands back the -1 stored at position 0 as it is. The alternative wave
    // table has 4 entries, and its position 3 holds 931.
    EXPECT_EQ(DrawFromSet(gWaveMonsterClasses), -1);
    SeedRandom(SeedGiving(4, 3));
    EXPECT_EQ(DrawFromSet(gWaveMonsterClassesAlt), 931);
}

// The seed is restored to 77 after reading its first value. If either empty-set draw had consumed
// a value, the later NextRandom would not repeat that first value.
TEST(HeaderTables, DrawFromAnEmptySetTakesNoNumber) {
    SeedRandom(77);
    const int first = NextRandom();
    SeedRandom(77);
    EXPECT_EQ(DrawFromHeaderSet(1), -1);
    EXPECT_EQ(DrawFromHeaderSet(8), -1);
    EXPECT_EQ(NextRandom(), first);
}

// Only the heads and tails are compared, with the exact sizes checked first. List 8 is not
// ascending (39, 45, 44), so these lists are kept in stored order, and lists 9 and -1 answer
// empty.
TEST(HeaderTables, ClassSkillListsKeepTheirStoredOrder) {
    struct Case {
        int list;
        size_t size;
        std::vector<int32_t> head, tail;
    };
    const Case cases[] = {
        {0, 30, {6, 7}, {34, 35}},
        {1, 33, {36, 37}, {65, 369, 376, 383}},
        {2, 32, {66}, {95, 367, 381}},
        {3, 33, {96}, {125, 364, 371, 378}},
        {4, 28, {126, 128, 130, 131, 132, 133, 134, 135, 137, 138}, {154, 155, 368}},
        {5, 31, {221}, {250, 370}},
        {6, 31, {251}, {280, 366}},
        {7, 13, {73, 254, 274}, {257, 266, 277}},
        {8, 20, {39, 45, 44}, {383, 62, 376}},
    };
    for (const Case& c : cases) {
        const std::vector<int32_t> list = ToVector(ClassSkillList(c.list));
        ASSERT_EQ(list.size(), c.size) << "list " << c.list;
        // The head and tail slices are safe only because the ASSERT on size ran first and every
        // listed head and tail is shorter than its list.
        EXPECT_EQ(std::vector<int32_t>(list.begin(), list.begin() + c.head.size()), c.head) << "list " << c.list;
        EXPECT_EQ(std::vector<int32_t>(list.end() - c.tail.size(), list.end()), c.tail) << "list " << c.list;
    }
    EXPECT_TRUE(ClassSkillList(9).empty());
    EXPECT_TRUE(ClassSkillList(-1).empty());
}

// Group 0 has no levels and an empty text. Groups 1 to 37 each carry text, and 38 and -1 fall
// outside, answering empty rather than failing.
TEST(HeaderTables, LevelGroupsCoverLevels2To131WithTheirGaps) {
    EXPECT_TRUE(LevelGroupLevels(0).empty());
    EXPECT_STREQ(LevelGroupText(0), "");
    EXPECT_STREQ(LevelGroupText(1), "the Blood Moor and Den of Evil");
    EXPECT_STREQ(LevelGroupText(17), "the Canyon of the Magi and Tal Rasha's Tomb");
    EXPECT_STREQ(LevelGroupText(37), "the Worldstone Keep and Throne of Destruction");
    // Group 17 is not contiguous: 46 followed by 66..72.
    EXPECT_EQ(ToVector(LevelGroupLevels(17)), (std::vector<int32_t>{46, 66, 67, 68, 69, 70, 71, 72}));
    EXPECT_EQ(ToVector(LevelGroupLevels(30)), (std::vector<int32_t>{108}));
    EXPECT_TRUE(LevelGroupLevels(38).empty());
    EXPECT_STREQ(LevelGroupText(38), "");
    EXPECT_STREQ(LevelGroupText(-1), "");

    // Every level belongs to at most one group; these are in none.
    const std::set<int32_t> ungrouped = {1, 20, 40, 45, 50, 73, 75, 103, 109, 120};
    std::set<int32_t> grouped;
    // The text is empty exactly for group 0. Inserting each level into a std::set catches any
    // level listed in two groups. IsLevelInGroup must agree with every listed level.
    for (int group = 0; group < kLevelGroups; ++group) {
        EXPECT_EQ(LevelGroupText(group)[0] == 0, group == 0) << group;
        for (int32_t level : LevelGroupLevels(group)) {
            EXPECT_TRUE(grouped.insert(level).second) << "level " << level << " in two groups";
            EXPECT_TRUE(IsLevelInGroup(group, level));
        }
    }
    // Levels 1..131 are grouped exactly when they are not in the ungrouped set, so the groups
    // cover 2..131 with those gaps.
    for (int32_t level = 1; level <= 131; ++level) {
        EXPECT_EQ(grouped.count(level) == 1, ungrouped.count(level) == 0) << "level " << level;
    }
    EXPECT_EQ(*grouped.begin(), 2);
    EXPECT_EQ(*grouped.rbegin(), 131);
    // Level 3 is grouped, just not in group 1, so IsLevelInGroup answers for the named group only.
    EXPECT_FALSE(IsLevelInGroup(1, 3));
    EXPECT_FALSE(IsLevelInGroup(0, 0));
}

// Each key with a row yields both a breakpoint list and a base frame count. Keys 2 and 4 are not
// exercised. Keys 7, -1, 138, 141, 142 and 144 must answer no value from both lookups, so rows are
// looked up by key, not by index.
TEST(HeaderTables, CastRatesHaveRowsOnlyForTheirKeys) {
    struct Case {
        int32_t key;
        std::vector<int32_t> breakpoints;
        int32_t frames;
    };
    const Case cases[] = {
        {0, {7, 14, 22, 32, 48, 68, 99, 152}, 19},
        {1, {9, 20, 37, 63, 105, 200}, 13},
        {3, {9, 18, 30, 48, 75, 125}, 15},
        {5, {4, 10, 19, 30, 46, 68, 99, 163}, 18},
        {6, {8, 16, 27, 42, 65, 102, 174}, 16},
        {139, {9, 20, 42, 86, 280}, 16},
        {140, {5, 10, 16, 24, 37, 54, 86, 152, 360}, 16},
        {143, {7, 15, 23, 35, 52, 78, 117, 194}, 19},
    };
    for (const Case& c : cases) {
        const auto breakpoints = CastRateBreakpoints(c.key);
        ASSERT_TRUE(breakpoints.has_value()) << c.key;
        EXPECT_EQ(ToVector(*breakpoints), c.breakpoints) << c.key;
        EXPECT_EQ(CastRateBaseFrames(c.key), c.frames) << c.key;
    }
    for (int32_t key : {7, -1, 138, 141, 142, 144}) {
        EXPECT_FALSE(CastRateBreakpoints(key).has_value()) << key;
        EXPECT_FALSE(CastRateBaseFrames(key).has_value()) << key;
    }
}

// The codes are four characters with trailing spaces, and one entry is four blanks. Matching is
// exact and case-sensitive: a three-character "bks" and "BKS " are refused, and so is a null
// pointer. gRememberedPlayerCount is expected to start empty.
TEST(HeaderTables, QuestItemCodesIncludeFourBlanks) {
    EXPECT_EQ(QuestItemCodes().size(), 23u);
    for (const char* code : {"bks ", "box ", "j34 ", "q34 ", "tr2 ", "    ", "ice "})
        EXPECT_TRUE(IsQuestItemCode(code)) << code;
    for (const char* code : {"bks", "BKS ", "hp1 ", "tr3 ", "   x"}) EXPECT_FALSE(IsQuestItemCode(code)) << code;
    EXPECT_FALSE(IsQuestItemCode(nullptr));
    EXPECT_TRUE(gRememberedPlayerCount.empty());
}

}   // namespace
}   // namespace mrvn::test
