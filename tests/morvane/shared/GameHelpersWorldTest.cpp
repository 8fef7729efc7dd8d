// The helpers that read the host's tables and records or call its routines,
// run against the simulated world.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/core/ids/ItemQualities.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/HeaderTables.h"
#include "tests/morvane/support/SimMonsterOwner.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using GameHelpers = testing::WorldTest;

// ---- look-ups ---------------------------------------------------------------------

TEST_F(GameHelpers, LookUpsAreBoundedByTheirCounts) {
    SkillRecord* skills = world().MakeSkillRecords(10);
    MissileRecord* missiles = world().MakeMissileRecords(3);
    MonsterClassRecord* monsters = world().MakeMonsterClassRecords(4);
    LevelRecord* levels = world().MakeLevelRecords(5);

    EXPECT_EQ(GetSkillRecord(0), &skills[0]);
    EXPECT_EQ(GetSkillRecord(9), &skills[9]);
    // Skill records lie 572 bytes apart, so record 9 starts 5148 bytes into the block.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(GetSkillRecord(9)) - reinterpret_cast<uint8_t*>(skills), 9 * 572);
    EXPECT_EQ(GetSkillRecord(10), nullptr);
    // A negative index gives null, the same as one at or past the count.
    EXPECT_EQ(GetSkillRecord(-1), nullptr);
    EXPECT_EQ(GetMissileRecord(2), &missiles[2]);
    EXPECT_EQ(GetMissileRecord(3), nullptr);
    EXPECT_EQ(GetMonStatsRecord(3), &monsters[3]);
    EXPECT_EQ(GetMonStatsRecord(4), nullptr);
    EXPECT_EQ(GetLevelRecord(4), &levels[4]);
    EXPECT_EQ(GetLevelRecord(0), nullptr);   // even though the table holds a record 0
    EXPECT_EQ(GetLevelRecord(5), nullptr);
    EXPECT_EQ(GetItemStatCostRecord(0), nullptr);   // count 0
    ItemStatCostRecord* costs = world().MakeItemStatCostRecords(2);
    EXPECT_EQ(GetItemStatCostRecord(1), &costs[1]);

    // The block is read anew on every call.
    SkillRecord* other = world().MakeSkillRecords(20);
    EXPECT_EQ(GetSkillRecord(15), &other[15]);
    // With the table pointer gone, every skill look-up gives null.
    world().tables()->skills = nullptr;
    EXPECT_EQ(GetSkillRecord(1), nullptr);
}

TEST_F(GameHelpers, ItemTypeRecordsOnlyForItemsWithAPositiveType) {
    ItemTypeRecord* types = world().MakeItemTypeRecords(50);
    Unit* ring = world().AddItem("rin ", 10);
    Unit* plain = world().AddItem("xyz ", 0);
    Unit* odd = world().AddItem("abc ", 50);
    Unit* wolf = world().AddMonster(0);
    // The type read from the item indexes the type table: ring type 10 gives types[10].
    EXPECT_EQ(GetItemTypeRecord(ring), &types[10]);
    EXPECT_EQ(GetItemTypeRecord(plain), nullptr);
    // Type 50 equals the table count of 50, so it falls outside and gives null. Type 0 and
    // non-items also give null.
    EXPECT_EQ(GetItemTypeRecord(odd), nullptr);
    EXPECT_EQ(GetItemTypeRecord(wolf), nullptr);
    EXPECT_EQ(GetItemTypeRecord(nullptr), nullptr);
}

TEST_F(GameHelpers, SkillByStateAndTheTreasureBaseOffset) {
    SkillRecord* skills = world().MakeSkillRecords(5);
    for (int i = 0; i < 5; ++i) skills[i].id = 100 + i;
    skills[2].auraState = 40;
    skills[4].auraState = 40;
    // The first record in table order with state 40 wins. That is skills[2], with id 102, even
    // though skills[4] has the same state.
    EXPECT_EQ(FindSkillIdByState(40), 102);
    // When no record carries the state, the result is 0, not an index.
    EXPECT_EQ(FindSkillIdByState(41), 0);

    EXPECT_EQ(GetMonsterClassOffsetFromTreasureBase(5), 5);   // no record 967: nothing added
    MonsterClassRecord* monsters = world().MakeMonsterClassRecords(1000);
    monsters[967].field86 = 30;
    // Record 967 now exists, so its field86 of 30 is added: 5 + 30 = 35.
    EXPECT_EQ(GetMonsterClassOffsetFromTreasureBase(5), 35);
}

// ---- texts ----------------------------------------------------------------------------

