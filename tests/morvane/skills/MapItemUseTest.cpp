// The map item (item-use entry 25): where and by whom it may be used, the
// special areas and level 185, the modifier tables from the map's stats,
// message 0x55, the opened levels' modifiers and map types, the event roll
// and the quantity of a normal map.
#include "morvane/binding/HostEdges.h"
#include "morvane/skills/MapItemUse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/core/Random.h"
#include "morvane/core/ids/ItemQualities.h"
#include "morvane/functions/Portals.h"
#include "morvane/rules/AreaModifiers.h"
#include "morvane/rules/ItemUseEntries.h"
#include "morvane/top/FunctionTableInstallers.h"
#include "simhost/SimHost.h"
#include "tests/morvane/functions/PlacementTestSupport.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/ScriptedDraws.h"

namespace mrvn {
namespace {

using testing::ToWord;
using testing::Words;

using testing::ScriptRand;

// The meeting point's town (109), the town of act 1, a player of level 90 in
// Hell with the map quest standing at the meeting point, and a magic map
// whose target level ordinal 10428 answers (with other bits above the low 16).
class MapItems : public testing::LevelWorldTest {
protected:
    // The base fixture's SetUp must run first, since world() and game_ come from it; everything
    // after builds the shared starting point that each test then varies: Hell (difficulty 2), a
    // level-90 user at the meeting point, and a magic map.
    void SetUp() override {
        LevelWorldTest::SetUp();
        // Only 600 cost records exist, so Stat() may index costs_ only below 600; a stat at or
        // above that has no map code at all, which the table test relies on with stat 650.
        costs_ = world().MakeItemStatCostRecords(600);
        game_->difficulty = 2;
        meeting_ = world().AddRoom(109, 5000, 5050, 150, 150);
        town_ = world().AddRoom(1, 200, 200, 100, 100);
        user_ = world().AddPlayer("Alice");
        // Base stat 12 is the character level the eligibility rule reads; the cases move it
        // between 1 and 90, and 80 is the lowest accepted for an ordinary target.
        world().SetBaseStat(user_, 12, 90);
        questRecord_ = world().Allocate(64);
        PlayerDataOf(user_)->questRecords[2] = questRecord_;
        world().Place(user_, meeting_, kMeetingPointX, kMeetingPointY);
        map_ = world().AddItem("mp01", 0, kItemQualityMagic);
        // The item record's bookKind is what reaches Ord10428 as its third argument, so 0x1234
        // lets a test see that the code under test passes the record's value on.
        world().ItemRecordAt(map_->classId)->bookKind = 0x1234;
        // The answer carries the target level in its low 16 bits and 0xBEEF above it, so the code
        // under test only gets the right level by masking; Use() sets target_ just before each
        // call.
        MRVN_STAND_IN(world(), D2COMMON_Ord10428,
                      [this](Unit*, Unit*, int32_t) -> uint32_t { return 0xBEEF0000u | target_; });
        // Quest 39, flag 0, on the user's record answers done only while questDone_ is set, so a
        // case can drop the quest without touching the record.
        MRVN_STAND_IN(world(), D2COMMON_GetQuestFlag, [this](void* record, int32_t quest, int32_t flag) -> int32_t {
            return record == questRecord_ && quest == 39 && flag == 0 && questDone_ ? 1 : 0;
        });
        // Stat updates succeed and are only recorded; the quantity test reads these recorded calls
        // to see which quantity went to the client.
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_SendUnitStatUpdate,
                              [](Unit*, int32_t, ClientRecord*, int32_t, int32_t, int32_t) -> uint32_t { return 0; });
        // Each level from 130 to 199 gets its monster region here, before any map applies level
        // modifiers to it, so tests can reset and read monsterLevelB for any of them.
        for (int32_t level = 130; level < 200; ++level) world().MonsterRegionOf(level);
        // The host's routines behind a player's move through the portal.
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off9E170, [](Unit*, int32_t, GameInstance*, int32_t) { return 1; });
        MRVN_STAND_IN(world(), D2GAME_Off78550,
                      [](GameInstance*, Unit*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { return 1; });
    }

