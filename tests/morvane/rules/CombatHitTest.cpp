// Whether an attack lands, on the simulated world: the hit-chance formula at
// its edges, the hit roll for monster and player attackers, melee reach, the
// defender's avoid and block rolls with scripted per-unit seeds (the draws
// counted, not only the answers), and critical strikes.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <deque>
#include <functional>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/rules/CombatHit.h"
#include "morvane/shared/GameHelpers.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/AttackRollHost.h"
#include "tests/morvane/support/SimMonsterOwner.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;

// ---- the formula ---------------------------------------------------------------------

TEST(HitChanceFormula, TableOfDefenseRatingAndLevels) {
    // Each row holds the four arguments in the order ComputeHitChance takes them, then the chance
    // the formula must give; every expected value in the table lies between 5 and 100.
    struct Case {
        int32_t defense, rating, defenderLevel, attackerLevel;
        int32_t expected;
    };
    // Ordinary rows come first and the 32-bit extremes last. The 5 rows show the floor reached
    // from several sides: no levels, no rating against a defense, a rating pushed negative, and a
    // huge defense against a small rating.
    const Case cases[] = {
        {0, 100, 10, 10, 100},   // 111 before the soft cap
        {100, 100, 10, 10, 55},
        {200, 100, 10, 10, 37},
        {100, 200, 10, 10, 74},
        {100, 1000, 90, 10, 20},
        {1000, 100, 1, 1, 10},
        {0, 100, 0, 0, 5},        // no levels
        {50, 0, 10, 10, 5},       // no rating against a defense
        {0, 0, 10, 10, 100},      // nothing against nothing: the formula, not 5
        {100, 800, 10, 10, 97},   // above the soft cap, below 100
        // Above the soft cap the steps' rounding order shows: S x f / 111 first,
        // then x 90 / S, then 2 x f x level / L in one division.
        {10, 100, 10, 10, 98},
        {50, 500, 10, 10, 98},
        {253, 561, 23, 46, 99},
        {104, 492, 73, 89, 98},
        {10, 15642, 80, 66, 98},
        {1893, 6504, 56, 74, 96},
        {758, 19790, 61, 81, 100},
        {-10, 20, 50, 10, 37},   // a negative defense adds to the rating
        {-10, -20, 10, 10, 5},   // and a rating that stays negative counts against
        {100, -50, 10, 10, 5},
        {100, INT32_MAX, 10, 10, 100},   // no 32-bit wrap of 111 x R or of R + defense
        {INT32_MAX, INT32_MAX, 10, 10, 55},
        {INT32_MIN, INT32_MAX, 10, 10, 100},
        {0, INT32_MAX, INT32_MAX, INT32_MAX, 100},   // 2 x f x level in 64 bits
        {INT32_MAX, 100, 1, 1, 5},
    };
    // EXPECT_EQ does not stop the loop, so one run reports every wrong row, each printed with its
    // four inputs.
    for (const Case& c : cases)
        EXPECT_EQ(ComputeHitChance(c.defense, c.rating, c.defenderLevel, c.attackerLevel), c.expected)
            << c.defense << " " << c.rating << " " << c.defenderLevel << " " << c.attackerLevel;
}

// ApplyAvoidCode takes the hit flags so far and the defender's avoid code. The table shows that
// ranged and dodged give the same flag and an evade leaves nothing set. The blocked and first-roll
// bits combine, as the 0x8010 row shows.
TEST(HitChanceFormula, AvoidCodesMapOntoHitFlags) {
    struct Case {
        uint32_t avoid, expected;
    };
    // Every row starts from kHitLanded alone, so the expected value is the whole flag word the
    // mapping leaves.
    const Case cases[] = {
        {0, 0x1},
        {kAvoidFirstRoll, 0x10},
        {kAvoidRanged, 0x200},
        {kAvoidDodged, 0x200},
        {kAvoidEvaded, 0x0},
        {kAvoidBlocked, 0x8000},
        {kAvoidBlocked | kAvoidFirstRoll, 0x8010},
    };
    for (const Case& c : cases) EXPECT_EQ(ApplyAvoidCode(kHitLanded, c.avoid), c.expected) << c.avoid;
    // Flags a missile set before stay; only the landed bit goes.
    EXPECT_EQ(ApplyAvoidCode(kHitLanded | kHit4 | kHit8, kAvoidDodged), kHit4 | kHit8 | kHitAvoided);
}

// ---- the world ----------------------------------------------------------------------------

struct Seed {
    // The two halves are written straight into a unit's seedLow and seedHigh, by Rolls and by the
    // fixture's Script.
    uint32_t low, high;
};

// The first `n` draws (mod 100) of a unit sequence starting at the seed, from
// a scratch unit so the world's units are not touched.
std::vector<uint32_t> Rolls(Seed seed, int n) {
    // A zeroed, 4-aligned buffer the size of a unit stands in for one. Only the type and the seed
    // are set, so NextUnitRandom sees no other unit's state.
    alignas(4) uint8_t bytes[kUnitSize] = {};
    Unit* scratch = reinterpret_cast<Unit*>(bytes);
    scratch->type = kUnitMonster;
    scratch->seedLow = seed.low;
    scratch->seedHigh = seed.high;
    std::vector<uint32_t> rolls;
    // Each call advances the scratch seed. Reducing it mod 100 gives the same number the rules
    // compare against a percent chance.
    for (int i = 0; i < n; ++i) rolls.push_back(NextUnitRandom(scratch) % 100);
    return rolls;
}

