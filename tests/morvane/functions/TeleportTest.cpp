// The teleport rule: the level's mode, the blocking state, blocked points and
// the barrier objects near the way.
#include <gtest/gtest.h>

#include <string>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/functions/Teleport.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using Strings = std::vector<std::string>;

// The fixture's room and level record share this level id. A room of any other level has no
// record.
constexpr int32_t kLevel = 40;

class Teleport : public testing::WorldTest {
protected:
    // Builds one 400 by 400 room at the origin in level 40, linked to itself, with a level record,
    // and places Alice at (100, 100). GetSkillTargetXY answers with targetX_, targetY_ and
    // hasTarget_. Ord10589 answers 2, and Ord10303 answers targetCrowded_. Tests change these
    // answers by changing the fields.
    void SetUp() override {
        WorldTest::SetUp();
        game_ = world().game();
        room_ = world().AddRoom(kLevel, 0, 0, 400, 400);
        world().Link(room_, room_);
        record_ = world().AddLevelRecord(kLevel);
        caster_ = world().AddPlayer("Alice");
        world().Place(caster_, room_, 100, 100);
        world().SetKeyString("TeleportBlocked", u"No way");
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_GetSkillTargetXY, [this](Unit*, int32_t* x, GameInstance*, int32_t* y) {
            *x = targetX_;
            *y = targetY_;
            return hasTarget_;
        });
        MRVN_STAND_IN(world(), D2COMMON_Ord10589, [](Unit*) { return 2; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10303,
                      [this](Room*, int32_t, int32_t, int32_t, int32_t, uint32_t) { return targetCrowded_; });
    }
    // Passes the fixture's game and caster with zeros for the two middle arguments. A checkObjects
    // of 0 turns off the barrier search.
    int32_t Try(int32_t checkObjects = 1) { return CanTeleportTo(game_, caster_, 0, 0, checkObjects); }
    // Returns the orders recorded for the caster, such as "Teleport (130, 100) 0 0".
    Strings Moves() { return world().Orders(caster_); }
    GameInstance* game_ = nullptr;
    Room* room_ = nullptr;
    LevelRecord* record_ = nullptr;
    Unit* caster_ = nullptr;
    int32_t targetX_ = 130, targetY_ = 100, hasTarget_ = 1, targetCrowded_ = 0;
};

// Mode 0 refuses and sends one message. Byte 0 is 0x26, byte 8 is the colour, and the six bytes
// before the last one hold the key string's text.
TEST_F(Teleport, ALevelWithoutTeleportSaysSoInColour1) {
    record_->teleportMode = 0;
    EXPECT_EQ(Try(), 0);
    ASSERT_EQ(world().sent().size(), 1u);
    const std::vector<uint8_t>& bytes = world().sent()[0].bytes;
    EXPECT_EQ(bytes[0], 0x26);
    EXPECT_EQ(bytes[8], 1) << "colour 1";
    EXPECT_EQ(std::string(bytes.end() - 7, bytes.end() - 1), "No way");
    EXPECT_TRUE(Moves().empty());

    Room* elsewhere = world().AddRoom(kLevel + 1, 400, 0, 100, 100);   // a level without a record
    world().Place(caster_, elsewhere, 450, 50);
    EXPECT_EQ(Try(), 0);
    // A caster in a level with no record is refused and gets the same message a second time.
    EXPECT_EQ(world().sent().size(), 2u);
}

TEST_F(Teleport, TheBlockingStateAndBlockedPointsRefuseSilently) {
    record_->teleportMode = 1;
    // A stat list of the blocking state refuses on its own, without any message.
    world().Attach(caster_, world().NewStatList(0, kStateTeleportBlocked));
    EXPECT_EQ(Try(), 0);
    world().Free(world().ListByState(caster_, kStateTeleportBlocked));
    world().SetState(caster_, kStateTeleportBlocked, true);   // the bit alone does not block
    EXPECT_EQ(Try(), 1);
    EXPECT_EQ(Moves(), (Strings{"Teleport (130, 100) 0 0"}));

    // Mode 2 tests the collision at the target point against a mask. Collision 0x4 refuses, while
    // 0x1 passes.
    record_->teleportMode = 2;
    world().SetCollision(room_, 130, 100, 0x4);
    EXPECT_EQ(Try(), 0);
    world().SetCollision(room_, 130, 100, 0x1);   // outside mask 0x804
    EXPECT_EQ(Try(), 1);
    hasTarget_ = 0;
    EXPECT_EQ(Try(), 0) << "no target point";
    EXPECT_TRUE(world().sent().empty());
    // A null game or a null caster returns 0.
    EXPECT_EQ(CanTeleportTo(nullptr, caster_, 0, 0, 1), 0);
    EXPECT_EQ(CanTeleportTo(game_, nullptr, 0, 0, 1), 0);
}

