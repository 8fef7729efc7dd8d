// The item-use skill, the generation count by item level, the added-stat cap
// and the stack type, on the simulated world and at their patched sites.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/rules/GameHelpers.h"
#include "morvane/rules/ItemUseRules.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;

class ItemUseRules : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // Tome-and-scroll entries by kind: the scroll's skill at +0x08, the tome's at +0x0C.
        for (int32_t kind = 0; kind < 3; ++kind) {
            const int32_t scroll = 200 + kind, tome = 300 + kind;
            std::memcpy(entries_[kind] + 0x08, &scroll, 4);
            std::memcpy(entries_[kind] + 0x0C, &tome, 4);
        }
        MRVN_STAND_IN(world(), D2COMMON_Ord11065,
                      [this](int32_t kind) -> void* { return kind >= 0 && kind < 3 ? entries_[kind] : nullptr; });
        // An item's seed, as the host hands it to the random sequence.
        MRVN_STAND_IN(world(), D2COMMON_Ord10411, [](Unit* item) { return &item->seedLow; });
        MRVN_STAND_IN(world(), D2COMMON_AddUnitStat, [](Unit*, int32_t, int32_t, int32_t) {});
    }
    Unit* ItemOn(const char* code, int32_t itemType, uint8_t page) {
        Unit* item = world().AddItem(code, itemType);
        ItemDataOf(item)->storagePage = page;
        return item;
    }

    uint8_t entries_[3][16] = {};
};

