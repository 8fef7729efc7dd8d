// The look-ups other rules share: area modifiers of a game's table C by kind,
// stash page origins from the host's grid layouts, and the host's level value
// in map levels and corrupted zones (with its site).
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/PatchAppliers.h"
#include "morvane/rules/AreaModifiers.h"
#include "morvane/rules/StashPages.h"
#include "morvane/rules/ValueRules.h"
#include "morvane/shared/HeaderTables.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;

// Fixture over the shared test world whose helper writes table C of the world's game directly
// rather than through the append routine, so a test can set counts an append would never produce.
class AreaLookupsTest : public testing::WorldTest {
protected:
    // Writes the entries into modifiersC from slot 0 in order, then sets the count on its own, so
    // the count may be zero, negative or larger than the number of entries written; the caller
    // keeps the entries within the table's slots.
    void Modifiers(std::vector<std::pair<uint16_t, int32_t>> entries, int16_t count) {
        GameInstance* game = world().game();
        for (size_t i = 0; i < entries.size(); ++i) {
            game->modifiersC[i].kind = entries[i].first;
            game->modifiersC[i].value = entries[i].second;
        }
        game->modifierCountC = count;
    }
};

// Kind 1 sits at entries 1 and 3, and the lookup gives index 1 and value 7, so the search stops at
// the first match; kinds 2 and 10 are absent and give index -1 and a parameter of 0.
TEST_F(AreaLookupsTest, TableCByKindFirstEntryWins) {
    GameInstance* game = world().game();
    Modifiers({{0, 50}, {1, 7}, {5, 1}, {1, 9}}, 4);
    struct Case {
        int32_t kind, index, value;
    };
    // Each case is {kind, expected index, expected parameter} against the four entries just
    // written.
    for (const Case& c : {Case{0, 0, 50}, Case{1, 1, 7}, Case{5, 2, 1}, Case{2, -1, 0}, Case{10, -1, 0}}) {
        EXPECT_EQ(FindAreaModifier(game, c.kind), c.index) << c.kind;
        EXPECT_EQ(GetAreaModifierParam(game, c.kind), c.value) << c.kind;
    }
    // With the count cut to 1 only entry 0, of kind 0, is searched, so kind 1 at entry 1 is no
    // longer found.
    game->modifierCountC = 1;
    EXPECT_EQ(FindAreaModifier(game, 1), -1) << "entries past the count are not looked at";
    // A count of zero and a negative count both read as an empty table, so even kind 0 at entry 0
    // is missed.
    game->modifierCountC = 0;
    EXPECT_EQ(FindAreaModifier(game, 0), -1);
    game->modifierCountC = -3;
    EXPECT_EQ(FindAreaModifier(game, 0), -1);
    // A null game gives the same answers as a missing kind: -1 for the index and 0 for the
    // parameter.
    EXPECT_EQ(FindAreaModifier(nullptr, 0), -1);
    EXPECT_EQ(GetAreaModifierParam(nullptr, 0), 0);
}

// A count beyond the table's 24 entries reads the 24 and nothing after them
// (the next field, the corrupted-zone index, would read as entry 24).
TEST_F(AreaLookupsTest, TheCountIsReadAsAtMost24) {
    GameInstance* game = world().game();
    // Twenty-four entries of kind 7 with only the last, index 23, of kind 3, so finding kind 3
    // shows the whole table is scanned.
    std::vector<std::pair<uint16_t, int32_t>> entries(24, {7, 1});
    entries[23] = {3, 33};
    Modifiers(entries, 24);
    EXPECT_EQ(FindAreaModifier(game, 3), 23);
    // With a count of 25 the search still ends at entry 23, and kind 4, which only the field after
    // the table could supply, must give -1.
    game->modifierCountC = 25;
    game->corruptedZoneIndex = 0x00040000;   // kind 4 as entry 24 would see it
    EXPECT_EQ(FindAreaModifier(game, 3), 23);
    EXPECT_EQ(FindAreaModifier(game, 4), -1);
    // The largest int16 count is capped at 24 in the same way.
    game->modifierCountC = 0x7FFF;
    EXPECT_EQ(FindAreaModifier(game, 4), -1);
}

