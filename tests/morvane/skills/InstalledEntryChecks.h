// Own entries of the skill tables reached as the host reaches them: the
// table's word at the index is the function, called from the register-state
// harness with the table's convention.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/HostRecords.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/PatchSites.h"
#include "tests/morvane/support/SimWorld.h"

namespace mrvn::testing {

// A client entry (unit in ecx, skill id in edx, level on the stack) answers
// in eax, removes its one stack value and keeps the host's callee-saved
// registers.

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

using ServerSkillEntry = int32_t MRVN_FASTCALL (*)(GameInstance*, Unit*, int32_t, int32_t);

// A server entry (game in ecx, unit in edx, skill id and level on the stack)
// refuses a null game and then a null unit: 0, its two stack values removed,
// the host's callee-saved registers kept, nothing asked of the host and the
// unit's flags untouched. A table word other than `function` fails the test
// without a call.
inline void ExpectInstalledServerEntryRefusesNulls(World& world, uintptr_t table, uint32_t index,
                                                   ServerSkillEntry function, Unit* unit, int32_t skill,
                                                   int32_t level) {
    const std::string what = "entry " + std::to_string(index);
    uint32_t word = 0;
    std::memcpy(&word, reinterpret_cast<const void*>(table + 4 * index), 4);
    ASSERT_EQ(word, HostWord(reinterpret_cast<const void*>(function))) << what << " does not hold its function";
    for (const auto& [game, who] :
         {std::pair<GameInstance*, Unit*>{nullptr, unit}, std::pair<GameInstance*, Unit*>{world.game(), nullptr}}) {
        world.ClearCalls();
        const uint32_t flags = unit->flags;
        sim::Regs in = kSentinelRegs;
        in.ecx = HostWord(game);
        in.edx = HostWord(who);
        const sim::CallOutcome out = sim::CallWithRegisters(
            reinterpret_cast<const void*>(word), in, {static_cast<uint32_t>(skill), static_cast<uint32_t>(level)}, 4);
        EXPECT_EQ(out.regs.eax, 0u) << what;
        EXPECT_EQ(out.bytesRemoved, 8) << what;
        ExpectCalleeSavedKept(out, in, what, StackCheck::Unchecked);
        EXPECT_TRUE(world.callOrder().empty()) << what;
        EXPECT_EQ(unit->flags, flags) << what;
    }
}

}   // namespace mrvn::testing
