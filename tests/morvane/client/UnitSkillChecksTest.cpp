// The client's unit and skill checks: units kept out of the host's walks, the
// skill-use code, two stat values shown, undrawn tiles and the screen shake;
// then the host reaching each hook at its patched sites.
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
#include "morvane/client/UnitSkillChecks.h"
#include "morvane/core/Settings.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StateIds.h"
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

// Tests the client hooks in UnitSkillChecks one by one, then as the host reaches them. The fixture
// replaces each host routine a hook may pass on to with a lambda that logs its arguments and
// returns a distinct constant from these two lines, or hostCode_ or shownValue_. Each result
// therefore shows whether the hook answered itself or returned the host's answer, and the log
// shows the exact arguments passed on. UnitSkillCheckSites checks that every hook's record sits at
// its listed sites with the right kind. UnitSkillCheckCallers applies the table, calls host code
// at each site, and checks eax and the callee-saved registers.
constexpr uint32_t kFilterHost = 0x6149, kMonsterHost = 0xA68E, kWarpHost = 0x5139, kTownHost = 0x5165;
constexpr uint32_t kDrawHost = 0x13CE, kShakeHost = 0x8AFD;

class UnitSkillChecksTest : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // Each replacement's log keeps the arguments of every call as host words, read back
        // through calls() and last().
        filter_ = &MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_Off61490,
                                         [](Unit*, uint32_t, uint32_t) -> uint32_t { return kFilterHost; });
        monster_ = &MRVN_STAND_IN(world(), D2CLIENT_OffA68E0,
                                  [](Unit*, uint32_t, uint32_t, uint32_t) -> int32_t { return kMonsterHost; });
        warp_ = &MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_Off51390,
                                       [](uint32_t, Unit*, uint32_t) -> uint32_t { return kWarpHost; });
        town_ = &MRVN_STAND_IN_BRIDGED(
            world(), D2CLIENT_Off51650,
            [](uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) -> uint32_t { return kTownHost; });
        // The skill-use code and the shown stat value come from fixture fields, so each case can
        // set what the host answers.
        code_ = &MRVN_STAND_IN(world(), D2COMMON_Ord10787, [this](Unit*, UnitSkill*) { return hostCode_; });
        shown_ = &MRVN_STAND_IN_BRIDGED(
            world(), D2CLIENT_Off546E0,
            [this](uint32_t, uint32_t, Unit*, int32_t) -> uint32_t { return static_cast<uint32_t>(shownValue_); });
        draw_ = &MRVN_STAND_IN_BRIDGED(
            world(), D2CLIENT_DrawTile,
            [](uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) -> uint32_t { return kDrawHost; });
        shake_ = &MRVN_STAND_IN(world(), D2CLIENT_Off8AFD0, [](uint32_t, uint32_t) -> int32_t { return kShakeHost; });
        // The screen-shake setting is global, so its value is saved here and restored in TearDown
        // for later tests.
        savedShake_ = gSettings.mod.screenshake.value;
    }
    void TearDown() override {
        gSettings.mod.screenshake.value = savedShake_;
        WorldTest::TearDown();
    }
    testing::StandIn *filter_ = nullptr, *monster_ = nullptr, *warp_ = nullptr, *town_ = nullptr;
    testing::StandIn *code_ = nullptr, *shown_ = nullptr, *draw_ = nullptr, *shake_ = nullptr;
    int32_t hostCode_ = 0;
    int32_t shownValue_ = 0;
    uint32_t savedShake_ = 1;
};

// ---- units kept out of the host's walks --------------------------------------------------------

TEST_F(UnitSkillChecksTest, State212HidesEveryUnitButThePlayer) {
    Unit* player = world().client().AddPlayer("Alice");
    Unit* other = world().client().AddUnit(kUnitMonster, 5);
    Unit* plain = world().client().AddUnit(kUnitMonster, 6);
    world().SetState(player, kStateSecondAreaRules, true);
    world().SetState(other, kStateSecondAreaRules, true);
    // A unit other than the player that has the state is dropped: 0 comes back and the host's
    // filter is never called.
    EXPECT_EQ(FilterUnitsWithSecondAreaRulesState(other, 1, 2), 0u);
    EXPECT_TRUE(filter_->calls().empty());
    // The player keeps its place in the walk even with the state, as do a unit without it and a
    // null unit; all three reach the host with their arguments unchanged.
    EXPECT_EQ(FilterUnitsWithSecondAreaRulesState(player, 1, 2), kFilterHost);
    EXPECT_EQ(FilterUnitsWithSecondAreaRulesState(plain, 3, 4), kFilterHost);
    EXPECT_EQ(FilterUnitsWithSecondAreaRulesState(nullptr, 5, 6), kFilterHost);
    EXPECT_EQ(filter_->calls(), (std::vector<Words>{{ToWord(player), 1, 2}, {ToWord(plain), 3, 4}, {0, 5, 6}}));
}

