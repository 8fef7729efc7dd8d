// The transmute itself: matching through the host's matcher with forced and
// real quantities, paying the inputs, the output made by the host with kept
// items, parked stacks and armour carried over, and the button's steps (rate
// limit, the first recipe that matches, operations 30 and 28, chained
// transmutes, extra properties and stack repair).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "morvane/binding/HostEdges.h"
#include "morvane/core/ids/ItemQualities.h"
#include "morvane/rules/CubeRecipes.h"
#include "morvane/shared/MapTypes.h"
#include "tests/morvane/rules/CubeWorld.h"

namespace mrvn {
namespace {

using testing::MatcherCall;
using testing::ToWord;
using Words = std::vector<uint32_t>;
using Calls = std::vector<MatcherCall>;

class CubeMatch : public testing::CubeWorld {
protected:
    // Each match gets a fresh zeroed 16-byte set, so nothing from an earlier call leaks into the
    // next one.
    int32_t Match(CubeRecipe* recipe) {
        uint8_t set[16] = {};
        return MatchCubeRecipe(recipe, player_->inventory, game_, set, Items());
    }
};

TEST_F(CubeMatch, TheHostMatcherSeesQuantityOneFirstThenTheRealOne) {
    CubeRecipe* recipe = Recipe(2);
    ByType(recipe->inputs[0], 96, 3);
    ByClass(recipe->inputs[1], ClassOf("rin "));
    Stack("gma ", 96, 3);
    CubeItem("rin ");
    // The matcher refuses input 0 unless the copy carries its real quantity of 3, and it accepts
    // every other input. The expected calls show the order: input 0 is asked first at quantity 1
    // and refused, then asked again at 3 and accepted, and inputs 1 to 6 are asked once each at
    // quantity 1.
    matcher_ = [](CubeRecipe* copy, int32_t input) { return input != 0 || copy->inputs[0].quantity == 3; };
    EXPECT_EQ(Match(recipe), 1);
    EXPECT_EQ(matcherCalls_, (Calls{{0, 1}, {0, 3}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}));
    EXPECT_EQ(recipe->inputs[0].quantity, 3) << "the host's record is never written";

    // An input refused at quantity 1 whose quantity is 1 is not asked again; the rest are not asked.
    matcherCalls_.clear();
    // Here input 1 is refused at quantity 1, and its real quantity is also 1, so it gets no retry.
    // Matching stops there, so inputs 2 to 6 are never asked.
    matcher_ = [](CubeRecipe*, int32_t input) { return input != 1; };
    EXPECT_EQ(Match(recipe), 0);
    EXPECT_EQ(matcherCalls_, (Calls{{0, 1}, {1, 1}}));
}

TEST_F(CubeMatch, QuantitiesArePaidByStacksAndSingleItems) {
    struct Case {
        const char* name;
        std::vector<int32_t> stacks;   // quantities of normal-quality stackable gems
        int32_t singles;               // gems that are not stackable
        bool magicStack;               // a stack of 10 of magic quality: counts as one item
        int32_t matched;
    };
    // The recipe needs 5 of type 96. In the first case a stack of 3 plus one single gives 4, which
    // fails, while a stack of 4 plus one single gives 5. The negative stack adds 0, leaving 4. The
    // magic stack of 10 counts as a single item, so with four singles it reaches 5.
    const Case cases[] = {
        {"a stack of 3 and one single: 4 of 5", {3}, 1, false, 0},
        {"a stack of 4 and one single", {4}, 1, false, 1},
        {"two stacks of 2 and 3", {2, 3}, 0, false, 1},
        {"a negative stack counts nothing", {-7, 4}, 0, false, 0},
        {"a magic stack pays one", {}, 4, true, 1},
        {"four singles", {}, 4, false, 0},
    };
    CubeRecipe* recipe = Recipe(1);
    ByType(recipe->inputs[0], 96, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewPlayer();
        for (int32_t quantity : c.stacks) Stack("gma ", 96, quantity);
        for (int32_t i = 0; i < c.singles; ++i) CubeItem("gma ", 96);
        if (c.magicStack) {
            Unit* magic = Stack("gma ", 96, 10);
            ItemDataOf(magic)->quality = kItemQualityMagic;
        }
        EXPECT_EQ(Match(recipe), c.matched);
    }
    // An input without a quantity byte still needs one item.
    NewPlayer();
    // A class input with no quantity set needs one item of that class. A ring does not pay for an
    // amulet, so the match fails.
    CubeRecipe* amulet = Recipe(1);
    ByClass(amulet->inputs[0], ClassOf("amu "));
    CubeItem("rin ");
    EXPECT_EQ(Match(amulet), 0);
}

TEST_F(CubeMatch, CodesCi0ToCi3AreRefusedUnderRule200) {
    CubeRecipe* recipe = Recipe(1);
    recipe->inputs[0].descriptor = 0x100;   // no test of its flags: any item, and not empty
    CubeItem("rin ");
    EXPECT_EQ(Match(recipe), 1);
    // Under this code rule a cube with no ci item still matches. When the ci0 or ci3 item is
    // added, the match is refused; with the rule cleared, the same cube matches again.
    recipe->codeRule = kCubeRefusesCodesCi;
    EXPECT_EQ(Match(recipe), 1) << "no ci item";
    for (const char* code : {"ci0 ", "ci3 "}) {
        NewPlayer();
        CubeItem("rin ");
        CubeItem(code);
        recipe->codeRule = kCubeRefusesCodesCi;
        EXPECT_EQ(Match(recipe), 0) << code;
        recipe->codeRule = 0;
        EXPECT_EQ(Match(recipe), 1) << code;
    }
}

class CubeOutputs : public testing::CubeWorld {
protected:
    Unit* Create(CubeRecipe* recipe) {
        uint8_t set[16] = {};
        return CreateCubeOutputs(game_, player_, recipe, set, Items());
    }
    // Stat 70 is the quantity that Stack and the repair cases set on stackable items.
    int32_t Quantity(Unit* item) { return world().StatOf(item, 70); }
};

TEST_F(CubeOutputs, SingleInputsAreRemovedAfterTheHostMadeTheOutput) {
    CubeRecipe* recipe = Recipe(2);
    ByClass(recipe->inputs[0], ClassOf("rin "));
    ByClass(recipe->inputs[1], ClassOf("amu "));
    // Because the output names a class that no input has, neither input is kept and both are
    // removed. The jewel matches no input and stays in place. Removal happens after the host made
    // the output, so the inventory ends with the jewel followed by the made item.
    recipe->outputs[0].descriptor = 0x00420001;   // names a class no input has
    Unit* ring = CubeItem("rin ");
    Unit* amulet = CubeItem("amu ");
    Unit* jewel = CubeItem("jew ");
    OutputsItem("cap ");
    Unit* made = Create(recipe);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(removedItems_, (std::vector<Unit*>{ring, amulet}));
    EXPECT_EQ(world().InventoryItems(player_), (std::vector<Unit*>{jewel, made}));
    // The host receives a byte-identical copy at a different address, never the recipe record
    // itself.
    EXPECT_EQ(std::memcmp(&handedCopy_, recipe, sizeof handedCopy_), 0) << "the host gets an unchanged copy";
    EXPECT_NE(world().Calls(acc::D2GAME_Off72220).last()[2], ToWord(recipe));
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10201).last(), (Words{ToWord(player_), 1}));
}

