// The handlers of the mod's network messages on arbitrary bytes, both sides,
// in a world arranged as the handler tests arrange it (a local player with an
// item in a 10 x 4 grid and a monster the client finds; on the server a
// player with a stack, a skill and an NPC to trade with).
//
// Input: the first byte chooses the handler. A client handler gets the rest
// cut or padded with zeros to its message's size (the host hands it exactly
// the size its size table names); a server handler gets the rest as the whole
// message with its size, in an allocation of exactly that size. Nothing may be
// read outside the message, nothing written outside the grid's cells, and a
// server handler returns one of its results.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/FuzzWorld.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/client/ClientMessageHandlers.h"
#include "morvane/shared/CustomMessages.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/skills/MessageHandlers.h"
#include "tests/morvane/support/SimClient.h"

namespace {

using namespace mrvn;
using fuzz::Fail;
// Tag passed to each Fail call from this file, so a failure names the message reader.
constexpr const char* kReader = "message";

// The grid is 10 columns by 4 rows, 40 cells. The stand for D2COMMON_Ord10760 writes these two
// values into the GridLayout it is handed.
constexpr int kColumns = 10;
constexpr int kRows = 4;
// Number of guard cells on each side of the grid. gCells therefore holds 16 + 40 + 16 = 72
// entries, and the grid starts at entry 16.
constexpr int kGuardCells = 16;
constexpr int32_t kSkill = 36;

// These globals are set once in LLVMFuzzerInitialize and read by the stand lambdas, which capture
// nothing and so can only reach shared state through globals.
testing::World* gWorld = nullptr;
Unit* gPlayer = nullptr;
Unit* gMonster = nullptr;
Unit* gStack = nullptr;
Unit* gNewItem = nullptr;
InventoryGrid* gGrid = nullptr;
UnitSkill* gSkill = nullptr;
NpcRecord* gNpcRecord = nullptr;
// The grid's cells between guard cells that no message may change.
Unit* gCells[kGuardCells + kColumns * kRows + kGuardCells] = {};
// Initialization writes this sentinel into every entry of gCells. A handler that writes past
// either end of the 40 grid cells replaces it, and the check after each client handler catches
// that.
Unit* const kGuardValue = reinterpret_cast<Unit*>(0x5AFE);

// Uses gPlayer and gWorld, so it must run after AddPlayer. It stands each host routine a client
// handler reaches with a lambda that does nothing or returns a fixed value.
void ArrangeClient(testing::World& world) {
    gWorld->client().SetLocalPlayer(gPlayer);
    for (HostAccessor* handler :
         {&acc::D2CLIENT_OffAC800, &acc::D2CLIENT_OffAE080, &acc::D2CLIENT_OffABF50, &acc::D2CLIENT_OffADD30})
        world.Stand<void MRVN_FASTCALL(const uint8_t*)>(*handler, [](const uint8_t*) {});
    MRVN_STAND_IN_BRIDGED(world, D2CLIENT_PlaySound, [](int32_t, Unit*, int32_t, int32_t, int32_t) { return 0; });
    MRVN_STAND_IN(world, D2COMMON_Ord10760, [](int32_t, int32_t, GridLayout* out) {
        out->columns = kColumns;
        out->rows = kRows;
    });
    // cells points past the leading guard run, so grid cell 0 is gCells[16] and cell 39 is
    // gCells[55].
    gGrid = world.Allocate<InventoryGrid>(0x10);
    gGrid->cells = gCells + kGuardCells;
    MRVN_STAND_IN_BRIDGED(world, D2COMMON_GetInventoryGrid, [](int32_t, Inventory*, GridLayout*) { return gGrid; });
    // A 2 x 3 item in the player's inventory gives the grid handlers an item that covers several
    // cells.
    Unit* item = world.AddItem("jav ");
    world.ItemRecordAt(item->classId)->inventoryWidth = 2;
    world.ItemRecordAt(item->classId)->inventoryHeight = 3;
    world.PutInInventory(gPlayer, item);
    gMonster = world.AddMonster(5);
    // Only the monster's own unit id resolves. Any other id in a message yields nullptr, so the
    // handlers also meet units they cannot find.
    MRVN_STAND_IN_BRIDGED(world, D2CLIENT_FindUnitInHashTable, [](uint32_t, uint32_t id, uint32_t, uint32_t) {
        return id == static_cast<uint32_t>(gMonster->unitId) ? gMonster : nullptr;
    });
    for (HostAccessor* routine : {&acc::D2CLIENT_Off2B4C0, &acc::D2CLIENT_OffC6450})
        world.StandBridged(*routine, [](Unit*, int32_t) { return 0; });
    MRVN_STAND_IN_BRIDGED(world, D2CLIENT_OffC7290, [](Unit*) { return 0; });
}

// Builds the server-side state: a stack in the player's inventory, a skill record table, and an
// NPC the player is already interacting with.
void ArrangeServer(testing::World& world) {
    gStack = world.AddItem("sgls", 127);
    world.PutInInventory(gPlayer, gStack);
    world.SetBaseStat(gStack, 70, 50);
    gNewItem = world.AddItem("new ");
    MRVN_STAND_IN_BRIDGED(world, D2GAME_OffCCE20, [](GameInstance*, uint32_t, Unit*) { return 0; });
    MRVN_STAND_IN(world, D2COMMON_Ord10048, [](Unit*) { return 1; });
    MRVN_STAND_IN(world, D2COMMON_Ord10711, [](Unit*) { return 0; });
    // Compares the four code bytes with "sgls". A match gives the stack's class id; any other code
    // gives -1.
    MRVN_STAND_IN(world, D2COMMON_Ord10814,
                  [](uint32_t code) -> int32_t { return std::memcmp(&code, "sgls", 4) == 0 ? gStack->classId : -1; });
    // Reports the target position as free: no occupant, result 1.
    MRVN_STAND_IN(world, D2COMMON_Ord11148,
                  [](Inventory*, Unit*, int32_t, int32_t, int32_t, Unit** occupant, int32_t*, int32_t) {
                      *occupant = nullptr;
                      return 1;
                  });
    // Every item creation returns the same prepared unit, gNewItem.
    MRVN_STAND_IN(world, D2GAME_CreateItem, [](GameInstance*, ItemCreateRecord*, int32_t) { return gNewItem; });
    MRVN_STAND_IN(world, D2COMMON_SetItemInvPage, [](Unit*, int32_t) {});
    MRVN_STAND_IN(world, D2COMMON_CanPlaceItemAt,
                  [](Inventory*, Unit*, int32_t, int32_t, int32_t, int32_t, int32_t) { return 1; });
    MRVN_STAND_IN_BRIDGED(world, D2GAME_OffE0310, [](GameInstance*, Unit*) { return 0; });
    MRVN_STAND_IN(world, D2COMMON_SetItemFlag, [](Unit*, uint32_t, int32_t) {});
    MRVN_STAND_IN(world, D2COMMON_Ord10892, [](Unit*, uint32_t, int32_t) {});
    // Sends stat writes into the world's base stats, so a stat a handler sets can be read back
    // through the world.
    MRVN_STAND_IN(world, D2COMMON_SetUnitStat, [](Unit* unit, int32_t stat, int32_t value, int32_t layer) {
        gWorld->SetBaseStat(unit, stat, value, layer);
    });
    MRVN_STAND_IN(world, D2COMMON_Ord10405, [](Inventory*, Unit*, int32_t) { return 1; });
    MRVN_STAND_IN(world, D2COMMON_Ord10201, [](Unit*, int32_t) {});
    MRVN_STAND_IN(world, D2COMMON_Ord10050, [](Inventory*, Unit*) { return 1; });
    MRVN_STAND_IN_BRIDGED(world, D2GAME_SendUnitStatUpdate,
                          [](Unit*, int32_t, ClientRecord*, int32_t, int32_t, int32_t) { return 0; });
    MRVN_STAND_IN_BRIDGED(world, D2GAME_OffD39B0, [](Unit*, Unit*, GameInstance*) { return 1; });
    MRVN_STAND_IN(world, D2COMMON_Ord10463, [](Unit*) { return 100; });

    // Allocates 100 skill records. Only the record at kSkill gets a required level (6).
    SkillRecord* skills = world.MakeSkillRecords(100);
    skills[kSkill].requiredLevel = 6;
    gSkill = world.Allocate<UnitSkill>(0x40);
    MRVN_STAND_IN_BRIDGED(world, D2GAME_OffCB610, [](Unit*, int32_t) { return 0; });
    MRVN_STAND_IN_BRIDGED(world, D2GAME_Off8D5F0, [](ClientRecord*, int32_t, Unit*, int32_t, int32_t) { return 0; });
    MRVN_STAND_IN(world, D2COMMON_Ord10708, [](Unit*, int32_t, int32_t) { return gSkill; });
    MRVN_STAND_IN(world, D2COMMON_GetSkillLevel, [](Unit*, UnitSkill*, int32_t) { return 2; });
    MRVN_STAND_IN_BRIDGED(world, D2GAME_Off1740, [](int32_t) { return 20; });
    MRVN_STAND_IN_BRIDGED(world, D2GAME_Off9FAE0, [](int32_t, Unit*) { return 1; });
    MRVN_STAND_IN(world, D2COMMON_Ord10418, [](Unit*) { return 0; });
    MRVN_STAND_IN(world, D2GAME_Off96FA0, [](GameInstance*, Unit*) {});
    world.SetBaseStat(gPlayer, 12, 40);

    // The NPC's class is 154, and FindNpcRecord below returns the trade record only for that
    // class. The player's interact fields name this NPC by its unit id.
    Unit* npc = world.AddMonster(154);
    world.AddLevelRecord(1);
    world.Place(npc, world.AddRoom(1), 100, 100);
    gNpcRecord = world.Allocate<NpcRecord>(0x20);
    gNpcRecord->trade = 1;
    gPlayer->interactFlag = 1;
    gPlayer->interactUnitType = kUnitMonster;
    gPlayer->interactUnitId = npc->unitId;
    MRVN_STAND_IN_BRIDGED(world, D2GAME_FindNpcRecord, [](int32_t*, GameInstance*, int32_t classId) {
        return classId == 154 ? gNpcRecord : nullptr;
    });
    world.StandBridged(acc::D2GAME_Off8F620, [](Unit*, GameInstance*, Unit*) { return 0; });
    MRVN_STAND_IN_BRIDGED(world, D2GAME_OffBE2A0, [](NpcRecord*, Unit*, GameInstance*, Unit*) { return 0; });
    MRVN_STAND_IN_BRIDGED(world, D2GAME_OffBF810, [](Unit*, GameInstance*, Unit*, int32_t, int32_t) { return 0; });
    MRVN_STAND_IN(world, D2GAME_HandleClientPacket2E, [](GameInstance*, Unit*, const uint8_t*, uint32_t) { return 0; });
}

using ClientHandler = void MRVN_FASTCALL (*)(const uint8_t*) noexcept;
using ServerHandler = int32_t MRVN_FASTCALL (*)(GameInstance*, Unit*, const uint8_t*, uint32_t) noexcept;

// A client handler together with the exact byte count the host would hand it.
struct ClientRow {
    ClientHandler handler;
    uint32_t size;
};
// Ten client handlers. The weapon-swap row takes its size from a constant rather than sizeof.
const ClientRow kClientHandlers[] = {
    {&MrvnEdge_HandleStashPageMsg, sizeof(StashPageMsg)},
    {&MrvnEdge_HandlePlayerValueMsg, sizeof(PlayerValueMsg)},
    {&MrvnEdge_HandleItemGridPlaceMsg, sizeof(ItemGridPlaceMsg)},
    {&MrvnEdge_HandleUnitStatsMsg, sizeof(UnitStatsMsg)},
    {&MrvnEdge_HandleAverageValueMsg, sizeof(AverageValueMsg)},
    {&MrvnEdge_HandleBuffTimerMsg, sizeof(BuffTimerMsg)},
    {&MrvnEdge_HandlePlayerSlotValueMsg, sizeof(PlayerSlotValueMsg)},
    {&MrvnEdge_HandleWeaponSwapMsg, kWeaponSwapMsgSize},
    {&MrvnEdge_HandleUnitEffectMsg, sizeof(UnitEffectMsg)},
    {&MrvnEdge_HandleBuffValueMsg, sizeof(BuffValueMsg)},
};
const ServerHandler kServerHandlers[] = {
    &MrvnEdge_HandleSplitStackRequest,  &MrvnEdge_HandleClientMsg2E,         &MrvnEdge_HandleSkillPointRequest,
    &MrvnEdge_HandleNpcInteractRequest, &MrvnEdge_HandlePlayerOptionRequest,
};
// 10 client handlers plus 5 server handlers, so a selector of 0..9 picks a client handler and
// 10..14 picks a server one.
constexpr size_t kClientCount = std::size(kClientHandlers);

}   // namespace

