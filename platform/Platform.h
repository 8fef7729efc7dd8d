// The one seam between the game-side code and the operating system.
// Windows builds implement it over the Win32 API (platform/windows); the tests
// implement it over the simulated host (simhost/). Nothing above this header
// knows which side it runs on.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plat {

using ModuleHandle = void*;
using WindowHandle = void*;
using TokenHandle = void*;

// Page protections, with the values Windows gives them.
enum : uint32_t {
    kPageNoAccess = 0x01,
    kPageReadOnly = 0x02,
    kPageReadWrite = 0x04,
    kPageExecute = 0x10,
    kPageExecuteRead = 0x20,
    kPageExecuteReadWrite = 0x40,
};

// Message box styles and results, with the Windows values.
enum : uint32_t {
    kMbOk = 0x0,
    kMbIconError = 0x10,
};

// Modules. Names are ASCII file names; lookups ignore letter case.
ModuleHandle GetModule(const char* name);    // already loaded, else null
ModuleHandle LoadModule(const char* name);   // load (or find) by name, else null
void* GetProcByOrdinal(ModuleHandle module, uint32_t ordinal);
void* GetProcByName(ModuleHandle module, const char* name);
ModuleHandle GetExecutableModule();   // the process's executable

// Memory. ChangeProtection returns false when the change fails; old may be null.
bool ChangeProtection(void* address, size_t size, uint32_t newProtection, uint32_t* oldProtection);

// The one way game-side code writes into loaded code and the host's tables:
// open the protection of the bytes (execute-read-write, keeping the old one),
// keep what was there, write, read the bytes back, put the old protection
// back, flush the instruction cache. A write that does not complete or does
// not read back puts the kept bytes back, so a failed write never leaves the
// range half written. Each caller decides which outcomes stop what it does.
enum class CodeWrite : uint8_t {
    kWritten,       // every step succeeded
    kNotRestored,   // written and read back; the old protection could not be put back
    kNotOpened,     // the protection could not be opened: nothing was written
    kTooLong,       // more than kMaxCodeWrite bytes: nothing was written
    kWriteFailed,   // the write did not complete: the old bytes are back
    kDiffers,       // the bytes did not read back as written: the old bytes are back
    kDamaged,       // failed or differing, and the old bytes could not be put back
};
inline constexpr size_t kMaxCodeWrite = 4096;
CodeWrite WriteCode(void* destination, const void* source, size_t size);
// True when the bytes are in place (kWritten, kNotRestored).
inline bool BytesWritten(CodeWrite result) {
    return result == CodeWrite::kWritten || result == CodeWrite::kNotRestored;
}
// A short text for log lines ("protection change failed", ...).
const char* Describe(CodeWrite result);

// A series of code writes that opens each page once: a start-up patch walk
// writes hundreds of records into fewer pages. The first write into a page
// opens that page (execute-read-write) together with the pages after it that
// share its region's attributes, up to kOpenAhead bytes, in one change, and
// keeps their old protection. Close()
// puts everything opened back, one change per run of adjacent pages with the
// same old protection. Write keeps, checks and puts back bytes as WriteCode
// does; it returns kNotOpened when a page of the bytes could not be opened
// (nothing is written then) and never kNotRestored: Close() tells that.
class CodeWriteRun {
public:
    CodeWriteRun() = default;
    CodeWriteRun(const CodeWriteRun&) = delete;
    CodeWriteRun& operator=(const CodeWriteRun&) = delete;
    ~CodeWriteRun() { Close(); }

    CodeWrite Write(void* destination, const void* source, size_t size);
    // False when a page opened since the last Close() kept execute-read-write
    // because its old protection could not be put back.
    bool Close();

    static constexpr uintptr_t kPageSize = 4096;
    static constexpr size_t kOpenAhead = 32 * kPageSize;

private:
    struct OpenPages {
        uintptr_t begin, end;
        uint32_t oldProtection;
    };
    bool Opens(uintptr_t page);
    static constexpr size_t kMaxOpenRuns = 256;   // when full, Close() runs and the series goes on
    OpenPages runs_[kMaxOpenRuns];
    size_t count_ = 0;
    bool restoreFailed_ = false;
};

