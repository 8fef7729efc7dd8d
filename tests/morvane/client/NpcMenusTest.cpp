// The entries of an NPC's menu: the gamble entry of NPC 147 in the added
// areas, the hire entry of NPC 367, every other menu as the host makes it;
// then the host's menu code reaching the hook at its two sites.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/client/NpcMenus.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/PatchSites.h"
#include "tests/morvane/support/SimClient.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Texts = std::vector<std::string>;

// Returns the host address of a bound accessor as a 32-bit value, the form handlers take in a menu
// entry.
uint32_t Host(HostAccessor& accessor) { return static_cast<uint32_t>(BoundAddress(accessor)); }

class NpcMenusTest : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        world().SetKeyString(kGambleTextKey, u"Gamble");
        world().SetKeyString(kHireTextKey, u"Hire");
        // Clearing the hire field by default makes NPC 367's hire entry follow the Recruit entry
        // unless a row names another handler.
        SetHireRecordField(0);
    }
    // The host's menu of four entries, each with its handler; the NPC's menu
    // code hands them to the hook one by one.
    struct HostEntry {
        const char16_t* text;
        uint32_t handler;
    };
    std::vector<HostEntry> HostMenu() {
        // Talk's handler is an arbitrary value no rule matches; the other three carry bound host
        // addresses the hook compares against.
        return {{u"Talk", 0x6F001234},
                {u"Trade", Host(acc::D2CLIENT_Off48380)},
                {u"Resurrect", Host(acc::D2CLIENT_Off48810)},
                {u"Recruit", Host(acc::D2CLIENT_Off4A2F0)}};
    }
    // Each entry has eight values: the first two match eax and ecx at the patched sites, then the
    // text word, three fillers, the handler and a final filler. This is the same order the callers
    // test pushes.
    NpcMenuEntryValues Entry(const HostEntry& e) { return {0xEA, 0xEC, HostWord(e.text), 4, 5, 6, e.handler, 8}; }
    Texts ShowMenu() {
        world().client().Clear();
        // Each call handles one host entry and may add zero, one or two entries to the client's
        // menu.
        for (const HostEntry& e : HostMenu()) AddNpcMenuEntries(Entry(e));
        Texts texts;
        for (const testing::NpcMenuEntry& entry : world().client().npcMenu()) texts.push_back(entry.text);
        return texts;
    }
    Unit* MenuNpc(int32_t classId, int32_t level) {
        Unit* npc = world().client().AddUnit(kUnitMonster, classId);
        // The NPC's level comes from the room it is placed in, which is what the rules test.
        world().Place(npc, world().AddRoom(level), 10, 10);
        world().client().SetMenuNpc(npc);
        return npc;
    }
    // The host's record at D2Client+0xF3EE5: its second 32-bit field, unaligned.
    static void SetHireRecordField(uint32_t value) {
        // memcpy writes at offset 4 because the field is unaligned, so a direct 32-bit store could
        // be misaligned.
        auto* record = reinterpret_cast<uint8_t*>(BoundAddress(acc::D2CLIENT_OffF3EE5));
        std::memcpy(record + 4, &value, sizeof value);
    }
};

TEST_F(NpcMenusTest, EachNpcGetsItsMenu) {
    const Texts host = {"Talk", "Trade", "Resurrect", "Recruit"};
    struct Case {
        const char* what;
        int32_t npcClass, level;
        bool firstHireHandlerNamed;
        Texts menu;
    };
    // For NPC 147 from level 138 up, only the entry with Trade's handler is kept, with Gamble
    // before it. For NPC 367, Hire follows the Resurrect entry when the field holds that handler's
    // address, and otherwise follows the Recruit entry.
    const Case cases[] = {
        {"147 in level 140: gamble before the one kept entry", 147, 140, false, {"Gamble", "Trade"}},
        {"147 in level 138 counts as the added areas", 147, 138, false, {"Gamble", "Trade"}},
        {"147 in level 137 keeps the host's menu", 147, 137, false, host},
        {"147 in level 100 keeps the host's menu", 147, 100, false, host},
        {"367 with its record naming the first hire handler",
         367,
         100,
         true,
         {"Talk", "Trade", "Resurrect", "Hire", "Recruit"}},
        {"367 otherwise follows the second one", 367, 150, false, {"Talk", "Trade", "Resurrect", "Recruit", "Hire"}},
        {"another NPC in level 140", 148, 140, true, host},
    };
    for (const Case& c : cases) {
        MenuNpc(c.npcClass, c.level);
        // The field is set in every row, so no row inherits the previous row's value.
        SetHireRecordField(c.firstHireHandlerNamed ? Host(acc::D2CLIENT_Off48810) : 0);
        EXPECT_EQ(ShowMenu(), c.menu) << c.what;
    }
    world().client().SetMenuNpc(nullptr);
    EXPECT_EQ(ShowMenu(), host) << "no menu NPC";
}

