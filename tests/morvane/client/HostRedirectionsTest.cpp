// Host calls sent on to another host routine, entered from the host's own
// caller code: the jump stubs hand the caller's registers, flags and stack to
// the routine untouched, the bridged redirect hands eax and its value on.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/client/HostRedirections.h"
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

class HostRedirectionsTest : public testing::WorldTest {
protected:
    // Loads the game modules and applies the patch table, which must answer 1 before any site is
    // exercised.
    void ApplyTables() {
        LoadGameModules();
        ASSERT_EQ(ApplyPatchTable(), 1);
    }
};

// Each redirect must have exactly one record at its D2Client offset with its kind: two stubs
// retarget a call, one replaces a function pointer, and the bridged one retargets to a bridge.
TEST_F(HostRedirectionsTest, TheRecordsSitAtTheirSites) {
    const testing::FoundSites found = testing::ExpectRecordsAtSites({
        {Code(&::RedirectToD2ClientOff48B20), {{kD2Client, 0x4A776, PatchKind::RetargetToOwn}}},
        {Code(&::RedirectToSendToServer), {{kD2Client, 0x144A2, PatchKind::RetargetToOwn}}},
        {Code(&::RedirectToD2ClientOff7A5D0), {{kD2Client, 0x7AC5B, PatchKind::OwnFunctionPointer}}},
        {Code(&MrvnIn_RedirectToD2ClientOffACE20), {{kD2Client, 0x439A9, PatchKind::RetargetToBridge}}},
    });
    // All four records are found, and all of them are in D2Client.
    EXPECT_EQ(found.perModule, (std::map<int, int>{{kD2Client, 4}}));
}

// Every arithmetic flag set, then none: a stub that tests or computes anything loses some of them.
constexpr uint32_t kArithmeticFlags = 0x8D5;

TEST_F(HostRedirectionsTest, JumpStubsHandTheCallerUnchangedToTheHostRoutine) {
    struct Case {
        const char* name;
        HostAccessor& routine;
        uint32_t site;
        bool throughPointer;   // the host calls through the word at the site
    };
    const Case cases[] = {
        {"D2CLIENT_Off48B20", acc::D2CLIENT_Off48B20, 0x4A776, false},
        {"D2NET_SendToServer", acc::D2NET_SendToServer, 0x144A2, false},
        {"D2CLIENT_Off7A5D0", acc::D2CLIENT_Off7A5D0, 0x7AC5B, true},
    };
    // The patches are applied once, for all three cases.
    ApplyTables();
    testing::CallerPage page;
    for (const Case& c : cases) {
        // The routine answers and removes the caller's two values, as a stdcall routine would.
        sim::Recorder routine(0x600D, 8, 3);
        // Points the host routine's accessor at the recorder, so the stub's jump lands there.
        testing::PlaceStandIn(c.routine, routine.entry());
        const Words values = {0x11, 0x22};
        uint8_t* site = testing::SiteAt(kD2Client, c.site);
        // The through-pointer case builds a caller that calls through the word at the site. The
        // other cases wrap the host's own call at the site, with the two values pushed.
        uint8_t* code = c.throughPointer ? page.CallerThrough(values, site) : testing::WrapHostCallAt(site, values);
        // This is the return address the routine sees if the stub pushed nothing. For a direct
        // call it is 4 bytes past the site; for the through-pointer caller it is 5 bytes before
        // the end of its code.
        const uint32_t returnAddress =
            c.throughPointer ? ToWord(code + testing::HostCallerThroughLength(values.size()) - 5) : ToWord(site + 4);
        // The first call binds the routine's slot, the second jumps through it.
        for (uint32_t flags : {0x202u | kArithmeticFlags, 0x202u}) {
            // Sentinel registers make any register the stub touches show up as a mismatch.
            const sim::Regs in = testing::kSentinelRegs;
            const sim::CallOutcome out = sim::CallWithRegisters(code, in, {}, 4, flags);
            // The pass with every arithmetic flag set runs first, so the recorder holds one call
            // after it and two after the plain pass.
            ASSERT_EQ(routine.calls().size(), flags == 0x202u ? 2u : 1u) << c.name;
            const sim::RecordedCall& seen = routine.last();
            EXPECT_EQ(seen.regs.eax, in.eax) << c.name;
            EXPECT_EQ(seen.regs.ecx, in.ecx) << c.name;
            EXPECT_EQ(seen.regs.edx, in.edx) << c.name;
            EXPECT_EQ(seen.regs.ebx, in.ebx) << c.name;
            EXPECT_EQ(seen.regs.edi, in.edi) << c.name;
            EXPECT_EQ(seen.regs.ebp, in.ebp) << c.name;
            if (!c.throughPointer) {   // the caller through the pointer keeps esp in esi
                EXPECT_EQ(seen.regs.esi, in.esi) << c.name;
            }
            // Only the arithmetic flags are compared. One pass has them all set and the other has
            // none, so a stub that tests or computes something changes them in at least one pass.
            EXPECT_EQ(seen.eflags & kArithmeticFlags, flags & kArithmeticFlags) << c.name << std::hex << flags;
            EXPECT_EQ(seen.returnAddress, returnAddress) << c.name << ": nothing pushed between";
            // The caller's two values must sit directly above the return address, in their pushed
            // order.
            EXPECT_EQ(Words(seen.stack.begin(), seen.stack.begin() + 2), values) << c.name;
            // The routine's answer in eax reaches the caller untouched.
            EXPECT_EQ(out.regs.eax, 0x600Du) << c.name;
            if (!c.throughPointer) {
                EXPECT_EQ(out.bytesRemoved, 0) << c.name;
            } else {
                EXPECT_EQ(out.regs.esi, 0u) << c.name << ": the routine removed the two values";
            }
        }
    }
}

