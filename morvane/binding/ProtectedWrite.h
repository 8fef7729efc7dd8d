// Writing into host memory that may be read-only (code, tables in a module's
// data): open the bytes for writing, write, read them back, put the old
// protection back. Used by the patch appliers and by the installers that fill
// host tables.
#pragma once
#include <cstddef>
#include <cstdint>

namespace mrvn {

// False when the protection cannot be opened (nothing is written) or the bytes
// do not read back.
bool WriteProtected(void* address, const void* bytes, size_t size) noexcept;

// One 32-bit table word: a failed write is logged with `what` and skipped, so
// an installer goes on with its next word. False when it failed.
bool WriteProtectedWord(void* address, uint32_t value, const char* what) noexcept;

}  // namespace mrvn
