// Item predicates and the item-code rule the host asks through its patched calls.
#include <cstring>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/core/ids/ItemQualities.h"
#include "morvane/core/ids/MonsterClasses.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/HeaderTables.h"

namespace mrvn {

namespace {

// Item-type ids passed to D2COMMON_CheckItemType: 20 and 74 mark the singles, 127 and 137 the
// stacks, and 56 excludes an item from IsNormalQuantityItem.
constexpr int32_t kItemTypeThrowingPotionSingle = 20;
constexpr int32_t kItemTypeSingle74 = 74;
constexpr int32_t kItemTypeStack127 = 127;
constexpr int32_t kItemTypeStack137 = 137;
constexpr int32_t kItemType56 = 56;
// IsHirelingClass compares a monster's classId against exactly these six classes.
constexpr int32_t kHirelingClasses[] = {271, 338, 359, 560, kMonsterClassHirelingLancer, kMonsterClassHirelingCaster};

// A null item data pointer answers false, so every predicate built on this one answers false for
// it too.
bool IsNormalQualityItem(Unit* item) {
    ItemData* data = ItemDataOf(item);
    return data != nullptr && data->quality == kItemQualityNormal;
}

// A linear search through the list; an empty list answers false.
bool CodeIn(uint32_t code, std::initializer_list<uint32_t> codes) {
    for (uint32_t candidate : codes)
        if (code == candidate) return true;
    return false;
}

// The code with its fourth letter replaced.
uint32_t WithFourthLetter(uint32_t code, char letter) {
    // Keeps the low three bytes and puts the letter in the top byte, which ItemCode packs as the
    // fourth letter; for example ItemCode("abcs") with ' ' gives ItemCode("abc ").
    return (code & 0x00FFFFFFu) | static_cast<uint32_t>(static_cast<uint8_t>(letter)) << 24;
}

}   // namespace

// A null on either side never matches, not even two nulls.
bool StringsEqual(const char* a, const char* b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }

// Units that are not items are turned away before their classId reaches the host's record look-up.
ItemRecord* ItemRecordOf(Unit* item) {
    if (item == nullptr || item->type != kUnitItem) return nullptr;
    return D2COMMON_GetItemRecord(item->classId);
}

// memcpy reads the four code bytes with no assumption about alignment; the byte order matches
// ItemCode, so the result compares directly with ItemCode constants.
uint32_t ItemCodeOf(Unit* item) {
    ItemRecord* record = ItemRecordOf(item);
    if (record == nullptr) return 0;
    uint32_t code;
    std::memcpy(&code, record->code, 4);
    return code;
}

bool IsQuestItem(Unit* item) {
    ItemRecord* record = ItemRecordOf(item);
    return record != nullptr && IsQuestItemCode(record->code);
}

// Only a normal-quality item can pass; it must also satisfy both host checks and must not be of
// type 56.
bool IsNormalQuantityItem(Unit* item) {
    if (!IsNormalQualityItem(item)) return false;
    return D2COMMON_Ord10048(item) != 0 && D2COMMON_Ord10711(item) == 0 &&
           D2COMMON_CheckItemType(item, kItemType56) == 0;
}

bool IsStackableSingleItem(Unit* item) {
    return IsNormalQualityItem(item) && (D2COMMON_CheckItemType(item, kItemTypeThrowingPotionSingle) != 0 ||
                                         D2COMMON_CheckItemType(item, kItemTypeSingle74) != 0);
}

bool IsItemStack(Unit* item) {
    return IsNormalQualityItem(item) && (D2COMMON_CheckItemType(item, kItemTypeStack127) != 0 ||
                                         D2COMMON_CheckItemType(item, kItemTypeStack137) != 0);
}

// Finds the single form of a stack through its code with a space as the fourth letter; -1 for
// anything that is not a normal-quality stack, otherwise whatever D2COMMON_Ord10814 returns for
// that code.
int32_t GetSingleItemIndexOfStack(Unit* item) {
    if (!IsItemStack(item)) return -1;
    return D2COMMON_Ord10814(WithFourthLetter(ItemCodeOf(item), ' '));
}

// The reverse mapping: a single's code with 's' as the fourth letter.
int32_t GetStackItemIndexOfSingle(Unit* item) {
    if (!IsStackableSingleItem(item)) return -1;
    return D2COMMON_Ord10814(WithFourthLetter(ItemCodeOf(item), 's'));
}

// Two fixed code pairs select 0 and 1; any other item needs fieldFA set and a bookKind of at least
// 2, which is then passed on unchanged; null otherwise.
void* ClassifyBookOrScrollItem(Unit* item) {
    ItemRecord* record = ItemRecordOf(item);
    if (record == nullptr) return nullptr;
    const uint32_t code = ItemCodeOf(item);
    if (CodeIn(code, {ItemCode("tbk "), ItemCode("tsc ")})) return D2COMMON_Ord11065(0);
    if (CodeIn(code, {ItemCode("ibk "), ItemCode("isc ")})) return D2COMMON_Ord11065(1);
    if (record->fieldFA != 0 && record->bookKind >= 2) return D2COMMON_Ord11065(record->bookKind);
    return nullptr;
}

bool IsHirelingClass(Unit* monster) {
    if (monster == nullptr) return false;
    for (int32_t id : kHirelingClasses)
        if (monster->classId == id) return true;
    return false;
}

}   // namespace mrvn

// Answers 0 whenever D2COMMON_Ord10705 does. When byte132 is set, only the first code list or
// types 38, 42, 43, 44, 48, 56 and 87 give 1. Otherwise the second code list gives 0, as do unique
// items with code cm1 or cm2 or of type 211; everything else gives 1.
uint32_t MRVN_STDCALL mrvn::CheckItemCodeRules(mrvn::Unit* item) {
    using namespace mrvn;
    if (D2COMMON_Ord10705(item) == 0) return 0;
    ItemRecord* record = ItemRecordOf(item);
    if (record == nullptr) return 1;   // the host's answer stands for what we cannot read
    const uint32_t code = ItemCodeOf(item);
    if (record->byte132 != 0) {
        if (CodeIn(code, {ItemCode("tbk "), ItemCode("ibk "), ItemCode("aqv "), ItemCode("cqv "), ItemCode("key "),
                          ItemCode("rps "), ItemCode("rpl "), ItemCode("bps "), ItemCode("bpl ")}))
            return 1;
        const int32_t type = D2COMMON_GetItemType(item);
        return (type == 38 || type == 42 || type == 43 || type == 44 || type == 48 || type == 56 || type == 87) ? 1 : 0;
    }
    if (CodeIn(code, {ItemCode("ubtm"), ItemCode("dcma"), ItemCode("rtma"), ItemCode("uba "), ItemCode("llmr"),
                      ItemCode("lsvl"), ItemCode("rkey"), ItemCode("rid "), ItemCode("rtp ")}))
        return 0;
    if (D2COMMON_Ord10106(item) == kItemQualityUnique &&
        (CodeIn(code, {ItemCode("cm1 "), ItemCode("cm2 ")}) || D2COMMON_GetItemType(item) == 211))
        return 0;
    return 1;
}
