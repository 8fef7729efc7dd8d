// The host's registry call sites in the main patch table, and one host caller
// per function running into the emulation once the table is applied.
#include <gtest/gtest.h>

#include <strings.h>
#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/BridgeRows.h"
#include "morvane/binding/BytePatchTable.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/PatchAppliers.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/core/GameVersion.h"
#include "morvane/core/RegistryEmulation.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHostTest.h"
#include "tests/morvane/core/SettingsFolder.h"
#include "tests/morvane/support/SimGame.h"

namespace mrvn::test {
namespace {

enum RegistryFunction { kLoadString, kLoadValue, kSaveString, kSaveValue, kRegistryFunctionCount };

// -1 for a row that is not a registry site.
int RegistryFunctionOf(const PatchRow& row) {
    const void* targets[kRegistryFunctionCount] = {
        Code(&MrvnEdge_EmulatedRegLoadString), Code(&MrvnEdge_EmulatedRegLoadValue),
        Code(&MrvnEdge_EmulatedRegSaveString), Code(&MrvnEdge_EmulatedRegSaveValue)};
    for (int f = 0; f < kRegistryFunctionCount; ++f)
        if (row.target == targets[f]) return f;
    return -1;
}

std::vector<PatchRow> RegistryRows() {
    std::vector<PatchRow> rows;
    for (const PatchRow& row : PatchRows())
        if (RegistryFunctionOf(row) >= 0) rows.push_back(row);
    return rows;
}

bool Overlap(uint32_t a, uint32_t aLength, uint32_t b, uint32_t bLength) { return a < b + bLength && b < a + aLength; }

// The patch module of a name as the bridge rows write it ("D2Client").
int ModuleNamed(const char* name) {
    for (int m = 0; m < kGameModuleCount; ++m) {
        const std::string file = gModuleTable[m].name;
        if (strcasecmp(file.substr(0, file.size() - 4).c_str(), name) == 0) return m;
    }
    return -1;
}

TEST(RegistrySites, CountsPerModuleAndFunction) {
    // {load string, load value, save string, save value} per module.
    const std::map<int, std::array<int, kRegistryFunctionCount>> expected = {
        {kD2Client, {2, 20, 2, 27}}, {kD2Launch, {8, 1, 14, 1}}, {kD2Multi, {1, 3, 0, 6}},
        {kFog, {2, 0, 2, 0}},        {kD2Gfx, {0, 2, 0, 0}},     {kD2Sound, {0, 6, 0, 6}},
    };
    std::map<int, std::array<int, kRegistryFunctionCount>> counted;
    for (const PatchRow& row : RegistryRows()) {
        SCOPED_TRACE(::testing::Message() << "module " << row.module << std::hex << " +0x" << row.offset);
        ++counted[row.module][RegistryFunctionOf(row)];
        // An existing call's displacement, retargeted: one record of its own.
        EXPECT_EQ(row.kind, PatchKind::RetargetToOwn);
        EXPECT_TRUE(row.relative);
        EXPECT_EQ(row.size, 0u);
        EXPECT_EQ(row.siteOffset(), row.offset);
    }
    EXPECT_EQ(counted, expected);
    EXPECT_EQ(RegistryRows().size(), 103u);
}

// No other record, byte string or bridge site writes a byte of a registry call.
TEST(RegistrySites, NoSiteSharesAByteWithAnotherPatch) {
    const auto rows = PatchRows();
    for (const PatchRow& site : RegistryRows()) {
        SCOPED_TRACE(::testing::Message() << "module " << site.module << std::hex << " +0x" << site.offset);
        int same = 0;
        for (const PatchRow& row : rows) {
            if (row.module != site.module || !Overlap(row.offset, row.length(), site.offset - 1, 5)) continue;
            EXPECT_EQ(row.offset, site.offset) << "another record at +0x" << std::hex << row.offset;
            ++same;
        }
        EXPECT_EQ(same, 1) << "the site is listed once";
        for (const BytePatchRecord& record : gBytePatchTable)
            if (record.module == site.module) {
                EXPECT_FALSE(Overlap(record.offset, record.count, site.offset - 1, 5))
                    << "byte string at +0x" << std::hex << record.offset;
            }
        for (const bridges::InboundRow& bridge : bridges::kInboundRows)
            for (int i = 0; i < bridge.siteCount; ++i) {
                const bridges::Site& other = bridge.sites[i];
                if (ModuleNamed(other.module) == site.module) {
                    EXPECT_FALSE(Overlap(other.offset - 1, 5, site.offset - 1, 5))
                        << bridge.name << " at +0x" << std::hex << other.offset;
                }
            }
    }
}

// ---- end to end ---------------------------------------------------------------

class RegistryCallerTest : public SimHostTest {
protected:
    void SetUp() override {
        SimHostTest::SetUp();
        UnbindAllForTests();
        SetGameVersionForTests(0);
        testing::AddSimulatedGame();
        LoadGameModules();
    }
    void TearDown() override {
        UnbindAllForTests();
        SetGameVersionForTests(-1);
        SimHostTest::TearDown();
    }

