// Skill bonuses rolled onto new items, with real item seeds: the items draw
// from their own sequence, and each case picks a seed whose draws are the
// ones the case needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/rules/ItemSkillBonuses.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/HeaderTables.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Draws = std::vector<uint32_t>;
using Written = std::vector<std::pair<int32_t, int32_t>>;   // (skill, level)

// Fixed high half of every seed in this file. DrawsFrom, ItemWithSeed and DrawsTaken all pair it
// with the low half, so the scratch monster's draws replay exactly the sequence the rolled item
// will use.
constexpr uint32_t kSeedHigh = 666;
// The bonus -3 as an unsigned word, as the roll takes it; the traces cast it back to int32_t so it
// prints as -3.
constexpr uint32_t kMinusThree = 0xFFFFFFFD;
constexpr uint32_t kItemOwnStatsFlags = 0x40;   // the host's flag of an item's own stats

// Fixture that makes 400 skill records and lets each case steer, through q_, c_ and list_, what
// the host ordinals answer to the roll. A scratch monster replays seed sequences, both to choose
// seeds and to count draws.
class ItemSkillBonuses : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        skills_ = world().MakeSkillRecords(400);
        // Every skill starts at required level 1, so unless a case raises it, no candidate is
        // refused by level.
        RequireLevel(1);
        // Ord10411 hands back the address of the item's own seedLow, so the roll advances the
        // item's seed and DrawsTaken can later measure how far it moved.
        MRVN_STAND_IN(world(), D2COMMON_Ord10411, [](Unit* item) { return &item->seedLow; });
        // The lambdas capture this and read the fields at call time, so a case may change q_, c_
        // or list_ after SetUp and before Roll.
        MRVN_STAND_IN(world(), D2COMMON_Ord10106, [this](Unit*) { return q_; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10718, [this](Unit*) { return c_; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10957, [this](int32_t, Unit*) { return list_; });
        // A separate unit for replaying draws; drawing on it never disturbs the seeds of the items
        // being rolled.
        scratch_ = world().AddMonster(1);
    }
    // The loop bound matches the 400 records made in SetUp. Every skill gets the same requirement,
    // so one call decides every candidate alike.
    void RequireLevel(int16_t level) {
        for (int i = 0; i < 400; ++i) skills_[i].requiredLevel = level;
    }
    // The first `n` draws of a sequence starting at `seed`.
    Draws DrawsFrom(uint32_t seed, int n) {
        // Both halves are reset on each call, so a result never depends on earlier calls:
        // DrawsFrom(s, 4) always gives the same four words for seed s.
        scratch_->seedLow = seed;
        scratch_->seedHigh = kSeedHigh;
        Draws draws;
        for (int i = 0; i < n; ++i) draws.push_back(NextUnitRandom(scratch_));
        return draws;
    }
    // The first seed whose first `n` draws satisfy `want`.
    uint32_t SeedWhere(int n, const std::function<bool(const Draws&)>& want) {
        for (uint32_t seed = 1; seed < 2000000; ++seed)
            if (want(DrawsFrom(seed, n))) return seed;
        ADD_FAILURE() << "no seed found";
        return 0;
    }
    Unit* ItemWithSeed(int32_t itemType, uint32_t seed) {
        Unit* item = world().AddItem("xyz ", itemType);
        item->seedLow = seed;
        item->seedHigh = kSeedHigh;
        return item;
    }
    // How many draws the item's sequence has moved on since `seed`.
    int DrawsTaken(uint32_t seed, const Unit* item) {
        scratch_->seedLow = seed;
        scratch_->seedHigh = kSeedHigh;
        for (int n = 0; n < 64; ++n) {
            if (scratch_->seedLow == item->seedLow && scratch_->seedHigh == item->seedHigh) return n;
            NextUnitRandom(scratch_);
        }
        return -1;
    }
    // Rolls the item and gives what was written as stat 107, in order.
    Written Roll(Unit* item, int32_t level, uint32_t bonus) {
        // Clears earlier recordings, so only this roll's stat writes are collected.
        world().ClearCalls();
        ::RollItemSkillBonuses(item, level, 0xDEAD, bonus);
        Written written;
        // Every recorded SetStatListStat call must write the single-skill stat. Word 3 is taken as
        // the skill and word 2 as its level, giving the (skill, level) order of Written.
        for (const auto& call : world().Calls(acc::D2COMMON_SetStatListStat).calls()) {
            EXPECT_EQ(call[1], static_cast<uint32_t>(kStatSingleSkill));
            written.push_back({static_cast<int32_t>(call[3]), static_cast<int32_t>(call[2])});
        }
        return written;
    }

    // Indexed by skill id; cases raise or lower requiredLevel of single entries through it.
    SkillRecord* skills_ = nullptr;
    Unit* scratch_ = nullptr;
    // What the three ordinals answer: q_ for Ord10106, c_ for Ord10718, and list_, the class-skill
    // list index, for Ord10957.
    int32_t q_ = 2, c_ = 0, list_ = 0;
};

