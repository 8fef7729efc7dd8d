// The area rules of units; see AreaRules.h.
#include "morvane/rules/AreaRules.h"
#include "morvane/binding/HookEdge.h"

#include <algorithm>
#include <array>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StatListFlags.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/functions/Portals.h"
#include "morvane/rules/AreaModifiers.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/HeaderTables.h"

namespace mrvn {

namespace {

// The header set whose classes get the party bonus; IsInHeaderSet checks the unit's class against
// it.
constexpr int kStrengthenedClassesSet = 27;

// The table kind that raises a non-player's maximum life by a percentage instead of being added as
// a stat.
constexpr uint16_t kKindMaxLife = 76;

// Kinds 432..436 turn a share of the physical damage into element damage.
struct Conversion {
    uint16_t kind;
    // The stats that receive the shares of minimum and maximum damage. The minimum is added at
    // once; the maximum is held until after the loop.
    int32_t minimumStat, maximumStat;
    int32_t lengthStat;      // 0: none
    int32_t defaultLength;   // for a parameter of 0
};
// E.g. kind 433 with parameter 0 holds stat 56 at 25, and kind 435 holds stat 59 at 125. Kinds
// 432, 434 and 436 hold no length.
constexpr std::array<Conversion, 5> kConversions = {{
    {432, 50, 51, 0, 0},
    {433, 54, 55, 56, 25},
    {434, 48, 49, 0, 0},
    {435, 57, 58, 59, 125},
    {436, 52, 53, 0, 0},
}};

// Each capped stat that is already at or below the cap gets its fallback added instead.
constexpr std::array<int32_t, 4> kCappedResistances = {39, 43, 41, 45};
constexpr int32_t kResistanceFallback = -25;
constexpr std::array<int32_t, 2> kCappedAbsorbs = {36, 37};
constexpr int32_t kAbsorbFallback = -15;

constexpr std::array<int32_t, 6> kStatsOfEightTimesBonus = {142, 148, 144, 146, 425, 110};
constexpr int64_t kLifeShareOfBonus = 10;   // percent of the life per bonus point

constexpr std::array<int32_t, 6> kSpecialRuleLevels = {136, 137, 161, 162, 163, 185};
constexpr int32_t kArenaLevel = 166;

int32_t Saturate(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

const Conversion* ConversionOf(uint16_t kind) {
    for (const Conversion& conversion : kConversions)
        if (conversion.kind == kind) return &conversion;
    return nullptr;
}

// A stat the list gets after the table's loop, in the order it was made.
struct HeldStat {
    int32_t stat, value;
};

// A share of the unit's damage stat, truncated.
int32_t ShareOf(Unit* unit, int32_t stat, int32_t percent) {
    // The stat is widened to 64 bits before the multiply; e.g. damage 37 at 50 percent gives
    // 1850/100 = 18.
    return Saturate(int64_t{D2COMMON_GetUnitStat(unit, stat, 0)} * percent / 100);
}

void SetMaxLife(Unit* unit, int64_t life) { D2COMMON_SetUnitStat(unit, kStatMaxLife, Saturate(life), 0); }

// Adds the table's stats to the list in entry order. After every entry is done, it adds the held
// maximum-damage and length stats at layer 0.
void AddTableStats(Unit* unit, StatList* list, std::span<const AreaModifier> table) {
    // At most two held stats per entry; on the stack, nothing allocated per spawn.
    std::array<HeldStat, 2 * kAreaModifierSlotsAB> held{};
    size_t heldCount = 0;
    for (const AreaModifier& entry : table) {
        if (const Conversion* conversion = ConversionOf(entry.kind); conversion != nullptr) {
            const int32_t minimum = ShareOf(unit, kStatMinimumDamage, entry.value);
            // A minimum share that truncates to 0 is added as 1.
            D2COMMON_AddStatListStat(list, conversion->minimumStat, minimum == 0 ? 1 : minimum, 0);
            // With no room for two more held stats, the entry keeps only its minimum. The check
            // asks for two slots even when the row holds no length.
            if (heldCount + 2 > held.size()) continue;
            held[heldCount++] = {conversion->maximumStat, ShareOf(unit, kStatMaximumDamage, entry.value)};
            if (conversion->lengthStat != 0)
                held[heldCount++] = {conversion->lengthStat,
                                     entry.parameter == 0 ? conversion->defaultLength : entry.parameter};
            continue;
        }
        // For players a kind-76 entry is not handled here; it falls through to the plain stat add
        // below.
        if (entry.kind == kKindMaxLife && unit->type != kUnitPlayer) {
            const int64_t life = D2COMMON_GetUnitStat(unit, kStatMaxLife, 0);
            // The life is divided by 100 before the multiply, so 250 life at 40 gives 250 + 2*40 =
            // 330, and a unit under 100 life gains nothing.
            SetMaxLife(unit, life + life / 100 * entry.value);
            D2COMMON_AddStatListStat(list, kStatLifeMarker, 1, 0);
            continue;
        }
        // The entry's parameter is the stat's layer, so a repeated stat keeps its own.
        D2COMMON_AddStatListStat(list, entry.kind, entry.value == 0 ? 1 : entry.value, entry.parameter);
    }
    for (size_t i = 0; i < heldCount; ++i) D2COMMON_AddStatListStat(list, held[i].stat, held[i].value, 0);
}

// Applies only to levels IsLevelWithTownArea accepts. Difficulty 0 picks stat 492 and any other
// difficulty picks stat 482, both at 25.
void AddTownAreaStats(GameInstance* game, Unit* unit, StatList* list, int32_t levelId) {
    if (!IsLevelWithTownArea(levelId)) return;
    D2COMMON_AddStatListStat(list, kStat443, -4, 0);
    D2COMMON_AddStatListStat(list, kStat481, -4, 0);
    D2COMMON_AddStatListStat(list, kStat491, 1, 0);
    D2COMMON_AddStatListStat(list, game->difficulty != 0 ? kStat482 : kStat492, 25, 0);
    // Monsters get only the four stats above. A player also has its pets dismissed and, in the
    // arena level, gets three more stats.
    if (unit->type != kUnitPlayer) return;
    // Whether pets of type 3 go too is not stated; they stay, as at the portals.
    DismissPlayerPets(game, unit, false);
    if (levelId != kArenaLevel) return;
    D2COMMON_AddStatListStat(list, kStatManaRecoveryBonus, 400, 0);
    D2COMMON_AddStatListStat(list, kStatMaxLife, 102400, 0);
    D2COMMON_AddStatListStat(list, kStatMaxMana, 51200, 0);
}

// The first kind-10 entry of this level counts; the drop rules add entries
// for other levels to the same table.
int32_t ResistanceCapOf(const GameInstance* game, int32_t levelId) {
    for (const AreaModifier& entry : AreaModifierEntries(game, AreaModifierTable::C))
        if (entry.kind == kAreaKindResistanceCap && entry.value == levelId) return entry.parameter;
    return 0;
}

void AddResistanceCaps(GameInstance* game, Unit* unit, StatList* list, int32_t levelId) {
    if (unit->type != kUnitMonster) return;
    const int32_t cap = ResistanceCapOf(game, levelId);
    if (cap == 0) return;
    auto capStat = [&](int32_t stat, int32_t fallback) {
        const int32_t current = D2COMMON_Ord10587(unit, stat, 0);
        // A stat above the cap gets the difference added, which brings it down to the cap: cap 50
        // and current 75 add -25. At or below the cap, the stat gets the fallback instead, -25 for
        // the resistances and -15 for the absorbs.
        D2COMMON_AddStatListStat(list, stat, current > cap ? cap - current : fallback, 0);
    };
    for (int32_t stat : kCappedResistances) capStat(stat, kResistanceFallback);
    for (int32_t stat : kCappedAbsorbs) capStat(stat, kAbsorbFallback);
}

void AddPartyBonus(GameInstance* game, Unit* unit, StatList* list) {
    const int32_t bonus = game->partyLevelBonus;
    // Nothing is added without a bonus or for a class outside the set.
    if (bonus == 0 || !IsInHeaderSet(kStrengthenedClassesSet, unit->classId)) return;
    D2COMMON_AddStatListStat(list, kStatAttackRatingBonus, 4 * bonus, 0);
    for (int32_t stat : kStatsOfEightTimesBonus) D2COMMON_AddStatListStat(list, stat, 8 * bonus, 0);
    // Twice the life and a tenth of it per bonus point, saturating as a whole.
    const int64_t life = D2COMMON_GetUnitStat(unit, kStatMaxLife, 0);
    // E.g. 500 life and bonus 3 give 1000 + 3*50 = 1150, set directly on the unit rather than
    // through the list.
    SetMaxLife(unit, 2 * life + bonus * (life * kLifeShareOfBonus / 100));
}

// A unit counts as carrying rules when it holds a stat list of the state, whatever its unit-state
// flag says.
bool HasRuleList(Unit* unit, int32_t state) { return D2COMMON_GetStatListByState(unit, state) != nullptr; }

}   // namespace

bool IsAreaRuleLevel(int32_t levelId) {
    return IsMapLevel(levelId) ||
           std::find(kSpecialRuleLevels.begin(), kSpecialRuleLevels.end(), levelId) != kSpecialRuleLevels.end();
}

// The list is tagged with state 198 before it is filled, and the guard looks for such a list. A
// second call for the same unit therefore returns 0 without adding the stats again.
int32_t ApplyAreaRulesToUnit(GameInstance* game, Unit* unit, std::span<const AreaModifier> table, int32_t levelId) {
    if (game == nullptr || unit == nullptr || HasRuleList(unit, kStateAreaRules)) return 0;
    StatList* list = D2COMMON_AllocStatList(game->memoryPool, kStatListFlag8, 0, unit->type, unit->unitId);
    if (list == nullptr) return 0;
    D2COMMON_SetStatListState(list, kStateAreaRules);
    AddTableStats(unit, list, table);
    AddTownAreaStats(game, unit, list, levelId);
    AddResistanceCaps(game, unit, list, levelId);
    AddPartyBonus(game, unit, list);
    // The list is attached only after all its stats are in; the refresh and the state flag follow
    // so that the unit reflects the list.
    D2COMMON_AttachStatList(unit, list, 1);
    D2COMMON_SetStatListCallback(list, reinterpret_cast<void*>(BoundAddress(acc::D2GAME_Off9F7A0)));
    D2COMMON_RefreshUnit(unit);
    D2COMMON_SetUnitState(unit, kStateAreaRules, 1);
    return 1;
}

void ApplyAreaRulesToSpawnedMonster(GameInstance* game, Unit* unit, Room* room, const MonsterSpawnRecord* spawn) {
    if (game == nullptr || unit == nullptr || unit->type != kUnitMonster || room == nullptr) return;
    const int32_t levelId = D2COMMON_GetLevelIdFromRoom(room);
    if (!IsMapLevel(levelId)) return;
    // A spawn with the no-table flag gets an empty span, so it still gets the town, cap and party
    // stats.
    const bool withoutTable = spawn != nullptr && spawn->flags == kSpawnWithoutAreaTable;
    ApplyAreaRulesToUnit(
        game, unit, withoutTable ? std::span<const AreaModifier>{} : AreaModifierEntries(game, AreaModifierTable::A),
        levelId);
}

void ApplyPlayerLevelRule(GameInstance* game, Unit* player) {
    if (game == nullptr || player == nullptr || player->type != kUnitPlayer) return;
    PlayerData* data = PlayerDataOf(player);
    Room* room = D2COMMON_GetUnitRoom(player);
    if (data == nullptr || room == nullptr) return;
    const int32_t levelId = D2COMMON_GetLevelIdFromRoom(room);
    // Runs only on a change of level. The new level is recorded before the rules are tried, so a
    // failed attach is not retried until the player changes level again.
    if (data->lastLevelId == levelId) return;
    data->lastLevelId = levelId;
    if (IsAreaRuleLevel(levelId)) {
        // Waypoints are removed only when a list was newly attached (1), not when the player
        // already carried one.
        if (ApplyAreaRulesToUnit(game, player, AreaModifierEntries(game, AreaModifierTable::B), levelId) == 1)
            RemoveWaypointsInRoom(game, room);
        return;
    }
    // Leaving for any other level frees the state-212 list and clears its unit-state flag, then
    // frees the state-198 list, with a refresh after each.
    data->inProtectedArea = 0;
    if (StatList* list = D2COMMON_GetStatListByState(player, kStateSecondAreaRules); list != nullptr) {
        D2COMMON_FreeStatList(list);
        D2COMMON_SetUnitState(player, kStateSecondAreaRules, 0);
        D2COMMON_RefreshUnit(player);
    }
    if (StatList* list = D2COMMON_GetStatListByState(player, kStateAreaRules); list != nullptr) {
        D2COMMON_FreeStatList(list);
        D2COMMON_RefreshUnit(player);
    }
}

}   // namespace mrvn

extern "C" mrvn::Unit* MRVN_STDCALL SpawnMonsterWithAreaRules(int32_t unitType, int32_t classId, int32_t x, int32_t y,
                                                              mrvn::GameInstance* game, mrvn::Room* room,
                                                              int32_t value1, int32_t mode, int32_t value2,
                                                              mrvn::MonsterSpawnRecord* spawn) {
    using namespace mrvn;
    // The host makes the unit from the nine creation values first; the rules then apply using the
    // spawn record.
    Unit* unit = D2GAME_OffE1D90(unitType, classId, x, y, game, room, value1, mode, value2);
    // The unit the host made is the host's answer whatever the rules do.
    edge::GuardedStep("SpawnMonsterWithAreaRules: the area rules",
                      [&] { ApplyAreaRulesToSpawnedMonster(game, unit, room, spawn); });
    // The unit is returned even when null; the rule step returns at once for a null unit.
    return unit;
}

extern "C" uint32_t MRVN_STDCALL HandlePlayerLevelChange(uint32_t eax, mrvn::Unit* unit, mrvn::GameInstance* game) {
    using namespace mrvn;
    // The host routine runs first with its own eax and arguments, so the level rule sees the
    // player after the host's change.
    const uint32_t result = MrvnOut_D2GAME_OffE1610(eax, mrvn::HostWord(unit), mrvn::HostWord(game));
    // The host routine's result stands whatever the rule does.
    edge::GuardedStep("HandlePlayerLevelChange: the level rule", [&] { ApplyPlayerLevelRule(game, unit); });
    return result;
}
