// The host's drops at the mod's three drop hooks: the rune town's stacked
// runes and first-tier maps, the socket filler's property, the treasure-class
// item made at a unit with its creation record, the area's filler chance and
// the loot allocation with its release, on the simulated world.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/core/Random.h"
#include "morvane/core/ids/TimedEventKinds.h"
#include "morvane/rules/AreaModifiers.h"
#include "morvane/rules/ItemDropHooks.h"
#include "morvane/shared/GameHelpers.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/ScriptedDraws.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

// The game's frame at setup. The allocation tests expect the release event at kFrame + 250, which
// is frame 1250.
constexpr uint32_t kFrame = 1000;
// The property id that the threshold recipe carries. The rerouted ordinal in SetUp fails the test
// if any property it is handed has another id.
constexpr int32_t kFillerProperty = 77;

using testing::Mod;
using testing::ScriptRand;

// Walks the unit's singly linked timed-event list from its head through next, keeping list order.
// It gives an empty vector when the unit has no events.
std::vector<TimedEvent*> EventsOf(const Unit* unit) {
    std::vector<TimedEvent*> events;
    for (TimedEvent* event = unit->timedEvents; event != nullptr; event = event->next) events.push_back(event);
    return events;
}

// Sets up a world with a fixed frame and creation value, two rooms and one monster standing in
// town_. Two host calls are rerouted so each test can see which items received the filler property
// and which clients the loot release told.
class ItemDropHooks : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        game_ = world().game();
        game_->frame = kFrame;
        // This value is copied into each creation record's creationValue; the byte-for-byte record
        // test expects 0x2B3C.
        game_->itemCreationValue = 0x2B3C;
        // town_ holds monster_ and most players. field_ is the room the outside-the-rune-town test
        // drops in, and the filler-chance test uses it as the room that is not a map level.
        town_ = world().AddRoom(109, 5000, 5000, 100, 100);
        field_ = world().AddRoom(110, 6000, 5000, 100, 100);
        monster_ = world().AddMonster(7);
        world().Place(monster_, town_, 5050, 5060);
        // Each call appends the item to propertiesGiven_, in call order, and answers 1.
        MRVN_STAND_IN(world(), D2COMMON_Ord10914, [this](Unit* item, ItemProperty* property, int32_t) {
            propertiesGiven_.push_back(item);
            EXPECT_EQ(property->id, kFillerProperty);
            return 1;
        });
        // Keeps the recorder of D2GAME_Off8D3D0. Each recorded call holds the words the release
        // passed (client, item and three values), and Marks() reads them back in call order.
        marks_ = &MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off8D3D0,
                                        [](ClientRecord*, Unit*, uint32_t, uint32_t, uint32_t) { return 0x8D3u; });
    }

    // Two recipes that give every item the filler property: a group marker
    // of value 1 (its draw is 1 to 999) and a threshold of 1000 above it.
    void AddFillerRecipes() {
        CubeRecipe* marker = FillerRecipe(1);
        marker->outputs[0].markerKind = 6;
        marker->outputs[0].markerLevel = 255;
        // Only this threshold recipe gets a real first property. The marker's properties keep the
        // -1 set by FillerRecipe.
        FillerRecipe(1000)->outputs[0].properties[0].id = kFillerProperty;
    }
    // Adds an enabled recipe with the given value. It marks every property of its first output
    // with id -1, so only the ids a caller sets later count.
    CubeRecipe* FillerRecipe(uint32_t value) {
        CubeRecipe* recipe = world().AddCubeRecipe();
        recipe->enabled = 1;
        recipe->operation = 16;
        recipe->parameter = 361;
        recipe->value = value;
        for (CubeProperty& property : recipe->outputs[0].properties) property.id = -1;
        return recipe;
    }

    // Forwards to the rune-town hook with the fixture's game. The signed test values are cast to
    // the unsigned words the hook takes.
    uint32_t Convert(int32_t level, const char (&code)[5], Unit* unit, int32_t quality, int32_t last) {
        return ConvertDropToStackCode(static_cast<uint32_t>(level), ItemCode(code), unit, game_,
                                      static_cast<uint32_t>(quality), static_cast<uint32_t>(last));
    }
    // Calls the treasure-class hook with the defaults quality 4, drop value 0x1234 and flags 0x20,
    // on the fixture's game unless another is given. A null result means no item was made.
    Unit* DropAt(Unit* unit, int32_t index, int32_t quality = 4, int32_t value = 0x1234, uint32_t flags = 0x20,
                 GameInstance* game = nullptr) {
        return reinterpret_cast<Unit*>(
            CreateDropAtUnit(unit, game != nullptr ? game : game_, index, quality, value, flags));
    }
    // The six words a host drop-by-code call is expected to record, in argument order: level,
    // code, unit, game, quality, last.
    Words DropCall(int32_t level, const char (&code)[5], Unit* unit, int32_t quality, int32_t last) {
        return {
            static_cast<uint32_t>(level), ItemCode(code), ToWord(unit), ToWord(game_), static_cast<uint32_t>(quality),
            static_cast<uint32_t>(last)};
    }
    // Every drop-by-code call recorded since the last ClearCalls, in order.
    const std::vector<Words>& DropCalls() { return world().Calls(acc::D2GAME_DropItemByCode).calls(); }
    // Places the player 10 units inside the room's corner, so it stands in that room. The default
    // mode 1 is the one the allocation tests treat as living.
    Unit* Player(const char* name, Room* room, int32_t mode = 1) {
        Unit* player = world().AddPlayer(name);
        world().Place(player, room, room->rectX + 10, room->rectY + 10);
        player->mode = mode;
        return player;
    }
    // The clients the release told, in order, each with the values it was handed.
    std::vector<Words> Marks() { return marks_->calls(); }

    GameInstance* game_ = nullptr;
    Room* town_ = nullptr;
    Room* field_ = nullptr;
    Unit* monster_ = nullptr;
    // The items the rerouted property call received, in order; tests clear it between cases.
    std::vector<Unit*> propertiesGiven_;
    testing::StandIn* marks_ = nullptr;
};

