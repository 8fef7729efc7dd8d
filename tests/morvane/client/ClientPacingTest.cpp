// The sound throttle and the action-rate watch under an injected clock, the
// wide-screen offsets, and the host reaching each at its patched sites.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/client/ClientPacing.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/PatchSites.h"
#include "tests/morvane/support/SimClient.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

// One day in milliseconds; thirty of them put a tick far past any 50 ms slot, group window or 250
// ms rate window, so an old value must not read as still open.
constexpr uint64_t kDayMs = 24ull * 60 * 60 * 1000;
// Each pair shares a sound category but comes from two monster folders, so a window opened by the
// first id must hold back the second even though their ids and slots differ.
constexpr uint32_t kAttackA = 10, kAttackB = 11, kNeutralA = 20, kNeutralB = 21, kGetHitA = 30, kGetHitB = 31;
// Ids 0 to 299 have records; ids from 300 up have none and, as the tests show, are judged by
// record 0's name.
constexpr int32_t kRecordCount = 300;

// Every throttle and rate check reads the simulated clock, so each step sets its tick before
// calling.
void SetTick(uint64_t ms) { sim::SetTime(0, ms); }

class ClientPacingTest : public testing::WorldTest {
protected:
    // Each record starts with a plain name before the six ids are named, so only those six fall in
    // a category. The throttle is reset so slots from an earlier test cannot hold a sound back.
    // The three host routines answer with values built from their arguments, so a test can check
    // what was forwarded: (3, 4) gives 3 * 16 + 4 = 52, and (1, 0) gives 0xBE10.
    void SetUp() override {
        WorldTest::SetUp();
        ResetSoundThrottle();
        records_ = world().client().MakeSoundRecords(kRecordCount);
        for (int32_t id = 0; id < kRecordCount; ++id) Name(id, "data\\global\\sfx\\misc\\plain.wav");
        Name(kAttackA, "data\\global\\sfx\\monster\\zombie\\attack1.wav");
        Name(kAttackB, "data\\global\\sfx\\monster\\bat\\attack2.wav");
        Name(kNeutralA, "data\\global\\sfx\\monster\\zombie\\neutral1.wav");
        Name(kNeutralB, "data\\global\\sfx\\monster\\bat\\neutral1.wav");
        Name(kGetHitA, "data\\global\\sfx\\monster\\zombie\\gethit1.wav");
        Name(kGetHitB, "data\\global\\sfx\\monster\\bat\\gethit1.wav");
        MRVN_STAND_IN(world(), D2CLIENT_Off5D7A0, [](void*) { return 0x5D7Au; });
        MRVN_STAND_IN(world(), D2CLIENT_Off61D00, [](uint32_t a, uint32_t b) { return a * 16 + b; });
        MRVN_STAND_IN(world(), D2CLIENT_OffBE350, [](int32_t a, int32_t b) { return 0xBE00 + a * 16 + b; });
    }
    // The record is zeroed first, so a shorter name leaves no tail of an earlier one; the name is
    // copied without its terminator and relies on those zeros for its end.
    void Name(int32_t id, const char* name) {
        std::memset(records_[id].bytes, 0, kSoundRecordSize);
        std::memcpy(records_[id].bytes, name, std::strlen(name));
    }
    // Plays the sound id (a request carries it at +0x04; -1 for no request) at the tick.
    bool Play(uint64_t tick, int64_t id) {
        // The host routine answers 0x5D7A when a request is let through, and the throttle answers
        // 0 when it holds one back, so a nonzero answer means the sound played.
        SetTick(tick);
        uint32_t request[4] = {0xAAAA, static_cast<uint32_t>(id), 0, 0};
        const uint32_t answer = MrvnEdge_ThrottleSoundPlayback(id == -1 ? nullptr : request);
        return answer != 0;
    }
    // Points at the client's own sound records, so Name changes what the throttle reads.
    SoundRecord* records_ = nullptr;
};

// ---- the sound throttle ---------------------------------------------------------------------

