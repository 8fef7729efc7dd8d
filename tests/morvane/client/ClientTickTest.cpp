// The client tick: entering and leaving a game over sequences of ticks, the
// buff countdown, the HP/MP text flags, the gold pick-up in rooms of the
// world, no allocation on an ordinary tick, and the real tick thread running
// beside a window thread that draws.
#include "morvane/binding/HostEdges.h"
#include "morvane/client/ClientTick.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/records/GameInstance.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/binding/records/Unit.h"
#include "morvane/client/BuffTimers.h"
#include "morvane/client/PanelImages.h"
#include "morvane/client/QuickCast.h"
#include "morvane/core/ChatLogFile.h"
#include "morvane/core/Settings.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/top/Startup.h"
#include "platform/Platform.h"
#include "simhost/SimHost.h"
#include "tests/morvane/core/SettingsFolder.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/SimClient.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn::testing {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t kFieldLevel = 2;
constexpr int32_t kTownLevel = 1;
constexpr int32_t kNeutralMode = 1;
constexpr size_t kImageCount = static_cast<size_t>(PanelImage::Count);

Bytes PickUp(int32_t itemId) {
    Bytes bytes(13, 0);
    bytes[0] = 0x16;
    bytes[1] = 4;
    std::memcpy(&bytes[5], &itemId, 4);
    return bytes;
}

// A working folder of its own (the chat log lives there), the settings at
// their defaults, an empty buff list, no cached image and no game entered.
class ClientTickTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        settings_.emplace();
        std::filesystem::create_directory("mrvnlogs");
        ClearBuffTimers();
        DropPanelImages();
        gInGame = 0;
        gGoldPickUpDue = false;
        world().SetKeyString("ChatLog", u"Chat restored");
        MRVN_STAND_IN_AS(world(), D2CLIENT_Off39C30, void MRVN_STDCALL(), [] {});
        world().AddLevel(kTownLevel, 0, true);
        world().AddLevel(kFieldLevel, 0);
    }
    void TearDown() override {
        ClearBuffTimers();
        DropPanelImages();
        gInGame = 0;
        gGoldPickUpDue = false;
        settings_.reset();
        WorldTest::TearDown();
    }
    SimClient& client() { return world().client(); }

    // A local player standing in a field room at (50, 50), able to act.
    Unit* PlayerInField() {
        Unit* player = client().AddPlayer("Alice");
        player->mode = kNeutralMode;
        field_ = world().AddRoom(kFieldLevel, 0, 0, 100, 100);
        world().Place(player, field_, 50, 50);
        return player;
    }
    Unit* GoldAt(Room* room, int32_t x, int32_t y) {
        Unit* pile = world().AddItem("gld ");
        world().Place(pile, room, x, y);
        return pile;
    }
    std::vector<Bytes> Sent() { return client().SentBytes(); }

    std::optional<test::SettingsFolder> settings_;
    Room* field_ = nullptr;
};

// ---- entering and leaving a game ---------------------------------------------------------

