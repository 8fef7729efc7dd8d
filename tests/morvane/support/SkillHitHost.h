// The host routines a skill hit's damage asks besides the damage road: the
// wielded weapon and its checks, the target's two predicates, the host's
// additions to the range and its two steps around the hit. A test sets what
// they answer in the fields; the stand-ins read them at each call, so the
// record must outlive the world's stand-ins (a fixture member).
#pragma once
#include <cstdint>

#include "tests/morvane/support/SimWorld.h"

namespace mrvn::testing {

struct SkillHitHost {
    Unit* wielded = nullptr;                                  // GetWieldedWeapon
    int32_t ord10239 = 0, ord10255 = 0;                       // the target's two predicates
    int32_t addMinimum = 0, addMaximum = 0, addPercent = 0;   // what Ord10323 adds
    uint32_t result = 0x91;                                   // what the host's last step (Off91E30) answers

    void Install(World& world) {
        MRVN_STAND_IN_BRIDGED(world, D2GAME_Off922A0, [](Unit*, DamageRecord*) { return 0; });
        MRVN_STAND_IN_BRIDGED(world, D2GAME_Off91E30, [this](Unit*, DamageRecord*) { return result; });
        MRVN_STAND_IN(world, D2COMMON_GetWieldedWeapon, [this](Inventory*) { return wielded; });
        MRVN_STAND_IN(world, D2COMMON_Ord11006, [](Unit*) { return 1; });
        MRVN_STAND_IN(world, D2COMMON_Ord11160, [](Unit*, int32_t) { return 1; });
        MRVN_STAND_IN(world, D2COMMON_Ord10239, [this](Unit*) { return ord10239; });
        MRVN_STAND_IN(world, D2COMMON_Ord10255, [this](Unit*) { return ord10255; });
        MRVN_STAND_IN(world, D2COMMON_Ord10323, [this](Unit*, int32_t* minimum, int32_t* maximum, int32_t* percent) {
            *minimum += addMinimum;
            *maximum += addMaximum;
            *percent += addPercent;
        });
    }
};

}   // namespace mrvn::testing
