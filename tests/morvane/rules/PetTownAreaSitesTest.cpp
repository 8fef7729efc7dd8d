// The pet, spawn-link, town-area, relation and quest hooks and the two
// forwards at their patched sites: every record where it sits, and host
// caller code of each shape run through the patch into the own function (or
// the host routine a forward reaches) and back, the stack balanced and the
// host's kept registers kept.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/binding/ResolverModules.h"
#include "morvane/rules/TownAreaExceptions.h"
#include "morvane/rules/UnitRemovalMark.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/binding/BindingTestSupport.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/PatchSites.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

// Each hook's code address is paired with the D2Game offsets and patch kinds it must own.
// ExpectRecordsAtSites checks them and counts what it found. The totals follow from the table:
// 1+4+1+1+1+1+1+1+1+13+1+2+1+1+1 = 31 sites, and leaving out the three new calls and the two own
// retargets gives 26 bridge retargets.
TEST(PetTownAreaSites, EveryRecordAtItsSite) {
    constexpr auto kBridge = PatchKind::RetargetToBridge, kNew = PatchKind::NewCallToBridge,
                   kOwn = PatchKind::RetargetToOwn;
    // Builds the expected records of one hook, all in D2Game and all of one kind. As a set, they
    // compare regardless of the order the offsets are listed in.
    auto at = [](PatchKind kind, std::initializer_list<uint32_t> offsets) {
        std::set<testing::SiteRecord> sites;
        for (uint32_t offset : offsets) sites.insert({kD2Game, offset, kind});
        return sites;
    };
    // clang-format off
    const testing::FoundSites found = testing::ExpectRecordsAtSites({
        {Code(&MrvnIn_ResolvePetOwnerHook),         at(kBridge, {0x204F3})},
        {Code(&MrvnIn_SummonPetRuleHook),           at(kBridge, {0x970F3, 0x96F7B, 0x97FA3, 0x9F723})},
        {Code(&MrvnIn_LinkEventMonsterSpawn),       at(kBridge, {0x1F780})},
        {Code(&MrvnIn_SpawnMinionsHook),            at(kBridge, {0x1FF59})},
        {Code(&MrvnIn_IsOtherOwnerOutsideTownArea), at(kNew,    {0x6D13F})},
        {Code(&MrvnIn_AreDistinctRecordsHook),      at(kNew,    {0x14E37})},
        {Code(&MrvnIn_ObjectCheckOutsideMapsHook),  at(kBridge, {0x6D315})},
        {Code(&MrvnIn_AllowInTownAreaHook),         at(kNew,    {0x797BE})},
        {Code(&MrvnIn_TownAreaShortcutHook),        at(kBridge, {0x383A9})},
        {Code(&MrvnIn_FindPlayerListEntryHook),     at(kBridge, {0x77EF8, 0x7AD18, 0x7AD2B, 0xCCAC0, 0xCCAE3, 0xCD5DD,
                                                                 0xCD5EC, 0xE0B19, 0xF0C81, 0xF0EA2, 0xF0F02, 0xF1197,
                                                                 0xF11A4})},
        {Code(&MrvnIn_CheckQuestFlagHook),          at(kBridge, {0x75851})},
        {Code(&MrvnIn_ForwardGameCall2CF18),        at(kBridge, {0x2CF18, 0x2CF90})},
        {Code(&MrvnIn_ForwardGameCallE1E7D),        at(kBridge, {0xE1E7D})},
        {Code(&MrvnEdge_MarkUnitBeforeRemoval),            at(kOwn,    {0xBB4B8})},
        {Code(&MrvnEdge_RefuseInTownAreaRoom),             at(kOwn,    {0x7979C})},
    });
    // clang-format on
    EXPECT_EQ(found.perModule, (std::map<int, int>{{kD2Game, 31}}));
    // A record at an extra site, or a missing one, changes these totals even when every listed
    // hook matches its own sites.
    EXPECT_EQ(found.perKind, (std::map<PatchKind, int>{{kBridge, 26}, {kNew, 3}, {kOwn, 2}}));
}

