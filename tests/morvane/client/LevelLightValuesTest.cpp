// Level ids remapped onto the host's areas, the act's light stepped by level,
// the light cap by difficulty and the outside-town game flag; then the host
// reaching each hook at its patched sites.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/client/LevelLightValues.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/PatchSites.h"
#include "tests/morvane/support/SimClient.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

// Marks a row with no level record; -1 lies outside the byte range of the light field, so it
// cannot collide with a real g.
constexpr int32_t kNoRecord = -1;
constexpr uint8_t kHostOut = 77;        // what the host's own step leaves in the byte
constexpr int32_t kHostOverride = 55;   // the host's light value of an act

// Places a local player in a room of a chosen level and sets up the act's light record. The host's
// step and the host's act-light lookup are replaced by fixed answers the tests can recognise.
class LevelLightTest : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // Writes kHostOut through a non-null out pointer and returns 0xA9A2, so every test can
        // tell whether the hook kept the host's byte and passed the host's return value back
        // unchanged.
        host_ = &MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_OffA9A20,
                                       [](uint32_t, uint32_t, Room*, uint8_t* out, uint32_t, uint32_t, uint32_t) {
                                           if (out != nullptr) *out = kHostOut;
                                           return 0xA9A2u;
                                       });
        // Every act gets kHostOverride from the host, the value the override hook must hand back
        // whenever its own rule does not apply.
        MRVN_STAND_IN(world(), D2COMMON_Ord10731, [](ActRecord*) { return kHostOverride; });
    }
    // The local player in a room of `level`; its act's light record with the
    // switch and current value; the level's record with its light byte g
    // (none for kNoRecord).
    Room* PlayerIn(int32_t level, int32_t darkSwitch = 0, uint8_t current = 0, int32_t g = kNoRecord) {
        Unit* player = world().client().AddPlayer("Alice");
        Room* room = world().AddRoom(level);
        world().Place(player, room, 10, 10);
        // The light record is fetched after placing the player, and both fields are set on every
        // call, so a row never inherits an earlier row's switch or value.
        light_ = world().ActLightOf(0);
        light_->darkSwitch = darkSwitch;
        light_->current = current;
        // g is narrowed to a byte; kNoRecord skips the record entirely, so the hook finds no level
        // record.
        if (g != kNoRecord) world().AddLevelRecord(level)->byte88 = static_cast<uint8_t>(g);
        return room;
    }
    testing::StandIn* host_ = nullptr;
    ActLight* light_ = nullptr;
};

// ---- level remaps ---------------------------------------------------------------------------

TEST_F(LevelLightTest, BothRemapsForEveryListedLevel) {
    struct Case {
        int32_t level, a, b;
    };
    // Remap A sends 142, 163, 176 and 180 to 74 and 168 to 120. Remap B keeps those four levels,
    // sends 168 and 178 to 120, and sends 148, 162, 177 and 183 to 1. Every other listed level
    // (74, 120, 1 and 150) maps to itself in both.
    const Case cases[] = {
        {74, 74, 74},    {142, 74, 142},  {163, 74, 163}, {176, 74, 176},  {180, 74, 180},
        {120, 120, 120}, {168, 120, 120}, {148, 148, 1},  {162, 162, 1},   {177, 177, 1},
        {183, 183, 1},   {178, 178, 120}, {1, 1, 1},      {150, 150, 150},
    };
    for (const Case& c : cases) {
        Room* room = world().AddRoom(c.level);
        EXPECT_EQ(MrvnEdge_RemapLevelIdA(room), c.a) << c.level;
        EXPECT_EQ(MrvnEdge_RemapLevelIdB(room), c.b) << c.level;
    }
    // Without a room both remaps answer 0.
    EXPECT_EQ(MrvnEdge_RemapLevelIdA(nullptr), 0);
    EXPECT_EQ(MrvnEdge_RemapLevelIdB(nullptr), 0);
}

// ---- the light step after the host's ----------------------------------------------------------

