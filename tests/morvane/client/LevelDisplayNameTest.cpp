// The client's level name: the host's name, or in a map level the map notice
// with the map's name appended once as a coloured tag, built in a buffer of
// its own so the notice itself is never written.
#include "morvane/client/LevelDisplayName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/client/StatListText.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

// Builds the level and area records in zeroed byte buffers and answers the host's level-name call
// from a fixed table, so each expected name follows from the level id alone.
class LevelDisplayName : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // The host's names by the level's last digit, from fixed texts.
        hostName_ = &MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_GetLevelName, [](int32_t level) -> const char16_t* {
            static const char16_t* const kNames[] = {u"Level0", u"Level1", u"Level2", u"Level3", u"Level4",
                                                     u"Level5", u"Level6", u"Level7", u"Level8", u"Level9"};
            return kNames[level % 10];
        });
        // In the rows below, levels 176 and 179 take their tag from the first key and 181 and 182
        // from the second, instead of asking the host.
        world().SetKeyString("Zhar the Mad Map", u"Zhar's Map");
        world().SetKeyString("Warlord of Blood Map", u"Warlord's Map");
    }
    void TearDown() override {
        // The notice buffer is shared across tests, so emptying it here keeps one test's notice
        // from reaching the next.
        gAreaStatsText[0] = 0;
        WorldTest::TearDown();
    }
    static void SetNotice(const std::u16string& text) {
        // Keeping the size at most kAreaStatsTextChars leaves the slot at index size free for the
        // terminator, so the buffer holds kAreaStatsTextChars + 1 characters, the span the tests
        // compare.
        ASSERT_LE(text.size(), kAreaStatsTextChars);
        text.copy(gAreaStatsText, text.size());
        gAreaStatsText[text.size()] = 0;
    }
    std::u16string Name(int32_t level, int32_t kind = 0) {
        // The id is stored in one byte, which holds every level the tests use (up to 192); kind
        // defaults to 0, the case that may add a tag.
        level_.levelId = static_cast<uint8_t>(level);
        record_.kind = kind;
        record_.level = &level_;
        return GetLevelDisplayName(&record_);
    }

    // These buffers start zero-filled, so every field the test does not set reads as zero; the
    // references below view these bytes as the records.
    alignas(4) uint8_t levelBytes_[8] = {};
    alignas(4) uint8_t recordBytes_[0x18] = {};
    AreaNameLevel& level_ = *reinterpret_cast<AreaNameLevel*>(levelBytes_);
    AreaNameRecord& record_ = *reinterpret_cast<AreaNameRecord*>(recordBytes_);
    testing::StandIn* hostName_ = nullptr;
};

