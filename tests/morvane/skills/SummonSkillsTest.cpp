// The server's summoning and spawn-wave skill entries over the simulated
// world: reached through the installed do table, the summon requests byte by
// byte, positions from scripted draws, the waves' attempt limits and the
// host calls of each main path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/Random.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/functions/GameCallbacks.h"
#include "morvane/rules/MonsterAi.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/skills/ServerSkillFunctions.h"
#include "morvane/top/FunctionTableInstallers.h"
#include "simhost/SimHost.h"
#include "tests/morvane/skills/InstalledEntryChecks.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

// The one skill id every cast in these tests uses; SetUp points its record at the calc ids below
// and fills its other fields.
constexpr int32_t kSkill = 60;
// Ids of the record's three calcs, its pet-maximum calc and its aura-length calc. SetUp sets all
// five to 0, so each test states only the values it relies on.
constexpr int32_t kCalc1 = 101, kCalc2 = 102, kCalc3 = 103, kPetMaxCalc = 104, kLengthCalc = 105;
constexpr int32_t kLevel = 5;   // the area's level id
// The number of pet type records the world makes. A pet type of 20 or more is refused by every
// summoning entry, while 19 is still accepted.
constexpr int32_t kPetTypes = 20;
// The monster class that LevelSpawn writes into every normal-monster slot of the area's level, so
// any class draw from that table yields 50.
constexpr int32_t kSpawnClass = 50;
// The game's frame at the start of each test. Timed-event frames are checked as kFrame plus an
// offset, e.g. a start at 1020 and an expiry at 1250.
constexpr uint32_t kFrame = 1000;

using Entry = int32_t MRVN_FASTCALL (*)(GameInstance*, Unit*, int32_t, int32_t);
// Pairs a slot of the installed do table with the entry expected there. The install test compares
// the two, and the allocation test casts through every entry in the list.
struct Built {
    uint32_t index;
    Entry function;
};
// The twelve installed entries, by table slot. The allocation test depends on this list having
// twelve entries when it expects at least ten of them to act.
const Built kBuilt[] = {
    {4, &MrvnEdge_DoReleaseItemSummonSkill}, {44, &MrvnEdge_DoSummonInFrontSkill},
    {49, &MrvnEdge_DoSummonPetSkill},        {57, &MrvnEdge_DoPetLimitedEntry57Skill},
    {104, &MrvnEdge_DoTargetSpawnSkill},     {114, &MrvnEdge_DoMultiSummonSkill},
    {115, &MrvnEdge_DoSummonAtCasterSkill},  {119, &MrvnEdge_DoTargetedSummonSkill},
    {161, &MrvnEdge_DoLevelSpawnSkill},      {177, &MrvnEdge_DoLifeWaveSummonSkill},
    {179, &MrvnEdge_DoBossPhaseSkill},       {181, &MrvnEdge_DoStoredSummonSkill},
};

