// Shared set-up of the panel tests: a local player with an inventory and a
// belt grid, belt types and layouts answered per belt, the host's item-picture
// routines, and the draw log written as short lines.
#pragma once
#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/records/ClientRecords.h"
#include "morvane/binding/records/TypeData.h"
#include "morvane/binding/records/Unit.h"
#include "morvane/client/BeltPanel.h"
#include "morvane/client/PanelImages.h"
#include "morvane/client/WindowProc.h"
#include "morvane/core/Settings.h"
#include "tests/morvane/client/KeyTestSupport.h"
#include "tests/morvane/support/SimClient.h"

namespace mrvn::testing {

class PanelTest : public KeyTest {
protected:
    static constexpr int32_t kBeltGrid = 1;
    static constexpr int32_t kPictureWidth = 28, kPictureHeight = 56;

    void SetUp() override {
        KeyTest::SetUp();
        DropPanelImages();
        saved_[0] = gSettings.mod.belt_status.value;
        saved_[1] = gSettings.mod.skill_bar.value;
        saved_[2] = gSettings.mod.equipment_lock.value;
        gSettings.mod.belt_status.value = 1;
        gSettings.mod.skill_bar.value = 1;
        gSettings.mod.equipment_lock.value = 0;
        ResetHoverState();
        gBeltRowMode = 0;
        me_ = client().AddPlayer("Alice");
        // Each frame of a loaded image has its header in the host's image,
        // zeroed until something writes it.
        MRVN_STAND_IN(world(), D2CMP_GetImageFrame, [this](void* image, int32_t frame) -> void* {
            return frameHeaders_[{image, frame}].data();
        });
        world().SetGridSize(kBeltGrid, 4, 4);
        world().GridOf(me_, kBeltGrid);
        MRVN_STAND_IN(world(), D2COMMON_Ord10835, [this](Unit* belt) {
            auto found = beltTypes_.find(belt);
            return found == beltTypes_.end() ? 0 : found->second;
        });
        MRVN_STAND_IN(world(), D2COMMON_Ord10991, [this](int32_t type, int32_t, BeltLayout* out) {
            auto found = layouts_.find(type);
            if (found == layouts_.end()) return;
            out->slotCount = found->second[0];
            out->left = found->second[1];
            out->top = found->second[2];
        });
    }
    void TearDown() override {
        gSettings.mod.belt_status.value = saved_[0];
        gSettings.mod.skill_bar.value = saved_[1];
        gSettings.mod.equipment_lock.value = saved_[2];
        ResetHoverState();
        gBeltRowMode = 0;
        DropPanelImages();
        KeyTest::TearDown();
    }
    static void ResetHoverState() {
        gBuySellButtonHover = gBuySellButtonPressed = 0;
        gEquipLockButtonHover = gEquipLockButtonPressed = 0;
    }

    SimClient& client() { return world().client(); }
    Unit* me() { return me_; }

    // A belt type's layout record: slot count, left, top.
    void SetBeltLayout(int32_t type, int32_t slots, int32_t left, int32_t top) { layouts_[type] = {slots, left, top}; }
    // A worn belt of the type.
    Unit* WearBelt(int32_t type) {
        Unit* belt = world().AddItem("mbl ", 19);
        beltTypes_[belt] = type;
        world().Equip(me_, belt, 8);
        return belt;
    }
    // An item of the item type in a belt slot (column slot % 4, row slot / 4).
    Unit* PutInBelt(int32_t slot, int32_t itemType) {
        Unit* item = world().AddItem("hp1 ", itemType);
        world().PlaceInGrid(me_, item, kBeltGrid, 0, slot % 4, slot / 4);
        return item;
    }
    static void SetBeltPanelOpen(bool open) { MRVN_HOST_VARIABLE(D2CLIENT_Off11C46C) = open ? 1 : 0; }

