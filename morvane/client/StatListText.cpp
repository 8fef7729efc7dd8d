/*
 * Builds the area-stats text: drops hidden stats, folds entries of one stat group with equal
 * values into one line, sorts by priority, writes a description line for each and the level name
 * after them, and keeps only the tail that fits gAreaStatsText, marking a cut at the front.
 */
#include "morvane/client/StatListText.h"

#include <algorithm>
#include <cstring>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/DataTables.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/core/WideText.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {

char16_t gAreaStatsText[kAreaStatsTextChars + 1] = {};

namespace {

// The entry count is a 16-bit word stored right after the fixed run of entries, so it is read with
// memcpy at this offset.
constexpr size_t kCountOffset = kAreaStatsEntries * sizeof(StatEntry);   // 192 bytes after the first entry
constexpr int32_t kHiddenStats[] = {kStatAlreadyGiven, kStatFillerRecipe, 458};

constexpr char16_t kStart[] = u"\u00FFc3";
// Where the front was cut: eight characters in place of the first eight.
constexpr char16_t kCutMark[] = u"\u00FFc3[...]";
// The mark replaces exactly the first eight kept characters, so a cut text keeps the length
// kAreaStatsTextChars.
static_assert(std::size(kCutMark) - 1 == 8);

// The description formats by function family and value position. In each,
// %s takes s1 then s2 and %d the value; the texts are the mod's own.
struct FormatRow {
    // Indexed by value position: 0 writes no value, 1 puts it before the text, 2 after it.
    const char16_t* byPosition[3];
};
constexpr FormatRow kPlusNumber = {{u"%s\n", u"+%d %s\n", u"%s +%d\n"}};
constexpr FormatRow kPercent = {{u"%s\n", u"%d%% %s\n", u"%s %d%%\n"}};
constexpr FormatRow kNumber = {{u"%s\n", u"%d %s\n", u"%s %d\n"}};
constexpr FormatRow kPlusPercent = {{u"%s\n", u"+%d%% %s\n", u"%s +%d%%\n"}};
constexpr FormatRow kPlusNumberTwo = {{u"%s %s\n", u"+%d %s %s\n", u"%s +%d %s\n"}};
constexpr FormatRow kPercentTwo = {{u"%s %s\n", u"%d%% %s %s\n", u"%s %d%% %s\n"}};
constexpr FormatRow kPlusPercentTwo = {{u"%s %s\n", u"+%d%% %s %s\n", u"%s +%d%% %s\n"}};
constexpr FormatRow kNumberTwo = {{u"%s %s\n", u"%d %s %s\n", u"%s %d %s\n"}};

// Function 0 writes nothing.
const FormatRow* FormatsOf(int32_t function) {
    switch (function) {
        case 0: return nullptr;
        case 2:
        case 20: return &kPercent;
        case 3:
        case 5:
        case 21: return &kNumber;
        case 4: return &kPlusPercent;
        case 6: return &kPlusNumberTwo;
        case 7:
        case 10: return &kPercentTwo;
        case 8: return &kPlusPercentTwo;
        case 9: return &kNumberTwo;
        default: return &kPlusNumber;   // 1, 11-19 and above 21
    }
}

// The value shown, in 64 bits so that neither the scaling nor the negation overflows.
int64_t ShownValue(int32_t function, int32_t value) {
    // Truncates toward zero: 64 shows as 50, and -1 as 0.
    if (function == 5 || function == 10) return int64_t{value} * 100 / 128;
    // INT32_MIN shows as 2147483648, which fits the 64-bit result.
    if (function == 20 || function == 21) return -int64_t{value};
    return value;
}

// Substitutes the strings in order for %s and the value for %d.
void AppendFormatted(WideTextBuilder& out, const char16_t* format, int64_t value, const char16_t* s1,
                     const char16_t* s2) {
    const char16_t* strings[] = {s1, s2};
    size_t nextString = 0;
    for (const char16_t* c = format; *c != 0; ++c) {
        if (*c != u'%') {
            out.Append(c, 1);
            continue;
        }
        ++c;
        if (*c == u'd')
            out.AppendDecimal(value);
        else if (*c == u's')
            out.Append(nextString < std::size(strings) ? strings[nextString++] : nullptr);
        else
            out.Append(c, 1);   // "%%"
    }
}

// One line to write; merged marks that it stands for a group of equal values, which selects the
// group's texts.
struct StatItem {
    int32_t statId;
    int32_t value;
    uint16_t priority;
    uint16_t group;
    bool merged;
};

// Stable by priority, without the heap.
void SortByPriority(StatItem* items, size_t count) {
    // Insertion sort: an item moves left only past strictly higher priorities, so priorities 5, 3,
    // 5 become 3, 5, 5 with the two 5s in their collected order.
    for (size_t i = 1; i < count; ++i) {
        const StatItem item = items[i];
        size_t j = i;
        for (; j > 0 && items[j - 1].priority > item.priority; --j) items[j] = items[j - 1];
        items[j] = item;
    }
}

// Walks at most count entries. An entry that matches a held item's non-zero group and value only
// marks that item merged; the first entry that would need a new line once kAreaStatsLines are held
// ends the walk.
size_t CollectItems(const StatEntry* entries, size_t count, StatItem (&items)[kAreaStatsLines]) {
    size_t held = 0;
    for (size_t i = 0; i < count; ++i) {
        const int32_t stat = entries[i].statId;
        const int32_t value = entries[i].value;
        if (std::find(std::begin(kHiddenStats), std::end(kHiddenStats), stat) != std::end(kHiddenStats)) continue;
        const ItemStatCostRecord* record = GetItemStatCostRecord(stat);
        if (record == nullptr) continue;   // no priority or group to place it by
        const uint16_t group = record->group;
        StatItem* same = nullptr;
        // Group 0 is never merged, even with equal values.
        if (group != 0)
            for (size_t k = 0; k < held && same == nullptr; ++k)
                if (items[k].group == group && items[k].value == value) same = &items[k];
        if (same != nullptr) {
            same->merged = true;
            continue;
        }
        if (held == kAreaStatsLines) break;
        items[held++] = {stat, value, record->priority, group, false};
    }
    return held;
}

const char16_t* LevelNameFormat(int32_t type) {
    switch (type) {
        case 4: return u"\u00FFc3";
        case 6: return u"\u00FFc9";
        case 7: return u"\u00FFc4";
        default: return u"\u00FFc0";
    }
}

}   // namespace

