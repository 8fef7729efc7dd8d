// The server's strike entries over the simulated world: reached through the
// installed do table, the damage records and host calls of each hit, the
// charge-up's charges and finishing steps, and the elemental burst's sums.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/core/Random.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/rules/CombatAreaCallbacks.h"
#include "morvane/rules/CombatDamageApply.h"
#include "morvane/top/FunctionTableInstallers.h"
#include "simhost/SimHost.h"
#include "tests/morvane/skills/InstalledEntryChecks.h"
#include "tests/morvane/skills/StrikeSkillsFixture.h"

namespace mrvn::strike_test {
namespace {

// One do-table index and the entry that InstallSkillFunctions is expected to put at it.
struct Built {
    uint32_t index;
    Entry function;
};
// These are the fourteen entries checked through the installed table. Entries 180 and 185 are
// tested only here.
const Built kBuilt[] = {
    {46, &MrvnEdge_DoAlternatingStrikeSkill}, {50, &MrvnEdge_DoSplashStrikeSkill},
    {51, &MrvnEdge_DoStackingChargeSkill},    {64, &MrvnEdge_DoRecoilStrikeSkill},
    {153, &MrvnEdge_DoChargeSkill},           {156, &MrvnEdge_DoTeleportBlastSkill},
    {158, &MrvnEdge_DoDoubleStrikeSkill},     {162, &MrvnEdge_DoBoostedStrikeSkill},
    {170, &MrvnEdge_DoChargeUpStrikeSkill},   {174, &MrvnEdge_DoElementalBurstStrikeSkill},
    {176, &MrvnEdge_DoTargetAreaPulseSkill},  {178, &MrvnEdge_DoKnockStrikeSkill},
    {180, &MrvnEdge_DoRepeatingStrikeSkill},  {185, &MrvnEdge_DoLeapSkill},
};

// Reads the 4-byte word of a table slot. Slots are four bytes wide, so index 153 sits 612 bytes
// in; memcpy avoids reading through a cast pointer.
uint32_t TableWord(uint32_t index) {
    uint32_t word = 0;
    std::memcpy(&word, reinterpret_cast<const void*>(BoundAddress(acc::D2GAME_SkillDoFunctionTable) + 4 * index), 4);
    return word;
}

// ---- the installed table --------------------------------------------------------------------

TEST_F(StrikeSkills, EachEntryIsReachedThroughTheInstalledTableAndPopsItsTwoValues) {
    // The table only holds these entries once the install answers 1, so the loop below depends on
    // it.
    ASSERT_EQ(InstallSkillFunctions(), 1);
    for (const Built& built : kBuilt) {
        testing::ExpectInstalledServerEntryRefusesNulls(world(), BoundAddress(acc::D2GAME_SkillDoFunctionTable),
                                                        built.index, built.function, caster_, kSkill, kLevel);
        // A skill without its record is refused the same way.
        world().ClearCalls();
        // Skill id 200 has no record, so the entry must answer 0 before it reaches any host
        // routine, and the call log stays empty.
        EXPECT_EQ(built.function(world().game(), caster_, 200, kLevel), 0) << built.index;
        EXPECT_TRUE(world().callOrder().empty()) << built.index;
    }
    // A cast that acts, entered as the host enters it: entry 153 with no
    // movement flag marks the skill done.
    world().ClearCalls();
    // The call goes in through the register convention: game in ecx, caster in edx, skill and
    // level pushed on the stack.
    const sim::CallOutcome out = sim::CallWithRegisters(
        reinterpret_cast<const void*>(TableWord(153)),
        sim::Regs{.ecx = HostWord(world().game()), .edx = HostWord(caster_)}, {kSkill, kLevel}, 4);
    EXPECT_EQ(out.regs.eax, 1u);
    // Eight bytes removed means the entry pops its two 4-byte stack values itself.
    EXPECT_EQ(out.bytesRemoved, 8);
    EXPECT_EQ(Flags(), 0x1000u);
}

// ---- 46 ---------------------------------------------------------------------------------

TEST_F(StrikeSkills, TheAlternatingStrikeIsActedOnOddFramesAndReleasesChargesOnlyThen) {
    DamageRecord hit{};
    struct Case {
        const char* what;
        // With 8.8 fixed point, the high byte is the whole frame. 0x1100 is frame 17 (odd), 0x1280
        // is 18 (even), and 0x0100 is 1 (odd).
        int32_t frame;   // unit +0x38, 8.8 fixed point
        DamageRecord* hit;
        bool acted;
        size_t released;   // the charge release answers the host's ordinal 10993
    };
    const Case cases[] = {
        {"odd frame, with the hit", 0x1100, &hit, true, 1},
        {"even frame, with the hit", 0x1280, &hit, false, 0},
        {"odd frame, no hit", 0x0100, nullptr, true, 0},
    };
    for (const Case& c : cases) {
        world().ClearCalls();
        caster_->sequencePosition = c.frame;
        // The flag starts opposite to what each case expects, so the check on 0x40 proves the
        // entry set it on an odd frame or cleared it on an even one.
        caster_->flags = c.acted ? 0u : 0x40u;
        hitRecord_ = c.hit;
        ASSERT_EQ(Run(&MrvnEdge_DoAlternatingStrikeSkill), 1) << c.what;
        EXPECT_EQ((caster_->flags & 0x40u) != 0, c.acted) << c.what;
        // Charges are released only when the frame is odd and a hit record is found; the other two
        // cases release none.
        EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10993).calls().size(), c.released) << c.what;
        // On every frame, odd or even, hit or not, the entry passes caster, game, target, skill
        // and level to this host routine and ends on ApplySkillHit.
        EXPECT_EQ(world().Calls(acc::D2GAME_Off92A60).last(),
                  (Words{ToWord(caster_), ToWord(world().game()), ToWord(target_), kSkill, kLevel}))
            << c.what;
        EXPECT_EQ(world().DamageStepNames().back(), "ApplySkillHit") << c.what;
    }
    // A missing path target, or the caster as its own target, makes the entry answer 0 before any
    // damage step.
    for (Unit* refused : {static_cast<Unit*>(nullptr), caster_}) {
        world().ClearCalls();
        pathTarget_ = refused;
        EXPECT_EQ(Run(&MrvnEdge_DoAlternatingStrikeSkill), 0);
        EXPECT_TRUE(world().damageSteps().empty());
    }
}

