// How much of a hit a defender takes, on the simulated world: effective
// resistance (pierce, difficulty penalties, caps, state 47), flat reduction,
// percent and absorb, the damage meter, the linked bosses, the record
// clean-ups before the reduction, host data out of range, and the host's
// code reaching the three rules at their sites.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <set>
#include <tuple>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/rules/CombatDamage.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/SimMonsterOwner.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;

constexpr int32_t kTownAreaLevel = 157;
constexpr int32_t kFieldLevel = 2;
constexpr int32_t kMaxFire = 40;
constexpr int32_t kPierceFire = 333;
constexpr int32_t kAbsorbPercentFire = 142;
constexpr int32_t kAbsorbFlatFire = 143;
constexpr int32_t kFireOffset = 0x20;   // the element's amount in the record (test data)

// Fixture that builds one game on the simulated world and a reduction context that ties a damage
// record and a penalty field to it; each test then picks attacker and defender with Between and
// writes amounts through Fire().
class CombatDamageTest : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // 512 stat-cost rows and 1000 monster class rows: every stat id the tests expect to be
        // read (up to 333) falls inside them, while 70000 and 99999 fall outside and read as no
        // stat.
        world().MakeItemStatCostRecords(512);
        world().MakeMonsterClassRecords(1000);
        // Level 2 serves as the open field and level 157 as the town area, where the tests expect
        // no pierce, no absorb and cleared amounts.
        world().AddLevel(kFieldLevel, 0);
        world().AddLevel(kTownAreaLevel, 4);
        // Frame 100 is the meter's reference: a poison of length 24 is counted up to frame 100 + 1
        // + 24, and each counted reduction stamps meterLastFrame with 100.
        world().game()->frame = 100;
        world().game()->expansion = 1;
        // Both host routines are routed to lambdas that return the fixture's ord10278_ and
        // ord10239_, so a test chooses their result; the resistance table sets ord10239_ to 1
        // before its cases.
        MRVN_STAND_IN(world(), D2COMMON_Ord10278, [this](Unit*) { return ord10278_; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10239, [this](Unit*) { return ord10239_; });
        // No attacker here holds a weapon in each hand.
        MRVN_STAND_IN(world(), D2COMMON_Ord10747, [](Unit*) { return 0; });
        // Fire with its max resist, pierce and both absorb stats, and flat reduction slot 2, which
        // FlatReductionResistanceAndAbsorb fills through context_->flatReductions[2].
        fire_ = world().Allocate<DamageElementEntry>();
        *fire_ = Element(39, kMaxFire, kPierceFire, kAbsorbPercentFire, kAbsorbFlatFire, 2);
        damage_ = world().Allocate<DamageRecord>();
        context_ = world().Allocate<DamageReductionContext>();
        context_->game = world().game();
        // The context keeps a pointer to penalty_, so assigning penalty_ between cases changes the
        // penalty the rules read without rebuilding the context.
        context_->resistPenalty = &penalty_;
        context_->damage = damage_;
    }

    // Builds one element entry by value; tests pass -1, or an id or offset outside the host data,
    // for the steps they want left out.
    static DamageElementEntry Element(int32_t resist, int32_t maxResist, int32_t pierce, int32_t percentAbsorb,
                                      int32_t flatAbsorb, int32_t flatIndex, int32_t offset = kFireOffset) {
        DamageElementEntry e{};
        e.amountOffset = offset;
        e.resistStat = resist;
        e.maxResistStat = maxResist;
        e.pierceStat = pierce;
        e.percentAbsorbStat = percentAbsorb;
        e.flatAbsorbStat = flatAbsorb;
        e.flatReductionIndex = flatIndex;
        return e;
    }
    void Between(Unit* attacker, Unit* defender, bool playerRules) {
        context_->attacker = attacker;
        context_->defender = defender;
        // notPlayerRules is the inverse of playerRules; the table passes true only when a player
        // defends, and its rows show that monster rules take no difficulty penalty.
        context_->notPlayerRules = playerRules ? 0 : 1;
    }
    // Each call adds a new 200 by 200 room and puts the unit at 20650, 10250 inside it, so the
    // level passed alone decides town area or field.
    void PlaceIn(Unit* unit, int32_t level) {
        world().Place(unit, world().AddRoom(level, 20600, 10200, 200, 200), 20650, 10250);
    }
    // Reference into the damage record at the fire offset, used to set the amount before a
    // reduction and to read what the reduction stored back.
    int32_t& Fire() { return *DamageAmountAt(damage_, kFireOffset); }
    // A monster of class 20 owned by the given unit; with a player owner, its hits count as the
    // player's side for halved pierce and for the meter.
    Unit* Pet(Unit* owner) {
        Unit* pet = world().AddMonster(20);
        testing::SetMonsterOwner(pet, owner);
        return pet;
    }

    // Values returned by the two routed host routines.
    int32_t ord10278_ = 0, ord10239_ = 0;
    // Read by the rules through context_->resistPenalty.
    int32_t penalty_ = 0;
    DamageElementEntry* fire_ = nullptr;
    DamageRecord* damage_ = nullptr;
    DamageReductionContext* context_ = nullptr;
};