// The send site's caller pushes the length, a 0 and the message pointer. Exactly one SendToServer
// with those four bytes must be recorded, and the callee-saved registers must survive.
TEST_F(HostRedirectionsTest, TheSendCallerReachesTheNetworkSend) {
    ApplyTables();
    static const uint8_t kMessage[] = {0x14, 0x00, 0x00, 0x3A};
    const sim::Regs in = testing::kSentinelRegs;
    const sim::CallOutcome out = sim::CallWithRegisters(
        testing::WrapHostCallAt(testing::SiteAt(kD2Client, 0x144A2), {sizeof kMessage, 0, ToWord(kMessage)}), in, {},
        4);
    testing::ExpectCalleeSavedKept(out, in, 0x144A2);
    ASSERT_EQ(world().client().sent().size(), 1u);
    EXPECT_EQ(world().client().sent()[0].via, testing::ClientMessage::SendToServer);
    EXPECT_EQ(world().client().sent()[0].bytes(), std::vector<uint8_t>(kMessage, kMessage + sizeof kMessage));
}

// The routine answers eax XOR value, so the returned eax proves both arguments arrived. With value
// 0x77, eax is 0x12AB and the answer is 0x12DC; with value 0, the answer equals eax.
TEST_F(HostRedirectionsTest, TheBridgedRedirectHandsEaxAndItsValueOn) {
    auto& routine =
        MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_OffACE20, [](uint32_t eax, uint32_t value) { return eax ^ value; });
    ApplyTables();
    for (uint32_t value : {0x77u, 0u}) {
        // Cleared on each pass so that calls() holds only this pass's single call.
        routine.clear();
        sim::Regs in = testing::kSentinelRegs;
        in.eax = 0x1234 + value;
        const sim::CallOutcome out =
            sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Client, 0x439A9), {value}), in, {}, 4);
        testing::ExpectCalleeSavedKept(out, in, 0x439A9);
        EXPECT_EQ(routine.calls(), (std::vector<Words>{{in.eax, value}}));
        EXPECT_EQ(out.regs.eax, in.eax ^ value);
    }
}

}   // namespace
}   // namespace mrvn