// ---- 50 ---------------------------------------------------------------------------------

TEST_F(StrikeSkills, TheSplashIsTheSkillHitsPhysicalDamageAsFireAroundTheTarget) {
    DamageRecord hit{};
    hitRecord_ = &hit;
    // Calc 1 (50) and stat 329 (10) both add to the 100 percent base. The physical 2000 therefore
    // splashes as fire 2000 * 160 / 100 = 3200.
    world().SetSkillCalc(kSkill, kCalc1, 50);
    world().SetSkillCalc(kSkill, kRangeCalc, 4);
    world().SetBaseStat(caster_, 329, 10);
    // The skill hit's record: the host's skill damage leaves 2000 physical.
    world().OnDamageStep("AddSkillDamage", [](DamageRecord* r) { r->physical = 2000; });
    world().CaptureAreaContexts(sizeof(DamageRecord));
    ASSERT_EQ(Run(&MrvnEdge_DoSplashStrikeSkill), 1);
    // Only the listed names are kept from the log, so this checks their order, not that nothing
    // else ran between them.
    EXPECT_EQ(world().callOrder({"D2GAME_FindHitRecord", "D2GAME_Off91B70", "D2GAME_ApplySkillHit", "D2GAME_IsUnitDead",
                                 "D2GAME_AddSkillDamage", "D2GAME_ForEachUnitInRadius"}),
              (std::vector<std::string>{"D2GAME_FindHitRecord", "D2GAME_Off91B70", "D2GAME_ApplySkillHit",
                                        "D2GAME_IsUnitDead", "D2GAME_AddSkillDamage", "D2GAME_ForEachUnitInRadius"}));
    EXPECT_EQ(world().Calls(acc::D2GAME_Off91B70).last(),
              (Words{ToWord(&hit), ToWord(caster_), ToWord(world().game())}));
    const testing::AreaWalk& walk = world().areaWalks().at(0);
    // The splash is centred on the target's tile (1052, 1061), and its radius comes from the range
    // calc, 4.
    EXPECT_EQ(std::make_pair(walk.x, walk.y), std::make_pair(1052, 1061));
    EXPECT_EQ(walk.radius, 4);
    EXPECT_EQ(walk.filter, 0x8583u);
    EXPECT_EQ(walk.callback, reinterpret_cast<void*>(BoundAddress(acc::D2GAME_OffA1210)));
    DamageRecord splash{};
    std::memcpy(static_cast<void*>(&splash), walk.contextBytes.data(), sizeof splash);
    // The splash record is the copy the area walk captured, with its physical part moved wholly
    // into fire.
    EXPECT_EQ(splash.hitFlags, kHitLanded);
    EXPECT_EQ(splash.fire, 2000 * (50 + 100 + 10) / 100);
    EXPECT_EQ(splash.physical, 0);

    // A caster that died of the hit, or no hit to follow: 0 and no splash.
    world().ClearCalls();
    // The dead routine answers 1 for the caster, so the entry stops with 0 and never walks the
    // area.
    dead_ = caster_;
    EXPECT_EQ(Run(&MrvnEdge_DoSplashStrikeSkill), 0);
    EXPECT_TRUE(world().areaWalks().empty());
    world().ClearCalls();
    dead_ = nullptr;
    // With no hit record, nothing is applied at all.
    hitRecord_ = nullptr;
    EXPECT_EQ(Run(&MrvnEdge_DoSplashStrikeSkill), 0);
    EXPECT_TRUE(world().damageSteps().empty());
}

// ---- 64 ---------------------------------------------------------------------------------

TEST_F(StrikeSkills, TheRecoilIsAShareOfTheBlowNoLargerThanTheTargetsLife) {
    // Calc 2 gives 40 percent of the smaller of blow and life: 1000 of 5000 gives 400, 1000
    // against life 500 gives 200, and life 0 gives 0.
    world().SetSkillCalc(kSkill, kCalc2, 40);
    DamageRecord hit{};
    hitRecord_ = &hit;
    struct Case {
        const char* what;
        int32_t life, blow, amount;
    };
    const Case cases[] = {
        {"the blow below the life", 5000, 1000, 400},
        {"the life below the blow", 500, 1000, 200},
        {"a target without life deals none", 0, 1000, 0},
    };
    for (const Case& c : cases) {
        world().ClearCalls();
        world().SetBaseStat(target_, kStatLife, c.life);
        hit.physical = c.blow;
        ASSERT_EQ(Run(&MrvnEdge_DoRecoilStrikeSkill), 1) << c.what;
        const auto& steps = world().damageSteps();
        ASSERT_GE(steps.size(), 2u) << c.what;
        // The recoil is prepared first, with the caster in argument slots 0 and 2 and 0 in slot 3.
        EXPECT_EQ(steps.front().step, "PreApplyDamage") << c.what;
        EXPECT_EQ(steps.front().args.at(0), ToWord(caster_));
        EXPECT_EQ(steps.front().args.at(2), ToWord(caster_));
        EXPECT_EQ(steps.front().args.at(3), 0u);
        const DamageRecord recoil = RecordOf(steps.front());
        // The recoil record carries flag 0x1000, and the amount appears as both physical and total
        // taken.
        EXPECT_EQ(recoil.flags, 0x1000u) << c.what;
        EXPECT_EQ(recoil.physical, c.amount) << c.what;
        EXPECT_EQ(recoil.totalTaken, c.amount) << c.what;
        // The caster takes it through the damage hook, then the hit lands on the target.
        ASSERT_FALSE(world().damageCalls().empty()) << c.what;
        EXPECT_EQ(world().damageCalls().back().defender, caster_) << c.what;
        EXPECT_EQ(steps.back().step, "ApplySkillHit") << c.what;
        EXPECT_EQ(steps.back().args, (Words{ToWord(world().game()), ToWord(caster_), ToWord(target_)})) << c.what;
    }
    // Without a hit record the entry answers 0 and prepares no recoil.
    world().ClearCalls();
    hitRecord_ = nullptr;
    EXPECT_EQ(Run(&MrvnEdge_DoRecoilStrikeSkill), 0);
    EXPECT_TRUE(world().damageSteps().empty());
}

