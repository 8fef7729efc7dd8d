/*
 * Builds a bounded UTF-16 line in a caller's buffer. Every unit goes through Put, which keeps the
 * text zero-terminated after each unit and sets the truncated flag when one more unit would leave
 * no room for the terminator. Append and AppendNarrow stop at the first unit that does not fit,
 * while surrogate pairs and numbers are checked whole before any unit is written. The substitution
 * methods look for exactly one allowed placeholder, then append the prefix, the value and the rest
 * of the format in that order.
 */
#include "morvane/core/WideText.h"

#include "morvane/core/TextConversion.h"

namespace mrvn {

namespace {

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

// Where a placeholder starts at `at` (a '%'): its length, or 0 when the
// conversion there is anything else.
size_t TextPlaceholderLength(const char16_t* at) {
    if (at[1] == u's') return 2;
    if (at[1] == u'l' && at[2] == u's') return 3;
    return 0;
}
size_t DecimalPlaceholderLength(const char16_t* at) { return at[1] == u'd' ? 2 : 0; }

// The one placeholder of `format` (its length in `*length`); null when there
// is none, more than one, or any other conversion.
const char16_t* OnePlaceholder(const char16_t* format, size_t (*placeholderLength)(const char16_t*), size_t* length) {
    const char16_t* placeholder = nullptr;
    for (const char16_t* at = format; *at != 0; ++at) {
        if (*at != u'%') continue;
        const size_t found = placeholderLength(at);
        // A second placeholder, or any other '%' (an "%%" included), rejects the whole format.
        if (found == 0 || placeholder != nullptr) return nullptr;
        placeholder = at;
        *length = found;
        // Moves past the placeholder's letters: for "%ls" this adds 2, and the loop's ++at then
        // lands on the unit after it.
        at += found - 1;
    }
    return placeholder;
}

}   // namespace

WideTextBuilder::WideTextBuilder(char16_t* buffer, size_t capacity) noexcept : buffer_(buffer), capacity_(capacity) {
    if (capacity_ > 0) buffer_[0] = 0;
}

void WideTextBuilder::Put(char16_t unit) noexcept {
    // A unit fits only while length_ + 1 < capacity_, which keeps the last slot for the
    // terminator: capacity 4 stores at most 3 units, and capacity 0 stores none.
    if (length_ + 1 >= capacity_) {
        truncated_ = true;
        return;
    }
    buffer_[length_++] = unit;
    buffer_[length_] = 0;
}

WideTextBuilder& WideTextBuilder::Append(const char16_t* text, size_t count) noexcept {
    if (text == nullptr) return *this;
    for (size_t i = 0; i < count && !truncated_; ++i) {
        // A pair goes in whole or not at all.
        if (IsHighSurrogate(text[i]) && i + 1 < count && length_ + 2 >= capacity_) {
            truncated_ = true;
            break;
        }
        Put(text[i]);
    }
    return *this;
}

WideTextBuilder& WideTextBuilder::Append(const char16_t* text) noexcept {
    if (text == nullptr) return *this;
    size_t count = 0;
    while (text[count] != 0) ++count;
    return Append(text, count);
}

WideTextBuilder& WideTextBuilder::AppendNarrow(const char* text) noexcept {
    for (; text != nullptr && *text != 0 && !truncated_; ++text) Put(Cp1252ByteToWide(static_cast<uint8_t>(*text)));
    return *this;
}

WideTextBuilder& WideTextBuilder::AppendDecimal(int64_t value) noexcept {
    // Magnitude as unsigned, so the most negative value needs no special case.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    char16_t digits[20];
    size_t count = 0;
    do {
        // Digits come out least significant first and are put back in reverse; 20 slots are enough
        // for any 64-bit magnitude.
        digits[count++] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    // A number is shown whole or not at all.
    if (length_ + count + (value < 0 ? 1 : 0) >= capacity_) {
        truncated_ = true;
        return *this;
    }
    if (value < 0) Put(u'-');
    while (count > 0) Put(digits[--count]);
    return *this;
}

bool WideTextBuilder::AppendSubstituted(const char16_t* format, const char16_t* value) noexcept {
    if (format == nullptr) return false;
    size_t length = 0;
    const char16_t* placeholder = OnePlaceholder(format, &TextPlaceholderLength, &length);
    if (placeholder == nullptr) {
        Append(format);
        return false;
    }
    Append(format, static_cast<size_t>(placeholder - format));
    Append(value);
    Append(placeholder + length);
    return true;
}

bool WideTextBuilder::AppendSubstitutedDecimal(const char16_t* format, int64_t value) noexcept {
    if (format == nullptr) return false;
    size_t length = 0;
    const char16_t* placeholder = OnePlaceholder(format, &DecimalPlaceholderLength, &length);
    if (placeholder == nullptr) {
        Append(format);
        return false;
    }
    Append(format, static_cast<size_t>(placeholder - format));
    AppendDecimal(value);
    Append(placeholder + length);
    return true;
}

void WideTextBuilder::Clear() noexcept {
    // Clears the truncated flag as well, so appends work again on the reused buffer.
    length_ = 0;
    truncated_ = false;
    if (capacity_ > 0) buffer_[0] = 0;
}

}   // namespace mrvn