TEST_F(ClientTickTest, EntryReplaysThenPushesOncePerGameAndExitDropsImagesOnce) {
    gSettings.mod.dps.value = 1;   // a fresh player's data differs: the push sends one message
    const Bytes dpsOn = {0x5C, 1, 0, 0, 0, 1, 0, 0, 0};
    // What the tick does, seen from outside.
    struct Step {
        bool player;          // a local player this tick (a new one after a tick without)
        bool replayed;        // the chat log's lines shown again
        bool pushed;          // the settings message sent
        bool imagesDropped;   // every cached image forgotten
        bool buffsEmptied;
        int32_t inGame;
    };
    struct Sequence {
        const char* name;
        std::vector<Step> steps;
    };
    const Sequence sequences[] = {
        {"no player, player, player, no player, player",
         {{false, false, false, false, true, 0},
          {true, true, true, false, false, 1},
          {true, false, false, false, false, 1},
          {false, false, false, true, true, 0},
          {true, true, true, false, false, 1}}},
        {"a player from the first tick, two ticks without, then a player",
         {{true, true, true, false, false, 1},
          {false, false, false, true, true, 0},
          {false, false, false, false, true, 0},
          {true, true, true, false, false, 1},
          {true, false, false, false, false, 1}}},
    };
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        gInGame = 0;
        DropPanelImages();
        client().SetLocalPlayer(nullptr);
        std::ofstream(kChatLogPath, std::ios::binary) << "3,hello\n";
        for (size_t i = 0; i < sequence.steps.size(); ++i) {
            const Step& step = sequence.steps[i];
            SCOPED_TRACE("tick " + std::to_string(i + 1));
            if (!step.player)
                client().SetLocalPlayer(nullptr);
            else if (client().localPlayer() == nullptr)
                client().AddPlayer("Alice");   // a new game, a new player unit
            SetBuffTimer(14, 36, 1, 100, 0, 0, 1);
            for (size_t image = 0; image < kImageCount; ++image)
                ASSERT_NE(GetPanelImage(static_cast<PanelImage>(image)), nullptr);
            client().Clear();
            std::vector<size_t> sentAtReplay;
            world().Calls(acc::D2CLIENT_Off39C30).setHandler([&](const std::vector<uint32_t>&) {
                sentAtReplay.push_back(client().sent().size());
                return 0u;
            });
            const size_t loadsBefore = client().loadedImages().size();

            ClientTick(static_cast<uint32_t>(i));

            std::vector<std::string> printed;
            for (const DrawCall& d : client().DrawsOf(DrawCall::PrintedMessage)) printed.emplace_back(d.text());
            const std::vector<std::string> replay = {"hello", "Chat restored"};
            EXPECT_EQ(printed, step.replayed ? replay : std::vector<std::string>{});
            EXPECT_EQ(Sent(), step.pushed ? std::vector<Bytes>{dpsOn} : std::vector<Bytes>{});
            if (step.replayed) {
                EXPECT_EQ(sentAtReplay, std::vector<size_t>{0}) << "the replay runs before the push";
            }
            for (size_t image = 0; image < kImageCount; ++image) GetPanelImage(static_cast<PanelImage>(image));
            EXPECT_EQ(client().loadedImages().size() - loadsBefore, step.imagesDropped ? kImageCount : 0u);
            EXPECT_EQ(BuffTimerCount(), step.buffsEmptied ? 0 : 1);
            EXPECT_EQ(gInGame.load(), step.inGame);
        }
    }
}

// ---- the buff countdown ---------------------------------------------------------------------

TEST_F(ClientTickTest, TicksWithAPlayerCountTimedBuffsDown) {
    PlayerInField();
    ClientTick(0);   // the game entry
    struct Timer {
        int32_t state, type, remaining, afterTwoTicks;
    };
    const Timer timers[] = {
        {13, 1, 10, 8}, {14, 2, 10, 8}, {16, 3, 10, 8}, {20, 0, 10, 10}, {26, 4, 10, 10}, {30, 1, 1, 1}, {31, 3, 2, 1},
    };
    for (const Timer& t : timers) {
        SetBuffTimer(t.state, 36, 1, 100, 0, 0, t.type);
        SetBuffTimer(t.state, 36, 1, static_cast<uint32_t>(t.remaining), 0, 0, t.type);   // renewed: keeps the type
    }
    ClientTick(1);
    ClientTick(2);
    BuffTimer copy[kMaxBuffTimers];
    ASSERT_EQ(CopyBuffTimers(copy), std::size(timers));
    for (size_t i = 0; i < std::size(timers); ++i) {
        SCOPED_TRACE("state " + std::to_string(timers[i].state));
        EXPECT_EQ(copy[i].remaining, timers[i].afterTwoTicks);
    }
}

// ---- the HP/MP text flags ---------------------------------------------------------------

