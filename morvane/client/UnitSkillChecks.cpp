// Unit and skill checks of the client; see UnitSkillChecks.h.
#include "morvane/client/UnitSkillChecks.h"

#include <algorithm>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/client/LevelLightValues.h"
#include "morvane/core/Settings.h"
#include "morvane/core/ids/MonsterClasses.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {

namespace {

// This is where DrawTileChecked looks in the tile record for the image word; a zero there means
// the tile has no image.
constexpr uint32_t kTileImageOffset = 0x18;   // 32 bits wide: not confirmed against the host

// The host's current player unit. FilterUnitsWithSecondAreaRulesState and CheckSkillUsableClient
// treat it apart from other units.
Unit* Player() { return MRVN_HOST_VARIABLE(D2CLIENT_PlayerUnit); }

// The unit whose stat 184 scales stat 489: unit +0x14, then +0x5C, then +0x08.
Unit* ScaleUnitOf(Unit* unit) {
    // A null at any step of the chain gives null, and AdjustStatDisplayValue then shows the
    // unscaled value.
    if (unit == nullptr || unit->typeData == nullptr) return nullptr;
    const auto* first = *reinterpret_cast<uint8_t* const*>(static_cast<uint8_t*>(unit->typeData) + 0x5C);
    if (first == nullptr) return nullptr;
    return *reinterpret_cast<Unit* const*>(first + 0x08);
}

}   // namespace

// Answers 0 for any unit other than the player that carries the second-area-rules state. A null
// unit, the player and every other unit go on to the host routine with their arguments unchanged.
uint32_t FilterUnitsWithSecondAreaRulesState(Unit* unit, uint32_t a, uint32_t b) {
    if (unit != nullptr && unit != Player() && D2COMMON_GetUnitState(unit, kStateSecondAreaRules) != 0) return 0;
    return MrvnOut_D2CLIENT_Off61490(unit, a, b);
}

int32_t MRVN_STDCALL SkipSpecialMonsters(Unit* unit, uint32_t a, uint32_t b, uint32_t c) {
    // Only monsters past the last ordinary class are examined. The mode check applies to the one
    // class skipped by skill checks, while the state check applies to all of them.
    if (unit != nullptr && unit->type == kUnitMonster && unit->classId > kMonsterClassLastOrdinary) {
        if (unit->classId == kMonsterClassSkippedBySkillChecks && (unit->mode == 1 || unit->mode == 9)) return 0;
        if (D2COMMON_GetStatListByState(unit, kStateSkippedMonster) != nullptr) return 0;
    }
    // Anything not skipped is answered by the host routine with the same four values.
    return D2CLIENT_OffA68E0(unit, a, b, c);
}

// A warp tile with flag 0x2 set answers its own address as a host word, in place of the host
// routine's result.
uint32_t KeepWarpTileWithFlag2(uint32_t ebx, Unit* record, uint32_t value) {
    if (record != nullptr && record->type == kUnitWarpTile && (record->flags & kWarpTileKeptFlag) != 0)
        return HostWord(record);
    return MrvnOut_D2CLIENT_Off51390(ebx, record, value);
}

uint32_t SuppressInTownAreaLevels(uint32_t eax, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // Only a zero b is suppressed, and only while the player's level has a town area.
    if (b == 0 && IsLevelWithTownArea(ClientPlayerLevel())) return 0;
    return MrvnOut_D2CLIENT_Off51650(eax, a, b, c, d);
}

// Amends the host's answer in two ways. A usable skill becomes busy for the player while the first
// host counter is below the second. A refused skill becomes usable when its record carries flag
// 0x20.
int32_t CheckSkillUsableClient(UnitSkill* skill, Unit* unit) {
    const int32_t code = D2COMMON_Ord10787(unit, skill);
    if (code == kSkillCodeUsable && unit != nullptr && unit == Player() &&
        MRVN_HOST_VARIABLE(D2CLIENT_Off1197F8) < MRVN_HOST_VARIABLE(D2CLIENT_Off11985C))
        return kSkillCodeBusy;
    if (code == kSkillCodeRefused && skill != nullptr && skill->record != nullptr) {
        // The skill's id is taken from the first 16 bits of the record the skill points to, and
        // the full record is then looked up by that id.
        const auto id = *reinterpret_cast<const uint16_t*>(skill->record);
        const SkillRecord* record = GetSkillRecord(id);
        if (record != nullptr && (record->flags & kSkillRecordUsableFlag) != 0) return kSkillCodeUsable;
    }
    return code;
}

