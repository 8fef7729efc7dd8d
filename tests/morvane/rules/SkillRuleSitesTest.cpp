// The host reaches the skill-use and skill-selection rules at their patched
// sites: every record where the host's code calls them, and host caller code
// of each shape (a bridged retarget, a routine start, the bridge that clears
// ebx, the client's new call, a direct stdcall retarget) running into the
// rules and back with the stack balanced.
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
#include "morvane/binding/HostWord.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/functions/GameCallbacks.h"
#include "morvane/functions/SkillUse.h"
#include "morvane/rules/SkillSelectionRules.h"
#include "morvane/rules/SkillUseRules.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/PatchSites.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

TEST(SkillRuleSites, EveryRecordAtItsSite) {
    using Site = std::tuple<int, uint32_t, PatchKind>;
    const PatchKind bridge = PatchKind::RetargetToBridge, own = PatchKind::RetargetToOwn,
                    newCall = PatchKind::NewCallToBridge;
    const std::map<const void*, std::set<Site>> expected = {
        {Code(&MrvnIn_SkillCooldownRuleHook), {{kD2Game, 0x28CE5, bridge}}},
        {Code(&MrvnIn_StepPathTowardsTargetServer), {{kD2Game, 0x282F8, bridge}}},
        {Code(&MrvnIn_StepPathTowardsTargetClient), {{kD2Client, 0xC73FC, bridge}}},
        {Code(&MrvnIn_RunWithPlayerGuardFlag), {{kD2Game, 0xEB249, bridge}}},
        {Code(&MrvnIn_FilterSkillRecordUnderGuard), {{kD2Game, 0xD9762, bridge}}},
        {Code(&MrvnIn_BlockStat359UnderGuard), {{kD2Game, 0x4FA54, bridge}, {kD2Game, 0xD94F9, bridge}}},
        {Code(&MrvnIn_SkipCallWhenFlaggedAC551), {{kD2Game, 0xAC551, bridge}}},
        {Code(&MrvnIn_ScheduleSkillUseFollowUps), {{kD2Game, 0xA209C, bridge}}},
        {Code(&MrvnIn_PrepareUnitSkillUse), {{kD2Game, 0xA2101, newCall}}},
        {Code(&MrvnIn_ClearSkillStatesOnSwitch), {{kD2Game, 0xC057D, bridge}, {kD2Game, 0xD9F66, bridge}}},
        {Code(&MrvnIn_ModeChangeRuleHook), {{kD2Game, 0x784BB, bridge}, {kD2Game, 0x7859F, bridge}}},
        {Code(&MrvnIn_RunSkillClientFunctionList), {{kD2Client, 0xA2AA6, newCall}}},
        {Code(&MrvnEdge_KeepStateListForSkillSet), {{kD2Game, 0x91DE5, own}}},
        {Code(&MrvnEdge_ResetUnitForSkillSet), {{kD2Game, 0x91E0E, own}}},
        {Code(&MrvnEdge_SelectLeftSkillIfUsable), {{kD2Game, 0xD9296, own}}},
        {Code(&MrvnEdge_RedirectToD2CommonOrd10029), {{kD2Game, 0xD9A5F, own}, {kD2Client, 0x18D6F, own}}},
    };
    std::map<const void*, std::set<Site>> found;
    std::map<int, int> perModule;
    for (const PatchRow& row : PatchRows())
        if (expected.count(row.target) != 0) {
            found[row.target].insert({row.module, row.offset, row.kind});
            ++perModule[row.module];
        }
    for (const auto& [target, sites] : expected) EXPECT_EQ(found[target], sites);
    EXPECT_EQ(perModule, (std::map<int, int>{{kD2Client, 3}, {kD2Game, 17}}));

    // The three slots that were in the table before their hooks were built.
    for (const PatchRow& row : PatchRows())
        if ((row.module == kD2Game && (row.offset == 0x91DE5 || row.offset == 0xA2101)) ||
            (row.module == kD2Client && row.offset == 0xA2AA6)) {
            EXPECT_NE(row.target, kNotBuiltYet) << std::hex << row.offset;
        }
}

Words gClientEntryCall;
int32_t MRVN_FASTCALL RecordClientEntry(Unit* unit, int32_t a, int32_t b) {
    gClientEntryCall = {HostWord(unit), static_cast<uint32_t>(a), static_cast<uint32_t>(b)};
    return 0;
}

class SkillRuleSitesRun : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        skills_ = world().MakeSkillRecords(400);
        world().MakeStateRecords(200);
        world().AddLevel(2, 0);
        world().game()->frame = 100;
        LoadGameModules();
        ASSERT_EQ(ApplyPatchTable(), 1);
    }
    SkillRecord* skills_ = nullptr;
};

