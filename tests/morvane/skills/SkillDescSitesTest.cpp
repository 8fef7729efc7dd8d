// The host reaches the skill-description damage functions: the seven entries
// through the table their installer fills, called as the host calls them
// (unit in ecx, the column value in edx, five values removed), and the two
// hooks at their new calls in D2Client, run from host caller code there.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/skills/SkillDescDamage.h"
#include "morvane/top/FunctionTableInstallers.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/PatchSites.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

// Skill id 70 indexes the 400 skill records made in SetUp; the tests also pass it as the skill the
// entries describe.
constexpr int32_t kSkill = 70;

// Each test starts from skill record 70, which points at description record 2 (calc 4), and a
// player named Alice. Ord10435 is made to answer its calc times 10, so a result shows which calc
// reached it.
class SkillDescSites : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // MakeSkillRecords returns the record array, and the fixture keeps only the element at
        // index kSkill.
        skill_ = &world().MakeSkillRecords(400)[kSkill];
        skill_->id = kSkill;
        // Description index 2 ties the skill to the description record taken from the four made on
        // the next line.
        skill_->descIndex = 2;
        desc_ = &world().MakeSkillDescRecords(4)[2];
        // With Ord10435 answering calc × 10, calc 4 gives 40. That is why the calc site turns 100
        // into 140.
        desc_->calc = 4;
        unit_ = world().AddPlayer("Alice");
        world().SetBaseStat(unit_, 21, 5);
        world().SetBaseStat(unit_, 22, 9);
        // This world answer stays in force for every test of both fixtures, including the calc
        // site run after the patch table is applied.
        MRVN_STAND_IN(world(), D2COMMON_Ord10435, [](Unit*, int32_t calc, int32_t, int32_t) { return calc * 10; });
    }
    SkillRecord* skill_ = nullptr;
    SkillDescRecord* desc_ = nullptr;
    Unit* unit_ = nullptr;
};