// Fills the guard sentinel last, after both arrangements have set up the grid.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gWorld = &fuzz::MakeWorld(kReader);
    gPlayer = gWorld->AddPlayer("Alice");
    ArrangeClient(*gWorld);
    ArrangeServer(*gWorld);
    for (Unit*& cell : gCells) cell = kGuardValue;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An empty input has no selector byte.
    if (size == 0) return 0;
    // Calls and client records would otherwise pile up across every input of the run.
    gWorld->ClearCalls();
    gWorld->client().Clear();
    // Example: with 15 handlers, data[0] = 12 picks server handler 12 - 10 = 2,
    // HandleSkillPointRequest. data[0] = 255 gives 255 % 15 = 0, the stash-page handler.
    const size_t pick = data[0] % (kClientCount + std::size(kServerHandlers));
    if (pick < kClientCount) {
        const ClientRow& row = kClientHandlers[pick];
        // The buffer is zero-filled at the row's size. If the message is 8 bytes and only 3 input
        // bytes follow the selector, 3 are copied and 5 stay zero. Longer input is cut at 8.
        std::vector<uint8_t> message(row.size, 0);
        std::memcpy(message.data(), data + 1, std::min<size_t>(size - 1, row.size));
        row.handler(message.data());
        // Checks the leading run at gCells[i] and the trailing run at gCells[56 + i].
        for (int i = 0; i < kGuardCells; ++i)
            if (gCells[i] != kGuardValue || gCells[kGuardCells + kColumns * kRows + i] != kGuardValue)
                Fail(kReader, "a cell outside the grid was written");
    } else {
        // Sized exactly to the input after the selector, so any read past the message's end falls
        // outside the allocation. A one-byte input gives an empty message of size 0.
        const std::vector<uint8_t> message(data + 1, data + size);
        // Subtracting kClientCount maps selectors 10..14 to server indices 0..4.
        const int32_t result = kServerHandlers[pick - kClientCount](gWorld->game(), gPlayer, message.data(),
                                                                    static_cast<uint32_t>(message.size()));
        // Any return value outside 0..3 counts as a failure.
        if (result < 0 || result > 3) Fail(kReader, "a server handler returned no result of its own");
    }
    return 0;
}
