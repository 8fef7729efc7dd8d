// The redirect at D2Common+0x8605B: host caller code pushes four values and
// calls; the inbound bridge, the own forwarding routine and the outbound
// bridge of D2COMMON_Off42CE0 hand everything on unchanged to the host routine
// at D2Common+0x42CE0, and the caller's stack comes back balanced.
#include <gtest/gtest.h>

#include <cstring>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "tests/morvane/binding/BindingTestSupport.h"
#include "tests/morvane/binding/BridgeTestSupport.h"

using namespace bridgetest;

namespace {

constexpr uint32_t kD2CommonSize = 0x100000;

// push 4 dwords, call rel32 with its displacement at `site`, ret.
uint8_t* PlaceCaller(uint8_t* base, uint32_t site, const void* callee) {
    uint8_t* code = base + site - 1 - 4 * 5;
    uint8_t* p = code;
    for (uint32_t v : {0x5A000004u, 0x5A000003u, 0x5A000002u, 0x5A000001u}) {
        *p++ = 0x68;
        std::memcpy(p, &v, 4);
        p += 4;
    }
    *p++ = 0xE8;
    const int32_t rel = static_cast<int32_t>(reinterpret_cast<uintptr_t>(callee) - reinterpret_cast<uintptr_t>(p + 4));
    std::memcpy(p, &rel, 4);
    p += 4;
    *p = 0xC3;
    return code;
}

class ForwardBridge : public mrvn::test::BindingTest {};

}   // namespace

TEST_F(ForwardBridge, D2CommonCall8605BReachesTheHostRoutineAt42CE0) {
    sim::AddModule("D2Common.dll", kD2CommonSize);
    uint8_t* base = sim::ModuleBase("D2Common.dll");
    sim::SetPageProtection(base, kD2CommonSize, plat::kPageExecuteReadWrite);
    sim::Recorder host(0x42CE0, 16, 6);
    sim::PlaceRoutine("D2Common.dll", 0x42CE0, host.entry());
    uint8_t* caller = PlaceCaller(base, 0x8605B, reinterpret_cast<const void*>(&MrvnIn_ForwardD2CommonCall8605B));
    const sim::Regs in = SentinelRegs();

    for (uint32_t mod : {12u, 4u}) {
        host.clear();
        const sim::CallOutcome out = sim::CallWithRegisters(caller, in, {}, mod);

        ASSERT_EQ(host.calls().size(), 1u);
        const sim::RecordedCall& call = host.last();
        EXPECT_EQ(call.regs.esi, in.esi);
        EXPECT_EQ(call.stack[0], 0x5A000001u);
        EXPECT_EQ(call.stack[1], 0x5A000002u);
        EXPECT_EQ(call.stack[2], 0x5A000003u);
        EXPECT_EQ(call.stack[3], 0x5A000004u);
        EXPECT_EQ(out.regs.eax, 0x42CE0u);
        EXPECT_EQ(out.bytesRemoved, 0) << "the caller's four pushes are removed";
        for (int r : {kEbx, kEsi, kEdi, kEbp}) {
            EXPECT_EQ(RegOf(out.regs, r), RegOf(in, r)) << RegName(r);
        }
    }
    EXPECT_EQ(mrvn::acc::D2COMMON_Off42CE0.slot, reinterpret_cast<uintptr_t>(base + 0x42CE0));
}
