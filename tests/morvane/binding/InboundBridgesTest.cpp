// Inbound bridges: the host calls them with values in registers and on its
// stack; the stdcall own function must get them in order, and the host must
// get back the registers, stack and flags that its code after the call expects.
// Every row is instantiated as a probe that calls MrvnInboundProbeCallee.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "simhost/SimHostTest.h"
#include "tests/morvane/binding/BridgeTestSupport.h"

using namespace bridgetest;

namespace {

// The own function returns each of these in turn. Zero should set ZF, one should clear both ZF and
// SF, and a value with only bit 31 set should set SF, so every flag outcome a row can hand back is
// tried.
constexpr uint32_t kResults[] = {0u, 1u, 0x80000000u};

// s1 is the first word; [host esp + X] is word X / 4.
uint32_t StackSentinel(uint32_t k) { return 0x57AC0000u + k; }
// Word k of the host stack (index k-1) holds StackSentinel(k). HostStack(3), for example, gives
// StackSentinel(1), (2) and (3), so a value read from the wrong slot shows up as a different
// sentinel.
std::vector<uint32_t> HostStack(size_t words) {
    std::vector<uint32_t> stack;
    for (uint32_t k = 1; k <= words; ++k) stack.push_back(StackSentinel(k));
    return stack;
}
// Sizes the host stack so every word a row reads or removes exists, with two spare and never fewer
// than 16. Stack values are 1-based word numbers, so s20 needs 22 words. Deep values are byte
// offsets, so [esp+0x40] needs 0x40/4+2 = 18.
size_t StackWordsFor(const InboundRow& row) {
    size_t words = std::max<size_t>(16, row.removes + 2);
    for (int i = 0; i < row.valueCount; ++i) {
        const auto& v = row.values[i];
        if (v.kind == ValueKind::Stack) words = std::max<size_t>(words, v.at + 2);
        if (v.kind == ValueKind::Deep) words = std::max<size_t>(words, v.at / 4 + 2);
    }
    return words;
}

// Own functions are compiled code: they may change ecx and edx.
class InboundBridges : public SimHostTest {
protected:
    // Clears the probe's callee after each test, so no later call can still reach a Recorder that
    // belonged to this test.
    void TearDown() override {
        MrvnInboundProbeCallee = 0;
        SimHostTest::TearDown();
    }
    // Sends the probe to BridgeTestClobber, which is told to change ecx and edx and then continue
    // at the recorder's entry. This checks that a bridge does not rely on those two registers
    // surviving the own function. It must run before each probe call.
    void Route(const sim::Recorder& own) {
        gBridgeTestClobberMask = (1u << kEcx) | (1u << kEdx);
        gBridgeTestClobberNext = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(own.entry()));
        MrvnInboundProbeCallee = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&BridgeTestClobber));
    }
};

// Flags on entry that the bridge must overwrite where its row sets them.
uint32_t OppositeFlags(uint32_t result) {
    // Builds entry flags the bridge must overwrite: 0x202, with ZF set only for a nonzero result
    // and SF set only when bit 31 is clear. For result 0 this gives 0x202|kSignFlag, so a flag row
    // that leaves ZF clear, or SF set, fails.
    return 0x202 | (result == 0 ? 0 : kZeroFlag) | ((result >> 31) ? 0 : kSignFlag);
}

}   // namespace