    // A room of the level away from the others, with its preset 0 in it.
    Room* Target(int32_t level) {
        // Targets are cached per level so that repeated uses of one target reuse one room and one
        // preset instead of adding a second room for the level.
        if (targets_.count(level) != 0) return targets_[level];
        // Rooms step 300 apart and are 200 wide, so no two levels overlap; level 185, for example,
        // sits at x 75500 with its preset 0 at (75600, 20100).
        const int32_t x = 20000 + 300 * level;
        Room* room = world().AddRoom(level, x, 20000, 200, 200);
        world().SetPreset(level, 0, x + 100, 20100);
        return targets_[level] = room;
    }
    // Use() makes sure the target's room exists and points Ord10428 at it before the call; the use
    // point defaults to (0, 0) and the other arguments stay 0.
    int32_t Use(int32_t target, int32_t x = 0, int32_t y = 0) {
        Target(target);
        target_ = static_cast<uint32_t>(target);
        return UseMapItem(game_, user_, map_, 0, x, y, 0);
    }
    // The portal the map opened in the user's level (the host's unit creation), or null.
    Unit* OpenedPortal() {
        // The first object made by CreateUnit with the map's portal class counts, 60 unless a test
        // sets portalClass_; created() keeps every unit made so far.
        for (const auto& made : world().created())
            if (made.routine == "CreateUnit" && made.unit->type == kUnitObject &&
                made.unit->classId == (portalClass_ == 0 ? 60 : portalClass_))
                return made.unit;
        return nullptr;
    }
    // created() accumulates across uses, so callers compare this count with one taken before the
    // use.
    size_t PairedPortals() {
        size_t n = 0;
        for (const auto& made : world().created()) n += made.routine == "CreatePairedPortal";
        return n;
    }
    // The party walks through while the portal opens: the host's paired
    // portal is made at the target's preset 0 and the user stands there.
    void WalkThroughOnOpening() {
        // The paired portal goes to preset 0 of the target, (rectX + 100, 20100), and the user is
        // moved beside it to (rectX + 90, 20090), so afterwards the user stands in the target's
        // room.
        MRVN_STAND_IN(world(), D2GAME_OffA22E0, [this](GameInstance*, Unit* portal, int32_t target, int32_t) {
            Unit* paired = world().AddObject(portal->classId);
            Room* room = Target(target);
            world().Place(paired, room, room->rectX + 100, 20100);
            testing::World::Pair(portal, paired);
            world().Place(user_, room, room->rectX + 90, 20090);
            return paired;
        });
    }
    // The host makes the paired portal but links the map's portal to nothing:
    // the portal leads nowhere, so its operation moves nobody.
    void PairWithoutLink() {
        // Unlike WalkThroughOnOpening, the two portals are never paired and the user stays where
        // they were.
        MRVN_STAND_IN(world(), D2GAME_OffA22E0, [this](GameInstance*, Unit* portal, int32_t target, int32_t) {
            Unit* paired = world().AddObject(portal->classId);
            Room* room = Target(target);
            world().Place(paired, room, room->rectX + 100, 20100);
            return paired;
        });
    }
    // Only messages whose first byte is 0x55 count; an empty message is skipped before its first
    // byte is read.
    size_t StatsMessages() {
        size_t n = 0;
        for (const auto& sent : world().sent()) n += !sent.bytes.empty() && sent.bytes[0] == 0x55;
        return n;
    }
    // The stat's cost record gets the map code that decides which table the stat lands in, and the
    // map gets the stat with that value and parameter.
    void Stat(int32_t stat, int32_t code, int32_t value, int32_t parameter = 0) {
        costs_[stat].mapStatCode = code;
        world().SetBaseStat(map_, stat, value, parameter);
    }

    // costs_ points into the 600 records made in SetUp and is indexed by stat number.
    ItemStatCostRecord* costs_ = nullptr;
    Room* meeting_ = nullptr;
    Room* town_ = nullptr;
    Unit* user_ = nullptr;
    Unit* map_ = nullptr;
    void* questRecord_ = nullptr;
    uint32_t target_ = 0;
    bool questDone_ = true;
    int32_t portalClass_ = 0;
    std::map<int32_t, Room*> targets_;
};

// Each case changes one condition from the accepted first case, so a refusal points at that
// condition alone.
TEST_F(MapItems, EligibilityByMapTypeDifficultyLevelQuestStartAndTarget) {
    struct Case {
        const char* name;
        int32_t mapType;
        uint8_t difficulty;
        int32_t characterLevel;
        bool quest;
        bool fromTown1;
        int32_t target;
        bool accepted;
    };
    const Case cases[] = {
        {"Hell, level 90, quest, from 109", 0, 2, 90, true, false, 150, true},
        {"Nightmare", 0, 1, 90, true, false, 150, false},
        {"Normal", 0, 0, 90, true, false, 150, false},
        {"level 79", 0, 2, 79, true, false, 150, false},
        {"level 80", 0, 2, 80, true, false, 150, true},
        {"level 79 to the special-portal level 136", 0, 2, 79, true, false, 136, true},
        {"without the quest", 0, 2, 90, false, false, 150, false},
        {"from the town of act 1", 0, 2, 90, true, true, 150, false},
        {"town area 157 from level 1, Normal, level 1, no quest", 0, 0, 1, false, true, 157, true},
        {"town area 166 from level 1", 0, 2, 90, true, true, 166, true},
        {"town area 157 from 109", 0, 2, 90, true, false, 157, false},
        {"map type 40 to 150", 40, 2, 90, true, false, 150, false},
        {"map type 40 to 136", 40, 2, 90, true, false, 136, true},
        {"map type 40 to 185", 40, 2, 90, true, false, 185, true},
        {"a map already used: type 10", 10, 2, 90, true, false, 150, false},
        {"map type 41", 41, 2, 90, true, false, 150, false},
        {"map type -1", -1, 2, 90, true, false, 150, true},
        {"target 188", 0, 2, 90, true, false, 188, false},
        {"target 189", 0, 2, 90, true, false, 189, false},
        {"target 255", 0, 2, 90, true, false, 255, false},
        {"target 0", 0, 2, 90, true, false, 0, false},
        {"target beyond the level table", 0, 2, 90, true, false, 230, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The map type is reset each case because an accepted map leaves its type in the game, and
        // a map that drew no event even refuses the next one.
        game_->mapType = c.mapType;
        game_->difficulty = c.difficulty;
        world().SetBaseStat(user_, 12, c.characterLevel);
        questDone_ = c.quest;
        // The town-of-act-1 cases start from level 1; every other case starts at the meeting
        // point.
        if (c.fromTown1)
            world().Place(user_, town_, 250, 250);
        else
            world().Place(user_, meeting_, kMeetingPointX, kMeetingPointY);
        // The update code is cleared so that a refusal left by an earlier case cannot pass for
        // this one.
        user_->pendingUpdateCode = 0;
        world().ClearCalls();
        // The paired portal count is taken before the use because created() accumulates, so only
        // this case's portal is counted.
        const size_t pairedBefore = PairedPortals();

        const int32_t result = Use(c.target);
        EXPECT_EQ(result, c.accepted ? 1 : 0);
        EXPECT_EQ(PairedPortals() - pairedBefore, c.accepted ? 1u : 0u) << "a portal to the target";
        // A refused use leaves the refusal update code on the user; an accepted one is only
        // checked through its result and its portal.
        if (!c.accepted) {
            EXPECT_EQ(user_->pendingUpdateCode, kItemUseRefusedUpdate);
        }
    }
}

TEST_F(MapItems, RefusedWhileTheUserInteractsAndIgnoredWithoutARoom) {
    // While the user interacts, the use is refused with the refusal code, unlike the roomless case
    // below, which returns 0 and leaves no code.
    user_->interactFlag = 1;
    EXPECT_EQ(Use(150), 0);
    EXPECT_EQ(user_->pendingUpdateCode, kItemUseRefusedUpdate);
    user_->interactFlag = 0;

    // A player added without Place() has no room, so the use is ignored: no refusal code and no
    // portal.
    Unit* roomless = world().AddPlayer("Bob");
    EXPECT_EQ(UseMapItem(game_, roomless, map_, 0, 0, 0, 0), 0);
    EXPECT_EQ(roomless->pendingUpdateCode, 0);
    EXPECT_EQ(PairedPortals(), 0u);
}

TEST_F(MapItems, TheMapsPortalClassComesFromItsRecord) {
    // portalClass_ makes OpenedPortal look for class 333, the value placed in the record's
    // fieldFA, so finding the portal shows the class came from the record.
    portalClass_ = 333;
    world().ItemRecordAt(map_->classId)->fieldFA = 333;
    ASSERT_EQ(Use(150), 1);
    ASSERT_NE(OpenedPortal(), nullptr);
    EXPECT_EQ(ObjectDataOf(OpenedPortal())->targetLevel, 150);
    // One call with the user, the map and bookKind 0x1234; the level still comes out as 150
    // although the answer's high bits are 0xBEEF.
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10428).calls(),
              (std::vector<Words>{{ToWord(user_), ToWord(map_), 0x1234}}))
        << "asked with the record's +0xB0; the bits above the low 16 are not the level";
}

