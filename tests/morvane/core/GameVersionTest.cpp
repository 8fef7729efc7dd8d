#include "morvane/core/GameVersion.h"
#include "simhost/SimHostTest.h"

namespace {
class GameVersionTest : public SimHostTest {
protected:
    void SetUp() override {
        SimHostTest::SetUp();
        // -1 clears the cached detection, so the first GetGameVersion call in the test detects
        // again.
        SetGameVersionForTests(-1);
    }
    void TearDown() override {
        SetGameVersionForTests(-1);
        SimHostTest::TearDown();
    }
};

// EXPECT_EXIT matches this as a regex against the child's standard error, where the box shown
// before exit is expected with this caption, a zero style and this text.
constexpr const char* kUnsupported =
    "caption=\"Failed to Detect Game Version\" style=0x0 text=\"Game version not detected or is unsupported!\"";
}   // namespace

TEST_F(GameVersionTest, SupportedVersionsSelectTheirColumn) {
    sim::SetFileVersion("Game.exe", 1, 0, 13, 60);
    EXPECT_EQ(GetGameFileVersion(), "1.0.13.60");
    EXPECT_EQ(GetGameVersion(), 0);

    // Without clearing the cache, the call below would return the earlier 0 without reading the
    // new version.
    SetGameVersionForTests(-1);
    sim::SetFileVersion("Game.exe", 1, 0, 13, 64);
    EXPECT_EQ(GetGameVersion(), 1);
}

TEST_F(GameVersionTest, VersionTextIsUnsignedDecimal) {
    sim::SetFileVersion("Game.exe", 65535, 0, 7, 65534);
    EXPECT_EQ(GetGameFileVersion(), "65535.0.7.65534");
    // Any signature other than the expected one makes the resource count as absent, so the text is
    // empty.
    sim::SetFileVersion("Game.exe", 1, 0, 13, 60, 0xFEEF04BC);   // bad signature
    EXPECT_EQ(GetGameFileVersion(), "");
    sim::RemoveFileVersion("Game.exe");
    EXPECT_EQ(GetGameFileVersion(), "");
}

TEST_F(GameVersionTest, UnsupportedGamesEndTheProcessWithTheMessage) {
    struct Case {
        const char* name;
        void (*arrange)();
    };
    const Case cases[] = {
        {"1.0.13.65", [] { sim::SetFileVersion("Game.exe", 1, 0, 13, 65); }},
        {"1.0.12.60", [] { sim::SetFileVersion("Game.exe", 1, 0, 12, 60); }},
        {"no version resource", [] { sim::RemoveFileVersion("Game.exe"); }},
        {"no file", [] {}},
        {"bad signature", [] { sim::SetFileVersion("Game.exe", 1, 0, 13, 60, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a clear host; "no file" depends on this, since its arrange step
        // does nothing.
        sim::Reset();
        c.arrange();
        EXPECT_EXIT(GetGameVersion(), ::testing::ExitedWithCode(0), kUnsupported);
    }
}

TEST_F(GameVersionTest, DetectionRunsOnce) {
    sim::SetFileVersion("Game.exe", 1, 0, 13, 64);
    EXPECT_EQ(GetGameVersion(), 1);
    sim::SetFileVersion("Game.exe", 1, 0, 13, 60);   // a second detection would now say 0
    EXPECT_EQ(GetGameVersion(), 1);
    sim::RemoveFileVersion("Game.exe");   // ...or end the process
    EXPECT_EQ(GetGameVersion(), 1);
    // The cached answer is returned without showing any box.
    EXPECT_TRUE(sim::MessageBoxes().empty());
}
