// The mod's hotkey commands, pressed through the real key dispatch with the
// plug-ins present and absent, and their throttles, refusals and notices.
#include "morvane/binding/HostEdges.h"
#include "morvane/client/HotkeyCommands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "morvane/binding/GameModules.h"
#include "morvane/client/KeyDispatch.h"
#include "morvane/client/OptionsMenu.h"
#include "morvane/shared/ClientState.h"
#include "morvane/top/PatchTable.h"
#include "tests/morvane/binding/BindingTestSupport.h"
#include "tests/morvane/client/KeyTestSupport.h"
#include "tests/morvane/core/SettingsFolder.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/SimClient.h"
#include "tests/morvane/support/SimPlugins.h"

namespace mrvn::testing {
namespace {

constexpr uint16_t kKeyA = 0x41;
// The NPC id goes out little-endian in the store packet, which gives the expected "57 91 00 00
// 00".
constexpr uint32_t kNpcId = 0x91;

// Writes lowercase two-digit bytes with one space between them and none in front: {0x5c, 0x01}
// gives "5c 01", the form of the expected sent lines.
std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string text;
    for (uint8_t b : bytes) {
        char digits[4];
        std::snprintf(digits, sizeof digits, text.empty() ? "%02x" : " %02x", b);
        text += digits;
    }
    return text;
}

// A client in the game with the host routines the hotkeys reach, every
// effect of a press collected as lines in one list.
class Hotkeys : public KeyTest {
protected:
    void SetUp() override {
        KeyTest::SetUp();
        // The NPC's id is kNpcId, which Prepare writes into the host's NPC-id word, so the store
        // refresh finds this unit by that id.
        player_ = world().client().AddPlayer("Alice");
        npc_ = world().client().AddUnit(kUnitMonster, 10, kNpcId);
        // Each host routine here adds one line to host_, so Effects shows which host routines a
        // press reached and in what order.
        auto hostLine = [this](const char* name) { host_.push_back(name); };
        MRVN_STAND_IN(world(), STORM_StopMessageDispatch, [](void*) {});
        // Off45980 answers menuBusyAnswer_ and BE350 answers be350Answer_; the options-menu test
        // sets both per case to make the host busy or refuse the page.
        menuBusy_ = &MRVN_STAND_IN(world(), D2CLIENT_Off45980, [this, hostLine] {
            hostLine("Off45980");
            return menuBusyAnswer_;
        });
        MRVN_STAND_IN(world(), D2CLIENT_Off656B0,
                      [this](int32_t value) { host_.push_back("Off656B0 " + std::to_string(value)); });
        MRVN_STAND_IN(world(), D2CLIENT_OffBE350, [this](int32_t a, int32_t b) {
            host_.push_back("OffBE350 " + std::to_string(a) + " " + std::to_string(b));
            return be350Answer_;
        });
        // The hovered item comes from hovered_, which the tooltip test switches between an item
        // and none.
        MRVN_STAND_IN(world(), D2CLIENT_GetHoveredItem, [this] { return hovered_; });
        // What the options menu reaches when it opens.
        MRVN_STAND_IN(world(), FOG_Ord10227, [] { return 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_OffA5440, [](Unit*) { return 1; });
        MRVN_STAND_IN(world(), D2CLIENT_Off8CB90, [hostLine] { hostLine("Off8CB90"); });
        // Logs whether the store refresh handed it the fixture's NPC or some other unit.
        MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_Off460A0, [this](Unit* unit) {
            host_.push_back(unit == npc_ ? "Off460A0 npc" : "Off460A0 ?");
            return 0;
        });
        world().SetKeyString("D2GLNotLoaded", u"%s needs D2GL");
        world().SetKeyString("HOTKEY_D2GLScreen", u"Screen");
        world().SetKeyString("HOTKEY_ItemQuantity", u"Quantity");
        world().SetKeyString("HOTKEY_TooltipScreenShot", u"Shot");
        // Adds the texts Notify 0 to Notify 2, which the notify-level cycle prints.
        for (int level = 0; level < 3; ++level) {
            const std::string digits = std::to_string(level);
            world().SetKeyString("BHNotifyLevel" + digits, u"Notify " + std::u16string(digits.begin(), digits.end()));
        }
        Prepare();
    }

