// The server's own messages: byte layouts as they leave, and the host handler
// the server runs on a player's behalf.
#include <gtest/gtest.h>

#include <cstring>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/shared/CustomMessages.h"
#include "morvane/shared/ItemFunctions.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using ServerMessages = testing::WorldTest;
using Bytes = std::vector<uint8_t>;

// SendBuffTimerMsg writes one byte 0x83, then the first five arguments as two little-endian bytes
// each, the sixth as one byte and the last as four, 16 bytes in all. 0xFFFF passes through as FF
// FF.
TEST_F(ServerMessages, BuffTimerMessageIsSixteenLittleEndianBytes) {
    Unit* alice = world().AddPlayer("Alice");
    ClientRecord* client = PlayerDataOf(alice)->client;

    EXPECT_TRUE(SendBuffTimerMsg(client, 0x0162, 0x01F4, 0x0021, 0x1234, 0xFFFF, 4, 0x01020304));
    ASSERT_EQ(world().sent().size(), 1u);
    EXPECT_EQ(world().sent()[0].client, client);
    EXPECT_EQ(world().sent()[0].bytes,
              (Bytes{0x83, 0x62, 0x01, 0xF4, 0x01, 0x21, 0x00, 0x34, 0x12, 0xFF, 0xFF, 0x04, 0x04, 0x03, 0x02, 0x01}));

    // A null client returns false and queues nothing, so the sent count stays at one.
    EXPECT_FALSE(SendBuffTimerMsg(nullptr, 1, 2, 3, 0, 0, 1, 10));
    EXPECT_EQ(world().sent().size(), 1u);
}

// The request reaches the host handler as a 5-byte message: id 0x17, then the item id in
// little-endian order. The handler also gets the game and the player as its first two arguments
// and the size 5 as its fourth, and its result is returned.
TEST_F(ServerMessages, Request17GoesToTheHostHandlerAsFromThePlayer) {
    Unit* alice = world().AddPlayer("Alice");
    Bytes seen;
    auto& handler =
        MRVN_STAND_IN(world(), D2GAME_OffCF380, [&](GameInstance*, Unit*, const uint8_t* message, uint32_t size) {
            seen.assign(message, message + size);
            return 1;
        });
    DropCursorItemRequest request{};
    request.id = kDropCursorItemRequestId;
    request.itemId = 0xA0B0C0D0;

    EXPECT_EQ(InvokeServerPacket17Handler(world().game(), alice, &request), 1);
    ASSERT_EQ(handler.calls().size(), 1u);
    EXPECT_EQ(handler.last()[0], ToWord(world().game()));
    EXPECT_EQ(handler.last()[1], ToWord(alice));
    EXPECT_EQ(handler.last()[3], 5u);
    EXPECT_EQ(seen, (Bytes{0x17, 0xD0, 0xC0, 0xB0, 0xA0}));

    // A null game or a null player returns 3 before the handler is reached, so its call count
    // stays at one.
    EXPECT_EQ(InvokeServerPacket17Handler(nullptr, alice, &request), 3);
    EXPECT_EQ(InvokeServerPacket17Handler(world().game(), nullptr, &request), 3);
    EXPECT_EQ(handler.calls().size(), 1u);
}

// Of the pages tried, 0, 1 and 255 report the stored location and the others give 0. On page 255,
// locations 11 and 12 give 0 while 10 and 13 pass through, and location 0 gives 0 on every page.
TEST_F(ServerMessages, ActiveBodyLocationCountsOnlyWornSlotsOfThreePages) {
    struct Case {
        uint8_t page;
        uint8_t location;
        int32_t expected;
    };
    const Case cases[] = {
        {0, 4, 4}, {1, 4, 4},    {255, 10, 10}, {2, 4, 0},     {3, 4, 0},   {4, 4, 0},
        {0, 0, 0}, {255, 11, 0}, {255, 12, 0},  {255, 13, 13}, {254, 1, 0},
    };
    Unit* item = world().AddItem("rin ");
    auto* data = static_cast<ItemData*>(item->typeData);
    for (const Case& c : cases) {
        data->storagePage = c.page;
        data->bodyLocation = c.location;
        EXPECT_EQ(GetActiveBodyLocation(item), c.expected) << "page " << int(c.page) << " location " << int(c.location);
    }
    // A null unit, a monster, and an item whose typeData is null all give 0.
    EXPECT_EQ(GetActiveBodyLocation(nullptr), 0);
    EXPECT_EQ(GetActiveBodyLocation(world().AddMonster(5)), 0);
    item->typeData = nullptr;
    EXPECT_EQ(GetActiveBodyLocation(item), 0);
}

}   // namespace
}   // namespace mrvn
