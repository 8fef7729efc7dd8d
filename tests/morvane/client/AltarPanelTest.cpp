// The blood altar's window (opening on an altar's interaction, closing when
// the host ends it, the frame it draws), the altar panel's image and lines,
// its click that hands an amulet over, and the two skipped host draws.
#include "morvane/binding/HostEdges.h"
#include "morvane/client/AltarPanel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/client/KeyDispatch.h"
#include "morvane/client/PanelImages.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/SimClient.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::DrawCall;
using testing::SimClient;
using testing::ToWord;
using Words = std::vector<uint32_t>;
using Ints = std::vector<int32_t>;

// kHostAnswer is what the host's interaction routine answers in these tests, so an answer equal to
// it shows the message went to the host.
constexpr uint32_t kAltarId = 0x1234;
constexpr uint32_t kPanelId = 0x2345;
constexpr uint32_t kHostAnswer = 0x7DE5;
constexpr const char* kPanelImagePath = "DATA\\GLOBAL\\ui\\menu\\desecratepanel";

// The host variable holds the address of the interaction's object id, not the id itself; memcpy
// reads the four bytes without assuming alignment.
uint32_t InteractionObjectId() {
    uint32_t id;
    std::memcpy(&id, reinterpret_cast<const void*>(*D2CLIENT_Off113AC6()), sizeof id);
    return id;
}
void SetInteractionObjectId(uint32_t id) {
    std::memcpy(reinterpret_cast<void*>(*D2CLIENT_Off113AC6()), &id, sizeof id);
}

// The server's interaction message as the host hands it over.
struct Message {
    alignas(4) uint8_t bytes[16] = {};
    // Byte 1 is the unit type, bytes 2..5 the object id and bytes 0x0A..0x0B the string base;
    // every other byte stays zero.
    Message(uint8_t type, uint32_t id, uint16_t stringBase) {
        bytes[0] = 0x59;   // the message id; not read
        bytes[1] = type;
        std::memcpy(bytes + 2, &id, 4);
        std::memcpy(bytes + 0x0A, &stringBase, 2);
    }
    // This is the word the host passes for the message pointer, and it is compared with the
    // recorded argument words.
    uint32_t word() const { return HostWord(bytes); }
    const ObjectInteractionMessage* record() const { return reinterpret_cast<const ObjectInteractionMessage*>(bytes); }
};

class AltarPanelTest : public testing::WorldTest {
protected:
    // Both objects are added under their own ids. The host's interaction routine answers
    // kHostAnswer, handler installation answers 0, and the clock is set to tick 100000, which the
    // opening test expects stored as the interaction's time.
    void SetUp() override {
        WorldTest::SetUp();
        ResetAltarPanelForTests();
        DropPanelImages();
        client().AddPlayer("Alice");
        client().AddUnit(kUnitObject, kAltarObjectClass, kAltarId);
        client().AddUnit(kUnitObject, kAltarPanelObjectClass, kPanelId);
        MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_Off7DE50, [](uint32_t) { return kHostAnswer; });
        MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_InstallMessageHandlers, [](int32_t, void*, void*) { return 0; });
        sim::SetTime(0, 100000);
    }
    // The altar state and the loaded panel images are reset again, so the next test starts closed
    // with no image loaded.
    void TearDown() override {
        ResetAltarPanelForTests();
        DropPanelImages();
        WorldTest::TearDown();
    }
    SimClient& client() { return world().client(); }

    // Opens the window on the altar with string base `base`, UI 10 as given before.
    void Open(uint16_t base, bool ui10Open = false) {
        // Sets UI 10 before opening, because opening records that earlier state and closing
        // restores it.
        client().SetPanel(kAltarUiState, ui10Open);
        const Message message(kUnitObject, kAltarId, base);
        ASSERT_EQ(OpenAltarPanelOnInteract(message.record()), 0u);
        ASSERT_EQ(gSelectedAltar, base);
    }
    // One frame of the window's drawing; its texts.
    std::vector<std::string> Frame() {
        client().ClearDraws();
        DrawAltarPanel();
        std::vector<std::string> texts;
        for (const DrawCall& d : client().DrawsOf(DrawCall::Text)) texts.emplace_back(d.text());
        return texts;
    }
    // Strings base .. base + 8 as the prefix and the digit of their place.
    void SetStrings(int32_t base, const char16_t* prefix) {
        // For example, base 40 with prefix u"t" makes ids 40..48 read t0 to t8.
        for (int32_t i = 0; i < 9; ++i) world().SetString(base + i, prefix + std::u16string(1, u'0' + i));
    }
};