TEST_F(CubeOutputs, StacksPayOneUnitPerPassAndGoAtZero) {
    struct Case {
        const char* name;
        uint8_t owed;
        std::vector<int32_t> stacks;
        std::vector<int32_t> left;   // -1: removed
    };
    // Owed units are taken one per stack per pass, and a stack that reaches 0 is removed. For
    // example, owing 2 from stacks of 1 and 5, the first pass takes one unit from each, giving 0
    // (removed) and 4, which clears the debt. The number of passes is capped at 55, so owing 60
    // from 70 leaves 15.
    const Case cases[] = {
        {"3 of a stack of 5", 3, {5}, {2}},
        {"3 of a stack of 3", 3, {3}, {-1}},
        {"2 from stacks of 1 and 5, one unit each per pass", 2, {1, 5}, {-1, 4}},
        {"at most 55 passes: 55 units of 60", 60, {70}, {15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewPlayer();
        removedItems_.clear();
        CubeRecipe* recipe = Recipe(1);
        ByType(recipe->inputs[0], 96, c.owed);
        std::vector<Unit*> stacks;
        for (int32_t quantity : c.stacks) stacks.push_back(Stack("gma ", 96, quantity));
        OutputsItem("cap ");
        ASSERT_NE(Create(recipe), nullptr);
        for (size_t i = 0; i < stacks.size(); ++i) {
            const bool removed =
                std::find(removedItems_.begin(), removedItems_.end(), stacks[i]) != removedItems_.end();
            if (c.left[i] < 0) {
                EXPECT_TRUE(removed) << i;
            } else {
                EXPECT_FALSE(removed) << i;
                EXPECT_EQ(Quantity(stacks[i]), c.left[i]) << i;
            }
        }
    }
}

TEST_F(CubeOutputs, AnOutputNamingAnInputsClassKeepsItAndMakesTheFirstUnitFree) {
    const int32_t sword = ClassOf("lsd ");
    for (bool named : {true, false}) {
        SCOPED_TRACE(named ? "kept" : "not kept");
        NewPlayer();
        removedItems_.clear();
        CubeRecipe* recipe = Recipe(2);
        ByClass(recipe->inputs[0], sword);
        ByType(recipe->inputs[1], 96, 3);
        // Bit 0x1 sits in the low half and the class in the upper 16 bits. Adding 100 to the
        // sword's class gives a class that no input has.
        recipe->outputs[0].descriptor = 0x1u | static_cast<uint32_t>(named ? sword : sword + 100) << 16;
        recipe->outputs[0].properties[0].id = 17;
        recipe->outputs[1].descriptor = 0x00070001;
        Unit* blade = CubeItem("lsd ");
        Unit* gems = Stack("gma ", 96, 5);
        OutputsItem("cap ");
        ASSERT_NE(Create(recipe), nullptr);
        // When the output names the sword's class, the blade is kept and the first gem unit is
        // free. Of the 3 owed, only 2 are paid, so the stack of 5 drops to 3, and the output entry
        // is cleared whole in the copy. Otherwise the blade goes and all 3 are paid, leaving 2.
        if (named) {
            EXPECT_TRUE(removedItems_.empty());
            EXPECT_EQ(Quantity(gems), 3) << "three owed, the first free";
            EXPECT_EQ(handedCopy_.outputs[0].descriptor, 0u);
            EXPECT_EQ(handedCopy_.outputs[0].properties[0].id, 0) << "the whole entry cleared";
        } else {
            EXPECT_EQ(removedItems_, (std::vector<Unit*>{blade}));
            EXPECT_EQ(Quantity(gems), 2);
            EXPECT_EQ(handedCopy_.outputs[0].descriptor, recipe->outputs[0].descriptor);
        }
        EXPECT_EQ(handedCopy_.outputs[1].descriptor, 0x00070001u);
    }
}

TEST_F(CubeOutputs, LeftOverStacksAbove542AreParkedOnPage255AndPutBack) {
    const int32_t ring = ClassOf("rin ");
    ClassOf("gma ");
    // AddItemRecord returns the index of the new record, so the empty loop keeps adding until
    // class 560 exists for the high stack.
    while (world().AddItemRecord("zzz ") < 560) {
    }
    world().SetGridSize(9, 3, 4);
    CubeRecipe* recipe = Recipe(1);
    ByClass(recipe->inputs[0], ring);
    CubeItem("rin ");
    Unit* high = world().AddUnitOfType(kUnitItem, 560);
    world().PutInInventory(player_, high);
    ItemDataOf(high)->storagePage = kItemPageCube;
    ItemDataOf(high)->quality = kItemQualityNormal;
    stackable_.insert(high);
    Unit* low = Stack("gma ", 96, 4);   // a left-over stack of a class below 543 stays
    OutputsItem("cap ");
    ASSERT_NE(Create(recipe), nullptr);
    // The ring is removed after the output, so it is still there while it is made.
    EXPECT_EQ(pagesDuringOutput_, (std::vector<uint8_t>{kItemPageCube, 255, kItemPageCube}));
    EXPECT_EQ(ItemDataOf(high)->storagePage, kItemPageCube);
    EXPECT_EQ(ItemDataOf(low)->storagePage, kItemPageCube);
    const Words place = world().Calls(acc::D2COMMON_PlaceItemInInventory).last();
    EXPECT_EQ(place, (Words{ToWord(player_->inventory), ToWord(high), 9, 0, kItemPageCube, 0, 0}));
    const auto& flags = world().Calls(acc::D2COMMON_SetItemFlag).calls();
    EXPECT_EQ(flags, (std::vector<Words>{{ToWord(high), 0x1, 1}, {ToWord(high), 0x20, 1}}));
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10050).last(), (Words{ToWord(player_->inventory), ToWord(high)}));
}

