// The world of the whole-game scenario and its start: the game's data and
// places, the host's answers the story needs, the start-up's host routines,
// and the first chapter's steps (every class joins through the host's join
// call, the client's tick enters the game, the equipment lock is clicked).
// Shared by the scenario on the simulated host (GameScenario.h, where the
// DLL's code is the test program's) and the one under Wine with the real
// Morvane.dll (tests/morvane/wine/WineScenario.cc): each says how the
// start-up runs and how the client's tick is waited for.
#pragma once
#include <gtest/gtest.h>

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

// The summon the hero keeps from the fight into the next game: the skill of
// summon slot 1 and its level.
inline constexpr int32_t kSummonSkill = 70;
inline constexpr uint8_t kSummonLevel = 7;
inline constexpr int32_t kSummonPetType = 4;

// The settings the player left in the game folder last time: the damage
// meter and one aura on, the equipment lock off.
inline constexpr const char* kLastSettings = R"({"mrvn_game_settings": {"dps": true, "auras": {"dev_aura": 1}}})";

// The world is the character-save one: the host's save and load steps stand
// in there, each writing or reading its own section of the image.
class ScenarioWorld : public CharacterSaveWorld {
protected:
    void SetUp() override;

    // The start-up of Morvane.dll, as far as the game window's procedure.
    virtual void StartUp() = 0;
    // The client's tick enters the game with the player that just appeared;
    // `before` is how many messages the client had sent.
    virtual void AwaitEntering(size_t before) = 0;

    // Every class joins through the host's join call; the client's tick
    // enters the game with its player and pushes the settings; the player
    // switches the equipment lock on at its inventory's button.
    void PlayJoin();
    // A joining player enters through the host's join call.
    void Join(Unit* player);
    // What PlayJoin left, as far as it shows outside the DLL: each placement,
    // the settings pushed on entering and the lock, the hero's player data
    // after the server took them, the settings file.
    void ExpectEveryoneJoinedAndLocked();

    // Host caller code at a patched call site of D2Game, with sentinel registers
    // and the ones given; the callee must leave the stack and the host's kept
    // registers as they were.
    uint32_t CallSite(uint32_t site, const std::vector<uint32_t>& stack, sim::Regs in);
    // The client's messages sent since `from`, as the server's handler table takes them.
    void DeliverSent(Unit* player, size_t from);

    Unit* hero() const { return party_.at(0); }
    PlayerData& Hero() const;

    std::unique_ptr<sim::Recorder> loadArchive_, regLoad_, regSave_;
    std::vector<Unit*> party_;
    std::vector<Placement> placements_;
    std::vector<std::string> deaths_;   // the host's death routine, as it was reached
    Room* town_ = nullptr;              // act 3's town, where the start room lies
    Room* field_ = nullptr;             // the level the others enter at the host's values
    std::vector<Shown> shown_;
    uint8_t questRecord_[16] = {};
    uint32_t experience_ = 0;
    Unit* me_ = nullptr;                           // the client's own player
    std::vector<std::vector<uint8_t>> joinSent_;   // what the client sent on entering the game
};

}   // namespace mrvn::testing
