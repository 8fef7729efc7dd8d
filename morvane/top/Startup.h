// Morvane's start-up sequence, run once on process attach, and the two
// background threads it starts.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mrvn {

// The client tick, called every 40 ms on the tick thread: ClientTick
// (client/ClientTick.h); null runs no tick.
extern void (*gClientTick)(uint32_t counter);

int AttachToGame();
int EnableDebugPrivilege();
// Mounts the mod's three archives through the host's archive loader.
void MountModArchives();

// True when an argument after the program name is exactly "-compile".
bool HasCompileSwitch(const std::optional<std::vector<std::string>>& arguments);
// With "-compile": compile the game data through the host, then exit(0).
void HandleCompileSwitch();
// Forces the host's "Render" video setting to 0 through the host's own registry routines.
void ResetRenderSetting();

// Thread bodies.
void InstallWindowProcWhenReady(void* unused);
void RunClientTickLoop(void* unused);
// One turn of the tick thread: tick, sleep 40 ms; returns the next counter.
uint32_t RunClientTickOnce(uint32_t counter);

}   // namespace mrvn
