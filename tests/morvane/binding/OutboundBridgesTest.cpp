// Outbound bridges: own code calls them with ordinary stdcall arguments; the
// host routine must see its registers and stack exactly as its row says.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "morvane/binding/HostCatalogue.h"
#include "tests/morvane/binding/BindingTestSupport.h"
#include "tests/morvane/binding/BridgeTestSupport.h"

using namespace bridgetest;

namespace {

// The bridges call through the accessors' slots, which each test sets itself.
class OutboundBridges : public mrvn::test::BindingTest {};

std::vector<uint32_t> Arguments(int count) {
    std::vector<uint32_t> args;
    for (int i = 1; i <= count; ++i) args.push_back(0xA0000000u + 0x1111u * i);
    return args;
}

uint32_t HostStackValue(const OutboundStackValue& v, const std::vector<uint32_t>& args) {
    return v.constant ? v.value : args[v.value - 1];
}

}   // namespace

// Every row: registers loaded and stack values passed as the row says, the
// host's eax given back (a noresult row's is not read), all arguments removed,
// the callee-saved registers kept; at both entry alignments.
TEST_F(OutboundBridges, EveryRowPassesItsLayoutToTheHost) {
    for (const auto& row : kOutboundRows) {
        for (uint32_t mod : {12u, 4u}) {
            SCOPED_TRACE(std::string(row.name) + " entry esp%16=" + std::to_string(mod));
            sim::Recorder host(0x5E5017u, 4 * row.stackCount, 12);
            *row.target = reinterpret_cast<uintptr_t>(host.entry());
            const auto args = Arguments(row.args);
            const sim::Regs in = SentinelRegs();

            const sim::CallOutcome out = sim::CallWithRegisters(row.bridge, in, args, mod);

            ASSERT_EQ(host.calls().size(), 1u);
            const sim::RecordedCall& call = host.last();
            for (int i = 0; i < row.loadCount; ++i)
                EXPECT_EQ(RegOf(call.regs, row.loads[i].reg), args[row.loads[i].arg - 1]) << RegName(row.loads[i].reg);
            for (int i = 0; i < row.stackCount; ++i)
                EXPECT_EQ(call.stack[i], HostStackValue(row.stack[i], args)) << "stack word " << i;
            if (!row.noResult) {
                EXPECT_EQ(out.regs.eax, 0x5E5017u);
            }
            EXPECT_EQ(out.bytesRemoved, 4 * row.args);
            for (int r : {kEbx, kEsi, kEdi, kEbp}) EXPECT_EQ(RegOf(out.regs, r), RegOf(in, r)) << RegName(r);
        }
    }
}

// A host routine may change every register it received and ecx and edx; the
// bridge restores the callee-saved ones it loaded, so own code sees only what
// a stdcall call may change (eax, ecx, edx) change.
TEST_F(OutboundBridges, RestoreWhatTheyLoadedWhenTheHostChangesIt) {
    for (const auto& row : kOutboundRows) {
        SCOPED_TRACE(row.name);
        sim::Recorder host(7, 4 * row.stackCount, 1);
        uint32_t clobber = (1u << kEcx) | (1u << kEdx);
        for (int i = 0; i < row.loadCount; ++i) clobber |= 1u << row.loads[i].reg;
        gBridgeTestClobberMask = clobber & ~1u;
        gBridgeTestClobberNext = reinterpret_cast<uintptr_t>(host.entry());
        *row.target = reinterpret_cast<uintptr_t>(&BridgeTestClobber);
        const sim::Regs in = SentinelRegs();

        const sim::CallOutcome out = sim::CallWithRegisters(row.bridge, in, Arguments(row.args), 4);

        // ebx, esi, edi and ebp come back whether loaded or not.
        for (int r : {kEbx, kEsi, kEdi, kEbp}) EXPECT_EQ(RegOf(out.regs, r), RegOf(in, r)) << RegName(r);
        EXPECT_EQ(out.bytesRemoved, 4 * row.args);
    }
}

