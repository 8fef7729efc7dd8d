// The item-use skill, the generation count by item level, the added-stat cap
// and stack pick-up on the simulated world; every record of the item rules
// (server and client) at its site, and host caller code of each shape run
// through its patched call into the own function and back.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "morvane/binding/BridgeForwards.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/client/ItemNameText.h"
#include "morvane/core/ids/ItemQualities.h"
#include "morvane/rules/ItemLootMarks.h"
#include "morvane/rules/ItemUseRules.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;

// Fixture with three tome-and-scroll entries: kind k has scroll skill 200 + k at offset 0x08 and
// tome skill 300 + k at 0x0C. Ord11065 answers kinds 0 to 2 with their entry and any other kind
// with null. Item seeds come from the items themselves, and AddUnitStat only records its calls.
class ItemUseRules : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // Tome-and-scroll entries by kind: the scroll's skill at +0x08, the tome's at +0x0C.
        for (int32_t kind = 0; kind < 3; ++kind) {
            const int32_t scroll = 200 + kind, tome = 300 + kind;
            // memcpy writes each 4-byte skill id into the byte array without alignment or aliasing
            // concerns.
            std::memcpy(entries_[kind] + 0x08, &scroll, 4);
            std::memcpy(entries_[kind] + 0x0C, &tome, 4);
        }
        MRVN_STAND_IN(world(), D2COMMON_Ord11065,
                      [this](int32_t kind) -> void* { return kind >= 0 && kind < 3 ? entries_[kind] : nullptr; });
        // An item's seed, as the host hands it to the random sequence.
        MRVN_STAND_IN(world(), D2COMMON_Ord10411, [](Unit* item) { return &item->seedLow; });
        // Records calls without changing any stat, so the cap test reads exactly what was asked.
        MRVN_STAND_IN(world(), D2COMMON_AddUnitStat, [](Unit*, int32_t, int32_t, int32_t) {});
    }
    // Creates an item and puts it on a storage page, which the use-skill and key rules check.
    Unit* ItemOn(const char* code, int32_t itemType, uint8_t page) {
        Unit* item = world().AddItem(code, itemType);
        ItemDataOf(item)->storagePage = page;
        return item;
    }

    // 16 bytes per kind; the bytes outside the two skill ids stay zero.
    uint8_t entries_[3][16] = {};
};

// Codes rid and rtp with use function 3 on the inventory, belt or cube page answer the record's
// field FA, 77 here. Tomes and scrolls answer from entries_: 300 is kind 0's tome skill and 201 is
// kind 1's scroll skill. Everything else, including any worn item, answers -1.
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
        // Set on every record, so only the portal cases can return 77.
        record->fieldFA = 77;
        EXPECT_EQ(GetItemUseSkill(item), c.skill);
        // The global entry returns an unsigned word, so -1 becomes 0xFFFFFFFF.
        EXPECT_EQ(::GetItemUseSkill(item), static_cast<uint32_t>(c.skill));
    }
    EXPECT_EQ(GetItemUseSkill(nullptr), -1);
    // A monster unit answers -1.
    EXPECT_EQ(GetItemUseSkill(world().AddMonster(3)), -1) << "not an item";
}

// The lowest count depends on item level: 3 below 45, 4 from 45, 5 from 65 and 6 from 85. The
// highest is 6 at every level. 200 rolls per level must hit every count in between and nothing
// else.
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
        // A different seed per level, with the high half fixed as in the other tests.
        item->seedLow = 0x1234567u + static_cast<uint32_t>(c.level);
        item->seedHigh = 666;
        std::set<int32_t> seen;
        // Each roll advances the item's seed through Ord10411, so the 200 calls see 200 successive
        // draws.
        for (int i = 0; i < 200; ++i) seen.insert(MrvnEdge_RollCountByItemLevel(item));
        std::set<int32_t> all;
        for (int32_t n = c.lowest; n <= 6; ++n) all.insert(n);
        EXPECT_EQ(seen, all) << "every count from the lower bound to 6, nothing else";
    }
    // A jewel is 4 whatever its level.
    Unit* jewel = world().AddItem("jew ", 58);
    ItemDataOf(jewel)->itemLevel = 60;
    jewel->seedLow = 99;
    for (int i = 0; i < 20; ++i) EXPECT_EQ(MrvnEdge_RollCountByItemLevel(jewel), 4);
    EXPECT_EQ(jewel->seedLow, 99u) << "a jewel draws nothing";

    Unit* bare = world().AddItem("amu ", 12);
    // Without type data the count falls back to 3, as for a null item.
    bare->typeData = nullptr;
    EXPECT_EQ(MrvnEdge_RollCountByItemLevel(bare), 3);
    EXPECT_EQ(MrvnEdge_RollCountByItemLevel(nullptr), 3);
    EXPECT_EQ(MrvnEdge_RollCountByItemLevel(nullptr), 3u);
}

