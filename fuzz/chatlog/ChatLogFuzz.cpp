// The chat log's replay on arbitrary file bytes: the input is
// "mrvnlogs/mrvn_chat.log" when a game is entered. Whatever the bytes, the
// replay prints each kept line once and then the notice, and leaves the file
// holding exactly those lines, each "colour,text" with a colour from 0 to 255
// and a text of at most a line's length; a second take of that file keeps
// every line and leaves it as it was (but for a CR before a line feed, which
// is not part of a line).
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/FuzzWorld.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/client/ChatLog.h"
#include "morvane/core/ChatLogFile.h"
#include "tests/morvane/support/SimClient.h"

namespace {

using mrvn::fuzz::Fail;
constexpr const char* kReader = "chat log";

mrvn::testing::World* gWorld = nullptr;

std::string Contents() {
    std::ifstream in(mrvn::kChatLogPath, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string("<missing>");
}

size_t CountLines(const std::string& bytes) {
    size_t lines = 0;
    for (char c : bytes) lines += c == '\n';
    return lines;
}

}   // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gWorld = &mrvn::fuzz::MakeWorld(kReader);
    std::filesystem::create_directory("mrvnlogs");
    gWorld->client();
    gWorld->SetKeyString("ChatLog", u"ChatLog");
    MRVN_STAND_IN_AS(*gWorld, D2CLIENT_Off39C30, void MRVN_STDCALL(), [] {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        std::ofstream out(mrvn::kChatLogPath, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    gWorld->client().ClearDraws();
    gWorld->ClearCalls();

    mrvn::ReplayChatLog();

    const std::string after = Contents();
    const size_t printed = gWorld->client().DrawsOf(mrvn::testing::DrawCall::PrintedMessage).size();
    if (after.size() > size + 1) Fail(kReader, "the rewritten file is larger than the file read");
    if (printed == 0) {
        if (after != std::string(reinterpret_cast<const char*>(data), size))
            Fail(kReader, "a file without lines to show was changed");
        return 0;
    }
    const size_t lines = CountLines(after);
    if (lines > mrvn::kChatLogReplayLines) Fail(kReader, "more lines kept than a replay shows");
    if (printed != lines + 1) Fail(kReader, "the lines printed are not the lines kept and the notice");
    if (after.empty() || after.back() != '\n') Fail(kReader, "the rewritten file does not end with a line feed");

    const mrvn::ChatLogTail again = mrvn::TakeChatLogTail(mrvn::kChatLogPath);
    if (again.count() != lines) Fail(kReader, "a second take does not keep every rewritten line");
    for (size_t i = 0; i < again.count(); ++i) {
        const mrvn::ChatLogLine& line = again[i];
        if (line.length > mrvn::kChatLogLineBytes) Fail(kReader, "a kept line is longer than a line");
        for (size_t at = 0; at < line.length; ++at)
            if (line.text[at] == '\n') Fail(kReader, "a kept text holds a line feed");
    }
    // A take writes its lines back as they were stored: a second one changes nothing.
    if (Contents() != after) Fail(kReader, "a second take changed the rewritten lines");
    return 0;
}
