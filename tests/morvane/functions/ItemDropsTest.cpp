// Drops made by the mod: an item by code, the special drop roll, the odds by
// players and the timed treasure drop.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/core/ids/ItemQualities.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/TimedEventKinds.h"
#include "morvane/functions/ItemDrops.h"
#include "morvane/shared/GameHelpers.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::World;

// The first draw of a unit sequence from the seed.
uint32_t FirstDraw(uint32_t low, uint32_t high) {
    // A zeroed, aligned buffer the size of a unit lets the random step run without adding a unit
    // to the world. Only its type and its seed are set.
    alignas(4) uint8_t bytes[kUnitSize] = {};
    Unit* scratch = reinterpret_cast<Unit*>(bytes);
    scratch->type = kUnitMonster;
    scratch->seedLow = low;
    scratch->seedHigh = high;
    return NextUnitRandom(scratch);
}

// Seeds the unit so that its next draw modulo `mod` is `value`.
void SeedFirstDraw(Unit* unit, uint32_t mod, uint32_t value) {
    // Searches low words with the high word fixed at 0x1234 and installs the first pair whose
    // first draw gives the wanted remainder. It throws after ten million tries with no match.
    for (uint32_t low = 1; low < 10'000'000; ++low)
        if (FirstDraw(low, 0x1234) % mod == value) {
            unit->seedLow = low;
            unit->seedHigh = 0x1234;
            return;
        }
    throw std::logic_error("no seed gives that draw");
}

// Follows the unit's timed event list through next until it reaches null.
std::vector<TimedEvent*> EventsOf(const Unit* unit) {
    std::vector<TimedEvent*> events;
    for (TimedEvent* event = unit->timedEvents; event != nullptr; event = event->next) events.push_back(event);
    return events;
}

class ItemDrops : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        game_ = world().game();
        // A recognisable creation value, later expected to be copied into each creation record.
        game_->itemCreationValue = 0x1A2B;
        room_ = world().AddRoom(140, 400, 500, 200, 200);
        wolf_ = world().AddMonster(7);
        world().Place(wolf_, room_, 480, 560);
    }
    // What D2Common ordinal 10634 gives for the id: the odds and multiplier given, or none.
    void SetSpecialDrop(int32_t id, uint16_t odds, uint16_t multiplier) {
        auto* record = static_cast<SpecialDropRecord*>(world().Allocate(0x40));
        record->odds = odds;
        record->multiplier = multiplier;
        MRVN_STAND_IN(world(), D2COMMON_Ord10634,
                      [id, record](int32_t asked, int32_t) { return asked == id ? record : nullptr; });
    }
    GameInstance* game_ = nullptr;
    Room* room_ = nullptr;
    Unit* wolf_ = nullptr;
};

