// The world the unit-event tests share: the data tables, the host routines
// the events reach with their answers held by the fixture, and shorthands.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/events/UnitEventCallbacks.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn::testing {

// Every UnitEventTest world starts at this frame, since SetUp writes it into the game before any
// record table is made.
inline constexpr uint32_t kEventFrame = 5000;

// Packs the stat into the high 16 bits and the parameter into the low 16, so StatKeyOf(300, 5) is
// 300 << 16 | 5 = 0x012C0005; a parameter above 0xFFFF, or a negative one, would run into the
// stat's bits.
inline constexpr uint32_t StatKeyOf(int32_t stat, int32_t parameter = 0) {
    return static_cast<uint32_t>(stat) << 16 | static_cast<uint32_t>(parameter);
}

class UnitEventTest : public WorldTest {
protected:
    // Builds the record tables with fixed counts and sends each host routine the events reach to a
    // lambda; the lambdas that capture this answer the fixture's fields as they stand at call
    // time, so a test sets those fields before the call it checks.
    void SetUp() override {
        WorldTest::SetUp();
        world().game()->frame = kEventFrame;
        skills_ = world().MakeSkillRecords(400);
        world().MakeStateRecords(300);
        classes_ = world().MakeMonsterClassRecords(400);
        missiles_ = world().MakeMissileRecords(100);
        world().MakeItemStatCostRecords(512);
        rules_ = world().Allocate<MonsterClassRules>(16);
        MRVN_STAND_IN(world(), D2COMMON_Ord10033, [](int32_t) { return 0; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10226, [](int32_t) { return 0; });
        // Whatever int it is handed, the answer is the rules block allocated just above.
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off1320, [this](int32_t) { return rules_; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10278, [this](Unit*) { return ord10278_; });
        MRVN_STAND_IN(world(), D2COMMON_Ord11104, [this](Unit*) { return ord11104_; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10747, [this](Unit*) { return ord10747_; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10830, [this](Unit*) { return ord10830_; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10689, [](Unit*, int32_t, int32_t) {});
        // Keeps the first five level-band increments it is handed and answers levelBandSum_ plus
        // the level, so with the default 70 and level 12 it gives 82; increments must point at
        // five readable values.
        MRVN_STAND_IN(world(), D2GAME_OffAC940, [this](const int32_t* increments, int32_t level) {
            bandIncrements_.assign(increments, increments + 5);
            return levelBandSum_ + level;
        });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffAF5F0, [this](int32_t) { return levelFactor_; });
        // Answers 1 only for units a test has put in dead_, compared by pointer, and 0 for any
        // other unit.
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_IsUnitDead, [this](Unit* unit) {
            for (Unit* dead : dead_)
                if (dead == unit) return 1;
            return 0;
        });
    }

    // A new world for each case of a table.
    void Fresh() {
        // SetUp reassigns the table pointers, but the answer fields, dead_ and bandIncrements_ are
        // not reset by it, so values an earlier case set carry over into the new world.
        TearDown();
        SetUp();
    }
    // A monster that the host lets take timed states.
    Unit* Monster(int32_t classId = 20) { return world().AddMonster(classId); }

    // Keeps, in call order, the second and third words of each recorded D2COMMON_Ord10689 call
    // whose first word is this unit; that routine does nothing here, so this log is the only trace
    // of it.
    std::vector<std::vector<uint32_t>> Shown(Unit* unit) {
        std::vector<std::vector<uint32_t>> shown;
        for (const auto& call : world().Calls(acc::D2COMMON_Ord10689).calls())
            if (call.at(0) == ToWord(unit)) shown.push_back({call.at(1), call.at(2)});
        return shown;
    }

    SkillRecord* skills_ = nullptr;
    MonsterClassRecord* classes_ = nullptr;
    MissileRecord* missiles_ = nullptr;
    MonsterClassRules* rules_ = nullptr;
    int32_t ord10278_ = 0;
    int32_t ord11104_ = 0;
    int32_t ord10747_ = 0;
    int32_t ord10830_ = 0;
    int32_t levelBandSum_ = 70;   // what the host's level-banded sum gives, plus the level
    int32_t levelFactor_ = 0;
    // The five increments of the last level-band call; empty until that routine has run.
    std::vector<int32_t> bandIncrements_;
    std::vector<Unit*> dead_;
};

}   // namespace mrvn::testing
