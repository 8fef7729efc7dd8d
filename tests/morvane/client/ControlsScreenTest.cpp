// The Controls screen: its list, its geometry and hit tests at two screen
// widths, the list's keys with the latch, and the capture's keys, mouse
// buttons and wheel, run as the host's dispatch runs its table rows.
#include "morvane/binding/HostEdges.h"
#include "morvane/client/ControlsScreen.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "morvane/binding/HostWord.h"
#include "morvane/binding/PatchOwnData.h"
#include "morvane/client/KeyDispatch.h"
#include "morvane/top/OwnPatchData.h"
#include "platform/Platform.h"
#include "simhost/SimHost.h"
#include "tests/morvane/binding/BindingTestSupport.h"
#include "tests/morvane/client/ControlsScreenTestSupport.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/SimClient.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn::testing {
namespace {

// On the world: the handler tables take their handlers' host addresses, which
// the game's version decides.
using ControlsRows = WorldTest;

// Walks all 103 rows. Each row's zero field must be 0, and each separator row must hold
// kControlsSeparator. Every other row adds one to its command's count. The command rows number 103
// - 11 = 92, so the counts below can only pass when each of them names a different command.
TEST_F(ControlsRows, EveryCommandButTheMenuOnceBetweenElevenSeparators) {
    const std::set<int32_t> separatorRows = {8, 29, 36, 44, 51, 60, 65, 69, 77, 83, 89};
    std::vector<int> seen(kCommandCount, 0);
    for (int32_t row = 0; row < kControlsRowCount; ++row) {
        const ControlsRow& r = gControlsRows[row];
        EXPECT_EQ(r.zero, 0) << "row " << row;
        if (separatorRows.count(row) != 0) {
            EXPECT_EQ(r.command, kControlsSeparator) << "row " << row;
            continue;
        }
        // These are ASSERTs rather than EXPECTs because the command is used as an index into seen
        // on the next line, and an out-of-range value would write outside the vector.
        ASSERT_GE(r.command, 0) << "row " << row;
        ASSERT_LT(r.command, kCommandCount) << "row " << row;
        ++seen[r.command];
    }
    // Command 56 must be absent and every other command present exactly once, so a duplicate row
    // or a dropped command both fail here.
    for (int32_t command = 0; command < kCommandCount; ++command)
        EXPECT_EQ(seen[command], command == 56 ? 0 : 1) << "command " << command;
    // A few rows from each stretch of the list, with their labels.
    struct Row {
        int32_t row, command, label;
    };
    // Row 3 holds command 54, which is the command the key tests below bind and capture on.
    for (const Row& want : {Row{0, 0, 3924}, Row{3, 54, 22727}, Row{10, 13, 10833}, Row{62, 91, 11220},
                            Row{78, 92, 11222}, Row{90, 74, 11204}, Row{102, 86, 11216}}) {
        EXPECT_EQ(gControlsRows[want.row].command, want.command) << "row " << want.row;
        EXPECT_EQ(gControlsRows[want.row].label, want.label) << "row " << want.row;
    }
}

// PrepareOwnPatchData must run first so the tables are filled. A record stores its handler as a
// 32-bit host word, so each own function is compared through HostWord.
TEST_F(ControlsRows, EveryHandlerOfTheScreenAndCaptureTablesAtItsCode) {
    struct Place {
        const MessageHandlerRecord* record;
        uint32_t code;
        void(MRVN_STDCALL* handler)(GameMessage*);
    };
    PrepareOwnPatchData();
    const auto& a = gControlsScreenTables.screen;
    const auto& c = gCaptureTables.keys;
    const auto& d = gCaptureTables.buttons;
    // Several codes share one handler: both press codes, both release codes, the two unbind keys
    // and the three cancel codes. That gives 14 screen rows, 5 key-capture rows and 3
    // button-capture rows.
    const Place places[] = {
        {&a[0], 0x201, &MrvnEdge_ControlsPress},
        {&a[1], 0x202, &MrvnEdge_ControlsRelease},
        {&a[2], 0x204, &MrvnEdge_ControlsPress},
        {&a[3], 0x205, &MrvnEdge_ControlsRelease},
        {&a[4], 0x28, &MrvnEdge_ControlsNextRow},
        {&a[5], 0x26, &MrvnEdge_ControlsPreviousRow},
        {&a[6], 0x25, &MrvnEdge_ControlsPrimaryColumn},
        {&a[7], 0x27, &MrvnEdge_ControlsSecondaryColumn},
        {&a[8], 0x0D, &MrvnEdge_ControlsStartCapture},
        {&a[9], 0x2E, &MrvnEdge_ControlsUnbind},
        {&a[10], 0x08, &MrvnEdge_ControlsUnbind},
        {&a[11], 0x1B, &MrvnEdge_ControlsCancel},
        {&a[12], 0x20, &MrvnEdge_ControlsCancel},
        {&a[13], 0x20A, &MrvnEdge_ControlsCancel},
        {&c[0], 0x201, &MrvnEdge_ControlsCapturedPress},
        {&c[1], 0x204, &MrvnEdge_ControlsCapturedPress},
        {&c[2], 0x100, &MrvnEdge_ControlsCapturedKeyDown},
        {&c[3], 0x104, &MrvnEdge_ControlsCapturedKeyDown},
        {&c[4], 0x101, &MrvnEdge_ControlsCapturedKeyUp},
        {&d[0], 0x207, &MrvnEdge_ControlsCapturedMiddleButton},
        {&d[1], 0x20B, &MrvnEdge_ControlsCapturedExtraButton},
        {&d[2], 0x20A, &MrvnEdge_ControlsCapturedWheel},
    };
    // Pins the count at 14 + 5 + 3 so that a row dropped from the list fails here and cannot go
    // unchecked.
    ASSERT_EQ(std::size(places), 22u);
    for (const Place& p : places) {
        EXPECT_EQ(p.record->code, p.code);
        EXPECT_EQ(p.record->handler, HostWord(reinterpret_cast<const void*>(p.handler))) << std::hex << p.code;
    }
}

// Screen widths 800 and 1,068 with a menu height of 600.
TEST(ControlsGeometryTest, ColumnsRowsAndScrollBarAtTwoWidths) {
    struct Case {
        int32_t width, left, right;
    };
    // In both cases the panel is 620 wide and centred, for example (800 - 620) / 2 = 90 and (1068
    // - 620) / 2 = 224. The top stays at 90 because the menu height is 600 in both.
    for (const Case& c : {Case{800, 90, 710}, Case{1068, 224, 844}}) {
        SCOPED_TRACE(c.width);
        const ControlsGeometry g = ComputeControlsGeometry(c.width, 600);
        EXPECT_EQ(g.left, c.left);
        EXPECT_EQ(g.top, 90);
        EXPECT_EQ(g.right, c.right);
        EXPECT_EQ(g.w3, 190);   // (620 - 49) / 3
        // The split sits at left + 18 + 2 × w3 (380), which is 488 at width 800. An x below the
        // split picks the primary slot; an x at the split or past it picks the secondary slot.
        const int32_t split = c.left + 18 + 380;
        EXPECT_EQ(ControlsColumnAt(g, split - 1), kPrimarySlot);
        EXPECT_EQ(ControlsColumnAt(g, split), kSecondarySlot);

        // The rows area takes x from left + 18 inclusive up to left + 18 + 3 × w3 (570) exclusive.
        // It takes y from 130 (top + 40) inclusive, and y 400 (top + 310) is already outside.
        EXPECT_TRUE(InControlsRowsArea(g, c.left + 18, 130));
        EXPECT_FALSE(InControlsRowsArea(g, c.left + 17, 200));
        EXPECT_FALSE(InControlsRowsArea(g, c.left + 18 + 570, 200));
        EXPECT_FALSE(InControlsRowsArea(g, c.left + 100, 129));
        EXPECT_FALSE(InControlsRowsArea(g, c.left + 100, 400));

        // Thresholds at top + 58 + 18n = 148, 166, ...; at most the last row.
        struct Under {
            int32_t y, first, last, row;
        };
        // At 148 the mouse is still on the first row; each threshold it has passed adds one row.
        // At y 399, 14 thresholds (148 through 382) are passed, so with first 88 the row is 102.
        // With first 40 it would be 54, which is held to the last row, 50.
        for (const Under& u : {Under{148, 0, 102, 0}, Under{149, 0, 102, 1}, Under{166, 0, 102, 1},
                               Under{167, 10, 102, 12}, Under{399, 88, 102, 102}, Under{399, 40, 50, 50}}) {
            EXPECT_EQ(ControlsRowUnderMouse(g, u.y, u.first, u.last), u.row) << "y " << u.y << " first " << u.first;
        }

        // Thumb at y 200, 5 rows long (60 pixels).
        const int32_t bar = c.right - 31;
        struct Part {
            int32_t x, y;
            ScrollBarPart part;
        };
        for (const Part& p : {Part{bar, 125, ScrollBarPart::kUpArrow}, Part{bar + 12, 136, ScrollBarPart::kUpArrow},
                              Part{bar, 137, ScrollBarPart::kTrackAbove}, Part{bar, 199, ScrollBarPart::kTrackAbove},
                              Part{bar, 200, ScrollBarPart::kThumb}, Part{bar, 259, ScrollBarPart::kThumb},
                              Part{bar, 260, ScrollBarPart::kTrackBelow}, Part{bar, 382, ScrollBarPart::kTrackBelow},
                              Part{bar, 383, ScrollBarPart::kDownArrow}, Part{bar, 394, ScrollBarPart::kDownArrow},
                              Part{bar, 395, ScrollBarPart::kNone}, Part{bar, 124, ScrollBarPart::kNone},
                              Part{bar - 1, 200, ScrollBarPart::kNone}, Part{bar + 13, 200, ScrollBarPart::kNone}}) {
            // The thumb's y (200) and length in rows (5) are passed in, so this hit test reads no
            // screen state.
            EXPECT_EQ(ControlsScrollBarPartAt(g, p.x, p.y, 200, 5), p.part) << "x " << p.x << " y " << p.y;
        }
    }
}

// The elapsed time is an unsigned difference, so it survives the wrap. For example, 0x100 -
// 0xFFFFFF00 = 0x200, which is 512 ms. The status shows while fewer than 2000 ms have passed.
TEST(ControlsStatus, ShowsForTwoSecondsAcrossTheTickWrap) {
    gControlsStatusId = kKeyNotAllowed;
    gControlsStatusTime = 0xFFFFFF00u;
    EXPECT_TRUE(ControlsStatusShowing(0xFFFFFF00u));
    EXPECT_TRUE(ControlsStatusShowing(0x100u));   // 512 ms, past the wrap
    EXPECT_TRUE(ControlsStatusShowing(0xFFFFFF00u + 1999u));
    EXPECT_FALSE(ControlsStatusShowing(0xFFFFFF00u + 2000u));
    // With the status id at 0, nothing shows whatever the time.
    gControlsStatusId = 0;
    EXPECT_FALSE(ControlsStatusShowing(0x100u));
}

using ControlsKeys = ControlsTest;

// The fixture starts on the own list: 103 rows, a 5-row thumb and a scroll range of 88 (103 - 15
// visible rows). With the host's word at D2CLIENT_Off119854 cleared, the switch takes the host's
// game list instead: 51 rows, a 6-row thumb and a range of 36 (51 - 15).
TEST_F(ControlsKeys, TheListInUseFollowsTheHostsSwitch) {
    EXPECT_EQ(HostVariable<uint32_t>(D2CLIENT_ControlsRowTable), HostWord(gControlsRows));
    EXPECT_EQ(HostVariable<int32_t>(D2CLIENT_ControlsRowCount), 103);
    EXPECT_EQ(HostVariable<int32_t>(D2CLIENT_ControlsThumbLength), 5);
    EXPECT_EQ(gControlsScrollRange, 88);
    HostVariable<int32_t>(D2CLIENT_Off119854) = 0;
    MrvnEdge_SelectControlsRowTable();
    EXPECT_EQ(HostVariable<uint32_t>(D2CLIENT_ControlsRowTable),
              static_cast<uint32_t>(*D2CLIENT_GameControlsRowTable()));
    EXPECT_EQ(HostVariable<int32_t>(D2CLIENT_ControlsRowCount), 51);
    EXPECT_EQ(HostVariable<int32_t>(D2CLIENT_ControlsThumbLength), 6);
    EXPECT_EQ(gControlsScrollRange, 36);
}

TEST_F(ControlsKeys, UpAndDownSkipSeparatorsAndStopAtTheEnds) {
    struct Case {
        int32_t from;
        bool down;
        int32_t to;
        std::vector<uint32_t> steps;   // the host's scroll calls
    };
    const uint32_t kUp = static_cast<uint32_t>(-1);
    // The host gets one scroll call per row passed, separators included, and an upward step is
    // sent as -1 cast to uint32_t. For example, 7 down passes the separator at 8 and lands on 9
    // with two steps.
    const Case cases[] = {
        {0, true, 1, {1}},         {7, true, 9, {1, 1}},   // over the separator at 8
        {9, false, 7, {kUp, kUp}}, {102, true, 102, {}},   // the last command row stays
        {0, false, 0, {}},         {88, true, 90, {1, 1}},
        {500, true, 500, {}},   // a selection outside the list is not used as an index
        {-3, false, -3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.from) + (c.down ? " down" : " up"));
        world().Calls(acc::D2CLIENT_ControlsScrollBy).clear();
        ForgetSounds();
        Selected() = c.from;
        GameMessage* m = Run(c.down ? &ControlsNextRow : &ControlsPreviousRow);
        EXPECT_EQ(m->handled, 1);
        EXPECT_EQ(m->result, 0);
        EXPECT_EQ(Selected(), c.to);
        EXPECT_EQ(ScrollSteps(), c.steps);
        // A sound plays only when the selection actually moved. Both ends and out-of-range
        // selections stay silent.
        EXPECT_EQ(Sounds(), c.to == c.from ? std::vector<int32_t>{} : std::vector<int32_t>{kControlsMoveSound});
    }
}

