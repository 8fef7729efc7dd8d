// The server's missile damage and hit entries and the per-target hit
// cooldown, over the simulated world.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/functions/SkillStates.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/skills/MissileFunctions.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::AreaWalk;
using testing::DamageCall;
using testing::DamageStep;
using testing::ToWord;

// SetUp gives skill 40's calc slots these ids, and SetSkillCalc on an id sets what that slot
// yields for the skill.
constexpr int32_t kSkill = 40;
constexpr int32_t kMissileClass = 12;
constexpr int32_t kCalc1 = 101, kCalc2 = 102, kCalc3 = 103, kClientCalc2 = 202, kClientCalc3 = 203, kRangeCalc = 301;

// One CreateMissile call: a copy of the request and the missile made for it.
struct Asked {
    MissileCreateRecord request;
    Unit* made;
};

// Builds the record tables and the world every test shares, and replaces host routines with
// lambdas. ord11018_ carries a value in and asked_ carries requests out, so tests set the one and
// read the other.
class MissileServerFunctions : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        world().MakeSkillRecords(100);
        world().MakeMissileRecords(50);
        world().MakeMonsterClassRecords(100);
        world().MakeStateRecords(300);
        world().MakeItemStatCostRecords(400);
        // One rules block, handed back by D2GAME_Off1320 for every class it is asked about.
        rules_ = world().Allocate<MonsterClassRules>(16);
        // These answer 0 for any input.
        MRVN_STAND_IN(world(), D2COMMON_Ord10033, [](int32_t) { return 0; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10226, [](int32_t) { return 0; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10278, [](Unit*) { return 0; });
        MRVN_STAND_IN(world(), D2COMMON_Ord11104, [](Unit*) { return 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off1320, [this](int32_t) { return rules_; });
        // Points skill 40's three calc slots, two client calc slots and aura range at the ids
        // above.
        SkillRecord* skill = GetSkillRecord(kSkill);
        skill->calcs[0] = kCalc1;
        skill->calcs[1] = kCalc2;
        skill->calcs[2] = kCalc3;
        skill->clientCalcs[1] = kClientCalc2;
        skill->clientCalcs[2] = kClientCalc3;
        skill->auraRangeCalc = kRangeCalc;
        // Expiry frames in the tests are this frame plus a length: 1010 for a cooldown of 10 and
        // 1075 for a state of 75.
        world().game()->frame = 1000;
        room_ = world().AddRoom(2, 1000, 1000, 200, 200);
        alice_ = world().AddPlayer("Alice");
        world().Place(alice_, room_, 1010, 1010);
        wolf_ = world().AddMonster(20);
        world().Place(wolf_, room_, 1050, 1060);
        // Tests set the count this answers. The falloff and the bonus cases treat it as distance
        // travelled, and the bounce does not search for counts of 1, 0 and -3.
        MRVN_STAND_IN(world(), D2COMMON_Ord11018, [this](Unit*) { return ord11018_; });
        // Creation never fails here, and each request lands in asked_.
        MRVN_STAND_IN(world(), D2GAME_CreateMissile, [this](GameInstance*, MissileCreateRecord* request) {
            Unit* made = world().AddMissile(request->missileClass);
            asked_.push_back({*request, made});
            return made;
        });
    }

    // A missile launched by `owner` (the host's launched-by-unit mark and owner fields).
    Unit* Missile(Unit* owner, int32_t missileClass = kMissileClass, int32_t x = 1040, int32_t y = 1050) {
        Unit* missile = world().AddMissile(missileClass);
        auto* data = static_cast<MissileData*>(missile->typeData);
        data->skillId = kSkill;
        data->skillLevel = 6;
        // Without an owner the missile gets no owner fields and no launched-by-unit mark.
        if (owner != nullptr) {
            missile->ownerType = owner->type;
            missile->ownerId = owner->unitId;
            missile->flags2 |= kUnitFlag2LaunchedByUnit;
        }
        world().Place(missile, room_, x, y);
        return missile;
    }
    // The record of a missile class, class 12 unless another is given.
    MissileRecord* Record(int32_t missileClass = kMissileClass) { return GetMissileRecord(missileClass); }

    MonsterClassRules* rules_ = nullptr;
    Room* room_ = nullptr;
    Unit* alice_ = nullptr;
    Unit* wolf_ = nullptr;
    int32_t ord11018_ = 0;
    std::vector<Asked> asked_;
};

// ---- damage ---------------------------------------------------------------------------

TEST_F(MissileServerFunctions, FalloffScalesTheDirectAmountByTheDistancePastCalc1) {
    struct Case {
        int32_t calc1, calc2, travelled, amount, expected;
    };
    // The cases fit d = calc2 × (calc1 − travelled) and a result of amount × (100 − d) / 100, with
    // 100 − d kept at 0 or above. For example, 10 × (5 − 2) = 30 leaves 1000 × 70 / 100 = 700, and
    // 10 × (2 − 5) = −30 gives 1300.
    const Case cases[] = {
        {5, 10, 2, 1000, 700},                       // d = 30
        {7, 20, 2, 1000, 0},                         // d = 100: nothing left
        {9, 50, 2, 1000, 0},                         // d = 350
        {2, 10, 5, 1000, 1300},                      // d = -30 raises it
        {0, 1000000, 2000000000, 1000, INT32_MAX},   // a huge negative d saturates
        {0, -1000000, 2000000000, 1000, 0},          // a huge positive one clears it
        {5, 10, 2, -1000, -700},                     // a negative amount falls off towards 0
    };
    for (const Case& c : cases) {
        world().SetSkillCalc(kSkill, kCalc1, c.calc1);
        world().SetSkillCalc(kSkill, kCalc2, c.calc2);
        ord11018_ = c.travelled;
        DamageRecord damage{};
        damage.directAmount = c.amount;
        damage.physical = 77;
        // A fresh missile for each case.
        MissileDamageFalloff(world().game(), Missile(alice_), wolf_, &damage);
        EXPECT_EQ(damage.directAmount, c.expected) << c.calc1 << " " << c.calc2 << " " << c.travelled;
        EXPECT_EQ(damage.physical, 77) << "only +0x20 falls off";
    }
}

TEST_F(MissileServerFunctions, FinalBonusAppliesOnlyAtTheLastBounceWithAPositiveCalc3) {
    // Byte offsets of the damage record words the bonus raises. Every other word must stay as it
    // was.
    const int32_t fields[] = {0x08, 0x10, 0x1C, 0x20, 0x24, 0x28};
    struct Case {
        int32_t calc2, calc3, travelled;
        bool applies;
    };
    // The bonus applies only when the travelled count equals calc2 and calc3 is above 0. A count
    // of 3 against 4, a calc3 of 0 and a calc3 of −20 each leave the record alone.
    const Case cases[] = {{4, 50, 4, true}, {4, 50, 3, false}, {4, 0, 4, false}, {4, -20, 4, false}};
    for (const Case& c : cases) {
        world().SetSkillCalc(kSkill, kCalc2, c.calc2);
        world().SetSkillCalc(kSkill, kCalc3, c.calc3);
        ord11018_ = c.travelled;
        DamageRecord damage{};
        // Each word starts at its own value, 1000 + i, so a change to the wrong word shows.
        for (int i = 0; i < kDamageRecordWords; ++i) damage.words[i] = 1000 + i;
        MissileDamageFinalBonus(world().game(), Missile(alice_), wolf_, &damage);
        for (int i = 0; i < kDamageRecordWords; ++i) {
            bool listed = false;
            // Word i sits at byte offset 4 × i.
            for (int32_t offset : fields) listed |= offset == 4 * i;
            // With calc3 50, a listed word grows to (1000 + i) × 150 / 100, the ScaleUpPercent
            // result checked in the next test.
            const int32_t expected = c.applies && listed ? (1000 + i) * 3 / 2 : 1000 + i;
            EXPECT_EQ(damage.words[i], expected) << "word " << i << ", calc2 " << c.calc2 << " calc3 " << c.calc3;
        }
    }
}

TEST_F(MissileServerFunctions, ScaleUpPercentIsUnsignedAndNeverWrapsNegative) {
    // The value is value × (100 + percent) / 100: 1000 × 150 / 100 = 1500.
    EXPECT_EQ(ScaleUpPercent(1000, 50), 1500);
    // 0x7FFFFFF0 × 150 / 100 exceeds INT32_MAX, so the result saturates rather than wrapping
    // negative.
    EXPECT_EQ(ScaleUpPercent(0x7FFFFFF0u, 50), INT32_MAX);
    // 3 × (100 + 4294967295) / 100 = 12884902185 / 100 = 128849021. The product needs more than 32
    // bits, yet the quotient fits.
    EXPECT_EQ(ScaleUpPercent(3, 0xFFFFFFFFu), 128849021);
    // The same factor on 1000 gives 42949673950, past INT32_MAX, so the result saturates.
    EXPECT_EQ(ScaleUpPercent(1000, 0xFFFFFFFFu), INT32_MAX);
    EXPECT_EQ(ScaleUpPercent(static_cast<uint32_t>(-100), 10), INT32_MAX) << "a negative word is a large unsigned one";
}

TEST_F(MissileServerFunctions, StackPenaltyScalesEveryElementInUseDownToAFloorOf20Percent) {
    // The damage element table tells the penalty at which byte offset of the record each element's
    // amount lives, and whether that element is in use.
    auto* elements = CellTarget<DamageElementEntry>(D2GAME_DamageTypeTable);
    // Clears every entry, so those not set below are out of use.
    std::memset(elements, 0, sizeof(DamageElementEntry) * kDamageElements);
    elements[0] = {};
    elements[0].amountOffset = 0x08, elements[0].inUse = 1;
    elements[1].amountOffset = 0x10, elements[1].inUse = 1;
    elements[2].amountOffset = 0x24, elements[2].inUse = 0;    // not in use
    elements[3].amountOffset = 0x6A, elements[3].inUse = 1;    // inside the record but not a word
    elements[4].amountOffset = 0x400, elements[4].inUse = 1;   // past the record
    struct Case {
        int32_t stack, percent;
    };
    // The percent is 100 for a stack of 1 or less and falls by 20 per missile beyond the first,
    // down to a floor of 20. A stack of 2 gives 80, 3 gives 60, and 5 and 9 give 20; INT32_MAX
    // also gives 20 without wrapping.
    const Case cases[] = {{0, 100}, {1, 100}, {2, 80}, {3, 60}, {5, 20}, {9, 20}, {-4, 100}, {INT32_MAX, 20}};
    for (const Case& c : cases) {
        Unit* missile = Missile(alice_);
        // The stack count is base stat 469 of the missile.
        world().SetBaseStat(missile, 469, c.stack);
        DamageRecord damage{};
        for (int i = 0; i < kDamageRecordWords; ++i) damage.words[i] = 1000;
        MissileDamageStackPenalty(world().game(), missile, wolf_, &damage);
        for (int i = 0; i < kDamageRecordWords; ++i) {
            // Only the in-use entries at word-aligned offsets inside the record, 0x08 and 0x10,
            // are scaled.
            const bool scaled = i == 0x08 / 4 || i == 0x10 / 4;
            // 1000 × percent / 100 is 10 × percent.
            EXPECT_EQ(damage.words[i], scaled ? 10 * c.percent : 1000) << "stack " << c.stack << ", word " << i;
        }
    }
}

TEST_F(MissileServerFunctions, PercentLifeAppliesARecordOfItsOwnWithoutOverflow) {
    // The missile record's damage calc, which is handed to Ord10231 below.
    Record()->damageCalc = 77;
    // The calc answers 40, the percent of life taken.
    auto& calc = MRVN_STAND_IN(world(), D2COMMON_Ord10231, [](Unit*, Unit*, int32_t, int32_t, int32_t) { return 40; });
    // Ord11029's 9 becomes the calc's last argument.
    MRVN_STAND_IN(world(), D2COMMON_Ord11029, [](int32_t, Unit*) { return 9; });
    world().SetBaseStat(wolf_, 7, 1500000000);   // a large life: 40 % of it does not fit x 40 in 32 bits
    world().SetBaseStat(wolf_, 6, 100000);
    Unit* missile = Missile(alice_);
    DamageRecord hostRecord{};
    hostRecord.directAmount = 5;
    // The host's record goes in, but the function builds and sends a separate record.
    MissileDamagePercentLife(world().game(), missile, wolf_, &hostRecord);

    EXPECT_EQ(calc.last(), (std::vector<uint32_t>{ToWord(missile), ToWord(alice_), 77, kMissileClass, 9}));
    EXPECT_EQ(hostRecord.directAmount, 5) << "the host's record is left alone";
    const std::vector<DamageStep>& steps = world().damageSteps();
    // PreApplyDamage comes first, with the wolf, the game, Alice and 0.
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps[0].step, "PreApplyDamage");
    EXPECT_EQ(steps[0].args,
              (std::vector<uint32_t>{ToWord(wolf_), ToWord(world().game()), ToWord(alice_), 0, steps[0].args[4]}));
    EXPECT_EQ(world().damageCalls().size(), 1u);
    const DamageCall& applied = world().damageCalls().at(0);
    EXPECT_EQ(applied.defender, wolf_);
    EXPECT_EQ(applied.attacker, alice_);
    DamageRecord sent{};
    std::memcpy(&sent, applied.bytes.data(), sizeof sent);
    EXPECT_EQ(sent.flags & kDamageDirect, kDamageDirect);
    // 40 % of 1500000000 is 600000000. The product 60000000000 does not fit in 32 bits before the
    // division.
    EXPECT_EQ(sent.directAmount, 600000000);
    EXPECT_EQ(sent.totalTaken, 100000) << "what is taken is capped by the life left";
}

