// A skill's use: the cooldown, the target point stepped beyond a target unit,
// the guard flag and what it refuses, the follow-ups and timer of a skill use,
// and whether a unit may change its mode.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/core/ids/TimedEventKinds.h"
#include "morvane/functions/GameCallbacks.h"
#include "morvane/rules/SkillUseRules.h"
#include "morvane/shared/GameHelpers.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

// A plain level, not marked as a town, where neither cooldowns nor follow-ups get any town
// treatment.
constexpr int32_t kFieldLevel = 2;
// Added with its third argument true, which makes it an act town: follow-ups are refused anywhere
// in it, for players and for set-5 monster skills alike.
constexpr int32_t kActTown = 1;
// A level that counts among the town-area levels. With the host check up, a cooldown here is not
// lengthened by a frame, and a player inside its rectangle gets no follow-up.
constexpr int32_t kTownAreaLevel = 157;

// Each test starts with 400 skill records, indexed as skills_[n], so skill 9999 has no record. It
// also has 200 state records, the three levels above and frame 100. The cooldown store and the
// host check both answer from fields of this fixture.
class SkillUseRulesTest : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        skills_ = world().MakeSkillRecords(400);
        world().MakeStateRecords(200);
        world().AddLevel(kFieldLevel, 0);
        world().AddLevel(kActTown, 0, true);
        world().AddLevel(kTownAreaLevel, 4);
        // The frame every cooldown case counts from: a delay of 5 makes the next-ready frame 105.
        world().game()->frame = 100;
        // The skill entry's next-ready frame, as ordinals 10631 and 11031 keep it.
        MRVN_STAND_IN(world(), D2COMMON_Ord10631, [this](UnitSkill* skill) { return readyAt_[skill]; });
        // Writes land in readyAt_, so a test reads the stored frame straight from the map.
        MRVN_STAND_IN(world(), D2COMMON_Ord11031, [this](UnitSkill* skill, int32_t frame) { readyAt_[skill] = frame; });
        // The host check answers hostCheck_; a nonzero answer changes both the cooldown's result
        // and its frame.
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off26A30, [this](Unit*) { return hostCheck_; });
    }
    // Each call builds a new 200 x 200 room at (20600, 10200). The default point (20650, 10250)
    // lies inside it.
    void PlaceIn(Unit* unit, int32_t level, int32_t x = 20650, int32_t y = 10250) {
        world().Place(unit, world().AddRoom(level, 20600, 10200, 200, 200), x, y);
    }
    // Walks the unit's timed-event chain and keeps only the events whose callback is the
    // delayed-hit follow-up, so other events on the unit don't count.
    static std::vector<TimedEvent*> FollowUps(Unit* unit) {
        std::vector<TimedEvent*> found;
        for (TimedEvent* e = unit->timedEvents; e != nullptr; e = e->next)
            if (e->callback == &MrvnEdge_DelayedHitFollowUp) found.push_back(e);
        return found;
    }
    SkillRecord* skills_ = nullptr;
    // A skill entry never written reads 0 through operator[] (and is inserted then), so a first
    // cooldown call at frame 100 always finds it ready.
    std::map<UnitSkill*, int32_t> readyAt_;
    uint32_t hostCheck_ = 0;
};

