// The mod's creation path and its placements: the creation hook (monsters
// strengthened in the special areas, special objects, items placed or freed),
// at a point, at a checked point, near a point and at a level's preset.
#include "morvane/functions/UnitSpawns.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/core/ids/StateIds.h"
#include "tests/morvane/functions/PlacementTestSupport.h"

namespace mrvn {
namespace {

using testing::kBothFlags;
using testing::Strings;
using testing::ToWord;
using testing::Words;

class UnitSpawns : public testing::LevelWorldTest {
protected:
    // Adds one 100 by 100 room in level 20 at (5000, 5000). Points such as (5010, 5020) fall
    // inside it, and (9000, 9000) falls outside.
    void SetUp() override {
        LevelWorldTest::SetUp();
        room_ = world().AddRoom(20, 5000, 5000, 100, 100);
    }
    // Monsters come out of the host's spawn with this max life (stat 7).
    void SpawnedLife(int32_t life) {
        // SpawnMonster makes a monster of the asked class and mode, places it at the given point
        // and sets stat 7 to life. Calling this again replaces the previous answer.
        MRVN_STAND_IN_BRIDGED(
            world(), D2GAME_SpawnMonster,
            [this, life](int32_t classId, Room* room, GameInstance*, int32_t x, int32_t y, int32_t mode) -> Unit* {
                Unit* monster = world().AddMonster(classId);
                monster->mode = mode;
                world().Place(monster, room, x, y);
                world().SetBaseStat(monster, 7, life);
                return monster;
            });
    }
    // Names the creation routine of the last unit made, or "none" when no unit has been made.
    std::string Routine() { return world().created().empty() ? "none" : world().created().back().routine; }

    Room* room_ = nullptr;
};

// With the hook flag, monsters go through SpawnMonster and objects 575 to 583 through
// CreateSpecialObject. Everything else, and every call without the hook, goes through CreateUnit.
// Monsters end in mode 1 and objects in mode 0, each with both flags and the room.
TEST_F(UnitSpawns, AtAPointEveryUnitGetsBothFlagsAndObjectsEndInMode0) {
    struct Case {
        const char* name;
        int32_t type, classId;
        bool hook;
        const char* routine;
        int32_t mode;
    };
    const Case cases[] = {
        {"monster through the hook", 1, 700, true, "SpawnMonster", 1},
        {"monster without it", 1, 700, false, "CreateUnit", 1},
        {"object through the hook", 2, 100, true, "CreateUnit", 0},
        {"object without it", 2, 100, false, "CreateUnit", 0},
        {"special object through the hook", 2, 575, true, "CreateSpecialObject", 0},
        {"last special object", 2, 583, true, "CreateSpecialObject", 0},
        {"special object without the hook", 2, 575, false, "CreateUnit", 0},
        {"the object after them", 2, 584, true, "CreateUnit", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Unit* unit = SpawnUnitAt(game_, 20, 5010, 5020, c.classId, c.type, c.hook);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(Routine(), c.routine);
        EXPECT_EQ(unit->type, c.type);
        EXPECT_EQ(unit->classId, c.classId);
        EXPECT_EQ(unit->mode, c.mode);
        EXPECT_EQ(unit->flags & kBothFlags, kBothFlags);
        EXPECT_EQ(unit->path->room, room_);
    }
    // The host's unit creation: type and class, the point, game, room, 1, mode 1 and 0.
    EXPECT_EQ(world().Calls(acc::D2GAME_OffE1D90).last(),
              (Words{2, 584, 5010, 5020, ToWord(game_), ToWord(room_), 1, 1, 0}));
}

// A point outside the room, level 0, and object class 573 each return null before any unit is
// created.
TEST_F(UnitSpawns, AtAPointOutsideEveryRoomOrObject573NothingIsMade) {
    EXPECT_EQ(SpawnUnitAt(game_, 20, 9000, 9000, 700, 1, true), nullptr);
    EXPECT_EQ(SpawnUnitAt(game_, 0, 5010, 5010, 700, 1, true), nullptr);
    EXPECT_EQ(SpawnUnitAt(game_, 20, 5010, 5010, 573, 2, true), nullptr);
    EXPECT_TRUE(world().created().empty());
}

// Off46B20 is asked about the point, and a nonzero answer refuses unless force is set. An unforced
// spawn that passes goes through CreateUnit, while a forced one goes through SpawnMonster.
TEST_F(UnitSpawns, CheckedPointRefusesWhenTheHostObjectsUnlessForced) {
    struct Case {
        int32_t answer;
        bool force;
        const char* routine;   // "none": refused
    };
    const Case cases[] = {
        {0, false, "CreateUnit"}, {0, true, "SpawnMonster"}, {1, false, "none"}, {1, true, "SpawnMonster"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.answer) + (c.force ? " forced" : ""));
        world().ClearCalls();
        auto& test = MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off46B20,
                                           [&](int32_t, Room*, GameInstance*, int32_t) { return c.answer; });
        world().SetCollision(room_, 5040, 5060, 0x1);   // the point itself is taken: the free spot is next to it
        const size_t before = world().created().size();
        Unit* monster = SpawnUnitAtCheckedPosition(game_, 20, 5040, 5060, 700, c.force);
        EXPECT_EQ(test.last(), (Words{5040, ToWord(room_), ToWord(game_), 5060})) << "x in eax, room, game, y";
        if (std::string(c.routine) == "none") {
            EXPECT_EQ(monster, nullptr);
            EXPECT_EQ(world().created().size(), before);
            // A refusal comes before OffE930 is ever called.
            EXPECT_TRUE(world().Calls(acc::D2GAME_OffE930).calls().empty());
            continue;
        }
        ASSERT_NE(monster, nullptr);
        EXPECT_EQ(Routine(), c.routine);
        EXPECT_EQ(monster->type, kUnitMonster);
        int32_t x = 0, y = 0;
        testing::World::PositionOf(monster, &x, &y);
        // Since the point itself is taken, the monster ends on another point with no collision.
        EXPECT_NE(std::make_pair(x, y), std::make_pair(5040, 5060)) << "moved to a free spot";
        EXPECT_EQ(world().CollisionAt(x, y), 0);
    }
}

// When OffE930 returns no room, even a forced spawn makes nothing.
TEST_F(UnitSpawns, CheckedPointWithoutAFreeSpotMakesNothing) {
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffE930,
                          [](Position*, Room*, Position*, int32_t) -> Room* { return nullptr; });
    EXPECT_EQ(SpawnUnitAtCheckedPosition(game_, 20, 5040, 5060, 700, true), nullptr);
    EXPECT_TRUE(world().created().empty());
}