// Half-open range: low is included and high is not, matching the count bands, such as 10 to 49 for
// one skill.
bool InRange(uint32_t value, uint32_t low, uint32_t high) { return value >= low && value < high; }

// With bonus 0 the bands read: below 10 no skill, 10 to 49 one, 50 to 79 two, and 80 and up three.
// The bonus raises the roll, so 45 with 5 gives two and 75 with 5 gives three. Yet 5 with bonus 3
// still gives one, and 1 with bonus -3 gives three.
TEST_F(ItemSkillBonuses, CountByTheRollAndTheBonus) {
    c_ = 100, q_ = 1;   // no level draws: only the count and the candidates draw
    struct Case {
        uint32_t roll;   // the first draw modulo 100
        uint32_t bonus;
        int count;
    };
    const Case cases[] = {{5, 0, 0},  {5, 3, 1},  {9, 0, 0},   {10, 0, 1},           {49, 0, 1},
                          {50, 0, 2}, {79, 0, 2}, {80, 0, 3},  {99, 0, 3},           {45, 5, 2},
                          {75, 5, 3}, {20, 6, 1}, {0, 100, 3}, {20, kMinusThree, 1}, {1, kMinusThree, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "roll " << c.roll << " bonus " << static_cast<int32_t>(c.bonus));
        // Three distinct candidates after the count, so that no slot is refused.
        const uint32_t seed = SeedWhere(4, [&](const Draws& d) {
            // Picks are taken modulo 30, the length of class-skill list 0 that list_ selects by
            // default. Three distinct indices keep any slot from drawing a skill already chosen.
            const std::set<uint32_t> picks{d[1] % 30, d[2] % 30, d[3] % 30};
            return d[0] % 100 == c.roll && picks.size() == 3;
        });
        Unit* item = ItemWithSeed(28, seed);
        const Written written = Roll(item, 60, c.bonus);
        EXPECT_EQ(written.size(), static_cast<size_t>(c.count));
        // One count draw plus one candidate draw per slot, with no level draws since c_ 100 with
        // q_ 1 skips them; a count of 3 moves the sequence on by 4.
        EXPECT_EQ(DrawsTaken(seed, item), 1 + c.count);
        EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10957).calls().size(), c.count == 0 ? 0u : 1u)
            << "no skills: the list is not asked";
    }
}

TEST_F(ItemSkillBonuses, ALevelOneItemOfOrdinal10106OneGetsNothing) {
    // A roll of 80 or more would give three slots, so an empty result here can only come from the
    // item level and ordinal rule, not from the count.
    const uint32_t seed = SeedWhere(1, [](const Draws& d) { return d[0] % 100 >= 80; });
    struct Case {
        int32_t level, q;
        bool rolls;
    };
    // Only item level 1 together with Ord10106 answering 1 gives nothing; raising either one lets
    // the item roll.
    for (const Case& c : {Case{1, 1, false}, Case{1, 2, true}, Case{2, 1, true}}) {
        SCOPED_TRACE(::testing::Message() << "level " << c.level << " ordinal 10106 " << c.q);
        q_ = c.q;
        Unit* item = ItemWithSeed(28, seed);
        EXPECT_EQ(Roll(item, c.level, 0).empty(), !c.rolls);
        if (!c.rolls) {
            // Zero draws: the refusal comes before even the count is drawn, so the item's seed is
            // untouched.
            EXPECT_EQ(DrawsTaken(seed, item), 0);
        }
    }
}