// ---- resistance ---------------------------------------------------------------------------

TEST_F(CombatDamageTest, EffectiveResistanceTable) {
    // Player, monster, or a monster owned by the case's player; each case builds fresh units so
    // stats and states from earlier cases do not carry over.
    enum Side { kPlayer, kMonster, kPetOfPlayer };
    struct Case {
        const char* what;
        Side defender, attacker;
        bool townArea;
        int difficulty, expansion, penalty;
        int32_t resistStat, resist, maxResist, pierce;
        bool state47;
        int32_t expected;
    };
    // Reading the rows: resistance 10 pierced by 50 gives -40, halved to -20 when a player or a
    // player's pet attacks; classic difficulties 1 and 2 take 20 and 50 off 60 and ignore the
    // context's -99, while the expansion takes the context's -30; in a town area with +20 max fire
    // the cap reads 75, 80 and 85 by difficulty, outside it stops at 90, and a player's pet at 95
    // is capped to 90 as well.
    const Case cases[] = {
        {"max fire +20 in a town area on difficulty 1", kPlayer, kMonster, true, 1, 1, 0, 39, 95, 20, 0, false, 80},
        {"the same on difficulty 0", kPlayer, kMonster, true, 0, 1, 0, 39, 95, 20, 0, false, 75},
        {"the same on difficulty 2", kPlayer, kMonster, true, 2, 1, 0, 39, 95, 20, 0, false, 85},
        {"the same outside: 90 at most", kPlayer, kMonster, false, 1, 1, 0, 39, 120, 20, 0, false, 90},
        {"no maximum stat: 75", kPlayer, kMonster, false, 0, 1, 0, 39, 95, 0, 0, false, 75},
        {"pierce to -40 for a player", kMonster, kPlayer, false, 0, 1, 0, 39, 10, 0, 50, false, -20},
        {"pierce to -40 for a pet of a player", kMonster, kPetOfPlayer, false, 0, 1, 0, 39, 10, 0, 50, false, -20},
        {"pierce to -40 for a monster", kPlayer, kMonster, false, 0, 1, 0, 39, 10, 0, 50, false, -40},
        {"a monster at 100 ignores pierce", kMonster, kPlayer, false, 0, 1, 0, 39, 100, 0, 50, false, 100},
        {"a player at 100 does not", kPlayer, kMonster, false, 0, 1, 0, 39, 100, 0, 30, false, 70},
        {"no pierce in a town area", kMonster, kPlayer, true, 0, 1, 0, 39, 10, 0, 50, false, 10},
        {"classic difficulty 1", kPlayer, kMonster, false, 1, 0, -99, 39, 60, 0, 0, false, 40},
        {"classic difficulty 2", kPlayer, kMonster, false, 2, 0, -99, 39, 60, 0, 0, false, 10},
        {"expansion: the context's penalty", kPlayer, kMonster, false, 2, 1, -30, 39, 60, 0, 0, false, 30},
        {"no penalty on physical, its cap 50", kPlayer, kMonster, false, 2, 0, -30, 36, 70, 0, 0, false, 50},
        {"no penalty on magic", kPlayer, kMonster, false, 2, 0, -30, 37, 40, 0, 0, false, 40},
        {"no penalty under monster rules", kMonster, kPlayer, false, 2, 0, -30, 39, 60, 0, 0, false, 60},
        {"never below -100", kPlayer, kMonster, false, 2, 1, -300, 39, 50, 0, 0, false, -100},
        {"a player's pet at 95: 90", kPetOfPlayer, kMonster, false, 0, 1, 0, 39, 95, 0, 0, false, 90},
        {"a monster at 150 keeps it", kMonster, kMonster, false, 0, 1, 0, 39, 150, 0, 0, false, 150},
        {"state 47 zeroes physical", kMonster, kPlayer, false, 0, 1, 0, 36, 30, 0, 0, true, 0},
        {"state 47 leaves a resistance below 1", kMonster, kMonster, false, 0, 1, 0, 36, -10, 0, 0, true, -10},
        {"state 47 leaves fire", kMonster, kPlayer, false, 0, 1, 0, 39, 30, 0, 0, true, 30},
    };
    // Every case runs with D2COMMON_Ord10239 returning 1.
    ord10239_ = 1;
    for (const Case& c : cases) {
        // A new owner per case, so the pet side always belongs to a player added for that case.
        Unit* owner = world().AddPlayer("Owner");
        auto make = [&](Side side) {
            return side == kPlayer ? world().AddPlayer("P") : side == kMonster ? world().AddMonster(10) : Pet(owner);
        };
        Unit* defender = make(c.defender);
        Unit* attacker = make(c.attacker);
        PlaceIn(defender, c.townArea ? kTownAreaLevel : kFieldLevel);
        world().game()->difficulty = static_cast<uint8_t>(c.difficulty);
        world().game()->expansion = c.expansion;
        penalty_ = c.penalty;
        // Only fire (39) gets a maximum stat; physical (36) and magic (37) pass -1 there, and the
        // absorb and flat slots are left out because only the resistance is computed.
        const DamageElementEntry element =
            Element(c.resistStat, c.resistStat == 39 ? kMaxFire : -1, kPierceFire, -1, -1, 0);
        world().SetBaseStat(defender, c.resistStat, c.resist);
        world().SetBaseStat(defender, kMaxFire, c.maxResist);
        world().SetBaseStat(attacker, kPierceFire, c.pierce);
        // State 47 is set on the attacker; the rows show it zeroes a positive physical resistance
        // only, leaving -10 and fire 30 as they were.
        world().SetState(attacker, 47, c.state47);
        Between(attacker, defender, c.defender == kPlayer);
        EXPECT_EQ(GetEffectiveResist(&element, context_), c.expected) << c.what;
    }
}