// Returns the characters written at `at`: 0 when the stat has no record, its function is 0 or its
// position is above 2. Merged uses the group fields, and for a negative value the group's negative
// string.
size_t FormatStatDescriptionLine(char16_t* at, size_t room, int32_t statId, int32_t value, bool merged) {
    WideTextBuilder out(at, room);
    const ItemStatCostRecord* record = GetItemStatCostRecord(statId);
    if (record == nullptr) return 0;
    const int32_t function = merged ? record->groupDescFunction : record->descFunction;
    const int32_t position = merged ? record->groupValuePosition : record->descValuePosition;
    const FormatRow* formats = FormatsOf(function);
    if (formats == nullptr || position > 2) return 0;
    const int32_t first =
        merged ? (value < 0 ? record->groupNegativeStringId : record->groupStringId) : record->descStringId;
    const int32_t second = merged ? record->groupSecondStringId : record->descSecondStringId;
    AppendFormatted(out, formats->byPosition[position], ShownValue(function, value), GetLocalizedStringById(first),
                    GetLocalizedStringById(second));
    return out.length();
}

void FormatAreaStatsText(const StatEntry* entries, int32_t areaId, const UnitStatsMsg* /*message*/, int32_t typeByte) {
    if (entries == nullptr) return;
    uint16_t count = 0;
    std::memcpy(&count, reinterpret_cast<const uint8_t*>(entries) + kCountOffset, sizeof count);

    StatItem items[kAreaStatsLines];
    // The stored count is capped at kAreaStatsEntries, so no entry past the fixed run is read.
    const size_t held = CollectItems(entries, std::min<size_t>(count, kAreaStatsEntries), items);
    SortByPriority(items, held);

    // Each piece is written within the room left, the terminator included.
    char16_t work[kAreaStatsWorkChars];
    // The length counts characters without the terminator, and kStart is copied with its zero so
    // work is terminated before any line is added.
    size_t length = std::size(kStart) - 1;
    std::copy(kStart, kStart + std::size(kStart), work);
    for (size_t i = 0; i < held; ++i)
        length += FormatStatDescriptionLine(work + length, kAreaStatsWorkChars - length, items[i].statId,
                                            items[i].value, items[i].merged);
    // The level name follows only for an area id with a level record. Its prefix depends on the
    // type: 4, 6 and 7 have their own, every other type gets the default.
    if (GetLevelRecord(areaId) != nullptr) {
        WideTextBuilder name(work + length, kAreaStatsWorkChars - length);
        name.Append(LevelNameFormat(typeByte));
        name.Append(MrvnOut_D2CLIENT_GetLevelName(static_cast<uint32_t>(areaId)));
        length += name.length();
    }

    // For a length 5 over the limit, copying starts at work + 5, and the first eight kept
    // characters are then overwritten by the cut mark.
    const bool cut = length > kAreaStatsTextChars;
    const char16_t* from = cut ? work + (length - kAreaStatsTextChars) : work;
    const size_t kept = cut ? kAreaStatsTextChars : length;
    char16_t result[kAreaStatsTextChars + 1];
    std::copy(from, from + kept, result);
    if (cut) std::copy(kCutMark, kCutMark + std::size(kCutMark) - 1, result);
    result[kept] = 0;
    // The text is finished in a local buffer and copied with its terminator, so gAreaStatsText
    // only ever receives a complete text.
    std::copy(result, result + kept + 1, gAreaStatsText);
}

}   // namespace mrvn
