// The game window's procedure in front of the host's, fed real window
// messages: the stash tabs and wheel, Ctrl-clicks in the three item grids, the
// store and equipment-lock buttons, the hover state, and what goes on to the
// host's procedure unchanged.
#include "morvane/client/WindowProc.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/client/BuffTimers.h"
#include "morvane/shared/ClientState.h"
#include "morvane/top/Startup.h"
#include "simhost/SimHost.h"
#include "tests/morvane/binding/BindingTestSupport.h"
#include "tests/morvane/core/SettingsFolder.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/SimClient.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn::testing {
namespace {

using Lines = std::vector<std::string>;

// These are the Win32 window message ids the names give. Send and the simulated client deliver
// them to the installed procedure as the host window would.
constexpr uint32_t kMouseMove = 0x200, kLeftDown = 0x201, kLeftUp = 0x202, kRightDown = 0x204, kWheel = 0x20A,
                   kKeyDown = 0x100;
// These are the key-state bits of a mouse message's wParam, and the cases OR them together. For
// example, kLeft | kCtrl | kShift is 0xD.
constexpr uintptr_t kLeft = 0x1, kShift = 0x4, kCtrl = 0x8;
// The simulated host procedure returns this non-zero value. Send uses it to tell a message that
// reached the host unchanged from one the mod consumed, which returns 0.
constexpr intptr_t kHostResult = 0x5A5A;
// Send checks that the host received exactly this lParam. Any rewrite of the argument therefore
// shows up as "passed on changed".
constexpr intptr_t kLParam = 0x01230456;   // never read: the position comes from the host's cells
constexpr int32_t kPanelX = 80;            // the screen is 600 high: the panels' bottom is at 600
// These are the unit ids SetUp creates. The NPC is a plain monster. The two class-147 units sit in
// room 150 and room 1, which the buy/sell cases treat as inside and outside a map level.
constexpr uint32_t kNpcId = 0x91, kGamblerId = 0x92, kTownGamblerId = 0x93;
// Item gives every item record this sound, so a Ctrl-click that succeeds expects "sound 44".
constexpr int16_t kItemSound = 0x2C;
// Reset sets the simulated tick to this value. A consumed store release sets gBuySellNextClick to
// kNow + 275.
constexpr uint64_t kNow = 5000;

// Screens open besides the game view.
enum Screens : unsigned { kNone = 0, kInventory = 1, kTrade = 2, kStash = 4, kCube = 8 };
// Each row pairs a Screens bit with the panel state Open switches on or off for it.
constexpr struct {
    Screens screen;
    int32_t state;
} kScreenStates[] = {{kInventory, 1}, {kTrade, 12}, {kStash, 25}, {kCube, 26}};

// Mouse points of the layout the fixture sets up.
constexpr int32_t kTabY = 95;
// Tabs are 29 pixels apart, starting 14 pixels right of the panel offset. So TabX(0) is 94,
// TabX(3) is 181 and TabX(10) is 384, one pixel past the last tab.
constexpr int32_t TabX(int tab) { return kPanelX + 14 + 29 * tab; }
constexpr int32_t kBuySellX = 310, kBuySellY = 520;   // the button spans 300..332 x 504..536
constexpr int32_t kLockX = 680, kLockY = 560;         // 670..702 x 547..579
// This gives 512 x 379: five pixels into column 3 and one pixel into row 2, so the cell stays the
// same even if a boundary moves by a pixel.
constexpr int32_t kInventoryX = 420 + 29 * 3 + 5, kInventoryY = 320 + 29 * 2 + 1;   // column 3, row 2

// Bytes become lowercase two-digit hex separated by single spaces, so {0x55, 0x01} becomes "55
// 01". The first byte gets no leading space because text is still empty then. digits holds a
// space, two digits and the terminator.
std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string text;
    for (uint8_t b : bytes) {
        char digits[4];
        std::snprintf(digits, sizeof digits, text.empty() ? "%02x" : " %02x", b);
        text += digits;
    }
    return text;
}

// Every test in the fixture runs in a simulated world whose client has the mod's window procedure
// installed in front of the host's. Send turns one message into comparable text.
class WindowProcTest : public WorldTest {
public:
    // The order matters. The world must exist before the hook installs, and the layout, units and
    // registered routines must be in place before any message is sent.
    void SetUp() override {
        WorldTest::SetUp();
        folder_ = std::make_unique<test::SettingsFolder>();
        // This is cleared so the assertion below proves the install stored the host's procedure,
        // and not a value left behind by an earlier test.
        gOriginalWndProc = 0;
        InstallWindowProcWhenReady(nullptr);   // the start-up's hook puts the procedure in front
        ASSERT_EQ(gOriginalWndProc, client().hostProcedure());
        client().SetHostResult(kHostResult);
        MRVN_HOST_VARIABLE(D2CLIENT_PanelOffsetX) = kPanelX;
        MRVN_HOST_VARIABLE(D2CLIENT_PanelOffsetY) = 0;
        // With this value non-zero, the store button exists. The buy/sell case "no store button"
        // sets it to 0.
        MRVN_HOST_VARIABLE(D2CLIENT_Off1197A8) = 1;
        client().SetGameInfoText("Baal run");

        // npc_ is the unit SetNpcId names by default. The routine registered for Off460A0 logs
        // "npc" only when it is given this exact unit.
        npc_ = client().AddUnit(kUnitMonster, 10, kNpcId);
        Room* mapRoom = world().AddRoom(150);
        world().Place(client().AddUnit(kUnitMonster, 147, kGamblerId), mapRoom, 10, 10);
        world().Place(client().AddUnit(kUnitMonster, 147, kTownGamblerId), world().AddRoom(1), 10, 10);
        SetNpcId(kNpcId);

        // Inventory 10 x 4 from (420, 320), stash 10 x 10 from (100, 150), cube
        // 3 x 4 from (160, 200), cells of 29 pixels. The host's own right and
        // bottom of the inventory are wrong on purpose: they are not used.
        SetLayout(0, 10, 4, 420, 320, 29, 29);
        // These values disagree with 10 columns of 29 pixels. The grid case at (600, 400) still
        // resolves to column 6, row 2, which shows that bounds come from columns times cell size.
        client().GridLayoutRecord(0).right = 500;
        client().GridLayoutRecord(0).bottom = 350;
        SetLayout(12, 10, 10, 100, 150, 29, 29);
        SetLayout(9, 3, 4, 160, 200, 29, 29);

        // Every call is recorded in host_, and Send appends host_ to the message's effects. The
        // result 0 is what the host sees back.
        MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_Off460A0, [this](Unit* unit) {
            host_.push_back(unit == npc_ ? "Off460A0 npc" : "Off460A0 ?");
            return 0;
        });
        // This quantity check answers 1 only for quantityItem_. That lets each Ctrl-click case
        // choose whether the host counts the item.
        MRVN_STAND_IN(world(), D2COMMON_Ord10048, [this](Unit* item) { return item == quantityItem_ ? 1 : 0; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10711, [](Unit*) { return 0; });
        // Reset runs last so the shared globals start from known values even if a setup step above
        // touched them.
        Reset();
    }
    // Globals are reset before the folder goes, so state from this test cannot leak into the next
    // one.
    void TearDown() override {
        Reset();
        folder_.reset();
        WorldTest::TearDown();
    }

