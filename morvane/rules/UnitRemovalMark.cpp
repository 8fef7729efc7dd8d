#include "morvane/binding/HookEdge.h"
#include "morvane/binding/HostEdges.h"
// The removal mark set before the host's request routine.
#include "morvane/rules/UnitRemovalMark.h"

namespace mrvn {

void MarkRequestedUnit(HostRequest* request) {
    if (request != nullptr && request->unit != nullptr) request->unit->flags |= kUnitFlagRemovalRequested;
}

}   // namespace mrvn

int32_t MRVN_STDCALL mrvn::MarkUnitBeforeRemoval(mrvn::GameInstance* game, mrvn::HostRequest* request, int32_t value) {
    // The host's removal runs whatever the mark does.
    mrvn::edge::GuardedStep("MarkUnitBeforeRemoval: the mark", [&] { mrvn::MarkRequestedUnit(request); });
    return ::D2GAME_Off75E10(game, request, value);
}
