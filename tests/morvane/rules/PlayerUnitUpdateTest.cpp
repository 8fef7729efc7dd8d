// The per-frame update of a player (its frame dispatch, pet upkeep, stat 184
// on worn items, the damage meter and the channelled skills' follow-up), the
// player-only filter and the meter's switch, over the simulated world.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/core/ids/TimedEventKinds.h"
#include "morvane/functions/GameCallbacks.h"
#include "morvane/rules/PlayerUnitSlots.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::StandIn;
using testing::ToWord;
using Words = std::vector<uint32_t>;
using Bytes = std::vector<uint8_t>;

// The field level holds the player's room. Level 1 is added as an act town and 157 as a town-area
// level; the channelled-skill cases use both to withhold follow-ups.
constexpr int32_t kFieldLevel = 2;
constexpr int32_t kActTown = 1;
constexpr int32_t kTownAreaLevel = 157;
// A point inside the 1,000 by 1,000 room that starts at 20000, 10000.
constexpr int32_t kPlayerX = 20650, kPlayerY = 10250;

// Each host routine that the update reaches is replaced by one that appends a line to steps_. A
// test can therefore compare the whole order of host calls as one vector.
class PlayerUnitUpdateTest : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        skills_ = world().MakeSkillRecords(400);
        world().MakeStateRecords(200);
        world().MakeMissileRecords(100);
        world().MakeItemStatCostRecords(512);
        world().AddLevel(kFieldLevel, 0);
        world().AddLevel(kActTown, 0, true);
        world().AddLevel(kTownAreaLevel, 4);
        room_ = world().AddRoom(kFieldLevel, 20000, 10000, 1000, 1000);
        steps_.clear();
        steps_.reserve(64);
        // The per-frame host routine answers 0x79B1, which the edge must return unchanged.
        host_ = &MRVN_STAND_IN(world(), D2GAME_Off79B10, [this](GameInstance*, Unit*, int32_t, int32_t) {
            steps_.push_back("host");
            return 0x79B1;
        });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_MoveUnitToUnit,
                              [this](Unit* pet, GameInstance*, Unit* owner, int32_t kind, int32_t, int32_t, int32_t) {
                                  steps_.push_back("move " + std::to_string(pet->unitId) + " to " +
                                                   std::to_string(owner->unitId) + " kind " + std::to_string(kind));
                                  return 1;
                              });
        // stats_ keeps every call with all six values for the tests that check which item and
        // client were passed.
        stats_ =
            &MRVN_STAND_IN_BRIDGED(world(), D2GAME_SendUnitStatUpdate,
                                   [this](Unit*, int32_t, ClientRecord*, int32_t, int32_t stat, int32_t value) {
                                       steps_.push_back("stat " + std::to_string(stat) + " = " + std::to_string(value));
                                       return 0;
                                   });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffD24B0, [this](Unit*) {
            steps_.push_back("D24B0");
            return 0;
        });
        MRVN_STAND_IN(world(), D2COMMON_Ord10201,
                      [this](Unit*, int32_t flag) { steps_.push_back("10201 " + std::to_string(flag)); });
        player_ = world().AddPlayer("Alice", 1);
        world().Place(player_, room_, kPlayerX, kPlayerY);
    }

    // A new world for each case of a table.
    void Fresh() {
        // SetUp runs again, so player_, room_ and every replacement are new; pointers taken before
        // the call must not be used after it.
        TearDown();
        SetUp();
    }
    // One call as the host's slot makes it, at a frame.
    int32_t UpdateAt(uint32_t frame, Unit* unit = nullptr) {
        // The frame decides which of the per-frame work runs.
        world().game()->frame = frame;
        // 5 and 6 are the slot's two other values, which the host routine must receive unchanged.
        return MrvnEdge_UpdatePlayerUnit(world().game(), unit != nullptr ? unit : player_, 5, 6);
    }
    PlayerData* Data() { return PlayerDataOf(player_); }
    // The bytes of each packet sent so far, in send order.
    std::vector<Bytes> Sent() {
        std::vector<Bytes> bytes;
        for (const testing::SentPacket& p : world().sent()) bytes.push_back(p.bytes);
        return bytes;
    }

    // ---- pets ----
    // Pet lists of `types` types; type 1 follows by teleport.
    void MakePetLists(int32_t types = 2) {
        // Only type 1 gets the teleport bit; pets of other types are never moved.
        PetTypeRecord* records = world().MakePetTypeRecords(types);
        records[1].flags = kPetTypeFollowsByTeleport;
        // One list head per type, hung on the player's data.
        lists_ = world().Allocate<PetListHead>(sizeof(PetListHead) * types);
        Data()->petLists = lists_;
    }
    Unit* AddPet(int32_t type, int32_t mode, int32_t dx, int32_t dy) {
        Unit* pet = world().AddMonster(5);
        pet->mode = mode;
        world().Place(pet, room_, kPlayerX + dx, kPlayerY + dy);
        auto* node = world().Allocate<PetNode>(0x20);
        node->unitId = pet->unitId;
        // New nodes go at the head, so the pet added last comes first in its list.
        node->next = lists_[type].first;
        lists_[type].first = node;
        return pet;
    }

    // ---- worn items ----
    Unit* WornItem(int32_t stat487, int32_t bodyLocation = 4) {
        // Equipped at body location 4 unless given another; stat 487 decides whether the item is
        // sent stat 184.
        Unit* item = world().AddItem("axe ");
        world().Equip(player_, item, bodyLocation);
        world().SetBaseStat(item, 487, stat487);
        return item;
    }

    SkillRecord* skills_ = nullptr;
    Room* room_ = nullptr;
    Unit* player_ = nullptr;
    PetListHead* lists_ = nullptr;
    StandIn* host_ = nullptr;
    StandIn* stats_ = nullptr;
    std::vector<std::string> steps_;
};

