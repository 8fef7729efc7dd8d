// The callbacks the mod hands to the host, called the way the host calls them
// (through their callback types).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/functions/GameCallbacks.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;
using GameCallbacks = testing::WorldTest;

// Scheduled as the hooks schedule it and run as the host's wheel runs it:
// the hit kind and the unit aimed at reach the host's follow-up; a missile
// or a unit of type 6, 7 or 8 stands for the hit unit itself.
TEST_F(GameCallbacks, HitFollowUpHandsTheKindAndTheAimedUnitToTheHost) {
    // The hit is scheduled for frame 102 in a game at frame 100. Each case then runs exactly the
    // events due on the wolf at frame 102.
    GameInstance* game = world().game();
    game->frame = 100;
    Unit* wolf = world().AddMonster(7);
    auto& host = MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off37030,
                                       [](Unit*, GameInstance*, int32_t, Unit*, int32_t) { return 0; });
    // what names the case and aimed builds the unit the hit was aimed at. called says whether the
    // host must be reached, and atHitUnit says whether the wolf takes the place of the aimed unit.
    struct Case {
        const char* what;
        std::function<Unit*()> aimed;
        int32_t kind;
        bool called;
        bool atHitUnit;
    };
    // Kinds 14, 15 and 254 reach the host and kind 255 does not. A missile, a type 6 unit and the
    // wolf itself all become the wolf, and a missing unit is passed as 0.
    const Case cases[] = {
        {"a player", [&] { return world().AddPlayer("Alice"); }, 15, true, false},
        {"a monster", [&] { return world().AddMonster(8); }, 14, true, false},
        {"an object", [&] { return world().AddObject(3); }, 14, true, false},
        {"an item", [&] { return world().AddItem("gld "); }, 14, true, false},
        {"a missile", [&] { return world().AddMissile(3); }, 15, true, true},
        {"type 6", [&] { return world().AddUnitOfType(kUnitMonster, 3); }, 15, true, true},
        {"the hit unit itself", [&] { return wolf; }, 15, true, true},
        {"no unit", [] { return static_cast<Unit*>(nullptr); }, 15, true, false},
        {"kind 254", [&] { return world().AddMonster(8); }, 254, true, false},
        {"kind 255", [&] { return world().AddMonster(8); }, 255, false, false},
    };
    for (const Case& c : cases) {
        Unit* aimed = c.aimed();
        // The type 6 case builds a monster and then rewrites its type field to 6.
        if (std::string(c.what) == "type 6") aimed->type = 6;
        // Scheduling must succeed in every case, kind 255 included. The refusal only happens when
        // the event runs.
        ASSERT_NE(ScheduleDelayedHitFollowUp(game, wolf, 102, c.kind, aimed), nullptr) << c.what;
        // Clearing after scheduling leaves only the calls made while the event runs.
        host.clear();
        // Exactly one event runs in each case, whether or not it reaches the host.
        EXPECT_EQ(world().RunDueCallbackEvents(wolf, 102), 1) << c.what;
        ASSERT_EQ(host.calls().size(), c.called ? 1u : 0u) << c.what;
        if (!c.called) continue;
        const uint32_t expected = c.atHitUnit ? ToWord(wolf) : ToWord(aimed);
        // The host receives the hit unit, the game, the kind, the chosen unit and 0, in that
        // order.
        EXPECT_EQ(host.last(), (Words{ToWord(wolf), ToWord(game), static_cast<uint32_t>(c.kind), expected, 0}))
            << c.what;
    }
    // Calling through the TimedEventCallback type checks the edge's signature. A null game, a null
    // unit, or a kind with bits set above the low byte all return without reaching the host.
    TimedEventCallback* callback = &MrvnEdge_DelayedHitFollowUp;
    host.clear();
    callback(nullptr, wolf, 0, 15, 0);
    callback(game, nullptr, 0, 15, 0);
    callback(game, wolf, 0, 15 | 7 << 8, 0);   // a naming the scheduler never writes
    EXPECT_TRUE(host.calls().empty());
}

