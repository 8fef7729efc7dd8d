// The damage lines of skill descriptions: the number texts, the element
// codes, each table entry's arithmetic over stand-in readers and writers, the
// stack count of the stacking description, the range scaling hook and the
// description calc hook.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/skills/ElementalEnchant.h"
#include "morvane/skills/SkillDescDamage.h"
#include "morvane/skills/SkillDescText.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

// Values of 10000 and up print as whole thousands with a K, and the remainder is dropped (10999
// gives 10K). Every negative tried stays decimal because it is below 10000. A range joins its two
// texts with one '-', so a negative maximum shows a doubled dash.
TEST(SkillDescText, NumbersAndRanges) {
    struct Case {
        int32_t minimum;
        bool range;
        int32_t maximum;
        std::u16string text;
    };
    const Case cases[] = {
        {0, false, 0, u"0"},
        {9999, false, 0, u"9999"},
        {10000, false, 0, u"10K"},
        {10999, false, 0, u"10K"},
        {123456, false, 0, u"123K"},
        {-5, false, 0, u"-5"},
        {-123456, false, 0, u"-123456"},   // below 10000: decimal
        {INT32_MAX, false, 0, u"2147483K"},
        {12, true, 34567, u"12-34K"},
        // The widest range fits the fixed buffer whole.
        {INT32_MIN, true, INT32_MIN, u"-2147483648--2147483648"},
    };
    // A fresh RangeText for each case, so no text carries over. truncated() must stay false even
    // for the 23-character INT32_MIN range.
    for (const Case& c : cases) {
        RangeText text;
        if (c.range)
            AppendRangeText(text, c.minimum, c.maximum);
        else
            AppendNumberText(text, c.minimum);
        EXPECT_EQ(std::u16string(text.text()), c.text) << c.minimum;
        EXPECT_FALSE(text.truncated()) << c.minimum;
    }
}

// Codes 1, 2 and 5 map to 1, 9 and 2, and both 3 and 4 map to 3. Codes 0, 6 and 255 give 6, the
// same as the second argument, so these cases cannot tell a mapped 6 from that argument.
TEST(SkillDescText, ElementCodesAsWriterTypes) {
    const std::map<uint8_t, int32_t> expected = {{0, 6}, {1, 1}, {2, 9}, {3, 3}, {4, 3}, {5, 2}, {6, 6}, {255, 6}};
    for (const auto& [code, type] : expected) EXPECT_EQ(DescDamageType(code, 6), type) << int{code};
}

// Passed as the column argument; the reader and Off30E30 are checked for receiving it unchanged.
constexpr int32_t kSkill = 70;
constexpr int32_t kLevel = 12;
constexpr uint32_t kColumn = 0xC0C0;
// The two writers return distinct values, so an entry's result shows which writer it ended in. An
// entry that writes nothing returns a type instead.
constexpr uint32_t kDamageWritten = 0x77;
constexpr uint32_t kLineWritten = 0x78;

