// The options menu's pages against a transcription of their own, for both
// variants, and their set-up and release where the host loads and frees its
// menu.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "morvane/binding/HostEdges.h"
#include "morvane/binding/PatchOwnData.h"
#include "morvane/client/OptionsMenu.h"
#include "morvane/client/OptionsMenuEntries.h"
#include "morvane/top/OwnPatchData.h"
#include "tests/morvane/client/OptionsMenuTestSupport.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn::testing {
namespace {

// Turns any function pointer into an untyped address, so an entry's stored handler and the
// expected handler compare as plain pointers whatever their signatures.
template <class F>
const void* Fn(F* f) {
    return reinterpret_cast<const void*>(f);
}

// One entry as the page should hold it.
struct Row {
    // The entry kind the page must carry: kMenuTitle, kMenuButton, kMenuChoice or kMenuSlider.
    int32_t kind;
    std::string label;
    // Choice labels in order; every choice slot of the entry past the last of these must be all
    // zero.
    std::vector<std::string> choices;
    // The number of choices for a choice row, the number of positions for a slider, zero
    // otherwise.
    int32_t count;
    // Handler addresses as Fn gives them, null where the entry must hold none; a button's action
    // sits in the change slot.
    const void* change;
    const void* load;
    const void* enable;
    const void* refresh;
    // Only the two auto-map choices on the wide page 4 expect 1 here; every other row expects 0.
    int32_t hostFlag;
};

// A title carries its label and nothing else: no count, no handlers, flag zero.
Row TitleRow(const char* label) { return {kMenuTitle, label, {}, 0, nullptr, nullptr, nullptr, nullptr, 0}; }
// Enable and load stay null unless given, as they are for the D2GL and LootFilter buttons.
Row ButtonRow(const char* label, const void* action, const void* enable = nullptr, const void* load = nullptr) {
    return {kMenuButton, label, {}, 0, action, load, enable, nullptr, 0};
}
Row ChoiceRow(const char* label, std::vector<std::string> choices, const void* change, const void* load,
              const void* enable = nullptr, int32_t hostFlag = 0) {
    // The count follows from the list: LightQuality's three labels give 3.
    const auto count = static_cast<int32_t>(choices.size());
    return {kMenuChoice, label, std::move(choices), count, change, load, enable, nullptr, hostFlag};
}
// The count is the number of positions: 101 for Sound and Music, 64 for MenuMusic, 1 for
// FilterLevel.
Row SliderRow(const char* label, int32_t positions, const void* change, const void* load, const void* enable = nullptr,
              const void* refresh = nullptr) {
    return {kMenuSlider, label, {}, positions, change, load, enable, refresh, 0};
}

// The two-label lists shared by the switch rows; kOff and kNo differ only in their label keys.
const std::vector<std::string> kOff{"SmallOff", "SmallOn"};
const std::vector<std::string> kNo{"SmallNo", "SmallYes"};

// The handlers as the pages hold them: their entry rows' edges.
Row SwitchRow(const char* label, const void* change, const void* load) { return ChoiceRow(label, kOff, change, load); }
// An aura row is a switch whose enable handler is that aura's own earned test.
Row AuraRow(const char* label, const void* change, const void* load, const void* earned) {
    return ChoiceRow(label, kOff, change, load, earned);
}
// BH and D2GL rows are choices gated by that plug-in's ready test as their enable handler.
Row BhRow(const char* label, std::vector<std::string> choices, const void* change, const void* load) {
    return ChoiceRow(label, std::move(choices), change, load, Fn(&MrvnEdge_BhReadyTest));
}
Row D2glRow(const char* label, std::vector<std::string> choices, const void* change, const void* load) {
    return ChoiceRow(label, std::move(choices), change, load, Fn(&MrvnEdge_D2glReadyTest));
}

// The pages, transcribed from the menu's description (options and system
// numbers written out, not taken from the code's names).
std::vector<Row> ExpectedPage(int page, bool wide) {
    // One case per page 0 to 10. Pages 3 and 4 are built step by step because the wide variant
    // inserts its rows before the closing back button.
    switch (page) {
        case 0:
            return {ButtonRow("Options", Fn(&MrvnEdge_OpenMenuPage1)), ButtonRow("Exit", Fn(&D2CLIENT_Off65E00)),
                    ButtonRow("ReturnToGame", Fn(&D2CLIENT_Off65DF0))};
        case 1:
            return {ButtonRow("SoundOptions", Fn(&MrvnEdge_OpenMenuPage2)),
                    ButtonRow("VideoOptions", Fn(&MrvnEdge_OpenMenuPage3)),
                    ButtonRow("AutoMapOptions", Fn(&MrvnEdge_OpenMenuPage4)),
                    ButtonRow("CfgOptions", Fn(&D2CLIENT_Off65C70)),
                    ButtonRow("MRVNOptions", Fn(&MrvnEdge_OpenMenuPage5)),
                    ButtonRow("Previous", Fn(&MrvnEdge_OpenMenuPage0))};
        case 2:
            return {TitleRow("SoundOptions"), SliderRow("Sound", 101, Fn(&D2CLIENT_Off64460), Fn(&D2CLIENT_Off64440)),
                    SliderRow("Music", 101, Fn(&D2CLIENT_Off64420), Fn(&D2CLIENT_Off64400)),
                    SliderRow("MenuMusic", 64, Fn(&MrvnEdge_ChangeMenuMusic), Fn(&MrvnEdge_LoadMenuMusic)),
                    ButtonRow("SPrevious", Fn(&MrvnEdge_OpenMenuPage1))};
        case 3: {
            std::vector<Row> rows = {
                TitleRow("VideoOptions"),
                ChoiceRow("LightQuality", {"Low", "Medium", "High"}, Fn(&MrvnEdge_ChangeLightQuality),
                          Fn(&MrvnEdge_LoadLightQuality), Fn(&MrvnEdge_LightQualityEnabled)),
                ChoiceRow("BlendShadow", kOff, Fn(&D2CLIENT_Off635B0), Fn(&D2CLIENT_Off63580)),
            };
            // Wide page 3 thus has six rows: title, LightQuality, BlendShadow, ScreenShake, D2GL
            // and SPrevious.
            if (wide) {
                rows.push_back(SwitchRow("ScreenShake", Fn(&MrvnEdge_ChangeScreenShakeSwitch),
                                         Fn(&MrvnEdge_LoadScreenShakeSwitch)));
                // The D2GL button opens page 9, is gated by the D2GL ready test and has the
                // resolve routine in its load slot.
                rows.push_back(ButtonRow("D2GL", Fn(&MrvnEdge_OpenMenuPage9), Fn(&MrvnEdge_D2glReadyTest),
                                         Fn(&MrvnEdge_ResolveD2glForMenu)));
            }
            rows.push_back(ButtonRow("SPrevious", Fn(&MrvnEdge_OpenMenuPage1)));
            return rows;
        }
        case 4: {
            std::vector<Row> rows = {TitleRow("AutoMapOptions")};
            if (wide) {
                // The trailing 1 is the expected hostFlag, set on these two rows only.
                rows.push_back(ChoiceRow("AutoMapType", {"MapClassic", "MapD2GL"}, Fn(&MrvnEdge_ChangeAutoMapType),
                                         Fn(&MrvnEdge_LoadAutoMapType), Fn(&MrvnEdge_AutoMapTypeEnabled), 1));
                rows.push_back(ChoiceRow("AutoMapMode", {"Full", "Mini"}, Fn(&MrvnEdge_ChangeAutoMapMode),
                                         Fn(&MrvnEdge_LoadAutoMapMode), Fn(&MrvnEdge_AutoMapModeEnabled), 1));
            }
            rows.push_back(ButtonRow("SPrevious", Fn(&MrvnEdge_OpenMenuPage1)));
            return rows;
        }
        case 5:
            return {ButtonRow("GeneralOpt", Fn(&MrvnEdge_OpenMenuPage6)),
                    ButtonRow("QuickCastOptions", Fn(&MrvnEdge_OpenMenuPage8)),
                    ButtonRow("LootFilter", Fn(&MrvnEdge_OpenMenuPage10), Fn(&MrvnEdge_BhReadyTest),
                              Fn(&MrvnEdge_ResolveBhForMenu)),
                    ButtonRow("AuraOptions", Fn(&MrvnEdge_OpenMenuPage7)),
                    ButtonRow("HelpOpt", Fn(&MrvnEdge_ShowHelpFromMenu)),
                    ButtonRow("Previous", Fn(&MrvnEdge_OpenMenuPage1))};
        case 6:
            return {TitleRow("GeneralOpt"),
                    ChoiceRow("DPSCounter", kOff, Fn(&MrvnEdge_ChangeDpsSwitch), Fn(&MrvnEdge_LoadDpsSwitch)),
                    SwitchRow("BeltStatus", Fn(&MrvnEdge_ChangeBeltStatusSwitch), Fn(&MrvnEdge_LoadBeltStatusSwitch)),
                    D2glRow("ItemQuant", kNo, Fn(&MrvnEdge_ChangeD2glItemQuantity), Fn(&MrvnEdge_LoadD2glItemQuantity)),
                    BhRow("AdvStats", {"OptLeft", "OptRight"}, Fn(&MrvnEdge_ChangeBhAdvancedStats),
                          Fn(&MrvnEdge_LoadBhAdvancedStats)),
                    BhRow("ExpMeter", kOff, Fn(&MrvnEdge_ChangeBhExpMeter), Fn(&MrvnEdge_LoadBhExpMeter)),
                    ButtonRow("SPrevious", Fn(&MrvnEdge_OpenMenuPage5))};
        case 7:
            return {
                TitleRow("AuraOptions"),
                AuraRow("LevelAura", Fn(&MrvnEdge_ChangeLevelAura), Fn(&MrvnEdge_LoadLevelAura),
                        Fn(&MrvnEdge_LevelAuraEarned)),
                AuraRow("DcloneAura", Fn(&MrvnEdge_ChangeDcloneAura), Fn(&MrvnEdge_LoadDcloneAura),
                        Fn(&MrvnEdge_DcloneAuraEarned)),
                AuraRow("RathmaAura", Fn(&MrvnEdge_ChangeRathmaAura), Fn(&MrvnEdge_LoadRathmaAura),
                        Fn(&MrvnEdge_RathmaAuraEarned)),
                AuraRow("TempAura", Fn(&MrvnEdge_ChangeTempAura), Fn(&MrvnEdge_LoadTempAura),
                        Fn(&MrvnEdge_TempAuraEarned)),
                AuraRow("PvpAura", Fn(&MrvnEdge_ChangePvpAura), Fn(&MrvnEdge_LoadPvpAura), Fn(&MrvnEdge_PvpAuraEarned)),
                AuraRow("DevAura", Fn(&MrvnEdge_ChangeDevAura), Fn(&MrvnEdge_LoadDevAura), Fn(&MrvnEdge_DevAuraEarned)),
                ButtonRow("SPrevious", Fn(&MrvnEdge_OpenMenuPage5))};
        case 8:
            return {TitleRow("QuickCastOptions"),
                    SwitchRow("QuickCast", Fn(&MrvnEdge_ChangeQuickCastSwitch), Fn(&MrvnEdge_LoadQuickCastSwitch)),
                    SwitchRow("SkillBar", Fn(&MrvnEdge_ChangeSkillBarSwitch), Fn(&MrvnEdge_LoadSkillBarSwitch)),
                    SwitchRow("BuffTimers", Fn(&MrvnEdge_ChangeBuffTimersSwitch), Fn(&MrvnEdge_LoadBuffTimersSwitch)),
                    ButtonRow("SPrevious", Fn(&MrvnEdge_OpenMenuPage5))};
        case 9:
            return {TitleRow("D2GL"),
                    D2glRow("HDCursor", kOff, Fn(&MrvnEdge_ChangeD2glHdCursor), Fn(&MrvnEdge_LoadD2glHdCursor)),
                    ChoiceRow("HDText", kOff, Fn(&MrvnEdge_ChangeHdText), Fn(&MrvnEdge_LoadD2glHdText),
                              Fn(&MrvnEdge_D2glReadyTest)),
                    D2glRow("MotionPre", kOff, Fn(&MrvnEdge_ChangeD2glMotion), Fn(&MrvnEdge_LoadD2glMotion)),
                    ButtonRow("AdvOptions", Fn(&MrvnEdge_ToggleD2glInterfaceFromMenu), Fn(&MrvnEdge_D2glReadyTest)),
                    ButtonRow("SPrevious", Fn(&MrvnEdge_OpenMenuPage3))};
        case 10:
            return {TitleRow("LootFilter"),
                    BhRow("EnableFilter", kNo, Fn(&MrvnEdge_ChangeBhFilter), Fn(&MrvnEdge_LoadBhFilter)),
                    SliderRow("FilterLevel", 1, Fn(&MrvnEdge_ChangeBhFilterLevel), Fn(&MrvnEdge_LoadFilterLevel),
                              Fn(&MrvnEdge_FilterOnTest), Fn(&MrvnEdge_LoadFilterLevel)),
                    ChoiceRow("LootNotify", {"SmallOff", "SmallOn", "MenuNew"}, Fn(&MrvnEdge_ChangeBhLootNotify),
                              Fn(&MrvnEdge_LoadLootNotify), Fn(&MrvnEdge_FilterOnTest)),
                    BhRow("ShowItemLevel", kNo, Fn(&MrvnEdge_ChangeBhShowItemLevel), Fn(&MrvnEdge_LoadBhShowItemLevel)),
                    BhRow("ShowStatRange", kNo, Fn(&MrvnEdge_ChangeBhShowStatRange), Fn(&MrvnEdge_LoadBhShowStatRange)),
                    BhRow("ShowItems", kNo, Fn(&MrvnEdge_ChangeBhShowItems), Fn(&MrvnEdge_LoadBhShowItems)),
                    ButtonRow("SPrevious", Fn(&MrvnEdge_OpenMenuPage5))};
    }
    // Any page outside 0 to 10 expects no rows.
    return {};
}

// The final counts once the host's entries without known handlers come in,
// less those entries: the pages hold no more than that.
int32_t FinalCount(int page, bool wide) {
    // Indexed by page with no bounds check, so the page must lie in 0 to 10.
    const int32_t counts[] = {3, 6, 9, 7, 6, 6, 7, 8, 5, 6, 8};
    // Differs from counts only at pages 3 and 4, the two pages the wide variant grows: 9 against 7
    // and 8 against 6.
    const int32_t withFlag[] = {3, 6, 9, 9, 8, 6, 7, 8, 5, 6, 8};
    // Page 3 non-wide gives 7; less its 3 left-out host entries that is 4, the title,
    // LightQuality, BlendShadow and SPrevious that ExpectedPage lists.
    return wide ? withFlag[page] : counts[page];
}
// Only pages 2, 3 and 4 leave host entries out, as the comments list them.
int32_t HostEntriesLeftOut(int page) {
    switch (page) {
        case 2: return 4;   // 3DSound, EAX, 3DBias, NPCSpeech
        case 3: return 3;   // Perspective, Gamma, Contrast
        case 4: return 4;   // AutoMapFade, AutoMapCenter, AutoMapParty, AutoMapPartyNames
    }
    return 0;
}

// An empty range counts as all zero.
bool AllZero(const uint8_t* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != 0) return false;
    return true;
}
// The bytes after a key's end are zero, so the host sees nothing but the key.
bool KeyIs(const char* field, size_t size, const std::string& key) {
    // The length check and the text comparison reject a shorter, longer or different text; the
    // tail check then needs every byte from the key's end up to size to be zero, so an empty key
    // needs the whole field zero. size must not be below key.size(), or the subtraction wraps.
    return std::strlen(field) == key.size() && key == field &&
           AllZero(reinterpret_cast<const uint8_t*>(field) + key.size(), size - key.size());
}

