// Stat evaluation on the simulated world: the mod's stats 183, 184 and 478,
// the op walk over a small item-stat-cost fixture, and listed-stat values.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/rules/StatRules.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;

constexpr int32_t kStatCount = 600;

class StatEvaluation : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        costs_ = world().MakeItemStatCostRecords(kStatCount);
    }
    ItemStatCostRecord* Cost(int32_t stat) { return &costs_[stat]; }
    int32_t Override(StatList* list, int32_t stat, int32_t layer = 0) {
        return GetStatValueOverride(list, StatKey(stat, layer), Cost(stat));
    }

    ItemStatCostRecord* costs_ = nullptr;
};

// ---- the mod's stats ----------------------------------------------------------

TEST_F(StatEvaluation, OwnStatsAsOneTable) {
    enum Owner { kPlayer, kMonster, kItem, kObject, kNotMain };
    struct Case {
        const char* what;
        Owner owner;
        int32_t stat;
        std::vector<std::pair<int32_t, int32_t>> stats;   // base stats of the owner
        int32_t expected;
    };
    const Case cases[] = {
        {"184 at full life", kPlayer, 184, {{6, 25600}, {7, 25600}}, 0},
        {"184 at half life", kPlayer, 184, {{6, 12800}, {7, 25600}}, 50},
        {"184 at 4/5 of life (double arithmetic)", kMonster, 184, {{6, 4}, {7, 5}}, 19},
        {"184 with maximum 0", kPlayer, 184, {{6, 100}, {7, 0}}, 0},
        {"184 reads life unsigned",
         kPlayer,
         184,
         {{6, -1}, {7, 100}},
         TruncatedInt32((1.0 - 4294967295.0 / 100) * 100)},
        {"184 of an item owner", kItem, 184, {{6, 50}, {7, 100}}, 0},
        {"184 of a list that is not a unit's main list", kNotMain, 184, {{6, 50}, {7, 100}}, 0},
        {"478 adds 40, not 200", kPlayer, 478, {{478, 7}, {489, 10}, {184, 20}}, 47},
        {"478 adds c x d below 40", kMonster, 478, {{478, 7}, {489, 3}, {184, 4}}, 19},
        {"478 without stat 489", kPlayer, 478, {{478, 7}, {184, 20}}, 7},
        {"478 without missing life", kPlayer, 478, {{478, 7}, {489, 10}}, 7},
        {"478 at 0 stays 0", kPlayer, 478, {{489, 10}, {184, 20}}, 0},
        {"478 with a huge product", kPlayer, 478, {{478, 7}, {489, 100000}, {184, 100000}}, 47},
        {"478 near the top saturates", kPlayer, 478, {{478, INT32_MAX - 10}, {489, 10}, {184, 20}}, INT32_MAX},
        {"478 of an object owner is the host's", kObject, 478, {{478, 7}, {489, 10}, {184, 20}}, 7},
        {"another stat is the host's", kPlayer, 7, {{6, 1}, {7, 250}}, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Unit* owner = c.owner == kPlayer    ? world().AddPlayer("P")
                      : c.owner == kMonster ? world().AddMonster(5)
                      : c.owner == kItem    ? world().AddItem("rin ")
                      : c.owner == kObject  ? world().AddObject(3)
                                            : world().AddPlayer("Q");
        // Each case gets a fresh owner, so base stats set by earlier rows never leak into later
        // ones. Stat 6 is current life and 7 its maximum in the 184 rows: half life gives (1 -
        // 12800 / 25600) x 100 = 50.
        for (auto [stat, value] : c.stats) world().SetBaseStat(owner, stat, value);
        StatList* list = owner->statList;
        if (c.owner == kNotMain) {
            // A second list attached to the player is not its main list, so stat 184 read through
            // it yields 0 even though stats 6 and 7 are set on the owner.
            list = world().NewStatList(0, 0, 0, kUnitPlayer, owner->unitId);
            world().Attach(owner, list);
        }
        // For 478 the added amount is 489 x 184 capped at 40: 10 x 20 = 200 adds 40 for 47, while
        // 3 x 4 = 12 gives 19. In double, 1.0 - 4.0 / 5 is just under 0.2, so x 100 truncates to
        // 19 rather than 20.
        EXPECT_EQ(Override(list, c.stat), c.expected);
    }
}

TEST_F(StatEvaluation, TheHostsReadGetsTheSameArguments) {
    Unit* player = world().AddPlayer("P");
    // The value is set under layer 3, so the read must pass the layer through unchanged to find
    // 44.
    world().SetBaseStat(player, 9, 44, 3);
    world().ClearCalls();
    EXPECT_EQ(Override(player->statList, 9, 3), 44);
    EXPECT_EQ(world().Calls(acc::D2COMMON_GetStatValueWithCostRecord).last(),
              (std::vector<uint32_t>{ToWord(player->statList), StatKey(9, 3), ToWord(Cost(9))}));
}

TEST_F(StatEvaluation, Stat183CountsWornItemsKeptInPageOneOr255ThatTheHostAdmits) {
    Unit* player = world().AddPlayer("P");
    std::set<Unit*> refused;
    MRVN_STAND_IN(world(), D2COMMON_Ord10225, [&](Unit* item) { return refused.count(item) ? 0 : 1; });
    auto wear = [&](uint8_t page, uint8_t location) {
        Unit* item = world().AddItem("amu ");
        ItemDataOf(item)->storagePage = page;
        ItemDataOf(item)->bodyLocation = location;
        world().PutInInventory(player, item);
        return item;
    };
    EXPECT_EQ(Override(player->statList, 183), 0) << "nothing worn";
    wear(255, 1);
    wear(1, 4);
    wear(0, 5);      // worn, but page 0
    wear(2, 0);      // in the belt
    wear(255, 11);   // a swapped weapon slot
    refused.insert(wear(255, 3));
    // Only the items at (255, 1) and (1, 4) count. Page 0, page 2, slot 11 and the refused item
    // are all left out, giving 2.
    EXPECT_EQ(Override(player->statList, 183), 2);

    Unit* monster = world().AddMonster(9);
    EXPECT_EQ(Override(monster->statList, 183), 0) << "no inventory";
    Unit* object = world().AddObject(2);
    world().PutInInventory(object, world().AddItem("amu "));
    EXPECT_EQ(Override(object->statList, 183), 0) << "an object owner";
}

// ---- the op walk ----------------------------------------------------------------------

// Stat 400 has the ops under test; stat A (401, kept x4) and stat B (402) feed
// them. Stat A's entry is looked up under A x 1024: stat 6, layer 0x4400.
constexpr int32_t kOpStat = 400;
constexpr uint16_t kA = 401;
constexpr uint16_t kB = 402;
constexpr int32_t kAEntryStat = kA * 1024 >> 16;
constexpr int32_t kAEntryLayer = kA * 1024 & 0xFFFF;

StatOp Op(uint8_t op, uint8_t shift = 0, uint16_t a = kA, uint16_t b = kB) {
    StatOp entry;
    entry.statA = a;
    entry.statB = b;
    entry.op = op;
    entry.shift = shift;
    return entry;
}

class StatOps : public StatEvaluation {
protected:
    void SetUp() override {
        StatEvaluation::SetUp();
        // Stat A's values are shifted right by 2 before use, so an entry of 20 gives v = 5 and an
        // owner value of 28 gives 7.
        costs_[kA].valueShift = 2;
        MRVN_STAND_IN(world(), D2COMMON_GetStatOpValue,
                      [](StatList*, uint32_t key) { return static_cast<int32_t>(key >> 16) + 1; });
        // Any b taken from the host is 80; op 1 on an item's list then gives 80 + 80 x (250 / 100)
        // = 240.
        MRVN_STAND_IN(world(), D2COMMON_Ord10587, [](Unit*, int32_t, int32_t) { return 80; });
    }
    void SetOps(int32_t stat, const std::vector<StatOp>& ops) {
        ItemStatCostRecord& cost = costs_[stat];
        // Clearing the whole op array leaves zeroed entries after the copied ones. Op 0 ends the
        // walk, so a shorter list set after a longer one does not run stale entries. The copy does
        // not check that the list fits.
        std::memset(cost.ops, 0, sizeof cost.ops);
        // hasOps is cleared for an empty list, as in the "no ops" row, where the base value 40
        // comes back unchanged.
        cost.hasOps = ops.empty() ? 0 : 1;
        std::copy(ops.begin(), ops.end(), cost.ops);
    }
};

TEST_F(StatOps, WalkAsOneTable) {
    struct Case {
        const char* what;
        std::vector<StatOp> ops;
        int32_t ownerType;   // the unit whose main list is read
        int32_t base;        // stat 400
        int32_t w;           // stat B
        int32_t aEntry;      // the entry under A x 1024 (0: none)
        int32_t aOfOwner;    // stat A of the list's owner unit (+0x04)
        int32_t expected;
    };
    // Worked rows: op 1 divides first, so 40 + 40 x (250 / 100) = 120. Op 2 with shift 1 gives (5
    // x 6) >> 1 = 15, for 55. Op 3 adds 30 x 40 / 100 = 12, for 52. Op 4 adds 7 x 6 = 42, for 82.
    // Op 5 adds 42 x 40 / 100 = 16, for 56. Chained, op 2 gives 70 and op 3 then adds 12, for 82.
    const Case cases[] = {
        {"no ops", {}, kUnitPlayer, 40, 250, 0, 0, 40},
        {"op 0 stops the walk", {Op(0), Op(2)}, kUnitPlayer, 40, 6, 20, 0, 40},
        {"op 1: b + b x (w / 100)", {Op(1)}, kUnitPlayer, 40, 250, 0, 0, 120},
        {"op 1 on an item's list takes b from the host", {Op(1)}, kUnitItem, 40, 250, 0, 0, 240},
        {"op 1 skips without w", {Op(1)}, kUnitPlayer, 40, 0, 0, 0, 40},
        {"op 2 adds (v x w) >> shift", {Op(2, 1)}, kUnitPlayer, 40, 6, 20, 0, 55},
        {"op 2 on a monster's list", {Op(2)}, kUnitMonster, 40, 6, 20, 0, 70},
        {"op 2 on an item's list skips", {Op(2)}, kUnitItem, 40, 6, 20, 0, 40},
        {"op 2 without the entry skips", {Op(2)}, kUnitPlayer, 40, 6, 0, 0, 40},
        {"op 2 with v shifted to 0 skips", {Op(2)}, kUnitPlayer, 40, 6, 3, 0, 40},
        {"op 2 with stat A 0xFFFF skips", {Op(2, 0, 0xFFFF)}, kUnitPlayer, 40, 6, 20, 0, 40},
        {"op 2 without w skips", {Op(2)}, kUnitPlayer, 40, 0, 20, 0, 40},
        {"op 3 adds m x b / 100, truncated", {Op(3)}, kUnitPlayer, 40, 6, 20, 0, 52},
        {"op 4 reads stat A of the owner", {Op(4)}, kUnitPlayer, 40, 6, 0, 28, 82},
        {"op 4 on a monster's list", {Op(4)}, kUnitMonster, 40, 6, 0, 28, 82},
        {"op 4 on an item's list skips", {Op(4)}, kUnitItem, 40, 6, 0, 28, 40},
        {"op 4 without stat A skips", {Op(4)}, kUnitPlayer, 40, 6, 0, 0, 40},
        {"op 5 adds m x b / 100, truncated", {Op(5)}, kUnitPlayer, 40, 6, 0, 28, 56},
        {"entries in order, each on the last result", {Op(2), Op(3)}, kUnitPlayer, 40, 6, 20, 0, 82},
        {"op 7 takes the host's value and the walk goes on", {Op(7), Op(2)}, kUnitPlayer, 40, 6, 20, 0, 431},
        {"(v x w) >> shift in 64 bits", {Op(2, 12)}, kUnitPlayer, 0, 1 << 20, 4 << 20, 0, 1 << 28},
        {"a sum past 32 bits saturates", {Op(2)}, kUnitPlayer, 0, 1 << 20, 4 << 20, 0, INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Unit* owner = c.ownerType == kUnitMonster ? world().AddMonster(4)
                      : c.ownerType == kUnitItem  ? world().AddItem("rin ")
                                                  : world().AddPlayer("P");
        // The cost records are shared by every case, so each row resets stat 400's ops before
        // reading.
        SetOps(kOpStat, c.ops);
        world().SetBaseStat(owner, kOpStat, c.base);
        world().SetBaseStat(owner, kB, c.w);
        if (c.aEntry != 0) world().SetBaseStat(owner, kAEntryStat, c.aEntry, kAEntryLayer);
        if (c.aOfOwner != 0) world().SetBaseStat(owner, kA, c.aOfOwner);
        // In the 64-bit rows v = (4 << 20) >> 2 = 1 << 20 and w = 1 << 20. The product 1 << 40
        // shifted by 12 is 1 << 28; unshifted, it saturates at INT32_MAX.
        EXPECT_EQ(GetStatWithOps(owner->statList, StatKey(kOpStat, 0)), c.expected);
    }
}

TEST_F(StatOps, UnknownStatOrNoListIsZero) {
    Unit* player = world().AddPlayer("P");
    world().SetBaseStat(player, 3, 9);
    EXPECT_EQ(GetStatWithOps(player->statList, StatKey(3, 0)), 9);
    // A null list yields 0 without any read.
    EXPECT_EQ(GetStatWithOps(nullptr, StatKey(3, 0)), 0);
    // kStatCount is one past the last cost record, so that key counts as unknown and reads 0.
    EXPECT_EQ(GetStatWithOps(player->statList, StatKey(kStatCount, 0)), 0);
}

// Op tables come from the mod's archives: a stat whose operand is itself ends
// after 16 levels, the deepest counting as 0.
TEST_F(StatOps, ACycleInTheOpTablesEnds) {
    Unit* player = world().AddPlayer("P");
    // Stat B here is stat 400 itself, so every level of the walk evaluates stat 400 again as its
    // own w.
    SetOps(kOpStat, {Op(2, 0, kA, kOpStat)});
    world().SetBaseStat(player, kOpStat, 1);
    // The entry of 4 shifted by 2 gives v = 1, so each level adds exactly the value of the level
    // below it: 1 at the bottom, 16 at the top.
    world().SetBaseStat(player, kAEntryStat, 4, kAEntryLayer);   // v = 1
    world().ClearCalls();
    // Level 15 has no operand and stays 1; each level above adds the one below.
    EXPECT_EQ(GetStatWithOps(player->statList, StatKey(kOpStat, 0)), 16);
    // One base read per level shows that the depth stops at 16.
    EXPECT_EQ(world().Calls(acc::D2COMMON_GetStatBaseValue).calls().size(), 16u);
}

// ---- listed stats -----------------------------------------------------------------------

TEST_F(StatEvaluation, ListedStatsAsOneTable) {
    // Each case writes its own row n of the host's listed-stat table, so rows from earlier cases
    // stay in place but are never read again.
    ListedStat* table = CellTarget<ListedStat>(D2COMMON_Off94608);
    struct Case {
        const char* what;
        int32_t kind, parameter, statId;
        int32_t raw;
        int32_t expected;
    };
    // Kind 1 computes 300 x 100 / (300 + 100) = 75 and 10 x 7 / 17 = 4. With both values at 2^30,
    // the product 2^60 only fits in 64 bits, and dividing by 2^31 gives 2^29.
    const Case cases[] = {
        {"kind 1: v x p / (v + p)", 1, 100, 20, 300, 75},
        {"kind 1 rounds down", 1, 7, 20, 10, 4},
        {"kind 1 with v 0", 1, 100, 20, 0, 0},
        {"kind 1 with p 0", 1, 0, 20, 300, 0},
        {"kind 1 with v + p 0", 1, 100, 20, -100, 0},
        {"kind 1 in 64 bits", 1, 1 << 30, 20, 1 << 30, 1 << 29},
        {"another kind is the value", 2, 100, 20, 300, 300},
        {"a stat id out of range", 0, 0, kStatCount, 300, 0},
        {"a negative stat id", 0, 0, -3, 300, 0},
    };
    int32_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        table[n].kind = c.kind;
        table[n].parameter = c.parameter;
        table[n].statId = c.statId;
        Unit* monster = world().AddMonster(2);
        world().SetBaseStat(monster, 20, c.raw);
        EXPECT_EQ(GetListedStatValue(n, monster), c.expected);
        ++n;
    }
    Unit* noList = world().AddMonster(2);
    // A unit without a stat list, a null unit and a negative row index each give 0.
    noList->statList = nullptr;
    EXPECT_EQ(GetListedStatValue(0, noList), 0);
    EXPECT_EQ(GetListedStatValue(0, nullptr), 0);
    EXPECT_EQ(GetListedStatValue(-1, world().AddMonster(2)), 0);
}

}   // namespace
}   // namespace mrvn
