// The bounded UTF-16 text: never past its capacity, numbers whole, pairs
// whole, and one placeholder substituted only where it is the only conversion.
#include "morvane/core/WideText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace mrvn {
namespace {

TEST(WideText, AppendsStopAtTheCapacity) {
    WideText<9> text;
    // WideText<9> holds 8 units plus the terminator. "abc" takes 3, "d\xE9" takes 2 because the
    // narrow text is widened one unit per byte, and "-42" takes 3, filling it exactly, so
    // truncated stays false.
    text.Append(u"abc").AppendNarrow("d\xE9").AppendDecimal(-42);
    EXPECT_EQ(std::u16string(text.text()), u"abcd\u00E9-42");
    EXPECT_FALSE(text.truncated());
    // A full text takes no more units: the append only sets the truncated flag and leaves the text
    // as it was.
    text.Append(u"xyz");
    EXPECT_EQ(std::u16string(text.text()), u"abcd\u00E9-42") << "8 units and the terminator";
    EXPECT_TRUE(text.truncated());
    text.Clear();
    EXPECT_EQ(text.length(), 0u);
    // Null input appends nothing and is not an error.
    text.Append(nullptr).AppendNarrow(nullptr);
    EXPECT_EQ(std::u16string(text.text()), u"");
}

TEST(WideText, NumbersAndPairsAreNeverCutInHalf) {
    WideText<24> numbers;
    // INT64_MIN is the one int64_t whose magnitude has no positive counterpart. All 20 characters,
    // sign included, must appear.
    numbers.AppendDecimal(INT64_MIN).Append(u" ").AppendDecimal(0);
    EXPECT_EQ(std::u16string(numbers.text()), u"-9223372036854775808 0");

    WideText<4> small;
    // WideText<4> has room for 3 units. After "a" only 2 are left, and 1234 needs 4, so none of
    // its digits are written and truncated is set.
    small.Append(u"a").AppendDecimal(1234);
    EXPECT_EQ(std::u16string(small.text()), u"a") << "1234 does not fit whole";
    EXPECT_TRUE(small.truncated());

    WideText<4> pair;
    // After "ab" only one unit is free. The emoji needs a surrogate pair of two units, so neither
    // half is written.
    pair.Append(u"ab\U0001F600");
    EXPECT_EQ(std::u16string(pair.text()), u"ab");

    char16_t none[1] = {u'x'};
    // A one-unit buffer has room only for the terminator. The append writes no text but still
    // zeroes the buffer's first unit.
    WideTextBuilder empty(none, 1);
    empty.Append(u"a");
    EXPECT_EQ(none[0], 0);
    // A null buffer of zero capacity accepts nothing, and each append reports truncation.
    WideTextBuilder nothing(nullptr, 0);
    nothing.Append(u"a").AppendDecimal(5);
    EXPECT_TRUE(nothing.truncated());
}

TEST(WideText, OnlyASinglePlaceholderIsSubstituted) {
    struct Case {
        std::u16string format;
        std::u16string shown;
        bool substituted;
    };
    // Only a format with a single %s or %ls and no other '%' sequence is substituted. Any other
    // format, including one with a %% escape or a bare '%', is copied as it stands, and false is
    // returned.
    const Case cases[] = {
        {u"Joined %s.", u"Joined Home.", true},
        {u"%ls", u"Home", true},
        {u"%s%s", u"%s%s", false},
        {u"%d %s", u"%d %s", false},
        {u"%s %n", u"%s %n", false},
        {u"50%% %s", u"50%% %s", false},
        {u"%S", u"%S", false},
        {u"%l", u"%l", false},
        {u"%", u"%", false},
        {u"none", u"none", false},
    };
    for (const Case& c : cases) {
        WideText<64> text;
        EXPECT_EQ(text.AppendSubstituted(c.format.c_str(), u"Home"), c.substituted);
        EXPECT_EQ(std::u16string(text.text()), c.shown);
    }
    WideText<8> text;
    // A null format appends nothing and returns false. A null value still counts as substituted
    // but adds nothing, so the length stays 0.
    EXPECT_FALSE(text.AppendSubstituted(nullptr, u"x"));
    EXPECT_TRUE(text.AppendSubstituted(u"%s", nullptr));
    EXPECT_EQ(text.length(), 0u);
}

TEST(WideText, ADecimalPlaceholderTakesTheNumberAndNothingElseIsInterpreted) {
    struct Case {
        std::u16string format;
        int64_t value;
        std::u16string shown;
        bool substituted;
    };
    // Only a lone %d takes the number. Any %s, a second %d, %%, %n or a bare '%' makes the format
    // literal.
    const Case cases[] = {
        {u"DPS: %d", 1234, u"DPS: 1234", true},
        {u"%d/s", -1, u"-1/s", true},
        {u"DPS: %s", 5, u"DPS: %s", false},
        {u"%d %d", 5, u"%d %d", false},
        {u"%d%%", 5, u"%d%%", false},
        {u"%n %d", 5, u"%n %d", false},
        {u"%", 5, u"%", false},
        {u"no number", 5, u"no number", false},
    };
    for (const Case& c : cases) {
        WideText<64> text;
        EXPECT_EQ(text.AppendSubstitutedDecimal(c.format.c_str(), c.value), c.substituted);
        EXPECT_EQ(std::u16string(text.text()), c.shown);
    }
    WideText<6> small;
    // WideText<6> has 5 units. "a " uses 2, and the six digits do not fit in the 3 left, so the
    // number and everything after it are dropped. The call still reports the substitution.
    EXPECT_TRUE(small.AppendSubstitutedDecimal(u"a %d b", 123456));
    EXPECT_EQ(std::u16string(small.text()), u"a ") << "a number is shown whole or not at all";
    EXPECT_TRUE(small.truncated());
}

}   // namespace
}   // namespace mrvn
