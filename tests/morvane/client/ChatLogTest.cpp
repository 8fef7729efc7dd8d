// The chat log: every printed line logged, the last lines shown again on
// entering a game, the file as outside input (any bytes, any size), and
// appends that meet a replay on another thread.
#include "morvane/client/ChatLog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/core/ChatLogFile.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimFileFaults.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/FileJournal.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/SimClient.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn::testing {
namespace {

namespace fs = std::filesystem;
using Printed = std::vector<std::pair<int, std::string>>;   // colour, UTF-8 text

constexpr char16_t kNotice[] = u"Chat restored";

std::string Lines(int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i) text += std::to_string(i % 13) + ",line " + std::to_string(i) + "\n";
    return text;
}
Printed PrintedLines(int from, int to) {
    Printed printed;
    for (int i = from; i <= to; ++i) printed.push_back({i % 13, "line " + std::to_string(i)});
    return printed;
}

// A fresh working folder per test with its "mrvnlogs" folder; the host's
// message print is the world's, which records every line.
class ChatLogTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        char pattern[] = "/tmp/mrvn-chat-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        previous_ = fs::current_path();
        fs::current_path(folder_);
        fs::create_directory("mrvnlogs");
        world().client();
        world().SetKeyString("ChatLog", kNotice);
        MRVN_STAND_IN_AS(world(), D2CLIENT_Off39C30, void MRVN_STDCALL(), [] {});
    }
    void TearDown() override {
        fs::current_path(previous_);
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        WorldTest::TearDown();
    }

    static std::optional<std::string> Log() {
        std::ifstream in(kChatLogPath, std::ios::binary);
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void PutLog(const std::string& bytes) { std::ofstream(kChatLogPath, std::ios::binary) << bytes; }
    // Every file in the log's folder (a temporary file left behind shows here).
    static std::vector<std::string> LogFolder() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator("mrvnlogs")) names.push_back(entry.path().filename());
        return names;
    }
    Printed TakePrinted() {
        Printed printed;
        for (const DrawCall& d : world().client().DrawsOf(DrawCall::PrintedMessage))
            printed.push_back({d.colour, std::string(d.text())});
        world().client().ClearDraws();
        return printed;
    }
    static Printed WithNotice(Printed printed) {
        printed.push_back({0, "Chat restored"});
        return printed;
    }
    size_t NoticeTails() { return world().Calls(acc::D2CLIENT_Off39C30).calls().size(); }

    fs::path folder_, previous_;
};

