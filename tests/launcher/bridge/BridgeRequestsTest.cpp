// Every kind of request the page (or anything else) may send, with the reply
// the shell gives it.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <future>
#include <sstream>

#include "tests/launcher/support/BridgeFixture.h"

namespace mrvn::launcher::testing {
namespace {

using nlohmann::json;

// Runs a table of raw bridge requests through the fixture's Ask and checks each reply, then adds
// single tests for settings writes, planted links, a read-only folder, browser failure, log lines
// and a cancelled folder choice. Each Case holds a request text in which every {R} becomes the
// fixture's folder before sending, whether it should succeed, the expected value (null skips the
// check) or a substring of the expected error, and the page origin it claims to come from, kPage
// unless a case names another. All table cases share one fixture folder and desktop stub, so what
// the allowed cases write or show is checked once after the loop.
struct Case {
    const char* name;
    std::string request;   // "{R}" stands for the program folder
    bool ok;
    json value;          // the expected value when ok (null: not checked)
    std::string error;   // a part of the expected error otherwise
    std::string page = kPage;
};

// Replaces every occurrence of from with to, resuming the search just after the inserted text so
// that a to containing from is not scanned again; Replace("{R}/a", "{R}", "/tmp/f") gives
// "/tmp/f/a". Both the request texts and the expected string values go through it.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Puts depth copies of open before depth copies of close, so Nested("[", "]", 3) is "[[[]]]". With
// open set to {"a": the result is not valid JSON at all, which does not matter here: those cases
// expect the depth refusal, which must come before any parse.
std::string Nested(const std::string& open, const std::string& close, int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

// Builds the table afresh on each call. The four strings below are error substrings shared by many
// cases; a case passes when its substring appears anywhere in the reply's error text.
std::vector<Case> Cases() {
    // Refusal for any path that does not resolve to something below the program folder: .. steps
    // out of it, other roots, drive-letter paths and the folder itself.
    const std::string outside = "path outside the program folder";
    // Refusal shared by the httpGet cases with another scheme, another host, credentials before
    // the host, a query, the links list, or a path that leaves or merely names the release folder.
    const std::string scope = "the launcher does not download from that address";
    // Refusal for writes and stores to a name that is not on the launcher's list for that
    // operation, and for any name inside a subfolder.
    const std::string notWritten = "is not a file the launcher writes";
    // Refusal for fetchDocument addresses other than the two remote documents, including a query
    // added to the manifest's address.
    const std::string documents = "neither the manifest nor the links list";
    // The cases run in this order inside one test, so the 'write' case's {} in Morvane.json is
    // what the check after the loop reads, and the later oversize writes to that file must leave
    // it so.
    return {
        {"version", R"({"id":1,"op":"version"})", true, "1.1.2", ""},
        {"log", R"({"id":1,"op":"log","args":{"text":"notice: \"\""}})", true, nullptr, ""},
        {"log, no text", R"({"id":1,"op":"log","args":{"text":7}})", false, nullptr, "wrong type"},
        {"resource folder", R"({"id":"a","op":"resourceDir","args":{}})", true, "{R}", ""},
        {"exists, slash", R"({"id":2,"op":"exists","args":{"path":"{R}/present.txt"}})", true, true, ""},
        {"exists, backslash", R"({"id":2,"op":"exists","args":{"path":"{R}\\present.txt"}})", true, true, ""},
        {"exists, long-path prefix", R"({"id":2,"op":"exists","args":{"path":"\\\\?\\{R}\\present.txt"}})", true, true,
         ""},
        {"exists, missing file", R"({"id":2,"op":"exists","args":{"path":"{R}/absent.txt"}})", true, false, ""},
        {"exists, dot-dot", R"({"id":3,"op":"exists","args":{"path":"{R}/../present.txt"}})", false, nullptr, outside},
        {"exists, dot-dot backslash", R"({"id":3,"op":"exists","args":{"path":"{R}\\sub\\..\\..\\x"}})", false, nullptr,
         outside},
        {"exists, elsewhere", R"({"id":3,"op":"exists","args":{"path":"/etc/passwd"}})", false, nullptr, outside},
        {"exists, drive path", R"({"id":3,"op":"exists","args":{"path":"C:\\Windows\\win.ini"}})", false, nullptr,
         outside},
        {"exists, the folder itself", R"({"id":3,"op":"exists","args":{"path":"{R}"}})", false, nullptr, outside},
        {"exists, link out of the folder", R"({"id":3,"op":"exists","args":{"path":"{R}/escape/passwd"}})", false,
         nullptr, "escape in the launcher's folder is a link to a place outside it"},
        {"exists, no path", R"({"id":3,"op":"exists","args":{}})", false, nullptr, "missing argument \"path\""},
        {"exists, path not text", R"({"id":3,"op":"exists","args":{"path":7}})", false, nullptr, "wrong type"},
        {"read", R"({"id":4,"op":"readTextFile","args":{"path":"{R}\\present.txt"}})", true, "hello", ""},
        {"read, missing", R"({"id":4,"op":"readTextFile","args":{"path":"{R}\\absent.txt"}})", false, nullptr,
         "not found"},
        {"read, elsewhere", R"({"id":4,"op":"readTextFile","args":{"path":"/etc/hostname"}})", false, nullptr, outside},
        {"write", R"({"id":5,"op":"writeTextFile","args":{"path":"{R}\\Morvane.json","contents":"{}"}})", true, nullptr,
         ""},
        {"write, launcher settings",
         R"({"id":5,"op":"writeTextFile","args":{"path":"{R}/mrvn-emberfall-launcher.json","contents":"{}"}})", true,
         nullptr, ""},
        {"write, escaping", R"({"id":5,"op":"writeTextFile","args":{"path":"{R}/a/../../x","contents":""}})", false,
         nullptr, outside},
        {"write, no contents", R"({"id":5,"op":"writeTextFile","args":{"path":"{R}/Morvane.json"}})", false, nullptr,
         "missing argument \"contents\""},
        // Only the files the page writes: never the starter, the launcher or
        // its remote configuration, nothing in a subfolder.
        {"write, the starter",
         R"({"id":5,"op":"writeTextFile","args":{"path":"{R}\\PlugY.exe","contents":"#!/bin/sh"}})", false, nullptr,
         notWritten},
        {"write, the launcher",
         R"({"id":5,"op":"writeTextFile","args":{"path":"{R}/mrvn-emberfall-launcher","contents":"x"}})", false,
         nullptr, notWritten},
        {"write, remote configuration",
         R"({"id":5,"op":"writeTextFile","args":{"path":"{R}/launcher-remotes.json","contents":"{}"}})", false, nullptr,
         notWritten},
        {"write, a downloaded file", R"({"id":5,"op":"writeTextFile","args":{"path":"{R}/BH.dll","contents":"x"}})",
         false, nullptr, notWritten},
        {"write, settings in a subfolder",
         R"({"id":5,"op":"writeTextFile","args":{"path":"{R}/sub/Morvane.json","contents":"{}"}})", false, nullptr,
         notWritten},
        {"write, any other name", R"({"id":5,"op":"writeTextFile","args":{"path":"{R}/new.json","contents":"{}"}})",
         false, nullptr, notWritten},
        {"get, file scheme", R"({"id":6,"op":"httpGet","args":{"url":"file:///etc/passwd"}})", false, nullptr, scope},
        {"get, ftp", R"({"id":6,"op":"httpGet","args":{"url":"ftp://127.0.0.1:1/releases/latest/BH.dll"}})", false,
         nullptr, scope},
        {"get, sibling of the release folder",
         R"({"id":6,"op":"httpGet","args":{"url":"http://127.0.0.1:1/releases/latest-x/BH.dll"}})", false, nullptr,
         scope},
        {"get, the release folder itself",
         R"({"id":6,"op":"httpGet","args":{"url":"http://127.0.0.1:1/releases/latest/"}})", false, nullptr, scope},
        {"get, dot-dot out of the release",
         R"({"id":6,"op":"httpGet","args":{"url":"http://127.0.0.1:1/releases/latest/../../secret"}})", false, nullptr,
         scope},
        {"get, encoded dot-dot",
         R"({"id":6,"op":"httpGet","args":{"url":"http://127.0.0.1:1/releases/latest/%2E%2E/secret"}})", false, nullptr,
         scope},
        {"get, manifest with a query",
         R"({"id":6,"op":"httpGet","args":{"url":"http://127.0.0.1:1/mrvn-emberfall.json?x=1"}})", false, nullptr,
         scope},
        {"get, other host", R"({"id":6,"op":"httpGet","args":{"url":"http://evil.example/releases/latest/BH.dll"}})",
         false, nullptr, scope},
        {"get, credentials",
         R"({"id":6,"op":"httpGet","args":{"url":"http://127.0.0.1:1@evil.example/releases/latest/BH.dll"}})", false,
         nullptr, scope},
        {"get, links list", R"({"id":6,"op":"httpGet","args":{"url":"http://127.0.0.1:1/links.json"}})", false, nullptr,
         scope},
        {"store, unknown body",
         R"({"id":7,"op":"storeDownloads","args":{"files":[{"path":"{R}/BH.dll","body":"nope"}]}})", false, nullptr,
         "unknown download body"},
        {"discard downloads, none", R"({"id":7,"op":"discardDownloads"})", true, 0, ""},
        {"store, files not a list", R"({"id":7,"op":"storeDownloads","args":{"files":{"path":"{R}/BH.dll"}}})", false,
         nullptr, "wrong type"},
        {"store, no files", R"({"id":7,"op":"storeDownloads","args":{"files":[]}})", false, nullptr,
         "must name one to 3 files"},
        {"store, an entry not an object", R"({"id":7,"op":"storeDownloads","args":{"files":["{R}/BH.dll"]}})", false,
         nullptr, "wrong type"},
        {"store, body outside",
         R"({"id":7,"op":"storeDownloads","args":{"files":[{"path":"/tmp/BH.dll","body":"nope"}]}})", false, nullptr,
         outside},
        {"store, the starter",
         R"({"id":7,"op":"storeDownloads","args":{"files":[{"path":"{R}/PlugY.exe","body":"nope"}]}})", false, nullptr,
         notWritten},
        {"store, the launcher",
         R"({"id":7,"op":"storeDownloads","args":{"files":[{"path":"{R}/mrvn-emberfall-launcher","body":"nope"}]}})",
         false, nullptr, notWritten},
        {"store, remote configuration",
         R"({"id":7,"op":"storeDownloads","args":{"files":[{"path":"{R}/launcher-remotes.json","body":"nope"}]}})",
         false, nullptr, notWritten},
        {"store, game settings",
         R"({"id":7,"op":"storeDownloads","args":{"files":[{"path":"{R}/Morvane.json","body":"nope"}]}})", false,
         nullptr, notWritten},
        {"document, other address", R"({"id":7,"op":"fetchDocument","args":{"url":"http://127.0.0.1:1/other.json"}})",
         false, nullptr, documents},
        {"document, a release asset",
         R"({"id":7,"op":"fetchDocument","args":{"url":"http://127.0.0.1:1/releases/latest/BH.dll"}})", false, nullptr,
         documents},
        {"document, manifest with a query",
         R"({"id":7,"op":"fetchDocument","args":{"url":"http://127.0.0.1:1/mrvn-emberfall.json?x"}})", false, nullptr,
         documents},
        {"document, file", R"({"id":7,"op":"fetchDocument","args":{"url":"file:///etc/passwd"}})", false, nullptr,
         documents},
        {"command, other", R"({"id":8,"op":"runCommand","args":{"name":"sh"}})", false, nullptr, "is not allowed"},
        {"command, PlugY with arguments", R"({"id":8,"op":"runCommand","args":{"name":"PlugY","args":["-w"]}})", false,
         nullptr, "takes no arguments"},
        {"command, PlugY with text arguments", R"({"id":8,"op":"runCommand","args":{"name":"PlugY","args":"-w"}})",
         false, nullptr, "takes no arguments"},
        {"command, PlugY missing", R"({"id":8,"op":"runCommand","args":{"name":"PlugY","args":[]}})", false, nullptr,
         "PlugY.exe not found"},
        {"open, https", R"({"id":9,"op":"openUrl","args":{"url":"https://example.org/notes"}})", true, nullptr, ""},
        // A link of the pack's that is no web address: the pack's to mend.
        {"open, file", R"({"id":9,"op":"openUrl","args":{"url":"file:///etc/passwd"}})", false, nullptr,
         "it begins with file: where a web address begins with http:// or https://; the link is the pack's to mend, "
         "so please tell the pack's makers"},
        {"open, script", R"x({"id":9,"op":"openUrl","args":{"url":"javascript:alert(1)"}})x", false, nullptr,
         "it begins with javascript: where a web address begins with http"},
        {"open, mail", R"({"id":9,"op":"openUrl","args":{"url":"MailTo:team@example.org"}})", false, nullptr,
         "it is an e-mail address, which the launcher does not open; the link is the pack's to mend, so please tell "
         "the pack's makers"},
        {"open, no scheme", R"({"id":9,"op":"openUrl","args":{"url":"wiki.example.org/start"}})", false, nullptr,
         "it is not a web address (http:// or https://); the link is the pack's to mend"},
        {"message", R"({"id":10,"op":"messageBox","args":{"title":"Error","text":"x","kind":"error"}})", true, nullptr,
         ""},
        {"message, unknown kind", R"({"id":10,"op":"messageBox","args":{"title":"Error","text":"x","kind":"loud"}})",
         false, nullptr, "unknown message kind"},
        {"folder, one",
         R"({"id":11,"op":"pickFolder","args":{"directory":true,"multiple":false,"defaultPath":"C:\\Save"}})", true,
         "/chosen", ""},
        {"folder, several", R"({"id":11,"op":"pickFolder","args":{"directory":true,"multiple":true}})", false, nullptr,
         "single folder"},
        {"folder, files", R"({"id":11,"op":"pickFolder","args":{"directory":false}})", false, nullptr, "single folder"},
        {"unknown operation", R"({"id":12,"op":"deleteFile","args":{"path":"{R}/present.txt"}})", false, nullptr,
         "unknown operation \"deleteFile\""},
        {"not JSON", "this is not json", false, nullptr, "malformed request"},
        {"an array", "[1,2]", false, nullptr, "malformed request"},
        {"no id", R"({"op":"version"})", false, nullptr, "malformed request"},
        {"no operation", R"({"id":13})", false, nullptr, "no operation"},
        {"operation not text", R"({"id":13,"op":5})", false, nullptr, "no operation"},
        {"arguments not an object", R"({"id":13,"op":"version","args":[]})", false, nullptr,
         "arguments must be an object"},
        // Deep values would be copied and printed recursively; they are refused
        // before they are built.
        {"arguments nested 100,000 deep", R"({"id":13,"op":"version","args":{"x":)" + Nested("[", "]", 100000) + "}}",
         false, nullptr, "nested too deeply"},
        {"request nested 100,000 deep", Nested("{\"a\":", "}", 100000), false, nullptr, "nested too deeply"},
        {"brackets inside texts do not count",
         R"({"id":13,"op":"version","args":{"x":")" + std::string(100000, '[') + R"("}})", true, "1.1.2", ""},
        {"write, just too large",
         R"({"id":13,"op":"writeTextFile","args":{"path":"{R}/Morvane.json","contents":")" +
             std::string(kMaxTextFile + 1, 'x') + R"("}})",
         false, nullptr, "Morvane.json would be too large"},
        // Far more than a settings file is refused before it is parsed.
        {"write, two mebibytes",
         R"({"id":13,"op":"writeTextFile","args":{"path":"{R}/Morvane.json","contents":")" +
             std::string(2u << 20, 'x') + R"("}})",
         false, nullptr, "too large"},
        {"request too large",
         R"({"id":13,"op":"writeTextFile","args":{"path":"{R}/Morvane.json","contents":")" +
             std::string(kMaxRequestSize, 'x') + R"("}})",
         false, nullptr, "too large"},
        {"foreign page", R"({"id":14,"op":"version"})", false, nullptr, "own page only",
         "https://evil.example/index.html"},
        {"look-alike scheme host", R"({"id":14,"op":"version"})", false, nullptr, "own page only",
         "mrvn://app.evil/index.html"},
        {"file page", R"({"id":14,"op":"version"})", false, nullptr, "own page only", "file:///tmp/index.html"},
        {"no page", R"({"id":14,"op":"version"})", false, nullptr, "own page only", ""},
    };
}

