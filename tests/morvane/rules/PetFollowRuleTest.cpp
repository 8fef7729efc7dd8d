// The pet rule through both of its hooks: the leash with and without an
// enemy, following, being brought back, staying, wandering; the exits of the
// target rule's first step and the attack rule's refusals; FollowOwner's goal,
// movement record and fallbacks; the wander's ten tries.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "morvane/binding/HostWord.h"
#include "morvane/rules/PetCommandHooks.h"
#include "tests/morvane/rules/MonsterAiTestSupport.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/SimMonsterOwner.h"

namespace mrvn {
namespace {

using testing::ToWord;
using OrderLines = std::vector<std::string>;

// Drives the pet rule through its two entry points, MonsterTargetRuleHook (context, pet, game) and
// MonsterAttackRuleHook (eight raw words), and checks what each returns and which orders the pet
// is given. The fixture places an owner and a pet in one room and answers the host functions the
// rule consults from its own fields, so a case sets canFollow, ownerDead, ownerMoving or
// pathTarget and then reads the result. Distances in the case tables are squared: a pet at (17, 1)
// from its owner is at 289 + 1 = 290. Every case resets the pet's place, its seed and the recorded
// calls before it runs, because the units are shared across cases.
constexpr int32_t kOwnerX = 5100, kOwnerY = 5100;
constexpr uint32_t kHostAnswer = 77;

std::string At(int32_t x, int32_t y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

class PetRuleTest : public testing::MonsterAiTest {
public:
    // Gives the pet a mobility of 1 and a movement record and ties it to the owner. It then routes
    // five host functions to lambdas that read the fixture's fields at call time, so a test
    // changes an answer by assigning a field. hostRule keeps the calls made to the host rule that
    // the target hook hands over to, which always answers kHostAnswer.
    void SetUp() override {
        MonsterAiTest::SetUp();
        owner = world().AddPlayer("Owner");
        world().Place(owner, room_, kOwnerX, kOwnerY);
        pet = Monster(300, kOwnerX + 10, kOwnerY + 10);
        Record(pet)->mobility = 1;
        testing::SetMonsterOwner(pet, owner);
        MonsterDataOf(pet)->movement = world().Allocate<MonsterMovement>(0x30);
        context = Context(pet);
        ZeroDraws();

        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off1560, [this](int32_t, int32_t) { return canFollow; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_IsUnitDead, [this](Unit*) { return ownerDead; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10143, [this](Unit*) { return ownerMoving; });
        MRVN_STAND_IN(world(), D2COMMON_GetPathTargetUnit, [this](Path*) { return pathTarget; });
        hostRule = &MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off9CB30,
                                          [](MonsterAiContext*, Unit*, GameInstance*) { return kHostAnswer; });
    }

    // Every draw of the pet's sequence is 0: the one-in-12 wander is taken and
    // each offset drawn is the lowest.
    void ZeroDraws() { pet->seedLow = pet->seedHigh = 0; }
    // Moves only the pet's path coordinates. kOwnerX + dx is cut to 16 bits, which holds the small
    // offsets used here.
    void PlacePet(int32_t dx, int32_t dy) {
        pet->path->x = static_cast<uint16_t>(kOwnerX + dx);
        pet->path->y = static_cast<uint16_t>(kOwnerY + dy);
    }
    // Creates a monster or a player at (x, y) and then overwrites its mode and type, so the object
    // case is a monster unit that carries the object type.
    Unit* Enemy(int32_t x, int32_t y, int32_t type = kUnitMonster, int32_t mode = 1) {
        Unit* enemy = type == kUnitPlayer ? world().AddPlayer("Enemy") : world().AddMonster(400);
        world().Place(enemy, room_, x, y);
        enemy->mode = mode;
        enemy->type = type;
        return enemy;
    }

    // The context's target is set on every call, so a case with no enemy also clears an enemy left
    // by the previous case.
    uint32_t RunTarget(Unit* enemy = nullptr) {
        context->target = enemy;
        return MonsterTargetRuleHook(context, pet, world().game());
    }
    // The attack site's values as the provisional mapping reads them: game s1,
    // owner s3, enemy s4, context s6, pet esi; the others carry markers.
    uint32_t RunAttack(Unit* enemy = nullptr) {
        return MonsterAttackRuleHook(ToWord(world().game()), 0x5252, ToWord(owner), ToWord(enemy), 0x5555,
                                     ToWord(context), ToWord(pet), 0x4704);
    }

    std::string Who(const Unit* u) const { return testing::World::Who(u); }
    // A follow order as the world records it: the mode, the goal, the owner as the unit followed,
    // then 1 and 4. FollowTo(0, 0) has the goal (0, 0) and moves to the owner.
    std::string FollowTo(int32_t x, int32_t y, int32_t mode = 2) {
        return "MoveTo " + std::to_string(mode) + " " + At(x, y) + " " + Who(owner) + " 1 4";
    }
    // An order to move to the owner itself: kind 5 is the stay beside the owner and kind 3 is
    // being brought back.
    std::string ToOwner(int32_t kind, const char* rest) {
        return "MoveToUnit " + Who(owner) + " " + std::to_string(kind) + " " + rest;
    }
    // A wander order: mode 2 to a point, with no unit to follow.
    std::string WanderTo(int32_t x, int32_t y) { return "MoveTo 2 " + At(x, y) + " none 1 0"; }

    Unit* owner = nullptr;
    Unit* pet = nullptr;
    Unit* pathTarget = nullptr;
    MonsterAiContext* context = nullptr;
    int32_t canFollow = 1;
    int32_t ownerDead = 0;
    int32_t ownerMoving = 0;
    testing::StandIn* hostRule = nullptr;
};

using Runner = uint32_t (PetRuleTest::*)(Unit*);

// Each case runs through both hooks with the same placement, so the two must agree on the leash,
// the enemy distance and the wander. With every draw 0, an idle pet wanders to its own position
// minus 5 on each axis, so (5110, 5110) goes to (5105, 5105). A fight answers 0 and gives no
// order.
TEST_F(PetRuleTest, LeashFollowReturnStayAndWanderThroughBothHooks) {
    struct Case {
        const char* what;
        int32_t dx, dy;   // the pet from its owner
        bool enemy;       // an enemy beside the pet
        uint32_t result;
        std::function<OrderLines()> orders;
    };
    const Case cases[] = {
        {"beside the owner (5 < 6): stays", 2, 1, false, 1, [this]() { return OrderLines{ToOwner(5, "0 2 5")}; }},
        {"idle at 200: wanders to the first point drawn", 10, 10, false, 1,
         []() { return OrderLines{"MoveTo 2 (5105, 5105) none 1 0"}; }},
        {"at the leash (289): still wanders", 17, 0, false, 1,
         []() { return OrderLines{"MoveTo 2 (5112, 5095) none 1 0"}; }},
        {"just past the leash (290): follows", 17, 1, false, 1, [this]() { return OrderLines{FollowTo(0, 0)}; }},
        {"d 2297 < 2304: follows", 44, 19, false, 1, [this]() { return OrderLines{FollowTo(0, 0)}; }},
        {"d 2304: brought back", 48, 0, false, 1, [this]() { return OrderLines{ToOwner(3, "0 0 0")}; }},
        {"with an enemy at 5: fights", 2, 1, true, 0, []() { return OrderLines{}; }},
        {"with an enemy at 290: fights", 17, 1, true, 0, []() { return OrderLines{}; }},
        {"with an enemy at 778 < 780.3: fights", 27, 7, true, 0, []() { return OrderLines{}; }},
        {"with an enemy at 784: follows", 28, 0, true, 1, [this]() { return OrderLines{FollowTo(0, 0)}; }},
        {"with an enemy at 2304: brought back", 48, 0, true, 1, [this]() { return OrderLines{ToOwner(3, "0 0 0")}; }},
    };
    for (Runner run : {&PetRuleTest::RunTarget, &PetRuleTest::RunAttack}) {
        const char* hook = run == &PetRuleTest::RunTarget ? "target rule" : "attack rule";
        for (const Case& c : cases) {
            PlacePet(c.dx, c.dy);
            ZeroDraws();
            world().ClearCalls();
            // The enemy stands 3 to the pet's side, always close to the pet (9), so only the pet's
            // distance to its owner decides the case.
            Unit* enemy = c.enemy ? Enemy(kOwnerX + c.dx + 3, kOwnerY + c.dy) : nullptr;
            EXPECT_EQ((this->*run)(enemy), c.result) << hook << ": " << c.what;
            EXPECT_EQ(Orders(pet), c.orders()) << hook << ": " << c.what;
        }
    }
    // Every exit in this table is taken by the pet rule itself; none reaches the host rule.
    EXPECT_TRUE(hostRule->calls().empty());
}

TEST_F(PetRuleTest, AMovingOwnerLengthensTheLeashToItsPathTarget) {
    // The pet is beside its owner (d 5); the owner's path target is 28 further
    // on, so g = 26^2 + 1 = 677 > 289: the pet follows to the target plus the
    // lowest offsets drawn (-3, -3).
    owner->path->targetX = kOwnerX + 28;
    owner->path->targetY = kOwnerY;
    struct Case {
        const char* what;
        int32_t hostMoving;     // D2Common ordinal 10143
        bool sequence;          // owner +0x30 set
        int32_t sequenceMode;   // owner +0x40
        bool targetSet;
        bool follows;
    };
    const Case cases[] = {
        {"the host says it moves", 1, false, 0, true, true},
        {"a walk sequence (7)", 0, true, 7, true, true},
        {"a run sequence (13)", 0, true, 13, true, true},
        {"another sequence (5)", 0, true, 5, true, false},
        {"mode 13 without a sequence", 0, false, 13, true, false},
        {"moving, no path target", 1, false, 0, false, false},
    };
    // Any non-null pointer counts as a sequence. Only modes 7 and 13 with one set make the owner
    // count as moving, so mode 13 alone does not.
    int32_t sequence = 0;
    for (Runner run : {&PetRuleTest::RunTarget, &PetRuleTest::RunAttack})
        for (const Case& c : cases) {
            PlacePet(2, 1);
            ZeroDraws();
            world().ClearCalls();
            ownerMoving = c.hostMoving;
            owner->sequence = c.sequence ? &sequence : nullptr;
            owner->sequenceMode = c.sequenceMode;
            // A path target of (0, 0) counts as none, so even a moving owner leaves the pet
            // staying.
            owner->path->targetX = static_cast<int16_t>(c.targetSet ? kOwnerX + 28 : 0);
            owner->path->targetY = static_cast<int16_t>(c.targetSet ? kOwnerY : 0);
            EXPECT_EQ((this->*run)(nullptr), 1u) << c.what;
            EXPECT_EQ(Orders(pet),
                      c.follows ? OrderLines{FollowTo(kOwnerX + 25, kOwnerY - 3)} : OrderLines{ToOwner(5, "0 2 5")})
                << c.what;
        }
}

TEST_F(PetRuleTest, ThePathTargetIsTheEnemyOnlyWhenItIsALiveFoeNearThePet) {
    // The pet at 400 from its owner: with an enemy it stays (leash 780.3),
    // without one it follows.
    struct Case {
        const char* what;
        int32_t dx, dy;   // the path target from the pet
        int32_t type, mode;
        bool isOwner;
        bool enemy;
    };
    const Case cases[] = {
        {"a monster at 778", 27, 7, kUnitMonster, 1, false, true},
        {"a player at 778", 27, 7, kUnitPlayer, 3, false, true},
        {"a monster at 784", 28, 0, kUnitMonster, 1, false, false},
        {"a dead monster (mode 12)", 3, 0, kUnitMonster, 12, false, false},
        {"an idle monster (mode 0)", 3, 0, kUnitMonster, 0, false, false},
        {"an object", 3, 0, kUnitObject, 1, false, false},
        {"the owner", 0, 0, kUnitPlayer, 1, true, false},
    };
    for (Runner run : {&PetRuleTest::RunTarget, &PetRuleTest::RunAttack})
        for (const Case& c : cases) {
            // At (20, 0) the pet is at 400: past the leash of 289 when alone, inside 780.3 when
            // there is an enemy.
            PlacePet(20, 0);
            world().ClearCalls();
            // The enemy's distance is measured from the pet (27² + 7² = 778), not from the owner.
            // Only a monster or a player counts as an enemy. Modes 0 and 12 are refused, and so is
            // the owner itself.
            pathTarget = c.isOwner ? owner : Enemy(kOwnerX + 20 + c.dx, kOwnerY + c.dy, c.type, c.mode);
            EXPECT_EQ((this->*run)(nullptr), c.enemy ? 0u : 1u) << c.what;
            EXPECT_EQ(Orders(pet), c.enemy ? OrderLines{} : OrderLines{FollowTo(0, 0)}) << c.what;
        }
    // With no path target there is no enemy, and the pet at 400 follows.
    pathTarget = nullptr;
    EXPECT_EQ(RunAttack(), 1u) << "no path target: follows";
}

TEST_F(PetRuleTest, TheTargetRuleFirstStepEndsOrHandsOver) {
    struct Case {
        const char* what;
        std::function<void()> set;
        std::function<uint32_t()> run;
        bool host;
        uint32_t result;
    };
    auto hook = [this]() { return RunTarget(); };
    // A null context, game or pet ends the rule with 0 and never calls the host. A missing control
    // record, a monster owner, an unknown owner id or record word 102 hands over to the host rule,
    // and its answer is returned. The remaining refusals answer 0 on their own.
    const Case cases[] = {
        {"no context", []() {}, [this]() { return MonsterTargetRuleHook(nullptr, pet, world().game()); }, false, 0},
        {"no game", []() {}, [this]() { return MonsterTargetRuleHook(context, pet, nullptr); }, false, 0},
        {"no control record", [this]() { context->control = nullptr; }, hook, true, kHostAnswer},
        {"owned by a monster (+0x30 = 1)", [this]() { context->control->ownerType = kUnitMonster; }, hook, true,
         kHostAnswer},
        {"owner not found", [this]() { context->control->ownerId = 999; }, hook, true, kHostAnswer},
        {"no pet", []() {}, [this]() { return MonsterTargetRuleHook(context, nullptr, world().game()); }, false, 0},
        {"the host's class test refuses", [this]() { canFollow = 0; }, hook, false, 0},
        {"the owner is dead", [this]() { ownerDead = 1; }, hook, false, 0},
        {"record word 106", [this]() { context->classRecord->petRuleWord = 106; }, hook, false, 0},
        {"record word 102", [this]() { context->classRecord->petRuleWord = 102; }, hook, true, kHostAnswer},
        {"the class record cannot move", [this]() { Record(pet)->mobility = 0; }, hook, false, 0},
        {"no record at +0x1C: the rule goes on", [this]() { context->classRecord = nullptr; }, hook, false, 1},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh context with the pet beside its owner and every gate open,
        // so a case changes one thing. The default path ends in the stay order and returns 1.
        context = Context(pet);
        Record(pet)->petRuleWord = 0;
        Record(pet)->mobility = 1;
        canFollow = 1;
        ownerDead = 0;
        PlacePet(2, 1);
        context->control->ownerId = owner->unitId;
        context->control->ownerType = kUnitPlayer;
        world().ClearCalls();
        c.set();
        EXPECT_EQ(c.run(), c.result) << c.what;
        if (c.host) {
            // A hand-over happens exactly once and passes the context, pet and game words in that
            // order.
            ASSERT_EQ(hostRule->calls().size(), 1u) << c.what;
            EXPECT_EQ(hostRule->last(), (std::vector<uint32_t>{ToWord(context), ToWord(pet), ToWord(world().game())}))
                << c.what;
        } else {
            EXPECT_TRUE(hostRule->calls().empty()) << c.what;
        }
        // Only an answer of 1 means the pet rule ran to its end and ordered the stay. A
        // hand-over's kHostAnswer comes with no order.
        EXPECT_EQ(Orders(pet), c.result == 1 ? OrderLines{ToOwner(5, "0 2 5")} : OrderLines{}) << c.what;
    }
}

TEST_F(PetRuleTest, TheAttackRuleRefusesMissingUnitsPathsAndRecords) {
    // This player has no monster class record, so passing it as the pet word exercises that
    // refusal.
    Unit* player = world().AddPlayer("NotAPet");
    world().Place(player, room_, kOwnerX + 2, kOwnerY);
    struct Case {
        const char* what;
        std::function<void(PetAttackSiteValues&)> set;
    };
    const Case cases[] = {
        {"no game", [](PetAttackSiteValues& v) { v.s1 = 0; }},
        {"no pet", [](PetAttackSiteValues& v) { v.esi = 0; }},
        {"no owner", [](PetAttackSiteValues& v) { v.s3 = 0; }},
        {"a pet without a path", [this](PetAttackSiteValues&) { pet->path = nullptr; }},
        {"an owner without a path", [this](PetAttackSiteValues&) { owner->path = nullptr; }},
        {"a pet without a class record", [player](PetAttackSiteValues& v) { v.esi = ToWord(player); }},
        {"a class record that cannot move", [this](PetAttackSiteValues&) { Record(pet)->mobility = 0; }},
    };
    // The paths are saved because some cases null them. Each iteration puts them and the mobility
    // back before the next case.
    Path* petPath = pet->path;
    Path* ownerPath = owner->path;
    for (const Case& c : cases) {
        PlacePet(2, 1);
        // The fields follow the hook's parameter order: s1 is the game, s3 the owner, s6 the
        // context and esi the pet; s2, s4, s5 and the frame are 0.
        PetAttackSiteValues values{ToWord(world().game()), 0, ToWord(owner), 0, 0, ToWord(context), ToWord(pet), 0};
        c.set(values);
        EXPECT_EQ(MonsterAttackRuleHook(values.s1, values.s2, values.s3, values.s4, values.s5, values.s6, values.esi,
                                        values.frame),
                  0u)
            << c.what;
        EXPECT_EQ(Orders(pet), OrderLines{}) << c.what;
        pet->path = petPath;
        owner->path = ownerPath;
        Record(pet)->mobility = 1;
    }
    // After the last restore the same units pass every check, and the pet beside its owner stays.
    EXPECT_EQ(RunAttack(), 1u) << "restored: the pet stays";
}

TEST_F(PetRuleTest, TheOneInTwelveWanderAndWhoClearsTheKind2Events) {
    PlacePet(10, 10);
    // A first draw not divisible by 12 skips the wander. With no enemy and the pet at 200, inside
    // the leash, both hooks then answer 0.
    auto noWander = [](uint32_t d) { return d % 12 != 0; };
    // The target rule keeps the pet's kind-2 events; the attack rule clears
    // them before it draws, whether it then wanders or not.
    for (Runner run : {&PetRuleTest::RunTarget, &PetRuleTest::RunAttack})
        for (bool wanders : {false, true}) {
            const bool attack = run == &PetRuleTest::RunAttack;
            if (wanders) {
                ZeroDraws();
            } else {
                ScriptUnitDraws(pet, {noWander});
            }
            world().ClearCalls();
            while (world().CountTimedEvents(pet, 2) == 0) world().AddTimedEvent(pet, 2);
            EXPECT_EQ((this->*run)(nullptr), wanders ? 1u : 0u) << attack << wanders;
            EXPECT_EQ(Orders(pet), wanders ? OrderLines{WanderTo(5105, 5105)} : OrderLines{}) << attack << wanders;
            EXPECT_EQ(world().CountTimedEvents(pet, 2), attack ? 0 : 1) << attack << wanders;
        }
}

// A seed for the pet whose draws, after a first draw that is a multiple of 12,
// make `refused` tries land on points the wander must refuse and then one it
// takes. The pet stands 17 below its owner (d 289), so a point is refused
// exactly when its y offset is 0 or more (distance 289 or more).
void SeedWanderTries(Unit* pet, int refused) {
    // A zeroed buffer the size of a unit gives NextUnitRandom a unit of its own to draw from. This
    // leaves the pet's seed untouched until a match is found.
    alignas(4) uint8_t bytes[kUnitSize] = {};
    Unit* scratch = reinterpret_cast<Unit*>(bytes);
    scratch->type = kUnitMonster;
    // Only the low word varies, with the high word fixed at 0x2545. The search stops at the first
    // low word that fits.
    for (uint32_t low = 1; low < 20'000'000; ++low) {
        scratch->seedLow = low;
        scratch->seedHigh = 0x2545;
        if (NextUnitRandom(scratch) % 12 != 0) continue;
        bool fits = true;
        for (int attempt = 0; attempt <= refused && fits; ++attempt) {
            int32_t dx = 0, dy = 0;
            // This loop mirrors the wander's draws: offsets run from -5 to 4, and a pair inside
            // the -2..2 square is drawn again.
            do {
                dx = static_cast<int32_t>(NextUnitRandom(scratch) % 10) - 5;
                dy = static_cast<int32_t>(NextUnitRandom(scratch) % 10) - 5;
            } while (dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2);
            // The first `refused` tries must land at dy 0 or more and the try after them below 0.
            // With refused 9, ten tries are checked.
            fits = attempt < refused ? dy >= 0 : dy < 0;
        }
        if (fits) {
            pet->seedLow = low;
            pet->seedHigh = 0x2545;
            return;
        }
    }
    // Getting here means no low word below 20,000,000 fits, and the test fails.
    FAIL() << "no seed gives " << refused << " refused tries";
}

TEST_F(PetRuleTest, TheWanderTriesTenPointsAtMost) {
    PlacePet(0, 17);
    SeedWanderTries(pet, 9);
    EXPECT_EQ(RunTarget(), 1u) << "the tenth try is taken";
    ASSERT_EQ(Orders(pet).size(), 1u);
    // With ten refused tries the eleventh would be taken, so an answer of 0 shows the wander stops
    // after ten. The order count stays at the one order from the first run.
    SeedWanderTries(pet, 10);
    EXPECT_EQ(RunTarget(), 0u) << "an eleventh is not";
    EXPECT_EQ(Orders(pet).size(), 1u);

    // Every draw 0 puts the point on the owner itself (e = 0 < 6): refused ten times.
    PlacePet(5, 5);
    ZeroDraws();
    // WanderNearOwner is called directly with the owner. It answers 0 and adds no order.
    EXPECT_EQ(WanderNearOwner(world().game(), pet, owner), 0);
    EXPECT_EQ(Orders(pet).size(), 1u);
}

TEST_F(PetRuleTest, FollowOwnerDrawsItsGoalAndSetsTheMovementRecord) {
    // The owner's base stat 96 and its path target feed the goal and the movement record checked
    // below.
    world().SetBaseStat(owner, 96, 30);
    owner->path->targetX = kOwnerX + 40;
    owner->path->targetY = kOwnerY + 40;
    PlacePet(30, 0);
    // Two offsets inside -1..1, then (2, -3).
    auto inside = [](uint32_t d) { return d % 6 >= 2 && d % 6 <= 4; };
    // Offsets are drawn as d % 6 - 3, giving -3..2. The two scripted draws give offsets in -1..1,
    // which are not taken. Then 5 - 3 = 2 and 0 - 3 = -3 give (2, -3), so the goal is the path
    // target (5140, 5140) plus (2, -3) = (5142, 5137).
    ScriptUnitDraws(pet, {inside, inside, testing::Mod(6, 5), testing::Mod(6, 0)});
    EXPECT_EQ(FollowOwner(world().game(), pet, owner, false, true), 1);
    const MonsterMovement* movement = MonsterDataOf(pet)->movement;
    // field18 holds 15. field1C adds 40 to it on the walk and 20 on the run below.
    EXPECT_EQ(movement->field1C, 15 + 40);
    EXPECT_EQ(movement->field18, 15);
    EXPECT_EQ(movement->field20, 40);

    // Running while the owner is not moving goes to the owner itself in mode 15.
    EXPECT_EQ(FollowOwner(world().game(), pet, owner, true, false), 1) << "running, to the owner";
    EXPECT_EQ(movement->field1C, 15 + 20);
    EXPECT_EQ(Orders(pet), (OrderLines{FollowTo(kOwnerX + 42, kOwnerY + 37), FollowTo(0, 0, 15)}));

    // The context's record makes the hooks' pet run.
    context->petRules = world().Allocate<PetMoveRules>(0x100);
    // Bit 0x80 of flagsF1 makes both hooks order a run (mode 15). 0x7F, with that bit clear, gives
    // the walk of mode 2.
    context->petRules->flagsF1 = 0x80;
    world().ClearCalls();
    EXPECT_EQ(RunTarget(), 1u);
    EXPECT_EQ(RunAttack(), 1u);
    context->petRules->flagsF1 = 0x7F;
    EXPECT_EQ(RunTarget(), 1u);
    EXPECT_EQ(Orders(pet), (OrderLines{FollowTo(0, 0, 15), FollowTo(0, 0, 15), FollowTo(0, 0, 2)}));
}

TEST_F(PetRuleTest, FollowOwnerNearItsOwnerOrWithoutAMoveStarted) {
    std::deque<int32_t> answers;
    // The host's move takes its answers from the front of `answers` and answers 1 once the queue
    // is empty. Its calls hold the followed unit at word 2 and the goal at words 4 and 5.
    auto& moveTo = MRVN_STAND_IN(world(), D2GAME_MonsterMoveTo,
                                 [&answers](GameInstance*, Unit*, Unit*, int32_t, int32_t, int32_t, int32_t, int32_t) {
                                     const int32_t answer = answers.empty() ? 1 : answers.front();
                                     if (!answers.empty()) answers.pop_front();
                                     return answer;
                                 });
    auto goal = [&moveTo](size_t call) {
        const auto& words = moveTo.calls().at(call);
        return At(static_cast<int32_t>(words[4]), static_cast<int32_t>(words[5]));
    };
    struct Case {
        const char* what;
        int32_t dx, dy;
        bool moving;
        std::vector<int32_t> answers;
        int32_t result;
        std::vector<std::string> goals;
        bool clears;
    };
    // The moving case's goal is this path target (5100, 5110) plus the zero seed's (-3, -3), which
    // gives (5097, 5107).
    owner->path->targetX = kOwnerX;
    owner->path->targetY = kOwnerY + 10;
    // After a refused move to the owner, the goal is the pet plus half the gap to the owner, each
    // half cut toward zero. From (5111, 5093): 5111 + (-11)/2 = 5106 and 5093 + 7/2 = 5096.
    const Case cases[] = {
        {"within 3, not moving: clears and stops", 1, 1, false, {}, 0, {}, true},
        {"a started move", 11, -7, false, {1}, 1, {"(0, 0)"}, false},
        {"no move, the midpoint", 11, -7, false, {0, 1}, 1, {"(0, 0)", "(5106, 5096)"}, false},
        {"no move either way: clears", -11, 7, false, {0, 0}, 0, {"(0, 0)", "(5094, 5104)"}, true},
        {"moving, within 3, no move: on its way", 1, 1, true, {0}, 1, {"(5097, 5107)"}, false},
    };
    for (const Case& c : cases) {
        PlacePet(c.dx, c.dy);
        ZeroDraws();
        world().ClearCalls();
        answers.assign(c.answers.begin(), c.answers.end());
        while (world().CountTimedEvents(pet, 2) == 0) world().AddTimedEvent(pet, 2);
        EXPECT_EQ(FollowOwner(world().game(), pet, owner, false, c.moving), c.result) << c.what;
        ASSERT_EQ(moveTo.calls().size(), c.goals.size()) << c.what;
        for (size_t i = 0; i < c.goals.size(); ++i) {
            EXPECT_EQ(goal(i), c.goals[i]) << c.what;
            EXPECT_EQ(moveTo.calls()[i][2], ToWord(owner)) << c.what;
        }
        // A follow that ends in 0 clears the pet's kind-2 events; one that answers 1 keeps them.
        EXPECT_EQ(world().CountTimedEvents(pet, 2), c.clears ? 0 : 1) << c.what;
    }

    // A position with a 0 coordinate is not known.
    owner->path->x = 0;
    world().ClearCalls();
    // The unknown position ends the call before any move is tried, so the host's move is never
    // called.
    EXPECT_EQ(FollowOwner(world().game(), pet, owner, false, false), 0);
    EXPECT_TRUE(moveTo.calls().empty());
}

TEST_F(PetRuleTest, AHookCallAllocatesNothing) {
    // At (17, 1), at 290, both hooks follow. The first pair of calls runs outside the scope, so
    // only the second pair is counted.
    PlacePet(17, 1);
    RunTarget();
    RunAttack();
    world().ClearCalls();
    {
        testing::AllocationScope scope;
        RunTarget();
        RunAttack();
        EXPECT_EQ(scope.count(), 0u);
    }
    // ClearCalls came before the counted pair, so the orders are one follow from each hook.
    EXPECT_EQ(Orders(pet), (OrderLines{FollowTo(0, 0), FollowTo(0, 0)}));
}

}   // namespace
}   // namespace mrvn