class PetTownAreaSitesRun : public testing::WorldTest {
protected:
    // Every run test starts from this world: the game modules loaded, a room in level 157 that the
    // town-area cases below treat as inside the town area, and a room in level 40 at x 1000 that
    // they treat as outside.
    void SetUp() override {
        WorldTest::SetUp();
        LoadGameModules();
        world().AddLevel(157, 0);
        world().AddLevel(40, 0);
        townRoom_ = world().AddRoom(157, 0, 0, 100, 100);
        plainRoom_ = world().AddRoom(40, 1000, 0, 100, 100);
        MRVN_STAND_IN(world(), D2COMMON_GetQuestFlag, [](void*, int32_t quest, int32_t flag) { return quest + flag; });
    }
    // Host code after a site: mov eax, value; ret.
    static void ReturnAt(uint32_t offset, uint32_t value) {
        uint8_t code[] = {0xB8, 0, 0, 0, 0, 0xC3};
        // The value fills bytes 1 to 4, the instruction's immediate.
        std::memcpy(code + 1, &value, 4);
        // Overwriting the host code where execution would go on makes that path return at once
        // with a known eax, so the result tells which continuation the patched code took.
        std::memcpy(testing::SiteAt(kD2Game, offset), code, sizeof code);
    }
    Unit* PlayerIn(Room* room) {
        Unit* player = world().AddPlayer("Alice");
        // The player stands 10 units into the room on both axes, inside its 100 x 100 rectangle.
        world().Place(player, room, room->rectX + 10, 10);
        return player;
    }
    Room *townRoom_ = nullptr, *plainRoom_ = nullptr;
};

// D2Game+0x6D13E: the new call, "test eax, eax; jnz +0x4CD" and 30 no-operations
// in the 43 bytes; the host goes on at +0x6D169 or jumps to +0x6D618.
TEST_F(PetTownAreaSitesRun, TheOwnerCheckSitsInItsFillAndTheHostJumpsOnItsAnswer) {
    // The run tests apply the patch table first, and its result must be 1 before any site is run.
    ASSERT_EQ(ApplyPatchTable(), 1);
    // The 43 patched bytes end at 0x6D13E + 0x2B = 0x6D169. The jnz ends 13 bytes in (call 5, test
    // 2, jnz 6), at 0x6D14B, and 0x6D14B + 0x4CD = 0x6D618, so each continuation returns its own
    // marker.
    ReturnAt(0x6D169, 0x1111);
    ReturnAt(0x6D618, 0x2222);
    Unit* outside = PlayerIn(plainRoom_);
    // An object of class 60 whose target level is 40, the level of the plain room.
    Unit* portal = world().AddObject(60);
    ObjectDataOf(portal)->targetLevel = 40;
    auto* owner = world().Allocate<ObjectOwnerRecord>(8);
    // Whatever unit is asked about, this owner record comes back, so setting its ownerId picks the
    // case.
    MRVN_STAND_IN(world(), D2COMMON_Ord10181, [owner](Unit*) { return owner; });
    auto* record = world().Allocate<ObjectOperateRecord>(0x14);
    record->object = portal;
    record->player = outside;
    // When the owner id is the player's own, the call answers 0, the jnz falls through and 0x1111
    // comes back. With another id, and the player standing outside the town area, the call answers
    // non-zero and the host jumps to the 0x2222 marker.
    for (auto [ownerId, continuation] :
         {std::pair{outside->unitId, 0x1111u}, std::pair{outside->unitId + 1, 0x2222u}}) {
        owner->ownerId = ownerId;
        sim::Regs in = testing::kSentinelRegs;
        // The site reads the operate record from edi.
        in.edi = ToWord(record);
        // The run starts at the call instruction itself, one byte before the record offset 0x6D13F
        // listed in the table.
        const sim::CallOutcome out = sim::CallWithRegisters(testing::SiteAt(kD2Game, 0x6D13E), in, {}, 4);
        EXPECT_EQ(out.regs.eax, continuation);
        // The sentinel values in the kept registers must survive the call and the host code after
        // it.
        testing::ExpectCalleeSavedKept(out, in, 0x6D13E);
    }
}