// AdjustResistByPierce subtracts pierce from resistance: 10 - 50 gives the full -40 because no
// attacker is given, 50 - 10 gives 40, and INT32_MIN - 1 and INT32_MAX + 1 stay at their limits
// instead of wrapping.
TEST(CombatDamagePierce, NegativeResultsHalveForPlayersOnly) {
    struct Case {
        int32_t resist, pierce;
        int32_t expected;
    };
    // Without an attacker (no player side) the full value; INT32 edges saturate.
    const Case cases[] = {
        {10, 50, -40}, {50, 10, 40}, {0, 0, 0}, {INT32_MIN, 1, INT32_MIN}, {INT32_MAX, -1, INT32_MAX}};
    for (const Case& c : cases) EXPECT_EQ(AdjustResistByPierce(c.resist, c.pierce, nullptr), c.expected) << c.resist;
}

// ---- reduction ------------------------------------------------------------------------------

TEST_F(CombatDamageTest, FlatReductionResistanceAndAbsorb) {
    struct Case {
        const char* what;
        int32_t amount, flat, resist, percentAbsorb, flatAbsorb;
        bool flag, townArea;
        int32_t expected, absorbed;
    };
    // Amounts are in 256ths of a point. With percent absorb 60 capped at 40, 10000 loses 4000,
    // then flat absorb 10 takes 10 * 256 = 2560 of the 6000 left, giving 3440 kept and 6560
    // absorbed. Flat 2000 and then 50 % turn 10000 into 4000.
    const Case cases[] = {
        {"flat, then 50 %", 10000, 2000, 50, 0, 0, false, false, 4000, 0},
        {"flat takes everything", 1000, 2000, 50, 30, 2, false, false, 0, 0},
        {"nothing to reduce", 0, 0, 50, 30, 2, false, false, 0, 0},
        {"a negative amount stores 0", -500, 0, 0, 0, 0, false, false, 0, 0},
        {"a negative resistance adds", 1000, 0, -50, 0, 0, false, false, 1500, 0},
        {"resistance above 100 counts as 100", 1000, 0, 150, 0, 0, false, false, 0, 0},
        {"percent absorb capped at 40, then flat", 10000, 0, 0, 60, 10, false, false, 3440, 6560},
        {"flat absorb no more than is left", 1000, 0, 0, 0, 100, false, false, 0, 1000},
        {"no absorb in a town area", 10000, 0, 0, 60, 10, false, true, 10000, 0},
        {"flag with r > 0 keeps the amount", 10000, 2000, 50, 40, 10, true, false, 10000, 0},
        {"flag with r < 0 scales, no flat, no absorb", 10000, 2000, -50, 40, 10, true, false, 15000, 0},
    };
    // One attacker serves every case; each case gets a new defender so its absorb and resistance
    // stats start from the row's values.
    Unit* attacker = world().AddMonster(10);
    for (const Case& c : cases) {
        Unit* defender = world().AddMonster(11);
        PlaceIn(defender, c.townArea ? kTownAreaLevel : kFieldLevel);
        world().SetBaseStat(defender, 39, c.resist);
        world().SetBaseStat(defender, kAbsorbPercentFire, c.percentAbsorb);
        world().SetBaseStat(defender, kAbsorbFlatFire, c.flatAbsorb);
        Between(attacker, defender, false);
        // Slot 2 matches the flat reduction index of fire_.
        context_->flatReductions[2] = c.flat;
        // totalAbsorbed is reset so each row's absorbed figure covers that row alone.
        damage_->totalAbsorbed = 0;
        Fire() = c.amount;
        // The returned amount and the amount stored back into the record must agree.
        EXPECT_EQ(ApplyDamageReduction(fire_, context_, c.flag), c.expected) << c.what;
        EXPECT_EQ(Fire(), c.expected) << c.what;
        EXPECT_EQ(damage_->totalAbsorbed, c.absorbed) << c.what;
    }
}

