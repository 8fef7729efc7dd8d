#include "morvane/core/SettingsFile.h"

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "morvane/core/FileReplace.h"
#include "morvane/core/RegistryEmulation.h"
#include "morvane/core/Settings.h"
#include "morvane/top/RegistryHooks.h"
#include "simhost/SimFileFaults.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/FileJournal.h"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

const fs::path kGoldenDefaults =
    fs::path(MRVN_SOURCE_ROOT) / "tests" / "morvane" / "core" / "data" / "Morvane.default.json";

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Back to the state static initialisation leaves, in a fresh working folder
// of its own, with the settings file object set as the start-up sets it.
class SettingsFileTest : public testing::Test {
protected:
    void SetUp() override {
        previous_ = fs::current_path();
        folder_ = fs::temp_directory_path() / ("mrvn-settings-" + std::to_string(getpid()) + "-" +
                                               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        fs::current_path(folder_);
        // Every value as a freshly built settings object holds it.
        const auto fresh = std::make_unique<Settings>();
        const auto* from = reinterpret_cast<const char*>(fresh.get());
        auto* to = reinterpret_cast<char*>(&gSettings);
        auto same = [&](const void* setting) { return static_cast<const char*>(setting) - to + from; };
        for (const SettingField& field : kSettingFields) {
            if (field.intSetting) *field.intSetting = *reinterpret_cast<const IntSetting*>(same(field.intSetting));
            if (field.boolSetting) *field.boolSetting = *reinterpret_cast<const BoolSetting*>(same(field.boolSetting));
            if (field.stringSetting)
                *field.stringSetting = *reinterpret_cast<const StringSetting*>(same(field.stringSetting));
        }
        gSettings.document = Json();
        gSettingsFileCreated = 0;
        gSettings.file = std::make_unique<SettingsFile>(SettingsFile{gSettings.fileName});
    }
    void TearDown() override {
        fs::current_path(previous_);
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        gSettings.file.reset();
    }

    // Files of the folder other than the two settings files.
    std::vector<std::string> StrayFiles() const {
        std::vector<std::string> stray;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            const std::string name = entry.path().filename().string();
            if (name != "Morvane.json" && name != "Morvane.json.bak") stray.push_back(name);
        }
        return stray;
    }

    fs::path previous_;
    fs::path folder_;
};

// Sends what the code logs to a text while it lives.
class LogCapture {
public:
    LogCapture() : previous_(spdlog::default_logger()) {
        spdlog::set_default_logger(
            std::make_shared<spdlog::logger>("capture", std::make_shared<spdlog::sinks::ostream_sink_mt>(text_)));
    }
    ~LogCapture() { spdlog::set_default_logger(previous_); }
    std::string text() const { return text_.str(); }

private:
    std::ostringstream text_;
    std::shared_ptr<spdlog::logger> previous_;
};

// A settings document holding gamma, padded with an unknown top-level key to
// exactly `size` bytes.
std::string GammaFileOfSize(int gamma, size_t size) {
    std::string text = R"({"classic_game_settings":{"video":{"gamma":)" + std::to_string(gamma) + R"(}},"pad":"")";
    text.insert(text.size() - 1, size - text.size() - 1, 'x');
    return text + "}";
}

// A settings document holding gamma whose deepest value sits `depth` arrays
// and objects deep (the top-level object counts as 1).
std::string GammaFileOfDepth(int gamma, size_t depth) {
    return R"({"classic_game_settings":{"video":{"gamma":)" + std::to_string(gamma) + R"(}},"deep":)" +
           std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
}

const std::string kGammaOnly = R"({"classic_game_settings":{"video":{"gamma":300}}})";

// kGammaOnly in the system's own format.
const std::string kGammaOnlyFormatted =
    "{\r\n"
    "    \"classic_game_settings\": {\r\n"
    "        \"video\": {\r\n"
    "            \"gamma\": 300\r\n"
    "        }\r\n"
    "    }\r\n"
    "}\r\n";

// The launcher's default tree, compact, as its Settings dialog saves it.
const std::string kLauncherTree =
    R"({"classic_game_settings":{"audio":{"sound_mixer":0,"master_volume":0,"music_volume":0,)"
    R"("positional_bias":0,"npc_speech":2,"options_music":0},"video":{"contrast":34,"gamma":155,)"
    R"("perspective":0,"light_quality":2,"blended_shadows":1},"map":{"automapfade":3,"automap_centers":1,)"
    R"("automap_party":1,"automap_party_names":1,"automap_left":1,"automapmode":0},"ui":{"show_hp_text":1,)"
    R"("show_mp_text":1,"help_menu":1,"popuphireling":1,"always_run":1,"mini_panel":0},"bnet":{)"
    R"("skip_to_open":0,"aux_battle_net":"","lasttcpip":"","preferred_realm":"MorvaneRealm",)"
    R"("default_channel":"","last_bnet":"","max_player":8,"diff_level":2,"lvl_rest":666,)"
    R"("selected_game_server":1},"other":{"lng_file":"",)"
    R"("installpath":"C:\\Program Files (x86)\\MRVN-Emberfall\\",)"
    R"("save_path":"C:\\Program Files (x86)\\MRVN-Emberfall\\Save"}},)"
    R"("mrvn_game_settings":{"equipment_lock":{"enabled":true,"hotkey":"None"}}})";

}   // namespace

