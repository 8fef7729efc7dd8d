// The world itself: host calls through the accessors reach the stand-ins,
// and what they change is in the records, in the host's layout.
#include <cstring>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn::testing {
namespace {

using SimWorldTest = WorldTest;

TEST_F(SimWorldTest, TwoPlayersAndAMonsterKeepTheirStatsAndStates) {
    Unit* alice = world().AddPlayer("Alice", 1);
    Unit* bob = world().AddPlayer("Bob", 3, kClientStateEntering);
    world().MakeMonsterClassRecords(10);
    Unit* wolf = world().AddMonster(7);

    // Through the host's routines, as rule code calls them.
    D2COMMON_SetUnitStat(alice, 12, 80, 0);
    D2COMMON_SetUnitStat(alice, 107, 3, 0x2A);   // a stat with a parameter
    D2COMMON_SetUnitStat(bob, 12, 2, 0);
    D2COMMON_SetUnitStat(wolf, 39, 75, 0);
    D2COMMON_SetUnitState(wolf, 8, 1);
    D2COMMON_SetUnitState(alice, 7, 1);
    D2COMMON_SetUnitState(alice, 7, 0);

    EXPECT_EQ(D2COMMON_GetUnitStat(alice, 12, 0), 80);
    EXPECT_EQ(D2COMMON_GetUnitStat(alice, 107, 0x2A), 3);
    EXPECT_EQ(D2COMMON_GetUnitStat(alice, 107, 0), 0);
    EXPECT_EQ(D2COMMON_GetUnitStat(bob, 12, 0), 2);
    EXPECT_EQ(D2COMMON_GetUnitStat(wolf, 39, 0), 75);
    EXPECT_EQ(D2COMMON_GetUnitState(wolf, 8), 1);
    EXPECT_EQ(D2COMMON_GetUnitState(alice, 7), 0);

    // Through the records' own fields: the main list's sorted entries.
    StatList* main = alice->statList;
    ASSERT_EQ(main->mainEntryCount, 2);
    EXPECT_EQ(main->mainOwner, alice);
    EXPECT_EQ(main->mainEntries[0].statId, 12);
    EXPECT_EQ(main->mainEntries[0].value, 80);
    EXPECT_EQ(KeyOf(main->mainEntries[1]), StatKey(107, 0x2A));
    EXPECT_EQ(main->mainEntries[1].value, 3);
    EXPECT_STREQ(PlayerDataOf(alice)->name, "Alice");
    EXPECT_EQ(PlayerDataOf(bob)->client->state, kClientStateEntering);
    EXPECT_EQ(alice->game->playerSlots[0], alice);
    EXPECT_EQ(alice->game->playerSlots[1], bob);
    EXPECT_EQ(world().game()->monsterBuckets[wolf->unitId & 127], wolf);
    EXPECT_EQ(MonsterDataOf(wolf)->classRecord, &world().tables()->monsterClasses[7]);

    EXPECT_EQ(world().Calls(acc::D2COMMON_SetUnitStat).calls().size(), 4u);
    EXPECT_EQ(world().Calls(acc::D2COMMON_SetUnitStat).last(), (std::vector<uint32_t>{ToWord(wolf), 39u, 75u, 0u}));
}

TEST_F(SimWorldTest, AttachedListsAddToTheUnitAndGoWhenFreed) {
    Unit* alice = world().AddPlayer("Alice");
    D2COMMON_SetUnitStat(alice, 0, 10, 0);
    StatList* list = D2COMMON_AllocStatList(world().pool(), 2, 300, kUnitPlayer, alice->unitId);
    D2COMMON_SetStatListState(list, 32);
    D2COMMON_SetStatListStat(list, 0, 5, 0);
    D2COMMON_AttachStatList(alice, list, 1);
    D2COMMON_SetUnitState(alice, 32, 1);

    EXPECT_EQ(alice->statList->attachedChainA, list);
    EXPECT_EQ(list->entries[0].value, 5);
    EXPECT_EQ(list->expiryFrame, 300);
    EXPECT_EQ(D2COMMON_GetStatListByState(alice, 32), list);
    EXPECT_EQ(D2COMMON_GetStatListByFlags(alice, 2), list);
    EXPECT_EQ(D2COMMON_GetStatListStat(list, 0, 0), 5);
    EXPECT_EQ(D2COMMON_GetUnitStat(alice, 0, 0), 15);

    D2COMMON_FreeStatList(list);
    EXPECT_EQ(D2COMMON_GetStatListByState(alice, 32), nullptr);
    EXPECT_EQ(D2COMMON_GetUnitStat(alice, 0, 0), 10);
    EXPECT_EQ(D2COMMON_GetUnitState(alice, 32), 0);
}

TEST_F(SimWorldTest, BridgedRoutinesReachTheirStandInsWithTheRowsLayout) {
    Unit* alice = world().AddPlayer("Alice");
    Unit* wolf = world().AddMonster(3);
    EXPECT_EQ(MrvnOut_D2GAME_FindUnit(world().game(), wolf->unitId, kUnitMonster), wolf);
    // Ids are per unit type: the same id finds the player as a player.
    EXPECT_EQ(MrvnOut_D2GAME_FindUnit(world().game(), wolf->unitId, kUnitPlayer), alice);
    EXPECT_EQ(MrvnOut_D2GAME_FindUnit(world().game(), wolf->unitId + 5, kUnitMonster), nullptr);

    const uint8_t bytes[] = {0x26, 4, 0, 2};
    MrvnOut_D2GAME_SendPacketToClient(PlayerDataOf(alice)->client, bytes, sizeof bytes);
    ASSERT_EQ(world().sent().size(), 1u);
    EXPECT_EQ(world().sent()[0].client, PlayerDataOf(alice)->client);
    EXPECT_EQ(world().sent()[0].bytes, std::vector<uint8_t>(bytes, bytes + 4));

    TimedEvent* first = D2GAME_AddTimedEvent(world().game(), wolf, 2, 10, nullptr, 7, 8);
    D2GAME_AddTimedEvent(world().game(), wolf, 1, 11, nullptr, 0, 0);
    EXPECT_EQ(world().CountTimedEvents(wolf, 2), 1);
    EXPECT_EQ(first->parameter1, 7);
    MrvnOut_D2GAME_RemoveTimedEvent(first, world().game());
    EXPECT_EQ(world().CountTimedEvents(wolf, 2), 0);
    EXPECT_EQ(world().CountTimedEvents(wolf, 1), 1);
    EXPECT_EQ(world().timedEventCalls().at(1).frame, 11u);
}

// A later issue's stand-in is one line; its calls are recorded in host order.
TEST_F(SimWorldTest, AStandInIsOneLineAndRecordsItsCalls) {
    Unit* item = world().AddItem("key ");
    using QualityType = int32_t MRVN_STDCALL(Unit*);
    auto& quality = MRVN_STAND_IN(world(), D2COMMON_Ord10106, [](Unit* u) { return u->classId + 40; });
    EXPECT_EQ(D2COMMON_Ord10106(item), item->classId + 40);
    EXPECT_EQ(HostCall<QualityType>(D2COMMON_Ord10106)(item), item->classId + 40);
    EXPECT_EQ(quality.calls().size(), 2u);
    EXPECT_EQ(quality.last()[0], ToWord(item));

    // A handler that takes more than the routine has is refused at once.
    EXPECT_THROW(MRVN_STAND_IN(world(), D2COMMON_Ord10106, [](Unit*, int32_t) { return 0; }), std::logic_error);

    // Fastcall rows: the first two arguments come from ecx and edx.
    world().SetKeyString("Hello", u"Bonjour");
    EXPECT_EQ(std::u16string(D2LANG_GetStringByKey("Hello")), u"Bonjour");
    EXPECT_EQ(std::u16string(D2LANG_GetStringByKey("Missing")), u"");

    // Pool allocations keep their tags.
    void* block = FOG_AllocPoolMemory(world().pool(), 96, "functions\\D2CommonFunctions", 20, 0);
    ASSERT_EQ(world().allocations().size(), 1u);
    EXPECT_EQ(world().allocations()[0].block, block);
    EXPECT_EQ(world().allocations()[0].line, 20);
    EXPECT_EQ(world().allocations()[0].file, "functions\\D2CommonFunctions");
}

// A host routine without a stand-in stops the test program and names itself.
TEST_F(SimWorldTest, ARoutineWithoutAStandInIsNamed) {
    Unit* item = world().AddItem("key ");
    EXPECT_DEATH(D2COMMON_Ord10106(item), "host routine D2COMMON_Ord10106 called without a stand-in");
    EXPECT_DEATH(MrvnOut_D2GAME_Off97420(0, 0, 0, 0, 0), "host routine D2GAME_Off97420 called without a stand-in");
}

TEST_F(SimWorldTest, RoomsLevelsAndTablesAreInTheHostsLayout) {
    Room* room = world().AddRoom(157, 20600, 10200);
    Unit* alice = world().AddPlayer("Alice");
    Unit* chest = world().AddObject(613);
    world().Place(alice, room, 20660, 10300);
    world().Place(chest, room, 20661, 10301);
    EXPECT_EQ(D2COMMON_GetUnitRoom(alice), room);
    EXPECT_EQ(D2COMMON_GetLevelIdFromRoom(room), 157);
    EXPECT_EQ(room->firstUnit, chest);
    EXPECT_EQ(chest->roomNext, alice);
    EXPECT_EQ(alice->path->x, 20660);
    EXPECT_EQ(chest->path->staticY, 20661 - 20661 + 10301);

    SkillRecord* skills = world().MakeSkillRecords(300);
    auto* block = *CellTarget<DataTables*>(D2COMMON_DataTables);
    EXPECT_EQ(block->skills, skills);
    EXPECT_EQ(block->skillCount, 300);
    EXPECT_EQ(CellTarget<uint32_t>(D2GAME_OffF8BE0)[5], 0x20u);
}

}   // namespace
}   // namespace mrvn::testing
