#include "morvane/binding/HookEdge.h"

#include <spdlog/spdlog.h>

#include <string>

#include "morvane/core/FatalError.h"

namespace mrvn::edge {

void ReportHookFault(const char* hook, std::atomic_flag& logged) noexcept {
    if (logged.test_and_set()) return;
    try {
        if (auto* logger = spdlog::default_logger_raw())
            logger->error("{}: the hook failed; the host gets its fallback (later failures are not logged)", hook);
    } catch (...) {       // the edge's own log line (a logger's own guard)
        logged.clear();   // not written (out of memory): the next failure tries again
    }
}

void ReportStepFault(const char* step, std::atomic_flag& logged) noexcept {
    if (logged.test_and_set()) return;
    try {
        if (auto* logger = spdlog::default_logger_raw())
            logger->error("{}: the step failed; the hook goes on without it (later failures are not logged)", step);
    } catch (...) {       // the edge's own log line (a logger's own guard)
        logged.clear();   // not written (out of memory): the next failure tries again
    }
}

void FatalHookFault(const char* hook) noexcept {
    FatalError(std::string(hook) + ": the hook failed and the host cannot go on without its result");
}

}   // namespace mrvn::edge