// A unit with damage stats, a counted weapon and enchanted elements; readers
// and writers of the host's client as stand-ins that record what they get.
class SkillDescDamageTest : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // Skill 70 sits in a 400-record table and points at description record 3 of 8. That
        // record's calc 4, minimum calcs 11-13 and maximum calcs 21-23 resolve through descCalcs_.
        skill_ = &world().MakeSkillRecords(400)[kSkill];
        skill_->id = kSkill;
        skill_->descIndex = 3;
        desc_ = &world().MakeSkillDescRecords(8)[3];
        desc_->calc = 4;
        for (int i = 0; i < 3; ++i) {
            desc_->minimumCalcs[i] = 11 + i;
            desc_->maximumCalcs[i] = 21 + i;
            skill_->calcs[i] = 101 + i;
        }
        // Values the Ord10435 lambda returns by calc id. Calc 4 is the description percent 25, and
        // the stacked entry picks 11 + n and 21 + n for n counted stacks.
        descCalcs_ = {{4, 25}, {11, 1}, {12, 2}, {13, 3}, {21, 10}, {22, 20}, {23, 30}};
        // Calcs 101-103 give 50, 40 and 30. Entry 11 adds them to the fire, cold and lightning
        // masteries of 50, 20 and 10.
        world().SetSkillCalc(kSkill, 101, 50);
        world().SetSkillCalc(kSkill, 102, 40);
        world().SetSkillCalc(kSkill, 103, 30);

        unit_ = world().AddPlayer("Alice");
        // Base values behind the hand-worked sums in EachEntrysArithmetic; Bob, added in a later
        // test, gets none of them.
        const std::map<int32_t, int32_t> stats = {{2, 41},   {21, 5},   {22, 20}, {111, 3}, {329, 50},
                                                  {331, 20}, {330, 10}, {48, 20}, {49, 30}, {54, 4},
                                                  {55, 8},   {50, 1},   {51, 50}};
        for (const auto& [stat, value] : stats) world().SetBaseStat(unit_, stat, value);
        // Enchants on top of the unit's own elements.
        Enchant(35, {{48, 10}, {49, 10}});
        Enchant(16, {{48, 5}});
        Enchant(43, {{54, 1}, {55, 1}});
        Enchant(188, {{54, 4}, {55, 4}});
        Enchant(46, {{51, 50}});
        // The sword's own 2-6 is what the weapon check takes off in entries 15 and 16.
        // GetWieldedWeapon hands back this sword for any inventory.
        Unit* sword = world().AddItem("ssd ", 45);
        world().SetBaseStat(sword, 21, 2);
        world().SetBaseStat(sword, 22, 6);
        world().Equip(unit_, sword, 4);
        MRVN_STAND_IN(world(), D2COMMON_GetWieldedWeapon, [sword](Inventory*) { return sword; });
        // Ord11006 returning 1 is the weapon check; the end of EachEntrysArithmetic switches it to
        // 0.
        MRVN_STAND_IN(world(), D2COMMON_Ord11006, [](Unit*) { return 1; });
        MRVN_STAND_IN(world(), D2COMMON_Ord11160, [](Unit*, int32_t) { return 1; });

        // The reader records the type it was given and adds readerMinimum_ and readerMaximum_ to
        // the range. It always reports type 6, so a written type other than 6 comes from the entry
        // itself.
        MRVN_STAND_IN(world(), D2CLIENT_GetSkillDescDamage,
                      [this](Unit*, int32_t* minimum, int32_t* maximum, int32_t* type, int32_t, int32_t, uint32_t,
                             int32_t, int32_t) {
                          typeSeen_ = *type;
                          *minimum += readerMinimum_;
                          *maximum += readerMaximum_;
                          *type = 6;
                          return 0;
                      });
        // Both writers return fixed values, and the line writer also keeps its two texts in
        // texts_.
        MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_WriteSkillDescDamage,
                              [](int32_t, int32_t, int32_t, void*, void*, void*) { return kDamageWritten; });
        MRVN_STAND_IN(world(), D2CLIENT_WriteSkillDescLine,
                      [this](const char16_t* first, const char16_t* second, void*, void*, void*, int32_t, int32_t) {
                          texts_ = {first, second};
                          return static_cast<int32_t>(kLineWritten);
                      });
        MRVN_STAND_IN(world(), D2COMMON_Ord10435, [this](Unit*, int32_t calc, int32_t, int32_t) {
            const auto it = descCalcs_.find(calc);
            return it != descCalcs_.end() ? it->second : 0;
        });
        MRVN_STAND_IN(world(), D2COMMON_Ord10121, [this](Unit*, int32_t, int32_t, int32_t) { return elemental_[0]; });
        MRVN_STAND_IN(world(), D2COMMON_Ord11091, [this](Unit*, int32_t, int32_t, int32_t) { return elemental_[1]; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10567, [this](Unit*, int32_t, int32_t, int32_t) { return ranged_[0]; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10297, [this](Unit*, int32_t, int32_t, int32_t) { return ranged_[1]; });
        // Ord10323 adds +2/+4 to the base range and 15 to the percent; Off2FB50 supplies the bonus
        // 5.
        MRVN_STAND_IN(world(), D2COMMON_Ord10323, [](Unit*, int32_t* minimum, int32_t* maximum, int32_t* percent) {
            *minimum += 2;
            *maximum += 4;
            *percent += 15;
        });
        MRVN_STAND_IN(world(), D2CLIENT_Off2FB50, []() { return 5; });
        // Off30E30 adds 1 to both ends after the percent, then Off2F980 adds 100 to the maximum
        // alone. This turns entry 15's 26-44 into 27-145.
        MRVN_STAND_IN(world(), D2CLIENT_Off30E30, [](Unit*, int32_t* minimum, int32_t* maximum, int32_t, uint32_t) {
            *minimum += 1;
            *maximum += 1;
        });
        MRVN_STAND_IN(world(), D2CLIENT_Off2F980, [](Unit*, int32_t*, int32_t* maximum, int32_t) { *maximum += 100; });
    }

    // Builds a stat list under the given state, fills it and attaches it to unit_, so its stats
    // count as enchanted by that state.
    void Enchant(int32_t state, const std::map<int32_t, int32_t>& stats) {
        StatList* list = world().NewStatList(0, state);
        for (const auto& [stat, value] : stats) world().SetListStat(list, stat, value);
        world().Attach(unit_, list);
    }

    // Runs an entry for unit_, unless another unit is given, with the fixed column, skill and
    // level and the addresses of outs_, and returns the entry's result.
    int32_t Run(SkillDescDamageFunction* entry, Unit* unit = nullptr) {
        return entry(unit != nullptr ? unit : unit_, kColumn, skill_, kLevel, &outs_[0], &outs_[1], &outs_[2]);
    }

    // The damage writer's last values: minimum, maximum, type and the three outputs.
    Words Written() { return world().Calls(acc::D2CLIENT_WriteSkillDescDamage).last(); }
    // Expected writer arguments: the range and type as words, then the addresses of outs_. A match
    // also shows that the entry passed its output pointers on unchanged.
    Words Damage(int32_t minimum, int32_t maximum, int32_t type) {
        return {static_cast<uint32_t>(minimum),
                static_cast<uint32_t>(maximum),
                static_cast<uint32_t>(type),
                ToWord(&outs_[0]),
                ToWord(&outs_[1]),
                ToWord(&outs_[2])};
    }
    // Calls to both writers together; zero means the entry wrote nothing at all.
    size_t Writes() {
        return world().Calls(acc::D2CLIENT_WriteSkillDescDamage).calls().size() +
               world().Calls(acc::D2CLIENT_WriteSkillDescLine).calls().size();
    }

    SkillRecord* skill_ = nullptr;
    SkillDescRecord* desc_ = nullptr;
    Unit* unit_ = nullptr;
    std::map<int32_t, int32_t> descCalcs_;
    // Amounts the reader adds to each end; a test sets one to zero to make that end zero.
    int32_t readerMinimum_ = 7, readerMaximum_ = 9;
    // Stays -1 until the reader runs.
    int32_t typeSeen_ = -1;
    int32_t elemental_[2] = {2660, 5375};   // 10 and 20 whole points
    int32_t ranged_[2] = {868, 1536};       // 3 and 6 whole points
    std::vector<std::u16string> texts_;
    // Only the addresses matter; they reach the damage writer as its last three arguments.
    int outs_[3] = {};
};

