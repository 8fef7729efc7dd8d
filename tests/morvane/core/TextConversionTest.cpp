/*
 * Tests the conversion between narrow code page 1252 text and UTF-16. Each table byte must map to
 * its listed unit and back, every nonzero byte must round-trip, and wide characters with no byte
 * must become one '?' each. Empty or null input must give a one-element terminated buffer, and the
 * counted conversion must copy past embedded zeros. ToWide and ToNarrow own the heap arrays the
 * converters return through unique_ptr<T[]>, so those arrays are released with delete[] once they
 * are copied into standard strings.
 */
#include "morvane/core/TextConversion.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace mrvn::test {
namespace {

// The returned array is freed with delete[] when the function returns. The copy into
// std::u16string stops at the first zero unit.
std::u16string ToWide(const char* text) {
    std::unique_ptr<char16_t[]> wide(Cp1252ToWide(text));
    return wide.get();
}
// This is the narrow counterpart of ToWide: it owns WideToCp1252's array and copies it up to its
// first zero byte.
std::string ToNarrow(const char16_t* text) {
    std::unique_ptr<char[]> narrow(WideToCp1252(text));
    return narrow.get();
}

// One row of the table: a narrow byte and the single UTF-16 unit it must convert to and back from.
struct ByteCase {
    uint8_t byte;
    char16_t unit;
};

// ASCII, the whole 0x80..0x9F range (undefined bytes included) and Latin-1.
const ByteCase kByteCases[] = {
    {0x01, 0x0001}, {'A', u'A'},    {'%', u'%'},    {0x7F, 0x007F}, {0x80, 0x20AC}, {0x81, 0x0081}, {0x82, 0x201A},
    {0x83, 0x0192}, {0x84, 0x201E}, {0x85, 0x2026}, {0x86, 0x2020}, {0x87, 0x2021}, {0x88, 0x02C6}, {0x89, 0x2030},
    {0x8A, 0x0160}, {0x8B, 0x2039}, {0x8C, 0x0152}, {0x8D, 0x008D}, {0x8E, 0x017D}, {0x8F, 0x008F}, {0x90, 0x0090},
    {0x91, 0x2018}, {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D}, {0x95, 0x2022}, {0x96, 0x2013}, {0x97, 0x2014},
    {0x98, 0x02DC}, {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A}, {0x9C, 0x0153}, {0x9D, 0x009D}, {0x9E, 0x017E},
    {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF},
};

TEST(TextConversion, EveryByteCaseConvertsBothWays) {
    for (const ByteCase& c : kByteCases) {
        // The trailing 'z' checks that conversion advances one unit per byte, so the wide result
        // must be exactly two units long.
        const char narrow[] = {static_cast<char>(c.byte), 'z', 0};
        const std::u16string wide = ToWide(narrow);
        // This is ASSERT rather than EXPECT because with a wrong length, wide[0] and the round
        // trip mean nothing. The whole test stops at the first such byte.
        ASSERT_EQ(wide.size(), 2u) << int(c.byte);
        EXPECT_EQ(wide[0], c.unit) << std::hex << int(c.byte);
        EXPECT_EQ(ToNarrow(wide.c_str()), std::string(narrow)) << std::hex << int(c.byte);
    }
}

TEST(TextConversion, AllNonZeroBytesRoundTrip) {
    std::string all;
    // The loop starts at 1 because a zero byte would end the C string. The 255 remaining bytes
    // must give exactly 255 units and come back unchanged.
    for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
    const std::u16string wide = ToWide(all.c_str());
    EXPECT_EQ(wide.size(), 255u);
    EXPECT_EQ(ToNarrow(wide.c_str()), all);
}

TEST(TextConversion, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    struct Case {
        std::u16string wide;
        std::string narrow;
    };
    const Case cases[] = {
        {u"a\u0100b", "a?b"},                                      // Latin Extended-A, no best-fit to 'A'
        {u"\u0080\u009F", "??"},                                   // control characters the code page has no byte for
        {u"\u4E2D\u6587", "??"},                                   // CJK
        {u"x\U0001F600y", "x?y"},                                  // a surrogate pair is one character
        {std::u16string(u"a") + char16_t(0xD800) + u"b", "a?b"},   // lone high surrogate
        {std::u16string(1, char16_t(0xDC00)), "?"},                // lone low surrogate
        {u"\u20AC 5 \u2122", "\x80 5 \x99"},
    };
    for (const Case& c : cases) EXPECT_EQ(ToNarrow(c.wide.c_str()), c.narrow);
}

TEST(TextConversion, EmptyAndNullInputGiveAOneElementTerminator) {
    std::unique_ptr<char16_t[]> wide(Cp1252ToWide(""));
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide[0], 0);
    std::unique_ptr<char[]> narrow(WideToCp1252(u""));
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(narrow[0], 0);

    // Null input is treated as empty text rather than giving a null result. Both directions still
    // allocate a terminator.
    std::unique_ptr<char16_t[]> nullWide(Cp1252ToWide(nullptr));
    ASSERT_NE(nullWide, nullptr);
    EXPECT_EQ(nullWide[0], 0);
    std::unique_ptr<char[]> nullNarrow(WideToCp1252(nullptr));
    ASSERT_NE(nullNarrow, nullptr);
    EXPECT_EQ(nullNarrow[0], 0);
}

TEST(TextConversion, FixedCountConversionCopiesTerminatorsAndWhatFollows) {
    // Zeros sit at indexes 2, 4 and 5, so only the count of 6, not the first terminator, decides
    // how far conversion goes.
    const char bytes[6] = {'h', '\x80', 0, 'x', 0, 0};
    // The seventh slot, prefilled with 9, must stay 9. The counted conversion writes exactly the
    // count and adds no terminator of its own.
    char16_t out[7] = {9, 9, 9, 9, 9, 9, 9};
    Cp1252ToWideInto(bytes, 6, out);
    const char16_t expected[7] = {u'h', 0x20AC, 0, u'x', 0, 0, 9};
    // The comparison uses explicit lengths so that embedded zeros are compared, not treated as the
    // end.
    EXPECT_EQ(std::u16string(out, 7), std::u16string(expected, 7));
}

}   // namespace
}   // namespace mrvn::test
