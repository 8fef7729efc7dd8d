// A kill's experience: the earner, the hireling's part, the party share in
// 64 bits, the players barred from earning, the level-difference factor and
// the level-99 step, on the simulated world.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/rules/KillExperience.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/SimMonsterOwner.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using testing::World;
using Words = std::vector<uint32_t>;

// Scaled amounts are three times the raw share, so a 1000-point kill is handed out as 3000.
constexpr uint32_t kScaled = 3;   // the host's scaling stand-in triples what it is handed
constexpr int32_t kVictimLevel = 30;

class KillExperience : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // As the helpers use them, base stat 12 holds a unit's level and stat 13 the victim's
        // experience worth; Alice is level 40 and the victim, worth 1000, is level 30.
        game_ = world().game();
        world().MakePetTypeRecords(8);
        room_ = world().AddRoom(2, 0, 0, 400, 400);
        alice_ = Player("Alice", 40);
        victim_ = Victim(1000);
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffDC030,
                              [](uint32_t exp, Unit*, int32_t, GameInstance*, int32_t) { return exp * kScaled; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffDE6D0, [](Unit*, GameInstance*, int32_t, uint32_t) { return 0x6D0u; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffDDCB0,
                              [](Unit*, GameInstance*, int32_t, uint32_t, int32_t) { return 0xCB0u; });
    }
    Unit* Player(const char* name, int32_t level) {
        Unit* player = world().AddPlayer(name);
        world().SetBaseStat(player, 12, level);
        world().Place(player, room_, 10, 10);
        return player;
    }
    Unit* Victim(int32_t experience) {
        Unit* victim = world().AddMonster(5);
        world().SetBaseStat(victim, 13, experience);
        world().SetBaseStat(victim, 12, kVictimLevel);
        return victim;
    }
    Unit* OwnedMonster(Unit* owner, int32_t classId = 7) {
        Unit* pet = world().AddMonster(classId);
        testing::SetMonsterOwner(pet, owner);
        return pet;
    }
    // The hireling of the player, found through its pet list 7 (class 338).
    Unit* Hireling(Unit* player, int32_t level) {
        // Eight list heads are allocated and only list 7 is filled: its first node holds the
        // hireling's unit id.
        auto* lists = world().Allocate<PetListHead>(sizeof(PetListHead) * 8);
        PlayerDataOf(player)->petLists = lists;
        Unit* merc = OwnedMonster(player, 338);
        world().SetBaseStat(merc, 12, level);
        auto* node = world().Allocate<PetNode>(0x20);
        node->unitId = merc->unitId;
        lists[7].first = node;
        return merc;
    }
    // Each amount the host was asked to scale, and each one it handed out, as "who amount".
    std::vector<std::string> Scaled() {
        std::vector<std::string> out;
        // Scaling calls carry the amount in word 0 and the earner in word 1; giving calls carry
        // the unit in word 0 and the amount in word 3.
        for (const Words& call : world().Calls(acc::D2GAME_OffDC030).calls())
            out.push_back(Name(call[1]) + " " + std::to_string(call[0]));
        return out;
    }
    std::vector<std::string> Given() {
        std::vector<std::string> out;
        for (const Words& call : world().Calls(acc::D2GAME_OffDE6D0).calls())
            out.push_back(Name(call[0]) + " " + std::to_string(call[3]));
        for (const Words& call : world().Calls(acc::D2GAME_OffDDCB0).calls())
            out.push_back("hireling " + Name(call[0]) + " " + std::to_string(call[3]));
        return out;
    }
    // Calls record pointers as 32-bit words; this turns one back into the world's name for that
    // unit.
    static std::string Name(uint32_t word) {
        return World::Who(reinterpret_cast<const Unit*>(static_cast<uintptr_t>(word)));
    }
    GameInstance* game_ = nullptr;
    Room* room_ = nullptr;
    Unit *alice_ = nullptr, *victim_ = nullptr;
};

