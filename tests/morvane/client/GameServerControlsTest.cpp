// The create-game screen's game-server buttons and loot toggle, against
// stand-ins for the host's control routines that keep each control's state.
#include "morvane/binding/HostEdges.h"
#include "morvane/client/GameServerControls.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "morvane/skills/ClientSenders.h"
#include "tests/morvane/binding/BindingTestSupport.h"
#include "tests/morvane/core/SettingsFolder.h"
#include "tests/morvane/support/SimClient.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn::testing {
namespace {

using Lines = std::vector<std::string>;

// Each UTF-16 unit is narrowed to one char, which is enough for the ASCII texts set here. A null
// text gives an empty string.
std::string Ascii(const char16_t* text) {
    std::string out;
    for (; text != nullptr && *text != 0; ++text) out += static_cast<char>(*text);
    return out;
}

// A control as the stand-ins made it.
struct Control {
    Control() = default;
    Control(std::string kind_, std::vector<int32_t> place_ = {}, std::vector<int32_t> trailing_ = {})
        : kind(std::move(kind_)), place(std::move(place_)), trailing(std::move(trailing_)) {}

    std::string kind;                // "box" or "button"
    std::vector<int32_t> place;      // x, y, width, height
    std::vector<int32_t> trailing;   // the builder's last values
    std::string image;
    // The handler the button was built with. The tests call it directly, the way D2Win would.
    WinButtonHandler* handler = nullptr;
    std::string text;
    // Stays -1 until SetControlText gives the control a colour.
    int32_t colour = -1;
    int32_t checked = 0;
    // Counts destroy calls, so a double destroy shows up as 2 rather than passing unnoticed.
    int destroyed = 0;
};

class GameServerScreen : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // The controls' handles are global, so each test starts and ends with them cleared.
        gGameServerControls = {};
        for (int n = 1; n <= 9; ++n)
            world().SetKeyString("CreateGameGS" + std::to_string(n), u"GS" + std::u16string(1, u'0' + n));
        world().SetKeyString("GameServerTitle", u"Servers");
        world().SetKeyString("LootAllocationTitle", u"Loot");
        MRVN_STAND_IN(world(), D2WIN_CreateTextBox,
                      [this](int32_t x, int32_t y, int32_t w, int32_t h, int32_t a5, int32_t a6, int32_t a7, int32_t a8,
                             int32_t a9, int32_t a10, int32_t a11) {
                          return Make({"box", {x, y, w, h}, {a5, a6, a7, a8, a9, a10, a11}});
                      });
        MRVN_STAND_IN(world(), D2WIN_CreateButton,
                      [this](int32_t x, int32_t y, int32_t w, int32_t h, void* image, WinButtonHandler* handler,
                             int32_t a7, int32_t a8, int32_t a9, int32_t a10, int32_t a11) {
                          Control c{"button", {x, y, w, h}, {a7, a8, a9, a10, a11}};
                          c.image = world().client().ImageName(image);
                          c.handler = handler;
                          return Make(c);
                      });
        MRVN_STAND_IN(world(), D2WIN_SetTextBoxText,
                      [this](WinControl* box, const char16_t* text) { At(box, "box").text = Ascii(text); });
        MRVN_STAND_IN(world(), D2WIN_SetButtonText,
                      [this](WinControl* button, const char16_t* text) { At(button, "button").text = Ascii(text); });
        MRVN_STAND_IN(world(), D2WIN_SetButtonChecked,
                      [this](WinControl* button, int32_t checked) { At(button, "button").checked = checked; });
        MRVN_STAND_IN(world(), D2WIN_SetControlText,
                      [this](WinControl* control, const char16_t* text, int32_t colour, int32_t, int32_t last) {
                          Control& c = At(control, "box");
                          c.text = Ascii(text);
                          c.colour = colour;
                          // The colour setter's last argument is expected to be 0 on every call.
                          EXPECT_EQ(last, 0);
                      });
        MRVN_STAND_IN(world(), D2WIN_DestroyButton, [this](WinControl* button) { ++At(button, "button").destroyed; });
        MRVN_STAND_IN(world(), D2WIN_DestroyTextBox, [this](WinControl* box) { ++At(box, "box").destroyed; });
        // The answer is derived from the argument, so the create edge's result shows which value
        // it passed on. Given 5, the edge returns 16.
        MRVN_STAND_IN(world(), D2WIN_Ord10098, [](uint32_t value) { return value * 3 + 1; });
        // The destroy edge returns this value whether or not anything was destroyed.
        MRVN_STAND_IN(world(), D2WIN_Off18490, [] { return 0x18490u; });
    }
    void TearDown() override {
        gGameServerControls = {};
        WorldTest::TearDown();
    }

    WinControl* Make(const Control& control) {
        controls_.push_back(control);
        // A handle is 0x10000 plus 0x10 times the count after adding. The first control gets
        // 0x10010 and the second 0x10020, so no handle is ever null.
        return reinterpret_cast<WinControl*>(0x10000 + 0x10 * controls_.size());
    }
    Control& At(WinControl* handle, const char* kind) {
        // This inverts Make: 0x10020 gives index 1. A null or foreign handle gives an out-of-range
        // index (null wraps to a huge one) and fails the check below.
        const size_t index = (reinterpret_cast<uintptr_t>(handle) - 0x10000) / 0x10 - 1;
        if (index >= controls_.size() || controls_[index].kind != kind) {
            ADD_FAILURE() << "not a " << kind << " the host made";
            // A failed lookup still returns a usable reference, so the test goes on and reports
            // the failure instead of touching a bad element.
            static Control none;
            return none;
        }
        return controls_[index];
    }
    // The game-server buttons' checked states, button 1 first.
    std::vector<int32_t> Checked() {
        std::vector<int32_t> checked;
        // This reads through At, so calling it while a button handle is null would add a failure.
        for (WinControl* button : gGameServerControls.buttons) checked.push_back(At(button, "button").checked);
        return checked;
    }

    test::SettingsFolder settings_;
    std::vector<Control> controls_;
};

