/*
 * Draws the mod's per-frame overlays from two host call sites. DrawViewOverlays stands in for the
 * host's room look-up of the view: it draws the buff-timer icons and the skill bar, then hands
 * back the room. DrawBottomOverlays draws the potion dots and the altar panel, then runs the host
 * routine it replaced. Both run their drawing inside edge::GuardedStep, so whatever the drawing
 * does, the host call still happens. Images come from GetPanelImage; a missing image makes that
 * overlay return early and try again on the next frame.
 */
#include "morvane/client/PanelOverlays.h"

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HookEdge.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/ClientRecords.h"
#include "morvane/binding/records/DataTables.h"
#include "morvane/binding/records/Unit.h"
#include "morvane/client/AltarPanel.h"
#include "morvane/client/BeltPanel.h"
#include "morvane/client/BuffTimers.h"
#include "morvane/client/KeyBindings.h"
#include "morvane/client/PanelImages.h"
#include "morvane/client/QuickCastSlots.h"
#include "morvane/client/SkillIconFrames.h"
#include "morvane/core/Settings.h"
#include "morvane/core/ids/SkillIds.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {

namespace {

// Potion dots: frames of the dot image.
constexpr int32_t kDotEmpty = 0, kDotRowAbsent = 1, kDotHealing = 2, kDotMana = 3, kDotRejuvenation = 4, kDotOther = 5;
constexpr int16_t kHealingPotionType = 76, kManaPotionType = 77, kRejuvenationPotionType = 78;
// A dot's x is its column's x plus 8 per row, less 1: row 2 sits 15 pixels right of its column's
// left edge.
constexpr int32_t kDotRowStep = 8;   // each row's dot moves right within its column
constexpr int32_t kDotInset = 2;

// Skill bar.
constexpr int32_t kUiStateHidingOverlays = 33;
constexpr int32_t kShiftedSideA = 1, kShiftedSideB = 3;
constexpr int32_t kIconSize = 24;
// The icon x is width - 140 - 24 * drawn: on an 800-wide screen the third placed icon (drawn 2)
// starts at 612.
constexpr int32_t kBarRight = 140;        // the first icon's left edge, from the screen's right
constexpr int32_t kBarAboveBottom = 52;   // from the screen's bottom; icons are drawn from their bottom edge
constexpr int32_t kDrawModeNormal = 5;
// The host's usability code of a skill -> the icon's effect.
constexpr int32_t kSkillUnusable = 0, kSkillCode6 = 6;
constexpr int32_t kEffectUnusable = 0, kEffectCode6 = 4, kEffectUsable = 1;
constexpr int32_t kLabelFont = 0, kLabelColour = 4, kFontAfter = 1;

bool BeltPanelOpen() { return MRVN_HOST_VARIABLE(D2CLIENT_Off11C46C) != 0; }

// The row is checked before the slot is read, so slots past the belt's rows always show the absent
// frame, whatever the items array holds.
int32_t DotFrame(const BeltView& belt, int32_t slot) {
    if (slot / kBeltColumns >= belt.rows) return kDotRowAbsent;
    Unit* item = belt.items[slot];
    if (item == nullptr) return kDotEmpty;
    const ItemRecord* record = ItemRecordOf(item);
    if (record == nullptr) return kDotOther;
    switch (record->itemType) {
        case kHealingPotionType: return kDotHealing;
        case kManaPotionType: return kDotMana;
        case kRejuvenationPotionType: return kDotRejuvenation;
        default: return kDotOther;
    }
}

// Code 0 gives effect 0, code 6 gives effect 4, and every other code gives effect 1.
int32_t IconEffect(Unit* player, UnitSkill* skill) {
    const int32_t code = D2COMMON_Ord10787(player, skill);
    if (code == kSkillUnusable) return kEffectUnusable;
    return code == kSkillCode6 ? kEffectCode6 : kEffectUsable;
}

void DrawHotkeyLabel(int32_t slot, int32_t x, int32_t y) {
    const char16_t* label = GetSkillHotkeyLabel(slot);
    if (label == nullptr) return;
    D2WIN_SetTextFont(kLabelFont);
    const int32_t width = D2WIN_GetTextWidth(label);
    // A label narrower than the icon is centred: width 10 gives x + 7. A wider label starts at the
    // icon's left edge.
    D2WIN_DrawText(label, width < kIconSize ? x + (kIconSize - width) / 2 : x, y, kLabelColour, 0);
    // Font 1 is set afterwards whatever font was active before.
    D2WIN_SetTextFont(kFontAfter);
}

}   // namespace