// On the world: the menu's handler table takes its handlers' host addresses,
// which the game's version decides.
using OptionsMenuPages = WorldTest;

TEST_F(OptionsMenuPages, MatchTheirTranscriptionInBothVariants) {
    // Both variants are checked against the process-wide tables that OptionsMenuPage hands back.
    for (bool wide : {false, true}) {
        for (int page = 0; page < kMenuPageCount; ++page) {
            SCOPED_TRACE("page " + std::to_string(page) + (wide ? " wide" : ""));
            const MenuPageView view = OptionsMenuPage(page, wide);
            const std::vector<Row> rows = ExpectedPage(page, wide);
            // An ASSERT and not an EXPECT: the loop below indexes view.entries by the expected row
            // count, so a shorter page must stop the test here.
            ASSERT_EQ(view.page->count, static_cast<int32_t>(rows.size()));
            // Second source for the count: page 2 gives 9 - 4 = 5, the title, three sliders and
            // SPrevious.
            EXPECT_EQ(view.page->count, FinalCount(page, wide) - HostEntriesLeftOut(page));
            // Pages 0, 1 and 5 hold only buttons and share one layout; every other page starts
            // with a title and takes the second layout.
            const bool buttons = page == 0 || page == 1 || page == 5;
            const std::vector<int32_t> layout =
                buttons ? std::vector<int32_t>{50, 39, 51, 0, 0} : std::vector<int32_t>{45, 34, 49, 36, 0};
            // The four layout values and the zero field go into one vector so a mismatch prints
            // all five together.
            EXPECT_EQ((std::vector<int32_t>{view.page->layout[0], view.page->layout[1], view.page->layout[2],
                                            view.page->layout[3], view.page->zero}),
                      layout);
            for (size_t i = 0; i < rows.size(); ++i) {
                const Row& row = rows[i];
                const MenuItem& entry = view.entries[i];
                SCOPED_TRACE(row.label);
                EXPECT_EQ(entry.kind, row.kind);
                EXPECT_TRUE(KeyIs(entry.label, sizeof entry.label, row.label)) << entry.label;
                EXPECT_EQ(entry.hostFlag, row.hostFlag);
                EXPECT_EQ(entry.count, row.count);
                // Every choice slot up to kMenuChoiceLabels is checked; slots with no expected
                // label must be entirely zero.
                for (int c = 0; c < kMenuChoiceLabels; ++c)
                    EXPECT_TRUE(KeyIs(entry.choices[c], sizeof entry.choices[c],
                                      c < static_cast<int>(row.choices.size()) ? row.choices[c] : ""))
                        << "choice " << c;
                // Handlers compare as addresses, so each entry must point at exactly the named
                // function.
                EXPECT_EQ(Fn(entry.change), row.change);
                EXPECT_EQ(Fn(entry.load), row.load);
                EXPECT_EQ(Fn(entry.enable), row.enable);
                EXPECT_EQ(Fn(entry.refresh), row.refresh);
                // The host-owned slider flag and the unnamed byte ranges must be zero in every
                // entry of every page.
                EXPECT_EQ(entry.hostSliderFlag, 0);
                EXPECT_TRUE(AllZero(entry.unnamed08, sizeof entry.unnamed08));
                EXPECT_TRUE(AllZero(entry.unnamed10C, sizeof entry.unnamed10C));
                EXPECT_TRUE(AllZero(entry.unnamed53C, sizeof entry.unnamed53C));
            }
        }
    }
    // Pages outside the range give a null page in either variant.
    EXPECT_EQ(OptionsMenuPage(11, false).page, nullptr);
    EXPECT_EQ(OptionsMenuPage(-1, true).page, nullptr);
}

