// The host's transmutation recipe records (328 bytes each, reached through
// D2COMMON_Ord10675 for the count and D2COMMON_Ord10783 for a record) and the
// property request the host's property routine (ordinal 10914) takes.
#pragma once
#include "morvane/binding/records/Forward.h"
#include "morvane/binding/records/HostRecord.h"

namespace mrvn {

inline constexpr int kCubeRecipeInputs = 7;
inline constexpr int kCubeRecipeOutputs = 3;
inline constexpr int kCubeOutputProperties = 5;
inline constexpr uint16_t kCubeNoClass = 0xFFFF;

// One input: flags in the low word with an item class or item type in the
// high word, then a second dword whose byte 2 is a quality and byte 3 a quantity.
#define MRVN_CUBE_INPUT_ROWS(X)    \
    X(descriptor, 0x00, uint32_t)  \
    X(flags, 0x00, uint16_t)       \
    X(flagByte1, 0x01, uint8_t)    \
    X(typeOrClass, 0x02, uint16_t) \
    X(second, 0x04, uint32_t)      \
    X(quality, 0x06, uint8_t)      \
    X(quantity, 0x07, uint8_t)
MRVN_HOST_RECORD(CubeInput, 8, MRVN_CUBE_INPUT_ROWS)

// A property entry of an output: id (-1 ends the list), parameter, minimum, maximum.
#define MRVN_CUBE_PROPERTY_ROWS(X) \
    X(id, 0x00, int32_t)           \
    X(parameter, 0x04, int16_t)    \
    X(minimum, 0x06, int16_t)      \
    X(maximum, 0x08, int16_t)
MRVN_HOST_RECORD(CubeProperty, 12, MRVN_CUBE_PROPERTY_ROWS)

// An output. The item class at +0x02 (in the same place as an input's) is
// the mod's reading, not confirmed against the host; an output whose first
// dword is 0 names nothing.
#define MRVN_CUBE_OUTPUT_ROWS(X)  \
    X(descriptor, 0x00, uint32_t) \
    X(itemClass, 0x02, uint16_t)  \
    X(markerKind, 0x06, uint8_t)  \
    X(markerLevel, 0x08, uint8_t) \
    X(properties, 0x18, HostArray<CubeProperty, kCubeOutputProperties>)
MRVN_HOST_RECORD(CubeOutput, 84, MRVN_CUBE_OUTPUT_ROWS)

#define MRVN_CUBE_RECIPE_ROWS(X)                             \
    X(enabled, 0x00, uint8_t)                                \
    X(kind, 0x01, uint8_t)                                   \
    X(minDifficulty, 0x02, uint8_t)                          \
    X(charClass, 0x03, uint8_t)                              \
    X(operation, 0x04, uint8_t)                              \
    X(parameter, 0x08, int32_t)                              \
    X(value, 0x0C, uint32_t)                                 \
    X(inputCount, 0x10, uint16_t)                            \
    X(codeRule, 0x12, uint16_t)                              \
    X(inputs, 0x14, HostArray<CubeInput, kCubeRecipeInputs>) \
    X(input1Class, 0x1E, uint16_t)                           \
    X(outputs, 0x4C, HostArray<CubeOutput, kCubeRecipeOutputs>)
MRVN_HOST_RECORD(CubeRecipe, 328, MRVN_CUBE_RECIPE_ROWS)
static_assert(offsetof(CubeRecipe, inputs) + sizeof(CubeInput) + 2 == offsetof(CubeRecipe, input1Class),
              "+0x1E is the type-or-class word of input 1");

// What the host's property routine is handed: {id, parameter, minimum, maximum}.
#define MRVN_ITEM_PROPERTY_ROWS(X) \
    X(id, 0x00, int32_t)           \
    X(parameter, 0x04, int32_t)    \
    X(minimum, 0x08, int32_t)      \
    X(maximum, 0x0C, int32_t)
MRVN_HOST_RECORD(ItemProperty, 16, MRVN_ITEM_PROPERTY_ROWS)

}   // namespace mrvn