TEST_F(MissileServerFunctions, DamageFunctionsDoNothingWithoutTheirParts) {
    // These calcs and a count of 10 would let each function change the record if all its parts
    // were present. For example, the falloff's d = 10 × (5 − 10) = −50, and the bonus's count
    // equals calc2.
    world().SetSkillCalc(kSkill, kCalc1, 5);
    world().SetSkillCalc(kSkill, kCalc2, 10);
    world().SetSkillCalc(kSkill, kCalc3, 50);
    ord11018_ = 10;
    MissileDamageFunction* functions[] = {&MrvnEdge_MissileDamageFalloff, &MrvnEdge_MissileDamageFinalBonus,
                                          &MrvnEdge_MissileDamageStackPenalty, &MrvnEdge_MissileDamagePercentLife};
    // Each function is reached through its edge and called with the game, the missile and the
    // target set to null in turn.
    for (MissileDamageFunction* function : functions) {
        Unit* missile = Missile(alice_);
        DamageRecord damage{};
        damage.directAmount = 1000;
        damage.physical = 1000;
        function(nullptr, missile, wolf_, &damage);
        function(world().game(), nullptr, wolf_, &damage);
        function(world().game(), missile, nullptr, &damage);
        EXPECT_EQ(damage.directAmount, 1000);
        EXPECT_EQ(damage.physical, 1000);
    }
    // A skill without a record: neither calc-driven function touches the record.
    Unit* missile = Missile(alice_);
    // Skill id 100 is past the 100 skill records made in SetUp.
    static_cast<MissileData*>(missile->typeData)->skillId = 100;
    DamageRecord damage{};
    damage.directAmount = 1000;
    MissileDamageFalloff(world().game(), missile, wolf_, &damage);
    MissileDamageFinalBonus(world().game(), missile, wolf_, &damage);
    EXPECT_EQ(damage.directAmount, 1000);
    // No damage was sent during this test, not even by the percent-life function.
    EXPECT_TRUE(world().damageCalls().empty());
}

