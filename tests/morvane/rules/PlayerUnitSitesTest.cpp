// The per-unit slots, the item event's new call and table T at their sites:
// the records of the main patch table, and the host's own calls entering
// them after the table was applied to the simulated game.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/PatchOwnData.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/TimedEventKinds.h"
#include "morvane/events/UnitSkillEvents.h"
#include "morvane/rules/ItemRecharge.h"
#include "morvane/rules/PlayerUnitSlots.h"
#include "morvane/top/PatchTable.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/PatchSites.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::StandIn;
using testing::ToWord;
using Words = std::vector<uint32_t>;

// Reads a 32-bit word from a byte address that need not be aligned, copying instead of casting the
// pointer, so a slot or an operand can be compared with the word ToWord gives.
uint32_t WordAt(const uint8_t* at) {
    uint32_t word = 0;
    std::memcpy(&word, at, 4);
    return word;
}

// Nine records in all: four function-pointer slots, one new call into a bridge, and four operands
// taking table T's address. The first five are matched site by site; the last four are found by
// scanning every row.
TEST(PlayerUnitSites, TheNineRecords) {
    const PatchKind pointer = PatchKind::OwnFunctionPointer;
    const testing::FoundSites found = testing::ExpectRecordsAtSites({
        {Code(&MrvnEdge_UpdatePlayerUnit), {{kD2Game, 0xFBB80, pointer}}},
        {Code(&MrvnEdge_RefreshUnitAuraSkills), {{kD2Game, 0xFBB94, pointer}}},
        {Code(&MrvnEdge_StartItemGrantedSkill), {{kD2Game, 0xFBB98, pointer}}},
        {Code(&MrvnEdge_FilterPlayerOnlyUpdate), {{kD2Game, 0xFBBA0, pointer}}},
        {Code(&MrvnIn_ScheduleItemStatEvent), {{kD2Game, 0xEABD, PatchKind::NewCallToBridge}}},
    });
    // Comparing the whole map also proves that the five expected sites bring no record of any
    // other kind.
    EXPECT_EQ(found.perKind, (std::map<PatchKind, int>{{pointer, 4}, {PatchKind::NewCallToBridge, 1}}));

    // A set, so the comparison below fails on a missing or an extra offset, but not on two rows at
    // one offset.
    std::set<uint32_t> tableT;
    // Every row that takes the own-data address of the timed-event handler table must patch D2Game
    // at the table's start (value 0); its offset is collected for the comparison as a whole.
    for (const PatchRow& row : PatchRows())
        if (row.kind == PatchKind::OwnDataAddress && row.ownData == kTimedEventHandlerTable) {
            EXPECT_EQ(row.module, kD2Game);
            EXPECT_EQ(row.value, 0u) << "the table's start";
            tableT.insert(row.offset);
        }
    EXPECT_EQ(tableT, (std::set<uint32_t>{0x8EE2F, 0x8EE4C, 0x8EEB0, 0x8EEC9}));
}

// Builds a small world with one placed player and one item carrying a recharge rate, then loads
// the game modules and applies the whole patch table. Tests then reach the rules through the
// host's patched bytes and slots, not by calling them directly.
class PlayerUnitSitesRun : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // Applying the table leaves the global TimedEventHandlerTable changed (entry 3 holds the
        // item handler afterwards), so a copy is kept here and written back in TearDown for the
        // tests that follow.
        std::copy(std::begin(TimedEventHandlerTable), std::end(TimedEventHandlerTable), savedTable_.begin());
        // With 400 skill records, skill 400 is the first id past the table, as the aura and
        // item-skill cases use.
        world().MakeSkillRecords(400);
        world().MakeItemStatCostRecords(512);
        world().AddLevel(2, 0);
        // Both item-event tests start from frame 1000 and expect the recharge event at frame 1101.
        world().game()->frame = 1000;
        player_ = world().AddPlayer("Alice");
        // The point 20650, 10250 lies inside the room spanning 20000 to 21000 by 10000 to 11000.
        world().Place(player_, world().AddRoom(2, 20000, 10000, 1000, 1000), 20650, 10250);
        item_ = world().AddItem("wnd ");
        world().SetBaseStat(item_, kStatRechargeRate, 25);
        // Registered before the modules load and the table is applied; the replacement answers 0
        // to any call.
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off8E490, [](Unit*, int32_t) { return 0; });
        LoadGameModules();
        // ASSERT ends the test at once if the table does not apply, since every test here depends
        // on the patched sites.
        ASSERT_EQ(ApplyPatchTable(), 1);
    }
    void TearDown() override {
        std::copy(savedTable_.begin(), savedTable_.end(), std::begin(TimedEventHandlerTable));
        WorldTest::TearDown();
    }
    Unit* player_ = nullptr;
    Unit* item_ = nullptr;
    std::array<uint32_t, kTimedEventTypes> savedTable_{};
};

