// An own entry of a client skill table reached as the host reaches it: the
// table's word at the index is the function, and a call from the
// register-state harness (unit in ecx, skill id in edx, level on the stack)
// answers in eax, removes its one stack value and keeps the host's
// callee-saved registers.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/HostRecords.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/PatchSites.h"

namespace mrvn::testing {

// The entry's answer; a table word other than `function` fails the test
// without a call.
inline uint32_t CallInstalledClientEntry(uintptr_t table, uint32_t index, ClientSkillFunction* function, Unit* unit,
                                         int32_t skill, int32_t level) {
    const std::string what = "client entry " + std::to_string(index);
    uint32_t word = 0;
    std::memcpy(&word, reinterpret_cast<const void*>(table + 4 * index), 4);
    if (word != HostWord(reinterpret_cast<const void*>(function))) {
        ADD_FAILURE() << what << " does not hold its function";
        return 0xBADBAD;
    }
    sim::Regs in = kSentinelRegs;
    in.ecx = HostWord(unit);
    in.edx = static_cast<uint32_t>(skill);
    const sim::CallOutcome out =
        sim::CallWithRegisters(reinterpret_cast<const void*>(word), in, {static_cast<uint32_t>(level)}, 4);
    EXPECT_EQ(out.bytesRemoved, 4) << what;
    ExpectCalleeSavedKept(out, in, what, StackCheck::Unchecked);
    return out.regs.eax;
}

}   // namespace mrvn::testing
