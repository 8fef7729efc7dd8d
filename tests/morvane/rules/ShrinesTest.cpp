// The shared shrine effects and the gem shrine on the simulated world.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/FunctionTables.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/core/Random.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/rules/Shrines.h"
#include "morvane/shared/GameHelpers.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

// Writes the unit's path coordinates directly, cut to 16 bits. The unit must still have a path, so
// a case that clears a path sets coordinates only on the other unit.
void At(Unit* unit, int32_t x, int32_t y) {
    unit->path->x = static_cast<uint16_t>(x);
    unit->path->y = static_cast<uint16_t>(y);
}

// Each test gets a shrine context bound to the simulated game. Host routines 6, 7 and 14 are
// replaced by recorders, so a test can read which routine ran, for which unit and with which
// value.
class Shrines : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        context_ = world().Allocate<ShrineUseContext>(12);
        context_->game = world().game();
        // Builds a recorder tagged with a routine name. It reads context->user at call time, so
        // the log shows which unit the context pointed at on each call.
        auto record = [this](const char* name) {
            return [this, name](ShrineUseContext* context, uint32_t value) {
                effects_.push_back({name, context->user, value});
            };
        };
        MRVN_STAND_IN(world(), D2GAME_ShrineEntry6, record("6"));
        MRVN_STAND_IN(world(), D2GAME_ShrineEntry7, record("7"));
        MRVN_STAND_IN(world(), D2GAME_ShrineEntry14, record("14"));
    }

    // One logged host call, compared member by member so a test checks the exact order and
    // content.
    struct Effect {
        std::string host;
        Unit* unit;
        uint32_t value;
        bool operator==(const Effect&) const = default;
    };
    ShrineUseContext* context_ = nullptr;
    std::vector<Effect> effects_;
};