    // The state every press of the table starts from.
    void Prepare() {
        // Settings, the settings file and its backup are reset, so each press starts from defaults
        // and Effects only sees a file the press itself wrote.
        test::ResetSettingsToDefaults();
        std::remove("Morvane.json");
        std::remove("Morvane.json.bak");
        ForgetPlugins();
        // Deadlines of 0 let a press through at any clock time of 0 or later.
        gSyncNextTime = gTooltipActionNextTime = gBuySellNextClick = 0;
        // Pending is set so that command 90 pushes its bound key 0x41 to BH, where it appears as
        // 65.
        gCommand90KeysPending = 1;
        PlayerDataOf(player_)->meterDisplaySwitch = 0;
        // Host state under which every command runs: no host menu up (FADA4 0), 113A68 clear, the
        // store button on (1197A8 1), and key input mode 1.
        HostVariable<int32_t>(D2CLIENT_OffFADA4) = 0;
        HostVariable<int32_t>(D2CLIENT_Off113A68) = 0;
        HostVariable<int32_t>(D2CLIENT_Off1197A8) = 1;
        SetNpcId(kNpcId);
        HostVariable<int32_t>(D2CLIENT_KeyInputMode) = 1;
        // Each present plug-in starts with options 3, 7, 8 and 9 at 0, and option 6 at 2 for BH
        // and 1 for D2GL. That sets up the expected toggles: BH option 9 goes from 0 to 1, BH's
        // notify level 2 goes to 0, and D2GL option 6 goes from 1 to 0.
        for (const char* module : presentPlugins_) {
            for (int32_t option : {3, 7, 8, 9}) world().plugins().SetOption(module, option, 0);
            world().plugins().SetOption(module, 6, module == std::string("BH.dll") ? 2 : 1);
        }
        // Cleared last, so nothing the setup above did counts as an effect of the press.
        world().plugins().ClearCalls();
        world().client().Clear();
        host_.clear();
    }

    void SetNpcId(uint32_t id) { std::memcpy(reinterpret_cast<void*>(*D2CLIENT_NpcUnitId()), &id, sizeof id); }

    // Adds BH and D2GL (as glide3x.dll) and records their module names, which Prepare uses to
    // reset their options.
    void AddPlugins() {
        world().plugins().AddBh();
        world().plugins().AddD2gl("glide3x.dll");
        presentPlugins_ = {"BH.dll", "glide3x.dll"};
    }

    // Everything a press did: plug-in calls (the ready questions left out),
    // host routines, messages sent, lines printed, sounds, switches saved to
    // the settings file.
    std::vector<std::string> Effects() {
        // Lines are grouped by source: plug-in calls, host routines, sends, printed lines, sounds,
        // then saved switches. Expected lists therefore follow this order, not the order of the
        // calls.
        std::vector<std::string> lines;
        for (const PluginCall& call : world().plugins().calls())
            if (call.name != "BHIsReady" && call.name != "d2glIsReady") lines.push_back(call.Line());
        lines.insert(lines.end(), host_.begin(), host_.end());
        for (const ClientMessage& sent : world().client().sent())
            lines.push_back(std::string(sent.via == ClientMessage::SendToServer ? "SendToServer " : "SendPacket ") +
                            Hex(sent.bytes()));
        for (const DrawCall& printed : world().client().DrawsOf(DrawCall::PrintedMessage))
            lines.push_back("print " + std::to_string(printed.colour) + " " + std::string(printed.text()));
        for (const SoundCall& sound : world().client().sounds())
            lines.push_back("sound " + std::to_string(sound.sound) + (sound.unit ? " unit" : ""));
        // A switch appears only when the file exists and holds it as true, so a switch saved as
        // false adds no line.
        if (test::SettingsFolder::Exists("Morvane.json"))
            for (const char* key : {"quick_cast", "skill_bar", "dps", "buff_timers"})
                if (test::SettingsFolder::Value("Morvane.json", "/mrvn_game_settings", key) == true)
                    lines.push_back(std::string("saved ") + key);
        return lines;
    }

    // Presses the command's key through the key-down dispatch; whether the
    // dispatch ran a handler.
    bool Press(int32_t command) {
        // Every binding is cleared, so only this command answers to key A.
        UnbindAll();
        Bind(command, kPrimarySlot, kKeyA);
        // A zeroed 0x20-byte record serves as the game message; the dispatch sets handled to 1
        // when a handler ran.
        uint8_t bytes[0x20] = {};
        auto* message = reinterpret_cast<GameMessage*>(bytes);
        message->key = kKeyA;
        MrvnEdge_DispatchCommandKeyDown(message);
        return message->handled == 1;
    }

