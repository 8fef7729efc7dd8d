// The settings loader on arbitrary file bytes: the input is "Morvane.json" in
// a folder of its own (the first byte chooses whether its backup is missing,
// the same bytes, or a good file). Whatever the bytes, the load ends with
// every number within its limits, and what a save then writes loads back to
// the same values.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "morvane/core/Settings.h"
#include "morvane/core/SettingsFile.h"

namespace {

// Writes the bytes raw and truncated, under a name relative to the folder that
// LLVMFuzzerInitialize made current.
void Write(const char* name, const uint8_t* data, size_t size) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// A snapshot of every setting's value, in the order of kSettingFields. The defaulted equality
// compares the three lists element by element.
struct Values {
    std::vector<int32_t> ints;
    std::vector<uint8_t> bools;
    std::vector<std::string> texts;
    bool operator==(const Values&) const = default;
};

// Walks kSettingFields in its fixed order, so two snapshots line up field by field and can be
// compared whole.
Values Current() {
    Values values;
    for (const SettingField& field : kSettingFields) {
        if (field.intSetting) values.ints.push_back(field.intSetting->value);
        if (field.boolSetting) values.bools.push_back(field.boolSetting->value);
        if (field.stringSetting) values.texts.push_back(field.stringSetting->value);
    }
    return values;
}

// One process runs many inputs, so each run first puts every value back to its default and empties
// the document; otherwise what one input left behind would feed the next.
void ResetSettingsToDefaults() {
    for (const SettingField& field : kSettingFields) {
        if (field.intSetting) field.intSetting->value = field.intSetting->defaultValue;
        if (field.boolSetting) field.boolSetting->value = field.boolSetting->defaultValue;
        if (field.stringSetting) field.stringSetting->value = field.stringSetting->defaultValue;
    }
    gSettings.document = nlohmann::ordered_json::object();
}

void Fail(const char* what) {
    std::fprintf(stderr, "settings load: %s\n", what);
    std::abort();
}

}   // namespace

// Makes a private folder and makes it current, so the relative names "Morvane.json" and its backup
// land there. The SettingsFile is made once, for all runs.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char folder[] = "/tmp/mrvn-fuzz-settings-XXXXXX";
    if (mkdtemp(folder) == nullptr) Fail("no temporary folder");
    std::filesystem::current_path(folder);
    gSettings.file = std::make_unique<SettingsFile>(SettingsFile{gSettings.fileName});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string kGood = R"({"classic_game_settings":{"video":{"gamma":70}}})";
    ResetSettingsToDefaults();
    gSettingsFileCreated = 0;
    // Example: a first byte of 7 gives 7 % 3 = 1, so the backup holds the same bytes. An empty
    // input gives 0, so there is no backup.
    const uint8_t mode = size == 0 ? 0 : data[0] % 3;
    Write("Morvane.json", data, size);
    std::error_code ignored;
    // Mode 0 must remove the backup that an earlier run left. The error is ignored when there is
    // none.
    if (mode == 0) std::filesystem::remove("Morvane.json.bak", ignored);
    if (mode == 1) Write("Morvane.json.bak", data, size);
    if (mode == 2) Write("Morvane.json.bak", reinterpret_cast<const uint8_t*>(kGood.data()), kGood.size());

    LoadSettings();
    for (const SettingField& field : kSettingFields) {
        const IntSetting* s = field.intSetting;
        // The bytes may hold anything, so the limits are checked on what the load stored, not on
        // what the file said.
        if (s != nullptr && (s->value < s->min || s->value > s->max)) Fail("a number outside its limits");
        if (field.boolSetting != nullptr && field.boolSetting->value > 1) Fail("a switch that is neither 0 nor 1");
    }
    const Values loaded = Current();
    // Save, then defaults, then load again: the snapshot taken after the first load must come back
    // unchanged.
    SaveSettings();
    ResetSettingsToDefaults();
    LoadSettings();
    if (!(Current() == loaded)) Fail("what a save wrote loads back different");
    return 0;
}
