// The world's server-side machinery, reached the way rule code reaches it:
// through the host routines' thunks and outbound bridges.
#include <cstring>
#include <string>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/core/ids/ItemQualities.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn::testing {
namespace {

using SimWorldServer = WorldTest;
using Strings = std::vector<std::string>;
using Units = std::vector<Unit*>;

// ---- radius walks ----------------------------------------------------------------------

struct Seen {
    Units units;
    std::vector<AreaRecord> areas;
    size_t stopAfter = 0;   // 0: never stop
};
Seen* gSeen = nullptr;

int32_t MRVN_STDCALL CollectUnit(AreaRecord* area, Unit* unit) {
    gSeen->units.push_back(unit);
    gSeen->areas.push_back(*area);
    return gSeen->stopAfter != 0 && gSeen->units.size() == gSeen->stopAfter ? 0 : 1;
}

uint32_t Walk(GameInstance* game, Unit* source, int32_t x, int32_t y, int32_t radius, uint32_t filter, void* context,
              int32_t last) {
    return MrvnOut_D2GAME_ForEachUnitInRadius(
        game, source, static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(radius), filter,
        reinterpret_cast<const void*>(&CollectUnit), context, static_cast<uint32_t>(last));
}

TEST_F(SimWorldServer, ARadiusWalkHandsOverExactlyTheUnitsInRange) {
    // Room A holds the caster; B is its near room; C touches A but is not linked.
    Room* a = world().AddRoom(2, 1000, 1000, 60, 60);
    Room* b = world().AddRoom(2, 1060, 1000, 60, 60);
    Room* c = world().AddRoom(2, 1000, 1060, 60, 60);
    world().Link(a, b);
    Unit* caster = world().AddPlayer("Caster");
    Unit* edge = world().AddMonster(1);       // distance exactly 10
    Unit* outside = world().AddMonster(2);    // just beyond
    Unit* near = world().AddMonster(3);       // in B, distance 10
    Unit* unlinked = world().AddMonster(4);   // in C, distance 10
    Unit* chest = world().AddObject(5);       // in range, not a player or monster
    world().Place(caster, a, 1050, 1050);
    world().Place(edge, a, 1056, 1058);
    world().Place(outside, a, 1057, 1058);
    world().Place(chest, a, 1051, 1051);
    world().Place(near, b, 1060, 1050);
    world().Place(unlinked, c, 1050, 1060);

    Seen seen;
    gSeen = &seen;
    int context = 0;
    // x = y = 0: around the source. Room A's chain comes head first, then B.
    EXPECT_EQ(Walk(world().game(), caster, 0, 0, 10, 0x8583, &context, 1), 3u);
    EXPECT_EQ(seen.units, (Units{edge, caster, near}));
    ASSERT_EQ(world().areaWalks().size(), 1u);
    EXPECT_EQ(world().areaWalks()[0].visited, seen.units);
    EXPECT_EQ(world().areaWalks()[0].x, 1050);
    EXPECT_EQ(world().areaWalks()[0].filter, 0x8583u);
    // The area record the callback gets: game, source, the last argument, context.
    EXPECT_EQ(seen.areas[0].game, world().game());
    EXPECT_EQ(seen.areas[0].caster, caster);
    EXPECT_EQ(seen.areas[0].field08, 1);
    EXPECT_EQ(seen.areas[0].parameters, &context);

    // A callback's 0 ends the walk; a test may filter the units itself.
    seen = Seen{};
    seen.stopAfter = 1;
    world().SetAreaFilter([&](uint32_t filter, Unit* source, Unit* unit) {
        return filter == 0xA783 && unit != source && unit->type == kUnitMonster;
    });
    EXPECT_EQ(Walk(world().game(), caster, 1060, 1050, 1, 0xA783, nullptr, 0), 1u);
    EXPECT_EQ(seen.units, (Units{near}));
    seen = Seen{};
    EXPECT_EQ(Walk(world().game(), caster, 0, 0, 10, 0x8583, nullptr, 0), 0u);   // the filter refuses them all
    EXPECT_TRUE(seen.units.empty());
}

// ---- skills ---------------------------------------------------------------------------

TEST_F(SimWorldServer, SkillsHaveLevelsAndCalcsAnswerFromTheTable) {
    world().MakeSkillRecords(300);
    Unit* player = world().AddPlayer("Alice");
    UnitSkill* fire = world().GiveSkill(player, 36, 5, 3);
    UnitSkill* owned = world().GiveSkill(player, 52, 1, 0, /*owner*/ 77);

    EXPECT_EQ(D2COMMON_GetUnitSkill(player, 36, -1), fire);
    EXPECT_EQ(D2COMMON_GetUnitSkill(player, 52, 77), owned);
    EXPECT_EQ(D2COMMON_GetUnitSkill(player, 52, 78), nullptr);
    EXPECT_EQ(D2COMMON_GetUnitSkill(player, 37, -1), nullptr);
    EXPECT_EQ(D2COMMON_GetSkillLevel(player, fire, 0), 5);
    EXPECT_EQ(D2COMMON_GetSkillLevel(player, fire, 1), 8);
    EXPECT_EQ(D2COMMON_GetSkillId(fire, "skills", 1), 36);
    EXPECT_EQ(D2COMMON_Ord10947(player), fire);   // the list the rules walk

    // Assigning adds a skill the unit lacks and re-levels one it has.
    UnitSkill* added = D2COMMON_AssignSkill(player, 123, 20, 1, "skills", 4394);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(D2COMMON_GetUnitSkill(player, 123, -1), added);
    EXPECT_EQ(D2COMMON_GetSkillLevel(player, added, 1), 20);
    EXPECT_EQ(D2COMMON_AssignSkill(player, 36, 9, 0, nullptr, 0), fire);
    EXPECT_EQ(D2COMMON_GetSkillLevel(player, fire, 1), 12);
    EXPECT_EQ(fire->next->next, added);

    D2COMMON_SetRightSkill(player, 123, -1);
    D2COMMON_SetLeftSkill(player, 52, 77);
    world().SetActiveSkill(player, owned);
    EXPECT_EQ(D2COMMON_GetRightSkill(player), added);
    EXPECT_EQ(D2COMMON_GetLeftSkill(player), owned);
    EXPECT_EQ(D2COMMON_GetUnitActiveSkill(player), owned);
    D2COMMON_SetSkillFlags(owned, 0x1101);
    D2COMMON_SetSkillTargetX(owned, 5100);
    D2COMMON_SetSkillTargetY(owned, 4200);
    EXPECT_EQ(D2COMMON_GetSkillFlags(owned), 0x1101u);
    EXPECT_EQ(D2COMMON_GetSkillFlags(fire), 0u);
    EXPECT_EQ(D2COMMON_GetSkillTargetX(owned), 5100);
    EXPECT_EQ(D2COMMON_GetSkillTargetY(owned), 4200);
    EXPECT_EQ(world().UnitLog(player),
              (Strings{"AssignSkill 123 20", "AssignSkill 36 9", "SetRightSkill 123", "SetLeftSkill 52"}));

    // A calc per (skill, calc): a value, or a function of the unit and level.
    world().SetSkillCalc(36, 77, 4);
    world().SetSkillCalc(36, 78, [player](Unit* unit, int32_t level) { return unit == player ? level * 10 : -1; });
    EXPECT_EQ(D2COMMON_EvaluateSkillCalc(player, 77, 36, 3), 4);
    EXPECT_EQ(D2COMMON_EvaluateSkillCalc(player, 78, 36, 3), 30);
    EXPECT_EQ(D2COMMON_EvaluateSkillCalc(nullptr, 78, 36, 3), -1);
    EXPECT_DEATH(D2COMMON_EvaluateSkillCalc(player, 77, 37, 3), "skill calc 77 of skill 37 asked without a value");
    EXPECT_THROW(world().GiveSkill(player, 300, 1), std::logic_error);
}

// ---- the damage road ------------------------------------------------------------------

TEST_F(SimWorldServer, TheDamageRoadIsJournaledInOrderWithTheRecordAsHanded) {
    GameInstance* game = world().game();
    Unit* caster = world().AddPlayer("Caster");
    Unit* target = world().AddMonster(7);
    world().OnDamageStep("AddSkillDamage", [](DamageRecord* record) { record->physical += 256 * 40; });
    world().OnDamageStep("AddWeaponDamage", [](DamageRecord* record) { record->physical += 256 * 2; });

    DamageRecord record{};
    record.hitFlags = 1;
    MrvnOut_D2GAME_PrepareSkillDamage(caster, 128, &record, game, target);
    EXPECT_EQ(MrvnOut_D2GAME_AddSkillDamage(111, caster, &record, 5), 1u);
    D2GAME_AddWeaponDamage(game, caster, target, &record, 0, 128);
    MrvnOut_D2GAME_PreApplyDamage(target, game, caster, 1, &record);
    D2GAME_ApplySkillHit(game, caster, target);
    MrvnOut_D2GAME_DealDamage(caster, &record, game, target);
    MrvnOut_D2GAME_ApplyDamage(target, game, caster, &record);

    EXPECT_EQ(world().DamageStepNames(), (Strings{"PrepareSkillDamage", "AddSkillDamage", "AddWeaponDamage",
                                                  "PreApplyDamage", "ApplySkillHit", "DealDamage", "ApplyDamage"}));
    const auto& steps = world().damageSteps();
    EXPECT_EQ(steps[0].args,
              (std::vector<uint32_t>{ToWord(caster), 128, ToWord(&record), ToWord(game), ToWord(target)}));
    EXPECT_EQ(steps[1].args, (std::vector<uint32_t>{111, ToWord(caster), ToWord(&record), 5}));
    EXPECT_EQ(steps[2].args,
              (std::vector<uint32_t>{ToWord(game), ToWord(caster), ToWord(target), ToWord(&record), 0, 128}));
    EXPECT_EQ(steps[3].args, (std::vector<uint32_t>{ToWord(target), ToWord(game), ToWord(caster), 1, ToWord(&record)}));
    EXPECT_EQ(steps[4].record, nullptr);
    // Each copy is the record as that step was handed it: the skill damage
    // is not there yet when it is added, and both amounts are by the end.
    auto physicalIn = [](const DamageStep& step) {
        DamageRecord copy;
        std::memcpy(&copy, step.bytes.data(), sizeof copy);
        return copy.physical;
    };
    EXPECT_EQ(physicalIn(steps[1]), 0);
    EXPECT_EQ(physicalIn(steps[2]), 256 * 40);
    EXPECT_EQ(physicalIn(steps[6]), 256 * 42);
    EXPECT_EQ(record.physical, 256 * 42);
    EXPECT_EQ(world().damageCalls().size(), 1u);
}

// ---- monster orders ---------------------------------------------------------------------

TEST_F(SimWorldServer, MonsterOrdersAreJournaledPerUnit) {
    GameInstance* game = world().game();
    Room* room = world().AddRoom(8, 5000, 4000, 200, 200);
    Unit* player = world().AddPlayer("Alice");
    Unit* wolf = world().AddMonster(7);
    Unit* bat = world().AddMonster(9);
    world().Place(wolf, room, 5010, 4010);

    MrvnOut_D2GAME_MonsterSetAiDelay(game, wolf, 25);
    EXPECT_EQ(D2GAME_MonsterMoveTo(game, wolf, nullptr, 2, 5100, 4200, 1, 0), 1);
    EXPECT_EQ(MrvnOut_D2GAME_MonsterUseSkill(game, wolf, 12, player, 0, 0, 1), 1u);
    MrvnOut_D2GAME_MonsterIdle(game, bat, 10);
    MrvnOut_D2GAME_MoveUnitToUnit(bat, game, player, 3, 0, 0, 0);
    MrvnOut_D2GAME_RefreshPathTarget(wolf, game);
    MrvnOut_D2GAME_TeleportUnit(5150, 4150, 0, game, wolf, 0, 1);

    EXPECT_EQ(world().Orders(wolf),
              (Strings{"SetAiDelay 25", "MoveTo 2 (5100, 4200) none 1 0", "UseSkill 12 player:1 (0, 0) 1",
                       "RefreshPathTarget", "Teleport (5150, 4150) 0 1"}));
    EXPECT_EQ(world().Orders(bat), (Strings{"Idle 10", "MoveToUnit player:1 3 0 0 0"}));
    EXPECT_TRUE(world().Orders(player).empty());
    // The teleport moved the wolf.
    EXPECT_EQ(wolf->path->x, 5150);
    EXPECT_EQ(world().UnitsIn(room), (Units{wolf}));
}

// ---- creation ---------------------------------------------------------------------------

TEST_F(SimWorldServer, CreatedUnitsAreWorldUnitsWhereTheRequestPutsThem) {
    GameInstance* game = world().game();
    Room* room = world().AddRoom(8, 5000, 4000, 200, 200);
    Unit* player = world().AddPlayer("Alice");
    world().Place(player, room, 5020, 4030);

    // A drop by code lands on the ground at the unit and is found again.
    uint32_t code = 0;
    std::memcpy(&code, "hp1 ", 4);
    auto* potion = MrvnOut_D2GAME_DropItemByCode(99, code, player, game, 2, 1);
    ASSERT_NE(potion, nullptr);
    EXPECT_EQ(MrvnOut_D2GAME_FindUnit(game, potion->unitId, kUnitItem), potion);
    EXPECT_EQ(std::string(world().ItemRecordAt(potion->classId)->code, 4), "hp1 ");
    EXPECT_EQ(potion->mode, kItemModeOnGround);
    EXPECT_EQ(D2COMMON_GetUnitRoom(potion), room);
    EXPECT_EQ(potion->path->staticX, 5020);
    EXPECT_EQ(ItemDataOf(potion)->quality, 2);

    // By record index, at the unit; an index without a record makes nothing.
    const int32_t charm = world().AddItemRecord("cm1 ");
    auto* byRecord = MrvnOut_D2GAME_CreateItemByRecord(99, 1, 0, player, charm, game, 3, 7, 0, 0, 0);
    ASSERT_NE(byRecord, nullptr);
    EXPECT_EQ(byRecord->classId, charm);
    EXPECT_EQ(ItemDataOf(byRecord)->quality, 7);
    EXPECT_EQ(byRecord->path->staticY, 4030);
    EXPECT_EQ(MrvnOut_D2GAME_CreateItemByRecord(99, 1, 0, player, 5000, game, 3, 7, 0, 0, 0), nullptr);

    // A creation request with its own point; a treasure class's codes.
    ItemCreateRecord request{};
    request.game = game;
    request.itemRecordIndex = world().AddItemRecord("rin ");
    request.quality = kItemQualityUnique;
    request.x = 5100;
    request.y = 4100;
    Unit* ring = D2GAME_CreateItem(game, &request, 0);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->path->staticY, 4100);
    EXPECT_EQ(ItemDataOf(ring)->quality, kItemQualityUnique);
    TreasureClassRecord* classes = world().MakeTreasureClassRecords(10);
    world().SetTreasureDrops(4, {"gld ", "hp1 "});
    Unit* out[4] = {};
    int32_t count = 1;
    EXPECT_EQ(D2GAME_DropTreasureClass(world().tables(), game, player, player, &classes[4], 0, 0, 0, out, &count, 3),
              2);
    EXPECT_EQ(count, 3);
    ASSERT_NE(out[2], nullptr);
    EXPECT_EQ(out[2]->classId, potion->classId);   // the same record for the same code
    EXPECT_EQ(D2GAME_DropTreasureClass(world().tables(), game, player, player, &classes[5], 0, 0, 0, out, &count, 3),
              0);