// Table B: the eight rows in the host's order, each with its own handler.
TEST_F(OptionsMenuPages, MenuTableHoldsTheEightHandlers) {
    // Fills the tables read below through gControlsScreenTables.
    PrepareOwnPatchData();
    const MessageHandlerRecord* table = gControlsScreenTables.menu;
    // Two window-message rows then six virtual-key rows, each code beside the handler named for
    // it, in the order the host reads them.
    const struct {
        uint32_t type, code;
        const void* handler;
    } expected[] = {
        {kWindowMessage, 0x201, Fn(&MrvnEdge_OptionsMenuButtonDown)},
        {kWindowMessage, 0x202, Fn(&MrvnEdge_OptionsMenuButtonUp)},
        {kVirtualKey, 0x28, Fn(&MrvnEdge_OptionsMenuDown)},
        {kVirtualKey, 0x26, Fn(&MrvnEdge_OptionsMenuUp)},
        {kVirtualKey, 0x25, Fn(&MrvnEdge_OptionsMenuLeft)},
        {kVirtualKey, 0x27, Fn(&MrvnEdge_OptionsMenuRight)},
        {kVirtualKey, 0x0D, Fn(&MrvnEdge_OptionsMenuEnter)},
        {kVirtualKey, 0x1B, Fn(&MrvnEdge_OptionsMenuEsc)},
    };
    // Only the first eight records are read; nothing after them is checked.
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(table[i].type, expected[i].type) << i;
        EXPECT_EQ(table[i].code, expected[i].code) << i;
        // The record keeps its handler as an integer, so it goes through uintptr_t before
        // comparing as an address.
        EXPECT_EQ(reinterpret_cast<const void*>(static_cast<uintptr_t>(table[i].handler)), expected[i].handler) << i;
    }
}

