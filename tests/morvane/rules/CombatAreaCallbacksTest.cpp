// The area callbacks over the simulated host's radius sweep (two units or
// more each, the caster's own path target and skipped classes among them),
// the unit events they reach through the seam, and the chained burst: its
// radius and length by chain count, its damage, and the marks that chain it.
#include "morvane/binding/HostEdges.h"
#include "morvane/rules/CombatAreaCallbacks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/SkillIds.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/core/ids/TimedEventKinds.h"
#include "morvane/core/ids/UnitEventTypes.h"
#include "morvane/events/AreaEventCallbacks.h"
#include "morvane/events/UnitEventSeam.h"
#include "morvane/functions/DeferredUnits.h"
#include "morvane/rules/CombatHitEffects.h"
#include "morvane/shared/GameHelpers.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;

constexpr int32_t kFrame = 2000;

struct EventCall {
    std::string event;
    GameInstance* game;
    int32_t type;
    Unit* owner;
    Unit* other;
    DamageRecord* damage;
    uint32_t key;
};
std::vector<EventCall> gEvents;
// Records the call and returns 1. The trailing int is ignored.
int32_t MRVN_FASTCALL LifeFraction(GameInstance* game, int32_t type, Unit* owner, Unit* other, DamageRecord* damage,
                                   uint32_t key, int32_t) {
    gEvents.push_back({"LifeFraction", game, type, owner, other, damage, key});
    return 1;
}
int32_t MRVN_FASTCALL BleedingWound(GameInstance* game, int32_t type, Unit* owner, Unit* other, DamageRecord* damage,
                                    uint32_t key, int32_t) {
    gEvents.push_back({"BleedingWound", game, type, owner, other, damage, key});
    return 1;
}
// Keeps at most six excluded words and only the first skill, plus the full counts, so recording
// needs no heap memory.
struct SkillEventsCall {
    Unit* unit;
    GameInstance* game;
    Unit* other;
    DamageRecord* damage;
    uint32_t excluded[6];
    size_t excludedCount;
    int32_t skill;
    size_t skillCount;
};
// Reserved up front: the allocation check runs through this recorder.
SkillEventsCall gSkillEvents[16];
// Counts every call. The slot index wraps at 16, so after sixteen calls the oldest records are
// overwritten, but this count keeps growing.
size_t gSkillEventCount = 0;
// An empty skills span is recorded as skill 0. The excluded copy stops at six words, while
// excludedCount keeps the real span size.
int32_t RunSkillEvents(Unit* unit, GameInstance* game, Unit* other, DamageRecord* damage,
                       std::span<const uint32_t> functions, std::span<const int32_t> skills) {
    SkillEventsCall& call = gSkillEvents[gSkillEventCount++ % 16];
    call = {unit, game, other, damage, {}, functions.size(), skills.empty() ? 0 : skills[0], skills.size()};
    for (size_t i = 0; i < functions.size() && i < 6; ++i) call.excluded[i] = functions[i];
    return 1;
}