TEST_F(ChatLogTest, ReplaysWhatTheFileHolds) {
    const std::string longLine = "2," + std::string(2 << 20, 'x') + "\n";
    const std::string longest = "9," + std::string(kChatLogLineBytes - 2, 'y');
    struct Case {
        const char* what;
        std::optional<std::string> file;   // nullopt: no file
        Printed printed;                   // without the notice; empty: no notice either
        std::optional<std::string> after;
    };
    const Case cases[] = {
        {"25 lines: the last 20", Lines(1, 25), PrintedLines(6, 25), Lines(6, 25)},
        {"fewer than 20", Lines(1, 3), PrintedLines(1, 3), Lines(1, 3)},
        {"commas in the text", "3,a,b,,c,\n", {{3, "a,b,,c,"}}, "3,a,b,,c,\n"},
        {"an empty text", "4,\n", {{4, ""}}, "4,\n"},
        {"no file", std::nullopt, {}, std::nullopt},
        {"an empty file", "", {}, ""},
        {"only blank lines", "\n\n\r\n", {}, "\n\n\r\n"},
        {"colours that are not 0 to 255 are skipped",
         "x,a\n-1,b\n300,c\nno comma\n,e\n 5,f\n5 ,g\n0255,h\n7,ok\n255,top\n007,lead\n",
         {{7, "ok"}, {255, "top"}, {7, "lead"}},
         "7,ok\n255,top\n007,lead\n"},
        {"no line feed after the last line", "1,a\n2,b", {{1, "a"}, {2, "b"}}, "1,a\n2,b\n"},
        {"CR LF line ends", "1,a\r\n2,b\r\n", {{1, "a"}, {2, "b"}}, "1,a\r\n2,b\r\n"},
        // The second CR is the text's: rewritten as stored, it is there at the next replay too.
        {"a line ending in two CRs", "5,x\r\r\n", {{5, "x\r"}}, "5,x\r\r\n"},
        {"a 2 MB line is skipped", "1,before\n" + longLine + "3,after\n", {{3, "after"}}, "3,after\n"},
        {"a 2 MB last line without its line feed",
         "1,a\n" + longLine.substr(0, longLine.size() - 1),
         {},
         "1,a\n" + longLine.substr(0, longLine.size() - 1)},
        {"a line of 4096 bytes is kept, one of 4097 is not",
         longest + "\n" + longest + "z\n",
         {{9, longest.substr(2, 511)}},
         longest + "\n"},
        {"code page 1252 bytes", "4,caf\xE9 \x80 \x9F\n", {{4, "caf\u00E9 \u20AC \u0178"}}, "4,caf\xE9 \x80 \x9F\n"},
        {"NUL bytes in a line", std::string("6,a\0b\n", 6), {{6, "a"}}, std::string("6,a\0b\n", 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ignored;
        fs::remove(kChatLogPath, ignored);
        if (c.file) PutLog(*c.file);
        const size_t noticesBefore = NoticeTails();

        ReplayChatLog();

        const Printed printed = TakePrinted();
        if (c.printed.empty()) {
            EXPECT_TRUE(printed.empty());
            EXPECT_EQ(NoticeTails(), noticesBefore) << "no notice at all";
        } else {
            // The world keeps the first 511 bytes of a printed text.
            EXPECT_EQ(printed, WithNotice(c.printed));
            EXPECT_EQ(NoticeTails(), noticesBefore + 1);
        }
        EXPECT_EQ(Log(), c.after);
        EXPECT_LE(LogFolder().size(), 1u) << "no temporary file is left";
    }
}

TEST_F(ChatLogTest, PrintedLinesAreLoggedAndComeBackOnTheNextEntry) {
    std::setlocale(LC_ALL, "C");
    const std::string locale = std::setlocale(LC_ALL, nullptr);
    struct Line {
        const char16_t* text;
        int colour;
        std::string printed;   // UTF-8
        const char* logged;    // nullptr: not logged
    };
    const Line lines[] = {
        {u"hello", 4, "hello", "4,hello\n"},
        {u"", 3, "", nullptr},
        {u"caf\u00E9 \u20AC5", 0, "caf\u00E9 \u20AC5",
         "0,caf\xE9 \x80"
         "5\n"},
        {u"\u041F\u0440\u0438 \u4E2D", 12, "\u041F\u0440\u0438 \u4E2D", "12,??? ?\n"},
        {u"one\ntwo\rthree", 2, "one\ntwo\rthree", "2,one two three\n"},
        {u"a,b", 1, "a,b", "1,a,b\n"},
    };
    std::string expected;
    Printed printedBack;
    for (const Line& line : lines) {
        MrvnEdge_PrintAndLogChatLine(line.text, line.colour);
        EXPECT_EQ(TakePrinted(), (Printed{{line.colour, line.printed}}));
        if (line.logged) {
            expected += line.logged;
            const std::string text = std::string(line.logged).substr(std::string(line.logged).find(',') + 1);
            printedBack.push_back({line.colour, text.substr(0, text.size() - 1)});
        }
        EXPECT_EQ(Log().value_or("<none>"), expected);
    }
    // Back from the file through code page 1252: what it could not hold is '?'.
    printedBack[1].second = "caf\u00E9 \u20AC5";
    ReplayChatLog();
    EXPECT_EQ(TakePrinted(), WithNotice(printedBack));
    EXPECT_EQ(Log(), expected) << "the replayed lines are not logged again";
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), locale);
}

TEST_F(ChatLogTest, ALongTextIsLoggedCutToOneLine) {
    const std::u16string text(6000, u'w');
    MrvnEdge_PrintAndLogChatLine(text.c_str(), 11);
    EXPECT_EQ(Log(), "11," + std::string(kChatLogLineBytes - 3, 'w') + "\n");
    EXPECT_EQ(TakePrinted().size(), 1u);
    ReplayChatLog();
    EXPECT_EQ(TakePrinted().size(), 2u) << "the cut line is replayed, with the notice";

    // A surrogate pair, as the system converts it: a '?' for each unit, both or neither.
    fs::remove(kChatLogPath);
    const char16_t pair[] = u"\U0001F600!";
    EXPECT_TRUE(AppendChatLogLine(kChatLogPath, 3, pair, 3));
    EXPECT_EQ(Log(), "3,?\?!\n");
    fs::remove(kChatLogPath);
    std::u16string cut = std::u16string(kChatLogLineBytes - 3, u'v') + u"\U0001F600";
    EXPECT_TRUE(AppendChatLogLine(kChatLogPath, 3, cut.c_str(), cut.size()));
    EXPECT_EQ(Log(), "3," + std::string(kChatLogLineBytes - 3, 'v') + "\n") << "a pair is never cut in half";
}

