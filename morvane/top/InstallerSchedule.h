// The schedule of the function-table installers that the start-up runs, in
// order. Each installer writes own functions or data into a host table and
// returns 1. A slot whose installer is not built yet stays empty and is skipped.
#pragma once
#include <array>

namespace mrvn {

using Installer = int (*)();

struct InstallerSlot {
    const char* name;
    Installer install;
};

extern std::array<InstallerSlot, 16> gInstallerSchedule;

// Runs every filled slot in order; results are not tested.
void RunInstallers();

}   // namespace mrvn
