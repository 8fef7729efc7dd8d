// Hireling equipment rules.
#include "morvane/rules/HirelingEquipRules.h"
#include "morvane/binding/HookEdge.h"

#include <initializer_list>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {
namespace {

constexpr int32_t kRightHandSlot = 4, kLeftHandSlot = 5;

// A null item matches no type, so every check built on Is treats a missing item as not of the
// type.
bool Is(Unit* item, int32_t type) { return item != nullptr && D2COMMON_CheckItemType(item, type) != 0; }
bool IsAny(Unit* item, std::initializer_list<int32_t> types) {
    for (int32_t type : types)
        if (Is(item, type)) return true;
    return false;
}

// Null when the hireling has no inventory, which PairedWeapons treats the same as an empty slot.
Unit* Equipped(Unit* hireling, int32_t slot) {
    return hireling->inventory != nullptr ? D2COMMON_GetEquippedItem(hireling->inventory, slot) : nullptr;
}

// Refuse makes CanHirelingEquipItem answer 0, and AskHost passes the decision to the host's own
// check.
enum class Verdict { Refuse, AskHost };
Verdict Needs(Unit* item, int32_t type) { return Is(item, type) ? Verdict::AskHost : Verdict::Refuse; }

// Class 271 pairs its weapons: R and L are the items in the right and left hand slots.
Verdict PairedWeapons(Unit* item, Unit* hireling) {
    Unit* right = Equipped(hireling, kRightHandSlot);
    Unit* left = Equipped(hireling, kLeftHandSlot);
    // Each rule accepts a hand item only when the other hand is empty or holds its partner type.
    // For example, an item of type 6 with type 35 in the right hand is AskHost, but with only type
    // 27 there it is Refuse.
    if (IsAny(item, {27, 85}) && (left == nullptr || Is(left, 5))) return Verdict::AskHost;
    if (Is(item, 35) && (left == nullptr || Is(left, 6))) return Verdict::AskHost;
    if (Is(item, 5) && (right == nullptr || IsAny(right, {27, 85}))) return Verdict::AskHost;
    if (!Is(item, 6)) return Verdict::Refuse;
    return right == nullptr ? Verdict::AskHost : Needs(right, 35);
}

// Any class not listed here refuses every item except the types CanHirelingEquipItem lets through
// on its own.
Verdict ByClass(Unit* item, Unit* hireling) {
    switch (hireling->classId) {
        case 271: return PairedWeapons(item, hireling);
        case 338: return Is(item, 33) ? Verdict::AskHost : Needs(item, 34);
        case 359:
            // Class 359 takes the six listed types unless the item is also type 114; any other
            // item must be type 2.
            if (IsAny(item, {30, 25, 68, 70, 36, 24}) && !Is(item, 114)) return Verdict::AskHost;
            return Needs(item, 2);
        case 560:
        case 561: return IsAny(item, {28, 30, 36}) ? Verdict::AskHost : Needs(item, 31);
        case 1056: return Needs(item, 26);
        default: return Verdict::Refuse;
    }
}

}   // namespace

int32_t MRVN_STDCALL CanHirelingEquipItem(Unit* item, Unit* hireling, int32_t a, int32_t b, int32_t c, int32_t d) {
    if (item == nullptr || hireling == nullptr) return 0;
    // Items of the five listed types skip the class rules entirely, but they still face the host's
    // check.
    if (!IsAny(item, {37, 16, 3, 19, 15}) && ByClass(item, hireling) == Verdict::Refuse) return 0;
    return D2COMMON_Ord10244(item, hireling, a, b, c, d);
}

int32_t MRVN_STDCALL IsHirelingBodySlotAllowed(const int32_t* record, int32_t slot, int32_t hirelingClass) {
    // A class override answers 1 whatever the record holds. Without an override, a null record
    // gives 0.
    if ((hirelingClass == 560 || hirelingClass == 561) && slot == 4) return 1;
    if (hirelingClass == 271 && slot == 0) return 1;
    if (hirelingClass == 359 && (slot == 1 || slot == 3)) return 1;
    return record != nullptr && record[0] == 0 && record[1] == slot ? 1 : 0;
}

}   // namespace mrvn

extern "C" uint32_t MRVN_STDCALL RefreshAfterGameCallC16ED(mrvn::GameInstance* game, mrvn::Unit* player,
                                                           uint32_t value) {
    // The host's answer stands whatever happens to the hireling's equipment.
    const uint32_t answer = MrvnOut_D2GAME_OffBCC60(mrvn::HostWord(game), mrvn::HostWord(player), value);
    // The hireling's equipment is dropped only when the host routine answered non-zero; an answer
    // of 0 leaves it untouched.
    if (answer != 0)
        mrvn::edge::GuardedStep("RefreshAfterGameCallC16ED: the hireling's equipment",
                                [&] { mrvn::DropHirelingEquipment(game, player); });
    return answer;
}
