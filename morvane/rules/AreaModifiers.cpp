// Area-modifier tables and the level side; see AreaModifiers.h.
#include "morvane/rules/AreaModifiers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "morvane/shared/GameHelpers.h"

namespace mrvn {

namespace {

struct TableView {
    AreaModifier* entries;
    int16_t* count;
    int32_t capacity;
};

// Table C's case leaves the switch, so table C and any value outside the enum both get table C's
// view, with its own capacity kAreaModifierSlotsC.
TableView ViewOf(GameInstance* game, AreaModifierTable table) {
    switch (table) {
        case AreaModifierTable::A: return {game->modifiersA, &game->modifierCountA, kAreaModifierSlotsAB};
        case AreaModifierTable::B: return {game->modifiersB, &game->modifierCountB, kAreaModifierSlotsAB};
        case AreaModifierTable::C: break;
    }
    return {game->modifiersC, &game->modifierCountC, kAreaModifierSlotsC};
}

// A stored count below 0 reads as 0 and one above the capacity reads as the capacity; e.g. a
// stored -3 gives an empty table. Every caller walks only this many entries.
int32_t ClampedCount(const TableView& view) { return std::clamp<int32_t>(*view.count, 0, view.capacity); }

// Single-precision results go back into the host's integer fields saturated
// (a NaN as 0), never through an out-of-range conversion.
int32_t SaturateToInt32(float value) {
    if (std::isnan(value)) return 0;
    // 2147483648 is 2^31, the first float past INT32_MAX; comparing against it keeps the cast
    // below in range.
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// E.g. 12.7 gives 12 and 300.0 gives 255; -3.0 or NaN gives 0.
uint8_t SaturateToByte(float value) {
    if (std::isnan(value) || value <= 0.0f) return 0;
    if (value >= 255.0f) return 255;
    return static_cast<uint8_t>(value);
}

// The eight monster stats kind 4 adds to table A, {parameter, kind, value};
// the last one's value is the modifier's own.
struct StoredStat {
    uint16_t parameter, kind;
    int32_t value;
};
// These seven rows make the eight stats with kScaleAndStrengthenLastKind, which is appended after
// them; the rows' values are fixed, while the last stat carries the entry's value.
constexpr std::array<StoredStat, 7> kScaleAndStrengthenStats = {{
    {0, 76, 100},
    {0, 25, 40},
    {0, 329, 40},
    {0, 331, 40},
    {0, 330, 40},
    {0, 332, 40},
    {0, 357, 20},
}};
constexpr uint16_t kScaleAndStrengthenLastKind = 493;

// Writes the next monster slot of the region's list with only the class and two flags set. Once
// nextMonsterSlot reaches the last slot, each further add rewrites that last slot, and
// nextMonsterSlot stays at the slot count.
void AddMonsterToList(MonsterRegion* region, uint32_t value) {
    const int32_t slot = std::min<int32_t>(region->nextMonsterSlot, kRegionMonsterSlots - 1);
    RegionMonster& monster = region->monsters[slot];
    std::memset(&monster, 0, sizeof monster);
    // Only the low 16 bits of the value become the class.
    monster.classId = static_cast<uint16_t>(value & 0xFFFF);
    monster.flagA = 1;
    monster.flagB = 1;
    // The counts stop at the list's 13 slots; the host reads them as lengths.
    if (region->monsterCount < kRegionMonsterSlots) ++region->monsterCount;
    if (region->monsterCountB < kRegionMonsterSlots) ++region->monsterCountB;
    region->nextMonsterSlot = static_cast<uint8_t>(slot + 1);
}

// Applies one table-C entry to the region; kinds 5, 10 and any other kind fall to the default and
// change nothing.
void ApplyOne(GameInstance* game, MonsterRegion* region, const AreaModifier& entry, bool store) {
    // The value is read unsigned, as the host's conversion reads it: a stored
    // negative value is a huge one, and the results saturate.
    const uint32_t raw = static_cast<uint32_t>(entry.value);
    const float v = static_cast<float>(raw);
    switch (entry.kind) {
        case kAreaKindDensity: {
            // Kind 0 scales the density by 1 + value/100, so value 50 and density 20 give 30.
            // densityFactor is overwritten, not multiplied, so after a second kind-0 entry only
            // that entry's factor remains there.
            const float factor = 1.0f + v / 100.0f;
            region->density = SaturateToInt32(static_cast<float>(region->density) * factor);
            game->densityFactor = factor;
            break;
        }
        case kAreaKindMonsterLevel: {
            // The new level is level B plus the value, written to both fields: level B 10 and
            // value 5 give 15 in each.
            const int32_t level = SaturateToInt32(static_cast<float>(region->monsterLevelB) + v);
            region->monsterLevelA = level;
            region->monsterLevelB = level;
            break;
        }
        case kAreaKindGroupSize: {
            const float factor = 1.0f + v / 100.0f;
            // E.g. value 50 with a group of 3..5 gives 4..7, since each product is truncated (4.5
            // to 4, 7.5 to 7).
            region->groupMinimum = SaturateToByte(static_cast<float>(region->groupMinimum) * factor);
            region->groupMaximum = SaturateToByte(static_cast<float>(region->groupMaximum) * factor);
            break;
        }
        case kAreaKindAddMonster: AddMonsterToList(region, raw); break;
        case kAreaKindScaleAndStrengthen: {
            // Unlike kinds 0 and 2, the factor here is value/100 alone, so 150 gives 1.5 and 50
            // halves. densityFactor is multiplied, so it compounds with any earlier kind-0 factor.
            const float factor = v / 100.0f;
            region->density = SaturateToInt32(static_cast<float>(region->density) * factor);
            game->densityFactor *= factor;
            region->groupMinimum = SaturateToByte(static_cast<float>(region->groupMinimum) * factor);
            region->groupMaximum = SaturateToByte(static_cast<float>(region->groupMaximum) * factor);
            // Without store only the region changes. With it, each kind-4 entry appends its eight
            // stats again, and appends past table A's capacity are dropped.
            if (!store) break;
            for (const StoredStat& stat : kScaleAndStrengthenStats)
                AppendAreaModifier(game, AreaModifierTable::A, stat.parameter, stat.kind, stat.value);
            // The last stat carries the signed value as stored, not the unsigned read used for the
            // factor.
            AppendAreaModifier(game, AreaModifierTable::A, 0, kScaleAndStrengthenLastKind, entry.value);
            break;
        }
        default: break;
    }
}

}   // namespace

std::span<AreaModifier> AreaModifierEntries(GameInstance* game, AreaModifierTable table) {
    if (game == nullptr) return {};
    const TableView view = ViewOf(game, table);
    return {view.entries, static_cast<size_t>(ClampedCount(view))};
}

std::span<const AreaModifier> AreaModifierEntries(const GameInstance* game, AreaModifierTable table) {
    return AreaModifierEntries(const_cast<GameInstance*>(game), table);
}

// The count is rewritten from the clamped value, so an out-of-range stored count is replaced: a
// stored -5 puts the entry at index 0 and leaves the count at 1.
bool AppendAreaModifier(GameInstance* game, AreaModifierTable table, uint16_t parameter, uint16_t kind, int32_t value) {
    if (game == nullptr) return false;
    const TableView view = ViewOf(game, table);
    const int32_t count = ClampedCount(view);
    if (count >= view.capacity) return false;
    AreaModifier& entry = view.entries[count];
    entry.parameter = parameter;
    entry.kind = kind;
    entry.value = value;
    *view.count = static_cast<int16_t>(count + 1);
    return true;
}

void ClearAreaModifiers(GameInstance* game) {
    if (game == nullptr) return;
    game->modifierCountA = 0;
    game->modifierCountB = 0;
    game->modifierCountC = 0;
}

// Only table C is searched and the first match wins, so later entries of the same kind are never
// seen here.
int32_t FindAreaModifier(const GameInstance* game, int32_t kind) {
    const std::span<const AreaModifier> entries = AreaModifierEntries(game, AreaModifierTable::C);
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].kind == kind) return static_cast<int32_t>(i);
    return -1;
}

int32_t GetAreaModifierParam(const GameInstance* game, int32_t kind) {
    const int32_t index = FindAreaModifier(game, kind);
    // A non-negative index can only come from a game, so modifiersC is read only when there is
    // one.
    return index < 0 ? 0 : game->modifiersC[index].value;
}

void ApplyAreaModifiers(GameInstance* game, int32_t levelId, bool store) {
    if (game == nullptr || GetLevelRecord(levelId) == nullptr) return;
    MonsterRegion* region = MonsterRegionOf(game, levelId);
    if (region == nullptr) return;
    // Kind 4 may append to table A while table C is walked: the two never share entries.
    for (const AreaModifier& entry : AreaModifierEntries(game, AreaModifierTable::C))
        ApplyOne(game, region, entry, store);
}

}   // namespace mrvn
