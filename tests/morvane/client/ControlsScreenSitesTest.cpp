// The Controls screen's D2Client places: the ten retargeted calls at their
// sites, the addresses of the screen and capture tables that host code now
// holds, and host caller code running into the own functions and back.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/PatchAppliers.h"
#include "morvane/binding/PatchOwnData.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/client/ControlsScreen.h"
#include "morvane/top/PatchTable.h"
#include "tests/morvane/client/ControlsScreenTestSupport.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/PatchSites.h"

namespace mrvn::testing {
namespace {

TEST(ControlsScreenSites, EveryRecordSitsAtItsSite) {
    auto at = [](std::initializer_list<uint32_t> offsets) {
        std::set<SiteRecord> sites;
        for (uint32_t offset : offsets) sites.insert({kD2Client, offset, PatchKind::RetargetToOwn});
        return sites;
    };
    const SitesByTarget expected = {
        {Code(&MrvnEdge_DrawControlsScreen), at({0xC3A4D})},
        {Code(&MrvnEdge_CloseControlsCapture), at({0x65DA1, 0xC2944})},
        {Code(&MrvnEdge_LayoutControlsButtons), at({0x11A53})},
        {Code(&MrvnEdge_SetControlsScreenOpen), at({0x12EFA, 0x65D47, 0x65D95, 0xC1DF1, 0xC2429})},
        {Code(&MrvnEdge_SelectControlsRowTable), at({0x11A27})},
    };
    const FoundSites found = ExpectRecordsAtSites(expected);
    EXPECT_EQ(found.perModule.at(kD2Client), 10);
}

using ControlsScreenCallers = ControlsTest;

// The caller code keeps esp in esi: after the call esi is how far the callee
// left esp moved (0 when it removed what was pushed).
void ExpectKept(const sim::CallOutcome& out, const char* what, const char* stack) {
    EXPECT_EQ(out.regs.esi, 0u) << what << ": " << stack;
    EXPECT_EQ(out.regs.ebx, kSentinelRegs.ebx) << what;
    EXPECT_EQ(out.regs.edi, kSentinelRegs.edi) << what;
    EXPECT_EQ(out.regs.ebp, kSentinelRegs.ebp) << what;
}

// Every place that points host code at table A, B, C or D holds the table's
// address (plus the row's displacement) once the patch table is applied.
TEST_F(ControlsScreenCallers, HostCodeHoldsTheTablesAddresses) {
    LoadGameModules();
    ASSERT_EQ(ApplyPatchTable(), 1);
    struct Place {
        uint32_t offset;
        const void* table;
        uint32_t displacement;
    };
    const void* a = gControlsScreenTables.screen;
    const void* b = gControlsScreenTables.menu;
    const void* c = gCaptureTables.keys;
    const void* d = gCaptureTables.buttons;
    const Place places[] = {
        {0x12EE3, a, 0}, {0x65D7E, a, 0},  {0xBE952, a, 8},  {0xBE958, a, 4},  {0xBE95E, a, 0},  {0xC2412, a, 0},
        {0xC1DC2, b, 0}, {0x656F8, b, 0},  {0xC23C5, b, 0},  {0x11522, c, 8},  {0x11528, c, 4},  {0x1152E, c, 0},
        {0x12F32, c, 8}, {0x12F38, c, 4},  {0x12F3E, c, 0},  {0x11582, d, 24}, {0x115BA, d, 12}, {0x115F2, d, 0},
        {0x12F78, d, 0}, {0x12FB1, d, 12}, {0x13000, d, 24},
    };
    for (const Place& p : places) {
        uint32_t word = 0;
        std::memcpy(&word, SiteAt(kD2Client, p.offset), 4);
        EXPECT_EQ(word, HostWord(p.table) + p.displacement) << std::hex << "+0x" << p.offset;
    }
}

TEST_F(ControlsScreenCallers, PatchedHostCodeRunsIntoTheOwnFunctionsAndBack) {
    LoadGameModules();
    sim::Recorder original(0xBAD, 0, 4);   // what the patched places reached before
    uint8_t* select = WriteHostCallerAt(SiteAt(kD2Client, 0x11A27), {}, original.entry());
    uint8_t* open = WriteHostCallerAt(SiteAt(kD2Client, 0x12EFA), {1}, original.entry());
    uint8_t* draw = WriteHostCallerAt(SiteAt(kD2Client, 0xC3A4D), {}, original.entry());
    ASSERT_EQ(ApplyPatchTable(), 1);
    HostVariable<int32_t>(D2CLIENT_ControlsRowCount) = 0;

    sim::CallOutcome out = sim::CallWithRegisters(select, kSentinelRegs, {}, 4);
    ExpectKept(out, "the list's choice", "the caller's stack is balanced");
    EXPECT_EQ(HostVariable<int32_t>(D2CLIENT_ControlsRowCount), kControlsRowCount);
    EXPECT_EQ(HostVariable<uint32_t>(D2CLIENT_ControlsRowTable), HostWord(gControlsRows));

    First() = 30;
    out = sim::CallWithRegisters(open, kSentinelRegs, {}, 4);
    ExpectKept(out, "the opening", "the opening removes its one value");
    EXPECT_EQ(First(), 0);
    EXPECT_EQ(HostVariable<int32_t>(D2CLIENT_Off11C2F8), 1) << "the value 1 from the stack opens";

    world().client().ClearDraws();
    out = sim::CallWithRegisters(draw, kSentinelRegs, {}, 4);
    ExpectKept(out, "the drawing", "the caller's stack is balanced");
    EXPECT_FALSE(world().client().DrawsOf(DrawCall::FrameBorder).empty()) << "the frame was drawn";
    EXPECT_TRUE(original.calls().empty()) << "a patched place still reaches what it called before";
}

}   // namespace
}   // namespace mrvn::testing
