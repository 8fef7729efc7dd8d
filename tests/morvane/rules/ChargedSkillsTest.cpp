// Charged skills get their charges back from the worn items' stat 204 when
// the host reads the player's data, on the simulated world.
#include <gtest/gtest.h>

#include <vector>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/rules/ChargedSkills.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;

constexpr int32_t kDivisor = 256;

class ChargedSkills : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        world().MakeSkillRecords(100);
        costs_ = world().MakeItemStatCostRecords(300);
        costs_[kStatChargedSkill].field10 = kDivisor;
        player = world().AddPlayer("Alice");
        world().SetBaseStat(player, kStatChargedSkill, 1, 7);
        charges = &MRVN_STAND_IN(world(), D2COMMON_Ord10863, [](UnitSkill*, int32_t) {});
    }
    // An item at a body location and page, whose own list (flags 0x40) holds
    // stat 204 for the skill, with the player's skill of it owned by the item.
    Unit* Charged(uint8_t location, uint8_t page, int32_t skillId, int32_t value, bool withEntry = true) {
        Unit* item = world().AddItem("wnd ", 10);
        world().Equip(player, item, location);
        ItemDataOf(item)->storagePage = page;
        StatList* list = world().NewStatList(0x40, 0, 0, 4, item->unitId);
        world().Attach(item, list);
        if (withEntry) world().SetListStat(list, kStatChargedSkill, value, skillId << 6 | 5);
        skills.push_back(world().GiveSkill(player, skillId, 1, 0, item->unitId));
        return item;
    }
    std::vector<std::pair<UnitSkill*, int32_t>> Written() const {
        std::vector<std::pair<UnitSkill*, int32_t>> written;
        for (const auto& call : charges->calls())
            written.push_back(
                {reinterpret_cast<UnitSkill*>(static_cast<uintptr_t>(call[0])), static_cast<int32_t>(call[1])});
        return written;
    }

    ItemStatCostRecord* costs_ = nullptr;
    Unit* player = nullptr;
    testing::StandIn* charges = nullptr;
    std::vector<UnitSkill*> skills;
};

TEST_F(ChargedSkills, WornItemsOfPageOneOrWornGiveTheirChargesBack) {
    Charged(4, kItemPageEquipped, 40, 20 * kDivisor + 13);   // skills[0]
    Charged(5, 1, 41, 3 * kDivisor + 2);                     // skills[1]
    Charged(4, kItemPageInventory, 42, 9);                   // page 0 is not a charged page
    Charged(11, kItemPageEquipped, 43, 9);                   // the other weapon set
    Charged(0, kItemPageEquipped, 44, 9);                    // no body location
    Charged(3, kItemPageEquipped, 45, 9, false);             // no stat 204 on the item
    Unit* stranger = Charged(2, kItemPageEquipped, 46, 9, false);
    world().GiveSkill(player, 47, 1, 0, 999);   // skill 47 owned by another item
    world().SetListStat(D2COMMON_GetStatListByFlags(stranger, 0x40), kStatChargedSkill, 9, 47 << 6 | 1);

    const uint32_t data = MrvnEdge_RestoreChargesOnPlayerData(ToWord(player));
    EXPECT_EQ(data, ToWord(PlayerDataOf(player))) << "the host's player data is handed back";
    EXPECT_EQ(Written(), (std::vector<std::pair<UnitSkill*, int32_t>>{{skills[0], 13}, {skills[1], 2}}));
}

TEST_F(ChargedSkills, NothingWithoutThePlayersEntryOrAPositiveDivisor) {
    Charged(4, kItemPageEquipped, 40, 20 * kDivisor + 13);
    struct Case {
        const char* what;
        int32_t divisor;
        bool playerEntry;
    };
    const Case cases[] = {{"divisor 0", 0, true}, {"negative divisor", -5, true}, {"no player entry", kDivisor, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        costs_[kStatChargedSkill].field10 = c.divisor;
        world().SetBaseStat(player, kStatChargedSkill, 1, 7);
        if (!c.playerEntry) {
            // Another stat only: the list has entries, none of stat 204.
            Unit* bare = world().AddPlayer("Bob");
            world().SetBaseStat(bare, 0, 10);
            player->statList = bare->statList;
        }
        charges->clear();
        RestoreChargedSkillCharges(player);
        EXPECT_TRUE(charges->calls().empty());
    }
    // A unit without player data or without an inventory: its player data (or none), no charges.
    EXPECT_EQ(MrvnEdge_RestoreChargesOnPlayerData(ToWord(world().AddMonster(5))), 0u);
    Unit* empty = world().AddPlayer("Carol");
    EXPECT_EQ(MrvnEdge_RestoreChargesOnPlayerData(ToWord(empty)), ToWord(PlayerDataOf(empty)));
    EXPECT_TRUE(charges->calls().empty());
}

}   // namespace
}   // namespace mrvn