// Selecting the column that is already current plays no sound, but every run still asks for a
// stop. Four runs give four stops, and the last stop receives the message's host address.
TEST_F(ControlsKeys, ColumnsSoundOnlyOnChangeAndEveryHandlerEndsTheMessage) {
    const size_t stops = CallsOf(acc::STORM_StopMessageDispatch);
    Run(&ControlsSecondaryColumn);
    EXPECT_EQ(gCurrentBindingSlot, kSecondarySlot);
    Run(&ControlsSecondaryColumn);
    Run(&ControlsPrimaryColumn);
    EXPECT_EQ(gCurrentBindingSlot, kPrimarySlot);
    Run(&ControlsPrimaryColumn);
    EXPECT_EQ(Sounds(), (std::vector<int32_t>{kControlsMoveSound, kControlsMoveSound}));
    EXPECT_EQ(CallsOf(acc::STORM_StopMessageDispatch), stops + 4);
    EXPECT_EQ(world().Calls(acc::STORM_StopMessageDispatch).calls().back()[0], HostWord(message_.get()));
}

// With the host's word at D2CLIENT_Off11C3A4 set, each handler is expected to zero handled and
// leave result alone. Both fields are preset to 7 so a write or a missing write shows. Selection,
// slot, latch, stops and sounds must all be unchanged afterwards.
TEST_F(ControlsKeys, WhileTheHostsFlagIsSetHandlersOnlyClearTheResult) {
    HostVariable<int32_t>(D2CLIENT_Off11C3A4) = 1;
    Selected() = 0;
    gControlsKeyLatch = 0;
    const size_t stops = CallsOf(acc::STORM_StopMessageDispatch);
    void(MRVN_STDCALL * handlers[])(GameMessage*) = {
        &ControlsNextRow,         &ControlsSecondaryColumn, &ControlsStartCapture, &ControlsUnbind,
        &ControlsCapturedKeyDown, &ControlsCapturedKeyUp,   &ControlsCapturedWheel};
    for (auto* handler : handlers) {
        message_.get()->handled = 7;
        message_.get()->result = 7;
        handler(message_.get());
        EXPECT_EQ(message_.get()->handled, 0);
        EXPECT_EQ(message_.get()->result, 7);
    }
    EXPECT_EQ(Selected(), 0);
    EXPECT_EQ(gCurrentBindingSlot, kPrimarySlot);
    EXPECT_EQ(gControlsKeyLatch, 0);
    EXPECT_EQ(CallsOf(acc::STORM_StopMessageDispatch), stops);
    EXPECT_TRUE(Sounds().empty());
}

