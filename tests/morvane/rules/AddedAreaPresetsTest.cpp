// Presets of the added levels: placeholder bosses by level, the guardians of
// level 185 once each, the boss map's portals wired by the seed, the special
// areas' objects, guardians and barriers, dropped placeholders, and the
// second placement of a special monster under a kind-5 modifier.
#include "morvane/rules/AddedAreaPresets.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/core/Random.h"
#include "morvane/functions/ClassPredicates.h"
#include "morvane/rules/AreaModifiers.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Point = std::pair<int32_t, int32_t>;

// The fixture gives the world 200 level records, preset points on level 176 and on side levels 177
// to 179, and a room for each of those four levels. Its helpers build presets, run
// PopulateAddedArea in a level's room, and read back the units the world created since a snapshot
// of its creation list.
class AddedAreaPresetsTest : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        world().MakeLevelRecords(200);
        game_ = world().game();
        // These preset points are where the tests expect arrivals and partners. Level 176's type-0
        // point (176050, 1050) is where the direct way back from 178 lands under seed 7. Its
        // type-11 point (176200, 1200) is the base the other ways back are offset from. Each side
        // level's type-11 point, such as 178200, 1200, is where a boss-map portal's partner
        // appears.
        world().SetPreset(176, 0, 176050, 1050);
        world().SetPreset(176, 11, 176200, 1200);
        for (int32_t side : {177, 178, 179}) world().SetPreset(side, 11, side * 1000 + 200, 1200);
        // These rooms exist from the start so that a unit placed on another of these levels than
        // the one being populated has a room to land in. A point in no room gets no unit, as the
        // barrier test shows.
        for (int32_t level : {176, 177, 178, 179}) RoomOf(level);
    }
    // One room per level, 400 x 400 at (1000 x level, 1000).
    Room* RoomOf(int32_t level) {
        // The reference points into the map, and operator[] adds a null entry on first use, so
        // assigning through it caches the new room for later calls.
        Room*& room = rooms_[level];
        if (room == nullptr) room = world().AddRoom(level, level * 1000, 1000, 400, 400);
        return room;
    }
    // Offsets are relative to the room's corner. With the defaults in level 150 the preset's point
    // is (150000 + 20, 1000 + 30) = (150020, 1030), the point the tests compare against.
    PresetUnit* Preset(int32_t type, int32_t classId, int32_t dx = 20, int32_t dy = 30) {
        auto* preset = world().Allocate<PresetUnit>();
        preset->unitType = type;
        preset->classId = classId;
        preset->offsetX = dx;
        preset->offsetY = dy;
        return preset;
    }
    uint32_t Populate(int32_t level, PresetUnit* preset) { return PopulateAddedArea(game_, RoomOf(level), preset); }
    // The units made since `from`, as {class, position}.
    std::vector<std::pair<int32_t, Point>> MadeSince(size_t from) {
        std::vector<std::pair<int32_t, Point>> made;
        for (size_t i = from; i < world().created().size(); ++i) {
            Unit* unit = world().created()[i].unit;
            Point at;
            testing::World::PositionOf(unit, &at.first, &at.second);
            made.push_back({unit->classId, at});
        }
        return made;
    }
    // at() throws on a missing index, so a unit that was not made fails the test instead of
    // reading past the list.
    Unit* MadeAt(size_t index) { return world().created().at(index).unit; }
    bool LogHas(Unit* unit, const std::string& line) {
        for (const std::string& entry : world().UnitLog(unit))
            if (entry == line) return true;
        return false;
    }
    // The count accumulates across populates until world().ClearCalls() runs, which is why table
    // tests clear it per case.
    size_t HostPlacements() { return world().Calls(acc::D2GAME_OffE13B0).calls().size(); }

    GameInstance* game_ = nullptr;
    std::map<int32_t, Room*> rooms_;
};