    // The table rows' set-ups call these, so they are public.

    void Reset() {
        // Page 2 leaves room to move both ways: the wheel up from it sends 55 04 and the wheel
        // down sends 55 02.
        gCurrentStashPage = 2;
        // 0 means no throttle is pending, so the first store release at kNow is allowed.
        gBuySellNextClick = 0;
        gBuySellButtonHover = gBuySellButtonPressed = gEquipLockButtonHover = gEquipLockButtonPressed = 0;
        // -1 means no buff icon is hovered.
        gHoveredBuffIcon = -1;
        ClearBuffTimers();
        sim::SetTime(1700000000, kNow);
    }

    SimClient& client() { return world().client(); }
    // The id is copied into the memory the host's NpcUnitId pointer refers to. memcpy writes all
    // four bytes, so an id like 0x99 replaces the whole previous value.
    void SetNpcId(uint32_t id) { std::memcpy(reinterpret_cast<void*>(*D2CLIENT_NpcUnitId()), &id, sizeof id); }
    void SetLayout(int32_t layout, uint8_t columns, uint8_t rows, int32_t left, int32_t top, uint8_t width,
                   uint8_t height) {
        GridLayout& g = client().GridLayoutRecord(layout);
        g.columns = columns, g.rows = rows, g.left = left, g.top = top, g.cellWidth = width, g.cellHeight = height;
        // Right and bottom are derived, so a fresh inventory ends at 420 + 10 * 29 = 710 and 320 +
        // 4 * 29 = 436. The grid cases treat those as the first pixels outside.
        g.right = left + columns * width, g.bottom = top + rows * height;
    }
    void Open(unsigned screens) {
        // Every listed panel is set on or off, so each case starts with exactly the screens it
        // names, whatever the previous case opened.
        for (const auto& s : kScreenStates) client().SetPanel(s.state, (screens & s.screen) != 0);
    }
    // An item whose record makes it a stack (127), a single (74) or neither (0).
    Unit* Item(const char* code, int32_t itemType, int32_t quantity) {
        // The item type chooses the record's kind, and stat 70 carries the quantity the Ctrl-click
        // rules read.
        Unit* item = world().AddItem(code, itemType);
        world().ItemRecordAt(item->classId)->sound = kItemSound;
        world().SetBaseStat(item, 70, quantity);
        return item;
    }
    // The mouse goes to (x, y) (a move message), then the logs start afresh.
    void MouseAt(int32_t x, int32_t y) {
        // MoveMouse sends a real move message, so hover state follows the new point. Clearing
        // afterwards keeps that move's effects out of the next Send.
        client().MoveMouse(x, y);
        client().Clear();
        host_.clear();
    }

    // Everything one message did: messages sent, sounds, host routines, the
    // equipment lock saved to the settings file; and how it ended: "consumed"
    // (0, the host saw nothing) or "passed on" (the host's result, with the
    // message's own arguments).
    struct Outcome {
        // This holds "consumed", "consumed with N", "passed on" or "passed on changed".
        std::string fate;
        // Effects are listed in a fixed order: sent bytes, then sounds, then host routines, then
        // the saved lock setting.
        Lines effects;
    };
    // Logs are cleared first, so the outcome shows only what this one message caused.
    Outcome Send(uint32_t message, uintptr_t wParam) {
        client().Clear();
        host_.clear();
        const intptr_t result = client().SendWindowMessage(message, wParam, kLParam);
        Outcome out;
        const auto& seen = client().hostMessages();
        // With no host call, the mod consumed the message. Exactly one host call with identical
        // arguments and the host's own result counts as passed on. Any other combination counts as
        // changed.
        if (seen.empty())
            out.fate = result == 0 ? "consumed" : "consumed with " + std::to_string(result);
        else if (seen.size() == 1 && seen[0].message == message && seen[0].wParam == wParam &&
                 seen[0].lParam == kLParam && result == kHostResult)
            out.fate = "passed on";
        else
            out.fate = "passed on changed";
        for (const ClientMessage& sent : client().sent()) out.effects.push_back("send " + Hex(sent.bytes()));
        // A sound line notes whether a unit was given and whether any of the three extra arguments
        // was non-zero, without their values.
        for (const SoundCall& sound : client().sounds())
            out.effects.push_back("sound " + std::to_string(sound.sound) + (sound.unit ? " unit" : "") +
                                  (sound.a || sound.b || sound.c ? " args" : ""));
        out.effects.insert(out.effects.end(), host_.begin(), host_.end());
        // The settings file is read and then deleted, so a later message reports only its own
        // save.
        if (test::SettingsFolder::Exists("Morvane.json")) {
            const bool on =
                test::SettingsFolder::Value("Morvane.json", "/mrvn_game_settings", "equipment_lock") == true;
            out.effects.push_back(on ? "saved lock on" : "saved lock off");
            std::remove("Morvane.json");
        }
        return out;
    }
    // The delta goes into the high word of wParam as 16-bit two's complement, so -1 becomes
    // 0xFFFF0000 and 120 becomes 0x00780000.
    Outcome Wheel(int16_t delta) { return Send(kWheel, static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16); }