TEST_F(ItemDrops, ItemByCodeFillsTheCreationRecordAtTheUnit) {
    const int32_t potion = world().AddItemRecord("hp1 ");
    const int32_t index = world().AddItemRecord("cm3 ");
    const AffixValues first = {431, 7, -2};
    const AffixValues second = {5, 6, 8};

    Unit* item = SpawnItemByCode(game_, wolf_, ItemCode("cm3 "), kItemQualityMagic, 99, &first, &second, 0x21, 3);

    ASSERT_NE(item, nullptr);
    ASSERT_EQ(world().itemRequests().size(), 1u);
    const ItemCreateRecord& made = world().itemRequests()[0];
    EXPECT_EQ(made.source, wolf_);
    EXPECT_EQ(made.game, game_);
    EXPECT_EQ(made.itemLevel, 99);
    EXPECT_EQ(made.itemRecordIndex, index);
    EXPECT_EQ(made.kind, 3);
    EXPECT_EQ(made.x, 480);
    EXPECT_EQ(made.y, 560);
    EXPECT_EQ(made.room, room_);
    EXPECT_EQ(made.field28, 1);
    EXPECT_EQ(made.creationValue, 0x1A2B);
    EXPECT_EQ(made.quality, kItemQualityMagic);
    EXPECT_EQ(std::vector<int32_t>(std::begin(made.values68), std::end(made.values68)),
              (std::vector<int32_t>{431, 7, -2}));
    EXPECT_EQ(std::vector<int32_t>(std::begin(made.values74), std::end(made.values74)),
              (std::vector<int32_t>{5, 6, 8}));
    EXPECT_EQ(made.flags, 0x21u);
    // The source unit receives exactly one OffE5D0 call, and the new item is the first unit listed
    // in the room.
    EXPECT_EQ(world().UnitLog(wolf_), (std::vector<std::string>{"OffE5D0"}));
    EXPECT_EQ(world().UnitsIn(room_).front(), item);

    // Without lists the record's lists stay zero; the record is zeroed apart from the fields filled.
    ASSERT_NE(SpawnItemByCode(game_, wolf_, ItemCode("hp1 "), kItemQualityUnique, 130, nullptr, nullptr, 0, 3),
              nullptr);
    const ItemCreateRecord& plain = world().itemRequests()[1];
    ItemCreateRecord expected{};
    expected.source = wolf_;
    expected.game = game_;
    expected.itemLevel = 130;
    expected.itemRecordIndex = potion;
    expected.kind = 3;
    expected.x = 480;
    expected.y = 560;
    expected.room = room_;
    expected.field28 = 1;
    expected.creationValue = 0x1A2B;
    expected.quality = kItemQualityUnique;
    // Compares the whole record byte by byte, so every byte outside the listed fields, both affix
    // lists included, must be zero.
    EXPECT_EQ(std::memcmp(plain.bytes, expected.bytes, sizeof(expected.bytes)), 0);
}

TEST_F(ItemDrops, ItemByCodeMovesOffABlockedSpot) {
    world().AddItemRecord("rkey");
    world().SetCollision(room_, 480, 560, 0x1);   // the unit's own spot is a wall

    ASSERT_NE(SpawnItemByCode(game_, wolf_, ItemCode("rkey"), kItemQualityUnique, 131, nullptr, nullptr, 0, 3),
              nullptr);

    const ItemCreateRecord& made = world().itemRequests().at(0);
    // The item is moved off the walled spot to a free point in the same room.
    EXPECT_FALSE(made.x == 480 && made.y == 560);
    EXPECT_EQ(world().CollisionAt(made.x, made.y), 0);
    EXPECT_EQ(made.room, room_);
}

TEST_F(ItemDrops, ItemByCodeMakesNothingWithoutItsParts) {
    world().AddItemRecord("rkey");
    Unit* roomless = world().AddMonster(8);
    // A walled corner room: no search moves the unit off (0, 0).
    Room* corner = world().AddRoom(140, 0, 0, 50, 50);
    world().SetCollision(corner, 0, 0, 0xFFFF, 50, 50);
    Unit* atOrigin = world().AddMonster(9);
    world().Place(atOrigin, corner, 0, 0);
    struct Case {
        const char* what;
        GameInstance* game;
        Unit* unit;
        uint32_t code;
    };
    // Each missing part makes the call return null: no game, no unit, a unit in no room, an
    // unknown code, or a walled spot at (0, 0) with nowhere free to move to.
    const Case cases[] = {
        {"no game", nullptr, wolf_, ItemCode("rkey")},
        {"no unit", game_, nullptr, ItemCode("rkey")},
        {"a unit in no room", game_, roomless, ItemCode("rkey")},
        {"a code without a record", game_, wolf_, ItemCode("zzz ")},
        {"a point at 0", game_, atOrigin, ItemCode("rkey")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SpawnItemByCode(c.game, c.unit, c.code, kItemQualityUnique, 130, nullptr, nullptr, 0, 3), nullptr)
            << c.what;
    }
    // None of the failures reaches item creation.
    EXPECT_TRUE(world().itemRequests().empty());
}

