// Items the host drops, at three of its calls of the drop-by-code routine and
// at its treasure-class item creation: the stacked runes of the rune town,
// the socket-filler property, and loot allocation (an item reserved for one
// nearby player until its release event). Server thread only.
#pragma once
#include <cstdint>
#include <type_traits>

#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// How long a dropped item stays reserved for its player, in frames.
inline constexpr uint32_t kLootAllocationFrames = 250;
// The candidate set of one allocation: at most this many players.
inline constexpr int kLootCandidateSlots = 128;

}   // namespace mrvn

// Entered from host code through their inbound bridges; each value is one
// 32-bit word in the row's order and nothing is thrown. The two drop hooks
// take (item level, code, unit, game, quality, last value) and answer the item.
extern "C" {
uint32_t MRVN_STDCALL ConvertDropToStackCode(uint32_t itemLevel, uint32_t code, mrvn::Unit* unit,
                                             mrvn::GameInstance* game, uint32_t quality, uint32_t last);
uint32_t MRVN_STDCALL CreateDropItemHook(uint32_t itemLevel, uint32_t code, mrvn::Unit* unit, mrvn::GameInstance* game,
                                         uint32_t quality, uint32_t last);
// (unit, game, item record index, quality, value, flags) -> the item or 0.
mrvn::Unit* MRVN_STDCALL CreateDropAtUnit(mrvn::Unit* unit, mrvn::GameInstance* game, int32_t recordIndex,
                                          int32_t quality, int32_t value, uint32_t flags);
// The allocation's timed event (kind 7): the game and the item; the values are 0.
void MRVN_STDCALL ReleaseLootAllocation(mrvn::GameInstance* game, mrvn::Unit* item, int32_t unused, int32_t value1,
                                        int32_t value2) noexcept;
static_assert(std::is_convertible_v<decltype(&ReleaseLootAllocation), mrvn::TimedEventCallback*>);
}
