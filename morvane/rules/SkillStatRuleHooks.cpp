#include "morvane/rules/SkillStatRuleHooks.h"

#include <algorithm>
#include <cstring>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/core/ids/MonsterClasses.h"
#include "morvane/core/ids/SkillIds.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/functions/SkillUse.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/HeaderTables.h"

namespace mrvn {
namespace {

constexpr int32_t kVelocityBonus = 35;
constexpr uint32_t kUnitHashSlots = 0x1320;
constexpr uint32_t kUnitHashMask = 0x7F;
constexpr int32_t kSharedStateEvent = 6;
constexpr int32_t kEventOfClass704 = 30;
constexpr int32_t kEventOfClass707 = 29;
constexpr int32_t kSkillFor704Level = 20;
constexpr int32_t kAssignLine704 = 4394;
// The host's own source text for this call is not known; it only appears in
// the host's error reports.
constexpr char kAssignTag704[] = "";
constexpr int16_t kBossNameWithFixedSkillId = 37;
constexpr int32_t kPickedSkillSet = 7;

// The skill picked for a monster other than class 704: 473 for boss name 37,
// else a member of set 7 by the monster's seeded roll; the skill passed in
// when there is no monster data or the roll names no member.
int32_t PickClassSkill(Unit* unit, int32_t skill) {
    MonsterData* data = MonsterDataOf(unit);
    if (data == nullptr) return skill;
    if (data->bossNameId == kBossNameWithFixedSkillId) return kBossFixedSkill;
    // Not confirmed against the host: the seed pair is seeded by ordinal
    // 10936 from the 16-bit +0x14 plus the path value of ordinal 10614, the
    // way the wandering missile seeds its pair.
    uint32_t seed[2] = {0, 0};
    const int32_t pathValue = unit->path != nullptr ? D2COMMON_Ord10614(unit->path) : 0;
    D2COMMON_Ord10936(seed, static_cast<int32_t>(static_cast<uint16_t>(data->pickSeed)) + pathValue);
    const auto members = HeaderSet(kPickedSkillSet);
    const uint32_t pick = SeedRandomBelow(seed, static_cast<uint32_t>(members.size()));
    return pick < members.size() ? members[pick] : skill;
}

}   // namespace

int32_t Class704SkillLevel(int32_t monsterLevel) { return std::clamp(monsterLevel / 7, 1, 13); }

int32_t CastRatePenalty(int32_t value, int32_t ownerFasterCastRate) {
    return -static_cast<int64_t>(value) < ownerFasterCastRate ? value : -ownerFasterCastRate;
}

}   // namespace mrvn

using namespace mrvn;

uint32_t MRVN_STDCALL Class704SkillRuleHook(int32_t skillId, mrvn::Unit* unit, uint32_t, uint32_t b) {
    if (unit == nullptr || unit->type != kUnitMonster) return 0;
    if (unit->classId == 704) {
        D2COMMON_AssignSkill(unit, kClass704Skill, kSkillFor704Level, 1, kAssignTag704, kAssignLine704);
        D2COMMON_Ord10418(unit);
        return mrvn::PrepareUnitSkillUse(unit, 0, kClass704Skill, -1);
    }
    const int32_t skill = PickClassSkill(unit, skillId);
    const int32_t level = Class704SkillLevel(D2COMMON_GetUnitStat(unit, kStatLevel, 0));
    MrvnOut_D2GAME_Off9F9A0(static_cast<uint32_t>(skill), mrvn::HostWord(unit), static_cast<uint32_t>(level), b);
    return mrvn::PrepareUnitSkillUse(unit, 0, skill, -1);
}

uint32_t MRVN_STDCALL StateClassesRuleHook(ClassStateRecord* record, Unit* unit) {
    if (record != nullptr && unit != nullptr && record->classId >= kMonsterClassStateFirst &&
        record->classId <= kMonsterClassStateLast) {
        GameInstance* game = record->game;
        uint32_t result = MrvnOut_D2GAME_Off232B0(kSharedStateEvent, game, unit, 1);
        if (record->classId == 704) result = MrvnOut_D2GAME_Off232B0(kEventOfClass704, game, unit, 1);
        if (record->classId == 707) result = MrvnOut_D2GAME_Off232B0(kEventOfClass707, game, unit, 1);
        return result;
    }
    // The bridge row of the host routine gives the layout: eax the record,
    // ecx the unit (the registers this hook received).
    return MrvnOut_D2GAME_OffEE7B0(record, unit);
}

int32_t MRVN_STDCALL mrvn::AddStatWithCastRatePenalty(StatList* list, int32_t stat, int32_t value, int32_t layer) {
    const int32_t result = D2COMMON_AddStatListStat(list, stat, value, layer);
    // Three times the value, wrapping as the host's 32-bit arithmetic does.
    D2COMMON_AddStatListStat(list, kStatCastRateShadow, static_cast<int32_t>(static_cast<uint32_t>(value) * 3u), layer);
    if (list != nullptr && list->ownerUnit != nullptr) {
        const int32_t r = D2COMMON_GetUnitStat(list->ownerUnit, kStatFasterCastRate, 0);
        if (r >= 0) D2COMMON_AddStatListStat(list, kStatFasterCastRate, CastRatePenalty(value, r), layer);
    }
    return result;
}

int32_t MRVN_STDCALL mrvn::AddStatWithSpeedBonus(StatList* list, int32_t stat, int32_t value, int32_t layer) {
    D2COMMON_AddStatListStat(list, kStatVelocity, kVelocityBonus, layer);
    return D2COMMON_AddStatListStat(list, stat, value, layer);
}

uint32_t MRVN_STDCALL mrvn::RefreshMonsterAfterHostRoutine(GameInstance* game, Unit* unit, uint32_t value) {
    const uint32_t result = D2GAME_OffD51A0(game, unit, value);
    if (unit != nullptr && unit->type == kUnitMonster) MrvnOut_D2GAME_OffBCA20(unit);
    return result;
}

uint32_t MRVN_THISCALL mrvn::GateByUnitHashSlot(void* self, const void* table, uint32_t a, uint32_t b, uint32_t c) {
    if (table == nullptr) return 0;
    uint32_t slot = 0;
    std::memcpy(&slot, static_cast<const uint8_t*>(table) + kUnitHashSlots + 4 * (b & kUnitHashMask), 4);
    if (slot == 0) return 0;
    return D2GAME_OffC00C0(self, table, a, b, c);
}

void MRVN_STDCALL mrvn::ItemStatChangeCallback(GameInstance* game, Unit* unit, Unit* item, uint32_t packedStat,
                                               uint32_t fourth, uint32_t last) {
    if (game == nullptr || unit == nullptr) return;
    const auto stat = static_cast<int32_t>(packedStat >> 16);
    if (GetItemStatCostRecord(stat) == nullptr) return;
    if (stat == kStatItemGrantedSkill) {
        const uint32_t itemId = item != nullptr ? static_cast<uint32_t>(item->unitId) : 0;
        const uint32_t layer = packedStat & 0xFFFF;
        // The bridge row of the host routine gives the layout: the last
        // value, the unit, the game and the item id (eax, edi, two on the stack).
        if (last != 0)
            MrvnOut_D2GAME_OffAD050(last, unit, game, itemId);
        else
            MrvnOut_D2GAME_OffADB30(0, layer, unit, game, itemId);
    }
    D2GAME_OffD9470(game, item, packedStat, fourth, last);
}
