#pragma once
// The hash of the embedded-file tables. The build tool that writes the tables
// and the program that reads them must agree on it, so it lives here alone.

#include <cstdint>
#include <string_view>

namespace mrvn::launcher {

// FNV-1a, started from a seed that the build tool picks so that no two paths
// of one table share a slot.
inline uint32_t AssetHash(std::string_view text, uint32_t seed) {
  uint32_t h = 2166136261u ^ seed;
  for (unsigned char c : text) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

}  // namespace mrvn::launcher
