// Client do entries that only hand on to other entries of the client do
// table as it stands when they run: entry 9 (108), and entries 25 and 46
// (109).
#include <cstdint>

#include "morvane/binding/HostEdges.h"
#include "morvane/core/ids/SkillIds.h"
#include "morvane/skills/ClientSkillFunctions.h"
#include "morvane/skills/ClientSkillParts.h"

namespace mrvn {

namespace {

constexpr uint32_t kEntry9 = 9, kEntry25 = 25, kEntry46 = 46;

}   // namespace

int32_t MRVN_FASTCALL DoClientEntry9Skill(Unit* unit, int32_t skill, int32_t level) {
    return ClientSkillEntry(unit, skill, [&](const SkillRecord*) {
        CallClientSkillDoTableEntry(kEntry9, &MrvnEdge_DoClientEntry9Skill, unit, skill, level);
        return 1;
    });
}

int32_t MRVN_FASTCALL DoClientEntry25And46Skill(Unit* unit, int32_t skill, int32_t level) {
    return ClientSkillEntry(unit, skill, [&](const SkillRecord*) {
        CallClientSkillDoTableEntry(kEntry25, &MrvnEdge_DoClientEntry25And46Skill, unit, skill, level);
        return CallClientSkillDoTableEntry(kEntry46, &MrvnEdge_DoClientEntry25And46Skill, unit, kPairedSecondSkill,
                                           level);
    });
}

}   // namespace mrvn
