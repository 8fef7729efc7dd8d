// The removal mark set before the host's request routine.
#include "morvane/rules/UnitRemovalMark.h"

#include <spdlog/spdlog.h>

namespace mrvn {

void MarkRequestedUnit(HostRequest* request) {
    if (request != nullptr && request->unit != nullptr) request->unit->flags |= kUnitFlagRemovalRequested;
}

}   // namespace mrvn

extern "C" int32_t MRVN_STDCALL MarkUnitBeforeRemoval(mrvn::GameInstance* game, mrvn::HostRequest* request,
                                                      int32_t value) {
    try {
        mrvn::MarkRequestedUnit(request);
    } catch (...) {
        if (auto* logger = spdlog::default_logger_raw()) logger->error("MarkUnitBeforeRemoval: the rule failed");
    }
    try {
        return ::D2GAME_Off75E10(game, request, value);
    } catch (...) {
        return 0;
    }
}
