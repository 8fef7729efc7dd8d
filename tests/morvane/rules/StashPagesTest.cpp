// Personal stash pages: the page of a store position, switching pages on the
// server and the client, and the one property every path keeps: no item is
// ever lost, doubled or left overlapping another.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/client/ClientMessageHandlers.h"
#include "morvane/rules/PlayerDeath.h"
#include "morvane/rules/StashPages.h"
#include "morvane/shared/ClientState.h"
#include "morvane/shared/CustomMessages.h"
#include "morvane/skills/MessageHandlers.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/SimClient.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using Bytes = std::vector<uint8_t>;

struct Cell {
    int32_t grid, x, y;
    bool operator==(const Cell&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Cell& c) {
    return out << (c.grid == kStashPageGrid    ? "page"
                   : c.grid == kStashStoreGrid ? "store"
                                               : "grid ")
               << (c.grid == kStashPageGrid || c.grid == kStashStoreGrid ? "" : std::to_string(c.grid)) << " (" << c.x
               << ", " << c.y << ")";
}

class StashPagesTest : public testing::WorldTest {
public:   // the fixture tables' functions use these
    using WorldTest::world;

    void SetUp() override {
        WorldTest::SetUp();
        // Pages of 10 x 10 in a 40 x 40 store: n = 3 pages per column, all ten
        // pages have an origin (page 9 at (30, 0)), and the strip y 30..39 of
        // column c belongs to page 3c + 3 (9 for the last two columns).
        world().SetGridSize(kStashPageGrid, 10, 10);
        world().SetGridSize(kStashStoreGrid, 40, 40);
        player_ = world().AddPlayer("Alice");
        gCurrentStashPage = 0;
    }
    void TearDown() override {
        gCurrentStashPage = 0;
        WorldTest::TearDown();
    }

    PlayerData* data() { return PlayerDataOf(player_); }

    Unit* NewItem(int32_t width, int32_t height) {
        Unit* item = world().AddItem("itm ");
        world().ItemRecordAt(item->classId)->inventoryWidth = static_cast<uint8_t>(width);
        world().ItemRecordAt(item->classId)->inventoryHeight = static_cast<uint8_t>(height);
        return item;
    }
    // An item of the footprint on the visible page or in the store.
    Unit* Visible(int32_t x, int32_t y, int32_t width = 1, int32_t height = 1) {
        Unit* item = NewItem(width, height);
        EXPECT_TRUE(world().PlaceInGrid(player_, item, kStashPageGrid, kStashPageStorage, x, y)) << x << "," << y;
        return item;
    }
    Unit* Stored(int32_t x, int32_t y, int32_t width = 1, int32_t height = 1) {
        Unit* item = NewItem(width, height);
        EXPECT_TRUE(world().PlaceInGrid(player_, item, kStashStoreGrid, kStashStoreStorage, x, y)) << x << "," << y;
        return item;
    }

    Cell Where(Unit* item) { return {world().GridCodeOf(item), item->path->staticX, item->path->staticY}; }

    std::multiset<int32_t> Ids() {
        std::multiset<int32_t> ids;
        for (Unit* item : world().InventoryItems(player_)) ids.insert(item->unitId);
        return ids;
    }

