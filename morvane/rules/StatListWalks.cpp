// Walks over a unit's attached stat lists, a unit's link into its room, and
// the state-list reads that clear transient states or tell a player's client
// about the state's timer.
#include "morvane/binding/Accessor.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StatListFlags.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/rules/StatRules.h"
#include "morvane/shared/CustomMessages.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {

namespace {

// A monster adds to a room's occupant count only when the host's ordinal returns this value.
constexpr int32_t kCountedMonsterKind = 2;

// The timer kinds of the state message beyond the plain timed state.
constexpr uint8_t kTimerWithTwoValues = 2;
constexpr uint8_t kTimerWithStatAndValue = 3;
constexpr uint8_t kTimerWithoutExpiry = 4;

// The six consecutive states read six consecutive stats: the first state reads 318, the third
// reads 320.
constexpr int32_t kFirstOfSixStats = 318;
constexpr int32_t kSixStatesSecondValue = 3;
constexpr int32_t kValueFrameDivisor = 256;

// A null list counts as not main, so the walks below return null for it.
bool IsMainList(const StatList* list) { return list != nullptr && (list->flags & kStatListMain) != 0; }

// Compares the node's state id with the whole key and returns the first match in chain order.
StatList* FindInChain(StatList* first, uint32_t key) {
    for (StatList* node = first; node != nullptr; node = node->next)
        if (static_cast<uint32_t>(node->stateId) == key) return node;
    return nullptr;
}

// The list's skill and level, from its fields or, without a skill there,
// from its stats 350 and 351; the state's own skill when still none.
void SkillOfList(StatList* list, int32_t state, int32_t& skill, int32_t& level) {
    skill = list->skillId;
    level = list->skillLevel;
    if (skill != 0) return;
    skill = D2COMMON_GetStatListStat(list, kStatStateSkill, 0);
    level = D2COMMON_GetStatListStat(list, kStatStateSkillLevel, 0);
    if (skill == 0) skill = FindSkillIdByState(state);
}

void SendStateTimer(Unit* unit, ClientRecord* client, StatList* list, int32_t state) {
    int32_t skill = 0, level = 0;
    SkillOfList(list, state, skill, level);
    // The expire frame is compared with the game's current frame; without a game the frame counts
    // as 0.
    const uint32_t expiry = D2COMMON_GetStatListExpireFrame(list);
    const uint32_t frame = unit->game != nullptr ? unit->game->frame : 0;
    auto stat = [list](int32_t id) { return D2COMMON_GetStatListStat(list, id, 0); };

    // A list at or past its expiry sends nothing, except for states 14 and 151. Those send the
    // no-expiry kind with zero values and stat timer / 256, e.g. a timer of 2560 sends 10.
    if (frame >= expiry) {
        if (state == 14 || state == 151)
            SendBuffTimerMsg(client, state, skill, level, 0, 0, kTimerWithoutExpiry,
                             static_cast<uint32_t>(stat(kStatStateTimer) / kValueFrameDivisor));
        return;
    }
    // States not named below send the plain timed kind with a and b at 0.
    uint8_t kind = kTimedStateTimerType;
    int32_t a = 0, b = 0;
    const SkillRecord* record = GetSkillRecord(skill);
    if (state == 94) {
        kind = kTimerWithStatAndValue, a = stat(kStatShownValue), b = level;
    } else if (state == 117 || state == 120) {
        kind = kTimerWithStatAndValue, a = stat(kStatShownValue);
        // The skill's second calc is evaluated at the list's skill and level; a skill without a
        // record gives 0.
        b = record != nullptr ? D2COMMON_EvaluateSkillCalc(unit, record->calcs[1], skill, level) : 0;
    } else if (state >= kStateFirstOfSix && state <= kStateLastOfSix) {
        kind = kTimerWithTwoValues, a = stat(kFirstOfSixStats + state - kStateFirstOfSix), b = kSixStatesSecondValue;
    } else if (state == 238) {
        kind = kTimerWithStatAndValue, a = stat(kStatShownWithRecord);
        b = record != nullptr ? record->parameters[5] : 0;
    }
    // The frames left are sent: expiry 1000 at frame 940 sends 60.
    SendBuffTimerMsg(client, state, skill, level, a, b, kind, expiry - frame);
}

}   // namespace