// Gives these tests their own suite name on the shared BridgeTest fixture, with no members of its
// own.
class BridgeRequests : public BridgeTest {};

// Runs every case in order against one bridge, folder and desktop stub, then checks that only the
// allowed cases reached the desktop or the disk.
TEST_F(BridgeRequests, EachRequestGetsItsReply) {
    // Backs the exists and read cases; the final check that it still reads hello also shows the
    // unknown deleteFile operation removed nothing.
    WriteAll(folder / "present.txt", "hello");
    // Makes the paths through sub, such as {R}\sub\..\..\x and {R}/sub/Morvane.json, pass through
    // a folder that really exists.
    std::filesystem::create_directory(folder / "sub");
    // escape is a directory link out to /etc, for the case that expects the link-out-of-the-folder
    // error on {R}/escape/passwd.
    std::filesystem::create_directory_symlink("/etc", folder / "escape");
    // The stub's picker answers /chosen, the value the 'folder, one' case expects.
    desktop.folderChoice = "/chosen";

    for (const Case& c : Cases()) {
        // Tags every failure below with the case name, since all cases share a single test.
        SCOPED_TRACE(c.name);
        // The fixture's path is substituted as it is, so the backslash and long-path cases mix its
        // forward slashes with backslashes.
        const std::string request = Replace(c.request, "{R}", folder.string());
        // The case's page goes along as the origin; the foreign, look-alike, file and empty pages
        // expect the own-page refusal although their request is a plain version query.
        const json reply = Ask(request, c.page);
        // Every request, malformed or oversized ones too, must still be answered with an object;
        // ASSERT ends the test here because the indexing below needs one.
        ASSERT_TRUE(reply.is_object());
        EXPECT_EQ(reply["ok"], c.ok) << reply.dump();
        // The reply carries the request's id when it had a usable one and was
        // read at all.
        const bool read = c.error != "nested too deeply" && c.error != "too large";
        // The non-throwing parse yields a discarded value for text that is not JSON; that is not
        // an object, so the 'not JSON' case falls to the null-id branch.
        const json sent = read ? json::parse(request, nullptr, false) : json();
        if (!read) {
            EXPECT_TRUE(reply["id"].is_null());
        } else if (sent.is_object() && sent.contains("id")) {
            EXPECT_EQ(reply["id"], sent["id"]);
        } else {
            EXPECT_TRUE(reply["id"].is_null());
        }
        if (c.ok) {
            // A null expected value means only ok is checked, as for log, write and openUrl.
            if (!c.value.is_null()) {
                // String values get {R} replaced too, so 'resource folder' expects the folder's
                // own path.
                EXPECT_EQ(reply["value"],
                          c.value.is_string() ? json(Replace(c.value, "{R}", folder.string())) : c.value);
            }
        } else {
            // value() with a string default keeps a reply without an error field from throwing;
            // find on the empty default then fails the check, as it should.
            EXPECT_NE(reply.value("error", std::string()).find(c.error), std::string::npos) << reply.dump();
        }
    }

    // Only the allowed requests reached the desktop or the disk.
    ASSERT_EQ(desktop.opened.size(), 1u);
    // Only the https link reached the browser; the file, script, mail and no-scheme links were
    // stopped in the bridge.
    EXPECT_EQ(desktop.opened[0], "https://example.org/notes");
    // One message box, from the error-kind case; the unknown kind never reached the desktop.
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.messages[0].kind, MessageKind::Error);
    // Only the single-folder request started a picker, and its default path reached it exactly as
    // sent.
    EXPECT_EQ(desktop.pickerStarts, std::vector<std::string>{"C:\\Save"});
    // The 'write' case's {} is on disk; the refused oversize writes to the same file did not touch
    // it.
    EXPECT_EQ(ReadAll(folder / "Morvane.json"), "{}");
    // The refused writes and stores named these files; none of them may exist afterwards.
    EXPECT_FALSE(std::filesystem::exists(folder / "PlugY.exe"));
    EXPECT_FALSE(std::filesystem::exists(folder / "launcher-remotes.json"));
    EXPECT_FALSE(std::filesystem::exists(folder / "new.json"));
    // Target of {R}/a/../../x, one level above the folder.
    EXPECT_FALSE(std::filesystem::exists(folder.parent_path() / "x"));
    EXPECT_EQ(ReadAll(folder / "present.txt"), "hello");
}

