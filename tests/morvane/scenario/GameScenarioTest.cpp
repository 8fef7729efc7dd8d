// One game, chapter by chapter; see GameScenario.h.
#include <algorithm>
#include <filesystem>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/client/WindowProc.h"
#include "morvane/core/Settings.h"
#include "morvane/rules/ItemDropHooks.h"
#include "morvane/skills/MessageHandlers.h"
#include "platform/Platform.h"
#include "tests/morvane/scenario/GameScenario.h"
#include "tests/morvane/support/SimClient.h"

namespace mrvn::testing {
namespace {

TEST_F(GameScenario, StartUpAsTheDllDoesIt) {
    StartUp();
    EXPECT_TRUE(std::filesystem::exists("Morvane.json"));
    EXPECT_EQ(plat::GetWindowProcedure(world().client().window()), reinterpret_cast<uintptr_t>(&ModWindowProc));
    EXPECT_EQ(*world().client().ServerHandlerSlot(0x5C),
              HostWord(reinterpret_cast<const void*>(&HandlePlayerOptionRequest)));
}

TEST_F(GameScenario, Chapter1_APlayerOfEachClassJoins) {
    PlayJoin();
    // A home town the player may enter, else the host's own placement.
    struct Expected {
        uint32_t room;
        int32_t x, y, act;
    };
    const Expected town3{ToWord(world().RoomAt(5100, 5200)), 5100, 5200, 2};
    const Expected town1{ToWord(world().RoomAt(300, 400)), 300, 400, 0};
    const Expected host{ToWord(world().RoomAt(2050, 2050)), 208, 224, 0};
    const Expected expected[kClasses] = {town3, host, town1, host, town3, host, host};
    ASSERT_EQ(placements_.size(), 7u);
    for (int i = 0; i < kClasses; ++i) {
        SCOPED_TRACE(kParty[i].name);
        const Placement& p = placements_[i];
        EXPECT_EQ(p.player, party_[i]);
        EXPECT_EQ(p.player->classId, i);
        EXPECT_EQ(p.room, expected[i].room);
        EXPECT_EQ(p.x, expected[i].x);
        EXPECT_EQ(p.y, expected[i].y);
        EXPECT_EQ(p.act, expected[i].act);
    }
    // The lock went out as the client's option message and the server took it.
    EXPECT_EQ(Hero().equipmentLock, 1);
    EXPECT_EQ(gSettings.mod.equipment_lock.value, 1);
    EXPECT_EQ(world().client().SentBytes(), (std::vector<std::vector<uint8_t>>{{0x5C, 2, 0, 0, 0, 1, 0, 0, 0}}));
    EXPECT_EQ(mrvn::test::SettingsFolder::Value("Morvane.json", "/mrvn_game_settings", "equipment_lock"), true);
}

TEST_F(GameScenario, Chapter3_ABossDies) {
    PlayBossKill();
    EXPECT_EQ(experience_, 5000u);
    EXPECT_EQ(Hero().monsterKills, 1u);
    EXPECT_EQ(Hero().killDeathCounters[kAndarielKills], 1);
    EXPECT_EQ(journal_, (std::vector<std::string>{"host death monster:1"}));

    // The treasure lies at the boss's place, each item reserved for one of the
    // two players near it: the other one's client sees it marked.
    ASSERT_EQ(loot_.size(), 2u);
    const std::vector<Unit*> inField = world().UnitsIn(field_);
    const int32_t ids[] = {hero()->unitId, party_[1]->unitId};
    ASSERT_EQ(shown_.size(), 4u);
    for (size_t i = 0; i < loot_.size(); ++i) {
        Unit* item = loot_[i];
        SCOPED_TRACE(kLootCodes[i]);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(std::count(inField.begin(), inField.end(), item), 1);
        const int32_t owner = ItemDataOf(item)->allocatedTo;
        EXPECT_TRUE(owner == ids[0] || owner == ids[1]) << owner;
        for (size_t j = 0; j < 2; ++j) {
            const Shown& shown = shown_[2 * i + j];
            EXPECT_EQ(shown.item, item);
            EXPECT_EQ(shown.flags != 0, shown.player->unitId != owner) << World::Who(shown.player);
        }
        ASSERT_NE(item->timedEvents, nullptr);
        EXPECT_EQ(item->timedEvents->frame, 1250);
    }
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
    // Each item is free again and shown, unmarked, to the player it was not kept for.
    ASSERT_EQ(shown_.size(), loot_.size());
    for (size_t i = 0; i < loot_.size(); ++i) {
        EXPECT_EQ(ItemDataOf(loot_[i])->allocatedTo, 0);
        EXPECT_EQ(shown_[i].item, loot_[i]);
        EXPECT_NE(shown_[i].player->unitId, owners[i]);
        EXPECT_EQ(shown_[i].flags, 0u);
    }
}

}   // namespace
}   // namespace mrvn::testing
