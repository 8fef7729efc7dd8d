// Town areas on the simulated world: the rectangles of levels 157, 159 and
// 166 at their edges, the protected-area flag, the room outside town, skills
// in town by class-skill slot, the items a town area refuses, and the host's
// calls reaching each test at its patched site.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/PatchAppliers.h"
#include "morvane/core/ids/ItemQualities.h"
#include "morvane/rules/TownAreaRules.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/SimClient.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;

constexpr int32_t kTownLevel = 1;    // a host town
constexpr int32_t kFieldLevel = 2;   // neither town nor town area

class TownAreaRulesTest : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        world().AddLevel(kTownLevel, 0, /*town*/ true);
        world().AddLevel(kFieldLevel, 0);
        for (int32_t level : {157, 159, 166}) world().AddLevel(level, 4);
        MRVN_STAND_IN(world(), D2COMMON_Ord11138, [](Unit*, Unit*, int32_t) { return 7; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10822, [](Unit*) { return 5; });
    }

    // A player standing at (x, y) in a fresh room of the level.
    Unit* PlayerAt(int32_t level, int32_t x, int32_t y, int32_t charClass = 0) {
        Unit* player = world().AddPlayer("Alice", charClass);
        Place(player, level, x, y);
        return player;
    }
    Room* Place(Unit* unit, int32_t level, int32_t x, int32_t y) {
        Room* room = world().AddRoom(level, x - 10, y - 10, 40, 40);
        world().Place(unit, room, x, y);
        return room;
    }
    static void Flag(Unit* player) { PlayerDataOf(player)->inProtectedArea = 1; }
};

// The rectangles at their edges: each corner inside, one step past each
// side outside. The host's own town test decides outside (0 here).
TEST_F(TownAreaRulesTest, RectanglesHoldTheirEdges) {
    struct Rect {
        int32_t level, x1, x2, y1, y2;
    };
    const Rect rects[] = {
        {157, 20656, 20698, 10268, 10322},
        {159, 20473, 20517, 11641, 11672},
        {166, 20818, 20843, 13068, 13093},
    };
    for (const Rect& r : rects) {
        struct Point {
            int32_t x, y;
            int32_t expected;
        };
        const Point points[] = {
            {r.x1, r.y1, 1},     {r.x2, r.y2, 1},     {r.x1, r.y2, 1},     {r.x2, r.y1, 1},
            {r.x1 - 1, r.y1, 0}, {r.x2 + 1, r.y1, 0}, {r.x1, r.y1 - 1, 0}, {r.x1, r.y2 + 1, 0},
        };
        for (const Point& p : points) {
            Unit* player = PlayerAt(r.level, p.x, p.y);
            Room* room = player->path->room;
            world().client().SetLocalPlayer(player);
            EXPECT_EQ(IsUnitInTownAreaServer(room, player), p.expected) << r.level << " " << p.x << "," << p.y;
            EXPECT_EQ(MrvnEdge_IsUnitInTownAreaClient(room), p.expected) << r.level << " " << p.x << "," << p.y;
            EXPECT_EQ(MrvnEdge_IsUnitInTownHook(player), p.expected) << r.level << " " << p.x << "," << p.y;
        }
    }
}

TEST_F(TownAreaRulesTest, OtherLevelsAndMissingLinksAskTheHost) {
    Unit* inTown = PlayerAt(kTownLevel, 100, 100);
    Unit* inField = PlayerAt(kFieldLevel, 20660, 10300);   // inside 157's rectangle, but level 2
    world().client().SetLocalPlayer(inTown);
    EXPECT_EQ(IsUnitInTownAreaServer(inTown->path->room, inTown), 1);
    EXPECT_EQ(MrvnEdge_IsUnitInTownAreaClient(inTown->path->room), 1);
    EXPECT_EQ(IsUnitInTownAreaServer(inField->path->room, inField), 0);

    // The client's room is in a town-area level but its local player is
    // missing or elsewhere: the host's answer for the room.
    Unit* remote = PlayerAt(157, 20660, 10300);
    world().client().SetLocalPlayer(nullptr);
    EXPECT_EQ(MrvnEdge_IsUnitInTownAreaClient(remote->path->room), 0);
    world().client().SetLocalPlayer(inField);   // the local player's position counts, not its level
    EXPECT_EQ(MrvnEdge_IsUnitInTownAreaClient(remote->path->room), 1);

    EXPECT_EQ(IsUnitInTownAreaServer(remote->path->room, nullptr), 0);
    EXPECT_EQ(MrvnEdge_IsUnitInTownHook(nullptr), 0);
    Unit* roomless = world().AddPlayer("Bob");
    EXPECT_EQ(MrvnEdge_IsUnitInTownHook(roomless), 0);
    EXPECT_EQ(world().Calls(acc::D2COMMON_IsRoomInTown).calls().size(), 5u) << "null rooms are not handed to the host";
}