TEST_F(GameServerScreen, EveryControlIsBuiltWhereAndAsTheScreenShowsIt) {
    EXPECT_EQ(MrvnEdge_CreateGameServerControls(5), 16u) << "what the host call it stands in for answered";
    // One title box, nine server buttons, the loot toggle and the loot title.
    ASSERT_EQ(controls_.size(), 12u);
    const Control& title = At(gGameServerControls.title, "box");
    EXPECT_EQ(title.place, (std::vector<int32_t>{631, 147, 120, 25}));
    EXPECT_EQ(title.trailing, (std::vector<int32_t>{0, 0, 0, 0, 2, 0, 0}));
    EXPECT_EQ(title.text, "Servers");
    for (int n = 1; n <= 9; ++n) {
        SCOPED_TRACE(n);
        const Control& b = At(gGameServerControls.buttons[n - 1], "button");
        // The buttons stack 14 pixels apart starting at y 156, so the ninth sits at 156 + 14 * 8 =
        // 268.
        EXPECT_EQ(b.place, (std::vector<int32_t>{645, 156 + 14 * (n - 1), 120, 14}));
        EXPECT_EQ(b.trailing, (std::vector<int32_t>{0, 0, 2, 0, 0}));
        EXPECT_EQ(b.image, "DATA\\GLOBAL\\UI\\BIGMENU\\gsselectbuttons");
        EXPECT_EQ(b.handler, &MrvnEdge_OnGameServerButton);
        EXPECT_EQ(b.text, "GS" + std::to_string(n));
        EXPECT_EQ(b.checked, 0) << "the default 10 checks none";
    }
    const Control& toggle = At(gGameServerControls.lootToggle, "button");
    EXPECT_EQ(toggle.place, (std::vector<int32_t>{429, 328, 15, 16}));
    EXPECT_EQ(toggle.image, "DATA\\GLOBAL\\UI\\BIGMENU\\joingameclickbox");
    EXPECT_EQ(toggle.handler, &MrvnEdge_OnLootAllocationButton);
    EXPECT_EQ(toggle.checked, 0);
    const Control& lootTitle = At(gGameServerControls.lootTitle, "box");
    EXPECT_EQ(lootTitle.place, (std::vector<int32_t>{369, 331, 300, 12}));
    EXPECT_EQ(lootTitle.text, "Loot");
    EXPECT_EQ(lootTitle.colour, 5);
    EXPECT_EQ(world().client().loadedImages(),
              (std::vector<std::string>{"DATA\\GLOBAL\\UI\\BIGMENU\\gsselectbuttons",
                                        "DATA\\GLOBAL\\UI\\BIGMENU\\joingameclickbox"}))
        << "one image for the nine buttons";
}

