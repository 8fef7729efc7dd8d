// A player's death: who is credited in the levels with a town area, the death
// counter elsewhere, the stash page the game option asks for, and the host's
// death routine for every unit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/rules/PlayerDeath.h"
#include "morvane/rules/StashPages.h"
#include "morvane/shared/CustomMessages.h"
#include "tests/morvane/support/SimMonsterOwner.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

class PlayerDeath : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        game_ = world().game();
        town_ = world().AddRoom(157, 20600, 10200, 200, 200);   // a level with a town area
        field_ = world().AddRoom(2, 0, 0, 200, 200);
        alice_ = world().AddPlayer("Alice");
        bob_ = world().AddPlayer("Bob");
        MRVN_STAND_IN(world(), D2GAME_Off79730,
                      [](GameInstance*, Unit*, uint32_t, uint32_t, uint32_t) -> int32_t { return 0x797; });
        MRVN_STAND_IN(world(), D2GAME_Off78550,
                      [](GameInstance*, Unit*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { return 0; });
        // Stash pages of 10 x 10 in a 40 x 40 store, so every page can be shown.
        world().SetGridSize(kStashPageGrid, 10, 10);
        world().SetGridSize(kStashStoreGrid, 40, 40);
    }
    // A monster of class 7 that killed the player, owned by `owner` when given.
    Unit* KilledBy(Unit* player, Unit* owner) {
        Unit* killer = world().AddMonster(7);
        if (owner != nullptr) {
            testing::SetMonsterOwner(killer, owner);
        }
        // The player's record names a monster killer by id. The owner, when given, is the unit
        // that can get credit.
        player->killedByMonster = 1;
        player->killerMonsterId = killer->unitId;
        return killer;
    }
    uint16_t Deaths(Unit* player) { return PlayerDataOf(player)->killDeathCounters[kCounterDeaths]; }
    uint16_t Kills(Unit* player) { return PlayerDataOf(player)->killDeathCounters[kCounterTownAreaKills]; }
    // The three distinct values 0xA, 0xB and 0xC let the recorded host call be matched word by
    // word.
    int32_t Die(Unit* unit) { return MrvnEdge_HandlePlayerDeath(game_, unit, 0xA, 0xB, 0xC); }

    GameInstance* game_ = nullptr;
    Room *town_ = nullptr, *field_ = nullptr;
    Unit *alice_ = nullptr, *bob_ = nullptr;
};

