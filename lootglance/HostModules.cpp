/*
 * Keeps two tables of host library names and handles. gHostModules is filled at attach, reusing an
 * already-loaded module and otherwise loading it by name. gLoadTimeLibraries is loaded by name
 * during static initialisation, and only its D2Client row is read later, by LoadTimeClientHandle.
 */
#include "lootglance/HostModules.h"

namespace lootglance {

// The row index is the module id in patch records, so D2Client.dll must stay at row 2
// (kD2ClientModule). kEndOfTable, 22, lies one past the last row.
HostModule gHostModules[kHostModuleCount] = {
    {"Binkw32.dll", nullptr},  {"BnClient.dll", nullptr},    {"D2Client.dll", nullptr},   {"D2CMP.dll", nullptr},
    {"D2Common.dll", nullptr}, {"D2DDraw.dll", nullptr},     {"D2Direct3D.dll", nullptr}, {"D2Game.dll", nullptr},
    {"D2Gdi.dll", nullptr},    {"D2Gfx.dll", nullptr},       {"D2Glide.dll", nullptr},    {"D2Lang.dll", nullptr},
    {"D2Launch.dll", nullptr}, {"D2MCPClient.dll", nullptr}, {"D2Multi.dll", nullptr},    {"D2Net.dll", nullptr},
    {"D2Sound.dll", nullptr},  {"D2Win.dll", nullptr},       {"Fog.dll", nullptr},        {"Ijl11.dll", nullptr},
    {"SmackW32.dll", nullptr}, {"Storm.dll", nullptr},
};

// Rows are loaded in this order, and D2Client.dll must stay at row 1 for kLoadTimeD2Client.
HostModule gLoadTimeLibraries[kLoadTimeLibraryCount] = {
    {"Bnclient.dll", nullptr},    {"D2Client.dll", nullptr},   {"D2CMP.dll", nullptr},  {"D2Common.dll", nullptr},
    {"D2DDraw.dll", nullptr},     {"D2Direct3D.dll", nullptr}, {"D2Game.dll", nullptr}, {"D2Gdi.dll", nullptr},
    {"D2Gfx.dll", nullptr},       {"D2Glide.dll", nullptr},    {"D2Lang.dll", nullptr}, {"D2Launch.dll", nullptr},
    {"D2MCPClient.dll", nullptr}, {"D2Multi.dll", nullptr},    {"D2Net.dll", nullptr},  {"D2Sound.dll", nullptr},
    {"D2Win.dll", nullptr},       {"Fog.dll", nullptr},        {"Storm.dll", nullptr},  {"ijl11.dll", nullptr},
    {"binkw32.dll", nullptr},     {"SmackW32.dll", nullptr},
};

int LoadHostModules() {
    for (HostModule& row : gHostModules) {
        row.handle = plat::GetModule(row.fileName);
        // A module that is neither loaded nor loadable keeps a null handle.
        if (!row.handle) row.handle = plat::LoadModule(row.fileName);
    }
    return 1;
}

void LoadLoadTimeLibraries() {
    // Each row is overwritten with the result of a fresh load, so a failed load stores null.
    for (HostModule& row : gLoadTimeLibraries) row.handle = plat::LoadModule(row.fileName);
}

// Returns null when D2Client failed to load or LoadLoadTimeLibraries has not run.
plat::ModuleHandle LoadTimeClientHandle() { return gLoadTimeLibraries[kLoadTimeD2Client].handle; }

}   // namespace lootglance
