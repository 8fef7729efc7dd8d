// Key presses through the command table: which command runs, when the
// message is left to the host, and what the host reads back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvane/binding/HostEdges.h"
#include "morvane/client/HotkeyCommands.h"
#include "morvane/client/KeyDispatch.h"
#include "tests/morvane/client/KeyTestSupport.h"

namespace mrvn::testing {
namespace {

// Short alias for the unbound key used in the bind tables.
constexpr uint16_t U = kUnboundKey;
// Bit 30 of the message flags marks an auto-repeat press. The cases show presses carrying it are
// left to the host, while releases ignore it.
constexpr uint32_t kRepeat = 1u << 30;

class KeyDispatch : public KeyTest {
protected:
    void SetUp() override {
        KeyTest::SetUp();
        // The host routines of the commands these tests press, by command.
        MRVN_STAND_IN_AS(world(), D2CLIENT_Off3C5B0, void MRVN_STDCALL(), [this] { ran_.push_back("0"); });
        MRVN_STAND_IN_AS(world(), D2CLIENT_Off3BEB0, void MRVN_STDCALL(), [this] { ran_.push_back("3"); });
        MRVN_STAND_IN_AS(world(), D2CLIENT_Off3BC10, void MRVN_STDCALL(), [this] { ran_.push_back("5"); });
        MRVN_STAND_IN_AS(world(), D2CLIENT_Off3ACF0, void MRVN_STDCALL(), [this] { ran_.push_back("17"); });
        MRVN_STAND_IN_AS(world(), D2CLIENT_Off39D80, void MRVN_STDCALL(), [this] { ran_.push_back("45"); });
        MRVN_STAND_IN_AS(world(), D2CLIENT_Off3AE40, void MRVN_STDCALL(), [this] { ran_.push_back("34 down"); });
        MRVN_STAND_IN_AS(world(), D2CLIENT_Off3ADF0, void MRVN_STDCALL(), [this] { ran_.push_back("34 up"); });
        MRVN_STAND_IN_AS(world(), D2CLIENT_Off39C20, void MRVN_STDCALL(), [this] { ran_.push_back("36 up"); });
        MRVN_STAND_IN_AS(world(), D2WIN_Ord10187, void MRVN_STDCALL(), [this] { ran_.push_back("42 up"); });
        // Command 88 (a mod hotkey) reaches this host routine when no item is hovered.
        MRVN_STAND_IN(world(), D2CLIENT_GetHoveredItem, []() -> Unit* { return nullptr; });
        // With no hovered item, command 88 ends in this routine.
        MRVN_STAND_IN(world(), D2CLIENT_Off8CB90, [this] { ran_.push_back("88"); });
        gTooltipActionNextTime = 0;
        // stop_ records every message whose dispatch was stopped, which handled keys must do
        // exactly once.
        stop_ = &MRVN_STAND_IN(world(), STORM_StopMessageDispatch, [](void*) {});
        // host_ is the routine the command 7 filter forwards a message to when it does not drop
        // it.
        host_ = &MRVN_STAND_IN(world(), D2CLIENT_Off7E840, [](void*) {});
        HostVariable<int32_t>(D2CLIENT_KeyInputMode) = 1;
    }

    // A message as the host hands it over, its result words not yet set.
    static GameMessage* Message(uint32_t key, uint32_t flags = 0) {
        // The buffer is static and shared, so each call overwrites the previous message. It is
        // filled with 0xCC so fields left unset are not zero.
        static uint8_t bytes[0x20];
        std::memset(bytes, 0xCC, sizeof bytes);
        auto* message = reinterpret_cast<GameMessage*>(bytes);
        message->key = key;
        message->flags = flags;
        // The values 7 and 9 act as sentinels. A message left to the host must still carry them
        // afterwards.
        message->handled = 7;
        message->result = 9;
        return message;
    }