// ---- the rune town's drop ------------------------------------------------------------

TEST_F(ItemDropHooks, OutsideTheRuneTownEveryDropIsTheHostsAsReceived) {
    // outside stands in field_. roomless is never placed, so it has no room at all.
    Unit* outside = world().AddMonster(8);
    world().Place(outside, field_, 6050, 5050);
    Unit* roomless = world().AddMonster(9);
    // Difficulty 2 is the one the map test names Hell, so the hp1 case below meets every map
    // condition except the room.
    game_->difficulty = 2;
    struct Case {
        Unit* unit;
        uint32_t code;
        int32_t quality, last;
    };
    const Case cases[] = {
        {outside, ItemCode("r07 "), 4, 0},  {outside, ItemCode("r08 "), 2, 1}, {outside, ItemCode("r09 "), 7, 3},
        {outside, ItemCode("hp1 "), 6, 1},   // the map condition holds, but not in the rune town
        {roomless, ItemCode("r08 "), 6, 1},
    };
    // For each case the host must get exactly one call with every argument unchanged, and the hook
    // must return the host's item.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Clearing the calls leaves DropCalls holding only this case's call, because calls
        // accumulate across iterations.
        world().ClearCalls();
        const uint32_t item = ConvertDropToStackCode(33, c.code, c.unit, game_, static_cast<uint32_t>(c.quality),
                                                     static_cast<uint32_t>(c.last));
        ASSERT_EQ(DropCalls().size(), 1u);
        EXPECT_EQ(DropCalls()[0], (Words{33, c.code, ToWord(c.unit), ToWord(game_), static_cast<uint32_t>(c.quality),
                                         static_cast<uint32_t>(c.last)}));
        EXPECT_EQ(item, ToWord(world().created().back().unit));
    }
}