TEST_F(ChatLogTest, ALogThatCannotBeOpenedLosesTheLineAndStillPrintsIt) {
    fs::remove("mrvnlogs");   // the folder is not created for the log
    MrvnEdge_PrintAndLogChatLine(u"lost", 5);
    EXPECT_EQ(TakePrinted(), (Printed{{5, "lost"}}));
    EXPECT_FALSE(fs::exists("mrvnlogs"));
    ReplayChatLog();
    EXPECT_TRUE(TakePrinted().empty());
}

TEST_F(ChatLogTest, AFailedReplacementLeavesTheLogAsItWasAndStillPrints) {
    PutLog(Lines(1, 25));
    sim::FailFileReplaces(1);
    ReplayChatLog();
    EXPECT_EQ(TakePrinted(), WithNotice(PrintedLines(6, 25)));
    EXPECT_EQ(Log(), Lines(1, 25));
    EXPECT_EQ(LogFolder(), (std::vector<std::string>{"mrvn_chat.log"})) << "the temporary file is removed";
}

// An append cut short (a full disk, a crash) never joins the next line to it.
TEST_F(ChatLogTest, AnAppendCutShortLeavesNoHalfLineBehind) {
    struct Case {
        const char* what;
        std::string before;
        int failingKeeps;   // bytes a failing append still writes; -1: no append fails
        std::string after;
    };
    const Case cases[] = {
        {"a full disk mid-line", "1,first\n", 4, "1,first\n3,third\n"},
        {"a full disk before anything", "1,first\n", 0, "1,first\n3,third\n"},
        {"a crash left the last line without its line feed", "1,first\n2,aaaa", -1, "1,first\n2,aaaa\n3,third\n"},
        {"a full disk after such a crash", "1,first\n2,aa", 1, "1,first\n2,aa\n3,third\n"},
        {"an empty file", "", -1, "3,third\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PutLog(c.before);
        if (c.failingKeeps >= 0) {
            sim::FailFileWritesKeeping(1, static_cast<uint32_t>(c.failingKeeps));
            EXPECT_FALSE(AppendChatLogLine(kChatLogPath, 2, u"aaaa", 4));
            EXPECT_EQ(Log(), c.before) << "taken back to its size before the append";
        }
        MrvnEdge_PrintAndLogChatLine(u"third", 3);
        EXPECT_EQ(Log(), c.after);
        TakePrinted();
    }
}

TEST_F(ChatLogTest, TheReplaysRewriteIsOnTheDiskBeforeItReplacesTheLog) {
    PutLog(Lines(1, 25));
    const size_t before = sim::Journal().size();
    ReplayChatLog();
    ASSERT_TRUE(FlushedBeforeReplaced(before));

    PutLog(Lines(1, 25));
    sim::FailFileFlushes(1);
    ReplayChatLog();
    EXPECT_EQ(Log(), Lines(1, 25)) << "a rewrite not on the disk does not replace the log";
    EXPECT_EQ(LogFolder(), (std::vector<std::string>{"mrvn_chat.log"}));
}

// A gigabyte of hole before the last lines: a replay that read the whole
// file could not hold it in a 32-bit process, nor read it in time. What it
// allocates does not grow with the file or its lines.
TEST_F(ChatLogTest, AHugeLogIsReadOnlyAtItsEnd) {
    auto replay = [] {
        AllocationScope scope;
        ReplayChatLog();
        return scope.count();
    };
    PutLog(Lines(1, 3));
    replay();   // first-use set-up of the streams and the temporary names
    TakePrinted();
    PutLog(Lines(1, 30));
    const size_t small = replay();
    EXPECT_EQ(TakePrinted(), WithNotice(PrintedLines(11, 30)));

    { std::ofstream out(kChatLogPath, std::ios::binary); }
    fs::resize_file(kChatLogPath, 1ull << 30);
    std::ofstream(kChatLogPath, std::ios::binary | std::ios::app) << "\n" << Lines(1, 3000);
    EXPECT_EQ(replay(), small);
    EXPECT_EQ(TakePrinted(), WithNotice(PrintedLines(2981, 3000)));
    EXPECT_EQ(Log(), Lines(2981, 3000));
}

// Appends on one thread while another replays: every line appended is in
// the file once, whole, after the kept lines or among them, in order.
TEST_F(ChatLogTest, AppendsDuringAReplayAreNeitherLostNorMixed) {
    constexpr int kAppends = 400;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        PutLog(Lines(1, 25));
        std::atomic<int> appended{0};
        std::thread appender([&] {
            for (int i = 0; i < kAppends; ++i) {
                const std::string number = std::to_string(i);
                const std::u16string text = u"appended " + std::u16string(1, static_cast<char16_t>(u'a' + round)) +
                                            std::u16string(number.begin(), number.end());
                AppendChatLogLine(kChatLogPath, 1, text.c_str(), text.size());
                appended.store(i + 1);
            }
        });
        while (appended.load() < 20 * round) std::this_thread::yield();
        const ChatLogTail tail = TakeChatLogTail(kChatLogPath);
        appender.join();
        ASSERT_EQ(tail.count(), kChatLogReplayLines);

        // What was there when the replay took the file, then what came after.
        std::vector<std::string> written;
        for (int i = 1; i <= 25; ++i) written.push_back(std::to_string(i % 13) + ",line " + std::to_string(i));
        for (int i = 0; i < kAppends; ++i)
            written.push_back("1,appended " + std::string(1, static_cast<char>('a' + round)) + std::to_string(i));
        std::vector<std::string> file;
        std::istringstream in(Log().value_or(""));
        for (std::string line; std::getline(in, line);) file.push_back(line);
        ASSERT_GE(file.size(), kChatLogReplayLines);
        // The file is the 20 lines before some point k of the sequence, then everything from k on.
        const size_t k = written.size() - (file.size() - kChatLogReplayLines);
        ASSERT_GE(k, kChatLogReplayLines);
        const std::vector<std::string> want(written.begin() + static_cast<std::ptrdiff_t>(k - kChatLogReplayLines),
                                            written.end());
        EXPECT_EQ(file, want);
        EXPECT_EQ(std::string(tail[0].text, tail[0].length), want.front().substr(want.front().find(',') + 1));
    }
}

