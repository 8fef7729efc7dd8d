// Timed states on the simulated world: refusals, resistances, the curse
// limit, the curse-consuming strike, refreshes and the new list's make-up.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StatListFlags.h"
#include "morvane/shared/TimedStates.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

// The current frame set in SetUp. Expiries below are kFrame plus a duration, e.g. 1000 + 100 =
// 1100.
constexpr uint32_t kFrame = 1000;
constexpr int32_t kCurse = 40;   // a curse state of these tests
constexpr int32_t kOtherCurse = 41;
constexpr int32_t kBuff = 30;   // a state that is no curse
// 196 is listed in curses_, so it counts as a curse, and applying it consumes a curse already on
// the target and strikes around it.
constexpr int32_t kConsumer = 196;
constexpr int32_t kSkill = 50;
constexpr int32_t kStat = 43;

// Keeps the radius routine's arguments with a copy of the damage record as it was during the call,
// so the test can read the record after the routine returns.
struct StrikeCall {
    Words args;
    DamageRecord record;
};

class TimedStates : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        world().game()->frame = kFrame;
        states_ = world().MakeStateRecords(300);
        monsterClasses_ = world().MakeMonsterClassRecords(1200);
        skills_ = world().MakeSkillRecords(400);
        rules_ = world().Allocate<MonsterClassRules>(16);
        MRVN_STAND_IN(world(), D2COMMON_Ord10033, [this](int32_t state) { return curses_.count(state) ? 1 : 0; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10226, [this](int32_t state) { return state == flag800State_ ? 1 : 0; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10278, [this](Unit*) { return ord10278_; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off1320, [this](int32_t) { return rulesGiven_; });
        rulesGiven_ = rules_;
    }

    // Value-initialised, so every field not set here is zero. The defaults are duration 100, level
    // 3 and stat 43 at -40, using the fixture's skill and no end callback.
    static TimedStateParams Params(Unit* caster, Unit* target, int32_t state, int32_t duration = 100, int32_t level = 3,
                                   int32_t statId = kStat, int32_t value = -40, void* callback = nullptr) {
        TimedStateParams params{};
        params.caster = caster;
        params.target = target;
        params.skillId = kSkill;
        params.skillLevel = level;
        params.duration = duration;
        params.statId = statId;
        params.statValue = value;
        params.stateId = state;
        params.endCallback = callback;
        return params;
    }

    // A list already on the unit, as an earlier cast left it.
    StatList* Existing(Unit* unit, int32_t state, uint32_t expiry, int32_t skill = kSkill, int32_t level = 3) {
        // A curse state's list gets the curse bit, like a list ApplyTimedState makes, so the
        // curse-limit and consumer walks count it.
        const uint32_t flags = curses_.count(state) ? kStatListCurse : 0;
        StatList* list = world().NewStatList(flags, state, expiry);
        list->skillId = skill;
        list->skillLevel = level;
        // Attaching puts the list at the front, so the lists attached last are walked first, as
        // the tests' comments on walk order rely on. The state is also set so the unit already
        // reports it.
        world().Attach(unit, list);
        world().SetState(unit, state, true);
        return list;
    }

    // A new world for each case of a table.
    void Fresh() {
        TearDown();
        SetUp();
    }

    // Counts calls to the host's stat-list allocator. Zero means nothing was created.
    size_t Allocations() { return world().Calls(acc::D2COMMON_AllocStatList).calls().size(); }
    bool Freed(StatList* list) {
        for (StatList* freed : world().freedLists())
            if (freed == list) return true;
        return false;
    }
    // Counts end events in the form scheduling leaves them: kind 12, parameter1 the state, the
    // given frame and no callback.
    int EndEvents(Unit* unit, int32_t state, int32_t frame) {
        int count = 0;
        for (TimedEvent* e = unit->timedEvents; e != nullptr; e = e->next)
            count += e->kind == 12 && e->parameter1 == state && e->frame == frame && e->callback == nullptr;
        return count;
    }

    StateRecord* states_ = nullptr;
    MonsterClassRecord* monsterClasses_ = nullptr;
    SkillRecord* skills_ = nullptr;
    MonsterClassRules* rules_ = nullptr;
    MonsterClassRules* rulesGiven_ = nullptr;
    // 45 to 49 are extra curses used to build chains of several curses on one target.
    std::set<int32_t> curses_{kCurse, kOtherCurse, kConsumer, 45, 46, 47, 48, 49};
    int32_t flag800State_ = -1;
    int32_t ord10278_ = 0;
};

// ---- refusals -----------------------------------------------------------------------

TEST_F(TimedStates, RefusalsAllocateNothingAndTouchNoState) {
    // Each case arranges one reason to refuse. A refusal must return nullptr before any allocation
    // or SetUnitState call.
    struct Case {
        const char* what;
        std::function<TimedStateParams()> arrange;
    };
    // State 300 equals the table count, and class 1200 equals the class count, so both are one
    // past the end.
    const Case cases[] = {
        {"no target", [&] { return Params(nullptr, nullptr, kBuff); }},
        {"state beyond the count", [&] { return Params(nullptr, world().AddPlayer("A"), 300); }},
        {"negative state", [&] { return Params(nullptr, world().AddPlayer("A"), -1); }},
        {"no state table",
         [&] {
             world().tables()->states = nullptr;
             return Params(nullptr, world().AddPlayer("A"), kBuff);
         }},
        {"monster class beyond the count", [&] { return Params(nullptr, world().AddMonster(1200), kBuff); }},
        {"monster class flag under the host's mask",
         [&] {
             monsterClasses_[7].flags0D = 0x3;
             return Params(nullptr, world().AddMonster(7), kBuff);
         }},
        {"no class rules",
         [&] {
             rulesGiven_ = nullptr;
             return Params(nullptr, world().AddMonster(7), kBuff);
         }},
        {"class rules bit 0x10",
         [&] {
             rules_->flags04 = 0x10;
             return Params(nullptr, world().AddMonster(7), kBuff);
         }},
        {"state 60 where the host's test says so",
         [&] {
             ord10278_ = 1;
             return Params(nullptr, world().AddMonster(7), 60);
         }},
        {"state 58 on class 1103", [&] { return Params(nullptr, world().AddMonster(1103), 58); }},
        {"state 58 on class 743", [&] { return Params(nullptr, world().AddMonster(743), 58); }},
        {"state 60 from a player on a player",
         [&] { return Params(world().AddPlayer("A"), world().AddPlayer("B"), 60); }},
    };
    // Fresh runs before arrange because the arrange lambdas change tables and fields that would
    // leak into the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        const TimedStateParams params = c.arrange();
        EXPECT_EQ(ApplyTimedState(params), nullptr);
        EXPECT_EQ(Allocations(), 0u);
        EXPECT_EQ(world().Calls(acc::D2COMMON_SetUnitState).calls().size(), 0u);
    }
}

