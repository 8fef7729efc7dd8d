// The configuration record and where the remote locations come from.

#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "launcher/src/config/AppConfig.h"
#include "launcher/src/shell/ContentPolicy.h"
#include "tests/launcher/support/BridgeFixture.h"

namespace mrvn::launcher {
namespace {

// Stands in for the process environment: a name missing from the map gives nothing, as an unset
// variable would. The map is captured by value, so the lookup outlives the argument. A name mapped
// to "" still yields a value, which the loader is shown ignoring.
EnvLookup Env(std::map<std::string, std::string> values) {
    return [values](const char* name) -> std::optional<std::string> {
        auto it = values.find(name);
        return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
}

TEST(AppConfig, TheRecordDescribesTheLauncher) {
    // "/nowhere" is taken to hold no remotes file, so every field comes from the built-in record.
    const AppConfig c = MakeAppConfig("/nowhere", Env({}));
    EXPECT_EQ(c.productName, "MRVN Emberfall Launcher");
    EXPECT_EQ(c.version, "1.1.2");
    EXPECT_EQ(c.identifier, "mrvn-emberfall-launcher");
    ASSERT_EQ(c.windows.size(), 1u);
    const WindowConfig& w = c.windows[0];
    EXPECT_EQ(w.label, "main");
    EXPECT_EQ(w.page, "index.html");
    EXPECT_EQ(w.width, 820);
    EXPECT_EQ(w.height, 540);
    EXPECT_FALSE(w.resizable);
    EXPECT_TRUE(w.decorations && w.visible && w.focused && w.minimizable && w.maximizable && w.closable);
    EXPECT_FALSE(w.centred || w.fullscreen || w.alwaysOnTop);
    EXPECT_EQ(c.commandName, "PlugY");
    EXPECT_EQ(c.commandProgram, "PlugY.exe");
    // With no file and no environment, the release is the built-in one.
    EXPECT_EQ(c.remotes.release, BuiltInRemoteLocations().release);
}

// Precedence is per field: built-in, then the remotes file beside the program, then environment
// variables.
TEST(AppConfig, FileBesideTheProgramThenEnvironmentOverrideTheBuiltInLocations) {
    const auto folder = testing::MakeTempFolder();
    const RemoteLocations builtIn{"https://a.example/rel", "https://a.example/m.json", "https://a.example/l.json"};

    // No file written yet, so the built-in manifest is kept.
    EXPECT_EQ(LoadRemoteLocations(builtIn, folder, Env({})).manifest, builtIn.manifest);

    // "links" is a number here, not a string.
    testing::WriteAll(folder / kRemotesFileName,
                      R"({"release":"http://127.0.0.1:9/rel/","manifest":"http://127.0.0.1:9/m.json","links":7})");
    RemoteLocations fromFile = LoadRemoteLocations(builtIn, folder, Env({}));
    EXPECT_EQ(fromFile.release, "http://127.0.0.1:9/rel");   // no trailing slash
    EXPECT_EQ(fromFile.manifest, "http://127.0.0.1:9/m.json");
    EXPECT_EQ(fromFile.links, builtIn.links);   // not a text: ignored

    // The environment sets only the manifest and an empty links value; the release is not set
    // there, so the file's value survives.
    RemoteLocations fromEnv = LoadRemoteLocations(
        builtIn, folder,
        Env({{"MRVN_LAUNCHER_MANIFEST_URL", "http://127.0.0.1:8/x.json"}, {"MRVN_LAUNCHER_LINKS_URL", ""}}));
    EXPECT_EQ(fromEnv.manifest, "http://127.0.0.1:8/x.json");
    EXPECT_EQ(fromEnv.release, "http://127.0.0.1:9/rel");
    EXPECT_EQ(fromEnv.links, builtIn.links);   // empty values do not count

    std::filesystem::remove_all(folder);
}

TEST(AppConfig, TheDownloadWindowCanOnlyBeShortened) {
    // Only whole numbers 1 to 60 are taken. "61", "0" and "-3" fall back to 60, and so do "2s", ""
    // and " 4", which shows the whole text must be digits with no sign or space.
    const std::vector<std::pair<std::string, long>> cases = {
        {"5", 5}, {"1", 1}, {"60", 60}, {"61", 60}, {"0", 60}, {"-3", 60}, {"2s", 60}, {"", 60}, {" 4", 60},
    };
    EXPECT_EQ(MakeAppConfig("/nowhere", Env({})).downloadFloor.seconds, 60);
    for (const auto& [value, seconds] : cases) {
        const AppConfig c = MakeAppConfig("/nowhere", Env({{kDownloadWindowVariable, value}}));
        EXPECT_EQ(c.downloadFloor.seconds, seconds) << '"' << value << '"';
        // The byte rate floor stays at 10 * 1024 whatever the window.
        EXPECT_EQ(c.downloadFloor.bytesPerSecond, 10 * 1024);
    }
}

// The whole watch shortens to values 1 to 60. The first check stays at 5 unless the whole is
// shorter: "3" gives both 3, "20" gives whole 20 and first 5.
TEST(AppConfig, TheStartWatchCanOnlyBeShortened) {
    const AppConfig standard = MakeAppConfig("/nowhere", Env({}));
    EXPECT_EQ(standard.startWatch.first, std::chrono::seconds(5));
    EXPECT_EQ(standard.startWatch.whole, std::chrono::seconds(60));
    // {value, whole, first}
    const std::vector<std::tuple<std::string, long, long>> cases = {
        {"20", 20, 5}, {"3", 3, 3}, {"60", 60, 5}, {"61", 60, 5}, {"0", 60, 5}, {"x", 60, 5},
    };
    for (const auto& [value, whole, first] : cases) {
        const AppConfig c = MakeAppConfig("/nowhere", Env({{kStartWatchVariable, value}}));
        EXPECT_EQ(c.startWatch.whole, std::chrono::seconds(whole)) << value;
        EXPECT_EQ(c.startWatch.first, std::chrono::seconds(first)) << value;
    }
}

// An address the launcher cannot use is said on the notice line, naming what
// to correct, instead of failing each download with a refusal.
TEST(AppConfig, AnAddressThatCannotBeUsedIsToldAndTheOneBeforeItKept) {
    const auto folder = testing::MakeTempFolder();
    const RemoteLocations builtIn{"https://a.example/rel", "https://a.example/m.json", "https://a.example/l.json"};
    // Each case writes its own remotes file over the last one in the same folder.
    struct Case {
        const char* name;
        std::string file;
        std::map<std::string, std::string> env;
        RemoteLocations expected;
        std::string warning;
    };
    // A bad field keeps the value before it: the built-in under a bad file value, the file's value
    // under a bad environment value. Two bad fields give two warnings joined by a newline in the
    // order release, manifest. A JSON null counts as absent and gives no warning.
    const std::vector<Case> cases = {
        {"links a number",
         R"({"links":7})",
         {},
         builtIn,
         "The links list address in launcher-remotes.json (\"links\") is not written as an address in quotes, so the "
         "launcher uses its own; correct it in the file"},
        {"release on ftp",
         R"({"release":"ftp://files.example/rel","manifest":"https://b.example/m.json"})",
         {},
         {builtIn.release, "https://b.example/m.json", builtIn.links},
         "The release address in launcher-remotes.json is not a web address (http:// or https://), so the launcher "
         "uses its own; correct it in the file"},
        {"two at once",
         R"({"release":["x"],"manifest":"file:///etc/m.json"})",
         {},
         builtIn,
         "The release address in launcher-remotes.json (\"release\") is not written as an address in quotes, so the "
         "launcher uses its own; correct it in the file\nThe manifest address in launcher-remotes.json is not a web "
         "address (http:// or https://), so the launcher uses its own; correct it in the file"},
        {"environment on ftp",
         R"({"release":"https://b.example/rel"})",
         {{"MRVN_LAUNCHER_RELEASE_URL", "ftp://files.example/rel"}},
         {"https://b.example/rel", builtIn.manifest, builtIn.links},
         "The release address in MRVN_LAUNCHER_RELEASE_URL is not a web address (http:// or https://), so the "
         "launcher does not use it"},
        {"null is no value", R"({"links":null})", {}, builtIn, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::WriteAll(folder / kRemotesFileName, c.file);
        std::string warning;
        // The warning comes back through the pointer and stays empty when every field is usable.
        const RemoteLocations got = LoadRemoteLocations(builtIn, folder, Env(c.env), &warning);
        EXPECT_EQ(got.release, c.expected.release);
        EXPECT_EQ(got.manifest, c.expected.manifest);
        EXPECT_EQ(got.links, c.expected.links);
        EXPECT_EQ(warning, c.warning);
    }
    std::filesystem::remove_all(folder);
}

// A broken remote configuration reaches the page's notice line, not only the
// standard error stream.
TEST(AppConfig, ABrokenRemotesFileIsToldToThePage) {
    const auto folder = testing::MakeTempFolder();
    // A syntax error, an array and a bare string each fail the "JSON object" test and give the
    // same single warning.
    for (const char* text : {"{broken", "[1,2]", "\"text\""}) {
        SCOPED_TRACE(text);
        testing::WriteAll(folder / kRemotesFileName, text);
        const AppConfig config = MakeAppConfig(folder, Env({}));
        EXPECT_EQ(config.remotes.release, BuiltInRemoteLocations().release);
        EXPECT_EQ(config.remotesWarning, std::string(kRemotesFileName) +
                                             " beside the launcher is not a valid JSON object, so the built-in "
                                             "server addresses are used");
        // The warning is expected inside the page script as the "notice" string.
        const std::string script = PageConfigScript(config.remotes, config.remotesWarning);
        EXPECT_NE(script.find(R"("notice":")" + config.remotesWarning + "\""), std::string::npos) << script;
    }
    testing::WriteAll(folder / kRemotesFileName, R"({"release":"https://b.example/r"})");
    // A valid file with only one field leaves no warning.
    EXPECT_EQ(MakeAppConfig(folder, Env({})).remotesWarning, "");
    std::filesystem::remove_all(folder);
}

}   // namespace
}   // namespace mrvn::launcher