TEST_F(UnitSkillChecksTest, SpecialMonstersAreSkipped) {
    struct Case {
        const char* what;
        int32_t type, classId, mode;
        bool state146;
        bool toHost;
    };
    // Class 1057 is skipped in modes 9 and 1, and also in mode 2 with state 146; class 736 with
    // the state is skipped. Class 735 with the state, a player of class 1057 and class 900 without
    // the state go to the host.
    const Case cases[] = {
        {"class 1057 in mode 9", kUnitMonster, 1057, 9, false, false},
        {"class 1057 in mode 1", kUnitMonster, 1057, 1, false, false},
        {"class 1057 in mode 2", kUnitMonster, 1057, 2, false, true},
        {"class 1057 in mode 2 with state 146", kUnitMonster, 1057, 2, true, false},
        {"class 736 with state 146", kUnitMonster, 736, 0, true, false},
        {"class 735 with state 146", kUnitMonster, 735, 9, true, true},
        {"a player of class 1057", kUnitPlayer, 1057, 9, true, true},
        {"class 900 without the state", kUnitMonster, 900, 9, false, true},
    };
    for (const Case& c : cases) {
        Unit* unit = world().client().AddUnit(c.type, c.classId);
        unit->mode = c.mode;
        // The state comes from a stat list attached to the unit.
        if (c.state146) world().Attach(unit, world().NewStatList(0, kStateSkippedMonster));
        const size_t before = monster_->calls().size();
        // A skipped monster returns 0 without a host call; the rest return the host's value and
        // pass the three values through.
        EXPECT_EQ(MrvnEdge_SkipSpecialMonsters(unit, 7, 8, 9), c.toHost ? static_cast<int32_t>(kMonsterHost) : 0)
            << c.what;
        EXPECT_EQ(monster_->calls().size(), before + (c.toHost ? 1 : 0)) << c.what;
        if (c.toHost) {
            EXPECT_EQ(monster_->last(), (Words{ToWord(unit), 7, 8, 9})) << c.what;
        }
    }
    EXPECT_EQ(MrvnEdge_SkipSpecialMonsters(nullptr, 7, 8, 9), static_cast<int32_t>(kMonsterHost));
    EXPECT_EQ(monster_->last(), (Words{0, 7, 8, 9})) << "a null unit is passed as 0";
}

TEST_F(UnitSkillChecksTest, AWarpTileWithFlag2IsKept) {
    struct Case {
        int32_t type;
        uint32_t flags;
        bool kept;
    };
    // Kept means the unit's own word is returned with no host call. 0xFFFD has every low bit
    // except 0x2, so it goes to the host, just like a monster that has the bit.
    const Case cases[] = {{kUnitWarpTile, 0x2, true},
                          {kUnitWarpTile, 0xFFFF, true},
                          {kUnitWarpTile, 0xFFFD, false},
                          {kUnitMonster, 0x2, false}};
    for (const Case& c : cases) {
        Unit* unit = world().client().AddUnit(c.type, 3);
        unit->flags = c.flags;
        EXPECT_EQ(KeepWarpTileWithFlag2(0xEB, unit, 4), c.kept ? ToWord(unit) : kWarpHost) << std::hex << c.flags;
        if (!c.kept) {
            EXPECT_EQ(warp_->last(), (Words{0xEB, ToWord(unit), 4}));
        }
    }
    EXPECT_EQ(KeepWarpTileWithFlag2(0xEB, nullptr, 4), kWarpHost);
}