TEST_F(ClientPacingTest, SoundsPlayOncePerSlotAndGroupWindow) {
    struct Step {
        uint64_t tick;
        int64_t id;
        bool plays;
    };
    struct Scenario {
        const char* what;
        std::vector<Step> steps;
    };
    // 2^32, where a 32-bit tick count rolls over; the two wrap scenarios set a slot or window just
    // before it and test just after it.
    const uint64_t wrap = 0x100000000ull;
    // Traced in order: a repeat of one id is held through 50 ms (1040 and 1050 fail, 1051 passes);
    // attack sounds share 250 ms (1250 holds, 1251 passes); ids 72 to 204 share a window of about
    // a second by id, not by name; neutral and gethit each keep 500 ms apart from each other; 8191
    // is the last slot, and higher ids have none, so their repeats pass.
    const Scenario scenarios[] = {
        {"same id within 50 ms, at the slot's end, after it",
         {{1000, 5, true}, {1040, 5, false}, {1050, 5, false}, {1051, 5, true}, {1051, 6, true}}},
        {"two attack sounds 100 ms apart",
         {{1000, kAttackA, true}, {1100, kAttackB, false}, {1250, kAttackA, false}, {1251, kAttackB, true}}},
        {"ids 72 to 204 share one second",
         {{1000, 72, true},
          {1500, 204, false},
          {1999, 150, false},
          {2001, 151, true},
          {2002, 71, true},
          {2003, 205, true}}},
        {"neutral and gethit keep separate windows",
         {{1000, kNeutralA, true},
          {1010, kGetHitA, true},
          {1020, kNeutralB, false},
          {1030, kGetHitB, false},
          {1501, kNeutralB, true},
          {1511, kGetHitB, true}}},
        {"the last slot, then ids without a slot use the first record",
         {{1000, 8191, true}, {1001, 8191, false}, {1000, 8192, true}, {1000, 9000, true}, {1000, -1, true}}},
        {"a slot set just before the tick count wraps",
         {{wrap - 0x40, 5, true}, {wrap - 0x30, 5, false}, {wrap + 0x100, 5, true}}},
        {"a window set just before the wrap, tested after it",
         {{wrap - 0x20, kAttackA, true}, {wrap + 0x10, kAttackB, false}, {wrap + 0x100, kAttackB, true}}},
        {"a slot set a month ago", {{1000, 5, true}, {1000 + 30 * kDayMs, 5, true}, {1001 + 30 * kDayMs, 5, false}}},
    };
    // Each scenario starts from a reset throttle, and a failure names the scenario and the step
    // index.
    for (const Scenario& scenario : scenarios) {
        ResetSoundThrottle();
        for (size_t i = 0; i < scenario.steps.size(); ++i) {
            const Step& step = scenario.steps[i];
            EXPECT_EQ(Play(step.tick, step.id), step.plays) << scenario.what << ", step " << i;
        }
    }
}

// Record 0 now has an attack name, so id 9000, a null request and id 400 all read it and share one
// 250 ms attack window: 1000 opens it, 1100 and 1200 are held, and 1300 is past 1250 and plays.
TEST_F(ClientPacingTest, IdsWithoutASlotStillHaveTheirRecordsWindow) {
    Name(0, "data\\global\\sfx\\monster\\imp\\attack1.wav");
    EXPECT_TRUE(Play(1000, 9000));
    EXPECT_FALSE(Play(1000, 9000)) << "no slot, but the first record's attack window";
    EXPECT_FALSE(Play(1100, -1)) << "no request: the first record as well";
    EXPECT_FALSE(Play(1200, 400)) << "an id past the record count reads the first record";
    EXPECT_TRUE(Play(1300, 9000));
}

