// Writing 5-byte calls and filler into host code through the platform seam.
#pragma once
#include <cstddef>
#include <cstdint>

namespace loader {

// The absolute target of the call instruction at `site`.
uintptr_t CallTarget(const uint8_t* site);

// Turns the 5 bytes at `site` into `call target`. When `previous` is given it
// receives the target of the call that was there, before anything is written.
// The protection is opened for the write and restored; when it cannot be
// opened the site is left as it was and false comes back.
bool PatchCall(uint8_t* site, const void* target, uintptr_t* previous);

// Overwrites `size` bytes at `start` with `value`, under the same protection rules.
bool FillCode(uint8_t* start, size_t size, uint8_t value);

}  // namespace loader
