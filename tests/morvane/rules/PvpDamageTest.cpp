// Player-versus-player damage scaling on the simulated world: who hits whom,
// the skill table against a transcription of its own, the cancelled hit, the
// float-order traps, and the host's call at its patched site.
#include "morvane/rules/PvpDamage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/binding/BindingTestSupport.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/SimMonsterOwner.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;

// Each amount starts at 1,000, so p percent reads as 10p: 16 % gives 160.
constexpr int32_t kAmount = 1000;

// The element table as the fixture lays it out in the host's table: the
// amount's byte offset, the key, and whether the entry is in use.
struct ElementSetup {
    int32_t offset, key, inUse;
};
// Entry 6 has no key and takes the base percent. Entry 7 is out of use, entry 8 lies past the
// record, and entry 9 is off a word boundary, so all three keep their words.
constexpr ElementSetup kElements[kDamageElements] = {
    {0x08, 36, 1},   // physical
    {0x10, 39, 1},   // fire
    {0x14, 41, 1},   // lightning
    {0x24, 37, 1},   // magic
    {0x28, 43, 1},   // cold
    {0x1C, 45, 1},   // poison
    {0x40, -1, 1},   // an element without a key of its own
    {0x18, 39, 0},   // not in use
    {0x6C, 36, 1},   // past the record: skipped
    {0x0A, 36, 1},   // not a whole word: skipped
    {0, 0, 0},     {0, 0, 0},
};
constexpr int kKeyedElements = 7;   // entries 0 to 6 are scaled

class PvpDamageTest : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // The entries are written into the host's table cell, where the rule reads them.
        auto* table = CellTarget<DamageElementEntry>(D2GAME_DamageTypeTable);
        for (int i = 0; i < kDamageElements; ++i) {
            table[i].amountOffset = kElements[i].offset;
            table[i].resistStat = kElements[i].key;
            table[i].inUse = kElements[i].inUse;
        }
        // Ordinals 11104 and 10278 answer 1 for units in the marked sets, and 10064 answers
        // ord10064_; tests change these per case.
        MRVN_STAND_IN(world(), D2COMMON_Ord11104, [this](Unit* u) { return marked11104_.count(u) ? 1 : 0; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10278, [this](Unit* u) { return marked10278_.count(u) ? 1 : 0; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10064, [this](Unit*) { return ord10064_; });
        // 500 skill records cover every skill the table test looks up.
        world().MakeSkillRecords(500);
        wild_ = world().AddRoom(4);
    }

    Unit* Player(const char* name, int32_t skill = 0) {
        Unit* player = world().AddPlayer(name);
        // Every unit stands at 5000, 5000 in the room of level 4 unless a case moves it.
        world().Place(player, wild_, 5000, 5000);
        if (skill > 0) world().SetActiveSkill(player, world().GiveSkill(player, skill, 1));
        return player;
    }
    Unit* Monster(int32_t classId, Unit* owner = nullptr) {
        Unit* monster = world().AddMonster(classId);
        world().Place(monster, wild_, 5000, 5000);
        if (owner != nullptr) {
            testing::SetMonsterOwner(monster, owner);
        }
        return monster;
    }
    // A hit context with every element at 1,000 and the marker fields set.
    PvpHitContext* Hit(Unit* attacker, Unit* defender) {
        // Every word first holds 7000 plus its index, a marker showing which words the rule wrote.
        // Then the in-use, word-aligned elements below 0x6C get 1,000.
        auto* damage = world().Allocate<DamageRecord>(kDamageRecordSize);
        for (int i = 0; i < kDamageRecordWords; ++i) damage->words[i] = 7000 + i;
        for (const ElementSetup& e : kElements)
            if (e.inUse != 0 && e.offset % 4 == 0 && e.offset < 0x6C) damage->words[e.offset / 4] = kAmount;
        auto* context = world().Allocate<PvpHitContext>(0x1C);
        context->game = world().game();
        context->attacker = attacker;
        context->defender = defender;
        context->damage = damage;
        return context;
    }
    // The amounts of the seven scaled entries, in table order.
    static std::vector<int32_t> Scaled(const PvpHitContext* context) {
        // Reads entries 0 to 6 by each entry's own offset.
        std::vector<int32_t> amounts;
        for (int i = 0; i < kKeyedElements; ++i) amounts.push_back(context->damage->words[kElements[i].offset / 4]);
        return amounts;
    }
    // Every element at p percent of 1,000, but the keyed ones given.
    static std::vector<int32_t> Expect(int32_t all, std::map<int32_t, int32_t> byKey = {}) {
        // Elements whose key is not in byKey get all; entry 6's key -1 is never a row key, so it
        // always takes all.
        std::vector<int32_t> amounts;
        for (int i = 0; i < kKeyedElements; ++i) {
            const auto found = byKey.find(kElements[i].key);
            amounts.push_back(found != byKey.end() ? found->second : all);
        }
        return amounts;
    }
    // Every word of the record but the seven scaled ones is as it was.
    static void ExpectOtherWordsKept(const PvpHitContext* context) {
        // Every word but the seven scaled ones must still hold its marker, including the
        // out-of-use entry at 0x18.
        std::set<int> scaled;
        for (int i = 0; i < kKeyedElements; ++i) scaled.insert(kElements[i].offset / 4);
        for (int w = 0; w < kDamageRecordWords; ++w)
            if (scaled.count(w) == 0) {
                EXPECT_EQ(context->damage->words[w], 7000 + w) << "word " << w;
            }
    }

    std::set<Unit*> marked11104_, marked10278_;
    int32_t ord10064_ = 1;
    Room* wild_ = nullptr;
};

