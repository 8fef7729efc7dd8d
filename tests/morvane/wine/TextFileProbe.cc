// The chat log's text-file writer as the Windows build runs it: a line with
// characters outside code page 1252 is written with '?', never dropped, and
// the C locale stays as it was. Prints what the file holds as hex bytes.
#include <clocale>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "morvane/core/TextFile.h"

int main() {
    const char* path = "text-file-probe.txt";
    std::remove(path);
    std::setlocale(LC_ALL, "C");
    mrvn::AppendTextFileLine(path, L"caf\u00E9 \u20AC5");
    mrvn::AppendTextFileLine(path, L"\u041F\u0440\u0438\u0432\u0435\u0442 \U0001F600!");
    std::printf("locale %s\n", std::setlocale(LC_ALL, nullptr));
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::printf("bytes");
    for (unsigned char byte : bytes) std::printf(" %02X", byte);
    std::printf("\n");
    return 0;
}
