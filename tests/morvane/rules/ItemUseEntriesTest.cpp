// Item-use entries 5, 7, 11 and 27 (refusals by level, the host's entries
// with the caller's values, skill items) and the town-area item flag.
#include "morvane/binding/HostEdges.h"
#include "morvane/rules/ItemUseEntries.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;
using Entry = int32_t MRVN_FASTCALL (*)(GameInstance*, Unit*, Unit*, int32_t, int32_t, int32_t, int32_t);

// Distinct values, so each of the seven words can be found in its place in a recorded host call.
constexpr int32_t kValue = 0x44, kX = 5101, kY = 5102, kSkill = 0x77;

// A player in a room of the level it is moved to, an item with a record, and
// the host's three entries answering 1 (consume) with every call recorded.
class ItemUseEntries : public testing::WorldTest {
protected:
    // 600 skill records, enough for skills 513 and 514. The player starts in level 120, a level
    // that no entry here refuses.
    void SetUp() override {
        WorldTest::SetUp();
        world().MakeSkillRecords(600);
        game_ = world().game();
        user_ = world().AddPlayer("Alice");
        item_ = world().AddItem("tsc ");
        // All three host entries use the signature of OffAF450 and answer 1, so a returned 1 shows
        // the entry passed the call on, and 0 shows it kept the item itself.
        for (HostAccessor* host : {&acc::D2GAME_OffAF450, &acc::D2GAME_OffAEDC0, &acc::D2GAME_OffAE6D0})
            world().Stand<host_types::D2GAME_OffAF450>(
                *host, [](GameInstance*, Unit*, Unit*, int32_t, int32_t, int32_t, int32_t) { return 1; });
        MoveTo(120);
    }
    // Makes one room per level on first use and keeps it in rooms_. The room's x range starts at
    // 100 times the level, and the player is placed 10 inside it, so level 157 puts the player at
    // x 15710.
    void MoveTo(int32_t level) {
        if (rooms_.count(level) == 0) rooms_[level] = world().AddRoom(level, 100 * level, 0, 50, 50);
        world().Place(user_, rooms_[level], 100 * level + 10, 10);
    }
    // The words expected in each host call, in the entries' argument order.
    Words Values() const { return {ToWord(game_), ToWord(user_), ToWord(item_), kValue, kX, kY, kSkill}; }
    int32_t Use(Entry entry) { return entry(game_, user_, item_, kValue, kX, kY, kSkill); }
    ItemRecord* Record() { return world().ItemRecordAt(item_->classId); }
    size_t HostCalls(HostAccessor& host) { return world().Calls(host).calls().size(); }

    GameInstance* game_ = nullptr;
    Unit* user_ = nullptr;
    Unit* item_ = nullptr;
    // Rooms by level, so moving back to a level reuses its room.
    std::map<int32_t, Room*> rooms_;
};

