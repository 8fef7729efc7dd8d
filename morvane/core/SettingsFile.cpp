#include "morvane/core/SettingsFile.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>

#include <spdlog/spdlog.h>

#include "morvane/core/BoundedJsonParse.h"
#include "morvane/core/Cp1252Utf8.h"
#include "morvane/core/FileReplace.h"

uint8_t gSettingsFileCreated = 0;

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kEmptyDocument = "{}";

// Goes to whatever default logger is set up (the game log once it exists).
void WarnSettings(std::string_view message) noexcept {
    try {
        if (auto* logger = spdlog::default_logger_raw()) logger->warn("Settings: {}", message);
    } catch (...) {   // a logger's own guard: a line that cannot be written (out of memory) is dropped
    }
}

// A settings file as the load found it.
struct ReadSettings {
    FileReadStatus status;
    std::string text;               // the file's bytes when read
    std::optional<Json> document;   // when it parses as a document the system can use
};

// A document the system can use: strict JSON (no comments) with an object at
// the top, within the size and nesting caps. Anything else counts as a file
// that does not parse; a file that cannot be opened or read is told apart.
ReadSettings ReadSettingsFile(const std::string& path) {
    WholeFile file = ReadWholeFile(path, kMaxSettingsFileBytes);
    ReadSettings read{file.status, std::move(file.bytes), std::nullopt};
    if (read.status != FileReadStatus::kRead) return read;
    if (read.text.size() > kMaxSettingsFileBytes) {
        WarnSettings(path + " is larger than " + std::to_string(kMaxSettingsFileBytes) + " bytes");
        return read;
    }
    BoundedJsonResult parsed = ParseBoundedJson(read.text, kMaxSettingsNesting);
    if (parsed.error == BoundedJsonError::kTooDeep)
        WarnSettings(path + " nests deeper than " + std::to_string(kMaxSettingsNesting) + " levels");
    if (parsed.document && parsed.document->is_object()) read.document = std::move(parsed.document);
    return read;
}

bool WriteDocument(const std::string& path, const Json& document) {
    const std::optional<std::string> text = BoundedSettingsText(document, kMaxSettingsFileBytes);
    return text && WriteFileReplacing(path, *text);
}

// Saves write the backup too (after a reset of both files, or when the main
// file was created and the backup held nothing worth keeping).
bool gBackupWithSaves = false;
// After a settings file could not be read, saves write nothing until a value
// differs from the ones the load left (the defaults): a file that another
// program holds for a moment is not replaced by defaults nobody chose. The
// first save with a change reads the files again and puts only the changes on
// top of what they hold.
std::atomic<bool> gHoldingSaves{false};
Json gHeldTree;
// One log line for a change that waits in memory for a file to read.
bool gHeldChangeLogged = false;
// After the files were taken under the session's changes: the settings whose
// held default gave way to the file's value. The host was handed that default
// and writes its options as a group (the sound options' save sites sit 0x30
// apart in one routine), so its write of the default back is no change while
// the setting still holds the file's value and the host has not read it since.
std::array<bool, kSettingFieldCount> gEchoArmed{};
std::atomic<bool> gAnyEchoArmed{false};
Json gTakenTree;   // the values the take left

// The document with the system's tree, keeping the file's other top-level
// keys only while the text as written stays within the size cap.
std::optional<std::string> SavedText(const Json& read, const Json& tree) {
    Json document = read.is_object() ? read : Json::object();
    for (auto it = tree.begin(); it != tree.end(); ++it) document[it.key()] = *it;
    if (std::optional<std::string> text = BoundedSettingsText(document, kMaxSettingsFileBytes)) return text;
    WarnSettings("the settings file's other keys would take it over " + std::to_string(kMaxSettingsFileBytes) +
                 " bytes; they are dropped");
    return BoundedSettingsText(tree, kMaxSettingsFileBytes);
}

// The value under group/key, or null when the group is missing or not an object.
const Json* FindValue(const Json& document, const char* group, const char* key) {
    try {
        const Json::json_pointer pointer(group);
        // Asked first: a missing group is what a new file holds, and a lookup
        // that throws costs more than all the rest of a load.
        if (!document.contains(pointer)) return nullptr;
        const Json& object = document.at(pointer);
        if (!object.is_object()) return nullptr;
        const auto it = object.find(key);
        return it == object.end() ? nullptr : &*it;
    } catch (const nlohmann::json::exception&) {
        return nullptr;
    }
}

