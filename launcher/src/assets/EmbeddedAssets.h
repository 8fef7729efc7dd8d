#pragma once
// Files compiled into the program, Brotli-compressed, found by path through
// a perfect-hash table.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mrvn::launcher {

struct EmbeddedFile {
    const char* path;   // "/index.html"
    const unsigned char* data;
    std::size_t compressedSize;
    std::size_t size;
};

struct AssetTable {
    const EmbeddedFile* files;
    std::size_t count;
    const int16_t* slots;    // slot -> index into files, -1 when empty
    std::size_t slotCount;   // a power of two
    uint32_t seed;
};

// The page and the window icons, written by the build.
const AssetTable& PageAssets();
const AssetTable& IconAssets();

const EmbeddedFile* FindAsset(const AssetTable& table, std::string_view path);

// The file's bytes, or nothing when the stored data does not decode to the
// recorded size.
std::optional<std::string> Decompress(const EmbeddedFile& file);

std::string_view MimeTypeFor(std::string_view path);

}   // namespace mrvn::launcher