// ---- hits ------------------------------------------------------------------------------

TEST_F(MissileServerFunctions, SpawnMonsterSpawnsTheRecordsClassAtTheMissile) {
    MissileRecord* record = Record();
    struct Case {
        int32_t monsterClass, mode, flags, expectedMode;
        uint32_t expectedFlags;
    };
    // Mode 4 and flags 0x100 pass through unchanged. Modes 16 and −2 both become 1, and flags of
    // −1 leave the low 16 bits at 0.
    const Case cases[] = {{30, 4, 0x100, 4, 0x100}, {31, 16, -1, 1, 0}, {32, -2, 0, 1, 0}};
    for (const Case& c : cases) {
        record->serverHitParameters[0] = c.monsterClass;
        record->serverHitParameters[1] = c.mode;
        record->serverHitParameters[2] = c.flags;
        const size_t before = world().created().size();
        // Answers 1 after spawning the record's class.
        EXPECT_EQ(MissileHitSpawnMonster(world().game(), Missile(alice_), wolf_), 1);
        ASSERT_EQ(world().created().size(), before + 1);
        Unit* monster = world().created().back().unit;
        EXPECT_EQ(monster->classId, c.monsterClass);
        EXPECT_EQ(monster->mode, c.expectedMode);
        EXPECT_EQ(monster->flags & 0xFFFF, c.expectedFlags);
        int32_t x = 0, y = 0;
        // The monster stands where the missile was, at 1040,1050, not at the wolf.
        GetUnitPosition(monster, &x, &y);
        EXPECT_EQ(x, 1040);
        EXPECT_EQ(y, 1050);
    }
    const size_t made = world().created().size();
    // A class of −1 makes nothing but still answers 1, and so does the call with no target after
    // it.
    record->serverHitParameters[0] = -1;
    EXPECT_EQ(MissileHitSpawnMonster(world().game(), Missile(alice_), wolf_), 1);
    EXPECT_EQ(MissileHitSpawnMonster(world().game(), Missile(alice_), nullptr), 1);
    // Missile class 50 and a null game both answer 0.
    EXPECT_EQ(MissileHitSpawnMonster(world().game(), Missile(alice_, 50), wolf_), 0) << "a class past the count";
    EXPECT_EQ(MissileHitSpawnMonster(nullptr, Missile(alice_), wolf_), 0);
    EXPECT_EQ(world().created().size(), made);
}

