// Skill states on targets.
#include <gtest/gtest.h>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/functions/SkillStates.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;

class ResistHalving : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        MRVN_STAND_IN(world(), D2COMMON_Ord11104, [this](Unit*) { return marked_; });
    }
    int32_t marked_ = 0;
};

TEST_F(ResistHalving, NegativeValuesAgainstFullyResistingMonstersOnly) {
    struct Case {
        const char* what;
        int32_t value, stat, resistance;
        bool player;
        int32_t marked;
        int32_t expected;
    };
    const Case cases[] = {
        {"cold -40 against 100", -40, 43, 100, false, 0, -20},
        {"fire -41 against 150", -41, 39, 150, false, 0, -20},   // signed division towards zero
        {"0 stays 0", 0, 43, 100, false, 0, 0},
        {"positive", 40, 43, 100, false, 0, 40},
        {"resistance 99", -40, 43, 99, false, 0, -40},
        {"player", -40, 43, 100, true, 0, -40},
        {"marked by the host", -40, 43, 100, false, 1, -40},
        {"stat 36", -40, 36, 100, false, 0, -20},
        {"stat 37", -40, 37, 100, false, 0, -20},
        {"stat 41", -40, 41, 100, false, 0, -20},
        {"stat 45", -40, 45, 100, false, 0, -20},
        {"stat 38 is not one of them", -40, 38, 100, false, 0, -40},
        {"stat 44 is not one of them", -40, 44, 100, false, 0, -40},
        {"most negative", INT32_MIN, 43, 100, false, 0, INT32_MIN / 2},
    };
    for (const Case& c : cases) {
        Unit* target = c.player ? world().AddPlayer("Alice") : world().AddMonster(7);
        world().SetBaseStat(target, c.stat, c.resistance);
        marked_ = c.marked;
        EXPECT_EQ(HalveNegativeResistHook(c.value, c.stat, target), c.expected) << c.what;
        EXPECT_EQ(static_cast<int32_t>(::HalveNegativeResistHook(static_cast<uint32_t>(c.value),
                                                                  static_cast<uint32_t>(c.stat), ToWord(target))),
                  c.expected)
            << c.what;
    }
    EXPECT_EQ(HalveNegativeResistHook(-40, 43, nullptr), -40);
}

}  // namespace
}  // namespace mrvn
