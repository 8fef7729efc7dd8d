// Unit, state and skill helpers.
#include <atomic>
#include <cstring>

#include <spdlog/spdlog.h>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/core/ids/TimedEventKinds.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/HeaderTables.h"

namespace mrvn {

namespace {

constexpr int32_t kInvulnerableResistance = 200;

// Resistance stats and where the class record keeps each one's normal value.
struct ResistanceRow {
    int32_t stat;
    int32_t recordOffset;
};
constexpr ResistanceRow kResistances[] = {{kStatFireResist, 0x154},      {kStatColdResist, 0x160},
                                          {kStatLightningResist, 0x15A}, {kStatPoisonResist, 0x166},
                                          {kStatMagicResist, 0x14E},     {kStatDamageResist, 0x148}};

struct AuraRow {
    uint32_t bit;
    int32_t state;
};
// Priority order: the first row whose bit is chosen and earned is shown.
constexpr AuraRow kAuraStates[] = {{0x1, 211}, {0x4, 237},  {0x20, 226}, {0x40, 227},  {0x2, 210},
                                   {0x8, 209}, {0x10, 218}, {0x80, 234}, {0x200, 240}, {0x100, 239}};
constexpr int32_t kAuraDisplayStates[] = {211, 210, 237, 209, 226, 218, 227, 234, 239, 240};

// clang-format off
constexpr int32_t kTransientStatesFull[] = {kStateAddedFireDamage, kStateAddedColdDamage, 31, 26, 32, 51, kStateShapeB,
                                            kStateShapeA, 159, 179, 178, 128, 129, 137, 135, 132, kStateClearsAmount18,
                                            130, kStateClearsPoisonLength, 134, 136};
// clang-format on
constexpr int32_t kTransientStatesAlways[] = {kStateResistedLikeACurse, kStateBleeding, 1, 11, 114};

constexpr int32_t kQuestFlags[] = {7, 15, 23, 28};

}   // namespace

void GetUnitPosition(Unit* unit, int32_t* x, int32_t* y) {
    if (unit == nullptr || unit->path == nullptr || x == nullptr || y == nullptr) return;
    if (unit->type == kUnitObject) {
        *x = unit->path->staticX;
        *y = unit->path->staticY;
    } else {
        *x = unit->path->x;
        *y = unit->path->y;
    }
}

Unit* PathTargetOf(Unit* unit) {
    return unit != nullptr && unit->path != nullptr ? D2COMMON_GetPathTargetUnit(unit->path) : nullptr;
}

Unit* FindGameUnit(GameInstance* game, int32_t id, int32_t type) {
    if (game == nullptr) return nullptr;
    return MrvnOut_D2GAME_FindUnit(game, static_cast<uint32_t>(id), static_cast<uint32_t>(type));
}

namespace {
// The owner reference of a monster's AI control record, or null when the
// record says the monster is not owned (its id and type may be stale then).
const MonsterAiControl* OwnerReference(Unit* unit) {
    MonsterData* data = MonsterDataOf(unit);
    if (data == nullptr || data->aiControl == nullptr || data->aiControl->hasOwner == 0) return nullptr;
    return data->aiControl;
}

// The owner a unit names, or null: owned monsters through their AI control
// record, missiles launched by a unit through their owner fields.
Unit* NamedOwner(Unit* unit) {
    if (MonsterDataOf(unit) != nullptr) {
        const MonsterAiControl* reference = OwnerReference(unit);
        return reference ? FindGameUnit(unit->game, reference->ownerId, reference->ownerType) : nullptr;
    }
    if (unit->type == kUnitMissile && (unit->flags2 & kUnitFlag2LaunchedByUnit) != 0)
        return FindGameUnit(unit->game, unit->ownerId, unit->ownerType);
    return nullptr;
}
}   // namespace

Unit* GetOwnerUnit(Unit* unit, bool followToPlayer) {
    if (unit == nullptr) return nullptr;
    if (unit->type == kUnitPlayer) return unit;
    if (unit->game == nullptr) return nullptr;
    Unit* owner = NamedOwner(unit);
    if (owner == nullptr) return unit;
    if (followToPlayer && owner->type == kUnitMonster && owner->game != nullptr)
        if (const MonsterAiControl* reference = OwnerReference(owner))
            if (Unit* second = FindGameUnit(owner->game, reference->ownerId, reference->ownerType)) return second;
    return owner;
}

bool HasUnitEventOfKind2(GameInstance* game, Unit* unit, bool remove) {
    if (unit == nullptr) return false;
    bool found = false;
    for (TimedEvent* event = unit->timedEvents; event != nullptr;) {
        TimedEvent* next = event->next;   // read before the host unlinks and frees it
        if (event->kind == kTimedEventAiStep) {
            found = true;
            if (!remove) return true;
            MrvnOut_D2GAME_RemoveTimedEvent(event, game);
        }
        event = next;
    }
    return found;
}

int32_t GetSkillStateStatValue(Unit* unit, int32_t skillId) {
    SkillRecord* record = GetSkillRecord(skillId);
    if (unit == nullptr || record == nullptr) return 0;
    StatList* list = D2COMMON_GetStatListByState(unit, record->auraState);
    return list == nullptr ? 0 : D2COMMON_GetStatListStat(list, record->auraStats[0], 0);
}

void RemoveUnitState(Unit* unit, int32_t state) {
    if (unit == nullptr) return;
    if (StatList* list = D2COMMON_GetStatListByState(unit, state)) {
        D2COMMON_FreeStatList(list);
        D2COMMON_RefreshUnit(unit);
    }
}

void RemoveTransientStates(Unit* unit, bool full) {
    if (full)
        for (int32_t state : kTransientStatesFull) RemoveUnitState(unit, state);
    for (int32_t state : kTransientStatesAlways) RemoveUnitState(unit, state);
}

void RefreshPlayerAuraState(Unit* player) {
    PlayerData* data = PlayerDataOf(player);
    if (data == nullptr) return;
    for (int32_t state : kAuraDisplayStates) D2COMMON_SetUnitState(player, state, 0);
    const uint32_t shown = data->chosenAuras & data->earnedAuras;
    for (const AuraRow& row : kAuraStates)
        if (shown & row.bit) {
            D2COMMON_SetUnitState(player, row.state, 1);
            return;
        }
}

bool SetMonsterInvulnerable(Unit* unit, bool on) {
    if (unit == nullptr) return false;
    MonsterData* data = MonsterDataOf(unit);
    MonsterClassRecord* record = data ? data->classRecord : nullptr;
    if (!on && record == nullptr) return false;
    for (const ResistanceRow& row : kResistances) {
        int16_t normal = 0;
        if (!on) std::memcpy(&normal, reinterpret_cast<const uint8_t*>(record) + row.recordOffset, 2);
        D2COMMON_SetUnitStat(unit, row.stat, on ? kInvulnerableResistance : normal, 0);
    }
    D2COMMON_SetUnitState(unit, kStateInvulnerable, on ? 1 : 0);
    D2COMMON_RefreshUnit(unit);
    return true;
}

bool SetUnitTargetable(Unit* unit, bool on) {
    if (unit == nullptr) return false;
    bool changed = false;
    const bool targetable = (unit->flags & 0x2) != 0;
    if (on && !targetable) {
        unit->flags |= kUnitFlagTargetable;
        changed = true;
    } else if (!on && targetable) {
        unit->flags &= ~kUnitFlagTargetable;
        changed = true;
    }
    D2COMMON_RefreshUnit(unit);
    return changed;
}

bool IsQuestStateSet(GameInstance* game, Unit* player, int32_t kind) {
    PlayerData* data = PlayerDataOf(player);
    if (game == nullptr || data == nullptr || game->difficulty > 2) return false;   // three records only
    void* record = data->questRecords[game->difficulty];
    if (record == nullptr) return false;
    if (kind == 0) return true;
    if (kind < 1 || kind > 4) return false;
    // Flag 0 of the quest, as the other callers that test "quest flag N" pass
    // it; not confirmed against the host.
    return D2COMMON_GetQuestFlag(record, kQuestFlags[kind - 1], 0) != 0;
}

UnitSkill* FindUnitSkillById(Unit* unit, int32_t skillId) {
    if (unit == nullptr) return nullptr;
    for (UnitSkill* entry = D2COMMON_Ord10947(unit); entry != nullptr; entry = entry->next)
        if (entry->record != nullptr && entry->record->id == skillId) return entry;
    return nullptr;
}

int32_t EvaluateUnitSkillCalc(Unit* unit, int32_t skillId) {
    SkillRecord* record = GetSkillRecord(skillId);
    if (record == nullptr) return -1;
    UnitSkill* entry = FindUnitSkillById(unit, skillId);
    if (entry == nullptr) return 0;
    return D2COMMON_EvaluateSkillCalc(unit, record->petMaximumCalc, skillId, D2COMMON_GetSkillLevel(unit, entry, 1));
}

int32_t GetClassSkillIndex(Unit* unit, int32_t skillId) {
    // Only lists 0 to 6 belong to a character class; the lists after them do not.
    if (unit == nullptr || unit->classId < 0 || unit->classId >= kCharacterClassSkillLists) return -1;
    const auto list = ClassSkillList(unit->classId);
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == skillId) return static_cast<int32_t>(i);
    return -1;
}