// Added values above 512000 are cut to 512000; 512000 itself and smaller values pass. Negative
// values are not raised, so -600000 stays -600000.
TEST_F(ItemUseRules, AddedStatIsCappedAt512000) {
    Unit* player = world().AddPlayer("P");
    struct Case {
        int32_t value;
        int32_t added;
    };
    const Case cases[] = {{600000, 512000}, {512000, 512000}, {511999, 511999}, {12, 12}, {-600000, -600000}};
    for (const Case& c : cases) {
        // Stat 7 and the last argument 3 reach AddUnitStat unchanged; only the value is capped.
        MrvnEdge_CapAddedStat(player, 7, static_cast<uint32_t>(c.value), 3);
        EXPECT_EQ(world().Calls(acc::D2COMMON_AddUnitStat).last(),
                  (std::vector<uint32_t>{ToWord(player), 7, static_cast<uint32_t>(c.added), 3}));
    }
    // Counted before the null call, so the check is that no call was added.
    const size_t before = world().Calls(acc::D2COMMON_AddUnitStat).calls().size();
    MrvnEdge_CapAddedStat(nullptr, 7, 5, 0);
    EXPECT_EQ(world().Calls(acc::D2COMMON_AddUnitStat).calls().size(), before) << "nothing is added to no unit";
}

// In this table, own types 22, 118, 124, 199, 207 and 227 match whatever type is asked. Types 5,
// 18, 117 and 125 match only an asked type equal to their own, so 18 asked as 22 answers 0.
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
        EXPECT_EQ(MrvnEdge_CheckStackItemType(item, c.asked), c.answer);
    }
}

TEST_F(ItemUseRules, TheDungeonKeyCountsInTheInventoryAndTheCube) {
    // The host answers 1 only for value 7, so a case can tell the host's answer apart by the value
    // it passed.
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffD4140, [](Unit*, uint32_t value) { return value == 7 ? 1 : 0; });
    struct Case {
        const char* what;
        const char* code;
        uint8_t page;
        uint32_t value;
        uint32_t answer;
        bool hostAsked;
    };
    // A key coded rkey on the inventory or cube page answers 1 without asking the host. On any
    // other page, or with another code, the host is asked with the player and the value.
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
        // The hp1 item goes in first, so the key is not the first item searched.
        world().PutInInventory(player, ItemOn("hp1 ", 0, kItemPageInventory));
        world().PutInInventory(player, ItemOn(c.code, 0, c.page));
        // Clears this host routine's record alone, so each case counts only its own calls.
        world().Calls(acc::D2GAME_OffD4140).clear();
        EXPECT_EQ(::HasKeyItemOrOriginal(player, c.value), c.answer);
        const auto& asked = world().Calls(acc::D2GAME_OffD4140).calls();
        EXPECT_EQ(asked.size(), c.hostAsked ? 1u : 0u);
        if (c.hostAsked && !asked.empty()) {
            EXPECT_EQ(asked.back(), (std::vector<uint32_t>{ToWord(player), c.value}));
        }
    }
    // A player without an inventory is the host's to answer.
    EXPECT_EQ(HasKeyItemOrOriginal(world().AddPlayer("Q"), 7), 1);
}

