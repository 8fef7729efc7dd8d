// The blood altar's five D2Client places: the records at their sites, and host
// caller code running through each into the own function and back.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/client/AltarPanel.h"
#include "morvane/client/KeyDispatch.h"
#include "morvane/client/PanelImages.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/PatchSites.h"
#include "tests/morvane/support/SimClient.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

// Each own function's record must sit at its D2Client offset with the given patch kind. perModule
// then counts what was found: exactly five records, all of them in D2Client.
TEST(AltarPanelSites, TheRecordsSitAtTheirSites) {
    const testing::FoundSites found = testing::ExpectRecordsAtSites({
        {Code(&MrvnIn_OpenAltarPanelOnInteract), {{kD2Client, 0xAD697, PatchKind::RetargetToBridge}}},
        {Code(&MrvnEdge_DrawAltarPanelImage), {{kD2Client, 0x9FB29, PatchKind::RetargetToOwn}}},
        {Code(&MrvnEdge_SkipWhileAltarOpenA), {{kD2Client, 0xC3BC8, PatchKind::RetargetToOwn}}},
        {Code(&MrvnEdge_SkipWhileAltarOpenB), {{kD2Client, 0xC3A9D, PatchKind::RetargetToOwn}}},
        {Code(&MrvnEdge_HandleAltarPanelClick), {{kD2Client, 0xDECCC, PatchKind::OwnFunctionPointer}}},
    });
    EXPECT_EQ(found.perModule, (std::map<int, int>{{kD2Client, 5}}));
}

// The fixture adds the altar object as id 0x31 and its panel object as 0x32. It then loads the
// modules and applies the patch table, asserting the result so that no test runs host caller code
// through sites that were not patched.
class AltarPanelSitesRun : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        ResetAltarPanelForTests();
        DropPanelImages();
        world().client().AddPlayer("Alice");
        world().client().AddUnit(kUnitObject, kAltarObjectClass, 0x31);
        world().client().AddUnit(kUnitObject, kAltarPanelObjectClass, 0x32);
        LoadGameModules();
        ASSERT_EQ(ApplyPatchTable(), 1);
    }
    void TearDown() override {
        ResetAltarPanelForTests();
        DropPanelImages();
        WorldTest::TearDown();
    }
};

// The message carries the object id at bytes 2..5 and the string base 0x1234 little-endian at
// 0x0A..0x0B. It reaches the bridged site as a pointer in eax. The panel object 0x32 is passed on
// to the host routine, which answers 0x7DE, while the altar 0x31 opens the window with answer 0
// and takes the string base.
TEST_F(AltarPanelSitesRun, TheInteractionMessageReachesTheWindowInEax) {
    auto& host = MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_Off7DE50, [](uint32_t) { return 0x7DEu; });
    MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_InstallMessageHandlers, [](int32_t, void*, void*) { return 0; });
    struct Case {
        uint32_t id;
        bool opens;
    };
    for (const Case& c : {Case{0x32, false}, Case{0x31, true}}) {
        alignas(4) uint8_t message[16] = {0x59, kUnitObject};
        std::memcpy(message + 2, &c.id, 4);
        message[0x0A] = 0x34;
        message[0x0B] = 0x12;
        sim::Regs in = testing::kSentinelRegs;
        in.eax = HostWord(message);
        // The call instruction at the site is run as host caller code, with esp at 4 mod 16 on
        // entry.
        const sim::CallOutcome out =
            sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Client, 0xAD697), {}), in, {}, 4);
        // The callee-saved registers must come back unchanged through the retargeted call and the
        // own function.
        testing::ExpectCalleeSavedKept(out, in, 0xAD697);
        if (c.opens) {
            EXPECT_EQ(out.regs.eax, 0u);
            EXPECT_EQ(gSelectedAltar, 0x1234);
            // The panel case ran first and made the one recorded host call; a count still at 1
            // shows the altar case did not call the host.
            EXPECT_EQ(host.calls().size(), 1u);
        } else {
            EXPECT_EQ(out.regs.eax, 0x7DEu);
            EXPECT_EQ(host.calls(), (std::vector<Words>{{HostWord(message)}}));
            EXPECT_EQ(gSelectedAltar, kAltarClosed);
        }
    }
}

// The window is closed, so both skipped draws call their host routines. The hovered unit is the
// panel object 0x32, so the panel's site also draws its two lines.
TEST_F(AltarPanelSitesRun, ThePanelDrawAndTheSkippedDrawsRunFromTheirCalls) {
    auto& panel = MRVN_STAND_IN(world(), D2CLIENT_Off9F460, [] { return 0x9F4u; });
    auto& a = MRVN_STAND_IN(world(), D2CLIENT_Off37740, [] { return 0x377u; });
    auto& b = MRVN_STAND_IN(world(), D2CLIENT_Off62680, [] { return 0x626u; });
    MRVN_HOST_VARIABLE(D2CLIENT_HoveredUnitType) = kUnitObject;
    MRVN_HOST_VARIABLE(D2CLIENT_HoveredUnitId) = 0x32;
    MRVN_HOST_VARIABLE(D2CLIENT_Off10B210) = 0;
    struct Site {
        uint32_t offset;
        testing::StandIn& host;
        uint32_t answer;
        size_t texts;   // the panel's two lines over the altar's panel
    };
    for (const Site& site : {Site{0x9FB29, panel, 0x9F4, 2}, Site{0xC3BC8, a, 0x377, 0}, Site{0xC3A9D, b, 0x626, 0}}) {
        world().client().ClearDraws();
        const sim::Regs in = testing::kSentinelRegs;
        const sim::CallOutcome out =
            sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Client, site.offset), {}), in, {}, 4);
        testing::ExpectCalleeSavedKept(out, in, site.offset);
        EXPECT_EQ(out.regs.eax, site.answer) << std::hex << site.offset;
        EXPECT_EQ(site.host.calls().size(), 1u) << std::hex << site.offset;
        EXPECT_EQ(world().client().DrawsOf(testing::DrawCall::Text).size(), site.texts) << std::hex << site.offset;
    }
}

// The word at 0xDECCC is the handler's address. The handler is called through a caller page with
// the record as its one stack argument. A hovered player is not the panel, so the record is passed
// on to the host handler.
TEST_F(AltarPanelSitesRun, TheHandlerEntryHoldsTheClickHandler) {
    uint32_t entry;
    std::memcpy(&entry, testing::SiteAt(kD2Client, 0xDECCC), 4);
    EXPECT_EQ(entry, HostWord(reinterpret_cast<const void*>(&MrvnEdge_HandleAltarPanelClick)));

    auto& host = MRVN_STAND_IN(world(), D2CLIENT_OffA0320, [](void*) {});
    const GameMessage* record = world().client().lastRecord();
    MRVN_HOST_VARIABLE(D2CLIENT_HoveredUnitType) = kUnitPlayer;   // not the altar's panel
    testing::CallerPage page;
    const sim::Regs in = testing::kSentinelRegs;
    const sim::CallOutcome out =
        sim::CallWithRegisters(page.CallerThrough({ToWord(record)}, testing::SiteAt(kD2Client, 0xDECCC)), in, {}, 4);
    EXPECT_EQ(out.regs.esi, 0u) << "the handler removed its one value";
    EXPECT_EQ(out.regs.ebx, in.ebx);
    EXPECT_EQ(out.regs.edi, in.edi);
    EXPECT_EQ(out.regs.ebp, in.ebp);
    EXPECT_EQ(host.calls(), (std::vector<Words>{{ToWord(record)}}));
}

}   // namespace
}   // namespace mrvn
