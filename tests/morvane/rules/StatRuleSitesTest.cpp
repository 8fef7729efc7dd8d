// Where the host reaches the record allocators and the stat rules: every
// patch record at its site, and host caller code running through one site of
// each bridge shape and each direct convention into the rule and back.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/PatchAppliers.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/rules/RecordAllocation.h"
#include "morvane/rules/StatRules.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;

// Key for a patch location; ordering by module, then by offset, lets it sit in std::set and
// std::map.
struct Site {
    GameModule module;
    uint32_t offset;
    bool operator<(const Site& other) const {
        return module != other.module ? module < other.module : offset < other.offset;
    }
};

// One expected entry point: the code it should reach, how each of its sites is patched, and every
// offset where it appears in one module.
struct Hook {
    const char* name;
    const void* target;
    PatchKind kind;
    GameModule module;
    std::vector<uint32_t> offsets;
};

// Built once on first use; its offsets add up to 58 sites, 48 in D2Common, 7 in D2Game and 3 in
// D2Client, the totals checked below.
const std::vector<Hook>& Hooks() {
    static const std::vector<Hook> hooks = {
        {"AllocateUnitRecord", Code(&MrvnIn_AllocateUnitRecord), PatchKind::NewCallToBridge, kD2Common, {0x2F371}},
        {"AllocatePlayerData", Code(&MrvnIn_AllocatePlayerData), PatchKind::NewCallToBridge, kD2Common, {0x30971}},
        {"AllocateItemData", Code(&MrvnIn_AllocateItemData), PatchKind::NewCallToBridge, kD2Common, {0x23C71}},
        {"GetStatValueOverride",
         Code(&MrvnIn_GetStatValueOverride),
         PatchKind::RetargetToBridge,
         kD2Common,
         {0x38BC5, 0x391E4, 0x393CB, 0x3947E}},
        {"OnStatValueSetHook",
         Code(&MrvnEdge_OnStatValueSetHook),
         PatchKind::RetargetToOwn,
         kD2Common,
         {0x39D9A, 0x39F16}},
        {"GetListedStatValue",
         Code(&MrvnIn_GetListedStatValue),
         PatchKind::RetargetToBridge,
         kD2Common,
         {0x3319A, 0x33216, 0x332AC, 0x33353, 0x3340D}},
        {"ApplyCurseResistanceHook",
         Code(&MrvnEdge_ApplyCurseResistanceHook),
         PatchKind::RetargetToOwn,
         kD2Game,
         {0x503B9}},
        {"CapStatInTownArea", Code(&MrvnEdge_CapStatInTownArea), PatchKind::RetargetToOwn, kD2Game, {0x77CBB}},
        {"SetLifeWithFloorHook",
         Code(&MrvnEdge_SetLifeWithFloorHook),
         PatchKind::RetargetToOwn,
         kD2Game,
         {0xDB5B8, 0x4E8AD}},
        {"SetStatWithSourceSkill",
         Code(&MrvnIn_SetStatWithSourceSkill),
         PatchKind::RetargetToBridge,
         kD2Game,
         {0x28FD3}},
        {"AddStatFiveSixthsHook",
         Code(&MrvnEdge_AddStatFiveSixthsHook),
         PatchKind::RetargetToOwn,
         kD2Common,
         {0x46AD6, 0x46B37, 0x46B98, 0x46BF9, 0x46C60, 0x46CC7, 0x46D25}},
        {"SetStatFiveSixthsHook",
         Code(&MrvnEdge_SetStatFiveSixthsHook),
         PatchKind::RetargetToOwn,
         kD2Common,
         {0x2B08D, 0x2B0AA, 0x2B0C7, 0x2B0E4, 0x2B107, 0x2B12A}},
        {"AddStatToUnitListHook",
         Code(&MrvnEdge_AddStatToUnitListHook),
         PatchKind::RetargetToOwn,
         kD2Common,
         {0x3A75B}},
        {"ForwardStatListCall", Code(&MrvnIn_ForwardStatListCall), PatchKind::NewCallToBridge, kD2Common, {0x3A711}},
        {"ApplyListedStatsHook",
         Code(&MrvnEdge_ApplyListedStatsHook),
         PatchKind::RetargetToOwn,
         kD2Client,
         {0x55BEC, 0x55C07, 0x55C5D}},
        {"FindStatListForFlags",
         Code(&MrvnIn_FindStatListForFlags),
         PatchKind::RetargetToBridge,
         kD2Common,
         {0x2B345, 0x32C40, 0x384DE, 0x3850C, 0x3AC7A, 0x47054, 0x470BC, 0x4716D}},
        {"FindStatListNodeByKey",
         Code(&MrvnEdge_FindStatListNodeByKey),
         PatchKind::RetargetToOwn,
         kD2Common,
         {0x2B33E, 0x2C875, 0x384D2, 0x3853C, 0x3AAD2, 0x4704B, 0x470B3, 0x51F79, 0x522DA, 0x5250B}},
        {"LinkUnitIntoRoomHook", Code(&MrvnIn_LinkUnitIntoRoomHook), PatchKind::NewCallToBridge, kD2Common, {0x66801}},
        {"GetStateListAfterClearing",
         Code(&MrvnEdge_GetStateListAfterClearing),
         PatchKind::RetargetToOwn,
         kD2Game,
         {0xBD565}},
        {"GetStateListAndSendBuffTimer",
         Code(&MrvnEdge_GetStateListAndSendBuffTimer),
         PatchKind::RetargetToOwn,
         kD2Game,
         {0x7A6E8}},
    };
    return hooks;
}

