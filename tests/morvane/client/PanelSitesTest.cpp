// The panels' places in D2Client: the seventeen records, and host caller code
// at three of them running into the own functions and back with the caller's
// stack balanced.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/client/BeltPanel.h"
#include "morvane/client/HelpScreen.h"
#include "morvane/client/ItemCellGraphic.h"
#include "morvane/client/ItemScreenButtons.h"
#include "morvane/client/PanelOverlays.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/client/PanelTestSupport.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/HostCaller.h"

namespace mrvn::testing {
namespace {

// Builds the expected (module, offset, kind) set for each of the six targets from the hook table,
// then gathers from PatchRows only the rows whose target is one of those six. Comparing the two
// maps fails on a missing row, an extra row, a row in another module or a row of the wrong kind
// for these targets. Rows for every other target are ignored.
TEST(PanelSites, EveryRecordAtItsSite) {
    using Site = std::tuple<int, uint32_t, PatchKind>;
    struct Hook {
        const void* target;
        PatchKind kind;
        std::vector<uint32_t> offsets;
    };
    // Five drawing edges are retargeted straight to their own function at one site each. The
    // item-cell graphic goes through a bridge at twelve sites, so the table holds 5 + 12 = 17
    // entries.
    constexpr auto kBridge = PatchKind::RetargetToBridge, kOwn = PatchKind::RetargetToOwn;
    const Hook hooks[] = {
        {Code(&MrvnEdge_DrawBeltPanel), kOwn, {0x292B8}},
        {Code(&MrvnEdge_DrawItemScreenButtons), kOwn, {0x9A6CF}},
        {Code(&MrvnEdge_DrawViewOverlays), kOwn, {0xBF0E2}},
        {Code(&MrvnEdge_DrawBottomOverlays), kOwn, {0xC3BBB}},
        {Code(&MrvnEdge_DrawHelpScreen), kOwn, {0xC3D49}},
        {Code(&MrvnIn_DrawItemCellGraphic),
         kBridge,
         {0x169ED, 0x16B78, 0x290DB, 0x95260, 0x9533D, 0x954E4, 0x955B8, 0x9570A, 0x9584A, 0x95A55, 0x95B74, 0x9FC19}},
    };
    // The count tallies table entries, while the sets collapse duplicates. A repeated offset in
    // the table would still count 17 but leave one set entry fewer.
    std::map<const void*, std::set<Site>> expected, found;
    size_t count = 0;
    for (const Hook& hook : hooks)
        for (uint32_t offset : hook.offsets) expected[hook.target].insert({kD2Client, offset, hook.kind}), ++count;
    EXPECT_EQ(count, 17u);
    for (const PatchRow& row : PatchRows())
        if (expected.count(row.target) != 0) found[row.target].insert({row.module, row.offset, row.kind});
    EXPECT_EQ(found, expected);
}

// Each register gets its own distinct value, so a register that a call overwrites no longer
// matches what went in.
constexpr sim::Regs kSentinels{
    .eax = 0xA0A0, .ecx = 0xC0C0, .edx = 0xD0D0, .ebx = 0xB0B0, .esi = 0x5151, .edi = 0xD1D1, .ebp = 0xE0E0};

class PanelCallers : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        // Loads the modules after the panel set-up so that At can point into D2Client's loaded
        // image.
        LoadGameModules();
    }
    // The address at an offset inside D2Client's loaded image. It is only valid once
    // LoadGameModules has run.
    static uint8_t* At(uint32_t offset) { return static_cast<uint8_t*>(gModuleTable[kD2Client].handle) + offset; }
    // esi is not compared with its sentinel: going by the check's message, the caller code leaves
    // 0 in it when the stack comes back balanced. ebx, edi and ebp must return as they went in.
    // eax, ecx and edx are not checked.
    static void ExpectKept(const sim::CallOutcome& out, const sim::Regs& in) {
        EXPECT_EQ(out.regs.esi, 0u) << "the caller's stack is not balanced";
        EXPECT_EQ(out.regs.ebx, in.ebx);
        EXPECT_EQ(out.regs.edi, in.edi);
        EXPECT_EQ(out.regs.ebp, in.ebp);
    }
    // Its entry is handed to each caller as the routine the site called before patching. Each test
    // expects it to record no calls, showing that the patched site reached the own function
    // instead.
    sim::Recorder original_{0xBAD, 0, 8};
};

TEST_F(PanelCallers, AnItemPictureSiteTakesTheItemInEbxAndRemovesXAndY) {
    StandInItemPictures();
    Unit* item = world().AddItem("rin ", 10);
    // The caller is written at the site before the table is applied, so applying the patch
    // rewrites the call inside it.
    uint8_t* caller = WriteHostCallerAt(At(0x169ED), {30, 40}, original_.entry());
    ASSERT_EQ(ApplyPatchTable(), 1);
    sim::Regs in = kSentinels;
    in.ebx = ToWord(item);
    client().ClearDraws();
    const sim::CallOutcome out = sim::CallWithRegisters(caller, in, {}, 4);
    EXPECT_EQ(out.regs.eax, 1u);
    ExpectKept(out, in);
    // Exactly one picture is drawn, and eax comes back as 1.
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"picture 0 (30,96) c-1 m5 e7"}));
    EXPECT_TRUE(original_.calls().empty());
}