    // Each test gets a fresh settings folder, and TearDown drops it after Reset.
    std::unique_ptr<test::SettingsFolder> folder_;
    Unit* npc_ = nullptr;
    Unit* quantityItem_ = nullptr;
    Lines host_;
};

// ---- stash tabs and the wheel -------------------------------------------------------------

TEST_F(WindowProcTest, StashTabsAndWheelAskTheServerForAPage) {
    // Each row names the open screens, the mouse point, the page shown, the message to send, an
    // optional extra setup, and the expected effects and fate.
    struct Case {
        const char* what;
        unsigned screens;
        int32_t x, y;
        int32_t page;   // shown before
        std::function<Outcome(WindowProcTest&)> act;
        std::function<void(WindowProcTest&)> setup;
        Lines effects;
        const char* fate;
    };
    // A left press with only the left-button bit set.
    auto click = [](WindowProcTest& t) { return t.Send(kLeftDown, kLeft); };
    // This returns an action bound to one delta, so each row can name its own wheel turn.
    auto wheel = [](int16_t delta) { return [delta](WindowProcTest& t) { return t.Wheel(delta); }; };
    auto noText = [](WindowProcTest& t) { t.client().SetGameInfoText(""); };
    auto noRecord = [](WindowProcTest& t) { t.client().SetGameInfoText(nullptr); };
    // In these rows the byte after 55 is the tab index plus one: tab 0 sends 01 and tab 9 sends
    // 0a. The strip spans y 84..106. A click on the tab already shown, or any point outside the
    // strip, goes to the host.
    const Case cases[] = {
        {"the first tab", kStash, TabX(0), kTabY, 2, click, {}, {"send 55 01"}, "consumed"},
        {"tab 4 at the strip's top", kStash, TabX(3), 84, 2, click, {}, {"send 55 04"}, "consumed"},
        {"the last pixel of tab 10 at the bottom", kStash, TabX(10) - 1, 106, 2, click, {}, {"send 55 0a"}, "consumed"},
        {"x = panel + 304 is tab index 10", kStash, TabX(10), kTabY, 2, click, {}, {}, "passed on"},
        {"the tab already shown", kStash, TabX(2) + 28, kTabY, 2, click, {}, {}, "passed on"},
        {"below the strip", kStash, TabX(0), 107, 2, click, {}, {}, "passed on"},
        {"left of the strip", kStash, TabX(0) - 1, kTabY, 2, click, {}, {}, "passed on"},
        {"stash closed", kInventory, TabX(0), kTabY, 2, click, {}, {}, "passed on"},
        {"empty game-info text", kStash, TabX(0), kTabY, 2, click, noText, {}, "passed on"},
        {"no game-info record", kStash, TabX(0), kTabY, 2, click, noRecord, {}, "passed on"},
        {"a panel offset near the top of int32 does not wrap into the strip",
         kStash,
         INT32_MIN + 100,
         kTabY,
         2,
         click,
         [](WindowProcTest&) { MRVN_HOST_VARIABLE(D2CLIENT_PanelOffsetX) = INT32_MAX - 100; },
         {},
         "passed on"},

        {"wheel up", kStash, 700, 10, 2, wheel(120), {}, {"send 55 04"}, "consumed"},
        {"wheel down, a small step", kStash, 700, 10, 2, wheel(-1), {}, {"send 55 02"}, "consumed"},
        {"wheel up on the tenth page", kStash, 700, 10, 9, wheel(120), {}, {}, "consumed"},
        {"wheel down on the first page", kStash, 700, 10, 0, wheel(-120), {}, {}, "consumed"},
        {"a zero delta", kStash, 700, 10, 2, wheel(0), {}, {}, "consumed"},
        {"a page outside 0..9 asks for nothing", kStash, 700, 10, INT32_MAX, wheel(120), {}, {}, "consumed"},
        {"wheel with the stash closed", kInventory | kCube, 700, 10, 2, wheel(120), {}, {}, "passed on"},
        {"wheel with an empty game-info text", kStash, 700, 10, 2, wheel(120), noText, {}, "passed on"},
    };
    // Text and panel offset are restored for every row, because the noText, noRecord and offset
    // setups change them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(c.screens);
        client().SetGameInfoText("Baal run");
        MRVN_HOST_VARIABLE(D2CLIENT_PanelOffsetX) = kPanelX;
        if (c.setup) c.setup(*this);
        MouseAt(c.x, c.y);
        // The page is set after MouseAt, so the move message cannot disturb the page the row
        // starts from.
        gCurrentStashPage = c.page;
        const Outcome out = c.act(*this);
        EXPECT_EQ(out.effects, c.effects);
        EXPECT_EQ(out.fate, c.fate);
        // A tab click or wheel turn only asks the server. Nothing in the procedure itself moves
        // gCurrentStashPage.
        EXPECT_EQ(gCurrentStashPage, c.page) << "the page changes only with the server's answer";
    }
}

