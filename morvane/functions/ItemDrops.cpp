#include "morvane/functions/ItemDrops.h"

#include <algorithm>
#include <iterator>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/TimedEventKinds.h"
#include "morvane/functions/FreePositions.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/TimedEvents.h"

namespace mrvn {

namespace {

constexpr uint32_t kDropCollisionMask = 0x805;
constexpr int32_t kNearSearchSize = 2;
constexpr int32_t kNearSearchRadius = 7;
constexpr int32_t kRoomSearchSize = 1;
constexpr int16_t kCreateField28 = 1;

// Odds that mean "never" in the host's record.
constexpr uint32_t kOddsNever = 0xFFFF;
constexpr uint32_t kMultiplierLow = 2;
constexpr uint32_t kMultiplierHigh = 0xFFFE;

// t[n] for n players, 1 to 8.
constexpr uint32_t kPlayerOdds[] = {127, 125, 123, 121, 119, 117, 115, 113};
constexpr uint32_t kPlayerOddsBase = 127;

// The timed treasure drop: counts from 2000 on are not counts; the event
// comes back 5 frames later; the host reports at most three items a call.
constexpr int32_t kTreasureCountLimit = 2000;
constexpr int32_t kTreasureRepeatFrames = 5;
constexpr int32_t kTreasureOutItems = 3;
constexpr int32_t kTreasureDropLast = 3;

}   // namespace

ItemCreateRecord NewItemCreateRecord(GameInstance* game, Unit* source, int32_t recordIndex, int32_t itemLevel,
                                     int32_t quality) {
    ItemCreateRecord record{};
    record.source = source;
    record.game = game;
    record.itemLevel = itemLevel;
    record.itemRecordIndex = recordIndex;
    record.creationValue = game->itemCreationValue;
    record.quality = quality;
    return record;
}

Unit* SpawnItemByCode(GameInstance* game, Unit* unit, uint32_t code, int32_t quality, int32_t itemLevel,
                      const AffixValues* first, const AffixValues* second, uint32_t flags, int32_t kind) {
    if (game == nullptr || unit == nullptr) return nullptr;
    Room* room = D2COMMON_GetUnitRoom(unit);
    if (room == nullptr) return nullptr;
    int32_t x = 0, y = 0;
    GetUnitPosition(unit, &x, &y);
    // The host answers -1 for an unknown code; no other negative index is a record either.
    const int32_t index = D2COMMON_Ord10814(code);
    if (index < 0) return nullptr;
    // Both searches only move the point when they find a spot; their answers are not needed.
    FindNearestFreePosition(&room, &x, &y, kNearSearchSize, kDropCollisionMask, kNearSearchRadius, false);
    MrvnOut_D2GAME_OffE5D0(unit);
    if (room == nullptr || x <= 0 || y <= 0) return nullptr;
    FindFreePositionInRoom(&room, &x, &y, kRoomSearchSize);

    ItemCreateRecord record = NewItemCreateRecord(game, unit, index, itemLevel, quality);
    record.kind = kind;
    record.x = x;
    record.y = y;
    record.room = room;
    record.field28 = kCreateField28;
    for (int i = 0; i < kItemCreateAffixValues; ++i) {
        if (first != nullptr) record.values68[i] = (*first)[i];
        if (second != nullptr) record.values74[i] = (*second)[i];
    }
    record.flags = flags;
    return D2GAME_CreateItem(game, &record, 0);
}

uint32_t ScaleDropOddsForPlayers(uint32_t a, int32_t players) {
    if (players < 1 || players > static_cast<int32_t>(std::size(kPlayerOdds))) return a;
    return static_cast<uint32_t>(static_cast<uint64_t>(a) * kPlayerOdds[players - 1] / kPlayerOddsBase);
}

int32_t RollSpecialDrop(Unit* unit, int32_t recordId, int32_t d, int32_t players) {
    const SpecialDropRecord* record = D2COMMON_Ord10634(recordId, 0);
    if (record == nullptr) return 0;
    uint32_t a = record->odds;
    if (a == 0 || a == kOddsNever) return 0;
    // Scaled odds of 1 with two players come out as 0: they count as 1 (never a division by zero).
    if (players > 1) a = std::max<uint32_t>(ScaleDropOddsForPlayers(a, players), 1);
    const uint32_t b =
        record->multiplier >= kMultiplierLow && record->multiplier <= kMultiplierHigh ? record->multiplier : 1;
    // Both below 0x10000: the product fits 32 bits.
    const uint32_t draw = NextUnitRandom(unit) % (a * b);
    return static_cast<int64_t>(draw) < d ? 1 : 0;
}

void ScheduleTimedTreasureDrop(GameInstance* game, Unit* unit, uint32_t frame, int32_t count, int32_t treasureClass) {
    ScheduleUnitEvent(game, unit, kTimedEventCallback, static_cast<int32_t>(frame), &MrvnEdge_TimedTreasureDropCallback,
                      count, treasureClass);
}

namespace {

void DropTreasureInTurns(GameInstance* game, Unit* unit, int32_t count, int32_t treasureClass) {
    if (game == nullptr || unit == nullptr || count <= 0 || count >= kTreasureCountLimit) return;
    const int32_t itemLevel = CallUnitMethodIfSet(game, unit);
    DataTables* tables = GameDataTables();
    TreasureClassRecord* record = TreasureClassRecordAt(tables, treasureClass);
    // The table does not grow during a game: a class outside it never drops, so the event ends here.
    if (record == nullptr) return;
    Unit* items[kTreasureOutItems] = {};
    int32_t dropped = 0;
    D2GAME_DropTreasureClass(tables, game, unit, unit, record, 0, itemLevel, 0, items, &dropped, kTreasureDropLast);
    const int64_t left = static_cast<int64_t>(count) - dropped;
    if (left <= 0) return;
    ScheduleTimedTreasureDrop(game, unit, game->frame + kTreasureRepeatFrames,
                              static_cast<int32_t>(std::min<int64_t>(left, kTreasureCountLimit)), treasureClass);
}

}   // namespace

}   // namespace mrvn

void MRVN_STDCALL mrvn::TimedTreasureDropCallback(mrvn::GameInstance* game, mrvn::Unit* unit, int32_t, int32_t count,
                                                  int32_t treasureClass) {
    mrvn::DropTreasureInTurns(game, unit, count, treasureClass);
}
