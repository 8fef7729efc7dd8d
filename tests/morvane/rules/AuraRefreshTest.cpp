// The aura refresh slot: both auras (-1) and one skill from the state it left,
// over the simulated world.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/rules/PlayerUnitSlots.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

// All three ids fall inside the 400 skill records made in SetUp. Only the two auras get flag 0x20
// and a state of their own. The plain skill has state 122 but no flag.
constexpr int32_t kRightAura = 100, kLeftAura = 101, kPlainSkill = 102;
constexpr int16_t kRightState = 120, kLeftState = 121;

class AuraRefresh : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        skills_ = world().MakeSkillRecords(400);
        world().MakeStateRecords(200);
        // States at or above this count of 150 are not used for a restart; the case "the state at
        // the count" expects the host fallback instead.
        world().tables()->skillStateCount = 150;
        for (int32_t id : {kRightAura, kLeftAura, kPlainSkill}) skills_[id].id = id;
        skills_[kRightAura].flags = 0x20;
        skills_[kRightAura].auraState = kRightState;
        skills_[kLeftAura].flags = 0x20;
        skills_[kLeftAura].auraState = kLeftState;
        skills_[kPlainSkill].auraState = 122;
        ran_.clear();
        dead_ = false;
        ran_.reserve(16);
        MRVN_STAND_IN_BRIDGED(
            world(), D2GAME_OffA19A0,
            [this](Unit*, GameInstance*, int32_t skill, int32_t level, int32_t a, int32_t b, int32_t c) {
                ran_.push_back("follow-ups " + std::to_string(skill) + " " + std::to_string(level) + " " +
                               std::to_string(a) + std::to_string(b) + std::to_string(c));
                return 0;
            });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off9F3B0,
                              [this](int32_t skill, GameInstance* game, Unit* unit, int32_t level, int32_t flag) {
                                  EXPECT_EQ(game, world().game());
                                  EXPECT_EQ(unit, unit_);
                                  ran_.push_back("9F3B0 " + std::to_string(skill) + " " + std::to_string(level) + " " +
                                                 std::to_string(flag));
                                  return 0;
                              });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off8E900, [this](Unit* unit, int32_t skill, GameInstance*, int32_t kind) {
            EXPECT_EQ(unit, unit_);
            ran_.push_back("8E900 " + std::to_string(skill) + " " + std::to_string(kind));
            return 0;
        });
        // dead_ decides what the host's death test answers, which lets a case refresh the auras of
        // a dead unit.
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_IsUnitDead, [this](Unit*) { return dead_ ? 1 : 0; });
        unit_ = world().AddPlayer("Alice");
    }
    // Rebuilding the whole fixture gives each table case fresh records, a new player, no timed
    // events and an empty ran_.
    void Fresh() {
        TearDown();
        SetUp();
    }
    // Kind-8 events with +0x14 of -1 and 5, and a kind-3 event with -1.
    void AddEvents() {
        world().AddTimedEvent(unit_, 8, -1);
        world().AddTimedEvent(unit_, 8, 5);
        world().AddTimedEvent(unit_, 8, -1);
        world().AddTimedEvent(unit_, 3, -1);
    }
    // A multiset ignores the order of the event list but still counts the two identical kind-8
    // events with -1.
    std::multiset<std::pair<int16_t, int32_t>> Events() const {
        std::multiset<std::pair<int16_t, int32_t>> events;
        for (const TimedEvent* e = unit_->timedEvents; e != nullptr; e = e->next)
            events.insert({e->kind, e->parameter1});
        return events;
    }
    // Only log lines that start with SetUnitState are kept; rfind at position 0 works as a prefix
    // test.
    std::vector<std::string> StateChanges() {
        std::vector<std::string> changes;
        for (const std::string& line : world().UnitLog(unit_))
            if (line.rfind("SetUnitState", 0) == 0) changes.push_back(line);
        return changes;
    }

    SkillRecord* skills_ = nullptr;
    Unit* unit_ = nullptr;
    bool dead_ = false;
    std::vector<std::string> ran_;
};