// A unit the follow-up is aimed at may be gone when it runs, its record
// handed to the next unit the host made: of every kind, it gets none.
TEST_F(GameCallbacks, AFollowUpAimedAtAUnitGoneSinceDoesNothing) {
    GameInstance* game = world().game();
    Unit* wolf = world().AddMonster(7);
    auto& host = MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off37030,
                                       [](Unit*, GameInstance*, int32_t, Unit*, int32_t) { return 0; });
    // For each unit kind, the aimed unit is taken out of the game and its memory overwritten. It
    // is then given back its type and the new id 999, as if another unit had taken over the
    // record.
    for (int32_t type : {kUnitPlayer, kUnitMonster, kUnitObject, kUnitItem}) {
        Unit* aimed = world().AddUnitOfType(type, 3);
        // For players, the aimed unit is made with AddPlayer instead of AddUnitOfType.
        if (type == kUnitPlayer) aimed = world().AddPlayer("Bob");
        ScheduleDelayedHitFollowUp(game, wolf, 102, 15, aimed);
        world().TakeOutOfGame(aimed);
        std::memset(static_cast<void*>(aimed), 0xA5, kUnitSize);
        aimed->type = type;
        aimed->unitId = 999;
        host.clear();
        EXPECT_EQ(world().RunDueCallbackEvents(wolf, 102), 1) << type;
        // The event still runs and is counted once, but the host is never called.
        EXPECT_TRUE(host.calls().empty()) << type;
    }
}

// The event sits on the caster and names the spawned monster by its id: the
// monster is marked, never the caster, and a monster gone since is left alone.
TEST_F(GameCallbacks, SummonExpiryMarksOnlyWhatTheHostPicks) {
    Unit* caster = world().AddPlayer("Alice");
    Unit* imp = world().AddMonster(7);
    int32_t answer = 0;
    MRVN_STAND_IN(world(), D2COMMON_Ord11157, [&](Unit*) { return answer; });
    TimedEventCallback* callback = &MrvnEdge_SummonExpiryMarkCallback;
    // The fourth argument carries the spawned monster's unit id, not a pointer.
    callback(world().game(), caster, 0, imp->unitId, 0);
    EXPECT_FALSE(world().HasState(imp, kStateMarked));
    answer = 1;
    callback(world().game(), caster, 0, imp->unitId, 0);
    EXPECT_TRUE(world().HasState(imp, kStateMarked));
    EXPECT_FALSE(world().HasState(caster, kStateMarked));
    // The imp's whole log is the state set with 104 and 1 followed by a refresh, in that order.
    // The refused first call left nothing in it.
    EXPECT_EQ(world().UnitLog(imp), (std::vector<std::string>{"SetUnitState 104 1", "RefreshUnit"}));

    // The id of a monster that has left the game must fail to resolve before Ord11157 is ever
    // asked.
    Unit* gone = world().AddMonster(7);
    const int32_t id = gone->unitId;
    world().TakeOutOfGame(gone);
    std::memset(static_cast<void*>(gone), 0xA5, kUnitSize);
    auto& picks = world().Calls(acc::D2COMMON_Ord11157);
    picks.clear();
    callback(world().game(), caster, 0, id, 0);
    EXPECT_TRUE(picks.calls().empty());
    // A null game also stops before Ord11157 is asked.
    callback(nullptr, caster, 0, imp->unitId, 0);
    EXPECT_TRUE(picks.calls().empty());
}

// The stat values carry a factor of 256 that the amount does not. 100 * 256 plus 30 gives 130 *
// 256, while 190 + 30 = 220 is cut down to the cap of 200.
TEST_F(GameCallbacks, RestoreRaisesLifeOrManaUpToItsCap) {
    AreaCallback* callback = &MrvnEdge_AreaRestoreCallback;
    struct Case {
        int32_t stat, current, cap, amount, expected;
    };
    const Case cases[] = {
        {6, 100 * 256, 200 * 256, 30, 130 * 256},   // life, capped by stat 7
        {6, 190 * 256, 200 * 256, 30, 200 * 256},
        {8, 10 * 256, 50 * 256, 30, 40 * 256},   // mana, capped by stat 9
        {8, 40 * 256, 50 * 256, 30, 50 * 256},
        {6, 100, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},   // a huge amount neither wraps nor passes the cap
    };
    // In the last case, adding the scaled amount to 100 would pass the int32 range, yet the stat
    // must end exactly at the cap 0x7FFFFFFF.
    for (const Case& c : cases) {
        Unit* unit = world().AddMonster(7);
        world().SetBaseStat(unit, c.stat, c.current);
        world().SetBaseStat(unit, c.stat == 8 ? 9 : 7, c.cap);
        // Setting the unused cap to 1 means that reading the wrong cap would show up as a result
        // of 1.
        world().SetBaseStat(unit, c.stat == 8 ? 7 : 9, 1);   // the other cap must not count
        AreaRestoreParams params{};
        params.amount = c.amount;
        params.stat = c.stat;
        AreaRecord sweep{};
        sweep.parameters = &params;
        // The callback answers 1 for every unit it handles.
        EXPECT_EQ(callback(&sweep, unit), 1);
        EXPECT_EQ(world().StatOf(unit, c.stat), c.expected) << c.stat << " " << c.current;
    }
    // A record with no parameters still answers 1.
    AreaRecord empty{};
    EXPECT_EQ(callback(&empty, world().AddMonster(7)), 1);
}