// ---- the patched host calls ------------------------------------------------------------

TEST(ChatSites, EveryRecordAtItsSite) {
    using Site = std::tuple<int, uint32_t, PatchKind>;
    std::map<const void*, std::set<Site>> expected;
    for (uint32_t offset :
         {0x1E1C8u, 0x1E1F0u, 0x6FFC4u, 0x7E678u, 0x7F806u, 0x7F8F5u, 0x7F99Cu, 0x7F9D4u, 0x7FAD0u, 0x7FB0Cu, 0x7FB29u})
        expected[Code(&MrvnEdge_PrintAndLogChatLine)].insert({kD2Client, offset, PatchKind::RetargetToOwn});
    expected[Code(&MrvnIn_HandleClientChatCommand)] = {{kD2Client, 0x70B76, PatchKind::RetargetToBridge}};
    std::map<const void*, std::set<Site>> found;
    for (const PatchRow& row : PatchRows())
        if (expected.count(row.target) != 0) found[row.target].insert({row.module, row.offset, row.kind});
    EXPECT_EQ(found, expected);
}

class ChatLogCallers : public ChatLogTest {
protected:
    void SetUp() override {
        ChatLogTest::SetUp();
        LoadGameModules();
        ASSERT_EQ(ApplyPatchTable(), 1);
    }
    static uint8_t* At(GameModule module, uint32_t offset) {
        return static_cast<uint8_t*>(gModuleTable[module].handle) + offset;
    }
};

// The host's call of its print, text in ecx and colour in edx, now prints and logs.
TEST_F(ChatLogCallers, TheHostsPrintCallLogsAndPrints) {
    const char16_t text[] = u"Alice has joined";
    sim::Regs in{
        .eax = 0xA1A1, .ecx = ToWord(text), .edx = 3, .ebx = 0xB0B0, .esi = 0x5151, .edi = 0xD1D1, .ebp = 0xE0E0};
    const sim::CallOutcome out = sim::CallWithRegisters(WrapHostCallAt(At(kD2Client, 0x1E1C8), {}), in, {}, 4);
    EXPECT_EQ(out.bytesRemoved, 0);
    EXPECT_EQ(out.regs.ebx, in.ebx);
    EXPECT_EQ(out.regs.esi, in.esi);
    EXPECT_EQ(out.regs.edi, in.edi);
    EXPECT_EQ(out.regs.ebp, in.ebp);
    EXPECT_EQ(TakePrinted(), (Printed{{3, "Alice has joined"}}));
    EXPECT_EQ(Log(), "3,Alice has joined\n");
}

}   // namespace
}   // namespace mrvn::testing