TEST_F(ItemSkillBonuses, RequiredLevelPlusSevenMustNotPassTheItemLevel) {
    // A roll of 10 to 49 gives exactly one slot; the default q_ 2 and c_ 0 keep the level draw.
    const uint32_t seed = SeedWhere(1, [](const Draws& d) { return InRange(d[0] % 100, 10, 50); });   // one skill
    struct Case {
        int32_t level;
        int16_t required;
        bool allowed;
    };
    // At item level 20, required 13 plus 7 is 20 and is allowed, while 14 plus 7 is 21 and is
    // refused. At item level 1, required 1 is still allowed but 2 is not, and level 8 allows 1.
    const Case cases[] = {{20, 14, false}, {20, 13, true}, {20, 1, true}, {1, 1, true}, {1, 2, false}, {8, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "item level " << c.level << " required " << c.required);
        RequireLevel(c.required);
        // A fresh item with the same seed in each case, so every case starts from the same draws.
        Unit* item = ItemWithSeed(28, seed);
        EXPECT_EQ(Roll(item, c.level, 0).size(), c.allowed ? 1u : 0u);
        // The count, one draw or four refused ones, then the level.
        EXPECT_EQ(DrawsTaken(seed, item), 1 + (c.allowed ? 1 : 4) + 1);
    }
}

