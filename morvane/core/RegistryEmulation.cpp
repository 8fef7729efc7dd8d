#include "morvane/core/RegistryEmulation.h"

#include <cstring>

#include "morvane/core/Settings.h"
#include "morvane/core/SettingsFile.h"

namespace mrvn {

namespace {

// ASCII only: the host's names are plain English, and the result must not
// depend on the process locale.
char NormaliseSettingChar(char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    return c == ' ' || c == '.' ? '_' : c;
}

// The host reads options by name while it runs: the name is normalised into
// a buffer on the stack, so a read allocates nothing. A name as long as the
// buffer is longer than every key, and so no key.
constexpr size_t kLongestSettingName = 64;
std::string_view NormaliseInto(const char* name, char (&buffer)[kLongestSettingName]) {
    if (name == nullptr) return {};
    size_t n = 0;
    for (; name[n] != '\0'; ++n) {
        if (n == kLongestSettingName) return {};
        buffer[n] = NormaliseSettingChar(name[n]);
    }
    return {buffer, n};
}

IntSetting* FindIntSetting(const char* valueName) {
    char buffer[kLongestSettingName];
    const std::string_view name = NormaliseInto(valueName, buffer);
    const auto it = name.empty() ? gIntSettingsByName.end() : gIntSettingsByName.find(name);
    return it == gIntSettingsByName.end() ? nullptr : it->second;
}

StringSetting* FindStringSetting(const char* valueName) {
    char buffer[kLongestSettingName];
    const std::string_view name = NormaliseInto(valueName, buffer);
    const auto it = name.empty() ? gStringSettingsByName.end() : gStringSettingsByName.find(name);
    return it == gStringSettingsByName.end() ? nullptr : it->second;
}

}   // namespace

std::string NormaliseSettingName(std::string_view name) {
    std::string normalised(name);
    for (char& c : normalised) c = NormaliseSettingChar(c);
    return normalised;
}

bool RegistryLoadString(const char* valueName, char* buffer, uint32_t bufferSize) {
    if (valueName == nullptr || buffer == nullptr) return false;
    if (const StringSetting* setting = FindStringSetting(valueName)) {
        // What "%s" would print: the text up to its first zero byte.
        const char* text = setting->value.c_str();
        const size_t length = std::strlen(text);
        if (length >= bufferSize) return false;
        std::memcpy(buffer, text, length + 1);
        NoteHostReadOfSetting(setting);
    }
    return true;
}

bool RegistryLoadValue(const char* valueName, uint32_t* result) {
    if (valueName == nullptr || result == nullptr) return false;
    if (const IntSetting* setting = FindIntSetting(valueName)) {
        *result = static_cast<uint32_t>(setting->value);
        NoteHostReadOfSetting(setting);
    }
    return true;
}

bool RegistrySaveString(const char* valueName, const char* text) {
    if (valueName == nullptr || text == nullptr) return false;
    if (StringSetting* setting = FindStringSetting(valueName)) {
        if (IsHostEchoOfHeldDefault(*setting, text)) return true;
        setting->value = text;
        SaveSettings();
    }
    return true;
}

bool RegistrySaveValue(const char* valueName, uint32_t value) {
    if (valueName == nullptr) return false;
    if (IntSetting* setting = FindIntSetting(valueName)) {
        if (IsHostEchoOfHeldDefault(*setting, static_cast<int32_t>(value))) return true;
        setting->value = static_cast<int32_t>(value);
        SaveSettings();
    }
    return true;
}

}   // namespace mrvn