// ---- Ctrl-clicks in the grids ---------------------------------------------------------------

TEST_F(WindowProcTest, CtrlClickSendsAStackRequestOnlyForItemsThatSplitOrMerge) {
    // Each row describes one item: its code, type, quantity, whether the host counts it, whether
    // it is hovered or held in Off11BC38, the keys, and the flag expected in the request.
    struct Case {
        const char* what;
        const char* code;
        int32_t itemType;   // 127 stack, 74 single
        int32_t quantity;
        bool quantityItem;   // the host's quantity checks answer yes
        bool hovered;        // item A; else item B (D2CLIENT_Off11BC38)
        uintptr_t keys;
        int32_t flag;   // -1: nothing sent, passed on
    };
    // Across the rows, tomes ("tbk ", "ibk ") are never sent. A stack of 1 is sent only with
    // Shift. The item in Off11BC38 is sent only with Shift and only if it is a stack or a single.
    const Case cases[] = {
        {"a stack of 5", "jav ", 127, 5, true, true, kCtrl, 0},
        {"a stack of 5 with Shift", "jav ", 127, 5, true, true, kCtrl | kShift, 1},
        {"a stack of 1 without Shift", "jav ", 127, 1, true, true, kCtrl, -1},
        {"a stack of 1 with Shift", "jav ", 127, 1, true, true, kCtrl | kShift, 1},
        {"a single", "jv1 ", 74, 1, false, true, kCtrl, 0},
        {"a single with Shift", "jv1 ", 74, 1, false, true, kCtrl | kShift, 1},
        {"a quantity of 2", "key ", 0, 2, true, true, kCtrl, 0},
        {"a quantity of 3 with Shift keeps flag 0", "key ", 0, 3, true, true, kCtrl | kShift, 0},
        {"a quantity of 3 the host does not count", "key ", 0, 3, false, true, kCtrl, -1},
        {"a plain item of quantity 1", "key ", 0, 1, true, true, kCtrl | kShift, -1},
        {"a tome", "tbk ", 127, 5, true, true, kCtrl | kShift, -1},
        {"the other tome", "ibk ", 74, 5, true, true, kCtrl, -1},
        {"without Ctrl", "jv1 ", 74, 1, false, true, kShift, -1},
        {"item B, a stack with Shift", "jav ", 127, 5, true, false, kCtrl | kShift, 1},
        {"item B, a single with Shift", "jv1 ", 74, 1, false, false, kCtrl | kShift, 1},
        {"item B without Shift", "jav ", 127, 5, true, false, kCtrl, -1},
        {"item B, a tome", "tbk ", 127, 5, true, false, kCtrl | kShift, -1},
        {"item B, a plain item", "key ", 0, 5, true, false, kCtrl | kShift, -1},
    };
    // Every row clicks the same inventory cell: column 3, row 2.
    Open(kInventory);
    MouseAt(kInventoryX, kInventoryY);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new item per row gives each request its own unit id.
        Unit* item = Item(c.code, c.itemType, c.quantity);
        quantityItem_ = c.quantityItem ? item : nullptr;
        client().SetHoveredItem(c.hovered ? item : nullptr);
        // Exactly one of the two item sources holds the item: the hovered item, or Off11BC38.
        MRVN_HOST_VARIABLE(D2CLIENT_Off11BC38) = c.hovered ? nullptr : item;
        const Outcome out = Send(kLeftDown, kLeft | c.keys);
        if (c.flag < 0) {
            EXPECT_EQ(out.effects, Lines{});
            EXPECT_EQ(out.fate, "passed on");
            continue;
        }
        char bytes[64];
        // After the id, the request names column 3, row 2 and page 00 of the inventory, then the
        // flag byte. The "%02x 00 00 00" layout assumes the id fits in one byte.
        std::snprintf(bytes, sizeof bytes, "send 22 %02x 00 00 00 03 00 02 00 00 %02x", item->unitId, c.flag);
        // The request comes first, then the item's record sound with no unit or extra arguments.
        EXPECT_EQ(out.effects, (Lines{bytes, "sound " + std::to_string(kItemSound)}));
        EXPECT_EQ(out.fate, "consumed");
    }

    // Neither item: nothing. An item without a data-table record: sent, no sound.
    client().SetHoveredItem(nullptr);
    MRVN_HOST_VARIABLE(D2CLIENT_Off11BC38) = nullptr;
    // With neither source holding an item, even Ctrl+Shift passes the click on.
    EXPECT_EQ(Send(kLeftDown, kLeft | kCtrl | kShift).fate, "passed on");
    Unit* orphan = Item("key ", 0, 4);
    quantityItem_ = orphan;
    // No item record has class 9999, so there is no record sound. The request is still sent and
    // consumed.
    orphan->classId = 9999;
    client().SetHoveredItem(orphan);
    const Outcome out = Send(kLeftDown, kLeft | kCtrl);
    ASSERT_EQ(out.effects.size(), 1u);
    EXPECT_EQ(out.effects[0].substr(0, 7), "send 22");
    EXPECT_EQ(out.fate, "consumed");
}

