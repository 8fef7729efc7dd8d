// The vendors' stock: the shared store of NPC 147 with scripted draws, the
// store lookups by owner key, the PvP stock, the listed codes and the price.
#include "morvane/skills/VendorStock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/ItemQualities.h"
#include "morvane/core/ids/MonsterClasses.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/MapTypes.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

// Level 140 lies in the 138 to 191 map range where the shared store applies.
constexpr int32_t kMapLevel = 140;
// The town area level, where StockPvp makes the PvP items itself.
constexpr int32_t kTownAreaLevel = 157;
// A level outside both ranges, used for cases that fall back to the host.
constexpr int32_t kPlainLevel = 5;

// The draws the rules make where the host calls rand(), in order.
std::deque<int> gDraws;
// Counts every call to ScriptedDraw, including calls past the script, so a test can show that no
// draw was made at all.
int gDrawsMade = 0;
// Hands out gDraws front to back in place of the host's rand(). On an empty script it records a
// failure and returns 0, so the rule under test keeps running.
int ScriptedDraw() {
    ++gDrawsMade;
    if (gDraws.empty()) {
        ADD_FAILURE() << "a draw beyond the script";
        return 0;
    }
    const int draw = gDraws.front();
    gDraws.pop_front();
    return draw;
}

// One property as the Ord10914 replacement received it, together with the item it went to. The
// defaulted == lets whole lists be compared in order.
struct Property {
    Unit* item;
    int32_t id, parameter, minimum, maximum;
    bool operator==(const Property&) const = default;
};

// Gives each test a Gheed map with the gambler NPC in a level 140 room, Alice and Bob near it, and
// an NPC record for the gambler. The OffBE2A0 replacement answers 0xBE2, so a fall back to the
// host's routine can be told apart from the hook's own result.
class VendorStock : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // gDraws and gDrawsMade are globals that outlive a test, so each SetUp empties them.
        gDraws.clear();
        gDrawsMade = 0;
        game_ = world().game();
        game_->mapType = kMapTypeGheed;
        mapRoom_ = world().AddRoom(kMapLevel, 0, 0, 100, 100);
        npc_ = world().AddMonster(kMonsterClassGambler);
        world().Place(npc_, mapRoom_, 30, 40);
        alice_ = world().AddPlayer("Alice");
        bob_ = world().AddPlayer("Bob");
        world().Place(alice_, mapRoom_, 10, 10);
        world().Place(bob_, mapRoom_, 12, 10);
        record_ = world().AddNpcRecord(kMonsterClassGambler);
        // Logs every property in the order it is set, and accepts each one.
        MRVN_STAND_IN(world(), D2COMMON_Ord10914, [this](Unit* item, ItemProperty* p, int32_t) {
            properties_.push_back({item, p->id, p->parameter, p->minimum, p->maximum});
            return 1;
        });
        host_ = &MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffBE2A0,
                                       [](NpcRecord*, uint32_t, GameInstance*, Unit*) -> uint32_t { return 0xBE2; });
        // The ring's item record, needed whenever the first draw asks for the ring.
        world().ItemRecordByCode("rin ");
    }
    // Unique records: each code gets an item record; usable unless changed.
    UniqueItemRecord* MakeUniques(const std::vector<const char*>& codes) {
        // Level 50 sits well inside the usable range of 1 to 99 that a later test checks. Each
        // code also gets an item record, so the unique can be made from it.
        UniqueItemRecord* uniques = world().MakeUniqueItemRecords(static_cast<int32_t>(codes.size()));
        for (size_t i = 0; i < codes.size(); ++i) {
            std::memcpy(&uniques[i].code, codes[i], 4);
            uniques[i].enabled = 1;
            uniques[i].dropCount = 1;
            uniques[i].level = 50;
            world().ItemRecordByCode(codes[i]);
        }
        return uniques;
    }
    // Each request passes Alice as the second value. Afterwards the script must be used up
    // exactly: a leftover draw fails the test, just as a draw past the end does.
    uint32_t Request(std::vector<int> draws) {
        gDraws.assign(draws.begin(), draws.end());
        const uint32_t value = StockSharedStore(record_, ToWord(alice_), game_, npc_, &ScriptedDraw);
        EXPECT_TRUE(gDraws.empty()) << gDraws.size() << " draws left";
        return value;
    }
    // Picks out, in creation order, the units one host routine made. CreateItem makes rings and
    // charms; CreateItemByRecord makes the uniques.
    std::vector<Unit*> Created(const char* routine) {
        std::vector<Unit*> units;
        for (const testing::Creation& c : world().created())
            if (c.routine == routine) units.push_back(c.unit);
        return units;
    }
    // The unique-making path leaves the record index in classId, as the replacement in the
    // twenty-attempts test does by hand.
    int32_t ItemRecordOfUnit(Unit* item) { return item->classId; }

    GameInstance* game_ = nullptr;
    Room* mapRoom_ = nullptr;
    Unit* npc_ = nullptr;
    Unit* alice_ = nullptr;
    Unit* bob_ = nullptr;
    NpcRecord* record_ = nullptr;
    testing::StandIn* host_ = nullptr;
    std::vector<Property> properties_;
    // Set by tests before the trade replacement returns it; null means no open trade.
    NpcTrade* tradeOpen_ = nullptr;
};

// ---- the shared store ------------------------------------------------------------