// D2Game+0x14E36: the new call, ten no-operations and "test eax, eax"; the
// second id is the sixth word of the host's stack there.
TEST_F(PetTownAreaSitesRun, TheDistinctRecordsCallReadsDeepInTheHostsFrame) {
    ASSERT_EQ(ApplyPatchTable(), 1);
    const uint8_t ret = 0xC3;
    // The patch spans 17 bytes (call 5, ten no-operations, test 2), so the host goes on at 0x14E36
    // + 0x11 = 0x14E47. A ret there hands control, with the flags set by the test, straight back
    // to the harness.
    std::memcpy(testing::SiteAt(kD2Game, 0x14E47), &ret, 1);
    auto* a = world().Allocate<LinkedRecord>(0x60);
    auto* b = world().Allocate<LinkedRecord>(0x60);
    // The first id is 7, from edi. A second id of 7 gives 0 (the records are not distinct), and 8
    // gives 1.
    for (auto [id2, answer] : {std::pair{7u, 0u}, std::pair{8u, 1u}}) {
        sim::Regs in = testing::kSentinelRegs;
        // ebx and eax carry the two linked records into the site.
        in.ebx = ToWord(a);
        in.eax = ToWord(b);
        in.edi = 7;
        // The harness's return address is the first word at the site: id 2 is the fifth given.
        const sim::CallOutcome out =
            sim::CallWithRegisters(testing::SiteAt(kD2Game, 0x14E36), in, {0x51, 0x52, 0x53, 0x54, id2}, 4);
        EXPECT_EQ(out.regs.eax, answer) << id2;
        // 0x40 is the zero flag, which "test eax, eax" sets only when the answer is 0.
        EXPECT_EQ(out.eflags & 0x40, answer == 0 ? 0x40u : 0u) << "the host's test sees the answer";
        testing::ExpectCalleeSavedKept(out, in, 0x14E36);
    }
}

// D2Game+0x797BD: the new call (esi the unit, eax the client record), 13
// no-operations and "test eax, eax"; esi and ebp are kept.
TEST_F(PetTownAreaSitesRun, TheTownAreaAllowanceKeepsEsiAndEbp) {
    ASSERT_EQ(ApplyPatchTable(), 1);
    const uint8_t ret = 0xC3;
    // Call 5, 13 no-operations and test 2 make 20 bytes, so the host continues at 0x797BD + 0x14 =
    // 0x797D1, where the ret returns to the harness.
    std::memcpy(testing::SiteAt(kD2Game, 0x797D1), &ret, 1);
    MRVN_HOST_VARIABLE(D2GAME_Off111C3C) = 1;
    auto* client = world().Allocate<ClientRecord>(0x200);
    // A player in the town room is allowed (1) and its client flags stay 0. One in the plain room
    // gets 0 and has kClientFlagLeftTownArea set on its client record.
    for (auto [unit, answer] : {std::pair{PlayerIn(townRoom_), 1u}, std::pair{PlayerIn(plainRoom_), 0u}}) {
        // The flags are reset on each pass so the second case's flag cannot be left over from the
        // first.
        client->flags = 0;
        sim::Regs in = testing::kSentinelRegs;
        in.esi = ToWord(unit);
        in.eax = ToWord(client);
        const sim::CallOutcome out = sim::CallWithRegisters(testing::SiteAt(kD2Game, 0x797BD), in, {}, 4);
        EXPECT_EQ(out.regs.eax, answer);
        EXPECT_EQ(client->flags, answer == 1 ? 0 : kClientFlagLeftTownArea);
        testing::ExpectCalleeSavedKept(out, in, 0x797BD);
    }
}

