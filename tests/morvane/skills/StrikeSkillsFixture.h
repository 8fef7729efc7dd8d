// The simulated world the strike, charge and leap entries run in: a monster
// caster and its target in one room, a skill record with its calcs, and
// answers for the host routines the world does not model.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/skills/StrikeSkills.h"
#include "tests/morvane/support/AttackRollHost.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn::strike_test {

using testing::ToWord;
using Words = std::vector<uint32_t>;
using Entry = int32_t MRVN_FASTCALL (*)(GameInstance*, Unit*, int32_t, int32_t);

// The skill id every entry runs with. SetUp makes 200 skill records, so this id has one, while id
// 200, which the table test uses, has none.
inline constexpr int32_t kSkill = 60;
inline constexpr int32_t kLevel = 4;
// The calc ids placed in the record's calc slots. Each one answers 0 until a test gives it a value
// through SetSkillCalc.
inline constexpr int32_t kCalc1 = 101, kCalc2 = 102, kCalc3 = 103, kCalc4 = 104;
inline constexpr int32_t kLengthCalc = 105, kRangeCalc = 106, kClientCalc2 = 107, kClientCalc3 = 108;
inline constexpr int32_t kArea = 5;
// The game frame for every test. Expected expiry and event frames are written from it, such as
// kFrame + 40 or kFrame + 400.
inline constexpr uint32_t kFrame = 1000;
// The host's hit-bonus routine answers this value for every call, whatever unit and skill it is
// given.
inline constexpr int32_t kHitBonus = 7;

