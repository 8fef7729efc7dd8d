// Item qualities: the quality of an item (its type data's first value) as the
// host's item routines take and give it. One name per quality; every use goes
// through this header (scripts/check-layers.py refuses an item quality constant
// defined elsewhere).
#pragma once
#include <cstdint>

namespace mrvn {

inline constexpr int32_t kItemQualityNormal = 2;
inline constexpr int32_t kItemQualityMagic = 4;
inline constexpr int32_t kItemQualitySet = 5;
inline constexpr int32_t kItemQualityRare =
    6;   // the quality between set and unique that drops roll (not confirmed against the host)
inline constexpr int32_t kItemQualityUnique = 7;

}   // namespace mrvn