// Builds the records, one level and a 200 by 200 room at 1000,1000, so every unit below sits
// inside it at 1050 and beyond. It also stands in the path target and the host's hit routine.
class CombatAreaCallbacksTest : public testing::WorldTest {
protected:
    // The record tables are made before the level and room are added, and the frame is fixed so
    // that expiry frames can be checked as kFrame plus an offset.
    void SetUp() override {
        WorldTest::SetUp();
        world().MakeSkillRecords(400);
        world().MakeMonsterClassRecords(1000);
        world().MakeItemStatCostRecords(512);
        world().MakeStateRecords(300);
        world().AddLevel(2, 0);
        world().game()->frame = kFrame;
        room_ = world().AddRoom(2, 1000, 1000, 200, 200);
        gEvents.clear();
        gSkillEventCount = 0;
        // The path target is whatever pathTarget_ holds, null by default. Setting the field makes
        // that unit the caster's own target.
        MRVN_STAND_IN(world(), D2COMMON_GetPathTargetUnit, [this](Path*) { return pathTarget_; });
        // Records each unit the host's hit receives, together with the parameters'
        // reducibleLengthA read as a DamageRecord, or -1 when there are no parameters.
        MRVN_STAND_IN(world(), D2GAME_OffA1210, [this](AreaRecord* sweep, Unit* unit) {
            const auto* damage = static_cast<const DamageRecord*>(sweep->parameters);
            hostHitLengths_.push_back(damage != nullptr ? damage->reducibleLengthA : -1);
            hostHitUnits_.push_back(unit);
            return 1;
        });
    }
    void TearDown() override {
        // Resets the seam so that event pointers set by one test do not reach later tests.
        gUnitEventSeam = {};
        WorldTest::TearDown();
    }
    // Units placed later come first in the room's chain, so sweeps visit them in reverse placement
    // order.
    Unit* MonsterAt(int32_t classId, int32_t x, int32_t y) {
        Unit* monster = world().AddMonster(classId);
        world().Place(monster, room_, x, y);
        return monster;
    }
    Unit* PlayerAt(const char* name, int32_t x, int32_t y) {
        Unit* player = world().AddPlayer(name);
        world().Place(player, room_, x, y);
        return player;
    }
    // Builds the record a sweep would pass, so a test can call a callback directly on a single
    // unit.
    AreaRecord Area(Unit* caster, void* parameters) {
        AreaRecord area{};
        area.game = world().game();
        area.caster = caster;
        area.parameters = parameters;
        return area;
    }
    // The host's sweep around the caster with the callback and its parameters.
    void Sweep(Unit* caster, AreaCallback* callback, void* parameters, int32_t radius = 20) {
        // Sweeps around the caster itself, with offsets 0,0 and the default radius of 20, through
        // the same filter constant the rules use.
        MrvnOut_D2GAME_ForEachUnitInRadius(world().game(), caster, 0, 0, static_cast<uint32_t>(radius),
                                           kAreaSweepFilter, reinterpret_cast<void*>(callback), parameters, 0);
    }
    // Only players and monsters other than the sweep's source pass this filter, so the caster is
    // never visited. Without this filter the caster is visited, as in the damage-or-heal test.
    void SweepOthers() {
        world().SetAreaFilter([](uint32_t, Unit* source, Unit* unit) {
            return unit != source && (unit->type == kUnitPlayer || unit->type == kUnitMonster);
        });
    }
    // Reads the bytes of the nth DealDamage step as a DamageRecord. If there is no such step it
    // adds a failure and returns a zeroed static record, so the caller's field checks still run.
    const DamageRecord& Dealt(size_t n) {
        size_t seen = 0;
        for (const auto& step : world().damageSteps())
            if (step.step == "DealDamage" && seen++ == n)
                return *reinterpret_cast<const DamageRecord*>(step.bytes.data());
        ADD_FAILURE() << "no damage dealt #" << n;
        static DamageRecord none{};
        return none;
    }
    std::vector<Unit*> DealtTo() {
        std::vector<Unit*> units;
        for (const auto& step : world().damageSteps())
            if (step.step == "DealDamage") units.push_back(reinterpret_cast<Unit*>(step.args.at(3)));
        return units;
    }
    // A monster attacker that hits every time: no defense, rating far above.
    void SureHitter(Unit* attacker) {
        MRVN_STAND_IN(world(), D2COMMON_Ord10672, [](Unit*) { return 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffDCE70, [](Unit*, Unit*) { return 0; });
        world().SetBaseStat(attacker, 19, 100000);
    }

    Room* room_ = nullptr;
    Unit* pathTarget_ = nullptr;
    std::vector<Unit*> hostHitUnits_;
    std::vector<int32_t> hostHitLengths_;
};

// The unit `other` comes first in the chain, so the events must name it. The path target is
// visited but must not be hit.
TEST_F(CombatAreaCallbacksTest, EventHitSkipsThePathTargetAndRunsTheUnitEvents) {
    gUnitEventSeam.lifeFraction = &LifeFraction;
    gUnitEventSeam.bleedingWound = &BleedingWound;
    Unit* caster = PlayerAt("Caster", 1050, 1050);
    Unit* target = MonsterAt(20, 1052, 1050);
    Unit* other = MonsterAt(21, 1054, 1050);   // placed last: first in the room's chain
    pathTarget_ = target;
    SweepOthers();
    DamageRecord damage{};
    damage.hitFlags = kHitLanded;

    Sweep(caster, &MrvnEdge_AreaEventHitCallback, &damage);

    // The filter lets the path target through; it is the callback that skips it.
    EXPECT_EQ(world().areaWalks().back().visited, (std::vector<Unit*>{other, target}));
    EXPECT_EQ(hostHitUnits_, (std::vector<Unit*>{other}));
    // Each connected event runs once per landed hit, LifeFraction before BleedingWound.
    ASSERT_EQ(gEvents.size(), 2u);
    EXPECT_EQ(gEvents[0].event, "LifeFraction");
    EXPECT_EQ(gEvents[0].key, kLifeFractionKey);
    EXPECT_EQ(gEvents[1].event, "BleedingWound");
    EXPECT_EQ(gEvents[1].key, kBleedingWoundKey);
    for (const EventCall& e : gEvents) {
        EXPECT_EQ(e.game, world().game());
        EXPECT_EQ(e.type, kUnitEventHit);
        EXPECT_EQ(e.owner, caster);
        EXPECT_EQ(e.other, other);
        EXPECT_EQ(e.damage, &damage);
    }
    AreaRecord sweep = Area(caster, &damage);
    EXPECT_EQ(MrvnEdge_AreaEventHitCallback(&sweep, target), 0) << "the path target";

    // A hit that did not land reaches neither the host's hit nor the events.
    damage.hitFlags = 0;
    Sweep(caster, &MrvnEdge_AreaEventHitCallback, &damage);
    // A hit that did not land leaves the host's hit count at 1, so neither unit was hit again.
    EXPECT_EQ(hostHitUnits_.size(), 1u);
    EXPECT_EQ(gEvents.size(), 2u);

    // Unconnected events do nothing; the host's hit still runs.
    gUnitEventSeam.lifeFraction = nullptr;
    gUnitEventSeam.bleedingWound = nullptr;
    damage.hitFlags = kHitLanded;
    pathTarget_ = nullptr;
    Sweep(caster, &MrvnEdge_AreaEventHitCallback, &damage);
    // With no path target both units are hit: the one earlier hit plus two makes 3.
    EXPECT_EQ(hostHitUnits_.size(), 3u);
    EXPECT_EQ(gEvents.size(), 2u);
}

// Monsters of classes 789 and 933 to 936 return 0 without ever reaching the host's routine.
TEST_F(CombatAreaCallbacksTest, HostHitLeavesTheSkippedClasses) {
    auto& host = MRVN_STAND_IN(world(), D2GAME_Off42EC0, [](AreaRecord*, Unit*) { return 1; });
    Unit* caster = PlayerAt("Caster", 1050, 1050);
    for (int32_t skipped : {789, 933, 934, 935, 936}) {
        Unit* boss = MonsterAt(skipped, 1051, 1050);
        AreaRecord sweep = Area(caster, nullptr);
        EXPECT_EQ(MrvnEdge_AreaHostHitCallback(&sweep, boss), 0) << skipped;
    }
    EXPECT_TRUE(host.calls().empty());

    Unit* boss = MonsterAt(935, 1051, 1051);
    Unit* wolf = MonsterAt(20, 1052, 1050);   // first in the chain
    SweepOthers();
    // Any pointer will do here; the test only checks that the sweep's parameters pointer reaches
    // the host unchanged.
    int params = 0;
    Sweep(caster, &MrvnEdge_AreaHostHitCallback, &params);
    ASSERT_EQ(host.calls().size(), 1u);
    EXPECT_EQ(host.last()[1], ToWord(wolf));
    // The host receives the sweep's own record, with its parameters, and then the unit.
    EXPECT_EQ(reinterpret_cast<AreaRecord*>(host.last()[0])->parameters, &params);
    (void)boss;
}

TEST_F(CombatAreaCallbacksTest, SkillHitBuildsAndDealsTheRecordPerUnit) {
    auto& completion =
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off9F1A0, [](int32_t, Unit*, DamageRecord*, int32_t) { return 0; });
    // 401 divided by the divisor 4 gives 100 in integer division, which is the value each dealt
    // record must carry.
    world().OnDamageStep("AddSkillDamage", [](DamageRecord* r) { r->townClearedAmountB = 401; });
    Unit* caster = PlayerAt("Caster", 1050, 1050);
    Unit* wolf = MonsterAt(20, 1052, 1050);
    Unit* bat = MonsterAt(21, 1054, 1050);
    SweepOthers();
    AreaSkillHitParams params{};
    params.skill = 64;
    params.damagePercent = 30;
    params.flags = 0x11;
    params.hitFlags = 0x40;
    params.field18 = 5;
    params.divisor = 4;
    params.skillId = 50;
    params.skillLevel = 7;