// ---- opening ---------------------------------------------------------------------

TEST_F(AltarPanelTest, AnAltarInteractionOpensTheWindowAndEveryOtherGoesToTheHost) {
    // A monster that shares the altar's class number checks that the unit type is tested as well
    // as the class.
    client().AddUnit(kUnitMonster, kAltarObjectClass, 0x77);   // a monster with the altar's class number
    struct Case {
        const char* name;
        uint8_t type;
        uint32_t id;
        bool opens;
    };
    const Case cases[] = {
        {"an altar object", kUnitObject, kAltarId, true},
        {"the altar's panel object", kUnitObject, kPanelId, false},
        {"a monster", kUnitMonster, 0x77, false},
        {"an object id the client does not have", kUnitObject, 0x9999, false},
        {"a unit type without a table", 9, kAltarId, false},
    };
    // Each case puts non-default values into the host variables, so opening can be seen to write
    // them and a refused message can be seen to leave them.
    for (const Case& c : cases) {
        ResetAltarPanelForTests();
        world().ClearCalls();
        client().Clear();
        client().SetPanel(kAltarUiState, true);
        SetInteractionObjectId(0xAAAA);
        MRVN_HOST_VARIABLE(D2CLIENT_Off113AF4) = 5;
        MRVN_HOST_VARIABLE(D2CLIENT_Off11C2FC) = 0;
        MRVN_HOST_VARIABLE(D2CLIENT_Off113ABA) = 0;
        MRVN_HOST_VARIABLE(D2CLIENT_Off113A7C) = 3;
        MRVN_HOST_VARIABLE(D2CLIENT_MouseActionState) = 4;
        MRVN_HOST_VARIABLE(D2CLIENT_Off123448) = 0;
        MRVN_HOST_VARIABLE(D2CLIENT_Off113AEC) = 0;

        const Message message(c.type, c.id, 0xFFFF);
        const uint32_t answer = OpenAltarPanelOnInteract(message.record());
        auto& host = world().Calls(acc::D2CLIENT_Off7DE50);
        auto& install = world().Calls(acc::D2CLIENT_InstallMessageHandlers);
        // When the message is refused it goes to the host routine as its word, the host's answer
        // is returned, and no host variable, UI state or handler group is touched.
        if (!c.opens) {
            EXPECT_EQ(answer, kHostAnswer) << c.name;
            EXPECT_EQ(host.calls(), (std::vector<Words>{{message.word()}})) << c.name;
            EXPECT_EQ(gSelectedAltar, kAltarClosed) << c.name;
            EXPECT_EQ(InteractionObjectId(), 0xAAAAu) << c.name;
            EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_Off11C2FC), 0) << c.name;
            EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_MouseActionState), 4) << c.name;
            EXPECT_TRUE(install.calls().empty()) << c.name;
            EXPECT_TRUE(client().uiStateCalls().empty()) << c.name;
            continue;
        }
        // When the altar opens, answer 0 stops the host routine. The interaction's id, class,
        // flags and mouse state are written, and the time becomes tick 100000 from SetUp. Because
        // Off123448 was 0, handlers are installed with 7, the window and the bound address of
        // OffE1388.
        EXPECT_EQ(answer, 0u);
        EXPECT_TRUE(host.calls().empty());
        EXPECT_EQ(InteractionObjectId(), kAltarId);
        EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_Off113AF4), kAltarObjectClass);
        EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_Off11C2FC), 1);
        EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_Off113ABA), 1);
        EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_Off113A7C), 0);
        EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_MouseActionState), 0);
        EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_Off123448), 1);
        EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_Off113AEC), 100000u);
        EXPECT_EQ(install.calls(), (std::vector<Words>{{7, ToWord(client().window()),
                                                        static_cast<uint32_t>(BoundAddress(acc::D2CLIENT_OffE1388))}}));
        EXPECT_EQ(gSelectedAltar, 0xFFFF) << "a base of 0xFFFF is an altar, not the closed mark";
        // UI 10 was set open at the start of the case, so 1 is recorded. Mode 0 opens the state,
        // and closing restores with mode 0 or 1 by that record, as the closing test shows.
        EXPECT_EQ(gAltarPrevUi10, 1);
        ASSERT_EQ(client().uiStateCalls().size(), 1u);
        EXPECT_EQ(client().uiStateCalls()[0].state, kAltarUiState);
        EXPECT_EQ(client().uiStateCalls()[0].mode, 0);
    }
    // No message at all: the host's routine decides, as it did before the mod.
    world().ClearCalls();
    // A null message is passed on as word 0.
    EXPECT_EQ(OpenAltarPanelOnInteract(nullptr), kHostAnswer);
    EXPECT_EQ(world().Calls(acc::D2CLIENT_Off7DE50).calls(), (std::vector<Words>{{0}}));
}