// With (5040, 5060) blocked under mask 0x805, the nearest free point is (5036, 5060). Both
// coordinates are then lowered by the size 2, giving (5034, 5058). That point is written back
// through x and y and used for the unit.
TEST_F(UnitSpawns, NearAPointTakesTheNearestFreePointShiftedAndWritesItBack) {
    world().SetCollision(room_, 5040, 5060, 0x4);   // blocked under 0x805
    int32_t x = 5040, y = 5060;
    Unit* unit = SpawnUnitNearPosition(game_, room_, 20, &x, &y, 100, kUnitObject, 2, true);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(5036 - 2, 5060 - 2)) << "the left neighbour, shifted";
    int32_t ux = 0, uy = 0;
    testing::World::PositionOf(unit, &ux, &uy);
    EXPECT_EQ(std::make_pair(ux, uy), std::make_pair(x, y));
    // From its fourth word on, the last Ord10303 call carries the size twice and then the mask.
    const Words test = world().Calls(acc::D2COMMON_Ord10303).last();
    EXPECT_EQ(Words(test.begin() + 3, test.end()), (Words{2, 2, 0x805})) << "the size and mask 0x805";

    // With the whole room taken, no point is found: null is returned and x and y keep their
    // values.
    world().SetCollision(room_, 5000, 5000, 0x1, 100, 100);
    x = 5040;
    y = 5060;
    EXPECT_EQ(SpawnUnitNearPosition(game_, room_, 20, &x, &y, 100, kUnitObject, 2, true), nullptr);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(5040, 5060));
}

