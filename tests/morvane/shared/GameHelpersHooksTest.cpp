// The helpers the host reaches through patched calls: their answers, the
// register state the host gets back, and the patch rows that reach them.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

// Bit 6 of the x86 EFLAGS word is ZF and bit 7 is SF. The cases below read, through these bits,
// the test result that a bridge hands back to the host.
constexpr uint32_t kZeroFlag = 0x40;
constexpr uint32_t kSignFlag = 0x80;

// 150 is in the summon-at-caster list but not in list 148, and 148 is the reverse. CompareWith253
// answers with the sign of the value against 253: 252 gives -1, 254 gives 1, and negatives stay
// below.
TEST(GameHelperHooks, StateListsAndTheComparison) {
    for (int32_t id : {148, 176, 178, 255, 405, 513}) EXPECT_TRUE(IsStateIdInList148(id)) << id;
    for (int32_t id : {149, 150, 0, -148}) EXPECT_FALSE(IsStateIdInList148(id)) << id;
    for (int32_t id : {150, 198, 252, 515, 367}) EXPECT_TRUE(IsStateIdInSummonAtCasterList(id)) << id;
    for (int32_t id : {148, 151, 0}) EXPECT_FALSE(IsStateIdInSummonAtCasterList(id)) << id;
    const std::pair<int32_t, int32_t> comparisons[] = {{253, 0}, {252, -1}, {-5, -1}, {254, 1}, {1000, 1}};
    for (auto [value, expected] : comparisons) EXPECT_EQ(CompareWith253(value), expected) << value;
}

// What the host sees after each bridged call: the flags of a test of the
// answer, with the registers the row keeps.
TEST(GameHelperHooks, BridgesHandTheAnswerBackAsTheHostReadsIt) {
    // Each case gives the bridge entry, the registers going in, the flags expected afterwards and
    // what eax must hold. The list-148 bridge reads its id from ecx; the other two read eax.
    struct Case {
        const void* bridge;
        sim::Regs in;
        bool zero, sign;
        uint32_t eaxAfter;
    };
    // For list 148, id 406 is outside the list: ZF is set and eax keeps 0x77. The summon bridge
    // answers 1 or 0 in eax, with ZF set on 0. The 253 bridge leaves eax alone and sets the flags
    // as a compare with 253 would: 253 sets ZF, 100 sets SF and 300 sets neither.
    const Case cases[] = {
        {reinterpret_cast<const void*>(&MrvnIn_IsStateIdInList148), {.eax = 0x77, .ecx = 405}, false, false, 0x77},
        {reinterpret_cast<const void*>(&MrvnIn_IsStateIdInList148), {.eax = 0x77, .ecx = 406}, true, false, 0x77},
        {reinterpret_cast<const void*>(&MrvnIn_IsStateIdInSummonAtCasterList), {.eax = 515}, false, false, 1},
        {reinterpret_cast<const void*>(&MrvnIn_IsStateIdInSummonAtCasterList), {.eax = 516}, true, false, 0},
        {reinterpret_cast<const void*>(&MrvnIn_CompareWith253), {.eax = 253}, true, false, 253},
        {reinterpret_cast<const void*>(&MrvnIn_CompareWith253), {.eax = 100}, false, true, 100},
        {reinterpret_cast<const void*>(&MrvnIn_CompareWith253), {.eax = 300}, false, false, 300},
    };
    for (const Case& c : cases) {
        // Two words sit on the stack. A bytesRemoved of 0 checks that none of these bridges pops
        // an argument, so the host's code at the patched site finds its stack as it left it.
        const sim::CallOutcome out = sim::CallWithRegisters(c.bridge, c.in, {0xAAAA, 0xBBBB}, 4);
        SCOPED_TRACE(::testing::Message() << "eax " << c.in.eax << " ecx " << c.in.ecx);
        EXPECT_EQ((out.eflags & kZeroFlag) != 0, c.zero);
        EXPECT_EQ((out.eflags & kSignFlag) != 0, c.sign);
        EXPECT_EQ(out.regs.eax, c.eaxAfter);
        EXPECT_EQ(out.bytesRemoved, 0);
        // Only the list-148 bridge takes its input in ecx, so only it is checked for handing ecx
        // back unchanged.
        if (c.bridge == reinterpret_cast<const void*>(&MrvnIn_IsStateIdInList148)) {
            EXPECT_EQ(out.regs.ecx, c.in.ecx);
        }
    }
}

// The item-code rule takes its one stack argument and removes it, as the
// host's routine whose calls it replaces did.
using GameHelperHookCalls = testing::WorldTest;

TEST_F(GameHelperHookCalls, ItemCodeRuleIsStdcallWithOneArgument) {
    Unit* key = world().AddItem("key ");
    MRVN_STAND_IN(world(), D2COMMON_Ord10705, [](Unit*) { return 1; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10106, [](Unit*) { return 2; });
    const sim::CallOutcome out = sim::CallWithRegisters(reinterpret_cast<const void*>(&MrvnEdge_CheckItemCodeRules), {},
                                                        {testing::ToWord(key), 0xBBBB}, 4);
    // Four bytes removed means the callee popped one 32-bit argument; the second word, 0xBBBB,
    // stays for the caller.
    EXPECT_EQ(out.bytesRemoved, 4);
    EXPECT_EQ(out.regs.eax, 1u);
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10705).last()[0], testing::ToWord(key));
}

// Rows with a target are grouped by target into sets of module and offset pairs, so row order does
// not matter and duplicate rows collapse. Comparing whole sets makes any extra or missing site
// fail.
TEST(GameHelperHooks, PatchRowsReachTheHooksAtExactlyTheirSites) {
    using Site = std::pair<int, uint32_t>;
    std::map<const void*, std::set<Site>> sites;
    for (const PatchRow& row : PatchRows())
        if (row.target != nullptr) sites[row.target].insert({row.module, row.offset});
    EXPECT_EQ(sites[Code(&MrvnEdge_CheckItemCodeRules)], (std::set<Site>{{kD2Game, 0xBFAB6},
                                                                         {kD2Client, 0x4633B},
                                                                         {kD2Client, 0x47F51},
                                                                         {kD2Client, 0x47F88},
                                                                         {kD2Client, 0x96D2A}}));
    EXPECT_EQ(sites[Code(&MrvnIn_IsStateIdInList148)], (std::set<Site>{{kD2Game, 0xBD82A}}));
    EXPECT_EQ(sites[Code(&MrvnIn_CompareWith253)], (std::set<Site>{{kD2Game, 0x8FDDE}}));
    EXPECT_EQ(sites[Code(&MrvnIn_IsStateIdInSummonAtCasterList)], (std::set<Site>{{kD2Game, 0xBD347}}));
    // Every row that reaches the item-code rule must be of the retargeting kind, whichever module
    // it patches.
    for (const PatchRow& row : PatchRows())
        if (row.target == Code(&MrvnEdge_CheckItemCodeRules)) {
            EXPECT_EQ(row.kind, PatchKind::RetargetToOwn);
        }
}

}   // namespace
}   // namespace mrvn