// Ally healing is switched on here by parameter 1, and both client calcs give 3. E0210 answers
// e0210_, Alice is in party 1 and everyone else in party 2, and Ord10913's 5000 caps life.
class MissileHealAlly : public MissileServerFunctions {
protected:
    void SetUp() override {
        MissileServerFunctions::SetUp();
        Record()->serverHitParameters[0] = 1;
        world().SetSkillCalc(kSkill, kClientCalc2, 3);
        world().SetSkillCalc(kSkill, kClientCalc3, 3);
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffE0210, [this](Unit*, int32_t, Unit*) { return e0210_; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffE0660, [](Unit*, GameInstance*, Unit*, int32_t) { return 0; });
        // Only Alice is in party 1, so no other unit is an ally by party in these tests.
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_GetUnitPartyId, [this](Unit* u) { return u == alice_ ? 1 : 2; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10913, [](Unit*) { return 5000; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10255, [this](Unit*) { return ord10255_; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10239, [this](Unit*) { return ord10239_; });
    }
    int32_t e0210_ = 0, ord10255_ = 0, ord10239_ = 0;
};

TEST_F(MissileHealAlly, ResultCodesOfTargetsThatAreNotAllies) {
    Unit* bob = world().AddPlayer("Bob");
    world().Place(bob, room_, 1020, 1020);
    Unit* chest = world().AddObject(3);
    struct Case {
        const char* what;
        Unit* target;
        int32_t parameter2, ord10255, ord10239, expected;
    };
    // Codes 2 and 4 are for targets that are not healed. Which one is given depends on the unit's
    // type, parameter 2 and the two ordinals.
    const Case cases[] = {
        {"player, parameter 2 set", bob, 1, 0, 0, 4},
        {"player, parameter 2 zero", bob, 0, 0, 0, 2},
        {"monster, parameter 2 zero", wolf_, 0, 0, 0, 2},
        {"monster, 2 with ordinal 10255", wolf_, 2, 1, 0, 2},
        {"monster, 2 without ordinal 10255", wolf_, 2, 0, 1, 4},
        {"monster, 3 with ordinal 10239", wolf_, 3, 0, 1, 2},
        {"monster, 3 without ordinal 10239", wolf_, 3, 1, 0, 4},
        {"object", chest, 0, 0, 0, 4},
    };
    for (const Case& c : cases) {
        Record()->serverHitParameters[1] = c.parameter2;
        ord10255_ = c.ord10255;
        ord10239_ = c.ord10239;
        EXPECT_EQ(MissileHitHealAlly(world().game(), Missile(alice_), c.target), c.expected) << c.what;
    }
    // Bob's life stat stays 0 through every case.
    EXPECT_EQ(world().StatOf(bob, 6), 0) << "nobody was healed";
}

TEST_F(MissileHealAlly, AnAllyIsHealedUpToItsMaximum) {
    Unit* bob = world().AddPlayer("Bob");
    world().Place(bob, room_, 1020, 1020);
    Record()->progressOverlay = 0;
    struct Case {
        const char* what;
        int32_t e0210, life, expected;
    };
    // The amount is 3 x 256 = 768 (c2 = c3 = 3: the roll adds 0).
    const Case cases[] = {{"by ordinal", 1, 1000, 1768}, {"capped", 1, 4500, 5000}};
    for (const Case& c : cases) {
        e0210_ = c.e0210;
        world().SetBaseStat(bob, 6, c.life);
        // 5 is the answer for a heal.
        EXPECT_EQ(MissileHitHealAlly(world().game(), Missile(alice_), bob), 5) << c.what;
        EXPECT_EQ(world().StatOf(bob, 6), c.expected) << c.what;
    }
    // The same party as the owner's master: an ally without the ordinals.
    e0210_ = 0;
    // Every unit is in party 7, so Bob shares a party and is an ally even though E0210 answers 0:
    // 10 + 768 = 778.
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_GetUnitPartyId, [](Unit*) { return 7; });
    world().SetBaseStat(bob, 6, 10);
    EXPECT_EQ(MissileHitHealAlly(world().game(), Missile(alice_), bob), 5);
    EXPECT_EQ(world().StatOf(bob, 6), 778);
    // Parameter 1 zero: nobody is an ally.
    Record()->serverHitParameters[0] = 0;
    EXPECT_EQ(MissileHitHealAlly(world().game(), Missile(alice_), bob), 2);
}

TEST_F(MissileHealAlly, AnAmountOfZeroOrLessIsTheHostsAndTheOverlayShows) {
    Unit* bob = world().AddPlayer("Bob");
    world().Place(bob, room_, 1020, 1020);
    e0210_ = 1;
    world().SetSkillCalc(kSkill, kClientCalc2, -2);
    world().SetSkillCalc(kSkill, kClientCalc3, -5);   // below c2: the span is 1
    // Off39B40 supplies the amount when the calcs give zero or less. Its 300 is added to Bob's 100
    // for a total of 400.
    auto& hostAmount =
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off39B40, [](int32_t, int32_t, Unit*, int32_t) { return 300; });
    auto& overlay = MRVN_STAND_IN(world(), D2COMMON_Ord10689, [](Unit*, int32_t, int32_t) {});
    Record()->progressOverlay = 55;
    world().SetBaseStat(bob, 6, 100);
    Unit* missile = Missile(alice_);
    EXPECT_EQ(MissileHitHealAlly(world().game(), missile, bob), 5);
    // It gets 21, −1, the missile and 22.
    EXPECT_EQ(hostAmount.last(), (std::vector<uint32_t>{21, 0xFFFFFFFF, ToWord(missile), 22}));
    EXPECT_EQ(world().StatOf(bob, 6), 400);
    // The overlay goes on Bob with the record's 55 and 0.
    EXPECT_EQ(overlay.last(), (std::vector<uint32_t>{ToWord(bob), 55, 0}));
}

TEST_F(MissileHealAlly, MissingPartsAnswerOne) {
    Unit* noData = Missile(alice_);
    noData->typeData = nullptr;
    // Missing type data, a skill past the records and a missile class without a record each answer
    // 1. Only a null target answers 0.
    EXPECT_EQ(MissileHitHealAlly(world().game(), noData, wolf_), 1);
    Unit* noSkill = Missile(alice_);
    static_cast<MissileData*>(noSkill->typeData)->skillId = 100;
    EXPECT_EQ(MissileHitHealAlly(world().game(), noSkill, wolf_), 1);
    EXPECT_EQ(MissileHitHealAlly(world().game(), Missile(alice_, 60), wolf_), 1) << "no missile record";
    EXPECT_EQ(MissileHitHealAlly(world().game(), Missile(alice_), nullptr), 0);
}

class MissileBounce : public MissileServerFunctions {
protected:
    void SetUp() override {
        MissileServerFunctions::SetUp();
        // A bounce count of 3, calc1 25 (written to the missile as a stat) and an aura range of
        // 90.
        ord11018_ = 3;
        world().SetSkillCalc(kSkill, kCalc1, 25);
        world().SetSkillCalc(kSkill, kRangeCalc, 90);
        // The host's search callback: the first unit it is handed that is not
        // the excluded one is the best, the second the second best.
        MRVN_STAND_IN(world(), D2GAME_Off9ED70, [this](AreaRecord* walk, Unit* unit) {
            auto* search = static_cast<BounceSearch*>(walk->parameters);
            handed_.push_back(*search);
            // The id is passed over only when the type also matches excludedType_, so setting that
            // to −1 lets the unit hit through.
            if (unit->unitId == search->excludedId && unit->type == excludedType_) return 1;
            // With takeBest_ false, every unit found lands in secondBest.
            if (search->best == nullptr && takeBest_)
                search->best = unit;
            else if (search->secondBest == nullptr)
                search->secondBest = unit;
            return 1;
        });
        // Ord10637 does nothing here; its calls are read back through Calls.
        MRVN_STAND_IN(world(), D2COMMON_Ord10637, [](Unit*, int32_t) {});
        // bat at 1070,1070 is the bounce target the filters let through.
        bat_ = world().AddMonster(21);
        world().Place(bat_, room_, 1070, 1070);
    }
    Unit* bat_ = nullptr;
    std::vector<BounceSearch> handed_;
    int32_t excludedType_ = kUnitMonster;
    bool takeBest_ = true;
};