TEST(PartyExperienceTotal, SixtyFourBitsHeldToThirtyTwo) {
    struct Case {
        uint32_t experience;
        int32_t members;
        uint32_t total;
    } cases[] = {
        {1000, 3, 1695},           // 1,000 + (2 x 1,000 x 89 >> 8)
        {1000, 1, 1000},           // no one to share with
        {10000000, 8, 34335937},   // 7 x 10^7 x 89 passes 32 bits: 17,558,721 when wrapped
        {0xFFFFFFFFu, 8, 0xFFFFFFFFu},
        {0x80000000u, 2, 0xAC800000u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PartyExperienceTotal(c.experience, c.members), c.total) << c.experience << " x" << c.members;
}

TEST_F(KillExperience, WhoEarnsWhat) {
    Unit* bob = Player("Bob", 60);
    Unit* carol = Player("Carol", 50);
    struct Case {
        const char* name;
        std::function<Unit*()> killer;   // set up the case, answer the killer
        std::vector<std::string> scaled, given;
    };
    const std::string a = World::Who(alice_), b = World::Who(bob), c = World::Who(carol);
    const std::vector<Case> cases = {
        {"a player killer earns alone", [&] { return alice_; }, {a + " 1000"}, {a + " 3000"}},
        {"a party of three, levels 50 + 60 + 40",
         [&] {
             for (Unit* u : {carol, bob, alice_}) world().JoinParty(u, 4);
             return alice_;
         },
         {c + " 565", b + " 678", a + " 452"},
         {c + " 1695", b + " 2034", a + " 1356"}},
        {"a party of one takes the single-earner rule",
         [&] {
             world().JoinParty(alice_, 4);
             return alice_;
         },
         {a + " 1000"},
         {a + " 3000"}},
        {"a player's summon earns for its owner", [&] { return OwnedMonster(alice_); }, {a + " 1000"}, {a + " 3000"}},
        {"a summoner list on the killer names the earner",
         [&] {
             Unit* killer = OwnedMonster(alice_);
             world().Attach(killer, world().NewStatList(0x800, 0, 0, kUnitPlayer, bob->unitId));
             return killer;
         },
         {b + " 1000"},
         {b + " 3000"}},
        {"the victim's summoner list is the last one looked at",
         [&] {
             Unit* killer = OwnedMonster(alice_);
             world().Attach(killer, world().NewStatList(0x800, 0, 0, kUnitPlayer, bob->unitId));
             world().Attach(victim_, world().NewStatList(0x800, 0, 0, kUnitPlayer, carol->unitId));
             return killer;
         },
         {c + " 1000"},
         {c + " 3000"}},
        {"a summoner list naming a monster: no earner",
         [&] {
             Unit* killer = OwnedMonster(alice_);
             Unit* other = world().AddMonster(9);
             world().Attach(killer, world().NewStatList(0x800, 0, 0, kUnitMonster, other->unitId));
             return killer;
         },
         {},
         {}},
        {"an unowned monster: no earner", [&] { return world().AddMonster(9); }, {}, {}},
        {"an object killer", [&] { return world().AddObject(3); }, {}, {}},
        {"a victim worth nothing",
         [&] {
             // The victim's stat 13 is zeroed after it is made, so nothing is scaled or given.
             world().SetBaseStat(victim_, 13, 0);
             return alice_;
         },
         {},
         {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A fresh victim per case drops stat lists and worth left by the one before; calls are
        // cleared after the setup so only the kill's own calls count.
        victim_ = Victim(1000);
        Unit* killer = k.killer();
        world().ClearCalls();
        MrvnEdge_DistributeKillExperience(game_, killer, victim_);
        EXPECT_EQ(Scaled(), k.scaled);
        EXPECT_EQ(Given(), k.given);
        // All three move to party 0xFFFF, away from the parties the cases form.
        for (Unit* u : {alice_, bob, carol}) world().JoinParty(u, 0xFFFF);
    }
}

TEST_F(KillExperience, TheScalingIsHandedTheEarnerTheLevelsAndTheGame) {
    MrvnEdge_DistributeKillExperience(game_, alice_, victim_);
    // Scaling gets the raw 1000, the earner, its level 40, the game and the victim's level 30;
    // giving gets the earner, the game, level 40 and the scaled 3000.
    EXPECT_EQ(world().Calls(acc::D2GAME_OffDC030).last(),
              (Words{1000, ToWord(alice_), 40, ToWord(game_), static_cast<uint32_t>(kVictimLevel)}));
    EXPECT_EQ(world().Calls(acc::D2GAME_OffDE6D0).last(), (Words{ToWord(alice_), ToWord(game_), 40, 3000}));
}

TEST_F(KillExperience, TheHirelingGetsEightySixParts) {
    Unit* merc = Hireling(alice_, 20);
    struct Case {
        const char* name;
        Unit* killer;
        uint32_t handed;
    } cases[] = {
        {"its master made the kill", alice_, 3000 * 86 / 256},
        {"the hireling made the kill", merc, 3000},
    };
    for (const Case& c : cases) {
        world().ClearCalls();
        MrvnEdge_DistributeKillExperience(game_, c.killer, victim_);
        EXPECT_EQ(world().Calls(acc::D2GAME_OffDDCB0).last(),
                  (Words{ToWord(merc), ToWord(game_), 20, c.handed, static_cast<uint32_t>(kVictimLevel)}))
            << c.name;
        EXPECT_EQ(Given().front(), World::Who(alice_) + " 3000") << c.name << ": the master earns as well";
    }
    // The share of a scaled amount above 2^32 / 86 does not wrap.
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffDC030,
                          [](uint32_t, Unit*, int32_t, GameInstance*, int32_t) { return 0xF0000000u; });
    MrvnEdge_DistributeKillExperience(game_, alice_, victim_);
    // 0xF0000000 × 86 needs more than 32 bits; worked wide and shifted by 8 it gives 0xF00000 × 86
    // = 0x50A00000.
    EXPECT_EQ(world().Calls(acc::D2GAME_OffDDCB0).last()[3], 0x50A00000u);
}

TEST_F(KillExperience, APartyWalkWithNothingToShareEndsTheKill) {
    Unit* bob = Player("Bob", 60);
    world().JoinParty(alice_, 2);
    world().JoinParty(bob, 2);
    struct Case {
        const char* name;
        int32_t count, levelSum;
        bool shared;
    } cases[] = {
        {"no members", 0, 100, false}, {"a negative count", -1, 100, false},
        {"no levels", 2, 0, false},    {"a count past the record", 9, 100, false},
        {"two members", 2, 100, true},
    };
    for (const Case& c : cases) {
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off9C070,
                              [&](GameInstance*, Unit*, void*, PartyShareRecord* record) -> uint32_t {
                                  record->members[0] = alice_;
                                  record->members[1] = bob;
                                  record->levels[0] = 40;
                                  record->levels[1] = 60;
                                  record->count = c.count;
                                  record->levelSum = c.levelSum;
                                  return 1;
                              });
        world().ClearCalls();
        MrvnEdge_DistributeKillExperience(game_, alice_, victim_);
        EXPECT_EQ(world().Calls(acc::D2GAME_OffDE6D0).calls().size(), c.shared ? 2u : 0u) << c.name;
    }
}

TEST_F(KillExperience, TheHostsPartyWalkIsAskedWithItsMemberCallback) {
    world().JoinParty(alice_, 2);
    MrvnEdge_DistributeKillExperience(game_, alice_, victim_);
    const Words call = world().Calls(acc::D2GAME_Off9C070).last();
    EXPECT_EQ(call[0], ToWord(game_));
    EXPECT_EQ(call[1], ToWord(alice_));
    // The walk is asked with the game, the killer, and the bound address of the member callback as
    // its third word.
    EXPECT_EQ(call[2], static_cast<uint32_t>(BoundAddress(acc::D2GAME_OffDAED0)));
}

TEST_F(KillExperience, EightMembersShareTheSixtyFourBitTotal) {
    // Victim worth 10^7 with eight level-1 members gives the party total 34,335,937 from the
    // sixty-four-bit test above.
    world().SetBaseStat(victim_, 13, 10000000);
    std::vector<Unit*> party{alice_};
    world().SetBaseStat(alice_, 12, 1);
    for (int i = 1; i < 8; ++i) party.push_back(Player("Member", 1));
    for (Unit* u : party) world().JoinParty(u, 3);
    MrvnEdge_DistributeKillExperience(game_, alice_, victim_);
    // 34,335,937 is 34,335,936 in single precision; each level-1 member of
    // eight gets an eighth of it.
    const auto& calls = world().Calls(acc::D2GAME_OffDC030).calls();
    ASSERT_EQ(calls.size(), 8u);
    // Worked in single precision the total is 34,335,936; each member has 1 of the 8 levels, so
    // each is scaled from 4,291,992.
    for (const Words& call : calls) EXPECT_EQ(call[0], 4291992u);
}

TEST_F(KillExperience, PlayersBarredFromEarning) {
    world().AddLevel(133, 4);
    world().AddLevel(136, 4);
    // Levels 133 and 136 are put in act 4 and given rooms, so placing Alice in a room puts her on
    // that level.
    Room* level133 = world().AddRoom(133, 1000, 1000, 100, 100);
    Room* portal = world().AddRoom(136, 2000, 2000, 100, 100);
    struct Case {
        const char* name;
        Room* room;
        int32_t level;
        bool noExperience;
        bool earns;
    } cases[] = {
        {"an ordinary level", room_, 1, false, true},
        {"the no-experience switch", room_, 90, true, false},
        {"level 133 below 80", level133, 79, false, false},
        {"level 133 at 80", level133, 80, false, true},
        {"a special-portal level below 80", portal, 79, false, false},
        {"a special-portal level at 80", portal, 80, false, true},
    };
    for (const Case& c : cases) {
        // The player is moved into the case's room and the switch set before each call, so only
        // the case's values decide the outcome.
        world().Place(alice_, c.room, c.room->rectX + 10, c.room->rectY + 10);
        PlayerDataOf(alice_)->noExperience = c.noExperience ? 1 : 0;
        world().ClearCalls();
        // A player who earns gets the host's 0x6D0 with the arguments passed through; a barred one
        // gets 0 and the host is never called. On levels 133 and 136 the bar lifts at 80, and the
        // switch bars even at 90.
        const uint32_t answer = SkipWhenPlayerFlagged(alice_, game_, c.level, 77);
        EXPECT_EQ(answer, c.earns ? 0x6D0u : 0u) << c.name;
        if (c.earns) {
            EXPECT_EQ(world().Calls(acc::D2GAME_OffDE6D0).last(),
                      (Words{ToWord(alice_), ToWord(game_), static_cast<uint32_t>(c.level), 77}))
                << c.name;
        } else {
            EXPECT_TRUE(world().Calls(acc::D2GAME_OffDE6D0).calls().empty()) << c.name;
        }
    }
    // A monster has no switch and earns through the host as well.
    Unit* wolf = world().AddMonster(7);
    // A monster skips the player checks and reaches the host; a null unit gets 0.
    EXPECT_EQ(SkipWhenPlayerFlagged(wolf, game_, 5, 77), 0x6D0u);
    EXPECT_EQ(SkipWhenPlayerFlagged(nullptr, game_, 5, 77), 0u);
}

TEST_F(KillExperience, AKillAllocatesNothing) {
    Unit* bob = Player("Bob", 60);
    Hireling(alice_, 20);
    world().JoinParty(alice_, 1);
    world().JoinParty(bob, 1);
    // The first kill runs outside the allocation scope so that binding the thunks is not counted.
    MrvnEdge_DistributeKillExperience(game_, alice_, victim_);   // thunks bind on their first call
    world().ClearCalls();
    {
        testing::AllocationScope scope;
        MrvnEdge_DistributeKillExperience(game_, alice_, victim_);
        SkipWhenPlayerFlagged(bob, game_, 60, 500);
        EXPECT_EQ(scope.count(), 0u);
    }
    // Two gifts are the party members of the kill and the third is the direct call for Bob; the
    // hireling is given once.
    EXPECT_EQ(world().Calls(acc::D2GAME_OffDE6D0).calls().size(), 3u) << "both members and the direct call";
    EXPECT_EQ(world().Calls(acc::D2GAME_OffDDCB0).calls().size(), 1u);
}

// ---- the level-difference factor ------------------------------------------------------

class LevelDifference : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        int32_t* higher = CellTarget<int32_t>(D2GAME_HigherLevelScaleTable);
        int32_t* lower = CellTarget<int32_t>(D2GAME_LowerLevelScaleTable);
        // Distinct factors per index: the index used is seen in the result.
        for (int i = 0; i <= 10; ++i) higher[i] = 256 - 16 * i, lower[i] = 256 + 32 * i;
    }
};