// Pages are numbered down each column: with n pages per column, page p lies at x = (p / n) x page
// width and y = (p % n) x page height, provided it still fits in the store.
TEST_F(AreaLookupsTest, StashPageOriginsFromTheGridLayouts) {
    world().SetGridSize(kStashPageGrid, 10, 10);
    world().SetGridSize(kStashStoreGrid, 30, 40);   // n = 40 / 10 - 1 = 3 pages per column
    // With n = 3 and 10 x 10 pages, page 5 is in column 5 / 3 = 1 and row 5 % 3 = 2, giving x 10
    // and y 20; page 8 gives x 20 and y 20.
    const std::pair<int32_t, std::optional<StashPageOrigin>> pages[] = {
        {0, StashPageOrigin{0, 0}},  {1, StashPageOrigin{0, 10}},  {2, StashPageOrigin{0, 20}},
        {3, StashPageOrigin{10, 0}}, {5, StashPageOrigin{10, 20}}, {8, StashPageOrigin{20, 20}},
        {9, std::nullopt},   // at x 30, beyond the store's last page column (20)
        {10, std::nullopt},          {-1, std::nullopt},
    };
    // Every page in the list is checked, including a negative page and ones past the store, which
    // must give no origin.
    for (const auto& [page, origin] : pages) EXPECT_EQ(GetStashPageOrigin(page), origin) << page;

    struct Sizes {
        int32_t w, h, storeW, storeH;
    };
    // A zero width or height in either grid, or a store too short for one page per column, leaves
    // every page, page 0 included, without an origin.
    for (const Sizes& s : {Sizes{0, 10, 30, 40}, Sizes{10, 0, 30, 40}, Sizes{10, 10, 0, 40}, Sizes{10, 10, 30, 0},
                           Sizes{10, 10, 30, 19}}) {   // the last: a store shorter than two pages (n = 0)
        world().SetGridSize(kStashPageGrid, s.w, s.h);
        world().SetGridSize(kStashStoreGrid, s.storeW, s.storeH);
        for (int32_t page : {0, 1, 4})
            EXPECT_EQ(GetStashPageOrigin(page), std::nullopt)
                << s.w << "x" << s.h << " " << s.storeW << "x" << s.storeH;
    }
    world().SetGridSize(kStashPageGrid, 10, 10);
    world().SetGridSize(kStashStoreGrid, 30, 20);   // n = 1: one page per column
    // With n = 1, page 2 is in the third column at x 20 and y 0; page 3 would need a fourth column
    // at x 30, which does not fit in a store 30 wide.
    EXPECT_EQ(GetStashPageOrigin(2), (StashPageOrigin{20, 0}));
    EXPECT_EQ(GetStashPageOrigin(3), std::nullopt);
    *CellTarget<int32_t>(D2COMMON_InventoryLayoutCount) = kStashPageGrid;   // the table ends before the page grid
    // Even page 0, which needs no column or row arithmetic, yields nothing once the page grid's
    // layout is not within the count.
    EXPECT_EQ(GetStashPageOrigin(0), std::nullopt);
}

class MapLevelValueTest : public AreaLookupsTest {
protected:
    void SetUp() override {
        AreaLookupsTest::SetUp();
        // D2COMMON_Ord10894 is replaced by a lambda returning level + x + y, so with x 1 and y 2
        // the host's part of any result is the level plus 3, and anything more comes from the
        // rule.
        MRVN_STAND_IN(world(), D2COMMON_Ord10894, [](int32_t level, int32_t x, int32_t y) { return level + x + y; });
    }
};

