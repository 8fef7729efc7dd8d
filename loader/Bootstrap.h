// The loader's work: hook Game.exe's start-up, load Morvane.dll once the game's
// data files have loaded, and redirect one call in Fog's path handling.
#pragma once
#include <cstdint>

// The targets the two Game.exe calls reached before they were patched
// (read by the hook routines in HookRoutines.cpp, hence C names).
extern "C" uintptr_t gPreviousStartupTarget;
extern "C" uintptr_t gPreviousDataLoadTarget;

// Reached through the patched calls; i386 code that keeps the host's registers.
extern "C" uint32_t StartupCallHook();
extern "C" uint32_t GameDataLoadHook();

// Called by the hook routines above (C names, cdecl); never throw.
extern "C" void LoaderRunStartupPatches();
extern "C" uint32_t LoaderFinishDataLoad(uint32_t result);

namespace loader {

inline constexpr uint32_t kProcessAttach = 1;

inline constexpr const char* kDataLoadFailedCaption = "Error: Failed to load game data files";
inline constexpr const char* kDataLoadFailedText =
    "Failed to load game data files.\nPlease reinstall Morvane into a valid Diablo 2 LoD directory.";
inline constexpr const char* kModLoadFailedCaption = "Error: Failed to load Morvane.dll";
inline constexpr const char* kModLoadFailedText =
    "Failed to load Morvane.dll. Please check your Anti-Virus logs and restore the file.";

// The library entry's work for one reason code; always 1 (TRUE).
int OnLibraryEntry(uint32_t reason) noexcept;

// Process attach: hooks the start-up call, after checking that the executable
// is the build the loader's sites belong to. False when nothing was patched.
bool HookStartup();

// The start-up hook's work before it hands over: hook the data load, fill the
// start-up run with no-operations, redirect Fog's call when Fog matches.
void RunStartupPatches();

// The data-load hook's work after the game's own load returned `result`.
uint32_t FinishDataLoad(uint32_t result);

}   // namespace loader