// ---- the special areas and level 185 ----------------------------------------------------

TEST_F(MapItems, SpecialAreasNeedTheUsePointWithinTheMeetingPointsRadius) {
    // A state value that must survive: a special-area use refused for distance changes nothing in
    // the game.
    game_->mapEventState = 0x11223344;
    for (int32_t target : {137, 161, 168}) {
        SCOPED_TRACE(target);
        // Offsets of (12, 0) and (0, 12), a squared distance of 144, are accepted in the tests
        // below, so these two offsets sit just past the accepted radius.
        EXPECT_EQ(Use(target, kMeetingPointX + 12, kMeetingPointY + 3), 0) << "144 + 9 is outside";
        EXPECT_EQ(Use(target, kMeetingPointX - 12, kMeetingPointY + 6), 0) << "144 + 36 is outside";
        EXPECT_EQ(Use(target, kMeetingPointX + 65536, kMeetingPointY), 0) << "far away, whatever 32 bits make of it";
    }
    // Distance refusals are silent: no refusal update, unlike the eligibility refusals.
    EXPECT_EQ(user_->pendingUpdateCode, 0) << "no refusal";
    EXPECT_EQ(PairedPortals(), 0u);
    EXPECT_EQ(game_->mapEventState, 0x11223344);
}

TEST_F(MapItems, NobodyGoingThroughClearsTheStateAndKeepsTheMap) {
    PairWithoutLink();
    for (int32_t target : {137, 161, 168}) {
        SCOPED_TRACE(target);
        // The state is set again each target because every use here clears it.
        game_->mapEventState = 0x11223344;
        // The portal's own operation moves nobody, and the user stays at the meeting point.
        EXPECT_EQ(Use(target, kMeetingPointX + 12, kMeetingPointY), 0);
        // Nobody went through, so the state and the map type are both left at 0, and the use
        // returns 0, meaning the map is kept.
        EXPECT_EQ(game_->mapEventState, 0);
        EXPECT_EQ(game_->mapType, 0);
    }
}

