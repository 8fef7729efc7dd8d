// The four D2Multi places that reach the home channel and the game-server
// controls: each record at its site, and host caller code at two of them
// running into the own function and back with its stack balanced.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/PatchAppliers.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/client/GameServerControls.h"
#include "morvane/client/HomeChannel.h"
#include "morvane/top/PatchTable.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn::testing {
namespace {

// Only rows that aim at one of these three own functions are gathered, so the list must match
// exactly: HandleHomeChannelCommand has two sites (0xD669 and 0xD671), and any further row aimed
// at these functions fails the comparison.
TEST(OnlineScreenSites, EveryRecordSitsAtItsSite) {
    const std::vector<std::pair<uint32_t, const void*>> expected = {
        {0xD669, Code(&MrvnEdge_HandleHomeChannelCommand)},
        {0xD671, Code(&MrvnEdge_HandleHomeChannelCommand)},
        {0x11AA8, Code(&MrvnEdge_DestroyGameServerControls)},
        {0x14C1E, Code(&MrvnEdge_CreateGameServerControls)},
    };
    const std::set<const void*> targets = {Code(&MrvnEdge_HandleHomeChannelCommand),
                                           Code(&MrvnEdge_DestroyGameServerControls),
                                           Code(&MrvnEdge_CreateGameServerControls)};
    std::vector<std::pair<uint32_t, const void*>> found;
    for (const PatchRow& row : PatchRows()) {
        // Rows for other functions belong to other tests and are skipped, not rejected.
        if (!targets.count(row.target)) continue;
        EXPECT_EQ(row.module, kD2Multi);
        EXPECT_EQ(row.kind, PatchKind::RetargetToOwn);
        found.push_back({row.offset, row.target});
    }
    // The comparison is order-sensitive, so the rows must also appear in PatchRows() in ascending
    // offset order as listed.
    EXPECT_EQ(found, expected) << "in table order, and no other record";
}

using OnlineScreenCallers = WorldTest;

TEST_F(OnlineScreenCallers, PatchedHostCodeRunsIntoTheOwnFunctionsAndBack) {
    LoadGameModules();
    auto* multi = static_cast<uint8_t*>(gModuleTable[kD2Multi].handle);
    // The patch must be applied first, because the wrappers below read each call's rel32 as the
    // patch left it, which now points into the own functions.
    ASSERT_EQ(ApplyPatchTable(), 1);
    // Caller code around the two patched calls, their rel32 as the patch left them.
    uint8_t* create = WrapHostCallAtMeasured(multi + 0x14C1E, {7});
    uint8_t* home = WrapHostCallAtMeasured(multi + 0xD669, {});

    // The control creators return no control, so the own create function can run to its end
    // without the host's window code.
    MRVN_STAND_IN(world(), D2WIN_CreateTextBox,
                  [](int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                     int32_t) -> WinControl* { return nullptr; });
    MRVN_STAND_IN(world(), D2WIN_CreateButton,
                  [](int32_t, int32_t, int32_t, int32_t, void*, WinButtonHandler*, int32_t, int32_t, int32_t, int32_t,
                     int32_t) -> WinControl* { return nullptr; });
    // Adds 100 to its argument, so a result of 107 in eax shows that the argument 7 passed at the
    // wrapped call reached Ord10098 and its answer came back.
    auto& ord10098 = MRVN_STAND_IN(world(), D2WIN_Ord10098, [](uint32_t value) { return value + 100; });
    auto& hostLine = MRVN_STAND_IN(world(), D2MULTI_OffCB30, [] {});

    // ebx, edi and ebp are callee-saved in the x86 calling conventions, so the loop below checks
    // that both calls preserve them.
    const sim::Regs in{.ebx = 0xB1, .edi = 0xD1, .ebp = 0xE1};
    const sim::CallOutcome built = sim::CallWithRegisters(create, in, {}, 4);
    EXPECT_EQ(built.regs.esi, 0u) << "the caller's stack is not balanced";
    EXPECT_EQ(built.regs.eax, 107u);
    ASSERT_EQ(ord10098.calls().size(), 1u);
    EXPECT_EQ(ord10098.last()[0], 7u);

    // The home-channel call is wrapped with no arguments, so the command it handles is an empty
    // line.
    const sim::CallOutcome typed = sim::CallWithRegisters(home, in, {}, 4);
    EXPECT_EQ(typed.regs.esi, 0u) << "the caller's stack is not balanced";
    // With no text to act on, the own handler passes the line to the host's routine exactly once.
    EXPECT_EQ(hostLine.calls().size(), 1u) << "an empty line is the host's";
    for (const sim::CallOutcome& out : {built, typed}) {
        EXPECT_EQ(out.regs.ebx, in.ebx);
        EXPECT_EQ(out.regs.edi, in.edi);
        EXPECT_EQ(out.regs.ebp, in.ebp);
    }
}

}   // namespace
}   // namespace mrvn::testing