TEST_F(UnitSkillChecksTest, TownAreaLevelsSuppressOnlyWithTheSecondValueZero) {
    struct Case {
        int32_t level;
        uint32_t second;
        bool suppressed;
    };
    // Levels 157, 159 and 166 return 0 when the third argument is 0; a 1 there, or another level,
    // sends all five arguments on.
    const Case cases[] = {{157, 0, true},  {159, 0, true},  {166, 0, true},
                          {157, 1, false}, {150, 0, false}, {1, 0, false}};
    for (const Case& c : cases) {
        Unit* player = world().client().AddPlayer("Alice");
        // Each case places a new player in a room of the case's level; the hook takes the level
        // from where the player stands.
        world().Place(player, world().AddRoom(c.level), 10, 10);
        EXPECT_EQ(SuppressInTownAreaLevels(0xA, 0xB, c.second, 0xC, 0xD), c.suppressed ? 0u : kTownHost) << c.level;
        if (!c.suppressed) {
            EXPECT_EQ(town_->last(), (Words{0xA, 0xB, c.second, 0xC, 0xD}));
        }
    }
    // Without a local player nothing is suppressed.
    world().client().SetLocalPlayer(nullptr);
    EXPECT_EQ(SuppressInTownAreaLevels(0xA, 0xB, 0, 0xC, 0xD), kTownHost) << "no player";
}

// ---- the skill-use code -------------------------------------------------------------------------

TEST_F(UnitSkillChecksTest, TheSkillUseCode) {
    SkillRecord* records = world().MakeSkillRecords(10);
    records[3].id = 3;
    records[4].id = 4;
    records[4].flags = kSkillRecordUsableFlag;
    Unit* player = world().client().AddPlayer("Alice");
    Unit* other = world().client().AddUnit(kUnitPlayer, 1);
    UnitSkill* plain = world().AddUnitSkill(player, &records[3]);
    UnitSkill* usable = world().AddUnitSkill(player, &records[4]);
    struct Case {
        const char* what;
        Unit* unit;
        UnitSkill* skill;
        int32_t host;
        uint32_t first, second;
        int32_t expected;
    };
    // In every case the host's code is fetched first with the unit and the skill. A 0 becomes
    // kSkillCodeBusy only for the player, and only while the first host variable is below the
    // second, compared unsigned so 5 stays below 0x80000000. A 6 becomes 0 when the record carries
    // kSkillRecordUsableFlag.
    const Case cases[] = {
        {"0 becomes 8 for the player while the first is below", player, plain, 0, 5, 6, kSkillCodeBusy},
        {"compared unsigned", player, plain, 0, 5, 0x80000000u, kSkillCodeBusy},
        {"equal values keep 0", player, plain, 0, 6, 6, 0},
        {"another unit keeps 0", other, plain, 0, 5, 6, 0},
        {"6 becomes 0 with record flag 0x20", player, usable, 6, 6, 6, 0},
        {"6 stays without the flag", player, plain, 6, 6, 6, 6},
        {"other codes stay", player, usable, 2, 5, 6, 2},
    };
    for (const Case& c : cases) {
        hostCode_ = c.host;
        MRVN_HOST_VARIABLE(D2CLIENT_Off1197F8) = c.first;
        MRVN_HOST_VARIABLE(D2CLIENT_Off11985C) = c.second;
        EXPECT_EQ(CheckSkillUsableClient(c.skill, c.unit), c.expected) << c.what;
        EXPECT_EQ(code_->last(), (Words{ToWord(c.unit), ToWord(c.skill)})) << c.what;
    }
    hostCode_ = 6;
    // A null skill leaves the host's 6 as it is.
    EXPECT_EQ(CheckSkillUsableClient(nullptr, player), 6);
}

// ---- stat values shown ----------------------------------------------------------------------------

