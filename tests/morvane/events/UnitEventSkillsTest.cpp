// The unit events that hand on to the host's entries (the filters and the
// state timers), the shared heal, the chance to cast, the area damage of
// skill 358 with the do function behind it, and how the host reaches them all.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "morvane/binding/HostEdges.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/core/ids/UnitEventTypes.h"
#include "morvane/events/AreaDamageSkill.h"
#include "morvane/events/AreaEventCallbacks.h"
#include "morvane/events/UnitEventSeam.h"
#include "morvane/rules/CombatAreaCallbacks.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/skills/ServerSkillFunctions.h"
#include "morvane/top/FunctionTableInstallers.h"
#include "tests/morvane/events/UnitEventTestSupport.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/PatchSites.h"
#include "tests/morvane/support/SimMonsterOwner.h"

namespace mrvn {
namespace {

using testing::StatKeyOf;
using testing::ToWord;
using Words = std::vector<uint32_t>;

// Fixture for the unit-event tests: it replaces the host's entries 7, 19, 22, 25 and 27 with
// recorders, so a test can tell from the return value and from hostCalls_ which host entry an
// event handed on to.
class UnitEventSkills : public testing::UnitEventTest {
protected:
    void SetUp() override {
        UnitEventTest::SetUp();
        hostCalls_.clear();
        // Builds one recorder per entry number n. Each call appends n to hostCalls_, notes how
        // many messages had been sent by then, and returns 100 + n, so entry 19 answers 119. A 0
        // result therefore means no host entry ran.
        auto entry = [this](int32_t n) {
            return [this, n](GameInstance*, int32_t, Unit*, Unit*, DamageRecord*, uint32_t, int32_t) {
                hostCalls_.push_back(n);
                // Taking the sent count at the moment of the host call lets the state-timer test
                // check that the host's entry runs before the event sends its own message.
                sentAtHostCall_ = world().sent().size();
                return 100 + n;
            };
        };
        MRVN_STAND_IN(world(), D2GAME_UnitEventEntry7, entry(7));
        MRVN_STAND_IN(world(), D2GAME_UnitEventEntry19, entry(19));
        MRVN_STAND_IN(world(), D2GAME_UnitEventEntry22, entry(22));
        MRVN_STAND_IN(world(), D2GAME_UnitEventEntry25, entry(25));
        MRVN_STAND_IN(world(), D2GAME_UnitEventEntry27, entry(27));
    }
    // Every call in these tests passes kUnitEventHit as the event type. The damage record, key and
    // value default to null and 0 because most events here ignore them.
    static int32_t Call(UnitEventFunction* event, GameInstance* game, Unit* owner, Unit* other,
                        DamageRecord* damage = nullptr, uint32_t key = 0, int32_t value = 0) {
        return event(game, kUnitEventHit, owner, other, damage, key, value);
    }
    // The entry numbers of the host calls, in call order. SetUp empties it, and the tests clear it
    // again between cases.
    std::vector<int32_t> hostCalls_;
    size_t sentAtHostCall_ = 0;
};

// ---- the filtered host entries ------------------------------------------------------------

TEST_F(UnitEventSkills, FilteredEntriesKeepEachTheirOwnerRule) {
    // The units cover each side of the owner rules: two players, plain monsters, a pet owned by
    // Alice, an object, and missiles whose owner is a player, a monster, nobody, or an id (9999)
    // with no unit behind it.
    Unit* alice = world().AddPlayer("Alice");
    Unit* bob = world().AddPlayer("Bob");
    Unit* wolf = Monster();
    Unit* bat = Monster(21);
    Unit* pet = Monster(22);
    testing::SetMonsterOwner(pet, alice);
    Unit* chest = world().AddObject(5);
    auto missileOf = [&](Unit* shooter) {
        Unit* missile = world().AddMissile(7);
        if (shooter != nullptr) {
            missile->ownerType = shooter->type;
            missile->ownerId = shooter->unitId;
        }
        return missile;
    };
    Unit* alicesArrow = missileOf(alice);
    Unit* wolfsArrow = missileOf(wolf);
    Unit* strayArrow = missileOf(nullptr);
    Unit* lostArrow = world().AddMissile(7);
    lostArrow->ownerType = kUnitMonster;
    lostArrow->ownerId = 9999;
    // The ordinal-10278 answer the fixture gives; each case below sets it from its ord10278
    // column.
    ord10278_ = 0;
    struct Case {
        const char* what;
        UnitEventFunction* event;
        Unit* owner;
        Unit* other;
        bool ord10278;
        int32_t result;   // 100 + n when the host's entry n ran
    };
    // Taken together, the cases show that entry 7 refuses any player-against-player hit, that a
    // player's missile counts as its player, and that ownerless or orphaned missiles are refused.
    // A pet counts as a monster for entry 7 but as its player for entry 19. Entries 19 and 27
    // refuse when ordinal 10278 answers for a monster, but not for an object.
    const Case cases[] = {
        {"7: player on player", &MrvnEdge_FilteredUnitEvent7, alice, bob, false, 0},
        {"7: a player's missile on a player", &MrvnEdge_FilteredUnitEvent7, alicesArrow, bob, false, 0},
        {"7: a player on a monster", &MrvnEdge_FilteredUnitEvent7, alice, wolf, false, 107},
        {"7: a monster on a player", &MrvnEdge_FilteredUnitEvent7, wolf, alice, false, 107},
        {"7: a player's pet on a player", &MrvnEdge_FilteredUnitEvent7, pet, bob, false, 107},
        {"7: a monster's missile on a player", &MrvnEdge_FilteredUnitEvent7, wolfsArrow, alice, false, 107},
        {"7: a missile without owner", &MrvnEdge_FilteredUnitEvent7, strayArrow, wolf, false, 0},
        {"7: a missile whose owner is gone", &MrvnEdge_FilteredUnitEvent7, lostArrow, wolf, false, 0},
        {"7: ordinal 10278 is not its rule", &MrvnEdge_FilteredUnitEvent7, alice, wolf, true, 107},
        {"19: player on player", &MrvnEdge_FilteredUnitEvent19, alice, bob, false, 0},
        {"19: a player's pet on a player", &MrvnEdge_FilteredUnitEvent19, pet, bob, false, 0},
        {"19: a monster on a player", &MrvnEdge_FilteredUnitEvent19, wolf, bob, false, 119},
        {"19: a monster of ordinal 10278", &MrvnEdge_FilteredUnitEvent19, alice, bat, true, 0},
        {"19: a monster", &MrvnEdge_FilteredUnitEvent19, alice, bat, false, 119},
        {"19: a player's missile on a player", &MrvnEdge_FilteredUnitEvent19, alicesArrow, bob, false, 119},
        {"19: an object", &MrvnEdge_FilteredUnitEvent19, alice, chest, true, 119},
        {"27: player on player", &MrvnEdge_FilteredUnitEvent27, alice, bob, false, 0},
        {"27: a monster of ordinal 10278", &MrvnEdge_FilteredUnitEvent27, pet, bat, true, 0},
        {"27: a monster on a player", &MrvnEdge_FilteredUnitEvent27, wolf, bob, false, 127},
        {"27: a monster", &MrvnEdge_FilteredUnitEvent27, pet, bat, false, 127},
    };
    DamageRecord damage{};
    // The calls are cleared per case, so last() below is the call this case made and not one left
    // over from an earlier case.
    for (const Case& c : cases) {
        ord10278_ = c.ord10278 ? 1 : 0;
        world().ClearCalls();
        EXPECT_EQ(Call(c.event, world().game(), c.owner, c.other, &damage, 0x1234, 9), c.result) << c.what;
        if (c.result == 0) continue;
        // The result is converted back to its entry number to pick the recorder to inspect: 119
        // gives 19, and anything other than 7 or 19 is taken as 27.
        const int32_t n = c.result - 100;
        testing::StandIn& host = world().Calls(n == 7    ? acc::D2GAME_UnitEventEntry7
                                               : n == 19 ? acc::D2GAME_UnitEventEntry19
                                                         : acc::D2GAME_UnitEventEntry27);
        // The filter hands on all seven arguments unchanged, including the damage pointer, the key
        // 0x1234 and the value 9.
        EXPECT_EQ(host.last(), (Words{ToWord(world().game()), kUnitEventHit, ToWord(c.owner), ToWord(c.other),
                                      ToWord(&damage), 0x1234, 9}))
            << c.what;
    }
    // A null game, a null owner or a null other unit makes each filtered event return 0.
    for (UnitEventFunction* event :
         {&MrvnEdge_FilteredUnitEvent7, &MrvnEdge_FilteredUnitEvent19, &MrvnEdge_FilteredUnitEvent27}) {
        EXPECT_EQ(Call(event, nullptr, wolf, alice), 0);
        EXPECT_EQ(Call(event, world().game(), nullptr, alice), 0);
        EXPECT_EQ(Call(event, world().game(), wolf, nullptr), 0);
    }
}

// ---- the state timers -----------------------------------------------------------------------

TEST_F(UnitEventSkills, StateTimersFollowTheHostsEntryToAPlayersClient) {
    // Each case describes one unit and the stat list it carries: which event runs, the host entry
    // that event must call, whether the unit is a player, the list's state, and the value of stat
    // 132 on that list.
    struct Case {
        const char* what;
        UnitEventFunction* event;
        int32_t hostEntry;
        bool player;
        int32_t listState;   // the state of the unit's list, 0 none
        int32_t timer;       // its stat 132
        Words bytes;         // the message, empty for none
    };
    const Case cases[] = {
        {"22: state 14",
         &MrvnEdge_StateTimerEvent22,
         22,
         true,
         14,
         30 * 256 + 255,
         {0x83, 14, 0, 0x2C, 0x01, 7, 0, 0, 0, 0, 0, 4, 30, 0, 0, 0}},
        {"25: state 151",
         &MrvnEdge_StateTimerEvent25,
         25,
         true,
         151,
         0x12345 * 256,
         {0x83, 151, 0, 0x2C, 0x01, 7, 0, 0, 0, 0, 0, 4, 0x45, 0x23, 0x01, 0}},
        {"22 does not send state 151", &MrvnEdge_StateTimerEvent22, 22, true, 151, 30 * 256, {}},
        {"a timer of 0", &MrvnEdge_StateTimerEvent22, 22, true, 14, 0, {}},
        {"a negative timer", &MrvnEdge_StateTimerEvent25, 25, true, 151, -256, {}},
        {"no list", &MrvnEdge_StateTimerEvent25, 25, true, 0, 0, {}},
        {"a monster", &MrvnEdge_StateTimerEvent22, 22, false, 14, 30 * 256, {}},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh world, so a list or a message from one case cannot leak
        // into the next.
        Fresh();
        Unit* unit = c.player ? world().AddPlayer("Alice") : Monster();
        if (c.listState != 0) {
            StatList* list = world().NewStatList(0, c.listState);
            list->skillId = 300;
            list->skillLevel = 7;
            world().SetListStat(list, 132, c.timer);
            world().Attach(unit, list);
        }
        Unit* other = Monster(21);
        // Whether or not a message goes out, the event returns the host entry's answer, and that
        // entry runs exactly once.
        EXPECT_EQ(Call(c.event, world().game(), unit, other, nullptr, 5, 6), 100 + c.hostEntry) << c.what;
        EXPECT_EQ(hostCalls_, (std::vector<int32_t>{c.hostEntry})) << c.what;
        EXPECT_EQ(sentAtHostCall_, 0u) << c.what << ": the host's entry first";
        if (c.bytes.empty()) {
            EXPECT_TRUE(world().sent().empty()) << c.what;
            continue;
        }
        ASSERT_EQ(world().sent().size(), 1u) << c.what;
        // The message goes only to the client of the player whose list carries the state.
        EXPECT_EQ(world().sent()[0].client, PlayerDataOf(unit)->client) << c.what;
        EXPECT_EQ(Words(world().sent()[0].bytes.begin(), world().sent()[0].bytes.end()), c.bytes) << c.what;
    }
}

// ---- the shared heal ----------------------------------------------------------------------

TEST_F(UnitEventSkills, SharedHealHealsTheUnitAndItsOwnerOrRefuses) {
    // Calc 21 gives a player ten times the level and gives any other unit -1. The heal amount at
    // value 4 is therefore 40.
    constexpr int32_t kSkill = 300;
    skills_[kSkill].calcs[1] = 21;
    world().SetSkillCalc(kSkill, 21,
                         [](Unit* unit, int32_t level) { return unit->type == kUnitPlayer ? level * 10 : -1; });
    std::vector<std::pair<Unit*, uint32_t>> healed;
    Unit* unhealed = nullptr;
    // Records every heal the host performs. It reports success except for the unit named in
    // unhealed, which lets the test model a heal that did nothing.
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off4DF20, [&](uint32_t amount, Unit* unit) {
        healed.emplace_back(unit, amount);
        return unit == unhealed ? 0 : 1;
    });
    Unit* alice = world().AddPlayer("Alice");
    Unit* pet = Monster(20);
    testing::SetMonsterOwner(pet, alice);
    Unit* bob = world().AddPlayer("Bob");
    Unit* healable = Monster(30);
    // Class 30 is marked healable in difficulty 1 only; the refusals below set difficulty 0 to
    // show that the same monster is then refused.
    classes_[30].perDifficulty[1] = 1;
    Unit* chest = world().AddObject(5);
    world().game()->difficulty = 1;