// Builds a world with one level (id 5) and one 200 by 200 room at (1000, 1000). A class-700
// monster caster stands at (1050, 1060) and casts skill 60. The host routines that the casts call
// but the world does not model get scripted answers, held in the members below so each test can
// change them.
class SummonSkills : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        world().MakeSkillRecords(100);
        world().MakeMissileRecords(50);
        world().MakeMonsterClassRecords(1200);
        world().MakeStateRecords(300);
        world().MakePetTypeRecords(kPetTypes);
        world().MakeItemStatCostRecords(500);
        world().MakeLevelRecords(20);
        // Every one of the 1200 monster class records gets field20 = -1 before any cast reads it.
        for (int32_t c = 0; c < 1200; ++c) GetMonStatsRecord(c)->field20 = -1;
        // The frame is fixed so that the frames of the timed events the casts schedule can be
        // predicted.
        world().game()->frame = kFrame;
        world().AddLevel(kLevel, 0);
        room_ = world().AddRoom(kLevel, 1000, 1000, 200, 200);
        caster_ = world().AddMonster(700);
        world().Place(caster_, room_, 1050, 1060);
        record_ = GetSkillRecord(kSkill);
        record_->calcs[0] = kCalc1;
        record_->calcs[1] = kCalc2;
        record_->calcs[2] = kCalc3;
        record_->petMaximumCalc = kPetMaxCalc;
        record_->auraLengthCalc = kLengthCalc;
        record_->summonClass = 321;
        record_->petType = 4;
        record_->summonMode = 1;
        record_->serverMissiles[0] = 7;
        // Every calc starts at 0. The pet maximum is then 6, which is the value the summon-request
        // test expects in petMaximum.
        for (int32_t calc : {kCalc1, kCalc2, kCalc3, kPetMaxCalc, kLengthCalc}) world().SetSkillCalc(kSkill, calc, 0);
        world().SetSkillCalc(kSkill, kPetMaxCalc, 6);
        // The caster's level is 33. The pet and the walking unit are expected to carry level 33 as
        // well.
        world().SetBaseStat(caster_, kStatLevel, 33);

        // Host routines the world does not model: answers the tests choose.
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_GetSkillTargetXY, [this](Unit*, int32_t* x, GameInstance*, int32_t* y) {
            *x = targetX_, *y = targetY_;
            // The target point is always (targetX_, targetY_). The answer is 1 only while
            // hasTarget_ is set; the targeted-summon case without a target turns it off and
            // expects 0.
            return hasTarget_ ? 1 : 0;
        });
        // The path target comes from pathTarget_, which the entry 104 test and the walker test set
        // case by case.
        MRVN_STAND_IN(world(), D2COMMON_GetPathTargetUnit, [this](Path*) { return pathTarget_; });
        // This routine's answer is the cap in the pet-level cases; a case that asks for level 100
        // with a cap of 50 gets 50.
        MRVN_STAND_IN(world(), D2COMMON_Ord10066, [this](int32_t) { return petLevelCap_; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10913, [](Unit*) { return 40; });   // the pet's base life
        // The life-wave and boss-phase tests expect 77 as the second word of every D2GAME_OffE0460
        // call.
        MRVN_STAND_IN(world(), D2COMMON_Ord10830, [](Unit*) { return 77; });
        // The value doubles as a record of the call. LevelSpawn expects the words {7, 3}, which
        // are missile 7 and the cast level 3.
        MRVN_STAND_IN(world(), D2COMMON_GetMissileLevelValue, [](int32_t, int32_t level) { return level * 3; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffE0460, [](Unit*, int32_t, int32_t) { return 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_SetSummonLevel,
                              [](Unit*, int32_t, GameInstance*, Unit*, int32_t) { return 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffEFE40, [](int32_t, GameInstance*, Unit*, int32_t) { return 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off92ED0,
                              [](int32_t, Unit*, GameInstance*, Unit*, int32_t, int32_t) { return 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off232B0, [](int32_t, GameInstance*, Unit*, int32_t) { return 0; });
        // The path block lives on the caller's stack: copied while the host has it.
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off21290, [this](GameInstance*, Unit*, int32_t* block) {
            // Seven words are copied because the walker test compares the whole block: three
            // zeros, the start x and y, then the end x and y.
            lastWalk_.assign(block, block + 7);
            return 0;
        });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off95D50,
                              [this](Unit*, GameInstance*, int32_t x, int32_t y, SkillRecord*, int32_t, int32_t) {
                                  // The unit is made as a class-800 monster placed at the asked
                                  // point. The walker test reads the point from this call's third
                                  // and fourth words, and reaches the unit through the second word
                                  // of D2GAME_Off21290.
                                  Unit* unit = world().AddMonster(800);
                                  world().Place(unit, room_, x, y);
                                  return unit;
                              });
        // Answering 1 lets every summon finish its setup. The multi-summon tests expect exactly
        // one call of this routine per summon made.
        MRVN_STAND_IN(world(), D2GAME_Off4F970,
                      [](GameInstance*, Unit*, Unit*, int32_t, int32_t, int32_t) -> int32_t { return 1; });
    }

    // Writes the skill's stored target. Entry 181 reads it as the point (412, 1150), while entry 4
    // reads its x as the carrier's unit id.
    static void SetStoredTarget(UnitSkill* skill, int32_t x, int32_t y) {
        D2COMMON_SetSkillTargetX(skill, x);
        D2COMMON_SetSkillTargetY(skill, y);
    }
    // Casts skill 60 with the fixture's game and the current caster_, at level 3 unless a level is
    // given. The timed-pet test replaces caster_ with a player between cases.
    int32_t Run(Entry entry, int32_t level = 3) { return entry(world().game(), caster_, kSkill, level); }

    Room* room_ = nullptr;
    Unit* caster_ = nullptr;
    SkillRecord* record_ = nullptr;
    // By default the target is below and to the right of the caster, far enough away for the
    // walker's "far" case.
    int32_t targetX_ = 1100, targetY_ = 1120;
    bool hasTarget_ = true;
    Unit* pathTarget_ = nullptr;
    // A cap of 99 keeps ordinary pet levels uncapped.
    int32_t petLevelCap_ = 99;
    // Holds the last walk block that D2GAME_Off21290 received.
    std::vector<int32_t> lastWalk_;
};

// ---- the installed table --------------------------------------------------------------------

TEST_F(SummonSkills, EachEntryIsReachedThroughTheInstalledTableAndPopsItsTwoValues) {
    // The installer returns 1 once the do table is in place; after that the table's address is
    // bound.
    ASSERT_EQ(InstallSkillFunctions(), 1);
    const uintptr_t table = BoundAddress(acc::D2GAME_SkillDoFunctionTable);
    for (const Built& built : kBuilt) {
        // A null game, then a null caster: 0, nothing asked of the host, the caster untouched.
        testing::ExpectInstalledServerEntryRefusesNulls(world(), table, built.index, built.function, caster_, kSkill,
                                                        3);
        // A skill without its record is refused the same way.
        world().ClearCalls();
        // SetUp makes 100 skill records, which leaves id 100 without a record. The entry must
        // answer 0 without calling the host at all.
        EXPECT_EQ(built.function(world().game(), caster_, 100, 3), 0) << built.index;
        EXPECT_TRUE(world().callOrder().empty()) << built.index;
    }
    // And a cast that acts, entered as the host enters it: entry 115 makes its summon.
    world().ClearCalls();
    uint32_t word = 0;
    // Table slots are 4 bytes wide, so slot 115 starts 460 bytes into the table.
    std::memcpy(&word, reinterpret_cast<const void*>(table + 4 * 115), 4);
    // The call is made the way the host makes it: the game in ecx, the caster in edx, and the
    // skill and level pushed on the stack.
    const sim::CallOutcome out =
        sim::CallWithRegisters(reinterpret_cast<const void*>(word),
                               sim::Regs{.ecx = HostWord(world().game()), .edx = HostWord(caster_)}, {kSkill, 3}, 4);
    EXPECT_EQ(out.regs.eax, 1u);
    // Eight bytes removed means the entry pops its two stack words itself, as a fastcall callee
    // must. If it did not, the host's stack would be left off by 8.
    EXPECT_EQ(out.bytesRemoved, 8);
    EXPECT_EQ(world().summonRequests().size(), 1u);
}

// ---- summon requests ------------------------------------------------------------------------

TEST_F(SummonSkills, TheSummonRequestsAreTheHostsRecordByteForByte) {
    // With calc 3 at 1, entry 114 makes exactly one summon, so there is a single request to
    // compare.
    world().SetSkillCalc(kSkill, kCalc3, 1);
    // 0x8123 stored in an int16 is negative. The request must still carry 0x8123, which shows the
    // class is widened without sign extension.
    record_->summonClass = static_cast<int16_t>(0x8123);   // a 16-bit class
    struct Case {
        const char* what;
        Entry entry;
        int32_t flags, mode;
        bool positioned;
    };
    const Case cases[] = {
        {"49", &MrvnEdge_DoSummonPetSkill, 0, 1, false},
        {"114", &MrvnEdge_DoMultiSummonSkill, 1, 1, true},
        {"115", &MrvnEdge_DoSummonAtCasterSkill, 0, 8, false},
        {"119", &MrvnEdge_DoTargetedSummonSkill, 0, 1, false},
    };
    for (const Case& c : cases) {
        world().ClearCalls();
        SeedRandom(17);
        // The random value entry 114 will draw is taken first, then the seed is reset so the cast
        // sees the same value. If the draw mod 4 is 2, the y is 1120 - 2 - 1 = 1117.
        const int32_t r4 = NextRandom() % 4;
        SeedRandom(17);
        ASSERT_EQ(Run(c.entry), 1) << c.what;
        ASSERT_EQ(world().summonRequests().size(), 1u) << c.what;
        SummonRecord expected{};
        // The record is zeroed as bytes so its padding compares equal under memcmp; every field
        // not set below is expected to be 0.
        std::memset(&expected, 0, sizeof expected);
        expected.flags = c.flags;
        expected.owner = caster_;
        expected.monsterClass = 0x8123;
        expected.mode = c.mode;
        // Only entry 114 places its summon, at the target x and a y one to four below the target
        // y. The other three entries leave x and y at 0.
        expected.x = c.positioned ? targetX_ : 0;
        expected.y = c.positioned ? targetY_ - r4 - 1 : 0;
        expected.petType = 4;
        expected.petMaximum = 6;
        EXPECT_EQ(std::memcmp(&world().summonRequests().front(), &expected, sizeof expected), 0) << c.what;
        // The request's size is 36 bytes, which is the span memcmp compares.
        EXPECT_EQ(sizeof(SummonRecord), 0x24u);
    }
}

TEST_F(SummonSkills, APetTypeAtOrAboveTheHostsCountRefusesBeforeAnythingIsMade) {
    // Calc 3 at 2 lets entry 114 make summons. Map type 43 with stat 447 at 30 is the setup under
    // which entry 179 spawns in the BossPhase cases. So a refusal here can only come from the
    // pet-type check.
    world().SetSkillCalc(kSkill, kCalc3, 2);
    world().game()->mapType = 43;
    world().SetBaseStat(caster_, 447, 30);
    const Entry entries[] = {&MrvnEdge_DoSummonPetSkill,      &MrvnEdge_DoMultiSummonSkill,
                             &MrvnEdge_DoSummonAtCasterSkill, &MrvnEdge_DoTargetedSummonSkill,
                             &MrvnEdge_DoLifeWaveSummonSkill, &MrvnEdge_DoBossPhaseSkill};
    // 20, 21 and 255 are all at or above the 20 pet type records, and each must be refused before
    // anything is requested or created.
    for (uint8_t petType : {uint8_t(kPetTypes), uint8_t(kPetTypes + 1), uint8_t(255)})
        for (Entry entry : entries) {
            record_->petType = petType;
            world().ClearCalls();
            EXPECT_EQ(Run(entry), 0) << int(petType);
            EXPECT_TRUE(world().summonRequests().empty());
            EXPECT_TRUE(world().created().empty());
        }
    // Type 19 is the highest of the 20 records and is accepted.
    record_->petType = kPetTypes - 1;   // the last one is a pet type
    EXPECT_EQ(Run(&MrvnEdge_DoSummonAtCasterSkill), 1);
}

// ---- 49: the pet ---------------------------------------------------------------------------

TEST_F(SummonSkills, ThePetLevelComesFromParameters5And6BetweenOneAndTheHostsCap) {
    struct Case {
        int32_t p5, p6, level, cap, expected;
    };
    // The expected pet level is p5 + p6 * (level - 1), clamped to between 1 and the cap. For
    // example, 3 + 2 * 3 = 9 at level 4.
    const Case cases[] = {
        {0, 0, 7, 99, 1},             // nothing asked: at least 1
        {3, 2, 4, 99, 9},             // 3 + 3 * 2
        {3, 2, 1, 99, 3},             // level 1 adds nothing
        {3, 2, 100, 50, 50},          // capped
        {-40, 1, 2, 99, 1},           // below 1
        {1, 2000000000, 9, 99, 99},   // a product past 32 bits is capped, not wrapped
    };
    for (const Case& c : cases) {
        record_->parameters[4] = c.p5;
        record_->parameters[5] = c.p6;
        petLevelCap_ = c.cap;
        world().ClearCalls();
        ASSERT_EQ(Run(&MrvnEdge_DoSummonPetSkill, c.level), 1);
        // The fifth word of this call holds the pet level, and its first word holds the cast
        // level.
        const Words& call = world().Calls(acc::D2GAME_Off92ED0).last();
        EXPECT_EQ(call.at(4), static_cast<uint32_t>(c.expected)) << c.p5 << " " << c.p6 << " " << c.level;
        EXPECT_EQ(call.at(0), static_cast<uint32_t>(c.level));
    }
}

TEST_F(SummonSkills, ThePetIsSetUpInTheHostsOrderWithItsAuraStateLinkAndExpiry) {
    // Aura state 120 lies within the 300 state records made in SetUp. The later case uses 300,
    // which is past the last one.
    record_->auraState = 120;
    world().SetSkillCalc(kSkill, kLengthCalc, 250);
    // This caster value must reach D2GAME_OffEFE40 unchanged as its first word.
    caster_->summonSetupValue = 0x2A;
    ASSERT_EQ(Run(&MrvnEdge_DoSummonPetSkill, 4), 1);
    ASSERT_EQ(world().created().size(), 1u);
    Unit* pet = world().created().at(0).unit;
    EXPECT_EQ(D2COMMON_GetUnitStat(pet, kStatLevel, 0), 33);
    EXPECT_TRUE(world().HasState(pet, 120));
    // The caster is marked as having acted this frame.
    EXPECT_NE(caster_->flags & kUnitFlagActedThisFrame, 0u);
    // Filtered to these five routines, the recorded call order must match the listed sequence
    // exactly.
    const std::vector<std::string> order = world().callOrder(
        {"D2GAME_CreateSummon", "D2GAME_Off92ED0", "D2COMMON_LinkUnitToUnit", "D2GAME_Off232B0", "D2GAME_OffEFE40"});
    EXPECT_EQ(order, (std::vector<std::string>{"D2GAME_CreateSummon", "D2GAME_Off92ED0", "D2COMMON_LinkUnitToUnit",
                                               "D2GAME_Off232B0", "D2GAME_OffEFE40"}));
    EXPECT_EQ(world().Calls(acc::D2GAME_Off92ED0).last(),
              (Words{4, ToWord(pet), ToWord(world().game()), ToWord(caster_), 1, 0}));
    // The first word, 21, and the trailing 0 are fixed, while the game and the pet vary.
    EXPECT_EQ(world().Calls(acc::D2GAME_Off232B0).last(), (Words{21, ToWord(world().game()), ToWord(pet), 0}));
    EXPECT_EQ(world().Calls(acc::D2GAME_OffEFE40).last(), (Words{0x2A, ToWord(world().game()), ToWord(pet), 0}));
    EXPECT_EQ(world().UnitLog(pet).back(), "LinkUnitToUnit " + testing::World::Who(caster_));
    // The start one frame batch later and the expiry after the aura length.
    std::vector<std::pair<int16_t, int32_t>> events;
    // The kinds and frames of the pet's events are collected and then sorted, so that the order of
    // the event list does not matter. With a length of 250, kind 2 is due at 1020 and kind 7 at
    // 1250.
    for (TimedEvent* e = pet->timedEvents; e != nullptr; e = e->next) events.emplace_back(e->kind, e->frame);
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (std::vector<std::pair<int16_t, int32_t>>{{2, kFrame + 20}, {7, kFrame + 250}}));

    // Without a length there is no expiry; an aura state that is not one of the host's is not set.
    world().ClearCalls();
    // With the aura length at 0, D2GAME_Off232B0 is not called. State 300 is beyond the 300 state
    // records (ids 0 to 299), so it is not set.
    world().SetSkillCalc(kSkill, kLengthCalc, 0);
    record_->auraState = 300;
    ASSERT_EQ(Run(&MrvnEdge_DoSummonPetSkill, 4), 1);
    Unit* second = world().created().back().unit;
    EXPECT_TRUE(world().Calls(acc::D2GAME_Off232B0).calls().empty());
    EXPECT_FALSE(world().HasState(second, 300));
}

// A timed pet ends on the host's timed-event path: its event comes due after
// the aura length and the host dismisses the pet from its player owner's
// list; an owner gone meanwhile (its record reused) or one that is no player
// keeps no list, and the pet is left to the host.
TEST_F(SummonSkills, ATimedPetIsDismissedFromItsOwnersListWhenItsTimeIsUp) {
    world().SetSkillCalc(kSkill, kLengthCalc, 250);
    // The dismissal routine does nothing; dismiss records its calls so each case can check them.
    auto& dismiss = MRVN_STAND_IN(world(), D2GAME_Off97B50, [](GameInstance*, Unit*, int32_t, int32_t) {});
    struct Case {
        const char* what;
        bool player, gone, dismissed;
    };
    const Case cases[] = {
        {"a monster's pet (the fixture's caster)", false, false, false},
        {"a player's pet", true, false, true},
        {"the pet of a player who left", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.player) {
            // The new player takes the monster caster's place, position and level. Each player
            // case adds a fresh player.
            caster_ = world().AddPlayer("Alice");
            world().Place(caster_, room_, 1050, 1060);
            world().SetBaseStat(caster_, kStatLevel, 33);
        }
        ASSERT_EQ(Run(&MrvnEdge_DoSummonPetSkill, 4), 1);
        Unit* pet = world().created().back().unit;
        dismiss.clear();
        // At frame 1249 the pet's event is not yet due, so none runs.
        EXPECT_EQ(world().RunDueCallbackEvents(pet, kFrame + 249), 0) << "not before its time";
        if (c.gone) {
            world().TakeOutOfGame(caster_);
            // The departed owner's memory is overwritten with a fill byte except for its type, so
            // it still reads as a player but has no pet list left. No dismissal is then expected.
            std::memset(static_cast<void*>(caster_), 0xA5, kUnitSize);
            caster_->type = kUnitPlayer;
        }
        // At frame 1250, which is 1000 + 250, exactly one event comes due.
        EXPECT_EQ(world().RunDueCallbackEvents(pet, kFrame + 250), 1);
        if (c.dismissed)
            EXPECT_EQ(
                dismiss.calls(),
                (std::vector<Words>{{ToWord(world().game()), ToWord(caster_), static_cast<uint32_t>(pet->unitId), 1}}));
        else
            EXPECT_TRUE(dismiss.calls().empty());
    }
}

// ---- 114: around the target point -------------------------------------------------------------

TEST_F(SummonSkills, MultiSummonPositionsComeFromFreshDrawsPerCoordinate) {
    // Five summons are made. Calc 2 at -4 checks that the summon level is still raised to 1.
    world().SetSkillCalc(kSkill, kCalc3, 5);
    world().SetSkillCalc(kSkill, kCalc2, -4);
    SeedRandom(99);
    std::vector<std::pair<int32_t, int32_t>> expected;
    const int32_t tx = targetX_, ty = targetY_;
    // The first summon keeps the target x and sits one to four below the target y, using one draw.
    expected.emplace_back(tx, ty - NextRandom() % 4 - 1);
    {
        // The second summon moves right and down by one to four each. Its x draw comes before its
        // y draw.
        const int32_t a = NextRandom() % 4, b = NextRandom() % 4;
        expected.emplace_back(tx + a + 1, ty + b + 1);
    }
    {
        // The third summon moves left by one to four and down by one to four.
        const int32_t a = NextRandom() % 4, b = NextRandom() % 4;
        expected.emplace_back(tx - a - 1, ty + b + 1);
    }
    for (int i = 3; i < 5; ++i) {
        // From the fourth summon on, each coordinate is offset by a draw mod 8 minus 4, a spread
        // of -4 to 3 around the target.
        const int32_t a = NextRandom() % 8, b = NextRandom() % 8;
        expected.emplace_back(tx + a - 4, ty + b - 4);
    }
    // The seed is reset so the cast draws the same sequence that built the expected positions.
    SeedRandom(99);
    ASSERT_EQ(Run(&MrvnEdge_DoMultiSummonSkill), 1);
    std::vector<std::pair<int32_t, int32_t>> asked;
    for (const SummonRecord& r : world().summonRequests()) asked.emplace_back(r.x, r.y);
    EXPECT_EQ(asked, expected);
    // Each summon: flag 4 cleared, stat 74 at 0, level at least 1, enrolled with the skill.
    ASSERT_EQ(world().created().size(), 5u);
    for (const testing::Creation& made : world().created()) {
        EXPECT_EQ(made.unit->flags & 0x4u, 0u);
        const auto& sets = world().Calls(acc::D2COMMON_SetUnitStat).calls();
        // Each summon must get a D2COMMON_SetUnitStat call with the words (unit, 74, 0, 0).
        EXPECT_NE(std::find(sets.begin(), sets.end(), Words{ToWord(made.unit), 74, 0, 0}), sets.end());
    }
    const auto& levels = world().Calls(acc::D2GAME_SetSummonLevel).calls();
    ASSERT_EQ(levels.size(), 5u);
    for (size_t i = 0; i < levels.size(); ++i) {
        // The last word is 1 because calc 2 at -4 is raised to the minimum level of 1.
        EXPECT_EQ(levels[i], (Words{ToWord(caster_), 0, ToWord(world().game()), ToWord(world().created()[i].unit), 1}));
        EXPECT_EQ(world().Calls(acc::D2GAME_Off4F970).calls()[i],
                  (Words{ToWord(world().game()), ToWord(caster_), ToWord(world().created()[i].unit), kSkill, 3, 0}));
    }
}

TEST_F(SummonSkills, MultiSummonEdges) {
    struct Case {
        const char* what;
        int32_t count;
        int32_t summonsMade;   // -1: no limit
        int32_t ownerId;       // of the monster caster's AI record
        int32_t result;
        size_t requests, made;
    };
    const Case cases[] = {
        {"calc 3 at 0", 0, -1, 0, 1, 0, 0},
        {"calc 3 below 0", -2, -1, 0, 1, 0, 0},
        {"the third creation fails", 4, 2, 0, 0, 3, 2},
        {"a caster owned by another", 3, -1, 5, 0, 0, 0},
    };
    for (const Case& c : cases) {
        world().ClearCalls();
        world().SetSkillCalc(kSkill, kCalc3, c.count);
        // With two creations allowed, the third request fails. The cast answers 0 after three
        // requests and two summons.
        if (c.summonsMade >= 0) world().LimitSummons(c.summonsMade);
        // A monster caster whose AI record names an owner id of 5 is refused before any request.
        // The other cases reset the id to 0.
        MonsterDataOf(caster_)->aiControl->ownerId = c.ownerId;
        EXPECT_EQ(Run(&MrvnEdge_DoMultiSummonSkill), c.result) << c.what;
        EXPECT_EQ(world().summonRequests().size(), c.requests) << c.what;
        EXPECT_EQ(world().created().size(), c.made) << c.what;
        // The summons already made stay, each set up and enrolled.
        EXPECT_EQ(world().Calls(acc::D2GAME_Off4F970).calls().size(), c.made) << c.what;
        // Summons made before a failure are neither removed nor left without their setup.
        EXPECT_TRUE(world().removed().empty()) << c.what;
        // The limit is lifted so the next case is not cut short.
        world().LimitSummons(1000);
    }
}

// ---- 115 and 119 --------------------------------------------------------------------------

TEST_F(SummonSkills, AtTheCasterAndTargetedSummonsDifferInStateLevelAndSetup) {
    // Calc 2 at 12 becomes the at-caster summon's level stat directly, without any
    // D2GAME_SetSummonLevel call.
    world().SetSkillCalc(kSkill, kCalc2, 12);
    ASSERT_EQ(Run(&MrvnEdge_DoSummonAtCasterSkill), 1);
    Unit* at = world().created().back().unit;
    EXPECT_TRUE(world().HasState(at, 150));
    EXPECT_EQ(D2COMMON_GetUnitStat(at, kStatLevel, 0), 12);
    EXPECT_TRUE(world().Calls(acc::D2GAME_SetSummonLevel).calls().empty());

    struct Case {
        uint8_t petType;
        bool target;
        int32_t result;
        std::vector<std::string> order;
    };
    // Pet type 4 gets a D2GAME_OffEFE40 call between creation and the level call, and pet type 13
    // does not. Without a target point, entry 119 answers 0 and calls none of the four routines.
    const Case cases[] = {
        {4, true, 1, {"D2GAME_CreateSummon", "D2GAME_OffEFE40", "D2GAME_SetSummonLevel", "D2GAME_Off4F970"}},
        {13, true, 1, {"D2GAME_CreateSummon", "D2GAME_SetSummonLevel", "D2GAME_Off4F970"}},
        {4, false, 0, {}},   // a target point is needed though not used
    };
    for (const Case& c : cases) {
        world().ClearCalls();
        record_->petType = c.petType;
        hasTarget_ = c.target;
        EXPECT_EQ(Run(&MrvnEdge_DoTargetedSummonSkill), c.result) << int(c.petType);
        EXPECT_EQ(
            world().callOrder({"D2GAME_CreateSummon", "D2GAME_OffEFE40", "D2GAME_SetSummonLevel", "D2GAME_Off4F970"}),
            c.order)
            << int(c.petType);
    }
    // Calc 2 at -3 must still give a summon level of 1.
    world().SetSkillCalc(kSkill, kCalc2, -3);
    hasTarget_ = true;
    world().ClearCalls();
    ASSERT_EQ(Run(&MrvnEdge_DoTargetedSummonSkill), 1);
    EXPECT_EQ(world().Calls(acc::D2GAME_SetSummonLevel).last().at(4), 1u) << "at least 1";
}

// ---- 161: the level's spawn table -------------------------------------------------------------

class LevelSpawn : public SummonSkills {
protected:
    void SetUp() override {
        SummonSkills::SetUp();
        LevelRecord* level = GetLevelRecord(kLevel);
        // Filling every normal slot with class 50 makes each class draw from the table give class
        // 50.
        for (int i = 0; i < kLevelMonsterSlots; ++i) level->monstersNormal[i] = kSpawnClass;
    }
    // The positions the cast should use for `count` monsters after SeedRandom(seed).
    std::vector<std::pair<int32_t, int32_t>> Expected(uint32_t seed, int32_t count) {
        // The first monster stands at the target point. The second is at (+2, +2) from it and the
        // third at (-2, +2) from the second. From the fourth on, each steps by a draw mod 2 minus
        // 2, which is -2 or -1 on each axis. Every monster also uses one draw for its class, which
        // is drawn first.
        SeedRandom(seed);
        std::vector<std::pair<int32_t, int32_t>> at;
        int32_t x = targetX_, y = targetY_;
        for (int32_t i = 0; i < count; ++i) {
            NextRandom();   // the class drawn from the table
            if (i == 1) x += 2, y += 2;
            if (i == 2) x -= 2, y += 2;
            if (i >= 3) {
                const int32_t dx = NextRandom() % 2 - 2;
                const int32_t dy = NextRandom() % 2 - 2;
                x += dx, y += dy;
            }
            at.emplace_back(x, y);
        }
        // The seed is reset so the cast replays the same draws.
        SeedRandom(seed);
        return at;
    }
};

TEST_F(LevelSpawn, PositionsWalkOutFromTheTargetWithTheDrift) {
    world().SetSkillCalc(kSkill, kCalc1, 5);
    const auto expected = Expected(5, 5);
    // The first three positions involve no drift draws, so the third is always (1100, 1124).
    EXPECT_EQ(expected.at(2), std::make_pair(targetX_, targetY_ + 4));
    ASSERT_EQ(Run(&MrvnEdge_DoLevelSpawnSkill), 1);
    std::vector<std::pair<int32_t, int32_t>> spawned;
    for (const Words& call : world().Calls(acc::D2GAME_SpawnMonster).calls()) {
        EXPECT_EQ(call.at(0), static_cast<uint32_t>(kSpawnClass));
        EXPECT_EQ(call.at(1), ToWord(room_));
        // The sixth word of each spawn call is checked against the record's summon mode of 1.
        EXPECT_EQ(call.at(5), 1u) << "the summon mode";
        spawned.emplace_back(static_cast<int32_t>(call.at(3)), static_cast<int32_t>(call.at(4)));
    }
    EXPECT_EQ(spawned, expected);
    // Owned by the caster's id with owner type 0; each marked for expiry on the caster after 400 frames.
    size_t monsters = 0;
    for (const testing::Creation& made : world().created()) {
        if (made.routine != "SpawnMonster") continue;
        ++monsters;
        EXPECT_EQ(made.unit->ownerType, 0);
        EXPECT_EQ(made.unit->ownerId, caster_->unitId);
    }
    EXPECT_EQ(monsters, 5u);
    int expiries = 0;
    // Each of the five monsters must leave one kind-7 event on the caster, due at frame 1400 and
    // calling the expiry-mark callback.
    for (TimedEvent* e = caster_->timedEvents; e != nullptr; e = e->next)
        if (e->kind == 7 && e->frame == static_cast<int32_t>(kFrame + 400) &&
            e->callback == reinterpret_cast<TimedEventCallback*>(&MrvnEdge_SummonExpiryMarkCallback))
            ++expiries;
    EXPECT_EQ(expiries, 5);
    // Then a ring of eight at the target point with missile A's level value.
    EXPECT_EQ(world().Calls(acc::D2COMMON_GetMissileLevelValue).last(), (Words{7, 3}));
    EXPECT_GE(world().Calls(acc::D2GAME_CreateMissile).calls().size(), 8u);
    EXPECT_NE(caster_->flags & kUnitFlagActedThisFrame, 0u);
}

TEST_F(LevelSpawn, TheLevel8CounterRisesOncePerMonsterAndIsSkippedWithoutItsRecord) {
    struct Case {
        const char* what;
        int32_t level;
        bool region;
        std::vector<bool> spawns;
        int32_t result, counter;
    };
    const Case cases[] = {
        {"level 8, three spawned", 8, true, {}, 1, 3},
        {"level 8, the second spawn fails", 8, true, {true, false}, 0, 1},
        {"level 8 without the record", 8, false, {}, 1, -1},
        {"another level", kLevel, true, {}, 1, 0},
    };
    for (const Case& c : cases) {
        world().ClearCalls();
        // Each case adds its level and a room at (3000, 3000). The target and the caster are
        // placed in that room, so the spawns land in it.
        world().AddLevel(c.level, 0);
        Room* room = world().AddRoom(c.level, 3000, 3000, 100, 100);
        LevelRecord* level = GetLevelRecord(c.level);
        for (int i = 0; i < kLevelMonsterSlots; ++i) level->monstersNormal[i] = kSpawnClass;
        targetX_ = 3050, targetY_ = 3050;
        world().Place(caster_, room, 3040, 3040);
        // Region 8 is cleared first, so the case without it keeps none. The other cases get the
        // record through MonsterRegionOf.
        world().game()->monsterRegions[8] = nullptr;
        MonsterRegion* region = c.region ? world().MonsterRegionOf(8) : nullptr;
        world().MonsterRegionOf(kLevel)->skillSpawnCount = 0;
        world().SetSkillCalc(kSkill, kCalc1, 3);
        // A script of {true, false} lets the first spawn succeed and fails the second. The cast
        // then answers 0 with the counter at 1. An empty script lets every spawn succeed.
        world().ScriptSpawns(c.spawns);
        EXPECT_EQ(Run(&MrvnEdge_DoLevelSpawnSkill), c.result) << c.what;
        if (c.region) {
            EXPECT_EQ(region->skillSpawnCount, c.counter) << c.what;
        } else {
            // Without the region-8 record, all three spawns still happen and the cast answers 1.
            EXPECT_EQ(world().game()->monsterRegions[8], nullptr) << c.what;
            EXPECT_EQ(world().Calls(acc::D2GAME_SpawnMonster).calls().size(), 3u) << c.what << ": the spawns stand";
        }
        world().ScriptSpawns({});
    }
}

// ---- 177: waves by life ------------------------------------------------------------------------

class LifeWave : public SummonSkills {
protected:
    void SetUp() override {
        SummonSkills::SetUp();
        world().AddLevel(9, 0);
        // The anchor's room and a neighbour that shares the attempts' square.
        anchor_ = world().AddRoom(9, 15100, 6520, 30, 60);
        east_ = world().AddRoom(9, 15130, 6520, 30, 60);
        world().Link(anchor_, east_);
        world().Link(east_, anchor_);
        world().Place(caster_, anchor_, 15110, 6530);
        // The three waves begin below 50, 30 and 10 percent life respectively, as the cases show:
        // 50 makes nothing, 49 starts the first wave, 29 adds the second and 9 adds the third.
        record_->parameters[3] = 50;
        record_->parameters[4] = 30;
        record_->parameters[5] = 10;
        // The first wave spawns class 400 and the second 401. The third wave is expected to spawn
        // classes from 402 to 405.
        record_->summonClass = 400;
    }
    void Life(int32_t percent) {
        // Setting stat 7 to 100 and stat 6 to the given value makes each case's life value read as
        // a percentage.
        world().SetBaseStat(caster_, 7, 100);
        world().SetBaseStat(caster_, 6, percent);
    }
    std::vector<uint32_t> SpawnedClasses() {
        std::vector<uint32_t> classes;
        for (const Words& call : world().Calls(acc::D2GAME_SpawnMonster).calls()) classes.push_back(call.at(0));
        return classes;
    }
    Room* anchor_ = nullptr;
    Room* east_ = nullptr;
};

TEST_F(LifeWave, TheWavesFollowTheLifeThresholds) {
    // The calcs set the wave sizes: two monsters in the first wave, one in the second and three in
    // the third.
    world().SetSkillCalc(kSkill, kCalc1, 2);
    world().SetSkillCalc(kSkill, kCalc2, 1);
    world().SetSkillCalc(kSkill, kCalc3, 3);
    struct Case {
        int32_t life;
        size_t first, second, third;
    };
    const Case cases[] = {
        {100, 0, 0, 0}, {50, 0, 0, 0}, {49, 2, 0, 0}, {29, 2, 1, 0}, {9, 2, 1, 3},
    };
    for (const Case& c : cases) {
        world().ClearCalls();
        Life(c.life);
        EXPECT_EQ(Run(&MrvnEdge_DoLifeWaveSummonSkill), 1) << c.life;
        size_t first = 0, second = 0, third = 0;
        for (uint32_t monsterClass : SpawnedClasses()) {
            if (monsterClass == 400) ++first;
            if (monsterClass == 401) ++second;
            if (monsterClass >= 402 && monsterClass <= 405) ++third;
        }
        EXPECT_EQ(std::vector<size_t>({first, second, third}), std::vector<size_t>({c.first, c.second, c.third}))
            << c.life;
        // Each monster spawned gets one D2GAME_OffE0460 call, whose second word is the 77 the
        // scripted routine returns.
        for (const Words& call : world().Calls(acc::D2GAME_OffE0460).calls()) EXPECT_EQ(call.at(1), 77u);
        EXPECT_EQ(world().Calls(acc::D2GAME_OffE0460).calls().size(), c.first + c.second + c.third) << c.life;
    }
}

TEST_F(LifeWave, FortyFailuresEndAWaveAndEachSearchStartsFromTheRoomFoundBefore) {
    world().SetSkillCalc(kSkill, kCalc1, 3);
    world().SetSkillCalc(kSkill, kCalc2, 1);
    struct Case {
        const char* what;
        int32_t life;
        std::vector<bool> script;
        size_t asked;
        std::vector<uint32_t> made;
    };
    // The script holds 39 failures, one success and one more failure. The first wave therefore
    // asks 41 times, makes one monster and ends on its 40th failure. Once the script runs out, the
    // spawns succeed, so a second wave that counts its failures from zero makes its monster on its
    // first attempt, for 42 asks in total.
    std::vector<bool> firstThenFail(39, false);
    firstThenFail.push_back(true);
    firstThenFail.push_back(false);
    const Case cases[] = {
        {"39 failures, a monster, the 40th failure ends the wave", 40, firstThenFail, 41, {400}},
        // The second wave counts its own failures: it still makes its monster.
        {"the next wave starts its count anew", 20, firstThenFail, 42, {400, 401}},
        {"nothing made", 40, std::vector<bool>(100, false), 40, {}},
    };
    for (const Case& c : cases) {
        world().ClearCalls();
        Life(c.life);
        world().ScriptSpawns(c.script);
        EXPECT_EQ(Run(&MrvnEdge_DoLifeWaveSummonSkill), 1) << c.what;
        EXPECT_EQ(world().Calls(acc::D2GAME_SpawnMonster).calls().size(), c.asked) << c.what;
        std::vector<uint32_t> made;
        for (const testing::Creation& m : world().created()) made.push_back(static_cast<uint32_t>(m.unit->classId));
        EXPECT_EQ(made, c.made) << c.what;
        world().ScriptSpawns({});
    }

    // The room look-ups: the anchor from the caster's room, then each
    // attempt's (the first after the previous spawn) from the room the
    // previous attempt found; the free-spot search in between asks too.
    const auto& lookups = world().Calls(acc::D2GAME_FindRoomAt).calls();
    ASSERT_FALSE(lookups.empty());
    // The anchor look-up is made from the caster's room at (15129, 6548). The attempts' square
    // spans from 25 below to 24 above that point on each axis, which are the bounds checked
    // further on.
    EXPECT_EQ(lookups.at(0), (Words{ToWord(anchor_), 15129, 6548}));
    uint32_t previous = ToWord(anchor_);
    size_t next = 0, attempts = 0;
    bool attemptNext = false, sawEast = false;
    for (const std::string& name : world().callOrder({"D2GAME_FindRoomAt", "D2GAME_SpawnMonster"})) {
        if (name == "D2GAME_SpawnMonster") {
            attemptNext = true;
            continue;
        }
        const Words& at = lookups.at(next++);
        // The first recorded look-up is the anchor's. The look-up that follows it, or that follows
        // any spawn, is an attempt; the look-ups in between come from the free-spot search and are
        // skipped.
        if (next == 1) {
            attemptNext = true;   // after the anchor's
            continue;
        }
        if (!attemptNext) continue;
        attemptNext = false;
        ++attempts;
        EXPECT_EQ(at.at(0), previous) << attempts;
        const int32_t x = static_cast<int32_t>(at.at(1)), y = static_cast<int32_t>(at.at(2));
        EXPECT_TRUE(x >= 15104 && x < 15154 && y >= 6523 && y < 6573) << x << ", " << y;
        // An attempt whose x is 15130 or more falls in the east room, which the next attempt must
        // then start from.
        previous = ToWord(x >= 15130 ? east_ : anchor_);
        sawEast |= x >= 15130;
    }
    // Look-ups are cleared before each case, so only the last case is counted here: forty failed
    // attempts.
    EXPECT_EQ(attempts, 40u);
    EXPECT_TRUE(sawEast) << "the draws must reach the second room for the chain to show";
}

// ---- 179: boss phases ----------------------------------------------------------------------------

class BossPhase : public LifeWave {
protected:
    void SetUp() override {
        LifeWave::SetUp();
        // The caster is moved into the fixture's first room, so the boss spawns land in a room the
        // world models.
        world().game()->mapType = 43;
        world().Place(caster_, room_, 1100, 1100);
    }
    // The phase is read from stat 447.
    void Phase(int32_t phase) { world().SetBaseStat(caster_, 447, phase); }
};

TEST_F(BossPhase, PhaseEdges) {
    struct Case {
        const char* what;
        int32_t mapType, phase, life;
        int32_t result;
        size_t spawns;
        uint32_t monsterClass;
    };
    // Phase 30 spawns class 937: 10 monsters at 30 percent life or less, 8 up to 50, 6 up to 70
    // and 4 above that. Phase 32 spawns a single 939. Phases 29 and 34, or any map type other than
    // 43, answer 0.
    const Case cases[] = {
        {"outside map type 43", 42, 30, 50, 0, 0, 0},
        {"phase 30 at 30%", 43, 30, 30, 1, 10, 937},
        {"phase 30 at 31%", 43, 30, 31, 1, 8, 937},
        {"phase 30 at 50%", 43, 30, 50, 1, 8, 937},
        {"phase 30 at 51%", 43, 30, 51, 1, 6, 937},
        {"phase 30 at 70%", 43, 30, 70, 1, 6, 937},
        {"phase 30 at 71%", 43, 30, 71, 1, 4, 937},
        {"phase 32", 43, 32, 50, 1, 1, 939},
        {"phase 29", 43, 29, 50, 0, 0, 0},
        {"phase 34", 43, 34, 50, 0, 0, 0},
    };
    for (const Case& c : cases) {
        world().ClearCalls();
        world().game()->mapType = c.mapType;
        Phase(c.phase);
        Life(c.life);
        EXPECT_EQ(Run(&MrvnEdge_DoBossPhaseSkill), c.result) << c.what;
        EXPECT_EQ(SpawnedClasses(), std::vector<uint32_t>(c.spawns, c.monsterClass)) << c.what;
        EXPECT_EQ(world().Calls(acc::D2GAME_OffE0460).calls().size(), c.spawns) << c.what;
    }
}

TEST_F(BossPhase, AttemptLimits) {
    struct Case {
        const char* what;
        int32_t phase, life;
        std::vector<bool> script;
        std::vector<uint32_t> classesAsked;   // every spawn asked, in order
        size_t made;
    };
    // Builds a success script from runs of (count, outcome); for example {{30, false}, {1, true}}
    // gives 30 failures followed by one success.
    auto Script = [](std::initializer_list<std::pair<size_t, bool>> runs) {
        std::vector<bool> script;
        for (const auto& [n, made] : runs) script.insert(script.end(), n, made);
        return script;
    };
    auto times = [](size_t n, uint32_t c) { return std::vector<uint32_t>(n, c); };
    auto join = [](std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        {"phase 30 ends after 40 failures", 30, 80, std::vector<bool>(100, false), times(40, 937), 0},
        {"phase 32 ends after 20 failures", 32, 80, std::vector<bool>(100, false), times(20, 939), 0},
        {"phase 32 stops at its first monster", 32, 80, std::vector<bool>(19, false), times(20, 939), 1},
        // 1106 fails 30 times then spawns; 969 then has 10 failures left.
        {"phase 33 counts its failures together", 33, 80, Script({{30, false}, {1, true}, {20, false}}),
         join(times(31, 1106), times(10, 969)), 1},
        {"phase 33's whole list", 33, 20, {}, {1106, 969, 968, 1107, 969, 1106}, 6},
        {"phase 33 at 40%", 33, 40, {}, {1106, 969, 968, 1107, 968}, 5},
        {"phase 33 at 60%", 33, 60, {}, {1106, 969, 968, 969}, 4},
    };
    for (const Case& c : cases) {
        world().ClearCalls();
        Phase(c.phase);
        Life(c.life);
        world().ScriptSpawns(c.script);
        EXPECT_EQ(Run(&MrvnEdge_DoBossPhaseSkill), 1) << c.what;
        EXPECT_EQ(SpawnedClasses(), c.classesAsked) << c.what;
        EXPECT_EQ(world().created().size(), c.made) << c.what;
        world().ScriptSpawns({});
    }
    // Phase 33's monsters start after 15 frames.
    world().ClearCalls();
    Phase(33);
    Life(80);
    ASSERT_EQ(Run(&MrvnEdge_DoBossPhaseSkill), 1);
    for (const testing::Creation& made : world().created()) {
        ASSERT_NE(made.unit->timedEvents, nullptr);
        EXPECT_EQ(made.unit->timedEvents->kind, 2);
        // Each of phase 33's monsters gets a kind-2 event due 15 frames after the cast.
        EXPECT_EQ(made.unit->timedEvents->frame, static_cast<int32_t>(kFrame + 15));
    }
}

TEST_F(BossPhase, Phase31SpawnsAroundTheSafePointInOrderWhateverTheSpawnsGive) {
    world().game()->specialAreaStage = 0xFF;   // the last safe point
    // The room is only added to the world. The test takes the point itself through GetSafePoint,
    // in the same way as the cast.
    Room* safe = world().AddRoom(kLevel, 20000, 5000, 300, 300);
    (void)safe;
    Phase(31);
    // With a mixed script, all four positions are still asked in order. Only the two successful
    // spawns get their D2GAME_OffE0460 call.
    world().ScriptSpawns({true, false, false, true});
    EXPECT_EQ(Run(&MrvnEdge_DoBossPhaseSkill), 1);
    int32_t x = 0, y = 0;
    GetSafePoint(world().game(), &x, &y);
    std::vector<std::pair<int32_t, int32_t>> asked;
    for (const Words& call : world().Calls(acc::D2GAME_SpawnMonster).calls()) {
        EXPECT_EQ(call.at(0), 938u);
        asked.emplace_back(static_cast<int32_t>(call.at(3)), static_cast<int32_t>(call.at(4)));
    }
    // The positions are 25 to the left, 25 above, 23 to the right and 25 below the safe point, in
    // that order.
    EXPECT_EQ(asked, (std::vector<std::pair<int32_t, int32_t>>{{x - 25, y}, {x, y - 25}, {x + 23, y}, {x, y + 25}}));
    EXPECT_EQ(world().Calls(acc::D2GAME_OffE0460).calls().size(), 2u);
}

// ---- 181: the stored summon ----------------------------------------------------------------------

TEST_F(SummonSkills, TheStoredSummonCountsUpToParameter1) {
    // Parameter 1 limits the number of summons, which is counted in the AI record's state1C. With
    // the limit at 2, the third cast is refused.
    record_->parameters[0] = 2;
    record_->summonOverlay = 33;
    UnitSkill* active = world().GiveSkill(caster_, kSkill, 1);
    world().SetActiveSkill(caster_, active);
    SetStoredTarget(active, 412, 1150);
    // These two routines answer 1160 and 9. Both numbers appear in the words expected from
    // D2GAME_OffEF650.
    MRVN_STAND_IN(world(), D2COMMON_Ord10179, [](UnitSkill*) { return 1160; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10631, [](UnitSkill*) { return 9; });
    MRVN_STAND_IN(world(), D2COMMON_Ord11073, [](Room*, int32_t, int32_t, int32_t, int32_t) {});
    MRVN_STAND_IN(world(), D2COMMON_Ord10689, [](Unit*, int32_t, int32_t) {});
    MRVN_STAND_IN(world(), D2GAME_OffE2240, [](Unit*, int32_t) {});
    MonsterAiControl* control = MonsterDataOf(caster_)->aiControl;
    control->state1C = 0;
    // One kind-1 and one kind-2 event are added. The cast must remove only the kind-1 event.
    world().AddTimedEvent(caster_, 1);
    world().AddTimedEvent(caster_, 2);

    EXPECT_EQ(Run(&MrvnEdge_DoStoredSummonSkill), 1);
    EXPECT_EQ(world().CountTimedEvents(caster_, 1), 0) << "its kind-1 events go first";
    EXPECT_EQ(world().CountTimedEvents(caster_, 2), 1);
    ASSERT_EQ(world().created().size(), 1u);
    Unit* monster = world().created().back().unit;
    EXPECT_EQ(world().Calls(acc::D2GAME_OffEF650).last(),
              (Words{412, 9, ToWord(world().game()), ToWord(room_), 1150, 1160, 1, 0}));
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord11073).last(), (Words{ToWord(room_), 1150, 1160, 1, 256}));
    // Both bits of the mask 0x4020000 must be set on the monster.
    EXPECT_EQ(monster->flags & 0x4020000u, 0x4020000u);
    // The record's overlay of 33 is passed with the new monster and 0.
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10689).last(), (Words{ToWord(monster), 33, 0}));
    EXPECT_EQ(control->state1C, 1);

    EXPECT_EQ(Run(&MrvnEdge_DoStoredSummonSkill), 1);
    EXPECT_EQ(control->state1C, 2);
    world().ClearCalls();
    EXPECT_EQ(Run(&MrvnEdge_DoStoredSummonSkill), 0) << "the count has reached parameter 1";
    EXPECT_TRUE(world().created().empty());

    // No overlay at 0x8000 and above; a zero stored coordinate refuses.
    control->state1C = 0;
    // 0x8000 stored in an int16 is negative, and an overlay at 0x8000 or above gets no
    // D2COMMON_Ord10689 call.
    record_->summonOverlay = static_cast<int16_t>(0x8000);
    EXPECT_EQ(Run(&MrvnEdge_DoStoredSummonSkill), 1);
    EXPECT_TRUE(world().Calls(acc::D2COMMON_Ord10689).calls().empty());
    // A stored y of 0 refuses the cast, and the count stays at 1.
    SetStoredTarget(active, 412, 0);
    EXPECT_EQ(Run(&MrvnEdge_DoStoredSummonSkill), 0);
    EXPECT_EQ(control->state1C, 1);
}

