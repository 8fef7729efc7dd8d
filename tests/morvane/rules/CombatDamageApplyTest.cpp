// What runs around the host's damage routine, on the simulated world: the
// guard flag, the delayed follow-up outside towns, the host's routine handed
// the same four values, the skill-96 burst and its delay, a copied record
// dealt over a sweep, a missile's hit flags, pierce and cleared record, the
// hitting skill of a player, a skill hit's damage and the stat-effect scaling.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/core/ids/SkillIds.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/core/ids/TimedEventKinds.h"
#include "morvane/functions/DeferredUnits.h"
#include "morvane/functions/GameCallbacks.h"
#include "morvane/rules/CombatDamage.h"
#include "morvane/rules/CombatDamageApply.h"
#include "morvane/rules/CombatHit.h"
#include "morvane/shared/GameHelpers.h"
#include "tests/morvane/support/SkillHitHost.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

constexpr int32_t kFieldLevel = 2;
constexpr int32_t kActTown = 1;
constexpr int32_t kTownAreaLevel = 157;

class CombatDamageApplyTest : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // The table sizes matter later: skills below 120 and missiles below 20 exist, so cases use
        // missile class 500 and skill 5000 to fall beyond the tables and take the early-return
        // paths.
        world().MakeSkillRecords(120);
        world().MakeMissileRecords(20);
        world().MakeItemStatCostRecords(512);
        world().AddLevel(kFieldLevel, 0);
        world().AddLevel(kActTown, 0, true);
        world().AddLevel(kTownAreaLevel, 4);
        // Every delay below is measured from this frame. A follow-up due at 1002 is two frames on,
        // and a burst is due at 1000 plus its computed delay.
        world().game()->frame = 1000;
        // One record is shared by the whole test. Cases change only the fields they need, so a
        // field set in one case carries into the next unless the case resets it with
        // DamageRecord{}.
        damage_ = world().Allocate<DamageRecord>();
    }
    // A unit in a room of the level, at the point.
    void PlaceIn(Unit* unit, int32_t level, int32_t x = 20650, int32_t y = 10250) {
        // Every call adds a new room to the level, so placing the same unit again puts it in a
        // fresh room. The default point lies inside the room added here.
        world().Place(unit, world().AddRoom(level, 20600, 10200, 200, 200), x, y);
    }
    // The events of the unit's list with the callback, newest first.
    static std::vector<TimedEvent*> EventsOf(Unit* unit, TimedEventCallback* callback) {
        // Filters the unit's singly linked event list by callback pointer, keeping list order. It
        // returns an empty vector when the unit has no matching event.
        std::vector<TimedEvent*> found;
        for (TimedEvent* e = unit->timedEvents; e != nullptr; e = e->next)
            if (e->callback == callback) found.push_back(e);
        return found;
    }
    // Reads the four bytes at offset 4 of the record bytes captured for the most recent host
    // damage call. The guard test compares this word with the hit flags it set, so it shows the
    // flags the host's routine received. A damage call must already have been recorded, or back()
    // is undefined.
    uint32_t HostFlags() {
        uint32_t flags = 0;
        std::memcpy(&flags, world().damageCalls().back().bytes.data() + 4, 4);
        return flags;
    }

    DamageRecord* damage_ = nullptr;
};

// ---- the damage hook ------------------------------------------------------------------------

TEST_F(CombatDamageApplyTest, HostRoutineGetsTheFourValuesAndItsResultReturns) {
    // The attacker is a player and the defender a placed monster, so the hook meets full parties
    // on its first call.
    Unit* defender = world().AddMonster(7);
    Unit* attacker = world().AddPlayer("Alice");
    PlaceIn(defender, kFieldLevel);
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_ApplyDamage,
                          [](Unit*, GameInstance*, Unit*, DamageRecord*) { return 0x51A7u; });
    damage_->physical = 777;

    EXPECT_EQ(ApplyDamageHook(defender, world().game(), attacker, damage_), 0x51A7u);
    EXPECT_EQ(world().Calls(acc::D2GAME_ApplyDamage).last(),
              (std::vector<uint32_t>{ToWord(defender), ToWord(world().game()), ToWord(attacker), ToWord(damage_)}));
    // The physical value is still 777, so on this path the hook leaves the record's damage
    // untouched.
    EXPECT_EQ(damage_->physical, 777);

    // Missing parties: nothing of the mod's, the host's routine still decides.
    world().ClearCalls();
    // With a null defender and a null record, the host's routine is still called, with zeros in
    // those two slots, and its result is still returned.
    EXPECT_EQ(ApplyDamageHook(nullptr, world().game(), attacker, nullptr), 0x51A7u);
    EXPECT_EQ(world().Calls(acc::D2GAME_ApplyDamage).last(),
              (std::vector<uint32_t>{0, ToWord(world().game()), ToWord(attacker), 0}));
}

// Three flag mixes are checked. From-missile-20 alone runs the host's step once, adding hit flag
// 20 skips it, and from-missile-80 alone never runs it.
TEST_F(CombatDamageApplyTest, MissileDamageRunsTheHostsStepFirstUnlessTheHitHasFlag20) {
    Unit* defender = world().AddMonster(7);
    Unit* attacker = world().AddMonster(8);
    PlaceIn(defender, kFieldLevel);
    auto& step =
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off98A70, [](uint32_t, uint32_t, uint32_t, uint32_t) { return 0u; });
    struct Case {
        uint32_t flags, hitFlags;
        bool runs;
    };
    for (const Case c : {Case{kDamageFromMissile20, 0, true}, Case{kDamageFromMissile20, kHit20, false},
                         Case{kDamageFromMissile80, 0, false}}) {
        step.clear();
        damage_->flags = c.flags;
        damage_->hitFlags = c.hitFlags;
        ApplyDamageHook(defender, world().game(), attacker, damage_);
        // ASSERT stops the case before last() is read from an empty call list. The message prints
        // both flag words in hex.
        ASSERT_EQ(step.calls().size(), c.runs ? 1u : 0u) << std::hex << c.flags << " " << c.hitFlags;
        if (c.runs) {
            // The step receives game, defender, record, attacker, which is not the hook's own
            // argument order.
            EXPECT_EQ(step.last(), (std::vector<uint32_t>{ToWord(world().game()), ToWord(defender), ToWord(damage_),
                                                          ToWord(attacker)}));
        }
    }
}