    // One call heals the pet and then its owner by the same amount, and each of the two shows one
    // {151, 0} display.
    EXPECT_EQ(Call(&MrvnEdge_SharedHealEvent, world().game(), pet, bob, nullptr, kSkill, 4), 1);
    EXPECT_EQ(healed, (std::vector<std::pair<Unit*, uint32_t>>{{pet, 40}, {alice, 40}}));
    EXPECT_EQ(Shown(pet), (std::vector<Words>{{151, 0}}));
    EXPECT_EQ(Shown(alice), (std::vector<Words>{{151, 0}}));

    healed.clear();
    unhealed = alice;   // the host's heal did nothing for the owner
    // With level 2 both get 20. The owner's failed heal adds no second display, which is why
    // Shown(alice) still has one entry.
    EXPECT_EQ(Call(&MrvnEdge_SharedHealEvent, world().game(), pet, healable, nullptr, kSkill, 2), 1);
    EXPECT_EQ(healed, (std::vector<std::pair<Unit*, uint32_t>>{{pet, 20}, {alice, 20}}));
    EXPECT_EQ(Shown(alice).size(), 1u);

    struct Case {
        const char* what;
        Unit* owner;
        Unit* other;
        int32_t skill;
        int32_t ord10830;
        Unit* dead;
        uint8_t difficulty;
    };
    // Each refusal returns 0 before any heal: an object as the other party, a monster not healable
    // in this difficulty, ordinal 10830 answering, a dead unit or dead owner, skill 400 with no
    // record, and a null unit or other party.
    const Case refusals[] = {
        {"an object", pet, chest, kSkill, 0, nullptr, 1},
        {"a monster not healed in this difficulty", pet, healable, kSkill, 0, nullptr, 0},
        {"ordinal 10830", pet, bob, kSkill, 1, nullptr, 1},
        {"the unit is dead", pet, bob, kSkill, 0, pet, 1},
        {"the owner is dead", pet, bob, kSkill, 0, alice, 1},
        {"no skill record", pet, bob, 400, 0, nullptr, 1},
        {"no other party", pet, nullptr, kSkill, 0, nullptr, 1},
        {"no unit", nullptr, bob, kSkill, 0, nullptr, 1},
    };
    for (const Case& c : refusals) {
        healed.clear();
        ord10830_ = c.ord10830;
        // dead_ names the one unit the fixture reports as dead for this case; nullptr marks no
        // unit dead.
        dead_ = {c.dead};
        world().game()->difficulty = c.difficulty;
        EXPECT_EQ(Call(&MrvnEdge_SharedHealEvent, world().game(), c.owner, c.other, nullptr,
                       static_cast<uint32_t>(c.skill), 4),
                  0)
            << c.what;
        EXPECT_TRUE(healed.empty()) << c.what;
    }
    EXPECT_EQ(Call(&MrvnEdge_SharedHealEvent, nullptr, pet, bob, nullptr, kSkill, 4), 0);
}

// ---- the chance to cast ----------------------------------------------------------------------

class ChanceCast : public UnitEventSkills {
protected:
    // The chance is stored in stat 201, keyed by a parameter that packs the skill and its level.
    static constexpr int32_t kSkill = 300;
    static constexpr int32_t kStat = 201;
    void SetUp() override {
        UnitEventSkills::SetUp();
        // The shift of 38 acts as 6, so with the mask 0x3F the low six bits of the parameter are
        // the level and the bits above them are the skill.
        world().tables()->skillParameterShift = 6 + 32;   // taken modulo 32
        world().tables()->skillParameterMask = 0x3F;
        // OffF17E0 is the cast at another unit. OffF14F0 is the placement search, which records
        // what its four out-values held on entry and writes target_ into the third and fourth.
        // Off7A440 is the cast at a point.
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffF17E0, [](Unit*, Unit*, int32_t, int32_t, int32_t) { return 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffF14F0,
                              [this](uint32_t, Unit*, GameInstance*, int32_t, int32_t, int32_t, int32_t, uint32_t* o1,
                                     uint32_t* o2, uint32_t* o3, uint32_t* o4, int32_t) {
                                  outsSeen_ = {*o1, *o2, *o3, *o4};
                                  *o3 = target_[0];
                                  *o4 = target_[1];
                                  // placed_ is the placement's result; the Refusals test sets it
                                  // to 0 to show that the event then gives up.
                                  return placed_;
                              });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off7A440,
                              [](Unit*, int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; });
        caster_ = Monster();
        caster_->path->targetX = 5100;
        caster_->path->targetY = static_cast<int16_t>(40000);   // read as unsigned
        // A base value of 100 under the packed parameter gives the caster a chance of 100 for
        // skill 300 at level 5.
        world().SetBaseStat(caster_, kStat, 100, Parameter());
    }
    // With the default arguments this gives 300 << 6 | 5 = 19205, which the shift and mask above
    // split back into skill 300, level 5.
    static constexpr int32_t Parameter(int32_t skill = kSkill, int32_t level = 5) { return skill << 6 | level; }
    int32_t Cast(Unit* other, int32_t parameter = Parameter()) {
        return Call(&MrvnEdge_ChanceCastSkillEvent, world().game(), caster_, other, nullptr,
                    StatKeyOf(kStat, parameter), 0);
    }
    Unit* caster_ = nullptr;
    uint32_t target_[2] = {0, 0};
    int32_t placed_ = 1;
    Words outsSeen_;
};

