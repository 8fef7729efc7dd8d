// Corrupted zones on the simulated world: the zone drawn from a fixed clock,
// the entry announcement (chat line, levels, message, the generator reseeded),
// the cases that draw nothing, played time and the hazard band.
#include "morvane/binding/HostEdges.h"
#include "morvane/rules/CorruptedZones.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/core/Random.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Bytes = std::vector<uint8_t>;

// The fixed clock in seconds. Its seed is 1,700,000,000 / 900 + 1,700,000,000 / 86400 = 1,888,888
// + 19,675 = 1,908,563. It sits 100 seconds before the next 900-second boundary, and the draw
// table below relies on that.
constexpr int64_t kWindowStart = 1'700'000'000;
// D2GAME_Off2C120 returns this value in the fixture, so seeing it come back from an entry shows
// the entry handed over the host routine's own result.
constexpr uint32_t kHostResult = 0x2C120;
// A zone-23 draw raises the monster regions of these levels to monster level 85. Level 80 is also
// allocated, and it is the one that must stay untouched.
constexpr int32_t kZone23Levels[] = {79, 92, 93};

// The chat message the host's client shows: colour 11, the player's name, the text.
Bytes ChatLine(const std::string& name, const std::string& text) {
    // Ten fixed leading bytes come first, then the name and the text, each closed by its own zero
    // byte.
    Bytes bytes = {0x26, 4, 0, 2, 0, 0, 0, 0, 11, 0x36};
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.push_back(0);
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

// Two fixed bytes, the zone in four bytes from offset 2, then zeros. Zone 0 gives the all-zero
// tail that the entries drawing nothing expect.
Bytes ZoneMessage(uint32_t zone) {
    Bytes bytes(18, 0);
    bytes[0] = 0x2E;
    bytes[1] = 1;
    std::memcpy(&bytes[2], &zone, 4);
    return bytes;
}

// The value the process-wide generator gives first after a seed.
int FirstDrawAfterSeed(uint32_t seed) {
    // This leaves the generator one step past the seed, so each caller seeds again with the same
    // value before the code under test runs. Comparing the next draw with this value then shows
    // whether that code drew or reseeded.
    SeedRandom(seed);
    return NextRandom();
}

TEST(CorruptedZoneDraw, SameWithinAWindowAndNewAtEachBoundary) {
    struct Case {
        int64_t seconds;
        uint32_t seed;
        int32_t zone;
    };
    // From +99 to +100 the clock reaches 1,700,000,100 = 900 × 1,888,889, so the seed steps by
    // one. +1000 lands exactly on the following multiple and steps it again.
    const Case cases[] = {
        {kWindowStart, 1'908'563, 23},
        {kWindowStart + 99, 1'908'563, 23},
        {kWindowStart + 100, 1'908'564, 26},    // a 900-second boundary
        {kWindowStart + 1000, 1'908'565, 29},   // the next one
    };
    for (const Case& c : cases) {
        // The table holds no names, so the streamed seconds identify a failing case.
        EXPECT_EQ(CorruptedZoneSeed(c.seconds), c.seed) << c.seconds;
        EXPECT_EQ(DrawCorruptedZone(c.seconds), c.zone) << c.seconds;
    }
    // The sum is taken as 32 bits.
    const int64_t late = int64_t{1} << 42;
    // For 2^42 seconds the 900-second part alone is 4,886,718,345, already past 2^32. So the
    // expected seed keeps only the low 32 bits of the 64-bit sum.
    EXPECT_EQ(CorruptedZoneSeed(late), static_cast<uint32_t>(late / 900 + late / 86400));
}

// Alice is at difficulty 2 and her quest flag reads as set, so her entry draws a zone unless a
// test changes the difficulty, the flag or the record.
class CorruptedZones : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // At kWindowStart a draw lands on zone 23, the zone every expectation below names.
        sim::SetTime(kWindowStart, 1000);
        // The sent chat text carries this string's é as the single byte 0xE9, followed directly by
        // the zone's name, so the trailing space is what separates them.
        world().SetKeyString("CorruptedZoneNotify", u"Zone corrompue \u00E9 ");
        // Of the difficulties 0, 1 and 2, only 2 draws, as EntriesThatDrawNothing shows.
        game()->difficulty = 2;
        alice_ = world().AddPlayer("Alice");
        hellQuests_ = world().Allocate(0x60);
        // At difficulty 2 the flag is read from record slot 2; clearing that slot is one way to
        // make an entry draw nothing.
        PlayerDataOf(alice_)->questRecords[2] = hellQuests_;
        // The flag reads as set only for Alice's record and only while flagSet_ holds, so a test
        // can close the gate through either.
        MRVN_STAND_IN(world(), D2COMMON_GetQuestFlag,
                      [this](void* record, int32_t, int32_t) { return record == hellQuests_ && flagSet_ ? 1 : 0; });
        // When the host routine runs, it records whether a unit state had already been set, which
        // lets a test require that step to come first.
        MRVN_STAND_IN(world(), D2GAME_Off2C120, [this](GameInstance*, ClientRecord*) {
            auraRefreshedBeforeHost_ = !world().Calls(acc::D2COMMON_SetUnitState).calls().empty();
            return kHostResult;
        });
        // Each level needs a region before its monster levels can be written and read. Level 80 is
        // here only as a level outside zone 23.
        for (int32_t level : {79, 92, 93, 80}) game()->monsterRegions[level] = world().Allocate<MonsterRegion>(0x300);
    }
    GameInstance* game() { return world().game(); }
    ClientRecord* ClientOf(Unit* player) { return PlayerDataOf(player)->client; }
    uint32_t Enter(Unit* player) { return MrvnEdge_AnnounceCorruptedZone(game(), ClientOf(player)); }

    // Only packets sent to this player's client are kept, and only their bytes.
    std::vector<Bytes> Sent(Unit* player) {
        std::vector<Bytes> out;
        for (const auto& packet : world().SentTo(ClientOf(player))) out.push_back(packet.bytes);
        return out;
    }

    Unit* alice_ = nullptr;
    void* hellQuests_ = nullptr;
    // A test clears this to make GetQuestFlag report the flag unset.
    bool flagSet_ = true;
    bool auraRefreshedBeforeHost_ = false;
};

