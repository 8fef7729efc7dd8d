// The four functions that answer the host's registry calls from the settings.
#include "morvane/binding/HostEdges.h"
#include "morvane/core/RegistryEmulation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/morvane/core/SettingsFolder.h"

namespace mrvn::test {
namespace {

// Placed in the result before each call; finding it still there afterwards shows the call wrote
// nothing.
constexpr uint32_t kUntouched = 0xDEADBEEF;
const char* const kKey = "Diablo II";   // ignored, as the flags are

// The tests below expect to start with no Morvane.json and default settings, such as gamma 105 and
// options_music_volume 28.
class RegistryEmulationTest : public ::testing::Test {
protected:
    SettingsFolder folder_;
};

// Each blank or full stop becomes its own underscore, so " ." gives "__" and "master  volume" with
// two blanks gives "master__volume", which is no key.
TEST(NormaliseSettingName, LowerCaseThenBlanksAndFullStopsBecomeUnderscores) {
    const std::pair<const char*, const char*> cases[] = {
        {"Master Volume", "master_volume"},
        {"master.volume", "master_volume"},
        {"MASTER VOLUME", "master_volume"},
        {"master_volume", "master_volume"},
        {"Automap.Party Names", "automap_party_names"},
        {" .", "__"},
        {"", ""},
        {"Gamma\xC9", "gamma\xC9"},   // only ASCII letters change
    };
    for (auto [name, normalised] : cases) EXPECT_EQ(NormaliseSettingName(name), normalised) << name;
}

// Unknown or unreachable names still return 1 and leave the result alone; only a null name or a
// null result pointer returns 0.
TEST_F(RegistryEmulationTest, LoadValue) {
    gSettings.audio.master_volume.value = 37;
    gSettings.video.gamma.value = 140;
    struct Case {
        const char* name;
        bool nullResult;
        int32_t returned;
        uint32_t result;
    };
    const Case cases[] = {
        {"Master Volume", false, 1, 37},
        {"master.volume", false, 1, 37},
        {"MASTER VOLUME", false, 1, 37},
        {"Gamma", false, 1, 140},
        // Not keys the host can reach: the result stays, the call succeeds.
        {"options_music_volume", false, 1, kUntouched},
        {"loot_alloc", false, 1, kUntouched},
        {"dps", false, 1, kUntouched},
        {"dev_aura", false, 1, kUntouched},
        {"Preferred Realm", false, 1, kUntouched},   // a text setting
        {"master  volume", false, 1, kUntouched},
        {"", false, 1, kUntouched},
        // Names as long as the lookup's buffer and longer are no key.
        {"master_volume________________________________________________xyz", false, 1, kUntouched},
        {"Master Volume Master Volume Master Volume Master Volume Master Volume Master Volume", false, 1, kUntouched},
        {nullptr, false, 0, kUntouched},
        {"Master Volume", true, 0, kUntouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        uint32_t result = kUntouched;
        // A null result pointer stands in for the caller giving no place to write.
        EXPECT_EQ(MrvnEdge_EmulatedRegLoadValue(kKey, c.name, 0, c.nullResult ? nullptr : &result), c.returned);
        EXPECT_EQ(result, c.result);
    }
    EXPECT_FALSE(SettingsFolder::Exists("Morvane.json"));   // reads never write
}

// The text plus its terminator must fit in size. "C:\Save\" has 8 characters and needs 9, so size
// 8 is refused; even empty text needs 1 byte, so size 0 is refused.
TEST_F(RegistryEmulationTest, LoadString) {
    gSettings.bnet.preferred_realm.value = "Emberfall";
    gSettings.bnet.lasttcpip.value = "";
    gSettings.other.save_path.value = "C:\\Save\\";   // 8 characters
    struct Case {
        const char* name;
        bool nullBuffer;
        uint32_t size;
        int32_t returned;
        const char* text;   // null: the buffer is untouched
    };
    const Case cases[] = {
        {"Preferred Realm", false, 64, 1, "Emberfall"},
        {"PREFERRED.REALM", false, 64, 1, "Emberfall"},
        {"LastTCPIP", false, 64, 1, ""},
        {"save_path", false, 9, 1, "C:\\Save\\"},   // exactly fits with its terminator
        // Too long for the buffer: refused, nothing written.
        {"save_path", false, 8, 0, nullptr},
        {"save_path", false, 1, 0, nullptr},
        {"save_path", false, 0, 0, nullptr},
        {"LastTCPIP", false, 0, 0, nullptr},
        // Not a text key: the buffer stays, the call succeeds.
        {"Master Volume", false, 64, 1, nullptr},
        {"unknown", false, 64, 1, nullptr},
        {nullptr, false, 64, 0, nullptr},
        {"Preferred Realm", true, 64, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.name ? c.name : "(null)") << " size " << c.size);
        char buffer[80];
        // Filling with 'x' shows any byte written past the text's terminator.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(MrvnEdge_EmulatedRegLoadString(kKey, c.name, 0, c.nullBuffer ? nullptr : buffer, c.size), c.returned);
        if (c.text) {
            EXPECT_STREQ(buffer, c.text);
            const size_t length = std::strlen(c.text);
            // Only length + 1 bytes may change; everything after the terminator must still be 'x'.
            EXPECT_EQ(std::string(buffer + length + 1, sizeof buffer - length - 1),
                      std::string(sizeof buffer - length - 1, 'x'))
                << "written past the text";
        } else {
            EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, 'x'));
        }
    }
}

