// After a transmute: a socket filler's extra property drawn by group, and the
// guardians' portals of map type 40.
#include <gtest/gtest.h>

#include <vector>

#include "morvane/core/Random.h"
#include "morvane/rules/CubeRecipes.h"
#include "morvane/shared/MapTypes.h"
#include "tests/morvane/rules/CubeWorld.h"

namespace mrvn {
namespace {

// Every draw test starts from this seed, which lets DrawFor predict the draw made by the code
// under test.
constexpr uint32_t kSeed = 4321;

// The cube holds one socket filler. A marker recipe opens a group and draws, and the recipes after
// it are checked against that draw in order.
class SocketFillerProperty : public testing::CubeWorld {
protected:
    void SetUp() override {
        CubeWorld::SetUp();
        filler_ = CubeItem("wss ");
    }
    // A recipe that qualifies for the filler: operation 16, parameter 361,
    // value `value`, its first input the filler's class, input 1 empty.
    CubeRecipe* FillerRecipe(uint32_t value, int32_t propertyId = 0) {
        CubeRecipe* recipe = Recipe(1, 0, 16);
        recipe->parameter = 361;
        recipe->value = value;
        ByClass(recipe->inputs[0], ClassOf("wss "));
        CubeProperty* properties = recipe->outputs[0].properties;
        // An id of -1 ends the list, so a recipe built without propertyId adds nothing.
        for (int i = 0; i < kCubeOutputProperties; ++i) properties[i].id = -1;
        if (propertyId != 0) {
            properties[0] = Property(propertyId, 1, 5, 9);
            properties[1] = Property(propertyId + 1, 0, -3, 3);
        }
        return recipe;
    }
    // A qualifying recipe whose first output has kind 6 and level 255 acts as a marker; its value
    // sets the draw for the recipes that follow.
    CubeRecipe* Marker(uint32_t value) {
        CubeRecipe* recipe = FillerRecipe(value);
        recipe->outputs[0].markerKind = 6;
        recipe->outputs[0].markerLevel = 255;
        return recipe;
    }
    static CubeProperty Property(int32_t id, int16_t parameter, int16_t minimum, int16_t maximum) {
        CubeProperty property{};
        property.id = id;
        property.parameter = parameter;
        property.minimum = minimum;
        property.maximum = maximum;
        return property;
    }
    // The draw a marker of value v makes from the seed, as the host's rand() would.
    static uint32_t DrawFor(uint32_t value) {
        SeedRandom(kSeed);
        // A marker of value v draws v + rand % (1000 - v). For v = 500 that is 500 to 999.
        const uint32_t draw = value + static_cast<uint32_t>(NextRandom()) % (1000 - value);
        // Reseeding puts the generator back, so the code under test draws this same value.
        SeedRandom(kSeed);
        return draw;
    }
    std::vector<AddedProperty> Expected(int32_t id) { return {{filler_, id, 1, 5, 9}, {filler_, id + 1, 0, -3, 3}}; }