TEST_F(GameHelpers, TextsByIdKeyAndUnitNames) {
    world().SetString(42, u"Wolf");
    world().SetKeyString("CorruptedZoneNotify", u"Corrupted!");
    EXPECT_EQ(std::u16string(GetLocalizedStringById(42)), u"Wolf");
    EXPECT_EQ(std::u16string(GetLocalizedStringByKey("CorruptedZoneNotify")), u"Corrupted!");

    // The name is stored as single bytes, where E9 and F4 are Latin-1 é and ô.
    Unit* player = world().AddPlayer("J\xE9r\xF4me");
    bool owned = false;
    const char16_t* name = GetUnitDisplayName(player, false, &owned);
    // Player names come back as a new UTF-16 buffer with the owned flag set. The caller frees it
    // with delete[] below.
    ASSERT_TRUE(owned);
    EXPECT_EQ(std::u16string(name), u"J\u00E9r\u00F4me");
    delete[] name;

    MonsterClassRecord* monsters = world().MakeMonsterClassRecords(5);
    monsters[3].nameStringId = 42;
    Unit* wolf = world().AddMonster(3);
    // A monster's name comes through its class record's nameStringId (42), looked up in the string
    // table.
    EXPECT_EQ(std::u16string(GetUnitDisplayName(wolf, false)), u"Wolf");

    world().AddObjectRecord(613, u"Shrine");
    Unit* shrine = world().AddObject(613);
    EXPECT_EQ(std::u16string(GetUnitDisplayName(shrine, false)), u"Shrine");
    // Object class 1 has no record, so there is no name. Items and null units also give null.
    EXPECT_EQ(GetUnitDisplayName(world().AddObject(1), false), nullptr);
    EXPECT_EQ(GetUnitDisplayName(world().AddItem("key "), false), nullptr);
    EXPECT_EQ(GetUnitDisplayName(nullptr, false), nullptr);

    // The text ends with a trailing space after "has died".
    EXPECT_EQ(MakeHasDiedText(u"Bob"), u"Bob has died ");
}

// ---- levels ------------------------------------------------------------------------------

TEST_F(GameHelpers, LevelPredicates) {
    for (int32_t level : {1, 40, 75, 103, 109}) EXPECT_TRUE(IsTownLevel(level)) << level;
    EXPECT_FALSE(IsTownLevel(2));
    // Map levels run from 138 to 191 inclusive. The neighbours 137 and 192 are outside.
    EXPECT_TRUE(IsMapLevel(138));
    EXPECT_TRUE(IsMapLevel(191));
    EXPECT_FALSE(IsMapLevel(137));
    EXPECT_FALSE(IsMapLevel(192));
    EXPECT_TRUE(IsLevel188Or189Or255(255));
    EXPECT_FALSE(IsLevel188Or189Or255(190));
    EXPECT_TRUE(IsIdInHeaderSet22(185));
    EXPECT_FALSE(IsIdInHeaderSet22(180));
    EXPECT_TRUE(IsSpecialPortalLevel(168));
    EXPECT_FALSE(IsSpecialPortalLevel(133));
    EXPECT_TRUE(IsLevel133To135(134));
    EXPECT_FALSE(IsLevel133To135(136));

    struct Case {
        int32_t level, x, y;
        bool inside;
    };
    // Level 157: x 20699 is out while 20698 is in, and y 10267 is out while 10268 is in. Level
    // 159: x 20518 is out while 20517 is in. Level 166 with a point inside 157's box is still out,
    // since each box belongs to its own level.
    const Case rectangles[] = {
        {157, 20656, 10322, true}, {157, 20699, 10300, false}, {157, 20698, 10268, true},  {157, 20656, 10267, false},
        {159, 20473, 11641, true}, {159, 20517, 11672, true},  {159, 20518, 11650, false}, {166, 20656, 10300, false},
    };
    for (const Case& c : rectangles)
        EXPECT_EQ(IsInTownAreaRectangle(c.level, c.x, c.y), c.inside) << c.level << " " << c.x << "," << c.y;
}

TEST_F(GameHelpers, MapItemCodes) {
    const std::pair<int32_t, uint32_t> cases[] = {
        {136, ItemCode("dcma")},
        {137, ItemCode("dcma")},
        {153, 0},   // 153 has no map item
        {138, 0},
        {187, ItemCode("t27 ")},
        {190, ItemCode("t27 ")},
        {191, ItemCode("t28 ")},
        {185, ItemCode("ubtm")},
        {175, ItemCode("t3a ")},
        {0, 0},
    };
    // 187 through 190 share "t27 ". 191 has its own code, and level 0 gives 0.
    for (auto [level, code] : cases) EXPECT_EQ(GetMapItemCodeOfLevel(level), code) << level;
}

TEST_F(GameHelpers, UnitLevelWalksPathRoomAndLevel) {
    Unit* alice = world().AddPlayer("Alice");
    EXPECT_FALSE(IsUnitInLevelWithTownArea(alice));   // no room
    world().Place(alice, world().AddRoom(166), 10, 10);
    // The check goes through path, room, roomData and level. A room of level 166 counts as a level
    // with a town area.
    EXPECT_TRUE(IsUnitInLevelWithTownArea(alice));
    EXPECT_TRUE(IsUnitInLevel166(alice));
    // A room whose data has no level ends the walk with false. So does a unit with no path.
    alice->path->room->roomData->level = nullptr;
    EXPECT_FALSE(IsUnitInLevelWithTownArea(alice));
    alice->path = nullptr;
    EXPECT_FALSE(IsUnitInLevel166(alice));
    EXPECT_FALSE(IsUnitInLevel166(nullptr));
}

