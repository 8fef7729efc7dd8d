// Level-type names and strict numbers, and the host's level-type parse
// reaching them at its patched site.
#include <gtest/gtest.h>

#include <string>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/PatchAppliers.h"
#include "morvane/rules/LevelTypeNames.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

TEST(LevelTypeNames, NamesAndStrictNumbers) {
    struct Case {
        const char* text;
        int32_t expected;
    };
    // Anything that is not an exact-case name or a plain decimal within int32 range parses to 1.
    // That covers leading or trailing spaces, a plus sign, a lone minus, and 2147483648, one past
    // INT32_MAX.
    const Case cases[] = {
        {"3 Dungeon", 24},
        {"None", 0},
        {"1 Town", 1},
        {"1 Monestary", 5},
        {"5 Lava", 35},
        {"4 Lava", 28},
        {"17", 17},
        {"0", 0},
        {"-3", -3},
        {"-0", 0},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"Swamp", 1},
        {"", 1},
        {"12abc", 1},
        {" 7", 1},
        {"7 ", 1},
        {"+7", 1},
        {"-", 1},
        {"2147483648", 1},
        {"-2147483649", 1},
        {"99999999999999999999", 1},
        {"3 dungeon", 1},
        {"3 Dungeon ", 1},
        {"1 Monastery", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseLevelTypeName(c.text), c.expected) << '"' << c.text << '"';
    // A null pointer gets the same fallback of 1.
    EXPECT_EQ(ParseLevelTypeName(nullptr), 1);

    // The table has 36 entries, and their values must sum to 630, the total of 0 through 35.
    EXPECT_EQ(LevelTypeNames.size(), 36u);
    int32_t id = 0;
    for (const auto& [name, value] : LevelTypeNames) {
        (void)name;
        id += value;
    }
    EXPECT_EQ(id, 35 * 36 / 2) << "every id 0..35 once";
}

using LevelTypeSite = testing::WorldTest;

TEST_F(LevelTypeSite, TheHostsParseReachesTheNames) {
    LoadGameModules();
    ASSERT_EQ(ApplyPatchTable(), 1);
    // The patched call site is the module's load handle plus a fixed offset, so ApplyPatchTable
    // must have succeeded first.
    uint8_t* site = static_cast<uint8_t*>(gModuleTable[kD2Common].handle) + 0x6CEF4;
    // A negative id comes back as its 32-bit pattern, so -12 is compared as 0xFFFFFFF4.
    for (auto [text, id] :
         {std::pair{"2 Tomb", 17u}, std::pair{"-12", static_cast<uint32_t>(-12)}, std::pair{"Swamp", 1u}}) {
        // The text pointer goes in eax, and every other register gets a distinct marker so that
        // any clobbering shows.
        sim::Regs in{.eax = testing::ToWord(text),
                     .ecx = 0xC1C1,
                     .edx = 0xD2D2,
                     .ebx = 0xB0B0,
                     .esi = 0x5151,
                     .edi = 0xD1D1,
                     .ebp = 0xE0E0};
        const sim::CallOutcome out = sim::CallWithRegisters(testing::WrapHostCallAt(site, {}), in, {}, 4);
        EXPECT_EQ(out.regs.eax, id) << text;
        // The routine must pop no stack bytes and must return ebx, esi, edi and ebp unchanged.
        EXPECT_EQ(out.bytesRemoved, 0);
        EXPECT_EQ(out.regs.ebx, in.ebx);
        EXPECT_EQ(out.regs.esi, in.esi);
        EXPECT_EQ(out.regs.edi, in.edi);
        EXPECT_EQ(out.regs.ebp, in.ebp);
    }
}

}   // namespace
}   // namespace mrvn