// Results and frames: no host check gives 1 and 100 + 5 = 105. A host check outside the town-area
// levels gives 2 and one extra frame, 106. A host check inside them gives 2 and stays at 105.
TEST_F(SkillUseRulesTest, CooldownSetsTheNextReadyFrameAndRefusesBeforeIt) {
    struct Case {
        const char* what;
        int32_t level;
        uint32_t hostCheck;
        int32_t result, readyAt;
    };
    const Case cases[] = {
        {"no host check", kFieldLevel, 0, 1, 105},
        {"host check outside the town-area levels", kFieldLevel, 1, 2, 106},
        {"host check in a town-area level", kTownAreaLevel, 1, 2, 105},
    };
    for (const Case& c : cases) {
        // A new player per case gives a new skill entry, whose ready frame starts at 0.
        Unit* alice = world().AddPlayer("Alice");
        PlaceIn(alice, c.level);
        skills_[40].delay = 5;
        UnitSkill* skill = world().GiveSkill(alice, 40, 1);
        hostCheck_ = c.hostCheck;
        world().game()->frame = 100;
        EXPECT_EQ(SkillCooldownRuleHook(alice, world().game(), skill), c.result) << c.what;
        EXPECT_EQ(readyAt_[skill], c.readyAt) << c.what;

        // At frame 104, below both 105 and 106, the call is refused with 0. It stores nothing and
        // never asks the host check, so readiness is tested before the check.
        world().game()->frame = 104;
        world().ClearCalls();
        EXPECT_EQ(SkillCooldownRuleHook(alice, world().game(), skill), 0) << c.what;
        EXPECT_EQ(readyAt_[skill], c.readyAt) << c.what << ": nothing changes";
        EXPECT_TRUE(world().Calls(acc::D2GAME_Off26A30).calls().empty()) << c.what;

        // At exactly the stored frame the skill is allowed again, so the comparison admits
        // equality.
        world().game()->frame = static_cast<uint32_t>(c.readyAt);
        EXPECT_EQ(SkillCooldownRuleHook(alice, world().game(), skill), c.result) << c.what << ": ready again";
    }
}

// An entry without a record still gets a cooldown. A null game or a null skill answers 0 and
// stores no frame.
TEST_F(SkillUseRulesTest, CooldownWithoutRecordGameOrSkill) {
    Unit* alice = world().AddPlayer("Alice");
    PlaceIn(alice, kFieldLevel);
    UnitSkill orphan{};   // an entry without a record: the delay is 5
    EXPECT_EQ(SkillCooldownRuleHook(alice, world().game(), &orphan), 1);
    EXPECT_EQ(readyAt_[&orphan], 105);

    UnitSkill* skill = world().GiveSkill(alice, 40, 1);
    EXPECT_EQ(SkillCooldownRuleHook(alice, nullptr, skill), 0);
    EXPECT_EQ(SkillCooldownRuleHook(alice, world().game(), nullptr), 0);
    // count() rather than operator[], so that checking leaves no entry behind.
    EXPECT_EQ(readyAt_.count(skill), 0u);
}

// The point moves one step away from the caster on each axis where it differs. From (5, 12) to
// (10, 10), x grows to 11 and y shrinks to 9. An equal coordinate stays put. The wolf is never
// placed, so only the caster and the point vary.
TEST_F(SkillUseRulesTest, TargetPointStepsOneBeyondATargetUnit) {
    struct Case {
        const char* what;
        int32_t fromX, fromY, targetX, targetY, stepX, stepY;
    };
    const Case cases[] = {
        {"down-right of the unit", 5, 12, 10, 10, 11, 9},
        {"on the unit's row", 5, 10, 10, 10, 11, 10},
        {"on the unit itself", 10, 10, 10, 10, 10, 10},
        {"up-left", 20, 20, 10, 15, 9, 14},
    };
    Unit* wolf = world().AddMonster(7);
    for (const Case& c : cases) {
        Unit* alice = world().AddPlayer("Alice");
        world().Place(alice, world().AddRoom(kFieldLevel, 0, 0, 100, 100), c.fromX, c.fromY);
        // The replacements are set again on each pass and are read after each call.
        MRVN_STAND_IN(world(), D2COMMON_GetPathTargetUnit, [wolf](Path*) { return wolf; });
        auto& setTarget = MRVN_STAND_IN(world(), D2COMMON_SetPathTargetPosition, [](Path*, int32_t, int32_t) {});
        auto& settle = MRVN_STAND_IN(world(), D2COMMON_Ord10336, [](Path*, int32_t) {});
        int32_t x = c.targetX, y = c.targetY;
        EXPECT_TRUE(StepTargetPointBeyond(alice, &x, &y)) << c.what;
        EXPECT_EQ(x, c.stepX) << c.what;
        EXPECT_EQ(y, c.stepY) << c.what;
        // The stepped point is written to the caster's path, which is then settled with 0.
        EXPECT_EQ(setTarget.last(),
                  (Words{ToWord(alice->path), static_cast<uint32_t>(c.stepX), static_cast<uint32_t>(c.stepY)}))
            << c.what;
        EXPECT_EQ(settle.last(), (Words{ToWord(alice->path), 0})) << c.what;
    }
}

