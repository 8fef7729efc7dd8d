// The potion dots above the belt, the bar of mini skill icons and the two
// host calls they are drawn from, through the world's draw log.
#include "morvane/binding/HostEdges.h"
#include "morvane/client/PanelOverlays.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "morvane/client/AltarPanel.h"
#include "morvane/client/BuffTimers.h"
#include "morvane/client/QuickCastSlots.h"
#include "morvane/client/SkillIconFrames.h"
#include "tests/morvane/client/PanelTestSupport.h"
#include "tests/morvane/support/AllocationCounter.h"

namespace mrvn::testing {
namespace {

using Lines = std::vector<std::string>;

// ---- potion dots ---------------------------------------------------------------------------

using PotionDots = PanelTest;

// Layouts are set per belt type; the cases then wear belts of types 7, 5 and 3, or none, which the
// host answers with type 2.
TEST_F(PotionDots, FramesByRowAndItemType) {
    SetBeltLayout(7, 16, 100, 400);   // four rows
    SetBeltLayout(5, 8, 200, 450);    // two rows
    SetBeltLayout(3, 4, 300, 500);    // one row
    SetBeltLayout(2, 8, 50, 420);     // what no belt has
    // Item types 76, 77, 78 and 10 in slots 0 to 3 become dot frames 2, 3, 4 and 5 below; an empty
    // slot is frame 0.
    PutInBelt(0, 76);
    PutInBelt(1, 77);
    PutInBelt(2, 78);
    PutInBelt(3, 10);
    PutInBelt(9, 76);   // row 2: absent in a two-row belt

    // The dot frame of each of the 16 slots, in slot order.
    auto dotFrames = [](const Lines& lines) {
        std::vector<int32_t> frames;
        for (const std::string& l : lines)
            if (l.rfind("potiondots_dots ", 0) == 0) frames.push_back(std::stoi(l.substr(16)));
        return frames;
    };
    struct Case {
        const char* what;
        std::function<void()> setUp;
        std::vector<int32_t> frames;
    };
    // Rows a belt lacks draw frame 1: in a two-row belt slots 8 to 15 all show 1 even though slot
    // 9 holds a potion, which a four-row belt shows as 2.
    const Case cases[] = {
        {"a four-row belt", [&] { WearBelt(7); }, {2, 3, 4, 5, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0}},
        {"a two-row belt: rows 2 and 3 are absent",
         [&] { WearBelt(5); },
         {2, 3, 4, 5, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"a one-row belt draws nothing", [&] { WearBelt(3); }, {}},
        {"no belt has belt type 2's layout", [] {}, {2, 3, 4, 5, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"the belt panel open", [&] { WearBelt(7), SetBeltPanelOpen(true); }, {}},
        {"belt_status off", [&] { WearBelt(7), gSettings.mod.belt_status.value = 0; }, {}},
    };
    // Each case starts with nothing equipped, the belt panel closed and belt_status on, so only
    // its own set-up differs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (Unit* item : world().InventoryItems(me()))
            if (ItemDataOf(item)->storagePage == kItemPageEquipped) world().TakeFromInventory(item);
        SetBeltPanelOpen(false);
        gSettings.mod.belt_status.value = 1;
        c.setUp();
        EXPECT_EQ(dotFrames(Frame([&] { DrawPotionDots(me()); })), c.frames);
    }
    // The no-belt case is the fourth draw, so the fourth recorded query must carry belt type 2 as
    // its first argument.
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10991).calls().at(3)[0], 2u) << "belt type 2 without a belt";
}

TEST_F(PotionDots, TheBarAndEachRowsDotSitInTheirColumn) {
    SetBeltLayout(5, 8, 200, 450);
    WearBelt(5);
    PutInBelt(5, 77);
    // Belt 5 at (200, 450) puts its columns at x 198, 229, 260 and 291, 31 apart, at y 448. Each
    // column draws its bar and row 0's dot one pixel right; rows 1 to 3 follow at +9, +17 and +25.
    // Slot 5 is row 1, column 1, so its frame 3 lands at 238; rows 2 and 3 are absent and draw
    // frame 1.
    const Lines expected = {
        "potiondots_bar 0 (198,448) c-1 m5 e0",  "potiondots_dots 0 (199,448) c-1 m5 e0",
        "potiondots_bar 0 (229,448) c-1 m5 e0",  "potiondots_dots 0 (230,448) c-1 m5 e0",
        "potiondots_bar 0 (260,448) c-1 m5 e0",  "potiondots_dots 0 (261,448) c-1 m5 e0",
        "potiondots_bar 0 (291,448) c-1 m5 e0",  "potiondots_dots 0 (292,448) c-1 m5 e0",
        "potiondots_dots 0 (207,448) c-1 m5 e0", "potiondots_dots 3 (238,448) c-1 m5 e0",
        "potiondots_dots 0 (269,448) c-1 m5 e0", "potiondots_dots 0 (300,448) c-1 m5 e0",
        "potiondots_dots 1 (215,448) c-1 m5 e0", "potiondots_dots 1 (246,448) c-1 m5 e0",
        "potiondots_dots 1 (277,448) c-1 m5 e0", "potiondots_dots 1 (308,448) c-1 m5 e0",
        "potiondots_dots 1 (223,448) c-1 m5 e0", "potiondots_dots 1 (254,448) c-1 m5 e0",
        "potiondots_dots 1 (285,448) c-1 m5 e0", "potiondots_dots 1 (316,448) c-1 m5 e0",
    };
    EXPECT_EQ(Frame([&] { DrawPotionDots(me()); }), expected);
}

TEST_F(PotionDots, AMissingImageSkipsTheFrameAndIsLoadedAgain) {
    SetBeltLayout(7, 16, 100, 400);
    WearBelt(7);
    // While the bar image is missing the whole overlay is skipped, dots included.
    client().SetImageMissing("DATA\\GLOBAL\\ui\\PANEL\\potiondots_bar", true);
    EXPECT_TRUE(Frame([&] { DrawPotionDots(me()); }).empty());
    client().SetImageMissing("DATA\\GLOBAL\\ui\\PANEL\\potiondots_bar", false);
    EXPECT_EQ(Frame([&] { DrawPotionDots(me()); }).size(), 20u);
    EXPECT_EQ(Frame([&] { DrawPotionDots(me()); }).size(), 20u);
    // The dots once, the bar twice (failed, then loaded); a game left loads both again.
    EXPECT_EQ(client().loadedImages().size(), 3u);
    // Forgets the loaded images as leaving a game does, so the next draw loads both images again.
    DropPanelImages();
    EXPECT_EQ(Frame([&] { DrawPotionDots(me()); }).size(), 20u);
    EXPECT_EQ(client().loadedImages().size(), 5u);
}

// ---- the skill bar ---------------------------------------------------------------------------

class SkillBar : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        world().MakeSkillRecords(400);
        UnbindAll();
        // Every hotkey slot starts with no skill and the right hand, so only the slots a test
        // fills can draw.
        for (int32_t slot = 0; slot < kSkillHotkeySlots; ++slot) {
            SkillIds()[slot] = -1;
            LeftHand()[slot] = 0;
        }
        // The host's usability code per skill.
        MRVN_STAND_IN(world(), D2COMMON_Ord10787, [](Unit*, UnitSkill* skill) {
            // Skill 36 reports 0, skill 40 reports 6 and every other skill 2; the expected draws
            // pair these with effects e0, e4 and e1.
            const int32_t id = skill->record->id;
            return id == 36 ? 0 : id == 40 ? 6 : 2;
        });
    }
    static int32_t* SkillIds() { return CellTarget<int32_t>(D2CLIENT_Off119D30); }
    static int32_t* LeftHand() { return CellTarget<int32_t>(D2CLIENT_Off119E20); }
    // has decides whether the player owns the skill; only the primary key is bound, and none for
    // kUnboundKey.
    void Slot(int32_t slot, int32_t skill, bool has, uint16_t key, bool leftHand = false) {
        SkillIds()[slot] = skill;
        LeftHand()[slot] = leftHand ? 1 : 0;
        if (has) world().GiveSkill(me(), skill, 1);
        if (key != kUnboundKey) Bind(SkillHotkeyCommand(slot), kPrimarySlot, key);
    }
};