// Runs every row except the return-past rows with each result, at entry alignments esp%16 = 12 and
// 4. It then compares the values handed over, the words removed, the registers and, for flag rows,
// ZF and SF.
TEST_F(InboundBridges, EveryRowHandsOverItsValuesAndReturnsAsTheHostExpects) {
    for (const auto& row : kInboundRows) {
        if (row.returnPast) continue;   // returns past its caller: ReturnPastTheRoutine below
        for (uint32_t result : kResults) {
            for (uint32_t mod : {12u, 4u}) {
                SCOPED_TRACE(std::string(row.name) + " result " + std::to_string(result) +
                             " esp%16=" + std::to_string(mod));
                // The recorder returns result and keeps one stack word per value the row hands
                // over, so own.last().stack[i] is value i+1.
                sim::Recorder own(result, 4 * row.valueCount, 12);
                Route(own);
                const sim::Regs in = SentinelRegs();
                const auto stack = HostStack(StackWordsFor(row));

                // The probe is entered with sentinel registers, the sized host stack, alignment
                // mod and the opposite flags.
                const sim::CallOutcome out = sim::CallWithRegisters(row.probe, in, stack, mod, OppositeFlags(result));

                // What the host holds after the row's register steps.
                sim::Regs before = in;
                // Replays the row's register steps on a copy of the inputs. Each step loads host
                // word stackIndex (1-based) into its register, or adds it when add is set. A step
                // adding s10 to edi, for example, leaves edi = in.edi + stack[9], and register
                // values are then read from this copy.
                for (int i = 0; i < row.preCount; ++i) {
                    const uint32_t s = stack[row.pre[i].stackIndex - 1];
                    RegOf(before, row.pre[i].reg) = row.pre[i].add ? RegOf(before, row.pre[i].reg) + s : s;
                }
                // Exactly one call is required before own.last() is read.
                ASSERT_EQ(own.calls().size(), 1u);
                for (int i = 0; i < row.valueCount; ++i) {
                    const auto& v = row.values[i];
                    // Register values come from the replayed registers. Stack values are 1-based
                    // word numbers, and Deep values are byte offsets from host esp, divided by 4.
                    const uint32_t expected = v.kind == ValueKind::Register ? RegOf(before, v.at)
                                              : v.kind == ValueKind::Stack  ? stack[v.at - 1]
                                                                            : stack[v.at / 4];
                    EXPECT_EQ(own.last().stack[i], expected) << "value " << i + 1;
                }
                // bytesRemoved is in bytes, while removes counts words.
                EXPECT_EQ(out.bytesRemoved, 4 * row.removes);

                // nullopt means the register is not checked. Later writes override earlier ones:
                // eax, then copyTo, resultIn and the ebx-zeroing rule. keepMask goes last and
                // restores the original input even over the result and the register steps.
                std::optional<uint32_t> want[kRegCount];
                for (int r = 0; r < kRegCount; ++r) want[r] = RegOf(before, r);
                want[kEax] = result;
                want[kEcx] = want[kEdx] = std::nullopt;
                if (row.copyTo >= 0) want[row.copyTo] = result;
                if (row.resultIn >= 0) want[row.resultIn] = result;
                if (row.zeroEbxOnZero && result == 0) want[kEbx] = 0;
                for (int r = 0; r < kRegCount; ++r)
                    if (row.keepMask & (1u << r)) want[r] = RegOf(in, r);
                for (int r = 0; r < kRegCount; ++r)
                    if (want[r]) {
                        EXPECT_EQ(RegOf(out.regs, r), *want[r]) << RegName(r);
                    }
                // Only rows marked flags must hand the result back through ZF and SF.
                if (row.flags) {
                    EXPECT_EQ((out.eflags & kZeroFlag) != 0, result == 0);
                    EXPECT_EQ((out.eflags & kSignFlag) != 0, (result >> 31) != 0);
                }
            }
        }
    }
}

// Rows checked against what the host code around their sites needs, written
// out here rather than read from the table.
struct InboundCase {
    // Looked up with InboundNamed, so it must match a row's name exactly.
    const char* bridge;
    std::vector<std::string> values;   // "eax", "s3", "[0x470]" (host esp + offset), "edi+s10"
    // In words, compared against bytesRemoved / 4.
    int removes;
    std::function<void(const sim::Regs& in, const std::vector<uint32_t>& stack, uint32_t result,
                       const sim::CallOutcome& out)>
        check;
};