TEST_F(AddedAreaPresetsTest, PlaceholderBossesByLevel) {
    struct Case {
        int32_t level, classId;
        int32_t mapType, state;
        int32_t result, classAfter, stateAfter;
    };
    // Traced for level 185 with map type 41 and class 739: state 0 gives 704 and sets 2; state 2
    // gives 705 and sets 4, total 6; state 0x16 gives 709 and adds 8, total 0x1E; state 0xE
    // already has 2, 4 and 8, so the preset is dropped with result 0. Map type 40 drops the preset
    // without touching the state.
    const Case cases[] = {
        {139, 738, 0, 0, 1, 883, 0},        {150, 738, 0, 0, 1, 882, 0},      {165, 738, 0, 0, 1, 747, 0},
        {187, 738, 0, 0, 1, 1103, 0},       {140, 738, 0, 0, 1, 738, 0},      {186, 738, 0, 0, 1, 738, 0},
        {144, 739, 0, 0, 1, 753, 0},        {182, 739, 0, 0, 1, 1057, 0},     {150, 739, 0, 0, 1, 739, 0},
        {182, 740, 0, 0, 1, 1093, 0},       {144, 740, 0, 0, 1, 740, 0},      {183, 891, 0, 0, 0, 891, 0},
        {150, 891, 0, 0, 1, 891, 0},        {183, 700, 0, 0, 1, 700, 0},      {185, 738, 40, 0, 0, 738, 0},
        {185, 739, 40, 0, 0, 739, 0},       {185, 739, 41, 0, 1, 704, 2},     {185, 739, 41, 2, 1, 705, 6},
        {185, 739, 41, 0x16, 1, 709, 0x1E}, {185, 739, 41, 0xE, 0, 739, 0xE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.classId) + " in " + std::to_string(c.level));
        // The game is shared by all rows, so each row sets the map type and state itself rather
        // than inheriting the previous row's result.
        game_->mapType = c.mapType;
        game_->mapEventState = c.state;
        PresetUnit* preset = Preset(kUnitMonster, c.classId);
        EXPECT_EQ(SubstitutePresetMonster(game_, c.level, preset), c.result);
        EXPECT_EQ(preset->classId, c.classAfter);
        EXPECT_EQ(game_->mapEventState, c.stateAfter);
    }
    // A null preset yields 0.
    EXPECT_EQ(SubstitutePresetMonster(game_, 150, nullptr), 0);
}

// Over 3000 presets from seed 12345, each of 704, 705 and 709 is placed exactly once. The other
// 2997 are dropped with their class left at 738, and the state ends at 0xE, the three bits 2, 4
// and 8.
TEST_F(AddedAreaPresetsTest, Level185PlacesEachGuardianOnceByDraws) {
    game_->mapType = 41;
    game_->mapEventState = 0;
    SeedRandom(12345);
    std::map<int32_t, int> placed;
    int dropped = 0;
    for (int i = 0; i < 3000; ++i) {
        PresetUnit* preset = Preset(kUnitMonster, 738);
        if (SubstitutePresetMonster(game_, 185, preset) == 0) {
            ++dropped;
            EXPECT_EQ(preset->classId, 738);
            continue;
        }
        ++placed[preset->classId];
    }
    EXPECT_EQ(placed, (std::map<int32_t, int>{{704, 1}, {705, 1}, {709, 1}}));
    EXPECT_EQ(dropped, 2997);
    EXPECT_EQ(game_->mapEventState, 0xE);

    // With 704 placed, a first draw of 0 gives 705: the bit is tested before any draw.
    for (uint32_t seed = 0;; ++seed) {
        SeedRandom(seed);
        if (NextRandom() % 20 != 0) continue;
        SeedRandom(seed);
        game_->mapEventState = 2;
        PresetUnit* preset = Preset(kUnitMonster, 738);
        EXPECT_EQ(SubstitutePresetMonster(game_, 185, preset), 1);
        EXPECT_EQ(preset->classId, 705);
        break;
    }
}