    Sweep(caster, &MrvnEdge_AreaSkillHitCallback, &params);

    // Each unit goes through prepare, add and deal in turn; no unit's steps are interleaved with
    // another's.
    EXPECT_EQ(world().DamageStepNames(),
              (std::vector<std::string>{"PrepareSkillDamage", "AddSkillDamage", "DealDamage", "PrepareSkillDamage",
                                        "AddSkillDamage", "DealDamage"}));
    EXPECT_EQ(DealtTo(), (std::vector<Unit*>{bat, wolf}));
    const auto& prepare = world().damageSteps().at(0).args;
    // The third word is not fixed by the test. It is read here and must reappear unchanged in the
    // add step and in the completion call.
    EXPECT_EQ(prepare, (std::vector<uint32_t>{ToWord(caster), 64, prepare[2], ToWord(world().game()), ToWord(bat)}));
    // The add step takes skillId and skillLevel, not params.skill, which goes only to the prepare
    // step.
    EXPECT_EQ(world().damageSteps().at(1).args, (std::vector<uint32_t>{50, ToWord(caster), prepare[2], 7}));
    EXPECT_EQ(completion.last(), (std::vector<uint32_t>{50, ToWord(caster), prepare[2], 7}));
    for (size_t n = 0; n < 2; ++n) {
        const DamageRecord& dealt = Dealt(n);
        EXPECT_EQ(dealt.flags, 0x11u);
        // Without the roll flag, the 0x40 from the params gains the landed bit.
        EXPECT_EQ(dealt.hitFlags, 0x41u) << "no roll: landed";
        EXPECT_EQ(dealt.damagePercent, 30);
        // hitClass is taken from params.field18.
        EXPECT_EQ(dealt.hitClass, 5);
        EXPECT_EQ(dealt.townClearedAmountB, 100) << "divided by the divisor";
    }