TEST_F(ClientPacingTest, TheNameIsSearchedInsideItsRecordOnly) {
    // Record 40 fills all 142 bytes without an end; the attack text starts in it
    // and runs on into record 41.
    std::string filler(kSoundRecordSize - 4, 'x');
    // Exactly kSoundRecordSize bytes are copied, leaving out the string's terminator, so record 40
    // has no zero byte before record 41 begins.
    std::memcpy(records_[40].bytes, (filler + "\\att").data(), kSoundRecordSize);
    Name(41, "ack\\plain.wav");
    EXPECT_TRUE(Play(1000, 40));
    EXPECT_TRUE(Play(1010, kAttackA)) << "record 40 opened no attack window";
    // The whole word at the record's very end counts.
    std::memcpy(records_[50].bytes, (std::string(kSoundRecordSize - 7, 'x') + "\\attack").data(), kSoundRecordSize);
    // Here "\attack" ends on the record's last byte, so the attack window opens and kAttackB 10 ms
    // later is held.
    EXPECT_TRUE(Play(2000, 50));
    EXPECT_FALSE(Play(2010, kAttackB));
}

// With a null records pointer no category window exists: ids 100 and 120 both play 60 ms apart,
// while id 120's own slot still holds its repeat 10 ms later.
TEST_F(ClientPacingTest, WithoutRecordsOnlyTheSlotsApply) {
    MRVN_HOST_VARIABLE(D2CLIENT_SoundRecords) = nullptr;
    EXPECT_TRUE(Play(1000, 100));
    EXPECT_TRUE(Play(1060, 120)) << "no shared window without records";
    EXPECT_FALSE(Play(1070, 120)) << "the slot still applies";
    EXPECT_TRUE(Play(1080, -1));
}

// Id 8 plays first at the same tick, so the host accessors bind before the allocation scope opens;
// ClearCalls then drops that call. Playing id 7 twice at one tick forwards the first request and
// holds the second, the host sees only the request's pointer, and nothing is allocated.
TEST_F(ClientPacingTest, ThePlayedRequestGoesToTheHostAndNothingIsAllocated) {
    uint32_t request[2] = {0, 7};
    SetTick(5000);
    uint32_t other[2] = {0, 8};
    MrvnEdge_ThrottleSoundPlayback(other);   // binds the host accessors on the way
    world().ClearCalls();
    testing::AllocationScope scope;
    EXPECT_EQ(MrvnEdge_ThrottleSoundPlayback(request), 0x5D7Au);
    EXPECT_EQ(MrvnEdge_ThrottleSoundPlayback(request), 0u);
    EXPECT_EQ(scope.count(), 0u);
    EXPECT_EQ(world().Calls(acc::D2CLIENT_Off5D7A0).calls(), (std::vector<Words>{{HostWord(request)}}));
}

// ---- the action-rate watch ------------------------------------------------------------------

TEST_F(ClientPacingTest, MoreThan200ActionsInOneWindowSendOneWarning) {
    // The binding call and 199 more make 200 actions at tick 10000, with no warning. At 10250 the
    // window is still open because its end is inclusive, so the 201st call sends the five-byte
    // 0x5B message and clears the count. Every call is still forwarded, which makes 201 host
    // calls.
    Unit* player = world().client().AddPlayer("Alice");
    PlayerData* data = PlayerDataOf(player);
    SetTick(10000);
    MrvnEdge_WatchActionRate(3, 4);   // binds the host accessors on the way
    {
        testing::AllocationScope scope;
        for (int i = 0; i < 199; ++i) ASSERT_EQ(MrvnEdge_WatchActionRate(3, 4), 3u * 16 + 4);
        EXPECT_EQ(scope.count(), 0u);
    }
    EXPECT_TRUE(world().client().sent().empty());
    EXPECT_EQ(data->actionCount, 200);
    SetTick(10250);   // still inside: the window ends at 10250
    MrvnEdge_WatchActionRate(3, 4);
    ASSERT_EQ(world().client().sent().size(), 1u);
    EXPECT_EQ(world().client().sent()[0].bytes(), (std::vector<uint8_t>{0x5B, 0, 0, 0, 0}));
    EXPECT_EQ(data->actionCount, 0) << "the 201st call resets the count";
    EXPECT_EQ(world().Calls(acc::D2CLIENT_Off61D00).calls().size(), 201u);

    // A new window restarts the count: 150 + 150 across two windows warn nobody.
    SetTick(20000);
    // At 20000 the old window has ended, so a new one runs to 20250; 20251 lies past it and starts
    // another window, so the count restarts at 150 instead of reaching 300.
    for (int i = 0; i < 150; ++i) MrvnEdge_WatchActionRate(0, 0);
    SetTick(20251);
    for (int i = 0; i < 150; ++i) MrvnEdge_WatchActionRate(0, 0);
    EXPECT_EQ(world().client().sent().size(), 1u);
    EXPECT_EQ(data->actionCount, 150);
    EXPECT_EQ(data->actionWindowEnd, 20251u + 250);
}

