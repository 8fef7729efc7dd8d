/*
 * Tests the text-file writer. Each appended wide line must reach the file as code page 1252 bytes
 * plus CR LF, with one '?' for any character that has no byte, a surrogate pair counting as one
 * character. TextFileLineBytes must give the same bytes without touching a file. ClearTextFile
 * must empty an existing file or create a missing one, and neither call may change the process
 * locale. The fixture gives each process its own temp file and restores LC_ALL and the C locale
 * after every test, because one test changes both.
 */
#include "morvane/core/TextFile.h"

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace mrvn {
namespace {

namespace fs = std::filesystem;

// The file is read in binary mode so the CR LF pairs are compared exactly as written.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A character beyond the 16-bit range, as a wide string of this build.
std::wstring Beyond16Bits() {
    // wchar_t is 2 bytes on some platforms and 4 on others. With 2 bytes the character needs a
    // surrogate pair, and with 4 it is one unit; either way the writer must emit a single '?'.
    if constexpr (sizeof(wchar_t) == 2)
        return std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)};
    else
        return std::wstring{wchar_t(0x1F600)};
}

class TextFileTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel test processes off each other's file. Removing the file
        // first means every test starts without one.
        file_ = fs::temp_directory_path() / ("mrvn-text-" + std::to_string(::getpid()) + ".txt");
        fs::remove(file_);
        // Only an LC_ALL that is set is saved; when none was saved, TearDown unsets it.
        if (const char* all = std::getenv("LC_ALL")) savedLcAll_ = all;
    }
    void TearDown() override {
        fs::remove(file_);
        if (savedLcAll_)
            ::setenv("LC_ALL", savedLcAll_->c_str(), 1);
        else
            ::unsetenv("LC_ALL");
        // This puts the process back in the C locale whatever a test switched it to.
        std::setlocale(LC_ALL, "C");
    }
    fs::path file_;
    std::optional<std::string> savedLcAll_;
};

TEST_F(TextFileTest, LinesAreWrittenInCodePage1252WithQuestionMarks) {
    struct Case {
        std::wstring line;
        std::string bytes;
    };
    const Case cases[] = {
        {L"first", "first"},
        {L"caf\u00E9 \u20AC5 \u0178",
         "caf\xE9 \x80"
         "5 \x9F"},
        {L"\u041F\u0440\u0438\u0432\u0435\u0442 all", "?????? all"},   // Cyrillic
        {L"smile " + Beyond16Bits() + L"!", "smile ?!"},               // one character, one '?'
        {std::wstring(1, wchar_t(0xDC00)) + L"x", "?x"},               // a lone surrogate
        {L"", ""},
    };
    // The file is appended across all cases, so the expected bytes accumulate every line. The
    // empty line still adds its CR LF.
    std::string expected;
    for (const Case& c : cases) {
        AppendTextFileLine(file_.string(), c.line);
        expected += c.bytes + "\r\n";
        EXPECT_EQ(TextFileLineBytes(c.line), c.bytes + "\r\n");
    }
    EXPECT_EQ(ReadBytes(file_), expected);

    // Clearing an existing file keeps it in place at size zero.
    ClearTextFile(file_.string());
    EXPECT_TRUE(fs::exists(file_));
    EXPECT_EQ(fs::file_size(file_), 0u);
    // With the file gone, clearing must create it again.
    fs::remove(file_);
    ClearTextFile(file_.string());
    EXPECT_TRUE(fs::exists(file_));
}

TEST_F(TextFileTest, TheProcessLocaleIsLeftAlone) {
    // The user's default locale differs from the one in force: a writer that
    // switched to it would show.
    ::setenv("LC_ALL", "C.UTF-8", 1);
    // The locale in force is C while LC_ALL names C.UTF-8. The query below then tells whether
    // either call moved the process to the environment's locale.
    std::setlocale(LC_ALL, "C");
    AppendTextFileLine(file_.string(), L"caf\u00E9");
    ClearTextFile(file_.string());
    // setlocale with nullptr only reads the current locale's name; it changes nothing.
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
}

}   // namespace
}   // namespace mrvn