int32_t AdjustStatDisplayValue(uint32_t eax, uint32_t edi, Unit* unit, int32_t stat) {
    const auto value = static_cast<int32_t>(MrvnOut_D2CLIENT_Off546E0(eax, edi, unit, static_cast<uint32_t>(stat)));
    // Shown inverted: a stored 30 displays as 70.
    if (stat == kStatLifeFloorPercent) return 100 - value;
    if (stat != kStatBonusPerMissingLifeRate) return value;
    Unit* scale = ScaleUnitOf(unit);
    // With no scaling unit, the raw value is shown.
    if (scale == nullptr) return value;
    // In 64 bits: the product of two stats may pass 32 bits before the cap.
    const int64_t scaled = static_cast<int64_t>(value) * D2COMMON_GetUnitStat(scale, kStatMissingLifePercent, 0);
    // Capped from above only. For example, 3 × 20 = 60 shows 40 and 3 × 10 = 30 shows 30; a
    // negative product passes through as it is.
    return static_cast<int32_t>(std::min(scaled, kScaledStatCap));
}

// values[0] is the tile as a host word. A null tile or a zero image word skips the draw; otherwise
// all six values reach the host's drawer unchanged.
uint32_t DrawTileChecked(uint32_t ebx, const uint32_t (&values)[6]) {
    const auto* tile = FromHostWord<uint8_t>(values[0]);
    if (tile == nullptr || *reinterpret_cast<const uint32_t*>(tile + kTileImageOffset) == 0) return 0;
    return MrvnOut_D2CLIENT_DrawTile(ebx, values[0], values[1], values[2], values[3], values[4], values[5]);
}

int32_t MRVN_STDCALL GateScreenShake(uint32_t a, uint32_t b) {
    // With screen shake off in the settings, the host routine is never called.
    if (gSettings.mod.screenshake.value == 0) return 0;
    return D2CLIENT_Off8AFD0(a, b);
}

}   // namespace mrvn

// These are C-linkage stdcall entry points for the bridges; each one forwards to the namespace
// function of the same name.
extern "C" uint32_t MRVN_STDCALL FilterUnitsWithSecondAreaRulesState(mrvn::Unit* unit, uint32_t a, uint32_t b) {
    return mrvn::FilterUnitsWithSecondAreaRulesState(unit, a, b);
}
extern "C" uint32_t MRVN_STDCALL KeepWarpTileWithFlag2(uint32_t ebx, mrvn::Unit* record, uint32_t value) {
    return mrvn::KeepWarpTileWithFlag2(ebx, record, value);
}
extern "C" uint32_t MRVN_STDCALL SuppressInTownAreaLevels(uint32_t eax, uint32_t a, uint32_t b, uint32_t c,
                                                          uint32_t d) {
    return mrvn::SuppressInTownAreaLevels(eax, a, b, c, d);
}
extern "C" int32_t MRVN_STDCALL CheckSkillUsableClient(mrvn::UnitSkill* skill, mrvn::Unit* unit) {
    return mrvn::CheckSkillUsableClient(skill, unit);
}
extern "C" int32_t MRVN_STDCALL AdjustStatDisplayValue(uint32_t eax, uint32_t edi, mrvn::Unit* unit, int32_t stat) {
    return mrvn::AdjustStatDisplayValue(eax, edi, unit, stat);
}
extern "C" uint32_t MRVN_STDCALL DrawTileChecked(uint32_t ebx, uint32_t tile, uint32_t v2, uint32_t v3, uint32_t v4,
                                                 uint32_t v5, uint32_t v6) {
    // The six stack values are gathered into one array, tile first, for the namespace function.
    const uint32_t values[6] = {tile, v2, v3, v4, v5, v6};
    return mrvn::DrawTileChecked(ebx, values);
}
