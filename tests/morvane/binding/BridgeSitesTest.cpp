// Bridges reached from patched host code: the patch records that aim host
// calls at bridges agree with the bridge table, and host caller code that a
// record retargets runs through the bridge and back with its stack balanced.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/PatchAppliers.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/core/GameVersion.h"
#include "morvane/top/OwnPatchData.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHostTest.h"
#include "tests/morvane/binding/BridgeTestSupport.h"
#include "tests/morvane/binding/PatchHostImages.h"

using namespace bridgetest;
using mrvn::GameModule;
using mrvn::PatchKind;
using mrvn::PatchRow;

namespace {

GameModule ModuleNamed(const std::string& name) {
    static const std::map<std::string, GameModule> modules = {{"D2Client", mrvn::kD2Client},
                                                              {"D2Common", mrvn::kD2Common},
                                                              {"D2Game", mrvn::kD2Game},
                                                              {"D2Multi", mrvn::kD2Multi}};
    return modules.at(name);
}

bool AimsAtBridge(const PatchRow& row) {
    return row.kind == PatchKind::RetargetToBridge || row.kind == PatchKind::NewCallToBridge;
}

const PatchRow* RowAt(GameModule module, uint32_t offset) {
    for (const PatchRow& row : mrvn::PatchRows())
        if (row.module == module && row.offset == offset) return &row;
    return nullptr;
}

}   // namespace

// Every site of a bridge that is switched on has its record, of the right
// kind, aimed at that bridge; every record aimed at a bridge is one of them.
TEST(BridgeSiteRecords, MatchTheBridgeTable) {
    std::set<std::pair<int, uint32_t>> listed;
    auto expectSite = [&](const char* module, uint32_t offset, bool newCall, const void* bridge, const char* name) {
        SCOPED_TRACE(::testing::Message() << name << " at " << module << "+0x" << std::hex << offset);
        const GameModule m = ModuleNamed(module);
        listed.insert({m, offset});
        const PatchRow* row = RowAt(m, offset);
        ASSERT_NE(row, nullptr) << "no patch record";
        EXPECT_EQ(row->kind, newCall ? PatchKind::NewCallToBridge : PatchKind::RetargetToBridge);
        EXPECT_EQ(row->target, bridge);
    };
    int on = 0;
    for (const auto& row : kInboundRows) {
        if (!row.on) continue;
        ++on;
        ASSERT_NE(row.bridge, nullptr);
        for (int i = 0; i < row.siteCount; ++i)
            expectSite(row.sites[i].module, row.sites[i].offset, row.sites[i].newCall, row.bridge, row.name);
    }
    EXPECT_GE(on, 1);   // the D2Common+0x8605B forward
    for (const auto& row : kRedirectRows) expectSite(row.module, row.offset, true, row.bridge, "index redirect");

    for (const PatchRow& row : mrvn::PatchRows()) {
        if (!AimsAtBridge(row) || row.target == nullptr) continue;
        EXPECT_TRUE(listed.count({row.module, row.offset}))
            << "record at module " << row.module << " +0x" << std::hex << row.offset
            << " aims at a bridge the table does not switch on there";
    }
}

namespace {

class PatchedCallers : public SimHostTest {
protected:
    void SetUp() override {
        SimHostTest::SetUp();
        mrvn::UnbindAllForTests();
        ::SetGameVersionForTests(0);
        mrvn::testing::AddHostImages();
        for (const auto& image : mrvn::testing::HostImages())
            sim::SetPageProtection(Base(image.module), image.size, plat::kPageExecuteReadWrite);
        // Host routines that the main table writes calls to.
        sim::SetExport("D2COMMON.dll", 10678, Base(mrvn::kD2Common) + 0x1000);
        sim::SetExport("D2COMMON.dll", 10887, Base(mrvn::kD2Common) + 0x2000);
    }
    void TearDown() override {
        MrvnInboundProbeCallee = 0;
        ::SetGameVersionForTests(-1);
        mrvn::UnbindAllForTests();
        SimHostTest::TearDown();
    }
    static uint8_t* Base(GameModule module) { return mrvn::testing::Base(module); }