// A seed whose first draws (mod 100) are exactly `wanted`.
Seed SeedFor(const std::vector<uint32_t>& wanted) {
    // A brute-force search with the high half fixed at 0x2545 and the low half counting up from 1.
    // An empty list matches at once with low 1. If draws mod 100 spread evenly, each extra wanted
    // draw multiplies the expected tries by 100, so three draws take about a million tries.
    for (uint32_t low = 1; low < 50'000'000; ++low) {
        const Seed seed{low, 0x2545};
        if (Rolls(seed, static_cast<int>(wanted.size())) == wanted) return seed;
    }
    // No low half under 50 million gave the wanted prefix; the test fails with this exception.
    throw std::logic_error("no seed found");
}

class CombatHitTest : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        world().MakeMonsterClassRecords(200);
        // Frame 100 is why a success sets avoidCooldownFrame to 104, four frames on.
        world().game()->frame = 100;
        // The game's expansion flag is the 1 that FirstAvoidRollComesBeforeTheBlock expects as
        // Ord10212's second argument.
        world().game()->expansion = 1;
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_CanAttackTarget, [](Unit*, Unit*, GameInstance*) { return 1; });
        roll_.Install(world());
    }

    // SeedFor's search runs here, before the code under test. Only the last scripted seed is kept
    // in scripted_, so DrawsTaken speaks only of the unit scripted last.
    void Script(Unit* unit, const std::vector<uint32_t>& rolls) {
        const Seed seed = SeedFor(rolls);
        unit->seedLow = seed.low;
        unit->seedHigh = seed.high;
        scripted_ = seed;
    }
    // How many draws the unit's sequence advanced since Script (-1: not a
    // state the sequence reaches within 8 draws).
    int DrawsTaken(const Unit* unit) const {
        alignas(4) uint8_t bytes[kUnitSize] = {};
        Unit* scratch = reinterpret_cast<Unit*>(bytes);
        scratch->type = kUnitMonster;
        scratch->seedLow = scripted_.low;
        scratch->seedHigh = scripted_.high;
        for (int n = 0; n <= 8; ++n) {
            if (scratch->seedLow == unit->seedLow && scratch->seedHigh == unit->seedHigh) return n;
            NextUnitRandom(scratch);
        }
        return -1;
    }

    // Monster class 20 is given an owner, so a test can tell rules that follow the owner's side
    // from rules that look only at the unit itself.
    Unit* Pet(Unit* owner) {
        Unit* pet = world().AddMonster(20);
        testing::SetMonsterOwner(pet, owner);
        return pet;
    }

    testing::AttackRollHost roll_;
    // Zero until Script runs, which DrawsTaken then compares against.
    Seed scripted_{};
};

// ---- the hit roll ------------------------------------------------------------------------

// A monster attacker: rating = stat 19 + 5 x dexterity + bonus, raised by
// stat 119 percent; defense = stat 33 (melee) or 32 (ranged) + ordinal 10672.
// The chance is drawn from the attacker's sequence; a hit tells the host.
TEST_F(CombatHitTest, MonsterAttackerRollsAgainstItsChance) {
    // Trace for the rows below. The rating is stat 19's 100, plus 5 x stat 2's 20, plus the bonus
    // 50, giving 250; stat 119's 20 percent raises it to 300. The defense is stat 33's 200 (melee)
    // or stat 32's 500 (ranged), plus the host's defenseBonus of 100.
    Unit* wolf = world().AddMonster(7);
    Unit* player = world().AddPlayer("Alice");
    world().SetBaseStat(wolf, 19, 100);
    world().SetBaseStat(wolf, 2, 20);
    world().SetBaseStat(wolf, 119, 20);
    world().SetBaseStat(wolf, 12, 10);
    world().SetBaseStat(player, 12, 10);
    world().SetBaseStat(player, 33, 200);
    world().SetBaseStat(player, 32, 500);
    roll_.defenseBonus = 100;
    struct Case {
        bool ranged;
        uint32_t roll;
        int32_t expected;
    };
    // Rating 250 raised 20% to 300; melee defense 300 gives 55, ranged 600 gives 37.
    const Case cases[] = {{false, 54, 1}, {false, 55, 0}, {true, 36, 1}, {true, 37, 0}};
    for (const Case& c : cases) {
        world().ClearCalls();
        Script(wolf, {c.roll});
        EXPECT_EQ(RollHitChance(wolf, player, 50, c.ranged), c.expected) << c.ranged << " " << c.roll;
        // A single draw from the attacker's sequence, whether or not the attack hits.
        EXPECT_EQ(DrawsTaken(wolf), 1);
        // The host hears of a hit, attacker first and defender second, and hears nothing of a
        // miss.
        EXPECT_EQ(world().Calls(acc::D2GAME_OffDCE70).calls().size(), c.expected == 1 ? 1u : 0u);
        if (c.expected == 1) {
            EXPECT_EQ(world().Calls(acc::D2GAME_OffDCE70).last(),
                      (std::vector<uint32_t>{ToWord(wolf), ToWord(player)}));
        }
    }
    // A missing attacker or defender yields 0.
    EXPECT_EQ(RollHitChance(nullptr, player, 0, false), 0);
    EXPECT_EQ(RollHitChance(wolf, nullptr, 0, false), 0);
}