// From the cases: kHit4000 is added for a player only when the player has an active skill, a
// sequence and sequence mode 22, and the hit is blocked, first-rolled or carries flag 4. With
// state 233 it is added only for a blocked hit. A landed-only hit never gains it.
TEST_F(CombatDamageApplyTest, GuardFlagForAGuardingPlayerAndForState233) {
    struct Case {
        const char* what;
        bool player, activeSkill, sequence;
        int32_t mode;
        bool state233;
        uint32_t hitFlags;
        bool flagged;
    };
    const Case cases[] = {
        {"guarding player, blocked", true, true, true, 22, false, kHitBlocked, true},
        {"guarding player, first roll", true, true, true, 22, false, kHitFirstAvoidRoll, true},
        {"guarding player, flag 4", true, true, true, 22, false, kHit4, true},
        {"guarding player, landed only", true, true, true, 22, false, kHitLanded, false},
        {"another sequence mode", true, true, true, 21, false, kHitBlocked, false},
        {"no sequence", true, true, false, 22, false, kHitBlocked, false},
        {"no active skill", true, false, true, 22, false, kHitBlocked, false},
        {"a monster in the same sequence", false, true, true, 22, false, kHitBlocked, false},
        {"state 233, blocked", false, false, false, 0, true, kHitBlocked, true},
        {"state 233, first roll only", false, false, false, 0, true, kHitFirstAvoidRoll, false},
    };
    for (const Case& c : cases) {
        // Each case gets a new defender and a new monster attacker, so states, skills and
        // sequences from earlier cases do not leak into it.
        Unit* defender = c.player ? world().AddPlayer("Bob") : world().AddMonster(7);
        PlaceIn(defender, kFieldLevel);
        if (c.activeSkill) world().SetActiveSkill(defender, world().GiveSkill(defender, 5, 1));
        // The sequence is a raw 16-byte block. The cases vary only whether it is null.
        defender->sequence = c.sequence ? world().Allocate(16) : nullptr;
        defender->sequenceMode = c.mode;
        // State 233 is set or cleared explicitly in every case, because the value passed decides
        // it either way.
        world().SetState(defender, 233, c.state233);
        damage_->hitFlags = c.hitFlags;
        ApplyDamageHook(defender, world().game(), world().AddMonster(9), damage_);
        // The host's record carries the case's hit flags plus kHit4000 when flagged, so the hook
        // adds the flag before it hands the record on.
        EXPECT_EQ(HostFlags(), c.hitFlags | (c.flagged ? kHit4000 : 0)) << c.what;
    }
}

// From the cases: a blocked or first-rolled hit on a placed defender is followed up two frames
// later. Nothing is scheduled for a hit with only landed and flag 4, in an act town, inside the
// town-area rectangle, or for a defender without a room.
TEST_F(CombatDamageApplyTest, FollowUpTwoFramesLaterOutsideTownsAndTownAreas) {
    struct Case {
        const char* what;
        int32_t level, x, y;
        uint32_t hitFlags;
        bool placed, scheduled;
    };
    const Case cases[] = {
        {"blocked in the field", kFieldLevel, 20650, 10250, kHitBlocked, true, true},
        {"first roll in the field", kFieldLevel, 20650, 10250, kHitFirstAvoidRoll, true, true},
        {"landed only", kFieldLevel, 20650, 10250, kHitLanded | kHit4, true, false},
        {"in an act town", kActTown, 20650, 10250, kHitBlocked, true, false},
        {"inside a town-area rectangle", kTownAreaLevel, 20660, 10300, kHitBlocked, true, false},
        {"in a town-area level, outside its rectangle", kTownAreaLevel, 20620, 10250, kHitBlocked, true, true},
        {"without a room", kFieldLevel, 0, 0, kHitBlocked, false, false},
    };
    auto& host = MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off37030,
                                       [](Unit*, GameInstance*, int32_t, Unit*, int32_t) { return 0; });
    for (const Case& c : cases) {
        Unit* defender = world().AddMonster(7);
        Unit* attacker = world().AddPlayer("Alice");
        // An unplaced defender has no room, which is the "without a room" case.
        if (c.placed) PlaceIn(defender, c.level, c.x, c.y);
        damage_->hitFlags = c.hitFlags;
        ApplyDamageHook(defender, world().game(), attacker, damage_);
        const auto events = EventsOf(defender, &MrvnEdge_DelayedHitFollowUp);
        // ASSERT ensures events[0] is read only when exactly the expected event exists.
        ASSERT_EQ(events.size(), c.scheduled ? 1u : 0u) << c.what;
        if (!c.scheduled) continue;
        EXPECT_EQ(events[0]->kind, kTimedEventCallback) << c.what;
        EXPECT_EQ(events[0]->frame, 1002) << c.what;
        // Run as the host's wheel runs it: the follow-up is aimed at the attacker.
        host.clear();
        // Running the events due at 1002 runs exactly this one. The host then gets defender, game,
        // kFollowUpHitKind, attacker and a trailing 0.
        EXPECT_EQ(world().RunDueCallbackEvents(defender, 1002), 1) << c.what;
        EXPECT_EQ(host.calls(), (std::vector<Words>{{ToWord(defender), ToWord(world().game()),
                                                     static_cast<uint32_t>(kFollowUpHitKind), ToWord(attacker), 0}}))
            << c.what;
    }
}

// The follow-up's attacker may be a missile, which the host removes on hit
// and whose record it hands to the next unit it makes: the follow-up is aimed
// at the defender by a decision made while the missile was there, and an
// attacker of another kind that is gone by then means no follow-up, whatever
// its old record holds now.
TEST_F(CombatDamageApplyTest, AFollowUpNeverReadsAnAttackerTheHostRemoved) {
    auto& host = MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off37030,
                                       [](Unit*, GameInstance*, int32_t, Unit*, int32_t) { return 0; });
    struct Case {
        const char* what;
        Unit* (*make)(testing::World&);
        bool aimedAtDefender;   // else no follow-up at all
    };
    const Case cases[] = {
        {"a missile", [](testing::World& w) { return w.AddMissile(3); }, true},
        {"a player", [](testing::World& w) { return w.AddPlayer("Alice"); }, false},
        {"a monster", [](testing::World& w) { return w.AddMonster(8); }, false},
    };
    // Each case runs the hook while the attacker is in the game, then removes it and overwrites
    // its record before the event runs. A follow-up that read the stale pointer would now find a
    // player.
    for (const Case& c : cases) {
        Unit* defender = world().AddMonster(7);
        PlaceIn(defender, kFieldLevel);
        Unit* attacker = c.make(world());
        damage_->hitFlags = kHitBlocked;
        ApplyDamageHook(defender, world().game(), attacker, damage_);
        world().TakeOutOfGame(attacker);
        std::memset(static_cast<void*>(attacker), 0xA5, kUnitSize);   // the record reused: a player of id 1
        // The type and id written over the fill pattern make the stale record look like a valid
        // player to any lookup that reads it.
        attacker->type = kUnitPlayer;
        attacker->unitId = 1;
        host.clear();
        // The event counts as run even when it ends without calling the host.
        EXPECT_EQ(world().RunDueCallbackEvents(defender, 1002), 1) << c.what;
        if (c.aimedAtDefender) {
            ASSERT_EQ(host.calls().size(), 1u) << c.what;
            // Slot 3 is the unit the follow-up is aimed at. For a missile attacker it is the
            // defender, not the removed missile.
            EXPECT_EQ(host.last().at(3), ToWord(defender)) << c.what;
        } else {
            EXPECT_TRUE(host.calls().empty()) << c.what;
        }
    }
}