// A setting text holding a zero byte is read as "%s" reads it: up to the zero.
TEST_F(RegistryEmulationTest, LoadStringStopsAtAZeroByteInTheSetting) {
    // The value is 10 bytes long, but only "Op" comes before the zero. "Op" plus a terminator fits
    // in 4 bytes, so the length that counts is the length up to the zero.
    gSettings.bnet.default_channel.value = std::string("Op\0Morvane", 10);
    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(MrvnEdge_EmulatedRegLoadString(kKey, "Default Channel", 0, buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "Op");
}

TEST_F(RegistryEmulationTest, SaveValueStoresUnlimitedAndRewritesTheFile) {
    // 500 is accepted here even though it is above the 255 that loading allows.
    EXPECT_EQ(MrvnEdge_EmulatedRegSaveValue(kKey, "Gamma", 0, 500), 1);
    EXPECT_EQ(gSettings.video.gamma.value, 500);
    EXPECT_EQ(SettingsFolder::Value("Morvane.json", "/classic_game_settings/video", "gamma"), 500);
    EXPECT_FALSE(SettingsFolder::Exists("Morvane.json.bak"));   // the file was not created by the load

    uint32_t readBack = 0;
    EXPECT_EQ(MrvnEdge_EmulatedRegLoadValue(kKey, "gamma", 0, &readBack), 1);
    EXPECT_EQ(readBack, 500u);

    // The next start limits it.
    LoadSettings();
    EXPECT_EQ(gSettings.video.gamma.value, 255);

    EXPECT_EQ(MrvnEdge_EmulatedRegSaveValue(kKey, "Master.Volume", 0, 0xFFFFFFFF), 1);
    // 0xFFFFFFFF is stored in the signed setting as -1 and written to the file that way.
    EXPECT_EQ(gSettings.audio.master_volume.value, -1);
    EXPECT_EQ(SettingsFolder::Value("Morvane.json", "/classic_game_settings/audio", "master_volume"), -1);
}

TEST_F(RegistryEmulationTest, SaveStringStoresTheTextAndRewritesTheFile) {
    EXPECT_EQ(MrvnEdge_EmulatedRegSaveString(kKey, "LastTCPIP", 0, "10.0.0.7"), 1);
    EXPECT_EQ(gSettings.bnet.lasttcpip.value, "10.0.0.7");
    EXPECT_EQ(SettingsFolder::Value("Morvane.json", "/classic_game_settings/bnet", "lasttcpip"), "10.0.0.7");

    // Code page 1252 in memory, UTF-8 in the file.
    EXPECT_EQ(MrvnEdge_EmulatedRegSaveString(kKey, "save_path", 0, "C:\\Jeux\\\xC9t\xE9"), 1);
    EXPECT_EQ(gSettings.other.save_path.value, "C:\\Jeux\\\xC9t\xE9");
    // Bytes C9 and E9 in code page 1252 are U+00C9 and U+00E9, compared here in the file's UTF-8
    // form.
    EXPECT_EQ(SettingsFolder::Value("Morvane.json", "/classic_game_settings/other", "save_path"),
              "C:\\Jeux\\\u00C9t\u00E9");
}

// Writes that change nothing do not touch the file.
TEST_F(RegistryEmulationTest, RefusedAndUnknownWritesLeaveSettingsAndFileAlone) {
    struct Case {
        const char* what;
        int32_t returned;
        int32_t (*call)();
    };
    const Case cases[] = {
        {"value, unknown name", 1, [] { return MrvnEdge_EmulatedRegSaveValue(kKey, "loot_alloc", 0, 1); }},
        {"value, mod switch", 1, [] { return MrvnEdge_EmulatedRegSaveValue(kKey, "dps", 0, 1); }},
        {"value, text name", 1, [] { return MrvnEdge_EmulatedRegSaveValue(kKey, "lasttcpip", 0, 1); }},
        {"value, null name", 0, [] { return MrvnEdge_EmulatedRegSaveValue(kKey, nullptr, 0, 1); }},
        {"string, unknown name", 1,
         [] { return MrvnEdge_EmulatedRegSaveString(kKey, "options_music_volume", 0, "9"); }},
        {"string, number name", 1, [] { return MrvnEdge_EmulatedRegSaveString(kKey, "Gamma", 0, "9"); }},
        {"string, null name", 0, [] { return MrvnEdge_EmulatedRegSaveString(kKey, nullptr, 0, "9"); }},
        {"string, null text", 0, [] { return MrvnEdge_EmulatedRegSaveString(kKey, "LastTCPIP", 0, nullptr); }},
    };
    // A const reference to the global, so the checks after the loop read it without changing it.
    const Settings& s = gSettings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), c.returned);
        // No case changes a setting, so none may create the file.
        EXPECT_FALSE(SettingsFolder::Exists("Morvane.json"));
    }
    // Every value still equals its default.
    EXPECT_EQ(s.bnet.loot_alloc.value, 0);
    EXPECT_EQ(s.mod.dps.value, 0);
    EXPECT_EQ(s.audio.options_music_volume.value, 28);
    EXPECT_EQ(s.video.gamma.value, 105);
    EXPECT_EQ(s.bnet.lasttcpip.value, "");
}

// While the load has just created the file, every save writes the backup too.
TEST_F(RegistryEmulationTest, WritesAlsoRewriteTheBackupWhileTheFileIsNew) {
    LoadSettings();   // empty folder: creates both files
    // This flag, set because the load created the file, is what makes each save also rewrite the
    // backup.
    ASSERT_EQ(gSettingsFileCreated, 1);
    EXPECT_EQ(MrvnEdge_EmulatedRegSaveValue(kKey, "Contrast", 0, 12), 1);
    EXPECT_EQ(SettingsFolder::Value("Morvane.json", "/classic_game_settings/video", "contrast"), 12);
    // The backup must match the file in full, not only the saved value.
    EXPECT_EQ(SettingsFolder::Read("Morvane.json.bak"), SettingsFolder::Read("Morvane.json"));
    EXPECT_EQ(MrvnEdge_EmulatedRegSaveString(kKey, "Default Channel", 0, "Morvane"), 1);
    // A text save updates the backup in the same way a number save does.
    EXPECT_EQ(SettingsFolder::Value("Morvane.json.bak", "/classic_game_settings/bnet", "default_channel"), "Morvane");
}

}   // namespace
}   // namespace mrvn::test