TEST_F(ChanceCast, PathsByTargetAndSkill) {
    Unit* wolf = Monster(21);
    // The other unit, not a self skill.
    EXPECT_EQ(Cast(wolf), 1);
    // When an ordinary skill has another unit, the event casts at that unit, passing the unit, the
    // caster, the skill, the level and 0, and skips the placement search.
    EXPECT_EQ(world().Calls(acc::D2GAME_OffF17E0).last(), (Words{ToWord(wolf), ToWord(caster_), kSkill, 5, 0}));
    EXPECT_TRUE(world().Calls(acc::D2GAME_OffF14F0).calls().empty());

    struct Case {
        const char* what;
        bool withOther;
        int16_t targetKind;
        uint32_t placedX, placedY;
        Words selfFlag;   // the last value of the placement, empty when not called
        Words cast;       // Off7A440's values, empty when not called
    };
    // A target kind of 5 makes the placement run even with another unit, and its last argument
    // becomes 1. Without another unit the placement runs with 0. A placed point of (0, 0) makes
    // the cast fall back to the path's target of 5100, 40000.
    const Case cases[] = {
        {"self with another unit", true, 5, 6000, 6100, {1}, {ToWord(caster_), kSkill, 5, 6000, 6100, 0}},
        {"no other unit", false, 0, 6000, 6100, {0}, {ToWord(caster_), kSkill, 5, 6000, 6100, 0}},
        {"no point found: the path's target", false, 0, 0, 0, {0}, {ToWord(caster_), kSkill, 5, 5100, 40000, 0}},
    };
    for (const Case& c : cases) {
        world().ClearCalls();
        skills_[kSkill].targetKind = c.targetKind;
        target_[0] = c.placedX;
        target_[1] = c.placedY;
        EXPECT_EQ(Cast(c.withOther ? wolf : nullptr), 1) << c.what;
        EXPECT_TRUE(world().Calls(acc::D2GAME_OffF17E0).calls().empty()) << c.what;
        const Words placement = world().Calls(acc::D2GAME_OffF14F0).last();
        // The placement always starts from 0, the caster, the game, skill and level, and the
        // path's target as unsigned coordinates, so 40000 stays 40000 and is not read as a
        // negative 16-bit value.
        EXPECT_EQ(Words(placement.begin(), placement.begin() + 7),
                  (Words{0, ToWord(caster_), ToWord(world().game()), kSkill, 5, 5100, 40000}))
            << c.what;
        EXPECT_EQ(Words{placement.at(11)}, c.selfFlag) << c.what;
        // The event zeroes the four out-values before the placement runs, so a point left
        // unwritten reads as (0, 0).
        EXPECT_EQ(outsSeen_, (Words{0, 0, 0, 0})) << c.what;
        EXPECT_EQ(world().Calls(acc::D2GAME_Off7A440).last(), c.cast) << c.what;
    }
}