    // Monsters, summons and missiles.
    world().MakeMonsterClassRecords(20);
    auto* zombie = MrvnOut_D2GAME_SpawnMonster(11, room, game, 5030, 4040, 1);
    ASSERT_NE(zombie, nullptr);
    EXPECT_EQ(zombie->classId, 11);
    EXPECT_EQ(zombie->path->y, 4040);
    SummonRecord summon{};
    summon.owner = player;
    summon.monsterClass = 12;
    summon.mode = 1;
    auto* golem = MrvnOut_D2GAME_CreateSummon(game, &summon);
    ASSERT_NE(golem, nullptr);
    EXPECT_EQ(golem->path->x, 5020);   // at the owner
    EXPECT_EQ(MonsterDataOf(golem)->aiControl->ownerId, player->unitId);
    MissileCreateRecord launch{};
    launch.owner = player;
    launch.missileClass = 59;
    launch.skillId = 36;
    launch.skillLevel = 4;
    launch.x = 5040;
    launch.y = 4040;
    Unit* missile = D2GAME_CreateMissile(game, &launch);
    ASSERT_NE(missile, nullptr);
    EXPECT_EQ(MissileDataOf(missile)->skillId, 36);
    EXPECT_EQ(missile->ownerId, player->unitId);
    EXPECT_EQ(D2COMMON_GetUnitRoom(missile), room);

