// Map events on the simulated world: a room's pass before the host populates
// it (the events of the map levels, the guardians, the special areas' stages
// and safe rectangles), the progress, the type-16 finale and the delayed,
// strengthened monster.
#include "morvane/binding/HostEdges.h"
#include "morvane/events/MapEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/core/Random.h"
#include "morvane/shared/MapTypes.h"
#include "tests/morvane/support/ScriptedDraws.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using testing::World;
using Words = std::vector<uint32_t>;
using Strings = std::vector<std::string>;
using testing::DrawTest;
using testing::Mod;
using testing::ScriptRand;

// Tests set this level's counter to 2 × percent. A counter of 400 is therefore 200 percent, past
// every draw threshold used here.
constexpr int32_t kMapLevel = 138;   // progress base 200

class MapEvents : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        world().MakeLevelRecords(260);
        world().MakeMonsterClassRecords(1000);
        game_ = world().game();
        alice_ = world().AddPlayer("Alice");
        // Returning 7 tells a room passed to the host (7 comes back) from one the map events kept
        // (0).
        populate_ = &MRVN_STAND_IN(world(), D2GAME_Off47A20, [](GameInstance*, Room*) { return 7; });
        for (const char* key :
             {"MapEventNotifyHorazon", "MapEventNotifyDarkWanderer", "MapEventNotifyMendeln", "MapEventNotifyTreasure",
              "MapEventNotifyTainted", "MapEventNotifyGheed", "MapEventNotifyShard"})
            world().SetKeyString(key, u"Text of " + std::u16string(key, key + std::string(key).size()));
    }
    // Each call allocates a fresh region record and puts it in the level's slot, replacing any
    // earlier one. Only the progress counter is set.
    void SetCounter(int32_t level, int32_t counter) {
        auto* region = world().Allocate<MonsterRegion>(0x2E4);
        region->progressCounter = counter;
        game_->monsterRegions[level] = region;
    }
    void SetMap(int32_t type, int32_t state) {
        game_->mapType = type;
        game_->mapEventState = state;
    }
    // This counts every population call made so far. Tests take differences around a single room.
    size_t Populated() const { return populate_->calls().size(); }
    // "routine class (x, y)" of every unit made since `from`.
    Strings MadeSince(size_t from) {
        Strings made;
        for (size_t i = from; i < world().created().size(); ++i) {
            const testing::Creation& c = world().created()[i];
            int32_t x = 0, y = 0;
            // PositionOf writes the unit's position into x and y; both start at 0 in case nothing
            // is written.
            World::PositionOf(c.unit, &x, &y);
            made.push_back(c.routine + " " + std::to_string(c.unit->classId) + " (" + std::to_string(x) + ", " +
                           std::to_string(y) + ")");
        }
        return made;
    }
    // The texts of the chat messages sent, from byte 16 on (after Alice's name).
    Strings Notices() {
        Strings texts;
        for (const testing::SentPacket& p : world().sent())
            if (p.bytes.at(0) == 0x26) texts.emplace_back(p.bytes.begin() + 16, p.bytes.end() - 1);
        return texts;
    }

    GameInstance* game_ = nullptr;
    Unit* alice_ = nullptr;
    testing::StandIn* populate_ = nullptr;
};

// ---- progress and the safe rectangles ------------------------------------------------

