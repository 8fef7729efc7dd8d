// Build tool: compresses the given files with Brotli and writes a C++ source
// holding them as a perfect-hash table from path to {bytes, length}.
//
//   embed_assets OUT.cpp FUNCTION ROOT [FILE...]
// FILE is relative to ROOT; its table path is "/" + FILE. Without FILEs every
// file below ROOT is taken.

#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "launcher/src/assets/AssetLayout.h"

namespace {

// One file to embed: its table path ("/" plus the name relative to ROOT), its bytes as read, and
// the Brotli stream that becomes its kDataN array. The size of raw is written as the entry's
// unpacked length and the size of packed as its stored length.
struct Input {
    std::string path;
    std::string raw;
    std::string packed;
};

// Reads the whole file in binary. A file that cannot be opened throws, and main's handler turns
// that into exit status 1.
std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Compress(const std::string& raw) {
    // The buffer is sized to the encoder's worst-case bound plus 16 spare bytes. `size` goes in as
    // the capacity and comes back as the bytes actually written, which the resize below keeps.
    std::string out(BrotliEncoderMaxCompressedSize(raw.size()) + 16, '\0');
    size_t size = out.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, raw.size(),
                               reinterpret_cast<const uint8_t*>(raw.data()), &size,
                               reinterpret_cast<uint8_t*>(out.data())))
        throw std::runtime_error("brotli failed");
    out.resize(size);
    return out;
}

}   // namespace

int main(int argc, char** argv) try {
    if (argc < 4) {
        std::cerr << "usage: embed_assets OUT.cpp FUNCTION ROOT [FILE...]\n";
        return 2;
    }
    const std::string outName = argv[1], function = argv[2], root = argv[3];
    std::vector<std::string> names(argv + 4, argv + argc);
    // With no names given, every regular file under ROOT is listed with '/' separators. Sorting
    // makes the table order and the kDataN numbering independent of directory iteration order.
    if (names.empty()) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
            if (entry.is_regular_file())
                names.push_back(std::filesystem::relative(entry.path(), root).generic_string());
        std::sort(names.begin(), names.end());
    }
    if (names.size() > 16000) throw std::runtime_error("too many files");
    std::vector<Input> inputs;
    for (const auto& name : names) {
        Input in;
        // The path is written unescaped inside a C++ string literal, so a quote, backslash or
        // newline in it would break the generated source.
        if (name.find_first_of("\"\\\n") != std::string::npos) throw std::runtime_error("unusable file name " + name);
        in.path = "/" + name;
        in.raw = ReadFile(root + "/" + name);
        in.packed = Compress(in.raw);
        inputs.push_back(std::move(in));
    }

    std::vector<std::string> paths;
    for (const auto& in : inputs) paths.push_back(in.path);
    // The layout is computed from the paths in input order. An error string aborts the run, so no
    // output file is written.
    auto found = mrvn::launcher::FindAssetLayout(paths);
    if (auto* error = std::get_if<std::string>(&found)) throw std::runtime_error(*error);
    const auto& layout = std::get<mrvn::launcher::AssetLayout>(found);

    std::ostringstream src;
    src << "// Written by embed_assets at build time.\n"
           "#include \"launcher/src/assets/EmbeddedAssets.h\"\n\n"
           "namespace mrvn::launcher {\nnamespace {\n";
    for (size_t i = 0; i < inputs.size(); ++i) {
        // Each stream is written as decimal bytes, starting a new line every 24 bytes. For
        // example, a 50-byte stream gives lines of 24, 24 and 2 values, each followed by a comma.
        src << "const unsigned char kData" << i << "[] = {";
        for (size_t b = 0; b < inputs[i].packed.size(); ++b) {
            if (b % 24 == 0) src << "\n";
            src << unsigned(static_cast<unsigned char>(inputs[i].packed[b])) << ',';
        }
        src << "};\n";
    }
    src << "const EmbeddedFile kFiles[] = {\n";
    for (size_t i = 0; i < inputs.size(); ++i)
        src << "  {\"" << inputs[i].path << "\", kData" << i << ", " << inputs[i].packed.size() << ", "
            << inputs[i].raw.size() << "},\n";
    // With no inputs, a single placeholder entry keeps kFiles from being a zero-length array,
    // while the count written into the table stays 0.
    if (inputs.empty()) src << "  {\"\", nullptr, 0, 0},\n";
    src << "};\nconst int16_t kSlots[] = {";
    for (int s : layout.slots) src << s << ',';
    // The generated accessor builds its table once, as a function-local static, on the first call.
    src << "};\n}  // namespace\n\nconst AssetTable& " << function << "() {\n"
        << "  static const AssetTable table{kFiles, " << inputs.size() << ", kSlots, " << layout.slotCount << ", "
        << layout.seed << "u};\n  return table;\n}\n\n}  // namespace mrvn::launcher\n";

    // Writing to OUT.tmp and renaming it afterwards means a failed write never leaves a partial
    // file under the output name.
    const std::string tmp = outName + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary);
        out << src.str();
        if (!out) throw std::runtime_error("cannot write " + tmp);
    }
    if (std::rename(tmp.c_str(), outName.c_str()) != 0) throw std::runtime_error("cannot write " + outName);
    return 0;
} catch (const std::exception& e) {
    std::cerr << "embed_assets: " << e.what() << '\n';
    return 1;
}