// Replaces a 5000-byte file with 7 bytes: a write that only overwrote the start would leave the
// old tail, and the read-back through the bridge would show it.
TEST_F(BridgeRequests, WritingReplacesTheWholeFileAndLeavesNothingBeside) {
    WriteAll(folder / "Morvane.json", std::string(5000, 'x'));
    const json reply = AskJson({{"id", 1},
                                {"op", "writeTextFile"},
                                {"args", {{"path", InFolder("Morvane.json")}, {"contents", "{\"a\":1}"}}}});
    EXPECT_EQ(reply["ok"], true) << reply.dump();
    EXPECT_EQ(ReadAll(folder / "Morvane.json"), "{\"a\":1}");
    EXPECT_EQ(AskJson({{"id", 2}, {"op", "readTextFile"}, {"args", {{"path", InFolder("Morvane.json")}}}})["value"],
              "{\"a\":1}");
    std::vector<std::string> names;
    // The listing includes hidden names, so a temporary file left beside the target would make the
    // comparison fail.
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"Morvane.json"});
}

// The record of the stored archive's league is one of the page's text files;
// a folder standing where a text file goes is named, and stays as it was.
TEST_F(BridgeRequests, TheLeagueRecordIsWrittenAndAFolderInAFilesPlaceIsNamed) {
    // The installed record is one of the names the page may write, so this first write succeeds.
    const json record = AskJson(
        {{"id", 1},
         {"op", "writeTextFile"},
         {"args", {{"path", InFolder("mrvn-emberfall-installed.json")}, {"contents", "{\"craftingLeague\":true}"}}}});
    EXPECT_EQ(record["ok"], true) << record.dump();
    EXPECT_EQ(ReadAll(folder / "mrvn-emberfall-installed.json"), "{\"craftingLeague\":true}");

    // Puts a folder holding a file where the settings file goes, so the write meets a non-empty
    // directory in the file's place.
    std::filesystem::create_directory(folder / "Morvane.json");
    WriteAll(folder / "Morvane.json" / "inside", "x");
    const json blocked = AskJson(
        {{"id", 2}, {"op", "writeTextFile"}, {"args", {{"path", InFolder("Morvane.json")}, {"contents", "{}"}}}});
    EXPECT_EQ(blocked["ok"], false);
    // The error is compared whole: it names the folder and says what the player should do.
    EXPECT_EQ(blocked.value("error", ""),
              "a folder named Morvane.json is in the game folder where the launcher keeps its file Morvane.json; move "
              "or rename that folder, then try again");
    // The folder and what it holds stay as they were after the refusal.
    EXPECT_EQ(ReadAll(folder / "Morvane.json" / "inside"), "x");
}