// From the cases: the delay is 3 without animation data or with a zero or negative rate, at least
// 3 for short animations, and at most 30 for long ones. The INT32_MIN length over rate -1 has a
// quotient outside int32, and 30 is expected there.
TEST_F(CombatDamageApplyTest, DeathBurstSkillKillSchedulesItsBurstAfterTheAnimationDelay) {
    struct Case {
        const char* what;
        bool animation;
        int32_t length;
        int16_t rate;
        int32_t delay;
    };
    // clang-format off
    const Case cases[] = {
        {"no animation", false, 256 * 20, 256, 3},
        {"20 frames: 14", true, 20 * 256, 256, 14},
        {"short: at least 3", true, 5 * 256, 256, 3},
        {"long: at most 30", true, 100 * 256, 256, 30},
        {"a rate of 0: 3", true, 20 * 256, 0, 3},
        {"a negative rate: 3", true, 20 * 256, -256, 3},
        {"the lowest length over -1: 30, no overflow", true, INT32_MIN, -1, 30},
    };
    // clang-format on
    for (const Case& c : cases) {
        Unit* defender = world().AddMonster(7);
        Unit* attacker = world().AddPlayer("Alice");
        PlaceIn(defender, kFieldLevel);
        // The attacker's active skill is the burst skill. The tail of the test shows that with
        // another skill, or without a death, nothing is scheduled.
        world().SetActiveSkill(attacker, world().GiveSkill(attacker, kDeathBurstSkill, 1));
        // Animation data is allocated with 0x100 bytes only when the case has animation. Length
        // and rate are set on the unit either way.
        defender->animationData = c.animation ? world().Allocate<AnimationData>(0x100) : nullptr;
        defender->animationLength = c.length;
        defender->animationRate = c.rate;
        world().SetBaseStat(defender, 7, 25600);   // 100 life
        world().SetBaseStat(defender, 352, 50);    // half of it is kept back
        // The hit both landed and killed the target, which is the only flag mix that schedules the
        // burst.
        damage_->hitFlags = kHitLanded | kHitTargetDied;
        // The total taken is 30000 and the kept-back share is 10000, so parameter2 should carry
        // 20000.
        damage_->totalTaken = 30000;

        ApplyDamageHook(defender, world().game(), attacker, damage_);
        // The delay read after the hook equals the offset of the event's frame from 1000.
        EXPECT_EQ(DeathBurstSkillDelay(defender), c.delay) << c.what;
        const auto events = EventsOf(defender, &MrvnEdge_DeathBurstSkillBurstCallback);
        ASSERT_EQ(events.size(), 1u) << c.what;
        EXPECT_EQ(events[0]->frame, 1000 + c.delay) << c.what;
        UnitKey kept;
        // parameter1 is a handle from KeepUnitKey. TakeUnitKey consumes it into a key, which
        // FindKeyedUnit resolves back to the live attacker.
        ASSERT_TRUE(TakeUnitKey(events[0]->parameter1, &kept)) << c.what;
        EXPECT_EQ(FindKeyedUnit(world().game(), kept), attacker) << c.what;
        EXPECT_EQ(events[0]->parameter2, 30000 - 100 * 100) << c.what;   // 25600 x 50 / 128
        // The pending-burst state is set with the event, and the burst callback clears it again.
        EXPECT_TRUE(world().HasState(defender, kStateBurstPending)) << c.what;
    }

    // Not a kill, or another skill: no burst.
    Unit* defender = world().AddMonster(7);
    Unit* attacker = world().AddPlayer("Bob");
    // The first check uses a landed hit that did not kill, with the burst skill active.
    world().SetActiveSkill(attacker, world().GiveSkill(attacker, kDeathBurstSkill, 1));
    damage_->hitFlags = kHitLanded;
    ApplyDamageHook(defender, world().game(), attacker, damage_);
    // The second check has a kill but switches the active skill to 95, which is not the burst
    // skill.
    world().SetActiveSkill(attacker, world().GiveSkill(attacker, 95, 1));
    damage_->hitFlags = kHitTargetDied;
    ApplyDamageHook(defender, world().game(), attacker, damage_);
    EXPECT_TRUE(EventsOf(defender, &MrvnEdge_DeathBurstSkillBurstCallback).empty());
    // Neither call schedules an event or sets the pending-burst state.
    EXPECT_FALSE(world().HasState(defender, kStateBurstPending));
}

// ---- the burst and the area callbacks --------------------------------------------------------