// ---- 156 --------------------------------------------------------------------------------

TEST_F(StrikeSkills, TheTeleportBlastMovesLaunchesAndHitsAroundTheCaster) {
    // Missile 12 is launched. The host launch routine gets game, 12, caster, skill, level, four
    // zeros and 1.
    record_->serverMissiles[0] = 12;
    record_->hitFlags = 0x31;
    // The record's hitFlags become the blast's flags, and its resultFlags become the blast's
    // hitFlags. The 16-bit 0x8001 arrives as 0x8001, not sign-extended.
    record_->resultFlags = static_cast<int16_t>(0x8001);
    record_->hitClass = 0x44;
    // Calc 1 (25) goes to reducibleLengthA, and calc 3 (6) is the blast radius.
    world().SetSkillCalc(kSkill, kCalc1, 25);
    world().SetSkillCalc(kSkill, kCalc3, 6);
    world().CaptureAreaContexts(sizeof(DamageRecord));
    ASSERT_EQ(Run(&MrvnEdge_DoTeleportBlastSkill), 1);
    // The caster is ordered to teleport to the fixture's target point (1100, 1120).
    EXPECT_EQ(world().Orders(caster_).back(), "Teleport (1100, 1120) 0 0");
    EXPECT_EQ(world().Calls(acc::D2GAME_OffA28F0).last(),
              (Words{ToWord(world().game()), 12, ToWord(caster_), kSkill, kLevel, 0, 0, 0, 0, 1}));
    const testing::AreaWalk& walk = world().areaWalks().at(0);
    EXPECT_EQ(walk.radius, 6);
    EXPECT_EQ(walk.filter, 0x8583u);
    EXPECT_EQ(walk.callback, reinterpret_cast<void*>(BoundAddress(acc::D2GAME_OffA1210)));
    EXPECT_EQ(std::make_pair(walk.x, walk.y), std::make_pair(1100, 1120));   // around the caster, where it landed
    DamageRecord blast{};
    std::memcpy(static_cast<void*>(&blast), walk.contextBytes.data(), sizeof blast);
    EXPECT_EQ(blast.flags, 0x31u);
    EXPECT_EQ(blast.hitFlags, 0x8001u);
    EXPECT_EQ(blast.reducibleLengthA, 25);
    EXPECT_EQ(blast.hitClass, 0x44);

    // No teleport: refused before anything is launched.
    world().ClearCalls();
    // Without a target point the entry answers 0 before the launch routine is called.
    hasPoint_ = false;
    EXPECT_EQ(Run(&MrvnEdge_DoTeleportBlastSkill), 0);
    EXPECT_TRUE(world().Calls(acc::D2GAME_OffA28F0).calls().empty());
}

// ---- 158 --------------------------------------------------------------------------------

TEST_F(StrikeSkills, TheDoubleStrikeHitsTwiceOnlyAgainstFlaggedTargetsOnAnEvenDraw) {
    DamageRecord blow{};
    // A zeroed 0x18-byte current hit, aligned to 4, whose only set field is the pointer to the
    // blow record.
    alignas(4) uint8_t hitBytes[0x18] = {};
    auto* current = reinterpret_cast<CurrentHit*>(hitBytes);
    current->damage = &blow;
    caster_->currentHit = current;
    // The hook marks the blow landed each time ApplySkillHit runs.
    world().OnDamageStep("ApplySkillHit", [&](DamageRecord*) { blow.hitFlags |= kHitLanded; });
    for (const bool flagged : {false, true}) {
        // Only a target carrying 0x8000 can take the second hit.
        target_->flags = flagged ? 0x8000u : 0u;
        int seconds = 0;
        // For each seed, the first draw is taken to predict the entry's roll. Reseeding then makes
        // the entry draw that same value.
        for (uint32_t seed = 1; seed <= 60; ++seed) {
            world().ClearCalls();
            // Bit 0x8 is set again each round, and the entry must clear it whether it hits once or
            // twice.
            blow.hitFlags = 0x8;
            SeedRandom(seed);
            const bool even = NextRandom() % 100 < 50;
            SeedRandom(seed);
            ASSERT_EQ(Run(&MrvnEdge_DoDoubleStrikeSkill), 1);
            EXPECT_EQ(blow.hitFlags & 0x8u, 0u);
            const std::vector<std::string> steps = world().DamageStepNames();
            // A second hit adds a prepare step and a second ApplySkillHit, making three steps
            // instead of one.
            const bool twice = steps.size() == 3;
            EXPECT_EQ(twice, flagged && even) << seed;
            if (twice) {
                ++seconds;
                EXPECT_EQ(steps, (std::vector<std::string>{"ApplySkillHit", "PrepareSkillDamage", "ApplySkillHit"}));
                const DamageRecord second = RecordOf(world().damageSteps()[1]);
                EXPECT_EQ(second.flags, 1u);
                EXPECT_EQ(second.hitFlags, 8u);
                EXPECT_EQ(world().damageSteps()[1].args.at(1), 0u);   // no source weight
            }
        }
        if (flagged) {
            // More than ten of the 60 seeds must draw under 50, so the second-hit path is actually
            // exercised.
            EXPECT_GT(seconds, 10);
        }
    }
    // No blow in progress: refused.
    caster_->currentHit = nullptr;
    EXPECT_EQ(Run(&MrvnEdge_DoDoubleStrikeSkill), 0);
}