TEST_F(SkillDescDamageTest, EnchantAmountsAreCountedOutOfTheOwnElements) {
    // The enchant sums come from the lists attached in SetUp. The own ranges equal the base stats
    // alone, so the enchanted amounts are kept out of them.
    const ElementalRanges lent = ElementalEnchantAmounts(unit_);
    EXPECT_EQ((std::vector<int32_t>{lent.fireMinimum, lent.fireMaximum, lent.coldMinimum, lent.coldMaximum,
                                    lent.lightningMinimum, lent.lightningMaximum}),
              (std::vector<int32_t>{15, 10, 5, 5, 0, 50}));
    const ElementalRanges own = OwnElementalDamage(unit_);
    EXPECT_EQ((std::vector<int32_t>{own.fireMinimum, own.fireMaximum, own.coldMinimum, own.coldMaximum,
                                    own.lightningMinimum, own.lightningMaximum}),
              (std::vector<int32_t>{20, 30, 4, 8, 1, 50}));
    // A null unit gives an all-zero range.
    const ElementalRanges none = OwnElementalDamage(nullptr);
    EXPECT_EQ(none.fireMinimum + none.coldMaximum + none.lightningMaximum, 0);
}

// Each entry's numbers, worked by hand from the fixture: dexterity 41, damage
// 5-20, added 3, the weapon's own 2-6, masteries fire 50 / cold 20 / lightning
// 10, own elements fire 20-30, cold 4-8, lightning 1-50, the reader's 7-9,
// description calc 25, the host's base range +2/+4 and percent +15, bonus 5.
TEST_F(SkillDescDamageTest, EachEntrysArithmetic) {
    // Weight 64, element 5 and a state-60 list holding 5 in stat 200 feed entries 25 and 26 below.
    skill_->sourceDamageWeight = 64;
    skill_->elementType = 5;
    skill_->auraStats[0] = 200;
    skill_->auraState = 60;
    world().SetState(unit_, 60, true);
    StatList* stacks = world().NewStatList(0, 60);
    world().SetListStat(stacks, 200, 5);
    world().Attach(unit_, stacks);

    // 11: reader 7 + fire 20 + 20 x (50 + 50)% + cold 4 + 4 x (40 + 20)% + lightning 1 + 1 x (30 + 10)%
    // + 3 x 10 + 10 x 50% + 10 x 20% + 10 x 10% = 7 + 40 + 6 + 1 + 38; the maximum
    // 9 + 60 + 12 + 70 + (60 + 10 + 4 + 2).
    EXPECT_EQ(Run(&MrvnEdge_DescribeElementalBurstDamage), static_cast<int32_t>(kDamageWritten));
    EXPECT_EQ(Written(), Damage(92, 227, 3));
    // The reader saw type 3 and returned 6, yet the writer got 3, so entry 11 writes its own type
    // rather than the reader's.
    EXPECT_EQ(typeSeen_, 3);
    const Words readerCall = world().Calls(acc::D2CLIENT_GetSkillDescDamage).last();
    // Reader arguments 4 to 8: a percent of 0, then 0, the column unchanged, 128 and 0.
    EXPECT_EQ((Words{readerCall[0], readerCall[4], readerCall[5], readerCall[6], readerCall[7], readerCall[8]}),
              (Words{ToWord(unit_), 0, 0, kColumn, 128, 0}));

    // 15: percent 25 + 15 + 100 + 5 = 145; (5 + 3 + 10 + 2 - 2) x 1.45 = 26,
    // (20 + 3 + 10 + 4 - 6) x 1.45 = 44; the host's adjustments +1/+1, then +100.
    EXPECT_EQ(Run(&MrvnEdge_DescribeWeaponDamage), static_cast<int32_t>(kDamageWritten));
    EXPECT_EQ(Written(), Damage(27, 145, kDescTypePhysical));
    // Off30E30 gets the column as its fifth argument, and the description calc is read as calc 4
    // for skill 70 at level 12.
    EXPECT_EQ(world().Calls(acc::D2CLIENT_Off30E30).last().at(4), kColumn);
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10435).last(), (Words{ToWord(unit_), 4, kSkill, kLevel}));

    // 16: percent 5 + 15 + 100 = 120; 18 x 1.2 = 21 and (20 + 3 + 13 + 4 - 6) x 1.2 = 40;
    // the second range x (100 + 50 + 25)% before the adjustments.
    EXPECT_EQ(Run(&MrvnEdge_DescribeWeaponAndFireDamage), static_cast<int32_t>(kLineWritten));
    // The line writer gets the two ranges as text, then the physical type and a 1 as its last two
    // arguments.
    EXPECT_EQ(texts_, (std::vector<std::u16string>{u"22-141", u"36-70"}));
    EXPECT_EQ(world().Calls(acc::D2CLIENT_WriteSkillDescLine).last().at(5), static_cast<uint32_t>(kDescTypePhysical));
    EXPECT_EQ(world().Calls(acc::D2CLIENT_WriteSkillDescLine).last().at(6), 1u);

    // 25: five stacks count as two: percent 25 x 3, the third calcs (3 and 30).
    EXPECT_EQ(Run(&MrvnEdge_DescribeStackedDamage), static_cast<int32_t>(kDamageWritten));
    // Minimum 7 + 3 = 10 and maximum 9 + 30 = 39; the reader gets the percent 75 as its fifth
    // argument.
    EXPECT_EQ(Written(), Damage(10, 39, 3));
    EXPECT_EQ(world().Calls(acc::D2CLIENT_GetSkillDescDamage).last().at(4), 75u);

    // 26: weight 64 of the elemental 10-20 on top of the reader's; element 5 is type 2.
    EXPECT_EQ(Run(&MrvnEdge_DescribeSourceDamage), static_cast<int32_t>(kDamageWritten));
    // The reader's 7-9 gains 5 and 10, half of the elemental 10-20, and the weight 64 reaches the
    // reader as its eighth argument.
    EXPECT_EQ(Written(), Damage(12, 19, 2));
    EXPECT_EQ(world().Calls(acc::D2CLIENT_GetSkillDescDamage).last().at(7), 64u);

    // 27: the reader's range, and 2660 x 75 / 256 - 5375 x 75 / 256.
    EXPECT_EQ(Run(&MrvnEdge_DescribeWeaponAndElementDamage), static_cast<int32_t>(kLineWritten));
    // Both quotients drop their fraction: 779.3 and 1574.7 give 779 and 1574. The line keeps the
    // reader's type 6.
    EXPECT_EQ(texts_, (std::vector<std::u16string>{u"7-9", u"779-1574"}));
    EXPECT_EQ(world().Calls(acc::D2CLIENT_WriteSkillDescLine).last().at(5), 6u);

    // 28: 3-6 from the host's two ordinals, the reader's range added, its type kept.
    EXPECT_EQ(Run(&MrvnEdge_DescribeSkillRangeDamage), static_cast<int32_t>(kDamageWritten));
    // 7 + 3 = 10 and 9 + 6 = 15; the two checked ordinals get 0 and 1 as their last argument.
    EXPECT_EQ(Written(), Damage(10, 15, 6));
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10567).last(), (Words{ToWord(unit_), kSkill, kLevel, 0}));
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord11091).last(), (Words{ToWord(unit_), kSkill, kLevel, 1}));

    // Without the weapon check its own damage stays in (entry 15: 20 and 50 before the percent).
    MRVN_STAND_IN(world(), D2COMMON_Ord11006, [](Unit*) { return 0; });
    Run(&MrvnEdge_DescribeWeaponDamage);
    // With the check at 0, the sword's 2 and 6 are not taken off. 20-37 is scaled by 145%, then
    // gets +1 and +101, and the type written is 0.
    EXPECT_EQ(Written(), Damage(ScalePercent(20, 100, 145.0) + 1, ScalePercent(37, 100, 145.0) + 101, 0));
    // A source weight of 0 adds nothing elemental.
    skill_->sourceDamageWeight = 0;
    world().ClearCalls();
    Run(&MrvnEdge_DescribeSourceDamage);
    // Only the reader's 7-9 remains, and the elemental ordinal is never asked.
    EXPECT_EQ(Written(), Damage(7, 9, 2));
    EXPECT_TRUE(world().Calls(acc::D2COMMON_Ord10121).calls().empty());
}

