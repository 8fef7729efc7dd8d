// The portal's operation: level exits, the map levels' rules, the act guard,
// the start kit of level 166 and what the map events ask for on arrival.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/DataTables.h"
#include "morvane/events/MapEvents.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/MapTypes.h"
#include "morvane/skills/ObjectFunctions.h"
#include "tests/morvane/skills/ObjectTestSupport.h"

namespace mrvn {
namespace {

using testing::ToWord;
using testing::Words;

// Fixture for the portal tests. It sets the three key strings the notices show and quiets the host
// routines the moves and the start kit call. It adds item records for the kit's codes and sets the
// player's stat 12 to 1 at difficulty 2.
class PortalObjects : public testing::ObjectWorldTest {
protected:
    void SetUp() override {
        ObjectWorldTest::SetUp();
        world().AddObjectRecord(119, u"Waypoint");
        world().SetKeyString("BRLevelCheck", u"Too far along");
        world().SetKeyString("BRGearCheck", u"Too much gear");
        world().SetKeyString("MapEventNotifyButcher2", u"It wakes");
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffEB090, [](Unit*, GameInstance*) { return 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffD4670, [](Unit*, Unit*, int32_t, int32_t) { return 0; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10892, [](Unit*, uint32_t, int32_t) {});
        MRVN_STAND_IN(world(), D2COMMON_Ord10405, [](Inventory*, Unit*, int32_t) { return 1; });
        for (const char* code : {"box ", "aqv ", "cqv ", "rid ", "rkey", "ibk ", "key ", "hp1 "})
            world().AddItemRecord(code);
        world().SetGridSize(0, 10, 4);
        D2COMMON_SetUnitStat(player_, 12, 1, 0);
        game_->difficulty = 2;
    }

    // A portal in the player's room to `target`, paired with one at (x, y)
    // of a room of the target level (made on first use).
    Unit* PortalTo(int32_t target, int32_t classId = 60) {
        // This is a reference into the map, so a room created here is stored for later calls.
        Room*& room = rooms_[target];
        if (room == nullptr) room = world().AddRoom(target, 1000 * target, 1000, 100, 100);
        Unit* portal = ObjectIn(room_, classId, 5040, 5040);
        ObjectDataOf(portal)->targetLevel = static_cast<uint8_t>(target);
        Unit* paired = ObjectIn(room, 60, 1000 * target + 50, 1050);
        portal->ownerType = kUnitObject;
        portal->ownerId = paired->unitId;
        return portal;
    }
    Unit* PairedOf(Unit* portal) { return world().Find(portal->ownerId, kUnitObject); }
    Room* RoomOfLevel(int32_t level) { return rooms_[level]; }
    int32_t Enter(Unit* portal) { return OperatePortalObject(Record(portal), 0); }
    bool InLevel(int32_t level) { return UnitLevelId(player_) == level; }
    // Only a last message starting with byte 0x26 counts. The final byte is dropped as the
    // terminator, and the text after the last remaining zero byte is returned.
    std::string LastChat() {
        if (world().sent().empty() || world().sent().back().bytes[0] != 0x26) return "";
        // The text is the last zero-terminated string of the message.
        const std::string bytes(world().sent().back().bytes.begin(), world().sent().back().bytes.end() - 1);
        return bytes.substr(bytes.rfind('\0') + 1);
    }

    std::map<int32_t, Room*> rooms_;
};

// Level 150 is treated as an ordinary map level and 168 as a special portal level: hell admits 168
// from level 79 but 150 only from 80. Normal and nightmare refuse both, quest flag 39 is always
// required, and level 20 is no map level. An entry marks the player with code 8.
TEST_F(PortalObjects, MapLevelsByDifficultyLevelAndQuest) {
    struct Case {
        const char* what;
        int difficulty;
        int32_t target, level;
        bool quest, enters;
    };
    const Case cases[] = {
        {"normal refuses a map level", 0, 150, 99, true, false},
        {"nightmare refuses even a special portal level", 1, 168, 99, true, false},
        {"hell at 79 refuses an ordinary map level", 2, 150, 79, true, false},
        {"hell at 79 enters a special portal level", 2, 168, 79, true, true},
        {"hell at 80 enters an ordinary map level", 2, 150, 80, true, true},
        {"hell without quest flag 39", 2, 168, 99, false, false},
        {"past hell the quest still counts", 3, 150, 1, false, false},
        {"past hell with the quest flag", 3, 150, 1, true, true},
        {"a level that is no map on normal", 0, 20, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The player is put back in the starting room each case, since a successful entry moves
        // them away.
        world().Place(player_, room_, 5010, 5010);
        game_->difficulty = static_cast<uint8_t>(c.difficulty);
        D2COMMON_SetUnitStat(player_, 12, c.level, 0);
        questFlag39_ = c.quest;
        player_->pendingUpdateCode = 0;
        EXPECT_EQ(Enter(PortalTo(c.target)), c.enters ? 1 : 0);
        EXPECT_EQ(InLevel(c.target), c.enters);
        EXPECT_EQ(player_->pendingUpdateCode, c.enters ? 8 : kObjectRefusedUpdate);
    }
}

// Act 1 is not yet prepared, so D2COMMON_Ord10951 runs once with 1 and fills game_->acts[1]. The
// player is teleported to the pair's point (20050, 1050), and D2GAME_Off78550 receives that point
// plus 3 on each axis. The three calls must come in this order.
TEST_F(PortalObjects, TheMoveGoesToThePairedPortalThroughTheHostsRoutines) {
    levels_[20].act = 1;
    Unit* portal = PortalTo(20);
    Unit* paired = PairedOf(portal);
    ASSERT_EQ(Enter(portal), 1);
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10951).calls().size(), 1u) << "act 1 was not prepared yet";
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10951).last().at(0), 1u);
    EXPECT_NE(game_->acts[1], nullptr);
    EXPECT_EQ(world().Calls(acc::D2GAME_Off9E170).last(), (Words{ToWord(player_), 20, ToWord(game_), 0}));
    EXPECT_EQ(world().Orders(player_), (std::vector<std::string>{"Teleport (20050, 1050) 0 0"}));
    EXPECT_EQ(player_->path->room, paired->path->room);
    EXPECT_EQ(world().Calls(acc::D2GAME_Off78550).last(),
              (Words{ToWord(game_), ToWord(player_), 0, 2, 20053, 1053, 0}));
    EXPECT_EQ(world().callOrder({"D2GAME_Off9E170", "D2GAME_TeleportUnit", "D2GAME_Off78550"}),
              (std::vector<std::string>{"D2GAME_Off9E170", "D2GAME_TeleportUnit", "D2GAME_Off78550"}));
    EXPECT_TRUE(world().removed().empty()) << "only class 595 goes";

