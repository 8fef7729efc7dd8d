// The chests, the waypoint, the notice and the refusing object, and the
// arena chests' drop, each in a world with the host routines behind them.
#include "morvane/binding/HostEdges.h"
#include "morvane/skills/ObjectFunctions.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/records/DataTables.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/MapTypes.h"
#include "tests/morvane/skills/ObjectTestSupport.h"

namespace mrvn {
namespace {

using testing::ToWord;
using testing::Words;

// Fixture used as is for the chest, waypoint, notice and refusal tests.
class ObjectFunctions : public testing::ObjectWorldTest {};

// Class 1036 lies outside the table of 1036 treasure-class records, so only class 1035 drops. The
// chest answers 1, goes to mode 1, keeps flag 0x1 and marks the player with code 11. It calls
// D2GAME_Off7AC50 with the player's client and the player. Host entry 4 is never reached.
TEST_F(ObjectFunctions, TreasureChestDropsTwoClassesAndOtherObjectsStayTheHosts) {
    world().MakeTreasureClassRecords(1036);   // 1035 is in the table, 1036 is not
    world().SetTreasureDrops(1035, {"gld ", "hp1 "});
    // The lambda for host entry 4 returns 44, so any fallback to the host shows in the answer.
    auto& host = MRVN_STAND_IN(world(), D2GAME_ObjectOperateEntry4, [](ObjectOperateRecord*, int32_t) { return 44; });
    auto& pay = MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off7AC50, [](ClientRecord*, Unit*) { return 0; });
    Unit* chest = ObjectIn(room_, 623, 5020, 5020);
    chest->flags = 0x3;

    EXPECT_EQ(OperateTreasureChestObject(Record(chest), 9), 1);
    EXPECT_EQ(chest->mode, 1);
    EXPECT_EQ(chest->flags, 0x1u) << "flag 0x2 cleared, the others kept";
    EXPECT_EQ(player_->pendingUpdateCode, 11);
    EXPECT_EQ(player_->pendingUpdateUnit, player_);
    EXPECT_EQ(pay.last(), (Words{ToWord(PlayerDataOf(player_)->client), ToWord(player_)}));
    ASSERT_EQ(world().treasureDrops().size(), 1u) << "class 1036 is outside the table: skipped";
    const auto& drop = world().treasureDrops()[0];
    EXPECT_EQ(drop.treasureClass, 1035);
    EXPECT_EQ(drop.source, chest);
    EXPECT_EQ(drop.player, player_);
    EXPECT_EQ(drop.quality, 0);
    EXPECT_EQ(drop.last, 3);
    EXPECT_EQ(drop.items.size(), 2u);
    EXPECT_TRUE(host.calls().empty());

    struct Case {
        const char* what;
        Unit* object;
        bool game;
    };
    // Three fallbacks: another object class, an object whose typeData is null, and a record
    // without a game. Each returns the host's 44 and passes the record and the value 9 through
    // unchanged.
    Unit* other = ObjectIn(room_, 622, 5030, 5030);
    Unit* bare = world().AddObject(623);
    bare->typeData = nullptr;
    for (const Case& c :
         {Case{"another class", other, true}, Case{"no object data", bare, true}, Case{"no game", chest, false}}) {
        ObjectOperateRecord* record = Record(c.object);
        if (!c.game) record->game = nullptr;
        EXPECT_EQ(OperateTreasureChestObject(record, 9), 44) << c.what;
        EXPECT_EQ(host.last(), (Words{ToWord(record), 9})) << c.what;
    }
    EXPECT_EQ(world().treasureDrops().size(), 1u);
}

// The waypoint's target level 140 is at or above 138, so the level and quest rules apply. Normal
// needs level 35, nightmare 55 and hell 80, each together with quest flag 39. On difficulty 3 only
// the quest flag is checked.
TEST_F(ObjectFunctions, WaypointsOfTheAddedLevelsAskForLevelAndQuestByDifficulty) {
    auto& host = MRVN_STAND_IN(world(), D2GAME_ObjectOperateEntry15, [](ObjectOperateRecord*, int32_t) { return 1; });
    Unit* waypoint = ObjectIn(room_, 119, 5020, 5020);
    ObjectDataOf(waypoint)->targetLevel = 140;
    struct Case {
        int difficulty;
        int32_t level;
        bool quest;
        int32_t result;
    };
    const Case cases[] = {
        {0, 34, true, 0}, {0, 35, true, 1},  {1, 54, true, 0},  {1, 55, true, 1}, {2, 79, true, 0},
        {2, 80, true, 1}, {2, 99, false, 0}, {0, 60, false, 0}, {3, 1, true, 1},   // no level test past hell
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.difficulty) + " " + std::to_string(c.level) + (c.quest ? " quest" : ""));
        game_->difficulty = static_cast<uint8_t>(c.difficulty);
        D2COMMON_SetUnitStat(player_, 12, c.level, 0);
        questFlag39_ = c.quest;
        player_->pendingUpdateCode = 0;
        const size_t before = host.calls().size();
        EXPECT_EQ(OperateWaypointObject(Record(waypoint), 0), c.result);
        // The host entry runs only when the waypoint accepts. A refusal answers 0 itself and marks
        // the player.
        EXPECT_EQ(host.calls().size(), before + (c.result == 1 ? 1 : 0));
        EXPECT_EQ(player_->pendingUpdateCode, c.result == 1 ? 0 : kObjectRefusedUpdate);
    }

    // Below 138 the host decides alone.
    ObjectDataOf(waypoint)->targetLevel = 137;
    game_->difficulty = 0;
    D2COMMON_SetUnitStat(player_, 12, 1, 0);
    questFlag39_ = false;
    EXPECT_EQ(OperateWaypointObject(Record(waypoint), 0), 1);
}