class TauntCurse : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        game_ = world().game();
        game_->frame = 500;
        caster_ = world().AddPlayer("Alice");
        block_.resize(104);
        // Only the block's game and caster fields are set. resize leaves the rest zero.
        reinterpret_cast<CurseBlock*>(block_.data())->game = game_;
        reinterpret_cast<CurseBlock*>(block_.data())->caster = caster_;
        sweep_.game = game_;
        sweep_.caster = caster_;
        sweep_.parameters = block_.data();
        MRVN_STAND_IN(world(), D2GAME_Off27130, [this](GameInstance*, Unit*, Unit*) { return allows_; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_CanAttackTarget,
                              [this](Unit*, Unit*, GameInstance*) { return canAttack_; });
        MRVN_STAND_IN(world(), D2GAME_Off50250, [](Unit*, void*) {});
        MRVN_STAND_IN(world(), D2COMMON_Ord11129, [](Unit*, Unit*) {});
    }
    GameInstance* game_ = nullptr;
    Unit* caster_ = nullptr;
    std::vector<uint8_t> block_;
    AreaRecord sweep_{};
    int32_t allows_ = 1, canAttack_ = 1;
};

// The wolf starts with two kind 2 events and one kind 3 event.
TEST_F(TauntCurse, AMonsterIsCursedAndTurnsOnTheCaster) {
    Unit* wolf = world().AddMonster(7);
    world().AddTimedEvent(wolf, 2);
    world().AddTimedEvent(wolf, 3);
    world().AddTimedEvent(wolf, 2);
    EXPECT_EQ(AreaTauntCurseCallback(&sweep_, wolf), 1);
    // The curse routine receives the wolf and the whole block.
    EXPECT_EQ(world().Calls(acc::D2GAME_Off50250).last(), (Words{ToWord(wolf), ToWord(block_.data())}));
    // The AI target is cleared to -1 and field10 is set to 1.
    EXPECT_EQ(MonsterDataOf(wolf)->aiControl->targetId, -1);
    EXPECT_EQ(MonsterDataOf(wolf)->aiControl->field10, 1);
    // The kind 3 event is left in place.
    EXPECT_EQ(world().CountTimedEvents(wolf, 3), 1);
    ASSERT_EQ(world().timedEventCalls().size(), 1u);
    EXPECT_EQ(world().timedEventCalls()[0].kind, 2);
    // Both old kind 2 events are removed, and a single new one is scheduled at frame 501, one
    // after the game's frame of 500.
    EXPECT_EQ(world().timedEventCalls()[0].frame, 501u);
    EXPECT_EQ(world().CountTimedEvents(wolf, 2), 1) << "only the new one";
    // Last, Ord11129 receives the wolf and the caster.
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord11129).last(), (Words{ToWord(wolf), ToWord(caster_)}));
}

// A player gets the curse and loses its kind 2 event, but nothing is scheduled and Ord11129 is not
// called.
TEST_F(TauntCurse, APlayerIsCursedWithoutTheMonsterSteps) {
    Unit* bob = world().AddPlayer("Bob");
    world().AddTimedEvent(bob, 2);
    EXPECT_EQ(AreaTauntCurseCallback(&sweep_, bob), 1);
    EXPECT_EQ(world().Calls(acc::D2GAME_Off50250).calls().size(), 1u);
    EXPECT_EQ(world().CountTimedEvents(bob, 2), 0);
    EXPECT_TRUE(world().timedEventCalls().empty());
    EXPECT_TRUE(world().Calls(acc::D2COMMON_Ord11129).calls().empty());
}