// Turns a case's value name into the value the own function should receive. "edi+s10" is tested
// first, because otherwise it would reach the register loop and throw. For "[0x470]", stoul in
// base 16 accepts the 0x prefix and stops at ']', giving 0x470 / 4 = word 284.
uint32_t ValueOf(const std::string& v, const sim::Regs& in, const std::vector<uint32_t>& stack) {
    // Position r must name register r as RegOf numbers them.
    static const char* const regs[] = {"eax", "ecx", "edx", "ebx", "esi", "edi", "ebp"};
    if (v == "edi+s10") return in.edi + stack[9];
    if (v[0] == 's') return stack[std::stoul(v.substr(1)) - 1];
    if (v[0] == '[') return stack[std::stoul(v.substr(1), nullptr, 16) / 4];
    for (int r = 0; r < kRegCount; ++r)
        if (v == regs[r]) return RegOf(in, r);
    // An unknown name throws, so a misspelt case fails loudly rather than comparing against some
    // default.
    throw std::logic_error("bad value " + v);
}

TEST_F(InboundBridges, SpecialSteps) {
    using R = const sim::Regs&;
    using S = const std::vector<uint32_t>&;
    using O = const sim::CallOutcome&;
    // Each case lists the values the own function must get in order, the words the bridge removes,
    // and a check of what the host sees afterwards.
    const InboundCase cases[] = {
        {"ReduceDamageInTownArea",
         {"eax", "ecx", "edx", "s1", "s10"},
         1,
         [](R in, S, uint32_t, O out) { EXPECT_EQ(out.regs.eax, in.eax) << "the result is discarded"; }},
        {"FilterSkillRecordUnderGuard",
         {"eax", "esi", "ebp"},
         0,
         [](R in, S, uint32_t res, O out) {
             // Under this bridge ebx is cleared only when the result is 0; otherwise it keeps its
             // input value.
             EXPECT_EQ(out.regs.ebx, res == 0 ? 0u : in.ebx);
             EXPECT_EQ(out.regs.ecx, in.ecx);
             EXPECT_EQ(out.regs.edx, in.edx);
             EXPECT_EQ(out.regs.eax, res);
         }},
        {"IsStateIdInList148",
         {"ecx"},
         0,
         [](R in, S, uint32_t res, O out) {
             EXPECT_EQ(out.regs.eax, in.eax);
             EXPECT_EQ(out.regs.ecx, in.ecx);
             EXPECT_EQ((out.eflags & kZeroFlag) != 0, res == 0);
         }},
        {"CompareWith253",
         {"eax"},
         0,
         [](R in, S, uint32_t res, O out) {
             EXPECT_EQ(out.regs.eax, in.eax);
             EXPECT_EQ((out.eflags & kZeroFlag) != 0, res == 0);
             EXPECT_EQ((out.eflags & kSignFlag) != 0, (res >> 31) != 0);
         }},
        {"IsStateIdInSummonAtCasterList",
         {"eax"},
         0,
         [](R, S, uint32_t res, O out) {
             EXPECT_EQ(out.regs.eax, res);
             EXPECT_EQ((out.eflags & kZeroFlag) != 0, res == 0);
         }},
        {"IsOwnObjectClass",
         {"eax"},
         0,
         [](R in, S, uint32_t res, O out) {
             // Every register comes back unchanged; the result reaches the host only through ZF.
             for (int r = 0; r < kRegCount; ++r) EXPECT_EQ(RegOf(out.regs, r), RegOf(in, r)) << RegName(r);
             EXPECT_EQ((out.eflags & kZeroFlag) != 0, res == 0);
         }},
        {"MonsterAttackRuleHook",
         {"s1", "s2", "s3", "s4", "s5", "s6", "esi", "[0x470]"},
         6,
         [](R, S, uint32_t res, O out) { EXPECT_EQ(out.regs.eax, res); }},
        {"EvaluateSkillCalcNoUnit",
         {"eax", "ebp", "ebx", "edx"},
         0,
         [](R in, S, uint32_t res, O out) {
             // The result is handed back in ecx, while eax and edx keep their input values.
             EXPECT_EQ(out.regs.ecx, res);
             EXPECT_EQ(out.regs.eax, in.eax);
             EXPECT_EQ(out.regs.edx, in.edx);
         }},
        {"ComputeDualWieldAttackRate",
         {"edi", "esi", "ebx", "ebp"},
         0,
         [](R, S, uint32_t res, O out) {
             EXPECT_EQ(out.regs.ebp, res);
             EXPECT_EQ(out.regs.eax, res);
         }},
        {"EvalSkillDescCalc",
         {"esi", "ebp", "s12", "eax"},
         0,
         [](R, S, uint32_t res, O out) { EXPECT_EQ(out.regs.esi, res); }},
        {"RunSkillClientFunctionList",
         {"s13", "s14", "esi", "eax", "ebp", "s5"},
         0,
         [](R, S, uint32_t res, O out) {
             EXPECT_EQ(out.regs.eax, res);
             EXPECT_EQ(out.regs.edi, res);
         }},
        {"ScaleSkillDamageRange",
         {"ebp", "s8", "s6", "s11", "s14", "s12", "edi+s10", "esi"},
         0,
         [](R in, S stack, uint32_t, O out) {
             // The register step that added s10 to edi is still visible after the call, as is ebx
             // loaded from s8 (stack[7]).
             EXPECT_EQ(out.regs.edi, in.edi + stack[9]) << "edi stays increased by s10";
             EXPECT_EQ(out.regs.ebx, stack[7]) << "ebx stays s8";
         }},
        {"ReadCharacterSave", {"eax", "s1", "s2", "s3", "s4"}, 7, [](R, S, uint32_t, O) {}},
        {"ApplyDeadlyStrikeDamageBonus", {"ebp", "s1"}, 3, [](R, S, uint32_t, O) {}},
        {"CheckQuestFlagHook", {"ebx", "eax", "ebp", "ecx"}, 3, [](R, S, uint32_t, O) {}},
        {"AllowInTownAreaHook",
         {"esi", "eax"},
         0,
         [](R in, S, uint32_t, O out) {
             EXPECT_EQ(out.regs.esi, in.esi);
             EXPECT_EQ(out.regs.ebp, in.ebp);
         }},
        {"SpawnUnitHook",
         {"eax", "ecx", "edx", "s1", "s2", "s3", "s4"},
         4,
         [](R in, S, uint32_t, O out) {
             EXPECT_EQ(out.regs.ecx, in.ecx);
             EXPECT_EQ(out.regs.edx, in.edx);
         }},
        {"IsUnitInTownAreaServer_Edi",
         {"s1", "edi"},
         1,
         [](R in, S, uint32_t, O out) { EXPECT_EQ(out.regs.edi, in.edi); }},
        {"IsUnitInTownAreaServer_Esi",
         {"s1", "esi"},
         1,
         [](R in, S, uint32_t, O out) { EXPECT_EQ(out.regs.esi, in.esi); }},
        {"ResolveMissilePierce_Game", {"esi", "ebx", "ebp"}, 0, [](R, S, uint32_t, O) {}},
        {"ResolveMissilePierce_Client", {"esi", "ebx", "edi"}, 0, [](R, S, uint32_t, O) {}},
        {"ScheduleItemStatEvent",
         {"ebp", "ebx"},
         0,
         [](R in, S, uint32_t, O out) {
             EXPECT_EQ(out.regs.ecx, in.ecx);
             EXPECT_EQ(out.regs.edx, in.edx);
         }},
        {"ForwardD2CommonCall8605B", {"esi", "s1", "s2", "s3", "s4"}, 4, [](R, S, uint32_t, O) {}},
    };
    // Unlike the row loop, these cases run at the single alignment esp%16 = 4.
    for (const auto& c : cases) {
        const InboundRow& row = InboundNamed(c.bridge);
        for (uint32_t result : kResults) {
            SCOPED_TRACE(std::string(c.bridge) + " result " + std::to_string(result));
            sim::Recorder own(result, 4 * c.values.size(), 12);
            Route(own);
            const sim::Regs in = SentinelRegs();
            // 0x470/4+2 = 286 words, so word 284, read by "[0x470]", exists.
            const auto stack = HostStack(0x470 / 4 + 2);

            const sim::CallOutcome out = sim::CallWithRegisters(row.probe, in, stack, 4, OppositeFlags(result));

            ASSERT_EQ(own.calls().size(), 1u);
            for (size_t i = 0; i < c.values.size(); ++i)
                EXPECT_EQ(own.last().stack[i], ValueOf(c.values[i], in, stack)) << c.values[i];
            EXPECT_EQ(out.bytesRemoved, 4 * c.removes);
            c.check(in, stack, result, out);
        }
    }
}

