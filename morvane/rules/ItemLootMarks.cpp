// Loot allocation: who an item goes to and which items take part.
#include "morvane/rules/ItemLootMarks.h"

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HookEdge.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/ItemQualities.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {
namespace {

// Item types that take part only when set or unique.
constexpr int32_t kSetOrUniqueOnlyTypes[] = {50, 45, 10, 12, 56};

// Letters count from the lowest byte: index 0 is bits 0–7 and index 3 is bits 24–31. So the "cm"
// test reads the two low bytes, and the stack-code 's' test reads the high byte.
char CodeLetter(uint32_t code, int index) { return static_cast<char>((code >> (8 * index)) & 0xFF); }

bool IsExcludedCode(uint32_t code) {
    // The four whole codes are matched exactly. After them, any code whose first two letters are
    // 'c' and 'm' is excluded, whatever its last two letters are.
    if (code == ItemCode("key ") || code == ItemCode("jew ") || code == ItemCode("aqv ") || code == ItemCode("cqv "))
        return true;
    return CodeLetter(code, 0) == 'c' && CodeLetter(code, 1) == 'm';
}

// Stacked runes "r0?s" and "r1?s", and stacked gems "g??s".
bool IsExcludedStackCode(uint32_t code) {
    // Only a code whose fourth letter is 's' can be excluded here. After that, any first letter
    // 'g' is excluded, but 'r' only with a second letter '0' or '1', so an "r2?s" stack still
    // takes part.
    if (CodeLetter(code, 3) != 's') return false;
    const char first = CodeLetter(code, 0), second = CodeLetter(code, 1);
    return first == 'g' || (first == 'r' && (second == '0' || second == '1'));
}

}   // namespace

int32_t IsItemLootAllocated(Unit* item) {
    if (item == nullptr) return 0;
    // The record tests run only when the item has a record. Without one, the stack and type tests
    // below still decide.
    if (ItemRecord* record = ItemRecordOf(item)) {
        if (record->byte143 != 0 || record->byte12A != 0) return 0;
        if (IsExcludedCode(ItemCodeOf(item))) return 0;
    }
    if (IsItemStack(item) && IsExcludedStackCode(ItemCodeOf(item))) return 0;
    // The first listed type the item matches decides alone: set or unique gives 1, any other
    // quality 0, and no item data 1. An item of none of these types takes part.
    for (int32_t type : kSetOrUniqueOnlyTypes) {
        if (D2COMMON_CheckItemType(item, type) == 0) continue;
        ItemData* data = ItemDataOf(item);
        if (data == nullptr) return 1;
        return data->quality == kItemQualitySet || data->quality == kItemQualityUnique ? 1 : 0;
    }
    return 1;
}

uint32_t MarkAllocationFlags(ClientRecord* record, Unit* item, uint32_t flags) {
    Unit* player = record != nullptr ? record->playerUnit : nullptr;
    ItemData* data = ItemDataOf(item);
    if (player == nullptr || data == nullptr) return flags;
    // An item with allocatedTo 0, or one allocated to this record's own player, keeps the flags
    // unchanged. A missing player or missing item data does too.
    if (data->allocatedTo != 0 && data->allocatedTo != player->unitId) return flags | kAllocatedToOtherFlag;
    return flags;
}

}   // namespace mrvn

extern "C" uint32_t MRVN_STDCALL MarkItemAllocatedToOther(mrvn::ClientRecord* record, mrvn::Unit* item, uint32_t s1,
                                                          uint32_t s2, uint32_t flags) {
    // The host's routine still runs with the host's flags when the mark fails.
    uint32_t marked = flags;
    // The lambda writes `marked` as its last step, so `marked` still holds the host's `flags`
    // whenever the step does not complete.
    mrvn::edge::GuardedStep("MarkItemAllocatedToOther: the allocation mark",
                            [&] { marked = mrvn::MarkAllocationFlags(record, item, flags); });
    return MrvnOut_D2GAME_Off8D3D0(mrvn::HostWord(record), mrvn::HostWord(item), s1, s2, marked);
}