// A player attacker: rating from ordinal 10621, which the host may adjust
// with the defense; the percent adds the bonus, stat 119, the weapon's
// ordinal 10804 (melee only) and the stat-179 entries of the monster's type.
TEST_F(CombatHitTest, PlayerAttackerRatingPercentAndMonsterTypeBonus) {
    Unit* player = world().AddPlayer("Alice");
    Unit* sword = world().AddItem("swrd");
    Unit* wolf = world().AddMonster(7);
    GetMonStatsRecord(7)->monsterType = 5;
    world().SetBaseStat(player, 12, 20);
    world().SetBaseStat(player, 119, 20);
    world().SetBaseStat(player, 179, 15, /*parameter*/ 5);
    // An entry under parameter 6 is asked about too, but its 100 never enters the percent, as the
    // 75 above shows.
    world().SetBaseStat(player, 179, 100, /*parameter*/ 6);
    world().SetBaseStat(wolf, 12, 10);
    world().SetBaseStat(wolf, 33, 250);
    world().SetBaseStat(wolf, 32, 250);
    roll_.defenseBonus = 50;
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffDB1F0, [](Unit*, Unit*, int32_t* rating, int32_t* defense) {
        *rating += 50;    // 250
        *defense -= 50;   // 250
        return 0;
    });
    MRVN_STAND_IN(world(), D2COMMON_Ord10804, [](int32_t, Unit*, Unit*, Unit*, int32_t, int32_t) { return 30; });
    struct Case {
        const char* what;
        bool ranged, armed, typed;
        int32_t chance;
    };
    const Case cases[] = {
        {"melee, armed, typed monster: percent 75", false, true, true, 93},
        {"ranged: no weapon percent", true, true, true, 86},
        {"unarmed: no weapon percent", false, false, true, 86},
        {"monster without a type: no stat 179", false, true, false, 90},
    };
    for (const Case& c : cases) {
        GetMonStatsRecord(7)->monsterType = c.typed ? 5 : 0;
        // The weapon lookup answers the sword or nothing per row. The lambda reads c and sword by
        // reference, and both outlive the roll.
        MRVN_STAND_IN(world(), D2GAME_Off372C0, [&](Unit*) { return c.armed ? sword : nullptr; });
        // ClearCalls runs before each roll, so the call lists checked after this loop are those of
        // the second roll alone.
        for (int32_t roll : {c.chance - 1, c.chance}) {
            world().ClearCalls();
            Script(player, {static_cast<uint32_t>(roll)});
            EXPECT_EQ(RollHitChance(player, wolf, 10, c.ranged), roll < c.chance ? 1 : 0) << c.what << " " << roll;
        }
        const std::vector<std::vector<uint32_t>> weaponCalls = world().Calls(acc::D2COMMON_Ord10804).calls();
        EXPECT_EQ(weaponCalls.size(), !c.ranged && c.armed ? 1u : 0u) << c.what;
        if (!weaponCalls.empty()) {
            // The weapon is passed in the fourth slot and the last argument is 0, unlike the
            // critical-strike query, which passes the target and 2.
            EXPECT_EQ(weaponCalls[0], (std::vector<uint32_t>{0, ToWord(player), ToWord(player), ToWord(sword), 0, 0}));
        }
        const std::vector<std::vector<uint32_t>> typeCalls = world().Calls(acc::D2GAME_Off1620).calls();
        // Both stat-179 entries are asked about against the monster's type 5; a monster without a
        // type asks nothing.
        EXPECT_EQ(typeCalls,
                  c.typed ? (std::vector<std::vector<uint32_t>>{{5, 5}, {5, 6}}) : std::vector<std::vector<uint32_t>>{})
            << c.what;
    }
    // Only the last adjustment call is checked; it names the attacker first and the defender
    // second.
    const std::vector<uint32_t> adjust = world().Calls(acc::D2GAME_OffDB1F0).last();
    EXPECT_EQ(adjust.at(0), ToWord(player));
    EXPECT_EQ(adjust.at(1), ToWord(wolf));
}

// ---- reach and the attack roll -------------------------------------------------------------

TEST_F(CombatHitTest, ReachFollowsTheAttackersSide) {
    Unit* player = world().AddPlayer("Alice");
    Unit* wolf = world().AddMonster(7);
    Unit* playerPet = Pet(player);
    Unit* monsterPet = Pet(wolf);
    Unit* defender = world().AddMonster(8);
    // Stat 19's 1000 on every unit gives a chance of 100, so each roll hits and the range checks
    // are reached.
    for (Unit* unit : {player, wolf, playerPet, monsterPet, defender}) {
        world().SetBaseStat(unit, 19, 1000);   // with levels and no defense: a chance of 100
        world().SetBaseStat(unit, 12, 10);
    }
    struct Case {
        const char* what;
        Unit* attacker;
        int32_t attackRange, serverRange, clientRange;
    };
    // Reach 4: +2, +3 for a monster's side, + 5 / 2 + 3 for a player's.
    const Case cases[] = {
        {"player", player, 11, 7, 7},
        {"monster", wolf, 7, 3, 3},
        {"a player's pet", playerPet, 11, 7, 3},
        {"a monster's pet", monsterPet, 7, 3, 3},
    };
    for (const Case& c : cases) {
        world().ClearCalls();
        // RollAttackHit takes the defender first, then the attacker, the game, a bonus of 0 and
        // the reach of 4.
        EXPECT_NE(RollAttackHit(defender, c.attacker, world().game(), 0, 4), 0u) << c.what;
        EXPECT_EQ(world().Calls(acc::D2COMMON_Ord11138).last(),
                  (std::vector<uint32_t>{ToWord(c.attacker), ToWord(defender), static_cast<uint32_t>(c.attackRange)}))
            << c.what;
        EXPECT_EQ(world().Calls(acc::D2GAME_CanAttackTarget).last(),
                  (std::vector<uint32_t>{ToWord(c.attacker), ToWord(defender), ToWord(world().game())}));
        // The server range check and the client one both record an Ord11138 call, whose range
        // argument shows which reach each used.
        EXPECT_EQ(MrvnEdge_IsTargetInMeleeRange(c.attacker, defender), 1);
        EXPECT_EQ(world().Calls(acc::D2COMMON_Ord11138).last().at(2), static_cast<uint32_t>(c.serverRange)) << c.what;
        EXPECT_EQ(IsInMeleeRangeClient(c.attacker, defender), 1);
        EXPECT_EQ(world().Calls(acc::D2COMMON_Ord11138).last().at(2), static_cast<uint32_t>(c.clientRange)) << c.what;
    }
}