// ---- 57 and 104: host entries and routines behind a check ---------------------------------------------

TEST_F(SummonSkills, Entry57RunsTheHostsEntryOnlyForACasterWithPetLists) {
    // The host's entry answers 7, and the function must pass that value back unchanged.
    MRVN_STAND_IN(world(), D2GAME_SkillDoEntry57, [](GameInstance*, Unit*, int32_t, int32_t) { return 7; });
    Unit* withLists = world().AddPlayer("Alice");
    PlayerDataOf(withLists)->petLists = world().Allocate<PetListHead>(12 * kPetTypes);
    Unit* withoutLists = world().AddPlayer("Bob");
    PlayerDataOf(withoutLists)->petLists = nullptr;
    struct Case {
        const char* what;
        Unit* caster;
        int32_t result;
    };
    const Case cases[] = {{"pet lists", withLists, 7}, {"none", withoutLists, 0}, {"a monster", caster_, 0}};
    for (const Case& c : cases) {
        world().ClearCalls();
        // The function is called directly, not through its edge. Only the player whose pet lists
        // are set reaches the host entry; a player without lists and a monster caster both get 0
        // with no host call.
        EXPECT_EQ(DoPetLimitedEntry57Skill(world().game(), c.caster, kSkill, 4), c.result) << c.what;
        const auto& calls = world().Calls(acc::D2GAME_SkillDoEntry57).calls();
        const std::vector<Words> expected =
            c.result == 0 ? std::vector<Words>{}
                          : std::vector<Words>{{ToWord(world().game()), ToWord(c.caster), kSkill, 4}};
        EXPECT_EQ(calls, expected) << c.what;
    }
}

