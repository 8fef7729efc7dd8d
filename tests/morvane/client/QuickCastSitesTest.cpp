// Quick cast's places in D2Client: the records at their sites, and host caller
// code running through them into the own functions and back.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/binding/records/PlayerData.h"
#include "morvane/binding/records/Unit.h"
#include "morvane/client/QuickCast.h"
#include "morvane/client/QuickCastSlots.h"
#include "morvane/core/Settings.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/client/QuickCastTestSupport.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/PatchSites.h"

namespace mrvn::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// Each entry names an own function and the exact D2Client sites whose records must lead to it:
// sixteen hotkey sites, one select site and five skill-message sites reach theirs through bridges,
// the frame site and three reset sites directly.
TEST(QuickCastSites, TheRecordsSitAtTheirSites) {
    constexpr auto kOwn = PatchKind::RetargetToOwn, kBridge = PatchKind::RetargetToBridge;
    auto sites = [](std::vector<uint32_t> offsets, PatchKind kind) {
        std::set<SiteRecord> records;
        for (uint32_t offset : offsets) records.insert({kD2Client, offset, kind});
        return records;
    };
    const FoundSites found = ExpectRecordsAtSites({
        {Code(&MrvnIn_HandleSkillHotkey),
         sites({0x3AA29, 0x3AA69, 0x3AAA9, 0x3AAE9, 0x3AB29, 0x3AB69, 0x3ABA9, 0x3ABE0, 0x3AC20, 0x3AC60, 0x3ACA0,
                0x3ACE0, 0x3AD20, 0x3AD60, 0x3ADA0, 0x3ADDD},
               kBridge)},
        {Code(&MrvnIn_RecordSelectedSkill), sites({0x3EDAD}, kBridge)},
        {Code(&MrvnIn_ResetQuickCastOnSkillMessage), sites({0x1BC34, 0x1BCB4, 0x1BD9B, 0x1BDC7, 0x1BE1A}, kBridge)},
        {Code(&MrvnEdge_GameFrameHook), sites({0xC3DB0}, kOwn)},
        {Code(&MrvnEdge_ResetQuickCastState), sites({0x19BD3, 0x48412, 0x4E2CE}, kOwn)},
    });
    // The totals rule out stray records: 16 + 1 + 5 = 22 bridged and 1 + 3 = 4 own, 26 in all.
    EXPECT_EQ(found.perModule, (std::map<int, int>{{kD2Client, 26}}));
    EXPECT_EQ(found.perKind, (std::map<PatchKind, int>{{kBridge, 22}, {kOwn, 4}}));
}

// Loads the game modules and applies the whole patch table, which must report 1, before host
// caller code runs at a site.
class QuickCastSitesRun : public QuickCastTest {
protected:
    void SetUp() override {
        QuickCastTest::SetUp();
        LoadGameModules();
        ASSERT_EQ(ApplyPatchTable(), 1);
    }
    // Runs the host call at a D2Client site with the given registers, the values handed to the
    // wrapped call as its words.
    static sim::CallOutcome CallSite(uint32_t site, const std::vector<uint32_t>& values, const sim::Regs& in) {
        return sim::CallWithRegisters(WrapHostCallAt(SiteAt(kD2Client, site), values), in, {}, 4);
    }
};

// Each reset site clears the mouse action state and sets D2CLIENT_OffF46C8 to 16; with the player
// placed in level 1, a town, D2CLIENT_Off11C3FC is cleared too.
TEST_F(QuickCastSitesRun, TheThreeResetCallsRunTheReset) {
    PlaceIn(1);
    for (uint32_t site : {0x19BD3u, 0x48412u, 0x4E2CEu}) {
        MRVN_HOST_VARIABLE(D2CLIENT_MouseActionState) = 5;
        MRVN_HOST_VARIABLE(D2CLIENT_OffF46C8) = 2;
        MRVN_HOST_VARIABLE(D2CLIENT_Off11C3FC) = 1;
        const sim::CallOutcome out = CallSite(site, {}, kSentinelRegs);
        // The callee-saved registers must come back as the sentinel values went in.
        ExpectCalleeSavedKept(out, kSentinelRegs, site);
        EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_MouseActionState), 0) << std::hex << site;
        EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_OffF46C8), 16) << std::hex << site;
        EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_Off11C3FC), 0) << std::hex << site << ": the player is in a town";
    }
}

