// Stat evaluation: the mod's stats 183, 184 and 478, the op walk of a stat,
// and the listed-stat values.
#include <algorithm>
#include <cmath>
#include <limits>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StatListFlags.h"
#include "morvane/rules/StatRules.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/ItemFunctions.h"

namespace mrvn {

namespace {

constexpr int64_t kMissingLifeBonusCap = 40;
constexpr uint16_t kNoStatInOp = 0xFFFF;
constexpr uint8_t kPageCharged = 1;
constexpr int32_t kListedKindRatio = 1;
constexpr uint32_t kOpStatStride = 1024;   // the host's key for an op's stat A

// A null unit counts as neither type, so both the two counted stats and ops 4 and 5 need a player
// or monster.
bool IsPlayerOrMonster(const Unit* unit) {
    return unit != nullptr && (unit->type == kUnitPlayer || unit->type == kUnitMonster);
}

// The host's value is cast to signed so a negative stat stays negative for the callers here.
int32_t HostStatValue(StatList* list, uint32_t key, ItemStatCostRecord* record) {
    return static_cast<int32_t>(MrvnOut_D2COMMON_GetStatValueWithCostRecord(list, key, record));
}

// Worn items of the owner kept in page 1 or 255 that the host's test admits.
int32_t CountWornCountedItems(Unit* owner) {
    if (owner->inventory == nullptr) return 0;
    int32_t count = 0;
    for (Unit* item = D2COMMON_GetFirstInventoryItem(owner->inventory); item != nullptr;
         item = D2COMMON_GetNextInventoryItem(item)) {
        // Items on no body location are skipped before their storage page is tested.
        if (GetActiveBodyLocation(item) == 0) continue;
        const uint8_t page = ItemDataOf(item)->storagePage;
        if (page != kPageCharged && page != kItemPageEquipped) continue;
        // The host's ordinal makes the final test; only the items it admits are counted.
        if (D2COMMON_Ord10225(item) != 0) ++count;
    }
    return count;
}

// Computed in double as the mod always has: 4/5 of life gives 19, not 20.
int32_t MissingLifePercent(Unit* owner) {
    const auto life = static_cast<uint32_t>(D2COMMON_GetUnitStat(owner, kStatLife, 0));
    const auto maximum = static_cast<uint32_t>(D2COMMON_GetUnitStat(owner, kStatMaxLife, 0));
    // A zero maximum gives 0 instead of dividing by zero. Life above the maximum gives a negative
    // percent, e.g. 120 of 100 gives -20.
    if (maximum == 0) return 0;
    return TruncatedInt32((1.0 - static_cast<double>(life) / static_cast<double>(maximum)) * 100.0);
}

// (v x w) >> shift without overflow; a shift past the width keeps the sign only.
int64_t ShiftedProduct(int32_t v, int32_t w, uint8_t shift) {
    // The shift is clamped to 63 because shifting a 64-bit value by 64 or more is undefined.
    // Example: v 300, w 50, shift 8 gives 15000 >> 8 = 58.
    return (static_cast<int64_t>(v) * w) >> std::min<uint8_t>(shift, 63);
}

// v >> the stat's value shift (arithmetic, as the host's signed values).
int32_t Unshifted(int32_t value, const ItemStatCostRecord* record) {
    // Clamped to 31 for the same reason. Example: 2560 with a value shift of 8 gives 10.
    return value >> std::min<uint8_t>(record->valueShift, 31);
}

// Declared ahead because Operand and WithOps call each other, one level deeper per call.
int32_t WithOps(StatList* list, uint32_t key, int depth);

// The entry's operand: stat B's value with its own ops (0 skips the entry).
int32_t Operand(StatList* list, const StatOp& op, int depth) { return WithOps(list, StatKey(op.statB, 0), depth + 1); }

int32_t WithOps(StatList* list, uint32_t key, int depth) {
    // Past the depth limit the value is 0, and an operand of 0 makes its op entry skip itself, so
    // a cyclic table ends quietly.
    if (list == nullptr || depth >= kStatOpDepth) return 0;
    const uint16_t stat = StatIdOfKey(key);
    ItemStatCostRecord* record = GetItemStatCostRecord(stat);
    if (record == nullptr) return 0;
    int32_t base = static_cast<int32_t>(MrvnOut_D2COMMON_GetStatBaseValue(key, list, record));
    int32_t result = base;
    // A stat without ops keeps the host's base value.
    if (record->hasOps == 0) return result;

    // Entries run in table order, and each may replace result. Ops 3 and 5 scale by base, not by
    // the running result.
    for (const StatOp& op : record->ops) {
        switch (op.op) {
            // Op 0 ends the table; any later entries are ignored.
            case 0: return result;
            case 1: {
                Unit* owner = MainListOwner(list);
                if (owner == nullptr) break;
                // For an item owner, base is reread from the item through the host's ordinal. For
                // other owners it stays the list's base, and a zero base leaves result unchanged.
                if (owner->type == kUnitItem) base = owner->statList != nullptr ? D2COMMON_Ord10587(owner, stat, 0) : 0;
                if (base == 0) break;
                const int32_t w = Operand(list, op, depth);
                // w / 100 is integer division: base 50 with w 250 gives 50 + 50 x 2 = 150, and any
                // w from -99 to 99 leaves the base as it is.
                if (w == 0) break;
                // Written "B + b x (w / 100)", which would add a stat id to a
                // value: B is read as the slip it is for b.
                result = SaturatedInt32(base + static_cast<int64_t>(base) * (w / 100));
                break;
            }
            case 2:
            case 3: {
                // The entries at +0x48 exist on a unit's main list only.
                if ((list->flags & kStatListMain) == 0) break;
                if ((list->ownerType != kUnitPlayer && list->ownerType != kUnitMonster) || op.statA == kNoStatInOp)
                    break;
                const ItemStatCostRecord* recordA = GetItemStatCostRecord(op.statA);
                if (recordA == nullptr) break;
                // Stat A's entry is looked up under A x 1024, as the host's code has it.
                const auto* entry = reinterpret_cast<const StatEntry*>(static_cast<uintptr_t>(
                    MrvnOut_D2COMMON_FindStatListEntry(&list->mainEntries, op.statA * kOpStatStride)));
                // Stat A must have an entry on the main list, and its unshifted value must be
                // positive.
                if (entry == nullptr) break;
                const int32_t v = Unshifted(entry->value, recordA);
                if (v <= 0) break;
                const int32_t w = Operand(list, op, depth);
                if (w == 0) break;
                const int64_t m = ShiftedProduct(v, w, op.shift);
                // Example with v 10, w 20, shift 0: m is 200. Op 2 adds 200. Op 3 with base 50
                // adds 200 x 50 / 100 = 100, computed in double and truncated.
                result = op.op == 2 ? SaturatedInt32(result + m)
                                    : TruncatedInt32(result + static_cast<double>(m) * base / 100.0);
                break;
            }
            case 4:
            case 5: {
                // Ops 4 and 5 read stat A on the owner's own list through GetStatValueOverride, so
                // the mod's computed stats count there too. The arithmetic is then that of ops 2
                // and 3.
                Unit* owner = list->ownerUnit;
                if (!IsPlayerOrMonster(owner) || owner->statList == nullptr || op.statA == kNoStatInOp) break;
                ItemStatCostRecord* recordA = GetItemStatCostRecord(op.statA);
                if (recordA == nullptr) break;
                const int32_t v =
                    Unshifted(GetStatValueOverride(owner->statList, StatKey(op.statA, 0), recordA), recordA);
                if (v <= 0) break;
                const int32_t w = Operand(list, op, depth);
                if (w == 0) break;
                const int64_t m = ShiftedProduct(v, w, op.shift);
                result = op.op == 4 ? SaturatedInt32(result + m)
                                    : TruncatedInt32(result + static_cast<double>(m) * base / 100.0);
                break;
            }
            // Any other op number hands the whole key to the host's op evaluation, whose value
            // replaces result; later entries still run.
            default: result = D2COMMON_GetStatOpValue(list, key); break;
        }
    }
    return result;
}

}   // namespace

int32_t SaturatedInt32(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The range is checked before the cast because converting an out-of-range double to int is
// undefined. 3e9 gives INT32_MAX; -2.7 gives -2.
int32_t TruncatedInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// 6 gives 5, and 1 gives 0, raised to 1. Negatives truncate toward zero: -1 gives 0 and -7 gives
// -5.
int32_t FiveSixths(int32_t value) {
    const int32_t scaled = SaturatedInt32(static_cast<int64_t>(value) * 5 / 6);
    return value > 0 ? std::max(scaled, 1) : scaled;
}

int32_t GetStatValueOverride(StatList* list, uint32_t key, ItemStatCostRecord* record) {
    const int32_t stat = StatIdOfKey(key);
    // Every other stat is the host's plain read.
    if (stat != kStatWornCountedItems && stat != kStatMissingLifePercent && stat != kStatBonusPerMissingLife)
        return HostStatValue(list, key, record);
    Unit* owner = MainListOwner(list);
    // When the owner is not a player or monster, the first two stats give 0 and the third gives
    // the host's value unchanged.
    const bool counted = IsPlayerOrMonster(owner);
    switch (stat) {
        case kStatWornCountedItems: return counted ? CountWornCountedItems(owner) : 0;
        case kStatMissingLifePercent: return counted ? MissingLifePercent(owner) : 0;
        // Only kStatBonusPerMissingLife reaches here, after the early return above.
        default: {
            const int32_t e = HostStatValue(list, key, record);
            if (!counted) return e;
            const int32_t c = D2COMMON_GetUnitStat(owner, kStatBonusPerMissingLifeRate, 0);
            const int32_t d = D2COMMON_GetUnitStat(owner, kStatMissingLifePercent, 0);
            // Example: host value 10, rate 3, missing 20 percent gives 60, capped to 40, so the
            // result is 50. A zero rate, percent or host value returns the host value.
            if (c <= 0 || d <= 0 || e <= 0) return e;
            return SaturatedInt32(e + std::min(static_cast<int64_t>(c) * d, kMissingLifeBonusCap));
        }
    }
}

// The op walk starts at depth 0 with the limit kStatOpDepth.
int32_t GetStatWithOps(StatList* list, uint32_t key) { return WithOps(list, key, 0); }

int32_t GetListedStatValue(int32_t n, Unit* unit) {
    // The table's length is the host's and not known here; only a negative
    // index can be refused.
    if (n < 0 || unit == nullptr || unit->statList == nullptr) return 0;
    const ListedStat& entry = CellTarget<ListedStat>(D2COMMON_Off94608)[n];
    ItemStatCostRecord* record = GetItemStatCostRecord(entry.statId);
    if (record == nullptr) return 0;
    const int64_t v = HostStatValue(unit->statList, StatKey(static_cast<uint16_t>(entry.statId), 0), record);
    // Entries of any other kind return the stat's value as read.
    if (entry.kind != kListedKindRatio) return static_cast<int32_t>(v);
    const int64_t p = entry.parameter;
    // A zero value or parameter, or a zero sum, gives 0, so the division below never divides by
    // zero.
    if (v == 0 || p == 0 || v + p == 0) return 0;
    // Example: value 100, parameter 50 gives 5000 / 150 = 33.
    return SaturatedInt32(v * p / (v + p));
}

}   // namespace mrvn

// The signed result goes back to the host reinterpreted as uint32, so a negative value keeps its
// bit pattern.
extern "C" uint32_t MRVN_STDCALL GetStatValueOverride(mrvn::StatList* list, uint32_t key,
                                                      mrvn::ItemStatCostRecord* record) {
    return static_cast<uint32_t>(mrvn::GetStatValueOverride(list, key, record));
}

// The same signed-to-unsigned return as GetStatValueOverride above.
extern "C" uint32_t MRVN_STDCALL GetListedStatValue(int32_t n, mrvn::Unit* unit) {
    return static_cast<uint32_t>(mrvn::GetListedStatValue(n, unit));
}
