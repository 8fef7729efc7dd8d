#include "morvane/top/RegistryHooks.h"

#include "morvane/core/RegistryEmulation.h"

namespace mrvn {

namespace {

// The host's 32-bit boolean.
int32_t HostBoolean(bool answer) { return answer ? 1 : 0; }

}   // namespace

// Entered from host code through the edges of their hook rows: a failure
// inside reads as the registry call failing (the rows' fallback 0).

int32_t MRVN_STDCALL EmulatedRegLoadString(const char*, const char* valueName, uint32_t, char* buffer,
                                           uint32_t bufferSize) {
    return HostBoolean(RegistryLoadString(valueName, buffer, bufferSize));
}

int32_t MRVN_STDCALL EmulatedRegLoadValue(const char*, const char* valueName, uint32_t, uint32_t* result) {
    return HostBoolean(RegistryLoadValue(valueName, result));
}

int32_t MRVN_STDCALL EmulatedRegSaveString(const char*, const char* valueName, uint32_t, const char* text) {
    return HostBoolean(RegistrySaveString(valueName, text));
}

int32_t MRVN_STDCALL EmulatedRegSaveValue(const char*, const char* valueName, uint32_t, uint32_t value) {
    return HostBoolean(RegistrySaveValue(valueName, value));
}

}   // namespace mrvn