TEST_F(CubeOutputs, WhenTheHostMakesNothingTheInputsStay) {
    CubeRecipe* recipe = Recipe(2);
    ByClass(recipe->inputs[0], ClassOf("rin "));
    ByType(recipe->inputs[1], 96, 2);
    CubeItem("rin ");
    Unit* gems = Stack("gma ", 96, 5);
    // With no output made, no input is removed and the gem stack keeps all 5 units. Inputs are
    // paid only once an output exists.
    output_ = nullptr;
    EXPECT_EQ(Create(recipe), nullptr);
    EXPECT_TRUE(removedItems_.empty());
    EXPECT_EQ(Quantity(gems), 5);
}

TEST_F(CubeOutputs, ArmourCarriesItsShareOfDefenceOver) {
    struct Case {
        const char* name;
        int32_t defense;
        bool ethereal, sameClass, outputIsArmour;
        int32_t outputDefense;   // what the output's list holds afterwards (it starts at 320)
    };
    // The input's class ranges 100..200, the output's 300..500.
    const Case cases[] = {
        {"half way: q = 1 - (200 - 149.5) / 100", 150, false, false, true, 399},
        {"ethereal: the defence over 1.25 first", 234, true, false, true, 473},
        {"above the range: at most the maximum", 260, false, false, true, 500},
        {"just above the minimum: q = 0.005", 101, false, false, true, 301},
        {"at the minimum: q = 0", 100, false, false, true, 320},
        {"below the range: q = 0, nothing carried", 40, false, false, true, 320},
        {"an output of the same class", 150, false, true, true, 320},
        {"an output that is not armour", 150, false, false, false, 320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewPlayer();
        ethereal_.clear();
        Unit* armour = CubeItem("plt ", 50);
        ItemRecord* in = world().ItemRecordAt(armour->classId);
        in->minDefense = 100;
        in->maxDefense = 200;
        world().SetBaseStat(armour, 31, c.defense);
        if (c.ethereal) ethereal_.insert(armour);
        CubeRecipe* recipe = Recipe(1);
        ByClass(recipe->inputs[0], armour->classId);
        const char* outCode = c.sameClass ? "plt " : "gth ";
        output_ = [&, outCode] {
            Unit* made = CubeItem(outCode, c.sameClass || c.outputIsArmour ? 50 : 3);
            ItemRecord* out = world().ItemRecordAt(made->classId);
            if (!c.sameClass) {
                out->minDefense = 300;
                out->maxDefense = 500;
            }
            world().SetListStat(made->statList, 31, 320);
            return made;
        };
        Unit* made = Create(recipe);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(world().ListStat(made->statList, 31), c.outputDefense);
    }
}

TEST_F(CubeOutputs, CarriedOverDefenseStaysInTheOutputsRange) {
    ItemRecord* record = world().ItemRecordAt(world().AddItemRecord("gth ", 50));
    record->minDefense = 300;
    record->maxDefense = 500;
    // The result is the minimum plus q times the width, rounded down, so 0.4999 × 200 = 99.98
    // gives 399. It is capped at the maximum, so 7.0 gives 500.
    EXPECT_EQ(CarriedOverDefense(record, 0.0), 300);
    EXPECT_EQ(CarriedOverDefense(record, 0.4999), 399);
    EXPECT_EQ(CarriedOverDefense(record, 7.0), 500);
    record->maxDefense = 200;   // a range the wrong way round gives its minimum
    EXPECT_EQ(CarriedOverDefense(record, 0.5), 300);
}

// ---- the button -----------------------------------------------------------------------

class CubeButton : public testing::CubeWorld {
protected:
    // Each performed transmute makes exactly one call to the host's output routine, so this count
    // equals the number of transmutes done.
    size_t Outputs() { return world().Calls(acc::D2GAME_Off72220).calls().size(); }
    // A recipe of one ring.
    CubeRecipe* RingRecipe(uint8_t kind = 0, uint8_t operation = 0) {
        CubeRecipe* recipe = Recipe(1, kind, operation);
        ByClass(recipe->inputs[0], ClassOf("rin "));
        return recipe;
    }
    // Levels 133 to 135, each with a room and its preset 11.
    void GuardianLevels() {
        for (int32_t level = 133; level <= 135; ++level) {
            // Levels 133, 134 and 135 get rooms at 10000, 11000 and 12000, with preset 11 placed
            // 50 into each room.
            const int32_t at = 10000 + 1000 * (level - 133);
            world().AddRoom(level, at, at, 100, 100);
            world().SetPreset(level, 11, at + 50, at + 50);
        }
    }
};

TEST_F(CubeButton, TwoPressesUnderTenFramesApartMakeOneTransmute) {
    RingRecipe();
    CubeItem("rin ");
    OutputsItem("amu ");
    // The fixture's frame is 1000, as the stamp after a transmute shows. A last transmute at 991
    // is only 9 frames back, so it is refused and the stamp is left alone. At 990 the gap is 10,
    // so it runs and stamps 1000. At frame 1009 the gap is 9 again and the press is refused. A
    // null game or null player returns without a transmute.
    game_->lastTransmuteFrame = 991;
    MrvnEdge_TransmuteCube(game_, player_);
    EXPECT_EQ(Outputs(), 0u);
    EXPECT_EQ(game_->lastTransmuteFrame, 991);
    game_->lastTransmuteFrame = 990;
    MrvnEdge_TransmuteCube(game_, player_);
    EXPECT_EQ(Outputs(), 1u);
    EXPECT_EQ(game_->lastTransmuteFrame, 1000);
    CubeItem("rin ");
    game_->frame = 1009;
    MrvnEdge_TransmuteCube(game_, player_);
    EXPECT_EQ(Outputs(), 1u);
    MrvnEdge_TransmuteCube(nullptr, player_);
    MrvnEdge_TransmuteCube(game_, nullptr);
}

TEST_F(CubeButton, TheFirstCandidateThatPassesIsPerformed) {
    CubeRecipe* socketOnly = RingRecipe(1);   // kind 1 needs a fresh socket filler
    CubeRecipe* failing = RingRecipe(0, 1);   // operation 1 never passes
    CubeRecipe* refused = RingRecipe();
    CubeRecipe* performed = RingRecipe();
    performed->value = 77;
    (void)socketOnly;
    (void)failing;
    // Candidates are tried in order. The kind-1 recipe finds no fresh filler, operation 1 fails,
    // and the recipe with parameter 5 is refused by this matcher. The fourth recipe, with value
    // 77, is the one whose copy reaches the host.
    matcher_ = [refused](CubeRecipe* copy, int32_t) {
        return copy->parameter != refused->parameter || copy->value == 77;
    };
    refused->parameter = 5;
    Unit* ring = CubeItem("rin ");
    OutputsItem("amu ");
    MrvnEdge_TransmuteCube(game_, player_);
    ASSERT_EQ(Outputs(), 1u);
    EXPECT_EQ(handedCopy_.value, 77u);
    EXPECT_EQ(removedItems_, (std::vector<Unit*>{ring}));
}

TEST_F(CubeButton, Operation30MatchesButPerformsNothingAndStopsTheSearch) {
    RingRecipe(0, kOperationNeverPerformed);
    RingRecipe();
    CubeItem("rin ");
    OutputsItem("amu ");
    MrvnEdge_TransmuteCube(game_, player_);
    EXPECT_EQ(Outputs(), 0u);
    // Seven matcher calls are one recipe's inputs 0 to 6. The operation-30 recipe matched, nothing
    // was made, and the second recipe was never tried.
    EXPECT_EQ(matcherCalls_.size(), 7u) << "only the first recipe was matched";
    EXPECT_TRUE(removedItems_.empty());
}

TEST_F(CubeButton, AQuestItemWithASocketFillerTriesNoRecipe) {
    RingRecipe();
    CubeItem("wss ");
    CubeItem("vip ");
    MrvnEdge_TransmuteCube(game_, player_);
    EXPECT_TRUE(matcherCalls_.empty());
    EXPECT_EQ(Outputs(), 0u);
}

TEST_F(CubeButton, AChainedTransmuteRunsInTheSameFrame) {
    CubeRecipe* chained = Recipe(1, kRecipeKindChained);
    ByClass(chained->inputs[0], ClassOf("wss "));
    CubeItem("wss ");
    int made = 0;
    // The first output is a filler again, so it chains a second transmute in the same press. The
    // ring made by that second transmute does not chain, and the frame is stamped only once, at
    // 1000.
    output_ = [&] { return CubeItem(++made == 1 ? "wss " : "rin "); };
    MrvnEdge_TransmuteCube(game_, player_);
    EXPECT_EQ(Outputs(), 2u) << "the filler made chains a second transmute, whose ring does not";
    EXPECT_EQ(game_->lastTransmuteFrame, 1000);
}

TEST_F(CubeButton, AChainIsCutAfterSixteenTransmutes) {
    CubeRecipe* chained = Recipe(1, kRecipeKindChained);
    ByClass(chained->inputs[0], ClassOf("wss "));
    CubeItem("wss ");
    // Every output is another filler, so the chain would never end on its own; it stops at
    // kChainedTransmuteLimit outputs.
    OutputsItem("wss ");
    MrvnEdge_TransmuteCube(game_, player_);
    EXPECT_EQ(Outputs(), static_cast<size_t>(kChainedTransmuteLimit));
    EXPECT_EQ(game_->lastTransmuteFrame, 1000) << "the next press waits as after any transmute";
}

TEST_F(CubeButton, TheGuardianRecipeStartsMapType40AndOpensAPortal) {
    GuardianLevels();
    game_->difficulty = 2;
    void* quests = world().Allocate(64);
    PlayerDataOf(player_)->questRecords[2] = quests;
    quests_.insert({quests, 40, 0});
    CubeRecipe* recipe = RingRecipe(0, kOperationQuestPortal);
    recipe->minDifficulty = 2;
    recipe->parameter = 1;
    OutputsItem("amu ");
    struct Case {
        const char* name;
        int32_t mapType, state;
        bool blocked, performed;
        int32_t mapTypeAfter;
    };
    // With no map yet, the transmute sets type 40 and opens a portal, which sets bit 0x1 plus a
    // new bit within 0xE. One open portal leaves room for another, but three open block it. On
    // another map nothing happens. When blocked, the map is already started when the portal fails,
    // so no output is made.
    const Case cases[] = {
        {"no map yet", 0, 0, false, true, 40},
        {"map type 40 with one portal open", 40, 0x1 | 0x2, false, true, 40},
        {"map type 40 with all three open", 40, 0x1 | 0xE | 0x10, false, false, 40},
        {"another map", 10, 0, false, false, 10},
        {"no free spot beside the player", 0, 0, true, false, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewPlayer();
        PlayerDataOf(player_)->questRecords[2] = quests;
        // Collision 0xFFFF over the player's area leaves no free spot beside the player.
        world().SetCollision(room_, 5000, 5000, c.blocked ? 0xFFFF : 0, 100, 100);
        CubeItem("rin ");
        game_->mapType = c.mapType;
        game_->mapEventState = c.state;
        // The stamp is reset each case so that the rate limit never blocks the next press.
        game_->lastTransmuteFrame = 0;
        const size_t before = Outputs();
        MrvnEdge_TransmuteCube(game_, player_);
        EXPECT_EQ(Outputs() - before, c.performed ? 1u : 0u);
        EXPECT_EQ(game_->mapType, c.mapTypeAfter);
        if (c.performed) {
            EXPECT_EQ(game_->mapEventState & 0x1, 0x1);
            EXPECT_NE(game_->mapEventState & ~c.state & 0xE, 0) << "a new portal's bit";
        } else if (c.mapType == 0) {
            EXPECT_EQ(game_->mapEventState, kGuardianEventStarted) << "started before the portal failed";
        } else {
            EXPECT_EQ(game_->mapEventState, c.state);
        }
    }
}

TEST_F(CubeButton, ExtraPropertyRecipesMarkNewItemsUnderTheKeepFlag) {
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "K" : "no K");
        NewPlayer();
        ethereal_.clear();
        world().ClearCalls();
        CubeRecipe* recipe = Recipe(2, kRecipeKindExtraProperties);
        // Value 1 is the recipe with the keep flag, and in that case the ring is also made
        // ethereal. The made cap is then the only item passed to Ord10890, while the filler of
        // type 104 is skipped. With value 2 nothing is marked.
        recipe->value = keep ? 1 : 2;
        ByClass(recipe->inputs[0], ClassOf("wss "));
        ByClass(recipe->inputs[1], ClassOf("rin "));
        CubeItem("wss ");
        Unit* ring = CubeItem("rin ");
        if (keep) ethereal_.insert(ring);
        Unit* filler = nullptr;
        Unit* made = nullptr;
        output_ = [&] {
            made = CubeItem("cap ");
            filler = CubeItem("wss ", 104);   // socket fillers (item type 104) are left alone
            return made;
        };
        matcher_ = [keep](CubeRecipe* copy, int32_t) { return copy->value == (keep ? 1u : 2u); };
        game_->lastTransmuteFrame = 0;
        MrvnEdge_TransmuteCube(game_, player_);
        ASSERT_NE(made, nullptr);
        const auto& marked = world().Calls(acc::D2COMMON_Ord10890).calls();
        if (keep) {
            EXPECT_EQ(marked, (std::vector<Words>{{ToWord(made)}}));
        } else {
            EXPECT_TRUE(marked.empty());
        }
    }
}

