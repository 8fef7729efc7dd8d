#include "morvane/client/ChatPrint.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/morvane/binding/BindingTestSupport.h"

namespace mrvn::test {
namespace {

constexpr uint32_t kPrintGameMessage = 0x7D850;

// The host's message print as a recorder at its offset in D2Client; the text
// lives on the caller's stack, so it is copied during the call.
class ChatPrintTest : public BindingTest {
protected:
    void SetUp() override {
        BindingTest::SetUp();
        sim::AddModule("D2CLIENT.dll", 0x100000);
        sim::PlaceRoutine("D2CLIENT.dll", kPrintGameMessage, print_.entry());
        print_.setHandler([this](const sim::RecordedCall& call) {
            const auto* text = reinterpret_cast<const char16_t*>(call.regs.ecx);
            texts_.emplace_back(text, kChatLineWideChars);
            colours_.push_back(static_cast<int>(call.regs.edx));
            return 0u;
        });
    }
    // The text up to its terminator; the rest of the 304 characters must be zero.
    std::u16string Printed(size_t i) const {
        const std::u16string& all = texts_.at(i);
        const size_t end = all.find(u'\0');
        EXPECT_NE(end, std::u16string::npos);
        EXPECT_EQ(all.find_first_not_of(u'\0', end), std::u16string::npos) << "garbage behind the text";
        return all.substr(0, end);
    }

    sim::Recorder print_{0, 0};
    std::vector<std::u16string> texts_;
    std::vector<int> colours_;
};

TEST_F(ChatPrintTest, FormatsAndPrintsInTheGivenColour) {
    PrintChatLine(7, "Old path: %s", "C:\\Games\\Save\\");
    PrintChatLine(1, "%d of %d", 3, 10);
    ASSERT_EQ(print_.calls().size(), 2u);
    EXPECT_EQ(Printed(0), u"Old path: C:\\Games\\Save\\");
    EXPECT_EQ(Printed(1), u"3 of 10");
    EXPECT_EQ(colours_, (std::vector<int>{7, 1}));
}

TEST_F(ChatPrintTest, LongLinesAreCutTo151Characters) {
    const std::string longText(200, 'a');
    PrintChatLine(0, "%s", longText.c_str());
    ASSERT_EQ(print_.calls().size(), 1u);
    EXPECT_EQ(Printed(0), std::u16string(151, u'a'));

    const std::string exact(151, 'b');
    PrintChatLine(0, "%s", exact.c_str());
    EXPECT_EQ(Printed(1), std::u16string(151, u'b'));
}

TEST_F(ChatPrintTest, OutsideTextIsPrintedLiterally) {
    // A path or chat text holding conversions stays text when passed as an argument.
    PrintChatLine(8, "New Path: %s", "D:\\100%s\\%n%x");
    EXPECT_EQ(Printed(0), u"New Path: D:\\100%s\\%n%x");
}

TEST_F(ChatPrintTest, CodePageCharactersAreWidened) {
    PrintChatLine(4, "%s",
                  "\xFF"
                  "c4caf\xE9 \x80");
    EXPECT_EQ(Printed(0), u"\u00FFc4caf\u00E9 \u20AC");
}

}   // namespace
}   // namespace mrvn::test