TEST_F(LevelLightTest, TheStepFollowsTheRoomsLevelBand) {
    struct Case {
        const char* what;
        int32_t level, darkSwitch;
        uint8_t current;
        int32_t g;
        uint8_t expected;
    };
    // Towards g=40 from 100, the gap of 60 gives a sixth of 10, so the result is 90; from 10
    // towards 70 the same gap gives 20. Towards 0 by twelfths, 100 becomes 91 and 24 becomes 22.
    // In the band, tested from 109 to 138, a set g is taken outright. When g is 0, a switch of
    // exactly 1 gives 120, and any other switch writes the act's current value, 33 here, not the
    // host's.
    const Case cases[] = {
        {"map level, switch on: towards 0 by twelfths", 150, 1, 100, 50, 91},
        {"map level, any non-zero switch", 139, 3, 24, kNoRecord, 22},
        {"map level, g set: towards g by sixths", 150, 0, 100, 40, 90},
        {"map level, g set, upwards", 191, 0, 10, 70, 20},
        {"map level, g 0: the host's value", 150, 0, 100, 0, kHostOut},
        {"map level without a level record", 171, 0, 100, kNoRecord, kHostOut},
        {"band, g set", 120, 1, 33, 60, 60},
        {"band, g 0, switch 1", 120, 1, 33, 0, 120},
        {"band edge 138 is in the band", 138, 1, 33, 0, 120},
        {"band, g 0, switch 2 is not 1", 120, 2, 33, 0, 33},
        {"band, g 0, switch off", 109, 0, 33, 0, 33},
        {"band without a level record", 115, 1, 33, kNoRecord, kHostOut},
        {"below the band", 108, 1, 33, 60, kHostOut},
    };
    // Levels without a record appear in no other row: the world keeps records.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Room* room = PlayerIn(c.level, c.darkSwitch, c.current, c.g);
        uint8_t out = 0;
        // The seven arguments are arbitrary markers; the check below requires the host to receive
        // all of them unchanged, including the room and the out pointer.
        EXPECT_EQ(StepLevelValueTowardsTarget(1, 2, room, &out, 3, 4, 5), 0xA9A2u);
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(host_->last(), (Words{1, 2, ToWord(room), ToWord(&out), 3, 4, 5}));
    }
}

TEST_F(LevelLightTest, TheStepStartsFromTheValueBeforeTheHostsStep) {
    // The byte stepped is commonly the act's own current value.
    Room* room = PlayerIn(150, 0, 100, 40);
    // Here out aliases the act's current byte, which the host overwrites with 77 before the hook
    // computes; the expected 90 shows the hook captured 100 first.
    EXPECT_EQ(StepLevelValueTowardsTarget(0, 0, room, &light_->current, 0, 0, 0), 0xA9A2u);
    EXPECT_EQ(light_->current, 90) << "from 100, not from the host's 77";
}

TEST_F(LevelLightTest, MissingLinksLeaveTheHostsValue) {
    Room* room = world().AddRoom(150);
    world().AddLevelRecord(150)->byte88 = 40;
    uint8_t out = 0;
    // Without a local player the hook has no act to read, so the byte keeps what the host wrote.
    world().client().SetLocalPlayer(nullptr);
    EXPECT_EQ(StepLevelValueTowardsTarget(0, 0, room, &out, 0, 0, 0), 0xA9A2u);
    EXPECT_EQ(out, kHostOut) << "no player";

    Room* placed = PlayerIn(150, 1, 100, 40);
    // Clearing the act's light pointer leaves the player placed but the light record unreachable.
    static_cast<ActRecord*>(world().client().localPlayer()->act)->light = nullptr;
    out = 0;
    StepLevelValueTowardsTarget(0, 0, placed, &out, 0, 0, 0);
    EXPECT_EQ(out, kHostOut) << "no light record";

    // The pointer is restored so the following null-out and null-room calls fail only for the
    // reason they test.
    static_cast<ActRecord*>(world().client().localPlayer()->act)->light = light_;
    StepLevelValueTowardsTarget(0, 0, placed, nullptr, 0, 0, 0);   // no out pointer: nothing written
    out = 0;
    StepLevelValueTowardsTarget(0, 0, nullptr, &out, 0, 0, 0);
    EXPECT_EQ(out, kHostOut) << "no room";
    EXPECT_EQ(host_->calls().size(), 4u) << "the host's step runs every time";
}

