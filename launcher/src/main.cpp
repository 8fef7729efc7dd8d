// mrvn-emberfall-launcher: builds the configuration and runs the window.

#include <cstdlib>
#include <exception>
#include <string>

#include "launcher/src/bridge/FolderLock.h"
#include "launcher/src/config/AppConfig.h"
#include "launcher/src/shell/GtkShell.h"

int main(int argc, char** argv) {
    using namespace mrvn::launcher;
    try {
        const AppConfig config = MakeAppConfig(CurrentProgramDir(), [](const char* name) -> std::optional<std::string> {
            const char* value = std::getenv(name);
            return value ? std::optional<std::string>(value) : std::nullopt;
        });
        // Before anything touches the folder: a second launcher in it says
        // so and ends.
        const FolderLock lock(config.programDir);
        if (lock.state() == FolderLock::State::Busy) return TellFolderTaken(config, argc, argv);
        // The page shows it on its notice line too.
        if (!config.remotesWarning.empty())
            std::fprintf(stderr, "mrvn-emberfall-launcher: %s\n", config.remotesWarning.c_str());
        return RunShell(config, argc, argv);
    } catch (const std::exception& e) {
        FatalError(std::string("the launcher failed: ") + e.what());
    } catch (...) {
        FatalError("the launcher failed");
    }
}
