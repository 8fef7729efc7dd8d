// The area's stat text: each stat's line in the host's description style
// (nine function families by value position), stats of one group with equal
// values merged into the group's wording, the order by priority, the level
// name in the type's colour, and the last 507 characters kept.
#include "morvane/client/StatListText.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/records/DataTables.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/client/ClientMessageHandlers.h"
#include "morvane/shared/CustomMessages.h"
#include "morvane/skills/MessageHandlers.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

// Drives FormatAreaStatsText through Text and FormatStatDescriptionLine directly for single lines.
// Text builds a UnitStatsMsg from a stat list and returns the global gAreaStatsText that the
// formatter fills. SetUp gives each stat an ItemStatCostRecord and two strings through Describe,
// makes stats 39 and 43 one group with its own wording, and names level kLevel "Vale". Every
// expected text starts with kC3, the colour code the formatter puts first. The last test sends the
// message through HandleUnitStatsMsg to show that the whole path fills the same buffer without
// allocating.
constexpr char16_t kC3[] = u"\u00FFc3";

struct Stat {
    int32_t id, value;
};

class StatListText : public testing::WorldTest {
protected:
    // The only level the name lambda answers with "Vale"; every other level gives "?".
    static constexpr int32_t kLevel = 150;
    static constexpr int32_t kNoLevel = 0;

    void SetUp() override {
        WorldTest::SetUp();
        // The buffer is global and shared by every test, so it starts empty and no result can
        // carry over from an earlier test.
        gAreaStatsText[0] = 0;
        costs_ = world().MakeItemStatCostRecords(500);
        // 200 level records, so level 200 in the level-name test lies just past the table.
        world().MakeLevelRecords(200);
        MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_GetLevelName,
                              [](int32_t level) -> const char16_t* { return level == kLevel ? u"Vale" : u"?"; });
        // Fire (39) and cold (43) resistance share group 1; the group's own
        // wording is "+n% All Resistances", or its negative string.
        Describe(39, 4, 2, u"Fire Resist", u"", 5);
        Describe(43, 4, 2, u"Cold Resist", u"", 5);
        for (int32_t stat : {39, 43}) {
            ItemStatCostRecord& r = costs_[stat];
            // Group 1, function 4 at position 1, gives "+n% All Resistances" when both stats carry
            // the same value.
            r.group = 1, r.groupDescFunction = 4, r.groupValuePosition = 1;
            r.groupNegativeStringId = 3001, r.groupStringId = 3002, r.groupSecondStringId = 3003;
        }
        world().SetString(3001, u"Resistances Down");
        world().SetString(3002, u"All Resistances");
        Describe(50, 5, 1, u"Mana Regen", u"", 7);
        Describe(20, 20, 1, u"Slower", u"", 30);
        Describe(21, 21, 2, u"Less Defense", u"", 31);
        Describe(7, 1, 1, u"Life", u"", 1);
        // These three get ordinary records so the first test shows they are left out by their id,
        // not for lack of a record.
        for (int32_t stat : {360, 361, 458}) Describe(stat, 1, 0, u"Hidden", u"", 0);
    }
    void TearDown() override {
        gAreaStatsText[0] = 0;
        WorldTest::TearDown();
    }

    // A stat's record: function, position, its two strings and its priority.
    void Describe(int32_t stat, uint8_t function, uint8_t position, const std::u16string& s1, const std::u16string& s2,
                  uint16_t priority) {
        ItemStatCostRecord& r = costs_[stat];
        r.descFunction = function, r.descValuePosition = position, r.priority = priority;
        // Two string ids per stat, 1000+2*stat and the next, so stats below 1000 never reach the
        // group's ids 3001 to 3003.
        r.descStringId = static_cast<uint16_t>(1000 + 2 * stat);
        r.descSecondStringId = static_cast<uint16_t>(1001 + 2 * stat);
        world().SetString(1000 + 2 * stat, s1);
        world().SetString(1001 + 2 * stat, s2);
    }

    // The text a message with these stats, its count, area and type gives.
    static std::u16string Text(const std::vector<Stat>& stats, int32_t area = kNoLevel, uint8_t type = 4,
                               int32_t count = -1) {
        UnitStatsMsg msg{};
        msg.id = kUnitStatsMsgId;
        // Entries past kAreaStatsEntries don't fit the message; entryCount can still claim more,
        // as the count test does with 60.
        for (size_t i = 0; i < stats.size() && i < kAreaStatsEntries; ++i) {
            msg.entries[i].statId = static_cast<uint16_t>(stats[i].id);
            msg.entries[i].value = stats[i].value;
        }
        // A negative count stands for the number of stats given.
        msg.entryCount = static_cast<uint16_t>(count < 0 ? stats.size() : static_cast<size_t>(count));
        msg.areaId = static_cast<uint16_t>(area);
        msg.typeByte = type;
        // The first entry, the area and the type are passed separately from the message, in the
        // form the formatter takes them.
        FormatAreaStatsText(&msg.entries[0], area, &msg, type);
        return gAreaStatsText;
    }

    ItemStatCostRecord* costs_ = nullptr;
};

