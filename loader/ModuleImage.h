// Reading a loaded module's own headers, so that fixed offsets are only
// touched inside the image they belong to.
#pragma once
#include <cstdint>

namespace loader {

// SizeOfImage from the module's PE headers; 0 when the headers are not there.
uint32_t ModuleImageSize(const void* base);

// True when the module's image is at least `end` bytes long.
bool ImageHolds(const void* base, uint32_t end);

}   // namespace loader
