// The Windows backend's modules: the stand-in host modules Windows loaded
// (tests/morvane/wine), found by name. A module's image is the one Windows
// mapped, opened executable and writable as the Linux backend maps its images;
// an export is the module's export-address-table entry rewritten (an RVA:
// 32-bit wrap-around reaches any address).
#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include "simhost/SimState.h"
#include "simhost/windows/SimHostWindows.h"

namespace sim::detail {

// Asked of the system once, on the first call; every later call returns the same cached value.
size_t PageSize() {
    static const size_t size = [] {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return static_cast<size_t>(info.dwPageSize);
    }();
    return size;
}

// The modules stay loaded: only the records go.
void UnmapAllModules() { S().modules.clear(); }

}   // namespace sim::detail

namespace {
using namespace sim::detail;

// The NT headers sit at the offset that the DOS header's e_lfanew holds, so `base` must be the
// start of a mapped image.
const IMAGE_NT_HEADERS* Headers(const uint8_t* base) {
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    return reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
}

const IMAGE_EXPORT_DIRECTORY* Exports(const ModuleRecord& record) {
    const IMAGE_DATA_DIRECTORY& entry = Headers(record.module.base)->OptionalHeader.DataDirectory[0];
    if (entry.VirtualAddress == 0) throw std::logic_error("stand-in module without exports: " + record.module.name);
    return reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(record.module.base + entry.VirtualAddress);
}

// Routines of the world (recorders, stand-in functions) lie outside the
// module; an export inside its own image is a variable or a bare address,
// which must stay where it is.
void WriteExport(ModuleRecord& record, DWORD index, const void* address) {
    const IMAGE_EXPORT_DIRECTORY* exports = Exports(record);
    // `index` counts from 0 in AddressOfFunctions; the ordinal it stands for is exports->Base +
    // index.
    if (index >= exports->NumberOfFunctions)
        throw std::logic_error("the stand-in " + record.module.name + " has no such export");
    const auto at = reinterpret_cast<uintptr_t>(address), base = reinterpret_cast<uintptr_t>(record.module.base);
    // An address inside [base, base + size) stays as it is. One outside is sent through the
    // serialising entry, so that a call from the DLL's threads takes the world's lock.
    const bool routine = at < base || at >= base + record.module.size;
    const void* target = routine ? RoutineEntry(address) : address;
    auto* functions = reinterpret_cast<DWORD*>(record.module.base + exports->AddressOfFunctions);
    DWORD old;
    // The export table is normally not writable. Only this one DWORD is opened, and its old
    // protection is put back right after the write.
    if (!VirtualProtect(functions + index, sizeof(DWORD), PAGE_READWRITE, &old))
        throw std::runtime_error("cannot open the export table of " + record.module.name);
    // Entries are RVAs from the image base. For a target at 0x00500000 and a base at 0x10000000,
    // the subtraction wraps to 0xF0500000, and the loader's 32-bit base + RVA gives 0x00500000
    // again.
    functions[index] = static_cast<DWORD>(reinterpret_cast<uintptr_t>(target) - base);
    VirtualProtect(functions + index, sizeof(DWORD), old, &old);
    // The record keeps the address that was asked for, not the entry stub, under the full ordinal.
    record.ordinals[exports->Base + index] = address;
}

}   // namespace

namespace sim {
using namespace detail;

// Loading stops at the first name that fails; the modules loaded before it stay loaded.
void LoadStandInModules(const std::vector<std::string>& names) {
    for (const std::string& name : names)
        if (LoadLibraryA(name.c_str()) == nullptr)
            throw std::runtime_error("cannot load the stand-in host module " + name);
}

// LoadLibraryA runs the module's entry point. On failure the base stays null and the size stays 0,
// so Holds answers false for every address.
LoadedModule LoadProgramModule(const std::string& file) {
    LoadedModule loaded;
    loaded.base = reinterpret_cast<uint8_t*>(LoadLibraryA(file.c_str()));
    if (loaded.base != nullptr) loaded.size = Headers(loaded.base)->OptionalHeader.SizeOfImage;
    return loaded;
}

// TerminateProcess on the own process should not come back. The loop keeps the [[noreturn]]
// promise until the process is gone.
void EndProgram(int exitCode) {
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exitCode));
    for (;;) Sleep(1000);
}

