// Whole-file reads and writes for the files the game side keeps in its folder,
// through the platform seam. A write goes to a temporary file beside the
// target, with a name unique to that write, is flushed to the disk, and then
// replaces the target: a failed or interrupted write, or a power cut, leaves
// the previous file intact, and two writes at once cannot interleave.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A new name in the folder of `path`, unique to this process and call, for
// a file that is then moved over `path`.
std::string TemporarySiblingName(const std::string& path);

enum class FileReadStatus : uint8_t {
    kRead,      // `bytes` holds the file (at most the limit and one byte)
    kMissing,   // the file or its folder is not there
    kFailed,    // there, but it could not be opened or read (held by another program, access, device)
};
struct WholeFile {
    FileReadStatus status = FileReadStatus::kFailed;
    std::string bytes;
};
// The file's bytes, but never more than `limit` + 1 of them (enough to tell
// that the file is over the limit).
WholeFile ReadWholeFile(const std::string& path, size_t limit) noexcept;

// Writes `bytes` to a new temporary file in the folder of `path`, flushes it
// to the disk and returns its name, or an empty text when any of that fails
// (nothing is left behind then).
std::string WriteTemporarySibling(const std::string& path, std::string_view bytes) noexcept;

// Moves a temporary file over `path`. On failure the temporary file is removed
// and `path` is untouched.
bool ReplaceWithTemporary(const std::string& temporary, const std::string& path) noexcept;

// Both steps; false when the target was not replaced.
bool WriteFileReplacing(const std::string& path, std::string_view bytes) noexcept;
