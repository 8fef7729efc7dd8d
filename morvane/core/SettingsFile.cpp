#include "morvane/core/SettingsFile.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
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
    } catch (...) {
    }
}

bool IsMissing(const std::string& path) {
    std::error_code error;
    return std::filesystem::status(path, error).type() == std::filesystem::file_type::not_found;
}

// The file's bytes, but never more than one byte over the cap (enough to tell
// that the file is over it); nullopt when it cannot be opened or read. Read
// in pieces: a buffer of the whole cap would cost every start-up its pages.
std::optional<std::string> ReadSettingsText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes;
    char piece[16 * 1024];
    while (bytes.size() <= kMaxSettingsFileBytes) {
        const size_t wanted = std::min(sizeof piece, kMaxSettingsFileBytes + 1 - bytes.size());
        in.read(piece, static_cast<std::streamsize>(wanted));
        bytes.append(piece, static_cast<size_t>(in.gcount()));
        if (!in) break;   // the end of the file, or a failure told below
    }
    if (in.bad()) return std::nullopt;
    return bytes;
}

// A document the system can use: strict JSON (no comments) with an object at
// the top, within the size and nesting caps. Anything else counts as a file
// that does not parse.
std::optional<Json> ParseSettingsFile(const std::string& path) {
    const std::optional<std::string> text = ReadSettingsText(path);
    if (!text) return std::nullopt;
    if (text->size() > kMaxSettingsFileBytes) {
        WarnSettings(path + " is larger than " + std::to_string(kMaxSettingsFileBytes) + " bytes");
        return std::nullopt;
    }
    BoundedJsonResult parsed = ParseBoundedJson(*text, kMaxSettingsNesting);
    if (parsed.error == BoundedJsonError::kTooDeep)
        WarnSettings(path + " nests deeper than " + std::to_string(kMaxSettingsNesting) + " levels");
    if (!parsed.document || !parsed.document->is_object()) return std::nullopt;
    return std::move(parsed.document);
}

bool WriteDocument(const std::string& path, const Json& document) {
    return WriteFileReplacing(path, SettingsDocumentText(document));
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

void LoadSettingsUnguarded() {
    Settings& settings = gSettings;
    if (!settings.file) {
        WarnSettings("no settings file is set; the defaults stay");
        return;
    }
    const std::string& mainFile = settings.file->fileName;
    const std::string& backupFile = settings.backupFileName;

    // Only a file that is not there is created: one that exists but cannot be
    // opened is left for the backup to stand in for.
    if (IsMissing(mainFile)) {
        WriteFileReplacing(mainFile, kEmptyDocument);
        gSettingsFileCreated = 1;
    }
    if (IsMissing(backupFile)) WriteFileReplacing(backupFile, kEmptyDocument);

    if (std::optional<Json> document = ParseSettingsFile(mainFile)) {
        settings.document = std::move(*document);
        if (!gSettingsFileCreated) WriteDocument(backupFile, settings.document);
    } else if (std::optional<Json> backup = ParseSettingsFile(backupFile)) {
        WarnSettings(mainFile + " does not parse; restored from " + backupFile);
        settings.document = std::move(*backup);
        WriteDocument(mainFile, settings.document);
    } else {
        WarnSettings(mainFile + " and " + backupFile + " do not parse; both are reset");
        WriteFileReplacing(mainFile, kEmptyDocument);
        WriteFileReplacing(backupFile, kEmptyDocument);
        gSettingsFileCreated = 1;
        if (std::optional<Json> reset = ParseSettingsFile(mainFile)) {
            settings.document = std::move(*reset);
        } else {
            WarnSettings("the settings files can be neither read nor written; the defaults are used");
            settings.document = Json::object();
        }
    }

    for (const SettingField& field : kSettingFields) {
        if (field.intSetting)
            field.intSetting->value = ReadIntSetting(settings.document, field.group, field.key, *field.intSetting);
        else if (field.stringSetting)
            field.stringSetting->value =
                ReadStringSetting(settings.document, field.group, field.key, *field.stringSetting);
        else
            field.boolSetting->value = ReadBoolSetting(settings.document, field.group, field.key, *field.boolSetting);
    }

    if (gSettingsFileCreated) SaveSettings();
}

void SaveSettingsUnguarded() {
    const Settings& settings = gSettings;
    if (!settings.file) return;

    // Works on a copy: the document only ever holds the file as read, so
    // saves on two threads never change shared state.
    Json document = settings.document.is_object() ? settings.document : Json::object();
    Json tree = BuildSettingsTree();
    for (auto it = tree.begin(); it != tree.end(); ++it) document[it.key()] = std::move(*it);

    const std::string text = SettingsDocumentText(document);
    bool written = WriteFileReplacing(settings.file->fileName, text);
    if (gSettingsFileCreated) written = WriteFileReplacing(settings.backupFileName, text) && written;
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

std::string SettingsDocumentText(const Json& document) {
    // Texts are UTF-8 by construction; replacing keeps a stray byte from
    // turning a save into an exception.
    const std::string dumped = document.dump(4, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::string text;
    text.reserve(dumped.size() + dumped.size() / 16);
    for (char c : dumped) {
        if (c == '\n') text += '\r';   // dump escapes line breaks inside strings
        text += c;
    }
    return text;
}

void LoadSettings() noexcept {
    try {
        LoadSettingsUnguarded();
    } catch (const std::exception& e) {
        WarnSettings(std::string("load failed: ") + e.what());
    } catch (...) {
        WarnSettings("load failed");
    }
}

void SaveSettings() noexcept {
    try {
        SaveSettingsUnguarded();
    } catch (const std::exception& e) {
        WarnSettings(std::string("save failed: ") + e.what());
    } catch (...) {
        WarnSettings("save failed");
    }
}