TEST_F(StatListText, LinesInPriorityOrderWithGroupsMergedAndHiddenStatsLeftOut) {
    struct Case {
        const char* name;
        std::vector<Stat> stats;
        std::u16string text;
    };
    // Priorities are Life 1, both resistances 5 and Slower 30, so lines run from the lowest number
    // up. Stat 499 has an all-zero record whose function 0 writes nothing, while 500 and 65535 lie
    // past the 500 records. Function 5 gives 64*100/128 = 50, and -65*100/128 = -50.78 cut to -50.
    // Negating INT32_MIN needs 64 bits to print 2147483648.
    const Case cases[] = {
        {"one group, equal values: the group's line", {{39, 30}, {43, 30}}, u"+30% All Resistances\n"},
        {"one group, negative equal values: its negative string", {{39, -5}, {43, -5}}, u"+-5% Resistances Down\n"},
        {"one group, unequal values: their own lines", {{39, 30}, {43, 20}}, u"Fire Resist +30%\nCold Resist +20%\n"},
        {"by priority, equal priorities in message order",
         {{20, 3}, {43, 20}, {7, 9}, {39, 30}},
         u"+9 Life\nCold Resist +20%\nFire Resist +30%\n-3% Slower\n"},
        {"360, 361 and 458 never shown", {{360, 1}, {7, 2}, {361, 1}, {458, 1}}, u"+2 Life\n"},
        {"function 5 scales by 100/128 towards zero", {{50, 64}, {50, -65}}, u"50 Mana Regen\n-50 Mana Regen\n"},
        {"functions 20 and 21 negate, in 64 bits",
         {{20, INT32_MIN}, {21, -7}},
         u"2147483648% Slower\nLess Defense 7\n"},
        {"a stat without a record is skipped", {{499, 1}, {500, 4}, {65535, 4}, {7, 1}}, u"+1 Life\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The colour code leads the text even with no area.
        EXPECT_EQ(Text(c.stats), kC3 + c.text);
    }
}

TEST_F(StatListText, FifteenDistinctStatsAtMostAndTheCountHeldAt24) {
    std::vector<Stat> stats;
    std::u16string lines;
    // 24 stats of priority 0 named Sa to Sx; only the first 15 in message order, Sa to So, get a
    // line.
    for (int32_t stat = 100; stat < 124; ++stat) {
        const std::u16string name = u"S" + std::u16string(1, static_cast<char16_t>(u'a' + stat - 100));
        Describe(stat, 1, 0, name, u"", 0);
        stats.push_back({stat, 1});
        if (stat < 115) lines += name + u"\n";
    }
    EXPECT_EQ(Text(stats), kC3 + lines) << "the 16th and later ignored";

    // The last of 24 entries is read with a count of 60; nothing after the entries is.
    std::vector<Stat> hidden(23, Stat{360, 1});
    hidden.push_back({7, 5});
    // The 23 repeats of stat 360 don't keep life out of the 15 lines, and the count of 60 is held
    // to the 24 entries, so life at index 23 is still read.
    EXPECT_EQ(Text(hidden, kNoLevel, 4, 60), std::u16string(kC3) + u"+5 Life\n");
    // A count of 23 stops just before life, leaving only the colour code.
    EXPECT_EQ(Text(hidden, kNoLevel, 4, 23), std::u16string(kC3));
}

TEST_F(StatListText, TheLevelNameInTheTypesColourAndTheEndKeptWhenTooLong) {
    struct Case {
        uint8_t type;
        const char16_t* colour;
    };
    // Types 4, 6 and 7 have their own colour codes; 0, 5 and 255 all fall back to code 0.
    for (const Case& c : {Case{4, u"\u00FFc3"}, Case{6, u"\u00FFc9"}, Case{7, u"\u00FFc4"}, Case{0, u"\u00FFc0"},
                          Case{5, u"\u00FFc0"}, Case{255, u"\u00FFc0"}}) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(Text({{7, 1}}, kLevel, c.type), kC3 + std::u16string(u"+1 Life\n") + c.colour + u"Vale");
    }
    EXPECT_EQ(Text({{7, 1}}, kNoLevel), kC3 + std::u16string(u"+1 Life\n")) << "no level record: no name";
    EXPECT_EQ(Text({{7, 1}}, 200), kC3 + std::u16string(u"+1 Life\n")) << "beyond the level table";

    // Fifteen lines of 40 characters: the front is cut and marked.
    std::vector<Stat> stats;
    for (int32_t stat = 100; stat < 115; ++stat) {
        // Each line is 39 letters plus its break, 'a' through 'o', so the text reaches 3 + 15*40 +
        // 3 + 4 = 610 characters before the cut.
        Describe(stat, 1, 0, std::u16string(39, static_cast<char16_t>(u'a' + stat - 100)), u"", 0);
        stats.push_back({stat, 1});
    }
    for (uint8_t type : {4, 6, 7, 9}) {
        SCOPED_TRACE(type);
        const std::u16string text = Text(stats, kLevel, type);
        const std::u16string end = std::u16string(type == 4   ? u"\u00FFc3"
                                                  : type == 6 ? u"\u00FFc9"
                                                  : type == 7 ? u"\u00FFc4"
                                                              : u"\u00FFc0") +
                                   u"Vale";
        // The cut keeps the last kAreaStatsTextChars characters and overwrites the front with the
        // colour code and "[...]", 8 characters in all.
        ASSERT_EQ(text.size(), kAreaStatsTextChars);
        EXPECT_EQ(text.substr(0, 8), u"\u00FFc3[...]");
        EXPECT_EQ(text.substr(text.size() - end.size()), end);
        // After the mark, the characters the cut kept: the last line is whole.
        EXPECT_EQ(text.substr(text.size() - end.size() - 40, 40), std::u16string(39, u'o') + u"\n");
    }
    // The terminator lands just after the kept characters.
    EXPECT_EQ(gAreaStatsText[kAreaStatsTextChars], 0);
}