TEST_F(GameHelpers, ProtectedAreaTowardsEitherUnit) {
    Room* town157 = world().AddRoom(157);
    Room* wild = world().AddRoom(4);
    Unit* a = world().AddPlayer("A");
    Unit* b = world().AddPlayer("B");
    GameInstance* game = world().game();

    world().Place(a, town157, 20660, 10300);   // inside the rectangle
    world().Place(b, wild, 0, 0);
    // a stands inside level 157's rectangle, so the pair is protected whichever of the two units
    // it is.
    EXPECT_TRUE(IsEitherUnitInProtectedArea(a, b, game));
    EXPECT_FALSE(IsEitherUnitInProtectedArea(b, b, game));   // neither level has a town area

    a->path->x = 1;   // out of the rectangle
    EXPECT_FALSE(IsEitherUnitInProtectedArea(a, a, game));
    PlayerDataOf(a)->inProtectedArea = 1;   // marked as standing in town
    // Outside the rectangle, the player's inProtectedArea flag still protects it, here as the
    // second unit.
    EXPECT_TRUE(IsEitherUnitInProtectedArea(b, a, game));

    // b in a town-area level outside its town: only the open-town map event saves it.
    PlayerDataOf(a)->inProtectedArea = 0;
    game->mapType = 61;
    // With map type 61 and event state 1000, the open-town event covers frame 13000 but not frame
    // 13001.
    game->mapEventState = 1000;
    game->frame = 13000;
    EXPECT_TRUE(IsEitherUnitInProtectedArea(nullptr, a, game));
    game->frame = 13001;
    EXPECT_FALSE(IsEitherUnitInProtectedArea(nullptr, a, game));
    // Map type 60 never opens the town, even at frame 0.
    game->mapType = 60;
    game->frame = 0;
    EXPECT_FALSE(IsEitherUnitInProtectedArea(nullptr, a, game));
}

// ---- items ------------------------------------------------------------------------------------

TEST_F(GameHelpers, ItemPredicates) {
    Unit* key = world().AddItem("key ", 41);
    Unit* magicJavelin = world().AddItem("jav ", 20, kItemQualityMagic);
    Unit* javelin = world().AddItem("jav ", 20);
    Unit* stack = world().AddItem("jass", 127);
    // Type 5 makes "vip " a quest item. The key, of type 41, is not one.
    Unit* quest = world().AddItem("vip ", 5);
    Unit* wolf = world().AddMonster(271);

    EXPECT_FALSE(IsQuestItem(key));
    EXPECT_TRUE(IsQuestItem(quest));
    EXPECT_TRUE(IsStackableSingleItem(javelin));
    EXPECT_FALSE(IsStackableSingleItem(magicJavelin));   // normal quality only
    // A stack code such as "jass" is not a single stackable item. It is recognised by IsItemStack
    // instead.
    EXPECT_FALSE(IsStackableSingleItem(stack));
    EXPECT_TRUE(IsItemStack(stack));
    EXPECT_FALSE(IsItemStack(wolf));
    EXPECT_FALSE(IsItemStack(nullptr));
    // Monster class 271 counts as a hireling; class 272 does not.
    EXPECT_TRUE(IsHirelingClass(wolf));
    EXPECT_FALSE(IsHirelingClass(world().AddMonster(272)));
    EXPECT_TRUE(StringsEqual("ab", "ab"));
    EXPECT_FALSE(StringsEqual("ab", nullptr));
    // Two null strings do not compare equal.
    EXPECT_FALSE(StringsEqual(nullptr, nullptr));

    // Single <-> stack: the index of the code with its fourth letter changed.
    auto& byCode = MRVN_STAND_IN(world(), D2COMMON_Ord10814, [](uint32_t code) {
        // The lookup answers 70 for "jas " (the single form of "jass") and 71 for "javs" (the
        // stack form of "jav "). Any other code gives -1.
        return code == ItemCode("jas ") ? 70 : code == ItemCode("javs") ? 71 : -1;
    });
    EXPECT_EQ(GetSingleItemIndexOfStack(stack), 70);
    EXPECT_EQ(GetStackItemIndexOfSingle(javelin), 71);
    EXPECT_EQ(GetStackItemIndexOfSingle(stack), -1);
    // Only two lookups reach the host. Asking for the stack index of an item that is already a
    // stack gives -1 without a lookup.
    EXPECT_EQ(byCode.calls().size(), 2u);

    // Quantity items: 10048 set, 10711 clear, not of type 56.
    MRVN_STAND_IN(world(), D2COMMON_Ord10048, [](Unit*) { return 1; });
    // Only the key is answered 1 by 10711. So the key fails the quantity test while the arrows
    // pass, and type 56 fails on its type.
    MRVN_STAND_IN(world(), D2COMMON_Ord10711, [&](Unit* u) { return u == key ? 1 : 0; });
    Unit* arrows = world().AddItem("aqv ", 5);
    Unit* type56 = world().AddItem("xx5 ", 56);
    EXPECT_TRUE(IsNormalQuantityItem(arrows));
    EXPECT_FALSE(IsNormalQuantityItem(key));
    EXPECT_FALSE(IsNormalQuantityItem(type56));
}

TEST_F(GameHelpers, BooksAndScrolls) {
    static int kinds[3];
    // The lambda returns a distinct address for each kind modulo 3. The returned pointer shows
    // which kind was requested.
    MRVN_STAND_IN(world(), D2COMMON_Ord11065, [](int32_t kind) -> void* { return &kinds[kind % 3]; });
    const std::pair<const char*, void*> cases[] = {
        {"tbk ", &kinds[0]}, {"tsc ", &kinds[0]}, {"ibk ", &kinds[1]}, {"isc ", &kinds[1]}, {"xyz ", nullptr}};
    for (auto [code, expected] : cases) EXPECT_EQ(ClassifyBookOrScrollItem(world().AddItem(code)), expected) << code;
    Unit* other = world().AddItem("bks ");
    ItemRecord* record = ItemRecordOf(other);
    // For codes outside the four known ones, the item record decides: fieldFA set with bookKind 1
    // gives null, while bookKind 2 asks the host for kind 2.
    record->fieldFA = 1;
    record->bookKind = 1;
    EXPECT_EQ(ClassifyBookOrScrollItem(other), nullptr);
    record->bookKind = 2;
    EXPECT_EQ(ClassifyBookOrScrollItem(other), &kinds[2]);
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord11065).last()[0], 2u);
}