TEST_F(ClientTickTest, TextFlagsTakeTheSettingsEveryTickUnlessUiState33IsOpen) {
    struct Case {
        const char* name;
        bool player, helpOpen;
        int32_t hpSetting, mpSetting;
        int32_t hpAfter, mpAfter;   // the host's flags start at 7 and 9
    };
    const Case cases[] = {
        {"both on", true, false, 1, 1, 1, 1},      {"both off", true, false, 0, 0, 0, 0},
        {"each its own", true, false, 1, 0, 1, 0}, {"UI state 33 open", true, true, 1, 0, 7, 9},
        {"no player", false, false, 1, 0, 7, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        client().SetLocalPlayer(c.player ? client().AddPlayer("Alice") : nullptr);
        client().SetPanel(33, c.helpOpen);
        gSettings.ui.show_hp_text.value = c.hpSetting;
        gSettings.ui.show_mp_text.value = c.mpSetting;
        MRVN_HOST_VARIABLE(D2CLIENT_ShowHpText) = 7;
        MRVN_HOST_VARIABLE(D2CLIENT_ShowMpText) = 9;
        ClientTick(0);
        EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_ShowHpText), c.hpAfter);
        EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_ShowMpText), c.mpAfter);
    }
}

TEST_F(ClientTickTest, AHostToggleOfTheTextFlagsLastsOneTick) {
    client().AddPlayer("Alice");
    gSettings.ui.show_hp_text.value = 1;
    gSettings.ui.show_mp_text.value = 0;
    ClientTick(0);
    MRVN_HOST_VARIABLE(D2CLIENT_ShowHpText) = 0;   // the player toggles both in the host
    MRVN_HOST_VARIABLE(D2CLIENT_ShowMpText) = 1;
    ClientTick(1);
    EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_ShowHpText), 1);
    EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_ShowMpText), 0);
}

// ---- the gold pick-up ---------------------------------------------------------------------

