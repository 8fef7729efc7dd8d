// Which recipes a cube's items may make: the mixes refused outright, the input
// count of a recipe, its condition operation and the descriptor test.
#include "morvane/rules/CubeRecipes.h"

#include <algorithm>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/core/ids/ItemQualities.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {

namespace {

// The low 16 bits of an input descriptor hold these flags; the high 16 bits hold the item type or
// class.
constexpr uint16_t kInputByClass = 0x1;
constexpr uint16_t kInputByType = 0x2;
constexpr uint16_t kInputOrd10366Zero = 0x4;
constexpr uint16_t kInputOrd10366Set = 0x8;
constexpr uint16_t kInputOrd10225Set = 0x10;
constexpr uint16_t kInputOrd10225Zero = 0x20;

// A recipe charClass of 255 admits every player class.
constexpr int32_t kAnyClass = 255;
// Players hold quest records only for difficulties 0..2; higher difficulties read none.
constexpr int32_t kQuestRecords = 3;
constexpr int32_t kQuest40 = 40;
constexpr int32_t kQuest26 = 26;
constexpr int32_t kGameQuest4 = 4;
constexpr int32_t kGameQuestFlag11 = 11;
constexpr int32_t kPortalQuestLevel = 109;
constexpr int32_t kTownLevel1 = 1;

bool TypeIn(int32_t type, std::initializer_list<int32_t> types) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

// Compares the item's 4-character code through ItemCode.
bool CodeIs(Unit* item, const char (&code)[5]) { return ItemCodeOf(item) == ItemCode(code); }

int32_t Stat(Unit* unit, int32_t stat) { return D2COMMON_GetUnitStat(unit, stat, 0); }

// The mix of a cube, each flag set when at least one item has it.
struct CubeMix {
    bool t1 = false, t2 = false, fillerW = false, lbox = false, lpp = false, lmal = false, llmr = false, lsvl = false,
         fort = false, iwss = false, key = false, rkey = false, quest = false, f1 = false, f2 = false, c = false,
         stat486 = false, stat493 = false, stat500 = false, stat360 = false;
    int32_t n = 0;
};

// f1 marks types 38, 42, 43, 44, 48, 56 and 87. f2 adds set or unique quality to f1, and c marks
// "7cr ", recipe input stat A, or types 47, 27, 35, 85 and 38.
CubeMix MixOf(const CubeItems& items) {
    CubeMix mix;
    mix.n = items.count;
    for (int32_t i = 0; i < items.count; ++i) {
        Unit* item = items.items[i];
        const int32_t type = D2COMMON_GetItemType(item);
        const bool f1 = TypeIn(type, {38, 42, 43, 44, 48, 56, 87});
        const int32_t quality = D2COMMON_Ord10106(item);
        mix.t1 |= TypeIn(type, {74, 137});
        mix.t2 |= TypeIn(type, {58, 203});
        mix.fillerW |= CodeIs(item, "wss ") || CodeIs(item, "cwss");
        mix.lbox |= CodeIs(item, "lbox");
        mix.lpp |= CodeIs(item, "lpp ");
        mix.lmal |= CodeIs(item, "lmal");
        mix.llmr |= CodeIs(item, "llmr");
        mix.lsvl |= CodeIs(item, "lsvl");
        mix.fort |= CodeIs(item, "fort");
        mix.iwss |= CodeIs(item, "iwss");
        mix.key |= CodeIs(item, "key ");
        mix.rkey |= CodeIs(item, "rkey");
        mix.quest |= IsQuestItem(item);
        mix.f1 |= f1;
        mix.f2 |= f1 || quality == kItemQualitySet || quality == kItemQualityUnique;
        mix.c |= CodeIs(item, "7cr ") || Stat(item, kStatRecipeInputA) != 0 || TypeIn(type, {47, 27, 35, 85, 38});
        mix.stat486 |= Stat(item, kStatRecipeInputB) != 0;
        mix.stat493 |= Stat(item, kStatSpecialDrops) != 0;
        mix.stat500 |= Stat(item, kStatForcesEvent) != 0;
        mix.stat360 |= Stat(item, kStatAlreadyGiven) != 0;
    }
    return mix;
}

// Any one rule refuses the whole cube. For example, a "fort" with two other items (n = 3) is
// refused, as is any item with recipe input stat B.
bool MixRefused(const CubeMix& m) {
    return (m.quest && (m.llmr || m.lsvl || m.fillerW || m.lbox || m.lpp || m.t1 || m.t2)) || (m.rkey && m.key) ||
           m.stat486 || (m.llmr && m.n > 2) || (m.stat493 && m.fort) || (m.fort && m.n > 2) || (m.stat500 && m.iwss) ||
           (m.iwss && m.n > 2) || (m.lsvl && (m.c || m.n > 2)) || (m.lbox && m.f1) || (m.lpp && m.f2) ||
           (m.lmal && m.f1) || (m.fillerW && (m.n > 2 || m.stat360));
}

// Operation 30 is accepted before any input test. Otherwise, a cube with a socket filler rules out
// recipes of more than two inputs, and difficulty and class must fit. Both counts must equal
// inputCount. A one-input recipe facing several items is refused if any of them has a nonzero
// record byte 132.
bool IsCandidate(const CubeRecipe* recipe, GameInstance* game, Unit* player, const CubeItems& items,
                 const CubeMix& mix) {
    if (recipe->enabled == 0) return false;
    if (recipe->operation == kOperationNeverPerformed) return true;
    if (mix.fillerW && recipe->inputCount > 2) return false;
    if (game->difficulty < recipe->minDifficulty) return false;
    if (recipe->charClass != kAnyClass && recipe->charClass != player->classId) return false;
    if (recipe->inputCount > kCubeRecipeInputs) return false;
    const CubeInputCount count = CountCubeInputs(recipe, items);
    if (count.counted != recipe->inputCount || count.matched != recipe->inputCount) return false;
    if (recipe->inputCount == 1 && items.count > 1)
        for (int32_t i = 0; i < items.count; ++i)
            if (ItemRecord* record = ItemRecordOf(items.items[i]); record != nullptr && record->byte132 != 0)
                return false;
    return true;
}

bool Contains(const int32_t* values, int32_t count, int32_t value) {
    return std::find(values, values + count, value) != values + count;
}

// Null without player data or on a difficulty of 3 or more; otherwise the record for the game's
// difficulty.
void* PlayerQuestRecord(GameInstance* game, Unit* player) {
    PlayerData* data = PlayerDataOf(player);
    if (data == nullptr || game->difficulty >= kQuestRecords) return nullptr;
    return data->questRecords[game->difficulty];
}

bool QuestFlag(void* record, int32_t quest, int32_t flag) {
    return record != nullptr && D2COMMON_GetQuestFlag(record, quest, flag) != 0;
}

// Operation 28: the two quest gates of the guardians' recipes.
bool CheckQuestPortalCondition(int32_t parameter, GameInstance* game, Unit* player) {
    // Parameter 1 requires flag 0 of quest 40 in the player's record and standing in level 109.
    if (parameter == 1)
        return QuestFlag(PlayerQuestRecord(game, player), kQuest40, 0) && UnitLevelId(player) == kPortalQuestLevel;
    if (parameter != 2) return false;
    // Parameter 2 needs a game quest record whose quest 4 flag 11 is still clear. It checks quest
    // 40 in the expansion and quest 26 otherwise, with the player in level 1.
    if (game->questRecord == nullptr || QuestFlag(game->questRecord, kGameQuest4, kGameQuestFlag11)) return false;
    const int32_t quest = game->expansion == 1 ? kQuest40 : kQuest26;
    if (!QuestFlag(PlayerQuestRecord(game, player), quest, 0) || UnitLevelId(player) != kTownLevel1) return false;
    // The game's quest 4 flag 11 must be set here, which makes the recipe
    // once per game; no host routine that sets a quest flag is bound, so the
    // recipe is not performed rather than performed again and again.
    return false;
}

}   // namespace

