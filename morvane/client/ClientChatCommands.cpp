#include "morvane/client/ClientChatCommands.h"

#include <spdlog/spdlog.h>

#include <cstring>
#include <string_view>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/client/ChatPrint.h"
#include "morvane/client/KeyBindings.h"
#include "morvane/client/KeyFiles.h"
#include "morvane/core/Settings.h"

namespace mrvn {

namespace {

constexpr std::string_view kSavePathCommand = ".savepath";
constexpr std::string_view kSaveHotkeysCommand = ".savehotkeys";
constexpr std::string_view kLoadHotkeysCommand = ".loadhotkeys";
// The command word is read no further than the longest command and one more
// character: a longer word is no command, whatever follows.
constexpr size_t kLongestWord = kSaveHotkeysCommand.size() + 1;

constexpr uint32_t kSavePathBufferSize = 1024;
constexpr uint32_t kRegLoadFlags = 0;   // not confirmed against the host

constexpr int kReplyColour = 7;
constexpr int kNewPathColour = 8;
constexpr int kFailureColour = 1;

// The text up to the first blank (or its end), read through at most kLongestWord characters.
std::string_view CommandWord(const char* text) {
    size_t length = 0;
    while (length < kLongestWord && text[length] != 0 && text[length] != ' ') ++length;
    return std::string_view(text, length);
}

void AnswerSavePath() {
    char value[kSavePathBufferSize] = {};
    const bool found = STORM_RegLoadString("Diablo II", "Save Path", kRegLoadFlags, value, kSavePathBufferSize) != 0;
    value[kSavePathBufferSize - 1] = 0;   // whatever the registry held
    if (!found) {
        PrintChatLine(kReplyColour, "Old path: (Not Found)");
        return;
    }
    PrintChatLine(kReplyColour, "Old path: %s", value);
    const std::string& setting = gSettings.other.save_path.value;
    if (!setting.empty()) PrintChatLine(kNewPathColour, "New Path: %s", setting.c_str());
}

void AnswerLoadHotkeys() {
    if (LoadGlobalKeyFile(1) == 0) {
        PrintChatLine(kFailureColour, "Could not load hotkeys, default_mrvn.key file was not found");
        PrintChatLine(kFailureColour, "Make sure you've saved your hotkeys with .savehotkeys before trying to load");
        return;
    }
    ApplyStagedKeyBindings();
    RebuildMouseKeyHandlers();
    SaveKeyBindings(1);
    PrintChatLine(kReplyColour, "Hotkeys loaded");
}

}   // namespace

bool AnswerClientChatCommand(const uint8_t* record) {
    if (record == nullptr) return false;
    const std::string_view word = CommandWord(reinterpret_cast<const char*>(record + kChatRecordTextOffset));
    if (word == kSavePathCommand) {
        AnswerSavePath();
    } else if (word == kSaveHotkeysCommand) {
        SaveKeyBindings(1);
        PrintChatLine(kReplyColour, "Hotkeys saved");
    } else if (word == kLoadHotkeysCommand) {
        AnswerLoadHotkeys();
    } else {
        return false;
    }
    return true;
}

}   // namespace mrvn

// A command that fails half way answers the row's fallback 0: it is still
// not sent as chat.
uint32_t MRVN_STDCALL HandleClientChatCommand(const uint8_t* record) {
    if (mrvn::AnswerClientChatCommand(record)) return 0;
    return MrvnOut_D2CLIENT_SubmitChatMessage(mrvn::HostWord(record));
}