    // Every hotkey command pressed in input mode 1 (each runs) and in mode 2
    // (only the flag-1 rows run), from the same state.
    void PressEveryCommand(bool present);

    test::SettingsFolder settings_;
    Unit* player_ = nullptr;
    Unit* npc_ = nullptr;
    Unit* hovered_ = nullptr;
    int32_t menuBusyAnswer_ = 0;
    int32_t be350Answer_ = 0;
    StandIn* menuBusy_ = nullptr;
    std::vector<const char*> presentPlugins_;
    std::vector<std::string> host_;
};

using Lines = std::vector<std::string>;

// flag mirrors the command table's flag; only rows with 1 run in key input mode 2.
struct CommandCase {
    int32_t command;
    int32_t flag;
    Lines present;   // with BH.dll and glide3x.dll in the process
    Lines absent;    // with neither
};

// 18 listed rows (56 to 73), 13 generated rows (74 to 86) and 6 more (87 to 92) make up the 37
// commands that PressEveryCommand checks.
std::vector<CommandCase> CommandCases() {
    std::vector<CommandCase> cases = {
        {56, 0, {"Off45980", "OffBE350 0 1"}, {"Off45980", "OffBE350 0 1"}},
        {57, 1, {"glide3x.dll d2glToggleInterface"}, {"print 1 Screen needs D2GL"}},
        {58,
         1,
         {"glide3x.dll _d2glConfigQueryImpl@4 6", "glide3x.dll _d2glConfigSetImpl@8 6 0"},
         {"print 1 Quantity needs D2GL"}},
        {59, 0, {"saved quick_cast"}, {"saved quick_cast"}},
        {60, 0, {"saved skill_bar"}, {"saved skill_bar"}},
        {61,
         1,
         {"SendPacket 5c 01 00 00 00 01 00 00 00", "saved dps"},
         {"SendPacket 5c 01 00 00 00 01 00 00 00", "saved dps"}},
        {62, 0, {"saved buff_timers"}, {"saved buff_timers"}},
        {63, 0, {"BH.dll _BHGetConfig@4 9", "BH.dll _BHSetConfig@8 9 1"}, {}},
        {64, 0, {"BH.dll BHShowPlayersGear"}, {}},
        {65, 0, {"SendToServer 14 00 00 3a 73 79 6e 63 00 00 00"}, {"SendToServer 14 00 00 3a 73 79 6e 63 00 00 00"}},
        {66, 1, {"BH.dll _BHInteract@4 1"}, {}},
        {67, 1, {"BH.dll _BHInteract@4 2"}, {}},
        {68, 1, {"BH.dll _BHInteract@4 0"}, {}},
        {69, 1, {"BH.dll _BHGetConfig@4 7", "BH.dll _BHSetConfig@8 7 1"}, {}},
        {70, 1, {"BH.dll _BHGetConfig@4 8", "BH.dll _BHSetConfig@8 8 1"}, {}},
        {71, 1, {"BH.dll _BHInteract@4 10"}, {}},
        {72, 1, {"BH.dll _BHInteract@4 11"}, {}},
        {73, 1, {"BH.dll _BHInteract@4 12"}, {}},
    };
    // Commands 74 to 86 set BH option 4 to their offset from 74, so 74 sends 0 and 86 sends 12.
    // Without BH they do nothing.
    for (int32_t id = 74; id <= 86; ++id)
        cases.push_back({id, 1, {"BH.dll _BHSetConfig@8 4 " + std::to_string(id - 74)}, {}});
    // The store refresh looks up the NPC, sends 57 with its id and plays sound 1, with or without
    // the plug-ins.
    const Lines store = {"Off460A0 npc", "SendPacket 57 91 00 00 00", "sound 1"};
    const std::vector<CommandCase> rest = {
        {87, 1, {"BH.dll _BHGetConfig@4 3", "BH.dll _BHSetConfig@8 3 1"}, {}},
        {88, 1, {"Off8CB90"}, {"Off8CB90"}},
        {89, 1, store, store},
        {90, 1, {"BH.dll _BHSetConfig@8 13 65"}, {}},
        {91, 1, {"glide3x.dll d2glCopyTooltipScreenShot"}, {"print 1 Shot needs D2GL"}},
        {92, 1, {"BH.dll _BHGetConfig@4 6", "BH.dll _BHSetConfig@8 6 0", "print 4 Notify 0"}, {}},
    };
    cases.insert(cases.end(), rest.begin(), rest.end());
    return cases;
}

void Hotkeys::PressEveryCommand(bool present) {
    const std::vector<CommandCase> cases = CommandCases();
    // Checked before any row, so a change to the list shows up as a count mismatch and stops here.
    ASSERT_EQ(cases.size(), 37u);
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "command " << c.command);
        const Lines& expected = present ? c.present : c.absent;
        // The test's flag column must match the real table, or the mode-2 expectations would check
        // the wrong rows.
        EXPECT_EQ(gCommandTable[c.command].flag, c.flag);
        // Prepare runs before each press, so toggles such as quick_cast start off in both modes
        // rather than flipping back on the second press.
        Prepare();
        EXPECT_TRUE(Press(c.command));
        EXPECT_EQ(Effects(), expected);

