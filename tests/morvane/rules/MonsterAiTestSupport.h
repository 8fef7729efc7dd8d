// What the monster AI tests share: a world with class, skill and state
// tables, a room, the host functions of the AI rows as recording stand-ins,
// scripted draws of the three random sources and a context per turn.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/core/Random.h"
#include "morvane/rules/MonsterAi.h"
#include "morvane/shared/GameHelpers.h"
#include "tests/morvane/support/ScriptedDraws.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn::testing {

// Every row whose host function the mod can reach.
// clang-format off
#define MRVN_AI_HOST_ROWS(X) \
    X(6) X(7) X(22) X(25) X(32) X(35) X(45) X(47) X(49) X(50) X(51) X(53) X(61) \
    X(71) X(72) X(87) X(89) X(93) X(99) X(114) X(115) X(120) X(133) X(135) X(141)
// clang-format on

using OrderList = std::vector<std::string>;
using Runs = std::vector<std::string>;
class MonsterAiTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        world().MakeMonsterClassRecords(1200);
        world().MakeSkillRecords(400);
        world().MakeStateRecords(200);
        world().MakePetTypeRecords(10);
        room_ = world().AddRoom(1, 5000, 5000, 200, 200);
#define MRVN_AI_HOST_STAND_IN(row)                                                                                   \
    MRVN_STAND_IN(world(), D2GAME_MonsterAiEntry##row, [this](GameInstance*, Unit* monster, MonsterAiContext*) {     \
        hostRuns_.push_back("row " #row " after " + std::to_string(world().Orders(monster).size() - ordersBefore_)); \
    });
        MRVN_AI_HOST_ROWS(MRVN_AI_HOST_STAND_IN)
#undef MRVN_AI_HOST_STAND_IN
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_SeedRandomPercent, [this](uint32_t*, int32_t range) -> int32_t {
            if (rolls_.empty()) {
                ADD_FAILURE() << "an unscripted roll";
                return 0;
            }
            const int32_t roll = rolls_.front();
            rolls_.pop_front();
            return range == 100 ? roll : -1;
        });
    }

    Unit* Monster(int32_t classId, int32_t x = 5100, int32_t y = 5100) {
        Unit* m = world().AddMonster(classId);
        world().Place(m, room_, x, y);
        m->mode = 1;
        return m;
    }
    MonsterClassRecord* Record(Unit* m) { return MonsterDataOf(m)->classRecord; }
    template <uint32_t Offset>
    void SetWord(Unit* m, int32_t value) {
        Record(m)->aiParameters[(Offset - kMonsterAiParametersAt) / 2] = static_cast<uint16_t>(value);
    }
    void SetSkills(Unit* m) {
        for (int k = 0; k < kMonsterSkillSlots; ++k) {
            Record(m)->skills[k] = static_cast<int16_t>(100 + k);
            Record(m)->skillModes[k] = static_cast<uint8_t>(10 + k);
        }
    }
    MonsterAiContext* Context(Unit* m, Unit* target = nullptr, int32_t distance = 0, int32_t reach = 0) {
        auto* context = world().Allocate<MonsterAiContext>(0x40);
        context->control = MonsterDataOf(m)->aiControl;
        context->target = target;
        context->distance = distance;
        context->inReach = reach;
        context->classRecord = Record(m);
        return context;
    }
    Unit* Target(int32_t x = 5120, int32_t y = 5110) {
        Unit* t = world().AddPlayer("Target");
        world().Place(t, room_, x, y);
        return t;
    }
    void SetLife(Unit* m, int32_t percent) {
        world().SetBaseStat(m, 7, 100 * 256);
        world().SetBaseStat(m, 6, percent * 256);
    }

    // The unit's sequence is seeded so that its next draws pass these tests, in order.
    void ScriptUnitDraws(Unit* m, const std::vector<DrawTest>& tests) { testing::ScriptUnitDraws(m, tests); }
    static void ScriptRand(const std::vector<DrawTest>& tests) { testing::ScriptRand(tests); }
    void ScriptRolls(std::vector<int32_t> rolls) { rolls_.assign(rolls.begin(), rolls.end()); }
    bool RollsUsedUp() const { return rolls_.empty(); }

    std::vector<std::string> Orders(Unit* m) { return world().Orders(m); }
    // The monster's orders and host runs of one turn.
    struct Turn {
        OrderList orders;
        Runs hostRuns;
    };
    Turn Run(MonsterAiFunction* function, Unit* m, MonsterAiContext* context) {
        const size_t before = Orders(m).size();
        hostRuns_.clear();
        ordersBefore_ = before;
        function(world().game(), m, context);
        const auto& all = world().Orders(m);
        return {OrderList(all.begin() + static_cast<long>(before), all.end()), hostRuns_};
    }
    static Runs Host(int row, int ordersBefore = 0) {
        return {"row " + std::to_string(row) + " after " + std::to_string(ordersBefore)};
    }
    int32_t Stat(Unit* m, int32_t stat) { return world().StatOf(m, stat); }
    std::string Skill(int slot, const Unit* target) {
        return "UseSkill " + std::to_string(100 + slot) + " " + World::Who(target) + " (0, 0) " +
               std::to_string(10 + slot);
    }

    Room* room_ = nullptr;
    // Each host function run: its row and how many orders the monster had
    // by then, counted from ordersBefore_.
    std::vector<std::string> hostRuns_;
    size_t ordersBefore_ = 0;
    std::deque<int32_t> rolls_;
};

}   // namespace mrvn::testing
