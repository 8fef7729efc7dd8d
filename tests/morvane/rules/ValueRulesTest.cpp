// Values scaled by stat 357 on the simulated world, and the host's calls
// reaching the rule at its four sites with the unit, kind and value in their
// registers.
#include <gtest/gtest.h>

#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/PatchAppliers.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/rules/ValueRules.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;

// Each test gets a world whose three host routines are replaced by lambdas, so the rule's results
// can be checked against known numbers.
class ValueRulesTest : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // The host's scale: factor * value / divisor.
        MRVN_STAND_IN_BRIDGED(world(), D2COMMON_ScaleValue, [](uint32_t factor, uint32_t divisor, uint32_t value) {
            // Signed arithmetic keeps negative values symmetric: factor 150, divisor 100 and value
            // -40 give -6000 / 100 = -60.
            return static_cast<uint32_t>(static_cast<int32_t>(factor) * static_cast<int32_t>(value) /
                                         static_cast<int32_t>(divisor));
        });
        // The two fallback routines return their own offsets as markers, so a result of 0x4F870 or
        // 0x6AB20 shows that the rule handed the call on instead of scaling.
        MRVN_STAND_IN_BRIDGED(world(), D2COMMON_Off4F870, [](uint32_t, uint32_t, uint32_t) { return 0x4F870; });
        MRVN_STAND_IN_BRIDGED(world(), D2COMMON_Off6AB20, [](uint32_t, uint32_t, uint32_t) { return 0x6AB20; });
    }
};

TEST_F(ValueRulesTest, Kind3ScalesByStat357) {
    Unit* with = world().AddMonster(3);
    world().SetBaseStat(with, kStatValueScale, 150);
    Unit* without = world().AddMonster(3);
    struct Case {
        Unit* unit;
        int32_t kind, value, first, second;
    };
    // The first expected column is what the Common entry returns and the second what Common2
    // returns; the two differ only in which host routine they fall back to.
    const Case cases[] = {
        {with, 3, 40, 60, 60},   // 150 % of 40
        {with, 3, -40, -60, -60},
        {with, 2, 40, 0x4F870, 0x6AB20},      // another kind: the host's routine
        {without, 3, 40, 0x4F870, 0x6AB20},   // no stat: the host's routine
        {nullptr, 3, 40, 0x4F870, 0x6AB20},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScaleByValueScaleStatCommon(c.unit, c.kind, c.value), c.first) << c.kind << " " << c.value;
        EXPECT_EQ(ScaleByValueScaleStatCommon2(c.unit, c.kind, c.value), c.second) << c.kind << " " << c.value;
    }
    // The -40 case makes the last scaling call, because the three cases after it never reach
    // ScaleValue; -40 is recorded as its two's-complement word.
    EXPECT_EQ(world().Calls(acc::D2COMMON_ScaleValue).last(),
              (std::vector<uint32_t>{150, 100, static_cast<uint32_t>(-40)}));
    // The fallbacks' last calls come from the null-unit case, so the unit word is 0 while kind and
    // value pass through unchanged.
    EXPECT_EQ(world().Calls(acc::D2COMMON_Off4F870).last(), (std::vector<uint32_t>{0, 3, 40}));
    EXPECT_EQ(world().Calls(acc::D2COMMON_Off6AB20).last(), (std::vector<uint32_t>{0, 3, 40}));
}

// Unit, kind and value go in eax, ecx and esi; every other register holds a distinct marker, so
// any clobbering shows.
TEST_F(ValueRulesTest, SitesHandTheirRegistersToTheRule) {
    LoadGameModules();
    ASSERT_EQ(ApplyPatchTable(), 1);
    Unit* unit = world().AddMonster(3);
    world().SetBaseStat(unit, kStatValueScale, 50);
    for (uint32_t site : {0x50443u, 0x5054Au, 0x6BBCFu, 0x6BBE2u}) {
        uint8_t* at = static_cast<uint8_t*>(gModuleTable[kD2Common].handle) + site;
        // Kind 3 scales 40 by 50 % to 20. Kind 1 falls through to a host routine chosen by
        // address: the sites below 0x60000 use 0x4F870, those above use 0x6AB20.
        for (auto [kind, expected] : {std::pair{3u, 20u}, std::pair{1u, site < 0x60000 ? 0x4F870u : 0x6AB20u}}) {
            const sim::Regs in{.eax = ToWord(unit),
                               .ecx = kind,
                               .edx = 0xD2D2,
                               .ebx = 0xB0B0,
                               .esi = 40,
                               .edi = 0xD1D1,
                               .ebp = 0xE0E0};
            const sim::CallOutcome out = sim::CallWithRegisters(testing::WrapHostCallAt(at, {}), in, {}, 4);
            EXPECT_EQ(out.regs.eax, expected) << std::hex << site << " kind " << kind;
            // The site must leave the stack as it found it.
            EXPECT_EQ(out.bytesRemoved, 0);
            // The host keeps using esi, edi, ebx and ebp after the call, so they must come back
            // unchanged.
            EXPECT_EQ(out.regs.esi, in.esi);
            EXPECT_EQ(out.regs.edi, in.edi);
            EXPECT_EQ(out.regs.ebx, in.ebx);
            EXPECT_EQ(out.regs.ebp, in.ebp);
        }
        // The kind-1 pass is the fallback's last call, and it must carry the real unit word, kind
        // 1 and value 40 from the registers.
        EXPECT_EQ(world().Calls(site < 0x60000 ? acc::D2COMMON_Off4F870 : acc::D2COMMON_Off6AB20).last(),
                  (std::vector<uint32_t>{ToWord(unit), 1, 40}))
            << std::hex << site;
    }
}

}   // namespace
}   // namespace mrvn
