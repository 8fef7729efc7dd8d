// A monster's death: the kill counters, the rules of the mod's bosses and
// event monsters, the tail of drops, and the host's death routine at the end
// of every path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/events/MonsterDeath.h"
#include "morvane/functions/ItemDrops.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/HeaderTables.h"
#include "morvane/shared/MapTypes.h"
#include "tests/morvane/events/MonsterDeathTestSupport.h"
#include "tests/morvane/support/AllocationCounter.h"

namespace mrvn {
namespace {

using testing::DrawTest;
using testing::Mod;
using testing::ModAtLeast;
using testing::ModBelow;
using testing::ToWord;
using testing::World;

using MonsterDeath = testing::MonsterDeathTest;
using testing::Counters;
using testing::Strings;

// ---- the classes' rows -----------------------------------------------------------------

TEST_F(MonsterDeath, RowsOfClassesCountWriteAndDrop) {
    // Each row gives the game state before the kill and what must follow it: the named counters,
    // the low word of the event state, the stage byte, the item drops and the portals made, all
    // compared as the strings that Drops and Portals build.
    struct Case {
        const char* what;
        int32_t victimClass;
        int32_t mapType, state;
        uint8_t stage, difficulty;
        std::vector<DrawTest> draws;   // empty: every draw of the victim is 0
        Counters counters;
        int32_t stateAfter;
        uint8_t stageAfter;
        Strings drops, portals;
    };
    // The rows hold these rules. 242 drops only on difficulty 2. 243 misses with a draw of 1 of
    // 37, while 544 hits with 0 of 22. 704 alone only sets 0x10. 709 and 705 each complete 0x70,
    // from 0x30 and 0x50, and so reward. 933 and 934 raise the stage to 4 and 2 only on the
    // three-stage map, and leave it as it is when it is already there. 1058 rewards only at stage
    // 3 of its own map.
    const Case cases[] = {
        {"156", 156, 0, 0, 0, 0, {}, {{kAndarielKills, 1}}, 0, 0, {}, {}},
        {"211", 211, 0, 0, 0, 0, {}, {{kDurielKills, 1}}, 0, 0, {}, {}},
        {"242 on the hardest difficulty", 242, 0, 0, 0, 2, {}, {{kMephistoKills, 1}}, 0, 0, {"dcso@130"}, {}},
        {"242 on difficulty 1 never drops", 242, 0, 0, 0, 1, {}, {{kMephistoKills, 1}}, 0, 0, {}, {}},
        {"243 missing its 1 in 37", 243, 0, 0, 0, 2, {Mod(37, 1)}, {{kDiabloKills, 1}}, 0, 0, {}, {}},
        {"544 with its 1 in 22", 544, 0, 0, 0, 2, {Mod(22, 0)}, {{kBaalKills, 1}}, 0, 0, {"dcso@130"}, {}},
        {"704 first", 704, 0, 0, 0, 0, {}, {}, 0x10, 0, {}, {}},
        {"709 third",
         709,
         0,
         0x30,
         0,
         0,
         {},
         {{kUberTristramKills, 1}},
         0x70,
         0,
         {"cm2 @130", "dcho@130"},
         {"60->109"}},
        {"705 third",
         705,
         0,
         0x50,
         0,
         0,
         {},
         {{kUberTristramKills, 1}},
         0x70,
         0,
         {"cm2 @130", "dcho@130"},
         {"60->109"}},
        {"706", 706, 0, 0, 0, 0, {}, {}, 0, 0, {"mbr @130"}, {}},
        {"707", 707, 0, 0, 0, 0, {}, {}, 0, 0, {"dhn @130"}, {}},
        {"708", 708, 0, 0, 0, 0, {}, {}, 0, 0, {"bey @130"}, {}},
        {"933 below stage 4", 933, kMapTypeThreeStageArea, 0, 3, 0, {}, {}, 0, 4, {}, {}},
        {"933 at stage 4", 933, kMapTypeThreeStageArea, 0, 4, 0, {}, {}, 0, 4, {}, {}},
        {"933 on another map", 933, kMapTypePlain, 0, 0, 0, {}, {}, 0, 0, {}, {}},
        {"934 below stage 2", 934, kMapTypeThreeStageArea, 0, 1, 0, {}, {}, 0, 2, {}, {}},
        {"934 at stage 2", 934, kMapTypeThreeStageArea, 0, 2, 0, {}, {}, 0, 2, {}, {}},
        {"1058 at stage 3",
         1058,
         kMapTypeBossMap176,
         0,
         3,
         0,
         {},
         {{kMapBossKills, 1}},
         0,
         4,
         {"cm3 @99"},
         {"586->109"}},
        {"1058 past stage 3", 1058, kMapTypeBossMap176, 0, 4, 0, {}, {}, 0, 4, {}, {}},
        {"1058 on another map", 1058, kMapTypeBossMap181, 0, 0, 0, {}, {}, 0, 0, {}, {}},
        {"1096", 1096, kMapTypeBossMap183, 0, 0, 0, {}, {{kMapBossKills, 1}}, 0, 0, {}, {"584->184"}},
        {"1096 on another map", 1096, kMapTypeBossMap181, 0, 0, 0, {}, {}, 0, 0, {}, {}},
        {"1064 outside its state", 1064, kMapTypeShard, 1, 0, 0, {}, {}, 1, 0, {}, {}},
    };
    // Each row resets the counters and sets its own map type, state, stage and difficulty. It
    // snapshots the item requests, the created units and the host calls so that its checks see
    // only its own kill.
    for (const Case& c : cases) {
        ResetCounters();
        game_->mapType = c.mapType;
        game_->mapEventState = c.state;
        game_->specialAreaStage = c.stage;
        game_->difficulty = c.difficulty;
        const size_t drops = world().itemRequests().size();
        const size_t made = world().created().size();
        const size_t hostCalls = HostCalls();
        Unit* victim = Victim(c.victimClass);
        if (!c.draws.empty()) ScriptUnitDraws(victim, c.draws);

        // Kill returns 0x5A on every row, whichever branch the class takes.
        EXPECT_EQ(Kill(victim, alice_), 0x5A) << c.what;

        // The 1 is the player's count of deaths caused. It rises on every row, whatever the class,
        // while the named counters rise only on the rows that list them.
        ExpectCounters(c.counters, 1, c.what);
        // The stage byte is the word's third byte: the state is its two lower ones.
        EXPECT_EQ(game_->mapEventState & 0xFFFF, c.stateAfter) << c.what;
        // For example, 933 below stage 4 goes from 3 to 4 and stays at 4 when it is already there.
        // On the plain map the stage stays 0.
        EXPECT_EQ(game_->specialAreaStage, c.stageAfter) << c.what;
        EXPECT_EQ(Drops(drops), c.drops) << c.what;
        EXPECT_EQ(Portals(made), c.portals) << c.what;
        // Exactly one host call per kill: even the rows that drop, count or open portals end at
        // the host's routine once.
        EXPECT_EQ(HostCalls() - hostCalls, 1u) << c.what;
    }
}

// Kills are credited to the player who owns the killer. A monster killer, or no killer at all,
// credits nobody.
TEST_F(MonsterDeath, KillsCountForThePlayerBehindTheKiller) {
    Unit* summon = SummonOf(alice_);
    Unit* wolf = Victim(7);
    // The summon's kill of class 156 adds to kAndarielKills and to Alice's deaths caused, as if
    // she had made it.
    Kill(Victim(156), summon);
    ExpectCounters({{kAndarielKills, 1}}, 1, "a summon's kill is its player's");
    Kill(Victim(211), wolf);
    // A null killer must pass through without counting anything.
    Kill(Victim(211), nullptr);
    ExpectCounters({{kAndarielKills, 1}}, 1, "a monster's kill or a death without a killer counts for nobody");
    // Class 300 has no row of its own, so only the general count rises, to 2.
    Kill(Victim(300), alice_);
    ExpectCounters({{kAndarielKills, 1}}, 2, "every death the player causes");
}

TEST_F(MonsterDeath, AKillAllocatesNothing) {
    Kill(Victim(7), alice_);   // thunks bind on their first call
    // The victims are made before the scope opens, so the allocations of their setup are not
    // counted.
    Unit* wolf = Victim(7);
    Unit* boss = Victim(156);
    // The journal is cleared so that TailRan below reflects only the two kills inside the scope.
    journal_.clear();
    const size_t hostCalls = HostCalls();
    {
        // The scope counts allocations while it lives. A plain death and a counted boss death must
        // both make none.
        testing::AllocationScope scope;
        Kill(wolf, alice_);
        Kill(boss, alice_);
        EXPECT_EQ(scope.count(), 0u);
    }
    // Two more host calls show that both kills ran their full path instead of returning before the
    // counted work.
    EXPECT_EQ(HostCalls(), hostCalls + 2) << "both deaths reached the host's routine";
    EXPECT_TRUE(TailRan());
    // Only the boss kill counts here, because the warm-up and the wolf kill are class 7.
    EXPECT_EQ(Alice().killDeathCounters[kAndarielKills], 1);
}

// Each guardian sets its own bit in the event state: 0x10 for 704, 0x20 for 705 and 0x40 for 709.
// Only the kill that completes 0x70 drops the items, opens the portal and counts.
TEST_F(MonsterDeath, TheThreeGuardiansRewardOnlyTheThirdKillInAnyOrder) {
    const std::vector<std::vector<int32_t>> orders = {{704, 705, 709}, {709, 704, 705}, {705, 709, 704}};
    for (const auto& order : orders) {
        // The state is reset to 0 for each order, so that bits left by the previous order do not
        // complete this one.
        game_->mapEventState = 0;
        ResetCounters();
        for (size_t kill = 0; kill < order.size(); ++kill) {
            const size_t drops = world().itemRequests().size();
            const size_t made = world().created().size();
            Kill(Victim(order[kill]), alice_);
            // Index 2 is the third kill, the only one that may reward.
            const bool third = kill == 2;
            EXPECT_EQ(Drops(drops), third ? (Strings{"cm2 @130", "dcho@130"}) : Strings{}) << order[kill];
            EXPECT_EQ(Portals(made), third ? Strings{"60->109"} : Strings{}) << order[kill];
            EXPECT_EQ(Alice().killDeathCounters[kUberTristramKills], third ? 1 : 0) << order[kill];
        }
        // After all three kills every order leaves the same 0x70, whichever bit came last.
        EXPECT_EQ(game_->mapEventState, 0x70);
    }
}

TEST_F(MonsterDeath, TheSpecialAreaGuardianOpensItsBarriers) {
    MRVN_STAND_IN(world(), D2COMMON_Ord10408, [](Unit*) {});
    // An activated barrier gets its mode-end event through the host.
    const auto activated = [this](Unit* barrier) {
        // A barrier counts as activated when any timed event call recorded by the world targets
        // that unit.
        return std::any_of(world().timedEventCalls().begin(), world().timedEventCalls().end(),
                           [barrier](const testing::TimedEventCall& call) { return call.unit == barrier; });
    };
    struct Case {
        int32_t victimClass;
        int opened;   // barrier slots activated and cleared from the first
    };
    // 743 opens seven slots, 1104 two and 1105 one, always counting from slot 0.
    const Case cases[] = {{743, 7}, {1104, 2}, {1105, 1}};
    for (const Case& c : cases) {
        Unit* guardian = Victim(c.victimClass);
        game_->guardian = guardian;
        std::vector<Unit*> barriers;
        // Every slot gets an object, cycling through classes 616 to 618.
        for (int i = 0; i < kGameBarrierSlots; ++i) {
            barriers.push_back(world().AddObject(616 + i % 3));   // the barrier objects' classes
            game_->barriers[i] = barriers.back();
        }
        Unit* notAnObject = world().AddMonster(7);
        // In the rows that open more than one slot, slot 1 holds a monster instead, so it must
        // stay filled and get no event.
        if (c.opened > 1) game_->barriers[1] = notAnObject;   // a slot holding no object stays
        Kill(guardian, alice_);
        // The guardian slot is cleared by its own unit's death.
        EXPECT_EQ(game_->guardian, nullptr) << c.victimClass;
        for (int i = 0; i < kGameBarrierSlots; ++i) {
            // A slot stays when it lies past the opened count, or when it is the slot 1 that holds
            // a monster.
            const bool stays = i >= c.opened || (i == 1 && c.opened > 1);
            EXPECT_EQ(game_->barriers[i] == nullptr, !stays) << c.victimClass << " slot " << i;
            // barriers[1] still points at the object that was displaced from the slot, so that
            // object must not be activated either.
            const bool heldAnObject = !(i == 1 && c.opened > 1);
            EXPECT_EQ(activated(barriers[i]), i < c.opened && heldAnObject) << c.victimClass << " slot " << i;
        }
    }
    // Another unit of the class than the guardian opens nothing.
    Unit* guardian = Victim(743);
    game_->guardian = guardian;
    Unit* barrier = world().AddObject(616);
    game_->barriers[0] = barrier;
    Kill(Victim(743), alice_);
    EXPECT_EQ(game_->guardian, guardian);
    EXPECT_EQ(game_->barriers[0], barrier);
}

// Only the special areas' guardians clear their slots (above): any other
// death, a slot's own unit's included, leaves the guardian and barrier
// slots to the rules that read them, which look at the unit's mode.
TEST_F(MonsterDeath, OtherDeathsLeaveTheSlotsAsTheyAre) {
    MRVN_STAND_IN(world(), D2COMMON_Ord10408, [](Unit*) {});
    struct Case {
        int32_t guardianClass, secondClass;
        bool guardianFalls;
    };
    // Each row pairs a guardian class with the class in slot 0. The 935/936 pair is tried with
    // each of the two falling.
    const Case cases[] = {{1060, 616, true}, {935, 936, true}, {935, 936, false}, {826, 617, true}, {789, 618, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guardianClass);
        Unit* guardian = Victim(c.guardianClass);
        // 936 is a monster; the other classes in slot 0 are objects.
        Unit* second = c.secondClass == 936 ? Victim(936) : world().AddObject(c.secondClass);
        Unit* minion = Victim(790);
        // The minion in slot 6 is alive (mode 1). It must neither be cleared nor be flagged for
        // removal.
        minion->mode = 1;
        game_->guardian = guardian;
        game_->barriers[0] = second;
        game_->barriers[6] = minion;
        Unit* falls = c.guardianFalls ? guardian : second;
        // The falling unit is put in the dead mode first, because the rules that read these slots
        // go by mode.
        falls->mode = kMonsterModeDead;
        Kill(falls, alice_);
        EXPECT_EQ(game_->guardian, guardian);
        EXPECT_EQ(game_->barriers[0], second);
        EXPECT_EQ(game_->barriers[6], minion);
        EXPECT_EQ(minion->flags & kUnitFlagRemovalRequested, 0u) << "no minion is sent away at a death";
        game_->guardian = nullptr;
        // All slots are emptied so that the next row starts clean.
        for (Unit*& slot : game_->barriers) slot = nullptr;
    }
}

TEST_F(MonsterDeath, TwoClassesGoStraightToTheHost) {
    // For both classes the journal shows only "host", even with one player and base stat 493 set
    // to 3 on the victim.
    for (int32_t victimClass : {881, 1095}) {
        journal_.clear();
        game_->playerCount = 1;
        Unit* victim = Victim(victimClass);
        world().SetBaseStat(victim, 493, 3);
        EXPECT_EQ(Kill(victim, alice_), 0x5A);
        EXPECT_EQ(journal_, Strings{"host"}) << victimClass;
    }
    // Both kills count toward monsterKills although the class rule sends the death straight to the
    // host.
    EXPECT_EQ(Alice().monsterKills, 2u) << "counted before the row";
}

// The rolls are 9 minus the rolls already done, never below 0. For example, 4 done leaves 5, and
// 10 done leaves none.
TEST_F(MonsterDeath, DropRollsAreToppedUpToNine) {
    struct Case {
        int32_t done;
        size_t rolls;
    };
    // A negative count of rolls done still gives only 9 rolls, not 12.
    const Case cases[] = {{0, 9}, {4, 5}, {9, 0}, {10, 0}, {-3, 9}};
    for (const Case& c : cases) {
        journal_.clear();
        Unit* victim = Victim(945);
        MonsterDataOf(victim)->aiControl->state14 = c.done;
        Kill(victim, alice_);
        EXPECT_EQ(std::count(journal_.begin(), journal_.end(), "drop roll " + World::Who(victim)),
                  static_cast<long>(c.rolls))
            << c.done;
    }
    Unit* uncontrolled = Victim(945);
    // Without an AI control record there is no count to top up, so no roll is made.
    MonsterDataOf(uncontrolled)->aiControl = nullptr;
    journal_.clear();
    Kill(uncontrolled, alice_);
    EXPECT_EQ(std::count(journal_.begin(), journal_.end(), "drop roll " + World::Who(uncontrolled)), 0);
}

// ---- class 789 -----------------------------------------------------------------------

// A guardian's reward by the party bonus E and the players moved in: the
// draws scripted for it, and what drops, counts and is earned.
struct RewardCase {
    const char* what;
    // The bonus E sits in bits 8 to 15 of the event state and movedIn in its low byte. A movedIn
    // of 1 is a solo run.
    uint8_t bonus, movedIn;
    std::vector<DrawTest> draws;
    Strings drops;
    Counters counters;
    // The flags earned by the kill. Nonzero only when a tier is reached.
    uint32_t earned;
};

TEST_F(MonsterDeath, MinionGuardianRewardsByBonusAndSoloRun) {
    // The rare draw's divisor falls by 120 per step of E: 220 at E 1, 100 at E 2, and at E 3 it
    // wraps. E 0 makes no rare draw. The solo counter rises only when movedIn is 1, and the tier-2
    // flag needs a hit at E 2 solo.
    const RewardCase cases[] = {
        {"E 0 solo: no rare draw", 0, 1, {}, {"cm1 @130"}, {{kSoloDcloneKills, 1}}, 0},
        {"E 1 solo, draw 0 of 220",
         1,
         1,
         {Mod(220, 0), Mod(5, 3)},
         {"cm1 @130", "7qr @131"},
         {{kSoloDcloneKills, 1}},
         0},
        {"E 1, draw 1 of 220", 1, 2, {Mod(220, 1)}, {"cm1 @130"}, {}, 0},
        {"E 2 solo",
         2,
         1,
         {Mod(100, 0), Mod(5, 4)},
         {"cm1 @130", "7bs @131"},
         {{kSoloDcloneKills, 1}, {kDcloneTier2Kills, 1}},
         kEarnedDcloneTier2},
        {"E 2 with two players moved in", 2, 2, {Mod(100, 7)}, {"cm1 @130"}, {}, 0},
        // 340 - 360 taken unsigned: a draw of a multiple of 20 is no hit.
        {"E 3: the divisor wraps, no rare drop",
         3,
         1,
         {[](uint32_t d) { return d != 0 && d % 20 == 0; }},
         {"cm1 @130"},
         {{kSoloDcloneKills, 1}},
         0},
    };
    for (const RewardCase& c : cases) {
        ResetCounters();
        // State 209 is cleared first, so the check below shows whether this kill set it.
        world().SetState(alice_, 209, false);
        // For example, E 2 solo gives 1 | 2 << 8 = 0x201.
        game_->mapEventState = c.movedIn | c.bonus << 8;
        const size_t drops = world().itemRequests().size();
        const size_t made = world().created().size();
        Unit* victim = Victim(789);
        if (!c.draws.empty()) ScriptUnitDraws(victim, c.draws);
        Kill(victim, alice_);
        EXPECT_EQ(Drops(drops), c.drops) << c.what;
        // The portal opens on every row, whether or not a rare item drops.
        EXPECT_EQ(Portals(made), Strings{"586->109"}) << c.what;
        ExpectCounters(c.counters, 1, c.what);
        EXPECT_EQ(Alice().earnedFlags, c.earned) << c.what;
        // Aura bit 0x8 is set in both the earned and the chosen auras, and state 209 shown,
        // exactly when a tier flag is earned.
        const uint32_t aura = c.earned != 0 ? 0x8 : 0;
        EXPECT_EQ(Alice().earnedAuras, aura) << c.what;
        EXPECT_EQ(Alice().chosenAuras, aura) << c.what;
        EXPECT_EQ(world().HasState(alice_, 209), aura != 0) << c.what << ": the aura shown";
    }
    // A monster's kill in a solo run counts for nobody.
    ResetCounters();
    // The state is again E 2 solo, but the killer is a monster. Nothing is counted, not even a
    // death caused, and nothing is earned.
    game_->mapEventState = 1 | 2 << 8;
    Kill(Victim(789), Victim(7));
    ExpectCounters({}, 0, "a monster's kill");
    EXPECT_EQ(Alice().earnedFlags, 0u);
}

// ---- class 919: the portal event of map type 12 ----------------------------------------

TEST_F(MonsterDeath, ThePortalEventOpensAnotherLevelOfTheTier) {
    // Every level of the three tiers has a room and a preset 0, so its portals pair.
    std::map<int32_t, Room*> rooms;
    // Rooms are 200 wide and placed 300 apart from x 20000, so no two levels overlap and each
    // point lies in one room.
    int32_t x = 20000;
    for (int set : {10, 12, 14, 16})
        for (int32_t level : HeaderSet(set)) {
            rooms[level] = world().AddRoom(level, x, 20000, 200, 200);
            // Each level's preset 0 sits at its room's centre, giving both ends of a portal a
            // place.
            world().SetPreset(level, 0, x + 100, 20100);
            x += 300;
        }
    struct Case {
        const char* what;
        int32_t level;
        std::vector<DrawTest> draws;   // the process-wide draws
        int32_t target;
    };
    // Set 10 and 12 together are 15 levels, 12 and 14 are 17, 14 alone 9.
    const Case cases[] = {
        {"from 141, draw 0", 141, {Mod(15, 0)}, 139},
        {"from 141, a draw of 141 draws again", 141, {Mod(15, 1), Mod(15, 14)}, 191},
        {"from 146: tiers two and three", 146, {Mod(17, 16)}, 175},
        {"from 145: its own tier", 145, {Mod(9, 0), Mod(9, 3)}, 154},
    };
    // The event fires only in state 1. Table C is emptied so that the new entry lands in slot 0.
    for (const Case& c : cases) {
        game_->mapType = kMapTypeHorazon;
        game_->mapEventState = 1;
        game_->modifierCountC = 0;
        world().Place(alice_, rooms[c.level], rooms[c.level]->rectX + 20, 20020);
        Unit* victim = Victim(919, rooms[c.level], rooms[c.level]->rectX + 50, 20050);
        const size_t made = world().created().size();
        const size_t sounds = Sounds().size();
        // These draws are process-wide, not the victim's. A draw that lands on the victim's own
        // level is drawn again, as the second row shows when it goes on to 191.
        ScriptRand(c.draws);

        Kill(victim, alice_);

        // A successful kill moves the event from state 1 to 2.
        EXPECT_EQ(game_->mapEventState, 2) << c.what;
        ASSERT_EQ(game_->modifierCountC, 1) << c.what;
        EXPECT_EQ(game_->modifiersC[0].parameter, 75) << c.what;
        EXPECT_EQ(game_->modifiersC[0].kind, 10) << c.what;
        // The entry records the target level, with parameter 75 and kind 10.
        EXPECT_EQ(game_->modifiersC[0].value, c.target) << c.what;
        EXPECT_EQ(Portals(made), Strings{"60->" + std::to_string(c.target)}) << c.what;
        EXPECT_EQ(Sounds().size(), sounds + 1) << c.what;
        // Exactly one sound, 2556, is played per kill.
        EXPECT_EQ(Sounds().back(), 2556) << c.what;
    }

    // A full table C drops the entry; the portal still opens and the event goes on.
    game_->mapEventState = 1;
    // Table C is already full, so the new entry is dropped, but the target and portal still follow
    // the draw, giving 139.
    game_->modifierCountC = kAreaModifierSlotsC;
    world().Place(alice_, rooms[141], rooms[141]->rectX + 20, 20020);
    size_t made = world().created().size();
    ScriptRand({Mod(15, 0)});
    Kill(Victim(919, rooms[141], rooms[141]->rectX + 50, 20050), alice_);
    EXPECT_EQ(game_->modifierCountC, kAreaModifierSlotsC);
    EXPECT_EQ(game_->mapEventState, 2);
    EXPECT_EQ(Portals(made), Strings{"60->139"});

    // Outside tiers one to three, or outside its state, nothing happens.
    for (auto [level, state] : {std::pair{152, 1}, std::pair{141, 2}, std::pair{141, 0}}) {
        game_->mapEventState = state;
        game_->modifierCountC = 0;
        made = world().created().size();
        Kill(Victim(919, rooms[level], rooms[level]->rectX + 50, 20050), alice_);
        EXPECT_EQ(game_->mapEventState, state) << level;
        EXPECT_EQ(game_->modifierCountC, 0) << level;
        EXPECT_TRUE(Portals(made).empty()) << level;
    }
}

// ---- classes 935 and 936: the guardians of the three-stage area -------------------------

TEST_F(MonsterDeath, TheFirstStageGuardianStrengthensTheOther) {
    // The strength state is readied so that the kill can attach a stat list for state 150.
    ReadyTheStrengthState();
    game_->mapType = kMapTypeThreeStageArea;
    // The first-stage guardian moves the stage from 5 to 6.
    game_->specialAreaStage = 5;
    Unit* other = Victim(936);
    other->mode = 1;
    Unit* deadOther = Victim(936);
    deadOther->mode = kMonsterModeDead;
    Unit* bystander = Victim(937);
    bystander->mode = 1;
    Unit* victim = Victim(935);
    victim->mode = kMonsterModeDead;

    Kill(victim, alice_);

    EXPECT_EQ(game_->specialAreaStage, 6);
    // Only the living 936 gets the list: stat 300 at 40, expiring at frame 1250. The dead 936, the
    // 937 and the victim get nothing.
    StatList* list = world().ListByState(other, 150);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(world().ListStat(list, 300), 40);
    EXPECT_EQ(list->expiryFrame, 1250);
    EXPECT_EQ(world().ListByState(deadOther, 150), nullptr);
    EXPECT_EQ(world().ListByState(bystander, 150), nullptr);
    EXPECT_EQ(world().ListByState(victim, 150), nullptr);
    // At stage 5 no named counter rises; only the death is counted.
    ExpectCounters({}, 1, "nothing counted at stage 5");
}

TEST_F(MonsterDeath, TheSecondStageGuardianEndsTheArea) {
    // The key's divisor is 50 minus 2E: 48 at E 1, 46 at E 2. The rare item's divisor is 220 at E
    // 1 and 100 at E 2, as for class 789. E 0 with all draws 0 drops the key "rid".
    const RewardCase cases[] = {
        {"E 0 solo", 0, 1, {}, {"cwss@130", "rid @131"}, {{kSoloRathmaKills, 1}}, 0},
        {"E 2 solo",
         2,
         1,
         {Mod(46, 0), Mod(3, 2), Mod(100, 0), Mod(3, 1)},
         {"cwss@130", "rkey@131", "rar @131"},
         {{kSoloRathmaKills, 1}, {kRathmaTier2Kills, 1}},
         kEarnedRathmaTier2},
        {"E 1 with two players", 1, 2, {Mod(48, 1), Mod(220, 5)}, {"cwss@130"}, {}, 0},
        // From E = 25 the key divisor is 0 or less: no key and no draw for it; the
        // first draw is the rare one's, whose divisor is huge.
        {"E 25", 25, 1, {[](uint32_t d) { return d != 0 && d % 3 == 0; }}, {"cwss@130"}, {{kSoloRathmaKills, 1}}, 0},
    };
    for (const RewardCase& c : cases) {
        ResetCounters();
        world().SetState(alice_, 218, false);
        game_->mapType = kMapTypeThreeStageArea;
        game_->mapEventState = c.movedIn | c.bonus << 8;
        game_->specialAreaStage = 6;   // after the word, which covers it
        // Only the living 1106 is flagged for removal. The dead 938 and the living 940 are left
        // alone.
        Unit* minion = Victim(1106);
        minion->mode = 1;
        Unit* deadMinion = Victim(938);
        deadMinion->mode = kMonsterModeDead;
        Unit* other = Victim(940);
        other->mode = 1;
        Unit* victim = Victim(936);
        victim->mode = kMonsterModeDead;
        if (!c.draws.empty()) ScriptUnitDraws(victim, c.draws);
        const size_t drops = world().itemRequests().size();
        const size_t made = world().created().size();

        Kill(victim, alice_);

        // The second-stage guardian moves the stage from 6 to 7.
        EXPECT_EQ(game_->specialAreaStage, 7) << c.what;
        EXPECT_NE(minion->flags & kUnitFlagRemovalRequested, 0u) << c.what;
        EXPECT_EQ(deadMinion->flags & kUnitFlagRemovalRequested, 0u) << c.what;
        EXPECT_EQ(other->flags & kUnitFlagRemovalRequested, 0u) << c.what;
        EXPECT_EQ(Drops(drops), c.drops) << c.what;
        EXPECT_EQ(Portals(made), Strings{"586->109"}) << c.what;
        ExpectCounters(c.counters, 1, c.what);
        EXPECT_EQ(Alice().earnedFlags, c.earned) << c.what;
        // State 218 is shown exactly when a tier flag was earned, having been cleared before each
        // row.
        EXPECT_EQ(world().HasState(alice_, 218), c.earned != 0) << c.what << ": the aura shown";
    }
    // Past stage 7 the guardians change nothing.
    game_->specialAreaStage = 7;
    const size_t drops = world().itemRequests().size();
    Kill(Victim(935), alice_);
    EXPECT_EQ(game_->specialAreaStage, 7);
    EXPECT_TRUE(Drops(drops).empty());
}

// ---- classes 989 to 991: the lever puzzle -----------------------------------------------

class LeverPuzzle : public testing::MonsterDeathTest {
protected:
    // The area room at 19900,14000 holds the portal's point, while the chest stands in the
    // fixture's own room.
    void SetUp() override {
        MonsterDeathTest::SetUp();
        game_->mapType = kMapTypeSpecialArea168;
        area_ = world().AddRoom(168, 19900, 14000, 300, 200);
        chest_ = world().AddObject(592);
        world().Place(chest_, room_, 5150, 5150);
    }
    // The chest's timed treasure drops: (count, treasure class) of each.
    std::vector<std::pair<int32_t, int32_t>> ChestDrops() {
        // Only the chest's timed events that use the treasure-drop callback are taken, with
        // parameter1 as the count and parameter2 as the treasure class.
        std::vector<std::pair<int32_t, int32_t>> drops;
        for (TimedEvent* event : EventsOf(chest_))
            if (event->callback == &MrvnEdge_TimedTreasureDropCallback)
                drops.emplace_back(event->parameter1, event->parameter2);
        return drops;
    }
    // Counts the item requests whose source is the chest, which is where the guardians' keys drop.
    size_t ChestItems() {
        return std::count_if(world().itemRequests().begin(), world().itemRequests().end(),
                             [this](const ItemCreateRecord& r) { return r.source == chest_; });
    }
    Room* area_ = nullptr;
    Unit* chest_ = nullptr;
};

TEST_F(LeverPuzzle, SolvedWhenTheGuardiansMatchThePulledLevers) {
    struct Case {
        const char* what;
        int32_t levers;
        std::vector<int32_t> kills;    // the last one's death is checked
        std::vector<DrawTest> draws;   // before the last kill
        bool solved;
        int32_t count;
        Counters counters;
    };
    // The puzzle is solved when the guardians killed match the levers pulled. The chest's count is
    // a base plus a draw: 20 plus a draw of 10 for one lever, 32 plus a draw of 16 for two, and 44
    // plus a draw of 22 for three, giving 37 for a draw of 5 of 16. kUberAncientsKills rises only
    // with three.
    const Case cases[] = {
        {"two levers, one guardian", 0x2 | 0x4, {989}, {}, false, 0, {}},
        {"two levers, two guardians", 0x2 | 0x4, {989, 990}, {Mod(16, 5)}, true, 37, {}},
        {"three levers, two guardians", 0x2 | 0x4 | 0x8, {991, 989}, {}, false, 0, {}},
        {"three levers, three guardians, lowest count",
         0x2 | 0x4 | 0x8,
         {991, 989, 990},
         {Mod(22, 0)},
         true,
         44,
         {{kUberAncientsKills, 1}}},
        {"three levers, three guardians, highest count",
         0x2 | 0x4 | 0x8,
         {990, 991, 989},
         {Mod(22, 21)},
         true,
         65,
         {{kUberAncientsKills, 1}}},
        {"one lever, lowest count", 0x8, {990}, {Mod(10, 0)}, true, 20, {}},
        {"one lever, highest count", 0x8, {990}, {Mod(10, 9)}, true, 29, {}},
    };
    for (const Case& c : cases) {
        ResetCounters();
        // The chest's events are cleared so that ChestDrops sees only this row's drop.
        chest_->timedEvents = nullptr;
        // Bit 0x10 and the objects-placed flag are set, along with the row's lever bits from 0x2
        // to 0x8.
        game_->mapEventState = kArea168ObjectsPlaced | 0x10 | c.levers;
        // The guardians stand in the area, where the portal opens.
        for (size_t i = 0; i + 1 < c.kills.size(); ++i) Kill(Victim(c.kills[i], area_, 20000, 14050), alice_);
        const size_t items = ChestItems();
        const size_t made = world().created().size();
        if (!c.draws.empty()) ScriptRand(c.draws);

        Kill(Victim(c.kills.back(), area_, 20000, 14050), alice_);

        const int b = static_cast<int>(c.kills.size());
        // The solved bit is 0x100 of the event state.
        EXPECT_EQ((game_->mapEventState & 0x100) != 0, c.solved) << c.what;
        // The solved bit lies in the party level bonus's byte.
        EXPECT_EQ(game_->partyLevelBonus, c.solved ? 1 : 0) << c.what;
        if (c.solved) {
            EXPECT_EQ(ChestDrops(), (std::vector<std::pair<int32_t, int32_t>>{{c.count, testing::Tc(948)}})) << c.what;
            // The drop is scheduled for frame 1001.
            EXPECT_EQ(EventsOf(chest_).at(0)->frame, 1001) << c.what;
            // Each guardian's key drops from the chest, so there is one item per kill.
            EXPECT_EQ(ChestItems() - items, static_cast<size_t>(b)) << c.what << ": one key of each guardian";
            EXPECT_EQ(Portals(made), Strings{"586->109"}) << c.what;
        } else {
            EXPECT_TRUE(ChestDrops().empty()) << c.what;
            EXPECT_EQ(ChestItems(), items) << c.what;
            EXPECT_TRUE(Portals(made).empty()) << c.what;
        }
        // Every kill counts as a death caused, solved or not.
        ExpectCounters(c.counters, static_cast<uint32_t>(c.kills.size()), c.what);
    }
}

TEST_F(LeverPuzzle, WithoutTheAreaRoomTheDeathGoesStraightToTheHost) {
    // The chest is taken out of the game and the area room moved away, so the portal finds no
    // room.
    world().TakeOutOfGame(chest_);
    game_->mapEventState = 0x10 | 0x8;
    // No room of level 168 holds the portal's point.
    area_->rectX = 0;
    journal_.clear();
    EXPECT_EQ(Kill(Victim(989), alice_), 0x5A);
    // The puzzle is still marked solved, but the death goes only to the host and no tail runs.
    EXPECT_NE(game_->mapEventState & 0x100, 0);
    EXPECT_EQ(HostCalls(), 1u);
    EXPECT_FALSE(TailRan());
}

TEST_F(LeverPuzzle, WithoutAFreeSpotThePortalAndCounterAreSkipped) {
    // Every spot of the area is blocked, so there is no free place for the portal.
    world().SetCollision(area_, 19900, 14000, 0xFFFF, 300, 200);
    game_->mapEventState = 0x10 | 0x2 | 0x4 | 0x8;
    Kill(Victim(989), alice_);
    Kill(Victim(990), alice_);
    const size_t made = world().created().size();
    journal_.clear();
    Kill(Victim(991), alice_);
    // The puzzle is solved without a portal or a counter, yet the tail still runs. Three kills
    // make three host calls.
    EXPECT_NE(game_->mapEventState & 0x100, 0);
    EXPECT_TRUE(Portals(made).empty());
    EXPECT_EQ(Alice().killDeathCounters[kUberAncientsKills], 0);
    EXPECT_TRUE(TailRan());
    EXPECT_EQ(HostCalls(), 3u);
}

// ---- classes 993 to 995: the tainted packs --------------------------------------------

TEST_F(MonsterDeath, TaintedPacksDropKeysUntilTheSixth) {
    struct Case {
        const char* what;
        int32_t victimClass;
        uint8_t groupMinimum, groupMaximum;
        int32_t state;
        uint32_t draw;   // modulo 2400
        Strings drops;
        int32_t stateAfter;
    };
    // A group of 3 to 5 needs a draw below 125, and no group size needs a draw below 1000. Each
    // key made advances the state by one: 6 goes to 7, and 7 goes to kTaintedFinished. States 1
    // and kTaintedFinished drop nothing.
    const Case cases[] = {
        {"group 3 to 5: 124 is below 125", 993, 3, 5, 3, 124, {"pk2 @130"}, 4},
        {"group 3 to 5: 125 is not", 994, 3, 5, 3, 125, {}, 3},
        {"no group size counts as 1", 995, 0, 0, 2, 999, {"pk3 @130"}, 3},
        {"no group size: 1000 is not below", 995, 0, 0, 2, 1000, {}, 2},
        {"the sixth key ends the event", 994, 3, 5, 7, 0, {"pk1 @130"}, kTaintedFinished},
        {"five keys do not", 994, 3, 5, 6, 0, {"pk1 @130"}, 7},
        {"before the packs", 993, 3, 5, 1, 0, {}, 1},
        {"after the finale", 993, 3, 5, kTaintedFinished, 0, {}, kTaintedFinished},
    };
    for (const Case& c : cases) {
        game_->mapType = kMapTypeTainted;
        game_->mapEventState = c.state;
        MonsterClassRecord* record = &world().tables()->monsterClasses[c.victimClass];
        record->groupMinimum = c.groupMinimum;
        record->groupMaximum = c.groupMaximum;
        Unit* victim = Victim(c.victimClass);
        // A single draw, modulo 2400, decides whether a key drops.
        ScriptUnitDraws(victim, {Mod(2400, c.draw)});
        const size_t drops = world().itemRequests().size();
        Kill(victim, alice_);
        EXPECT_EQ(Drops(drops), c.drops) << c.what;
        EXPECT_EQ(game_->mapEventState, c.stateAfter) << c.what;
    }
    // A key that is not made does not count.
    game_->mapEventState = 3;
    // The code of the pk2 record is changed, so that key cannot be made, and the state stays at 3.
    world().ItemRecordAt(world().ItemRecordByCode("pk2 "))->code[0] = 'x';
    Kill(Victim(993), alice_);
    EXPECT_EQ(game_->mapEventState, 3);
}

// ---- class 1064: the shard event ------------------------------------------------------

TEST_F(MonsterDeath, TheShardEventRemovesItsMinionsNearby) {
    game_->mapType = kMapTypeShard;
    game_->mapEventState = 2;
    Room* near = world().AddRoom(1, 5200, 5000, 200, 200);
    Room* far = world().AddRoom(1, 9000, 9000, 200, 200);
    // The near room is linked to the victim's room and the far one is not. Only minions in the
    // victim's room or a linked room are reached.
    world().Link(room_, near);
    Unit* here = Victim(1065);
    Unit* next = Victim(1065, near, 5250, 5050);
    Unit* away = Victim(1065, far, 9050, 9050);
    Unit* otherClass = Victim(1066);

    // The kill moves the state from 2 to 3 and plays sound 621. It flags for removal only the
    // 1065s close by, never the 1066.
    Kill(Victim(1064), alice_);

    EXPECT_EQ(game_->mapEventState, 3);
    EXPECT_EQ(Sounds(), std::vector<int16_t>{621});
    EXPECT_NE(here->flags & kUnitFlagRemovalRequested, 0u);
    EXPECT_NE(next->flags & kUnitFlagRemovalRequested, 0u);
    EXPECT_EQ(away->flags & kUnitFlagRemovalRequested, 0u);
    EXPECT_EQ(otherClass->flags & kUnitFlagRemovalRequested, 0u);

    // Without a room the death goes straight to the host.
    game_->mapEventState = 2;
    // A 1064 without a room leaves the state at 2 and goes only to the host.
    Unit* roomless = world().AddMonster(1064);
    journal_.clear();
    EXPECT_EQ(Kill(roomless, alice_), 0x5A);
    EXPECT_EQ(game_->mapEventState, 2);
    EXPECT_EQ(journal_, Strings{"host"});
}

// ---- classes 1060 and 1094: unique items on the boss maps --------------------------------

class BossMapUniques : public testing::MonsterDeathTest {
protected:
    void SetUp() override {
        MonsterDeathTest::SetUp();
        // 400 unique records are made. Only the enabled ones with a level and a drop count may
        // drop.
        uniques_ = world().MakeUniqueItemRecords(400);
        Enable(1, "uni1", 50);
        Enable(3, "uni2", 99);
        Enable(395, "uni3", 10);
        Enable(396, "none", 10);   // a code no item record has
        uniques_[5].enabled = 1;   // level 0 never drops
        uniques_[5].dropCount = 1;
        uniques_[6].enabled = 1;   // count 0 never drops
        uniques_[6].level = 5;
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffE990,
                              [this](int32_t x, Room* room, Unit* item, GameInstance*, Unit*, int32_t y) -> uint32_t {
                                  placed_.push_back(item);
                                  EXPECT_EQ(world().CollisionAt(x, y), 0) << "a free spot";
                                  EXPECT_EQ(world().RoomAt(x, y), room);
                                  return 1;
                              });
    }
    void Enable(int32_t index, const char* code, uint16_t level) {
        // Exactly four bytes are copied, so the code fills the record's field with no terminator.
        std::memcpy(&uniques_[index].code, code, 4);
        uniques_[index].enabled = 1;
        uniques_[index].dropCount = 1;
        uniques_[index].level = level;
    }
    // The record codes of the items made by record since `from`, and whether
    // each was put on the ground; each has its flag 0x10 cleared.
    Strings Uniques(size_t from) {
        Strings made;
        for (size_t i = from; i < world().created().size(); ++i) {
            if (world().created()[i].routine != "CreateItemByRecord") continue;
            Unit* item = world().created()[i].unit;
            const bool placed = std::find(placed_.begin(), placed_.end(), item) != placed_.end();
            made.push_back(std::string(world().ItemRecordAt(item->classId)->code, 4) + (placed ? " placed" : " held"));
            // Each item's log must hold exactly the one call that clears flag 0x10.
            EXPECT_EQ(world().UnitLog(item), Strings{"SetItemFlag 16 0"});
        }
        return made;
    }
    UniqueItemRecord* uniques_ = nullptr;
    std::vector<Unit*> placed_;
};

TEST_F(BossMapUniques, Class1060DropsTwoOrThreeUniquesAndClearsItsGuards) {
    game_->mapType = kMapTypeBossMap181;
    // With eight records every draw is modulo 8. The first draw, modulo 2, adds to a base of two
    // items.
    world().tables()->uniqueItemCount = 8;   // the draws are modulo 8
    Room* near = world().AddRoom(1, 5200, 5000, 200, 200);
    world().Link(room_, near);
    Unit* guard = Victim(1057, near, 5250, 5050);
    const size_t made = world().created().size();
    // Two items: a disabled record, then uni1; level 0, count 0, then uni2.
    ScriptRand({Mod(2, 0), Mod(8, 0), Mod(8, 1), Mod(8, 5), Mod(8, 6), Mod(8, 3)});

    Kill(Victim(1060), alice_);

    EXPECT_EQ(Uniques(made), (Strings{"uni1 placed", "uni2 placed"}));
    EXPECT_EQ(Portals(made), Strings{"586->109"});
    EXPECT_EQ(Alice().killDeathCounters[kMapBossKills], 1);
    // The 1057 guard in the linked room is flagged for removal.
    EXPECT_NE(guard->flags & kUnitFlagRemovalRequested, 0u);
    EXPECT_TRUE(TailRan());

    // Three items.
    const size_t before = world().created().size();
    // A draw of 1 modulo 2 gives three items. The same record may drop twice.
    ScriptRand({Mod(2, 1), Mod(8, 1), Mod(8, 3), Mod(8, 1)});
    Kill(Victim(1060), alice_);
    EXPECT_EQ(Uniques(before), (Strings{"uni1 placed", "uni2 placed", "uni1 placed"}));
}

TEST_F(BossMapUniques, FailedSearchesSendTheDeathToTheHost) {
    game_->mapType = kMapTypeBossMap181;
    world().tables()->uniqueItemCount = 8;
    uniques_[1].enabled = 0;
    // With records 1 and 3 disabled, none of the eight can drop, and after twenty failed draws the
    // death goes to the host.
    uniques_[3].enabled = 0;   // no record of the eight may drop: twenty draws fail
    Unit* guard = Victim(1057);
    journal_.clear();
    EXPECT_EQ(Kill(Victim(1060), alice_), 0x5A);
    EXPECT_FALSE(TailRan());
    EXPECT_EQ(HostCalls(), 1u);
    // On failure the guard is not sent away either.
    EXPECT_EQ(guard->flags & kUnitFlagRemovalRequested, 0u);

    // No uniques at all.
    world().tables()->uniqueItemCount = 0;
    journal_.clear();
    EXPECT_EQ(Kill(Victim(1060), alice_), 0x5A);
    EXPECT_FALSE(TailRan());
    EXPECT_EQ(HostCalls(), 2u);

    // A victim without a room.
    journal_.clear();
    EXPECT_EQ(Kill(world().AddMonster(1060), alice_), 0x5A);
    EXPECT_FALSE(TailRan());
    EXPECT_EQ(HostCalls(), 3u);
}

TEST_F(BossMapUniques, Class1094DropsOneOfEightUniques) {
    game_->mapType = kMapTypeBossMap183;
    size_t made = world().created().size();
    // Draw 3 gives record 395's uni3, and draw 4 below gives record 396, whose code matches no
    // item.
    ScriptRand({Mod(8, 3)});
    Kill(Victim(1094), alice_);
    EXPECT_EQ(Uniques(made), Strings{"uni3 placed"});
    EXPECT_EQ(Portals(made), Strings{"586->109"});
    EXPECT_EQ(Alice().killDeathCounters[kMapBossKills], 1);
    EXPECT_TRUE(TailRan());

    // A unique whose code names no item makes nothing and goes on with the tail.
    made = world().created().size();
    journal_.clear();
    ScriptRand({Mod(8, 4)});
    Kill(Victim(1094), alice_);
    // No item is made for a code without a record, yet the tail still runs.
    EXPECT_TRUE(Uniques(made).empty());
    EXPECT_TRUE(TailRan());
}

TEST_F(BossMapUniques, ABlockedSpotWithoutAFreeOneSendsTheDeathToTheHost) {
    game_->mapType = kMapTypeBossMap183;
    Room* walled = world().AddRoom(1, 7000, 7000, 40, 40);
    // The walled room is blocked all over, so no free spot exists for the item, and the death goes
    // only to the host.
    world().SetCollision(walled, 7000, 7000, 0xFFFF, 40, 40);
    Unit* victim = Victim(1094, walled, 7020, 7020);
    ScriptRand({Mod(8, 3)});
    journal_.clear();
    EXPECT_EQ(Kill(victim, alice_), 0x5A);
    EXPECT_FALSE(TailRan());
    EXPECT_EQ(HostCalls(), 1u);
}

}   // namespace
}   // namespace mrvn