TEST_F(CombatDamageApplyTest, BurstDealsTheMixedDamageAroundTheDeadMonster) {
    GameInstance* game = world().game();
    SkillRecord* skill = GetSkillRecord(kDeathBurstSkill);
    // The radius set here reappears as the area walk's radius.
    skill->parameters[3] = 30;    // radius
    skill->parameters[4] = 150;   // percent of the monster's damage
    skill->parameters[5] = 50;    // percent of the amount left over
    // The first server missile id, 12, is the second argument of the missile the burst makes.
    skill->serverMissiles[0] = 12;
    // Difficulty 2 reappears in the monster-data query below.
    game->difficulty = 2;
    game->monsterLevelFlagB = 1;
    Unit* dead = world().AddMonster(44);
    Unit* attacker = world().AddPlayer("Alice");
    Unit* near1 = world().AddMonster(7);
    Unit* near2 = world().AddMonster(8);
    Room* room = world().AddRoom(kFieldLevel, 20600, 10200, 200, 200);
    world().Place(dead, room, 20650, 10250);
    world().Place(attacker, room, 20700, 10250);
    world().Place(near1, room, 20660, 10250);
    world().Place(near2, room, 20650, 10270);
    world().SetState(dead, kStateBurstPending, true);
    // The filter admits only near1 and near2, so the dead monster and the attacker are never dealt
    // damage even though they lie in range.
    world().SetAreaFilter([&](uint32_t, Unit*, Unit* unit) { return unit == near1 || unit == near2; });

    std::vector<int32_t> asked;
    MRVN_STAND_IN(world(), D2COMMON_Ord10587, [](Unit*, int32_t, int32_t) { return 31; });
    // The query records what it was asked and writes 10 and 20 into its output. These two values
    // set the base damage, (10 + 20) x 128 = 3840 in 1/256 units.
    MRVN_STAND_IN(world(), D2COMMON_Ord11089,
                  [&](int32_t players, int32_t monsterClass, int32_t mode, int32_t difficulty, int32_t level,
                      int32_t kind, int32_t* out) {
                      asked = {players, monsterClass, mode, difficulty, level, kind};
                      out[0] = 10;
                      out[1] = 20;
                      return 0;
                  });
    Unit* shown = world().AddMissile(3);
    auto& made = MRVN_STAND_IN(world(), D2GAME_OffA28F0,
                               [&](GameInstance*, int32_t, Unit*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                   int32_t) { return shown; });
    MRVN_STAND_IN_AS(world(), D2GAME_Off7B0A0, void MRVN_FASTCALL(Unit*, GameInstance*, GameInstance*, Unit*, void*),
                     [](Unit*, GameInstance*, GameInstance*, Unit*, void*) {});
    auto& removed = MRVN_STAND_IN_AS(world(), D2COMMON_Ord10408, void MRVN_STDCALL(Unit*), [](Unit*) {});
    MRVN_STAND_IN_AS(world(), D2COMMON_Ord11016, void MRVN_STDCALL(Unit*), [](Unit*) {});

    // The last argument, 1000, is the left-over amount whose 50 percent enters the damage formula.
    DeathBurstSkillBurstCallback(game, dead, 0, KeepUnitKey(KeyOfUnit(attacker)), 1000);

    // The query receives 0 players, the dead monster's class 44, 1, difficulty 2, level 31 and
    // kind 1.
    EXPECT_EQ(asked, (std::vector<int32_t>{0, 44, 1, 2, 31, 1}));
    // The burst clears the pending state it was scheduled with.
    EXPECT_FALSE(world().HasState(dead, kStateBurstPending));
    // The missile is made from id 12 with the dead monster as owner and skill 96, at the dead
    // monster's point 20650,10250.
    EXPECT_EQ(made.last(), (std::vector<uint32_t>{ToWord(game), 12, ToWord(dead), 96, 1, 0, 0, 20650, 10250, 1}));
    EXPECT_EQ(removed.last(), (std::vector<uint32_t>{ToWord(shown)}));
    ASSERT_EQ(world().areaWalks().size(), 1u);
    const testing::AreaWalk& walk = world().areaWalks()[0];
    EXPECT_EQ(walk.source, attacker);
    EXPECT_EQ(walk.x, 20650);
    EXPECT_EQ(walk.y, 10250);
    EXPECT_EQ(walk.radius, 30);
    // 34179 is 0x8583 written in decimal, the same filter value the area damage test passes.
    EXPECT_EQ(walk.filter, 34179u);
    EXPECT_EQ(walk.callback, reinterpret_cast<void*>(&MrvnEdge_DeathBurstSkillAreaDamageCallback));
    ASSERT_EQ(walk.visited.size(), 2u);
    EXPECT_EQ(std::set<Unit*>(walk.visited.begin(), walk.visited.end()), (std::set<Unit*>{near1, near2}));
    // (30 x 128 x 150 % + 1000 x 50 %) / 2 = (5760 + 500) / 2.
    const auto& steps = world().damageSteps();
    // There is one deal step per visited unit, in visit order.
    ASSERT_EQ(steps.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        DamageRecord dealt;
        std::memcpy(&dealt, steps[i].bytes.data(), sizeof dealt);
        EXPECT_EQ(steps[i].step, "DealDamage");
        EXPECT_EQ(steps[i].args.at(3), ToWord(walk.visited[i]));
        // Each unit gets the same 3130 in both physical and total taken.
        EXPECT_EQ(dealt.physical, 3130);
        EXPECT_EQ(dealt.totalTaken, 3130);
    }

    // Only a monster with a path bursts.
    world().ClearCalls();
    // ClearCalls keeps the recorded walks, so a count still at 1 means neither call walked. The
    // first defender is an unplaced monster, and the second is the attacker, a player.
    DeathBurstSkillBurstCallback(game, world().AddMonster(9), 0, KeepUnitKey(KeyOfUnit(attacker)), 1000);
    DeathBurstSkillBurstCallback(game, attacker, 0, KeepUnitKey(KeyOfUnit(dead)), 1000);
    EXPECT_EQ(world().areaWalks().size(), 1u);

    // An attacker gone before the burst (its record reused by the host), a
    // handle already taken or never given: no burst, nothing read.
    world().ClearCalls();
    // The handle is kept while the attacker still exists. After removal and overwrite, resolving
    // it must fail rather than read the reused record.
    const int32_t handle = KeepUnitKey(KeyOfUnit(attacker));
    world().TakeOutOfGame(attacker);
    std::memset(static_cast<void*>(attacker), 0xA5, kUnitSize);
    DeathBurstSkillBurstCallback(game, world().AddMonster(9), 0, handle, 1000);
    // This handle is passed twice. The second call meets a handle that the first has already
    // taken.
    const int32_t used = KeepUnitKey(KeyOfUnit(near1));
    DeathBurstSkillBurstCallback(game, world().AddMonster(9), 0, used, 1000);
    EXPECT_EQ(world().areaWalks().size(), 1u);
    DeathBurstSkillBurstCallback(game, world().AddMonster(9), 0, used, 1000);
    // Zero and a negative value are handles that were never given out.
    DeathBurstSkillBurstCallback(game, world().AddMonster(9), 0, 0, 1000);
    DeathBurstSkillBurstCallback(game, world().AddMonster(9), 0, -5, 1000);
    EXPECT_EQ(world().areaWalks().size(), 1u);
}

// Each unit the sweep visits is dealt a separate copy that is byte-equal to the sweep's record. A
// player is given the missile's skill id as its hitting skill only while its copy is dealt. A
// non-missile caster gives 0.
TEST_F(CombatDamageApplyTest, AreaDamageDealsACopyToEachUnitWithTheMissilesSkillOnPlayers) {
    GameInstance* game = world().game();
    Room* room = world().AddRoom(kFieldLevel, 20600, 10200, 200, 200);
    Unit* player = world().AddPlayer("Alice");
    Unit* monster = world().AddMonster(7);
    world().Place(player, room, 20650, 10250);
    world().Place(monster, room, 20655, 10250);
    DamageRecord* record = world().Allocate<DamageRecord>();
    record->physical = 4096;
    record->hitFlags = kHitLanded;
    std::vector<int32_t> skillDuring;
    // The step hook records the player's hitting skill at deal time and zeroes the copy's physical
    // value. The original still holding 4096 afterwards shows that the copy, not the original, was
    // dealt.
    world().OnDamageStep("DealDamage", [&](DamageRecord* dealt) {
        skillDuring.push_back(PlayerDataOf(player)->hittingSkill);
        dealt->physical = 0;   // the host spends its copy
    });

    for (bool fromMissile : {true, false}) {
        world().ClearCalls();
        skillDuring.clear();
        Unit* caster = fromMissile ? world().AddMissile(4) : world().AddMonster(9);
        // Skill 64 on the missile is the value the player should carry during its own deal step.
        if (fromMissile) MissileDataOf(caster)->skillId = 64;
        world().Place(caster, room, 20650, 10255);
        world().SetAreaFilter([&](uint32_t, Unit*, Unit* unit) { return unit == player || unit == monster; });
        // This calls the bridged sweep directly with radius 20, filter 0x8583, the area deal
        // callback and the record as its parameter. It returns the number of units walked.
        const uint32_t walked = MrvnOut_D2GAME_ForEachUnitInRadius(
            game, caster, 0, 0, 20, 0x8583, reinterpret_cast<void*>(&MrvnEdge_AreaDealDamageCallback), record, 0);
        EXPECT_EQ(walked, 2u);
        const auto& steps = world().damageSteps();
        ASSERT_EQ(steps.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(steps[i].args.at(0), ToWord(caster));
            // The copy has a different address from the record but the same bytes at the moment it
            // was captured.
            EXPECT_NE(steps[i].record, record) << "a copy is dealt";
            EXPECT_EQ(0, std::memcmp(steps[i].bytes.data(), record, sizeof(DamageRecord)));
        }
        EXPECT_EQ(record->physical, 4096) << "the sweep's record is left as it was";
        std::vector<int32_t> expected;
        // The expected values are built in the walk's visit order, since that order decides which
        // deal step sees the player.
        for (Unit* unit : world().areaWalks().back().visited)
            expected.push_back(fromMissile && unit == player ? 64 : 0);
        EXPECT_EQ(skillDuring, expected);
        EXPECT_EQ(steps[0].args.at(3), ToWord(world().areaWalks().back().visited[0]));
        // The player's hitting skill is back to 0 once the sweep ends.
        EXPECT_EQ(PlayerDataOf(player)->hittingSkill, 0);
    }
}