TEST_F(CombatHitTest, AttackThatMayNotHitDrawsNothing) {
    Unit* wolf = world().AddMonster(7);
    Unit* player = world().AddPlayer("Alice");
    world().SetBaseStat(wolf, 19, 1000);
    // The wolf is scripted before the player, so scripted_ ends up holding the player's seed.
    Script(wolf, {0});
    Script(player, {0});

    MRVN_STAND_IN_BRIDGED(world(), D2GAME_CanAttackTarget, [](Unit*, Unit*, GameInstance*) { return 0; });
    // When the attack is not allowed, the reach is never asked.
    EXPECT_EQ(RollAttackHit(player, wolf, world().game(), 0, 4), 0u);
    EXPECT_TRUE(world().Calls(acc::D2COMMON_Ord11138).calls().empty());

    MRVN_STAND_IN_BRIDGED(world(), D2GAME_CanAttackTarget, [](Unit*, Unit*, GameInstance*) { return 1; });
    MRVN_STAND_IN(world(), D2COMMON_Ord11138, [](Unit*, Unit*, int32_t) { return 0; });
    // When the target is out of reach, nothing is drawn on either side. The wolf's seed is
    // compared against SeedFor({0}) directly, because DrawsTaken follows only the player.
    EXPECT_EQ(RollAttackHit(player, wolf, world().game(), 0, 4), 0u);
    EXPECT_EQ(DrawsTaken(player), 0);
    EXPECT_EQ(wolf->seedLow, SeedFor({0}).low) << "out of reach: no hit roll";

    Unit* chest = world().AddObject(3);
    MRVN_STAND_IN(world(), D2COMMON_Ord11138, [](Unit*, Unit*, int32_t) { return 1; });
    world().ClearCalls();
    // An object as defender or attacker, or a missing defender, yields 0 before CanAttackTarget is
    // asked.
    EXPECT_EQ(RollAttackHit(chest, wolf, world().game(), 0, 4), 0u);
    EXPECT_EQ(RollAttackHit(player, chest, world().game(), 0, 4), 0u);
    EXPECT_EQ(RollAttackHit(nullptr, wolf, world().game(), 0, 4), 0u);
    EXPECT_TRUE(world().Calls(acc::D2GAME_CanAttackTarget).calls().empty()) << "only players and monsters attack";
}

// The flags by what the defender's roll gave, the attacker always hitting
// (rating 1000 against no defense gives 100). RollAttackHit asks for a melee
// roll, so an avoid code 2 never reaches it.
TEST_F(CombatHitTest, AttackFlagsByAvoidCode) {
    struct Case {
        const char* what;
        int32_t firstRoll, block, blockKind, dodge, evade, mode;
        bool state54;
        std::vector<uint32_t> defenderRolls;
        uint32_t expected;
    };
    // The first two rows differ only in state 54, which takes 0x4 out of the flags. Evade needs a
    // moving mode, hence mode 3; a block needs kind 13 or 5 to draw at all.
    const Case cases[] = {
        {"nothing avoided", 0, 0, 0, 0, 0, 1, false, {}, 0x5},
        {"nothing avoided, state 54", 0, 0, 0, 0, 0, 1, true, {}, 0x1},
        {"first roll (1)", 40, 0, 0, 0, 0, 1, false, {39}, 0x10},
        {"dodged (4)", 0, 0, 0, 30, 0, 1, false, {29}, 0x200},
        {"evaded (8)", 0, 0, 0, 0, 30, 3, false, {29}, 0x0},
        {"blocked (16)", 0, 60, 13, 0, 0, 1, false, {59}, 0x8000},
        {"blocked after a failed first roll", 40, 60, 13, 0, 0, 1, false, {40, 59}, 0x8000},
    };
    for (const Case& c : cases) {
        // Fresh units each row, so no stat, state or avoid cooldown carries over from the row
        // before.
        Unit* wolf = world().AddMonster(7);
        Unit* player = world().AddPlayer("Alice");
        world().SetBaseStat(wolf, 19, 1000);
        world().SetBaseStat(wolf, 12, 10);
        world().SetBaseStat(player, 12, 10);
        world().SetBaseStat(player, 338, c.dodge);
        world().SetBaseStat(player, 340, c.evade);
        world().SetState(player, 54, c.state54);
        player->mode = c.mode;
        roll_.firstAvoidChance = c.firstRoll;
        roll_.blockChance = c.block;
        roll_.blockKind = c.blockKind;
        Script(player, c.defenderRolls);
        // defenderRolls counts only the player's draws; the attacker's hit roll comes from the
        // wolf's own sequence.
        EXPECT_EQ(RollAttackHit(player, wolf, world().game(), 0, 2), c.expected) << c.what;
        EXPECT_EQ(DrawsTaken(player), static_cast<int>(c.defenderRolls.size())) << c.what;
    }
}

// ---- the defender's rolls -----------------------------------------------------------------