    Unit* filler_ = nullptr;
};

// Within a group, only the first recipe whose value is strictly above the draw is applied.
TEST_F(SocketFillerProperty, TheFirstThresholdAboveTheGroupsDrawIsApplied) {
    const uint32_t draw = DrawFor(500);
    // There is no draw before any marker, so even a value of 999 is passed over here.
    FillerRecipe(999, 10);   // before any marker: no draw, never applied
    Marker(500);
    // A value equal to the draw is not above it.
    FillerRecipe(draw, 20);       // not above the draw
    FillerRecipe(draw + 1, 30);   // the first above it
    // This one would also qualify, but it comes after the recipe already applied.
    FillerRecipe(999, 40);
    EXPECT_EQ(GiveSocketFillerProperty(filler_), 1);
    EXPECT_EQ(properties_, Expected(30));
}

TEST_F(SocketFillerProperty, AMarkerOf1000OrMoreDrawsNothingUntilTheNextMarker) {
    for (uint32_t big : {1000u, 70000u}) {
        SCOPED_TRACE(big);
        world().ClearCubeRecipes();
        properties_.clear();
        const uint32_t draw = DrawFor(300);
        Marker(big);
        FillerRecipe(999, 10);   // in the group without a draw
        EXPECT_EQ(GiveSocketFillerProperty(filler_), 0);
        // Reseeding here means Marker(300) draws `draw` only if the big marker, walked again
        // first, still takes no value.
        SeedRandom(kSeed);
        Marker(300);   // draws the seed's first value: the big marker took none
        FillerRecipe(draw + 1, 20);
        EXPECT_EQ(GiveSocketFillerProperty(filler_), 1);
        EXPECT_EQ(properties_, Expected(20));
    }
    world().SetCubeRecipeCount(-1);
    EXPECT_EQ(GiveSocketFillerProperty(filler_), 0) << "a negative recipe count walks nothing";
}

// As built, a recipe qualifies with operation 16 and passes with 18 too. It must have parameter
// 361, a nonzero value, be enabled, and take the filler's class on input 0; input 1 must be empty,
// the filler's class or 0xFFFF.
TEST_F(SocketFillerProperty, OnlyQualifyingRecipesTakePart) {
    struct Case {
        const char* name;
        void (*change)(CubeRecipe*, int32_t ring, int32_t filler);
        bool applied;
    };
    const Case cases[] = {
        {"as built", [](CubeRecipe*, int32_t, int32_t) {}, true},
        {"operation 18", [](CubeRecipe* r, int32_t, int32_t) { r->operation = 18; }, true},
        {"operation 17", [](CubeRecipe* r, int32_t, int32_t) { r->operation = 17; }, false},
        {"parameter 360", [](CubeRecipe* r, int32_t, int32_t) { r->parameter = 360; }, false},
        {"value 0", [](CubeRecipe* r, int32_t, int32_t) { r->value = 0; }, false},
        {"disabled", [](CubeRecipe* r, int32_t, int32_t) { r->enabled = 0; }, false},
        {"+0x1E names the filler's class",
         [](CubeRecipe* r, int32_t, int32_t filler) { CubeWorld::ByClass(r->inputs[1], filler); }, true},
        {"+0x1E is 0xFFFF", [](CubeRecipe* r, int32_t, int32_t) { CubeWorld::ByClass(r->inputs[1], 0xFFFF); }, true},
        {"+0x1E names a ring", [](CubeRecipe* r, int32_t ring, int32_t) { CubeWorld::ByClass(r->inputs[1], ring); },
         false},
        {"the first input takes rings",
         [](CubeRecipe* r, int32_t ring, int32_t) { CubeWorld::ByClass(r->inputs[0], ring); }, false},
    };
    const int32_t ring = ClassOf("rin ");
    const int32_t filler = ClassOf("wss ");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world().ClearCubeRecipes();
        properties_.clear();
        const uint32_t draw = DrawFor(500);
        Marker(500);
        // The change goes to the recipe after the marker, the one that is applied when the recipe
        // is left as built.
        c.change(FillerRecipe(draw + 1, 30), ring, filler);
        EXPECT_EQ(GiveSocketFillerProperty(filler_), c.applied ? 1 : 0);
        EXPECT_EQ(properties_.empty(), !c.applied);
    }
}

// An item that already has stat 360, a monster and null all get nothing. The same filler with stat
// 360 cleared gets the property.
TEST_F(SocketFillerProperty, AnItemAlreadyGivenOrWithoutItemDataGetsNothing) {
    const uint32_t draw = DrawFor(1);
    Marker(1);
    FillerRecipe(draw + 1, 10);
    world().SetBaseStat(filler_, 360, 1);
    EXPECT_EQ(GiveSocketFillerProperty(filler_), 0);
    EXPECT_EQ(GiveSocketFillerProperty(world().AddMonster(5)), 0);
    EXPECT_EQ(GiveSocketFillerProperty(nullptr), 0);
    EXPECT_TRUE(properties_.empty());
    // Reseeding makes the last call draw `draw` whatever the earlier calls took.
    SeedRandom(kSeed);
    world().SetBaseStat(filler_, 360, 0);
    EXPECT_EQ(GiveSocketFillerProperty(filler_), 1) << "the same filler without stat 360";
}

TEST_F(SocketFillerProperty, ThePropertyListEndsAtTheFirstMinusOne) {
    const uint32_t draw = DrawFor(1);
    Marker(1);
    CubeRecipe* recipe = FillerRecipe(draw + 1);
    CubeProperty* properties = recipe->outputs[0].properties;
    // Ids run from 50 upward; the -1 at slot 3 leaves ids 50, 51 and 52.
    for (int i = 0; i < kCubeOutputProperties; ++i) properties[i] = Property(50 + i, 0, 1, 1);
    properties[3].id = -1;
    EXPECT_EQ(GiveSocketFillerProperty(filler_), 1);
    ASSERT_EQ(properties_.size(), 3u);
    EXPECT_EQ(properties_.back().id, 52);
}

// Levels 133 to 135 each get a room with preset 11 placed inside it. Portals are objects of class
// 584.
class GuardianPortal : public testing::CubeWorld {
protected:
    void SetUp() override {
        CubeWorld::SetUp();
        for (int32_t level = 133; level <= 135; ++level) {
            // The rooms sit at 10000, 11000 and 12000 on both axes.
            const int32_t at = 10000 + 1000 * (level - 133);
            world().AddRoom(level, at, at, 100, 100);
            world().SetPreset(level, 11, at + 50, at + 50);
        }
    }
    std::vector<Unit*> Portals() {
        std::vector<Unit*> portals;
        for (const testing::Creation& made : world().created())
            if (made.unit->type == kUnitObject && made.unit->classId == 584) portals.push_back(made.unit);
        return portals;
    }
};

// Each level owns the bit 2 << (level - 133), that is 0x2, 0x4 or 0x8. The only clear one is
// opened and set, and 0x10 joins once all three are set. The third case opens a portal without 0x1
// set.
TEST_F(GuardianPortal, OpensALinkedPairToALevelNotOpenedYet) {
    struct Case {
        int32_t state, level, stateAfter;
    };
    const Case cases[] = {
        {0x1 | 0x2 | 0x4, 135, 0x1 | 0xE | 0x10},   // the last one completes the set
        {0x1 | 0x2 | 0x8, 134, 0x1 | 0xE | 0x10},
        {0x4 | 0x8, 133, 0xE | 0x10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        game_->mapEventState = c.state;
        const size_t before = Portals().size();
        EXPECT_EQ(OpenGuardianPortal(game_, player_), c.level);
        EXPECT_EQ(game_->mapEventState, c.stateAfter);
        const std::vector<Unit*> portals = Portals();
        ASSERT_EQ(portals.size(), before + 2);
        // The first portal stands in the player's room and the second in the target level.
        Unit* here = portals[before];
        Unit* there = portals[before + 1];
        EXPECT_EQ(here->path->room, room_);
        EXPECT_EQ(LevelIdOfRoom(there->path->room), c.level);
        EXPECT_EQ(here->ownerId, there->unitId) << "linked both ways";
        EXPECT_EQ(there->ownerId, here->unitId);
        EXPECT_EQ(here->mode, 2);
        EXPECT_EQ(there->mode, 2);
    }
}

TEST_F(GuardianPortal, ADrawnLevelSetsItsOwnBit) {
    // All three levels are free, so the seed picks which one opens.
    SeedRandom(kSeed);
    game_->mapEventState = kGuardianEventStarted;
    const int32_t level = OpenGuardianPortal(game_, player_);
    ASSERT_GE(level, 133);
    ASSERT_LE(level, 135);
    EXPECT_EQ(game_->mapEventState, kGuardianEventStarted | 2 << (level - 133));
}

TEST_F(GuardianPortal, NothingOpensWhenAllAreTakenOrNoSpotIsFree) {
    // 0xE has all three level bits set, so nothing opens and the state is kept.
    game_->mapEventState = 0xE;
    EXPECT_EQ(OpenGuardianPortal(game_, player_), 0);
    EXPECT_EQ(game_->mapEventState, 0xE);
    game_->mapEventState = 0x2;
    // Levels 134 and 135 are free, but collision over 100 by 100 from 5000, 5000 in the player's
    // room leaves no spot, so nothing opens.
    world().SetCollision(room_, 5000, 5000, 0x1, 100, 100);
    EXPECT_EQ(OpenGuardianPortal(game_, player_), 0);
    EXPECT_EQ(game_->mapEventState, 0x2);
    EXPECT_TRUE(Portals().empty());
    EXPECT_EQ(OpenGuardianPortal(nullptr, player_), 0);
    EXPECT_EQ(OpenGuardianPortal(game_, nullptr), 0);
}

}   // namespace
}   // namespace mrvn
