// Charged skills' charges restored from the worn items' stat 204.
#include "morvane/rules/ChargedSkills.h"

#include "morvane/binding/HookEdge.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StatListFlags.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/ItemFunctions.h"

namespace mrvn {
namespace {

// Storage page byte that counts as worn in the loop below, alongside kItemPageEquipped; any other
// page skips the item.
constexpr uint8_t kChargedPageOne = 1;
// An entry's parameter holds the skill id above its low six bits: a parameter of 453 gives 453 >>
// 6 = 7.
constexpr int kLayerSkillShift = 6;

// Linear scan that answers the first entry with the stat; a null array or a count of 0 gives null.
const StatEntry* FirstEntryOf(const StatEntry* entries, uint16_t count, int32_t stat) {
    if (entries == nullptr) return nullptr;
    for (uint16_t i = 0; i < count; ++i)
        if (entries[i].statId == stat) return &entries[i];
    return nullptr;
}

}   // namespace

void RestoreChargedSkillCharges(Unit* player) {
    if (player == nullptr || player->inventory == nullptr || player->statList == nullptr) return;
    const ItemStatCostRecord* cost = GetItemStatCostRecord(kStatChargedSkill);
    // A divisor of 0 or less ends the restore before any item is looked at, so the modulo below
    // never divides by zero.
    if (cost == nullptr || cost->field10 <= 0) return;
    const int32_t divisor = cost->field10;
    const StatList* own = player->statList;
    // Without a stat-204 entry in the player's own main list, no item is looked at.
    if (FirstEntryOf(own->mainEntries, own->mainEntryCount, kStatChargedSkill) == nullptr) return;

    for (Unit* item = D2COMMON_GetFirstInventoryItem(player->inventory); item != nullptr;
         item = D2COMMON_GetNextInventoryItem(item)) {
        // Items with no active body location are carried, not worn, and keep their charges as they
        // are.
        if (GetActiveBodyLocation(item) <= 0) continue;
        const uint8_t page = ItemDataOf(item)->storagePage;
        if (page != kChargedPageOne && page != kItemPageEquipped) continue;
        const StatList* list = D2COMMON_Ord10930(item, kStatListItemStats);
        if (list == nullptr) continue;
        const StatEntry* entry = FirstEntryOf(list->entries, list->entryCount, kStatChargedSkill);
        if (entry == nullptr) continue;
        // The skill is looked up by id and by the item's unit id, so two items granting the same
        // skill each reach their own skill entry.
        UnitSkill* skill = D2COMMON_Ord10708(player, entry->parameter >> kLayerSkillShift, item->unitId);
        // The charges are the remainder: with a divisor of 256, an entry value of 2570 gives 2570
        // % 256 = 10 charges.
        if (skill != nullptr) D2COMMON_Ord10863(skill, entry->value % divisor);
    }
}

}   // namespace mrvn

uint32_t MRVN_STDCALL mrvn::RestoreChargesOnPlayerData(uint32_t unit) {
    mrvn::Unit* player = reinterpret_cast<mrvn::Unit*>(static_cast<uintptr_t>(unit));
    // The player data is fetched before the checks below and handed back unchanged whether or not
    // a restore runs.
    mrvn::PlayerData* data = D2COMMON_GetPlayerData(player);
    // The host's answer (the player data) stands whatever the restore does.
    if (data != nullptr && player != nullptr && player->inventory != nullptr)
        mrvn::edge::GuardedStep("RestoreChargesOnPlayerData: the restore",
                                [&] { mrvn::RestoreChargedSkillCharges(player); });
    return mrvn::HostWord(data);
}
