// Whole-file reads and writes for the files the game side keeps in its folder.
// A write goes to a temporary file beside the target, with a name unique to
// that write, and then replaces the target: a failed or interrupted write
// leaves the previous file intact, and two writes at once cannot interleave.
#pragma once
#include <optional>
#include <string>
#include <string_view>

// A new name in the folder of `path`, unique to this process and call, for
// a file that is then moved over `path`.
std::string TemporarySiblingName(const std::string& path);

// The file's bytes, or nullopt when it cannot be opened or read.
std::optional<std::string> ReadWholeFile(const std::string& path) noexcept;

// Writes `bytes` to a new temporary file in the folder of `path` and returns
// its name, or an empty text when that fails (nothing is left behind then).
std::string WriteTemporarySibling(const std::string& path, std::string_view bytes) noexcept;

// Moves a temporary file over `path`. On failure the temporary file is removed
// and `path` is untouched.
bool ReplaceWithTemporary(const std::string& temporary, const std::string& path) noexcept;

// Both steps; false when the target was not replaced.
bool WriteFileReplacing(const std::string& path, std::string_view bytes) noexcept;