// The lambdas make host entry 15 return 7 and quiet the other host routines the town rules call. A
// tome of class 221 sits in inventory grid page 0 so its 0x4000 flag can be watched.
TEST_F(ObjectFunctions, WaypointsInAndIntoTheTownAreasSetTheItemFlag) {
    MRVN_STAND_IN(world(), D2GAME_ObjectOperateEntry15, [](ObjectOperateRecord*, int32_t) { return 7; });
    MRVN_STAND_IN(world(), D2GAME_OffD29F0, [](Unit*) {});
    MRVN_STAND_IN(world(), D2GAME_OffD51A0, [](GameInstance*, Unit*, uint32_t) { return 0u; });
    // Two pet-type records, so the dismissal routine runs once for each type.
    world().MakePetTypeRecords(2);
    auto& dismiss = MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off97420,
                                          [](GameInstance*, Unit*, void*, int32_t, int32_t) { return 0; });
    PlayerDataOf(player_)->petLists = world().Allocate<PetListHead>(2 * 12);
    D2COMMON_SetUnitStat(player_, 12, 1, 0);   // far below every level test
    questFlag39_ = false;
    Unit* book = world().AddItem("tbk ", 221);
    world().PutInInventory(player_, book);
    world().SetGridSize(0, 10, 4);
    ASSERT_TRUE(world().PlaceInGrid(player_, book, 0, 0, 0, 0));

    // Into a town area from elsewhere: the host's entry, then the flag cleared.
    Unit* waypoint = ObjectIn(room_, 119, 5020, 5020);
    ObjectDataOf(waypoint)->targetLevel = 157;
    // The flag is set first so that clearing it is visible.
    world().SetItemFlags(book, 0x4000);
    EXPECT_EQ(OperateWaypointObject(Record(waypoint), 0), 7);
    EXPECT_EQ(world().ItemFlags(book) & 0x4000, 0u);
    EXPECT_TRUE(dismiss.calls().empty());

    // From a town area to an added level: the host's entry, the flag set, pets and states gone.
    Room* townArea = world().AddRoom(159, 20480, 11650, 50, 50);
    world().Place(player_, townArea, 20490, 11660);
    // A stat list of state 16 is attached so its removal on leaving the town area can be checked.
    world().Attach(player_, world().NewStatList(0, 16));
    Unit* inTown = ObjectIn(townArea, 119, 20500, 11660);
    ObjectDataOf(inTown)->targetLevel = 150;
    EXPECT_EQ(OperateWaypointObject(Record(inTown), 0), 7) << "no level or quest test from a town area";
    EXPECT_NE(world().ItemFlags(book) & 0x4000, 0u);
    EXPECT_EQ(dismiss.calls().size(), 2u) << "pet types 0 and 1";
    EXPECT_EQ(world().ListByState(player_, 16), nullptr);
}

