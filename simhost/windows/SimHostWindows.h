// What only the Windows backend of the simulated host has. There the world
// runs inside a Windows program next to the real Morvane.dll, whose own
// threads (the tick, the window hook) call the host's routines while the
// program's main thread drives the game: every entry into a placed routine
// or a routine export, and every recorder call, takes one process-wide
// recursive lock, and the main thread holds it while it drives a step or
// reads the world. The DLL's threads so touch the world only while the main
// thread waits.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sim {

// Holds the world's lock on this thread for the scope.
class WorldLock {
public:
    WorldLock();
    ~WorldLock();
    WorldLock(const WorldLock&) = delete;
    WorldLock& operator=(const WorldLock&) = delete;
};

// Called by a thread that holds the world's lock once: polls `done` under the
// lock, letting other threads take it between polls, until it answers true
// (true) or `timeoutMilliseconds` have passed (false).
bool WaitWithWorldUnlocked(const std::function<bool()>& done, uint32_t timeoutMilliseconds);

// Loads every stand-in host module of `names` from the program's folder, so
// that AddModule finds them (a missing one throws).
void LoadStandInModules(const std::vector<std::string>& names);

// A module of the program's folder loaded as the game loads a DLL (its entry
// point runs); a null base when it could not be loaded.
struct LoadedModule {
    uint8_t* base = nullptr;
    size_t size = 0;   // its image
    bool Holds(uintptr_t address) const {
        return address >= reinterpret_cast<uintptr_t>(base) && address - reinterpret_cast<uintptr_t>(base) < size;
    }
};
LoadedModule LoadProgramModule(const std::string& file);

// Ends the program at once with `exitCode`: no exit handlers, no module's
// detach, while the loaded DLL's threads may still be running.
[[noreturn]] void EndProgram(int exitCode);

}   // namespace sim