TEST_F(CombatHitTest, FirstAvoidRollComesBeforeTheBlock) {
    Unit* wolf = world().AddMonster(7);
    Unit* player = world().AddPlayer("Alice");
    world().SetBaseStat(player, 338, 30);
    struct Case {
        bool firstRoll;
        int32_t chance;
        std::vector<uint32_t> rolls;
        uint32_t expected;
    };
    // A draw hits only when below the chance: 39 takes the 40 first roll, while 40 fails it and
    // falls through to the dodge of 30.
    const Case cases[] = {
        {true, 40, {39}, kAvoidFirstRoll},
        {true, 40, {40, 29}, kAvoidDodged},   // then the dodge roll
        {true, 0, {29}, kAvoidDodged},        // a chance of 0 takes no draw
        {false, 100, {29}, kAvoidDodged},     // not asked: ordinal 10212 is not called
    };
    for (const Case& c : cases) {
        world().ClearCalls();
        roll_.firstAvoidChance = c.chance;
        Script(player, c.rolls);
        // RollAvoidOrBlock takes the first-roll flag, then the attacker, the defender, the game
        // and whether the attack is ranged.
        EXPECT_EQ(RollAvoidOrBlock(c.firstRoll, wolf, player, world().game(), false), c.expected) << c.chance;
        EXPECT_EQ(DrawsTaken(player), static_cast<int>(c.rolls.size())) << c.chance;
        if (c.firstRoll) {
            EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10212).last(), (std::vector<uint32_t>{ToWord(player), 1}));
        } else {
            EXPECT_TRUE(world().Calls(acc::D2COMMON_Ord10212).calls().empty());
        }
        // A success pushes the cooldown to frame 104, which would hold back the next row's dodge.
        PlayerDataOf(player)->avoidCooldownFrame = 0;
    }
    // A missing defender yields 0.
    EXPECT_EQ(RollAvoidOrBlock(true, wolf, nullptr, world().game(), false), 0u);
}

// Block, evade, avoid and dodge by the defender's stats and mode; each case
// scripts the defender's sequence with the draws it expects to take.
TEST_F(CombatHitTest, BlockEvadeAvoidAndDodge) {
    struct Case {
        const char* what;
        int32_t type, mode;
        bool townFlag;
        int32_t block, kind, evade, avoid, dodge;
        bool ranged;
        std::vector<uint32_t> rolls;
        uint32_t expected;
        bool sound;
    };
    const int32_t P = kUnitPlayer, M = kUnitMonster;
    // The rows show the order of the rolls. A block needs kind 5 or 13 and is capped at 75; the
    // town area halves the chance after the cap, taking 75 to 37. Evade is tried only in the
    // moving modes, and a missed evade ends the roll. Avoid counts only against ranged and dodge
    // only against melee. A chance halved to 0 takes no draw, while a chance of 1 still does.
    const Case cases[] = {
        {"block kind 5, with its sound", P, 1, false, 50, 5, 0, 0, 0, false, {49}, kAvoidBlocked, true},
        {"block kind 13, no sound", P, 1, false, 50, 13, 0, 0, 0, false, {49}, kAvoidBlocked, false},
        {"block missed, then dodge", P, 1, false, 50, 13, 0, 0, 30, false, {50, 29}, kAvoidDodged, false},
        {"another block kind takes no draw", P, 1, false, 50, 7, 0, 0, 30, false, {29}, kAvoidDodged, false},
        {"block capped at 75", P, 1, false, 200, 13, 0, 0, 0, false, {75}, 0, false},
        {"block below the cap", P, 1, false, 200, 13, 0, 0, 0, false, {74}, kAvoidBlocked, false},
        {"a monster blocks kind 5 without a sound", M, 1, false, 50, 5, 0, 0, 0, false, {10}, kAvoidBlocked, false},
        {"evade, player mode 3", P, 3, false, 0, 0, 40, 0, 90, false, {39}, kAvoidEvaded, false},
        {"evade missed: no dodge after it", P, 2, false, 0, 0, 40, 0, 90, false, {40}, 0, false},
        {"evade, monster mode 15", M, 15, false, 0, 0, 40, 0, 0, true, {10}, kAvoidEvaded, false},
        {"evade, monster mode 2", M, 2, false, 0, 0, 40, 0, 0, false, {10}, kAvoidEvaded, false},
        {"monster mode 3 is not moving", M, 3, false, 0, 0, 40, 0, 30, false, {29}, kAvoidDodged, false},
        {"player mode 15 is not moving", P, 15, false, 0, 0, 40, 0, 30, false, {29}, kAvoidDodged, false},
        {"moving without evade: no draw", P, 3, false, 0, 0, 0, 90, 90, false, {}, 0, false},
        {"avoid against ranged", P, 1, false, 0, 0, 0, 30, 90, true, {29}, kAvoidRanged, false},
        {"dodge does not count against ranged", P, 1, false, 0, 0, 0, 0, 90, true, {}, 0, false},
        {"avoid does not count against melee", P, 1, false, 0, 0, 0, 90, 0, false, {}, 0, false},
        {"town area halves the dodge", P, 1, true, 0, 0, 0, 0, 60, false, {30}, 0, false},
        {"town area, under the half", P, 1, true, 0, 0, 0, 0, 60, false, {29}, kAvoidDodged, false},
        {"town area halves the block after the cap", P, 1, true, 200, 13, 0, 0, 0, false, {37}, 0, false},
        {"town area, block under the half", P, 1, true, 200, 13, 0, 0, 0, false, {36}, kAvoidBlocked, false},
        {"halved to 0: no draw", P, 1, true, 0, 0, 0, 0, 1, false, {}, 0, false},
        {"a chance of 1 takes its draw", M, 1, false, 0, 0, 0, 0, 1, false, {0}, kAvoidDodged, false},
    };
    // One attacker serves every row; only the defender is rebuilt.
    Unit* attacker = world().AddMonster(9);
    for (const Case& c : cases) {
        Unit* defender = c.type == P ? world().AddPlayer("Alice") : world().AddMonster(7);
        defender->mode = c.mode;
        // Every town-area row is a player's, so the player data is there to flag.
        if (c.townFlag) PlayerDataOf(defender)->inProtectedArea = 1;
        world().SetBaseStat(defender, 340, c.evade);
        world().SetBaseStat(defender, 339, c.avoid);
        world().SetBaseStat(defender, 338, c.dodge);
        roll_.blockChance = c.block;
        roll_.blockKind = c.kind;
        Script(defender, c.rolls);
        world().ClearCalls();
        const size_t sentBefore = world().sent().size();

        EXPECT_EQ(RollBlock(defender, attacker, c.ranged), c.expected) << c.what;
        EXPECT_EQ(DrawsTaken(defender), static_cast<int>(c.rolls.size())) << c.what;
        // Ord10431 is consulted whenever the block chance is positive, even for a kind that then
        // draws nothing. Its fourth argument is not checked.
        if (c.block > 0) {
            const std::vector<uint32_t> kindCall = world().Calls(acc::D2COMMON_Ord10431).last();
            EXPECT_EQ(kindCall.at(0), 75u);
            EXPECT_EQ(kindCall.at(1), ToWord(defender));
            EXPECT_EQ(kindCall.at(2), ToWord(defender->inventory));
            EXPECT_EQ(kindCall.at(4), static_cast<uint32_t>(-1));
            EXPECT_EQ(kindCall.at(5), 1u);
        } else {
            EXPECT_TRUE(world().Calls(acc::D2COMMON_Ord10431).calls().empty()) << c.what;
        }
        // ASSERT stops the row before sent().back() when no packet was sent.
        ASSERT_EQ(world().sent().size(), sentBefore + (c.sound ? 1 : 0)) << c.what;
        if (c.sound) {
            const testing::SentPacket& sound = world().sent().back();
            EXPECT_EQ(sound.client, PlayerDataOf(defender)->client);
            const uint32_t id = static_cast<uint32_t>(defender->unitId);
            // The unit id follows the first two bytes low byte first, and the sound number closes
            // the packet, also low byte first.
            EXPECT_EQ(sound.bytes, (std::vector<uint8_t>{0x2C, 0xF0, static_cast<uint8_t>(id),
                                                         static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id >> 16),
                                                         static_cast<uint8_t>(id >> 24), 0x69, 0x12}));   // sound 4713
        }
        // Runs only when PlayerDataOf gives a record. Any success sets the cooldown to frame 100
        // plus 4; a failure leaves it at 0.
        if (PlayerData* data = PlayerDataOf(defender)) {
            EXPECT_EQ(data->avoidCooldownFrame, c.expected != 0 ? 104 : 0) << c.what;
        }
    }
    // A missing defender yields 0.
    EXPECT_EQ(RollBlock(nullptr, attacker, false), 0u);
}

