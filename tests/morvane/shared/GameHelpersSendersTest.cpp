// The message senders: the bytes each client receives, and who receives them.
#include <gtest/gtest.h>

#include <cstring>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/shared/GameHelpers.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using GameHelperSenders = testing::WorldTest;
using Bytes = std::vector<uint8_t>;

ClientRecord* ClientOf(Unit* player) { return PlayerDataOf(player)->client; }

// The chat message for one player: where each part of the buffer lies, and how its length adds up.
TEST_F(GameHelperSenders, ChatMessageLayout) {
    Unit* bob = world().AddPlayer("Bob");
    ASSERT_TRUE(SendChatMessageToPlayer("hi", bob, 4));
    // There are ten leading bytes. The NUL-terminated name "Bob" starts at offset 10, and the
    // NUL-terminated text "hi" follows it.
    const Bytes expected = {0x26, 4, 0, 2, 0, 0, 0, 0, 4, 0x36, 'B', 'o', 'b', 0, 'h', 'i', 0};
    ASSERT_EQ(world().sent().size(), 1u);
    EXPECT_EQ(world().sent()[0].client, ClientOf(bob));
    EXPECT_EQ(world().sent()[0].bytes, expected);
    // The size is 12 fixed bytes (the ten leading bytes plus the two terminators), plus 3 name
    // letters, plus 2 text letters: 17 in all.
    EXPECT_EQ(expected.size(), 12u + 3 + 2);
}

TEST_F(GameHelperSenders, ChatMessageNameFieldWithoutTerminator) {
    // The player is made with a 15-letter name. The next line then fills the whole 16-byte name
    // field.
    Unit* long_ = world().AddPlayer("ABCDEFGHIJKLMNO");
    std::memcpy(PlayerDataOf(long_)->name, "ABCDEFGHIJKLMNOP", 16);   // all 16 bytes used, no NUL
    ASSERT_TRUE(SendChatMessageToPlayer("", long_, 1));
    const Bytes& bytes = world().sent().at(0).bytes;
    // There are 10 leading bytes and 16 name bytes. Then comes a NUL that the sender adds after
    // the full field, and the single NUL of the empty text: 28 in all.
    ASSERT_EQ(bytes.size(), 12u + 16);
    // Reading a C string from offset 10 stops at the added NUL, so all 16 letters come back and
    // nothing spills into later bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[10])), "ABCDEFGHIJKLMNOP");
    // The last byte is the terminator of the empty text.
    EXPECT_EQ(bytes.back(), 0);
}

TEST_F(GameHelperSenders, ChatMessageRecipientsThatGetNothing) {
    // A client still in the entering state is told (true below).
    Unit* entering = world().AddPlayer("Enter", 0, kClientStateEntering);
    // A client in state 3 is refused.
    Unit* lobby = world().AddPlayer("Lobby", 0, 3);
    Unit* ghost = world().AddPlayer("Ghost");
    ghost->mode = kPlayerModeDead;
    // A dead player that also has state 7 is hidden and gets nothing.
    world().SetState(ghost, 7, true);
    Unit* dead = world().AddPlayer("Dead");   // dead, without state 7: still told
    dead->mode = kPlayerModeDead;
    Unit* noClient = world().AddPlayer("Alone");
    PlayerDataOf(noClient)->client = nullptr;
    Unit* wolf = world().AddMonster(1);

    // Only `entering` and `dead` get bytes. Every other call fails, including a null unit, a null
    // text, a monster and a player without a client.
    EXPECT_TRUE(SendChatMessageToPlayer("x", entering, 0));
    EXPECT_FALSE(SendChatMessageToPlayer("x", lobby, 0));
    EXPECT_FALSE(SendChatMessageToPlayer("x", ghost, 0));
    EXPECT_TRUE(SendChatMessageToPlayer("x", dead, 0));
    EXPECT_FALSE(SendChatMessageToPlayer("x", noClient, 0));
    EXPECT_FALSE(SendChatMessageToPlayer("x", wolf, 0));
    EXPECT_FALSE(SendChatMessageToPlayer("x", nullptr, 0));
    EXPECT_FALSE(SendChatMessageToPlayer(nullptr, entering, 0));
    EXPECT_EQ(world().sent().size(), 2u);

    world().ClearCalls();
    // Handed to every slot player but the hidden dead one; sent where the client allows.
    EXPECT_EQ(BroadcastChatMessage(world().game(), "all", 2), 4);
    // The count returned is the number of players handed the message (entering, lobby, dead and
    // the clientless one). Only the entering and dead players' clients actually receive bytes.
    EXPECT_EQ(world().sent().size(), 2u);
    // A null game hands the message to no one.
    EXPECT_EQ(BroadcastChatMessage(nullptr, "all", 2), 0);
}

