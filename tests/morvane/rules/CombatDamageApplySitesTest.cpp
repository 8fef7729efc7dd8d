// The host reaches the damage-application rules at their patched sites:
// every record where the host's code calls them, host caller code at a
// damage site, the new call that evaluates a calc, the stat-effect site, the
// client's pierce site and the replaced function pointer running into the
// rules and back with the stack balanced; and a hit through the damage hook allocates nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/core/ids/SkillIds.h"
#include "morvane/functions/GameCallbacks.h"
#include "morvane/rules/CombatDamageApply.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/PatchSites.h"
#include "tests/morvane/support/SkillHitHost.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

TEST(CombatDamageApplySites, EveryRecordAtItsSite) {
    const PatchKind toBridge = PatchKind::RetargetToBridge;
    testing::SitesByTarget expected;
    for (uint32_t offset : {0x3AFD9u, 0x42C20u, 0x430BEu, 0x43370u, 0x4F23Du, 0x4F434u, 0x4F4B8u, 0x75664u, 0x92927u,
                            0x95543u, 0x98B8Au, 0x99380u, 0x9A76Eu, 0x9A8B4u, 0xA115Du, 0xAD792u, 0xAD83Du, 0xAD8EDu,
                            0xAD99Du, 0xB3D0Fu, 0xB3E76u, 0xB418Bu, 0xDEE9Du, 0xE22C3u, 0xF4497u})
        expected[Code(&MrvnIn_ApplyDamageHook)].insert({kD2Game, offset, toBridge});
    expected[Code(&MrvnIn_ApplyMissileHitFlags)] = {{kD2Game, 0x3AFF7, toBridge}, {kD2Game, 0xDE559, toBridge}};
    expected[Code(&MrvnIn_MarkPlayerHitByMissile)] = {{kD2Game, 0x3F0B0, toBridge}, {kD2Game, 0x3DCD0, toBridge}};
    expected[Code(&MrvnIn_MarkPlayerHitSource)] = {{kD2Game, 0x9A8A2, toBridge}};
    expected[Code(&MrvnIn_ResolveMissilePierce_Game)] = {{kD2Game, 0x3EF2B, toBridge}};
    expected[Code(&MrvnIn_ResolveMissilePierce_Client)] = {{kD2Client, 0xB1529, toBridge}};
    expected[Code(&MrvnIn_MissileHitDamageHook)] = {{kD2Game, 0x3EF96, toBridge}, {kD2Game, 0x3F01D, toBridge}};
    expected[Code(&MrvnIn_ComputeSkillHitDamage)] = {
        {kD2Game, 0x92C83, toBridge}, {kD2Game, 0x92A23, toBridge}, {kD2Game, 0x93808, toBridge}};
    expected[Code(&MrvnIn_EvaluateSkillCalcNoUnit)] = {{kD2Game, 0x92C5B, PatchKind::NewCallToBridge}};
    expected[Code(&MrvnIn_ScaleStatEffectByUnitType)] = {{kD2Game, 0xDD746, toBridge}};
    expected[Code(&MrvnEdge_AreaDealDamageCallback)] = {{kD2Game, 0x3E02F, PatchKind::OwnFunctionPointer}};

    const testing::FoundSites found = testing::ExpectRecordsAtSites(expected);
    EXPECT_EQ(found.perModule, (std::map<int, int>{{kD2Client, 1}, {kD2Game, 39}}));

    // The two sites that were in the table before their rules were built.
    for (const PatchRow& row : PatchRows())
        if (row.module == kD2Game && (row.offset == 0x92C5B || row.offset == 0xDEE9D)) {
            EXPECT_NE(row.target, kNotBuiltYet);
        }
}

class CombatDamageApplySitesRun : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        world().MakeSkillRecords(120);
        world().MakeMissileRecords(20);
        world().AddLevel(2, 0);
        world().game()->frame = 500;
        LoadGameModules();
        ASSERT_EQ(ApplyPatchTable(), 1);
    }
    testing::CallerPage page_;
};

