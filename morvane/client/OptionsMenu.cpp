#include "morvane/client/OptionsMenu.h"

#include <spdlog/spdlog.h>

// The menu's pages are not built yet: until they are, opening one only
// leaves a line below the game log's level, and nothing in the game changes.
void MRVN_STDCALL OpenOptionsMenuPage(uint32_t closePanels, uint32_t page) noexcept {
    try {
        if (auto* logger = spdlog::default_logger_raw())
            logger->info("options menu page {} asked (close panels {}): the pages are not built yet", page,
                         closePanels);
    } catch (...) {
    }
}
