// The platform seam over the simulated host (test builds only).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/Platform.h"
#include "simhost/SimState.h"

namespace plat {
using namespace sim::detail;

// Holds no lock itself, because both Note and ModuleBase take S().lock. A module that is not
// Present yields nullptr here, even though LoadModule can still find it.
ModuleHandle GetModule(const char* name) {
    if (!name) return nullptr;
    sim::Note(std::string("GetModule ") + name);
    return sim::ModuleBase(name);
}

// Counts every call on a known module, whatever its state. A Loadable module becomes Present on
// its first load and stays so; every other non-Present state keeps returning nullptr. An unknown
// name is journaled but not counted.
ModuleHandle LoadModule(const char* name) {
    if (!name) return nullptr;
    std::lock_guard guard(S().lock);
    S().journal.push_back(std::string("LoadModule ") + name);
    ModuleRecord* record = FindRecord(name);
    if (!record) return nullptr;
    ++record->module.loadCalls;
    if (record->module.state == sim::ModuleState::Loadable) record->module.state = sim::ModuleState::Present;
    return record->module.state == sim::ModuleState::Present ? record->module.base : nullptr;
}

void* GetProcByOrdinal(ModuleHandle module, uint32_t ordinal) {
    std::lock_guard guard(S().lock);
    // Only the exact image start handed out by GetModule or LoadModule matches; an address inside
    // an image finds nothing.
    ModuleRecord* record = FindRecordByBase(module);
    if (!record || record->module.state != sim::ModuleState::Present) return nullptr;
    auto it = record->ordinals.find(ordinal);
    return it == record->ordinals.end() ? nullptr : const_cast<void*>(it->second);
}

void* GetProcByName(ModuleHandle module, const char* name) {
    if (!name) return nullptr;
    std::lock_guard guard(S().lock);
    ModuleRecord* record = FindRecordByBase(module);
    if (!record || record->module.state != sim::ModuleState::Present) return nullptr;
    auto it = record->names.find(name);
    return it == record->names.end() ? nullptr : const_cast<void*>(it->second);
}

ModuleHandle GetExecutableModule() {
    std::lock_guard guard(S().lock);
    // An executable name that is unknown or not Present yields nullptr, the same as when none was
    // set.
    return S().executable.empty() ? nullptr : sim::ModuleBase(S().executable);
}

bool QueryFixedFileInfo(const char* path, FixedFileInfo* out) {
    if (!path || !out) return false;
    std::lock_guard guard(S().lock);
    // Paths are lowered here just as SetFileVersion and RemoveFileVersion lower them, so case
    // never matters. A removed file stores hasResource false and fails the same way as a file
    // never set.
    auto it = S().fileVersions.find(Lower(path));
    if (it == S().fileVersions.end() || !it->second.hasResource) return false;
    *out = it->second.info;
    return true;
}

// Fills a caller buffer at fixed offsets. Four 32-bit words start at byte 4: major, minor, build,
// platform id. A 128-byte string field at byte 20 is zeroed and then receives at most 127 service
// pack bytes, so it always ends in a zero byte. Bytes 0 to 3 keep whatever the caller put there.
int32_t GetVersionExA(void* info) {
    std::lock_guard guard(S().lock);
    const sim::OsVersion& v = S().osVersion;
    S().journal.push_back("GetVersionExA");
    // A result of 0, or a null buffer, returns at once and leaves the buffer untouched.
    if (v.result == 0 || info == nullptr) return v.result;
    auto* bytes = static_cast<uint8_t*>(info);
    const uint32_t words[] = {v.major, v.minor, v.build, v.platformId};
    std::memcpy(bytes + 4, words, sizeof words);
    std::memset(bytes + 20, 0, 128);
    std::memcpy(bytes + 20, v.servicePack.data(), std::min<size_t>(v.servicePack.size(), 127));
    return v.result;
}

// Never waits for input. Every box is recorded, with a null text or caption stored as empty, and
// answered at once.
int ShowMessageBox(const char* text, const char* caption, uint32_t style) {
    std::lock_guard guard(S().lock);
    S().messageBoxes.push_back({text ? text : "", caption ? caption : "", style});
    S().journal.push_back(std::string("MessageBox ") + (caption ? caption : ""));
    // Also on stderr, so death tests can match a box shown just before an exit.
    std::fprintf(stderr, "[message box] caption=\"%s\" style=0x%x text=\"%s\"\n", caption ? caption : "", style,
                 text ? text : "");
    return 1;   // IDOK
}

#if defined(MRVN_COVERAGE)
extern "C" void __gcov_dump();
#endif
// _exit skips atexit handlers, static destructors and stdio flushing. This is the difference from
// ExitCurrentProcess, which uses std::exit.
void TerminateCurrentProcess(int exitCode) {
    sim::detail::ReportProcessEnd("TerminateCurrentProcess", exitCode);
#if defined(MRVN_COVERAGE)
    // The coverage build: what ran before this end (a death test's child)
    // counts; _exit skips the counters' own writing at exit.
    __gcov_dump();
#endif
    _exit(exitCode);
}
void ExitCurrentProcess(int exitCode) {
    sim::detail::ReportProcessEnd("ExitCurrentProcess", exitCode);
    std::exit(exitCode);
}

// Returns whatever SetCommandLine stored, nullopt included; after Reset this is the single
// argument "Game.exe".
std::optional<std::vector<std::string>> CommandLineArguments() {
    std::lock_guard guard(S().lock);
    S().journal.push_back("CommandLineArguments");
    return S().commandLine;
}

// Each privilege step checks its flag in the script set by SetPrivilegeScript and marks its
// progress in privilegeTrace, which Privileges() exposes. The token handed out points at that
// trace, so every opened token is the same object.
bool OpenProcessTokenAllAccess(TokenHandle* token) {
    std::lock_guard guard(S().lock);
    S().journal.push_back("OpenProcessToken");
    if (S().privilegeScript.openFails) return false;
    S().privilegeTrace.opened = true;
    *token = &S().privilegeTrace;
    return true;
}

bool LookupPrivilege(const char* privilegeName, uint64_t* luid) {
    std::lock_guard guard(S().lock);
    S().journal.push_back(std::string("LookupPrivilege ") + (privilegeName ? privilegeName : ""));
    if (S().privilegeScript.lookupFails) return false;
    S().privilegeTrace.privilege = privilegeName ? privilegeName : "";
    *luid = 20;   // the value Windows gives SeDebugPrivilege
    return true;
}

// The token and LUID arguments are ignored; only adjustFails decides the outcome.
bool EnablePrivilege(TokenHandle, uint64_t) {
    std::lock_guard guard(S().lock);
    S().journal.push_back("EnablePrivilege");
    if (S().privilegeScript.adjustFails) return false;
    S().privilegeTrace.enabled = true;
    return true;
}

// Marks the trace closed even when no token was ever opened.
void CloseToken(TokenHandle) {
    std::lock_guard guard(S().lock);
    S().privilegeTrace.closed = true;
    S().journal.push_back("CloseToken");
}

// The only handles known here are those made by CreateFakeWindow; any other handle gives 0.
uintptr_t GetWindowProcedure(WindowHandle window) {
    std::lock_guard guard(S().lock);
    S().journal.push_back("GetWindowProcedure");
    auto it = S().windows.find(reinterpret_cast<uintptr_t>(window));
    return it == S().windows.end() ? 0 : it->second;
}

// Journals before checking the handle, so an unknown window is still recorded. In that case it
// returns 0 and stores nothing.
uintptr_t SetWindowProcedure(WindowHandle window, uintptr_t procedure) {
    std::lock_guard guard(S().lock);
    auto it = S().windows.find(reinterpret_cast<uintptr_t>(window));
    S().journal.push_back("SetWindowProcedure");
    if (it == S().windows.end()) return 0;
    const uintptr_t previous = it->second;
    it->second = procedure;
    return previous;
}

// The procedure runs synchronously on the calling thread with the stdcall convention, so the
// callee pops its own arguments. A zero procedure returns 0 without any call.
intptr_t CallWindowProcedure(uintptr_t procedure, WindowHandle window, uint32_t message, uintptr_t wParam,
                             intptr_t lParam) {
    if (!procedure) return 0;
    using Procedure = intptr_t __attribute__((stdcall)) (*)(WindowHandle, uint32_t, uintptr_t, intptr_t);
    return reinterpret_cast<Procedure>(procedure)(window, message, wParam, lParam);
}

// Always journals the start. With failThreads set it returns false without recording the start.
// Otherwise the start is recorded, and the body runs only if realThreads is set. That thread
// launches after the lock is released, so the body's own host calls need not wait for this
// function.
bool StartDetachedThread(ThreadBody body, void* argument) {
    bool real;
    {
        std::lock_guard guard(S().lock);
        S().journal.push_back("StartThread");
        if (S().failThreads) return false;
        S().threadStarts.push_back({body, argument});
        real = S().realThreads;
    }
    if (real) std::thread(body, argument).detach();
    return true;
}

// Never blocks. It records the request and moves the tick count forward by it, for example 1000 to
// 1250 after a Sleep of 250. The hook is copied under the lock but called after release, so it can
// call back into host functions that take the same lock.
void SleepMilliseconds(uint32_t milliseconds) {
    std::function<void(uint32_t)> hook;
    {
        std::lock_guard guard(S().lock);
        S().sleeps.push_back(milliseconds);
        S().journal.push_back("Sleep " + std::to_string(milliseconds));
        S().tickMilliseconds += milliseconds;
        hook = S().sleepHook;
    }
    if (hook) hook(milliseconds);
}

// Truncating to 32 bits makes this count wrap after 2^32-1 milliseconds, as the Windows tick
// counter does; TickCount64 keeps the full value.
uint32_t TickCount() {
    std::lock_guard guard(S().lock);
    return static_cast<uint32_t>(S().tickMilliseconds);
}

uint64_t TickCount64() {
    std::lock_guard guard(S().lock);
    return S().tickMilliseconds;
}

int64_t CurrentTime() {
    std::lock_guard guard(S().lock);
    return S().timeSeconds;
}

}   // namespace plat