// Under seed 7, side level 178 is the direct one. Its door is class 599 and arrives at 176's
// type-0 point. Levels 177 and 179 get class 598 and arrive at 176's type-11 point shifted by
// (-25, +15) and (+15, -25).
TEST_F(AddedAreaPresetsTest, SeedSevenWiresSideLevel178StraightBackToTheEntrance) {
    game_->seed = 7;
    struct Case {
        int32_t level;
        int32_t doorClass;
        Point arrival;
    };
    const Case cases[] = {
        {177, 598, {176200 - 25, 1200 + 15}},
        {178, 599, {176050, 1050}},
        {179, 598, {176200 + 15, 1200 - 25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        const size_t from = world().created().size();
        EXPECT_EQ(Populate(c.level, Preset(kUnitObject, 601)), 0u);
        const Point door{c.level * 1000 + 20, 1000 + 30};
        ASSERT_EQ(MadeSince(from), (std::vector<std::pair<int32_t, Point>>{{c.doorClass, door}, {587, c.arrival}}));
        Unit* doorUnit = MadeAt(from);
        Unit* arrival = MadeAt(from + 1);
        EXPECT_EQ(doorUnit->mode, 0);
        // The door is linked to its arrival but not the reverse, and every door targets level 176.
        EXPECT_TRUE(LogHas(doorUnit, "LinkUnitToUnit " + testing::World::Who(arrival)));
        EXPECT_FALSE(LogHas(arrival, "LinkUnitToUnit " + testing::World::Who(doorUnit))) << "one way";
        EXPECT_EQ(ObjectDataOf(doorUnit)->targetLevel, 176);
    }
    // The doors and arrivals are made here without any preset reaching the host.
    EXPECT_EQ(HostPlacements(), 0u);
}

TEST_F(AddedAreaPresetsTest, TheSeedPicksTheDirectWayBackUnsigned) {
    // The table fits 177 + (seed as unsigned) % 3. -1 is 4294967295, remainder 0, so 177. -2 is
    // 4294967294, remainder 2, so 179. INT32_MIN is 2147483648, remainder 2, so 179. A signed
    // remainder would be negative for these seeds.
    const std::pair<int32_t, int32_t> cases[] = {{0, 177}, {1, 178}, {5, 179}, {-1, 177}, {-2, 179}, {INT32_MIN, 179}};
    for (const auto& [seed, direct] : cases) {
        SCOPED_TRACE(seed);
        game_->seed = seed;
        for (int32_t level : {177, 178, 179}) {
            const size_t from = world().created().size();
            Populate(level, Preset(kUnitObject, 601));
            ASSERT_FALSE(MadeSince(from).empty());
            // Only the direct level's door is class 599; the other two get 598.
            EXPECT_EQ(MadeSince(from).front().first, level == direct ? 599 : 598) << level;
        }
    }
}

TEST_F(AddedAreaPresetsTest, TheBossMapsPortalsLeadToTheSideLevelsBothWays) {
    for (int32_t classId : {601, 602, 603}) {
        // Classes 601, 602 and 603 map to side levels 177, 178 and 179.
        const int32_t side = 177 + classId - 601;
        SCOPED_TRACE(side);
        const size_t from = world().created().size();
        EXPECT_EQ(Populate(176, Preset(kUnitObject, classId)), 0u);
        // The portal stands at the preset's point in 176, and its partner at the side level's
        // type-11 point. Both are class 598, in mode 2, and linked each to the other.
        ASSERT_EQ(MadeSince(from),
                  (std::vector<std::pair<int32_t, Point>>{{598, {176020, 1030}}, {598, {side * 1000 + 200, 1200}}}));
        Unit* portal = MadeAt(from);
        Unit* partner = MadeAt(from + 1);
        EXPECT_EQ(portal->mode, 2);
        EXPECT_EQ(partner->mode, 2);
        EXPECT_TRUE(LogHas(portal, "LinkUnitToUnit " + testing::World::Who(partner)));
        EXPECT_TRUE(LogHas(partner, "LinkUnitToUnit " + testing::World::Who(portal)));
        EXPECT_EQ(ObjectDataOf(portal)->targetLevel, side);
    }
    const size_t from = world().created().size();
    // Classes 604 and 605 on level 176 make nothing and still return 0.
    EXPECT_EQ(Populate(176, Preset(kUnitObject, 604)), 0u);
    EXPECT_EQ(Populate(176, Preset(kUnitObject, 605)), 0u);
    EXPECT_TRUE(MadeSince(from).empty());
    EXPECT_EQ(HostPlacements(), 0u);
}

TEST_F(AddedAreaPresetsTest, ObjectPresetsOfTheSpecialLevels) {
    struct Case {
        const char* name;
        int32_t level, classId;
        int32_t made;   // the class made at the preset's point; 0: none
        int32_t mode;
        size_t host;   // host placements
    };
    // Rows with a nonzero host count are the presets passed through unchanged. The others are made
    // locally or dropped, and they return 0.
    const Case cases[] = {
        {"town area 157", 157, 601, 620, 0, 0},
        {"town area 166", 166, 601, 620, 0, 0},
        {"level 183", 183, 601, 612, 2, 0},
        {"side level 177's 602", 177, 602, 600, 0, 0},
        {"another placeholder in a town area", 157, 602, 0, 0, 0},
        {"placeholder 605 in a map level", 150, 605, 0, 0, 0},
        {"placeholder 610", 140, 610, 0, 0, 0},
        {"class 611 goes to the host", 150, 611, 611, 0, 1},
        {"601 outside the map levels goes to the host", 20, 601, 601, 0, 1},
        {"605 in level 137 too", 137, 605, 605, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Calls are cleared per row so HostPlacements() counts this row's calls only.
        world().ClearCalls();
        const size_t from = world().created().size();
        const uint32_t result = Populate(c.level, Preset(kUnitObject, c.classId));
        EXPECT_EQ(HostPlacements(), c.host);
        if (c.made == 0) {
            EXPECT_EQ(result, 0u);
            EXPECT_TRUE(MadeSince(from).empty());
            continue;
        }
        ASSERT_EQ(MadeSince(from), (std::vector<std::pair<int32_t, Point>>{{c.made, {c.level * 1000 + 20, 1030}}}));
        EXPECT_EQ(MadeAt(from)->mode, c.mode);
        // Only a host placement returns the made unit, as its word; local creations return 0.
        EXPECT_EQ(result, c.host != 0 ? ToWord(MadeAt(from)) : 0u);
    }
}

TEST_F(AddedAreaPresetsTest, Level152PlacesBarrierAndGuardianAndKeepsThemOnlyTogether) {
    // Level 152's preset makes barrier 617 first and guardian 826 second. The game records them in
    // its guardian field and barrier slot 0.
    EXPECT_EQ(Populate(152, Preset(kUnitObject, 601)), 0u);
    const auto& made = world().created();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].unit->classId, 617);
    EXPECT_EQ(made[1].unit->classId, 826);
    EXPECT_EQ(made[1].routine, "CreateUnit") << "not forced: the host's creation";
    EXPECT_EQ(game_->guardian, made[1].unit);
    EXPECT_EQ(game_->barriers[0], made[0].unit);

    // The slots are cleared so the second run's effect on them can be seen.
    game_->guardian = nullptr;
    game_->barriers[0] = nullptr;
    // With the bridged D2GAME_Off46B20 made to answer 1, the next populate makes the barrier alone
    // and fills neither game slot.
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off46B20, [](int32_t, Room*, GameInstance*, int32_t) { return 1; });
    EXPECT_EQ(Populate(152, Preset(kUnitObject, 601)), 0u);
    ASSERT_EQ(made.size(), 3u) << "the barrier stands without its guardian";
    EXPECT_EQ(made[2].unit->classId, 617);
    EXPECT_EQ(game_->guardian, nullptr);
    EXPECT_EQ(game_->barriers[0], nullptr);
    EXPECT_EQ(HostPlacements(), 0u);
}

