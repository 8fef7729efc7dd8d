// The platform seam over Win32 (Windows builds only).
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0600
#endif
#include <windows.h>
// shellapi.h needs windows.h before it.
#include <shellapi.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "platform/Platform.h"

namespace {

// Converts from the ANSI code page in two passes: the first asks for the length including the
// terminator, the second converts; the resize drops the terminator, so "D2Game.dll" gives 11
// units, then 10. Null or unconvertible text gives an empty string.
std::wstring Widen(const char* text) {
    if (!text) return {};
    const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
    wide.resize(static_cast<size_t>(length - 1));
    return wide;
}

// The same two passes from UTF-16 to UTF-8, so the command-line arguments come back as UTF-8, not
// in the ANSI code page.
std::string Utf8(const wchar_t* text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string narrow(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), length, nullptr, nullptr);
    narrow.resize(static_cast<size_t>(length - 1));
    return narrow;
}

// Carries the body and its argument through CreateThread's single pointer; StartDetachedThread
// allocates it and the new thread frees it.
struct ThreadStart {
    plat::ThreadBody body;
    void* argument;
};

DWORD WINAPI ThreadEntry(LPVOID parameter) {
    // Copied out and freed before the body runs, so a body that never returns, such as the tick
    // loop, does not keep the block alive.
    ThreadStart start = *static_cast<ThreadStart*>(parameter);
    delete static_cast<ThreadStart*>(parameter);
    start.body(start.argument);
    return 0;
}

constexpr DWORD kTokenAllAccess = 0xF01FF;
constexpr int kWindowProcIndex = -4;   // GWL_WNDPROC

}   // namespace

namespace plat {

ModuleHandle GetModule(const char* name) { return GetModuleHandleW(Widen(name).c_str()); }

// An already loaded module is returned without LoadLibraryW, so it gains no extra load reference;
// only a module loaded here gets one.
ModuleHandle LoadModule(const char* name) {
    const std::wstring wide = Widen(name);
    HMODULE module = GetModuleHandleW(wide.c_str());
    return module ? module : LoadLibraryW(wide.c_str());
}

void* GetProcByOrdinal(ModuleHandle module, uint32_t ordinal) {
    if (!module) return nullptr;
    // MAKEINTRESOURCEA puts the ordinal in the pointer's low word, which GetProcAddress takes as
    // an ordinal lookup instead of a name.
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), MAKEINTRESOURCEA(ordinal)));
}

void* GetProcByName(ModuleHandle module, const char* name) {
    if (!module || !name) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

ModuleHandle GetExecutableModule() { return GetModuleHandleW(nullptr); }

bool ChangeProtection(void* address, size_t size, uint32_t newProtection, uint32_t* oldProtection) {
    // VirtualProtect needs somewhere to put the old protection even when the caller passes null,
    // so it goes into a local and is copied out only on request.
    DWORD old = 0;
    if (!VirtualProtect(address, size, newProtection, &old)) return false;
    if (oldProtection) *oldProtection = old;
    return true;
}

bool QueryFixedFileInfo(const char* path, FixedFileInfo* out) {
    const std::wstring file = Widen(path);
    DWORD handle = 0;
    // A size of 0 means there is no version resource; the buffer comes from nothrow new, so
    // running out of memory returns false instead of throwing, and `out` is written only on
    // success.
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &handle);
    if (size == 0) return false;
    void* buffer = ::operator new(size, std::nothrow);
    if (!buffer) return false;
    bool ok = false;
    if (GetFileVersionInfoW(file.c_str(), handle, size, buffer)) {
        VS_FIXEDFILEINFO* info = nullptr;
        UINT length = 0;
        if (VerQueryValueW(buffer, L"\\", reinterpret_cast<void**>(&info), &length) && length != 0 && info) {
            out->signature = info->dwSignature;
            out->fileVersionMS = info->dwFileVersionMS;
            out->fileVersionLS = info->dwFileVersionLS;
            ok = true;
        }
    }
    ::operator delete(buffer);
    return ok;
}