TEST_F(ClientTickTest, GoldPickUpInRoomsOfTheWorld) {
    // Each case changes the scene; then a tick's pick-up, the first pile sent
    // taken away (as the server's answer does), and a second tick's pick-up.
    struct Scene {
        World& world;
        Unit* player;
        Room* room;
        Unit* pile;   // gold at distance 2, limit 1000, the player carrying 10
        std::vector<Unit*> more;
    };
    struct Case {
        const char* name;
        std::function<void(Scene&)> change;
        std::vector<size_t> picked;   // per tick: 0 nothing, 1 the pile, 2.. more[n - 2]
    };
    const Case cases[] = {
        {"a pile in reach", [](Scene&) {}, {1, 0}},
        {"one gold below the limit", [](Scene& s) { s.world.SetBaseStat(s.player, kStatGold, 999); }, {1, 0}},
        {"full gold: stat 14 equal to the limit",
         [](Scene& s) { s.world.SetBaseStat(s.player, kStatGold, 1000); },
         {0, 0}},
        {"gold read unsigned: stat 14 of -1 is above the limit",
         [](Scene& s) { s.world.SetBaseStat(s.player, kStatGold, -1); },
         {0, 0}},
        {"a limit above 2^31 compared unsigned",
         [](Scene& s) {
             s.world.SetGoldLimit(s.player, 0x80000000u);
             s.world.SetBaseStat(s.player, kStatGold, 0x7FFFFFFF);
         },
         {1, 0}},
        {"a town room",
         [](Scene& s) {
             Room* town = s.world.AddRoom(kTownLevel, 200, 0, 100, 100);
             s.world.Place(s.player, town, 250, 50);
             s.world.Place(s.pile, town, 252, 50);
         },
         {0, 0}},
        {"gold dropped by a player (owner type 0, id 5)",
         [](Scene& s) { s.pile->ownerType = kUnitPlayer, s.pile->ownerId = 5; },
         {0, 0}},
        {"owner type 0 with owner id 0",
         [](Scene& s) { s.pile->ownerType = kUnitPlayer, s.pile->ownerId = 0; },
         {1, 0}},
        {"a monster's gold (owner type 1, id 5)",
         [](Scene& s) { s.pile->ownerType = kUnitMonster, s.pile->ownerId = 5; },
         {1, 0}},
        {"a non-gold item", [](Scene& s) { s.pile->classId = s.world.ItemRecordByCode("hp1 "); }, {0, 0}},
        {"an item without its record", [](Scene& s) { s.pile->classId = 9999; }, {0, 0}},
        {"a gold record on a unit that is not an item", [](Scene& s) { s.pile->type = kUnitObject; }, {0, 0}},
        {"distance 3", [](Scene& s) { s.world.Place(s.pile, s.room, 53, 50); }, {1, 0}},
        {"distance 4", [](Scene& s) { s.world.Place(s.pile, s.room, 54, 50); }, {0, 0}},
        {"a dying player (mode 0)", [](Scene& s) { s.player->mode = kPlayerModeDying; }, {0, 0}},
        {"a dead player (mode 17)", [](Scene& s) { s.player->mode = kPlayerModeDead; }, {0, 0}},
        {"a player in state 54", [](Scene& s) { s.world.SetState(s.player, 54, true); }, {0, 0}},
        {"a player in another state", [](Scene& s) { s.world.SetState(s.player, 53, true); }, {1, 0}},
        {"a player without a room", [](Scene& s) { s.player->path->room = nullptr; }, {0, 0}},
        {"two piles in reach: one a tick, the chain's first first",
         [](Scene& s) {
             Unit* second = s.world.AddItem("gld ");
             s.world.Place(second, s.room, 51, 51);   // placed last: the chain's head
             s.more.push_back(second);
         },
         {2, 1}},
        {"full gold with two piles in reach",
         [](Scene& s) {
             s.world.SetBaseStat(s.player, kStatGold, 1000);
             Unit* second = s.world.AddItem("gld ");
             s.world.Place(second, s.room, 51, 51);
             s.more.push_back(second);
         },
         {0, 0}},
        {"past a player's pile, a far pile and a potion to the pile",
         [](Scene& s) {
             Unit* dropped = s.world.AddItem("gld ");
             dropped->ownerType = kUnitPlayer, dropped->ownerId = 2;
             s.world.Place(dropped, s.room, 50, 51);
             Unit* far = s.world.AddItem("gld ");
             s.world.Place(far, s.room, 90, 90);
             Unit* potion = s.world.AddItem("hp1 ");
             s.world.Place(potion, s.room, 50, 49);
         },
         {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world().ClearCalls();
        Unit* player = PlayerInField();
        world().SetGoldLimit(player, 1000);
        world().SetBaseStat(player, kStatGold, 10);
        Scene scene{world(), player, field_, GoldAt(field_, 52, 50), {}};
        c.change(scene);
        const auto unitPicked = [&](size_t which) { return which == 1 ? scene.pile : scene.more.at(which - 2); };
        for (size_t tick = 0; tick < c.picked.size(); ++tick) {
            SCOPED_TRACE("tick " + std::to_string(tick + 1));
            client().Clear();
            AutoPickUpGold(player);
            const size_t which = c.picked[tick];
            if (which == 0) {
                EXPECT_EQ(Sent(), std::vector<Bytes>{});
                continue;
            }
            Unit* unit = unitPicked(which);
            EXPECT_EQ(Sent(), std::vector<Bytes>{PickUp(unit->unitId)});
            world().TakeOutOfGame(unit);
        }
        if (c.picked[0] == 0) {
            Room* room = D2COMMON_GetUnitRoom(scene.pile);
            if (room != nullptr) {
                const std::vector<Unit*> units = world().UnitsIn(room);
                EXPECT_NE(std::find(units.begin(), units.end(), scene.pile), units.end()) << "the pile stays";
            }
        }
    }
}

// The tick only marks the gold step due; the room's chain, which the host's
// receive path changes, is walked on the game's own thread by its frame hook
// (the view-overlay draw), one walk per tick however many frames come.
TEST_F(ClientTickTest, TheGoldWalkRunsOnTheGamesFrameNeverOnTheTickThread) {
    MRVN_STAND_IN(world(), D2CLIENT_Off52D90, [] { return 0x52D9u; });
    Unit* player = PlayerInField();
    world().SetGoldLimit(player, 1000);
    Unit* first = GoldAt(field_, 52, 50);
    Unit* second = GoldAt(field_, 51, 51);       // placed last: the chain's head
    std::thread([] { ClientTick(0); }).join();   // the entry, on a thread of its own
    client().Clear();
    world().ClearCalls();

    std::thread([] { ClientTick(1); }).join();
    EXPECT_TRUE(world().Calls(acc::D2COMMON_GetUnitRoom).calls().empty()) << "the tick walked";
    EXPECT_EQ(Sent(), std::vector<Bytes>{});

    EXPECT_EQ(MrvnEdge_GameFrameHook(), 0x52D9u);
    EXPECT_EQ(Sent(), std::vector<Bytes>{PickUp(second->unitId)});
    EXPECT_FALSE(world().Calls(acc::D2COMMON_GetUnitRoom).calls().empty());
    world().TakeOutOfGame(second);   // the server's answer
    MrvnEdge_GameFrameHook();
    MrvnEdge_GameFrameHook();
    EXPECT_EQ(Sent().size(), 1u) << "frames without a tick walk nothing";

    std::thread([] { ClientTick(2); }).join();
    MrvnEdge_GameFrameHook();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{PickUp(second->unitId), PickUp(first->unitId)}));

    // Leaving the game drops a step that was due.
    std::thread([] { ClientTick(3); }).join();
    client().SetLocalPlayer(nullptr);
    std::thread([] { ClientTick(4); }).join();
    EXPECT_FALSE(gGoldPickUpDue.load());
}