// The count is reset first, so a null inventory gives an empty list and true.
bool CollectCubeItems(Inventory* inventory, CubeItems* out) {
    out->count = 0;
    if (inventory == nullptr) return true;
    for (Unit* item = D2COMMON_GetFirstInventoryItem(inventory); item != nullptr;
         item = D2COMMON_GetNextInventoryItem(item)) {
        ItemData* data = ItemDataOf(item);
        if (data == nullptr || data->storagePage != kItemPageCube) continue;
        // A 41st cube item stops the walk and returns false, leaving the first 40 in the list.
        if (out->count == kMaxCubeItems) return false;
        out->items[out->count++] = item;
    }
    return true;
}

// One socket filler with the already-given stat returns false at once, even if another filler is
// fresh.
bool HoldsFreshSocketFiller(const CubeItems& items) {
    bool any = false;
    for (int32_t i = 0; i < items.count; ++i) {
        Unit* item = items.items[i];
        if (!CodeIs(item, "wss ") && !CodeIs(item, "cwss")) continue;
        if (Stat(item, kStatAlreadyGiven) != 0) return false;
        any = true;
    }
    return any;
}

// The quality test reads byte 2 of the second dword, and 0 admits any quality. Setting both flags
// of a pair (0x10 with 0x20, or 0x4 with 0x8) rejects every item.
bool ItemMatchesCubeInput(Unit* item, uint32_t descriptor, uint32_t second) {
    if (item == nullptr) return false;
    const uint16_t flags = static_cast<uint16_t>(descriptor);
    const uint16_t typeOrClass = static_cast<uint16_t>(descriptor >> 16);
    const uint8_t quality = static_cast<uint8_t>(second >> 16);
    if ((flags & kInputByType) != 0 && D2COMMON_CheckItemType(item, typeOrClass) == 0) return false;
    // With the class flag, kCubeNoClass in the type-or-class word matches any class.
    if ((flags & kInputByClass) != 0 && typeOrClass != kCubeNoClass && typeOrClass != item->classId) return false;
    if (quality != 0) {
        ItemData* data = ItemDataOf(item);
        if (data == nullptr || data->quality != quality) return false;
    }
    if ((flags & (kInputOrd10225Zero | kInputOrd10225Set)) != 0) {
        const bool set = D2COMMON_Ord10225(item) != 0;
        if ((flags & kInputOrd10225Zero) != 0 && set) return false;
        if ((flags & kInputOrd10225Set) != 0 && !set) return false;
    }
    if ((flags & (kInputOrd10366Zero | kInputOrd10366Set)) != 0) {
        const bool set = D2COMMON_Ord10366(item) != 0;
        if ((flags & kInputOrd10366Zero) != 0 && set) return false;
        if ((flags & kInputOrd10366Set) != 0 && !set) return false;
    }
    return true;
}

