// The item name suffix of ethereal and socketed items and the normal item's
// empty text line, on the simulated world with stand-in strings.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/client/ItemNameText.h"
#include "morvane/core/ids/ItemQualities.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;

// These are the two flag bits the suffix asks about. The test expects the ethereal bit to be asked
// first and the socketed bit second.
constexpr uint32_t kEthereal = 0x400000, kSocketed = 0x800;
// This format prints the count followed by a star set between two colour codes. Under cutting, the
// colour codes are the first thing lost.
const char* const kMarkedFormat =
    " (%i)\xFF"
    "c1*\xFF"
    "c3";

class ItemNameText : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // String 3998 is the closing text, 22745 the ethereal opening and 3453 the socket word.
        world().SetString(3998, u"]");
        world().SetString(22745, u"[Eth");
        world().SetString(3453, u"Sock");
        MRVN_STAND_IN(world(), D2COMMON_CheckItemFlag,
                      [this](Unit* item, uint32_t flag, int32_t line, const char* file) -> int32_t {
                          flagAsks_.push_back({flag, line, file});
                          // An item missing from flags_ reads 0 from the map, so it has no flags.
                          return (flags_[item] & flag) != 0 ? 1 : 0;
                      });
        // The socket count defaults to 3, which is the "(3)" seen in the expected names.
        MRVN_STAND_IN(world(), D2COMMON_Ord10366, [this](Unit*) { return count_; });
        // The host's formatter: a printf into a sized buffer.
        MRVN_STAND_IN(world(), STORM_FormatString,
                      [this](char* buffer, uint32_t size, const char* format, int32_t value) {
                          formats_.push_back(format);
                          sizes_.push_back(size);
                          // snprintf stops at size − 1 and terminates the output, so a count that
                          // does not fit shows up cut rather than overflowing.
                          return std::snprintf(buffer, size, format, value);
                      });
    }
    // The name an item gets, starting from `name`.
    std::u16string Named(Unit* item, const std::u16string& name) {
        // Eight guard characters after the real buffer are filled with '#'. The loop below fails
        // if the suffix wrote into any of them.
        char16_t buffer[kItemNameBufferChars + 8];
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        std::copy(name.begin(), name.end(), buffer);
        buffer[name.size()] = 0;
        ::AppendItemQuantityText(buffer, item);
        for (size_t i = kItemNameBufferChars; i < std::size(buffer); ++i)
            EXPECT_EQ(buffer[i], u'#') << "past the buffer";
        // The returned string ends at the first terminator written into the buffer.
        return buffer;
    }

    struct FlagAsk {
        uint32_t flag;
        int32_t line;
        std::string file;
    };
    std::map<Unit*, uint32_t> flags_;
    int32_t count_ = 3;
    std::vector<FlagAsk> flagAsks_;
    std::vector<std::string> formats_;
    std::vector<uint32_t> sizes_;
};