TEST_F(CombatDamageApplySitesRun, HostCallsRunIntoTheRulesAndBack) {
    Unit* defender = world().AddMonster(7);
    Unit* attacker = world().AddPlayer("Alice");
    world().Place(defender, world().AddRoom(2, 20600, 10200, 200, 200), 20650, 10250);
    DamageRecord* damage = world().Allocate<DamageRecord>();
    damage->hitFlags = kHitBlocked;
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_ApplyDamage,
                          [](Unit*, GameInstance*, Unit*, DamageRecord*) { return 0x3Du; });

    // A damage site: eax the defender; game, attacker and record pushed and removed.
    sim::Regs in = testing::kSentinelRegs;
    in.eax = ToWord(defender);
    sim::CallOutcome out =
        sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0x3AFD9),
                                                       {ToWord(world().game()), ToWord(attacker), ToWord(damage)}),
                               in, {}, 4);
    EXPECT_EQ(out.regs.eax, 0x3Du);
    EXPECT_EQ(out.bytesRemoved, 0);
    testing::ExpectCalleeSavedKept(out, in, "damage site", testing::StackCheck::Unchecked);
    EXPECT_EQ(world().Calls(acc::D2GAME_ApplyDamage).last(),
              (std::vector<uint32_t>{ToWord(defender), ToWord(world().game()), ToWord(attacker), ToWord(damage)}));
    ASSERT_NE(defender->timedEvents, nullptr);
    EXPECT_EQ(defender->timedEvents->callback, &MrvnEdge_DelayedHitFollowUp);

    // The new call: record in eax, id in ebp, level in ebx; the result in
    // ecx, eax and edx as the host had them.
    SkillRecord* record = GetSkillRecord(70);
    record->calcs[1] = 9;
    std::vector<uint32_t> calc;
    MRVN_STAND_IN(world(), D2COMMON_EvaluateSkillCalc, [&](Unit* unit, int32_t c, int32_t skill, int32_t level) {
        calc = {ToWord(unit), static_cast<uint32_t>(c), static_cast<uint32_t>(skill), static_cast<uint32_t>(level)};
        return 321;
    });
    in = testing::kSentinelRegs;
    in.eax = ToWord(record);
    in.ebp = 70;
    in.ebx = 4;
    out = sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0x92C5B), {}), in, {}, 4);
    EXPECT_EQ(out.regs.ecx, 321u);
    EXPECT_EQ(out.regs.eax, in.eax);
    EXPECT_EQ(out.regs.edx, in.edx);
    EXPECT_EQ(out.bytesRemoved, 0);
    testing::ExpectCalleeSavedKept(out, in, "calc", testing::StackCheck::Unchecked);
    EXPECT_EQ(calc, (std::vector<uint32_t>{0, 9, 70, 4}));

    // The stat-effect site: stat a in eax, the unit in edi, the other five
    // pushed and removed; a monster's effect scaled by 16 through the host.
    world().MakeItemStatCostRecords(512);
    Unit* wolf = world().AddMonster(7);
    world().SetBaseStat(wolf, 300, 1);
    world().SetBaseStat(wolf, 301, 5);
    world().SetBaseStat(wolf, 302, 3);
    std::vector<uint32_t> scaled;
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffDBED0, [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        scaled = {a, b, c, d};
        return 555u;
    });
    in = testing::kSentinelRegs;
    in.eax = 300;
    in.edi = ToWord(wolf);
    out = sim::CallWithRegisters(
        testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0xDD746), {301, 302, 110, 220, static_cast<uint32_t>(-7)}), in,
        {}, 4);
    EXPECT_EQ(out.regs.eax, 555u);
    EXPECT_EQ(out.bytesRemoved, 0);
    testing::ExpectCalleeSavedKept(out, in, "stat effect", testing::StackCheck::Unchecked);
    EXPECT_EQ(scaled, (std::vector<uint32_t>{110 + 3, 16, ToWord(wolf), 80}));

    // The client's pierce site: missile in esi, flag in edi; ebx, esi, edi kept.
    Unit* missile = world().AddMissile(5);
    GetMissileRecord(5)->flags = kMissilePierces;
    world().SetBaseStat(missile, 328, 1);
    in = testing::kSentinelRegs;
    in.esi = ToWord(missile);
    in.edi = 1;
    out = sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Client, 0xB1529), {}), in, {}, 4);
    EXPECT_EQ(out.regs.eax, kMissileGoesOn);
    EXPECT_EQ(out.bytesRemoved, 0);
    testing::ExpectCalleeSavedKept(out, in, "client pierce", testing::StackCheck::Unchecked);
    EXPECT_EQ(D2COMMON_GetUnitStat(missile, 328, 0), 0);

    // The host's function pointer now holds the area callback: called with
    // the sweep's record and a unit, both removed.
    uint32_t pointer = 0;
    std::memcpy(&pointer, testing::SiteAt(kD2Game, 0x3E02F), 4);
    AreaRecord* sweep = world().Allocate<AreaRecord>();
    sweep->game = world().game();
    sweep->caster = attacker;
    sweep->parameters = damage;
    in = testing::kSentinelRegs;
    out = sim::CallWithRegisters(
        page_.Caller({ToWord(sweep), ToWord(defender)}, reinterpret_cast<const void*>(static_cast<uintptr_t>(pointer))),
        in, {}, 4);
    EXPECT_EQ(out.regs.eax, 1u);
    EXPECT_EQ(out.regs.esi, 0u) << "both values removed";
    EXPECT_EQ(out.regs.ebx, in.ebx);
    EXPECT_EQ(out.regs.edi, in.edi);
    EXPECT_EQ(out.regs.ebp, in.ebp);
    EXPECT_EQ(world().DamageStepNames().back(), "DealDamage");
    EXPECT_EQ(world().damageSteps().back().args.at(3), ToWord(defender));
}

