// What follows a hit, on the simulated world: the stun (its lengths, the
// unique monsters' resistance, renewal between players), the short stun of a
// player hit by a player, poison, the short state of a skill hit, the skills
// that charge states grant, and objects set off by players near them.
#include "morvane/binding/HostEdges.h"
#include "morvane/rules/CombatHitEffects.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/core/ids/TimedEventKinds.h"
#include "morvane/shared/GameHelpers.h"
#include "tests/morvane/binding/BindingTestSupport.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/SimMonsterOwner.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;

constexpr int32_t kFieldLevel = 2;
constexpr int32_t kTownAreaLevel = 157;
// Every expected end frame is kFrame plus a length, for example 1000 + 50 = 1050.
constexpr int32_t kFrame = 1000;
// Inside the town-area rectangle of level 157, and outside it.
constexpr int32_t kProtectedX = 20660, kProtectedY = 10300;
constexpr int32_t kOpenX = 20620, kOpenY = 10220;

class CombatHitEffectsTest : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        world().MakeSkillRecords(400);
        world().MakeMonsterClassRecords(1000);
        world().MakeItemStatCostRecords(512);
        world().AddLevel(kFieldLevel, 0);
        world().AddLevel(kTownAreaLevel, 4);
        world().game()->frame = kFrame;
        field_ = world().AddRoom(kFieldLevel, 1000, 1000, 200, 200);
        townArea_ = world().AddRoom(kTownAreaLevel, 20600, 10200, 200, 200);
        // Both ordinals answer from fields that each case sets, so one fixture can test the
        // refusal, the cap at 13 and the plain stun.
        MRVN_STAND_IN(world(), D2COMMON_Ord10064, [this](Unit*) { return ord10064_; });
        MRVN_STAND_IN(world(), D2COMMON_Ord11104, [this](Unit*) { return ord11104_; });
    }

    // The stunnable flag is stored on the class record, so it changes the flag for every monster
    // of that class.
    Unit* Monster(int32_t classId = 20, bool stunnable = true) {
        Unit* monster = world().AddMonster(classId);
        GetMonStatsRecord(classId)->stunnable = stunnable ? 1 : 0;
        world().Place(monster, field_, 1050, 1050);
        return monster;
    }
    Unit* Player(const char* name) {
        Unit* player = world().AddPlayer(name);
        world().Place(player, field_, 1060, 1060);
        return player;
    }
    void UseSkill(Unit* unit, int32_t skill) { world().SetActiveSkill(unit, world().GiveSkill(unit, skill, 1)); }
    Unit* PetOf(Unit* owner) {
        Unit* pet = Monster(21);
        // The pet is a class-21 monster, and the owner set here makes it count as the owner's
        // side.
        testing::SetMonsterOwner(pet, owner);
        return pet;
    }
    // The frame the unit's stun ends, or 0 without one.
    int32_t StunEnd(Unit* unit) {
        StatList* list = world().ListByState(unit, kStateStunned);
        return list != nullptr ? list->expiryFrame : 0;
    }
    // The frames of the unit's state-end events for the state.
    std::vector<int32_t> StateEnds(Unit* unit, int32_t state) {
        std::vector<int32_t> frames;
        // The loop walks the unit's singly linked timed events and keeps only the state-end events
        // for this state.
        for (TimedEvent* event = unit->timedEvents; event != nullptr; event = event->next)
            if (event->kind == kTimedEventStateEnd && event->parameter1 == state) frames.push_back(event->frame);
        return frames;
    }

    Room* field_ = nullptr;
    Room* townArea_ = nullptr;
    int32_t ord10064_ = 0, ord11104_ = 0;
};

// ---- stun ---------------------------------------------------------------------------------