// A player flagged as in a protected area is in town in any town-area level;
// a monster or an unflagged player outside the rectangle is not.
TEST_F(TownAreaRulesTest, TheProtectedAreaFlagCountsInTownAreaLevels) {
    Unit* flagged = PlayerAt(159, 100, 100);
    Flag(flagged);
    EXPECT_EQ(IsUnitInTownAreaServer(flagged->path->room, flagged), 1);
    EXPECT_EQ(MrvnEdge_IsUnitInTownHook(flagged), 1);

    Unit* plain = PlayerAt(159, 100, 100);
    EXPECT_EQ(IsUnitInTownAreaServer(plain->path->room, plain), 0);
    Unit* wolf = world().AddMonster(7);
    Place(wolf, 157, 20660, 10300);
    EXPECT_EQ(IsUnitInTownAreaServer(wolf->path->room, wolf), 1) << "any unit in the rectangle";

    Unit* flaggedInField = PlayerAt(kFieldLevel, 100, 100);
    Flag(flaggedInField);
    EXPECT_EQ(IsUnitInTownAreaServer(flaggedInField->path->room, flaggedInField), 0);
}

TEST_F(TownAreaRulesTest, RoomOutsideTownAreaLeavesOut157And159Only) {
    struct Case {
        int32_t level, x, y;
        bool flagged;
        bool keepsRoom;
    };
    const Case cases[] = {
        {157, 20656, 10268, false, false},
        {157, 20655, 10268, false, true},
        {159, 20517, 11672, false, false},
        {159, 20518, 11672, false, true},
        {166, 20818, 13068, false, true},   // level 166's rectangle does not count
                                            // here
        {kFieldLevel, 50, 50, true, false},
        {kFieldLevel, 50, 50, false, true},
    };
    for (const Case& c : cases) {
        Unit* player = PlayerAt(c.level, c.x, c.y);
        if (c.flagged) Flag(player);
        EXPECT_EQ(MrvnEdge_GetRoomOutsideTownArea(player), c.keepsRoom ? player->path->room : nullptr)
            << c.level << " " << c.x << "," << c.y;
    }
    EXPECT_EQ(MrvnEdge_GetRoomOutsideTownArea(nullptr), nullptr);
}

TEST_F(TownAreaRulesTest, TouchRangeOnlyForAPlayerInATownAreaLevel) {
    Unit* other = world().AddMonster(7);
    Unit* inArea = PlayerAt(166, 1, 1);
    Unit* inField = PlayerAt(kFieldLevel, 1, 1);
    Unit* monster = world().AddMonster(8);
    Place(monster, 157, 1, 1);
    EXPECT_EQ(IsInTouchRangeInTownArea(inArea, other), 7);
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord11138).last(), (std::vector<uint32_t>{ToWord(inArea), ToWord(other), 0}));
    EXPECT_EQ(IsInTouchRangeInTownArea(inField, other), 0);
    EXPECT_EQ(IsInTouchRangeInTownArea(monster, other), 0);
    EXPECT_EQ(IsInTouchRangeInTownArea(inArea, nullptr), 0);
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord11138).calls().size(), 1u);
}