TEST_F(VendorStock, TheFirstRequestBuildsTheStoreAndALaterOneReturnsItsFirstNode) {
    MakeUniques({"uni1"});
    // No ring (a draw of 1), unique 0 five times.
    const uint32_t value = Request({1, 0, 0, 0, 0, 0});
    // Draw 1 means no ring, and each later 0 picks the only unique, giving five items. The request
    // makes exactly one pool allocation: the 12-byte node, tagged ItemFunctions and 606.
    ASSERT_EQ(world().madeInventories().size(), 1u);
    Inventory* store = world().madeInventories().at(0);
    EXPECT_EQ(value, ToWord(store));
    ASSERT_NE(record_->storeNodes, nullptr);
    EXPECT_EQ(record_->storeNodes->store, store);
    // ownerKey -1 and a null next show that this is the shared node and the only one.
    EXPECT_EQ(record_->storeNodes->ownerKey, -1);
    EXPECT_EQ(record_->storeNodes->next, nullptr);
    ASSERT_EQ(world().allocations().size(), 1u);
    const testing::PoolAllocation& node = world().allocations().at(0);
    EXPECT_EQ(node.pool, world().pool());
    EXPECT_EQ(node.size, 12u);
    EXPECT_EQ(node.file, "ItemFunctions");
    EXPECT_EQ(node.line, 606);
    EXPECT_EQ(world().ItemsIn(store).size(), 5u);
    EXPECT_EQ(game_->mapEventState, kSharedStoreFilled);

    // Later requests: the same store, no draw, no new node or item.
    game_->mapEventState = 0;
    // With a node in place, the request returns its store at once. It uses no draw, allocates
    // nothing, and leaves the event state at the 0 the test set.
    EXPECT_EQ(Request({}), value);
    EXPECT_EQ(world().allocations().size(), 1u);
    EXPECT_EQ(world().ItemsIn(store).size(), 5u);
    EXPECT_EQ(game_->mapEventState, 0);
}

// Each case breaks one condition of the shared-store case: another NPC class (148), the NPC in a
// level 5 room, a plain map type, no record, a zero second value, or no NPC. Every case must reach
// the host's routine with its four values unchanged, build no node and make no draw.
TEST_F(VendorStock, OutsideItsCaseTheHostsRoutineAnswers) {
    MakeUniques({"uni1"});
    Unit* other = world().AddMonster(148);
    world().Place(other, mapRoom_, 20, 20);
    Unit* outside = world().AddMonster(kMonsterClassGambler);
    world().Place(outside, world().AddRoom(kPlainLevel, 200, 200), 210, 210);
    struct Case {
        const char* what;
        NpcRecord* holder;
        uint32_t value;
        Unit* npc;
        int32_t mapType;
    };
    const Case cases[] = {
        {"another NPC class", record_, ToWord(alice_), other, kMapTypeGheed},
        {"outside the map levels", record_, ToWord(alice_), outside, kMapTypeGheed},
        {"another map type", record_, ToWord(alice_), npc_, kMapTypePlain},
        {"no holder", nullptr, ToWord(alice_), npc_, kMapTypeGheed},
        {"no second value", record_, 0, npc_, kMapTypeGheed},
        {"no NPC", record_, ToWord(alice_), nullptr, kMapTypeGheed},
    };
    for (const Case& c : cases) {
        // Clearing calls first means a case that never reached the host cannot pass on the
        // previous case's call.
        world().ClearCalls();
        game_->mapType = c.mapType;
        EXPECT_EQ(StockSharedStore(c.holder, c.value, game_, c.npc, &ScriptedDraw), 0xBE2u) << c.what;
        EXPECT_EQ(host_->last(), (Words{ToWord(c.holder), c.value, ToWord(game_), ToWord(c.npc)})) << c.what;
    }
    EXPECT_EQ(record_->storeNodes, nullptr);
    EXPECT_EQ(gDrawsMade, 0);
}

// An event state of 2 returns 0 before any allocation, while 1 still builds a store.
TEST_F(VendorStock, AnEventStateAboveOneGivesNoStore) {
    MakeUniques({"uni1"});
    game_->mapEventState = 2;
    EXPECT_EQ(Request({}), 0u);
    EXPECT_EQ(record_->storeNodes, nullptr);
    EXPECT_TRUE(world().allocations().empty());
    game_->mapEventState = 1;
    EXPECT_NE(Request({1, 0, 0, 0, 0, 0}), 0u);
}