TEST_F(ChanceCast, Refusals) {
    skills_[kSkill].targetKind = 5;
    world().ClearCalls();
    // Each refusal changes one condition and then restores it: a failed placement, state 54 on the
    // caster, no path, skill 450 with no record, and a chance of 0. None of them reaches the point
    // cast.
    placed_ = 0;
    EXPECT_EQ(Cast(nullptr), 0) << "nowhere to cast";
    placed_ = 1;
    world().SetState(caster_, 54, true);
    EXPECT_EQ(Cast(nullptr), 0) << "state 54";
    world().SetState(caster_, 54, false);
    Path* path = caster_->path;
    caster_->path = nullptr;
    EXPECT_EQ(Cast(nullptr), 0) << "no path";
    caster_->path = path;
    world().SetBaseStat(caster_, kStat, 100, Parameter(450));
    EXPECT_EQ(Cast(nullptr, Parameter(450)), 0) << "a skill without its record";
    world().SetBaseStat(caster_, kStat, 0, Parameter());
    EXPECT_EQ(Cast(nullptr), 0) << "no chance";
    EXPECT_EQ(world().Calls(acc::D2GAME_Off7A440).calls().size(), 0u);
    // A null game also returns 0.
    EXPECT_EQ(
        Call(&MrvnEdge_ChanceCastSkillEvent, nullptr, caster_, nullptr, nullptr, StatKeyOf(kStat, Parameter()), 0), 0);
}