// In mode 3 a target taken under 0x1 still succeeds, but the teleport order goes to another point.
// That point comes from FindFreePosition, given the caster's size 2 from Ord10589 and the mask
// 0x80D.
TEST_F(Teleport, ModeThreeMovesThePointToAFreeSpot) {
    record_->teleportMode = 3;
    world().SetCollision(room_, 130, 100, 0x1);
    EXPECT_EQ(Try(), 1);
    const Strings moves = Moves();
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_NE(moves[0], "Teleport (130, 100) 0 0");
    EXPECT_EQ(world().Calls(acc::D2COMMON_FindFreePosition).last()[2], 2u) << "the caster's size";
    EXPECT_EQ(world().Calls(acc::D2COMMON_FindFreePosition).last()[3], 0x80Du);
}

TEST_F(Teleport, BarriersNearTheWayRefuseAPointTheHostFindsTaken) {
    record_->teleportMode = 3;
    // In each case, classId and the point place one object, and crosses tells whether it counts as
    // a barrier on the way from (100, 100) to (130, 100).
    struct Case {
        const char* what;
        int32_t classId, x, y;
        bool crosses;
    };
    // The caster stands at (100, 100) and aims at (130, 100).
    const Case cases[] = {
        {"613 between, 24 away", 613, 124, 100, true},
        {"613 between, 25 away", 613, 125, 100, false},
        {"613 at the caster's x", 613, 100, 110, false},
        {"613 at the target's x", 613, 130, 100, false},
        {"614 at the target's x, 24 off", 614, 130, 124, true},
        {"614 at the caster's x, 24 off", 614, 100, 76, true},
        {"614 25 off", 614, 130, 125, false},
        {"614 past the target", 614, 131, 100, false},
        {"615 on the line, 24 along", 615, 124, 100, true},
        {"615 behind, 24 along", 615, 76, 100, true},
        {"615 25 along", 615, 125, 100, false},
        {"615 off the line", 615, 110, 101, false},
    };
    // The point is tested by the host's ordinal 10303 (1) or as a blocked position (2).
    int32_t blocked = 0;
    // Reports blocked only for mask 0x80D, so crowded 2 is seen only through this check.
    MRVN_STAND_IN(world(), D2COMMON_IsPositionBlocked,
                  [&](Unit*, int32_t, int32_t, uint32_t mask) { return mask == 0x80D ? blocked : 0; });
    // The cases show the rules. 613 counts only strictly between the two x values and under 25
    // from the caster's x. 614 counts within 24 in y at either end's x, but not past the target.
    // 615 counts on the line within 24 of the caster on either side. Each case runs with nothing
    // taken, with Ord10303 answering 1 and with IsPositionBlocked answering 1. Only a counting
    // object together with a taken point refuses.
    for (const Case& c : cases) {
        for (int crowded = 0; crowded <= 2; ++crowded) {
            Unit* object = world().AddObject(c.classId);
            world().Place(object, room_, c.x, c.y);
            // Alice is put back at (100, 100) before each Try, so every try starts from the same
            // point.
            world().Place(caster_, room_, 100, 100);
            targetCrowded_ = crowded == 1 ? 1 : 0;
            blocked = crowded == 2 ? 1 : 0;
            const bool refused = c.crosses && crowded != 0;
            EXPECT_EQ(Try(), refused ? 0 : 1) << c.what << " crowded " << crowded;
            world().Place(caster_, room_, 100, 100);
            EXPECT_EQ(Try(0), 1) << c.what << ": without the object checks";
            object->type = kUnitItem;   // out of the search from now on
        }
    }
}

}   // namespace
}   // namespace mrvn