// With Off123448 set, nothing is installed and the stored time stays 55. Once it is 0, the first
// opening installs and sets Off123448 to 1, so the second opening installs nothing.
TEST_F(AltarPanelTest, TheHandlerGroupIsInstalledOnlyWhileTheHostHasNone) {
    MRVN_HOST_VARIABLE(D2CLIENT_Off123448) = 1;
    MRVN_HOST_VARIABLE(D2CLIENT_Off113AEC) = 55;
    Open(300);
    EXPECT_TRUE(world().Calls(acc::D2CLIENT_InstallMessageHandlers).calls().empty());
    EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_Off113AEC), 55u);

    MRVN_HOST_VARIABLE(D2CLIENT_Off123448) = 0;
    Open(300);
    Open(300);
    EXPECT_EQ(world().Calls(acc::D2CLIENT_InstallMessageHandlers).calls().size(), 1u);
}

// ---- closing -----------------------------------------------------------------------

TEST_F(AltarPanelTest, TheFirstFrameAfterTheInteractionEndsClosesTheWindowAndRestoresUi10) {
    // Each ending is enough alone to close: Off11C2FC at 0, Off113ABA at 0, or Off113A7C non-zero.
    struct Ending {
        const char* name;
        int32_t c2fc, a7c;
        uint16_t aba;
    };
    const Ending endings[] = {
        {"D2CLIENT_Off11C2FC back to 0", 0, 0, 1},
        {"D2CLIENT_Off113ABA back to 0", 1, 0, 0},
        {"D2CLIENT_Off113A7C set", 1, 2, 1},
    };
    for (const Ending& e : endings) {
        for (bool ui10WasOpen : {false, true}) {
            SCOPED_TRACE(std::string(e.name) + (ui10WasOpen ? ", UI 10 open before" : ", UI 10 closed before"));
            Open(500, ui10WasOpen);
            EXPECT_TRUE(client().PanelOpen(kAltarUiState));
            EXPECT_FALSE(Frame().empty()) << "drawn while the interaction is on";

            MRVN_HOST_VARIABLE(D2CLIENT_Off11C2FC) = e.c2fc;
            MRVN_HOST_VARIABLE(D2CLIENT_Off113ABA) = e.aba;
            MRVN_HOST_VARIABLE(D2CLIENT_Off113A7C) = e.a7c;
            client().Clear();
            // The frame that notices the ending closes the window without drawing anything.
            EXPECT_TRUE(Frame().empty());
            EXPECT_TRUE(client().draws().empty());
            EXPECT_EQ(gSelectedAltar, kAltarClosed);
            EXPECT_EQ(client().PanelOpen(kAltarUiState), ui10WasOpen);
            ASSERT_EQ(client().uiStateCalls().size(), 1u);
            // The restore uses mode 0 if UI 10 was open before the opening and mode 1 if it was
            // closed.
            EXPECT_EQ(client().uiStateCalls()[0].mode, ui10WasOpen ? 0 : 1);

            client().Clear();
            // The window is already closed, so a second frame makes no UI state call.
            Frame();
            EXPECT_TRUE(client().uiStateCalls().empty()) << "closed once";
        }
    }
}

// The second opening finds UI 10 open only because the first opened it. The recorded earlier state
// stays closed, so closing closes UI 10.
TEST_F(AltarPanelTest, AnAltarUsedAgainWhileOpenKeepsUi10sStateFromBeforeTheFirstOpening) {
    Open(500, /*ui10Open*/ false);
    Open(500, /*ui10Open*/ true);   // UI 10 is open now: the window's own doing
    MRVN_HOST_VARIABLE(D2CLIENT_Off11C2FC) = 0;
    Frame();
    EXPECT_FALSE(client().PanelOpen(kAltarUiState));
}

