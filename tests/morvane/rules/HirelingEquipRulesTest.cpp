// What each hireling class may equip (one decision table), which body slots
// it may use, and the hireling's equipment after the host routine of
// D2Game+0xC16ED, on the simulated world.
#include <gtest/gtest.h>

#include <vector>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/rules/HirelingEquipRules.h"
#include "tests/morvane/support/SimItemTypes.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;

constexpr int kNone = -1;        // no item in that hand
constexpr uint32_t kHost = 77;   // what the host's check answers

using HirelingEquip = testing::WorldTest;

TEST_F(HirelingEquip, WhatEachClassMayEquip) {
    auto& host =
        MRVN_STAND_IN(world(), D2COMMON_Ord10244, [](Unit*, Unit*, int32_t, int32_t, int32_t, int32_t) { return 77; });
    struct Case {
        int32_t hirelingClass;
        int32_t itemType;
        int32_t right, left;   // item types in the hands (class 271), or kNone
        uint32_t answer;       // kHost: the host's check decides
    };
    // clang-format off
    const Case cases[] = {
        // Types the host always checks, whatever the class.
        {271, 37, kNone, kNone, kHost}, {338, 16, kNone, kNone, kHost}, {359, 3, kNone, kNone, kHost},
        {560, 19, kNone, kNone, kHost}, {999, 15, kNone, kNone, kHost},
        // 271: weapons by what the other hand holds.
        {271, 27, kNone, kNone, kHost}, {271, 85, kNone, 5, kHost}, {271, 27, kNone, 6, 0},
        {271, 35, kNone, kNone, kHost}, {271, 35, kNone, 6, kHost}, {271, 35, kNone, 5, 0},
        {271, 5, kNone, kNone, kHost},  {271, 5, 27, kNone, kHost},  {271, 5, 85, kNone, kHost},
        {271, 5, 35, kNone, 0},
        {271, 6, kNone, kNone, kHost},  {271, 6, 35, kNone, kHost},  {271, 6, 27, kNone, 0},
        {271, 28, kNone, kNone, 0},
        // 338: 33 and 34; a sword of another type is refused.
        {338, 33, kNone, kNone, kHost}, {338, 34, kNone, kNone, kHost}, {338, 30, kNone, kNone, 0},
        // 359: the listed weapons unless of type 114, else type 2.
        {359, 30, kNone, kNone, kHost}, {359, 25, kNone, kNone, kHost}, {359, 68, kNone, kNone, kHost},
        {359, 70, kNone, kNone, kHost}, {359, 36, kNone, kNone, kHost}, {359, 24, kNone, kNone, kHost},
        {359, 114, kNone, kNone, 0},    {359, 2, kNone, kNone, kHost},  {359, 31, kNone, kNone, 0},
        // 560 and 561: 28, 30, 36, else type 31.
        {560, 28, kNone, kNone, kHost}, {561, 30, kNone, kNone, kHost}, {560, 36, kNone, kNone, kHost},
        {561, 31, kNone, kNone, kHost}, {560, 33, kNone, kNone, 0},
        // 1056: type 26 only.
        {1056, 26, kNone, kNone, kHost}, {1056, 28, kNone, kNone, 0},
        // Any other class.
        {4, 28, kNone, kNone, 0},       {1057, 26, kNone, kNone, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "class " << c.hirelingClass << " item type " << c.itemType << " hands "
                                          << c.right << "/" << c.left);
        Unit* hireling = world().AddMonster(c.hirelingClass);
        // Items in the hands are equipped in slot 4 (right) and slot 5 (left) of the hireling.
        if (c.right != kNone) world().Equip(hireling, world().AddItem("rgt ", c.right), 4);
        if (c.left != kNone) world().Equip(hireling, world().AddItem("lft ", c.left), 5);
        Unit* item = world().AddItem("itm ", c.itemType);
        host.clear();
        // The four trailing arguments 1 to 4 must reach the host unchanged, as the check below
        // shows.
        EXPECT_EQ(MrvnEdge_CanHirelingEquipItem(item, hireling, 1, 2, 3, 4), c.answer);
        if (c.answer == kHost) {
            ASSERT_EQ(host.calls().size(), 1u);
            EXPECT_EQ(host.last(), (std::vector<uint32_t>{ToWord(item), ToWord(hireling), 1, 2, 3, 4}));
        } else {
            EXPECT_TRUE(host.calls().empty());
        }
    }
    // A null item, or a null hireling, gives 0.
    EXPECT_EQ(MrvnEdge_CanHirelingEquipItem(nullptr, world().AddMonster(338), 0, 0, 0, 0), 0);
    EXPECT_EQ(MrvnEdge_CanHirelingEquipItem(world().AddItem("itm ", 37), nullptr, 0, 0, 0, 0), 0);
}