// A town-area kill is credited to the owner only inside the town area, and only when a monster
// with an owner did the killing. In the field, the dead player's own death counter rises instead.
// No other counter moves in any case.
TEST_F(PlayerDeath, WhoseCounterRises) {
    Unit* carol = world().AddPlayer("Carol");
    struct Case {
        const char* name;
        Room* room;
        Unit* killerOwner;     // null: a wild monster
        bool killerIsPlayer;   // the record names a player, not a monster
        uint16_t aliceDeaths, bobKills;
    } cases[] = {
        {"in the town area, killed by Bob's summon", town_, bob_, false, 0, 1},
        {"in the town area, killed by a wild monster", town_, nullptr, false, 0, 0},
        {"in the town area, the killer is not a monster (+0x9C = 0)", town_, bob_, true, 0, 0},
        {"elsewhere, killed by Bob's summon", field_, bob_, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counters are cleared in each case, since every case kills the same player.
        for (Unit* u : {alice_, bob_, carol}) PlayerDataOf(u)->killDeathCounters[kCounterDeaths] = 0;
        for (Unit* u : {alice_, bob_, carol}) PlayerDataOf(u)->killDeathCounters[kCounterTownAreaKills] = 0;
        world().Place(alice_, c.room, c.room->rectX + 50, c.room->rectY + 50);
        KilledBy(alice_, c.killerOwner);
        // The killer id stays, but with killedByMonster 0 the record no longer names a monster, so
        // no one is credited.
        if (c.killerIsPlayer) alice_->killedByMonster = 0;
        world().ClearCalls();
        EXPECT_EQ(Die(alice_), 0x797);
        EXPECT_EQ(Deaths(alice_), c.aliceDeaths);
        EXPECT_EQ(Kills(bob_), c.bobKills);
        EXPECT_EQ(Kills(alice_), 0);
        EXPECT_EQ(Deaths(bob_) + Kills(carol) + Deaths(carol), 0);
    }
}

TEST_F(PlayerDeath, ATownAreaDeathClearsTheClientFlagAndTellsTheHost) {
    ClientRecord* client = PlayerDataOf(alice_)->client;
    for (Room* room : {town_, field_}) {
        client->flags = 0xFFFF;
        world().Place(alice_, room, room->rectX + 50, room->rectY + 50);
        world().ClearCalls();
        Die(alice_);
        if (room == town_) {
            // 0xFFFF with bit 0x8 cleared is 0xFFF7. The host is then told through D2GAME_Off78550
            // with the game, the player and 0, 5, 0, 0, 0.
            EXPECT_EQ(client->flags, 0xFFF7);
            EXPECT_EQ(world().Calls(acc::D2GAME_Off78550).last(),
                      (Words{ToWord(game_), ToWord(alice_), 0, 5, 0, 0, 0}));
        } else {
            // Outside the town area, neither the flag change nor the host call happens.
            EXPECT_EQ(client->flags, 0xFFFF);
            EXPECT_TRUE(world().Calls(acc::D2GAME_Off78550).calls().empty());
        }
    }
}

// Counters saturate: town-area kills at 0xFFFF stay there, and deaths go from 0xFFFE to 0xFFFF and
// then stop.
TEST_F(PlayerDeath, CountersStopAt65535) {
    world().Place(alice_, town_, 20650, 10250);
    KilledBy(alice_, bob_);
    PlayerDataOf(bob_)->killDeathCounters[kCounterTownAreaKills] = 0xFFFF;
    Die(alice_);
    EXPECT_EQ(Kills(bob_), 0xFFFF);
    world().Place(alice_, field_, 50, 50);
    PlayerDataOf(alice_)->killDeathCounters[kCounterDeaths] = 0xFFFE;
    Die(alice_);
    EXPECT_EQ(Deaths(alice_), 0xFFFF);
    Die(alice_);
    EXPECT_EQ(Deaths(alice_), 0xFFFF);
}

// Only a game record with bit 0x800 set moves the player to page 0 and sends one stash-page
// message. No record, or flags 0x7FF with every lower bit set, leave page 4 and send nothing.
TEST_F(PlayerDeath, TheGameOptionPutsTheDeadOnTheFirstStashPage) {
    auto* record = world().Allocate<DeathStashRecord>(16);
    world().Place(alice_, field_, 50, 50);
    struct Case {
        DeathStashRecord* record;
        uint32_t flags;
        bool firstPage;   // page 1 shown and announced to the player's client
    } cases[] = {
        {nullptr, 0, false},
        {record, 0x7FF, false},
        {record, 0x800, true},
    };
    for (const Case& c : cases) {
        game_->deathStashRecord = c.record;
        record->flags = c.flags;
        // The page is set back to 4 and the sent count is taken before each death, so each case is
        // measured on its own.
        PlayerDataOf(alice_)->stashPage = 4;
        const size_t sent = world().sent().size();
        EXPECT_EQ(Die(alice_), 0x797);
        EXPECT_EQ(PlayerDataOf(alice_)->stashPage, c.firstPage ? 0 : 4) << std::hex << c.flags;
        EXPECT_EQ(world().sent().size() - sent, c.firstPage ? 1u : 0u) << std::hex << c.flags;
        if (c.firstPage) {
            EXPECT_EQ(world().sent().back().bytes.at(0), kStashPageMsgId);
        }
    }
}

TEST_F(PlayerDeath, TheHostsRoutineRunsForEveryUnit) {
    Unit* wolf = world().AddMonster(7);
    // The host routine runs with the same arguments for a player, a monster and no unit at all.
    for (Unit* unit : {alice_, wolf, static_cast<Unit*>(nullptr)}) {
        world().ClearCalls();
        EXPECT_EQ(Die(unit), 0x797);
        EXPECT_EQ(world().Calls(acc::D2GAME_Off79730).last(), (Words{ToWord(game_), ToWord(unit), 0xA, 0xB, 0xC}));
    }
    world().ClearCalls();
    // With no game, the host routine still answers but no death is counted, so the counter holds
    // only the one death from the loop's player.
    EXPECT_EQ(MrvnEdge_HandlePlayerDeath(nullptr, alice_, 1, 2, 3), 0x797);
    EXPECT_EQ(Deaths(alice_), 1) << "one death from the first pass only";
}

}   // namespace
}   // namespace mrvn