// ---- between players -----------------------------------------------------------------------

TEST_F(PvpDamageTest, EdgeCasesBetweenPlayers) {
    // The base percent is 16, 12 and 6 on difficulties 0, 1 and 2, and a skill row multiplies it
    // per key: skill 7 on difficulty 2 gives fire 6 × 1.25 = 7.5 %, so 75. A key-0 row changes
    // every element: 12 × 1.15 is just under 13.8 in double and truncates to 137.
    struct Case {
        const char* what;
        int difficulty;
        int32_t skill;
        int32_t level;
        std::vector<int32_t> amounts;
    };
    const Case cases[] = {
        {"skill 7 on difficulty 2: 7.5 % of fire, 6 % of the rest", 2, 7, 4, Expect(60, {{39, 75}})},
        {"level 166 on difficulty 0: the base is 14", 0, 0, 166, Expect(140)},
        {"level 166 on difficulty 2: the base is 4", 2, 0, 166, Expect(40)},
        {"an unlisted skill on difficulty 1 keeps 12 %", 1, 300, 4, Expect(120)},
        {"skill 111 on difficulty 0", 0, 111, 4, Expect(160, {{39, 320}, {43, 320}, {41, 320}})},
        {"skill 111 on difficulty 2 sets nothing", 2, 111, 4, Expect(60)},
        {"skill 6 has no entry below difficulty 2", 0, 6, 4, Expect(160)},
        {"a key-0 row: skill 22 on difficulty 1 (12 × 1.15 of 1,000 is 137)", 1, 22, 4, Expect(137)},
        {"skill 337 counts as 383", 2, 337, 4, Expect(60, {{39, 48}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world().game()->difficulty = static_cast<uint8_t>(c.difficulty);
        Unit* attacker = Player("A", c.skill);
        Unit* defender = Player("D");
        // Only cases with another level move the attacker, into a room of that level, which lowers
        // the base.
        if (c.level != 4) world().Place(attacker, world().AddRoom(c.level), 100, 100);
        PvpHitContext* hit = Hit(attacker, defender);
        // 100 lets the hit go on; 0 cancels it, as the town test shows.
        EXPECT_EQ(::ApplyPvpDamageModifiers(hit), 100u);
        EXPECT_EQ(Scaled(hit), c.amounts);
        ExpectOtherWordsKept(hit);
    }
}

// The defender's hittingSkill 43 wins over the attacker's active skill 7: lightning is 16 × 0.1 =
// 1.6 %, so 16, and fire is back at the base 160.
TEST_F(PvpDamageTest, TheSkillThatHitsIsTheDefendersMarkElseTheOwnersActiveSkill) {
    world().game()->difficulty = 0;
    Unit* attacker = Player("A", 7);   // fire × 1.5
    Unit* defender = Player("D");
    PlayerDataOf(defender)->hittingSkill = 43;   // lightning × 0.1, from a missile
    PvpHitContext* hit = Hit(attacker, defender);
    ApplyPvpDamageModifiers(hit);
    EXPECT_EQ(Scaled(hit), Expect(160, {{41, 16}}));

    // A player's minion of class 352 hits with the row of skill 62 (fire × 0.3).
    PlayerDataOf(defender)->hittingSkill = 0;
    // Classes 351 to 353 take skill 62's row, fire 16 × 0.3 giving 48; class 354 falls back to its
    // owner's skill 7, fire 16 × 1.5 giving 240.
    for (int32_t minionClass : {351, 352, 353}) {
        hit = Hit(Monster(minionClass, attacker), defender);
        ApplyPvpDamageModifiers(hit);
        EXPECT_EQ(Scaled(hit), Expect(160, {{39, 48}})) << "class " << minionClass;
    }
    // A minion of another class uses its owner's skill.
    hit = Hit(Monster(354, attacker), defender);
    ApplyPvpDamageModifiers(hit);
    EXPECT_EQ(Scaled(hit), Expect(160, {{39, 240}}));
}

// Products truncate after the float multiplication: 12 × 0.15 gives 17, not 18, and 12 × 0.7 gives
// 83, not 84. Class 357 scales only below difficulty 2, and class 425 scales poison by 0.15 on
// difficulty 0, giving 24.
TEST_F(PvpDamageTest, FloatOrderAndTheTwoMinionClasses) {
    Unit* owner = Player("O");
    Unit* defender = Player("D");
    struct Case {
        const char* what;
        int difficulty;
        Unit* attacker;
        std::vector<int32_t> amounts;
    };
    // Made before the table, since a case refers to it; each monster is made as the table is
    // built.
    Unit* skill222 = Player("A", 222);
    const Case cases[] = {
        {"12 × 0.15 of 1,000 is 17 (skill 222, difficulty 1)", 1, skill222, Expect(120, {{45, 17}})},
        {"class 357 on difficulty 1: 12 × 0.7 gives 83", 1, Monster(357, owner), Expect(83)},
        {"class 357 on difficulty 2: the base", 2, Monster(357, owner), Expect(60)},
        {"class 425 on difficulty 0: poison at 16 × 0.15", 0, Monster(425, owner), Expect(160, {{45, 24}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world().game()->difficulty = static_cast<uint8_t>(c.difficulty);
        PvpHitContext* hit = Hit(c.attacker, defender);
        EXPECT_EQ(ApplyPvpDamageModifiers(hit), 100);
        EXPECT_EQ(Scaled(hit), c.amounts);
    }
}

// For skill 97 the word at 0x44 is cut to at most 63 and bit 8 joins the hit flags; physical is
// then scaled by 0.85, so 16 × 0.85 = 13.6 %, giving 136.
TEST_F(PvpDamageTest, Skill97CapsItsFieldAndSetsFlag8BeforeScaling) {
    world().game()->difficulty = 0;
    Unit* defender = Player("D");
    for (int32_t field : {100, 63, 12}) {
        PvpHitContext* hit = Hit(Player("A", 97), defender);
        hit->damage->words[0x44 / 4] = field;
        hit->damage->hitFlags = 0x1;
        ApplyPvpDamageModifiers(hit);
        EXPECT_EQ(hit->damage->words[0x44 / 4], std::min(field, 63));
        EXPECT_EQ(hit->damage->hitFlags, 0x9u);
        EXPECT_EQ(Scaled(hit), Expect(160, {{36, 136}}));
    }
    // Only on the skill-table path: a monster hitting a player with skill 97 does not.
    PvpHitContext* hit = Hit(Monster(7), defender);
    world().SetActiveSkill(hit->attacker, world().GiveSkill(hit->attacker, 97, 1));
    hit->damage->words[0x44 / 4] = 100;
    ApplyPvpDamageModifiers(hit);
    EXPECT_EQ(hit->damage->words[0x44 / 4], 100);
}

// A defender inside the rectangle on level 157 cancels the hit. The result is 0, and every word is
// zeroed except those at 0x50, 0x5C, 0x64 and 0x68, which keep their values.
TEST_F(PvpDamageTest, AHitInATownAreaIsCancelled) {
    Unit* attacker = Player("A", 7);
    Unit* defender = Player("D");
    world().Place(defender, world().AddRoom(157), 20660, 10300);   // inside the town rectangle
    PvpHitContext* hit = Hit(attacker, defender);
    hit->damage->words[0x50 / 4] = 11;
    hit->damage->words[0x5C / 4] = 22;
    hit->damage->words[0x64 / 4] = 33;
    hit->damage->words[0x68 / 4] = 44;
    EXPECT_EQ(::ApplyPvpDamageModifiers(hit), 0u);
    for (int w = 0; w < kDamageRecordWords; ++w) {
        const int at = w * 4;
        const int32_t kept = at == 0x50 ? 11 : at == 0x5C ? 22 : at == 0x64 ? 33 : at == 0x68 ? 44 : 0;
        EXPECT_EQ(hit->damage->words[w], kept) << "+0x" << std::hex << at;
    }
    // A minion of the player in town: its owner stands there.
    world().Place(attacker, world().AddRoom(157), 20670, 10300);
    world().Place(defender, wild_, 5000, 5000);
    // The defender is back in the wild, so only the owner's place can cancel the minion's hit.
    hit = Hit(Monster(7, attacker), defender);
    EXPECT_EQ(ApplyPvpDamageModifiers(hit), 0);
}

// ---- the other attackers and defenders -------------------------------------------------------

TEST_F(PvpDamageTest, OtherCasesAsATable) {
    // Both units marked gives 25 %. An attacker marked alone takes the hit source's percent if
    // ordinal 10064 answers non-zero. Ordinal 10278 with a negative defender flag word gives 300
    // %, or 100 if the defender is marked. A monster hitting a player gives 100, or 50 when marked
    // or negative.
    enum Flag { None = 0, A11104 = 1, D11104 = 2, A10278 = 4, DNegative = 8, ANegative = 16, NoSource = 32 };
    struct Case {
        const char* what;
        int attackerKind;   // 0 player, 1 monster, 2 object, 3 monster owned by a monster
        int defenderKind;   // 0 player, 1 monster
        int flags;
        int32_t ord10064;
        int32_t expected;   // percent of every element; -1: the hit is left
    };
    const Case cases[] = {
        {"11104 on both units", 1, 1, A11104 | D11104, 1, 25},
        {"11104 on the attacker: the source's percent", 1, 1, A11104, 1, 37},
        {"... unsigned", 0, 1, A11104, 1, 37},
        {"... left when ordinal 10064 answers 0", 1, 1, A11104, 0, -1},
        {"... left without the source record", 1, 1, A11104 | NoSource, 1, -1},
        {"10278 and a negative flag word: 300", 1, 1, A10278 | DNegative, 1, 300},
        {"... 100 when 11104 holds for the defender", 1, 1, A10278 | DNegative | D11104, 1, 100},
        {"10278 without the negative flag word: left", 1, 1, A10278, 1, -1},
        {"neither: left", 0, 1, None, 1, -1},
        {"a monster hits a player: 100", 1, 0, None, 1, 100},
        {"... a marked monster: 50", 1, 0, A11104, 1, 50},
        {"... a monster with the negative flag word: 50", 1, 0, ANegative, 1, 50},
        {"a monster's minion hits a player", 3, 0, None, 1, 100},
        {"an object hits a player: left", 2, 0, None, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        marked11104_.clear();
        marked10278_.clear();
        ord10064_ = c.ord10064;
        // Kind 3 is a monster owned by another monster.
        Unit* attacker = c.attackerKind == 0   ? Player("A")
                         : c.attackerKind == 1 ? Monster(7)
                         : c.attackerKind == 2 ? world().AddObject(30)
                                               : Monster(8, Monster(9));
        Unit* defender = c.defenderKind == 0 ? Player("D") : Monster(12);
        if (c.flags & A11104) marked11104_.insert(attacker);
        if (c.flags & D11104) marked11104_.insert(defender);
        if (c.flags & A10278) marked10278_.insert(attacker);
        // Setting the top bit makes the flag word negative when read signed.
        if (c.flags & DNegative) defender->flags |= 0x80000000u;
        if (c.flags & ANegative) attacker->flags |= 0x80000000u;
        PvpHitContext* hit = Hit(attacker, defender);
        if (!(c.flags & NoSource)) {
            auto* source = world().Allocate<PvpHitSource>(0x3C);
            // A player attacker's source percent has only the top bit set, so read unsigned it is
            // 2,147,483,648.
            source->percent = c.attackerKind == 0 ? 0x80000000u : 37;
            hit->source = source;
        }
        // The result is 100 in every case here: none of them cancels.
        EXPECT_EQ(ApplyPvpDamageModifiers(hit), 100);
        if (c.expected < 0) {
            EXPECT_EQ(Scaled(hit), Expect(kAmount)) << "the hit is left as it was";
        } else if (c.attackerKind == 0 && (c.flags & A11104) && !(c.flags & D11104)) {
            // 0x80000000 read unsigned: 2,147,483,648 % of 1,000 saturates.
            EXPECT_EQ(Scaled(hit), Expect(0x7FFFFFFF));
        } else {
            // For example, 37 % gives 370 and 300 % gives 3,000.
            EXPECT_EQ(Scaled(hit), Expect(kAmount * c.expected / 100));
        }
        ExpectOtherWordsKept(hit);
    }
}

// A non-player defender with a negative flag word, not marked by 11104, is protected while the
// attacker stands in the town-area rectangle: result 0, physical zeroed. Leaving out any one
// condition lets the hit go on.
TEST_F(PvpDamageTest, TheProtectedAreaExceptionForNonPlayerDefenders) {
    Room* town = world().AddRoom(157);
    struct Case {
        const char* what;
        bool attackerInTown, negative, marked;
        int32_t result;
    };
    const Case cases[] = {
        {"negative flag word, unmarked, attacker in the town area: cancelled", true, true, false, 0},
        {"marked by 11104: left", true, true, true, 100},
        {"flag word not negative: left", true, false, false, 100},
        {"attacker outside a town-area level: left", false, true, false, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        marked11104_.clear();
        Unit* attacker = Player("A");
        if (c.attackerInTown) world().Place(attacker, town, 20660, 10300);
        Unit* defender = Monster(12);
        if (c.negative) defender->flags |= 0x80000000u;
        if (c.marked) marked11104_.insert(defender);
        PvpHitContext* hit = Hit(attacker, defender);
        EXPECT_EQ(ApplyPvpDamageModifiers(hit), c.result);
        // The physical word shows whether the record was cleared.
        EXPECT_EQ(hit->damage->words[0x08 / 4], c.result == 0 ? 0 : kAmount);
    }
}

// A unit hitting itself, a null defender or attacker, and a null context all return 100 and leave
// the amounts untouched.
TEST_F(PvpDamageTest, MissingUnitsAndSelfHitsAreLeft) {
    Unit* a = Player("A", 7);
    PvpHitContext* hit = Hit(a, a);
    EXPECT_EQ(ApplyPvpDamageModifiers(hit), 100);
    EXPECT_EQ(Scaled(hit), Expect(kAmount));
    hit->defender = nullptr;
    EXPECT_EQ(ApplyPvpDamageModifiers(hit), 100);
    hit->defender = a;
    hit->attacker = nullptr;
    EXPECT_EQ(ApplyPvpDamageModifiers(hit), 100);
    EXPECT_EQ(Scaled(hit), Expect(kAmount));
    EXPECT_EQ(::ApplyPvpDamageModifiers(nullptr), 100u);
}

// ---- the skill table against its own transcription ---------------------------------------

// The table as written: skills | key | difficulties 0, 1 | difficulty 2.
constexpr const char* kTranscribedTable = R"(
2, 4, 380 | 36 | 1 | 1
6 | 37 | - | 1.3
7 | 39 | 1.5 | 1.25
10 | 36 | 0.8 | 0.8
11 | 43 | 1.5 | 1.25
14 | 41 | 0.17 | -
15 | 45 | 0.85 | 0.8
20 | 41 | 0.8 | 1
21 | 43 | 2 | 1.5
22 | 0 | 1.15 | 1.2
24 | 41 | 1.3 | -
25 | 45 | 0.9 | 0.55
26 | 36 | 0.65 | -
27 | 39 | 2 | 1.55
31 | 43 | 2 | 1.6
32 | 0 | 0.7 | 1
35 | 36 | 1 | -
36 | 39 | 0.75 | 1.35
38 | 41 | 1.7 | 0.75
39 | 43 | 1.1 | 1.45
41 | 39 | 1.25 | 1
43 | 41 | 0.1 | 0.1
44 | 43 | 1.85 | 1.4
45, 55 | 43 | 1.5 | 1.45
46 | 39 | 1.3 | 1
47 | 39 | 0.9 | 1.3
48 | 41 | 1.75 | 1.5
49 | 41 | 1.8 | 2
51 | 39 | 0.9 | 1.2
53 | 41 | 1.2 | 1
56 | 0 | 0.65 | 0.9
57 | 41 | 0.3 | 0.35
59 | 43 | 1 | 1.3
62 | 39 | 0.3 | 0.8
64 | 43 | 1.5 | 1.3
67 | 37 | 0.4 | 0.35
73, 92, 238 | 45 | 1.5 | 1.25
74 | 0 | 0.65 | 1
83 | 45 | 0.85 | 0.6
84 | 37 | 0.55 | 0.45
93 | 37 | 0.3 | 0.15
97 | 36 | 0.85 | 0.75
101 | 37 | 0.65 | 0.65
102 | 39 | 1.25 | 0.5
106 | 36 | 0.75 | 0.85
107 | 36 | 0.7 | 0.7
111 | 36:1, 39:2, 43:2, 41:2 | x | -
112 | 37 | 0.6 | 0.4
121 | 0 | 0.55 | 0.65
133 | 36 | 2 | -
140 | 36 | 1.15 | 1.15
144 | 37 | 0.5 | -
147 | 36 | 2 | 1.25
151 | 36 | 0.7 | 0.95
152 | 36 | 1.25 | -
154 | 36 | 1.35 | 1.25
221 | 0 | 0.6 | 1
222 | 45 | 0.15 | 0.15
225 | 39 | 1.5 | 1.2
229 | 0 | 0.9 | 0.8
230 | 43 | 2 | -
233 | 36 | 1.5 | -
239 | 39 | 3 | -
243 | 36 | 1.75 | -
244 | 0 | 0.45 | 0.45
245 | 36 | 0.55 | 0.4
249, 273 | 36 | 0.3 | 0.35
250 | 43 | 1.5 | -
253 | 37 | 0.2 | 0.1
257 | 36 | 0.85 | 0.75
266 | 36 | 1 | 0.75
281 | 39 | 0.6 | -
313, 392 | 41 | 0.35 | 0.4
364, 381 | 37 | 0.5 | 0.5
369 | 43 | 1.9 | 1.4
371 | 37 | 0.15 | 0.15
376 | 39 | 0.5 | 0.9
378 | 0 | 0.2 | 0.2
383 | 39 | 0.4 | 0.8
488 | 36 | 0.5 | 1
)";

// skill -> (difficulty column -> key -> factor)
using Transcription = std::map<int32_t, std::map<int, std::map<int32_t, double>>>;

// An empty part inside the text, such as the leading newline's, does appear and is skipped by
// Transcribe; a trailing delimiter adds no empty part.
std::vector<std::string> Split(const std::string& text, char by) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, by);) parts.push_back(part);
    return parts;
}

// Every listed skill gets both difficulty columns, created even when a cell is "-", so at() below
// never throws. A multi-key row puts its key:factor pairs in column 0 and leaves column 2 empty.
// rows counts the non-empty lines.
Transcription Transcribe(int* rows) {
    Transcription table;
    *rows = 0;
    for (const std::string& line : Split(kTranscribedTable, '\n')) {
        if (line.empty()) continue;
        ++*rows;
        const std::vector<std::string> cells = Split(line, '|');
        for (const std::string& skill : Split(cells.at(0), ',')) {
            // atoi and atof skip the spaces around each cell.
            const int32_t id = std::atoi(skill.c_str());
            if (cells.at(1).find(':') != std::string::npos) {   // several keys, factors given with them
                for (const std::string& pair : Split(cells.at(1), ',')) {
                    const std::vector<std::string> kv = Split(pair, ':');
                    table[id][0][std::atoi(kv.at(0).c_str())] = std::atof(kv.at(1).c_str());
                }
                // The last two cells of a multi-key row are not read.
                table[id][2];
                continue;
            }
            const int32_t key = std::atoi(cells.at(1).c_str());
            table[id][0];
            table[id][2];
            // A "-" cell leaves the column without the key, so only the base applies at that
            // difficulty.
            if (cells.at(2).find('-') == std::string::npos) table[id][0][key] = std::atof(cells.at(2).c_str());
            if (cells.at(3).find('-') == std::string::npos) table[id][2][key] = std::atof(cells.at(3).c_str());
        }
    }
    return table;
}

// 80 lines list 88 skills. For every skill below 500 and each difficulty, the rule's percentages
// must hold exactly the keys the transcription gives, each equal to base × factor, plus key 0 at
// the base unless a key-0 row replaces it.
TEST_F(PvpDamageTest, EverySkillRowMatchesTheTranscription) {
    int rows = 0;
    const Transcription table = Transcribe(&rows);
    EXPECT_EQ(rows, 80);
    EXPECT_EQ(table.size(), 88u);
    for (int difficulty : {0, 1, 2}) {
        const double base = difficulty == 0 ? 16.0 : difficulty == 1 ? 12.0 : 6.0;
        for (int32_t skill = 0; skill < 500; ++skill) {
            SCOPED_TRACE(::testing::Message() << "skill " << skill << ", difficulty " << difficulty);
            PvpPercentages got;
            got.Set(0, base);
            AddPvpSkillPercentages(skill, difficulty, base, &got);
            std::map<int32_t, double> expected = {{0, base}};
            const auto row = table.find(skill);
            // Difficulty 1 shares column 0 with difficulty 0.
            if (row != table.end())
                for (auto [key, factor] : row->second.at(difficulty == 2 ? 2 : 0)) expected[key] = base * factor;
            for (int32_t key : kPvpKeys) {
                if (expected.count(key) != 0) {
                    EXPECT_TRUE(got.Has(key)) << "key " << key;
                    // Exact double equality: the rule must multiply the same base and factor to
                    // match.
                    EXPECT_EQ(got.Get(key, -1), expected[key]) << "key " << key;
                } else {
                    EXPECT_FALSE(got.Has(key)) << "key " << key;
                }
            }
        }
    }
}

// ---- per hit, nothing allocated; the patched call --------------------------------------------

TEST_F(PvpDamageTest, AHitAllocatesNothing) {
    // Difficulty 2 with skill 7 gives fire 75 and 60 for the rest, checked below.
    world().game()->difficulty = 2;
    Unit* attacker = Player("A", 7);
    Unit* defender = Player("D");
    ApplyPvpDamageModifiers(Hit(attacker, defender));   // thunks bind on their first call
    PvpHitContext* hit = Hit(attacker, defender);
    world().ClearCalls();
    {
        testing::AllocationScope scope;
        EXPECT_EQ(ApplyPvpDamageModifiers(hit), 100);
        EXPECT_EQ(scope.count(), 0u);
    }
    EXPECT_EQ(Scaled(hit), Expect(60, {{39, 75}}));
    // Shows that the measured call went through the host accessor rather than ending before it.
    EXPECT_FALSE(world().Calls(acc::D2COMMON_GetUnitActiveSkill).calls().empty()) << "the host was reached";
}

// Exactly one row retargets D2Game+0xDC180 to the bridge.
TEST(PvpDamageSites, TheRecordAimsAtTheBridge) {
    int found = 0;
    for (const PatchRow& row : PatchRows())
        if (row.target == Code(&MrvnIn_ApplyPvpDamageModifiers)) {
            ++found;
            EXPECT_EQ(row.module, kD2Game);
            EXPECT_EQ(row.offset, 0xDC180u);
            EXPECT_EQ(row.kind, PatchKind::RetargetToBridge);
        }
    EXPECT_EQ(found, 1);
}

TEST_F(PvpDamageTest, TheHostsCallRunsIntoTheRuleAndBack) {
    // The patched site is entered as the host calls it, with the hit context in eax and no stack
    // values. The result comes back in eax, nothing is removed from the stack, and the
    // callee-saved registers keep their sentinels. In town the result is 0 and fire is cleared.
    LoadGameModules();
    ASSERT_EQ(ApplyPatchTable(), 1);
    world().game()->difficulty = 0;
    Unit* attacker = Player("A", 7);
    Unit* defender = Player("D");
    Room* town = world().AddRoom(157);
    const sim::Regs sentinels{
        .eax = 0, .ecx = 0xC1C1, .edx = 0xD2D2, .ebx = 0xB0B0, .esi = 0x5151, .edi = 0xD1D1, .ebp = 0xE0E0};
    // Built once and used for both passes.
    uint8_t* caller = testing::WrapHostCallAt(static_cast<uint8_t*>(gModuleTable[kD2Game].handle) + 0xDC180, {});
    for (bool inTown : {false, true}) {
        SCOPED_TRACE(inTown ? "in town" : "in the wild");
        // Moved only for the second pass.
        if (inTown) world().Place(defender, town, 20660, 10300);
        PvpHitContext* hit = Hit(attacker, defender);
        sim::Regs in = sentinels;
        in.eax = ToWord(hit);
        const sim::CallOutcome out = sim::CallWithRegisters(caller, in, {}, 4);
        EXPECT_EQ(out.regs.eax, inTown ? 0u : 100u);
        EXPECT_EQ(out.bytesRemoved, 0);
        EXPECT_EQ(out.regs.ebx, in.ebx);
        EXPECT_EQ(out.regs.esi, in.esi);
        EXPECT_EQ(out.regs.edi, in.edi);
        EXPECT_EQ(out.regs.ebp, in.ebp);
        EXPECT_EQ(hit->damage->words[0x10 / 4], inTown ? 0 : 240) << "fire at 16 × 1.5";
    }
}

// A failure inside the rule (here a host routine it asks throws, as an own
// allocation could) stops at the bridge's edge: the host's caller gets the
// row's fallback (100, the hit goes on) with its registers and stack as the
// bridge promises, the damage is left alone, and the hook's name is logged once.
TEST_F(PvpDamageTest, AnExceptionInTheRuleStopsAtTheEdgeAndTheHostGetsTheFallback) {
    LoadGameModules();
    ASSERT_EQ(ApplyPatchTable(), 1);
    int thrown = 0;
    MRVN_STAND_IN(world(), D2COMMON_Ord11104, [&thrown](Unit*) -> int32_t {
        ++thrown;
        throw std::runtime_error("the routine failed");
    });
    Unit* attacker = Player("A", 7);
    // A monster defender, so the rule asks ordinal 11104, whose replacement throws on each call.
    Unit* defender = Monster(5);
    const sim::Regs in{
        .eax = 0, .ecx = 0xC1C1, .edx = 0xD2D2, .ebx = 0xB0B0, .esi = 0x5151, .edi = 0xD1D1, .ebp = 0xE0E0};
    uint8_t* caller = testing::WrapHostCallAt(static_cast<uint8_t*>(gModuleTable[kD2Game].handle) + 0xDC180, {});
    // The capture spans both calls, so the single line below shows that the second failure was not
    // logged.
    test::LogCapture capture;
    for (int call = 1; call <= 2; ++call) {
        SCOPED_TRACE(call);
        PvpHitContext* hit = Hit(attacker, defender);
        sim::Regs regs = in;
        regs.eax = ToWord(hit);
        const sim::CallOutcome out = sim::CallWithRegisters(caller, regs, {}, 4);
        EXPECT_EQ(thrown, call) << "the rule reached the routine";
        EXPECT_EQ(out.regs.eax, 100u);
        EXPECT_EQ(out.bytesRemoved, 0);
        EXPECT_EQ(out.regs.ebx, in.ebx);
        EXPECT_EQ(out.regs.esi, in.esi);
        EXPECT_EQ(out.regs.edi, in.edi);
        EXPECT_EQ(out.regs.ebp, in.ebp);
        // The amounts are as Hit left them: the failed call wrote nothing.
        EXPECT_EQ(Scaled(hit), Expect(kAmount));
        ExpectOtherWordsKept(hit);
    }
    EXPECT_EQ(capture.Text(),
              "error|ApplyPvpDamageModifiers: the hook failed; the host gets its fallback (later failures are not "
              "logged)\n");
}

}   // namespace
}   // namespace mrvn