bool ActivateObjectDelayed(GameInstance* game, Unit* object) {
    ObjectData* data = ObjectDataOf(object);
    if (game == nullptr || data == nullptr) return false;
    uint32_t delay = 0;
    if (data->classRecord != nullptr)
        std::memcpy(&delay, reinterpret_cast<const uint8_t*>(data->classRecord) + 0xDD, 4);
    D2COMMON_SetUnitMode(object, 1);
    D2GAME_AddTimedEvent(game, object, 1, game->frame + 1 + (delay >> 8), nullptr, 0, 0);
    HostCall<void MRVN_STDCALL(Unit*)>(D2COMMON_Ord10408)(object);
    return true;
}

int32_t MatchLevelRecordField(Unit* unit, int32_t levelId, int32_t* index) {
    if (unit == nullptr || levelId < 0) return 0;
    LevelRecord* record = D2COMMON_GetLevelRecordById(levelId);
    if (record == nullptr) return 0;
    int32_t match = -1;
    for (int32_t i = 0; i < kLevelMatchFields; ++i)
        if (record->matchClasses[i] == unit->classId) match = i;
    if (match < 0) return 0;
    if (index) *index = match;
    return record->matchValues[match];
}

bool ClearGameDropFlag(GameInstance* game, int32_t n) {
    // Beyond the bit set lies other game state: such an n clears nothing.
    if (game == nullptr || n < 0 || n / 32 >= kDropFlagWords) return false;
    const uint32_t* masks = CellTarget<uint32_t>(D2GAME_OffF8BE0);
    game->dropFlags[n / 32] &= ~masks[n % 32];
    return true;
}

namespace {
// Which entry of which function table holds a unit's own routine is not
// known: no reference names it. Until it is, no routine is set and the unit's
// level stat stands in for it (a monster's drops take the monster's level);
// an item level of 0 would give every drop the lowest affixes. Naming the
// entry is this one place (with the routine's convention, also unconfirmed);
// the stand-in is not confirmed against the host.
using UnitMethod = int32_t MRVN_FASTCALL(GameInstance* game, Unit* unit);
UnitMethod* UnitMethodOf(Unit*) { return nullptr; }

std::atomic<bool> gUnitMethodUnknownLogged{false};
}   // namespace

int32_t CallUnitMethodIfSet(GameInstance* game, Unit* unit) {
    if (game == nullptr || unit == nullptr) return 0;
    if (UnitMethod* method = UnitMethodOf(unit)) return method(game, unit);
    if (!gUnitMethodUnknownLogged.exchange(true))
        if (auto* logger = spdlog::default_logger_raw())
            logger->warn("The unit function-table entry of drop item levels is not known: the unit's level is used");
    return D2COMMON_GetUnitStat(unit, kStatLevel, 0);
}

}   // namespace mrvn