TEST_F(SummonSkills, Entry104SpawnsOnAPathTargetOutsideTown) {
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffEFB80,
                          [](Unit*, int32_t, GameInstance*, Room*, int32_t, int32_t, int32_t) { return 0; });
    // Level 1 is made a town, so a target standing in it must be refused.
    world().AddLevel(1, 0, /*town*/ true);
    Room* town = world().AddRoom(1, 5000, 5000);
    Unit* inField = world().AddMonster(9);
    world().Place(inField, room_, 1100, 1100);
    Unit* inTown = world().AddMonster(9);
    world().Place(inTown, town, 5010, 5010);
    Unit* nowhere = world().AddMonster(9);
    struct Case {
        const char* what;
        Unit* target;
        int32_t result;
    };
    const Case cases[] = {
        {"no target", nullptr, 0},      {"the caster itself", caster_, 0}, {"in town", inTown, 0},
        {"without a room", nowhere, 0}, {"in the field", inField, 1},
    };
    for (const Case& c : cases) {
        world().ClearCalls();
        pathTarget_ = c.target;
        EXPECT_EQ(Run(&MrvnEdge_DoTargetSpawnSkill), c.result) << c.what;
        // Each case, refused or not, must begin by refreshing the caster's path target.
        EXPECT_EQ(world().Orders(caster_).front(), "RefreshPathTarget") << c.what;
        const auto& spawns = world().Calls(acc::D2GAME_OffEFB80).calls();
        const std::vector<Words> expected =
            c.result == 0 ? std::vector<Words>{}
                          : std::vector<Words>{{ToWord(c.target), 321, ToWord(world().game()), ToWord(room_), 0, 0, 0}};
        EXPECT_EQ(spawns, expected) << c.what;
    }
}