// Covers three runes, three difficulties and three qualities, 27 runs in all. Each one must reach
// the host once, with the stacked code and quality 2 whatever quality came in.
TEST_F(ItemDropHooks, TheThreeRunesDropStackedWithQuality2OnEveryDifficulty) {
    struct Rune {
        const char (&code)[5];
        const char (&stacked)[5];
    };
    const Rune runes[] = {{"r07 ", "r07s"}, {"r08 ", "r08s"}, {"r09 ", "r09s"}};
    for (const Rune& rune : runes)
        for (uint8_t difficulty : {0, 1, 2})
            for (int32_t quality : {2, 4, 6}) {
                SCOPED_TRACE(std::string(rune.code) + " difficulty " + std::to_string(difficulty) + " quality " +
                             std::to_string(quality));
                game_->difficulty = difficulty;
                world().ClearCalls();
                // Quality 6 with last 1 on Hell would also drop a map: the rune comes first and alone.
                const uint32_t item = Convert(41, rune.code, monster_, quality, 1);
                ASSERT_EQ(DropCalls().size(), 1u);
                EXPECT_EQ(DropCalls()[0], DropCall(41, rune.stacked, monster_, 2, 1));
                Unit* made = world().created().back().unit;
                EXPECT_EQ(item, ToWord(made));
                // The code field holds four characters with no terminator, so only those four are
                // compared. This shows the host really made the stacked item.
                EXPECT_EQ(std::string(world().ItemRecordAt(made->classId)->code, 4), rune.stacked);
            }
    // Other runes and other codes keep their code and quality.
    world().ClearCalls();
    // r10 is not one of the three runes, and r07s is already stacked. Both pass through unchanged,
    // so a stacked code is never stacked again.
    Convert(41, "r10 ", monster_, 4, 0);
    Convert(41, "r07s", monster_, 4, 0);
    EXPECT_EQ(DropCalls(),
              (std::vector<Words>{DropCall(41, "r10 ", monster_, 4, 0), DropCall(41, "r07s", monster_, 4, 0)}));
}

TEST_F(ItemDropHooks, AQuality6DropWithLast1OnHellBringsAFirstTierMapFirst) {
    game_->difficulty = 2;
    // Header set 10 in ascending order and each level's map code.
    struct Map {
        int32_t level;
        const char (&code)[5];
    };
    // The scripted draw Mod(7, i) makes the hook pick entry i of these seven, so each map code is
    // checked once.
    const Map maps[] = {{139, "t23 "}, {141, "t25 "}, {142, "t12 "}, {148, "t22 "},
                        {155, "t36 "}, {169, "t26 "}, {170, "t15 "}};
    for (uint32_t i = 0; i < std::size(maps); ++i) {
        SCOPED_TRACE(maps[i].level);
        world().ClearCalls();
        ScriptRand({Mod(7, i)});
        const uint32_t item = Convert(50, "hp1 ", monster_, 6, 1);
        // The map drop goes first, at level 99 with quality 2 and last 1, and the host's own drop
        // follows unchanged.
        EXPECT_EQ(DropCalls(), (std::vector<Words>{DropCall(99, maps[i].code, monster_, 2, 1),
                                                   DropCall(50, "hp1 ", monster_, 6, 1)}));
        EXPECT_EQ(item, ToWord(world().created().back().unit)) << "the answer is the host's drop, not the map";
    }

    struct Case {
        const char* what;
        uint8_t difficulty;
        int32_t quality, last;
    };
    // Each case breaks exactly one condition: difficulty below 2, quality other than 6, or last
    // other than 1. In each, only the host's drop happens.
    const Case without[] = {
        {"Nightmare", 1, 6, 1}, {"Normal", 0, 6, 1}, {"quality 5", 2, 5, 1},
        {"quality 7", 2, 7, 1}, {"last 0", 2, 6, 0}, {"last 2", 2, 6, 2},
    };
    for (const Case& c : without) {
        SCOPED_TRACE(c.what);
        game_->difficulty = c.difficulty;
        world().ClearCalls();
        Convert(50, "hp1 ", monster_, c.quality, c.last);
        EXPECT_EQ(DropCalls(), (std::vector<Words>{DropCall(50, "hp1 ", monster_, c.quality, c.last)}));
    }
}