TEST_F(CorruptedZones, TheFirstQualifyingEntryChoosesTheZone) {
    // This is what the generator gives if the entry reseeds with the current time. Seeding 7 next
    // moves the generator elsewhere, so a match at the end proves the entry reseeded after its
    // draw.
    const int afterTime = FirstDrawAfterSeed(static_cast<uint32_t>(kWindowStart));
    SeedRandom(7);

    EXPECT_EQ(Enter(alice_), kHostResult);

    // A unit state had already been set when D2GAME_Off2C120 ran.
    EXPECT_TRUE(auraRefreshedBeforeHost_);
    EXPECT_EQ(world().Calls(acc::D2GAME_Off2C120).last(),
              (std::vector<uint32_t>{ToWord(game()), ToWord(ClientOf(alice_))}));
    // The gate reads quest 40, flag 0, from the player's difficulty-2 record.
    EXPECT_EQ(world().Calls(acc::D2COMMON_GetQuestFlag).last(), (std::vector<uint32_t>{ToWord(hellQuests_), 40, 0}));
    EXPECT_EQ(game()->corruptedZoneIndex, 23);
    for (int32_t level : kZone23Levels) {
        EXPECT_EQ(game()->monsterRegions[level]->monsterLevelA, 85) << level;
        EXPECT_EQ(game()->monsterRegions[level]->monsterLevelB, 85) << level;
    }
    // Only the drawn zone's levels are raised.
    EXPECT_EQ(game()->monsterRegions[80]->monsterLevelA, 0) << "not a level of the zone";
    const std::string line = "Zone corrompue \xE9 Lower Kurast and the Kurast Sewers...";
    // The player gets the chat line, then the zone message, and nothing else.
    EXPECT_EQ(Sent(alice_), (std::vector<Bytes>{ChatLine("Alice", line), ZoneMessage(23)}));
    EXPECT_EQ(NextRandom(), afterTime) << "the generator is seeded with the time afterwards";
}

// Once a zone is drawn in this game it stays: a later entry at a time that would draw 29 still
// hears of 23 and leaves the generator alone.
TEST_F(CorruptedZones, ALaterEntryHearsOfTheZoneWithoutANewDraw) {
    Enter(alice_);
    Unit* bob = world().AddPlayer("Bob");
    PlayerDataOf(bob)->questRecords[2] = hellQuests_;
    sim::SetTime(kWindowStart + 1000, 1000);   // a time that would draw zone 29
    // Seeding 99 twice makes any draw or reseed by Bob's entry show up in the next value.
    const int untouched = FirstDrawAfterSeed(99);
    SeedRandom(99);

    EXPECT_EQ(Enter(bob), kHostResult);

    EXPECT_EQ(game()->corruptedZoneIndex, 23);
    const std::string line = "Zone corrompue \xE9 Lower Kurast and the Kurast Sewers...";
    EXPECT_EQ(Sent(bob), (std::vector<Bytes>{ChatLine("Bob", line), ZoneMessage(23)}));
    EXPECT_EQ(NextRandom(), untouched) << "no draw and no reseed";
}

