// The files compiled into the program decode to the built files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "launcher/src/assets/EmbeddedAssets.h"

namespace mrvn::launcher {
namespace {

std::string ReadFile(const std::filesystem::path& file) {
    // Read in binary mode, so the comparison with the decoded bytes is byte for byte.
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// An expectedCount of 0 means every regular file under `root` must be in the table. A nonzero
// count skips files that are not listed, and exactly that many must be found. A path is "/" +
// prefix + the relative path with forward slashes: 32x32.png under prefix "icons/" gives
// "/icons/32x32.png".
void ExpectTableMatchesFolder(const AssetTable& table, const std::filesystem::path& root, const std::string& prefix,
                              size_t expectedCount) {
    size_t seen = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        const std::string path = "/" + prefix + std::filesystem::relative(entry.path(), root).generic_string();
        const EmbeddedFile* file = FindAsset(table, path);
        if (expectedCount && !file) continue;   // only listed files are embedded
        ++seen;
        ASSERT_NE(file, nullptr) << path;
        SCOPED_TRACE(path);
        const auto bytes = Decompress(*file);
        ASSERT_TRUE(bytes.has_value());
        EXPECT_EQ(*bytes, ReadFile(entry.path()));
        // Compression may grow a file, such as a PNG that is already packed, but by less than 64
        // bytes.
        EXPECT_LT(file->compressedSize, file->size + 64);
    }
    EXPECT_EQ(seen, expectedCount ? expectedCount : table.count);
    // Together with the check above, this shows the table holds no entry beyond the files found in
    // the folder.
    EXPECT_EQ(seen, table.count);
}

TEST(EmbeddedAssets, EveryPageFileDecodesToTheBuiltFile) {
    const std::filesystem::path dist = MRVN_WEB_DIST;
    ExpectTableMatchesFolder(PageAssets(), dist, "", 0);
    EXPECT_NE(FindAsset(PageAssets(), "/index.html"), nullptr);
    const auto index = Decompress(*FindAsset(PageAssets(), "/index.html"));
    // `index` is used without a has_value check, so this line relies on the decode above having
    // worked.
    EXPECT_NE(index->find("<title>MRVN Emberfall Launcher</title>"), std::string::npos);
}

TEST(EmbeddedAssets, TheIconsAreEmbeddedUnderTheirNames) {
    ExpectTableMatchesFolder(IconAssets(), std::filesystem::path(MRVN_ICONS_DIR), "icons/", 5);
    for (const char* name :
         {"/icons/32x32.png", "/icons/128x128.png", "/icons/128x128@2x.png", "/icons/icon.icns", "/icons/icon.ico"})
        EXPECT_NE(FindAsset(IconAssets(), name), nullptr) << name;
}

TEST(EmbeddedAssets, UnknownPathsAreNotFound) {
    // The lookup is exact and does no normalising: a missing or extra slash, "..", or a shorter
    // name all miss.
    for (const char* path : {"", "/", "index.html", "/index.htm", "/index.html/", "/../index.html", "/assets/"})
        EXPECT_EQ(FindAsset(PageAssets(), path), nullptr) << path;
}

TEST(EmbeddedAssets, DamagedDataDoesNotDecode) {
    const unsigned char junk[] = {0xff, 0xff, 0xff, 0xff};
    // Four bytes that are no valid compressed stream, with a claimed size of 10.
    EXPECT_FALSE(Decompress(EmbeddedFile{"/x", junk, sizeof junk, 10}).has_value());
    // A correct stream with a wrong recorded size is refused too.
    const EmbeddedFile& index = *FindAsset(PageAssets(), "/index.html");
    // The same valid data, with a size one byte too large.
    EXPECT_FALSE(Decompress(EmbeddedFile{"/x", index.data, index.compressedSize, index.size + 1}).has_value());
}

TEST(EmbeddedAssets, MimeTypes) {
    EXPECT_EQ(MimeTypeFor("/index.html"), "text/html; charset=utf-8");
    EXPECT_EQ(MimeTypeFor("/assets/index-1.js"), "text/javascript; charset=utf-8");
    EXPECT_EQ(MimeTypeFor("/assets/index-1.css"), "text/css; charset=utf-8");
    EXPECT_EQ(MimeTypeFor("/assets/bg-1.png"), "image/png");
    EXPECT_EQ(MimeTypeFor("/x.unknown"), "application/octet-stream");
}

}   // namespace
}   // namespace mrvn::launcher