TEST_F(PlayerUnitSitesRun, TheItemEventsNewCallRunsIntoTheFunctionAndOnThroughTheHostsReturn) {
    // The record's address 0xEABD is one past this site, so the new call's word sits at site + 1,
    // and the bytes from site + 5 on must still be the host's own when the call returns into them.
    uint8_t* site = testing::SiteAt(kD2Game, 0xEABC);
    EXPECT_EQ((std::vector<uint8_t>(site + 5, site + 11)), (std::vector<uint8_t>{0x5F, 0x5D, 0xC2, 0x04, 0x00, 0x00}));
    // The host's routine saved ebp and edi on entry; the site ends it.
    site[-2] = 0x55;   // push ebp
    site[-1] = 0x57;   // push edi
    // Sentinel registers let the checks below spot any register the path changes; ebp carries the
    // game and ebx the item into the new call.
    sim::Regs in = testing::kSentinelRegs;
    in.ebp = ToWord(world().game());
    in.ebx = ToWord(item_);
    // Entering two bytes early runs the two pushes written above, then the new call, then the
    // host's ending; 0x4444 is the routine's one stack value, which its return removes.
    const sim::CallOutcome out = sim::CallWithRegisters(site - 2, in, {0x4444}, 4);
    // ASSERT, since the lines after it read through the event pointer.
    ASSERT_NE(item_->timedEvents, nullptr);
    EXPECT_EQ(item_->timedEvents->kind, kTimedEventItemRecharge);
    EXPECT_EQ(item_->timedEvents->frame, 1101);
    EXPECT_EQ(out.regs.eax, ToWord(item_->timedEvents)) << "the result goes back through the host's return";
    EXPECT_EQ(out.bytesRemoved, 4) << "ret 4 removed the routine's one value";
    // ecx and edx are not callee-saved, yet this path must still leave them as they came in.
    EXPECT_EQ(out.regs.ecx, in.ecx);
    EXPECT_EQ(out.regs.edx, in.edx);
    testing::ExpectCalleeSavedKept(out, in, "+0xEABC", testing::StackCheck::Unchecked);
}

