// Pieces the client's skill entries share: the checks every entry runs
// first, the record's client missiles and client calcs. Client thread only;
// nothing here allocates.
#pragma once
#include <cstdint>

#include "morvane/binding/records/HostRecords.h"
#include "morvane/rules/SkillTableRules.h"
#include "morvane/skills/SummonSkillParts.h"

namespace mrvn {

// Every client entry: a null unit, or a skill without its record, is refused
// before anything is touched (what it throws ends at its entry edge).
template <class Body>
int32_t ClientSkillEntry(Unit* unit, int32_t skill, Body body) {
    if (unit == nullptr) return 0;
    const SkillRecord* record = AcceptedSkillRecord(skill);
    if (record == nullptr) return 0;
    return body(record);
}

// Client missile A, B or C of the record (+0xEA, +0xEC, +0xEE) as the host's
// 16-bit value.
inline constexpr int kClientMissileA = 0, kClientMissileB = 1, kClientMissileC = 2;
inline int32_t ClientMissile(const SkillRecord* record, int index) {
    return static_cast<uint16_t>(record->clientMissiles[index]);
}

// Client calc n (0 to 2: client calc 1 to 3) for the unit at the call's skill and level.
inline int32_t ClientCalc(Unit* unit, const SkillRecord* record, int n, int32_t skill, int32_t level) {
    return CasterCalc(unit, record->clientCalcs[n], skill, level);
}

}   // namespace mrvn
