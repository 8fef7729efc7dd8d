// The owner look-up of pets and the summon rule of pet types 3 and 28.
#include "morvane/rules/PetLimits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/MonsterClasses.h"
#include "tests/morvane/support/SimMonsterOwner.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

// Checks two hook entry points against host functions answered by fixed lambdas.
// ResolvePetOwnerHook sends a living pet of a player to its owner and hands other units to the
// host. SummonPetRuleHook handles pet types 3 and 28 itself and passes every other type to the
// host's summon rule. Each case clears the recorded calls and then reads which host functions ran
// and with which words. The summon fixture gives the player one pet list per type and places the
// player in a 200 by 200 room, where the type-3 golem cases drop an item on a free cell.
constexpr uint32_t kRecord = 0x7E7E;
constexpr uint32_t kHostOwnerAnswer = 0x1F6;
constexpr int32_t kModeNeutral = 1;

class PetOwnerRule : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        player_ = world().AddPlayer("Alice");
        player_->mode = kModeNeutral;
        // Every unit the rule does not handle itself gets kHostOwnerAnswer from this function, a
        // value the test can tell apart from a player's word.
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off1F600, [](Unit*, uint32_t) { return kHostOwnerAnswer; });
    }
    // A monster owned by `owner`, in the given mode. The cases treat mode 0 as dying and
    // kMonsterModeDead as dead.
    Unit* OwnedBy(Unit* owner, int32_t mode) {
        Unit* pet = world().AddMonster(7);
        pet->mode = mode;
        testing::SetMonsterOwner(pet, owner);
        return pet;
    }
    Unit* player_ = nullptr;
};

TEST_F(PetOwnerRule, PlayerOwnedUnitsGoToTheirOwnerOthersToTheHost) {
    Unit* shaman = world().AddMonster(9);
    struct Case {
        const char* what;
        Unit* unit;
        bool moved;
        uint32_t answer;
    };
    Unit* walking = OwnedBy(player_, kModeNeutral);
    // A living pet is moved to its player with kind 3, and the hook answers 1. A dying or dead pet
    // answers the player's word without a move. Units not owned by a player go to the host with
    // (unit, record).
    const Case cases[] = {
        {"a pet of a player, alive", walking, true, 1},
        {"a pet of a player, dying (mode 0)", OwnedBy(player_, 0), false, ToWord(player_)},
        {"a pet of a player, dead (mode 12)", OwnedBy(player_, kMonsterModeDead), false, ToWord(player_)},
        {"a monster's minion", OwnedBy(shaman, kModeNeutral), false, kHostOwnerAnswer},
        {"a monster of nobody", world().AddMonster(8), false, kHostOwnerAnswer},
        {"no unit", nullptr, false, kHostOwnerAnswer},
    };
    for (const Case& c : cases) {
        world().ClearCalls();
        EXPECT_EQ(ResolvePetOwnerHook(c.unit, kRecord), c.answer) << c.what;
        testing::StandIn& move = world().Calls(acc::D2GAME_MoveUnitToUnit);
        testing::StandIn& host = world().Calls(acc::D2GAME_Off1F600);
        if (c.moved) {
            ASSERT_EQ(move.calls().size(), 1u) << c.what;
            EXPECT_EQ(move.last(), (Words{ToWord(c.unit), kRecord, ToWord(player_), 3, 0, 0, 0})) << c.what;
        } else {
            EXPECT_TRUE(move.calls().empty()) << c.what;
        }
        // The host must have been called exactly when its answer came back, so these checks cover
        // both branches.
        if (c.answer == kHostOwnerAnswer) {
            EXPECT_EQ(host.last(), (Words{ToWord(c.unit), kRecord})) << c.what;
        } else {
            EXPECT_TRUE(host.calls().empty()) << c.what;
        }
    }
}

// ---- the summon rule -------------------------------------------------------------------------

constexpr uint32_t kHostSummonAnswer = 0x96E;
constexpr uint32_t kValue = 0x55;
constexpr int32_t kPetX = 60, kPetY = 70;