TEST_F(MapEvents, ProgressIsTheCounterOverTheLevelsBase) {
    // Each row gives the level, its counter and the percent it must yield, the counter × 100 over
    // the level's base, rounded down. Level 134 with 79 gives 98, which only a base of 80 produces
    // (7900 / 80 = 98.75). Level 145 with 135 gives 50, so its base is 270, and 269 there gives
    // 99.
    struct Case {
        int32_t level, counter, percent;
    };
    const Case cases[] = {
        {133, 30, 100}, {134, 79, 98},  {135, 50, 100}, {176, 25, 50},  {158, 60, 50},  {177, 60, 50},  {178, 55, 50},
        {179, 65, 50},  {155, 80, 50},  {182, 80, 50},  {151, 85, 50},  {156, 85, 50},  {146, 90, 50},  {149, 90, 50},
        {150, 95, 50},  {154, 95, 50},  {138, 100, 50}, {171, 100, 50}, {141, 105, 50}, {147, 105, 50}, {170, 105, 50},
        {174, 105, 50}, {142, 110, 50}, {144, 110, 50}, {167, 110, 50}, {181, 110, 50}, {175, 115, 50}, {139, 120, 50},
        {148, 120, 50}, {160, 120, 50}, {145, 135, 50}, {1, 100, 50},   {145, 269, 99}, {138, 0, 0},
    };
    for (const Case& c : cases) {
        SetCounter(c.level, c.counter);
        EXPECT_EQ(GetLevelProgressPercent(game_, c.level), c.percent) << c.level;
    }
    // A level without a base of its own falls back to 200, as level 1's row also shows.
    EXPECT_EQ(GetLevelProgressBase(300), 200);
    // A level whose slot holds no region record has progress 0.
    EXPECT_EQ(GetLevelProgressPercent(game_, 152), 0) << "no region record";
    EXPECT_EQ(GetLevelProgressPercent(game_, -1), 0);
    EXPECT_EQ(GetLevelProgressPercent(game_, kMonsterRegionSlots), 0) << "outside the region array";
    // At base 200, 2,000,000,000 × 100 exceeds 32 bits, yet the percent must come out as
    // 1,000,000,000.
    SetCounter(138, 2'000'000'000);
    EXPECT_EQ(GetLevelProgressPercent(game_, 138), 1'000'000'000) << "x 100 does not wrap";
    // Level 133's base is 30, so INT32_MAX × 100 / 30 is past INT32_MAX, and the percent is
    // clamped to it.
    SetCounter(133, INT32_MAX);
    EXPECT_EQ(GetLevelProgressPercent(game_, 133), INT32_MAX) << "saturated";
    // A negative counter gives a negative percent, clamped at INT32_MIN.
    SetCounter(133, INT32_MIN);
    EXPECT_EQ(GetLevelProgressPercent(game_, 133), INT32_MIN);
}

TEST_F(MapEvents, RectanglesTouchingEachSideOfARoom) {
    // The four values read as x from 20781 to 20880 and y from 13031 to 13130, both ends included.
    // A room covers x up to x + width − 1, so a 20-wide room at 20761 ends on 20780 and misses,
    // while one at 20762 ends on 20781 and overlaps.
    const SafeRectangle safe = {20781, 20880, 13031, 13130};
    struct Case {
        const char* name;
        int32_t x, y, width, height;
        bool overlaps;
    };
    const Case cases[] = {
        {"ends one left of it", 20761, 13050, 20, 20, false},
        {"ends on its left bound", 20762, 13050, 20, 20, true},
        {"starts on its right bound", 20880, 13050, 20, 20, true},
        {"starts one right of it", 20881, 13050, 20, 20, false},
        {"ends one above it", 20800, 13011, 20, 20, false},
        {"ends on its top bound", 20800, 13012, 20, 20, true},
        {"starts on its bottom bound", 20800, 13130, 20, 20, true},
        {"starts one below it", 20800, 13131, 20, 20, false},
        {"holds it whole", 20700, 13000, 300, 300, true},
        {"inside it", 20800, 13050, 10, 10, true},
        {"beside it on x only", 20800, 13200, 20, 20, false},
        {"beside it on y only", 20900, 13050, 20, 20, false},
    };
    for (const Case& c : cases) {
        Room* room = world().AddRoom(166, c.x, c.y, c.width, c.height);
        EXPECT_EQ(RoomOverlapsSafeRectangle(room, safe), c.overlaps) << c.name;
        const size_t before = Populated();
        EXPECT_EQ(MrvnEdge_PopulateRoomWithMapEvents(game_, room), c.overlaps ? 0 : 7) << c.name;
        EXPECT_EQ(Populated() - before, c.overlaps ? 0u : 1u) << c.name;
    }
    // A null room never overlaps.
    EXPECT_FALSE(RoomOverlapsSafeRectangle(nullptr, safe));
}

TEST_F(MapEvents, Level166sRectangleUnderEveryMapTypeAndLevel182sUnderType31) {
    // The touching room spans 20870 to 20909 and so reaches into level 166's rectangle. The apart
    // room starts at 21000, past its right bound.
    Room* touching = world().AddRoom(166, 20870, 13120, 40, 40);
    Room* apart = world().AddRoom(166, 21000, 13120, 40, 40);
    // This room lies in level 182's rectangle, which is kept only under map type 31. Under every
    // other type it is populated, making 2 calls per type instead of 1.
    Room* in182 = world().AddRoom(182, 23100, 9700, 40, 40);
    for (int32_t type : {0, 10, 12, 16, 30, 31, 40, 41, 43, 44}) {
        SetMap(type, 0);
        populate_->clear();
        EXPECT_EQ(MrvnEdge_PopulateRoomWithMapEvents(game_, touching), 0) << type;
        EXPECT_EQ(MrvnEdge_PopulateRoomWithMapEvents(game_, apart), 7) << type;
        MrvnEdge_PopulateRoomWithMapEvents(game_, in182);
        ASSERT_EQ(populate_->calls().size(), type == 31 ? 1u : 2u) << type;
        // The calls are cleared for each type, so the first recorded call is the apart room's
        // under every type.
        EXPECT_EQ(populate_->calls()[0], (Words{ToWord(game_), ToWord(apart)}));
    }
    // Rectangles only withhold population; they never make units.
    EXPECT_TRUE(world().created().empty());
}

// ---- the map levels' events ------------------------------------------------------------

TEST_F(MapEvents, LevelsNeverPopulated) {
    // Levels 188, 189 and 255 return 0 with no population, no unit and no state change. This holds
    // even under this map type with 200 percent progress and a draw of 99.
    SetMap(kMapTypeHorazon, 0);
    for (int32_t level : {188, 189, 255}) {
        SetCounter(level, 400);
        ScriptRand({Mod(100, 99)});
        EXPECT_EQ(MrvnEdge_PopulateRoomWithMapEvents(game_, world().AddRoom(level, 5000, 5000, 40, 40)), 0) << level;
    }
    EXPECT_EQ(Populated(), 0u);
    EXPECT_TRUE(world().created().empty());
    EXPECT_EQ(game_->mapEventState, 0);
}

TEST_F(MapEvents, EachEventFiresAtItsDrawOrIsLeftForALaterRoom) {
    struct Case {
        const char* name;
        int32_t type, state, progress, r;
        bool blocked;         // no free spot near the centre
        Strings made;         // routine class: near the centre
        int32_t stateAfter;   // the room is populated when the state is unchanged
        const char* notice;
    };
    // Each row puts a draw out of 100 and a progress percent at or across its type's threshold.
    // Type 12 fires when draw + progress exceeds 140 (99 + 41 does not, 99 + 42 does), and only
    // from state 0. Type 19 behaves the same way (81 + 60 fires, 80 + 60 does not). Type 14 fires
    // from state 0 above 25 percent, and from state 2 only above 75 percent with a draw below 25;
    // it stops at state 3. Types 10 and 17 have no event.
    const Case cases[] = {
        {"12: 99 + 41 is not above 140", 12, 0, 41, 99, false, {}, 0, nullptr},
        {"12: 99 + 42 is", 12, 0, 42, 99, false, {"SpawnMonster 919"}, 1, "Text of MapEventNotifyHorazon"},
        {"12: once only", 12, 1, 100, 99, false, {}, 1, nullptr},
        {"12: no free spot", 12, 0, 100, 99, true, {}, 0, nullptr},
        {"14: state 2, above 75 and below 25",
         14,
         2,
         76,
         24,
         false,
         {"SpawnMonster 921"},
         3,
         "Text of MapEventNotifyDarkWanderer"},
        {"14: state 2 at 75", 14, 2, 75, 0, false, {}, 2, nullptr},
        {"14: state 2, a draw of 25", 14, 2, 100, 25, false, {}, 2, nullptr},
        {"14: state 0 above 25", 14, 0, 26, 0, false, {"SpawnMonster 921"}, 1, "Text of MapEventNotifyDarkWanderer"},
        {"14: three times at most", 14, 3, 100, 0, false, {}, 3, nullptr},
        {"14: no free spot", 14, 0, 100, 0, true, {}, 0, nullptr},
        {"11", 11, 0, 50, 91, false, {"SpawnMonster 922"}, 1, "Text of MapEventNotifyMendeln"},
        {"11: no free spot", 11, 0, 50, 91, true, {}, 0, nullptr},
        {"15", 15, 1, 51, 24, false, {"SpawnMonster 945"}, 2, "Text of MapEventNotifyTreasure"},
        {"15: no free spot", 15, 1, 51, 24, true, {}, 1, nullptr},
        {"18: the monster, then the object where it stands",
         18,
         0,
         60,
         81,
         false,
         {"SpawnMonster 147", "CreateUnit 594"},
         1,
         "Text of MapEventNotifyGheed"},
        {"18: no free spot", 18, 0, 60, 81, true, {}, 0, nullptr},
        {"19", 19, 0, 60, 81, false, {"CreateUnit 611"}, 1, "Text of MapEventNotifyShard"},
        {"19: 80 + 60", 19, 0, 60, 80, false, {}, 0, nullptr},
        {"19: no free spot", 19, 0, 60, 81, true, {}, 0, nullptr},
        {"10: no event", 10, 0, 100, 99, false, {}, 0, nullptr},
        {"17: never set, nothing", 17, 0, 100, 99, false, {}, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetMap(c.type, c.state);
        // The counter is twice the percent because level 138's base is 200.
        SetCounter(kMapLevel, 2 * c.progress);
        Room* room = world().AddRoom(kMapLevel, 5000, 6000, 40, 20);
        // Collision across the whole 40 × 20 room leaves no free spot. The event then does not
        // fire, the state is kept and the room is populated.
        if (c.blocked) world().SetCollision(room, 5000, 6000, 0x1, 40, 20);
        const size_t made = world().created().size(), sent = world().sent().size(), populated = Populated();
        // One draw modulo 100, scripted to the row's value.
        ScriptRand({Mod(100, c.r)});
        MrvnEdge_PopulateRoomWithMapEvents(game_, room);

        const bool fired = !c.made.empty();
        Strings classes;
        for (size_t i = made; i < world().created().size(); ++i)
            classes.push_back(world().created()[i].routine + " " + std::to_string(world().created()[i].unit->classId));
        EXPECT_EQ(classes, c.made);
        EXPECT_EQ(game_->mapEventState, c.stateAfter);
        // A fired event takes the place of the host's population for this room; an unfired one
        // passes the room on.
        EXPECT_EQ(Populated() - populated, fired ? 0u : 1u) << "a room with an event is not populated";
        ASSERT_EQ(world().sent().size() - sent, fired ? 1u : 0u);
        if (fired) {
            EXPECT_EQ(Notices().back(), c.notice);
            Unit* unit = world().created()[made].unit;
            EXPECT_EQ(unit->flags & 0x3000000u, 0x3000000u) << "through the mod's creation";
            int32_t x = 0, y = 0;
            World::PositionOf(unit, &x, &y);
            // The room's centre is (5000 + 40/2, 6000 + 20/2) = (5020, 6010), and the unit stands
            // 2 back on each axis, at (5018, 6008).
            EXPECT_EQ(std::make_pair(x, y), std::make_pair(5020 - 2, 6010 - 2)) << "at the centre, shifted";
            const Words footprint = world().Calls(acc::D2COMMON_Ord10303).last();
            // After its first three words, the last D2COMMON_Ord10303 call must carry 12, 12 and
            // 0x805.
            EXPECT_EQ(Words(footprint.begin() + 3, footprint.end()), (Words{12, 12, 0x805})) << "spawn size 12";
            if (c.type == 11) {
                // Type 11's monster also gets summonSetupValue 11.
                EXPECT_EQ(unit->summonSetupValue, 11);
            }
            if (c.type == 18) {
                // Type 18's object, made second, stands exactly where its monster stands.
                int32_t ox = 0, oy = 0;
                World::PositionOf(world().created()[made + 1].unit, &ox, &oy);
                EXPECT_EQ(std::make_pair(ox, oy), std::make_pair(x, y));
            }
        }
    }
}

// With a counter of 10,000 and a draw of 0, levels 138, 142, 144 and 191 fire and are not
// populated, while the other four are populated as usual. In 142 and 144 the spawn size is 8
// instead of 12.
TEST_F(MapEvents, EventsRunOnlyInMapLevelsOutsideTheSpecialAreasAndSpawnSmallerIn142And144) {
    struct Case {
        int32_t level;
        bool fires;
        int32_t size;
    };
    const Case cases[] = {{137, false, 0}, {138, true, 12}, {142, true, 8},  {144, true, 8},
                          {161, false, 0}, {176, false, 0}, {191, true, 12}, {192, false, 0}};
    for (const Case& c : cases) {
        SetMap(kMapTypeHorazon, 0);
        SetCounter(c.level, 10'000);
        ScriptRand({Mod(100, 0)});
        const size_t populated = Populated();
        MrvnEdge_PopulateRoomWithMapEvents(game_, world().AddRoom(c.level, 5000, 6000, 40, 20));
        EXPECT_EQ(game_->mapEventState, c.fires ? 1 : 0) << c.level;
        EXPECT_EQ(Populated() - populated, c.fires ? 0u : 1u) << c.level;
        if (c.fires) {
            const Words footprint = world().Calls(acc::D2COMMON_Ord10303).last();
            EXPECT_EQ(footprint.at(3), static_cast<uint32_t>(c.size)) << c.level;
        }
    }
}

TEST_F(MapEvents, TheHostsTestAtTheCentreSkipsTheEvent) {
    int32_t answer = 1;
    auto& test =
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off46B20, [&](int32_t, Room*, GameInstance*, int32_t) { return answer; });
    SetMap(kMapTypeHorazon, 0);
    SetCounter(kMapLevel, 400);
    // In a 41 × 21 room the halves round down, so the centre is still (5020, 6010).
    Room* room = world().AddRoom(kMapLevel, 5000, 6000, 41, 21);
    ScriptRand({Mod(100, 99)});
    MrvnEdge_PopulateRoomWithMapEvents(game_, room);
    EXPECT_EQ(test.last(), (Words{5020, ToWord(room), ToWord(game_), 6010})) << "x in eax, room, game, y";
    // A nonzero answer from the host's test at the centre cancels the event: the state stays 0,
    // the room is populated and nothing is made.
    EXPECT_EQ(game_->mapEventState, 0);
    EXPECT_EQ(Populated(), 1u);
    EXPECT_TRUE(world().created().empty());

    // Only one draw is scripted for both calls, so the refused call must not have taken it.
    answer = 0;
    MrvnEdge_PopulateRoomWithMapEvents(game_, room);
    EXPECT_EQ(game_->mapEventState, 1) << "the draw was left for this room";
}

TEST_F(MapEvents, TheRoomAfterAnEventIsPopulatedNormally) {
    SetMap(kMapTypeHorazon, 0);
    SetCounter(kMapLevel, 400);
    Room* first = world().AddRoom(kMapLevel, 5000, 6000, 40, 20);
    Room* next = world().AddRoom(kMapLevel, 5040, 6000, 40, 20);
    ScriptRand({Mod(100, 99), Mod(100, 99)});
    // The first room gets the event's monster and is kept (0). The state is then 1, so the next
    // room's draw fires nothing, and that room goes to the host (7).
    EXPECT_EQ(MrvnEdge_PopulateRoomWithMapEvents(game_, first), 0);
    EXPECT_EQ(MrvnEdge_PopulateRoomWithMapEvents(game_, next), 7);
    ASSERT_EQ(world().created().size(), 1u);
    EXPECT_EQ(world().created()[0].unit->path->room, first) << "the event's monster is the first room's only unit";
    EXPECT_EQ(populate_->calls(), (std::vector<Words>{{ToWord(game_), ToWord(next)}}));
}

TEST_F(MapEvents, AnnouncementIsTheKeysTextInCodePage1252InColour1) {
    world().SetKeyString("MapEventNotifyShard", u"Shard \u00E9 \u2019!");
    Unit* bob = world().AddPlayer("Bob");
    SetMap(kMapTypeShard, 0);
    SetCounter(kMapLevel, 400);
    ScriptRand({Mod(100, 99)});
    MrvnEdge_PopulateRoomWithMapEvents(game_, world().AddRoom(kMapLevel, 5000, 6000, 40, 20));
    // There is one chat packet per player, Alice and Bob.
    ASSERT_EQ(world().sent().size(), 2u);
    // U+00E9 and U+2019 must arrive as the code page bytes 0xE9 and 0x92. The text keeps its
    // terminating zero.
    const std::vector<uint8_t> text = {'S', 'h', 'a', 'r', 'd', ' ', 0xE9, ' ', 0x92, '!', 0};
    for (Unit* player : {alice_, bob}) {
        // Each player's packet is the ten header bytes, that player's own name and a zero, then
        // the converted text.
        std::vector<uint8_t> expected = {0x26, 4, 0, 2, 0, 0, 0, 0, 1, 0x36};
        const std::string name = PlayerDataOf(player)->name;
        expected.insert(expected.end(), name.begin(), name.end());
        expected.push_back(0);
        expected.insert(expected.end(), text.begin(), text.end());
        EXPECT_EQ(world().SentTo(PlayerDataOf(player)->client).at(0).bytes, expected) << name;
    }
}

// ---- type 16 ------------------------------------------------------------------------------

TEST_F(MapEvents, TaintedObjectsStandAroundTheAltarOnce) {
    struct Case {
        const char* name;
        int32_t counter, r;
        bool blocked, placed;
    };
    world().AddRoom(kMapLevel, 4900, 5900, 300, 300);   // around the rooms: the markers may stand outside them
    // At counter 16 a draw of 19 places the objects. At counter 15 nothing is placed, because the
    // raw counter, not the percent, must exceed 15. A draw of 20 fails even at counter 400, and a
    // blocked room leaves no spot.
    const Case cases[] = {
        {"counter 16, draw 19", 16, 19, false, true},
        {"counter 15: the raw counter must exceed it", 15, 0, false, false},
        {"draw 20", 400, 20, false, false},
        {"no free spot", 400, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetMap(kMapTypeTainted, 0);
        SetCounter(kMapLevel, c.counter);
        Room* room = world().AddRoom(kMapLevel, 5000, 6000, 40, 20);
        if (c.blocked) world().SetCollision(room, 5000, 6000, 0x1, 40, 20);
        const size_t made = world().created().size(), populated = Populated();
        ScriptRand({Mod(100, c.r)});
        MrvnEdge_PopulateRoomWithMapEvents(game_, room);
        EXPECT_EQ(game_->mapEventState, c.placed ? 1 : 0);
        EXPECT_EQ(Populated() - populated, c.placed ? 0u : 1u);
        // Nothing made also means state 0 and the room populated normally.
        if (!c.placed) {
            EXPECT_EQ(world().created().size(), made);
            continue;
        }
        const Strings all = MadeSince(made);
        ASSERT_EQ(all.size(), 4u);
        int32_t x = 0, y = 0;
        World::PositionOf(world().created()[made].unit, &x, &y);
        auto at = [](const char* what, int32_t px, int32_t py) {
            return std::string(what) + " (" + std::to_string(px) + ", " + std::to_string(py) + ")";
        };
        // One object of class 593 stands at the spot, then three of 374 at (+2, 0), (0, +2) and
        // (−1, −1) from it.
        EXPECT_EQ(all, (Strings{at("CreateUnit 593", x, y), at("CreateUnit 374", x + 2, y),
                                at("CreateUnit 374", x, y + 2), at("CreateUnit 374", x - 1, y - 1)}));
        EXPECT_EQ(world().created()[made].unit->flags & 0x3000000u, 0x3000000u);
        EXPECT_EQ(Notices().back(), "Text of MapEventNotifyTainted");
    }
}

TEST_F(MapEvents, TaintedPacksByKindAndGroupSize) {
    MonsterClassRecord* records = world().tables()->monsterClasses;
    // This sets the group size range the pack draw reads for one monster class.
    auto group = [&](int32_t monsterClass, uint8_t minimum, uint8_t maximum) {
        records[monsterClass].groupMinimum = minimum;
        records[monsterClass].groupMaximum = maximum;
    };
    struct Case {
        const char* name;
        int k;
        uint8_t minimum, maximum;
        std::vector<DrawTest> sizeDraw;
        int32_t monsterClass;
        size_t count;
    };
    // A draw out of 6 picks the kind: 1, 2 and 3 choose classes 993, 994 and 995, and any other
    // kind makes nothing. The count is the minimum plus a draw of (maximum − minimum + 1): 2 + 1 =
    // 3, 2 + 2 = 4, and 0 + 0 = 0. Equal bounds take no draw, and a maximum below the minimum
    // makes none.
    const Case cases[] = {
        {"kind 0: none", 0, 2, 4, {}, 0, 0},
        {"kind 1, 2 to 4, a draw of 1", 1, 2, 4, {Mod(3, 1)}, 993, 3},
        {"kind 2, 2 to 4, a draw of 2", 2, 2, 4, {Mod(3, 2)}, 994, 4},
        {"kind 3, 0 to 1, a draw of 0", 3, 0, 1, {Mod(2, 0)}, 995, 0},
        {"kind 3, 3 to 3: the minimum", 3, 3, 3, {}, 995, 3},
        {"kind 1, maximum below the minimum: none", 1, 4, 2, {}, 993, 0},
        {"kind 4: none", 4, 2, 4, {}, 0, 0},
        {"kind 5: none", 5, 2, 4, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int32_t monsterClass : {993, 994, 995}) group(monsterClass, c.minimum, c.maximum);
        // State 7 is set to show that packs never change the state; it must still be 7 afterwards.
        SetMap(kMapTypeTainted, 7);
        SetCounter(kMapLevel, 100);
        const size_t made = world().created().size(), populated = Populated();
        // The first draw may have any modulus and value, then the kind draw out of 6 follows, then
        // the size draw if the row has one.
        std::vector<DrawTest> draws = {testing::AnyDraw(), Mod(6, c.k)};
        draws.insert(draws.end(), c.sizeDraw.begin(), c.sizeDraw.end());
        ScriptRand(draws);
        MrvnEdge_PopulateRoomWithMapEvents(game_, world().AddRoom(kMapLevel, 5000, 6000, 40, 20));
        ASSERT_EQ(world().created().size() - made, c.count);
        for (size_t i = made; i < world().created().size(); ++i) {
            Unit* monster = world().created()[i].unit;
            EXPECT_EQ(world().created()[i].routine, "CreateUnit") << "without the creation hook";
            EXPECT_EQ(monster->classId, c.monsterClass);
            int32_t x = 0, y = 0;
            World::PositionOf(monster, &x, &y);
            // The centre (5020, 6010) shifted back by 2 gives x from 5013 to 5022, the offsets −5
            // to +4.
            EXPECT_TRUE(x >= 5020 - 5 - 2 && x <= 5020 + 4 - 2) << x << " about the centre, shifted";
            EXPECT_TRUE(y >= 6010 - 5 - 2 && y <= 6010 + 4 - 2) << y;
        }
        if (c.count != 0) {
            const Words footprint = world().Calls(acc::D2COMMON_Ord10303).last();
            EXPECT_EQ(footprint.at(3), 10u) << "spawn size 10";
        }
        EXPECT_EQ(Populated() - populated, 1u) << "packs leave the room to the host too";
        EXPECT_EQ(game_->mapEventState, 7);
    }
}

TEST_F(MapEvents, TaintedFinaleRunsAbove90WhileTheEventRuns) {
    struct Case {
        int32_t state, progress;
        bool finale;
    };
    // In these rows the finale runs from states 2 and 49 with progress above 90 and moves the
    // state to 50. Progress of 90, state 1 or state 50 leave the state as it was.
    const Case cases[] = {{2, 91, true}, {49, 100, true}, {2, 90, false}, {1, 100, false}, {50, 100, false}};
    for (const Case& c : cases) {
        SetMap(kMapTypeTainted, c.state);
        SetCounter(kMapLevel, 2 * c.progress);
        // The draw of 0 out of 6 is kind 0, so no pack is made and the room is populated exactly
        // once.
        ScriptRand({Mod(100, 50), Mod(6, 0)});
        const size_t populated = Populated();
        MrvnEdge_PopulateRoomWithMapEvents(game_, world().AddRoom(kMapLevel, 5000, 6000, 40, 20));
        EXPECT_EQ(game_->mapEventState, c.finale ? 50 : c.state) << c.state << " " << c.progress;
        EXPECT_EQ(Populated() - populated, 1u);
    }
}

TEST_F(MapEvents, CompleteTaintedEventOnceOnly) {
    world().AddLevel(kMapLevel, 2);
    Room* room = world().AddRoom(kMapLevel, 5000, 6000, 40, 20);
    world().Place(alice_, room, 5010, 6010);
    Unit* bob = world().AddPlayer("Bob");
    // Alice stands in the event's level and Bob in level 140, so only Alice should get the
    // level-bound sound.
    world().Place(bob, world().AddRoom(140, 7000, 7000, 40, 40), 7010, 7010);
    std::vector<Unit*> pack, others;
    // Classes 993 to 995 make the pack; 992, 996 and 7 are monsters that must get no order.
    for (int32_t monsterClass : {993, 994, 995}) pack.push_back(world().AddMonster(monsterClass));
    for (int32_t monsterClass : {992, 996, 7}) others.push_back(world().AddMonster(monsterClass));

    SetMap(kMapTypeTainted, 12);
    CompleteTaintedEvent(game_, kMapLevel);
    EXPECT_EQ(game_->mapEventState, 50);
    const std::vector<uint8_t> act = {0x53, 2, 0, 0, 0, 5, 0, 0, 0, 0};
    const auto& toAlice = world().SentTo(PlayerDataOf(alice_)->client);
    ASSERT_EQ(toAlice.size(), 2u);
    EXPECT_EQ(toAlice[0].bytes, act);
    EXPECT_EQ(toAlice[1].bytes,
              (std::vector<uint8_t>{0x2C, 0xF0, static_cast<uint8_t>(alice_->unitId), 0, 0, 0, 0x6D, 0x02}))
        << "sound 621 with the player as its source";
    const auto& toBob = world().SentTo(PlayerDataOf(bob)->client);
    ASSERT_EQ(toBob.size(), 1u) << "the sound only in the level";
    EXPECT_EQ(toBob[0].bytes, act);
    // Each pack monster gets exactly one order, "Request 0 none".
    for (Unit* monster : pack) EXPECT_EQ(world().Orders(monster), (Strings{"Request 0 none"})) << monster->classId;
    for (Unit* monster : others) EXPECT_TRUE(world().Orders(monster).empty()) << monster->classId;

    const size_t sent = world().sent().size();
    // Once the state is 50, a second call sends nothing and orders no monster again.
    CompleteTaintedEvent(game_, kMapLevel);
    EXPECT_EQ(world().sent().size(), sent);
    EXPECT_EQ(world().Orders(pack[0]).size(), 1u);

    // Under map types 15 and 40 the call leaves state 12 as it is; the send count checked below
    // shows they send nothing either.
    for (int32_t type : {15, 40}) {
        SetMap(type, 12);
        CompleteTaintedEvent(game_, kMapLevel);
        EXPECT_EQ(game_->mapEventState, 12);
    }
    EXPECT_EQ(world().sent().size(), sent);
    // A null game returns without effect.
    CompleteTaintedEvent(nullptr, kMapLevel);
}

// ---- type 40 and the special areas ------------------------------------------------------------

TEST_F(MapEvents, GuardiansOfLevels133To135ComeOnceEach) {
    struct Case {
        int32_t level, progress, r, stateBefore;
        int32_t monsterClass;   // 0: none
        int32_t stateAfter;
    };
    // The state is a bit set: a guardian adds its level's bit (0x20 for 133, 0x40 for 134, 0x80
    // for 135), and it never comes while that bit is set. At 50 percent on level 133, a draw of 61
    // brings it and 60 does not. Level 136 has no guardian.
    const Case cases[] = {
        {133, 50, 61, 0x3, 707, 0x23}, {133, 50, 60, 0x3, 0, 0x3},      {133, 50, 99, 0x23, 0, 0x23},
        {134, 25, 86, 0x1, 708, 0x41}, {135, 100, 11, 0x1F, 706, 0x9F}, {135, 100, 11, 0x80, 0, 0x80},
        {136, 100, 99, 0x1, 0, 0x1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        SetMap(kMapTypeGuardianPortals, c.stateBefore);
        // The counter is derived from the wanted percent through the level's base. The assertion
        // checks that the round trip gives that percent exactly.
        SetCounter(c.level, c.progress * GetLevelProgressBase(c.level) / 100);
        ASSERT_EQ(GetLevelProgressPercent(game_, c.level), c.progress);
        const size_t made = world().created().size(), populated = Populated();
        ScriptRand({Mod(100, c.r)});
        MrvnEdge_PopulateRoomWithMapEvents(game_, world().AddRoom(c.level, 5000, 6000, 40, 20));
        EXPECT_EQ(game_->mapEventState, c.stateAfter);
        if (c.monsterClass == 0) {
            EXPECT_EQ(world().created().size(), made);
            EXPECT_EQ(Populated() - populated, 1u);
            continue;
        }
        ASSERT_EQ(world().created().size() - made, 1u);
        EXPECT_EQ(world().created()[made].routine, "SpawnMonster");
        EXPECT_EQ(world().created()[made].unit->classId, c.monsterClass);
        const Words footprint = world().Calls(acc::D2COMMON_Ord10303).last();
        // Guardians spawn with size 6 and replace the room's population.
        EXPECT_EQ(footprint.at(3), 6u) << "spawn size 6";
        EXPECT_EQ(Populated() - populated, 0u);
    }
    EXPECT_TRUE(world().sent().empty()) << "the guardians come unannounced";
}

TEST_F(MapEvents, Level168sObjectsOnceUnderType44) {
    Room* room = world().AddRoom(168, 20000, 14000, 100, 100);
    for (int32_t type : {43, 44}) {
        SetMap(type, 0);
        // Type 43 makes nothing here and populates the room. Type 44 places the four objects, sets
        // the state to 1 and still populates the room.
        MrvnEdge_PopulateRoomWithMapEvents(game_, room);
    }
    EXPECT_EQ(MadeSince(0), (Strings{"CreateUnit 592 (20048, 14077)", "CreateUnit 589 (20037, 14077)",
                                     "CreateUnit 590 (20048, 14067)", "CreateUnit 591 (20058, 14077)"}));
    EXPECT_EQ(game_->mapEventState, 1);
    EXPECT_EQ(Populated(), 2u) << "the room is populated after them";
    MrvnEdge_PopulateRoomWithMapEvents(game_, room);
    EXPECT_EQ(world().created().size(), 4u) << "once";
}

TEST_F(MapEvents, ThreeStageAreaPlacesEachLevelsStageOnceAndKeepsItsRectangle) {
    SetMap(kMapTypeThreeStageArea, 0);
    Room* room161 = world().AddRoom(161, 18200, 13700, 400, 200);
    Room* apart161 = world().AddRoom(161, 18400, 14000, 50, 50);
    Room* room162 = world().AddRoom(162, 18300, 14600, 300, 300);
    Room* room163 = world().AddRoom(163, 20050, 5050, 600, 500);
    struct Case {
        Room* room;
        uint8_t stage, stageAfter;
        Strings made;
        bool populated;
    };
    // Each level acts only at its own stage. Level 161 builds its portal, exit and 934 at stage 0
    // and moves to 1, and level 162 does the same with its 933 at stage 2, moving to 3. Rooms in a
    // level's rectangle stay unpopulated whether or not anything is made, and the apart room is
    // populated.
    const Case cases[] = {
        {room161, 1, 1, {}, false},
        {room161,
         0,
         1,
         {"CreateUnit 585 (18530, 13885)", "CreateUnit 587 (18283, 13779)", "SpawnMonster 934 (18284, 13759)"},
         false},
        {apart161, 1, 1, {}, true},
        {room162, 1, 1, {}, false},
        {room162,
         2,
         3,
         {"CreateUnit 585 (18570, 14885)", "CreateUnit 587 (18391, 14689)", "SpawnMonster 933 (18387, 14667)"},
         false},
        {room163, 0, 0, {}, false},
        {room163, 3, 3, {}, false},
        {room163, 5, 5, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(LevelIdOfRoom(c.room)) + " at stage " + std::to_string(c.stage));
        game_->specialAreaStage = c.stage;
        const size_t made = world().created().size(), populated = Populated();
        MrvnEdge_PopulateRoomWithMapEvents(game_, c.room);
        EXPECT_EQ(game_->specialAreaStage, c.stageAfter);
        EXPECT_EQ(MadeSince(made), c.made);
        EXPECT_EQ(Populated() - populated, c.populated ? 1u : 0u);
        if (c.made.empty()) continue;
        // The first two units made are the portal (585) and the exit (587).
        Unit* portal = world().created()[made].unit;
        Unit* exit = world().created()[made + 1].unit;
        EXPECT_EQ(world().Calls(acc::D2GAME_OffDFDC0).last(), (Words{ToWord(portal), ToWord(exit)})) << "paired";
        EXPECT_EQ(world().Calls(acc::D2COMMON_LinkUnitToUnit).last(), (Words{ToWord(portal), ToWord(exit)}))
            << "linked one way";
    }
}

TEST_F(MapEvents, Level163sPortalTakesTheDrawnPlaceThenEachFallbackInTurn) {
    SetMap(kMapTypeThreeStageArea, 0);
    world().AddRoom(163, 20100, 5100, 40, 50);   // the exit and the guardians
    const Strings rest = {"CreateUnit 587 (20120, 5145)", "SpawnMonster 936 (20119, 5123)",
                          "SpawnMonster 935 (20125, 5123)"};
    world().AddRoom(163, 20600, 5440, 40, 20);   // the third place
    world().AddRoom(163, 20390, 5510, 10, 10);   // the first fallback, not the first place
    struct Case {
        int draw;
        const char* portal;
    };
    // A draw out of 3 picks a place. Draw 2 finds the third place's room. Draws 0 and 1 have no
    // room at their places, so the portal goes to the first fallback.
    const Case cases[] = {
        {2, "CreateUnit 585 (20630, 5449)"},
        {0, "CreateUnit 585 (20398, 5517)"},
        {1, "CreateUnit 585 (20398, 5517)"},
    };
    for (const Case& c : cases) {
        // Stage 4 is level 163's, and each pass moves it to 5.
        game_->specialAreaStage = 4;
        const size_t made = world().created().size();
        ScriptRand({Mod(3, c.draw)});
        // The room passed is far from every place. The units go into the rooms found at their own
        // positions.
        MrvnEdge_PopulateRoomWithMapEvents(game_, world().AddRoom(163, 30000, 30000, 10, 10));
        Strings expected = {c.portal};
        expected.insert(expected.end(), rest.begin(), rest.end());
        EXPECT_EQ(MadeSince(made), expected) << c.draw;
        EXPECT_EQ(game_->specialAreaStage, 5);
    }
    // When every place refuses it, the rest still comes, unpaired.
    game_->specialAreaStage = 4;
    world().ClearCalls();
    auto& create = MRVN_STAND_IN(world(), D2GAME_OffE1D90,
                                 [this](int32_t type, int32_t classId, int32_t x, int32_t y, GameInstance*, Room* room,
                                        int32_t, int32_t, int32_t) -> Unit* {
                                     if (classId == 585) return nullptr;
                                     Unit* unit = world().AddUnitOfType(type, classId);
                                     world().Place(unit, room, x, y);
                                     return unit;
                                 });
    ScriptRand({Mod(3, 2)});
    MrvnEdge_PopulateRoomWithMapEvents(game_, world().AddRoom(163, 30000, 30000, 10, 10));
    Strings tried;
    for (const Words& call : create.calls())
        tried.push_back(std::to_string(call.at(1)) + " (" + std::to_string(call.at(2)) + ", " +
                        std::to_string(call.at(3)) + ")");
    // After the drawn place refuses, each fallback that has a room is tried in turn, and then the
    // exit is made.
    EXPECT_EQ(tried, (Strings{"585 (20630, 5449)", "585 (20398, 5517)", "585 (20627, 5446)", "587 (20120, 5145)"}))
        << "the places without a room are not tried at the host";
    // With no portal there is nothing to pair, yet both guardians still spawn and the stage still
    // advances.
    EXPECT_TRUE(world().Calls(acc::D2GAME_OffDFDC0).calls().empty());
    EXPECT_EQ(world().Calls(acc::D2GAME_SpawnMonster).calls().size(), 2u);
    EXPECT_EQ(game_->specialAreaStage, 5);
}

// ---- the delayed event monster -----------------------------------------------------------------

class DelayedEventMonster : public MapEvents {
protected:
    void SetUp() override {
        MapEvents::SetUp();
        room_ = world().AddRoom(100, 5000, 5000, 50, 50);
        boss_ = world().AddMonster(156);
        world().Place(boss_, room_, 5020, 5020);
        world().SetCollision(room_, 5020, 5020, 0x1);   // the free spot is beside the boss
        variant_ = &MRVN_STAND_IN(world(), D2COMMON_Ord10285,
                                  [](int32_t, int32_t monsterClass) { return monsterClass + 500; });
        Life(1000);
    }
    // This replaces the host's spawn. It returns null while failures_ is above zero, counting
    // down; otherwise it makes a monster in the room with base stat 7 set to `life` and records it
    // in spawned_.
    void Life(int32_t life) {
        MRVN_STAND_IN_BRIDGED(
            world(), D2GAME_SpawnMonster,
            [this, life](int32_t classId, Room* room, GameInstance*, int32_t x, int32_t y, int32_t) -> Unit* {
                if (failures_ > 0) {
                    --failures_;
                    return nullptr;
                }
                Unit* monster = world().AddMonster(classId);
                world().Place(monster, room, x, y);
                world().SetBaseStat(monster, 7, life);
                spawned_.push_back(monster);
                return monster;
            });
    }
    Room* room_ = nullptr;
    Unit* boss_ = nullptr;
    testing::StandIn* variant_ = nullptr;
    // The number of spawn calls still to fail before one succeeds.
    int failures_ = 0;
    std::vector<Unit*> spawned_;   // what the host's spawn made
};

TEST_F(DelayedEventMonster, StrengthByTheSetItWasDrawnFrom) {
    struct Case {
        const char* name;
        std::vector<DrawTest> draws;
        int32_t drawn;
        bool varied;
        int32_t life, bonus;
    };
    // A draw of 3 picks the set. In set 0 a draw of 5 picks an act boss with bonus 50: life stays
    // at 1000 for 544 and doubles for 156 and 243. In sets 1 and 2, a draw of 19 picks a class
    // with four times the life and bonus 100. Those classes pass through the variant call, except
    // 256 and 267.
    const Case cases[] = {
        {"act boss 544", {Mod(3, 0), Mod(5, 4)}, 544, false, 1000, 50},
        {"act boss 156", {Mod(3, 0), Mod(5, 0)}, 156, false, 2000, 50},
        {"act boss 243", {Mod(3, 0), Mod(5, 3)}, 243, false, 2000, 50},
        {"the set's first member", {Mod(3, 1), Mod(19, 0)}, 6, true, 4000, 100},
        {"the set's 14th member is 42", {Mod(3, 2), Mod(19, 13)}, 42, true, 4000, 100},
        {"256", {Mod(3, 1), Mod(19, 17)}, 256, false, 4000, 100},
        {"267", {Mod(3, 2), Mod(19, 18)}, 267, false, 4000, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world().ClearCalls();
        ScriptRand(c.draws);
        SpawnDelayedEventMonster(game_, boss_, 0, 0, 0);
        ASSERT_EQ(world().Calls(acc::D2GAME_SpawnMonster).calls().size(), 1u);
        Unit* monster = spawned_.back();
        const int32_t made = c.varied ? c.drawn + 500 : c.drawn;
        EXPECT_EQ(monster->classId, made);
        if (c.varied) {
            // The variant call gets 2 and the drawn class, and its answer becomes the spawned
            // class.
            EXPECT_EQ(variant_->calls(), (std::vector<Words>{{2, static_cast<uint32_t>(c.drawn)}}));
        } else {
            EXPECT_TRUE(variant_->calls().empty());
        }
        const Words spawn = world().Calls(acc::D2GAME_SpawnMonster).last();
        EXPECT_EQ(spawn.at(0), static_cast<uint32_t>(made));
        EXPECT_EQ(spawn.at(1), ToWord(room_));
        EXPECT_EQ(spawn.at(2), ToWord(game_));
        EXPECT_EQ(spawn.at(5), 1u) << "mode 1";
        EXPECT_NE(std::make_pair(spawn.at(3), spawn.at(4)), std::make_pair(5020u, 5020u)) << "moved to a free spot";
        // The chosen spot is not the boss's blocked cell and has no collision.
        EXPECT_EQ(world().CollisionAt(static_cast<int32_t>(spawn.at(3)), static_cast<int32_t>(spawn.at(4))), 0);

        EXPECT_EQ(world().StatOf(monster, 7), c.life);
        // The strength lives in a stat list under state 213, owned by the monster with flags 8.
        // Stat 25 holds the bonus, and stats 329 to 332 hold twice the bonus.
        StatList* list = world().ListByState(monster, 213);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->flags, 8u);
        EXPECT_EQ(list->ownerType, kUnitMonster);
        EXPECT_EQ(list->ownerId, monster->unitId);
        EXPECT_EQ(world().ListStat(list, 25), c.bonus);
        for (int32_t stat : {329, 330, 331, 332}) EXPECT_EQ(world().ListStat(list, stat), 2 * c.bonus) << stat;
        EXPECT_EQ(world().Calls(acc::D2COMMON_SetStatListCallback).last(),
                  (Words{ToWord(list), BoundAddress(acc::D2GAME_Off9F7A0)}));
        // Life is set with SetUnitStat before the unit is refreshed, and nothing else is logged
        // for it.
        EXPECT_EQ(world().UnitLog(monster), (Strings{"SetUnitStat 7 " + std::to_string(c.life), "RefreshUnit"}));
    }
}

TEST_F(DelayedEventMonster, FailedCreationsAreRetriedUpTo50Times) {
    // With n failures the spawn is called n + 1 times, capped at 50. So 49 failures still make the
    // monster on the 50th call, and 50 failures use every try and make none.
    for (int failures : {0, 12, 49, 50}) {
        world().ClearCalls();
        failures_ = failures;
        const size_t made = spawned_.size();
        SpawnDelayedEventMonster(game_, boss_, 0, 0, 0);
        EXPECT_EQ(world().Calls(acc::D2GAME_SpawnMonster).calls().size(),
                  static_cast<size_t>(std::min(failures + 1, 50)))
            << failures;
        EXPECT_EQ(spawned_.size() - made, failures < 50 ? 1u : 0u) << failures;
    }
}

TEST_F(DelayedEventMonster, LifeSaturatesAndNothingComesWithoutAFreeSpot) {
    // Set 1 quadruples life: 4 × 1,500,000,000 passes INT32_MAX, so the stat saturates.
    Life(1'500'000'000);
    ScriptRand({Mod(3, 1), Mod(19, 0)});
    SpawnDelayedEventMonster(game_, boss_, 0, 0, 0);
    ASSERT_FALSE(spawned_.empty());
    EXPECT_EQ(world().StatOf(spawned_.back(), 7), INT32_MAX) << "four times 1.5 billion";

    world().ClearCalls();
    const size_t made = spawned_.size();
    world().SetCollision(room_, 5000, 5000, 0xFFFF, 50, 50);
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffE930,
                          [](Position*, Room*, Position*, int32_t) -> Room* { return nullptr; });
    SpawnDelayedEventMonster(game_, boss_, 0, 0, 0);
    EXPECT_TRUE(world().Calls(acc::D2GAME_SpawnMonster).calls().empty());
    EXPECT_EQ(spawned_.size(), made);
    // A null boss or a null game makes no spawn call.
    SpawnDelayedEventMonster(game_, nullptr, 0, 0, 0);
    SpawnDelayedEventMonster(nullptr, boss_, 0, 0, 0);
    EXPECT_TRUE(world().Calls(acc::D2GAME_SpawnMonster).calls().empty());
}

}   // namespace
}   // namespace mrvn