// ---- set-up and release -------------------------------------------------------------

class OptionsMenuLoad : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // Each init and free is recorded with its page and entries, in call order, for comparison
        // with the tables of OptionsMenuPage.
        MRVN_STAND_IN(world(), D2CLIENT_InitMenuPage, [this](MenuPage* page, MenuItem* entries) {
            inits_.push_back({page, entries});
        });
        MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_FreeMenuPage, [this](MenuPage* page, MenuItem* entries) {
            frees_.push_back({page, entries});
            return 0;
        });
        // Only kFrames reports frames, three of them; any other image reports none.
        MRVN_STAND_IN(world(), D2CMP_GetFrameCount, [](void* image) { return image == kFrames ? 3 : 0; });
        MRVN_STAND_IN(world(), D2CMP_GetFrameWidth, [](void* image, int32_t frame) {
            // The widest frame here is 97, the value the load must store; another image or an
            // out-of-range frame reports 1000 and would show up as a wrong widest value.
            const int32_t widths[] = {40, 97, 60};
            return image == kFrames && frame >= 0 && frame < 3 ? widths[frame] : 1000;
        });
        // Image and memory frees land in host_ under the image's file name, so the free test
        // checks both their order and their number.
        MRVN_STAND_IN(world(), D2CMP_FreeImage, [this](void* image) { Host("FreeImage " + Name(image)); });
        MRVN_STAND_IN(world(), FOG_FreeMemory, [this](void* memory, const char* file, int32_t line) {
            Host("FreeMemory " + Name(memory) + " " + file + " " + std::to_string(line));
        });
    }
    // The path the simulated client recorded for the image, cut after its last backslash; with no
    // backslash rfind gives npos, npos + 1 wraps to 0 and the whole path stays.
    std::string Name(const void* image) {
        std::string path = world().client().ImageName(image);
        return path.substr(path.rfind('\\') + 1);
    }
    // The host cell the accessor names, read or written as an image pointer.
    static void*& Image(const uintptr_t* (*cell)()) { return HostVariable<void*>(cell); }

    inline static void* const kFrames = reinterpret_cast<void*>(0x5150000);
    std::vector<MenuPageView> inits_, frees_;
};

