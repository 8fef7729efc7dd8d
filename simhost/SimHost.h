// The simulated host: a stand-in for Windows and the game's modules, for tests.
// Modules are page-aligned memory images at real addresses with exports by
// ordinal; host routines are recorders or C++ fakes reached by a jmp written
// into an image; memory protection is emulated over mprotect. It also backs
// the platform seam (platform/Platform.h) in test builds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// ---- modules --------------------------------------------------------------
enum class ModuleState { Absent, Present, Loadable };

struct Module {
    std::string name;          // as registered; lookups ignore letter case
    uint8_t* base = nullptr;   // page-aligned image
    size_t size = 0;
    ModuleState state = ModuleState::Present;
    int loadCalls = 0;   // LoadModule calls that reached this module
};

// Registers a module image of `size` bytes (rounded up to pages), zero-filled,
// readable and writable. A Loadable module appears on the first LoadModule.
Module& AddModule(const std::string& name, size_t size, ModuleState state = ModuleState::Present);
Module* FindModule(const std::string& name);    // any state; null when never added
uint8_t* ModuleBase(const std::string& name);   // null when absent or unknown
void SetExport(const std::string& module, uint32_t ordinal, const void* address);
void SetNamedExport(const std::string& module, const std::string& name, const void* address);
void SetExecutable(const std::string& module);   // what GetExecutableModule returns

// Forgets every module, recorder, fake and record; images are unmapped.
void Reset();

// ---- the test program's reporter --------------------------------------------
// A check the simulated host makes for the running test (a call list read
// while empty, the process ended while a test runs) fails that test through
// the reporter the test program sets (tests/main/SimTestReporter.cpp). The
// test then stops: FailTheRunningTest throws TestStopped, which the test
// framework takes as the end of the test body. A death test's child expects
// its end (`endExpected`): there the process ends as asked. Without a
// reporter (the fuzz targets, the Wine scenario) the failure is printed and
// the process aborts.
struct TestReporter {
    void (*fail)(const std::string& what) = nullptr;
    bool (*endExpected)() = nullptr;
};
void SetTestReporter(const TestReporter& reporter);
struct TestStopped {
    std::string why;
};
[[noreturn]] void FailTheRunningTest(const std::string& what);

// Memory for code a test writes (caller code, stubs): `bytes` (whole
// pages), zero-filled, readable, writable and executable; null when none can
// be had. FreeExecutable takes the same size back.
void* AllocateExecutable(size_t bytes);
void FreeExecutable(void* memory, size_t bytes);

// ---- memory protection ------------------------------------------------------
struct ProtectionChange {
    uintptr_t address;
    size_t size;
    uint32_t newProtection;
    uint32_t oldProtection;   // what the call reported as previous
    bool succeeded;
};
const std::vector<ProtectionChange>& ProtectionLog();
// The emulated protection of the page holding `address` (Windows constant).
uint32_t PageProtection(const void* address);
// Sets the emulated (and real) protection of pages without logging it.
void SetPageProtection(const void* address, size_t size, uint32_t protection);
// The next `count` protection changes that touch [address, address+size) fail.
void FailProtectionChange(const void* address, size_t size = 1, int count = 1);
// Code writes (plat::WriteCode) refuse pages that are not writable rather
// than fault (the helper opens them first). The next
// `count` writes that touch `address` land altered there, so they do not read back.
void CorruptWritesAt(const void* address, int count = 1);
// The next `count` writes touching `address` stop there: the bytes before it
// are written and the write reports failure (a write that fails part-way).
void FailWritesAt(const void* address, int count = 1);
// Instruction-cache flushes, in order.
struct CacheFlush {
    uintptr_t address;
    size_t size;
};
const std::vector<CacheFlush>& InstructionCacheFlushes();

// ---- host routines ------------------------------------------------------------
// Writes `jmp rel32` at `site` to `target` (5 bytes).
void PlaceJump(void* site, const void* target);
// Places a jmp at module base + offset; returns the site.
void* PlaceRoutine(const std::string& module, uint32_t offset, const void* target);

struct Regs {
    uint32_t eax = 0, ecx = 0, edx = 0, ebx = 0, esi = 0, edi = 0, ebp = 0;
};

// An asm routine that records every call: registers, flags, stack words;
// returns `result` in eax and removes `popBytes` of arguments (ret n).
struct RecordedCall {
    Regs regs;
    uint32_t eflags = 0;
    uint32_t esp = 0;   // esp on entry (points at the return address)
    uint32_t returnAddress = 0;
    std::vector<uint32_t> stack;   // the stack words after the return address
};
class Recorder {
public:
    // Callback run on every call after the capture; its result replaces `result`.
    using Handler = std::function<uint32_t(const RecordedCall&)>;
    Recorder(uint32_t result = 0, uint32_t popBytes = 0, int stackWords = 8);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    void* entry() const;   // the address host code calls
    const std::vector<RecordedCall>& calls() const { return calls_; }
    // The last call; with none recorded the running test fails and stops
    // (FailTheRunningTest) instead of reading past an empty list.
    const RecordedCall& last() const;
    void setResult(uint32_t result);
    void setPopBytes(uint32_t popBytes);
    void setHandler(Handler handler) { handler_ = std::move(handler); }
    void clear() { calls_.clear(); }

    // used by the asm side
    struct Raw;
    void onCall(Raw* raw);

private:
    Raw* raw_;
    int stackWords_;
    Handler handler_;
    std::vector<RecordedCall> calls_;
};

