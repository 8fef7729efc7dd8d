// The buff-timer list (set, renew, remove, count down, clear), the row of
// icons it draws through the world's draw log, the timer messages reaching it
// through the client's handlers, and the list under concurrent use.
#include "morvane/client/BuffTimers.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <climits>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/client/ClientMessageHandlers.h"
#include "morvane/client/PanelImages.h"
#include "morvane/client/SkillIconFrames.h"
#include "morvane/client/WindowProc.h"
#include "morvane/core/Settings.h"
#include "morvane/shared/CustomMessages.h"
#include "morvane/skills/MessageHandlers.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/SimClient.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::DrawCall;
using testing::SimClient;

// {state, skill, level, total, remaining, A, B, icon, type}
using Row = std::array<int32_t, 9>;

// Reads the list the way the drawing code does, through CopyBuffTimers into a local array of
// kMaxBuffTimers records. It turns each of the first count records into a Row in the alias's field
// order, so a whole list can be compared with one EXPECT_EQ.
std::vector<Row> Timers() {
    BuffTimer copy[kMaxBuffTimers];
    const size_t count = CopyBuffTimers(copy);
    std::vector<Row> rows;
    for (size_t i = 0; i < count; ++i) {
        const BuffTimer& t = copy[i];
        rows.push_back(
            {t.stateId, t.skillId, t.skillLevel, t.total, t.remaining, t.valueA, t.valueB, t.iconFrame, t.type});
    }
    return rows;
}

// The timer list is process-wide state reached through free functions, so it is emptied before and
// after each test to keep one test's timers out of the next.
class BuffTimerList : public ::testing::Test {
protected:
    void SetUp() override { ClearBuffTimers(); }
    void TearDown() override { ClearBuffTimers(); }
};

