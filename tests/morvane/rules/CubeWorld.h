// A player with a cube in the simulated world for the transmutation tests:
// items put on the cube page by code, type, quality and stats, recipes in the
// world's table, and recorders for the host's matcher, output routine and
// item routine.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <tuple>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/core/ids/ItemQualities.h"
#include "morvane/rules/CubeRecipes.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn::testing {

// The matcher's view of one call: the input asked for and its quantity in the copy.
struct MatcherCall {
    int32_t input;
    uint8_t quantity;
    bool operator==(const MatcherCall&) const = default;
};

class CubeWorld : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        world().MakeItemStatCostRecords(512);
        world().MakeLevelRecords(200);
        // Class 0 is kept out of the tests: an input naming it by class alone is empty.
        world().AddItemRecord("nul ");
        game_ = world().game();
        game_->frame = 1000;
        room_ = world().AddRoom(109, 5000, 5000, 100, 100);
        player_ = world().AddPlayer("Alice", 1);
        world().Place(player_, room_, 5050, 5050);
        MRVN_STAND_IN(world(), D2COMMON_Ord10106, [](Unit* item) { return ItemDataOf(item)->quality; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10225, [this](Unit* item) { return ethereal_.count(item) ? 1 : 0; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10366, [this](Unit* item) { return socketed_.count(item) ? 1 : 0; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10048, [this](Unit* item) { return stackable_.count(item) ? 1 : 0; });
        MRVN_STAND_IN(world(), D2COMMON_GetQuestFlag, [this](void* record, int32_t quest, int32_t flag) {
            return quests_.count({record, quest, flag}) ? 1 : 0;
        });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off70240,
                              [this](CubeRecipe* copy, Inventory*, GameInstance*, int32_t input, Unit** items, void*) {
                                  matcherCalls_.push_back({input, copy->inputs[input].quantity});
                                  matcherFirstItem_ = items != nullptr ? items[0] : nullptr;
                                  return matcher_(copy, input) ? 1u : 0u;
                              });
        MRVN_STAND_IN(world(), D2GAME_Off72220, [this](GameInstance*, Unit*, CubeRecipe* copy, void*) -> Unit* {
            std::memcpy(&handedCopy_, copy, sizeof handedCopy_);
            for (Unit* item : world().InventoryItems(player_))
                pagesDuringOutput_.push_back(ItemDataOf(item)->storagePage);
            if (output_ == nullptr) return nullptr;
            Unit* made = output_();
            return made;
        });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffD39B0, [this](Unit* item, Unit*, GameInstance*) {
            removedItems_.push_back(item);
            world().TakeFromInventory(item);
            return 1u;
        });
        MRVN_STAND_IN(world(), D2COMMON_SetItemFlag, [](Unit*, uint32_t, int32_t) {});
        MRVN_STAND_IN(world(), D2COMMON_Ord10050, [](Inventory*, Unit*) { return 1; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10201, [](Unit*, int32_t) {});
        MRVN_STAND_IN(world(), D2COMMON_Ord10890, [](Unit*) { return 1; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10914, [this](Unit* item, ItemProperty* p, int32_t) {
            properties_.push_back({item, p->id, p->parameter, p->minimum, p->maximum});
            return 1;
        });
    }

    // A new player with an empty inventory in place of the old one (one per case of a table).
    void NewPlayer() {
        player_ = world().AddPlayer("Bob", 1);
        world().Place(player_, room_, 5050, 5050);
    }
    // An item of the code on the cube page; items of one code share their record (class).
    Unit* CubeItem(const char* code, int32_t type = 0, int32_t quality = kItemQualityNormal) {
        Unit* item = LooseItem(code, type, quality);
        world().PutInInventory(player_, item);
        ItemDataOf(item)->storagePage = kItemPageCube;
        return item;
    }
    Unit* LooseItem(const char* code, int32_t type = 0, int32_t quality = kItemQualityNormal) {
        const int32_t index = world().ItemRecordByCode(code);
        world().ItemRecordAt(index)->itemType = static_cast<int16_t>(type);
        Unit* item = world().AddUnitOfType(kUnitItem, index);
        ItemDataOf(item)->quality = quality;
        return item;
    }
    Unit* Stack(const char* code, int32_t type, int32_t quantity) {
        Unit* item = CubeItem(code, type);
        stackable_.insert(item);
        world().SetBaseStat(item, 70, quantity);
        return item;
    }
    int32_t ClassOf(const char* code) { return world().ItemRecordByCode(code); }
    CubeItems Items() {
        CubeItems items;
        EXPECT_TRUE(CollectCubeItems(player_->inventory, &items));
        return items;
    }

    // A recipe of `inputs` inputs that any class may make on any difficulty.
    CubeRecipe* Recipe(uint16_t inputs, uint8_t kind = 0, uint8_t operation = 0) {
        CubeRecipe* recipe = world().AddCubeRecipe();
        recipe->enabled = 1;
        recipe->kind = kind;
        recipe->charClass = 255;
        recipe->operation = operation;
        recipe->inputCount = inputs;
        return recipe;
    }
    static void ByClass(CubeInput& input, int32_t classId, uint8_t quantity = 0) {
        input.descriptor = 0x1u | static_cast<uint32_t>(classId) << 16;
        input.quantity = quantity;
    }
    static void ByType(CubeInput& input, int32_t type, uint8_t quantity = 0) {
        input.descriptor = 0x2u | static_cast<uint32_t>(type) << 16;
        input.quantity = quantity;
    }
    // Output 0 made of an item of the code, put in the cube.
    void OutputsItem(const char* code, int32_t type = 0) {
        output_ = [this, code = std::string(code), type] { return CubeItem(code.c_str(), type); };
    }

    struct AddedProperty {
        Unit* item;
        int32_t id, parameter, minimum, maximum;
        bool operator==(const AddedProperty&) const = default;
    };

    GameInstance* game_ = nullptr;
    Room* room_ = nullptr;
    Unit* player_ = nullptr;
    std::set<Unit*> ethereal_, socketed_, stackable_;
    std::set<std::tuple<void*, int32_t, int32_t>> quests_;
    std::function<bool(CubeRecipe*, int32_t)> matcher_ = [](CubeRecipe*, int32_t) { return true; };
    std::function<Unit*()> output_;
    std::vector<MatcherCall> matcherCalls_;
    Unit* matcherFirstItem_ = nullptr;   // the first of the item list handed to the last call
    CubeRecipe handedCopy_{};
    std::vector<uint8_t> pagesDuringOutput_;
    std::vector<Unit*> removedItems_;
    std::vector<AddedProperty> properties_;
};

}   // namespace mrvn::testing