    // Another source prepares and adds; the caster deals. With the roll flag
    // a sure hit adds the landed bit.
    Unit* source = MonsterAt(30, 1100, 1100);
    // A different source does the prepare and add steps while the sweep's caster still deals. The
    // sure hit makes the roll add the landed bit.
    SureHitter(source);
    params.source = source;
    params.rollHit = 1;
    params.hitFlags = 0x40;
    const size_t before = world().damageSteps().size();
    AreaRecord sweep = Area(caster, &params);
    EXPECT_EQ(MrvnEdge_AreaSkillHitCallback(&sweep, wolf), 1);
    EXPECT_EQ(world().damageSteps().at(before).args.at(0), ToWord(source));
    // Two steps after the prepare, the DealDamage step is made by the caster, not by the source.
    EXPECT_EQ(world().damageSteps().at(before + 2).args.at(0), ToWord(caster));
    EXPECT_EQ(Dealt(2).hitFlags, 0x41u);
}

TEST_F(CombatAreaCallbacksTest, DamageOrHealByWhatTheCasterMayAttack) {
    Unit* caster = MonsterAt(20, 1050, 1050);
    Unit* ally = MonsterAt(21, 1051, 1050);
    Unit* undead = MonsterAt(22, 1052, 1050);
    Unit* enemy = PlayerAt("Enemy", 1053, 1050);
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_CanAttackTarget,
                          [ally](Unit*, Unit* unit, GameInstance*) { return unit == ally ? 0 : 1; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10239, [undead](Unit* unit) { return unit == undead ? 1 : 0; });
    auto& seed = MRVN_STAND_IN_BRIDGED(world(), D2GAME_SeedRandom, [](uint32_t*, uint32_t span) { return span / 2; });
    auto& heal = MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off4DF20, [](int32_t, Unit*) { return 1; });
    auto& shown = MRVN_STAND_IN(world(), D2COMMON_Ord10689, [](Unit*, int32_t, int32_t) {});
    AreaDamageOrHealParams params{};
    params.healMinimum = 10;
    params.healMaximum = 30;
    params.damageMinimum = 100;
    params.damageMaximum = 60;   // below the minimum: a span of 0

    Sweep(caster, &MrvnEdge_AreaDamageOrHealCallback, &params);

    // Visited in reverse placement order, with the caster last; the callback skips the caster, so
    // the seed is drawn only three times.
    EXPECT_EQ(world().areaWalks().back().visited, (std::vector<Unit*>{enemy, undead, ally, caster}));
    EXPECT_EQ(DealtTo(), (std::vector<Unit*>{enemy, undead}));
    EXPECT_EQ(Dealt(0).directAmount, 100);
    EXPECT_EQ(Dealt(0).hitFlags, kHitLanded);
    // The undead unit is damaged but carries 0x9 rather than the landed flags seen on the enemy.
    EXPECT_EQ(Dealt(1).hitFlags, 0x9u) << "undead, not the caster's target";
    EXPECT_EQ(world().damageSteps().at(0).args.at(0), ToWord(caster));
    EXPECT_EQ(heal.calls(), (std::vector<std::vector<uint32_t>>{{20, ToWord(ally)}}));
    EXPECT_EQ(shown.calls(), (std::vector<std::vector<uint32_t>>{{ToWord(ally), 26, 0}}));
    ASSERT_EQ(seed.calls().size(), 3u) << "the caster itself is skipped";
    // Every draw uses the caster's seed, whichever unit is being hit.
    for (const auto& call : seed.calls()) EXPECT_EQ(call[0], ToWord(&caster->seedLow));
    EXPECT_EQ(seed.calls()[0][1], 0u);
    EXPECT_EQ(seed.calls()[2][1], 20u);

    // The caster's own target is hit as any other.
    pathTarget_ = undead;
    AreaRecord sweep = Area(caster, &params);
    MrvnEdge_AreaDamageOrHealCallback(&sweep, undead);
    EXPECT_EQ(Dealt(2).hitFlags, kHitLanded);
}