TEST_F(WindowProcTest, GridsGiveTheirPageAndCellWithTheRightAndBottomEdgesOutside) {
    struct Case {
        const char* what;
        unsigned screens;
        int32_t x, y;
        const char* cell;   // "page column row" of the request; nullptr: nothing sent
        std::function<void(WindowProcTest&)> setup;
    };
    // A grid's right and bottom pixels (left + columns * cell) are outside it. The stash is tested
    // before the cube. A grid with 0-wide or 0-high cells is skipped, so at (170, 210) the cube
    // answers with (170-160)/29 = 0 and (210-200)/29 = 0.
    const Case cases[] = {
        {"inventory, first cell", kInventory, 420, 320, "00 00 00 00 00", {}},
        {"inventory, last pixel of the last cell", kInventory, 709, 435, "09 00 03 00 00", {}},
        {"inventory, beyond the host's own right and bottom", kInventory, 600, 400, "06 00 02 00 00", {}},
        {"inventory's right edge", kInventory, 710, 330, nullptr, {}},
        {"inventory's bottom edge", kInventory, 430, 436, nullptr, {}},
        {"left of the inventory", kInventory, 419, 330, nullptr, {}},
        {"above the inventory", kInventory, 430, 319, nullptr, {}},
        {"the inventory grid on the trade screen", kTrade, 420, 320, "00 00 00 00 00", {}},
        {"no item screen open", kNone, 420, 320, nullptr, {}},
        {"stash, first cell", kStash, 100, 150, "00 00 00 00 04", {}},
        {"stash, last cell", kStash, 389, 439, "09 00 09 00 04", {}},
        {"stash's right edge", kStash, 390, 200, nullptr, {}},
        {"stash's bottom edge", kStash, 200, 440, nullptr, {}},
        {"the stash grid while the stash is closed", kInventory, 100, 150, nullptr, {}},
        {"cube, first cell", kCube, 160, 200, "00 00 00 00 03", {}},
        {"cube, last cell", kCube, 246, 315, "02 00 03 00 03", {}},
        {"cube's right edge", kCube, 247, 200, nullptr, {}},
        {"stash and cube both open: the stash first", kStash | kCube, 170, 210, "02 00 02 00 04", {}},
        {"inventory with cells 0 wide", kInventory, 420, 320, nullptr,
         [](WindowProcTest& t) { t.client().GridLayoutRecord(0).cellWidth = 0; }},
        {"stash with cells 0 high: the cube below it answers", kStash | kCube, 170, 210, "00 00 00 00 03",
         [](WindowProcTest& t) { t.client().GridLayoutRecord(12).cellHeight = 0; }},
    };
    // The item is a single that the host does not count, so Ctrl alone sends flag 0.
    Unit* single = Item("jv1 ", 74, 1);
    client().SetHoveredItem(single);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Layouts are rebuilt each row because two setups set a cell size to 0. No row changes the
        // cube's layout.
        SetLayout(0, 10, 4, 420, 320, 29, 29);
        SetLayout(12, 10, 10, 100, 150, 29, 29);
        if (c.setup) c.setup(*this);
        Open(c.screens);
        MouseAt(c.x, c.y);
        const Outcome out = Send(kLeftDown, kLeft | kCtrl);
        if (c.cell == nullptr) {
            EXPECT_EQ(out.effects, Lines{});
            EXPECT_EQ(out.fate, "passed on");
            continue;
        }
        char bytes[64];
        std::snprintf(bytes, sizeof bytes, "send 22 %02x 00 00 00 %s 00", single->unitId, c.cell);
        // Only the request line is compared. The item's sound follows it.
        ASSERT_FALSE(out.effects.empty());
        EXPECT_EQ(out.effects[0], bytes);
        EXPECT_EQ(out.fate, "consumed");
    }
}

// ---- the buttons --------------------------------------------------------------------------

