// The host reaches the skill-effect, slot-flag, target-search and stat rules
// at their patched sites: every record where the host's code calls them, and
// host caller code of each shape (bridged retargets, a stdcall and a thiscall
// direct retarget, a replaced function pointer) running into the rules and
// back with the stack balanced and the kept registers kept.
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
#include "morvane/rules/SkillEffectRules.h"
#include "morvane/rules/SkillSlotFlags.h"
#include "morvane/rules/SkillStatRuleHooks.h"
#include "morvane/rules/SkillTargetSearch.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/PatchSites.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

TEST(SkillEffectSites, EveryRecordAtItsSite) {
    using Site = std::tuple<int, uint32_t, PatchKind>;
    const PatchKind bridge = PatchKind::RetargetToBridge, own = PatchKind::RetargetToOwn,
                    pointer = PatchKind::OwnFunctionPointer;
    const std::map<const void*, std::set<Site>> expected = {
        {Code(&MrvnIn_SkillEffectRuleHook), {{kD2Game, 0x2979A, bridge}, {kD2Game, 0x3EAC8, bridge}}},
        {Code(&MrvnIn_StateClassesRuleHook), {{kD2Game, 0xEF40F, bridge}}},
        {Code(&MrvnIn_Class704SkillRuleHook), {{kD2Game, 0x24E4E, bridge}}},
        {Code(&MrvnIn_SkillTargetSearchHook), {{kD2Game, 0x28D22, bridge}}},
        {Code(&MrvnIn_AreaEffectHookA09E3), {{kD2Game, 0xA09E3, bridge}}},
        {Code(&MrvnIn_AreaEffectHookA1CD9), {{kD2Game, 0xA1CD9, bridge}, {kD2Game, 0xA1CF1, bridge}}},
        {Code(&MrvnEdge_AddStatWithCastRatePenalty), {{kD2Game, 0xDC88E, own}}},
        {Code(&MrvnEdge_AddStatWithSpeedBonus), {{kD2Game, 0x6ACD5, own}}},
        {Code(&MrvnEdge_RefreshMonsterAfterHostRoutine), {{kD2Game, 0xCFDF0, own}}},
        {Code(&MrvnEdge_GateByUnitHashSlot), {{kD2Game, 0xCFB7A, own}}},
        {Code(&MrvnEdge_ApplyAltStateSkillState), {{kD2Game, 0x242EB, pointer}}},
        {Code(&MrvnEdge_ItemStatChangeCallback), {{kD2Game, 0xAFF16, pointer}, {kD2Game, 0x38660, pointer}}},
    };
    std::map<const void*, std::set<Site>> found;
    std::map<PatchKind, int> perKind;
    for (const PatchRow& row : PatchRows())
        if (expected.count(row.target) != 0) {
            EXPECT_EQ(row.module, kD2Game);
            found[row.target].insert({row.module, row.offset, row.kind});
            ++perKind[row.kind];
        }
    for (const auto& [target, sites] : expected) EXPECT_EQ(found[target], sites);
    EXPECT_EQ(perKind, (std::map<PatchKind, int>{{bridge, 8}, {own, 4}, {pointer, 3}}));
}

class SkillEffectSitesRun : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        skills_ = world().MakeSkillRecords(500);
        world().MakeStateRecords(200);
        world().MakeItemStatCostRecords(512);
        GameDataTables()->skillStateCount = 150;
        world().AddLevel(2, 0);
        world().game()->frame = 300;
        LoadGameModules();
        ASSERT_EQ(ApplyPatchTable(), 1);
    }
    SkillRecord* skills_ = nullptr;
};

