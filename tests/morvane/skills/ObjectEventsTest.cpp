// The map events' objects: the lever puzzle, the event shrine and the gate
// lever, with the nearby-object search the gate lever uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/core/Random.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/MapTypes.h"
#include "morvane/skills/ObjectFunctions.h"
#include "tests/morvane/skills/ObjectTestSupport.h"

namespace mrvn {
namespace {

using testing::ToWord;
using testing::Words;

// Fixture for the lever puzzle on map type kMapTypeSpecialArea168. It places three levers and, to
// their right, the activator of class 592, all in the player's room on row 5030.
class LeverPuzzleObject : public testing::ObjectWorldTest {
protected:
    void SetUp() override {
        ObjectWorldTest::SetUp();
        game_->mapType = kMapTypeSpecialArea168;
        // Lever i has class 589 + i at x 5020 + 10·i. So levers_[0] stands at (5020, 5030), the
        // point the guardian-position check in the solving test expects.
        for (int32_t i = 0; i < 3; ++i) levers_[i] = ObjectIn(room_, 589 + i, 5020 + 10 * i, 5030);
        activator_ = ObjectIn(room_, 592, 5060, 5030);
    }
    int32_t Use(Unit* object) { return OperateLeverPuzzleObject(Record(object), 0); }
    // Gathers the class ids of every monster unit in the room and sorts them, so comparisons do
    // not depend on the order the world lists units in.
    std::vector<int32_t> MonsterClasses() {
        std::vector<int32_t> classes;
        for (Unit* unit : world().UnitsIn(room_))
            if (unit->type == kUnitMonster) classes.push_back(unit->classId);
        std::sort(classes.begin(), classes.end());
        return classes;
    }
    Unit* levers_[3] = {};
    Unit* activator_ = nullptr;
};

// Traces the bit each lever owns: lever 1 sets 0x4, lever 2 then gives 0xC, and lever 1 again
// leaves 0x8. So lever i toggles bit 1 << (i + 1), and its mode flips along with the bit.
TEST_F(LeverPuzzleObject, EachLeverTogglesItsBitAndItsMode) {
    ASSERT_EQ(Use(levers_[1]), 1);
    EXPECT_EQ(game_->mapEventState, 0x4);
    EXPECT_EQ(levers_[1]->mode, 1);
    ASSERT_EQ(Use(levers_[2]), 1);
    EXPECT_EQ(game_->mapEventState, 0xC);
    ASSERT_EQ(Use(levers_[1]), 1);
    EXPECT_EQ(game_->mapEventState, 0x8);
    EXPECT_EQ(levers_[1]->mode, 0) << "toggled twice: back in mode 0";
    EXPECT_EQ(player_->pendingUpdateCode, 0) << "levers send no update code";
}

// With no lever pulled, state 0, the activator still answers 1. It changes neither the state nor
// its own mode and removes nothing, yet it sets update code 29 on the player, which the levers
// never do.
TEST_F(LeverPuzzleObject, TheActivatorWithoutALeverSetSolvesNothing) {
    ASSERT_EQ(Use(activator_), 1);
    EXPECT_EQ(game_->mapEventState, 0);
    EXPECT_EQ(activator_->mode, 0);
    EXPECT_EQ(player_->pendingUpdateCode, 29);
    EXPECT_TRUE(world().removed().empty());
}

// Levers 0 and 2 set bits 0x2 and 0x8 (0xA). The activator then adds 0x10 and goes to mode 1. Each
// pulled lever is removed and replaced by a monster: classes 989 and 991 here, that is lever
// classes 589 and 591 plus 400.
TEST_F(LeverPuzzleObject, SolvingTurnsThePulledLeversIntoTheirGuardians) {
    // A lever of another level stays as it is.
    Room* elsewhere = world().AddRoom(121, 9000, 9000, 100, 100);
    Unit* far = ObjectIn(elsewhere, 589, 9010, 9010);
    Use(levers_[0]);
    Use(levers_[2]);
    // Clears the recorded calls so only the activator's own D2COMMON_Ord10408 calls are looked at
    // below.
    world().ClearCalls();
    ASSERT_EQ(Use(activator_), 1);
    EXPECT_EQ(game_->mapEventState, 0xA | 0x10);
    EXPECT_EQ(activator_->mode, 1);
    EXPECT_EQ(MonsterClasses(), (std::vector<int32_t>{989, 991}));
    std::vector<Unit*> removed = world().removed();
    std::sort(removed.begin(), removed.end());
    std::vector<Unit*> pulled = {levers_[0], levers_[2]};
    std::sort(pulled.begin(), pulled.end());
    EXPECT_EQ(removed, pulled);
    EXPECT_EQ(levers_[1]->mode, 5) << "the lever left alone is set aside";
    Words objectsSetOff;   // the guardians' spawns call it too
    // Keeps only the calls whose first word is the activator or the unpulled lever. The expected
    // order is the activator first, then lever 1.
    for (const Words& call : world().Calls(acc::D2COMMON_Ord10408).calls())
        if (call[0] == ToWord(activator_) || call[0] == ToWord(levers_[1])) objectsSetOff.push_back(call[0]);
    EXPECT_EQ(objectsSetOff, (Words{ToWord(activator_), ToWord(levers_[1])}));
    // The class-589 lever in the level-121 room keeps mode 0, so solving touches only the puzzle's
    // own level.
    EXPECT_EQ(far->mode, 0);
    // The guardian of class 989 replaces lever 0 and must appear at that lever's point, (5020,
    // 5030).
    for (Unit* monster : world().UnitsIn(room_))
        if (monster->classId == 989) {
            int32_t x = 0, y = 0;
            GetUnitPosition(monster, &x, &y);
            EXPECT_EQ(std::make_pair(x, y), std::make_pair(5020, 5030)) << "at its lever";
        }

    // Solved: every later use answers 1 and changes nothing.
    EXPECT_EQ(Use(levers_[1]), 1);
    // 0x1A is 0xA | 0x10. After solving, lever 1 no longer toggles its 0x4 bit.
    EXPECT_EQ(game_->mapEventState, 0x1A);
    // On any other map type the operation answers 0 and marks the player with
    // kObjectRefusedUpdate.
    game_->mapType = kMapTypePlain;
    EXPECT_EQ(Use(levers_[1]), 0);
    EXPECT_EQ(player_->pendingUpdateCode, kObjectRefusedUpdate);
}

// Fixture for the event shrine: class 593 at (5050, 5050), with the game frame at 200 so timer
// frames can be checked as offsets from it.
class EventShrineObject : public testing::ObjectWorldTest {
protected:
    void SetUp() override {
        ObjectWorldTest::SetUp();
        shrine_ = ObjectIn(room_, 593, 5050, 5050);
        game_->frame = 200;
        world().AddItemRecord("iwss");
    }
    Unit* shrine_ = nullptr;
};

// Each case gives the map type and starting state, then the expected answer, state after, shrine
// mode, sounds sent, monsters created and whether items are created. On type 16, state 1 gives
// sounds only. On type 19, state 1 makes one monster and state 3 makes items. Every other state or
// type refuses.
TEST_F(EventShrineObject, StatesMoveOnByMapType) {
    struct Case {
        const char* what;
        int32_t mapType, state;
        int32_t result, after, mode;
        std::vector<int16_t> sounds;
        size_t monsters, items;
    };
    const Case cases[] = {
        {"type 16, state 1", kMapTypeTainted, 1, 1, 2, 1, {2680, 36}, 0, 0},
        {"type 19, state 1", kMapTypeShard, 1, 1, 2, 1, {668}, 1, 0},
        {"type 19, state 3", kMapTypeShard, 3, 1, 4, 3, {35}, 0, 2},
        {"type 16, state 2", kMapTypeTainted, 2, 0, 2, 0, {}, 0, 0},
        {"type 19, state 2", kMapTypeShard, 2, 0, 2, 0, {}, 0, 0},
        {"another type", kMapTypePlain, 1, 0, 1, 0, {}, 0, 0},
    };
    // Mode, seed, state and update code are reset for each case. Sounds and created units are
    // counted only past the sizes recorded before the call.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world().ClearCalls();
        const size_t sent = world().sent().size();
        const size_t made = world().created().size();
        shrine_->mode = 0;
        shrine_->seedLow = 4;   // (draw & 1) | 2 items: 2 or 3
        game_->mapType = c.mapType;
        game_->mapEventState = c.state;
        player_->pendingUpdateCode = 0;
        EXPECT_EQ(OperateEventShrineObject(Record(shrine_), 0), c.result);
        EXPECT_EQ(game_->mapEventState, c.after);
        EXPECT_EQ(shrine_->mode, c.mode);
        EXPECT_EQ(SoundsSince(sent), c.sounds);
        size_t monsters = 0, items = 0;
        // Each unit created by this call counts as a monster or, whatever its other type, as an
        // item.
        for (size_t i = made; i < world().created().size(); ++i)
            (world().created()[i].unit->type == kUnitMonster ? monsters : items) += 1;
        EXPECT_EQ(monsters, c.monsters);
        if (c.items != 0) {
            EXPECT_GE(items, 2u);
            EXPECT_LE(items, 3u);
        } else {
            EXPECT_EQ(items, 0u);
        }
        // Only a refusal (answer 0) marks the player with kObjectRefusedUpdate. A success leaves
        // the code at 0.
        EXPECT_EQ(player_->pendingUpdateCode, c.result == 1 ? 0 : kObjectRefusedUpdate);
    }
}

TEST_F(EventShrineObject, TheShardMonsterIsPlacedBesideTheShrineAfterItsTimer) {
    game_->mapType = kMapTypeShard;
    game_->mapEventState = 1;
    // Draws the two values the shrine will draw from seed 77, then reseeds so the shrine draws the
    // same pair. Each axis lands 10 to 29 units past the shrine (r % 20 + 10). This holds only if
    // the shrine's first two draws are x then y.
    SeedRandom(77);
    const int32_t drawnX = 5050 + NextRandom() % 20 + 10;
    const int32_t drawnY = 5050 + NextRandom() % 20 + 10;
    SeedRandom(77);
    ASSERT_EQ(OperateEventShrineObject(Record(shrine_), 0), 1);
    ASSERT_EQ(world().timedEventCalls().size(), 1u);
    EXPECT_EQ(world().timedEventCalls()[0].unit, shrine_);
    EXPECT_EQ(world().timedEventCalls()[0].kind, 0);
    // Frame 213 is the fixture's frame 200 plus 13.
    EXPECT_EQ(world().timedEventCalls()[0].frame, 213u);
    Unit* monster = world().created().back().unit;
    EXPECT_EQ(monster->classId, 1064);
    int32_t x = 0, y = 0;
    GetUnitPosition(monster, &x, &y);
    // At the free spot nearest the drawn point (the search may move it a step).
    EXPECT_LE(std::abs(x - drawnX), 2) << x << " " << drawnX;
    EXPECT_LE(std::abs(y - drawnY), 2) << y << " " << drawnY;
}

// Collision 0xFFFF over the whole 100 by 100 room leaves no free spot for the monster. The shrine
// then answers 0 without the refused update code and without advancing the state.
TEST_F(EventShrineObject, FortyFailedPlacementsAnswerZeroWithoutUpdateCode) {
    game_->mapType = kMapTypeShard;
    game_->mapEventState = 1;
    world().SetCollision(room_, 5000, 5000, 0xFFFF, 100, 100);   // no free spot anywhere
    EXPECT_EQ(OperateEventShrineObject(Record(shrine_), 0), 0);
    EXPECT_EQ(game_->mapEventState, 1) << "the shrine may be tried again";
    EXPECT_EQ(player_->pendingUpdateCode, 0);
}

// Fixture for the gate lever on map type kMapTypeBossMap176. near_ is a second room of the same
// level linked to the player's room, so a gate there counts as nearby. The lever is class 600, and
// frame 70 makes the gate's timer land at 100.
class GateLeverObject : public testing::ObjectWorldTest {
protected:
    void SetUp() override {
        ObjectWorldTest::SetUp();
        game_->mapType = kMapTypeBossMap176;
        near_ = world().AddRoom(kLevel, 5100, 5000, 100, 100);
        world().Link(room_, near_);
        lever_ = ObjectIn(room_, 600, 5030, 5030);
        game_->frame = 70;
    }
    int32_t Pull() { return OperateGateLeverObject(Record(lever_), 0); }
    Room* near_ = nullptr;
    Unit* lever_ = nullptr;
};

// Gate class 598 moves the stage 0→1→2 and holds at 2. Class 599 moves 2→3 and holds at 3. Every
// pull ends with sound 4707, and a pull that changes the stage sends one more sound before it
// (4704, 4705 or 4706).
TEST_F(GateLeverObject, StagesAndSoundsByTheGateNearby) {
    struct Case {
        const char* what;
        int32_t gateClass;
        uint8_t before, after;
        std::vector<int16_t> sounds;
    };
    const Case cases[] = {
        {"gate A from stage 0", 598, 0, 1, {4704, 4707}}, {"gate A from stage 1", 598, 1, 2, {4705, 4707}},
        {"gate A from stage 2", 598, 2, 2, {4707}},       {"gate B from stage 2", 599, 2, 3, {4706, 4707}},
        {"gate B from stage 3", 599, 3, 3, {4707}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world().ClearCalls();
        // The lever is reset to mode 0 because a lever already in mode 2 refuses, as the refusal
        // test shows.
        lever_->mode = 0;
        Unit* gate = ObjectIn(near_, c.gateClass, 5120, 5020);   // in an adjacent room
        game_->specialAreaStage = c.before;
        const size_t timers = world().timedEventCalls().size();
        const size_t sent = world().sent().size();
        ASSERT_EQ(Pull(), 1);
        EXPECT_EQ(game_->specialAreaStage, c.after);
        EXPECT_EQ(lever_->mode, 2);
        EXPECT_EQ(gate->mode, 1);
        EXPECT_EQ(SoundsSince(sent), c.sounds);
        ASSERT_EQ(world().timedEventCalls().size(), timers + 1);
        EXPECT_EQ(world().timedEventCalls().back().unit, gate);
        // Frame 100 is the fixture's frame 70 plus 30.
        EXPECT_EQ(world().timedEventCalls().back().frame, 100u);
        // The gate is taken out of the game so the next case's search finds only that case's new
        // gate.
        world().TakeOutOfGame(gate);
    }
}

TEST_F(GateLeverObject, RefusalsAndTheOpenGatesAsPortals) {
    player_->pendingUpdateCode = 0;
    EXPECT_EQ(Pull(), 0) << "no gate nearby";
    EXPECT_EQ(player_->pendingUpdateCode, kObjectRefusedUpdate);

    // A gate is now present, so the only reason left to refuse is the lever's mode 2. This refusal
    // sets no update code.
    ObjectIn(room_, 598, 5040, 5040);
    lever_->mode = 2;
    player_->pendingUpdateCode = 0;
    EXPECT_EQ(Pull(), 0) << "already pulled";
    EXPECT_EQ(player_->pendingUpdateCode, 0);

    lever_->mode = 0;
    game_->mapType = kMapTypePlain;
    EXPECT_EQ(Pull(), 0);
    EXPECT_EQ(player_->pendingUpdateCode, kObjectRefusedUpdate);
    game_->mapType = kMapTypeBossMap176;

    // A closed gate refuses; an open one takes the player through as a portal does.
    Room* beyond = world().AddRoom(177, 177000, 1000, 100, 100);
    Unit* gate = ObjectIn(room_, 599, 5040, 5060);
    Unit* paired = ObjectIn(beyond, 60, 177050, 1050);
    ObjectDataOf(gate)->targetLevel = 177;
    gate->ownerType = kUnitObject;
    gate->ownerId = paired->unitId;
    game_->difficulty = 2;
    D2COMMON_SetUnitStat(player_, 12, 90, 0);
    player_->pendingUpdateCode = 0;
    EXPECT_EQ(OperateGateLeverObject(Record(gate), 0), 0);
    EXPECT_EQ(player_->pendingUpdateCode, kObjectRefusedUpdate);
    gate->mode = 2;
    EXPECT_EQ(OperateGateLeverObject(Record(gate), 0), 1);
    EXPECT_EQ(UnitLevelId(player_), 177);
    // Class 601 is neither the lever nor a gate, so the operation answers 0.
    Unit* other = ObjectIn(room_, 601, 5040, 5070);
    EXPECT_EQ(OperateGateLeverObject(Record(other), 0), 0);
}

// A room that is not linked is never searched. An adjacent room's match is found, but a match in
// the unit's own room wins over it. A null unit, and a player added but never placed in a room,
// both yield null.
TEST_F(GateLeverObject, NearbyMeansTheUnitsRoomFirstThenTheAdjacentRooms) {
    Room* far = world().AddRoom(kLevel, 9000, 9000, 100, 100);   // not adjacent
    ObjectIn(far, 598, 9010, 9010);
    EXPECT_EQ(FindNearbyObjectOfClass(player_, 598), nullptr);
    Unit* adjacent = ObjectIn(near_, 598, 5110, 5010);
    EXPECT_EQ(FindNearbyObjectOfClass(player_, 598), adjacent);
    Unit* here = ObjectIn(room_, 598, 5090, 5090);
    EXPECT_EQ(FindNearbyObjectOfClass(player_, 598), here);
    EXPECT_EQ(FindNearbyObjectOfClass(player_, 599), nullptr);
    EXPECT_EQ(FindNearbyObjectOfClass(nullptr, 598), nullptr);
    Unit* roomless = world().AddPlayer("Bob");
    EXPECT_EQ(FindNearbyObjectOfClass(roomless, 598), nullptr);
}

}   // namespace
}   // namespace mrvn
