// A player's slot flags set by an area effect's skill for a number of frames,
// the client told of each change, and the timed event that clears them.
#include <gtest/gtest.h>

#include <vector>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/rules/SkillSlotFlags.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Bytes = std::vector<uint8_t>;

// SetUp adds kTownLevel with the town argument set to true, and kFieldLevel without it.
constexpr int32_t kFieldLevel = 2;
constexpr int32_t kTownLevel = 1;

class SkillSlotFlagsTest : public testing::WorldTest {
protected:
    // Each skill record's id equals its index, so skills_[0] has skill id 0. The game frame is
    // 400, so an event set 25 frames on is due at frame 425.
    void SetUp() override {
        WorldTest::SetUp();
        skills_ = world().MakeSkillRecords(300);
        for (int32_t i = 0; i < 300; ++i) skills_[i].id = i;
        world().AddLevel(kFieldLevel, 0);
        world().AddLevel(kTownLevel, 0, true);
        world().game()->frame = 400;
    }
    // A class-5 player, placed in a new 100 by 100 room of the given level.
    Unit* Player(int32_t level) {
        Unit* unit = world().AddPlayer("Alice", 5);   // class 5: skills 221 to 250 at 0 to 29, 370 at 30
        world().Place(unit, world().AddRoom(level, 0, 0, 100, 100), 10, 10);
        return unit;
    }
    // The message the client should get is byte 0x84, then the slot's low and high bytes, then the
    // value. The main flag uses slot 0xFFFF, sent as FF FF.
    static Bytes Message(uint16_t slot, uint8_t value) {
        return {0x84, static_cast<uint8_t>(slot), static_cast<uint8_t>(slot >> 8), value};
    }
    SkillRecord* skills_ = nullptr;
};

// A class-5 skill in the field takes the slot at its offset from 221, so 224 goes to slot 3. In
// town, skills 223 and 228 still take their slots, 2 and 7. A record of another class, or a skill
// outside the list, sets the main flag instead.
TEST_F(SkillSlotFlagsTest, FlagSetToldAndClearedByItsEvent) {
    struct Case {
        const char* what;
        int32_t skill, recordClass, level;
        int32_t index;   // -1 the main flag
    };
    const Case cases[] = {
        {"a class skill in the field", 224, 5, kFieldLevel, 3},
        {"skill 223 in town", 223, 5, kTownLevel, 2},
        {"skill 228 in town", 228, 5, kTownLevel, 7},
        {"the record's class is another", 224, 4, kFieldLevel, -1},
        {"not in the class list", 100, 5, kFieldLevel, -1},
    };
    for (const Case& c : cases) {
        Unit* alice = Player(c.level);
        PlayerData* player = PlayerDataOf(alice);
        skills_[c.skill].charClass = static_cast<uint8_t>(c.recordClass);
        const size_t sent = world().sent().size();
        // The result is the new event's address, and the event is due at 400 + 25 = 425.
        const uint32_t result = SetSkillSlotFlagForFrames(25, alice, world().game(), &skills_[c.skill]);
        const uint16_t slot = c.index < 0 ? 0xFFFF : static_cast<uint16_t>(c.index);
        EXPECT_EQ(player->mainSlotFlag, c.index < 0 ? 1 : 0) << c.what;
        for (int32_t i = 0; i < kSkillSlotFlags; ++i)
            EXPECT_EQ(player->skillSlotFlags[i], i == c.index ? 1 : 0) << c.what;
        ASSERT_EQ(world().sent().size(), sent + 1) << c.what;
        EXPECT_EQ(world().sent().back().client, player->client);
        EXPECT_EQ(world().sent().back().bytes, Message(slot, 1)) << c.what;

        TimedEvent* event = alice->timedEvents;
        ASSERT_NE(event, nullptr) << c.what;
        EXPECT_EQ(result, ToWord(event)) << c.what;
        EXPECT_EQ(event->kind, 12) << c.what;
        EXPECT_EQ(event->frame, 425u) << c.what;
        EXPECT_EQ(event->callback, &MrvnEdge_ClearPlayerSlotFlagCallback) << c.what;
        EXPECT_EQ(event->parameter2, c.index) << c.what;

        // Running the callback with the event's own parameters clears the flag it set and sends
        // the same slot with value 0.
        ClearPlayerSlotFlagCallback(world().game(), alice, 0, event->parameter1, event->parameter2);
        EXPECT_EQ(player->mainSlotFlag, 0) << c.what;
        if (c.index >= 0) {
            EXPECT_EQ(player->skillSlotFlags[c.index], 0) << c.what;
        }
        EXPECT_EQ(world().sent().back().bytes, Message(slot, 0)) << c.what;
    }
}

