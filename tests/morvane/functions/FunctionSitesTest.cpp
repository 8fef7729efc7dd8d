// The host's calls into the server game functions: every record at its site,
// and one site of each shape run from patched caller code into the function
// and back.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/functions/ClassPredicates.h"
#include "morvane/functions/PetFunctions.h"
#include "morvane/functions/SkillStates.h"
#include "morvane/functions/UnitFunctions.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/PatchSites.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Site = std::pair<int, uint32_t>;

// One mod function, the patch kind it must be installed with, and the exact set of (module,
// offset) sites it must occupy. Because the sites are a set, their order does not matter and a
// duplicate cannot count twice.
struct Listed {
    const void* target;
    PatchKind kind;
    std::set<Site> sites;
};

// Checks the patch table against this list in both directions. A listed site missing from the
// rows, or an extra row pointing at one of these functions, makes the site sets differ.
TEST(FunctionSites, EveryRecordAtItsListedSite) {
    const Listed listed[] = {
        {Code(&MrvnIn_HalveNegativeResistHook),
         PatchKind::RetargetToBridge,
         {{kD2Game, 0x502C0}, {kD2Game, 0x503A1}, {kD2Game, 0x9A2A1}}},
        {Code(&MrvnIn_RunMonsterDropRoll), PatchKind::RetargetToBridge, {{kD2Game, 0x762A8}}},
        {Code(&MrvnIn_IsOwnObjectClass),
         PatchKind::NewCallToBridge,
         {{kD2Game, 0x2E8D2}, {kD2Common, 0xC59D}, {kD2Common, 0x19FEB}}},
        {Code(&MrvnIn_IsSpecialObjectClass), PatchKind::NewCallToBridge, {{kD2Game, 0x206E3}, {kD2Game, 0x20A0B}}},
        {Code(&MrvnEdge_AddPetAndRecordSkill),
         PatchKind::RetargetToOwn,
         {{kD2Game, 0x410CA},
          {kD2Game, 0x43F31},
          {kD2Game, 0x4653D},
          {kD2Game, 0x466F3},
          {kD2Game, 0x46881},
          {kD2Game, 0x46A00},
          {kD2Game, 0x4D84A},
          {kD2Game, 0x4DA47},
          {kD2Game, 0x50090},
          {kD2Game, 0x50FAA},
          {kD2Game, 0x511C0},
          {kD2Game, 0x514DD},
          {kD2Game, 0x51A58},
          {kD2Game, 0x95F9D}}},
    };
    // Counting first checks the list itself. 3 + 1 + 3 + 2 + 14 gives 23 sites: 21 in kD2Game (3 +
    // 1 + 1 + 2 + 14) and 2 in kD2Common. A site dropped from the list or filed under the wrong
    // module is caught here, before any comparison.
    size_t records = 0;
    std::map<int, size_t> perModule;
    for (const Listed& l : listed) {
        records += l.sites.size();
        for (const Site& site : l.sites) ++perModule[site.first];
    }
    EXPECT_EQ(records, 23u);
    EXPECT_EQ(perModule[kD2Game], 21u);
    EXPECT_EQ(perModule[kD2Common], 2u);
    std::map<const void*, std::set<Site>> found;
    std::map<const void*, std::set<PatchKind>> kinds;
    // Rows without a target are skipped. Every other row is grouped by its target, so each
    // function collects every site and every kind it appears with.
    for (const PatchRow& row : PatchRows())
        if (row.target != nullptr) {
            found[row.target].insert({row.module, row.offset});
            kinds[row.target].insert(row.kind);
        }
    for (const Listed& l : listed) {
        // operator[] yields an empty set for a function that no row names, so a function left out
        // of the table fails here instead of passing unnoticed.
        EXPECT_EQ(found[l.target], l.sites);
        // Each function must appear under exactly one patch kind across all of its rows.
        EXPECT_EQ(kinds[l.target], std::set<PatchKind>{l.kind});
    }
}

// Fixture that loads the game modules and applies the whole patch table, so each test runs the
// patched bytes at the listed sites.
class FunctionSiteCalls : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        LoadGameModules();
        // An ASSERT in SetUp ends the test before any call can run through an unpatched site.
        ASSERT_EQ(ApplyPatchTable(), 1);
    }
    // The zero flag bit of EFLAGS, through which the object class tests give their answer.
    static constexpr uint32_t kZeroFlag = 0x40;
};

