// Returned damage, the bleeding wound, the fraction of the current life and
// mana absorb on the simulated world: the damage handed to the host, the
// states and stats they leave, and their refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/core/ids/UnitEventTypes.h"
#include "morvane/shared/GameHelpers.h"
#include "tests/morvane/events/UnitEventTestSupport.h"
#include "tests/morvane/support/SimMonsterOwner.h"

namespace mrvn {
namespace {

using testing::StatKeyOf;
using testing::ToWord;

// A key carries its stat id in its upper 16 bits, as c.key >> 16 below reads it: 0x870000 >> 16 is
// 135.
constexpr uint32_t kBleedKey = 0x870000;   // stat 135
constexpr uint32_t kLifeKey = 0x880000;    // stat 136

// Fixture for the damage events: the wielded-weapon and Off372C0 lookups answer wielded_ and
// primary_, and two ordinals answer 1 for every unit.
class UnitEventDamage : public testing::UnitEventTest {
protected:
    void SetUp() override {
        UnitEventTest::SetUp();
        MRVN_STAND_IN(world(), D2COMMON_GetWieldedWeapon, [this](Inventory*) { return wielded_; });
        MRVN_STAND_IN(world(), D2GAME_Off372C0, [this](Unit*) { return primary_; });
        MRVN_STAND_IN(world(), D2COMMON_Ord11006, [](Unit*) { return 1; });
        MRVN_STAND_IN(world(), D2COMMON_Ord11160, [](Unit*, int32_t) { return 1; });
    }
    // Each helper sends a hit event with 0 as its last argument; Bleed passes no damage record.
    int32_t Returned(Unit* owner, Unit* other, uint32_t key, DamageRecord* damage) {
        return AttackerTakesDamageEvent(world().game(), kUnitEventHit, owner, other, damage, key, 0);
    }
    int32_t Bleed(Unit* owner, Unit* other) {
        return BleedingWoundEvent(world().game(), kUnitEventHit, owner, other, nullptr, kBleedKey, 0);
    }
    int32_t Life(Unit* owner, Unit* other, DamageRecord* damage = nullptr) {
        return LifeFractionEvent(world().game(), kUnitEventHit, owner, other, damage, kLifeKey, 0);
    }
    // Copies the bytes logged for a damage call back into a record, so the test checks what was
    // handed and not the caller's hit.
    static DamageRecord Handed(const testing::DamageCall& call) {
        DamageRecord record;
        std::memcpy(&record, call.bytes.data(), sizeof record);
        return record;
    }
    // The bleed list the attacker left on the target: its stat 74 and 189.
    std::pair<int32_t, int32_t> BleedOn(Unit* target) {
        // A target without a bleeding list reads {0, 0}, the same as a zero amount and count.
        StatList* list = world().ListByState(target, kStateBleeding);
        if (list == nullptr) return {0, 0};
        return {world().ListStat(list, kStatLifePerFrame), world().ListStat(list, kStatBleedingCount)};
    }
    Unit* wielded_ = nullptr;
    Unit* primary_ = nullptr;
};

// ---- returned damage -------------------------------------------------------------------

TEST_F(UnitEventDamage, ReturnedDamageGoesToTheOtherPartyOrTheMissilesOwner) {
    struct Case {
        const char* what;
        uint32_t key;
        int32_t strength;
        bool viaMissile;
        int32_t fraction;   // the missile record's share (1,024 = all)
        // Expected fields of the handed record; amounts are in 1/256 points, so 10 << 8 is 10
        // points.
        int32_t physical, second, hitClass;
    };
    // Share 512 of 1,024 halves strength 10 to 5 << 8; share 1 gives 10 / 1,024, under 1, raised
    // to 1 << 8; share 0 applies no scaling and keeps all 10.
    const Case cases[] = {
        {"stat 78 on a monster", StatKeyOf(78), 10, false, 0, 10 << 8, 0, 141},
        {"stat 128 on a monster", StatKeyOf(128), 10, false, 0, 0, 10 << 8, 77},
        {"another stat deals nothing", StatKeyOf(79), 10, false, 0, 0, 0, 0},
        {"through a missile at half", StatKeyOf(78), 10, true, 512, 5 << 8, 0, 141},
        {"through a missile, never below 1", StatKeyOf(78), 10, true, 1, 1 << 8, 0, 141},
        {"through a missile whose share is 0", StatKeyOf(78), 10, true, 0, 10 << 8, 0, 141},
    };
    for (const Case& c : cases) {
        Fresh();
        Unit* owner = Monster();
        Unit* attacker = Monster(21);
        // The attacker needs this flag to take returned damage; the refusals test shows an
        // unflagged monster gets none.
        attacker->flags |= kUnitFlagTakesReturnedDamage;
        // The owner's strength sits under the stat id the key names, so the stat-79 case finds
        // nothing for 78 or 128.
        world().SetBaseStat(owner, static_cast<int32_t>(c.key >> 16), c.strength);
        Unit* other = attacker;
        DamageRecord hit{};
        if (c.viaMissile) {
            // The missile's owner fields point at the attacker, so the damage goes to the attacker
            // and not to the missile.
            other = world().AddMissile(7);
            other->ownerType = attacker->type;
            other->ownerId = attacker->unitId;
            // Indexed by 7, the class of the missile just added.
            missiles_[7].damageReturnFraction = c.fraction;
        }
        EXPECT_EQ(Returned(owner, other, c.key, &hit), 1) << c.what;
        ASSERT_EQ(world().damageCalls().size(), 1u) << c.what;
        const testing::DamageCall& call = world().damageCalls()[0];
        EXPECT_EQ(call.defender, attacker) << c.what;
        EXPECT_EQ(call.attacker, owner) << c.what;
        const DamageRecord record = Handed(call);
        EXPECT_EQ(record.hitFlags, 0x4021u) << c.what;
        EXPECT_EQ(record.physical, c.physical) << c.what;
        EXPECT_EQ(record.returnedAmount, c.second) << c.what;
        EXPECT_EQ(record.hitClass, c.hitClass) << c.what;
        // The first host step is PreApplyDamage, with attacker, game, owner and 1 as its first
        // four arguments.
        EXPECT_EQ(world().DamageStepNames().front(), "PreApplyDamage") << c.what;
        const std::vector<uint32_t>& args = world().damageSteps().front().args;
        EXPECT_EQ(std::vector<uint32_t>(args.begin(), args.begin() + 4),
                  (std::vector<uint32_t>{ToWord(attacker), ToWord(world().game()), ToWord(owner), 1}))
            << c.what;
    }
}

// Every refusal returns 0, and none of them may reach the host with a damage call.
TEST_F(UnitEventDamage, ReturnedDamageRefusals) {
    Unit* owner = Monster();
    world().SetBaseStat(owner, 78, 10);
    Unit* player = world().AddPlayer("Alice");
    player->flags |= kUnitFlagTakesReturnedDamage;
    Unit* unflagged = Monster(21);
    Unit* flagged = Monster(22);
    flagged->flags |= kUnitFlagTakesReturnedDamage;
    Unit* ownerless = world().AddMissile(7);
    Unit* unknownMissile = world().AddMissile(7);
    unknownMissile->ownerType = kUnitMonster;
    unknownMissile->ownerId = flagged->unitId;
    unknownMissile->classId = 500;   // past the missile table
    Unit* lostOwner = world().AddMissile(7);
    lostOwner->ownerType = kUnitMonster;
    // No unit has id 9999, so the owner lookup finds nothing.
    lostOwner->ownerId = 9999;
    Unit* playersPet = Monster(23);
    // The pet carries both flags and is owned by a player, so it is refused even though it takes
    // returned damage.
    playersPet->flags |= kUnitFlagTakesReturnedDamage | kUnitFlagOwnerLookup;
    testing::SetMonsterOwner(playersPet, player);
    DamageRecord hit{};
    struct Case {
        const char* what;
        Unit* other;
        uint32_t key;
        DamageRecord* damage;
    };
    const Case cases[] = {
        {"a player takes none", player, StatKeyOf(78), &hit},
        {"without flag 0x4", unflagged, StatKeyOf(78), &hit},
        {"no strength", flagged, StatKeyOf(77), &hit},
        {"a missile without owner", ownerless, StatKeyOf(78), &hit},
        {"a missile without its record", unknownMissile, StatKeyOf(78), &hit},
        {"a missile whose owner is gone", lostOwner, StatKeyOf(78), &hit},
        {"a missile without a damage record", lostOwner, StatKeyOf(78), nullptr},
        {"no other party", nullptr, StatKeyOf(78), &hit},
        {"bit 31 and a player's side", playersPet, StatKeyOf(78), &hit},
    };
    for (const Case& c : cases) EXPECT_EQ(Returned(owner, c.other, c.key, c.damage), 0) << c.what;
    EXPECT_TRUE(world().damageCalls().empty());
    // A null game refuses even a flagged target with strength that would otherwise be hit.
    EXPECT_EQ(AttackerTakesDamageEvent(nullptr, kUnitEventHit, owner, flagged, &hit, StatKeyOf(78), 0), 0);
}

// Stat 128 runs first: it deals damage but leaves no bleed, and then stat 78 starts a bleed whose
// list names the owner.
TEST_F(UnitEventDamage, ReturnedStat78StartsTheBleedAndStat128DoesNot) {
    Unit* owner = Monster();
    Unit* attacker = Monster(21);
    attacker->flags |= kUnitFlagTakesReturnedDamage;
    world().SetBaseStat(owner, 78, 10);
    world().SetBaseStat(owner, 128, 10);
    world().SetBaseStat(owner, 135, 100);   // the bleed's chance: always
    DamageRecord hit{};
    EXPECT_EQ(Returned(owner, attacker, StatKeyOf(128), &hit), 1);
    EXPECT_EQ(world().ListByState(attacker, kStateBleeding), nullptr);
    EXPECT_EQ(Returned(owner, attacker, StatKeyOf(78), &hit), 1);
    StatList* bleed = world().ListByState(attacker, kStateBleeding);
    ASSERT_NE(bleed, nullptr);
    EXPECT_EQ(bleed->ownerId, owner->unitId);
}

// ---- the bleeding wound -----------------------------------------------------------------------

// The attacker's level 5 and the host's sum of 70 + 5 make a base of 100.
TEST_F(UnitEventDamage, BleedStrengthByDifficultyClassAndSplit) {
    struct Case {
        const char* what;
        bool playerTarget;
        int difficulty;
        int32_t attackerClass;
        int32_t splitStrength;   // stat 501 of the attacker's state-225 list, -1 none
        int32_t perFrame;        // -stat 74 of the new bleed
    };
    // Stat 501 is 200 in all (with the split list's share).
    const Case cases[] = {
        {"a monster target: 100 + 5 x 200", false, 0, 20, -1, 1100},
        {"a player in normal: 8 + 5 x 16", true, 0, 20, -1, 88},
        {"a player in nightmare: 6 + 5 x 12", true, 1, 20, -1, 66},
        {"a player in hell: 4 + 5 x 8", true, 2, 20, -1, 44},
        {"class 290 halves the strength: 8 + 5 x 8", true, 0, 290, -1, 48},
        {"the split: 8 + 5 x (8 + 4)", true, 0, 20, 100, 68},
        {"the split ignores class 290's halving", true, 0, 290, 100, 68},
    };
    // Normal, nightmare and hell give 8, 6 and 4 percent: 100 x 8 % is 8 and 200 x 8 % is 16, so 8
    // + 5 x 16 = 88.
    for (const Case& c : cases) {
        Fresh();
        world().game()->difficulty = static_cast<uint8_t>(c.difficulty);
        Unit* owner = Monster(c.attackerClass);
        Unit* other = c.playerTarget ? world().AddPlayer("Bob") : Monster(21);
        world().SetBaseStat(owner, 135, 100);
        world().SetBaseStat(owner, 12, 5);
        // The base stat 501 is lowered by the split's share so the total stays 200; with split
        // 100, the base 100 gives 8 at normal and the split list's 100 gives 4.
        world().SetBaseStat(owner, 501, c.splitStrength < 0 ? 200 : 200 - c.splitStrength);
        if (c.splitStrength >= 0) {
            StatList* split = world().NewStatList(0, 225);
            world().SetListStat(split, 501, c.splitStrength);
            world().Attach(owner, split);
        }
        EXPECT_EQ(Bleed(owner, other), 1) << c.what;
        EXPECT_EQ(BleedOn(other), std::make_pair(-c.perFrame, 1)) << c.what;
        // The band increments read 9 to 45 whatever the target, difficulty or class.
        EXPECT_EQ(bandIncrements_, (std::vector<int32_t>{9, 18, 27, 36, 45})) << c.what;
        StatList* list = world().ListByState(other, kStateBleeding);
        ASSERT_NE(list, nullptr) << c.what;
        EXPECT_EQ(list->expiryFrame, static_cast<int32_t>(testing::kEventFrame + kBleedingFrames)) << c.what;
    }
}

TEST_F(UnitEventDamage, BleedResistancePierceAndWhereTheTargetStands) {
    struct Case {
        const char* what;
        bool playerAttacker;
        bool playersPet;
        int32_t resist, pierce, weaponPierce;
        int32_t perFrame;
    };
    // D = 100 + 5 x 20 = 200 against a monster.
    const Case cases[] = {
        {"no resistance", false, false, 0, 0, 0, 200},
        {"resistance 40", false, false, 40, 0, 0, 120},
        {"resistance 40 less pierce 10", false, false, 40, 10, 0, 140},
        {"full resistance is never pierced", false, false, 100, 50, 0, 0},
        {"a negative remainder is halved: -40 / 2", false, false, 10, 50, 0, 240},
        {"a player's weapon pierce is left out: 40 - (30 - 20)", true, false, 40, 30, 20, 140},
        {"a pet of a player takes a quarter", false, true, 0, 0, 0, 50},
    };
    // From D = 200: resistance 40 keeps 60 %, 120; pierce 10 leaves 30, 140; 10 - 50 = -40 halves
    // to -20, 200 x 120 % = 240; a quarter for a player's pet is 50.
    for (const Case& c : cases) {
        Fresh();
        Unit* owner = c.playerAttacker ? world().AddPlayer("Alice") : Monster();
        world().SetBaseStat(owner, 135, 100);
        world().SetBaseStat(owner, 12, 5);
        world().SetBaseStat(owner, 501, 20);
        world().SetBaseStat(owner, 425, c.pierce);
        // With a player attacker, pierce 30 minus the sword's 20 leaves 10, and resistance 40 - 10
        // = 30 keeps 140.
        if (c.playerAttacker) {
            Unit* sword = world().AddItem("ssd ", 45);
            world().Equip(owner, sword, 4);
            world().SetBaseStat(sword, 425, c.weaponPierce);
            wielded_ = sword;
            ord10747_ = 1;
        }
        Unit* other = Monster(21);
        // Giving the target a player owner makes it a player's pet, which takes a quarter.
        if (c.playersPet) testing::SetMonsterOwner(other, world().AddPlayer("Carol"));
        world().SetBaseStat(other, 36, c.resist);
        EXPECT_EQ(Bleed(owner, other), 1) << c.what;
        EXPECT_EQ(BleedOn(other).first, -c.perFrame) << c.what;
    }
}

TEST_F(UnitEventDamage, APlayersResistanceCountsAtMostHalfAndTheTownAreaKeepsTheBleedOff) {
    world().AddLevel(157, 4);
    Room* townArea = world().AddRoom(157, 20600, 10200, 200, 200);
    Room* outside = world().AddRoom(157, 21000, 11000, 200, 200);
    world().game()->difficulty = 2;   // base 4 + 5 x (200 x 4 %) = 44
    struct Case {
        const char* what;
        int32_t resist;
        Room* room;
        int32_t x, y;
        int32_t perFrame;
    };
    // 44 x 70 % = 30.8 truncates to 30; resistance 50 and 80 both keep half, 22; inside the
    // rectangle the amount is 0 though the event still returns 1.
    const Case cases[] = {
        {"resistance 30", 30, outside, 21050, 11050, 30},
        {"resistance 50", 50, outside, 21050, 11050, 22},
        {"resistance 80 counts as 50", 80, outside, 21050, 11050, 22},
        {"inside the rectangle", 0, townArea, 20660, 10300, 0},
        {"in the level outside the rectangle", 0, townArea, 20610, 10210, 44},
    };
    // No Fresh here: each case makes a new owner and a new player, so the bleeds do not stack.
    for (const Case& c : cases) {
        Unit* owner = Monster();
        world().SetBaseStat(owner, 135, 100);
        world().SetBaseStat(owner, 12, 5);
        world().SetBaseStat(owner, 501, 200);
        Unit* player = world().AddPlayer("Bob");
        world().SetBaseStat(player, 36, c.resist);
        world().Place(player, c.room, c.x, c.y);
        EXPECT_EQ(Bleed(owner, player), 1) << c.what;
        EXPECT_EQ(BleedOn(player).first, -c.perFrame) << c.what;
    }
}

TEST_F(UnitEventDamage, BleedsFromOneAttackerAddUpThreeTimesThenOnlyRefresh) {
    Unit* owner = world().AddPlayer("Alice");
    world().SetBaseStat(owner, 135, 100);
    world().SetBaseStat(owner, 12, 5);
    world().SetBaseStat(owner, 501, 20);   // 200 a bleed, 3 on the meter (200 x 5 / 256)
    PlayerDataOf(owner)->meterDamage = 1000;
    Unit* other = Monster(21);
    // Each bleed from the same attacker adds 200, up to a count of 3; the fourth stays at -600
    // with count 3.
    const std::pair<int32_t, int32_t> expected[] = {{-200, 1}, {-400, 2}, {-600, 3}, {-600, 3}};
    for (int i = 0; i < 3; ++i) {
        world().game()->frame = testing::kEventFrame + 10 * i;
        EXPECT_EQ(Bleed(owner, other), 1);
        EXPECT_EQ(BleedOn(other), expected[i]) << "bleed " << i + 1;
    }
    // Three bleeds of 3 meter points each; the last frame is the third bleed's, 20 frames after
    // the first.
    EXPECT_EQ(PlayerDataOf(owner)->meterDamage, 1000 + 3 * 3);
    EXPECT_EQ(PlayerDataOf(owner)->meterLastFrame, static_cast<int32_t>(testing::kEventFrame + 20));

    // The fourth, 25 frames after the third: 100 frames were left, so the
    // meter takes 200 x (25 / 125) / 100; the amount stays and the state is refreshed.
    world().game()->frame = testing::kEventFrame + 45;
    EXPECT_EQ(Bleed(owner, other), 1);
    EXPECT_EQ(BleedOn(other), expected[3]);
    EXPECT_EQ(world().ListByState(other, kStateBleeding)->expiryFrame,
              static_cast<int32_t>(testing::kEventFrame + 45 + kBleedingFrames));
    // 200 x 25 / 125 / 100 is 0.4, which truncates to 0.
    EXPECT_EQ(PlayerDataOf(owner)->meterDamage, 1000 + 9 + 0);

    // Long after the list's expiry (the list still there): the meter's factor is
    // 1, never a wrapped difference.
    world().game()->frame = testing::kEventFrame + 100000;
    world().SetBaseStat(owner, 501, 20000);   // 100,100 a bleed: 1,001 on the meter
    EXPECT_EQ(Bleed(owner, other), 1);
    EXPECT_EQ(PlayerDataOf(owner)->meterDamage, 1000 + 9 + 1001);
    // The count is already 3, so even the far stronger bleed only refreshes the list and the
    // amount stays -600.
    EXPECT_EQ(BleedOn(other), expected[3]);
}

// Zero chance, a missing party on either side and a null game each return 0; none of them leaves a
// bleeding list on the target.
TEST_F(UnitEventDamage, BleedRefusals) {
    Unit* owner = Monster();
    Unit* other = Monster(21);
    world().SetBaseStat(owner, 135, 0);
    EXPECT_EQ(Bleed(owner, other), 0) << "no chance";
    world().SetBaseStat(owner, 135, 100);
    EXPECT_EQ(Bleed(owner, nullptr), 0);
    EXPECT_EQ(Bleed(nullptr, other), 0);
    EXPECT_EQ(BleedingWoundEvent(nullptr, kUnitEventHit, owner, other, nullptr, kBleedKey, 0), 0);
    EXPECT_EQ(world().ListByState(other, kStateBleeding), nullptr);
}

// ---- a fraction of the current life ---------------------------------------------------------

TEST_F(UnitEventDamage, LifeFractionDivisors) {
    struct Case {
        const char* what;
        bool player;
        int32_t ord11104, ord10278, levelFactor;
        int32_t lifeAfter;
    };
    // Life 100 (25,600) of 200.
    const Case cases[] = {
        {"a player: 10", true, 0, 0, 0, 25600 - 2560},
        {"a monster: 8", false, 0, 0, 0, 25600 - 3200},
        {"ordinal 11104: 10", false, 1, 0, 0, 25600 - 2560},
        {"ordinal 10278: 50 squared + 80", false, 0, 1, 0, 25590},   // 9.92 taken: trunc(25590.08)
        {"the host's factor 50: 10 + 5", false, 1, 0, 50, 23893},    // trunc(25600 - 1706.67)
        {"the host's factor on 8: 8 + 4", false, 0, 0, 50, 23466},   // trunc(25600 - 2133.33)
    };
    for (const Case& c : cases) {
        Fresh();
        ord11104_ = c.ord11104;
        ord10278_ = c.ord10278;
        levelFactor_ = c.levelFactor;
        Unit* owner = Monster();
        world().SetBaseStat(owner, 136, 100);
        Unit* other = c.player ? world().AddPlayer("Bob") : Monster(21);
        world().SetBaseStat(other, 6, 25600);
        world().SetBaseStat(other, 7, 51200);
        EXPECT_EQ(Life(owner, other), 1) << c.what;
        EXPECT_EQ(world().StatOf(other, 6), c.lifeAfter) << c.what;
        // Each hit shows effect 147 on the target.
        EXPECT_EQ(Shown(other), (std::vector<std::vector<uint32_t>>{{147, 0}})) << c.what;
    }
}

TEST_F(UnitEventDamage, LifeFractionResistanceSkill97AndTheFloor) {
    constexpr int32_t kBonusCalc = 31, kDivisorCalc = 32;
    skills_[97].calcs[2] = kBonusCalc;
    skills_[97].calcs[3] = kDivisorCalc;
    struct Case {
        const char* what;
        int32_t chance, resist, bonus, divisorCalc;
        int32_t life;
        int32_t result, lifeAfter;
        bool died;
    };
    // Calc 100 makes the divisor 10 / (1 + 1) = 5, a loss of 5,120; calc 1900 makes it 10 / 20,
    // below 1, so all life goes and the death flag is set; calc -100 makes the factor 0 and is
    // refused.
    const Case cases[] = {
        {"resistance 50 keeps half of the share", 100, 50, 0, 0, 25600, 1, 25600 - 1280, false},
        {"resistance 100 is not hit", 100, 100, 0, 0, 25600, 0, 25600, false},
        {"skill 97's bonus is the chance", 0, 0, 100, 0, 25600, 1, 25600 - 2560, false},
        {"skill 97 divides by 1 + calc / 100", 100, 0, 0, 100, 25600, 1, 25600 - 5120, false},
        {"a divisor below 1 takes everything", 100, 0, 0, 1900, 25600, 1, 0, true},
        {"a divisor of 0 does nothing", 100, 0, 0, -100, 25600, 0, 25600, false},
        {"a negative divisor does nothing", 100, 0, 0, -200, 25600, 0, 25600, false},
        {"no chance", 0, 0, 0, 0, 25600, 0, 25600, false},
    };
    ord11104_ = 1;   // a divisor of 10
    for (const Case& c : cases) {
        Unit* owner = Monster();
        world().SetBaseStat(owner, 136, c.chance);
        // The skill is given only when it has a bonus or divisor calc to apply; the other cases
        // use the plain divisor of 10.
        const bool skill97 = c.bonus != 0 || c.divisorCalc != 0;
        if (skill97) {
            UnitSkill* skill = world().GiveSkill(owner, 97, 4);
            world().SetActiveSkill(owner, skill);
            world().SetSkillCalc(97, kBonusCalc, c.bonus);
            world().SetSkillCalc(97, kDivisorCalc, c.divisorCalc);
        }
        Unit* other = Monster(21);
        world().SetBaseStat(other, 6, c.life);
        world().SetBaseStat(other, 36, c.resist);
        DamageRecord damage{};
        EXPECT_EQ(Life(owner, other, &damage), c.result) << c.what;
        EXPECT_EQ(world().StatOf(other, 6), c.lifeAfter) << c.what;
        // The death flag is set only when the life reaches 0.
        EXPECT_EQ((damage.hitFlags & kHitTargetDied) != 0, c.died) << c.what;
    }
}

TEST_F(UnitEventDamage, LifeFractionFillsAPlayersMeterAndSparesProtectedPlayers) {
    ord11104_ = 1;
    Unit* owner = world().AddPlayer("Alice");
    world().SetBaseStat(owner, 136, 100);
    PlayerData* data = PlayerDataOf(owner);
    data->meterSampleCount = 1;
    data->meterDamage = 7;
    Unit* other = Monster(21);
    world().SetBaseStat(other, 6, 25600);
    EXPECT_EQ(Life(owner, other), 1);
    EXPECT_EQ(data->meterDamage, 7 + 10);   // 2,560 / 256
    EXPECT_EQ(data->meterLastFrame, static_cast<int32_t>(testing::kEventFrame));

    // Without samples the meter stays.
    data->meterSampleCount = 0;
    EXPECT_EQ(Life(owner, other), 1);
    EXPECT_EQ(data->meterDamage, 17);

    // A player in the town-area rectangle is not hit by a player's side.
    world().AddLevel(157, 4);
    Room* townArea = world().AddRoom(157, 20600, 10200, 200, 200);
    Unit* bob = world().AddPlayer("Bob");
    world().Place(bob, townArea, 20660, 10300);
    world().SetBaseStat(bob, 6, 25600);
    EXPECT_EQ(Life(owner, bob), 0);
    EXPECT_EQ(world().StatOf(bob, 6), 25600);
    // A monster attacker hits Bob in the same rectangle for the full 2,560.
    Unit* wolf = Monster();
    world().SetBaseStat(wolf, 136, 100);
    EXPECT_EQ(Life(wolf, bob), 1) << "a monster's side is not kept out";
    EXPECT_EQ(world().StatOf(bob, 6), 25600 - 2560);
}

// ---- mana absorb ---------------------------------------------------------------------------

class ManaAbsorb : public testing::UnitEventTest {
protected:
    static constexpr int32_t kSkill = 300;
    static constexpr int32_t kState = 30;
    void SetUp() override {
        UnitEventTest::SetUp();
        // The aura state 30 matches the list attached to the owner in SetUp, which the refusals
        // test needs to be present.
        skills_[kSkill].auraState = kState;
        skills_[kSkill].calcs[0] = 11;
        skills_[kSkill].calcs[1] = 12;
        skills_[kSkill].eventStateIndex = 3;
        // An event-state index at or past this bound is not shown.
        world().tables()->skillEventBound = 10;
        world().SetSkillCalc(kSkill, 11, 50);   // half of each amount
        world().SetSkillCalc(kSkill, 12, 16);   // mana 1 : 1
        auto* table = &MRVN_HOST_VARIABLE(D2GAME_OffFC3E8);
        // {offset, flag}: two offsets outside the record, one amount that stays 0.
        const int32_t entries[16] = {0x08, 1, 0x10, 0, 0x1C, 0, 0x24, 1, 0x6C, 1, -4, 1, 0x20, 0, 0x68, 0};
        // Entries are read in pairs: physical and cold carry flag 1 and are taken from a player or
        // ordinal-11104 side; fire and lightning have flag 0 and are taken only otherwise.
        std::memcpy(static_cast<void*>(table), entries, sizeof entries);
        MRVN_STAND_IN(world(), D2GAME_GetUnitX, [](Unit*) { return 4100; });
        MRVN_STAND_IN(world(), D2GAME_GetUnitY, [](Unit*) { return 4200; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10192, [this](Unit*, int32_t, int32_t) { return static_cast<void*>(this); });
        MRVN_STAND_IN(world(), D2COMMON_Ord10266, [](void*) { return 0x104; });
        owner_ = world().AddPlayer("Alice");
        StatList* list = world().NewStatList(0, kState);
        world().Attach(owner_, list);
    }
    int32_t Absorb(Unit* other, DamageRecord* damage, int32_t skill = kSkill) {
        // The skill id travels as the event key, and the game passed is null.
        return ManaAbsorbEvent(nullptr, 0, owner_, other, damage, static_cast<uint32_t>(skill), 4);
    }
    static DamageRecord Hit() {
        DamageRecord damage{};
        damage.physical = 1000;
        damage.fire = 2000;
        damage.lightning = 400;
        damage.cold = 600;
        return damage;
    }
    Unit* owner_ = nullptr;
};

TEST_F(ManaAbsorb, WhichAmountsAreTakenAndTheManaSpent) {
    struct Case {
        const char* what;
        int32_t mana;
        int32_t otherKind;   // 0 none, 1 monster, 2 monster with ordinal 11104, 3 player
        int32_t physical, fire, lightning, cold;
        int32_t manaAfter;
    };
    // Every entry takes half: 500 + 1,000 + 200 + 300 = 2,000 mana. Flagged only: 500 + 300 = 800.
    // With 700 mana, physical takes 500 and fire 200 of its 1,000, leaving fire at 1,800 and
    // lightning and cold whole.
    const Case cases[] = {
        {"no other party: every entry", 25600, 0, 500, 1000, 200, 300, 25600 - 2000},
        {"a monster: every entry", 25600, 1, 500, 1000, 200, 300, 25600 - 2000},
        {"a monster of ordinal 11104: the flagged ones", 25600, 2, 500, 2000, 400, 300, 25600 - 800},
        {"a player: the flagged ones", 25600, 3, 500, 2000, 400, 300, 25600 - 800},
        {"no mana absorbs nothing", 0, 1, 1000, 2000, 400, 600, 0},
        {"the mana runs out on the way", 700, 1, 500, 1800, 400, 600, 0},
    };
    for (const Case& c : cases) {
        world().SetBaseStat(owner_, 8, c.mana);
        // Kind 2 is a monster for which the ordinal-11104 lookup answers 1.
        ord11104_ = c.otherKind == 2 ? 1 : 0;
        Unit* other = c.otherKind == 0 ? nullptr : c.otherKind == 3 ? world().AddPlayer("Bob") : Monster(21);
        DamageRecord damage = Hit();
        EXPECT_EQ(Absorb(other, &damage), 1) << c.what;
        EXPECT_EQ(damage.physical, c.physical) << c.what;
        EXPECT_EQ(damage.fire, c.fire) << c.what;
        EXPECT_EQ(damage.lightning, c.lightning) << c.what;
        EXPECT_EQ(damage.cold, c.cold) << c.what;
        EXPECT_EQ(world().StatOf(owner_, 8), c.manaAfter) << c.what;
    }
}

// Only the first absorb shows the effect: the others have no other party, no mana, or an index at
// the bound.
TEST_F(ManaAbsorb, TheEffectIsShownOnlyWithAnotherPartyAndSomethingTaken) {
    world().SetBaseStat(owner_, 8, 25600);
    Unit* other = Monster(21);
    DamageRecord damage = Hit();
    EXPECT_EQ(Absorb(other, &damage), 1);
    EXPECT_EQ(Shown(owner_), (std::vector<std::vector<uint32_t>>{{3 + 4, 0}}));
    DamageRecord again = Hit();
    EXPECT_EQ(Absorb(nullptr, &again), 1);
    world().SetBaseStat(owner_, 8, 0);
    EXPECT_EQ(Absorb(other, &again), 1);
    skills_[kSkill].eventStateIndex = 10;   // at the bound
    world().SetBaseStat(owner_, 8, 25600);
    DamageRecord third = Hit();
    EXPECT_EQ(Absorb(other, &third), 1);
    EXPECT_EQ(Shown(owner_).size(), 1u);
}

// After every refusal the damage and mana stay untouched: physical 1,000 and mana 25,600.
TEST_F(ManaAbsorb, Refusals) {
    world().SetBaseStat(owner_, 8, 25600);
    DamageRecord damage = Hit();
    EXPECT_EQ(Absorb(nullptr, nullptr), 0) << "no damage record";
    EXPECT_EQ(Absorb(nullptr, &damage, 400), 0) << "a skill past the table";
    EXPECT_EQ(Absorb(nullptr, &damage, -1), 0) << "a negative skill";
    // The state count is 300 here, so index 300 lies past the end.
    skills_[kSkill].auraState = 300;   // equal to the state count: past the end
    EXPECT_EQ(Absorb(nullptr, &damage), 0) << "the state equal to the count";
    skills_[kSkill].auraState = 31;   // a state the unit does not have
    EXPECT_EQ(Absorb(nullptr, &damage), 0) << "without the state's list";
    skills_[kSkill].auraState = kState;
    world().SetSkillCalc(kSkill, 11, 0);
    EXPECT_EQ(Absorb(nullptr, &damage), 0) << "no percent";
    EXPECT_EQ(damage.physical, 1000);
    EXPECT_EQ(world().StatOf(owner_, 8), 25600);
}

}   // namespace
}   // namespace mrvn
