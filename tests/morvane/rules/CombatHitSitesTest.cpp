// The host reaches the hit, avoid, block and critical-strike rules at their
// patched sites: every record where the host's code calls them, and caller
// code at a real site of each kind running into the rule and back with its
// stack balanced.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/client/HitChanceDisplay.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/rules/CombatHit.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/PatchSites.h"
#include "tests/morvane/support/ScriptedDraws.h"
#include "tests/morvane/support/SimClient.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;

TEST(CombatHitSites, EveryRecordAtItsSite) {
    const PatchKind toBridge = PatchKind::RetargetToBridge, toOwn = PatchKind::RetargetToOwn;
    testing::SitesByTarget expected;
    for (uint32_t offset :
         {0x27478u, 0x278BCu, 0x27A92u, 0x28A2Au, 0x28D76u, 0x44BE6u, 0x44D08u, 0x44E0Du, 0x4520Fu, 0x4C42Au, 0x4C7A4u,
          0x4CBA2u, 0x4CCF7u, 0x4DBACu, 0x777CBu, 0x929FCu, 0x92AE3u, 0x92BFDu, 0x9307Du, 0x937CFu, 0x95760u, 0x98C43u,
          0x98F36u, 0x991DEu, 0x99219u, 0x9A09Au, 0xA11D8u, 0xA2D43u, 0xB426Cu, 0xB4599u, 0xB64C5u})
        expected[Code(&MrvnIn_RollAttackHit)].insert({kD2Game, offset, toBridge});
    for (uint32_t offset : {0x3B05Cu, 0x3EF72u, 0xDE642u})
        expected[Code(&MrvnIn_RollHitChance)].insert({kD2Game, offset, toBridge});
    for (uint32_t offset : {0x3AF05u, 0xDE661u})
        expected[Code(&MrvnIn_RollAvoidOrBlock)].insert({kD2Game, offset, toBridge});
    for (uint32_t offset : {0xA10F1u, 0xDB7A0u, 0xDB7C2u, 0xDB846u})
        expected[Code(&MrvnIn_RollBlock)].insert({kD2Game, offset, toBridge});
    expected[Code(&MrvnIn_ApplyConditionalDamageBonus)] = {{kD2Game, 0xDD52D, PatchKind::NewCallToBridge}};
    expected[Code(&MrvnIn_ApplyDeadlyStrikeDamageBonus)] = {{kD2Game, 0x3A730, toBridge}};
    expected[Code(&MrvnIn_SwapArgumentsCheck)] = {{kD2Common, 0x6BF88, toBridge}, {kD2Common, 0x6BD1B, toBridge}};
    expected[Code(&MrvnEdge_IsTargetInMeleeRange)] = {{kD2Game, 0xDEDB0, toOwn}};
    expected[Code(&MrvnEdge_ShowHitChanceClient)] = {{kD2Client, 0xBD3CB, toOwn}, {kD2Client, 0xBD3DB, toOwn}};
    expected[Code(&MrvnEdge_ReturnZeroHook)] = {{kD2Common, 0x6BD73, toOwn}};

    const testing::FoundSites found = testing::ExpectRecordsAtSites(expected);
    EXPECT_EQ(found.perModule, (std::map<int, int>{{kD2Client, 2}, {kD2Common, 3}, {kD2Game, 43}}));

    // The two sites that were in the table before their rules were built.
    for (const PatchRow& row : PatchRows())
        if (row.module == kD2Game && (row.offset == 0x3A730 || row.offset == 0xDD52D)) {
            EXPECT_NE(row.target, kNotBuiltYet);
        }
}

