// The client's chapters, each checked as the player sees it (the draw log,
// the printed lines) and as the server gets it (the bytes); see GameScenario.h.
#include <cstring>
#include <string>
#include <vector>

#include "morvane/binding/HostWord.h"
#include "morvane/client/CommandTable.h"
#include "morvane/client/KeyBindings.h"
#include "morvane/client/WindowProc.h"
#include "morvane/core/Settings.h"
#include "morvane/shared/ClientState.h"
#include "tests/morvane/scenario/GameScenario.h"
#include "tests/morvane/support/SimClient.h"

namespace mrvn::testing {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes PickUp(const Unit* item) {
    const auto id = static_cast<uint32_t>(item->unitId);
    return {0x16,
            4,
            0,
            0,
            0,
            static_cast<uint8_t>(id),
            static_cast<uint8_t>(id >> 8),
            static_cast<uint8_t>(id >> 16),
            static_cast<uint8_t>(id >> 24),
            0,
            0,
            0,
            0};
}

// A table of key bindings, record by record as the file holds them.
std::vector<std::string> Records(const KeyBindingTable& table) {
    std::vector<std::string> records;
    for (const KeyBinding& record : table)
        records.push_back(std::to_string(record.command) + " slot " + std::to_string(record.slot) + " key " +
                          std::to_string(record.key));
    return records;
}

// Every tab asks for its page (1-based) once it is not the page shown; the
// tenth tab's page shown and the strip past it ask nothing; the wheel asks
// for the next page up to the tenth and back down to the first, and nothing
// past either end or for a turn of 0. The strip drawn on the tenth page:
// nine tabs, the ninth one pixel further right, then the tenth highlighted.
TEST_F(GameScenario, Chapter4_EveryTabAndTheWheelBothWays) {
    PlayEveryStashTab();
    std::vector<Bytes> expected;
    for (uint8_t page = 1; page <= 10; ++page) expected.push_back({0x55, page});
    expected.push_back({});   // the tenth tab again
    expected.push_back({});   // the strip's last pixel
    expected.push_back({});   // up past the tenth page
    for (uint8_t page = 9; page >= 1; --page) expected.push_back({0x55, page});
    expected.push_back({});   // down past the first
    expected.push_back({});   // a turn of 0
    EXPECT_EQ(tabClicks_, expected);
    EXPECT_EQ(gCurrentStashPage, 0);
    EXPECT_EQ(lastStrip_,
              (std::vector<std::string>{"frame 0 @(14,106) m5", "frame 2 @(43,106) m5", "frame 4 @(72,106) m5",
                                        "frame 6 @(101,106) m5", "frame 8 @(130,106) m5", "frame 10 @(159,106) m5",
                                        "frame 12 @(188,106) m5", "frame 14 @(217,106) m5", "frame 16 @(247,106) m5",
                                        "frame 19 @(276,106) m5"}));
}

// The fight's timer (250 frames) as the hero's client draws it with the
// mouse over it: the icon, the shade growing from the top by 24 pixels over
// the whole time, the seconds left; counted down once a tick, never below 1.
TEST_F(GameScenario, Chapter2_TheTimerCountsDownFrameByFrame) {
    PlayBuffCountdown();
    const std::string icon = "frame 210 @(116,548) m5 | fill (116,524)-(140,";
    EXPECT_EQ(countdown_, (std::vector<std::string>{
                              "0: " + icon + "525) c15 m2 | 10 @(123,548) f0 c4",
                              "1: " + icon + "525) c15 m2 | 9 @(125,548) f0 c4",
                              "11: " + icon + "526) c15 m2 | 9 @(125,548) f0 c4",
                              "25: " + icon + "527) c15 m2 | 9 @(125,548) f0 c4",
                              "26: " + icon + "527) c15 m2 | 8 @(125,548) f0 c4",
                              "249: " + icon + "548) c15 m2 | 0 @(125,548) f0 c4",
                              "260: " + icon + "548) c15 m2 | 0 @(125,548) f0 c4",
                          }));
}

// Tick by tick one pile in reach is asked for (3 and the truncated sqrt(10)
// are in reach, 4 is not); gold a player dropped and a ring are never; a
// step closer brings the last pile in.
TEST_F(GameScenario, Chapter8_GoldAroundThePlayerIsPickedUpPileByPile) {
    PlayGold();
    ASSERT_EQ(piles_.size(), 6u);
    EXPECT_EQ(pickUps_,
              (std::vector<std::vector<Bytes>>{
                  {PickUp(piles_[2])}, {PickUp(piles_[1])}, {PickUp(piles_[0])}, {}, {PickUp(piles_[3])}, {}}));
}

// The character's key file moved command 0 to D and bound five of the mod's
// commands; the host loaded it. A is the host's again, D runs command 0, K
// switches the damage meter off (the server gets it; a held K's repeat does
// nothing), J tells that D2GL is not loaded, L does nothing without BH.
TEST_F(GameScenario, Chapter9_TheKeyFileBindsAndThePlayerPressesKeys) {
    PlayKeys();
    EXPECT_EQ(Records(loadedBindings_), Records(keyFileTable_)) << "every record of the file, in its order";
    EXPECT_EQ(hostCommands_, (std::vector<std::string>{"D: 0"}));
    EXPECT_EQ(keySent_, (std::vector<Bytes>{{0x5C, 1, 0, 0, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(meterSeen_, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(mrvn::test::SettingsFolder::Value("Morvane.json", "/mrvn_game_settings", "dps"), false);
    EXPECT_EQ(keyPrinted_, (std::vector<std::string>{"Screen needs D2GL @1"}));
    EXPECT_TRUE(keyPluginCalls_.empty()) << keyPluginCalls_.front();
}

// Esc opens the menu; the player walks it with the keys to the general page,
// switches the meter on, off (the choice wraps) and on (the server gets each),
// finds the plug-ins' entries selectable, goes back and switches quick cast
// on; on the loot filter's page the keys pass over the entries the filter's
// switch disables; on the sound page Right raises the menu music's slider and
// Left lowers it. Then D2GL's hotkey reaches D2GL, BH's reach BH, and the
// notify level cycles from 2 to 0 by its first key and on to 1 by its second
// (the key file's last record).
TEST_F(GameScenario, Chapter10_TheOptionsMenuChangesSettingsThatReachTheServer) {
    PlayOptionsMenu();
    EXPECT_EQ(menuSelected_,
              (std::vector<std::string>{
                  "ReturnToGame", "Options",      "Previous",     "MRVNOptions",   "Previous",     "GeneralOpt",
                  "SPrevious",    "DPSCounter",   "DPSCounter",   "DPSCounter",    "DPSCounter",   "BeltStatus",
                  "ItemQuant",    "AdvStats",     "AdvStats",     "Previous",      "GeneralOpt",   "QuickCastOptions",
                  "SPrevious",    "QuickCast",    "QuickCast",    "Previous",      "HelpOpt",      "AuraOptions",
                  "LootFilter",   "SPrevious",    "EnableFilter", "ShowItemLevel", "EnableFilter", "Previous",
                  "Previous",     "SoundOptions", "SPrevious",    "Sound",         "Music",        "MenuMusic",
                  "MenuMusic",    "MenuMusic",    "MenuMusic"}));
    // The menu music's slider: 28 is position 7 of 64 over 0..255; Right
    // twice, then Left, each a position of 4.
    EXPECT_EQ(menuMusic_, (std::vector<int32_t>{32, 36, 32}));
    EXPECT_EQ(menuSent_,
              (std::vector<Bytes>{
                  {0x5C, 1, 0, 0, 0, 1, 0, 0, 0}, {0x5C, 1, 0, 0, 0, 0, 0, 0, 0}, {0x5C, 1, 0, 0, 0, 1, 0, 0, 0}}));
    EXPECT_EQ(meterSeen_, (std::vector<int32_t>{1, 0, 1}));
    EXPECT_EQ(mrvn::test::SettingsFolder::Value("Morvane.json", "/mrvn_game_settings", "dps"), true);
    EXPECT_EQ(mrvn::test::SettingsFolder::Value("Morvane.json", "/mrvn_game_settings", "quick_cast"), true);
    EXPECT_EQ(hotkeyPluginCalls_, (std::vector<std::string>{"glide3x.dll d2glToggleInterface",
                                                            "BH.dll _BHGetConfig@4 9", "BH.dll _BHSetConfig@8 9 1",
                                                            "BH.dll _BHGetConfig@4 6", "BH.dll _BHSetConfig@8 6 0",
                                                            "BH.dll _BHGetConfig@4 6", "BH.dll _BHSetConfig@8 6 1"}));
    EXPECT_EQ(menuPrinted_, (std::vector<std::string>{"Notify: off @4", "Notify: some @4"}));
}

// F1 held with quick cast on: the missile is selected on the right hand and
// one cast starts at the mouse; letting go puts the remembered skill back.
TEST_F(GameScenario, Chapter11_AHeldSkillKeyQuickCastsAndTheReleaseRestores) {
    PlayQuickCast();
    EXPECT_EQ(castSent_,
              (std::vector<Bytes>{{0x3C, 42, 0, 0, 0, 0x20, 0x04, 0, 0}, {0x3C, 41, 0, 0, 0, 0x10, 0x04, 0, 0}}));
    ASSERT_EQ(castStarts_.size(), 1u);
    EXPECT_EQ((std::vector<uint32_t>(castStarts_[0].begin() + 1, castStarts_[0].end())),
              (std::vector<uint32_t>{3, 300, 200, 8}));
    EXPECT_LT(castLoopPasses_, 50) << "the loop ended after the release";
    // The release left the host's click state at rest (the right button is up):
    // no cast in progress, no mouse action, no click flag, both drag states 16;
    // the next press casts again.
    EXPECT_EQ(castRest_, (std::vector<int32_t>{0, 0, 0, 16, 16}));
}

// In the map the area's name is the server's modifiers in the host's
// wording, sorted by priority, the two equal resistances on one line of their
// group, the hidden stat left out, then the map's name in the map kind's
// colour; outside a map it is the host's own name. The map levels the mod
// adds take the light of the host's levels they stand for.
TEST_F(GameScenario, Chapter12_AMapShowsItsModifiersAsTheAreaName) {
    PlayMapNotice();
    EXPECT_EQ(areaNames_, (std::vector<std::string>{"\u00FFc3+20% to Fire and Cold Resist\nDamage taken 25%\n+10 to "
                                                    "Strength\n\u00FFc9Ashen Hollow",
                                                    "Cold Plains"}));
    EXPECT_EQ(lightLevels_, (std::vector<std::string>{"74", "1", "8"}));
}

// The same sound twice at once plays once (an attack's or one of no group);
// a second attack sound within a quarter second of the first is quiet,
// another kind of sound is not; after the quarter second the attack plays.
// 200 actions within a quarter second
// send nothing, the 201st one warning to the server, an action after the
// quarter second nothing; each reached the host's routine with its values.
TEST_F(GameScenario, Chapter13_SoundsAreThinnedAndAFastHandIsReported) {
    PlaySoundsAndPace();
    EXPECT_EQ(soundsPlayed_, (std::vector<std::string>{"played 300", "quiet 300", "quiet 301", "played 302",
                                                       "quiet 302", "played 301"}));
    EXPECT_EQ(paceSent_, (std::vector<std::vector<Bytes>>{{}, {{0x5B, 0, 0, 0, 0}}, {}}));
    std::vector<std::vector<uint32_t>> actions;
    for (uint32_t n = 0; n < 202; ++n) actions.push_back(PaceAction(n));
    EXPECT_EQ(paceCalls_, actions) << "every action reached the host's routine with its own values";
}

// The altar's window over the screen's middle: its box, the host's border,
// the title and the subtitle centred, seven columns; UI 10 open with it. In
// the altar's panel, an identified amulet in the slot goes to the host; a
// click within 400 ms, one outside the slot, an amulet corrupted already and
// one a pixel past the slot do not; hovered as type 2, the host's panel takes
// the click. The interaction's end closes the window
// and gives UI 10 back as it was (closed).
TEST_F(GameScenario, Chapter14_TheBloodAltarTakesACorruptedAmulet) {
    PlayBloodAltar();
    ASSERT_EQ(altarFrames_.size(), 2u);
    std::vector<std::string> window{"fill (-121,15)-(921,481) c45 m1", "border (-120,16)-(920,480)",
                                    "Blood Altar @(372,36) f0 c0", "Offer an amulet @(330,52) f0 c0"};
    for (int column = 0; column < 7; ++column)
        window.push_back("Col" + std::to_string(column + 1) + " @(" + std::to_string(-112 + 150 * column) +
                         ",78) f0 c0");
    EXPECT_EQ(altarFrames_[0], window);
    EXPECT_TRUE(altarFrames_[1].empty()) << altarFrames_[1].front();
    EXPECT_EQ(altarUi10_, (std::vector<bool>{true, false}));
    EXPECT_EQ(altarClicks_, (std::vector<std::string>{"took the amulet", "nothing", "nothing", "took the amulet",
                                                      "nothing", "nothing", "host's panel"}));
}

// In the Battle.net chat "/home NAME" stores the home channel and says so;
// "/home" alone joins it; a word that only begins with "/home" is the host's;
// a name of 32 characters is refused, one of 31 stored ("/defaultchannel").
// Every command clears the input. On the create-game screen no server starts
// checked (10 is none); a click checks its server alone and stores it; the
// loot toggle flips, its title's colour with it; leaving takes every control.
TEST_F(GameScenario, Chapter15_TheOnlineScreensKeepTheHomeChannelAndTheServer) {
    PlayOnlineScreens();
    const std::string d31(31, 'd');
    EXPECT_EQ(chatScreen_, (std::vector<std::vector<std::string>>{
                               {"messages \"Home: Emberhall\" 3", "input cleared"},
                               {"join Emberhall", "input cleared"},
                               {"host line"},
                               {"messages \"Too long\" 1", "input cleared"},
                               {"messages \"Home: " + d31 + "\" 3", "input cleared"},
                           }));
    EXPECT_EQ(mrvn::test::SettingsFolder::Value("Morvane.json", "/classic_game_settings/bnet", "default_channel"), d31);
    // The screen after each step: the title, the nine servers at their rows,
    // the loot toggle and its title; checked states and colours as they stand.
    auto state = [](const std::string& step, const std::string& gone, int checked, int loot) {
        std::string line = step + ": [box" + gone + " Servers (631,147)]";
        for (int n = 1; n <= 9; ++n) {
            line += " [button" + gone + " GS" + std::to_string(n) + " (645," + std::to_string(156 + 14 * (n - 1)) + ")";
            if (checked > 0) line += " checked " + std::to_string(n == checked ? 1 : 0);
            line += "]";
        }
        line += " [button" + gone + "  (429,328) checked " + std::to_string(loot) + "]";
        line += " [box" + gone + " Loot (369,331) colour " + std::to_string(loot == 1 ? 4 : 5) + "]";
        return line;
    };
    EXPECT_EQ(createScreen_, (std::vector<std::string>{state("opened (42)", "", 0, 0), state("clicked GS3", "", 3, 0),
                                                       state("clicked GS5", "", 5, 0), state("clicked ", "", 5, 1),
                                                       state("left (99472)", " gone", 5, 1)}));
    EXPECT_EQ(mrvn::test::SettingsFolder::Value("Morvane.json", "/classic_game_settings/bnet", "selected_game_server"),
              5);
    EXPECT_EQ(mrvn::test::SettingsFolder::Value("Morvane.json", "/classic_game_settings/bnet", "loot_alloc"), 1);
}

// The screen shows each command's two keys (the selected cell in colour 3);
// a click on command 0's first key (the row's last pixel line) and G binds G
// there; a click on command 1's second key (the next pixel line, its row's
// first) and a forward turn of the wheel binds the wheel there. Accept
// writes the character's file with both and gives the wheel to command 1's
// routine; in the game G runs command 0 and D, its key before, nothing.
TEST_F(GameScenario, Chapter16_TheControlsScreenRebindsAKeyAndTheWheel) {
    PlayControlsScreen();
    const std::string before = " @(310,142) c3 | C @(500,142) c4 | I @(310,160) c4 | B @(500,160) c4";
    const std::string second = "G @(310,142) c4 | C @(500,142) c4 | I @(310,160) c4 | ";
    EXPECT_EQ(controlsRows_,
              (std::vector<std::string>{"D" + before, "D" + before, "D" + before, "G" + before, "G" + before,
                                        second + "B @(500,160) c3", second + "Wheel Up @(500,160) c3",
                                        second + "Wheel Up @(500,160) c3", second + "Wheel Up @(500,160) c3"}));
    // The file: '%', 0, then the 186 records of the file the game loaded, in
    // their order, with command 0's first key now G and command 1's second
    // the wheel; a record that held either key before lost it (the wheel was
    // command 39's); every other record as it was.
    ASSERT_EQ(acceptedKeyFile_.size(), 2u + sizeof(KeyBindingTable));
    EXPECT_EQ(acceptedKeyFile_[0], '%');
    EXPECT_EQ(acceptedKeyFile_[1], 0);
    KeyBindingTable written{};
    std::memcpy(written.data(), &acceptedKeyFile_[2], sizeof written);
    KeyBindingTable expected = keyFileTable_;
    for (KeyBinding& record : expected)
        if (record.key == 'G' || record.key == kWheelUpKey) record.key = kUnboundKey;
    for (KeyBinding& record : expected) {
        if (record.command == 0 && record.slot == kPrimarySlot) record.key = 'G';
        if (record.command == 1 && record.slot == kSecondarySlot) record.key = kWheelUpKey;
    }
    EXPECT_EQ(Records(written), Records(expected));
    EXPECT_EQ(wheelUpHandler_, HostWord(reinterpret_cast<const void*>(gCommandTable[1].press)));
    EXPECT_EQ(hostCommands_, (std::vector<std::string>{"G: 0"}));
}

}   // namespace
}   // namespace mrvn::testing