// Level 20 gets presets 0 to 3. Preset 1 has x 0, preset 2 has y 0, and preset 3 sits 5 from the
// room's right edge, so an offset of 10 leaves every room. The point (5043, 5058) is taken.
TEST_F(UnitSpawns, AtAPresetWithOffsetsAndTheFreeSpotFlag) {
    world().SetPreset(20, 0, 5040, 5060);
    world().SetPreset(20, 1, 0, 5060);
    world().SetPreset(20, 2, 5040, 0);
    world().SetPreset(20, 3, 5095, 5060);
    world().SetCollision(room_, 5043, 5058, 0x1);
    struct Case {
        const char* name;
        int32_t preset;
        uint8_t freeSpot;
        int32_t dx, dy;
        bool made;
        int32_t x, y;
    };
    const Case cases[] = {
        {"at the preset", 0, 0, 0, 0, true, 5040, 5060},
        {"moved by the offsets, onto a blocked position", 0, 0, 3, -2, true, 5043, 5058},
        {"moved, then to a free spot", 0, 1, 3, -2, true, 5042, 5057},
        {"a free spot from the preset's room", 0, 1, 0, 0, true, 5040, 5060},
        {"moved out of every room", 3, 0, 10, 0, false, 0, 0},
        {"x of the preset is 0", 1, 0, 0, 0, false, 0, 0},
        {"y of the preset is 0", 2, 0, 0, 0, false, 0, 0},
        {"a preset the level does not have", 7, 1, 0, 0, false, 0, 0},
    };
    // With freeSpot 0, the offsets move the point even onto a taken one. With freeSpot 1, the
    // taken (5043, 5058) becomes (5042, 5057), and an untaken preset point stays where it is.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The arguments are the game, level 20, the preset, object class 100, the free-spot flag
        // and the two offsets.
        Unit* object = SpawnUnitInLevel(game_, 20, c.preset, 100, c.freeSpot, c.dx, c.dy);
        EXPECT_EQ(object != nullptr, c.made);
        if (object == nullptr) continue;
        int32_t x = 0, y = 0;
        testing::World::PositionOf(object, &x, &y);
        EXPECT_EQ(std::make_pair(x, y), std::make_pair(c.x, c.y));
        EXPECT_EQ(object->type, kUnitObject);
        EXPECT_EQ(object->mode, 0);
        EXPECT_EQ(object->flags & kBothFlags, kBothFlags);
    }
}

// ---- the creation hook ---------------------------------------------------------------

TEST_F(UnitSpawns, HookStrengthensSpecialAreaMonstersByThePartyLevelBonus) {
    // With life 1000 and bonus 5, life becomes 2500. The cases below all fit twice the life plus a
    // tenth of it per bonus point: 1000 x 2 + 1000 x 5 / 10.
    SpawnedLife(1000);
    game_->partyLevelBonus = 5;
    Unit* monster = SpawnUnitHook(789, 1, kUnitMonster, game_, room_, 5010, 5020);
    ASSERT_NE(monster, nullptr);
    // The added list carries flags 8 and the monster as owner. For bonus 5, stat 127 holds 20 and
    // six other stats hold 40, and the list callback is bound to Off9F7A0.
    StatList* list = world().ListByState(monster, kStateAreaRules);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->flags, 8u);
    EXPECT_EQ(list->ownerType, kUnitMonster);
    EXPECT_EQ(list->ownerId, monster->unitId);
    EXPECT_EQ(world().ListStat(list, 127), 20);
    for (int32_t stat : {142, 148, 144, 146, 425, 110}) EXPECT_EQ(world().ListStat(list, stat), 40) << stat;
    EXPECT_EQ(world().StatOf(monster, 7), 2500) << "2.5 times the life with bonus 5";
    EXPECT_EQ(world().Calls(acc::D2COMMON_SetStatListCallback).last(),
              (Words{ToWord(list), BoundAddress(acc::D2GAME_Off9F7A0)}));
    // On the monster, stat 7 is set first, the unit is refreshed, and only then is state 198
    // turned on.
    EXPECT_EQ(world().UnitLog(monster), (Strings{"SetUnitStat 7 2500", "RefreshUnit", "SetUnitState 198 1"}));
    EXPECT_EQ(monster->flags & kBothFlags, kBothFlags);
    // SpawnMonster received the class, room, game, point and mode 1.
    EXPECT_EQ(world().Calls(acc::D2GAME_SpawnMonster).last(),
              (Words{789, ToWord(room_), ToWord(game_), 5010, 5020, 1}));
}