// Counterparts of the refusals. Flag 0x1 passes once the byte at D2GAME_OffF8BE0 is 0xFE, and 0xFE
// passes with the byte untouched, while 0x3 was refused, so the class flags are tested against
// that byte. State 60 is refused only from a player on a player. State 58 is refused only on
// classes 743 and 1103.
TEST_F(TimedStates, WhatIsNotRefused) {
    struct Case {
        const char* what;
        std::function<TimedStateParams()> arrange;
    };
    const Case cases[] = {
        {"class flag bit 0 with a mask byte that clears it",
         [&] {
             monsterClasses_[7].flags0D = 0x1;
             CellTarget<uint8_t>(D2GAME_OffF8BE0)[0] = 0xFE;
             return Params(nullptr, world().AddMonster(7), kBuff);
         }},
        {"class flag bits other than 0",
         [&] {
             monsterClasses_[7].flags0D = 0xFE;
             return Params(nullptr, world().AddMonster(7), kBuff);
         }},
        {"class rules without bit 0x10",
         [&] {
             rules_->flags04 = 0xEF;
             return Params(nullptr, world().AddMonster(7), kBuff);
         }},
        {"state 60 on a monster the host's test lets through",
         [&] { return Params(nullptr, world().AddMonster(7), 60); }},
        {"state 58 on another class", [&] { return Params(nullptr, world().AddMonster(742), 58); }},
        {"state 59 on class 1103", [&] { return Params(nullptr, world().AddMonster(1103), 59); }},
        {"state 60 from a monster on a player",
         [&] { return Params(world().AddMonster(7), world().AddPlayer("B"), 60); }},
        {"state 60 without caster on a player", [&] { return Params(nullptr, world().AddPlayer("B"), 60); }},
        {"state 60 from a player on a monster",
         [&] { return Params(world().AddPlayer("A"), world().AddMonster(7), 60); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        const TimedStateParams params = c.arrange();
        StatList* list = ApplyTimedState(params);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->stateId, params.stateId);
        EXPECT_TRUE(world().HasState(params.target, params.stateId));
    }
}

// ---- resistances ----------------------------------------------------------------------

TEST_F(TimedStates, ResistancesShortenDurationAndValue) {
    // Stat 109 shortens the duration and stat 504 scales the value, and only for curses other than
    // 196 and for state 89. Players are capped at 75 for duration, and for value at 50 on curses
    // and 75 on state 89. Monsters take the full amount. For example, 90 on a player gives 100 ×
    // 25% = 25 frames, and 80 on a monster gives -40 × 20% = -8. A result truncated to 0 refuses:
    // 50 × 1% and -40 × 1% both give 0.
    struct Case {
        const char* what;
        bool player;
        int32_t state, stat109, stat504, duration, statId, value;
        bool applied;
        int32_t expectedDuration, expectedValue;
    };
    const Case cases[] = {
        {"player curse resistance capped at 75", true, kCurse, 90, 0, 100, kStat, -40, true, 25, -40},
        {"monster curse resistance in full", false, kCurse, 90, 0, 100, kStat, -40, true, 10, -40},
        {"monster with 100 is immune", false, kCurse, 100, 0, 100, kStat, -40, false, 0, 0},
        {"above full counts as full", false, kCurse, 150, 0, 100, kStat, -40, false, 0, 0},
        {"negative resistance lengthens", false, kCurse, -50, 0, 100, kStat, -40, true, 150, -40},
        {"shortened to nothing", false, kCurse, 99, 0, 50, kStat, -40, false, 0, 0},
        {"a duration of 0 has nothing to shorten", false, kCurse, 50, 0, 0, kStat, -40, true, 0, -40},
        {"player value resistance capped at 50 for curses", true, kCurse, 0, 80, 100, kStat, -40, true, 100, -20},
        {"player value resistance capped at 75 for state 89", true, 89, 0, 80, 100, kStat, -40, true, 100, -10},
        {"state 89 duration as a curse", true, 89, 90, 0, 100, kStat, -40, true, 25, -40},
        {"monster value resistance in full", false, kCurse, 0, 80, 100, kStat, -40, true, 100, -8},
        {"value scaled to nothing", false, kCurse, 0, 99, 100, kStat, -40, false, 0, 0},
        {"monster with 100 value resistance", false, kCurse, 0, 100, 100, kStat, -40, false, 0, 0},
        {"a value of 0 is not refused", false, kCurse, 0, 80, 100, kNoStat, 0, true, 100, 0},
        {"no curse: no shortening", false, kBuff, 90, 90, 100, kStat, -40, true, 100, -40},
        {"state 196 is not shortened", false, kConsumer, 90, 90, 100, kStat, -40, true, 100, -40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        Unit* caster = world().AddPlayer("Caster");
        Unit* target = c.player ? world().AddPlayer("Target") : world().AddMonster(7);
        world().SetBaseStat(target, 109, c.stat109);
        world().SetBaseStat(target, 504, c.stat504);
        if (c.state == kConsumer) {
            Existing(target, kOtherCurse, 5000);
            MRVN_STAND_IN(world(), D2COMMON_EvaluateSkillCalc, [](Unit*, int32_t, int32_t, int32_t) { return 0; });
            MRVN_STAND_IN_BRIDGED(world(), D2GAME_AddSkillDamage,
                                  [](int32_t, Unit*, DamageRecord*, int32_t) { return 0; });
            MRVN_STAND_IN_BRIDGED(
                world(), D2GAME_ForEachUnitInRadius,
                [](GameInstance*, Unit*, int32_t, int32_t, int32_t, uint32_t, void*, void*, int32_t) { return 0; });
        }
        StatList* list = ApplyTimedState(Params(caster, target, c.state, c.duration, 3, c.statId, c.value));
        if (!c.applied) {
            EXPECT_EQ(list, nullptr);
            EXPECT_EQ(Allocations(), 0u);
            continue;
        }
        ASSERT_NE(list, nullptr);
        // A timed list expires at kFrame plus the shortened duration and has flag 2 set. A
        // duration of 0 leaves expiry 0 and flag 2 clear.
        EXPECT_EQ(list->expiryFrame, c.expectedDuration == 0 ? 0 : static_cast<int32_t>(kFrame) + c.expectedDuration);
        EXPECT_EQ((list->flags & 2) != 0, c.expectedDuration != 0);
        if (c.statId != kNoStat) {
            EXPECT_EQ(world().ListStat(list, c.statId), c.expectedValue);
        }
    }
}

// ---- the curse limit ------------------------------------------------------------------

TEST_F(TimedStates, ACurseAtTheLimitReplacesTheRememberedCurse) {
    // The caster's stat 368 adds 1 to a base limit of 1, giving 2. The three curses reach it, so
    // one must go. C never expires, leaving B and A. A, the last walked with a finite expiry, is
    // freed and its state cleared. The new list becomes the chain head.
    Unit* caster = world().AddPlayer("Caster");
    Unit* target = world().AddMonster(7);
    // Chain order is the reverse of attaching: never (C), 1600 (B), 1500 (A), buff.
    StatList* buff = Existing(target, kBuff, 1400);
    StatList* a = Existing(target, 45, 1500);
    StatList* b = Existing(target, 46, 1600);
    StatList* c = Existing(target, 47, 0xFFFFFFFFu);
    world().SetBaseStat(caster, 368, 1);   // limit 2 against 3 curses

    StatList* list = ApplyTimedState(Params(caster, target, kCurse));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(Freed(a));   // the last one walked that expires
    EXPECT_FALSE(Freed(b));
    EXPECT_FALSE(Freed(c));
    EXPECT_FALSE(Freed(buff));
    EXPECT_FALSE(world().HasState(target, 45));
    EXPECT_EQ(target->statList->attachedChainA, list);
    EXPECT_EQ(list->flags & kStatListCurse, kStatListCurse);
}

// One curse is under the limit of 2, so it stays, and the new list is placed before it.
TEST_F(TimedStates, BelowTheLimitACurseIsAdded) {
    Unit* caster = world().AddPlayer("Caster");
    Unit* target = world().AddMonster(7);
    StatList* other = Existing(target, kOtherCurse, 1500);
    world().SetBaseStat(caster, 368, 1);   // limit 2 against 1 curse
    StatList* list = ApplyTimedState(Params(caster, target, kCurse));
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(Freed(other));
    EXPECT_EQ(list->next, other);
    EXPECT_EQ(world().ListStat(list, 190), 2);   // the caster's limit, the target having none
}

// With no caster the limit is 1, so the single existing curse is freed. The list's owner fields
// become type 6 and id -1.
TEST_F(TimedStates, WithoutBonusTheLimitIsOne) {
    Unit* target = world().AddMonster(7);
    StatList* other = Existing(target, kOtherCurse, 1500);
    StatList* list = ApplyTimedState(Params(nullptr, target, kCurse));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(Freed(other));
    EXPECT_EQ(world().ListStat(list, 190), 1);
    EXPECT_EQ(list->ownerType, 6);
    EXPECT_EQ(list->ownerId, -1);
}

// Stat 190 on the existing curse lists raises the limit to the highest value found, 3, so two
// curses leave room and nothing is freed. Where the target holds none, the new list gets the whole
// limit, 2 in the case above. Here the target holds 3 + 1 = 4, which is at least 3, and the list
// gets 0.
TEST_F(TimedStates, ACurseListsStat190RaisesTheLimit) {
    Unit* caster = world().AddPlayer("Caster");
    Unit* target = world().AddMonster(7);
    StatList* low = Existing(target, 45, 1500);
    StatList* high = Existing(target, 46, 1600);   // walked first
    world().SetListStat(high, 190, 3);
    world().SetListStat(low, 190, 1);
    StatList* list = ApplyTimedState(Params(caster, target, kCurse));   // limit 1 raised to 3 against 2 curses
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(Freed(low));
    EXPECT_FALSE(Freed(high));
    // The lower value is handed to the host's routine as it stands; the higher one is read only.
    EXPECT_EQ(world().Calls(acc::D2COMMON_AddStatListStat).calls(), (std::vector<Words>{{ToWord(low), 190, 0, 0}}));
    // The target holds 4 of stat 190 already: the new list carries none.
    EXPECT_EQ(world().ListStat(list, 190), 0);
}

// At a limit of 1 against two curses, the list for the curse being cast is reused and its expiry
// moved to 1100. The other curse is not freed.
TEST_F(TimedStates, AtTheLimitTheCursesOwnListIsRefreshedRatherThanAnotherReplaced) {
    Unit* target = world().AddMonster(7);
    StatList* other = Existing(target, kOtherCurse, 1500);
    StatList* own = Existing(target, kCurse, 1600);
    EXPECT_EQ(ApplyTimedState(Params(nullptr, target, kCurse, 100)), own);
    EXPECT_FALSE(Freed(other));
    EXPECT_FALSE(Freed(own));
    EXPECT_EQ(own->expiryFrame, 1100);
}

// ---- state 196 ------------------------------------------------------------------------

class CurseConsumer : public TimedStates {
protected:
    // Places the target at (5100, 4200) and gives skill calc 0 the value 77, which
    // EvaluateSkillCalc turns into 4. AddSkillDamage fills the record with physical_ and 0x99
    // marker flags. The radius routine only records its call, so each test sees exactly the strike
    // made.
    void SetUp() override {
        TimedStates::SetUp();
        caster_ = world().AddPlayer("Caster");
        target_ = world().AddMonster(7);
        target_->path->x = 5100;
        target_->path->y = 4200;
        skills_[kSkill].calcs[0] = 77;
        MRVN_STAND_IN(world(), D2COMMON_EvaluateSkillCalc, [](Unit*, int32_t, int32_t, int32_t) { return 4; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_AddSkillDamage, [this](int32_t, Unit*, DamageRecord* record, int32_t) {
            record->physical = physical_;
            record->flags = 0x99;
            record->hitFlags = 0x99;
            record->damagePercent = 12;
            return 1;
        });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_ForEachUnitInRadius,
                              [this](GameInstance* g, Unit* u, int32_t x, int32_t y, int32_t radius, uint32_t flags,
                                     void* callback, DamageRecord* record, int32_t last) {
                                  strikes_.push_back({Words{ToWord(g), ToWord(u), ToWord(x), ToWord(y), ToWord(radius),
                                                            flags, ToWord(callback), ToWord(record), ToWord(last)},
                                                      *record});
                                  return 0;
                              });
    }
    Unit* caster_ = nullptr;
    Unit* target_ = nullptr;
    int32_t physical_ = 1000;
    std::vector<StrikeCall> strikes_;
};

// The first curse walked that is not the remembered one is consumed, so third is freed. The radius
// is (curses − 1) + calc, here 2 + 4 = 6. The record from AddSkillDamage is passed on with flags
// set to 1 and hitFlags to 5, overwriting the markers, while damagePercent keeps 12. Stat 109 does
// not shorten state 196.
TEST_F(CurseConsumer, TakesOneCurseOffAndStrikesAroundTheTarget) {
    StatList* first = Existing(target_, 45, 1500);   // walked last: the remembered one
    StatList* second = Existing(target_, 46, 1600);
    StatList* third = Existing(target_, 47, 1700);   // walked first
    physical_ = 999;
    world().SetBaseStat(target_, 109, 50);   // not shortened

    StatList* list = ApplyTimedState(Params(caster_, target_, kConsumer, 100, 3));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(Freed(third));
    EXPECT_FALSE(Freed(second));
    EXPECT_FALSE(Freed(first));
    EXPECT_EQ(world().Calls(acc::D2COMMON_EvaluateSkillCalc).last(), (Words{ToWord(caster_), 77, kSkill, 3}));
    const Words& damage = world().Calls(acc::D2GAME_AddSkillDamage).last();
    EXPECT_EQ(damage[0], static_cast<uint32_t>(kSkill));
    EXPECT_EQ(damage[1], ToWord(caster_));
    EXPECT_EQ(damage[3], 3u);
    ASSERT_EQ(strikes_.size(), 1u);
    const Words& strike = strikes_[0].args;
    EXPECT_EQ(Words(strike.begin(), strike.begin() + 7),
              (Words{ToWord(world().game()), ToWord(caster_), 5100, 4200, 2 + 4, 0x8583,
                     static_cast<uint32_t>(BoundAddress(acc::D2GAME_OffA1210))}));
    EXPECT_EQ(strike[7], damage[2]);   // the record the host's damage routine filled
    EXPECT_EQ(strike[8], 0u);
    const DamageRecord& record = strikes_[0].record;
    EXPECT_EQ(record.flags, 1u);
    EXPECT_EQ(record.hitFlags, 5u);
    EXPECT_EQ(record.physical, 3196);   // 999 x (2 x 1.1 + 1), truncated
    EXPECT_EQ(record.damagePercent, 12);
    // A new list always, with the full duration.
    EXPECT_EQ(list->stateId, kConsumer);
    EXPECT_EQ(list->expiryFrame, 1100);
    EXPECT_EQ(list->flags & kStatListCurse, kStatListCurse);
}

// The walk meets ending first, but it is the remembered curse, so the consumer passes over it and
// takes lasting instead, even though lasting never expires.
TEST_F(CurseConsumer, TheCurseThatWouldBeReplacedIsSpared) {
    StatList* lasting = Existing(target_, 45, 0xFFFFFFFFu);   // walked second, never ends
    StatList* ending = Existing(target_, 46, 1500);           // walked first, the remembered one
    ASSERT_NE(ApplyTimedState(Params(caster_, target_, kConsumer)), nullptr);
    EXPECT_FALSE(Freed(ending));
    EXPECT_TRUE(Freed(lasting));
}

// Physical damage is multiplied by (curses − 1) × 1.1 + 1: 1 curse gives 1000, 2 give 2100, 4 give
// 4300. Each case uses a new monster in the same world.
TEST_F(CurseConsumer, DamageGrowsWithTheCursesCarried) {
    const std::pair<int, int32_t> cases[] = {{1, 1000}, {2, 2100}, {4, 4300}};
    for (auto [curses, expected] : cases) {
        SCOPED_TRACE(curses);
        strikes_.clear();
        Unit* target = world().AddMonster(7);
        for (int i = 0; i < curses; ++i) Existing(target, 45 + i, 1500);
        ASSERT_NE(ApplyTimedState(Params(caster_, target, kConsumer)), nullptr);
        ASSERT_EQ(strikes_.size(), 1u);
        EXPECT_EQ(strikes_[0].record.physical, expected);
        EXPECT_EQ(strikes_[0].args[4], static_cast<uint32_t>(curses - 1 + 4));
    }
}

// Three refusals in turn: no curse on the target, no caster, and skill 400, one past the 400-entry
// skill table. None may free the curse, strike or allocate.
TEST_F(CurseConsumer, NothingToConsumeOrNoCasterRefuses) {
    Existing(target_, kBuff, 1500);   // no curse
    EXPECT_EQ(ApplyTimedState(Params(caster_, target_, kConsumer)), nullptr);
    StatList* curse = Existing(world().AddMonster(7), kOtherCurse, 1500);
    EXPECT_EQ(ApplyTimedState(Params(nullptr, curse->ownerUnit, kConsumer)), nullptr);
    EXPECT_FALSE(Freed(curse));
    TimedStateParams noSkill = Params(caster_, curse->ownerUnit, kConsumer);
    noSkill.skillId = 400;
    EXPECT_EQ(ApplyTimedState(noSkill), nullptr);
    EXPECT_FALSE(Freed(curse));
    EXPECT_TRUE(strikes_.empty());
    EXPECT_EQ(Allocations(), 0u);
}

// ---- refreshing -----------------------------------------------------------------------

TEST_F(TimedStates, SameSkillAndLevelRefreshesTheListAndItsTimer) {
    Unit* caster = world().AddPlayer("Caster");
    Unit* target = world().AddPlayer("Target");
    StatList* list = Existing(target, kBuff, 1050);
    // Clears the calls Existing made, so only those of the refresh are counted.
    world().ClearCalls();

    EXPECT_EQ(ApplyTimedState(Params(caster, target, kBuff, 200, 3)), list);
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10161).calls(), (std::vector<Words>{{ToWord(list), 1200}}));
    EXPECT_EQ(EndEvents(target, kBuff, 1200), 1);
    const auto sent = world().SentTo(PlayerDataOf(target)->client);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, (std::vector<uint8_t>{0x83, kBuff, 0, kSkill, 0, 3, 0, 0, 0, 0, 0, 1, 200, 0, 0, 0}));
    EXPECT_EQ(Allocations(), 0u);
    EXPECT_TRUE(world().freedLists().empty());
    EXPECT_TRUE(world().UnitLog(target).empty());   // no refresh, no state set again

    // Without a duration the list stays as it is, untimed.
    world().ClearCalls();
    // With duration 0 the refresh returns the list with its expiry, timer and messages untouched.
    EXPECT_EQ(ApplyTimedState(Params(caster, target, kBuff, 0, 3)), list);
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10161).calls().size(), 0u);
    EXPECT_TRUE(world().sent().empty());
}

