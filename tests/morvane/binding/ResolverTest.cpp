/*
 * Checks ResolveGameAddress and the resolver's own module list against the simulated host. A
 * module index picks a name from the list, a negative value is read as an export ordinal and any
 * other value as an offset from that module's base. A module registered as Loadable is loaded by
 * the first resolution and found without a second load afterwards. Every input that cannot be
 * resolved gives null, including module indexes outside the list and ordinals wider than 16 bits.
 */
#include "morvane/binding/Resolver.h"

#include <climits>

#include "tests/morvane/binding/BindingTestSupport.h"

namespace mrvn::test {
namespace {

using ResolverTest = BindingTest;

TEST_F(ResolverTest, ModuleListIsTheResolversOwn) {
    // Valid indexes run from 0 to 14; one step past either end, at -1 or at 15, gives null rather
    // than a name.
    EXPECT_EQ(kResolverModuleCount, 15);
    EXPECT_STREQ(ResolverModuleName(0), "D2CLIENT.dll");
    EXPECT_STREQ(ResolverModuleName(6), "D2GAME.dll");
    EXPECT_STREQ(ResolverModuleName(9), "BNCLIENT.dll");
    EXPECT_STREQ(ResolverModuleName(14), "D2SOUND.dll");
    EXPECT_EQ(ResolverModuleName(-1), nullptr);
    EXPECT_EQ(ResolverModuleName(15), nullptr);
}

TEST_F(ResolverTest, NegativeValueIsAnOrdinalOtherwiseAnOffset) {
    sim::Module& common = sim::AddModule("D2COMMON.dll", 0x10000);
    sim::AddModule("D2WIN.dll", 0x10000);
    static const uint8_t exported[4] = {};
    sim::SetExport("D2COMMON.dll", 10973, exported);

    // Index 1 is D2COMMON.dll, so -10973 is looked up as ordinal 10973. The positive 0x7E60 is
    // added to the base of whichever module the index names, here index 1 and then index 4
    // (D2WIN.dll).
    EXPECT_EQ(ResolveGameAddress(1, -10973), exported);
    EXPECT_EQ(ResolveGameAddress(1, 0x7E60), common.base + 0x7E60);
    EXPECT_EQ(ResolveGameAddress(4, 0x7E60), sim::ModuleBase("D2WIN.dll") + 0x7E60);
    // Nothing is cached: a changed export is seen on the next resolution.
    static const uint8_t moved[4] = {};
    sim::SetExport("D2COMMON.dll", 10973, moved);
    EXPECT_EQ(ResolveGameAddress(1, -10973), moved);
}

TEST_F(ResolverTest, LoadsAModuleThatIsNotLoadedYet) {
    sim::AddModule("D2GAME.dll", 0x10000, sim::ModuleState::Loadable);
    // The module starts as only Loadable, so this resolution has to load it before it can add
    // 0x1100 to a base; loadCalls counts those loads.
    void* address = ResolveGameAddress(6, 0x1100);
    ASSERT_NE(sim::ModuleBase("D2GAME.dll"), nullptr);
    EXPECT_EQ(address, sim::ModuleBase("D2GAME.dll") + 0x1100);
    EXPECT_EQ(sim::FindModule("D2GAME.dll")->loadCalls, 1);
    // Once loaded, the module is found without another load.
    ResolveGameAddress(6, 0x1130);
    EXPECT_EQ(sim::FindModule("D2GAME.dll")->loadCalls, 1);
}

TEST_F(ResolverTest, WhatCannotBeResolvedGivesNull) {
    sim::AddModule("D2COMMON.dll", 0x10000);
    static const uint8_t exported[4] = {};
    sim::SetExport("D2COMMON.dll", 10000, exported);
    sim::SetExport("D2COMMON.dll", 0x10000 + 10000, exported);   // would alias 10000 if truncated
    sim::AddModule("D2LANG.dll", 0x1000, sim::ModuleState::Absent);

    struct Case {
        const char* what;
        int32_t module;
        int32_t value;
    };
    // Index 0 (D2CLIENT.dll) was never added, and index 3 (D2LANG.dll) is registered as Absent.
    // The ordinal case negates to 0x10000 + 10000, which was exported above, so a resolver that
    // kept only 16 bits would find ordinal 10000's export instead of null. INT32_MIN has no
    // positive int32 counterpart.
    const Case cases[] = {
        {"module never registered", 0, 0x1000},     {"module absent, not loadable", 3, 0x1000},
        {"ordinal not exported", 1, -10001},        {"ordinal beyond 16 bits", 1, -(0x10000 + 10000)},
        {"most negative value", 1, INT32_MIN},      {"module index below the list", -1, 0x1000},
        {"module index past the list", 15, 0x1000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResolveGameAddress(c.module, c.value), nullptr) << c.what;
    }
}

}   // namespace
}   // namespace mrvn::test