// For an item that is both ethereal and socketed, the name is built as "[Eth", then ", Sock", then
// " (3)", then "]". Without the ethereal flag, the ", " comes straight after the name.
TEST_F(ItemNameText, SuffixByFlagsAndCountMark) {
    struct Case {
        const char* what;
        uint32_t flags;
        int32_t stat360;
        std::u16string name;
    };
    const Case cases[] = {
        {"neither flag", 0, 0, u"Axe"},
        {"ethereal", kEthereal, 0, u"Axe[Eth]"},
        {"socketed, not ethereal: the comma is kept", kSocketed, 0, u"Axe, Sock (3)]"},
        {"ethereal and socketed", kEthereal | kSocketed, 0, u"Axe[Eth, Sock (3)]"},
        {"socketed with stat 360 at 32: the marked count", kSocketed, 32, u"Axe, Sock (3)\u00FFc1*\u00FFc3]"},
        {"stat 360 at another value", kEthereal | kSocketed, 31, u"Axe[Eth, Sock (3)]"},
        {"other flags only", 0x10 | 0x1000, 32, u"Axe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Unit* item = world().AddItem("axe ", 28, 4);
        flags_[item] = c.flags;
        world().SetBaseStat(item, 360, c.stat360);
        flagAsks_.clear();
        formats_.clear();
        EXPECT_EQ(Named(item, u"Axe"), c.name);
        // Both flags are asked, with the host's source tag and lines.
        ASSERT_EQ(flagAsks_.size(), 2u);
        EXPECT_EQ(flagAsks_[0].flag, kEthereal);
        // The line numbers and file tag are the host's own, and the test expects them verbatim.
        EXPECT_EQ(flagAsks_[0].line, 1729);
        EXPECT_EQ(flagAsks_[1].flag, kSocketed);
        EXPECT_EQ(flagAsks_[1].line, 1737);
        for (const FlagAsk& ask : flagAsks_) EXPECT_EQ(ask.file, "..\\Source\\D2Client\\UI\\inv");
        // Only a socketed item's count is formatted, with one of the two fixed formats.
        if ((c.flags & kSocketed) == 0) {
            EXPECT_TRUE(formats_.empty());
        } else {
            // Only a stat 360 value of exactly 32 picks the marked format. A value of 31 gets the
            // plain " (%i)".
            EXPECT_EQ(formats_, (std::vector<std::string>{c.stat360 == 32 ? kMarkedFormat : " (%i)"}));
            // The count is always formatted within kCountTextBytes.
            EXPECT_EQ(sizes_.back(), kCountTextBytes);
        }
    }
}

TEST_F(ItemNameText, LongTextsAreCutToTheirBuffers) {
    Unit* item = world().AddItem("axe ", 28, 4);
    flags_[item] = kEthereal | kSocketed;

    // The closing text keeps 15 characters.
    world().SetString(3998, u"0123456789ABCDEFGHIJ");
    // "0123456789ABCDE" is the first 15 characters of the 20-character closing text.
    EXPECT_EQ(Named(item, u"Axe"), u"Axe[Eth, Sock (3)0123456789ABCDE");

    // The count is formatted within 14 bytes, the format's colour codes cut first.
    world().SetString(3998, u"]");
    world().SetBaseStat(item, 360, 32);
    count_ = 2147483647;
    // " (2147483647)" is 13 characters, which with its terminator fills the 14 bytes. The star and
    // the colour codes are therefore all dropped.
    EXPECT_EQ(Named(item, u"Axe"), u"Axe[Eth, Sock (2147483647)]");
    EXPECT_EQ(sizes_.back(), kCountTextBytes);
    EXPECT_EQ(formats_.back(), kMarkedFormat);

    // The name never passes 127 characters.
    count_ = 3;
    const std::u16string longName(120, u'n');
    const std::u16string named = Named(item, longName);
    // The 120 name characters plus the 7 characters of "[Eth, S" make 127, one short of the buffer
    // size, leaving room for the terminator.
    EXPECT_EQ(named.size(), kItemNameBufferChars - 1);
    EXPECT_EQ(named, longName + u"[Eth, S");
    // A 127-character name already fills the buffer, so nothing is appended.
    EXPECT_EQ(Named(item, std::u16string(127, u'n')), std::u16string(127, u'n')) << "a full name stays full";

    // A name without a terminator in the buffer is left alone.
    char16_t unterminated[kItemNameBufferChars];
    // A buffer with no terminator anywhere is not touched at all.
    std::fill(std::begin(unterminated), std::end(unterminated), u'x');
    ::AppendItemQuantityText(unterminated, item);
    for (char16_t c : unterminated) EXPECT_EQ(c, u'x');

    // Nothing for no item or no buffer.
    EXPECT_EQ(Named(nullptr, u"Axe"), u"Axe");
    ::AppendItemQuantityText(nullptr, item);
}

TEST_F(ItemNameText, TheSuffixAllocatesNothing) {
    Unit* item = world().AddItem("axe ", 28, 4);
    flags_[item] = kEthereal | kSocketed;
    char16_t name[kItemNameBufferChars] = u"Axe";
    AppendItemQuantityText(name, item);   // thunks bind on their first call
    name[3] = 0;
    world().ClearCalls();
    {
        testing::AllocationScope scope;
        AppendItemQuantityText(name, item);
        EXPECT_EQ(scope.count(), 0u);
    }
    EXPECT_EQ(std::u16string(name), u"Axe[Eth, Sock (3)]");
}

TEST_F(ItemNameText, NormalItemsGetAnEmptyLine) {
    auto& host = MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_Off8D600,
                                       [](uint32_t eax, const char16_t*, Unit*) -> uint32_t { return eax + 1; });
    static const char16_t kText[] = u"Durability";
    static const char16_t kEmpty[] = u"";
    struct Case {
        const char* what;
        Unit* unit;
        const char16_t* text;
        const char16_t* handed;
    };
    Unit* normal = world().AddItem("axe ", 28, kItemQualityNormal);
    Unit* magic = world().AddItem("axe ", 28, 4);
    Unit* bare = world().AddItem("axe ", 28, kItemQualityNormal);
    // An item with no typeData counts as having no item data, and its text is passed through
    // unchanged.
    bare->typeData = nullptr;
    const Case cases[] = {
        {"normal quality: the text's end", normal, kText, kText + 10},
        {"magic quality: the text", magic, kText, kText},
        {"normal quality, empty text", normal, kEmpty, kEmpty},
        {"no item data", bare, kText, kText},
        {"a unit that is not an item", world().AddMonster(3), kText, kText},
        {"no unit", nullptr, kText, kText},
        {"no text", normal, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.clear();
        EXPECT_EQ(::SkipTextForNormalItems(0x700, c.text, c.unit), 0x701u);
        ASSERT_EQ(host.calls().size(), 1u);
        EXPECT_EQ(host.last(), (std::vector<uint32_t>{0x700, ToWord(c.handed), ToWord(c.unit)}));
    }
}

}   // namespace
}   // namespace mrvn