// The module must already be loaded, for example by LoadStandInModules. The record covers the
// whole image, not just `size`.
Module& AddModule(const std::string& name, size_t size, ModuleState state) {
    std::lock_guard guard(S().lock);
    if (FindRecord(name)) throw std::logic_error("simulated module added twice: " + name);
    if (state != ModuleState::Present)
        throw std::logic_error("the Windows backend has only present modules, not " + name);
    auto* base = reinterpret_cast<uint8_t*>(GetModuleHandleA(name.c_str()));
    if (base == nullptr) throw std::logic_error("no stand-in module loaded for " + name);
    const size_t image = Headers(base)->OptionalHeader.SizeOfImage;
    if (image < size) throw std::logic_error("the stand-in " + name + " is smaller than the world needs");
    // As the Linux backend maps its images: every page executable and writable.
    const size_t headerBytes = PageSize();
    DWORD old;
    if (!VirtualProtect(base + headerBytes, image - headerBytes, PAGE_EXECUTE_READWRITE, &old))
        throw std::runtime_error("cannot open the image of " + name);
    return AddRecord(name, base, image, state).module;
}

void SetExport(const std::string& module, uint32_t ordinal, const void* address) {
    std::lock_guard guard(S().lock);
    ModuleRecord* record = FindRecord(module);
    if (!record) throw std::logic_error("export for unknown simulated module " + module);
    const IMAGE_EXPORT_DIRECTORY* exports = Exports(*record);
    // An ordinal below Base is refused here; one past the table's end is refused in WriteExport.
    // With Base 1, ordinal 5 is index 4.
    if (ordinal < exports->Base) throw std::logic_error("the stand-in " + module + " has no such ordinal");
    WriteExport(*record, ordinal - exports->Base, address);
}

void SetNamedExport(const std::string& module, const std::string& name, const void* address) {
    std::lock_guard guard(S().lock);
    ModuleRecord* record = FindRecord(module);
    if (!record) throw std::logic_error("export for unknown simulated module " + module);
    const IMAGE_EXPORT_DIRECTORY* exports = Exports(*record);
    const auto* names = reinterpret_cast<const DWORD*>(record->module.base + exports->AddressOfNames);
    const auto* indexes = reinterpret_cast<const WORD*>(record->module.base + exports->AddressOfNameOrdinals);
    // A linear search of the name table. AddressOfNames holds the RVAs of the strings, and
    // AddressOfNameOrdinals holds indexes into AddressOfFunctions, already less Base.
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        if (name == reinterpret_cast<const char*>(record->module.base + names[i])) {
            WriteExport(*record, indexes[i], address);
            record->names[name] = address;
            return;
        }
    throw std::logic_error("the stand-in " + module + " exports no " + name);
}

void* AllocateExecutable(size_t bytes) {
    return VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE);
}

// MEM_RELEASE needs a size of 0, so the size argument goes unused.
void FreeExecutable(void* memory, size_t) { VirtualFree(memory, 0, MEM_RELEASE); }

void SetExecutable(const std::string& module) {
    std::lock_guard guard(S().lock);
    S().executable = module;
}

void SetPageProtection(const void* address, size_t size, uint32_t protection) {
    DWORD old;
    // A size of 0 becomes 1, so the page that holds `address` still has its protection changed.
    if (!VirtualProtect(const_cast<void*>(address), std::max<size_t>(size, 1), protection, &old))
        throw std::runtime_error("cannot set a page protection");
}

// The records go; the modules, their images and the windows stay with the
// process (one world per program run).
void Reset() {
    // Exports that were rewritten and pages that were opened stay as they are; only the records
    // and the recorded state are cleared.
    std::lock_guard guard(S().lock);
    UnmapAllModules();
    S().executable.clear();
    S().journal.clear();
    S().keyStates.fill(0);
    S().asyncKeyStates.fill(0);
}

// The live vector is returned, so later Note calls show up in it.
const std::vector<std::string>& Journal() { return S().journal; }

void Note(const std::string& line) {
    std::lock_guard guard(S().lock);
    S().journal.push_back(line);
}

void ClearJournal() {
    std::lock_guard guard(S().lock);
    S().journal.clear();
}

}   // namespace sim
