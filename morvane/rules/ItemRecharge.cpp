/*
 * Charged skills on items recharge through a timed event that schedules itself again.
 * ScheduleItemStatEvent queues one recharge event for an item whose rate stat is positive, unless
 * one is already pending. When that event fires, ItemTimedEventHandler first runs the host's
 * stat-252 and stat-253 item rules, and a non-zero answer from either ends the event there.
 * Otherwise RechargeItemChargedSkill raises one charge in the item's own stat list, tells a
 * holding player's client, and queues the next event. The chain stops once the rate stat reads 0.
 */
#include "morvane/rules/ItemRecharge.h"

#include <limits>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/PatchOwnData.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StatListFlags.h"
#include "morvane/core/ids/TimedEventKinds.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/TimedEvents.h"

namespace mrvn {
namespace {

// The base period is divided by the rate using integer division. Rate 10 gives 250 frames, or 125
// in a level with a town area. Rate 3 gives 833 frames. Any rate above 2500 gives period 0, so the
// event fires on the next frame.
constexpr int32_t kRechargePeriodFrames = 2500;

// The host's own item rules of the event: stats 252 and 253.
constexpr uint32_t kItemRuleFlag = 256;
constexpr int32_t kItemModeLine = 5543;
constexpr char kItemModeSource[] = "..\\Source\\D2Game\\ITEMS\\ItemMode";
constexpr uint32_t kItemRuleAKind = 72;
constexpr uint32_t kItemRuleBKind = 70;

// The unit holding the item: its stat list's owner (+0x04 of the list).
Unit* HolderOf(Unit* item) { return item->statList != nullptr ? item->statList->ownerUnit : nullptr; }

// The first stat-204 entry among a list's own entries, and its position.
struct ChargeEntry {
    StatEntry* entry = nullptr;
    int32_t position = -1;
};
// Only the list's own entries are scanned, in array order. The index returned is the position
// D2COMMON_Ord11037 writes at. A null list or null entries gives {null, -1}.
ChargeEntry FirstChargeEntry(StatList* list) {
    if (list == nullptr || list->entries == nullptr) return {};
    for (uint16_t i = 0; i < list->entryCount; ++i)
        if (list->entries[i].statId == kStatChargedSkill) return {&list->entries[i], i};
    return {};
}

// The entry of the same key in the item's main list (its totals).
const StatEntry* MainEntryOf(StatList* main, uint32_t key) {
    if (main == nullptr) return nullptr;
    // A list carrying the main flag is searched through its mainEntries array, and any other list
    // through entries. The host's answer is a word that is widened to a pointer, and it is null
    // when no entry has the key.
    StatEntry* const* array = (main->flags & kStatListMain) != 0 ? &main->mainEntries : &main->entries;
    return reinterpret_cast<const StatEntry*>(static_cast<uintptr_t>(MrvnOut_D2COMMON_FindStatListEntry(array, key)));
}

void RaiseOneCharge(Unit* item) {
    const ItemStatCostRecord* cost = GetItemStatCostRecord(kStatChargedSkill);
    // The divisor is the word at +0x10 of stat 204's cost record. With no record the divisor is 0,
    // and nothing is raised.
    const int32_t divisor = cost != nullptr ? cost->field10 : 0;
    if (divisor <= 0) return;
    StatList* charges = D2COMMON_GetStatListByFlags(item, kStatListItemStats);
    const ChargeEntry found = FirstChargeEntry(charges);
    // A charge entry is only raised when the item's main list also holds an entry with the same
    // key.
    if (found.entry == nullptr || MainEntryOf(item->statList, KeyOf(*found.entry)) == nullptr) return;
    const int32_t value = found.entry->value;
    // Charges left (low part) below the maximum (high part); a value at the
    // top of the range has no room for one more.
    if (value % divisor >= value / divisor || value == std::numeric_limits<int32_t>::max()) return;
    const int32_t raised = value + 1;
    const uint16_t parameter = found.entry->parameter;
    // The raised value is written back at the entry's position with its original parameter
    // (layer), so the same skill entry is updated in place.
    D2COMMON_Ord11037(charges, found.position, raised, parameter);
    Unit* holder = HolderOf(item);
    const PlayerData* player = PlayerDataOf(holder);
    // The client update is sent only for a holder with player data and a client, and only when
    // D2COMMON_Ord11160(item, 0) answers non-zero. The stat itself is already raised by this
    // point.
    if (player == nullptr || player->client == nullptr || D2COMMON_Ord11160(item, 0) == 0) return;
    MrvnOut_D2GAME_SendUnitStatUpdate(item, parameter, player->client, 1, kStatChargedSkill,
                                      static_cast<uint32_t>(raised));
}

// The host's rules of stats 252 and 253; a non-zero result ends the event.
uint32_t RunHostItemRules(GameInstance* game, Unit* item) {
    // Rule A needs three things: stat 252 non-zero, item flag 256 clear, and Ord10865 non-zero. If
    // its host routine answers non-zero, that answer is returned and rule B is never tried.
    if (D2COMMON_GetUnitStat(item, kStatItemRuleA, 0) != 0 &&
        D2COMMON_CheckItemFlag(item, kItemRuleFlag, kItemModeLine, kItemModeSource) == 0 &&
        D2COMMON_Ord10865(item) != 0) {
        const auto value = static_cast<uint32_t>(D2COMMON_Ord11116(item));
        if (const uint32_t r = MrvnOut_D2GAME_OffDA350(kItemRuleAKind, kStatItemRuleA, game, item, value)) return r;
    }
    // Rule B needs stat 253 non-zero and Ord10048 non-zero. It uses kind 70 and Ord10463's value,
    // where rule A used kind 72.
    if (D2COMMON_GetUnitStat(item, kStatItemRuleB, 0) != 0 && D2COMMON_Ord10048(item) != 0) {
        const auto value = static_cast<uint32_t>(D2COMMON_Ord10463(item));
        if (const uint32_t r = MrvnOut_D2GAME_OffDA350(kItemRuleBKind, kStatItemRuleB, game, item, value)) return r;
    }
    return 0;
}

}   // namespace

uint32_t ScheduleItemStatEvent(GameInstance* game, Unit* item) {
    if (game == nullptr || item == nullptr) return 0;
    const int32_t rate = D2COMMON_GetUnitStat(item, kStatRechargeRate, 0);
    if (rate <= 0) return 0;
    // An already-pending recharge event is returned as it is, so an item never gets a second chain
    // of recharge events.
    if (const uint32_t pending = MrvnOut_D2GAME_Off8E490(item, kTimedEventItemRecharge)) return pending;
    int32_t period = kRechargePeriodFrames / rate;
    Unit* holder = HolderOf(item);
    // The halving is also integer division: period 833 becomes 416. Without a holder, the full
    // period applies.
    if (holder != nullptr && IsUnitInLevelWithTownArea(holder)) period /= 2;
    // The event frame is the current frame + period + 1. The returned value is the new event as a
    // host word, which is 0 when the host scheduled none.
    return HostWord(ScheduleUnitEvent(game, item, kTimedEventItemRecharge,
                                      static_cast<int32_t>(game->frame + static_cast<uint32_t>(period) + 1), nullptr, 0,
                                      0));
}

uint32_t RechargeItemChargedSkill(GameInstance* game, Unit* item) {
    if (game == nullptr || item == nullptr) return 0;
    // The charge is raised before the next event is scheduled. The scheduler's rate check then
    // decides whether the chain goes on.
    RaiseOneCharge(item);
    return ScheduleItemStatEvent(game, item);
}

}   // namespace mrvn

// This is the global stdcall entry that the bridge row binds. It returns exactly what the
// namespaced scheduler returns.
uint32_t MRVN_STDCALL ScheduleItemStatEvent(mrvn::GameInstance* game, mrvn::Unit* item) {
    return mrvn::ScheduleItemStatEvent(game, item);
}

int32_t MRVN_STDCALL mrvn::ItemTimedEventHandler(GameInstance* game, Unit* item) {
    if (game == nullptr || item == nullptr) return 0;
    // A non-zero answer from the host's rules is the handler's answer, and it skips the recharge
    // entirely.
    if (const uint32_t r = RunHostItemRules(game, item)) return static_cast<int32_t>(r);
    // Only a rate of exactly 0 ends the chain here. A negative rate still raises one charge, and
    // then the scheduler returns 0 without queuing anything.
    if (D2COMMON_GetUnitStat(item, kStatRechargeRate, 0) == 0) return 0;
    return static_cast<int32_t>(RechargeItemChargedSkill(game, item));
}
