/*
 * Sets a player's slot flag for a limited time and clears it again through a timed event.
 * SetSkillSlotFlagForFrames picks the flag from the skill's class-skill index, sets it in the
 * player data, tells the client with a slot message and schedules a state-end event that carries
 * the index. ClearPlayerSlotFlagCallback is that event's callback: it zeroes the same flag and
 * sends 0. The two area-effect hooks are bridge entries that both end in
 * SetSkillSlotFlagForFrames. Index -1 stands for the main flag in both the event and the message.
 */
#include "morvane/rules/SkillSlotFlags.h"

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/SkillIds.h"
#include "morvane/core/ids/TimedEventKinds.h"
#include "morvane/shared/CustomMessages.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/TimedEvents.h"

namespace mrvn {
namespace {

// Valid flag indexes are 0 up to kSkillSlotFlags - 1. The main index, -1, falls outside this range
// and is handled on its own.
bool IsSlotIndex(int32_t index) { return index >= 0 && index < kSkillSlotFlags; }

// The main index maps to the main slot number in the client message, and any other index is sent
// as itself. For example, index 5 is sent as slot 5.
uint16_t SlotOfIndex(int32_t index) { return index == kMainSlotIndex ? kMainSkillSlot : static_cast<uint16_t>(index); }

}   // namespace

uint32_t SetSkillSlotFlagForFrames(int32_t frames, Unit* unit, GameInstance* game, const SkillRecord* record) {
    if (game == nullptr || unit == nullptr || record == nullptr || frames <= 0) return 0;
    const int32_t skill = record->id;
    PlayerData* player = PlayerDataOf(unit);
    // A skill id of 0, or a unit without player data or a client, returns the id unchanged with no
    // flag set.
    if (skill == 0 || player == nullptr || player->client == nullptr) return static_cast<uint32_t>(skill);
    // Except for the two set-in-town skills, a unit in a town room returns the non-zero town
    // answer and sets nothing. A unit with no room counts as not in town.
    if (skill != kSetInTownFirstSkill && skill != kSetInTownSecondSkill) {
        Room* room = D2COMMON_GetUnitRoom(unit);
        if (const int32_t town = room != nullptr ? D2COMMON_IsRoomInTown(room) : 0; town != 0)
            return static_cast<uint32_t>(town);
    }
    int32_t index = GetClassSkillIndex(unit, skill);
    // Only the 33 flags are indexed; any other index sets the main flag.
    if (!IsSlotIndex(index) || record->charClass != unit->classId) index = kMainSlotIndex;
    if (index == kMainSlotIndex)
        player->mainSlotFlag = 1;
    else
        player->skillSlotFlags[index] = 1;
    SendPlayerSlotValueMsg(player->client, SlotOfIndex(index), 1);
    // The event fires the given number of frames after the current frame and carries the index as
    // its last value, which the callback reads back.
    return HostWord(ScheduleUnitEvent(game, unit, kTimedEventStateEnd, static_cast<int32_t>(game->frame) + frames,
                                      &MrvnEdge_ClearPlayerSlotFlagCallback, 0, index));
}

}   // namespace mrvn

using namespace mrvn;

uint32_t MRVN_STDCALL AreaEffectHookA1CD9(int32_t frames, mrvn::Unit* unit, mrvn::GameInstance* game,
                                          const mrvn::SkillRecord* record) {
    return SetSkillSlotFlagForFrames(frames, unit, game, record);
}

uint32_t MRVN_STDCALL AreaEffectHookA09E3(int32_t frames, mrvn::Unit* unit, mrvn::GameInstance* game,
                                          const mrvn::SkillRecord* record) {
    // The host site passes the same values in another register order, so this hook only forwards
    // them.
    return AreaEffectHookA1CD9(frames, unit, game, record);
}

// The game and the two middle values are ignored; only the index decides which flag is cleared.
void MRVN_STDCALL mrvn::ClearPlayerSlotFlagCallback(GameInstance*, Unit* unit, int32_t, int32_t, int32_t index) {
    PlayerData* player = PlayerDataOf(unit);
    if (player == nullptr || player->client == nullptr) return;
    if (index == kMainSlotIndex)
        player->mainSlotFlag = 0;
    else if (IsSlotIndex(index))
        player->skillSlotFlags[index] = 0;
    else
        return;
    // The message is sent only after a flag changed, because an unknown index has already
    // returned.
    SendPlayerSlotValueMsg(player->client, SlotOfIndex(index), 0);
}
