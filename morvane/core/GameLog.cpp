#include "morvane/core/GameLog.h"

#include <cstdio>
#include <exception>
#include <memory>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

namespace mrvn {

namespace {

void ReportFailure(const char* text) {
    std::printf("Log initialization failed: %s\n", text);
    std::fflush(stdout);
}

}   // namespace

void SetUpLogger() {
    try {
        if (spdlog::get(kGameLogName)) return;

        // The _mt sink writes on the caller's thread under its own mutex: no
        // logging thread runs inside the game process.
        auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(kGameLogPath, kGameLogMaxBytes,
                                                                           kGameLogRotatedFiles, false);
        auto logger = std::make_shared<spdlog::logger>(kGameLogName, std::move(sink));
        spdlog::set_default_logger(std::move(logger));

        spdlog::flush_on(spdlog::level::debug);
        // The formatter is given its line end so that both builds write CR LF.
        spdlog::set_formatter(
            std::make_unique<spdlog::pattern_formatter>(kGameLogPattern, spdlog::pattern_time_type::local, "\r\n"));
        spdlog::set_level(spdlog::level::warn);
        spdlog::enable_backtrace(kGameLogBacktrace);
    } catch (const spdlog::spdlog_ex& error) {
        ReportFailure(error.what());
    } catch (const std::exception& error) {
        // Not only the library's own error: nothing may leave the loader's entry.
        ReportFailure(error.what());
    } catch (...) {   // the logger's own set-up, from DllMain: nothing may leave the loader's entry
        ReportFailure("unknown error");
    }
}

}   // namespace mrvn