// ---- the frame dispatch -------------------------------------------------------------------

TEST_F(PlayerUnitUpdateTest, EachFrameOfTheSecondRunsItsWorkAfterTheHostValue) {
    // The work follows the frame modulo 25. At 0 far pets are moved (250, 275), at 1 stat 184 goes
    // to worn items (251), and at 2 the meter runs (252). Other frames, such as 3 and 24, run only
    // the host routine, which always comes first.
    MakePetLists();
    Unit* pet = AddPet(1, 2, 60, 0);   // far: moved at frame 0
    const std::string move =
        "move " + std::to_string(pet->unitId) + " to " + std::to_string(player_->unitId) + " kind 3";
    // Life 50 of 100 leaves 50 percent missing, which is sent as 51.
    WornItem(1);   // shows stat 184: sent at frame 1
    world().SetBaseStat(player_, 6, 50);
    world().SetBaseStat(player_, 7, 100);
    // A sample count of 1 switches the meter on.
    Data()->meterSampleCount = 1;   // the meter: sent at frame 2
    Data()->meterDamage = 300;
    struct Case {
        uint32_t frame;
        std::vector<std::string> steps;
        bool meter;
    };
    const Case cases[] = {
        {250, {"host", move}, false}, {251, {"host", "stat 184 = 51", "D24B0", "10201 1"}, false},
        {252, {"host"}, true},        {253, {"host"}, false},
        {274, {"host"}, false},       {275, {"host", move}, false},
    };
    for (const Case& c : cases) {
        steps_.clear();
        world().ClearCalls();
        const size_t sentBefore = world().sent().size();
        // A last damage at the current frame keeps the meter from restarting (see the 126-frame
        // case further down).
        Data()->meterLastFrame = static_cast<int32_t>(c.frame);
        EXPECT_EQ(UpdateAt(c.frame), 0x79B1) << "the host value's result, frame " << c.frame;
        EXPECT_EQ(host_->last(), (Words{ToWord(world().game()), ToWord(player_), 5, 6})) << c.frame;
        EXPECT_EQ(steps_, c.steps) << c.frame;
        // Only frame 252 sends a packet, the meter's.
        EXPECT_EQ(world().sent().size() - sentBefore, c.meter ? 1u : 0u) << c.frame;
    }
}

// With a null game or a null unit, the edge still calls the host routine with the null passed
// through and returns its value, but does none of its own work: at frame 2 with the meter on,
// nothing is sent.
TEST_F(PlayerUnitUpdateTest, WithoutGameOrUnitOnlyTheHostValueRuns) {
    Data()->meterSampleCount = 1;
    world().game()->frame = 2;
    EXPECT_EQ(MrvnEdge_UpdatePlayerUnit(nullptr, player_, 1, 2), 0x79B1);
    EXPECT_EQ(MrvnEdge_UpdatePlayerUnit(world().game(), nullptr, 1, 2), 0x79B1);
    EXPECT_EQ(host_->calls().size(), 2u);
    EXPECT_EQ(host_->calls()[0], (Words{0, ToWord(player_), 1, 2}));
    EXPECT_EQ(host_->calls()[1], (Words{ToWord(world().game()), 0, 1, 2}));
    EXPECT_TRUE(world().sent().empty());
}