bool IsEmptyCubeInput(const CubeInput& input) {
    return input.typeOrClass == 0 && input.flagByte1 == 0 && input.second == 0;
}

// Caps inputCount at kCubeRecipeInputs; IsCandidate refuses larger counts anyway.
int32_t CubeInputTotal(const CubeRecipe* recipe) { return std::min<int32_t>(recipe->inputCount, kCubeRecipeInputs); }

// Each item is tried against the inputs in order. An empty input counts it unmatched, a fresh
// match counts it and matches it, and no match at all counts it unmatched. A repeat match on an
// input with a quantity is not counted. Example: one input of quantity 3 with three matching items
// gives {1, 1}, which fits inputCount 1.
CubeInputCount CountCubeInputs(const CubeRecipe* recipe, const CubeItems& items) {
    CubeInputCount count{0, 0};
    int32_t words[kMaxCubeItems], classes[kMaxCubeItems];
    int32_t wordCount = 0, classCount = 0;
    const int32_t total = CubeInputTotal(recipe);
    for (int32_t n = 0; n < items.count; ++n) {
        Unit* item = items.items[n];
        bool decided = false;
        for (int32_t i = 0; i < total && !decided; ++i) {
            const CubeInput& input = recipe->inputs[i];
            if (IsEmptyCubeInput(input)) {
                ++count.counted;
                decided = true;
            } else if (ItemMatchesCubeInput(item, input.descriptor, input.second)) {
                decided = true;
                const bool fresh =
                    input.quantity == 0 || !Contains(words, wordCount, input.typeOrClass) ||
                    (recipe->kind == kRecipeKindPerClass && !Contains(classes, classCount, item->classId));
                if (fresh) {
                    // Each item adds at most one entry, so the arrays never pass kMaxCubeItems.
                    words[wordCount++] = input.typeOrClass;
                    classes[classCount++] = item->classId;
                    ++count.counted;
                    ++count.matched;
                }
            }
        }
        if (!decided) ++count.counted;
    }
    return count;
}

// Operations 1 and 2 fail, 28 goes to the quest gates, and operations outside 3..14 pass.
bool CheckCubeCondition(const CubeRecipe* recipe, Unit* player) {
    if (recipe == nullptr || player == nullptr || player->game == nullptr) return false;
    GameInstance* game = player->game;
    const int32_t operation = recipe->operation;
    if (operation == 1 || operation == 2) return false;
    if (operation == kOperationQuestPortal) return CheckQuestPortalCondition(recipe->parameter, game, player);
    if (operation < 3 || operation > 14) return true;
    // Operations 11 to 14 read the stat through a host reader that is not
    // known yet: they fail until it is.
    if (operation >= 11) return false;
    const ItemStatCostRecord* stat = GetItemStatCostRecord(recipe->parameter);
    if (stat == nullptr) return false;
    const uint32_t shift = stat->valueShift;
    // The recipe value is shifted right by the stat's valueShift, so 2560 with shift 8 compares as
    // 10; a shift of 32 or more gives 0.
    const auto value = static_cast<int32_t>(shift < 32 ? recipe->value >> shift : 0);
    // Operations 3..6 read the stat with D2COMMON_GetUnitStat, operations 7..10 with
    // D2COMMON_Ord10587.
    const int32_t current = operation <= 6 ? D2COMMON_GetUnitStat(player, recipe->parameter, 0)
                                           : D2COMMON_Ord10587(player, recipe->parameter, 0);
    // (operation - 3) % 4 chooses the test: for example, operation 8 gives 1, so current >= value.
    switch ((operation - 3) % 4) {
        case 0: return current <= value;
        case 1: return current >= value;
        case 2: return current != value;
        default: return current == value;
    }
}

// Empty for a null game or player, or a refused mix; otherwise table indices in ascending order.
std::vector<int32_t> ListCubeCandidates(GameInstance* game, Unit* player, const CubeItems& items) {
    std::vector<int32_t> candidates;
    if (game == nullptr || player == nullptr) return candidates;
    const CubeMix mix = MixOf(items);
    if (MixRefused(mix)) return candidates;
    const int32_t count = D2COMMON_Ord10675();
    for (int32_t index = 0; index < count; ++index) {
        const CubeRecipe* recipe = D2COMMON_Ord10783(index);
        if (recipe != nullptr && IsCandidate(recipe, game, player, items, mix)) candidates.push_back(index);
    }
    return candidates;
}

}   // namespace mrvn