TEST_F(OutboundBridges, TableHoldsEveryBridgeOnce) {
    int regular = 0;
    std::set<std::string> names;
    for (const auto& row : kOutboundRows) {
        regular += row.regular;
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        // A regular row loads a1..ak and stacks the rest in order.
        if (row.regular) {
            for (int i = 0; i < row.loadCount; ++i) EXPECT_EQ(row.loads[i].arg, i + 1) << row.name;
            for (int i = 0; i < row.stackCount; ++i) EXPECT_EQ(row.stack[i].value, row.loadCount + i + 1u) << row.name;
        }
    }
    // D2GAME_Off4B7F0 and D2GAME_Off2CE20 came last: the forwards at D2Game+0x2D07C and +0x2D92C
    // had no way to their host routines without them. D2GAME_Off38180 and D2GAME_Off209B0 as
    // well: the town-area shortcut's fallback and the forward at D2Game+0x2CF18's target.
    // D2CLIENT_OffACE20 is the host routine the redirect at D2Client+0x439A9 hands its values to.
    // D2CLIENT_Off51650 too: the fallback of the town-area suppression at D2Client+0x51CBA, which the
    // outbound list had not named.
    EXPECT_EQ(kOutboundCount, 299);
    EXPECT_EQ(regular, 288);
}

// The rows whose layout is not the regular one, each as the host expects it.
struct IrregularCase {
    const char* name;
    std::vector<std::pair<int, uint32_t>> regs;   // register -> argument number
    std::vector<uint32_t> stack;                  // argument numbers from the top; 0 is the constant 0
    int args;
};

