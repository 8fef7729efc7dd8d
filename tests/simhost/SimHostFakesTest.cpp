/*
 * Drives the simulated host's fakes through the plat calls the program uses: file version info,
 * message boxes, the command line, process exit, privilege steps, window procedures, detached
 * threads, sleeping and the clock. Each test either sets fake state with a sim call and reads it
 * through plat, or calls plat and inspects what the sim recorded.
 */
#include "platform/Platform.h"
#include "simhost/SimHostTest.h"

using FakesTest = SimHostTest;

// Names match regardless of letter case. The four numbers are packed two per 32-bit word, first
// number in the high half: 1 and 0 give 0x00010000, and 13 and 60 (0x0D, 0x3C) give 0x000D003C.
// The signature is the fixed value the Windows fixed file info block carries.
TEST_F(FakesTest, FileVersions) {
    plat::FixedFileInfo info{};
    EXPECT_FALSE(plat::QueryFixedFileInfo("Game.exe", &info));   // missing file
    sim::SetFileVersion("Game.exe", 1, 0, 13, 60);
    ASSERT_TRUE(plat::QueryFixedFileInfo("game.EXE", &info));
    EXPECT_EQ(info.signature, 0xFEEF04BDu);
    EXPECT_EQ(info.fileVersionMS, 0x00010000u);
    EXPECT_EQ(info.fileVersionLS, 0x000D003Cu);
    sim::RemoveFileVersion("Game.exe");
    EXPECT_FALSE(plat::QueryFixedFileInfo("Game.exe", &info));
}

TEST_F(FakesTest, MessageBoxesAndCommandLine) {
    // The message box is recorded with its text, caption and style rather than shown.
    plat::ShowMessageBox("text", "caption", plat::kMbIconError);
    ASSERT_EQ(sim::MessageBoxes().size(), 1u);
    EXPECT_EQ(sim::MessageBoxes()[0].text, "text");
    EXPECT_EQ(sim::MessageBoxes()[0].caption, "caption");
    EXPECT_EQ(sim::MessageBoxes()[0].style, plat::kMbIconError);

    // The default command line holds only Game.exe. Setting nullopt makes CommandLineArguments
    // return an empty optional.
    EXPECT_EQ(plat::CommandLineArguments()->at(0), "Game.exe");
    sim::SetCommandLine(std::vector<std::string>{"Game.exe", "-compile"});
    EXPECT_EQ(plat::CommandLineArguments()->size(), 2u);
    sim::SetCommandLine(std::nullopt);
    EXPECT_FALSE(plat::CommandLineArguments().has_value());
}

TEST_F(FakesTest, ProcessEndDeathTests) {
    // Each call runs in a death-test child. -1 arrives as exit status 255 because only the low
    // eight bits of an exit status reach the parent.
    EXPECT_EXIT(plat::TerminateCurrentProcess(-1), ::testing::ExitedWithCode(255), "");
    EXPECT_EXIT(plat::ExitCurrentProcess(0), ::testing::ExitedWithCode(0), "");
}

TEST_F(FakesTest, PrivilegeSteps) {
    plat::TokenHandle token = nullptr;
    uint64_t luid = 0;
    ASSERT_TRUE(plat::OpenProcessTokenAllAccess(&token));
    ASSERT_TRUE(plat::LookupPrivilege("SeDebugPrivilege", &luid));
    ASSERT_TRUE(plat::EnablePrivilege(token, luid));
    plat::CloseToken(token);
    EXPECT_TRUE(sim::Privileges().opened && sim::Privileges().enabled && sim::Privileges().closed);
    EXPECT_EQ(sim::Privileges().privilege, "SeDebugPrivilege");

    // This script makes the second step, the lookup, fail while opening the token still succeeds.
    sim::SetPrivilegeScript({false, true, false});
    EXPECT_TRUE(plat::OpenProcessTokenAllAccess(&token));
    EXPECT_FALSE(plat::LookupPrivilege("SeDebugPrivilege", &luid));
}

TEST_F(FakesTest, WindowsThreadsSleepAndTime) {
    void* window = sim::CreateFakeWindow(0x1234);
    EXPECT_EQ(plat::GetWindowProcedure(window), 0x1234u);
    EXPECT_EQ(plat::SetWindowProcedure(window, 0x5678), 0x1234u);
    EXPECT_EQ(plat::GetWindowProcedure(window), 0x5678u);

    // Static so the captureless lambda, which must convert to a plain function pointer, can still
    // reach it. It is reset because a static keeps its value across repeated runs.
    static int ran = 0;
    ran = 0;
    auto body = [](void* argument) { ran = *static_cast<int*>(argument); };
    int value = 7;
    ASSERT_TRUE(plat::StartDetachedThread(body, &value));
    EXPECT_EQ(ran, 0);   // recorded, not run
    ASSERT_EQ(sim::ThreadStarts().size(), 1u);
    // The test runs the recorded body itself, with the recorded argument.
    sim::ThreadStarts()[0].body(sim::ThreadStarts()[0].argument);
    EXPECT_EQ(ran, 7);
    sim::FailThreadStarts(true);
    EXPECT_FALSE(plat::StartDetachedThread(body, &value));

    int hooked = 0;
    sim::SetTime(1234, 5000);
    sim::SetSleepHook([&](uint32_t ms) { hooked += static_cast<int>(ms); });
    // Sleeps do not block. Each one is logged, passed to the hook and added to the tick count
    // (5000 + 50 + 40 = 5090), while CurrentTime stays at 1234.
    plat::SleepMilliseconds(50);
    plat::SleepMilliseconds(40);
    EXPECT_EQ(hooked, 90);
    EXPECT_EQ(sim::Sleeps(), (std::vector<uint32_t>{50, 40}));
    EXPECT_EQ(plat::TickCount64(), 5090u);
    EXPECT_EQ(plat::CurrentTime(), 1234);
}