// The picked item joins the first inventory stack it may stack onto that is not busy, pairs with
// it and has room. Room is the ordinal 10463 limit minus the quantity, with a negative quantity
// read as 0; for example 20 - 5 = 15.
TEST_F(ItemUseRules, APickedUpStackJoinsTheFirstStackWithRoom) {
    struct Stack {
        int32_t itemType;
        int32_t quantity;
        int32_t most;    // ordinal 10463
        bool busy;       // ordinal 10020 answers 1
        bool unpaired;   // the host's pairing test answers 0
    };
    // Settings per stack unit. held.at throws for any unit not placed as a stack, so a query about
    // the picked item would end the test.
    std::map<Unit*, Stack> held;
    MRVN_STAND_IN(world(), D2COMMON_Ord10020, [&](Unit* u) { return held.at(u).busy ? 1 : 0; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10463, [&](Unit* u) { return held.at(u).most; });
    // Kept by reference to read which stacks the pairing test was asked about.
    auto& pairing = MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffD16B0,
                                          [&](Unit* stack, Unit*) { return held.at(stack).unpaired ? 0 : 1; });
    struct Case {
        const char* what;
        int32_t picked;
        std::vector<Stack> stacks;
        int target;   // index in `stacks`, -1 for none
        int32_t room;
    };
    // Named flags keep each stack row readable.
    constexpr bool kBusy = true, kUnpaired = true, kNo = false;
    // clang-format off
    const Case cases[] = {
        {"a scroll (22) joins a tome stack (18), not a scroll stack", 22,
         {{22, 1, 20, kNo, kNo}, {18, 5, 20, kNo, kNo}}, 1, 15},
        {"full and over-full stacks are skipped", 199,
         {{199, 40, 40, kNo, kNo}, {199, 45, 40, kNo, kNo}, {199, 39, 40, kNo, kNo}}, 2, 1},
        {"a negative quantity counts as 0", 118, {{118, -3, 50, kNo, kNo}}, 0, 50},
        {"ordinal 10020 refuses a stack", 207, {{207, 1, 40, kBusy, kNo}, {207, 2, 40, kNo, kNo}}, 1, 38},
        {"the pairing test refuses a stack", 227, {{227, 1, 40, kNo, kUnpaired}, {227, 2, 40, kNo, kNo}}, 1, 38},
        {"the first fitting stack wins", 124, {{124, 1, 10, kNo, kNo}, {124, 0, 10, kNo, kNo}}, 0, 9},
        {"none fits", 22,
         {{18, 20, 20, kNo, kNo}, {18, 1, 20, kNo, kUnpaired}, {22, 1, 20, kNo, kNo}, {18, 2, 20, kBusy, kNo}}, -1, 0},
        {"a tome is not a stack type", 18, {{18, 1, 20, kNo, kNo}}, -1, 0},
        {"nor is type 125", 125, {{125, 1, 20, kNo, kNo}}, -1, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Unit* player = world().AddPlayer("P");
        std::vector<Unit*> stacks;
        for (const Stack& stack : c.stacks) {
            Unit* item = world().AddItem("xyz ", stack.itemType);
            // Base stat 70 holds the stack's quantity.
            world().SetBaseStat(item, 70, stack.quantity);
            held[item] = stack;
            world().PutInInventory(player, item);
            stacks.push_back(item);
        }
        Unit* picked = world().AddItem("abc ", c.picked);
        // Cleared per case, so calls() and last() cover this pick-up only.
        pairing.clear();
        // A sentinel that shows whether the room was written.
        int32_t room = -7777;
        const Unit* found = ::FindStackTargetInInventory(picked, player, &room);
        EXPECT_EQ(found, c.target < 0 ? nullptr : stacks[c.target]);
        EXPECT_EQ(room, c.target < 0 ? -7777 : c.room) << "the room is written only for a target";
        // The pairing test gets each candidate in ebx and the picked-up item in edi.
        for (const auto& asked : pairing.calls()) EXPECT_EQ(asked.at(1), ToWord(picked));
        if (c.target >= 0) {
            // The last pairing call is on the target, so the search stops at the first fitting
            // stack.
            EXPECT_EQ(pairing.last().at(0), ToWord(stacks[c.target]));
        }
    }
    // No output place: the target is still found.
    Unit* player = world().AddPlayer("Q");
    Unit* stack = world().AddItem("xyz ", 18);
    held[stack] = {18, 2, 20, false, false};
    world().PutInInventory(player, stack);
    // With a null room output the target is still returned, and nothing is written.
    EXPECT_EQ(::FindStackTargetInInventory(world().AddItem("abc ", 22), player, nullptr), stack);
    EXPECT_EQ(FindStackTargetInInventory(world().AddItem("abc ", 22), world().AddPlayer("R"), nullptr), nullptr)
        << "a player without an inventory";
}

// ---- patched sites -------------------------------------------------------------------------

// Every record of the item rules, per module: D2Game 26, D2Client 5.
TEST(ItemUseRuleSites, EveryRecordAtItsSite) {
    using Site = std::tuple<int, uint32_t, PatchKind>;
    // One hook target, with its module, its patch kind and every offset it is patched at.
    struct Hook {
        const void* target;
        int module;
        PatchKind kind;
        std::vector<uint32_t> offsets;
    };
    constexpr auto kBridge = PatchKind::RetargetToBridge;
    // clang-format off
    const Hook hooks[] = {
        {Code(&MrvnIn_GetItemUseSkill),             kD2Game,   kBridge, {0xD43EE, 0xD3207, 0xD2BE6}},
        {Code(&MrvnIn_HasKeyItemOrOriginal),        kD2Game,   kBridge, {0x6AA54, 0x6F09E}},
        {Code(&MrvnEdge_RollCountByItemLevel),             kD2Game,   PatchKind::NewCallToOwn, {0x152C1}},
        {Code(&MrvnEdge_CapAddedStat),                     kD2Game,   PatchKind::RetargetToOwn, {0xAE87D}},
        {Code(&MrvnEdge_CheckStackItemType),               kD2Game,   PatchKind::RetargetToOwn, {0xBE873}},
        {Code(&MrvnIn_FindStackTargetInInventory),  kD2Game,   kBridge, {0xBE888}},
        {Code(&MrvnIn_MarkItemAllocatedToOther),    kD2Game,   kBridge, {0x7B1B5, 0x8DDD0, 0x8DE11, 0x8DE99, 0x8DEF9,
                                                                         0x8DF59, 0x8DFB9, 0x8E019, 0x8E079, 0x8E0EC,
                                                                         0x9B90C, 0x9B939, 0x9B966, 0xD398E, 0xD7EF5}},
        {Code(&MrvnIn_RedirectToD2GameOff9B630),    kD2Game,   kBridge, {0x9BB9B, 0x9BBFB}},
        {Code(&MrvnIn_AppendItemQuantityText),      kD2Client, kBridge, {0x9308D, 0x93E66}},
        {Code(&MrvnIn_SkipTextForNormalItems),      kD2Client, kBridge, {0x941B7}},
        {Code(&MrvnIn_RedirectToD2ClientOff84080),  kD2Client, kBridge, {0xAE182}},
        {Code(&MrvnIn_RedirectToD2ClientOff82660),  kD2Client, kBridge, {0x842E6}},
    };
    // clang-format on
    std::map<const void*, std::set<Site>> expected;
    // The totals come from the table itself: D2Game 3 + 2 + 1 + 1 + 1 + 1 + 15 + 2 = 26 and
    // D2Client 2 + 1 + 1 + 1 = 5. A site dropped from or added to the table changes them.
    std::map<int, int> perModule;
    for (const Hook& hook : hooks) {
        for (uint32_t offset : hook.offsets) expected[hook.target].insert({hook.module, offset, hook.kind});
        perModule[hook.module] += static_cast<int>(hook.offsets.size());
    }
    EXPECT_EQ(perModule, (std::map<int, int>{{kD2Game, 26}, {kD2Client, 5}}));

    // Only rows whose target is one of these hooks are gathered. Set equality then requires every
    // expected site and no other site for those targets; rows repeating a site collapse in the
    // set.
    std::map<const void*, std::set<Site>> found;
    for (const PatchRow& row : PatchRows())
        if (expected.count(row.target) != 0) found[row.target].insert({row.module, row.offset, row.kind});
    EXPECT_EQ(found, expected);
}

// Loads the game modules so offsets can be read and patched in real module images. original_
// records any call that reaches the old callee written into host caller code.
class ItemUseRuleCallers : public ItemUseRules {
protected:
    void SetUp() override {
        ItemUseRules::SetUp();
        LoadGameModules();
    }
    // An address at an offset inside a loaded module, D2Game unless another module is given.
    static uint8_t* At(uint32_t offset, int module = kD2Game) {
        return static_cast<uint8_t*>(gModuleTable[module].handle) + offset;
    }

    sim::Recorder original_{0xBAD, 0, 8};
};

// Distinct register values, so each register can be followed through a call.
constexpr sim::Regs kSentinels{
    .eax = 0xA0A0, .ecx = 0xC0C0, .edx = 0xD0D0, .ebx = 0xB0B0, .esi = 0x5151, .edi = 0xD1D1, .ebp = 0xE0E0};

// ebx, edi and ebp must come back unchanged; each test checks esi separately.
void ExpectKept(const sim::CallOutcome& out, const sim::Regs& in) {
    EXPECT_EQ(out.regs.ebx, in.ebx);
    EXPECT_EQ(out.regs.edi, in.edi);
    EXPECT_EQ(out.regs.ebp, in.ebp);
}

// Host caller code is written at the two sites with the old callee before ApplyPatchTable, so
// applying the table must redirect those existing calls. The capped call passes 700000, and
// AddUnitStat receives 512000.
TEST_F(ItemUseRuleCallers, DirectCallsRemoveTheirValues) {
    Unit* player = world().AddPlayer("P");
    Unit* scroll = world().AddItem("tsc ", 22);
    // Existing host calls: their callers are written before the table is applied.
    uint8_t* capped = testing::WriteHostCallerAt(At(0xAE87D), {ToWord(player), 9, 700000, 0}, original_.entry());
    uint8_t* stack = testing::WriteHostCallerAt(At(0xBE873), {ToWord(scroll), 18}, original_.entry());
    // ApplyPatchTable answers 1 on success.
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

// At item level 90 the lowest count is 6, equal to the highest, so the result is 6 whatever the
// draw.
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

// An ibk item of type 18, given in esi through each of the three sites, answers 301, kind 1's tome
// skill, in the inventory, and -1 (0xFFFFFFFF) when worn.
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

// The host routine answers flags + 1. The pushed flags 0x40 arrive as 0x10000040, so the answer is
// 0x10000041, while ebx and esi hand on the client record and the item.
TEST_F(ItemUseRuleCallers, TheAllocationMarkRemovesTheThreeValuesAndKeepsTheRegisters) {
    auto& host = MRVN_STAND_IN_BRIDGED(
        world(), D2GAME_Off8D3D0, [](ClientRecord*, Unit*, uint32_t, uint32_t, uint32_t flags) { return flags + 1; });
    ASSERT_EQ(ApplyPatchTable(), 1);
    Unit* owner = world().AddPlayer("Owner");
    Unit* other = world().AddPlayer("Other");
    Unit* item = world().AddItem("axe ", 28, 4);
    // Allocated to a player other than the owner, whose client record goes in ebx.
    ItemDataOf(item)->allocatedTo = other->unitId;
    uint8_t* caller = testing::WrapHostCallAt(At(0x8DDD0), {0x11, 0x22, 0x40});
    sim::Regs in = kSentinels;
    in.ebx = ToWord(static_cast<PlayerData*>(owner->typeData)->client);
    in.esi = ToWord(item);
    const sim::CallOutcome out = sim::CallWithRegisters(caller, in, {}, 4);
    EXPECT_EQ(out.bytesRemoved, 0) << "the three values are removed";
    EXPECT_EQ(out.regs.eax, 0x10000041u) << "the host routine's answer";
    EXPECT_EQ(out.regs.esi, in.esi);
    ExpectKept(out, in);
    EXPECT_EQ(host.last(), (std::vector<uint32_t>{in.ebx, in.esi, 0x11, 0x22, 0x10000040}));
}

// Item in eax, with the player and a room pointer pushed. The tome's quantity of 12 under the
// limit of 20 leaves room 8, and the tome comes back in eax.
TEST_F(ItemUseRuleCallers, TheStackPickUpTakesTheItemInEaxAndRemovesTwoValues) {
    MRVN_STAND_IN(world(), D2COMMON_Ord10020, [](Unit*) { return 0; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10463, [](Unit*) { return 20; });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffD16B0, [](Unit*, Unit*) { return 1; });
    ASSERT_EQ(ApplyPatchTable(), 1);
    Unit* player = world().AddPlayer("P");
    Unit* tome = world().AddItem("tbk ", 18);
    world().SetBaseStat(tome, 70, 12);
    world().PutInInventory(player, tome);
    int32_t room = 0;
    uint8_t* caller = testing::WrapHostCallAt(At(0xBE888), {ToWord(player), ToWord(&room)});
    sim::Regs in = kSentinels;
    in.eax = ToWord(world().AddItem("tsc ", 22));
    const sim::CallOutcome out = sim::CallWithRegisters(caller, in, {}, 4);
    EXPECT_EQ(out.bytesRemoved, 0);
    EXPECT_EQ(out.regs.eax, ToWord(tome));
    EXPECT_EQ(room, 8);
    EXPECT_EQ(out.regs.esi, in.esi);
    ExpectKept(out, in);
}

// Each redirected call reaches its host routine with the caller's registers
// and stack values as they were, and the host routine's answer comes back.
TEST_F(ItemUseRuleCallers, RedirectsHandEverythingOnUnchanged) {
    auto& game9B630 = MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off9B630,
                                            [](uint32_t, uint32_t, uint32_t) -> uint32_t { return 0x9B630; });
    auto& client84080 = MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_Off84080, [](uint32_t) -> uint32_t { return 0x84080; });
    auto& client82660 =
        MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_Off82660,
                              [](uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) -> uint32_t { return 0x82660; });
    ASSERT_EQ(ApplyPatchTable(), 1);
    struct Case {
        int module;
        uint32_t site;
        std::vector<uint32_t> pushed;
        testing::StandIn* host;
        std::vector<uint32_t> handed;   // in the host routine's row order
        uint32_t answer;
    };
    const Case cases[] = {
        {kD2Game, 0x9BB9B, {0x5A01}, &game9B630, {kSentinels.eax, kSentinels.ecx, 0x5A01}, 0x9B630},
        {kD2Game, 0x9BBFB, {0x5A02}, &game9B630, {kSentinels.eax, kSentinels.ecx, 0x5A02}, 0x9B630},
        {kD2Client, 0xAE182, {}, &client84080, {kSentinels.edi}, 0x84080},
        {kD2Client,
         0x842E6,
         {0x5A03, 0x5A04, 0x5A05},
         &client82660,
         {kSentinels.eax, kSentinels.ecx, 0x5A03, 0x5A04, 0x5A05},
         0x82660},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "site +0x" << std::hex << c.site);
        uint8_t* caller = testing::WrapHostCallAt(At(c.site, c.module), c.pushed);
        // Cleared before the call, so exactly one recorded call belongs to this site.
        c.host->clear();
        const sim::CallOutcome out = sim::CallWithRegisters(caller, kSentinels, {}, 4);
        ASSERT_EQ(c.host->calls().size(), 1u);
        EXPECT_EQ(c.host->last(), c.handed);
        EXPECT_EQ(out.regs.eax, c.answer);
        EXPECT_EQ(out.bytesRemoved, 0) << "the caller's stack is balanced";
        EXPECT_EQ(out.regs.esi, kSentinels.esi);
        ExpectKept(out, kSentinels);
    }
}

