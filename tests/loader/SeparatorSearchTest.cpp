// The text routine Fog calls in place of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "loader/SeparatorSearch.h"
#include "simhost/SimHost.h"

namespace {

TEST(FindSeparatorBeforeLast, CutsAtTheLastAndFindsTheOneBefore) {
    struct Case {
        const char* text;
        char character;
        const char* textAfter;
        int resultIndex;   // -1: null
    };
    // Each row gives the text, the character, the text after the call and the index of the
    // returned match. For "a/b/c/d", the last '/' at 5 becomes a zero and the one at 3 is
    // returned.
    const Case cases[] = {
        {"C:\\Games\\Save\\", '\\', "C:\\Games\\Save", 8},
        {"NoSeparatorHere", '\\', "NoSeparatorHere", -1},
        {"C:\\Save", '\\', "C:", -1},
        {"\\", '\\', "", -1},
        {"\\\\", '\\', "\\", 0},
        {"", '\\', "", -1},
        {"a/b/c/d", '/', "a/b/c", 3},
        {"C:\\Games\\Save", '/', "C:\\Games\\Save", -1},
        {"C:\\Games", '\0', "C:\\Games", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.character);
        char buffer[64] = {};
        std::strcpy(buffer, c.text);
        // A marker past the terminator, re-checked at the end, shows the search never reads or
        // writes beyond the first zero.
        std::strcpy(buffer + std::strlen(c.text) + 1, "tail");   // beyond the zero: never read as text
        char* result = loader::FindSeparatorBeforeLast(buffer, c.character);
        EXPECT_STREQ(buffer, c.textAfter);
        if (c.resultIndex < 0)
            EXPECT_EQ(result, nullptr);
        else
            EXPECT_EQ(result, buffer + c.resultIndex);
        EXPECT_STREQ(buffer + std::strlen(c.text) + 1, "tail");
    }
}

// A null text gives null rather than a read through it.
TEST(FindSeparatorBeforeLast, NullTextIsNull) { EXPECT_EQ(loader::FindSeparatorBeforeLast(nullptr, '\\'), nullptr); }

// Fog pushes the text and the character and expects them gone on return.
TEST(FindSeparatorBeforeLast, RemovesItsTwoStackArguments) {
    char text[] = "C:\\Games\\Save\\";
    // Called the way Fog calls it: the text pointer and the character go in as two stack words,
    // with 4-byte alignment.
    sim::CallOutcome out = sim::CallWithRegisters(reinterpret_cast<const void*>(&loader::FindSeparatorBeforeLast),
                                                  {.ebx = 0xB0, .esi = 0x50, .edi = 0xD0, .ebp = 0xBE},
                                                  {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(text)), '\\'}, 4);
    // 8 bytes removed means the routine pops both 4-byte arguments itself.
    EXPECT_EQ(out.bytesRemoved, 8);
    EXPECT_EQ(out.regs.eax, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(text + 8)));
    EXPECT_STREQ(text, "C:\\Games\\Save");
    // The registers set on entry must come back unchanged.
    EXPECT_EQ(out.regs.ebx, 0xB0u);
    EXPECT_EQ(out.regs.esi, 0x50u);
    EXPECT_EQ(out.regs.edi, 0xD0u);
    EXPECT_EQ(out.regs.ebp, 0xBEu);
}

}   // namespace