TEST_F(SettingsFileTest, FirstStartInAnEmptyFolderWritesTheDefaultsInFull) {
    LoadSettings();

    EXPECT_EQ(gSettingsFileCreated, 1);
    const std::string main = ReadFile("Morvane.json");
    EXPECT_EQ(main, ReadFile(kGoldenDefaults));
    EXPECT_EQ(ReadFile("Morvane.json.bak"), main);
    EXPECT_EQ(gSettings.video.gamma.value, 105);
    EXPECT_EQ(gSettings.bnet.preferred_realm.value, "MorvaneRealm");
    EXPECT_EQ(gSettings.bnet.aux_battle_net.value, kDefaultRealmServerAddress);
    EXPECT_EQ(gSettings.mod.screenshake.value, 1);
    EXPECT_TRUE(StrayFiles().empty());
}

TEST_F(SettingsFileTest, MissingMainFileStartsFromTheDefaultsAndKeepsAGoodBackup) {
    WriteFile("Morvane.json.bak", kGammaOnly);
    LoadSettings();

    EXPECT_EQ(gSettingsFileCreated, 1);
    EXPECT_EQ(gSettings.video.gamma.value, 105);
    EXPECT_EQ(ReadFile("Morvane.json"), ReadFile(kGoldenDefaults));
    EXPECT_EQ(ReadFile("Morvane.json.bak"), kGammaOnly) << "not overwritten on that start";
    gSettings.video.gamma.value = 99;
    SaveSettings();
    EXPECT_EQ(ReadFile("Morvane.json.bak"), kGammaOnly) << "nor by that run's saves";

    // The next start loads the main file and only then replaces the backup.
    gSettingsFileCreated = 0;
    LoadSettings();
    EXPECT_EQ(gSettings.video.gamma.value, 99);
    EXPECT_EQ(ReadFile("Morvane.json.bak"), ReadFile("Morvane.json"));
}

TEST_F(SettingsFileTest, OutOfRangeValueIsLimitedAndTheFileIsCopiedToTheBackupAsItIs) {
    WriteFile("Morvane.json", kGammaOnly);
    LoadSettings();

    EXPECT_EQ(gSettingsFileCreated, 0);
    EXPECT_EQ(gSettings.video.gamma.value, 255);
    EXPECT_EQ(ReadFile("Morvane.json"), kGammaOnly);
    EXPECT_EQ(ReadFile("Morvane.json.bak"), kGammaOnly);
    EXPECT_EQ(gSettings.audio.master_volume.value, 20);
}