TEST_F(Shrines, TheEffectIsSharedByPositionAloneWithinTheSquaredDistance) {
    struct Case {
        const char* what;
        std::function<void(Unit* user, Unit* other)> setUp;
        bool shared;
    };
    // 449 is 20²+7², just under the limit, so it is shared; 450 is 21²+3², reached and refused,
    // whichever unit is the user.
    const Case cases[] = {
        {"squared distance 449", [](Unit* u, Unit* o) { At(u, 5000, 5000), At(o, 5020, 5007); }, true},
        {"squared distance 450", [](Unit* u, Unit* o) { At(u, 5000, 5000), At(o, 5021, 5003); }, false},
        {"450 the other way round", [](Unit* u, Unit* o) { At(u, 5021, 5003), At(o, 5000, 5000); }, false},
        {"same point, another level",
         [this](Unit* u, Unit* o) {
             // Same coordinates in two rooms added with different first arguments, yet the effect
             // is shared, so only position counts.
             world().Place(u, world().AddRoom(10, 4000, 4000), 5000, 5000);
             world().Place(o, world().AddRoom(120, 4000, 4000), 5000, 5000);
         },
         true},
        {"a dead player", [](Unit* u, Unit* o) { At(u, 5000, 5000), At(o, 5001, 5000), o->mode = kPlayerModeDead; },
         true},
        // 40136² + 51808² wraps to 64 in 32 bits.
        {"far apart on both axes", [](Unit* u, Unit* o) { At(u, 100, 100), At(o, 40236, 51908); }, false},
        {"the other without a path", [](Unit* u, Unit* o) { At(u, 5000, 5000), o->path = nullptr; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        effects_.clear();
        // Each case adds two more players, so players pile up across iterations; this is why their
        // paths are cleared at the end.
        Unit* user = world().AddPlayer("Alice");
        Unit* other = world().AddPlayer("Bob");
        c.setUp(user, other);
        context_->user = user;
        ShareShrineEffect(context_, 0x5EED);
        // The user's own call always comes first, then the other player's when in range.
        std::vector<Effect> expected{{"6", user, 0x5EED}};
        if (c.shared) expected.push_back({"6", other, 0x5EED});
        EXPECT_EQ(effects_, expected);
        // After pointing the context at other players, the routine must leave it on the user
        // again.
        EXPECT_EQ(context_->user, user);
        // Out of the later cases' way.
        user->path = nullptr;
        other->path = nullptr;
    }
}

TEST_F(Shrines, EachVariantReachesOnlyItsHostRoutineForEveryNearPlayerInSlotOrder) {
    Unit* far = world().AddPlayer("Far");
    Unit* near1 = world().AddPlayer("Near");
    Unit* user = world().AddPlayer("User");
    Unit* near2 = world().AddPlayer("Near2");
    Unit* monster = world().AddMonster(7);
    // far is 1000 off on each axis; near1 is 10 off on each (squared 200); near2 and the monster
    // stand on the user. The user comes first, then near1 and near2 in the order they were added,
    // though near1 was added before the user; the far player and the monster are never reached.
    At(far, 6000, 6000);
    At(near1, 5010, 4990);
    At(user, 5000, 5000);
    At(near2, 5000, 5000);
    At(monster, 5000, 5000);
    struct Case {
        ShrineFunction* function;
        const char* host;
    };
    // Each edge entry must call only its own host routine, so every recorded name must match the
    // case.
    const Case cases[] = {{&MrvnEdge_ShareShrineEffect, "6"},
                          {&MrvnEdge_ShareShrineEffectEntry7, "7"},
                          {&MrvnEdge_ShareShrineEffectEntry14, "14"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        effects_.clear();
        context_->user = user;
        c.function(context_, 3);
        EXPECT_EQ(effects_, (std::vector<Effect>{{c.host, user, 3}, {c.host, near1, 3}, {c.host, near2, 3}}));
        EXPECT_EQ(context_->user, user);
    }
}

TEST_F(Shrines, AUserWithoutAPathIsAloneAndNoUserOrContextDoesNothing) {
    Unit* user = world().AddPlayer("Alice");
    Unit* other = world().AddPlayer("Bob");
    At(other, 0, 0);
    // A user with no path gets only its own effect, even though another player has a path.
    user->path = nullptr;
    context_->user = user;
    ShareShrineEffect(context_, 1);
    EXPECT_EQ(effects_, (std::vector<Effect>{{"6", user, 1}}));
    EXPECT_EQ(context_->user, user);

    effects_.clear();
    // A null user or null context must log no effect and never reach Ord10814.
    context_->user = nullptr;
    ShareShrineEffect(context_, 1);
    ShareShrineEffect(nullptr, 1);
    GemShrine(context_, 0);
    GemShrine(nullptr, 0);
    EXPECT_TRUE(effects_.empty());
    EXPECT_TRUE(world().Calls(acc::D2COMMON_Ord10814).calls().empty());
}

// ---- the gem shrine ------------------------------------------------------------

// Seeds the process-wide sequence so that its next draw modulo 5,000 is `value`.
void ScriptAnnounceDraw(int value) {
    // Tries seeds from 1 upward. The probe draw uses up the value, so the matching seed is set
    // again and the wanted draw comes next. Throws if no seed below 5,000,000 fits.
    for (uint32_t seed = 1; seed < 5'000'000; ++seed) {
        SeedRandom(seed);
        if (NextRandom() % 5000 == value) {
            SeedRandom(seed);
            return;
        }
    }
    throw std::logic_error("no seed gives that draw");
}

// A seed pair whose next draw modulo n is r (the host's per-unit sequence with
// a high word of 0: the new low word is low * 0x6AC690C5).
uint32_t SeedFor(uint32_t n, uint32_t r) {
    // Tries low words from 1 upward with no bound, keeping the low 32 bits of the product, and
    // returns the first whose remainder by n is r.
    for (uint32_t low = 1;; ++low)
        if (static_cast<uint32_t>(low * 0x6AC690C5ull) % n == r) return low;
}

// The host's gem-giving routine logs its arguments and returns answer_(index). Stat updates return
// 0. The user is Alice, and the announcement text ends in a non-ASCII letter.
class GemShrines : public Shrines {
protected:
    void SetUp() override {
        Shrines::SetUp();
        MRVN_STAND_IN(world(), D2GAME_Off6B070, [this](GameInstance* game, Unit* unit, int32_t index, Unit* item) {
            given_.push_back({game, unit, index, item});
            return answer_(index);
        });
        MRVN_STAND_IN_BRIDGED(
            world(), D2GAME_SendUnitStatUpdate,
            [](Unit*, uint32_t, ClientRecord*, uint32_t, uint32_t, uint32_t) -> uint32_t { return 0; });
        user_ = world().AddPlayer("Alice");
        context_->user = user_;
        world().SetKeyString("PerfectShrine", u"found a perfect gem \u00e9");
    }
    // An item of the type in the user's inventory whose record names the upgrade code.
    Unit* Carry(const char* code, int32_t itemType, const char* upgrade, int32_t quantity = 1) {
        Unit* item = world().AddItem(code, itemType);
        // Copies exactly four bytes, so codes are written with their padding space and no
        // terminator.
        std::memcpy(world().ItemRecordAt(item->classId)->upgradeCode, upgrade, 4);
        world().SetBaseStat(item, kStatQuantity, quantity);
        world().PutInInventory(user_, item);
        return item;
    }
    struct Given {
        GameInstance* game;
        Unit* unit;
        int32_t index;
        Unit* item;
        bool operator==(const Given&) const = default;
    };
    std::vector<Given> given_;
    // The answer per record index; 0 refuses the gem, and the walk moves on to the next item, as
    // the first gem test shows.
    std::function<int32_t(int32_t)> answer_ = [](int32_t) { return 1; };
    Unit* user_ = nullptr;
};

// Items whose upgrade code has no record are skipped. The refused gem is offered, then the stack,
// which is accepted: it drops from 3 to 2. The walk then stops before the last chipped gem and
// before any announcement, though draw 0 would announce.
TEST_F(GemShrines, TheFirstUpgradeableGemTakesOneFromItsStackAndEndsTheShrine) {
    const int32_t flawed = world().AddItemRecord("gzv ");
    const int32_t refused = world().AddItemRecord("gfb ");
    for (const char* chipped : {"gcv ", "gcy ", "gcb ", "gcg ", "gcr ", "gcw "}) world().AddItemRecord(chipped);
    Carry("r01 ", 127, "gzv ");                // stacked forms come second
    Carry("gsw ", 20, "non ");                 // no upgrade
    Carry("gsy ", 20, "zzz ");                 // a code without an index
    Unit* first = Carry("gcb ", 20, "gfb ");   // the host refuses it
    Unit* stack = Carry("gcv ", 20, "gzv ", 3);
    Carry("gcg ", 20, "gzv ");   // never reached
    answer_ = [refused](int32_t index) { return index == refused ? 0 : 1; };
    ScriptAnnounceDraw(0);   // an announcement would be due

    GemShrine(context_, 0);

    // The refused offer carries the gem item; the accepted offer for the stack passes null.
    EXPECT_EQ(given_,
              (std::vector<Given>{{world().game(), user_, refused, first}, {world().game(), user_, flawed, nullptr}}));
    EXPECT_EQ(D2COMMON_GetUnitStat(stack, kStatQuantity, 0), 2);
    // All six carried items remain, the stack with its lower quantity.
    EXPECT_EQ(world().InventoryItems(user_).size(), 6u);   // the stack keeps its place
    EXPECT_TRUE(world().sent().empty());
}

// The type-127 item is reached only after the type-20 gem gives no upgrade, and it is offered with
// its own item pointer.
TEST_F(GemShrines, TheStackedFormsAreWalkedWhenNoSingleGemUpgrades) {
    const int32_t flawed = world().AddItemRecord("gzv ");
    Unit* stacked = Carry("gcvs", 127, "gzv ");
    Carry("gsw ", 20, "non ");
    GemShrine(context_, 0);
    EXPECT_EQ(given_, (std::vector<Given>{{world().game(), user_, flawed, stacked}}));
}

TEST_F(GemShrines, NothingUpgradeableGivesOneChippedGemByTheSeed) {
    const char* codes[] = {"gcv ", "gcy ", "gcb ", "gcg ", "gcr ", "gcw "};
    int32_t index[6];
    for (int i = 0; i < 6; ++i) index[i] = world().AddItemRecord(codes[i]);
    Carry("gsw ", 20, "non ");
    for (uint32_t r = 0; r < 6; ++r) {
        SCOPED_TRACE(codes[r]);
        given_.clear();
        // With a high word of 0, SeedFor(6, r) makes the user's next draw modulo 6 equal r, which
        // picks the r-th chipped record. Draw 2 from the shared sequence keeps the announcement
        // off.
        user_->seedLow = SeedFor(6, r);
        user_->seedHigh = 0;
        ScriptAnnounceDraw(2);
        GemShrine(context_, 0);
        EXPECT_EQ(given_, (std::vector<Given>{{world().game(), user_, index[r], nullptr}}));
        EXPECT_NE(user_->seedLow, SeedFor(6, r)) << "the user's seed advanced";
    }
    EXPECT_TRUE(world().sent().empty());
}

TEST_F(GemShrines, TheAnnouncementGoesToClientsInTheGameTwiceIn5000) {
    // No chipped gem has a record: nothing is given, the chance still applies.
    Unit* entering = world().AddPlayer("Bob", 0, kClientStateEntering);
    Unit* carol = world().AddPlayer("Carol");
    struct Case {
        int draw;
        bool announced;
    };
    // Draws 0 and 1 announce and 2 and 4999 do not, so the chance is a draw below 2 out of 5000.
    for (const Case& c : {Case{0, true}, Case{1, true}, Case{2, false}, Case{4999, false}}) {
        SCOPED_TRACE(c.draw);
        // Snapshot, so only this iteration's packets are compared.
        const std::vector<testing::SentPacket> before = world().sent();
        ScriptAnnounceDraw(c.draw);
        GemShrine(context_, 0);
        EXPECT_TRUE(given_.empty());
        const std::vector<testing::SentPacket> sent(world().sent().begin() + before.size(), world().sent().end());
        if (!c.announced) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        // A fixed header, the user's name with its terminator, then the text with its own
        // terminator.
        std::vector<uint8_t> line = {0x26, 4, 0, 2, 0, 0, 0, 0, 11, 0x36, 'A', 'l', 'i', 'c', 'e', 0};
        for (char ch : std::string("found a perfect gem ")) line.push_back(static_cast<uint8_t>(ch));
        line.push_back(0xE9);   // code page 1252
        line.push_back(0);
        // One copy each for the user and Carol, in that order; Bob, still entering, gets none.
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].client, PlayerDataOf(user_)->client);
        EXPECT_EQ(sent[1].client, PlayerDataOf(carol)->client);
        EXPECT_EQ(sent[0].bytes, line);
        EXPECT_EQ(sent[1].bytes, line);
    }
    EXPECT_TRUE(world().SentTo(PlayerDataOf(entering)->client).empty());
}

TEST_F(GemShrines, ANameFillingItsFieldIsReadForSixteenBytes) {
    // The name fills its 16-byte field with no terminator, and the packet adds its own zero: 10
    // header bytes, 16 name bytes, zero, 'x', zero makes 29, the 12+16+1 checked.
    Unit* long_name = world().AddPlayer("Sixteen-letters!");
    std::memcpy(PlayerDataOf(long_name)->name, "ABCDEFGHIJKLMNOP", 16);   // no NUL in the field
    context_->user = long_name;
    world().SetKeyString("PerfectShrine", u"x");
    // Draw 1 is the highest draw that still announces; no chipped record exists, so nothing is
    // given.
    ScriptAnnounceDraw(1);
    GemShrine(context_, 0);
    ASSERT_FALSE(world().sent().empty());
    const std::vector<uint8_t>& bytes = world().sent()[0].bytes;
    ASSERT_EQ(bytes.size(), 12u + 16 + 1);
    EXPECT_EQ(std::string(bytes.begin() + 10, bytes.begin() + 26), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(bytes[26], 0);
    EXPECT_EQ(bytes[27], 'x');
}

}   // namespace
}   // namespace mrvn