class CombatHitSitesRun : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        world().MakeMonsterClassRecords(20);
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_CanAttackTarget, [](Unit*, Unit*, GameInstance*) { return 1; });
        MRVN_STAND_IN(world(), D2COMMON_Ord11138, [](Unit*, Unit*, int32_t) { return 1; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10672, [](Unit*) { return 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffDCE70, [](Unit*, Unit*) { return 0; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10212, [](Unit*, int32_t) { return 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffDA540, [](Unit*) { return 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_SeedRandomBetween, [](uint32_t*, int32_t, int32_t) { return 0; });
        LoadGameModules();
        ASSERT_EQ(ApplyPatchTable(), 1);
    }
};

TEST_F(CombatHitSitesRun, HostCallsRunIntoTheRulesAndBack) {
    Unit* wolf = world().AddMonster(7);
    Unit* player = world().AddPlayer("Alice");
    world().SetBaseStat(wolf, 19, 1000);   // with levels and no defense: a chance of 100
    world().SetBaseStat(wolf, 12, 10);
    world().SetBaseStat(player, 12, 10);
    world().SetBaseStat(player, 338, 100);
    world().SetBaseStat(player, 337, 100);

    // An attack (eax defender, edi attacker; game, bonus and reach pushed):
    // the dodge of 100 turns the hit into 0x200.
    sim::Regs in = testing::kSentinelRegs;
    in.eax = ToWord(player);
    in.edi = ToWord(wolf);
    uint8_t* caller = testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0x27478), {ToWord(world().game()), 0, 3});
    sim::CallOutcome out = sim::CallWithRegisters(caller, in, {}, 4);
    EXPECT_EQ(out.regs.eax, kHitAvoided);
    testing::ExpectCalleeSavedKept(out, in, "attack");

    // A block roll (eax defender, edi attacker; ranged pushed).
    PlayerDataOf(player)->avoidCooldownFrame = 0;
    in = testing::kSentinelRegs;
    in.eax = ToWord(player);
    in.edi = ToWord(wolf);
    caller = testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0xA10F1), {0});
    out = sim::CallWithRegisters(caller, in, {}, 4);
    EXPECT_EQ(out.regs.eax, kAvoidDodged);
    testing::ExpectCalleeSavedKept(out, in, "block");

    // The new call: damage record in ebp, attacker in ebx, target in eax; a
    // critical strike from stat 337.
    DamageRecord* damage = world().Allocate<DamageRecord>();
    damage->physical = 256;
    in = testing::kSentinelRegs;
    in.ebp = ToWord(damage);
    in.ebx = ToWord(player);
    in.eax = ToWord(wolf);
    MRVN_STAND_IN(world(), D2COMMON_Ord10804, [](int32_t, Unit*, Unit*, Unit*, int32_t, int32_t) { return 0; });
    caller = testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0xDD52D), {});
    out = sim::CallWithRegisters(caller, in, {}, 4);
    EXPECT_EQ(damage->hitFlags, kHitCritical);
    EXPECT_EQ(damage->physical, 384);
    testing::ExpectCalleeSavedKept(out, in, "critical strike");

    // The direct hooks: their values pushed and removed by the own function.
    in = testing::kSentinelRegs;
    caller = testing::WrapHostCallAt(testing::SiteAt(kD2Common, 0x6BD73), {0x1234});
    out = sim::CallWithRegisters(caller, in, {}, 4);
    EXPECT_EQ(out.regs.eax, 0u);
    testing::ExpectCalleeSavedKept(out, in, "return zero");

    MRVN_STAND_IN(world(), D2COMMON_Ord11138, [](Unit*, Unit*, int32_t range) { return range; });
    in = testing::kSentinelRegs;
    caller = testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0xDEDB0), {ToWord(wolf), ToWord(player)});
    out = sim::CallWithRegisters(caller, in, {}, 4);
    EXPECT_EQ(out.regs.eax, 3u) << "a monster's reach";
    testing::ExpectCalleeSavedKept(out, in, "melee range");

    // Rating 2000 against defense 3000 at level 5, player level 30: 75.
    world().SetBaseStat(world().client().AddPlayer("Bob"), 12, 30);
    GetMonStatsRecord(12)->levels[0] = 5;
    MRVN_HOST_VARIABLE(D2CLIENT_OffF2188) = 12;
    MRVN_HOST_VARIABLE(D2CLIENT_Off11C390) = 0;
    MRVN_STAND_IN(world(), D2COMMON_Ord11089,
                  [](int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t* defense) {
                      *defense = 3000;
                      return 0;
                  });
    in = testing::kSentinelRegs;
    caller = testing::WrapHostCallAt(testing::SiteAt(kD2Client, 0xBD3DB), {2000});
    out = sim::CallWithRegisters(caller, in, {}, 4);
    EXPECT_EQ(out.regs.eax, 75u);
    testing::ExpectCalleeSavedKept(out, in, "hit-chance display");
}