// Host data that is out of range reads as no stat, no flat reduction, or no
// amount at all: nothing is written outside the record.
TEST_F(CombatDamageTest, ElementEntriesOutOfRangeAreNotUsed) {
    Unit* attacker = world().AddMonster(10);
    Unit* defender = world().AddMonster(11);
    PlaceIn(defender, kFieldLevel);
    Between(attacker, defender, false);
    // Slot 0 holds 500; only an entry whose flat index is 0 picks it up.
    context_->flatReductions[0] = 500;
    // Offsets of -4, 2, 108 and near INT32_MAX each return 0, with no amount ever set at them.
    for (int32_t offset : {-4, 2, 108, 0x7FFFFFFC}) {
        const DamageElementEntry bad = Element(39, -1, -1, -1, -1, 0, offset);
        EXPECT_EQ(ApplyDamageReduction(&bad, context_, false), 0) << offset;
    }
    // With resistance 50, 1000 halves to 500.
    world().SetBaseStat(defender, 39, 50);
    for (int32_t index : {-1, 12, 1000}) {
        // Pierce and percent absorb id 99999, flat absorb id -7 and flat indexes -1, 12 and 1000
        // are all skipped, so the slot-0 500 is not taken and only the resistance acts.
        const DamageElementEntry entry = Element(39, -1, 99999, 99999, -7, index);
        Fire() = 1000;
        EXPECT_EQ(ApplyDamageReduction(&entry, context_, false), 500) << "only the resistance: " << index;
    }
    // Stat 70000 lies past the stat-cost rows, so no resistance is read and only slot 0's 500
    // comes off 1000.
    const DamageElementEntry noResist = Element(70000, -1, -1, -1, -1, 0);
    Fire() = 1000;
    EXPECT_EQ(ApplyDamageReduction(&noResist, context_, false), 500) << "only the flat reduction";
    // A missing element or a missing context returns 0.
    EXPECT_EQ(ApplyDamageReduction(nullptr, context_, false), 0);
    EXPECT_EQ(ApplyDamageReduction(fire_, nullptr, false), 0);
}

// ---- the meter ------------------------------------------------------------------------------