TEST_F(UnitSkillChecksTest, TwoStatsAreShownChanged) {
    Unit* scale = world().client().AddUnit(kUnitMonster, 1);
    world().SetBaseStat(scale, kStatMissingLifePercent, 3);
    Unit* unit = world().client().AddUnit(kUnitMonster, 2);
    // The scaling unit is reached through the unit's type data: the word at 0x5C points to a link
    // record, whose word at 0x08 is the unit holding kStatMissingLifePercent, here 3.
    auto* link = static_cast<uint8_t*>(world().Allocate(0x10));
    *reinterpret_cast<Unit**>(link + 0x08) = scale;
    unit->typeData = world().Allocate(0x60);
    *reinterpret_cast<uint8_t**>(static_cast<uint8_t*>(unit->typeData) + 0x5C) = link;
    Unit* unlinked = world().client().AddUnit(kUnitMonster, 3);
    // Type data with no link set, so the chain ends at once.
    unlinked->typeData = world().Allocate(0x60);
    struct Case {
        const char* what;
        Unit* unit;
        int32_t stat, value, expected;
    };
    // Stat 488 shows 100 minus the host's value, so 30 gives 70. Stat 489 multiplies by the
    // scaling unit's 3 and caps at 40: 10 gives 30, and 20 gives 60, held to 40. 0x40000000*3
    // overflows 32 bits, so only a 64-bit product still reaches the cap.
    const Case cases[] = {
        {"488 shows the remainder", unit, 488, 30, 70},
        {"489 scaled by stat 184", unit, 489, 10, 30},
        {"489 capped at 40", unit, 489, 20, 40},
        {"489 in 64 bits before the cap", unit, 489, 0x40000000, 40},
        {"489 without the unit chain", unlinked, 489, 20, 20},
        {"489 without a unit", nullptr, 489, 20, 20},
        {"another stat", unit, 487, 20, 20},
    };
    for (const Case& c : cases) {
        shownValue_ = c.value;
        EXPECT_EQ(AdjustStatDisplayValue(0xA, 0xD, c.unit, c.stat), c.expected) << c.what;
        // The host routine is called in every case, and any change is made to what it returns.
        EXPECT_EQ(shown_->last(), (Words{0xA, 0xD, ToWord(c.unit), static_cast<uint32_t>(c.stat)})) << c.what;
    }
}

// ---- tiles and the screen shake -----------------------------------------------------------------

TEST_F(UnitSkillChecksTest, ATileWithoutAnImageIsNotDrawnAndNothingIsAllocated) {
    auto* tile = static_cast<uint8_t*>(world().Allocate(0x20));
    auto* drawn = static_cast<uint8_t*>(world().Allocate(0x20));
    *reinterpret_cast<uint32_t*>(drawn + 0x18) = 1;
    const uint32_t warmUp[6] = {ToWord(drawn), 2, 3, 4, 5, 6};
    DrawTileChecked(0xB, warmUp);   // the first call of a host routine binds it, which allocates
    draw_->clear();
    const uint32_t values[6] = {ToWord(tile), 2, 3, 4, 5, 6};
    const testing::AllocationScope allocations;
    // The tile's word at 0x18 is still 0, so the hook returns 0 and the draw routine is not
    // called.
    EXPECT_EQ(DrawTileChecked(0xB, values), 0u);
    EXPECT_TRUE(draw_->calls().empty());
    *reinterpret_cast<uint32_t*>(tile + 0x18) = 1;
    EXPECT_EQ(DrawTileChecked(0xB, values), kDrawHost);
    EXPECT_EQ(allocations.count(), 0u);
    // Only the drawable call reached the host, with the first value 0xB ahead of the six.
    EXPECT_EQ(draw_->calls(), (std::vector<Words>{{0xB, ToWord(tile), 2, 3, 4, 5, 6}}));
    const uint32_t none[6] = {0, 2, 3, 4, 5, 6};
    // A null tile record is refused too.
    EXPECT_EQ(DrawTileChecked(0xB, none), 0u);
}

TEST_F(UnitSkillChecksTest, TheScreenShakeFollowsItsSetting) {
    gSettings.mod.screenshake.value = 0;
    // With shaking off, 0 comes back and the host's shake routine is never called.
    EXPECT_EQ(MrvnEdge_GateScreenShake(1, 2), 0);
    EXPECT_TRUE(shake_->calls().empty());
    gSettings.mod.screenshake.value = 1;
    EXPECT_EQ(MrvnEdge_GateScreenShake(1, 2), static_cast<int32_t>(kShakeHost));
    EXPECT_EQ(shake_->calls(), (std::vector<Words>{{1, 2}}));
}