// After a player's success no roll for 4 frames: nothing is drawn or asked.
TEST_F(CombatHitTest, SuccessesKeepAPlayerFromAnotherForFourFrames) {
    Unit* attacker = world().AddMonster(9);
    Unit* player = world().AddPlayer("Alice");
    world().SetBaseStat(player, 338, 100);
    // A dodge of 100 against a draw of 5 succeeds at frame 100 and sets the cooldown to 104.
    Script(player, {5});
    EXPECT_EQ(RollBlock(player, attacker, false), kAvoidDodged);
    EXPECT_EQ(PlayerDataOf(player)->avoidCooldownFrame, 104);

    roll_.blockChance = 75;
    roll_.blockKind = 13;
    // Frames 100 and 103 are both before the cooldown, so the block chance of 75 is never drawn
    // and OffDA540 is not asked.
    for (uint32_t frame : {100u, 103u}) {
        world().game()->frame = frame;
        Script(player, {50});
        world().ClearCalls();
        EXPECT_EQ(RollBlock(player, attacker, false), 0u) << frame;
        EXPECT_EQ(DrawsTaken(player), 0) << frame;
        EXPECT_TRUE(world().Calls(acc::D2GAME_OffDA540).calls().empty()) << frame;
        // The first avoid roll is not held back by it.
        roll_.firstAvoidChance = 100;
        EXPECT_EQ(RollAvoidOrBlock(true, attacker, player, world().game(), false), kAvoidFirstRoll) << frame;
        EXPECT_EQ(DrawsTaken(player), 1) << frame;
        // The first avoid chance is put back to 0, so it cannot hit again at frame 104.
        roll_.firstAvoidChance = 0;
    }
    world().game()->frame = 104;
    Script(player, {74});
    // At frame 104 the block rolls again. So the cooldown ends at its own frame, and the
    // first-roll successes at frames 100 and 103 did not move it. The block is tried before the
    // dodge of 100; the new cooldown is 108.
    EXPECT_EQ(RollBlock(player, attacker, false), kAvoidBlocked);
    EXPECT_EQ(PlayerDataOf(player)->avoidCooldownFrame, 108);

    // A player whose game is gone cannot be timed: nothing.
    Unit* lost = world().AddPlayer("Bob");
    world().SetBaseStat(lost, 338, 100);
    // Without a game there is no frame to compare, so the roll yields 0.
    lost->game = nullptr;
    EXPECT_EQ(RollBlock(lost, attacker, false), 0u);
}

// ---- critical strikes ------------------------------------------------------------------------

