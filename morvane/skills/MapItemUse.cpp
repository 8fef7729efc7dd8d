// Item-use entry 25, the map item; see MapItemUse.h.
#include "morvane/skills/MapItemUse.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <iterator>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/Random.h"
#include "morvane/core/ids/ItemQualities.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/functions/LevelRooms.h"
#include "morvane/functions/Portals.h"
#include "morvane/functions/UnitFunctions.h"
#include "morvane/functions/UnitSpawns.h"
#include "morvane/rules/AreaModifiers.h"
#include "morvane/rules/ItemUseEntries.h"
#include "morvane/shared/CustomMessages.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/skills/PartyPortal.h"

namespace mrvn {

namespace {

constexpr int32_t kDefaultPortalClass = 60;
constexpr int32_t kSpecialAreaPortalClass = 587;
constexpr int32_t kGuardianLevel = 185;
constexpr int32_t kGuardianPillarClass = 595;
constexpr int32_t kGuardianExitClass = 587;
constexpr int32_t kReturnPortalClass = 60;
constexpr int32_t kReturnPortalShift = -3;
constexpr int32_t kLinkOneWay = 1;
struct Point {
    int32_t x, y;
};
constexpr Point kGuardianPillars[] = {{5076, 5119}, {5068, 5108}, {5079, 5110}};

constexpr int32_t kTownAreaStartLevel = 1;
constexpr int32_t kHellDifficulty = 2;
constexpr int32_t kMapMinimumCharacterLevel = 80;
constexpr int32_t kMapQuest = 39;
constexpr int32_t kMapQuestFlag = 0;
constexpr int kHellQuestRecord = 2;   // player data +0x18
constexpr int32_t kGuardianPortalsLevel136 = 136;

constexpr int32_t kCodeTableA = 1024;
constexpr int32_t kCodeTableB = 1000;
constexpr int32_t kCodeTableC = 2000;
constexpr int32_t kCodeTableALast = 3000;
constexpr int32_t kCodeBand = 1000;

// The levels a map item opens without drawing an event: the boss maps and
// their side levels, the paired map levels, the town areas 157 and 159, and
// the special areas (header set 22).
bool OpensWithoutEvent(int32_t level) {
    switch (level) {
        case 152:
        case 153:
        case 164:
        case 165:
        case 171:
        case 172:
        case 186:
        case 187:
        case 176:
        case 177:
        case 178:
        case 179:
        case 181:
        case 182:
        case 183:
        case 184:
        case 157:
        case 159: return true;
        default: return IsIdInHeaderSet22(level);
    }
}

int32_t RoomLevelOf(Unit* unit) {
    Room* room = D2COMMON_GetUnitRoom(unit);
    return room == nullptr ? -1 : D2COMMON_GetLevelIdFromRoom(room);
}

int32_t Refuse(Unit* user) {
    MarkUnitForUpdate(user, kItemUseRefusedUpdate, nullptr);
    return 0;
}

bool HasMapQuest(Unit* user, int32_t target) {
    if (GetLevelRecord(target) == nullptr) return true;
    PlayerData* data = PlayerDataOf(user);
    void* record = data == nullptr ? nullptr : data->questRecords[kHellQuestRecord];
    return record != nullptr && D2COMMON_GetQuestFlag(record, kMapQuest, kMapQuestFlag) != 0;
}

// Where and by whom the map may be used: a town-area target only from level
// 1; any other only in Hell, from level 109, by a player of level 80 or more
// (any level for a special-portal target) who has the map quest.
bool MayUseHere(GameInstance* game, Unit* user, int32_t target) {
    const int32_t start = RoomLevelOf(user);
    if (IsLevelWithTownArea(target)) return start == kTownAreaStartLevel;
    if (game->difficulty != kHellDifficulty) return false;
    if (!IsSpecialPortalLevel(target) && D2COMMON_GetUnitStat(user, kStatLevel, 0) < kMapMinimumCharacterLevel)
        return false;
    if (!HasMapQuest(user, target)) return false;
    return start == kMeetingPointLevel && IsTownLevel(start);
}

bool IsSpecialAreaTarget(int32_t target) { return target == 137 || target == 161 || target == 168; }

// Targets 137, 161 and 168: the party gathered at the meeting point goes
// through a portal of class 587. 1 when anybody went.
int32_t OpenSpecialArea(GameInstance* game, Unit* user, Unit* item, int32_t x, int32_t y, int32_t target) {
    // The use point comes with the request: its distance is computed in 64
    // bits, so that a far point cannot wrap into the radius.
    const int64_t dx = static_cast<int64_t>(x) - kMeetingPointX, dy = static_cast<int64_t>(y) - kMeetingPointY;
    if (dx * dx + dy * dy >= kMeetingPointSquaredRadius) return 0;
    const int32_t gathered = MovePartyThroughPortal(game, user, nullptr, target, 0);
    if (target != 168) {
        game->playersMovedIn = static_cast<uint8_t>(gathered);
        game->partyLevelBonus = static_cast<uint8_t>(D2COMMON_GetUnitStat(item, kStatPartyBonus, 0));
    }
    Unit* portal = OpenPortalToLevel(game, user, x, y, target, kSpecialAreaPortalClass);
    if (MovePartyThroughPortal(game, user, portal, target, 1) == 0) {
        game->mapEventState = 0;
        return 0;
    }
    switch (target) {
        case 137:
            game->mapType = kMapTypeSpecialArea137;
            game->stageAndSwitch = 0;
            break;
        case 161:
            game->mapType = kMapTypeThreeStageArea;
            game->stageAndSwitch = 0;
            break;
        default:
            game->mapType = kMapTypeSpecialArea168;
            game->mapEventState = 0;
            break;
    }
    return 1;
}

// Level 185: the guardians' pillars linked to an exit, the party moved in,
// and a way back to the meeting point once anybody went.
void PrepareGuardianLevel(GameInstance* game) {
    game->mapType = kMapTypeLevel185Guardians;
    game->mapEventState = 0;
    Unit* pillars[std::size(kGuardianPillars)] = {};
    for (size_t i = 0; i < std::size(kGuardianPillars); ++i)
        pillars[i] = SpawnUnitAt(game, kGuardianLevel, kGuardianPillars[i].x, kGuardianPillars[i].y,
                                 kGuardianPillarClass, kUnitObject, true);
    Unit* exit = SpawnUnitInLevel(game, kGuardianLevel, 0, kGuardianExitClass, 1, 0, 0);
    if (exit == nullptr) return;
    for (Unit* pillar : pillars)
        if (pillar != nullptr) LinkPortalPair(game, pillar, exit, kLinkOneWay);
}

void OpenWayBackFromGuardianLevel(GameInstance* game) {
    Unit* back =
        SpawnUnitInLevel(game, kGuardianLevel, 0, kReturnPortalClass, 1, kReturnPortalShift, kReturnPortalShift);
    Unit* meeting =
        SpawnUnitAt(game, kMeetingPointLevel, kMeetingPointX, kMeetingPointY, kGuardianExitClass, kUnitObject, true);
    if (back != nullptr && meeting != nullptr) LinkPortalPair(game, back, meeting, kLinkOneWay);
}

struct MapStats {
    const StatEntry* entries;
    uint16_t count;
};

// The map's stats: its own list's entries up to that list's count. Read as
// the main list's entries (+0x48/+0x4C); not confirmed against the host.
MapStats MapStatsOf(Unit* item) {
    StatList* list = item == nullptr ? nullptr : item->statList;
    if (MainListOwner(list) == nullptr || list->mainEntries == nullptr) return {nullptr, 0};
    return {list->mainEntries, list->mainEntryCount};
}

// Message 0x55 to every client in the game: the portal, the first 24 stats
// of the map and their count, the target, the map's quality byte and class.
void SendMapStats(GameInstance* game, int32_t portalId, int32_t portalType, Unit* item, int32_t target) {
    const MapStats stats = MapStatsOf(item);
    UnitStatsMsg message{};
    message.id = kUnitStatsMsgId;
    message.unitId = static_cast<uint32_t>(portalId);
    message.unitType = static_cast<uint32_t>(portalType);
    const uint16_t count = std::min<uint16_t>(stats.count, kUnitStatsEntries);
    if (count != 0) std::memcpy(&message.entries[0], stats.entries, sizeof(StatEntry) * count);
    message.entryCount = count;
    message.areaId = static_cast<uint16_t>(target);
    message.typeByte = item->typeData == nullptr ? 0 : *static_cast<const uint8_t*>(item->typeData);
    message.classId = static_cast<uint32_t>(item->classId);
    for (Unit* slot : game->playerSlots) {
        const PlayerData* data = PlayerDataOf(slot);
        if (data == nullptr || data->client == nullptr || data->client->state != kClientStateInGame) continue;
        MrvnOut_D2GAME_SendPacketToClient(data->client, &message, sizeof message);
    }
}

// Table C on the target with storing, then on the side levels of the boss
// maps (which set their map type) and of the paired map levels, without.
void ApplyTargetModifiers(GameInstance* game, int32_t target) {
    ApplyAreaModifiers(game, target, true);
    const auto bossMap = [&](int32_t type, std::initializer_list<int32_t> sides) {
        game->mapType = type;
        game->specialAreaStage = 0;
        for (int32_t side : sides) ApplyAreaModifiers(game, side, false);
    };
    switch (target) {
        case 176: bossMap(kMapTypeBossMap176, {179, 177, 178}); break;
        case 181: bossMap(kMapTypeBossMap181, {182}); break;
        case 183: bossMap(kMapTypeBossMap183, {184}); break;
        case 152:
        case 164:
        case 171:
        case 186: ApplyAreaModifiers(game, target + 1, false); break;
        default: break;
    }
}

// A normal map with more than one left gives one up and stays (0); the
// user's client hears of the new quantity.
int32_t TakeOneFromNormalMap(Unit* user, Unit* item) {
    const ItemData* data = ItemDataOf(item);
    const PlayerData* player = PlayerDataOf(user);
    if (data == nullptr || data->quality != kItemQualityNormal || player == nullptr || player->client == nullptr)
        return 1;
    if (D2COMMON_GetUnitStat(item, kStatQuantity, 0) <= 1) return 1;
    D2COMMON_AddUnitStat(item, kStatQuantity, -1, 0);
    const int32_t left = D2COMMON_GetUnitStat(item, kStatQuantity, 0);
    MrvnOut_D2GAME_SendUnitStatUpdate(item, 0, player->client, 1, kStatQuantity, static_cast<uint32_t>(left));
    return 0;
}

int32_t RunMapItem(GameInstance* game, Unit* user, Unit* item, int32_t x, int32_t y) {
    if (game == nullptr || user == nullptr || item == nullptr) return 0;
    if (user->interactFlag != 0) return Refuse(user);
    if (game->mapType >= 1 && game->mapType != kMapTypeGuardianPortals) return Refuse(user);
    if (D2COMMON_GetUnitRoom(user) == nullptr) return 0;

    const ItemRecord* record = ItemRecordOf(item);
    if (record == nullptr) return Refuse(user);
    // Item data names the level: only a level of the table is ever used as an index.
    const int32_t target = static_cast<int32_t>(D2COMMON_Ord10428(user, item, record->bookKind) & 0xFFFF);
    const int32_t portalClass = record->fieldFA != 0 ? record->fieldFA : kDefaultPortalClass;
    if (IsLevel188Or189Or255(target) || !IsLevelIdInTable(target)) return Refuse(user);
    if (game->mapType == kMapTypeGuardianPortals && target != kGuardianPortalsLevel136 && target != kGuardianLevel)
        return Refuse(user);
    if (!MayUseHere(game, user, target)) return Refuse(user);

    if (IsSpecialAreaTarget(target)) return OpenSpecialArea(game, user, item, x, y, target);

    if (target == kGuardianLevel && MovePartyThroughPortal(game, user, nullptr, target, 0) < 1) return Refuse(user);
    Unit* portal = OpenPortalToLevel(game, user, x, y, target, portalClass);
    if (portal == nullptr) return Refuse(user);
    // The party's move removes the portal (and frees it): what the message
    // names is read before.
    const int32_t portalId = portal->unitId;
    const int32_t portalType = portal->type;
    if (target == kGuardianLevel) {
        PrepareGuardianLevel(game);
        if (MovePartyThroughPortal(game, user, portal, target, 1) > 0) OpenWayBackFromGuardianLevel(game);
    }

    const bool forcing = FillMapModifierTables(game, item);
    SendMapStats(game, portalId, portalType, item, target);
    ApplyTargetModifiers(game, target);

    if (game->mapType < 1) {
        game->mapType = kMapTypeNone;
        game->mapEventState = 0;
        if (!OpensWithoutEvent(target)) {
            const ItemData* data = ItemDataOf(item);
            const int32_t type = RollMapEvent(data == nullptr ? 0 : data->quality, forcing, NextRandom);
            if (type != kMapTypeNone) game->mapType = type;
        }
        // A map that drew no event is a plain map: the game holds it, so a
        // second map is refused instead of compounding the level modifiers.
        if (game->mapType == kMapTypeNone) game->mapType = kMapTypePlain;
    }
    return TakeOneFromNormalMap(user, item);
}

}   // namespace

bool FillMapModifierTables(GameInstance* game, Unit* item) {
    if (game == nullptr) return false;
    ClearAreaModifiers(game);
    const MapStats stats = MapStatsOf(item);
    bool forcing = false;
    int32_t dropped = 0;
    const auto append = [&](AreaModifierTable table, const StatEntry& stat, int32_t kind) {
        if (!AppendAreaModifier(game, table, stat.parameter, static_cast<uint16_t>(kind), stat.value)) ++dropped;
    };
    const auto codeOf = [](const StatEntry& stat) -> const ItemStatCostRecord* {
        return GetItemStatCostRecord(stat.statId);
    };
    for (uint16_t i = 0; i < stats.count; ++i) {
        const StatEntry& stat = stats.entries[i];
        const ItemStatCostRecord* cost = codeOf(stat);
        if (cost == nullptr) continue;
        const int32_t code = cost->mapStatCode;
        if (code == 0) {
            forcing = forcing || stat.statId == kStatForcesEvent;
        } else if (code == kCodeTableA) {
            append(AreaModifierTable::A, stat, stat.statId);
        } else if (code >= kCodeTableB && code < kCodeTableB + kCodeBand) {
            append(AreaModifierTable::B, stat, code - kCodeTableB);
        } else if (code >= kCodeTableC && code < kCodeTableC + kCodeBand) {
            append(AreaModifierTable::C, stat, code - kCodeTableC);
        } else if (code >= kCodeTableALast && code < kCodeTableALast + kCodeBand) {
            // appended after every other stat, below
        } else {
            append(AreaModifierTable::A, stat, code % kCodeBand);
        }
    }
    for (uint16_t i = 0; i < stats.count; ++i) {
        const StatEntry& stat = stats.entries[i];
        const ItemStatCostRecord* cost = codeOf(stat);
        if (cost != nullptr && cost->mapStatCode >= kCodeTableALast && cost->mapStatCode < kCodeTableALast + kCodeBand)
            append(AreaModifierTable::A, stat, stat.statId);
    }
    if (dropped != 0)
        if (auto* logger = spdlog::default_logger_raw())
            logger->warn("Map item: {} stats did not fit the modifier tables and were dropped", dropped);
    return forcing;
}

int32_t MRVN_FASTCALL UseMapItem(GameInstance* game, Unit* user, Unit* item, int32_t, int32_t x, int32_t y, int32_t) {
    return RunMapItem(game, user, item, x, y);
}

}   // namespace mrvn
