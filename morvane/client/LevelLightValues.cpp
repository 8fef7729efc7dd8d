// Level and light values of the mod's areas; see LevelLightValues.h.
#include "morvane/client/LevelLightValues.h"

#include <algorithm>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {

namespace {

// Both divisors are handed to StepTowards: the first when the light fades to 0 past the band with
// the dark switch set, the second when it steps towards a level's own value past the band.
constexpr double kDarkStepDivisor = 12.0;
constexpr double kLevelStepDivisor = 6.0;
// Marks "no player or no room"; LevelLight treats any negative level as having no record, so -1
// also yields -1 there.
constexpr int32_t kNoLevel = -1;

// A null room gives -1 without calling the host.
int32_t LevelOf(Room* room) { return room == nullptr ? kNoLevel : D2COMMON_GetLevelIdFromRoom(room); }

Unit* Player() { return MRVN_HOST_VARIABLE(D2CLIENT_PlayerUnit); }

// A null act gives a null light, so callers need only one null check.
ActLight* LightOf(ActRecord* act) { return act == nullptr ? nullptr : act->light; }

// The level record's light byte; -1 without a record.
int32_t LevelLight(int32_t level) {
    // -1 means "no value" and differs from a record whose byte is 0, which callers treat as its
    // own case (dark or host value).
    if (level < 0) return -1;
    const LevelRecord* record = D2COMMON_GetLevelRecordById(level);
    return record == nullptr ? -1 : record->byte88;
}

}   // namespace

// Either a missing player or a player without a room gives -1, which every band test below treats
// as below the band.
int32_t ClientPlayerLevel() {
    Unit* player = Player();
    return player == nullptr ? kNoLevel : LevelOf(D2COMMON_GetUnitRoom(player));
}

// Five level ids fold onto 74 and two onto 120; any other level passes through, e.g. a room in 163
// reports 74, a room in 50 reports 50. A null room gives 0, not -1.
int32_t MRVN_STDCALL RemapLevelIdA(Room* room) {
    if (room == nullptr) return 0;
    const int32_t level = D2COMMON_GetLevelIdFromRoom(room);
    switch (level) {
        case 74:
        case 142:
        case 163:
        case 176:
        case 180: return 74;
        case 120:
        case 168: return 120;
        default: return level;
    }
}

// Four ids fold onto 1 and two onto 120 (168 folds onto 120 here as in RemapLevelIdA); others pass
// through, a null room gives 0.
int32_t MRVN_STDCALL RemapLevelIdB(Room* room) {
    if (room == nullptr) return 0;
    const int32_t level = D2COMMON_GetLevelIdFromRoom(room);
    switch (level) {
        case 148:
        case 162:
        case 177:
        case 183: return 1;
        case 168:
        case 178: return 120;
        default: return level;
    }
}

uint32_t StepLevelValueTowardsTarget(uint32_t eax, uint32_t ecx, Room* room, uint8_t* out, uint32_t a, uint32_t b,
                                     uint32_t c) {
    Unit* player = Player();
    ActLight* light = player == nullptr ? nullptr : LightOf(static_cast<ActRecord*>(player->act));
    // Read before the host's step, which may move it.
    const int32_t current = light == nullptr ? 0 : light->current;
    // The host's step runs first on every path and its answer is returned unchanged; the mod only
    // rewrites the byte at `out` afterwards.
    const uint32_t answer = MrvnOut_D2CLIENT_OffA9A20(eax, ecx, room, out, a, b, c);
    if (light == nullptr || out == nullptr) return answer;
    const int32_t level = LevelOf(room);
    // Below the band (or no level) the host's byte stays as written.
    if (level < kLightBandFirstLevel) return answer;
    // Past the band with the dark switch set, the byte fades from the pre-step value towards 0 and
    // the level's record is not read.
    if (level > kLightBandLastLevel && light->darkSwitch != 0) {
        *out = static_cast<uint8_t>(StepTowards(current, 0, kDarkStepDivisor));
        return answer;
    }
    const int32_t target = LevelLight(level);
    if (target < 0) return answer;   // no level record: the host's value stays
    // Past the band the byte steps from `current` towards the record's byte; a zero byte leaves
    // the host's value. Inside 109..138 a nonzero byte is written outright (level 120 with byte 40
    // gives 40); a zero byte gives 120 when darkSwitch is 1, else `current`, undoing the host's
    // step.
    if (level > kLightBandLastLevel) {
        if (target != 0) *out = static_cast<uint8_t>(StepTowards(current, target, kLevelStepDivisor));
    } else if (target != 0) {
        *out = static_cast<uint8_t>(target);
    } else {
        *out = light->darkSwitch == 1 ? kDarkLight : static_cast<uint8_t>(current);
    }
    return answer;
}

// The host's value is always fetched, and replaced only when darkSwitch is exactly 1. The player's
// level, not the act's, picks the case: past 138 gives 0, below 109 (including -1) keeps the
// host's value, inside the band the record's byte or 128 for a zero byte.
int32_t MRVN_STDCALL GetLevelByteOverride(ActRecord* record) {
    const int32_t value = D2COMMON_Ord10731(record);
    const ActLight* light = LightOf(record);
    if (light == nullptr || light->darkSwitch != 1) return value;
    const int32_t level = ClientPlayerLevel();
    if (level > kLightBandLastLevel) return 0;
    if (level < kLightBandFirstLevel) return value;
    const int32_t target = LevelLight(level);
    if (target < 0) return value;
    return target != 0 ? target : kDarkOverride;
}

// Capped at 90, or in a town-area level at 75, 80 or 85 by difficulty; missing game info or a
// difficulty of 3 or more keeps 90. Example: 88 in a town area on difficulty 1 gives 80, elsewhere
// 88.
int32_t CapByDifficulty(int32_t value) {
    int32_t cap = kLightCap;
    if (IsLevelWithTownArea(ClientPlayerLevel())) {
        const GameInfo* info = MRVN_HOST_VARIABLE(D2LAUNCH_GameInfo);
        if (info != nullptr && info->difficulty < std::size(kTownAreaLightCaps))
            cap = kTownAreaLightCaps[info->difficulty];
    }
    return std::min(value, cap);
}

// Returns 0 without a player, without the flags record or inside a town-area level; otherwise the
// flag bit normalised to 0 or 1.
int32_t MRVN_STDCALL GetOutsideTownGameFlag() {
    if (Player() == nullptr) return 0;
    const ClientGameFlags* record = MRVN_HOST_VARIABLE(D2CLIENT_Off11B980);
    if (record == nullptr || IsLevelWithTownArea(ClientPlayerLevel())) return 0;
    return (record->flags & kOutsideTownGameFlag) != 0 ? 1 : 0;
}

}   // namespace mrvn

// The value is ignored; stdcall makes the routine pop it.
uint32_t MRVN_STDCALL mrvn::ReturnZeroClient(uint32_t) { return 0; }

// Unmangled names for the inbound bridges; each forwards its values unchanged.
extern "C" uint32_t MRVN_STDCALL StepLevelValueTowardsTarget(uint32_t eax, uint32_t ecx, mrvn::Room* room, uint8_t* out,
                                                             uint32_t a, uint32_t b, uint32_t c) {
    return mrvn::StepLevelValueTowardsTarget(eax, ecx, room, out, a, b, c);
}
extern "C" int32_t MRVN_STDCALL CapByDifficulty(int32_t value) { return mrvn::CapByDifficulty(value); }
