// Item rules: looks, hireling items and acts, grid kinds.
#include "morvane/rules/ItemRules.h"

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/rules/StashPages.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {
namespace {

bool IsOfType(Unit* item, int32_t type) { return item != nullptr && D2COMMON_CheckItemType(item, type) != 0; }

// This returns -1 for null and for any unit that is not a monster, so the hireling switch falls to
// its default.
int32_t MonsterClassOf(const Unit* unit) { return unit != nullptr && unit->type == kUnitMonster ? unit->classId : -1; }

}   // namespace

// Look 1 maps to frame 0 and look 21 to frame 20. Look 0 or look 22 maps to frame 0.
int32_t GetItemFrameIndex(int32_t look) { return look >= 1 && look <= kItemLooks ? look - 1 : 0; }

int32_t MRVN_STDCALL GetItemGraphicFrame(int32_t a, Unit* unit, int32_t b, int32_t alternate) {
    // An item without a record, or with a look stat of 0 or less, goes to the host ordinal. A look
    // above 21 still takes the record's graphic, at frame 0.
    if (ItemRecord* record = ItemRecordOf(unit)) {
        const int32_t look = D2COMMON_GetUnitStat(unit, kStatItemLook, 0);
        if (look > 0) {
            const uint8_t graphic = alternate != 0 ? record->alternateGraphic : record->lookGraphic;
            return D2CMP_Ord10091(graphic, GetItemFrameIndex(look));
        }
    }
    return D2COMMON_Ord10893(a, unit, b, alternate);
}

int32_t CheckSpecialItemRule271Or359(Unit* monster, Unit* item) {
    // The item is tested only for hireling classes 271 and 359. Every other unit, including a null
    // one or a non-monster, answers 0.
    switch (MonsterClassOf(monster)) {
        case 271: return IsOfType(item, 5) || IsOfType(item, 6) ? 1 : 0;
        case 359: return IsOfType(item, 2) || IsOfType(item, 70) ? 1 : 0;
        default: return 0;
    }
}

// Any one of the five types is enough to answer 1. A null item answers 0.
int32_t IsItemOfTypes4To41(Unit* item) {
    for (int32_t type : {4, 9, 22, 38, 41})
        if (IsOfType(item, type)) return 1;
    return 0;
}

// Each pair of cases that share an answer maps two hireling classes to the same act. An unknown
// class answers 0.
int32_t GetHirelingAct(int32_t hirelingClass) {
    switch (hirelingClass) {
        case 271: return 1;
        case 338:
        case 1056: return 2;
        case 359: return 3;
        case 560:
        case 561: return 4;
        default: return 0;
    }
}

ItemRecord* MRVN_STDCALL GetItemRecordByCodeOrRam(uint32_t code, uint32_t second) {
    // The "ram " lookup runs only when the code itself is not found, and its result can still be
    // null.
    if (ItemRecord* record = D2COMMON_GetItemRecordByCode(code, second)) return record;
    return D2COMMON_GetItemRecordByCode(ItemCode("ram "), second);
}

int32_t MRVN_STDCALL ConditionalOrd10890Hook(Unit* unit) {
    if (D2COMMON_Ord10225(unit) != 0) return 0;
    return D2COMMON_Ord10890(unit);
}

// The unit's type is checked first. Monsters always get 5, objects 338 and 339 get 10 and 11, and
// other objects get -1. Only players read `kind`: kinds 1–5 are fixed (kind 4 gives 12 with a
// non-zero flag, else 8). Any other kind looks up the player's class in the host's pair table.
int32_t GetUnitGridKind(Unit* unit, int32_t kind, int32_t flag) {
    if (unit == nullptr) return -1;
    switch (unit->type) {
        case kUnitMonster: return 5;
        case kUnitObject: return unit->classId == 338 ? 10 : unit->classId == 339 ? 11 : -1;
        case kUnitPlayer: break;
        default: return -1;
    }
    switch (kind) {
        case 1: return 6;
        case 2: return 7;
        case 3: return 9;
        case 4: return flag != 0 ? 12 : 8;
        case 5: return 10;
        default: break;
    }
    // The count and the pair table are read through the host's cells on every call. A class
    // missing from the table gives -1.
    const int32_t count = *CellTarget<int32_t>(D2COMMON_PlayerClassGridKindCount);
    const ClassGridKind* pairs = CellTarget<ClassGridKind>(D2COMMON_PlayerClassGridKinds);
    for (int32_t i = 0; i < count; ++i)
        if (pairs[i].playerClass == unit->classId) return pairs[i].gridKind;
    return -1;
}

int32_t MRVN_STDCALL PlaceItemOnStashPageHook(Inventory* inventory, Unit* item, int32_t x, int32_t y, int32_t page,
                                              int32_t unread, int32_t gridKind) {
    const int32_t layoutCount = *CellTarget<int32_t>(D2COMMON_InventoryLayoutCount);
    // A page counts as the store either as kStashStoreGrid itself or at the same offset past half
    // the layout table. With 20 layouts and grid 10, pages 10 and 20 are store pages.
    const bool store = page == kStashStoreGrid || page == layoutCount / 2 + kStashStoreGrid;
    // Every other placement is the host's, with the values the site passed.
    if (!store || gridKind != kStashStoreGridKind)
        return D2COMMON_CanPlaceItemAt(inventory, item, x, y, page, unread, gridKind);
    if (item == nullptr) return 0;
    // With no game, the item is placed anywhere in the store with kind 5, and the x and y passed
    // in are not used.
    if (item->game == nullptr)
        return D2COMMON_PlaceItemInInventory(inventory, item, page, 0, kStashStoreGridKind, 0, 0);
    const ItemData* data = ItemDataOf(item);
    // The page's origin is looked up by the item data's body location. Missing data or a page
    // without an origin answers 0.
    const auto origin = data == nullptr ? std::nullopt : GetStashPageOrigin(data->bodyLocation);
    if (!origin) return 0;
    // Inventory in eax, item in edi, then x, y, the grid code and the kind
    // (not confirmed against the host).
    return static_cast<int32_t>(MrvnOut_D2COMMON_Off218A0(
        inventory, item, static_cast<uint32_t>(x + origin->x), static_cast<uint32_t>(y + origin->y),
        static_cast<uint32_t>(page), static_cast<uint32_t>(gridKind + 2)));
}

}   // namespace mrvn

using mrvn::FromHostWord;
using mrvn::HostWord;

// The third stack value is taken only to keep the stdcall stack balanced, and it is ignored.
extern "C" uint32_t MRVN_STDCALL CheckSpecialItemRule271Or359(mrvn::Unit* monster, mrvn::Unit* item, uint32_t) {
    return static_cast<uint32_t>(mrvn::CheckSpecialItemRule271Or359(monster, item));
}
extern "C" uint32_t MRVN_STDCALL IsItemOfTypes4To41(mrvn::Unit* item, uint32_t) {
    return static_cast<uint32_t>(mrvn::IsItemOfTypes4To41(item));
}
extern "C" uint32_t MRVN_STDCALL GetHirelingAct(int32_t hirelingClass) {
    return static_cast<uint32_t>(mrvn::GetHirelingAct(hirelingClass));
}
extern "C" uint32_t MRVN_STDCALL GetUnitGridKind(mrvn::Unit* unit, int32_t kind, int32_t flag) {
    return static_cast<uint32_t>(mrvn::GetUnitGridKind(unit, kind, flag));
}
