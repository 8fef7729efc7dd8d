// The file steps for files the game side opens itself (the settings, the chat
// log, the files that replace them), beside the steps of Platform.h.
#pragma once
#include <cstdint>

#include "platform/Platform.h"

namespace plat {

// Writes what the system still holds of the file to the disk (before a
// replace, so that a power cut cannot leave an empty file in its place).
bool FlushFileBytes(FileHandle file);

// Own files are shared for reading, writing and deletion, so that a sync or
// backup tool neither locks the game out nor is locked out.
enum class OwnFileMode : uint8_t {
    kRead,     // an existing file, for reading
    kUpdate,   // reading and writing, created empty when missing
    kCreate,   // a new empty file for writing (one that is there is emptied)
};
// InvalidFile() when it cannot be opened; `missing` (may be null) then tells
// whether the file or its folder is not there, as opposed to any other
// failure (a sharing violation, access, the device).
FileHandle OpenOwnFile(const char* path, OwnFileMode mode, bool* missing);
// The file's size; false when it cannot be told.
bool FileSizeOf(FileHandle file, uint64_t* size);
// Moves the read and write position to `offset` from the start.
bool SeekFile(FileHandle file, uint64_t offset);
// Cuts the file to `size` bytes.
bool TruncateFile(FileHandle file, uint64_t size);

}   // namespace plat