TEST_F(BuffTimerList, SetRenewRemoveCountDownAndClear) {
    struct Case {
        const char* name;
        std::function<void()> steps;
        std::vector<Row> expected;
    };
    const Case cases[] = {
        {"an untracked state is ignored", [] { SetBuffTimer(15, 36, 1, 500, 0, 0, 1); }, {}},
        {"a new timer below 8 frames has type 0 and is not counted down",
         [] {
             // Although type 1 is passed, a new timer shorter than 8 frames is stored as type 0,
             // and the countdown leaves type 0 alone, so remaining stays at 7.
             SetBuffTimer(14, 36, 2, 7, 0, 0, 1);
             CountDownBuffTimers();
         },
         {{14, 36, 2, 7, 7, 0, 0, 204, 0}}},
        {"a new timer of 8 frames keeps its type",
         [] { SetBuffTimer(14, 36, 2, 8, 0, 0, 1); },
         {{14, 36, 2, 8, 8, 0, 0, 204, 1}}},
        {"a renewed value of type 4 lowers remaining and keeps the larger total",
         [] {
             SetBuffTimer(94, 37, 1, 500, 0, 0, 4);
             // 300 is below the 500 remaining, so type 4 lowers remaining to 300 but keeps total
             // at 500; level, A and B take the new 3, 5 and 6, and skill 37 gives icon frame 206.
             SetBuffTimer(94, 37, 3, 300, 5, 6, 4);
         },
         {{94, 37, 3, 500, 300, 5, 6, 206, 4}}},
        {"a renewed value of type 4 above remaining sets the total",
         [] {
             SetBuffTimer(94, 37, 1, 300, 0, 0, 4);
             // 900 exceeds the 300 remaining, so total and remaining both become 900.
             SetBuffTimer(94, 37, 1, 900, 0, 0, 4);
         },
         {{94, 37, 1, 900, 900, 0, 0, 206, 4}}},
        {"a renewed timer of another type always sets the total",
         [] {
             SetBuffTimer(30, 37, 1, 500, 0, 0, 1);
             // For type 1 a shorter renewal still resets total and remaining to 100, unlike type
             // 4.
             SetBuffTimer(30, 37, 1, 100, 0, 0, 1);
         },
         {{30, 37, 1, 100, 100, 0, 0, 206, 1}}},
        {"renewal takes the new type whatever the duration",
         [] {
             SetBuffTimer(20, 7, 1, 100, 0, 0, 1);
             // A new timer of 3 frames would become type 0, but this renewal keeps the passed type
             // 2 even below 8 frames.
             SetBuffTimer(20, 7, 1, 3, 0, 0, 2);
         },
         {{20, 7, 1, 3, 3, 0, 0, 1, 2}}},
        {"renewal with another skill keeps the first skill's icon",
         [] {
             SetBuffTimer(16, 36, 1, 100, 0, 0, 1);
             // Skill and level change to 0 and 4, yet the icon frame stays 204 from skill 36; a
             // fresh timer for skill 0 gets 124, as the next case shows.
             SetBuffTimer(16, 0, 4, 100, 0, 0, 1);
         },
         {{16, 0, 4, 100, 100, 0, 0, 204, 1}}},
        {"removing the second of three moves the third into its place",
         [] {
             SetBuffTimer(13, 0, 1, 100, 0, 0, 1);
             SetBuffTimer(14, 1, 1, 100, 0, 0, 1);
             SetBuffTimer(16, 2, 1, 100, 0, 0, 1);
             // The list stays packed in creation order, so state 16 moves up to index 1; removing
             // 14 again or the untracked 15 changes nothing.
             RemoveBuffTimer(14);
             RemoveBuffTimer(14);   // no longer there
             RemoveBuffTimer(15);   // never tracked
         },
         {{13, 0, 1, 100, 100, 0, 0, 124, 1}, {16, 2, 1, 100, 100, 0, 0, 126, 1}}},
        {"the countdown lowers types 1 to 3 while above 1",
         [] {
             // All four start as type 1 and are then renewed with types 2, 3 and 0; skill 600
             // gives icon frame 0 throughout.
             for (int32_t state : {13, 14, 16, 20}) SetBuffTimer(state, 600, 1, 10, 0, 0, 1);
             SetBuffTimer(14, 600, 1, 10, 0, 0, 2);
             SetBuffTimer(16, 600, 1, 10, 0, 0, 3);
             SetBuffTimer(20, 600, 1, 10, 0, 0, 0);
             SetBuffTimer(26, 600, 1, 10, 0, 0, 4);
             SetBuffTimer(30, 600, 1, 10, 0, 0, 5);
             // As a new timer of 2 frames this one is stored as type 0 until the renewal below.
             SetBuffTimer(31, 600, 1, 2, 0, 0, 1);
             SetBuffTimer(31, 600, 1, 2, 0, 0, 1);   // renewed: type 1 with 2 left
             // Two countdowns take state 31 from 2 to 1 and stop there; types 1 to 3 drop from 10
             // to 8, while types 0, 4 and 5 stay at 10.
             CountDownBuffTimers();
             CountDownBuffTimers();
         },
         {{13, 600, 1, 10, 8, 0, 0, 0, 1},
          {14, 600, 1, 10, 8, 0, 0, 0, 2},
          {16, 600, 1, 10, 8, 0, 0, 0, 3},
          {20, 600, 1, 10, 10, 0, 0, 0, 0},
          {26, 600, 1, 10, 10, 0, 0, 0, 4},
          {30, 600, 1, 10, 10, 0, 0, 0, 5},
          {31, 600, 1, 2, 1, 0, 0, 0, 1}}},
        {"a duration beyond int32 is held at its maximum",
         [] { SetBuffTimer(238, 5, 1, 0xFFFFFFFFu, 0, 0, 1); },
         {{238, 5, 1, INT32_MAX, INT32_MAX, 0, 0, 128, 1}}},
        {"clearing empties the list",
         [] {
             SetBuffTimer(13, 0, 1, 100, 0, 0, 1);
             SetBuffTimer(14, 1, 1, 100, 0, 0, 1);
             ClearBuffTimers();
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty list, and BuffTimerCount must agree with the number of
        // records the copy returned.
        ClearBuffTimers();
        c.steps();
        EXPECT_EQ(Timers(), c.expected);
        EXPECT_EQ(BuffTimerCount(), static_cast<int32_t>(c.expected.size()));
    }
}

TEST_F(BuffTimerList, EveryTrackedStateHasItsOwnTimerAndNoOtherStateGetsOne) {
    std::vector<int32_t> tracked;
    // The sweep runs from -1 to 1000 and sets each state twice with different skills, so a tracked
    // state must end with exactly one timer and an untracked state with none.
    for (int32_t state = -1; state <= 1000; ++state) {
        SetBuffTimer(state, 1, 1, 100, 0, 0, 1);
        SetBuffTimer(state, 2, 1, 100, 0, 0, 1);   // renewal: still one timer
        if (IsTrackedBuffState(state)) tracked.push_back(state);
    }
    EXPECT_EQ(tracked, (std::vector<int32_t>{13,  14,  16,  20,  26,  30,  31,  32,  38,  51,  88,  94,
                                             95,  101, 117, 120, 122, 123, 124, 125, 126, 127, 144, 145,
                                             151, 157, 158, 159, 186, 187, 188, 197, 200, 205, 233, 238}));
    // With every one of the 36 tracked states set, the list must stand at kMaxBuffTimers.
    ASSERT_EQ(BuffTimerCount(), static_cast<int32_t>(kMaxBuffTimers));
    const std::vector<Row> rows = Timers();
    // States were created in ascending order, so each record must come back at the index its state
    // has in tracked.
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i][0], tracked[i]) << "creation order";
}