// The title id is the base and is cached for the opening. The subtitle (base + 1) and the columns
// up to base + 8 are looked up on every frame.
TEST_F(AltarPanelTest, TheTitleIsLookedUpOncePerOpening) {
    auto& lookups = MRVN_STAND_IN(world(), D2LANG_GetStringByIndex, [](int32_t) { return u"t"; });
    auto asked = [&lookups](uint32_t id) {
        size_t n = 0;
        for (const Words& call : lookups.calls()) n += call.at(0) == id ? 1 : 0;
        return n;
    };
    Open(700);
    Frame();
    Frame();
    EXPECT_EQ(asked(700), 1u) << "the title, once for two frames";
    EXPECT_EQ(asked(701), 2u) << "the subtitle, every frame";
    EXPECT_EQ(asked(708), 2u) << "the last column, every frame";

    // The frame with Off113A7C set closes the window and drops the cached title, so reopening on
    // 700 looks it up a second time.
    MRVN_HOST_VARIABLE(D2CLIENT_Off113A7C) = 1;
    Frame();
    Open(700);
    Frame();
    EXPECT_EQ(asked(700), 2u) << "closing dropped the title";

    // The window is still open from 700, and opening another altar looks up the new title once.
    Open(900);
    Frame();
    EXPECT_EQ(asked(900), 1u) << "another altar opened while the window is open";
}

// ---- drawing ------------------------------------------------------------------------

TEST_F(AltarPanelTest, TheWindowsFrame) {
    // The screen is 1068 wide, so the centre is 534. The border spans 534 ± 520, which gives left
    // 14 and right 1054.
    client().SetScreen(1068, 600);
    const int32_t left = 534 - 520, right = 534 + 520;
    world().SetString(40, u"Blood Altar");
    world().SetString(41, u"Offerings");
    for (int32_t i = 0; i < 7; ++i) world().SetString(42 + i, u"col" + std::u16string(1, u'0' + i));
    Open(40);
    client().ClearDraws();
    D2WIN_SetTextFont(9);
    DrawAltarPanel();

    const std::vector<DrawCall>& d = client().draws();
    // Eleven draws: the rectangle, the border, the title, the subtitle and seven columns from
    // strings 42..48.
    ASSERT_EQ(d.size(), 11u);
    EXPECT_EQ(d[0].kind, DrawCall::Rectangle);
    // The filled rectangle is one pixel wider on each side than the border and runs from y 15 to
    // 481, against the border's 16 to 480.
    EXPECT_EQ((Ints{d[0].x, d[0].y, d[0].x2, d[0].y2}), (Ints{534 - 521, 15, 534 + 521, 481}));
    EXPECT_EQ(d[0].colour, SimClient::PaletteIndex(3, 3, 3));
    EXPECT_EQ(d[0].mode, 1);
    EXPECT_EQ(d[1].kind, DrawCall::FrameBorder);
    EXPECT_EQ((Ints{d[1].x, d[1].y, d[1].x2, d[1].y2}), (Ints{left, 16, right, 480}));

    const int32_t titleWidth = client().TextWidth(u"Blood Altar", 0);
    const int32_t subtitleWidth = client().TextWidth(u"Offerings", 0);
    EXPECT_EQ(d[2].text(), "Blood Altar");
    EXPECT_EQ((Ints{d[2].x, d[2].y, d[2].colour, d[2].mode, d[2].font}),
              (Ints{left + (right - left - titleWidth) / 2, 36, 0, 0, 0}));
    EXPECT_EQ(d[3].text(), "Offerings");
    // The subtitle is centred like the title and then moved 32 pixels left.
    EXPECT_EQ((Ints{d[3].x, d[3].y, d[3].colour, d[3].mode, d[3].font}),
              (Ints{left - 32 + (right - left - subtitleWidth) / 2, 52, 0, 0, 0}));
    for (int32_t i = 0; i < 7; ++i) {
        const DrawCall& column = d[4 + i];
        EXPECT_EQ(column.text(), "col" + std::to_string(i));
        // The columns are 150 apart from left + 8, so column 0 is at x 22 and column 6 at 922.
        EXPECT_EQ((Ints{column.x, column.y, column.colour, column.mode, column.font}),
                  (Ints{left + 8 + 150 * i, 68 + client().LineHeight(0), 0, 1, 0}))
            << "column " << i;
    }
    // Font 9 was set before the draw, and the draw leaves font 1, not 9.
    EXPECT_EQ(client().font(), 1);
}

// Id 60 is the title and id 63 is the second column, which is the fourth text, so texts 0 and 3
// come out empty.
TEST_F(AltarPanelTest, AMissingStringDrawsAsEmptyText) {
    MRVN_STAND_IN(world(), D2LANG_GetStringByIndex,
                  [](int32_t id) -> const char16_t* { return id == 60 || id == 63 ? nullptr : u"x"; });
    Open(60);
    const std::vector<std::string> texts = Frame();
    ASSERT_EQ(texts.size(), 9u);
    EXPECT_EQ(texts[0], "");
    EXPECT_EQ(texts[1], "x");
    EXPECT_EQ(texts[3], "");
}