// Class 359: a listed weapon that is also of type 114 is not let through by
// the list; it then needs type 2 like any other item.
TEST_F(HirelingEquip, Class359RefusesAListedWeaponThatIsAlsoOfType114) {
    auto& host =
        MRVN_STAND_IN(world(), D2COMMON_Ord10244, [](Unit*, Unit*, int32_t, int32_t, int32_t, int32_t) { return 77; });
    struct Case {
        int32_t itemType;
        std::vector<int32_t> alsoOf;
        uint32_t answer;
    };
    const Case cases[] = {
        {30, {114}, 0},        {25, {114}, 0},         {68, {114}, 0},    {70, {114}, 0},
        {36, {114}, 0},        {24, {114}, 0},         {30, {}, kHost},   {30, {7}, kHost},
        {30, {114, 2}, kHost}, {200, {114, 2}, kHost}, {200, {2}, kHost}, {200, {114}, 0},
    };
    Unit* hireling = world().AddMonster(359);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "item type " << c.itemType << " filed under " << c.alsoOf.size());
        // Each case files the item type under the listed other types before the item is made. All
        // cases share one hireling of class 359.
        testing::FileItemTypeUnder(world(), c.itemType, c.alsoOf);
        Unit* item = world().AddItem("itm ", c.itemType);
        host.clear();
        EXPECT_EQ(MrvnEdge_CanHirelingEquipItem(item, hireling, 1, 2, 3, 4), c.answer);
        // A listed weapon also filed under 114 gives 0 unless it is also filed under 2. An
        // unlisted type 200 passes only when filed under 2.
        EXPECT_EQ(host.calls().size(), c.answer == kHost ? 1u : 0u);
    }
}

TEST(HirelingBodySlots, ByClassThenByTheRecord) {
    // The only records used: both hold 3 second, and they differ in the first value.
    const int32_t matching[2] = {0, 3};
    const int32_t taken[2] = {1, 3};
    struct Case {
        int32_t hirelingClass;
        int32_t slot;
        const int32_t* record;
        int32_t allowed;
    };
    // Classes 560 and 561 may use slot 4 with no record, but 560 needs a record for slot 3. Class
    // 271 may use slot 0 but not 4. Class 359 may use slots 1 and 3 but not 2. Class 338 may use
    // slot 3 only with the record starting at 0, never with no record or for slot 4.
    const Case cases[] = {
        {560, 4, nullptr, 1},  {561, 4, nullptr, 1}, {560, 3, nullptr, 0}, {560, 3, matching, 1}, {271, 0, nullptr, 1},
        {271, 4, nullptr, 0},  {359, 1, nullptr, 1}, {359, 3, nullptr, 1}, {359, 2, nullptr, 0},  {338, 3, matching, 1},
        {338, 4, matching, 0}, {338, 3, taken, 0},   {338, 3, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "class " << c.hirelingClass << " slot " << c.slot);
        EXPECT_EQ(MrvnEdge_IsHirelingBodySlotAllowed(c.record, static_cast<uint32_t>(c.slot),
                                                     static_cast<uint32_t>(c.hirelingClass)),
                  static_cast<uint32_t>(c.allowed));
    }
}

// A player with a hireling (pet list 7) that wears one item.
class HirelingRefresh : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // Eight pet-type records and eight list heads match the pet list index 7 used below.
        world().MakePetTypeRecords(8);
        player = world().AddPlayer("Alice");
        auto* lists = world().Allocate<PetListHead>(sizeof(PetListHead) * 8);
        PlayerDataOf(player)->petLists = lists;
        hireling = world().AddMonster(338);
        auto* node = world().Allocate<PetNode>(0x20);
        // The pet node names the hireling by unit id. Only list 7 has a node.
        node->unitId = hireling->unitId;
        lists[7].first = node;
        // The cap in slot 1 is the one worn item, the equipment the refresh is expected to move.
        world().Equip(hireling, world().AddItem("cap "), 1);
    }
    Unit* player = nullptr;
    Unit* hireling = nullptr;
};

TEST_F(HirelingRefresh, ANonZeroAnswerDropsTheHirelingsEquipment) {
    uint32_t answer = 0;
    auto& host = MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffBCC60,
                                       [&](GameInstance*, Unit*, uint32_t) -> uint32_t { return answer; });
    auto& move =
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffCECE0, [](int32_t, Unit*, GameInstance*, Unit*) { return 1; });
    const uint32_t game = ToWord(world().game());
    struct Case {
        uint32_t answer;
        bool inventory;
        size_t moved;
    };
    // Answer 0 moves nothing. A non-zero answer moves the one worn item once, but only when the
    // hireling has an inventory.
    for (const Case& c : {Case{0, true, 0}, Case{5, true, 1}, Case{5, false, 0}}) {
        SCOPED_TRACE(::testing::Message() << "answer " << c.answer << (c.inventory ? "" : ", no inventory"));
        answer = c.answer;
        Inventory* inventory = world().InventoryOf(hireling);
        // The inventory pointer is restored after the call, so later cases see the hireling's
        // inventory again.
        if (!c.inventory) hireling->inventory = nullptr;
        host.clear();
        move.clear();
        // The refresh returns the host routine's answer, whether or not any equipment was moved.
        EXPECT_EQ(::RefreshAfterGameCallC16ED(world().game(), player, 0x44), c.answer);
        EXPECT_EQ(host.last(), (std::vector<uint32_t>{game, ToWord(player), 0x44}));
        EXPECT_EQ(move.calls().size(), c.moved);
        hireling->inventory = inventory;
    }
}

}   // namespace
}   // namespace mrvn
