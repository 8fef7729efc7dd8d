#include "morvane/core/FileReplace.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace {

// 64 random bits: from the processor's generator where it has one, since the
// system's (the default) loads a crypto library on its first use, a good part
// of a millisecond of the game's start-up; 0 when neither can be had.
uint64_t RandomBits() noexcept {
    for (const char* source : {"hw", "default"}) {
        try {
            std::random_device device(source);
            return (static_cast<uint64_t>(device()) << 32) ^ device();
        } catch (...) {
        }
    }
    return 0;
}

// Differs between processes sharing the folder (a second game, the launcher).
uint64_t ProcessToken() noexcept {
    static const uint64_t token = [] {
        uint64_t t = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        t ^= reinterpret_cast<uintptr_t>(&t);
        // Without random bits the clock and the stack address still separate processes in practice.
        return t ^ RandomBits();
    }();
    return token;
}

}   // namespace

std::string TemporarySiblingName(const std::string& path) {
    static std::atomic<uint32_t> counter{0};
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%016llx-%08x.tmp", static_cast<unsigned long long>(ProcessToken()),
                  static_cast<unsigned>(counter.fetch_add(1)));
    return path + suffix;
}

std::optional<std::string> ReadWholeFile(const std::string& path) noexcept {
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) return std::nullopt;
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) return std::nullopt;
        return bytes;
    } catch (...) {
        return std::nullopt;
    }
}

std::string WriteTemporarySibling(const std::string& path, std::string_view bytes) noexcept {
    try {
        const std::string temporary = TemporarySiblingName(path);
        bool written;
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            if (!out) return std::string();
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            out.close();
            written = !out.fail();
        }
        if (!written) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return std::string();
        }
        return temporary;
    } catch (...) {
        return std::string();
    }
}

bool ReplaceWithTemporary(const std::string& temporary, const std::string& path) noexcept {
    try {
        std::error_code error;
        std::filesystem::rename(temporary, path, error);
        if (!error) return true;
        std::filesystem::remove(temporary, error);
        return false;
    } catch (...) {
        return false;
    }
}

bool WriteFileReplacing(const std::string& path, std::string_view bytes) noexcept {
    const std::string temporary = WriteTemporarySibling(path, bytes);
    return !temporary.empty() && ReplaceWithTemporary(temporary, path);
}