// From a unit without stats, with every host value zeroed, each entry gets a range with one end
// zero. It writes nothing and returns a type instead: 6 from the reader, 9 from elements[0] code
// 2, or 2 from element 5.
TEST_F(SkillDescDamageTest, AZeroEndWritesNothing) {
    Unit* bob = world().AddPlayer("Bob");   // no damage stats
    elemental_[0] = elemental_[1] = 0;
    ranged_[0] = ranged_[1] = 0;
    descCalcs_ = {};
    desc_->elements[0] = 2;
    skill_->elementType = 5;
    skill_->sourceDamageWeight = 64;
    struct Case {
        const char* name;
        SkillDescDamageFunction* entry;
        int32_t type;
    };
    const Case cases[] = {
        {"elemental burst", &MrvnEdge_DescribeElementalBurstDamage, 6},
        {"stacked", &MrvnEdge_DescribeStackedDamage, 9},
        {"source", &MrvnEdge_DescribeSourceDamage, 2},
        {"skill range", &MrvnEdge_DescribeSkillRangeDamage, 6},
    };
    // Every entry meets both a zero minimum (0-9) and a zero maximum (7-0). ClearCalls makes the
    // write count apply to one run only.
    for (const Case& c : cases)
        for (const auto& [low, high] : {std::pair{0, 9}, std::pair{7, 0}}) {
            readerMinimum_ = low;
            readerMaximum_ = high;
            world().ClearCalls();
            EXPECT_EQ(Run(c.entry, bob), c.type) << c.name << " " << low << "-" << high;
            EXPECT_EQ(Writes(), 0u) << c.name << " " << low << "-" << high;
        }
}

