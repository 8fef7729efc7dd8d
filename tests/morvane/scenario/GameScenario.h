// A whole game on the simulated host: the start-up as the DLL runs it (the
// modules, both patch tables, the installers, the settings file in a game
// folder of its own, the window hook and the tick), then a game driven only
// through the host's own entry points: patched call sites run by host caller
// code, the host's function tables as the start-up left them, the game
// window's procedure and the message handler tables of client and server.
//
// Each chapter is one test; a chapter first replays the chapters before it
// (their steps, not their checks), so that every test is a story of its own
// that starts from the state the previous one left.
#pragma once
#include <gtest/gtest.h>

#include <spdlog/spdlog.h>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "simhost/SimHost.h"
#include "tests/morvane/client/KeyTestSupport.h"
#include "tests/morvane/core/SettingsFolder.h"
#include "tests/morvane/scenario/ScenarioWorld.h"
#include "tests/morvane/support/AttackRollHost.h"

namespace mrvn::testing {

// The boss's treasure: what the host's treasure class drops, call by call.
inline constexpr const char* kLootCodes[] = {"axe ", "rin "};

// The skills the hero casts in the fight, each with the do entry its record names.
struct CastSkill {
    const char* kind;
    int32_t skill;
    uint32_t doEntry;
};
inline constexpr CastSkill kFightSkills[] = {
    {"state", 41, 25},   // on the caster and the units in range
    {"missile", 42, 169},
    {"summon", kSummonSkill, 49},
    {"strike", 43, 50},
};

// The DLL's code is the test program's own: the start-up is AttachToGame,
// and the DLL's threads are their bodies, run when a step asks.
class GameScenario : public ScenarioWorld {
protected:
    void SetUp() override;
    void TearDown() override;

    // ---- the chapters' steps -------------------------------------------------
    // The start-up of Morvane.dll, then the bodies of its two threads once each.
    void StartUp() override;
    // One pass of the tick thread.
    void AwaitEntering(size_t before) override;
    // The hero fights two monsters of the field with a skill of each kind the
    // skill tables install: a state, a missile, a summon and a strike; the
    // client takes what the server sent the hero.
    void PlayFight();
    // The party's first player kills an act boss: the host's kill routine's
    // experience call, then the host's death entry of the function table.
    void PlayBossKill();
    // The loot's reservation runs out: the host's event wheel 250 frames on.
    void PlayLootRelease();
    // On the client: the loot goes onto stash page 3, then the pages are
    // switched at the tabs and with the wheel, the server answering each request.
    void PlayStash();
    // The hero's ring is transmuted in the cube at the cube's button; at a
    // vendor the client refreshes the store at its button and the host asks
    // the price of a buy and of a sale.
    void PlayCubeAndVendor();
    // A chat line is printed in the game; the player leaves (the tick leaves
    // the game) and comes back with a new player unit (the tick enters again).
    void PlayLeaveAndReturn();
    // The hero is saved through the host's writer and loaded by its reader
    // into a new player unit, which joins again.
    void PlaySaveAndLoad();

    // ---- the client's chapters (ClientChapters.cpp) ---------------------------------
    // After the stash chapter: every tab clicked in turn, the strip's edge past
    // the tenth, then the wheel up past the last page and down past the first.
    void PlayEveryStashTab();
    // After the fight: the hero's client counts the timer down tick by tick,
    // a frame drawn after each tick with the mouse over the icon.
    void PlayBuffCountdown();
    // After coming back: gold lies around the player at distances about the
    // pick-up reach; tick by tick the client asks for the piles in reach, one
    // a tick, the host removing each; then the player steps closer to the last.
    void PlayGold();
    // The key file of the character binds some of the mod's commands; the
    // host loads it and the player presses keys, first with no plug-in in the
    // process.
    void PlayKeys();
    // With BH and D2GL in the process, Esc opens the options menu; the player
    // walks its pages with the keys, switches the damage meter and quick cast
    // on, and presses the plug-ins' hotkeys afterwards.
    void PlayOptionsMenu();
    // A skill hotkey held with quick cast on: the loop's thread asks, the frame
    // starts the cast, the release puts the remembered skill back.
    void PlayQuickCast();