// A monster has no client, so the end event is queued but nothing is sent.
TEST_F(TimedStates, AMonsterTargetGetsNoTimerMessage) {
    Unit* target = world().AddMonster(7);
    StatList* list = Existing(target, kBuff, 1050);
    EXPECT_EQ(ApplyTimedState(Params(nullptr, target, kBuff, 200, 3)), list);
    EXPECT_EQ(EndEvents(target, kBuff, 1200), 1);
    EXPECT_TRUE(world().sent().empty());
}

// An existing level 5 of the same skill refuses level 4 outright, leaving the list, its expiry and
// the client untouched.
TEST_F(TimedStates, AHigherLevelOnTheTargetRefusesALowerOne) {
    Unit* target = world().AddPlayer("Target");
    StatList* list = Existing(target, kBuff, 1050, kSkill, 5);
    EXPECT_EQ(ApplyTimedState(Params(nullptr, target, kBuff, 200, 4)), nullptr);
    EXPECT_FALSE(Freed(list));
    EXPECT_EQ(list->expiryFrame, 1050);
    EXPECT_EQ(Allocations(), 0u);
    EXPECT_TRUE(world().sent().empty());
}

// A lower level of the same skill, or another skill at any level, even 9 against 3, is freed. The
// new list is then the only list on the chain.
TEST_F(TimedStates, AnyOtherListOfTheStateIsFreedAndReplaced) {
    const std::pair<const char*, std::pair<int32_t, int32_t>> cases[] = {
        {"lower level", {kSkill, 2}}, {"other skill, higher level", {kSkill + 1, 9}}};
    for (const auto& [what, existing] : cases) {
        SCOPED_TRACE(what);
        Unit* target = world().AddPlayer("Target");
        StatList* old = Existing(target, kBuff, 1050, existing.first, existing.second);
        StatList* list = ApplyTimedState(Params(nullptr, target, kBuff, 200, 3));
        ASSERT_NE(list, nullptr);
        EXPECT_NE(list, old);
        EXPECT_TRUE(Freed(old));
        EXPECT_EQ(list->skillLevel, 3);
        EXPECT_EQ(target->statList->attachedChainA, list);
        EXPECT_EQ(list->next, nullptr);
        EXPECT_TRUE(world().HasState(target, kBuff));
    }
}

