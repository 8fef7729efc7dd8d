// Pets, hirelings and spawns: what the host routines are handed.
#include <gtest/gtest.h>

#include <cstring>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/ItemFunctions.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using GameHelperPets = testing::WorldTest;
using Words = std::vector<uint32_t>;

// The pet list heads are indexed by pet type, one per record made. DismissPlayerPets answers with
// how many lists it handed to the host's dismiss routine.
TEST_F(GameHelperPets, DismissingPetsWalksEveryPetType) {
    world().MakePetTypeRecords(9);
    Unit* alice = world().AddPlayer("Alice");
    alice->mode = 1;   // standing: mode 0 is dying
    auto* lists = world().Allocate<PetListHead>(sizeof(PetListHead) * 9);
    PlayerDataOf(alice)->petLists = lists;
    auto& dismiss = MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off97420,
                                          [](GameInstance*, Unit*, PetListHead*, int32_t, int32_t) { return 0; });
    const uint32_t game = ToWord(world().game());

    // Without the flag, type 3 is skipped. Nine types give eight calls, and the fourth call
    // already carries list 4.
    EXPECT_EQ(DismissPlayerPets(world().game(), alice, false), 8);
    ASSERT_EQ(dismiss.calls().size(), 8u);
    EXPECT_EQ(dismiss.calls()[0], (Words{game, ToWord(alice), ToWord(&lists[0]), 0, 0}));
    EXPECT_EQ(dismiss.calls()[3][2], ToWord(&lists[4]));   // type 3 left out
    // Here the call for list 7 ends with 1 and 1, while list 0's call ends with 0 and 0.
    EXPECT_EQ(dismiss.calls()[6], (Words{game, ToWord(alice), ToWord(&lists[7]), 1, 1}));
    dismiss.clear();
    EXPECT_EQ(DismissPlayerPets(world().game(), alice, true), 9);
    EXPECT_EQ(dismiss.calls()[3][2], ToWord(&lists[3]));

    // DismissPetsOfType3 hands the host list 3 alone, with 0 and 0, while the player stands. Once
    // the player is dead, it answers false.
    EXPECT_TRUE(DismissPetsOfType3(world().game(), alice));
    EXPECT_EQ(dismiss.last(), (Words{game, ToWord(alice), ToWord(&lists[3]), 0, 0}));
    alice->mode = kPlayerModeDead;
    EXPECT_FALSE(DismissPetsOfType3(world().game(), alice));
    // With the player in mode 12, nothing is dismissed and the count is 0.
    alice->mode = 12;
    EXPECT_EQ(DismissPlayerPets(world().game(), alice, true), 0);
    // Remaking only three records leaves no record for type 3, so the single-type dismissal
    // refuses even a standing player. A monster gets a count of 0.
    world().MakePetTypeRecords(3);   // no record 3
    alice->mode = 1;
    EXPECT_FALSE(DismissPetsOfType3(world().game(), alice));
    EXPECT_EQ(DismissPlayerPets(world().game(), world().AddMonster(1), true), 0);
}

// The hireling is found by walking list 7's nodes and matching each node's unitId to a unit. The
// wolf of class 100 is passed over, and the class 338 unit behind it is returned.
TEST_F(GameHelperPets, TheHirelingIsTheFirstHirelingClassOfList7) {
    world().MakePetTypeRecords(8);
    Unit* alice = world().AddPlayer("Alice");
    auto* lists = world().Allocate<PetListHead>(sizeof(PetListHead) * 8);
    PlayerDataOf(alice)->petLists = lists;
    Unit* wolf = world().AddMonster(100);
    Unit* merc = world().AddMonster(338);
    auto* first = world().Allocate<PetNode>(0x20);
    auto* second = world().Allocate<PetNode>(0x20);
    first->unitId = wolf->unitId;
    first->next = second;
    second->unitId = merc->unitId;
    lists[7].first = first;
    EXPECT_EQ(FindPlayerHireling(world().game(), alice), merc);
    // A node id that names no unit gives null; the wolf is still not taken instead.
    second->unitId = 999;
    EXPECT_EQ(FindPlayerHireling(world().game(), alice), nullptr);
    second->unitId = merc->unitId;
    // With records only for types 0 to 6, list 7 yields no hireling.
    world().MakePetTypeRecords(7);   // no record 7
    EXPECT_EQ(FindPlayerHireling(world().game(), alice), nullptr);
}