// None of these frames draws, and none closes the window: an open window keeps base 80.
TEST_F(AltarPanelTest, NothingIsDrawnUnlessAnAltarsInteractionIsOn) {
    struct Case {
        const char* name;
        bool open;
        uint32_t objectId;
        int32_t objectClass;
    };
    const Case cases[] = {
        {"closed", false, kAltarId, kAltarObjectClass},
        {"no object id", true, 0, kAltarObjectClass},
        {"the interaction's class is not the altar's", true, kAltarId, kAltarPanelObjectClass},
    };
    for (const Case& c : cases) {
        ResetAltarPanelForTests();
        if (c.open) Open(80);
        MRVN_HOST_VARIABLE(D2CLIENT_Off11C2FC) = 1;
        MRVN_HOST_VARIABLE(D2CLIENT_Off113ABA) = 1;
        MRVN_HOST_VARIABLE(D2CLIENT_Off113A7C) = 0;
        SetInteractionObjectId(c.objectId);
        MRVN_HOST_VARIABLE(D2CLIENT_Off113AF4) = c.objectClass;
        Frame();
        EXPECT_TRUE(client().draws().empty()) << c.name;
        EXPECT_EQ(gSelectedAltar, c.open ? 80 : kAltarClosed) << c.name << ": not a close";
    }
}

// ---- the altar's panel -------------------------------------------------------------------

class AltarPanelImageTest : public AltarPanelTest {
protected:
    // The host image variable points at a fixture int. The host panel draw records what that
    // variable held while it ran, so a test can tell whether the altar image was swapped in for
    // the draw and put back after it.
    void SetUp() override {
        AltarPanelTest::SetUp();
        MRVN_HOST_VARIABLE(D2CLIENT_Off11BC10) = hostImage_;
        MRVN_STAND_IN(world(), D2CLIENT_Off9F460, [this] {
            seen_.push_back(MRVN_HOST_VARIABLE(D2CLIENT_Off11BC10));
            return 0x9F46u;
        });
    }
    static void Hover(int32_t type, uint32_t id, int32_t otherPanel = 0) {
        MRVN_HOST_VARIABLE(D2CLIENT_HoveredUnitType) = type;
        MRVN_HOST_VARIABLE(D2CLIENT_HoveredUnitId) = id;
        MRVN_HOST_VARIABLE(D2CLIENT_Off10B210) = otherPanel;
    }

    int hostImageBytes_ = 0;
    void* const hostImage_ = &hostImageBytes_;
    std::vector<void*> seen_;   // the panel image when the host's draw ran
};

struct HoverCase {
    const char* name;
    int32_t type;
    uint32_t id;
    int32_t otherPanel;
    bool altarPanel;   // its image is drawn
    bool click;        // a click in it is the panel's: hovered as type 1 alone
};
// Only the panel object's id, hovered as kUnitObject or kUnitMonster with Off10B210 at 0, draws
// the altar image. Of those, only the kUnitMonster hover takes the click.
const HoverCase kHoverCases[] = {
    {"an object of the panel's class", kUnitObject, kPanelId, 0, true, false},
    {"hovered as type 1, the object of that id", kUnitMonster, kPanelId, 0, true, true},
    {"D2CLIENT_Off10B210 set", kUnitObject, kPanelId, 1, false, false},
    {"type 1, D2CLIENT_Off10B210 set", kUnitMonster, kPanelId, 1, false, false},
    {"the altar object itself", kUnitObject, kAltarId, 0, false, false},
    {"type 1, the altar object itself", kUnitMonster, kAltarId, 0, false, false},
    {"an id without an object", kUnitObject, 0x4444, 0, false, false},
    {"a hovered player", kUnitPlayer, kPanelId, 0, false, false},
    {"a hovered item", kUnitItem, kPanelId, 0, false, false},
};