// ---- the act's light value ---------------------------------------------------------------------

TEST_F(LevelLightTest, TheOverrideByThePlayersLevel) {
    struct Case {
        const char* what;
        int32_t level, darkSwitch, g, expected;
    };
    // Only a switch of exactly 1 engages the rule: a map level then answers 0, and a band level
    // answers g, or kDarkOverride when g is 0. A band level without a record, any level below 109
    // and any other switch fall back to the host's kHostOverride.
    const Case cases[] = {
        {"map level, switch 1", 150, 1, 40, 0},
        {"band, g set", 120, 1, 40, 40},
        {"band, g 0", 138, 1, 0, kDarkOverride},
        {"band without a level record", 109, 1, kNoRecord, kHostOverride},
        {"below the band", 108, 1, 40, kHostOverride},
        {"switch 0", 150, 0, 40, kHostOverride},
        {"switch 2 is not 1", 120, 2, 40, kHostOverride},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerIn(c.level, c.darkSwitch, 0, c.g);
        auto* act = static_cast<ActRecord*>(world().ActRecord(0));
        EXPECT_EQ(MrvnEdge_GetLevelByteOverride(act), c.expected);
    }
    // A null act and a missing local player also yield the host's value.
    EXPECT_EQ(MrvnEdge_GetLevelByteOverride(nullptr), kHostOverride);
    world().client().SetLocalPlayer(nullptr);
    EXPECT_EQ(MrvnEdge_GetLevelByteOverride(static_cast<ActRecord*>(world().ActRecord(0))), kHostOverride)
        << "no player";
}

// ---- the light cap and the game flag -----------------------------------------------------------

TEST_F(LevelLightTest, TheCapByLevelAndDifficulty) {
    struct Case {
        int32_t level;
        uint8_t difficulty;
        int32_t cap;
    };
    std::vector<Case> cases;
    for (uint8_t difficulty = 0; difficulty <= 3; ++difficulty) {
        // These levels, including the map levels 150, 158 and 191, get a cap of 90 at every
        // difficulty.
        for (int32_t level : {1, 150, 158, 191}) cases.push_back({level, difficulty, 90});
        for (int32_t level : {157, 159, 166})
            cases.push_back({level, difficulty, difficulty < 3 ? 75 + 5 * difficulty : 90});
    }
    for (const Case& c : cases) {
        PlayerIn(c.level);
        world().client().SetGameDifficulty(c.difficulty);
        EXPECT_EQ(CapByDifficulty(200), c.cap) << c.level << " on " << int{c.difficulty};
        // Values at or under the cap pass through unchanged, negatives included.
        EXPECT_EQ(CapByDifficulty(60), 60);
        EXPECT_EQ(CapByDifficulty(-5), -5);
    }
    // Without the game record or the local player the difficulty cannot be read, and the cap falls
    // back to 90.
    world().client().SetGameInfoText(nullptr);
    EXPECT_EQ(CapByDifficulty(200), 90) << "no game record";
    world().client().SetLocalPlayer(nullptr);
    EXPECT_EQ(CapByDifficulty(200), 90) << "no player";
}

TEST_F(LevelLightTest, TheOutsideTownFlag) {
    // A block of 0x200 bytes backs the flags record whose pointer the host keeps in a global; the
    // rows swap that pointer in and out.
    auto* record = world().Allocate<ClientGameFlags>(0x200);
    struct Case {
        const char* what;
        int32_t level;
        uint8_t flags;
        bool withRecord;
        int32_t expected;
    };
    // The flag answers 1 only when the bit is set, the record exists and the player's level is not
    // 157. 0xFB sets every bit except bit 2, and 157 stays 0 even with every bit set.
    const Case cases[] = {
        {"bit 2 set", 150, kOutsideTownGameFlag, true, 1},
        {"every bit", 1, 0xFF, true, 1},
        {"bit 2 clear", 150, 0xFB, true, 0},
        {"a level with a town area", 157, 0xFF, true, 0},
        {"no record", 150, 0xFF, false, 0},
    };
    for (const Case& c : cases) {
        PlayerIn(c.level);
        record->flags = c.flags;
        // Writes the host's global pointer through the bound accessor, null for the no-record row.
        MRVN_HOST_VARIABLE(D2CLIENT_Off11B980) = c.withRecord ? record : nullptr;
        EXPECT_EQ(MrvnEdge_GetOutsideTownGameFlag(), c.expected) << c.what;
    }
    MRVN_HOST_VARIABLE(D2CLIENT_Off11B980) = record;
    world().client().SetLocalPlayer(nullptr);
    EXPECT_EQ(MrvnEdge_GetOutsideTownGameFlag(), 0) << "no player";
}