// ---- the new list -------------------------------------------------------------------

TEST_F(TimedStates, ANewListCarriesEverythingAskedFor) {
    Unit* caster = world().AddPlayer("Caster");
    Unit* target = world().AddMonster(7);
    states_[kCurse].flags = 0x10;
    flag800State_ = kCurse;
    world().SetBaseStat(caster, 368, 2);
    int callback = 0;

    StatList* list = ApplyTimedState(Params(caster, target, kCurse, 150, 4, kStat, -30, &callback));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(world().Calls(acc::D2COMMON_AllocStatList).last(),
              (Words{ToWord(world().pool()), 0x20 | 2 | 0x800 | 8, 1150, 0, static_cast<uint32_t>(caster->unitId)}));
    EXPECT_EQ(list->stateId, kCurse);
    EXPECT_EQ(list->skillId, kSkill);
    EXPECT_EQ(list->skillLevel, 4);
    EXPECT_EQ(world().ListStat(list, kStat), -30);
    EXPECT_EQ(world().ListStat(list, 190), 3);
    EXPECT_EQ(list->ownerUnit, target);
    EXPECT_EQ(world().Calls(acc::D2COMMON_SetStatListCallback).last(), (Words{ToWord(list), ToWord(&callback)}));
    EXPECT_EQ(world().UnitLog(target), (std::vector<std::string>{"RefreshUnit", "SetUnitState 40 1"}));
    EXPECT_EQ(EndEvents(target, kCurse, 1150), 1);
    EXPECT_TRUE(world().sent().empty());
}