// ---- the area damage of skill 358 and do entry 163 -----------------------------------------------

class AreaDamage : public UnitEventSkills {
protected:
    // Skill 358's record sets calc 41 (a fixed 30) as the damage percent, calc 43 (5 + level) as
    // the radius, the flags copied into each hit, and a source damage weight of 64.
    static constexpr int32_t kSkill = 358;
    void SetUp() override {
        UnitEventSkills::SetUp();
        world().AddLevel(2, 0);
        world().AddLevel(157, 4);
        room_ = world().AddRoom(2, 1000, 1000, 200, 200);
        SkillRecord& record = skills_[kSkill];
        record.calcs[0] = 41;
        record.calcs[2] = 43;
        record.hitFlags = 0x11;
        record.resultFlags = 0x5;
        record.sourceDamageWeight = 64;
        world().SetSkillCalc(kSkill, 41, 30);
        world().SetSkillCalc(kSkill, 43, [](Unit*, int32_t level) { return 5 + level; });
        MRVN_STAND_IN(world(), D2COMMON_GetPathTargetUnit, [this](Path*) { return pathTarget_; });
        // Records a copy of the damage record each hit carries, taken at the moment of the hit.
        MRVN_STAND_IN(world(), D2GAME_OffA1210, [this](AreaRecord* sweep, Unit*) {
            hit_.push_back(*static_cast<const DamageRecord*>(sweep->parameters));
            return 1;
        });
        // Gives the prepared damage 1000 physical, 1000 fire and 400 total taken, so the scaling
        // at higher levels shows in round numbers.
        world().OnDamageStep("PrepareSkillDamage", [](DamageRecord* r) {
            r->physical = 1000;
            r->fire = 1000;
            r->totalTaken = 400;
        });
        // Damage kinds: physical counts, fire does not, one offset is outside the record.
        auto* kinds = &MRVN_HOST_VARIABLE(D2GAME_DamageTypeTable);
        // Three damage kinds: offset 0x08 is in use, offset 0x10 is not, and offset 0x200 is in
        // use but lies past the record. The test expects only the in-use amount inside the record
        // to be scaled.
        std::memset(static_cast<void*>(kinds), 0, 12 * sizeof(DamageElementEntry));
        kinds[0].amountOffset = 0x08;
        kinds[0].inUse = 1;
        kinds[1].amountOffset = 0x10;
        kinds[2].amountOffset = 0x200;
        kinds[2].inUse = 1;
        caster_ = Monster();
        world().Place(caster_, room_, 1050, 1050);
        target_ = Monster(21);
        world().Place(target_, room_, 1060, 1050);
        pathTarget_ = target_;
        Unit* bystander = Monster(22);
        world().Place(bystander, room_, 1062, 1050);
        // The event hit leaves out the caster's own target: the bystander is hit.
        world().SetAreaFilter([this](uint32_t, Unit*, Unit* unit) { return unit != caster_; });
    }
    Room* room_ = nullptr;
    Unit* caster_ = nullptr;
    Unit* target_ = nullptr;
    Unit* pathTarget_ = nullptr;
    std::vector<DamageRecord> hit_;
};