    // The hero walks into a map: the server tells the client the map's
    // modifiers, and the host shows the area's name (the stat text with the
    // map's name) and asks the light of the map's rooms.
    void PlayMapNotice();
    // In the map the client plays sounds and the player acts fast: the host's
    // sound call and its action call, as the host makes them.
    void PlaySoundsAndPace();

    // A blood altar in the map: the host hands the client the interaction
    // with it, the window shows; the player clicks amulets into the altar's
    // panel; the interaction ends and the window goes.
    void PlayBloodAltar();

    // Out of the game, on the online screens: the player types home-channel
    // commands in the Battle.net chat, then opens the create-game screen,
    // picks a game server and switches loot allocation, and leaves it.
    void PlayOnlineScreens();

    // Back in a game, the player opens the Controls screen from the menu,
    // clicks command 0's key and presses G for it, clicks command 1's second
    // key and turns the wheel for it, accepts, and presses G in the game.
    void PlayControlsScreen();

    // The host's frame, through its patched calls: the view's overlays, the
    // game frame hook and the item screens' buttons.
    void DrawFrame();
    // A click at (x, y) on the stash's strip; the bytes it sent (none: empty),
    // answered by the server's page message when it sent any.
    std::vector<uint8_t> ClickStash(int32_t x);
    std::vector<uint8_t> TurnWheel(int16_t delta);
    // A key pressed and let go through the game window.
    void Press(int key);
    // What the client sent since `from`.
    std::vector<std::vector<uint8_t>> SentSince(size_t from) const;
    // The options menu's host: the page shown fills its values (the entries'
    // load handlers, as the host calls them when it shows a page).
    void ShowMenuPage();

    // One stash switch on the client: the request the window procedure sent is
    // answered with the server's page message; a frame of the item screens is drawn.
    void AnswerStashRequest();
    void DrawItemScreens();
    // One pass of the tick thread.
    void Tick();

    // ---- what the host does around the chapters --------------------------------
    // Host caller code through a word of D2Game's function tables, as the host
    // calls its entries.
    uint32_t CallEntry(uint32_t entry, const std::vector<uint32_t>& stack, sim::Regs in);
    // A skill of the hero through the host's skill do table: the word of
    // `entry`, fastcall (game, unit) with the skill and its level on the stack.
    int32_t Cast(uint32_t entry, int32_t skill, int32_t level);
    // A line the player types in the game's chat, as the host's client sends it.
    void TypeChatLine(Unit* player, const std::string& line);
    // The texts of the chat messages the server sent the player's client since `from`.
    std::vector<std::string> ChatSentTo(Unit* player, size_t from) const;

    std::unique_ptr<mrvn::test::SettingsFolder> folder_;
    KeyFileFolders keyFolders_;   // the save and game folders of the key files
    std::shared_ptr<spdlog::logger> previousLogger_;
    Unit* boss_ = nullptr;
    std::vector<Unit*> monsters_;   // the field's monsters
    std::vector<int32_t> casts_;    // what each skill entry answered
    DamageRecord* hit_ = nullptr;   // the host's hit of the strike's frame
    AttackRollHost roll_;           // the host's answers to the monsters' attack rolls
    struct AiTurn {
        Unit* monster;
        MonsterAiContext* context;
    };
    std::vector<AiTurn> aiTurns_;   // the host's AI row function, as it was reached
    std::vector<MonsterAiContext*> aiContexts_;
    std::vector<uint32_t> strikes_;               // the monster's attack rolls, then the block roll
    std::vector<std::vector<uint8_t>> heroSaw_;   // what the server sent the hero's client in the fight
    std::vector<Unit*> loot_;
    std::vector<std::string> bossKillsReply_;   // the chat's answer to the hero's question
    std::array<uint8_t, 12> death_{};

    uint32_t tickCounter_ = 0;

    // The client's side of the stash.
    std::vector<Unit*> stashed_;   // the client's copies of the loot
    std::vector<std::vector<uint8_t>> pageRequests_, pageAnswers_;
    std::vector<int32_t> tabsDrawn_;   // the highlighted tab of each frame drawn