    // A class-595 portal is removed after use. The act, already prepared, is not prepared again.
    Unit* once = PortalTo(20, 595);
    world().Place(player_, room_, 5010, 5010);
    ASSERT_EQ(Enter(once), 1);
    EXPECT_EQ(world().removed(), (std::vector<Unit*>{once}));
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10951).calls().size(), 1u) << "the act is kept";
}

// Each setUp breaks one requirement: a target of 0, an owner id matching no object, an act of 7, a
// pair with no room and no room at (1, 1), or no game. Every case refuses with the update code and
// leaves the player in kLevel.
TEST_F(PortalObjects, RefusalsBeforeTheMove) {
    struct Case {
        const char* what;
        std::function<ObjectOperateRecord*(Unit* portal)> setUp;
    };
    const Case cases[] = {
        {"target 0",
         [&](Unit* portal) {
             ObjectDataOf(portal)->targetLevel = 0;
             return Record(portal);
         }},
        {"no paired portal",
         [&](Unit* portal) {
             portal->ownerId += 1000;
             return Record(portal);
         }},
        {"an act outside 0..4",
         [&](Unit* portal) {
             levels_[20].act = 7;
             return Record(portal);
         }},
        {"the paired portal in no room and no room at its point",
         [&](Unit* portal) {
             Unit* paired = PairedOf(portal);
             paired->path->room = nullptr;
             paired->path->staticX = 1;
             paired->path->staticY = 1;
             return Record(portal);
         }},
        {"no game",
         [&](Unit* portal) {
             ObjectOperateRecord* record = Record(portal);
             record->game = nullptr;
             return record;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The act is reset each case because the act case writes 7.
        levels_[20].act = 0;
        player_->pendingUpdateCode = 0;
        EXPECT_EQ(OperatePortalObject(c.setUp(PortalTo(20)), 0), 0);
        EXPECT_EQ(player_->pendingUpdateCode, kObjectRefusedUpdate);
        EXPECT_TRUE(InLevel(kLevel));
    }
    EXPECT_TRUE(world().Calls(acc::D2GAME_Off78550).calls().empty());
}

// The level record for kLevel links class 777 to level 20 through match slot 2. The type-5 unit of
// class 777 in the room picks level 20, whose preset 0 at (8050, 8060) gives D2GAME_Off78550 the
// point (8052, 8062). Both exit classes, 618 and 619, take this path.
TEST_F(PortalObjects, LevelExitsLeadToThePresetOfTheLevelTheirTileNames) {
    LevelRecord* here = world().AddLevelRecord(kLevel);   // what the host's look-up by id answers
    Unit* tile = world().AddMonster(777);
    world().Place(tile, room_, 5000, 5000);
    tile->type = 5;
    here->matchClasses[2] = 777;
    here->matchValues[2] = 20;
    world().AddRoom(20, 8000, 8000, 100, 100);
    world().SetPreset(20, 0, 8050, 8060);
    for (int32_t exit : {618, 619}) {
        Unit* door = ObjectIn(room_, exit, 5030, 5030);
        EXPECT_EQ(Enter(door), 1) << exit;
        EXPECT_EQ(world().Calls(acc::D2GAME_Off9E170).last(), (Words{ToWord(player_), 20, ToWord(game_), 0}));
        EXPECT_EQ(world().Calls(acc::D2GAME_Off78550).last(),
                  (Words{ToWord(game_), ToWord(player_), 0, 2, 8052, 8062, 0}));
    }

    // Level 21 has no room and no preset 0, so the exit refuses. With the tile unit's type changed
    // to 1, no tile is found and it refuses again. D2GAME_Off78550 therefore keeps only the two
    // earlier calls.
    here->matchValues[2] = 21;   // a level without its preset 0
    Unit* door = ObjectIn(room_, 618, 5030, 5030);
    EXPECT_EQ(Enter(door), 0);
    tile->type = 1;   // no tile unit in the room
    here->matchValues[2] = 20;
    EXPECT_EQ(Enter(door), 0);
    EXPECT_EQ(player_->pendingUpdateCode, kObjectRefusedUpdate);
    EXPECT_EQ(world().Calls(acc::D2GAME_Off78550).calls().size(), 2u);
}

class StartKit : public PortalObjects {
protected:
    // The items handed to the inventory (the last of the host's placement steps), in order.
    std::vector<Unit*> Given() {
        std::vector<Unit*> items;
        for (const Words& call : world().Calls(acc::D2COMMON_Ord10050).calls())
            items.push_back(FromHostWord<Unit>(call.at(1)));
        return items;
    }
    // Reads each item code as its four raw bytes.
    std::vector<std::string> Codes(const std::vector<Unit*>& items) {
        std::vector<std::string> codes;
        for (Unit* item : items) {
            const uint32_t code = ItemCodeOf(item);
            codes.push_back(std::string(reinterpret_cast<const char*>(&code), 4));
        }
        return codes;
    }
};

// A fresh character carrying only these three items, with a state-188 list attached, enters level
// 166 at difficulty 0.
TEST_F(StartKit, AFreshCharacterReceivesTheKitInOrder) {
    for (const char* code : {"box ", "ibk ", "key "}) world().PutInInventory(player_, world().AddItem(code));
    world().Attach(player_, world().NewStatList(0, 188));
    Unit* portal = PortalTo(166);
    game_->difficulty = 0;   // the start area is no map level: any difficulty

    ASSERT_EQ(Enter(portal), 1);
    EXPECT_TRUE(InLevel(166));
    EXPECT_EQ(world().StatOf(player_, 13), 4'663'553);
    EXPECT_EQ(world().Calls(acc::D2GAME_OffEB090).last(), (Words{ToWord(player_), ToWord(game_)}));
    const std::vector<Unit*> given = Given();
    // The expected kit is five items in this order. aqv and cqv have stat 70 set to 80. Each item
    // gets flags 0x80001 and storage page 0, and is requested with item level 130 and flags 1. The
    // first three are requested at quality 2 and the rest at quality 7.
    ASSERT_EQ(Codes(given), (std::vector<std::string>{"box ", "aqv ", "cqv ", "rid ", "rkey"}));
    const std::vector<int32_t> quantities = {0, 80, 80, 0, 0};
    for (size_t i = 0; i < given.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(world().StatOf(given[i], 70), quantities[i]);
        EXPECT_EQ(world().ItemFlags(given[i]) & 0x80001u, 0x80001u);
        EXPECT_EQ(ItemDataOf(given[i])->storagePage, 0);
        EXPECT_EQ(world().itemRequests().at(i).quality, i < 3 ? 2 : 7);
        EXPECT_EQ(world().itemRequests().at(i).itemLevel, 130);
        EXPECT_EQ(world().itemRequests().at(i).flags, 1u);
    }
    // Only rid and rkey, the fourth and fifth items, are passed to D2GAME_OffD4670.
    EXPECT_EQ(
        world().Calls(acc::D2GAME_OffD4670).calls(),
        (std::vector<Words>{{ToWord(given[3]), ToWord(player_), 0, 0}, {ToWord(given[4]), ToWord(player_), 0, 0}}));
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10892).calls().size(), 5u);
    EXPECT_EQ(world().ListByState(player_, 188), nullptr) << "the kit clears the transient states";
    // D2GAME_OffEB090 runs before any item is created, and the teleport comes after the last
    // creation.
    EXPECT_EQ(world().callOrder({"D2GAME_OffEB090", "D2GAME_CreateItem", "D2GAME_TeleportUnit"}).front(),
              "D2GAME_OffEB090");
    EXPECT_EQ(world().callOrder({"D2GAME_CreateItem", "D2GAME_TeleportUnit"}).back(), "D2GAME_TeleportUnit");

    // A second entry: the experience now refuses it.
    world().Place(player_, room_, 5010, 5010);
    EXPECT_EQ(Enter(PortalTo(166)), 0);
    EXPECT_EQ(LastChat(), "Too far along");
    EXPECT_EQ(player_->pendingUpdateCode, kObjectRefusedUpdate);
    EXPECT_EQ(Given().size(), 5u);
}

