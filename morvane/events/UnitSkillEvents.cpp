/*
 * Walks a unit's list of event nodes and runs the hit-type ones. Nodes are skipped by their
 * function word or, for three host table entries, by the skill packed in their key. Skipped holds
 * the filter, and SkillExcluded compares the node's callback with the host's function table.
 * Unlink detaches a node so that the walk can return it to the game's memory pool. The running
 * flag is set around each call, and the next node is read only after the call returns.
 */
#include "morvane/events/UnitSkillEvents.h"

#include <algorithm>
#include <cstdint>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/FunctionTables.h"
#include "morvane/core/ids/UnitEventTypes.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {
namespace {

// The table entries whose events pack a skill in their key's parameter.
constexpr uint32_t kPackedSkillEntries[] = {20, 21, 30};
// These are passed as the source file and line to the pool free of each node.
constexpr char kSkillEventsSource[] = "morvane\\events\\SkillEvents";
constexpr int32_t kSkillEventsLine = 874;
// Clears bit 0x1 (the running flag) and every bit above 0xFF after the call, so a flag tested
// afterwards is seen only if it lies in 0x02..0x80.
constexpr uint16_t kRanFlagsMask = 0x00FE;

// Callbacks are compared as host words, the same form that the host's function table and the
// excluded list hold.
uint32_t FunctionWord(UnitEventFunction* function) { return HostWord(reinterpret_cast<const void*>(function)); }

// Only a node whose callback equals table entry 20, 21 or 30 carries a packed skill. Any other
// node, or a game without data tables, is never excluded here. For example, key 0x00BE0025 gives
// parameter 0x0025, from which SkillOfParameter takes the skill.
bool SkillExcluded(const EventNode* node, std::span<const int32_t> excludedSkills) {
    const uint32_t* table = &MRVN_HOST_VARIABLE(D2GAME_UnitEventFunctionTable);
    const uint32_t callback = FunctionWord(node->callback);
    const bool packed = std::any_of(std::begin(kPackedSkillEntries), std::end(kPackedSkillEntries),
                                    [&](uint32_t entry) { return table[entry] == callback; });
    const DataTables* tables = GameDataTables();
    if (!packed || tables == nullptr) return false;
    const int32_t skill = SkillOfParameter(tables, node->key & 0xFFFF);
    return std::find(excludedSkills.begin(), excludedSkills.end(), skill) != excludedSkills.end();
}

bool Skipped(const EventNode* node, std::span<const uint32_t> excludedFunctions,
             std::span<const int32_t> excludedSkills) {
    if (node->type != kUnitEventHit || node->callback == nullptr) return true;
    const uint32_t callback = FunctionWord(node->callback);
    if (std::find(excludedFunctions.begin(), excludedFunctions.end(), callback) != excludedFunctions.end()) return true;
    return SkillExcluded(node, excludedSkills);
}

// Joins the node's neighbours around it and moves the unit's list head to next when the node was
// first. The node's own links are left as they were.
void Unlink(Unit* unit, EventNode* node, EventNode* next) {
    if (node->previous != nullptr)
        node->previous->next = next;
    else
        unit->unitEvents = next;
    if (next != nullptr) next->previous = node->previous;
}

}   // namespace

int32_t RunUnitSkillEvents(Unit* unit, GameInstance* game, Unit* other, DamageRecord* damage,
                           std::span<const uint32_t> excludedFunctions, std::span<const int32_t> excludedSkills) {
    // The nodes belong to the game's pool: without a game nothing runs or is freed.
    if (unit == nullptr || game == nullptr) return 0;
    int32_t result = 0;
    EventNode* node = unit->unitEvents;
    while (node != nullptr) {
        if (Skipped(node, excludedFunctions, excludedSkills)) {
            node = node->next;
            continue;
        }
        // While bit 0x1 is set the host only marks the node for removal.
        node->flags |= kEventNodeRunning;
        result = node->callback(game, kUnitEventHit, unit, other, damage, node->key, node->value);
        node->flags &= kRanFlagsMask;
        EventNode* next = node->next;
        // A node is freed when it asked for removal during its run or has keepAfterRun equal to 0.
        // A node that is kept stays linked where it was.
        if ((node->flags & kEventNodeRemoveAfterRun) != 0 || node->keepAfterRun == 0) {
            Unlink(unit, node, next);
            FOG_FreePoolMemory(game->memoryPool, node, kSkillEventsSource, kSkillEventsLine, 0);
        }
        node = next;
    }
    return result;
}

}   // namespace mrvn
