// A bounded UTF-16 text for lines shown by the host: appends stop at the
// buffer's capacity (terminator included), never past it, and nothing goes to
// the heap, so it may be built on any of the host's threads and per frame.
//
// Texts from the string tables are never used as printf formats: one
// placeholder is substituted by AppendSubstituted, and a text with any other
// conversion is shown as it stands.
#pragma once
#include <cstddef>
#include <cstdint>

namespace mrvn {

class WideTextBuilder {
public:
    // `capacity` counts the terminator; a capacity of 0 holds nothing at all.
    WideTextBuilder(char16_t* buffer, size_t capacity) noexcept;
    WideTextBuilder(const WideTextBuilder&) = delete;
    WideTextBuilder& operator=(const WideTextBuilder&) = delete;

    // Each appends what fits; a null text appends nothing. A surrogate pair
    // that would be cut in half is left out whole.
    WideTextBuilder& Append(const char16_t* text) noexcept;
    WideTextBuilder& Append(const char16_t* text, size_t count) noexcept;
    // Code-page-1252 text, converted unit by unit.
    WideTextBuilder& AppendNarrow(const char* text) noexcept;
    WideTextBuilder& AppendDecimal(int64_t value) noexcept;
    // `format` with its one placeholder ("%s" or "%ls") replaced by `value`.
    // A format with no placeholder, more than one, or any other '%' (an "%%"
    // included) is appended as it stands. True when it was substituted.
    bool AppendSubstituted(const char16_t* format, const char16_t* value) noexcept;
    // The same with the one placeholder "%d" replaced by the value's digits.
    bool AppendSubstitutedDecimal(const char16_t* format, int64_t value) noexcept;

    void Clear() noexcept;
    const char16_t* text() const noexcept { return buffer_; }
    size_t length() const noexcept { return length_; }
    // True once an append did not fit whole.
    bool truncated() const noexcept { return truncated_; }

private:
    void Put(char16_t unit) noexcept;

    char16_t* buffer_;
    size_t capacity_;
    size_t length_ = 0;
    bool truncated_ = false;
};

namespace detail {
template <size_t Capacity>
struct WideTextStorage {
    char16_t storage[Capacity] = {};
};
}   // namespace detail

// A builder with its own buffer of `Capacity` units (the terminator included).
template <size_t Capacity>
class WideText : private detail::WideTextStorage<Capacity>, public WideTextBuilder {
    static_assert(Capacity >= 1, "room for the terminator at least");

public:
    WideText() noexcept : WideTextBuilder(this->storage, Capacity) {}
};

}   // namespace mrvn