// Stacks are stat 200 of the state list, counted only while state 60 is on and the stat number is
// set; in these cases the count is held to 0..2. The percent is calc 4 times one plus the count,
// and calcs 11 + count and 21 + count add to the reader's 7-9. Where the percent is not positive,
// the type is elements[count] mapped, and code 7 keeps the reader's 6.
TEST_F(SkillDescDamageTest, StackCountPercentAndType) {
    skill_->auraStats[0] = 200;
    skill_->auraState = 60;
    desc_->elements[0] = 2;
    desc_->elements[1] = 5;
    desc_->elements[2] = 7;   // no mapping: the reader's type
    StatList* stacks = world().NewStatList(0, 60);
    world().Attach(unit_, stacks);
    struct Case {
        const char* name;
        int32_t stacks;
        bool state;
        int16_t stat;
        int32_t descCalc;
        uint32_t percent;
        int32_t minimum, maximum, type;
    };
    const Case cases[] = {
        {"five stacks", 5, true, 200, 25, 75, 10, 39, 3},
        {"one stack", 1, true, 200, 25, 50, 9, 29, 3},
        {"negative stacks", -3, true, 200, 25, 25, 8, 19, 3},
        {"no stat", 2, true, -1, 25, 25, 8, 19, 3},
        {"no state", 2, false, 200, 25, 25, 8, 19, 3},
        {"no percent, no stack", 0, true, 200, 0, 0, 8, 19, 9},
        {"no percent, one stack", 1, true, 200, 0, 0, 9, 29, 2},
        {"negative percent, two stacks", 2, true, 200, -4, static_cast<uint32_t>(-12), 10, 39, 6},
    };
    for (const Case& c : cases) {
        world().SetListStat(stacks, 200, c.stacks);
        world().SetState(unit_, 60, c.state);
        skill_->auraStats[0] = c.stat;
        descCalcs_[4] = c.descCalc;
        EXPECT_EQ(Run(&MrvnEdge_DescribeStackedDamage), static_cast<int32_t>(kDamageWritten)) << c.name;
        EXPECT_EQ(world().Calls(acc::D2CLIENT_GetSkillDescDamage).last().at(4), c.percent) << c.name;
        EXPECT_EQ(Written(), Damage(c.minimum, c.maximum, c.type)) << c.name;
    }
    // The state without its list counts no stack.
    world().Free(stacks);
    world().SetState(unit_, 60, true);
    descCalcs_[4] = 25;
    Run(&MrvnEdge_DescribeStackedDamage);
    EXPECT_EQ(Written(), Damage(8, 19, 3));
}

