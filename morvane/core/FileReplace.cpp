#include "morvane/core/FileReplace.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>

#include "platform/OwnFiles.h"

namespace {

// 64 random bits: from the processor's generator where it has one, since the
// system's (the default) loads a crypto library on its first use, a good part
// of a millisecond of the game's start-up; 0 when neither can be had.
uint64_t RandomBits() noexcept {
    for (const char* source : {"hw", "default"}) {
        try {
            std::random_device device(source);
            return (static_cast<uint64_t>(device()) << 32) ^ device();
        } catch (...) {   // file input: this source cannot be read, the next one is tried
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

WholeFile ReadWholeFile(const std::string& path, size_t limit) noexcept {
    WholeFile file;
    try {
        bool missing = false;
        const plat::FileHandle handle = plat::OpenOwnFile(path.c_str(), plat::OwnFileMode::kRead, &missing);
        if (handle == plat::InvalidFile()) {
            file.status = missing ? FileReadStatus::kMissing : FileReadStatus::kFailed;
            return file;
        }
        // In pieces: a buffer of the whole limit would cost every reader its pages.
        char piece[16 * 1024];
        bool ok = true;
        while (file.bytes.size() <= limit) {
            const size_t wanted = std::min(sizeof piece, limit + 1 - file.bytes.size());
            uint32_t got = 0;
            ok = plat::ReadFileBytes(handle, piece, static_cast<uint32_t>(wanted), &got);
            if (!ok || got == 0) break;
            file.bytes.append(piece, got);
        }
        plat::CloseFileHandle(handle);
        if (!ok) {
            file.bytes.clear();
            return file;
        }
        file.status = FileReadStatus::kRead;
    } catch (...) {   // file input: any failure is a file that could not be read
        file.status = FileReadStatus::kFailed;
        file.bytes.clear();
    }
    return file;
}

std::string WriteTemporarySibling(const std::string& path, std::string_view bytes) noexcept {
    try {
        const std::string temporary = TemporarySiblingName(path);
        const plat::FileHandle handle = plat::OpenOwnFile(temporary.c_str(), plat::OwnFileMode::kCreate, nullptr);
        if (handle == plat::InvalidFile()) return std::string();
        bool written = true;
        for (size_t done = 0; written && done < bytes.size();) {
            const auto piece = static_cast<uint32_t>(std::min<size_t>(bytes.size() - done, 1u << 20));
            written = plat::WriteFileBytes(handle, bytes.data() + done, piece);
            done += piece;
        }
        // On the disk before it can take the target's place.
        written = written && plat::FlushFileBytes(handle);
        plat::CloseFileHandle(handle);
        if (!written) {
            plat::RemoveFile(temporary.c_str());
            return std::string();
        }
        return temporary;
    } catch (...) {   // file output: no name, no file beside it
        return std::string();
    }
}

bool ReplaceWithTemporary(const std::string& temporary, const std::string& path) noexcept {
    if (plat::ReplaceFileWith(temporary.c_str(), path.c_str())) return true;
    plat::RemoveFile(temporary.c_str());
    return false;
}

bool WriteFileReplacing(const std::string& path, std::string_view bytes) noexcept {
    const std::string temporary = WriteTemporarySibling(path, bytes);
    return !temporary.empty() && ReplaceWithTemporary(temporary, path);
}