// ---- 162 --------------------------------------------------------------------------------

TEST_F(StrikeSkills, TheBoostedStrikeRaisesStat337ForTheBlowAndPutsItBack) {
    LandHits();
    world().SetSkillCalc(kSkill, kCalc1, 15);
    struct Case {
        int32_t old, raise, during;
    };
    // During the blow the stat holds the smaller of old + raise and 100: 10 + 30 = 40, 80 + 50 =
    // 130 held at 100, 100 + 0 = 100, -5 + 20 = 15.
    const Case cases[] = {{10, 30, 40}, {80, 50, 100}, {100, 0, 100}, {-5, 20, 15}};
    for (const Case& c : cases) {
        world().ClearCalls();
        // Each case starts from the same caster position.
        world().Place(caster_, room_, 1050, 1060);
        world().SetBaseStat(caster_, 337, c.old);
        world().SetSkillCalc(kSkill, kCalc2, c.raise);
        int32_t seen = -1;
        // The stat is read inside the ApplySkillHit hook, so `seen` is its value while the blow is
        // applied. The later check shows the old value is back afterwards.
        world().OnDamageStep("ApplySkillHit", [&](DamageRecord*) { seen = D2COMMON_GetUnitStat(caster_, 337, 0); });
        ASSERT_EQ(Run(&MrvnEdge_DoBoostedStrikeSkill), 1) << c.old;
        EXPECT_EQ(seen, c.during) << c.old;
        EXPECT_EQ(D2COMMON_GetUnitStat(caster_, 337, 0), c.old) << c.old;
        const DamageRecord blow = RecordOf(world().damageSteps().at(0));
        EXPECT_EQ(blow.hitFlags & kHitLanded, kHitLanded);
        // The blow's damage percent is calc 1's 15.
        EXPECT_EQ(blow.damagePercent, 15);
    }
}

// ---- 170 --------------------------------------------------------------------------------

std::vector<int32_t> progressRan;
// Table entries that record their index in progressRan and answer 1.
int32_t MRVN_FASTCALL ProgressEntry21(GameInstance*, Unit*, int32_t, int32_t) noexcept {
    progressRan.push_back(21);
    return 1;
}
int32_t MRVN_FASTCALL ProgressEntry22(GameInstance*, Unit*, int32_t, int32_t) noexcept {
    progressRan.push_back(22);
    return 1;
}
// Overwrites a table slot with the host word of a function. The test that uses it calls it after
// InstallSkillFunctions.
void PutInTable(uint32_t entry, Entry function) {
    auto* cell = reinterpret_cast<uint32_t*>(BoundAddress(acc::D2GAME_SkillDoFunctionTable) + 4 * entry);
    *cell = HostWord(reinterpret_cast<const void*>(function));
}

// Charge-up fixture. It has three charge states (150, 160, 170) in the world tables, charge stat
// 200, state 150, a length calc of 50 and landing rolls.
class ChargeUp : public StrikeSkills {
protected:
    static constexpr int16_t kChargeStates[3] = {150, 160, 170};
    void SetUp() override {
        StrikeSkills::SetUp();
        LandHits();
        // The tables point at a copy in world memory, sized for exactly three states to match
        // chargeStateCount.
        states_ = static_cast<int16_t*>(world().Allocate(sizeof kChargeStates));
        std::memcpy(states_, kChargeStates, sizeof kChargeStates);
        world().tables()->chargeStates = states_;
        world().tables()->chargeStateCount = 3;
        record_->auraStats[0] = 200;   // the charge stat
        record_->auraState = 150;      // the charge state
        record_->auraLengthCalc = kLengthCalc;
        world().SetSkillCalc(kSkill, kLengthCalc, 50);
        // The seed routine answers 0 unless a test installs its own answer.
        MRVN_STAND_IN(world(), D2GAME_SeedRandomNext, [](uint32_t*) { return 0u; });
    }
    // The caster's list of the charge state holding `charges`, as a list of
    // the skill (what the highest-progress rule reads).
    StatList* GiveCharges(int16_t state, int32_t charges) {
        // A new list for the state, attached to the caster with the state also set, so both the
        // list and the state are present as after a real cast.
        StatList* list = world().NewStatList(2, state);
        world().SetListStat(list, 200, charges);
        world().SetListStat(list, 350, kSkill);   // the list's skill
        world().Attach(caster_, list);
        world().SetState(caster_, state, true);
        return list;
    }
    // Every charge list and state of the caster gone, as before a first cast.
    void ResetCharges() {
        for (int16_t state : kChargeStates) {
            while (StatList* list = world().ListByState(caster_, state)) world().Free(list);
            world().SetState(caster_, state, false);
        }
    }
    // Answers -1 when state 150 has no list; otherwise it answers the list's stat 200.
    int32_t Charges() {
        StatList* list = world().ListByState(caster_, 150);
        return list == nullptr ? -1 : world().ListStat(list, 200);
    }
    int16_t* states_ = nullptr;
};