TEST_F(ItemUseRules, UseSkillByPageCodeAndType) {
    struct Case {
        const char* what;
        const char* code;
        int32_t itemType;
        uint8_t page;
        int32_t useFunction;
        int32_t skill;
    };
    const Case cases[] = {
        {"portal item, use function 3, inventory", "rid ", 0, kItemPageInventory, 3, 77},
        {"portal item, use function 3, belt", "rtp ", 0, kItemPageBelt, 3, 77},
        {"portal item, use function 3, cube", "rid ", 0, kItemPageCube, 3, 77},
        {"portal item, use function 2", "rid ", 0, kItemPageInventory, 2, -1},
        {"portal item on page 1", "rtp ", 0, 1, 3, -1},
        {"portal item worn", "rtp ", 0, kItemPageEquipped, 3, -1},
        {"other code with use function 3", "hp1 ", 0, kItemPageInventory, 3, -1},
        {"town-portal tome (type 18)", "tbk ", 18, kItemPageInventory, 0, 300},
        {"identify scroll (type 22)", "isc ", 22, kItemPageBelt, 0, 201},
        {"tome worn", "tbk ", 18, kItemPageEquipped, 0, -1},
        {"type 18 without a tome-and-scroll entry", "xyz ", 18, kItemPageInventory, 0, -1},
        {"town-portal scroll in the cube", "tsc ", 22, kItemPageCube, 0, 200},
        {"portal code of type 22, use function 2, no tome-and-scroll entry", "rid ", 22, kItemPageCube, 2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Unit* item = ItemOn(c.code, c.itemType, c.page);
        ItemRecord* record = world().ItemRecordAt(item->classId);
        record->useFunction = c.useFunction;
        record->fieldFA = 77;
        EXPECT_EQ(GetItemUseSkill(item), c.skill);
        EXPECT_EQ(::GetItemUseSkill(ToWord(item)), static_cast<uint32_t>(c.skill));
    }
    EXPECT_EQ(GetItemUseSkill(nullptr), -1);
    EXPECT_EQ(GetItemUseSkill(world().AddMonster(3)), -1) << "not an item";
}

TEST_F(ItemUseRules, CountByItemLevelStaysInItsRangeOverRealSeeds) {
    struct Case {
        int32_t level;
        int32_t lowest;
    };
    const Case cases[] = {{1, 3}, {44, 3}, {45, 4}, {60, 4}, {64, 4}, {65, 5}, {84, 5}, {85, 6}, {99, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "level " << c.level);
        Unit* item = world().AddItem("amu ", 12);
        ItemDataOf(item)->itemLevel = c.level;
        item->seedLow = 0x1234567u + static_cast<uint32_t>(c.level);
        item->seedHigh = 666;
        std::set<int32_t> seen;
        for (int i = 0; i < 200; ++i) seen.insert(RollCountByItemLevel(item));
        std::set<int32_t> all;
        for (int32_t n = c.lowest; n <= 6; ++n) all.insert(n);
        EXPECT_EQ(seen, all) << "every count from the lower bound to 6, nothing else";
    }
    // A jewel is 4 whatever its level.
    Unit* jewel = world().AddItem("jew ", 58);
    ItemDataOf(jewel)->itemLevel = 60;
    jewel->seedLow = 99;
    for (int i = 0; i < 20; ++i) EXPECT_EQ(RollCountByItemLevel(jewel), 4);
    EXPECT_EQ(jewel->seedLow, 99u) << "a jewel draws nothing";

    Unit* bare = world().AddItem("amu ", 12);
    bare->typeData = nullptr;
    EXPECT_EQ(RollCountByItemLevel(bare), 3);
    EXPECT_EQ(RollCountByItemLevel(nullptr), 3);
    EXPECT_EQ(::RollCountByItemLevel(0), 3u);
}

TEST_F(ItemUseRules, AddedStatIsCappedAt512000) {
    Unit* player = world().AddPlayer("P");
    struct Case {
        int32_t value;
        int32_t added;
    };
    const Case cases[] = {{600000, 512000}, {512000, 512000}, {511999, 511999}, {12, 12}, {-600000, -600000}};
    for (const Case& c : cases) {
        ::CapAddedStat(ToWord(player), 7, static_cast<uint32_t>(c.value), 3);
        EXPECT_EQ(world().Calls(acc::D2COMMON_AddUnitStat).last(),
                  (std::vector<uint32_t>{ToWord(player), 7, static_cast<uint32_t>(c.added), 3}));
    }
    const size_t before = world().Calls(acc::D2COMMON_AddUnitStat).calls().size();
    CapAddedStat(nullptr, 7, 5, 0);
    EXPECT_EQ(world().Calls(acc::D2COMMON_AddUnitStat).calls().size(), before) << "nothing is added to no unit";
}

TEST_F(ItemUseRules, StackTypesAreMatchedByTheirOwnType) {
    struct Case {
        int32_t own;
        int32_t asked;
        int32_t answer;
    };
    const Case cases[] = {
        {22, 18, 1}, {22, 22, 1},  {118, 5, 1},  {124, 5, 1}, {199, 0, 1}, {207, 18, 1},
        {227, 3, 1}, {117, 18, 0}, {125, 18, 0}, {18, 18, 1}, {18, 22, 0}, {5, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "own type " << c.own << ", asked " << c.asked);
        Unit* item = world().AddItem("xyz ", c.own);
        EXPECT_EQ(CheckStackItemType(item, c.asked), c.answer);
    }
}

TEST_F(ItemUseRules, TheDungeonKeyCountsInTheInventoryAndTheCube) {
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffD4140, [](Unit*, uint32_t value) { return value == 7 ? 1 : 0; });
    struct Case {
        const char* what;
        const char* code;
        uint8_t page;
        uint32_t value;
        uint32_t answer;
        bool hostAsked;
    };
    const Case cases[] = {
        {"key in the inventory", "rkey", kItemPageInventory, 0, 1, false},
        {"key in the cube", "rkey", kItemPageCube, 0, 1, false},
        {"key in the belt: the host's answer", "rkey", kItemPageBelt, 7, 1, true},
        {"key on page 1: the host's answer", "rkey", 1, 0, 0, true},
        {"key worn: the host's answer", "rkey", kItemPageEquipped, 0, 0, true},
        {"another key code", "key ", kItemPageInventory, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Unit* player = world().AddPlayer("P");
        world().PutInInventory(player, ItemOn("hp1 ", 0, kItemPageInventory));
        world().PutInInventory(player, ItemOn(c.code, 0, c.page));
        world().Calls(acc::D2GAME_OffD4140).clear();
        EXPECT_EQ(::HasKeyItemOrOriginal(ToWord(player), c.value), c.answer);
        const auto& asked = world().Calls(acc::D2GAME_OffD4140).calls();
        EXPECT_EQ(asked.size(), c.hostAsked ? 1u : 0u);
        if (c.hostAsked && !asked.empty()) {
            EXPECT_EQ(asked.back(), (std::vector<uint32_t>{ToWord(player), c.value}));
        }
    }
    // A player without an inventory is the host's to answer.
    EXPECT_EQ(HasKeyItemOrOriginal(world().AddPlayer("Q"), 7), 1);
}

// ---- patched sites -------------------------------------------------------------------------

TEST(ItemUseRuleSites, EveryRecordAtItsSite) {
    using Site = std::tuple<int, uint32_t, PatchKind>;
    std::map<const void*, std::set<Site>> expected;
    for (uint32_t offset : {0xD43EEu, 0xD3207u, 0xD2BE6u})
        expected[Code(&MrvnIn_GetItemUseSkill)].insert({kD2Game, offset, PatchKind::RetargetToBridge});
    for (uint32_t offset : {0x6AA54u, 0x6F09Eu})
        expected[Code(&MrvnIn_HasKeyItemOrOriginal)].insert({kD2Game, offset, PatchKind::RetargetToBridge});
    expected[Code(&::RollCountByItemLevel)] = {{kD2Game, 0x152C1, PatchKind::NewCallToOwn}};
    expected[Code(&::CapAddedStat)] = {{kD2Game, 0xAE87D, PatchKind::RetargetToOwn}};
    expected[Code(&::CheckStackItemType)] = {{kD2Game, 0xBE873, PatchKind::RetargetToOwn}};

    std::map<const void*, std::set<Site>> found;
    for (const PatchRow& row : PatchRows())
        if (expected.count(row.target) != 0) found[row.target].insert({row.module, row.offset, row.kind});
    EXPECT_EQ(found, expected);
}

class ItemUseRuleCallers : public ItemUseRules {
protected:
    void SetUp() override {
        ItemUseRules::SetUp();
        LoadGameModules();
    }
    static uint8_t* At(uint32_t offset) { return static_cast<uint8_t*>(gModuleTable[kD2Game].handle) + offset; }

    sim::Recorder original_{0xBAD, 0, 8};
};

constexpr sim::Regs kSentinels{
    .eax = 0xA0A0, .ecx = 0xC0C0, .edx = 0xD0D0, .ebx = 0xB0B0, .esi = 0x5151, .edi = 0xD1D1, .ebp = 0xE0E0};

void ExpectKept(const sim::CallOutcome& out, const sim::Regs& in) {
    EXPECT_EQ(out.regs.ebx, in.ebx);
    EXPECT_EQ(out.regs.edi, in.edi);
    EXPECT_EQ(out.regs.ebp, in.ebp);
}

TEST_F(ItemUseRuleCallers, DirectCallsRemoveTheirValues) {
    Unit* player = world().AddPlayer("P");
    Unit* scroll = world().AddItem("tsc ", 22);
    // Existing host calls: their callers are written before the table is applied.
    uint8_t* capped = testing::WriteHostCallerAt(At(0xAE87D), {ToWord(player), 9, 700000, 0}, original_.entry());
    uint8_t* stack = testing::WriteHostCallerAt(At(0xBE873), {ToWord(scroll), 18}, original_.entry());
    ASSERT_EQ(ApplyPatchTable(), 1);

    const sim::CallOutcome added = sim::CallWithRegisters(capped, kSentinels, {}, 4);
    EXPECT_EQ(added.regs.esi, 0u) << "the host's stack is balanced";
    ExpectKept(added, kSentinels);
    EXPECT_EQ(world().Calls(acc::D2COMMON_AddUnitStat).last(), (std::vector<uint32_t>{ToWord(player), 9, 512000, 0}));

    const sim::CallOutcome matched = sim::CallWithRegisters(stack, kSentinels, {}, 4);
    EXPECT_EQ(matched.regs.esi, 0u);
    EXPECT_EQ(matched.regs.eax, 1u) << "a scroll matches a stack asked for as type 18";
    ExpectKept(matched, kSentinels);
    EXPECT_TRUE(original_.calls().empty()) << "no host call reached its old callee";
}

TEST_F(ItemUseRuleCallers, TheGenerationCountCallPushesTheItemAndGetsItBack) {
    ASSERT_EQ(ApplyPatchTable(), 1);
    Unit* item = world().AddItem("amu ", 12);
    ItemDataOf(item)->itemLevel = 90;
    // The site pushes esi and calls; a return right after the call ends the caller.
    ASSERT_EQ(At(0x152BF)[0], 0x56);
    testing::WrapHostCallAt(At(0x152C1), {});
    sim::Regs in = kSentinels;
    in.esi = ToWord(item);
    const sim::CallOutcome out = sim::CallWithRegisters(At(0x152BF), in, {}, 4);
    EXPECT_EQ(out.regs.eax, 6u);
    EXPECT_EQ(out.bytesRemoved, 0) << "the pushed item is removed by the callee";
    EXPECT_EQ(out.regs.esi, in.esi);
    ExpectKept(out, in);
}

TEST_F(ItemUseRuleCallers, TheUseSkillBridgeTakesTheItemInEsi) {
    ASSERT_EQ(ApplyPatchTable(), 1);
    Unit* tome = ItemOn("ibk ", 18, kItemPageInventory);
    Unit* worn = ItemOn("ibk ", 18, kItemPageEquipped);
    for (uint32_t offset : {0xD43EEu, 0xD3207u, 0xD2BE6u}) {
        SCOPED_TRACE(::testing::Message() << "D2Game+0x" << std::hex << offset);
        uint8_t* caller = testing::WrapHostCallAt(At(offset), {});
        for (auto [item, skill] : {std::pair{tome, 301u}, std::pair{worn, 0xFFFFFFFFu}}) {
            sim::Regs in = kSentinels;
            in.esi = ToWord(item);
            const sim::CallOutcome out = sim::CallWithRegisters(caller, in, {}, 4);
            EXPECT_EQ(out.regs.eax, skill);
            EXPECT_EQ(out.bytesRemoved, 0);
            EXPECT_EQ(out.regs.esi, in.esi);
            ExpectKept(out, in);
        }
    }
}

}   // namespace
}   // namespace mrvn
