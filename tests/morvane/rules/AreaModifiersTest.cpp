// The area-modifier tables and the level side: bounded appends and clamped
// counts, and table C's kinds 0 to 4 applied to a level's monster region.
#include "morvane/rules/AreaModifiers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

// A comparable copy of one table entry, so a whole table can be checked with a single EXPECT_EQ.
struct Entry {
    uint16_t parameter, kind;
    int32_t value;
    bool operator==(const Entry&) const = default;
};

// Copies whatever AreaModifierEntries exposes for the table, which is only as many entries as the
// clamped count allows.
std::vector<Entry> EntriesOf(GameInstance* game, AreaModifierTable table) {
    std::vector<Entry> out;
    for (const AreaModifier& e : AreaModifierEntries(game, table)) out.push_back({e.parameter, e.kind, e.value});
    return out;
}

// Each test gets 200 level records, the world's game and the monster region of level 150.
class AreaModifiersTest : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // Level records up to 200, so levels 150 and 151 have records while 250 lies past the
        // table.
        world().MakeLevelRecords(200);
        game_ = world().game();
        region_ = world().MonsterRegionOf(150);
    }
    // Resets table C's count to 0 and rebuilds the table through AppendAreaModifier, failing the
    // test if any append is refused.
    void TableC(const std::vector<Entry>& entries) {
        game_->modifierCountC = 0;
        for (const Entry& e : entries)
            ASSERT_TRUE(AppendAreaModifier(game_, AreaModifierTable::C, e.parameter, e.kind, e.value));
    }

    GameInstance* game_ = nullptr;
    MonsterRegion* region_ = nullptr;
};