// In every case the host draw runs once, the image variable and font 6 are put back, and only the
// panel cases draw the two lines in colour 4 and font 1.
TEST_F(AltarPanelImageTest, OverAnAltarsPanelTheImageIsSwappedInAroundTheHostsDrawWithTwoLines) {
    for (const HoverCase& c : kHoverCases) {
        seen_.clear();
        client().ClearDraws();
        D2WIN_SetTextFont(6);
        Hover(c.type, c.id, c.otherPanel);
        EXPECT_EQ(MrvnEdge_DrawAltarPanelImage(), 0x9F46u) << c.name;
        ASSERT_EQ(seen_.size(), 1u) << c.name;
        EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_Off11BC10), hostImage_) << c.name << ": put back";
        EXPECT_EQ(client().font(), 6) << c.name;
        const std::vector<DrawCall> texts = client().DrawsOf(DrawCall::Text);
        if (!c.altarPanel) {
            EXPECT_EQ(seen_[0], hostImage_) << c.name;
            EXPECT_TRUE(texts.empty()) << c.name;
            continue;
        }
        EXPECT_EQ(client().ImageName(seen_[0]), kPanelImagePath) << c.name;
        ASSERT_EQ(texts.size(), 2u) << c.name;
        EXPECT_EQ(texts[0].text(), "Place a corrupted amulet");
        EXPECT_EQ(texts[1].text(), "into the blood altar");
        EXPECT_EQ((Ints{texts[0].x, texts[0].y, texts[0].colour, texts[0].font}), (Ints{70, 48, 4, 1}));
        EXPECT_EQ((Ints{texts[1].x, texts[1].y, texts[1].colour, texts[1].font}), (Ints{86, 64, 4, 1}));
    }
    // Nine cases draw the panel several times, yet the image file is loaded once.
    EXPECT_EQ(client().loadedImages(), (std::vector<std::string>{kPanelImagePath})) << "loaded once";
}

// When the image cannot be loaded, the host draw sees its own image and no lines are added.
TEST_F(AltarPanelImageTest, WithoutItsImageTheHostsPanelIsDrawnAsItIs) {
    client().SetImageMissing(kPanelImagePath, true);
    Hover(kUnitObject, kPanelId);
    EXPECT_EQ(MrvnEdge_DrawAltarPanelImage(), 0x9F46u);
    EXPECT_EQ(seen_, (std::vector<void*>{hostImage_}));
    EXPECT_TRUE(client().DrawsOf(DrawCall::Text).empty());
    EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_Off11BC10), hostImage_);
}

TEST_F(AltarPanelImageTest, AFrameOfTheWindowAndThePanelAllocatesNothing) {
    SetStrings(40, u"t");
    Open(40);
    Hover(kUnitObject, kPanelId);
    DrawAltarPanel();   // thunks bind and the image loads on the first frame
    MrvnEdge_DrawAltarPanelImage();
    client().ClearDraws();
    {
        testing::AllocationScope scope;
        DrawAltarPanel();
        MrvnEdge_DrawAltarPanelImage();
        EXPECT_EQ(scope.count(), 0u);
    }
    // Nine window texts (the title, the subtitle and seven columns) plus the panel's two lines.
    EXPECT_EQ(client().DrawsOf(DrawCall::Text).size(), 9u + 2u);
}

// ---- the panel's click --------------------------------------------------------------------

class AltarPanelClickTest : public AltarPanelImageTest {
protected:
    // The click routines are replaced: Off9BE70 answers busy_, and Off9F950 records the amulet
    // handed over. The hover is the panel id as kUnitMonster, the one hover whose click is the
    // panel's.
    void SetUp() override {
        AltarPanelImageTest::SetUp();
        // The host's window-message record, the one its dispatch can be stopped for.
        record_ = const_cast<GameMessage*>(client().lastRecord());
        MRVN_STAND_IN(world(), D2CLIENT_OffA0320, [](void*) {});
        MRVN_STAND_IN(world(), D2CLIENT_Off9F7B0, [](int32_t, int32_t) {});
        MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_Off9BE70, [this](GameMessage*) { return busy_; });
        MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_Off9F950, [](Unit*) { return 0; });
        Hover(kUnitMonster, kPanelId);
        MRVN_HOST_VARIABLE(D2CLIENT_LastUnitClickTime) = 0;
    }
    // A qualifying amulet, held.
    Unit* HoldAmulet() {
        // The item is set up to pass every check the cases below take away one at a time: flag
        // 0x10 and stat 360 non-zero.
        Unit* amulet = world().AddItem("amu ", 12);
        world().SetItemFlags(amulet, 0x10);
        world().SetBaseStat(amulet, 360, 1);
        client().SetHoveredItem(amulet);
        return amulet;
    }
    // A click at (x, y) at tick `now`.
    void ClickAt(uint16_t x, uint16_t y, uint32_t now) {
        sim::SetTime(0, now);
        // Zeroing the record up to its result word keeps handled and result from carrying over
        // from an earlier click.
        std::memset(static_cast<void*>(record_), 0, kRecordBytes);
        record_->mouseX = x;
        record_->mouseY = y;
        MrvnEdge_HandleAltarPanelClick(record_);
    }
    // A click a second after the last one.
    void Click(uint16_t x, uint16_t y) { ClickAt(x, y, now_ += 1000); }
    std::vector<Words> HandedOver() { return world().Calls(acc::D2CLIENT_Off9F950).calls(); }

    static constexpr size_t kRecordBytes = 0x20;   // through the result word
    GameMessage* record_ = nullptr;
    uint32_t busy_ = 0;
    uint32_t now_ = 100000;
};