// The first draw is taken out of 200 and only 0 gives the ring, so 200 yields one. The next draw,
// 6 + d, picks variant d. Each ring gets the four base properties and then its variant's three, in
// that order.
TEST_F(VendorStock, TheRingOnADrawOfZeroWithEachVariantsPropertiesInOrder) {
    MakeUniques({"uni1"});
    const std::vector<Property> base = {
        {nullptr, 264, 0, 75, 75}, {nullptr, 255, 0, 5, 10}, {nullptr, 58, 0, 30, 60}, {nullptr, 59, 0, 15, 25}};
    const std::vector<std::vector<Property>> variants = {
        {{nullptr, 103, 0, 1, 1}, {nullptr, 31, 0, 30, 40}, {nullptr, 35, 0, -10, -20}},
        {{nullptr, 274, 0, 1, 1}, {nullptr, 35, 0, 30, 40}, {nullptr, 31, 0, -10, -20}},
        {{nullptr, 275, 0, 1, 1}, {nullptr, 33, 0, 30, 40}, {nullptr, 39, 0, -10, -20}},
        {{nullptr, 276, 0, 1, 1}, {nullptr, 39, 0, 30, 40}, {nullptr, 33, 0, -10, -20}},
        {{nullptr, 277, 0, 1, 1}, {nullptr, 6, 0, 6, 10}, {nullptr, 41, 0, -4, -6}},
        {{nullptr, 29, 0, 30, 30}, {nullptr, 3, 0, 6, 10}, {nullptr, 41, 0, -4, -6}}};
    for (int d = 0; d < kRingVariants; ++d) {
        // Clearing the node and the state makes every variant build a new store.
        record_->storeNodes = nullptr;
        game_->mapEventState = 0;
        properties_.clear();
        // The count taken before the request lets the check below find exactly one new item
        // request, the ring's.
        const size_t before = world().itemRequests().size();
        // 200 draws 0 of 200; the variant comes as 6 + d; four uniques fill the store (a pick after
        // each of the first three).
        const uint32_t value = Request({200, 6 + d, 0, 0, 0, 0});
        ASSERT_EQ(world().itemRequests().size(), before + 1) << d;
        const ItemCreateRecord& request = world().itemRequests().back();
        EXPECT_EQ(request.source, npc_);
        EXPECT_EQ(request.room, mapRoom_);
        // The ring is requested as a unique at item level 99, from the NPC in its room.
        EXPECT_EQ(request.quality, kItemQualityUnique);
        EXPECT_EQ(request.itemLevel, 99);
        EXPECT_EQ(request.itemRecordIndex, world().ItemRecordByCode("rin "));
        Unit* ring = Created("CreateItem").back();
        std::vector<Property> expected = base;
        expected.insert(expected.end(), variants[d].begin(), variants[d].end());
        for (Property& p : expected) p.item = ring;
        EXPECT_EQ(properties_, expected) << d;
        // The ring carries mark 352 and page 0, and it is left unidentified.
        EXPECT_EQ(ItemDataOf(ring)->propertiesMark, 352);
        EXPECT_EQ(ItemDataOf(ring)->storagePage, 0);
        EXPECT_EQ(world().ItemFlags(ring) & kIdentifiedFlag, 0u);
        // Both host calls get the game's hand-over value, then the flag is set, and the ring is
        // handed to the NPC at 0, 0.
        const std::vector<std::string> expectedLog = {"OffE0110 " + std::to_string(game_->itemHandOverValue),
                                                      "OffE00C0 " + std::to_string(game_->itemHandOverValue),
                                                      "SetItemFlag 16 0",
                                                      "HandOver " + testing::World::Who(npc_) + " 0 0 1 0"};
        EXPECT_EQ(world().UnitLog(ring), expectedLog);
        // The ring counts: four uniques make the five.
        Inventory* store = FromHostWord<Inventory>(value);
        EXPECT_EQ(world().ItemsIn(store).size(), 5u) << d;
        EXPECT_EQ(world().ItemsIn(store).front(), ring);
    }
}

// Unique 1 is kept or dropped by its rarity. Rarity 59 makes no draw. From 60 up, a draw out of
// 100 is made, and the cases fit dropping when that draw is at most rarity minus 60: 60 drops on 0
// and keeps on 1, and 80 drops on 20 and keeps on 21.
TEST_F(VendorStock, TheUniqueFilterDrawsAgainstTheRarity) {
    UniqueItemRecord* uniques = MakeUniques({"uni0", "uni1", "jew ", "uni3"});
    struct Case {
        const char* what;
        uint16_t rarity;
        std::vector<int> draws;   // after the ring's draw and the pick of unique 1
        bool kept;
    };
    const Case cases[] = {
        {"59 draws nothing", 59, {}, true},        {"60 drops on 0 of 100", 60, {100}, false},
        {"60 keeps on 1 of 100", 60, {101}, true}, {"80 drops on 20 of 100", 80, {20}, false},
        {"80 keeps on 21 of 100", 80, {21}, true},
    };
    for (const Case& c : cases) {
        record_->storeNodes = nullptr;
        game_->mapEventState = 0;
        world().ClearCalls();
        uniques[1].rarity = c.rarity;
        // The first 1 gives no ring, and the second 1 picks unique 1.
        std::vector<int> draws = {1, 1};
        draws.insert(draws.end(), c.draws.begin(), c.draws.end());
        // When dropped the next pick is the jewel (dropped by its code), then unique 3.
        if (!c.kept) draws.insert(draws.end(), {2, 3});
        // Later picks: unique 0 four times.
        draws.insert(draws.end(), {0, 0, 0, 0});
        // The count taken before keeps the check to this request's five items; the first of them
        // shows which pick was taken.
        const size_t before = Created("CreateItemByRecord").size();
        Request(draws);
        const std::vector<Unit*> made = Created("CreateItemByRecord");
        ASSERT_EQ(made.size(), before + 5) << c.what;
        const int32_t first = ItemRecordOfUnit(made[before]);
        // The jewel is dropped by its code without being made, so after a drop the first item made
        // is unique 3.
        EXPECT_EQ(first, world().ItemRecordByCode(c.kept ? "uni1" : "uni3")) << c.what;
    }
}

// Unique 1 is copied from the usable unique 0 and then spoiled in one field. Ten picks that all
// land on it give nothing: the request returns 0, the node stays with an empty store, and the
// event state stays at 1. Levels 1 and 99 are then shown to be usable.
TEST_F(VendorStock, OnlyUsablePicksAreTakenAndTenUnusableOnesGiveNothing) {
    UniqueItemRecord* uniques = MakeUniques({"uni0", "uni1"});
    struct Case {
        const char* what;
        void (*spoil)(UniqueItemRecord*);
    };
    const Case cases[] = {
        {"not enabled", [](UniqueItemRecord* u) { u->enabled = 0; }},
        {"a count of 0", [](UniqueItemRecord* u) { u->dropCount = 0; }},
        {"level 0", [](UniqueItemRecord* u) { u->level = 0; }},
        {"level 100", [](UniqueItemRecord* u) { u->level = 100; }},
    };
    for (const Case& c : cases) {
        record_->storeNodes = nullptr;
        game_->mapEventState = 1;
        // Copying unique 0 undoes whatever the previous case spoiled; the code is then set back to
        // uni1.
        uniques[1] = uniques[0];
        std::memcpy(&uniques[1].code, "uni1", 4);
        c.spoil(&uniques[1]);
        // Ten picks of unique 1: none usable. The node stays, empty; the state is kept.
        EXPECT_EQ(Request({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}), 0u) << c.what;
        ASSERT_NE(record_->storeNodes, nullptr) << c.what;
        EXPECT_TRUE(world().ItemsIn(record_->storeNodes->store).empty());
        EXPECT_EQ(game_->mapEventState, 1) << c.what;
        // Level 1 and 99 are usable.
        for (uint16_t level : {uint16_t{1}, uint16_t{99}}) {
            record_->storeNodes = nullptr;
            game_->mapEventState = 0;
            // This copy keeps unique 0's code, so only the level differs. The six draws are one
            // ring draw and five picks.
            uniques[1] = uniques[0];
            uniques[1].level = level;
            EXPECT_NE(Request({1, 1, 1, 1, 1, 1}), 0u) << level;
        }
    }
}

