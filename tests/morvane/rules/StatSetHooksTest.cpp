// The rules applied where the host sets or adds a stat, on the simulated
// world: what reaches the host's routines, and what is answered instead.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/rules/StatRules.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

// Casts a signed value to the unsigned word that call records hold, e.g. -4 becomes 0xFFFFFFFC.
uint32_t Word(int32_t value) { return static_cast<uint32_t>(value); }

// Fixture that adds 600 stat cost records to the world.
class StatSetHooks : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        costs_ = world().MakeItemStatCostRecords(600);
    }
    ItemStatCostRecord* costs_ = nullptr;
};

// Five sixths truncates toward zero, except that a positive value never drops below 1. For
// example, 7 gives 35 / 6 = 5, and 1 would give 0 but stays 1, while -1 gives 0 and -7 gives -5.
// The extremes show the product is formed without 32-bit overflow: INT32_MAX gives 1789569705.
TEST_F(StatSetHooks, FiveSixthsOfPositiveValuesStaysAtLeastOne) {
    const std::pair<int32_t, int32_t> cases[] = {
        {7, 5},
        {6, 5},
        {12, 10},
        {1, 1},
        {0, 0},
        {-1, 0},
        {-6, -5},
        {-7, -5},
        {INT32_MAX, 1789569705},
        {INT32_MIN, -1789569706},
    };
    Unit* monster = world().AddMonster(3);
    StatList* list = world().NewStatList();
    for (auto [value, expected] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(FiveSixths(value), expected);
        world().ClearCalls();
        // Both hooks hand the reduced value to the host routine with stat and layer unchanged.
        MrvnEdge_AddStatFiveSixthsHook(list, 31, value, 2);
        MrvnEdge_SetStatFiveSixthsHook(monster, 31, value, 2);
        EXPECT_EQ(world().Calls(acc::D2COMMON_AddStatListStat).last(), (Words{ToWord(list), 31, Word(expected), 2}));
        EXPECT_EQ(world().Calls(acc::D2COMMON_SetUnitStat).last(), (Words{ToWord(monster), 31, Word(expected), 2}));
    }
}