TEST_F(GameHelperSenders, BroadcastsWalkEveryPlayerSlotInOrder) {
    Unit* a = world().AddPlayer("A");
    Unit* b = world().AddPlayer("B");
    // Slots are not packed: a gap, and a player in the last slot.
    world().game()->playerSlots[1] = nullptr;
    world().game()->playerSlots[127] = b;
    // Both players are found even though slot 1 is empty and b sits at index 127.
    EXPECT_EQ(BroadcastChatMessage(world().game(), "t", 0), 2);
    ASSERT_EQ(world().sent().size(), 2u);
    // Sends follow slot order: slot 0 (a) comes before slot 127 (b).
    EXPECT_EQ(world().sent()[0].client, ClientOf(a));
    EXPECT_EQ(world().sent()[1].client, ClientOf(b));
}

TEST_F(GameHelperSenders, ActMessagePreparesTheActAndSendsTenBytes) {
    Unit* a = world().AddPlayer("A");
    world().AddPlayer("B", 0, kClientStateEntering);   // not in the game yet: skipped
    // The act record holds, at offset 4, a pointer to the act data. It is placed in act slot 2 of
    // the game.
    auto* actRecord = world().Allocate(0x10);
    auto* actData = world().Allocate(0x40);
    *reinterpret_cast<void**>(static_cast<uint8_t*>(actRecord) + 4) = actData;
    world().game()->acts[2] = actRecord;
    // Both lambdas do nothing. They only let the test count the calls and read their arguments.
    auto& open = MRVN_STAND_IN_AS(world(), D2COMMON_Ord10337, void MRVN_STDCALL(void*), [](void*) {});
    auto& close = MRVN_STAND_IN_AS(world(), D2COMMON_Ord10895, void MRVN_STDCALL(void*), [](void*) {});

    // Only A is told, so 1 is returned.
    EXPECT_EQ(SendMessage83(world().game(), 2, true), 1);
    // The buffer is the leading byte, then act index 2 and the value 5 as 32-bit little-endian
    // words, then the flag passed as true.
    const Bytes expected = {0x53, 2, 0, 0, 0, 5, 0, 0, 0, 1};
    ASSERT_EQ(world().sent().size(), 1u);
    EXPECT_EQ(world().sent()[0].bytes, expected);
    EXPECT_EQ(world().sent()[0].client, ClientOf(a));
    ASSERT_EQ(open.calls().size(), 1u);
    // The act data's word at 0x30 is still zero and the flag is true, so the open routine gets the
    // act data pointer once. The close routine is not called.
    EXPECT_EQ(open.last()[0], ToWord(actData));
    EXPECT_EQ(close.calls().size(), 0u);

    *reinterpret_cast<int32_t*>(static_cast<uint8_t*>(actData) + 0x30) = 1;   // the act is open
    // The act is now open and the flag is false. So the close routine runs, open is not called
    // again, and the message's last byte carries the false flag as 0.
    EXPECT_EQ(SendMessage83(world().game(), 2, false), 1);
    EXPECT_EQ(world().sent()[1].bytes.back(), 0);
    EXPECT_EQ(close.calls().size(), 1u);
    EXPECT_EQ(open.calls().size(), 1u);

    // An act index outside the game's acts prepares nothing and still tells the players.
    EXPECT_EQ(SendMessage83(world().game(), 9, true), 1);
    // Act 9 has no record, so no open call is added.
    EXPECT_EQ(open.calls().size(), 1u);
}

