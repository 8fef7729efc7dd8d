// Where a joining player enters: the home town of its act when it may enter
// that act (the act prepared twice around the start room, the host's
// placement with the room and the position), else the host's placement with
// the values it was given; the saved summons always come back last.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/rules/JoinHomeTown.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Journal = std::vector<std::string>;

// Distinct pass-through values: the journal prints A to C in hex as a0, b0 and c0, and D and E in
// decimal as 208 and 224, so each one can be traced to its place in the host's placement call.
constexpr uint32_t kA = 0xA0, kB = 0xB0, kC = 0xC0, kD = 0xD0, kE = 0xE0;
constexpr int32_t kSummonSkill = 70;   // summon slot 1

class JoinHomeTown : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        game_ = world().game();
        alice_ = world().AddPlayer("Alice");
        // Alice starts in a room of level 2, which is neither of the towns given start rooms
        // below.
        world().Place(alice_, world().AddRoom(2, 0, 0, 100, 100), 10, 10);
        join_ = PlayerDataOf(alice_)->client;
        // Level records 200 entries long cover every town level used; each town is recorded in its
        // act and gets byte02 = 0x20 + act. That value shows up as the record's act on the second
        // preparation, e.g. 34 (0x22) for act 2.
        LevelRecord* levels = world().MakeLevelRecords(200);
        const int32_t towns[] = {1, 40, 75, 103, 109};
        for (int32_t act = 0; act < 5; ++act) {
            world().AddLevel(towns[act], act, true);
            levels[towns[act]].act = static_cast<uint8_t>(act);
            levels[towns[act]].byte02 = static_cast<uint8_t>(0x20 + act);
        }
        // Act 3's town (level 75) has its start room around preset 0.
        world().SetPreset(75, 0, 5100, 5200);
        // The room covers x 5000 to 5200 and y 5100 to 5300, so preset 0's point (5100, 5200)
        // falls inside it; level 1's room likewise holds (300, 400). Levels 40, 103 and 109 get no
        // preset.
        world().AddRoom(75, 5000, 5100, 200, 200);
        world().SetPreset(1, 0, 300, 400);
        world().AddRoom(1, 200, 300, 200, 200);
        PlayerDataOf(alice_)->questRecords[0] = &questRecord_;
        // A quest counts as done only when asked about the fixture's own quest record and the
        // quest number held in questDone_; a case changes the outcome by changing questDone_ or
        // removing the record.
        MRVN_STAND_IN(world(), D2COMMON_GetQuestFlag, [this](void* record, int32_t quest, int32_t) {
            return record == &questRecord_ && quest == questDone_ ? 1 : 0;
        });
        // Each preparation notes the act and the join record's act at that moment; " ?" would flag
        // a game other than the fixture's.
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off2BF90, [this](GameInstance* g, int32_t act, ClientRecord* r) {
            world().ActRecord(act);   // the host makes the act's record when it prepares the act
            Note("Prepare " + std::to_string(act) + " with " + std::to_string(r->act) + (g == game_ ? "" : " ?"));
            return 0;
        });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off4B500,
                              [this](uint32_t a, uint32_t b, uint32_t c, Unit* p, ClientRecord* r, GameInstance* g,
                                     uint32_t d, uint32_t e) {
                                  std::ostringstream line;
                                  line << std::hex << "Place " << a << " " << Name(b) << " " << c << " "
                                       << (p == alice_ ? "alice" : "?") << " " << (r == join_ ? "join" : "?") << " "
                                       << (g == game_ ? "game" : "?") << " " << std::dec << d << " " << e << " act "
                                       << r->act;
                                  Note(line.str());
                                  return 0x4B5u;
                              });
        // One saved summon: the join ends by making it again.
        SkillRecord* skills = world().MakeSkillRecords(400);
        skills[kSummonSkill].petType = 4;
        // Each case's journal ends in "Summon", including the no-placement case; the summon comes
        // from savedSummons[0] through skill 70's pet type and pet maximum set here.
        world().SetSkillCalc(kSummonSkill, 0, 1);   // the pet maximum
        world().MakePetTypeRecords(30);
        PlayerDataOf(alice_)->savedSummons[0].slot = 1;
        PlayerDataOf(alice_)->savedSummons[0].level = 7;
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_CreateSummon, [this](GameInstance*, SummonRecord*) -> Unit* {
            Note("Summon");
            return world().AddMonster(7);
        });
        MRVN_STAND_IN(world(), D2GAME_Off4F970,
                      [](GameInstance*, Unit*, Unit*, int32_t, int32_t, int32_t) -> uint32_t { return 1; });
    }
    void Note(const std::string& line) { journal_.push_back(line); }
    // Turns a room word into "room75" or "room1" when it is the room holding that town's preset
    // point, else into hex; so a town placement reads room75 and a fallback keeps b0 or 0.
    std::string Name(uint32_t room) {
        for (int32_t level : {75, 1})
            if (room != 0 && room == ToWord(world().RoomAt(level == 75 ? 5100 : 300, level == 75 ? 5200 : 400)))
                return "room" + std::to_string(level);
        std::ostringstream hex;
        hex << std::hex << room;
        return hex.str();
    }
    // The journal is emptied first, so each result holds only this join's calls.
    uint32_t Join(uint32_t b = kB) {
        journal_.clear();
        return ApplyHomeTownOnJoin(kA, b, kC, alice_, join_, game_, kD, kE);
    }
    GameInstance* game_ = nullptr;
    Unit* alice_ = nullptr;
    ClientRecord* join_ = nullptr;
    uint8_t questRecord_[16] = {};
    int32_t questDone_ = 0;
    Journal journal_;
};