// Refused levels return 0, set the refusal update code and never reach the host; other levels
// return the host's 1 with the seven values unchanged. Neighbours show the list is exact: 157 and
// 159 are refused but 158 is not, 173 but not 172 or 174, and 185 but not 184.
TEST_F(ItemUseEntries, Entry5RefusesTheListedLevelsAndElsewhereHandsTheSevenValuesToTheHost) {
    struct Case {
        int32_t level;
        bool refused;
    };
    const Case cases[] = {
        {136, true},  {185, true},  {137, true},  {161, true},  {162, true},  {163, true},  {168, true},
        {188, true},  {189, true},  {173, true},  {166, true},  {157, true},  {159, true},  {1, false},
        {109, false}, {138, false}, {158, false}, {172, false}, {174, false}, {184, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        MoveTo(c.level);
        // Reset so that the code seen comes from this case alone.
        user_->pendingUpdateCode = 0;
        world().ClearCalls();
        const int32_t result = Use(&MrvnEdge_UseItemEntry5);
        EXPECT_EQ(result, c.refused ? 0 : 1);
        EXPECT_EQ(user_->pendingUpdateCode, c.refused ? kItemUseRefusedUpdate : 0);
        // ASSERT so that last() is read only when a call was recorded.
        ASSERT_EQ(HostCalls(acc::D2GAME_OffAF450), c.refused ? 0u : 1u);
        if (!c.refused) {
            EXPECT_EQ(world().Calls(acc::D2GAME_OffAF450).last(), Values());
        }
    }
}

// Entry 7 keeps the item when field 98 is 100 in levels 157 or 166, or 106 with state 30 in 159. A
// pvpp item is kept outside the town areas and in town, but not in area 166. Entry 11 keeps the
// item in 157, 159 and 166. Kept means a return of 0, no host call and no message.
TEST_F(ItemUseEntries, Entries7And11KeepTheItemSilentlyByTownAreaRulesAndOtherwiseAskTheHost) {
    const int32_t pvpp = world().AddItemRecord("pvpp");
    // Saved before the loop rewrites item_->classId.
    const int32_t plain = item_->classId;
    struct Case {
        const char* name;
        Entry entry;
        HostAccessor& host;
        int32_t level;
        int32_t itemClass;
        int16_t field98;
        bool state30;
        bool kept;
    };
    const Case cases[] = {
        {"7: field 100 in 157", &MrvnEdge_UseItemEntry7, acc::D2GAME_OffAEDC0, 157, plain, 100, false, true},
        {"7: field 100 in 166", &MrvnEdge_UseItemEntry7, acc::D2GAME_OffAEDC0, 166, plain, 100, false, true},
        {"7: field 106 with state 30 in 159", &MrvnEdge_UseItemEntry7, acc::D2GAME_OffAEDC0, 159, plain, 106, true,
         true},
        {"7: field 106 without state 30 in 159", &MrvnEdge_UseItemEntry7, acc::D2GAME_OffAEDC0, 159, plain, 106, false,
         false},
        {"7: field 101 with state 30 in 157", &MrvnEdge_UseItemEntry7, acc::D2GAME_OffAEDC0, 157, plain, 101, true,
         false},
        {"7: field 100 outside the town areas", &MrvnEdge_UseItemEntry7, acc::D2GAME_OffAEDC0, 150, plain, 100, false,
         false},
        {"7: pvpp outside the town areas", &MrvnEdge_UseItemEntry7, acc::D2GAME_OffAEDC0, 150, pvpp, 0, false, true},
        {"7: pvpp in a town", &MrvnEdge_UseItemEntry7, acc::D2GAME_OffAEDC0, 1, pvpp, 0, false, true},
        {"7: pvpp in a town area", &MrvnEdge_UseItemEntry7, acc::D2GAME_OffAEDC0, 166, pvpp, 0, false, false},
        {"11: in 157", &MrvnEdge_UseItemEntry11, acc::D2GAME_OffAE6D0, 157, plain, 0, false, true},
        {"11: in 159", &MrvnEdge_UseItemEntry11, acc::D2GAME_OffAE6D0, 159, plain, 0, false, true},
        {"11: in 166", &MrvnEdge_UseItemEntry11, acc::D2GAME_OffAE6D0, 166, plain, 0, false, true},
        {"11: in 158", &MrvnEdge_UseItemEntry11, acc::D2GAME_OffAE6D0, 158, plain, 0, false, false},
        {"11: in 1", &MrvnEdge_UseItemEntry11, acc::D2GAME_OffAE6D0, 1, plain, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoveTo(c.level);
        // The item's class, its record's field 98 and state 30 are all set in every case, so
        // nothing carries over from the case before.
        item_->classId = c.itemClass;
        world().ItemRecordAt(c.itemClass)->field98 = c.field98;
        world().SetState(user_, 30, c.state30);
        user_->pendingUpdateCode = 0;
        world().ClearCalls();
        // 0 when kept; otherwise the host's answer of 1.
        EXPECT_EQ(Use(c.entry), c.kept ? 0 : 1);
        EXPECT_EQ(user_->pendingUpdateCode, 0) << "no message either way";
        ASSERT_EQ(HostCalls(c.host), c.kept ? 0u : 1u);
        if (!c.kept) {
            EXPECT_EQ(world().Calls(c.host).last(), Values());
        }
    }
}

// A null game, item or user, or a user placed in no room, gives 0 without a refusal code and
// without any host call.
TEST_F(ItemUseEntries, EntriesWithoutTheirValuesDoNothing) {
    EXPECT_EQ(UseItemEntry5(nullptr, user_, item_, 0, 0, 0, 0), 0);
    EXPECT_EQ(UseItemEntry7(game_, user_, nullptr, 0, 0, 0, 0), 0);
    EXPECT_EQ(UseItemEntry11(game_, nullptr, item_, 0, 0, 0, 0), 0);
    EXPECT_EQ(UseSkillItem(game_, user_, nullptr, 0, 0, 0, 514), 0);
    Unit* roomless = world().AddPlayer("Bob");
    // This player was never placed, so entry 5 neither refuses nor forwards.
    EXPECT_EQ(UseItemEntry5(game_, roomless, item_, 0, 0, 0, 0), 0);
    EXPECT_EQ(roomless->pendingUpdateCode, 0);
    for (HostAccessor* host : {&acc::D2GAME_OffAF450, &acc::D2GAME_OffAEDC0, &acc::D2GAME_OffAE6D0})
        EXPECT_EQ(HostCalls(*host), 0u);
}

// ---- entry 27: skill items ------------------------------------------------------------

class SkillItems : public ItemUseEntries {
protected:
    // Skill items start with no skill in the record's field FA. Ord10640 answers ord10640_, and
    // the other two host routines only record their calls.
    void SetUp() override {
        ItemUseEntries::SetUp();
        world().ItemRecordAt(item_->classId)->fieldFA = 0;
        MRVN_STAND_IN(world(), D2COMMON_Ord10640, [this](Unit*) { return ord10640_; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10689, [](Unit*, int32_t, int32_t) {});
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffD6BC0, [](Unit*, Unit*, GameInstance*) -> uint32_t { return 0; });
    }
    int32_t UseWith(int32_t skill) { return UseSkillItem(game_, user_, item_, kValue, kX, kY, skill); }
    // Adds a carried hp1 item with the given storage page and flags to the user's inventory, in
    // call order.
    Unit* Carried(int32_t page, uint32_t flags) {
        Unit* item = world().AddItem("hp1 ");
        ItemDataOf(item)->storagePage = static_cast<uint8_t>(page);
        world().SetItemFlags(item, flags);
        world().PutInInventory(user_, item);
        return item;
    }
    // Nonzero lets the skill-513 path hand items to the host; 0 stops it.
    int32_t ord10640_ = 1;
};

// The item is always kept and loses flag 4. It reaches entry 5 only when the skill is 514 and the
// user has it at a level above 0, counting base plus bonus. A negative argument takes the record's
// skill instead.
TEST_F(SkillItems, ClearsFlag4AndNeedsTheSkillAboveLevel0) {
    struct Case {
        const char* name;
        int32_t argument;
        int16_t recordSkill;
        int32_t givenSkill;   // -1: none
        int32_t baseLevel, bonus;
        bool runs;   // reaches entry 5 (skill 514 in level 120)
    };
    const Case cases[] = {
        {"has 514 at level 1", 514, 0, 514, 1, 0, true},
        {"lacks 514", 514, 0, -1, 0, 0, false},
        {"has 514 at level 0", 514, 0, 514, 0, 0, false},
        {"level 0 but a bonus", 514, 0, 514, 0, 2, true},
        {"negative: the record's skill", -3, 514, 514, 3, 0, true},
        {"negative: the record's skill, lacked", -3, 514, -1, 0, 0, false},
        {"negative without a record skill: no skill at all", -1, 0, -1, 0, 0, false},
        {"another skill the user has", 200, 514, 200, 5, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world().ClearCalls();
        Record()->fieldFA = c.recordSkill;
        // Flags 0x8 and 0x10 are set alongside 4 to show that only flag 4 is cleared.
        world().SetItemFlags(item_, 0x4 | 0x8 | 0x10);
        // A fresh player in each case, so skills given in earlier cases do not carry over. It is
        // placed at x 12010 in level 120's room, where MoveTo would place it.
        Unit* fresh = world().AddPlayer("Skilled");
        world().Place(fresh, rooms_[120], 12010, 10);
        user_ = fresh;
        // Base level 0 with bonus 2 still counts, as the "level 0 but a bonus" case expects.
        if (c.givenSkill >= 0) world().GiveSkill(user_, c.givenSkill, c.baseLevel, c.bonus);
        EXPECT_EQ(UseWith(c.argument), 0) << "a skill item is always kept";
        EXPECT_EQ(world().ItemFlags(item_), 0x8u | 0x10u) << "flag 4 cleared, the others kept";
        ASSERT_EQ(HostCalls(acc::D2GAME_OffAF450), c.runs ? 1u : 0u);
        if (c.runs) {
            // The host gets 514 as its last word even when the argument was -3 and the skill came
            // from the record.
            EXPECT_EQ(world().Calls(acc::D2GAME_OffAF450).last(),
                      (Words{ToWord(game_), ToWord(user_), ToWord(item_), kValue, kX, kY, 514}));
        }
    }
}

// With skill 514 in level 157, the use goes through entry 5 and gets its refusal code, yet the
// skill item still returns 0.
TEST_F(SkillItems, Skill514RunsEntry5WithItsRefusals) {
    world().GiveSkill(user_, 514, 1);
    MoveTo(157);
    EXPECT_EQ(UseWith(514), 0);
    EXPECT_EQ(user_->pendingUpdateCode, kItemUseRefusedUpdate);
    EXPECT_EQ(HostCalls(acc::D2GAME_OffAF450), 0u);
}

// Only items on the inventory or cube page without flag 0x10 are handed to OffD6BC0, in carrying
// order. Flag 0x4 does not exclude the cube item, while belt, stash and worn items are skipped.
// Then Ord10689 gets the user with 47 and 0, and Ord10640 is asked about the user.
TEST_F(SkillItems, Skill513HandsThePage0AndPage3ItemsWithoutFlag0x10ToTheHostThenUpdatesTheUser) {
    world().GiveSkill(user_, 513, 2);
    Unit* inventory = Carried(kItemPageInventory, 0);
    Carried(kItemPageInventory, 0x10);
    Unit* cube = Carried(kItemPageCube, 0x4);
    Carried(kItemPageBelt, 0);
    Carried(4, 0);   // the stash
    Carried(kItemPageCube, 0x10 | 0x1);
    Carried(kItemPageEquipped, 0);

    EXPECT_EQ(UseWith(513), 0);
    EXPECT_EQ(world().Calls(acc::D2GAME_OffD6BC0).calls(),
              (std::vector<Words>{{ToWord(user_), ToWord(inventory), ToWord(game_)},
                                  {ToWord(user_), ToWord(cube), ToWord(game_)}}));
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10689).calls(), (std::vector<Words>{{ToWord(user_), 47, 0}}));
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10640).last(), (Words{ToWord(user_)}));

    world().ClearCalls();
    // With Ord10640 answering 0, neither OffD6BC0 nor Ord10689 is called.
    ord10640_ = 0;
    EXPECT_EQ(UseWith(513), 0);
    EXPECT_EQ(HostCalls(acc::D2GAME_OffD6BC0), 0u);
    EXPECT_EQ(HostCalls(acc::D2COMMON_Ord10689), 0u);
}

