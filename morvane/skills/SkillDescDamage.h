// The damage line of a skill's description (skill tree and tooltips): the
// mod's entries of the host's skill-description damage table, which work the
// shown numbers out by the mod's damage rules and hand them to the host's
// writers, and two hooks in the host's description code (a damage range
// scaled by a bonus, a description calc added to a value). They run every
// frame a description is drawn: none allocates, none throws.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// The type code the writers take for a combined elemental line, and the one
// entries 15 and 16 pass for their weapon range (physical; not confirmed
// against the host).
inline constexpr int32_t kDescTypeElemental = 3;
inline constexpr int32_t kDescTypePhysical = 0;

// An element code of a description or skill record as the writers' type:
// 1 -> 1, 2 -> 9, 5 -> 2, 3 and 4 -> 3; any other code keeps `readerType`
// (what the host's range reader gave).
int32_t DescDamageType(uint8_t elementCode, int32_t readerType);

// ---- table entries (unit in ecx, the host's column value in edx, then the skill's
// record, its level and the three output arguments the writers take) ---------------
// 0 for a null unit or record. Entries that read the description record and
// find no table write nothing and answer as for a zero range: the type.
// DescribeElementalBurstDamage, DescribeWeaponDamage, DescribeWeaponAndFireDamage, DescribeStackedDamage,
// DescribeSourceDamage, DescribeWeaponAndElementDamage, DescribeSkillRangeDamage: declared from their rows in
// Bridges.table (HostEdges.h).

}   // namespace mrvn

// ---- hooks, entered through their inbound bridges (values in row order) -------------
// The range at the two addresses scaled: minimum by (bonus + a + 100) %, maximum
// by (b + a + 100 + bonus) % and at least the new minimum, in 64 bits, truncated,
// saturated to int32. The bonus is d, plus the host's ordinal 10804 of the unit
// (with x and c) while the unit has state 78, else state 185. Answers 0, which
// the host does not read.
// ScaleSkillDamageRange: declared from its bridge row in morvane/binding/Bridges.h.
// `value` plus the skill's description calc (the record at the skill record's
// +0x194) for the unit and level, saturated; `value` itself without a record or
// a description table. `skill` is the host's skill record.
// EvalSkillDescCalc: declared from its bridge row in morvane/binding/Bridges.h.