// ---- 4: the carrier's item ------------------------------------------------------------------------

TEST_F(SummonSkills, TheCarriersItemIsDroppedBeforeItIsReleased) {
    UnitSkill* active = world().GiveSkill(caster_, kSkill, 1);
    world().SetActiveSkill(caster_, active);
    // D2GAME_Off96600 answers 1. D2GAME_Off107E0 and the dismissal routine only record their
    // calls.
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off96600, [](Unit*, int32_t) { return 1; });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off107E0, [](GameInstance*, Unit*, int32_t) { return 0; });
    MRVN_STAND_IN(world(), D2GAME_Off97B50, [](GameInstance*, Unit*, int32_t, int32_t) {});
    struct Case {
        const char* what;
        int32_t carrierClass;
        bool item;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"class 291 with an item", 291, true, {"D2GAME_Off107E0", "D2GAME_OffE990", "D2GAME_Off97B50"}},
        {"class 291 without an item", 291, false, {"D2GAME_Off97B50"}},
        {"another class", 290, true, {"D2GAME_Off97B50"}},
    };
    for (const Case& c : cases) {
        Unit* carrier = world().AddMonster(c.carrierClass);
        world().Place(carrier, room_, 1120, 1130);
        Unit* item = world().AddItem("gld ");
        if (c.item) world().PutInInventory(carrier, item);
        // Entry 4 finds its carrier by the stored target's x, which here is set to the carrier's
        // unit id.
        SetStoredTarget(active, carrier->unitId, 0);
        world().ClearCalls();
        EXPECT_EQ(Run(&MrvnEdge_DoReleaseItemSummonSkill), 1) << c.what;
        EXPECT_EQ(world().callOrder({"D2GAME_Off107E0", "D2GAME_OffE990", "D2GAME_Off97B50"}), c.order) << c.what;
        ASSERT_EQ(world().Calls(acc::D2GAME_Off97B50).calls().size(), 1u) << c.what;
        EXPECT_EQ(world().Calls(acc::D2GAME_Off97B50).last(),
                  (Words{ToWord(world().game()), ToWord(caster_), ToWord(carrier->unitId), 1}))
            << c.what;
        if (c.order.size() == 3) {
            // The item is passed with the game and 1.
            EXPECT_EQ(world().Calls(acc::D2GAME_Off107E0).last(), (Words{ToWord(world().game()), ToWord(item), 1}));
        }
    }
    // No free spot anywhere near: refused, the summon kept.
    Unit* carrier = world().AddMonster(291);
    world().Place(carrier, room_, 1120, 1130);
    world().PutInInventory(carrier, world().AddItem("gld "));
    SetStoredTarget(active, carrier->unitId, 0);
    // Collision over the whole 200 by 200 room leaves no free spot. The cast answers 0 and the
    // carrier is not dismissed.
    world().SetCollision(room_, 1000, 1000, 0xFFFF, 200, 200);
    world().ClearCalls();
    EXPECT_EQ(Run(&MrvnEdge_DoReleaseItemSummonSkill), 0);
    EXPECT_TRUE(world().Calls(acc::D2GAME_Off97B50).calls().empty());
}

