// Portals the mod opens and links, and the party at the meeting point counted
// or sent through a portal.
#include "morvane/functions/Portals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/skills/PartyPortal.h"
#include "tests/morvane/functions/PlacementTestSupport.h"

namespace mrvn {
namespace {

using testing::kBothFlags;
using testing::Strings;
using testing::ToWord;
using testing::Words;

// The meeting point's town (level 109) and two levels to go to: level 20 and
// the town of level 1, each with its preset 0.
class Portals : public testing::LevelWorldTest {
protected:
    // The meeting point is in a room of level 109. The field, in level 20, and the town, in level
    // 1, each have preset 0 in their middle. Object classes 119 and 402 have records named
    // "Waypoint", and class 100 has one named "Waypoint2". The player stands at the meeting point.
    void SetUp() override {
        LevelWorldTest::SetUp();
        meeting_ = world().AddRoom(109, 5000, 5050, 150, 150);
        field_ = world().AddRoom(20, 8000, 8000, 100, 100);
        town_ = world().AddRoom(1, 9000, 9000, 100, 100);
        world().SetPreset(20, 0, 8050, 8050);
        world().SetPreset(1, 0, 9050, 9050);
        world().AddObjectRecord(119, u"Waypoint");
        world().AddObjectRecord(402, u"Waypoint");
        world().AddObjectRecord(100, u"Waypoint2");
        player_ = world().AddPlayer("Alice");
        world().Place(player_, meeting_, kMeetingPointX, kMeetingPointY);
    }
    Unit* ObjectIn(Room* room, int32_t classId, int32_t x, int32_t y) {
        Unit* object = world().AddObject(classId);
        world().Place(object, room, x, y);
        return object;
    }
    // Lists the sorted object classes in a room, which shows what an action removed.
    std::vector<int32_t> ClassesIn(Room* room) {
        std::vector<int32_t> classes;
        for (Unit* unit : world().UnitsIn(room))
            if (unit->type == kUnitObject) classes.push_back(unit->classId);
        std::sort(classes.begin(), classes.end());
        return classes;
    }