// Each of the seven table entries is checked the same way. Its table word must be the host address
// of the expected edge. A call with a unit in ecx answers with its last routine's result and
// removes 20 bytes. A null unit answers 0 and removes the same 20 bytes.
TEST_F(SkillDescSites, EveryEntryThroughItsInstalledTableTakesTheHostsConvention) {
    // InstallSkillDescFunctions answers 1 once the table is filled. Asserting it keeps the loop
    // from reading an unfilled table.
    ASSERT_EQ(InstallSkillDescFunctions(), 1);
    // GetSkillDescDamage adds 3 to the minimum and 8 to the maximum through its pointers and
    // answers 0. Its seventh argument is recorded and checked after the loop.
    MRVN_STAND_IN(
        world(), D2CLIENT_GetSkillDescDamage,
        [](Unit*, int32_t* minimum, int32_t* maximum, int32_t*, int32_t, int32_t, uint32_t, int32_t, int32_t) {
            *minimum += 3;
            *maximum += 8;
            return 0;
        });
    // Holds what the last damage write received: minimum, maximum, type, and its first and third
    // pointers. The loop compares those pointers with the out slots.
    Words written;
    // Answering 0x77 marks entries whose final step is the damage write. The line writer's 0x78
    // marks the others.
    MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_WriteSkillDescDamage,
                          [&written](int32_t minimum, int32_t maximum, int32_t type, void* a, void*, void* c) {
                              written = {static_cast<uint32_t>(minimum), static_cast<uint32_t>(maximum),
                                         static_cast<uint32_t>(type), ToWord(a), ToWord(c)};
                              return 0x77u;
                          });
    // Entries 16 and 27 are expected to end here, so they answer 0x78 and leave `written` empty.
    MRVN_STAND_IN(world(), D2CLIENT_WriteSkillDescLine,
                  [](const char16_t*, const char16_t*, void*, void*, void*, int32_t, int32_t) { return 0x78; });
    // Fixed answers for the common routines the entries may reach. Each one only needs to be
    // nonzero and distinct enough not to fail the entry.
    MRVN_STAND_IN(world(), D2COMMON_Ord10121, [](Unit*, int32_t, int32_t, int32_t) { return 512; });
    MRVN_STAND_IN(world(), D2COMMON_Ord11091, [](Unit*, int32_t, int32_t, int32_t) { return 1024; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10567, [](Unit*, int32_t, int32_t, int32_t) { return 256; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10297, [](Unit*, int32_t, int32_t, int32_t) { return 512; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10323, [](Unit*, int32_t*, int32_t*, int32_t*) {});
    // No wielded weapon, so entries that ask for one take their path without it.
    MRVN_STAND_IN(world(), D2COMMON_GetWieldedWeapon, [](Inventory*) { return static_cast<Unit*>(nullptr); });
    MRVN_STAND_IN(world(), D2CLIENT_Off2FB50, []() { return 0; });
    MRVN_STAND_IN(world(), D2CLIENT_Off30E30, [](Unit*, int32_t*, int32_t*, int32_t, uint32_t) {});
    MRVN_STAND_IN(world(), D2CLIENT_Off2F980, [](Unit*, int32_t*, int32_t*, int32_t) {});
    // Calc 0 of the skill evaluates to 0 for any entry that reads it.
    world().SetSkillCalc(kSkill, 0, 0);

    // One row per installed entry: the table index, the edge expected in that slot, and the
    // routine answer (0x77 or 0x78) the entry must pass back in eax.
    struct Case {
        uint32_t index;
        SkillDescDamageFunction* function;
        uint32_t result;
    };
    const Case cases[] = {
        {11, &MrvnEdge_DescribeElementalBurstDamage, 0x77}, {15, &MrvnEdge_DescribeWeaponDamage, 0x77},
        {16, &MrvnEdge_DescribeWeaponAndFireDamage, 0x78},  {25, &MrvnEdge_DescribeStackedDamage, 0x77},
        {26, &MrvnEdge_DescribeSourceDamage, 0x77},         {27, &MrvnEdge_DescribeWeaponAndElementDamage, 0x78},
        {28, &MrvnEdge_DescribeSkillRangeDamage, 0x77},
    };
    // Gives entries that read the source damage weight a nonzero value.
    skill_->sourceDamageWeight = 128;
    // The three out slots whose addresses are the last three stack values. The write routine must
    // receive the first and third unchanged.
    int outs[3] = {};
    for (const Case& c : cases) {
        // Reads the 32-bit word at table base + 4 × index. For example, index 11 reads offset 44.
        uint32_t entry = 0;
        std::memcpy(
            &entry,
            reinterpret_cast<const void*>(BoundAddress(acc::D2CLIENT_SkillDescDamageFunctionTable) + 4 * c.index), 4);
        // The slot must hold the host-side address of the edge, not the C++ function pointer as
        // seen by the test.
        EXPECT_EQ(entry, HostWord(reinterpret_cast<const void*>(c.function))) << c.index;
        // Cleared on every pass so a record left by an earlier entry cannot satisfy this entry's
        // checks.
        written.clear();
        // Sentinel values in every register let ExpectCalleeSavedKept notice any callee-saved
        // register the entry changes.
        sim::Regs in = testing::kSentinelRegs;
        in.ecx = ToWord(unit_);
        // A recognisable column value. The final check requires it to arrive unchanged as
        // GetSkillDescDamage's seventh argument.
        in.edx = 0xC0C0;
        // The host convention: unit in ecx, column value in edx, then skill record, level 3 and
        // the three out addresses on the stack.
        const sim::CallOutcome out = sim::CallWithRegisters(
            reinterpret_cast<const void*>(entry), in,
            {ToWord(skill_), /*level*/ 3, ToWord(&outs[0]), ToWord(&outs[1]), ToWord(&outs[2])}, 4);
        EXPECT_EQ(out.regs.eax, c.result) << c.index;
        // Only registers are compared here. The stack is not checked.
        testing::ExpectCalleeSavedKept(out, in, "entry " + std::to_string(c.index), testing::StackCheck::Unchecked);
        // 20 bytes removed means the entry popped exactly its five 4-byte stack values.
        EXPECT_EQ(out.bytesRemoved, 20) << c.index;
        // Only entries that end in the damage write have a record to check.
        if (c.result == 0x77) {
            ASSERT_EQ(written.size(), 5u) << c.index;
            // written[3] and written[4] are the write routine's first and third pointer arguments:
            // outs[0] and outs[2].
            EXPECT_EQ(written[3], ToWord(&outs[0])) << c.index;
            EXPECT_EQ(written[4], ToWord(&outs[2])) << c.index;
        }
        // A null unit in ecx: 0, the same five values removed.
        in.ecx = 0;
        // With no unit the out addresses are 0. The entry must answer 0 and still pop its five
        // values so the host's stack stays balanced.
        const sim::CallOutcome none =
            sim::CallWithRegisters(reinterpret_cast<const void*>(entry), in, {ToWord(skill_), 3, 0, 0, 0}, 4);
        EXPECT_EQ(none.regs.eax, 0u) << c.index;
        EXPECT_EQ(none.bytesRemoved, 20) << c.index;
    }
    // The column value is handed on unchanged.
    EXPECT_EQ(world().Calls(acc::D2CLIENT_GetSkillDescDamage).last().at(6), 0xC0C0u);
}

// Checks the patch records only. Each hook is placed as a new call to its bridge at its D2Client
// offset, and neither row is left without a built target.
TEST(SkillDescSiteRecords, BothHooksAreBridgedAtTheirNewCalls) {
    const PatchKind newCall = PatchKind::NewCallToBridge;
    testing::ExpectRecordsAtSites({
        {Code(&MrvnIn_EvalSkillDescCalc), {{kD2Client, 0x30394, newCall}}},
        {Code(&MrvnIn_ScaleSkillDamageRange), {{kD2Client, 0x3313C, newCall}}},
    });
    // Any row at either offset with target kNotBuiltYet would leave the site calling nothing
    // built, so each such row is checked.
    for (const PatchRow& row : PatchRows())
        if (row.module == kD2Client && (row.offset == 0x30394 || row.offset == 0x3313C)) {
            EXPECT_NE(row.target, kNotBuiltYet) << std::hex << row.offset;
        }
}

// Loads the game modules and applies the whole patch table, so the two D2Client sites hold their
// new calls before each test.
class SkillDescSitesRun : public SkillDescSites {
protected:
    void SetUp() override {
        SkillDescSites::SetUp();
        LoadGameModules();
        // ApplyPatchTable answers 1 when every row was applied.
        ASSERT_EQ(ApplyPatchTable(), 1);
    }
};

TEST_F(SkillDescSitesRun, CalcSiteGivesValuePlusCalcInEaxAndEsi) {
    // SiteAt gives the address of the call's 4-byte displacement, so the opcode is one byte before
    // it.
    uint8_t* site = testing::SiteAt(kD2Client, 0x30394);
    // 0xE8 is the x86 near call opcode.
    EXPECT_EQ(site[-1], 0xE8);
    // The 10 bytes after the displacement must be 0x90 no-ops, filling the rest of the replaced
    // instructions.
    EXPECT_EQ(std::vector<uint8_t>(site + 4, site + 14), std::vector<uint8_t>(10, 0x90));

    // At the call the harness's return address is s1, so stack word k is s(k + 2): s12 the level.
    Words stack(11, 0x5757);
    // stack[10] is s12, the level. Ord10435 must receive it as 9.
    stack[10] = 9;
    sim::Regs in = testing::kSentinelRegs;
    // The hook reads the unit from esi, the skill record from ebp and the value from eax.
    in.esi = ToWord(unit_);
    in.ebp = ToWord(skill_);
    in.eax = 100;
    const sim::CallOutcome out = sim::CallWithRegisters(testing::WrapHostCallAt(site, {}), in, stack, 4);
    // 100 + Ord10435's answer (calc 4 × 10 = 40) is 140. It must be left in both eax and esi,
    // where the host code after the site reads it.
    EXPECT_EQ(out.regs.eax, 140u);
    EXPECT_EQ(out.regs.esi, 140u);
    // The hook removes nothing, since the host's own code owns this frame.
    EXPECT_EQ(out.bytesRemoved, 0);
    EXPECT_EQ(out.regs.ebx, in.ebx);
    EXPECT_EQ(out.regs.edi, in.edi);
    EXPECT_EQ(out.regs.ebp, in.ebp);
    // Ord10435 is called with the unit, desc calc 4, skill 70 and the level 9 taken from s12.
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10435).last(), (Words{ToWord(unit_), 4, kSkill, 9}));
}

