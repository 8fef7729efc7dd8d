#include "morvane/client/HomeChannel.h"

#include <cstring>
#include <string_view>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/core/Settings.h"
#include "morvane/core/SettingsFile.h"
#include "morvane/core/TextConversion.h"
#include "morvane/core/WideText.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {
namespace {

constexpr std::string_view kCommands[] = {"/home", "/homechannel", "/defaultchannel"};
constexpr int32_t kRefusedColour = 1;
constexpr int32_t kStoredColour = 3;
constexpr size_t kFeedbackChars = 200;

using TypedLine = char[kTypedLineBytes + 1];

// The line the user typed, as the host keeps it. Provisional: the variable
// is taken to hold the text itself (not a pointer to it); only this function
// reads it.
std::string_view ReadTypedLine(TypedLine& line) {
    const auto* text = reinterpret_cast<const char*>(*D2MULTI_Off38F18());
    const size_t length = strnlen(text, kTypedLineBytes);
    std::memcpy(line, text, length);
    line[length] = 0;
    return {line, length};
}

void ShowFeedback(const char16_t* text, int32_t colour) {
    WinControl* messages = MRVN_HOST_VARIABLE(D2MULTI_Off3A0C8);
    if (messages != nullptr && text != nullptr) D2WIN_SetControlText(messages, text, colour, 0, 1);
}

// Stores a channel name of 1..31 bytes and says so; refuses a longer one.
void StoreHomeChannel(std::string_view name) {
    if (name.size() >= kHomeChannelLimit) {
        ShowFeedback(GetLocalizedStringByKey("BNETHomeTooLong"), kRefusedColour);
        return;
    }
    if (name.empty()) return;
    gSettings.bnet.default_channel.value.assign(name);
    SaveSettings();
    char16_t wideName[kHomeChannelLimit];
    Cp1252ToWideInto(name.data(), name.size(), wideName);
    wideName[name.size()] = 0;
    WideText<kFeedbackChars> feedback;
    feedback.AppendSubstituted(GetLocalizedStringByKey("BNETHomeSetChannel"), wideName);
    ShowFeedback(feedback.text(), kStoredColour);
}

}   // namespace
}   // namespace mrvn

using namespace mrvn;

void MRVN_STDCALL mrvn::HandleHomeChannelCommand() {
    TypedLine buffer;
    const std::string_view line = ReadTypedLine(buffer);
    const size_t blank = line.find(' ');
    const std::string_view word = line.substr(0, blank);
    bool command = false;
    for (std::string_view name : kCommands) command = command || word == name;
    if (!command) {
        D2MULTI_OffCB30();
        return;
    }
    if (blank == std::string_view::npos) {
        // The join routine never gets an empty name.
        const std::string& channel = gSettings.bnet.default_channel.value;
        if (!channel.empty()) D2MULTI_OffC690(channel.c_str());
    } else {
        StoreHomeChannel(line.substr(blank + 1));
    }
    if (WinControl* input = MRVN_HOST_VARIABLE(D2MULTI_Off3A0D0)) D2WIN_Ord10042(input, 0);
}