// ---- pets ----------------------------------------------------------------------------------

TEST_F(PlayerUnitUpdateTest, PetsFarAwayAreBroughtBackByTeleport) {
    // The bound is a squared distance in tiles above 48² = 2,304. At 49 tiles (2,401) and at 48
    // and 1 (2,305) the pet moves; at 48 (2,304) it does not. Modes 0 and 12 are not moved, modes
    // 1 and 2 are, and only a type with the teleport bit moves.
    struct Case {
        const char* what;
        int32_t type, mode, dx, dy;
        bool moved;
    };
    const Case cases[] = {
        {"49 tiles", 1, 2, 49, 0, true},
        {"48 tiles", 1, 2, 48, 0, false},
        {"48 and 1: above 2,304 squared", 1, 2, 48, 1, true},
        {"diagonal 35, 35 (2,450)", 1, 2, -35, 35, true},
        {"mode 0", 1, 0, 60, 0, false},
        {"mode 12", 1, 12, 60, 0, false},
        {"mode 1", 1, 1, 60, 0, true},
        {"a type without the teleport bit", 0, 2, 60, 0, false},
    };
    for (const Case& c : cases) {
        // A fresh world for each case, so pets and calls from earlier cases do not count.
        Fresh();
        MakePetLists();
        Unit* pet = AddPet(c.type, c.mode, c.dx, c.dy);
        // Frame 0 is a pet frame.
        UpdateAt(0);
        const std::vector<std::string> moved = {
            "host", "move " + std::to_string(pet->unitId) + " to " + std::to_string(player_->unitId) + " kind 3"};
        EXPECT_EQ(steps_, c.moved ? moved : std::vector<std::string>{"host"}) << c.what;
        EXPECT_EQ(world().Calls(acc::D2GAME_MoveUnitToUnit).calls().empty(), !c.moved) << c.what;
        if (c.moved) {
            // The move gets the pet, the game, the owner, kind 3 and three zeros.
            EXPECT_EQ(world().Calls(acc::D2GAME_MoveUnitToUnit).last(),
                      (Words{ToWord(pet), ToWord(world().game()), ToWord(player_), 3, 0, 0, 0}))
                << c.what;
        }
    }
}

TEST_F(PlayerUnitUpdateTest, AModeOnePetWithoutAKindTwoEventGetsOneNextFrame) {
    // At a pet frame, a mode-1 pet with no AI-step event gets one for the next frame, with no
    // callback. A pet that already has one keeps just that one, and a mode-2 pet gets none. Three
    // types make type 2 a later list.
    MakePetLists(3);
    Unit* idle = AddPet(0, 1, 1, 1);
    Unit* waiting = AddPet(0, 1, 2, 2);
    world().AddTimedEvent(waiting, kTimedEventAiStep);
    Unit* walking = AddPet(2, 2, 3, 3);
    Unit* second = AddPet(2, 1, 4, 4);   // a later type and the second node of its list
    // 500 % 25 is 0, a pet frame.
    UpdateAt(500);
    for (Unit* pet : {idle, second}) {
        ASSERT_EQ(world().CountTimedEvents(pet, kTimedEventAiStep), 1) << pet->unitId;
        EXPECT_EQ(pet->timedEvents->frame, 501) << pet->unitId;
        EXPECT_EQ(pet->timedEvents->callback, nullptr) << pet->unitId;
    }
    EXPECT_EQ(world().CountTimedEvents(waiting, kTimedEventAiStep), 1) << "it had one";
    EXPECT_EQ(world().CountTimedEvents(walking, kTimedEventAiStep), 0) << "mode 2";

    // Pets past the pet-type count are not looked at; a node whose unit is
    // gone is passed over.
    world().tables()->petTypeCount = 2;
    // Events are cleared, so the counts below see only the next frame's work.
    second->timedEvents = nullptr;
    idle->timedEvents = nullptr;
    // idle's node stays in the list, but its unit is out of the game.
    world().TakeOutOfGame(idle);
    UpdateAt(525);
    EXPECT_EQ(world().CountTimedEvents(second, kTimedEventAiStep), 0);
    EXPECT_EQ(world().CountTimedEvents(idle, kTimedEventAiStep), 0);
}