// ---- the host's calls at the patched sites --------------------------------------------------

TEST(LevelLightSites, EveryRecordAtItsSite) {
    const PatchKind own = PatchKind::RetargetToOwn, bridge = PatchKind::RetargetToBridge;
    const PatchKind newCall = PatchKind::NewCallToOwn, newBridge = PatchKind::NewCallToBridge;
    // There are five retargets to own code, three to the step's bridge, three new calls and one
    // new bridged call: twelve sites in all, each in the client module.
    testing::SitesByTarget expected;
    expected[Code(&MrvnEdge_ReturnZeroClient)] = {{kD2Client, 0xBDEF7, newCall}};
    expected[Code(&MrvnEdge_GetOutsideTownGameFlag)] = {{kD2Client, 0x659CE, newCall}, {kD2Client, 0xC1B20, newCall}};
    expected[Code(&MrvnEdge_RemapLevelIdA)] = {{kD2Client, 0x8B1D8, own}, {kD2Client, 0x8B1E8, own}};
    expected[Code(&MrvnEdge_RemapLevelIdB)] = {{kD2Client, 0x80CB7, own}, {kD2Client, 0x8151A, own}};
    expected[Code(&MrvnEdge_GetLevelByteOverride)] = {{kD2Client, 0x138D7, own}};
    expected[Code(&MrvnIn_StepLevelValueTowardsTarget)] = {
        {kD2Client, 0x52F45, bridge}, {kD2Client, 0xA9CFF, bridge}, {kD2Client, 0xA9D69, bridge}};
    expected[Code(&MrvnIn_CapByDifficulty)] = {{kD2Client, 0xBD920, newBridge}};
    const testing::FoundSites found = testing::ExpectRecordsAtSites(expected);
    EXPECT_EQ(found.perKind, (std::map<PatchKind, int>{{own, 5}, {bridge, 3}, {newCall, 3}, {newBridge, 1}}));
    EXPECT_EQ(found.perModule, (std::map<int, int>{{kD2Client, 12}}));
}

class LevelLightCallers : public LevelLightTest {
protected:
    void SetUp() override {
        LevelLightTest::SetUp();
        // Loading the modules and applying the patch table, which must return 1, makes the host
        // code at each site call the hooks.
        LoadGameModules();
        ASSERT_EQ(ApplyPatchTable(), 1);
    }
};