// ---- the socket filler's drop --------------------------------------------------------

TEST_F(ItemDropHooks, TheFillerDropGivesItsItemTheProperty) {
    // Sets up the two recipes, without which no item would receive the property.
    AddFillerRecipes();
    // The hook passes the call on unchanged, then gives the made item the property exactly once.
    const uint32_t item = CreateDropItemHook(12, ItemCode("gcv "), monster_, game_, 3, 0);
    EXPECT_EQ(DropCalls(), (std::vector<Words>{DropCall(12, "gcv ", monster_, 3, 0)}));
    ASSERT_NE(item, 0u);
    EXPECT_EQ(item, ToWord(world().created().back().unit));
    EXPECT_EQ(propertiesGiven_, (std::vector<Unit*>{reinterpret_cast<Unit*>(item)}));

    // The host made nothing: nothing to give the property to, and 0 back.
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_DropItemByCode,
                          [](int32_t, uint32_t, Unit*, GameInstance*, int32_t, int32_t) -> Unit* { return nullptr; });
    propertiesGiven_.clear();
    EXPECT_EQ(CreateDropItemHook(12, ItemCode("gcv "), monster_, game_, 3, 0), 0u);
    EXPECT_TRUE(propertiesGiven_.empty());
}

// ---- the treasure-class item at a unit ----------------------------------------------

TEST_F(ItemDropHooks, TheCreationRecordByteForByte) {
    // Every case drops this one record, so only the source unit varies.
    const int32_t index = world().AddItemRecord("axe ");
    struct Case {
        const char* what;
        int32_t type, classId;
        uint32_t flags, expected;
    };
    // Flag 1 is ORed in only for a monster of class 391. The third case shows 0x20 is not added
    // back, and the fourth shows both the type and the class are checked.
    const Case cases[] = {
        {"a plain monster", kUnitMonster, 7, 0x20, 0x20},
        {"class 391 adds flag 1", kUnitMonster, 391, 0x20, 0x21},
        {"class 391 with flag 1 already", kUnitMonster, 391, 0x1, 0x1},
        {"an object of class 391 is no such monster", kUnitObject, 391, 0x20, 0x20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Unit* source = world().AddUnitOfType(c.type, c.classId);
        world().Place(source, town_, 5020, 5030);
        // Requests accumulate across cases, so each case checks that exactly one new record
        // appeared.
        const size_t before = world().itemRequests().size();

        Unit* item = DropAt(source, index, 4, 0x1234, c.flags);

        ASSERT_EQ(world().itemRequests().size(), before + 1);
        // Zero-initialised so that every field not set here must be zero in the host's record too.
        // The memcmp then covers all bytes.
        ItemCreateRecord expected{};
        expected.source = source;
        expected.game = game_;
        expected.itemLevel = 0;   // the unit's drop level is not named yet
        expected.itemRecordIndex = index;
        expected.kind = 3;
        // The creation point is the source's own position, 5020 and 5030, in the room it was
        // placed in.
        expected.x = 5020;
        expected.y = 5030;
        expected.room = town_;
        expected.field28 = 1;
        expected.creationValue = 0x2B3C;
        expected.quality = 4;
        expected.dropValue = 0x1234;
        expected.flags = c.expected;
        EXPECT_EQ(std::memcmp(world().itemRequests().back().bytes, expected.bytes, sizeof expected.bytes), 0);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item, world().created().back().unit);
    }
}