    // The first fault of the inventory against `ids`: an item missing or
    // doubled, an item in no grid or on the wrong storage page, a cell of its
    // footprint not holding it, or a cell of either grid holding an item that
    // does not lie there (a leftover of a placement without a take-out, or an
    // overlap). Empty when there is none.
    std::string Fault(const std::multiset<int32_t>& ids) {
        if (Ids() != ids) return "the inventory's items changed";
        if (world().placementsWithoutTakeOut() != 0) return "an item was placed without being taken out";
        InventoryGrid* page = world().GridOf(player_, kStashPageGrid);
        InventoryGrid* store = world().GridOf(player_, kStashStoreGrid);
        std::map<Unit*, int32_t> unclaimed;   // footprint cells per item, each claimed by one grid cell
        for (Unit* item : world().InventoryItems(player_)) {
            const int32_t code = world().GridCodeOf(item);
            const std::string name = "item " + std::to_string(item->unitId);
            if (code != kStashPageGrid && code != kStashStoreGrid) return name + " lies in no stash grid";
            InventoryGrid* grid = code == kStashPageGrid ? page : store;
            if (ItemDataOf(item)->storagePage != (code == kStashPageGrid ? kStashPageStorage : kStashStoreStorage))
                return name + " has the wrong storage page";
            const ItemRecord* record = world().ItemRecordAt(item->classId);
            const int32_t x = item->path->staticX, y = item->path->staticY;
            if (x < 0 || y < 0 || x + record->inventoryWidth > grid->width ||
                y + record->inventoryHeight > grid->height)
                return name + " lies outside its grid";
            for (int32_t row = y; row < y + record->inventoryHeight; ++row)
                for (int32_t column = x; column < x + record->inventoryWidth; ++column)
                    if (grid->cells[row * grid->width + column] != item) return name + " does not hold its footprint";
            unclaimed[item] = record->inventoryWidth * record->inventoryHeight;
        }
        // A cell beyond the footprints: a leftover of a placement without a
        // take-out, or an item in both grids.
        for (InventoryGrid* grid : {page, store})
            for (int32_t cell = 0; cell < grid->width * grid->height; ++cell)
                if (Unit* at = grid->cells[cell]; at != nullptr) {
                    auto found = unclaimed.find(at);
                    if (found == unclaimed.end() || found->second-- <= 0)
                        return "a grid cell holds item " + std::to_string(at->unitId) + " where it does not lie";
                }
        return "";
    }

    // The messages sent since the last MarkSent.
    void MarkSent() {
        serverMark_ = world().sent().size();
        clientMark_ = world().client().sent().size();
    }
    std::vector<Bytes> ServerSent() {
        std::vector<Bytes> sent;
        for (size_t i = serverMark_; i < world().sent().size(); ++i) {
            const auto& packet = world().sent()[i];
            EXPECT_EQ(packet.client, data()->client);
            sent.push_back(packet.bytes);
        }
        return sent;
    }
    std::vector<Bytes> ClientSent() {
        std::vector<Bytes> sent;
        for (size_t i = clientMark_; i < world().client().sent().size(); ++i)
            sent.push_back(world().client().sent()[i].bytes());
        return sent;
    }

    void RandomSwitchesKeepEveryItem(int32_t first, uint32_t seed);