TEST_F(AddedAreaPresetsTest, GuardedAreasGetTheirGuardianAndBarriers) {
    struct Case {
        const char* name;
        int32_t level, type, classId;
        int32_t guardian;              // 0: none
        std::vector<Point> barriers;   // slot by slot from 1
        int32_t barrierClass;
    };
    const int32_t x = 20, y = 30;   // the preset's offsets
    // Barrier offsets are added to the preset's point. For 171 with x 20 and y 30 the two barriers
    // stand at (171015, 1031) and (171025, 1031).
    const Case cases[] = {
        {"186's guardian", 186, kUnitMonster, 738, 1105, {}, 0},
        {"186's barrier", 186, kUnitObject, 616, 0, {{0, 0}}, 618},
        {"171's guardian", 171, kUnitMonster, 738, 1104, {}, 0},
        {"171's barriers", 171, kUnitObject, 617, 0, {{-5, 1}, {5, 1}}, 617},
        {"164's guardian", 164, kUnitMonster, 738, 743, {}, 0},
        {"164's row", 164, kUnitObject, 617, 0, {{-12, 0}, {-8, 0}, {-4, 0}, {0, 0}, {4, 0}, {8, 0}, {12, 0}}, 617},
        {"164's column", 164, kUnitObject, 616, 0, {{0, -12}, {0, -8}, {0, -4}, {0, 0}, {0, 4}, {0, 8}, {0, 12}}, 616},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The game persists across rows, so its guardian and every barrier slot are reset before
        // each row.
        game_->guardian = nullptr;
        for (int slot = 0; slot < kGameBarrierSlots; ++slot) game_->barriers[slot] = nullptr;
        PresetUnit* preset = Preset(c.type, c.classId, x, y);
        const size_t from = world().created().size();
        EXPECT_EQ(Populate(c.level, preset), 0u);
        const int32_t originX = c.level * 1000 + x, originY = 1000 + y;
        if (c.guardian != 0) {
            ASSERT_EQ(world().created().size(), from + 1);
            Unit* guardian = MadeAt(from);
            EXPECT_EQ(guardian->classId, c.guardian);
            // Guardians go through the SpawnMonster hook, unlike level 152's, and the preset's
            // class is rewritten to the guardian's class.
            EXPECT_EQ(world().created()[from].routine, "SpawnMonster") << "forced: through the creation hook";
            EXPECT_EQ(game_->guardian, guardian);
            EXPECT_EQ(preset->classId, c.guardian);
        }
        std::vector<std::pair<int32_t, Point>> expected;
        for (const Point& p : c.barriers) expected.push_back({c.barrierClass, {originX + p.first, originY + p.second}});
        if (!c.barriers.empty()) {
            EXPECT_EQ(MadeSince(from), expected);
            // Barriers fill the game's slots in creation order starting at index 0, and a barrier
            // row sets no guardian.
            for (size_t slot = 0; slot < c.barriers.size(); ++slot)
                EXPECT_EQ(game_->barriers[slot], MadeAt(from + slot));
            EXPECT_EQ(game_->guardian, nullptr);
        }
    }
    EXPECT_EQ(HostPlacements(), 0u);
}