namespace sim {
using namespace detail;

void SetFileVersion(const std::string& path, uint16_t major, uint16_t minor, uint16_t build, uint16_t revision,
                    uint32_t signature) {
    std::lock_guard guard(S().lock);
    S().fileVersions[Lower(path)] = {true,
                                     {signature, uint32_t(major) << 16 | minor, uint32_t(build) << 16 | revision}};
}

void SetOsVersion(const OsVersion& version) {
    std::lock_guard guard(S().lock);
    S().osVersion = version;
}

void RemoveFileVersion(const std::string& path) {
    std::lock_guard guard(S().lock);
    S().fileVersions[Lower(path)] = {false, {}};
}

const std::vector<MessageBoxCall>& MessageBoxes() { return S().messageBoxes; }

void SetCommandLine(std::optional<std::vector<std::string>> arguments) {
    std::lock_guard guard(S().lock);
    S().commandLine = std::move(arguments);
}

void SetPrivilegeScript(PrivilegeScript script) {
    std::lock_guard guard(S().lock);
    S().privilegeScript = script;
}

const PrivilegeTrace& Privileges() { return S().privilegeTrace; }

// The handle is the address of a fresh heap uint32_t held in windowStorage. Every handle is
// therefore non-null and distinct from all others until Reset frees the storage.
void* CreateFakeWindow(uintptr_t procedure) {
    std::lock_guard guard(S().lock);
    S().windowStorage.push_back(std::make_unique<uint32_t>(0));
    auto handle = reinterpret_cast<uintptr_t>(S().windowStorage.back().get());
    S().windows[handle] = procedure;
    return reinterpret_cast<void*>(handle);
}

// Unlike GetWindowProcedure this adds no journal line, so a test can inspect a window without
// changing the journal.
uintptr_t WindowProcedureOf(void* window) {
    std::lock_guard guard(S().lock);
    auto it = S().windows.find(reinterpret_cast<uintptr_t>(window));
    return it == S().windows.end() ? 0 : it->second;
}

const std::vector<ThreadStart>& ThreadStarts() { return S().threadStarts; }
void RunThreadsForReal(bool real) {
    std::lock_guard guard(S().lock);
    S().realThreads = real;
}
void FailThreadStarts(bool fail) {
    std::lock_guard guard(S().lock);
    S().failThreads = fail;
}
const std::vector<uint32_t>& Sleeps() { return S().sleeps; }
void SetSleepHook(std::function<void(uint32_t)> hook) {
    std::lock_guard guard(S().lock);
    S().sleepHook = std::move(hook);
}
// The two clocks are independent afterwards: SleepMilliseconds moves only the tick count, never
// timeSeconds.
void SetTime(int64_t seconds, uint64_t tickMilliseconds) {
    std::lock_guard guard(S().lock);
    S().timeSeconds = seconds;
    S().tickMilliseconds = tickMilliseconds;
}

}   // namespace sim
