// The entries of an NPC's menu as the host adds them one by one: the gamble
// entry of the mod's merchant in the added areas, the hire entry of another.
#pragma once
#include <array>
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

inline constexpr int32_t kGambleMenuFirstLevel = 138;
inline constexpr char kGambleTextKey[] = "gamble";
inline constexpr char kHireTextKey[] = "NPCMenuHire";

// The eight values of one call adding an entry: eax, ecx, then the six stack
// values; the text is the third, the handler the seventh.
using NpcMenuEntryValues = std::array<uint32_t, 8>;
inline constexpr int kNpcMenuEntryText = 2;
inline constexpr int kNpcMenuEntryHandler = 6;

// Adds the entry as the menu NPC wants it (with an entry before or after it,
// or none); the host's answer for the entry itself, 0 for one dropped. Not
// confirmed against the host: what the answer means.
uint32_t AddNpcMenuEntries(const NpcMenuEntryValues& entry);

}   // namespace mrvn

// Entered from host code through its inbound bridge, nothing thrown.
// AddNpcMenuEntries: declared from its bridge row in morvane/binding/Bridges.h.