// Every relation site gets the asking player in edi, the other in esi and a mask of 0x0F pushed by
// the wrapper. The one entry's flags, 0x36, masked give 0x36 & 0x0F = 0x06 at all 13 sites.
TEST_F(PetTownAreaSitesRun, EveryRelationSiteTakesEdiEsiAndRemovesTheMask) {
    ASSERT_EQ(ApplyPatchTable(), 1);
    Unit* alice = world().AddPlayer("Alice");
    Unit* bob = world().AddPlayer("Bob");
    auto* entry = world().Allocate<RelationEntry>(0x14);
    entry->unitId = bob->unitId;
    entry->flags = 0x36;
    PlayerDataOf(alice)->relations = entry;
    for (uint32_t site : {0x77EF8u, 0x7AD18u, 0x7AD2Bu, 0xCCAC0u, 0xCCAE3u, 0xCD5DDu, 0xCD5ECu, 0xE0B19u, 0xF0C81u,
                          0xF0EA2u, 0xF0F02u, 0xF1197u, 0xF11A4u}) {
        sim::Regs in = testing::kSentinelRegs;
        in.edi = ToWord(alice);
        in.esi = ToWord(bob);
        const sim::CallOutcome out =
            sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Game, site), {0x0F}), in, {}, 4);
        EXPECT_EQ(out.regs.eax, 0x06u) << std::hex << site;
        testing::ExpectCalleeSavedKept(out, in, site);
    }
}

// The retargeted bridge sites: the host's values in their registers and
// stack words reach the host routine the hook hands them to, in order.
TEST_F(PetTownAreaSitesRun, BridgedSitesHandTheHostsValuesOn) {
    ASSERT_EQ(ApplyPatchTable(), 1);
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off1F600, [](Unit*, uint32_t) { return 0x1F6u; });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off96EA0, [](int32_t, Unit*, GameInstance*, uint32_t) { return 0x96Eu; });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off1EF50, [](Unit*, GameInstance*, void*) { return 0x1EFu; });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off1F2D0, [](Unit*, GameInstance*, void*) { return 0x1F2u; });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off38180, [](Unit*, uint32_t, uint32_t) { return 0x381u; });
    const uint32_t game = ToWord(world().game());
    // A monster of class 8 serves as the unit the site holds in its register.
    const uint32_t stray = ToWord(world().AddMonster(8));
    auto* request = world().Allocate<MonsterSpawnRequest>(0x60);
    request->classId = 400;
    const uint32_t requestWord = ToWord(request);
    const uint32_t outside = ToWord(PlayerIn(plainRoom_));
    // One site's shape: the registers going in, the words the caller pushes, the expected eax, the
    // host routine the hook should reach, and the values it should receive, in order.
    struct Case {
        uint32_t site;
        sim::Regs in;
        Words pushed;
        uint32_t answer;
        HostAccessor* host;
        Words handed;
    };
    // Starts from the sentinels and sets only the registers the site reads, so the rest still show
    // whether the run kept them.
    auto regs = [](auto set) {
        sim::Regs in = testing::kSentinelRegs;
        set(in);
        return in;
    };
    std::vector<Case> cases = {
        {0x204F3, regs([&](sim::Regs& r) { r.eax = stray; }), {0x7E7E}, 0x1F6, &acc::D2GAME_Off1F600, {stray, 0x7E7E}},
        {0x1F780,
         regs([&](sim::Regs& r) { r.edi = stray; }),
         {game, requestWord},
         0x1EF,
         &acc::D2GAME_Off1EF50,
         {stray, game, requestWord}},
        {0x1FF59,
         regs([&](sim::Regs& r) { r.edi = stray; }),
         {game, requestWord},
         0x1F2,
         &acc::D2GAME_Off1F2D0,
         {stray, game, requestWord}},
        {0x383A9, regs([&](sim::Regs& r) { r.esi = outside; }), {5, 6}, 0x381, &acc::D2GAME_Off38180, {outside, 5, 6}},
        {0x6D315,
         regs([&](sim::Regs& r) { r.edi = 0; }),
         {0x900, 30, 4},
         34,
         &acc::D2COMMON_GetQuestFlag,
         {0x900, 30, 4}},
        // ebx quest record, eax quest, ebp and ecx: without ecx only flag 15, the three pushed values removed.
        {0x75851,
         regs([&](sim::Regs& r) { r.ebx = 0x901, r.eax = 12, r.ecx = 0; }),
         {1, 2, 3},
         27,
         &acc::D2COMMON_GetQuestFlag,
         {0x901, 12, 15}},
    };
    // The four summon-pet sites share one shape: eax 5 and ebx the player, ahead of the pushed
    // game and 0x55, all handed to D2GAME_Off96EA0 in that order.
    for (uint32_t site : {0x970F3u, 0x96F7Bu, 0x97FA3u, 0x9F723u})
        cases.push_back({site,
                         regs([&](sim::Regs& r) { r.eax = 5, r.ebx = outside; }),
                         {game, 0x55},
                         0x96E,
                         &acc::D2GAME_Off96EA0,
                         {5, outside, game, 0x55}});
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "D2Game+0x" << std::hex << c.site);
        // Clearing the records first makes last() this case's call, not the previous site's.
        world().ClearCalls();
        const sim::CallOutcome out =
            sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Game, c.site), c.pushed), c.in, {}, 4);
        EXPECT_EQ(out.regs.eax, c.answer);
        // The hook must hand the host routine exactly these words, in this order.
        EXPECT_EQ(world().Calls(*c.host).last(), c.handed);
        testing::ExpectCalleeSavedKept(out, c.in, c.site);
    }
}

