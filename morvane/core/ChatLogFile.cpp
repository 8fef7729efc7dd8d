#include "morvane/core/ChatLogFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "morvane/core/FileReplace.h"
#include "platform/OwnFiles.h"

namespace mrvn {

namespace {

std::mutex& ChatLogLock() {
    static std::mutex lock;
    return lock;
}

// The colour of a stored line: 1 to 3 decimal digits up to 255 before the
// first comma; -1 for anything else.
int ParseColour(const char* line, size_t length, size_t* comma) {
    const void* found = std::memchr(line, ',', length);
    if (found == nullptr) return -1;
    const size_t digits = static_cast<size_t>(static_cast<const char*>(found) - line);
    if (digits == 0 || digits > 3) return -1;
    int value = 0;
    for (size_t i = 0; i < digits; ++i) {
        if (line[i] < '0' || line[i] > '9') return -1;
        value = value * 10 + (line[i] - '0');
    }
    if (value > 255) return -1;
    *comma = digits;
    return value;
}

struct Span {
    size_t start, length, comma;
    size_t stored;   // the line's bytes as stored, a CR before its line feed included
    uint8_t colour;
};

}   // namespace

bool AppendChatLogLine(const char* path, int32_t colour, const char16_t* text, size_t length) {
    char line[kChatLogLineBytes + 1];
    const int prefix = std::snprintf(line, sizeof line, "%d,", static_cast<int>(colour));
    if (prefix <= 0) return false;
    size_t used = static_cast<size_t>(prefix);
    const size_t converted = plat::WideToUserCodePage(text, length, line + used, kChatLogLineBytes - used);
    for (size_t i = used; i < used + converted; ++i)
        if (line[i] == '\n' || line[i] == '\r') line[i] = ' ';
    used += converted;
    line[used++] = '\n';

    std::lock_guard guard(ChatLogLock());
    const plat::FileHandle file = plat::OpenOwnFile(path, plat::OwnFileMode::kUpdate, nullptr);
    if (file == plat::InvalidFile()) return false;
    // A file left without its last line feed (an append cut short by a full
    // disk or a crash) gets one first, so this line starts a line of its own.
    uint64_t size = 0;
    bool ok = plat::FileSizeOf(file, &size);
    char last = '\n';
    uint32_t got = 0;
    if (ok && size > 0) ok = plat::SeekFile(file, size - 1) && plat::ReadFileBytes(file, &last, 1, &got) && got == 1;
    ok = ok && plat::SeekFile(file, size);
    bool written = false;
    if (ok) {
        written = (last == '\n' || plat::WriteFileBytes(file, "\n", 1)) &&
                  plat::WriteFileBytes(file, line, static_cast<uint32_t>(used));
        // A write cut short takes the file back to where it was: no half line stays.
        if (!written) plat::TruncateFile(file, size);
    }
    plat::CloseFileHandle(file);
    return written;
}

ChatLogTail TakeChatLogTail(const char* path) {
    ChatLogTail tail;
    std::lock_guard guard(ChatLogLock());

    // One byte before the window tells whether the window starts a line.
    size_t size = 0;
    {
        const plat::FileHandle file = plat::OpenOwnFile(path, plat::OwnFileMode::kRead, nullptr);
        if (file == plat::InvalidFile()) return tail;
        uint64_t end = 0;
        uint32_t got = 0;
        bool ok = plat::FileSizeOf(file, &end) && end > 0;
        const uint64_t want = std::min<uint64_t>(end, kChatLogWindowBytes + 1);
        if (ok) {
            // The kept lines are moved to the front and each given a line feed:
            // one byte more than was read at most.
            tail.buffer_ = std::make_unique<char[]>(static_cast<size_t>(want) + 1);
            ok = plat::SeekFile(file, end - want) &&
                 plat::ReadFileBytes(file, tail.buffer_.get(), static_cast<uint32_t>(want), &got);
        }
        plat::CloseFileHandle(file);
        size = ok ? got : 0;
        if (size == 0) return tail;
        if (end > want) {
            const void* feed = std::memchr(tail.buffer_.get(), '\n', size);
            if (feed == nullptr) return tail;   // one line longer than the window: damage
            const size_t begin = static_cast<size_t>(static_cast<const char*>(feed) - tail.buffer_.get()) + 1;
            std::memmove(tail.buffer_.get(), tail.buffer_.get() + begin, size - begin);
            size -= begin;
        }
    }
    char* bytes = tail.buffer_.get();

    // The last 20 lines that have a colour, in a ring.
    Span ring[kChatLogReplayLines];
    size_t kept = 0, next = 0;
    for (size_t start = 0; start < size;) {
        const void* feed = std::memchr(bytes + start, '\n', size - start);
        const size_t end = feed != nullptr ? static_cast<size_t>(static_cast<const char*>(feed) - bytes) : size;
        const size_t stored = end - start;
        size_t length = stored;
        if (length > 0 && bytes[start + length - 1] == '\r') --length;
        size_t comma = 0;
        const int colour = length <= kChatLogLineBytes ? ParseColour(bytes + start, length, &comma) : -1;
        if (colour >= 0) {
            ring[next] = Span{start, length, comma, stored, static_cast<uint8_t>(colour)};
            next = (next + 1) % kChatLogReplayLines;
            kept = std::min(kept + 1, kChatLogReplayLines);
        }
        start = end + 1;
    }
    if (kept == 0) return tail;

    // In file order to the front, each with its line feed: a line never moves
    // past where it was read, so nothing is overwritten before it is moved.
    size_t out = 0;
    for (size_t i = 0; i < kept; ++i) {
        const Span& span = ring[(next + kChatLogReplayLines - kept + i) % kChatLogReplayLines];
        // Rewritten as stored: a CR that is part of the text is kept.
        std::memmove(bytes + out, bytes + span.start, span.stored);
        tail.lines_[i] = ChatLogLine{span.colour, bytes + out + span.comma + 1, span.length - span.comma - 1};
        out += span.stored;
        bytes[out++] = '\n';
    }
    tail.count_ = kept;

    const std::string temporary = WriteTemporarySibling(path, std::string_view(bytes, out));
    if (!temporary.empty()) {
        tail.rewritten_ = plat::ReplaceFileWith(temporary.c_str(), path);
        if (!tail.rewritten_) plat::RemoveFile(temporary.c_str());
    }
    return tail;
}

}   // namespace mrvn