class SummonPetRule : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        game_ = world().game();
        // Thirty type records and thirty list heads of 12 bytes give one list per type, indexed by
        // type as lists_[3] and lists_[28].
        world().MakePetTypeRecords(30);
        player_ = world().AddPlayer("Alice");
        player_->mode = kModeNeutral;
        lists_ = world().Allocate<PetListHead>(30 * 12);
        PlayerDataOf(player_)->petLists = lists_;
        room_ = world().AddRoom(2, 0, 0, 200, 200);
        world().Place(player_, room_, 20, 20);
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off96EA0,
                              [](int32_t, Unit*, GameInstance*, uint32_t) { return kHostSummonAnswer; });
        // The current type-3 pet is whatever currentPet_ holds at the time of the call, so each
        // case chooses it by assigning the field.
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off96A40,
                              [this](Unit*, int32_t, GameInstance*, int32_t) { return ToWord(currentPet_); });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off107E0, [](GameInstance*, Unit*, int32_t) { return 1; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffE990,
                              [](int32_t, Room*, Unit*, GameInstance*, Unit*, int32_t) { return 1; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off97420,
                              [](GameInstance*, Unit*, PetListHead*, int32_t, int32_t) { return 0; });
        // The oldest type-28 pet is named and dismissed; the list is left as it is.
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off967B0, [](Unit*, int32_t) { return 0x28; });
        MRVN_STAND_IN(world(), D2GAME_Off97B50, [](GameInstance*, Unit*, int32_t, int32_t) {});
    }
    // A carrier-class monster at (x, y), with one item in its inventory when withItem is set.
    Unit* Golem(bool withItem, int32_t x = kPetX, int32_t y = kPetY) {
        Unit* golem = world().AddMonster(kMonsterClassItemCarrier);
        world().Place(golem, room_, x, y);
        if (withItem) world().PutInInventory(golem, world().AddItem("axe ", 28));
        return golem;
    }
    // Every summon passes the fixture's game and kValue, and the host's rule receives kValue last.
    uint32_t Summon(int32_t type, Unit* unit) { return SummonPetRuleHook(type, unit, game_, kValue); }
    size_t CallsOf(HostAccessor& accessor) { return world().Calls(accessor).calls().size(); }

    GameInstance* game_ = nullptr;
    Unit* player_ = nullptr;
    PetListHead* lists_ = nullptr;
    Room* room_ = nullptr;
    Unit* currentPet_ = nullptr;
};

TEST_F(SummonPetRule, OtherTypesAndUnitsWithoutPetLists) {
    for (int32_t type : {0, 2, 4, 27, 29}) {
        world().ClearCalls();
        EXPECT_EQ(Summon(type, player_), kHostSummonAnswer) << type;
        EXPECT_EQ(world().Calls(acc::D2GAME_Off96EA0).last(),
                  (Words{static_cast<uint32_t>(type), ToWord(player_), ToWord(game_), kValue}));
    }
    world().ClearCalls();
    Unit* shaman = world().AddMonster(9);
    // Types 3 and 28 need a player: a monster or no unit answers 0 without calling the host.
    for (int32_t type : {3, 28}) {
        EXPECT_EQ(Summon(type, shaman), 0u) << "no player data, type " << type;
        EXPECT_EQ(Summon(type, nullptr), 0u) << "no unit, type " << type;
    }
    // With no pet lists both types answer nonzero, and neither the host's rule nor the current-pet
    // query runs.
    PlayerDataOf(player_)->petLists = nullptr;
    for (int32_t type : {3, 28}) EXPECT_NE(Summon(type, player_), 0u) << "no pet lists, type " << type;
    EXPECT_EQ(CallsOf(acc::D2GAME_Off96EA0), 0u);
    EXPECT_EQ(CallsOf(acc::D2GAME_Off96A40), 0u);
}

TEST_F(SummonPetRule, Type28AnswersWhatThePetLimitAnswers) {
    lists_[28].limit = 0;   // no limit: accepted at once
    EXPECT_EQ(Summon(28, player_), 1u);
    // Two pets and a limit of one: room for two, and dismissals that remove
    // nothing make the limit refuse after two tries.
    PetNode* nodes = world().Allocate<PetNode>(2 * 0x20);
    // Only the first node links to the second. The dismiss function does nothing here, so the
    // head's count stays at 2 after each try.
    nodes[0].next = &nodes[1];
    lists_[28] = {};
    lists_[28].first = &nodes[0];
    lists_[28].count = 2;
    lists_[28].limit = 1;
    EXPECT_EQ(Summon(28, player_), 0u);
    // Two dismiss calls come before the refusal.
    EXPECT_EQ(CallsOf(acc::D2GAME_Off97B50), 2u);
    EXPECT_EQ(CallsOf(acc::D2GAME_Off96A40), 0u) << "type 28 never asks for the current type-3 pet";
}