// Only a text longer than the 507 characters kept is cut and marked: one of
// exactly 507 is kept whole.
TEST_F(StatListText, TheCutMarkOnlyForATextLongerThanWhatIsKept) {
    struct Case {
        size_t lastLine;   // characters of the last line, its line break included
        bool cut;
    };
    // The colour code (3) and twelve lines of 40 make 483.
    for (const Case& c : {Case{23, false}, Case{24, false}, Case{25, true}, Case{26, true}}) {
        SCOPED_TRACE(c.lastLine);
        std::vector<Stat> stats;
        std::u16string whole = kC3;
        for (int32_t stat = 100; stat < 113; ++stat) {
            // Stats 100 to 111 take 39 letters and a break each, and the last takes lastLine-1
            // letters, so the text is 506, 507, 508 or 509 long.
            const size_t chars = stat < 112 ? 39 : c.lastLine - 1;
            const std::u16string line(chars, static_cast<char16_t>(u'a' + stat - 100));
            Describe(stat, 1, 0, line, u"", 0);
            stats.push_back({stat, 1});
            whole += line + u"\n";
        }
        ASSERT_EQ(whole.size(), 483 + c.lastLine);
        const std::u16string text = Text(stats);
        if (c.cut) {
            ASSERT_EQ(text.size(), kAreaStatsTextChars);
            EXPECT_EQ(text.substr(0, 8), u"\u00FFc3[...]");
            // After the 8-character mark come the last 499 characters of the whole text.
            EXPECT_EQ(text.substr(8), whole.substr(whole.size() - kAreaStatsTextChars + 8));
        } else {
            // At 506 and 507 characters the text fits and carries no mark.
            EXPECT_EQ(text, whole);
        }
    }
}

