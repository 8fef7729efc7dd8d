// The town-area exceptions at the host's checks: whose portal, distinct
// records, the object check outside map levels, rooms refused, units allowed
// and the host test's shortcut.
#include "morvane/binding/HostEdges.h"
#include "morvane/rules/TownAreaExceptions.h"

#include <gtest/gtest.h>

#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

// Levels 157 and 166 are the town-area levels in these cases, 40 is neither a town-area level nor
// a map level, and 140 is one the object check treats as a map level.
constexpr int32_t kTownAreaLevel = 157;
constexpr int32_t kOtherTownAreaLevel = 166;
constexpr int32_t kPlainLevel = 40;
constexpr int32_t kMapLevel = 140;

class TownAreaExceptions : public testing::WorldTest {
protected:
    // The town room lies in level 157 at x 0 and the plain room in level 40 at x 1000, each 100 by
    // 100, so a player placed in one cannot fall into the other's rectangle.
    void SetUp() override {
        WorldTest::SetUp();
        for (int32_t level : {kTownAreaLevel, kOtherTownAreaLevel, kPlainLevel, kMapLevel}) world().AddLevel(level, 0);
        townRoom_ = world().AddRoom(kTownAreaLevel, 0, 0, 100, 100);
        plainRoom_ = world().AddRoom(kPlainLevel, 1000, 0, 100, 100);
        MRVN_STAND_IN(world(), D2COMMON_GetQuestFlag, [](void*, int32_t quest, int32_t flag) { return quest + flag; });
    }
    Unit* PlayerIn(Room* room) {
        // Each call adds a new player, so players placed in the same room still have different
        // unit ids.
        Unit* player = world().AddPlayer("Alice");
        world().Place(player, room, room->rectX + 10, 10);
        return player;
    }
    Room* townRoom_ = nullptr;
    Room* plainRoom_ = nullptr;
};