        Prepare();
        HostVariable<int32_t>(D2CLIENT_KeyInputMode) = 2;
        // In mode 2 a flag-0 command is neither handled nor leaves any effect.
        EXPECT_EQ(Press(c.command), c.flag == 1) << "input mode 2";
        EXPECT_EQ(Effects(), c.flag == 1 ? expected : Lines{}) << "input mode 2";
    }
}

TEST_F(Hotkeys, EveryCommandWithThePluginsPresent) {
    AddPlugins();
    PressEveryCommand(true);
}

TEST_F(Hotkeys, EveryCommandWithThePluginsAbsent) { PressEveryCommand(false); }

TEST_F(Hotkeys, SettingSwitchesFlipBothWays) {
    // The first press turns quick_cast on and saves it; the second turns it off. The file then
    // holds false, which Effects would not list.
    EXPECT_TRUE(Press(59));
    EXPECT_EQ(gSettings.mod.quick_cast.value, 1);
    EXPECT_TRUE(Press(59));
    EXPECT_EQ(gSettings.mod.quick_cast.value, 0);
    EXPECT_EQ(test::SettingsFolder::Value("Morvane.json", "/mrvn_game_settings", "quick_cast"), false);
}

// ---- command 56 -----------------------------------------------------------------------

TEST_F(Hotkeys, OptionsMenuOpensOnlyWhenTheHostAllowsIt) {
    struct Case {
        const char* what;
        int32_t fada4, busy, a68, be350;
        Lines host;
        bool opened;
    };
    // A FADA4 of 1 stops before any host call. Otherwise Off45980 is asked first, and a busy
    // answer stops there. A nonzero 113A68 or a FADA4 of 2 also stops without opening the page;
    // FADA4 2 first closes the menu with Off656B0 1. Last, a nonzero BE350 refuses the page.
    const Case cases[] = {
        {"the host's menu is up", 1, 0, 0, 0, {}, false},
        {"the host is busy", 0, 1, 0, 0, {"Off45980"}, false},
        {"host flag 113A68", 0, 0, 5, 0, {"Off45980"}, false},
        {"another menu state closes it", 2, 0, 0, 0, {"Off45980", "Off656B0 1"}, false},
        {"another menu state, the host busy", 2, 1, 0, 0, {"Off45980"}, false},
        {"the host refuses the page", 0, 0, 0, 1, {"Off45980", "OffBE350 0 1"}, false},
        {"opens", 0, 0, 0, 0, {"Off45980", "OffBE350 0 1"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare();
        HostVariable<int32_t>(D2CLIENT_OffFADA4) = c.fada4;
        HostVariable<int32_t>(D2CLIENT_Off113A68) = c.a68;
        menuBusyAnswer_ = c.busy;
        be350Answer_ = c.be350;
        // The entries are cleared so the check below shows whether this call installed page 0.
        HostVariable<MenuItem*>(D2CLIENT_OptionsMenuEntries) = nullptr;
        HotkeyOpenOptionsMenu();
        EXPECT_EQ(host_, c.host);
        EXPECT_EQ(HostVariable<MenuItem*>(D2CLIENT_OptionsMenuEntries) == OptionsMenuPage(0, false).entries, c.opened);
    }
}

// ---- throttles, driven by the simulated clock ------------------------------------------

TEST_F(Hotkeys, SyncIsSentAtMostOncePerSecond) {
    const std::vector<uint8_t> sync = {0x14, 0, 0, ':', 's', 'y', 'n', 'c', 0, 0, 0};
    struct Step {
        uint64_t now;
        bool sends;
    };
    // A send at 5000 blocks until 6000. The send at 6000 then blocks a second press at 6000 and
    // one at 6999, and 7500 is past 7000, so it sends.
    const Step steps[] = {{5000, true}, {5999, false}, {6000, true}, {6000, false}, {6999, false}, {7500, true}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.now);
        world().client().Clear();
        sim::SetTime(1700000000, step.now);
        HotkeySendSync();
        EXPECT_EQ(world().client().SentBytes(),
                  step.sends ? std::vector<std::vector<uint8_t>>{sync} : std::vector<std::vector<uint8_t>>{});
    }
}

TEST_F(Hotkeys, TooltipActionNeedsNoHoveredItemAnd275Milliseconds) {
    Unit* item = world().client().AddUnit(kUnitItem, 3);
    struct Step {
        uint64_t now;
        Unit* hovered;
        bool acts;
    };
    // An item under the cursor refuses the action without moving the deadline. 1000 acts and sets
    // 1275; 1274 is too early; 1275 with an item refuses; 1275 without an item acts and sets 1550,
    // which acts again.
    const Step steps[] = {
        {1000, item, false}, {1000, nullptr, true}, {1274, nullptr, false},
        {1275, item, false}, {1275, nullptr, true}, {1550, nullptr, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.now);
        host_.clear();
        hovered_ = step.hovered;
        sim::SetTime(1700000000, step.now);
        HotkeyTooltipAction();
        EXPECT_EQ(host_, step.acts ? Lines{"Off8CB90"} : Lines{});
    }
}

TEST_F(Hotkeys, StoreRefreshOnlyForATradingNpcWithTheStoreButton) {
    // Room 150 serves as the map level and room 2 does not; the kNpcId unit is never placed in a
    // room.
    Room* mapRoom = world().AddRoom(150);
    Room* otherRoom = world().AddRoom(2);
    // Class 147 is refused only in the map room; class 148 in that room and class 147 elsewhere
    // are both served.
    Unit* gambler = world().client().AddUnit(kUnitMonster, 147, 0x92);
    Unit* townGambler = world().client().AddUnit(kUnitMonster, 147, 0x93);
    Unit* mapVendor = world().client().AddUnit(kUnitMonster, 148, 0x94);
    world().Place(gambler, mapRoom, 10, 10);
    world().Place(townGambler, otherRoom, 10, 10);
    world().Place(mapVendor, mapRoom, 10, 10);
    struct Case {
        const char* what;
        uint32_t npc;
        int32_t storeFlag;
        uint64_t nextClick;
        bool refreshes;
    };
    const Case cases[] = {
        {"no such NPC", 0x99, 1, 0, false},
        {"store button off", kNpcId, 0, 0, false},
        {"within 275 ms of the last", kNpcId, 1, 1001, false},
        {"the map gambler", 0x92, 1, 0, false},
        {"class 147 outside a map level", 0x93, 1, 0, true},
        {"another NPC in a map level", 0x94, 1, 0, true},
        {"the time reached", kNpcId, 1, 1000, true},
    };
    // The clock stays at 1000, so a deadline of 1001 refuses and a deadline of 1000 passes.
    sim::SetTime(1700000000, 1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare();
        // 0x99 matches no unit, so there is nothing to refresh.
        SetNpcId(c.npc);
        HostVariable<int32_t>(D2CLIENT_Off1197A8) = c.storeFlag;
        gBuySellNextClick = c.nextClick;
        HotkeyStoreRefresh();
        // A refused refresh must leave the deadline as it was.
        if (!c.refreshes) {
            EXPECT_EQ(Effects(), Lines{});
            EXPECT_EQ(gBuySellNextClick, c.nextClick);
            continue;
        }
        char id[4];
        // The ids here are below 0x100, so two hex digits fit the four-byte buffer and match the
        // packet's first id byte.
        std::snprintf(id, sizeof id, "%02x", c.npc);
        const std::string target = c.npc == kNpcId ? "Off460A0 npc" : "Off460A0 ?";
        EXPECT_EQ(Effects(), (Lines{target, std::string("SendPacket 57 ") + id + " 00 00 00", "sound 1"}));
        // A refresh at 1000 sets the next allowed click 275 ms later.
        EXPECT_EQ(gBuySellNextClick, 1275u);
    }
}

// ---- command 90 and 92 ------------------------------------------------------------------

TEST_F(Hotkeys, Command90KeysGoToBhOnceAfterAnAccept) {
    // Only BH is added, because the pushed keys go to it.
    world().plugins().AddBh();
    struct Case {
        const char* what;
        int32_t pending;
        uint16_t primary, secondary;
        Lines calls;
    };
    // Key codes reach BH in decimal: 0x41 as 65, 0x42 as 66, 0x104 as 260. The primary key goes to
    // option 13 and the secondary to option 14, and an unbound slot is skipped.
    const Case cases[] = {
        {"nothing pending", 0, 0x41, 0x42, {}},
        {"both keys", 1, 0x41, 0x42, {"BH.dll _BHSetConfig@8 13 65", "BH.dll _BHSetConfig@8 14 66"}},
        {"primary unbound", 1, kUnboundKey, 0x42, {"BH.dll _BHSetConfig@8 14 66"}},
        {"secondary unbound", 1, 0x104, kUnboundKey, {"BH.dll _BHSetConfig@8 13 260"}},
        {"neither bound", 1, kUnboundKey, kUnboundKey, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare();
        gCommand90KeysPending = c.pending;
        Bind(90, kPrimarySlot, c.primary);
        Bind(90, kSecondarySlot, c.secondary);
        HotkeyPushCommand90Keys();
        EXPECT_EQ(Effects(), c.calls);
        // Pending is cleared after the call, even when no key was bound.
        EXPECT_EQ(gCommand90KeysPending, 0);
        world().plugins().ClearCalls();
        // A second call, with pending now 0, must push nothing.
        HotkeyPushCommand90Keys();
        EXPECT_EQ(Effects(), Lines{}) << "consumed once";
    }
}

TEST_F(Hotkeys, NotifyLevelCyclesThroughThreeLevels) {
    world().plugins().AddBh();
    world().plugins().SetOption("BH.dll", 6, 0);
    // Starting from 0, the cycle reads 1, 2, 0, 1, and each step prints its Notify text in colour
    // 4.
    for (int32_t expected : {1, 2, 0, 1}) {
        world().client().Clear();
        HotkeyCycleBhNotifyLevel();
        EXPECT_EQ(world().plugins().Option("BH.dll", 6), expected);
        const auto printed = world().client().DrawsOf(DrawCall::PrintedMessage);
        ASSERT_EQ(printed.size(), 1u);
        EXPECT_EQ(printed[0].text(), "Notify " + std::to_string(expected));
        EXPECT_EQ(printed[0].colour, 4);
    }
    // Whatever BH answers, the next level is the one after it.
    world().plugins().SetOption("BH.dll", 6, INT32_MAX);
    HotkeyCycleBhNotifyLevel();
    // Here INT32_MAX plus one wraps to INT32_MIN, rather than being brought back into 0 to 2.
    EXPECT_EQ(world().plugins().Option("BH.dll", 6), INT32_MIN);
}

// ---- the D2GL notice --------------------------------------------------------------------

TEST_F(Hotkeys, NoticeSubstitutesOnlyOnePlaceholder) {
    struct Case {
        std::u16string text;
        std::string printed;
    };
    // One %s or %ls is filled in. Text with any other %, a doubled %% included, is printed
    // unchanged, and so is a lone trailing %. The printed line stops at 199 characters: 250 x's
    // print as 199, 190 x's plus Screen! fit whole at 197, and 195 x's keep only Scre.
    const Case cases[] = {
        {u"%s is not loaded", "Screen is not loaded"},
        {u"D2GL missing: %ls", "D2GL missing: Screen"},
        {u"no placeholder", "no placeholder"},
        {u"%d needs %s", "%d needs %s"},
        {u"%s%n", "%s%n"},
        {u"%s and %s", "%s and %s"},
        {u"100%% %s", "100%% %s"},
        {u"trailing %", "trailing %"},
        {u"", ""},
        {std::u16string(250, u'x') + u"%s", std::string(199, 'x')},
        {std::u16string(190, u'x') + u"%s!", std::string(190, 'x') + "Screen!"},
        {std::u16string(195, u'x') + u"%s!", std::string(195, 'x') + "Scre"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printed);
        world().SetKeyString("D2GLNotLoaded", c.text);
        world().client().Clear();
        ShowD2glNotLoaded(u"Screen");
        const auto printed = world().client().DrawsOf(DrawCall::PrintedMessage);
        ASSERT_EQ(printed.size(), 1u);
        EXPECT_EQ(printed[0].text(), c.printed);
        EXPECT_EQ(printed[0].colour, 1);
    }
}

// ---- from host code ------------------------------------------------------------------

// Host code calls a hotkey through the mouse handler variable the bindings
// filled, and the key-down handler word of the in-game message table with a
// message record; the caller's stack and registers come back as they were.
TEST_F(Hotkeys, HostCodeRunsHotkeysThroughItsHandlerVariableAndMessageTable) {
    LoadGameModules();
    ASSERT_EQ(ApplyPatchTable(), 1);
    UnbindAll();
    // The middle button triggers command 88 (the tooltip action, which reaches Off8CB90), and key
    // 0x53 in the secondary slot triggers command 65 (sync).
    Bind(88, kPrimarySlot, kMiddleButtonKey);
    Bind(65, kSecondarySlot, 0x53);
    // Rebuilt after the bindings, so the host's middle-button handler variable leads to the
    // hotkey.
    RebuildMouseKeyHandlers();
    // A clock of 9000 is past the deadlines that Prepare zeroed, so both commands act.
    sim::SetTime(1700000000, 9000);

    uint8_t record[0x20] = {};
    auto* message = reinterpret_cast<GameMessage*>(record);
    message->key = 0x53;
    // Host code reaches key-down through the word at D2Client + 0xF51C4; the caller below calls
    // through it with the message record.
    const uint8_t* keyDownWord = static_cast<uint8_t*>(gModuleTable[kD2Client].handle) + 0xF51C4;

    CallerPage page;
    struct Case {
        const char* what;
        const uint8_t* code;
        Lines effects;
    };
    const Case cases[] = {
        {"middle button",
         page.CallerThrough({}, reinterpret_cast<const void*>(*D2CLIENT_MiddleButtonDownHandler())),
         {"Off8CB90"}},
        {"key down",
         page.CallerThrough({ToWord(message)}, keyDownWord),
         {"SendToServer 14 00 00 3a 73 79 6e 63 00 00 00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host_.clear();
        world().client().Clear();
        // Callee-saved registers get marked values, and each must come back unchanged.
        const sim::Regs in{.ebx = 0xB1, .edi = 0xD1, .ebp = 0xE1};
        const sim::CallOutcome out = sim::CallWithRegisters(c.code, in, {}, 4);
        EXPECT_EQ(out.regs.esi, 0u) << "the caller's stack is not balanced";
        EXPECT_EQ(out.regs.ebx, in.ebx);
        EXPECT_EQ(out.regs.edi, in.edi);
        EXPECT_EQ(out.regs.ebp, in.ebp);
        EXPECT_EQ(Effects(), c.effects);
    }
    // The key-down case marked the shared record as handled.
    EXPECT_EQ(message->handled, 1);
}

// A command that throws (here the host routine it reaches) stops at its entry
// row's edge by either way host code enters it: the caller's stack and
// registers come back as they were, the key still counts as handled, and the
// command's name is logged once however often it fails.
TEST_F(Hotkeys, ACommandThatThrowsStopsAtItsEdgeByEitherWayIn) {
    LoadGameModules();
    ASSERT_EQ(ApplyPatchTable(), 1);
    UnbindAll();
    // Both ways in reach command 88, whose host routine now throws.
    Bind(88, kPrimarySlot, kMiddleButtonKey);
    Bind(88, kSecondarySlot, 0x53);
    RebuildMouseKeyHandlers();
    int thrown = 0;
    MRVN_STAND_IN(world(), D2CLIENT_Off8CB90, [&thrown] {
        ++thrown;
        throw std::runtime_error("the routine failed");
    });
    uint8_t record[0x20] = {};
    auto* message = reinterpret_cast<GameMessage*>(record);
    message->key = 0x53;
    const uint8_t* keyDownWord = static_cast<uint8_t*>(gModuleTable[kD2Client].handle) + 0xF51C4;

    CallerPage page;
    const uint8_t* callers[] = {
        page.CallerThrough({}, reinterpret_cast<const void*>(*D2CLIENT_MiddleButtonDownHandler())),
        page.CallerThrough({ToWord(message)}, keyDownWord),
    };
    // The capture starts before both calls, so it sees every line they log.
    test::LogCapture capture;
    for (const uint8_t* code : callers) {
        const sim::Regs in{.ebx = 0xB1, .edi = 0xD1, .ebp = 0xE1};
        const sim::CallOutcome out = sim::CallWithRegisters(code, in, {}, 4);
        EXPECT_EQ(out.regs.esi, 0u) << "the caller's stack is not balanced";
        EXPECT_EQ(out.regs.ebx, in.ebx);
        EXPECT_EQ(out.regs.edi, in.edi);
        EXPECT_EQ(out.regs.ebp, in.ebp);
    }
    EXPECT_EQ(thrown, 2) << "both ways reached the command";
    EXPECT_EQ(message->handled, 1);
    // One line in all, under command 88's handler name, though the routine threw twice.
    EXPECT_EQ(capture.Text(),
              "error|HotkeyTooltipAction: the hook failed; the host gets its fallback (later failures are not "
              "logged)\n");
}

// The command table holds each own command's edge: a command that throws (at
// the first host routine it reaches) is logged once by its own name, and the
// key dispatch of the host's message table goes on with the key handled.
TEST_F(Hotkeys, EachOwnCommandThatThrowsIsLoggedByItsNameThroughTheKeyDispatch) {
    LoadGameModules();
    ASSERT_EQ(ApplyPatchTable(), 1);
    int thrown = 0;
    const auto fail = [&thrown] {
        ++thrown;
        throw std::runtime_error("the routine failed");
    };
    // All three throw through the same counter, so the count shows that each press reached one of
    // them.
    MRVN_STAND_IN(world(), D2CLIENT_Off90F60, [&fail] { fail(); });
    MRVN_STAND_IN(world(), D2LANG_GetStringByKey, [&fail](const char*) -> const char16_t* {
        fail();
        return nullptr;
    });
    MRVN_STAND_IN(world(), D2NET_SendToServer, [&fail](uint32_t, int32_t, const uint8_t*) {
        fail();
        return 0;
    });
    struct Case {
        int32_t command;
        const char* name;   // what its edge logs
    };
    const Case cases[] = {
        {44, "HotkeyCommand44"},             // the host routine it jumps to
        {57, "HotkeyToggleD2glInterface"},   // D2GL absent: the notice's text
        {65, "HotkeySendSync"},              // the send
    };
    const uint8_t* keyDownWord = static_cast<uint8_t*>(gModuleTable[kD2Client].handle) + 0xF51C4;
    test::LogCapture capture;
    std::string expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnbindAll();
        Bind(c.command, kPrimarySlot, kKeyA);
        for (int press = 1; press <= 2; ++press) {   // logged once however often it fails
            // Sync's deadline is reset before each press, so the second press reaches the send
            // again instead of being throttled.
            gSyncNextTime = 0;
            uint8_t record[0x20] = {};
            auto* message = reinterpret_cast<GameMessage*>(record);
            message->key = kKeyA;
            CallerPage page;
            const sim::Regs in{.ebx = 0xB1, .edi = 0xD1, .ebp = 0xE1};
            const int before = thrown;
            const sim::CallOutcome out =
                sim::CallWithRegisters(page.CallerThrough({ToWord(message)}, keyDownWord), in, {}, 4);
            EXPECT_EQ(thrown, before + 1) << "the press reached the failing routine";
            EXPECT_EQ(out.regs.esi, 0u) << "the caller's stack is not balanced";
            EXPECT_EQ(out.regs.ebx, in.ebx);
            EXPECT_EQ(out.regs.ebp, in.ebp);
            EXPECT_EQ(message->handled, 1);
        }
        // One expected line per command, though each command is pressed twice.
        expected += std::string("error|") + c.name +
                    ": the hook failed; the host gets its fallback (later failures are not logged)\n";
    }
    // The lines come in command order: 44, 57, 65.
    EXPECT_EQ(capture.Text(), expected);
}

}   // namespace
}   // namespace mrvn::testing