class CubeRepair : public testing::CubeWorld {};

TEST_F(CubeRepair, StacksOutsideTheirRecordsBoundsGoToTheHostsItemRoutine) {
    struct Case {
        const char* name;
        const char* code;
        int32_t type;
        uint8_t byte132;
        int32_t quantity;
        bool repaired;
    };
    // The bounds are 1 to 20, so quantities of 0 and 21 are repaired, and only types 18, 127 and
    // 203 qualify. A clear byte at +0x132 or the codes aqv and cqv exempt a stack. A repaired
    // stack shows up as one removal.
    const Case cases[] = {
        {"below the minimum", "tbk ", 18, 1, 0, true},     {"above the maximum", "tbk ", 18, 1, 21, true},
        {"at the maximum", "tbk ", 18, 1, 20, false},      {"at the minimum", "tbk ", 18, 1, 1, false},
        {"type 127 above", "ssp ", 127, 1, 30, true},      {"type 203 above", "gps ", 203, 1, 30, true},
        {"a type not repaired", "rin ", 10, 1, 30, false}, {"record byte +0x132 clear", "jav ", 18, 0, 30, false},
        {"arrows of code aqv", "aqv ", 18, 1, 30, false},  {"bolts of code cqv", "cqv ", 18, 1, 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewPlayer();
        removedItems_.clear();
        Unit* item = CubeItem(c.code, c.type);
        ItemRecord* record = world().ItemRecordAt(item->classId);
        record->byte132 = c.byte132;
        record->minStack = 1;
        record->maxStack = 20;
        world().SetBaseStat(item, 70, c.quantity);
        RepairCubeStacks(game_, player_, Items());
        EXPECT_EQ(removedItems_.size(), c.repaired ? 1u : 0u);
    }
}

}   // namespace
}   // namespace mrvn