// ---- stat 184 on worn items ----------------------------------------------------------------

TEST_F(PlayerUnitUpdateTest, WornItemsWithStat487AreSentTheMissingLifePlusOne) {
    // Life 300 of 1,000 leaves 70 percent missing, sent as 71. Only worn items with stat 487 above
    // 0 count: 0 and -1 do not, and location 11 and the inventory are not worn. Each item that
    // counts gets its own update, then D24B0 and ordinal 10201 with 1 run once.
    world().SetBaseStat(player_, 6, 300);   // 700 of 1,000 missing: 70
    world().SetBaseStat(player_, 7, 1000);
    Unit* shown = WornItem(3);
    WornItem(0);
    WornItem(-1);
    Unit* swapped = WornItem(1, 11);   // the swapped weapon slots are not worn
    Unit* carried = world().AddItem("hp1 ");
    world().PutInInventory(player_, carried);
    world().SetBaseStat(carried, 487, 1);
    Unit* second = WornItem(1, 5);
    // 26 % 25 is 1, the stat-184 frame.
    UpdateAt(26);
    EXPECT_EQ(steps_, (std::vector<std::string>{"host", "stat 184 = 71", "stat 184 = 71", "D24B0", "10201 1"}));
    const ClientRecord* client = Data()->client;
    // The update gets the item, 0, the player's client, 1, stat 184 and the value.
    EXPECT_EQ(stats_->calls().at(0), (Words{ToWord(shown), 0, ToWord(client), 1, 184, 71}));
    EXPECT_EQ(stats_->calls().at(1).at(0), ToWord(second));
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10201).last(), (Words{ToWord(player_), 1}));
    (void)swapped;

    // Nothing shown: neither of the two host calls after.
    Fresh();
    WornItem(0);
    UpdateAt(1);
    EXPECT_EQ(steps_, std::vector<std::string>{"host"});
    // No client: the step is skipped.
    WornItem(2);
    Data()->client = nullptr;
    UpdateAt(1);
    EXPECT_EQ(steps_, (std::vector<std::string>{"host", "host"}));
}

// ---- the damage meter ----------------------------------------------------------------------

TEST_F(PlayerUnitUpdateTest, TheMeterAveragesPerSecondAndTellsTheClient) {
    // The average is (old average × count + damage) / (count + 1), truncated. For example, 3, 100
    // and 500 give (300 + 500) / 4 = 200. Damage is 0 afterwards. The count stays put when average
    // and damage are both 0, and a count of -1 goes to 0 with its average kept.
    struct Case {
        const char* what;
        int32_t count, value, damage, lastFrame;
        int32_t average, countAfter;
    };
    // 502 % 25 is 2, the meter's frame; a last frame of 377 lies 125 frames back and 376 lies 126
    // back, which restarts at count 1 with average 0.
    constexpr uint32_t kNow = 502;
    // 30,000 × 100,000 = 3×10⁹ is past 2³¹, yet the result is 3×10⁹ / 30,001 = 99,996, so the
    // product must not wrap.
    const Case cases[] = {
        {"n 3, a 100, d 500", 3, 100, 500, 500, 200, 4},
        {"nothing counted: the count stays", 5, 0, 0, 500, 0, 5},
        {"only an old average", 3, 80, 0, 500, 60, 4},
        {"a x n past 2^31", 30000, 100000, 0, 500, 99996, 30001},
        {"125 frames after the last damage: kept", 3, 100, 500, 377, 200, 4},
        {"126 frames after: restarts at 1", 3, 100, 500, 376, 0, 1},
        {"the count at its top stays there", std::numeric_limits<int32_t>::max(), 10, 10, 500, 10,
         std::numeric_limits<int32_t>::max()},
        {"a count of -1 keeps its average", -1, 40, 40, 500, 40, 0},
    };
    for (const Case& c : cases) {
        Fresh();
        Data()->meterSampleCount = c.count;
        Data()->meterValue = c.value;
        Data()->meterDamage = c.damage;
        Data()->meterLastFrame = c.lastFrame;
        UpdateAt(kNow);
        EXPECT_EQ(Data()->meterValue, c.average) << c.what;
        EXPECT_EQ(Data()->meterSampleCount, c.countAfter) << c.what;
        EXPECT_EQ(Data()->meterDamage, 0) << c.what;
        // Byte 0x66 followed by the average as four bytes, low byte first.
        Bytes message = {0x66, 0, 0, 0, 0};
        for (int k = 0; k < 4; ++k) message[1 + k] = static_cast<uint8_t>(static_cast<uint32_t>(c.average) >> (8 * k));
        EXPECT_EQ(Sent(), std::vector<Bytes>{message}) << c.what;
        // The packet goes to the player's own client.
        EXPECT_EQ(world().sent().at(0).client, Data()->client) << c.what;
    }
}