// With no caster, no duration, no curse, no 0x10 state flag and Ord10226 answering no, the flags
// and expiry are 0, the owner is type 6 with id 0xFFFFFFFF, and no end event is queued. kNoStat
// makes the value 55 unused, so the list has no entries. Without an end callback the host's
// routine at D2GAME_Off9F7A0 is installed.
TEST_F(TimedStates, APlainListTakesTheDefaults) {
    Unit* target = world().AddPlayer("Target");
    world().SetBaseStat(target, 190, 1);   // nothing to add
    states_[kBuff].flags = ~0x10u;
    flag800State_ = kCurse;

    StatList* list = ApplyTimedState(Params(nullptr, target, kBuff, 0, 1, kNoStat, 55));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(world().Calls(acc::D2COMMON_AllocStatList).last(), (Words{ToWord(world().pool()), 0, 0, 6, 0xFFFFFFFFu}));
    EXPECT_EQ(list->entryCount, 0);
    EXPECT_EQ(world().Calls(acc::D2COMMON_SetStatListCallback).last(),
              (Words{ToWord(list), static_cast<uint32_t>(BoundAddress(acc::D2GAME_Off9F7A0))}));
    EXPECT_EQ(target->timedEvents, nullptr);
    EXPECT_TRUE(world().HasState(target, kBuff));
}