// The hook replaces 161 bytes of host code. It scales the minimum at ebp and the maximum at s8,
// and it must still leave edi and ebx as the removed instructions did.
TEST_F(SkillDescSitesRun, RangeSiteScalesTheHostsRangeAndKeepsItsRegisterSteps) {
    uint8_t* site = testing::SiteAt(kD2Client, 0x3313C);
    EXPECT_EQ(site[-1], 0xE8);
    // Every byte the hook replaced after the call's displacement must be a no-op.
    EXPECT_EQ(std::vector<uint8_t>(site + 4, site + 4 + 161), std::vector<uint8_t>(161, 0x90));

    // State 78 on the unit and Ord10804's answer of 4 together make up the bonus the expected
    // values below depend on.
    world().SetState(unit_, 78, true);
    MRVN_STAND_IN(world(), D2COMMON_Ord10804, [](int32_t, Unit*, Unit*, Unit*, int32_t, int32_t) { return 4; });
    int32_t minimum = 100, maximum = 200;
    // Stack word k is s(k + 2): s6 = a, s8 = the maximum's address, s10 added to
    // edi, s11 = b, s12 = c, s14 = x.
    Words stack(13, 0x5757);
    // s6 = a = 10, s8 = the maximum's address, s10 = 3, s11 = b = 20, s12 = c = 0x56, s14 = x =
    // 0x1234.
    stack[4] = 10;
    stack[6] = ToWord(&maximum);
    stack[8] = 3;
    stack[9] = 20;
    stack[10] = 0x56;
    stack[12] = 0x1234;
    sim::Regs in = testing::kSentinelRegs;
    // The minimum is reached through ebp, the maximum through s8.
    in.ebp = ToWord(&minimum);
    in.edi = 3;   // d = edi + s10 = 6
    in.esi = ToWord(unit_);
    const sim::CallOutcome out = sim::CallWithRegisters(testing::WrapHostCallAt(site, {}), in, stack, 4);
    // bonus 6 + 4: minimum x 120 %, maximum x 140 %.
    EXPECT_EQ(minimum, 120);
    EXPECT_EQ(maximum, 280);
    EXPECT_EQ(out.bytesRemoved, 0);
    // edi must end at 3 + s10 (3) = 6, as the removed instructions left it.
    EXPECT_EQ(out.regs.edi, 6u) << "edi stays increased by s10";
    // The removed code loaded s8 into ebx, so ebx must hold the maximum's address afterwards.
    EXPECT_EQ(out.regs.ebx, ToWord(&maximum)) << "ebx stays s8";
    EXPECT_EQ(out.regs.esi, in.esi);
    EXPECT_EQ(out.regs.ebp, in.ebp);
    // Ord10804 gets 0, the unit twice, then x (s14) and c (s12), then 1.
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10804).last(), (Words{0, ToWord(unit_), ToWord(unit_), 0x1234, 0x56, 1}));
}

}   // namespace
}   // namespace mrvn