TEST_F(WindowProcTest, BuySellButtonRefreshesTheStoreOnAPressAndReleaseOverIt) {
    // Each row sets the open screens, the NPC id, the store flag and the pending next-click time,
    // then presses at downX and releases at upX, both at the button's y.
    struct Case {
        const char* what;
        unsigned screens;
        uint32_t npc;
        int32_t storeFlag;
        uint64_t nextClick;
        int32_t downX, upX;   // y is the button's
        Lines down, up;       // effects; a press is always passed on
        const char* upFate;
    };
    // A press over the button only plays sound 1 and still reaches the host.
    const Lines press{"sound 1"};
    // A release that refreshes sends the NPC id, then calls Off460A0 with the NPC's unit.
    const Lines refresh{"send 57 91 00 00 00", "Off460A0 npc"};
    // The rows cover the throttle (next click == now is allowed, now + 1 is not), an id with no
    // unit (send only), the gambler in room 150 (no press sound at all), a missing store flag, a
    // closed trade screen, and a press or release off the button.
    const Case cases[] = {
        {"press and release over it", kTrade, kNpcId, 1, 0, kBuySellX, kBuySellX, press, refresh, "consumed"},
        {"at its edges", kTrade, kNpcId, 1, 0, 300, 332, press, refresh, "consumed"},
        {"the time reached exactly", kTrade, kNpcId, 1, kNow, kBuySellX, kBuySellX, press, refresh, "consumed"},
        {"within 275 ms of the last", kTrade, kNpcId, 1, kNow + 1, kBuySellX, kBuySellX, press, {}, "passed on"},
        {"an NPC id without a unit",
         kTrade,
         0x99,
         1,
         0,
         kBuySellX,
         kBuySellX,
         press,
         {"send 57 99 00 00 00"},
         "consumed"},
        {"the map gambler", kTrade, kGamblerId, 1, 0, kBuySellX, kBuySellX, {}, {}, "passed on"},
        {"class 147 outside a map level",
         kTrade,
         kTownGamblerId,
         1,
         0,
         kBuySellX,
         kBuySellX,
         press,
         {"send 57 93 00 00 00", "Off460A0 ?"},
         "consumed"},
        {"no store button", kTrade, kNpcId, 0, 0, kBuySellX, kBuySellX, {}, {}, "passed on"},
        {"trade screen closed", kInventory, kNpcId, 1, 0, kBuySellX, kBuySellX, {}, {}, "passed on"},
        {"released outside", kTrade, kNpcId, 1, 0, kBuySellX, 299, press, {}, "passed on"},
        {"pressed outside, released over it", kTrade, kNpcId, 1, 0, 299, kBuySellX, {}, {}, "passed on"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset each row so the pressed flags and throttle from the previous row do not carry
        // over.
        Reset();
        Open(c.screens);
        SetNpcId(c.npc);
        MRVN_HOST_VARIABLE(D2CLIENT_Off1197A8) = c.storeFlag;
        gBuySellNextClick = c.nextClick;
        MouseAt(c.downX, kBuySellY);
        const Outcome down = Send(kLeftDown, kLeft);
        EXPECT_EQ(down.effects, c.down);
        EXPECT_EQ(down.fate, "passed on");
        MouseAt(c.upX, kBuySellY);
        const Outcome up = Send(kLeftUp, 0);
        EXPECT_EQ(up.effects, c.up);
        EXPECT_EQ(up.fate, c.upFate);
        // Only a consumed release moves the throttle, to kNow + 275. Every other outcome leaves
        // the row's value.
        EXPECT_EQ(gBuySellNextClick, up.fate == std::string("consumed") ? kNow + 275 : c.nextClick);
        // A release clears both pressed flags whether or not it did anything.
        EXPECT_EQ(gBuySellButtonPressed, 0);
        EXPECT_EQ(gEquipLockButtonPressed, 0);
    }

    // A second click 275 ms later goes through again.
    Reset();
    Open(kTrade);
    SetNpcId(kNpcId);
    MRVN_HOST_VARIABLE(D2CLIENT_Off1197A8) = 1;
    // At 5000 the release is consumed and the next click becomes 5275. At 5274 it is blocked. At
    // 5275 it is consumed again, giving 5550.
    for (uint64_t now : {kNow, kNow + 274, kNow + 275}) {
        sim::SetTime(1700000000, now);
        MouseAt(kBuySellX, kBuySellY);
        Send(kLeftDown, kLeft);
        EXPECT_EQ(Send(kLeftUp, 0).fate, now == kNow + 274 ? "passed on" : "consumed") << now;
    }
    EXPECT_EQ(gBuySellNextClick, kNow + 275 + 275);
}

TEST_F(WindowProcTest, EquipmentLockButtonFlipsTheSettingTellsTheServerAndSaves) {
    struct Case {
        const char* what;
        unsigned screens;
        // The equipment-lock setting before the click; "after" is its expected value.
        uint8_t before;
        int32_t downX, downY, upX, upY;
        Lines down, up;
        uint8_t after;
    };
    const Lines press{"sound 1"};
    // The button works from the inventory, stash, cube or trade screen. y 580 is one pixel below
    // its bottom, so that release flips nothing. With no item screen open, a press does not even
    // play the sound. The last four sent bytes are 01 when the lock turns on and 00 when it turns
    // off.
    const Case cases[] = {
        {"turned on",
         kInventory,
         0,
         kLockX,
         kLockY,
         kLockX,
         kLockY,
         press,
         {"send 5c 02 00 00 00 01 00 00 00", "saved lock on"},
         1},
        {"turned off from the stash, at the far edges",
         kStash,
         1,
         670,
         547,
         702,
         579,
         press,
         {"send 5c 02 00 00 00 00 00 00 00", "saved lock off"},
         0},
        {"from the cube",
         kCube,
         0,
         kLockX,
         kLockY,
         kLockX,
         kLockY,
         press,
         {"send 5c 02 00 00 00 01 00 00 00", "saved lock on"},
         1},
        {"from the trade screen",
         kTrade,
         0,
         kLockX,
         kLockY,
         kLockX,
         kLockY,
         press,
         {"send 5c 02 00 00 00 01 00 00 00", "saved lock on"},
         1},
        {"released outside", kInventory, 0, kLockX, kLockY, kLockX, 580, press, {}, 0},
        {"no item screen open", kNone, 0, kLockX, kLockY, kLockX, kLockY, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        Open(c.screens);
        gSettings.mod.equipment_lock.value = c.before;
        MouseAt(c.downX, c.downY);
        const Outcome down = Send(kLeftDown, kLeft);
        EXPECT_EQ(down.effects, c.down);
        // A press over the lock reaches the host, and so does the release below, unlike the store
        // button's consumed release.
        EXPECT_EQ(down.fate, "passed on");
        MouseAt(c.upX, c.upY);
        const Outcome up = Send(kLeftUp, 0);
        EXPECT_EQ(up.effects, c.up);
        EXPECT_EQ(up.fate, "passed on");
        EXPECT_EQ(gSettings.mod.equipment_lock.value, c.after);
        EXPECT_EQ(gEquipLockButtonPressed, 0);
    }
}

// ---- hover state and what the host gets -------------------------------------------------

TEST_F(WindowProcTest, HoverFlagsFollowTheLastMessageOfAnyKind) {
    Open(kTrade | kInventory);
    struct Step {
        int32_t x, y;
        uint32_t message;
        int32_t buySell, lock;
    };
    // A key down also recomputes hover, from wherever the host's mouse cells point. 702,579 is the
    // lock's last pixel and 703 is just outside it.
    const Step steps[] = {
        {kBuySellX, kBuySellY, kMouseMove, 1, 0}, {kLockX, kLockY, kMouseMove, 0, 1}, {10, 10, kMouseMove, 0, 0},
        {kBuySellX, kBuySellY, kKeyDown, 1, 0},   {702, 579, kMouseMove, 0, 1},       {703, 579, kMouseMove, 0, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.x) + "," + std::to_string(s.y));
        // Only the host's cells change, with no MoveMouse. That shows every message reads the
        // position from them.
        MRVN_HOST_VARIABLE(D2CLIENT_MouseX) = s.x;
        MRVN_HOST_VARIABLE(D2CLIENT_MouseY) = s.y;
        EXPECT_EQ(Send(s.message, 0).fate, "passed on");
        EXPECT_EQ(gBuySellButtonHover, s.buySell);
        EXPECT_EQ(gEquipLockButtonHover, s.lock);
        EXPECT_EQ(gHoveredBuffIcon, -1) << "no buff timers";
    }
}

TEST_F(WindowProcTest, WithTheGameViewDownEveryMessageGoesToTheHostAndNothingChanges) {
    Open(kInventory | kTrade | kStash | kCube);
    // Panel 0 is the game view. With it off, nothing below may act, even though every item screen
    // is open.
    client().SetPanel(0, false);
    client().SetHoveredItem(Item("jv1 ", 74, 1));
    MRVN_HOST_VARIABLE(D2CLIENT_MouseX) = kBuySellX;   // over the store button, no move message
    MRVN_HOST_VARIABLE(D2CLIENT_MouseY) = kBuySellY;
    // Non-default values, so any reset by the procedure would show in the checks at the end.
    gBuySellButtonHover = gBuySellButtonPressed = 1;
    gEquipLockButtonHover = gEquipLockButtonPressed = 1;
    gHoveredBuffIcon = 3;
    struct Step {
        int32_t x, y;
        uint32_t message;
        uintptr_t wParam;
    };
    // Each step is a trigger that would act with the game view up: a hover move, a store release,
    // a lock release, a tab click, a Ctrl+Shift grid click and a wheel turn.
    const Step steps[] = {
        {kBuySellX, kBuySellY, kMouseMove, 0},
        {kBuySellX, kBuySellY, kLeftUp, 0},
        {kLockX, kLockY, kLeftUp, 0},
        {TabX(0), kTabY, kLeftDown, kLeft},
        {100, 150, kLeftDown, kLeft | kCtrl | kShift},
        {700, 10, kWheel, 120u << 16},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.message);
        MRVN_HOST_VARIABLE(D2CLIENT_MouseX) = s.x;
        MRVN_HOST_VARIABLE(D2CLIENT_MouseY) = s.y;
        const Outcome out = Send(s.message, s.wParam);
        EXPECT_EQ(out.fate, "passed on");
        EXPECT_EQ(out.effects, Lines{});
    }
    EXPECT_EQ(gBuySellButtonHover, 1);
    EXPECT_EQ(gBuySellButtonPressed, 1);
    EXPECT_EQ(gEquipLockButtonHover, 1);
    EXPECT_EQ(gEquipLockButtonPressed, 1);
    EXPECT_EQ(gHoveredBuffIcon, 3);
    EXPECT_EQ(gCurrentStashPage, 2);
    EXPECT_EQ(gBuySellNextClick, 0u);
}

