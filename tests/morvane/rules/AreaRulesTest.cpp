// The area rules of units: the rule list of state 198 filled from a table
// (damage conversions, life, stats with their parameters), town-area stats,
// resistance caps and the party bonus; the monster rule after the host's
// creation and the player rule after the host's level change.
#include "morvane/rules/AreaRules.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/rules/AreaModifiers.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;
using Strings = std::vector<std::string>;

// One row handed to Table(): parameter, kind and value.
struct Entry {
    uint16_t parameter, kind;
    int32_t value;
};

// A stat of the rule list: {stat, layer, value}.
struct ListStat {
    int32_t stat, layer, value;
};

// Fixture with 200 level records and the world's game; its helpers build tables, monsters and
// checks on the list held under kStateAreaRules.
class AreaRulesTest : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        world().MakeLevelRecords(200);
        game_ = world().game();
    }
    // A table in entries the game does not own (the rule reads what it is given).
    std::span<const AreaModifier> Table(const std::vector<Entry>& entries) {
        // Allocates one entry more than given in world memory, copies the rows in and returns a
        // span over exactly the given entries.
        auto* table = world().Allocate<AreaModifier>(sizeof(AreaModifier) * (entries.size() + 1));
        for (size_t i = 0; i < entries.size(); ++i) {
            table[i].parameter = entries[i].parameter;
            table[i].kind = entries[i].kind;
            table[i].value = entries[i].value;
        }
        return {table, entries.size()};
    }
    // A monster of the given class with base stats 21 = 10, 22 = 20 and 7 = 1000, the values the
    // expectations below are computed from.
    Unit* Monster(int32_t classId = 700) {
        Unit* monster = world().AddMonster(classId);
        world().SetBaseStat(monster, 21, 10);
        world().SetBaseStat(monster, 22, 20);
        world().SetBaseStat(monster, 7, 1000);
        return monster;
    }
    // Fails the test unless the unit holds a list for kStateAreaRules, then checks each stat at
    // its layer in that list.
    void ExpectListHolds(Unit* unit, const std::vector<ListStat>& stats) {
        StatList* list = world().ListByState(unit, kStateAreaRules);
        ASSERT_NE(list, nullptr);
        for (const ListStat& s : stats)
            EXPECT_EQ(world().ListStat(list, s.stat, s.layer), s.value) << "stat " << s.stat << " layer " << s.layer;
    }
    // The stats handed to the host's list routine, in order.
    std::vector<int32_t> AddedStats() {
        // Argument 1 of each recorded D2COMMON_AddStatListStat call, in call order.
        std::vector<int32_t> stats;
        for (const Words& call : world().Calls(acc::D2COMMON_AddStatListStat).calls())
            stats.push_back(static_cast<int32_t>(call[1]));
        return stats;
    }

    GameInstance* game_ = nullptr;
};