TEST_F(LevelDisplayName, TheMapNoticeWithItsTagOrTheHostsName) {
    const std::u16string notice = u"\u00FFc3+20% Life\n\u00FFc9Map";
    struct Case {
        const char* name;
        std::u16string notice;
        int32_t level, kind;
        std::u16string shown;
    };
    // The tag is a space, the colour code and the name in brackets, 12 characters for Level0. A
    // 494-character notice plus 12 gives 506, which still fits; 495 plus 12 gives 507, which does
    // not, so that notice comes back alone. Rows 137 and 192 bound the map levels to 138 through
    // 191, and 161 to 163 fall back to the host's name inside that range.
    const Case cases[] = {
        {"a map level", notice, 150, 0, notice + u" \u00FFc4(Level0)"},
        {"kind 59: the host's name at once", notice, 150, 59, u"Level0"},
        {"no notice", u"", 150, 0, u"Level0"},
        {"not a map level", notice, 137, 0, u"Level7"},
        {"the first map level", notice, 138, 0, notice + u" \u00FFc4(Level8)"},
        {"the last map level", notice, 191, 0, notice + u" \u00FFc4(Level1)"},
        {"after the map levels", notice, 192, 0, u"Level2"},
        {"161", notice, 161, 0, u"Level1"},
        {"162", notice, 162, 0, u"Level2"},
        {"163", notice, 163, 0, u"Level3"},
        {"176 by its key", notice, 176, 0, notice + u" \u00FFc4(Zhar's Map)"},
        {"179 by its key", notice, 179, 0, notice + u" \u00FFc4(Zhar's Map)"},
        {"181 by its key", notice, 181, 0, notice + u" \u00FFc4(Warlord's Map)"},
        {"182 by its key", notice, 182, 0, notice + u" \u00FFc4(Warlord's Map)"},
        {"a notice already holding the name", u"In Level5 now", 155, 0, u"In Level5 now"},
        {"one already holding the key's text", u"Zhar's Map", 177, 0, u"Zhar's Map"},
        {"room for the tag: 6 + 6 below 507 - 494", std::u16string(494, u'x'), 150, 0,
         std::u16string(494, u'x') + u" \u00FFc4(Level0)"},
        {"one too long for it", std::u16string(495, u'x'), 150, 0, std::u16string(495, u'x')},
        {"the longest notice", std::u16string(507, u'x'), 150, 0, std::u16string(507, u'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetNotice(c.notice);
        // This snapshot includes the terminator slot and is compared after the call, proving the
        // name is built elsewhere and the notice is only read.
        const std::vector<char16_t> before(gAreaStatsText, gAreaStatsText + kAreaStatsTextChars + 1);
        EXPECT_EQ(Name(c.level, c.kind), c.shown);
        EXPECT_EQ(std::vector<char16_t>(gAreaStatsText, gAreaStatsText + kAreaStatsTextChars + 1), before)
            << "the notice is not written";
    }
}

TEST_F(LevelDisplayName, TheTagIsAppendedOnceAcrossCalls) {
    SetNotice(u"Notice");
    // The second call returns the same text, so each result is rebuilt from the notice rather than
    // appended to the previous one.
    EXPECT_EQ(Name(150), u"Notice \u00FFc4(Level0)");
    EXPECT_EQ(Name(150), u"Notice \u00FFc4(Level0)");
    EXPECT_EQ(Name(157), u"Notice \u00FFc4(Level7)") << "another level, its own tag";
    SetNotice(u"Other");
    EXPECT_EQ(Name(150), u"Other \u00FFc4(Level0)");
    EXPECT_EQ(std::u16string(gAreaStatsText), u"Other");
}

TEST_F(LevelDisplayName, ANoticeWithoutTerminatorIsReadUpToItsLength) {
    for (size_t i = 0; i < kAreaStatsTextChars; ++i) gAreaStatsText[i] = u'y';
    gAreaStatsText[kAreaStatsTextChars] = u'z';   // as a writer without the terminator would leave it
    // Level 150 would normally take a tag. The result is exactly the full buffer of y's, so
    // reading stops at the buffer's length and no tag is added for lack of room.
    EXPECT_EQ(Name(150), std::u16string(kAreaStatsTextChars, u'y'));
}

TEST_F(LevelDisplayName, ShownPerFrameWithoutAllocating) {
    SetNotice(u"Notice");
    record_.level = &level_;
    auto frame = [&] {
        // Level 176 draws its tag from the key text rather than from the host.
        for (int32_t level : {150, 176, 137}) {
            level_.levelId = static_cast<uint8_t>(level);
            GetLevelDisplayName(&record_);
        }
    };
    frame();   // thunks and bridges bind on their first call
    // The recorded calls are cleared so the count below covers only the measured frame.
    hostName_->clear();
    {
        testing::AllocationScope scope;
        frame();
        // Any heap allocation inside the scope counts, so the name must be assembled in fixed
        // storage.
        EXPECT_EQ(scope.count(), 0u);
    }
    EXPECT_EQ(hostName_->calls().size(), 2u) << "the host was asked for 150 and 137";
}

TEST_F(LevelDisplayName, WithoutTheRecordsLevelNothingIsAsked) {
    // A null record and a record without a level both give an empty name, and the check at the end
    // shows the host is never consulted for them.
    EXPECT_EQ(std::u16string(GetLevelDisplayName(nullptr)), u"");
    record_.level = nullptr;
    EXPECT_EQ(std::u16string(GetLevelDisplayName(&record_)), u"");
    EXPECT_TRUE(hostName_->calls().empty());
}

}   // namespace
}   // namespace mrvn