// Compares the patch rows against Hooks: each hook's target must be patched at exactly its listed
// sites, each with its listed kind.
TEST(StatRuleSites, EveryRecordAtItsSite) {
    std::map<const void*, std::set<Site>> found;
    std::map<Site, PatchKind> kinds;
    // Rows with a null target are left out, so only rows that send a call somewhere take part.
    for (const PatchRow& row : PatchRows())
        if (row.target != nullptr) {
            found[row.target].insert({row.module, row.offset});
            kinds[{row.module, row.offset}] = row.kind;
        }
    std::map<GameModule, int> perModule;
    int total = 0;
    for (const Hook& hook : Hooks()) {
        SCOPED_TRACE(hook.name);
        std::set<Site> expected;
        for (uint32_t offset : hook.offsets) expected.insert({hook.module, offset});
        // operator[] yields an empty set for a target no row names, so a missing hook fails here;
        // equal sizes together with the membership checks below also rule out extra sites.
        EXPECT_EQ(found[hook.target].size(), expected.size());
        for (const Site& site : expected) {
            EXPECT_TRUE(found[hook.target].count(site)) << std::hex << "+0x" << site.offset;
            EXPECT_EQ(kinds[site], hook.kind) << std::hex << "+0x" << site.offset;
        }
        perModule[hook.module] += static_cast<int>(hook.offsets.size());
        total += static_cast<int>(hook.offsets.size());
    }
    // Fixed totals catch an offset added to or dropped from Hooks without the counts being
    // updated.
    EXPECT_EQ(total, 58);
    EXPECT_EQ(perModule[kD2Common], 48);
    EXPECT_EQ(perModule[kD2Game], 7);
    EXPECT_EQ(perModule[kD2Client], 3);
}

// The fill after the set-stat call at D2Common+0x39D9A goes in only with it.
TEST(StatRuleSites, TheSetStatFillsBelongToTheirCalls) {
    // The fill rows at D2Common+0x39DA0 and +0x39F1A must name 0x39D9A and 0x39F16, the two
    // OnStatValueSetHook sites, as the calls they belong to.
    for (const PatchRow& row : PatchRows()) {
        if (row.module != kD2Common || !row.isFill()) continue;
        if (row.offset == 0x39DA0) {
            EXPECT_EQ(row.siteOffset(), 0x39D9Au);
        }
        if (row.offset == 0x39F1A) {
            EXPECT_EQ(row.siteOffset(), 0x39F16u);
        }
    }
}

// ---- end to end -------------------------------------------------------------------------

class StatRuleCallers : public testing::WorldTest {
protected:
    // The base setup runs first so the world exists before the 600 cost records are made; module
    // loading gives At the handles it adds offsets to.
    void SetUp() override {
        WorldTest::SetUp();
        costs_ = world().MakeItemStatCostRecords(600);
        LoadGameModules();
    }
    // Address inside a loaded module's image: its handle plus the offset.
    static uint8_t* At(GameModule module, uint32_t offset) {
        return static_cast<uint8_t*>(gModuleTable[module].handle) + offset;
    }
    // Host code whose call at `rel32` reaches `original` until the table is applied.
    uint8_t* CallerAt(GameModule module, uint32_t rel32, const std::vector<uint32_t>& values) {
        // Writes the caller into the module image at the site itself, so it must run before Apply
        // rewrites that site.
        return testing::WriteHostCallerAt(At(module, rel32), values, original_.entry());
    }
    void Apply() { ASSERT_EQ(ApplyPatchTable(), 1); }