// Both host routines write (10, 10) and return answer. With a target unit, any nonzero answer
// becomes 1 and the point steps to (11, 9) from the caster at (5, 12). Without one, the host's
// answer and point pass through. An answer of 0 skips the step even with a target.
TEST_F(SkillUseRulesTest, TargetPointStepsOnServerAndClientAndKeepsTheHostsAnswerOtherwise) {
    Unit* alice = world().AddPlayer("Alice");
    world().Place(alice, world().AddRoom(kFieldLevel, 0, 0, 100, 100), 5, 12);
    Unit* wolf = world().AddMonster(7);
    Unit* target = wolf;
    // Captured by reference, so each case changes the path's target unit.
    MRVN_STAND_IN(world(), D2COMMON_GetPathTargetUnit, [&target](Path*) { return target; });
    MRVN_STAND_IN(world(), D2COMMON_SetPathTargetPosition, [](Path*, int32_t, int32_t) {});
    MRVN_STAND_IN(world(), D2COMMON_Ord10336, [](Path*, int32_t) {});
    uint32_t answer = 1;
    auto& server = MRVN_STAND_IN_BRIDGED(world(), D2GAME_GetSkillTargetXY,
                                         [&answer](Unit*, int32_t* x, GameInstance*, int32_t* y) {
                                             *x = 10, *y = 10;
                                             return answer;
                                         });
    auto& client =
        MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_GetSkillTargetPosition, [&answer](Unit*, int32_t* x, int32_t* y) {
            *x = 10, *y = 10;
            return answer;
        });
    struct Case {
        const char* what;
        Unit* target;
        uint32_t hostAnswer, result;
        int32_t x, y;
    };
    const Case cases[] = {
        {"a target unit", wolf, 1, 1, 11, 9},
        {"a target unit, another success code", wolf, 7, 1, 11, 9},
        {"no target unit", nullptr, 7, 7, 10, 10},
        {"the host finds no point", wolf, 0, 0, 10, 10},
    };
    for (const Case& c : cases) {
        target = c.target;
        answer = c.hostAnswer;
        int32_t x = 0, y = 0;
        // The server routine takes the game as a word between the two coordinates, and that
        // argument order reaches the host unchanged.
        EXPECT_EQ(::StepPathTowardsTargetServer(alice, &x, ToWord(world().game()), &y), c.result) << c.what;
        EXPECT_EQ(x, c.x) << c.what;
        EXPECT_EQ(y, c.y) << c.what;
        EXPECT_EQ(server.last(), (Words{ToWord(alice), ToWord(&x), ToWord(world().game()), ToWord(&y)})) << c.what;

        x = 0, y = 0;
        EXPECT_EQ(::StepPathTowardsTargetClient(alice, &x, &y), c.result) << c.what;
        EXPECT_EQ(x, c.x) << c.what;
        EXPECT_EQ(y, c.y) << c.what;
        EXPECT_EQ(client.last(), (Words{ToWord(alice), ToWord(&x), ToWord(&y)})) << c.what;
    }
}