// The hit chance, the avoid roll and the deadly-strike bonus at each of
// their sites: each register and pushed value the row names changes the
// answer (or what the rule hands the host), the answer comes back in eax, the
// pushed values are removed and the callee-saved registers kept.
TEST_F(CombatHitSitesRun, HitChanceAvoidAndBonusSitesRunIntoTheRulesAndBack) {
    Unit* wolf = world().AddMonster(7);
    Unit* alice = world().AddPlayer("Alice");
    world().SetBaseStat(wolf, kStatLevel, 10);
    world().SetBaseStat(alice, kStatLevel, 10);
    world().SetBaseStat(alice, kStatMeleeDefense, 1000);
    world().SetBaseStat(alice, kStatMissileDefense, 10'000'000);
    auto& hitLanded = MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffDCE70, [](Unit*, Unit*) { return 0; });

    // The chance: the attacker in eax; defender, bonus and ranged pushed and
    // removed. Against 1000 defense a bonus of 100000 is a chance of 100, no
    // bonus one of 5, and the missile defense one of 5: a draw of 50 hits only
    // the first.
    struct Chance {
        uint32_t bonus, ranged, hits;
    };
    for (uint32_t site : {0x3B05Cu, 0x3EF72u, 0xDE642u})
        for (const Chance& c : {Chance{100'000, 0, 1}, Chance{0, 0, 0}, Chance{100'000, 1, 0}}) {
            testing::ScriptUnitDraws(wolf, {testing::Mod(100, 50)});
            hitLanded.clear();
            sim::Regs in = testing::kSentinelRegs;
            in.eax = ToWord(wolf);
            const sim::CallOutcome out = sim::CallWithRegisters(
                testing::WrapHostCallAt(testing::SiteAt(kD2Game, site), {ToWord(alice), c.bonus, c.ranged}), in, {}, 4);
            EXPECT_EQ(out.regs.eax, c.hits) << std::hex << site << " bonus " << c.bonus << " ranged " << c.ranged;
            testing::ExpectCalleeSavedKept(out, in, site);
            const std::vector<std::vector<uint32_t>> landed = {{ToWord(wolf), ToWord(alice)}};
            EXPECT_EQ(hitLanded.calls(), c.hits != 0 ? landed : std::vector<std::vector<uint32_t>>{})
                << std::hex << site;
        }

    // The avoid roll: first roll in eax, attacker in ecx, defender in esi;
    // game and ranged pushed and removed. The first roll's chance is asked
    // of the defender with the game's expansion; a dodge of 100 takes a melee
    // hit and no ranged one.
    world().game()->expansion = 1;
    world().SetBaseStat(wolf, kStatDodge, 100);
    int32_t firstChance = 0;
    auto& first = MRVN_STAND_IN(world(), D2COMMON_Ord10212, [&](Unit*, int32_t) { return firstChance; });
    struct Avoid {
        uint32_t firstRoll;
        int32_t chance;
        uint32_t ranged, expected;
    };
    for (uint32_t site : {0x3AF05u, 0xDE661u})
        for (const Avoid& c : {Avoid{1, 100, 0, kAvoidFirstRoll}, Avoid{0, 100, 0, kAvoidDodged},
                               Avoid{1, 0, 0, kAvoidDodged}, Avoid{0, 0, 1, 0}}) {
            firstChance = c.chance;
            first.clear();
            sim::Regs in = testing::kSentinelRegs;
            in.eax = c.firstRoll;
            in.ecx = ToWord(alice);
            in.esi = ToWord(wolf);
            const sim::CallOutcome out = sim::CallWithRegisters(
                testing::WrapHostCallAt(testing::SiteAt(kD2Game, site), {ToWord(world().game()), c.ranged}), in, {}, 4);
            EXPECT_EQ(out.regs.eax, c.expected)
                << std::hex << site << " first " << c.firstRoll << " ranged " << c.ranged;
            testing::ExpectCalleeSavedKept(out, in, site);
            const std::vector<std::vector<uint32_t>> asked = {{ToWord(wolf), 1}};
            EXPECT_EQ(first.calls(), c.firstRoll != 0 ? asked : std::vector<std::vector<uint32_t>>{})
                << std::hex << site;
        }

    // The deadly-strike bonus: the record in ebp, the attacker the first of
    // three pushed values, all three removed; the bonus only for an attacker
    // with the stat.
    world().SetBaseStat(alice, kStatDeadlyStrike, 5);
    for (Unit* attacker : {alice, wolf}) {
        DamageRecord* damage = world().Allocate<DamageRecord>();
        damage->physical = 256;
        sim::Regs in = testing::kSentinelRegs;
        in.ebp = ToWord(damage);
        const sim::CallOutcome out = sim::CallWithRegisters(
            testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0x3A730), {ToWord(attacker), 0x2222, 0x3333}), in, {}, 4);
        EXPECT_EQ(out.regs.eax, 1u);
        testing::ExpectCalleeSavedKept(out, in, 0x3A730);
        const bool bonus = attacker == alice;
        EXPECT_EQ(damage->hitFlags, bonus ? kHitCritical : 0u);
        EXPECT_EQ(damage->physical, bonus ? 384 : 256);
    }
}

}   // namespace
}   // namespace mrvn
