// One game, chapter by chapter; see GameScenario.h.
#include <algorithm>
#include <filesystem>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/client/BuffTimers.h"
#include "morvane/client/ClientTick.h"
#include "morvane/client/WindowProc.h"
#include "morvane/core/GameLog.h"
#include "morvane/core/Settings.h"
#include "morvane/rules/CombatHit.h"
#include "morvane/rules/ItemDropHooks.h"
#include "morvane/rules/StashPages.h"
#include "morvane/shared/ClientState.h"
#include "morvane/shared/CustomMessages.h"
#include "morvane/skills/MessageHandlers.h"
#include "platform/Platform.h"
#include "tests/morvane/scenario/GameScenario.h"
#include "tests/morvane/support/SimClient.h"

namespace mrvn::testing {
namespace {

// The flag word of the host's item message that marks an item kept for another player.
constexpr uint32_t kMarkedShown = 0x10000000;

TEST_F(GameScenario, StartUpAsTheDllDoesIt) {
    StartUp();
    EXPECT_TRUE(std::filesystem::exists("Morvane.json"));
    EXPECT_TRUE(std::filesystem::exists(kGameLogPath));
    EXPECT_TRUE(gSettings.mod.dps.value) << "the game folder's settings were read";
    EXPECT_EQ(plat::GetWindowProcedure(world().client().window()),
              reinterpret_cast<uintptr_t>(&MrvnEdge_ModWindowProc));
    EXPECT_EQ(*world().client().ServerHandlerSlot(0x5C),
              HostWord(reinterpret_cast<const void*>(&MrvnEdge_HandlePlayerOptionRequest)));
}

TEST_F(GameScenario, Chapter1_APlayerOfEachClassJoins) {
    PlayJoin();
    ExpectEveryoneJoinedAndLocked();
    EXPECT_EQ(gInGame, 1);
    EXPECT_EQ(gSettings.mod.equipment_lock.value, 1);
}

// Each entry the skill table holds acted: the state on the hero and the
// monster in its range (not the one beyond), with the hero's client showing
// its timer; the missile and the summon asked of the host for the hero; the
// strike's hit on the monster through the host's damage steps; a monster's
// blows through the host's attack and block calls, landing, then avoided by
// the hero's dodge; the monsters' AI turns go through their row to the host.
TEST_F(GameScenario, Chapter2_TheHeroCastsASkillOfEachKind) {
    PlayFight();
    EXPECT_EQ(casts_, (std::vector<int32_t>{1, 1, 1, 1}));

    EXPECT_TRUE(world().HasState(hero(), 30));
    EXPECT_TRUE(world().HasState(monsters_[0], 30));
    EXPECT_FALSE(world().HasState(monsters_[1], 30)) << "20 away, the range is 10";
    BuffTimerMsg timer{};
    timer.id = kBuffTimerMsgId;
    timer.stateId = 30;
    timer.skillId = 41;
    timer.skillLevel = 5;
    timer.timerType = kTimedStateTimerType;
    timer.duration = 250;
    EXPECT_EQ(heroSaw_, (std::vector<std::vector<uint8_t>>{{timer.bytes, timer.bytes + sizeof timer}}));
    BuffTimer shown[kMaxBuffTimers];
    ASSERT_EQ(CopyBuffTimers(shown), 1u);
    EXPECT_EQ(shown[0].stateId, 30);
    EXPECT_EQ(shown[0].skillId, 41);
    EXPECT_EQ(shown[0].remaining, 250);

    ASSERT_EQ(world().missileRequests().size(), 1u);
    EXPECT_EQ(world().missileRequests()[0].owner, hero());
    EXPECT_EQ(world().missileRequests()[0].missileClass, 12);
    ASSERT_EQ(world().summonRequests().size(), 1u);
    EXPECT_EQ(world().summonRequests()[0].owner, hero());
    EXPECT_EQ(world().summonRequests()[0].monsterClass, 291);
    EXPECT_EQ(world().summonRequests()[0].petType, kSummonPetType);
    EXPECT_EQ(world().DamageStepNames(),
              (std::vector<std::string>{"ApplySkillHit", "AddWeaponDamage", "AddSkillDamage"}));
    // The monster's first blow landed and staggers the hero (nothing
    // avoided, the hero not uninterruptible), the second was avoided, the
    // block roll dodged.
    EXPECT_EQ(strikes_, (std::vector<uint32_t>{kHitLanded | kHit4, kHitAvoided, kAvoidDodged}));
    // Each monster's AI turn reached the host's function of its row with its own context.
    ASSERT_EQ(aiTurns_.size(), monsters_.size());
    for (size_t i = 0; i < monsters_.size(); ++i) {
        EXPECT_EQ(aiTurns_[i].monster, monsters_[i]);
        EXPECT_EQ(aiTurns_[i].context, aiContexts_[i]);
        EXPECT_TRUE(world().Orders(monsters_[i]).empty()) << "nothing of ours ordered a plain monster";
    }
    // The splash went around the struck monster, which alone was in reach.
    ASSERT_FALSE(world().areaWalks().empty());
    EXPECT_EQ(world().areaWalks().back().visited, (std::vector<Unit*>{monsters_[0]}));
}

TEST_F(GameScenario, Chapter3_ABossDies) {
    PlayBossKill();
    EXPECT_EQ(experience_, 5000u);
    EXPECT_EQ(Hero().monsterKills, 1u);
    EXPECT_EQ(Hero().killDeathCounters[kAndarielKills], 1);
    EXPECT_EQ(deaths_, (std::vector<std::string>{"host death " + World::Who(boss_)}));
    // Asked in the chat, the server answers with the hero's name and counters
    // in the chat's colours.
    EXPECT_EQ(bossKillsReply_, (std::vector<std::string>{"\xFF"
                                                         "c4Alice\xFF"
                                                         "c0: \xFF"
                                                         "c1Act Boss Kills: Andariel: 1, Duriel: 0, "
                                                         "Mephisto: 0, Diablo: 0, Baal: 0"}));

    // The treasure lies at the boss's place, the axe reserved for the hero
    // and the ring for the second player near it (the draws say so): each
    // client sees the other one's item marked.
    ASSERT_EQ(loot_.size(), 2u);
    const std::vector<Unit*> inField = world().UnitsIn(field_);
    Unit* const owners[] = {hero(), party_[1]};
    ASSERT_EQ(shown_.size(), 4u);
    for (size_t i = 0; i < loot_.size(); ++i) {
        Unit* item = loot_[i];
        SCOPED_TRACE(kLootCodes[i]);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(std::count(inField.begin(), inField.end(), item), 1);
        EXPECT_EQ(ItemDataOf(item)->allocatedTo, owners[i]->unitId);
        ASSERT_NE(item->timedEvents, nullptr);
        EXPECT_EQ(item->timedEvents->frame, 1250);
    }
    auto seen = [](const Shown& shown) {
        return World::Who(shown.player) + " sees " + World::Who(shown.item) + " flags " + std::to_string(shown.flags);
    };
    std::vector<std::string> shown;
    for (const Shown& s : shown_) shown.push_back(seen(s));
    EXPECT_EQ(shown,
              (std::vector<std::string>{seen({hero(), loot_[0], 0}), seen({party_[1], loot_[0], kMarkedShown}),
                                        seen({hero(), loot_[1], kMarkedShown}), seen({party_[1], loot_[1], 0})}));
}

TEST_F(GameScenario, Chapter3_TheLootIsFreedAfter250Frames) {
    PlayBossKill();
    std::vector<int32_t> owners;
    for (Unit* item : loot_) owners.push_back(ItemDataOf(item)->allocatedTo);
    shown_.clear();
    world().game()->frame += kLootAllocationFrames - 1;
    for (Unit* item : loot_) EXPECT_EQ(world().RunDueCallbackEvents(item, world().game()->frame), 0);
    world().game()->frame += 1;
    for (Unit* item : loot_) EXPECT_EQ(world().RunDueCallbackEvents(item, world().game()->frame), 1);
    // Each item is free again and shown, unmarked, to the player it was not
    // kept for: the axe to the second player, the ring to the hero.
    ASSERT_EQ(shown_.size(), loot_.size());
    EXPECT_EQ(owners, (std::vector<int32_t>{hero()->unitId, party_[1]->unitId}));
    Unit* const receivers[] = {party_[1], hero()};
    for (size_t i = 0; i < loot_.size(); ++i) {
        EXPECT_EQ(ItemDataOf(loot_[i])->allocatedTo, 0);
        EXPECT_EQ(shown_[i].item, loot_[i]);
        EXPECT_EQ(shown_[i].player, receivers[i]);
        EXPECT_EQ(shown_[i].flags, 0u);
    }
}

// The client's stash: every request the window procedure sent names the page
// asked for (1-based), the client switched on each answer and acknowledged it,
// the tab drawn follows, and the two items are on page 3 at their cells, once.
TEST_F(GameScenario, Chapter4_TheLootGoesToStashPage3AndThePagesSwitch) {
    PlayStash();
    using Bytes = std::vector<uint8_t>;
    EXPECT_EQ(pageRequests_, (std::vector<Bytes>{{0x55, 3}, {0x55, 1}, {0x55, 2}, {0x55, 3}}));
    EXPECT_EQ(pageAnswers_, (std::vector<Bytes>{{0x5A}, {0x5A}, {0x5A}, {0x5A}}));
    EXPECT_EQ(tabsDrawn_, (std::vector<int32_t>{0, 2, 0, 1, 2}));
    EXPECT_EQ(gCurrentStashPage, 2);
    EXPECT_EQ(PlayerDataOf(me_)->stashPage, 2);

    // Every item of the client's player once, where it was put.
    const std::vector<Unit*> items = world().InventoryItems(me_);
    ASSERT_EQ(stashed_.size(), 2u);
    for (size_t i = 0; i < stashed_.size(); ++i) {
        Unit* item = stashed_[i];
        EXPECT_EQ(std::count(items.begin(), items.end(), item), 1);
        EXPECT_EQ(ItemDataOf(item)->storagePage, kStashPageStorage);
        EXPECT_EQ(world().GridItemAt(me_, kStashPageGrid, 3 * static_cast<int32_t>(i), 4), item);
    }
    EXPECT_EQ(items.size(), stashed_.size());
}

// The cube made an amulet of the loot's ring and took the ring; the store's
// refresh went from the client's button to the server's handler, which ran
// the host's store steps for the vendor the hero talks to; in town the host's
// price stands for a buy and for a sale.
TEST_F(GameScenario, Chapter5_TheCubeTransmutesAndAVendorBuysAndSells) {
    PlayCubeAndVendor();
    ASSERT_NE(amulet_, nullptr);
    EXPECT_EQ(cubeRemoved_, (std::vector<Unit*>{loot_[1]}));
    const std::vector<Unit*> items = world().InventoryItems(hero());
    EXPECT_EQ(std::count(items.begin(), items.end(), amulet_), 1);
    EXPECT_EQ(std::count(items.begin(), items.end(), loot_[1]), 0);
    EXPECT_EQ(ItemDataOf(amulet_)->storagePage, kItemPageCube);

    const std::vector<uint8_t> refresh{0x57, static_cast<uint8_t>(vendor_->unitId), 0, 0, 0};
    EXPECT_EQ(refreshSent_, (std::vector<std::vector<uint8_t>>{refresh}));
    const std::string npc = World::Who(vendor_), me = World::Who(hero());
    EXPECT_EQ(store_, (std::vector<std::string>{"Off8F620 " + npc + " " + me, "OffBE2A0 " + me + " " + npc,
                                                "Ord10201 " + npc + " 1", "OffBF810 " + npc + " " + me + " 1 1"}));
    EXPECT_EQ(buyPrice_, 1500u);
    EXPECT_EQ(sellPrice_, 300u);
}

// The save carries what the story left on the hero into a new game: the kill
// counters, the home act and the summon; the character joins its home town
// and gets its summon back.
TEST_F(GameScenario, Chapter6_TheCharacterIsSavedAndLoadedIntoANewGame) {
    PlaySaveAndLoad();
    EXPECT_EQ(saveResult_, 0u);
    EXPECT_EQ(loadResult_, 0u);
    ASSERT_EQ(loaded_, made_);
    ASSERT_NE(loaded_, hero());
    const PlayerData& again = *PlayerDataOf(loaded_);
    EXPECT_EQ(again.monsterKills, Hero().monsterKills);
    EXPECT_EQ(again.monsterKills, 1u);
    for (int slot = 0; slot < kKillDeathCounters; ++slot)
        EXPECT_EQ(again.killDeathCounters[slot], Hero().killDeathCounters[slot]) << "counter " << slot;
    EXPECT_EQ(again.killDeathCounters[kAndarielKills], 1);
    EXPECT_EQ(again.homeAct, 3);
    EXPECT_EQ(again.earnedFlags, Hero().earnedFlags);
    EXPECT_EQ(again.savedSummons[0].slot, 1);
    EXPECT_EQ(again.savedSummons[0].level, kSummonLevel);

    ASSERT_EQ(placements_.size(), 1u);
    EXPECT_EQ(placements_[0].player, loaded_);
    EXPECT_EQ(placements_[0].room, ToWord(world().RoomAt(5100, 5200)));
    EXPECT_EQ(placements_[0].act, 2);
    // The summon of the fight is made again for the loaded hero.
    ASSERT_EQ(world().summonRequests().size(), 2u);
    EXPECT_EQ(world().summonRequests()[1].owner, loaded_);
    EXPECT_EQ(world().summonRequests()[1].monsterClass, world().summonRequests()[0].monsterClass);
}

// Leaving empties the client's buff list; coming back replays the chat's
// last line in its colour with the log's notice, and pushes the settings
// again for the new player unit, the lock now among them; the stash draws
// its images loaded anew.
TEST_F(GameScenario, Chapter7_ThePlayerLeavesAndTheChatLogReplaysOnTheNextJoin) {
    PlayLeaveAndReturn();
    EXPECT_EQ(inGame_, (std::vector<int32_t>{1, 0, 1}));
    EXPECT_EQ(buffTimers_, (std::vector<int32_t>{1, 0})) << "the fight's timer, then none";
    // The last 20 of the 25 logged lines, in order and in their colours; the
    // empty line was printed but never logged.
    std::vector<std::string> lines;
    for (char letter = 'f'; letter <= 'w'; ++letter)
        lines.push_back(std::string("Brannoc: line ") + letter + " @" + std::to_string((letter - 'a' + 1) % 10));
    lines.push_back("Cyrene: one, two, three @4");
    lines.push_back("Brannoc: well met @4");
    lines.push_back("Chat log @0");
    EXPECT_EQ(replayed_, lines);
    using Bytes = std::vector<uint8_t>;
    EXPECT_EQ(returnSent_,
              (std::vector<Bytes>{
                  {0x5C, 0, 0, 0, 0, 1, 0, 0, 0}, {0x5C, 1, 0, 0, 0, 1, 0, 0, 0}, {0x5C, 2, 0, 0, 0, 1, 0, 0, 0}}));
    // The item screens' two images, loaded in the first game and again in
    // the next: leaving let their handles go.
    const std::string buySell = "DATA\\GLOBAL\\ui\\panel\\buysellbtn", tabs = "DATA\\GLOBAL\\ui\\panel\\stashtabs";
    EXPECT_EQ(imagesLoaded_, (std::vector<std::string>{buySell, tabs, buySell, tabs}));
}

}   // namespace
}   // namespace mrvn::testing