// Limited before narrowing, so that huge values cannot wrap.
int32_t LimitedInt(const Json& value, const IntSetting& setting) {
    if (value.is_boolean()) return std::clamp<int32_t>(value.get<bool>() ? 1 : 0, setting.min, setting.max);
    if (value.is_number_unsigned()) {
        const uint64_t v = value.get<uint64_t>();
        if (setting.max < 0 || v > static_cast<uint64_t>(setting.max)) return setting.max;
        return std::max(static_cast<int32_t>(v), setting.min);
    }
    if (value.is_number_integer()) {
        const int64_t v = value.get<int64_t>();
        return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(v, setting.min), setting.max));
    }
    const double v = std::trunc(value.get<double>());
    if (!(v >= setting.min)) return setting.min;   // also NaN
    if (v > setting.max) return setting.max;
    return static_cast<int32_t>(v);
}

// The value a tree the system built holds for a setting.
const Json& TreeValue(const Json& tree, const SettingField& field) {
    return tree.at(Json::json_pointer(field.group)).at(field.key);
}

void ReadField(const Json& document, const SettingField& field) {
    if (field.intSetting)
        field.intSetting->value = ReadIntSetting(document, field.group, field.key, *field.intSetting);
    else if (field.stringSetting)
        field.stringSetting->value = ReadStringSetting(document, field.group, field.key, *field.stringSetting);
    else
        field.boolSetting->value = ReadBoolSetting(document, field.group, field.key, *field.boolSetting);
}

// A save after a file could not be read, with a change: the main file read
// again, else the backup, becomes the document, and every setting this
// session did not change takes its value from it, so that the save writes
// the player's saved settings with only this session's changes on top.
// False, with the change kept in memory and nothing written, while neither
// file reads.
bool TakeFileUnderChanges(Json& tree) {
    Settings& settings = gSettings;
    ReadSettings read = ReadSettingsFile(settings.file->fileName);
    std::string source = settings.file->fileName;
    if (!read.document) {
        read = ReadSettingsFile(settings.backupFileName);
        source = settings.backupFileName;
    }
    if (!read.document) {
        if (!gHeldChangeLogged)
            WarnSettings("neither " + settings.file->fileName + " nor " + settings.backupFileName +
                         " reads; the changed settings are kept in memory and saved once one of them reads");
        gHeldChangeLogged = true;
        return false;
    }
    for (const SettingField& field : kSettingFields) {
        if (TreeValue(tree, field) == TreeValue(gHeldTree, field)) ReadField(*read.document, field);
    }
    settings.document = std::move(*read.document);
    const Json taken = BuildSettingsTree();
    bool anyArmed = false;
    for (size_t i = 0; i < kSettingFieldCount; ++i) {
        const SettingField& field = kSettingFields[i];
        gEchoArmed[i] = field.registry && TreeValue(tree, field) == TreeValue(gHeldTree, field) &&
                        TreeValue(taken, field) != TreeValue(gHeldTree, field);
        anyArmed = anyArmed || gEchoArmed[i];
    }
    gTakenTree = taken;
    gAnyEchoArmed = anyArmed;
    tree = taken;
    WarnSettings("the settings are saved on top of " + source + " as it reads now");
    return true;
}