TEST_F(ItemDrops, OddsScaleByPlayersOneToEight) {
    struct Case {
        uint32_t a;
        int32_t players;
        uint32_t scaled;
    };
    // Player counts outside 1 to 8 leave the odds unchanged. Inside that range the odds shrink,
    // and small odds can fall to 0, as 1 with two players does.
    const Case cases[] = {
        {40, 1, 40},  {40, 2, 39},        {40, 8, 35}, {40, 0, 40},   {40, 9, 40},
        {40, -3, 40}, {0xFFFF, 8, 58310}, {1, 2, 0},   {127, 5, 119},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScaleDropOddsForPlayers(c.a, c.players), c.scaled) << c.a << " with " << c.players << " players";
}

TEST_F(ItemDrops, SpecialDropIsADrawBelowOddsTimesMultiplier) {
    // a = 40, b = 5, d = 2, two players: a becomes 39, the draw is taken modulo 195: two chances in 195.
    struct Case {
        const char* what;
        uint16_t odds, multiplier;
        int32_t d, players;
        uint32_t mod, draw;   // the draw modulo `mod` the unit is seeded to give
        int32_t dropped;
    };
    // d is the number of chances. With d = 2, draws 0 and 1 drop and draw 2 does not. With d = 1
    // and a x b = 200, only draw 0 drops.
    const Case cases[] = {
        {"2/195: draw 0", 40, 5, 2, 2, 195, 0, 1},
        {"2/195: draw 1", 40, 5, 2, 2, 195, 1, 1},
        {"2/195: draw 2", 40, 5, 2, 2, 195, 2, 0},
        {"one in a x b for d = 1", 40, 5, 1, 1, 200, 1, 0},
        {"one in a x b: draw 0", 40, 5, 1, 1, 200, 0, 1},
        {"a multiplier of 1 counts as 1", 10, 1, 1, 1, 10, 0, 1},
        {"a multiplier of 0xFFFF counts as 1", 10, 0xFFFF, 1, 1, 10, 0, 1},
        {"a multiplier of 0 counts as 1", 10, 0, 1, 1, 10, 5, 0},
        {"a = 1 with two players scales to 0: counted as 1", 1, 1, 1, 2, 1, 0, 1},
        {"a negative d never drops", 10, 1, -1, 1, 10, 0, 0},
    };
    // Multipliers of 0 and 0xFFFF count as 1. Odds scaled down to 0 count as 1, and modulo 1 every
    // draw is 0. A negative d never drops.
    for (const Case& c : cases) {
        SetSpecialDrop(77, c.odds, c.multiplier);
        // The seed is set so that the first draw gives the case's remainder, then id 77 is rolled.
        SeedFirstDraw(wolf_, c.mod, c.draw);
        EXPECT_EQ(RollSpecialDrop(wolf_, 77, c.d, c.players), c.dropped) << c.what;
    }
}

TEST_F(ItemDrops, SpecialDropWithoutUsableOddsDrawsNothing) {
    struct Case {
        const char* what;
        int32_t id;
        uint16_t odds;
    };
    const Case cases[] = {{"no record", 78, 40}, {"odds 0", 77, 0}, {"odds 0xFFFF", 77, 0xFFFF}};
    for (const Case& c : cases) {
        SetSpecialDrop(77, c.odds, 2);
        wolf_->seedLow = 0;
        wolf_->seedHigh = 0;   // a sequence whose every draw is 0: any roll would drop
        EXPECT_EQ(RollSpecialDrop(wolf_, c.id, 2, 1), 0) << c.what;
        // An unchanged seed shows that the refusal happens before any draw.
        EXPECT_EQ(wolf_->seedLow, 0u) << c.what << ": nothing was drawn";
    }
    EXPECT_EQ(RollSpecialDrop(wolf_, 77, 1, 3), 0) << "odds 0xFFFF stay refused with players";
}

