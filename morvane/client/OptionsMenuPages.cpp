// The eleven pages of the options menu as static data, and their set-up and
// release where the host loads and frees its menu.
#include <cstddef>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/client/OptionsMenu.h"
#include "morvane/client/OptionsMenuEntries.h"

namespace mrvn {
namespace {

// ---- entry builders ---------------------------------------------------------------

template <size_t N>
constexpr void CopyKey(char (&to)[N], const char* from) {
    // Copies at most N - 1 characters and stops at the first terminator or at a null `from`.
    // Whatever is left of `to` keeps its old bytes, so the zeroed entry from Entry keeps the key
    // terminated. A longer key is cut to N - 1 characters; a null label leaves the key empty.
    for (size_t i = 0; from != nullptr && from[i] != '\0' && i + 1 < N; ++i) to[i] = from[i];
}

constexpr MenuItem Entry(int32_t kind, const char* label) {
    // Value-initialising zeroes every field: handlers are null, count and value are 0, and the key
    // buffers are all zero. That zero fill is what terminates each key that CopyKey copies.
    MenuItem entry{};
    entry.kind = kind;
    CopyKey(entry.label, label);
    return entry;
}

constexpr MenuItem Title(const char* label) { return Entry(kMenuTitle, label); }

// A button's action sits in the change slot. The enable test and the load handler are optional and
// stay null unless given.
constexpr MenuItem Button(const char* label, MenuEntryHandler* action, MenuEnableTest* enable = nullptr,
                          MenuEntryHandler* load = nullptr) {
    MenuItem entry = Entry(kMenuButton, label);
    entry.change = action;
    entry.enable = enable;
    entry.load = load;
    return entry;
}

// Only the first `count` keys are used; Choice copies just those into the entry's choice labels.
struct ChoiceKeys {
    const char* keys[kMenuChoiceLabels];
    int32_t count;
};
constexpr ChoiceKeys kOffOn{{"SmallOff", "SmallOn"}, 2};
constexpr ChoiceKeys kNoYes{{"SmallNo", "SmallYes"}, 2};

// The entry's count becomes the number of choices, and the menu's Left/Right wrap within it. For
// example, LightQuality has 3 choices, so Right from "High" (2) goes to "Low" (0), and Left from 0
// goes to 2.
constexpr MenuItem Choice(const char* label, ChoiceKeys keys, MenuEntryHandler* change, MenuEntryHandler* load,
                          MenuEnableTest* enable = nullptr) {
    MenuItem entry = Entry(kMenuChoice, label);
    entry.count = keys.count;
    for (int i = 0; i < keys.count; ++i) CopyKey(entry.choices[i], keys.keys[i]);
    entry.change = change;
    entry.load = load;
    entry.enable = enable;
    return entry;
}

// `positions` becomes the entry's count, and stepping clamps the value to 0 .. positions - 1. The
// refresh handler is optional.
constexpr MenuItem Slider(const char* label, int32_t positions, MenuEntryHandler* change, MenuEntryHandler* load,
                          MenuEnableTest* enable = nullptr, MenuEntryHandler* refresh = nullptr) {
    MenuItem entry = Entry(kMenuSlider, label);
    entry.count = positions;
    entry.change = change;
    entry.load = load;
    entry.enable = enable;
    entry.refresh = refresh;
    return entry;
}

// Takes the entry by value and sets only hostFlag to 1. The caller keeps the changed copy.
constexpr MenuItem HostFlagged(MenuItem entry) {
    entry.hostFlag = 1;
    return entry;
}

// A choice of two that the plug-in's readiness enables.
constexpr MenuItem BhChoice(const char* label, ChoiceKeys keys, MenuEntryHandler* change, MenuEntryHandler* load) {
    return Choice(label, keys, change, load, &MrvnEdge_BhReadyTest);
}
constexpr MenuItem D2glChoice(const char* label, ChoiceKeys keys, MenuEntryHandler* change, MenuEntryHandler* load) {
    return Choice(label, keys, change, load, &MrvnEdge_D2glReadyTest);
}

// The two back buttons differ only in their label key; each runs the page-opening handler it is
// given.
constexpr MenuItem Previous(MenuEntryHandler* back) { return Button("Previous", back); }
constexpr MenuItem SubPrevious(MenuEntryHandler* back) { return Button("SPrevious", back); }

// 101 positions give the values 0 through 100; 64 positions give 0 through 63.
constexpr int32_t kPercentPositions = 101;    // 0..100
constexpr int32_t kMenuMusicPositions = 64;   // 0..63

// ---- the pages --------------------------------------------------------------------
// The host's entries whose handlers are not known yet ("3DSound", "EAX",
// "3DBias", "NPCSpeech", "Perspective", "Gamma", "Contrast", "AutoMapFade",
// "AutoMapCenter", "AutoMapParty", "AutoMapPartyNames") stay out of their
// pages until they are, so the host never calls a null handler. Their places
// are marked where they belong.

// Every own handler through its entry row's edge (Bridges.table).
constinit MenuItem gMainEntries[] = {
    Button("Options", &MrvnEdge_OpenMenuPage1),
    Button("Exit", &D2CLIENT_Off65E00),
    Button("ReturnToGame", &D2CLIENT_Off65DF0),
};

// The OpenMenuPageN numbers index kPageEntries: 2 is sound, 3 video, 4 automap and 5 this mod's
// page. "CfgOptions" calls the host's handler directly and does not go through an edge.
constinit MenuItem gOptionsEntries[] = {
    Button("SoundOptions", &MrvnEdge_OpenMenuPage2),   Button("VideoOptions", &MrvnEdge_OpenMenuPage3),
    Button("AutoMapOptions", &MrvnEdge_OpenMenuPage4), Button("CfgOptions", &D2CLIENT_Off65C70),
    Button("MRVNOptions", &MrvnEdge_OpenMenuPage5),    Previous(&MrvnEdge_OpenMenuPage0),
};

// Sound and Music load and change through the host's own handlers, while MenuMusic uses this mod's
// handlers with 64 positions.
constinit MenuItem gSoundEntries[] = {
    Title("SoundOptions"),
    Slider("Sound", kPercentPositions, &D2CLIENT_Off64460, &D2CLIENT_Off64440),
    Slider("Music", kPercentPositions, &D2CLIENT_Off64420, &D2CLIENT_Off64400),
    Slider("MenuMusic", kMenuMusicPositions, &MrvnEdge_ChangeMenuMusic, &MrvnEdge_LoadMenuMusic),
    // here: "3DSound", "EAX", "3DBias", "NPCSpeech" (host handlers not known)
    SubPrevious(&MrvnEdge_OpenMenuPage1),
};

// Both video pages take a copy of these two entries, so each page's entry holds its own value and
// handlers run on that copy.
constexpr MenuItem kLightQuality = Choice("LightQuality", {{"Low", "Medium", "High"}, 3}, &MrvnEdge_ChangeLightQuality,
                                          &MrvnEdge_LoadLightQuality, &MrvnEdge_LightQualityEnabled);
constexpr MenuItem kBlendShadow = Choice("BlendShadow", kOffOn, &D2CLIENT_Off635B0, &D2CLIENT_Off63580);
constinit MenuItem gVideoEntries[] = {
    Title("VideoOptions"),
    kLightQuality,
    kBlendShadow,
    // here: "Perspective", "Gamma", "Contrast" (host handlers not known)
    SubPrevious(&MrvnEdge_OpenMenuPage1),
};
// The wide video page adds ScreenShake and the "D2GL" button. The button's load handler looks up
// the plug-in, its enable test needs the plug-in ready, and it opens page 9.
constinit MenuItem gVideoEntriesWide[] = {
    Title("VideoOptions"),
    kLightQuality,
    kBlendShadow,
    // here: "Perspective", "Gamma", "Contrast" (host handlers not known)
    Choice("ScreenShake", kOffOn, &MrvnEdge_ChangeScreenShakeSwitch, &MrvnEdge_LoadScreenShakeSwitch),
    Button("D2GL", &MrvnEdge_OpenMenuPage9, &MrvnEdge_D2glReadyTest, &MrvnEdge_ResolveD2glForMenu),
    SubPrevious(&MrvnEdge_OpenMenuPage1),
};

// Without wide pages the automap page holds only its title and the back button.
constinit MenuItem gAutoMapEntries[] = {
    Title("AutoMapOptions"),
    // here: "AutoMapFade", "AutoMapCenter", "AutoMapParty", "AutoMapPartyNames" (host handlers not known)
    SubPrevious(&MrvnEdge_OpenMenuPage1),
};
// The two automap choices are marked with hostFlag and each has its own enable test.
constinit MenuItem gAutoMapEntriesWide[] = {
    Title("AutoMapOptions"),
    HostFlagged(Choice("AutoMapType", {{"MapClassic", "MapD2GL"}, 2}, &MrvnEdge_ChangeAutoMapType,
                       &MrvnEdge_LoadAutoMapType, &MrvnEdge_AutoMapTypeEnabled)),
    HostFlagged(Choice("AutoMapMode", {{"Full", "Mini"}, 2}, &MrvnEdge_ChangeAutoMapMode, &MrvnEdge_LoadAutoMapMode,
                       &MrvnEdge_AutoMapModeEnabled)),
    // here: "AutoMapFade", "AutoMapCenter", "AutoMapParty", "AutoMapPartyNames" (host handlers not known)
    SubPrevious(&MrvnEdge_OpenMenuPage1),
};

// "LootFilter" opens page 10 and is selectable only while BH is ready; its load handler looks BH
// up. "HelpOpt" runs the help handler instead of opening a page.
constinit MenuItem gModEntries[] = {
    Button("GeneralOpt", &MrvnEdge_OpenMenuPage6),
    Button("QuickCastOptions", &MrvnEdge_OpenMenuPage8),
    Button("LootFilter", &MrvnEdge_OpenMenuPage10, &MrvnEdge_BhReadyTest, &MrvnEdge_ResolveBhForMenu),
    Button("AuraOptions", &MrvnEdge_OpenMenuPage7),
    Button("HelpOpt", &MrvnEdge_ShowHelpFromMenu),
    Previous(&MrvnEdge_OpenMenuPage1),
};

// Sub-pages of the mod's page return to page 5 with their SPrevious button.
constinit MenuItem gGeneralEntries[] = {
    Title("GeneralOpt"),
    Choice("DPSCounter", kOffOn, &MrvnEdge_ChangeDpsSwitch, &MrvnEdge_LoadDpsSwitch),
    Choice("BeltStatus", kOffOn, &MrvnEdge_ChangeBeltStatusSwitch, &MrvnEdge_LoadBeltStatusSwitch),
    D2glChoice("ItemQuant", kNoYes, &MrvnEdge_ChangeD2glItemQuantity, &MrvnEdge_LoadD2glItemQuantity),
    BhChoice("AdvStats", {{"OptLeft", "OptRight"}, 2}, &MrvnEdge_ChangeBhAdvancedStats, &MrvnEdge_LoadBhAdvancedStats),
    BhChoice("ExpMeter", kOffOn, &MrvnEdge_ChangeBhExpMeter, &MrvnEdge_LoadBhExpMeter),
    SubPrevious(&MrvnEdge_OpenMenuPage5),
};

// Each aura choice is selectable only while its earned test answers nonzero.
constinit MenuItem gAuraEntries[] = {
    Title("AuraOptions"),
    Choice("LevelAura", kOffOn, &MrvnEdge_ChangeLevelAura, &MrvnEdge_LoadLevelAura, &MrvnEdge_LevelAuraEarned),
    Choice("DcloneAura", kOffOn, &MrvnEdge_ChangeDcloneAura, &MrvnEdge_LoadDcloneAura, &MrvnEdge_DcloneAuraEarned),
    Choice("RathmaAura", kOffOn, &MrvnEdge_ChangeRathmaAura, &MrvnEdge_LoadRathmaAura, &MrvnEdge_RathmaAuraEarned),
    Choice("TempAura", kOffOn, &MrvnEdge_ChangeTempAura, &MrvnEdge_LoadTempAura, &MrvnEdge_TempAuraEarned),
    Choice("PvpAura", kOffOn, &MrvnEdge_ChangePvpAura, &MrvnEdge_LoadPvpAura, &MrvnEdge_PvpAuraEarned),
    Choice("DevAura", kOffOn, &MrvnEdge_ChangeDevAura, &MrvnEdge_LoadDevAura, &MrvnEdge_DevAuraEarned),
    SubPrevious(&MrvnEdge_OpenMenuPage5),
};

constinit MenuItem gQuickCastEntries[] = {
    Title("QuickCastOptions"),
    Choice("QuickCast", kOffOn, &MrvnEdge_ChangeQuickCastSwitch, &MrvnEdge_LoadQuickCastSwitch),
    Choice("SkillBar", kOffOn, &MrvnEdge_ChangeSkillBarSwitch, &MrvnEdge_LoadSkillBarSwitch),
    Choice("BuffTimers", kOffOn, &MrvnEdge_ChangeBuffTimersSwitch, &MrvnEdge_LoadBuffTimersSwitch),
    SubPrevious(&MrvnEdge_OpenMenuPage5),
};

// The back button returns to page 3, the video page, because the "D2GL" button that opens this
// page sits there.
constinit MenuItem gD2glEntries[] = {
    Title("D2GL"),
    D2glChoice("HDCursor", kOffOn, &MrvnEdge_ChangeD2glHdCursor, &MrvnEdge_LoadD2glHdCursor),
    D2glChoice("HDText", kOffOn, &MrvnEdge_ChangeHdText, &MrvnEdge_LoadD2glHdText),
    D2glChoice("MotionPre", kOffOn, &MrvnEdge_ChangeD2glMotion, &MrvnEdge_LoadD2glMotion),
    Button("AdvOptions", &MrvnEdge_ToggleD2glInterfaceFromMenu, &MrvnEdge_D2glReadyTest),
    SubPrevious(&MrvnEdge_OpenMenuPage3),
};

// FilterLevel is built with a single position. Its load handler is also its refresh handler, so it
// is reloaded while the page is shown and sets the real positions from BH's option 5. FilterLevel
// and LootNotify are both enabled only while the filter is on.
constinit MenuItem gLootFilterEntries[] = {
    Title("LootFilter"),
    BhChoice("EnableFilter", kNoYes, &MrvnEdge_ChangeBhFilter, &MrvnEdge_LoadBhFilter),
    Slider("FilterLevel", 1, &MrvnEdge_ChangeBhFilterLevel, &MrvnEdge_LoadFilterLevel, &MrvnEdge_FilterOnTest,
           &MrvnEdge_LoadFilterLevel),
    Choice("LootNotify", {{"SmallOff", "SmallOn", "MenuNew"}, 3}, &MrvnEdge_ChangeBhLootNotify,
           &MrvnEdge_LoadLootNotify, &MrvnEdge_FilterOnTest),
    BhChoice("ShowItemLevel", kNoYes, &MrvnEdge_ChangeBhShowItemLevel, &MrvnEdge_LoadBhShowItemLevel),
    BhChoice("ShowStatRange", kNoYes, &MrvnEdge_ChangeBhShowStatRange, &MrvnEdge_LoadBhShowStatRange),
    BhChoice("ShowItems", kNoYes, &MrvnEdge_ChangeBhShowItems, &MrvnEdge_LoadBhShowItems),
    SubPrevious(&MrvnEdge_OpenMenuPage5),
};

// ---- page records ---------------------------------------------------------------

constexpr MenuPage ButtonPage(int32_t count) { return MenuPage{count, {50, 39, 51, 0}, 0}; }
constexpr MenuPage OptionPage(int32_t count) { return MenuPage{count, {45, 34, 49, 36}, 0}; }
template <size_t N>
constexpr int32_t Count(const MenuItem (&)[N]) {
    // The count is taken from the array's length at compile time, so a page record follows its
    // entries when entries are added or removed.
    return static_cast<int32_t>(N);
}

// The order must match kPageEntries and the OpenMenuPageN numbers: index i's record counts the
// array at index i of kPageEntries.
constinit MenuPage gPageRecords[kMenuPageCount] = {
    ButtonPage(Count(gMainEntries)),    ButtonPage(Count(gOptionsEntries)),    OptionPage(Count(gSoundEntries)),
    OptionPage(Count(gVideoEntries)),   OptionPage(Count(gAutoMapEntries)),    ButtonPage(Count(gModEntries)),
    OptionPage(Count(gGeneralEntries)), OptionPage(Count(gAuraEntries)),       OptionPage(Count(gQuickCastEntries)),
    OptionPage(Count(gD2glEntries)),    OptionPage(Count(gLootFilterEntries)),
};
// The wide pages need their own records because their counts differ. For example, the wide video
// page has 6 entries while the narrow one has 4.
constinit MenuPage gVideoPageWide = OptionPage(Count(gVideoEntriesWide));
constinit MenuPage gAutoMapPageWide = OptionPage(Count(gAutoMapEntriesWide));

MenuItem* const kPageEntries[kMenuPageCount] = {
    gMainEntries,    gOptionsEntries, gSoundEntries,     gVideoEntries, gAutoMapEntries,    gModEntries,
    gGeneralEntries, gAuraEntries,    gQuickCastEntries, gD2glEntries,  gLootFilterEntries,
};

// These indices must stay the places of the video and automap arrays in kPageEntries, or the wrong
// page would be swapped for its wide version.
constexpr int kVideoPage = 3;
constexpr int kAutoMapPage = 4;

// The menu's three images, into the host's image variables.
struct MenuImage {
    // `cell` returns where the host's image variable is held; ImageVariable reaches that variable
    // through CellTarget.
    const uintptr_t* (*cell)();
    const char* path;
};
const MenuImage kMenuImages[] = {
    {&D2CLIENT_OptionsBarImage, "DATA\\GLOBAL\\UI\\Widgets\\OptBar"},
    {&D2CLIENT_OptionsBarCapImage, "DATA\\GLOBAL\\UI\\Widgets\\OptBarC"},
    {&D2CLIENT_OptionsSkullImage, "DATA\\GLOBAL\\UI\\Widgets\\OptSkull"},
};
// The host's own tag for the images' memory.
constexpr const char* kImageSourceFile = "..\\Source\\D2Client\\CORE\\ARCHIVE";
// The same file/line tag is handed to FOG_FreeMemory with each image freed.
constexpr int32_t kImageSourceLine = 122;

void*& ImageVariable(const MenuImage& image) { return *CellTarget<void*>(image.cell); }

}   // namespace

// LoadOptionsMenuPages sets this flag. Freeing must see the same value so that it releases the
// same arrays that were set up, and the Esc handler uses it to find the options page.
bool gMenuPagesWide = false;

// A page outside 0 .. kMenuPageCount - 1 yields two nulls. With wide pages only pages 3 and 4 are
// replaced; every other page is the same in both modes.
MenuPageView OptionsMenuPage(int page, bool wide) {
    if (page < 0 || page >= kMenuPageCount) return {nullptr, nullptr};
    if (wide && page == kVideoPage) return {&gVideoPageWide, gVideoEntriesWide};
    if (wide && page == kAutoMapPage) return {&gAutoMapPageWide, gAutoMapEntriesWide};
    return {&gPageRecords[page], kPageEntries[page]};
}

}   // namespace mrvn