TEST_F(MissileBounce, BouncesToTheBestUnitFoundElseTheSecond) {
    // The area filter lets only the wolf and the bat reach the callback.
    world().SetAreaFilter([this](uint32_t, Unit*, Unit* unit) { return unit == wolf_ || unit == bat_; });
    Record()->serverHitParameters[0] = 0;   // the radius is the aura range calc
    Unit* missile = Missile(alice_);
    EXPECT_EQ(MissileHitBounce(world().game(), missile, wolf_), 3);
    const AreaWalk& walk = world().areaWalks().at(0);
    EXPECT_EQ(walk.source, alice_);
    // The filter word is checked exactly as passed.
    EXPECT_EQ(walk.filter, 0x8A783u);
    EXPECT_EQ(walk.radius, 90);
    EXPECT_EQ(walk.x, 1040);
    EXPECT_EQ(walk.y, 1050);
    // The callback is the host's search routine at its bound address, not one of this code's.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(walk.callback), BoundAddress(acc::D2GAME_Off9ED70));
    ASSERT_FALSE(handed_.empty());
    // The search record starts empty with bestValue −1, the wolf's id in both excluded fields, and
    // field14 0.
    EXPECT_EQ(handed_[0].best, nullptr);
    EXPECT_EQ(handed_[0].bestValue, -1);
    EXPECT_EQ(handed_[0].secondBest, nullptr);
    EXPECT_EQ(handed_[0].excludedId, wolf_->unitId);
    EXPECT_EQ(handed_[0].excludedIdAgain, wolf_->unitId);
    EXPECT_EQ(handed_[0].field14, 0);

    ASSERT_EQ(asked_.size(), 1u);
    const MissileCreateRecord& request = asked_[0].request;
    // Flags 33, from the missile's own position to the bat's 1070,1070, keeping the missile's
    // class, skill and level.
    EXPECT_EQ(request.flags, 33u);
    EXPECT_EQ(request.owner, alice_);
    EXPECT_EQ(request.target, bat_);
    EXPECT_EQ(request.missileClass, kMissileClass);
    EXPECT_EQ(request.x, 1040);
    EXPECT_EQ(request.y, 1050);
    EXPECT_EQ(request.targetX, 1070);
    EXPECT_EQ(request.targetY, 1070);
    EXPECT_EQ(request.skillId, kSkill);
    EXPECT_EQ(request.skillLevel, 6);
    // The missile's stat 25 takes calc1's 25.
    EXPECT_EQ(world().StatOf(missile, 25), 25);
    // Ord10637 is called on the new missile with 2.
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10637).last(), (std::vector<uint32_t>{ToWord(asked_[0].made), 2}));

    // Only a second best: that one; a given radius is used as it is.
    takeBest_ = false;
    Record()->serverHitParameters[0] = 8;
    // This second missile starts at 1065,1065.
    EXPECT_EQ(MissileHitBounce(world().game(), Missile(alice_, kMissileClass, 1065, 1065), wolf_), 3);
    EXPECT_EQ(world().areaWalks().back().radius, 8);
    ASSERT_EQ(asked_.size(), 2u);
    EXPECT_EQ(asked_[1].request.target, bat_);
}

TEST_F(MissileBounce, NeverBouncesBackToTheUnitJustHitAndStopsAtTheLastBounce) {
    // The callback passes over nobody: the unit hit comes back as the choice.
    excludedType_ = -1;
    world().SetAreaFilter([this](uint32_t, Unit*, Unit* unit) { return unit == wolf_; });
    // The wolf comes back as the choice, yet no missile is asked for, as the check further down
    // shows.
    EXPECT_EQ(MissileHitBounce(world().game(), Missile(alice_), wolf_), 3);
    // Nobody found.
    world().SetAreaFilter([](uint32_t, Unit*, Unit*) { return false; });
    // With nobody found, the answer is still 3 and no missile is made.
    EXPECT_EQ(MissileHitBounce(world().game(), Missile(alice_), wolf_), 3);
    EXPECT_TRUE(asked_.empty());

    world().SetAreaFilter([this](uint32_t, Unit*, Unit* unit) { return unit == bat_; });
    const size_t walks = world().areaWalks().size();
    // Counts of 1, 0 and −3 each answer 3 without a walk.
    for (int32_t count : {1, 0, -3}) {
        ord11018_ = count;
        EXPECT_EQ(MissileHitBounce(world().game(), Missile(alice_), wolf_), 3) << count;
    }
    EXPECT_EQ(world().areaWalks().size(), walks) << "no search at the last bounce";
    EXPECT_TRUE(asked_.empty());

    ord11018_ = 3;
    // Without a target the answer is 1.
    EXPECT_EQ(MissileHitBounce(world().game(), Missile(alice_), nullptr), 1);
    Unit* badSkill = Missile(alice_);
    static_cast<MissileData*>(badSkill->typeData)->skillId = 100;
    EXPECT_EQ(MissileHitBounce(world().game(), badSkill, wolf_), 1) << "a skill id past the count";
    EXPECT_EQ(MissileHitBounce(world().game(), Missile(alice_, 60), wolf_), 1) << "no missile record";
    EXPECT_TRUE(asked_.empty());
}

