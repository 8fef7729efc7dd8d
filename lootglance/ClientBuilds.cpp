/*
 * Holds one row per recognised D2Client build and turns each row into a patch table. Each table
 * holds two records per stub call site, a one-byte nop after calls 1 to 5, the jump rewrite at J,
 * nine nops at N, and an end record. BuildAll builds all tables once, during static
 * initialisation, from the rows and the RegisterStub addresses. FindClientBuild maps a module's
 * entry point to the row index that selects its table.
 */
#include "lootglance/ClientBuilds.h"

#include "lootglance/HostModules.h"

namespace lootglance {

using enum StubFamily;

// Rows 0 and 1 hold the same sites and differ only in their entry point, since builds are told
// apart by entry point alone.
const ClientBuild kClientBuilds[kClientBuildCount] = {
    // entry    family  X0       X1       X2       X3       X4       X5       X6         J        jump  N
    {0xC234D, A, {0x63A34, 0x63ABA, 0x63AE3, 0x63B1F, 0x63B32, 0x63C23, 0x63FC2}, 0x63A09, 0x1B, 0x63C10},
    {0xC16CD, A, {0x63A34, 0x63ABA, 0x63AE3, 0x63B1F, 0x63B32, 0x63C23, 0x63FC2}, 0x63A09, 0x1B, 0x63C10},
    {0xC1C1D, A, {0x69E38, 0x69EBE, 0x69EE7, 0x69F23, 0x69F36, 0x6A03F, 0x6A3C8}, 0x69E0D, 0x1B, 0x6A02C},
    {0x45EE, B, {0x5D7F2, 0x5D875, 0x5D89D, 0x5D8DE, 0x5D902, 0x5DA0B, 0x5DDB7}, 0x5D7C7, 0x1C, 0x5D9F7},
    {0x45FA, B, {0x77222, 0x772A5, 0x772CD, 0x7730E, 0x77332, 0x7743B, 0x777E7}, 0x771F7, 0x1C, 0x77427},
    {0x45F6, B, {0x58E82, 0x58F05, 0x58F2D, 0x58F6E, 0x58F92, 0x5909B, 0x59447}, 0x58E57, 0x1C, 0x59087},
    {0x45DE, B, {0x4E412, 0x4E495, 0x4E4BD, 0x4E4FE, 0x4E522, 0x4E62B, 0x4E9D7}, 0x4E3E7, 0x1C, 0x4E617},
};

namespace {

constexpr uint32_t kCallOpcode = 0xE8;
constexpr uint32_t kShortJumpOpcode = 0xEB;
constexpr uint32_t kNop = 0x90;
// Two records per call, a nop after calls 1 to 5, three at J and one at N.
static_assert(kStubCount * 2 + 5 + 3 + 1 == kClientPatchRecordCount);

PatchRecord Value(uint32_t offset, uint32_t value) { return {kD2ClientModule, offset, value, 0, 0}; }
// The target address is narrowed to 32 bits, and its fourth field is 1 where Value leaves it 0.
PatchRecord Target(uint32_t offset, const void* target) {
    return {kD2ClientModule, offset, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(target)), 1, 0};
}
// Fill puts the byte in the value field and the repeat count in the last field.
PatchRecord Fill(uint32_t offset, uint32_t byte, uint32_t count) { return {kD2ClientModule, offset, byte, 0, count}; }

std::array<ClientPatchTable, kClientBuildCount> BuildAll() {
    std::array<ClientPatchTable, kClientBuildCount> tables{};
    for (int i = 0; i < kClientBuildCount; ++i) tables[i] = BuildClientPatchTable(kClientBuilds[i]);
    return tables;
}

}   // namespace

ClientPatchTable BuildClientPatchTable(const ClientBuild& build) {
    ClientPatchTable table{};
    size_t n = 0;
    for (int k = 0; k < kStubCount; ++k) {
        // E8 00 00 00, then the displacement over its zeros: a 5-byte call.
        table[n++] = Value(build.calls[k], kCallOpcode);
        table[n++] = Target(build.calls[k] + 1, RegisterStub(build.family, k));
        // The replaced instructions at the middle sites are one byte longer.
        if (k >= 1 && k <= 5) table[n++] = Fill(build.calls[k] + 5, kNop, 1);
    }
    // At J, the three bytes J to J+2 become nops, J+3 gets EB and J+4 the displacement. For row 0
    // that is nops at 0x63A09 to 0x63A0B, EB at 0x63A0C and 0x1B at 0x63A0D.
    table[n++] = Fill(build.jumpSite, kNop, 3);
    table[n++] = Fill(build.jumpSite + 3, kShortJumpOpcode, 1);
    table[n++] = Fill(build.jumpSite + 4, build.jumpDisplacement, 1);
    table[n++] = Fill(build.nopSite, kNop, 9);
    // n is now 7*2 + 5 + 4 = 23, so the end record fills the 24th and last slot.
    table[n++] = {kEndOfTable, 0, 0, 0, 0};
    return table;
}

const std::array<ClientPatchTable, kClientBuildCount> gClientPatchTables = BuildAll();

// The first row with a matching entry point wins. A result of -1 makes AttachPlugin patch nothing.
int FindClientBuild(uint32_t entryPoint) {
    for (int i = 0; i < kClientBuildCount; ++i)
        if (kClientBuilds[i].entryPoint == entryPoint) return i;
    return -1;
}

}   // namespace lootglance