TEST_F(AltarPanelClickTest, AQualifyingAmuletInTheSlotIsHandedOver) {
    struct Case {
        const char* name;
        uint16_t x, y;
        std::function<void(Unit*)> change;
        bool handed;
    };
    auto itemType = [this](int16_t type) {
        return [this, type](Unit* a) { world().ItemRecordAt(a->classId)->itemType = type; };
    };
    // The corner and just-outside cases bound the slot to x 123..211 and y 106..220, both ends
    // included.
    const Case cases[] = {
        {"in the slot", 150, 150, nullptr, true},
        {"the slot's top-left corner", 123, 106, nullptr, true},
        {"the slot's bottom-right corner", 211, 220, nullptr, true},
        {"left of the slot", 122, 150, nullptr, false},
        {"right of the slot", 212, 150, nullptr, false},
        {"above the slot", 150, 105, nullptr, false},
        {"below the slot", 150, 221, nullptr, false},
        {"the mod's amulet type 201", 150, 150, itemType(201), true},
        {"another item type", 150, 150, itemType(13), false},
        {"unidentified (flag 0x10 missing)", 150, 150, [this](Unit* a) { world().SetItemFlags(a, 0x01); }, false},
        {"stat 360 is 0", 150, 150, [this](Unit* a) { world().SetBaseStat(a, 360, 0); }, false},
        {"stat 206 set", 150, 150, [this](Unit* a) { world().SetBaseStat(a, 206, 1); }, false},
        {"stat 486 set", 150, 150, [this](Unit* a) { world().SetBaseStat(a, 486, 3); }, false},
        {"no item held", 150, 150, [this](Unit*) { client().SetHoveredItem(nullptr); }, false},
    };
    for (const Case& c : cases) {
        world().ClearCalls();
        client().Clear();
        Unit* amulet = HoldAmulet();
        if (c.change) c.change(amulet);
        Click(c.x, c.y);
        // Handed over or not, the click is consumed: handled 1, result 0, one dispatch stop, x and
        // y passed to Off9F7B0, no host handler call, and the click time updated.
        EXPECT_EQ(HandedOver(), c.handed ? std::vector<Words>{{ToWord(amulet)}} : std::vector<Words>{}) << c.name;
        EXPECT_EQ(record_->handled, 1) << c.name;
        EXPECT_EQ(record_->result, 0) << c.name;
        EXPECT_EQ(client().dispatchStops(), 1) << c.name;
        EXPECT_EQ(world().Calls(acc::D2CLIENT_Off9F7B0).calls(), (std::vector<Words>{{c.x, c.y}})) << c.name;
        EXPECT_TRUE(world().Calls(acc::D2CLIENT_OffA0320).calls().empty()) << c.name;
        EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_LastUnitClickTime), now_) << c.name;
    }
}

// Class id 99999 has no item record, and the record check alone refuses it; restoring the class id
// lets the same click hand the amulet over.
TEST_F(AltarPanelClickTest, AnItemWithoutARecordIsRefused) {
    // The item type is answered whatever the record, so only the record check refuses it.
    MRVN_STAND_IN(world(), D2COMMON_GetItemType, [](Unit*) { return 12; });
    Unit* amulet = HoldAmulet();
    const int32_t record = amulet->classId;
    amulet->classId = 99999;
    Click(150, 150);
    EXPECT_TRUE(HandedOver().empty());
    amulet->classId = record;
    Click(150, 150);
    EXPECT_EQ(HandedOver().size(), 1u);
}

// A non-zero busy answer consumes the click and does nothing else. With no local player the record
// is left untouched and neither the own nor the host handler acts.
TEST_F(AltarPanelClickTest, TheHostsClickStateOrNoPlayerEndTheClickEarly) {
    HoldAmulet();
    busy_ = 1;
    Click(150, 150);
    EXPECT_EQ(record_->handled, 1);
    EXPECT_TRUE(world().Calls(acc::D2CLIENT_Off9F7B0).calls().empty());
    EXPECT_TRUE(HandedOver().empty());

    busy_ = 0;
    client().SetLocalPlayer(nullptr);
    client().Clear();
    Click(150, 150);
    EXPECT_EQ(record_->handled, 0) << "left as it came";
    EXPECT_EQ(client().dispatchStops(), 0);
    EXPECT_TRUE(HandedOver().empty());
    EXPECT_TRUE(world().Calls(acc::D2CLIENT_OffA0320).calls().empty()) << "not the host's either";
}