TEST_F(StatListText, EachFunctionFamilyAtEachPosition) {
    // Stat 9 gets a second string, which only functions 6 to 10 show.
    Describe(9, 0, 0, u"Life", u"Extra", 0);
    struct Case {
        int32_t function;
        std::u16string atPosition[3];
    };
    // Position 1 puts the value before the string and 2 after it; 0 shows only the string and 3
    // writes nothing. Functions 5 and 10 scale 12 by 100/128 to 9, functions 20 and 21 print the
    // negated value, and 255 behaves like 1, 11, 19 and 22.
    const Case cases[] = {
        {1, {u"Life\n", u"+12 Life\n", u"Life +12\n"}},
        {11, {u"Life\n", u"+12 Life\n", u"Life +12\n"}},
        {19, {u"Life\n", u"+12 Life\n", u"Life +12\n"}},
        {22, {u"Life\n", u"+12 Life\n", u"Life +12\n"}},
        {255, {u"Life\n", u"+12 Life\n", u"Life +12\n"}},
        {2, {u"Life\n", u"12% Life\n", u"Life 12%\n"}},
        {20, {u"Life\n", u"-12% Life\n", u"Life -12%\n"}},
        {3, {u"Life\n", u"12 Life\n", u"Life 12\n"}},
        {5, {u"Life\n", u"9 Life\n", u"Life 9\n"}},
        {21, {u"Life\n", u"-12 Life\n", u"Life -12\n"}},
        {4, {u"Life\n", u"+12% Life\n", u"Life +12%\n"}},
        {6, {u"Life Extra\n", u"+12 Life Extra\n", u"Life +12 Extra\n"}},
        {7, {u"Life Extra\n", u"12% Life Extra\n", u"Life 12% Extra\n"}},
        {10, {u"Life Extra\n", u"9% Life Extra\n", u"Life 9% Extra\n"}},
        {8, {u"Life Extra\n", u"+12% Life Extra\n", u"Life +12% Extra\n"}},
        {9, {u"Life Extra\n", u"12 Life Extra\n", u"Life 12 Extra\n"}},
        {0, {u"", u"", u""}},
    };
    for (const Case& c : cases) {
        for (uint8_t position = 0; position <= 3; ++position) {
            SCOPED_TRACE(std::to_string(c.function) + " at " + std::to_string(position));
            costs_[9].descFunction = static_cast<uint8_t>(c.function);
            costs_[9].descValuePosition = position;
            char16_t line[64];
            // Filled with '#' so the test can see whether a terminator was written.
            std::fill(std::begin(line), std::end(line), u'#');
            const size_t written = FormatStatDescriptionLine(line, std::size(line), 9, 12, false);
            const std::u16string expected = position < 3 ? c.atPosition[position] : u"";
            EXPECT_EQ(std::u16string(line, written), expected);
            // The terminator is only checked when there is text.
            if (!expected.empty()) {
                EXPECT_EQ(line[written], 0);
            }
        }
    }
}

TEST_F(StatListText, ALineStaysWithinItsRoomAndANullStringIsEmpty) {
    char16_t line[16];
    std::fill(std::begin(line), std::end(line), u'#');
    EXPECT_EQ(FormatStatDescriptionLine(line, 5, 7, 12, false), 4u);   // "+12 Life\n" in 5
    // The room counts the terminator: four characters and a 0 fill the five.
    EXPECT_EQ(std::u16string(line, 5), std::u16string(u"+12 ") + u'\0');
    EXPECT_EQ(line[5], u'#');
    // A room of 0 returns 0 and leaves the buffer as the previous call left it.
    EXPECT_EQ(FormatStatDescriptionLine(line, 0, 7, 12, false), 0u);
    EXPECT_EQ(line[0], u'+') << "no room: nothing written";

    // With every string lookup null, the name reads as empty, and only the value, its space and
    // the break remain.
    MRVN_STAND_IN(world(), D2LANG_GetStringByIndex, [](int32_t) -> const char16_t* { return nullptr; });
    EXPECT_EQ(Text({{7, 3}}), kC3 + std::u16string(u"+3 \n"));
}

TEST_F(StatListText, AUnitStatsMessageFillsTheTextWithoutAllocating) {
    UnitStatsMsg msg{};
    msg.id = kUnitStatsMsgId;
    msg.entries[0].statId = 39, msg.entries[0].value = 30;
    msg.entries[1].statId = 43, msg.entries[1].value = 30;
    msg.entries[2].statId = 7, msg.entries[2].value = 2;
    msg.entryCount = 3;
    msg.areaId = kLevel;
    msg.typeByte = 7;
    HandleUnitStatsMsg(msg.bytes);   // binds the host routines it reaches
    gAreaStatsText[0] = 0;
    // Counting starts after the binding call, so any allocation counted comes from handling the
    // message itself.
    testing::AllocationScope scope;
    HandleUnitStatsMsg(msg.bytes);
    EXPECT_EQ(scope.count(), 0u);
    // Life (priority 1) comes before the group line (priority 5), and type 7 colours the level
    // name with code 4.
    EXPECT_EQ(std::u16string(gAreaStatsText), kC3 + std::u16string(u"+2 Life\n+30% All Resistances\n\u00FFc4Vale"));
}

}   // namespace
}   // namespace mrvn
