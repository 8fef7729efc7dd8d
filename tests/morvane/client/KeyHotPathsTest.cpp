// Key dispatch and the look-ups the host calls every frame allocate nothing.
#include <gtest/gtest.h>

#include <cstring>

#include "morvane/binding/HostEdges.h"
#include "morvane/client/KeyDispatch.h"
#include "tests/morvane/client/KeyTestSupport.h"
#include "tests/morvane/support/AllocationCounter.h"

namespace mrvn::testing {
namespace {

using KeyHotPaths = KeyTest;

TEST_F(KeyHotPaths, AllocateNothingPerCall) {
    // The host routines they reach, as plain code that records nothing.
    static const char16_t kName[] = u"Bksp";
    uint8_t* code = sim::AddModule("KEYHOST.dll", 0x1000).base;
    const uint8_t ret[] = {0xC3};                        // a command's handler
    const uint8_t ret4[] = {0xC2, 0x04, 0x00};           // stdcall, one argument
    const uint8_t ret12[] = {0xC2, 0x0C, 0x00};          // fastcall, five arguments
    uint8_t string[] = {0xB8, 0, 0, 0, 0, 0xC3};         // mov eax, kName; ret
    const uint8_t width[] = {0xB8, 20, 0, 0, 0, 0xC3};   // mov eax, 20; ret
    const uint32_t name = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(kName));
    std::memcpy(string + 1, &name, 4);
    std::memcpy(code + 0x00, ret, sizeof ret);
    std::memcpy(code + 0x10, ret4, sizeof ret4);
    std::memcpy(code + 0x20, ret12, sizeof ret12);
    std::memcpy(code + 0x30, string, sizeof string);
    std::memcpy(code + 0x40, width, sizeof width);
    PlaceStandIn(acc::D2CLIENT_Off3C5B0, code + 0x00);   // command 0's press
    PlaceStandIn(acc::D2CLIENT_Off39C20, code + 0x00);   // command 36's release
    PlaceStandIn(acc::STORM_StopMessageDispatch, code + 0x10);
    PlaceStandIn(acc::D2CLIENT_Off7E840, code + 0x10);
    PlaceStandIn(acc::D2WIN_DrawText, code + 0x20);
    PlaceStandIn(acc::D2LANG_GetStringByIndex, code + 0x30);
    PlaceStandIn(acc::D2WIN_GetTextWidth, code + 0x40);
    HostVariable<int32_t>(D2CLIENT_KeyInputMode) = 1;
    Bind(1, kPrimarySlot, 8);   // a short name from the host's table

    uint8_t bytes[0x20] = {};
    GameMessage* message = reinterpret_cast<GameMessage*>(bytes);
    auto everyPath = [&] {
        message->key = 0x41;
        MrvnEdge_DispatchCommandKeyDown(message);
        message->key = 0x10;
        MrvnEdge_DispatchCommandKeyUp(message);
        MrvnEdge_FilterCommand7Key(message);
        DrawCommandKeyNames(0, 10, 20, 0);   // a key named by its character
        DrawCommandKeyNames(1, 10, 20, 0);
        return GetBoundKey(92, kSecondarySlot) + IsCommandKeyBound(35, kSecondarySlot);
    };
    everyPath();   // binds the accessors on the way

    AllocationScope scope;
    uint32_t answers = 0;
    for (int i = 0; i < 50; ++i) answers += everyPath();
    EXPECT_EQ(scope.count(), 0u);
    EXPECT_EQ(answers, 50u * (kUnboundKey + 1));
    EXPECT_EQ(message->handled, 1) << "the dispatch ran the commands";
}

}   // namespace
}   // namespace mrvn::testing