// ---- 44: the unit walking from in front of the caster -----------------------------------------------

TEST_F(SummonSkills, TheWalkersTargetMovesTowardsAndPastThePathTarget) {
    Unit* someone = world().AddMonster(9);
    struct Case {
        const char* what;
        int32_t tx, ty;
        Unit* pathTarget;
        int32_t endX, endY;
    };
    // The caster stands at (1050, 1060).
    const Case cases[] = {
        {"far below right", 1100, 1120, nullptr, 1100, 1120},
        {"near below right: two steps on", 1052, 1062, nullptr, 1054, 1064},
        {"far up left: the signed sum counts it near", 1000, 1000, nullptr, 998, 998},
        {"far, with a path target: one step past", 1100, 1120, someone, 1101, 1121},
        {"near, with a path target: three steps past", 1052, 1062, someone, 1055, 1065},
    };
    for (const Case& c : cases) {
        world().ClearCalls();
        targetX_ = c.tx, targetY_ = c.ty;
        pathTarget_ = c.pathTarget;
        ASSERT_EQ(Run(&MrvnEdge_DoSummonInFrontSkill), 1) << c.what;
        const Words& made = world().Calls(acc::D2GAME_Off95D50).last();
        // A target coordinate strictly greater than the caster's gives +1 and any other gives -1,
        // so the unit is placed at (1051, 1061) when the target is below and to the right.
        EXPECT_EQ(made.at(2), static_cast<uint32_t>(1050 + (c.tx > 1050 ? 1 : -1))) << c.what;
        EXPECT_EQ(made.at(3), static_cast<uint32_t>(1060 + (c.ty > 1060 ? 1 : -1))) << c.what;
        const Words& walk = world().Calls(acc::D2GAME_Off21290).last();
        Unit* unit = FromHostWord<Unit>(walk.at(1));
        // The new unit's bit 0x8 must be clear. It also carries the caster's level of 33 and a
        // kind-2 event due at frame 1001.
        EXPECT_EQ(unit->flags & 0x8u, 0u) << c.what;
        EXPECT_EQ(D2COMMON_GetUnitStat(unit, kStatLevel, 0), 33) << c.what;
        ASSERT_NE(unit->timedEvents, nullptr);
        EXPECT_EQ(unit->timedEvents->kind, 2);
        EXPECT_EQ(unit->timedEvents->frame, static_cast<int32_t>(kFrame + 1));
        EXPECT_EQ(lastWalk_, (std::vector<int32_t>{0, 0, 0, static_cast<int32_t>(made.at(2)),
                                                   static_cast<int32_t>(made.at(3)), c.endX, c.endY}))
            << c.what;
    }
}