// ---- the town-area item flag --------------------------------------------------------------

TEST_F(ItemUseEntries, TownAreaFlagChangesOnlyPage0ItemsOfType221) {
    MRVN_STAND_IN(world(), D2GAME_OffD29F0, [](Unit*) {});
    MRVN_STAND_IN(world(), D2GAME_OffD51A0, [](GameInstance*, Unit*, uint32_t) -> uint32_t { return 0; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10050, [](Inventory*, Unit*) { return 1; });
    auto carried = [&](int16_t type, int32_t page, uint32_t flags) {
        Unit* item = world().AddItem("tae ", type);
        ItemDataOf(item)->storagePage = static_cast<uint8_t>(page);
        world().SetItemFlags(item, flags);
        world().PutInInventory(user_, item);
        return item;
    };
    Unit* marked = carried(221, kItemPageInventory, 0x20);
    Unit* second = carried(221, kItemPageInventory, 0x4000);
    Unit* stashed = carried(221, 4, 0);
    Unit* other = carried(220, kItemPageInventory, 0);
    Unit* pathless = carried(221, kItemPageInventory, 0);
    // Without a path the item is left as it is, though it is of type 221 on page 0.
    pathless->path = nullptr;

    SetTownAreaItemFlag(user_, game_, true);
    // The 0x20 already set stays, and 0x1 and 0x4000 are added.
    EXPECT_EQ(world().ItemFlags(marked), 0x20u | 0x1u | 0x4000u);
    EXPECT_EQ(world().ItemFlags(second), 0x1u | 0x4000u);
    for (Unit* untouched : {stashed, other, pathless}) EXPECT_EQ(world().ItemFlags(untouched) & 0x4001u, 0u);
    EXPECT_EQ(world().Calls(acc::D2GAME_OffD29F0).calls(), (std::vector<Words>{{ToWord(user_)}}));
    EXPECT_EQ(
        world().Calls(acc::D2COMMON_Ord10050).calls(),
        (std::vector<Words>{{ToWord(user_->inventory), ToWord(marked)}, {ToWord(user_->inventory), ToWord(second)}}));
    EXPECT_EQ(world().Calls(acc::D2GAME_OffD51A0).calls(), (std::vector<Words>{{ToWord(game_), ToWord(user_), 1}}));
    EXPECT_EQ(world().UnitLog(user_).back(), "RefreshUnit");

    SetTownAreaItemFlag(user_, game_, false);
    // Switching off clears only 0x4000, so 0x20 and 0x1 remain.
    EXPECT_EQ(world().ItemFlags(marked), 0x20u | 0x1u);
    EXPECT_EQ(world().ItemFlags(second), 0x1u);
    EXPECT_EQ(world().ItemFlags(stashed), 0u);
}

}   // namespace
}   // namespace mrvn