    Room* meeting_ = nullptr;
    Room* field_ = nullptr;
    Room* town_ = nullptr;
    Unit* player_ = nullptr;
};

TEST_F(Portals, OpeningOutsideATownRemovesTheWaypointsOfTheArrivalRoom) {
    // Two waypoints next to each other in the chain: the walk must not lose the second.
    ObjectIn(field_, 119, 8010, 8010);
    ObjectIn(field_, 402, 8020, 8010);
    ObjectIn(field_, 100, 8030, 8010);
    ObjectIn(meeting_, 119, 5010, 5060);   // not in the arrival room
    // A point of (0, 0) places the portal at the player's own position.
    Unit* portal = OpenPortalToLevel(game_, player_, 0, 0, 20, 60);
    ASSERT_NE(portal, nullptr);
    EXPECT_EQ(portal->classId, 60);
    EXPECT_EQ(portal->path->room, meeting_);
    int32_t x = 0, y = 0;
    testing::World::PositionOf(portal, &x, &y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(kMeetingPointX, kMeetingPointY)) << "at the player, free";
    EXPECT_EQ(ObjectDataOf(portal)->targetLevel, 20);
    EXPECT_EQ(portal->mode, 1);
    EXPECT_EQ(portal->flags & kBothFlags, kBothFlags);

    Unit* paired = world().created().back().unit;
    ASSERT_EQ(world().created().back().routine, "CreatePairedPortal");
    // The paired portal is requested with the game, the first portal, target level 20 and 1.
    EXPECT_EQ(world().Calls(acc::D2GAME_OffA22E0).last(), (Words{ToWord(game_), ToWord(portal), 20, 1}));
    EXPECT_EQ(paired->flags & kBothFlags, kBothFlags);
    EXPECT_EQ(paired->path->room, field_);
    // The meeting room is refreshed first and the field room second, each with 0.
    const auto& refreshes = world().Calls(acc::D2COMMON_Ord10346).calls();
    ASSERT_EQ(refreshes.size(), 2u);
    EXPECT_EQ(refreshes[0], (Words{ToWord(meeting_), 0}));
    EXPECT_EQ(refreshes[1], (Words{ToWord(field_), 0}));

    // The field loses both objects named "Waypoint", 119 and 402, even though they are next to
    // each other. Class 100 and the new portal stay.
    EXPECT_EQ(ClassesIn(field_), (std::vector<int32_t>{60, 100}));
    EXPECT_EQ(ClassesIn(meeting_), (std::vector<int32_t>{60, 119}));
    // Only a successful opening marks the player with the opened code and the update flag.
    EXPECT_EQ(player_->pendingUpdateCode, kPortalOpenedUpdate);
    EXPECT_NE(player_->flags & kUnitFlagUpdateMark, 0u);
}

TEST_F(Portals, OpeningIntoATownKeepsItsWaypoints) {
    ObjectIn(town_, 119, 9010, 9010);
    // A non-zero point is used as given, and level 1's room keeps its waypoint.
    Unit* portal = OpenPortalToLevel(game_, player_, 5100, 5100, 1, 60);
    ASSERT_NE(portal, nullptr);
    int32_t x = 0, y = 0;
    testing::World::PositionOf(portal, &x, &y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(5100, 5100)) << "the point given";
    EXPECT_EQ(ClassesIn(town_), (std::vector<int32_t>{60, 119}));
}

TEST_F(Portals, OpeningFailsWithoutMarkingTheUnitAndLeavesTheFirstPortalStanding) {
    struct Case {
        const char* name;
        int32_t target;
        bool pairMade, pairInRoom;
        bool firstMade;
    };
    // Target 0 is refused before any portal is made. In every other case the first portal is made,
    // and it is left in place when the pairing fails.
    const Case cases[] = {
        {"target 0", 0, true, true, false},
        {"no preset 0 in the target level", 21, true, true, true},
        {"the host makes no paired portal", 20, false, false, true},
        {"the paired portal stands in no room", 20, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces paired creation for this case: it makes no pair, or a pair placed in no room,
        // or a pair in the field.
        MRVN_STAND_IN(world(), D2GAME_OffA22E0, [&](GameInstance*, Unit* portal, int32_t, int32_t) -> Unit* {
            if (!c.pairMade) return nullptr;
            Unit* paired = world().AddObject(portal->classId);
            if (c.pairInRoom) world().Place(paired, field_, 8050, 8050);
            return paired;
        });
        const size_t before = world().created().size();
        player_->pendingUpdateCode = 0;
        EXPECT_EQ(OpenPortalToLevel(game_, player_, 0, 0, c.target, 60), nullptr);
        EXPECT_EQ(world().created().size(), before + (c.firstMade ? 1 : 0));
        if (c.firstMade) {
            Unit* first = world().created().back().unit;
            EXPECT_EQ(first->path->room, meeting_) << "left standing";
            EXPECT_TRUE(world().removed().empty());
        }
        // No failure sets an update code on the player.
        EXPECT_EQ(player_->pendingUpdateCode, 0);
    }
    Unit* roomless = world().AddPlayer("Bob");
    // A player who has not been placed in a room gets null, as do a null player and a null game.
    EXPECT_EQ(OpenPortalToLevel(game_, roomless, 5100, 5100, 20, 60), nullptr);
    EXPECT_EQ(OpenPortalToLevel(game_, nullptr, 5100, 5100, 20, 60), nullptr);
    EXPECT_EQ(OpenPortalToLevel(nullptr, player_, 5100, 5100, 20, 60), nullptr);
}

TEST_F(Portals, LinkingSetsValuesLevelsAndLinksByType) {
    struct Case {
        int32_t type;
        Strings linksOfA, linksOfB;
    };
    for (const Case& c : {Case{0, {}, {}}, Case{1, {"LinkUnitToUnit B"}, {}},
                          Case{2, {"LinkUnitToUnit B"}, {"LinkUnitToUnit A"}}, Case{3, {}, {}}}) {
        SCOPED_TRACE(c.type);
        Unit* a = ObjectIn(meeting_, 60, 5100, 5100);
        Unit* b = ObjectIn(field_, 60, 8050, 8050);
        // Gives B the value 0x40, so the expected 0x43 for both units shows that B's value is
        // copied with bits 0 and 1 set.
        D2COMMON_Ord10111(b, 0x40);
        world().ClearCalls();
        EXPECT_EQ(LinkPortalPair(game_, a, b, c.type), a);
        const auto& values = world().Calls(acc::D2COMMON_Ord10111).calls();
        EXPECT_EQ(values, (std::vector<Words>{{ToWord(a), 0x43}, {ToWord(b), 0x43}})) << "B's value, bits 0 and 1 set";
        EXPECT_EQ(world().Calls(acc::D2GAME_OffDFDC0).last(), (Words{ToWord(a), ToWord(b)}));
        EXPECT_EQ(a->mode, 1);
        EXPECT_EQ(b->mode, 1);
        EXPECT_EQ(ObjectDataOf(a)->targetLevel, 20) << "A leads to B's level";
        EXPECT_EQ(ObjectDataOf(b)->targetLevel, 109);
        EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10346).calls().size(), 2u);
        // Turns each "LinkUnitToUnit" line in a unit's log into "B" if it names B, and "A"
        // otherwise.
        auto links = [&](Unit* unit) {
            Strings out;
            for (const std::string& line : world().UnitLog(unit))
                if (line.rfind("LinkUnitToUnit", 0) == 0)
                    out.push_back(line == "LinkUnitToUnit " + testing::World::Who(b) ? "LinkUnitToUnit B"
                                                                                     : "LinkUnitToUnit A");
            return out;
        };
        // Type 1 links A to B, type 2 also links B to A, and types 0 and 3 link neither.
        EXPECT_EQ(links(a), c.linksOfA);
        EXPECT_EQ(links(b), c.linksOfB);
    }
    // Null on either side, or a null game, returns null.
    EXPECT_EQ(LinkPortalPair(game_, nullptr, player_, 1), nullptr);
    EXPECT_EQ(LinkPortalPair(game_, player_, nullptr, 1), nullptr);
    EXPECT_EQ(LinkPortalPair(nullptr, player_, player_, 1), nullptr);
}

TEST_F(Portals, LinkingRemovesObjectsNamedWaypointFromBsRoomOutsideTowns) {
    ObjectIn(field_, 119, 8010, 8010);
    ObjectIn(field_, 402, 8011, 8010);
    ObjectIn(field_, 100, 8012, 8010);   // "Waypoint2": not the name
    ObjectIn(field_, 288, 8013, 8010);   // a waypoint class without a record: no name
    ObjectIn(town_, 119, 9010, 9010);
    Unit* a = ObjectIn(meeting_, 60, 5100, 5100);
    LinkPortalPair(game_, a, ObjectIn(field_, 60, 8050, 8050), 1);
    // Only objects whose record name is exactly "Waypoint" go. "Waypoint2" and class 288, which
    // has no record, stay.
    EXPECT_EQ(ClassesIn(field_), (std::vector<int32_t>{60, 100, 288}));
    LinkPortalPair(game_, a, ObjectIn(town_, 60, 9050, 9050), 1);
    // Level 1 keeps its waypoint when B stands there.
    EXPECT_EQ(ClassesIn(town_), (std::vector<int32_t>{60, 119}));
}

// ---- the party at the meeting point --------------------------------------------------

class PartyMoves : public Portals {
protected:
    // Adds a player whose base stat 12 is the level given, and places it only when a room is
    // given.
    Unit* Other(const char* name, int32_t level, Room* room, int32_t x, int32_t y) {
        Unit* unit = world().AddPlayer(name);
        world().SetBaseStat(unit, 12, level);
        if (room != nullptr) world().Place(unit, room, x, y);
        return unit;
    }
};

// The tests' distances are squared. 12² = 144 is inside and 12² + 3² = 153 is outside, both
// against 150. For targets 20 and 170, the caller and the level-80 player are counted. For the
// special targets, the level-79 player is counted too.
TEST_F(PartyMoves, CountingTakesTheGatheredPlayersOfLevel80UnlessTheTargetIsSpecial) {
    Other("at the point, level 80", 80, meeting_, kMeetingPointX + 12, kMeetingPointY);   // 144 < 150
    Other("at the point, level 79", 79, meeting_, kMeetingPointX, kMeetingPointY + 1);
    Other("just outside the radius", 99, meeting_, kMeetingPointX + 12, kMeetingPointY + 3);   // 153
    Other("same point, another level", 99, field_, 8050, 8050);
    Other("in no room", 99, nullptr, 0, 0);
    struct Case {
        int32_t target;
        int32_t count;
    };
    // 136, 137, 161, 162, 163, 168 and 185 are special-portal levels; 20 and 170 are not.
    for (const Case& c : {Case{20, 2}, Case{170, 2}, Case{136, 3}, Case{168, 3}, Case{185, 3}}) {
        EXPECT_EQ(MovePartyThroughPortal(game_, player_, nullptr, c.target, 0), c.count) << c.target;
    }
    EXPECT_EQ(player_->pendingUpdateCode, 0);

    // At 13² = 169 from the point, the caller is away, so nothing is counted.
    world().Place(player_, meeting_, kMeetingPointX, kMeetingPointY + 13);   // 169: away
    EXPECT_EQ(MovePartyThroughPortal(game_, player_, nullptr, 136, 0), 0);
    EXPECT_EQ(player_->pendingUpdateCode, 0) << "counting refuses nothing";
}

TEST_F(PartyMoves, TargetsOfTheClosedAreasAreRefusedWithUpdateCode19) {
    Unit* portal = ObjectIn(meeting_, 60, 5100, 5100);
    for (int32_t act : {0, 1})
        for (int32_t target : {188, 189, 255}) {
            player_->pendingUpdateCode = 0;
            EXPECT_EQ(MovePartyThroughPortal(game_, player_, portal, target, act), 0);
            EXPECT_EQ(player_->pendingUpdateCode, kPortalRefusedUpdate) << act << " " << target;
        }
    Unit* roomless = world().AddPlayer("Bob");
    EXPECT_EQ(MovePartyThroughPortal(game_, roomless, portal, 188, 0), 0);
    EXPECT_EQ(roomless->pendingUpdateCode, 0) << "a player in no room is not refused";
    // With an act value of 1, a null portal returns 0.
    EXPECT_EQ(MovePartyThroughPortal(game_, player_, nullptr, 137, 1), 0) << "acting needs the portal";
}

TEST_F(PartyMoves, ActingAtThePointCleansesThePlayerThenOperatesThePortal) {
    world().MakePetTypeRecords(4);
    PlayerDataOf(player_)->petLists = world().Allocate<PetListHead>(4 * 12);
    // Counts the calls to the host's pet dismissal. Four pet types make pet types 0, 1 and 2 the
    // ones dismissed.
    auto& dismiss = MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off97420,
                                          [](GameInstance*, Unit*, void*, int32_t, int32_t) { return 0; });
    Unit* portal = ObjectIn(meeting_, 60, 5100, 5100);
    struct Case {
        int32_t target;
        bool cleansed;
    };
    // Targets 137 and 161 cleanse the player first: pets of types 0..2 are dismissed and the
    // state-16 list is removed. Targets 136 and 20 do not.
    for (const Case& c : {Case{137, true}, Case{161, true}, Case{136, false}, Case{20, false}}) {
        SCOPED_TRACE(c.target);
        world().Attach(player_, world().NewStatList(0, 16));   // a transient state
        world().ClearCalls();
        player_->pendingUpdateCode = 0;
        // The portal leads nowhere (no target level): its operation refuses, so the player is refused.
        EXPECT_EQ(MovePartyThroughPortal(game_, player_, portal, c.target, 1), 0);
        EXPECT_EQ(player_->pendingUpdateCode, kPortalRefusedUpdate);
        EXPECT_EQ(dismiss.calls().size(), c.cleansed ? 3u : 0u) << "pet types 0, 1 and 2";
        EXPECT_EQ(world().ListByState(player_, 16) == nullptr, c.cleansed);
        EXPECT_EQ(world().removed().size(), 0u) << "the portal stays";
        // Frees the uncleansed state list, so the next case starts with exactly one attached.
        if (!c.cleansed) world().Free(world().ListByState(player_, 16));
    }
}