TEST_F(CombatDamageTest, MeterCountsWholePointsTimesThePoisonDuration) {
    // Poison reads resist stat 45 only, with flat index -1, so nothing changes its amount before
    // it is counted.
    const DamageElementEntry poison = Element(45, -1, -1, -1, -1, -1);
    struct Case {
        const char* what;
        const DamageElementEntry* element;
        int32_t amount, poisonLength;
        int32_t runningPerFrame, runningEnd;   // 0: no running poison
        int32_t before, expected;
    };
    // The meter adds whole points: 2600 / 256 is 10, so 5 becomes 15. Poison 512 is 2 points over
    // length + 1 frames: 2 * 25 = 50. A weaker running poison that ends at 110 leaves only the
    // frames past it, 100 + 1 + 24 - 110 = 15, so 30 is added. One ending at 200 leaves none, and
    // a stronger one (-1000) is ignored.
    const Case cases[] = {
        {"fire: whole points", fire_, 2600, 0, 0, 0, 5, 15},
        {"poison without a running one", &poison, 512, 24, 0, 0, 0, 50},
        {"poison with a weaker running one", &poison, 512, 24, -256, 110, 0, 2 * (100 + 1 + 24 - 110)},
        {"a running one that outlasts: 0", &poison, 512, 2, -256, 200, 7, 7},
        {"a stronger running one counts as none", &poison, 512, 24, -1000, 110, 0, 50},
        {"a negative length counts 0", &poison, 512, -10, 0, 0, 3, 3},
        {"the sum saturates", fire_, INT32_MAX, 0, 0, 0, INT32_MAX - 5, INT32_MAX},
    };
    Unit* player = world().AddPlayer("Alice");
    Unit* pet = Pet(player);
    PlayerData* data = PlayerDataOf(player);
    for (const Case& c : cases) {
        Unit* defender = world().AddMonster(11);
        PlaceIn(defender, kFieldLevel);
        if (c.runningPerFrame != 0) {
            // The running poison: a stat list ending at the row's runningEnd frame, with stat 74
            // as its per-frame value, attached to the defender, which is then put in state 2.
            StatList* list = world().NewStatList(0, 2, static_cast<uint32_t>(c.runningEnd));
            world().SetListStat(list, 74, c.runningPerFrame);
            world().Attach(defender, list);
            world().SetState(defender, 2, true);
        }
        Between(pet, defender, false);   // the meter follows the attacker's side
        // A sample count of 1 turns the meter on; the last block shows that 0 adds nothing.
        data->meterSampleCount = 1;
        data->meterDamage = c.before;
        // meterLastFrame starts at 0, so each row shows the reduction writing frame 100.
        data->meterLastFrame = 0;
        damage_->poisonLength = c.poisonLength;
        *DamageAmountAt(damage_, c.element->amountOffset) = c.amount;
        ApplyDamageReduction(c.element, context_, true);
        EXPECT_EQ(data->meterDamage, c.expected) << c.what;
        EXPECT_EQ(data->meterLastFrame, 100) << c.what;
    }
    // A meter that is off counts nothing.
    data->meterSampleCount = 0;
    data->meterDamage = 0;
    Fire() = 2560;
    ApplyDamageReduction(fire_, context_, true);
    EXPECT_EQ(data->meterDamage, 0);
}

// ---- linked bosses --------------------------------------------------------------------------

TEST_F(CombatDamageTest, LinkedBossesShareTheDamage) {
    Unit* attacker = world().AddPlayer("Alice");
    Unit* first = world().AddMonster(kLinkedBossA);
    Unit* second = world().AddMonster(kLinkedBossB);
    // Both bosses are placed, and the game's guardian and first barrier slots point at them; the
    // last check shows an empty barrier slot ends the sharing.
    for (Unit* boss : {first, second}) PlaceIn(boss, kFieldLevel);
    world().game()->guardian = first;
    world().game()->barriers[0] = second;
    struct Case {
        Unit* hit;
        Unit* other;
        bool otherInState8;
    };
    // Each hit of 4000, on either boss, returns 2000 and takes 2000 of life (stat 6) from the
    // other, 3000 to 1000. When the other is in state 8, the hit is still halved but its life
    // stays at 3000.
    const Case cases[] = {{first, second, false}, {second, first, false}, {first, second, true}};
    for (const Case& c : cases) {
        world().SetBaseStat(c.other, 6, 3000);
        world().SetState(c.other, 8, c.otherInState8);
        Between(attacker, c.hit, false);
        Fire() = 4000;
        EXPECT_EQ(ApplyDamageReduction(fire_, context_, true), 2000);
        EXPECT_EQ(Fire(), 2000);
        EXPECT_EQ(world().StatOf(c.other, 6), c.otherInState8 ? 3000 : 1000) << c.other->classId;
    }
    // Life does not go below 0.
    world().SetState(second, 8, false);
    // 500 of life against a 2000 share ends at 0, not at -1500.
    world().SetBaseStat(second, 6, 500);
    Between(attacker, first, false);
    Fire() = 4000;
    ApplyDamageReduction(fire_, context_, true);
    EXPECT_EQ(world().StatOf(second, 6), 0);
    // Without both units no sharing.
    world().game()->barriers[0] = nullptr;
    Fire() = 4000;
    EXPECT_EQ(ApplyDamageReduction(fire_, context_, true), 4000);
}