TEST_F(SkillEffectSitesRun, HostCallsRunIntoTheRulesAndBack) {
    Unit* alice = world().AddPlayer("Alice", 5);
    world().Place(alice, world().AddRoom(2, 0, 0, 100, 100), 10, 10);
    Unit* wolf = world().AddMonster(7);

    // +0x2979A: ebx the target; game, caster, skill and level pushed and removed.
    skills_[60].auraState = 130;
    skills_[60].auraLengthCalc = 11;
    world().SetSkillCalc(60, 11, 40);
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off448E0,
                          [](SkillRecord*, Unit*, StatList*, int32_t, int32_t) { return 0u; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10418, [](Unit*) {});
    sim::Regs in = testing::kSentinelRegs;
    in.ebx = ToWord(wolf);
    sim::CallOutcome out = sim::CallWithRegisters(
        testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0x2979A), {ToWord(world().game()), ToWord(alice), 60, 3}), in,
        {}, 4);
    EXPECT_EQ(out.regs.eax, 1u);
    EXPECT_EQ(out.bytesRemoved, 0);
    testing::ExpectCalleeSavedKept(out, in, "skill effect", testing::StackCheck::Unchecked);
    ASSERT_NE(world().ListByState(wolf, 130), nullptr);
    EXPECT_EQ(world().ListByState(wolf, 130)->expiryFrame, 340);

    // +0x24E4E: eax the skill, esi the unit, two values pushed and removed;
    // the call's rest of the old code is filled, so the caller continues.
    world().SetBaseStat(wolf, 12, 50);
    MonsterDataOf(wolf)->bossNameId = 37;
    auto& give =
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off9F9A0, [](int32_t skill, Unit* unit, int32_t level, uint32_t) {
            D2COMMON_AssignSkill(unit, skill, level, 1, nullptr, 0);
            return 0u;
        });
    MRVN_STAND_IN(world(), D2COMMON_Ord10537, [](UnitSkill*, int32_t*, int32_t, int32_t, int32_t) {});
    in = testing::kSentinelRegs;
    in.eax = 42;
    in.esi = ToWord(wolf);
    out = sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0x24E4E), {0x11, 0x22}), in, {}, 4);
    EXPECT_EQ(out.bytesRemoved, 0);
    testing::ExpectCalleeSavedKept(out, in, "class-704 skill rule", testing::StackCheck::Unchecked);
    EXPECT_EQ(give.last(), (Words{473, ToWord(wolf), 7, 0x22}));

    // +0xA1CD9: eax the frames, edi the unit, esi the record, the game pushed and removed.
    skills_[224].id = 224;
    skills_[224].charClass = 5;
    in = testing::kSentinelRegs;
    in.eax = 20;
    in.edi = ToWord(alice);
    in.esi = ToWord(&skills_[224]);
    out = sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0xA1CD9), {ToWord(world().game())}),
                                 in, {}, 4);
    EXPECT_EQ(out.bytesRemoved, 0);
    testing::ExpectCalleeSavedKept(out, in, "slot flag", testing::StackCheck::Unchecked);
    EXPECT_EQ(PlayerDataOf(alice)->skillSlotFlags[3], 1);
    ASSERT_NE(alice->timedEvents, nullptr);
    EXPECT_EQ(out.regs.eax, ToWord(alice->timedEvents));
    EXPECT_EQ(alice->timedEvents->frame, 320u);

    // +0xDC88E: a stdcall direct retarget, list, stat, value and layer pushed.
    StatList* list = world().NewStatList();
    in = testing::kSentinelRegs;
    out = sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0xDC88E), {ToWord(list), 99, 4, 0}),
                                 in, {}, 4);
    EXPECT_EQ(out.bytesRemoved, 0);
    testing::ExpectCalleeSavedKept(out, in, "stat addition", testing::StackCheck::Unchecked);
    EXPECT_EQ(world().ListStat(list, 99), 4);
    EXPECT_EQ(world().ListStat(list, 423), 12);

    // +0xCFB7A: thiscall, ecx this, table and three values pushed.
    std::vector<uint32_t> table(0x1320 / 4 + 128, 0);
    table[0x1320 / 4 + 2] = 1;
    auto& gated =
        MRVN_STAND_IN(world(), D2GAME_OffC00C0, [](void*, const void*, uint32_t, uint32_t, uint32_t) { return 0x66u; });
    for (uint32_t b : {2u, 3u}) {
        in = testing::kSentinelRegs;
        in.ecx = 0x7777;
        out = sim::CallWithRegisters(
            testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0xCFB7A), {ToWord(table.data()), 1, b, 5}), in, {}, 4);
        EXPECT_EQ(out.regs.eax, b == 2 ? 0x66u : 0u) << b;
        EXPECT_EQ(out.bytesRemoved, 0) << b;
        testing::ExpectCalleeSavedKept(out, in, "gate", testing::StackCheck::Unchecked);
    }
    EXPECT_EQ(gated.calls().size(), 1u);
    EXPECT_EQ(gated.last(), (Words{0x7777, ToWord(table.data()), 1, 2, 5}));

    // The function pointer at +0x242EB, called as the host calls it: ecx the
    // game, edx the target, caster and level on the stack, removed.
    uint32_t pointer = 0;
    std::memcpy(&pointer, testing::SiteAt(kD2Game, 0x242EB), 4);
    EXPECT_EQ(pointer, ToWord(reinterpret_cast<const void*>(&MrvnEdge_ApplyAltStateSkillState)));
    auto& attack =
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_CanAttackTarget, [](Unit*, Unit*, GameInstance*) { return 0u; });
    in = testing::kSentinelRegs;
    in.ecx = ToWord(world().game());
    in.edx = ToWord(wolf);
    testing::CallerPage page;
    out = sim::CallWithRegisters(page.CallerThrough({ToWord(alice), 4}, testing::SiteAt(kD2Game, 0x242EB)), in, {}, 4);
    EXPECT_EQ(out.regs.esi, 0u) << "both values removed";
    EXPECT_EQ(out.regs.eax, 0u);
    EXPECT_EQ(attack.last(), (Words{ToWord(alice), ToWord(wolf), ToWord(world().game())}));
    EXPECT_EQ(out.regs.ebx, in.ebx);
    EXPECT_EQ(out.regs.edi, in.edi);
    EXPECT_EQ(out.regs.ebp, in.ebp);
}

}   // namespace
}   // namespace mrvn