TEST_F(ChargeUp, ThreeChargeStatesAreClearedAndTheCountStartsAgain) {
    // All three states are full. The cast frees their three lists and counts up from 0 to 1,
    // releasing charges once.
    GiveCharges(150, 3);
    GiveCharges(160, 3);
    GiveCharges(170, 3);
    ASSERT_EQ(Run(&MrvnEdge_DoChargeUpStrikeSkill), 1);
    EXPECT_EQ(world().freedLists().size(), 3u);
    EXPECT_EQ(Charges(), 1);   // one charge from 0
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10993).calls().size(), 1u);
}

// On a miss the list is handed c - a. A first charge from 0 hands 0, and its emptied list is
// detached and freed. From 1 or 2 held, the charge count falls back to what was held, and the list
// stays.
TEST_F(ChargeUp, AMissTakesBackTheChargesItAddedAndFreesAnEmptyList) {
    struct Case {
        const char* what;
        int32_t held;          // charges before the cast (0: no list)
        uint32_t hostResult;   // the record's result flags after the host's steps
        int32_t handed;        // what the stat list is handed (c - a), -1: no list
        bool freed;
    };
    // Progress p adds charges while p >= m: from 0 one charge, from 1 one, from 2 one.
    const Case cases[] = {
        {"first charge, then missed: c 1, a 1", 0, 0x0, 0, true},
        {"second charge, then missed: c 2, a 1", 1, 0x0, 1, false},
        {"blocked outside a town counts as a miss", 2, 0x8001, 2, false},
        {"avoided (0x200) likewise", 1, 0x201, 1, false},
    };
    for (const Case& c : cases) {
        ResetCharges();
        world().ClearCalls();
        if (c.held > 0) GiveCharges(150, c.held);
        // The hook rewrites the prepared record's flags, which is how each case makes the blow
        // count as missed.
        world().OnDamageStep("PrepareSkillDamage", [&](DamageRecord* r) { r->hitFlags = c.hostResult; });
        ASSERT_EQ(Run(&MrvnEdge_DoChargeUpStrikeSkill), 1) << c.what;
        const auto& added = world().Calls(acc::D2COMMON_AddStatListStat).calls();
        ASSERT_FALSE(added.empty()) << c.what;
        EXPECT_EQ(added.back().at(1), 200u) << c.what;
        EXPECT_EQ(static_cast<int32_t>(added.back().at(2)), c.handed) << c.what;
        EXPECT_EQ(world().Calls(acc::D2COMMON_DetachStatList).calls().empty(), !c.freed) << c.what;
        EXPECT_EQ(world().DamageStepNames().back(), "ApplySkillHit") << c.what;
        // A miss never reaches the routine that gets the progress step.
        EXPECT_TRUE(world().Calls(acc::D2GAME_Off7A190).calls().empty()) << c.what;
    }
}

TEST_F(ChargeUp, AHitWithChargesRunsTheProgressFunctionOfItsStepWithTheDrawnValue) {
    record_->progressFunctions[0] = 21;
    record_->progressFunctions[1] = 22;
    // Step n uses slot n - 1. Held 0 runs 21, held 1 runs 22, and held 2 reaches slot 170, which
    // runs nothing.
    record_->progressFunctions[2] = 170;   // this entry itself: never called again
    ASSERT_EQ(InstallSkillFunctions(), 1);
    progressRan.clear();
    PutInTable(21, &ProgressEntry21);
    PutInTable(22, &ProgressEntry22);
    // The host's step moves the seed (the hit roll drew from it before): it must come back.
    uint32_t seedAtDraw[2] = {};
    // The seed is recorded at the draw and then moved by 77 and 5. The checks after the cast show
    // the caster's seed halves are back at their values from the draw.
    MRVN_STAND_IN(world(), D2GAME_SeedRandomNext, [&](uint32_t* seed) {
        seedAtDraw[0] = seed[0], seedAtDraw[1] = seed[1];
        seed[0] += 77, seed[1] += 5;
        return 0x5EEDu;
    });
    struct Case {
        int32_t held;
        int32_t step;
        std::vector<int32_t> ran;
    };
    // Progress p = the held charges; the cast adds one, and the step is the new count.
    const Case cases[] = {{0, 1, {21}}, {1, 2, {22}}, {2, 3, {}}};
    for (const Case& c : cases) {
        ResetCharges();
        world().ClearCalls();
        progressRan.clear();
        if (c.held > 0) GiveCharges(150, c.held);
        ASSERT_EQ(Run(&MrvnEdge_DoChargeUpStrikeSkill), 1) << c.held;
        EXPECT_EQ(Charges(), c.held + 1) << c.held;
        EXPECT_EQ(progressRan, c.ran) << c.held;
        // The host routine gets target, caster, skill, level, the drawn 0x5EED, 0 and the new
        // charge count as step.
        EXPECT_EQ(world().Calls(acc::D2GAME_Off7A190).last(),
                  (Words{ToWord(target_), ToWord(caster_), kSkill, kLevel, 0x5EED, 0, static_cast<uint32_t>(c.step)}))
            << c.held;
        EXPECT_EQ(caster_->seedLow, seedAtDraw[0]);
        EXPECT_EQ(caster_->seedHigh, seedAtDraw[1]);
        EXPECT_EQ(world().DamageStepNames().back(), "ApplySkillHit");
    }
}

