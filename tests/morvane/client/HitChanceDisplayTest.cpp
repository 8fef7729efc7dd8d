// The client's hit-chance display: the shown class's level for the
// difficulty, the player count handed to the host's monster-stats routine,
// the 10/12 defense of a classic game above the first difficulty, and 0 for
// what cannot be shown.
#include <gtest/gtest.h>

#include <vector>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/client/HitChanceDisplay.h"
#include "morvane/shared/GameHelpers.h"
#include "tests/morvane/support/SimClient.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

// Records exist for classes 0 to 19 only, so class 20 in the zero-result test has none.
constexpr int32_t kShownClass = 12;

class HitChanceDisplayTest : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        world().MakeMonsterClassRecords(20);
        // The three levels are the shown class's level on difficulties 0, 1 and 2; each case
        // expects the one for its difficulty as the fifth argument of the stats call.
        MonsterClassRecord* record = GetMonStatsRecord(kShownClass);
        record->levels[0] = 5;
        record->levels[1] = 40;
        record->levels[2] = 70;
        Unit* me = world().client().AddPlayer("Alice");
        // Sets stat 12 of the local player to 30, the player level the expected chances rest on.
        world().SetBaseStat(me, 12, 30);
        // The shown class, a player count of 1 and a classic game are the defaults that each case
        // then overrides.
        MRVN_HOST_VARIABLE(D2CLIENT_OffF2188) = kShownClass;
        MRVN_HOST_VARIABLE(D2CLIENT_Off119854) = 1;
        MRVN_HOST_VARIABLE(D2CLIENT_Off11C394) = 0;
        // The monster-stats routine here writes a defense of 3000 to its out array and returns 0;
        // the display lowers it to 2500 (3000 × 10 / 12) only in a classic game above difficulty 0
        // with byte4C clear.
        MRVN_STAND_IN(world(), D2COMMON_Ord11089,
                      [](int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t* out) {
                          out[0] = 3000;
                          return 0;
                      });
    }
};

// Rating 2000 against defense 3000 (2500 when reduced), player level 30.
TEST_F(HitChanceDisplayTest, ChanceByDifficultyPlayersAndTheClassicReduction) {
    struct Case {
        const char* what;
        int32_t difficulty, shownPlayers, expansion;
        uint8_t byte4C;
        int32_t expected, players, level;
    };
    // Worked pairs: difficulty 2 gives 29 against the lowered 2500 but 26 against the full 3000,
    // either in the expansion or with byte4C set. Shown counts 2 and 3 go to the routine as they
    // are, while 4 and 0 both go as 1.
    const Case cases[] = {
        {"difficulty 0: never reduced", 0, 1, 0, 0, 75, 1, 5},
        {"difficulty 1, classic: reduced", 1, 1, 0, 0, 42, 1, 40},
        {"difficulty 2, classic: reduced", 2, 1, 0, 0, 29, 1, 70},
        {"difficulty 2, expansion", 2, 1, 1, 0, 26, 1, 70},
        {"difficulty 2, class +0x4C of 1", 2, 1, 0, 1, 26, 1, 70},
        {"two players", 0, 2, 1, 0, 75, 2, 5},
        {"three players", 0, 3, 1, 0, 75, 3, 5},
        {"four players count as one", 0, 4, 1, 0, 75, 1, 5},
        {"no player count counts as one", 0, 0, 1, 0, 75, 1, 5},
    };
    for (const Case& c : cases) {
        // Cleared per case so that last() below returns this case's call.
        world().ClearCalls();
        MRVN_HOST_VARIABLE(D2CLIENT_Off11C390) = c.difficulty;
        MRVN_HOST_VARIABLE(D2CLIENT_Off119854) = c.shownPlayers;
        MRVN_HOST_VARIABLE(D2CLIENT_Off11C394) = c.expansion;
        // Set on every pass so that a byte4C of 1 does not carry into the cases after it.
        GetMonStatsRecord(kShownClass)->byte4C = c.byte4C;
        EXPECT_EQ(MrvnEdge_ShowHitChanceClient(2000), c.expected) << c.what;
        // The last argument is the out pointer, whose address varies, so it is dropped before the
        // comparison.
        const std::vector<uint32_t> asked = world().Calls(acc::D2COMMON_Ord11089).last();
        // Expected order: player count, class, player count again, difficulty, the class's level
        // for that difficulty, then 2.
        EXPECT_EQ(
            std::vector<uint32_t>(asked.begin(), asked.end() - 1),
            (std::vector<uint32_t>{static_cast<uint32_t>(c.players), kShownClass, static_cast<uint32_t>(c.players),
                                   static_cast<uint32_t>(c.difficulty), static_cast<uint32_t>(c.level), 2}))
            << c.what;
    }
}

// Difficulties outside 0 to 2, a class with no record and a negative class all give 0 before the
// stats routine is asked.
TEST_F(HitChanceDisplayTest, WhatCannotBeShownIsZero) {
    struct Case {
        const char* what;
        int32_t difficulty, shownClass;
    };
    const Case cases[] = {
        {"difficulty -1", -1, kShownClass},
        {"difficulty 3", 3, kShownClass},
        {"a class without a record", 0, 20},
        {"a negative class", 0, -1},
    };
    for (const Case& c : cases) {
        world().ClearCalls();
        MRVN_HOST_VARIABLE(D2CLIENT_Off11C390) = c.difficulty;
        MRVN_HOST_VARIABLE(D2CLIENT_OffF2188) = c.shownClass;
        EXPECT_EQ(MrvnEdge_ShowHitChanceClient(2000), 0) << c.what;
        EXPECT_TRUE(world().Calls(acc::D2COMMON_Ord11089).calls().empty()) << c.what;
    }
    // A valid difficulty and class are put back so that the absent local player alone makes the
    // last call give 0.
    MRVN_HOST_VARIABLE(D2CLIENT_Off11C390) = 0;
    MRVN_HOST_VARIABLE(D2CLIENT_OffF2188) = kShownClass;
    world().client().SetLocalPlayer(nullptr);
    EXPECT_EQ(MrvnEdge_ShowHitChanceClient(2000), 0) << "no local player";
}

}   // namespace
}   // namespace mrvn
