// A store cut short (the launcher killed between two replaces) is put back
// by the next start, before the page reads a file: the install is the old
// one whole, or the new one whole when every file was replaced.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "launcher/src/bridge/FileStore.h"
#include "tests/launcher/support/BridgeFixture.h"
#include "tests/launcher/support/TestHttpServer.h"

namespace mrvn::launcher::testing {
namespace {

using nlohmann::json;

// What the folder holds: each file's bytes, by name.
std::map<std::string, std::string> Contents(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        files[e.path().filename().string()] = e.is_directory() ? "<folder>" : ReadAll(e.path());
    return files;
}

class InterruptedStore : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        // A fourth file the store replaces: nothing here is tied to the three.
        config.downloadsStored.push_back("league.json");
    }

    // One update's plan over every stored file, with bodies beside them
    // named as this process's downloads.
    std::vector<Replacement> Plan() {
        std::vector<Replacement> plan;
        for (const auto& name : config.downloadsStored) {
            const auto body = folder / (".mrvn-download-" + std::to_string(::getpid()) + "-" +
                                        std::to_string(plan.size() + 1) + ".part");
            WriteAll(body, "new " + name);
            plan.push_back({folder / name, body});
        }
        return plan;
    }

    // Downloads and stores in a process of its own that dies at `step` of
    // file `index`, as a launcher killed there would.
    void StoreAndDieAt(StoreStep step, std::size_t index) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            StoreAll(Plan(), config.downloadsStored, [&](StoreStep s, std::size_t i) {
                if (s == step && i == index) ::_exit(0);
            });
            ::_exit(1);   // it ran to the end
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the store did not reach its step";
    }
};

TEST_F(InterruptedStore, TheNextStartPutsTheOldInstallBackWholeOrKeepsTheNewOneWhole) {
    const auto& names = config.downloadsStored;
    struct Install {
        const char* name;
        std::vector<bool> present;   // which of the files the old install had
    };
    const std::vector<Install> installs = {
        {"installed", {true, true, true, true}},
        {"first install", {false, false, false, false}},
        // The league record came with a later launcher.
        {"no league record yet", {true, true, true, false}},
    };
    struct Stop {
        StoreStep step;
        std::size_t index;
    };
    std::vector<Stop> stops;
    for (std::size_t i = 0; i < names.size(); ++i) {
        stops.push_back({StoreStep::Kept, i});
        stops.push_back({StoreStep::Replaced, i});
    }
    stops.push_back({StoreStep::Whole, names.size() - 1});

    for (const auto& install : installs) {
        for (const auto& stop : stops) {
            const bool whole = stop.step == StoreStep::Whole;
            SCOPED_TRACE(std::string(install.name) + ", stopped after " +
                         (stop.step == StoreStep::Kept ? "keeping"
                          : whole                      ? "marking whole"
                                                       : "replacing") +
                         " file " + std::to_string(stop.index));
            bridge.reset();
            std::filesystem::remove_all(folder);
            std::filesystem::create_directory(folder);
            WriteAll(folder / "PlugY.exe", "starter");
            std::map<std::string, std::string> old = {{"PlugY.exe", "starter"}};
            for (std::size_t i = 0; i < names.size(); ++i)
                if (install.present[i]) WriteAll(folder / names[i], old[names[i]] = "old " + names[i]);

            StoreAndDieAt(stop.step, stop.index);
            // The next start, offline (the remote addresses lead nowhere).
            GetBridge();

            std::map<std::string, std::string> expected = old;
            if (whole)
                for (const auto& name : names) expected[name] = "new " + name;
            // The bodies of a dead launcher go too: nothing ".part" stays.
            EXPECT_EQ(Contents(folder), expected);
            // And the next update stores whole.
            bridge.reset();
            ASSERT_EQ(StoreAll(Plan(), names), 0);
            for (const auto& name : names) EXPECT_EQ(ReadAll(folder / name), "new " + name);
        }
    }
}