// With no unique records there is nothing to pick, so the ring draw is the only draw. The node is
// still made, with an empty store, and the event state stays 0 instead of being marked filled.
TEST_F(VendorStock, AUniqueCountOfZeroEndsWithAnEmptyStore) {
    world().MakeUniqueItemRecords(0);
    EXPECT_EQ(Request({1}), 0u);
    ASSERT_NE(record_->storeNodes, nullptr);
    EXPECT_TRUE(world().ItemsIn(record_->storeNodes->store).empty());
    EXPECT_EQ(game_->mapEventState, 0);
}

// Hand-over results 0, 0, 1 make the first two items of unique 1 fail. Each failed item is freed
// and the same unique is tried again without a new draw, so one pick serves three items. Seven
// items are made: three of unique 1 and four of unique 0. The first two are removed and the other
// five fill the store.
TEST_F(VendorStock, AFailedHandOverFreesTheItemAndRetriesTheSameUnique) {
    MakeUniques({"uni0", "uni1"});
    // Unique 1 fails twice, then is taken; the rest are unique 0.
    world().QueueHandOverResults({0, 0, 1});
    Request({1, 1, 0, 0, 0, 0});
    const std::vector<Unit*> made = Created("CreateItemByRecord");
    ASSERT_EQ(made.size(), 7u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ItemRecordOfUnit(made[i]), world().ItemRecordByCode("uni1")) << i;
    EXPECT_EQ(world().removed(), (std::vector<Unit*>{made[0], made[1]}));
    Inventory* store = record_->storeNodes->store;
    EXPECT_EQ(world().ItemsIn(store), (std::vector<Unit*>{made[2], made[3], made[4], made[5], made[6]}));
    // rfind at position 0 checks that each stored item's last log line starts with HandOver.
    for (Unit* item : world().ItemsIn(store)) EXPECT_EQ(world().UnitLog(item).back().rfind("HandOver", 0), 0u);
    EXPECT_EQ(game_->mapEventState, kSharedStoreFilled);
}

// One pick draw with every hand-over failing makes the same unique twenty times, frees each one,
// and then stops. The event state is still marked filled, although the store is empty.
TEST_F(VendorStock, TwentyAttemptsAtMostAndAnItemWithoutPositionIsFreed) {
    MakeUniques({"uni0"});
    // Every hand-over fails: 20 attempts, every item freed, the store stays empty.
    world().QueueHandOverResults(std::vector<int32_t>(20, 0));
    Request({1, 0});
    EXPECT_EQ(Created("CreateItemByRecord").size(), 20u);
    EXPECT_EQ(world().removed().size(), 20u);
    EXPECT_TRUE(world().ItemsIn(record_->storeNodes->store).empty());
    EXPECT_EQ(game_->mapEventState, kSharedStoreFilled);

    // An item made without a position is never handed over, and freed.
    record_->storeNodes = nullptr;
    game_->mapEventState = 0;
    std::vector<Unit*> unplaced;
    // This replacement makes its first two items without a path. They are freed without a
    // hand-over and do not use up a pick, since the five pick draws still fill the store.
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_CreateItemByRecord,
                          [&](int32_t, int32_t, int32_t, Unit*, int32_t index, GameInstance*, int32_t, int32_t) {
                              Unit* item = world().AddItem("uni0");
                              // The record index goes in classId, where ItemRecordOfUnit reads it.
                              item->classId = index;
                              if (unplaced.size() < 2) {
                                  item->path = nullptr;
                                  unplaced.push_back(item);
                              }
                              return item;
                          });
    Request({1, 0, 0, 0, 0, 0});
    for (Unit* item : unplaced) {
        EXPECT_EQ(world().UnitLog(item).back(), "Freed");
        EXPECT_NE(std::find(world().removed().begin(), world().removed().end(), item), world().removed().end());
    }
    EXPECT_EQ(world().ItemsIn(record_->storeNodes->store).size(), 5u);
}

TEST_F(VendorStock, NoNodeOrStoreMeansNoStore) {
    MakeUniques({"uni0"});
    // The pool gives nothing: no node, no store.
    MRVN_STAND_IN(world(), FOG_AllocPoolMemory,
                  [](void*, uint32_t, const char*, int32_t, int32_t) -> void* { return nullptr; });
    // Without a node block the request returns 0 before any store inventory is made.
    EXPECT_EQ(Request({}), 0u);
    EXPECT_EQ(record_->storeNodes, nullptr);
    EXPECT_TRUE(world().madeInventories().empty());
    // The host makes no store inventory: no node is pushed, and a later request tries again.
    std::vector<uint8_t> block(12, 0xCC);
    // The block is filled with 0xCC, so nothing in it is preset. When the store inventory then
    // fails, the block goes back to the pool, no node is hung on the record, and the state stays
    // 0, so a later request starts over.
    MRVN_STAND_IN(world(), FOG_AllocPoolMemory,
                  [&](void*, uint32_t, const char*, int32_t, int32_t) -> void* { return block.data(); });
    MRVN_STAND_IN(world(), D2COMMON_Ord10387, [](void*, int32_t) -> Inventory* { return nullptr; });
    std::vector<void*> freed;
    MRVN_STAND_IN(world(), FOG_FreePoolMemory,
                  [&](void*, void* block, const char*, int32_t, int32_t) { freed.push_back(block); });
    EXPECT_EQ(Request({}), 0u);
    EXPECT_EQ(record_->storeNodes, nullptr);
    EXPECT_EQ(game_->mapEventState, 0);
    EXPECT_EQ(freed, std::vector<void*>{block.data()}) << "the node goes back to the pool";
}