TEST_F(SkillBar, DrawsBoundRightHandSkillsTheLocalPlayerHasWithoutGaps) {
    world().SetString(0xF18, u"mwu");
    world().SetString(0xF39, u"Delete");
    // Of the slots set up here only 0, 8, 9 and 10 draw: a skill the player has, the right hand
    // and a bound primary key.
    Slot(0, 36, true, 'Q');
    Slot(1, 37, false, 'W');                          // not the player's: no place taken
    Slot(2, 38, true, 'R', true);                     // a left-hand hotkey
    Slot(3, 39, true, kUnboundKey);                   // no key
    Bind(SkillHotkeyCommand(4), kPrimarySlot, 'T');   // no skill
    Slot(5, 42, true, kUnboundKey);
    Bind(SkillHotkeyCommand(5), kSecondarySlot, 'Y');   // a secondary key only
    Slot(8, 40, true, 0x103);                           // the wheel: "mu"
    Slot(9, 41, true, 'E');
    Slot(10, 43, true, 0x2E);   // a label 24 pixels or wider is not centred
    client().SetScreen(800, 600);
    MRVN_HOST_VARIABLE(D2CLIENT_ScreenShiftSide) = 2;
    // Icons run right to left from x 660 in 24-pixel steps at y 548 on the 800 by 600 screen.
    // Short labels are centred on the icon, 'Q' at +9 and 'mu' at +7, while 'Delete' starts at the
    // icon's own x.
    const Lines expected = {
        "skillicons_mini 204 (660,548) c-1 m5 e0", "text 'Q' f0 (669,548) c4 l0",
        "skillicons_mini 237 (636,548) c-1 m5 e4", "text 'mu' f0 (643,548) c4 l0",
        "skillicons_mini 210 (612,548) c-1 m5 e1", "text 'E' f0 (621,548) c4 l0",
        "skillicons_mini 213 (588,548) c-1 m5 e1", "text 'Delete' f0 (588,548) c4 l0",
    };
    EXPECT_EQ(Frame([&] { DrawSkillBar(me()); }), expected);
    // Drawing leaves the font set to 1.
    EXPECT_EQ(client().font(), 1) << "font 1 afterwards";
    EXPECT_EQ(GetSkillIconFrame(40), 237);
}