// Class 1172 lies inside a table of 1173 records. Difficulties 0, 1 and 2 each drop class 1172
// with quality 7, item level 1 and last 6. Difficulty 3 still answers 1 but drops nothing.
TEST_F(ObjectFunctions, DifficultyChestDropsClass1172OnTheThreeDifficulties) {
    world().MakeTreasureClassRecords(1173);
    world().SetTreasureDrops(1172, {"rin "});
    Unit* chest = ObjectIn(room_, 580, 5020, 5020);
    for (int difficulty : {0, 1, 2, 3}) {
        game_->difficulty = static_cast<uint8_t>(difficulty);
        EXPECT_EQ(OperateDifficultyChestObject(Record(chest), 0), 1) << difficulty;
    }
    ASSERT_EQ(world().treasureDrops().size(), 3u) << "nothing on difficulty 3";
    for (const auto& drop : world().treasureDrops()) {
        EXPECT_EQ(drop.treasureClass, 1172);
        EXPECT_EQ(drop.quality, 7);
        EXPECT_EQ(drop.itemLevel, 1);
        EXPECT_EQ(drop.last, 6);
    }
    // With 1172 records, class 1172 falls outside the table. The chest still answers 1 but adds no
    // drop, while a record without a game answers 0.
    world().MakeTreasureClassRecords(1172);   // the class falls outside the table
    game_->difficulty = 0;
    EXPECT_EQ(OperateDifficultyChestObject(Record(chest), 0), 1);
    EXPECT_EQ(world().treasureDrops().back().treasureClass, 1172) << "the earlier drop";
    EXPECT_EQ(world().treasureDrops().size(), 3u);
    ObjectOperateRecord* gameless = Record(chest);
    gameless->game = nullptr;
    EXPECT_EQ(OperateDifficultyChestObject(gameless, 0), 0);
}

// Byte 0xDD of the notice's class record is set to 40. The single timer then lands at frame 1040,
// which is the frame of 1000 plus that byte.
TEST_F(ObjectFunctions, PvpNoticeShowsTheDifficultysTextAndArmsItsTimerFromIdle) {
    ObjectClassRecord* record = world().AddObjectRecord(581, u"Notice");
    reinterpret_cast<uint8_t*>(record)[0xDD] = 40;
    auto& classRecord = MRVN_STAND_IN(world(), D2COMMON_Ord10688, [&](int32_t index) -> ObjectClassRecord* {
        return index == 581 ? record : nullptr;
    });
    // The string-index lambda returns the key's length. So the indices 18, 21 and 16 shown for
    // difficulties 0 to 2 are the lengths of the keys the notice asks for. Difficulty 3 asks for
    // no key and shows index 0.
    auto& indexOf = MRVN_STAND_IN(world(), D2LANG_GetStringIndex, [](const char* key) -> uint16_t {
        return static_cast<uint16_t>(std::string(key).size());
    });
    auto& show = MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off34B80, [](Unit*, Unit*, int32_t) { return 0; });
    Unit* notice = ObjectIn(room_, 581, 5020, 5020);
    game_->frame = 1000;

    struct Case {
        int difficulty;
        uint32_t index;
    };
    for (const Case& c : {Case{0, 18}, Case{1, 21}, Case{2, 16}, Case{3, 0}}) {
        game_->difficulty = static_cast<uint8_t>(c.difficulty);
        EXPECT_EQ(OperatePvpNoticeObject(Record(notice, nullptr, 581), 0), 1);
        EXPECT_EQ(show.last(), (Words{ToWord(player_), ToWord(notice), c.index})) << c.difficulty;
    }
    EXPECT_EQ(indexOf.calls().size(), 3u) << "no key past hell";
    EXPECT_EQ(notice->mode, 1);
    // The notice moves to mode 1 on its first use, and later uses from mode 1 arm no further
    // timer.
    ASSERT_EQ(world().timedEventCalls().size(), 1u) << "only the first use, from mode 0";
    EXPECT_EQ(world().timedEventCalls()[0].unit, notice);
    EXPECT_EQ(world().timedEventCalls()[0].kind, 1);
    EXPECT_EQ(world().timedEventCalls()[0].frame, 1040u);
    EXPECT_EQ(classRecord.last(), (Words{581}));

    // A record without a player answers 0.
    ObjectOperateRecord* alone = Record(notice);
    alone->player = nullptr;
    EXPECT_EQ(OperatePvpNoticeObject(alone, 0), 0);
}