TEST_F(UnitSkillChecksTest, ThePerCallChecksAllocateNothing) {
    Unit* player = world().client().AddPlayer("Alice");
    Unit* monster = world().client().AddUnit(kUnitMonster, 1057);
    // The monster carries both states, so the filter and the skip give their own 0, while the
    // host's skill code of 6 stays 6 for a record without the flag.
    world().Attach(monster, world().NewStatList(0, kStateSkippedMonster));
    world().SetState(monster, kStateSecondAreaRules, true);
    SkillRecord* records = world().MakeSkillRecords(4);
    UnitSkill* skill = world().AddUnitSkill(player, &records[1]);
    hostCode_ = 6;
    for (int i = 0; i < 2; ++i) {   // the first calls of the host routines bind them, which allocates
        FilterUnitsWithSecondAreaRulesState(monster, 1, 2);
        MrvnEdge_SkipSpecialMonsters(monster, 1, 2, 3);
        CheckSkillUsableClient(skill, player);
    }
    const testing::AllocationScope allocations;
    // Fifty rounds after binding; none of the three checks may allocate.
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(FilterUnitsWithSecondAreaRulesState(monster, 1, 2), 0u);
        EXPECT_EQ(MrvnEdge_SkipSpecialMonsters(monster, 1, 2, 3), 0);
        EXPECT_EQ(CheckSkillUsableClient(skill, player), 6);
    }
    EXPECT_EQ(allocations.count(), 0u);
}

// ---- the host's calls at the patched sites --------------------------------------------------

TEST(UnitSkillCheckSites, EveryRecordAtItsSite) {
    const PatchKind own = PatchKind::RetargetToOwn, bridge = PatchKind::RetargetToBridge;
    testing::SitesByTarget expected;
    // Six sites for the monster skip and one for the screen shake retarget straight to their
    // hooks; the other six hooks, at nine sites, go through bridges that turn the caller's
    // registers into arguments.
    for (uint32_t site : {0x5182Bu, 0x518C5u, 0x51AB8u, 0x51E3Cu, 0x51ECEu, 0x5202Cu})
        expected[Code(&MrvnEdge_SkipSpecialMonsters)].insert({kD2Client, site, own});
    expected[Code(&MrvnEdge_GateScreenShake)] = {{kD2Client, 0x442A3, own}};
    expected[Code(&MrvnIn_FilterUnitsWithSecondAreaRulesState)] = {{kD2Client, 0x61A3D, bridge}};
    expected[Code(&MrvnIn_KeepWarpTileWithFlag2)] = {{kD2Client, 0x51CF4, bridge}};
    expected[Code(&MrvnIn_SuppressInTownAreaLevels)] = {{kD2Client, 0x51CBA, bridge}};
    expected[Code(&MrvnIn_CheckSkillUsableClient)] = {{kD2Client, 0x18FB6, bridge}, {kD2Client, 0x18FF6, bridge}};
    expected[Code(&MrvnIn_AdjustStatDisplayValue)] = {{kD2Client, 0x54B3B, bridge}, {kD2Client, 0x54E65, bridge}};
    expected[Code(&MrvnIn_DrawTileChecked)] = {{kD2Client, 0x1428C, bridge}, {kD2Client, 0x13FC7, bridge}};
    const testing::FoundSites found = testing::ExpectRecordsAtSites(expected);
    // 7 direct and 9 bridged records, all 16 in the client module, so any extra or lost record
    // changes these counts.
    EXPECT_EQ(found.perKind, (std::map<PatchKind, int>{{own, 7}, {bridge, 9}}));
    EXPECT_EQ(found.perModule, (std::map<int, int>{{kD2Client, 16}}));
}

class UnitSkillCheckCallers : public UnitSkillChecksTest {
protected:
    void SetUp() override {
        UnitSkillChecksTest::SetUp();
        // The modules are loaded first; ApplyPatchTable must then return 1 or the test stops here.
        LoadGameModules();
        ASSERT_EQ(ApplyPatchTable(), 1);
    }
};

