// A test's own working folder, the settings at their defaults (as a load of an
// empty file leaves them) and the settings file object set, as the start-up
// sets it. Everything is put back as it was afterwards.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "morvane/core/Settings.h"
#include "morvane/core/SettingsFile.h"

namespace mrvn::test {

// Each field entry sets at most one of its three pointers, and only the non-null one is reset to
// its default. The JSON document becomes an empty object and the created flag is cleared, so no
// earlier test's file contents or creation state remain.
inline void ResetSettingsToDefaults() {
    for (const SettingField& field : kSettingFields) {
        if (field.intSetting) field.intSetting->value = field.intSetting->defaultValue;
        if (field.boolSetting) field.boolSetting->value = field.boolSetting->defaultValue;
        if (field.stringSetting) field.stringSetting->value = field.stringSetting->defaultValue;
    }
    gSettings.document = nlohmann::ordered_json::object();
    gSettingsFileCreated = 0;
}

class SettingsFolder {
public:
    // The steps run in a fixed order. First every live value is saved, then the folder is made and
    // entered, then the settings are reset. The SettingsFile is built last, so a relative
    // gSettings.fileName resolves inside the new folder. The process id and test name keep the
    // folder apart from other runs and tests. remove_all clears whatever an earlier crashed run
    // left behind.
    SettingsFolder() {
        for (const SettingField& field : kSettingFields) {
            if (field.intSetting) savedInts_.push_back(field.intSetting->value);
            if (field.boolSetting) savedBools_.push_back(field.boolSetting->value);
            if (field.stringSetting) savedStrings_.push_back(field.stringSetting->value);
        }
        savedDocument_ = gSettings.document;
        savedCreated_ = gSettingsFileCreated;
        previous_ = std::filesystem::current_path();
        folder_ =
            std::filesystem::temp_directory_path() / ("mrvn-registry-" + std::to_string(getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        std::filesystem::current_path(folder_);
        ResetSettingsToDefaults();
        gSettings.file = std::make_unique<SettingsFile>(SettingsFile{gSettings.fileName});
    }
    // The working directory is restored before the folder is removed, so the folder is no longer
    // current when it is deleted. The error_code overload keeps the destructor from throwing.
    ~SettingsFolder() {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        gSettings.file.reset();
        // The three counters walk the saved vectors in the same field order the constructor used,
        // one counter per kind. This works only if kSettingFields is unchanged between
        // construction and destruction.
        size_t i = 0, b = 0, t = 0;
        for (const SettingField& field : kSettingFields) {
            if (field.intSetting) field.intSetting->value = savedInts_[i++];
            if (field.boolSetting) field.boolSetting->value = savedBools_[b++];
            if (field.stringSetting) field.stringSetting->value = savedStrings_[t++];
        }
        gSettings.document = savedDocument_;
        gSettingsFileCreated = savedCreated_;
    }

    static bool Exists(const char* name) { return std::filesystem::exists(name); }
    // The file is read as raw bytes with no newline translation. A file that cannot be opened
    // yields an empty string.
    static std::string Read(const char* name) {
        std::ifstream in(name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The value under group/key of a settings file as the system reads it.
    static nlohmann::ordered_json Value(const char* name, const char* group, const char* key) {
        // parse throws on empty or malformed text. at throws if the group pointer or key is
        // absent. group is used as a JSON pointer, so it must be written in pointer form starting
        // with "/".
        const auto document = nlohmann::ordered_json::parse(Read(name));
        return document.at(nlohmann::ordered_json::json_pointer(group)).at(key);
    }

private:
    std::filesystem::path previous_, folder_;
    std::vector<int32_t> savedInts_;
    std::vector<uint8_t> savedBools_;
    std::vector<std::string> savedStrings_;
    nlohmann::ordered_json savedDocument_;
    // This holds gSettingsFileCreated as it was before the test, and the destructor writes it
    // back.
    uint8_t savedCreated_ = 0;
};

}   // namespace mrvn::test