TEST_F(SkillRuleSitesRun, ServerSitesRunIntoTheRulesAndBack) {
    Unit* alice = world().AddPlayer("Alice");
    world().Place(alice, world().AddRoom(2, 20600, 10200, 200, 200), 20650, 10250);

    // The cooldown: esi the unit; game and skill pushed and removed.
    skills_[40].delay = 5;
    UnitSkill* skill = world().GiveSkill(alice, 40, 1);
    int32_t readyAt = 0;
    MRVN_STAND_IN(world(), D2COMMON_Ord10631, [&readyAt](UnitSkill*) { return readyAt; });
    MRVN_STAND_IN(world(), D2COMMON_Ord11031, [&readyAt](UnitSkill*, int32_t frame) { readyAt = frame; });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off26A30, [](Unit*) { return 0u; });
    sim::Regs in = testing::kSentinelRegs;
    in.esi = ToWord(alice);
    sim::CallOutcome out = sim::CallWithRegisters(
        testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0x28CE5), {ToWord(world().game()), ToWord(skill)}), in, {}, 4);
    EXPECT_EQ(out.regs.eax, 1u);
    EXPECT_EQ(readyAt, 105);
    EXPECT_EQ(out.bytesRemoved, 0);
    testing::ExpectCalleeSavedKept(out, in, "cooldown", testing::StackCheck::Unchecked);

    // The routine start: ecx the unit, edx the side, skill and owner id on the
    // stack; the C2 08 00 behind the new call removes them.
    MRVN_STAND_IN(world(), D2COMMON_Ord10537, [](UnitSkill*, int32_t*, int32_t, int32_t, int32_t) {});
    MRVN_STAND_IN(world(), D2GAME_Off8B710, [](ClientRecord*, int32_t, int32_t, int32_t) {});
    UnitSkill* bolt = world().GiveSkill(alice, 42, 1);
    for (uint32_t side : {0u, 1u}) {
        in = testing::kSentinelRegs;
        in.ecx = ToWord(alice);
        in.edx = side;
        out = sim::CallWithRegisters(testing::SiteAt(kD2Game, 0xA2100), in, {42, static_cast<uint32_t>(-1)}, 4);
        EXPECT_EQ(out.regs.eax, 1u) << side;
        EXPECT_EQ(out.bytesRemoved, 8) << side;
        testing::ExpectCalleeSavedKept(out, in, "routine start", testing::StackCheck::Unchecked);
        EXPECT_EQ(world().Calls(acc::D2GAME_Off8B710).last(),
                  (Words{ToWord(PlayerDataOf(alice)->client), side, 42, static_cast<uint32_t>(-1)}));
    }
    EXPECT_EQ(world().RightSkill(alice), bolt);
    EXPECT_EQ(world().LeftSkill(alice), bolt);

    // The record filter: eax the skill, esi the held skill, ebp the unit;
    // ecx and edx kept, ebx cleared only when the answer is null.
    struct Case {
        int32_t guard;
        uint32_t held;
        bool refused;
    };
    for (const Case& c : {Case{1, 97, true}, Case{1, 96, false}, Case{0, 97, false}}) {
        PlayerDataOf(alice)->guardFlag = c.guard;
        in = testing::kSentinelRegs;
        in.eax = 30;
        in.esi = c.held;
        in.ebp = ToWord(alice);
        out = sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0xD9762), {}), in, {}, 4);
        EXPECT_EQ(out.regs.eax, c.refused ? 0u : ToWord(&skills_[30])) << c.held;
        EXPECT_EQ(out.regs.ebx, c.refused ? 0u : in.ebx) << c.held;
        EXPECT_EQ(out.regs.ecx, in.ecx);
        EXPECT_EQ(out.regs.edx, in.edx);
        EXPECT_EQ(out.regs.esi, in.esi);
        EXPECT_EQ(out.regs.edi, in.edi);
        EXPECT_EQ(out.regs.ebp, in.ebp);
        EXPECT_EQ(out.bytesRemoved, 0);
    }
    PlayerDataOf(alice)->guardFlag = 0;

    // A direct stdcall retarget: unit, skill and owner id pushed, removed by the hook.
    for (int32_t code : {7, 1}) {
        MRVN_STAND_IN(world(), D2COMMON_Ord10787, [code](Unit*, UnitSkill*) { return code; });
        in = testing::kSentinelRegs;
        out = sim::CallWithRegisters(
            testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0xD9296), {ToWord(alice), 40, static_cast<uint32_t>(-1)}),
            in, {}, 4);
        EXPECT_EQ(out.regs.eax, static_cast<uint32_t>(code));
        EXPECT_EQ(out.bytesRemoved, 0);
        testing::ExpectCalleeSavedKept(out, in, "select left", testing::StackCheck::Unchecked);
    }
    EXPECT_EQ(world().LeftSkill(alice), skill) << "code 1 selects, code 7 did not";
}