TEST_F(AuraRefresh, BothAurasByTheirSides) {
    using EventSet = std::multiset<std::pair<int16_t, int32_t>>;
    const EventSet all = {{8, -1}, {8, 5}, {8, -1}, {3, -1}};
    // Whenever an aura runs, all four events stay. Otherwise the two kind-8 events with -1 are
    // removed, and {8, 5} and {3, -1} remain.
    const EventSet unbound = {{8, 5}, {3, -1}};
    struct Case {
        const char* what;
        int32_t right, left;   // skill ids, 0 for none
        bool dead;
        std::vector<std::string> ran;
        std::vector<std::string> stateChanges;
        EventSet events;
    };
    // The right skill is given with 4 and 2 and runs at level 6, while the left is given with 4
    // and runs at 4. When both sides hold auras, only the right one runs and the left state is
    // switched off.
    const Case cases[] = {
        {"right only", kRightAura, 0, false, {"follow-ups 100 6 100", "9F3B0 100 6 1"}, {}, all},
        {"left only", 0, kLeftAura, false, {"follow-ups 101 4 100", "9F3B0 101 4 1"}, {}, all},
        {"both: the left state is switched off",
         kRightAura,
         kLeftAura,
         false,
         {"follow-ups 100 6 100", "9F3B0 100 6 1"},
         {"SetUnitState 121 0"},
         all},
        {"a plain right skill and an aura on the left",
         kPlainSkill,
         kLeftAura,
         false,
         {"follow-ups 101 4 100", "9F3B0 101 4 1"},
         {},
         all},
        {"a dead unit", kRightAura, kLeftAura, true, {}, {}, unbound},
        {"no aura at all", kPlainSkill, 0, false, {}, {}, unbound},
        {"no skills", 0, 0, false, {}, {}, unbound},
    };
    for (const Case& c : cases) {
        Fresh();
        dead_ = c.dead;
        if (c.right != 0) {
            world().GiveSkill(unit_, c.right, 4, 2);
            D2COMMON_SetRightSkill(unit_, c.right, -1);
        }
        if (c.left != 0) {
            world().GiveSkill(unit_, c.left, 4);
            D2COMMON_SetLeftSkill(unit_, c.left, -1);
        }
        AddEvents();
        // The skill -1 asks for both sides to be refreshed.
        MrvnEdge_RefreshUnitAuraSkills(world().game(), unit_, -1);
        EXPECT_EQ(ran_, c.ran) << c.what;
        EXPECT_EQ(StateChanges(), c.stateChanges) << c.what;
        EXPECT_EQ(Events(), c.events) << c.what;
    }
    // The skill id is asked of the host with the skills source's place.
    Fresh();
    world().GiveSkill(unit_, kRightAura, 1);
    D2COMMON_SetRightSkill(unit_, kRightAura, -1);
    MrvnEdge_RefreshUnitAuraSkills(world().game(), unit_, -1);
    // Exactly one skill id lookup is made. Its second word points to the source path string and
    // its third is the line number given to the host.
    ASSERT_EQ(world().Calls(acc::D2COMMON_GetSkillId).calls().size(), 1u);
    const Words asked = world().Calls(acc::D2COMMON_GetSkillId).last();
    EXPECT_STREQ(reinterpret_cast<const char*>(static_cast<uintptr_t>(asked.at(1))),
                 "..\\Source\\D2Game\\SKILLS\\Skills");
    EXPECT_EQ(asked.at(2), 3259u);
}

TEST_F(AuraRefresh, OneSkillRestartsFromItsStateOrGoesToTheHost) {
    struct Case {
        const char* what;
        std::function<void(StatList* list)> arrange;
        int32_t skill;
        std::vector<std::string> ran;
    };
    // A restart takes its level, 9, from stat 351 on the state's list and passes flag 0, where a
    // refresh of both sides passes 1. The host fallback is called with kind 8.
    const std::vector<std::string> restarted = {"follow-ups 100 9 100", "9F3B0 100 9 0"};
    const std::vector<std::string> toHost = {"8E900 100 8"};
    const Case cases[] = {
        {"the state carries the skill", [](StatList*) {}, kRightAura, restarted},
        {"the unit lacks the state", [this](StatList*) { world().SetState(unit_, kRightState, false); }, kRightAura,
         toHost},
        {"stat 350 names another skill", [this](StatList* l) { world().SetListStat(l, 350, kLeftAura); }, kRightAura,
         toHost},
        {"the unit lacks the skill (its state list is there)", [](StatList*) {}, kLeftAura, {"8E900 101 8"}},
        {"the state at the count", [this](StatList*) { skills_[kRightAura].auraState = 150; }, kRightAura, toHost},
        {"a negative state", [this](StatList*) { skills_[kRightAura].auraState = -1; }, kRightAura, toHost},
        {"a skill without record", [](StatList*) {}, 400, {"8E900 400 8"}},
        {"skill 0", [](StatList*) {}, 0, {}},
        {"skill -2", [](StatList*) {}, -2, {}},
    };
    // Every case starts with the right aura given and both aura states set. The right state's list
    // names the right aura in stat 350 and level 9 in 351; the left list names the left aura,
    // which the unit does not have.
    for (const Case& c : cases) {
        Fresh();
        world().GiveSkill(unit_, kRightAura, 1);
        world().SetState(unit_, kRightState, true);
        world().SetState(unit_, kLeftState, true);
        StatList* list = world().NewStatList(0, kRightState);
        world().Attach(unit_, list);
        world().SetListStat(list, 350, kRightAura);
        world().SetListStat(list, 351, 9);
        StatList* left = world().NewStatList(0, kLeftState);
        world().Attach(unit_, left);
        world().SetListStat(left, 350, kLeftAura);
        // Each arrange step breaks one condition of the restart, or none in the first case.
        c.arrange(list);
        MrvnEdge_RefreshUnitAuraSkills(world().game(), unit_, c.skill);
        EXPECT_EQ(ran_, c.ran) << c.what;
    }
    // Without a game or a unit nothing runs, the host's fallback included.
    MrvnEdge_RefreshUnitAuraSkills(nullptr, unit_, kRightAura);
    MrvnEdge_RefreshUnitAuraSkills(world().game(), nullptr, -1);
    EXPECT_TRUE(ran_.empty());
}

}   // namespace
}   // namespace mrvn