TEST_F(WindowProcTest, OtherMessagesReachTheHostWithTheirOwnArguments) {
    Open(kStash);
    MouseAt(TabX(0), kTabY);
    // Even over a stash tab, a right press, a key and a paint message reach the host with their
    // own arguments.
    EXPECT_EQ(Send(kRightDown, 0x2).fate, "passed on");
    EXPECT_EQ(Send(kKeyDown, 0x41).fate, "passed on");
    EXPECT_EQ(Send(0x0F /* paint */, 0).fate, "passed on");
    EXPECT_EQ(client().sent().size(), 0u);
}

namespace {
// This records the last call HostProcedure received, so the test can compare each argument.
struct SeenMessage {
    void* window;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};
SeenMessage gSeen;
// It returns 0x77, which differs from kHostResult, so the result is known to come from this
// procedure.
intptr_t MRVN_STDCALL HostProcedure(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    gSeen = {window, message, wParam, lParam};
    return 0x77;
}
}   // namespace

TEST_F(WindowProcTest, ModWindowProcHandsOtherMessagesToTheHostProcedure) {
    // ModWindowProc is called directly here, without the simulated client, with this procedure as
    // the host's.
    gOriginalWndProc = reinterpret_cast<uintptr_t>(&HostProcedure);
    int window = 0;
    // A key down is not something the mod handles, so the window, message, wParam and the negative
    // lParam all arrive unchanged.
    EXPECT_EQ(ModWindowProc(&window, 0x100, 0x41, -5), 0x77);
    EXPECT_EQ(gSeen.window, &window);
    EXPECT_EQ(gSeen.message, 0x100u);
    EXPECT_EQ(gSeen.wParam, 0x41u);
    EXPECT_EQ(gSeen.lParam, -5);
}

namespace {
intptr_t MRVN_STDCALL ThrowingProcedure(void*, uint32_t, uintptr_t, intptr_t) {
    throw std::runtime_error("the host's procedure failed");
}
}   // namespace

// The host's procedure throwing (only the world's can) stops at the window
// procedure's edge: 0, logged once with its name.
TEST_F(WindowProcTest, AnExceptionNeverReachesTheCaller) {
    // The stash is open so that tab 0 is a click the mod consumes and TabX(10) is one it passes
    // on.
    Open(kStash);
    gOriginalWndProc = reinterpret_cast<uintptr_t>(&ThrowingProcedure);
    test::LogCapture capture;
    for (int call = 1; call <= 2; ++call) {
        // TabX(10) goes to the host, whose procedure throws. Both calls return 0, and the capture
        // checked below holds one line.
        MouseAt(TabX(10), kTabY);   // passed on
        EXPECT_EQ(client().SendWindowMessage(kLeftDown, kLeft, 0), 0);
    }
    MouseAt(TabX(0), kTabY);   // consumed
    // A consumed click never calls the host's procedure, so it still sends 55 01 and adds no log
    // line.
    EXPECT_EQ(client().SendWindowMessage(kLeftDown, kLeft, 0), 0);
    EXPECT_EQ(Hex(client().sent().at(0).bytes()), "55 01");
    EXPECT_EQ(capture.Text(),
              "error|ModWindowProc: the hook failed; the host gets its fallback (later failures are not logged)\n");
}