TEST_F(GameHelpers, ItemCodeRule) {
    // The host refuses class 0, and 10106 answers with the quality of the current case.
    MRVN_STAND_IN(world(), D2COMMON_Ord10705, [](Unit* u) { return u->classId == 0 ? 0 : 1; });
    int32_t quality = 2;
    MRVN_STAND_IN(world(), D2COMMON_Ord10106, [&](Unit*) { return quality; });
    world().AddItemRecord("none");   // record 0: the host refuses it
    struct Case {
        const char* code;
        int16_t type;
        uint8_t byte132;
        int32_t quality;
        uint32_t expected;
    };
    // With byte132 at 1, "key " and "bpl " pass, type 87 passes and type 86 fails. With byte132 at
    // 0, "ubtm" and "rtp " fail, "cm1 " fails at quality 7 and passes at 4, type 211 fails at
    // quality 7 and passes at 2, and "key " passes.
    const Case cases[] = {
        {"key ", 0, 1, 2, 1},   {"bpl ", 0, 1, 2, 1},   {"zzz ", 87, 1, 2, 1}, {"zzz ", 86, 1, 2, 0},
        {"ubtm", 0, 0, 2, 0},   {"rtp ", 0, 0, 2, 0},   {"cm1 ", 0, 0, 7, 0},  {"cm1 ", 0, 0, 4, 1},
        {"zzz ", 211, 0, 7, 0}, {"zzz ", 211, 0, 2, 1}, {"key ", 0, 0, 2, 1},
    };
    for (const Case& c : cases) {
        Unit* item = world().AddItem(c.code, c.type);
        ItemRecordOf(item)->byte132 = c.byte132;
        quality = c.quality;
        EXPECT_EQ(MrvnEdge_CheckItemCodeRules(item), c.expected)
            << c.code << " type " << c.type << " +0x132 " << int(c.byte132);
    }
    Unit* refused = world().AddItem("key ");
    refused->classId = 0;
    // Class 0 makes even a key fail, since the host's refusal is checked as well.
    EXPECT_EQ(MrvnEdge_CheckItemCodeRules(refused), 0u);
}

// ---- units and states ---------------------------------------------------------------------

TEST_F(GameHelpers, Positions) {
    Room* room = world().AddRoom(1);
    Unit* alice = world().AddPlayer("Alice");
    Unit* chest = world().AddObject(5);
    world().Place(alice, room, 100, 200);
    world().Place(chest, room, 70000, 80000);
    int32_t x = -1, y = -1;
    GetUnitPosition(alice, &x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 200);
    GetUnitPosition(chest, &x, &y);
    // Coordinates beyond 16 bits, such as 70000 and 80000, come back whole for an object as well
    // as for a player.
    EXPECT_EQ(x, 70000);
    EXPECT_EQ(y, 80000);
    x = y = -7;
    GetUnitPosition(nullptr, &x, &y);
    // A null unit leaves both outputs as they were.
    EXPECT_EQ(x, -7);
}

// The host is asked only for a unit with a path; a caster gone or without a
// path has no target.
TEST_F(GameHelpers, PathTargets) {
    Unit* alice = world().AddPlayer("Alice");
    Unit* wolf = world().AddMonster(7);
    auto& asked = MRVN_STAND_IN(world(), D2COMMON_GetPathTargetUnit, [wolf](Path*) { return wolf; });
    EXPECT_EQ(PathTargetOf(alice), wolf);
    EXPECT_EQ(asked.last()[0], ToWord(alice->path));
    EXPECT_EQ(PathTargetOf(nullptr), nullptr);
    Path* path = alice->path;
    alice->path = nullptr;
    EXPECT_EQ(PathTargetOf(alice), nullptr);
    alice->path = path;
    // Only the first call reached the host. A null unit and a unit without a path return null
    // without asking.
    EXPECT_EQ(asked.calls().size(), 1u);
}

