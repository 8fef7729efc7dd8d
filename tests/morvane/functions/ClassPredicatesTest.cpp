// Class predicates, a monster's missile per skill mode, and loose items in an
// inventory.
#include <gtest/gtest.h>

#include <set>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/functions/ClassPredicates.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

// Checks every id from -2 to 1200 against the list, so any class added or missing in that range
// fails with its id.
TEST(ClassPredicates, SpecialMonsterClassesAreExactlyTheThirtyEight) {
    const std::set<int32_t> listed = {883,  998,  800,  996,  884,  879,  893,  861,  755,  870,  750,  915,  809,
                                      1121, 1122, 1025, 826,  963,  964,  894,  997,  746,  882,  1026, 1044, 747,
                                      1000, 1103, 743,  1104, 1105, 1058, 1061, 1062, 1063, 1060, 1096, 1094};
    // Guards the list itself: a repeated id would shrink the set below 38.
    ASSERT_EQ(listed.size(), 38u);
    for (int32_t id = -2; id <= 1200; ++id) EXPECT_EQ(IsSpecialMonsterClass(id), listed.count(id) == 1) << id;
}

TEST(ClassPredicates, ObjectClassRangesAtTheirEdges) {
    struct Case {
        int32_t id;
        bool own, special;
    };
    // Each range is tested just inside and just outside its ends: own is 573 to 583, and special
    // is 584 to 587, 595 to 599, 59 to 60 and 100 alone.
    const Case cases[] = {
        {572, false, false}, {573, true, false},  {583, true, false},   {584, false, true}, {587, false, true},
        {588, false, false}, {594, false, false}, {595, false, true},   {599, false, true}, {600, false, false},
        {58, false, false},  {59, false, true},   {60, false, true},    {61, false, false}, {99, false, false},
        {100, false, true},  {101, false, false}, {-573, false, false}, {0, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsOwnObjectClass(c.id), c.own) << c.id;
        EXPECT_EQ(IsSpecialObjectClass(c.id), c.special) << c.id;
        // The global-namespace versions must agree with the namespaced ones, answering 1 or 0
        // unsigned.
        EXPECT_EQ(::IsOwnObjectClass(c.id), c.own ? 1u : 0u) << c.id;
        EXPECT_EQ(::IsSpecialObjectClass(c.id), c.special ? 1u : 0u) << c.id;
    }
}

using MonsterPredicates = testing::WorldTest;

TEST_F(MonsterPredicates, SpecialMonsterGoesByTheUnitsClass) {
    // 1105 is in the special list and 1106 is not, so only the unit's class decides.
    EXPECT_TRUE(IsSpecialMonster(world().AddMonster(1105)));
    EXPECT_FALSE(IsSpecialMonster(world().AddMonster(1106)));
    EXPECT_FALSE(IsSpecialMonster(nullptr));
}

TEST_F(MonsterPredicates, MissileOfTheSkillsModeInTheFirstSlotHoldingIt) {
    MonsterClassRecord* classes = world().MakeMonsterClassRecords(10);
    Unit* monster = world().AddMonster(3);
    // Points the monster at record 3, so the missile is read from the table's record for its
    // class.
    MonsterDataOf(monster)->classRecord = &classes[3];
    MonsterClassRecord& record = classes[3];
    // Field i holds missile 500 + i, so a result shows which field the mode picked: mode 14 picks
    // field 7 and gives 507.
    for (int i = 0; i < kMonsterSkillSlots; ++i) record.missiles[i] = static_cast<int16_t>(500 + i);

    // mode -> the field it names (index into +0x3A..+0x48), -1 for none
    const std::pair<uint8_t, int> modes[] = {{4, 0},  {5, 1},  {8, 2},  {9, 3},   {10, 4},  {11, 5},  {7, 6},   {14, 7},
                                             {0, -1}, {3, -1}, {6, -1}, {12, -1}, {13, -1}, {15, -1}, {255, -1}};
    // Only slot 5 holds skill 77 here, so each mode alone decides, and a mode naming no field
    // gives 0.
    for (auto [mode, field] : modes) {
        record.skills[5] = 77;
        record.skillModes[5] = mode;
        EXPECT_EQ(GetMonsterSkillMissile(monster, 77), field < 0 ? 0 : 500 + field) << int(mode);
    }
    // The first slot holding the skill decides, even when a later one has a missile mode.
    record.skills[2] = 77;
    record.skillModes[2] = 6;
    record.skillModes[5] = 4;
    // Slot 2 holds 77 before slot 5 and its mode 6 names no field, so the answer is 0 even though
    // slot 5's mode 4 would give 500.
    EXPECT_EQ(GetMonsterSkillMissile(monster, 77), 0);
    record.skills[0] = 77;
    record.skillModes[0] = 14;
    // Slot 0 now comes first and its mode 14 names field 7, giving 507.
    EXPECT_EQ(GetMonsterSkillMissile(monster, 77), 507);

    EXPECT_EQ(GetMonsterSkillMissile(monster, 78), 0);
    // An unknown skill, a player, a null unit and a monster without a class record each give 0.
    EXPECT_EQ(GetMonsterSkillMissile(world().AddPlayer("Alice"), 77), 0);
    EXPECT_EQ(GetMonsterSkillMissile(nullptr, 77), 0);
    MonsterDataOf(monster)->classRecord = nullptr;
    EXPECT_EQ(GetMonsterSkillMissile(monster, 77), 0);
}

TEST_F(MonsterPredicates, LooseItemsAreThoseOnPages0And3And255ThatAreNoBoxBookOrKey) {
    struct Case {
        const char* code;
        uint8_t page;
        bool found;
    };
    // Pages 0, 3 and 0xFF count and pages 1 and 4 do not; on counting pages box, ibk and key are
    // refused while tbk is found.
    const Case cases[] = {
        {"hp1 ", 0, true},  {"hp1 ", 3, true},  {"hp1 ", 0xFF, true},  {"hp1 ", 1, false}, {"hp1 ", 4, false},
        {"box ", 0, false}, {"ibk ", 3, false}, {"key ", 0xFF, false}, {"tbk ", 0, true},
    };
    for (const Case& c : cases) {
        Unit* player = world().AddPlayer("Alice");
        Unit* item = world().AddItem(c.code);
        world().PutInInventory(player, item);
        ItemDataOf(item)->storagePage = c.page;
        EXPECT_EQ(FindInventoryItemByCode(player), c.found) << c.code << " page " << int(c.page);
    }
    Unit* empty = world().AddPlayer("Bob");
    // Gives Bob an inventory with nothing in it, so the search has no item to find.
    world().InventoryOf(empty);
    EXPECT_FALSE(FindInventoryItemByCode(empty));
    world().SetCursorItem(empty, world().AddItem("key "));
    EXPECT_TRUE(FindInventoryItemByCode(empty)) << "an item on the cursor counts, whatever it is";
    EXPECT_FALSE(FindInventoryItemByCode(nullptr));
}

}   // namespace
}   // namespace mrvn