// Writers on every side while another thread copies the list for drawing:
// each copy holds whole records (the fields one writer set together), no
// state twice, and never more than the list holds.
TEST_F(BuffTimerList, ConcurrentWritersNeverTearARecordTheDrawingCopies) {
    constexpr int kRounds = 20000;
    // All writers share these eight tracked states, so their writes land on the same records.
    constexpr int32_t kStates[] = {13, 14, 16, 20, 26, 30, 31, 32};
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0}, copies{0};
    // The writers start once the reader has copied once: on a loaded machine the reader's
    // thread may otherwise first run after every writer has ended.
    auto afterFirstCopy = [&] {
        while (copies.load() == 0) std::this_thread::yield();
    };
    // Each call writes k into skill, level, A and B together, so a copy in which these differ
    // holds parts of two writes. Durations of 100 to 149 frames keep every new timer at 8 frames
    // or more, so it keeps its type of 1 to 3, and remaining never drops below 1.
    auto setter = [&](int32_t seed) {
        afterFirstCopy();
        for (int i = 0; i < kRounds; ++i) {
            const int32_t k = seed + i;
            SetBuffTimer(kStates[k % 8], k, k, static_cast<uint32_t>(100 + k % 50), k, k, 1 + k % 3);
        }
    };
    std::vector<std::thread> threads;
    // Seeds 0 and 7 give the two setters different k values for the same state at most steps, so
    // their writes race on the same records.
    threads.emplace_back(setter, 0);
    threads.emplace_back(setter, 7);
    threads.emplace_back([&] {
        afterFirstCopy();
        // The remover cycles through all eight states, hitting records the setters are writing.
        for (int i = 0; i < kRounds; ++i) RemoveBuffTimer(kStates[i % 8]);
    });
    threads.emplace_back([&] {
        afterFirstCopy();
        for (int i = 0; i < kRounds; ++i) CountDownBuffTimers();
    });
    threads.emplace_back([&] {
        afterFirstCopy();
        // Clearing 200 times empties the list while the other writers run.
        for (int i = 0; i < kRounds / 100; ++i) ClearBuffTimers();
    });
    std::thread reader([&] {
        // The reader keeps copying until stop is set, which happens only after every writer has
        // joined, so it overlaps all their work.
        while (!stop.load()) {
            BuffTimer copy[kMaxBuffTimers];
            const size_t count = CopyBuffTimers(copy);
            std::set<int32_t> states;
            // A count above the eight states ever set already marks the copy as bad, and the loop
            // also stops at kMaxBuffTimers so a wrong count cannot read past the array.
            bool whole = count <= std::size(kStates);
            for (size_t i = 0; i < count && i < kMaxBuffTimers; ++i) {
                const BuffTimer& t = copy[i];
                // insert(...).second is false for a state already seen in the same copy, catching
                // duplicates; remaining must also lie between 1 and total.
                whole = whole && states.insert(t.stateId).second && t.skillLevel == t.skillId &&
                        t.valueA == t.skillId && t.valueB == t.skillId && t.remaining <= t.total && t.remaining >= 1;
            }
            if (!whole) ++torn;
            ++copies;
        }
    });
    for (std::thread& t : threads) t.join();
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(copies.load(), 0);
    // Only the eight states are ever set, so whatever is left holds at most eight timers.
    EXPECT_LE(BuffTimerCount(), static_cast<int32_t>(std::size(kStates)));
}