// Special objects near the caster's room and near the room at the target
// point: the nearest of each class, and which one wins.
TEST_F(GameHelpers, NearestSpecialObjects) {
    Room* home = world().AddRoom(150, 0, 0, 100, 100);
    Room* beside = world().AddRoom(150, 100, 0, 100, 100);
    Room* far = world().AddRoom(150, 1000, 0, 100, 100);   // near only to the target point
    world().Link(home, home);
    world().Link(home, beside);
    world().Link(far, far);
    Unit* caster = world().AddPlayer("Alice");
    world().Place(caster, home, 50, 50);
    caster->act = world().Allocate(0x10);
    // Each object is placed at y 50 like the caster, so its distance is the difference along x
    // from the caster's x of 50.
    auto object = [&](int32_t classId, Room* room, int32_t x) {
        Unit* unit = world().AddObject(classId);
        world().Place(unit, room, x, 50);
        return unit;
    };
    Unit* lever = object(613, beside, 150);    // 100 away
    Unit* nearLever = object(613, home, 80);   // 30 away
    Unit* gate = object(614, beside, 120);     // 70 away
    Unit* wall = object(615, far, 1040);       // 990 away, found through the target's room
    object(616, home, 51);                     // other classes do not count
    Unit* monster = world().AddMonster(613);   // nor other unit types
    world().Place(monster, home, 52, 50);

    NearestSpecialObjects found{};
    // The distances are measured from the caster, not from the target point, which is why the wall
    // is 990 away. Class 613 at 30 is nearer than both 614 at 70 and 615 at 990, so it is
    // returned.
    EXPECT_EQ(FindNearestSpecialObject(&found, caster, 1050, 50), nearLever);
    EXPECT_EQ(found.unit[0], nearLever);
    EXPECT_EQ(found.distance[0], 30);
    EXPECT_EQ(found.unit[1], gate);
    EXPECT_EQ(found.distance[1], 70);
    EXPECT_EQ(found.unit[2], wall);
    EXPECT_EQ(found.distance[2], 990);
    (void)lever;

    // 613 must be nearer than both others; 614 nearer than 615; else 615.
    world().Place(nearLever, far, 1045, 50);   // now 995 away: still kept in its old room's chain too
    home->firstUnit = caster;                  // the home room holds only the caster now
    caster->roomNext = nullptr;
    // After the move, the nearest 613 is the lever at 100, which is not nearer than the gate at
    // 70. The gate beats the wall at 990, so the gate wins.
    EXPECT_EQ(FindNearestSpecialObject(&found, caster, 1050, 50), gate);
    EXPECT_EQ(found.unit[0], lever);
    EXPECT_EQ(FindNearestSpecialObject(&found, caster, 500, 500), gate);   // no room at the target point
    EXPECT_EQ(found.unit[2], nullptr);
    // With no room at the target point, the 615 slot stays empty, with 999999 as its distance.
    EXPECT_EQ(found.distance[2], 999999);
    beside->firstUnit = nullptr;
    // With the beside room empty, no 614 is left, and the only 613 is nearLever at 995. That is
    // not nearer than the wall at 990, so the wall wins.
    EXPECT_EQ(FindNearestSpecialObject(&found, caster, 1050, 50), wall);
    EXPECT_EQ(FindNearestSpecialObject(&found, caster, 500, 500), nullptr);
    // A null caster finds nothing and resets the result slots.
    EXPECT_EQ(FindNearestSpecialObject(&found, nullptr, 1050, 50), nullptr);
    EXPECT_EQ(found.unit[0], nullptr);
}

TEST_F(GameHelpers, OwnersOfMonstersAndMissiles) {
    Unit* alice = world().AddPlayer("Alice");
    Unit* golem = world().AddMonster(289);
    Unit* minion = world().AddMonster(290);
    Unit* lone = world().AddMonster(291);
    // Monster data without an AI control record means there is no owner. Such a unit is its own
    // owner.
    lone->typeData = world().Allocate(kMonsterDataSize);   // no AI control record

    testing::SetMonsterOwner(golem, alice);
    testing::SetMonsterOwner(minion, golem);

    // A player is its own owner.
    EXPECT_EQ(GetOwnerUnit(alice, true), alice);
    EXPECT_EQ(GetOwnerUnit(golem, false), alice);
    EXPECT_EQ(GetOwnerUnit(minion, false), golem);
    // With the second argument true, the chain is followed up to the top owner: minion, then
    // golem, then alice.
    EXPECT_EQ(GetOwnerUnit(minion, true), alice);
    EXPECT_EQ(GetOwnerUnit(lone, true), lone);   // ownerless: itself, not null

    // A stale owner reference counts only while the owned flag is set.
    MonsterDataOf(golem)->aiControl->hasOwner = 0;
    EXPECT_EQ(GetOwnerUnit(golem, false), golem);
    EXPECT_EQ(GetOwnerUnit(minion, true), golem);   // the second owner is not owned any more
    MonsterDataOf(golem)->aiControl->hasOwner = 1;
    MonsterDataOf(minion)->aiControl->hasOwner = 0;
    EXPECT_EQ(GetOwnerUnit(minion, true), minion);
    MonsterDataOf(minion)->aiControl->hasOwner = 1;
    MonsterDataOf(golem)->aiControl->ownerId = 999;   // an owner that is gone
    // An owner id that the host cannot find ends the chain at the unit that holds it.
    EXPECT_EQ(GetOwnerUnit(golem, true), golem);
    EXPECT_EQ(GetOwnerUnit(minion, true), golem);   // the second owner is not found
    EXPECT_EQ(GetOwnerUnit(nullptr, true), nullptr);

    Unit* bolt = world().AddMissile(12);
    bolt->ownerId = alice->unitId;
    bolt->ownerType = kUnitPlayer;
    // A missile's ownerId counts only when the launched-by-unit flag is set. Without it the
    // missile is its own owner.
    EXPECT_EQ(GetOwnerUnit(bolt, false), bolt);   // not launched by a unit
    bolt->flags2 |= kUnitFlag2LaunchedByUnit;
    EXPECT_EQ(GetOwnerUnit(bolt, false), alice);
    bolt->game = nullptr;
    // With the flag set but no game, no look-up is possible and the result is null.
    EXPECT_EQ(GetOwnerUnit(bolt, false), nullptr);

    auto& find = world().Calls(acc::D2GAME_FindUnit);
    // The first host look-up got the game, alice's id and 0.
    EXPECT_EQ(find.calls().at(0), (std::vector<uint32_t>{ToWord(world().game()), uint32_t(alice->unitId), 0u}));
}