// A kept old file that cannot be put back (something stands in its place)
// is never removed: the rollback and the next starts leave it, no update is
// stored meanwhile, and once its place is free it goes back.
TEST_F(InterruptedStore, AKeptFileThatCannotBePutBackStaysUntilItCan) {
    const auto& names = config.downloadsStored;
    for (const auto& name : names) WriteAll(folder / name, "old " + name);
    // The third file cannot be replaced, so the store is undone; meanwhile a
    // folder takes the place of the first, so its old file cannot go back.
    std::filesystem::remove(folder / names[2]);
    std::filesystem::create_directory(folder / names[2]);
    WriteAll(folder / names[2] / "inside", "x");
    const int error = StoreAll(Plan(), names, [&](StoreStep step, std::size_t i) {
        if (step != StoreStep::Replaced || i != 1) return;
        std::filesystem::remove(folder / names[0]);
        std::filesystem::create_directory(folder / names[0]);
        WriteAll(folder / names[0] / "inside", "x");
    });
    EXPECT_NE(error, 0);
    EXPECT_EQ(ReadAll(KeptName(folder, names[0])), "old " + names[0]);
    EXPECT_EQ(ReadAll(folder / names[1]), "old " + names[1]);
    EXPECT_EQ(ReadAll(folder / names[3]), "old " + names[3]);

    // Starts while its place is taken: it stays, and no store begins.
    GetBridge();
    bridge.reset();
    EXPECT_EQ(ReadAll(KeptName(folder, names[0])), "old " + names[0]);
    const auto refused = Plan();
    EXPECT_EQ(StoreAll(refused, names), kEarlierStoreLeft);
    EXPECT_EQ(ReadAll(KeptName(folder, names[0])), "old " + names[0]);
    EXPECT_EQ(ReadAll(folder / names[1]), "old " + names[1]);
    for (const auto& r : refused) EXPECT_FALSE(std::filesystem::exists(r.body)) << r.body;

    // Its place freed, the next start puts it back.
    std::filesystem::remove_all(folder / names[0]);
    std::filesystem::remove_all(folder / names[2]);
    GetBridge();
    std::map<std::string, std::string> expected;
    for (const auto& name : names)
        if (name != names[2]) expected[name] = "old " + name;
    EXPECT_EQ(Contents(folder), expected);
}

// The page is told why an update is not stored while an earlier one's old
// files wait to be put back, and the bodies go.
TEST_F(InterruptedStore, TheRefusedUpdateIsToldInThePlayersWords) {
    TestHttpServer server;
    config.remotes.release = server.Url("/releases/latest");
    WriteAll(KeptName(folder, "mrvndata.mpq"), "old archive");
    // A folder stands in the place of the archive: it cannot go back.
    std::filesystem::create_directory(folder / "mrvndata.mpq");
    WriteAll(folder / "mrvndata.mpq" / "inside", "x");
    server.Serve("/releases/latest/BH.dll", {200, "MZ new plug-in"});
    const json got =
        AskJson({{"id", 1}, {"op", "httpGet"}, {"args", {{"url", server.Url("/releases/latest/BH.dll")}}}});
    ASSERT_EQ(got["ok"], true) << got.dump();
    const json stored =
        AskJson({{"id", 2},
                 {"op", "storeDownloads"},
                 {"args", {{"files", {{{"path", InFolder("BH.dll")}, {"body", got["value"]["body"]}}}}}}});
    EXPECT_EQ(stored["ok"], false);
    EXPECT_EQ(stored.value("error", ""),
              "the files of an earlier update that was cut short could not be put back, so no new ones are stored; "
              "check that the game folder can be written to and that nothing else stands where the pack's files go, "
              "then start the launcher again");
    EXPECT_EQ(ReadAll(KeptName(folder, "mrvndata.mpq")), "old archive");
    const std::map<std::string, std::string> expected = {{".mrvn-kept.mrvndata.mpq.part", "old archive"},
                                                         {"mrvndata.mpq", "<folder>"}};
    EXPECT_EQ(Contents(folder), expected);
}

}   // namespace
}   // namespace mrvn::launcher::testing