TEST_F(AreaDamage, AMonstersOwnSkillDamageUnscaledAtLevel1And75PercentAbove) {
    // Through the event at level 1, the area walk is centred on the target at (1060, 1050) with
    // radius 5 + 1 = 6. It uses the sweep filter and the area hit callback, and the damage is
    // prepared from the caster toward the target with weight 64.
    EXPECT_EQ(Call(&MrvnEdge_AreaDamage358Event, world().game(), caster_, target_), 1);
    ASSERT_EQ(world().areaWalks().size(), 1u);
    const testing::AreaWalk& walk = world().areaWalks()[0];
    EXPECT_EQ(walk.source, caster_);
    EXPECT_EQ(std::vector<int32_t>({walk.x, walk.y, walk.radius}), (std::vector<int32_t>{1060, 1050, 6}));
    EXPECT_EQ(walk.filter, kAreaSweepFilter);
    EXPECT_EQ(walk.callback, reinterpret_cast<void*>(&MrvnEdge_AreaEventHitCallback));
    EXPECT_EQ(walk.last, 0);
    const testing::DamageStep& prepare = world().damageSteps().at(0);
    EXPECT_EQ(prepare.step, "PrepareSkillDamage");
    EXPECT_EQ(prepare.args.at(0), ToWord(caster_));
    EXPECT_EQ(prepare.args.at(1), 64u);
    EXPECT_EQ(prepare.args.at(3), ToWord(world().game()));
    EXPECT_EQ(prepare.args.at(4), ToWord(target_));
    const DamageRecord& handed = *reinterpret_cast<const DamageRecord*>(prepare.bytes.data());
    // The record handed to the preparation already holds hit flag 1 and the calc-41 percent of 30.
    EXPECT_EQ(handed.hitFlags, 1u);
    EXPECT_EQ(handed.damagePercent, 30);
    ASSERT_EQ(hit_.size(), 1u);
    // The skill record's 0x11 and 0x5 replace the hit's flags, and at level 1 the prepared amounts
    // stay as they are.
    EXPECT_EQ(hit_[0].flags, 0x11u);
    EXPECT_EQ(hit_[0].hitFlags, 0x5u);
    EXPECT_EQ(hit_[0].physical, 1000);
    EXPECT_EQ(hit_[0].fire, 1000);
    EXPECT_EQ(hit_[0].totalTaken, 400);

    // At level 2 the radius grows to 7, and the physical and total-taken amounts are scaled to 75
    // percent: 1000 becomes 750 and 400 becomes 300. Fire, whose kind is not in use, keeps 1000.
    EXPECT_EQ(DoAreaDamageSkill(world().game(), caster_, kSkill, 2), 1);
    ASSERT_EQ(hit_.size(), 2u);
    EXPECT_EQ(world().areaWalks()[1].radius, 7);
    EXPECT_EQ(hit_[1].physical, 750);
    EXPECT_EQ(hit_[1].fire, 1000) << "a kind without its flag";
    EXPECT_EQ(hit_[1].totalTaken, 300);
}

TEST_F(AreaDamage, TheBlowInProgressWithAnotherSkillIsCopiedAndHalved) {
    // The caster is in the middle of a blow with skill 12, not 358, so the area hit reuses that
    // blow's damage and does not prepare its own.
    UnitSkill* other = world().GiveSkill(caster_, 12, 3);
    world().SetActiveSkill(caster_, other);
    auto* blow = world().Allocate<DamageRecord>();
    blow->physical = 800;
    // 0x80000002 halved as an unsigned value is 0x40000001; halving it as a signed value would
    // keep the sign bit, so the expectation shows which halving is done.
    blow->townClearedAmountA = static_cast<int32_t>(0x80000002u);
    blow->townClearedAmountB = 10;
    blow->words[0x44 / 4] = 99;
    blow->pierce = 7;
    auto* current = world().Allocate<CurrentHit>(0x18);
    current->damage = blow;
    caster_->currentHit = current;
    EXPECT_EQ(DoAreaDamageSkill(world().game(), caster_, kSkill, 1), 1);
    EXPECT_TRUE(world().damageSteps().empty()) << "no skill damage of its own";
    ASSERT_EQ(hit_.size(), 1u);
    EXPECT_EQ(hit_[0].physical, 800);
    // The copy halves both cleared amounts (10 becomes 5), zeroes the word at 0x44, keeps pierce
    // and the other amounts, and takes the flags from the skill record. The blow itself is left as
    // it was.
    EXPECT_EQ(hit_[0].townClearedAmountA, 0x40000001);
    EXPECT_EQ(hit_[0].townClearedAmountB, 5);
    EXPECT_EQ(hit_[0].words[0x44 / 4], 0);
    EXPECT_EQ(hit_[0].pierce, 7);
    EXPECT_EQ(hit_[0].flags, 0x11u);
    EXPECT_EQ(hit_[0].hitFlags, 0x5u);
    EXPECT_EQ(blow->townClearedAmountB, 10) << "the blow itself stays";

    // The same skill active: the monster's own damage instead.
    world().SetActiveSkill(caster_, world().GiveSkill(caster_, kSkill, 1));
    EXPECT_EQ(DoAreaDamageSkill(world().game(), caster_, kSkill, 1), 1);
    EXPECT_EQ(world().DamageStepNames(), (std::vector<std::string>{"PrepareSkillDamage"}));
}

