#include "morvane/core/FatalError.h"

#include <spdlog/spdlog.h>

#include "platform/Platform.h"

namespace mrvn {

void ReportFatalError(const char* text) noexcept {
    try {
        if (spdlog::logger* logger = spdlog::default_logger_raw(); logger != nullptr) {
            logger->critical("{}", text);
            // The process ends without exit-time handlers: flush now or a
            // buffered file sink loses the one line that explains the end.
            logger->flush();
        }
    } catch (...) {   // a logger's own guard: the message box and the end of the process must still happen
    }
    plat::ShowMessageBox(text, "Riftframe", plat::kMbIconError);
}

void FatalError(const char* text) noexcept {
    ReportFatalError(text);
    plat::TerminateCurrentProcess(-1);
}

void FatalError(const std::string& text) noexcept { FatalError(text.c_str()); }

}   // namespace mrvn
