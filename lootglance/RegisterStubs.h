// The register stubs that patched D2Client code calls in place of reading its
// own data: each points one register into the all-zero area, or loads a dword
// from it, and keeps the flags and every other register.
#pragma once
#include <cstddef>
#include <cstdint>

namespace lootglance {

inline constexpr size_t kZeroAreaSize = 0xF7000;

// The all-zero area the stubs read. Allocated at attach; the plug-in never
// writes it. The assembler name lets the stubs reach it on both targets.
extern void* gZeroArea asm("lootglance_zero_area");

// D2Client builds come in two families whose code keeps its index in
// different registers at two of the seven sites.
enum class StubFamily : uint8_t { A, B };
inline constexpr int kStubCount = 7;

// Entry address of stub `index` (0..6) of a family.
const void* RegisterStub(StubFamily family, int index);

}   // namespace lootglance