    // Host caller code that ends in `call rel32` with its displacement at
    // `site`: mov eax, imm32; push each of `pushes` (last first); call; ret.
    static uint8_t* PlaceCaller(GameModule module, uint32_t site, uint32_t eax, const std::vector<uint32_t>& pushes,
                                const void* originalCallee) {
        const uint32_t length = 5 + 5 * pushes.size() + 5;
        uint8_t* code = Base(module) + site + 4 - length;
        uint8_t* p = code;
        *p++ = 0xB8;
        std::memcpy(p, &eax, 4);
        p += 4;
        for (auto it = pushes.rbegin(); it != pushes.rend(); ++it) {
            *p++ = 0x68;
            std::memcpy(p, &*it, 4);
            p += 4;
        }
        *p++ = 0xE8;
        const int32_t rel =
            static_cast<int32_t>(reinterpret_cast<uintptr_t>(originalCallee) - reinterpret_cast<uintptr_t>(p + 4));
        std::memcpy(p, &rel, 4);
        p[4] = 0xC3;
        return code;
    }
};

}   // namespace

// A main-table record retargets a host call to an inbound bridge; the host's
// eax and three pushed values reach a recorder own function, which removes
// them, and the host routine the call used to reach is not called.
TEST_F(PatchedCallers, RetargetedCallRunsThroughTheBridgeAndBack) {
    const InboundRow& row = InboundNamed("ApplyDamageHook");
    sim::Recorder original(0xBAD, 12, 4);
    uint8_t* caller = PlaceCaller(mrvn::kD2Game, 0x3AFD9, 0xDEF0, {0x6A4E, 0xA77A, 0xDA4A}, original.entry());
    sim::Recorder own(0x1234, 16, 6);
    MrvnInboundProbeCallee = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(own.entry()));
    const mrvn::PatchRecord table[] = {
        {mrvn::kD2Game, 0x3AFD9, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(row.probe)), 1, 0},
        {mrvn::kEndOfPatchTable, 0, 0, 0, 0},
    };
    ASSERT_EQ(mrvn::ApplyPatchTable(table), 1);

    for (uint32_t mod : {12u, 4u}) {
        own.clear();
        const sim::Regs in = SentinelRegs();
        const sim::CallOutcome out = sim::CallWithRegisters(caller, in, {}, mod);

        EXPECT_TRUE(original.calls().empty());
        ASSERT_EQ(own.calls().size(), 1u);
        EXPECT_EQ(own.last().stack[0], 0xDEF0u);   // defender in eax
        EXPECT_EQ(own.last().stack[1], 0x6A4Eu);
        EXPECT_EQ(own.last().stack[2], 0xA77Au);
        EXPECT_EQ(own.last().stack[3], 0xDA4Au);
        EXPECT_EQ(out.regs.eax, 0x1234u);
        EXPECT_EQ(out.bytesRemoved, 0) << "the caller's stack is balanced";
        for (int r : {kEbx, kEsi, kEdi, kEbp}) {
            EXPECT_EQ(RegOf(out.regs, r), RegOf(in, r)) << RegName(r);
        }
    }
}

// The start-up table itself: after ApplyPatchTable the host's call at
// D2Common+0x8605B goes through the forward to D2Common+0x42CE0, and the seven
// redirect sites call their bridges.
TEST_F(PatchedCallers, StartUpTableWiresTheForwardAndTheRedirects) {
    sim::Recorder original(0xBAD, 16, 4);
    sim::Recorder host(0x42CE, 16, 6);
    sim::PlaceRoutine("D2COMMON.dll", 0x42CE0, host.entry());
    uint8_t* caller = PlaceCaller(mrvn::kD2Common, 0x8605B, 0, {1, 2, 3, 4}, original.entry());
    mrvn::PrepareOwnPatchData();

    ASSERT_EQ(mrvn::ApplyPatchTable(), 1);
    const sim::Regs in = SentinelRegs();
    const sim::CallOutcome out = sim::CallWithRegisters(caller, in, {}, 4);

    EXPECT_TRUE(original.calls().empty());
    ASSERT_EQ(host.calls().size(), 1u);
    EXPECT_EQ(host.last().regs.esi, in.esi);
    EXPECT_EQ(host.last().stack[0], 1u);
    EXPECT_EQ(host.last().stack[3], 4u);
    EXPECT_EQ(out.regs.eax, 0x42CEu);
    EXPECT_EQ(out.bytesRemoved, 0);

    for (const auto& row : kRedirectRows) {
        const uint8_t* call = Base(mrvn::kD2Client) + row.offset - 1;
        int32_t rel;
        std::memcpy(&rel, call + 1, 4);
        EXPECT_EQ(call[0], 0xE8);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(call + 5) + rel, reinterpret_cast<uintptr_t>(row.bridge))
            << std::hex << row.offset;
        for (int k = 0; k < row.fill; ++k) EXPECT_EQ(call[5 + k], 0x90);
    }
}
