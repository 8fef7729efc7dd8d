#include "morvane/client/WindowProc.h"

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HookEdge.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/client/BuffTimers.h"
#include "morvane/client/HotkeyCommands.h"
#include "morvane/client/SettingsPush.h"
#include "morvane/client/TradingNpc.h"
#include "morvane/core/Settings.h"
#include "morvane/core/SettingsFile.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/shared/ClientState.h"
#include "morvane/shared/CustomMessages.h"
#include "morvane/shared/GameHelpers.h"
#include "platform/Platform.h"

namespace mrvn {

uintptr_t gOriginalWndProc = 0;
int32_t gBuySellButtonHover = 0;
int32_t gBuySellButtonPressed = 0;
int32_t gEquipLockButtonHover = 0;
int32_t gEquipLockButtonPressed = 0;
int32_t gHoveredBuffIcon = -1;

namespace {

constexpr uint32_t kWmLButtonDown = 0x201;
constexpr uint32_t kWmLButtonUp = 0x202;
constexpr uint32_t kWmMouseWheel = 0x20A;
constexpr uintptr_t kMkShift = 0x4;
constexpr uintptr_t kMkControl = 0x8;

constexpr int32_t kUiGameView = 0;
constexpr int32_t kUiInventory = 1;
constexpr int32_t kUiTrade = 12;
constexpr int32_t kUiStash = 25;
constexpr int32_t kUiCube = 26;

constexpr int64_t kStashPages = 10;
constexpr int64_t kTabWidth = 29;
constexpr int32_t kButtonSound = 1;
constexpr uint32_t kTomeCodes[] = {ItemCode("tbk "), ItemCode("ibk ")};

constexpr int64_t kBuffIconLeft = 116;
constexpr int64_t kBuffIconWidth = 24;
constexpr int64_t kBuffIconTop = -76;      // from the screen's height
constexpr int64_t kBuffIconBottom = -52;   // included

// The second argument of the host's grid-layout look-up, as the mod passes it
// everywhere (its meaning is not confirmed against the host).
constexpr int32_t kGridLayoutFlag = 1;

// A mouse area: x from the panel's left offset, y from the screen's bottom;
// both edges belong to it.
struct PanelArea {
    int64_t left, right, top, bottom;
};
constexpr PanelArea kTabStrip{14, 304, -516, -494};
constexpr PanelArea kBuySellButton{220, 252, -96, -64};
constexpr PanelArea kEquipLockButton{590, 622, -53, -21};

// What one message sees of the host. Positions are 64-bit so that no value
// the host holds makes the sums overflow.
struct Scene {
    int64_t x = 0, y = 0;
    bool gameInfoEmpty = true;
    bool inventory = false, trade = false, stash = false, cube = false;
    int16_t wheel = 0;
    uint32_t npcId = 0;
    Unit* npc = nullptr;
    bool overTabs = false;
    int64_t tab = -1;
    // The grid cell under the mouse; page -1 for none.
    int32_t page = -1, column = -1, row = -1;
};

// The item grids in the order they are tried: the host's layout record, the
// page a stack request names, the screen that must be open (none: any item
// screen will do).
struct GridRow {
    int32_t layout;
    uint8_t page;
    bool Scene::*open;
};
constexpr GridRow kGrids[] = {
    {0, 0, nullptr},          // inventory
    {12, 4, &Scene::stash},   // stash
    {9, 3, &Scene::cube},     // cube
};

bool Inside(const PanelArea& area, const Scene& scene, int64_t panelX, int64_t bottom) {
    return scene.x >= panelX + area.left && scene.x <= panelX + area.right && scene.y >= bottom + area.top &&
           scene.y <= bottom + area.bottom;
}

bool UiOpen(int32_t state) { return MrvnOut_D2CLIENT_GetUiState(state) != 0; }

bool GameInfoTextEmpty() {
    const GameInfo* info = MRVN_HOST_VARIABLE(D2LAUNCH_GameInfo);
    return info == nullptr || info->text == 0;
}

// The cell of the grid under the mouse. The grid's right and bottom edges are
// computed from its counts (the host's own are not used); a point on them
// would be one column or row past the grid, so it is in none, as is every
// point of a grid whose cells have no width or height.
bool FindCell(const GridRow& grid, Scene* scene) {
    GridLayout layout{};
    D2COMMON_Ord10760(grid.layout, kGridLayoutFlag, &layout);
    const int64_t width = layout.cellWidth, height = layout.cellHeight;
    if (width == 0 || height == 0 || scene->x < layout.left || scene->y < layout.top) return false;
    const int64_t column = (scene->x - layout.left) / width;
    const int64_t row = (scene->y - layout.top) / height;
    if (column >= layout.columns || row >= layout.rows) return false;
    scene->page = grid.page;
    scene->column = static_cast<int32_t>(column);
    scene->row = static_cast<int32_t>(row);
    return true;
}

Scene Prepare(uintptr_t wParam) {
    Scene scene;
    scene.gameInfoEmpty = GameInfoTextEmpty();
    scene.x = MRVN_HOST_VARIABLE(D2CLIENT_MouseX);
    scene.y = MRVN_HOST_VARIABLE(D2CLIENT_MouseY);
    scene.inventory = UiOpen(kUiInventory);
    scene.stash = UiOpen(kUiStash);
    scene.cube = UiOpen(kUiCube);
    scene.trade = UiOpen(kUiTrade);
    scene.wheel = static_cast<int16_t>(static_cast<uint16_t>(wParam >> 16));
    scene.npc = FindTradingNpc(&scene.npcId);
    const bool mapGambler = IsMapGambler(scene.npc);

    const int64_t panelX = MRVN_HOST_VARIABLE(D2CLIENT_PanelOffsetX);
    const int64_t screenHeight = MRVN_HOST_VARIABLE(D2CLIENT_ScreenHeight);
    const int64_t bottom = MRVN_HOST_VARIABLE(D2CLIENT_PanelOffsetY) + screenHeight;
    const bool itemScreen = scene.inventory || scene.stash || scene.cube || scene.trade;

    scene.overTabs = scene.stash && Inside(kTabStrip, scene, panelX, bottom);
    if (scene.overTabs) scene.tab = (scene.x - panelX - kTabStrip.left) / kTabWidth;
    gBuySellButtonHover = scene.trade && MRVN_HOST_VARIABLE(D2CLIENT_Off1197A8) != 0 && !mapGambler &&
                          Inside(kBuySellButton, scene, panelX, bottom);
    gEquipLockButtonHover = itemScreen && Inside(kEquipLockButton, scene, panelX, bottom);
    gHoveredBuffIcon = BuffIconAt(static_cast<int32_t>(scene.x), static_cast<int32_t>(scene.y),
                                  static_cast<int32_t>(screenHeight), BuffTimerCount());
    if (itemScreen)
        for (const GridRow& grid : kGrids)
            if ((grid.open == nullptr || scene.*grid.open) && FindCell(grid, &scene)) break;
    return scene;
}

void Send(const void* message, uint32_t size) { MrvnOut_D2CLIENT_SendPacket(message, size); }

void PlayMenuSound(int32_t sound) { MrvnOut_D2CLIENT_PlaySound(static_cast<uint32_t>(sound), 0, 0, 0, 0); }

void SendStashTabRequest(int64_t page) {
    StashTabRequest request{};
    request.id = kStashTabRequestId;
    request.page = static_cast<uint8_t>(page + 1);
    Send(&request, sizeof request);
}

bool IsTome(Unit* item) {
    const uint32_t code = ItemCodeOf(item);
    for (uint32_t tome : kTomeCodes)
        if (code == tome) return true;
    return false;
}

// A Ctrl-click in a grid: true when a stack request went out.
bool SplitOrMergeStack(const Scene& scene, uintptr_t wParam) {
    const bool shift = (wParam & kMkShift) != 0;
    Unit* item = D2CLIENT_GetHoveredItem();
    uint8_t convert;
    if (item != nullptr) {
        if (IsTome(item)) return false;
        const bool single = IsStackableSingleItem(item);
        const bool stack = IsItemStack(item);
        const int32_t quantity = D2COMMON_GetUnitStat(item, kStatQuantity, 0);
        if (!single && !(stack && shift) && !(quantity >= 2 && IsNormalQuantityItem(item))) return false;
        convert = shift && (stack || single) ? 1 : 0;
    } else {
        item = MRVN_HOST_VARIABLE(D2CLIENT_Off11BC38);
        if (item == nullptr || IsTome(item) || !shift || !(IsItemStack(item) || IsStackableSingleItem(item)))
            return false;
        convert = 1;
    }
    SplitStackRequest request{};
    request.id = kSplitStackRequestId;
    request.itemId = static_cast<uint32_t>(item->unitId);
    request.x = static_cast<uint16_t>(scene.column);
    request.y = static_cast<uint16_t>(scene.row);
    request.page = static_cast<uint8_t>(scene.page);
    request.convert = convert;
    Send(&request, sizeof request);
    if (ItemRecord* record = ItemRecordOf(item)) PlayMenuSound(record->sound);
    return true;
}

// Each answers whether the message is consumed.
bool OnLeftDown(const Scene& scene, uintptr_t wParam) {
    if (scene.overTabs) {
        // The page changes when the server's answer comes, not here.
        if (scene.gameInfoEmpty || scene.tab >= kStashPages || scene.tab == gCurrentStashPage) return false;
        SendStashTabRequest(scene.tab);
        return true;
    }
    if (gBuySellButtonHover) {
        gBuySellButtonPressed = 1;
        PlayMenuSound(kButtonSound);
        return false;
    }
    if (gEquipLockButtonHover) {
        gEquipLockButtonPressed = 1;
        PlayMenuSound(kButtonSound);
        return false;
    }
    if (scene.page < 0 || (wParam & kMkControl) == 0) return false;
    return SplitOrMergeStack(scene, wParam);
}

bool OnLeftUp(const Scene& scene) {
    const uint64_t now = plat::TickCount64();
    bool consumed = false;
    if (now >= gBuySellNextClick && gBuySellButtonHover && gBuySellButtonPressed == 1) {
        if (scene.npc != nullptr) MrvnOut_D2CLIENT_Off460A0(scene.npc);
        NpcInteractRequest request{};
        request.id = kNpcInteractRequestId;
        request.npcId = scene.npcId;
        Send(&request, sizeof request);
        gBuySellNextClick = now + kStoreRefreshInterval;
        consumed = true;
    } else if (gEquipLockButtonHover && gEquipLockButtonPressed == 1) {
        BoolSetting& lock = gSettings.mod.equipment_lock;
        lock.value = lock.value != 0 ? 0 : 1;
        SendPlayerOption(kPlayerOptionEquipmentLock, lock.value);
        SaveSettings();
    }
    // A release anywhere ends the press.
    gBuySellButtonPressed = 0;
    gEquipLockButtonPressed = 0;
    return consumed;
}

bool OnWheel(const Scene& scene) {
    if (!scene.stash || scene.gameInfoEmpty) return false;
    if (scene.wheel == 0) return true;
    const int64_t wanted = static_cast<int64_t>(gCurrentStashPage) + (scene.wheel > 0 ? 1 : -1);
    if (wanted >= 0 && wanted < kStashPages) SendStashTabRequest(wanted);
    return true;
}

bool Handle(uint32_t message, uintptr_t wParam) {
    if (!UiOpen(kUiGameView)) return false;
    const Scene scene = Prepare(wParam);
    switch (message) {
        case kWmLButtonDown: return OnLeftDown(scene, wParam);
        case kWmLButtonUp: return OnLeftUp(scene);
        case kWmMouseWheel: return OnWheel(scene);
        default: return false;
    }
}

}   // namespace

int32_t BuffIconAt(int32_t x, int32_t y, int32_t screenHeight, int32_t count) {
    const int64_t right = kBuffIconLeft + kBuffIconWidth * count;   // excluded
    if (x < kBuffIconLeft || x >= right) return -1;
    if (y < int64_t{screenHeight} + kBuffIconTop || y > int64_t{screenHeight} + kBuffIconBottom) return -1;
    return static_cast<int32_t>((x - kBuffIconLeft) / kBuffIconWidth);
}

int32_t MRVN_STDCALL ModWindowProc(void* window, uint32_t message, uint32_t wParam, int32_t lParam) {
    bool consumed = false;
    // The mod's part failed: the host still gets the message.
    edge::GuardedStep("ModWindowProc: the mod's part", [&] { consumed = Handle(message, wParam); });
    if (consumed) return 0;
    return plat::CallWindowProcedure(gOriginalWndProc, window, message, wParam, lParam);
}

}   // namespace mrvn