// Fixture world for the strike entries. It has one area (kArea) and one room at (1000, 1000) that
// is 200 across. It holds a monster of class 700 as caster at (1050, 1060) and one of class 701 as
// target at (1052, 1061), and the caster has skill kSkill at level 4 as its active skill. The host
// routines answer from the member fields below, so a test steers a routine by changing a field,
// not by installing it again.
class StrikeSkills : public testing::WorldTest {
protected:
    // The record tables are made before the units and the skill, because GetSkillRecord and
    // GiveSkill read the records made here.
    void SetUp() override {
        WorldTest::SetUp();
        world().MakeSkillRecords(200);
        world().MakeMissileRecords(50);
        world().MakeMonsterClassRecords(800);
        world().MakeStateRecords(300);
        world().MakeItemStatCostRecords(600);
        world().game()->frame = kFrame;
        world().AddLevel(kArea, 0);
        room_ = world().AddRoom(kArea, 1000, 1000, 200, 200);
        caster_ = world().AddMonster(700);
        world().Place(caster_, room_, 1050, 1060);
        target_ = world().AddMonster(701);
        world().Place(target_, room_, 1052, 1061);
        // The path-target routine answers pathTarget_. It starts as the target; tests set it to
        // null or to the caster to see the entries refuse.
        pathTarget_ = target_;
        record_ = GetSkillRecord(kSkill);
        record_->calcs[0] = kCalc1;
        record_->calcs[1] = kCalc2;
        record_->calcs[2] = kCalc3;
        record_->calcs[3] = kCalc4;
        record_->auraLengthCalc = kLengthCalc;
        record_->auraRangeCalc = kRangeCalc;
        record_->clientCalcs[1] = kClientCalc2;
        record_->clientCalcs[2] = kClientCalc3;
        record_->auraState = 150;
        record_->auraTargetState = 151;
        record_->auraStats[0] = 200;
        // Only the first aura stat slot carries a stat. The unused stat, missile and progress
        // slots hold -1, so nothing is launched or run from them unless a test fills a slot.
        for (int i = 1; i < 6; ++i) record_->auraStats[i] = -1;
        for (int i = 0; i < 3; ++i) record_->serverMissiles[i] = -1;
        for (int i = 0; i < 3; ++i) record_->progressFunctions[i] = -1;
        // Every calc the record names answers 0 by default. A test sets only the calcs its entry
        // reads.
        for (int32_t calc : {kCalc1, kCalc2, kCalc3, kCalc4, kLengthCalc, kRangeCalc, kClientCalc2, kClientCalc3})
            world().SetSkillCalc(kSkill, calc, 0);
        world().SetSkillCalc(kSkill, 0, 0);   // the record's calcs left unset
        // The unit's skill is made active, so Flags, SetFlags and SetStored below act on it.
        active_ = world().GiveSkill(caster_, kSkill, kLevel);
        world().SetActiveSkill(caster_, active_);

        world().MakeLevelRecords(20);
        // The level record of the fixture's area carries teleport mode 1.
        world().AddLevelRecord(kArea)->teleportMode = 1;
        // The skill-target point routine writes pointX_ and pointY_ and answers hasPoint_. The
        // teleport and stacking-charge tests expect (1100, 1120) from it, and clearing hasPoint_
        // makes those entries refuse.
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_GetSkillTargetXY, [this](Unit*, int32_t* x, GameInstance*, int32_t* y) {
            *x = pointX_, *y = pointY_;
            return hasPoint_ ? 1 : 0;
        });
        MRVN_STAND_IN(world(), D2COMMON_GetPathTargetUnit, [this](Path*) { return pathTarget_; });
        // The hit record lookup answers hitRecord_. It is null by default, so entries that follow
        // an earlier hit refuse until a test points it at a record.
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_FindHitRecord, [this](Unit*, Unit*) { return hitRecord_; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off92A60,
                              [](Unit*, GameInstance*, Unit*, int32_t, int32_t) { return 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off91B70, [](DamageRecord*, Unit*, GameInstance*) { return 0; });
        // Only the unit held in dead_ counts as dead; with dead_ null, no unit does.
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_IsUnitDead, [this](Unit* unit) { return unit == dead_ ? 1 : 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off9F1A0, [](int32_t, Unit*, DamageRecord*, int32_t) { return 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off922A0, [](Unit*, DamageRecord*) { return 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off91E30, [](Unit*, DamageRecord*) { return 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off7A190,
                              [](Unit*, Unit*, int32_t, int32_t, uint32_t, int32_t, int32_t) { return 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off92360,
                              [](Unit*, GameInstance*, DamageRecord*, Unit*, int32_t, int32_t) { return 0; });
        // The attack check answers canAttack_. Tests clear it to make a blow miss, and the pulse
        // test uses it to pick between its hostile and friendly answers.
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_CanAttackTarget,
                              [this](Unit*, Unit*, GameInstance*) { return canAttack_ ? 1 : 0; });
        // The answers of these routines come from arrived_, hold_ and found_. Their defaults are
        // false, 0 and null.
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off28740,
                              [this](Unit*, GameInstance*, UnitSkill*) { return arrived_ ? 1 : 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off983B0, [this](Unit*) { return hold_; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off98E30, [this](Unit*, GameInstance*) { return found_; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off7A0F0, [](Unit*, int32_t) { return 0; });
        MRVN_STAND_IN(world(), D2COMMON_GetSkillHitBonus, [](Unit*, int32_t, int32_t) { return kHitBonus; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10689, [](Unit*, int32_t, int32_t) {});
        MRVN_STAND_IN(world(), D2COMMON_Ord11073, [](Room*, int32_t, int32_t, int32_t, int32_t) {});
        MRVN_STAND_IN(world(), D2COMMON_Ord10123, [](Unit*) { return 3; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10589, [](Unit*) { return 2; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10993, [](Unit*) { return 0; });
        // This count answers counter_, which is 0 unless a test changes it.
        MRVN_STAND_IN(world(), D2COMMON_Ord10179, [this](UnitSkill*) { return counter_; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10748, [](UnitSkill*, int32_t) {});
        MRVN_STAND_IN(world(), D2GAME_OffA28F0,
                      [](GameInstance*, int32_t, Unit*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                         int32_t) -> Unit* { return nullptr; });
        MRVN_STAND_IN(world(), D2GAME_OffE2240, [](Unit*, int32_t) {});
        MRVN_STAND_IN(world(), D2GAME_OffA1210, [](AreaRecord*, Unit*) { return 1; });
        // The missile level value is three times the level, so 12 at kLevel 4.
        MRVN_STAND_IN(world(), D2COMMON_GetMissileLevelValue, [](int32_t, int32_t level) { return level * 3; });
        // The skill hit's own damage (entry 50): no additions from the host.
        MRVN_STAND_IN(world(), D2COMMON_Ord10323, [](Unit*, int32_t*, int32_t*, int32_t*) {});
        MRVN_STAND_IN(world(), D2COMMON_Ord10239, [](Unit*) { return 0; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10255, [](Unit*) { return 0; });
        // The skill's aura on the caster (162, 178): no class rules, so a monster refuses it.
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off1320, [](int32_t) { return 0; });
        MRVN_STAND_IN(world(), D2COMMON_Ord11104, [](Unit*) { return 0; });
    }

    // The attack roll lands (the host's reach, defense and avoid answers
    // leave a chance of 100 and nothing avoided) or is refused by the host.
    void LandHits() {
        // These base stats, together with the roll host installed next, make the roll land as the
        // comment above describes.
        world().SetBaseStat(caster_, 19, 1000);
        world().SetBaseStat(caster_, kStatLevel, 10);
        roll_.Install(world());
    }

    // Calls the entry directly, not through the table, with the game, the caster, the skill
    // (kSkill unless given) and kLevel. It returns the entry's answer.
    int32_t Run(Entry entry, int32_t skill = kSkill) { return entry(world().game(), caster_, skill, kLevel); }
    // Reads the active skill's flags. The table test expects exactly 0x1000 after entry 153.
    uint32_t Flags() { return D2COMMON_GetSkillFlags(active_); }
    void SetFlags(uint32_t flags) { D2COMMON_SetSkillFlags(active_, flags); }
    // Writes the stored target point of the active skill through the host's setters.
    void SetStored(int32_t x, int32_t y) {
        D2COMMON_SetSkillTargetX(active_, x);
        D2COMMON_SetSkillTargetY(active_, y);
    }
    // The unit's pending timed events of a kind, by frame.
    std::vector<int32_t> EventFrames(Unit* unit, int16_t kind) const {
        std::vector<int32_t> frames;
        // Walks the singly linked list from unit->timedEvents, so the frames come in list order,
        // not sorted. A unit with no events gives an empty vector.
        for (TimedEvent* event = unit->timedEvents; event != nullptr; event = event->next)
            if (event->kind == kind) frames.push_back(event->frame);
        return frames;
    }
    // Rebuilds the record a damage step captured. The step's bytes must hold at least
    // sizeof(DamageRecord), and memcpy through void* fills the record without reading it in place.
    DamageRecord RecordOf(const testing::DamageStep& step) const {
        DamageRecord record{};
        std::memcpy(static_cast<void*>(&record), step.bytes.data(), sizeof record);
        return record;
    }

    Room* room_ = nullptr;
    Unit* caster_ = nullptr;
    Unit* target_ = nullptr;
    Unit* pathTarget_ = nullptr;
    SkillRecord* record_ = nullptr;
    UnitSkill* active_ = nullptr;
    // A null hitRecord_ means the lookup finds no hit.
    DamageRecord* hitRecord_ = nullptr;
    // This is null, so no unit counts as dead until a test sets it.
    Unit* dead_ = nullptr;
    Unit* found_ = nullptr;
    // By default the attack check agrees and the target point exists.
    bool canAttack_ = true;
    bool hasPoint_ = true;
    // The point the target routine writes whenever it is called.
    int32_t pointX_ = 1100, pointY_ = 1120;
    bool arrived_ = false;
    int32_t hold_ = 0;
    int32_t counter_ = 0;
    // The attack-roll host that LandHits installs. Tests that never call LandHits leave it
    // uninstalled.
    testing::AttackRollHost roll_;
};

}   // namespace mrvn::strike_test