    Unit* player_ = nullptr;
    size_t serverMark_ = 0, clientMark_ = 0;
};

Bytes PageMessage(uint32_t page) {
    return {kStashPageMsgId, static_cast<uint8_t>(page), static_cast<uint8_t>(page >> 8),
            static_cast<uint8_t>(page >> 16), static_cast<uint8_t>(page >> 24)};
}

// ---- geometry ------------------------------------------------------------------------------

TEST_F(StashPagesTest, AStorePositionBelongsToThePageOfItsColumnAndRow) {
    world().SetGridSize(kStashStoreGrid, 30, 40);   // a store of three pages across
    struct Case {
        int32_t x, y, page;
    };
    const Case cases[] = {
        {0, 0, 0},          {9, 9, 0},    {0, 10, 1},
        {9, 29, 2},         {10, 0, 3},   {19, 29, 5},
        {25, 25, 8},        {-5, 25, 2},  {-50, -50, 0},
        {15, -1, 3},        {0, 30, 3},   {5, 39, 3},
        {25, 35, 9},   // the strip of column 0 and of column 2
        {35, 5, 9},         {1000, 0, 9}, {INT32_MAX, INT32_MAX, 9},
        {INT32_MIN, 12, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(GetStashPageAtPosition(c.x, c.y), c.page) << c.x << "," << c.y;

    // Layouts that give no page answer page 0 and divide by nothing.
    struct Sizes {
        int32_t w, h, storeW, storeH;
    };
    for (const Sizes& s : {Sizes{0, 10, 30, 40}, Sizes{10, 0, 30, 40}, Sizes{10, 10, 30, 19}, Sizes{10, 10, 0, 0}}) {
        world().SetGridSize(kStashPageGrid, s.w, s.h);
        world().SetGridSize(kStashStoreGrid, s.storeW, s.storeH);
        EXPECT_EQ(GetStashPageAtPosition(25, 35), 0) << s.w << "x" << s.h << " " << s.storeW << "x" << s.storeH;
    }
}

// ---- switching ------------------------------------------------------------------------------

// The page asked for is cut to 1..10; the server announces the switch with
// 0x2D and the 1-based page, the client acknowledges with 0x5A and keeps the
// page; the current page moves and sends nothing.
TEST_F(StashPagesTest, TheAskedPageIsCutToOneToTenAndTheSwitchIsAnnounced) {
    struct Case {
        int32_t asked, stored;   // stored -1: no switch
    };
    const Case cases[] = {{0, 0},  {-3, 0}, {INT32_MIN, 0}, {1, 0}, {11, 9},
                          {10, 9}, {7, 6},  {INT32_MAX, 9}, {5, -1}};   // 5 is the current page
    for (int32_t clientSide : {0, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.asked) + (clientSide ? " client" : " server"));
            data()->stashPage = 4;
            data()->stashPageAnnounced = 0;
            gCurrentStashPage = 4;
            MarkSent();
            Unit* gem = Visible(3, 2);
            const auto before = Ids();

            SetStashPage(player_, c.asked, clientSide);

            EXPECT_EQ(Fault(before), "");
            if (c.stored < 0) {
                EXPECT_EQ(data()->stashPage, 4);
                EXPECT_EQ(Where(gem), (Cell{kStashPageGrid, 3, 2}));
                EXPECT_TRUE(ServerSent().empty());
                EXPECT_TRUE(ClientSent().empty());
                EXPECT_EQ(data()->stashPageAnnounced, 0);
                EXPECT_EQ(gCurrentStashPage, 4);
                world().TakeFromInventory(gem);
                continue;
            }
            EXPECT_EQ(data()->stashPage, c.stored);
            EXPECT_EQ(data()->stashPagePacked, 0);
            EXPECT_EQ(Where(gem), (Cell{kStashStoreGrid, 13, 12}));   // page 4's origin (10, 10)
            if (clientSide == 0) {
                EXPECT_EQ(ServerSent(), (std::vector<Bytes>{PageMessage(c.stored + 1)}));
                EXPECT_TRUE(ClientSent().empty());
                EXPECT_EQ(data()->stashPageAnnounced, 1);
                EXPECT_EQ(gCurrentStashPage, 4);
            } else {
                EXPECT_TRUE(ServerSent().empty());
                EXPECT_EQ(ClientSent(), (std::vector<Bytes>{{kStashPageAckId}}));
                EXPECT_EQ(data()->stashPageAnnounced, 0);
                EXPECT_EQ(gCurrentStashPage, c.stored);
            }
            // Back to page 5 (stored 4): the gem returns to its cell.
            SetStashPage(player_, 5, clientSide);
            EXPECT_EQ(Where(gem), (Cell{kStashPageGrid, 3, 2}));
            EXPECT_EQ(Fault(before), "");
            world().TakeFromInventory(gem);
        }
    }
}

// A saved page outside 0..9 counts as the nearest page: its items are packed
// at that page's origin.
TEST_F(StashPagesTest, ASavedPageOutsideTheRangeCountsAsTheNearest) {
    struct Case {
        int32_t saved;
        Cell packedAt;
    };
    for (const Case& c : {Case{12, {kStashStoreGrid, 31, 1}}, Case{-7, {kStashStoreGrid, 1, 1}}}) {
        data()->stashPage = c.saved;
        Unit* ring = Visible(1, 1);
        SetStashPage(player_, 5, 0);
        EXPECT_EQ(Where(ring), c.packedAt) << c.saved;
        EXPECT_EQ(data()->stashPage, 4);
        world().TakeFromInventory(ring);
    }
    // Asking for the nearest page of a saved 12 is asking for the current page.
    data()->stashPage = 12;
    MarkSent();
    SetStashPage(player_, 10, 0);
    EXPECT_EQ(data()->stashPage, 12);
    EXPECT_TRUE(ServerSent().empty());
}

// Geometry without the pages refuses the switch: nothing moves, nothing is
// stored or said.
TEST_F(StashPagesTest, ASwitchWithoutBothOriginsIsRefused) {
    struct Case {
        const char* why;
        int32_t w, h, storeW, storeH;
        int32_t asked;
    };
    const Case cases[] = {
        {"page width 0", 0, 10, 40, 40, 3},
        {"page height 0", 10, 0, 40, 40, 3},
        {"store shorter than two pages", 10, 10, 40, 19, 3},
        {"target page beyond the store", 10, 10, 30, 40, 10},   // page 9 at x 30
        {"current page beyond the store", 10, 10, 30, 40, 1},   // from page 9
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        world().SetGridSize(kStashPageGrid, 10, 10);
        world().SetGridSize(kStashStoreGrid, 40, 40);
        data()->stashPage = c.asked == 1 ? 9 : 0;
        Unit* gem = Visible(0, 0);
        Unit* kept = Stored(0, 10);
        world().SetGridSize(kStashPageGrid, c.w, c.h);
        world().SetGridSize(kStashStoreGrid, c.storeW, c.storeH);
        SetStashPage(player_, c.asked, 0);
        EXPECT_EQ(Where(gem), (Cell{kStashPageGrid, 0, 0}));
        EXPECT_EQ(Where(kept), (Cell{kStashStoreGrid, 0, 10}));
        EXPECT_EQ(data()->stashPage, c.asked == 1 ? 9 : 0);
        EXPECT_EQ(data()->stashPagePacked, 0);
        EXPECT_EQ(data()->stashPageAnnounced, 0);
        EXPECT_TRUE(ServerSent().empty());
        world().TakeFromInventory(gem);
        world().TakeFromInventory(kept);
    }
}

// Each fixture runs its switches with the host's walk kept and with a host
// that re-links a placed item at the end of the walk. After every step the
// same items are there, each at one place, none overlapping.
TEST_F(StashPagesTest, EverySwitchKeepsEveryItemOnceAndInPlace) {
    struct Step {
        int32_t asked;
        int32_t stored;   // the current page after the step
        size_t sent;      // messages sent in total after the step
    };
    struct Fixture {
        const char* name;
        std::function<std::map<std::string, Unit*>(StashPagesTest&)> fill;
        std::vector<Step> steps;
        // The fixture's own expectations after step `step`.
        std::function<void(StashPagesTest&, std::map<std::string, Unit*>&, size_t step)> check;
    };
    const Fixture fixtures[] = {
        {"the page fits",
         [](StashPagesTest& t) {
             t.data()->stashPage = 1;   // origin (0, 10)
             return std::map<std::string, Unit*>{{"armour", t.Visible(0, 0, 2, 3)},
                                                 {"ring", t.Visible(9, 9)},
                                                 {"bow", t.Stored(20, 20, 2, 4)},   // page 8 at (20, 20)
                                                 {"gem", t.Stored(29, 29)}};
         },
         {{9, 8, 1}, {2, 1, 2}},
         [](StashPagesTest& t, std::map<std::string, Unit*>& i, size_t step) {
             const bool onEight = step == 0;
             EXPECT_EQ(t.Where(i["armour"]), (onEight ? Cell{kStashStoreGrid, 0, 10} : Cell{kStashPageGrid, 0, 0}));
             EXPECT_EQ(t.Where(i["ring"]), (onEight ? Cell{kStashStoreGrid, 9, 19} : Cell{kStashPageGrid, 9, 9}));
             EXPECT_EQ(t.Where(i["bow"]), (onEight ? Cell{kStashPageGrid, 0, 0} : Cell{kStashStoreGrid, 20, 20}));
             EXPECT_EQ(t.Where(i["gem"]), (onEight ? Cell{kStashPageGrid, 9, 9} : Cell{kStashStoreGrid, 29, 29}));
         }},
        {"one item fits only elsewhere in the store",
         [](StashPagesTest& t) {
             t.data()->stashPage = 1;
             // A leftover of page 1 lies in the store where the ring would go.
             return std::map<std::string, Unit*>{{"ring", t.Visible(2, 2)}, {"leftover", t.Stored(2, 12)}};
         },
         {{3, 2, 1}, {2, 1, 2}, {1, 0, 3}},
         [](StashPagesTest& t, std::map<std::string, Unit*>& i, size_t step) {
             const Cell ring[] = {{kStashStoreGrid, 0, 0}, {kStashStoreGrid, 0, 0}, {kStashPageGrid, 0, 0}};
             const Cell leftover[] = {{kStashStoreGrid, 2, 12}, {kStashPageGrid, 2, 2}, {kStashStoreGrid, 2, 12}};
             EXPECT_EQ(t.Where(i["ring"]), ring[step]);   // first free store cell, on page 0 from then on
             EXPECT_EQ(t.Where(i["leftover"]), leftover[step]);
         }},
        {"the store is too full for the last item",
         [](StashPagesTest& t) {
             std::map<std::string, Unit*> items{{"first", t.Visible(0, 0)}, {"last", t.Visible(3, 3, 2, 2)}};
             // Every page block of the store is taken; one free cell at (39, 39).
             for (int32_t bx = 0; bx < 4; ++bx)
                 for (int32_t by = 0; by < 3; ++by)
                     items["block" + std::to_string(bx) + std::to_string(by)] = t.Stored(bx * 10, by * 10, 10, 10);
             for (int32_t bx = 0; bx < 3; ++bx) items["strip" + std::to_string(bx)] = t.Stored(bx * 10, 30, 10, 10);
             items["corner"] = t.Stored(30, 30, 10, 9);
             items["edge"] = t.Stored(30, 39, 9, 1);
             return items;
         },
         {{2, 0, 0}, {7, 0, 0}},
         [](StashPagesTest& t, std::map<std::string, Unit*>& i, size_t) {
             EXPECT_EQ(t.Where(i["first"]), (Cell{kStashPageGrid, 0, 0}));
             EXPECT_EQ(t.Where(i["last"]), (Cell{kStashPageGrid, 3, 3}));
             EXPECT_EQ(t.Where(i["block01"]), (Cell{kStashStoreGrid, 0, 10}));   // page 1 not unpacked
             EXPECT_EQ(t.world().GridItemAt(t.player_, kStashStoreGrid, 39, 39), nullptr);
             EXPECT_EQ(t.data()->stashPagePacked, 0);
         }},
        {"the target page no longer fits the visible grid",
         [](StashPagesTest& t) {
             // Page 3 (origin (10, 0)) holds a full block, and the strip
             // below column 0 gives it one more item.
             return std::map<std::string, Unit*>{{"block", t.Stored(10, 0, 10, 10)}, {"strip", t.Stored(4, 35)}};
         },
         {{4, 3, 1}, {1, 0, 2}},
         [](StashPagesTest& t, std::map<std::string, Unit*>& i, size_t step) {
             if (step == 0) {
                 EXPECT_EQ(t.Where(i["block"]), (Cell{kStashPageGrid, 0, 0}));
                 EXPECT_EQ(t.world().GridCodeOf(i["strip"]), kStashStoreGrid);   // anywhere in the store
             }
         }},
        {"nothing fits and the host's placement anywhere in the store refuses",
         [](StashPagesTest& t) {
             t.world().SetAnywhereRefused(kStashStoreGrid, true);
             return std::map<std::string, Unit*>{{"block", t.Stored(10, 0, 10, 10)},
                                                 {"strip", t.Stored(4, 35)},
                                                 {"wide", t.Stored(11, 31, 3, 1)}};   // strip of column 1: page 6
         },
         {{4, 3, 1}, {7, 6, 2}},
         [](StashPagesTest& t, std::map<std::string, Unit*>& i, size_t step) {
             EXPECT_EQ(t.Where(i["block"]), (step == 0 ? Cell{kStashPageGrid, 0, 0} : Cell{kStashStoreGrid, 10, 0}));
             EXPECT_EQ(t.Where(i["strip"]), (Cell{kStashStoreGrid, 4, 35}));   // back at its own cell
             // Page 6's own spot lies outside the visible grid; it goes anywhere there.
             EXPECT_EQ(t.Where(i["wide"]), (step == 1 ? Cell{kStashPageGrid, 0, 0} : Cell{kStashStoreGrid, 11, 31}));
         }},
        {"the packed flag is already set",
         [](StashPagesTest& t) {
             t.data()->stashPage = 2;
             t.data()->stashPagePacked = 1;
             return std::map<std::string, Unit*>{{"ring", t.Visible(5, 5)}, {"gem", t.Stored(10, 0)}};
         },
         {{4, 2, 0}, {1, 2, 0}},
         [](StashPagesTest& t, std::map<std::string, Unit*>& i, size_t) {
             EXPECT_EQ(t.Where(i["ring"]), (Cell{kStashPageGrid, 5, 5}));
             EXPECT_EQ(t.Where(i["gem"]), (Cell{kStashStoreGrid, 10, 0}));
             EXPECT_EQ(t.data()->stashPagePacked, 1);
             EXPECT_EQ(t.data()->stashPageAnnounced, 0);
         }},
    };
    for (bool relinks : {false, true}) {
        for (const Fixture& f : fixtures) {
            SCOPED_TRACE(std::string(f.name) + (relinks ? ", placements re-link" : ""));
            TearDown();
            SetUp();
            world().SetPlacementRelinksItem(relinks);
            auto items = f.fill(*this);
            const auto before = Ids();
            ASSERT_EQ(Fault(before), "");
            for (size_t step = 0; step < f.steps.size(); ++step) {
                SCOPED_TRACE("step " + std::to_string(step));
                SetStashPage(player_, f.steps[step].asked, 0);
                EXPECT_EQ(Fault(before), "");
                EXPECT_EQ(data()->stashPage, f.steps[step].stored);
                EXPECT_EQ(world().sent().size(), f.steps[step].sent);
                f.check(*this, items, step);
            }
        }
    }
}

// A seeded run of random fillings and switches, on both sides and with both
// kinds of walk: after every switch the items are the same, each once, none
// overlapping; a page stored is a switch announced and nothing else is.
// Fillings [first, first + 4) from one random stream: two halves of eight,
// each with two full stores, so that ctest can run them side by side.
void StashPagesTest::RandomSwitchesKeepEveryItem(int32_t first, uint32_t seed) {
    std::mt19937 random(seed);
    auto roll = [&random](int32_t low, int32_t high) {
        return std::uniform_int_distribution<int32_t>(low, high)(random);
    };
    int32_t switches = 0, refusedForRoom = 0;
    for (int32_t filling = first; filling < first + 4; ++filling) {
        SCOPED_TRACE("filling " + std::to_string(filling));
        TearDown();
        SetUp();
        world().SetPlacementRelinksItem(filling % 2 == 1);
        data()->stashPage = roll(0, 9);
        auto place = [&](int32_t grid, int32_t width, int32_t height, int32_t x, int32_t y) {
            world().PlaceInGrid(player_, NewItem(width, height), grid,
                                grid == kStashPageGrid ? kStashPageStorage : kStashStoreStorage, x, y);
        };
        const bool full = filling % 4 >= 2;
        for (int32_t i = 0, tries = roll(10, 40); i < tries; ++i)
            place(kStashPageGrid, roll(1, 2), roll(1, 4), roll(0, 9), roll(0, 9));
        if (full) {
            // Blocks tile the store but one, whose cells hold single items but a few.
            const int32_t open = roll(0, 99);
            int32_t free = roll(0, 6);
            for (int32_t block = 0; block < 100; ++block) {
                const int32_t x = block % 10 * 4, y = block / 10 * 4;
                if (block != open) place(kStashStoreGrid, 4, 4, x, y);
                for (int32_t cell = 0; block == open && cell < 16; ++cell)
                    if (free-- <= 0) place(kStashStoreGrid, 1, 1, x + cell % 4, y + cell / 4);
            }
        } else {
            for (int32_t i = 0, tries = roll(10, 250); i < tries; ++i)
                place(kStashStoreGrid, roll(1, 2), roll(1, 4), roll(0, 39), roll(0, 39));
        }
        const auto before = Ids();
        ASSERT_EQ(Fault(before), "");
        for (int32_t i = 0; i < 250; ++i) {
            const int32_t asked = roll(-1, 11);
            const int32_t clientSide = roll(0, 1);
            const int32_t was = data()->stashPage;
            const size_t serverSent = world().sent().size(), clientSent = world().client().sent().size();
            std::map<Unit*, Cell> cells;
            for (Unit* item : world().InventoryItems(player_)) cells[item] = Where(item);
            const size_t takenBefore = world().Calls(acc::D2COMMON_Ord10646).calls().size();
            SetStashPage(player_, asked, clientSide);
            ++switches;
            const std::string fault = Fault(before);
            ASSERT_EQ(fault, "") << "switch " << i << " to " << asked;
            const int32_t target = std::clamp(asked, 1, 10) - 1;
            if (data()->stashPage != was) {
                ASSERT_EQ(data()->stashPage, target);
                ASSERT_EQ(world().sent().size() + world().client().sent().size(), serverSent + clientSent + 1);
                ASSERT_EQ(clientSide == 0 ? world().sent().back().bytes : world().client().sent().back().bytes(),
                          clientSide == 0 ? PageMessage(target + 1) : Bytes{kStashPageAckId});
                // The whole old page was taken out (into the store, where
                // the target page may have met some of it again).
                std::set<uint32_t> taken;
                const auto& takes = world().Calls(acc::D2COMMON_Ord10646).calls();
                for (size_t call = takenBefore; call < takes.size(); ++call) taken.insert(takes[call].at(1));
                for (auto& [item, cell] : cells) {
                    if (cell.grid == kStashPageGrid) {
                        ASSERT_EQ(taken.count(testing::ToWord(item)), 1u) << "item " << item->unitId << " at " << cell;
                    }
                }
            } else {
                ASSERT_EQ(world().sent().size(), serverSent);
                ASSERT_EQ(world().client().sent().size(), clientSent);
                for (auto& [item, cell] : cells) ASSERT_EQ(Where(item), cell) << "item " << item->unitId;
                if (target != was) ++refusedForRoom;
            }
            ASSERT_EQ(data()->stashPagePacked, 0);
            if (i % 50 == 0) world().ClearCalls();
        }
    }
    EXPECT_EQ(switches, 1000);
    EXPECT_GT(refusedForRoom, 0);   // the fillings reach full stores
}

TEST_F(StashPagesTest, RandomSwitchesNeverLoseOrDoubleAnItem) { RandomSwitchesKeepEveryItem(0, 60); }
TEST_F(StashPagesTest, MoreRandomSwitchesNeverLoseOrDoubleAnItem) { RandomSwitchesKeepEveryItem(4, 61); }

// More items on a page than one switch moves: refused whole, before a move.
TEST_F(StashPagesTest, APageWithTooManyItemsIsRefusedWhole) {
    world().SetGridSize(kStashStoreGrid, 60, 60);   // n = 5; every column from 2 on clamps to page 9
    Unit* ring = Visible(0, 0);
    std::vector<Unit*> far;
    for (int32_t y = 0; y < 60 && far.size() < 600; ++y)
        for (int32_t x = 20; x < 60 && far.size() < 600; ++x) far.push_back(Stored(x, y));
    const auto before = Ids();
    SetStashPage(player_, 10, 0);
    EXPECT_EQ(Fault(before), "");
    EXPECT_EQ(data()->stashPage, 0);
    EXPECT_EQ(Where(ring), (Cell{kStashPageGrid, 0, 0}));
    EXPECT_EQ(Where(far.front()), (Cell{kStashStoreGrid, 20, 0}));
    EXPECT_TRUE(world().sent().empty());
    EXPECT_EQ(UnpackStashPage(player_, 9, 0), 0);
    EXPECT_EQ(Where(far.back()), (Cell{kStashStoreGrid, 59, 14}));
}

// ---- pack, unpack and reset on their own ----------------------------------------------------

TEST_F(StashPagesTest, PackAndUnpackNeedPlayerDataAndTheirFlag) {
    Unit* ring = Visible(1, 2);
    Unit* monster = world().AddMonster(7);
    Unit* noInventory = world().AddPlayer("Bob");
    noInventory->inventory = nullptr;
    for (Unit* unit : {static_cast<Unit*>(nullptr), monster, noInventory}) {
        EXPECT_EQ(PackStashPage(unit, 0), 0);
        EXPECT_EQ(UnpackStashPage(unit, 0, 0), 0);
        SetStashPage(unit, 3, 0);
        ResetStashPage(unit);
    }
    EXPECT_TRUE(world().sent().empty());

    EXPECT_EQ(UnpackStashPage(player_, 0, 1), 0);   // not packed
    EXPECT_EQ(PackStashPage(player_, 12), 1);       // page 12 counts as 9, at (30, 0)
    EXPECT_EQ(Where(ring), (Cell{kStashStoreGrid, 31, 2}));
    EXPECT_EQ(data()->stashPagePacked, 1);
    EXPECT_EQ(PackStashPage(player_, 9), 0);   // already packed
    EXPECT_EQ(UnpackStashPage(player_, 40, 1), 1);
    EXPECT_EQ(Where(ring), (Cell{kStashPageGrid, 1, 2}));
    EXPECT_EQ(data()->stashPagePacked, 0);
    EXPECT_EQ(PackStashPage(player_, -2), 1);   // below 0 counts as 0
    EXPECT_EQ(Where(ring), (Cell{kStashStoreGrid, 1, 2}));
}

// The reset shows page 0 whatever the flag says and leaves the flag alone.
TEST_F(StashPagesTest, ResetUnpacksPageZeroWithoutThePackedFlag) {
    for (int32_t packed : {0, 1}) {
        data()->stashPage = 6;
        data()->stashPagePacked = packed;
        Unit* gem = Stored(7, 8);
        Unit* other = Stored(15, 5);   // page 3
        ResetStashPage(player_);
        EXPECT_EQ(data()->stashPage, 0);
        EXPECT_EQ(data()->stashPagePacked, packed);
        EXPECT_EQ(Where(gem), (Cell{kStashPageGrid, 7, 8}));
        EXPECT_EQ(Where(other), (Cell{kStashStoreGrid, 15, 5}));
        world().TakeFromInventory(gem);
        world().TakeFromInventory(other);
    }
}

// ---- the callers ------------------------------------------------------------------------------

// The client's handlers reach the real routines: 0x2D switches the client's
// own copy and answers, subtype 0 of 0x2E resets to page 0.
TEST_F(StashPagesTest, TheClientsMessagesSwitchAndResetItsOwnCopy) {
    MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_PlaySound, [](int32_t, Unit*, int32_t, int32_t, int32_t) { return 0; });
    world().client().SetLocalPlayer(player_);
    Unit* ring = Visible(4, 4);
    Unit* gem = Stored(12, 3);   // page 3