// The stale end of 12345 lets the first call at 2^32 - 100 open a new window. The calls at 2^32 +
// 100 come 200 ms later and still fall inside it, so 150 + 51 = 201 actions produce one warning.
TEST_F(ClientPacingTest, TheRateWindowSurvivesTheTickWrap) {
    Unit* player = world().client().AddPlayer("Alice");
    PlayerData* data = PlayerDataOf(player);
    data->actionWindowEnd = 12345;   // a window long past
    SetTick(0x100000000ull - 100);
    for (int i = 0; i < 150; ++i) MrvnEdge_WatchActionRate(0, 0);
    SetTick(0x100000000ull + 100);   // 200 ms later, across the wrap
    for (int i = 0; i < 51; ++i) MrvnEdge_WatchActionRate(0, 0);
    EXPECT_EQ(world().client().sent().size(), 1u) << "one window across the wrap";
    // A window end left from long ago never reads as still open.
    data->actionCount = 199;
    // The count is one short of the limit, yet the first call opens a fresh window, so the two
    // calls leave a count of 2 and send no warning.
    data->actionWindowEnd = 5000;
    SetTick(5000 + 30 * kDayMs);
    MrvnEdge_WatchActionRate(0, 0);
    MrvnEdge_WatchActionRate(0, 0);
    EXPECT_EQ(data->actionCount, 2);
}

// With no local player, or with a monster as the local unit, nothing is counted or sent even after
// 300 calls, and each call still forwards (1, 2) to get 1 * 16 + 2 = 18.
TEST_F(ClientPacingTest, WithoutALocalPlayerTheCallPassesStraightOn) {
    Unit* monster = world().client().AddUnit(kUnitMonster, 5);
    for (Unit* local : {static_cast<Unit*>(nullptr), monster}) {
        world().client().SetLocalPlayer(local);
        SetTick(1000);
        for (int i = 0; i < 300; ++i) ASSERT_EQ(MrvnEdge_WatchActionRate(1, 2), 18u);
        EXPECT_TRUE(world().client().sent().empty());
    }
}

// ---- wide-screen offsets --------------------------------------------------------------------

TEST_F(ClientPacingTest, WideScreenOffsetsOnlyAtWidth1068) {
    // Only a width of exactly 1068 writes 20 and -10; the neighbours 1067 and 1069 leave the
    // preset 7 and 8 untouched.
    for (int32_t width : {640, 800, 1067, 1068, 1069, 1344}) {
        MRVN_HOST_VARIABLE(D2CLIENT_ScreenWidth) = width;
        MRVN_HOST_VARIABLE(D2CLIENT_Off11C1E8) = 7;
        MRVN_HOST_VARIABLE(D2CLIENT_Off11C1EC) = 8;
        MrvnEdge_AdjustWideScreenOffsets();
        const bool wide = width == 1068;
        EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_Off11C1E8), wide ? 20 : 7) << width;
        EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_Off11C1EC), wide ? -10 : 8) << width;
    }
    // The combined hook makes the same adjustment, then calls the host routine with (1, 0) and
    // returns its 0xBE10.
    MRVN_HOST_VARIABLE(D2CLIENT_ScreenWidth) = 1068;
    MRVN_HOST_VARIABLE(D2CLIENT_Off11C1E8) = 0;
    EXPECT_EQ(MrvnEdge_AdjustWideLayoutAndQuery(), 0xBE10);
    EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_Off11C1E8), 20);
    EXPECT_EQ(world().Calls(acc::D2CLIENT_OffBE350).calls(), (std::vector<Words>{{1, 0}}));
}

