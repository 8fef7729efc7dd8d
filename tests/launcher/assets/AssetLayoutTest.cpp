// The embedded-file table's layout: every set of page names gets a table in
// bounded time, or a clear failure, and the program finds each file in it.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <variant>

#include "launcher/src/assets/AssetLayout.h"
#include "launcher/src/assets/EmbeddedAssets.h"
#include "tests/launcher/support/BridgeFixture.h"

namespace mrvn::launcher {
namespace {

// What a page build gives: the shell and three content-hashed names.
std::vector<std::string> PageNames(const std::string& js, const std::string& css, const std::string& png) {
    return {"/index.html", "/assets/index-" + js + ".js", "/assets/index-" + css + ".css",
            "/assets/bg-" + png + ".png"};
}

// Content hashes as Vite writes them (eight characters of [A-Za-z0-9_-]),
// from a fixed generator so that the sets are the same on every run.
std::vector<std::vector<std::string>> GeneratedPageSets(int count) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    uint32_t state = 12345;
    auto hash = [&] {
        std::string h;
        for (int i = 0; i < 8; ++i) {
            state = state * 1103515245u + 12345u;
            h += kAlphabet[(state >> 16) & 63];
        }
        return h;
    };
    std::vector<std::vector<std::string>> sets;
    for (int i = 0; i < count; ++i) {
        const std::string js = hash(), css = hash(), png = hash();
        sets.push_back(PageNames(js, css, png));
    }
    return sets;
}

TEST(AssetLayout, EveryNameSetGetsATableWhereEachPathIsFound) {
    struct Case {
        std::string name;
        std::vector<std::string> paths;
    };
    std::vector<Case> cases = {
        // A real build that spun for ever: with the bare FNV hash no seed
        // separated these four in eight slots.
        {"page that stalled the build", PageNames("frL1spNx", "nyVmihA-", "2O76UMFx")},
        {"page of the described build", PageNames("CXuRNa81", "BHeysPba", "D9k-tIyc")},
        {"icons",
         {"/icons/32x32.png", "/icons/128x128.png", "/icons/128x128@2x.png", "/icons/icon.icns", "/icons/icon.ico"}},
        {"one file", {"/index.html"}},
        {"no file", {}},
    };
    std::vector<std::string> many;
    for (int i = 0; i < 300; ++i) many.push_back("/assets/chunk-" + std::to_string(i) + ".js");
    cases.push_back({"300 files", many});
    int n = 0;
    for (auto& set : GeneratedPageSets(60)) cases.push_back({"generated page " + std::to_string(n++), set});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto found = FindAssetLayout(c.paths);
        ASSERT_TRUE(std::holds_alternative<AssetLayout>(found)) << std::get<std::string>(found);
        const AssetLayout& layout = std::get<AssetLayout>(found);
        ASSERT_EQ(layout.slots.size(), layout.slotCount);
        EXPECT_EQ(layout.slotCount & (layout.slotCount - 1), 0u);
        EXPECT_GE(layout.slotCount, c.paths.size() * 2);
        // With a well-mixed hash each seed places a few paths in the smallest
        // table with a fair chance, and thousands of seeds are tried: a small
        // set never needs a larger table.
        std::size_t smallest = 1;
        while (smallest < c.paths.size() * 2) smallest <<= 1;
        if (c.paths.size() <= 8) {
            EXPECT_EQ(layout.slotCount, smallest);
        }

        // The table the tool writes from this layout finds every path, and
        // only those.
        std::vector<EmbeddedFile> files;
        for (const auto& p : c.paths) files.push_back({p.c_str(), nullptr, 0, 0});
        const AssetTable table{files.data(), files.size(), layout.slots.data(), layout.slotCount, layout.seed};
        std::set<int16_t> placed;
        for (int16_t s : layout.slots)
            if (s >= 0) placed.insert(s);
        EXPECT_EQ(placed.size(), c.paths.size());
        for (const auto& p : c.paths) EXPECT_EQ(FindAsset(table, p), &files[&p - c.paths.data()]) << p;
        EXPECT_EQ(FindAsset(table, "/assets/other.js"), nullptr);
    }
}

TEST(AssetLayout, ASetThatCannotBePlacedFailsWithAReason) {
    const std::vector<std::string> twice = {"/index.html", "/a.js", "/index.html"};
    auto found = FindAssetLayout(twice);
    ASSERT_TRUE(std::holds_alternative<std::string>(found));
    EXPECT_NE(std::get<std::string>(found).find("listed twice"), std::string::npos) << std::get<std::string>(found);
}

int RunTool(const std::string& arguments) {
    // The limit turns a search that never ends into a failed test.
    const int status = std::system(("timeout 60 '" MRVN_EMBED_ASSETS "' " + arguments + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(EmbedAssetsTool, WritesATableForTheStalledNamesAndRefusesARepeatedName) {
    const auto folder = testing::MakeTempFolder();
    std::filesystem::create_directory(folder / "assets");
    const std::vector<std::string> names = {"index.html", "assets/index-frL1spNx.js", "assets/index-nyVmihA-.css",
                                            "assets/bg-2O76UMFx.png"};
    std::string list;
    for (const auto& name : names) {
        testing::WriteAll(folder / name, "content of " + name);
        list += " '" + name + "'";
    }
    const std::string out = (folder / "Table.cpp").string();
    ASSERT_EQ(RunTool("'" + out + "' PageAssets '" + folder.string() + "'" + list), 0);
    const std::string source = testing::ReadAll(out);
    for (const auto& name : names) EXPECT_NE(source.find("\"/" + name + "\""), std::string::npos) << name;

    std::filesystem::remove(out);
    EXPECT_EQ(RunTool("'" + out + "' PageAssets '" + folder.string() + "'" + list + " index.html"), 1);
    EXPECT_FALSE(std::filesystem::exists(out));
    std::filesystem::remove_all(folder);
}

}   // namespace
}   // namespace mrvn::launcher