// Class 1's list holds 33 skills: 36 at position 0, 383 at position 32.
TEST_F(TownAreaRulesTest, SkillsOutsideTownFollowTheirSlotFlag) {
    world().MakeSkillRecords(400);
    for (int32_t id : {36, 383, 37}) GetSkillRecord(id)->charClass = 1;
    GetSkillRecord(100)->charClass = 3;
    GetSkillRecord(200)->charClass = 1;   // of the class, but not in its list
    Unit* player = PlayerAt(kFieldLevel, 5, 5, /*class*/ 1);
    PlayerData* data = PlayerDataOf(player);
    data->skillSlotFlags[0] = 1;
    data->skillSlotFlags[32] = 0;
    data->skillSlotFlags[1] = 0;
    data->mainSlotFlag = 1;

    struct Case {
        uint16_t skill;
        int32_t expected;
    };
    const Case cases[] = {
        {36, 0},    // position 0, flag set
        {383, 1},   // position 32, flag clear
        {37, 1},    // position 1, flag clear
        {100, 0},   // another class's skill: the main flag
        {200, 0},   // not in the class list: the main flag
        {999, 0},   // no record: the main flag
    };
    for (const Case& c : cases) {
        uint16_t entry[2] = {c.skill, 0};
        EXPECT_EQ(IsSkillAllowedInTown(player, entry), c.expected) << c.skill;
    }
    data->mainSlotFlag = 0;
    uint16_t other[2] = {100, 0};
    EXPECT_EQ(IsSkillAllowedInTown(player, other), 1);

    // In town everything is allowed; a non-player or no entry nothing.
    data->mainSlotFlag = 1;
    Place(player, kTownLevel, 5, 5);
    uint16_t flagged[2] = {36, 0};
    EXPECT_EQ(IsSkillAllowedInTown(player, flagged), 1);
    Unit* monster = world().AddMonster(1);
    Place(monster, kTownLevel, 5, 5);
    EXPECT_EQ(IsSkillAllowedInTown(monster, flagged), 0);
    EXPECT_EQ(IsSkillAllowedInTown(player, nullptr), 0);
    EXPECT_EQ(IsSkillAllowedInTown(nullptr, flagged), 0);
}

TEST_F(TownAreaRulesTest, TownAreaItemsOutOfPlaceAreRefused) {
    Unit* inArea = PlayerAt(157, 1, 1);
    Unit* outside = PlayerAt(kFieldLevel, 1, 1);
    auto item = [&](Unit* owner, int32_t type, int32_t quality, int32_t row, int32_t mark = 9) {
        Unit* it = world().AddItem("tai ", type, quality);
        world().PutInInventory(owner, it);
        it->path->staticY = row;
        ItemDataOf(it)->propertiesMark = mark;
        return it;
    };
    struct Case {
        const char* what;
        Unit* item;
        int32_t expected;
    };
    Unit* stored = item(outside, 221, kItemQualityNormal, 4);
    ItemDataOf(stored)->storagePage = 1;
    const Case cases[] = {
        {"221 outside a town-area level", item(outside, 221, kItemQualityNormal, 4), -1},
        {"221 in a town-area level", item(inArea, 221, kItemQualityNormal, 4), 5},
        {"221 in row 3", item(inArea, 221, kItemQualityNormal, 3), -1},
        {"13 in row 3", item(outside, 13, kItemQualityNormal, 3), -1},
        {"13 in row 4", item(outside, 13, kItemQualityNormal, 4), 5},
        {"another type in row 0", item(outside, 12, kItemQualityNormal, 0), 5},
        {"221 on another page", stored, 5},
    };
    for (const Case& c : cases) EXPECT_EQ(MrvnEdge_CheckItemAllowedHook(c.item), c.expected) << c.what;
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10822).calls().size(), 4u);
}