TEST_F(UnitSpawns, HookLeavesOtherMonstersAsTheHostMadeThem) {
    struct Case {
        const char* name;
        int32_t classId;
        uint8_t bonus;
        bool alreadyStrengthened;
        int32_t life;   // expected
    };
    // Classes 789 to 1141 are strengthened, while 788 and 1142 are not. From 1000, bonus 1 gives
    // 2100 and bonus 2 gives 2200. Bonus 0, or a monster that already has the area-rules list,
    // keeps 1000.
    const Case cases[] = {
        {"first class of the set", 789, 1, false, 2100},
        {"last class of the set", 1141, 2, false, 2200},
        {"a class outside the set", 788, 5, false, 1000},
        {"another class outside", 1142, 5, false, 1000},
        {"bonus 0", 789, 0, false, 1000},
        {"already strengthened", 789, 5, true, 1000},
    };
    SpawnedLife(1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game_->partyLevelBonus = c.bonus;
        // This answer attaches an area-rules list at creation. It is the last case, so the
        // replacement affects no other case.
        if (c.alreadyStrengthened) {
            MRVN_STAND_IN_BRIDGED(world(), D2GAME_SpawnMonster,
                                  [this](int32_t classId, Room*, GameInstance*, int32_t, int32_t, int32_t) -> Unit* {
                                      Unit* monster = world().AddMonster(classId);
                                      world().SetBaseStat(monster, 7, 1000);
                                      world().Attach(monster, world().NewStatList(8, kStateAreaRules));
                                      return monster;
                                  });
        }
        Unit* monster = SpawnUnitHook(c.classId, 1, kUnitMonster, game_, room_, 5010, 5020);
        ASSERT_NE(monster, nullptr);
        EXPECT_EQ(world().StatOf(monster, 7), c.life);
        EXPECT_EQ(world().HasState(monster, kStateAreaRules), c.life != 1000);
    }
}

// The sum is clamped to INT32_MAX as a whole. For example, 1e9 with bonus 1 gives 2.1e9, which is
// under the limit. When either part alone is past the limit, the result is INT32_MAX rather than a
// wrapped value.
TEST_F(UnitSpawns, HookLifeSaturatesAsAWhole) {
    struct Case {
        int32_t life;
        uint8_t bonus;
        int32_t expected;
    };
    const Case cases[] = {
        {1000000000, 1, 2100000000},   // just below the 32-bit limit
        {1100000000, 1, INT32_MAX},    // 2 x life alone is past it
        {400000000, 255, INT32_MAX},   // the bonus share alone is past it
        {INT32_MAX, 255, INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.life);
        SpawnedLife(c.life);
        game_->partyLevelBonus = c.bonus;
        Unit* monster = SpawnUnitHook(890, 1, kUnitMonster, game_, room_, 5010, 5020);
        ASSERT_NE(monster, nullptr);
        EXPECT_EQ(world().StatOf(monster, 7), c.expected);
    }
}

TEST_F(UnitSpawns, HookPlacesItemsOrFreesThemAndRefusesObject573) {
    std::vector<std::vector<uint8_t>> records;
    int32_t placed = 1;
    // Copies the 132-byte record it is given and puts the item on the ground when placed is
    // nonzero. It returns placed.
    auto& placement = MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off11070,
                                            [&](Unit** item, GameInstance*, uint8_t* record, int32_t) -> int32_t {
                                                records.emplace_back(record, record + 132);
                                                if (placed != 0) (*item)->mode = kItemModeOnGround;
                                                return placed;
                                            });
    // Item class 12 with mode 5 is created through OffE1D90 with that mode, then placed once with
    // the game and 1. The record it is given holds 132 zero bytes.
    Unit* item = SpawnUnitHook(12, 5, kUnitItem, game_, room_, 5010, 5020);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->mode, kItemModeOnGround);
    EXPECT_EQ(item->flags & kBothFlags, kBothFlags);
    EXPECT_EQ(world().Calls(acc::D2GAME_OffE1D90).last(),
              (Words{4, 12, 5010, 5020, ToWord(game_), ToWord(room_), 1, 5, 0}))
        << "the hook hands its mode on";
    ASSERT_EQ(placement.calls().size(), 1u);
    EXPECT_EQ(placement.last()[1], ToWord(game_));
    EXPECT_EQ(placement.last()[3], 1u);
    EXPECT_EQ(records.at(0), std::vector<uint8_t>(132, 0));

    // When placement returns 0, the hook returns null. The created item is passed with the game to
    // OffE20A0 and ends up in the removed list.
    placed = 0;
    Unit* refused = nullptr;
    EXPECT_EQ(SpawnUnitHook(12, 5, kUnitItem, game_, room_, 5010, 5020), nullptr);
    refused = world().created().back().unit;
    EXPECT_EQ(world().Calls(acc::D2GAME_OffE20A0).last(), (Words{ToWord(game_), ToWord(refused)}));
    EXPECT_EQ(world().removed().back(), refused);

    // Object class 573 is refused before anything is created.
    const size_t made = world().created().size();
    EXPECT_EQ(SpawnUnitHook(573, 1, kUnitObject, game_, room_, 5010, 5020), nullptr);
    EXPECT_EQ(world().created().size(), made);
}

}   // namespace
}   // namespace mrvn
