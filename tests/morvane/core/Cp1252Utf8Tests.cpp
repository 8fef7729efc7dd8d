#include "morvane/core/Cp1252Utf8.h"

#include <gtest/gtest.h>

TEST(Cp1252Utf8, EveryByteRoundTripsThroughUtf8) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string utf8 = Cp1252ToUtf8(all);
    EXPECT_EQ(Utf8ToCp1252(utf8), all);
    // Nothing 1252 produces is a replacement.
    EXPECT_EQ(utf8.find("\xEF\xBF\xBD"), std::string::npos);
}

TEST(Cp1252Utf8, KnownCharacters) {
    struct Case {
        const char* cp1252;
        const char* utf8;
    };
    const Case cases[] = {
        {"plain", "plain"},       {"\x80", "\xE2\x82\xAC"},   // euro sign
        {"\x96", "\xE2\x80\x93"},                             // en dash
        {"\x9F", "\xC5\xB8"},                                 // Y with diaeresis
        {"\x81", "\xC2\x81"},                                 // unassigned in 1252: kept as the C1 control
        {"\xA0", "\xC2\xA0"},     {"Sauv\xE9", "Sauv\xC3\xA9"}, {"\xFF", "\xC3\xBF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cp1252ToUtf8(c.cp1252), c.utf8) << c.utf8;
        EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
    }
}

TEST(Cp1252Utf8, WhatCp1252CannotHoldBecomesQuestionMarks) {
    struct Case {
        std::string utf8;
        std::string cp1252;
    };
    const Case cases[] = {
        {"\xE6\x97\xA5\xE6\x9C\xAC", "??"},   // two CJK characters
        {"a\xF0\x9F\x98\x80z", "a?z"},        // one character outside the BMP
        {"\xC4\x80", "?"},                    // U+0100, just past Latin-1
        {"\x80", "?"},                        // stray continuation byte
        {"ab\xC3", "ab?"},                    // cut-off sequence
        {"\xC3(", "?("},                      // lead byte without continuation
        {"\xC0\xAF", "??"},                   // overlong '/'
        {"\xE0\x80\xAF", "???"},              // overlong, three bytes
        {"\xED\xA0\x80", "???"},              // surrogate
        {"\xF4\x90\x80\x80", "????"},         // past U+10FFFF
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
}