// ---- the row of icons -----------------------------------------------------------------------

constexpr const char* kIcons = "DATA\\GLOBAL\\ui\\SPELLS\\skillicons_mini";
// Screen height; the expected positions below are offsets from it, so icons sit at y 548 and
// shading starts at 524.
constexpr int32_t kHeight = 600;

class BuffTimerIcons : public testing::WorldTest {
protected:
    // Each test starts with the all-icons seconds setting off, no icon hovered and the icon image
    // unloaded, so loadedImages counts only this test's loads; TearDown restores the setting.
    void SetUp() override {
        WorldTest::SetUp();
        ClearBuffTimers();
        DropPanelImages();
        gHoveredBuffIcon = -1;
        savedSetting_ = gSettings.mod.buff_timers.value;
        gSettings.mod.buff_timers.value = 0;
        client().SetScreen(800, kHeight);
    }
    void TearDown() override {
        gSettings.mod.buff_timers.value = savedSetting_;
        gHoveredBuffIcon = -1;
        ClearBuffTimers();
        DropPanelImages();
        WorldTest::TearDown();
    }
    SimClient& client() { return world().client(); }
    // Empties the draw log before drawing, so the result holds the calls of this one frame only.
    std::vector<DrawCall> Frame() {
        client().ClearDraws();
        DrawBuffTimerIcons();
        return client().draws();
    }
    // Rectangles as {x, y, x2, y2, colour, mode}.
    std::vector<std::array<int32_t, 6>> Rectangles(const std::vector<DrawCall>& draws) {
        std::vector<std::array<int32_t, 6>> out;
        for (const DrawCall& d : draws)
            if (d.kind == DrawCall::Rectangle) out.push_back({d.x, d.y, d.x2, d.y2, d.colour, d.mode});
        return out;
    }
    uint32_t savedSetting_ = 0;
};

TEST_F(BuffTimerIcons, EachTimerDrawsItsIconAndShadingInARowFrom116) {
    SetBuffTimer(14, 36, 1, 100, 0, 0, 1);
    SetBuffTimer(51, 37, 1, 7, 0, 0, 1);   // type 0: the icon alone
    SetBuffTimer(94, 0, 1, 100, 0, 0, 4);
    const std::vector<DrawCall> draws = Frame();
    const int32_t shade = SimClient::PaletteIndex(1, 1, 1);
    ASSERT_EQ(draws.size(), 5u);
    // Icons step 24 pixels from x 116. Draw indices 0, 2 and 3 hold the icons, because the first
    // and third are each followed by their shading rectangle while the type 0 timer draws its icon
    // alone.
    const std::array<int32_t, 3> icons[] = {{116, 204, 0}, {140, 206, 2}, {164, 124, 3}};   // x, frame, draw
    for (const auto& [x, frame, at] : icons) {
        SCOPED_TRACE(x);
        const DrawCall& d = draws[static_cast<size_t>(at)];
        EXPECT_EQ(d.kind, DrawCall::Image);
        EXPECT_EQ(client().ImageName(d.image), kIcons);
        EXPECT_EQ(d.frame, frame);
        EXPECT_EQ(d.x, x);
        EXPECT_EQ(d.y, kHeight - 52);
        EXPECT_EQ(d.mode, 5);
    }
    // At full time the shading is the one-pixel line from 524 to 525 spanning the icon's 24
    // pixels, in colour PaletteIndex(1,1,1) and mode 2.
    EXPECT_EQ(Rectangles(draws),
              (std::vector<std::array<int32_t, 6>>{{116, 524, 140, 525, shade, 2}, {164, 524, 188, 525, shade, 2}}));
    // All three icons come from one image, loaded once.
    EXPECT_EQ(client().loadedImages(), std::vector<std::string>{kIcons});
}

