// The Controls screen's D2Client places: the retargeted call that picks the
// list in use at its site, and host caller code running into it and back.
#include <gtest/gtest.h>

#include <vector>

#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/PatchAppliers.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/client/ControlsScreen.h"
#include "morvane/top/PatchTable.h"
#include "tests/morvane/client/KeyTestSupport.h"
#include "tests/morvane/support/HostCaller.h"

namespace mrvn::testing {
namespace {

TEST(ControlsScreenSites, TheRecordSitsAtItsSite) {
    std::vector<uint32_t> found;
    for (const PatchRow& row : PatchRows()) {
        if (row.target != Code(&SelectControlsRowTable)) continue;
        EXPECT_EQ(row.module, kD2Client);
        EXPECT_EQ(row.kind, PatchKind::RetargetToOwn);
        found.push_back(row.offset);
    }
    EXPECT_EQ(found, (std::vector<uint32_t>{0x11A27}));
}

using ControlsScreenCallers = KeyTest;

TEST_F(ControlsScreenCallers, PatchedHostCodeRunsIntoTheOwnFunctionAndBack) {
    LoadGameModules();
    auto* client = static_cast<uint8_t*>(gModuleTable[kD2Client].handle);
    ASSERT_EQ(ApplyPatchTable(), 1);
    uint8_t* select = WrapHostCallAtMeasured(client + 0x11A27, {});
    HostVariable<int32_t>(D2CLIENT_Off119854) = 1;
    HostVariable<int32_t>(D2CLIENT_ControlsRowCount) = 0;

    const sim::Regs in{.ebx = 0xB1, .edi = 0xD1, .ebp = 0xE1};
    const sim::CallOutcome out = sim::CallWithRegisters(select, in, {}, 4);
    EXPECT_EQ(out.regs.esi, 0u) << "the caller's stack is not balanced";
    EXPECT_EQ(out.regs.ebx, in.ebx);
    EXPECT_EQ(out.regs.edi, in.edi);
    EXPECT_EQ(out.regs.ebp, in.ebp);
    EXPECT_EQ(HostVariable<int32_t>(D2CLIENT_ControlsRowCount), kControlsRowCount);
    EXPECT_EQ(HostVariable<uint32_t>(D2CLIENT_ControlsRowTable), HostWord(gControlsRows));
}

}   // namespace
}   // namespace mrvn::testing