// ---- the owner key ------------------------------------------------------------------

TEST_F(VendorStock, InAMapOfType18TwoPlayersReachTheSameStoreElseEachHisOwn) {
    MakeUniques({"uni0"});
    // In the Gheed map at level 140, Alice and Bob both look up the one shared store built here.
    const uint32_t shared = Request({1, 0, 0, 0, 0, 0});
    Unit* item = world().ItemsIn(FromHostWord<Inventory>(shared)).front();
    EXPECT_EQ(ItemListOwnerValue(alice_, game_, npc_), shared);
    EXPECT_EQ(ItemListOwnerValue(bob_, game_, npc_), shared);
    auto& trade = MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off8F6C0,
                                        [this](Unit*, NpcRecord*, GameInstance*) { return tradeOpen_; });
    auto& bought = MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffBD920,
                                         [](Unit*, Unit*, Unit*, GameInstance*, int32_t) -> uint32_t { return 0xBD9; });
    auto& dropped = MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffBD880,
                                          [](Unit*, GameInstance*, Unit*, int32_t) -> uint32_t { return 0xBD8; });
    // With the trade's open byte at 1, either player may take the item. A pick-up in mode 2 goes
    // to the buy routine with the NPC, the player, the item, the game and 1.
    tradeOpen_ = world().Allocate<NpcTrade>(8);
    tradeOpen_->open = 1;
    for (Unit* player : {alice_, bob_}) {
        EXPECT_EQ(MayTakeListedItem(player, game_, npc_, item, 0), 1u);
        EXPECT_EQ(PickUpListedItem(item, game_, npc_, player, 2), 0xBD9u);
        EXPECT_EQ(bought.last(), (Words{ToWord(npc_), ToWord(player), ToWord(item), ToWord(game_), 1}));
    }

    // Outside such a map each player has his own store: Alice's holds the item, Bob's does not.
    game_->mapType = kMapTypePlain;
    // Bob's node heads the list and links to Alice's, so Alice's lookup walks past a node keyed to
    // another player. Alice's node reuses the first store, which holds the item.
    auto* own = world().Allocate<StoreNode>();
    own->store = world().madeInventories().at(0);
    own->ownerKey = alice_->unitId;
    auto* bobs = world().Allocate<StoreNode>();
    bobs->store = D2COMMON_Ord10387(world().pool(), 0);
    bobs->ownerKey = bob_->unitId;
    bobs->next = own;
    record_->storeNodes = bobs;
    EXPECT_EQ(ItemListOwnerValue(alice_, game_, npc_), ToWord(own->store));
    EXPECT_EQ(ItemListOwnerValue(bob_, game_, npc_), ToWord(bobs->store));
    EXPECT_EQ(MayTakeListedItem(alice_, game_, npc_, item, 0), 1u);
    // Bob's store lacks the item, so with flag 0 he may not take it.
    EXPECT_EQ(MayTakeListedItem(bob_, game_, npc_, item, 0), 0u);
    EXPECT_EQ(MayTakeListedItem(bob_, game_, npc_, item, 1), 1u) << "the flag lets anyone take it";
    EXPECT_EQ(PickUpListedItem(item, game_, npc_, alice_, 2), 0xBD9u);
    // A mode 2 pick-up buys only from the player's own store. Bob's pick-up goes to the drop
    // routine with 1 as its last value.
    EXPECT_EQ(PickUpListedItem(item, game_, npc_, bob_, 2), 0xBD8u);
    EXPECT_EQ(dropped.last(), (Words{ToWord(item), ToWord(game_), ToWord(npc_), 1}));
    EXPECT_EQ(PickUpListedItem(item, game_, npc_, alice_, 1), 0xBD8u) << "another mode";
    // The trade routine's last call was Bob's, so Alice's final mode 1 pick-up made no call to it.
    EXPECT_EQ(trade.last(), (Words{ToWord(bob_), ToWord(record_), ToWord(game_)}));

    // A record not in use lists no store; a player without a node has none.
    record_->inUse = 0;
    // With inUse at 0 no store is found, and Alice's pick-up drops the item.
    EXPECT_EQ(ItemListOwnerValue(alice_, game_, npc_), 0u);
    EXPECT_EQ(PickUpListedItem(item, game_, npc_, alice_, 2), 0xBD8u);
    record_->inUse = 1;
    Unit* carol = world().AddPlayer("Carol");
    // Carol has no node in the list, so her lookup finds no store.
    EXPECT_EQ(ItemListOwnerValue(carol, game_, npc_), 0u);
}

// The store a player sees: the one shared store only with the NPC in a map
// level (138 to 191) while the game's map type is 18; anywhere else, and in
// any other map type, each player keeps his own.
TEST_F(VendorStock, TheSharedStoreOnlyForAnNpcInAMapLevelOfMapType18) {
    struct Case {
        int32_t npcLevel;
        int32_t mapType;
        bool shared;
    };
    const Case cases[] = {
        {kMapLevel, kMapTypeGheed, true},  {138, kMapTypeGheed, true},       {191, kMapTypeGheed, true},
        {137, kMapTypeGheed, false},       {192, kMapTypeGheed, false},      {1, kMapTypeGheed, false},
        {kMapLevel, kMapTypePlain, false}, {kMapLevel, kMapTypeNone, false}, {kMapLevel, kMapTypeShard, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "level " << c.npcLevel << ", map type " << c.mapType);
        game_->mapType = c.mapType;
        // Each case moves the NPC into a fresh room at that level. The key is either the shared
        // owner or the player's own unitId.
        world().Place(npc_, world().AddRoom(c.npcLevel, 0, 0, 100, 100), 30, 40);
        for (Unit* player : {alice_, bob_})
            EXPECT_EQ(StoreOwnerKey(game_, npc_, player), c.shared ? kSharedStoreOwner : player->unitId);
    }
}