TEST_F(SkillBar, HiddenBySettingUiState33AndShiftedSides) {
    Slot(0, 36, true, 'Q');
    struct Case {
        const char* what;
        uint32_t setting;
        bool ui33;
        int32_t side;
        bool drawn;
    };
    // The bar draws only with skill_bar on, UI 33 closed and a screen shift of 0 or 2.
    const Case cases[] = {
        {"shown", 1, false, 0, true},
        {"skill_bar off", 0, false, 0, false},
        {"UI 33 open", 1, true, 0, false},
        {"shifted to side 1", 1, false, 1, false},
        {"shifted to side 3", 1, false, 3, false},
        {"side 2 keeps it", 1, false, 2, true},
    };
    for (const Case& c : cases) {
        gSettings.mod.skill_bar.value = c.setting;
        client().SetPanel(33, c.ui33);
        MRVN_HOST_VARIABLE(D2CLIENT_ScreenShiftSide) = c.side;
        EXPECT_EQ(Frame([&] { DrawSkillBar(me()); }).empty(), !c.drawn) << c.what;
    }
}

TEST_F(SkillBar, HotkeyLabels) {
    world().SetString(0xF18, u"mwu");
    world().SetString(0xF19, u"mwd");
    world().SetString(0xF2F, u"Shft");
    Bind(14, kPrimarySlot, 0x103);
    Bind(15, kPrimarySlot, 0x104);
    Bind(21, kPrimarySlot, 'Z');
    Bind(46, kPrimarySlot, 16);
    world().SetString(0xEB2, u"-");
    Bind(53, kSecondarySlot, 'X');   // the label is the primary key's: unbound
    struct Case {
        int32_t slot;
        int32_t command;
        const char16_t* label;
    };
    // Slots 0, 1, 7, 8 and 15 map to commands 14, 15, 21, 46 and 53; slots 16 and -1 have no
    // command and no label. The wheel keys' host strings "mwu" and "mwd" show as "mu" and "md";
    // slot 15 has only a secondary key, so its label is the host's 0xEB2 string.
    const Case cases[] = {
        {0, 14, u"mu"}, {1, 15, u"md"},    {7, 21, u"Z"},     {8, 46, u"Shft"},
        {15, 53, u"-"}, {16, -1, nullptr}, {-1, -1, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SkillHotkeyCommand(c.slot), c.command) << c.slot;
        const char16_t* label = GetSkillHotkeyLabel(c.slot);
        if (c.label == nullptr) {
            EXPECT_EQ(label, nullptr) << c.slot;
        } else {
            ASSERT_NE(label, nullptr) << c.slot;
            EXPECT_EQ(std::u16string(label), c.label) << c.slot;
        }
    }
}

// ---- the two host calls ----------------------------------------------------------------------