TEST_F(CombatHitEffectsTest, StunLengths) {
    enum Who { kMonster, kPlayer, kPlayersPet };
    enum Where { kField, kTownAreaOpen, kTownAreaProtected };
    struct Case {
        const char* what;
        Who attacker, defender;
        Where defenderAt;
        int32_t skill, frames;
        int32_t ord10064, ord11104;
        bool stunnable;
        int32_t expected;   // 0: no stun
    };
    // Worked lengths: skill 273 gives 50, or 33 in a town-area level; other skills take the
    // frames, up to 250 (400 gives 250); Ord11104 caps them at 13 (40 gives 13); in a
    // player-against-player hit, skill 97 caps at 63 (100 gives 63).
    const Case cases[] = {
        {"skill 273 stuns for 50", kPlayer, kMonster, kField, 273, 7, 0, 0, true, 50},
        {"skill 273 against a monster in a town-area level: 33", kPlayer, kMonster, kTownAreaOpen, 273, 7, 0, 0, true,
         33},
        {"skill 273 against a player in a town-area level: 33", kMonster, kPlayer, kTownAreaOpen, 273, 0, 0, 0, true,
         33},
        {"another skill takes the frames", kPlayer, kMonster, kField, 10, 17, 0, 0, true, 17},
        {"no frames, no stun", kPlayer, kMonster, kField, 10, 0, 0, 0, true, 0},
        {"at most 250", kPlayer, kMonster, kField, 10, 400, 0, 0, true, 250},
        {"ordinal 11104 caps at 13", kPlayer, kMonster, kField, 10, 40, 0, 1, true, 13},
        {"ordinal 10064 refuses", kPlayer, kMonster, kField, 10, 40, 1, 0, true, 0},
        {"a class that cannot be stunned", kPlayer, kMonster, kField, 10, 40, 0, 0, false, 0},
        {"players: the defender in a protected area", kPlayer, kPlayer, kTownAreaProtected, 10, 40, 0, 0, true, 0},
        {"players: open ground in a town-area level", kPlayer, kPlayer, kTownAreaOpen, 10, 40, 0, 0, true, 40},
        {"players: skill 97 caps at 63", kPlayer, kPlayer, kField, 97, 100, 0, 0, true, 63},
        {"a player's pet with skill 97 is not capped", kPlayersPet, kPlayer, kField, 97, 100, 0, 0, true, 100},
        {"a monster's protected target is stunned", kMonster, kPlayer, kTownAreaProtected, 10, 40, 0, 0, true, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case makes fresh units, so no stun carries over between cases; the owner exists
        // only so the pet case has one.
        Unit* owner = Player("Owner");
        auto make = [&](Who who) {
            switch (who) {
                case kMonster: return Monster(30, c.stunnable);
                case kPlayer: return Player("P");
                case kPlayersPet: return PetOf(owner);
            }
            // This line gives the lambda a single Unit* return type; it is reached only for a
            // value outside the enum.
            return static_cast<Unit*>(nullptr);
        };
        Unit* attacker = make(c.attacker);
        Unit* defender = make(c.defender);
        // The defender otherwise stays in the field room where Monster or Player placed it.
        if (c.defenderAt == kTownAreaOpen) world().Place(defender, townArea_, kOpenX, kOpenY);
        if (c.defenderAt == kTownAreaProtected) world().Place(defender, townArea_, kProtectedX, kProtectedY);
        UseSkill(attacker, c.skill);
        ord10064_ = c.ord10064;
        ord11104_ = c.ord11104;

        // The rule is called directly here, without going through a host site.
        const uint32_t stunned = ::ApplyStunState(attacker, defender, c.frames);

        EXPECT_EQ(stunned, c.expected != 0 ? 1u : 0u);
        EXPECT_EQ(StunEnd(defender), c.expected != 0 ? kFrame + c.expected : 0);
        EXPECT_EQ(world().HasState(defender, kStateStunned), c.expected != 0);
        if (c.expected != 0) {
            EXPECT_EQ(StateEnds(defender, kStateStunned), (std::vector<int32_t>{kFrame + c.expected}));
            StatList* list = world().ListByState(defender, kStateStunned);
            EXPECT_EQ(list->ownerType, attacker->type);
            EXPECT_EQ(list->ownerId, attacker->unitId);
            // The last SetStatListCallback call takes the bound address of D2GAME_Off9F7A0 as its
            // second argument, checked for every case that stuns.
            EXPECT_EQ(world().Calls(acc::D2COMMON_SetStatListCallback).last()[1],
                      static_cast<uint32_t>(BoundAddress(acc::D2GAME_Off9F7A0)));
        }
    }
}

// A unique monster resists when the attacker's draw is below 90: the draws
// are those of the attacker's own sequence, taken once per stun.
TEST_F(CombatHitEffectsTest, UniqueMonstersResistNinetyOfAHundredRolls) {
    Unit* attacker = Player("Alice");
    UseSkill(attacker, 10);
    int stunned = 0, resisted = 0;
    for (uint32_t seed = 1; seed <= 100; ++seed) {
        // Each seed gives the attacker a different position in its own random sequence.
        attacker->seedLow = seed * 2654435761u;
        attacker->seedHigh = 666;
        // A copy of the attacker takes the same draw the rule will take, which predicts the
        // outcome without moving the attacker's own seed.
        Unit copy = *attacker;
        const bool resists = NextUnitRandom(&copy) % 100 < 90;
        Unit* unique = Monster(40);
        MonsterDataOf(unique)->flags |= kMonsterFlagUnique;
        ::ApplyStunState(attacker, unique, 20);
        EXPECT_EQ(StunEnd(unique) != 0, !resists) << "seed " << seed;
        // After the stun, the attacker's seed matches the copy's, which shows exactly one draw was
        // taken.
        EXPECT_EQ(attacker->seedLow, copy.seedLow) << "one draw per stun";
        (resists ? resisted : stunned) += 1;
    }
    // Over 70 resists and at least one stun, across 100 seeds, show that both outcomes occur.
    EXPECT_GT(resisted, 70);
    EXPECT_GT(stunned, 0);

    // A monster that is not unique takes no draw.
    const uint32_t seed = attacker->seedLow;
    ::ApplyStunState(attacker, Monster(41), 20);
    // The seed is unchanged after stunning a monster that is not unique.
    EXPECT_EQ(attacker->seedLow, seed);
}

TEST_F(CombatHitEffectsTest, RunningStunIsRenewedExceptBetweenPlayers) {
    struct Case {
        const char* what;
        bool attackerIsPlayersPet, attackerIsPlayer, defenderIsPlayer;
        bool renewed;
    };
    const Case cases[] = {
        {"monster against a player", false, false, true, true},
        {"player against a monster", false, true, false, true},
        {"player against a player", false, true, true, false},
        {"a player's pet against a player", true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Unit* owner = Player("Owner");
        Unit* attacker = c.attackerIsPlayersPet ? PetOf(owner) : c.attackerIsPlayer ? Player("A") : Monster();
        Unit* defender = c.defenderIsPlayer ? Player("D") : Monster();
        UseSkill(attacker, 10);
        world().game()->frame = kFrame;
        // The first stun, by a monster for 10 frames, ends at kFrame + 10.
        ASSERT_EQ(::ApplyStunState(Monster(), defender, 10), 1u);
        StatList* first = world().ListByState(defender, kStateStunned);

        world().game()->frame = kFrame + 5;
        // At kFrame + 5, a 30-frame stun would end at kFrame + 35; renewal moves the end there.
        EXPECT_EQ(::ApplyStunState(attacker, defender, 30), 1u);

        // Renewed or not, the defender keeps the first stun's list, and no second list is made.
        EXPECT_EQ(world().ListByState(defender, kStateStunned), first) << "one list";
        EXPECT_EQ(StunEnd(defender), c.renewed ? kFrame + 35 : kFrame + 10);
        // The state-end event follows the list's end frame, so exactly one remains.
        EXPECT_EQ(StateEnds(defender, kStateStunned), (std::vector<int32_t>{c.renewed ? kFrame + 35 : kFrame + 10}));
    }
}

TEST_F(CombatHitEffectsTest, PlayersStunShortenedByAPlayersSide) {
    auto& fallback =
        MRVN_STAND_IN(world(), D2GAME_Off78550,
                      [](GameInstance*, Unit*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { return 77; });
    struct Case {
        const char* what;
        bool attackerPlayer, defenderPlayer;
        int32_t left;       // frames left of the stun
        int32_t expected;   // frames left after the hit; -1: freed
    };
    // A player's hit on a player moves the end two frames earlier (10 becomes 8, 3 becomes 1), and
    // with two or fewer frames left the stun is removed.
    const Case cases[] = {
        {"two frames earlier", true, true, 10, 8},
        {"three left: one is left", true, true, 3, 1},
        {"two left: freed", true, true, 2, -1},
        {"already past: freed", true, true, -4, -1},
        {"a monster's hit leaves it", false, true, 10, 10},
        {"a monster defender keeps it", true, false, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Unit* attacker = c.attackerPlayer ? Player("A") : Monster();
        Unit* defender = c.defenderPlayer ? Player("D") : Monster();
        StatList* stun = world().NewStatList(2, kStateStunned, kFrame + c.left, attacker->type, attacker->unitId);
        world().Attach(defender, stun);
        world().SetState(defender, kStateStunned, true);

        // Whatever happens to the stun, D2GAME_Off78550 runs with the game, the defender and the
        // five values, and its answer 77 is returned.
        const uint32_t result = ::ShortenStunOnHit(attacker, world().game(), defender, 1, 2, 3, 4, 5);

        EXPECT_EQ(result, 77u);
        EXPECT_EQ(fallback.last(), (std::vector<uint32_t>{ToWord(world().game()), ToWord(defender), 1, 2, 3, 4, 5}));
        if (c.expected < 0) {
            EXPECT_EQ(world().ListByState(defender, kStateStunned), nullptr);
        } else {
            ASSERT_EQ(world().ListByState(defender, kStateStunned), stun);
            EXPECT_EQ(stun->expiryFrame, kFrame + c.expected);
        }
        // The event is checked only where the end changed and the list is kept.
        if (c.expected >= 0 && c.expected != c.left) {
            EXPECT_EQ(StateEnds(defender, kStateStunned), (std::vector<int32_t>{kFrame + c.expected}));
        }
    }
    // Missing units still reach the host's routine.
    EXPECT_EQ(::ShortenStunOnHit(nullptr, nullptr, nullptr, 9, 8, 7, 6, 5), 77u);
    EXPECT_EQ(fallback.last(), (std::vector<uint32_t>{0, 0, 9, 8, 7, 6, 5}));
}

// A shortening that fails (here the host's state look-up throws, as an own
// allocation could) is skipped: the host's routine still runs with the
// host's values, its answer goes back, and the step is logged by name once.
TEST_F(CombatHitEffectsTest, AFailingStunShorteningStillRunsTheHostsRoutine) {
    auto& host =
        MRVN_STAND_IN(world(), D2GAME_Off78550,
                      [](GameInstance*, Unit*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { return 77; });
    Unit* attacker = Player("A");
    Unit* defender = Player("D");
    // The state look-up throws on every call, so the shortening fails on both calls.
    MRVN_STAND_IN(world(), D2COMMON_GetStatListByState,
                  [](Unit*, int32_t) -> StatList* { throw std::runtime_error("the routine failed"); });
    test::LogCapture capture;
    for (int call = 1; call <= 2; ++call) {
        SCOPED_TRACE(call);
        host.clear();
        // The edge entry takes machine words, as a site would pass them, and catches the failure
        // of the step.
        EXPECT_EQ(
            ::MrvnEdge_ShortenStunOnHit(ToWord(attacker), ToWord(world().game()), ToWord(defender), 1, 2, 3, 4, 5),
            77u);
        EXPECT_EQ(host.last(), (std::vector<uint32_t>{ToWord(world().game()), ToWord(defender), 1, 2, 3, 4, 5}));
    }
    // Both calls fail, yet the log holds one line, which shows later failures are not logged.
    EXPECT_EQ(capture.Text(),
              "error|ShortenStunOnHit: the shortened stun: the step failed; the hook goes on without it (later "
              "failures are not logged)\n");
}

// ---- poison -------------------------------------------------------------------------------

TEST_F(CombatHitEffectsTest, PoisonStartsRenewsAndIgnoresAWeakerOne) {
    Unit* alice = Player("Alice");
    Unit* wolf = Monster();
    world().AddTimedEvent(wolf, 3);
    // The wolf starts with two kind-3 timed events; after the poison, one remains.
    world().AddTimedEvent(wolf, 3);

    // The arguments are attacker, defender, amount and frames: 40 for 100 frames ends at kFrame +
    // 100 with stat 74 at -40.
    ASSERT_EQ(MrvnEdge_ApplyPoisonState(alice, wolf, 40, 100), 1u);
    StatList* poison = world().ListByState(wolf, kStatePoisoned);
    ASSERT_NE(poison, nullptr);
    EXPECT_EQ(poison->expiryFrame, kFrame + 100);
    EXPECT_EQ(world().ListStat(poison, 74), -40);
    EXPECT_TRUE(world().HasState(wolf, kStatePoisoned));
    EXPECT_EQ(StateEnds(wolf, kStatePoisoned), (std::vector<int32_t>{kFrame + 100}));
    EXPECT_EQ(world().CountTimedEvents(wolf, 3), 1) << "the monster's kind-3 events start again";

    // A weaker poison later leaves the end and the strength unchanged.
    world().game()->frame = kFrame + 50;
    // Amount 30 is below the running 40, so the poison is refused, answers 0 and changes nothing.
    EXPECT_EQ(MrvnEdge_ApplyPoisonState(alice, wolf, 30, 100), 0u);
    EXPECT_EQ(poison->expiryFrame, kFrame + 100);
    EXPECT_EQ(world().ListStat(poison, 74), -40);
    EXPECT_EQ(StateEnds(wolf, kStatePoisoned), (std::vector<int32_t>{kFrame + 100}));

    // As strong or stronger: the new end and strength, in the same list.
    EXPECT_EQ(MrvnEdge_ApplyPoisonState(alice, wolf, 40, 20), 1u);
    EXPECT_EQ(world().ListByState(wolf, kStatePoisoned), poison);
    EXPECT_EQ(poison->expiryFrame, kFrame + 70);
    EXPECT_EQ(StateEnds(wolf, kStatePoisoned), (std::vector<int32_t>{kFrame + 70}));
    EXPECT_EQ(MrvnEdge_ApplyPoisonState(alice, wolf, 90, 20), 1u);
    // Amount 90 becomes the list's strength, stored negated.
    EXPECT_EQ(world().ListStat(poison, 74), -90);
}

TEST_F(CombatHitEffectsTest, PoisonListsPerPlayerSideAndOneForMonsters) {
    Unit* alice = Player("Alice");
    Unit* bob = Player("Bob");
    Unit* wolf = Monster();
    ASSERT_EQ(MrvnEdge_ApplyPoisonState(alice, wolf, 40, 100), 1u);
    StatList* alices = world().ListByState(wolf, kStatePoisoned);
    // Bob's weaker poison is his own list, not a weaker one than Alice's.
    EXPECT_EQ(MrvnEdge_ApplyPoisonState(bob, wolf, 10, 30), 1u);
    EXPECT_EQ(world().ListStat(alices, 74), -40);
    int lists = 0;
    // The loop counts poison lists in the wolf's attached chain: one per player.
    for (StatList* list = world().MainList(wolf)->attachedChainA; list != nullptr; list = list->next)
        lists += list->stateId == kStatePoisoned;
    EXPECT_EQ(lists, 2);

    // A monster attacker finds any poison on the defender.
    Unit* spider = Monster(22);
    EXPECT_EQ(MrvnEdge_ApplyPoisonState(spider, alice, 10, 30), 1u);
    // For a monster attacker, the spider's list counts, so 5 is refused against the spider's 10.
    EXPECT_EQ(MrvnEdge_ApplyPoisonState(Monster(23), alice, 5, 30), 0u) << "weaker than the spider's";

    // Nothing without both units, or with neither amount nor frames positive.
    EXPECT_EQ(MrvnEdge_ApplyPoisonState(alice, nullptr, 40, 100), 0u);
    EXPECT_EQ(MrvnEdge_ApplyPoisonState(nullptr, wolf, 40, 100), 0u);
    // Amount 0 with frames 0 is refused, and Bob gets no poison list.
    EXPECT_EQ(MrvnEdge_ApplyPoisonState(alice, bob, 0, 0), 0u);
    EXPECT_EQ(world().ListByState(bob, kStatePoisoned), nullptr);
}

// ---- the short state of a skill hit -------------------------------------------------------

TEST_F(CombatHitEffectsTest, SkillHitGrantsItsStateOnce) {
    Unit* alice = Player("Alice");
    Unit* wolf = Monster();
    UnitSkill* skill = world().GiveSkill(alice, 30, 1);
    world().SetActiveSkill(alice, skill);
    D2COMMON_SetSkillTargetX(skill, 1010);
    int32_t nextReady = 1025;
    // Ord10631 reports the skill's next-ready frame, and Ord11031 stores a new one, which lets the
    // test see any raise.
    MRVN_STAND_IN(world(), D2COMMON_Ord10631, [&](UnitSkill*) { return nextReady; });
    auto& setReady = MRVN_STAND_IN(world(), D2COMMON_Ord11031, [&](UnitSkill*, int32_t frame) { nextReady = frame; });

    MrvnEdge_GrantSkillHitGrantStateOnSkillHit(world().game(), alice, wolf);

    StatList* list = world().ListByState(alice, kStateSkillHitGrant);
    ASSERT_NE(list, nullptr);
    // The grant list is made with flag bit 0x4 set.
    EXPECT_EQ(list->flags & 0x4u, 0x4u);
    EXPECT_EQ(list->expiryFrame, kFrame + 3);
    // Stat 478 is the next-ready frame minus the stored target, times 20: (1025 - 1010) * 20 =
    // 300.
    EXPECT_EQ(world().ListStat(list, 478), 15 * 20);
    EXPECT_TRUE(world().HasState(alice, kStateSkillHitGrant));
    EXPECT_EQ(world().DamageStepNames(), (std::vector<std::string>{"ApplySkillHit"}));
    EXPECT_EQ(world().damageSteps().at(0).args,
              (std::vector<uint32_t>{ToWord(world().game()), ToWord(alice), ToWord(wolf)}));
    // 1025 is not below the target 1010, so the ready frame is left as it is.
    EXPECT_TRUE(setReady.calls().empty());

    // While the state lasts no second list; the host's hit still runs.
    MrvnEdge_GrantSkillHitGrantStateOnSkillHit(world().game(), alice, wolf);
    EXPECT_EQ(world().ListByState(alice, kStateSkillHitGrant), list);
    EXPECT_EQ(world().damageSteps().size(), 2u);

    // A next-ready frame below the stored target is raised to it: 0.
    Unit* bob = Player("Bob");
    UnitSkill* bobs = world().GiveSkill(bob, 30, 1);
    world().SetActiveSkill(bob, bobs);
    D2COMMON_SetSkillTargetX(bobs, 1100);
    MrvnEdge_GrantSkillHitGrantStateOnSkillHit(world().game(), bob, wolf);
    // 1025 is below Bob's target 1100, so the ready frame is raised to 1100, and (1100 - 1100) *
    // 20 gives 0.
    EXPECT_EQ(setReady.last(), (std::vector<uint32_t>{ToWord(bobs), 1100}));
    EXPECT_EQ(world().ListStat(world().ListByState(bob, kStateSkillHitGrant), 478), 0);
}

TEST_F(CombatHitEffectsTest, SkillTargetSetsBothStoredValues) {
    Unit* alice = Player("Alice");
    UnitSkill* skill = world().GiveSkill(alice, 30, 1);
    auto& ready = MRVN_STAND_IN(world(), D2COMMON_Ord11031, [](UnitSkill*, int32_t) {});
    // The hook stores the value as the target and also passes it on to Ord11031.
    MrvnEdge_SetSkillTargetBothHook(skill, 1234);
    EXPECT_EQ(D2COMMON_GetSkillTargetX(skill), 1234);
    EXPECT_EQ(ready.last(), (std::vector<uint32_t>{ToWord(skill), 1234}));
}

// ---- skills that charge states grant -------------------------------------------------------

namespace {
std::vector<std::vector<int32_t>> gDoCalls;   // game, unit, skill, level, charge stat at the call
// The do function reads the charge stat from this list at the time of the call, so each record
// shows the charge it was called with.
StatList* gDoList = nullptr;
// The signature matches an entry of the host's skill do-function table, and it answers 1.
int32_t MRVN_FASTCALL RecordDo(GameInstance* game, Unit* unit, int32_t skill, int32_t level) {
    gDoCalls.push_back({static_cast<int32_t>(ToWord(game)), static_cast<int32_t>(ToWord(unit)), skill, level,
                        D2COMMON_GetStatListStat(gDoList, 200, 0)});
    return 1;
}
}   // namespace

TEST_F(CombatHitEffectsTest, ChargeStatesRunTheirSkillsDoFunctions) {
    constexpr int32_t kChargeState = 150, kSkill = 60, kChargeStat = 200;
    // The tables keep a pointer to this array, so it is static and outlives the calls.
    static int16_t states[] = {149, kChargeState};
    world().tables()->chargeStates = states;
    world().tables()->chargeStateCount = 2;
    SkillRecord* record = GetSkillRecord(kSkill);
    // The first aura stat names the stat that holds the charges.
    record->auraStats[0] = kChargeStat;
    record->progressFunctions[0] = 12;
    record->progressFunctions[1] = 13;
    record->progressFunctions[2] = 250;   // out of the table: left out
    // The host's do-function table is written directly; entries 12 and 13 are cleared at the end
    // of the test, so no later test calls RecordDo.
    auto* table = const_cast<SkillDoFunction**>(&MRVN_HOST_VARIABLE(D2GAME_SkillDoFunctionTable));
    table[12] = &RecordDo;
    table[13] = &RecordDo;

    Unit* alice = Player("Alice");
    Unit* source = Player("Source");
    world().GiveSkill(alice, kSkill, 4);
    StatList* list = world().NewStatList(0, kChargeState);
    // On the charge list, stat 350 names the skill, stat 351 gives level 2, and the charge stat
    // gives 7.
    world().SetListStat(list, 350, kSkill);
    world().SetListStat(list, 351, 2);
    world().SetListStat(list, kChargeStat, 7);   // more than three charges count as three
    world().Attach(alice, list);
    world().SetState(alice, kChargeState, true);
    gDoList = list;
    gDoCalls.clear();
    alice->seedLow = 1111;
    alice->seedHigh = 2222;
    // The draw moves the seed and answers 4242, a value that shows up in the follow-up's
    // arguments.
    MRVN_STAND_IN(world(), D2GAME_SeedRandomNext, [](uint32_t* seed) {
        seed[0] = 5;
        return 4242u;
    });
    auto& followUp = MRVN_STAND_IN_BRIDGED(
        world(), D2GAME_Off7A190, [](Unit*, Unit*, int32_t, int32_t, uint32_t, int32_t, int32_t) { return 0; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10993, [](Unit*) { return 31; });

    // With the last argument false, the charge state is kept and the call answers 0.
    EXPECT_EQ(RefreshStateGrantedSkills(world().game(), alice, source, 0, 0, false), 0);

    const int32_t g = static_cast<int32_t>(ToWord(world().game())), u = static_cast<int32_t>(ToWord(alice));
    // One call per in-table do function (12 and 13), with the charge stat set to 1 and then 2;
    // entry 250 is skipped.
    EXPECT_EQ(gDoCalls, (std::vector<std::vector<int32_t>>{{g, u, kSkill, 4, 1}, {g, u, kSkill, 4, 2}}))
        << "the unit's own level 4 is above the list's 2; each call after its charge is set";
    // The draw leaves no change on Alice's own seed.
    EXPECT_EQ(alice->seedLow, 1111u);
    EXPECT_EQ(alice->seedHigh, 2222u);
    // The follow-up gets the source, Alice, the skill, level 4, the draw 4242, 0, and 3, the
    // charges capped from 7.
    EXPECT_EQ(followUp.last(), (std::vector<uint32_t>{ToWord(source), ToWord(alice), kSkill, 4, 4242, 0, 3}));
    EXPECT_EQ(world().ListByState(alice, kChargeState), list);

    // Released: the list goes and the host's ordinal answers.
    EXPECT_EQ(RefreshStateGrantedSkills(world().game(), alice, source, 0, 0, true), 31);
    EXPECT_EQ(world().ListByState(alice, kChargeState), nullptr);

    // A charge stat the stat table does not hold: nothing runs.
    StatList* other = world().NewStatList(0, kChargeState);
    world().SetListStat(other, 350, kSkill);
    world().Attach(alice, other);
    // Stat 700 is beyond the 512 ItemStatCost records made in SetUp.
    record->auraStats[0] = 700;
    gDoCalls.clear();
    RefreshStateGrantedSkills(world().game(), alice, source, 0, 0, false);
    EXPECT_TRUE(gDoCalls.empty());
    // Clearing the entries keeps RecordDo out of later tests that use the same table.
    table[12] = nullptr;
    table[13] = nullptr;
}

// ---- objects set off by players ------------------------------------------------------------

TEST_F(CombatHitEffectsTest, ObjectsTriggeredByLivingPlayersInRange) {
    constexpr int32_t kClass = 30;
    ObjectClassRecord* record = world().AddObjectRecord(kClass, u"Trap");
    // Range 4 with a reach of range + 1: Near at 5 sets it off, while Far at 6 does not.
    record->triggerRange = 4;
    record->triggerKind = 2;
    Unit* object = world().AddObject(kClass);
    world().Place(object, field_, 1100, 1100);
    Unit* near = Player("Near");
    world().Place(near, field_, 1105, 1100);   // 5: within range + 1
    Unit* far = Player("Far");
    world().Place(far, field_, 1106, 1100);
    Unit* dead = Player("Dead");
    world().Place(dead, field_, 1101, 1100);
    // The dead player is closest, yet it is left out because of its mode; the wolf is left out as
    // a monster.
    dead->mode = kPlayerModeDead;
    Unit* wolf = Monster();
    world().Place(wolf, field_, 1101, 1101);
    auto& host = MRVN_STAND_IN(world(), D2GAME_OffF42D0, [](uint32_t, Unit*, Unit*, int32_t) { return 9; });

    // The call answers 1 because a player set the object off; the host's routine ran only for
    // Near.
    EXPECT_EQ(::TriggerObjectForNearbyPlayers(object, 0xAB), 1u);
    EXPECT_EQ(host.calls(), (std::vector<std::vector<uint32_t>>{{0xAB, ToWord(object), ToWord(near), 1}}));

    // The trigger rule: the host's for kinds above 1, else 1; 0 for a non-object.
    EXPECT_EQ(MrvnEdge_ObjectTriggerRule(1, object, near, 0), 9);
    record->triggerKind = 1;
    EXPECT_EQ(MrvnEdge_ObjectTriggerRule(1, object, near, 0), 1);
    EXPECT_EQ(MrvnEdge_ObjectTriggerRule(1, wolf, near, 0), 0);
    EXPECT_EQ(MrvnEdge_ObjectTriggerRule(1, nullptr, near, 0), 0);
    // Two host calls: the one from the trigger above and the one for kind 2; kind 1 and the
    // non-objects did not call the host.
    EXPECT_EQ(host.calls().size(), 2u);
    // An object outside any room sets nothing off.
    EXPECT_EQ(::TriggerObjectForNearbyPlayers(world().AddObject(kClass), 0), 0u);
}

TEST_F(CombatHitEffectsTest, StunAndPoisonAllocateNothing) {
    Unit* alice = Player("Alice");
    UseSkill(alice, 10);
    const auto hit = [&](Unit* defender) {
        ::ApplyStunState(alice, defender, 20);
        ::ApplyStunState(alice, defender, 30);
        MrvnEdge_ApplyPoisonState(alice, defender, 10, 20);
        MrvnEdge_ApplyPoisonState(alice, defender, 12, 20);
    };
    // The first hit binds the thunks, so those allocations fall outside the measured scope.
    hit(Monster());   // thunks bind on their first call
    Unit* bat = Monster(25);
    // Recorded calls are emptied before the scope opens.
    world().ClearCalls();
    {
        testing::AllocationScope scope;
        hit(bat);
        EXPECT_EQ(scope.count(), 0u);
    }
    // Player against monster renews: the 30-frame stun replaces the 20-frame one, so it ends at
    // kFrame + 30.
    EXPECT_EQ(StunEnd(bat), kFrame + 30);
    // 12 is at least 10, so the second poison's strength replaces the first: -12.
    EXPECT_EQ(world().ListStat(world().ListByState(bat, kStatePoisoned), 74), -12);
}

}   // namespace
}   // namespace mrvn