StatList* FindStatListForFlags(StatList* list, uint32_t flags) {
    if (list == nullptr) return nullptr;
    // A main list is replaced by one of its attached chains: B when the search flag is set, else
    // A. A list that is not main is searched from itself along next.
    if (IsMainList(list))
        list = (flags & kStatListSearchSecondChain) != 0 ? list->attachedChainB : list->attachedChainA;
    // The search flag is removed from the wanted bits, so flags holding only that bit match
    // nothing.
    const uint32_t wanted = flags & ~kStatListSearchSecondChain;
    for (; list != nullptr; list = list->next)
        if ((list->flags & wanted) != 0) return list;
    return nullptr;
}

StatList* FindStatListNodeFor(Unit* unit, uint32_t key, Unit* source) {
    if (unit == nullptr || source == nullptr || !IsMainList(unit->statList) || key == 0) return nullptr;
    // Chain A is searched before chain B. A node matches only when its key, owner type and owner
    // id all equal the source's.
    for (StatList* first : {unit->statList->attachedChainA, unit->statList->attachedChainB})
        for (StatList* node = first; node != nullptr; node = node->next)
            if (static_cast<uint32_t>(node->stateId) == key && node->ownerType == source->type &&
                node->ownerId == source->unitId)
                return node;
    return nullptr;
}

bool LinkUnitIntoRoom(Unit* unit, Room* room) {
    if (unit == nullptr || room == nullptr) return false;
    // The unit is pushed to the head of the room's list, so the latest-linked unit is walked
    // first.
    unit->roomNext = room->firstUnit;
    room->firstUnit = unit;
    D2COMMON_RefreshUnit(unit);
    // Players always add to the occupant count. Monsters add only for the one host kind.
    if (unit->type == kUnitPlayer || (unit->type == kUnitMonster && D2COMMON_Ord10830(unit) == kCountedMonsterKind))
        ++room->occupantCount;
    return true;
}

}   // namespace mrvn

using namespace mrvn;

extern "C" mrvn::StatList* MRVN_STDCALL FindStatListForFlags(mrvn::StatList* list, uint32_t flags) {
    return mrvn::FindStatListForFlags(list, flags);
}

StatList* MRVN_FASTCALL mrvn::FindStatListNodeByKey(StatList* list, uint32_t key) {
    // The same chain A then B search as FindStatListNodeFor, without the source filter, and with a
    // main-list check in place of the unit check.
    if (!IsMainList(list) || key == 0) return nullptr;
    if (StatList* node = FindInChain(list->attachedChainA, key)) return node;
    return FindInChain(list->attachedChainB, key);
}

// The host's third value is ignored; true and false become 1 and 0.
extern "C" uint32_t MRVN_STDCALL LinkUnitIntoRoomHook(mrvn::Unit* unit, mrvn::Room* room, uint32_t) {
    return LinkUnitIntoRoom(unit, room) ? 1 : 0;
}

StatList* MRVN_STDCALL mrvn::GetStateListAfterClearing(Unit* unit, int32_t state) {
    if (unit == nullptr) return nullptr;
    // Transient states are cleared even when no list for the state is found afterwards.
    RemoveTransientStates(unit, false);
    return D2COMMON_GetStatListByState(unit, state);
}

StatList* MRVN_STDCALL mrvn::GetStateListAndSendBuffTimer(Unit* unit, int32_t state) {
    StatList* list = D2COMMON_GetStatListByState(unit, state);
    const PlayerData* data = PlayerDataOf(unit);
    // The timer goes only to units with player data; the list is returned either way.
    if (list != nullptr && data != nullptr) SendStateTimer(unit, data->client, list, state);
    return list;
}