// An 8-byte NpcTrade whose open byte is 0 counts as not open, the same as no trade. In both rounds
// the answer therefore follows the identified flag: unidentified with flag value 1 still gives 0,
// and identified with 0 gives 1.
TEST_F(VendorStock, TakingAnItemWithoutAnOpenTradeAsksWhetherItIsIdentified) {
    Unit* item = world().AddItem("rin ");
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off8F6C0, [this](Unit*, NpcRecord*, GameInstance*) { return tradeOpen_; });
    for (bool open : {false, true}) {
        tradeOpen_ = open ? world().Allocate<NpcTrade>(8) : nullptr;   // open, but its byte +4 is 0
        D2COMMON_SetItemFlag(item, kIdentifiedFlag, 0);
        EXPECT_EQ(MayTakeListedItem(alice_, game_, npc_, item, 1), 0u) << open;
        D2COMMON_SetItemFlag(item, kIdentifiedFlag, 1);
        EXPECT_EQ(MayTakeListedItem(alice_, game_, npc_, item, 0), 1u) << open;
    }
    // An NPC with no record lets the player take the item. A null player or item gives 0, as do a
    // pick-up without a player and an owner lookup without a game.
    Unit* stranger = world().AddMonster(300);   // no NPC record
    EXPECT_EQ(MayTakeListedItem(alice_, game_, stranger, item, 0), 1u);
    EXPECT_EQ(MayTakeListedItem(nullptr, game_, npc_, item, 0), 0u);
    EXPECT_EQ(MayTakeListedItem(alice_, game_, npc_, nullptr, 0), 0u);
    EXPECT_EQ(PickUpListedItem(item, game_, npc_, nullptr, 2), 0u);
    EXPECT_EQ(ItemListOwnerValue(alice_, nullptr, npc_), 0u);
}

// The lookups are summed, so one run can be compared with another as a single number. The counted
// run must give the same sum and make no allocation.
TEST_F(VendorStock, TheStoreLookupsAllocateNothing) {
    MakeUniques({"uni0"});
    const uint32_t shared = Request({1, 0, 0, 0, 0, 0});
    Unit* item = world().ItemsIn(FromHostWord<Inventory>(shared)).front();
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off8F6C0,
                          [](Unit*, NpcRecord*, GameInstance*) -> NpcTrade* { return nullptr; });
    auto& dropped = MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffBD880,
                                          [](Unit*, GameInstance*, Unit*, int32_t) -> uint32_t { return 0xBD8; });
    auto lookups = [&] {
        return ItemListOwnerValue(alice_, game_, npc_) + MayTakeListedItem(alice_, game_, npc_, item, 0) +
               (IsListedItemCode(npc_, game_, item) ? 1 : 0) + PickUpListedItem(item, game_, npc_, alice_, 1) +
               VendorPrice(alice_, 1, 2, 3, kMonsterClassGambler, kVendorPriceKind);
    };
    const uint32_t warm = lookups();   // thunks bind on their first call
    world().ClearCalls();
    {
        testing::AllocationScope scope;
        EXPECT_EQ(lookups(), warm);
        EXPECT_EQ(scope.count(), 0u);
    }
    // The counted run called the drop routine once, through the mode 1 pick-up, and the shared
    // store is still found afterwards.
    EXPECT_EQ(dropped.calls().size(), 1u);
    EXPECT_EQ(ItemListOwnerValue(alice_, game_, npc_), shared);
}

// ---- listed codes and prices ---------------------------------------------------------

TEST_F(VendorStock, ListedCodes) {
    // The record lists two codes, and listedCodeCount decides how many of them count.
    static const uint32_t kListed[] = {ItemCode("abc "), ItemCode("xyz ")};
    record_->listedCodes = kListed;
    struct Case {
        const char* code;
        uint8_t difficulty;
        int32_t count;
        bool listed;
    };
    // pvpp and the three cmNp codes are listed at difficulty 0. hp4 and mp4 are listed at
    // difficulty 1 and hp5 and mp5 at 2, but none of them at 0, and hp3 is not listed at 2. Of the
    // record's list, a count of 2 covers both codes, 1 only abc, and -1 neither.
    const Case cases[] = {
        {"pvpp", 0, 0, true},   {"cm1p", 0, 0, true},  {"cm2p", 0, 0, true},  {"cm3p", 0, 0, true},
        {"hp4 ", 0, 0, false},  {"hp5 ", 0, 0, false}, {"mp4 ", 0, 0, false}, {"mp5 ", 0, 0, false},
        {"hp4 ", 1, 0, true},   {"hp5 ", 2, 0, true},  {"mp4 ", 1, 0, true},  {"mp5 ", 2, 0, true},
        {"hp3 ", 2, 0, false},  {"abc ", 0, 2, true},  {"xyz ", 0, 2, true},  {"xyz ", 0, 1, false},
        {"abc ", 0, -1, false}, {"rin ", 0, 2, false},
    };
    for (const Case& c : cases) {
        game_->difficulty = c.difficulty;
        record_->listedCodeCount = c.count;
        Unit* item = world().AddItem(c.code);
        EXPECT_EQ(IsListedItemCode(npc_, game_, item), c.listed)
            << c.code << " " << int{c.difficulty} << " " << c.count;
    }
    // Without a record, even pvpp is not listed.
    Unit* stranger = world().AddMonster(300);
    EXPECT_FALSE(IsListedItemCode(stranger, game_, world().AddItem("pvpp"))) << "no record";
    // A listed item is not handed to the host's drop routine.
    auto& dropped = MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffBD880,
                                          [](Unit*, GameInstance*, Unit*, int32_t) -> uint32_t { return 0xBD8; });
    // A listed code makes the pick-up return 0 without calling the drop routine.
    EXPECT_EQ(PickUpListedItem(world().AddItem("cm2p"), game_, npc_, alice_, 1), 0u);
    EXPECT_TRUE(dropped.calls().empty());
}