TEST_F(ItemDropHooks, NoItemWithoutAPlaceForIt) {
    const int32_t index = world().AddItemRecord("axe ");
    Unit* roomless = world().AddMonster(10);
    // A room at the origin for points on its edges, and a walled room with no free spot within reach.
    Room* corner = world().AddRoom(110, 0, 0, 100, 100);
    Unit* onYAxis = world().AddMonster(11);
    // Placed on the room's left edge, so its x is 0; onXAxis below sits on the top edge with y 0.
    world().Place(onYAxis, corner, 0, 50);
    Unit* onXAxis = world().AddMonster(12);
    world().Place(onXAxis, corner, 50, 0);
    Room* walled = world().AddRoom(110, 8000, 8000, 100, 100);
    // Flag 0x1 across the whole 100 by 100 room leaves no free spot anywhere in it.
    world().SetCollision(walled, 8000, 8000, 0x1, 100, 100);
    Unit* walledIn = world().AddMonster(13);
    world().Place(walledIn, walled, 8050, 8050);
    struct Case {
        const char* what;
        Unit* unit;
        int32_t index;
    };
    const Case cases[] = {
        {"an index below 0", monster_, -1}, {"no unit", nullptr, index},
        {"no room", roomless, index},       {"x of 0", onYAxis, index},
        {"y of 0", onXAxis, index},         {"a blocked spot, nothing free", walledIn, index},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each refusal must happen before any creation record is written, which the check after
        // the loop confirms.
        EXPECT_EQ(DropAt(c.unit, c.index), nullptr);
    }
    EXPECT_TRUE(world().itemRequests().empty());

    // A blocked spot with a free one near it: the item is made there.
    world().SetCollision(town_, 5050, 5060, 0x1);
    ASSERT_NE(DropAt(monster_, index), nullptr);
    const ItemCreateRecord& made = world().itemRequests().at(0);
    // The item lands on a different spot, and that spot has no collision.
    EXPECT_FALSE(made.x == 5050 && made.y == 5060);
    EXPECT_EQ(world().CollisionAt(made.x, made.y), 0);
}

TEST_F(ItemDropHooks, TheAreasFillerChanceInMapLevels) {
    AddFillerRecipes();
    const int32_t index = world().AddItemRecord("axe ");
    // Level 139 is the first entry of the map test's list, and here it counts as a map level.
    Room* map = world().AddRoom(139, 7000, 5000, 100, 100);
    struct Case {
        const char* what;
        Room* room;
        int32_t chance;   // table C, kind 6; none when negative
        bool given;
    };
    const Case cases[] = {
        {"a map level with chance 100", map, 100, true},
        {"a map level with chance 0", map, 0, false},
        {"a map level without the entry", map, -1, false},
        {"not a map level, chance 100", field_, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties table C so that entries from earlier cases cannot leak in.
        game_->modifierCountC = 0;
        if (c.chance >= 0) {
            ASSERT_TRUE(AppendAreaModifier(game_, AreaModifierTable::C, 0, 6, c.chance));
        }
        // Uses a fresh source in the middle of the case's room, so each case drops in its own
        // room.
        Unit* source = world().AddMonster(20);
        world().Place(source, c.room, c.room->rectX + 50, c.room->rectY + 50);
        propertiesGiven_.clear();
        Unit* item = DropAt(source, index);
        ASSERT_NE(item, nullptr);
        // Only a map level with chance 100 gives the property. Chance 0, a missing entry, and a
        // non-map room even at chance 100 give nothing.
        EXPECT_EQ(propertiesGiven_, c.given ? std::vector<Unit*>{item} : std::vector<Unit*>{});
    }
}

// ---- loot allocation -------------------------------------------------------------------

class LootAllocation : public ItemDropHooks {
protected:
    // Switches allocation on and links town_ to near_ and near_ to far_. near_ is adjacent to the
    // drop's room, while far_ is adjacent only to near_.
    void SetUp() override {
        ItemDropHooks::SetUp();
        game_->lootAllocation = 1;
        index_ = world().AddItemRecord("axe ");
        near_ = world().AddRoom(109, 5100, 5000, 100, 100);
        far_ = world().AddRoom(109, 5200, 5000, 100, 100);
        world().Link(town_, near_);
        world().Link(near_, far_);
    }
    int32_t index_ = 0;
    Room* near_ = nullptr;
    Room* far_ = nullptr;
};

// Alice, Bob and Frank are the living players in the drop's room or next to it. Dan is dying,
// Carol is dead, and Erin is too far away.
TEST_F(LootAllocation, OneLivingPlayerNearbyIsChosenByRandAndReleasedLater) {
    Unit* alice = Player("Alice", town_);
    Player("Dan", town_, kPlayerModeDying);
    Unit* bob = Player("Bob", near_);
    Player("Carol", near_, kPlayerModeDead);
    Player("Erin", far_);   // not in a room adjacent to the drop's
    Unit* frank = Player("Frank", near_);
    const int32_t ascending[] = {alice->unitId, bob->unitId, frank->unitId};
    // The pick below indexes players by ascending unit id, so the ids must actually ascend.
    ASSERT_TRUE(ascending[0] < ascending[1] && ascending[1] < ascending[2]);

    for (uint32_t pick = 0; pick < 3; ++pick) {
        SCOPED_TRACE(pick);
        // The draw modulo 3 gives pick, so player pick in ascending id order receives the item:
        // pick 0 gives Alice, pick 2 gives Frank.
        ScriptRand({Mod(3, pick)});
        Unit* item = DropAt(monster_, index_);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(ItemDataOf(item)->allocatedTo, ascending[pick]);
        const std::vector<TimedEvent*> events = EventsOf(item);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0]->kind, kTimedEventCallback);
        // The release is scheduled 250 frames after the drop, at frame 1250.
        EXPECT_EQ(events[0]->frame, static_cast<int32_t>(kFrame + 250));
        EXPECT_EQ(events[0]->callback, &MrvnEdge_ReleaseLootAllocation);
        EXPECT_EQ(events[0]->parameter1, 0);
        EXPECT_EQ(events[0]->parameter2, 0);

        // The event's run releases the item and shows it to the two others.
        world().ClearCalls();
        // Runs the callback the way the host's event loop would, with the event's own parameters.
        events[0]->callback(game_, item, 0, events[0]->parameter1, events[0]->parameter2);
        EXPECT_EQ(ItemDataOf(item)->allocatedTo, 0);
        // Exactly the two living candidates who were not chosen are told.
        EXPECT_EQ(Marks().size(), 2u);
    }
}