class TimedTreasureDrops : public ItemDrops {
protected:
    void SetUp() override {
        ItemDrops::SetUp();
        // Ten treasure class records, so class 10 is already past the table. The game frame is set
        // to 300.
        world().MakeTreasureClassRecords(10);
        game_->frame = 300;
    }
};

TEST_F(TimedTreasureDrops, DropsTheClassAndComesBackForWhatIsLeft) {
    world().SetTreasureDrops(4, {"gld ", "hp1 "});

    // Class 4 gives two items toward a count of 5.
    TimedTreasureDropCallback(game_, wolf_, 99, 5, 4);

    ASSERT_EQ(world().treasureDrops().size(), 1u);
    const testing::TreasureDrop& drop = world().treasureDrops()[0];
    EXPECT_EQ(drop.game, game_);
    EXPECT_EQ(drop.source, wolf_);
    EXPECT_EQ(drop.player, wolf_);
    EXPECT_EQ(drop.treasureClass, 4);
    EXPECT_EQ(drop.quality, 0);
    EXPECT_EQ(drop.itemLevel, 0);   // the unit's own routine is not known: item level 0
    EXPECT_EQ(drop.last, 3);
    EXPECT_TRUE(drop.outList);
    EXPECT_EQ(drop.items.size(), 2u);
    const auto events = EventsOf(wolf_);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->kind, kTimedEventCallback);
    // The remainder is scheduled again on the same unit. parameter1 holds 3, the 5 asked for less
    // the 2 dropped, and parameter2 holds class 4.
    EXPECT_EQ(events[0]->frame, 305);
    EXPECT_EQ(events[0]->callback, &MrvnEdge_TimedTreasureDropCallback);
    EXPECT_EQ(events[0]->parameter1, 3);
    EXPECT_EQ(events[0]->parameter2, 4);
}

TEST_F(TimedTreasureDrops, StopsWithoutACountAClassOrAnythingLeft) {
    world().SetTreasureDrops(4, {"gld ", "hp1 ", "hp2 "});
    struct Case {
        const char* what;
        int32_t count, treasureClass;
        size_t drops;
    };
    // A count of 0, 2000 or below 0, or a class outside the table, drops nothing. When the class
    // gives at least the count, one drop happens and nothing is rescheduled.
    const Case cases[] = {
        {"a count of 0", 0, 4, 0},           {"a count of 2000", 2000, 4, 0},
        {"a negative count", -5, 4, 0},      {"a class past the table", 7, 10, 0},
        {"a negative class", 7, -1, 0},      {"three dropped of two", 2, 4, 1},
        {"three dropped of three", 3, 4, 1},
    };
    for (const Case& c : cases) {
        // A fresh chest in each case keeps one case's events out of the next.
        Unit* chest = world().AddObject(592);
        world().Place(chest, room_, 450, 550);
        const size_t before = world().treasureDrops().size();
        TimedTreasureDropCallback(game_, chest, 0, c.count, c.treasureClass);
        EXPECT_EQ(world().treasureDrops().size() - before, c.drops) << c.what;
        EXPECT_TRUE(EventsOf(chest).empty()) << c.what << ": not scheduled again";
    }
}

TEST_F(TimedTreasureDrops, CallUnitMethodAnswersTheUnitsLevelWhileNoEntryIsNamed) {
    world().SetBaseStat(wolf_, kStatLevel, 57);
    // The level stat comes back when both the game and the unit are set. Either one null, or a
    // unit without a level, gives 0.
    EXPECT_EQ(CallUnitMethodIfSet(game_, wolf_), 57);
    EXPECT_EQ(CallUnitMethodIfSet(nullptr, wolf_), 0);
    EXPECT_EQ(CallUnitMethodIfSet(game_, nullptr), 0);
    Unit* chest = world().AddObject(592);
    EXPECT_EQ(CallUnitMethodIfSet(game_, chest), 0) << "a unit without a level";
}

}   // namespace
}   // namespace mrvn