// A file another program holds (a sync or backup tool) cannot be read for a
// moment: that is not damage. The defaults serve the run and nothing is
// written until the player changes a setting.
TEST_F(SettingsFileTest, AFileThatCannotBeReadIsNotTakenAsDamaged) {
    struct Case {
        const char* name;
        std::string main;   // the files' contents
        std::string backup;
        bool mainHeld, backupHeld;
    };
    const std::string good = R"({"classic_game_settings":{"video":{"gamma":60}},"other":1})";
    const Case cases[] = {
        {"main file held, good backup", good, kGammaOnly, true, false},
        {"both held", good, kGammaOnly, true, true},
        {"main file held, no backup", good, "", true, false},
        // The backup may hold what the damaged file lost: neither is written.
        {"main file damaged, backup held", "{oops", kGammaOnly, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove("Morvane.json.bak");
        WriteFile("Morvane.json", c.main);
        if (!c.backup.empty()) WriteFile("Morvane.json.bak", c.backup);
        gSettingsFileCreated = 0;
        gSettings.video.gamma.value = 0;
        sim::FailFileOpens("Morvane.json", c.mainHeld ? 1 : 0);
        sim::FailFileOpens("Morvane.json.bak", c.backupHeld ? 1 : 0);
        LogCapture log;
        LoadSettings();

        EXPECT_EQ(gSettings.video.gamma.value, 105) << "the defaults in memory";
        EXPECT_EQ(ReadFile("Morvane.json"), c.main);
        EXPECT_EQ(ReadFile("Morvane.json.bak"), c.backup.empty() ? "{}" : c.backup) << "a backup is never written over";
        EXPECT_EQ(log.text().find("could not read") != std::string::npos, c.mainHeld) << log.text();
        EXPECT_EQ(log.text().find("cannot be read; the defaults are used") != std::string::npos, !c.mainHeld)
            << log.text();

        if (!c.mainHeld) continue;
        SaveSettings();   // a save with nothing changed (the host storing a value as it was)
        EXPECT_EQ(ReadFile("Morvane.json"), c.main);
        gSettings.video.gamma.value = 80;   // the player's change
        SaveSettings();
        EXPECT_EQ(Json::parse(ReadFile("Morvane.json"))["classic_game_settings"]["video"]["gamma"], 80);
        EXPECT_TRUE(StrayFiles().empty());
    }
    sim::FailFileOpens("Morvane.json", 0);
    sim::FailFileOpens("Morvane.json.bak", 0);
}

// A held file never costs a setting the player saved: the first save with a
// change after a read failure reads the files again and puts only this
// session's changes on top of what they hold; while neither reads, the change
// waits in memory and nothing is written.
TEST_F(SettingsFileTest, HeldFilesNeverCostASavedSetting) {
    // What the player saved, and a key the launcher added; a start copied it to the backup.
    const std::string saved = R"({"classic_game_settings":{"audio":{"master_volume":33},"video":{"gamma":60},)"
                              R"("bnet":{"default_channel":"Trade"}},"mrvn_game_settings":{"equipment_lock":true},)"
                              R"("launcher_window":{"width":1280}})";
    struct Case {
        const char* name;
        std::string main;
        int mainHeldOpens, backupHeldOpens;   // opens that fail, from the start on
        bool playerChange;                    // else the host writes a value through the registry
        int savesBeforeWritten;               // saves with the change that write nothing
    };
    const Case cases[] = {
        {"main file held at the start, then the player's change", saved, 1, 0, true, 0},
        {"main file held at the start, then the host's registry write", saved, 1, 0, false, 0},
        {"main file damaged and the backup held at the start, then a change", "{oops", 0, 1, true, 0},
        {"both held through the first save with a change", saved, 2, 2, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("Morvane.json", c.main);
        WriteFile("Morvane.json.bak", saved);
        sim::FailFileOpens("Morvane.json", c.mainHeldOpens);
        sim::FailFileOpens("Morvane.json.bak", c.backupHeldOpens);
        gSettingsFileCreated = 0;
        LoadSettings();
        EXPECT_EQ(gSettings.video.gamma.value, 105) << "the defaults serve while the files are held";

        LogCapture log;
        for (int save = 0; save <= c.savesBeforeWritten; ++save) {
            if (save == c.savesBeforeWritten) {
                EXPECT_EQ(ReadFile("Morvane.json"), c.main) << "nothing written while neither file reads";
                EXPECT_EQ(ReadFile("Morvane.json.bak"), saved);
            }
            if (c.playerChange) {
                gSettings.audio.master_volume.value = 44;
                SaveSettings();
            } else {
                EXPECT_EQ(mrvn::EmulatedRegSaveString("Diablo II", "LastTCPIP", 0, "10.0.0.7"), 1);
            }
        }
        EXPECT_EQ(log.text().find("the changed settings are kept in memory") != std::string::npos,
                  c.savesBeforeWritten > 0)
            << log.text();
        // The session plays on with what the player saved.
        EXPECT_EQ(gSettings.video.gamma.value, 60);
        EXPECT_EQ(gSettings.bnet.default_channel.value, "Trade");

        // The next start copies the main file to the backup.
        LoadSettings();
        for (const char* file : {"Morvane.json", "Morvane.json.bak"}) {
            const Json document = Json::parse(ReadFile(file));
            // Null where the file lacks the value.
            auto at = [&](const char* pointer) { return document.value(Json::json_pointer(pointer), Json()); };
            EXPECT_EQ(at("/classic_game_settings/video/gamma"), 60) << file;
            EXPECT_EQ(at("/classic_game_settings/audio/master_volume"), c.playerChange ? 44 : 33) << file;
            EXPECT_EQ(at("/classic_game_settings/bnet/default_channel"), "Trade") << file;
            EXPECT_EQ(at("/mrvn_game_settings/equipment_lock"), true) << file;
            EXPECT_EQ(at("/launcher_window/width"), 1280) << file;
            if (!c.playerChange) {
                EXPECT_EQ(at("/classic_game_settings/bnet/lasttcpip"), "10.0.0.7") << file;
            }
        }
    }
    sim::FailFileOpens("Morvane.json", 0);
    sim::FailFileOpens("Morvane.json.bak", 0);
}

// The host writes its sound options as a group: after the main file was held
// at the start, its write of a default it was handed then (music 50) is no
// change against the file read again at the first write (music 70). A value
// the player changed, or one the host read from the file since, is written.
TEST_F(SettingsFileTest, AHostEchoOfAHeldDefaultCostsNoSavedSetting) {
    const std::string saved =
        R"({"classic_game_settings":{"audio":{"master_volume":33,"music_volume":70},"video":{"gamma":60},)"
        R"("bnet":{"default_channel":"Trade","lasttcpip":"10.0.0.9"}}})";
    struct Case {
        const char* name;
        void (*between)();   // after the host's first write, before the group's next writes
        int music;           // in both files at the next start
        const char* address;
    };
    const Case cases[] = {
        {"the host writes the group", [] {}, 70, "10.0.0.9"},
        {"the player set music 50 first",
         [] {
             gSettings.audio.music_volume.value = 60;
             SaveSettings();
             gSettings.audio.music_volume.value = 50;
             SaveSettings();
         },
         50, "10.0.0.9"},
        {"the host read the file's music first",
         [] {
             uint32_t music = 0;
             mrvn::EmulatedRegLoadValue("Diablo II", "Music Volume", 0, &music);
             EXPECT_EQ(music, 70u);
             char address[32] = {};
             mrvn::EmulatedRegLoadString("Diablo II", "LastTCPIP", 0, address, sizeof address);
         },
         50, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("Morvane.json", saved);
        WriteFile("Morvane.json.bak", saved);
        sim::FailFileOpens("Morvane.json", 1);
        gSettingsFileCreated = 0;
        LoadSettings();
        ASSERT_EQ(gSettings.audio.music_volume.value, 50) << "the defaults serve while the file is held";

        EXPECT_EQ(mrvn::EmulatedRegSaveValue("Diablo II", "Master Volume", 0, 44), 1);
        c.between();
        EXPECT_EQ(mrvn::EmulatedRegSaveValue("Diablo II", "Music Volume", 0, 50), 1);
        EXPECT_EQ(mrvn::EmulatedRegSaveString("Diablo II", "LastTCPIP", 0, ""), 1);
        EXPECT_EQ(gSettings.audio.music_volume.value, c.music);

        LoadSettings();   // the next start copies the main file to the backup
        for (const char* file : {"Morvane.json", "Morvane.json.bak"}) {
            const Json document = Json::parse(ReadFile(file));
            auto at = [&](const char* pointer) { return document.value(Json::json_pointer(pointer), Json()); };
            EXPECT_EQ(at("/classic_game_settings/audio/master_volume"), 44) << file;
            EXPECT_EQ(at("/classic_game_settings/audio/music_volume"), c.music) << file;
            EXPECT_EQ(at("/classic_game_settings/video/gamma"), 60) << file;
            EXPECT_EQ(at("/classic_game_settings/bnet/default_channel"), "Trade") << file;
            EXPECT_EQ(at("/classic_game_settings/bnet/lasttcpip"), c.address) << file;
        }
    }
    sim::FailFileOpens("Morvane.json", 0);
}

// What a save writes is bounded by the cap the load reads with: the file's
// other values are kept only while the text as written stays within it.
TEST_F(SettingsFileTest, TheFilesOtherValuesAreDroppedWhenTheyWouldTakeASaveOverTheCap) {
    // About 200 KB compact, but each level of 15 adds four blanks per line when written.
    std::string deep = "{\"classic_game_settings\":{\"video\":{\"gamma\":60}},\"kept\":1,\"deep\":";
    std::string inner = "[" + std::string(kMaxSettingsNesting - 3, '[');
    std::string leaves;
    while (deep.size() + inner.size() * 2 + leaves.size() < 200 * 1024) leaves += "1,";
    leaves += "1";
    deep += inner + leaves + std::string(inner.size(), ']') + "}";
    ASSERT_LT(deep.size(), kMaxSettingsFileBytes);
    ASSERT_FALSE(BoundedSettingsText(Json::parse(deep), kMaxSettingsFileBytes)) << "over the cap as written";
    WriteFile("Morvane.json", deep);
    LogCapture log;
    LoadSettings();
    EXPECT_EQ(gSettings.video.gamma.value, 60);
    EXPECT_NE(log.text().find("dropped"), std::string::npos) << log.text();
    EXPECT_EQ(ReadFile("Morvane.json.bak"), deep) << "the backup is the file as it is: within the cap";

    gSettings.video.gamma.value = 61;
    SaveSettings();
    const std::string saved = ReadFile("Morvane.json");
    EXPECT_LT(saved.size(), 4096u);
    const Json document = Json::parse(saved);
    EXPECT_FALSE(document.contains("deep"));
    EXPECT_EQ(document["classic_game_settings"]["video"]["gamma"], 61);

    // A main file damaged later is restored from that backup.
    WriteFile("Morvane.json", "{oops");
    LoadSettings();
    EXPECT_EQ(gSettings.video.gamma.value, 60);
}

TEST_F(SettingsFileTest, TheBoundedTextStopsAtItsLimit) {
    const Json document = Json::parse(kGammaOnly);
    const std::string text = SettingsDocumentText(document);
    EXPECT_EQ(text, kGammaOnlyFormatted);
    EXPECT_EQ(BoundedSettingsText(document, text.size()), text);
    EXPECT_FALSE(BoundedSettingsText(document, text.size() - 1));
}

TEST_F(SettingsFileTest, ASaveIsOnTheDiskBeforeItReplacesTheFile) {
    WriteFile("Morvane.json", kGammaOnly);
    LoadSettings();
    const size_t before = sim::Journal().size();
    gSettings.video.gamma.value = 70;
    SaveSettings();
    ASSERT_TRUE(mrvn::testing::FlushedBeforeReplaced(before));

    // A flush that fails leaves the file as it was, and no temporary file.
    sim::FailFileFlushes(1);
    gSettings.video.gamma.value = 71;
    SaveSettings();
    EXPECT_EQ(Json::parse(ReadFile("Morvane.json"))["classic_game_settings"]["video"]["gamma"], 70);
    EXPECT_TRUE(StrayFiles().empty());
}

TEST_F(SettingsFileTest, DamagedMainFileIsRestoredFromTheBackup) {
    struct Case {
        const char* name;
        std::string main;
    };
    const Case cases[] = {
        {"not JSON", "{\"classic_game_settings\": {"},
        {"comment", "// note\n{}"},
        {"array at the top", "[1, 2]"},
        {"number at the top", "42"},
        {"empty file", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gSettingsFileCreated = 0;
        gSettings.video.gamma.value = 0;
        WriteFile("Morvane.json", c.main);
        WriteFile("Morvane.json.bak", kGammaOnly);
        LoadSettings();

        EXPECT_EQ(gSettingsFileCreated, 0);
        EXPECT_EQ(gSettings.video.gamma.value, 255);
        EXPECT_EQ(ReadFile("Morvane.json"), kGammaOnlyFormatted);
        EXPECT_EQ(ReadFile("Morvane.json.bak"), kGammaOnly);   // not rewritten after a restore
    }
}

TEST_F(SettingsFileTest, DamagedMainFileWithoutBackupTakesTheNewEmptyBackup) {
    WriteFile("Morvane.json", "not json");
    LoadSettings();

    // The backup was created as "{}" and then stood in for the main file.
    EXPECT_EQ(gSettingsFileCreated, 0);
    EXPECT_EQ(ReadFile("Morvane.json.bak"), "{}");
    EXPECT_EQ(ReadFile("Morvane.json"), "{}\r\n");
    EXPECT_EQ(gSettings.video.gamma.value, 105);
    EXPECT_EQ(gSettings.bnet.preferred_realm.value, "MorvaneRealm");
}

TEST_F(SettingsFileTest, BothFilesDamagedResetsBothToTheDefaults) {
    WriteFile("Morvane.json", "{oops");
    WriteFile("Morvane.json.bak", "[]");
    gSettings.video.gamma.value = 77;
    LoadSettings();

    EXPECT_EQ(gSettingsFileCreated, 1);
    EXPECT_EQ(gSettings.video.gamma.value, 105);
    EXPECT_EQ(ReadFile("Morvane.json"), ReadFile(kGoldenDefaults));
    EXPECT_EQ(ReadFile("Morvane.json.bak"), ReadFile(kGoldenDefaults));
}

TEST_F(SettingsFileTest, LauncherTreeLoadsAndIsWrittenBackInTheSystemLayout) {
    WriteFile("Morvane.json", kLauncherTree);
    LoadSettings();

    EXPECT_EQ(gSettings.video.contrast.value, 34);
    EXPECT_EQ(gSettings.video.gamma.value, 155);
    EXPECT_EQ(gSettings.ui.help_menu.value, 1);
    EXPECT_EQ(gSettings.ui.mini_panel.value, 0);
    EXPECT_EQ(gSettings.bnet.selected_game_server.value, 1);
    EXPECT_EQ(gSettings.bnet.loot_alloc.value, 0);
    EXPECT_EQ(gSettings.audio.options_music_volume.value, 28);   // absent: default
    EXPECT_EQ(gSettings.bnet.aux_battle_net.value, "");          // present and empty
    EXPECT_EQ(gSettings.other.save_path.value, "C:\\Program Files (x86)\\MRVN-Emberfall\\Save");
    EXPECT_EQ(gSettings.mod.equipment_lock.value, 0);   // an object: default
    EXPECT_EQ(gSettings.mod.screenshake.value, 1);      // absent: default

    SaveSettings();
    const Json saved = Json::parse(ReadFile("Morvane.json"));
    EXPECT_EQ(saved["mrvn_game_settings"]["equipment_lock"], false);
    EXPECT_EQ(saved["classic_game_settings"]["audio"]["options_music_volume"], 28);
    EXPECT_EQ(saved["classic_game_settings"]["bnet"]["loot_alloc"], 0);
    EXPECT_EQ(saved["mrvn_game_settings"]["auras"]["pvp_aura"], 0);
    // Start of a normal run: the backup keeps the file as the load found it.
    EXPECT_EQ(ReadFile("Morvane.json.bak"), kLauncherTree);
}

TEST_F(SettingsFileTest, SavedTreeFollowsTheFileOrder) {
    LoadSettings();
    const Json saved = Json::parse(ReadFile("Morvane.json"));
    auto keys = [](const Json& object) {
        std::string joined;
        for (auto it = object.begin(); it != object.end(); ++it) joined += it.key() + ",";
        return joined;
    };
    const Json& classic = saved["classic_game_settings"];
    EXPECT_EQ(keys(saved), "classic_game_settings,mrvn_game_settings,");
    EXPECT_EQ(keys(classic), "audio,video,map,ui,bnet,other,");
    EXPECT_EQ(keys(classic["audio"]),
              "sound_mixer,master_volume,music_volume,positional_bias,npc_speech,options_music,"
              "options_music_volume,");
    EXPECT_EQ(keys(classic["bnet"]),
              "skip_to_open,aux_battle_net,lasttcpip,preferred_realm,default_channel,last_bnet,max_player,"
              "diff_level,lvl_rest,selected_game_server,loot_alloc,");
    EXPECT_EQ(keys(saved["mrvn_game_settings"]),
              "equipment_lock,buff_timers,quick_cast,skill_bar,screenshake,dps,belt_status,auras,");
    EXPECT_EQ(keys(saved["mrvn_game_settings"]["auras"]),
              "dev_aura,max_level_aura,rathma_aura,dclone_aura,pvp_aura,lucion_aura,");
    EXPECT_TRUE(saved["mrvn_game_settings"]["dps"].is_boolean());
    EXPECT_TRUE(saved["mrvn_game_settings"]["auras"]["dev_aura"].is_number_integer());
}

TEST_F(SettingsFileTest, UnknownKeysSurviveOnlyAtTheTopLevel) {
    WriteFile("Morvane.json", R"({"first":1,"classic_game_settings":{"extra":true,"video":{"gamma":60,"old":2}},)"
                              R"("middle":{"a":[1,2]},"mrvn_game_settings":{"legacy":5},"last":"x"})");
    LoadSettings();
    EXPECT_EQ(gSettings.video.gamma.value, 60);
    SaveSettings();

    const Json saved = Json::parse(ReadFile("Morvane.json"));
    std::string order;
    for (auto it = saved.begin(); it != saved.end(); ++it) order += it.key() + ",";
    EXPECT_EQ(order, "first,classic_game_settings,middle,mrvn_game_settings,last,");
    EXPECT_EQ(saved["middle"], Json::parse(R"({"a":[1,2]})"));
    EXPECT_EQ(saved["last"], "x");
    EXPECT_FALSE(saved["classic_game_settings"].contains("extra"));
    EXPECT_FALSE(saved["classic_game_settings"]["video"].contains("old"));
    EXPECT_FALSE(saved["mrvn_game_settings"].contains("legacy"));
    EXPECT_EQ(saved["classic_game_settings"]["video"]["gamma"], 60);
}

TEST_F(SettingsFileTest, ValuesOfEveryJsonKindForAnIntSetting) {
    // gamma: default 105, limits 55..255.
    struct Case {
        const char* value;
        int32_t expected;
    };
    const Case cases[] = {
        {"49.9", 55},
        {"200.9", 200},
        {"-0.9", 55},
        {"true", 55},
        {"false", 55},
        {"\"200\"", 105},
        {"null", 105},
        {"{}", 105},
        {"[200]", 105},
        {"1e300", 255},
        {"-1e300", 55},
        {"4294967296", 255},
        {"18446744073709551615", 255},
        {"-9223372036854775808", 55},
        {"4294967351", 255},
        {"254", 254},
    };
    for (const Case& c : cases) {
        const Json document = Json::parse(std::string(R"({"g":{"gamma":)") + c.value + "}}");
        EXPECT_EQ(ReadIntSetting(document, "/g", "gamma", gSettings.video.gamma), c.expected) << c.value;
    }
    // master_volume 0..100 and help_menu 0..1 show truncation and booleans within the limits.
    const Json document = Json::parse(R"({"g":{"v":49.9,"t":true,"f":false,"s":"1","n":-3.5}})");
    EXPECT_EQ(ReadIntSetting(document, "/g", "v", gSettings.audio.master_volume), 49);
    EXPECT_EQ(ReadIntSetting(document, "/g", "t", gSettings.ui.help_menu), 1);
    EXPECT_EQ(ReadIntSetting(document, "/g", "f", gSettings.ui.show_hp_text), 0);
    EXPECT_EQ(ReadIntSetting(document, "/g", "s", gSettings.ui.help_menu), 0);
    EXPECT_EQ(ReadIntSetting(document, "/g", "n", gSettings.audio.master_volume), 0);
    EXPECT_EQ(ReadIntSetting(document, "/g", "v", gSettings.bnet.skip_to_open), 0);
    // A default outside its own limits is limited too.
    EXPECT_EQ(ReadIntSetting(document, "/g", "missing", IntSetting{0, 900, 1, 10}), 10);
}

TEST_F(SettingsFileTest, MissingOrMalformedGroupsGiveTheDefaults) {
    const char* documents[] = {
        R"({})",
        R"({"classic_game_settings":[]})",
        R"({"classic_game_settings":{"video":[1,2]}})",
        R"({"classic_game_settings":{"video":"gamma"}})",
        R"({"classic_game_settings":{"video":null}})",
        R"([])",
        R"(7)",
        R"(null)",
    };
    for (const char* text : documents) {
        const Json document = Json::parse(text);
        EXPECT_EQ(ReadIntSetting(document, "/classic_game_settings/video", "gamma", gSettings.video.gamma), 105)
            << text;
        EXPECT_EQ(ReadBoolSetting(document, "/classic_game_settings/video", "gamma", gSettings.mod.screenshake), 1)
            << text;
        EXPECT_EQ(ReadStringSetting(document, "/classic_game_settings/video", "gamma", gSettings.bnet.preferred_realm),
                  "MorvaneRealm")
            << text;
    }
}

TEST_F(SettingsFileTest, BoolAndStringSettingsTakeOnlyTheirOwnKind) {
    const Json document = Json::parse(R"({"m":{"t":true,"f":false,"one":1,"s":"true","o":{"enabled":true},)"
                                      R"("text":"abc","empty":"","num":5,"arr":["x"]}})");
    const BoolSetting off = MakeBoolSetting(0);
    const BoolSetting on = MakeBoolSetting(1);
    EXPECT_EQ(ReadBoolSetting(document, "/m", "t", off), 1);
    EXPECT_EQ(ReadBoolSetting(document, "/m", "f", on), 0);
    EXPECT_EQ(ReadBoolSetting(document, "/m", "one", off), 0);
    EXPECT_EQ(ReadBoolSetting(document, "/m", "s", off), 0);
    EXPECT_EQ(ReadBoolSetting(document, "/m", "o", off), 0);
    const StringSetting realm = gSettings.bnet.preferred_realm;
    EXPECT_EQ(ReadStringSetting(document, "/m", "text", realm), "abc");
    EXPECT_EQ(ReadStringSetting(document, "/m", "empty", realm), "");
    EXPECT_EQ(ReadStringSetting(document, "/m", "num", realm), "MorvaneRealm");
    EXPECT_EQ(ReadStringSetting(document, "/m", "arr", realm), "MorvaneRealm");
}

TEST_F(SettingsFileTest, HostTextRoundTripsThroughTheUtf8File) {
    LoadSettings();
    const std::string path = "C:\\Jeux\\Diablo II \x96 Sauv\xE9\\\x80 \"q\"\n";
    gSettings.other.save_path.value = path;
    gSettings.bnet.last_bnet.value = std::string("\x81\x8D\x8F\x90\x9D\xFF", 6);
    SaveSettings();

    const std::string file = ReadFile("Morvane.json");
    EXPECT_NE(file.find("Sauv\xC3\xA9"), std::string::npos);
    EXPECT_NE(file.find("\xE2\x80\x93"), std::string::npos);   // en dash as UTF-8
    EXPECT_EQ(Json::parse(file)["classic_game_settings"]["other"]["save_path"],
              "C:\\Jeux\\Diablo II \xE2\x80\x93 Sauv\xC3\xA9\\\xE2\x82\xAC \"q\"\n");

    gSettings.other.save_path.value.clear();
    gSettings.bnet.last_bnet.value.clear();
    LoadSettings();
    EXPECT_EQ(gSettings.other.save_path.value, path);
    EXPECT_EQ(gSettings.bnet.last_bnet.value, std::string("\x81\x8D\x8F\x90\x9D\xFF", 6));
}

TEST_F(SettingsFileTest, TextOutsideCp1252LoadsAsQuestionMarks) {
    WriteFile("Morvane.json", R"({"classic_game_settings":{"bnet":{"default_channel":"Kanal \u65e5\u672c"}}})");
    LoadSettings();
    EXPECT_EQ(gSettings.bnet.default_channel.value, "Kanal ??");
}

TEST_F(SettingsFileTest, SavesWriteTheBackupOnlyAfterAStartThatFoundNoneWorthKeeping) {
    WriteFile("Morvane.json", kGammaOnly);
    LoadSettings();
    const std::string backup = ReadFile("Morvane.json.bak");
    gSettings.audio.master_volume.value = 99;
    SaveSettings();
    EXPECT_EQ(ReadFile("Morvane.json.bak"), backup);
    EXPECT_EQ(Json::parse(ReadFile("Morvane.json"))["classic_game_settings"]["audio"]["master_volume"], 99);

    // A start in an empty folder: the backup follows every save of that run.
    fs::remove("Morvane.json");
    fs::remove("Morvane.json.bak");
    gSettingsFileCreated = 0;
    LoadSettings();
    gSettings.audio.master_volume.value = 98;
    SaveSettings();
    EXPECT_EQ(ReadFile("Morvane.json.bak"), ReadFile("Morvane.json"));
    EXPECT_EQ(Json::parse(ReadFile("Morvane.json.bak"))["classic_game_settings"]["audio"]["master_volume"], 98);
}

TEST_F(SettingsFileTest, HostWriteOutsideTheLimitsIsSavedAsIsAndLimitedAtTheNextStart) {
    LoadSettings();
    gSettings.video.gamma.value = 500;
    SaveSettings();
    EXPECT_EQ(Json::parse(ReadFile("Morvane.json"))["classic_game_settings"]["video"]["gamma"], 500);
    LoadSettings();
    EXPECT_EQ(gSettings.video.gamma.value, 255);
}

TEST_F(SettingsFileTest, SaveBeforeTheSettingsFileExistsWritesNothing) {
    gSettings.file.reset();
    SaveSettings();
    LoadSettings();
    EXPECT_FALSE(fs::exists("Morvane.json"));
    EXPECT_FALSE(fs::exists("Morvane.json.bak"));
    EXPECT_TRUE(StrayFiles().empty());
}

TEST_F(SettingsFileTest, InterruptedSaveLeavesTheOldFileReadable) {
    WriteFile("Morvane.json", kGammaOnly);
    LoadSettings();
    gSettings.video.gamma.value = 200;
    // The save's first step, then the process "dies" before the replace.
    Json document = gSettings.document;
    document["classic_game_settings"] = BuildSettingsTree()["classic_game_settings"];
    const std::string temporary = WriteTemporarySibling("Morvane.json", SettingsDocumentText(document));
    ASSERT_FALSE(temporary.empty());
    EXPECT_TRUE(fs::exists(temporary));

    EXPECT_EQ(ReadFile("Morvane.json"), kGammaOnly);
    gSettings.video.gamma.value = 0;
    LoadSettings();
    EXPECT_EQ(gSettings.video.gamma.value, 255);

    // Finishing the replace gives the new content.
    ASSERT_TRUE(ReplaceWithTemporary(temporary, "Morvane.json"));
    EXPECT_EQ(Json::parse(ReadFile("Morvane.json"))["classic_game_settings"]["video"]["gamma"], 200);
    EXPECT_TRUE(StrayFiles().empty());
}

TEST_F(SettingsFileTest, FailedReplaceLeavesTargetAndNoTemporaryFile) {
    fs::create_directories("Morvane.json/inside");   // a target that cannot be replaced
    EXPECT_FALSE(WriteFileReplacing("Morvane.json", "{}"));
    EXPECT_TRUE(fs::is_directory("Morvane.json/inside"));
    EXPECT_TRUE(StrayFiles().empty());
}

TEST_F(SettingsFileTest, FolderThatIsGoneLeavesTheDefaultsAndThrowsNothing) {
    const fs::path gone = folder_ / "gone";
    fs::create_directories(gone);
    fs::current_path(gone);
    fs::remove(gone);   // every file operation in the working folder now fails

    gSettings.video.gamma.value = 7;
    LoadSettings();
    EXPECT_EQ(gSettings.video.gamma.value, 105);
    EXPECT_EQ(gSettings.bnet.preferred_realm.value, "MorvaneRealm");
    EXPECT_TRUE(gSettings.document.is_object());
    SaveSettings();
    fs::current_path(folder_);
    EXPECT_TRUE(StrayFiles().empty());
}

TEST_F(SettingsFileTest, ConcurrentSavesNeverLeaveAMixedFile) {
    LoadSettings();
    auto saver = [] {
        for (int i = 0; i < 40; ++i) SaveSettings();
    };
    std::thread a(saver), b(saver);
    a.join();
    b.join();
    EXPECT_EQ(ReadFile("Morvane.json"), ReadFile(kGoldenDefaults));
    EXPECT_EQ(ReadFile("Morvane.json.bak"), ReadFile(kGoldenDefaults));
    EXPECT_TRUE(StrayFiles().empty());
}

TEST_F(SettingsFileTest, IntBelowTheMinimumLoadsAsTheMinimum) {
    // JSON reads non-negative integers as unsigned: the minimum applies there too.
    struct Case {
        const char* value;
        const IntSetting& setting;
        int32_t expected;
    };
    const Case cases[] = {
        {"10", gSettings.video.gamma, 55},
        {"0", gSettings.video.gamma, 55},
        {"54", gSettings.video.gamma, 55},
        {"55", gSettings.video.gamma, 55},
        {"0", gSettings.bnet.max_player, 1},
        {"-4", gSettings.bnet.max_player, 1},
        {"1", gSettings.bnet.selected_game_server, 1},
        {"0", gSettings.bnet.selected_game_server, 1},
    };
    for (const Case& c : cases) {
        const Json document = Json::parse(std::string(R"({"g":{"k":)") + c.value + "}}");
        EXPECT_EQ(ReadIntSetting(document, "/g", "k", c.setting), c.expected) << c.value;
    }
}

TEST_F(SettingsFileTest, FileOverTheSizeOrNestingCapIsTreatedAsNotParsing) {
    struct Case {
        const char* name;
        std::string main;
        const char* logged;
    };
    const Case cases[] = {
        {"one byte over the size cap", GammaFileOfSize(60, kMaxSettingsFileBytes + 1), "larger than"},
        {"a megabyte", GammaFileOfSize(60, 1024 * 1024), "larger than"},
        {"one level over the nesting cap", GammaFileOfDepth(60, kMaxSettingsNesting + 1), "deeper than"},
        {"twenty thousand levels", GammaFileOfDepth(60, 20000), "deeper than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string backup = R"({"classic_game_settings":{"video":{"gamma":70}}})";
        WriteFile("Morvane.json", c.main);
        WriteFile("Morvane.json.bak", backup);
        LogCapture log;
        LoadSettings();

        EXPECT_EQ(gSettings.video.gamma.value, 70);
        EXPECT_EQ(ReadFile("Morvane.json"), SettingsDocumentText(Json::parse(backup)));
        EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
        EXPECT_NE(log.text().find("does not parse"), std::string::npos) << log.text();
    }

    // Both over a cap: both reset and the defaults written.
    WriteFile("Morvane.json", GammaFileOfDepth(60, 20000));
    WriteFile("Morvane.json.bak", GammaFileOfSize(60, kMaxSettingsFileBytes + 1));
    LoadSettings();
    EXPECT_EQ(gSettings.video.gamma.value, 105);
    EXPECT_EQ(ReadFile("Morvane.json"), ReadFile(kGoldenDefaults));
    EXPECT_EQ(ReadFile("Morvane.json.bak"), ReadFile(kGoldenDefaults));
}

TEST_F(SettingsFileTest, FileRightAtTheCapsLoads) {
    const std::string files[] = {GammaFileOfSize(60, kMaxSettingsFileBytes), GammaFileOfDepth(60, kMaxSettingsNesting)};
    for (const std::string& file : files) {
        WriteFile("Morvane.json", file);
        gSettings.video.gamma.value = 0;
        LoadSettings();
        EXPECT_EQ(gSettings.video.gamma.value, 60);
        EXPECT_EQ(ReadFile("Morvane.json"), file);
        EXPECT_EQ(ReadFile("Morvane.json.bak"), file);
    }
}

TEST_F(SettingsFileTest, ManyKeysLoadInLinearTime) {
    // 20,000 top-level keys: well under a second when each key is placed at
    // once, many seconds here when each is first looked up among the earlier.
    std::string file = R"({"classic_game_settings":{"video":{"gamma":60}})";
    for (int i = 0; i < 20000; ++i) file += ",\"k" + std::to_string(i) + "\":" + std::to_string(i % 10);
    file += "}";
    ASSERT_LT(file.size(), kMaxSettingsFileBytes);
    WriteFile("Morvane.json", file);

    const auto start = std::chrono::steady_clock::now();
    LoadSettings();
    const auto elapsed = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(gSettings.video.gamma.value, 60);
    EXPECT_EQ(gSettings.document.begin().key(), "classic_game_settings");
    // One key a line, as a save writes them, they would take the file over
    // the cap: they are kept only in the backup, the file as it was.
    EXPECT_FALSE(gSettings.document.contains("k19999"));
    EXPECT_EQ(ReadFile("Morvane.json.bak"), file);
    // Looking each key up among the earlier ones took about 50 s here; placing
    // each at once takes about one. The bound leaves room for a loaded machine.
    EXPECT_LT(elapsed, std::chrono::seconds(20));
}

TEST_F(SettingsFileTest, LoadThatStopsEarlyLeavesEveryTextAtItsDefault) {
    // A fresh settings object already holds every default: whatever step of a
    // load fails, a text is its default or its loaded value, never empty.
    gSettings.file.reset();
    LoadSettings();
    for (const SettingField& field : kSettingFields) {
        if (field.stringSetting) {
            EXPECT_EQ(field.stringSetting->value, field.stringSetting->defaultValue) << field.key;
        }
    }
    EXPECT_EQ(gSettings.bnet.aux_battle_net.value, kDefaultRealmServerAddress);
    EXPECT_EQ(gSettings.bnet.preferred_realm.value, "MorvaneRealm");
}

// The fuzzing corpus's hostile files (and one of 50 MB, too large to keep):
// each is a file that does not parse, so the backup stands in, and nothing
// of it reaches the settings.
TEST_F(SettingsFileTest, HostileFilesOfTheFuzzCorpusDoNotParse) {
    const fs::path corpus = fs::path(MRVN_SOURCE_ROOT) / "fuzz" / "settings" / "corpus";
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"nested 100,000 deep", ReadFile(corpus / "nested-100000.json")},
        {"invalid UTF-8", ReadFile(corpus / "invalid-utf8.json")},
        {"NUL bytes", ReadFile(corpus / "nul-bytes.json")},
        {"50 MB", R"({"classic_game_settings":{"other":{"save_path":")" + std::string(50u << 20, 'x') + "\"}}}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.bytes.size(), 40u);
        const std::string backup = R"({"classic_game_settings":{"video":{"gamma":70}}})";
        WriteFile("Morvane.json", c.bytes);
        WriteFile("Morvane.json.bak", backup);
        LogCapture log;
        LoadSettings();
        EXPECT_NE(log.text().find("does not parse"), std::string::npos) << log.text();
        EXPECT_EQ(gSettings.video.gamma.value, 70);
        EXPECT_EQ(gSettings.other.save_path.value, gSettings.other.save_path.defaultValue);
        EXPECT_EQ(ReadFile("Morvane.json"), SettingsDocumentText(Json::parse(backup)));
    }
}