    StashPageMsg page{};
    page.id = kStashPageMsgId;
    page.page = 4;
    HandleStashPageMsg(page.bytes);
    EXPECT_EQ(Where(ring), (Cell{kStashStoreGrid, 4, 4}));
    EXPECT_EQ(Where(gem), (Cell{kStashPageGrid, 2, 3}));
    EXPECT_EQ(data()->stashPage, 3);
    EXPECT_EQ(gCurrentStashPage, 3);
    EXPECT_EQ(ClientSent(), (std::vector<Bytes>{{kStashPageAckId}}));
    EXPECT_TRUE(world().sent().empty());

    // The reset after the server's subtype 0: page 0 shows next to what is on
    // the visible page, without a pack.
    PlayerValueMsg reset{};
    reset.id = kPlayerValueMsgId;
    reset.subtype = 0;
    HandlePlayerValueMsg(reset.bytes);
    EXPECT_EQ(Where(ring), (Cell{kStashPageGrid, 4, 4}));
    EXPECT_EQ(Where(gem), (Cell{kStashPageGrid, 2, 3}));
    EXPECT_EQ(data()->stashPage, 0);
    EXPECT_EQ(gCurrentStashPage, 0);
    EXPECT_EQ(ClientSent().size(), 1u);
}

// A death in a game with option 0x800 shows the first page and tells the client.
TEST_F(StashPagesTest, ADeathWithTheGameOptionShowsTheFirstPage) {
    MRVN_STAND_IN(world(), D2GAME_Off79730, [](GameInstance*, Unit*, uint32_t, uint32_t, uint32_t) { return 0; });
    world().Place(player_, world().AddRoom(2, 0, 0, 200, 200), 50, 50);
    auto* record = world().Allocate<DeathStashRecord>(16);
    record->flags = kDeathStashResetBit;
    world().game()->deathStashRecord = record;
    data()->stashPage = 5;
    Unit* ring = Visible(0, 0);
    Unit* gem = Stored(9, 0);
    MrvnEdge_HandlePlayerDeath(world().game(), player_, 0, 0, 0);
    EXPECT_EQ(data()->stashPage, 0);
    EXPECT_EQ(Where(ring), (Cell{kStashStoreGrid, 10, 20}));
    EXPECT_EQ(Where(gem), (Cell{kStashPageGrid, 9, 0}));
    EXPECT_EQ(ServerSent(), (std::vector<Bytes>{PageMessage(1)}));
}

// ---- the message path allocates nothing -------------------------------------------------------

TEST_F(StashPagesTest, ASwitchAllocatesNothing) {
    for (int32_t x = 0; x < 10; ++x) Visible(x, x % 3, 1, 2);
    for (int32_t x = 0; x < 8; ++x) Stored(10 + x, 12, 1, 3);   // page 4
    const auto before = Ids();
    SetStashPage(player_, 2, 0);   // thunks bind on their first call
    SetStashPage(player_, 1, 1);
    world().ClearCalls();
    {
        testing::AllocationScope scope;
        SetStashPage(player_, 5, 1);
        EXPECT_EQ(scope.count(), 0u);
    }
    EXPECT_EQ(world().Calls(acc::D2COMMON_CanPlaceItemAt).calls().size(), 18u);
    EXPECT_EQ(data()->stashPage, 4);
    EXPECT_EQ(Fault(before), "");
}

}   // namespace
}   // namespace mrvn
