// Patched sites in end-to-end tests: the main table's records of a set of own
// functions, gathered per target for comparison with the list a test expects,
// and the fixtures every site test uses to run host caller code there (the
// site's address, sentinel registers, the callee-saved registers kept).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "morvane/binding/GameModules.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"

namespace mrvn::testing {

// A patch record by where it sits and what it writes there.
using SiteRecord = std::tuple<int, uint32_t, PatchKind>;
using SitesByTarget = std::map<const void*, std::set<SiteRecord>>;

// The main table's records whose target is one of `expected`'s, per target.
struct FoundSites {
    SitesByTarget byTarget;
    std::map<int, int> perModule;
    std::map<PatchKind, int> perKind;
};

inline FoundSites RecordsOfTargets(const SitesByTarget& expected) {
    FoundSites found;
    for (const PatchRow& row : PatchRows())
        if (expected.count(row.target) != 0) {
            found.byTarget[row.target].insert({row.module, row.offset, row.kind});
            ++found.perModule[row.module];
            ++found.perKind[row.kind];
        }
    return found;
}

// Each target's records are exactly the expected ones; the whole found set is
// returned for the counts a test checks besides.
inline FoundSites ExpectRecordsAtSites(const SitesByTarget& expected) {
    FoundSites found = RecordsOfTargets(expected);
    for (const auto& [target, sites] : expected) EXPECT_EQ(found.byTarget[target], sites);
    return found;
}

// The address of a site in a loaded host module.
inline uint8_t* SiteAt(GameModule module, uint32_t offset) {
    return static_cast<uint8_t*>(gModuleTable[module].handle) + offset;
}

// Registers a host caller starts with, each one recognisable afterwards.
inline constexpr sim::Regs kSentinelRegs{
    .eax = 0xA1A1, .ecx = 0xC1C1, .edx = 0xD2D2, .ebx = 0xB0B0, .esi = 0x5151, .edi = 0xD1D1, .ebp = 0xE0E0};

enum class StackCheck { Balanced, Unchecked };

// The host's callee-saved registers come back as the caller set them and, with
// StackCheck::Balanced, the callee removed what the host pushed.
inline void ExpectCalleeSavedKept(const sim::CallOutcome& out, const sim::Regs& in, const std::string& what,
                                  StackCheck stack = StackCheck::Balanced) {
    if (stack == StackCheck::Balanced) {
        EXPECT_EQ(out.bytesRemoved, 0) << what << ": the stack is balanced";
    }
    EXPECT_EQ(out.regs.ebx, in.ebx) << what;
    EXPECT_EQ(out.regs.esi, in.esi) << what;
    EXPECT_EQ(out.regs.edi, in.edi) << what;
    EXPECT_EQ(out.regs.ebp, in.ebp) << what;
}

// The same, the site named by its offset.
inline void ExpectCalleeSavedKept(const sim::CallOutcome& out, const sim::Regs& in, uint32_t site,
                                  StackCheck stack = StackCheck::Balanced) {
    std::ostringstream name;
    name << "site 0x" << std::hex << site;
    ExpectCalleeSavedKept(out, in, name.str(), stack);
}

}   // namespace mrvn::testing