TEST_F(AddedAreaPresetsTest, ABarrierThatCannotBeMadeLeavesItsSlot) {
    Unit* kept = world().AddObject(1);
    game_->barriers[0] = kept;
    game_->barriers[1] = kept;
    // The preset at the room's left edge: the first barrier (x - 5) is in no room.
    EXPECT_EQ(Populate(171, Preset(kUnitObject, 617, 2, 30)), 0u);
    ASSERT_EQ(world().created().size(), 1u);
    EXPECT_EQ(game_->barriers[0], kept);
    EXPECT_EQ(game_->barriers[1], MadeAt(0));

    // With the spawn hook answering null, the guardian slot keeps its old unit.
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_SpawnMonster,
                          [](int32_t, Room*, GameInstance*, int32_t, int32_t, int32_t) -> Unit* { return nullptr; });
    game_->guardian = kept;
    PresetUnit* preset = Preset(kUnitMonster, 738);
    EXPECT_EQ(Populate(186, preset), 0u);
    EXPECT_EQ(game_->guardian, kept);
    EXPECT_EQ(preset->classId, 1105) << "the class is rewritten all the same";
}

// A monster preset that is not dropped goes to the host once with the game, room and preset as
// words. The host creates the unit with the substituted class, and its word is the result.
TEST_F(AddedAreaPresetsTest, MonsterPresetsReachTheHostSubstitutedOrUnchanged) {
    struct Case {
        const char* name;
        int32_t level, classId;
        int32_t placedClass;   // 0: dropped
    };
    const Case cases[] = {
        {"738 in level 140 stays", 140, 738, 738},
        {"738 outside the map levels", 20, 738, 738},
        {"738 in level 137", 137, 738, 738},
        {"738 in level 139", 139, 738, 883},
        {"891 in level 183 is dropped", 183, 891, 0},
        {"738 in 185 without map type 41", 185, 738, 0},
        {"739 in 185 without map type 41", 185, 739, 0},
        {"891 outside the map levels", 20, 891, 891},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world().ClearCalls();
        const size_t from = world().created().size();
        PresetUnit* preset = Preset(kUnitMonster, c.classId);
        const uint32_t result = Populate(c.level, preset);
        if (c.placedClass == 0) {
            EXPECT_EQ(result, 0u);
            EXPECT_EQ(HostPlacements(), 0u);
            continue;
        }
        ASSERT_EQ(HostPlacements(), 1u);
        EXPECT_EQ(world().Calls(acc::D2GAME_OffE13B0).last(),
                  (std::vector<uint32_t>{ToWord(game_), ToWord(RoomOf(c.level)), ToWord(preset)}));
        ASSERT_EQ(world().created().size(), from + 1);
        EXPECT_EQ(MadeAt(from)->classId, c.placedClass);
        EXPECT_EQ(result, ToWord(MadeAt(from)));
    }
}

