// The plug-in's attach and detach sequences.
#pragma once
#include <cstdint>

namespace lootglance {

// Entry reasons, with the values the system's loader passes.
enum : uint32_t { kProcessDetach = 0, kProcessAttach = 1, kThreadAttach = 2, kThreadDetach = 3 };

// The library entry: attach on process attach, detach on process detach,
// nothing otherwise. Returns 1 (TRUE) in every case; nothing escapes it.
int PluginEntry(uint32_t reason) noexcept;

// Enables the debug privilege, loads the host modules, allocates the zero
// area and patches D2Client when its build is recognised. Returns 1.
int AttachPlugin();
// Releases the zero area unless D2Client calls into it.
void DetachPlugin();

// Ends the process on a failing step, through ShowFatalError.
void AcquireDebugPrivilege();
[[noreturn]] void ShowFatalError(const char* text);

// True once the patch table of a recognised build has been applied (in part
// or whole): from then on the stubs and the area must outlive the process.
extern bool gClientPatched;

}   // namespace lootglance
