// Unit removal, the update mark, the unit a path runs into, the monster drop
// roll and Sign.
#include <gtest/gtest.h>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/functions/UnitFunctions.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

class UnitFunctions : public testing::WorldTest {
protected:
    // Ord10408 and Ord11016 each append a step naming their unit. steps_ therefore shows which
    // units reached them and in what order.
    void SetUp() override {
        WorldTest::SetUp();
        MRVN_STAND_IN(world(), D2COMMON_Ord10408,
                      [this](Unit* u) { steps_.push_back("10408 " + testing::World::Who(u)); });
        MRVN_STAND_IN(world(), D2COMMON_Ord11016,
                      [this](Unit* u) { steps_.push_back("11016 " + testing::World::Who(u)); });
    }
    std::vector<std::string> steps_;
};

TEST_F(UnitFunctions, RemovalTellsEverySlotWithAClientAndNoOther) {
    GameInstance* game = world().game();
    Unit* alice = world().AddPlayer("Alice");
    Unit* bob = world().AddPlayer("Bob", 2, kClientStateEntering);   // a client in any state is told
    Unit* carol = world().AddPlayer("Carol");
    // Carol keeps her slot but has no client, so nothing may be sent to her.
    PlayerDataOf(carol)->client = nullptr;
    Unit* dave = world().AddPlayer("Dave");
    // Dave's slot 3 is emptied and he moves to slot 100. The scan has to skip the gap and reach
    // past the first slots.
    game->playerSlots[3] = nullptr;
    game->playerSlots[100] = dave;   // a slot far from the first ones
    Unit* wolf = world().AddMonster(7);
    // The id bytes make the byte order visible: the message is 0x0A and 1, then the id with its
    // low byte first.
    wolf->unitId = 0x01020304;

    EXPECT_EQ(RemoveUnitFromGame(game, wolf), 1);

    const std::vector<uint8_t> message = {0x0A, 1, 0x04, 0x03, 0x02, 0x01};
    // Alice, Bob and Dave get messages in slot order. Ord10408 then runs before Ord11016, both on
    // the removed monster.
    ASSERT_EQ(world().sent().size(), 3u);
    EXPECT_EQ(world().sent()[0].client, PlayerDataOf(alice)->client);
    EXPECT_EQ(world().sent()[1].client, PlayerDataOf(bob)->client);
    EXPECT_EQ(world().sent()[2].client, PlayerDataOf(game->playerSlots[100])->client);
    for (const auto& sent : world().sent()) EXPECT_EQ(sent.bytes, message);
    EXPECT_EQ(steps_,
              (std::vector<std::string>{"10408 " + testing::World::Who(wolf), "11016 " + testing::World::Who(wolf)}));
}

// A null unit or a null game returns 0 before any message is sent or any host call is made.
TEST_F(UnitFunctions, RemovalOfNothingDoesNothing) {
    world().AddPlayer("Alice");
    EXPECT_EQ(RemoveUnitFromGame(world().game(), nullptr), 0);
    EXPECT_EQ(RemoveUnitFromGame(nullptr, world().AddMonster(7)), 0);
    EXPECT_TRUE(world().sent().empty());
    EXPECT_TRUE(steps_.empty());
}

// The code and the other unit go into the pending fields, 0x400 is ORed into the flags (0x1
// becomes 0x401), and one RefreshUnit is logged. The null call is only made, with nothing checked
// after it.
TEST_F(UnitFunctions, UpdateMarkSetsCodeOtherAndFlag) {
    Unit* wolf = world().AddMonster(7);
    Unit* alice = world().AddPlayer("Alice");
    wolf->flags = 0x1;
    MarkUnitForUpdate(wolf, 0x1234, alice);
    EXPECT_EQ(wolf->pendingUpdateCode, 0x1234);
    EXPECT_EQ(wolf->pendingUpdateUnit, alice);
    EXPECT_EQ(wolf->flags, 0x401u);
    EXPECT_EQ(world().UnitLog(wolf), (std::vector<std::string>{"RefreshUnit"}));
    MarkUnitForUpdate(nullptr, 1, alice);   // nothing to mark
}