TEST_F(GameHelpers, TimedEventsOfKind2) {
    Unit* wolf = world().AddMonster(1);
    EXPECT_FALSE(HasUnitEventOfKind2(world().game(), wolf, false));
    world().AddTimedEvent(wolf, 2);
    world().AddTimedEvent(wolf, 1);
    world().AddTimedEvent(wolf, 2);
    // Asking with false only reports the events. Both kind-2 events are still there afterwards.
    EXPECT_TRUE(HasUnitEventOfKind2(world().game(), wolf, false));
    EXPECT_EQ(world().CountTimedEvents(wolf, 2), 2);
    // With true, every kind-2 event is removed, one host call each with the game as second
    // argument, while the kind-1 event stays.
    EXPECT_TRUE(HasUnitEventOfKind2(world().game(), wolf, true));
    EXPECT_EQ(world().CountTimedEvents(wolf, 2), 0);
    EXPECT_EQ(world().CountTimedEvents(wolf, 1), 1);
    EXPECT_EQ(world().Calls(acc::D2GAME_RemoveTimedEvent).calls().size(), 2u);
    EXPECT_EQ(world().Calls(acc::D2GAME_RemoveTimedEvent).last()[1], ToWord(world().game()));
    EXPECT_FALSE(HasUnitEventOfKind2(world().game(), nullptr, true));
}

TEST_F(GameHelpers, StateListsAndTheirValues) {
    SkillRecord* skills = world().MakeSkillRecords(200);
    skills[149].auraState = 32;
    // Skill 149's aura state is 32, and its first aura stat is stat 20. The value is read from the
    // unit's list for state 32.
    skills[149].auraStats[0] = 20;
    Unit* alice = world().AddPlayer("Alice");
    EXPECT_EQ(GetSkillStateStatValue(alice, 149), 0);   // no list of the state
    StatList* list = world().NewStatList(2, 32);
    world().SetListStat(list, 20, 45);
    world().Attach(alice, list);
    world().SetState(alice, 32, true);
    EXPECT_EQ(GetSkillStateStatValue(alice, 149), 45);
    // Skill 500 lies past the 200 records and gives 0.
    EXPECT_EQ(GetSkillStateStatValue(alice, 500), 0);

    RemoveUnitState(alice, 33);   // nothing to remove: no refresh
    EXPECT_TRUE(world().UnitLog(alice).empty());
    RemoveUnitState(alice, 32);
    // Removal frees the state's list first and then refreshes the unit, in that order.
    EXPECT_EQ(world().UnitLog(alice), (std::vector<std::string>{"FreeStatList 32", "RefreshUnit"}));
    EXPECT_EQ(D2COMMON_GetStatListByState(alice, 32), nullptr);
}

TEST_F(GameHelpers, TransientStatesGoInTheirOrder) {
    Unit* alice = world().AddPlayer("Alice");
    // Each list carries one of these states. State 300 is never among those removed.
    for (int32_t state : {136, 16, 114, 89, 51, 300}) world().Attach(alice, world().NewStatList(0, state));
    RemoveTransientStates(alice, false);
    std::vector<std::string> freed;
    for (const std::string& line : world().UnitLog(alice))
        if (line.rfind("FreeStatList", 0) == 0) freed.push_back(line);
    // Without the flag, only 89 and then 114 are freed. This is a fixed order, not the order the
    // lists were attached in.
    EXPECT_EQ(freed, (std::vector<std::string>{"FreeStatList 89", "FreeStatList 114"}));
    world().ClearCalls();
    RemoveTransientStates(alice, true);
    freed.clear();
    for (const std::string& line : world().UnitLog(alice))
        if (line.rfind("FreeStatList", 0) == 0) freed.push_back(line);
    // With the flag, 16, 51 and 136 are freed instead, in that order.
    EXPECT_EQ(freed, (std::vector<std::string>{"FreeStatList 16", "FreeStatList 51", "FreeStatList 136"}));
    EXPECT_NE(D2COMMON_GetStatListByState(alice, 300), nullptr);
}

TEST_F(GameHelpers, AuraStateShowsTheFirstChosenAndEarned) {
    Unit* alice = world().AddPlayer("Alice");
    PlayerData* data = PlayerDataOf(alice);
    struct Case {
        uint32_t chosen, earned;
        int32_t shown;   // 0: none
    };
    const Case cases[] = {
        {0x3FF, 0x3FF, 211}, {0x3FE, 0x3FF, 237}, {0x102, 0x102, 210}, {0x300, 0x300, 240},
        {0x100, 0x0FF, 0},   {0x2, 0x8, 0},       {0x100, 0x100, 239},
    };
    const int32_t display[] = {211, 210, 237, 209, 226, 218, 227, 234, 239, 240};
    for (const Case& c : cases) {
        // Each case first sets all ten display states. After the refresh only the expected one may
        // remain, and a shown value of 0 means all are cleared.
        for (int32_t state : display) world().SetState(alice, state, true);
        // Chosen bits that are not also earned show nothing, as 0x100 against 0x0FF and 0x2
        // against 0x8 prove.
        data->chosenAuras = c.chosen;
        data->earnedAuras = c.earned;
        RefreshPlayerAuraState(alice);
        for (int32_t state : display)
            EXPECT_EQ(world().HasState(alice, state), state == c.shown)
                << "chosen 0x" << std::hex << c.chosen << " earned 0x" << c.earned << std::dec << " state " << state;
    }
    RefreshPlayerAuraState(world().AddMonster(1));   // not a player: nothing
}