// Frames of 0 or less, a null game, unit or record, or skill id 0 return 0. A monster or a player
// without a client returns the skill id, 224. In town, a skill other than 223 or 228 returns the
// town answer. In none of these cases is a message sent, a flag set or an event added.
TEST_F(SkillSlotFlagsTest, RefusalsChangeNothing) {
    Unit* inTown = Player(kTownLevel);
    Unit* alice = Player(kFieldLevel);
    Unit* wolf = world().AddMonster(7);
    Unit* noClient = Player(kFieldLevel);
    PlayerDataOf(noClient)->client = nullptr;
    Room* townRoom = inTown->path->room;
    // IsRoomInTown answers 5 only for the town player's room, so the town case's result of 5 shows
    // that this answer is handed back.
    MRVN_STAND_IN(world(), D2COMMON_IsRoomInTown, [townRoom](Room* room) { return room == townRoom ? 5 : 0; });
    skills_[224].charClass = 5;
    struct Case {
        const char* what;
        int32_t frames;
        Unit* unit;
        bool game;
        SkillRecord* record;
        uint32_t result;
    };
    const Case cases[] = {
        {"frames 0", 0, alice, true, &skills_[224], 0},
        {"frames below 0", -3, alice, true, &skills_[224], 0},
        {"no game", 25, alice, false, &skills_[224], 0},
        {"no unit", 25, nullptr, true, &skills_[224], 0},
        {"no record", 25, alice, true, nullptr, 0},
        {"skill id 0", 25, alice, true, &skills_[0], 0},
        {"a monster", 25, wolf, true, &skills_[224], 224},
        {"a player without a client", 25, noClient, true, &skills_[224], 224},
        {"another skill in town: the town answer", 25, inTown, true, &skills_[224], 5},
    };
    for (const Case& c : cases) {
        const size_t sent = world().sent().size();
        EXPECT_EQ(::AreaEffectHookA1CD9(c.frames, c.unit, c.game ? world().game() : nullptr, c.record), c.result)
            << c.what;
        EXPECT_EQ(world().sent().size(), sent) << c.what;
        if (PlayerData* player = PlayerDataOf(c.unit)) {
            EXPECT_EQ(player->mainSlotFlag, 0) << c.what;
        }
        if (c.unit != nullptr) {
            EXPECT_EQ(c.unit->timedEvents, nullptr) << c.what;
        }
    }

    // The callback with an index outside -1 to 32 clears and sends nothing.
    PlayerDataOf(alice)->mainSlotFlag = 1;
    // Main flag 1 was set beforehand, so finding it still 1 afterwards shows that these indices
    // cleared nothing.
    for (int32_t index : {33, -2, 1000}) {
        const size_t sent = world().sent().size();
        ClearPlayerSlotFlagCallback(world().game(), alice, 0, 0, index);
        EXPECT_EQ(world().sent().size(), sent) << index;
    }
    EXPECT_EQ(PlayerDataOf(alice)->mainSlotFlag, 1);
}

// AreaEffectHookA09E3 gives the same result as AreaEffectHookA1CD9 for skill 224 in the field:
// slot 3 is set and the client is told.
TEST_F(SkillSlotFlagsTest, TheOtherSiteHandsTheSameValuesOn) {
    Unit* alice = Player(kFieldLevel);
    skills_[224].charClass = 5;
    ::AreaEffectHookA09E3(25, alice, world().game(), &skills_[224]);
    EXPECT_EQ(PlayerDataOf(alice)->skillSlotFlags[3], 1);
    EXPECT_EQ(world().sent().back().bytes, Message(3, 1));
}

}   // namespace
}   // namespace mrvn