TEST_F(TownAreaExceptions, AnotherOwnersObjectOutsideTheTownAreaLevels) {
    Unit* inTown = PlayerIn(townRoom_);
    Unit* outside = PlayerIn(plainRoom_);
    // The target level is stored as a uint8_t; 40, 157 and 166 all fit.
    auto portalTo = [&](int32_t level) {
        Unit* portal = world().AddObject(60);
        ObjectDataOf(portal)->targetLevel = static_cast<uint8_t>(level);
        return portal;
    };
    Unit* toTown = portalTo(kOtherTownAreaLevel);
    Unit* toPlain = portalTo(kPlainLevel);
    Unit* unowned = portalTo(kPlainLevel);
    ObjectOwnerRecord* outsideOwns = world().Allocate<ObjectOwnerRecord>(8);
    outsideOwns->ownerId = outside->unitId;
    ObjectOwnerRecord* nobodyOwns = world().Allocate<ObjectOwnerRecord>(8);
    nobodyOwns->ownerId = -1;
    MRVN_STAND_IN(world(), D2COMMON_Ord10181, [&](Unit* object) -> ObjectOwnerRecord* {
        if (object == unowned) return nullptr;
        return object == toPlain ? outsideOwns : nobodyOwns;
    });
    auto* record = world().Allocate<ObjectOperateRecord>(0x14);
    struct Case {
        const char* what;
        Unit* object;
        Unit* unit;
        uint32_t answer;
    };
    // The table shows the rule: 0 when the object leads to a town-area level or the unit stands in
    // one; otherwise 1 when the unit's id differs from the owner's. A missing unit, object or
    // owner record counts as -1, so "both -1" gives 0.
    const Case cases[] = {
        {"the object leads to a town-area level", toTown, outside, 0},
        {"the unit stands in a town-area level", toPlain, inTown, 0},
        {"the owner itself, outside", toPlain, outside, 0},
        {"another owner, outside", toPlain, PlayerIn(plainRoom_), 1},
        {"no owner record, the unit present", unowned, outside, 1},
        {"no owner record and no unit: both -1", unowned, nullptr, 0},
        {"no unit, an owner", toPlain, nullptr, 1},
        {"no object, a unit", nullptr, outside, 1},
        {"neither", nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        record->object = c.object;
        record->player = c.unit;
        // Calls are cleared per case so the check below sees only this case's host calls.
        world().ClearCalls();
        EXPECT_EQ(IsOtherOwnerOutsideTownArea(record), c.answer) << c.what;
        if (c.object == nullptr) {
            EXPECT_TRUE(world().Calls(acc::D2COMMON_Ord10181).calls().empty())
                << c.what << ": the host is not asked about no object";
        }
    }
    // A null record is read as no unit and no owner, both -1, so the answer is 0.
    EXPECT_EQ(IsOtherOwnerOutsideTownArea(nullptr), 0u) << "no record: no unit and no owner";
}

TEST_F(TownAreaExceptions, DistinctRecords) {
    auto* a = world().Allocate<LinkedRecord>(0x60);
    auto* b = world().Allocate<LinkedRecord>(0x60);
    auto* shared = world().Allocate<LinkedRecord>(0x60);
    struct Case {
        const char* what;
        LinkedRecord *a, *b;
        void *aLink, *bLink;
        uint32_t id1, id2;
        uint32_t answer;
    };
    // A missing record gives 1 before the ids are looked at: "b missing" has equal ids and still
    // answers 1. Ids that agree in their low 16 bits count as equal, as 0x10007 and 0x20007 show.
    // Two records that share a non-null +0x5C link are not distinct.
    const Case cases[] = {
        {"a missing", nullptr, b, nullptr, nullptr, 1, 2, 1},
        {"b missing", a, nullptr, nullptr, nullptr, 1, 1, 1},
        {"equal ids", a, b, nullptr, nullptr, 7, 7, 0},
        {"ids equal in their low 16 bits", a, b, nullptr, nullptr, 0x10007, 0x20007, 0},
        {"a shared +0x5C record", a, b, shared, shared, 7, 8, 0},
        {"different +0x5C records", a, b, shared, a, 7, 8, 1},
        {"neither has a +0x5C record", a, b, nullptr, nullptr, 7, 8, 1},
    };
    // The same two records are reused, so both links are reset for every case, even when the case
    // passes null for a or b.
    for (const Case& c : cases) {
        a->shared = c.aLink;
        b->shared = c.bLink;
        EXPECT_EQ(AreDistinctRecordsHook(c.a, c.b, c.id1, c.id2), c.answer) << c.what;
    }
}

TEST_F(TownAreaExceptions, ObjectCheckOutsideTheMapLevels) {
    auto* data = world().Allocate<ObjectData>(0x10);
    auto* record = world().Allocate<ObjectOperateRecord>(0x14);
    void* quests = world().Allocate(0x40);
    struct Case {
        const char* what;
        ObjectOperateRecord* record;
        ObjectData* data;
        int32_t objectClass, level;
        bool decided;
    };
    // Only a class-60 object whose target level is not a map level decides the answer itself (1).
    // Every other case, including a missing record or missing data, falls through to the host's
    // quest flag.
    const Case cases[] = {
        {"class 60 outside the map levels", record, data, 60, kPlainLevel, true},
        {"class 60 in a map level", record, data, 60, kMapLevel, false},
        {"another class", record, data, 59, kPlainLevel, false},
        {"no object data", record, nullptr, 60, kPlainLevel, false},
        {"no record", nullptr, data, 60, kPlainLevel, false},
    };
    for (const Case& c : cases) {
        world().ClearCalls();
        record->objectData = c.data;
        record->classRecordIndex = c.objectClass;
        // The target level is written into the shared data even in cases that pass no data, so the
        // check must not read it through the case.
        data->targetLevel = static_cast<uint8_t>(c.level);
        const uint32_t answer = ObjectCheckOutsideMapsHook(quests, 30, 4, c.record);
        testing::StandIn& flag = world().Calls(acc::D2COMMON_GetQuestFlag);
        if (c.decided) {
            EXPECT_EQ(answer, 1u) << c.what;
            EXPECT_TRUE(flag.calls().empty()) << c.what;
        } else {
            EXPECT_EQ(answer, 34u) << c.what << ": the host's flag";
            EXPECT_EQ(flag.last(), (Words{ToWord(quests), 30, 4})) << c.what;
        }
    }
}

TEST_F(TownAreaExceptions, RoomsOfTownAreaLevelsAreRefused) {
    MRVN_STAND_IN(world(), D2GAME_Off79210, [](uint32_t, uint32_t, uint32_t, uint32_t, Room*) { return 0x792; });
    // The orphan room is allocated raw and belongs to no added level, so it is not refused.
    Room* orphan = world().Allocate<Room>(0x80);
    for (Room* room : {townRoom_, world().AddRoom(kOtherTownAreaLevel, 3000, 0)}) {
        EXPECT_EQ(MrvnEdge_RefuseInTownAreaRoom(1, 2, 3, 4, room), 0);
    }
    EXPECT_TRUE(world().Calls(acc::D2GAME_Off79210).calls().empty());
    // A plain room, the orphan and null are all passed to the host with the five arguments
    // unchanged, and the host's 0x792 comes back.
    for (Room* room : {plainRoom_, orphan, static_cast<Room*>(nullptr)}) {
        world().ClearCalls();
        EXPECT_EQ(MrvnEdge_RefuseInTownAreaRoom(1, 2, 3, 4, room), 0x792);
        EXPECT_EQ(world().Calls(acc::D2GAME_Off79210).last(), (Words{1, 2, 3, 4, ToWord(room)}));
    }
}

TEST_F(TownAreaExceptions, UnitsLeavingTheTownAreaAndTheHostSetting) {
    auto* client = world().Allocate<ClientRecord>(0x200);
    Unit* inTown = PlayerIn(townRoom_);
    Unit* outside = PlayerIn(plainRoom_);
    struct Case {
        const char* what;
        Unit* unit;
        bool withRecord;
        int32_t setting;
        uint16_t flagsBefore;
        uint32_t answer;
        uint16_t flagsAfter;
    };
    // The unit is allowed with flags unchanged when it is in a town-area level, or when there is
    // no unit or no record. Otherwise bit 0x08 is set. A record that already has 0x08 gives 0.
    // With a nonzero setting, the unit is allowed only if 0x04 was already set; any nonzero value
    // counts, as 7 shows.
    const Case cases[] = {
        {"in a town-area level", inTown, true, 1, 0x0100, 1, 0x0100},
        {"no unit", nullptr, true, 1, 0x0100, 1, 0x0100},
        {"no record", outside, false, 1, 0, 1, 0},
        {"outside, setting off", outside, true, 0, 0x0100, 1, 0x0108},
        {"outside, setting on, without 0x04", outside, true, 1, 0x0100, 0, 0x0108},
        {"outside, setting on, with 0x04", outside, true, 7, 0x0104, 1, 0x010C},
        {"outside, already marked", outside, true, 1, 0x0008, 0, 0x0008},
    };
    for (const Case& c : cases) {
        // The host setting is global and is rewritten for each case, so no case depends on the one
        // before it.
        MRVN_HOST_VARIABLE(D2GAME_Off111C3C) = c.setting;
        client->flags = c.flagsBefore;
        EXPECT_EQ(AllowInTownAreaHook(c.unit, c.withRecord ? client : nullptr), c.answer) << c.what;
        EXPECT_EQ(client->flags, c.flagsAfter) << c.what;
    }
}

TEST_F(TownAreaExceptions, TheShortcutAnswersInTownAreaLevelsOnly) {
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off38180, [](Unit*, uint32_t, uint32_t) { return 0x381u; });
    // A player in a town-area level gets 1 without the host being asked.
    EXPECT_EQ(TownAreaShortcutHook(PlayerIn(townRoom_), 5, 6), 1u);
    EXPECT_TRUE(world().Calls(acc::D2GAME_Off38180).calls().empty());
    // The monster is never placed, so it has no room; it takes the host path along with the
    // plain-room player and null.
    for (Unit* unit : {PlayerIn(plainRoom_), world().AddMonster(3), static_cast<Unit*>(nullptr)}) {
        world().ClearCalls();
        EXPECT_EQ(TownAreaShortcutHook(unit, 5, 6), 0x381u);
        EXPECT_EQ(world().Calls(acc::D2GAME_Off38180).last(), (Words{ToWord(unit), 5, 6}));
    }
}

}   // namespace
}   // namespace mrvn
