// "Morvane.json" and its backup: read into gSettings once at start-up, written
// back whole after every change. The launcher rewrites the same file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "morvane/core/Settings.h"

// A file over either cap counts as one that does not parse. Both lie far above
// what the system or the launcher writes (about 2 KB, 3 levels), and keep a
// hostile file from costing the start-up stack, time or a huge backup.
inline constexpr size_t kMaxSettingsFileBytes = 256 * 1024;
inline constexpr size_t kMaxSettingsNesting = 16;

// Set (once per process) when the load had to create the file or reset it;
// the load then ends with a save. Saves also write the backup while it held
// nothing worth keeping (missing, or not parsing) at that load.
extern uint8_t gSettingsFileCreated;

// Never throw: an unreadable or unwritable folder leaves the defaults in
// memory and logs a warning. A save before gSettings.file exists writes nothing.
// A file that is there but cannot be read (another program holds it) is not
// taken as damaged: the defaults serve that run, and saves write nothing until
// a setting differs from them. A main file that does not parse while the
// backup cannot be read counts the same. The first save with a change reads
// the main file again, else the backup, and writes what it holds with only
// this session's changes on top; while neither reads, the change stays in
// memory and nothing is written.
void LoadSettings() noexcept;
void SaveSettings() noexcept;

// After a held file was read again under the session's changes, the host may
// write back a default it was handed while the file was held (it writes its
// options as a group). Such a write is no change: true when `value` is the
// held default of a setting that took the file's value at that read, still
// holds it, and that the host has not read since; the caller then stores and
// saves nothing. Any other write ends the rule for that setting.
bool IsHostEchoOfHeldDefault(const IntSetting& setting, int32_t value) noexcept;
bool IsHostEchoOfHeldDefault(const StringSetting& setting, const char* text) noexcept;
// The host read the setting: from then on it holds the current value, and a
// write of the held default is the player's. Allocates nothing.
void NoteHostReadOfSetting(const void* setting) noexcept;

// Typed readers of the load. The group is a JSON pointer into the document; a
// missing group or key, or a value of the wrong type, gives the default.
// Numbers and booleans count for an IntSetting (fractions truncated toward
// zero), and the result is always limited to min..max.
int32_t ReadIntSetting(const nlohmann::ordered_json& document, const char* group, const char* key, IntSetting setting);
uint8_t ReadBoolSetting(const nlohmann::ordered_json& document, const char* group, const char* key,
                        BoolSetting setting);
// The file's UTF-8 text, as code page 1252.
std::string ReadStringSetting(const nlohmann::ordered_json& document, const char* group, const char* key,
                              const StringSetting& setting);

// The tree the system writes: "classic_game_settings" and "mrvn_game_settings"
// from the current values (texts as UTF-8).
nlohmann::ordered_json BuildSettingsTree();

// The file text of a document: 4 spaces per level, one final line break, and
// CR LF for every line break on every platform (the file format of the game's
// own platform).
std::string SettingsDocumentText(const nlohmann::ordered_json& document);
// The same text, or nullopt when it would be longer than `limit` bytes (found
// out without writing more than the limit).
std::optional<std::string> BoundedSettingsText(const nlohmann::ordered_json& document, size_t limit);