// A player with a hireling (pet list 7) standing in a room, and the host's
// drop handler standing in for the server: it drops the cursor item.
class HirelingEquipment : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        world().MakePetTypeRecords(8);
        alice = world().AddPlayer("Alice");
        world().Place(alice, world().AddRoom(1), 100, 100);
        auto* lists = world().Allocate<PetListHead>(sizeof(PetListHead) * 8);
        PlayerDataOf(alice)->petLists = lists;
        merc = world().AddMonster(338);
        auto* node = world().Allocate<PetNode>(0x20);
        node->unitId = merc->unitId;
        lists[7].first = node;
        drop = &MRVN_STAND_IN(world(), D2GAME_OffCF380,
                              [this](GameInstance*, Unit* player, const uint8_t* message, uint32_t size) {
                                  uint32_t id = 0;
                                  std::memcpy(&id, message + 1, 4);
                                  dropped.push_back({message[0], id, size});
                                  world().SetCursorItem(player, nullptr);
                                  return 1;
                              });
    }
    Unit* Worn(const char* code, uint8_t page, uint8_t location) {
        Unit* item = world().AddItem(code);
        auto* data = static_cast<ItemData*>(item->typeData);
        data->storagePage = page;
        data->bodyLocation = location;
        // A nonzero field14 lets a test see DropCursorItem clear it.
        data->field14 = 0x55;
        return item;
    }
    struct Dropped {
        uint8_t id;
        uint32_t itemId;
        uint32_t size;
        // The defaulted equality lets whole drop logs be compared at once.
        bool operator==(const Dropped&) const = default;
    };
    Unit* alice = nullptr;
    Unit* merc = nullptr;
    testing::StandIn* drop = nullptr;
    std::vector<Dropped> dropped;
};

// One drop message goes out: id 0x17, then the ring's unit id, 5 bytes in all. The ring's field14
// ends at 0, and the host's ClearCursorItem is the player's last logged step.
TEST_F(HirelingEquipment, TheCursorItemIsDroppedThroughTheHostHandler) {
    Unit* ring = Worn("rin ", 0, 0);
    world().SetCursorItem(alice, ring);
    DropCursorItem(world().game(), alice);
    EXPECT_EQ(dropped, (std::vector<Dropped>{{0x17, static_cast<uint32_t>(ring->unitId), 5}}));
    EXPECT_EQ(static_cast<ItemData*>(ring->typeData)->field14, 0);
    EXPECT_EQ(world().CursorItem(alice), nullptr);
    EXPECT_EQ(world().UnitLog(alice).back(), "ClearCursorItem");

    // Nothing without a cursor item, a room or a client.
    DropCursorItem(world().game(), alice);
    // Each of these calls lacks one thing in turn: a client, a room, a game, then a player (the
    // merc is passed). The handler count stays at one and the ring stays on the cursor.
    world().SetCursorItem(alice, ring);
    PlayerDataOf(alice)->client = nullptr;
    DropCursorItem(world().game(), alice);
    PlayerDataOf(alice)->client = world().Allocate<ClientRecord>(0x200);
    alice->path->room = nullptr;
    DropCursorItem(world().game(), alice);
    DropCursorItem(nullptr, alice);
    DropCursorItem(world().game(), merc);
    EXPECT_EQ(drop->calls().size(), 1u);
    EXPECT_EQ(world().CursorItem(alice), ring);
}