TEST_F(AreaDamage, RefusalsAndAPlayersEmptyRecord) {
    Unit* player = world().AddPlayer("Alice");
    world().Place(player, room_, 1040, 1050);
    // A player caster still walks the area, but with a zeroed record and no preparation. Because
    // the record has no landed flag, nobody is recorded as hit.
    EXPECT_EQ(DoAreaDamageSkill(world().game(), player, kSkill, 1), 1);
    EXPECT_TRUE(world().damageSteps().empty());
    EXPECT_EQ(world().areaWalks().size(), 1u);
    EXPECT_TRUE(hit_.empty()) << "a zeroed record has not landed";

    // Each refusal returns 0 without a walk: no path target, a caster standing in level 157, skill
    // 400 with no record, a null other party for the event, and a null game. The walk count stays
    // at the player's one.
    pathTarget_ = nullptr;
    EXPECT_EQ(DoAreaDamageSkill(world().game(), caster_, kSkill, 1), 0) << "no target";
    pathTarget_ = target_;
    Room* townArea = world().AddRoom(157, 20600, 10200, 200, 200);
    world().Place(caster_, townArea, 20700, 10500);
    EXPECT_EQ(DoAreaDamageSkill(world().game(), caster_, kSkill, 1), 0) << "a level with a town area";
    world().Place(caster_, room_, 1050, 1050);
    EXPECT_EQ(DoAreaDamageSkill(world().game(), caster_, 400, 1), 0) << "a skill without its record";
    EXPECT_EQ(Call(&MrvnEdge_AreaDamage358Event, world().game(), caster_, nullptr), 0) << "no other party";
    EXPECT_EQ(Call(&MrvnEdge_AreaDamage358Event, nullptr, caster_, target_), 0);
    EXPECT_EQ(world().areaWalks().size(), 1u);
}

// ---- how the host reaches them ------------------------------------------------------------------

TEST_F(UnitEventSkills, AreaHitsReachTheLifeAndBleedEventsThroughTheSeam) {
    // The seam holds the life-fraction and bleeding-wound events, which the area hit callback
    // reaches through it.
    EXPECT_EQ(gUnitEventSeam.lifeFraction, &LifeFractionEvent);
    EXPECT_EQ(gUnitEventSeam.bleedingWound, &BleedingWoundEvent);
    world().AddLevel(2, 0);
    Room* room = world().AddRoom(2, 1000, 1000, 200, 200);
    Unit* caster = Monster();
    world().Place(caster, room, 1050, 1050);
    Unit* wolf = Monster(21);
    world().Place(wolf, room, 1052, 1050);
    // With stats 135 and 136 at 100 on the caster and ordinal 11104 answering, one landed area hit
    // takes a tenth of the wolf's stat 6 (2560 of 25600) and adds a bleeding-state list.
    world().SetBaseStat(caster, 135, 100);
    world().SetBaseStat(caster, 136, 100);
    world().SetBaseStat(wolf, 6, 25600);
    ord11104_ = 1;
    MRVN_STAND_IN(world(), D2COMMON_GetPathTargetUnit, [](Path*) -> Unit* { return nullptr; });
    MRVN_STAND_IN(world(), D2GAME_OffA1210, [](AreaRecord*, Unit*) { return 1; });
    DamageRecord damage{};
    damage.hitFlags = kHitLanded;
    AreaRecord sweep{};
    sweep.game = world().game();
    sweep.caster = caster;
    sweep.parameters = &damage;
    // The callback is given the sweep directly, with a damage record marked as landed, and returns
    // 1.
    EXPECT_EQ(MrvnEdge_AreaEventHitCallback(&sweep, wolf), 1);
    EXPECT_EQ(world().StatOf(wolf, 6), 25600 - 2560) << "a tenth of the life";
    EXPECT_NE(world().ListByState(wolf, kStateBleeding), nullptr) << "and a bleed";
}