class CriticalStrikeTest : public CombatHitTest {
protected:
    // The critical chance comes from criticalChance_, and each draw pops the next scripted value;
    // an unscripted draw throws, so a test fails on any extra roll.
    void SetUp() override {
        CombatHitTest::SetUp();
        MRVN_STAND_IN(world(), D2COMMON_Ord10804,
                      [this](int32_t, Unit*, Unit*, Unit*, int32_t, int32_t) { return criticalChance_; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_SeedRandomBetween, [this](uint32_t*, int32_t, int32_t) {
            if (rolls_.empty()) throw std::logic_error("a draw that was not scripted");
            const int32_t roll = rolls_.front();
            rolls_.pop_front();
            return roll;
        });
    }
    int32_t criticalChance_ = 0;
    std::deque<int32_t> rolls_;
};

// Ordinal 10804 (with a target), stat 337 and deadly strike in turn, each
// capped; a chance that is not positive takes no draw.
TEST_F(CriticalStrikeTest, ThreeChancesInTurnEachCapped) {
    struct Case {
        const char* what;
        bool target;
        int32_t ordinal, stat337, deadly, deadlyCap;
        std::vector<int32_t> rolls;
        bool expected;
    };
    // The chances are tried in turn: 10804, only with a target and capped at 75; then stat 337,
    // capped at 75; then deadly strike, capped at 75 plus stat 210. So a cap of -50 gives 25, and
    // 90 with +10 is capped at 85. Each draw must be below its chance, so 10 misses 10 and then 9
    // hits.
    const Case cases[] = {
        {"10804 under its chance", true, 80, 0, 0, 0, {74}, true},
        {"10804 capped at 75", true, 80, 0, 0, 0, {75}, false},
        {"10804 missed, 337 hits", true, 30, 30, 0, 0, {30, 29}, true},
        {"no target: 337 first", false, 90, 30, 0, 0, {29}, true},
        {"337 capped at 75", true, 0, 100, 0, 0, {75}, false},
        {"deadly strike below its value", true, 0, 0, 50, 0, {49}, true},
        {"deadly strike at its value", true, 0, 0, 50, 0, {50}, false},
        {"deadly strike capped at 75 + stat 210", true, 0, 0, 90, -50, {25}, false},
        {"deadly strike under the cap", true, 0, 0, 90, -50, {24}, true},
        {"deadly strike, cap raised", true, 0, 0, 90, 10, {84}, true},
        {"all three tried", true, 10, 10, 10, 0, {10, 10, 9}, true},
        {"nothing to roll", true, 0, -5, -1, 50, {}, false},
    };
    for (const Case& c : cases) {
        // A fresh attacker each row, so earlier stats do not add to its chances.
        Unit* attacker = world().AddPlayer("Alice");
        Unit* target = c.target ? world().AddMonster(7) : nullptr;
        criticalChance_ = c.ordinal;
        world().SetBaseStat(attacker, 337, c.stat337);
        world().SetBaseStat(attacker, 141, c.deadly);
        world().SetBaseStat(attacker, 210, c.deadlyCap);
        rolls_.assign(c.rolls.begin(), c.rolls.end());
        world().ClearCalls();
        EXPECT_EQ(RollCriticalStrike(target, attacker), c.expected) << c.what;
        EXPECT_TRUE(rolls_.empty()) << c.what << ": every scripted draw taken";
        const auto& draws = world().Calls(acc::D2GAME_SeedRandomBetween).calls();
        ASSERT_EQ(draws.size(), c.rolls.size()) << c.what;
        for (const auto& draw : draws)
            EXPECT_EQ(draw, (std::vector<uint32_t>{ToWord(&attacker->seedLow), 0, 100})) << c.what;
        if (c.target) {
            EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10804).last(),
                      (std::vector<uint32_t>{0, ToWord(attacker), ToWord(attacker), ToWord(target), 0, 2}));
        } else {
            EXPECT_TRUE(world().Calls(acc::D2COMMON_Ord10804).calls().empty());
        }
    }
    // A missing attacker yields false.
    EXPECT_FALSE(RollCriticalStrike(world().AddMonster(7), nullptr));
}

TEST_F(CriticalStrikeTest, DamageBonusesSetTheFlagAndMultiplyByOneAndAHalf) {
    Unit* attacker = world().AddPlayer("Alice");
    Unit* target = world().AddMonster(7);
    DamageRecord* damage = world().Allocate<DamageRecord>();
    auto reset = [&] {
        damage->hitFlags = kHitLanded;
        // 1001 x 256 makes the one-and-a-half times exact: 384384 is 1501 x 256 + 128.
        damage->physical = 1001 * 256;
    };

    reset();
    criticalChance_ = 50;
    rolls_ = {10};
    EXPECT_EQ(ApplyConditionalDamageBonus(damage, attacker, target), 1);
    EXPECT_EQ(damage->hitFlags, kHitLanded | kHitCritical);
    EXPECT_EQ(damage->physical, 1501 * 256 + 128);

    reset();
    rolls_ = {50};
    // A missed roll still returns 1 and leaves the flags and damage as they were; only one draw is
    // scripted because stats 337 and 141 are still 0.
    EXPECT_EQ(ApplyConditionalDamageBonus(damage, attacker, target), 1);
    EXPECT_EQ(damage->hitFlags, kHitLanded);
    EXPECT_EQ(damage->physical, 1001 * 256);

    reset();
    world().SetBaseStat(attacker, 337, 40);   // no target: stat 337 decides
    rolls_ = {39};
    EXPECT_EQ(ApplyConditionalDamageBonus(damage, attacker, nullptr), 1);
    EXPECT_EQ(damage->hitFlags, kHitLanded | kHitCritical);

    // Stat 141 alone, no roll.
    reset();
    // No draw is scripted and stat 337 is now 40, so a roll here would throw. The deadly-strike
    // bonus looks only at stat 141, and any positive value makes it critical.
    EXPECT_EQ(ApplyDeadlyStrikeDamageBonus(damage, attacker), 1);
    EXPECT_EQ(damage->hitFlags, kHitLanded);
    world().SetBaseStat(attacker, 141, 1);
    EXPECT_EQ(ApplyDeadlyStrikeDamageBonus(damage, attacker), 1);
    EXPECT_EQ(damage->hitFlags, kHitLanded | kHitCritical);
    EXPECT_EQ(damage->physical, 1501 * 256 + 128);

    reset();
    // A missing record or attacker yields 0 without touching the damage or drawing.
    EXPECT_EQ(ApplyConditionalDamageBonus(nullptr, attacker, target), 0);
    EXPECT_EQ(ApplyConditionalDamageBonus(damage, nullptr, target), 0);
    EXPECT_EQ(ApplyDeadlyStrikeDamageBonus(nullptr, attacker), 0);
    EXPECT_EQ(ApplyDeadlyStrikeDamageBonus(damage, nullptr), 0);
    EXPECT_EQ(damage->physical, 1001 * 256);
    EXPECT_TRUE(rolls_.empty());
}

