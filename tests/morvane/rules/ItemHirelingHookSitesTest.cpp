// The item, hireling and charge hooks at their patched sites: every record,
// and host caller code of each shape run through its patched call into the
// own function and back with the caller's stack balanced.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/binding/ResolverModules.h"
#include "morvane/rules/ChargedSkills.h"
#include "morvane/rules/HirelingEquipRules.h"
#include "morvane/rules/ItemSkillBonuses.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

// Lists each hook target with its module, patch kind and site offsets. The test builds the exact
// set of sites expected per target and compares it with the patch rows.
TEST(ItemHirelingHookSites, EveryRecordAtItsSite) {
    using Site = std::tuple<int, uint32_t, PatchKind>;
    struct Hook {
        const void* target;
        int module;
        PatchKind kind;
        std::vector<uint32_t> offsets;
    };
    constexpr auto kBridge = PatchKind::RetargetToBridge, kOwn = PatchKind::RetargetToOwn;
    // clang-format off
    const Hook hooks[] = {
        {Code(&MrvnIn_RollItemSkillBonuses),         kD2Game,   kBridge, {0x13E3C, 0x13E4D}},
        {Code(&MrvnIn_RollItemSkillBonusesDefault),  kD2Game,   kBridge, {0x13E21}},
        {Code(&MrvnIn_RefreshAfterGameCallC16ED),    kD2Game,   kBridge, {0xC16ED}},
        {Code(&MrvnEdge_RestoreChargesOnPlayerData),        kD2Game,   kOwn,    {0x4BE8A}},
        {Code(&MrvnEdge_CanHirelingEquipItem),              kD2Game,   kOwn,    {0xD070F}},
        {Code(&MrvnEdge_CanHirelingEquipItem),              kD2Client, kOwn,    {0x9AD10, 0x8E995}},
        {Code(&MrvnEdge_IsHirelingBodySlotAllowed),         kD2Common, PatchKind::NewCallToOwn, {0x27052}},
    };
    // clang-format on
    std::map<const void*, std::set<Site>> expected;
    std::map<int, int> perModule;
    // CanHirelingEquipItem appears twice, once per module, and its sites merge under one key.
    for (const Hook& hook : hooks) {
        for (uint32_t offset : hook.offsets) expected[hook.target].insert({hook.module, offset, hook.kind});
        perModule[hook.module] += static_cast<int>(hook.offsets.size());
    }
    // Nine sites in all: six in D2Game, two in D2Client and one in D2Common.
    EXPECT_EQ(perModule, (std::map<int, int>{{kD2Game, 6}, {kD2Client, 2}, {kD2Common, 1}}));
    std::map<const void*, std::set<Site>> found;
    // Only rows whose target is one of these hooks are collected, so rows of other hooks cannot
    // affect the comparison.
    for (const PatchRow& row : PatchRows())
        if (expected.count(row.target) != 0) found[row.target].insert({row.module, row.offset, row.kind});
    EXPECT_EQ(found, expected);
}

// Each register holds a distinct value, so any clobbered or swapped register shows up.
constexpr sim::Regs kSentinels{
    .eax = 0xA0A0, .ecx = 0xC0C0, .edx = 0xD0D0, .ebx = 0xB0B0, .esi = 0x5151, .edi = 0xD1D1, .ebp = 0xE0E0};

// Checks ebx, edi and ebp. Where a call shape keeps esi, the test checks it separately.
void ExpectKept(const sim::CallOutcome& out, const sim::Regs& in) {
    EXPECT_EQ(out.regs.ebx, in.ebx);
    EXPECT_EQ(out.regs.edi, in.edi);
    EXPECT_EQ(out.regs.ebp, in.ebp);
}