// ---- no allocation per cast ------------------------------------------------------------------------

TEST_F(LevelSpawn, ARunOfTheTwelveEntriesAllocatesNothing) {
    UnitSkill* active = world().GiveSkill(caster_, kSkill, 1);
    world().SetActiveSkill(caster_, active);
    Unit* carrier = world().AddMonster(291);
    world().Place(carrier, room_, 1120, 1130);
    world().PutInInventory(carrier, world().AddItem("gld "));
    Unit* target = world().AddMonster(9);
    world().Place(target, room_, 1150, 1150);
    pathTarget_ = target;
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off96600, [](Unit*, int32_t) { return 1; });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off107E0, [](GameInstance*, Unit*, int32_t) { return 0; });
    MRVN_STAND_IN(world(), D2GAME_Off97B50, [](GameInstance*, Unit*, int32_t, int32_t) {});
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffEFB80,
                          [](Unit*, int32_t, GameInstance*, Room*, int32_t, int32_t, int32_t) { return 0; });
    MRVN_STAND_IN(world(), D2GAME_SkillDoEntry57, [](GameInstance*, Unit*, int32_t, int32_t) { return 1; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10179, [](UnitSkill*) { return 1160; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10631, [](UnitSkill*) { return 9; });
    MRVN_STAND_IN(world(), D2COMMON_Ord11073, [](Room*, int32_t, int32_t, int32_t, int32_t) {});
    MRVN_STAND_IN(world(), D2COMMON_Ord10689, [](Unit*, int32_t, int32_t) {});
    MRVN_STAND_IN(world(), D2GAME_OffE2240, [](Unit*, int32_t) {});
    // Parameter 1 at 1000 keeps entry 181's count from reaching its limit over the two runs.
    // Thresholds of 101 put the caster's 50 percent life below all three of entry 177's waves.
    record_->parameters[0] = 1000;
    record_->parameters[3] = record_->parameters[4] = record_->parameters[5] = 101;
    world().SetSkillCalc(kSkill, kCalc1, 2);
    world().SetSkillCalc(kSkill, kCalc2, 2);
    world().SetSkillCalc(kSkill, kCalc3, 2);
    world().SetSkillCalc(kSkill, kLengthCalc, 30);
    // Map type 43 with stat 447 at 30 lets entry 179 spawn.
    world().game()->mapType = 43;
    world().SetBaseStat(caster_, 447, 30);
    world().SetBaseStat(caster_, 7, 100);
    world().SetBaseStat(caster_, 6, 50);
    // The life wave's anchor lies outside this world's rooms: it answers 0 after its look-up.
    auto castAll = [&] {
        int32_t acted = 0;
        for (const Built& built : kBuilt) {
            // Every entry except entry 4 reads the stored target as (412, 1150). Entry 4 reads its
            // x as the carrier's unit id.
            SetStoredTarget(active, built.index == 4 ? carrier->unitId : 412, 1150);
            acted += built.function(world().game(), caster_, kSkill, 3);
        }
        return acted;
    };
    const int32_t warmUp = castAll();   // thunks bind on their first call
    world().ClearCalls();
    int32_t acted = 0;
    {
        // Only the second run is counted, and it must allocate nothing.
        testing::AllocationScope scope;
        acted = castAll();
        EXPECT_EQ(scope.count(), 0u);
    }
    // Both runs must act on the same number of entries, so an allocation-free run cannot come from
    // entries quietly refusing. At least ten of the twelve entries must act.
    EXPECT_EQ(acted, warmUp);
    EXPECT_GE(acted, 10);
    EXPECT_FALSE(world().summonRequests().empty());
    EXPECT_FALSE(world().Calls(acc::D2GAME_SpawnMonster).calls().empty());
}

}   // namespace
}   // namespace mrvn
