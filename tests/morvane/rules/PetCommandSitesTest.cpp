// The host reaches the pet, hireling, town-area and special-command rules at
// their patched sites: every record where they sit, and host caller code of
// each shape (the three bridges, a direct stdcall retarget, the function
// pointer) running into the rules and back with the stack balanced.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/rules/PetCommandHooks.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/rules/MonsterAiTestSupport.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/PatchSites.h"
#include "tests/morvane/support/SimMonsterOwner.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

// This checks the sites in D2Game: one bridge each for the target and hireling rules, two bridges
// for the attack rule, one function pointer for the town-area rule and two own retargets for the
// special command.
TEST(PetCommandSites, EveryRecordAtItsSite) {
    const PatchKind bridge = PatchKind::RetargetToBridge, own = PatchKind::RetargetToOwn,
                    pointer = PatchKind::OwnFunctionPointer;
    const testing::FoundSites found = testing::ExpectRecordsAtSites({
        {Code(&MrvnIn_MonsterTargetRuleHook), {{kD2Game, 0x9CDC6, bridge}}},
        {Code(&MrvnIn_MonsterAttackRuleHook), {{kD2Game, 0xAB66F, bridge}, {kD2Game, 0xAB93A, bridge}}},
        {Code(&MrvnIn_HirelingAttackRuleHook), {{kD2Game, 0x1E05E, bridge}}},
        {Code(&MrvnEdge_TownAreaUnitRuleHook), {{kD2Game, 0xFB5B4, pointer}}},
        {Code(&MrvnEdge_MonsterSpecialCommandHook), {{kD2Game, 0x1BC86, own}, {kD2Game, 0x1DD24, own}}},
    });
    // The counts are 1 + 2 + 1 + 1 + 2, which gives 7 records, all in D2Game.
    EXPECT_EQ(found.perModule, (std::map<int, int>{{kD2Game, 7}}));
}

// The result packs the kind and the class into one number: kind 4 with class 37 gives 437.
int32_t MRVN_FASTCALL CommandHandler(GameInstance*, Unit* monster, Unit*, MonsterCommandEntry* entry) {
    return 100 * entry->kind + monster->classId;
}

// A class-300 pet owned by the player stands beside it. Four host routines are given fixed answers
// before the modules load and the patch table is applied, so calls at the sites run into the
// rules.
class PetCommandSitesRun : public testing::MonsterAiTest {
protected:
    void SetUp() override {
        MonsterAiTest::SetUp();
        world().AddLevel(157, 0);
        owner = world().AddPlayer("Owner");
        world().Place(owner, room_, 5100, 5100);
        pet = Monster(300, 5102, 5101);
        Record(pet)->mobility = 1;
        testing::SetMonsterOwner(pet, owner);
        context = Context(pet);
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off1560, [](int32_t, int32_t) { return 1; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_IsUnitDead, [](Unit*) { return 0; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10143, [](Unit*) { return 0; });
        MRVN_STAND_IN(world(), D2COMMON_GetPathTargetUnit, [](Path*) -> Unit* { return nullptr; });
        LoadGameModules();
        // Every later test depends on the table having been applied.
        ASSERT_EQ(ApplyPatchTable(), 1);
    }
    Unit *owner = nullptr, *pet = nullptr;
    MonsterAiContext* context = nullptr;
};

// With a player owner, the rule answers 1 and moves the pet to the owner. With a monster owner,
// the host routine receives the context, the pet and the game, and answers 0x77.
TEST_F(PetCommandSitesRun, TheTargetRuleSite) {
    auto& host =
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off9CB30, [](MonsterAiContext*, Unit*, GameInstance*) { return 0x77u; });
    // eax the context, ecx the pet, the game pushed and removed.
    for (int32_t ownerType : {kUnitPlayer, kUnitMonster}) {
        context->control->ownerType = ownerType;
        world().ClearCalls();
        sim::Regs in = testing::kSentinelRegs;
        in.eax = ToWord(context);
        in.ecx = ToWord(pet);
        const sim::CallOutcome out = sim::CallWithRegisters(
            testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0x9CDC6), {ToWord(world().game())}), in, {}, 4);
        // The registers the host caller relies on must come back unchanged from the site.
        testing::ExpectCalleeSavedKept(out, in, 0x9CDC6);
        if (ownerType == kUnitPlayer) {
            EXPECT_EQ(out.regs.eax, 1u);
            EXPECT_EQ(Orders(pet), (std::vector<std::string>{"MoveToUnit " + testing::World::Who(owner) + " 5 0 2 5"}));
        } else {
            EXPECT_EQ(out.regs.eax, 0x77u);
            EXPECT_EQ(host.last(), (Words{ToWord(context), ToWord(pet), ToWord(world().game())}));
        }
    }
}

TEST_F(PetCommandSitesRun, TheAttackRuleSites) {
    // esi the pet; game, a value, owner, enemy, a value and the context pushed,
    // six removed; a sentinel deep in the host's frame at [esp+0x470] (the
    // harness's return address sits above the first stack word, after the six).
    Words stack((0x470 - 7 * 4) / 4 + 1, 0x5757);
    stack.back() = 0x0470CAFE;
    for (uint32_t site : {0xAB66Fu, 0xAB93Au}) {
        world().ClearCalls();
        sim::Regs in = testing::kSentinelRegs;
        in.esi = ToWord(pet);
        const sim::CallOutcome out = sim::CallWithRegisters(
            testing::WrapHostCallAt(testing::SiteAt(kD2Game, site),
                                    {ToWord(world().game()), 0x5252, ToWord(owner), 0, 0x5555, ToWord(context)}),
            in, stack, 4);
        // Both sites reach the rule, which answers 1 for this pet with a player owner.
        EXPECT_EQ(out.regs.eax, 1u);
        testing::ExpectCalleeSavedKept(out, in, site);
        EXPECT_EQ(Orders(pet), (std::vector<std::string>{"MoveToUnit " + testing::World::Who(owner) + " 5 0 2 5"}));
    }
}