// The missile's side of a hit at each of its sites: the host's registers and
// pushed values reach the rule (seen in what it hands the host's routines),
// its answer comes back in eax, the pushed values are removed and the
// callee-saved registers kept.
TEST_F(CombatDamageApplySitesRun, MissileHitSitesRunIntoTheRulesAndBack) {
    Unit* owner = world().AddPlayer("Alice");
    Unit* player = world().AddPlayer("Bob");
    Unit* wolf = world().AddMonster(7);
    world().Place(wolf, world().AddRoom(2, 20600, 10200, 200, 200), 20650, 10250);
    Unit* missile = world().AddMissile(5);
    missile->ownerId = owner->unitId;
    missile->ownerType = owner->type;
    missile->flags2 |= kUnitFlag2LaunchedByUnit;
    MissileDataOf(missile)->skillId = 37;
    DamageRecord* damage = world().Allocate<DamageRecord>();
    const uint32_t game = ToWord(world().game());

    // The hit flags: the record in edi; game, missile and target pushed and
    // removed; the damage hook's answer (the host's damage routine's) in eax.
    auto& hitClass = MRVN_STAND_IN(world(), D2COMMON_Ord10677, [](Unit*) { return 0; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10623, [](Unit*) { return 0u; });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffDA540, [](Unit*) { return 0; });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off98A70, [](uint32_t, uint32_t, uint32_t, uint32_t) { return 0u; });
    auto& step770E0 = MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off770E0, [](Unit*, DamageRecord*, Unit*) { return 0; });
    auto& apply = MRVN_STAND_IN_BRIDGED(world(), D2GAME_ApplyDamage,
                                        [](Unit*, GameInstance*, Unit*, DamageRecord*) { return 0x3Du; });
    using Calls = std::vector<Words>;
    for (uint32_t site : {0x3AFF7u, 0xDE559u}) {
        *damage = DamageRecord{};
        for (testing::StandIn* routine : {&hitClass, &step770E0, &apply}) routine->clear();
        sim::Regs in = testing::kSentinelRegs;
        in.edi = ToWord(damage);
        const sim::CallOutcome out = sim::CallWithRegisters(
            testing::WrapHostCallAt(testing::SiteAt(kD2Game, site), {game, ToWord(missile), ToWord(wolf)}), in, {}, 4);
        EXPECT_EQ(out.regs.eax, 0x3Du) << std::hex << site;
        testing::ExpectCalleeSavedKept(out, in, site);
        EXPECT_EQ(hitClass.calls(), (Calls{{ToWord(missile)}})) << std::hex << site;
        EXPECT_EQ(step770E0.calls(), (Calls{{ToWord(owner), ToWord(damage), ToWord(wolf)}})) << std::hex << site;
        EXPECT_EQ(apply.calls(), (Calls{{ToWord(wolf), game, ToWord(owner), ToWord(damage)}})) << std::hex << site;
        EXPECT_EQ(damage->hitFlags & kHitLanded, kHitLanded) << std::hex << site;
    }

    // The player hit by a missile: everything in registers, nothing pushed;
    // the missile's skill is the player's while the host's routine runs.
    std::vector<int32_t> during;
    auto& hit = MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off3AFF0, [&](uint32_t, Unit*, uint32_t, Unit*) {
        during.push_back(PlayerDataOf(player)->hittingSkill);
        return 0x77u;
    });
    for (uint32_t site : {0x3F0B0u, 0x3DCD0u}) {
        hit.clear();
        sim::Regs in = testing::kSentinelRegs;
        in.eax = 0xA;
        in.ebx = ToWord(missile);
        in.ecx = 0xB;
        in.esi = ToWord(player);
        const sim::CallOutcome out =
            sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Game, site), {}), in, {}, 4);
        EXPECT_EQ(out.regs.eax, 0x77u) << std::hex << site;
        testing::ExpectCalleeSavedKept(out, in, site);
        EXPECT_EQ(hit.calls(), (Calls{{0xA, ToWord(missile), 0xB, ToWord(player)}})) << std::hex << site;
    }
    EXPECT_EQ(during, (std::vector<int32_t>{37, 37}));
    EXPECT_EQ(PlayerDataOf(player)->hittingSkill, 0);

    // The hit source: the target in eax; game, attacker, flag and record
    // pushed and removed; the host's pre-damage step answers.
    during.clear();
    auto& pre =
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_PreApplyDamage, [&](Unit*, GameInstance*, Unit*, int32_t, DamageRecord*) {
            during.push_back(PlayerDataOf(player)->hittingSkill);
            return 0x44u;
        });
    sim::Regs in = testing::kSentinelRegs;
    in.eax = ToWord(player);
    sim::CallOutcome out = sim::CallWithRegisters(
        testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0x9A8A2), {game, ToWord(owner), 1, ToWord(damage)}), in, {},
        4);
    EXPECT_EQ(out.regs.eax, 0x44u);
    testing::ExpectCalleeSavedKept(out, in, 0x9A8A2);
    EXPECT_EQ(pre.calls(), (Calls{{ToWord(player), game, ToWord(owner), 1, ToWord(damage)}}));
    EXPECT_EQ(during, (std::vector<int32_t>{kMissileHitSkill}));
    EXPECT_EQ(PlayerDataOf(player)->hittingSkill, 0);

    // The missile's damage step: the unit in ebx; game, value, missile and
    // record pushed and removed. A value or record given goes on as it is; a
    // missile whose record asks for it hands the host a cleared record.
    GetMissileRecord(5)->byte12D = 1;
    Words handed;
    std::vector<uint8_t> handedBytes;
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off37030,
                          [&](uint32_t unit, uint32_t g, uint32_t value, uint32_t m, uint32_t record) {
                              handed = {unit, g, value, m, record};
                              const auto* bytes = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(record));
                              handedBytes.assign(bytes, bytes + (record != 0 ? kDamageRecordSize : 0));
                              return 5u;
                          });
    std::memset(damage, 0x5A, kDamageRecordSize);
    struct Case {
        uint32_t value, record;
        bool cleared;
    };
    for (uint32_t site : {0x3EF96u, 0x3F01Du})
        for (const Case& c : {Case{3, ToWord(damage), false}, Case{0, 0, true}}) {
            handed.clear();
            in = testing::kSentinelRegs;
            in.ebx = ToWord(wolf);
            out = sim::CallWithRegisters(
                testing::WrapHostCallAt(testing::SiteAt(kD2Game, site), {game, c.value, ToWord(missile), c.record}), in,
                {}, 4);
            EXPECT_EQ(out.regs.eax, 5u) << std::hex << site;
            testing::ExpectCalleeSavedKept(out, in, site);
            ASSERT_EQ(handed.size(), 5u) << std::hex << site;
            EXPECT_EQ(handed[0], ToWord(wolf)) << std::hex << site;
            EXPECT_EQ(handed[1], game) << std::hex << site;
            EXPECT_EQ(handed[2], c.value) << std::hex << site;
            EXPECT_EQ(handed[3], ToWord(missile)) << std::hex << site;
            if (c.cleared) {
                EXPECT_NE(handed[4], 0u) << std::hex << site;
                EXPECT_EQ(handedBytes, std::vector<uint8_t>(kDamageRecordSize, 0)) << std::hex << site;
            } else {
                EXPECT_EQ(handed[4], c.record) << std::hex << site;
            }
        }
}

