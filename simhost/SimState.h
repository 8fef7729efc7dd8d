// Internal state of the simulated host, shared by its source files.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "simhost/SimHost.h"

namespace sim::detail {

struct ModuleRecord {
    Module module;
    std::map<uint32_t, const void*> ordinals;
    std::map<std::string, const void*> names;
};

struct FailRule {
    uintptr_t begin, end;
    int remaining;
};

// Virtual keys and the mouse codes above them that the key states cover.
inline constexpr int kKeyStateCount = 0x200;

struct State {
    std::recursive_mutex lock;   // threads started for real may call the seam too
    std::vector<std::unique_ptr<ModuleRecord>> modules;
    std::string executable;
    std::map<uintptr_t, uint32_t> pageProtection;   // page address -> protection
    std::vector<ProtectionChange> protectionLog;
    std::vector<FailRule> protectionFailures;
    std::vector<FailRule> corruptWrites;
    std::vector<FailRule> writeFailures;
    std::vector<CacheFlush> cacheFlushes;
    struct VersionEntry {
        bool hasResource;
        plat::FixedFileInfo info;
    };
    std::map<std::string, VersionEntry> fileVersions;   // key: lower-case path
    OsVersion osVersion;
    std::vector<MessageBoxCall> messageBoxes;
    std::optional<std::vector<std::string>> commandLine = std::vector<std::string>{"Game.exe"};
    PrivilegeScript privilegeScript;
    PrivilegeTrace privilegeTrace;
    std::map<uintptr_t, uintptr_t> windows;   // fake window -> procedure
    std::vector<std::unique_ptr<uint32_t>> windowStorage;
    std::vector<ThreadStart> threadStarts;
    bool realThreads = false;
    bool failThreads = false;
    std::vector<uint32_t> sleeps;
    std::function<void(uint32_t)> sleepHook;
    int64_t timeSeconds = 1700000000;
    uint64_t tickMilliseconds = 1000;
    std::vector<std::string> journal;
    std::array<int16_t, kKeyStateCount> keyStates{};        // GetKeyState
    std::array<int16_t, kKeyStateCount> asyncKeyStates{};   // GetAsyncKeyState
    std::map<uintptr_t, int> openFiles;                     // handle -> descriptor
    uintptr_t nextFileHandle = 0x4000;
    int failFileWrites = 0;
    uint32_t failedWriteKeeps = 0;   // bytes a failing write still writes
    int failFileReplaces = 0;
    int failFileFlushes = 0;
    int failFileReads = 0;
    std::map<std::string, int> failOpens;   // local path -> opens that fail as shared away
};

State& S();
std::string Lower(const std::string& text);
ModuleRecord* FindRecord(const std::string& name);
ModuleRecord* FindRecordByBase(const void* base);
// A new module record, kept with the others (the lock held).
ModuleRecord& AddRecord(const std::string& name, uint8_t* base, size_t size, ModuleState state);
void UnmapAllModules();
size_t PageSize();
void CloseAllFiles();   // with the lock held

// What each backend (Linux here, Windows in simhost/windows/) gives the shared
// routine and recorder code (SimRoutines.cpp):
// a routine's site made writable and executable before its jmp is written;
void OpenRoutineSite(void* site, size_t size);
// what a placed routine's jmp leads to for `target` (the target itself, or an
// entry that serialises the host's calls on the way to it);
const void* RoutineEntry(const void* target);
// held while a recorder's call runs (nothing under Linux, whose world runs on
// the test's threads; the process-wide lock of host calls under Windows).
class RecorderCallGuard {
public:
    RecorderCallGuard();
    ~RecorderCallGuard();
    RecorderCallGuard(const RecorderCallGuard&) = delete;
    RecorderCallGuard& operator=(const RecorderCallGuard&) = delete;
};

// The process is about to end (the seam's exit or termination): while a test
// runs and no death test expects it, the test fails and stops here.
void ReportProcessEnd(const char* how, int exitCode);

}   // namespace sim::detail