// While D2GAME_OffD24B0 runs, seen records the player's guardFlag (-1 without player data) and
// then 1 if the filter refuses skill 97. The routine's answer comes back unchanged.
TEST_F(SkillUseRulesTest, GuardFlagIsSetOnlyWhileTheHostRoutineRuns) {
    Unit* alice = world().AddPlayer("Alice");
    std::vector<int32_t> seen;
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffD24B0, [&](Unit* unit) {
        seen.push_back(PlayerDataOf(unit) != nullptr ? PlayerDataOf(unit)->guardFlag : -1);
        // What the guard refuses while it is up.
        seen.push_back(FilterSkillRecordUnderGuard(97, 97, unit) == nullptr ? 1 : 0);
        return 0x44u;
    });
    // Records the stop of skill 380, which happens before the guarded routine runs.
    auto& stop =
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off28170, [](UnitSkill*, int32_t, Unit*, int32_t, int32_t) { return 0; });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off370E0, [](Unit*, uint32_t, uint32_t, uint32_t) { return 9u; });

    EXPECT_EQ(RunWithPlayerGuardFlag(alice), 0x44u);
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(PlayerDataOf(alice)->guardFlag, 0);
    EXPECT_NE(FilterSkillRecordUnderGuard(97, 97, alice), nullptr) << "after the routine";
    // Alice holds no skill 380, so nothing is stopped.
    EXPECT_TRUE(stop.calls().empty()) << "no skill 380";

    // Skill 380 is stopped first when either low bit of its flags is set.
    for (uint32_t flags : {0u, 1u, 2u, 4u}) {
        Unit* bob = world().AddPlayer("Bob");
        UnitSkill* skill380 = world().GiveSkill(bob, 380, 1);
        D2COMMON_SetSkillFlags(skill380, flags);
        // Clears the recorded calls so that the stop check covers this player's run only.
        world().ClearCalls();
        RunWithPlayerGuardFlag(bob);
        // Flags 1 and 2 stop the skill with (entry, 380, unit, 0, 0); 4 and 0 don't.
        if ((flags & 3) != 0) {
            EXPECT_EQ(stop.last(), (Words{ToWord(skill380), 380, ToWord(bob), 0, 0})) << flags;
        } else {
            EXPECT_TRUE(stop.calls().empty()) << flags;
        }
    }

    // A monster: the routine runs, no flag anywhere.
    seen.clear();
    Unit* wolf = world().AddMonster(7);
    EXPECT_EQ(RunWithPlayerGuardFlag(wolf), 0x44u);
    // The filter refuses a monster even without a flag, since it has no player data; that is the
    // second 1.
    EXPECT_EQ(seen, (std::vector<int32_t>{-1, 1}));
}

// The filter returns skill 30's record except for a guarded player holding skill 97, a monster, or
// no unit. The stat word carries the id in its upper 16 bits (0x167 is 359), so any low half is
// blocked under the guard while 0x166 and 0x168 pass.
TEST_F(SkillUseRulesTest, GuardRefusesSkill97AndStat359) {
    Unit* alice = world().AddPlayer("Alice");
    Unit* wolf = world().AddMonster(7);
    auto& read =
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off370E0, [](Unit*, uint32_t, uint32_t, uint32_t) { return 0x77u; });
    struct Case {
        const char* what;
        Unit* unit;
        bool guarded;
        int32_t heldSkill;
        bool record;
    };
    const Case records[] = {
        {"guarded player, skill 97 held", alice, true, 97, false},
        {"guarded player, another skill", alice, true, 96, true},
        {"player without the guard", alice, false, 97, true},
        {"a monster has no player data", wolf, false, 97, false},
        {"no unit", nullptr, false, 0, false},
    };
    for (const Case& c : records) {
        // The flag is set on alice every pass; in the monster and null-unit cases it stays 0 and
        // plays no part.
        PlayerDataOf(alice)->guardFlag = c.guarded ? 1 : 0;
        const SkillRecord* record = FilterSkillRecordUnderGuard(30, c.heldSkill, c.unit);
        EXPECT_EQ(record, c.record ? &skills_[30] : nullptr) << c.what;
    }

    struct StatCase {
        uint32_t packed;
        bool guarded, blocked;
    };
    const StatCase stats[] = {
        {0x1670000, true, true},  {0x167FFFF, true, true},   {0x1680000, true, false},
        {0x166FFFF, true, false}, {0x1670000, false, false},
    };
    for (const StatCase& c : stats) {
        PlayerDataOf(alice)->guardFlag = c.guarded ? 1 : 0;
        world().ClearCalls();
        // A blocked stat answers 0 without reading. Otherwise all four arguments go to
        // D2GAME_Off370E0 and its 0x77 comes back.
        EXPECT_EQ(BlockStat359UnderGuard(alice, 0xE1, 0xD1, c.packed), c.blocked ? 0u : 0x77u) << std::hex << c.packed;
        if (c.blocked) {
            EXPECT_TRUE(read.calls().empty()) << std::hex << c.packed;
        } else {
            EXPECT_EQ(read.last(), (Words{ToWord(alice), 0xE1, 0xD1, c.packed})) << std::hex << c.packed;
        }
    }
}