// The quest-flag site whose own rule throws (here the host routine it asks
// first, as an own allocation could): the edge answers what the host's own
// call at the site would have, the flag routine with the host's three values,
// removes them as the hook would and logs the hook's name once.
TEST_F(PetTownAreaSitesRun, AFailingQuestFlagRuleLeavesTheAnswerToTheHostsRoutine) {
    ASSERT_EQ(ApplyPatchTable(), 1);
    int calls = 0;
    // Odd-numbered calls throw and even ones answer quest + flag. In each run, the rule's own call
    // (1, then 3) fails and the edge's fallback call (2, then 4) gives 30 + 4 = 34.
    MRVN_STAND_IN(world(), D2COMMON_GetQuestFlag, [&calls](void*, int32_t quest, int32_t flag) -> int32_t {
        if (++calls % 2 == 1) throw std::runtime_error("the routine failed");   // the rule's own call
        return quest + flag;
    });
    // The capture spans both runs, so it shows how often the failure is logged.
    test::LogCapture capture;
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        world().ClearCalls();
        sim::Regs in = testing::kSentinelRegs;
        in.edi = 0;   // no operate record: the rule asks the host's flag
        const sim::CallOutcome out = sim::CallWithRegisters(
            testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0x6D315), {0x900, 30, 4}), in, {}, 4);
        EXPECT_EQ(out.regs.eax, 34u) << "the host routine's answer";
        // Both calls in a run get the same three host values.
        EXPECT_EQ(world().Calls(acc::D2COMMON_GetQuestFlag).calls(),
                  (std::vector<Words>{{0x900, 30, 4}, {0x900, 30, 4}}));
        testing::ExpectCalleeSavedKept(out, in, 0x6D315);
    }
    // Two failures leave one line: the second run's failure is not logged.
    EXPECT_EQ(capture.Text(),
              "error|ObjectCheckOutsideMapsHook: the hook failed; the host gets its fallback (later failures are not "
              "logged)\n");
}

