// Module images and exports of the simulated host.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "simhost/SimState.h"

namespace sim::detail {

// Read once from sysconf and cached. Every page rounding in the simulated host uses this one
// value: protection map keys, module image sizes and the recorder page.
size_t PageSize() {
    static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

// Module images are mapped executable and writable: nothing to open.
void OpenRoutineSite(void*, size_t) {}
// On this backend a routine's entry is the target itself, so PlaceRoutine writes a jump straight
// to it.
const void* RoutineEntry(const void* target) { return target; }
RecorderCallGuard::RecorderCallGuard() = default;
RecorderCallGuard::~RecorderCallGuard() = default;

// Takes no lock of its own; Reset calls it while holding S().lock. A Module reference returned
// earlier by AddModule or FindModule points at freed memory afterwards.
void UnmapAllModules() {
    for (auto& record : S().modules) munmap(record->module.base, record->module.size);
    S().modules.clear();
}

}   // namespace sim::detail

namespace sim {
using namespace detail;

Module& AddModule(const std::string& name, size_t size, ModuleState state) {
    std::lock_guard guard(S().lock);
    // Names are compared case-insensitively through FindRecord, so "Game.exe" and "GAME.EXE" count
    // as the same module.
    if (FindRecord(name)) throw std::logic_error("simulated module added twice: " + name);
    // Rounds up to whole pages and treats zero as one byte. With 4096-byte pages, size 5000 gives
    // 2 pages (8192 bytes), and size 0 gives one page.
    const size_t pages = (std::max<size_t>(size, 1) + PageSize() - 1) / PageSize();
    const size_t bytes = pages * PageSize();
    void* image = mmap(nullptr, bytes, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (image == MAP_FAILED) throw std::runtime_error("cannot map simulated module " + name);
    for (size_t page = 0; page < pages; ++page)
        S().pageProtection[reinterpret_cast<uintptr_t>(image) + page * PageSize()] = 0x40;   // execute-read-write
    // The record is heap-owned by S().modules, so the returned reference stays valid as more
    // modules are added, until Reset.
    return AddRecord(name, static_cast<uint8_t*>(image), bytes, state).module;
}

void SetExport(const std::string& module, uint32_t ordinal, const void* address) {
    std::lock_guard guard(S().lock);
    ModuleRecord* record = FindRecord(module);
    if (!record) throw std::logic_error("export for unknown simulated module " + module);
    // A repeated ordinal replaces the earlier address. GetProcByOrdinal finds it only while the
    // module is Present.
    record->ordinals[ordinal] = address;
}

void SetNamedExport(const std::string& module, const std::string& name, const void* address) {
    std::lock_guard guard(S().lock);
    ModuleRecord* record = FindRecord(module);
    if (!record) throw std::logic_error("export for unknown simulated module " + module);
    record->names[name] = address;
}

// The mapping gets no module record and no pageProtection entry. PageProtection therefore reports
// the default 0x04 for it, and Apply never calls mprotect on it. Returns nullptr when mmap fails.
void* AllocateExecutable(size_t bytes) {
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return memory == MAP_FAILED ? nullptr : memory;
}

void FreeExecutable(void* memory, size_t bytes) { munmap(memory, bytes); }

// GetExecutableModule resolves this name through ModuleBase, so it yields a base only once that
// module exists and is Present.
void SetExecutable(const std::string& module) {
    std::lock_guard guard(S().lock);
    S().executable = module;
}

// Modules are unmapped before pageProtection is cleared, so no page entry outlives its image.
void Reset() {
    std::lock_guard guard(S().lock);
    UnmapAllModules();
    State& s = S();
    s.executable.clear();
    s.pageProtection.clear();
    s.protectionLog.clear();
    s.protectionFailures.clear();
    s.corruptWrites.clear();
    s.writeFailures.clear();
    s.cacheFlushes.clear();
    s.fileVersions.clear();
    s.osVersion = {};
    s.messageBoxes.clear();
    s.commandLine = std::vector<std::string>{"Game.exe"};
    s.privilegeScript = {};
    s.privilegeTrace = {};
    s.windows.clear();
    s.windowStorage.clear();
    s.threadStarts.clear();
    s.realThreads = false;
    s.failThreads = false;
    s.sleeps.clear();
    s.sleepHook = nullptr;
    // Fixed start values give every test the same clock after Reset. For example, a Sleep of 250
    // then makes TickCount return 1250.
    s.timeSeconds = 1700000000;
    s.tickMilliseconds = 1000;
    s.journal.clear();
    s.keyStates.fill(0);
    s.asyncKeyStates.fill(0);
    CloseAllFiles();
    s.failFileWrites = 0;
    s.failedWriteKeeps = 0;
    s.failFileReplaces = 0;
    s.failFileFlushes = 0;
    s.failFileReads = 0;
    s.failOpens.clear();
}

const std::vector<std::string>& Journal() { return S().journal; }

// Takes the state lock itself; GetModule calls it without holding that lock.
void Note(const std::string& line) {
    std::lock_guard guard(S().lock);
    S().journal.push_back(line);
}

void ClearJournal() {
    std::lock_guard guard(S().lock);
    S().journal.clear();
}

}   // namespace sim