TEST_F(GameHelperSenders, UnitSoundsToOneOrEveryPlayer) {
    Unit* a = world().AddPlayer("A");
    Unit* b = world().AddPlayer("B");
    Unit* wolf = world().AddMonster(1);
    wolf->unitId = 0x01020304;
    // The buffer is the leading bytes, the 32-bit unit id little-endian at offsets 2..5, and the
    // 16-bit sound id 0x1234 little-endian at offsets 6..7.
    ASSERT_TRUE(SendUnitSound(ClientOf(a), 0x1234, wolf));
    EXPECT_EQ(world().sent()[0].bytes, (Bytes{0x2C, 0xF1, 0x04, 0x03, 0x02, 0x01, 0x34, 0x12}));
    EXPECT_FALSE(SendUnitSound(nullptr, 1, wolf));
    EXPECT_FALSE(SendUnitSound(ClientOf(a), 1, nullptr));
    wolf->type = 240;
    // A unit whose type is 240 is refused. The type is restored afterwards so that later calls use
    // the monster.
    EXPECT_FALSE(SendUnitSound(ClientOf(a), 1, wolf));
    wolf->type = kUnitMonster;

    world().ClearCalls();
    Room* level5 = world().AddRoom(5);
    world().Place(b, level5, 1, 1);
    PlaySoundToPlayers(world().game(), 9, nullptr, 0);   // each player hears itself
    ASSERT_EQ(world().sent().size(), 2u);
    // Byte 2 is the low byte of the sounding unit's id. With no source unit, each player's own id
    // appears in its message.
    EXPECT_EQ(world().sent()[0].bytes[2], a->unitId);
    EXPECT_EQ(world().sent()[1].bytes[2], b->unitId);
    world().ClearCalls();
    // With the wolf as source and level filter 5, only b, placed in a level-5 room, is told. Byte
    // 2 is then 0x04, the wolf id's low byte.
    PlaySoundToPlayers(world().game(), 9, wolf, 5);   // only the player in level 5
    ASSERT_EQ(world().sent().size(), 1u);
    EXPECT_EQ(world().sent()[0].client, ClientOf(b));
    EXPECT_EQ(world().sent()[0].bytes[2], 0x04);
}

TEST_F(GameHelperSenders, UnitBroadcastToClientsInTheGame) {
    Unit* a = world().AddPlayer("A");
    world().AddPlayer("B", 0, kClientStateEntering);
    Unit* c = world().AddPlayer("C");
    Unit* bolt = world().AddMissile(3);
    using Broadcast = void MRVN_FASTCALL(Unit*, GameInstance*, GameInstance*, Unit*, ClientRecord*);
    auto& broadcast = MRVN_STAND_IN_AS(world(), D2GAME_Off7B0A0, Broadcast,
                                       [](Unit*, GameInstance*, GameInstance*, Unit*, ClientRecord*) {});
    // B is still entering and is skipped, so A and C are counted.
    EXPECT_EQ(BroadcastUnitToClients(bolt, world().game()), 2);
    ASSERT_EQ(broadcast.calls().size(), 2u);
    const uint32_t game = ToWord(world().game());
    // The host routine gets the unit, the game twice, the unit again, and the receiving client
    // last.
    EXPECT_EQ(broadcast.calls()[0],
              (std::vector<uint32_t>{ToWord(bolt), game, game, ToWord(bolt), ToWord(ClientOf(a))}));
    EXPECT_EQ(broadcast.calls()[1][4], ToWord(ClientOf(c)));
    // A null game reaches no client and returns 0.
    EXPECT_EQ(BroadcastUnitToClients(bolt, nullptr), 0);
}

}   // namespace
}   // namespace mrvn