// If either host check fails, the callback returns 0 before the curse or the AI change. A sweep
// record with no parameters is refused as well.
TEST_F(TauntCurse, RefusedWhenTheHostDisallowsOrTheCasterCannotAttack) {
    Unit* wolf = world().AddMonster(7);
    allows_ = 0;
    EXPECT_EQ(AreaTauntCurseCallback(&sweep_, wolf), 0);
    allows_ = 1;
    canAttack_ = 0;
    EXPECT_EQ(AreaTauntCurseCallback(&sweep_, wolf), 0);
    EXPECT_TRUE(world().Calls(acc::D2GAME_Off50250).calls().empty());
    EXPECT_EQ(MonsterDataOf(wolf)->aiControl->field10, 0);
    AreaRecord noBlock{};
    EXPECT_EQ(AreaTauntCurseCallback(&noBlock, wolf), 0);
}

class WanderingMissile : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        missile_ = world().AddMissile(40);
        world().Place(missile_, world().AddRoom(2), 10, 10);
        MRVN_STAND_IN(world(), D2COMMON_Ord10534, [this](Path*) { return speed_; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10558, [](Path*, int32_t) {});
        MRVN_STAND_IN(world(), D2COMMON_Ord10970, [](Path*, int32_t) {});
        MRVN_STAND_IN(world(), D2COMMON_Ord10614, [](Path*) { return 1000; });
        // Writes seed_ into the first word and 0 into the second, so the missile's next draw is
        // the one chosen through SeedGiving.
        MRVN_STAND_IN(world(), D2COMMON_Ord10983, [this](uint32_t* pair, int32_t) { pair[0] = seed_, pair[1] = 0; });
        MRVN_STAND_IN(world(), D2COMMON_SetPathType, [](Path*, int32_t) {});
        MRVN_STAND_IN(world(), D2COMMON_Ord10168, [](Path*, int32_t) {});
        MRVN_STAND_IN(world(), D2COMMON_Ord10334, [](Path*, Unit*, int32_t) {});
    }
    // The seed whose next low word is `low` (the step multiplies by 0x6AC690C5 with a zero high word).
    static uint32_t SeedGiving(uint32_t percent) {
        // Tries seeds from 1 upward. The 64-bit product cut to 32 bits gives the low word, and the
        // first seed whose low word modulo 100 equals percent is returned.
        for (uint32_t seed = 1;; ++seed)
            if (static_cast<uint32_t>(uint64_t{seed} * 0x6AC690C5u) % 100 == percent) return seed;
    }
    Unit* missile_ = nullptr;
    int32_t speed_ = 100;
    uint32_t seed_ = 0;
};

// Speeds above 77 are cut to 77: 100 and 78 are cut, 77 and 10 are not. The missile wanders only
// when the drawn percent is 20 or more, which covers 80 of the 100 values.
TEST_F(WanderingMissile, SlowedSeededAndSentOffFourTimesInFive) {
    MissileCallback* callback = &MrvnEdge_WanderingMissileCallback;
    struct Case {
        int32_t speed;
        uint32_t percent;
        bool capped, wanders;
    };
    const Case cases[] = {{100, 19, true, false},
                          {100, 20, true, true},
                          {77, 99, false, true},
                          {78, 0, true, false},
                          {10, 50, false, true}};
    for (const Case& c : cases) {
        world().ClearCalls();
        speed_ = c.speed;
        seed_ = SeedGiving(c.percent);
        EXPECT_EQ(callback(missile_, 7), 1);
        // 1007 matches the 1000 returned by Ord10614 plus the 7 passed to the callback.
        EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10983).last(), (Words{ToWord(&missile_->seedLow), 1007}));
        EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10558).calls().size(), c.capped ? 1u : 0u) << c.speed;
        EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10970).calls().size(), c.capped ? 1u : 0u) << c.speed;
        if (c.capped) {
            EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10558).last()[1], 77u);
        }
        ASSERT_EQ(world().Calls(acc::D2COMMON_SetPathType).calls().size(), c.wanders ? 1u : 0u) << c.percent;
        if (!c.wanders) continue;
        // A wandering missile gets path type 10, and Ord10168 receives the capped speed when a cap
        // applied, or the original speed otherwise.
        EXPECT_EQ(world().Calls(acc::D2COMMON_SetPathType).last(), (Words{ToWord(missile_->path), 10}));
        EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10168).last()[1], static_cast<uint32_t>(c.capped ? 77 : c.speed));
        EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10334).last(), (Words{ToWord(missile_->path), ToWord(missile_), 0}));
    }
    // A null missile answers 0.
    EXPECT_EQ(callback(nullptr, 7), 0);
}

}   // namespace
}   // namespace mrvn