// With quick cast off the site makes an ordinary selection of the slot given in esi: slot 5 holds
// skill 36, so D2CLIENT_Off119D70 becomes 5 and the message carries skill 36 and owner 9, the
// owner the skill was given with.
TEST_F(QuickCastSitesRun, AHotkeySiteHandsTheSlotInEsi) {
    // The setting is global, so it is put back at the end.
    const uint32_t saved = gSettings.mod.quick_cast.value;
    gSettings.mod.quick_cast.value = 0;
    world().MakeSkillRecords(100);
    world().GiveSkill(me(), 36, 1, 0, 9);
    CellTarget<int32_t>(D2CLIENT_Off119D30)[5] = 36;
    MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_Off3D110, [](uint32_t) { return 1u; });
    sim::Regs in = kSentinelRegs;
    in.esi = 5;
    const sim::CallOutcome out = CallSite(0x3AA29, {}, in);
    ExpectCalleeSavedKept(out, in, 0x3AA29);
    EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_Off119D70), 5);
    EXPECT_EQ(client().SentBytes(), (std::vector<Bytes>{{0x3C, 36, 0, 0, 0, 9, 0, 0, 0}}));
    gSettings.mod.quick_cast.value = saved;
}

// The size comes in ebx and the message address as the call's word; the send's 9 returns in eax,
// and with weapon set 1 the set-1 pair remembers skill 40 and owner 3.
TEST_F(QuickCastSitesRun, TheSelectSiteTakesTheSizeInEbxAndTheMessageFromTheStack) {
    PlayerDataOf(me())->weaponSet = 1;
    alignas(4) uint8_t message[9] = {0x3C, 40, 0, 0, 0, 3, 0, 0, 0};
    sim::Regs in = kSentinelRegs;
    in.ebx = sizeof message;
    const sim::CallOutcome out = CallSite(0x3EDAD, {HostWord(message)}, in);
    ExpectCalleeSavedKept(out, in, 0x3EDAD);
    EXPECT_EQ(out.regs.eax, 9u) << "the send's result";
    EXPECT_EQ(client().SentBytes(), (std::vector<Bytes>{Bytes(message, message + 9)}));
    EXPECT_EQ(PlayerDataOf(me())->rightSkillPerSet[1], 40);
    EXPECT_EQ(PlayerDataOf(me())->rightSkillOwnerPerSet[1], 3);
}

// The frame site runs the hook, which draws the "%d" line and steps the frame counter from 3 to 4,
// then the replaced routine, whose 0x52D9 comes back in eax.
TEST_F(QuickCastSitesRun, TheFrameSiteRunsTheHookAndTheReplacedRoutine) {
    auto& routine = MRVN_STAND_IN(world(), D2CLIENT_Off52D90, [] { return 0x52D9u; });
    world().SetKeyString("PlayerDpsDisplay", u"%d");
    PlayerDataOf(me())->meterDisplaySwitch = 1;
    gFrameCounter = 3;
    client().ClearDraws();
    const sim::CallOutcome out = CallSite(0xC3DB0, {}, kSentinelRegs);
    ExpectCalleeSavedKept(out, kSentinelRegs, 0xC3DB0);
    EXPECT_EQ(out.regs.eax, 0x52D9u);
    EXPECT_EQ(routine.calls().size(), 1u);
    EXPECT_EQ(gFrameCounter, 4);
    EXPECT_EQ(client().DrawsOf(DrawCall::Text).size(), 1u);
}

// Each of the five sites passes the record address in eax to the host routine; skill 121 in level
// 157 then clears the mouse action state, and the host routine's 0x1B7 comes back in eax.
TEST_F(QuickCastSitesRun, TheSkillMessageSitesHandTheRecordInEaxToTheHostRoutineFirst) {
    auto& host = MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_Off1B7F0, [](uint32_t) { return 0x1B7u; });
    PlaceIn(157);
    uint16_t skill = 121;
    alignas(4) uint8_t record[0x20] = {};
    const uint16_t* pointer = &skill;
    std::memcpy(record + 0x1C, &pointer, sizeof pointer);
    for (uint32_t site : {0x1BC34u, 0x1BCB4u, 0x1BD9Bu, 0x1BDC7u, 0x1BE1Au}) {
        MRVN_HOST_VARIABLE(D2CLIENT_MouseActionState) = 2;
        sim::Regs in = kSentinelRegs;
        in.eax = HostWord(record);
        const sim::CallOutcome out = CallSite(site, {}, in);
        ExpectCalleeSavedKept(out, in, site);
        EXPECT_EQ(out.regs.eax, 0x1B7u);
        EXPECT_EQ(host.last(), (std::vector<uint32_t>{HostWord(record)}));
        EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_MouseActionState), 0) << std::hex << site;
    }
    // One host call per site, five in all.
    EXPECT_EQ(host.calls().size(), 5u);
}

}   // namespace
}   // namespace mrvn::testing
