// Item-property function 25 on the simulated world: the skill drawn by the
// item's seed, the scaled value and the level by required level, and the two
// stats handed to the host's property routine.
#include <gtest/gtest.h>

#include <vector>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/records/CubeRecipes.h"
#include "morvane/binding/records/DataTables.h"
#include "morvane/rules/RandomSkillProperty.h"
#include "morvane/shared/HeaderTables.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

constexpr uint32_t kA = 0xA1, kB = 0xB2, kC = 0xC3, kD = 0xD4;

// A seed whose next draw modulo n is r (high word 0: the new low word is low * 0x6AC690C5).
uint32_t SeedFor(uint32_t n, uint32_t r) {
    for (uint32_t low = 1;; ++low)
        if (static_cast<uint32_t>(low * 0x6AC690C5ull) % n == r) return low;
}

class RandomSkillProperties : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        MRVN_STAND_IN(world(), D2COMMON_Ord10411, [](Unit* item) { return &item->seedLow; });
        host_ = &MRVN_STAND_IN_BRIDGED(world(), D2COMMON_ApplyItemPropertyStat,
                                       [](uint32_t, uint32_t, uint32_t, uint32_t, uint32_t stat, uint32_t, uint32_t,
                                          uint32_t, uint32_t) { return 0x1000 + stat; });
        skills_ = world().MakeSkillRecords(400);
        property_ = world().Allocate<ItemProperty>(16);
        property_->id = 97;
        property_->parameter = 2;
    }
    // The item whose draw picks position `position` of list 8.
    Unit* ItemDrawing(uint32_t position) {
        Unit* item = world().AddItem("amu ", 12);
        item->seedLow = SeedFor(20, position);
        item->seedHigh = 0;
        return item;
    }
    int32_t Call(Unit* item, ItemProperty* property) {
        return RandomSkillProperty(0xF1, kA, item, property, kB, 0x54, 0x55, 0x56, kC, kD, 0x59);
    }
    // The host's routine gets (property in eax; a, item, b, stat, parameter, value, c, d).
    Words Stat(Unit* item, uint32_t stat, uint32_t parameter, int32_t value) {
        return {ToWord(property_), kA, ToWord(item), kB, stat, parameter, static_cast<uint32_t>(value), kC, kD};
    }

    testing::StandIn* host_ = nullptr;
    SkillRecord* skills_ = nullptr;
    ItemProperty* property_ = nullptr;
};

TEST_F(RandomSkillProperties, TheLevelFallsBySixRequiredLevelsAndTheValueScalesWhenAsked) {
    struct Case {
        int required;
        int32_t scale;   // the record's +0x190
        int32_t minimum, maximum;
        int32_t value, level;
    };
    const Case cases[] = {
        {18, 1, 10, 5, 6, 3},                            // 10 * 67 / 100 = 6.7
        {1, 0, 10, 5, 10, 5},    {0, 0, 10, 5, 10, 6},   // raised by one
        {11, -4, 10, 5, 10, 5},  {12, 0, 10, 5, 10, 4},    {30, 7, 100, 20, 67, 16},
        {60, 0, 10, 20, 10, 11}, {18, 0, 10, 1, 10, 1},      // -1 held to 1, not 63
        {60, 0, 10, 5, 10, 1},                               // -4 held to 1
        {1, 0, 10, 70, 10, 63},                              // not wrapped to 6
        {0, 0, 10, 63, 10, 63},  {30, 1, -10, 20, -6, 16},   // truncated toward zero
    };
    const int32_t skill = ClassSkillList(8)[3];   // 55
    for (const Case& c : cases) {
        SCOPED_TRACE(c.required);
        SCOPED_TRACE(c.maximum);
        skills_[skill].requiredLevel = static_cast<int16_t>(c.required);
        skills_[skill].bonusScaleSwitch = c.scale;
        property_->minimum = c.minimum;
        property_->maximum = c.maximum;
        Unit* item = ItemDrawing(3);
        host_->clear();
        EXPECT_EQ(Call(item, property_), 0x1000 + 107);
        EXPECT_EQ(host_->calls(),
                  (std::vector<Words>{Stat(item, 107, skill, 2), Stat(item, 200, skill * 64 + c.level, c.value)}));
    }
}

TEST_F(RandomSkillProperties, TheSkillComesFromListEightByTheItemsOwnSeed) {
    property_->minimum = 4;
    property_->maximum = 9;
    struct Case {
        uint32_t position;
        int32_t skill;
    };
    for (const Case& c : {Case{0, 39}, Case{5, 369}, Case{17, 383}, Case{19, 376}}) {
        SCOPED_TRACE(c.skill);
        Unit* item = ItemDrawing(c.position);
        const uint32_t seed = item->seedLow;
        host_->clear();
        Call(item, property_);
        EXPECT_EQ(host_->calls().at(0), Stat(item, 107, c.skill, 2));
        EXPECT_EQ(item->seedLow, static_cast<uint32_t>(seed * 0x6AC690C5ull)) << "one draw";
    }
}

TEST_F(RandomSkillProperties, ASkillWithoutARecordKeepsTheMinimumAndMaximum) {
    world().MakeSkillRecords(40);   // 45 has no record now
    property_->minimum = 10;
    property_->maximum = 5;
    Unit* item = ItemDrawing(1);
    EXPECT_EQ(Call(item, property_), 0x1000 + 107);
    EXPECT_EQ(host_->calls(), (std::vector<Words>{Stat(item, 107, 45, 2), Stat(item, 200, 45 * 64 + 5, 10)}));
}

TEST_F(RandomSkillProperties, ANullPropertyGivesNothingAndDrawsNothing) {
    Unit* item = ItemDrawing(4);
    const uint32_t seed = item->seedLow;
    EXPECT_EQ(Call(item, nullptr), 0);
    EXPECT_TRUE(host_->calls().empty());
    EXPECT_EQ(item->seedLow, seed);
}

}   // namespace
}   // namespace mrvn