TEST_F(ClientTickTest, PickUpRequestBytesAreTheHostsThirteen) {
    Unit* player = PlayerInField();
    world().SetGoldLimit(player, 1000);
    Unit* pile = GoldAt(field_, 51, 50);
    pile->unitId = 0x12345678;
    AutoPickUpGold(player);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{0x16, 4, 0, 0, 0, 0x78, 0x56, 0x34, 0x12, 0, 0, 0, 0}}));
    AutoPickUpGold(nullptr);
    Unit* monster = world().AddMonster(5);
    world().Place(monster, field_, 50, 50);
    AutoPickUpGold(monster);
    EXPECT_EQ(Sent().size(), 1u) << "no player, or a unit that is not a player, picks nothing up";
}

TEST_F(ClientTickTest, AUnitChainThatLoopsEndsTheWalk) {
    Unit* player = PlayerInField();
    world().SetGoldLimit(player, 1000);
    Unit* potion = world().AddItem("hp1 ");
    Unit* far = world().AddItem("gld ");
    world().Place(potion, field_, 50, 51);
    world().Place(far, field_, 90, 90);
    // The host relinks the chain while the tick walks it: a cycle without the player.
    Unit* const savedNext = potion->roomNext;
    potion->roomNext = far;
    ASSERT_EQ(far->roomNext, potion);
    world().ClearCalls();

    AutoPickUpGold(player);

    EXPECT_EQ(Sent(), std::vector<Bytes>{});
    EXPECT_EQ(world().Calls(acc::D2COMMON_GetItemRecord).calls().size(), 4096u) << "at most 4,096 units walked";
    potion->roomNext = savedNext;
}

// ---- no allocation on an ordinary tick --------------------------------------------------

TEST_F(ClientTickTest, OrdinaryTicksAllocateNothing) {
    Unit* player = PlayerInField();
    world().SetGoldLimit(player, 1000);
    GoldAt(field_, 52, 50);
    GoldAt(field_, 48, 50);
    SetBuffTimer(14, 36, 1, 500, 0, 0, 1);
    ClientTick(0);   // the entry (replay and push) may allocate; the host routines bind here too
    RunDueGoldPickUp();
    ClientTick(1);
    RunDueGoldPickUp();
    client().Clear();
    world().ClearCalls();
    constexpr size_t kTicks = 200;
    {
        AllocationScope scope;
        for (size_t i = 0; i < kTicks; ++i) {
            ClientTick(static_cast<uint32_t>(i + 2));
            RunDueGoldPickUp();   // the game's frame after the tick
        }
        EXPECT_EQ(scope.count(), 0u);
    }
    EXPECT_EQ(client().sent().size(), kTicks) << "a pick-up request every tick: the host was reached";
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10049).calls().size(), kTicks);
    BuffTimer copy[kMaxBuffTimers];
    ASSERT_EQ(CopyBuffTimers(copy), 1u);
    EXPECT_EQ(copy[0].remaining, 500 - 2 - static_cast<int32_t>(kTicks));
}