// Enter and Delete/Backspace with the latch: 0 only arms it, repeats do nothing.
TEST_F(ControlsKeys, EnterAndUnbindGoThroughTheLatch) {
    struct Case {
        const char* name;
        void(MRVN_STDCALL* handler)(GameMessage*);
        int32_t latch;
        uint32_t flags;
        int32_t row;
        bool acts;
    };
    // A latch of 0 is only armed and does nothing else. A key-repeat flag does nothing, and
    // neither does a separator row such as 8. Only the remaining cases capture, which calls
    // D2CLIENT_Off12EB0 once, or unbind, which sets the key to kUnboundKey.
    const Case cases[] = {
        {"enter", &ControlsStartCapture, 1, 0, 3, true},
        {"enter unarmed", &ControlsStartCapture, 0, 0, 3, false},
        {"enter repeat", &ControlsStartCapture, 1, kKeyRepeatFlag, 3, false},
        {"enter on a separator", &ControlsStartCapture, 1, 0, 8, false},
        {"unbind", &ControlsUnbind, 1, 0, 3, true},
        {"unbind unarmed", &ControlsUnbind, 0, 0, 3, false},
        {"unbind repeat", &ControlsUnbind, 1, kKeyRepeatFlag, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tables are reset and row 3 (command 54) is bound before each case, so an unbind in
        // one case cannot show up in the next.
        AllocateKeyBindingTables();
        Bind(54, kPrimarySlot, 'Q');   // row 3
        world().Calls(acc::D2CLIENT_Off12EB0).clear();
        ForgetSounds();
        gControlsKeyLatch = c.latch;
        Selected() = c.row;
        Run(c.handler, 0, c.flags);
        // The latch ends at 1 in every case, whether or not the handler acted.
        EXPECT_EQ(gControlsKeyLatch, 1);
        const bool captured = CallsOf(acc::D2CLIENT_Off12EB0) == 1;
        const bool unbound = Live(54, kPrimarySlot).key == kUnboundKey;
        EXPECT_EQ(captured, c.acts && c.handler == &ControlsStartCapture);
        EXPECT_EQ(unbound, c.acts && c.handler == &ControlsUnbind);
        EXPECT_EQ(Sounds(), c.acts ? std::vector<int32_t>{kControlsActSound} : std::vector<int32_t>{});
    }
}

// What a handler throws (here the host's capture routine) stops at the edge
// the screen's table holds: the message stays unhandled for the host, no stop
// is asked for, and the handler's name is logged once however often it fails.
TEST_F(ControlsKeys, AHandlerThatThrowsLeavesTheMessageUnhandledAndIsLoggedOnce) {
    PrepareOwnPatchData();
    // The handler is taken from the screen table's Enter row rather than calling
    // ControlsStartCapture directly, so the call goes through the edge that catches the throw.
    const MessageHandlerRecord& enter = gControlsScreenTables.screen[8];
    ASSERT_EQ(enter.code, 0x0Du);
    auto* handler = reinterpret_cast<GameMessageHandler*>(static_cast<uintptr_t>(enter.handler));
    AllocateKeyBindingTables();
    Bind(54, kPrimarySlot, 'Q');   // row 3
    int thrown = 0;
    MRVN_STAND_IN(world(), D2CLIENT_Off12EB0, [&thrown] {
        ++thrown;
        throw std::runtime_error("the routine failed");
    });
    const size_t stops = CallsOf(acc::STORM_StopMessageDispatch);
    test::LogCapture capture;
    // The latch and selection are re-armed before each call so that both calls reach the throwing
    // routine. The log must still hold a single line after two failures.
    for (int call = 1; call <= 2; ++call) {
        SCOPED_TRACE(call);
        gControlsKeyLatch = 1;
        Selected() = 3;
        EXPECT_EQ(Run(handler, 0x0D)->handled, 0);
        EXPECT_EQ(thrown, call) << "the handler reached the routine";
    }
    EXPECT_EQ(CallsOf(acc::STORM_StopMessageDispatch), stops);
    EXPECT_EQ(capture.Text(),
              "error|ControlsStartCapture: the hook failed; the host gets its fallback (later failures are not "
              "logged)\n");
}

// The capture's keys, buttons and wheel on row 3 (command 54), primary slot.
TEST_F(ControlsKeys, CaptureBindsEndsOrRefuses) {
    struct Case {
        const char* name;
        void(MRVN_STDCALL* handler)(GameMessage*);
        uint32_t wParam, lParam;
        int32_t latchBefore;
        uint16_t bound;   // the command's key afterwards
        bool ended;
        int32_t latchAfter;
        int32_t status;
        // hostAccepts and wheel default to 1. The "refused key" case sets hostAccepts to 0 and the
        // "wheel refused" case sets wheel to 0; both leave the old key and set a status.
        int32_t hostAccepts = 1;
        int32_t wheel = 1;
    };
    const uint16_t kOld = 'Q';
    // Enter, Delete, Backspace, Space and Esc are keys the screen table also handles, and binding
    // them leaves the latch at 0. Esc ends the capture but keeps the old key. For the wheel cases
    // the high word is the delta: 0xFF88 is -120 and 0xFFC4 is -60 as signed 16-bit values, and a
    // half notch binds nothing. For the extra buttons, a high word of 1 binds button 4, 2 binds
    // button 5 and 3 binds nothing.
    const Case cases[] = {
        {"letter", &ControlsCapturedKeyDown, 'A', 0, 1, 'A', true, 1, 0},
        {"system key", &ControlsCapturedKeyDown, 0x12, 0, 1, 0x12, true, 1, 0},
        {"enter", &ControlsCapturedKeyDown, 0x0D, 0, 1, 0x0D, true, 0, 0},
        {"delete", &ControlsCapturedKeyDown, 0x2E, 0, 1, 0x2E, true, 0, 0},
        {"backspace", &ControlsCapturedKeyDown, 0x08, 0, 1, 0x08, true, 0, 0},
        {"space", &ControlsCapturedKeyDown, 0x20, 0, 1, 0x20, true, 0, 0},
        {"esc", &ControlsCapturedKeyDown, 0x1B, 0, 1, kOld, true, 0, 0},
        {"repeat", &ControlsCapturedKeyDown, 'A', kKeyRepeatFlag, 1, kOld, false, 1, 0},
        {"refused key", &ControlsCapturedKeyDown, 'A', 0, 1, kOld, false, 1, kKeyNotAllowed, 0},
        {"key up armed", &ControlsCapturedKeyUp, 'B', 0xC0000001u, 1, 'B', true, 1, 0},
        {"key up unarmed", &ControlsCapturedKeyUp, 'B', 0xC0000001u, 0, kOld, false, 1, 0},
        {"middle", &ControlsCapturedMiddleButton, 0, 0, 0, kMiddleButtonKey, true, 1, 0},
        {"extra 1", &ControlsCapturedExtraButton, 0x10000, 0, 1, kButton4Key, true, 1, 0},
        {"extra 2", &ControlsCapturedExtraButton, 0x20000, 0, 1, kButton5Key, true, 1, 0},
        {"extra 3", &ControlsCapturedExtraButton, 0x30000, 0, 1, kOld, false, 1, 0},
        {"wheel forward", &ControlsCapturedWheel, 120u << 16, 0, 1, kWheelUpKey, true, 1, 0},
        {"wheel back", &ControlsCapturedWheel, 0xFF880000u, 0, 1, kWheelDownKey, true, 1, 0},
        {"wheel half notch", &ControlsCapturedWheel, 60u << 16, 0, 1, kOld, false, 1, 0},
        {"wheel half back", &ControlsCapturedWheel, 0xFFC40000u, 0, 1, kOld, false, 1, 0},
        {"wheel refused", &ControlsCapturedWheel, 240u << 16, 0, 1, kOld, false, 1, kWheelBindingRefused, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AllocateKeyBindingTables();
        Bind(54, kPrimarySlot, kOld);
        world().Calls(acc::D2CLIENT_Off114F0).clear();
        ForgetSounds();
        hostAccepts_ = c.hostAccepts;
        wheel_ = c.wheel;
        gControlsKeyLatch = c.latchBefore;
        gControlsStatusId = 0;
        gControlsStatusTime = 0;
        Selected() = 3;
        // The clock is fixed before each run so that a status time set by the handler can be
        // compared with plat::TickCount() afterwards.
        sim::SetTime(1700000000, 123456);
        GameMessage* m = Run(c.handler, c.wParam, c.lParam);
        EXPECT_EQ(m->handled, 1);
        EXPECT_EQ(Live(54, kPrimarySlot).key, c.bound);
        const auto& ends = world().Calls(acc::D2CLIENT_Off114F0).calls();
        // This is an ASSERT because ends[0] is read just below. The call that ends capture always
        // receives 1.
        ASSERT_EQ(ends.size(), c.ended ? 1u : 0u);
        if (c.ended) {
            EXPECT_EQ(ends[0][0], 1u);
        }
        EXPECT_EQ(gControlsKeyLatch, c.latchAfter);
        EXPECT_EQ(gControlsStatusId, c.status);
        EXPECT_EQ(gControlsStatusTime, c.status != 0 ? plat::TickCount() : 0u);
        const bool esc = c.wParam == 0x1B;
        // A capture that did not end is silent. Esc ends it with the move sound, and every other
        // ending plays the act sound.
        EXPECT_EQ(Sounds(), !c.ended ? std::vector<int32_t>{}
                            : esc    ? std::vector<int32_t>{kControlsMoveSound}
                                     : std::vector<int32_t>{kControlsActSound});
    }
}

// Binding Enter leaves the latch at 0, so the Enter that reaches the list
// next only arms it and starts no new capture.
TEST_F(ControlsKeys, BindingEnterDoesNotStartAnotherCapture) {
    // The captured Enter binds 0x0D and leaves the latch at 0. The first Enter that reaches the
    // list therefore only arms the latch, and only the second one calls the capture routine.
    Selected() = 3;
    Run(&ControlsCapturedKeyDown, 0x0D);
    EXPECT_EQ(Live(54, kPrimarySlot).key, 0x0D);
    Run(&ControlsStartCapture, 0x0D);
    EXPECT_EQ(CallsOf(acc::D2CLIENT_Off12EB0), 0u);
    Run(&ControlsStartCapture, 0x0D);
    EXPECT_EQ(CallsOf(acc::D2CLIENT_Off12EB0), 1u);
}

TEST_F(ControlsKeys, HandlersAllocateNothing) {
    Selected() = 7;
    struct Step {
        void(MRVN_STDCALL* handler)(GameMessage*);
        uint32_t wParam;
    };
    for (const Step& step : {Step{&ControlsNextRow, 0}, Step{&ControlsSecondaryColumn, 0},
                             Step{&ControlsCapturedKeyDown, 'A'}, Step{&ControlsCapturedWheel, 120u << 16}}) {
        // Selected() and the tables are restored after the first run so that the measured run
        // takes the same path. For example, Next from row 7 moves to 9, and the key-down case
        // rebinds command 54.
        Run(step.handler, step.wParam);   // the world binds a stand-in on its first call
        Selected() = 7;
        AllocateKeyBindingTables();
        // The scope starts after the table allocation, so only what the handler itself allocates
        // is counted.
        AllocationScope scope;
        Run(step.handler, step.wParam);
        EXPECT_EQ(scope.count(), 0u) << "handler at wParam " << step.wParam;
    }
}

}   // namespace
}   // namespace mrvn::testing