// A nonzero first word of the record answers 0 and skips the host. A zero word, or a null record
// passed on as 0, forwards all seven words and returns the host's answer.
TEST_F(SkillUseRulesTest, FlaggedRecordSkipsTheHostCall) {
    auto& host =
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off1E140,
                              [](void*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { return 0x5Au; });
    uint32_t record[2] = {1, 0};
    EXPECT_EQ(::SkipCallWhenFlaggedAC551(record, 1, 2, 3, 4, 5, 6), 0u);
    EXPECT_TRUE(host.calls().empty());
    record[0] = 0;
    EXPECT_EQ(::SkipCallWhenFlaggedAC551(record, 1, 2, 3, 4, 5, 6), 0x5Au);
    EXPECT_EQ(host.last(), (Words{ToWord(record), 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(::SkipCallWhenFlaggedAC551(nullptr, 1, 2, 3, 4, 5, 6), 0x5Au);
    EXPECT_EQ(host.last(), (Words{0, 1, 2, 3, 4, 5, 6}));
}

// The host routine always runs first with every argument, and its answer is returned. A follow-up
// is one callback event at frame 100 + 5 = 105. When it runs, it calls D2GAME_Off37030 with the
// unit, the game, 14 and the path's target unit.
TEST_F(SkillUseRulesTest, FollowUpsOfASkillUse) {
    auto& host = MRVN_STAND_IN_BRIDGED(
        world(), D2GAME_OffA19A0,
        [](Unit*, GameInstance*, int32_t, int32_t, uint32_t, uint32_t, uint32_t) { return 0x3Cu; });
    Unit* wolf = world().AddMonster(7);
    MRVN_STAND_IN(world(), D2COMMON_GetPathTargetUnit, [wolf](Path*) { return wolf; });
    auto& followUp = MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off37030,
                                           [](Unit*, GameInstance*, int32_t, Unit*, int32_t) { return 0; });
    // byte10 and byte13 of a record pick whether a player's skill use follows up: kind 10, or kind
    // 18 together with 12.
    skills_[30].byte10 = 10;   // a kind that follows up
    skills_[31].byte10 = 18;   // with 12 it does
    skills_[31].byte13 = 12;
    skills_[32].byte10 = 18;
    skills_[32].byte13 = 11;
    skills_[57].byte10 = 10;   // of the skip set
    struct Case {
        const char* what;
        int32_t type;   // 0 player, 1 monster
        int32_t mode, skill, level, x, y;
        bool followUp;
    };
    const Case cases[] = {
        {"player, kind 10", 0, 1, 30, kFieldLevel, 20650, 10250, true},
        {"player, kind 18 with 12", 0, 1, 31, kFieldLevel, 20650, 10250, true},
        {"player, kind 18 with 11", 0, 1, 32, kFieldLevel, 20650, 10250, false},
        {"player, skill of the skip set", 0, 1, 57, kFieldLevel, 20650, 10250, false},
        {"player, in an act town", 0, 1, 30, kActTown, 20650, 10250, false},
        {"player, in a town-area rectangle", 0, 1, 30, kTownAreaLevel, 20660, 10300, false},
        {"player, town-area level outside its rectangle", 0, 1, 30, kTownAreaLevel, 20620, 10250, true},
        {"monster in mode 7", 1, 7, 40, kFieldLevel, 20650, 10250, true},
        {"monster in mode 14", 1, 14, 40, kFieldLevel, 20650, 10250, true},
        {"monster in mode 14, skip set", 1, 14, 219, kFieldLevel, 20650, 10250, false},
        {"monster in mode 4", 1, 4, 40, kFieldLevel, 20650, 10250, false},
        {"monster, skill of set 5 in any mode", 1, 4, 313, kFieldLevel, 20650, 10250, true},
        {"monster, set 5 in an act town", 1, 4, 313, kActTown, 20650, 10250, false},
        {"monster, kind 10 is not a monster's reason", 1, 4, 30, kFieldLevel, 20650, 10250, false},
    };
    for (const Case& c : cases) {
        // A new unit per case, so its event chain starts empty.
        Unit* unit = c.type == 0 ? world().AddPlayer("Alice") : world().AddMonster(9);
        unit->mode = c.mode;
        PlaceIn(unit, c.level, c.x, c.y);
        world().ClearCalls();
        EXPECT_EQ(ScheduleSkillUseFollowUps(unit, world().game(), c.skill, 3, 7, 8, 9), 0x3Cu) << c.what;
        EXPECT_EQ(host.last(),
                  (Words{ToWord(unit), ToWord(world().game()), static_cast<uint32_t>(c.skill), 3, 7, 8, 9}))
            << c.what;
        const auto events = FollowUps(unit);
        // ASSERT, so that events[0] is read only when the event exists.
        ASSERT_EQ(events.size(), c.followUp ? 1u : 0u) << c.what;
        if (!c.followUp) continue;
        EXPECT_EQ(events[0]->kind, kTimedEventCallback) << c.what;
        EXPECT_EQ(events[0]->frame, 105u) << c.what;
        followUp.clear();
        // Running the events due at frame 105 fires exactly the one follow-up.
        EXPECT_EQ(world().RunDueCallbackEvents(unit, 105), 1) << c.what;
        EXPECT_EQ(followUp.calls(), (std::vector<Words>{{ToWord(unit), ToWord(world().game()), 14, ToWord(wolf), 0}}))
            << c.what;
    }

    // Without a room or a path nothing is scheduled; the host still runs.
    Unit* loose = world().AddPlayer("Loose");
    EXPECT_EQ(ScheduleSkillUseFollowUps(loose, world().game(), 30, 3, 0, 0, 0), 0x3Cu);
    EXPECT_TRUE(FollowUps(loose).empty());
    // A null unit goes straight to the host; a skill without record answers 0.
    world().ClearCalls();
    EXPECT_EQ(ScheduleSkillUseFollowUps(nullptr, world().game(), 30, 3, 0, 0, 0), 0x3Cu);
    EXPECT_EQ(host.calls().size(), 1u);
    Unit* alice = world().AddPlayer("Alice");
    // A skill without a record answers 0 before the host runs; the host's count stays at 1.
    EXPECT_EQ(ScheduleSkillUseFollowUps(alice, world().game(), 9999, 3, 0, 0, 0), 0u);
    EXPECT_EQ(host.calls().size(), 1u);
}

// Skills 249 and 250 send the player's client one 16-byte message; 248 sends none. Calc 21 takes
// 0x102 as the level, so the duration is 250 * 258 = 64500. Its low three bytes go in
// little-endian, after the level's low two bytes.
TEST_F(SkillUseRulesTest, SkillUseTimerMessageForSkills249And250) {
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffA19A0,
                          [](Unit*, GameInstance*, int32_t, int32_t, uint32_t, uint32_t, uint32_t) { return 0u; });
    for (int32_t skill : {249, 250, 248}) {
        Unit* alice = world().AddPlayer("Alice");
        PlaceIn(alice, kFieldLevel);
        // auraState 130 shows up as the message's second byte.
        skills_[skill].auraState = 130;
        skills_[skill].auraLengthCalc = 21;
        world().SetSkillCalc(skill, 21, [](Unit*, int32_t level) { return 250 * level; });
        const size_t before = world().sent().size();
        ScheduleSkillUseFollowUps(alice, world().game(), skill, 0x102, 0, 0, 0);
        if (skill == 248) {
            EXPECT_EQ(world().sent().size(), before);
            continue;
        }
        ASSERT_EQ(world().sent().size(), before + 1) << skill;
        const testing::SentPacket& sent = world().sent().back();
        EXPECT_EQ(sent.client, PlayerDataOf(alice)->client);
        const uint32_t duration = 250 * 0x102;
        EXPECT_EQ(sent.bytes,
                  (std::vector<uint8_t>{0x83, 130, 0, static_cast<uint8_t>(skill), 0, 0x02, 0x01, 0, 0, 0, 0, 1,
                                        static_cast<uint8_t>(duration), static_cast<uint8_t>(duration >> 8),
                                        static_cast<uint8_t>(duration >> 16), 0}))
            << skill;
    }
    // A monster gets no message.
    Unit* wolf = world().AddMonster(7);
    const size_t before = world().sent().size();
    // A monster has no client, so nothing is sent even for skill 249.
    ScheduleSkillUseFollowUps(wolf, world().game(), 249, 1, 0, 0, 0);
    EXPECT_EQ(world().sent().size(), before);
}

// A monster in mode 5 whose active skill is 40. The host's mode answer and the random roll are
// fields, so each step can set them. D2GAME_Off78550 is replaced and answers 0.
class ModeChangeTest : public SkillUseRulesTest {
protected:
    void SetUp() override {
        SkillUseRulesTest::SetUp();
        unit_ = world().AddMonster(7);
        unit_->mode = 5;
        active_ = world().GiveSkill(unit_, 40, 1);
        world().SetActiveSkill(unit_, active_);
        MRVN_STAND_IN(world(), D2GAME_Off78550,
                      [](GameInstance*, Unit*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { return 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off77E00, [this](Unit*, GameInstance*) { return hostMode_; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_SeedRandomPercent, [this](void*, int32_t) { return roll_; });
    }
    // By default it asks for a change to mode 4 with flag 1 and skill 41.
    int32_t Ask(int32_t skill = 41, int32_t mode = 4, int32_t flag = 1) {
        return ModeChangeRuleHook(world().game(), unit_, mode, flag, skill);
    }
    Unit* unit_ = nullptr;
    UnitSkill* active_ = nullptr;
    // 0 makes the host's answer in the last step a refusal, and 5 an approval.
    uint32_t hostMode_ = 0;
    uint32_t roll_ = 50;
};

// Each step restores what it changed. The later steps start from mode 5 and skill 40 with
// doFunction 0 and no flags, which step 2 shows is refused.
TEST_F(ModeChangeTest, StepsInOrder) {
    // 1: refused for a held, dying or dead unit.
    world().SetState(unit_, 54, true);
    EXPECT_EQ(Ask(), 0);
    world().SetState(unit_, 54, false);
    for (int32_t dead : {0, 17}) {
        unit_->mode = dead;
        EXPECT_EQ(Ask(), 0) << dead;
    }
    EXPECT_EQ(ModeChangeRuleHook(world().game(), nullptr, 4, 1, 41), 0);
    unit_->mode = 5;

    // 2: allowed for a mode or flag of 0, without an active skill or its record.
    EXPECT_EQ(Ask(41, 0, 1), 1);
    EXPECT_EQ(Ask(41, 4, 0), 1);
    world().SetActiveSkill(unit_, nullptr);
    EXPECT_EQ(Ask(), 1);
    UnitSkill orphan{};
    world().SetActiveSkill(unit_, &orphan);
    EXPECT_EQ(Ask(), 1);
    world().SetActiveSkill(unit_, active_);
    EXPECT_EQ(Ask(), 0) << "mode 5, nothing else allows it";

    // 3: do-functions 19 and 48 allow only a change to another do-function.
    skills_[40].doFunction = 19;
    skills_[41].doFunction = 19;
    skills_[42].doFunction = 20;
    EXPECT_EQ(Ask(41), 0);
    EXPECT_EQ(Ask(42), 1);
    skills_[40].doFunction = 48;
    EXPECT_EQ(Ask(42), 1);
    // Skill 9999 has no record, so this rule doesn't apply and the base refusal stands.
    EXPECT_EQ(Ask(9999), 0) << "no new record: on to the later steps";

    // 4: do-functions 67, 76, 180 allow the same skill or none.
    for (int16_t f : {67, 76, 180}) {
        skills_[40].doFunction = f;
        EXPECT_EQ(Ask(40), 1) << f;
        EXPECT_EQ(Ask(9999), 1) << f;
        EXPECT_EQ(Ask(42), 0) << f;
    }
    skills_[40].doFunction = 1;

    // 5: flag bit 7 of byte +7 allows unless state 15, or state 42 whose roll lands.
    skills_[40].flags = 0x80000000;
    EXPECT_EQ(Ask(), 1);
    world().SetState(unit_, 15, true);
    EXPECT_EQ(Ask(), 0);
    world().SetState(unit_, 15, false);
    StatList* list = world().NewStatList(0, 42);
    // Stat 164 at 60 in a list tied to state 42 is the chance. A roll of 59 is below it and
    // refuses; 60 allows. The roll uses the unit's seed with a range of 100.
    world().SetListStat(list, 164, 60);
    world().Attach(unit_, list);
    world().SetState(unit_, 42, true);
    roll_ = 59;
    EXPECT_EQ(Ask(), 0) << "the roll lands below the chance";
    EXPECT_EQ(world().Calls(acc::D2GAME_SeedRandomPercent).last(), (Words{ToWord(&unit_->seedLow), 100}));
    roll_ = 60;
    EXPECT_EQ(Ask(), 1);
    skills_[40].flags = 0;

    // 6: a unit in mode 1 has the host's routine run, then 1.
    unit_->mode = 1;
    EXPECT_EQ(Ask(), 1);
    // The routine gets (game, unit, 0, 1, 0, 0, 1) before the 1 is returned.
    EXPECT_EQ(world().Calls(acc::D2GAME_Off78550).last(),
              (Words{ToWord(world().game()), ToWord(unit_), 0, 1, 0, 0, 1}));

    // 7: modes 3, 7, 8, 10, 11, 13, 18 ask the host; others refuse.
    for (int32_t mode : {3, 7, 8, 10, 11, 13, 18, 2, 4, 9, 12}) {
        unit_->mode = mode;
        // Only the listed modes ask the host, and a host answer of 0 refuses even them.
        const bool asks = mode != 2 && mode != 4 && mode != 9 && mode != 12;
        hostMode_ = 0;
        EXPECT_EQ(Ask(), 0) << mode;
        hostMode_ = 5;
        EXPECT_EQ(Ask(), asks ? 1 : 0) << mode;
    }
    EXPECT_EQ(world().Calls(acc::D2GAME_Off77E00).last(), (Words{ToWord(unit_), ToWord(world().game())}));
}

// Each hook runs once to bind, and then again with an allocation count of zero. The calls recorded
// afterwards come from the second run alone.
TEST_F(SkillUseRulesTest, PerUseHooksAllocateNothing) {
    Unit* alice = world().AddPlayer("Alice");
    PlaceIn(alice, kFieldLevel);
    Unit* wolf = world().AddMonster(7);
    PlaceIn(wolf, kFieldLevel);
    wolf->mode = 7;
    skills_[40].delay = 5;
    skills_[30].byte10 = 10;
    UnitSkill* skill = world().GiveSkill(alice, 40, 1);
    world().SetActiveSkill(wolf, world().GiveSkill(wolf, 40, 1));
    MRVN_STAND_IN(world(), D2COMMON_GetPathTargetUnit, [wolf](Path*) { return wolf; });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffA19A0,
                          [](Unit*, GameInstance*, int32_t, int32_t, uint32_t, uint32_t, uint32_t) { return 0u; });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffD24B0, [](Unit*) { return 0u; });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off370E0, [](Unit*, uint32_t, uint32_t, uint32_t) { return 0u; });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off77E00, [](Unit*, GameInstance*) { return 1u; });
    auto run = [&] {
        // A 10-frame step beats skill 40's delay of 5, so every run stores a new ready frame.
        world().game()->frame += 10;
        SkillCooldownRuleHook(alice, world().game(), skill);
        // The wolf is in mode 7, an asking mode, so the host's mode routine is called once per
        // run.
        ModeChangeRuleHook(world().game(), wolf, 4, 1, 41);
        RunWithPlayerGuardFlag(alice);
        BlockStat359UnderGuard(alice, 0, 0, 0x1670000);
        FilterSkillRecordUnderGuard(30, 97, alice);
        ScheduleSkillUseFollowUps(alice, world().game(), 30, 1, 0, 0, 0);
    };
    run();   // thunks bind on their first call
    world().ClearCalls();
    {
        testing::AllocationScope scope;
        run();
        EXPECT_EQ(scope.count(), 0u);
    }
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord11031).calls().size(), 1u);
    EXPECT_EQ(world().Calls(acc::D2GAME_Off77E00).calls().size(), 1u);
    EXPECT_EQ(world().Calls(acc::D2GAME_OffD24B0).calls().size(), 1u);
    EXPECT_EQ(world().Calls(acc::D2GAME_OffA19A0).calls().size(), 1u);
    // Nothing runs the events, so both runs' follow-ups stay on alice.
    EXPECT_EQ(FollowUps(alice).size(), 2u);
}

}   // namespace
}   // namespace mrvn