TEST_F(AreaModifiersTest, KindsZeroToTwoAndFourScaleTheRegion) {
    struct Case {
        const char* name;
        uint16_t kind;
        int32_t value;
        int32_t startDensity;
        int32_t density, levelA, levelB;   // expected; the levels start at 12, 30
        uint8_t groupMin, groupMax;        // expected; the region starts at 4, 6
        float factor;                      // expected; the game starts at 2
    };
    // Kind 0 at 50 multiplies the density by 1.5 (40 to 60) and sets the factor to 1.5 whatever it
    // was; kind 1 sets both level fields to the second plus the value (30 + 7 = 37); kind 2 scales
    // the group bytes by 1.5 (4 to 6, 6 to 9) up to 255; kind 4 at 50 halves the density, both
    // group bytes and the factor.
    const Case cases[] = {
        {"kind 0 at 50", 0, 50, 40, 60, 12, 30, 4, 6, 1.5f},
        {"kind 1 adds to the second level field", 1, 7, 40, 40, 37, 37, 4, 6, 2.0f},
        {"kind 2 at 50", 2, 50, 40, 40, 12, 30, 6, 9, 2.0f},
        {"kind 2 saturates the group bytes", 2, 10000, 40, 40, 12, 30, 255, 255, 2.0f},
        {"kind 4 at 50 halves", 4, 50, 40, 20, 12, 30, 2, 3, 1.0f},
        {"kind 4 at 0 empties", 4, 0, 40, 0, 12, 30, 0, 0, 0.0f},
        {"kind 5 leaves the level alone", 5, 1, 40, 40, 12, 30, 4, 6, 2.0f},
        {"kind 10 too", 10, 150, 40, 40, 12, 30, 4, 6, 2.0f},
        {"a negative density stays negative", 0, 50, -40, -60, 12, 30, 4, 6, 1.5f},
        // A stored negative value is read unsigned (4,294,967,295): the results saturate.
        {"negative kind 0", 0, -1, 60, INT32_MAX, 12, 30, 4, 6, 1.0f + 4294967295.0f / 100.0f},
        {"negative kind 0 on a negative density", 0, -1, -60, INT32_MIN, 12, 30, 4, 6, 1.0f + 4294967295.0f / 100.0f},
        {"negative kind 1", 1, -5, 40, 40, INT32_MAX, INT32_MAX, 4, 6, 2.0f},
        {"negative kind 2", 2, -1, 40, 40, 12, 30, 255, 255, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the same region and factor, because the previous case changed
        // them.
        region_->density = c.startDensity;
        region_->monsterLevelA = 12;
        region_->monsterLevelB = 30;
        region_->groupMinimum = 4;
        region_->groupMaximum = 6;
        game_->densityFactor = 2.0f;
        // A single entry per case, so the effects of earlier cases do not add up.
        TableC({{0, c.kind, c.value}});
        ApplyAreaModifiers(game_, 150, false);
        EXPECT_EQ(region_->density, c.density);
        EXPECT_EQ(region_->monsterLevelA, c.levelA);
        EXPECT_EQ(region_->monsterLevelB, c.levelB);
        EXPECT_EQ(region_->groupMinimum, c.groupMin);
        EXPECT_EQ(region_->groupMaximum, c.groupMax);
        EXPECT_FLOAT_EQ(game_->densityFactor, c.factor);
        EXPECT_EQ(game_->modifierCountA, 0) << "nothing stored without the flag";
    }
}

// Table C's entries all apply in turn, while a missing level record, level 0 or a null game leave
// the region untouched.
TEST_F(AreaModifiersTest, EntriesApplyInTableOrderAndNothingWithoutRecordOrRegion) {
    region_->density = 40;
    TableC({{0, 0, 50}, {0, 4, 50}, {0, 0, 100}});
    ApplyAreaModifiers(game_, 150, false);
    EXPECT_EQ(region_->density, 60);   // 40 x 1.5 x 0.5 x 2

    region_->density = 40;
    ApplyAreaModifiers(game_, 250, false);   // beyond the level table
    ApplyAreaModifiers(game_, 0, false);
    // A null game returns without touching the region even when the store flag is set.
    ApplyAreaModifiers(nullptr, 150, true);
    EXPECT_EQ(region_->density, 40);
    ApplyAreaModifiers(game_, 151, true);   // a level without a region
    // Table A is still empty although the flag is set and table C holds a kind 4 entry, so a level
    // without a region stores nothing either.
    EXPECT_EQ(game_->modifierCountA, 0);
}

TEST_F(AreaModifiersTest, KindFourStoresEightMonsterStatsInTableAUpToItsEnd) {
    TableC({{0, 4, 50}});
    // An existing entry at index 0 shows the eight kind 4 entries are appended after it rather
    // than written over it.
    AppendAreaModifier(game_, AreaModifierTable::A, 3, 39, 10);
    ApplyAreaModifiers(game_, 150, true);
    // Every stored entry has parameter 0, and the eight kinds follow the existing one in a fixed
    // order.
    const std::vector<Entry> expected = {{3, 39, 10},  {0, 76, 100}, {0, 25, 40},  {0, 329, 40}, {0, 331, 40},
                                         {0, 330, 40}, {0, 332, 40}, {0, 357, 20}, {0, 493, 50}};
    EXPECT_EQ(EntriesOf(game_, AreaModifierTable::A), expected);
    // Table B receives none of the kind 4 entries.
    EXPECT_EQ(game_->modifierCountB, 0);

    // Three places left: the first three fit, the rest is dropped, table B untouched.
    game_->modifierCountA = kAreaModifierSlotsAB - 3;
    // A marker in table B's first entry shows that entries which do not fit in table A do not
    // spill into table B.
    game_->modifiersB[0].kind = 0x5A5A;
    ApplyAreaModifiers(game_, 150, true);
    // Only three more fit: the first three kinds take the last three slots, the last being slot
    // 127 with kind 329, and the count stops at kAreaModifierSlotsAB.
    EXPECT_EQ(game_->modifierCountA, kAreaModifierSlotsAB);
    EXPECT_EQ((Entry{game_->modifiersA[127].parameter, game_->modifiersA[127].kind, game_->modifiersA[127].value}),
              (Entry{0, 329, 40}));
    EXPECT_EQ(game_->modifiersB[0].kind, 0x5A5A);
    EXPECT_EQ(game_->modifierCountB, 0);
}

TEST_F(AreaModifiersTest, KindThreeFillsTheThirteenSlotsThenRewritesTheLast) {
    // Filling every slot with 0xEE shows which bytes the rule writes: everything after the first
    // four bytes of a slot must come back as zero.
    std::memset(region_->monsters, 0xEE, sizeof region_->monsters);
    std::vector<Entry> entries;
    // Fifteen entries are applied in two runs, ten then five, so the second run must continue from
    // the slot the first run left.
    for (int32_t i = 0; i < 15; ++i) entries.push_back({0, 3, 0x10000 + 700 + i});   // the class is the low 16 bits
    TableC({entries.begin(), entries.begin() + 10});
    ApplyAreaModifiers(game_, 150, false);
    TableC({entries.begin() + 10, entries.end()});
    ApplyAreaModifiers(game_, 150, false);

    // Slots 0 to 11 take classes 700 to 711 in order; entries 12 to 14 all land in slot 12, which
    // ends up holding the last one, 714.
    for (int32_t slot = 0; slot < kRegionMonsterSlots; ++slot) {
        SCOPED_TRACE(slot);
        const RegionMonster& m = region_->monsters[slot];
        EXPECT_EQ(m.classId, slot < 12 ? 700 + slot : 714) << "the last entry wins slot 12";
        EXPECT_EQ(m.flagA, 1);
        EXPECT_EQ(m.flagB, 1);
        for (size_t b = 4; b < sizeof m; ++b) EXPECT_EQ(m.bytes[b], 0) << b;
    }
    // The counts and the next-slot byte stop at 13 although fifteen entries were applied.
    EXPECT_EQ(region_->monsterCount, 13);
    EXPECT_EQ(region_->monsterCountB, 13);
    EXPECT_EQ(region_->nextMonsterSlot, 13);
    EXPECT_EQ(region_->density, 0) << "the density word behind the list is untouched";

    // A next-slot byte the host left past the list still writes slot 12 only.
    region_->nextMonsterSlot = 200;
    region_->monsterCount = 3;
    TableC({{0, 3, 900}});
    ApplyAreaModifiers(game_, 150, false);
    // The count is raised by one, from 3 to 4, while the next-slot byte is set to 13 whatever it
    // held before.
    EXPECT_EQ(region_->monsters[12].classId, 900);
    EXPECT_EQ(region_->nextMonsterSlot, 13);
    EXPECT_EQ(region_->monsterCount, 4);
}

// Each of the three tables is checked against its own capacity and count field.
TEST_F(AreaModifiersTest, CountsAreClampedAndAppendsStopAtCapacity) {
    struct Case {
        AreaModifierTable table;
        int16_t* count;
        int32_t capacity;
    };
    const Case cases[] = {
        {AreaModifierTable::A, &game_->modifierCountA, kAreaModifierSlotsAB},
        {AreaModifierTable::B, &game_->modifierCountB, kAreaModifierSlotsAB},
        {AreaModifierTable::C, &game_->modifierCountC, kAreaModifierSlotsC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        *c.count = -1;
        // A negative count gives an empty span.
        EXPECT_TRUE(AreaModifierEntries(game_, c.table).empty());
        *c.count = 200;
        // A count of 200 exposes only as many entries as the table holds.
        EXPECT_EQ(AreaModifierEntries(game_, c.table).size(), static_cast<size_t>(c.capacity));
        EXPECT_FALSE(AppendAreaModifier(game_, c.table, 0, 1, 1)) << "a count past the end is full";
        EXPECT_EQ(*c.count, 200) << "and stays as it was";

        *c.count = -1;   // read as empty: the append goes to entry 0
        EXPECT_TRUE(AppendAreaModifier(game_, c.table, 9, 8, 7));
        EXPECT_EQ(*c.count, 1);
        EXPECT_EQ(EntriesOf(game_, c.table), (std::vector<Entry>{{9, 8, 7}}));
        // The remaining slots are filled one append at a time; the append after the last slot is
        // refused and the count stays at capacity.
        for (int32_t i = 1; i < c.capacity; ++i) ASSERT_TRUE(AppendAreaModifier(game_, c.table, 0, 2, i));
        EXPECT_FALSE(AppendAreaModifier(game_, c.table, 0, 3, 3));
        EXPECT_EQ(*c.count, c.capacity);
    }
    EXPECT_EQ(game_->corruptedZoneIndex, 0) << "nothing written behind table C";
    // A null game gives an empty span and a refused append.
    EXPECT_TRUE(AreaModifierEntries(static_cast<GameInstance*>(nullptr), AreaModifierTable::A).empty());
    EXPECT_FALSE(AppendAreaModifier(nullptr, AreaModifierTable::A, 0, 1, 1));
}

}   // namespace
}   // namespace mrvn
