/*
 * Builds, updates and tears down the create-game screen's nine game-server buttons and their
 * title, and the loot-allocation toggle and its title, all held in gGameServerControls.
 * CreateGameServerControls builds them before the host call it stands in for.
 * DestroyGameServerControls destroys and nulls each handle before its own host call. The two click
 * handlers compare the clicked control with the stored handles, write the matching setting, save
 * the settings file and reset the checked states. The selected server and the loot flag live in
 * gSettings.bnet, and building the screen reads them back.
 */
#include "morvane/client/GameServerControls.h"

#include <cstdio>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/Settings.h"
#include "morvane/core/SettingsFile.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {

// Zero-initialised, so every handle starts null; the destroy path and ColourLootTitle treat null
// as an absent control.
GameServerControls gGameServerControls = {};

namespace {

constexpr const char* kButtonImage = "DATA\\GLOBAL\\UI\\BIGMENU\\gsselectbuttons";
constexpr const char* kToggleImage = "DATA\\GLOBAL\\UI\\BIGMENU\\joingameclickbox";
constexpr int32_t kLootOnColour = 4;
constexpr int32_t kLootOffColour = 5;

// The host's trailing values of its control builders, the same for every control here.
WinControl* TextBox(int32_t x, int32_t y, int32_t width, int32_t height) {
    return D2WIN_CreateTextBox(x, y, width, height, 0, 0, 0, 0, 2, 0, 0);
}
WinControl* Button(int32_t x, int32_t y, int32_t width, int32_t height, void* image, WinButtonHandler* handler) {
    return D2WIN_CreateButton(x, y, width, height, image, handler, 0, 0, 2, 0, 0);
}

void* LoadImage(const char* path) { return reinterpret_cast<void*>(MrvnOut_D2CLIENT_LoadUiImage(path, 0)); }

void SetChecked(WinControl* button, int32_t checked) {
    if (button != nullptr) D2WIN_SetButtonChecked(button, checked);
}

void ColourLootTitle() {
    WinControl* title = gGameServerControls.lootTitle;
    if (title == nullptr) return;
    // The title's colour shows the toggle's state: colour 4 while loot allocation is on (any
    // non-zero value), 5 while off. The text is set again from the same key each time.
    const int32_t colour = gSettings.bnet.loot_alloc.value != 0 ? kLootOnColour : kLootOffColour;
    D2WIN_SetControlText(title, GetLocalizedStringByKey("LootAllocationTitle"), colour, 0, 0);
}

void BuildControls() {
    GameServerControls& c = gGameServerControls;
    c.title = TextBox(631, 147, 120, 25);
    if (c.title != nullptr) D2WIN_SetTextBoxText(c.title, GetLocalizedStringByKey("GameServerTitle"));
    // One image for the nine buttons, loaded once per building of the screen.
    void* image = LoadImage(kButtonImage);
    // Buttons are numbered 1..9 to match the setting and the "CreateGameGS<n>" keys; each stands
    // 14 pixels below the one before, e.g. n = 3 at y = 156 + 28 = 184.
    for (int32_t n = 1; n <= kGameServerButtons; ++n) {
        WinControl* button = Button(645, 156 + 14 * (n - 1), 120, 14, image, &MrvnEdge_OnGameServerButton);
        c.buttons[n - 1] = button;
        if (button == nullptr) continue;
        char key[16];
        std::snprintf(key, sizeof key, "CreateGameGS%d", n);
        D2WIN_SetButtonText(button, GetLocalizedStringByKey(key));
    }
    const int32_t selected = gSettings.bnet.selected_game_server.value;
    // A stored value outside 1..9, such as kNoGameServer (10), leaves every button unchecked.
    if (selected >= 1 && selected <= kGameServerButtons) SetChecked(c.buttons[selected - 1], 1);

    c.lootToggle = Button(429, 328, 15, 16, LoadImage(kToggleImage), &MrvnEdge_OnLootAllocationButton);
    SetChecked(c.lootToggle, gSettings.bnet.loot_alloc.value);
    c.lootTitle = TextBox(369, 331, 300, 12);
    ColourLootTitle();
}

// The handle is taken by reference and nulled even when already null, so a second destroy of the
// same control does nothing.
void DestroyButton(WinControl*& button) {
    if (button != nullptr) D2WIN_DestroyButton(button);
    button = nullptr;
}
void DestroyTextBox(WinControl*& box) {
    if (box != nullptr) D2WIN_DestroyTextBox(box);
    box = nullptr;
}

}   // namespace
}   // namespace mrvn

using namespace mrvn;

uint32_t MRVN_STDCALL mrvn::CreateGameServerControls(uint32_t value) {
    BuildControls();
    return D2WIN_Ord10098(value);
}

uint32_t MRVN_STDCALL mrvn::DestroyGameServerControls() {
    GameServerControls& c = gGameServerControls;
    for (WinControl*& button : c.buttons) DestroyButton(button);
    DestroyTextBox(c.title);
    DestroyButton(c.lootToggle);
    DestroyTextBox(c.lootTitle);
    return D2WIN_Off18490();
}

uint32_t MRVN_STDCALL mrvn::OnGameServerButton(WinControl* control) {
    GameServerControls& c = gGameServerControls;
    for (int32_t n = 1; n <= kGameServerButtons; ++n) {
        // A null control, or one that matches none of the nine buttons, changes nothing, and the
        // handler still answers 1.
        if (control == nullptr || c.buttons[n - 1] != control) continue;
        gSettings.bnet.selected_game_server.value = n;
        SaveSettings();
        // Checks the clicked button and unchecks the other eight, so at most one stays checked.
        for (int32_t other = 1; other <= kGameServerButtons; ++other)
            SetChecked(c.buttons[other - 1], other == n ? 1 : 0);
        break;
    }
    return 1;
}

uint32_t MRVN_STDCALL mrvn::OnLootAllocationButton(WinControl* control) {
    GameServerControls& c = gGameServerControls;
    if (control == nullptr || control != c.lootToggle) return 1;
    IntSetting& loot = gSettings.bnet.loot_alloc;
    // Any non-zero value counts as on and flips to 0, so after a click the stored value is 0 or 1.
    loot.value = loot.value != 0 ? 0 : 1;
    SaveSettings();
    SetChecked(c.lootToggle, loot.value);
    ColourLootTitle();
    return 1;
}