TEST_F(UnitSkillCheckCallers, TheHostReachesEachHookAndTheStackStaysBalanced) {
    // Fixed register values at entry, so any register a call changes or passes on can be
    // recognised.
    const sim::Regs in = testing::kSentinelRegs;
    Unit* monster = world().client().AddUnit(kUnitMonster, 1057);
    monster->mode = 9;

    // A retarget with four stack values.
    sim::CallOutcome out = sim::CallWithRegisters(
        testing::WrapHostCallAt(testing::SiteAt(kD2Client, 0x5182B), {ToWord(monster), 1, 2, 3}), in, {}, 4);
    // Class 1057 in mode 9 is skipped, so eax is 0; ExpectCalleeSavedKept then checks the
    // registers the caller relies on are as they were.
    EXPECT_EQ(out.regs.eax, 0u);
    testing::ExpectCalleeSavedKept(out, in, 0x5182B);
    monster->mode = 2;
    out = sim::CallWithRegisters(
        testing::WrapHostCallAt(testing::SiteAt(kD2Client, 0x5182B), {ToWord(monster), 1, 2, 3}), in, {}, 4);
    // In mode 2 the call reaches the host routine, and its value comes back in eax.
    EXPECT_EQ(out.regs.eax, kMonsterHost);
    testing::ExpectCalleeSavedKept(out, in, 0x5182B);

    // A bridge removing six: the tile record first, ebx passed on.
    auto* tile = static_cast<uint8_t*>(world().Allocate(0x20));
    *reinterpret_cast<uint32_t*>(tile + 0x18) = 1;
    for (uint32_t site : {0x1428Cu, 0x13FC7u}) {
        out = sim::CallWithRegisters(
            testing::WrapHostCallAt(testing::SiteAt(kD2Client, site), {ToWord(tile), 2, 3, 4, 5, 6}), in, {}, 4);
        EXPECT_EQ(draw_->last(), (Words{in.ebx, ToWord(tile), 2, 3, 4, 5, 6})) << std::hex << site;
        testing::ExpectCalleeSavedKept(out, in, site);
    }

    // The two stack values of the shown stat, removed.
    shownValue_ = 30;
    for (uint32_t site : {0x54B3Bu, 0x54E65u}) {
        out = sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Client, site), {ToWord(monster), 488}),
                                     in, {}, 4);
        // Stat 488 turns the host's 30 into 70 at both sites.
        EXPECT_EQ(out.regs.eax, 70u) << std::hex << site;
        testing::ExpectCalleeSavedKept(out, in, site);
    }

    // The skill code: the skill in eax, the unit in esi.
    Unit* player = world().client().AddPlayer("Alice");
    MRVN_HOST_VARIABLE(D2CLIENT_Off1197F8) = 1;
    MRVN_HOST_VARIABLE(D2CLIENT_Off11985C) = 2;
    hostCode_ = 0;
    for (uint32_t site : {0x18FB6u, 0x18FF6u}) {
        sim::Regs regs = in;
        // Any recognisable word serves as the skill; the hook only passes it on to the host's
        // skill-code routine.
        regs.eax = 0x5C11;
        regs.esi = ToWord(player);
        out = sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Client, site), {}), regs, {}, 4);
        // Host code 0, first variable 1 below the second 2, and the player: busy at both sites.
        EXPECT_EQ(out.regs.eax, static_cast<uint32_t>(kSkillCodeBusy)) << std::hex << site;
        EXPECT_EQ(code_->last(), (Words{ToWord(player), 0x5C11}));
        testing::ExpectCalleeSavedKept(out, regs, site);
    }

    // The filter keeps ebx and ecx; the warp check removes one value; the town check four.
    world().SetState(monster, kStateSecondAreaRules, true);
    sim::Regs regs = in;
    regs.eax = ToWord(monster);
    out = sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Client, 0x61A3D), {}), regs, {}, 4);
    // The monster in eax carries the state, so the filter answers 0 itself.
    EXPECT_EQ(out.regs.eax, 0u);
    EXPECT_EQ(out.regs.ecx, in.ecx);
    testing::ExpectCalleeSavedKept(out, regs, 0x61A3D);
    regs = in;
    regs.edi = ToWord(monster);   // the record: a unit that is no warp tile
    out = sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Client, 0x51CF4), {9}), regs, {}, 4);
    EXPECT_EQ(out.regs.eax, kWarpHost);
    // ebx comes first, then the unit from edi and the one stack value.
    EXPECT_EQ(warp_->last(), (Words{in.ebx, ToWord(monster), 9}));
    testing::ExpectCalleeSavedKept(out, regs, 0x51CF4);
    out = sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Client, 0x51CBA), {1, 2, 3, 4}), in, {}, 4);
    EXPECT_EQ(out.regs.eax, kTownHost);
    // The caller's eax is passed first, ahead of the four stack values.
    EXPECT_EQ(town_->last(), (Words{in.eax, 1, 2, 3, 4}));
    testing::ExpectCalleeSavedKept(out, in, 0x51CBA);

    // The screen shake: two stack values.
    gSettings.mod.screenshake.value = 0;
    out = sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Client, 0x442A3), {1, 2}), in, {}, 4);
    // With shaking off, the host routine is not reached and eax is 0.
    EXPECT_EQ(out.regs.eax, 0u);
    testing::ExpectCalleeSavedKept(out, in, 0x442A3);
}

}   // namespace
}   // namespace mrvn