// The state is set before allocating, and a failed allocation returns nullptr without undoing it
// or calling SetStatListState.
TEST_F(TimedStates, AFailedAllocationEndsWithTheStateAlreadySet) {
    Unit* target = world().AddMonster(7);
    MRVN_STAND_IN(world(), D2COMMON_AllocStatList,
                  [](void*, uint32_t, uint32_t, int32_t, int32_t) -> StatList* { return nullptr; });
    EXPECT_EQ(ApplyTimedState(Params(nullptr, target, kBuff)), nullptr);
    EXPECT_TRUE(world().HasState(target, kBuff));
    EXPECT_EQ(world().Calls(acc::D2COMMON_SetStatListState).calls().size(), 0u);
}

// ---- the host's entry -------------------------------------------------------------------

TEST_F(TimedStates, TheHostReachesItWithTheRecordInEax) {
    // The host entry takes the parameter block in eax, returns the list in eax and leaves the
    // stack as it found it, with 0 bytes removed. A null eax yields 0, and the plain entry returns
    // nullptr for a block without a target.
    Unit* target = world().AddMonster(7);
    TimedStateParams params = Params(nullptr, target, kBuff, 100);
    const sim::CallOutcome out = sim::CallWithRegisters(reinterpret_cast<const void*>(&MrvnIn_ApplyTimedState),
                                                        {.eax = ToWord(&params)}, {0xAAAA}, 4);
    ASSERT_NE(out.regs.eax, 0u);
    EXPECT_EQ(out.regs.eax, ToWord(world().ListByState(target, kBuff)));
    EXPECT_EQ(out.bytesRemoved, 0);

    const sim::CallOutcome none =
        sim::CallWithRegisters(reinterpret_cast<const void*>(&MrvnIn_ApplyTimedState), {.eax = 0}, {0xAAAA}, 4);
    EXPECT_EQ(none.regs.eax, 0u);
    params.target = nullptr;
    EXPECT_EQ(::ApplyTimedState(&params), nullptr);
}

}   // namespace
}   // namespace mrvn