// The charge stat that carries a bonus: the cast that makes its second charge
// also attaches a list of stats 60 and 62 at calc 1's value for three frames.
TEST_F(ChargeUp, TheSecondChargeOfTheBonusStatAttachesTheBonusList) {
    // With stat 319 as the charge stat, only the cast that raises it from 1 to 2 adds the bonus.
    // Holding 0 or 2 adds none.
    record_->auraStats[0] = 319;
    world().SetSkillCalc(kSkill, kCalc1, 40);
    struct Case {
        int32_t held;
        bool bonus;
    };
    const Case cases[] = {{0, false}, {1, true}, {2, false}};
    for (const Case& c : cases) {
        ResetCharges();
        world().ClearCalls();
        if (c.held > 0) {
            StatList* list = world().NewStatList(2, 150);
            world().SetListStat(list, 319, c.held);
            world().SetListStat(list, 350, kSkill);
            world().Attach(caster_, list);
            world().SetState(caster_, 150, true);
        }
        ASSERT_EQ(Run(&MrvnEdge_DoChargeUpStrikeSkill), 1) << c.held;
        std::vector<Words> bonusStats;
        for (const Words& call : world().Calls(acc::D2COMMON_SetStatListStat).calls())
            if (call.at(1) == 60 || call.at(1) == 62) bonusStats.push_back(call);
        if (!c.bonus) {
            EXPECT_TRUE(bonusStats.empty()) << c.held;
            continue;
        }
        Words made;
        // The allocation whose second argument is 4 is taken as the bonus list.
        for (const Words& call : world().Calls(acc::D2COMMON_AllocStatList).calls())
            if (call.at(1) == 4) made = call;
        ASSERT_FALSE(made.empty()) << "no bonus list made";
        // The bonus list ends three frames on and is tied to the caster's type and id.
        EXPECT_EQ(made.at(2), world().game()->frame + 3);
        EXPECT_EQ(made.at(3), static_cast<uint32_t>(caster_->type));
        EXPECT_EQ(made.at(4), static_cast<uint32_t>(caster_->unitId));
        ASSERT_EQ(bonusStats.size(), 2u);
        EXPECT_EQ(bonusStats[0].at(2), 40u);
        EXPECT_EQ(bonusStats[1].at(2), 40u);
        // Both bonus stats take calc 1's value of 40, and they are two different stats.
        EXPECT_NE(bonusStats[0].at(1), bonusStats[1].at(1));
        const Words& attached = world().Calls(acc::D2COMMON_AttachStatList).last();
        EXPECT_EQ(attached.at(0), ToWord(caster_));
        EXPECT_EQ(attached.at(1), bonusStats[0].at(0)) << "the list that holds the bonus is the one attached";
    }
}

// ---- 174 --------------------------------------------------------------------------------