// GetLevelAct's bridge sits in a new call at the start of a host routine and
// returns straight to that routine's caller, removing its one argument.
TEST_F(InboundBridges, ReturnPastTheRoutine) {
    // Builds a host routine at module base + 0x100 out of a five-byte call to the probe and a ret.
    const InboundRow& row = InboundNamed("GetLevelAct");
    sim::Module& module = sim::AddModule("D2Common.dll", 0x1000);
    uint8_t* routine = module.base + 0x100;
    routine[0] = 0xE8;   // call bridge; ret; and a byte that is never run
    // rel32 is measured from routine + 5, the end of the call instruction.
    const int32_t rel =
        static_cast<int32_t>(reinterpret_cast<uintptr_t>(row.probe) - reinterpret_cast<uintptr_t>(routine + 5));
    std::memcpy(routine + 1, &rel, 4);
    routine[5] = 0xC3;
    // A 0x04 after the ret; the bridge returns past the routine, so this byte is not executed.
    routine[6] = 0x04;
    // The module must be executable for the routine to run.
    sim::SetPageProtection(module.base, module.size, plat::kPageExecuteReadWrite);
    // The own function returns 3, which must reach eax.
    sim::Recorder own(3, 4, 4);
    Route(own);
    const sim::Regs in = SentinelRegs();

    // The routine is entered with two stack words, and the bridge must remove only the first, the
    // routine's argument.
    const sim::CallOutcome out = sim::CallWithRegisters(routine, in, {0x1E7E1, 0xBEEF}, 4);

    ASSERT_EQ(own.calls().size(), 1u);
    EXPECT_EQ(own.last().stack[0], in.ecx);
    EXPECT_EQ(out.regs.eax, 3u);
    // The call pushed routine + 5, and the bridge hands that address to the host in ecx.
    EXPECT_EQ(out.regs.ecx, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(routine + 5)))
        << "ecx receives the bridge's own return address";
    EXPECT_EQ(out.bytesRemoved, 4) << "the routine's argument is removed";
    for (int r : {kEbx, kEsi, kEdi, kEbp}) EXPECT_EQ(RegOf(out.regs, r), RegOf(in, r)) << RegName(r);
}