TEST_F(MissileServerFunctions, AuraAppliesTheRecordsSkillsAuraUntilNearTheEnd) {
    MissileRecord* record = Record();
    record->skill = 41;
    // Parameter 0 is 5, and the record's skill 41 supplies the aura.
    record->serverHitParameters[0] = 5;
    SkillRecord* aura = GetSkillRecord(41);
    aura->auraState = 152;
    aura->auraTargetState = 151;   // the one a missile's aura puts on
    aura->auraLengthCalc = 402;
    aura->auraStats[0] = 60;
    // Stat slots 1 to 5 are −1, so only stat 60 is added.
    for (int i = 1; i < 6; ++i) aura->auraStats[i] = -1;
    aura->auraStatCalcs[0] = 401;
    // Stat 60's value is the level times 10.
    world().SetSkillCalc(41, 401, [](Unit*, int32_t level) { return level * 10; });
    world().SetSkillCalc(41, 402, 50);
    int32_t frame = 0;
    // Ord10985 answers frame, which is read on each call.
    MRVN_STAND_IN(world(), D2COMMON_Ord10985, [&](Unit*) { return frame; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10534, [](Path*) { return 20; });
    struct Case {
        int32_t frame, expected;
    };
    // With Ord10534 at 20 and parameter 5, frames 15 and 30 give 0 and no state, while 14 gives 2
    // and puts state 151. The cases fit a frame below 20 − 5. The state is absent until the last
    // case, so the order of the cases matters.
    for (const Case& c : {Case{15, 0}, Case{30, 0}, Case{14, 2}}) {
        frame = c.frame;
        EXPECT_EQ(MissileHitAura(world().game(), Missile(alice_), wolf_), c.expected) << c.frame;
        EXPECT_EQ(world().ListByState(wolf_, 151) != nullptr, c.expected == 2) << c.frame;
    }
    // Level 6 × 10 = 60.
    EXPECT_EQ(world().ListStat(world().ListByState(wolf_, 151), 60), 60) << "level 6 of the missile's data";
    EXPECT_EQ(world().ListByState(wolf_, 152), nullptr);
    // A null target answers 0.
    EXPECT_EQ(MissileHitAura(world().game(), Missile(alice_), nullptr), 0);
}

TEST_F(MissileServerFunctions, TheEightBurstUsesTheServerTablesAtItsEightIndexes) {
    auto* directionX = CellTarget<int32_t>(D2GAME_DirectionVectorX);
    auto* directionY = CellTarget<int32_t>(D2GAME_DirectionVectorY);
    // Entry d of the server tables holds 1000 + d and −d, so targetX minus 1000 gives the index.
    for (int d = 0; d < 64; ++d) directionX[d] = 1000 + d, directionY[d] = -d;
    Record()->serverHitSubMissiles[0] = 33;
    // Locals the lambdas read by reference; they are changed between the calls below.
    int32_t n = 3, ord10130 = 3, positionFree = 1;
    MRVN_STAND_IN(world(), D2COMMON_Ord10737, [&](Unit*) { return n; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10130, [&](Unit*) { return ord10130; });
    auto& check = MRVN_STAND_IN(world(), D2COMMON_Ord10573,
                                [&](Room*, int32_t, int32_t, int32_t, int32_t) { return positionFree; });
    Unit* missile = Missile(alice_);
    missile->path->sizeValue = 2;
    // Without a unit hit the burst answers 0.
    EXPECT_EQ(MissileHitEightBurst(world().game(), missile, nullptr), 0);
    // The check gets the room, the position, 3 and 4.
    EXPECT_EQ(check.last(), (std::vector<uint32_t>{ToWord(room_), 1040, 1050, 3, 4}));
    ASSERT_EQ(asked_.size(), 8u);
    std::vector<int32_t> directions;
    for (const Asked& a : asked_) {
        directions.push_back(a.request.targetX - 1000);
        EXPECT_EQ(a.request.targetY, -(a.request.targetX - 1000));
        EXPECT_EQ(a.request.flags, 34u);
        EXPECT_EQ(a.request.owner, alice_);
        EXPECT_EQ(a.request.source, missile);
        // Class 33 comes from server hit sub-missile 0.
        EXPECT_EQ(a.request.missileClass, 33);
        EXPECT_EQ(a.request.skillId, kSkill);
        EXPECT_EQ(a.request.skillLevel, 6);
    }
    // Indexes 8 through 56, then 64 mod 64 = 0.
    EXPECT_EQ(directions, (std::vector<int32_t>{8, 16, 24, 32, 40, 48, 56, 0}));

    asked_.clear();
    EXPECT_EQ(MissileHitEightBurst(world().game(), missile, wolf_), 2) << "with a unit hit";
    n = 1;
    // Ord10737 not 3, Ord10130 not 3 and a position that is not free each answer 0 and make
    // nothing.
    EXPECT_EQ(MissileHitEightBurst(world().game(), missile, nullptr), 0);
    n = 3, ord10130 = 2;
    EXPECT_EQ(MissileHitEightBurst(world().game(), missile, nullptr), 0);
    ord10130 = 3, positionFree = 0;
    EXPECT_EQ(MissileHitEightBurst(world().game(), missile, nullptr), 0);
    positionFree = 1;
    Unit* noPath = Missile(alice_);
    noPath->path = nullptr;
    // A missile without a path answers 1.
    EXPECT_EQ(MissileHitEightBurst(world().game(), noPath, nullptr), 1);
    EXPECT_TRUE(asked_.empty());
}

TEST_F(MissileServerFunctions, RingAndSpawnMakesAMissileARingAndAMonster) {
    auto* directionX = CellTarget<int32_t>(D2GAME_DirectionVectorX);
    for (int d = 0; d < 64; ++d) directionX[d] = 1000 + d;
    MissileRecord* record = Record();
    record->skill = 41;
    record->serverHitSubMissiles[0] = 33;
    record->serverHitSubMissiles[1] = 34;
    record->serverHitParameters[0] = 4;    // ring count
    record->serverHitParameters[1] = 2;    // level bonus
    record->serverHitParameters[2] = 25;   // monster class
    // The level value answers 0; its arguments are checked below.
    auto& levelValue = MRVN_STAND_IN(world(), D2COMMON_GetMissileLevelValue, [](int32_t, int32_t) { return 0; });
    Unit* missile = Missile(alice_);
    EXPECT_EQ(MissileHitRingAndSpawn(world().game(), missile, wolf_), 3);
    ASSERT_EQ(asked_.size(), 5u);
    EXPECT_EQ(asked_[0].request.flags, 34u);
    EXPECT_EQ(asked_[0].request.source, missile);
    EXPECT_EQ(asked_[0].request.missileClass, 33);
    EXPECT_EQ(asked_[0].request.skillId, 41);
    // Level 6 plus the bonus of 2 gives 8 for every missile made.
    EXPECT_EQ(asked_[0].request.skillLevel, 8);
    for (size_t i = 1; i < 5; ++i) {
        EXPECT_EQ(asked_[i].request.missileClass, 34);
        EXPECT_EQ(asked_[i].request.owner, alice_);
        EXPECT_EQ(asked_[i].request.skillLevel, 8);
        EXPECT_EQ(asked_[i].request.x, 1040);
        // A ring of 4 steps 16 through the table: indexes 0, 16, 32 and 48.
        EXPECT_EQ(asked_[i].request.targetX, 1000 + 16 * static_cast<int32_t>(i - 1));
    }
    // The ring's class 34 and level 8.
    EXPECT_EQ(levelValue.last(), (std::vector<uint32_t>{34, 8}));
    Unit* monster = world().created().back().unit;
    EXPECT_EQ(monster->classId, 25);
    // These three flag bits are set on the monster, which has mode 1.
    EXPECT_EQ(monster->flags & 0x4020010u, 0x4020010u);
    EXPECT_EQ(monster->mode, 1);

    // With monster class 0 no monster is made. A null target still gets the first missile and the
    // ring, and the answer is 1.
    record->serverHitParameters[2] = 0;
    const size_t monsters = world().created().size();
    asked_.clear();
    EXPECT_EQ(MissileHitRingAndSpawn(world().game(), Missile(alice_), nullptr), 1);
    EXPECT_EQ(asked_.size(), 5u);
    EXPECT_EQ(world().created().size(), monsters) << "no monster";
}

TEST_F(MissileServerFunctions, StateAppliesTheRecordsStateAndStats) {
    MissileRecord* record = Record();
    record->skill = 41;
    record->serverHitParameters[0] = 150;   // state
    record->serverHitParameters[1] = 75;    // length
    record->serverHitParameters[2] = 60;    // stat 1
    record->clientHitParameters[0] = 11;    // its value
    record->clientHitParameters[1] = 61;    // stat 2
    record->clientHitParameters[2] = 12;    // its value
    // 2 is the answer once the state is put.
    EXPECT_EQ(MissileHitState(world().game(), Missile(alice_), wolf_), 2);
    StatList* list = world().ListByState(wolf_, 150);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(world().ListStat(list, 60), 11);
    EXPECT_EQ(world().ListStat(list, 61), 12);
    // 1000 + 75.
    EXPECT_EQ(list->expiryFrame, 1075);

    // A negative stat id is none; byte +0x186 makes the result 3.
    Unit* bat = world().AddMonster(21);
    record->clientHitParameters[1] = -7;
    record->hitEndsMissile = 1;
    EXPECT_EQ(MissileHitState(world().game(), Missile(alice_), bat), 3);
    EXPECT_EQ(world().ListStat(world().ListByState(bat, 150), 60), 11);
    EXPECT_EQ(world().ListStat(world().ListByState(bat, 150), 61), 0);

    // A state of −1 answers 1, and a null target answers 0.
    record->serverHitParameters[0] = -1;
    EXPECT_EQ(MissileHitState(world().game(), Missile(alice_), wolf_), 1);
    EXPECT_EQ(MissileHitState(world().game(), Missile(alice_), nullptr), 0);
}

// ---- the hit cooldown -------------------------------------------------------------------

class MissileHitCooldown : public MissileServerFunctions {
protected:
    // Classes 12 and 13 both have the switch on and a length of 10 frames.
    void SetUp() override {
        MissileServerFunctions::SetUp();
        for (int32_t missileClass : {kMissileClass, 13}) {
            Record(missileClass)->hitCooldownSwitch = 1;
            Record(missileClass)->hitCooldownFrames = 10;
        }
    }
    // The hooks take their units as words, converted by ToWord.
    static void Start(Unit* missile, Unit* target) {
        MrvnEdge_StartMissileHitCooldown(ToWord(missile), ToWord(target));
    }
    static bool Has(Unit* target, Unit* missile) {
        return MrvnEdge_HasMissileHitCooldown(ToWord(target), ToWord(missile)) != 0;
    }
};

TEST_F(MissileHitCooldown, TheSamePlayerAndClassWaitUntilTheEventEnds) {
    Start(Missile(alice_), wolf_);
    // Counts timed events of type 15 on the wolf.
    ASSERT_EQ(world().CountTimedEvents(wolf_, 15), 1);
    TimedEvent* event = wolf_->timedEvents;
    // 1000 + 10.
    EXPECT_EQ(event->frame, 1010);
    // The event is tagged with the owning player's id and the missile class, and has no callback.
    EXPECT_EQ(event->parameter1, alice_->unitId);
    EXPECT_EQ(event->parameter2, kMissileClass);
    EXPECT_EQ(event->callback, nullptr);

    // Has matches the target's events on owner id and class.
    EXPECT_TRUE(Has(wolf_, Missile(alice_))) << "another missile of the same player and class";
    EXPECT_FALSE(Has(wolf_, Missile(alice_, 13))) << "another class";
    Unit* bob = world().AddPlayer("Bob");
    EXPECT_FALSE(Has(wolf_, Missile(bob))) << "another player";
    Unit* bat = world().AddMonster(21);
    EXPECT_FALSE(Has(bat, Missile(alice_))) << "another target";

    // Once the event is removed, no cooldown is left.
    MrvnOut_D2GAME_RemoveTimedEvent(event, world().game());   // the event ends
    EXPECT_FALSE(Has(wolf_, Missile(alice_)));
}

TEST_F(MissileHitCooldown, MonsterMissilesShareOneTagAndRingMissilesDropTheOwner) {
    Unit* orc = world().AddMonster(22);
    Unit* imp = world().AddMonster(23);
    Start(Missile(orc), alice_);
    ASSERT_NE(alice_->timedEvents, nullptr);
    // A monster's missile tags the event with −1 and −1.
    EXPECT_EQ(alice_->timedEvents->parameter1, -1);
    EXPECT_EQ(alice_->timedEvents->parameter2, -1);
    EXPECT_TRUE(Has(alice_, Missile(imp, 13))) << "any monster's missile of any class";

    Unit* ring = Missile(alice_);
    // With bit 0x80000 of flags2 set, the owner id in the tag becomes −1 but the class stays.
    ring->flags2 |= 0x80000;
    Start(ring, wolf_);
    ASSERT_NE(wolf_->timedEvents, nullptr);
    EXPECT_EQ(wolf_->timedEvents->parameter1, -1);
    EXPECT_EQ(wolf_->timedEvents->parameter2, kMissileClass);
    EXPECT_FALSE(Has(wolf_, Missile(alice_))) << "the player's own tag is not the ring's";
    Unit* bobRing = Missile(world().AddPlayer("Bob"));
    bobRing->flags2 |= 0x80000;
    EXPECT_TRUE(Has(wolf_, bobRing)) << "ring missiles of the class share the tag";
}

TEST_F(MissileHitCooldown, ARecordWithoutLengthOrSwitchStartsNone) {
    struct Case {
        uint8_t enabled, frames;
    };
    // Switch on with 0 frames, switch off with 10, and both off: none of these starts an event.
    for (const Case& c : {Case{1, 0}, Case{0, 10}, Case{0, 0}}) {
        Record()->hitCooldownSwitch = c.enabled;
        Record()->hitCooldownFrames = c.frames;
        Start(Missile(alice_), wolf_);
        EXPECT_EQ(world().CountTimedEvents(wolf_, 15), 0) << int(c.enabled) << " " << int(c.frames);
        EXPECT_FALSE(Has(wolf_, Missile(alice_)));
    }
    Record()->hitCooldownSwitch = 1;
    Record()->hitCooldownFrames = 255;
    Start(Missile(alice_, 60), wolf_);   // no record
    Start(Missile(alice_), nullptr);
    // A null target or a null missile starts nothing either.
    Start(nullptr, wolf_);
    EXPECT_EQ(world().CountTimedEvents(wolf_, 15), 0);
    // Has answers false for a null target or a null missile.
    EXPECT_FALSE(Has(nullptr, Missile(alice_)));
    EXPECT_FALSE(Has(wolf_, nullptr));
    Start(Missile(alice_), wolf_);
    // 1000 + 255: a length of 255 adds the full 255.
    EXPECT_EQ(wolf_->timedEvents->frame, 1255);
}

// Every server entry and both hooks, on paths that reach the host's routines,
// allocate nothing.
TEST_F(MissileHitCooldown, EveryServerEntryAndBothHooksRunWithoutAllocating) {
    // Every calc gives 3, so with a count of 3 the final bonus applies (the count equals calc2).
    // The falloff's d = 3 × (3 − 3) = 0 leaves the amount as it is.
    for (int32_t calc : {kCalc1, kCalc2, kCalc3, kClientCalc2, kClientCalc3, kRangeCalc})
        world().SetSkillCalc(kSkill, calc, 3);
    ord11018_ = 3;
    MissileRecord* record = Record();
    record->skill = kSkill;
    // Parameter 0 is 30 for every hit entry: the class for the spawn, the radius for the bounce,
    // and the ring's count of 30 counted below.
    record->serverHitParameters[0] = 30;
    record->serverHitParameters[1] = 2;
    record->serverHitParameters[2] = 60;
    auto* elements = CellTarget<DamageElementEntry>(D2GAME_DamageTypeTable);
    // Element 0 is in use at 0x08, so the stack penalty has a word to scale.
    elements[0].amountOffset = 0x08, elements[0].inUse = 1;
    MRVN_STAND_IN(world(), D2COMMON_Ord10231, [](Unit*, Unit*, int32_t, int32_t, int32_t) { return 40; });
    MRVN_STAND_IN(world(), D2COMMON_Ord11029, [](int32_t, Unit*) { return 9; });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffE0210, [](Unit*, int32_t, Unit*) { return 1; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10913, [](Unit*) { return 5000; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10689, [](Unit*, int32_t, int32_t) {});
    // Every unit found becomes the best, so the bounce always has a choice.
    MRVN_STAND_IN(world(), D2GAME_Off9ED70, [](AreaRecord* walk, Unit* unit) {
        static_cast<BounceSearch*>(walk->parameters)->best = unit;
        return 0;
    });
    MRVN_STAND_IN(world(), D2COMMON_Ord10637, [](Unit*, int32_t) {});
    MRVN_STAND_IN(world(), D2COMMON_Ord10985, [](Unit*) { return 0; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10534, [](Path*) { return 20; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10737, [](Unit*) { return 3; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10130, [](Unit*) { return 3; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10573, [](Room*, int32_t, int32_t, int32_t, int32_t) { return 1; });
    MRVN_STAND_IN(world(), D2COMMON_GetMissileLevelValue, [](int32_t, int32_t) { return 0; });
    Unit* bat = world().AddMonster(21);
    world().Place(bat, room_, 1050, 1055);
    // Only the bat passes the area filter.
    world().SetAreaFilter([bat](uint32_t, Unit*, Unit* unit) { return unit == bat; });
    // Skill 40's aura has no stats.
    GetSkillRecord(kSkill)->auraStats[0] = -1;

    struct Missiles {
        Unit* damage[4];
        Unit* hit;
    };
    // Four damage missiles and one hit missile, fresh for each run.
    auto make = [&] {
        Missiles m{};
        for (Unit*& missile : m.damage) missile = Missile(alice_);
        m.hit = Missile(alice_);
        return m;
    };
    auto runAll = [&](const Missiles& m) {
        DamageRecord damage{};
        damage.directAmount = 1000;
        damage.physical = 1000;
        MissileDamageFalloff(world().game(), m.damage[0], wolf_, &damage);
        MissileDamageFinalBonus(world().game(), m.damage[1], wolf_, &damage);
        MissileDamageStackPenalty(world().game(), m.damage[2], wolf_, &damage);
        MissileDamagePercentLife(world().game(), m.damage[3], wolf_, &damage);
        MissileHitSpawnMonster(world().game(), m.hit, wolf_);
        MissileHitHealAlly(world().game(), m.hit, wolf_);
        MissileHitBounce(world().game(), m.hit, wolf_);
        MissileHitAura(world().game(), m.hit, wolf_);
        MissileHitEightBurst(world().game(), m.hit, nullptr);
        MissileHitRingAndSpawn(world().game(), m.hit, wolf_);
        MissileHitState(world().game(), m.hit, wolf_);
        // The cooldown is started on bat and read back at once.
        Start(m.hit, bat);
        return Has(bat, m.hit);
    };
    // Thunks bind on their first call: the first run binds them, the second
    // the ones of the paths a repeated hit takes (a state already there).
    runAll(make());
    runAll(make());
    // Made before the scope, so making them is not counted.
    const Missiles missiles = make();
    // Baselines, so the checks count only the measured run.
    const size_t made = asked_.size();
    const size_t applied = world().damageCalls().size();
    bool blocked = false;
    {
        testing::AllocationScope scope;
        blocked = runAll(missiles);
        EXPECT_EQ(scope.count(), 0u);
    }
    // The cooldown just started was found.
    EXPECT_TRUE(blocked);
    // The bounce 1, the burst 8, the ring's first missile and its ring of 30 (a step of 2: 32).
    EXPECT_EQ(asked_.size(), made + 1 + 8 + 1 + 32);
    // Only the percent-life function sends damage.
    EXPECT_EQ(world().damageCalls().size(), applied + 1);
}

}   // namespace
}   // namespace mrvn
