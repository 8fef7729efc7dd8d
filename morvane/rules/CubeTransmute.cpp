// The transmute button: the recipe chosen for the cube's items, its inputs
// matched and paid, its output made by the host, and the chained transmutes.
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/core/ids/ItemQualities.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/rules/CubeRecipes.h"
#include "morvane/rules/ItemRoutineForwards.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/MapTypes.h"

namespace mrvn {

namespace {

constexpr int32_t kItemTypeArmour = 50;
constexpr int32_t kItemTypeSocketFiller = 104;
// Each pass pays at most one unit per item, so an input owing more units than this can stay partly
// unpaid.
constexpr int32_t kPaymentPasses = 55;
// During output creation, unused, unkept stackables with a class above 542 are moved to page 255,
// then put back.
constexpr int32_t kParkedClassAbove = 542;
constexpr int32_t kParkingPage = 255;
constexpr int32_t kCubeGridCode = 9;   // the cube's grid, as the split-stack request places into it
// Both flags are set on every item put back into the cube.
constexpr uint32_t kItemFlag1 = 0x1;
constexpr uint32_t kItemFlag20 = 0x20;
// An item with D2COMMON_Ord10225 set has its defence divided by this factor before its share is
// taken.
constexpr double kEtherealDefenseFactor = 1.25;
constexpr int32_t kGuardianRecipeDifficulty = 2;

// The host engine's set of matched items, which its per-input matcher fills.
// Its size is not known; the mod's own engine hands the matcher a zeroed
// block this large (not confirmed against the host).
constexpr size_t kMatchedSetBytes = 1024;

// Host words are 32-bit addresses, turned into pointers by zero-extending them.
template <class T>
T* HostPointer(uint32_t word) {
    return reinterpret_cast<T*>(static_cast<uintptr_t>(word));
}

// Edits made while matching and paying fall on the copy, so the host's recipe record is left
// unchanged.
CubeRecipe CopyOf(const CubeRecipe* recipe) {
    CubeRecipe copy;
    std::memcpy(&copy, recipe, sizeof copy);
    return copy;
}

// Only normal-quality items that D2COMMON_Ord10048 reports pay by quantity; others pay one unit by
// being used up.
bool IsStackable(Unit* item) {
    ItemData* data = ItemDataOf(item);
    return data != nullptr && data->quality == kItemQualityNormal && D2COMMON_Ord10048(item) != 0;
}

int32_t Quantity(Unit* item) { return D2COMMON_GetUnitStat(item, kStatQuantity, 0); }

// A quantity of 0 still owes one unit.
int32_t RequiredUnits(const CubeInput& input) { return input.quantity == 0 ? 1 : input.quantity; }

bool HostMatcherAccepts(CubeRecipe* copy, Inventory* inventory, GameInstance* game, int32_t input,
                        const CubeItems& items, void* matchedSet) {
    // The item list handed on is the mod's (an array of item pointers); what
    // the host's matcher reads from it is not confirmed against the host.
    return MrvnOut_D2GAME_Off70240(copy, inventory, game, static_cast<uint32_t>(input), items.items, matchedSet) != 0;
}

bool HoldsRefusedCiCode(const CubeItems& items) {
    for (int32_t i = 0; i < items.count; ++i) {
        const uint32_t code = ItemCodeOf(items.items[i]);
        if (code == ItemCode("ci0 ") || code == ItemCode("ci1 ") || code == ItemCode("ci2 ") ||
            code == ItemCode("ci3 "))
            return true;
    }
    return false;
}

// What paying a recipe's inputs does to each cube item, worked out before
// anything is changed.
struct Payment {
    bool kept[kMaxCubeItems] = {};
    bool used[kMaxCubeItems] = {};
    int32_t newQuantity[kMaxCubeItems] = {};   // for stackables that paid and stay
    bool quantityChanged[kMaxCubeItems] = {};
    bool parked[kMaxCubeItems] = {};
    Unit* armour = nullptr;
};

// Outputs that name an input item's class keep that item; the output entry is cleared.
bool KeepNamedItems(CubeRecipe* copy, const CubeItems& items, Payment* pay) {
    bool anyKept = false;
    for (CubeOutput& output : copy->outputs) {
        if (output.descriptor == 0 || output.itemClass == kCubeNoClass) continue;
        for (int32_t i = 0; i < items.count; ++i)
            if (!pay->kept[i] && items.items[i]->classId == output.itemClass) {
                pay->kept[i] = true;
                anyKept = true;
                std::memset(&output, 0, sizeof output);
                break;
            }
    }
    return anyKept;
}

// Up to 55 passes; in each, every accepted item not used up pays one unit to
// the first input still owed that accepts it.
void PlanPayment(const CubeRecipe* copy, const CubeItems& items, bool firstUnitFree, Payment* pay) {
    int32_t owed[kCubeRecipeInputs] = {};
    int32_t quantity[kMaxCubeItems] = {};
    for (int32_t i = 0; i < kCubeRecipeInputs; ++i)
        if (!IsEmptyCubeInput(copy->inputs[i])) owed[i] = RequiredUnits(copy->inputs[i]);
    for (int32_t n = 0; n < items.count; ++n) quantity[n] = IsStackable(items.items[n]) ? Quantity(items.items[n]) : 0;
    for (int32_t pass = 0; pass < kPaymentPasses; ++pass) {
        bool paid = false;
        for (int32_t n = 0; n < items.count; ++n) {
            if (pay->used[n] || pay->kept[n]) continue;
            Unit* item = items.items[n];
            int32_t input = 0;
            // Each item goes to the first input still owing units that accepts it.
            while (input < kCubeRecipeInputs &&
                   (owed[input] == 0 ||
                    !ItemMatchesCubeInput(item, copy->inputs[input].descriptor, copy->inputs[input].second)))
                ++input;
            if (input == kCubeRecipeInputs) continue;
            paid = true;
            --owed[input];
            if (!IsStackable(item)) {
                pay->used[n] = true;
            } else if (firstUnitFree) {
                firstUnitFree = false;
            } else {
                quantity[n] = quantity[n] > 0 ? quantity[n] - 1 : 0;
                pay->quantityChanged[n] = true;
                pay->newQuantity[n] = quantity[n];
                pay->used[n] = quantity[n] == 0;
            }
            // The first armour item used up is recorded for the defence carry-over.
            if (pay->used[n] && pay->armour == nullptr && D2COMMON_GetItemType(item) == kItemTypeArmour)
                pay->armour = item;
        }
        // Stops when a pass pays nothing or no input owes anything.
        if (!paid || std::all_of(owed, owed + kCubeRecipeInputs, [](int32_t left) { return left == 0; })) break;
    }
}

// The item is put back on the cube page and placed in the cube grid, both flags are set, then
// D2COMMON_Ord10050 runs with the inventory.
void PutBack(Inventory* inventory, Unit* item) {
    D2COMMON_SetItemInvPage(item, kItemPageCube);
    D2COMMON_PlaceItemInInventory(inventory, item, kCubeGridCode, 0, kItemPageCube, 0, 0);
    D2COMMON_SetItemFlag(item, kItemFlag1, 1);
    D2COMMON_SetItemFlag(item, kItemFlag20, 1);
    D2COMMON_Ord10050(inventory, item);
}

// Only an armour output of a different class than the consumed armour, with a positive share, has
// its defence changed.
void CarryArmourOver(Unit* output, Unit* armour, double share) {
    if (output == nullptr || armour == nullptr || share <= 0) return;
    if (D2COMMON_GetItemType(output) != kItemTypeArmour || output->classId == armour->classId) return;
    ItemRecord* record = ItemRecordOf(output);
    if (record == nullptr || output->statList == nullptr) return;
    // Set through the host's add: the difference to what the list holds.
    const int32_t current = D2COMMON_GetStatListStat(output->statList, kStatDefense, 0);
    // The difference is taken in 64 bits and clamped; for example, a list holding 100 with a
    // target of 130 adds 30.
    const int64_t change = static_cast<int64_t>(CarriedOverDefense(record, share)) - current;
    D2COMMON_AddStatListStat(output->statList, kStatDefense,
                             static_cast<int32_t>(std::clamp<int64_t>(change, INT32_MIN, INT32_MAX)), 0);
}

// Socket fillers (type 104) are ignored.
bool AnyItemWithOrd10225(const CubeItems& items) {
    for (int32_t i = 0; i < items.count; ++i)
        if (D2COMMON_GetItemType(items.items[i]) != kItemTypeSocketFiller && D2COMMON_Ord10225(items.items[i]) != 0)
            return true;
    return false;
}

// Step 5's gate of the guardians' recipe; false when nothing is performed.
bool StartGuardianPortals(GameInstance* game, Unit* player) {
    // An unclaimed game (map type below 1) is claimed for the guardian portals before the portal
    // is tried. A game of another type, or with all portals open, refuses.
    if (game->mapType < 1) {
        game->mapType = kMapTypeGuardianPortals;
        game->mapEventState = kGuardianEventStarted;
    } else if (game->mapType != kMapTypeGuardianPortals || (game->mapEventState & kGuardianPortalsAllOpen) != 0) {
        return false;
    }
    return OpenGuardianPortal(game, player) != 0;
}

// Socket fillers are skipped. With keepFlag, items lacking both the already-given stat and
// D2COMMON_Ord10225 first go through D2COMMON_Ord10890.
void GiveExtraProperties(const CubeItems& made, bool keepFlag) {
    for (int32_t i = 0; i < made.count; ++i) {
        Unit* item = made.items[i];
        if (D2COMMON_GetItemType(item) == kItemTypeSocketFiller) continue;
        if (keepFlag && D2COMMON_GetUnitStat(item, kStatAlreadyGiven, 0) == 0 && D2COMMON_Ord10225(item) == 0)
            D2COMMON_Ord10890(item);
        GiveSocketFillerProperty(item);
    }
}

// One transmute; true when its recipe chains into another.
bool TransmuteOnce(GameInstance* game, Unit* player) {
    // The frame is recorded before any check, so a refused press also starts a new 10-frame gap.
    // The 64-bit sum keeps lastTransmuteFrame + 10 from overflowing.
    const uint32_t frame = game->frame;
    if (static_cast<int64_t>(frame) < static_cast<int64_t>(game->lastTransmuteFrame) + kTransmuteFrameGap) return false;
    game->lastTransmuteFrame = static_cast<int32_t>(frame);

    CubeItems items;
    if (!CollectCubeItems(player->inventory, &items)) {
        spdlog::warn("Transmute: more than {} items in the cube; nothing done", kMaxCubeItems);
        return false;
    }
    const bool filler = HoldsFreshSocketFiller(items);
    uint8_t matchedSet[kMatchedSetBytes] = {};
    CubeRecipe* chosen = nullptr;
    // The first candidate in table order that passes the filler, condition and match tests is
    // chosen. Recipe kinds 1 and 3 need a fresh socket filler.
    for (int32_t index : ListCubeCandidates(game, player, items)) {
        CubeRecipe* recipe = D2COMMON_Ord10783(index);
        if (recipe == nullptr) continue;
        if ((recipe->kind == 1 || recipe->kind == kRecipeKindExtraProperties) && !filler) continue;
        if (!CheckCubeCondition(recipe, player)) continue;
        if (MatchCubeRecipe(recipe, player->inventory, game, matchedSet, items) == 0) continue;
        chosen = recipe;
        break;
    }
    if (chosen == nullptr || chosen->operation == kOperationNeverPerformed) return false;
    if (chosen->operation == kOperationQuestPortal && chosen->minDifficulty == kGuardianRecipeDifficulty &&
        chosen->parameter == 1 && !StartGuardianPortals(game, player))
        return false;

    // keepFlag is worked out before CreateCubeOutputs consumes the inputs it reads.
    const bool keepFlag = filler && AnyItemWithOrd10225(items);
    CreateCubeOutputs(game, player, chosen, matchedSet, items);
    CubeItems made;
    // After creation the cube is read again. If it now holds more than 40 items, nothing after
    // creation is applied.
    if (!CollectCubeItems(player->inventory, &made)) made.count = 0;
    bool chains = false;
    // A chained recipe continues only if its result leaves a fresh socket filler in the cube.
    if (chosen->kind == kRecipeKindChained) chains = HoldsFreshSocketFiller(made);
    if (chosen->kind == kRecipeKindExtraProperties) GiveExtraProperties(made, keepFlag);
    RepairCubeStacks(game, player, made);
    return chains;
}

void RunTransmutes(GameInstance* game, Unit* player) {
    // link counts transmutes that chained, so at most 16 transmutes run per press. Resetting
    // lastTransmuteFrame lets the next link pass the frame gap at once.
    for (int32_t link = 1; TransmuteOnce(game, player); ++link) {
        if (link == kChainedTransmuteLimit) {
            spdlog::warn("Transmute: chain cut after {} transmutes", kChainedTransmuteLimit);
            return;
        }
        game->lastTransmuteFrame = 0;
    }
}

}   // namespace

// Each input is offered to the host's matcher with quantity 1, then once more with its own
// quantity if that is above 1. Every stackable matching an input then pays its quantity (negatives
// as 0) and other items pay 1. For example, a stack of 2 plus one other item covers a quantity of
// 3. One item may count toward several inputs.
int32_t MatchCubeRecipe(CubeRecipe* recipe, Inventory* inventory, GameInstance* game, void* matchedSet,
                        const CubeItems& items) {
    if (recipe == nullptr) return 0;
    CubeRecipe copy = CopyOf(recipe);
    for (int32_t i = 0; i < kCubeRecipeInputs; ++i) {
        const uint8_t quantity = copy.inputs[i].quantity;
        copy.inputs[i].quantity = 1;
        bool accepted = HostMatcherAccepts(&copy, inventory, game, i, items, matchedSet);
        copy.inputs[i].quantity = quantity;
        if (!accepted && quantity > 1) accepted = HostMatcherAccepts(&copy, inventory, game, i, items, matchedSet);
        if (!accepted) return 0;
    }
    // Codes ci0..ci3 are refused only when the recipe's code rule is 200.
    if (copy.codeRule == kCubeRefusesCodesCi && HoldsRefusedCiCode(items)) return 0;
    for (const CubeInput& input : copy.inputs) {
        if (IsEmptyCubeInput(input)) continue;
        int64_t paid = 0;
        for (int32_t n = 0; n < items.count; ++n) {
            Unit* item = items.items[n];
            if (!ItemMatchesCubeInput(item, input.descriptor, input.second)) continue;
            paid += IsStackable(item) ? std::max(Quantity(item), 0) : 1;
        }
        if (paid < RequiredUnits(input)) return 0;
    }
    return 1;
}

// Payment is planned and the armour share read before anything changes. The host creates the
// output and the parked stacks go back. Inputs are consumed or reduced only if an output came back
// or an item was kept, and D2COMMON_Ord10201 then runs for the player either way.
Unit* CreateCubeOutputs(GameInstance* game, Unit* player, CubeRecipe* recipe, void* matchedSet,
                        const CubeItems& items) {
    if (game == nullptr || player == nullptr || recipe == nullptr) return nullptr;
    CubeRecipe copy = CopyOf(recipe);
    Payment pay;
    const bool anyKept = KeepNamedItems(&copy, items, &pay);
    PlanPayment(&copy, items, anyKept, &pay);
    const double share = pay.armour != nullptr ? ArmourCarryOverShare(pay.armour) : 0;

    Inventory* inventory = player->inventory;
    for (int32_t n = 0; n < items.count; ++n) {
        Unit* item = items.items[n];
        // Used, kept and non-stackable items stay where they are, as do stackables of class 542 or
        // below.
        if (pay.used[n] || pay.kept[n] || !IsStackable(item) || item->classId <= kParkedClassAbove) continue;
        D2COMMON_SetItemInvPage(item, kParkingPage);
        pay.parked[n] = true;
    }
    Unit* output = D2GAME_Off72220(game, player, &copy, matchedSet);
    CarryArmourOver(output, pay.armour, share);
    for (int32_t n = 0; n < items.count; ++n)
        if (pay.parked[n]) PutBack(inventory, items.items[n]);
    // A failed creation that kept nothing costs nothing.
    if (output != nullptr || anyKept) {
        for (int32_t n = 0; n < items.count; ++n) {
            if (pay.used[n])
                CallGameItemRoutineD39B0(game, player, items.items[n]);
            else if (pay.quantityChanged[n])
                D2COMMON_SetUnitStat(items.items[n], kStatQuantity, pay.newQuantity[n], 0);
        }
    } else {
        spdlog::warn("Transmute: the host made no output; the inputs stay");
    }
    D2COMMON_Ord10201(player, 1);
    return output;
}

// Example: minimum 100, maximum 200, defence 150 gives 1 - (200 - 149.5) / 100 = 0.495. A defence
// above the maximum gives a share above 1. Equal bounds widen the range by 1, and inverted bounds
// give 0.
double ArmourCarryOverShare(Unit* armour) {
    ItemRecord* record = ItemRecordOf(armour);
    if (record == nullptr) return 0;
    double defense = D2COMMON_GetUnitStat(armour, kStatDefense, 0);
    if (D2COMMON_Ord10225(armour) != 0) defense /= kEtherealDefenseFactor;
    const double minimum = record->minDefense;
    double maximum = record->maxDefense;
    if (maximum == minimum) maximum += 1;
    if (maximum < minimum) return 0;
    return std::max(0.0, 1 - (maximum - (defense - 0.5)) / (maximum - minimum));
}

// The seeded raise of the share and how the host turns it into defence are
// not known; until they are, no raise and a linear share of the range.
int32_t CarriedOverDefense(const ItemRecord* output, double share) {
    const int64_t minimum = output->minDefense, maximum = output->maxDefense;
    // An output with no range, or an inverted one, gets its minimum.
    if (maximum <= minimum) return static_cast<int32_t>(minimum);
    const double defense = static_cast<double>(minimum) + share * static_cast<double>(maximum - minimum);
    // Example: minimum 50, maximum 80, share 0.495 gives 64.85, truncated to 64; share 1.5 would
    // give 95, capped at 80.
    return static_cast<int32_t>(std::min<double>(std::trunc(defense), static_cast<double>(maximum)));
}

}   // namespace mrvn