// The unit gets a RefreshPathTarget order, then its path is passed to GetPathTargetUnit. The
// answer is returned, except that the unit itself and null both give null.
TEST_F(UnitFunctions, BlockerIsThePathTargetUnlessItIsTheUnitItself) {
    Unit* wolf = world().AddMonster(7);
    world().Place(wolf, world().AddRoom(2), 10, 10);
    Unit* alice = world().AddPlayer("Alice");
    Unit* answer = alice;
    MRVN_STAND_IN(world(), D2COMMON_GetPathTargetUnit, [&](Path*) { return answer; });
    EXPECT_EQ(MoveUnitAndFindBlocker(world().game(), wolf), alice);
    EXPECT_EQ(world().Orders(wolf), (std::vector<std::string>{"RefreshPathTarget"}));
    answer = wolf;
    EXPECT_EQ(MoveUnitAndFindBlocker(world().game(), wolf), nullptr);
    answer = nullptr;
    EXPECT_EQ(MoveUnitAndFindBlocker(world().game(), wolf), nullptr);
    EXPECT_EQ(world().Calls(acc::D2COMMON_GetPathTargetUnit).last()[0], ToWord(wolf->path));
}

TEST_F(UnitFunctions, DropRollOnlyForAMonsterStillStandingWithARecord) {
    world().MakeMonsterClassRecords(20);
    GameInstance* game = world().game();
    // Captures each Off75680 call, so the call count shows whether a roll ran.
    auto& roll = MRVN_STAND_IN(world(), D2GAME_Off75680, [](GameInstance*, Unit*, int32_t, MonsterDropRequest*) {});
    Room* room = world().AddRoom(2);
    struct Case {
        const char* what;
        int32_t classId;
        bool placed;
        uint32_t flags;
        bool rolled;
    };
    // Only kUnitFlagRemovalRequested blocks the roll, and every other flag bit set still rolls.
    // Class 25 lies past the 20 records made, and an unplaced monster has no room.
    const Case cases[] = {
        {"standing", 7, true, 0, true},
        {"removal requested", 7, true, kUnitFlagRemovalRequested, false},
        {"other flags", 7, true, ~kUnitFlagRemovalRequested, true},
        {"no record", 25, true, 0, false},
        {"no room", 7, false, 0, false},
    };
    for (const Case& c : cases) {
        Unit* monster = world().AddMonster(c.classId);
        if (c.placed) world().Place(monster, room, 5, 5);
        monster->flags = c.flags;
        MonsterDropRequest request{};
        request.monster = monster;
        const size_t before = roll.calls().size();
        RunMonsterDropRoll(&request, game);
        ASSERT_EQ(roll.calls().size(), before + (c.rolled ? 1 : 0)) << c.what;
        if (c.rolled) {
            // The roll receives the game, the monster, 0 and the request itself.
            EXPECT_EQ(roll.last(), (Words{ToWord(game), ToWord(monster), 0, ToWord(&request)})) << c.what;
        }
    }
    // Neither a request without a monster nor a null request adds a roll. The total stays at the
    // two rolled cases. The global-namespace version returns 0 for a null request.
    MonsterDropRequest none{};
    RunMonsterDropRoll(&none, game);
    RunMonsterDropRoll(nullptr, game);
    EXPECT_EQ(::RunMonsterDropRoll(nullptr, game), 0u);
    EXPECT_EQ(roll.calls().size(), 2u);
}

// Sign maps every value to -1, 0 or 1, including INT32_MIN and INT32_MAX.
TEST(UnitFunctionsMath, SignAtTheEdges) {
    const std::pair<int32_t, int32_t> cases[] = {{0, 0}, {1, 1}, {-1, -1}, {INT32_MAX, 1}, {INT32_MIN, -1}, {77, 1}};
    for (auto [value, sign] : cases) EXPECT_EQ(Sign(value), sign) << value;
}

}   // namespace
}   // namespace mrvn