TEST_F(OptionsMenuLoad, PreparesTheElevenPagesOfTheFlagsVariantAndTheImages) {
    for (int32_t wide : {0, 1}) {
        SCOPED_TRACE(wide);
        wide_ = wide;
        // Both records and the client's images start empty each pass, so the counts and names
        // below come from this load only.
        inits_.clear();
        world().client().Clear();
        HostVariable<void*>(D2CLIENT_Off11B9C0) = kFrames;
        // Seeded with -5 so the later check shows the load overwrote it.
        HostVariable<int32_t>(D2CLIENT_Off11C07C) = -5;
        MrvnEdge_LoadOptionsMenuPages();

        ASSERT_EQ(inits_.size(), 11u);
        for (int page = 0; page < kMenuPageCount; ++page) {
            // Pages are set up in page order, each with the tables of the variant wide_ selects.
            EXPECT_EQ(inits_[page].page, OptionsMenuPage(page, wide != 0).page) << page;
            EXPECT_EQ(inits_[page].entries, OptionsMenuPage(page, wide != 0).entries) << page;
        }
        // The two variants of page 3 are separate tables, not one table changed in place.
        EXPECT_NE(OptionsMenuPage(3, true).page, OptionsMenuPage(3, false).page);
        // In both variants the current page afterwards is the non-wide page 0 and its entries.
        EXPECT_EQ(CurrentPage(), OptionsMenuPage(0, false).page);
        EXPECT_EQ(CurrentEntries(), OptionsMenuPage(0, false).entries);
        EXPECT_EQ(Name(Image(D2CLIENT_OptionsBarImage)), "OptBar");
        EXPECT_EQ(Name(Image(D2CLIENT_OptionsBarCapImage)), "OptBarC");
        EXPECT_EQ(Name(Image(D2CLIENT_OptionsSkullImage)), "OptSkull");
        EXPECT_EQ(world().client().ImageName(Image(D2CLIENT_OptionsBarImage)), "DATA\\GLOBAL\\UI\\Widgets\\OptBar");
        EXPECT_EQ(HostVariable<int32_t>(D2CLIENT_Off11C07C), 97);
    }
}

