// Pieces the missile-launching skill entries share: the caster's point, the
// skill's server missiles, a creation record filled for the caster, and the
// host's creation. Server thread only; nothing here allocates.
#pragma once
#include <cstdint>

#include "morvane/binding/records/HostRecords.h"

namespace mrvn {

// The caster's path position (0, 0 without a path).
void CasterPoint(Unit* caster, int32_t* x, int32_t* y);

// Server missile A, B or C of the record as the host's 16-bit value
// (0xFFFF when the record names none).
inline constexpr int kServerMissileA = 0, kServerMissileB = 1, kServerMissileC = 2;
int32_t ServerMissile(const SkillRecord* record, int index);
inline constexpr int32_t kNoServerMissile = 0xFFFF;

// Calc n (0 to 3: calc 1 to 4) of the record for the caster at the call's skill and level.
int32_t SkillCalc(Unit* caster, const SkillRecord* record, int n, int32_t skill, int32_t level);

// A zeroed creation record with the flags, the caster as owner (and as
// source when `withSource`), the class, skill and level.
MissileCreateRecord CasterMissile(Unit* caster, uint32_t flags, int32_t missileClass, int32_t skill, int32_t level,
                                  bool withSource);

// A volley's creation record, from the caster's point to the skill's target;
// false (the record untouched) when the skill has no target.
bool VolleyTowardsTarget(GameInstance* game, Unit* caster, int32_t missileClass, int32_t skill, int32_t level,
                         MissileCreateRecord* request);

// The host's spawn class of the skill for the caster (negative for none).
int32_t SkillSpawnClass(Unit* caster, int32_t skill);

// What missile A is moved by for the caster: nothing for players and for
// monsters without their data, a fixed offset for classes 968, 969, 1106 and
// 1107, else the monster data's byte.
int32_t ClassMissileOffset(const Unit* caster);
// Which of a skill's three missiles (A, B or C) a weapon of the item type
// throws: C for types 1, 37 and 371, B for 36, A for any other.
int WeaponMissileIndex(int32_t itemType);

// The host's missile made from the record, or null.
Unit* CreateMissile(GameInstance* game, MissileCreateRecord* request);

}   // namespace mrvn
