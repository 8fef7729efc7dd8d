// The shrine and item-property tables as the host uses them: after the
// installers, host code calls shrine entry 6 with the context in ecx and the
// value in edx, and property entry 25 with two values in registers and nine
// pushed; each reaches the own function, the host routines behind it get
// their values, and the stack comes back balanced.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/CubeRecipes.h"
#include "morvane/binding/records/FunctionTables.h"
#include "morvane/top/FunctionTableInstallers.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;

uint32_t EntryAt(uintptr_t address) {
    uint32_t entry = 0;
    std::memcpy(&entry, reinterpret_cast<const void*>(address), 4);
    return entry;
}

sim::Regs Caller(uint32_t ecx, uint32_t edx) {
    return {.eax = 0xEAEAEAEA,
            .ecx = ecx,
            .edx = edx,
            .ebx = 0xB0B0B0B0,
            .esi = 0x51515151,
            .edi = 0xD1D1D1D1,
            .ebp = 0xBEBEBEBE};
}

void ExpectKept(const sim::CallOutcome& out, const sim::Regs& in, int32_t removed) {
    EXPECT_EQ(out.bytesRemoved, removed);
    EXPECT_EQ(out.regs.ebx, in.ebx);
    EXPECT_EQ(out.regs.esi, in.esi);
    EXPECT_EQ(out.regs.edi, in.edi);
    EXPECT_EQ(out.regs.ebp, in.ebp);
}

using ShrineAndPropertyTables = testing::WorldTest;

TEST_F(ShrineAndPropertyTables, HostCodeSharesShrineSixThroughItsEntry) {
    ASSERT_EQ(InstallShrineFunctions(), 1);
    std::vector<std::vector<uint32_t>> effects;   // the unit in the context, the value
    MRVN_STAND_IN(world(), D2GAME_ShrineEntry6, [&](ShrineUseContext* context, uint32_t value) {
        effects.push_back({ToWord(context->user), value});
    });
    Unit* user = world().AddPlayer("Alice");
    Unit* near = world().AddPlayer("Bob");
    user->path->x = near->path->x = 5000;
    user->path->y = near->path->y = 5000;
    auto* context = world().Allocate<ShrineUseContext>(12);
    context->game = world().game();
    context->user = user;

    const uint32_t entry = EntryAt(BoundAddress(acc::D2GAME_ShrineFunctionTable) + 6 * 12);
    const sim::Regs in = Caller(ToWord(context), 0x77);
    ExpectKept(sim::CallWithRegisters(reinterpret_cast<const void*>(entry), in, {}, 4), in, 0);
    EXPECT_EQ(effects, (std::vector<std::vector<uint32_t>>{{ToWord(user), 0x77}, {ToWord(near), 0x77}}));
    EXPECT_EQ(context->user, user);
}

TEST_F(ShrineAndPropertyTables, HostCodeRunsPropertyTwentyFiveThroughItsEntry) {
    ASSERT_EQ(InstallItemPropertyFunction(), 1);
    MRVN_STAND_IN(world(), D2COMMON_Ord10411, [](Unit* item) { return &item->seedLow; });
    auto& host = MRVN_STAND_IN_BRIDGED(world(), D2COMMON_ApplyItemPropertyStat,
                                       [](uint32_t, uint32_t, uint32_t, uint32_t, uint32_t stat, uint32_t, uint32_t,
                                          uint32_t, uint32_t) { return 0x500 + stat; });
    world().MakeSkillRecords(400)[39].requiredLevel = 6;   // the level stays the maximum
    Unit* item = world().AddItem("amu ", 12);
    item->seedLow = 0;   // draws position 0: skill 39
    item->seedHigh = 0;
    auto* property = world().Allocate<ItemProperty>(16);
    property->parameter = 3;
    property->minimum = 8;
    property->maximum = 4;

    const uint32_t entry = EntryAt(BoundAddress(acc::D2COMMON_ItemPropertyFunctionTable) + 25 * 4);
    const sim::Regs in = Caller(0xF1, 0xA1);
    const sim::CallOutcome out = sim::CallWithRegisters(
        reinterpret_cast<const void*>(entry), in, {ToWord(item), ToWord(property), 0xB2, 4, 5, 6, 0xC3, 0xD4, 9}, 4);
    ExpectKept(out, in, 36);
    EXPECT_EQ(out.regs.eax, 0x500u + 107);
    const uint32_t p = ToWord(property), i = ToWord(item);
    EXPECT_EQ(host.calls(), (std::vector<std::vector<uint32_t>>{{p, 0xA1, i, 0xB2, 107, 39, 3, 0xC3, 0xD4},
                                                                {p, 0xA1, i, 0xB2, 200, 39 * 64 + 4, 8, 0xC3, 0xD4}}));
}

}   // namespace
}   // namespace mrvn
