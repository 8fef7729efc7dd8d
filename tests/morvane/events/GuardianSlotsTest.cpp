// The game record's guardian slots as the rules read them once a guardian
// has died through the mod's own death path: the linked bosses' shared hit at
// the host's reduction site, the rooms of a dead guardian, the row-25 monster
// that calls its guardian, and the minions of a dead guardian 789, each
// leaving on its own turn. A slot's unit counts while its record is in the
// game as a unit of a class the slot holds; a unit that left, or a record
// the host gave to another unit, is no unit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/core/ids/MonsterClasses.h"
#include "morvane/rules/CombatDamage.h"
#include "morvane/shared/MapTypes.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/events/MonsterDeathTestSupport.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/PatchSites.h"

namespace mrvn {
namespace {

using testing::OrderList;
using testing::ToWord;

constexpr int32_t kFireOffset = 0x20;   // the element's amount in the record (test data)
constexpr int32_t kLife = 8000;

class GuardianSlots : public testing::MonsterDeathTest {
protected:
    void SetUp() override {
        MonsterDeathTest::SetUp();
        world().MakeItemStatCostRecords(512);
        ReadyTheStrengthState();
        fire_ = world().Allocate<DamageElementEntry>();
        fire_->amountOffset = kFireOffset;
        fire_->resistStat = 39;
        fire_->maxResistStat = 40;
        fire_->pierceStat = 333;
        fire_->percentAbsorbStat = 142;
        fire_->flatAbsorbStat = 143;
        fire_->flatReductionIndex = 2;
        damage_ = world().Allocate<DamageRecord>();
        context_ = world().Allocate<DamageReductionContext>();
        context_->game = game_;
        context_->damage = damage_;
        context_->attacker = alice_;
        context_->notPlayerRules = 1;
        LoadGameModules();
        ASSERT_EQ(ApplyPatchTable(), 1);
    }

    Unit* Living(int32_t classId, int32_t x = 5100, int32_t y = 5100, Room* room = nullptr) {
        Unit* unit = Victim(classId, room, x, y);
        unit->mode = 1;
        world().SetBaseStat(unit, 7, kLife);
        world().SetBaseStat(unit, 6, kLife);
        return unit;
    }
    // The unit dies as the host lets it: dying mode and no life, then the
    // host's death routine reaches the mod's death rules; its record stays
    // in the game (the host removes the corpse later).
    void Die(Unit* unit) {
        unit->mode = kMonsterModeDead;
        world().SetBaseStat(unit, 6, 0);
        EXPECT_EQ(Kill(unit, alice_), 0x5A);
    }
    // A fire hit of `amount` on the defender, through the host's call of the
    // per-element reduction (eax element, ecx context, the flag pushed): what
    // the defender keeps.
    int32_t Hit(Unit* defender, int32_t amount) {
        context_->defender = defender;
        *DamageAmountAt(damage_, kFireOffset) = amount;
        sim::Regs in = testing::kSentinelRegs;
        in.eax = ToWord(fire_);
        in.ecx = ToWord(context_);
        const sim::CallOutcome out =
            sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0xDC4EA), {0}), in, {}, 4);
        EXPECT_EQ(static_cast<int32_t>(out.regs.eax), *DamageAmountAt(damage_, kFireOffset));
        return static_cast<int32_t>(out.regs.eax);
    }
    int32_t Life(Unit* unit) { return world().StatOf(unit, 6); }

    DamageElementEntry* fire_ = nullptr;
    DamageRecord* damage_ = nullptr;
    DamageReductionContext* context_ = nullptr;
};

// A hit on a monster of class 935 or 936 is halved while both slots hold
// units; the other of the two (the guardian slot's when the defender has
// the second slot's class, else the second slot's) loses what the defender
// keeps.
TEST_F(GuardianSlots, TheLinkedBossesShareAHit) {
    enum class Hits { First, Second, AnotherOfTheFirstsClass };
    struct Case {
        const char* what;
        int32_t firstClass;   // the unit at +0x2600; the one at +0x2604 is a 936
        bool firstDies, secondDies, secondReusedByAWolf;
        Hits hits;
        int32_t kept;                      // what the defender keeps of 4,000
        int32_t firstAfter, secondAfter;   // their life after the hit
    };
    const Case cases[] = {
        {"both alive, the 935 hit", 935, false, false, false, Hits::First, 2000, kLife, kLife - 2000},
        {"both alive, the 936 hit", 935, false, false, false, Hits::Second, 2000, kLife - 2000, kLife},
        {"the 936 died and is still in the game, the 935 hit", 935, false, true, false, Hits::First, 2000, kLife, 0},
        {"the 935 died and is still in the game, the 936 hit", 935, true, false, false, Hits::Second, 2000, 0, kLife},
        {"a 934 at +0x2600, the 936 hit", 934, false, false, false, Hits::Second, 2000, kLife - 2000, kLife},
        {"a 935 that is not the kept one", 935, false, false, false, Hits::AnotherOfTheFirstsClass, 2000, kLife,
         kLife - 2000},
        {"the 936's record reused by a wolf, the 935 hit", 935, false, false, true, Hits::First, 4000, kLife, kLife},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        game_->mapType = kMapTypeThreeStageArea;
        game_->specialAreaStage = 5;
        Unit* first = Living(c.firstClass);
        Unit* second = Living(936, 5110, 5100);
        game_->guardian = first;
        game_->barriers[0] = second;
        if (c.firstDies) Die(first);
        if (c.secondDies) Die(second);
        if (c.secondReusedByAWolf) {
            world().ReuseRecord(second, kUnitMonster, 7);
            world().SetBaseStat(second, 6, kLife);
        }
        Unit* third = Living(c.firstClass, 5120, 5100);
        Unit* defender = c.hits == Hits::First ? first : c.hits == Hits::Second ? second : third;
        const int32_t defenderBefore = Life(defender);

        EXPECT_EQ(Hit(defender, 4000), c.kept);

        EXPECT_EQ(Life(first), c.firstAfter);
        EXPECT_EQ(Life(second), c.secondAfter) << (c.secondReusedByAWolf ? "the wolf" : "the 936");
        if (defender != third) {
            EXPECT_EQ(Life(third), kLife) << "an unkept one is never the other";
        }
        EXPECT_EQ(Life(defender), defenderBefore) << "the defender's own loss is the host's to apply";
        // Only the partner's own death path ran: both slots are as they were.
        EXPECT_EQ(game_->guardian, first);
        EXPECT_EQ(game_->barriers[0], second);
    }
}