TEST_F(CombatAreaCallbacksTest, WeaponHitQuartersTheAmountsAndRunsTheCastersEvents) {
    gUnitEventSeam.runUnitSkillEvents = &RunSkillEvents;
    // Each excluded entry is filled with 0x5000 plus its index, so 0x5008 in a recorded call comes
    // from entry 8.
    auto* table = const_cast<uint32_t*>(&MRVN_HOST_VARIABLE(D2GAME_UnitEventFunctionTable));
    for (uint32_t entry : kWeaponHitExcludedEntries) table[entry] = 0x5000 + entry;
    // The dealt values are quartered: 400 becomes 100 and 803 becomes 200 in integer division,
    // while reducibleLengthB is cleared to 0.
    world().OnDamageStep("PrepareSkillDamage", [](DamageRecord* r) {
        r->townClearedAmountA = 400;
        r->townClearedAmountB = 803;
        r->reducibleLengthB = 7;
    });
    Unit* caster = PlayerAt("Caster", 1050, 1050);
    Unit* wolf = MonsterAt(20, 1052, 1050);
    Unit* bat = MonsterAt(21, 1054, 1050);
    SweepOthers();
    AreaWeaponHitParams params{};
    params.hitFlags = kHitLanded;
    params.flags = 0x20;
    params.weaponPercent = 50;

    Sweep(caster, &MrvnEdge_AreaWeaponHitCallback, &params);

    EXPECT_EQ(world().DamageStepNames(),
              (std::vector<std::string>{"AddWeaponDamage", "PrepareSkillDamage", "DealDamage", "AddWeaponDamage",
                                        "PrepareSkillDamage", "DealDamage"}));
    const auto& weapon = world().damageSteps().at(0).args;
    // The weapon step gets the game, the caster, the unit, an unchecked fourth word, 0 and
    // weaponPercent.
    EXPECT_EQ(weapon, (std::vector<uint32_t>{ToWord(world().game()), ToWord(caster), ToWord(bat), weapon[3], 0, 50}));
    EXPECT_EQ(DealtTo(), (std::vector<Unit*>{bat, wolf}));
    EXPECT_EQ(Dealt(0).townClearedAmountA, 100);
    EXPECT_EQ(Dealt(0).townClearedAmountB, 200);
    EXPECT_EQ(Dealt(0).reducibleLengthB, 0);
    EXPECT_EQ(Dealt(0).flags, 0x20u);
    // One skill-events call runs per unit dealt to, always with the caster as the unit and the
    // dealt unit as the other.
    ASSERT_EQ(gSkillEventCount, 2u);
    for (size_t n = 0; n < 2; ++n) {
        const SkillEventsCall& call = gSkillEvents[n];
        EXPECT_EQ(call.unit, caster);
        EXPECT_EQ(call.game, world().game());
        EXPECT_EQ(call.other, n == 0 ? bat : wolf);
        EXPECT_EQ(call.excludedCount, 6u);
        EXPECT_EQ(std::vector<uint32_t>(call.excluded, call.excluded + 6),
                  (std::vector<uint32_t>{0x5008, 0x5009, 0x500E, 0x5013, 0x501C, 0x5020}));
        EXPECT_EQ(call.skillCount, 1u);
        EXPECT_EQ(call.skill, 358);
    }

    // Without a weapon percent no weapon damage; without the landed bit the
    // roll decides, and its hit is added.
    Unit* sure = MonsterAt(30, 1060, 1060);
    SureHitter(sure);
    // A weapon percent of 0 drops AddWeaponDamage, so the first new step is PrepareSkillDamage. A
    // hitFlags value without the landed bit makes the sure hitter's roll decide.
    params.weaponPercent = 0;
    params.hitFlags = 0x40;
    const size_t before = world().damageSteps().size();
    AreaRecord sweep = Area(sure, &params);
    EXPECT_EQ(MrvnEdge_AreaWeaponHitCallback(&sweep, wolf), 1);
    EXPECT_EQ(world().damageSteps().at(before).step, "PrepareSkillDamage");
    EXPECT_EQ(Dealt(2).hitFlags, 0x41u);
}