// Only the helm at location 1 and the armour at location 3 leave the hireling. The potion on page
// 0 and the axe at location 11 stay behind.
TEST_F(HirelingEquipment, EveryWornItemGoesThroughThePlayersCursor) {
    Unit* helm = Worn("cap ", 255, 1);
    Unit* potion = Worn("hp1 ", 0, 0);       // carried, not worn
    Unit* swapped = Worn("axe ", 255, 11);   // the other weapon set
    Unit* armour = Worn("qui ", 255, 3);
    for (Unit* item : {helm, potion, swapped, armour}) world().PutInInventory(merc, item);
    Unit* held = Worn("key ", 0, 0);
    world().SetCursorItem(alice, held);
    alice->interactFlag = 0x1234;
    int16_t flagWhileMoving = -1;
    // The host moves each item out of the hireling's inventory onto the player's cursor.
    auto& move =
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffCECE0, [&](int32_t location, Unit* from, GameInstance*, Unit* to) {
            flagWhileMoving = to->interactFlag;
            Unit* item = nullptr;
            for (Unit* candidate : world().InventoryItems(from))
                if (GetActiveBodyLocation(candidate) == location) item = candidate;
            world().TakeFromInventory(item);
            world().SetCursorItem(to, item);
            return 1;
        });

    // The host is asked once per moved item, locations 1 then 3, with location, hireling, game and
    // player. The player's interactFlag reads 0 during the moves and is back at 0x1234 afterwards.
    EXPECT_TRUE(DropHirelingEquipment(world().game(), alice));
    const uint32_t game = ToWord(world().game());
    ASSERT_EQ(move.calls().size(), 2u);
    EXPECT_EQ(move.calls()[0], (Words{1, ToWord(merc), game, ToWord(alice)}));
    EXPECT_EQ(move.calls()[1], (Words{3, ToWord(merc), game, ToWord(alice)}));
    EXPECT_EQ(flagWhileMoving, 0);
    EXPECT_EQ(alice->interactFlag, 0x1234);
    // The item held before, then each moved item, left the cursor through the host's handler.
    ASSERT_EQ(dropped.size(), 3u);
    // There are three drops: the key held before, then each moved item as it reached the cursor.
    EXPECT_EQ(dropped[0].itemId, static_cast<uint32_t>(held->unitId));
    EXPECT_EQ(world().InventoryItems(merc), (std::vector<Unit*>{potion, swapped}));

    // No hireling, or one without an inventory.
    merc->inventory = nullptr;
    // With the hireling's inventory gone, or for Bob, whose pet lists were never set, the answer
    // is false. The host's move routine is not called again.
    EXPECT_FALSE(DropHirelingEquipment(world().game(), alice));
    EXPECT_FALSE(DropHirelingEquipment(world().game(), world().AddPlayer("Bob")));
    EXPECT_EQ(move.calls().size(), 2u);
}