TEST_F(MapItems, ThePartyMovedIntoASpecialAreaSetsItsMapTypeAndClears) {
    struct Case {
        int32_t target;
        int32_t mapType;
        int32_t state;   // count 1 in the low byte, the map's bonus 3 above it, the stage bytes cleared
    };
    // Base stat 185 with value 3 is the map's bonus, which shows up as the 0x03 above the count
    // byte in the expected states.
    world().SetBaseStat(map_, 185, 3);
    // A second player of level 70 in the town is not gathered, so they neither block the use nor
    // join the count of 1.
    Unit* other = world().AddPlayer("Bob");
    world().SetBaseStat(other, 12, 70);
    world().Place(other, town_, 250, 250);   // not gathered
    WalkThroughOnOpening();
    for (const Case& c : {Case{137, 42, 0x0301}, Case{161, 43, 0x0301}, Case{168, 44, 0}}) {
        SCOPED_TRACE(c.target);
        game_->mapType = 0;
        game_->mapEventState = 0x11223344;
        world().Place(user_, meeting_, kMeetingPointX, kMeetingPointY);
        EXPECT_EQ(Use(c.target, kMeetingPointX, kMeetingPointY + 12), 1);
        EXPECT_EQ(game_->mapType, c.mapType);
        EXPECT_EQ(game_->mapEventState, c.state);
        // The last unit made is the special-area portal: class 587, not the record's fieldFA nor
        // 60.
        Unit* portal = world().created().back().unit;
        EXPECT_EQ(portal->classId, 587);
        EXPECT_EQ(ObjectDataOf(portal)->targetLevel, c.target);
    }
    EXPECT_EQ(StatsMessages(), 0u) << "the special areas send no map stats";
}

TEST_F(MapItems, Level185NeedsAGatheredPartyAndPlacesItsPillarsAndExit) {
    // Level 185's room is made before the first use so that the refusal from level 1 happens with
    // the target in place.
    Target(185);
    world().Place(user_, town_, 250, 250);
    game_->mapType = 0;
    EXPECT_EQ(Use(185), 0) << "from level 1: refused before anything";
    // An offset of 13 gives a squared distance of 169, past the 144 accepted elsewhere, so the
    // user is not gathered.
    world().Place(user_, meeting_, kMeetingPointX + 13, kMeetingPointY);   // 169: not gathered
    // UseMapItem is called directly because target_ already holds 185 from the Use() above.
    EXPECT_EQ(UseMapItem(game_, user_, map_, 0, 0, 0, 0), 0) << "nobody gathered";
    EXPECT_EQ(user_->pendingUpdateCode, kItemUseRefusedUpdate);
    EXPECT_EQ(PairedPortals(), 0u);

    world().Place(user_, meeting_, kMeetingPointX, kMeetingPointY);
    // A non-zero state shows that the accepted use clears it to 0.
    game_->mapEventState = 0x55;
    WalkThroughOnOpening();
    EXPECT_EQ(UseMapItem(game_, user_, map_, 0, 0, 0, 0), 1);
    EXPECT_EQ(game_->mapType, kMapTypeLevel185Guardians);
    EXPECT_EQ(game_->mapEventState, 0);

    std::vector<Unit*> pillars;
    Unit* exit = nullptr;
    Unit* back = nullptr;
    Unit* meeting = nullptr;
    for (const auto& made : world().created()) {
        if (made.unit->classId == 595) pillars.push_back(made.unit);
        // The first class-587 unit made is the exit in level 185 and the second is the portal at
        // the meeting point, so this relies on the order of creation.
        if (made.unit->classId == 587) (exit == nullptr ? exit : meeting) = made.unit;
        if (made.unit->classId == 60 && made.routine == "CreateUnit" && made.unit->path->room == targets_[185])
            back = made.unit;
    }
    ASSERT_EQ(pillars.size(), 3u);
    ASSERT_NE(exit, nullptr);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(meeting, nullptr);
    // The three pillars are expected in creation order at these fixed points, each linked last to
    // the exit.
    const std::pair<int32_t, int32_t> points[] = {{5076, 5119}, {5068, 5108}, {5079, 5110}};
    for (size_t i = 0; i < 3; ++i) {
        int32_t x = 0, y = 0;
        testing::World::PositionOf(pillars[i], &x, &y);
        EXPECT_EQ(std::make_pair(x, y), points[i]);
        EXPECT_EQ(world().UnitLog(pillars[i]).back(), "LinkUnitToUnit " + testing::World::Who(exit));
    }
    EXPECT_EQ(exit->path->room, targets_[185]) << "at preset 0 of level 185";
    int32_t x = 0, y = 0;
    testing::World::PositionOf(back, &x, &y);
    // For level 185, preset 0 is (75600, 20100), so the way back stands 3 before it on each axis,
    // at (75597, 20097).
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(20000 + 300 * 185 + 100 - 3, 20100 - 3));
    testing::World::PositionOf(meeting, &x, &y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(kMeetingPointX, kMeetingPointY));
    // The way back out of level 185 is linked to the portal at the meeting point.
    EXPECT_EQ(world().UnitLog(back).back(), "LinkUnitToUnit " + testing::World::Who(meeting));
}

TEST_F(MapItems, Level185WithoutAnybodyThroughPlacesNoWayBack) {
    // The portal's own operation moves nobody: the map is still used up.
    PairWithoutLink();
    // The use returns 1 even though nobody went through, so the map is used up, unlike the special
    // areas above, which return 0.
    EXPECT_EQ(Use(185), 1);
    EXPECT_EQ(game_->mapType, kMapTypeLevel185Guardians);
    size_t pillars = 0, wayBack = 0;
    for (const auto& made : world().created()) {
        pillars += made.unit->classId == 595;
        // The map's own opened portal is excluded, so only a class-60 way back in level 185 would
        // count.
        wayBack += made.unit->classId == 60 && made.routine == "CreateUnit" && made.unit != OpenedPortal();
    }
    EXPECT_EQ(pillars, 3u);
    EXPECT_EQ(wayBack, 0u);
    EXPECT_EQ(StatsMessages(), 1u) << "the map's stats still go out";
}