TEST_F(LevelLightCallers, TheHostReachesEachHookAndTheStackStaysBalanced) {
    const sim::Regs in = testing::kSentinelRegs;
    // Level 142 remaps to 74 through A, and with g 40 the step goes from 100 to 90; difficulty 1
    // is set for the cap call further down.
    Room* room = PlayerIn(142, 0, 100, 40);
    world().client().SetGameDifficulty(1);

    // Retargeted calls with the room or the act on the stack.
    for (uint32_t site : {0x8B1D8u, 0x8B1E8u}) {
        sim::CallOutcome out = sim::CallWithRegisters(
            testing::WrapHostCallAt(testing::SiteAt(kD2Client, site), {ToWord(room)}), in, {}, 4);
        EXPECT_EQ(out.regs.eax, 74u);
        testing::ExpectCalleeSavedKept(out, in, site);
    }
    // Level 178 tests remap B, which sends it to 120.
    Room* desert = world().AddRoom(178);
    for (uint32_t site : {0x80CB7u, 0x8151Au}) {
        sim::CallOutcome out = sim::CallWithRegisters(
            testing::WrapHostCallAt(testing::SiteAt(kD2Client, site), {ToWord(desert)}), in, {}, 4);
        EXPECT_EQ(out.regs.eax, 120u);
        testing::ExpectCalleeSavedKept(out, in, site);
    }
    // With the switch on, level 142 counts as a map level for the override, which answers 0. The
    // switch is then turned off again so the step below goes towards g.
    light_->darkSwitch = 1;
    sim::CallOutcome out = sim::CallWithRegisters(
        testing::WrapHostCallAt(testing::SiteAt(kD2Client, 0x138D7), {ToWord(world().ActRecord(0))}), in, {}, 4);
    EXPECT_EQ(out.regs.eax, 0u) << "a map level with the switch on";
    testing::ExpectCalleeSavedKept(out, in, 0x138D7);
    light_->darkSwitch = 0;

    // The bridge of the step: eax, ecx, the room in esi and four stack values it removes.
    for (uint32_t site : {0x52F45u, 0xA9CFFu, 0xA9D69u}) {
        // The value is reset before each site, so every call starts from 100 and expects 90
        // whatever an earlier site may have left.
        light_->current = 100;
        uint8_t value = 0;
        sim::Regs regs = in;
        regs.esi = ToWord(room);
        out = sim::CallWithRegisters(
            testing::WrapHostCallAt(testing::SiteAt(kD2Client, site), {ToWord(&value), 6, 7, 8}), regs, {}, 4);
        EXPECT_EQ(value, 90) << std::hex << site;
        // The host's step sees eax and ecx from the caller's registers and the room from esi as
        // its first three arguments, then the four stacked values.
        EXPECT_EQ(host_->last(), (Words{in.eax, in.ecx, ToWord(room), ToWord(&value), 6, 7, 8}));
        testing::ExpectCalleeSavedKept(out, regs, site);
    }

    // New calls: the cap takes its value in eax; the zero answer removes its one value.
    Room* town = world().AddRoom(157);
    world().Place(world().client().localPlayer(), town, 10, 10);
    sim::Regs regs = in;
    regs.eax = 200;
    out = sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Client, 0xBD920), {}), regs, {}, 4);
    EXPECT_EQ(out.regs.eax, 80u) << "a town-area level on difficulty 1";
    testing::ExpectCalleeSavedKept(out, regs, 0xBD91F);
    // One value is pushed, and the balance check shows the zero answer removes it.
    out = sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Client, 0xBDEF7), {0x1234}), in, {}, 4);
    EXPECT_EQ(out.regs.eax, 0u);
    testing::ExpectCalleeSavedKept(out, in, 0xBDEF5);

    // The flag's new calls run on into the host's test of the answer.
    auto* record = world().Allocate<ClientGameFlags>(0x200);
    record->flags = kOutsideTownGameFlag;
    MRVN_HOST_VARIABLE(D2CLIENT_Off11B980) = record;
    constexpr uint32_t kZeroFlag = 0x40;
    struct FlagSite {
        uint32_t start, end;
    };
    for (FlagSite site : {FlagSite{0x659CD, 0x659DA}, FlagSite{0xC1B1F, 0xC1B2B}}) {
        *testing::SiteAt(kD2Client, site.end) = 0xC3;
        for (Room* where : {room, town}) {
            world().Place(world().client().localPlayer(), where, 10, 10);
            // In room 142 the flag is set; in the town-area level 157 it is clear.
            const bool set = where == room;
            out = sim::CallWithRegisters(testing::SiteAt(kD2Client, site.start), in, {}, 4);
            EXPECT_EQ(out.regs.eax, set ? 1u : 0u) << std::hex << site.start;
            // 0x40 is the x86 zero flag, clear exactly when the answer is 1, which shows the
            // host's test after the call sees the hook's answer.
            EXPECT_EQ((out.eflags & kZeroFlag) == 0, set) << "the flags follow the answer";
            testing::ExpectCalleeSavedKept(out, in, site.start);
        }
    }
}

}   // namespace
}   // namespace mrvn