void LoadSettingsUnguarded() {
    Settings& settings = gSettings;
    if (!settings.file) {
        WarnSettings("no settings file is set; the defaults stay");
        return;
    }
    const std::string& mainFile = settings.file->fileName;
    const std::string& backupFile = settings.backupFileName;
    gBackupWithSaves = false;
    gHoldingSaves = false;
    gHeldChangeLogged = false;
    gAnyEchoArmed = false;
    gEchoArmed.fill(false);

    bool restoreMain = false;
    ReadSettings main = ReadSettingsFile(mainFile);
    ReadSettings backup = ReadSettingsFile(backupFile);
    // A backup that parsed is kept until a start whose main file parses; one
    // that could not be read may be good: nothing is written over either.
    const bool backupWritable = backup.status != FileReadStatus::kFailed && !backup.document;
    if (backup.status == FileReadStatus::kMissing && WriteFileReplacing(backupFile, kEmptyDocument))
        backup.document = Json::object();
    const bool backupGood = backup.document.has_value();

    if (main.status == FileReadStatus::kFailed) {
        // Not damage: held by another program for a moment, or not readable
        // now. The defaults serve this run; nothing is written over either file.
        WarnSettings("could not read " + mainFile +
                     "; the defaults are used and nothing is written until a setting "
                     "changes");
        settings.document = Json::object();
        gHoldingSaves = true;
    } else if (!main.document && main.status == FileReadStatus::kRead && backup.status == FileReadStatus::kFailed) {
        // The backup may hold what the damaged file lost: as a file that
        // cannot be read, neither is written until one of them reads.
        WarnSettings(mainFile + " does not parse and " + backupFile +
                     " cannot be read; the defaults are used and neither file is written until one of them reads");
        settings.document = Json::object();
        gHoldingSaves = true;
    } else if (main.status == FileReadStatus::kMissing) {
        // Starts from the defaults; a good backup is kept for a later start.
        WriteFileReplacing(mainFile, kEmptyDocument);
        gSettingsFileCreated = 1;
        gBackupWithSaves = backupWritable;
        settings.document = Json::object();
    } else if (main.document) {
        settings.document = std::move(*main.document);
        // The file as it is: the same size as the main file, so always within the cap.
        WriteFileReplacing(backupFile, main.text);
    } else if (backupGood) {
        WarnSettings(mainFile + " does not parse; restored from " + backupFile);
        settings.document = std::move(*backup.document);
        restoreMain = true;
    } else {
        WarnSettings(mainFile + " does not parse, and " + backupFile +
                     (backupWritable ? " does not parse either; both are reset" : " cannot be read; it is kept"));
        WriteFileReplacing(mainFile, kEmptyDocument);
        if (backupWritable) WriteFileReplacing(backupFile, kEmptyDocument);
        gSettingsFileCreated = 1;
        gBackupWithSaves = backupWritable;
        settings.document = Json::object();
    }

    for (const SettingField& field : kSettingFields) ReadField(settings.document, field);

    if (gHoldingSaves) gHeldTree = BuildSettingsTree();
    // Other keys that would take a save over the cap are dropped once here,
    // so that no save spends its time on them.
    if (settings.document.is_object() && !gHoldingSaves) {
        Json document = settings.document;
        const Json tree = BuildSettingsTree();
        for (auto it = tree.begin(); it != tree.end(); ++it) document[it.key()] = *it;
        if (!BoundedSettingsText(document, kMaxSettingsFileBytes)) {
            WarnSettings("the settings file's other keys would take a save over " +
                         std::to_string(kMaxSettingsFileBytes) + " bytes; they are dropped");
            Json kept = Json::object();
            for (auto it = tree.begin(); it != tree.end(); ++it)
                kept[it.key()] = settings.document.value(it.key(), Json());
            settings.document = std::move(kept);
        }
    }

    if (restoreMain) WriteDocument(mainFile, settings.document);
    if (gSettingsFileCreated) SaveSettings();
}

void SaveSettingsUnguarded() {
    const Settings& settings = gSettings;
    if (!settings.file) return;

    // Works on a copy: the document only ever holds the file as read, so
    // saves on two threads never change shared state (but for the first save
    // with a change after a read failure, which takes the file as it reads then).
    Json tree = BuildSettingsTree();
    if (gHoldingSaves) {
        if (tree == gHeldTree || !TakeFileUnderChanges(tree)) return;
        gHoldingSaves = false;
    }
    const std::optional<std::string> text = SavedText(settings.document, tree);
    if (!text) {
        WarnSettings("the settings are over " + std::to_string(kMaxSettingsFileBytes) + " bytes; nothing is written");
        return;
    }
    bool written = WriteFileReplacing(settings.file->fileName, *text);
    if (gSettingsFileCreated && gBackupWithSaves)
        written = WriteFileReplacing(settings.backupFileName, *text) && written;
    if (!written) WarnSettings("could not write " + settings.file->fileName);
}

}   // namespace

int32_t ReadIntSetting(const Json& document, const char* group, const char* key, IntSetting setting) {
    const Json* value = FindValue(document, group, key);
    if (value && (value->is_number() || value->is_boolean())) return LimitedInt(*value, setting);
    return std::min(std::max(setting.defaultValue, setting.min), setting.max);
}

uint8_t ReadBoolSetting(const Json& document, const char* group, const char* key, BoolSetting setting) {
    const Json* value = FindValue(document, group, key);
    if (value && value->is_boolean()) return value->get<bool>() ? 1 : 0;
    return setting.defaultValue;
}

std::string ReadStringSetting(const Json& document, const char* group, const char* key, const StringSetting& setting) {
    const Json* value = FindValue(document, group, key);
    if (value && value->is_string()) return Utf8ToCp1252(value->get_ref<const std::string&>());
    return setting.defaultValue;
}

