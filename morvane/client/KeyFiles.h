// The key files: one per character in the host's save folder, and two
// global ones in the game folder ("default.key", "default_mrvn.key"). They
// are user input: every record is checked before it reaches the live table.
#pragma once
#include <cstdint>

#include "morvane/core/CallingConventions.h"
#include "platform/Platform.h"

namespace mrvn {

// CreateFileA's values, as the host's file routine takes them.
inline constexpr uint32_t kGenericRead = 0x80000000u;
inline constexpr uint32_t kGenericWrite = 0x40000000u;
inline constexpr uint32_t kCreateAlways = 2;
inline constexpr uint32_t kOpenExisting = 3;

// Sizes: a header, then 186 records (114 in files of the earlier layout).
inline constexpr uint32_t kCharacterKeyFileSize = 2 + 1860;
inline constexpr uint32_t kCharacterKeyFileMinimum = 2 + 1140;
inline constexpr uint32_t kGlobalKeyFileSize = 6 + 1860;
inline constexpr uint32_t kGlobalKeyFileMinimum = 6 + 1140;

// Reads "default.key" (which 0) or "default_mrvn.key" (any other value) into
// the staging table; 1 when it was read, 0 (nothing changed) when it is
// missing or refused.
int32_t LoadGlobalKeyFile(int32_t which);
// Writes the character's file and then the global file `which` names; when
// the character's file cannot be written, neither is. Each file is written
// beside its target first, so a failed write keeps the old file. After a load
// that found the character's file there but could not open or read it, the file is
// read first and only this session's changes go on top of it; while it still
// cannot be read, nothing is written.
void SaveKeyBindings(int32_t which);
// The character's key file, opened in the host's save sub-folder (created
// first) when the host names one, else or when that fails in the save folder.
plat::FileHandle OpenCharacterKeyFile(uint32_t access, uint32_t creation);

}   // namespace mrvn

// Entered from the host's call that loads its key configuration for the
// character (stdcall without arguments; not confirmed against the host). A
// missing file is written afresh from "default.key" or the defaults; one that
// is there but cannot be opened or read is never written over: a save reads it
// again first and puts only the session's changes on top.
// LoadCharacterKeyBindings: declared from its row in Bridges.table (HostEdges.h).