// The refusing object answers 1 and marks the player with kObjectRefusedUpdate, naming the player
// itself as the update unit. A player without a client, or a monster operator, gets 0 and no mark.
TEST_F(ObjectFunctions, RefusingObjectMarksOnlyAPlayerWithAClient) {
    Unit* object = ObjectIn(room_, 582, 5020, 5020);
    EXPECT_EQ(OperateRefuseObject(Record(object), 0), 1);
    EXPECT_EQ(player_->pendingUpdateCode, kObjectRefusedUpdate);
    EXPECT_EQ(player_->pendingUpdateUnit, player_);

    player_->pendingUpdateCode = 0;
    PlayerDataOf(player_)->client = nullptr;
    EXPECT_EQ(OperateRefuseObject(Record(object), 0), 0);
    EXPECT_EQ(player_->pendingUpdateCode, 0);
    Unit* monster = world().AddMonster(5);
    EXPECT_EQ(OperateRefuseObject(Record(object, monster), 0), 0) << "no player data";
}

// Each exported entry answers 0 for a null record.
TEST_F(ObjectFunctions, NullRecordsAreRefusedByEveryEntry) {
    for (ObjectOperateFunction* entry :
         {&MrvnEdge_OperateTreasureChestObject, &MrvnEdge_OperateWaypointObject, &MrvnEdge_OperatePortalObject,
          &MrvnEdge_OperateLeverPuzzleObject, &MrvnEdge_OperateEventShrineObject, &MrvnEdge_OperateGateLeverObject,
          &MrvnEdge_OperateDifficultyChestObject, &MrvnEdge_OperatePvpNoticeObject, &MrvnEdge_OperateRefuseObject})
        EXPECT_EQ(entry(nullptr, 0), 0);
}

// r from 0 to 9 gives quality 7, 10 to 19 gives 5, 20 to 89 gives 6, and 90 to 99 gives 4. The
// cases sit on each band's edges.
TEST(ArenaChestQuality, FallsInFourBandsOfTheHundred) {
    struct Case {
        uint32_t r;
        int32_t quality;
    };
    for (const Case& c :
         {Case{0, 7}, Case{9, 7}, Case{10, 5}, Case{19, 5}, Case{20, 6}, Case{89, 6}, Case{90, 4}, Case{99, 4}})
        EXPECT_EQ(ArenaChestQuality(c.r), c.quality) << c.r;
}

// Fixture for the arena chests: a room of level 166 on map type kMapTypeArena at difficulty 1. It
// has a table of 950 treasure-class records, with gold drops set for classes 939 to 944.
class ArenaChests : public testing::ObjectWorldTest {
protected:
    void SetUp() override {
        ObjectWorldTest::SetUp();
        arena_ = world().AddRoom(166, 20800, 13000, 100, 100);
        world().MakeTreasureClassRecords(950);
        for (int32_t n : {939, 940, 941, 942, 943, 944}) world().SetTreasureDrops(n, {"gld "});
        game_->mapType = kMapTypeArena;
        game_->difficulty = 1;
    }
    // How many drops and which qualities a chest with this seed makes, drawn
    // from a twin with the same seed.
    static std::vector<int32_t> QualitiesOf(uint32_t seed, bool single) {
        Unit twin{};
        twin.type = kUnitObject;
        twin.seedLow = seed;
        twin.seedHigh = 666;
        const uint32_t drops = single ? 1 : NextUnitRandom(&twin) % 3 + 3;
        std::vector<int32_t> qualities;
        for (uint32_t i = 0; i < drops; ++i) qualities.push_back(ArenaChestQuality(NextUnitRandom(&twin) % 100));
        return qualities;
    }
    Unit* Chest(int32_t classId, uint32_t seed) {
        Unit* chest = ObjectIn(arena_, classId, 20820, 13020);
        chest->seedLow = seed;
        chest->seedHigh = 666;
        return chest;
    }
    // Returns the quality of each drop recorded from index `from` onward.
    std::vector<int32_t> DroppedQualities(size_t from) {
        std::vector<int32_t> qualities;
        for (size_t i = from; i < world().treasureDrops().size(); ++i)
            qualities.push_back(world().treasureDrops()[i].quality);
        return qualities;
    }
    Room* arena_ = nullptr;
};

