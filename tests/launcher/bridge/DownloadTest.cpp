// Downloads through the bridge against a server on 127.0.0.1: the body goes
// to disk, never through the reply, and a failure leaves the old file alone.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/launcher/support/BridgeFixture.h"
#include "tests/launcher/support/TestHttpServer.h"

namespace mrvn::launcher::testing {
namespace {

using nlohmann::json;

class Downloads : public BridgeTest {
protected:
    // Runs the base setup first, then points the release folder and the manifest at the local
    // server; tests that change config further, such as the links list or the download floor, do
    // so before their first request.
    void SetUp() override {
        BridgeTest::SetUp();
        config.remotes.release = server.Url("/releases/latest");
        config.remotes.manifest = server.Url("/mrvn-emberfall.json");
    }

    // Asks for the server path with httpGet under id 1 and returns the whole reply, failed or not.
    json Get(const std::string& path) {
        return AskJson({{"id", 1}, {"op", "httpGet"}, {"args", {{"url", server.Url(path)}}}});
    }
    // Stores one get reply's body under name, as a one-file update.
    json Store(const json& got, const std::string& name) { return StoreAll({{got, name}}); }
    // One update's store: each body in place of its file, all or none.
    json StoreAll(const std::vector<std::pair<json, std::string>>& files) {
        // Each entry pairs the folder path for name with the token in its get reply's value.body,
        // so callers check each get succeeded before storing.
        json list = json::array();
        for (const auto& [got, name] : files)
            list.push_back({{"path", InFolder(name)}, {"body", got["value"]["body"]}});
        return AskJson({{"id", 2}, {"op", "storeDownloads"}, {"args", {{"files", list}}}});
    }
    // Counts every entry, dot-files and folders included, so a body or temporary file left behind
    // raises the count.
    size_t FilesInFolder() { return size_t(std::distance(std::filesystem::directory_iterator(folder), {})); }

