// Key states and the file steps of the simulated host's seam.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/Platform.h"
#include "simhost/SimHostTest.h"

namespace {

// Gives each test its own empty folder under /tmp, made by mkdtemp and deleted with rm -rf after
// the base teardown, so real files from one test never reach another.
class KeysFilesTest : public SimHostTest {
protected:
    void SetUp() override {
        SimHostTest::SetUp();
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array, not a
        // string literal.
        char pattern[] = "/tmp/simhost-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        SimHostTest::TearDown();
        std::system(("rm -rf '" + folder_ + "'").c_str());
    }
    std::string Path(const char* name) const { return folder_ + "/" + name; }
    static std::string Contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        // A file that cannot be opened reads as "<missing>", which no test writes, so a removed
        // file can be told apart from an empty one.
        return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string("<missing>");
    }
    static void Put(const std::string& path, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // the code under test opens the file.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::string folder_;
};

TEST_F(KeysFilesTest, KeyStatesAreWhatTheTestSetAndResetClearsThem) {
    // Key states read 0 until set, then keep exactly the value given. The held and async tables
    // are separate. Codes -1, 0x200 and 0x10000 read 0, while 0x104 keeps its value.
    EXPECT_EQ(plat::GetKeyState(0x12), 0);
    sim::SetKeyState(0x12, sim::kKeyDown);
    // The cast sets the sign bit, so the async state reads negative, as a held key does.
    sim::SetAsyncKeyState(0x10, static_cast<int16_t>(0x8001));
    sim::SetKeyState(0x104, 1);   // toggled, not held
    EXPECT_LT(plat::GetKeyState(0x12), 0);
    EXPECT_EQ(plat::GetAsyncKeyState(0x12), 0) << "the two states are separate";
    EXPECT_LT(plat::GetAsyncKeyState(0x10), 0);
    EXPECT_EQ(plat::GetKeyState(0x104), 1);
    for (int outside : {-1, 0x200, 0x10000}) EXPECT_EQ(plat::GetKeyState(outside), 0) << outside;
    sim::Reset();
    EXPECT_EQ(plat::GetKeyState(0x12), 0);
    EXPECT_EQ(plat::GetAsyncKeyState(0x10), 0);
}

// Each creation mode as CreateFileA treats an existing and a missing file.
TEST_F(KeysFilesTest, OpenFollowsCreateFileModes) {
    // For one creation mode: whether a missing file opens, whether an existing one opens, and
    // whether opening empties it.
    struct Case {
        uint32_t creation;
        bool opensMissing, opensExisting, truncates;
    };
    // Mode 0 is not a valid mode and opens neither a missing nor an existing file.
    const Case cases[] = {
        {sim::kCreateNew, true, false, false},       {sim::kCreateAlways, true, true, true},
        {sim::kOpenExisting, false, true, false},    {sim::kOpenAlways, true, true, false},
        {sim::kTruncateExisting, false, true, true}, {0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.creation);
        // Makes sure the file is missing for the first open; unlink simply fails if it already is.
        unlink(Path("f").c_str());
        void* missing = sim::OpenFile(Path("f"), sim::kGenericWrite, c.creation);
        EXPECT_EQ(missing != plat::InvalidFile(), c.opensMissing);
        if (missing != plat::InvalidFile()) plat::CloseFileHandle(missing);
        Put(Path("f"), "abc");
        void* existing = sim::OpenFile(Path("f"), sim::kGenericWrite, c.creation);
        EXPECT_EQ(existing != plat::InvalidFile(), c.opensExisting);
        if (existing != plat::InvalidFile()) plat::CloseFileHandle(existing);
        // Truncation is checked only when the existing file opened: the three bytes "abc" must
        // read back empty or unchanged.
        if (c.opensExisting) {
            EXPECT_EQ(Contents(Path("f")), c.truncates ? "" : "abc");
        }
    }
    // Every handle opened above was closed, so the sim counts none open.
    EXPECT_EQ(sim::OpenFileCount(), 0u);
}

TEST_F(KeysFilesTest, ReadWriteCloseAndReplace) {
    void* out = sim::OpenFile(Path("new.tmp"), sim::kGenericWrite, sim::kCreateAlways);
    ASSERT_NE(out, plat::InvalidFile());
    EXPECT_EQ(sim::OpenFileCount(), 1u);
    EXPECT_TRUE(plat::WriteFileBytes(out, "WS%\0", 4));
    // Only the next write fails, and it adds nothing. The file holds the four bytes before it and
    // the one after: W, S, %, a zero byte and !. The embedded zero is why the expected string
    // gives length 5.
    sim::FailFileWrites(1);
    EXPECT_FALSE(plat::WriteFileBytes(out, "xx", 2));
    EXPECT_TRUE(plat::WriteFileBytes(out, "!", 1));
    plat::CloseFileHandle(out);
    EXPECT_EQ(sim::OpenFileCount(), 0u);
    EXPECT_EQ(Contents(Path("new.tmp")), std::string("WS%\0!", 5));

    Put(Path("target"), "old");
    // One replace fails and leaves the target as it was. The next one moves new.tmp over the
    // target, so the source is gone afterwards.
    sim::FailFileReplaces(1);
    EXPECT_FALSE(plat::ReplaceFileWith(Path("new.tmp").c_str(), Path("target").c_str()));
    EXPECT_EQ(Contents(Path("target")), "old");
    ASSERT_TRUE(plat::ReplaceFileWith(Path("new.tmp").c_str(), Path("target").c_str()));
    EXPECT_EQ(Contents(Path("target")), std::string("WS%\0!", 5));
    EXPECT_EQ(Contents(Path("new.tmp")), "<missing>");

    void* in = sim::OpenFile(Path("target"), sim::kGenericRead, sim::kOpenExisting);
    char buffer[16] = {};
    // Starts at 99 so each read is seen to overwrite it. The file holds 5 bytes: 3 are read first,
    // then 2 of the 16 asked for.
    uint32_t read = 99;
    ASSERT_TRUE(plat::ReadFileBytes(in, buffer, 3, &read));
    EXPECT_EQ(read, 3u);
    ASSERT_TRUE(plat::ReadFileBytes(in, buffer, sizeof buffer, &read));
    EXPECT_EQ(read, 2u) << "a read stops at the end of the file";
    EXPECT_FALSE(plat::WriteFileBytes(in, "x", 1)) << "opened for reading";
    plat::CloseFileHandle(in);
    // A read on a closed handle fails and still sets the count to 0.
    EXPECT_FALSE(plat::ReadFileBytes(in, buffer, 1, &read)) << "a closed handle";
    EXPECT_EQ(read, 0u);

    // Windows paths: a backslash is a separator.
    std::string windows = folder_ + "\\target";
    // A path whose last separator is a backslash opens the same file.
    void* again = sim::OpenFile(windows, sim::kGenericRead, sim::kOpenExisting);
    EXPECT_NE(again, plat::InvalidFile());
    plat::CloseFileHandle(again);
    // Moves the target away under the backslash spelling and back under the slash spelling.
    ASSERT_TRUE(plat::ReplaceFileWith(windows.c_str(), (folder_ + "\\moved").c_str()));
    ASSERT_TRUE(plat::ReplaceFileWith(Path("moved").c_str(), Path("target").c_str()));

    EXPECT_TRUE(plat::RemoveFile(Path("target").c_str()));
    // A second remove fails because the file is already gone.
    EXPECT_FALSE(plat::RemoveFile(Path("target").c_str()));
    EXPECT_EQ(sim::OpenFile(Path("target"), sim::kGenericRead, sim::kOpenExisting), plat::InvalidFile());
}

// Reset closes the handle left open and clears the three pending write failures, which would
// otherwise fail the next write.
TEST_F(KeysFilesTest, ResetClosesWhatATestLeftOpen) {
    ASSERT_NE(sim::OpenFile(Path("a"), sim::kGenericWrite, sim::kCreateAlways), plat::InvalidFile());
    sim::FailFileWrites(3);
    sim::Reset();
    EXPECT_EQ(sim::OpenFileCount(), 0u);
    void* out = sim::OpenFile(Path("a"), sim::kGenericWrite, sim::kCreateAlways);
    EXPECT_TRUE(plat::WriteFileBytes(out, "y", 1)) << "the failure switch was cleared";
    plat::CloseFileHandle(out);
}

}   // namespace
