// The item screens' buttons: the equipment lock with its hover text, the
// stash tabs, the buy/sell button with its tooltip, and when the host's own
// routine runs after them.
#include "morvane/binding/HostEdges.h"
#include "morvane/client/ItemScreenButtons.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "morvane/shared/ClientState.h"
#include "tests/morvane/client/PanelTestSupport.h"

namespace mrvn::testing {
namespace {

using Lines = std::vector<std::string>;

// The hover text is drawn one to the right of its button and 36 above it, as in (630,579) →
// (631,543) and (260,536) → (261,500).
constexpr int32_t kPanelX = 40;   // bottom = 600
// The gambler's id belongs to a class-147 monster placed in a room. Setting it as the current NPC
// removes the buy/sell button's tooltip.
constexpr int32_t kNpcId = 0x51, kGamblerId = 0x52;

class ItemScreenButtons : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        MRVN_HOST_VARIABLE(D2CLIENT_PanelOffsetX) = kPanelX;
        MRVN_HOST_VARIABLE(D2CLIENT_PanelOffsetY) = 0;
        // This is the host's store flag. When it is 0, the buy/sell button is not drawn.
        MRVN_HOST_VARIABLE(D2CLIENT_Off1197A8) = 1;
        // Stash tabs appear only when the game-info text is neither empty nor null.
        client().SetGameInfoText("Baal run");
        world().SetKeyString("InventoryLock", u"Lock");
        world().SetKeyString("NPCRefresh", u"Refresh");
        client().AddUnit(kUnitMonster, 10, kNpcId);
        world().Place(client().AddUnit(kUnitMonster, 147, kGamblerId), world().AddRoom(150), 10, 10);
        SetNpcId(kNpcId);
        host_ = &MRVN_STAND_IN(world(), D2CLIENT_Off8CFB0, [](uint32_t) {});
        // gCurrentStashPage is a global that outlives each test, so TearDown sets it back to 0.
        gCurrentStashPage = 2;
        UnbindAll();
    }
    void TearDown() override {
        gCurrentStashPage = 0;
        PanelTest::TearDown();
    }
    // The id is written into the memory the host's NPC unit id pointer refers to.
    static void SetNpcId(uint32_t id) { std::memcpy(reinterpret_cast<void*>(*D2CLIENT_NpcUnitId()), &id, sizeof id); }
    Lines Buttons() {
        // Drawing goes through the host-facing edge. Its 0x77 argument is the value later passed
        // on to the host routine.
        return Frame([] { MrvnEdge_DrawItemScreenButtons(0x77); });
    }
    StandIn* host_ = nullptr;
};

// The lock frame is 24 + 2 × lock + pressed. For example, locked and pressed gives 24 + 2 + 1 =
// 27. The hover text appears only when the hover flag is set.
TEST_F(ItemScreenButtons, TheEquipmentLockOnEveryItemScreen) {
    struct Case {
        const char* what;
        int32_t screen;
        uint32_t lock;
        int32_t pressed, hover;
        Lines expected;
    };
    const Case cases[] = {
        {"inventory, unlocked", 1, 0, 0, 0, {"buysellbtn 24 (630,579) c-1 m5 e0"}},
        {"cube, pressed", 26, 0, 1, 0, {"buysellbtn 25 (630,579) c-1 m5 e0"}},
        {"UI 14, locked and pressed", 14, 1, 1, 0, {"buysellbtn 27 (630,579) c-1 m5 e0"}},
        {"inventory, locked, hovered",
         1,
         1,
         0,
         1,
         {"buysellbtn 26 (630,579) c-1 m5 e0", "hover 'Lock' f-1 (631,543) c0 l1"}},
        {"no item screen", 0, 0, 0, 1, {}},
    };
    for (const Case& c : cases) {
        // Screens 1, 12, 14, 25 and 26 are the item screens. Each case opens only its own one.
        for (int32_t screen : {1, 12, 14, 25, 26}) client().SetPanel(screen, screen == c.screen);
        gSettings.mod.equipment_lock.value = c.lock;
        gEquipLockButtonPressed = c.pressed;
        gEquipLockButtonHover = c.hover;
        Lines lines = Buttons();
        for (std::string& l : lines)   // the font a hover text is drawn in is the caller's
            if (l.rfind("hover", 0) == 0) l.replace(l.find(" f") + 2, l.find(" (") - l.find(" f") - 2, "-1");
        EXPECT_EQ(lines, c.expected) << c.what;
    }
}

// Every page other than the current one is drawn at frame 2 × page in its own slot. The current
// page is drawn last at frame 2 × page + 1, which gives 19 for page 9 in the tenth slot.
TEST_F(ItemScreenButtons, StashTabsWithTheCurrentOneLast) {
    client().SetPanel(25, true);
    client().SetPanel(12, true);   // the stash wins: no buy/sell button
    gCurrentStashPage = 9;
    const Lines expected = {
        "buysellbtn 24 (630,579) c-1 m5 e0", "stashtabs 0 (54,106) c-1 m5 e0",   "stashtabs 2 (83,106) c-1 m5 e0",
        "stashtabs 4 (112,106) c-1 m5 e0",   "stashtabs 6 (141,106) c-1 m5 e0",  "stashtabs 8 (170,106) c-1 m5 e0",
        "stashtabs 10 (199,106) c-1 m5 e0",  "stashtabs 12 (228,106) c-1 m5 e0", "stashtabs 14 (257,106) c-1 m5 e0",
        "stashtabs 16 (287,106) c-1 m5 e0",  "stashtabs 19 (316,106) c-1 m5 e0",
    };
    EXPECT_EQ(Buttons(), expected);
    gCurrentStashPage = 0;
    const Lines first = Buttons();
    // With page 0 current, its frame 1 is drawn last at the first slot, and page 1 takes slot two
    // with frame 2.
    EXPECT_EQ(first.back(), "stashtabs 1 (54,106) c-1 m5 e0");
    EXPECT_EQ(first[1], "stashtabs 2 (83,106) c-1 m5 e0");
    client().SetGameInfoText("");
    // An empty game-info text and a null one both suppress all ten tabs, leaving only the lock
    // button.
    EXPECT_EQ(Buttons(), (Lines{"buysellbtn 24 (630,579) c-1 m5 e0"})) << "no tabs with an empty game-info text";
    client().SetGameInfoText(nullptr);
    EXPECT_EQ(Buttons().size(), 1u);
}