    std::vector<std::string> routines;
    for (const Creation& made : world().created()) routines.push_back(made.routine);
    EXPECT_EQ(routines, (Strings{"DropItemByCode", "CreateItemByRecord", "CreateItem", "DropTreasureClass",
                                 "DropTreasureClass", "SpawnMonster", "CreateSummon", "CreateMissile"}));
}

// ---- geometry -----------------------------------------------------------------------------

TEST_F(SimWorldServer, LevelsActsTownsAndCollisionAnswerTheirRoutines) {
    world().AddLevel(1, 0, /*town*/ true);
    world().AddLevel(109, 4, true);
    world().AddLevel(2, 0);
    Room* town = world().AddRoom(1, 0, 0, 50, 50);
    Room* field = world().AddRoom(2, 50, 0, 50, 50);
    Room* far = world().AddRoom(110, 500, 500, 50, 50);
    world().Link(town, field);
    EXPECT_EQ(D2COMMON_IsRoomInTown(town), 1);
    EXPECT_EQ(D2COMMON_IsRoomInTown(field), 0);
    EXPECT_EQ(D2COMMON_GetActFromLevelId(109), 4);
    EXPECT_EQ(D2COMMON_GetActFromLevelId(2), 0);
    EXPECT_EQ(town->roomData->level, world().LevelOf(1));   // rooms of a level share it
    Unit* player = world().AddPlayer("Alice");
    world().Place(player, far, 510, 510);
    world().AddLevel(110, 4);
    world().Place(player, town, 10, 10);
    EXPECT_EQ(player->act, world().game()->acts[0]);
    EXPECT_TRUE(world().UnitsIn(far).empty());   // placed again, it left the earlier room

    // The room at a point, from a room and its near rooms only.
    EXPECT_EQ(MrvnOut_D2GAME_FindRoomAt(town, 60, 10), field);
    EXPECT_EQ(MrvnOut_D2GAME_FindRoomAt(town, 10, 10), town);
    EXPECT_EQ(MrvnOut_D2GAME_FindRoomAt(town, 510, 510), nullptr);

    // A wall across the field at x = 60, rows 0 to 9; one cell only blocks missiles.
    world().SetCollision(field, 60, 0, 0x1, 1, 10);
    world().SetCollision(field, 61, 5, 0x4);
    struct Case {
        int32_t x, y;
        uint32_t mask;
        int32_t blocked;
    };
    for (const Case& c : {Case{60, 5, 0x805, 0x1}, Case{61, 5, 0x805, 0x4}, Case{61, 5, 0x801, 0},
                          Case{62, 5, 0x805, 0}, Case{60, 10, 0x805, 0}, Case{200, 200, 0x805, 0x805}}) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(D2COMMON_IsPositionBlocked(player, c.x, c.y, c.mask), c.blocked);
    }
    // The nearest free position around a blocked one.
    Position point{};
    point.x = 60;
    point.y = 3;
    EXPECT_EQ(D2COMMON_FindFreePosition(field, &point, 1, 0x1, 0), field);   // the first free of the nearest ring
    EXPECT_EQ(point.x, 59);
    EXPECT_EQ(point.y, 2);
    world().SetCollision(field, 50, 0, 0xFF, 50, 50);
    world().SetCollision(town, 0, 0, 0xFF, 50, 50);
    point.x = 60;
    point.y = 3;
    EXPECT_EQ(D2COMMON_FindFreePosition(field, &point, 1, 0x1, 0), nullptr);
}

