// The steps every death runs after its class's rule: set drops, death
// bursts, the host's follow-up, chance drops, tier and map tokens, the map
// levels' extra rolls and the corrupted zone; and the host's routine at the
// end, reached through the host's own table entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/events/MapEvents.h"
#include "morvane/events/MonsterDeath.h"
#include "morvane/functions/ItemDrops.h"
#include "morvane/shared/HeaderTables.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/events/MonsterDeathTestSupport.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/PatchSites.h"

namespace mrvn {
namespace {

using testing::Counters;
using testing::DrawTest;
using testing::Mod;
using testing::Strings;
using testing::Tc;
using testing::ToWord;
using testing::World;
using Words = std::vector<uint32_t>;

// The tier-one and tier-four map levels are contrasted in MapLevelsAddDropRollsAndStatTreasures:
// at the same stat value, a death on level 152 makes one more drop roll than a death on level 141.
constexpr int32_t kTierOneMapLevel = 141;    // header set 10, a map level
constexpr int32_t kTierFourMapLevel = 152;   // header set 16

// Adds three helpers to the death fixture: a map room holding alice_, a journal of item, treasure
// and missile creations, and a burst state on a victim. The lambdas push into the same journal_
// that the base's host entries use, so a single list gives the order of the whole tail.
class MonsterDeathTail : public testing::MonsterDeathTest {
protected:
    // A room of the level, with Alice in it.
    Room* MapRoom(int32_t level) {
        // The room spans 200 by 200 from 30000, so alice_ at 30020 and victims placed at 30050
        // share it; world().RoomAt(30020, 30020) finds it again.
        Room* room = world().AddRoom(level, 30000, 30000, 200, 200);
        world().Place(alice_, room, 30020, 30020);
        return room;
    }
    // Every host call of the journal, item creations by code and treasure-class drops included.
    void JournalCreations() {
        // Each creation returns nullptr, so the code under test sees every item fail to appear.
        // The entry keeps all four code bytes, padding included: a code of "wss " at level 131
        // reads "item wss @131".
        MRVN_STAND_IN(world(), D2GAME_CreateItem, [this](GameInstance*, ItemCreateRecord* r, int32_t) -> Unit* {
            journal_.push_back("item " + std::string(world().ItemRecordAt(r->itemRecordIndex)->code, 4) + "@" +
                               std::to_string(r->itemLevel));
            return nullptr;
        });
        // The treasure index is the record's distance from the start of tables->treasureClasses,
        // so entries can be compared against Tc(n) values.
        MRVN_STAND_IN(world(), D2GAME_DropTreasureClass,
                      [this](DataTables* tables, GameInstance*, Unit*, Unit* player, TreasureClassRecord* record,
                             int32_t, int32_t, int32_t, Unit**, int32_t*, int32_t) -> int32_t {
                          journal_.push_back("treasure " + std::to_string(record - tables->treasureClasses) + " for " +
                                             World::Who(player));
                          return 0;
                      });
        // Only the missile class is journalled, so two missiles of class 91 give two identical
        // "missile 91" lines.
        MRVN_STAND_IN(world(), D2GAME_CreateMissile, [this](GameInstance*, MissileCreateRecord* r) -> Unit* {
            journal_.push_back("missile " + std::to_string(r->missileClass));
            return nullptr;
        });
    }
    // Skill 73's burst on the victim: state 236 with a list naming its caster and level.
    void GiveBurst(Unit* victim, Unit* caster, int32_t state, int32_t level) {
        world().SetState(victim, state, true);
        StatList* list = world().NewStatList(0, state, 0, caster->type, caster->unitId);
        list->skillLevel = level;
        world().Attach(victim, list);
    }
};

// ---- the order of the tail ----------------------------------------------------------------

TEST_F(MonsterDeathTail, RunsItsStepsInOrder) {
    MapRoom(kTierOneMapLevel);
    JournalCreations();
    // Skill 73 with missile 91 and a count of 2 yields the two "missile 91" entries at the head of
    // the expected journal.
    SkillRecord* burst = &world().tables()->skills[73];
    burst->serverMissiles[0] = 91;
    burst->parameters[2] = 2;   // +0x150: two missiles
    // Ord10510 returns 0 here, which is the q = 0 case of State236FiresSkill73sRing, so the
    // missile amounts keep the record's plain value.
    MRVN_STAND_IN(world(), D2COMMON_GetMissileLevelValue, [](int32_t, int32_t) { return 0; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10510, [](Unit*, int32_t, int32_t, int32_t) { return 0; });
    // All ten odds rows succeed, in the order their odds lookups appear in the expected journal:
    // eight chance drops, then the tier token (1023) and the map token (1018).
    for (int32_t roll : {1020, 996, 999, 1002, 1008, 1005, 1011, 1014, 1023, 1018}) RollSucceeds(roll);
    unitCheck_ = 1;
    Unit* victim = Victim(300, world().RoomAt(30020, 30020), 30050, 30050);
    // Stat 493 gives the follow-up and the map level's drop roll. Stat 494 at 10 gives the
    // treasure of Tc(980) near the end.
    world().SetBaseStat(victim, 493, 2);
    world().SetBaseStat(victim, 494, 10);
    GiveBurst(victim, alice_, 236, 4);
    // A list for state 213 accounts for the two "item wss @131" entries that follow the follow-up.
    StatList* strength = world().NewStatList(0, 213);
    world().Attach(victim, strength);
    // Cleared so that creations made while building the victim do not count.
    journal_.clear();

    EXPECT_EQ(Kill(victim, alice_), 0x5A);

    const std::string v = World::Who(victim), a = World::Who(alice_);
    // Each chance drop logs its odds lookup before its item. The host's routine is always last,
    // after the map level's roll and the stat treasure.
    EXPECT_EQ(journal_, (Strings{
                            "missile 91",
                            "missile 91",                // the burst
                            "Off777F0 " + v + " " + a,   // the follow-up
                            "item wss @131",
                            "item wss @131",   // state 213
                            "OffF2F0 " + a,    //
                            "odds " + std::to_string(Tc(1020)),
                            "item rtmo@131",   // chance drops
                            "odds " + std::to_string(Tc(996)),
                            "item lbox@131",   //
                            "odds " + std::to_string(Tc(999)),
                            "item lpp @131",   //
                            "odds " + std::to_string(Tc(1002)),
                            "item rkey@131",   //
                            "odds " + std::to_string(Tc(1008)),
                            "item rtp @131",   //
                            "odds " + std::to_string(Tc(1005)),
                            "item rid @131",   //
                            "odds " + std::to_string(Tc(1011)),
                            "item llmr@131",   //
                            "odds " + std::to_string(Tc(1014)),
                            "item lsvl@131",   //
                            "odds " + std::to_string(Tc(1023)),
                            "item ubaa@131",   // the tier token
                            "odds " + std::to_string(Tc(1018)),
                            "item t51 @131",                                       // the map token
                            "drop roll " + v,                                      // the map level's roll
                            "treasure " + std::to_string(Tc(980)) + " for " + a,   // stat 494
                            "host",
                        }));
}

TEST_F(MonsterDeathTail, AUnitAlreadyHandedForRemovalLeavesAfterTheFollowUp) {
    RollSucceeds(996);
    Unit* victim = Victim(300);
    world().SetBaseStat(victim, 493, 1);
    // Even with a succeeding roll and stat 493 set, a unit already marked for removal gets only
    // the follow-up and the host's call. No item is requested.
    victim->flags |= kUnitFlagRemovalRequested;
    // Drops(drops) lists only the item requests made after this index.
    const size_t drops = world().itemRequests().size();
    journal_.clear();
    EXPECT_EQ(Kill(victim, alice_), 0x5A);
    EXPECT_EQ(journal_, (Strings{"Off777F0 " + World::Who(victim) + " " + World::Who(alice_), "host"}));
    EXPECT_TRUE(Drops(drops).empty());
}

TEST_F(MonsterDeathTail, TheFollowUpNeedsTheStatAnOrdinaryClassNoSkipFlagAndAnOwner) {
    struct Case {
        const char* what;
        int32_t victimClass, stat;
        uint32_t flags;
        bool byAlice, followUp;
    };
    // Each row after the first removes one of the four conditions. Only the first journal entry is
    // checked, and the host's entry keeps the journal from being empty.
    const Case cases[] = {
        {"all of them", 300, 1, 0, true, true},      {"no stat", 300, 0, 0, true, false},
        {"a special class", 800, 1, 0, true, false}, {"the skip flag", 300, 1, kUnitFlagSkipDeathFollowUp, true, false},
        {"no owner", 300, 1, 0, false, false},
    };
    for (const Case& c : cases) {
        Unit* victim = Victim(c.victimClass);
        world().SetBaseStat(victim, 493, c.stat);
        victim->flags |= c.flags;
        journal_.clear();
        Kill(victim, c.byAlice ? alice_ : nullptr);
        EXPECT_EQ(journal_.at(0).rfind("Off777F0", 0) == 0, c.followUp) << c.what;
    }
}

// ---- set drops ---------------------------------------------------------------------------

TEST_F(MonsterDeathTail, SetDropsTakeTheFirstSetOfTheClass) {
    struct Case {
        const char* what;
        int32_t victimClass;
        std::vector<DrawTest> draws;
        Strings drops;
        Counters counters;
        // A treasureCount of zero means the victim must have no scheduled event at all.
        int32_t treasureCount, treasureClass;   // the timed treasure drop, 0 for none
    };
    // Each DrawTest scripts one of the victim's draws in order. For set 11, Mod(11, 10) misses the
    // 1 in 11 chance. For set 15, Mod(15, 3) loses the scroll. Set 17 counts a dungeon boss kill
    // instead of a map boss kill. Set 18 drops nothing at once but schedules 30 of Tc(1033).
    const Case cases[] = {
        {"set 11", 800, {}, {"dcbl@130"}, {{kMapBossKills, 1}}, 0, 0},
        {"set 11, 1 in 11 missed", 800, {Mod(11, 10)}, {}, {{kMapBossKills, 1}}, 0, 0},
        {"set 13", 750, {Mod(25, 0), Mod(15, 0)}, {"dcbl@130", "scrb@130"}, {{kMapBossKills, 1}}, 0, 0},
        {"set 13, only the scroll", 750, {Mod(25, 1), Mod(15, 0)}, {"scrb@130"}, {{kMapBossKills, 1}}, 0, 0},
        {"set 15", 746, {Mod(15, 0), Mod(15, 3)}, {"dcbl@130"}, {{kMapBossKills, 1}}, 0, 0},
        {"set 17", 747, {Mod(20, 0), Mod(6, 0)}, {"dcbl@130", "scrb@130"}, {{kDungeonBossKills, 1}}, 60, Tc(1034)},
        {"set 18", 1104, {}, {}, {}, 30, Tc(1033)},
        {"no set", 300, {}, {}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        // Counters are reset on each pass so that ExpectCounters sees this kill alone.
        ResetCounters();
        Unit* victim = Victim(c.victimClass);
        if (!c.draws.empty()) ScriptUnitDraws(victim, c.draws);
        const size_t drops = world().itemRequests().size();
        Kill(victim, alice_);
        EXPECT_EQ(Drops(drops), c.drops) << c.what;
        ExpectCounters(c.counters, 1, c.what);
        const auto events = EventsOf(victim);
        if (c.treasureCount == 0) {
            EXPECT_TRUE(events.empty()) << c.what;
        } else {
            ASSERT_EQ(events.size(), 1u) << c.what;
            EXPECT_EQ(events[0]->callback, &MrvnEdge_TimedTreasureDropCallback) << c.what;
            // Every timed treasure drop in these tests is expected at frame 1001, carrying its
            // count and treasure class as the two parameters.
            EXPECT_EQ(events[0]->frame, 1001) << c.what;
            EXPECT_EQ(events[0]->parameter1, c.treasureCount) << c.what;
            EXPECT_EQ(events[0]->parameter2, c.treasureClass) << c.what;
        }
    }
}

// ---- the prelude's two classes --------------------------------------------------------------

TEST_F(MonsterDeathTail, TwoClassesScheduleWhatComesAfterThem) {
    // Class 921 drops nothing itself; it schedules a delayed spawn at frame 1085 with zero
    // parameters and plays sound 705.
    Unit* boss = Victim(921);
    Kill(boss, alice_);
    auto events = EventsOf(boss);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->frame, 1085);
    EXPECT_EQ(events[0]->callback, &MrvnEdge_SpawnDelayedEventMonster);
    EXPECT_EQ(events[0]->parameter1, 0);
    EXPECT_EQ(events[0]->parameter2, 0);
    EXPECT_EQ(Sounds(), std::vector<int16_t>{705});

    // Class 922 drops rtmv only when its 1 in 3 draw lands on 0. Either way it schedules 24 timed
    // drops of Tc(949).
    for (uint32_t draw : {0u, 1u}) {
        Unit* chest = Victim(922);
        ScriptUnitDraws(chest, {Mod(3, draw)});
        ScriptRand({Mod(5, 4)});
        const size_t drops = world().itemRequests().size();
        Kill(chest, alice_);
        EXPECT_EQ(Drops(drops), draw == 0 ? Strings{"rtmv@131"} : Strings{}) << draw;
        events = EventsOf(chest);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0]->frame, 1001);
        EXPECT_EQ(events[0]->callback, &MrvnEdge_TimedTreasureDropCallback);
        EXPECT_EQ(events[0]->parameter1, 24);
        EXPECT_EQ(events[0]->parameter2, Tc(949));
    }
}

// ---- death bursts ----------------------------------------------------------------------------

class DeathBursts : public MonsterDeathTail {
protected:
    void SetUp() override {
        MonsterDeathTail::SetUp();
        // Skill 73 reads its missile from slot 0 and its count from parameters[2] (4 missiles of
        // class 91). Skill 230 reads slot 1 and parameters[3] (2 of class 92).
        SkillRecord* first = &world().tables()->skills[73];
        first->serverMissiles[0] = 91;
        first->parameters[2] = 4;   // +0x150
        SkillRecord* second = &world().tables()->skills[230];
        second->serverMissiles[1] = 92;
        second->parameters[3] = 2;   // +0x154
        // Encoding missile and level as missile * 100 + level keeps every pair distinct.
        MRVN_STAND_IN(world(), D2COMMON_GetMissileLevelValue,
                      [](int32_t missile, int32_t level) { return missile * 100 + level; });
        // Ord10510 returns q_, so each case picks its divisor by setting q_ before the kill.
        MRVN_STAND_IN(world(), D2COMMON_Ord10510, [this](Unit*, int32_t, int32_t, int32_t) { return q_; });
        // The prepared record carries 1000 and 300, the two inputs of the amount formula in
        // State236FiresSkill73sRing.
        world().OnDamageStep("PrepareSkillDamage", [](DamageRecord* r) {
            r->field28 = 1000;
            r->poisonLength = 300;
        });
        world().OnDamageStep("AddSkillDamage", [](DamageRecord* r) { r->cold = 640; });
        // Each missile is shown to the game's clients.
        using Broadcast = void MRVN_FASTCALL(Unit*, GameInstance*, GameInstance*, Unit*, ClientRecord*);
        // Every unit passed to the broadcast is kept, so each missile can be checked as shown.
        MRVN_STAND_IN_AS(
            world(), D2GAME_Off7B0A0, Broadcast,
            [this](Unit* unit, GameInstance*, GameInstance*, Unit*, ClientRecord*) { shown_.push_back(unit); });
    }
    // Only units created by CreateMissile from index from onward count, so earlier creations and
    // other unit kinds are left out.
    std::vector<Unit*> Missiles(size_t from) {
        std::vector<Unit*> missiles;
        for (size_t i = from; i < world().created().size(); ++i)
            if (world().created()[i].routine == "CreateMissile") missiles.push_back(world().created()[i].unit);
        return missiles;
    }
    int32_t q_ = 0;
    std::vector<Unit*> shown_;
};

TEST_F(DeathBursts, State236FiresSkill73sRing) {
    struct Case {
        int32_t q, amount;
    };
    // The amount is +0x28, or +0x28 x (+0x2C / q) in single precision.
    const Case cases[] = {{0, 1000}, {4, 75000}, {7, 42857}};
    for (const Case& c : cases) {
        q_ = c.q;
        Unit* victim = Victim(300);
        GiveBurst(victim, alice_, 236, 6);
        const size_t from = world().created().size();
        const size_t steps = world().damageSteps().size();
        Kill(victim, alice_);
        const auto missiles = Missiles(from);
        ASSERT_EQ(missiles.size(), 4u) << c.q;
        for (Unit* missile : missiles) {
            EXPECT_EQ(missile->classId, 91) << c.q;
            EXPECT_NE(std::find(shown_.begin(), shown_.end(), missile), shown_.end()) << c.q;
            EXPECT_EQ(world().StatOf(missile, 57), c.amount) << c.q;
            EXPECT_EQ(world().StatOf(missile, 58), c.amount) << c.q;
        }
        const testing::DamageStep& prepare = world().damageSteps().at(steps);
        EXPECT_EQ(prepare.step, "PrepareSkillDamage");
        // The first damage step after the kill gets the caster, 128, the record, the game and the
        // victim, in that order.
        EXPECT_EQ(prepare.args, (Words{ToWord(alice_), 128, ToWord(prepare.record), ToWord(game_), ToWord(victim)}));
        EXPECT_EQ(prepare.bytes.at(4), 1) << "the record handed over: zeroed, +4 = 1";
    }
}

TEST_F(DeathBursts, State222FiresSkill230sRingWhenThe236OneCannot) {
    world().tables()->skills[230].parameters[5] = 256;   // +0x15C
    Unit* victim = Victim(300);
    // State 236 without a list of its own cannot fire skill 73's ring, so the code falls through
    // to state 222.
    world().SetState(victim, 236, true);   // the state without a list of its own
    GiveBurst(victim, alice_, 222, 3);
    const size_t from = world().created().size();
    const size_t steps = world().damageSteps().size();
    Kill(victim, alice_);
    const auto missiles = Missiles(from);
    ASSERT_EQ(missiles.size(), 2u);
    EXPECT_EQ(missiles[0]->classId, 92);
    const testing::DamageStep& add = world().damageSteps().at(steps);
    EXPECT_EQ(add.step, "AddSkillDamage");
    // AddSkillDamage gets the skill number, the caster, the record and the burst level 3 taken
    // from the 222 list.
    EXPECT_EQ(add.args, (Words{230, ToWord(alice_), ToWord(add.record), 3}));
}

TEST_F(DeathBursts, NoRingWithoutItsPartsAndOnly236WhenBothAreCarried) {
    // Both states: the ring of 236 only.
    Unit* both = Victim(300);
    // With both states carried, four missiles of class 91 appear, the count of skill 73's ring;
    // skill 230's pair does not follow.
    GiveBurst(both, alice_, 236, 2);
    GiveBurst(both, alice_, 222, 2);
    size_t from = world().created().size();
    Kill(both, alice_);
    auto missiles = Missiles(from);
    ASSERT_EQ(missiles.size(), 4u);
    EXPECT_EQ(missiles[0]->classId, 91);

    struct Case {
        const char* what;
        std::function<Unit*()> victim;
    };
    const Case cases[] = {
        {"level 0",
         [&] {
             Unit* v = Victim(300);
             GiveBurst(v, alice_, 236, 0);
             return v;
         }},
        {"an owner that is gone",
         [&] {
             Unit* v = Victim(300);
             Unit* gone = world().AddPlayer("Gone");
             GiveBurst(v, gone, 236, 2);
             world().TakeOutOfGame(gone);
             return v;
         }},
        {"a list without the state",
         [&] {
             Unit* v = Victim(300);
             GiveBurst(v, alice_, 236, 2);
             world().SetState(v, 236, false);
             return v;
         }},
        {"no skill record 73",
         [&] {
             // This case runs last, because shrinking the skill table leaves record 73 missing for
             // any case after it.
             world().MakeSkillRecords(60);
             Unit* v = Victim(300);
             GiveBurst(v, alice_, 236, 2);
             return v;
         }},
    };
    for (const Case& c : cases) {
        Unit* victim = c.victim();
        from = world().created().size();
        // Each missing part only removes the ring; the death still ends with the host's answer
        // 0x5A.
        EXPECT_EQ(Kill(victim, alice_), 0x5A) << c.what;
        EXPECT_TRUE(Missiles(from).empty()) << c.what;
    }
}

// ---- map levels ---------------------------------------------------------------------------------

TEST_F(MonsterDeathTail, MapLevelsAddDropRollsAndStatTreasures) {
    // any accepts every draw; it fills the draw slots used earlier in the death so that the
    // scripted Mod draw reaches the intended roll.
    const DrawTest any = [](uint32_t) { return true; };
    struct Case {
        const char* what;
        int32_t victimClass, level, stat493;
        std::vector<std::pair<int32_t, int32_t>> stats;
        std::vector<DrawTest> draws;
        int rolls;
        Strings treasures;
        int32_t treasureClasses = 1200;
    };
    const std::string a = World::Who(alice_);
    // With w = 30 and d = 2 the bound is 60, so draw 59 drops Tc(980) and draw 60 does not.
    // Without stat 493, d = 1 gives a bound of 30 for stat 506. In the last row,
    // treasureClassCount equals Tc(984), which puts stat 502's treasure past the table, so nothing
    // drops.
    const Case cases[] = {
        {"an ordinary class with the stat rolls once", 300, kTierOneMapLevel, 1, {}, {}, 1, {}},
        {"without the stat it does not", 300, kTierOneMapLevel, 0, {}, {}, 0, {}},
        // A special class's first draw is its set drop's (1 in 11).
        {"a special class rolls below 25, after one more draw",
         800,
         kTierOneMapLevel,
         1,
         {},
         {any, Mod(100, 24)},
         1,
         {}},
        {"a special class at 25 does not", 800, kTierOneMapLevel, 1, {}, {any, Mod(100, 25)}, 0, {}},
        {"tier four rolls once more", 300, kTierFourMapLevel, 1, {}, {}, 2, {}},
        {"a stat treasure below w x d (d = 2)",
         300,
         kTierFourMapLevel,
         1,
         {{494, 30}},
         {any, Mod(100, 59)},
         2,
         {"treasure " + std::to_string(Tc(980)) + " for " + a}},
        {"at w x d it is not", 300, kTierFourMapLevel, 1, {{494, 30}}, {any, Mod(100, 60)}, 2, {}},
        {"d = 1 without the stat",
         300,
         kTierFourMapLevel,
         0,
         {{506, 30}},
         {any, any, any, any, any, any, Mod(100, 29)},
         1,
         {"treasure " + std::to_string(Tc(986)) + " for " + a}},
        {"a treasure class past the table", 300, kTierFourMapLevel, 0, {{502, 100}}, {}, 1, {}, Tc(984)},
    };
    JournalCreations();
    for (const Case& c : cases) {
        // The table size is set on each pass, because only the last row changes it from 1200.
        world().tables()->treasureClassCount = c.treasureClasses;
        Room* room = MapRoom(c.level);
        Unit* victim = Victim(c.victimClass, room, 30050, 30050);
        world().SetBaseStat(victim, 493, c.stat493);
        for (auto [stat, value] : c.stats) world().SetBaseStat(victim, stat, value);
        if (!c.draws.empty()) ScriptUnitDraws(victim, c.draws);
        journal_.clear();
        Kill(victim, alice_);
        EXPECT_EQ(std::count(journal_.begin(), journal_.end(), "drop roll " + World::Who(victim)), c.rolls) << c.what;
        Strings treasures;
        for (const std::string& line : journal_)
            if (line.rfind("treasure", 0) == 0) treasures.push_back(line);
        EXPECT_EQ(treasures, c.treasures) << c.what;
    }
    // A monster whose data marks it for no extra drops rolls nothing.
    world().tables()->treasureClassCount = 1200;
    Room* room = MapRoom(kTierFourMapLevel);
    Unit* marked = Victim(300, room, 30050, 30050);
    world().SetBaseStat(marked, 493, 1);
    // Monster data flag 0x10 stops every extra roll, even on the tier-four level with stat 493
    // set.
    MonsterDataOf(marked)->flags |= 0x10;
    journal_.clear();
    Kill(marked, alice_);
    EXPECT_EQ(std::count(journal_.begin(), journal_.end(), "drop roll " + World::Who(marked)), 0);
}

TEST_F(MonsterDeathTail, TheCorruptedZoneAddsItsRoll) {
    RollSucceeds(1017);
    const int32_t zone = 5;
    // Any level of zone 5's group takes part. Only an exact match with the game's
    // corruptedZoneIndex adds the roll: zone + 1 and 0 give nothing.
    const int32_t level = LevelGroupLevels(zone).front();
    Room* room = world().AddRoom(level, 30000, 30000, 200, 200);
    for (int32_t current : {zone, zone + 1, 0}) {
        game_->corruptedZoneIndex = current;
        const size_t drops = world().itemRequests().size();
        Kill(Victim(300, room, 30050, 30050), alice_);
        EXPECT_EQ(Drops(drops), current == zone ? Strings{"wss @131"} : Strings{}) << current;
    }
}

TEST_F(MonsterDeathTail, ChanceDropsScaleTheirOddsByPlayers) {
    // The record is mapped from Tc(996) into odds_, so the lbox chance drop reads odds of 127.
    auto* record = static_cast<SpecialDropRecord*>(world().Allocate(0x40));
    record->odds = 127;
    odds_[Tc(996)] = record;
    // 127 scaled for eight players is 113: a draw that is a multiple of 113
    // but not of 127 drops with eight players only (more than eight count as one).
    for (auto [players, dropped] : {std::pair{8, true}, std::pair{1, false}, std::pair{9, false}}) {
        game_->playerCount = players;
        Unit* victim = Victim(300);
        // Only odds of 113 can succeed on this draw, so the drop appears only when the player
        // count scales the odds.
        ScriptUnitDraws(victim, {[](uint32_t d) { return d % 113 == 0 && d % 127 != 0; }});
        const size_t drops = world().itemRequests().size();
        Kill(victim, alice_);
        EXPECT_EQ(Drops(drops), dropped ? Strings{"lbox@131"} : Strings{}) << players;
    }
}

// ---- the host's routine ---------------------------------------------------------------------

TEST_F(MonsterDeathTail, WithoutAVictimTheDeathGoesStraightToTheHost) {
    journal_.clear();
    // Both the fixture's kill and a direct call of the hook with no record skip every step and
    // return the host's answer.
    EXPECT_EQ(Kill(nullptr, alice_), 0x5A);
    EXPECT_EQ(MrvnEdge_MonsterDeathHook(game_, nullptr), 0x5A);
    EXPECT_EQ(journal_, (Strings{"host", "host"}));
    // The host gets exactly what it was handed: first the fixture's death_ buffer, then a null
    // record.
    EXPECT_EQ(host_->calls()[0], (Words{ToWord(game_), ToWord(death_.data())}));
    EXPECT_EQ(host_->calls()[1], (Words{ToWord(game_), 0}));
    EXPECT_EQ(Alice().monsterKills, 0u);
}

TEST(MonsterDeathSites, OneFunctionPointerAtTheDeathEntry) {
    const testing::FoundSites found = testing::ExpectRecordsAtSites({
        {Code(&MrvnEdge_MonsterDeathHook), {{kD2Game, 0xFA498, PatchKind::OwnFunctionPointer}}},
    });
    // Exactly one site is expected, in D2Game only.
    EXPECT_EQ(found.perModule, (std::map<int, int>{{kD2Game, 1}}));
}

TEST_F(MonsterDeathTail, HostCodeCallsTheEntryAndGetsTheHostsAnswer) {
    LoadGameModules();
    // ApplyPatchTable is expected to return 1 before the entry can be reached through the host's
    // table.
    ASSERT_EQ(ApplyPatchTable(), 1);
    Unit* victim = Victim(156);
    // The buffer is zeroed, so every field other than victim and killer is 0 when the host's code
    // reads it.
    death_.fill(0);
    auto* record = reinterpret_cast<DeathRecord*>(death_.data());
    record->victim = victim;
    record->killer = alice_;
    testing::CallerPage page;
    sim::Regs in = testing::kSentinelRegs;
    // The game and the record go in ecx and edx with nothing pushed, so the entry must return
    // without popping stack arguments.
    in.ecx = ToWord(game_);
    in.edx = ToWord(record);
    // call [D2Game+0xFA498] with nothing pushed.
    const sim::CallOutcome out =
        sim::CallWithRegisters(page.CallerThrough({}, testing::SiteAt(kD2Game, 0xFA498)), in, {}, 4);
    EXPECT_EQ(out.regs.eax, 0x5Au);
    EXPECT_EQ(out.regs.esi, 0u) << "the caller's stack is balanced";
    // ebx, edi and ebp must come back as the sentinel values passed in.
    EXPECT_EQ(out.regs.ebx, in.ebx);
    EXPECT_EQ(out.regs.edi, in.edi);
    EXPECT_EQ(out.regs.ebp, in.ebp);
    ASSERT_EQ(host_->calls().size(), 1u);
    EXPECT_EQ(host_->last(), (Words{ToWord(game_), ToWord(record)}));
    // Class 156's death raises alice_'s kAndarielKills counter, which shows the tail ran before
    // the host's single call.
    EXPECT_EQ(Alice().killDeathCounters[kAndarielKills], 1);
}

}   // namespace
}   // namespace mrvn