TEST_F(PartyMoves, ActingThroughAPortalThatLeadsSomewhereMovesTheGatheredPlayers) {
    MRVN_STAND_IN(world(), D2GAME_Off78550,
                  [](GameInstance*, Unit*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { return 1; });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off9E170, [](Unit*, int32_t, GameInstance*, int32_t) { return 1; });
    Unit* portal = ObjectIn(meeting_, 60, 5100, 5100);
    Unit* paired = ObjectIn(field_, 60, 8050, 8050);
    // The portal leads to level 20, and its owner is the paired portal, found by type and id.
    ObjectDataOf(portal)->targetLevel = 20;
    portal->ownerType = kUnitObject;
    portal->ownerId = paired->unitId;
    Unit* bob = Other("gathered, level 80", 80, meeting_, kMeetingPointX + 1, kMeetingPointY);
    Unit* carl = Other("gathered, level 79", 79, meeting_, kMeetingPointX, kMeetingPointY + 1);
    // The caller and Bob are moved, which gives 2. Carl, at level 79, stays because 20 is not a
    // special target. Both portals are then removed, the first before the paired one.
    EXPECT_EQ(MovePartyThroughPortal(game_, player_, portal, 20, 1), 2);
    EXPECT_EQ(player_->path->room, field_);
    EXPECT_EQ(bob->path->room, field_);
    EXPECT_EQ(carl->path->room, meeting_) << "below level 80 for a target that is not special";
    EXPECT_EQ(world().removed(), (std::vector<Unit*>{portal, paired}));
}