    // The cube and the vendor.
    Unit* amulet_ = nullptr;                          // what the cube made
    std::vector<Unit*> cubeRemoved_;                  // what the host's item removal took
    Unit* vendor_ = nullptr;                          // the vendor on the server
    std::vector<std::string> store_;                  // the host's store steps after the refresh request
    std::vector<std::vector<uint8_t>> refreshSent_;   // what the client sent on the refresh button
    uint32_t buyPrice_ = 0, sellPrice_ = 0;

    // The save and the new game.
    std::vector<uint8_t> savedImage_;
    uint32_t savedSize_ = 0, saveResult_ = 0, loadResult_ = 0;
    Unit* loaded_ = nullptr;

    // Leaving and coming back.
    std::vector<int32_t> inGame_;         // gInGame after each step: in, left, back
    std::vector<int32_t> buffTimers_;     // the client's buff timers before and after leaving
    std::vector<std::string> replayed_;   // what the client printed on coming back
    std::vector<std::vector<uint8_t>> returnSent_;
    std::vector<std::string> imagesLoaded_;   // every image the client loaded, through the re-join's stash

    // Every tab and the wheel.
    std::vector<std::vector<uint8_t>> tabClicks_;   // per click or turn: what was sent
    std::vector<std::string> lastStrip_;            // the strip drawn at the last page
    // The countdown: per checkpoint, the icon's drawing.
    std::vector<std::string> countdown_;
    // The gold: per step, the pick-up requests sent.
    std::vector<std::vector<std::vector<uint8_t>>> pickUps_;
    std::vector<Unit*> piles_;   // at 2, 3, 3.16 and 4 from the player, a dropped one, a ring
    // The keys and the menu.
    KeyBindingTable keyFileTable_{};          // the records of the character's key file, as written
    KeyBindingTable loadedBindings_{};        // the game's bindings after the host loaded the file
    std::vector<std::string> hostCommands_;   // the host's command routines that ran, with the key pressed
    int pressing_ = 0;                        // the key of the press under way
    std::vector<std::vector<uint8_t>> keySent_, menuSent_;
    std::vector<std::string> keyPrinted_, menuPrinted_;
    std::vector<std::string> keyPluginCalls_, menuPluginCalls_, hotkeyPluginCalls_;
    std::vector<int32_t> meterSeen_;          // the server's copy of the meter switch after each step
    std::vector<std::string> menuPages_;      // the label of the page's first entry after each open
    std::vector<std::string> menuSelected_;   // the selected entry after each key
    std::vector<int32_t> menuMusic_;          // the menu music's volume in the file after each turn
    // Quick cast.
    std::vector<std::vector<uint8_t>> castSent_;
    std::vector<std::vector<uint32_t>> castStarts_;
    int32_t castLoopPasses_ = 0;
    std::vector<int32_t> castRest_;   // the host's click state after the release
    // The map: the area name the host was given, per level; the light levels.
    std::vector<std::string> areaNames_;
    std::vector<std::string> lightLevels_;
    // Sounds played (the host's routine reached) and the pace's warnings.
    std::vector<std::string> soundsPlayed_;
    std::vector<std::vector<std::vector<uint8_t>>> paceSent_;   // per step of the fast hand
    std::vector<std::vector<uint32_t>> paceCalls_;              // the host's action routine, as reached
    uint32_t paceActs_ = 0;                                     // the actions the host made
    // The two values the host hands its action routine with the n-th action.
    static std::vector<uint32_t> PaceAction(uint32_t n) { return {0x100 + n, 0x7000 - n}; }
    // The altar: the frames drawn (open, closed), the UI state 10 after each
    // step, and per click what the host was handed.
    std::vector<std::vector<std::string>> altarFrames_;
    std::vector<bool> altarUi10_;
    std::vector<std::string> altarClicks_;
    // The online screens: what the host's chat screen was asked, per typed
    // line; the create-game screen's controls and their states per step.
    std::vector<std::vector<std::string>> chatScreen_;
    std::vector<std::string> createScreen_;
    // The Controls screen: the key names drawn in the first two rows after
    // each step; the key file written on accepting; what G and D ran after.
    std::vector<std::string> controlsRows_;
    std::vector<uint8_t> acceptedKeyFile_;
    uint32_t wheelUpHandler_ = 0;
};

}   // namespace mrvn::testing
