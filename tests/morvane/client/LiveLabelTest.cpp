// The launch screen's label from the host's two formatter calls: the label
// replaces the format, and the caller still removes what it pushed.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/client/LiveLabel.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/PatchSites.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;

// Replaces the host's formatter with snprintf and records each format it receives, so the tests
// see which format the hook passes.
class LiveLabelTest : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        MRVN_STAND_IN(world(), STORM_FormatString,
                      [this](char* buffer, uint32_t size, const char* format, int32_t value) {
                          formats_.push_back(format);
                          return std::snprintf(buffer, size, format, value);
                      });
    }
    std::vector<std::string> formats_;
};

TEST_F(LiveLabelTest, TheLabelReplacesTheFormat) {
    char buffer[32] = {};
    // The hook hands the label itself to the formatter as the format, so 9 is the length of the
    // label with no value substituted.
    EXPECT_EQ(MrvnEdge_FormatLiveLabel(buffer, sizeof buffer), 9);
    EXPECT_STREQ(buffer, "MRVN LIVE");
    char small[5] = {};
    // snprintf truncates to the caller's 5 bytes: four characters plus the terminator.
    MrvnEdge_FormatLiveLabel(small, sizeof small);
    EXPECT_STREQ(small, "MRVN") << "the caller's size holds";
    EXPECT_EQ(formats_, (std::vector<std::string>{"MRVN LIVE", "MRVN LIVE"}));
}

TEST_F(LiveLabelTest, BothCallersReachItAndRemoveTheirOwnValues) {
    const testing::FoundSites found = testing::ExpectRecordsAtSites(
        {{Code(&MrvnEdge_FormatLiveLabel),
          {{kD2Launch, 0x18108, PatchKind::RetargetToOwn}, {kD2Launch, 0x1812B, PatchKind::RetargetToOwn}}}});
    EXPECT_EQ(found.perModule, (std::map<int, int>{{kD2Launch, 2}}));

    LoadGameModules();
    ASSERT_EQ(ApplyPatchTable(), 1);
    // The host's own format and the values 1 and 13 are pushed as at the real call; the label
    // still comes out, so that format is never used.
    static const char kHostFormat[] = "v%d.%02d %s";
    for (uint32_t site : {0x18108u, 0x1812Bu}) {
        char buffer[64] = {};
        const sim::Regs in = testing::kSentinelRegs;
        const sim::CallOutcome out = sim::CallWithRegisters(
            testing::WrapHostCallAtMeasured(testing::SiteAt(kD2Launch, site),
                                            {ToWord(buffer), sizeof buffer, ToWord(kHostFormat), 1, 13}),
            in, {}, 4);
        EXPECT_STREQ(buffer, "MRVN LIVE") << std::hex << site;
        EXPECT_EQ(out.regs.eax, 9u);
        // 20 is five 4-byte values still on the stack; with zero bytes removed by the callee, the
        // caller that pushed them must clean up.
        EXPECT_EQ(out.regs.esi, 20u) << "the five values stay for the caller to remove";
        EXPECT_EQ(out.bytesRemoved, 0);
        EXPECT_EQ(out.regs.ebx, in.ebx);
        EXPECT_EQ(out.regs.edi, in.edi);
        EXPECT_EQ(out.regs.ebp, in.ebp);
    }
}

}   // namespace
}   // namespace mrvn