// Each bridge name and each (module, offset) site may appear only once; the totals fix how many
// rows, sites and new calls the table holds.
TEST_F(InboundBridges, TableHoldsEveryBridgeAndSite) {
    std::set<std::string> names;
    std::set<std::pair<std::string, uint32_t>> sites;
    int siteCount = 0, newCalls = 0;
    for (const auto& row : kInboundRows) {
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        for (int i = 0; i < row.siteCount; ++i) {
            EXPECT_TRUE(sites.insert({row.sites[i].module, row.sites[i].offset}).second)
                << row.sites[i].module << "+" << std::hex << row.sites[i].offset;
            ++siteCount;
            newCalls += row.sites[i].newCall;
        }
    }
    // Any row or site added or removed changes these counts, so they must be updated together with
    // the table.
    EXPECT_EQ(kInboundCount, 170);
    EXPECT_EQ(siteCount, 497);
    EXPECT_EQ(newCalls, 29);   // with the 7 index redirects, the 36 new calls to bridges
    // Two own functions are reached through two bridges each.
    EXPECT_STREQ(InboundNamed("IsUnitInTownAreaServer_Edi").ownFunction, "IsUnitInTownAreaServer");
    EXPECT_STREQ(InboundNamed("ResolveMissilePierce_Client").ownFunction, "ResolveMissilePierce");
}