// On a curse list the owner's stat 504 reduces the change by that percentage, with 90 giving the
// same -25 as 75: -100 keeps -50 at 50 and -90 at 10. Under state 60, a drop of stat 105 is then
// limited to the owner's current stat 105, so the stat ends no lower than 0.
TEST_F(StatSetHooks, CurseResistanceAndTheState60Floor) {
    std::set<int32_t> curses = {40, 60};
    // Ord10033 decides which states are curses; here only 40 and 60 are.
    MRVN_STAND_IN(world(), D2COMMON_Ord10033, [&](int32_t state) { return curses.count(state) ? 1 : 0; });
    struct Case {
        const char* what;
        int32_t state, stat, value;
        int32_t resistance;   // the owner's stat 504
        int32_t stat105;      // the owner's stat 105
        bool owned;
        int32_t expected;
    };
    // Trace: state 60, stat 105, value -100, resistance 50: resistance leaves -50, and with stat
    // 105 at 30 the floor cuts that to -30.
    const Case cases[] = {
        {"90 keeps a quarter", 40, 9, -100, 90, 0, true, -25},
        {"50 keeps half", 40, 9, -100, 50, 0, true, -50},
        {"75 keeps a quarter", 40, 9, -100, 75, 0, true, -25},
        {"10 keeps nine tenths", 40, 9, -100, 10, 0, true, -90},
        {"none keeps all", 40, 9, -100, 0, 0, true, -100},
        {"0 stays 0", 40, 9, 0, 90, 0, true, 0},
        {"not a curse", 41, 9, -100, 90, 0, true, -100},
        {"no owner", 40, 9, -100, 90, 0, false, -100},
        {"state 60 stops stat 105 at 0", 60, 105, -50, 0, 30, true, -30},
        {"state 60 after resistance", 60, 105, -100, 50, 30, true, -30},
        {"state 60 above 0 is kept", 60, 105, -20, 0, 30, true, -20},
        {"state 60 raising is kept", 60, 105, 10, 0, 30, true, 10},
        {"another stat is not floored", 60, 104, -50, 0, 30, true, -50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Unit* owner = world().AddPlayer("P");
        world().SetBaseStat(owner, 504, c.resistance);
        world().SetBaseStat(owner, 105, c.stat105);
        StatList* list = world().NewStatList(0, c.state);
        if (c.owned) list->ownerUnit = owner;
        world().ClearCalls();
        // The hook returns 1 in every case and hands the adjusted value on through SetStatListStat
        // with the same list, stat and layer.
        EXPECT_EQ(MrvnEdge_ApplyCurseResistanceHook(list, c.stat, c.value, 3), 1);
        EXPECT_EQ(world().Calls(acc::D2COMMON_SetStatListStat).last(),
                  (Words{ToWord(list), Word(c.stat), Word(c.expected), 3}));
    }
}

// In levels 157, 159 and 166 the unit's stat 77 is capped at 30, or at the stat-77 value of its
// state-205 list when it has one; level 100 keeps 45.
TEST_F(StatSetHooks, TownAreasCapAStatAt30OrTheValueOfState205) {
    struct Case {
        const char* what;
        int32_t level, value;
        int32_t capList;   // -1: no list of state 205
        int32_t expected;
    };
    const Case cases[] = {
        {"a town-area level caps at 30", 157, 45, -1, 30},
        {"or at the value of state 205's list", 166, 45, 12, 12},
        {"30 and below are kept", 159, 30, -1, 30},
        {"other levels keep the value", 100, 45, 12, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Unit* player = world().AddPlayer("P");
        world().Place(player, world().AddRoom(c.level), 10, 10);
        world().SetBaseStat(player, 77, c.value, 1);
        if (c.capList >= 0) {
            StatList* list = world().NewStatList(0, 205);
            world().SetListStat(list, 77, c.capList, 1);
            world().Attach(player, list);
            // Base is set to 45 - 12 = 33 so that base plus the list still total 45; the cap then
            // answers 12.
            world().SetBaseStat(player, 77, c.value - c.capList, 1);   // the unit's value stays c.value
        }
        EXPECT_EQ(MrvnEdge_CapStatInTownArea(player, 77, 1), c.expected);
    }
    // A null unit answers 0.
    EXPECT_EQ(MrvnEdge_CapStatInTownArea(nullptr, 77, 1), 0);
}

// SetUnitStat for stat 6 is skipped when both the new value and the current life are at least (100
// - stat 488) percent of maximum life. With 20 the floor is 80 of 100, so 80 and 80 skip, while 79
// on either side sets.
TEST_F(StatSetHooks, LifeIsNotSetWhileNewAndCurrentStayAboveTheFloor) {
    struct Case {
        const char* what;
        int32_t stat, value, life, maximum, floorPercent;
        bool set;
    };
    // With stat 488 at 0 the floor is the full maximum; with a maximum of 0 taken as 1 and stat
    // 488 at 50, values 2 and 1 both clear the floor.
    const Case cases[] = {
        {"both above 80 %", 6, 90, 85, 100, 20, false},
        {"both at 80 %", 6, 80, 80, 100, 20, false},
        {"new life below", 6, 79, 85, 100, 20, true},
        {"current life below", 6, 90, 79, 100, 20, true},
        {"no floor stat: only full life is kept", 6, 100, 100, 100, 0, false},
        {"no floor stat", 6, 99, 100, 100, 0, true},
        {"maximum 0 counts as 1", 6, 2, 1, 0, 50, false},
        {"another stat", 7, 90, 85, 100, 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Unit* player = world().AddPlayer("P");
        world().SetBaseStat(player, 6, c.life);
        world().SetBaseStat(player, 7, c.maximum);
        world().SetBaseStat(player, 488, c.floorPercent);
        world().ClearCalls();
        MrvnEdge_SetLifeWithFloorHook(player, c.stat, c.value, 0);
        // Exactly one call when the value goes on, none otherwise.
        EXPECT_EQ(world().Calls(acc::D2COMMON_SetUnitStat).calls().size(), c.set ? 1u : 0u);
        if (c.set) {
            EXPECT_EQ(world().Calls(acc::D2COMMON_SetUnitStat).last(),
                      (Words{ToWord(player), Word(c.stat), Word(c.value), 0}));
        }
    }
}

// The source-skill set, the unit-list add, the forward and the client's grant record each hand
// values to host routines after their own null and value checks.
TEST_F(StatSetHooks, SetsAndAddsHandedOnWithTheirChecks) {
    MRVN_STAND_IN(world(), D2COMMON_Ord10245, [](StatList*, int32_t, int32_t, int32_t) { return 7; });
    auto& forward = world().Calls(acc::D2COMMON_Ord10245);
    Unit* monster = world().AddMonster(3);
    StatList* list = world().NewStatList();

    // The source skill goes in stat 351 first.
    EXPECT_EQ(::SetStatWithSourceSkill(list, 12, 40, 2, 88), 1u);
    // Stat 351 is set at layer 0 before the stat itself is set at its own layer 2.
    EXPECT_EQ(world().Calls(acc::D2COMMON_SetStatListStat).calls(),
              (std::vector<Words>{{ToWord(list), 351, 88, 0}, {ToWord(list), 12, 40, 2}}));
    // With a null list nothing is set and 0 is returned.
    EXPECT_EQ(::SetStatWithSourceSkill(nullptr, 12, 40, 2, 88), 0u);

    // The add goes to the unit's own stat list with the other arguments unchanged.
    EXPECT_EQ(MrvnEdge_AddStatToUnitListHook(monster, 12, 5, 1), 1);
    EXPECT_EQ(world().Calls(acc::D2COMMON_AddStatListStat).last(), (Words{ToWord(monster->statList), 12, 5, 1}));
    EXPECT_EQ(MrvnEdge_AddStatToUnitListHook(nullptr, 12, 5, 1), 0);

    struct Forward {
        Unit* unit;
        int32_t stat, value;
        bool handed;
    };
    Unit* bare = world().AddMonster(3);
    bare->statList = nullptr;
    // Forwarded: stat 12 with value 5, and stat 0 with a negative value. Not forwarded: stat -1,
    // value 0, a unit without a stat list, and a null unit.
    const Forward forwards[] = {
        {monster, 12, 5, true},  {monster, 0, -5, true}, {monster, -1, 5, false},
        {monster, 12, 0, false}, {bare, 12, 5, false},   {nullptr, 12, 5, false},
    };
    for (const Forward& f : forwards) {
        forward.clear();
        EXPECT_EQ(::ForwardStatListCall(f.unit, Word(f.stat), Word(f.value), 4), f.handed ? 7u : 0u);
        ASSERT_EQ(forward.calls().size(), f.handed ? 1u : 0u) << f.stat << " " << f.value;
        if (f.handed) {
            EXPECT_EQ(forward.last(), (Words{ToWord(monster->statList), Word(f.stat), Word(f.value), 4}));
        }
    }

    // The client's record of stats: each entry {layer, stat, value} in order.
    forward.clear();
    StatGrant grants[3] = {};
    grants[0].layer = 1, grants[0].statId = 20, grants[0].value = 300;
    grants[1].layer = 0, grants[1].statId = 21, grants[1].value = -4;
    grants[2].layer = 9, grants[2].statId = 22, grants[2].value = 1;
    auto* record = world().Allocate<StatGrantRecord>(0x30);
    record->grants = grants;
    // grantCount is 2, so the third grant is never read.
    record->grantCount = 2;
    MrvnEdge_ApplyListedStatsHook(list, record);
    // Each grant becomes one call (list, statId, value, layer).
    EXPECT_EQ(forward.calls(), (std::vector<Words>{{ToWord(list), 20, 300, 1}, {ToWord(list), 21, Word(-4), 0}}));
    // A null record makes no calls.
    MrvnEdge_ApplyListedStatsHook(list, nullptr);
    EXPECT_EQ(forward.calls().size(), 2u);
}

// ---- the host's set-stat step ------------------------------------------------------------

class StatValueSet : public StatSetHooks {
protected:
    // Off39CE0 answers value + 1000, so a set of 25 that passes through returns 1025; the two
    // bridged routines answer 0 and Ord10225 answers 1.
    void SetUp() override {
        StatSetHooks::SetUp();
        MRVN_STAND_IN(world(), D2COMMON_Off39CE0, [](int32_t value, Unit*) { return value + 1000; });
        MRVN_STAND_IN_BRIDGED(world(), D2COMMON_Off38940,
                              [](int32_t, uint32_t, int32_t, Unit*, StatList*) { return 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_SendUnitStatUpdate,
                              [](Unit*, int32_t, ClientRecord*, int32_t, int32_t, int32_t) { return 0; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10225, [](Unit*) { return 1; });
    }
};

// For a player's main list the hook runs Off39CE0 and hands its result to Off38940 with key,
// original value, unit and list. It then sends a stat-484 update to the player's client for each
// worn item that shows it.
TEST_F(StatValueSet, HandsTheValueOnAndTellsTheClientAboutWornItems) {
    Unit* player = world().AddPlayer("P");
    auto worn = [&](uint8_t page, int32_t stat484) {
        Unit* item = world().AddItem("amu ");
        ItemDataOf(item)->storagePage = page;
        ItemDataOf(item)->bodyLocation = 2;
        world().SetBaseStat(item, 484, stat484);
        world().PutInInventory(player, item);
        return item;
    };
    // Pages 255 and 1 with body location 2 and a nonzero stat 484 both show; stat 484 at 0 does
    // not, and neither does the carried item with page 0 and body location 0.
    Unit* shows = worn(255, 1);
    Unit* showsToo = worn(1, 3);
    worn(255, 0);   // worn, does not show it
    Unit* carried = worn(0, 1);
    ItemDataOf(carried)->bodyLocation = 0;

    EXPECT_EQ(MrvnEdge_OnStatValueSetHook(player->statList, StatKey(0, 0), 25, player), 1025);
    EXPECT_EQ(world().Calls(acc::D2COMMON_Off39CE0).last(), (Words{25, ToWord(player)}));
    EXPECT_EQ(world().Calls(acc::D2COMMON_Off38940).last(),
              (Words{1025, StatKey(0, 0), 25, ToWord(player), ToWord(player->statList)}));
    const uint32_t client = ToWord(PlayerDataOf(player)->client);
    // Only the two showing items are reported, in the order they were added, each as (item, 0,
    // client, 1, 484, 3).
    EXPECT_EQ(world().Calls(acc::D2GAME_SendUnitStatUpdate).calls(),
              (std::vector<Words>{{ToWord(shows), 0, client, 1, 484, 3}, {ToWord(showsToo), 0, client, 1, 484, 3}}));

    // A monster's list, or a list that is not a unit's main list, tells nobody.
    world().ClearCalls();
    Unit* monster = world().AddMonster(1);
    EXPECT_EQ(MrvnEdge_OnStatValueSetHook(monster->statList, StatKey(0, 0), 5, monster), 1005);
    StatList* attached = world().NewStatList(0, 7, 0, kUnitPlayer, player->unitId);
    world().Attach(player, attached);
    EXPECT_EQ(MrvnEdge_OnStatValueSetHook(attached, StatKey(0, 0), 5, player), 1005);
    EXPECT_TRUE(world().Calls(acc::D2GAME_SendUnitStatUpdate).calls().empty());
}

// A set on an item-owned list is refused with 0 for stats 21 and 160 when the item is of type 58
// and is held by an item other than type 45; each case that changes one of these conditions lets
// the value through as 1005.
TEST_F(StatValueSet, AGuardedItemsDamageStatsAreRefusedWhileAnotherItemHoldsIt) {
    struct Case {
        const char* what;
        int32_t stat;
        int32_t listOwnerType;
        int32_t itemType;
        int32_t holderType;   // -1: held by a player
        int32_t expected;
    };
    const Case cases[] = {
        {"stat 21 of a type-58 item in an item", 21, kUnitItem, 58, 10, 0},
        {"stat 160", 160, kUnitItem, 58, 10, 0},
        {"another stat", 25, kUnitItem, 58, 10, 1005},
        {"a list of another owner type", 22, kUnitPlayer, 58, 10, 1005},
        {"another item type", 23, kUnitItem, 57, 10, 1005},
        {"held by a type-45 item", 24, kUnitItem, 58, 45, 1005},
        {"held by a player", 159, kUnitItem, 58, -1, 1005},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Unit* item = world().AddItem("jav ", c.itemType);
        Unit* holder = c.holderType >= 0 ? world().AddItem("box ", c.holderType) : world().AddPlayer("P");
        // The holder is what the item's own stat list names as its owner.
        item->statList->ownerUnit = holder;
        // The list being set takes its owner type from the case and has owner id 1.
        StatList* list = world().NewStatList(0, 0, 0, c.listOwnerType, 1);
        EXPECT_EQ(MrvnEdge_OnStatValueSetHook(list, StatKey(static_cast<uint16_t>(c.stat), 0), 5, item), c.expected);
    }
}

}   // namespace
}   // namespace mrvn