// ---- inventory grids -------------------------------------------------------------------------

TEST_F(SimWorldServer, AnItemPlacedOnAStashPageIsFoundWhereItWasMoved) {
    constexpr int32_t kStashGrid = 12, kStoreGrid = 10, kStashPage = 4, kStorePage = 5;
    world().SetGridSize(kStashGrid, 10, 10);
    world().SetGridSize(kStoreGrid, 20, 40);
    Unit* player = world().AddPlayer("Alice");
    Inventory* inventory = world().InventoryOf(player);
    Unit* armour = world().AddItem("uar ");
    world().ItemRecordAt(armour->classId)->inventoryWidth = 2;
    world().ItemRecordAt(armour->classId)->inventoryHeight = 3;
    Unit* gem = world().AddItem("gem ");

    // The host's layout table holds the sizes the stash reads.
    auto* layouts = *CellTarget<InventoryLayout*>(D2COMMON_InventoryLayouts);
    EXPECT_EQ(layouts[kStashGrid].width, 10);
    EXPECT_EQ(layouts[kStoreGrid].height, 40);

    ASSERT_EQ(D2COMMON_CanPlaceItemAt(inventory, armour, 2, 3, kStashGrid, 0, kStashPage), 1);
    EXPECT_EQ(D2COMMON_CanPlaceItemAt(inventory, gem, 3, 5, kStashGrid, 0, kStashPage), 0);   // under the armour
    EXPECT_EQ(D2COMMON_CanPlaceItemAt(inventory, gem, 9, 8, kStashGrid, 0, kStashPage), 1);
    EXPECT_EQ(D2COMMON_CanPlaceItemAt(inventory, armour, 9, 0, kStashGrid, 0, kStashPage), 0);   // past the edge
    EXPECT_EQ(world().GridItemAt(player, kStashGrid, 3, 5), armour);

    // Moved to the store: out of its grid, in at a position of the store.
    D2COMMON_Ord10646(inventory, armour);
    EXPECT_EQ(world().GridItemAt(player, kStashGrid, 2, 3), nullptr);
    ASSERT_EQ(D2COMMON_CanPlaceItemAt(inventory, armour, 12, 13, kStoreGrid, 0, kStorePage), 1);
    auto* store = MrvnOut_D2COMMON_GetInventoryGrid(kStoreGrid, inventory, nullptr);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->width, 20);
    EXPECT_EQ(store->cells[15 * 20 + 13], armour);   // its last cell
    EXPECT_EQ(store->cells[16 * 20 + 13], nullptr);

    // Found again by walking the inventory, with its page and position.
    std::vector<Unit*> onStorePage;
    for (Unit* item = D2COMMON_GetFirstInventoryItem(inventory); item != nullptr;
         item = D2COMMON_GetNextInventoryItem(item))
        if (ItemDataOf(item)->storagePage == kStorePage) onStorePage.push_back(item);
    EXPECT_EQ(onStorePage, (Units{armour}));
    EXPECT_EQ(armour->path->staticX, 12);
    EXPECT_EQ(armour->path->staticY, 13);
    EXPECT_EQ(world().GridCodeOf(armour), kStoreGrid);

    // The cell check: free, under another item, under the item itself, past the edge.
    struct CellCase {
        Unit* item;
        int32_t x, y;
        int32_t free;
        Unit* occupant;
    };
    for (const CellCase& c :
         {CellCase{gem, 11, 13, 1, nullptr}, CellCase{gem, 13, 14, 0, armour}, CellCase{armour, 12, 13, 0, armour},
          CellCase{armour, 11, 13, 0, nullptr}, CellCase{armour, 19, 0, 0, nullptr}}) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        Unit* occupant = gem;
        int32_t spare = 7;
        EXPECT_EQ(D2COMMON_Ord11148(inventory, c.item, c.x, c.y, kStoreGrid, &occupant, &spare, kStorePage), c.free);
        EXPECT_EQ(occupant, c.occupant);
        EXPECT_EQ(spare, 0);
    }

    // Anywhere: the first position that fits, row by row.
    Unit* ring = world().AddItem("rin ");
    EXPECT_EQ(D2COMMON_PlaceItemInInventory(inventory, ring, kStashGrid, 0, kStashPage, 0, 0), 1);
    EXPECT_EQ(world().GridItemAt(player, kStashGrid, 0, 0), ring);
    D2COMMON_SetItemInvPage(ring, kItemPageCube);
    EXPECT_EQ(ItemDataOf(ring)->storagePage, kItemPageCube);
    world().Equip(player, gem, 4);
    EXPECT_EQ(D2COMMON_GetEquippedItem(inventory, 4), gem);
    EXPECT_EQ(world().GridItemAt(player, kStashGrid, 9, 8), nullptr);
    EXPECT_EQ(D2COMMON_GetEquippedItem(inventory, 5), nullptr);
}