TEST_F(LootAllocation, NoAllocationWithoutALivingPlayerOrTheSwitchOrAnItemThatTakesPart) {
    struct Case {
        const char* what;
        int32_t lootAllocation;
        const char* code;
        std::function<void()> players;
    };
    const Case cases[] = {
        {"only dead and dying players", 1, "axe ",
         [this] {
             Player("Dan", town_, kPlayerModeDying);
             Player("Carol", near_, kPlayerModeDead);
         }},
        {"the living only further away", 1, "axe ", [this] { Player("Erin", far_); }},
        {"allocation off", 0, "axe ", [this] { Player("Alice", town_); }},
        {"a key does not take part", 1, "key ", [this] { Player("Alice", town_); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every player left from an earlier case is made dead first, so only this case's players
        // count.
        for (Room* room : {town_, near_, far_})
            for (Unit* unit : world().UnitsIn(room))
                if (unit->type == kUnitPlayer) unit->mode = kPlayerModeDead;   // the last case's players are gone
        game_->lootAllocation = c.lootAllocation;
        c.players();
        // The item record is looked up by the case's code, so the key case drops a key rather than
        // the axe.
        Unit* item = DropAt(monster_, world().ItemRecordByCode(c.code));
        ASSERT_NE(item, nullptr);
        // A case that refuses allocation must leave no owner and schedule no release event.
        EXPECT_EQ(ItemDataOf(item)->allocatedTo, 0);
        EXPECT_TRUE(EventsOf(item).empty());
    }
}

TEST_F(LootAllocation, ADropAllocatesNothingOnTheHeap) {
    Player("Alice", town_);
    Player("Bob", near_);
    ASSERT_NE(DropAt(monster_, index_), nullptr);   // thunks bind on their first call
    const size_t before = world().itemRequests().size();
    Unit* item = nullptr;
    {
        // The scope counts heap allocations made while it lives. The drop, including its
        // allocation and release event, must make none.
        testing::AllocationScope scope;
        item = DropAt(monster_, index_);
        EXPECT_EQ(scope.count(), 0u);
    }
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(world().itemRequests().size(), before + 1);
    // Allocation really took place inside the measured drop, so the zero count covers that path.
    EXPECT_NE(ItemDataOf(item)->allocatedTo, 0);
    EXPECT_EQ(EventsOf(item).size(), 1u);
}

TEST_F(LootAllocation, TheReleaseTellsEveryOtherLivingPlayerWithAClient) {
    Unit* chosen = Player("Alice", town_);
    Unit* bob = Player("Bob", town_);
    Unit* carol = Player("Carol", near_);
    Player("Dan", near_, kPlayerModeDead);
    Player("Erin", far_);
    Unit* clientless = Player("Frank", near_);
    // Frank has no client, so the release skips him even though he is living and nearby.
    PlayerDataOf(clientless)->client = nullptr;
    Unit* item = world().AddItem("axe ", 0, 4);
    world().Place(item, town_, 5040, 5040);
    item->mode = kItemModeOnGround;
    // The item starts allocated to Alice, as a drop would leave it.
    ItemDataOf(item)->allocatedTo = chosen->unitId;

    ReleaseLootAllocation(game_, item, 0, 0, 0);

    EXPECT_EQ(ItemDataOf(item)->allocatedTo, 0);
    std::vector<Words> expected;
    // Alice is the owner, Dan is dead, Erin is too far away, and Frank has no client, so only Bob
    // and Carol are told. Each mark carries the client, the item, then 3, 0, 0.
    for (Unit* told : {bob, carol}) expected.push_back({ToWord(PlayerDataOf(told)->client), ToWord(item), 3, 0, 0});
    std::vector<Words> marks = Marks();
    // Both lists are sorted because the order in which clients are told is not asserted.
    std::sort(marks.begin(), marks.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(marks, expected) << "the flag word stays 0: the allocation is already cleared";
}

TEST_F(LootAllocation, TheReleaseLeavesAloneWhatItDoesNotConcern) {
    Player("Bob", town_);
    Unit* pickedUp = world().AddItem("axe ", 0, 4);
    world().Place(pickedUp, town_, 5040, 5040);
    // Mode 1 is not on the ground. The owner is still cleared, but no client is told.
    pickedUp->mode = 1;
    ItemDataOf(pickedUp)->allocatedTo = 55;
    ReleaseLootAllocation(game_, pickedUp, 0, 0, 0);
    EXPECT_EQ(ItemDataOf(pickedUp)->allocatedTo, 0) << "released, silently";

    // An item that was never allocated stays at 0.
    Unit* free = world().AddItem("axe ", 0, 4);
    world().Place(free, town_, 5040, 5040);
    free->mode = kItemModeOnGround;
    ReleaseLootAllocation(game_, free, 0, 0, 0);
    EXPECT_EQ(ItemDataOf(free)->allocatedTo, 0);

    // A monster's type data is not an item's: its word at +0x7C is not touched.
    // The host's monster data ends before +0x7C, so the wolf's is given an item
    // data's size here: the word then exists to be watched, inside its block.
    Unit* wolf = world().AddMonster(7);
    // Copies the monster's data into a block the size of item data, then plants 55 in the word at
    // +0x7C.
    auto* typeData = world().Allocate<uint8_t>(kItemDataSize);
    std::memcpy(typeData, wolf->typeData, kMonsterDataSize);
    wolf->typeData = typeData;
    static_assert(kMonsterDataSize <= 0x7C && 0x7C + 4 <= kItemDataSize);
    auto* word = reinterpret_cast<int32_t*>(typeData + 0x7C);
    *word = 55;
    ReleaseLootAllocation(game_, wolf, 0, 0, 0);
    EXPECT_EQ(*word, 55);
    // A null unit must return without touching anything.
    ReleaseLootAllocation(game_, nullptr, 0, 0, 0);

    // Bob is alive in town_, yet none of these releases told him or anyone else.
    EXPECT_TRUE(Marks().empty());
}

}   // namespace
}   // namespace mrvn