    std::vector<std::string> ran_;
    StandIn* stop_ = nullptr;
    StandIn* host_ = nullptr;
};

struct DispatchCase {
    const char* what;
    bool down;
    uint32_t key, flags;
    const char* runs;   // null: left to the host
    int32_t inputMode = 1;
    bool altDown = false;
    std::vector<std::tuple<int32_t, int32_t, uint16_t>> binds = {};
};

// Case 4 binds command 5's secondary (record 11) and command 3's primary (record 6) to the same
// key; record 6 comes first, so command 3 runs. Command 42 has no press routine, so the scan
// passes on to 45. In input mode 2 only some commands answer: 5 on 0x0D does, 0 on 0x41 does not.
TEST_F(KeyDispatch, PressesAndReleases) {
    const DispatchCase cases[] = {
        {"a bound key", true, 0x41, 0, "0"},
        {"a repeat", true, 0x41, kRepeat, nullptr},
        {"an unbound key", true, 0x4B, 0, nullptr},
        {"the first record holding the key",
         true,
         0x4B,
         0,
         "3",
         1,
         false,
         {{5, kSecondarySlot, 0x4B}, {3, kPrimarySlot, 0x4B}}},
        {"a command without a press is passed over",
         true,
         0x4B,
         0,
         "45",
         1,
         false,
         {{42, kPrimarySlot, 0x4B}, {45, kPrimarySlot, 0x4B}}},
        {"a mod hotkey command", true, 0x4B, 0, "88", 1, false, {{88, kPrimarySlot, 0x4B}}},
        {"F4 without Alt", true, 0x73, 0, "17"},
        {"Alt+F4 stays the host's", true, 0x73, 0, nullptr, 1, true},
        {"input mode 2, flag 0", true, 0x41, 0, nullptr, 2},
        {"input mode 2, flag 1", true, 0x0D, 0, "5", 2},
        {"a release", false, 0x4B, 0, "34 up", 1, false, {{34, kPrimarySlot, 0x4B}}},
        {"a release has no repeat or Alt+F4 test",
         false,
         0x73,
         kRepeat,
         "36 up",
         1,
         true,
         {{36, kSecondarySlot, 0x73}}},
        {"a release of a press-only command", false, 0x41, 0, nullptr},
        {"a release in input mode 2, flag 0", false, 0x10, 0, nullptr, 2},
        {"a release in input mode 2, flag 1", false, 0x2C, 0, "42 up", 2},
    };
    for (const DispatchCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh tables per case keep one case's binds from shadowing another's.
        AllocateKeyBindingTables();
        for (auto [command, slot, key] : c.binds) Bind(command, slot, key);
        HostVariable<int32_t>(D2CLIENT_KeyInputMode) = c.inputMode;
        // Alt is read from the message-queue key state, not the asynchronous one.
        sim::SetKeyState(0x12, c.altDown ? sim::kKeyDown : 0);
        ran_.clear();
        stop_->clear();
        GameMessage* message = Message(c.key, c.flags);
        if (c.down) {
            MrvnEdge_DispatchCommandKeyDown(message);
        } else {
            MrvnEdge_DispatchCommandKeyUp(message);
        }
        if (c.runs == nullptr) {
            EXPECT_TRUE(ran_.empty()) << ran_.front();
            EXPECT_TRUE(stop_->calls().empty());
            EXPECT_EQ(message->handled, 7);
            EXPECT_EQ(message->result, 9);
            continue;
        }
        // A handled key runs exactly one routine, sets handled to 1 and result to 0, and stops the
        // message's dispatch once.
        EXPECT_EQ(ran_, std::vector<std::string>{c.runs});
        EXPECT_EQ(message->handled, 1);
        EXPECT_EQ(message->result, 0);
        ASSERT_EQ(stop_->calls().size(), 1u);
        EXPECT_EQ(stop_->last()[0], ToWord(message));
    }
}

// The filter drops a message whose key is one of command 7's keyboard bindings in either slot;
// otherwise it hands the message to the host routine. 0xDF bound is dropped, but 0xE5 bound still
// passes, as do mouse keys and the unbound key.
TEST_F(KeyDispatch, Command7KeysNeverReachTheHostRoutineBehindTheFilter) {
    struct Case {
        uint32_t key;
        uint16_t primary, secondary;
        bool dropped;
    };
    const Case cases[] = {
        {0x09, 0x09, kMiddleButtonKey, true},   // the default primary
        {0x20, 0x09, 0x20, true},               // a secondary keyboard key
        {0x41, 0x09, 0x20, false},
        {kMiddleButtonKey, 0x09, kMiddleButtonKey, false},   // not a keyboard key
        {0xE5, 0xE5, U, false},
        {0xDF, 0xDF, U, true},
        {0xFFFF, U, U, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << "key " << c.key);
        Bind(7, kPrimarySlot, c.primary);
        Bind(7, kSecondarySlot, c.secondary);
        host_->clear();
        GameMessage* message = Message(c.key);
        MrvnEdge_FilterCommand7Key(message);
        if (c.dropped) {
            EXPECT_TRUE(host_->calls().empty());
        } else {
            ASSERT_EQ(host_->calls().size(), 1u);
            EXPECT_EQ(host_->last()[0], ToWord(message));
        }
        // Whether dropped or passed on, the message's handled word keeps its sentinel.
        EXPECT_EQ(message->handled, 7) << "the filter sets no result";
    }
}

}   // namespace
}   // namespace mrvn::testing