// The host's placements do not take an item out of its grid: one placed
// again without the take-out is in two places; a host that re-links placed
// items moves them to the end of the walk; placement anywhere can be refused.
TEST_F(SimWorldServer, TheHostsPlacementsKeepWhatTheyAreNotToldToTakeOut) {
    world().SetGridSize(12, 10, 10);
    Unit* player = world().AddPlayer("Alice");
    Inventory* inventory = world().InventoryOf(player);
    Unit* ring = world().AddItem("rin ");
    Unit* gem = world().AddItem("gem ");
    ASSERT_EQ(D2COMMON_CanPlaceItemAt(inventory, ring, 1, 1, 12, 0, 4), 1);
    ASSERT_EQ(D2COMMON_CanPlaceItemAt(inventory, gem, 2, 1, 12, 0, 4), 1);
    EXPECT_EQ(world().placementsWithoutTakeOut(), 0);

    ASSERT_EQ(D2COMMON_CanPlaceItemAt(inventory, ring, 5, 5, 12, 0, 4), 1);
    EXPECT_EQ(world().placementsWithoutTakeOut(), 1);
    EXPECT_EQ(world().GridItemAt(player, 12, 1, 1), ring);   // the old cell still holds it
    EXPECT_EQ(world().GridItemAt(player, 12, 5, 5), ring);
    EXPECT_EQ(world().InventoryItems(player), (Units{ring, gem}));

    world().SetPlacementRelinksItem(true);
    D2COMMON_Ord10646(inventory, ring);
    ASSERT_EQ(D2COMMON_CanPlaceItemAt(inventory, ring, 7, 7, 12, 0, 4), 1);
    EXPECT_EQ(world().placementsWithoutTakeOut(), 1);
    EXPECT_EQ(D2COMMON_GetFirstInventoryItem(inventory), gem);
    EXPECT_EQ(D2COMMON_GetNextInventoryItem(gem), ring);
    EXPECT_EQ(D2COMMON_GetNextInventoryItem(ring), nullptr);

    world().SetAnywhereRefused(12, true);
    D2COMMON_Ord10646(inventory, gem);
    EXPECT_EQ(D2COMMON_PlaceItemInInventory(inventory, gem, 12, 0, 4, 0, 0), 0);
    world().SetAnywhereRefused(12, false);
    EXPECT_EQ(D2COMMON_PlaceItemInInventory(inventory, gem, 12, 0, 4, 0, 0), 1);
    EXPECT_EQ(world().GridItemAt(player, 12, 0, 0), gem);
}

}   // namespace
}   // namespace mrvn::testing
