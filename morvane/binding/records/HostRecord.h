// How host records are declared: one row per field (name, byte offset, type),
// from which the layout and its compile-time checks are both derived.
//
// A record is a packed union in which every row is its own member struct: a
// gap of `offset` bytes followed by the field. Every field therefore sits at
// exactly its offset whatever the rows before it, fields that share bytes (the
// two sides of the player data, a 32-bit word and its bytes) are simply rows
// at the same offset, and unaligned fields read correctly on both builds.
//
//   #define MRVN_EXAMPLE_ROWS(X)  X(type, 0x00, int32_t) X(owner, 0x04, Unit*)
//   MRVN_HOST_RECORD(Example, 0x08, MRVN_EXAMPLE_ROWS)      // host size known
//   MRVN_HOST_VIEW(Example, MRVN_EXAMPLE_ROWS)              // only some fields known
//
// Records are never constructed by own code; they are host memory seen
// through a pointer. Arrays are written HostArray<T, n>.
#pragma once
#include <cstddef>
#include <cstdint>

namespace mrvn {

template <class T, std::size_t N>
using HostArray = T[N];

static_assert(sizeof(void*) == 4, "host records hold 32-bit pointers");

#define MRVN_HOST_DECLARE_FIELD(name, offset, ...) \
    __extension__ struct {                         \
        uint8_t gap_##name[offset];                \
        __VA_ARGS__ name;                          \
    };
#define MRVN_HOST_CHECK_FIELD(name, offset, ...)                             \
    static_assert(offsetof(Self, name) == (offset), "field offset: " #name); \
    static_assert(sizeof(Self::name) == sizeof(__VA_ARGS__), "field width: " #name);

// The checks run in an empty function that only exists to hold them (the
// record is complete there).
#define MRVN_HOST_LAYOUT_CHECKS(record, ROWS)                     \
    [[maybe_unused]] inline void CheckHostLayout(const record*) { \
        using Self [[maybe_unused]] = record;                     \
        ROWS(MRVN_HOST_CHECK_FIELD)                               \
    }

#define MRVN_HOST_RECORD(record, size, ROWS)                                               \
    _Pragma("pack(push, 1)") union record {                                                \
        ROWS(MRVN_HOST_DECLARE_FIELD)                                                      \
        uint8_t bytes[size];                                                               \
    };                                                                                     \
    _Pragma("pack(pop)") static_assert(sizeof(record) == (size), "record size: " #record); \
    MRVN_HOST_LAYOUT_CHECKS(record, ROWS)

#define MRVN_HOST_VIEW(record, ROWS)                                         \
    _Pragma("pack(push, 1)") union record { ROWS(MRVN_HOST_DECLARE_FIELD) }; \
    _Pragma("pack(pop)") MRVN_HOST_LAYOUT_CHECKS(record, ROWS)

}   // namespace mrvn