// ---- the real tick thread -------------------------------------------------------------------

// Where the tick thread's 40 ms sleeps go: every pass is counted and sleeps a
// moment for real; once the gate closes the thread is held there for good,
// since the tick thread never ends and must not reach the world after the
// test. The gate is never freed: a held thread waits on it until the process ends.
struct TickGate {
    std::mutex lock;
    std::condition_variable changed;
    uint64_t passes = 0;
    bool closing = false, held = false;
};

TEST_F(ClientTickTest, RealTickThreadEntersAndLeavesGamesWhileTheWindowThreadDraws) {
    ASSERT_EQ(gClientTick, &ClientTick) << "set before any thread starts";
    // No chat log file: the entry's replay prints nothing, so only the window
    // thread writes the client's draw log.
    Unit* alice = PlayerInField();
    world().SetGoldLimit(alice, 1000);
    world().SetBaseStat(alice, kStatGold, 1000);   // full: the pick-up walks and sends nothing
    GoldAt(field_, 52, 50);
    Unit* bob = client().AddPlayer("Bob");
    bob->mode = kNeutralMode;
    world().Place(bob, field_, 60, 60);
    client().SetLocalPlayer(nullptr);
    client().SetScreen(800, 600);

    auto* gate = new TickGate;
    sim::SetSleepHook([gate](uint32_t) {
        std::unique_lock hold(gate->lock);
        ++gate->passes;
        gate->changed.notify_all();
        if (gate->closing) {
            gate->held = true;
            gate->changed.notify_all();
            for (;;) gate->changed.wait(hold);
        }
        hold.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    // Bounded: a tick thread that stopped shows as a failure, not a hang.
    auto waitPasses = [gate](uint64_t more) {
        std::unique_lock hold(gate->lock);
        const uint64_t target = gate->passes + more;
        return gate->changed.wait_for(hold, std::chrono::seconds(60), [&] { return gate->passes >= target; });
    };

    std::atomic<bool> drawing{true};
    std::atomic<uint64_t> frames{0};
    std::thread window([&] {
        while (drawing.load()) {
            SetBuffTimer(14, 36, 1, 100, 0, 0, 1);   // as a timer message would
            DrawBuffTimerIcons();
            GetPanelImage(PanelImage::HelpKey);
            client().ClearDraws();
            ++frames;
        }
    });

    sim::RunThreadsForReal(true);
    ASSERT_TRUE(plat::StartDetachedThread(&RunClientTickLoop, nullptr));
    sim::RunThreadsForReal(false);

    constexpr int kGames = 6;
    for (int game = 0; game < kGames; ++game) {
        SCOPED_TRACE("game " + std::to_string(game + 1));
        // Two passes after a change: the second tick has certainly seen it.
        client().SetLocalPlayer(game % 2 == 0 ? alice : bob);
        ASSERT_TRUE(waitPasses(2));
        EXPECT_EQ(gInGame.load(), 1);
        client().SetLocalPlayer(nullptr);
        ASSERT_TRUE(waitPasses(2));
        EXPECT_EQ(gInGame.load(), 0);
    }

    {
        std::unique_lock hold(gate->lock);
        gate->closing = true;
        ASSERT_TRUE(gate->changed.wait_for(hold, std::chrono::seconds(60), [&] { return gate->held; }));
    }
    drawing = false;
    window.join();
    EXPECT_GT(frames.load(), 0u);
    for (const ClientMessage& message : client().sent()) EXPECT_NE(message.storage[0], 0x16) << "full gold";
    EXPECT_TRUE(world().Calls(acc::D2COMMON_GetUnitRoom).calls().empty()) << "the tick thread walked a room";
    EXPECT_TRUE(world().Calls(acc::D2COMMON_Ord10049).calls().empty()) << "the tick thread walked a room";
}

}   // namespace
}   // namespace mrvn::testing