// Entries that choose nothing: the message carries 0 and nobody hears of a zone.
TEST_F(CorruptedZones, EntriesThatDrawNothing) {
    struct Case {
        const char* what;
        uint8_t difficulty;
        bool flag;
        bool record;
    };
    // Only difficulty 2 draws. The last two cases keep difficulty 2 and instead remove the flag or
    // the record.
    const Case cases[] = {
        {"normal difficulty", 0, true, true},
        {"nightmare", 1, true, true},
        {"hell without the quest flag", 2, false, true},
        {"hell without a quest record", 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Calls are cleared for each case but sent packets are not, so the count is taken
        // beforehand to check for exactly one new packet.
        world().ClearCalls();
        game()->difficulty = c.difficulty;
        // This reset keeps a zone left by an earlier case from being mistaken for one drawn now.
        game()->corruptedZoneIndex = 0;
        flagSet_ = c.flag;
        PlayerDataOf(alice_)->questRecords[2] = c.record ? hellQuests_ : nullptr;
        const size_t sentBefore = world().sent().size();
        const int untouched = FirstDrawAfterSeed(5);
        SeedRandom(5);

        EXPECT_EQ(Enter(alice_), kHostResult);

        EXPECT_EQ(game()->corruptedZoneIndex, 0);
        ASSERT_EQ(world().sent().size(), sentBefore + 1);
        // The zone message still goes out, carrying zone 0.
        EXPECT_EQ(world().sent().back().bytes, (Bytes{0x2E, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(NextRandom(), untouched);
        EXPECT_EQ(game()->monsterRegions[79]->monsterLevelA, 0);
    }
}

// With a null player unit the client only passes through the host routine: one call, no packets,
// no unit state and no zone.
TEST_F(CorruptedZones, AClientWithoutAPlayerOnlyRunsTheHostRoutine) {
    ClientRecord* client = ClientOf(alice_);
    client->playerUnit = nullptr;
    EXPECT_EQ(MrvnEdge_AnnounceCorruptedZone(game(), client), kHostResult);
    EXPECT_EQ(world().Calls(acc::D2GAME_Off2C120).calls().size(), 1u);
    EXPECT_TRUE(world().sent().empty());
    EXPECT_TRUE(world().Calls(acc::D2COMMON_SetUnitState).calls().empty());
    EXPECT_EQ(game()->corruptedZoneIndex, 0);

    // A null client takes the same path and still returns the host routine's result.
    EXPECT_EQ(MrvnEdge_AnnounceCorruptedZone(game(), nullptr), kHostResult) << "no client at all";
    EXPECT_TRUE(world().sent().empty());
}

// ---- played time -------------------------------------------------------------------

TEST_F(CorruptedZones, PlayedTimeCountsQualifyingPlayersEverySecond) {
    // Placing players in room 1 gives them an act; a player that is only added has none.
    Room* room = world().AddRoom(1);
    auto placed = [&](const char* name, int32_t clientState = kClientStateInGame) {
        Unit* player = world().AddPlayer(name, 0, clientState);
        world().Place(player, room, 100, 100);
        return player;
    };
    Unit* counted = placed("Counted");
    Unit* deadHidden = placed("DeadHidden");
    deadHidden->mode = kPlayerModeDead;
    // State 7 on a dead player keeps it from counting, while a dead player without that state
    // still counts.
    world().SetState(deadHidden, 7, true);
    Unit* deadShown = placed("DeadShown");   // dead without state 7 still counts
    deadShown->mode = kPlayerModeDead;
    Unit* entering = placed("Entering", kClientStateEntering);
    Unit* actless = world().AddPlayer("Actless");
    Unit* noData = placed("NoData");
    // With no player data this unit can only be passed over, and no expectation reads it.
    noData->typeData = nullptr;

    // Three of the six frames count a second: 25, 50 and 75, the multiples of 25 in the list.
    // Frames 24, 26 and 51 add nothing.
    for (uint32_t frame : {24u, 25u, 26u, 50u, 51u, 75u}) {
        game()->frame = frame;
        CorruptedZoneFrame(game());
    }
    EXPECT_EQ(PlayerDataOf(counted)->playedSeconds, 3u);
    EXPECT_EQ(PlayerDataOf(deadShown)->playedSeconds, 3u);
    EXPECT_EQ(PlayerDataOf(deadHidden)->playedSeconds, 0u);
    EXPECT_EQ(PlayerDataOf(entering)->playedSeconds, 0u);
    EXPECT_EQ(PlayerDataOf(actless)->playedSeconds, 0u);
    EXPECT_EQ(PlayerDataOf(alice_)->playedSeconds, 0u) << "never placed: no act";
}

// ---- hazard levels -------------------------------------------------------------------

class HazardLevels : public testing::WorldTest {
protected:
    static constexpr int32_t kSafeX = 18387, kSafeY = 14667;   // the safe point of stages 3 and 4
    // Life is held in 256ths of a point, so this is 1000 points and the two-point floor tested
    // below is 512.
    static constexpr int32_t kMaxLife = 1000 * 256;

    void SetUp() override {
        WorldTest::SetUp();
        // The test below shows damage only with the switch at exactly 1.
        game()->mapEventSwitch = 1;
        game()->specialAreaStage = 3;
        player_ = world().AddPlayer("Runner");
        // Level 162 is one of the hazard levels 161 to 163.
        room_ = world().AddRoom(162, 18000, 14000, 1000, 1000);
        world().Place(player_, room_, kSafeX + 16, kSafeY);
        // As the life test shows, stat 7 acts as maximum life and stat 6 as current life.
        world().SetBaseStat(player_, 7, kMaxLife);
        world().SetBaseStat(player_, 6, kMaxLife);
    }
    GameInstance* game() { return world().game(); }
    void MoveTo(int32_t dx, int32_t dy) { world().Place(player_, room_, kSafeX + dx, kSafeY + dy); }
    // The hits handed to the host since the last clear.
    size_t Hits() {
        size_t hits = 0;
        // Only ApplyDamage steps count, so each hit counts once even though it also records a
        // PreApplyDamage step.
        for (const auto& step : world().damageSteps()) hits += step.step == "ApplyDamage";
        return hits;
    }
    bool HitAfterOneTick() {
        world().ClearCalls();
        const size_t before = Hits();
        ApplyHazardDamage(game(), player_);
        return Hits() > before;
    }

    Unit* player_ = nullptr;
    Room* room_ = nullptr;
};

// A hit lands when the distance from the safe point on at least one axis is 16 to 99. At 15 on
// both axes the player is safe; 16 or 99 on either axis hits; from 100 on, that axis no longer
// counts, as (300, 300) shows.
TEST_F(HazardLevels, TheDangerBandAroundTheSafePoint) {
    struct Case {
        int32_t dx, dy;
        bool hit;
    };
    const Case cases[] = {
        {0, 0, false},     {15, 15, false}, {-15, -15, false}, {16, 0, true},  {-16, 0, true},
        {0, 16, true},     {0, -16, true},  {99, 0, true},     {0, -99, true}, {100, 0, false},
        {-100, 0, false},  {0, 100, false}, {16, 300, true},   // in the band on one axis is enough
        {300, 300, false},
    };
    for (const Case& c : cases) {
        MoveTo(c.dx, c.dy);
        EXPECT_EQ(HitAfterOneTick(), c.hit) << c.dx << ", " << c.dy;
    }
}

TEST_F(HazardLevels, OnlyInTheHazardLevelsWithTheSwitchOn) {
    struct Case {
        const char* what;
        int32_t level;
        uint8_t hazardSwitch;
        bool hit;
    };
    const Case cases[] = {
        {"level 160", 160, 1, false}, {"level 161", 161, 1, true}, {"level 163", 163, 1, true},
        {"level 164", 164, 1, false}, {"switch 0", 161, 0, false}, {"switch 2", 161, 2, false},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh room of its level in the same place, and MoveTo then puts the
        // player in it.
        room_ = world().AddRoom(c.level, 18000, 14000, 1000, 1000);
        game()->mapEventSwitch = c.hazardSwitch;
        MoveTo(16, 0);
        EXPECT_EQ(HitAfterOneTick(), c.hit) << c.what;
    }
    game()->mapEventSwitch = 1;
    player_->path->room = nullptr;
    EXPECT_FALSE(HitAfterOneTick()) << "no room";
    Path* path = player_->path;
    player_->path = nullptr;
    EXPECT_FALSE(HitAfterOneTick()) << "no path";
    // The path is restored so the player is left as the fixture built it.
    player_->path = path;
}

// A hit takes a fifth of maximum life but stops at 512, which is two points. At or below 512 no
// damage step is recorded, so a hit never heals.
TEST_F(HazardLevels, AHitNeverTakesLifeBelowTwoPoints) {
    struct Case {
        int32_t life, maxLife;
        int32_t amount;   // 0: no hit
    };
    const int32_t fifth = kMaxLife / 5;
    // With the fifth at 256000 / 5 = 51200, a life of 51711 loses 51199 and lands exactly on 512.
    const Case cases[] = {
        {kMaxLife, kMaxLife, fifth},          // the full fifth
        {fifth + 512, kMaxLife, fifth},       // exactly down to the floor
        {fifth + 511, kMaxLife, fifth - 1},   // stops at the floor
        {513, kMaxLife, 1},                   // one unit above it
        {512, kMaxLife, 0},                   // at the floor: no hit
        {100, kMaxLife, 0},                   // below it: never a heal
        {kMaxLife, 4, 0},                     // a fifth of nothing
        {kMaxLife, 1001, 200},                // truncated
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "life " << c.life << " of " << c.maxLife);
        world().SetBaseStat(player_, 6, c.life);
        world().SetBaseStat(player_, 7, c.maxLife);
        world().ClearCalls();
        const size_t stepsBefore = world().damageSteps().size();
        ApplyHazardDamage(game(), player_);
        // Each hit records exactly two steps. Both pass the player, the game and the player again,
        // and the first also passes 0.
        const size_t steps = world().damageSteps().size() - stepsBefore;
        if (c.amount == 0) {
            EXPECT_EQ(steps, 0u);
            continue;
        }
        ASSERT_EQ(steps, 2u);
        const auto& pre = world().damageSteps()[stepsBefore];
        const auto& applied = world().damageSteps()[stepsBefore + 1];
        EXPECT_EQ(pre.step, "PreApplyDamage");
        EXPECT_EQ(applied.step, "ApplyDamage");
        const uint32_t p = ToWord(player_), g = ToWord(game());
        EXPECT_EQ(pre.args, (std::vector<uint32_t>{p, g, p, 0, ToWord(pre.record)}));
        EXPECT_EQ(applied.args, (std::vector<uint32_t>{p, g, p, ToWord(applied.record)}));

        DamageRecord expected{};
        expected.flags = 0x1000;
        // directAmount keeps the whole fifth even when totalTaken is cut at the floor. At life
        // 51711 it stays 51200 while totalTaken is 51199; with a maximum of 1001 it is 200.2
        // truncated to 200.
        expected.directAmount = static_cast<int32_t>(c.maxLife * 0.2);
        expected.totalTaken = c.amount;
        const Bytes want(expected.bytes, expected.bytes + sizeof expected.bytes);
        // The record is compared byte by byte, so any other field that is set makes the test fail.
        EXPECT_EQ(pre.bytes, want) << "every other field zero";
    }
}

// Hazard damage runs on every twelfth frame: frames 12, 24, 36 and 48 give four hits. Frame 300 is
// a multiple of both 12 and 25.
TEST_F(HazardLevels, TheFrameTicksEveryTwelveFramesAndAllocatesNothing) {
    player_->path->room = room_;
    MoveTo(16, 0);
    int32_t ticks = 0;
    for (uint32_t frame = 1; frame <= 48; ++frame) {
        game()->frame = frame;
        const size_t before = Hits();
        CorruptedZoneFrame(game());
        ticks += Hits() > before;
    }
    EXPECT_EQ(ticks, 4);

    game()->frame = 300;          // both a played second and a hazard tick
    CorruptedZoneFrame(game());   // thunks bind on their first call
    // Earlier hits lowered life; refilling it keeps the measured tick from stopping at the floor.
    world().SetBaseStat(player_, 6, kMaxLife);
    const uint32_t seconds = PlayerDataOf(player_)->playedSeconds;
    const size_t hits = Hits();
    {
        // Heap allocations are counted only inside this scope, so the earlier warm-up call at
        // frame 300 is not measured.
        testing::AllocationScope scope;
        CorruptedZoneFrame(game());
        EXPECT_EQ(scope.count(), 0u);
    }
    EXPECT_EQ(Hits(), hits + 1) << "the hazard tick reached the host";
    EXPECT_EQ(PlayerDataOf(player_)->playedSeconds, seconds + 1);
}

// The host routine D2GAME_Off2E050 runs before the played-time count. At frame 25 it still sees 0
// seconds, the count then reaches 1, and the routine's return value is passed back.
TEST_F(HazardLevels, TheGameLoopRunsTheHostRoutineFirst) {
    game()->frame = 25;
    uint32_t secondsSeenByHost = 99;
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off2E050, [&](GameInstance* game) {
        secondsSeenByHost = PlayerDataOf(game->playerSlots[0])->playedSeconds;
        return 0xE050;
    });
    EXPECT_EQ(::RunCorruptedZoneFrame(game()), 0xE050u);
    EXPECT_EQ(secondsSeenByHost, 0u);
    EXPECT_EQ(PlayerDataOf(player_)->playedSeconds, 1u);
}

}   // namespace
}   // namespace mrvn
