// The byte-string patch table: strings of up to 256 bytes written into host
// code at start-up, after the main table. Written in the notation "90 x 5"
// for five 0x90 bytes; the 1,036-byte records are derived at compile time.
#pragma once
#include <array>

#include "morvane/binding/GameModules.h"
#include "morvane/binding/PatchRecords.h"

namespace mrvn {

inline constexpr size_t kBytePatchCount = 61;

// The records in table order, then the end record.
extern const std::array<BytePatchRecord, kBytePatchCount + 1> gBytePatchTable;

}   // namespace mrvn
