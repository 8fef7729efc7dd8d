// The host routines an attack roll asks: the reach, the hit chance's host
// parts (a player's rating, the adjustment of rating and defense, the
// weapon's bonus, the monster-type test) and the avoid and block rolls. By
// default they let the roll land: in reach, a rating of 200, nothing added and
// no chance to avoid or block. A test sets what varies in the fields; the
// stand-ins read them at each call, so the record must outlive the world's
// stand-ins (a fixture member).
#pragma once
#include <cstdint>

#include "tests/morvane/support/SimWorld.h"

namespace mrvn::testing {

struct AttackRollHost {
    int32_t defenseBonus = 0;       // what Ord10672 adds to the defender's defense
    int32_t firstAvoidChance = 0;   // Ord10212: the first avoid roll's chance
    int32_t blockChance = 0;        // OffDA540
    int32_t blockKind = 0;          // what Ord10431 writes

    void Install(World& world) {
        MRVN_STAND_IN(world, D2COMMON_Ord11138, [](Unit*, Unit*, int32_t) { return 1; });
        MRVN_STAND_IN(world, D2COMMON_Ord11133, [](Unit*) { return 5; });
        MRVN_STAND_IN(world, D2COMMON_Ord10143, [](Unit*) { return 3; });
        MRVN_STAND_IN(world, D2COMMON_Ord10672, [this](Unit*) { return defenseBonus; });
        MRVN_STAND_IN(world, D2COMMON_Ord10621, [](Unit*) { return 200; });
        MRVN_STAND_IN_BRIDGED(world, D2GAME_OffDB1F0, [](Unit*, Unit*, int32_t*, int32_t*) { return 0; });
        MRVN_STAND_IN(world, D2GAME_Off372C0, [](Unit*) -> Unit* { return nullptr; });
        MRVN_STAND_IN(world, D2COMMON_Ord10804, [](int32_t, Unit*, Unit*, Unit*, int32_t, int32_t) { return 0; });
        MRVN_STAND_IN_BRIDGED(world, D2GAME_Off1620,
                              [](int32_t t, int32_t parameter) { return t == parameter ? 1 : 0; });
        MRVN_STAND_IN_BRIDGED(world, D2GAME_OffDCE70, [](Unit*, Unit*) { return 0; });
        MRVN_STAND_IN(world, D2COMMON_Ord10212, [this](Unit*, int32_t) { return firstAvoidChance; });
        MRVN_STAND_IN_BRIDGED(world, D2GAME_OffDA540, [this](Unit*) { return blockChance; });
        MRVN_STAND_IN(world, D2COMMON_Ord10431, [this](int32_t, Unit*, Inventory*, int32_t* kind, int32_t, int32_t) {
            *kind = blockKind;
            return 0;
        });
    }
};

}   // namespace mrvn::testing