// A unique of these types is refused when the same inventory holds another
// unique with the same +0x28, on page 0 and in row 4 or below.
TEST_F(TownAreaRulesTest, ASecondUniqueOfAKindIsRefused) {
    struct Case {
        const char* what;
        int32_t otherQuality, otherRow, otherMark;
        uint8_t otherPage;
        int32_t expected;
    };
    const Case cases[] = {
        {"same kind", kItemQualityUnique, 4, 9, 0, -1},     {"other kind", kItemQualityUnique, 4, 8, 0, 5},
        {"other in row 3", kItemQualityUnique, 3, 9, 0, 5}, {"other on another page", kItemQualityUnique, 4, 9, 1, 5},
        {"other not unique", kItemQualitySet, 4, 9, 0, 5},
    };
    for (const Case& c : cases) {
        Unit* owner = PlayerAt(157, 1, 1);
        Unit* unique = world().AddItem("uni ", 13, kItemQualityUnique);
        Unit* other = world().AddItem("uni ", 13, c.otherQuality);
        for (Unit* it : {other, unique}) {
            world().PutInInventory(owner, it);
            it->path->staticY = 4;
            ItemDataOf(it)->propertiesMark = 9;
        }
        other->path->staticY = c.otherRow;
        ItemDataOf(other)->propertiesMark = c.otherMark;
        ItemDataOf(other)->storagePage = c.otherPage;
        EXPECT_EQ(MrvnEdge_CheckItemAllowedHook(unique), c.expected) << c.what;
    }
    Unit* alone = world().AddItem("uni ", 13, kItemQualityUnique);
    world().PutInInventory(PlayerAt(157, 1, 1), alone);
    alone->path->staticY = 4;
    EXPECT_EQ(MrvnEdge_CheckItemAllowedHook(alone), 5) << "the item itself is not a second one";
    EXPECT_EQ(MrvnEdge_CheckItemAllowedHook(nullptr), 5);
}

// The client's and the server's rectangle tests run per room look-up; in the
// rectangle they call no host routine.
TEST_F(TownAreaRulesTest, RectangleTestsAllocateNothing) {
    Unit* player = PlayerAt(166, 20820, 13070);
    world().client().SetLocalPlayer(player);
    Room* room = player->path->room;
    testing::AllocationScope scope;
    const int32_t client = MrvnEdge_IsUnitInTownAreaClient(room);
    const int32_t server = IsUnitInTownAreaServer(room, player);
    const size_t allocations = scope.count();
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(client + server, 2);
}

// The paths that ask the host (the room's town test, the unit's room) run per
// room look-up too. The world records those calls as usual; what its
// stand-ins allocate is the host's, so the count is own code's alone.
TEST_F(TownAreaRulesTest, PathsThroughTheHostAllocateNothing) {
    Unit* inTown = PlayerAt(kTownLevel, 500, 500);
    Unit* inField = PlayerAt(kFieldLevel, 900, 900);
    Unit* outsideRectangle = PlayerAt(166, 20000, 13000);
    world().client().SetLocalPlayer(outsideRectangle);
    const uint16_t skill = 54;
    world().MakeSkillRecords(400);
    struct Case {
        const char* what;
        int32_t (*run)(Unit*, const void*);
        Unit* unit;
        int32_t expected;
    } cases[] = {
        {"client, outside the rectangle",
         [](Unit* u, const void*) { return MrvnEdge_IsUnitInTownAreaClient(u->path->room); }, outsideRectangle, 0},
        {"server, a town room", [](Unit* u, const void*) { return IsUnitInTownAreaServer(u->path->room, u); }, inTown,
         1},
        {"hook, a field room", [](Unit* u, const void*) { return MrvnEdge_IsUnitInTownHook(u); }, inField, 0},
        {"hook, a town room", [](Unit* u, const void*) { return MrvnEdge_IsUnitInTownHook(u); }, inTown, 1},
        {"skill in a town room", [](Unit* u, const void* s) { return IsSkillAllowedInTown(u, s); }, inTown, 1},
    };
    for (const Case& c : cases) c.run(c.unit, &skill);   // thunks bind on their first call
    world().ClearCalls();
    for (const Case& c : cases) {
        testing::AllocationScope scope;
        const int32_t result = c.run(c.unit, &skill);
        const size_t allocations = scope.count();
        EXPECT_EQ(allocations, 0u) << c.what;
        EXPECT_EQ(result, c.expected) << c.what;
    }
    // The host was asked on every path, and the world kept each call.
    EXPECT_EQ(world().Calls(acc::D2COMMON_IsRoomInTown).calls().size(), 5u);
    EXPECT_EQ(world().Calls(acc::D2COMMON_GetUnitRoom).calls().size(), 3u);
}