// Experience 2 or level 2 refuses with the level notice. A potion in the inventory, or any item on
// the cursor, refuses with the gear notice. Experience 1 with a key carried is still admitted. A
// refusal sends the notice in colour 1, requests no items and leaves the experience unchanged.
TEST_F(StartKit, LevelExperienceAndGearRefuseWithTheirNotice) {
    struct Case {
        const char* what;
        int32_t level, experience;
        const char* carried;   // an item in the inventory, or null
        bool onCursor;
        const char* notice;
    };
    const Case cases[] = {
        {"experience 2", 1, 2, nullptr, false, "Too far along"},
        {"level 2", 2, 0, nullptr, false, "Too far along"},
        {"a potion", 1, 0, "hp1 ", false, "Too much gear"},
        {"an item on the cursor", 1, 0, nullptr, true, "Too much gear"},
        {"experience 1 and a key", 1, 1, "key ", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case builds a new character so items and stats from earlier cases do not carry
        // over, and player_ is replaced for the rest of the test.
        player_ = world().AddPlayer("Bob");   // a new character each time
        world().Place(player_, room_, 5010, 5010);
        D2COMMON_SetUnitStat(player_, 12, c.level, 0);
        D2COMMON_SetUnitStat(player_, 13, c.experience, 0);
        if (c.carried != nullptr) world().PutInInventory(player_, world().AddItem(c.carried));
        if (c.onCursor) world().SetCursorItem(player_, world().AddItem("hp1 "));
        const bool given = std::string(c.notice).empty();
        EXPECT_EQ(Enter(PortalTo(166)), given ? 1 : 0);
        EXPECT_EQ(InLevel(166), given);
        if (!given) {
            EXPECT_EQ(LastChat(), c.notice);
            EXPECT_EQ(world().sent().back().bytes[8], 1) << "colour 1";
            EXPECT_TRUE(world().itemRequests().empty());
            EXPECT_EQ(world().StatOf(player_, 13), c.experience);
        }
    }
}

// Placement fails only for cqv, and the item lookup answers -1 for rid. cqv is created and then
// removed, while rid is never created. The other three are given, and the experience is still set.
TEST_F(StartKit, ItemsThatFailAreSkippedAndTheRestIsGiven) {
    MRVN_STAND_IN(world(), D2COMMON_PlaceItemInInventory,
                  [](Inventory*, Unit* item, int32_t, int32_t, int32_t, int32_t, int32_t) {
                      return ItemCodeOf(item) == ItemCode("cqv ") ? 0 : 1;
                  });
    MRVN_STAND_IN(world(), D2COMMON_Ord10814, [this](uint32_t code) {
        return code == ItemCode("rid ") ? -1 : world().ItemRecordByCode(reinterpret_cast<const char*>(&code));
    });
    ASSERT_EQ(Enter(PortalTo(166)), 1);
    EXPECT_EQ(Codes(Given()), (std::vector<std::string>{"box ", "aqv ", "rkey"}));
    ASSERT_EQ(world().removed().size(), 1u) << "the item that found no place";
    EXPECT_EQ(ItemCodeOf(world().removed()[0]), ItemCode("cqv "));
    EXPECT_EQ(world().StatOf(player_, 13), 4'663'553);
    EXPECT_EQ(world().Calls(acc::D2GAME_OffD4670).calls().size(), 1u) << "only rkey";
}

// Without a pair the entry is refused before the kit. Stat 13 stays 0 and no items are requested,
// so a later paired portal still admits the character.
TEST_F(StartKit, NoKitWithoutAPairedPortal) {
    Unit* portal = PortalTo(166);
    portal->ownerId += 1000;
    EXPECT_EQ(Enter(portal), 0);
    EXPECT_EQ(player_->pendingUpdateCode, kObjectRefusedUpdate);
    EXPECT_EQ(world().StatOf(player_, 13), 0);
    EXPECT_TRUE(world().itemRequests().empty());
    EXPECT_EQ(Enter(PortalTo(166)), 1) << "the character may still enter once the portal is paired";
}

TEST_F(PortalObjects, ArrivalStepsOfTheMapEvents) {
    // Type 13: the first arrival wakes the event; from state 3 on level 173 is closed.
    game_->mapType = kMapTypePortalEvent;
    game_->mapEventState = 1;
    game_->frame = 500;
    D2COMMON_SetUnitStat(player_, 12, 99, 0);   // past the map levels' test
    // State 1 moves to 2, "It wakes" is sent, and a kind-7 timer is armed on the paired portal at
    // frame 525 (500 + 25). The timer calls MrvnEdge_SpawnDelayedEventMonster with parameter 30.
    Unit* portal = PortalTo(20);
    ASSERT_EQ(Enter(portal), 1);
    EXPECT_EQ(game_->mapEventState, 2);
    EXPECT_EQ(LastChat(), "It wakes");
    ASSERT_EQ(world().timedEventCalls().size(), 1u);
    const auto& timer = world().timedEventCalls()[0];
    EXPECT_EQ(timer.unit, PairedOf(portal));
    EXPECT_EQ(timer.kind, 7);
    EXPECT_EQ(timer.frame, 525u);
    EXPECT_EQ(timer.callback, &MrvnEdge_SpawnDelayedEventMonster);
    EXPECT_EQ(timer.parameter1, 30);
    game_->mapEventState = 3;
    world().Place(player_, room_, 5010, 5010);
    EXPECT_EQ(Enter(PortalTo(173)), 0);
    EXPECT_EQ(Enter(PortalTo(172)), 1);

    // Type 43: levels 162 and 163 raise the stage byte; 161 to 163 clear the states.
    game_->mapType = kMapTypeThreeStageArea;
    struct Case {
        int32_t target;
        uint8_t before, after;
    };
    // Level 162 raises the stage from 0 to 2 but leaves 3 as is. Level 163 raises 3 to 4 but
    // leaves 5. Level 161 leaves 0. Every entry clears the state-159 list attached just before.
    for (const Case& c : {Case{161, 0, 0}, Case{162, 0, 2}, Case{162, 3, 3}, Case{163, 3, 4}, Case{163, 5, 5}}) {
        SCOPED_TRACE(c.target);
        world().Place(player_, room_, 5010, 5010);
        world().Attach(player_, world().NewStatList(0, 159));
        game_->specialAreaStage = c.before;
        ASSERT_EQ(Enter(PortalTo(c.target)), 1);
        EXPECT_EQ(game_->specialAreaStage, c.after);
        EXPECT_EQ(world().ListByState(player_, 159), nullptr);
    }
}

// The two class-119 waypoints in the arrival room are removed for levels 150, 136 and 185 but kept
// for 20 and 135. The last one removed is the first one placed.
TEST_F(PortalObjects, ArrivalInMapLevelsAndTheStageLevelsRemovesTheRoomsWaypoints) {
    struct Case {
        int32_t target;
        bool removed;
    };
    D2COMMON_SetUnitStat(player_, 12, 99, 0);   // past the map levels' test
    for (const Case& c : {Case{150, true}, Case{136, true}, Case{185, true}, Case{20, false}, Case{135, false}}) {
        SCOPED_TRACE(c.target);
        world().Place(player_, room_, 5010, 5010);
        Unit* portal = PortalTo(c.target);
        Unit* first = ObjectIn(RoomOfLevel(c.target), 119, 1000 * c.target + 10, 1010);
        Unit* second = ObjectIn(RoomOfLevel(c.target), 119, 1000 * c.target + 20, 1010);
        const size_t before = world().removed().size();
        ASSERT_EQ(Enter(portal), 1);
        EXPECT_EQ(world().removed().size(), before + (c.removed ? 2 : 0));
        if (c.removed) {
            EXPECT_EQ(world().removed().back(), first) << "the walk keeps its next link: " << second;
        }
    }
}

}   // namespace
}   // namespace mrvn