// The fixed file-version block of a file's version resource.
struct FixedFileInfo {
    uint32_t signature;       // 0xFEEF04BD in a valid block
    uint32_t fileVersionMS;   // major << 16 | minor
    uint32_t fileVersionLS;   // build << 16 | revision
};
// False when the file has no readable version resource or no root block.
bool QueryFixedFileInfo(const char* path, FixedFileInfo* out);

// The system's version report into the caller's OSVERSIONINFOA (148 bytes:
// size at +0, set by the caller; major, minor, build and platform id at +4,
// +8, +12 and +16; the service-pack text at +20). Non-zero on success; what
// GetVersionExA returns.
int32_t GetVersionExA(void* info);

// User interaction and process end.
int ShowMessageBox(const char* text, const char* caption, uint32_t style);
[[noreturn]] void TerminateCurrentProcess(int exitCode);   // no exit-time handlers
[[noreturn]] void ExitCurrentProcess(int exitCode);        // the runtime's exit(): handlers run

// The command line split into arguments (program name first); nullopt when it cannot be split.
std::optional<std::vector<std::string>> CommandLineArguments();

// Token privileges, in the three steps the start-up takes.
bool OpenProcessTokenAllAccess(TokenHandle* token);
bool LookupPrivilege(const char* privilegeName, uint64_t* luid);
bool EnablePrivilege(TokenHandle token, uint64_t luid);
void CloseToken(TokenHandle token);

// Window procedure of a window (GWL_WNDPROC).
uintptr_t GetWindowProcedure(WindowHandle window);
uintptr_t SetWindowProcedure(WindowHandle window, uintptr_t procedure);
// Passes a message to a window procedure (CallWindowProcA).
intptr_t CallWindowProcedure(uintptr_t procedure, WindowHandle window, uint32_t message, uintptr_t wParam,
                             intptr_t lParam);

// Threads and time.
using ThreadBody = void (*)(void* argument);
bool StartDetachedThread(ThreadBody body, void* argument);
void SleepMilliseconds(uint32_t milliseconds);
uint32_t TickCount();
uint64_t TickCount64();
int64_t CurrentTime();   // seconds since 1970, as _time64(NULL)

// Keyboard state, as Windows answers it: negative (the high bit set) while
// the key is down. GetKeyState follows the calling thread's messages,
// GetAsyncKeyState the keyboard at this moment.
int16_t GetKeyState(int virtualKey);
int16_t GetAsyncKeyState(int virtualKey);

// Files the host opened (its file routine takes CreateFileA's arguments and
// gives a Windows file handle; InvalidFile() when the open failed).
using FileHandle = void*;
inline FileHandle InvalidFile() { return reinterpret_cast<FileHandle>(~uintptr_t(0)); }
// Reads at most `size` bytes; false on a read error (`*read` is then 0).
bool ReadFileBytes(FileHandle file, void* buffer, uint32_t size, uint32_t* read);
// False on a write error or a short write.
bool WriteFileBytes(FileHandle file, const void* bytes, uint32_t size);
void CloseFileHandle(FileHandle file);
// Moves `temporary` over `target` in one step (the target may exist);
// false when it fails, and both files are then as they were.
bool ReplaceFileWith(const char* temporary, const char* target);
// Deletes a file; false when it cannot.
bool RemoveFile(const char* path);

// Text in the user's default code page (Windows: the ANSI code page), the
// code page of the text files the user reads, to and from UTF-16. Both write
// at most `capacity` units into `out` and return how many they wrote, with no
// terminator; a character is never cut in half.
// UTF-16 to the code page: each unit the code page cannot hold becomes '?'
// (a surrogate pair gives two, as the system converts it); what does not fit
// is left out from the end, whole characters at a time.
size_t WideToUserCodePage(const char16_t* text, size_t length, char* out, size_t capacity);
// The code page to UTF-16; a capacity of `length` units always suffices
// (0 is returned when it does not).
size_t UserCodePageToWide(const char* bytes, size_t length, char16_t* out, size_t capacity);

// Areas and module pins, for the plug-in.
// A committed, zero-filled read/write area of `size` bytes; null on failure.
void* AllocateArea(size_t size);
void ReleaseArea(void* area);
// False when any byte of [address, address+size) cannot be read.
bool IsReadable(const void* address, size_t size);
// Keeps the module holding `address` loaded until the process ends.
bool PinModuleOf(const void* address);

}   // namespace plat