// ---- the modifier tables --------------------------------------------------------------------

TEST_F(MapItems, StatsAreSortedIntoTheTablesByTheirCostRecordsCode) {
    // Leftovers of an earlier map: rewritten from entry 0.
    AppendAreaModifier(game_, AreaModifierTable::A, 9, 9, 9);
    // Each table already holds one stale entry; the fill must rewrite from entry 0, or the
    // expected rows would start with {9, 9, 9}.
    AppendAreaModifier(game_, AreaModifierTable::B, 9, 9, 9);
    AppendAreaModifier(game_, AreaModifierTable::C, 9, 9, 9);
    // Stat 30's code 3017 and stat 48's code 3999 both land at the end of table A, in stat order,
    // with the stat number as kind.
    Stat(30, 3017, 300, 1);   // set aside: after every other table-A entry
    // Code 1024 keeps the stat number (40) as kind in table A, code 57 keeps 57, and 4321 becomes
    // kind 321.
    Stat(40, 1024, 400, 2);
    // Codes 1005 and 1999 go to table B as kinds 5 and 999; codes 2003 and 2000 go to table C as
    // kinds 3 and 0.
    Stat(41, 1005, 410, 3);
    Stat(42, 2003, 420, 4);
    Stat(43, 57, 430, 5);
    Stat(44, 4321, 440, 6);
    Stat(45, 0, 450, 7);   // nowhere
    Stat(46, 1999, 460, 8);
    Stat(47, 2000, 470, 9);
    Stat(48, 3999, 480, 10);
    world().SetBaseStat(map_, 650, 1);   // beyond the cost table (600 records): no code, skipped

    // False: no stat asks for an event, and the stat beyond the cost table is skipped without a
    // record.
    EXPECT_FALSE(FillMapModifierTables(game_, map_));
    auto entries = [&](AreaModifierTable table) {
        std::vector<std::vector<int32_t>> out;
        for (const AreaModifier& m : AreaModifierEntries(game_, table)) out.push_back({m.parameter, m.kind, m.value});
        return out;
    };
    using Rows = std::vector<std::vector<int32_t>>;
    EXPECT_EQ(entries(AreaModifierTable::A),
              (Rows{{2, 40, 400}, {5, 57, 430}, {6, 321, 440}, {1, 30, 300}, {10, 48, 480}}));
    EXPECT_EQ(entries(AreaModifierTable::B), (Rows{{3, 5, 410}, {8, 999, 460}}));
    EXPECT_EQ(entries(AreaModifierTable::C), (Rows{{4, 3, 420}, {9, 0, 470}}));

    // Only stat 500 with code 0 makes the fill report a forced event; the same stat with code 1024
    // does not.
    Stat(500, 0, 1);
    EXPECT_TRUE(FillMapModifierTables(game_, map_)) << "stat 500 with code 0 forces an event";
    costs_[500].mapStatCode = 1024;
    EXPECT_FALSE(FillMapModifierTables(game_, map_)) << "only with code 0";
}

TEST_F(MapItems, AMapWithMoreStatsThanTheTablesHoldFillsThemToCapacityAndNoFurther) {
    // 130 stats go to table A and 5 more are set aside for it, 130 go to table B and 30 to table
    // C: more than A and B hold (128) and more than C holds (24).
    for (int32_t stat = 1; stat <= 130; ++stat) Stat(stat, 1024, stat);
    for (int32_t stat = 131; stat <= 260; ++stat) Stat(stat, 1001, stat);
    for (int32_t stat = 261; stat <= 290; ++stat) Stat(stat, 2001, stat);
    for (int32_t stat = 291; stat <= 295; ++stat) Stat(stat, 3001, stat);
    // These fields sit right behind the tables' counts and between the tables, so an entry written
    // past a table's capacity would show up in them.
    game_->lastTransmuteFrame = 0x5A5A5A5A;   // right behind table B's count
    game_->corruptedZoneIndex = 0x5A5A5A5A;   // right behind table C's count
    game_->densityFactor = 2.5f;              // between the event word and table C

    FillMapModifierTables(game_, map_);
    EXPECT_EQ(game_->modifierCountA, 128);
    EXPECT_EQ(game_->modifierCountB, 128);
    EXPECT_EQ(game_->modifierCountC, 24);
    // With code 1024 the kind is the stat number, so A's last slot holds stat 128 and stats 129
    // and 130 plus the set-aside ones are dropped.
    EXPECT_EQ(game_->modifiersA[127].kind, 128);
    EXPECT_EQ(game_->modifiersB[0].value, 131) << "table A's overflow did not reach table B";
    // B starts at stat 131 and stops at 131 + 127 = 258; C stops at 261 + 23 = 284.
    EXPECT_EQ(game_->modifiersB[127].value, 258);
    EXPECT_EQ(game_->modifiersC[23].value, 284);
    EXPECT_EQ(game_->lastTransmuteFrame, 0x5A5A5A5A);
    EXPECT_EQ(game_->corruptedZoneIndex, 0x5A5A5A5A);
    EXPECT_EQ(game_->densityFactor, 2.5f);
}

