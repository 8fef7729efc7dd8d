// What follows a transmute: a socket filler's random extra property, the
// guardians' portals of map type 40 and the repair of stacks out of bounds.
#include <algorithm>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/core/Random.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/functions/FreePositions.h"
#include "morvane/functions/Portals.h"
#include "morvane/functions/UnitSpawns.h"
#include "morvane/rules/CubeRecipes.h"
#include "morvane/rules/ItemRoutineForwards.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/MapTypes.h"

namespace mrvn {

namespace {

// Draws fall in [value, 999] for a group marker whose value is below 1000; for example, a marker
// value of 400 gives 400 + r % 600, which is 400..999.
constexpr uint32_t kDrawRange = 1000;
// A group marker's output 0 has kind 6 and level 255, and property slot 2 holds -1. The -1 also
// ends the list in AddProperties.
constexpr uint8_t kMarkerKind = 6;
constexpr uint8_t kMarkerLevel = 255;
constexpr int32_t kPropertyListEnd = -1;

// The three guardian levels are picked at random, up to 40 times. With one level left unopened,
// all 40 picks miss with chance (2/3)^40, about 9e-8.
constexpr int32_t kPortalDraws = 40;
constexpr int32_t kGuardianPortalClass = 584;
constexpr int32_t kPortalPreset = 11;
// Size, mask and search radius are handed unchanged to FindNearestFreePosition for the portal's
// spot.
constexpr int32_t kPortalSpotSize = 4;
constexpr uint32_t kPortalSpotMask = 0x8C05;
constexpr int32_t kPortalSpotRadius = 10;
constexpr int32_t kPortalLinkBothWays = 2;
constexpr int32_t kPortalOpenMode = 2;

// Pairs a guardian level id with the bit in game->mapEventState that records its portal as opened.
struct GuardianLevel {
    int32_t level;
    int32_t bit;
};
constexpr GuardianLevel kGuardianLevels[] = {
    {133, kGuardianPortalLevel133}, {134, kGuardianPortalLevel134}, {135, kGuardianPortalLevel135}};
// When all three bits are set, OpenGuardianPortal returns 0 before drawing.
constexpr int32_t kAllGuardianPortals = kGuardianPortalLevel133 | kGuardianPortalLevel134 | kGuardianPortalLevel135;

// Only items of these types have their stack quantity checked by RepairCubeStacks.
constexpr int32_t kRepairedStackTypes[] = {18,  22,  38,  41,  52,  104, 118, 119, 120, 121,
                                           122, 123, 124, 125, 126, 127, 196, 197, 198, 203};

// +0x1E names no item class, or one coded "wss ".
bool NamesNoClassOrFiller(const CubeRecipe* recipe) {
    // Input 1 that is empty, or names no class, passes. Otherwise the class's item record must
    // exist and its 4-byte code must equal "wss ".
    if (IsEmptyCubeInput(recipe->inputs[1]) || recipe->input1Class == kCubeNoClass) return true;
    ItemRecord* record = D2COMMON_GetItemRecord(recipe->input1Class);
    return record != nullptr && std::equal(record->code, record->code + 4, "wss ");
}

// Group markers pass through this test too, so a marker only resets the draw if it qualifies for
// the same item.
bool QualifiesForFiller(const CubeRecipe* recipe, Unit* item) {
    return recipe->enabled != 0 && (recipe->operation == 16 || recipe->operation == 18) &&
           recipe->parameter == kStatFillerRecipe && recipe->value != 0 && NamesNoClassOrFiller(recipe) &&
           ItemMatchesCubeInput(item, recipe->inputs[0].descriptor, recipe->inputs[0].second);
}

bool IsGroupMarker(const CubeRecipe* recipe) {
    const CubeOutput& output = recipe->outputs[0];
    return output.markerKind == kMarkerKind && output.markerLevel == kMarkerLevel &&
           output.properties[2].id == kPropertyListEnd;
}

// Copies output 0's properties in order until a -1 id or the array's end, handing each to
// D2COMMON_Ord10914 with 0.
void AddProperties(Unit* item, const CubeRecipe* recipe) {
    for (const CubeProperty& entry : recipe->outputs[0].properties) {
        if (entry.id == kPropertyListEnd) break;
        ItemProperty property;
        property.id = entry.id;
        property.parameter = entry.parameter;
        property.minimum = entry.minimum;
        property.maximum = entry.maximum;
        D2COMMON_Ord10914(item, &property, 0);
    }
}

}   // namespace

// Walks the recipe table in order. Each qualifying marker makes a new draw, and the first
// qualifying non-marker whose value exceeds the current draw wins. Example: marker 400 draws 700;
// a recipe of value 500 is skipped, then one of 800 is taken. Items without item data, or with the
// already-given stat, get nothing.
int32_t GiveSocketFillerProperty(Unit* item) {
    if (ItemDataOf(item) == nullptr || D2COMMON_GetUnitStat(item, kStatAlreadyGiven, 0) != 0) return 0;
    // The draw of the group the walk is in; 0 before the first marker and in
    // a group whose marker's value leaves nothing to draw from.
    uint32_t draw = 0;
    const int32_t count = D2COMMON_Ord10675();
    for (int32_t index = 0; index < count; ++index) {
        const CubeRecipe* recipe = D2COMMON_Ord10783(index);
        if (recipe == nullptr || !QualifiesForFiller(recipe, item)) continue;
        if (IsGroupMarker(recipe)) {
            const uint32_t value = recipe->value;
            // A marker value of 1000 or more sets the draw to 0, so that group's recipes are
            // skipped until the next marker.
            draw = value < kDrawRange ? value + static_cast<uint32_t>(NextRandom()) % (kDrawRange - value) : 0;
            continue;
        }
        if (draw != 0 && draw < recipe->value) {
            AddProperties(item, recipe);
            return 1;
        }
    }
    return 0;
}

int32_t OpenGuardianPortal(GameInstance* game, Unit* player) {
    if (game == nullptr || player == nullptr) return 0;
    if ((game->mapEventState & kAllGuardianPortals) == kAllGuardianPortals) return 0;
    const GuardianLevel* chosen = nullptr;
    // Picks may repeat levels already opened; the loop stops at the first unopened one.
    for (int32_t draw = 0; draw < kPortalDraws && chosen == nullptr; ++draw) {
        const GuardianLevel& candidate = kGuardianLevels[NextRandom() % 3];
        if ((game->mapEventState & candidate.bit) == 0) chosen = &candidate;
    }
    if (chosen == nullptr) return 0;

    Room* room = D2COMMON_GetUnitRoom(player);
    int32_t x = 0, y = 0;
    GetUnitPosition(player, &x, &y);
    if (FindNearestFreePosition(&room, &x, &y, kPortalSpotSize, kPortalSpotMask, kPortalSpotRadius, true) == 0)
        return 0;
    // The near end stands at the free spot in the player's own level, the far end at preset 11 of
    // the chosen level.
    Unit* here = SpawnUnitAt(game, UnitLevelId(player), x, y, kGuardianPortalClass, kUnitObject, true);
    if (here == nullptr) return 0;
    Unit* there = SpawnUnitInLevel(game, chosen->level, kPortalPreset, kGuardianPortalClass, 0, 0, 0);
    if (there == nullptr) return 0;
    LinkPortalPair(game, here, there, kPortalLinkBothWays);
    D2COMMON_SetUnitMode(here, kPortalOpenMode);
    D2COMMON_SetUnitMode(there, kPortalOpenMode);
    // The level's bit is set only after both ends are linked and opened. Setting the third bit
    // also sets kGuardianPortalsAllOpen, which StartGuardianPortals checks.
    game->mapEventState |= chosen->bit;
    if ((game->mapEventState & kAllGuardianPortals) == kAllGuardianPortals)
        game->mapEventState |= kGuardianPortalsAllOpen;
    return chosen->level;
}

// Only items whose record has a nonzero byte 132 and a listed type are checked, and "aqv " and
// "cqv " are skipped. A quantity outside [minStack, maxStack] (e.g. 0 with bounds 1..250) hands
// the item to the host's item routine.
void RepairCubeStacks(GameInstance* game, Unit* player, const CubeItems& items) {
    for (int32_t i = 0; i < items.count; ++i) {
        Unit* item = items.items[i];
        ItemRecord* record = ItemRecordOf(item);
        if (record == nullptr || record->byte132 == 0) continue;
        const int32_t type = D2COMMON_GetItemType(item);
        if (std::find(std::begin(kRepairedStackTypes), std::end(kRepairedStackTypes), type) ==
            std::end(kRepairedStackTypes))
            continue;
        const uint32_t code = ItemCodeOf(item);
        if (code == ItemCode("aqv ") || code == ItemCode("cqv ")) continue;
        const int32_t quantity = D2COMMON_GetUnitStat(item, kStatQuantity, 0);
        if (quantity < record->minStack || quantity > record->maxStack) CallGameItemRoutineD39B0(game, player, item);
    }
}

}   // namespace mrvn