TEST_F(AddedAreaPresetsTest, ASpecialMonsterComesTwiceUnderAKindFiveModifier) {
    int32_t special = 0;
    // The first special class found that is not one of the placeholders rewritten or dropped
    // elsewhere in these tests is used.
    for (int32_t classId = 1; classId < 2000 && special == 0; ++classId)
        // Not one of the placeholders the mod rewrites or drops.
        if (IsSpecialMonsterClass(classId) && (classId < 601 || classId > 617) && classId != 738 && classId != 739 &&
            classId != 740 && classId != 891)
            special = classId;
    ASSERT_NE(special, 0);
    // The modifier entry is added once, and each row then overwrites the value of modifiersC[0].
    AppendAreaModifier(game_, AreaModifierTable::C, 0, 5, 1);
    struct Case {
        const char* name;
        int32_t level, type, classId, kind5;
        size_t placements;
    };
    // Only a special monster in a map level with a positive kind-5 value is placed twice. A zero
    // or negative value, a class that is not special, level 20, or an object of the same class
    // each give one placement.
    const Case cases[] = {
        {"in a map level", 150, kUnitMonster, special, 1, 2},
        {"a value of 0", 150, kUnitMonster, special, 0, 1},
        {"a negative value", 150, kUnitMonster, special, -1, 1},
        {"not special", 150, kUnitMonster, 700, 1, 1},
        {"outside the map levels", 20, kUnitMonster, special, 1, 1},
        {"an object of the same class", 150, kUnitObject, special, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game_->modifiersC[0].value = c.kind5;
        world().ClearCalls();
        const size_t from = world().created().size();
        const uint32_t result = Populate(c.level, Preset(c.type, c.classId));
        EXPECT_EQ(HostPlacements(), c.placements);
        ASSERT_EQ(world().created().size(), from + c.placements);
        // With two placements the result is still the first unit made.
        EXPECT_EQ(result, ToWord(MadeAt(from))) << "the first placement's result";
    }
}

TEST_F(AddedAreaPresetsTest, NothingWithoutGameRoomOrPreset) {
    PresetUnit* preset = Preset(kUnitMonster, 700);
    // A null game, room or preset each return 0 without any host placement.
    EXPECT_EQ(PopulateAddedArea(nullptr, RoomOf(150), preset), 0u);
    EXPECT_EQ(PopulateAddedArea(game_, nullptr, preset), 0u);
    EXPECT_EQ(PopulateAddedArea(game_, RoomOf(150), nullptr), 0u);
    EXPECT_EQ(HostPlacements(), 0u);
}

}   // namespace
}   // namespace mrvn