TEST_F(GameServerScreen, TheSavedChoicesShowWhenTheScreenIsBuilt) {
    gSettings.bnet.selected_game_server.value = 4;
    gSettings.bnet.loot_alloc.value = 1;
    MrvnEdge_CreateGameServerControls(0);
    // The saved value is 1-based: 4 checks the fourth button, at index 3.
    EXPECT_EQ(Checked(), (std::vector<int32_t>{0, 0, 0, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(At(gGameServerControls.lootToggle, "button").checked, 1);
    // Colour 4 marks loot allocation as on and 5 as off, as the toggle test below confirms.
    EXPECT_EQ(At(gGameServerControls.lootTitle, "box").colour, 4);
}

TEST_F(GameServerScreen, ClicksSaveTheChoicesAndTheRequestCarriesThem) {
    gSettings.bnet.selected_game_server.value = 4;
    MrvnEdge_CreateGameServerControls(0);
    // Clicking the fifth button (index 4) moves the check away from the fourth and saves 5, both
    // in the settings and in the settings file.
    EXPECT_EQ(OnGameServerButton(gGameServerControls.buttons[4]), 1u);
    EXPECT_EQ(Checked(), (std::vector<int32_t>{0, 0, 0, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(gSettings.bnet.selected_game_server.value, 5);
    EXPECT_EQ(test::SettingsFolder::Value("Morvane.json", "/classic_game_settings/bnet", "selected_game_server"), 5);

    // A control that is none of the nine changes nothing.
    EXPECT_EQ(OnGameServerButton(gGameServerControls.lootToggle), 1u);
    // A null control is also ignored.
    EXPECT_EQ(OnGameServerButton(nullptr), 1u);
    EXPECT_EQ(Checked(), (std::vector<int32_t>{0, 0, 0, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(gSettings.bnet.selected_game_server.value, 5);

    // Starting from 0, each click flips the saved value, the file's value, the toggle's checked
    // state and the title colour together.
    for (int32_t expected : {1, 0, 1}) {
        EXPECT_EQ(OnLootAllocationButton(gGameServerControls.lootToggle), 1u);
        EXPECT_EQ(gSettings.bnet.loot_alloc.value, expected);
        EXPECT_EQ(test::SettingsFolder::Value("Morvane.json", "/classic_game_settings/bnet", "loot_alloc"), expected);
        EXPECT_EQ(At(gGameServerControls.lootToggle, "button").checked, expected);
        EXPECT_EQ(At(gGameServerControls.lootTitle, "box").colour, expected ? 4 : 5);
    }
    // The loot handler given a server button leaves the value alone.
    EXPECT_EQ(OnLootAllocationButton(gGameServerControls.buttons[0]), 1u);
    EXPECT_EQ(gSettings.bnet.loot_alloc.value, 1) << "not the toggle";

    std::vector<uint8_t> sent;
    MRVN_STAND_IN(world(), FOG_SendRealmRequest, [&](uint32_t, void*, const uint8_t* bytes, uint32_t length) {
        sent.assign(bytes, bytes + length);
        return 1;
    });
    const CreateGameFields dialog{0x0102, 1, {0, 0, 0}, 99, 99, "Game", "", ""};
    SendCreateGameRequest(dialog);
    ASSERT_GE(sent.size(), 12u);
    // The request carries the saved server at byte 10 and the loot choice at byte 11.
    EXPECT_EQ(sent[10], 5);
    EXPECT_EQ(sent[11], 1);
}

// A click whose handling throws (here the host's checked-state routine) stops
// at the edge the button was handed: the host gets 1 (handled), and each
// handler's name is logged once however often it fails.
TEST_F(GameServerScreen, AClickThatThrowsCountsAsHandledAndIsLoggedOnce) {
    MrvnEdge_CreateGameServerControls(0);
    int thrown = 0;
    MRVN_STAND_IN(world(), D2WIN_SetButtonChecked, [&thrown](WinControl*, int32_t) {
        ++thrown;
        throw std::runtime_error("the routine failed");
    });
    WinControl* server = gGameServerControls.buttons[2];
    WinControl* loot = gGameServerControls.lootToggle;
    test::LogCapture capture;
    for (int call = 1; call <= 2; ++call) {
        SCOPED_TRACE(call);
        // As D2Win calls them: the handler each button was handed, with the button.
        EXPECT_EQ(At(server, "button").handler(server), 1u);
        EXPECT_EQ(At(loot, "button").handler(loot), 1u);
        // On each round both handlers reached the throwing routine, and each still answered 1.
        EXPECT_EQ(thrown, 2 * call) << "both handlers reached the routine";
    }
    EXPECT_EQ(capture.Text(),
              "error|OnGameServerButton: the hook failed; the host gets its fallback (later failures are not logged)\n"
              "error|OnLootAllocationButton: the hook failed; the host gets its fallback (later failures are not "
              "logged)\n");
}

TEST_F(GameServerScreen, DestroyPassesEachControlOnceAndClearsItsHandle) {
    // Nothing was built yet, so controls_ is empty and no destroy call is made.
    EXPECT_EQ(MrvnEdge_DestroyGameServerControls(), 0x18490u) << "without a build: nothing destroyed";
    MrvnEdge_CreateGameServerControls(0);
    EXPECT_EQ(MrvnEdge_DestroyGameServerControls(), 0x18490u);
    for (const Control& c : controls_) EXPECT_EQ(c.destroyed, 1) << c.kind << " " << c.text;
    EXPECT_EQ(gGameServerControls.title, nullptr);
    for (WinControl* button : gGameServerControls.buttons) EXPECT_EQ(button, nullptr);
    EXPECT_EQ(gGameServerControls.lootToggle, nullptr);
    EXPECT_EQ(gGameServerControls.lootTitle, nullptr);
    EXPECT_EQ(MrvnEdge_DestroyGameServerControls(), 0x18490u);
    // The handles were cleared, so the second destroy finds nothing to pass on.
    for (const Control& c : controls_) EXPECT_EQ(c.destroyed, 1) << "a second destroy does nothing";
    // Clicks after the screen is gone change nothing.
    EXPECT_EQ(OnLootAllocationButton(nullptr), 1u);
    // With the handles gone no click reaches the toggle, so loot stays at its starting value of 0.
    EXPECT_EQ(gSettings.bnet.loot_alloc.value, 0);
}

TEST_F(GameServerScreen, AControlTheHostDidNotMakeIsLeftAlone) {
    // The host answers no control for the fourth button and the loot title.
    int made = 0;
    MRVN_STAND_IN(world(), D2WIN_CreateButton,
                  [&](int32_t, int32_t, int32_t, int32_t, void*, WinButtonHandler*, int32_t, int32_t, int32_t, int32_t,
                      int32_t) { return ++made == 4 ? nullptr : Make({"button"}); });
    MRVN_STAND_IN(world(), D2WIN_CreateTextBox,
                  [&](int32_t, int32_t y, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                      int32_t) { return y == 331 ? nullptr : Make({"box"}); });
    // The saved choice points at the very button that is missing, so checking it has to be
    // skipped.
    gSettings.bnet.selected_game_server.value = 4;
    MrvnEdge_CreateGameServerControls(0);
    EXPECT_EQ(gGameServerControls.buttons[3], nullptr);
    EXPECT_EQ(gGameServerControls.lootTitle, nullptr);
    // The toggle still flips the value even without a title to recolour.
    EXPECT_EQ(OnLootAllocationButton(gGameServerControls.lootToggle), 1u);
    EXPECT_EQ(gSettings.bnet.loot_alloc.value, 1);
    MrvnEdge_DestroyGameServerControls();
    // Every control that was made is destroyed exactly once. The null ones are never passed, since
    // At would flag them.
    for (const Control& c : controls_) EXPECT_EQ(c.destroyed, 1);
}

}   // namespace
}   // namespace mrvn::testing