    TestHttpServer server;
};

TEST_F(Downloads, ABodyIsStoredUnderItsName) {
    // The length-9 constructor keeps the embedded zero byte, so the test sees binary bytes survive
    // untouched; a plain literal would stop at it.
    server.Serve("/releases/latest/BH.dll", {200, std::string("MZ\0\x01binary", 9)});
    server.Serve("/mrvn-emberfall.json", {200, R"({"version":"2.0"})"});

    const json got = Get("/releases/latest/BH.dll");
    ASSERT_EQ(got["ok"], true) << got.dump();
    // size is the byte count, 9 here, zero byte included; status is the server's HTTP code.
    EXPECT_EQ(got["value"]["size"], 9);
    EXPECT_EQ(got["value"]["status"], 200);
    // Only a token crosses the bridge, not the bytes.
    EXPECT_TRUE(got["value"]["body"].is_string());
    EXPECT_EQ(Store(got, "BH.dll")["ok"], true);
    // The stored file holds exactly the served bytes.
    EXPECT_EQ(ReadAll(folder / "BH.dll"), std::string("MZ\0\x01binary", 9));

    // A token is used once.
    EXPECT_EQ(Store(got, "again.dll")["ok"], false);

    // The manifest goes through the same get-and-store path as a release asset.
    const json manifest = Get("/mrvn-emberfall.json");
    ASSERT_EQ(manifest["ok"], true);
    EXPECT_EQ(Store(manifest, "mrvn-emberfall.json")["ok"], true);
    EXPECT_EQ(ReadAll(folder / "mrvn-emberfall.json"), R"({"version":"2.0"})");
    // BH.dll and the manifest only: neither store left its temporary body behind.
    EXPECT_EQ(FilesInFolder(), 2u);
}

TEST_F(Downloads, FailuresLeaveTheExistingFileUntouched) {
    // Each failure names the path served, the server's response and a substring the error must
    // contain.
    struct Failure {
        const char* name;
        std::string path;
        TestResponse response;
        std::string error;
    };
    const std::vector<Failure> failures = {
        {"not found", "/releases/latest/mrvndata.mpq", {404, "gone"}, "error 404 (not found)"},
        // What the player can do, with the number kept for the pack's makers.
        {"server error",
         "/releases/latest/mrvndata.mpq",
         {500, "oops"},
         "the server has a problem of its own (error 500); try again later, and if it lasts, please tell the pack's "
         "makers"},
        {"server unavailable", "/releases/latest/mrvndata.mpq", {503, ""}, "of its own (error 503); try again later"},
        {"unauthorised",
         "/releases/latest/mrvndata.mpq",
         {401, ""},
         "the server refused to give the file (error 401); if it keeps refusing, please tell the pack's makers"},
        {"forbidden", "/releases/latest/mrvndata.mpq", {403, ""}, "refused to give the file (error 403)"},
        {"proxy login",
         "/releases/latest/mrvndata.mpq",
         {407, ""},
         "a proxy on this network asks for a login (error 407); log in to the proxy, or use another network"},
        {"too many requests",
         "/releases/latest/mrvndata.mpq",
         {429, ""},
         "the server is busy with too many downloads (error 429); wait a few minutes, then press Play"},
        {"cut short", "/releases/latest/mrvndata.mpq", {200, std::string(4000, 'z'), 0, true}, "connection broke"},
        // Without a length the end of the body is only the closed connection,
        // which a cut connection looks like too.
        {"no length, closed early",
         "/releases/latest/mrvndata.mpq",
         {200, std::string(4000, 'z'), 0, true, "", Framing::ConnectionClose},
         "length"},
        {"no length, closed after all of it",
         "/releases/latest/mrvndata.mpq",
         {200, std::string(4000, 'z'), 0, false, "", Framing::ConnectionClose},
         "length"},
        {"chunked, cut before the last chunk",
         "/releases/latest/mrvndata.mpq",
         {200, std::string(4000, 'z'), 0, true, "", Framing::Chunked},
         ""},
        // curl's own words ("Protocol "file" not supported") go to the output.
        {"redirect to a file: address",
         "/releases/latest/mrvndata.mpq",
         {302, "", 0, false, "file:///etc/passwd"},
         "the server sent the download on to an address the launcher does not download from; please tell the "
         "pack's makers"},
        {"redirect to nowhere",
         "/releases/latest/mrvndata.mpq",
         {302, "", 0, false, "http://127.0.0.1:1/x"},
         "could not be reached"},
    };
    // One old archive serves all failures; every case must leave its text and leave it the only
    // entry in the folder.
    WriteAll(folder / "mrvndata.mpq", "old archive");
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        server.Serve(f.path, f.response);
        const json got = Get(f.path);
        EXPECT_EQ(got["ok"], false) << got.dump();
        // An empty expected substring, as in the chunked cut case, matches any error, so that case
        // checks only the failure, the untouched file and the count.
        EXPECT_NE(got.value("error", "").find(f.error), std::string::npos) << got.dump();
        EXPECT_EQ(ReadAll(folder / "mrvndata.mpq"), "old archive");
        EXPECT_EQ(FilesInFolder(), 1u) << "a partial download was left behind";
    }
}

// A captive Wi-Fi portal answers every address with 200 and its own page;
// a broken server may answer with nothing. Neither replaces a pack file.
TEST_F(Downloads, ABodyThatCannotBeTheFileNeverReplacesIt) {
    // Every body below is served with status 200, so the get always succeeds and only the store
    // judges what arrived.
    const std::string portal = "<html><body>Please log in to Hotel Wi-Fi.</body></html>\n";
    const std::string archive = std::string("MPQ\x1A", 4) + std::string(60, 'a');
    const std::string archiveWithUserData = std::string("MPQ\x1B", 4) + std::string(60, 'u');
    const std::string library = std::string("MZ\x90\0", 4) + "plug-in";
    const std::string manifest = "\xEF\xBB\xBF{\"version\":\"2.0\",\"date\":\"2026-12-01\"}";
    // A Windows library's headers, built for `machine`.
    auto libraryFor = [](unsigned machine) {
        // 0x80 zero bytes, MZ at the start and 0x40 at offset 0x3C, then PE, two zero bytes and
        // the machine value low byte first from offset 0x40; for 0x014C those two bytes are 4C
        // then 01.
        std::string b(0x80, '\0');
        b[0] = 'M', b[1] = 'Z', b[0x3C] = 0x40;
        b.replace(0x40, 6, std::string("PE\0\0", 4) + char(machine & 0xFF) + char(machine >> 8));
        return b;
    };
    // Pieces of the expected errors; each refusal below is compared whole, not as a substring.
    const std::string tell = "; please tell the pack's makers";
    const std::string archiveIs = "the game archive (mrvndata.mpq)";
    const std::string pluginIs = "the item-display plug-in (BH.dll)";
    const std::string releaseIs = "the release information (mrvn-emberfall.json)";
    auto webPage = [](const std::string& file) {
        // The one refusal that points at the network instead of the pack's makers.
        return "the server sent a web page instead of " + file + "; is a Wi-Fi login page in the way?";
    };
    struct Case {
        const char* name;
        std::string file;
        std::string body;
        // Empty also means no error code is expected.
        std::string error;   // empty: stored
    };
    // Only a web page is blamed on the network; anything else says what it
    // is and that the pack's makers are the ones to tell.
    const std::vector<Case> cases = {
        {"archive, a login page", "mrvndata.mpq", portal, webPage(archiveIs)},
        {"archive, a login page with a doctype after blank lines", "mrvndata.mpq",
         "\r\n\n<!DOCTYPE HTML><title>Sign in</title>", webPage(archiveIs)},
        {"archive, empty", "mrvndata.mpq", "", "the server sent an empty file instead of " + archiveIs + tell},
        {"archive, three bytes of its header", "mrvndata.mpq", "MPQ",
         "the server sent something that is not " + archiveIs + tell},
        {"archive, a ZIP archive", "mrvndata.mpq", "PK\x03\x04zipped",
         "the server sent a ZIP archive instead of " + archiveIs + tell},
        {"archive, an XML error document", "mrvndata.mpq", "<?xml version=\"1.0\"?><Error>AccessDenied</Error>",
         "the server sent an XML document instead of " + archiveIs + tell},
        {"archive, good", "mrvndata.mpq", archive, ""},
        {"archive, with a user-data header", "mrvndata.mpq", archiveWithUserData, ""},
        {"plug-in, a login page", "BH.dll", portal, webPage(pluginIs)},
        {"plug-in, empty", "BH.dll", "", "the server sent an empty file instead of " + pluginIs + tell},
        {"plug-in, a 64-bit library", "BH.dll", libraryFor(0x8664),
         "the server sent a 64-bit Windows library instead of " + pluginIs + tell},
        {"plug-in, a library for ARM", "BH.dll", libraryFor(0xAA64),
         "the server sent a Windows library for ARM computers instead of " + pluginIs + tell},
        {"plug-in, a Linux library", "BH.dll",
         "\x7F"
         "ELF\x01\x01",
         "the server sent a Linux program instead of " + pluginIs + tell},
        {"plug-in, a 32-bit library", "BH.dll", libraryFor(0x014C), ""},
        {"plug-in, good", "BH.dll", library, ""},
        {"manifest, a login page", "mrvn-emberfall.json", portal, webPage(releaseIs)},
        {"manifest, empty", "mrvn-emberfall.json", "", "the server sent an empty file instead of " + releaseIs + tell},
        {"manifest, version a number", "mrvn-emberfall.json", R"({"version":2})",
         "the release information on the server (mrvn-emberfall.json) is damaged" + tell},
        {"manifest, a list", "mrvn-emberfall.json", R"([{"version":"2.0"}])",
         "the release information on the server (mrvn-emberfall.json) is damaged" + tell},
        {"manifest, not JSON", "mrvn-emberfall.json", "version = 2.0",
         "the server sent something that is not " + releaseIs + tell},
        {"manifest, too large", "mrvn-emberfall.json",
         R"({"version":"2.0","pad":")" + std::string(kMaxDocument, 'x') + "\"}",
         "the server sent something that is not " + releaseIs + ": it is far too large"},
        {"manifest, good", "mrvn-emberfall.json", manifest, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an old copy of its file, so a refused body can be seen to leave it
        // in place.
        WriteAll(folder / c.file, "old " + c.file);
        server.Serve("/releases/latest/" + c.file, {200, c.body});
        const json got = Get("/releases/latest/" + c.file);
        // The get succeeds whatever the body; judging what it is happens at the store.
        ASSERT_EQ(got["ok"], true) << got.dump();
        const json stored = Store(got, c.file);
        EXPECT_EQ(stored["ok"], c.error.empty()) << stored.dump();
        EXPECT_EQ(stored.value("error", ""), c.error);
        // A refused body carries the code not-the-file; a stored one has no code.
        EXPECT_EQ(stored.value("code", ""), c.error.empty() ? "" : "not-the-file");
        EXPECT_EQ(ReadAll(folder / c.file), c.error.empty() ? c.body : "old " + c.file);
        EXPECT_EQ(FilesInFolder(), 1u) << "the refused body was left behind";
        // Removing the file keeps the count at one when the next case uses another name.
        std::filesystem::remove(folder / c.file);
    }
}

// An update stores its three files together or not at all: a refused file
// after good ones, or a replace that fails after others were done, leaves
// every old file as it was (and a file that was missing missing).
TEST_F(Downloads, AnUpdateIsStoredWholeOrNotAtAll) {
    // New and old bodies for the three update files; portal is a page that any store must refuse.
    const std::string archive = std::string("MPQ\x1A", 4) + "new archive";
    const std::string library = "MZ new plug-in";
    const std::string manifest = R"({"version":"7.2"})";
    const std::string portal = "<html><body>Please log in to Hotel Wi-Fi.</body></html>";
    const std::vector<std::string> names = {"mrvndata.mpq", "BH.dll", "mrvn-emberfall.json"};
    const std::vector<std::string> old = {std::string("MPQ\x1A", 4) + "7.1 archive", "MZ 7.1 plug-in",
                                          R"({"version":"7.1"})"};
    // A folder in the place of a file is named, not the game folder.
    auto inTheWay = [](const std::string& name) {
        // Builds the full error for a folder in a file's place; these cases expect it with an
        // empty code.
        return "a folder named " + name + " is in the game folder where the launcher keeps its file " + name +
               "; move or rename that folder, then try again";
    };
    struct Case {
        const char* name;
        bool installed;                    // the old release is there
        std::vector<std::string> bodies;   // as the server sends them
        std::string blocked;               // a folder in the place of this file
        std::string error, code;           // empty: stored
    };
    // Refused bodies carry the code not-the-file; a folder in the way gives its error with an
    // empty code.
    const std::vector<Case> cases = {
        {"all good", true, {archive, library, manifest}, "", "", ""},
        {"plug-in empty after a good archive",
         true,
         {archive, "", manifest},
         "",
         "the server sent an empty file instead of the item-display plug-in (BH.dll); please tell the pack's makers",
         "not-the-file"},
        {"plug-in a login page after a good archive",
         true,
         {archive, portal, manifest},
         "",
         "the server sent a web page instead of the item-display plug-in (BH.dll); is a Wi-Fi login page in the way?",
         "not-the-file"},
        {"manifest a login page after the archive and the plug-in",
         true,
         {archive, library, portal},
         "",
         "the server sent a web page instead of the release information (mrvn-emberfall.json); is a Wi-Fi login "
         "page in the way?",
         "not-the-file"},
        {"first install, plug-in refused",
         false,
         {archive, "", manifest},
         "",
         "the server sent an empty file instead of the item-display plug-in (BH.dll); please tell the pack's makers",
         "not-the-file"},
        // The archive was replaced when the plug-in's place turned out taken.
        {"plug-in cannot be replaced", true, {archive, library, manifest}, "BH.dll", inTheWay("BH.dll"), ""},
        {"manifest cannot be replaced",
         true,
         {archive, library, manifest},
         "mrvn-emberfall.json",
         inTheWay("mrvn-emberfall.json"),
         ""},
        {"first install, manifest cannot be stored",
         false,
         {archive, library, manifest},
         "mrvn-emberfall.json",
         inTheWay("mrvn-emberfall.json"),
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder, so files from the last case cannot count.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        std::vector<std::pair<json, std::string>> files;
        for (std::size_t i = 0; i < names.size(); ++i) {
            // Old files are written only for an installed release, and never under the blocked
            // name, where a folder goes instead.
            if (c.installed && names[i] != c.blocked) WriteAll(folder / names[i], old[i]);
            server.Serve("/releases/latest/" + names[i], {200, c.bodies[i]});
            // All three gets run before the folder is planted, so only the store meets it.
            files.push_back({Get("/releases/latest/" + names[i]), names[i]});
            ASSERT_EQ(files.back().first["ok"], true) << files.back().first.dump();
        }
        if (!c.blocked.empty()) {
            std::filesystem::create_directory(folder / c.blocked);
            WriteAll(folder / c.blocked / "inside", "x");
        }
        // All three tokens go into a single storeDownloads request.
        const json stored = StoreAll(files);
        EXPECT_EQ(stored["ok"], c.error.empty()) << stored.dump();
        EXPECT_EQ(stored.value("error", ""), c.error);
        EXPECT_EQ(stored.value("code", ""), c.code);
        // On success every file holds its new body; on failure an installed release keeps every
        // old file, and a first install leaves every file absent, even those whose bodies were
        // good. The blocked name is skipped since a folder stands there.
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == c.blocked) continue;
            const bool there = std::filesystem::exists(folder / names[i]);
            if (c.error.empty())
                EXPECT_EQ(ReadAll(folder / names[i]), c.bodies[i]) << names[i];
            else if (c.installed)
                EXPECT_EQ(ReadAll(folder / names[i]), old[i]) << names[i];
            else
                EXPECT_FALSE(there) << names[i];
        }
        // No body and no kept old file stays behind.
        for (const auto& e : std::filesystem::directory_iterator(folder))
            EXPECT_NE(e.path().extension(), ".part") << e.path();
    }
}