// The game record keeps the two bosses by address. Once the host gave the
// first one's record to another monster, a hit on the second is not shared
// and the new monster is not touched.
TEST_F(CombatDamageTest, ALinkedBossRecordReusedForAnotherMonsterIsNotShared) {
    Unit* attacker = world().AddPlayer("Alice");
    Unit* first = world().AddMonster(kLinkedBossA);
    Unit* second = world().AddMonster(kLinkedBossB);
    for (Unit* boss : {first, second}) PlaceIn(boss, kFieldLevel);
    world().game()->guardian = first;
    world().game()->barriers[0] = second;
    struct Case {
        const char* what;
        bool reuseFirst;   // else the second's record
        int32_t type, classId;
    };
    const Case cases[] = {
        {"the first boss's record as a wolf", true, kUnitMonster, 7},
        {"the second boss's record as a wolf", false, kUnitMonster, 7},
        {"the second boss's record as the first boss's class", false, kUnitMonster, kLinkedBossA},
        {"the first boss's record as an object", true, kUnitObject, kLinkedBossB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The boss whose record was not reused is the one hit, so its partner slot now points at a
        // unit of another type or class.
        Unit* hit = c.reuseFirst ? second : first;
        Unit* reused = world().ReuseRecord(c.reuseFirst ? first : second, c.type, c.classId);
        world().SetBaseStat(reused, 6, 3000);
        world().SetBaseStat(hit, 6, 8000);
        Between(attacker, hit, false);
        Fire() = 4000;
        EXPECT_EQ(ApplyDamageReduction(fire_, context_, true), 4000);
        EXPECT_EQ(Fire(), 4000);
        // The reused unit's life is untouched by the full 4000 hit.
        EXPECT_EQ(world().StatOf(reused, 6), 3000);
        // The host gives the record back to a boss of its class, now kept again: shared.
        world().ReuseRecord(reused, kUnitMonster, c.reuseFirst ? kLinkedBossA : kLinkedBossB);
        world().SetBaseStat(reused, 6, 3000);
        Fire() = 4000;
        // Once the class matches again, the hit is halved and 2000 is taken from the 3000 set on
        // the reused unit.
        EXPECT_EQ(ApplyDamageReduction(fire_, context_, true), 2000);
        EXPECT_EQ(world().StatOf(reused, 6), 1000);
    }
}

TEST_F(CombatDamageTest, ALinkedBossTheHostFreedIsNotRead) {
    Unit* attacker = world().AddPlayer("Alice");
    Unit* first = world().AddMonster(kLinkedBossA);
    Unit* second = world().AddMonster(kLinkedBossB);
    world().game()->guardian = first;
    // One the host removed, its record filled with other bytes, is neither
    // shared with nor read.
    world().game()->barriers[0] = second;
    world().TakeOutOfGame(second);
    // Every byte of the unit is overwritten after it leaves the game; the full 4000 returned shows
    // no share was applied.
    std::memset(static_cast<void*>(second), 0xA5, kUnitSize);
    Between(attacker, first, false);
    Fire() = 4000;
    EXPECT_EQ(ApplyDamageReduction(fire_, context_, true), 4000);
    world().game()->barriers[0] = nullptr;
}

// ---- clean-ups before the reduction ---------------------------------------------------------

TEST_F(CombatDamageTest, LengthsClearedOrHalvedByStatsAndStates) {
    struct Case {
        int32_t stat153, stat118;
        bool state133, state131;
        int32_t lengthA, lengthB;
        int32_t expectedA, expectedB, poisonLength, amount18;
    };
    // Rows: stat 153 clears both lengths; stat 118 at 1 halves them, 21 to 10 rounding down; stat
    // 118 at 2 with state 133 leaves lengthA at 0; state 133 zeroes the poison length and state
    // 131 zeroes state131Amount, while 9 and 7 survive where those states are off.
    const Case cases[] = {
        {1, 0, false, false, 40, 21, 0, 0, 9, 7}, {0, 1, false, false, 40, 21, 20, 10, 9, 7},
        {0, 2, true, false, 40, 0, 0, 0, 0, 7},   {0, 0, false, true, 40, 21, 40, 21, 9, 0},
        {1, 0, true, true, 0, 0, 0, 0, 0, 0},   // states apply without lengths too
    };
    for (const Case& c : cases) {
        Unit* defender = world().AddMonster(11);
        world().SetBaseStat(defender, 153, c.stat153);
        world().SetBaseStat(defender, 118, c.stat118);
        world().SetState(defender, 133, c.state133);
        world().SetState(defender, 131, c.state131);
        // No attacker is given; the clean-up reads only the defender.
        Between(nullptr, defender, false);
        damage_->reducibleLengthA = c.lengthA;
        damage_->reducibleLengthB = c.lengthB;
        damage_->poisonLength = 9;
        damage_->state131Amount = 7;
        ClearDamageByClearsLengthsStat(context_);
        EXPECT_EQ(damage_->reducibleLengthA, c.expectedA);
        EXPECT_EQ(damage_->reducibleLengthB, c.expectedB);
        EXPECT_EQ(damage_->poisonLength, c.poisonLength);
        EXPECT_EQ(damage_->state131Amount, c.amount18);
    }
}

// ---- the host's sites -----------------------------------------------------------------------

TEST(CombatDamageSites, EveryRecordAtItsSite) {
    using Site = std::tuple<int, uint32_t, PatchKind>;
    const PatchKind toBridge = PatchKind::RetargetToBridge;
    // Each of the three bridges must sit at exactly one site in the kD2Game module, patched with
    // RetargetToBridge; rows aimed elsewhere are ignored, so a missing or an extra row for these
    // three fails the comparison.
    std::map<const void*, std::set<Site>> expected{
        {Code(&MrvnIn_ClearDamageByClearsLengthsStat), {{kD2Game, 0xDC478, toBridge}}},
        {Code(&MrvnIn_ApplyDamageReduction), {{kD2Game, 0xDC4EA, toBridge}}},
        {Code(&MrvnIn_ReduceDamageInTownArea), {{kD2Game, 0xDE219, toBridge}}},
    };
    std::map<const void*, std::set<Site>> found;
    for (const PatchRow& row : PatchRows())
        if (expected.count(row.target) != 0) found[row.target].insert({row.module, row.offset, row.kind});
    EXPECT_EQ(found, expected);
}

class CombatDamageSitesRun : public CombatDamageTest {
protected:
    void SetUp() override {
        CombatDamageTest::SetUp();
        // The host modules are loaded before the patch table is applied, and a result other than 1
        // stops the test.
        LoadGameModules();
        ASSERT_EQ(ApplyPatchTable(), 1);
    }
    // Address of a site, as an offset from the base handle of the kD2Game module.
    static uint8_t* Site(uint32_t offset) { return static_cast<uint8_t*>(gModuleTable[kD2Game].handle) + offset; }
    // A distinct value in every register, so any register the bridge fails to keep shows up
    // against its own input.
    static sim::Regs Sentinels() {
        return {
            .eax = 0xA1A1, .ecx = 0xC1C1, .edx = 0xD2D2, .ebx = 0xB0B0, .esi = 0x5151, .edi = 0xD1D1, .ebp = 0xE0E0};
    }
    // ebx, esi, edi and ebp must come back as they went in; eax, ecx and edx are allowed to
    // change.
    static void ExpectKept(const sim::CallOutcome& out, const sim::Regs& in, const char* what) {
        EXPECT_EQ(out.regs.ebx, in.ebx) << what;
        EXPECT_EQ(out.regs.esi, in.esi) << what;
        EXPECT_EQ(out.regs.edi, in.edi) << what;
        EXPECT_EQ(out.regs.ebp, in.ebp) << what;
    }
};

TEST_F(CombatDamageSitesRun, HostCallsRunIntoTheRulesAndBack) {
    Unit* attacker = world().AddMonster(10);
    Unit* defender = world().AddMonster(11);
    PlaceIn(defender, kFieldLevel);
    // Fire resistance 25 with the flat slot unset: 4000 less 25 % is 3000.
    world().SetBaseStat(defender, 39, 25);
    Between(attacker, defender, false);

    // The per-element reduction: eax element, ecx context, the flag pushed.
    Fire() = 4000;
    sim::Regs in = Sentinels();
    in.eax = ToWord(fire_);
    in.ecx = ToWord(context_);
    // The flag word 0 is the pushed argument; bytesRemoved of 0 means the bridge leaves that word
    // on the stack for the host caller to pop.
    sim::CallOutcome out = sim::CallWithRegisters(testing::WrapHostCallAt(Site(0xDC4EA), {0}), in, {}, 4);
    EXPECT_EQ(out.regs.eax, 3000u);
    EXPECT_EQ(Fire(), 3000);
    EXPECT_EQ(out.bytesRemoved, 0);
    ExpectKept(out, in, "reduction");

    // The clean-up: the context in esi.
    world().SetBaseStat(defender, 153, 1);
    damage_->reducibleLengthA = 5;
    in = Sentinels();
    in.esi = ToWord(context_);
    out = sim::CallWithRegisters(testing::WrapHostCallAt(Site(0xDC478), {}), in, {}, 4);
    EXPECT_EQ(damage_->reducibleLengthA, 0);
    EXPECT_EQ(out.bytesRemoved, 0);
    ExpectKept(out, in, "clean-up");

    // The town-area halving: eax record, ecx and edx handed on, the defender
    // pushed, the flag deep in the host's frame; eax comes back unchanged and
    // the host's routine gets the four values.
    std::vector<uint32_t> handed;
    // D2GAME_OffDBA40 is routed to a lambda that records its four arguments in order and returns
    // 0.
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffDBA40, [&](uint32_t d, uint32_t a, uint32_t b, uint32_t u) {
        handed = {d, a, b, u};
        return 0;
    });
    // The 1 in the eighth stack word is the flag, so both amounts halve: 64 to 32 and 33 to 16,
    // rounding down.
    damage_->townClearedAmountA = 64;
    damage_->townClearedAmountB = 33;
    in = Sentinels();
    in.eax = ToWord(damage_);
    in.ecx = 0x1111;
    in.edx = 0x2222;
    // s1 pushed by the caller, s2 its return address, s3.. the words below.
    out = sim::CallWithRegisters(testing::WrapHostCallAt(Site(0xDE219), {ToWord(defender)}), in,
                                 {0, 0, 0, 0, 0, 0, 0, 1}, 4);
    // eax returns the record rather than the routine's 0.
    EXPECT_EQ(out.regs.eax, ToWord(damage_));
    EXPECT_EQ(damage_->townClearedAmountA, 32);
    EXPECT_EQ(damage_->townClearedAmountB, 16);
    EXPECT_EQ(handed, (std::vector<uint32_t>{ToWord(damage_), 0x1111, 0x2222, ToWord(defender)}));
    EXPECT_EQ(out.bytesRemoved, 0);
    ExpectKept(out, in, "town area");
}