// A skill hit's damage at its three sites: game, record, target, skill and
// level pushed and removed, the attacker in eax; the host's last step's
// answer in eax.
TEST_F(CombatDamageApplySitesRun, SkillHitSitesRunIntoTheRuleAndBack) {
    testing::SkillHitHost host;
    host.Install(world());
    host.result = 0x92;
    Unit* attacker = world().AddPlayer("Alice");
    Unit* target = world().AddMonster(7);
    world().SetBaseStat(attacker, 21, 10);   // minimum and maximum damage: one value, no draw
    world().SetBaseStat(attacker, 22, 10);
    DamageRecord* damage = world().Allocate<DamageRecord>();
    const uint32_t game = ToWord(world().game());
    for (uint32_t site : {0x92C83u, 0x92A23u, 0x93808u}) {
        *damage = DamageRecord{};
        sim::Regs in = testing::kSentinelRegs;
        in.eax = ToWord(attacker);
        const size_t before = world().damageSteps().size();
        const sim::CallOutcome out = sim::CallWithRegisters(
            testing::WrapHostCallAt(testing::SiteAt(kD2Game, site), {game, ToWord(damage), ToWord(target), 70, 9}), in,
            {}, 4);
        EXPECT_EQ(out.regs.eax, 0x92u) << std::hex << site;
        testing::ExpectCalleeSavedKept(out, in, site);
        EXPECT_EQ(damage->physical, 10 * 256) << std::hex << site;
        EXPECT_EQ(damage->flags & 3u, 3u) << std::hex << site;
        const auto& steps = world().damageSteps();
        ASSERT_EQ(steps.size(), before + 2) << std::hex << site;
        EXPECT_EQ(steps[before].step, "AddWeaponDamage");
        EXPECT_EQ(steps[before].args, (Words{game, ToWord(attacker), ToWord(target), ToWord(damage), 1, 128}))
            << std::hex << site;
        EXPECT_EQ(steps[before + 1].step, "AddSkillDamage");
        EXPECT_EQ(steps[before + 1].args, (Words{70, ToWord(attacker), ToWord(damage), 9})) << std::hex << site;
    }
}