// ---- the host's calls at the patched sites ----------------------------------------------

class TownAreaSites : public TownAreaRulesTest {
protected:
    void SetUp() override {
        TownAreaRulesTest::SetUp();
        LoadGameModules();
        ASSERT_EQ(ApplyPatchTable(), 1);
    }
    static uint8_t* Site(GameModule module, uint32_t offset) {
        return static_cast<uint8_t*>(gModuleTable[module].handle) + offset;
    }
    static sim::Regs Sentinels() {
        return {
            .eax = 0xA1A1, .ecx = 0xC1C1, .edx = 0xD2D2, .ebx = 0xB0B0, .esi = 0x5151, .edi = 0xD1D1, .ebp = 0xE0E0};
    }
};

TEST_F(TownAreaSites, EachSiteReachesItsTestAndReturnsBalanced) {
    world().MakeSkillRecords(400);
    Unit* inside = PlayerAt(157, 20660, 10300);
    Unit* outside = PlayerAt(157, 20000, 10300);
    world().client().SetLocalPlayer(inside);
    Unit* refused = world().AddItem("tai ", 221, kItemQualityNormal);
    world().PutInInventory(PlayerAt(kFieldLevel, 1, 1), refused);   // type 221 away from a town area
    refused->path->staticY = 4;
    uint16_t entry[2] = {36, 0};
    PlayerDataOf(outside)->mainSlotFlag = 0;

    struct Case {
        GameModule module;
        uint32_t site;
        std::vector<uint32_t> pushed;
        const char* reg;   // the register the site passes a unit in, or null
        Unit* unit;
        uint32_t expected;
    };
    const uint32_t roomIn = ToWord(inside->path->room), roomOut = ToWord(outside->path->room);
    const Case cases[] = {
        {kD2Client, 0x76B7B, {roomIn}, nullptr, nullptr, 1},
        {kD2Client, 0x762DC, {roomIn}, nullptr, nullptr, 1},
        {kD2Client, 0x77774, {roomIn}, nullptr, nullptr, 1},
        {kD2Game, 0xF1147, {roomIn}, "edi", inside, 1},
        {kD2Game, 0xB143D, {roomIn}, "esi", inside, 1},
        {kD2Game, 0xB1DCE, {roomOut}, "esi", outside, 0},
        {kD2Game, 0xA4A4A, {ToWord(inside)}, nullptr, nullptr, 1},
        {kD2Game, 0xB072A, {ToWord(inside)}, nullptr, nullptr, 0},
        {kD2Game, 0xB11AA, {ToWord(outside)}, nullptr, nullptr, roomOut},
        {kD2Common, 0x52462, {ToWord(entry)}, "eax", outside, 1},
        {kD2Common, 0x27029, {ToWord(refused)}, nullptr, nullptr, static_cast<uint32_t>(-1)},
    };
    for (const Case& c : cases) {
        uint8_t* caller = testing::WrapHostCallAt(Site(c.module, c.site), c.pushed);
        sim::Regs in = Sentinels();
        if (c.reg != nullptr) {
            const uint32_t unit = ToWord(c.unit);
            if (std::strcmp(c.reg, "edi") == 0) in.edi = unit;
            if (std::strcmp(c.reg, "esi") == 0) in.esi = unit;
            if (std::strcmp(c.reg, "eax") == 0) in.eax = unit;
        }
        const sim::CallOutcome out = sim::CallWithRegisters(caller, in, {}, 4);
        EXPECT_EQ(out.regs.eax, c.expected) << std::hex << c.site;
        EXPECT_EQ(out.bytesRemoved, 0) << std::hex << c.site << ": the callee removes what the host pushed";
        EXPECT_EQ(out.regs.ebx, in.ebx) << std::hex << c.site;
        EXPECT_EQ(out.regs.esi, in.esi) << std::hex << c.site;
        EXPECT_EQ(out.regs.edi, in.edi) << std::hex << c.site;
        EXPECT_EQ(out.regs.ebp, in.ebp) << std::hex << c.site;
    }
}

}   // namespace
}   // namespace mrvn