// Class 560 matches no hireling rule. The host routine therefore receives the hireling from eax
// followed by the six pushed values, and answers 0x1C8.
TEST_F(PetCommandSitesRun, TheHirelingRuleSite) {
    auto& host = MRVN_STAND_IN_BRIDGED(
        world(), D2GAME_Off1C8A0,
        [](Unit*, GameInstance*, int32_t, Unit*, Unit*, int32_t, MonsterAiContext*) { return 0x1C8u; });
    Unit* hireling = Monster(560);
    sim::Regs in = testing::kSentinelRegs;
    in.eax = ToWord(hireling);
    const Words values{ToWord(world().game()), 560, ToWord(owner), ToWord(pet), 0x6666, ToWord(context)};
    const sim::CallOutcome out =
        sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0x1E05E), values), in, {}, 4);
    EXPECT_EQ(out.regs.eax, 0x1C8u);
    testing::ExpectCalleeSavedKept(out, in, 0x1E05E);
    Words expected{ToWord(hireling)};
    expected.insert(expected.end(), values.begin(), values.end());
    EXPECT_EQ(host.last(), expected);
}

TEST_F(PetCommandSitesRun, TheSpecialCommandSites) {
    Unit* holder = Monster(101);
    auto* list = world().Allocate<MonsterCommandList>(8);
    auto* entry = world().Allocate<MonsterCommandEntry>(kMonsterCommandEntrySize);
    entry->kind = 4;
    list->count = 1;
    list->entries = entry;
    static_cast<CommandHolderData*>(holder->typeData)->commandList = list;
    // Slot 4 of the handler table lies 16 bytes in, matching the entry's kind of 4.
    const uintptr_t at = BoundAddress(acc::D2GAME_Off10F850) + 4 * 4;
    sim::SetPageProtection(reinterpret_cast<void*>(at), 4, plat::kPageReadWrite);
    MonsterCommandHandler* handler = &CommandHandler;
    const uint32_t word = HostWord(reinterpret_cast<const void*>(handler));
    std::memcpy(reinterpret_cast<void*>(at), &word, 4);

    Unit* monster = Monster(37);
    for (uint32_t site : {0x1BC86u, 0x1DD24u}) {
        // The chance draw falls below 66, which selects the only entry.
        ScriptUnitDraws(monster, {testing::ModBelow(100, 66)});
        const sim::Regs in = testing::kSentinelRegs;
        const sim::CallOutcome out =
            sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Game, site),
                                                           {ToWord(world().game()), ToWord(monster), ToWord(holder)}),
                                   in, {}, 4);
        // The answer is 100 * 4 + 37 from CommandHandler.
        EXPECT_EQ(out.regs.eax, 437u) << std::hex << site;
        testing::ExpectCalleeSavedKept(out, in, site);
    }
}

// Through the function pointer, a player inside the level-157 rectangle is answered 0 with no host
// call. The pet is forwarded with ecx, edx and the two pushed values.
TEST_F(PetCommandSitesRun, TheTownAreaPointer) {
    auto& host = MRVN_STAND_IN(world(), D2GAME_OffB1660, [](uint32_t, uint32_t, Unit*, int32_t) { return 0xB16; });
    Unit* inTown = world().AddPlayer("InTown");
    world().Place(inTown, world().AddRoom(157, 20600, 10200, 200, 200), 20660, 10300);
    testing::CallerPage page;
    for (Unit* unit : {inTown, pet}) {
        world().ClearCalls();
        sim::Regs in = testing::kSentinelRegs;
        in.ecx = 0xAAAA;
        in.edx = 0xBBBB;
        // call [D2Game+0xFB5B4] with ecx, edx and two values pushed.
        const sim::CallOutcome out = sim::CallWithRegisters(
            page.CallerThrough({ToWord(unit), 0x44}, testing::SiteAt(kD2Game, 0xFB5B4)), in, {}, 4);
        // The caller measures esp in esi: 0 when the callee removed its two values.
        EXPECT_EQ(out.regs.esi, 0u);
        // esi carries the esp measure, so only ebx, edi and ebp are compared with their starting
        // values.
        EXPECT_EQ(out.regs.ebx, in.ebx);
        EXPECT_EQ(out.regs.edi, in.edi);
        EXPECT_EQ(out.regs.ebp, in.ebp);
        if (unit == inTown) {
            EXPECT_EQ(out.regs.eax, 0u);
            EXPECT_TRUE(host.calls().empty());
        } else {
            EXPECT_EQ(out.regs.eax, 0xB16u);
            // ecx and edx arrive as the host routine's first two values, ahead of the unit and
            // 0x44.
            EXPECT_EQ(host.last(), (Words{0xAAAA, 0xBBBB, ToWord(pet), 0x44}));
        }
    }
}

}   // namespace
}   // namespace mrvn