TEST_F(SummonPetRule, Type3AnswersTheCurrentPetOrADeadOwnersMode) {
    Unit* wolf = world().AddMonster(7);
    struct Case {
        const char* what;
        int32_t ownerMode;
        Unit* current;
        uint32_t answer;
    };
    // With a living owner the answer is the current pet's word, or 0 when there is none. A dying
    // or dead owner answers its own mode, and no pet is asked for.
    const Case cases[] = {
        {"alive, no type-3 pet", kModeNeutral, nullptr, 0},
        {"alive, a pet of another class", kModeNeutral, wolf, ToWord(wolf)},
        {"dying", kPlayerModeDying, wolf, kPlayerModeDying},
        {"dead", kPlayerModeDead, wolf, kPlayerModeDead},
    };
    for (const Case& c : cases) {
        world().ClearCalls();
        player_->mode = c.ownerMode;
        currentPet_ = c.current;
        EXPECT_EQ(Summon(3, player_), c.answer) << c.what;
        const bool alive = c.ownerMode == kModeNeutral;
        ASSERT_EQ(CallsOf(acc::D2GAME_Off96A40), alive ? 1u : 0u) << c.what;
        if (alive) {
            // The query passes the player, 1, the game and type 3.
            EXPECT_EQ(world().Calls(acc::D2GAME_Off96A40).last(), (Words{ToWord(player_), 1, ToWord(game_), 3}));
        }
        // A pet not of the carrier class takes none of the take-out, drop or dismiss steps.
        EXPECT_EQ(CallsOf(acc::D2GAME_Off107E0) + CallsOf(acc::D2GAME_OffE990) + CallsOf(acc::D2GAME_Off97420), 0u)
            << c.what;
    }
}

// The golem's item: taken out, dropped on a free spot near it, then the
// type-3 pets are dismissed; a spot that cannot be had answers 0 with the
// item already out.
TEST_F(SummonPetRule, TheGolemsItemIsDroppedBeforeTheType3PetsGo) {
    struct Case {
        const char* what;
        int32_t x, y;
        int32_t wallHalf;   // a square of blocked cells around the golem's spot, 0 for none
        bool withItem;
        uint32_t answer;
        bool dropped;
        bool dismissed;
    };
    const Case cases[] = {
        {"a free spot", kPetX, kPetY, 0, true, 1, true, true},
        {"its spot blocked, a free one within 7", kPetX, kPetY, 1, true, 1, true, true},
        {"blocked well past 7", kPetX, kPetY, 40, true, 0, false, false},
        {"no x", 0, kPetY, 0, true, 0, false, false},
        {"no y", kPetX, 0, 0, true, 0, false, false},
        {"no item to drop", kPetX, kPetY, 0, false, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world().ClearCalls();
        // Each case first clears the whole room's collision and then, when wallHalf is set, blocks
        // a square of 2 * wallHalf + 1 cells with flag 0x1, centred on the golem's usual spot.
        world().SetCollision(room_, 0, 0, 0, 200, 200);
        if (c.wallHalf > 0)
            world().SetCollision(room_, kPetX - c.wallHalf, kPetY - c.wallHalf, 0x1, 2 * c.wallHalf + 1,
                                 2 * c.wallHalf + 1);
        Unit* golem = Golem(c.withItem, c.x, c.y);
        Unit* item = c.withItem ? world().InventoryItems(golem).front() : nullptr;
        currentPet_ = golem;
        EXPECT_EQ(Summon(3, player_), c.answer);
        if (c.withItem) {
            // The item is taken out with (game, item, 1) whenever there is one, even when no spot
            // is then found.
            EXPECT_EQ(world().Calls(acc::D2GAME_Off107E0).last(), (Words{ToWord(game_), ToWord(item), 1}));
        } else {
            EXPECT_EQ(CallsOf(acc::D2GAME_Off107E0), 0u);
        }
        ASSERT_EQ(CallsOf(acc::D2GAME_OffE990), c.dropped ? 1u : 0u);
        if (c.dropped) {
            // The drop's words hold x first, the room second, then the item, game and golem, and y
            // sixth. The last word is not checked.
            const Words drop = world().Calls(acc::D2GAME_OffE990).last();
            EXPECT_EQ(drop.at(1), ToWord(room_));
            EXPECT_EQ(Words(drop.begin() + 2, drop.end() - 1), (Words{ToWord(item), ToWord(game_), ToWord(golem)}));
            const int32_t x = static_cast<int32_t>(drop.at(0)), y = static_cast<int32_t>(drop.at(5));
            // The chosen cell must be free. With no wall it is the golem's own spot.
            EXPECT_EQ(world().FootprintCollision(x, y, 1, 1), 0) << "dropped on a free spot";
            if (c.wallHalf == 0) {
                EXPECT_EQ(x, kPetX);
                EXPECT_EQ(y, kPetY);
            }
        }
        ASSERT_EQ(CallsOf(acc::D2GAME_Off97420), c.dismissed ? 1u : 0u);
        if (c.dismissed) {
            // The dismissal gets the type-3 list head as its third word.
            EXPECT_EQ(world().Calls(acc::D2GAME_Off97420).last().at(2), ToWord(&lists_[3]));
        }
    }
}

}   // namespace
}   // namespace mrvn