    SettingsFolder folder_;
};

void WriteDword(uint8_t* at, uint32_t value) { std::memcpy(at, &value, 4); }
uint32_t Address(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// Host code ending in the call whose displacement is at `rel32`: it pushes the
// arguments (the last first) and calls `callee`, then leaves in esi how far
// esp moved across the call (0 when the callee removed its arguments) and
// puts esp back, so that a callee that does not still returns here.
//   mov esi, esp; push imm32 ...; call rel32; sub esi, esp; add esp, esi; ret
uint8_t* WriteHostCaller(uint8_t* rel32, const std::vector<uint32_t>& arguments, const void* callee) {
    uint8_t* start = rel32 - 1 - 5 * arguments.size() - 2;
    uint8_t* p = start;
    *p++ = 0x89, *p++ = 0xE6;
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) {
        *p++ = 0x68;
        WriteDword(p, *it);
        p += 4;
    }
    *p++ = 0xE8;
    WriteDword(p, Address(callee) - Address(p + 4));
    p += 4;
    *p++ = 0x29, *p++ = 0xE6;
    *p++ = 0x01, *p++ = 0xF4;
    *p++ = 0xC3;
    return start;
}

TEST_F(RegistryCallerTest, PatchedHostCallersRunIntoTheEmulationWithTheirStackBalanced) {
    gSettings.audio.music_volume.value = 61;
    gSettings.bnet.preferred_realm.value = "Emberfall";
    uint32_t result = 0xDEADBEEF;
    char buffer[32];
    std::memset(buffer, 'x', sizeof buffer);
    const char* const key = "Diablo II";

    struct Case {
        GameModule module;
        uint32_t site;
        std::vector<uint32_t> arguments;
    };
    const Case cases[] = {
        {kD2Sound, 0x9B79, {Address(key), Address("Music Volume"), 0, Address(&result)}},
        {kD2Launch, 0x13C36, {Address(key), Address("Preferred Realm"), 0, Address(buffer), sizeof buffer}},
        {kD2Launch, 0xEF64, {Address(key), Address("Gamma"), 0, 500}},
        {kFog, 0x17EC2, {Address(key), Address("Default Channel"), 0, Address("Morvane")}},
    };

    // Before the table: each caller reaches the host's own routine.
    std::vector<std::unique_ptr<sim::Recorder>> storm;
    std::vector<uint8_t*> callers;
    std::vector<std::vector<uint8_t>> codeBefore;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "module " << c.module << std::hex << " +0x" << c.site);
        storm.push_back(std::make_unique<sim::Recorder>(0, 4 * c.arguments.size(), 8));
        uint8_t* rel32 = static_cast<uint8_t*>(gModuleTable[c.module].handle) + c.site;
        callers.push_back(WriteHostCaller(rel32, c.arguments, storm.back()->entry()));
        codeBefore.emplace_back(callers.back(), rel32 + 9);
        const sim::CallOutcome out = sim::CallWithRegisters(callers.back(), {}, {}, 4);
        EXPECT_EQ(out.regs.esi, 0u);
        ASSERT_EQ(storm.back()->calls().size(), 1u);
        EXPECT_EQ(storm.back()->last().stack[1], c.arguments[1]);
    }
    EXPECT_EQ(result, 0xDEADBEEF);

    ASSERT_EQ(ApplyPatchTable(), 1);

    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(::testing::Message() << "module " << c.module << std::hex << " +0x" << c.site);
        // Only the displacement changed.
        std::vector<uint8_t> code(callers[i], callers[i] + codeBefore[i].size());
        const size_t at = codeBefore[i].size() - 9;
        EXPECT_NE(std::memcmp(&code[at], &codeBefore[i][at], 4), 0);
        std::memcpy(&code[at], &codeBefore[i][at], 4);
        EXPECT_EQ(code, codeBefore[i]);

        const sim::CallOutcome out = sim::CallWithRegisters(callers[i], {}, {}, 4);
        EXPECT_EQ(out.regs.eax, 1u);
        EXPECT_EQ(out.regs.esi, 0u) << "the caller's stack is not balanced";
        EXPECT_EQ(out.bytesRemoved, 0);
        EXPECT_EQ(storm[i]->calls().size(), 1u) << "the host's routine ran again";
    }
    EXPECT_EQ(result, 61u);
    EXPECT_STREQ(buffer, "Emberfall");
    EXPECT_EQ(gSettings.video.gamma.value, 500);
    EXPECT_EQ(gSettings.bnet.default_channel.value, "Morvane");
    EXPECT_EQ(SettingsFolder::Value("Morvane.json", "/classic_game_settings/video", "gamma"), 500);
    EXPECT_EQ(SettingsFolder::Value("Morvane.json", "/classic_game_settings/bnet", "default_channel"), "Morvane");
}

}   // namespace
}   // namespace mrvn::test