// ---- the chained burst -------------------------------------------------------------------

class ChainedBurstTest : public CombatAreaCallbacksTest {
protected:
    void SetUp() override {
        CombatAreaCallbacksTest::SetUp();
        record_ = GetSkillRecord(kChainedBurstSkill);
        // Calc 900 evaluates to 12, which is the radius at chain count 0.
        record_->auraRangeCalc = 900;
        for (int i = 0; i < 4; ++i) record_->calcs[i] = 901 + i;
        record_->burstValue = 200;
        record_->parameters[4] = 30;   // mark frames
        record_->parameters[5] = 6;    // mark radius
        record_->auraTargetState = 120;
        world().SetSkillCalc(kChainedBurstSkill, 900, 12);
        world().SetSkillCalc(kChainedBurstSkill, 901, 10);    // fire percent
        world().SetSkillCalc(kChainedBurstSkill, 902, 20);    // cold percent
        world().SetSkillCalc(kChainedBurstSkill, 903, 30);    // lightning percent
        world().SetSkillCalc(kChainedBurstSkill, 904, 100);   // mark chance
        // The caster stands 2 from the centre monster, and the burst is centred on that monster.
        caster_ = PlayerAt("Caster", 1052, 1050);
        world().GiveSkill(caster_, kChainedBurstSkill, 5);
        centre_ = MonsterAt(20, 1050, 1050);
        SweepOthers();
        percents_ = &MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffDBED0,
                                           [](int32_t percent, int32_t, Unit*, int32_t) { return percent; });
    }
    void Burst(int32_t chainCount) {
        // Fires the burst on the centre monster with the caster's key kept behind a handle, as a
        // chained timed event would.
        ChainedBurstSkillCallback(world().game(), centre_, 0, KeepUnitKey(KeyOfUnit(caster_)), chainCount);
    }
    // Collects only the unit's timed callback events that lead back into the chained burst.
    std::vector<TimedEvent*> Chained(Unit* unit) {
        std::vector<TimedEvent*> events;
        for (TimedEvent* event = unit->timedEvents; event != nullptr; event = event->next)
            if (event->kind == kTimedEventCallback && event->callback == &MrvnEdge_ChainedBurstSkillCallback)
                events.push_back(event);
        return events;
    }

    SkillRecord* record_ = nullptr;
    Unit* caster_ = nullptr;
    Unit* centre_ = nullptr;
    testing::StandIn* percents_ = nullptr;
};

