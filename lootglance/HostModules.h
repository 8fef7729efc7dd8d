// The host libraries the plug-in knows: the ones it loads while its static
// initialisers run, and the module table its patch records are numbered by.
#pragma once
#include <cstdint>

#include "platform/Platform.h"

namespace lootglance {

struct HostModule {
    const char* fileName;
    plat::ModuleHandle handle;   // null when the module is absent
};

// Patch-record module ids: the row of gHostModules (alphabetical).
inline constexpr int32_t kHostModuleCount = 22;
inline constexpr int32_t kD2ClientModule = 2;
inline constexpr int32_t kEndOfTable = 22;   // not a row: ends a patch table

extern HostModule gHostModules[kHostModuleCount];

// Fills gHostModules: the loaded module by name, else loaded by name.
int LoadHostModules();

// The libraries loaded by name at static initialisation, in load order. Only
// D2Client's handle is used afterwards (to recognise its build).
inline constexpr int kLoadTimeLibraryCount = 22;
inline constexpr int kLoadTimeD2Client = 1;
extern HostModule gLoadTimeLibraries[kLoadTimeLibraryCount];
void LoadLoadTimeLibraries();
plat::ModuleHandle LoadTimeClientHandle();

}   // namespace lootglance