    // The host's item-picture routines: the record gets the picture handle
    // and the kind, every step succeeds, frames are 28 x 56.
    void StandInItemPictures() {
        MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_GetItemImageRecord,
                              [this](int32_t, Unit*, ImageFrame* record, int32_t) {
                                  variantsSeen_.push_back(record->frame);
                                  flagsSeen_.push_back(record->itemFlag);
                                  record->image = kPicture;
                                  record->kind = pictureKind_;
                                  return 0;
                              });
        MRVN_STAND_IN(world(), D2CMP_Ord10005, [this](ImageFrame*, int32_t, int32_t) { return pictureReady_; });
        MRVN_STAND_IN(world(), D2CMP_GetImageFrame, [](void*, int32_t) { return kFrameCell; });
        MRVN_STAND_IN(world(), D2CMP_GetFrameWidth, [](void*, int32_t) { return kPictureWidth; });
        MRVN_STAND_IN(world(), D2CMP_GetFrameHeight, [](void*, int32_t) { return kPictureHeight; });
        MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_Off6D280,
                              [this](void*, int32_t, int32_t, int32_t) { return frameVisible_; });
        MRVN_STAND_IN(world(), D2CLIENT_Off6AEE0, [](Unit*, int32_t, int32_t, int32_t, int32_t, int32_t) {});
        MRVN_STAND_IN(world(), D2COMMON_Ord10893, [](int32_t, Unit*, int32_t, int32_t) { return 7; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10822, [](Unit*) { return 5; });
    }

    // The draw log as short lines: images by the last part of their path
    // ("picture" for an item's picture), texts with their font.
    std::vector<std::string> Drawn() const {
        std::vector<std::string> out;
        char line[640];
        for (const DrawCall& d : world_->client().draws()) {
            switch (d.kind) {
                case DrawCall::Image:
                case DrawCall::ImageEffect: {
                    std::string name = d.image == kPicture ? "picture" : world_->client().ImageName(d.image);
                    name = name.substr(name.find_last_of('\\') + 1);
                    std::snprintf(line, sizeof line, "%s %d (%d,%d) c%d m%d e%d", name.c_str(), d.frame, d.x, d.y,
                                  d.colour, d.mode, d.effect);
                    break;
                }
                case DrawCall::Text:
                case DrawCall::HoverText:
                    std::snprintf(line, sizeof line, "%s '%s' f%d (%d,%d) c%d l%d",
                                  d.kind == DrawCall::Text ? "text" : "hover", d.utf8, d.font, d.x, d.y, d.colour,
                                  d.mode);
                    break;
                case DrawCall::Rectangle:
                case DrawCall::Line:
                    std::snprintf(line, sizeof line, "%s (%d,%d)-(%d,%d) c%d m%d",
                                  d.kind == DrawCall::Line ? "line" : "rect", d.x, d.y, d.x2, d.y2, d.colour, d.mode);
                    break;
                default: std::snprintf(line, sizeof line, "other %d", d.kind); break;
            }
            out.emplace_back(line);
        }
        return out;
    }
    template <class Draw>
    std::vector<std::string> Frame(Draw draw) {
        client().ClearDraws();
        draw();
        return Drawn();
    }

    static inline uint8_t gPictureBytes[4];
    alignas(4) static inline uint8_t gFrameBytes[0x20];
    static inline void* const kPicture = gPictureBytes;
    static inline void* const kFrameCell = gFrameBytes;

    // The frame headers handed out, by image and frame (32 bytes each).
    std::map<std::pair<const void*, int32_t>, std::array<int32_t, 8>> frameHeaders_;
    std::vector<int32_t> variantsSeen_;
    std::vector<int32_t> flagsSeen_;
    int32_t pictureKind_ = 0;
    int32_t pictureReady_ = 1;
    int32_t frameVisible_ = 1;

private:
    Unit* me_ = nullptr;
    std::map<Unit*, int32_t> beltTypes_;
    std::map<int32_t, std::array<int32_t, 3>> layouts_;
    uint32_t saved_[3] = {};
};

}   // namespace mrvn::testing