TEST_F(LevelDifference, TheFactorByGainerAndVictimLevel) {
    struct Case {
        int32_t a, b, value, expected;
        const char* why;
    } cases[] = {
        {40, 40, 1000, 1000, "equal: the higher table's 256"},
        {43, 40, 1000, 1000 * 208 / 256, "3 above: higher[3]"},
        {90, 40, 1000, 1000 * 96 / 256, "50 above: higher[10]"},
        {10, 12, 1000, 1000 * 320 / 256, "below 20: lower[2]"},
        {19, 60, 1000, 1000 * 576 / 256, "below 20, far below: lower[10]"},
        {-5, 0, 1000, 1000 * 416 / 256, "a victim level of 0: lower[5]"},
        {22, 24, 1000, 1000, "(66 / 32 = 2) x 256 - 64 = 448, held to 256"},
        {20, 30, 1000, 1000 * 13 / 256, "60 / 70 = 0: -64, held to 13"},
        {24, 25, 1000, 1000, "72 / 29 = 2: 448, held to 256"},
        {21, 29, 1024, 1024 * 192 / 256, "63 / 61 = 1: 192"},
        {25, 50, 1000, 500, "25 and above: value x a / b"},
        {30, 90, 900, 300, "value x 30 / 90"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScaleByLevelDifference(c.a, c.b, c.value), static_cast<uint32_t>(c.expected))
            << c.a << " vs " << c.b << ": " << c.why;
}

TEST_F(LevelDifference, ExtremeLevelsIndexNoFurtherThanTen) {
    // Differences that would pass 32 bits still pick entry 10 of a table.
    EXPECT_EQ(ScaleByLevelDifferenceRule(INT32_MAX, INT32_MIN, 256), 96);
    EXPECT_EQ(ScaleByLevelDifferenceRule(INT32_MIN, -1, 256), 576);
}

// ---- the level-99 step ------------------------------------------------------------------

TEST_F(KillExperience, TheMaxLevelAuraComesOnlyWithTheStepFrom98) {
    // The host's step answers 0xEB0 for every unit, so its answer can be checked in every case,
    // null included.
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffEB090, [](Unit*, int32_t) { return 0xEB0u; });
    Unit* wolf = world().AddMonster(7);
    world().SetBaseStat(wolf, 12, 98);
    struct Case {
        Unit* unit;
        int32_t level;
        bool granted;
    } cases[] = {{alice_, 97, false}, {alice_, 99, false}, {wolf, 98, false}, {alice_, 98, true}};
    for (const Case& c : cases) {
        PlayerData* data = PlayerDataOf(alice_);
        // The flags are reset in each case; a grant adds 0x4 to the earned flags and 0x2 to both
        // aura masks, e.g. 0x100 → 0x104 and 0x8 → 0xA.
        data->earnedFlags = 0x100;
        data->earnedAuras = 0x8;
        data->chosenAuras = 0x10;
        world().SetBaseStat(c.unit, 12, c.level);
        world().ClearCalls();
        EXPECT_EQ(GrantMaxLevelAura(c.unit, 55), 0xEB0u);
        EXPECT_EQ(world().Calls(acc::D2GAME_OffEB090).last(), (Words{ToWord(c.unit), 55})) << "the host always runs";
        EXPECT_EQ(data->earnedFlags, c.granted ? 0x104u : 0x100u) << c.level;
        EXPECT_EQ(data->earnedAuras, c.granted ? 0xAu : 0x8u) << c.level;
        EXPECT_EQ(data->chosenAuras, c.granted ? 0x12u : 0x10u) << c.level;
        // The aura state is refreshed: its display states are set anew.
        EXPECT_EQ(world().Calls(acc::D2COMMON_SetUnitState).calls().empty(), !c.granted) << c.level;
    }
    EXPECT_EQ(GrantMaxLevelAura(nullptr, 55), 0xEB0u);
}

}   // namespace
}   // namespace mrvn