// The buy/sell button uses frame 22, or 23 when pressed. Its tooltip adds each bound key in
// parentheses, primary first.
TEST_F(ItemScreenButtons, TheBuySellButtonAndItsTooltip) {
    client().SetPanel(12, true);
    world().SetString(0xF2F, u"Shft");
    struct Case {
        const char* what;
        std::function<void()> setUp;
        Lines expected;
    };
    const std::string lock = "buysellbtn 24 (630,579) c-1 m5 e0";
    const Case cases[] = {
        {"the button", [] {}, {lock, "buysellbtn 22 (260,536) c-1 m5 e0"}},
        {"pressed", [] { gBuySellButtonPressed = 1; }, {lock, "buysellbtn 23 (260,536) c-1 m5 e0"}},
        {"hovered without keys",
         [] { gBuySellButtonHover = 1; },
         {lock, "buysellbtn 22 (260,536) c-1 m5 e0", "hover 'Refresh' (261,500) c0 l1"}},
        {"both keys, primary first",
         [] { gBuySellButtonHover = 1, Bind(89, kPrimarySlot, 'R'), Bind(89, kSecondarySlot, 16); },
         {lock, "buysellbtn 22 (260,536) c-1 m5 e0", "hover 'Refresh (R) (Shft)' (261,500) c0 l1"}},
        {"the secondary key alone",
         [] { gBuySellButtonHover = 1, Bind(89, kSecondarySlot, 16); },
         {lock, "buysellbtn 22 (260,536) c-1 m5 e0", "hover 'Refresh (Shft)' (261,500) c0 l1"}},
        {"the map gambler", [] { gBuySellButtonHover = 1, SetNpcId(kGamblerId); }, {lock}},
        {"the host's store flag clear", [] { MRVN_HOST_VARIABLE(D2CLIENT_Off1197A8) = 0; }, {lock}},
    };
    for (const Case& c : cases) {
        // Each case's setUp changes global state, so hover, bindings, NPC and store flag are all
        // reset before it runs.
        ResetHoverState();
        UnbindAll();
        SetNpcId(kNpcId);
        MRVN_HOST_VARIABLE(D2CLIENT_Off1197A8) = 1;
        c.setUp();
        Lines lines = Buttons();
        for (std::string& l : lines)
            if (l.rfind("hover", 0) == 0) {
                const size_t font = l.rfind("' f") + 1;
                // The whole font field is removed from hover lines, since the expected lines leave
                // it out.
                l.erase(font, l.find(" (", font) - font);
            }
        EXPECT_EQ(lines, c.expected) << c.what;
    }
}

TEST_F(ItemScreenButtons, TheTooltipIsCutTo127Characters) {
    client().SetPanel(12, true);
    world().SetKeyString("NPCRefresh", std::u16string(200, u'a'));
    Bind(89, kPrimarySlot, 'R');
    gBuySellButtonHover = 1;
    client().ClearDraws();
    MrvnEdge_DrawItemScreenButtons(0);
    const auto hovers = client().DrawsOf(DrawCall::HoverText);
    ASSERT_EQ(hovers.size(), 1u);
    // The 200-character tooltip is cut to kBuySellTooltipChars − 1 characters, leaving room for a
    // terminator.
    EXPECT_EQ(hovers[0].text(), std::string(kBuySellTooltipChars - 1, 'a'));
}

// The host routine is skipped only when the belt is open in two- or four-row mode. With no local
// player it still runs, but nothing is drawn.
TEST_F(ItemScreenButtons, TheHostRoutineRunsUnlessTheBeltOwnsItsExtraRows) {
    struct Case {
        const char* what;
        bool open;
        int32_t rowMode;
        bool player;
        size_t hostCalls;
    };
    const Case cases[] = {
        {"belt closed", false, 4, true, 1},   {"open, one row", true, 1, true, 1},
        {"open, two rows", true, 2, true, 0}, {"open, four rows", true, 4, true, 0},
        {"no player", false, 0, false, 1},
    };
    client().SetPanel(1, true);
    for (const Case& c : cases) {
        host_->clear();
        SetBeltPanelOpen(c.open);
        gBeltRowMode = c.rowMode;
        client().SetLocalPlayer(c.player ? me() : nullptr);
        const Lines lines = Buttons();
        EXPECT_EQ(host_->calls().size(), c.hostCalls) << c.what;
        if (c.hostCalls == 1) {
            EXPECT_EQ(host_->last(), (std::vector<uint32_t>{0x77})) << c.what;
        }
        EXPECT_EQ(lines.empty(), !c.player) << c.what;
    }
}

}   // namespace
}   // namespace mrvn::testing