// With the data tables cell null, entries 15 and 16 return the physical type and entry 25 returns
// 0, with nothing written. A null unit or null skill makes all seven return 0 before the reader is
// called.
TEST_F(SkillDescDamageTest, WithoutDescriptionTableOrValuesNothingIsWritten) {
    *CellTarget<DataTables*>(D2COMMON_DataTables) = nullptr;
    EXPECT_EQ(Run(&MrvnEdge_DescribeWeaponDamage), kDescTypePhysical);
    EXPECT_EQ(Run(&MrvnEdge_DescribeWeaponAndFireDamage), kDescTypePhysical);
    EXPECT_EQ(Run(&MrvnEdge_DescribeStackedDamage), 0);
    EXPECT_EQ(Writes(), 0u);
    for (SkillDescDamageFunction* entry :
         {&MrvnEdge_DescribeElementalBurstDamage, &MrvnEdge_DescribeWeaponDamage, &MrvnEdge_DescribeWeaponAndFireDamage,
          &MrvnEdge_DescribeStackedDamage, &MrvnEdge_DescribeSourceDamage, &MrvnEdge_DescribeWeaponAndElementDamage,
          &MrvnEdge_DescribeSkillRangeDamage}) {
        EXPECT_EQ(entry(nullptr, kColumn, skill_, kLevel, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(entry(unit_, kColumn, nullptr, kLevel, nullptr, nullptr, nullptr), 0);
    }
    EXPECT_EQ(Writes(), 0u);
    EXPECT_TRUE(world().Calls(acc::D2CLIENT_GetSkillDescDamage).calls().empty());
}

// ---- the range scaling hook ---------------------------------------------------------------

class ScaleSkillDamageRangeTest : public testing::WorldTest {
protected:
    // Ord10804 returns ordinal_, but only counts while a state is on: "nothing to add" keeps 7 and
    // changes nothing.
    void SetUp() override {
        WorldTest::SetUp();
        unit_ = world().AddPlayer("Alice");
        MRVN_STAND_IN(world(), D2COMMON_Ord10804,
                      [this](int32_t, Unit*, Unit*, Unit*, int32_t, int32_t) { return ordinal_; });
    }
    Unit* unit_ = nullptr;
    int32_t ordinal_ = 7;
};

// The minimum is scaled by (100 + a + bonus)% and the maximum by (100 + a + b + bonus)%. The bonus
// is d, plus the ordinal while state 78 or 185 is on. So 100-200 with a 10, b 20 and d 5 gives 115
// and 270, and with state 78 the bonus 12 gives 112 and 224. Results truncate toward zero and
// saturate at the int32 limits, and a maximum below the minimum is raised to it.
TEST_F(ScaleSkillDamageRangeTest, ScalesByTheBonusAndPercents) {
    struct Case {
        const char* name;
        int32_t minimum, maximum, a, b, d;
        std::vector<int32_t> states;
        int32_t ordinal;
        int32_t newMinimum, newMaximum;
    };
    const Case cases[] = {
        {"nothing to add", 13, 29, 0, 0, 0, {}, 7, 13, 29},
        {"percents and bonus", 100, 200, 10, 20, 5, {}, 7, 115, 270},
        {"state 78", 100, 200, 0, 0, 5, {78}, 7, 112, 224},
        {"state 185", 100, 200, 0, 0, 5, {185}, 7, 112, 224},
        {"truncated towards zero", -7, 9, 50, 0, 0, {}, 7, -10, 13},
        {"maximum below the minimum", 100, 50, 0, -90, 0, {}, 7, 100, 100},
        {"saturated", INT32_MAX, INT32_MAX, 100, 0, 0, {}, 7, INT32_MAX, INT32_MAX},
        {"saturated low", INT32_MIN, 10, 100, 0, 0, {}, 7, INT32_MIN, 20},
        // (-2^31) x (-3 x 2^31 + 100) is past 64 bits: still the int32 maximum.
        {"past 64 bits", INT32_MIN, 1, INT32_MIN, 0, INT32_MIN, {78}, INT32_MIN, INT32_MAX, INT32_MAX},
    };
    for (const Case& c : cases) {
        for (int32_t state : {78, 185}) world().SetState(unit_, state, false);
        for (int32_t state : c.states) world().SetState(unit_, state, true);
        ordinal_ = c.ordinal;
        int32_t range[2] = {c.minimum, c.maximum};
        // The hook returns 0 every time; only the range changes.
        EXPECT_EQ(ScaleSkillDamageRange(&range[0], &range[1], c.a, c.b, 0x1234, 0x56, c.d, unit_), 0u);
        EXPECT_EQ(range[0], c.newMinimum) << c.name;
        EXPECT_EQ(range[1], c.newMaximum) << c.name;
    }
}

TEST_F(ScaleSkillDamageRangeTest, State78IsAskedBefore185AndTheOrdinalGetsTheValues) {
    world().SetState(unit_, 78, true);
    world().SetState(unit_, 185, true);
    int32_t range[2] = {10, 20};
    ScaleSkillDamageRange(&range[0], &range[1], 0, 0, 0x1234, 0x56, 0, unit_);
    // With state 78 on, 185 is never asked. The ordinal gets 0, the unit twice, the two passed
    // values and 1.
    EXPECT_EQ(world().Calls(acc::D2COMMON_GetUnitState).calls(), (std::vector<Words>{{ToWord(unit_), 78}}));
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10804).calls(),
              (std::vector<Words>{{0, ToWord(unit_), ToWord(unit_), 0x1234, 0x56, 1}}));

    world().ClearCalls();
    world().SetState(unit_, 78, false);
    ScaleSkillDamageRange(&range[0], &range[1], 0, 0, 0x1234, 0x56, 0, unit_);
    // With 78 off, 185 is asked next and, being on, still brings one ordinal call.
    EXPECT_EQ(world().Calls(acc::D2COMMON_GetUnitState).calls(),
              (std::vector<Words>{{ToWord(unit_), 78}, {ToWord(unit_), 185}}));
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10804).calls().size(), 1u);

    // No unit: the bonus is d alone; no addresses: nothing is written.
    world().ClearCalls();
    range[0] = 10, range[1] = 20;
    ScaleSkillDamageRange(&range[0], &range[1], 0, 0, 0, 0, 50, nullptr);
    EXPECT_EQ(range[0], 15);
    EXPECT_EQ(range[1], 30);
    EXPECT_TRUE(world().Calls(acc::D2COMMON_GetUnitState).calls().empty());
    // A null minimum pointer returns 0 and leaves the maximum as it was.
    EXPECT_EQ(ScaleSkillDamageRange(nullptr, &range[1], 0, 0, 0, 0, 50, unit_), 0u);
    EXPECT_EQ(range[1], 30);
}

