// Writing into host memory that may be read-only (code, tables in a module's
// data), through the platform's checked code write. Used by the installers
// that fill host tables.
#pragma once
#include <cstddef>
#include <cstdint>

namespace mrvn {

// False when the bytes were not written (the protection could not be opened,
// or they did not read back and the old bytes were put back).
bool WriteProtected(void* address, const void* bytes, size_t size) noexcept;

// One 32-bit table word: a failed write is logged with `what` and skipped, so
// an installer goes on with its next word. False when it failed.
bool WriteProtectedWord(void* address, uint32_t value, const char* what) noexcept;

// The log line of a table word that was not written.
void LogSkippedWord(const char* what, const void* address) noexcept;

}   // namespace mrvn
