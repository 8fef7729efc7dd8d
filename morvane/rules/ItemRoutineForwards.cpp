/*
 * This file hands an item, a unit and a game on to the host's D39B0 routine, passing them in
 * reverse of our order.
 */
#include "morvane/rules/ItemRoutineForwards.h"

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostWord.h"

namespace mrvn {

int32_t CallGameItemRoutineD39B0(GameInstance* game, Unit* unit, Unit* item) {
    return static_cast<int32_t>(MrvnOut_D2GAME_OffD39B0(item, unit, game));
}

}   // namespace mrvn
