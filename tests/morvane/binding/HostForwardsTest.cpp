// Own routines that only hand the host's values on: at each site the host's
// values reach the host routine unchanged, each in the register (or stack
// place) it came from, and the caller's stack comes back balanced; and the
// item-property call with its ninth value in eax.
#include <gtest/gtest.h>

#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/BridgeForwards.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/PatchAppliers.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

class HostForwards : public testing::WorldTest {
protected:
    // At builds the address from the row's handle, so LoadGameModules must have filled the table
    // first.
    static uint8_t* At(GameModule module, uint32_t offset) {
        return static_cast<uint8_t*>(gModuleTable[module].handle) + offset;
    }
    // Distinct register values make any value that arrives from the wrong register visible in the
    // expected lists.
    static sim::Regs Sentinels() {
        return {
            .eax = 0xA1A1, .ecx = 0xC1C1, .edx = 0xD2D2, .ebx = 0xB0B0, .esi = 0x5151, .edi = 0xD1D1, .ebp = 0xE0E0};
    }
};

TEST_F(HostForwards, EachSiteHandsEveryValueOn) {
    LoadGameModules();
    // The patch table is applied before the sites are called, so each host call at a listed site
    // reaches its bridge.
    ASSERT_EQ(ApplyPatchTable(), 1);
    // Each host routine's lambda answers its own distinct value, so out.regs.eax shows which
    // routine the site reached.
    auto& off21640 = MRVN_STAND_IN_BRIDGED(world(), D2COMMON_Off21640, [](uint32_t, uint32_t) { return 0x21640; });
    auto& off39F70 = MRVN_STAND_IN_BRIDGED(world(), D2COMMON_Off39F70,
                                           [](uint32_t, uint32_t, uint32_t, uint32_t) { return 0x39F70; });
    auto& off2C630 =
        MRVN_STAND_IN_BRIDGED(world(), D2COMMON_Off2C630, [](uint32_t, uint32_t, uint32_t) { return 0x2C630; });
    auto& offEBB0 = MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffEBB0, [](uint32_t, uint32_t) { return 0xEBB0; });

    struct Case {
        GameModule module;
        std::vector<uint32_t> sites;
        std::vector<uint32_t> pushed;
        testing::StandIn* host;
        uint32_t result;
        std::vector<uint32_t> expected;   // the host routine's values, in its row's order
    };
    const sim::Regs in = Sentinels();
    // For example, the second case expects its host routine to get eax and edi from the caller's
    // registers, then the pushed 0x51 and 0x52; the D2Game case pushes nothing and expects ebx
    // then esi.
    const Case cases[] = {
        {kD2Common,
         {0x2173A, 0x21779, 0x217C1, 0x2184D, 0x21A13, 0x21B27, 0x21B61, 0x21B71, 0x2A5D1},
         {},
         &off21640,
         0x21640,
         {in.eax, in.ecx}},
        {kD2Common,
         {0x2B914, 0x2B9A4, 0x2BECD, 0x3A0E1, 0x3A1AF, 0x3A255, 0x3A302, 0x3A388, 0x3A56F, 0x3A592, 0x3A6D5, 0x3A95E,
          0x3A9C6, 0x476D5},
         {0x51, 0x52},
         &off39F70,
         0x39F70,
         {in.eax, in.edi, 0x51, 0x52}},
        {kD2Common, {0x2C973}, {0x61, 0x62}, &off2C630, 0x2C630, {in.eax, 0x61, 0x62}},
        {kD2Game, {0x10C88}, {}, &offEBB0, 0xEBB0, {in.ebx, in.esi}},
    };
    for (const Case& c : cases)
        for (uint32_t site : c.sites) {
            // Clearing first makes calls().size() count only this site's call.
            c.host->clear();
            const sim::CallOutcome out =
                sim::CallWithRegisters(testing::WrapHostCallAt(At(c.module, site), c.pushed), in, {}, 4);
            ASSERT_EQ(c.host->calls().size(), 1u) << std::hex << site;
            EXPECT_EQ(c.host->last(), c.expected) << std::hex << site;
            EXPECT_EQ(out.regs.eax, c.result) << std::hex << site;
            // A bytesRemoved of 0 means the stack pointer is back where it was before the pushes.
            EXPECT_EQ(out.bytesRemoved, 0) << std::hex << site << ": the pushed values are removed";
            // ebx, esi, edi and ebp must come back unchanged; eax carries the result, and ecx and
            // edx are not checked.
            EXPECT_EQ(out.regs.ebx, in.ebx) << std::hex << site;
            EXPECT_EQ(out.regs.esi, in.esi) << std::hex << site;
            EXPECT_EQ(out.regs.edi, in.edi) << std::hex << site;
            EXPECT_EQ(out.regs.ebp, in.ebp) << std::hex << site;
        }
}

TEST_F(HostForwards, ItemPropertyCallTakesItsNinthValueInEax) {
    auto& host = MRVN_STAND_IN_BRIDGED(world(), D2COMMON_ApplyItemPropertyStat,
                                       [](uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                          uint32_t, uint32_t) { return 0x475E0; });
    EXPECT_EQ(CallGameItemPropertyFunction(1, 2, 3, 4, 5, 6, 7, 8, 9), 0x475E0u);
    // The ninth argument, 9, comes first in the host row's order, followed by 1 to 8.
    EXPECT_EQ(host.last(), (std::vector<uint32_t>{9, 1, 2, 3, 4, 5, 6, 7, 8}));
}

}   // namespace
}   // namespace mrvn