// ---- host code on the stack ------------------------------------------------------
// Every recorder call (and so every stand-in of a host routine) runs as host
// code: while one runs on a thread, HostCodeDepth() is above 0 there. The
// test program's allocation counter charges own code only, so what a
// stand-in allocates (its record of the call, the world's own state) is the
// host's. A stand-in that calls back into own code (a callback handed to the
// host) does so inside an OwnCodeScope, whose allocations count again.
int HostCodeDepth();
class HostCodeScope {
public:
    HostCodeScope();
    ~HostCodeScope();
    HostCodeScope(const HostCodeScope&) = delete;
    HostCodeScope& operator=(const HostCodeScope&) = delete;
};
class OwnCodeScope {
public:
    OwnCodeScope();
    ~OwnCodeScope();
    OwnCodeScope(const OwnCodeScope&) = delete;
    OwnCodeScope& operator=(const OwnCodeScope&) = delete;

private:
    int saved_;
};

// ---- register-state harness --------------------------------------------------
struct CallOutcome {
    Regs regs;   // every general register after the call
    uint32_t eflags = 0;
    int32_t bytesRemoved = 0;   // stack bytes the callee removed (ret n)
};
// Calls `code` with the given registers (ebp included), flags and stack words
// (first word nearest the return address). `entryEspMod16` is esp % 16 as the
// callee sees it on entry: 12 is the i386 ABI's normal, 4 what the host gives.
CallOutcome CallWithRegisters(const void* code, const Regs& in, const std::vector<uint32_t>& stack,
                              uint32_t entryEspMod16 = 12, uint32_t eflags = 0x202);

// ---- journal ----------------------------------------------------------------
// Every seam call that has an effect appends one line, in call order
// ("LoadModule D2Client.dll", "StartThread", "Sleep 50", ...); tests and
// recorder handlers may add their own lines with Note.
const std::vector<std::string>& Journal();
void Note(const std::string& line);
// Empties the journal and nothing else (a program that runs the same steps
// over and over, a fuzz target, keeps it from growing).
void ClearJournal();

// ---- fakes for the rest of the operating system ----------------------------------
void SetFileVersion(const std::string& path, uint16_t major, uint16_t minor, uint16_t build, uint16_t revision,
                    uint32_t signature = 0xFEEF04BD);
void RemoveFileVersion(const std::string& path);   // file exists without a version resource

// What GetVersionExA answers (Windows 10's by default, as Windows reports it
// to a program without a compatibility manifest: 6.2 build 9200); a result of
// 0 is a failure that writes nothing.
struct OsVersion {
    int32_t result = 1;
    uint32_t major = 6, minor = 2, build = 9200, platformId = 2;
    std::string servicePack;
};
void SetOsVersion(const OsVersion& version);

struct MessageBoxCall {
    std::string text, caption;
    uint32_t style;
};
const std::vector<MessageBoxCall>& MessageBoxes();

// nullopt makes the split fail (CommandLineToArgvW returning null).
void SetCommandLine(std::optional<std::vector<std::string>> arguments);

// Privilege steps: which of the three calls fail.
struct PrivilegeScript {
    bool openFails = false, lookupFails = false, adjustFails = false;
};
void SetPrivilegeScript(PrivilegeScript script);
struct PrivilegeTrace {
    bool opened = false, closed = false;
    std::string privilege;
    bool enabled = false;
};
const PrivilegeTrace& Privileges();

// Windows: a fake window with a procedure slot.
void* CreateFakeWindow(uintptr_t procedure);
// The window's current procedure, read without a journal line (0 for an unknown window).
uintptr_t WindowProcedureOf(void* window);

// Threads: by default StartDetachedThread records the start and does not run it;
// RunThreadsForReal(true) runs them on real detached threads.
struct ThreadStart {
    void (*body)(void*);
    void* argument;
};
const std::vector<ThreadStart>& ThreadStarts();
void RunThreadsForReal(bool real);
void FailThreadStarts(bool fail);

// Sleep and time: sleeps are recorded; the hook (if any) runs on each sleep.
const std::vector<uint32_t>& Sleeps();
void SetSleepHook(std::function<void(uint32_t milliseconds)> hook);
void SetTime(int64_t seconds, uint64_t tickMilliseconds);

// ---- keyboard and files --------------------------------------------------------
// What GetKeyState and GetAsyncKeyState answer for a key (0, up, until set;
// kKeyDown or any other value with the high bit reads as held). Keys outside
// 0..0x1FF always read 0.
inline constexpr int16_t kKeyDown = static_cast<int16_t>(0x8000);
void SetKeyState(int virtualKey, int16_t state);
void SetAsyncKeyState(int virtualKey, int16_t state);

// Windows' CreateFileA values, for stand-ins of host routines that open files.
inline constexpr uint32_t kGenericRead = 0x80000000u, kGenericWrite = 0x40000000u;
inline constexpr uint32_t kCreateNew = 1, kCreateAlways = 2, kOpenExisting = 3, kOpenAlways = 4, kTruncateExisting = 5;
// A Windows path as a local one: a backslash separates folders as a slash does.
// The seam's file steps and OpenFile take paths this way.
std::string LocalPath(std::string windowsPath);
// Opens a real file as CreateFileA would; the handle works with the seam's
// file steps. plat::InvalidFile() (all bits set) when it cannot be opened.
void* OpenFile(const std::string& path, uint32_t access, uint32_t creation);
// Handles opened and not yet closed.
size_t OpenFileCount();
// The next `count` writes report failure and write nothing; the next `count`
// replaces fail and leave both files alone.
void FailFileWrites(int count);
void FailFileReplaces(int count);

// ---- areas and module pins ----------------------------------------
// Areas allocated through the seam and not yet released; FailAreaAllocations makes them fail.
size_t LiveAreaCount();
void FailAreaAllocations(bool fail);
// Addresses whose modules were pinned through the seam; FailModulePins makes pins fail.
const std::vector<const void*>& ModulePins();
void FailModulePins(bool fail);

}   // namespace sim