// CheckItemFlag answers 1 only for flag 0x400000. With it, strings 22745 and 3998 follow the name
// at both name sites, turning Axe into Axe[Eth].
TEST_F(ItemUseRuleCallers, TheClientsNameAndLineBridges) {
    world().SetString(3998, u"]");
    world().SetString(22745, u"[Eth");
    MRVN_STAND_IN(world(), D2COMMON_CheckItemFlag,
                  [](Unit*, uint32_t flag, int32_t, const char*) { return flag == 0x400000 ? 1 : 0; });
    auto& line = MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_Off8D600,
                                       [](uint32_t, const char16_t*, Unit*) -> uint32_t { return 0x8D600; });
    ASSERT_EQ(ApplyPatchTable(), 1);
    Unit* item = world().AddItem("axe ", 28, kItemQualityNormal);

    for (uint32_t site : {0x9308Du, 0x93E66u}) {
        SCOPED_TRACE(::testing::Message() << "D2Client+0x" << std::hex << site);
        // A buffer of the full name size, so the appended text fits.
        char16_t name[kItemNameBufferChars] = u"Axe";
        uint8_t* caller = testing::WrapHostCallAt(At(site, kD2Client), {ToWord(item)});
        sim::Regs in = kSentinels;
        in.esi = ToWord(name);
        const sim::CallOutcome out = sim::CallWithRegisters(caller, in, {}, 4);
        EXPECT_EQ(out.bytesRemoved, 0);
        EXPECT_EQ(std::u16string(name), u"Axe[Eth]");
        EXPECT_EQ(out.regs.esi, in.esi);
        ExpectKept(out, in);
    }

    // The line routine is handed eax, the address four characters past esi (for "Line" its
    // terminating null), and the item.
    static const char16_t kText[] = u"Line";
    uint8_t* caller = testing::WrapHostCallAt(At(0x941B7, kD2Client), {ToWord(item)});
    sim::Regs in = kSentinels;
    in.esi = ToWord(kText);
    const sim::CallOutcome out = sim::CallWithRegisters(caller, in, {}, 4);
    EXPECT_EQ(out.bytesRemoved, 0);
    EXPECT_EQ(out.regs.eax, 0x8D600u);
    EXPECT_EQ(line.last(), (std::vector<uint32_t>{kSentinels.eax, ToWord(kText + 4), ToWord(item)}));
    EXPECT_EQ(out.regs.esi, in.esi);
    ExpectKept(out, in);
}

}   // namespace
}   // namespace mrvn