TEST_F(Downloads, RedirectsAreFollowedAndChunkedBodiesTaken) {
    // The asset redirects to another path on the same server; the stored file must hold the
    // target's body.
    server.Serve("/releases/latest/BH.dll", {302, "", 0, false, server.Url("/storage/BH-2.dll")});
    server.Serve("/storage/BH-2.dll", {200, "MZ moved plug-in"});
    const json got = Get("/releases/latest/BH.dll");
    ASSERT_EQ(got["ok"], true) << got.dump();
    EXPECT_EQ(Store(got, "BH.dll")["ok"], true);
    EXPECT_EQ(ReadAll(folder / "BH.dll"), "MZ moved plug-in");

    // An empty body with 300000 as the generated size and chunked framing, so no length is
    // declared; the reply's size counts the bytes that arrived.
    server.Serve("/releases/latest/mrvndata.mpq", {200, "", 300000, false, "", Framing::Chunked});
    const json chunked = Get("/releases/latest/mrvndata.mpq");
    ASSERT_EQ(chunked["ok"], true) << chunked.dump();
    EXPECT_EQ(chunked["value"]["size"], 300000);
}

// The manifest and the links list, read through the shell: no CORS headers
// needed, redirects to other hosts followed, the size capped.
TEST_F(Downloads, TheTwoRemoteDocumentsArriveAsText) {
    // The links list is set here, before the first request, since SetUp pointed only the release
    // folder and the manifest at the server.
    config.remotes.links = server.Url("/links.json");
    // "localhost" is another host than 127.0.0.1 to a browser.
    const std::string elsewhere = server.Url("/cdn/links-2.json").replace(7, 9, "localhost");
    // The links list redirects to that other host, which answers chunked, with no declared length.
    server.Serve("/links.json", {302, "", 0, false, elsewhere});
    server.Serve("/cdn/links-2.json", {200, R"({"sublinks":[]})", 0, false, "", Framing::Chunked});
    server.Serve("/mrvn-emberfall.json", {200, R"({"version":"2.0"})"});
    auto fetch = [&](const std::string& url) {
        return AskJson({{"id", 3}, {"op", "fetchDocument"}, {"args", {{"url", url}}}});
    };

    const json links = fetch(server.Url("/links.json"));
    ASSERT_EQ(links["ok"], true) << links.dump();
    // The value is the document's text as a string, not parsed JSON.
    EXPECT_EQ(links["value"], R"({"sublinks":[]})");
    const json manifest = fetch(server.Url("/mrvn-emberfall.json"));
    ASSERT_EQ(manifest["ok"], true) << manifest.dump();
    EXPECT_EQ(manifest["value"], R"({"version":"2.0"})");

    struct Failure {
        const char* name;
        TestResponse response;
        std::string error;
    };
    // Too large is refused both with a declared length and chunked without one; a body ended only
    // by the closed connection is refused for its missing length.
    const std::vector<Failure> failures = {
        {"too large", {200, "", kMaxDocument + 1}, "too large"},
        {"too large, no length", {200, "", kMaxDocument + 1, false, "", Framing::Chunked}, "too large"},
        {"no length", {200, "{}", 0, false, "", Framing::ConnectionClose}, "length"},
        {"not found", {404, "{}"}, "error 404"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        server.Serve("/mrvn-emberfall.json", f.response);
        const json got = fetch(server.Url("/mrvn-emberfall.json"));
        // The dump is cut to 200 characters so a large body cannot flood the failure output.
        EXPECT_EQ(got["ok"], false) << got.dump().substr(0, 200);
        EXPECT_NE(got.value("error", "").find(f.error), std::string::npos) << got.value("error", "");
    }
    // Documents come back as text and are never written, so the folder stays empty.
    EXPECT_EQ(FilesInFolder(), 0u);
}

TEST_F(Downloads, ATricklingServerFailsWithinTheFloorsWindow) {
    // The real floor is 10 kB a second over 60 seconds; the window is shorter
    // here so that the test stays quick.
    EXPECT_EQ(config.downloadFloor.bytesPerSecond, 10 * 1024);
    // The shipped floor is checked before the window is narrowed to 2 seconds for this test.
    EXPECT_EQ(config.downloadFloor.seconds, 60);
    config.downloadFloor.seconds = 2;
    config.remotes.links = server.Url("/links.json");
    // Both paths serve the same slow response, so both operations meet the floor.
    const TestResponse trickle{200, std::string(4000, 'z'), 0, false, "", Framing::Length, 20};
    server.Serve("/releases/latest/mrvndata.mpq", trickle);
    server.Serve("/links.json", trickle);
    WriteAll(folder / "mrvndata.mpq", "old archive");

    // The floor must hold for httpGet and fetchDocument alike.
    for (const char* op : {"httpGet", "fetchDocument"}) {
        SCOPED_TRACE(op);
        const std::string path = std::string(op) == "httpGet" ? "/releases/latest/mrvndata.mpq" : "/links.json";
        const auto started = std::chrono::steady_clock::now();
        const json got = AskJson({{"id", 1}, {"op", op}, {"args", {{"url", server.Url(path)}}}});
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_EQ(got["ok"], false) << got.dump();
        EXPECT_NE(got.value("error", "").find("too slow (less than 10 kB a second for 2 seconds)"), std::string::npos)
            << got.dump();
        // The failure takes at least the whole 2-second window and comes within 8 seconds.
        EXPECT_GE(took, std::chrono::seconds(2));
        EXPECT_LT(took, std::chrono::seconds(8));
        // The slow download was given up without touching the old archive or leaving a partial
        // file.
        EXPECT_EQ(ReadAll(folder / "mrvndata.mpq"), "old archive");
        EXPECT_EQ(FilesInFolder(), 1u) << "a partial download was left behind";
    }
}

// A body is removed whatever becomes of its store, and the bodies of an update
// that the page never stored go when it says the update is over.
TEST_F(Downloads, NoDownloadedBodyStaysBehind) {
    // A 5000-byte body, fetched afresh for each refused store.
    server.Serve("/releases/latest/mrvndata.mpq", {200, std::string(5000, 'a')});
    WriteAll(root / "other-disk.mpq", "elsewhere");
    // mrvndata.mpq in the folder is a link to a file outside it, and the one entry FilesInFolder
    // counts at rest.
    std::filesystem::create_symlink(root / "other-disk.mpq", folder / "mrvndata.mpq");
    struct Refused {
        const char* name;
        json path;
        std::string error;
    };
    // Each refusal comes from the path: a link out, a name not on the list, a place outside the
    // folder, and a null path.
    const std::vector<Refused> refused = {
        {"a link to elsewhere", InFolder("mrvndata.mpq"),
         "mrvndata.mpq in the launcher's folder is a link to a place outside it"},
        {"a file the launcher does not write", InFolder("PlugY.exe"), "not a file the launcher writes"},
        {"outside the folder", (root / "x.mpq").string(), "outside the program folder"},
        {"no path", nullptr, "wrong type"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        // A fresh get per case puts a new body in the folder, two entries until the store runs.
        const json got = Get("/releases/latest/mrvndata.mpq");
        ASSERT_EQ(got["ok"], true) << got.dump();
        const json stored = AskJson({{"id", 2},
                                     {"op", "storeDownloads"},
                                     {"args", {{"files", {{{"path", r.path}, {"body", got["value"]["body"]}}}}}}});
        EXPECT_EQ(stored["ok"], false);
        EXPECT_NE(stored.value("error", "").find(r.error), std::string::npos) << stored.dump();
        // Back to one entry: the refused body was removed with its store.
        EXPECT_EQ(FilesInFolder(), 1u) << "the body was left in the folder";
        // Its token is forgotten too.
        EXPECT_EQ(Store(got, "BH.dll")["error"], "unknown download body");
    }
    // The link's target kept its text, so no store wrote through the link.
    EXPECT_EQ(ReadAll(root / "other-disk.mpq"), "elsewhere");

    // Two bodies fetched and never stored: with the link that makes 3 entries.
    for (int n = 0; n < 2; ++n) ASSERT_EQ(Get("/releases/latest/mrvndata.mpq")["ok"], true);
    EXPECT_EQ(FilesInFolder(), 3u);
    const json discarded = AskJson({{"id", 3}, {"op", "discardDownloads"}});
    // Discard reports the 2 bodies it dropped, leaving only the link.
    EXPECT_EQ(discarded["value"], 2) << discarded.dump();
    EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(Downloads, LeftoversOfALauncherThatDiedAreRemovedAtStart) {
    // Process 1 always runs; the large id never does.
    const std::vector<std::string> kept = {".mrvn-download-1-3.part", "mrvndata.mpq", ".mrvn-notes.txt"};
    // Only the leftovers of the process that is not running may go; the live process's .part, a
    // pack file and an unrelated dot-file must stay.
    for (const auto& name : kept) WriteAll(folder / name, "x");
    WriteAll(folder / ".mrvn-download-4000000000-1.part", "half an archive");
    WriteAll(folder / ".mrvn-write-4000000000-2.part", "half a file");
    // Only creates the bridge, with no request, so the removal must happen as it starts.
    GetBridge();
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
    // Directory order is unspecified, so both lists are sorted before comparing.
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

// ru_maxrss is the process's peak resident size, in kilobytes on Linux; as a peak it only grows,
// so the difference before and after shows how far the download raised it.
long PeakResidentKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST_F(Downloads, ALargeArchiveStreamsToDiskInBoundedMemory) {
    // 300 MiB, that is 314572800 bytes, generated by the server rather than held in a body string.
    constexpr std::uint64_t kSize = 300ull << 20;
    server.Serve("/releases/latest/mrvndata.mpq", {200, "", kSize});
    const long before = PeakResidentKb();

    const json got = Get("/releases/latest/mrvndata.mpq");
    ASSERT_EQ(got["ok"], true) << got.dump();
    EXPECT_EQ(got["value"]["size"], kSize);
    ASSERT_EQ(Store(got, "mrvndata.mpq")["ok"], true);

    // The peak may rise by less than 48 MiB (48 * 1024 kB), far below the 300 MiB body.
    EXPECT_LT(PeakResidentKb() - before, 48 * 1024) << "the body was held in memory";
    EXPECT_EQ(std::filesystem::file_size(folder / "mrvndata.mpq"), kSize);
    std::ifstream in(folder / "mrvndata.mpq", std::ios::binary);
    // Spot-checks the first byte, one near the start, one just past the middle and the last
    // against the generator.
    for (std::uint64_t at : {std::uint64_t(0), std::uint64_t(12345), kSize / 2 + 7, kSize - 1}) {
        in.seekg(std::streamoff(at));
        EXPECT_EQ(char(in.get()), GeneratedByte(at)) << "byte " << at;
    }
}

TEST_F(Downloads, AStalledDownloadBlocksNeitherTheCallerNorOtherRequests) {
    // A listener that never answers stands in for a slow server.
    int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 in the zeroed address lets the kernel pick a free loopback port, which getsockname
    // reads back below.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The listener never accepts, so a connection waits in its backlog and no response ever comes.
    ASSERT_EQ(::listen(silent, 4), 0);
    socklen_t len = sizeof addr;
    ::getsockname(silent, reinterpret_cast<sockaddr*>(&addr), &len);
    const std::string base = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
    config.remotes.release = base + "/releases/latest";

    // The promise is shared with the callback so it lives until the reply, which may arrive on
    // another thread long after Handle returns.
    auto reply = std::make_shared<std::promise<std::string>>();
    auto future = reply->get_future();
    const auto started = std::chrono::steady_clock::now();
    GetBridge().Handle(
        kPage, json({{"id", 1}, {"op", "httpGet"}, {"args", {{"url", base + "/releases/latest/BH.dll"}}}}).dump(),
        [reply](std::string text) { reply->set_value(std::move(text)); });
    // Handle must return within 500 ms although the transfer hangs.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
    // Another request is answered while the first is still stalled.
    EXPECT_EQ(Ask(R"({"id":2,"op":"version"})")["value"], "1.1.2");
    EXPECT_EQ(future.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);

    // Closing the launcher stops the transfer, which still gets its reply.
    bridge.reset();
    // Within 5 seconds the stalled request gets its reply, a failure.
    ASSERT_EQ(future.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    const json answer = json::parse(future.get());
    EXPECT_EQ(answer["ok"], false);
    // No body of the stopped transfer was left in the folder.
    EXPECT_EQ(FilesInFolder(), 0u);
    ::close(silent);
}

}   // namespace
}   // namespace mrvn::launcher::testing