using namespace mrvn;

void MRVN_STDCALL mrvn::LoadOptionsMenuPages() {
    // Decides once per load which page set is used; a nonzero answer picks the wide pages.
    gMenuPagesWide = FOG_Ord10227() != 0;
    for (int page = 0; page < kMenuPageCount; ++page) {
        const MenuPageView view = OptionsMenuPage(page, gMenuPagesWide);
        D2CLIENT_InitMenuPage(view.page, view.entries);
    }
    // After every page is set up, page 0 becomes the current page. The variable named EntryCount
    // holds the page record, and the navigation handlers read its count from it.
    const MenuPageView first = OptionsMenuPage(0, gMenuPagesWide);
    MRVN_HOST_VARIABLE(D2CLIENT_OptionsMenuEntryCount) = first.page;
    MRVN_HOST_VARIABLE(D2CLIENT_OptionsMenuEntries) = first.entries;
    for (const MenuImage& image : kMenuImages)
        ImageVariable(image) = reinterpret_cast<void*>(MrvnOut_D2CLIENT_LoadUiImage(image.path, 0));
    // Keeps the widest frame of the host's image, or 0 when there is no image. For example, frames
    // 120, 180 and 150 wide store 180.
    int32_t widest = 0;
    if (void* frames = MRVN_HOST_VARIABLE(D2CLIENT_Off11B9C0)) {
        const int32_t count = D2CMP_GetFrameCount(frames);
        for (int32_t frame = 0; frame < count; ++frame) {
            const int32_t width = D2CMP_GetFrameWidth(frames, frame);
            if (width > widest) widest = width;
        }
    }
    MRVN_HOST_VARIABLE(D2CLIENT_Off11C07C) = widest;
}

void MRVN_STDCALL mrvn::FreeOptionsMenuPages() {
    // The current page is cleared first, so the navigation handlers see no page (count 0) while
    // the pages are being released.
    MRVN_HOST_VARIABLE(D2CLIENT_OptionsMenuEntryCount) = nullptr;
    MRVN_HOST_VARIABLE(D2CLIENT_OptionsMenuEntries) = nullptr;
    for (int page = 0; page < kMenuPageCount; ++page) {
        const MenuPageView view = OptionsMenuPage(page, gMenuPagesWide);
        MrvnOut_D2CLIENT_FreeMenuPage(view.page, view.entries);
    }
    for (const MenuImage& image : kMenuImages) {
        void*& handle = ImageVariable(image);
        if (handle == nullptr) continue;   // never loaded, or freed already
        // The image is released, then its memory is freed with the host's tag, and the variable is
        // nulled so that a second free skips it.
        D2CMP_FreeImage(handle);
        FOG_FreeMemory(handle, kImageSourceFile, kImageSourceLine);
        handle = nullptr;
    }
}