// The host's D2Common check asks with its arguments the other way round.
TEST_F(CriticalStrikeTest, SwappedCheckAsksForTheSecondAgainstTheFirst) {
    Unit* attacker = world().AddPlayer("Alice");
    Unit* target = world().AddMonster(7);
    criticalChance_ = 50;
    rolls_ = {49};
    // The check takes the attacker first: Ord10804 sees the same arguments as
    // RollCriticalStrike(target, attacker), and 49 against 50 passes while 50 does not.
    EXPECT_EQ(SwapArgumentsCheck(attacker, target), 1u);
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10804).last(),
              (std::vector<uint32_t>{0, ToWord(attacker), ToWord(attacker), ToWord(target), 0, 2}));
    rolls_ = {50};
    EXPECT_EQ(SwapArgumentsCheck(attacker, target), 0u);
    // The hook yields 0 whatever word it is given.
    EXPECT_EQ(MrvnEdge_ReturnZeroHook(ToWord(attacker)), 0u);
}

// ---- per-hit cost ------------------------------------------------------------------------------

// The whole attack roll on its longest paths: a monster's hit blocked with
// the sound, and a player's hit with a weapon against a typed monster (the
// stat-179 entries read into a local table), then the critical-strike bonus.
TEST_F(CriticalStrikeTest, AnAttackAllocatesNothing) {
    Unit* wolf = world().AddMonster(7);
    Unit* player = world().AddPlayer("Alice");
    Unit* sword = world().AddItem("swrd");
    Unit* bear = world().AddMonster(8);
    GetMonStatsRecord(8)->monsterType = 5;
    // Three units: the wolf attacks the player, whose block of kind 5 sends its sound, and the
    // player attacks the bear, whose draws of 99 fail any chance below 100.
    for (Unit* unit : {wolf, player, bear}) world().SetBaseStat(unit, 12, 10);
    world().SetBaseStat(wolf, 19, 1000);
    world().SetBaseStat(player, 179, 15, 5);
    world().SetBaseStat(player, 337, 50);
    MRVN_STAND_IN(world(), D2GAME_Off372C0, [&](Unit*) { return sword; });
    DamageRecord* damage = world().Allocate<DamageRecord>();
    roll_.blockChance = 60;
    roll_.blockKind = 5;

    uint32_t blocked = 0, playerHit = 0;
    int32_t critical = 0;
    for (int round = 0; round < 2; ++round) {   // the first round binds the thunks
        // The cooldown is cleared each round, or round 1 would skip the player's block. The seed
        // searches and call clearing run before the scope, so their allocations are not counted.
        PlayerDataOf(player)->avoidCooldownFrame = 0;
        Script(player, {10});
        Script(bear, {99, 99});
        // criticalChance_ is 0, so 10804 takes no draw; this 10 is the stat-337 roll, under its
        // 50.
        rolls_ = {10};
        world().ClearCalls();
        const size_t sentBefore = world().sent().size();
        testing::AllocationScope scope;
        blocked = RollAttackHit(player, wolf, world().game(), 0, 2);
        playerHit = RollAttackHit(bear, player, world().game(), 0, 2);
        critical = ApplyConditionalDamageBonus(damage, player, bear);
        // The count is read before any EXPECT, so the assertions' own allocations stay out of it.
        const size_t allocations = scope.count();
        // Round 0 may allocate; only the second round must not.
        if (round == 1) {
            EXPECT_EQ(allocations, 0u);
        }
        EXPECT_EQ(world().sent().size(), sentBefore + 1) << "the block's sound was sent";
    }
    EXPECT_EQ(blocked, kHitBlocked);
    EXPECT_EQ(playerHit, kHitLanded | kHit4);
    EXPECT_EQ(critical, 1);
    EXPECT_EQ(damage->hitFlags & kHitCritical, kHitCritical);
    // The bear's type is asked about once, for the player's single stat-179 entry.
    EXPECT_EQ(world().Calls(acc::D2GAME_Off1620).calls().size(), 1u) << "the monster type was asked";
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10804).calls().size(), 2u) << "the weapon and the critical strike";
}

TEST(CombatHitCost, TheFormulaAndTheFlagMappingAllocateNothing) {
    testing::AllocationScope scope;
    int32_t sum = 0;
    for (int32_t defense : {-100, 0, 100, INT32_MAX})
        for (int32_t rating : {0, 100, INT32_MAX}) sum += ComputeHitChance(defense, rating, 10, 20);
    uint32_t flags = 0;
    for (uint32_t code : {0u, 1u, 2u, 4u, 8u, 16u}) flags |= ApplyAvoidCode(kHitLanded, code);
    // Read before the checks, as above; sum and flags are then checked, which also makes every
    // result in the loops used.
    const size_t allocations = scope.count();
    EXPECT_EQ(allocations, 0u);
    EXPECT_GT(sum, 0);
    EXPECT_NE(flags, 0u);
}

}   // namespace
}   // namespace mrvn