TEST_F(PetTownAreaSitesRun, TheStdcallRetargetsTakeTheirValuesAndRemoveThem) {
    // The recorder stands where each caller's call first pointed. Once patched, those calls go to
    // the own functions, so the recorder must stay uncalled.
    sim::Recorder original(0xBAD, 0, 8);
    Unit* monster = world().AddMonster(7);
    auto* request = world().Allocate<HostRequest>(kHostRequestSize);
    request->unit = monster;
    const Words removal{ToWord(world().game()), ToWord(request), 1};
    const Words room{1, 2, 3, 4, ToWord(plainRoom_)};
    // The callers are written before the patch is applied, so the patch retargets the call inside
    // this code instead of being overwritten by it.
    uint8_t* removalCaller = testing::WriteHostCallerAt(testing::SiteAt(kD2Game, 0xBB4B8), removal, original.entry());
    uint8_t* roomCaller = testing::WriteHostCallerAt(testing::SiteAt(kD2Game, 0x7979C), room, original.entry());
    ASSERT_EQ(ApplyPatchTable(), 1);
    // Marker answers show that each own function handed its values on to these host routines.
    MRVN_STAND_IN(world(), D2GAME_Off75E10, [](GameInstance*, HostRequest*, int32_t) { return 0x75E; });
    MRVN_STAND_IN(world(), D2GAME_Off79210, [](uint32_t, uint32_t, uint32_t, uint32_t, Room*) { return 0x792; });

    sim::CallOutcome out = sim::CallWithRegisters(removalCaller, testing::kSentinelRegs, {}, 4);
    EXPECT_EQ(out.regs.esi, 0u) << "the three values are removed";
    EXPECT_EQ(out.regs.eax, 0x75Eu);
    EXPECT_EQ(world().Calls(acc::D2GAME_Off75E10).last(), removal);
    // The removal edge marks the request's unit before handing on, so the flag ends up on the
    // monster.
    EXPECT_NE(monster->flags & kUnitFlagRemovalRequested, 0u);

    out = sim::CallWithRegisters(roomCaller, testing::kSentinelRegs, {}, 4);
    EXPECT_EQ(out.regs.esi, 0u) << "the five values are removed";
    EXPECT_EQ(out.regs.eax, 0x792u);
    // The five pushed words reach the room routine unchanged, the Room pointer last.
    EXPECT_EQ(world().Calls(acc::D2GAME_Off79210).last(), room);
    EXPECT_TRUE(original.calls().empty());
}

// The forwards reach their host routines with the host's registers and stack
// word as the site had them.
TEST_F(PetTownAreaSitesRun, TheForwardsHandTheirValuesOnUnchanged) {
    // Recorders placed at the host offsets 0x209B0 and 0xE0110 in the module the resolver names,
    // before the patch is applied, receive what the forwards pass on.
    sim::Recorder to209B0(0x209, 4, 1);
    sim::Recorder toE0110(0xE01, 0, 0);
    sim::PlaceRoutine(ResolverModuleName(acc::D2GAME_Off209B0.module), 0x209B0, to209B0.entry());
    sim::PlaceRoutine(ResolverModuleName(acc::D2GAME_OffE0110.module), 0xE0110, toE0110.entry());
    ASSERT_EQ(ApplyPatchTable(), 1);
    for (uint32_t site : {0x2CF18u, 0x2CF90u}) {
        sim::Regs in = testing::kSentinelRegs;
        in.esi = 0x5E5E;
        const sim::CallOutcome out =
            sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Game, site), {0x3131}), in, {}, 4);
        EXPECT_EQ(out.regs.eax, 0x209u);
        // Calls add up across the loop: one after the first site, two after the second.
        ASSERT_EQ(to209B0.calls().size(), site == 0x2CF18u ? 1u : 2u);
        EXPECT_EQ(to209B0.last().regs.esi, 0x5E5Eu);
        // The first stack word the host routine sees is the word the caller pushed.
        EXPECT_EQ(to209B0.last().stack.at(0), 0x3131u);
        testing::ExpectCalleeSavedKept(out, in, site);
    }
    sim::Regs in = testing::kSentinelRegs;
    const sim::CallOutcome out =
        sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0xE1E7D), {}), in, {}, 4);
    EXPECT_EQ(out.regs.eax, 0xE01u);
    ASSERT_EQ(toE0110.calls().size(), 1u);
    EXPECT_EQ(toE0110.last().regs.edi, in.edi);
    EXPECT_EQ(toE0110.last().regs.esi, in.esi);
    testing::ExpectCalleeSavedKept(out, in, 0xE1E7D);
}

}   // namespace
}   // namespace mrvn
