/*
 * Builds per-level tables of spawnable monster classes and draws random entries from them.
 * FillSpawnTable resets every slot to kNoSpawnEntry and copies in only the classes IsSpawnable
 * accepts. FillSpawnTableFromRandomLevel retries random levels of header set 3 until a table has a
 * usable slot, and PickRandomTableValue draws from such a table.
 */
#include "morvane/functions/SpawnTables.h"

#include <algorithm>

#include "morvane/core/Random.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/HeaderTables.h"

namespace mrvn {

namespace {

constexpr int kNeverSpawnedClassesSet = 2;
constexpr int kSpawnLevelsSet = 3;

bool IsSpawnable(int32_t monsterClass) {
    const MonsterClassRecord* record = GetMonStatsRecord(monsterClass);
    return record != nullptr && record->byte2C == 0 && record->byte2D == 0 && record->field20 == -1 &&
           !IsInHeaderSet(kNeverSpawnedClassesSet, monsterClass);
}

}   // namespace

void FillSpawnTable(GameInstance* game, const LevelRecord* level, SpawnTable& table) {
    table.fill(kNoSpawnEntry);
    if (game == nullptr || level == nullptr) return;
    // Difficulty 0 reads the normal list, and every other difficulty reads the same shared list.
    const auto& list = game->difficulty == 0 ? level->monstersNormal : level->monstersOtherDifficulties;
    for (size_t i = 0; i < table.size(); ++i)
        if (IsSpawnable(list[i])) table[i] = list[i];
}

bool HasUsableSpawnEntry(const SpawnTable& table) {
    return std::any_of(table.begin(), table.end(), [](int16_t entry) { return entry != kNoSpawnEntry; });
}

bool FillSpawnTableFromRandomLevel(GameInstance* game, SpawnTable& table) {
    const auto levels = HeaderSet(kSpawnLevelsSet);
    if (levels.empty()) return false;
    uint32_t unusable = 0;
    // There is one bit per level of the set: with 3 levels every is 7, and the loop ends once each
    // bit is set. A level that is drawn again after failing is refilled and fails again.
    const uint32_t every = (1u << levels.size()) - 1;
    while (unusable != every) {
        const size_t pick = static_cast<size_t>(NextRandom()) % levels.size();
        FillSpawnTable(game, GetLevelRecord(levels[pick]), table);
        if (HasUsableSpawnEntry(table)) return true;
        unusable |= 1u << pick;
    }
    return false;
}

int32_t PickRandomTableValue(const SpawnTable& table) {
    if (!HasUsableSpawnEntry(table)) return -1;
    // The check above ensures at least one usable slot exists for a draw to land on.
    for (;;) {
        const int16_t entry = table[static_cast<size_t>(NextRandom()) % table.size()];
        if (entry != kNoSpawnEntry) return entry;
    }
}

}   // namespace mrvn