TEST_F(PartyMoves, ActingFromTheTargetLevelCountsAndRemovesBothPortalsAndTheWaypoints) {
    world().Place(player_, field_, 8040, 8040);
    Unit* portal = ObjectIn(meeting_, 60, 5100, 5100);
    Unit* paired = ObjectIn(field_, 60, 8050, 8050);
    portal->ownerType = kUnitObject;
    portal->ownerId = paired->unitId;
    ObjectIn(field_, 119, 8010, 8010);
    ObjectIn(field_, 402, 8011, 8010);
    ObjectIn(meeting_, 119, 5010, 5060);
    Other("gathered but not moved", 90, meeting_, kMeetingPointX, kMeetingPointY);
    // Acting from the target level counts only the caller, 1. It removes both portals and the
    // "Waypoint" objects of the field. The meeting room's waypoint stays.
    EXPECT_EQ(MovePartyThroughPortal(game_, player_, portal, 20, 1), 1);
    EXPECT_EQ(player_->pendingUpdateCode, 0);
    EXPECT_EQ(world().removed().at(0), portal);
    EXPECT_EQ(world().removed().at(1), paired);
    EXPECT_EQ(ClassesIn(field_), std::vector<int32_t>{});
    EXPECT_EQ(ClassesIn(meeting_), (std::vector<int32_t>{119}));

    // Not at the point and not in the target level: refused.
    Unit* another = ObjectIn(meeting_, 60, 5100, 5100);
    // The player stands in level 20 while the target is 21, and is not at the meeting point
    // either, so the player is refused and given the refused code.
    world().Place(player_, field_, 8040, 8040);
    EXPECT_EQ(MovePartyThroughPortal(game_, player_, another, 21, 1), 0);
    EXPECT_EQ(player_->pendingUpdateCode, kPortalRefusedUpdate);
}

}   // namespace
}   // namespace mrvn