// In the shared-store case, the price is 1,000,000 cut by the price reduction stat as a percent:
// 30 gives 700,000, and 100 or 150 give 0. The host's price routine is never called for these.
TEST_F(VendorStock, ThePriceOfTheSharedStore) {
    auto& host =
        MRVN_STAND_IN_BRIDGED(world(), D2COMMON_GetItemPrice,
                              [](Unit*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) -> uint32_t { return 777; });
    struct Case {
        int32_t stat87;
        uint32_t price;
    };
    for (const Case c : {Case{0, 1000000}, Case{30, 700000}, Case{100, 0}, Case{150, 0}}) {
        world().SetBaseStat(alice_, kStatPriceReduction, c.stat87);
        EXPECT_EQ(VendorPrice(alice_, 1, 2, 3, kMonsterClassGambler, kVendorPriceKind), c.price) << c.stat87;
    }
    EXPECT_TRUE(host.calls().empty());
    Unit* townPlayer = world().AddPlayer("Town");
    world().Place(townPlayer, world().AddRoom(kPlainLevel, 300, 300), 310, 310);
    struct Other {
        const char* what;
        Unit* player;
        uint32_t npcClass, kind;
    };
    // Another kind, another NPC class, or a player outside the map levels each go to the host's
    // routine with all six values, and its 777 comes back.
    for (const Other& o : {Other{"another kind", alice_, 147, 1}, Other{"another NPC", alice_, 148, 2},
                           Other{"outside the map levels", townPlayer, 147, 2}}) {
        EXPECT_EQ(VendorPrice(o.player, 1, 2, 3, o.npcClass, o.kind), 777u) << o.what;
        EXPECT_EQ(host.last(), (Words{ToWord(o.player), 1, 2, 3, o.npcClass, o.kind})) << o.what;
    }
    // A null player or a zero first value gives 0.
    EXPECT_EQ(VendorPrice(nullptr, 1, 2, 3, 147, 2), 0u);
    EXPECT_EQ(VendorPrice(alice_, 0, 2, 3, 147, 2), 0u);
}

TEST_F(VendorStock, TheGuardedCallNeedsItsFirstAndThirdValues) {
    auto& host = MRVN_STAND_IN_BRIDGED(
        world(), D2GAME_OffBEE30,
        [](uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) -> uint32_t { return 0xBEE; });
    // A zero first or third value returns 0 without calling the host. The second and the last four
    // values may be zero, and then all seven reach the host in order.
    EXPECT_EQ(GuardedGameItemCall(0, 2, 3, 4, 5, 6, 7), 0u);
    EXPECT_EQ(GuardedGameItemCall(1, 2, 0, 4, 5, 6, 7), 0u);
    EXPECT_TRUE(host.calls().empty());
    EXPECT_EQ(GuardedGameItemCall(1, 0, 3, 0, 0, 0, 0), 0xBEEu);
    EXPECT_EQ(host.last(), (Words{1, 0, 3, 0, 0, 0, 0}));
}

// ---- the PvP stock ----------------------------------------------------------------------

class PvpStock : public VendorStock {
protected:
    // Moves Alice into a town area room and makes her inventory and the three charm records. Sets
    // up the host stock routine, the PvP call (answering 1) and a 16-byte stock state. The two
    // game values are set to numbers that later show up in the item requests and logs.
    void SetUp() override {
        VendorStock::SetUp();
        townRoom_ = world().AddRoom(kTownAreaLevel, 1000, 1000, 100, 100);
        world().Place(alice_, townRoom_, 1010, 1020);
        world().InventoryOf(alice_);
        for (const char* code : {"cm1p", "cm2p", "cm3p"}) world().ItemRecordByCode(code);
        host_ = &MRVN_STAND_IN(world(), D2GAME_OffBF2E0, [](GameInstance*, uint32_t, Unit*, VendorStockState*) {});
        pvp_ = &MRVN_STAND_IN_BRIDGED(
            world(), D2GAME_OffBEE30,
            [](uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) -> uint32_t { return 1; });
        state_ = world().Allocate<VendorStockState>(16);
        game_->itemCreationValue = 0x1234;
        game_->itemHandOverValue = 0xD0D0;
    }
    Room* townRoom_ = nullptr;
    testing::StandIn* pvp_ = nullptr;
    VendorStockState* state_ = nullptr;
};

// Outside a town area level, StockPvp takes the stock path: it clears pvpStock, passes its four
// values to the host, and makes no PvP call or item request.
TEST_F(PvpStock, OutsideATownAreaLevelTheHostStocks) {
    world().Place(alice_, world().AddRoom(kPlainLevel, 500, 500), 510, 510);
    state_->pvpStock = 1;
    StockPvp(game_, 0x55, alice_, state_);
    EXPECT_EQ(state_->pvpStock, 0);
    EXPECT_EQ(host_->last(), (Words{ToWord(game_), 0x55, ToWord(alice_), ToWord(state_)}));
    EXPECT_TRUE(pvp_->calls().empty());
    EXPECT_TRUE(world().itemRequests().empty());
    // Any null value: nothing at all.
    world().ClearCalls();
    // With a null state, game or player it calls nothing at all.
    StockPvp(game_, 0x55, alice_, nullptr);
    StockPvp(nullptr, 0x55, alice_, state_);
    StockPvp(game_, 0x55, nullptr, state_);
    EXPECT_TRUE(host_->calls().empty());
}