Json BuildSettingsTree() {
    Json tree = Json::object();
    for (const SettingField& field : kSettingFields) {
        Json& group = tree[Json::json_pointer(field.group)];
        if (field.intSetting)
            group[field.key] = field.intSetting->value;
        else if (field.stringSetting)
            group[field.key] = Cp1252ToUtf8(field.stringSetting->value);
        else
            group[field.key] = field.boolSetting->value != 0;
    }
    return tree;
}

namespace {

// The file text as it is serialised: CR LF for every line break, and a stop
// as soon as it would pass the limit, so a document too large to write costs
// no more than the limit to find out.
class SettingsTextSink : public nlohmann::detail::output_adapter_protocol<char> {
public:
    struct Full {};
    SettingsTextSink(std::string& text, size_t limit) : text_(text), limit_(limit) {}
    void write_character(char c) override { write_characters(&c, 1); }
    void write_characters(const char* s, std::size_t length) override {
        for (std::size_t i = 0; i < length; ++i) {
            if (s[i] == '\n') Put('\r');   // dump escapes line breaks inside strings
            Put(s[i]);
        }
    }

private:
    void Put(char c) {
        if (text_.size() >= limit_) throw Full{};
        text_ += c;
    }
    std::string& text_;
    size_t limit_;
};

}   // namespace

std::optional<std::string> BoundedSettingsText(const Json& document, size_t limit) {
    std::string text;
    try {
        auto sink = std::make_shared<SettingsTextSink>(text, limit);
        // Texts are UTF-8 by construction; replacing keeps a stray byte from
        // turning a save into an exception.
        nlohmann::detail::serializer<Json> serializer(sink, ' ', nlohmann::json::error_handler_t::replace);
        serializer.dump(document, true, false, 4);
        sink->write_character('\n');
    } catch (const SettingsTextSink::Full&) {
        return std::nullopt;
    }
    return text;
}

std::string SettingsDocumentText(const Json& document) {
    return *BoundedSettingsText(document, std::string().max_size());
}

void LoadSettings() noexcept {
    try {
        LoadSettingsUnguarded();
    } catch (const std::exception& e) {
        WarnSettings(std::string("load failed: ") + e.what());
    } catch (...) {   // file input: the settings keep their values
        WarnSettings("load failed");
    }
}

void SaveSettings() noexcept {
    try {
        SaveSettingsUnguarded();
    } catch (const std::exception& e) {
        WarnSettings(std::string("save failed: ") + e.what());
    } catch (...) {   // file output: the file keeps its last contents
        WarnSettings("save failed");
    }
}

namespace {

// The row of a setting the host reaches, or the end.
size_t FieldOf(const void* setting) noexcept {
    for (size_t i = 0; i < kSettingFieldCount; ++i) {
        const SettingField& field = kSettingFields[i];
        if (field.intSetting == setting || field.stringSetting == setting) return i;
    }
    return kSettingFieldCount;
}

bool IsEcho(size_t i, const Json& written, const Json& now) {
    const SettingField& field = kSettingFields[i];
    const bool echo = written == TreeValue(gHeldTree, field) && now == TreeValue(gTakenTree, field);
    // A write of another value, or of the default after the session changed
    // the setting, is the player's: from then on the setting is the session's.
    if (!echo) gEchoArmed[i] = false;
    return echo;
}

}   // namespace

bool IsHostEchoOfHeldDefault(const IntSetting& setting, int32_t value) noexcept {
    if (!gAnyEchoArmed) return false;
    const size_t i = FieldOf(&setting);
    try {
        return i < kSettingFieldCount && gEchoArmed[i] && IsEcho(i, Json(value), Json(setting.value));
    } catch (...) {   // out of memory: taken as a change, as before this rule
        return false;
    }
}

bool IsHostEchoOfHeldDefault(const StringSetting& setting, const char* text) noexcept {
    if (!gAnyEchoArmed || text == nullptr) return false;
    const size_t i = FieldOf(&setting);
    try {
        return i < kSettingFieldCount && gEchoArmed[i] &&
               IsEcho(i, Json(Cp1252ToUtf8(text)), Json(Cp1252ToUtf8(setting.value)));
    } catch (...) {   // out of memory: taken as a change, as before this rule
        return false;
    }
}

void NoteHostReadOfSetting(const void* setting) noexcept {
    if (!gAnyEchoArmed) return;
    const size_t i = FieldOf(setting);
    if (i < kSettingFieldCount) gEchoArmed[i] = false;   // the host now holds the file's value
}