// ---- the description calc hook -------------------------------------------------------------

TEST_F(SkillDescDamageTest, DescriptionCalcIsAddedToTheValue) {
    // The description calc 25 is added to the value: 100 gives 125.
    EXPECT_EQ(EvalSkillDescCalc(unit_, skill_, kLevel, 100), 125u);
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10435).last(), (Words{ToWord(unit_), 4, kSkill, kLevel}));
    descCalcs_[4] = 10;
    // The sum saturates: INT32_MAX + 10 stays INT32_MAX, and INT32_MIN + 5 - 10 stops at
    // INT32_MIN.
    EXPECT_EQ(EvalSkillDescCalc(unit_, skill_, kLevel, static_cast<uint32_t>(INT32_MAX)),
              static_cast<uint32_t>(INT32_MAX));
    descCalcs_[4] = -10;
    EXPECT_EQ(EvalSkillDescCalc(unit_, skill_, kLevel, 0x80000005u), 0x80000000u);
    // A null skill returns the value untouched.
    EXPECT_EQ(EvalSkillDescCalc(unit_, nullptr, kLevel, 100), 100u);

    // The index is the record's word read unsigned: 0xFFFF is the last of 65,536 records.
    SkillDescRecord* descs = world().MakeSkillDescRecords(0x10000);
    descs[0xFFFF].calc = 4;
    descCalcs_[4] = 3;
    skill_->descIndex = -1;
    EXPECT_EQ(EvalSkillDescCalc(unit_, skill_, kLevel, 100), 103u);

    const size_t before = world().Calls(acc::D2COMMON_Ord10435).calls().size();
    *CellTarget<DataTables*>(D2COMMON_DataTables) = nullptr;
    // A null data tables cell returns the value without asking the ordinal.
    EXPECT_EQ(EvalSkillDescCalc(unit_, skill_, kLevel, 100), 100u);
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10435).calls().size(), before);
}