TEST_F(JoinHomeTown, WhereThePlayerEnters) {
    // The fallback line: the host gets A, B and C unchanged and the position 208, 224, with the
    // record still in act 0.
    const std::string host = "Place a0 b0 c0 alice join game 208 224 act 0";
    struct Case {
        const char* name;
        uint8_t home;
        int32_t questDone;
        bool withQuestRecord;
        uint32_t b;
        Journal journal;
        uint32_t answer;
    } cases[] = {
        {"no home town", 0, 15, true, kB, {host, "Summon"}, 0x4B5},
        {"home act 3, act 2 reached (quest 15)",
         3,
         15,
         true,
         kB,
         {"Prepare 2 with 2", "Prepare 2 with 34", "Place a0 room75 c0 alice join game 5100 5200 act 2", "Summon"},
         0x4B5},
        {"home act 3, act 2 not reached", 3, 7, true, kB, {host, "Summon"}, 0x4B5},
        {"home act 1 needs only the quest record",
         1,
         0,
         true,
         kB,
         {"Prepare 0 with 0", "Prepare 0 with 32", "Place a0 room1 c0 alice join game 300 400 act 0", "Summon"},
         0x4B5},
        {"home act 1 without the quest record", 1, 0, false, kB, {host, "Summon"}, 0x4B5},
        {"home act 6 is no act", 6, 15, true, kB, {host, "Summon"}, 0x4B5},
        {"no B value", 3, 15, true, 0, {"Place a0 0 c0 alice join game 208 224 act 0", "Summon"}, 0x4B5},
    };
    for (const Case& c : cases) {
        PlayerDataOf(alice_)->homeAct = c.home;
        PlayerDataOf(alice_)->questRecords[0] = c.withQuestRecord ? questRecord_ : nullptr;
        questDone_ = c.questDone;
        // The record's act is reset so each case starts from act 0, as the fallback line expects.
        join_->act = 0;
        EXPECT_EQ(Join(c.b), c.answer) << c.name;
        EXPECT_EQ(journal_, c.journal) << c.name;
    }
}

TEST_F(JoinHomeTown, ATownWithoutAStartRoomPlacesNobody) {
    // Act 4 is reached (quest 28) and prepared once, but level 109 has no start room: no
    // placement, answer 0, and the record stays in act 4.
    PlayerDataOf(alice_)->homeAct = 5;   // act 4, level 109: no preset there
    questDone_ = 28;
    EXPECT_EQ(Join(), 0u);
    EXPECT_EQ(journal_, (Journal{"Prepare 4 with 4", "Summon"}));
    EXPECT_EQ(join_->act, 4);
}

TEST_F(JoinHomeTown, AnActOutsideTheGamesActsIsLeftToTheHost) {
    // The town level the host names for act 2 belongs to no act the game holds.
    MRVN_STAND_IN(world(), D2COMMON_GetActFromLevelId, [](int32_t) { return 5; });
    PlayerDataOf(alice_)->homeAct = 3;
    questDone_ = 15;
    EXPECT_EQ(Join(), 0x4B5u);
    EXPECT_EQ(journal_.front(), "Place a0 b0 c0 alice join game 208 224 act 0");
}

TEST_F(JoinHomeTown, WithoutThePlayerOnlyTheHostPlaces) {
    journal_.clear();
    // With no player only the host's placement runs; the first 14 characters hold A, B and C.
    EXPECT_EQ(ApplyHomeTownOnJoin(kA, kB, kC, nullptr, join_, game_, kD, kE), 0x4B5u);
    ASSERT_EQ(journal_.size(), 1u) << "no summons without a player";
    EXPECT_EQ(journal_[0].substr(0, 14), "Place a0 b0 c0");
}

}   // namespace
}   // namespace mrvn