TEST_F(CombatDamageSitesRun, TownAreaClearsWhateverTheFlag) {
    Unit* defender = world().AddPlayer("Alice");
    PlaceIn(defender, kTownAreaLevel);
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffDBA40, [](uint32_t, uint32_t, uint32_t, uint32_t) { return 0; });
    // A defender in a town area has both amounts cleared whether halve is false or true.
    for (bool halve : {false, true}) {
        damage_->townClearedAmountA = 64;
        damage_->townClearedAmountB = 33;
        ReduceDamageInTownArea(damage_, 0, 0, defender, halve);
        EXPECT_EQ(damage_->townClearedAmountA, 0);
        EXPECT_EQ(damage_->townClearedAmountB, 0);
    }
    // A defender on the field level, with the flag off, keeps its amount.
    Unit* outside = world().AddPlayer("Bob");
    PlaceIn(outside, kFieldLevel);
    damage_->townClearedAmountA = 64;
    ReduceDamageInTownArea(damage_, 0, 0, outside, false);
    EXPECT_EQ(damage_->townClearedAmountA, 64) << "no flag: kept";
}

// The per-element reduction of a player's hit with every step taken: pierce,
// penalty, cap, flat, absorb, the poison meter and the boss share.
TEST_F(CombatDamageTest, AReductionAllocatesNothing) {
    Unit* player = world().AddPlayer("Alice");
    Unit* first = world().AddMonster(kLinkedBossA);
    Unit* second = world().AddMonster(kLinkedBossB);
    PlaceIn(first, kFieldLevel);
    world().game()->guardian = first;
    world().game()->barriers[0] = second;
    // Setting life here creates the boss's life entry before the measured rounds.
    world().SetBaseStat(second, 6, 1 << 20);
    // The world's own setter journals each write (a string per call); the
    // boss's life entry exists, so this one writes in place.
    MRVN_STAND_IN(world(), D2COMMON_SetUnitStat, [this](Unit* u, int32_t stat, int32_t value, int32_t layer) {
        world().SetBaseStat(u, stat, value, layer);
    });
    // Poison with fire's pierce and absorb stats and flat slot 2: resistance 30 on the boss,
    // pierce 10 from the player, 10 % absorb, the running poison and the share all take part.
    const DamageElementEntry poison = Element(45, -1, kPierceFire, kAbsorbPercentFire, kAbsorbFlatFire, 2);
    world().SetBaseStat(first, 45, 30);
    world().SetBaseStat(first, kAbsorbPercentFire, 10);
    world().SetBaseStat(player, kPierceFire, 10);
    // A running poison of -10 per frame, ending at frame 110, for the meter to compare against.
    StatList* running = world().NewStatList(0, 2, 110);
    world().SetListStat(running, 74, -10);
    world().Attach(first, running);
    PlayerDataOf(player)->meterSampleCount = 1;
    Between(player, first, false);
    damage_->poisonLength = 24;
    int32_t left = 0;
    for (int round = 0; round < 2; ++round) {   // the first round binds the thunks
        world().ClearCalls();
        Fire() = 10000;
        damage_->reducibleLengthA = 4;
        // Counting starts after the record is refilled, so only the clean-up and the reduction are
        // measured.
        testing::AllocationScope scope;
        ClearDamageByClearsLengthsStat(context_);
        left = ApplyDamageReduction(&poison, context_, false);
        const size_t allocations = scope.count();
        if (round == 1) {
            EXPECT_EQ(allocations, 0u);
        }
    }
    // The hit is not fully removed, and the meter counted it.
    EXPECT_GT(left, 0);
    EXPECT_GT(PlayerDataOf(player)->meterDamage, 0);
}

}   // namespace
}   // namespace mrvn