// The entries and the hooks run every frame a description is drawn.
TEST_F(SkillDescDamageTest, NothingIsAllocatedPerCall) {
    skill_->sourceDamageWeight = 64;
    MRVN_STAND_IN(world(), D2COMMON_Ord10804, [](int32_t, Unit*, Unit*, Unit*, int32_t, int32_t) { return 3; });
    world().SetState(unit_, 78, true);
    SkillDescDamageFunction* const entries[] = {
        &MrvnEdge_DescribeElementalBurstDamage, &MrvnEdge_DescribeWeaponDamage,
        &MrvnEdge_DescribeWeaponAndFireDamage,  &MrvnEdge_DescribeStackedDamage,
        &MrvnEdge_DescribeSourceDamage,         &MrvnEdge_DescribeWeaponAndElementDamage,
        &MrvnEdge_DescribeSkillRangeDamage};
    int32_t range[2] = {10, 20};
    auto runAll = [&] {
        for (SkillDescDamageFunction* entry : entries) Run(entry);
        ScaleSkillDamageRange(&range[0], &range[1], 10, 10, 0, 0, 5, unit_);
        EvalSkillDescCalc(unit_, skill_, kLevel, 100);
    };
    runAll();   // thunks bind on their first call
    world().ClearCalls();
    {
        // Only the second pass is counted, after every call path has already run once.
        testing::AllocationScope scope;
        runAll();
        EXPECT_EQ(scope.count(), 0u);
    }
    // Five entries end in the damage writer and two (16 and 27) in the line writer. With state 78
    // on, the range hook calls Ord10804 once.
    EXPECT_EQ(world().Calls(acc::D2CLIENT_WriteSkillDescDamage).calls().size(), 5u);
    EXPECT_EQ(world().Calls(acc::D2CLIENT_WriteSkillDescLine).calls().size(), 2u);
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10804).calls().size(), 1u);
}

}   // namespace
}   // namespace mrvn