// Each of the three halving sites is entered from a wrapper that reaches the site's call, with the
// resistance in ebx, the stat id in edi and the unit in esi.
TEST_F(FunctionSiteCalls, ResistanceHalvingTakesEbxEdiEsi) {
    Unit* wolf = world().AddMonster(7);
    world().SetBaseStat(wolf, 43, 100);
    MRVN_STAND_IN(world(), D2COMMON_Ord11104, [](Unit*) { return 0; });
    for (uint32_t site : {0x502C0u, 0x503A1u, 0x9A2A1u}) {
        uint8_t* caller = testing::WrapHostCallAt(testing::SiteAt(kD2Game, site), {});
        sim::Regs in = testing::kSentinelRegs;
        // -40 halved gives -20, the value expected back in eax. ebx holds the 32-bit two's
        // complement pattern of -40.
        in.ebx = static_cast<uint32_t>(-40);
        in.edi = 43;
        in.esi = ToWord(wolf);
        const sim::CallOutcome out = sim::CallWithRegisters(caller, in, {}, 4);
        EXPECT_EQ(static_cast<int32_t>(out.regs.eax), -20) << std::hex << site;
        // Zero bytes removed, together with unchanged ebx, esi, edi and ebp, shows that the
        // patched call keeps the host's stack and register contract.
        EXPECT_EQ(out.bytesRemoved, 0) << std::hex << site;
        EXPECT_EQ(out.regs.ebx, in.ebx);
        EXPECT_EQ(out.regs.esi, in.esi);
        EXPECT_EQ(out.regs.edi, in.edi);
        EXPECT_EQ(out.regs.ebp, in.ebp);
    }
}

// The drop roll site takes the request in edi and the game as one pushed value.
TEST_F(FunctionSiteCalls, DropRollTakesEdiAndOneStackValue) {
    world().MakeMonsterClassRecords(20);
    Unit* monster = world().AddMonster(7);
    world().Place(monster, world().AddRoom(2), 5, 5);
    auto& roll = MRVN_STAND_IN(world(), D2GAME_Off75680, [](GameInstance*, Unit*, int32_t, MonsterDropRequest*) {});
    MonsterDropRequest request{};
    request.monster = monster;
    uint8_t* caller = testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0x762A8), {ToWord(world().game())});
    sim::Regs in = testing::kSentinelRegs;
    in.edi = ToWord(&request);
    const sim::CallOutcome out = sim::CallWithRegisters(caller, in, {}, 4);
    EXPECT_EQ(out.bytesRemoved, 0) << "the game value is removed";
    ASSERT_EQ(roll.calls().size(), 1u);
    // The routine receives the game from the stack, the monster read out of request.monster, 0,
    // and the request pointer itself, in that order.
    EXPECT_EQ(roll.last(), (std::vector<uint32_t>{ToWord(world().game()), ToWord(monster), 0, ToWord(&request)}));
    EXPECT_EQ(out.regs.edi, in.edi);
    EXPECT_EQ(out.regs.esi, in.esi);
}

TEST_F(FunctionSiteCalls, PetAddKeepsTheHostRoutinesConvention) {
    Unit* alice = world().AddPlayer("Alice");
    Unit* wolf = world().AddMonster(7);
    world().MakePetTypeRecords(4);
    PetListHead* lists = world().Allocate<PetListHead>(4 * 12);
    PetNode* node = world().Allocate<PetNode>(0x20);
    node->unitId = wolf->unitId;
    lists[2].first = node;
    PlayerDataOf(alice)->petLists = lists;
    auto& add = MRVN_STAND_IN(world(), D2GAME_Off4F970,
                              [](GameInstance*, Unit*, Unit*, int32_t, int32_t, int32_t) -> uint32_t { return 0x301; });
    // The first and last of the fourteen listed sites are run.
    for (uint32_t site : {0x410CAu, 0x95F9Du}) {
        // The host's call: game in ecx, owner in edx, then pet, skill, level and value on the stack.
        uint8_t* caller = testing::WrapHostCallAt(testing::SiteAt(kD2Game, site), {ToWord(wolf), 70, 9, 4});
        sim::Regs in = testing::kSentinelRegs;
        in.ecx = ToWord(world().game());
        in.edx = ToWord(alice);
        const sim::CallOutcome out = sim::CallWithRegisters(caller, in, {}, 4);
        // eax comes back as 1 even though the host routine answered 0x301, so the edge does not
        // pass that value through.
        EXPECT_EQ(out.regs.eax, 1u) << std::hex << site;
        EXPECT_EQ(out.bytesRemoved, 0) << "the four stack values are removed";
        // The host routine still receives all six values in their original order.
        EXPECT_EQ(add.last(), (std::vector<uint32_t>{ToWord(world().game()), ToWord(alice), ToWord(wolf), 70, 9, 4}));
        EXPECT_EQ(out.regs.ebx, in.ebx);
        EXPECT_EQ(out.regs.esi, in.esi);
        EXPECT_EQ(out.regs.edi, in.edi);
        EXPECT_EQ(out.regs.ebp, in.ebp);
    }
    // After both calls, the node carrying the wolf's unit id in list 2 holds the skill (70) and
    // level (9) that were handed over on the stack.
    EXPECT_EQ(node->skillId, 70);
    EXPECT_EQ(node->skillLevel, 9);
}