TEST_F(PvpStock, InATownAreaLevelThePvpItemAndThe38CharmsInTableOrder) {
    // The request time comes from the simulated clock and is stored in the state. pvpStock becomes
    // 1, and the host routine is not called. The PvP call gets the game, the pvpp code, Alice, and
    // then 1, 2, 99 and 99.
    sim::SetTime(0, 98765);
    StockPvp(game_, 0x55, alice_, state_);
    EXPECT_EQ(state_->requestTime, 98765u);
    EXPECT_EQ(state_->pvpStock, 1);
    EXPECT_TRUE(host_->calls().empty());
    EXPECT_EQ(pvp_->last(), (Words{ToWord(game_), ItemCode("pvpp"), ToWord(alice_), 1, 2, 99, 99}));

    // The 12 cm1p pairs, 5 cm2p pairs and 21 cm3p pairs make the 38 requests, in table order. The
    // first value of each pair goes at 0x68 of the request and the second at 0x74.
    const std::vector<std::pair<const char*, std::vector<std::pair<int32_t, int32_t>>>> lists = {
        {"cm1p",
         {{816, 917},
          {817, 917},
          {818, 917},
          {819, 917},
          {820, 917},
          {821, 917},
          {818, 920},
          {819, 920},
          {820, 920},
          {821, 920},
          {-1, 918},
          {-1, 919}}},
        {"cm2p", {{738, 918}, {739, 918}, {740, 918}, {741, 918}, {742, 918}}},
        {"cm3p", {{430, 918}, {431, 918}, {432, 918}, {442, 918}, {443, 918}, {444, 918}, {454, 918},
                  {455, 918}, {456, 918}, {466, 918}, {467, 918}, {468, 918}, {478, 918}, {479, 918},
                  {480, 918}, {490, 918}, {491, 918}, {492, 918}, {502, 918}, {503, 918}, {504, 918}}}};
    std::vector<ItemCreateRecord> expected;
    for (const auto& [code, pairs] : lists)
        for (auto [first, second] : pairs) {
            // Each expected request starts as 132 zero bytes with only these fields set, so memcmp
            // fails on any other byte that differs.
            uint8_t bytes[132] = {};
            auto put = [&bytes](int offset, uint32_t value, int width = 4) {
                std::memcpy(bytes + offset, &value, width);
            };
            put(0x00, ToWord(alice_));
            put(0x08, ToWord(game_));
            put(0x0C, 99);
            put(0x14, static_cast<uint32_t>(world().ItemRecordByCode(code)));
            put(0x18, 4);
            put(0x24, ToWord(townRoom_));
            put(0x28, 1, 2);
            // The 16-bit field at 0x2A carries the game's itemCreationValue, 0x1234.
            put(0x2A, 0x1234, 2);
            put(0x2C, 1);
            put(0x30, 4);
            put(0x68, static_cast<uint32_t>(first));
            put(0x74, static_cast<uint32_t>(second));
            ItemCreateRecord record;
            std::memcpy(&record, bytes, sizeof(bytes));
            expected.push_back(record);
        }
    ASSERT_EQ(world().itemRequests().size(), 38u);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(std::memcmp(&world().itemRequests()[i], &expected[i], sizeof(ItemCreateRecord)), 0) << i;

    const std::vector<Unit*> charms = Created("CreateItem");
    ASSERT_EQ(charms.size(), 38u);
    // The charms land in Alice's inventory in the order they were made.
    EXPECT_EQ(world().ItemsIn(alice_->inventory), charms);
    for (Unit* charm : charms) {
        int32_t x = 0, y = 0;
        testing::World::PositionOf(charm, &x, &y);
        // 53456 is 0xD0D0, the hand-over value set in SetUp. Each charm is handed to Alice at its
        // own position.
        const std::vector<std::string> log = {
            "OffE0110 53456", "OffE00C0 53456", "SetItemFlag 16 1",
            "HandOver " + testing::World::Who(alice_) + " " + std::to_string(x) + " " + std::to_string(y) + " 1 1"};
        EXPECT_EQ(world().UnitLog(charm), log);
        EXPECT_NE(world().ItemFlags(charm) & kIdentifiedFlag, 0u);
    }

    // Every request stocks again: a second one gives 38 more charms and the PvP item again.
    sim::SetTime(0, 99000);
    // A second request repeats everything: 38 + 38 = 76 charms, a second PvP call, and the new
    // time stored.
    StockPvp(game_, 0x55, alice_, state_);
    EXPECT_EQ(state_->requestTime, 99000u);
    EXPECT_EQ(pvp_->calls().size(), 2u);
    EXPECT_EQ(world().ItemsIn(alice_->inventory).size(), 76u);
}

TEST_F(PvpStock, ThePageOfANewCharmAndAFailedHandOver) {
    // Ord11075 answering 3 sets the storage page of every new charm.
    MRVN_STAND_IN(world(), D2COMMON_Ord11075, [](Unit*) { return 3; });
    world().QueueHandOverResults({0});
    StockPvp(game_, 0x55, alice_, state_);
    const std::vector<Unit*> charms = Created("CreateItem");
    ASSERT_EQ(charms.size(), 38u);
    for (Unit* charm : charms) EXPECT_EQ(ItemDataOf(charm)->storagePage, 3);
    // The one failed hand-over frees the first charm and makes no replacement: 38 charms are made
    // and 37 stay in the inventory.
    EXPECT_EQ(world().UnitLog(charms[0]).back(), "Freed");
    EXPECT_EQ(world().removed(), (std::vector<Unit*>{charms[0]}));
    EXPECT_EQ(world().ItemsIn(alice_->inventory).size(), 37u);
}

}   // namespace
}   // namespace mrvn