// Plants links under temporary names this process could use and writes four times; the file the
// links point at must keep its text, and the settings file must not end up a link.
TEST_F(BridgeRequests, AWriteDoesNotFollowALinkPlantedUnderItsTemporaryName) {
    // Temporary names are ".mrvn-write-<pid>-<n>.part", counted from 1.
    WriteAll(root / "elsewhere.txt", "not the launcher's");
    // One link each for .mrvn-write-<pid>-1.part up to -4.part, with the test's own process id
    // because the bridge runs inside this process.
    for (int n = 1; n <= 4; ++n)
        std::filesystem::create_symlink(root / "elsewhere.txt", folder / (".mrvn-write-" + std::to_string(::getpid()) +
                                                                          "-" + std::to_string(n) + ".part"));
    // The replies are not checked: whether each write succeeds or is refused, only its effect on
    // elsewhere.txt and Morvane.json matters.
    for (int attempt = 1; attempt <= 4; ++attempt)
        AskJson({{"id", attempt},
                 {"op", "writeTextFile"},
                 {"args", {{"path", InFolder("Morvane.json")}, {"contents", "{\"planted\":false}"}}}});
    EXPECT_EQ(ReadAll(root / "elsewhere.txt"), "not the launcher's");
    // Had a planted link been renamed into place, Morvane.json would now itself be a link.
    EXPECT_FALSE(std::filesystem::is_symlink(folder / "Morvane.json"));
}