// An added entry is the entry beside it with its own text and handler; the
// hook answers the host's answer for the entry it was given, 0 when dropped.
TEST_F(NpcMenusTest, AddedEntriesTakeTheOtherValuesOfTheirEntry) {
    MenuNpc(147, 140);
    const std::vector<HostEntry> menu = HostMenu();
    world().client().Clear();
    // Talk is dropped for NPC 147 in level 140 and answered 0.
    EXPECT_EQ(AddNpcMenuEntries(Entry(menu[0])), 0u) << "dropped";
    EXPECT_EQ(AddNpcMenuEntries(Entry(menu[1])), 2u) << "the host's answer for the kept entry, the second added";
    const auto& added = world().client().npcMenu();
    ASSERT_EQ(added.size(), 2u);
    NpcMenuEntryValues gamble = Entry(menu[1]);
    // The gamble entry copies every value of Trade's entry except the handler and the text; the
    // text word is taken from the result because it points at the hook's own text.
    gamble[kNpcMenuEntryHandler] = Host(acc::D2CLIENT_NpcMenuGambleHandler);
    gamble[kNpcMenuEntryText] = added[0].values[kNpcMenuEntryText];
    EXPECT_EQ(added[0].values, gamble);
    EXPECT_EQ(added[1].values, Entry(menu[1]));

    MenuNpc(367, 100);
    world().client().Clear();
    // The menu is cleared, so Recruit goes in first and Hire after it; the answer 1 is what the
    // host returned for Recruit.
    EXPECT_EQ(AddNpcMenuEntries(Entry(menu[3])), 1u) << "the host's answer for the entry, not for the hire entry";
    ASSERT_EQ(world().client().npcMenu().size(), 2u);
    NpcMenuEntryValues hire = Entry(menu[3]);
    hire[kNpcMenuEntryHandler] = Host(acc::D2CLIENT_NpcMenuHireHandler);
    hire[kNpcMenuEntryText] = world().client().npcMenu()[1].values[kNpcMenuEntryText];
    EXPECT_EQ(world().client().npcMenu()[1].values, hire);
}

TEST_F(NpcMenusTest, AnAddedEntryWithoutItsTextIsLeftOut) {
    world().SetKeyString(kGambleTextKey, u"");   // the host's text for a key it does not have
    world().SetKeyString(kHireTextKey, u"");
    MenuNpc(147, 140);
    // Without a gamble text only Trade remains; without a hire text NPC 367 keeps the host's four
    // entries.
    EXPECT_EQ(ShowMenu(), (Texts{"Trade"}));
    MenuNpc(367, 140);
    EXPECT_EQ(ShowMenu(), (Texts{"Talk", "Trade", "Resurrect", "Recruit"}));
}

// ---- the host's calls at the patched sites --------------------------------------------------

TEST(NpcMenuSites, BothRecordsAtTheirSites) {
    testing::SitesByTarget expected;
    // Both sites retarget the host's add-entry call to the bridge.
    expected[Code(&MrvnIn_AddNpcMenuEntries)] = {{kD2Client, 0x48F9A, PatchKind::RetargetToBridge},
                                                 {kD2Client, 0x48FED, PatchKind::RetargetToBridge}};
    const testing::FoundSites found = testing::ExpectRecordsAtSites(expected);
    EXPECT_EQ(found.perModule, (std::map<int, int>{{kD2Client, 2}}));
}

class NpcMenuCallers : public NpcMenusTest {
protected:
    void SetUp() override {
        NpcMenusTest::SetUp();
        LoadGameModules();
        // The patch table must apply, returning 1, before the sites call into the hooks.
        ASSERT_EQ(ApplyPatchTable(), 1);
    }
};

TEST_F(NpcMenuCallers, TheHostsMenuCodeReachesTheHookAndTheStackStaysBalanced) {
    // NPC 367 in level 100 with the field cleared, so Hire should follow the Recruit entry the
    // sites add.
    MenuNpc(367, 100);
    const uint32_t trade = Host(acc::D2CLIENT_Off48380), recruit = Host(acc::D2CLIENT_Off4A2F0);
    const char16_t* text = u"Recruit";
    for (uint32_t site : {0x48F9Au, 0x48FEDu}) {
        SCOPED_TRACE(::testing::Message() << std::hex << "site +0x" << site);
        world().client().Clear();
        sim::Regs regs = testing::kSentinelRegs;
        // eax and ecx become the first two entry values checked below.
        regs.eax = 0xEA;
        regs.ecx = 0xEC;
        sim::CallOutcome out = sim::CallWithRegisters(
            testing::WrapHostCallAt(testing::SiteAt(kD2Client, site), {HostWord(text), 4, 5, 6, recruit, 8}), regs, {},
            4);
        testing::ExpectCalleeSavedKept(out, regs, site);
        EXPECT_EQ(out.regs.eax, 1u);
        const auto& added = world().client().npcMenu();
        ASSERT_EQ(added.size(), 2u);
        EXPECT_EQ(added[0].values, (NpcMenuEntryValues{0xEA, 0xEC, HostWord(text), 4, 5, 6, recruit, 8}));
        EXPECT_EQ(added[1].text, "Hire");
        EXPECT_EQ(added[1].values[kNpcMenuEntryHandler], Host(acc::D2CLIENT_NpcMenuHireHandler));
    }
    MenuNpc(147, 140);
    world().client().Clear();
    sim::CallOutcome out = sim::CallWithRegisters(
        testing::WrapHostCallAt(testing::SiteAt(kD2Client, 0x48F9A), {HostWord(text), 4, 5, 6, trade + 1, 8}),
        testing::kSentinelRegs, {}, 4);
    testing::ExpectCalleeSavedKept(out, testing::kSentinelRegs, 0x48F9A);
    EXPECT_TRUE(world().client().npcMenu().empty()) << "an entry of NPC 147 dropped in the added areas";
}

}   // namespace
}   // namespace mrvn