// A sample count of 0 means off: the damage stays untouched and nothing is sent.
TEST_F(PlayerUnitUpdateTest, TheMeterRunsOnlyWhenSwitchedOnAndSendsOnlyInGame) {
    Data()->meterDamage = 500;
    Data()->meterLastFrame = 2;
    UpdateAt(2);
    EXPECT_EQ(Data()->meterDamage, 500) << "off: nothing counted";
    EXPECT_TRUE(world().sent().empty());

    // Bob's client is in the entering state: the meter still averages, (0 × 1 + 500) / 2 = 250,
    // but sends nothing.
    Unit* entering = world().AddPlayer("Bob", 1, kClientStateEntering);
    PlayerDataOf(entering)->meterSampleCount = 1;
    PlayerDataOf(entering)->meterDamage = 500;
    PlayerDataOf(entering)->meterLastFrame = 2;
    UpdateAt(2, entering);
    EXPECT_EQ(PlayerDataOf(entering)->meterValue, 250) << "the average is kept";
    EXPECT_TRUE(world().sent().empty()) << "a client not in state 4 is sent nothing";

    // With no client at all the meter still runs: frame 27 is a meter frame and the count is now
    // 2, so (250 × 2 + 100) / 3 = 200.
    PlayerDataOf(entering)->client = nullptr;
    PlayerDataOf(entering)->meterDamage = 100;
    UpdateAt(27, entering);
    EXPECT_EQ(PlayerDataOf(entering)->meterValue, 200);
}

// Switching on sets the count to 1 only from 0 and keeps a running count; switching off always
// sets it to 0.
TEST_F(PlayerUnitUpdateTest, TheClientsSwitchTurnsTheMeterOnAndOff) {
    struct Case {
        int32_t before;
        bool on;
        int32_t after;
    };
    const Case cases[] = {{0, true, 1}, {7, true, 7}, {7, false, 0}, {0, false, 0}};
    for (const Case& c : cases) {
        Data()->meterSampleCount = c.before;
        SwitchDamageMeter(Data(), c.on);
        EXPECT_EQ(Data()->meterSampleCount, c.after) << c.before << " " << c.on;
    }
    // No expectation follows; the call with null data only has to return.
    SwitchDamageMeter(nullptr, true);
}

// ---- channelled skills ---------------------------------------------------------------------

class ChannelledSkills : public PlayerUnitUpdateTest {
protected:
    // Skill 60 is set with byte +0x10 at 18, byte +0x13 at 6, and a first server missile of 40,
    // within the 100 missile records. It is made the active skill at level 1, with a state-12 stat
    // list attached.
    static constexpr int32_t kSkill = 60;
    void SetUp() override {
        PlayerUnitUpdateTest::SetUp();
        skills_[kSkill].byte10 = 18;
        skills_[kSkill].byte13 = 6;
        skills_[kSkill].serverMissiles[0] = 40;
        world().SetActiveSkill(player_, world().GiveSkill(player_, kSkill, 1));
        world().Attach(player_, world().NewStatList(0, 12));
        target_ = world().AddMonster(7);
        // The path-target routine answers target_, which every follow-up must be aimed at.
        MRVN_STAND_IN(world(), D2COMMON_GetPathTargetUnit, [this](Path*) { return target_; });
        followUp_ = &MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off37030,
                                           [](Unit*, GameInstance*, int32_t, Unit*, int32_t) { return 0; });
    }
    // The frames in [from, to] at which a follow-up was scheduled (each at frame + 4).
    std::vector<uint32_t> FollowUpFrames(uint32_t from, uint32_t to) {
        // Each frame starts with no events, so those found come from that frame's update alone.
        // The events due at frame + 4 are then run, and every follow-up they make is checked.
        std::vector<uint32_t> frames;
        for (uint32_t frame = from; frame <= to; ++frame) {
            player_->timedEvents = nullptr;
            UpdateAt(frame);
            for (const TimedEvent* e = player_->timedEvents; e != nullptr; e = e->next) {
                if (e->callback != &MrvnEdge_DelayedHitFollowUp) continue;
                EXPECT_EQ(e->kind, kTimedEventCallback);
                EXPECT_EQ(static_cast<uint32_t>(e->frame), frame + 4);
                frames.push_back(frame);
            }
            // Run as the host's wheel runs it: value 14, aimed at the path target.
            followUp_->clear();
            world().RunDueCallbackEvents(player_, static_cast<int32_t>(frame + 4));
            for (const std::vector<uint32_t>& call : followUp_->calls())
                EXPECT_EQ(call,
                          (std::vector<uint32_t>{ToWord(player_), ToWord(world().game()), 14, ToWord(target_), 0}));
        }
        return frames;
    }
    Unit* target_ = nullptr;
    testing::StandIn* followUp_ = nullptr;
};