// Each of the four slots must hold its edge function's address. Called as the host calls it, each
// slot reaches its host routine with the values in the order the table gives, removes its stack
// values and keeps ebx, edi and ebp.
TEST_F(PlayerUnitSitesRun, TheSlotsAreCalledAsTheHostCallsThem) {
    auto& update =
        MRVN_STAND_IN(world(), D2GAME_Off79B10, [](GameInstance*, Unit*, int32_t, int32_t) { return 0x79B1; });
    auto& filter = MRVN_STAND_IN(world(), D2GAME_Off79A60, [](int32_t, int32_t, int32_t) { return 0x79A6; });
    auto& itemHost = MRVN_STAND_IN(world(), D2GAME_OffA37D0, [](GameInstance*, Unit*, int32_t, int32_t) {});
    auto& aura =
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off8E900, [](Unit*, int32_t, GameInstance*, int32_t) { return 0; });
    const uint32_t game = ToWord(world().game()), unit = ToWord(player_);
    // ecx and edx go in as registers and values are pushed on the stack; with is what the reached
    // routine must have seen last.
    struct Case {
        const char* what;
        uint32_t slot;
        const void* function;
        uint32_t ecx, edx;
        Words values;
        StandIn* reached;
        Words with;
        uint32_t eax;   // 0: not checked
    };
    // In the aura case the host routine gets the unit, the skill, the game and a fixed 8; in the
    // filter case the 11 from ecx reaches the host, but the unit in edx does not.
    const Case cases[] = {
        {"the per-frame update",
         0xFBB80,
         Code(&MrvnEdge_UpdatePlayerUnit),
         game,
         unit,
         {5, 6},
         &update,
         {game, unit, 5, 6},
         0x79B1},
        {"the aura refresh (a skill past the table)",
         0xFBB94,
         Code(&MrvnEdge_RefreshUnitAuraSkills),
         game,
         unit,
         {400},
         &aura,
         {unit, 400, game, 8},
         0},
        {"the item skill start (a skill past the table)",
         0xFBB98,
         Code(&MrvnEdge_StartItemGrantedSkill),
         game,
         unit,
         {77, 999},
         &itemHost,
         {game, unit, 77, 999},
         0},
        {"the player-only filter",
         0xFBBA0,
         Code(&MrvnEdge_FilterPlayerOnlyUpdate),
         11,
         unit,
         {22, 33},
         &filter,
         {11, 22, 33},
         0x79A6},
    };
    for (const Case& c : cases) {
        uint8_t* slot = testing::SiteAt(kD2Game, c.slot);
        EXPECT_EQ(WordAt(slot), ToWord(c.function)) << c.what;
        sim::Regs in = testing::kSentinelRegs;
        in.ecx = c.ecx;
        in.edx = c.edx;
        testing::CallerPage page;
        // A new caller page for each case pushes the values and calls through the slot word, so
        // one case's caller code cannot affect the next.
        const sim::CallOutcome out = sim::CallWithRegisters(page.CallerThrough(c.values, slot), in, {}, 4);
        EXPECT_EQ(out.regs.esi, 0u) << c.what << ": the values removed";
        EXPECT_EQ(out.regs.ebx, in.ebx) << c.what;
        EXPECT_EQ(out.regs.edi, in.edi) << c.what;
        EXPECT_EQ(out.regs.ebp, in.ebp) << c.what;
        // last() keeps only the latest call, so a stale match from an earlier case is not possible
        // once each case reaches its own routine.
        EXPECT_EQ(c.reached->last(), c.with) << c.what;
        // 0 marks the two slots whose result is not compared.
        if (c.eax != 0) {
            EXPECT_EQ(out.regs.eax, c.eax) << c.what;
        }
    }
}

// After the table is applied, each of the four operands holds the own table's address and entry 3
// is the item handler. Calling that entry as the host does schedules the same recharge event that
// the new call schedules.
TEST_F(PlayerUnitSitesRun, TableTIsLiveAndItsEntryThreeIsTheItemEvent) {
    for (uint32_t offset : {0x8EE2Fu, 0x8EE4Cu, 0x8EEB0u, 0x8EEC9u})
        EXPECT_EQ(WordAt(testing::SiteAt(kD2Game, offset)), ToWord(TimedEventHandlerTable)) << std::hex << offset;
    EXPECT_EQ(TimedEventHandlerTable[3], ToWord(reinterpret_cast<const void*>(&MrvnEdge_ItemTimedEventHandler)));
    EXPECT_TRUE(OwnDataReady(kTimedEventHandlerTable));

    // The host calls the kind's entry with the game and the item (stdcall).
    sim::Regs in = testing::kSentinelRegs;
    testing::CallerPage page;
    const sim::CallOutcome out = sim::CallWithRegisters(
        page.CallerThrough({ToWord(world().game()), ToWord(item_)}, &TimedEventHandlerTable[3]), in, {}, 4);
    EXPECT_EQ(out.regs.esi, 0u) << "both values removed";
    EXPECT_EQ(out.regs.ebx, in.ebx);
    EXPECT_EQ(out.regs.edi, in.edi);
    EXPECT_EQ(out.regs.ebp, in.ebp);
    ASSERT_NE(item_->timedEvents, nullptr);
    // Frame 1101 again, as in the new-call test: both routes end in the same scheduling.
    EXPECT_EQ(item_->timedEvents->frame, 1101);
    EXPECT_EQ(out.regs.eax, ToWord(item_->timedEvents));
}

}   // namespace
}   // namespace mrvn