// Seeds 1 to 39 must produce every drop count from 3 to 5. Each drop of class 401 is class 943
// (difficulty 1 plus 942), with item level 1 and last 6. The answer is the word of the first item
// of the final drop.
TEST_F(ArenaChests, OrdinaryChestsDropThreeToFiveTimesAndClass397Once) {
    auto& host = MRVN_STAND_IN(world(), D2GAME_Off6B570, [](ObjectOperateRecord*, int32_t) { return 5; });
    std::set<size_t> counts;
    for (uint32_t seed = 1; seed < 40; ++seed) {
        const size_t before = world().treasureDrops().size();
        const std::vector<int32_t> expected = QualitiesOf(seed, false);
        const int32_t first = MrvnEdge_DropArenaChestLoot(Record(Chest(401, seed)), 3);
        EXPECT_EQ(DroppedQualities(before), expected) << seed;
        counts.insert(expected.size());
        ASSERT_GT(world().treasureDrops().size(), before);
        EXPECT_EQ(first, static_cast<int32_t>(ToWord(world().treasureDrops().back().items.at(0))));
        for (size_t i = before; i < world().treasureDrops().size(); ++i) {
            EXPECT_EQ(world().treasureDrops()[i].treasureClass, 943) << "difficulty 1 + 942";
            EXPECT_EQ(world().treasureDrops()[i].itemLevel, 1);
            EXPECT_EQ(world().treasureDrops()[i].last, 6);
        }
    }
    EXPECT_EQ(counts, (std::set<size_t>{3, 4, 5}));

    const size_t before = world().treasureDrops().size();
    // Class 397 drops once, as class 940 (difficulty 1 plus 939), with the quality a single draw
    // gives.
    MrvnEdge_DropArenaChestLoot(Record(Chest(397, 7)), 3);
    ASSERT_EQ(world().treasureDrops().size(), before + 1);
    EXPECT_EQ(world().treasureDrops().back().treasureClass, 940) << "difficulty 1 + 939";
    EXPECT_EQ(DroppedQualities(before), QualitiesOf(7, true));
    EXPECT_TRUE(host.calls().empty());
}

// A table of 943 records leaves class 943 outside. The chest answers 0 and drops nothing, and it
// does not fall back to the host.
TEST_F(ArenaChests, AClassOutsideTheTableIsSkippedAndGivesNothing) {
    world().MakeTreasureClassRecords(943);   // difficulty 1 + 942 falls outside
    EXPECT_EQ(MrvnEdge_DropArenaChestLoot(Record(Chest(401, 3)), 0), 0);
    EXPECT_EQ(world().treasureDrops().size(), 0u);
}

// Another map type, a chest in a room of another level, a record without a game and a null record
// each go to D2GAME_Off6B570. The record and 0x77 pass through unchanged, and the host's answer 5
// is returned.
TEST_F(ArenaChests, EveryOtherChestIsTheHostsDropWithBothValues) {
    auto& host = MRVN_STAND_IN(world(), D2GAME_Off6B570, [](ObjectOperateRecord*, int32_t) { return 5; });
    Unit* chest = Chest(401, 3);
    Unit* elsewhere = ObjectIn(room_, 401, 5020, 5020);
    ObjectOperateRecord* gameless = Record(chest);
    gameless->game = nullptr;
    struct Case {
        const char* what;
        ObjectOperateRecord* record;
        int32_t mapType;
    };
    const Case cases[] = {
        {"another map type", Record(chest), kMapTypePlain},
        {"another level", Record(elsewhere), kMapTypeArena},
        {"no game", gameless, kMapTypeArena},
        {"no record", nullptr, kMapTypeArena},
    };
    for (const Case& c : cases) {
        game_->mapType = c.mapType;
        EXPECT_EQ(MrvnEdge_DropArenaChestLoot(c.record, 0x77), 5) << c.what;
        EXPECT_EQ(host.last(), (Words{ToWord(c.record), 0x77})) << c.what;
    }
    EXPECT_EQ(world().treasureDrops().size(), 0u);
}

}   // namespace
}   // namespace mrvn