// ---- missiles -------------------------------------------------------------------------------

class MissileHitTest : public CombatDamageApplyTest {
protected:
    void SetUp() override {
        CombatDamageApplyTest::SetUp();
        owner_ = world().AddPlayer("Alice");
        target_ = world().AddMonster(7);
        PlaceIn(target_, kFieldLevel);
        missile_ = world().AddMissile(5);
        missile_->ownerId = owner_->unitId;
        missile_->ownerType = owner_->type;
        missile_->flags2 |= kUnitFlag2LaunchedByUnit;
        record_ = GetMissileRecord(5);
        MRVN_STAND_IN(world(), D2COMMON_Ord10677, [this](Unit*) { return hitClass_; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10623, [this](Unit*) { return kind_; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10212, [this](Unit*, int32_t) { return firstRoll_; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffDA540, [](Unit*) { return 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off98A70, [](uint32_t, uint32_t, uint32_t, uint32_t) { return 0u; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off770E0, [](Unit*, DamageRecord*, Unit*) { return 0; });
    }
    // Cases call this and then read damage_, since most of the result is in the record's flags.
    uint32_t Apply() { return ApplyMissileHitFlags(damage_, world().game(), missile_, target_); }

    Unit* owner_ = nullptr;
    Unit* target_ = nullptr;
    Unit* missile_ = nullptr;
    MissileRecord* record_ = nullptr;
    int32_t hitClass_ = 0, firstRoll_ = 0;
    uint32_t kind_ = 0;
};

TEST_F(MissileHitTest, FlagsFromTheRecordAndTheAvoidCode) {
    struct Case {
        const char* what;
        uint32_t recordFlags;
        int16_t chance;
        bool state54;
        int32_t avoid, firstRoll;
        int32_t physical;
        uint32_t expected;
    };
    // From the cases: a plain hit is landed. Bit 0x40 adds kHit4 and wins over 0x80's kHit4000,
    // and a positive chance adds kHit8. State 54 strips everything to landed. An avoid of 100
    // replaces landed with avoided. The first roll is asked only when there is physical damage. An
    // avoided or first-rolled hit with neither 0x40 nor a chance keeps only kHit4000.
    const Case cases[] = {
        {"plain record", 0, 0, false, 0, 0, 0, kHitLanded},
        {"bit 0x40 adds 4", 0x40, 0, false, 0, 0, 0, kHitLanded | kHit4},
        {"bit 0x80 adds 0x4000", 0x80, 0, false, 0, 0, 0, kHitLanded | kHit4000},
        {"bit 0x40 wins over 0x80", 0xC0, 0, false, 0, 0, 0, kHitLanded | kHit4},
        {"a chance of 100 adds 8", 0, 100, false, 0, 0, 0, kHitLanded | kHit8},
        {"a negative chance never adds 8", 0, -5, false, 0, 0, 0, kHitLanded},
        {"state 54: landed only", 0xC0, 100, true, 0, 0, 0, kHitLanded},
        {"avoided (ranged) with bit 0x40", 0x40, 0, false, 100, 0, 0, kHit4 | kHitAvoided},
        {"first roll with a chance", 0, 100, false, 0, 100, 256, kHit8 | kHitFirstAvoidRoll},
        {"first roll asked only with physical damage", 0, 100, false, 0, 100, 0, kHitLanded | kHit8},
        {"avoided without bit 0x40 or a chance: 0x4000", 0, 0, false, 100, 0, 0, kHit4000},
        {"first roll without either: 0x4000", 0x80, 0, false, 0, 100, 256, kHit4000},
    };
    for (const Case& c : cases) {
        record_->flags = c.recordFlags;
        record_->hitChance = c.chance;
        world().SetState(target_, 54, c.state54);
        // Stat 339 is the avoid value. The cases use 0 or 100.
        world().SetBaseStat(target_, 339, c.avoid);
        firstRoll_ = c.firstRoll;
        *damage_ = DamageRecord{};
        damage_->physical = c.physical;
        Apply();
        EXPECT_EQ(damage_->hitFlags, c.expected) << c.what;
    }
}

TEST_F(MissileHitTest, RecordFieldsThenTheHostsStepsThenTheDamageHook) {
    world().SetBaseStat(missile_, 327, 40);
    hitClass_ = 0x13;   // only the low nibble
    kind_ = 0x3;
    damage_->hitClass = 0xA7;

    Apply();
    // 0xA7 keeps its high nibble A, and the low nibble 3 of 0x13 replaces 7, giving 0xA3.
    EXPECT_EQ(damage_->hitClass, 0xA3);
    // flag64 is 1 after a landed hit. The avoided run below shows it at 0.
    EXPECT_EQ(damage_->flag64, 1);
    EXPECT_EQ(damage_->flags & (kDamageFromMissile20 | kDamageFromMissile80),
              kDamageFromMissile20 | kDamageFromMissile80);
    EXPECT_EQ(damage_->pierce, 40);
    // The host step gets owner, record, target. The owner, not the missile, stands as the attacker
    // here and in both damage steps.
    EXPECT_EQ(world().Calls(acc::D2GAME_Off770E0).last(),
              (std::vector<uint32_t>{ToWord(owner_), ToWord(damage_), ToWord(target_)}));
    EXPECT_EQ(world().DamageStepNames(), (std::vector<std::string>{"PreApplyDamage", "ApplyDamage"}));
    const auto& steps = world().damageSteps();
    // The pre-damage step gets an extra 1 between the attacker and the record.
    EXPECT_EQ(steps[0].args,
              (std::vector<uint32_t>{ToWord(target_), ToWord(world().game()), ToWord(owner_), 1, ToWord(damage_)}));
    EXPECT_EQ(steps[1].args,
              (std::vector<uint32_t>{ToWord(target_), ToWord(world().game()), ToWord(owner_), ToWord(damage_)}));

    // A hit that did not land goes to the hook without the pre-damage step.
    world().ClearCalls();
    // An avoid of 100 makes the next hit miss, so it no longer lands.
    world().SetBaseStat(target_, 339, 100);
    *damage_ = DamageRecord{};
    hitClass_ = 0;
    Apply();
    EXPECT_EQ(world().DamageStepNames(), (std::vector<std::string>{"ApplyDamage"}));
    EXPECT_EQ(damage_->flag64, 0);
}

// Each case returns 0 before touching the record: no hit flags and no damage steps.
TEST_F(MissileHitTest, NothingWithoutTheLaunchFlagTheOwnerOrTheRecord) {
    struct Case {
        const char* what;
        uint32_t flags2;
        int32_t ownerId, classId;
    };
    const Case cases[] = {
        {"not launched by a unit", 0, 0, 5},
        {"owner not found", kUnitFlag2LaunchedByUnit, 999, 5},
        {"class beyond the missile table", kUnitFlag2LaunchedByUnit, 0, 500},
    };
    for (const Case& c : cases) {
        missile_->flags2 = c.flags2;
        // An owner id of 0 in the table stands for the real owner's id.
        missile_->ownerId = c.ownerId == 0 ? owner_->unitId : c.ownerId;
        missile_->classId = c.classId;
        world().ClearCalls();
        *damage_ = DamageRecord{};
        EXPECT_EQ(Apply(), 0u) << c.what;
        EXPECT_EQ(damage_->hitFlags, 0u) << c.what;
        EXPECT_TRUE(world().damageSteps().empty()) << c.what;
    }
    // A null missile, and a unit that is not a missile, both return 0.
    EXPECT_EQ(ApplyMissileHitFlags(damage_, world().game(), nullptr, target_), 0u);
    EXPECT_EQ(ApplyMissileHitFlags(damage_, world().game(), target_, target_), 0u) << "not a missile";
}

// From the cases: the missile goes on only when it exists, the flag is set, its class is in the
// table, the record pierces and pierce left is above 0. Going on lowers stat 328 by 1 and raises
// stat 469 by 1. Stopping leaves both unchanged.
TEST_F(MissileHitTest, PierceGoesOnWhileThereIsPierceLeft) {
    struct Case {
        const char* what;
        bool missile, flag;
        int32_t classId;
        uint32_t recordFlags;
        int32_t left;
        uint32_t expected;
    };
    const Case cases[] = {
        {"two left", true, true, 5, kMissilePierces, 2, kMissileGoesOn},
        {"one left", true, true, 5, kMissilePierces, 1, kMissileGoesOn},
        {"none left", true, true, 5, kMissilePierces, 0, kMissileStops},
        {"no missile", false, true, 5, kMissilePierces, 2, kMissileStops},
        {"flag clear", true, false, 5, kMissilePierces, 2, kMissileStops},
        {"class beyond the table", true, true, 500, kMissilePierces, 2, kMissileStops},
        {"a record that does not pierce", true, true, 5, 0, 2, kMissileStops},
    };
    for (const Case& c : cases) {
        missile_->classId = c.classId;
        record_->flags = c.recordFlags;
        world().SetBaseStat(missile_, 328, c.left);
        // Stat 469 is reset to 7 each case, so a raise shows as 8.
        world().SetBaseStat(missile_, 469, 7);
        EXPECT_EQ(ResolveMissilePierce(c.missile ? missile_ : nullptr, c.flag), c.expected) << c.what;
        const bool used = c.expected == kMissileGoesOn;
        EXPECT_EQ(D2COMMON_GetUnitStat(missile_, 328, 0), used ? c.left - 1 : c.left) << c.what;
        EXPECT_EQ(D2COMMON_GetUnitStat(missile_, 469, 0), used ? 8 : 7) << c.what;
    }
}

TEST_F(MissileHitTest, PlayersHitSkillIsSetOnlyWhileTheHostRuns) {
    Unit* player = world().AddPlayer("Bob");
    MissileDataOf(missile_)->skillId = 37;
    std::vector<int32_t> during;
    auto& hit = MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off3AFF0, [&](uint32_t, Unit*, uint32_t, Unit*) {
        during.push_back(PlayerDataOf(player)->hittingSkill);
        return 0x77u;
    });
    EXPECT_EQ(MarkPlayerHitByMissile(0xA, missile_, 0xB, player), 0x77u);
    EXPECT_EQ(hit.last(), (std::vector<uint32_t>{0xA, ToWord(missile_), 0xB, ToWord(player)}));
    // For a monster target, the player observed keeps skill 0 during the call.
    EXPECT_EQ(MarkPlayerHitByMissile(0xA, missile_, 0xB, target_), 0x77u) << "a monster: only the host's routine";
    // When the source is not a missile, the player target also sees 0.
    EXPECT_EQ(MarkPlayerHitByMissile(0xA, owner_, 0xB, player), 0x77u) << "not a missile";
    EXPECT_EQ(during, (std::vector<int32_t>{37, 0, 0}));
    // The player's hitting skill is 0 again after every call.
    EXPECT_EQ(PlayerDataOf(player)->hittingSkill, 0);

    during.clear();
    world().OnDamageStep("PreApplyDamage",
                         [&](DamageRecord*) { during.push_back(PlayerDataOf(player)->hittingSkill); });
    // For a player target, the pre-damage step sees hitting skill 102. For a monster target the
    // player stays at 0, and it is reset to 0 afterwards.
    MarkPlayerHitSource(player, ToWord(world().game()), ToWord(owner_), 1, ToWord(damage_));
    MarkPlayerHitSource(target_, ToWord(world().game()), ToWord(owner_), 1, ToWord(damage_));
    EXPECT_EQ(during, (std::vector<int32_t>{102, 0}));
    EXPECT_EQ(PlayerDataOf(player)->hittingSkill, 0);
    // The arguments reach the pre-damage step unchanged, with the player as the first.
    EXPECT_EQ(world().damageSteps()[0].args,
              (std::vector<uint32_t>{ToWord(player), ToWord(world().game()), ToWord(owner_), 1, ToWord(damage_)}));
}

// From the cases: the host gets a non-null pointer to a record of kDamageRecordSize zero bytes
// only when neither a value nor a record was given and the missile record's byte12D or the skill's
// weight asks for one. A class or skill beyond its table skips the host and returns 0.
TEST_F(MissileHitTest, ClearedRecordForMissilesThatAskForIt) {
    std::vector<uint32_t> handed;
    std::vector<uint8_t> recordBytes;
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off37030,
                          [&](uint32_t unit, uint32_t game, uint32_t value, uint32_t missile, uint32_t record) {
                              handed = {unit, game, value, missile, record};
                              // The record bytes are copied during the call, so the check
                              // afterwards sees exactly what the host was handed. A zero pointer
                              // copies nothing.
                              const auto* bytes = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(record));
                              recordBytes.assign(bytes, bytes + (record != 0 ? kDamageRecordSize : 0));
                              return 5u;
                          });
    world().GiveSkill(owner_, 60, 1);   // the skill table's record 60 carries its id
    MissileDataOf(missile_)->skillId = 60;
    struct Case {
        const char* what;
        uint8_t byte12D, skillWeight;
        uint32_t value;
        bool record;
        int32_t classId, skillId;
        bool called, cleared;
    };
    const Case cases[] = {
        {"the record asks", 1, 0, 0, false, 5, 60, true, true},
        {"the skill asks", 0, 1, 0, false, 5, 60, true, true},
        {"neither asks", 0, 0, 0, false, 5, 60, true, false},
        {"a value is given", 1, 1, 3, false, 5, 60, true, false},
        {"a record is given", 1, 1, 0, true, 5, 60, true, false},
        {"class beyond the table", 1, 1, 0, false, 500, 60, false, false},
        {"skill beyond the table", 0, 1, 0, false, 5, 5000, false, false},
    };
    for (const Case& c : cases) {
        handed.clear();
        missile_->classId = c.classId;
        record_->byte12D = c.byte12D;
        GetSkillRecord(60)->sourceDamageWeight = c.skillWeight;
        // The skill id is stored narrowed to int16_t. 5000 still fits and lies beyond the 120
        // skill records.
        MissileDataOf(missile_)->skillId = static_cast<int16_t>(c.skillId);
        const uint32_t given = c.record ? ToWord(damage_) : 0;
        const uint32_t result = MissileHitDamageHook(target_, ToWord(world().game()), c.value, missile_, given);
        EXPECT_EQ(result, c.called ? 5u : 0u) << c.what;
        if (!c.called) {
            EXPECT_TRUE(handed.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(handed.size(), 5u) << c.what;
        EXPECT_EQ(handed[0], ToWord(target_)) << c.what;
        // The value passes through in slot 2 whether or not a record was cleared.
        EXPECT_EQ(handed[2], c.value) << c.what;
        EXPECT_EQ(handed[3], ToWord(missile_)) << c.what;
        if (c.cleared) {
            EXPECT_NE(handed[4], 0u) << c.what;
            EXPECT_EQ(recordBytes, std::vector<uint8_t>(kDamageRecordSize, 0)) << c.what;
        } else {
            EXPECT_EQ(handed[4], given) << c.what;
        }
    }
}

// ---- skill hit damage, calcs and stat effects ------------------------------------------------

class SkillHitDamageTest : public CombatDamageApplyTest {
protected:
    void SetUp() override {
        CombatDamageApplyTest::SetUp();
        attacker_ = world().AddPlayer("Alice");
        target_ = world().AddMonster(7);
        sword_ = world().AddItem("ssd ", 45);
        world().Equip(attacker_, sword_, 4);
        host_.Install(world());
    }
    Unit* attacker_ = nullptr;
    Unit* target_ = nullptr;
    Unit* sword_ = nullptr;
    testing::SkillHitHost host_;
    // These references alias the host's fields. host_ is declared just before them, so it is
    // constructed first and the bindings are valid.
    Unit*& wielded_ = host_.wielded;
    int32_t &ord10239_ = host_.ord10239, &ord10255_ = host_.ord10255;
    int32_t &addMinimum_ = host_.addMinimum, &addMaximum_ = host_.addMaximum, &addPercent_ = host_.addPercent;
};

TEST_F(SkillHitDamageTest, RangeWithoutTheWeaponsOwnDamageScaledByThePercent) {
    // Dexterity 40 corresponds to 2560 added to the minimum and 3413 to the maximum, in 1/256
    // units, as the worked sum below uses.
    world().SetBaseStat(attacker_, 2, 40);    // dexterity: 2560 / 3413 in 1/256
    world().SetBaseStat(attacker_, 21, 10);   // minimum damage
    world().SetBaseStat(attacker_, 22, 2);    // a maximum below the minimum
    world().SetBaseStat(attacker_, 111, 1);
    world().SetBaseStat(attacker_, 122, 30);
    world().SetBaseStat(attacker_, 121, 1000);
    // The weapon's own minimum of 4 is subtracted from the range while the item check passes.
    world().SetBaseStat(sword_, 21, 4);
    wielded_ = sword_;
    addMinimum_ = 1;
    addPercent_ = 20;
    ord10239_ = 1;
    // The record's own percent is 0, so the sum of added percents alone drives the scaling.
    damage_->damagePercent = 0;

    const uint32_t result = ComputeSkillHitDamage(world().game(), damage_, target_, 70, 9, attacker_);

    EXPECT_EQ(result, 0x91u);
    // The hit sets both low flag bits.
    EXPECT_EQ(damage_->flags & 3u, 3u);
    // ((10 + 1 + 1 - 4) x 256 + 2560) x (100 + 20 + 30) % = 4608 x 1.5; the
    // maximum (3 x 256 + 3413) x 1.5 is below it: the minimum, no draw.
    EXPECT_EQ(damage_->physical, 6912);
    EXPECT_EQ(world().DamageStepNames(), (std::vector<std::string>{"AddWeaponDamage", "AddSkillDamage"}));
    // The weapon step gets game, attacker, target, record, then 1 and 128.
    EXPECT_EQ(world().damageSteps()[0].args, (std::vector<uint32_t>{ToWord(world().game()), ToWord(attacker_),
                                                                    ToWord(target_), ToWord(damage_), 1, 128}));
    // The skill step gets skill 70, attacker, record and level 9, in that order.
    EXPECT_EQ(world().damageSteps()[1].args, (std::vector<uint32_t>{70, ToWord(attacker_), ToWord(damage_), 9}));
    EXPECT_EQ(world().Calls(acc::D2GAME_Off922A0).last(), (std::vector<uint32_t>{ToWord(attacker_), ToWord(damage_)}));

    // Without the weapon check (not type 45) its own damage stays in; the
    // other predicate adds stat 121 instead.
    world().ClearCalls();
    // The item check is now forced to fail, so the weapon's 4 stays in: 10 + 1 + 1 = 12 before the
    // dexterity share.
    MRVN_STAND_IN(world(), D2COMMON_CheckItemType, [](Unit*, int32_t) { return 0; });
    ord10239_ = 0;
    ord10255_ = 1;
    // Stat 121 is cleared, so the expected scaling below is 120 percent.
    world().SetBaseStat(attacker_, 121, 0);
    ComputeSkillHitDamage(world().game(), damage_, target_, 70, 9, attacker_);
    // The expected value is computed with the same ScalePercent helper the code under test is
    // checked against.
    EXPECT_EQ(damage_->physical, ScalePercent((12 * 256) + 2560, 100, 120.0));
}

TEST_F(SkillHitDamageTest, DrawLandsInsideTheRange) {
    world().SetBaseStat(attacker_, 21, 10);
    world().SetBaseStat(attacker_, 22, 20);
    // Twenty draws with minimum 10 and maximum 20 must each land in [2560, 5120), the upper bound
    // excluded.
    for (int i = 0; i < 20; ++i) {
        // A null target is allowed and still yields damage.
        ComputeSkillHitDamage(world().game(), damage_, nullptr, 70, 1, attacker_);
        EXPECT_GE(damage_->physical, 10 * 256);
        EXPECT_LT(damage_->physical, 20 * 256);
    }
    // A null attacker, or a null record on the next line, returns 0.
    EXPECT_EQ(ComputeSkillHitDamage(world().game(), damage_, target_, 70, 1, nullptr), 0u);
    EXPECT_EQ(ComputeSkillHitDamage(world().game(), nullptr, target_, 70, 1, attacker_), 0u);
}

TEST_F(SkillHitDamageTest, CalcWithNoUnitAndStatEffectsByUnitType) {
    std::vector<uint32_t> calc;
    MRVN_STAND_IN(world(), D2COMMON_EvaluateSkillCalc, [&](Unit* unit, int32_t c, int32_t skill, int32_t level) {
        calc = {ToWord(unit), static_cast<uint32_t>(c), static_cast<uint32_t>(skill), static_cast<uint32_t>(level)};
        return 42;
    });
    // Calc slot 1 of skill 70 holds 0x2B, which should reach the evaluator with a null unit.
    SkillRecord* record = GetSkillRecord(70);
    record->calcs[1] = 0x2B;
    EXPECT_EQ(EvaluateSkillCalcNoUnit(record, 70, 12), 42);
    EXPECT_EQ(calc, (std::vector<uint32_t>{0, 0x2B, 70, 12}));
    // A null record returns 0 without calling the evaluator.
    EXPECT_EQ(EvaluateSkillCalcNoUnit(nullptr, 70, 12), 0);

    std::vector<uint32_t> scaled;
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffDBED0, [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        scaled = {a, b, c, d};
        return 555u;
    });
    struct Case {
        const char* what;
        bool monster;
        int32_t a, b, c, statC;
        int32_t expected;
        std::vector<uint32_t> handed;
    };
    Unit* wolf = world().AddMonster(7);
    // From the cases: stat a at 0 or below returns the last argument, -7, without calling the
    // host. Otherwise the host gets 110 plus stat c, the value 16 for a monster or 256 for a
    // player, the unit, and stat b times that value (5 x 16 = 80, 2 x 256 = 512). Its 555 is then
    // returned.
    const Case cases[] = {
        {"a monster below 8 keeps d", true, 0, 5, 3, 300, -7, {}},
        {"a monster: x 16", true, 1, 5, 3, 300, 555, {110 + 3, 16, ToWord(wolf), 80}},
        {"no stat c", true, 1, 5, 3, -1, 555, {110, 16, ToWord(wolf), 80}},
        {"a player: x 256", false, 1, 2, 0, 300, 555, {110, 256, ToWord(attacker_), 512}},
        {"a negative stat keeps d", false, -1, 2, 0, 300, -7, {}},
    };
    for (const Case& c : cases) {
        Unit* unit = c.monster ? wolf : attacker_;
        scaled.clear();
        world().SetBaseStat(unit, 300, c.a);
        world().SetBaseStat(unit, 301, c.b);
        world().SetBaseStat(unit, 302, c.c);
        // -1 in the table means no stat c is passed, so the first handed value stays at 110.
        const int32_t statC = c.statC == -1 ? -1 : 302;
        EXPECT_EQ(ScaleStatEffectByUnitType(300, unit, 301, statC, 110, 220, -7), c.expected) << c.what;
        EXPECT_EQ(scaled, c.handed) << c.what;
    }
    // A null unit returns the last argument.
    EXPECT_EQ(ScaleStatEffectByUnitType(300, nullptr, 301, 302, 110, 220, -7), -7);
}

// ---- the other hand's pierce -----------------------------------------------------------------

TEST_F(SkillHitDamageTest, OffHandWeaponsPierceIsLeftOutOfPhysicalPierce) {
    Unit* shield = world().AddItem("buc ", 45);
    // The shield is type 45 like the sword and is equipped at 5, the other slot.
    world().Equip(attacker_, shield, 5);
    world().SetBaseStat(sword_, 425, 20);
    world().SetBaseStat(shield, 425, 7);
    struct Case {
        const char* what;
        int32_t hands;
        bool wieldedIsPrimary, countsAsWeapon;
        int32_t expected;
    };
    // From the cases: a failed hands test gives 0. A wielded sword that is not the primary gives
    // its own 20. A sword that is the primary gives the shield's 7. An item that does not count as
    // a weapon gives 0.
    const Case cases[] = {
        {"the hands test fails", 0, false, true, 0},
        {"the wielded weapon is the other hand's", 1, false, true, 20},
        {"the primary in the right hand: the left hand's", 1, true, true, 7},
        {"not a counted weapon", 1, false, false, 0},
    };
    Unit* primary = nullptr;
    MRVN_STAND_IN(world(), D2GAME_Off372C0, [&](Unit*) { return primary; });
    for (const Case& c : cases) {
        // The lambdas capture c by reference. They are stood in again each iteration, so every
        // call inside it reads the current case.
        MRVN_STAND_IN(world(), D2COMMON_Ord10747, [&](Unit*) { return c.hands; });
        MRVN_STAND_IN(world(), D2COMMON_Ord11006, [&](Unit*) { return c.countsAsWeapon ? 1 : 0; });
        wielded_ = sword_;
        primary = c.wieldedIsPrimary ? sword_ : nullptr;
        EXPECT_EQ(OffHandPierceShare(attacker_), c.expected) << c.what;
    }
    // A monster attacker has no share.
    EXPECT_EQ(OffHandPierceShare(target_), 0) << "a monster has none";

    // In the resistance: physical pierce 50 less the share of 20.
    primary = nullptr;
    MRVN_STAND_IN(world(), D2COMMON_Ord10747, [](Unit*) { return 1; });
    MRVN_STAND_IN(world(), D2COMMON_Ord11006, [](Unit*) { return 1; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10278, [](Unit*) { return 0; });
    PlaceIn(target_, kFieldLevel);
    world().SetBaseStat(target_, 36, 40);
    world().SetBaseStat(attacker_, 333, 50);
    DamageReductionContext* context = world().Allocate<DamageReductionContext>();
    context->game = world().game();
    context->attacker = attacker_;
    context->defender = target_;
    // The context is set for non-player rules with the placed monster as defender.
    context->notPlayerRules = 1;
    DamageElementEntry physical{};
    physical.resistStat = 36;
    physical.maxResistStat = -1;
    physical.pierceStat = 333;
    // Resist 40 less pierce 50 with the off-hand share of 20 removed: 40 - (50 - 20) = 10.
    EXPECT_EQ(GetEffectiveResist(&physical, context), 10);
    // This copy of the physical entry changes only the resist stat, so fire keeps pierce stat 333.
    DamageElementEntry fire = physical;
    fire.resistStat = 39;
    world().SetBaseStat(target_, 39, 40);
    EXPECT_EQ(GetEffectiveResist(&fire, context), -5) << "fire keeps its whole pierce: -10 halved";
}

}   // namespace
}   // namespace mrvn