int32_t GetVersionExA(void* info) { return ::GetVersionExA(static_cast<OSVERSIONINFOA*>(info)); }

int ShowMessageBox(const char* text, const char* caption, uint32_t style) {
    return MessageBoxA(nullptr, text, caption, style);
}

void TerminateCurrentProcess(int exitCode) {
    // Ends the process without running exit-time handlers or sending DLL detach notifications;
    // abort only satisfies [[noreturn]].
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exitCode));
    std::abort();   // not reached
}

// std::exit runs atexit handlers and static destructors, unlike TerminateCurrentProcess.
void ExitCurrentProcess(int exitCode) { std::exit(exitCode); }

std::optional<std::vector<std::string>> CommandLineArguments() {
    int count = 0;
    // The system's splitting rules apply to quotes and backslashes; the array is freed with
    // LocalFree after every argument has been copied as UTF-8.
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments) return std::nullopt;
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(Utf8(arguments[i]));
    LocalFree(arguments);
    return out;
}

bool OpenProcessTokenAllAccess(TokenHandle* token) {
    HANDLE handle = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), kTokenAllAccess, &handle)) return false;
    *token = handle;
    return true;
}

bool LookupPrivilege(const char* privilegeName, uint64_t* luid) {
    LUID value{};
    if (!LookupPrivilegeValueW(nullptr, Widen(privilegeName).c_str(), &value)) return false;
    *luid = (uint64_t(uint32_t(value.HighPart)) << 32) | value.LowPart;
    return true;
}

bool EnablePrivilege(TokenHandle token, uint64_t luid) {
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Luid.LowPart = static_cast<DWORD>(luid);
    privileges.Privileges[0].Luid.HighPart = static_cast<LONG>(luid >> 32);
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    // Changes only this one privilege and asks for no previous state, so both trailing arguments
    // are null.
    return AdjustTokenPrivileges(static_cast<HANDLE>(token), FALSE, &privileges, sizeof privileges, nullptr, nullptr) !=
           FALSE;
}

void CloseToken(TokenHandle token) { CloseHandle(static_cast<HANDLE>(token)); }

uintptr_t GetWindowProcedure(WindowHandle window) {
    return static_cast<uintptr_t>(GetWindowLongW(static_cast<HWND>(window), kWindowProcIndex));
}

uintptr_t SetWindowProcedure(WindowHandle window, uintptr_t procedure) {
    return static_cast<uintptr_t>(
        SetWindowLongW(static_cast<HWND>(window), kWindowProcIndex, static_cast<LONG>(procedure)));
}

intptr_t CallWindowProcedure(uintptr_t procedure, WindowHandle window, uint32_t message, uintptr_t wParam,
                             intptr_t lParam) {
    // Goes through CallWindowProcA instead of calling the stored value directly, because the value
    // read from the window need not be a plain function address.
    return CallWindowProcA(reinterpret_cast<WNDPROC>(procedure), static_cast<HWND>(window), message, wParam, lParam);
}

bool StartDetachedThread(ThreadBody body, void* argument) {
    // Ownership of the block passes to the new thread only when CreateThread succeeds; otherwise
    // it is freed here.
    auto* start = new (std::nothrow) ThreadStart{body, argument};
    if (!start) return false;
    HANDLE thread = CreateThread(nullptr, 0, ThreadEntry, start, 0, nullptr);
    if (!thread) {
        delete start;
        return false;
    }
    // Closing the handle does not stop the thread: it runs on, detached, and is never joined.
    CloseHandle(thread);
    return true;
}

void SleepMilliseconds(uint32_t milliseconds) { Sleep(milliseconds); }
uint32_t TickCount() { return GetTickCount(); }
// Unlike the 32-bit count, this one does not wrap after about 49.7 days, so WaitMilliseconds can
// add a delay to it safely.
uint64_t TickCount64() { return GetTickCount64(); }
int64_t CurrentTime() { return _time64(nullptr); }

}   // namespace plat