TEST_F(ChainedBurstTest, RadiusAndLengthByChainCount) {
    struct Case {
        int32_t chainCount, radius, length;
    };
    // The cases fit a radius of 12 less one per chain count, never below 2, and a length of 200
    // less 15 per chain count, never below 0. For example, 200 minus 15 times 5 gives 125.
    for (const Case& c : {Case{0, 12, 200}, Case{5, 7, 125}, Case{10, 2, 50}, Case{20, 2, 0}}) {
        SCOPED_TRACE(c.chainCount);
        hostHitLengths_.clear();
        Burst(c.chainCount);
        const testing::AreaWalk& walk = world().areaWalks().back();
        EXPECT_EQ(walk.radius, c.radius);
        EXPECT_EQ(walk.filter, kAreaSweepFilter);
        EXPECT_EQ(walk.callback, reinterpret_cast<void*>(&MrvnEdge_AreaBurstMarkCallback));
        EXPECT_EQ(walk.source, caster_);
        // The walk is centred on the centre monster at 1050,1050 while the caster is its source.
        EXPECT_EQ(walk.x, 1050);
        EXPECT_EQ(walk.y, 1050);
        ASSERT_FALSE(hostHitLengths_.empty());
        EXPECT_EQ(hostHitLengths_.front(), c.length);
    }
    // Extreme inputs stay in range: the radius settles at 2 and the length at INT32_MAX.
    EXPECT_EQ(ChainedBurstRadius(INT32_MIN, INT32_MAX), 2);
    EXPECT_EQ(ChainedBurstLength(INT32_MAX, INT32_MIN), INT32_MAX);
}

TEST_F(ChainedBurstTest, ElementsTakeThePhysicalPartAndMarksChain) {
    world().SetBaseStat(caster_, 329, 5);
    world().SetBaseStat(caster_, 331, 0);
    world().SetBaseStat(caster_, 330, 50);
    world().SetBaseStat(caster_, 48, 3);
    world().SetBaseStat(caster_, 49, 9);
    StatList* fireBonus = world().NewStatList(0, 35);
    world().SetListStat(fireBonus, 48, 1);
    world().SetListStat(fireBonus, 49, 2);
    world().Attach(caster_, fireBonus);
    // The whole physical part of 256 moves into the elements: physical ends at 0 and fire, cold
    // and lightning each include 256.
    world().OnDamageStep("AddSkillDamage", [](DamageRecord* r) { r->physical = 256; });
    DamageRecord seen{};
    MRVN_STAND_IN(world(), D2GAME_OffA1210, [&](AreaRecord* sweep, Unit*) {
        seen = *static_cast<const DamageRecord*>(sweep->parameters);
        return 1;
    });
    // With a mark radius of 6, `near` (1 and 2 from the caster) is marked and `far` (7 away) is
    // not.
    Unit* near = MonsterAt(21, 1053, 1052);   // 1 and 2 from the caster: marked
    Unit* far = MonsterAt(22, 1059, 1050);    // 7 from the caster: not marked
    // The centre is the caster's own target, so it is marked but does not chain.
    pathTarget_ = centre_;

    Burst(3);

    // The host's percent routine gets the percent, the maximum and minimum
    // (11 and 4 with the fire list) less what the fire list adds, and the caster.
    EXPECT_EQ(percents_->calls().at(0), (std::vector<uint32_t>{15, 9 * 256, ToWord(caster_), 3 * 256}));
    EXPECT_EQ(seen.physical, 0);
    EXPECT_EQ(seen.fire, 15 + 256 + 12);
    EXPECT_EQ(seen.cold, 20 + 256);
    EXPECT_EQ(seen.lightning, 80 + 256 + 128);
    EXPECT_EQ(seen.hitFlags, kHitLanded);

    // The centre carries the skill's state for the mark frames, and state 107 is off.
    StatList* centreState = world().ListByState(centre_, 120);
    ASSERT_NE(centreState, nullptr);
    EXPECT_EQ(centreState->expiryFrame, kFrame + 30);
    EXPECT_FALSE(world().HasState(centre_, 107));

    // Near units are marked (31 frames) and, but for the caster's target, chain on.
    StatList* mark = world().ListByState(near, kStateBurstMark);
    ASSERT_NE(mark, nullptr);
    // Marks last 31 frames and the chained burst follows 30 frames later.
    EXPECT_EQ(mark->expiryFrame, kFrame + 31);
    ASSERT_EQ(Chained(near).size(), 1u);
    EXPECT_EQ(Chained(near)[0]->frame, kFrame + 30);
    UnitKey kept;
    ASSERT_TRUE(TakeUnitKey(Chained(near)[0]->parameter1, &kept));
    EXPECT_EQ(FindKeyedUnit(world().game(), kept), caster_);
    // The chained event carries the chain count plus one: 3 becomes 4.
    EXPECT_EQ(Chained(near)[0]->parameter2, 4);
    EXPECT_NE(world().ListByState(centre_, kStateBurstMark), nullptr);
    EXPECT_TRUE(Chained(centre_).empty()) << "the caster's target";
    EXPECT_EQ(world().ListByState(far, kStateBurstMark), nullptr);
    EXPECT_TRUE(Chained(far).empty());

    // A marked unit is not marked again.
    Burst(4);
    // A second burst finds `near` already marked and adds no second chained event.
    EXPECT_EQ(Chained(near).size(), 1u);
}