// ---- message 0x55 ----------------------------------------------------------------------------

TEST_F(MapItems, EveryClientInTheGameGetsThePortalTheFirst24StatsTheTargetQualityAndClass) {
    // A player whose client is still entering gets no message; the other two get the same bytes,
    // the user first.
    Unit* entering = world().AddPlayer("Bob", 0, kClientStateEntering);
    Unit* carol = world().AddPlayer("Carol");
    // All 30 stats have code 0, so none fill a table, but they are still sent; stat 2 carries
    // parameter 0x8001 to show the parameter's two bytes.
    for (int32_t stat = 1; stat <= 30; ++stat) Stat(stat, 0, 1000 + stat, stat == 2 ? 0x8001 : 0);
    ASSERT_EQ(Use(150), 1);
    Unit* portal = OpenedPortal();
    ASSERT_NE(portal, nullptr);

    // A 210-byte layout: opcode at 0, the portal's id at 1, its unit type at 5, 24 eight-byte stat
    // entries from 9, the count at 201, the target level at 203, the quality at 205 and the map's
    // class at 206.
    std::vector<uint8_t> expected(210, 0);
    auto put = [&](size_t at, uint32_t value, size_t bytes) { std::memcpy(&expected[at], &value, bytes); };
    expected[0] = 0x55;
    put(1, static_cast<uint32_t>(portal->unitId), 4);
    put(5, kUnitObject, 4);
    // Entry i sits at 9 + 8 * i: parameter in 2 bytes, stat number in 2, value in 4; the last, i =
    // 23, ends at byte 200, and stats 25 to 30 are not sent.
    for (uint32_t i = 0; i < 24; ++i) {
        put(9 + 8 * i, i + 1 == 2 ? 0x8001 : 0, 2);
        put(9 + 8 * i + 2, i + 1, 2);
        put(9 + 8 * i + 4, 1001 + i, 4);
    }
    put(201, 24, 2);
    put(203, 150, 2);
    expected[205] = kItemQualityMagic;
    put(206, static_cast<uint32_t>(map_->classId), 4);

    ASSERT_EQ(world().sent().size(), 2u);
    EXPECT_EQ(world().sent()[0].client, PlayerDataOf(user_)->client);
    EXPECT_EQ(world().sent()[1].client, PlayerDataOf(carol)->client);
    EXPECT_TRUE(world().SentTo(PlayerDataOf(entering)->client).empty());
    EXPECT_EQ(world().sent()[0].bytes, expected);
    EXPECT_EQ(world().sent()[1].bytes, expected);
}

TEST_F(MapItems, AMapWithFewStatsSendsZeroesBeyondItsCount) {
    // A single stat with value -5 and parameter 3 gives the entry bytes 3 0, 7 0, FB FF FF FF,
    // little-endian, with every later entry zero and a count of 1.
    Stat(7, 0, -5, 3);
    ASSERT_EQ(Use(150), 1);
    const std::vector<uint8_t>& bytes = world().sent().at(0).bytes;
    ASSERT_EQ(bytes.size(), 210u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 9, bytes.begin() + 17),
              (std::vector<uint8_t>{3, 0, 7, 0, 0xFB, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 17, bytes.begin() + 201), std::vector<uint8_t>(184, 0));
    EXPECT_EQ(bytes[201], 1);
    EXPECT_EQ(bytes[202], 0);
}

// ---- the opened levels and the map type -----------------------------------------------------------