// Follow-ups fall on frames divisible by the cast frames. That is 12 for class 1 (36, 48, 60), 15
// with state 139 (45, 60), and 14 with state 140 even when 139 is also set (42, 56). It is 19 for
// class 0 with cast rate 0 (38, 57); class 7 gets none.
TEST_F(ChannelledSkills, TheFollowUpComesEveryCastFramesByTheRowOfTheKey) {
    // Faster cast rate 10 reaches one breakpoint of class 1 (13 - 1), one of
    // state 139 (16 - 1) and two of state 140 (16 - 2).
    world().SetBaseStat(player_, 105, 10);
    struct Case {
        const char* what;
        int32_t charClass;
        std::vector<int32_t> states;
        std::vector<uint32_t> frames;
    };
    const Case cases[] = {
        {"class 1", 1, {}, {36, 48, 60}},
        {"state 139", 1, {139}, {45, 60}},
        {"state 140 before 139", 1, {139, 140}, {42, 56}},
        {"class 0 without faster casting", 0, {}, {38, 57}},
        {"a class without a cast-rate row", 7, {}, {}},
    };
    for (const Case& c : cases) {
        player_->classId = c.charClass;
        // Both states are cleared first, since the same player carries over from case to case.
        for (int32_t state : {139, 140}) world().SetState(player_, state, false);
        for (int32_t state : c.states) world().SetState(player_, state, true);
        if (c.charClass == 0) world().SetBaseStat(player_, 105, 0);
        EXPECT_EQ(FollowUpFrames(31, 60), c.frames) << c.what;
    }
}

// The follow-up comes four frames after the update that scheduled it: a
// path target the host removed meanwhile, its record reused, gets none.
TEST_F(ChannelledSkills, APathTargetGoneBeforeTheFollowUpGetsNone) {
    // 36 is a multiple of 12, so the update schedules one follow-up.
    player_->classId = 1;
    world().SetBaseStat(player_, 105, 10);   // every 12 frames
    player_->timedEvents = nullptr;
    UpdateAt(36);
    ASSERT_EQ(world().CountTimedEvents(player_, kTimedEventCallback), 1);
    world().TakeOutOfGame(target_);
    // The target's memory is overwritten and given a monster's type and id 1, like a record taken
    // by another unit. The event still runs (one is counted) but reaches no follow-up.
    std::memset(static_cast<void*>(target_), 0xA5, kUnitSize);
    target_->type = kUnitMonster;
    target_->unitId = 1;
    followUp_->clear();
    EXPECT_EQ(world().RunDueCallbackEvents(player_, 40), 1);
    EXPECT_TRUE(followUp_->calls().empty());
}

