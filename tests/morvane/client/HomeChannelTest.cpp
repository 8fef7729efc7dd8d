// The home-channel commands typed in the Battle.net chat, against stand-ins
// for the chat screen's routines and controls.
#include "morvane/binding/HostEdges.h"
#include "morvane/client/HomeChannel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "morvane/core/Cp1252Utf8.h"
#include "tests/morvane/core/SettingsFolder.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn::testing {
namespace {

using Lines = std::vector<std::string>;

WinControl* const kMessages = reinterpret_cast<WinControl*>(0x4D5347);
WinControl* const kInput = reinterpret_cast<WinControl*>(0x494E50);

// Turns the UTF-16 text the host is handed into UTF-8 for the log. Units below 0x80 become one
// byte and the rest two bytes, which covers the cases' text (é, U+00E9, becomes C3 A9). A null
// pointer gives an empty string.
std::string Utf8(const char16_t* text) {
    std::string out;
    for (; text != nullptr && *text != 0; ++text) {
        const char16_t c = *text;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

class HomeChannel : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        auto name = [](WinControl* control) {
            return control == kMessages ? "messages" : control == kInput ? "input" : "?";
        };
        // Logs "host line" when the line goes on to this routine, which the cases expect for chat,
        // for a word that only begins with /home, and for an empty line.
        MRVN_STAND_IN(world(), D2MULTI_OffCB30, [this] { log_.push_back("host line"); });
        // Records the channel that a /home without a name joins.
        MRVN_STAND_IN(world(), D2MULTI_OffC690,
                      [this](const char* channel) { log_.push_back(std::string("join ") + channel); });
        // Logs the control's text with its colour and two trailing arguments; the cases show
        // colour 3 for a stored name and 1 for the too-long notice.
        MRVN_STAND_IN(world(), D2WIN_SetControlText,
                      [this, name](WinControl* control, const char16_t* text, int32_t colour, int32_t a, int32_t b) {
                          log_.push_back(std::string(name(control)) + " \"" + Utf8(text) + "\" " +
                                         std::to_string(colour) + " " + std::to_string(a) + " " + std::to_string(b));
                      });
        // Ord10042 on the input control with 0 follows every line taken as a home command, so its
        // absence means the line went to the host or there was no input control.
        MRVN_STAND_IN(world(), D2WIN_Ord10042, [this, name](WinControl* control, int32_t value) {
            log_.push_back(std::string("reset ") + name(control) + " " + std::to_string(value));
        });
        world().SetKeyString("BNETHomeTooLong", u"Too long");
        world().SetKeyString("BNETHomeSetChannel", u"Home: %s");
    }

    // Writes a line into the host's typed-line buffer. Zeroing kTypedLineBytes + 1 bytes first
    // clears any tail of a longer earlier line, and a line of that length or more fills the buffer
    // with no terminator.
    void Type(const std::string& line) {
        char* text = reinterpret_cast<char*>(*D2MULTI_Off38F18());
        std::memset(text, 0, kTypedLineBytes + 1);
        std::memcpy(text, line.data(), std::min(line.size(), kTypedLineBytes + 1));
    }

    test::SettingsFolder settings_;
    Lines log_;
};

TEST_F(HomeChannel, TypedLines) {
    // 31 bytes is the longest name that is stored; 32 gets the too-long notice and keeps the old
    // channel.
    const std::string name31(31, 'c'), name32(32, 'c');
    struct Case {
        const char* what;
        std::string typed;
        std::string saved;   // the stored channel before
        Lines log;
        std::string stored;   // after; the file is written only when it changed
        WinControl* messages = kMessages;
        WinControl* input = kInput;
    };
    const Case cases[] = {
        {"/home joins the saved channel", "/home", "Clan", {"join Clan", "reset input 0"}, "Clan"},
        {"/home with none saved joins nothing", "/home", "", {"reset input 0"}, ""},
        {"a blank and nothing after it", "/home ", "Clan", {"reset input 0"}, "Clan"},
        {"a name is stored", "/home Mine", "Clan", {"messages \"Home: Mine\" 3 0 1", "reset input 0"}, "Mine"},
        {"31 bytes", "/home " + name31, "", {"messages \"Home: " + name31 + "\" 3 0 1", "reset input 0"}, name31},
        {"32 bytes", "/home " + name32, "Clan", {"messages \"Too long\" 1 0 1", "reset input 0"}, "Clan"},
        {"/homechannel", "/homechannel x", "", {"messages \"Home: x\" 3 0 1", "reset input 0"}, "x"},
        {"/defaultchannel", "/defaultchannel x", "", {"messages \"Home: x\" 3 0 1", "reset input 0"}, "x"},
        {"everything after the first blank",
         "/home Two Words",
         "",
         {"messages \"Home: Two Words\" 3 0 1", "reset input 0"},
         "Two Words"},
        {"code-page text", "/home Caf\xE9", "", {"messages \"Home: Caf\xC3\xA9\" 3 0 1", "reset input 0"}, "Caf\xE9"},
        {"a word that only begins with /home", "/homes x", "Clan", {"host line"}, "Clan"},
        {"chat", "hello /home", "Clan", {"host line"}, "Clan"},
        {"an empty line", "", "Clan", {"host line"}, "Clan"},
        {"without a message control", "/home Mine", "", {"reset input 0"}, "Mine", nullptr},
        {"without an input control", "/home", "Clan", {"join Clan"}, "Clan", kMessages, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Defaults are restored and the file is removed, so whether Morvane.json exists shows
        // whether this case's command wrote it.
        test::ResetSettingsToDefaults();
        std::remove("Morvane.json");
        gSettings.bnet.default_channel.value = c.saved;
        // Either control may be null in a case; the command then skips only the output that
        // control would have taken.
        MRVN_HOST_VARIABLE(D2MULTI_Off3A0C8) = c.messages;
        MRVN_HOST_VARIABLE(D2MULTI_Off3A0D0) = c.input;
        log_.clear();
        Type(c.typed);
        MrvnEdge_HandleHomeChannelCommand();
        EXPECT_EQ(log_, c.log);
        EXPECT_EQ(gSettings.bnet.default_channel.value, c.stored);
        // The name stays in the code page in memory (Caf plus E9) and goes to the file as UTF-8
        // (C3 A9).
        if (c.stored != c.saved) {
            EXPECT_EQ(test::SettingsFolder::Value("Morvane.json", "/classic_game_settings/bnet", "default_channel"),
                      Cp1252ToUtf8(c.stored))
                << "the file holds UTF-8";
        } else {
            EXPECT_FALSE(test::SettingsFolder::Exists("Morvane.json"));
        }
    }
}

// One %s or %ls is replaced with the name. Text holding any other % sequence, even alongside a %s,
// is shown unchanged.
TEST_F(HomeChannel, TheFeedbackTextIsNeverAFormat) {
    struct Case {
        std::u16string text;
        std::string shown;
    };
    const Case cases[] = {
        {u"%ls joined", "Mine joined"},
        {u"%s%n", "%s%n"},
        {u"%s and %s", "%s and %s"},
        {u"%d", "%d"},
    };
    // Both controls are set once, because every case here takes the stored-name path.
    MRVN_HOST_VARIABLE(D2MULTI_Off3A0C8) = kMessages;
    MRVN_HOST_VARIABLE(D2MULTI_Off3A0D0) = kInput;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        world().SetKeyString("BNETHomeSetChannel", c.text);
        log_.clear();
        Type("/home Mine");
        MrvnEdge_HandleHomeChannelCommand();
        EXPECT_EQ(log_, (Lines{"messages \"" + c.shown + "\" 3 0 1", "reset input 0"}));
    }
}

// The name part is 294 bytes, far over 31, so the result is the too-long notice and the stored
// channel is left as it was.
TEST_F(HomeChannel, TheTypedLineIsReadAtMost256Bytes) {
    MRVN_HOST_VARIABLE(D2MULTI_Off3A0C8) = kMessages;
    MRVN_HOST_VARIABLE(D2MULTI_Off3A0D0) = kInput;
    // 300 bytes with no terminator in the first 256: only those are read.
    Type("/home " + std::string(294, 'z'));
    MrvnEdge_HandleHomeChannelCommand();
    EXPECT_EQ(log_, (Lines{"messages \"Too long\" 1 0 1", "reset input 0"}));
}

}   // namespace
}   // namespace mrvn::testing