// One allowed skill in a list whose other skills need level 99: refusals
// leave slots empty, and every slot still draws its level.
TEST_F(ItemSkillBonuses, RefusedCandidatesLeaveTheSlotEmpty) {
    struct Case {
        const char* what;
        int32_t list;
        int32_t allowed;   // the one skill of the list allowed by level, -1 for none
        int32_t itemType;
        int count;
        Written written;
        // Expected draws: the count, then for each slot its candidate draws (one when accepted,
        // four when refused) and one level draw.
        int draws;
    };
    // For "a chosen skill is not chosen again", three slots take 1 + (1 + 1) + (4 + 1) + (4 + 1) =
    // 13 draws. The first slot takes 73, and the later slots find only 73 again or skills needing
    // level 99.
    const Case cases[] = {
        {"skill 73 on type 26", 7, 73, 26, 1, {{73, 1}}, 1 + 1 + 1},
        {"skill 73 on type 25 is refused", 7, 73, 25, 1, {}, 1 + 4 + 1},
        {"skill 116 on type 26", 3, 116, 26, 1, {{116, 1}}, 1 + 1 + 1},
        {"skill 116 on type 24 is refused", 3, 116, 24, 1, {}, 1 + 4 + 1},
        {"a chosen skill is not chosen again", 7, 73, 26, 3, {{73, 1}}, 1 + (1 + 1) + (4 + 1) + (4 + 1)},
        {"every candidate refused: nothing written", 7, -1, 26, 2, {}, 1 + (4 + 1) + (4 + 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every skill needs level 99, so at item level 60 only the case's allowed skill can be
        // accepted.
        RequireLevel(99);
        const auto list = ClassSkillList(c.list);
        uint32_t index = 0;
        if (c.allowed >= 0) {
            // Lowered to 1 so that only this skill passes. c.allowed must be an entry of the list
            // for the index search below to stop.
            skills_[c.allowed].requiredLevel = 1;
            while (list[index] != c.allowed) ++index;
        }
        // Ord10957 then answers this list for the roll.
        list_ = c.list;
        // The first candidate drawn is the allowed skill; its level is 1 (below 40 of 100).
        // With three slots the second slot's first draw is that skill again.
        const uint32_t seed = SeedWhere(4, [&](const Draws& d) {
            const uint32_t roll = d[0] % 100;
            // The same bands as in the count test: one slot for 10 to 49, two for 50 to 79, and
            // three from 80.
            const bool count = c.count == 1 ? InRange(roll, 10, 50) : c.count == 2 ? InRange(roll, 50, 80) : roll >= 80;
            return count && d[1] % list.size() == index && d[2] % 100 < 40 &&
                   (c.count != 3 || d[3] % list.size() == index);
        });
        // Types 25 and 24 refuse skills 73 and 116 that type 26 accepts, with the same seed and
        // draws otherwise.
        Unit* item = ItemWithSeed(c.itemType, seed);
        EXPECT_EQ(Roll(item, 60, 0), c.written);
        EXPECT_EQ(DrawsTaken(seed, item), c.draws);
        // When nothing is written, no stat list is made either.
        if (c.written.empty()) {
            EXPECT_TRUE(world().Calls(acc::D2COMMON_AllocStatList).calls().empty()) << "no list made";
        }
    }
}

// Type 32 draws its candidate over list 0 and list 7 joined, type 31 over list 0 alone.
TEST_F(ItemSkillBonuses, ListSevenIsAppendedForType32) {
    const auto own = ClassSkillList(0), seven = ClassSkillList(7);
    const uint32_t all = static_cast<uint32_t>(own.size() + seven.size());
    // A candidate index of 30 or more lands past list 0 in the joined list: index 33 with a list 0
    // of 30 entries picks seven[3].
    const uint32_t seed = SeedWhere(2, [&](const Draws& d) { return InRange(d[0] % 100, 10, 50) && d[1] % all >= 30; });
    const uint32_t draw = DrawsFrom(seed, 2)[1];
    // No level draw, so each written level is 1 and the two draws are all the roll takes.
    c_ = 100, q_ = 1;
    EXPECT_EQ(Roll(ItemWithSeed(32, seed), 60, 0), (Written{{seven[draw % all - own.size()], 1}}));
    // The same second draw, taken modulo list 0's length, picks from list 0.
    EXPECT_EQ(Roll(ItemWithSeed(31, seed), 60, 0), (Written{{own[draw % own.size()], 1}}));
}

// The level is 1 for a raw draw below 40, 2 from 40 to 74 and 3 from 75, after half the bonus is
// added. The modulus is 90 plus the tier, which is the item level divided by 3 and at most 10.
TEST_F(ItemSkillBonuses, LevelByTheDrawTierAndHalfTheBonus) {
    struct Case {
        const char* what;
        int32_t itemLevel;
        uint32_t bonus;
        int32_t c, q;
        uint32_t raw;        // the level draw modulo (tier + 90)
        uint32_t otherMod;   // a modulus a wrong tier would use: the draw is below 40 there
        int32_t level;
        bool drawn;
    };
    // Level 12 gives tier 4 and modulus 94, and that case also needs the draw below 40 modulo 100,
    // so using tier 10 would give level 1 instead of 3. Level 45 gives 15, capped to 10 and
    // modulus 100, checked against 105.
    const Case cases[] = {
        {"39 gives 1", 60, 0, 0, 0, 39, 0, 1, true},
        {"40 gives 2", 60, 0, 0, 0, 40, 0, 2, true},
        {"74 gives 2", 60, 0, 0, 0, 74, 0, 2, true},
        {"75 gives 3", 60, 0, 0, 0, 75, 0, 3, true},
        {"half the bonus is added: 36 + 3", 60, 6, 0, 0, 36, 0, 1, true},
        {"half the bonus is added: 37 + 3", 60, 6, 0, 0, 37, 0, 2, true},
        {"half of -3 is -1 (towards zero)", 60, kMinusThree, 0, 0, 41, 0, 2, true},
        {"level 12: tier 4, modulo 94", 12, 0, 0, 0, 80, 100, 3, true},
        {"level 45: tier 10 at most, modulo 100", 45, 0, 0, 0, 80, 105, 3, true},
        {"c 100 and q 1: level 1, nothing drawn", 60, 0, 100, 1, 80, 0, 1, false},
        {"c 99 and q 1: drawn", 60, 0, 99, 1, 80, 0, 3, true},
        {"c 100 and q 2: drawn", 60, 0, 100, 2, 80, 0, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c_ = c.c, q_ = c.q;
        // For item level 60: 60 / 3 is 20, capped to 10, so the level draw is taken modulo 100.
        const uint32_t tierMod = static_cast<uint32_t>(std::min(c.itemLevel / 3, 10) + 90);
        const uint32_t seed = SeedWhere(3, [&](const Draws& d) {
            // The first draw plus the bonus must give one slot; d[1] is the candidate and d[2] the
            // level draw. The -3 case sums as unsigned words here too.
            return InRange(d[0] % 100 + c.bonus, 10, 50) && d[2] % tierMod == c.raw &&
                   (c.otherMod == 0 || d[2] % c.otherMod < 40);
        });
        Unit* item = ItemWithSeed(28, seed);
        const Written written = Roll(item, c.itemLevel, c.bonus);
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0].second, c.level);
        // Three draws when the level is drawn, two when c_ 100 with q_ 1 fixes it at 1.
        EXPECT_EQ(DrawsTaken(seed, item), c.drawn ? 3 : 2);
    }
}

TEST_F(ItemSkillBonuses, TheItemsListOfFlags40IsUsedOrMade) {
    c_ = 100, q_ = 1;
    // Three slots with distinct candidates, so three stats go into the one list.
    const uint32_t seed = SeedWhere(4, [](const Draws& d) {
        return d[0] % 100 >= 80 && std::set<uint32_t>{d[1] % 30, d[2] % 30, d[3] % 30}.size() == 3;
    });
    // None yet: one list is made from the item's pool, for the item, and attached to it.
    Unit* item = ItemWithSeed(28, seed);
    const Written written = Roll(item, 60, 0);
    ASSERT_EQ(written.size(), 3u);
    const auto& made = world().Calls(acc::D2COMMON_AllocStatList).calls();
    ASSERT_EQ(made.size(), 1u);
    // The list is allocated from the item's memory pool with the own-stats flags and the item's
    // unit id.
    EXPECT_EQ(made[0], (std::vector<uint32_t>{ToWord(item->memoryPool), kItemOwnStatsFlags, 0, 4,
                                              static_cast<uint32_t>(item->unitId)}));
    // The made list must be found attached to the item afterwards.
    StatList* list = D2COMMON_GetStatListByFlags(item, kItemOwnStatsFlags);
    ASSERT_NE(list, nullptr);
    for (auto [skill, level] : written) EXPECT_EQ(world().ListStat(list, kStatSingleSkill, skill), level);

    // One there already: it takes the stats.
    Unit* other = ItemWithSeed(28, seed);
    // Made beforehand with the same flags and owner, and attached so the roll finds it.
    StatList* existing = world().NewStatList(kItemOwnStatsFlags, 0, 0, 4, other->unitId);
    world().Attach(other, existing);
    // The same seed as the first item, hence the same three skills and levels.
    EXPECT_EQ(Roll(other, 60, 0), written);
    // Roll cleared the recordings first, so this means this roll allocated nothing.
    EXPECT_TRUE(world().Calls(acc::D2COMMON_AllocStatList).calls().empty());
    for (auto [skill, level] : written) EXPECT_EQ(world().ListStat(existing, kStatSingleSkill, skill), level);
}

TEST_F(ItemSkillBonuses, AListIndexOutsideTheTableRollsNothing) {
    const uint32_t seed = SeedWhere(1, [](const Draws& d) { return d[0] % 100 >= 80; });
    // An index past the table's end, a negative one and one far beyond it all end the roll after
    // the count draw.
    for (int32_t index : {9, -1, 1000}) {
        SCOPED_TRACE(::testing::Message() << "list " << index);
        list_ = index;
        Unit* item = ItemWithSeed(28, seed);
        EXPECT_TRUE(Roll(item, 60, 0).empty());
        EXPECT_EQ(DrawsTaken(seed, item), 1) << "the count was drawn before the list was asked";
        EXPECT_TRUE(world().Calls(acc::D2COMMON_AllocStatList).calls().empty());
    }
    // The default entry rolls with bonus 0: the item in ebx, the level in eax.
    list_ = 0;
    // A first roll of 5 with bonus 0 gives no slots, so only the count is drawn.
    const uint32_t low = SeedWhere(2, [](const Draws& d) { return d[0] % 100 == 5; });
    Unit* item = ItemWithSeed(28, low);
    // The default entry is called directly rather than through Roll, so earlier recordings are
    // cleared here.
    world().ClearCalls();
    EXPECT_EQ(::RollItemSkillBonusesDefault(60, item, 0), 0u);
    EXPECT_TRUE(world().Calls(acc::D2COMMON_SetStatListStat).calls().empty()) << "a roll of 5 with bonus 0";
    EXPECT_EQ(DrawsTaken(low, item), 1);
}

}   // namespace
}   // namespace mrvn