TEST_F(StrikeSkills, TheElementalBurstTakesTheOwnElementsThePercentagesAndThePhysicalPart) {
    LandHits();
    // Own elemental damage: the unit's stats (its base and every list) less
    // what the enchant states' lists add: the base values here.
    world().SetBaseStat(caster_, 48, 30);
    world().SetBaseStat(caster_, 49, 60);
    world().SetBaseStat(caster_, 54, 20);
    world().SetBaseStat(caster_, 55, 40);
    world().SetBaseStat(caster_, 50, 10);
    world().SetBaseStat(caster_, 51, 90);
    // Each enchant list carries a state, and its values are subtracted again. So the own values
    // are the base stats: fire 30..60, cold 20..40, lightning 10..90.
    const auto enchant = [&](int16_t state, std::initializer_list<std::pair<int32_t, int32_t>> stats) {
        StatList* list = world().NewStatList(2, state);
        for (const auto& [stat, value] : stats) world().SetListStat(list, stat, value);
        world().Attach(caster_, list);
    };
    enchant(35, {{48, 5}, {49, 10}});
    enchant(16, {{48, 1}, {49, 2}});
    enchant(43, {{54, 4}, {55, 8}});
    enchant(188, {{54, 1}, {55, 1}});
    enchant(46, {{50, 3}, {51, 30}});
    world().SetBaseStat(caster_, 329, 20);
    world().SetBaseStat(caster_, 331, 50);
    world().SetBaseStat(caster_, 330, 100);
    world().SetSkillCalc(kSkill, kCalc1, 5);
    world().SetSkillCalc(kSkill, kCalc2, 6);
    world().SetSkillCalc(kSkill, kCalc3, 7);
    world().SetSkillCalc(kSkill, kCalc4, 33);
    world().SetSkillCalc(kSkill, kRangeCalc, 9);
    record_->burstValue = 77;
    record_->parameters[4] = 40;
    record_->parameters[5] = 6;
    // The host's percent routine: its four values kept, an answer that shows them.
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffDBED0, [](int32_t percent, int32_t maximum, Unit*, int32_t minimum) {
        return percent * 100000 + maximum / 256 * 100 + minimum / 256;
    });
    // The skill's damage: a physical part of 1000 to move into the elements.
    world().OnDamageStep("AddSkillDamage", [](DamageRecord* r) { r->physical = 1000; });
    world().CaptureAreaContexts(sizeof(ElementalBurstContext));
    ASSERT_EQ(Run(&MrvnEdge_DoElementalBurstStrikeSkill), 1);

    struct Row {
        const char* element;
        int32_t percent, ownMaximum, ownMinimum, percentStat, offset;
    };
    // The percent is calc plus stat: fire 5 + 20 = 25, cold 6 + 50 = 56, lightning 7 + 100 = 107.
    // The offsets are where each element's amount sits in the burst record.
    const Row rows[] = {
        {"fire: 48/49 less states 35 and 16, stat 329 + calc 1", 25, 60, 30, 20, 0x10},
        {"cold: 54/55 less states 43 and 188, stat 331 + calc 2", 56, 40, 20, 50, 0x24},
        {"lightning: 50/51 less state 46, stat 330 + calc 3", 107, 90, 10, 100, 0x1C},
    };
    const testing::AreaWalk& walk = world().areaWalks().at(0);
    ElementalBurstContext context{};
    std::memcpy(static_cast<void*>(&context), walk.contextBytes.data(), sizeof context);
    for (const Row& r : rows) {
        int32_t amount = 0;
        std::memcpy(&amount, context.burst.bytes + r.offset, 4);
        const int32_t host = r.percent * 100000 + r.ownMaximum * 100 + r.ownMinimum;
        // Each element gets the host answer, the physical 1000 and the stat's share of it. For
        // fire: 2500000 + 6000 + 30 + 1000 + 200 = 2507230.
        EXPECT_EQ(amount, host + 1000 + 1000 * r.percentStat / 100) << r.element;
    }
    EXPECT_EQ(context.burst.physical, 0);
    EXPECT_EQ(context.burst.hitFlags, kHitLanded);
    // reducibleLengthA is the record's burstValue, 77. The mark chance is calc 4 (33), and the
    // frames and radius come from parameters 4 and 5.
    EXPECT_EQ(context.burst.reducibleLengthA, 77);
    EXPECT_EQ(context.params.markChance, 33);
    EXPECT_EQ(context.params.chainCount, 0);
    EXPECT_EQ(context.params.markFrames, 40);
    EXPECT_EQ(context.params.markRadius, 6);
    // The params point at the burst inside the walk's own context, not at the copy made here.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(context.params.damage),
              reinterpret_cast<uintptr_t>(walk.context) + offsetof(ElementalBurstContext, burst));
    // The walk is centred on the target, with the range calc's radius of 9.
    EXPECT_EQ(walk.radius, 9);
    EXPECT_EQ(std::make_pair(walk.x, walk.y), std::make_pair(1052, 1061));
    EXPECT_EQ(walk.callback, reinterpret_cast<void*>(&MrvnEdge_AreaBurstMarkCallback));
    // The target carries the aura target state until the marks end; state 107 goes.
    StatList* mark = world().ListByState(target_, 151);
    ASSERT_NE(mark, nullptr);
    // The aura target state's list on the target ends at 1040, and exactly one kind-12 event for
    // state 151 falls at that same frame.
    EXPECT_EQ(mark->expiryFrame, static_cast<int32_t>(kFrame + 40));
    std::vector<int32_t> markEnds;
    for (TimedEvent* e = target_->timedEvents; e != nullptr; e = e->next)
        if (e->kind == 12 && e->parameter1 == 151) markEnds.push_back(e->frame);
    EXPECT_EQ(markEnds, (std::vector<int32_t>{static_cast<int32_t>(kFrame + 40)}));
    EXPECT_EQ(world().UnitLog(target_).back(), "SetUnitState 107 0");

    // A missed blow ends the cast after the hit.
    world().ClearCalls();
    // When the attack check refuses, the entry still answers 1, but it stops after ApplySkillHit
    // and walks no area.
    canAttack_ = false;
    EXPECT_EQ(Run(&MrvnEdge_DoElementalBurstStrikeSkill), 1);
    EXPECT_EQ(world().DamageStepNames().back(), "ApplySkillHit");
    EXPECT_TRUE(world().areaWalks().empty());
}

// ---- 176 --------------------------------------------------------------------------------

TEST_F(StrikeSkills, ThePulseContextFollowsTheTargetsHostility) {
    world().SetSkillCalc(kSkill, kClientCalc2, 3);
    world().SetSkillCalc(kSkill, kClientCalc3, 5);
    world().SetSkillCalc(kSkill, kRangeCalc, 8);
    record_->auraFilter = 0x1234;
    record_->overlay = 61;
    MRVN_STAND_IN(world(), D2COMMON_Ord10121, [](Unit*, int32_t, int32_t, int32_t) { return 301; });
    MRVN_STAND_IN(world(), D2COMMON_Ord11091, [](Unit*, int32_t, int32_t, int32_t) { return 901; });
    world().CaptureAreaContexts(sizeof(AreaDamageOrHealParams));
    // The filter rejects every unit, so the walk visits none and only the captured context is
    // checked.
    world().SetAreaFilter([](uint32_t, Unit*, Unit*) { return false; });
    struct Case {
        bool hostile;
        int32_t healLow, healHigh, damageLow, damageHigh;
    };
    // Hostile: heal is each client calc times 128 (384, 640), and damage is the two host answers.
    // Friendly: heal is times 256 (768, 1280), and damage is halved (301 / 2 = 150, 901 / 2 =
    // 450).
    const Case cases[] = {{true, 384, 640, 301, 901}, {false, 768, 1280, 150, 450}};
    for (const Case& c : cases) {
        world().ClearCalls();
        canAttack_ = c.hostile;
        ASSERT_EQ(Run(&MrvnEdge_DoTargetAreaPulseSkill), 1);
        const testing::AreaWalk& walk = world().areaWalks().back();
        AreaDamageOrHealParams context{};
        std::memcpy(static_cast<void*>(&context), walk.contextBytes.data(), sizeof context);
        EXPECT_EQ(context.healMinimum, c.healLow) << c.hostile;
        EXPECT_EQ(context.healMaximum, c.healHigh) << c.hostile;
        EXPECT_EQ(context.damageMinimum, c.damageLow) << c.hostile;
        EXPECT_EQ(context.damageMaximum, c.damageHigh) << c.hostile;
        EXPECT_EQ(walk.filter, 0x1234u);
        EXPECT_EQ(walk.radius, 8);
        EXPECT_EQ(walk.callback, reinterpret_cast<void*>(&MrvnEdge_AreaDamageOrHealCallback));
        // Overlay 61 is put on the target with 1 in both cases.
        EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10689).last(), (Words{ToWord(target_), 61, 1}));
    }
    world().ClearCalls();
    // With no path target the entry still answers 1, but it walks nothing.
    pathTarget_ = nullptr;
    EXPECT_EQ(Run(&MrvnEdge_DoTargetAreaPulseSkill), 1);
    EXPECT_TRUE(world().areaWalks().empty());
}