TEST_F(OptionsMenuLoad, WithoutTheHostsImageTheWidestFrameIsZero) {
    HostVariable<void*>(D2CLIENT_Off11B9C0) = nullptr;
    HostVariable<int32_t>(D2CLIENT_Off11C07C) = 33;
    // With a null image the load stores 0 over the seeded 33 and never asks for a frame count.
    MrvnEdge_LoadOptionsMenuPages();
    EXPECT_EQ(HostVariable<int32_t>(D2CLIENT_Off11C07C), 0);
    EXPECT_TRUE(world().Calls(acc::D2CMP_GetFrameCount).calls().empty());
}

TEST_F(OptionsMenuLoad, FreeReleasesThePagesLoadedAndTheThreeImagesOnce) {
    wide_ = 1;
    HostVariable<void*>(D2CLIENT_Off11B9C0) = kFrames;
    MrvnEdge_LoadOptionsMenuPages();
    MrvnEdge_FreeOptionsMenuPages();

    EXPECT_EQ(CurrentPage(), nullptr);
    EXPECT_EQ(CurrentEntries(), nullptr);
    // Every page loaded is freed, in page order, with the wide tables loaded above; the current
    // page and entries end up null.
    ASSERT_EQ(frees_.size(), 11u);
    for (int page = 0; page < kMenuPageCount; ++page) {
        EXPECT_EQ(frees_[page].page, OptionsMenuPage(page, true).page) << page;
        EXPECT_EQ(frees_[page].entries, OptionsMenuPage(page, true).entries) << page;
    }
    const std::string tag = " ..\\Source\\D2Client\\CORE\\ARCHIVE 122";
    // Each image is freed through D2CMP_FreeImage and then its memory released, in the order bar,
    // bar cap, skull.
    EXPECT_EQ(host_, (std::vector<std::string>{"FreeImage OptBar", "FreeMemory OptBar" + tag, "FreeImage OptBarC",
                                               "FreeMemory OptBarC" + tag, "FreeImage OptSkull",
                                               "FreeMemory OptSkull" + tag}));
    // The cells are cleared after release, which is what keeps the second free below from
    // releasing them again.
    EXPECT_EQ(Image(D2CLIENT_OptionsBarImage), nullptr);
    EXPECT_EQ(Image(D2CLIENT_OptionsSkullImage), nullptr);

    host_.clear();
    MrvnEdge_FreeOptionsMenuPages();   // the host frees its menu again: no image is freed twice
    EXPECT_TRUE(host_.empty());
}

}   // namespace
}   // namespace mrvn::testing