void MRVN_STDCALL mrvn::TransmuteCube(mrvn::GameInstance* game, mrvn::Unit* player) {
    // A null game or player does nothing.
    if (game != nullptr && player != nullptr) mrvn::RunTransmutes(game, player);
}

// Collects the cube items itself; more than 40 gives 0, so the recipe does not match.
extern "C" uint32_t MRVN_STDCALL MatchCubeRecipe(mrvn::CubeRecipe* recipe, mrvn::Inventory* inventory,
                                                 mrvn::GameInstance* game, void* matchedSet) {
    using namespace mrvn;
    CubeItems items;
    if (!CollectCubeItems(inventory, &items)) return 0;
    return static_cast<uint32_t>(mrvn::MatchCubeRecipe(recipe, inventory, game, matchedSet, items));
}

// A null player or more than 40 cube items gives 0 without creating anything; otherwise the new
// item is returned as a host word.
uint32_t MRVN_STDCALL mrvn::CreateCubeOutputs(uint32_t game, uint32_t player, uint32_t recipe, uint32_t matchedSet) {
    using namespace mrvn;
    auto* unit = HostPointer<Unit>(player);
    CubeItems items;
    if (unit == nullptr || !CollectCubeItems(unit->inventory, &items)) return 0;
    return HostWord(mrvn::CreateCubeOutputs(HostPointer<GameInstance>(game), unit, HostPointer<CubeRecipe>(recipe),
                                            HostPointer<void>(matchedSet), items));
}
