// The chat log's file as the Windows build runs it, over the system's ANSI
// code page: characters it cannot hold are written as '?', never dropped, the
// C locale stays as it was, and a replay keeps the lines and rewrites the
// file through a temporary file. Prints the bytes as hex.
#include <clocale>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "morvane/core/ChatLogFile.h"

namespace {

void PrintHex(const char* label, const char* bytes, size_t length) {
    std::printf("%s", label);
    for (size_t i = 0; i < length; ++i) std::printf(" %02X", static_cast<unsigned char>(bytes[i]));
    std::printf("\n");
}

}   // namespace

int main() {
    const char* path = "chat-log-probe.txt";
    std::remove(path);
    std::setlocale(LC_ALL, "C");
    const char16_t first[] = u"caf\u00E9 \u20AC5";
    const char16_t second[] = u"\u041F\u0440\u0438\u0432\u0435\u0442 \U0001F600!";
    mrvn::AppendChatLogLine(path, 4, first, sizeof first / 2 - 1);
    mrvn::AppendChatLogLine(path, 12, second, sizeof second / 2 - 1);
    std::printf("locale %s\n", std::setlocale(LC_ALL, nullptr));
    {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        PrintHex("bytes", bytes.data(), bytes.size());
    }
    const mrvn::ChatLogTail tail = mrvn::TakeChatLogTail(path);
    std::printf("kept %u rewritten %d\n", static_cast<unsigned>(tail.count()), tail.rewritten() ? 1 : 0);
    for (size_t i = 0; i < tail.count(); ++i) {
        std::printf("colour %u ", tail[i].colour);
        PrintHex("text", tail[i].text, tail[i].length);
    }
    // Too long for a line: cut by whole characters, the pair left out.
    const char* longPath = "chat-log-probe-long.txt";
    std::remove(longPath);
    const std::u16string longText = std::u16string(mrvn::kChatLogLineBytes - 3, u'w') + u"\U0001F600";
    mrvn::AppendChatLogLine(longPath, 5, longText.c_str(), longText.size());
    std::ifstream in(longPath, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::printf("long %u last %02X\n", static_cast<unsigned>(bytes.size()),
                bytes.size() > 1 ? static_cast<unsigned char>(bytes[bytes.size() - 2]) : 0u);
    return 0;
}