// A hit with every step of the hook taken: the host's missile step, the
// guard flag, the follow-up and a kill by skill 96 with its burst scheduled.
TEST_F(CombatDamageApplySitesRun, AHitThroughTheHookAllocatesNothing) {
    Unit* defender = world().AddMonster(7);
    Unit* attacker = world().AddPlayer("Alice");
    world().Place(defender, world().AddRoom(2, 20600, 10200, 200, 200), 20650, 10250);
    world().SetActiveSkill(attacker, world().GiveSkill(attacker, kDeathBurstSkill, 1));
    world().SetState(defender, 233, true);
    world().SetBaseStat(defender, 7, 2560);
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off98A70, [](uint32_t, uint32_t, uint32_t, uint32_t) { return 0u; });
    DamageRecord* damage = world().Allocate<DamageRecord>();
    uint32_t result = 0;
    for (int round = 0; round < 2; ++round) {   // the first round binds the thunks
        world().ClearCalls();
        damage->flags = kDamageFromMissile20;
        damage->hitFlags = kHitBlocked | kHitTargetDied;
        testing::AllocationScope scope;
        result = ::ApplyDamageHook(defender, world().game(), attacker, damage);
        const size_t allocations = scope.count();
        if (round == 1) {
            EXPECT_EQ(allocations, 0u);
        }
    }
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(world().Calls(acc::D2GAME_Off98A70).calls().size(), 1u);
    EXPECT_EQ(world().DamageStepNames(), (std::vector<std::string>{"ApplyDamage"}));
    int followUps = 0, bursts = 0;
    for (TimedEvent* e = defender->timedEvents; e != nullptr; e = e->next) {
        followUps += e->callback == &MrvnEdge_DelayedHitFollowUp;
        bursts += e->callback == &MrvnEdge_DeathBurstSkillBurstCallback;
    }
    EXPECT_EQ(followUps, 2);
    EXPECT_EQ(bursts, 2);
    EXPECT_NE(damage->hitFlags & kHit4000, 0u);
}

}   // namespace
}   // namespace mrvn