TEST_F(PanelCallers, TheViewSiteTakesOneValueAndGivesTheRoom) {
    Room* room = world().AddRoom(1);
    world().Place(me(), room, 5, 5);
    // The one value pushed is the player, which GetUnitRoom must receive unchanged as its only
    // argument.
    uint8_t* caller = WriteHostCallerAt(At(0xBF0E2), {ToWord(me())}, original_.entry());
    ASSERT_EQ(ApplyPatchTable(), 1);
    const sim::CallOutcome out = sim::CallWithRegisters(caller, kSentinels, {}, 4);
    EXPECT_EQ(out.regs.eax, ToWord(room));
    ExpectKept(out, kSentinels);
    EXPECT_EQ(world().Calls(acc::D2COMMON_GetUnitRoom).last(), (std::vector<uint32_t>{ToWord(me())}));
    EXPECT_TRUE(original_.calls().empty());
}

TEST_F(PanelCallers, TheHelpSiteDrawsTheHelpScreen) {
    // The help site takes no stack values.
    uint8_t* caller = WriteHostCallerAt(At(0xC3D49), {}, original_.entry());
    ASSERT_EQ(ApplyPatchTable(), 1);
    client().ClearDraws();
    const sim::CallOutcome out = sim::CallWithRegisters(caller, kSentinels, {}, 4);
    ExpectKept(out, kSentinels);
    // The expected total is the sum of four groups of images (30, 18, 4 and 7). Drawing also sets
    // the host variable checked next to 1.
    EXPECT_EQ(client().DrawsOf(DrawCall::Image).size(), 30u + 18u + 4u + 7u);
    EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_OffF5204), 1);
    EXPECT_TRUE(original_.calls().empty());
}

// Everything drawn in one frame, from the host's calls: no heap allocation.
TEST_F(PanelCallers, AFrameOfEveryPanelAllocatesNothing) {
    StandInItemPictures();
    MRVN_STAND_IN(world(), D2CLIENT_Off50E70, [] {});
    MRVN_STAND_IN(world(), D2CLIENT_Off8CFB0, [](uint32_t) {});
    MRVN_STAND_IN(world(), D2COMMON_Ord10478, [](Unit*) { return 1; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10787, [](Unit*, UnitSkill*) { return 1; });
    world().MakeSkillRecords(400);
    // Skill slots 0 to 3 hold skills 36 to 39, and slots 4 to 15 hold -1.
    for (int32_t slot = 0; slot < 16; ++slot) CellTarget<int32_t>(D2CLIENT_Off119D30)[slot] = slot < 4 ? 36 + slot : -1;
    for (int32_t skill = 36; skill < 40; ++skill) world().GiveSkill(me(), skill, 1);
    world().SetKeyString("NPCRefresh", u"Refresh");
    world().SetKeyString("InventoryLock", u"Lock");
    world().SetKeyString("NewHelpTitle", u"Help");
    Bind(89, kPrimarySlot, 'R');
    // Commands 14 to 17 are bound to 'O' to 'R' ('A' + 14 = 'O').
    for (int32_t command = 14; command < 18; ++command)
        Bind(command, kPrimarySlot, static_cast<uint16_t>('A' + command));
    // Belt type 7 gets 16 slots at left 100, top 400.
    SetBeltLayout(7, 16, 100, 400);
    WearBelt(7);
    // Slots 0, 1, 5 and 9 land at (column, row) (0,0), (1,0), (1,1) and (1,2).
    for (int32_t slot : {0, 1, 5, 9}) PutInBelt(slot, 76);
    Unit* gold = world().AddItem("gld ", 4);
    world().SetBaseStat(gold, kStatGold, 700);
    client().SetPanel(1, true);
    client().SetPanel(12, true);
    MRVN_HOST_VARIABLE(D2CLIENT_Off1197A8) = 1;
    // Both hover flags are set, so the hovered forms of the buy-sell and equip-lock buttons are
    // drawn too.
    gBuySellButtonHover = gEquipLockButtonHover = 1;
    Room* room = world().AddRoom(1);
    world().Place(me(), room, 5, 5);

    // The belt panel's open flag is set only around its own draw and cleared afterwards, so the
    // flag does not affect the other panels in the same frame.
    auto frame = [&] {
        MrvnEdge_DrawViewOverlays(me());
        MrvnEdge_DrawBottomOverlays();
        MrvnEdge_DrawItemScreenButtons(0);
        SetBeltPanelOpen(true);
        MrvnEdge_DrawBeltPanel();
        SetBeltPanelOpen(false);
        ::DrawItemCellGraphic(gold, 10, 10);
        MrvnEdge_DrawHelpScreen();
    };
    frame();   // images load and thunks bind on the first frame
    client().ClearDraws();
    {
        // Only the second frame is counted. The first one loads images and binds thunks, which may
        // allocate.
        AllocationScope scope;
        frame();
        EXPECT_EQ(scope.count(), 0u);
    }
    EXPECT_GT(client().draws().size(), 100u) << "every panel was drawn";
    // One effect image for each of the four skills placed in the slots.
    EXPECT_EQ(client().DrawsOf(DrawCall::ImageEffect).size(), 4u) << "the skill bar too";
}

}   // namespace
}   // namespace mrvn::testing