TEST_F(OutboundBridges, IrregularLayouts) {
    const IrregularCase cases[] = {
        {"D2CLIENT_CreateMissileToTarget", {{kEax, 4}, {kEcx, 1}, {kEdx, 2}}, {1, 2, 3}, 4},
        {"D2CLIENT_GetLevelName", {{kEsi, 1}, {kEcx, 1}}, {}, 1},
        {"D2CLIENT_SendPacket", {{kEbx, 2}, {kEcx, 1}, {kEdx, 2}}, {1}, 2},
        {"D2CLIENT_WriteSkillDescDamage", {{kEcx, 1}, {kEax, 2}}, {3, 4, 5, 6}, 6},
        {"D2COMMON_Off38940", {{kEbx, 5}}, {1, 2, 3, 4}, 5},
        {"D2GAME_CanAttackTarget", {{kEcx, 1}, {kEax, 2}}, {3}, 3},
        {"D2GAME_MonsterUseSkill", {{kEbx, 1}, {kEcx, 2}, {kEax, 7}}, {3, 4, 5, 6}, 7},
        {"D2GAME_Off98A70", {{kEbx, 4}}, {1, 2, 3}, 4},
        {"D2GAME_OffDBED0", {{kEax, 4}}, {1, 2, 3}, 4},
        {"D2GAME_OffE0460", {{kEax, 1}, {kEbx, 2}, {kEcx, 1}, {kEdx, 2}}, {3}, 3},
        {"D2GAME_OffE5D0", {{kEax, 1}, {kEcx, 1}}, {0}, 1},
        {"D2GAME_Off78610", {{kEcx, 1}, {kEax, 2}}, {3}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const OutboundRow& row = OutboundNamed(c.name);
        ASSERT_EQ(row.args, c.args);
        sim::Recorder host(0xACE, 4 * c.stack.size(), 8);
        gBridgeTestClobberMask = 0x7E;   // the host changes everything but eax
        gBridgeTestClobberNext = reinterpret_cast<uintptr_t>(host.entry());
        const auto args = Arguments(c.args);
        const sim::Regs in = SentinelRegs();

        *row.target = reinterpret_cast<uintptr_t>(host.entry());
        sim::CallWithRegisters(row.bridge, in, args, 4);
        ASSERT_EQ(host.calls().size(), 1u);
        for (auto [reg, arg] : c.regs) EXPECT_EQ(RegOf(host.last().regs, reg), args[arg - 1]) << RegName(reg);
        for (size_t i = 0; i < c.stack.size(); ++i)
            EXPECT_EQ(host.last().stack[i], c.stack[i] ? args[c.stack[i] - 1] : 0u) << "stack word " << i;

        *row.target = reinterpret_cast<uintptr_t>(&BridgeTestClobber);
        const sim::CallOutcome out = sim::CallWithRegisters(row.bridge, in, args, 4);
        // A callee-saved register the row loads (ebx, esi) comes back though the host changed it.
        for (auto [reg, arg] : c.regs)
            if (reg >= kEbx) {
                EXPECT_EQ(RegOf(out.regs, reg), RegOf(in, reg)) << RegName(reg);
            }
        EXPECT_EQ(out.bytesRemoved, 4 * c.args);
        // D2GAME_Off78610 returns no result: its eax is not read.
        if (std::string(c.name) != "D2GAME_Off78610") {
            EXPECT_EQ(out.regs.eax, 0xACEu);
        }
    }
}

// A slot that is still empty is bound through the resolver before the call:
// the host routine at D2Game+0xDCF20 is reached with the bridge's layout.
TEST_F(OutboundBridges, EmptySlotIsBoundBeforeTheCall) {
    const OutboundRow& row = OutboundNamed("D2GAME_ApplyDamage");
    sim::AddModule("D2Game.dll", 0x100000);
    sim::Recorder host(0x600D, 12, 4);
    void* site = sim::PlaceRoutine("D2Game.dll", 0xDCF20, host.entry());
    sim::SetPageProtection(sim::ModuleBase("D2Game.dll"), 0x100000, plat::kPageExecuteReadWrite);
    ASSERT_EQ(*row.target, 0u);
    const sim::Regs in = SentinelRegs();

    const sim::CallOutcome out = sim::CallWithRegisters(row.bridge, in, {1, 2, 3, 4}, 4);

    EXPECT_EQ(*row.target, reinterpret_cast<uintptr_t>(site));
    ASSERT_EQ(host.calls().size(), 1u);
    EXPECT_EQ(host.last().regs.eax, 1u);
    EXPECT_EQ(host.last().stack[0], 2u);
    EXPECT_EQ(host.last().stack[2], 4u);
    EXPECT_EQ(out.regs.eax, 0x600Du);
    EXPECT_EQ(out.bytesRemoved, 16);
}

// Each form of bridge: with no frame (the slot in a free register, or tested
// in memory when eax, ecx and edx are all taken), with a frame and a free
// register (once with ebx to give back), and with a frame and eax, ecx and edx
// all taken (the slot on the stack, esi to give back). An empty slot is bound
// on the way and the host gets its layout all the same.
TEST_F(OutboundBridges, EachFormBindsAnEmptySlotOnTheWay) {
    sim::AddModule("D2Game.dll", 0x100000);
    for (const char* name :
         {"D2GAME_ApplyDamage", "D2GAME_FindUnit", "D2GAME_OffDBED0", "D2GAME_MonsterUseSkill", "D2GAME_Off9E290"}) {
        SCOPED_TRACE(name);
        const OutboundRow& row = OutboundNamed(name);
        const auto& accessor = *reinterpret_cast<const mrvn::HostAccessor*>(row.target);
        sim::Recorder host(0x600D, 4 * row.stackCount, 12);
        sim::SetPageProtection(sim::ModuleBase("D2Game.dll"), 0x100000, plat::kPageExecuteReadWrite);
        void* site = sim::PlaceRoutine("D2Game.dll", static_cast<uint32_t>(accessor.values[0]), host.entry());
        ASSERT_EQ(*row.target, 0u);
        const auto args = Arguments(row.args);
        const sim::Regs in = SentinelRegs();

        const sim::CallOutcome out = sim::CallWithRegisters(row.bridge, in, args, 4);

        EXPECT_EQ(*row.target, reinterpret_cast<uintptr_t>(site));
        ASSERT_EQ(host.calls().size(), 1u);
        for (int i = 0; i < row.loadCount; ++i)
            EXPECT_EQ(RegOf(host.last().regs, row.loads[i].reg), args[row.loads[i].arg - 1])
                << RegName(row.loads[i].reg);
        for (int i = 0; i < row.stackCount; ++i)
            EXPECT_EQ(host.last().stack[i], HostStackValue(row.stack[i], args)) << "stack word " << i;
        EXPECT_EQ(out.regs.eax, 0x600Du);
        EXPECT_EQ(out.bytesRemoved, 4 * row.args);
        for (int r : {kEbx, kEsi, kEdi, kEbp}) EXPECT_EQ(RegOf(out.regs, r), RegOf(in, r)) << RegName(r);
    }
}

// An address that cannot be bound is never called: the process ends.
TEST_F(OutboundBridges, UnbindableTargetEndsTheProcess) {
    const OutboundRow& row = OutboundNamed("D2GAME_ApplyDamage");
    EXPECT_EXIT(sim::CallWithRegisters(row.bridge, SentinelRegs(), {1, 2, 3, 4}, 4), mrvn::test::EndedByFatalError, "");
}