TEST_F(SkillRuleSitesRun, ClientNewCallGivesTheCountInEaxAndEdi) {
    Unit* alice = world().AddPlayer("Alice");
    world().SetActiveSkill(alice, world().GiveSkill(alice, 20, 1));
    skills_[20].flags = 0x100;
    skills_[20].auraStats[0] = 300;
    skills_[20].clientFunctionList[0] = 0;
    skills_[20].clientFunctionList[1] = 9;
    StatList* list = world().NewStatList();
    gClientEntryCall.clear();
    ClientSkillFunction* function = &RecordClientEntry;
    const uintptr_t at = BoundAddress(acc::D2CLIENT_ClientSkillFunctionTable) + 4 * 9;
    sim::SetPageProtection(reinterpret_cast<void*>(at), 4, plat::kPageReadWrite);
    const uint32_t word = HostWord(reinterpret_cast<const void*>(function));
    std::memcpy(reinterpret_cast<void*>(at), &word, 4);

    // At the call: s5 the list, s13 and s14 a and b; the harness's return
    // address is s1 there, so stack word k is s(k + 2).
    Words stack(13, 0x5757);
    stack[3] = ToWord(list);
    stack[11] = 0xAA;
    stack[12] = 0xBB;
    sim::Regs in = testing::kSentinelRegs;
    in.esi = ToWord(alice);
    in.eax = 2;
    in.ebp = ToWord(&skills_[20]);
    const sim::CallOutcome out =
        sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Client, 0xA2AA6), {}), in, stack, 4);
    EXPECT_EQ(out.regs.eax, 2u);
    EXPECT_EQ(out.regs.edi, 2u);
    EXPECT_EQ(out.bytesRemoved, 0);
    EXPECT_EQ(out.regs.ebx, in.ebx);
    EXPECT_EQ(out.regs.esi, in.esi);
    EXPECT_EQ(out.regs.ebp, in.ebp);
    EXPECT_EQ(gClientEntryCall, (Words{ToWord(alice), 0xAA, 0xBB}));
    EXPECT_EQ(world().ListStat(list, 300), 2);
}