    // Stands for every old callee; any call it records means a site was not redirected.
    sim::Recorder original_{0xBAD, 0, 8};
    // Callers written after Apply go here, outside the module image, and call into the patched
    // routines.
    testing::CallerPage page_;
    ItemStatCostRecord* costs_ = nullptr;
};

// Distinct values let each call show whether ebx, edi and ebp come back unchanged; esi gets no
// sentinel, since every outcome must read it back as 0 when the stack is balanced.
constexpr sim::Regs kSentinels{
    .eax = 0xA0A0, .ecx = 0xC0C0, .edx = 0xD0D0, .ebx = 0xB0B0, .edi = 0xD1D1, .ebp = 0xE0E0};

// One caller per bridge shape runs through its patched site into the rule; each must return the
// rule's eax, restore the sentinels and leave the stack balanced.
TEST_F(StatRuleCallers, BridgedSitesRunIntoTheRulesWithTheStackBalanced) {
    Unit* player = world().AddPlayer("P");
    world().SetBaseStat(player, 6, 50 * 256);
    world().SetBaseStat(player, 7, 200 * 256);
    // A list with flag 0x40 on chain B is what flags 0x2040 should find, so that case answers with
    // second.
    StatList* second = world().NewStatList(0x40, 3);
    player->statList->attachedChainB = second;
    Room* room = world().AddRoom(8);
    Unit* monster = world().AddMonster(2);
    // Ord10245 answering 1 gives the forward case its eax; Ord10830 answering 2 makes the monster
    // counted, so the room's count reaches 1.
    MRVN_STAND_IN(world(), D2COMMON_Ord10245, [](StatList*, int32_t, int32_t, int32_t) { return 1; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10830, [](Unit*) { return 2; });
    // Entry 3 of the listed-stat table is the one eax 3 selects in the listed read; it names stat
    // 20, which the monster holds.
    ListedStat* listed = CellTarget<ListedStat>(D2COMMON_Off94608);
    listed[3].kind = 1, listed[3].parameter = 100, listed[3].statId = 20;
    world().SetBaseStat(monster, 20, 300);
    StatList* target = world().NewStatList();

    // Retargeted calls: their callers are written before the table is applied.
    uint8_t* statRead = CallerAt(kD2Common, 0x38BC5, {ToWord(&costs_[184])});         // ebx, edi, s1
    uint8_t* forFlags = CallerAt(kD2Common, 0x32C40, {});                             // eax, ecx
    uint8_t* listedRead = CallerAt(kD2Common, 0x3319A, {ToWord(monster)});            // eax, s1
    uint8_t* sourceSkill = CallerAt(kD2Game, 0x28FD3, {ToWord(target), 12, 40, 0});   // s1..s4, eax
    // The routine that the forward's new call sits in removes its four values.
    const uint8_t tail[] = {0xC2, 0x10, 0x00};
    std::memcpy(At(kD2Common, 0x3A72C), tail, sizeof tail);
    Apply();
    // Written after Apply on the caller page; each calls the routine start one byte before its
    // site (0x3A710 for 0x3A711, 0x66800 for 0x66801).
    uint8_t* forward = page_.Caller({ToWord(monster), 9, 5, 1}, At(kD2Common, 0x3A710));        // s2..s5
    uint8_t* link = page_.Caller({ToWord(monster), ToWord(room), 0}, At(kD2Common, 0x66800));   // s2..s4

    struct Case {
        const char* what;
        const uint8_t* caller;
        sim::Regs regs;
        uint32_t eax;
    };
    // Copies the registers, applies one case's changes and returns the copy, so kSentinels stays
    // untouched for the next case.
    auto with = [](sim::Regs regs, auto set) {
        set(regs);
        return regs;
    };
    const Case cases[] = {
        {"stat read (ebx, edi and one stack value)", statRead,
         with(kSentinels, [&](sim::Regs& r) { r.ebx = ToWord(player->statList), r.edi = StatKey(184, 0); }), 75},
        {"list for flags (eax, ecx)", forFlags,
         with(kSentinels, [&](sim::Regs& r) { r.eax = ToWord(player->statList), r.ecx = 0x2040; }), ToWord(second)},
        {"listed stat (eax and one stack value)", listedRead, with(kSentinels, [](sim::Regs& r) { r.eax = 3; }), 75},
        {"set with source skill (four stack values and eax)", sourceSkill,
         with(kSentinels, [](sim::Regs& r) { r.eax = 88; }), 1},
        {"forward (a new call inside a routine)", forward, kSentinels, 1},
        {"room link (a replaced routine head)", link, kSentinels, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // c.regs holds the registers the caller starts with, and out.regs holds them after the
        // call returns.
        const sim::CallOutcome out = sim::CallWithRegisters(c.caller, c.regs, {}, 4);
        EXPECT_EQ(out.regs.eax, c.eax);
        EXPECT_EQ(out.regs.esi, 0u) << "the host's stack is balanced";
        EXPECT_EQ(out.regs.ebx, c.regs.ebx);
        EXPECT_EQ(out.regs.edi, c.regs.edi);
        EXPECT_EQ(out.regs.ebp, c.regs.ebp);
    }
    // No caller reached the recorder that stands for the old callees.
    EXPECT_TRUE(original_.calls().empty()) << "no host call reached its old callee";
    // The source-skill call stored eax 88 in stat 351 and 40 in stat 12 of target.
    EXPECT_EQ(world().ListStat(target, 351), 88);
    EXPECT_EQ(world().ListStat(target, 12), 40);
    // The forward passed the monster's stat list in place of the monster, followed by 9, 5 and 1
    // unchanged.
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10245).last(),
              (std::vector<uint32_t>{ToWord(monster->statList), 9, 5, 1}));
    // The room link put the monster at the head and counted it.
    EXPECT_EQ(room->firstUnit, monster);
    EXPECT_EQ(room->occupantCount, 1);
}

