// Writing 5-byte calls and filler into host code through the seam's checked
// code write (plat::WriteCode).
#pragma once
#include <cstddef>
#include <cstdint>

namespace loader {

// The absolute target of the call instruction at `site`.
uintptr_t CallTarget(const uint8_t* site);

// Turns the 5 bytes at `site` into `call target`. When `previous` is given it
// receives the target of the call that was there, before anything is written.
// False when the call is not in place: the site is then as it was (or, when
// even its old bytes could not be put back, as the write left it).
bool PatchCall(uint8_t* site, const void* target, uintptr_t* previous);

// Overwrites `size` bytes at `start` with `value`, with the same result.
bool FillCode(uint8_t* start, size_t size, uint8_t value);

}   // namespace loader
