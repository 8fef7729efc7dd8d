// Which recipes a cube's items may make: the mixes refused outright, the
// candidate conditions, input counting, the descriptor test and the condition
// operations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvane/core/ids/ItemQualities.h"
#include "morvane/rules/CubeRecipes.h"
#include "tests/morvane/rules/CubeWorld.h"

namespace mrvn {
namespace {

using Indices = std::vector<int32_t>;

// Each spec describes one item for the cube: its code, item type and quality.
struct ItemSpec {
    const char* code;
    int32_t type = 0;
    int32_t quality = kItemQualityNormal;
    int32_t stat = 0;   // a stat set to 1 on the item, 0 for none
};

class CubeRecipes : public testing::CubeWorld {
protected:
    void Fill(const std::vector<ItemSpec>& specs) {
        for (const ItemSpec& spec : specs) {
            Unit* item = CubeItem(spec.code, spec.type, spec.quality);
            if (spec.stat != 0) world().SetBaseStat(item, spec.stat, 1);
        }
    }
};

// A recipe of operation 30 is listed whatever the cube holds, so the list is
// empty exactly when the mix is refused.
TEST_F(CubeRecipes, MixesRefusedOutrightAndTheirNeighbours) {
    struct Case {
        const char* name;
        std::vector<ItemSpec> items;
        bool refused;
    };
    // Each refused mix sits beside a neighbour that is accepted. llmr, iwss and a socket filler
    // are refused with two more items but not with one, and lpp refuses set and unique items but
    // not magic ones.
    const Case cases[] = {
        {"quest item with llmr", {{"vip "}, {"llmr"}}, true},
        {"quest item with lsvl", {{"vip "}, {"lsvl"}}, true},
        {"quest item with a socket filler", {{"vip "}, {"wss "}}, true},
        {"quest item with cwss", {{"vip "}, {"cwss"}}, true},
        {"quest item with lbox", {{"vip "}, {"lbox"}}, true},
        {"quest item with lpp", {{"vip "}, {"lpp "}}, true},
        {"quest item with type 74", {{"vip "}, {"aa1 ", 74}}, true},
        {"quest item with type 137", {{"vip "}, {"aa2 ", 137}}, true},
        {"quest item with type 58", {{"vip "}, {"aa3 ", 58}}, true},
        {"quest item with type 203", {{"vip "}, {"aa4 ", 203}}, true},
        {"quest item with a plain ring", {{"vip "}, {"rin "}}, false},
        {"rkey with key", {{"rkey"}, {"key "}}, true},
        {"rkey alone", {{"rkey"}}, false},
        {"stat 486", {{"rin ", 0, 2, 486}}, true},
        {"llmr with two more", {{"llmr"}, {"rin "}, {"amu "}}, true},
        {"llmr with one more", {{"llmr"}, {"rin "}}, false},
        {"stat 493 with fort", {{"fort"}, {"rin ", 0, 2, 493}}, true},
        {"stat 493 alone", {{"rin ", 0, 2, 493}}, false},
        {"fort with two more", {{"fort"}, {"rin "}, {"amu "}}, true},
        {"stat 500 with iwss", {{"iwss"}, {"rin ", 0, 2, 500}}, true},
        {"iwss with two more", {{"iwss"}, {"rin "}, {"amu "}}, true},
        {"iwss with one more", {{"iwss"}, {"rin "}}, false},
        {"lsvl with 7cr", {{"lsvl"}, {"7cr "}}, true},
        {"lsvl with stat 152", {{"lsvl"}, {"rin ", 0, 2, 152}}, true},
        {"lsvl with type 85", {{"lsvl"}, {"aa5 ", 85}}, true},
        {"lsvl with type 27", {{"lsvl"}, {"aa6 ", 27}}, true},
        {"lsvl with two plain ones", {{"lsvl"}, {"rin "}, {"amu "}}, true},
        {"lsvl with a plain one", {{"lsvl"}, {"rin "}}, false},
        {"lbox with type 42", {{"lbox"}, {"aa7 ", 42}}, true},
        {"lbox with a unique ring", {{"lbox"}, {"rin ", 0, kItemQualityUnique}}, false},
        {"lpp with type 56", {{"lpp "}, {"aa8 ", 56}}, true},
        {"lpp with a set item", {{"lpp "}, {"rin ", 0, kItemQualitySet}}, true},
        {"lpp with a unique item", {{"lpp "}, {"rin ", 0, kItemQualityUnique}}, true},
        {"lpp with a magic ring", {{"lpp "}, {"rin ", 0, kItemQualityMagic}}, false},
        {"lmal with type 87", {{"lmal"}, {"aa9 ", 87}}, true},
        {"lmal with a set item", {{"lmal"}, {"rin ", 0, kItemQualitySet}}, false},
        {"socket filler with two more", {{"wss "}, {"rin "}, {"amu "}}, true},
        {"socket filler with an item of stat 360", {{"wss "}, {"rin ", 0, 2, 360}}, true},
        {"socket filler with one plain item", {{"wss "}, {"rin "}}, false},
    };
    // This is the only recipe, and it is listed for any cube that is not refused.
    Recipe(1, 0, kOperationNeverPerformed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new player for each case keeps one case's items out of the next case's cube.
        NewPlayer();
        Fill(c.items);
        EXPECT_EQ(ListCubeCandidates(game_, player_, Items()).empty(), c.refused);
    }
}

TEST_F(CubeRecipes, CandidateConditions) {
    game_->difficulty = 1;
    const int32_t ring = ClassOf("rin ");
    Unit* first = CubeItem("rin ");
    CubeItem("rin ");
    // Both rings go on input 0 with quantity 2, so together they fill one input.
    auto twoRings = [&](CubeRecipe* r) { ByClass(r->inputs[0], ring, 2); };

    CubeRecipe* plain = Recipe(1);   // 0: both rings on one quantity input
    twoRings(plain);
    CubeRecipe* disabled = Recipe(1);   // 1
    twoRings(disabled);
    disabled->enabled = 0;
    CubeRecipe* never = Recipe(5, 0, kOperationNeverPerformed);   // 2: listed whatever else it asks
    never->charClass = 4;
    never->minDifficulty = 2;
    CubeRecipe* harder = Recipe(1);   // 3
    twoRings(harder);
    harder->minDifficulty = 2;
    CubeRecipe* sameDifficulty = Recipe(1);   // 4
    twoRings(sameDifficulty);
    sameDifficulty->minDifficulty = 1;
    CubeRecipe* otherClass = Recipe(1);   // 5
    twoRings(otherClass);
    otherClass->charClass = 4;
    CubeRecipe* ownClass = Recipe(1);   // 6
    twoRings(ownClass);
    ownClass->charClass = 1;
    CubeRecipe* twoInputs = Recipe(2);   // 7: two inputs of one ring each
    ByClass(twoInputs->inputs[0], ring);
    ByClass(twoInputs->inputs[1], ring);
    CubeRecipe* eightInputs = Recipe(8);   // 8: more inputs than it has room for
    twoRings(eightInputs);
    CubeRecipe* countsThree = Recipe(3);   // 9: the items count 2
    twoRings(countsThree);
    // Recipe 1 is disabled, 3 needs difficulty 2, 5 is for class 4, 8 asks for more inputs than it
    // has room for, and 9 asks for 3 items where the cube counts 2. Recipe 2 is listed despite its
    // class and difficulty.
    EXPECT_EQ(ListCubeCandidates(game_, player_, Items()), (Indices{0, 2, 4, 6, 7}));

    // One input while the cube holds more items: refused when an item's record byte +0x132 is set.
    world().ItemRecordAt(first->classId)->byte132 = 1;
    // Recipes 0, 4 and 6 have one input while the cube holds two rings, so the set byte drops
    // them. Recipe 7 has two inputs.
    EXPECT_EQ(ListCubeCandidates(game_, player_, Items()), (Indices{2, 7}));
}

// A count of zero or below lists nothing, and a count of 40 with only one recipe built still lists
// just that one.
TEST_F(CubeRecipes, AnyRecipeCountFromTheHostIsWalkedSafely) {
    CubeItem("rin ");
    Recipe(1, 0, kOperationNeverPerformed);
    for (int32_t count : {-5, 0, 1, 40}) {
        SCOPED_TRACE(count);
        world().SetCubeRecipeCount(count);
        EXPECT_EQ(ListCubeCandidates(game_, player_, Items()).size(), count >= 1 ? 1u : 0u);
    }
}

TEST_F(CubeRecipes, CountingInputs) {
    const int32_t ring = ClassOf("rin "), amulet = ClassOf("amu ");
    struct Case {
        const char* name;
        uint8_t kind;
        std::vector<const char*> items;
        int32_t counted, matched;
    };
    const Case cases[] = {
        // input 0: rings by class without quantity; input 1: gems of type 96 with quantity 3; input 2 empty.
        {"one ring", 0, {"rin "}, 1, 1},
        {"two rings on an input without quantity", 0, {"rin ", "rin "}, 2, 2},
        {"three gems of two classes on a quantity input", 0, {"gma ", "gmb ", "gma "}, 1, 1},
        {"the same, per class (kind 4)", 4, {"gma ", "gmb ", "gma "}, 2, 2},
        {"an item no input accepts reaches the empty input", 0, {"amu "}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewPlayer();
        // Kind 4 counts a quantity input once per item class, so gems of two classes count 2.
        CubeRecipe* recipe = Recipe(3, c.kind);
        ByClass(recipe->inputs[0], ClassOf("rin "));
        ByType(recipe->inputs[1], 96, 3);
        // Codes starting with "gm" become gems of type 96; all other items take type 0.
        for (const char* code : c.items) CubeItem(code, std::string(code).starts_with("gm") ? 96 : 0);
        const CubeInputCount count = CountCubeInputs(recipe, Items());
        EXPECT_EQ(count.counted, c.counted);
        EXPECT_EQ(count.matched, c.matched);
    }
    // Without an empty input an item no input takes is still counted, once.
    NewPlayer();
    // With only one input there is no empty input for the amulet to reach.
    CubeRecipe* recipe = Recipe(1);
    ByClass(recipe->inputs[0], ring);
    CubeItem("amu ");
    const CubeInputCount count = CountCubeInputs(recipe, Items());
    EXPECT_EQ(count.counted, 1);
    EXPECT_EQ(count.matched, 0);
    // An empty input decides before a later input that would accept the item.
    CubeRecipe* emptyFirst = Recipe(2);
    ByClass(emptyFirst->inputs[1], amulet);
    EXPECT_EQ(CountCubeInputs(emptyFirst, Items()).matched, 0);
}

// The flags sit in a descriptor's low 16 bits and a class or type in its high 16. The high 16 bits
// of `second` name a quality, and 0 checks none.
TEST_F(CubeRecipes, TheInputDescriptorTest) {
    Unit* ring = CubeItem("rin ", 10, kItemQualityMagic);
    const uint32_t ringClass = static_cast<uint32_t>(ring->classId);
    // For example, flags 0x2 with type 10 give 0x000A0002.
    auto descriptor = [](uint16_t flags, uint32_t word) { return flags | word << 16; };
    struct Case {
        const char* name;
        uint32_t descriptor, second;
        bool ethereal, socketed, accepted;
    };
    // Flags 0x20 and 0x10 require ordinal 10225 to be 0 or set, and ethereal_ sets it. Flags 0x4
    // and 0x8 do the same for ordinal 10366 through socketed_.
    const Case cases[] = {
        {"its class", descriptor(0x1, ringClass), 0, false, false, true},
        {"another class", descriptor(0x1, ringClass + 1), 0, false, false, false},
        {"any class (0xFFFF)", descriptor(0x1, 0xFFFF), 0, false, false, true},
        {"its type", descriptor(0x2, 10), 0, false, false, true},
        {"another type", descriptor(0x2, 11), 0, false, false, false},
        {"its quality", descriptor(0, 0), 4u << 16, false, false, true},
        {"another quality", descriptor(0, 0), 7u << 16, false, false, false},
        {"0x20 and ordinal 10225 is 0", descriptor(0x20, 0), 0, false, false, true},
        {"0x20 and ordinal 10225 is set", descriptor(0x20, 0), 0, true, false, false},
        {"0x10 and ordinal 10225 is set", descriptor(0x10, 0), 0, true, false, true},
        {"0x10 and ordinal 10225 is 0", descriptor(0x10, 0), 0, false, false, false},
        {"0x4 and ordinal 10366 is 0", descriptor(0x4, 0), 0, false, false, true},
        {"0x4 and ordinal 10366 is set", descriptor(0x4, 0), 0, false, true, false},
        {"0x8 and ordinal 10366 is set", descriptor(0x8, 0), 0, false, true, true},
        {"0x8 and ordinal 10366 is 0", descriptor(0x8, 0), 0, false, false, false},
        {"its type but another quality", descriptor(0x2, 10), 2u << 16, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sets are emptied for each case, so only this case's ordinals read as set.
        ethereal_.clear();
        socketed_.clear();
        if (c.ethereal) ethereal_.insert(ring);
        if (c.socketed) socketed_.insert(ring);
        EXPECT_EQ(ItemMatchesCubeInput(ring, c.descriptor, c.second), c.accepted);
    }
    EXPECT_FALSE(ItemMatchesCubeInput(nullptr, 0, 0));
}

TEST_F(CubeRecipes, ConditionOperations) {
    // A shift of 8 means values for stat 12 are written times 256, so 40 becomes 40 << 8 = 10240.
    world().tables()->itemStatCosts[12].valueShift = 8;
    world().SetBaseStat(player_, 12, 40);
    // Any operation that reads this ordinal sees 60 for stat 12, not the base value of 40.
    MRVN_STAND_IN(world(), D2COMMON_Ord10587, [](Unit*, int32_t stat, int32_t) { return stat == 12 ? 60 : 0; });
    struct Case {
        uint8_t operation;
        int32_t parameter;
        uint32_t value;
        bool passes;
    };
    const uint32_t v40 = 40u << 8, v60 = 60u << 8;
    // Operations 3 to 6 compare the base value 40 with the shifted recipe value. Operation 3
    // passes at 40 but not at 39, 4 at 40 but not at 41, and 5 at 41 but not at 40. Operation 6
    // needs exactly 40 << 8, so a bare 40 fails. Operation 7 passes and 10 passes at 60 << 8.
    const Case cases[] = {
        {0, 0, 0, true},
        {1, 12, v40, false},
        {2, 12, v40, false},
        {3, 12, v40, true},
        {3, 12, 39u << 8, false},
        {4, 12, v40, true},
        {4, 12, 41u << 8, false},
        {5, 12, v40, false},
        {5, 12, 41u << 8, true},
        {6, 12, v40, true},
        {6, 12, 40, false},
        {7, 12, v60, true},
        {8, 12, 61u << 8, false},
        {9, 12, v60, false},
        {10, 12, v60, true},
        {11, 12, v40, false},
        {12, 12, v40, false},
        {13, 12, v40, false},
        {14, 12, v40, false},
        {15, 12, 0, true},
        {27, 12, 0, true},
        {29, 0, 0, true},
        {30, 0, 0, true},
        {200, 0, 0, true},
        // stat ids outside the table: negative, equal to the count, above it
        {6, -1, 0, false},
        {6, 512, 0, false},
        {3, 100000, v40, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.operation) + " " + std::to_string(c.parameter));
        CubeRecipe* recipe = Recipe(1, 0, c.operation);
        recipe->parameter = c.parameter;
        recipe->value = c.value;
        EXPECT_EQ(CheckCubeCondition(recipe, player_), c.passes);
    }
    // A null recipe or a null player never passes.
    EXPECT_FALSE(CheckCubeCondition(nullptr, player_));
    EXPECT_FALSE(CheckCubeCondition(Recipe(1), nullptr));
}

TEST_F(CubeRecipes, Operation28QuestGates) {
    // These two blocks serve as quest records: one for the player at difficulty 2 and one for the
    // game.
    void* playerQuests = world().Allocate(64);
    void* gameQuests = world().Allocate(64);
    game_->difficulty = 2;
    PlayerDataOf(player_)->questRecords[2] = playerQuests;
    CubeRecipe* recipe = Recipe(1, 0, kOperationQuestPortal);

    // Parameter 1: quest 40 flag 0 of the difficulty's record, and standing in level 109.
    recipe->parameter = 1;
    EXPECT_FALSE(CheckCubeCondition(recipe, player_));
    // This marks quest 40, flag 0, as set in the player's record.
    quests_.insert({playerQuests, 40, 0});
    EXPECT_TRUE(CheckCubeCondition(recipe, player_));
    // In level 110 the gate fails even with the flag set.
    world().Place(player_, world().AddRoom(110, 9000, 9000), 9010, 9010);
    EXPECT_FALSE(CheckCubeCondition(recipe, player_));
    game_->difficulty = 3;   // no record for it
    // Back in the fixture's room, so the missing record is the only reason for failing.
    world().Place(player_, room_, 5050, 5050);
    EXPECT_FALSE(CheckCubeCondition(recipe, player_));

    // Parameter 2 passes none of its gates without setting the game's flag, which no bound
    // host routine can do: with every gate open it is still refused.
    game_->difficulty = 2;
    game_->questRecord = gameQuests;
    game_->expansion = 1;
    world().Place(player_, world().AddRoom(1, 7000, 7000), 7010, 7010);
    recipe->parameter = 2;
    EXPECT_FALSE(CheckCubeCondition(recipe, player_));
    // Parameters other than 1 and 2 are always refused.
    for (int32_t parameter : {0, 3, -1}) {
        recipe->parameter = parameter;
        EXPECT_FALSE(CheckCubeCondition(recipe, player_)) << parameter;
    }
}

// Only items on the cube page are gathered. Too many items fail the whole collection, and a null
// inventory gives an empty set.
TEST_F(CubeRecipes, CollectingTheCube) {
    Unit* inCube = CubeItem("rin ");
    Unit* carried = CubeItem("amu ");
    ItemDataOf(carried)->storagePage = kItemPageInventory;
    CubeItems items = Items();
    ASSERT_EQ(items.count, 1);
    EXPECT_EQ(items.items[0], inCube);

    // Adding kMaxCubeItems more on top of the ring already in the cube makes one too many.
    for (int32_t i = 0; i < kMaxCubeItems; ++i) CubeItem("gma ");
    EXPECT_FALSE(CollectCubeItems(player_->inventory, &items)) << "more than the cube can hold is refused whole";
    EXPECT_TRUE(CollectCubeItems(nullptr, &items));
    EXPECT_EQ(items.count, 0);
}

// "wss " and "cwss" both count as fillers. A single filler with stat 360 fails the cube even
// beside an unmarked one, as the last case shows.
TEST_F(CubeRecipes, TheSocketFillerConditionS) {
    struct Case {
        std::vector<const char*> codes;
        bool markedFiller, holds;
    };
    const Case cases[] = {
        {{"rin "}, false, false},
        {{"wss ", "rin "}, false, true},
        {{"cwss"}, false, true},
        {{"wss ", "cwss"}, true, false},   // one filler already given its property
    };
    for (const Case& c : cases) {
        NewPlayer();
        for (const char* code : c.codes) {
            Unit* item = CubeItem(code);
            // Only the "cwss" gets stat 360, the mark of a filler already given its property.
            if (c.markedFiller && std::string(code) == "cwss") world().SetBaseStat(item, 360, 1);
        }
        EXPECT_EQ(HoldsFreshSocketFiller(Items()), c.holds) << c.codes.front();
    }
}

}   // namespace
}   // namespace mrvn
