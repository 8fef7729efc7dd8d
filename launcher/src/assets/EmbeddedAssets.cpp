/*
 * Finds embedded files through the tables that the layout search sized and seeded. It uses the
 * same AssetSlot, so a path lands in the slot it was placed in. It decodes a file's Brotli data
 * into a buffer of the recorded size and names a content type from a path's ending.
 */
#include "launcher/src/assets/EmbeddedAssets.h"

#include <brotli/decode.h>

#include "launcher/src/assets/AssetHash.h"

namespace mrvn::launcher {

const EmbeddedFile* FindAsset(const AssetTable& table, std::string_view path) {
    // A zero slot count would make the mask slotCount - 1 wrap to all ones, so an empty table
    // finds nothing.
    if (table.slotCount == 0) return nullptr;
    const auto slot = AssetSlot(path, table.seed, table.slotCount);
    const int16_t index = table.slots[slot];
    if (index < 0) return nullptr;
    const EmbeddedFile& file = table.files[index];
    // The slot only says which path could be there. Any other text that hashes to the same slot is
    // rejected by comparing the full path.
    return path == file.path ? &file : nullptr;
}

std::optional<std::string> Decompress(const EmbeddedFile& file) {
    // The buffer is sized to the recorded size, and the decoder gets that as its capacity. It
    // reports back in decodedSize how much it wrote, so a short result also fails.
    std::string out(file.size, '\0');
    std::size_t decodedSize = out.size();
    auto* target = reinterpret_cast<uint8_t*>(out.data());
    if (BrotliDecoderDecompress(file.compressedSize, file.data, &decodedSize, target) !=
            BROTLI_DECODER_RESULT_SUCCESS ||
        decodedSize != file.size)
        return std::nullopt;
    return out;
}

std::string_view MimeTypeFor(std::string_view path) {
    struct Entry {
        std::string_view ext, type;
    };
    static constexpr Entry kTypes[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".icns", "image/icns"},
        {".woff2", "font/woff2"},
        {".webp", "image/webp"},
    };
    // Matches by suffix in table order, and the first hit wins. For example, "/app.js" matches
    // ".js", while a name with no listed ending falls through to the generic binary type.
    for (const auto& e : kTypes)
        if (path.size() >= e.ext.size() && path.substr(path.size() - e.ext.size()) == e.ext) return e.type;
    return "application/octet-stream";
}

}   // namespace mrvn::launcher