// Sites patched to call own functions directly must keep the calling convention of the routine
// they replace: four stack values, ecx and edx, and two stack values in the client.
TEST_F(StatRuleCallers, DirectSitesKeepTheConventionOfTheRoutineTheyReplace) {
    Unit* player = world().AddPlayer("P");
    StatList* list = world().NewStatList();
    StatList* node = world().NewStatList(0, 44);
    player->statList->attachedChainA = node;

    // Adds 12 to stat 31 of list at layer 0 through the five-sixths hook, which stores 10.
    uint8_t* stdcallSite = CallerAt(kD2Common, 0x46AD6, {ToWord(list), 31, 12, 0});   // four stack values
    // Key lookup with the main list in ecx and state 44 in edx; node is the state-44 list on chain
    // A.
    uint8_t* fastcallSite = CallerAt(kD2Common, 0x2C875, {});                         // ecx, edx
    // The record value 0 gives ApplyListedStats nothing to apply, so this case checks only the
    // convention.
    uint8_t* clientSite = CallerAt(kD2Client, 0x55BEC, {ToWord(list), 0});            // two stack values
    Apply();

    const sim::CallOutcome added = sim::CallWithRegisters(stdcallSite, kSentinels, {}, 4);
    EXPECT_EQ(added.regs.esi, 0u);
    EXPECT_EQ(world().ListStat(list, 31), 10) << "five sixths of 12";

    sim::Regs regs = kSentinels;
    regs.ecx = ToWord(player->statList);
    regs.edx = 44;
    const sim::CallOutcome found = sim::CallWithRegisters(fastcallSite, regs, {}, 4);
    EXPECT_EQ(found.regs.esi, 0u);
    EXPECT_EQ(found.regs.eax, ToWord(node));

    const sim::CallOutcome applied = sim::CallWithRegisters(clientSite, kSentinels, {}, 4);
    EXPECT_EQ(applied.regs.esi, 0u);

    // Each direct call leaves ebx, edi and ebp as they were.
    for (const sim::CallOutcome* out : {&added, &found, &applied}) {
        EXPECT_EQ(out->regs.ebx, kSentinels.ebx);
        EXPECT_EQ(out->regs.edi, kSentinels.edi);
        EXPECT_EQ(out->regs.ebp, kSentinels.ebp);
    }
    EXPECT_TRUE(original_.calls().empty());
}

}   // namespace
}   // namespace mrvn