TEST_F(GameHelpers, InvulnerabilityAndTargetability) {
    MonsterClassRecord* monsters = world().MakeMonsterClassRecords(3);
    // +0x148 + 2n: resistances 36 (n 0), 37 (3), 39 (6), 41 (9), 43 (12), 45 (15).
    monsters[2].resistances[0] = 11;
    monsters[2].resistances[3] = 12;
    monsters[2].resistances[6] = 13;
    monsters[2].resistances[9] = 14;
    monsters[2].resistances[12] = 15;
    monsters[2].resistances[15] = 16;
    Unit* boss = world().AddMonster(2);
    EXPECT_TRUE(SetMonsterInvulnerable(boss, true));
    // All six resistance stats are raised to 200, and state 8 is set.
    for (int32_t stat : {36, 37, 39, 41, 43, 45}) EXPECT_EQ(world().StatOf(boss, stat), 200) << stat;
    EXPECT_TRUE(world().HasState(boss, 8));
    EXPECT_TRUE(SetMonsterInvulnerable(boss, false));
    // Turning it off restores each stat from its class record's value and clears state 8.
    EXPECT_EQ(world().StatOf(boss, 36), 11);
    EXPECT_EQ(world().StatOf(boss, 37), 12);
    EXPECT_EQ(world().StatOf(boss, 39), 13);
    EXPECT_EQ(world().StatOf(boss, 41), 14);
    EXPECT_EQ(world().StatOf(boss, 43), 15);
    EXPECT_EQ(world().StatOf(boss, 45), 16);
    EXPECT_FALSE(world().HasState(boss, 8));
    Unit* stray = world().AddMonster(7);   // no class record
    // Without a class record there are no values to restore, so turning it off fails while turning
    // it on succeeds.
    EXPECT_FALSE(SetMonsterInvulnerable(stray, false));
    EXPECT_TRUE(SetMonsterInvulnerable(stray, true));

    Unit* wolf = world().AddMonster(0);
    EXPECT_TRUE(SetUnitTargetable(wolf, true));
    // Targetable means bits 0x0E are set. A second call that changes nothing returns false.
    EXPECT_EQ(wolf->flags & 0x0E, 0x0Eu);
    EXPECT_FALSE(SetUnitTargetable(wolf, true));
    wolf->flags = 0x2 | 0x40;
    EXPECT_TRUE(SetUnitTargetable(wolf, false));
    // Clearing takes only the 0x0E bits, so 0x40 remains.
    EXPECT_EQ(wolf->flags, 0x40u);
    EXPECT_FALSE(SetUnitTargetable(wolf, false));
}

TEST_F(GameHelpers, QuestStatesByDifficulty) {
    Unit* alice = world().AddPlayer("Alice");
    void* nightmare = world().Allocate(0x60);
    // Quest records are indexed by difficulty. Only the record for difficulty 1 exists.
    PlayerDataOf(alice)->questRecords[1] = nightmare;
    // The host routine takes the record, the quest and the flag, and removes all three.
    auto& questFlag = MRVN_STAND_IN(world(), D2COMMON_GetQuestFlag, [&](void* record, int32_t quest, int32_t flag) {
        return record == nightmare && (quest == 15 || quest == 28) && flag == 0 ? 1 : 0;
    });
    GameInstance* game = world().game();
    game->difficulty = 0;
    // The normal-difficulty record is missing, so the answer is false without asking the host.
    EXPECT_FALSE(IsQuestStateSet(game, alice, 0));   // no record for normal
    game->difficulty = 1;
    const std::pair<int32_t, bool> kinds[] = {{0, true}, {1, false}, {2, true},  {3, false},
                                              {4, true}, {5, false}, {-1, false}};
    for (auto [kind, set] : kinds) EXPECT_EQ(IsQuestStateSet(game, alice, kind), set) << kind;
    EXPECT_EQ(questFlag.last(), (std::vector<uint32_t>{ToWord(nightmare), 28u, 0u}));
    // Difficulty 3 has no record slot, so the answer is false.
    game->difficulty = 3;   // no such record slot
    EXPECT_FALSE(IsQuestStateSet(game, alice, 0));
}

TEST_F(GameHelpers, UnitSkillsAndTheirCalcs) {
    SkillRecord* skills = world().MakeSkillRecords(60);
    skills[54].id = 54;
    skills[54].petMaximumCalc = 777;
    skills[10].id = 10;
    Unit* alice = world().AddPlayer("Alice");
    world().AddUnitSkill(alice, &skills[10]);
    UnitSkill* second = world().AddUnitSkill(alice, &skills[54]);
    MRVN_STAND_IN(world(), D2COMMON_GetSkillLevel,
                  [](Unit*, UnitSkill*, int32_t withBonus) { return withBonus ? 7 : 5; });
    auto& calc = MRVN_STAND_IN(world(), D2COMMON_EvaluateSkillCalc,
                               [](Unit*, int32_t c, int32_t skill, int32_t level) { return c + skill + level; });

    EXPECT_EQ(FindUnitSkillById(alice, 54), second);
    EXPECT_EQ(FindUnitSkillById(alice, 11), nullptr);
    // The calc is the skill's petMaximumCalc (777), its id (54) and its bonus level (7). Their
    // sum, 838, shows each argument arrived.
    EXPECT_EQ(EvaluateUnitSkillCalc(alice, 54), 777 + 54 + 7);
    EXPECT_EQ(calc.last(), (std::vector<uint32_t>{ToWord(alice), 777u, 54u, 7u}));
    // A skill that is in the table but not on the unit gives 0. A skill with no record gives -1.
    EXPECT_EQ(EvaluateUnitSkillCalc(alice, 12), 0);     // not the unit's skill
    EXPECT_EQ(EvaluateUnitSkillCalc(alice, 600), -1);   // no record
}

