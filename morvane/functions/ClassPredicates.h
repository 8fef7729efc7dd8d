// Class predicates of the server's rules, and two look-ups of the same kind:
// a monster's missile for a skill, and whether a unit carries loose items.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// The bosses and named monsters of six shared header sets (38 classes).
bool IsSpecialMonsterClass(int32_t classId);
bool IsSpecialMonster(const Unit* unit);   // false for null
// The mod's own object classes, 573 to 583.
bool IsOwnObjectClass(int32_t classId);
// Objects of classes 59, 60, 100, 584..587 and 595..599.
bool IsSpecialObjectClass(int32_t classId);

// The missile field of the mode that the monster's class gives the skill
// (the first of its eight skill slots that holds it); 0 for any other mode,
// no slot, or a monster without a class record.
int32_t GetMonsterSkillMissile(const Unit* monster, int32_t skillId);

// True when the unit holds an item other than a box, a book or a key on
// storage page 0, 3 or 0xFF, or an item on its cursor.
bool FindInventoryItemByCode(Unit* unit);

}   // namespace mrvn

// Entered from host code (new calls, the class in eax; the bridge keeps the
// registers and sets the flags from the result): nothing thrown.
// IsOwnObjectClass, IsSpecialObjectClass: declared from their bridge rows in morvane/binding/Bridges.h.