// The gap is measured in unsigned 32-bit arithmetic. From 0xFFFFFF00 to 0x50 is 0x100 + 0x50 = 336
// ms, too soon, and to 0x90 is 0x100 + 0x90 = 400 ms, enough. A refused click still consumes but
// leaves the last click time as it was.
TEST_F(AltarPanelClickTest, ASecondClickWithin400MsIsConsumedAndDoesNothing) {
    Unit* amulet = HoldAmulet();
    struct Case {
        const char* name;
        uint32_t last, now;
        bool acts;
    };
    const Case cases[] = {
        {"399 ms later", 5000, 5399, false},
        {"400 ms later", 5000, 5400, true},
        {"the same tick", 5000, 5000, false},
        {"across the counter's wrap, 336 ms later", 0xFFFFFF00u, 0x50, false},
        {"across the counter's wrap, 400 ms later", 0xFFFFFF00u, 0x90, true},
    };
    for (const Case& c : cases) {
        world().ClearCalls();
        client().Clear();
        MRVN_HOST_VARIABLE(D2CLIENT_LastUnitClickTime) = c.last;
        ClickAt(150, 150, c.now);
        EXPECT_EQ(record_->handled, 1) << c.name << ": consumed either way";
        EXPECT_EQ(client().dispatchStops(), 1) << c.name;
        EXPECT_EQ(HandedOver(), c.acts ? std::vector<Words>{{ToWord(amulet)}} : std::vector<Words>{}) << c.name;
        EXPECT_EQ(world().Calls(acc::D2CLIENT_Off9F7B0).calls().size(), c.acts ? 1u : 0u) << c.name;
        EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_LastUnitClickTime), c.acts ? c.now : c.last) << c.name;
    }
}

// Every hover that is not the panel's click passes the record to the host handler unhandled and
// hands nothing over.
TEST_F(AltarPanelClickTest, AClickNotOnAnAltarsPanelGoesToTheHostsHandler) {
    HoldAmulet();
    for (const HoverCase& c : kHoverCases) {
        world().ClearCalls();
        client().Clear();
        Hover(c.type, c.id, c.otherPanel);
        Click(150, 150);
        const std::vector<Words>& host = world().Calls(acc::D2CLIENT_OffA0320).calls();
        if (c.click) {
            EXPECT_TRUE(host.empty()) << c.name;
            EXPECT_EQ(HandedOver().size(), 1u) << c.name;
        } else {
            EXPECT_EQ(host, (std::vector<Words>{{ToWord(record_)}})) << c.name;
            EXPECT_EQ(record_->handled, 0) << c.name;
            EXPECT_EQ(client().dispatchStops(), 0) << c.name;
            EXPECT_TRUE(HandedOver().empty()) << c.name;
        }
    }
}

// ---- the skipped host draws -----------------------------------------------------------------

TEST_F(AltarPanelTest, TheSkippedHostDrawsRunOnlyWhileTheWindowIsClosed) {
    // While the window is closed, each skipped draw calls its host routine and returns that
    // answer. While it is open, each returns 0 without calling.
    auto& a = MRVN_STAND_IN(world(), D2CLIENT_Off37740, [] { return 0x377u; });
    auto& b = MRVN_STAND_IN(world(), D2CLIENT_Off62680, [] { return 0x626u; });
    EXPECT_EQ(MrvnEdge_SkipWhileAltarOpenA(), 0x377u);
    EXPECT_EQ(MrvnEdge_SkipWhileAltarOpenB(), 0x626u);

    Open(0);   // string base 0 is an open window like any other
    EXPECT_EQ(MrvnEdge_SkipWhileAltarOpenA(), 0u);
    EXPECT_EQ(MrvnEdge_SkipWhileAltarOpenB(), 0u);
    EXPECT_EQ(a.calls().size(), 1u);
    EXPECT_EQ(b.calls().size(), 1u);

    // Off113A7C ends the interaction, so this frame closes the window and the host draws run
    // again.
    MRVN_HOST_VARIABLE(D2CLIENT_Off113A7C) = 1;
    DrawAltarPanel();   // closes
    MrvnEdge_SkipWhileAltarOpenA();
    MrvnEdge_SkipWhileAltarOpenB();
    EXPECT_EQ(a.calls().size(), 2u);
    EXPECT_EQ(b.calls().size(), 2u);
}

}   // namespace
}   // namespace mrvn