// Each object class site is run once with a class id that should answer yes and once with one that
// should answer no.
TEST_F(FunctionSiteCalls, ObjectClassTestsKeepRegistersAndSetTheFlags) {
    struct Case {
        GameModule module;
        uint32_t rel32;
        uint32_t classId;
        bool answer;
        bool keepsAll;   // every register, eax included; else eax only is promised
    };
    // The first six rows are the own object class sites, which must keep every register. The last
    // four are the special object class sites, where ecx and edx are not checked.
    const Case cases[] = {
        {kD2Game, 0x2E8D2, 573, true, true},   {kD2Game, 0x2E8D2, 584, false, true},
        {kD2Common, 0xC59D, 583, true, true},  {kD2Common, 0xC59D, 572, false, true},
        {kD2Common, 0x19FEB, 578, true, true}, {kD2Common, 0x19FEB, 0, false, true},
        {kD2Game, 0x206E3, 599, true, false},  {kD2Game, 0x206E3, 583, false, false},
        {kD2Game, 0x20A0B, 100, true, false},  {kD2Game, 0x20A0B, 101, false, false},
    };
    for (const Case& c : cases) {
        uint8_t* caller = testing::WrapHostCallAt(testing::SiteAt(c.module, c.rel32), {});
        sim::Regs in = testing::kSentinelRegs;
        in.eax = c.classId;
        // The zero flag starts out opposite to the expected result, so a function that left the
        // flags untouched would fail the check below.
        const sim::CallOutcome out = sim::CallWithRegisters(caller, in, {}, 4, 0x202 | (c.answer ? kZeroFlag : 0));
        // A yes answer is a clear zero flag, and eax must still hold the class id afterwards.
        EXPECT_EQ((out.eflags & kZeroFlag) == 0, c.answer) << std::hex << c.rel32 << " " << std::dec << c.classId;
        EXPECT_EQ(out.regs.eax, in.eax) << std::hex << c.rel32;
        EXPECT_EQ(out.bytesRemoved, 0);
        EXPECT_EQ(out.regs.ebx, in.ebx);
        EXPECT_EQ(out.regs.esi, in.esi);
        EXPECT_EQ(out.regs.edi, in.edi);
        EXPECT_EQ(out.regs.ebp, in.ebp);
        if (c.keepsAll) {
            EXPECT_EQ(out.regs.ecx, in.ecx) << std::hex << c.rel32;
            EXPECT_EQ(out.regs.edx, in.edx) << std::hex << c.rel32;
        }
    }
}

// This site differs from the others: the class arrives in ebx, and the patched bytes themselves
// copy it into eax before the call.
TEST_F(FunctionSiteCalls, TheSecondSpecialObjectSiteTakesItsClassFromEbx) {
    // The patched bytes at +0x20A08: mov eax, ebx; call; then the host's code
    // (a ret here stands in for it).
    uint8_t* start = testing::SiteAt(kD2Game, 0x20A08);
    ASSERT_EQ(start[0], 0x89);
    ASSERT_EQ(start[1], 0xD8);
    ASSERT_EQ(start[2], 0xE8);
    // The call fills bytes 2 to 6, after the two-byte move. A return byte written at offset 7
    // therefore ends the run as soon as the call comes back.
    start[7] = 0xC3;
    for (auto [classId, answer] : {std::pair{595u, true}, std::pair{594u, false}}) {
        sim::Regs in = testing::kSentinelRegs;
        in.ebx = classId;
        const sim::CallOutcome out = sim::CallWithRegisters(start, in, {}, 4);
        EXPECT_EQ((out.eflags & kZeroFlag) == 0, answer) << classId;
        // eax ends up holding the class copied from ebx, so the move ran and the call kept eax:
        // 595 answers yes and 594 answers no.
        EXPECT_EQ(out.regs.eax, classId);
        EXPECT_EQ(out.bytesRemoved, 0);
    }
}

}   // namespace
}   // namespace mrvn