TEST_F(PanelTest, ViewOverlaysDrawForAPlayerThenLookUpTheRoom) {
    // A right-hand skill 36 bound to Q and one buff timer, so the buff icons and the skill bar
    // both have something to draw.
    world().MakeSkillRecords(400);
    for (int32_t slot = 0; slot < kSkillHotkeySlots; ++slot) CellTarget<int32_t>(D2CLIENT_Off119D30)[slot] = -1;
    CellTarget<int32_t>(D2CLIENT_Off119D30)[0] = 36;
    world().GiveSkill(me(), 36, 1);
    UnbindAll();
    Bind(14, kPrimarySlot, 'Q');
    MRVN_STAND_IN(world(), D2COMMON_Ord10787, [](Unit*, UnitSkill*) { return 1; });
    ClearBuffTimers();
    SetBuffTimer(14, 36, 1, 100, 0, 0, 1);
    Room* room = world().AddRoom(1);
    world().Place(me(), room, 5, 5);
    Unit* monster = world().AddMonster(5);
    world().Place(monster, room, 6, 6);

    client().ClearDraws();
    // The call returns the unit's room after drawing, here the room the player was placed in.
    EXPECT_EQ(MrvnEdge_DrawViewOverlays(me()), room);
    const auto images = client().DrawsOf(DrawCall::Image);
    ASSERT_FALSE(images.empty());
    EXPECT_EQ(images[0].x, 116) << "the buff icons first";
    EXPECT_EQ(client().DrawsOf(DrawCall::ImageEffect).size(), 1u) << "then the skill bar";

    client().ClearDraws();
    EXPECT_EQ(MrvnEdge_DrawViewOverlays(monster), room) << "the room of any unit";
    EXPECT_TRUE(client().draws().empty()) << "no overlays without player data";
    // With a null unit it returns whatever D2COMMON_GetUnitRoom gives for null.
    EXPECT_EQ(MrvnEdge_DrawViewOverlays(nullptr), D2COMMON_GetUnitRoom(nullptr));
    // Cleared again so this buff timer does not carry over into later tests.
    ClearBuffTimers();
}

TEST_F(PanelTest, BottomOverlaysDrawThePotionDotsAndTheAltarPanelThenCallTheHost) {
    auto& host = MRVN_STAND_IN(world(), D2CLIENT_Off50E70, [] {});
    SetBeltLayout(7, 16, 100, 400);
    WearBelt(7);
    // An altar window that is open while the host's interaction with class 620 lasts.
    ResetAltarPanelForTests();
    gSelectedAltar = 5000;
    MRVN_HOST_VARIABLE(D2CLIENT_Off11C2FC) = 1;
    MRVN_HOST_VARIABLE(D2CLIENT_Off113ABA) = 1;
    MRVN_HOST_VARIABLE(D2CLIENT_Off113A7C) = 0;
    const uint32_t altarId = 7;   // the variable is not 4-byte aligned in the host's image
    // Written byte by byte through memcpy because of that misalignment.
    std::memcpy(reinterpret_cast<void*>(*D2CLIENT_Off113AC6()), &altarId, sizeof altarId);
    MRVN_HOST_VARIABLE(D2CLIENT_Off113AF4) = 620;
    client().ClearDraws();
    MrvnEdge_DrawBottomOverlays();
    // Belt 7 draws 20 images, four bars and sixteen dots at indices 0 to 19, so the altar window
    // starts at index 20.
    ASSERT_GT(client().draws().size(), 20u);
    EXPECT_EQ(client().draws()[19].kind, DrawCall::Image) << "the dots first";
    EXPECT_EQ(client().draws()[20].kind, DrawCall::Rectangle) << "then the altar window's background";
    EXPECT_EQ(client().DrawsOf(DrawCall::FrameBorder).size(), 1u);
    ResetAltarPanelForTests();
    EXPECT_EQ(host.calls().size(), 1u);
    // The belt query comes before the host's own drawing routine.
    EXPECT_EQ(world().callOrder({"D2COMMON_Ord10991", "D2CLIENT_Off50E70"}),
              (std::vector<std::string>{"D2COMMON_Ord10991", "D2CLIENT_Off50E70"}));

    client().SetLocalPlayer(nullptr);
    client().ClearDraws();
    MrvnEdge_DrawBottomOverlays();
    // Without a local player neither the dots nor the altar window draw, yet the host routine
    // still runs.
    EXPECT_TRUE(client().draws().empty());
    EXPECT_EQ(host.calls().size(), 2u) << "the host's drawing runs without a player too";
}

}   // namespace
}   // namespace mrvn::testing
