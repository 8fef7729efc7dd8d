// Reading, checking and writing the key files.
#include "morvane/client/KeyFiles.h"

#include <spdlog/spdlog.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/client/KeyBindings.h"
#include "morvane/core/FileReplace.h"
#include "platform/OwnFiles.h"

namespace mrvn {
namespace {

constexpr size_t kPathLength = 260;        // the host's path buffers (MAX_PATH)
constexpr int32_t kSavePathLength = 260;   // what the host's save-path routine is given
constexpr int32_t kGamePathLength = 220;   // and its game-path routine
constexpr uint32_t kNormalFile = 0x80;     // FILE_ATTRIBUTE_NORMAL
constexpr uint8_t kCharacterHeader[] = {0x25, 0x00};
constexpr uint8_t kGlobalHeader[] = {0x57, 0x53, 0x25, 0x00, 0x7A, 0x04};   // "WS", '%', 1146
constexpr const char* kGlobalFileNames[] = {"default.key", "default_mrvn.key"};

using KeyFilePath = std::array<char, kPathLength>;

template <class... Args>
void Warn(const char* format, const Args&... args) {
    if (auto* logger = spdlog::default_logger_raw()) logger->warn(fmt::runtime(format), args...);
}

// Writes "a" "b" ... into `out`; false when it does not fit.
template <class... Parts>
bool Join(KeyFilePath& out, const Parts*... parts) {
    size_t used = 0;
    for (const char* part : {parts...}) {
        const size_t length = std::strlen(part);
        if (used + length >= out.size()) return false;
        std::memcpy(out.data() + used, part, length);
        used += length;
    }
    out[used] = '\0';
    return true;
}

// A text the host keeps in its own buffer; empty when it has no end within a path's length.
const char* HostText(const uintptr_t* (*cell)()) {
    const char* text = CellTarget<const char>(cell);
    return memchr(text, '\0', kPathLength) != nullptr ? text : "";
}

plat::FileHandle OpenHostFile(const char* path, uint32_t access, uint32_t creation) {
    void* file = FOG_OpenFile(path, access, 0, nullptr, creation, kNormalFile, nullptr);
    return file != nullptr ? file : plat::InvalidFile();
}

// The character's file names in the order they are tried; the save
// sub-folder is created on the way.
int CharacterKeyFilePaths(KeyFilePath (&paths)[2]) {
    KeyFilePath save{};
    FOG_GetSavePath(save.data(), kSavePathLength);
    save.back() = '\0';
    const char* subFolder = HostText(D2CLIENT_SaveSubFolder);
    const char* name = HostText(D2CLIENT_PlayerName);
    int count = 0;
    KeyFilePath folder{};
    if (subFolder[0] != '\0' && Join(folder, save.data(), subFolder, "\\")) {
        FOG_CreateDirectory(folder.data());
        if (Join(paths[count], folder.data(), name, ".key")) ++count;
    }
    if (Join(paths[count], save.data(), name, ".key")) ++count;
    if (count == 0) Warn("Key file: the character's file name is longer than {} characters", kPathLength - 1);
    return count;
}

bool GlobalKeyFilePath(int32_t which, KeyFilePath& path) {
    KeyFilePath game{};
    FOG_GetGamePath(game.data(), kGamePathLength);
    game.back() = '\0';
    if (Join(path, game.data(), kGlobalFileNames[which == 0 ? 0 : 1])) return true;
    Warn("Key file: the game folder's name is too long for {}", kGlobalFileNames[which == 0 ? 0 : 1]);
    return false;
}

// Reads at most the buffer's size and closes the file; false on a read error.
template <size_t N>
bool ReadAndClose(plat::FileHandle file, std::array<uint8_t, N>& bytes, uint32_t& size) {
    const bool ok = plat::ReadFileBytes(file, bytes.data(), N, &size);
    plat::CloseFileHandle(file);
    return ok;
}

bool IsValidRecord(const KeyBinding& record) {
    return record.command >= 0 && record.command < kCommandCount &&
           (record.slot == kPrimarySlot || record.slot == kSecondarySlot) && IsValidBindingKey(record.key);
}

// `count` records from `data` into a whole table: a record that is out of
// range, and every record after the file's, become the default record of
// their index (its key unless already held).
void TakeRecords(const uint8_t* data, int32_t count, KeyBindingTable& table, const char* file) {
    std::array<bool, kKeyBindingCount> replace{};
    int32_t refused = 0, firstRefused = -1;
    for (int32_t i = 0; i < kKeyBindingCount; ++i) {
        if (i < count) std::memcpy(&table[i], data + i * sizeof(KeyBinding), sizeof(KeyBinding));
        if (i < count && IsValidRecord(table[i])) continue;
        if (i < count && refused++ == 0) firstRefused = i;
        replace[i] = true;
        table[i].key = kUnboundKey;   // held by nothing while the others are checked
    }
    if (refused > 0)
        Warn("Key file {}: {} record(s) out of range (the first is record {}) take their defaults", file, refused,
             firstRefused);
    CompleteFromDefaults(table, replace);
}

enum class GlobalFile { Loaded, Missing, Refused };

GlobalFile ReadGlobalKeyFile(int32_t which) {
    KeyFilePath path{};
    if (!GlobalKeyFilePath(which, path)) return GlobalFile::Missing;
    const plat::FileHandle file = OpenHostFile(path.data(), kGenericRead, kOpenExisting);
    if (file == plat::InvalidFile()) return GlobalFile::Missing;
    std::array<uint8_t, kGlobalKeyFileSize> bytes{};
    uint32_t size = 0;
    if (!ReadAndClose(file, bytes, size) || size < kGlobalKeyFileMinimum ||
        std::memcmp(bytes.data(), kGlobalHeader, sizeof kGlobalHeader) != 0) {
        Warn("Key file {}: refused ({} bytes, or not the expected header)", path.data(), size);
        return GlobalFile::Refused;
    }
    // The records after the header; bytes past the last whole record are ignored.
    const int32_t count = static_cast<int32_t>((size - sizeof kGlobalHeader) / sizeof(KeyBinding));
    KeyBindingTable table = gDefaultKeyBindings;
    TakeRecords(bytes.data() + sizeof kGlobalHeader, count, table, path.data());
    gKeyBindingsStaging = table;
    return GlobalFile::Loaded;
}

// Writes `header` and the table to a new file beside `path`, then moves it
// over `path`. Returns -1 when the file beside it cannot be created (another
// place may be tried), 0 when writing or replacing failed, 1 when written.
int WriteReplacing(const char* path, const uint8_t* header, size_t headerSize, const KeyBindingTable& table) {
    std::string temporary;
    try {
        temporary = TemporarySiblingName(path);
    } catch (...) {   // file output: no name for the new file, nothing written
        return 0;
    }
    const plat::FileHandle file = OpenHostFile(temporary.c_str(), kGenericWrite, kCreateAlways);
    if (file == plat::InvalidFile()) return -1;
    // On the disk before it takes the old file's place.
    const bool written = plat::WriteFileBytes(file, header, static_cast<uint32_t>(headerSize)) &&
                         plat::WriteFileBytes(file, table.data(), sizeof table) && plat::FlushFileBytes(file);
    plat::CloseFileHandle(file);
    if (written && plat::ReplaceFileWith(temporary.c_str(), path)) return 1;
    plat::RemoveFile(temporary.c_str());
    Warn("Key file {}: not written; the previous file is kept", path);
    return 0;
}

bool WriteCharacterKeyFile(const KeyBindingTable& table) {
    KeyFilePath paths[2]{};
    const int count = CharacterKeyFilePaths(paths);
    for (int i = 0; i < count; ++i) {
        const int outcome = WriteReplacing(paths[i].data(), kCharacterHeader, sizeof kCharacterHeader, table);
        if (outcome >= 0) return outcome == 1;
    }
    return false;
}

// No usable character file: "default.key", else the defaults.
GlobalFile LoadFallback() {
    const GlobalFile global = ReadGlobalKeyFile(0);
    if (global == GlobalFile::Loaded) {
        ApplyStagedKeyBindings();
    } else {
        gKeyBindings = gDefaultKeyBindings;
    }
    RebuildMouseKeyHandlers();
    return global;
}

enum class CharacterFile { Read, Missing, Held, Refused };

// Whether the character's file is missing in every place it may be, as
// opposed to there but not opened (another program holds it, access): the
// host's open tells no reason, so each place is asked again through the seam.
bool CharacterFileIsMissing() {
    KeyFilePath paths[2]{};
    const int count = CharacterKeyFilePaths(paths);
    for (int i = 0; i < count; ++i) {
        bool missing = false;
        const plat::FileHandle file = plat::OpenOwnFile(paths[i].data(), plat::OwnFileMode::kRead, &missing);
        if (file != plat::InvalidFile()) plat::CloseFileHandle(file);
        if (!missing) return false;
    }
    return true;
}

// The character's file into a whole table (records it lacks from the defaults).
CharacterFile ReadCharacterFile(KeyBindingTable& table) {
    const plat::FileHandle file = OpenCharacterKeyFile(kGenericRead, kOpenExisting);
    if (file == plat::InvalidFile()) return CharacterFileIsMissing() ? CharacterFile::Missing : CharacterFile::Held;
    std::array<uint8_t, kCharacterKeyFileSize> bytes{};
    uint32_t size = 0;
    if (!ReadAndClose(file, bytes, size)) {
        // Opened but not read (a failing disk, a sync tool's lock): the
        // file is the player's as much as one that cannot be opened.
        Warn("Key file of the character: opened but its read failed");
        return CharacterFile::Held;
    }
    if (size < kCharacterKeyFileMinimum || bytes[0] != kCharacterHeader[0]) {
        Warn("Key file of the character: refused ({} bytes, or not the expected header); using the defaults", size);
        return CharacterFile::Refused;
    }
    const int32_t count = static_cast<int32_t>((size - sizeof kCharacterHeader) / sizeof(KeyBinding));
    table = gDefaultKeyBindings;
    TakeRecords(bytes.data() + sizeof kCharacterHeader, count, table, "of the character");
    return CharacterFile::Read;
}

// The character's file was there but could not be read at load: the keys the
// load left, so that a save puts only this session's changes on top of the
// file once it reads. Window thread only.
bool gCharacterFileHeld = false;
KeyBindingTable gKeysAtLoad{};

// The file as it reads now with the session's changes on top: each record
// whose key changed takes it, and the key leaves any other record that the
// session did not change (a key is bound to one command and slot).
void PutChangesOn(KeyBindingTable& file) {
    std::array<bool, kKeyBindingCount> changed{};
    for (int32_t i = 0; i < kKeyBindingCount; ++i) changed[i] = gKeyBindings[i].key != gKeysAtLoad[i].key;
    for (int32_t i = 0; i < kKeyBindingCount; ++i) {
        if (!changed[i]) continue;
        file[i] = gKeyBindings[i];
        if (gKeyBindings[i].key == kUnboundKey) continue;
        for (int32_t j = 0; j < kKeyBindingCount; ++j)
            if (j != i && !changed[j] && file[j].key == gKeyBindings[i].key) file[j].key = kUnboundKey;
    }
}

void SaveKeyFiles(int32_t which, bool withGlobalFile) {
    if (gCharacterFileHeld) {
        KeyBindingTable file{};
        if (ReadCharacterFile(file) != CharacterFile::Read) {
            Warn("Key file of the character: still not readable; nothing is written and the keys stay as they are");
            return;
        }
        PutChangesOn(file);
        gKeyBindings = file;
        RebuildMouseKeyHandlers();
        gCharacterFileHeld = false;
    }
    const KeyBindingTable table = gKeyBindings;   // both files get the same records
    if (!WriteCharacterKeyFile(table) || !withGlobalFile) return;
    KeyFilePath path{};
    if (GlobalKeyFilePath(which, path)) WriteReplacing(path.data(), kGlobalHeader, sizeof kGlobalHeader, table);
}

void LoadCharacterKeys() {
    gCharacterFileHeld = false;
    for (KeyBinding& record : gKeyBindings) record.key = kUnboundKey;
    KeyBindingTable table{};
    switch (ReadCharacterFile(table)) {
        case CharacterFile::Read:
            gKeyBindings = table;
            RebuildMouseKeyHandlers();
            return;
        case CharacterFile::Missing: {
            // Written afresh; a refused "default.key" stays as the player left it.
            const GlobalFile global = LoadFallback();
            SaveKeyFiles(0, global != GlobalFile::Refused);
            return;
        }
        case CharacterFile::Held:
            // There but not opened or not read: not written over. The fallback serves,
            // and a save reads the file again first.
            Warn(
                "Key file of the character: there but it cannot be opened; using the defaults and writing "
                "nothing over it");
            LoadFallback();
            gKeysAtLoad = gKeyBindings;
            gCharacterFileHeld = true;
            return;
        case CharacterFile::Refused:
            // Kept for the player to see: nothing is written over it.
            LoadFallback();
            return;
    }
}

}   // namespace

plat::FileHandle OpenCharacterKeyFile(uint32_t access, uint32_t creation) {
    KeyFilePath paths[2]{};
    const int count = CharacterKeyFilePaths(paths);
    for (int i = 0; i < count; ++i) {
        const plat::FileHandle file = OpenHostFile(paths[i].data(), access, creation);
        if (file != plat::InvalidFile()) return file;
    }
    return plat::InvalidFile();
}

int32_t LoadGlobalKeyFile(int32_t which) { return ReadGlobalKeyFile(which) == GlobalFile::Loaded ? 1 : 0; }

void SaveKeyBindings(int32_t which) { SaveKeyFiles(which, true); }

}   // namespace mrvn

void MRVN_STDCALL mrvn::LoadCharacterKeyBindings() { mrvn::LoadCharacterKeys(); }