// The plain spawn refuses a non-positive x or a null room before calling the host. Otherwise it
// fills a spawn record and returns the unit the host hands back.
TEST_F(GameHelperPets, SpawnsHandTheHostTheirRecordAndMarkTheMonster) {
    world().MakeMonsterClassRecords(20);
    Room* room = world().AddRoom(3);
    Unit* spawned = world().AddMonster(12);
    MonsterSpawnRecord seen{};
    auto& spawn = MRVN_STAND_IN_AS(world(), D2GAME_OffEEF10, Unit * MRVN_FASTCALL(MonsterSpawnRecord*),
                                   [&](MonsterSpawnRecord* record) {
                                       std::memcpy(&seen, record, sizeof seen);
                                       return spawned;
                                   });
    auto& setup = MRVN_STAND_IN_AS(world(), D2GAME_Off23CA0, void MRVN_FASTCALL(GameInstance*, Unit*, int32_t),
                                   [](GameInstance*, Unit*, int32_t) {});
    MRVN_STAND_IN_AS(world(), D2COMMON_Ord10310, uint32_t MRVN_STDCALL(Room*), [](Room*) { return 0x5150u; });
    auto& place = MRVN_STAND_IN_BRIDGED(
        world(), D2GAME_Off248A0, [](int32_t, uint32_t, Unit*, GameInstance*, Room*, int32_t, int32_t) { return 0; });
    const uint32_t game = ToWord(world().game());

    EXPECT_EQ(SpawnMonsterPlain(world().game(), room, 0, 5, 12), nullptr);   // x not positive
    EXPECT_EQ(SpawnMonsterPlain(world().game(), nullptr, 5, 5, 12), nullptr);
    EXPECT_EQ(spawn.calls().size(), 0u);
    EXPECT_EQ(SpawnMonsterPlain(world().game(), room, 30, 40, 12), spawned);
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&seen);
    // These are the first nine 32-bit fields of the record handed over: game, room, 0, class 12,
    // 8, 0, x 30, y 40 and -1.
    const int32_t fields[] = {static_cast<int32_t>(game), static_cast<int32_t>(ToWord(room)), 0, 12, 8, 0, 30, 40, -1};
    EXPECT_EQ(std::memcmp(raw, fields, sizeof fields), 0);
    EXPECT_EQ(seen.flags, 0);
    EXPECT_EQ(setup.calls().size(), 0u);

    // The flags-18 spawn sets record flag 0x40 and monster flags 0x9. It gives the AI control the
    // monster itself as target, with the game as owner word. It calls setup with 0, then the
    // placing routine with 1, Ord10310's 0x5150, the room, 3 and 6.
    EXPECT_EQ(SpawnMonsterFlags18(world().game(), room, 30, 40, 12), spawned);
    EXPECT_EQ(seen.flags, 0x40);
    MonsterData* data = MonsterDataOf(spawned);
    EXPECT_EQ(data->flags, 0x9);
    EXPECT_EQ(data->aiControl->flags & 1u, 1u);
    EXPECT_EQ(data->aiControl->targetId, spawned->unitId);
    EXPECT_EQ(data->aiControl->field10, 1);
    EXPECT_EQ(static_cast<uint32_t>(data->aiControl->hasOwner), game);
    EXPECT_EQ(setup.last(), (Words{game, ToWord(spawned), 0}));
    EXPECT_EQ(place.last(), (Words{1, 0x5150, ToWord(spawned), game, ToWord(room), 3, 6}));

    auto& pick = MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off23AE0, [](GameInstance*, Unit*) { return 0x77u; });
    auto& apply = MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off22920, [](Unit*, uint32_t) { return 0; });
    auto& finish = MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off47880, [](GameInstance*, Unit*, uint32_t) { return 0; });
    data->flags = 0;
    // The flags-148 spawn rebuilds the cleared monster flags as 0xD and passes the host's pick,
    // 0x77, to the apply routine. It places once more, then finishes with the 0x5150 answer.
    EXPECT_EQ(SpawnMonsterFlags148(world().game(), room, 30, 40, 12), spawned);
    EXPECT_EQ(data->flags, 0xD);
    EXPECT_EQ(pick.last(), (Words{game, ToWord(spawned)}));
    EXPECT_EQ(apply.last(), (Words{ToWord(spawned), 0x77}));
    EXPECT_EQ(place.calls().size(), 2u);
    EXPECT_EQ(finish.last(), (Words{game, ToWord(spawned), 0x5150}));

    // A spawn the host refuses gets no settings.
    spawn.setHandler([](const std::vector<uint32_t>&) { return 0u; });
    // When the spawn routine returns 0, the helper returns null and nothing is placed.
    EXPECT_EQ(SpawnMonsterFlags148(world().game(), room, 30, 40, 12), nullptr);
    EXPECT_EQ(place.calls().size(), 2u);
}

// The record's third 32-bit word is 256 x 12 = 0xC00, so in little-endian order byte 8 is 0 and
// byte 9 is 12. The captured copy spans the whole record, with the wolf, the first argument, as
// defender and Alice, the third, as attacker.
TEST_F(GameHelperPets, DamageHandedToTheHostIsCaptured) {
    Unit* wolf = world().AddMonster(1);
    Unit* alice = world().AddPlayer("Alice");
    auto* record = world().Allocate<DamageRecord>(kDamageRecordSize);
    reinterpret_cast<uint32_t*>(record)[2] = 256 * 12;
    MrvnOut_D2GAME_ApplyDamage(wolf, world().game(), alice, record);
    ASSERT_EQ(world().damageCalls().size(), 1u);
    EXPECT_EQ(world().damageCalls()[0].defender, wolf);
    EXPECT_EQ(world().damageCalls()[0].attacker, alice);
    EXPECT_EQ(world().damageCalls()[0].bytes.size(), kDamageRecordSize);
    EXPECT_EQ(world().damageCalls()[0].bytes[9], 12);
}

}   // namespace
}   // namespace mrvn