// A dead guardian stays in its slot while its record is in the game: its
// room is still skipped and a row-25 monster still calls it (skill 3 on
// the guardian when far). Once the host took the corpse out of the game, or
// gave its record to another unit, the slot holds no unit for either rule.
TEST_F(GuardianSlots, ADeadGuardiansRoomAndCallersStillSeeIt) {
    Room* far = world().AddRoom(1, 5000, 5200, 100, 100);
    Unit* guardian = Living(kMonsterClassAnchoredGuardian, 5100, 5250, far);
    Living(7, 5110, 5250, far);   // the room holds another monster after the corpse left
    game_->guardian = guardian;
    Unit* caller = Living(60, 5100, 5100);
    for (int k = 0; k < kMonsterSkillSlots; ++k) {
        Record(caller)->skills[k] = static_cast<int16_t>(100 + k);
        Record(caller)->skillModes[k] = static_cast<uint8_t>(10 + k);
    }
    SetWord<0x6C>(caller, 50);   // calls for help only below half its life
    SetWord<0x7E>(caller, 30);
    Unit* t = Target();
    // The host's call of the room check: a, b and the room pushed, removed by the callee.
    const auto roomSkipped = [&] {
        const sim::CallOutcome out =
            sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0x2CF75), {1, 2, ToWord(far)}),
                                   testing::kSentinelRegs, {}, 4);
        EXPECT_EQ(out.bytesRemoved, 0);
        return out.regs.eax == 0;
    };
    const auto callerOrders = [&](std::vector<int32_t> rolls) {
        ScriptRolls(std::move(rolls));
        return Run(&MrvnEdge_MonsterAiOverride25, caller, Context(caller, t)).orders;
    };
    MRVN_STAND_IN(world(), D2COMMON_Ord10163, [](int32_t, int32_t, Room*) { return 0x163; });

    Die(guardian);
    EXPECT_TRUE(roomSkipped()) << "the dead guardian's room";
    EXPECT_EQ(callerOrders({}), (OrderList{Skill(3, guardian)})) << "row 25 calls the dead guardian";

    world().TakeOutOfGame(guardian);
    EXPECT_FALSE(roomSkipped()) << "the corpse taken out of the game";
    EXPECT_EQ(callerOrders({30}), (OrderList{Skill(0, t)})) << "no guardian once it left";
    EXPECT_TRUE(RollsUsedUp());
}

// The minions of guardian 789 (classes 790 to 794) leave one by one, each
// on its own turn once the guardian in the slot is dead; its death sends
// none of them away.
TEST_F(GuardianSlots, TheMinionsOfADead789LeaveOnTheirOwnTurns) {
    Unit* guardian = Living(kMonsterClassMinionGuardian);
    game_->guardian = guardian;
    std::vector<Unit*> minions;
    for (int32_t cls = 790; cls <= 794; ++cls) minions.push_back(Living(cls, 5100 + cls - 790, 5120));
    const auto leaving = [&] {
        std::vector<int32_t> classes;
        for (Unit* minion : minions)
            if ((minion->flags & kUnitFlagRemovalRequested) != 0) classes.push_back(minion->classId);
        return classes;
    };

    Die(guardian);
    EXPECT_EQ(game_->guardian, guardian);
    EXPECT_EQ(leaving(), std::vector<int32_t>{}) << "none leaves at the guardian's death";
    std::vector<int32_t> expected;
    for (Unit* minion : minions) {
        const Turn turn = Run(&MrvnEdge_MonsterAiOverride99, minion, Context(minion));
        EXPECT_TRUE(turn.hostRuns.empty()) << minion->classId;
        expected.push_back(minion->classId);
        EXPECT_EQ(leaving(), expected) << "after the turn of " << minion->classId;
    }

    // A guardian taken out of the game is no guardian: the host's own turn.
    Unit* late = Living(792);
    world().TakeOutOfGame(guardian);
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride99, late, Context(late)).hostRuns, Host(99));
    EXPECT_EQ(late->flags & kUnitFlagRemovalRequested, 0u);
}

}   // namespace
}   // namespace mrvn
