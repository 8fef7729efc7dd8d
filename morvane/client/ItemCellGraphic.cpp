/*
 * Draws an item's inventory picture for the host. A zeroed picture record is handed to the host's
 * image routine to fill, and the draw mode is chosen from that record. The frame is then checked
 * and placed by its bottom edge, and the picture is drawn with the item's colour shift, followed
 * by the host's overlay at the picture's centre. Gold picks its frame from the amount of the pile.
 * Refusable items of type 221 that the allow check rejects, and ethereal items, are drawn in the
 * see-through mode.
 */
#include "morvane/client/ItemCellGraphic.h"

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/ClientRecords.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/binding/records/Unit.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/rules/ItemRules.h"
#include "morvane/rules/TownAreaRules.h"

namespace mrvn {

namespace {

constexpr int32_t kGoldItemType = 4;
constexpr int32_t kRefusableItemType = 221;
constexpr int32_t kRefusablePictureKind = 4;
constexpr int32_t kItemNotAllowed = -1;
constexpr uint32_t kEtherealFlag = 0x400000;
constexpr int32_t kDrawModeSeeThrough = 1, kDrawModeNormal = 5;
constexpr int32_t kAnyViewer = -1;   // the item-image routine's first value
constexpr int32_t kOverlayAlpha = 255;
constexpr char kSourceTag[] = "ItemCellGraphic";

int32_t DrawMode(Unit* item, const ImageFrame& record) {
    // See-through only when the record's kind is 4, the item's type is 221 and the allow check
    // answers -1. Every other item is decided by the ethereal flag alone.
    if (record.kind == kRefusablePictureKind && D2COMMON_GetItemType(item) == kRefusableItemType &&
        CheckItemAllowedHook(item) == kItemNotAllowed)
        return kDrawModeSeeThrough;
    return D2COMMON_CheckItemFlag(item, kEtherealFlag, 0, kSourceTag) != 0 ? kDrawModeSeeThrough : kDrawModeNormal;
}

}   // namespace

int32_t GoldPictureVariant(int32_t amount) noexcept {
    // The thresholds are tested from the top down. For example, 750 pieces fail the 5000 test and
    // pass the 500 test, giving variant 2.
    if (amount >= 5000) return 3;
    if (amount >= 500) return 2;
    if (amount >= 100) return 1;
    return 0;
}

int32_t DrawItemCellGraphic(Unit* item, int32_t x, int32_t y) {
    ItemData* data = ItemDataOf(item);
    if (data == nullptr) return 0;
    const int32_t variant =
        D2COMMON_GetItemType(item) == kGoldItemType ? GoldPictureVariant(D2COMMON_GetUnitStat(item, kStatGold, 0)) : 0;

    // The record is zeroed host-sized storage used through an ImageFrame view, so every field not
    // set here starts at zero.
    alignas(4) uint8_t recordBytes[kImageFrameBytes] = {};
    auto& record = *reinterpret_cast<ImageFrame*>(recordBytes);
    // Where the host's routine takes the variant from is not confirmed: the
    // frame field, which it fills, is given it.
    record.frame = variant;
    record.itemFlag = 1;
    MrvnOut_D2CLIENT_GetItemImageRecord(static_cast<uint32_t>(kAnyViewer), item, &record, 0);
    const int32_t mode = DrawMode(item, record);

    // If either host check fails, the function returns 0 before anything is drawn.
    if (D2CMP_Ord10005(&record, 0, 1) == 0) return 0;
    void* frame = D2CMP_GetImageFrame(record.image, record.frame);
    const int32_t width = D2CMP_GetFrameWidth(record.image, record.frame);
    const int32_t height = D2CMP_GetFrameHeight(record.image, record.frame);
    const int32_t bottom = y + height;   // pictures are drawn from their bottom edge
    if (MrvnOut_D2CLIENT_Off6D280(frame, static_cast<uint32_t>(x), static_cast<uint32_t>(bottom), 0) == 0) return 0;
    const int32_t shift = GetItemGraphicFrame(data->updateValue, item, record.itemFlag, 1);
    D2GFX_DrawImage(&record, x, bottom, -1, mode, shift);
    // The overlay is placed at the picture's centre. For example, a 28x56 picture at (100, 200)
    // puts it at (114, 228).
    D2CLIENT_Off6AEE0(item, kOverlayAlpha, 0, x + width / 2, y + height / 2, 0);
    return 1;
}

}   // namespace mrvn

extern "C" uint32_t MRVN_STDCALL DrawItemCellGraphic(mrvn::Unit* item, int32_t x, int32_t y) {
    return static_cast<uint32_t>(mrvn::DrawItemCellGraphic(item, x, y));
}