// The follow-ups of a skill use, the mode-change rule and the guard at each
// of their sites: the host's registers and pushed values reach the rule (in
// what it hands the host's routines and what it decides), its answer comes
// back in eax, the pushed values are removed and the callee-saved registers
// kept.
TEST_F(SkillRuleSitesRun, FollowUpModeAndGuardSitesRunIntoTheRulesAndBack) {
    Unit* alice = world().AddPlayer("Alice");
    world().Place(alice, world().AddRoom(2, 20600, 10200, 200, 200), 20650, 10250);
    const uint32_t game = ToWord(world().game());

    // The follow-ups: the unit in eax; game, skill, level and three values
    // pushed and removed. A skill of the follow-up kind schedules the hit five
    // frames on; the host's routine gets every value.
    skills_[50].byte10 = 10;
    MRVN_STAND_IN(world(), D2COMMON_GetPathTargetUnit, [](Path*) { return static_cast<Unit*>(nullptr); });
    auto& host = MRVN_STAND_IN_BRIDGED(
        world(), D2GAME_OffA19A0,
        [](Unit*, GameInstance*, int32_t, int32_t, uint32_t, uint32_t, uint32_t) { return 0x3Cu; });
    for (const auto& [skill, followsUp] : {std::pair{51u, false}, std::pair{50u, true}}) {
        sim::Regs in = testing::kSentinelRegs;
        in.eax = ToWord(alice);
        const sim::CallOutcome out = sim::CallWithRegisters(
            testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0xA209C), {game, skill, 3, 7, 8, 9}), in, {}, 4);
        EXPECT_EQ(out.regs.eax, 0x3Cu) << skill;
        testing::ExpectCalleeSavedKept(out, in, 0xA209C);
        EXPECT_EQ(host.last(), (Words{ToWord(alice), game, skill, 3, 7, 8, 9})) << skill;
        int followUps = 0;
        for (TimedEvent* e = alice->timedEvents; e != nullptr; e = e->next)
            followUps += e->callback == &MrvnEdge_DelayedHitFollowUp && e->frame == 105;
        EXPECT_EQ(followUps, followsUp ? 1 : 0) << skill;
    }

    // The mode change: game in ebx, unit in esi; mode, flag and skill pushed
    // and removed. The active skill's do-function 19 allows a change only to
    // another do-function; a mode or flag of 0 allows any.
    Unit* wolf = world().AddMonster(7);
    wolf->mode = 5;
    world().SetActiveSkill(wolf, world().GiveSkill(wolf, 40, 1));
    skills_[40].doFunction = 19;
    skills_[41].doFunction = 19;
    skills_[42].doFunction = 20;
    struct Mode {
        uint32_t mode, flag, skill, allowed;
    };
    for (uint32_t site : {0x784BBu, 0x7859Fu})
        for (const Mode& c : {Mode{4, 1, 41, 0}, Mode{4, 1, 42, 1}, Mode{0, 1, 41, 1}, Mode{4, 0, 41, 1}}) {
            sim::Regs in = testing::kSentinelRegs;
            in.ebx = game;
            in.esi = ToWord(wolf);
            const sim::CallOutcome out = sim::CallWithRegisters(
                testing::WrapHostCallAt(testing::SiteAt(kD2Game, site), {c.mode, c.flag, c.skill}), in, {}, 4);
            EXPECT_EQ(out.regs.eax, c.allowed)
                << std::hex << site << std::dec << " mode " << c.mode << " flag " << c.flag << " skill " << c.skill;
            testing::ExpectCalleeSavedKept(out, in, site);
        }
    // A unit in mode 1 has the host's routine run with the game and the unit.
    skills_[40].doFunction = 1;
    wolf->mode = 1;
    auto& neutral =
        MRVN_STAND_IN(world(), D2GAME_Off78550,
                      [](GameInstance*, Unit*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { return 0; });
    for (uint32_t site : {0x784BBu, 0x7859Fu}) {
        neutral.clear();
        sim::Regs in = testing::kSentinelRegs;
        in.ebx = game;
        in.esi = ToWord(wolf);
        const sim::CallOutcome out =
            sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Game, site), {4, 1, 41}), in, {}, 4);
        EXPECT_EQ(out.regs.eax, 1u) << std::hex << site;
        testing::ExpectCalleeSavedKept(out, in, site);
        EXPECT_EQ(neutral.calls(), (std::vector<Words>{{game, ToWord(wolf), 0, 1, 0, 0, 1}})) << std::hex << site;
    }

    // The guard: the unit in ebx, nothing pushed; the flag is up only while
    // the host's routine runs, whose answer comes back.
    std::vector<int32_t> seen;
    auto& guarded = MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffD24B0, [&](Unit* unit) {
        seen.push_back(PlayerDataOf(unit)->guardFlag);
        return 0x44u;
    });
    sim::Regs in = testing::kSentinelRegs;
    in.ebx = ToWord(alice);
    sim::CallOutcome out =
        sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0xEB249), {}), in, {}, 4);
    EXPECT_EQ(out.regs.eax, 0x44u);
    testing::ExpectCalleeSavedKept(out, in, 0xEB249);
    EXPECT_EQ(guarded.calls(), (std::vector<Words>{{ToWord(alice)}}));
    EXPECT_EQ(seen, (std::vector<int32_t>{1}));
    EXPECT_EQ(PlayerDataOf(alice)->guardFlag, 0);

    // The stat read under the guard: unit in eax, two values in edi and edx,
    // the packed stat in esi, nothing pushed. Stat 359 is refused while the
    // guard is up; any other read goes to the host's routine with all four.
    auto& read =
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off370E0, [](Unit*, uint32_t, uint32_t, uint32_t) { return 0x77u; });
    struct Read {
        int32_t guard;
        uint32_t packed;
        bool refused;
    };
    for (uint32_t site : {0x4FA54u, 0xD94F9u})
        for (const Read& c : {Read{1, 0x1670003, true}, Read{1, 0x1680000, false}, Read{0, 0x1670003, false}}) {
            PlayerDataOf(alice)->guardFlag = c.guard;
            read.clear();
            in = testing::kSentinelRegs;
            in.eax = ToWord(alice);
            in.esi = c.packed;
            out = sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Game, site), {}), in, {}, 4);
            EXPECT_EQ(out.regs.eax, c.refused ? 0u : 0x77u) << std::hex << site << " " << c.packed;
            testing::ExpectCalleeSavedKept(out, in, site);
            const std::vector<Words> handed = {{ToWord(alice), in.edi, in.edx, c.packed}};
            EXPECT_EQ(read.calls(), c.refused ? std::vector<Words>{} : handed) << std::hex << site << " " << c.packed;
        }
    PlayerDataOf(alice)->guardFlag = 0;
}

}   // namespace
}   // namespace mrvn
