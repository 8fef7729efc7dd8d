// The unit events that hand on to the host's own entry: three filtered by the
// parties of the hit, two followed by a state's timer to the player's client.
#include <cstdint>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/events/UnitEventCallbacks.h"
#include "morvane/events/UnitEventParts.h"
#include "morvane/shared/CustomMessages.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {
namespace {

constexpr uint8_t kTimerTypeUnitEvent = 4;

bool IsPlayer(const Unit* unit) { return unit != nullptr && unit->type == kUnitPlayer; }

// Entry 7: not between a player (or a player's missile) and a player.
bool Entry7Refuses(GameInstance* game, Unit* owner, Unit* other) {
    int32_t kind = owner->type;
    if (owner->type == kUnitMissile) {
        if (owner->ownerId == 0) return true;
        Unit* shooter = FindGameUnit(game, owner->ownerId, owner->ownerType);
        if (shooter == nullptr) return true;
        kind = shooter->type;
    }
    return kind == kUnitPlayer && IsPlayer(other);
}

// Entries 19 and 27: not against a player by a player-owned unit, not
// against a monster that ordinal 10278 names.
bool Entry19Refuses(GameInstance*, Unit* owner, Unit* other) {
    if (other->type == kUnitPlayer) return IsPlayer(GetOwnerUnit(owner, true));
    return other->type == kUnitMonster && D2COMMON_Ord10278(other) != 0;
}

template <bool (*Refuses)(GameInstance*, Unit*, Unit*), UnitEventFunction* (*HostEntry)()>
int32_t Filtered(GameInstance* game, int32_t type, Unit* owner, Unit* other, DamageRecord* damage, uint32_t key,
                 int32_t value) {
    if (game == nullptr || owner == nullptr || other == nullptr) return 0;
    if (Refuses(game, owner, other)) return 0;
    return HostEntry()(game, type, owner, other, damage, key, value);
}

UnitEventFunction* HostEntry7() { return &D2GAME_UnitEventEntry7; }
UnitEventFunction* HostEntry19() { return &D2GAME_UnitEventEntry19; }
UnitEventFunction* HostEntry22() { return &D2GAME_UnitEventEntry22; }
UnitEventFunction* HostEntry25() { return &D2GAME_UnitEventEntry25; }
UnitEventFunction* HostEntry27() { return &D2GAME_UnitEventEntry27; }

// The host's entry first; then a player's timer of the state when its list
// still has time on it.
template <int32_t State, UnitEventFunction* (*HostEntry)()>
int32_t WithStateTimer(GameInstance* game, int32_t type, Unit* owner, Unit* other, DamageRecord* damage, uint32_t key,
                       int32_t value) {
    const int32_t result = HostEntry()(game, type, owner, other, damage, key, value);
    const PlayerData* player = IsPlayer(owner) ? PlayerDataOf(owner) : nullptr;
    if (player == nullptr) return result;
    StatList* list = D2COMMON_GetStatListByState(owner, State);
    if (list == nullptr) return result;
    const int32_t left = D2COMMON_GetStatListStat(list, kStatStateTimer, 0);
    if (left > 0)
        SendBuffTimerMsg(player->client, static_cast<uint16_t>(list->stateId), static_cast<uint16_t>(list->skillId),
                         static_cast<uint16_t>(list->skillLevel), 0, 0, kTimerTypeUnitEvent,
                         static_cast<uint32_t>(left / 256));
    return result;
}

}   // namespace

#define MRVN_FORWARD_UNIT_EVENT(name, body)                                                                      \
    int32_t MRVN_FASTCALL name(GameInstance* game, int32_t type, Unit* owner, Unit* other, DamageRecord* damage, \
                               uint32_t key, int32_t value) {                                                    \
        return body(game, type, owner, other, damage, key, value);                                               \
    }

MRVN_FORWARD_UNIT_EVENT(FilteredUnitEvent7, (Filtered<&Entry7Refuses, &HostEntry7>))
MRVN_FORWARD_UNIT_EVENT(FilteredUnitEvent19, (Filtered<&Entry19Refuses, &HostEntry19>))
MRVN_FORWARD_UNIT_EVENT(FilteredUnitEvent27, (Filtered<&Entry19Refuses, &HostEntry27>))
MRVN_FORWARD_UNIT_EVENT(StateTimerEvent22, (WithStateTimer<kState14, &HostEntry22>))
MRVN_FORWARD_UNIT_EVENT(StateTimerEvent25, (WithStateTimer<kState151, &HostEntry25>))

#undef MRVN_FORWARD_UNIT_EVENT

}   // namespace mrvn