// ---- the host's calls at the patched sites --------------------------------------------------

TEST(ClientPacingSites, EveryRecordAtItsSite) {
    // Two sites redirect a host call to an edge and three add a new call. The totals by kind (2
    // and 3) and by module (5) pin the number of records as well as their places.
    const PatchKind own = PatchKind::RetargetToOwn;
    const PatchKind newCall = PatchKind::NewCallToOwn;
    testing::SitesByTarget expected;
    expected[Code(&MrvnEdge_ThrottleSoundPlayback)] = {{kD2Client, 0x892CE, own}};
    expected[Code(&MrvnEdge_WatchActionRate)] = {{kD2Client, 0x6264E, own}};
    expected[Code(&MrvnEdge_AdjustWideScreenOffsets)] = {{kD2Client, 0x3B9F0, newCall}, {kD2Client, 0x608EB, newCall}};
    expected[Code(&MrvnEdge_AdjustWideLayoutAndQuery)] = {{kD2Client, 0x438A5, newCall}};
    const testing::FoundSites found = testing::ExpectRecordsAtSites(expected);
    EXPECT_EQ(found.perKind, (std::map<PatchKind, int>{{own, 2}, {newCall, 3}}));
    EXPECT_EQ(found.perModule, (std::map<int, int>{{kD2Client, 5}}));
}

// Loads the modules and applies the patch table, so the host code at each site calls the edges;
// SetUp stops unless the patch table reports 1.
class ClientPacingCallers : public ClientPacingTest {
protected:
    void SetUp() override {
        ClientPacingTest::SetUp();
        LoadGameModules();
        ASSERT_EQ(ApplyPatchTable(), 1);
    }
};

// Each site is called with sentinel registers, and the callee-saved ones must come back unchanged.
// The same request at one tick first plays and then is held by its slot.
TEST_F(ClientPacingCallers, TheHostReachesEachHookAndTheStackStaysBalanced) {
    SetTick(1000);
    uint32_t request[2] = {0, 9};
    const sim::Regs in = testing::kSentinelRegs;
    sim::CallOutcome out = sim::CallWithRegisters(
        testing::WrapHostCallAt(testing::SiteAt(kD2Client, 0x892CE), {ToWord(request)}), in, {}, 4);
    EXPECT_EQ(out.regs.eax, 0x5D7Au);
    testing::ExpectCalleeSavedKept(out, in, 0x892CE);
    out = sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Client, 0x892CE), {ToWord(request)}), in,
                                 {}, 4);
    EXPECT_EQ(out.regs.eax, 0u) << "the same sound again within its slot";
    testing::ExpectCalleeSavedKept(out, in, 0x892CE);

    // AddPlayer makes Alice the local player, so the call at 0x6264E is counted as one action.
    world().client().AddPlayer("Alice");
    out = sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Client, 0x6264E), {2, 5}), in, {}, 4);
    EXPECT_EQ(out.regs.eax, 2u * 16 + 5);
    testing::ExpectCalleeSavedKept(out, in, 0x6264E);
    EXPECT_EQ(PlayerDataOf(world().client().localPlayer())->actionCount, 1);

    MRVN_HOST_VARIABLE(D2CLIENT_ScreenWidth) = 1068;
    for (uint32_t site : {0x3B9F0u, 0x608EBu}) {
        // The offset is cleared before each site, so each site must write -10 itself.
        MRVN_HOST_VARIABLE(D2CLIENT_Off11C1EC) = 0;
        out = sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Client, site), {}), in, {}, 4);
        EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_Off11C1EC), -10) << std::hex << site;
        testing::ExpectCalleeSavedKept(out, in, site);
    }
    MRVN_HOST_VARIABLE(D2CLIENT_Off11C1EC) = 0;
    out = sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Client, 0x438A5), {}), in, {}, 4);
    EXPECT_EQ(out.regs.eax, 0xBE10u) << "the host routine's answer";
    EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_Off11C1EC), -10);
    testing::ExpectCalleeSavedKept(out, in, 0x438A5);
}

}   // namespace
}   // namespace mrvn
