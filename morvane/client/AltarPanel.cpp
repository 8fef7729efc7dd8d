// The blood altar's window and panel; see AltarPanel.h.
#include "morvane/client/AltarPanel.h"

#include <cstring>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/ClientRecords.h"
#include "morvane/binding/records/Unit.h"
#include "morvane/client/ClientUnits.h"
#include "morvane/client/KeyDispatch.h"
#include "morvane/client/PanelImages.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/shared/GameHelpers.h"
#include "platform/Platform.h"

namespace mrvn {

// Holds the string base of the open altar's texts, or kAltarClosed. The title is read at this id,
// the subtitle at +1 and the seven column headings at +2 to +8. SkipWhileAltarOpenA and
// SkipWhileAltarOpenB test it too.
int32_t gSelectedAltar = kAltarClosed;
// The value kAltarUiState had before the first opening. CloseAltarWindow closes that UI only when
// this was 0; otherwise it leaves it open.
int32_t gAltarPrevUi10 = 0;

namespace {

// The second argument of D2CLIENT_SetUiState.
constexpr int32_t kUiOpen = 0, kUiClose = 1;
constexpr int32_t kInteractionHandlerGroup = 7;

// The window's box and border, from the screen's centre.
constexpr int32_t kBoxHalfWidth = 521, kBoxTop = 15, kBoxBottom = 481;
// The border sits one pixel inside the filled box on every side (520 against 521, 16 against 15,
// 480 against 481), so the box shows as a thin margin around the frame.
constexpr int32_t kBorderHalfWidth = 520, kBorderTop = 16, kBorderBottom = 480;
constexpr int32_t kBoxDrawMode = 1;
constexpr int32_t kTitleY = 36, kSubtitleY = 52, kSubtitleShift = -32;
// Column i starts at left + 8 + 150 * i. With seven columns the last starts at left + 908, inside
// the 1040-pixel border.
constexpr int32_t kColumns = 7, kColumnIndent = 8, kColumnStep = 150, kColumnY = 68;
constexpr int32_t kWindowFont = 0, kFontAfter = 1;

// The panel's two fixed lines.
constexpr int32_t kPanelFont = 1, kPanelTextColour = 4;
constexpr const char16_t* kPanelLine1 = u"Place a corrupted amulet";
constexpr const char16_t* kPanelLine2 = u"into the blood altar";
constexpr int32_t kPanelLine1X = 70, kPanelLine1Y = 48, kPanelLine2X = 86, kPanelLine2Y = 64;

// What the altar takes: an identified amulet (item type 12, or the mod's 201)
// with stat 360 and without stats 206 and 486.
constexpr uint32_t kIdentifiedItemFlag = 0x10;
// An item whose type matches any entry passes the type test.
constexpr int32_t kAltarItemTypes[] = {12, 201};
// A non-zero value of any of these stats makes the altar refuse the item.
constexpr int32_t kAltarStatsRefused[] = {206, kStatRecipeInputB};
constexpr const char* kNoSourceFile = "";

// Stands in for a missing localized string, so the width and draw calls never get null.
constexpr char16_t kNoText[] = u"";

// The title's text, looked up once per opening (null: not yet).
const char16_t* gAltarTitle = nullptr;
// The palette index of RGB (3, 3, 3), asked once (-1: not yet).
int32_t gAltarBoxColour = -1;

const char16_t* TextOrEmpty(const char16_t* text) { return text != nullptr ? text : kNoText; }

// The interaction's object id: the host keeps it at an address that is not 4-byte aligned.
uint32_t InteractionObjectId() {
    uint32_t id;
    // The host variable holds the address of the id. memcpy reads it byte-wise, so the misaligned
    // address is never loaded as a dword.
    std::memcpy(&id, reinterpret_cast<const void*>(*D2CLIENT_Off113AC6()), sizeof id);
    return id;
}
void SetInteractionObjectId(uint32_t id) {
    std::memcpy(reinterpret_cast<void*>(*D2CLIENT_Off113AC6()), &id, sizeof id);
}

bool InteractionEnded() {
    // OpenAltarWindow writes the opposite values (1, 1, 0), so the interaction counts as ended
    // once either flag drops to 0 or the third becomes non-zero.
    return MRVN_HOST_VARIABLE(D2CLIENT_Off11C2FC) == 0 || MRVN_HOST_VARIABLE(D2CLIENT_Off113ABA) == 0 ||
           MRVN_HOST_VARIABLE(D2CLIENT_Off113A7C) != 0;
}

int32_t BoxColour() {
    // Asked on first use and cached. ResetAltarPanelForTests puts -1 back.
    if (gAltarBoxColour < 0) gAltarBoxColour = D2WIN_MixRgb(3, 3, 3);
    return gAltarBoxColour;
}

void OpenAltarWindow(const Unit& altar, int32_t stringBase) {
    // DrawAltarPanel draws only when this id is non-zero and the stored class is
    // kAltarObjectClass, so both are written here.
    SetInteractionObjectId(static_cast<uint32_t>(altar.unitId));
    MRVN_HOST_VARIABLE(D2CLIENT_Off113AF4) = altar.classId;
    MRVN_HOST_VARIABLE(D2CLIENT_Off11C2FC) = 1;
    MRVN_HOST_VARIABLE(D2CLIENT_Off113ABA) = 1;
    MRVN_HOST_VARIABLE(D2CLIENT_Off113A7C) = 0;
    MRVN_HOST_VARIABLE(D2CLIENT_MouseActionState) = 0;
    int32_t& handlersInstalled = MRVN_HOST_VARIABLE(D2CLIENT_Off123448);
    // Installed at most once. The flag stays set, so later openings skip the install and the tick
    // stamp.
    if (handlersInstalled == 0) {
        handlersInstalled = 1;
        MRVN_HOST_VARIABLE(D2CLIENT_Off113AEC) = plat::TickCount();
        void* window = HostCall<void * MRVN_STDCALL()>(D2GFX_GetWindowHandle)();
        MrvnOut_D2CLIENT_InstallMessageHandlers(kInteractionHandlerGroup, window,
                                                static_cast<uint32_t>(BoundAddress(acc::D2CLIENT_OffE1388)));
    }
    // An altar used again while its window is open keeps the state UI 10 had
    // before the first opening; otherwise closing would leave UI 10 open.
    if (gSelectedAltar == kAltarClosed)
        gAltarPrevUi10 = static_cast<int32_t>(MrvnOut_D2CLIENT_GetUiState(kAltarUiState));
    // A different altar drops the cached title so it is looked up again. Reusing the same altar
    // keeps it.
    if (gSelectedAltar != stringBase) gAltarTitle = nullptr;
    gSelectedAltar = stringBase;
    // The UI state is opened last, after the previous state has been saved.
    D2CLIENT_SetUiState(kAltarUiState, kUiOpen, 0);
}

void CloseAltarWindow() {
    gSelectedAltar = kAltarClosed;
    gAltarTitle = nullptr;
    D2CLIENT_SetUiState(kAltarUiState, gAltarPrevUi10 == 0 ? kUiClose : kUiOpen, 0);
}

// x of a text centred between the border's edges.
int32_t CentredX(int32_t left, int32_t right, const char16_t* text) {
    // Example: left 120, right 1160 and a text 200 wide give 120 + (1040 - 200) / 2 = 540.
    return left + (right - left - D2WIN_GetTextWidth(text)) / 2;
}

void DrawAltarWindow() {
    // Example: a screen 1280 wide gives a centre of 640, a border from 120 to 1160 and a box from
    // 119 to 1161.
    const int32_t centre = MRVN_HOST_VARIABLE(D2CLIENT_ScreenWidth) / 2;
    const int32_t left = centre - kBorderHalfWidth, right = centre + kBorderHalfWidth;
    D2GFX_DrawRectangle(centre - kBoxHalfWidth, kBoxTop, centre + kBoxHalfWidth, kBoxBottom, BoxColour(), kBoxDrawMode);
    BorderRect border{};
    border.left = left;
    border.top = kBorderTop;
    border.right = right;
    border.bottom = kBorderBottom;
    MrvnOut_D2CLIENT_DrawFrameBorder(&border);

    D2WIN_SetTextFont(kWindowFont);
    // Only the title is cached; the subtitle and columns are looked up on every frame.
    if (gAltarTitle == nullptr) gAltarTitle = TextOrEmpty(GetLocalizedStringById(gSelectedAltar));
    D2WIN_DrawText(gAltarTitle, CentredX(left, right, gAltarTitle), kTitleY, 0, 0);
    const char16_t* subtitle = TextOrEmpty(GetLocalizedStringById(gSelectedAltar + 1));
    // The subtitle is drawn 32 pixels left of its centred position.
    D2WIN_DrawText(subtitle, kSubtitleShift + CentredX(left, right, subtitle), kSubtitleY, 0, 0);
    for (int32_t i = 0; i < kColumns; ++i) {
        const char16_t* column = TextOrEmpty(GetLocalizedStringById(gSelectedAltar + 2 + i));
        int32_t width = 0, fontFile = 0;
        // The returned value serves as the line height, so each column is drawn at y = 68 +
        // height.
        const int32_t height = D2WIN_GetTextSize(column, &width, &fontFile);
        D2WIN_DrawText(column, left + kColumnIndent + kColumnStep * i, kColumnY + height, 0, 1);
    }
    // Font 1 is set whatever font was active before, unlike DrawPanelImage, which restores the
    // previous one.
    D2WIN_SetTextFont(kFontAfter);
}

// The hovered unit is an altar's panel: the host shows the object panel for
// it and the altar object (looked up by the hovered id) has the panel's class.
// The panel's image goes in for a hovered type of 1 or 2; a click is the
// panel's only with the hovered type 1 (`clickTypeOnly`), else the host's.
bool AltarPanelHovered(bool clickTypeOnly) {
    // While this host variable is non-zero, nothing counts as hovering the panel.
    if (MRVN_HOST_VARIABLE(D2CLIENT_Off10B210) != 0) return false;
    const int32_t type = MRVN_HOST_VARIABLE(D2CLIENT_HoveredUnitType);
    // With clickTypeOnly true only type 1 passes. With false, types 1 and 2 pass.
    if (type != kUnitMonster && (clickTypeOnly || type != kUnitObject)) return false;
    // The hovered id is looked up as an object even when the hovered type is 1.
    const Unit* object = FindClientUnit(kUnitObject, MRVN_HOST_VARIABLE(D2CLIENT_HoveredUnitId));
    return object != nullptr && object->classId == kAltarPanelObjectClass;
}

bool InAltarSlot(int32_t x, int32_t y) {
    return x >= kAltarSlotLeft && x <= kAltarSlotRight && y >= kAltarSlotTop && y <= kAltarSlotBottom;
}

bool AltarTakes(Unit* item) {
    // The checks run in order: an item record, the identified flag, the type, the required stat,
    // then the refused stats.
    if (ItemRecordOf(item) == nullptr) return false;
    if (D2COMMON_CheckItemFlag(item, kIdentifiedItemFlag, 0, kNoSourceFile) == 0) return false;
    const int32_t itemType = D2COMMON_GetItemType(item);
    bool typeTaken = false;
    for (int32_t taken : kAltarItemTypes) typeTaken = typeTaken || itemType == taken;
    if (!typeTaken) return false;
    // The item needs a non-zero kStatAlreadyGiven.
    if (D2COMMON_GetUnitStat(item, kStatAlreadyGiven, 0) == 0) return false;
    for (int32_t stat : kAltarStatsRefused)
        if (D2COMMON_GetUnitStat(item, stat, 0) != 0) return false;
    return true;
}

void ClickAltarPanel(GameMessage* record) {
    // Without a player unit the message is returned unmarked.
    if (D2CLIENT_GetPlayerUnit() == nullptr) return;
    const int32_t x = record->mouseX, y = record->mouseY;
    // The message is marked handled and dispatch stops before the debounce, so a click dropped by
    // the debounce is swallowed as well.
    record->handled = 1;
    record->result = 0;
    STORM_StopMessageDispatch(record);

    uint32_t& lastClick = MRVN_HOST_VARIABLE(D2CLIENT_LastUnitClickTime);
    const uint32_t now = plat::TickCount();
    // Example: a last click at 0xFFFFFFF0 and now at 0x10 give a difference of 0x20.
    if (now - lastClick < kAltarClickDebounce) return;   // unsigned: the counter's wrap does not matter
    lastClick = now;

    // A non-zero answer from this host routine ends the click here.
    if (MrvnOut_D2CLIENT_Off9BE70(record) != 0) return;
    D2CLIENT_Off9F7B0(x, y);
    Unit* item = D2CLIENT_GetHoveredItem();
    // The slot bounds are inclusive. The item must be hovered, inside the slot and accepted by
    // AltarTakes.
    if (item == nullptr || !InAltarSlot(x, y) || !AltarTakes(item)) return;
    MrvnOut_D2CLIENT_Off9F950(item);
}

uint32_t OpenOnInteract(const ObjectInteractionMessage* message) {
    const Unit* altar =
        message != nullptr && message->unitType == kUnitObject ? FindClientUnit(kUnitObject, message->unitId) : nullptr;
    // Non-object units and other classes go to the host routine unchanged. For the altar the host
    // routine is skipped and 0 returned.
    if (altar == nullptr || altar->classId != kAltarObjectClass) return MrvnOut_D2CLIENT_Off7DE50(message);
    OpenAltarWindow(*altar, message->stringBase);
    return 0;
}

uint32_t DrawPanelImage() {
    // Without the image the host's panel is drawn as it is.
    void* image = AltarPanelHovered(false) ? GetPanelImage(PanelImage::AltarPanel) : nullptr;
    if (image == nullptr) return D2CLIENT_Off9F460();
    // The host's image pointer is swapped only for the one draw call and then restored, so the
    // host's own image stays in place for other panels.
    void*& panelImage = MRVN_HOST_VARIABLE(D2CLIENT_Off11BC10);
    void* const hostImage = panelImage;
    panelImage = image;
    const uint32_t result = D2CLIENT_Off9F460();
    panelImage = hostImage;
    // The font that was active before is restored after the two fixed lines.
    const int32_t previousFont = D2WIN_SetTextFont(kPanelFont);
    D2WIN_DrawText(kPanelLine1, kPanelLine1X, kPanelLine1Y, kPanelTextColour, 0);
    D2WIN_DrawText(kPanelLine2, kPanelLine2X, kPanelLine2Y, kPanelTextColour, 0);
    D2WIN_SetTextFont(previousFont);
    return result;
}

}   // namespace

void DrawAltarPanel() noexcept {
    if (InteractionEnded()) {
        // Closing runs only when an altar is open, so the saved UI state is applied once.
        if (gSelectedAltar != kAltarClosed) CloseAltarWindow();
        return;
    }
    if (gSelectedAltar == kAltarClosed || InteractionObjectId() == 0 ||
        MRVN_HOST_VARIABLE(D2CLIENT_Off113AF4) != kAltarObjectClass)
        return;
    DrawAltarWindow();
}

// Puts all four globals back to their starting values.
void ResetAltarPanelForTests() noexcept {
    gSelectedAltar = kAltarClosed;
    gAltarPrevUi10 = 0;
    gAltarTitle = nullptr;
    gAltarBoxColour = -1;
}

}   // namespace mrvn

// The stdcall entries below forward to the functions in the unnamed namespace.
uint32_t MRVN_STDCALL OpenAltarPanelOnInteract(const mrvn::ObjectInteractionMessage* message) {
    return mrvn::OpenOnInteract(message);
}

uint32_t MRVN_STDCALL mrvn::DrawAltarPanelImage() { return mrvn::DrawPanelImage(); }

void MRVN_STDCALL mrvn::HandleAltarPanelClick(mrvn::GameMessage* record) {
    // clickTypeOnly is true here, so only a hovered type 1 routes the click to the altar panel.
    if (mrvn::AltarPanelHovered(true)) {
        mrvn::ClickAltarPanel(record);
    } else {
        D2CLIENT_OffA0320(record);
    }
}

uint32_t MRVN_STDCALL mrvn::SkipWhileAltarOpenA() {
    // While an altar is open, the host routine is skipped and 0 is returned.
    return mrvn::gSelectedAltar == mrvn::kAltarClosed ? D2CLIENT_Off37740() : 0;
}

uint32_t MRVN_STDCALL mrvn::SkipWhileAltarOpenB() {
    return mrvn::gSelectedAltar == mrvn::kAltarClosed ? D2CLIENT_Off62680() : 0;
}
