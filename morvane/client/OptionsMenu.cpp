// Opening a page of the options menu, from the host's menu key, the hotkey
// and the entries' buttons.
#include "morvane/client/OptionsMenu.h"

#include <spdlog/spdlog.h>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/PatchOwnData.h"
#include "morvane/binding/records/Unit.h"
#include "platform/Platform.h"

namespace mrvn {

int32_t gMenuEscArmed = 0;
MenuItem* gMenuBackEntry = nullptr;
int32_t gAutoMapUsesD2gl = 0;

namespace {

constexpr int kWidePanelsFrom = 35;   // 35..37 exist only with the wide menus and the host's player count
constexpr int kMenuPanel = 9;
constexpr int32_t kDeadMode = 17;

// Closes every open panel the host reports as closable.
void CloseOpenPanels() {
    const bool widePanels = FOG_Ord10227() != 0 && MRVN_HOST_VARIABLE(D2CLIENT_Off119854) != 0;
    PanelRecord* panels = CellTarget<PanelRecord>(D2CLIENT_OffE28F8);
    for (int index = 0; index < kPanelCount; ++index) {
        if (index >= kWidePanelsFrom && !widePanels) continue;
        if (panels[index].state == 0) continue;
        if (MrvnOut_D2CLIENT_OffC1A80(1, static_cast<uint32_t>(index)) != 0)
            MrvnOut_D2CLIENT_OffC21F0(static_cast<uint32_t>(index));
    }
}

// Not confirmed against the host: "the timer has passed" is the tick count at
// or past the host's timer (a signed 32-bit difference, so the counter's wrap
// does not matter); the host's own death steps are not named, so for a dead
// player only the host's flag is set.
void FollowHostMenuState() {
    const uint32_t timer = MRVN_HOST_VARIABLE(D2CLIENT_OffFAD50);
    if (static_cast<int32_t>(plat::TickCount() - timer) < 0) return;
    Unit* player = D2CLIENT_GetPlayerUnit();
    if (player == nullptr) return;
    if (player->type == kUnitPlayer && player->mode == kDeadMode) {
        MRVN_HOST_VARIABLE(D2CLIENT_Off11C3A4) = 1;
    } else if (MRVN_HOST_VARIABLE(D2CLIENT_Off113A68) == 0) {
        CloseOpenPanels();
        if (MrvnOut_D2CLIENT_OffA5440(player) == 0) MRVN_HOST_VARIABLE(D2CLIENT_OffFADA4) = 1;
    }
    const bool menuOpen = CellTarget<PanelRecord>(D2CLIENT_OffE28F8)[kMenuPanel].state != 0;
    int32_t& installed = MRVN_HOST_VARIABLE(D2CLIENT_Off11C2F8);
    const uint32_t table = HostWord(gControlsScreenTables.menu);
    if (menuOpen && installed == 0) {
        MrvnOut_D2CLIENT_InstallMessageHandlers(kMenuHandlerGroup,
                                                HostCall<void * MRVN_STDCALL()>(D2GFX_GetWindowHandle)(), table);
        gMenuEscArmed = 1;
        installed = 1;
    } else if (!menuOpen && installed != 0) {
        MrvnOut_D2CLIENT_RemoveMessageHandlers(kMenuHandlerGroup,
                                               HostCall<void * MRVN_STDCALL()>(D2GFX_GetWindowHandle)(), table);
        installed = 0;
    }
    MRVN_HOST_VARIABLE(D2CLIENT_MouseActionState) = 0;
}

}   // namespace

void MRVN_STDCALL OpenMenuPage0(MenuItem*) { OpenOptionsMenuPage(0, 0); }
void MRVN_STDCALL OpenMenuPage1(MenuItem*) { OpenOptionsMenuPage(0, 1); }
void MRVN_STDCALL OpenMenuPage2(MenuItem*) { OpenOptionsMenuPage(0, 2); }
void MRVN_STDCALL OpenMenuPage3(MenuItem*) { OpenOptionsMenuPage(0, 3); }
void MRVN_STDCALL OpenMenuPage4(MenuItem*) { OpenOptionsMenuPage(0, 4); }
void MRVN_STDCALL OpenMenuPage5(MenuItem*) { OpenOptionsMenuPage(0, 5); }
void MRVN_STDCALL OpenMenuPage6(MenuItem*) { OpenOptionsMenuPage(0, 6); }
void MRVN_STDCALL OpenMenuPage7(MenuItem*) { OpenOptionsMenuPage(0, 7); }
void MRVN_STDCALL OpenMenuPage8(MenuItem*) { OpenOptionsMenuPage(0, 8); }
void MRVN_STDCALL OpenMenuPage9(MenuItem*) { OpenOptionsMenuPage(0, 9); }
void MRVN_STDCALL OpenMenuPage10(MenuItem*) { OpenOptionsMenuPage(0, 10); }

}   // namespace mrvn

using namespace mrvn;

void MRVN_STDCALL OpenOptionsMenuPage(uint32_t closePanels, uint32_t page) {
    if (page > kKeepPageSelectFirst) {
        if (auto* logger = spdlog::default_logger_raw())
            logger->warn("options menu: page {} does not exist; nothing opened", page);
        return;
    }
    if (closePanels != 0) CloseOpenPanels();
    FollowHostMenuState();
    if (page == kKeepPageSelectFirst) {
        MRVN_HOST_VARIABLE(D2CLIENT_OptionsMenuSelection) = 1;
        return;
    }
    const MenuPageView view = OptionsMenuPage(static_cast<int>(page), gMenuPagesWide);
    MRVN_HOST_VARIABLE(D2CLIENT_OptionsMenuEntryCount) = view.page;
    MRVN_HOST_VARIABLE(D2CLIENT_OptionsMenuEntries) = view.entries;
    const int32_t last = view.page->count - 1;
    MRVN_HOST_VARIABLE(D2CLIENT_OptionsMenuSelection) = last;
    gMenuBackEntry = &view.entries[last];
}
