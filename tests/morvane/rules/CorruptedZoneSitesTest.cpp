// The host reaches the corrupted-zone hooks and the three forwards of the same
// host code at their patched sites: every record, and host caller code at a
// real site of each kind running into the hook and back with its stack balanced.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "morvane/binding/BridgeForwards.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/rules/CorruptedZones.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/PatchSites.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;

// Groups the expected sites by hook address and lets ExpectRecordsAtSites match them against the
// patch table. The bridge sites number 6+8+3+2 = 19, plus one own site, all in kD2Game, which
// gives the totals asserted below.
TEST(CorruptedZoneSites, EveryRecordAtItsSite) {
    const PatchKind toBridge = PatchKind::RetargetToBridge;
    testing::SitesByTarget expected;
    // Each offset adds one {module, offset, kind} entry under the code address of its forward.
    for (uint32_t offset : {0x2D28Bu, 0x2D657u, 0x2D761u, 0x2D803u, 0x2DEF2u, 0xD14FFu})
        expected[Code(&MrvnIn_ForwardGameCall2D28B)].insert({kD2Game, offset, toBridge});
    for (uint32_t offset : {0x2D07Cu, 0x2D118u, 0x2D2D7u, 0x2D35Eu, 0x2D903u, 0x2DDAEu, 0x2E3DEu, 0x52797u})
        expected[Code(&MrvnIn_ForwardGameCall2D07C)].insert({kD2Game, offset, toBridge});
    for (uint32_t offset : {0x2D92Cu, 0x2DFDBu, 0x52816u})
        expected[Code(&MrvnIn_ForwardGameCall2D92C)].insert({kD2Game, offset, toBridge});
    for (uint32_t offset : {0x2E2DCu, 0x52713u})
        expected[Code(&MrvnIn_RunCorruptedZoneFrame)].insert({kD2Game, offset, toBridge});
    // Assigns the whole set instead of inserting, because this hook has exactly one site, and it
    // is retargeted to own code rather than to a bridge.
    expected[Code(&MrvnEdge_AnnounceCorruptedZone)] = {{kD2Game, 0x2DB2E, PatchKind::RetargetToOwn}};

    const testing::FoundSites found = testing::ExpectRecordsAtSites(expected);
    EXPECT_EQ(found.perKind, (std::map<PatchKind, int>{{toBridge, 19}, {PatchKind::RetargetToOwn, 1}}));
    EXPECT_EQ(found.perModule, (std::map<int, int>{{kD2Game, 20}}));
}

// Loads the game modules and applies the patch table before each test. ApplyPatchTable must return
// 1, or the test stops during setup.
class CorruptedZoneCallers : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        LoadGameModules();
        ASSERT_EQ(ApplyPatchTable(), 1);
    }
    GameInstance* game() { return world().game(); }
};

TEST_F(CorruptedZoneCallers, TheEntryCallIsStdcallWithTwoValuesRemoved) {
    Unit* player = world().AddPlayer("Alice");
    ClientRecord* client = PlayerDataOf(player)->client;
    auto& host = MRVN_STAND_IN(world(), D2GAME_Off2C120, [](GameInstance*, ClientRecord*) { return 0x2C120u; });

    const sim::Regs in = testing::kSentinelRegs;
    // Host code at the patched site pushes the game and the client as two stack values, then calls
    // through the hook.
    const sim::CallOutcome out = sim::CallWithRegisters(
        testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0x2DB2E), {ToWord(game()), ToWord(client)}), in, {}, 4);

    // Registers marked callee-saved in the input must come back unchanged after passing through
    // the hook.
    testing::ExpectCalleeSavedKept(out, in, 0x2DB2E);
    EXPECT_EQ(out.regs.eax, 0x2C120u);
    EXPECT_EQ(host.last(), (std::vector<uint32_t>{ToWord(game()), ToWord(client)}));
    ASSERT_EQ(world().sent().size(), 1u);
    // The hook must send exactly one message, and that message's first byte must be 0x2E.
    EXPECT_EQ(world().sent()[0].bytes.at(0), 0x2E);
}

TEST_F(CorruptedZoneCallers, TheGameLoopCallHandsTheGameInEax) {
    Unit* player = world().AddPlayer("Alice");
    world().Place(player, world().AddRoom(1), 100, 100);
    // With frame set to 25, one pass through the hook must leave the placed player's playedSeconds
    // at 1.
    game()->frame = 25;
    auto& host = MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off2E050, [](GameInstance*) { return 0xE050; });

    sim::Regs in = testing::kSentinelRegs;
    // This site takes the game in eax and pushes no stack values.
    in.eax = ToWord(game());
    const sim::CallOutcome out =
        sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0x2E2DC), {}), in, {}, 4);

    testing::ExpectCalleeSavedKept(out, in, 0x2E2DC);
    EXPECT_EQ(out.regs.eax, 0xE050u);
    EXPECT_EQ(host.last(), (std::vector<uint32_t>{ToWord(game())}));
    EXPECT_EQ(PlayerDataOf(player)->playedSeconds, 1u);
}

// Each forward hands its register and stack values to its host routine
// unchanged; the routine removes its own values and its result comes back.
TEST_F(CorruptedZoneCallers, EachForwardReachesItsHostRoutineUnchanged) {
    // One forward site, the host routine it must reach, the register that carries the marker
    // value, and the stack values pushed at the site.
    struct Case {
        uint32_t site, routine;
        bool inEsi;   // else eax
        std::vector<uint32_t> values;
    };
    const Case cases[] = {
        {0x2D28B, 0x2D090, true, {0x5A000001, 0x5A000002}},
        {0x2D07C, 0x4B7F0, false, {0x5A000003, 0x5A000004}},
        {0x2D92C, 0x2CE20, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "site 0x" << std::hex << c.site);
        // A new recorder is made for each case, so it only sees that case's call. It is told that
        // the routine removes 4 bytes per stack value, for example 8 bytes for two values. Its
        // result, checked below, is 0x70000 plus the routine's offset.
        sim::Recorder routine(0x70000 + c.routine, static_cast<uint32_t>(4 * c.values.size()), 4);
        // Puts the recorder at the routine's offset in D2Game.dll, so the forward's call lands in
        // the recorder.
        sim::PlaceRoutine("D2Game.dll", c.routine, routine.entry());
        sim::Regs in = testing::kSentinelRegs;
        // A marker unique to each case, for example 0x4A11A000 + 0x2D090 = 0x4A147090, loaded into
        // esi or eax depending on inEsi.
        const uint32_t value = 0x4A11A000 + c.routine;
        (c.inEsi ? in.esi : in.eax) = value;

        const sim::CallOutcome out =
            sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Game, c.site), c.values), in, {}, 4);

        // Exactly one call must reach the routine; a second call would mean the forward ran the
        // host code twice.
        ASSERT_EQ(routine.calls().size(), 1u);
        const sim::RecordedCall& call = routine.last();
        EXPECT_EQ(c.inEsi ? call.regs.esi : call.regs.eax, value);
        // The first values on the routine's stack must equal the pushed values, in the same order.
        // In the case with no values this comparison is empty.
        EXPECT_EQ(std::vector<uint32_t>(call.stack.begin(), call.stack.begin() + c.values.size()), c.values);
        EXPECT_EQ(out.regs.eax, 0x70000 + c.routine);
        testing::ExpectCalleeSavedKept(out, in, c.site);
    }
}

}   // namespace
}   // namespace mrvn