class ItemHirelingHookCallers : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        LoadGameModules();
        world().MakeSkillRecords(400);
        // Ord10411 answers the address of the item's seedLow. The other three ordinals answer
        // fixed values, so the roll depends only on the seed.
        MRVN_STAND_IN(world(), D2COMMON_Ord10411, [](Unit* item) { return &item->seedLow; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10106, [](Unit*) { return 2; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10718, [](Unit*) { return 0; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10957, [](int32_t, Unit*) { return 0; });
    }
    // The address is the module's loaded base plus the offset.
    static uint8_t* At(uint32_t offset, int module = kD2Game) {
        return static_cast<uint8_t*>(gModuleTable[module].handle) + offset;
    }
    // An item whose first draw gives three skills.
    Unit* ItemRollingThree() {
        Unit* item = world().AddItem("xyz ", 28);
        Unit* scratch = world().AddMonster(1);
        // Tries seeds upward from 1, with seedHigh 9, on a scratch monster. It stops at the first
        // seed whose first draw modulo 100 is at least 80, then gives the item the same seed. The
        // loop only ends when such a seed is found.
        for (uint32_t seed = 1;; ++seed) {
            scratch->seedLow = seed;
            scratch->seedHigh = 9;
            if (NextUnitRandom(scratch) % 100 >= 80) {
                item->seedLow = seed;
                item->seedHigh = 9;
                return item;
            }
        }
    }
    // One set-stat call is recorded per skill written.
    size_t SkillsWritten() { return world().Calls(acc::D2COMMON_SetStatListStat).calls().size(); }

    // The callee the hand-written equip callers target. After patching it must never be reached.
    sim::Recorder original_{0xBAD, 0, 8};
};

TEST_F(ItemHirelingHookCallers, TheRollBridgesTakeTheItemInEbx) {
    ASSERT_EQ(ApplyPatchTable(), 1);
    // +0x13E3C and +0x13E4D: three values (item level, unused, bonus), removed.
    for (uint32_t site : {0x13E3Cu, 0x13E4Du}) {
        SCOPED_TRACE(::testing::Message() << "D2Game+0x" << std::hex << site);
        // Stacks item level 60, the unused 0x77 and bonus 0 as the existing comment lists them.
        // bytesRemoved of 0 means the caller's stack comes back balanced.
        uint8_t* caller = testing::WrapHostCallAt(At(site), {60, 0x77, 0});
        sim::Regs in = kSentinels;
        in.ebx = ToWord(ItemRollingThree());
        world().ClearCalls();
        const sim::CallOutcome out = sim::CallWithRegisters(caller, in, {}, 4);
        EXPECT_EQ(out.bytesRemoved, 0);
        EXPECT_EQ(out.regs.eax, 0u);
        EXPECT_GE(SkillsWritten(), 1u);
        // These two sites also keep esi, which the 0x13E21 shape below does not check.
        EXPECT_EQ(out.regs.esi, in.esi);
        ExpectKept(out, in);
    }
    // +0x13E21: the item level in eax, the item in ebx, one value removed.
    uint8_t* caller = testing::WrapHostCallAt(At(0x13E21), {0x77});
    sim::Regs in = kSentinels;
    in.eax = 60;
    in.ebx = ToWord(ItemRollingThree());
    world().ClearCalls();
    const sim::CallOutcome out = sim::CallWithRegisters(caller, in, {}, 4);
    EXPECT_EQ(out.bytesRemoved, 0);
    EXPECT_EQ(out.regs.eax, 0u);
    EXPECT_GE(SkillsWritten(), 1u);
    ExpectKept(out, in);
}

TEST_F(ItemHirelingHookCallers, TheRefreshGivesTheHostRoutineTheGameInEbx) {
    // The host routine as raw code: what it finds in its registers and on its stack.
    sim::Recorder host(0, 4, 2);
    sim::PlaceRoutine(ResolverModuleName(acc::D2GAME_OffBCC60.module), 0xBCC60, host.entry());
    ASSERT_EQ(ApplyPatchTable(), 1);
    Unit* player = world().AddPlayer("Alice");
    uint8_t* caller = testing::WrapHostCallAt(At(0xC16ED), {0x44});
    sim::Regs in = kSentinels;
    in.ebx = ToWord(world().game());
    in.esi = ToWord(player);
    const sim::CallOutcome out = sim::CallWithRegisters(caller, in, {}, 4);
    EXPECT_EQ(out.bytesRemoved, 0);
    EXPECT_EQ(out.regs.eax, 0u);
    ASSERT_EQ(host.calls().size(), 1u);
    // The host routine must see the game in ebx, the player in esi, and the caller's 0x44 at the
    // top of its stack.
    EXPECT_EQ(host.last().regs.ebx, in.ebx);
    EXPECT_EQ(host.last().regs.esi, in.esi);
    EXPECT_EQ(host.last().stack.at(0), 0x44u);
    ExpectKept(out, in);
}

TEST_F(ItemHirelingHookCallers, TheEquipCheckIsStdcallWithSixValues) {
    // The host's equip check answers 9. That value must come back through the patched call
    // unchanged.
    auto& host =
        MRVN_STAND_IN(world(), D2COMMON_Ord10244, [](Unit*, Unit*, int32_t, int32_t, int32_t, int32_t) { return 9; });
    Unit* hireling = world().AddMonster(338);
    Unit* item = world().AddItem("axe ", 33);
    const Words values{ToWord(item), ToWord(hireling), 1, 2, 3, 4};
    // Writes a caller that pushes the six values and calls original_. Patching then redirects that
    // call to the own function.
    uint8_t* game = testing::WriteHostCallerAt(At(0xD070F), values, original_.entry());
    uint8_t* client = testing::WriteHostCallerAt(At(0x9AD10, kD2Client), values, original_.entry());
    ASSERT_EQ(ApplyPatchTable(), 1);
    for (uint8_t* caller : {game, client}) {
        host.clear();
        const sim::CallOutcome out = sim::CallWithRegisters(caller, kSentinels, {}, 4);
        EXPECT_EQ(out.regs.esi, 0u) << "the six values are removed";
        EXPECT_EQ(out.regs.eax, 9u);
        // The host check receives the six values in their original order.
        EXPECT_EQ(host.last(), values);
        ExpectKept(out, kSentinels);
    }
    // Neither caller reached the unpatched callee.
    EXPECT_TRUE(original_.calls().empty());
}

// D2Common+0x2704D: eax, ebx and ebp pushed, the new call, then the host's
// "test eax, eax; jz" acting on the answer.
TEST_F(ItemHirelingHookCallers, TheBodySlotCallIsFollowedByTheHostsJump) {
    ASSERT_EQ(ApplyPatchTable(), 1);
    // Where the jump goes (0x27073) and where it falls through to (after the fill at 0x2705A).
    const uint8_t allowed[] = {0xB8, 0x11, 0x11, 0, 0, 0xC3};
    const uint8_t refused[] = {0xB8, 0x22, 0x22, 0, 0, 0xC3};
    // Writes one small routine at the fallthrough and one at the jump target. The case outcomes
    // 0x1111 and 0x2222 tell which path ran.
    std::memcpy(At(0x27064, kD2Common), allowed, sizeof allowed);
    std::memcpy(At(0x27073, kD2Common), refused, sizeof refused);
    const int32_t record[2] = {0, 2};
    struct Case {
        uint32_t hirelingClass, slot;
        const int32_t* record;
        uint32_t outcome;
    };
    // Class 560 is allowed slot 4 but refused slot 3 without a record. Class 338 with the record
    // {0, 2} is allowed slot 2 but refused slot 3.
    for (const Case& c : {Case{560, 4, nullptr, 0x1111}, Case{560, 3, nullptr, 0x2222}, Case{338, 2, record, 0x1111},
                          Case{338, 3, record, 0x2222}}) {
        SCOPED_TRACE(::testing::Message() << "class " << c.hirelingClass << " slot " << c.slot);
        sim::Regs in = kSentinels;
        in.eax = c.hirelingClass;
        in.ebx = c.slot;
        in.ebp = ToWord(c.record);
        // Enters at 0x2704D, before the pushes, so the host's own pushes, the new call and the
        // jump all run.
        const sim::CallOutcome out = sim::CallWithRegisters(At(0x2704D, kD2Common), in, {}, 4);
        EXPECT_EQ(out.regs.eax, c.outcome);
        EXPECT_EQ(out.bytesRemoved, 0) << "the three pushed values are removed by the callee";
        EXPECT_EQ(out.regs.ebx, in.ebx);
        EXPECT_EQ(out.regs.ebp, in.ebp);
    }
}

}   // namespace
}   // namespace mrvn
