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
#include "tests/morvane/core/SettingsFolder.h"
#include "tests/morvane/rules/CharacterSaveWorld.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn::testing {

// The party: one player of each class, the first one the client's own.
inline constexpr int kClasses = 7;
struct Member {
    const char* name;
    uint8_t homeAct;   // 0: none
};
inline constexpr std::array<Member, kClasses> kParty{{
    {"Alice", 3},   // the client's player: home in act 3, which it has reached
    {"Brannoc", 0},
    {"Cyrene", 1},
    {"Dovren", 0},
    {"Elthi", 3},
    {"Fenwick", 0},
    {"Gorza", 0},
}};

// The boss's treasure: what the host's treasure class drops, call by call.
inline constexpr const char* kLootCodes[] = {"axe ", "rin "};

// The summon the hero keeps from the fight into the next game: the skill of
// summon slot 1 and its level.
inline constexpr int32_t kSummonSkill = 70;
inline constexpr uint8_t kSummonLevel = 7;
inline constexpr int32_t kSummonPetType = 4;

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

// An item the host showed to a player's client, with its flag word.
struct Shown {
    Unit* player;
    Unit* item;
    uint32_t flags;
};

// Where the host's placement put each joining player, and what it answered.
struct Placement {
    Unit* player;
    uint32_t room;
    int32_t x, y;
    int32_t act;
};

// The world is the character-save one: the host's save and load steps stand
// in there, each writing or reading its own section of the image.
class GameScenario : public CharacterSaveWorld {
protected:
    void SetUp() override;
    void TearDown() override;

    // ---- the chapters' steps -------------------------------------------------
    // The start-up of Morvane.dll, then the bodies of its two threads once each.
    void StartUp();
    // Every class joins through the host's join call; the client's tick
    // enters the game with its player and pushes the settings; the player
    // switches the equipment lock on at its inventory's button.
    void PlayJoin();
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

    // One stash switch on the client: the request the window procedure sent is
    // answered with the server's page message; a frame of the item screens is drawn.
    void AnswerStashRequest();
    void DrawItemScreens();
    // One pass of the tick thread.
    void Tick();
    // A joining player enters through the host's join call.
    void Join(Unit* player);

    // ---- what the host does around the chapters --------------------------------
    // Host caller code at a patched call site of D2Game, with sentinel registers
    // and the ones given; the callee must leave the stack and the host's kept
    // registers as they were.
    uint32_t CallSite(uint32_t site, const std::vector<uint32_t>& stack, sim::Regs in);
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
    // The client's message `bytes` as the server's handler table takes it.
    void DeliverSent(Unit* player, size_t from);

    Unit* hero() const { return party_.at(0); }
    PlayerData& Hero() const;

    std::unique_ptr<mrvn::test::SettingsFolder> folder_;
    std::shared_ptr<spdlog::logger> previousLogger_;
    std::unique_ptr<sim::Recorder> loadArchive_, regLoad_, regSave_;
    std::vector<Unit*> party_;
    std::vector<Placement> placements_;
    std::vector<std::string> deaths_;   // the host's death routine, as it was reached
    Room* town_ = nullptr;              // act 3's town, where the start room lies
    Room* field_ = nullptr;             // the level the others enter at the host's values
    Unit* boss_ = nullptr;
    std::vector<Unit*> monsters_;   // the field's monsters
    std::vector<int32_t> casts_;    // what each skill entry answered
    DamageRecord* hit_ = nullptr;   // the host's hit of the strike's frame
    struct AiTurn {
        Unit* monster;
        MonsterAiContext* context;
    };
    std::vector<AiTurn> aiTurns_;   // the host's AI row function, as it was reached
    std::vector<MonsterAiContext*> aiContexts_;
    std::vector<uint32_t> strikes_;               // the monster's attack rolls, then the block roll
    std::vector<std::vector<uint8_t>> heroSaw_;   // what the server sent the hero's client in the fight
    std::vector<Unit*> loot_;
    std::vector<Shown> shown_;
    std::vector<std::string> bossKillsReply_;   // the chat's answer to the hero's question
    uint8_t questRecord_[16] = {};
    std::array<uint8_t, 12> death_{};
    uint32_t experience_ = 0;

    uint32_t tickCounter_ = 0;
    std::vector<std::vector<uint8_t>> joinSent_;   // what the client sent on entering the game

    // The client's side of the stash.
    Unit* me_ = nullptr;           // the client's own player
    std::vector<Unit*> stashed_;   // the client's copies of the loot
    std::vector<std::vector<uint8_t>> pageRequests_, pageAnswers_;
    std::vector<int32_t> tabsDrawn_;   // the highlighted tab of each frame drawn

    // The cube and the vendor.
    Unit* amulet_ = nullptr;           // what the cube made
    std::vector<Unit*> cubeRemoved_;   // what the host's item removal took
    Unit* vendor_ = nullptr;           // the vendor on the server
    std::vector<std::string> store_;   // the host's store steps after the refresh request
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
};

}   // namespace mrvn::testing