TEST_F(AreaRulesTest, ConversionsTurnAShareOfTheDamageIntoElements) {
    struct Case {
        const char* name;
        Entry entry;
        std::vector<ListStat> stats;
    };
    // A conversion of value v puts v percent of stats 21 (10) and 22 (20) in the element's pair of
    // stats: fire at 50 gives 5 and 10, at 15 gives 1.5 and 3 truncated to 1 and 3, and at 5 the
    // 0.5 truncates to 0 and is raised to 1; cold and poison add a third stat whose length is the
    // parameter, or 25 and 125 when it is 0.
    const Case cases[] = {
        {"fire", {0, 434, 50}, {{48, 0, 5}, {49, 0, 10}}},
        {"lightning", {0, 432, 50}, {{50, 0, 5}, {51, 0, 10}}},
        {"magic", {0, 436, 30}, {{52, 0, 3}, {53, 0, 6}}},
        {"cold, its length 25 for a parameter of 0", {0, 433, 50}, {{54, 0, 5}, {55, 0, 10}, {56, 0, 25}}},
        {"cold with a length", {40, 433, 50}, {{54, 0, 5}, {55, 0, 10}, {56, 0, 40}, {56, 40, 0}}},
        {"poison, its length 125", {0, 435, 100}, {{57, 0, 10}, {58, 0, 20}, {59, 0, 125}}},
        {"a share truncated", {0, 434, 15}, {{48, 0, 1}, {49, 0, 3}}},
        {"no minimum left: 1", {0, 434, 5}, {{48, 0, 1}, {49, 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Unit* monster = Monster();
        // A result of 1 means a rules list was made and attached to the monster.
        ASSERT_EQ(ApplyAreaRulesToUnit(game_, monster, Table({c.entry}), 150), 1);
        ExpectListHolds(monster, c.stats);
        EXPECT_EQ(world().StatOf(monster, 21), 10) << "the physical damage stays";
        EXPECT_EQ(world().StatOf(monster, 22), 20);
    }
}

TEST_F(AreaRulesTest, HeldMaximaAndLengthsFollowTheTableInTheOrderMade) {
    Unit* monster = Monster();
    ApplyAreaRulesToUnit(game_, monster, Table({{0, 434, 50}, {0, 39, 10}, {0, 433, 50}, {2, 83, 1}}), 150);
    // The first stat of each entry is added in table order (48, 39, 54, 83), and the second and
    // third stats of the conversions follow in the same order (49, 55, 56).
    EXPECT_EQ(AddedStats(), (std::vector<int32_t>{48, 39, 54, 83, 49, 55, 56}));
}

TEST_F(AreaRulesTest, TableStatsKeepTheirParametersAsLayers) {
    Unit* monster = Monster();
    // The two stat 107 entries with parameter 7 add up to 5 at layer 7, layer 9 holds 4 and layer
    // 0 holds nothing; kind 83 at value 0 is stored as 1, and kind 39 keeps its negative value.
    ApplyAreaRulesToUnit(game_, monster, Table({{7, 107, 3}, {9, 107, 4}, {7, 107, 2}, {0, 83, 0}, {0, 39, -20}}), 150);
    ExpectListHolds(monster, {{107, 7, 5}, {107, 9, 4}, {107, 0, 0}, {83, 0, 1}, {39, 0, -20}});
}

TEST_F(AreaRulesTest, KindSeventySixRaisesAMonstersLifeAndIsAStatForPlayers) {
    struct Case {
        const char* name;
        int32_t life, value, expected;
    };
    // For a monster the new stat 7 is life + life x value / 100: 1000 at 50 gives 1500, 1099 at
    // 100 gives 2099, a sum above INT32_MAX saturates, and -200 gives 1000 - 2000 = -1000.
    const Case cases[] = {
        {"half again", 1000, 50, 1500},
        {"a hundredth counted whole", 1099, 100, 2099},
        {"saturating", 2000000000, 100, INT32_MAX},
        {"a negative value", 1000, -200, -1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Unit* monster = Monster();
        world().SetBaseStat(monster, 7, c.life);
        ApplyAreaRulesToUnit(game_, monster, Table({{0, 76, c.value}}), 150);
        EXPECT_EQ(world().StatOf(monster, 7), c.expected);
        // The monster's list holds 432 = 1 and nothing in stat 76, because the change went into
        // stat 7 itself.
        ExpectListHolds(monster, {{432, 0, 1}, {76, 0, 0}});
    }
    Unit* alice = world().AddPlayer("Alice");
    world().SetBaseStat(alice, 7, 1000);
    ApplyAreaRulesToUnit(game_, alice, Table({{0, 76, 50}}), 150);
    EXPECT_EQ(world().StatOf(alice, 7), 1000) << "the list's stat 76 is all";
    // For a player, stat 7 is left alone, the value goes into the list's stat 76, and 432 stays 0.
    ExpectListHolds(alice, {{76, 0, 50}, {432, 0, 0}});
}

TEST_F(AreaRulesTest, TownAreaStatsByDifficultyAndLevel166ForPlayers) {
    // Nine pet-type records, one for each of the nine pet list heads each player gets below.
    world().MakePetTypeRecords(9);
    // D2GAME_Off97420 is replaced by a lambda returning 0, and its call log counts the dismissals.
    auto& dismiss = MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off97420,
                                          [](GameInstance*, Unit*, PetListHead*, int32_t, int32_t) { return 0; });
    struct Case {
        const char* name;
        int32_t level;
        uint8_t difficulty;
        bool player;
        std::vector<ListStat> stats;
        size_t dismissals;
    };
    // Levels 157 and 159 are town areas: monsters get 443 and 481 at -4 and 491 at 1, plus 25 in
    // 492 on difficulty 0 or in 482 otherwise; in 166 a monster gets only 482 = 25; players get
    // 492 = 25 and lose pets of eight types, and in 166 they also get 27 = 400, 7 = 102400 and 9 =
    // 51200; level 150 gives none of these.
    const Case cases[] = {
        {"normal", 157, 0, false, {{443, 0, -4}, {481, 0, -4}, {491, 0, 1}, {492, 0, 25}, {482, 0, 0}}, 0},
        {"nightmare", 159, 1, false, {{443, 0, -4}, {481, 0, -4}, {491, 0, 1}, {482, 0, 25}, {492, 0, 0}}, 0},
        {"a monster in 166", 166, 2, false, {{482, 0, 25}, {27, 0, 0}, {7, 0, 0}}, 0},
        {"a player in 157", 157, 0, true, {{492, 0, 25}, {27, 0, 0}}, 8},
        {"a player in 166", 166, 0, true, {{492, 0, 25}, {27, 0, 400}, {7, 0, 102400}, {9, 0, 51200}}, 8},
        {"no town area", 150, 1, true, {{443, 0, 0}, {482, 0, 0}, {27, 0, 0}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dismiss.clear();
        game_->difficulty = c.difficulty;
        Unit* unit = c.player ? world().AddPlayer("Alice") : Monster();
        if (c.player) {
            // The player is given mode 1 and nine pet list heads, one for each pet type record.
            unit->mode = 1;
            PlayerDataOf(unit)->petLists = world().Allocate<PetListHead>(sizeof(PetListHead) * 9);
        }
        // With an empty table only the level-driven stats are added, yet a list is still attached
        // and the result is 1.
        ASSERT_EQ(ApplyAreaRulesToUnit(game_, unit, {}, c.level), 1);
        ExpectListHolds(unit, c.stats);
        EXPECT_EQ(dismiss.calls().size(), c.dismissals) << "pets of every type but 3";
    }
}

TEST_F(AreaRulesTest, ResistanceCapsOfTheLevelsFirstKindTenEntry) {
    struct Case {
        const char* name;
        std::vector<Entry> tableC;
        int32_t level;
        std::vector<ListStat> stats;   // the monster holds 39 = 75, 43 = 30, 41 = 40, 45 = 41, 36 = 50, 37 = 0
    };
    // The first kind 10 entry whose value is the unit's level supplies the cap in its parameter;
    // with cap 40, stat 39 at 75, stat 45 at 41 and stat 36 at 50 are each brought down to 40 by
    // -35, -1 and -10, and an entry for another level or a later one for the same level is passed
    // over.
    const Case cases[] = {
        {"cap 40 in level 150",
         {{40, 10, 150}},
         150,
         {{39, 0, -35}, {43, 0, -25}, {41, 0, -25}, {45, 0, -1}, {36, 0, -10}, {37, 0, -15}}},
        {"an entry for another level first",
         {{0, 5, 1}, {70, 10, 151}, {40, 10, 150}, {10, 10, 150}},
         150,
         {{39, 0, -35}, {43, 0, -25}, {36, 0, -10}}},
        {"a cap of 0", {{0, 10, 150}}, 150, {{39, 0, 0}, {37, 0, 0}}},
        {"another level", {{40, 10, 150}}, 149, {{39, 0, 0}, {37, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game_->modifierCountC = 0;
        for (const Entry& e : c.tableC) AppendAreaModifier(game_, AreaModifierTable::C, e.parameter, e.kind, e.value);
        Unit* monster = Monster();
        // Base resistances the expected list values are computed from.
        const std::pair<int32_t, int32_t> resistances[] = {{39, 75}, {43, 30}, {41, 40}, {45, 41}, {36, 50}, {37, 0}};
        for (const auto& [stat, value] : resistances) world().SetBaseStat(monster, stat, value);
        ApplyAreaRulesToUnit(game_, monster, {}, c.level);
        ExpectListHolds(monster, c.stats);
    }
    Unit* alice = world().AddPlayer("Alice");
    world().SetBaseStat(alice, 39, 75);
    ApplyAreaRulesToUnit(game_, alice, {}, 150);
    // A player in the same level gets no cap reduction in its list.
    ExpectListHolds(alice, {{39, 0, 0}});
}

// With partyLevelBonus 5, class 789 gets 127 = 20 and 40 in the other six stats, and stat 7
// becomes 2 x 1000 + 5 x 100 = 2500.
TEST_F(AreaRulesTest, PartyBonusStrengthensTheSpecialClassesOnly) {
    game_->partyLevelBonus = 5;
    Unit* strong = Monster(789);
    ApplyAreaRulesToUnit(game_, strong, {}, 150);
    ExpectListHolds(strong,
                    {{127, 0, 20}, {142, 0, 40}, {148, 0, 40}, {144, 0, 40}, {146, 0, 40}, {425, 0, 40}, {110, 0, 40}});
    EXPECT_EQ(world().StatOf(strong, 7), 2 * 1000 + 5 * 100);

    Unit* huge = Monster(1141);
    world().SetBaseStat(huge, 7, 1500000000);
    ApplyAreaRulesToUnit(game_, huge, {}, 150);
    // Class 1141 is strengthened too, and 1.5e9 doubled saturates at INT32_MAX.
    EXPECT_EQ(world().StatOf(huge, 7), INT32_MAX);

    Unit* plain = Monster(788);
    ApplyAreaRulesToUnit(game_, plain, {}, 150);
    // Class 788 gets no bonus stats, and its stat 7 stays at 1000.
    ExpectListHolds(plain, {{127, 0, 0}, {110, 0, 0}});
    EXPECT_EQ(world().StatOf(plain, 7), 1000);

    game_->partyLevelBonus = 0;
    Unit* noBonus = Monster(789);
    ApplyAreaRulesToUnit(game_, noBonus, {}, 150);
    // A bonus of 0 leaves stat 7 of class 789 unchanged.
    EXPECT_EQ(world().StatOf(noBonus, 7), 1000);
}

TEST_F(AreaRulesTest, OneListPerUnitAttachedAsTheHostsStateList) {
    Unit* monster = Monster();
    ASSERT_EQ(ApplyAreaRulesToUnit(game_, monster, Table({{0, 39, 10}}), 150), 1);
    StatList* list = world().ListByState(monster, kStateAreaRules);
    ASSERT_NE(list, nullptr);
    // The list is made with flag 8 from the world's pool for the monster's type and unit id, and
    // its callback is set to the bound address of D2GAME_Off9F7A0.
    EXPECT_EQ(list->flags, 8u);
    EXPECT_EQ(world().Calls(acc::D2COMMON_AllocStatList).last(),
              (Words{ToWord(world().pool()), 8, 0, kUnitMonster, static_cast<uint32_t>(monster->unitId)}));
    EXPECT_EQ(world().Calls(acc::D2COMMON_SetStatListCallback).last(),
              (Words{ToWord(list), BoundAddress(acc::D2GAME_Off9F7A0)}));
    // The unit is refreshed before state 198 is set on it.
    EXPECT_EQ(world().UnitLog(monster), (Strings{"RefreshUnit", "SetUnitState 198 1"}));

    EXPECT_EQ(ApplyAreaRulesToUnit(game_, monster, Table({{0, 39, 10}}), 150), 0) << "a second list is refused";
    // A second call allocates nothing, and the first list still holds 39 = 10 rather than 20.
    EXPECT_EQ(world().Calls(acc::D2COMMON_AllocStatList).calls().size(), 1u);
    EXPECT_EQ(world().ListStat(list, 39), 10);

    // When the allocator returns null the call returns 0, and kind 76 is not applied to stat 7
    // either.
    MRVN_STAND_IN(world(), D2COMMON_AllocStatList,
                  [](void*, uint32_t, uint32_t, int32_t, int32_t) -> StatList* { return nullptr; });
    Unit* other = Monster();
    EXPECT_EQ(ApplyAreaRulesToUnit(game_, other, Table({{0, 76, 50}}), 150), 0);
    EXPECT_EQ(world().StatOf(other, 7), 1000) << "no rules without a list";
    // A null game or a null unit gives 0.
    EXPECT_EQ(ApplyAreaRulesToUnit(nullptr, other, {}, 150), 0);
    EXPECT_EQ(ApplyAreaRulesToUnit(game_, nullptr, {}, 150), 0);
}

class MonsterAreaRuleTest : public AreaRulesTest {
protected:
    // Table A gets 39 = 10, so stat 39 shows whether a spawned monster received table A.
    void SetUp() override {
        AreaRulesTest::SetUp();
        AppendAreaModifier(game_, AreaModifierTable::A, 0, 39, 10);
    }
    // Calls SpawnMonsterWithAreaRules at five cells into the room's rectangle with the fixed
    // arguments 1, 1 and 0, and casts the returned word to a Unit pointer.
    Unit* Spawn(int32_t type, Room* room, MonsterSpawnRecord* spawn) {
        return reinterpret_cast<Unit*>(
            SpawnMonsterWithAreaRules(type, 700, room->rectX + 5, room->rectY + 5, game_, room, 1, 1, 0, spawn));
    }
};

TEST_F(MonsterAreaRuleTest, MonstersOfMapLevelsGetTableA) {
    auto* spawn = world().Allocate<MonsterSpawnRecord>();
    struct Case {
        const char* name;
        int32_t level, type;
        uint16_t spawnFlags;
        bool list;
        int32_t stat39;
    };
    // Monsters in levels 138 to 191 get a list holding table A; spawn flags 66 still give a list
    // but without table A's entries, while flags 0x40 change nothing; levels 137 and 192 and
    // objects get no list.
    const Case cases[] = {
        {"first map level", 138, kUnitMonster, 0, true, 10},
        {"last map level", 191, kUnitMonster, 0x40, true, 10},
        {"spawn record 66: a list without the table", 150, kUnitMonster, 66, true, 0},
        {"below the map levels", 137, kUnitMonster, 0, false, 0},
        {"above them", 192, kUnitMonster, 0, false, 0},
        {"an object", 150, kUnitObject, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spawn->flags = c.spawnFlags;
        Room* room = world().AddRoom(c.level, 1000 * c.level, 0, 50, 50);
        Unit* unit = Spawn(c.type, room, spawn);
        ASSERT_NE(unit, nullptr);
        // The unit returned is the one the host's creation routine made last.
        EXPECT_EQ(world().created().back().unit, unit);
        // All nine arguments reach D2GAME_OffE1D90 unchanged.
        EXPECT_EQ(world().Calls(acc::D2GAME_OffE1D90).last(),
                  (Words{static_cast<uint32_t>(c.type), 700, static_cast<uint32_t>(room->rectX + 5),
                         static_cast<uint32_t>(room->rectY + 5), ToWord(game_), ToWord(room), 1, 1, 0}));
        StatList* list = world().ListByState(unit, kStateAreaRules);
        EXPECT_EQ(list != nullptr, c.list);
        EXPECT_EQ(world().StatOf(unit, 39), c.stat39);
    }
    Room* room = world().AddRoom(150, 500, 500, 50, 50);
    EXPECT_EQ(world().ListStat(world().ListByState(Spawn(kUnitMonster, room, nullptr), kStateAreaRules), 39), 10)
        << "without a spawn record: table A";
    // When the host's creation routine returns null, the spawn returns null too.
    MRVN_STAND_IN(world(), D2GAME_OffE1D90,
                  [](int32_t, int32_t, int32_t, int32_t, GameInstance*, Room*, int32_t, int32_t, int32_t) -> Unit* {
                      return nullptr;
                  });
    EXPECT_EQ(Spawn(kUnitMonster, room, spawn), nullptr);
}

TEST_F(MonsterAreaRuleTest, ASpawnAllocatesNothingOfItsOwn) {
    Room* room = world().AddRoom(150, 500, 500, 50, 50);
    game_->partyLevelBonus = 2;
    AppendAreaModifier(game_, AreaModifierTable::A, 0, 434, 50);
    AppendAreaModifier(game_, AreaModifierTable::A, 0, 76, 50);
    AppendAreaModifier(game_, AreaModifierTable::C, 40, 10, 150);
    Spawn(kUnitMonster, room, nullptr);   // binds the thunks
    // The call log is cleared so that only the second spawn is counted.
    world().ClearCalls();
    {
        testing::AllocationScope scope;
        // The second spawn, with a conversion, kind 76, a resistance cap and a party bonus all
        // active, must allocate nothing on the heap inside the scope.
        Spawn(kUnitMonster, room, nullptr);
        EXPECT_EQ(scope.count(), 0u);
    }
    // The second spawn attaches exactly one list.
    EXPECT_EQ(world().Calls(acc::D2COMMON_AttachStatList).calls().size(), 1u);
}

class PlayerAreaRuleTest : public AreaRulesTest {
protected:
    void SetUp() override {
        AreaRulesTest::SetUp();
        // Object class 119 is registered under the name Waypoint.
        world().AddObjectRecord(119, u"Waypoint");
        AppendAreaModifier(game_, AreaModifierTable::B, 0, 0, 15);   // strength
        alice_ = world().AddPlayer("Alice");
        // Two map-level rooms, 150 and 151, and a room in level 1 to leave them for.
        map_ = world().AddRoom(150, 1000, 1000, 100, 100);
        nextMap_ = world().AddRoom(151, 2000, 1000, 100, 100);
        town_ = world().AddRoom(1, 5000, 5000, 100, 100);
    }
    // The host's call: its eax, the player, the game; the host routine's answer.
    uint32_t Change(Unit* unit) { return HandlePlayerLevelChange(0xA1A1, unit, game_); }
    // Adds an object of the class and places it ten cells into the room's rectangle.
    Unit* ObjectIn(Room* room, int32_t classId) {
        Unit* object = world().AddObject(classId);
        world().Place(object, room, room->rectX + 10, room->rectY + 10);
        return object;
    }

    Unit* alice_ = nullptr;
    Room* map_ = nullptr;
    Room* nextMap_ = nullptr;
    Room* town_ = nullptr;
};

TEST_F(PlayerAreaRuleTest, EnteringAMapLevelAttachesTableBAndRemovesTheRoomsWaypoints) {
    std::vector<bool> listWhenHostRan;
    // The host routine records whether Alice already had the rules list when it ran, and returns
    // 0x77, which Change must pass back.
    auto& host = MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffE1610, [&](uint32_t, Unit*, GameInstance*) -> uint32_t {
        listWhenHostRan.push_back(world().ListByState(alice_, kStateAreaRules) != nullptr);
        return 0x77;
    });
    // Classes 119 and 402 are treated as waypoints here, while class 100 is not.
    Unit* first = ObjectIn(map_, 119);
    Unit* second = ObjectIn(map_, 402);
    ObjectIn(map_, 100);   // not of a waypoint class
    Unit* elsewhere = ObjectIn(nextMap_, 119);
    world().Place(alice_, map_, 1050, 1050);
    EXPECT_EQ(Change(alice_), 0x77u);
    EXPECT_EQ(host.last(), (Words{0xA1A1, ToWord(alice_), ToWord(game_)}));
    EXPECT_EQ(PlayerDataOf(alice_)->lastLevelId, 150);
    StatList* list = world().ListByState(alice_, kStateAreaRules);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(world().ListStat(list, 0), 15);
    EXPECT_EQ(listWhenHostRan, std::vector<bool>{false}) << "the host's routine runs first";
    // Both waypoints in Alice's room are removed, once each; the one in the next map level's room
    // is not.
    EXPECT_EQ(std::set<Unit*>(world().removed().begin(), world().removed().end()), (std::set<Unit*>{first, second}));
    EXPECT_EQ(world().removed().size(), 2u);

    // On to the next map level: the first list stays and nothing is removed there.
    world().Place(alice_, nextMap_, 2050, 1050);
    Change(alice_);
    EXPECT_EQ(PlayerDataOf(alice_)->lastLevelId, 151);
    // The list attached in level 150 is kept on moving to 151 rather than replaced.
    EXPECT_EQ(world().ListByState(alice_, kStateAreaRules), list);
    EXPECT_EQ(world().removed().size(), 2u);
    // The second change removes nothing, so the waypoint already in the next room stays there.
    EXPECT_EQ(elsewhere->path->room, nextMap_);
}

TEST_F(PlayerAreaRuleTest, LeavingToTownFreesBothRuleListsAndClearsTheMark) {
    world().Place(alice_, map_, 1050, 1050);
    Change(alice_);
    StatList* rules = world().ListByState(alice_, kStateAreaRules);
    // A second list under state 212 and the protected-area flag set up what leaving must undo.
    StatList* second = world().NewStatList(8, 212, 0, kUnitPlayer, alice_->unitId);
    world().Attach(alice_, second);
    world().SetState(alice_, 212, true);
    PlayerDataOf(alice_)->inProtectedArea = 1;

    world().Place(alice_, town_, 5050, 5050);
    world().ClearCalls();
    const size_t logBefore = world().UnitLog(alice_).size();
    Change(alice_);
    EXPECT_EQ(PlayerDataOf(alice_)->lastLevelId, 1);
    EXPECT_EQ(PlayerDataOf(alice_)->inProtectedArea, 0);
    const Strings& log = world().UnitLog(alice_);
    // The 212 list is freed and its state cleared before the 198 list is freed, with a refresh
    // after each.
    EXPECT_EQ(Strings(log.begin() + static_cast<ptrdiff_t>(logBefore), log.end()),
              (Strings{"FreeStatList 212", "SetUnitState 212 0", "RefreshUnit", "FreeStatList 198", "RefreshUnit"}));
    EXPECT_EQ(world().freedLists(), (std::vector<StatList*>{second, rules}));
    EXPECT_EQ(world().ListByState(alice_, kStateAreaRules), nullptr);

    // Back into a map level: a new list.
    world().Place(alice_, map_, 1050, 1050);
    // Re-entering a map level after the lists were freed attaches a fresh list.
    Change(alice_);
    EXPECT_NE(world().ListByState(alice_, kStateAreaRules), nullptr);
}

TEST_F(PlayerAreaRuleTest, SpecialAreasCountTheSameLevelDoesNothingAndOthersOnlyRunTheHost) {
    // These levels lie outside 138 to 191, yet each still gets a rules list.
    for (int32_t level : {136, 137, 161, 162, 163, 185}) {
        SCOPED_TRACE(level);
        Unit* bob = world().AddPlayer("Bob");
        world().Place(bob, world().AddRoom(level, 100 * level, 0, 50, 50), 100 * level + 5, 5);
        Change(bob);
        EXPECT_NE(world().ListByState(bob, kStateAreaRules), nullptr);
    }

    world().Place(alice_, map_, 1050, 1050);
    Change(alice_);
    world().ClearCalls();
    Change(alice_);
    // A second change within the same level looks up no state list, but the host routine still
    // runs once.
    EXPECT_TRUE(world().Calls(acc::D2COMMON_GetStatListByState).calls().empty()) << "the same level again";
    EXPECT_EQ(world().Calls(acc::D2GAME_OffE1610).calls().size(), 1u);

    Unit* wolf = Monster();
    world().Place(wolf, map_, 1060, 1060);
    Unit* carol = world().AddPlayer("Carol");   // in no room
    world().ClearCalls();
    // A monster, a player in no room and a null unit each only run the host routine, whose result,
    // 1 here, is passed back, and no list is allocated.
    EXPECT_EQ(Change(wolf), 1u);
    EXPECT_EQ(Change(carol), 1u);
    EXPECT_EQ(HandlePlayerLevelChange(0, nullptr, game_), 1u);
    EXPECT_EQ(world().Calls(acc::D2GAME_OffE1610).calls().size(), 3u);
    EXPECT_TRUE(world().Calls(acc::D2COMMON_AllocStatList).calls().empty());
}

}   // namespace
}   // namespace mrvn