// The mod's part throwing (here the host's UI-state routine it asks first)
// leaves the message to the host's procedure, unchanged; logged once.
TEST_F(WindowProcTest, AFailingModPartStillHandsTheMessageToTheHost) {
    Open(kStash);
    MouseAt(TabX(0), kTabY);   // a stash tab: the mod's own click
    // Asking for the UI state throws on every call, so the mod cannot decide anything about the
    // click.
    MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_GetUiState,
                          [](uint32_t) -> uint32_t { throw std::runtime_error("the routine failed"); });
    test::LogCapture capture;
    for (int call = 1; call <= 2; ++call) {
        SCOPED_TRACE(call);
        // Each failing call passes the tab click on untouched and sends nothing. The capture below
        // holds a single line for the two calls.
        const Outcome out = Send(kLeftDown, kLeft);
        EXPECT_EQ(out.fate, "passed on");
        EXPECT_EQ(out.effects, Lines{});
    }
    EXPECT_EQ(capture.Text(),
              "error|ModWindowProc: the mod's part: the step failed; the hook goes on without it (later failures are "
              "not logged)\n");
}

// ---- buff icons ------------------------------------------------------------------------------

TEST(BuffIconAt, RowOf24PixelIconsFrom116Between76And52AboveTheBottom) {
    // A mouse point, the number of icons and the expected icon index, with -1 for none.
    struct Case {
        int32_t x, y, count, icon;
    };
    // With a screen height of 600, icons cover y 524..548 and 24-pixel columns from x 116: icon 0
    // is 116..139, icon 2 ends at 187. A count of 0 has no icons. The INT32 extremes give
    // (INT32_MAX - 116) / 24 and -1.
    const Case cases[] = {
        {116, 524, 3, 0},
        {139, 548, 3, 0},
        {140, 530, 3, 1},
        {187, 530, 3, 2},
        {188, 530, 3, -1},
        {115, 530, 3, -1},
        {116, 523, 3, -1},
        {116, 549, 3, -1},
        {116, 530, 0, -1},
        {INT32_MAX, 530, INT32_MAX, (INT32_MAX - 116) / 24},
        {INT32_MIN, 530, INT32_MAX, -1},
    };
    // The third argument is the screen height the icon row is measured from.
    for (const Case& c : cases)
        EXPECT_EQ(BuffIconAt(c.x, c.y, 600, c.count), c.icon) << c.x << "," << c.y << " of " << c.count;
}

TEST_F(WindowProcTest, TheHoveredBuffIconCountsTheTimersHeld) {
    // Two timers give icons 0 and 1. At y 540, x 120 gives (120 - 116) / 24 = 0, x 150 gives 34 /
    // 24 = 1, and x 170 gives 54 / 24 = 2, which is not held, so -1.
    SetBuffTimer(14, 40, 1, 250, 0, 0, 1);
    SetBuffTimer(51, 41, 1, 250, 0, 0, 1);
    struct Case {
        int32_t x, icon;
    };
    for (const Case& c : {Case{120, 0}, Case{150, 1}, Case{170, -1}}) {
        MRVN_HOST_VARIABLE(D2CLIENT_MouseX) = c.x;
        MRVN_HOST_VARIABLE(D2CLIENT_MouseY) = 540;
        Send(kMouseMove, 0);
        EXPECT_EQ(gHoveredBuffIcon, c.icon) << c.x;
    }
    // The mouse is still at x 170. The next message recomputes hover and now finds icon 2.
    SetBuffTimer(94, 42, 1, 250, 0, 0, 1);   // a third icon under the mouse
    Send(kMouseMove, 0);
    EXPECT_EQ(gHoveredBuffIcon, 2);
}

// ---- allocations ----------------------------------------------------------------------------

TEST_F(WindowProcTest, MovesClicksAndWheelTurnsAllocateNothing) {
    // The trade, stash and inventory screens are all open, so the tab strip, the store button and
    // the inventory grid can all act in one run.
    Open(kTrade | kStash | kInventory);
    Unit* stack = Item("jav ", 127, 5);
    quantityItem_ = stack;
    client().SetHoveredItem(stack);
    // One run clicks tab 4, presses and releases the store button, Ctrl+Shift-clicks the stack,
    // and turns the wheel both ways.
    auto run = [this] {
        client().Clear();
        client().MoveMouse(TabX(4), kTabY);
        client().LeftDown();
        client().MoveMouse(kBuySellX, kBuySellY);
        client().LeftDown();
        client().LeftUp();
        client().MoveMouse(kInventoryX, kInventoryY, kCtrl);
        client().LeftDown(kCtrl | kShift);
        client().LeftUp();
        client().Wheel(120);
        client().Wheel(-120);
    };
    run();   // thunks bind on their first call
    // The first run set the throttle to kNow + 275 and the clock has not moved. Clearing it lets
    // the store release in the counted run refresh again.
    gBuySellNextClick = 0;
    {
        // Heap allocations are counted only inside this scope, so the first run's binding is
        // excluded.
        AllocationScope scope;
        run();
        EXPECT_EQ(scope.count(), 0u);
    }
    // The path that matters was taken: tab, store, stack and both wheel turns.
    EXPECT_EQ(client().sent().size(), 5u);
}

}   // namespace
}   // namespace mrvn::testing