// ---- 178 --------------------------------------------------------------------------------

TEST_F(StrikeSkills, TheKnockStrikeRunsItsHostRoutineOnlyOnAHit) {
    LandHits();
    world().SetSkillCalc(kSkill, kCalc2, 45);
    world().SetBaseStat(caster_, 325, 30);
    DamageRecord hit{};
    hitRecord_ = &hit;
    for (const bool lands : {true, false}) {
        world().ClearCalls();
        world().Place(caster_, room_, 1050, 1060);
        canAttack_ = lands;
        ASSERT_EQ(Run(&MrvnEdge_DoKnockStrikeSkill), 1) << lands;
        // The hit bonus is asked once whether the blow lands or not.
        EXPECT_EQ(world().Calls(acc::D2COMMON_GetSkillHitBonus).calls().size(), 1u);
        EXPECT_EQ(world().Calls(acc::D2GAME_Off92360).calls().size(), lands ? 1u : 0u) << lands;
        const DamageRecord blow = RecordOf(world().damageSteps().at(0));
        // Calc 2's 45 reaches the blow only when it lands. A miss leaves 0, and the host routine
        // is never called.
        EXPECT_EQ(blow.damagePercent, lands ? 45 : 0) << lands;
        EXPECT_EQ(world().DamageStepNames(), (std::vector<std::string>{"PrepareSkillDamage", "ApplySkillHit"}));
        // The prepare step's second argument is 128 in both cases.
        EXPECT_EQ(world().damageSteps()[0].args.at(1), 128u);
        EXPECT_EQ(world().Calls(acc::D2GAME_Off91B70).last(),
                  (Words{ToWord(&hit), ToWord(caster_), ToWord(world().game())}));
    }
}

// ---- 51 ---------------------------------------------------------------------------------

TEST_F(StrikeSkills, TheStackingChargeGrowsFromTheThirdCastUpToCalc2) {
    world().SetSkillCalc(kSkill, kLengthCalc, 100);
    world().SetSkillCalc(kSkill, kRangeCalc, 5);
    world().SetSkillCalc(kSkill, kCalc1, 2);
    world().SetSkillCalc(kSkill, kCalc2, 4);
    record_->hitFlags = 0x10;
    record_->resultFlags = 0x21;
    world().CaptureAreaContexts(sizeof(DamageRecord));
    struct Cast {
        int32_t stored;   // the charge count after the cast
        int32_t radius;
        int32_t end;
    };
    // n before the cast: 0, 1, 2, 3, 4, 4; h = max(n, 1); the count stops at calc 2 = 4.
    constexpr int32_t at = static_cast<int32_t>(kFrame);
    const Cast casts[] = {{1, 5, at + 100}, {2, 5, at + 100},  {3, 7, at + 200},
                          {4, 9, at + 300}, {4, 11, at + 400}, {4, 11, at + 400}};
    for (size_t i = 0; i < std::size(casts); ++i) {
        world().ClearCalls();
        ASSERT_EQ(Run(&MrvnEdge_DoStackingChargeSkill), 1) << i;
        // The same state-150 list is kept and updated on each cast. Its stored count is the
        // smaller of n + 1 and calc 2.
        StatList* list = world().ListByState(caster_, 150);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(world().ListStat(list, 200), casts[i].stored) << i;
        EXPECT_EQ(list->expiryFrame, casts[i].end) << i;
        EXPECT_TRUE(world().HasState(caster_, 150));
        // One list, made on the first cast.
        EXPECT_EQ(world().Calls(acc::D2COMMON_AllocStatList).calls().size(), i == 0 ? 1u : 0u) << i;
        const testing::AreaWalk& walk = world().areaWalks().at(0);
        EXPECT_EQ(walk.radius, casts[i].radius) << i;
        // Every walk is centred on the fixture's target point (1100, 1120).
        EXPECT_EQ(std::make_pair(walk.x, walk.y), std::make_pair(1100, 1120));
        EXPECT_EQ(walk.callback, reinterpret_cast<void*>(&MrvnEdge_AreaDealDamageCallback));
        DamageRecord damage{};
        std::memcpy(static_cast<void*>(&damage), walk.contextBytes.data(), sizeof damage);
        // The record's hitFlags become the damage's flags, and its resultFlags become the damage's
        // hitFlags.
        EXPECT_EQ(damage.flags, 0x10u);
        EXPECT_EQ(damage.hitFlags, 0x21u);
    }
    // After six casts only one kind-12 event remains, at the last end frame 1400.
    EXPECT_EQ(EventFrames(caster_, 12), (std::vector<int32_t>{static_cast<int32_t>(kFrame + 400)}));

    world().ClearCalls();
    // Without a target point the entry answers 0 before walking any area.
    hasPoint_ = false;
    EXPECT_EQ(Run(&MrvnEdge_DoStackingChargeSkill), 0);
    EXPECT_TRUE(world().areaWalks().empty());
}

}   // namespace
}   // namespace mrvn::strike_test