// Frame 39, three times 13 cast frames, is a follow-up frame for the skill as SetUp leaves it;
// each case changes one condition in a fresh world.
TEST_F(ChannelledSkills, WhatHasNoFollowUp) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        bool followUp;
    };
    // Byte +0x13 passes at 6 and 18 but not at 12, and byte +0x10 fails at 10. Missile 300 is past
    // the 100 records. The town-area rectangle holds 20660, 10300 but not 20620, 10250.
    const Case cases[] = {
        {"the skill as it is", [] {}, true},
        {"byte +0x13 is 18", [&] { skills_[kSkill].byte13 = 18; }, true},
        {"byte +0x13 is 12", [&] { skills_[kSkill].byte13 = 12; }, false},
        {"byte +0x10 is 10", [&] { skills_[kSkill].byte10 = 10; }, false},
        {"no missile record", [&] { skills_[kSkill].serverMissiles[0] = 300; }, false},
        {"no list of state 12", [&] { player_->statList->attachedChainA = nullptr; }, false},
        {"no active skill", [&] { world().SetActiveSkill(player_, nullptr); }, false},
        {"in an act town", [&] { world().Place(player_, world().AddRoom(kActTown, 20000, 10000), 20650, 10250); },
         false},
        {"in a town-area rectangle",
         [&] { world().Place(player_, world().AddRoom(kTownAreaLevel, 20000, 10000, 1000, 1000), 20660, 10300); },
         false},
        {"a town-area level outside its rectangle",
         [&] { world().Place(player_, world().AddRoom(kTownAreaLevel, 20000, 10000, 1000, 1000), 20620, 10250); },
         true},
    };
    for (const Case& c : cases) {
        Fresh();
        c.arrange();
        EXPECT_EQ(FollowUpFrames(39, 39), c.followUp ? std::vector<uint32_t>{39} : std::vector<uint32_t>{}) << c.what;
    }
    // A monster is not followed up by the player slot.
    Fresh();
    Unit* wolf = world().AddMonster(3);
    world().Place(wolf, room_, kPlayerX, kPlayerY);
    world().SetActiveSkill(wolf, world().GiveSkill(wolf, kSkill, 1));
    world().Attach(wolf, world().NewStatList(0, 12));
    world().game()->frame = 39;
    // Called directly, since FollowUpFrames works only on player_.
    MrvnEdge_UpdatePlayerUnit(world().game(), wolf, 0, 0);
    EXPECT_EQ(world().CountTimedEvents(wolf, kTimedEventCallback), 0);
}

TEST_F(ChannelledSkills, AFrameAllocatesNothing) {
    // Frames 50 to 52 cover the pet, stat and meter work, and 39 covers a follow-up, all inside
    // the scope, so none of them may allocate.
    MakePetLists();
    AddPet(1, 1, 60, 0);
    WornItem(1);
    Data()->meterSampleCount = 1;
    for (uint32_t frame = 0; frame < 40; ++frame) UpdateAt(frame);   // thunks bind on their first call
    world().ClearCalls();
    steps_.clear();
    // Cleared so only follow-ups from the frames below are counted: 52 is 4 × 13 and 39 is 3 × 13.
    player_->timedEvents = nullptr;
    {
        testing::AllocationScope scope;
        for (uint32_t frame = 50; frame < 53; ++frame) UpdateAt(frame);
        UpdateAt(39);
        EXPECT_EQ(scope.count(), 0u);
    }
    // 50 % 25 is 0: host and move; at 51: host, stat, D24B0 and 10201; at 52 and 39: host each,
    // eight in all.
    EXPECT_EQ(steps_.size(), 8u) << "four host calls, a move, a stat update and its two host calls";
    EXPECT_EQ(world().sent().size(), 1u) << "the meter";
    EXPECT_EQ(world().CountTimedEvents(player_, kTimedEventCallback), 2) << "frames 52 and 39 (13 cast frames)";
}

// ---- the player-only filter ----------------------------------------------------------------

TEST_F(PlayerUnitUpdateTest, TheFilterLetsOnlyPlayersWithDataThrough) {
    // Only a player with player data passes: the host routine gets the first, third and fourth
    // values, without the unit, and its result is returned. Anything else returns 0 without
    // calling it.
    auto& host = MRVN_STAND_IN(world(), D2GAME_Off79A60, [](int32_t, int32_t, int32_t) { return 0x79A6; });
    Unit* bare = world().AddPlayer("Bare");
    bare->typeData = nullptr;
    struct Case {
        const char* what;
        Unit* unit;
        bool passes;
    };
    const Case cases[] = {
        {"a player", player_, true},
        {"a player without player data", bare, false},
        {"a monster", world().AddMonster(4), false},
        {"an item", world().AddItem("axe "), false},
        {"no unit", nullptr, false},
    };
    for (const Case& c : cases) {
        world().ClearCalls();
        EXPECT_EQ(MrvnEdge_FilterPlayerOnlyUpdate(11, c.unit, 22, 33), c.passes ? 0x79A6 : 0) << c.what;
        EXPECT_EQ(host.calls().size(), c.passes ? 1u : 0u) << c.what;
        if (c.passes) {
            EXPECT_EQ(host.last(), (Words{11, 22, 33})) << c.what;
        }
    }
}

}   // namespace
}   // namespace mrvn