// A game folder the player may not write to (installed by another user, or
// on a read-only disk): the settings and the downloads say so in the player's
// words. Root may write anywhere, so the requests run in a child process that
// takes another user's identity first.
TEST_F(BridgeRequests, AReadOnlyGameFolderIsToldInThePlayersWords) {
    // The settings exist before the folder is locked, so the refused write can be seen to leave
    // them unchanged.
    WriteAll(folder / "Morvane.json", "{}");
    // Root gets 0755 so the dropped identity can still reach the folder; the folder gets 0555,
    // readable and enterable but not writable.
    std::filesystem::permissions(root, std::filesystem::perms(0755));
    std::filesystem::permissions(folder, std::filesystem::perms(0555));
    // The child sends its replies back through this pipe, one per line.
    int answers[2];
    ASSERT_EQ(::pipe(answers), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // In the child a gtest assertion would not reach the parent, so every failure here ends in a
    // nonzero exit status instead.
    if (child == 0) {
        ::close(answers[0]);
        // As root, switches every user and group id to 65534 so that permission checks apply; the
        // group goes first, since after the user id is dropped it may no longer be changed.
        // Without root the current user already cannot write a 0555 folder.
        if (::geteuid() == 0 && (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0))
            ::_exit(2);
        // The child builds its own bridge from the fixture's config and desktop, after the
        // identity change.
        Bridge own(config, desktop);
        std::string replies;
        for (const json& request :
             {json{{"id", 1},
                   {"op", "writeTextFile"},
                   {"args", {{"path", InFolder("Morvane.json")}, {"contents", "{\"a\":1}"}}}},
              json{{"id", 2}, {"op", "httpGet"}, {"args", {{"url", config.remotes.release + "/mrvndata.mpq"}}}}}) {
            // Handle may answer from another thread, so each request waits on its own promise
            // before the next is sent; each reply gets a newline for the parent's getline loop.
            std::promise<std::string> reply;
            own.Handle(kPage, request.dump(), [&reply](std::string text) { reply.set_value(std::move(text)); });
            replies += reply.get_future().get() + "\n";
        }
        (void)!::write(answers[1], replies.data(), replies.size());
        ::_exit(0);
    }
    ::close(answers[1]);
    std::string replies;
    char chunk[4096];
    // Reads until end of file, which comes when the child exits; the parent closed its own write
    // end above, or this read would never end.
    for (ssize_t n; (n = ::read(answers[0], chunk, sizeof chunk)) > 0;) replies.append(chunk, size_t(n));
    ::close(answers[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Permissions are restored before the assertion, so the fixture can still remove the folder
    // when the child failed.
    std::filesystem::permissions(folder, std::filesystem::perms(0755));
    // Exit status 2 means the identity change failed.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // Both the settings write and the download must end in this same sentence, compared whole.
    const std::string readOnly =
        "the game folder is read-only for you, so the launcher cannot store files in it; allow writing to the folder, "
        "or install the game in a folder of your own";
    std::stringstream lines(replies);
    std::string line;
    int seen = 0;
    while (std::getline(lines, line)) {
        const json reply = json::parse(line);
        EXPECT_EQ(reply["ok"], false) << line;
        EXPECT_EQ(reply.value("error", ""), readOnly) << line;
        ++seen;
    }
    // Counting the replies makes a child that sent fewer than two fail too.
    EXPECT_EQ(seen, 2);
    // The refused write left the settings as they were.
    EXPECT_EQ(ReadAll(folder / "Morvane.json"), "{}");
}

TEST_F(BridgeRequests, ALinkWithoutABrowserToOpenItIsToldInThePlayersWords) {
    // The stub's browser fails with a system message; the reply is compared whole, so that raw
    // text must not reach the player.
    desktop.browserError = "Operation not supported";
    const json reply = Ask(R"({"id":1,"op":"openUrl","args":{"url":"https://example.org/notes"}})");
    EXPECT_EQ(reply["ok"], false);
    EXPECT_EQ(reply.value("error", ""), "no web browser could be started for it; is a default web browser set?");
}

// The page's lines reach the launcher's output one line each, however long
// or broken up the text.
TEST_F(BridgeRequests, ThePagesLogLinesStayOneShortLineEach) {
    ::testing::internal::CaptureStderr();
    // Sends a text with a newline, a carriage return and 3000 x's, capturing standard error around
    // the request.
    const json reply =
        AskJson({{"id", 1}, {"op", "log"}, {"args", {{"text", "first\nsecond\r" + std::string(3000, 'x')}}}});
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(reply["ok"], true);
    // Both line breaks became spaces and the text was cut to kMaxLogLine characters: "first second
    // " uses 13 of them, leaving kMaxLogLine - 13 x's, then one newline ends the line.
    EXPECT_EQ(written, "mrvn-emberfall-launcher: page: first second " + std::string(kMaxLogLine - 13, 'x') + "\n");
}

TEST_F(BridgeRequests, CancelledFolderChoiceIsNull) {
    // With no choice set the stub acts as a cancelled picker, which the bridge answers with ok and
    // a null value rather than an error.
    desktop.folderChoice.reset();
    const json reply = Ask(R"({"id":1,"op":"pickFolder","args":{"directory":true,"multiple":false,"defaultPath":""}})");
    EXPECT_EQ(reply["ok"], true);
    EXPECT_TRUE(reply["value"].is_null());
}

}   // namespace
}   // namespace mrvn::launcher::testing