TEST_F(GameHelpers, ClassSkillsSummonSlotsAndDropFlags) {
    Unit* amazon = world().AddPlayer("Ama", 0);
    const auto list = ClassSkillList(0);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(GetClassSkillIndex(amazon, list[3]), 3);
    EXPECT_EQ(GetClassSkillIndex(amazon, -5), -1);
    EXPECT_EQ(GetClassSkillIndex(nullptr, list[0]), -1);
    // Classes 0..6 find their own list; class ids 7 and 8 would index the two
    // lists of item rolls, which are no class's skills.
    struct ClassCase {
        int32_t classId;
        int32_t skill;
        int32_t index;
    };
    const ClassCase classes[] = {
        {6, ClassSkillList(6)[2], 2},  {6, ClassSkillList(5)[2], -1}, {7, ClassSkillList(7)[0], -1},
        {7, ClassSkillList(7)[4], -1}, {8, ClassSkillList(8)[0], -1}, {-1, ClassSkillList(0)[0], -1},
    };
    for (const ClassCase& c : classes) {
        amazon->classId = c.classId;
        EXPECT_EQ(GetClassSkillIndex(amazon, c.skill), c.index) << "class " << c.classId << " skill " << c.skill;
    }

    // Each of these skills has its own summon slot, and skill 71 has none.
    const std::pair<int32_t, int32_t> slots[] = {{70, 1}, {80, 2}, {32, 4}, {227, 8}, {246, 12}, {279, 18}, {71, 0}};
    for (auto [skill, slot] : slots) {
        EXPECT_EQ(GetSummonSlotOfSkill(skill), slot) << skill;
        if (slot) {
            // Every nonzero slot maps back to the same skill.
            EXPECT_EQ(GetSkillOfSummonSlot(slot), skill);
        }
    }
    EXPECT_EQ(GetSkillOfSummonSlot(0), 0);
    // Slots 0 and 19 map to no skill.
    EXPECT_EQ(GetSkillOfSummonSlot(19), 0);

    GameInstance* game = world().game();
    game->dropFlags[1] = 0xFFFFFFFF;
    // Flag 37 lies in word 1 (37 / 32) at bit 5 (37 % 32). Only that bit is cleared.
    EXPECT_TRUE(ClearGameDropFlag(game, 37));
    EXPECT_EQ(game->dropFlags[1], ~(1u << 5));
    EXPECT_FALSE(ClearGameDropFlag(game, -1));
    EXPECT_FALSE(ClearGameDropFlag(game, kDropFlagWords * 32));   // past the bit set: untouched
    EXPECT_EQ(game->deathStashRecord, nullptr);
}

TEST_F(GameHelpers, LevelRecordMatchesAndDelayedObjects) {
    LevelRecord* record = world().AddLevelRecord(120);
    record->matchClasses[2] = 300;
    record->matchClasses[5] = 300;
    record->matchValues[2] = 20;
    record->matchValues[5] = 50;
    Unit* wolf = world().AddMonster(300);
    int32_t index = -1;
    // Entries 2 and 5 both match class 300. The later one gives the value and the index.
    EXPECT_EQ(MatchLevelRecordField(wolf, 120, &index), 50);   // the last match
    EXPECT_EQ(index, 5);
    // A negative level finds no record and gives 0. So does a class with no matching entry.
    EXPECT_EQ(MatchLevelRecordField(wolf, -1, &index), 0);
    EXPECT_EQ(MatchLevelRecordField(world().AddMonster(301), 120, &index), 0);

    world().AddObjectRecord(40, u"Door");
    Unit* door = world().AddObject(40);
    auto* objectRecord = reinterpret_cast<uint8_t*>(ObjectDataOf(door)->classRecord);
    // The delay word is written into the object's class record at offset 0xDD.
    const uint32_t delay = 5 << 8;
    std::memcpy(objectRecord + 0xDD, &delay, 4);
    auto& take = MRVN_STAND_IN_AS(world(), D2COMMON_Ord10408, void MRVN_STDCALL(Unit*), [](Unit*) {});
    world().game()->frame = 100;
    EXPECT_TRUE(ActivateObjectDelayed(world().game(), door));
    EXPECT_EQ(door->mode, 1);
    ASSERT_EQ(world().timedEventCalls().size(), 1u);
    EXPECT_EQ(world().timedEventCalls()[0].kind, 1);
    // At frame 100, with that delay word, the door goes to mode 1 and a kind-1 timed event is set
    // for frame 106. Host routine 10408 is called once.
    EXPECT_EQ(world().timedEventCalls()[0].frame, 106u);
    EXPECT_EQ(take.calls().size(), 1u);
    // A monster is not an object and is refused.
    EXPECT_FALSE(ActivateObjectDelayed(world().game(), wolf));
}

}   // namespace
}   // namespace mrvn