void DrawPotionDots(Unit* player) {
    if (BeltPanelOpen() || gSettings.mod.belt_status.value == 0) return;
    const BeltView belt = ReadBelt(player);
    // A one-row belt returns before any image is loaded or drawn.
    if (belt.rows == 1) return;
    // Both images must load before anything is drawn, so a pair with only one image loaded shows
    // no dots at all.
    if (GetPanelImage(PanelImage::PotionDots) == nullptr || GetPanelImage(PanelImage::PotionDotsBar) == nullptr)
        return;   // tried again next frame
    const int32_t y = belt.top - kDotInset;
    // Every slot gets a dot, including slots in absent rows. Row 0 draws the bar first, so its dot
    // lies on top of the bar.
    for (int32_t slot = 0; slot < kBeltSlots; ++slot) {
        const int32_t column = slot % kBeltColumns, row = slot / kBeltColumns;
        const int32_t columnX = belt.left + kBeltCellSize * column;
        if (row == 0) DrawPanelFrame(PanelImage::PotionDotsBar, 0, columnX - kDotInset, y);
        DrawPanelFrame(PanelImage::PotionDots, DotFrame(belt, slot), columnX + kDotRowStep * row - 1, y);
    }
}

void DrawSkillBar(Unit* player) {
    if (gSettings.mod.skill_bar.value == 0) return;
    if (MrvnOut_D2CLIENT_GetUiState(kUiStateHidingOverlays) != 0) return;
    const int32_t side = MRVN_HOST_VARIABLE(D2CLIENT_ScreenShiftSide);
    if (side == kShiftedSideA || side == kShiftedSideB) return;
    void* image = GetPanelImage(PanelImage::SkillIconsMini);
    if (image == nullptr) return;   // tried again next frame

    // A zeroed buffer of kImageFrameBytes serves as the frame record. Only the image and the frame
    // are set, and the one record is reused for each icon.
    alignas(4) uint8_t recordBytes[kImageFrameBytes] = {};
    auto& record = *reinterpret_cast<ImageFrame*>(recordBytes);
    record.image = image;
    const int32_t width = MRVN_HOST_VARIABLE(D2CLIENT_ScreenWidth);
    const int32_t y = MRVN_HOST_VARIABLE(D2CLIENT_ScreenHeight) - kBarAboveBottom;
    const int32_t* skillIds = &MRVN_HOST_VARIABLE(D2CLIENT_Off119D30);
    const int32_t* leftHand = &MRVN_HOST_VARIABLE(D2CLIENT_Off119E20);
    // Counts only the icons actually placed, so a skipped slot leaves no gap in the bar.
    int32_t drawn = 0;
    for (int32_t slot = 0; slot < kSkillHotkeySlots; ++slot) {
        const int32_t skillId = skillIds[slot];
        // Empty slots and left-hand slots are skipped. Slots whose hotkey has no primary key are
        // skipped as well.
        if (skillId == kNoSkill || leftHand[slot] != 0) continue;
        if (IsCommandKeyBound(SkillHotkeyCommand(slot), kPrimarySlot) == 0) continue;
        UnitSkill* skill = FindUnitSkillById(player, skillId);
        if (skill == nullptr) continue;
        const int32_t x = width - kBarRight - kIconSize * drawn;
        record.frame = GetSkillIconFrame(skillId);
        // Colour -1, draw mode 5; the last argument is the effect from the skill's usability.
        D2GFX_Ord10019(&record, x, y, -1, kDrawModeNormal, IconEffect(player, skill));
        DrawHotkeyLabel(slot, x, y);
        ++drawn;
    }
}

}   // namespace mrvn

using namespace mrvn;

Room* MRVN_STDCALL mrvn::DrawViewOverlays(Unit* unit) {
    // The host's answer comes whatever the drawing does.
    if (PlayerDataOf(unit) != nullptr)
        edge::GuardedStep("DrawViewOverlays: the drawing", [&] {
            DrawBuffTimerIcons();
            DrawSkillBar(unit);
        });
    // The unit is passed through unchanged, so the host receives the same room it would have
    // received without the overlays.
    return D2COMMON_GetUnitRoom(unit);
}

void MRVN_STDCALL mrvn::DrawBottomOverlays() {
    // The replaced call runs whatever the drawing does.
    edge::GuardedStep("DrawBottomOverlays: the drawing", [] {
        Unit* player = MRVN_HOST_VARIABLE(D2CLIENT_PlayerUnit);
        if (PlayerDataOf(player) != nullptr) {
            DrawPotionDots(player);
            DrawAltarPanel();
        }
    });
    // Called after the guarded drawing, so the host's panel routine runs even when the drawing
    // fails.
    D2CLIENT_Off50E70();
}