TEST_F(BuffTimerIcons, ShadingGrowsAsTheTimerRunsOutWithinTheIcon) {
    struct Case {
        const char* name;
        std::function<void()> steps;
        int32_t height;
    };
    // The expected heights fit 24 × (total − remaining) / total, truncated: 24 × 50 / 100 = 12;
    // 200 countdowns stop at 1 left, so 24 × 99 / 100 = 23; 500 lowered to 300 gives 24 × 200 /
    // 500 = 9.
    const Case cases[] = {
        {"full", [] { SetBuffTimer(14, 1, 1, 100, 0, 0, 1); }, 0},
        {"counted down by 50 of 100",
         [] {
             SetBuffTimer(14, 1, 1, 100, 0, 0, 1);
             for (int i = 0; i < 50; ++i) CountDownBuffTimers();
         },
         12},
        {"one frame left of 100",
         [] {
             SetBuffTimer(14, 1, 1, 100, 0, 0, 1);
             for (int i = 0; i < 200; ++i) CountDownBuffTimers();
         },
         23},
        {"a value lowered from 500 to 300",
         [] {
             SetBuffTimer(94, 1, 1, 500, 0, 0, 4);
             SetBuffTimer(94, 1, 1, 300, 0, 0, 4);
         },
         9},
        {"a value lowered from the largest total to 1 (64-bit product)",
         [] {
             // The total is held at INT32_MAX and remaining is lowered to 1, so 24 × (INT32_MAX −
             // 1) exceeds int32 yet truncates to 23 after the division.
             SetBuffTimer(94, 1, 1, 0xFFFFFFFFu, 0, 0, 4);
             SetBuffTimer(94, 1, 1, 1, 0, 0, 4);
         },
         23},
        {"nothing left of the total: the whole icon",
         [] {
             SetBuffTimer(94, 1, 1, 100, 0, 0, 1);
             // The type 4 renewal with 0 lowers remaining to 0 under the kept total of 100, so the
             // shading covers all 24 pixels.
             SetBuffTimer(94, 1, 1, 0, 0, 0, 4);
         },
         24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearBuffTimers();
        c.steps();
        const auto rects = Rectangles(Frame());
        ASSERT_EQ(rects.size(), 1u);
        // The shading always starts at y 524 and grows downward to 525 plus the height.
        EXPECT_EQ(rects[0][1], kHeight - 76);
        EXPECT_EQ(rects[0][3], kHeight - 75 + c.height);
    }
}

TEST_F(BuffTimerIcons, SecondsShowOnTheHoveredIconOrAllWithTheSettingOn) {
    // 250 frames show as 10 and 24 frames as 0, which fits 25 frames per second with truncation.
    SetBuffTimer(14, 1, 1, 250, 0, 0, 1);     // 10 s
    SetBuffTimer(51, 1, 1, 7, 0, 0, 1);       // type 0: never a number
    SetBuffTimer(94, 1, 1, 12345, 0, 0, 4);   // the value itself, 25 pixels wide
    SetBuffTimer(30, 1, 1, 24, 0, 0, 2);      // 0 s
    struct Case {
        const char* name;
        uint32_t setting;
        int32_t hovered;
        std::vector<std::string> texts;   // "text@x"
    };
    // hovered is a list index, not a state: 0 is state 14 and 2 is state 94. Texts sit at 123 over
    // the icon at 116, 164 over the third icon at 164, and 197 over the fourth at 188.
    const Case cases[] = {
        {"neither", 0, -1, {}},
        {"hovered first", 0, 0, {"10@123"}},
        {"hovered type 0", 0, 1, {}},
        {"hovered value", 0, 2, {"12345@164"}},
        {"setting on", 1, -1, {"10@123", "12345@164", "0@197"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gSettings.mod.buff_timers.value = c.setting;
        gHoveredBuffIcon = c.hovered;
        std::vector<std::string> texts;
        for (const DrawCall& d : Frame()) {
            if (d.kind != DrawCall::Text) continue;
            texts.push_back(std::string(d.text()) + "@" + std::to_string(d.x));
            // Numbers are drawn in font 0 at the icons' y, and the client's font is left at 1 once
            // drawing is done.
            EXPECT_EQ(d.y, kHeight - 52);
            EXPECT_EQ(d.colour, 4);
            EXPECT_EQ(d.font, 0);
        }
        EXPECT_EQ(texts, c.texts);
        if (!c.texts.empty()) {
            EXPECT_EQ(client().font(), 1) << "font 1 afterwards";
        }
    }
}

TEST_F(BuffTimerIcons, BarsShowTheCountForTypes2And3) {
    struct Case {
        const char* name;
        int32_t type, a, b;
        std::vector<std::array<int32_t, 2>> bars;   // x from, x to
    };
    // Type 2 draws one segment per count, splitting 24 pixels by the maximum, so 3 of 4 gives
    // three segments, and a count above the maximum draws the maximum's four. Type 3 draws one bar
    // of 24 × count / maximum, 18 pixels for 3 of 4 and capped at 24.
    const Case cases[] = {
        {"type 2, 3 of 4", 2, 3, 4, {{116, 121}, {122, 128}, {129, 134}}},
        {"type 2, 1 of 1", 2, 1, 1, {{116, 139}}},
        {"type 2, more than the maximum", 2, 9, 4, {{116, 121}, {122, 128}, {129, 134}, {136, 140}}},
        {"type 2, a maximum above 24", 2, 3, 30, {}},
        {"type 2, no count", 2, 0, 4, {}},
        {"type 2, no maximum", 2, 3, 0, {}},
        {"type 2, a negative count", 2, -3, 4, {}},
        {"type 3, 3 of 4", 3, 3, 4, {{116, 134}}},
        {"type 3, more than the maximum", 3, 70000, 4, {{116, 140}}},
        {"type 1", 1, 3, 4, {}},
        {"type 4", 4, 3, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearBuffTimers();
        SetBuffTimer(122, 1, 1, 100, c.a, c.b, c.type);
        std::vector<std::array<int32_t, 2>> bars;
        for (const auto& r : Rectangles(Frame())) {
            // Bars are drawn in colour 255, so the shading rectangle in another colour is skipped.
            // Bars run from y 520 to 523 in mode 5.
            if (r[4] != 255) continue;   // the shading
            EXPECT_EQ(r[1], kHeight - 80);
            EXPECT_EQ(r[3], kHeight - 77);
            EXPECT_EQ(r[5], 5);
            bars.push_back({r[0], r[2]});
        }
        EXPECT_EQ(bars, c.bars);
    }
}

TEST_F(BuffTimerIcons, NothingIsDrawnWhileTheScreenIsShiftedOrPanel33IsOpenOrTheListIsEmpty) {
    EXPECT_TRUE(Frame().empty()) << "empty list";
    EXPECT_TRUE(client().loadedImages().empty()) << "no image asked for an empty row";
    SetBuffTimer(14, 1, 1, 100, 0, 0, 1);
    struct Case {
        int32_t side;
        bool panel33;
        bool drawn;
    };
    // Screen-shift sides 2 and 3 and an open panel 33 hide the row; sides 0, 1 and 4 draw it.
    for (const Case& c : {Case{0, false, true}, Case{1, false, true}, Case{2, false, false}, Case{3, false, false},
                          Case{4, false, true}, Case{0, true, false}}) {
        SCOPED_TRACE(std::to_string(c.side) + (c.panel33 ? " with UI 33" : ""));
        MRVN_HOST_VARIABLE(D2CLIENT_ScreenShiftSide) = c.side;
        client().SetPanel(33, c.panel33);
        EXPECT_EQ(!Frame().empty(), c.drawn);
    }
}

TEST_F(BuffTimerIcons, AFailedImageLoadSkipsTheFrameAndIsTriedAgain) {
    SetBuffTimer(14, 1, 1, 100, 0, 0, 1);
    client().SetImageMissing(kIcons, true);
    // While the image is missing, each frame draws nothing and asks for the image again, so two
    // frames make two loads.
    EXPECT_TRUE(Frame().empty());
    EXPECT_TRUE(Frame().empty());
    EXPECT_EQ(client().loadedImages().size(), 2u);
    client().SetImageMissing(kIcons, false);
    EXPECT_FALSE(Frame().empty());
    EXPECT_FALSE(Frame().empty());
    EXPECT_EQ(client().loadedImages().size(), 3u) << "kept once loaded";
    DropPanelImages();   // leaving a game
    EXPECT_FALSE(Frame().empty());
    // DropPanelImages forgets the image, so the next frame loads it a fourth time.
    EXPECT_EQ(client().loadedImages().size(), 4u);
    EXPECT_EQ(client().ImageName(client().draws()[0].image), kIcons);
}

TEST_F(BuffTimerIcons, AFrameAllocatesNothing) {
    gSettings.mod.buff_timers.value = 1;
    // Types 2, 3 and 4 with the setting on make the frame draw icons, shading, bars and numbers,
    // so every drawing path falls under the allocation count.
    for (int32_t state : {122, 123, 14, 94}) SetBuffTimer(state, 1, 1, 100, 2, 4, 2);
    SetBuffTimer(123, 1, 1, 100, 2, 4, 3);
    SetBuffTimer(94, 1, 1, 100, 2, 4, 4);
    // The first frame loads the image, which may allocate, and stays outside the measured scope.
    Frame();   // loads the image
    client().ClearDraws();
    testing::AllocationScope scope;
    DrawBuffTimerIcons();
    CountDownBuffTimers();
    EXPECT_EQ(scope.count(), 0u);
    EXPECT_GT(client().draws().size(), 8u);
}

// ---- through the client's message handlers ---------------------------------------------------

class BuffTimerMessages : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        ClearBuffTimers();
        player_ = world().client().AddPlayer("Alice");
        // Counts each call of the host function that the value-message handler passes messages on
        // to.
        MRVN_STAND_IN(world(), D2CLIENT_OffADD30, [this](const uint8_t*) { ++hostEnds_; });
    }
    void TearDown() override {
        ClearBuffTimers();
        WorldTest::TearDown();
    }
    // Sends a timer message as raw bytes, with level 3, A 2, B 5 and type 2 fixed and only state,
    // skill and duration varying.
    static void Timer(uint16_t state, uint16_t skill, uint32_t duration) {
        BuffTimerMsg msg{};
        msg.id = kBuffTimerMsgId;
        msg.stateId = state, msg.skillId = skill, msg.skillLevel = 3, msg.valueA = 2, msg.valueB = 5;
        msg.timerType = 2, msg.duration = duration;
        HandleBuffTimerMsg(msg.bytes);
    }
    // Sends an end-of-state message for one unit type, unit id and state.
    static void End(uint8_t type, uint32_t id, uint8_t state) {
        BuffValueMsg msg{};
        msg.id = kBuffValueMsgId;
        msg.unitType = type, msg.unitId = id, msg.stateId = state;
        HandleBuffValueMsg(msg.bytes);
    }
    Unit* player_ = nullptr;
    int hostEnds_ = 0;
};

TEST_F(BuffTimerMessages, ATimerMessageAddsItsTimerAndTheLocalPlayersEndRemovesIt) {
    // A duration of 0x80000000 is beyond int32, so it is held at INT32_MAX for both total and
    // remaining.
    Timer(14, 36, 0x80000000u);
    Timer(51, 37, 200);
    EXPECT_EQ(Timers(),
              (std::vector<Row>{{14, 36, 3, INT32_MAX, INT32_MAX, 2, 5, 204, 2}, {51, 37, 3, 200, 200, 2, 5, 206, 2}}));
    const auto id = static_cast<uint32_t>(player_->unitId);
    End(static_cast<uint8_t>(player_->type), id + 1, 14);   // another unit
    End(kUnitMonster, id, 14);                              // another type
    // Neither end matched the local player's type and id, so both timers remain.
    EXPECT_EQ(BuffTimerCount(), 2);
    End(static_cast<uint8_t>(player_->type), id, 14);
    EXPECT_EQ(Timers(), (std::vector<Row>{{51, 37, 3, 200, 200, 2, 5, 206, 2}}));
    EXPECT_EQ(hostEnds_, 3) << "every end still reaches the host";
}

}   // namespace
}   // namespace mrvn