// The chained burst runs frames after the caster set it off: a caster the
// host removed meanwhile, its record reused, sets off nothing.
TEST_F(ChainedBurstTest, ACasterGoneBeforeTheChainedBurstSetsOffNothing) {
    // The handle is kept before the caster is removed. Its record is then filled with 0xA5 and
    // given back a player type and an id, so the burst must find no unit through the handle.
    const int32_t handle = KeepUnitKey(KeyOfUnit(caster_));
    world().TakeOutOfGame(caster_);
    std::memset(static_cast<void*>(caster_), 0xA5, kUnitSize);
    caster_->type = kUnitPlayer;
    caster_->unitId = 1;
    // Clearing the calls makes the empty-walk check cover only the burst below.
    world().ClearCalls();
    ChainedBurstSkillCallback(world().game(), centre_, 0, handle, 1);
    EXPECT_TRUE(world().areaWalks().empty());
    EXPECT_TRUE(Chained(centre_).empty());
}

TEST_F(CombatAreaCallbacksTest, AreaHitsAllocateNothing) {
    gUnitEventSeam.runUnitSkillEvents = &RunSkillEvents;
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off9F1A0, [](int32_t, Unit*, DamageRecord*, int32_t) { return 0; });
    Unit* caster = PlayerAt("Caster", 1050, 1050);
    Unit* wolf = MonsterAt(20, 1052, 1050);
    AreaSkillHitParams skill{};
    AreaWeaponHitParams weapon{};
    weapon.hitFlags = kHitLanded;
    weapon.weaponPercent = 10;
    AreaRecord skillSweep = Area(caster, &skill);
    AreaRecord weaponSweep = Area(caster, &weapon);
    // The first calls run outside the counted scope.
    MrvnEdge_AreaSkillHitCallback(&skillSweep, wolf);   // thunks bind on their first call
    MrvnEdge_AreaWeaponHitCallback(&weaponSweep, wolf);
    world().ClearCalls();
    const size_t before = world().damageSteps().size();
    {
        testing::AllocationScope scope;
        MrvnEdge_AreaSkillHitCallback(&skillSweep, wolf);
        MrvnEdge_AreaWeaponHitCallback(&weaponSweep, wolf);
        EXPECT_EQ(scope.count(), 0u);
    }
    // Each callback adds three steps inside the scope, six in all; the weapon callback includes
    // AddWeaponDamage because weaponPercent is not 0.
    EXPECT_EQ(world().damageSteps().size(), before + 6);
}

}   // namespace
}   // namespace mrvn