// The twelve as the host's event walk calls them: through their table entry
// after installation, game and type in ecx and edx, five values removed.
TEST_F(UnitEventSkills, EachEntryIsCalledAsTheHostCallsIt) {
    // After installation, each table slot at the table's address plus 4 × index must hold the word
    // for its event.
    ASSERT_EQ(InstallUnitEventCallbacks(), 1);
    const uint32_t table = BoundAddress(acc::D2GAME_UnitEventFunctionTable);
    struct Entry {
        uint32_t index;
        UnitEventFunction* function;
    };
    const Entry entries[] = {
        {6, &MrvnEdge_AttackerTakesDamageEvent}, {7, &MrvnEdge_FilteredUnitEvent7},
        {15, &MrvnEdge_BleedingWoundEvent},      {16, &MrvnEdge_LifeFractionEvent},
        {19, &MrvnEdge_FilteredUnitEvent19},     {22, &MrvnEdge_StateTimerEvent22},
        {23, &MrvnEdge_SharedHealEvent},         {24, &MrvnEdge_ManaAbsorbEvent},
        {25, &MrvnEdge_StateTimerEvent25},       {27, &MrvnEdge_FilteredUnitEvent27},
        {32, &MrvnEdge_AreaDamage358Event},      {33, &MrvnEdge_ChanceCastSkillEvent},
    };
    Unit* alice = world().AddPlayer("Alice");
    Unit* bob = world().AddPlayer("Bob");
    MRVN_STAND_IN(world(), D2COMMON_GetPathTargetUnit, [](Path*) -> Unit* { return nullptr; });
    testing::CallerPage page;
    for (const Entry& e : entries) {
        const auto* word = reinterpret_cast<const uint32_t*>(static_cast<uintptr_t>(table + 4 * e.index));
        EXPECT_EQ(*word, HostWord(reinterpret_cast<const void*>(e.function))) << e.index;
        // Player on player: each refuses at once or, for 22 and 25, answers the host's entry.
        hostCalls_.clear();
        sim::Regs in = testing::kSentinelRegs;
        in.ecx = ToWord(world().game());
        in.edx = kUnitEventHit;
        // The caller pushes five values (Alice, Bob, 0, the key for stat 300, 1) and calls through
        // the slot, while ecx and edx carry the game and the event type.
        const uint8_t* caller = page.CallerThrough({ToWord(alice), ToWord(bob), 0, StatKeyOf(300), 1}, word);
        const sim::CallOutcome out = sim::CallWithRegisters(caller, in, {}, 4);
        // An esi of 0 shows that the callee removed the five values itself. ebx, edi and ebp must
        // come back as the caller set them.
        EXPECT_EQ(out.regs.esi, 0u) << e.index << ": the five values removed";
        EXPECT_EQ(out.regs.ebx, in.ebx) << e.index;
        EXPECT_EQ(out.regs.edi, in.edi) << e.index;
        EXPECT_EQ(out.regs.ebp, in.ebp) << e.index;
        // Player on player, only entries 22 and 25 return nonzero, and what they return is their
        // host entry's 100 + index; every other entry refuses with 0.
        const bool handsOn = e.index == 22 || e.index == 25;
        EXPECT_EQ(out.regs.eax, handsOn ? 100u + e.index : 0u) << e.index;
    }
}

TEST_F(UnitEventSkills, HitEventsAllocateNothing) {
    // The setup lets each of the five events do real work, so that the counted run covers their
    // working paths and not only early refusals.
    ord11104_ = 1;
    Unit* owner = world().AddPlayer("Alice");
    world().SetBaseStat(owner, 135, 100);
    world().SetBaseStat(owner, 136, 100);
    world().SetBaseStat(owner, 12, 5);
    world().SetBaseStat(owner, 501, 20);
    Unit* wolf = Monster(21);
    wolf->flags |= kUnitFlagTakesReturnedDamage;
    world().SetBaseStat(owner, 78, 10);
    world().SetBaseStat(wolf, 6, 256000);
    DamageRecord damage{};
    auto run = [&] {
        Call(&MrvnEdge_AttackerTakesDamageEvent, world().game(), owner, wolf, &damage, StatKeyOf(78));
        Call(&MrvnEdge_LifeFractionEvent, world().game(), owner, wolf, &damage, 0x880000);
        Call(&MrvnEdge_BleedingWoundEvent, world().game(), owner, wolf, nullptr, 0x870000);
        Call(&MrvnEdge_FilteredUnitEvent19, world().game(), owner, wolf, &damage, 0, 0);
        Call(&MrvnEdge_StateTimerEvent22, world().game(), owner, wolf, &damage, 0, 0);
    };
    run();   // thunks bind on their first call
    world().ClearCalls();
    {
        // Within the scope the second run must allocate nothing. The calls were cleared before it,
        // so the counts below refer to this run alone.
        testing::AllocationScope scope;
        run();
        EXPECT_EQ(scope.count(), 0u);
    }
    // Ord10689 runs once in the counted run, which shows the life fraction was taken. hostCalls_
    // was not cleared, so entries 19 and 22 appear from both runs.
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10689).calls().size(), 1u) << "the life fraction was taken";
    EXPECT_EQ(hostCalls_.size(), 4u) << "both host entries ran (twice: warm-up and counted)";
    EXPECT_NE(world().ListByState(wolf, kStateBleeding), nullptr);
}

}   // namespace
}   // namespace mrvn