TEST_F(MapItems, TableCGoesToTheTargetWithStoringAndToItsSideLevelsWithout) {
    // Table C's kind 1 raises monsterLevelB, the only value the cases read per level.
    Stat(10, 2001, 5);     // C kind 1: monster level + 5
    // Kind 4 stores eight monster stats into table A, which is why A's count is 8 after a single
    // use.
    Stat(11, 2004, 100);   // C kind 4: factor 1, eight monster stats stored into table A
    struct Case {
        int32_t target;
        int32_t mapType;
        std::vector<int32_t> sides;
    };
    const Case cases[] = {
        {176, 30, {177, 178, 179}}, {181, 31, {182}}, {183, 32, {184}}, {152, 10, {153}},
        {164, 10, {165}},           {171, 10, {172}}, {186, 10, {187}}, {175, 10, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // 175 draws its event: the chance fails.
        ScriptRand({testing::ModAtLeast(100, 34)});
        game_->mapType = 0;
        // A boss map clears only bits 16 to 23 of the state (0x07090201 becomes 0x07000201); a
        // plain map leaves 0.
        game_->mapEventState = 0x07090201;
        // Every level's value is reset so that one case's side levels cannot pass for the next
        // case's.
        for (int32_t level = 150; level < 190; ++level) world().MonsterRegionOf(level)->monsterLevelB = 0;
        ASSERT_EQ(Use(c.target), 1);
        EXPECT_EQ(game_->mapType, c.mapType);
        EXPECT_EQ(game_->mapEventState, c.mapType != kMapTypePlain ? 0x07000201 : 0)
            << "a boss map clears the stage byte; otherwise the state is 0";
        // The stored entries are counted once for the target, not again for each side level.
        EXPECT_EQ(game_->modifierCountA, 8) << "stored once, for the target";
        for (int32_t level = 150; level < 190; ++level) {
            const bool applied = level == c.target || std::count(c.sides.begin(), c.sides.end(), level) != 0;
            EXPECT_EQ(world().MonsterRegionOf(level)->monsterLevelB, applied ? 5 : 0) << level;
        }
    }
}

// A map whose roll drew no event still holds the game: a second map is
// refused, and the first one's level modifiers are not applied again.
TEST_F(MapItems, AMapThatDrewNoEventHoldsTheGameAgainstASecond) {
    Stat(10, 2001, 5);   // C kind 1: monster level + 5
    world().MonsterRegionOf(150)->monsterLevelB = 0;
    // Two failing draws cover both uses, so neither can draw an event and make the second use look
    // accepted.
    ScriptRand({testing::ModAtLeast(100, 34), testing::ModAtLeast(100, 34)});   // no chance passes
    ASSERT_EQ(Use(150), 1);
    EXPECT_EQ(game_->mapType, kMapTypePlain);
    EXPECT_EQ(world().MonsterRegionOf(150)->monsterLevelB, 5);
    const size_t portals = PairedPortals();

    // The plain map type left by the first use refuses the second, and the target's monster level
    // stays at 5 instead of 10.
    EXPECT_EQ(Use(150), 0);
    EXPECT_EQ(user_->pendingUpdateCode, kItemUseRefusedUpdate);
    EXPECT_EQ(game_->mapType, kMapTypePlain);
    EXPECT_EQ(world().MonsterRegionOf(150)->monsterLevelB, 5) << "the modifiers do not compound";
    EXPECT_EQ(PairedPortals(), portals) << "no second portal";
}

TEST_F(MapItems, AnOrdinaryMapDrawsItsEventAndTheExcludedLevelsDrawNone) {
    // The magic map's first draw, 10, is below 17, so an event is drawn, and the digits 3 and 4
    // lead to the dark wanderer type.
    ScriptRand({testing::Mod(100, 10), testing::Mod(10, 3), testing::Mod(10, 4)});
    ASSERT_EQ(Use(150), 1);
    EXPECT_EQ(game_->mapType, kMapTypeDarkWanderer);

    // A forcing map rolls past a failed chance and past digit 9.
    game_->mapType = 0;
    // Stat 500 with code 0 makes the map forcing.
    Stat(500, 0, 1);
    // The forcing map rolls on although 99 fails the chance and skips past the 9 until 6 leads to
    // the tainted type.
    ScriptRand({testing::Mod(100, 99), testing::Mod(10, 9), testing::Mod(10, 6)});
    ASSERT_EQ(Use(150), 1);
    EXPECT_EQ(game_->mapType, kMapTypeTainted);

    for (int32_t target : {157, 136, 162, 133, 177, 153}) {
        SCOPED_TRACE(target);
        game_->mapType = 0;
        // 157 is reached from the town and every other target from the meeting point, matching the
        // eligibility rules above.
        world().Place(user_, target == 157 ? town_ : meeting_, target == 157 ? 250 : kMeetingPointX,
                      target == 157 ? 250 : kMeetingPointY);
        // Reseeding with the same value before the use lets the next draw afterwards show whether
        // the use drew anything.
        SeedRandom(7);
        const int first = NextRandom();
        SeedRandom(7);
        Use(target);
        EXPECT_EQ(game_->mapType, kMapTypePlain) << "no event: a plain map";
        EXPECT_EQ(NextRandom(), first) << "nothing drawn";
    }
}

TEST_F(MapItems, TheEventRollFollowsItsDraws) {
    struct Case {
        const char* name;
        int32_t quality;
        bool forcing;
        std::vector<int> draws;
        int32_t type;
        size_t used;
    };
    // Thresholds checked here: a first draw below 11 for normal, 17 for magic and 34 for quality 6
    // gives an event, compared modulo 100 (110 counts as 10, 217 as 17).
    const std::vector<int> neutral(40, 3);
    std::vector<int> zeros(41, 0), nines(41, 9), mixed(41, 7);
    // The first draw of each 41-draw list passes the chance, and the next 40 draws never reach an
    // event, so the roll ends plain (type 10) after 41 draws.
    zeros[0] = 5;   // r
    nines[0] = 0;
    mixed[0] = 1;
    const Case cases[] = {
        {"normal: r 10 < 11, then 3, 0, 7, 2", kItemQualityNormal, false, {110, 3, 10, 7, 2}, 12, 5},
        {"normal: r 11 is no event", kItemQualityNormal, false, {11, 1}, 0, 1},
        {"magic: r 16 < 17", kItemQualityMagic, false, {16, 8}, 18, 2},
        {"magic: r 17 is no event", kItemQualityMagic, false, {217, 8}, 0, 1},
        {"rare: r 33 < 34", 6, false, {33, 1}, 11, 2},
        {"rare: r 34 is no event", 6, false, {34, 1}, 0, 1},
        {"9 stops an ordinary map at 19", kItemQualityNormal, false, {0, 9, 1}, 19, 2},
        {"a forcing map ignores the chance and 9", kItemQualityNormal, true, {99, 9, 19, 5}, 15, 4},
        {"40 draws of 0: plain", kItemQualityNormal, false, zeros, 10, 41},
        {"40 draws of 9 for a forcing map: plain", kItemQualityNormal, true, nines, 10, 41},
        {"40 draws of 7: plain", kItemQualityNormal, false, mixed, 10, 41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::deque<int> queue(c.draws.begin(), c.draws.end());
        // One spare value means a roll that draws one more than expected fails on the count, not
        // on an empty queue.
        queue.push_back(1);   // one more than any case may take
        size_t used = 0;
        // The counter records every draw the roll takes, so each case checks both the type and how
        // far the roll read.
        const int32_t type = RollMapEvent(c.quality, c.forcing, [&] {
            ++used;
            const int value = queue.front();
            queue.pop_front();
            return value;
        });
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(used, c.used);
    }
}

// ---- the quantity of a normal map --------------------------------------------------------------

TEST_F(MapItems, ANormalMapWithMoreThanOneLeftGivesOneUpAndStays) {
    struct Case {
        const char* name;
        int32_t quality;
        int32_t quantity;
        bool client;
        int32_t result;
        int32_t left;
    };
    // Only a normal map with more than one left gives one up and returns 0, which keeps the item;
    // a magic map or a user without a client uses the map up whole.
    const Case cases[] = {
        {"normal, 3", kItemQualityNormal, 3, true, 0, 2},
        {"normal, 2", kItemQualityNormal, 2, true, 0, 1},
        {"normal, 1", kItemQualityNormal, 1, true, 1, 1},
        {"magic, 3", kItemQualityMagic, 3, true, 1, 3},
        {"normal, 3, no client", kItemQualityNormal, 3, false, 1, 3},
    };
    ClientRecord* client = PlayerDataOf(user_)->client;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The map type is reset each case because a map that drew no event holds the game and
        // would refuse the next case's use.
        game_->mapType = 0;
        world().ClearCalls();
        ItemDataOf(map_)->quality = c.quality;
        world().SetBaseStat(map_, 70, c.quantity);
        PlayerDataOf(user_)->client = c.client ? client : nullptr;
        const size_t pairedBefore = PairedPortals();
        // A failing first draw keeps the event from changing the map type between cases.
        ScriptRand({testing::ModAtLeast(100, 34)});
        EXPECT_EQ(Use(150), c.result);
        EXPECT_EQ(PairedPortals() - pairedBefore, 1u) << "the portal opens either way";
        EXPECT_EQ(world().StatOf(map_, 70), c.left);
        const auto& updates = world().Calls(acc::D2GAME_SendUnitStatUpdate).calls();
        // When the quantity drops, one update goes to the user's client with stat 70 and the new
        // amount; otherwise no update is sent.
        if (c.left != c.quantity)
            EXPECT_EQ(updates,
                      (std::vector<Words>{{ToWord(map_), 0, ToWord(client), 1, 70, static_cast<uint32_t>(c.left)}}));
        else
            EXPECT_TRUE(updates.empty());
    }
}

// ---- through the host's table ---------------------------------------------------------------

TEST_F(MapItems, TheHostsCallThroughEntry25ReachesTheMapAndComesBackBalanced) {
    // Installing writes the item-use entries into the host table bound at D2GAME_Off107238; each
    // checked slot must hold its own function's word.
    ASSERT_EQ(InstallItemUseFunctions(), 1);
    const auto* table = reinterpret_cast<const uint32_t*>(BoundAddress(acc::D2GAME_Off107238));
    struct Entry {
        uint32_t index;
        const void* function;
    };
    const Entry entries[] = {{5, reinterpret_cast<const void*>(&MrvnEdge_UseItemEntry5)},
                             {7, reinterpret_cast<const void*>(&MrvnEdge_UseItemEntry7)},
                             {11, reinterpret_cast<const void*>(&MrvnEdge_UseItemEntry11)},
                             {25, reinterpret_cast<const void*>(&MrvnEdge_UseMapItem)},
                             {27, reinterpret_cast<const void*>(&MrvnEdge_UseSkillItem)}};
    for (const Entry& e : entries) EXPECT_EQ(table[e.index], ToWord(e.function)) << e.index;

    Target(150);
    target_ = 150;
    testing::CallerPage page;
    // call [table + 25 * 4] with the item, a fourth value, the use point and a skill pushed.
    const uint8_t* caller = page.CallerThrough({ToWord(map_), 0x44, 0, 0, 0x77}, &table[25]);
    // The sentinel values in every register show which ones the call preserved; game in ecx and
    // user in edx follow the entry's convention.
    const sim::Regs in{.eax = 0xA1A1A1A1,
                       .ecx = ToWord(game_),
                       .edx = ToWord(user_),
                       .ebx = 0xB0B0B0B0,
                       .esi = 0x51515151,
                       .edi = 0xD1D1D1D1,
                       .ebp = 0xE0E0E0E0};
    const sim::CallOutcome out = sim::CallWithRegisters(caller, in, {}, 4);
    // The call returns 1 with one portal and one stats message, so the call through the table did
    // the same work as a direct UseMapItem.
    EXPECT_EQ(out.regs.eax, 1u) << "the map is used up";
    EXPECT_EQ(out.regs.esi, 0u) << "the five stack values were removed";
    EXPECT_EQ(out.regs.ebx, in.ebx);
    EXPECT_EQ(out.regs.edi, in.edi);
    EXPECT_EQ(out.regs.ebp, in.ebp);
    EXPECT_EQ(PairedPortals(), 1u);
    EXPECT_EQ(StatsMessages(), 1u);
}

}   // namespace
}   // namespace mrvn