// Levels 138 and 191 bound the range that adds table C's kind 1 parameter, 7, to the host's value;
// 137 and 192 just outside it, and any level with a null game, get only the host's value.
TEST_F(MapLevelValueTest, MapLevelsAddTheirModifierAndZonesGive85) {
    GameInstance* game = world().game();
    Modifiers({{0, 50}, {1, 7}}, 2);
    // Zone index 1 selects level group 1, whose first level is the zone's level; that level's
    // value becomes a flat 85 instead of the host's.
    game->corruptedZoneIndex = 1;
    const int32_t zoneLevel = LevelGroupLevels(1).front();
    const int32_t otherLevel = LevelGroupLevels(2).front();
    struct Case {
        int32_t level;
        GameInstance* game;
        int32_t expected;
    };
    const Case cases[] = {
        {138, game, 138 + 3 + 7},
        {191, game, 191 + 3 + 7},
        {137, game, 137 + 3},
        {192, game, 192 + 3},
        {150, nullptr, 150 + 3},
        {zoneLevel, game, 85},
        {otherLevel, game, otherLevel + 3},
        {zoneLevel, nullptr, zoneLevel + 3},
    };
    for (const Case& c : cases) EXPECT_EQ(AdjustValueForMapLevels(c.level, 1, 2, c.game), c.expected) << c.level;
    // The final case, the zone level with no game, still reaches the host routine with the level,
    // x and y passed through unchanged.
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10894).last(),
              (std::vector<uint32_t>{static_cast<uint32_t>(zoneLevel), 1, 2}));

    // An index of 0, a negative one, one equal to kLevelGroups and the largest int32 all select no
    // zone, so the zone level falls back to the host's value.
    for (int32_t index : {0, -1, kLevelGroups, 0x7FFFFFFF}) {
        game->corruptedZoneIndex = index;
        EXPECT_EQ(AdjustValueForMapLevels(zoneLevel, 1, 2, game), zoneLevel + 3) << "zone index " << index;
    }
    // Emptying table C by its count alone leaves a map level with only the host's 150 + 3.
    game->modifierCountC = 0;
    EXPECT_EQ(AdjustValueForMapLevels(150, 1, 2, game), 153) << "a map level without the modifier";
}

TEST_F(MapLevelValueTest, TheHostsCallReachesTheRule) {
    LoadGameModules();
    // The patch table must apply with a result of 1 before the patched site inside D2Game can be
    // called.
    ASSERT_EQ(ApplyPatchTable(), 1);
    Modifiers({{1, 7}}, 1);
    // The patched site lies at a fixed offset from the D2Game module's base.
    uint8_t* site = static_cast<uint8_t*>(gModuleTable[kD2Game].handle) + 0xAFF0C;
    // Every register holds a distinct marker value except edi, which carries the game the rule
    // needs for table C.
    const sim::Regs in{.eax = 0xA1A1,
                       .ecx = 0xC1C1,
                       .edx = 0xD2D2,
                       .ebx = 0xB0B0,
                       .esi = 0x5151,
                       .edi = ToWord(world().game()),
                       .ebp = 0xE0E0};
    // The site is called with 150, 1 and 2 as stack values; 160 in eax is 150 + 3 from the host
    // routine plus table C's kind 1 parameter, 7.
    const sim::CallOutcome out = sim::CallWithRegisters(testing::WrapHostCallAt(site, {150, 1, 2}), in, {}, 4);
    EXPECT_EQ(out.regs.eax, 160u);
    EXPECT_EQ(out.bytesRemoved, 0) << "the three values are removed";
    // ebx, esi, edi and ebp come back as they went in, so the hooked call keeps the registers the
    // host relies on across it.
    EXPECT_EQ(out.regs.ebx, in.ebx);
    EXPECT_EQ(out.regs.esi, in.esi);
    EXPECT_EQ(out.regs.edi, in.edi);
    EXPECT_EQ(out.regs.ebp, in.ebp);
}

}   // namespace
}   // namespace mrvn
