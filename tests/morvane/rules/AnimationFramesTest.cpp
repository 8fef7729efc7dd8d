// Animation frames on the simulated world: the events laid out by the four
// schedulers, the per-step advance, the removal of pending events, the
// command-type rule by mode and the class-991 pair.
#include "morvane/binding/HostEdges.h"
#include "morvane/rules/AnimationFrames.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <random>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/core/ids/TimedEventKinds.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;

// The game frame every layout measures from; a clock of kNow × 256 = 256000 marks an animation
// laid out on this frame.
constexpr uint32_t kNow = 1000;

// A timed event as handed to the host: kind, game frame, values 1 and 2.
struct Event {
    // Action events carry kind 0 and end events kind 1, as the helpers below build them.
    int32_t kind;
    uint32_t frame;
    int32_t value1, value2;
    bool operator==(const Event&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Event& e) {
    return out << "{kind " << e.kind << ", frame " << e.frame << ", " << e.value1 << ", " << e.value2 << "}";
}
// value1 holds the frame's code and value2 the running count of counted codes; end events carry no
// values.
Event Action(uint32_t frame, int32_t code, int32_t value2 = 0) { return {0, frame, code, value2}; }
Event End(uint32_t frame) { return {1, frame, 0, 0}; }

class AnimationFramesTest : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // Fixing the game frame at kNow gives every expected event frame and clock a known value.
        world().game()->frame = kNow;
        // The first frame a layout or loop starts from comes from this lambda, so each case picks
        // it through firstFrame_.
        MRVN_STAND_IN(world(), D2COMMON_Ord10031, [this](Unit*) { return firstFrame_; });
        // Every position asked about is recorded; only whole-frame positions (multiples of 256)
        // get the code stored for frame position / 256, so a read at 512 answers frame 2's code
        // and a read at 600 answers 0.
        MRVN_STAND_IN(world(), D2COMMON_Ord10153, [this](void*, int32_t position, int32_t* code) {
            sequenceReads_.push_back(position);
            const auto found = sequenceCodes_.find(position / 256);
            *code = position % 256 == 0 && found != sequenceCodes_.end() ? found->second : 0;
            return 0;
        });
    }

    // A monster playing a plain animation whose frames carry `codes`. Every
    // byte behind the 144 frames holds code 1, so a read past them shows.
    Unit* Animated(uint16_t rate, int32_t length, const std::map<int, uint8_t>& codes, Unit* unit = nullptr) {
        // Passing an existing unit, such as a player, applies the same setup to it.
        if (unit == nullptr) unit = world().AddMonster(7);
        // The codes start 0x10 bytes into the block, one byte per frame, and the 64 extra bytes
        // sit right after the last frame.
        auto* bytes = world().Allocate<uint8_t>(0x10 + kAnimationFrames + 64);
        // Filling the tail with code 1 makes any read past frame kAnimationFrames - 1 show up as
        // an extra action event.
        for (int i = 0; i < 64; ++i) bytes[0x10 + kAnimationFrames + i] = 1;
        for (auto [frame, code] : codes) bytes[0x10 + frame] = code;
        unit->animationData = reinterpret_cast<AnimationData*>(bytes);
        // The rate is the position moved per step, in 1/256 of a frame; the tests keep it within
        // int16_t.
        unit->animationRate = static_cast<int16_t>(rate);
        unit->animationLength = length;
        return unit;
    }
    // A monster playing a sequence; the host answers `codes` per frame.
    Unit* Sequenced(int32_t rate, int32_t length, const std::map<int, int32_t>& codes) {
        // The animation bytes still exist but their rate and length are 0, so any frames laid out
        // come from the sequence's own rate and length.
        Unit* unit = Animated(0, 0, {});
        unit->sequence = world().Allocate(16);
        unit->sequenceRate = rate;
        unit->sequenceLength = length;
        // sequenceCodes_ belongs to the fixture, so only the most recent sequenced unit's codes
        // answer the host reads.
        sequenceCodes_ = codes;
        return unit;
    }
    // The calls keep the order they were made in, which the expected vectors rely on.
    std::vector<Event> Events(Unit* unit) const {
        std::vector<Event> events;
        for (const testing::TimedEventCall& c : world_->timedEventCalls()) {
            // Each recorded call, whatever its unit, must target the fixture's game and pass no
            // callback.
            EXPECT_EQ(c.game, world_->game());
            EXPECT_EQ(c.callback, nullptr);
            if (c.unit == unit) events.push_back({c.kind, c.frame, c.parameter1, c.parameter2});
        }
        return events;
    }

    int32_t firstFrame_ = 0;
    // Keyed by frame number; frames missing from the map answer 0.
    std::map<int, int32_t> sequenceCodes_;
    // Raw positions, not frames, so tests can check their order and that none is negative.
    std::vector<int32_t> sequenceReads_;
};

// ---- the clock ---------------------------------------------------------------------------

TEST_F(AnimationFramesTest, APlayersClockLivesInPlayerDataOnceSet) {
    Unit* player = world().AddPlayer("P");
    Unit* wolf = world().AddMonster(7);
    // With player data present and its clock still 0, the getter falls back to the unit's own
    // field.
    player->animationClock = 40;
    EXPECT_EQ(GetUnitAnimationClock(player), 40u) << "player data's 0 reads as unset";
    // The setter writes only player data; a value above 0x7FFFFFFF keeps its bits through the
    // int32_t field and reads back unsigned.
    SetUnitAnimationClock(player, 0x90000000u);
    EXPECT_EQ(PlayerDataOf(player)->animationClock, static_cast<int32_t>(0x90000000u));
    EXPECT_EQ(player->animationClock, 40);
    EXPECT_EQ(GetUnitAnimationClock(player), 0x90000000u);

    // A monster has no player data, so its clock is the unit field.
    SetUnitAnimationClock(wolf, 77);
    EXPECT_EQ(wolf->animationClock, 77);
    EXPECT_EQ(GetUnitAnimationClock(wolf), 77u);

    player->typeData = nullptr;   // a player without player data keeps the unit's clock
    SetUnitAnimationClock(player, 55);
    EXPECT_EQ(player->animationClock, 55);
    EXPECT_EQ(GetUnitAnimationClock(player), 55u);
}

// ---- laying out the events ------------------------------------------------------------------

TEST_F(AnimationFramesTest, UpdateLaysOutTheWholeAnimationAndSetsTheClock) {
    // Rate 256 is one frame per step, so frame f's code lands on kNow + f, e.g. frame 5's code 2
    // on 1005; code 3 never raises the count, which is why frame 5 carries value2 1; the last step
    // reaches frame 7 on 1007, so the end goes on 1008.
    const std::map<int, uint8_t> codes = {{2, 1}, {3, 3}, {5, 2}};
    const std::vector<Event> expected = {Action(1002, 1, 0), Action(1003, 3, 0), Action(1005, 2, 1), End(1008)};
    Unit* wolf = Animated(256, 2048, codes);
    Unit* player = Animated(256, 2048, codes, world().AddPlayer("P"));
    player->animationClock = 5;
    // One action event is already pending before the layout.
    TimedEvent* earlier = world().AddTimedEvent(wolf, kTimedEventActionFrame, 4);

    UpdateUnitAnimationFrames(wolf, world().game());
    UpdateUnitAnimationFrames(player, world().game());
    EXPECT_EQ(Events(wolf), expected);
    EXPECT_EQ(Events(player), expected);
    // The update sets the clock to kNow × 256 for both units.
    EXPECT_EQ(wolf->animationClock, static_cast<int32_t>(kNow * 256));
    EXPECT_EQ(PlayerDataOf(player)->animationClock, static_cast<int32_t>(kNow * 256));
    EXPECT_EQ(player->animationClock, 5) << "a player's clock is in player data";
    EXPECT_EQ(world().CountTimedEvents(wolf, kTimedEventActionFrame), 4) << "nothing is cleared";
    // The four new events, three action and one end, sit ahead of the earlier one in the unit's
    // list.
    EXPECT_EQ(wolf->timedEvents->next->next->next->next, earlier);
}

TEST_F(AnimationFramesTest, UpdateCasesOnCapturedEvents) {
    struct Case {
        const char* what;
        uint16_t rate;
        int32_t length;
        int32_t first;
        std::map<int, uint8_t> codes;
        std::vector<Event> events;
        bool clockSet;
    };
    // Trace of "from the first frame": rate 512 from frame 3 first reaches 1280 (frame 5) on 1001
    // and scans frames 3 to 5, laying codes 2 and 1 there; the next step, 1792 (frame 7), on 1002
    // lays code 4 with count 2; 2304 passes 2048, so the end goes one frame later, on 1003. Frame
    // 2's code 1 lies before the first frame and is never read.
    const Case cases[] = {
        {"rate 0: one end event next frame", 0, 2048, 0, {{2, 1}}, {End(1001)}, false},
        {"one step longer than the animation", 3000, 2048, 0, {{0, 1}, {1, 1}}, {End(1002)}, true},
        {"a step of exactly the length", 2048, 2048, 0, {{0, 1}}, {End(1002)}, true},
        {"one step inside: end two frames on", 1024, 2048, 0, {{1, 4}, {5, 4}}, {Action(1001, 4, 0), End(1002)}, true},
        {"codes 1, 2 and 4 count, 3 and others do not",
         256,
         1536,
         0,
         {{1, 4}, {2, 0}, {3, 5}, {4, 3}, {5, 1}},
         {Action(1001, 4, 0), Action(1004, 3, 0), Action(1005, 1, 1), End(1006)},
         true},
        {"from the first frame, which is scanned",
         512,
         2048,
         3,
         {{2, 1}, {3, 2}, {4, 1}, {7, 4}},
         {Action(1001, 2, 0), Action(1001, 1, 1), Action(1002, 4, 2), End(1003)},
         true},
        {"half-frame steps scan each frame once",
         128,
         1024,
         0,
         {{0, 2}, {1, 1}},
         {Action(1001, 2, 0), Action(1002, 1, 1), End(1008)},
         true},
        {"frames 144 and up carry nothing",
         256,
         200 * 256,
         140,
         {{141, 1}, {143, 2}},
         {Action(1001, 1, 0), Action(1003, 2, 1), End(1060)},
         true},
    };
    // Trace of "frames 144 and up": from frame 140 the steps reach frames 141 to 199, 59 in all,
    // so the end lands on 1060, while frames 144 and beyond, whose tail bytes would read as code
    // 1, yield nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the recorded calls lets each case read only its own layout.
        world().ClearCalls();
        firstFrame_ = c.first;
        Unit* wolf = Animated(c.rate, c.length, c.codes);
        // A clock of 9 shows whether the layout set it; only the rate-0 case leaves it, even cases
        // with no step set it.
        wolf->animationClock = 9;
        UpdateUnitAnimationFrames(wolf, world().game());
        EXPECT_EQ(Events(wolf), c.events);
        EXPECT_EQ(wolf->animationClock, c.clockSet ? static_cast<int32_t>(kNow * 256) : 9);
    }
}

TEST_F(AnimationFramesTest, UpdateOfASequenceAsksTheHostForEachFrameBelow144) {
    // The same codes and pair as the plain update test, now answered by the host per frame; the
    // events must match exactly.
    Unit* unit = Sequenced(256, 2048, {{2, 1}, {3, 3}, {5, 2}});
    UpdateUnitAnimationFrames(unit, world().game());
    EXPECT_EQ(Events(unit),
              (std::vector<Event>{Action(1002, 1, 0), Action(1003, 3, 0), Action(1005, 2, 1), End(1008)}));
    // One read per frame 0 to 7, each at frame × 256, none in between.
    EXPECT_EQ(sequenceReads_, (std::vector<int32_t>{0, 256, 512, 768, 1024, 1280, 1536, 1792}));

    // The sequence's own pair, not the animation's; nothing read from 144 on.
    world().ClearCalls();
    sequenceReads_.clear();
    // One hundred frames per step: the first step reaches frame 100 on 1001; the second, at frame
    // 200, scans only up to frame 143, so frame 150's code 1 is never asked for; the third step
    // would equal the length, so the end falls on 1003.
    Unit* longer = Sequenced(256 * 100, 300 * 256, {{100, 4}, {150, 1}});
    // The animation pair differs from the sequence's, so any use of it would change the events.
    longer->animationRate = 256;
    longer->animationLength = 10;
    UpdateUnitAnimationFrames(longer, world().game());
    EXPECT_EQ(Events(longer), (std::vector<Event>{Action(1001, 4, 0), End(1003)}));
    ASSERT_FALSE(sequenceReads_.empty());
    // The last read is frame 143's position, 36608.
    EXPECT_EQ(sequenceReads_.back(), 143 * 256);
}

// The plain walk of the layout, one step at a time: rate r from s × 256 + r
// while below the length; d moves by one per step, before or after the step's
// scan; the scan covers the frames from i up to the step's position that were
// not scanned yet, up to `lastReadable`; negative frames carry nothing.
std::vector<Event> PlainLayout(int64_t start, int64_t firstScanned, bool before, bool count, int64_t rate,
                               int64_t length, int64_t lastReadable, const std::function<int32_t(int64_t)>& codeOf) {
    std::vector<Event> events;
    // d is the frame the next events are laid on; it moves by exactly one per step.
    uint32_t d = kNow;
    int32_t counted = 0;
    // next is the first frame not scanned yet, so a frame is scanned at most once even when steps
    // are shorter than a frame.
    int64_t next = firstScanned;
    // The first step already lies one rate past the start frame; when that is at or past the
    // length no step runs at all.
    for (int64_t position = start * 256 + rate; position < length; position += rate) {
        if (before) ++d;
        // position >> 8 is the frame the step reached; lastReadable caps the scan so frames past
        // it are never read.
        for (; next <= std::min(position >> 8, lastReadable); ++next) {
            const int32_t code = next < 0 ? 0 : codeOf(next);
            // Codes 0 and above 4 lay out nothing.
            if (code < 1 || code > 4) continue;
            // Only in a counted layout do codes 1, 2 and 4 take the running count and raise it;
            // code 3, and every code in an uncounted layout, carries 0.
            events.push_back(Action(d, code, count && code != 3 ? counted++ : 0));
        }
        if (!before) ++d;
    }
    // With no step, d is still kNow and the end goes two frames on; otherwise it goes one frame
    // past the last d.
    events.push_back(End(d == kNow ? kNow + 2 : d + 1));
    return events;
}

// The layout takes the steps that scan nothing in one go: on many random
// animations, plain and sequenced, of the three ways a layout starts, it lays
// out exactly what the plain walk does (and a shortcut that moved nothing
// would end the layout early with a log line, not hang the server).
TEST_F(AnimationFramesTest, TheLayoutsShortcutMatchesThePlainWalkOnRandomAnimations) {
    // A fixed seed keeps every round reproducible, so a failing round number can be rerun.
    std::mt19937 random(20261214);
    const auto pick = [&](int64_t low, int64_t high) {
        return std::uniform_int_distribution<int64_t>(low, high)(random);
    };
    for (int round = 0; round < 240; ++round) {
        // Every third round uses a sequence, the rest plain bytes.
        const bool sequenced = round % 3 == 2;
        // round % 4 of 0, 1, 2, 3 gives routines 0, 1, 0, 2, so updates take half the rounds and
        // the other two routines a quarter each.
        const int routine = round % 4 == 3 ? 2 : round % 2;   // 0 update, 1 start part-way, 2 scan again
        // About a quarter of the rates are 1 to 40, giving runs of many steps inside one frame
        // that scan nothing.
        const int64_t rate = pick(0, 3) == 0 ? pick(1, 40) : pick(41, 900);
        // About a quarter of the lengths fall within three steps, covering layouts with no step or
        // only a few.
        const int64_t length = pick(0, 3) == 0 ? pick(0, 3 * rate) : pick(0, 60000);
        std::map<int, uint8_t> bytes;
        std::map<int, int32_t> hostCodes;
        for (int frame = 0; frame < 240; ++frame) {
            // About one frame in five gets a code from 0 to 6, so codes outside 1 to 4 appear too.
            if (pick(0, 4) != 0) continue;
            const auto code = static_cast<uint8_t>(pick(0, 6));
            // Plain bytes exist only below kAnimationFrames, while the host map reaches frame 239
            // so uncapped sequence scans have codes to find.
            if (frame < kAnimationFrames) bytes[frame] = code;
            hostCodes[frame] = code;
        }
        Unit* unit = sequenced ? Sequenced(static_cast<int32_t>(rate), static_cast<int32_t>(length), hostCodes)
                               : Animated(static_cast<uint16_t>(rate), static_cast<int32_t>(length), bytes);
        const auto codeOf = [&](int64_t frame) -> int32_t {
            if (sequenced) return hostCodes.count(static_cast<int>(frame)) ? hostCodes[static_cast<int>(frame)] : 0;
            return bytes.count(static_cast<int>(frame)) ? bytes[static_cast<int>(frame)] : 0;
        };
        // Frame 143, the highest frame an update or a plain re-layout reads.
        const int64_t past144 = kAnimationFrames - 1;
        std::vector<Event> expected;
        world().ClearCalls();
        if (routine == 0) {
            firstFrame_ = static_cast<int32_t>(pick(0, 20));
            // An update starts and scans at the first frame, moves d before each scan and counts
            // codes, capped at frame 143 even for a sequence.
            expected = PlainLayout(firstFrame_, firstFrame_, true, true, rate, length, past144, codeOf);
            UpdateUnitAnimationFrames(unit, world().game());
        } else if (routine == 1) {
            const auto n = static_cast<int32_t>(pick(-3, 40));
            // A start from frame n scans from n - 1, moves d after the scan and counts nothing;
            // for a sequence the scan is not capped.
            expected = PlainLayout(n, n - 1, false, false, rate, length, sequenced ? INT64_MAX : past144, codeOf);
            SetUnitAnimationStart(world().game(), unit, n);
        } else {
            const auto back = static_cast<uint32_t>(pick(0, 30));
            unit->animationClock = static_cast<int32_t>((kNow - back) * 256);
            // A clock back frames behind the game gives m = back - 1; the rescan starts there,
            // scans from m - 1 and moves d first.
            const int64_t m = static_cast<int64_t>(back) - 1;
            expected = PlainLayout(m, m - 1, true, false, rate, length, sequenced ? INT64_MAX : past144, codeOf);
            ScanAnimationEvents(world().game(), unit);
        }
        // ASSERT stops at the first failing round, whose parameters the message names.
        ASSERT_EQ(Events(unit), expected) << "round " << round << ": routine " << routine << ", rate " << rate
                                          << ", length " << length << (sequenced ? ", sequenced" : "");
    }
}

// The three routines that lay an animation out again: pending action and end
// events go first (other kinds stay), then the clock, then the new events.
TEST_F(AnimationFramesTest, ReLayoutRoutinesClearThenLayOutFromTheirStart) {
    // Start calls SetUnitAnimationStart, Scan ScanAnimationEvents and Shorten
    // ShortenUnitAnimation.
    enum Routine { Start, Scan, Shorten };
    struct Case {
        const char* what;
        Routine routine;
        int32_t argument;   // n for Start, percent for Shorten
        uint32_t clock;
        std::vector<Event> events;
        uint32_t clockAfter;
    };
    const std::map<int, uint8_t> codes = {{0, 4}, {2, 1}, {3, 3}, {5, 2}};
    // With ten elapsed frames, Shorten at 50 % starts the layout at frame 5 with the clock at 995
    // × 256, so frame 5's code 2 lands on 1001 and frame 7's step brings the end to 1003; at 100 %
    // it starts at frame 0 with the clock at kNow × 256; at 0 % it starts at frame 10, past the
    // length, so only an end on 1002 follows and the clock stays 990 × 256.
    const Case cases[] = {
        {"start at frame 3: d after the scan",
         Start,
         3,
         0,
         {Action(1000, 1), Action(1000, 3), Action(1001, 2), End(1005)},
         (kNow - 3) * 256},
        {"start at frame 0 scans from frame -1",
         Start,
         0,
         0,
         {Action(1000, 4), Action(1001, 1), Action(1002, 3), Action(1004, 2), End(1008)},
         kNow * 256},
        {"rescan four frames in: d before the scan",
         Scan,
         0,
         995 * 256 + 100,
         {Action(1001, 3), Action(1001, 2), End(1004)},
         996 * 256},
        {"rescan right after an update: m = -1",
         Scan,
         0,
         kNow * 256,
         {Action(1001, 4), Action(1003, 1), Action(1004, 3), Action(1006, 2), End(1009)},
         (kNow + 1) * 256},
        {"shorten by half of ten elapsed frames", Shorten, 50, 990 * 256, {Action(1001, 2), End(1003)}, 995 * 256},
        {"shorten by 150 % counts as 100 %",
         Shorten,
         150,
         990 * 256,
         {Action(1001, 4), Action(1002, 1), Action(1003, 3), Action(1005, 2), End(1008)},
         kNow * 256},
        {"shorten by -20 % counts as 0 %", Shorten, -20, 990 * 256, {End(1002)}, 990 * 256},
        {"a clock ahead of the game counts no elapsed frame",
         Shorten,
         0,
         1010 * 256,
         {Action(1001, 4), Action(1002, 1), Action(1003, 3), Action(1005, 2), End(1008)},
         kNow * 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world().ClearCalls();
        Unit* wolf = Animated(256, 2048, codes);
        // Trace of "rescan four frames in": 995 × 256 + 100 is five frames back, so m = 4; the
        // first step reaches frame 5 on 1001 and scans frames 3 to 5, laying codes 3 and 2; frames
        // 6 and 7 bring d to 1003, the end goes on 1004, and the clock becomes (kNow - 4) × 256
        // with the sub-frame part dropped.
        wolf->animationClock = static_cast<int32_t>(c.clock);
        // Three action events, two end events and one kind-2 event, interleaved.
        for (int16_t kind : {1, 0, 2, 0, 1, 0}) world().AddTimedEvent(wolf, kind);
        switch (c.routine) {
            case Start: SetUnitAnimationStart(world().game(), wolf, c.argument); break;
            case Scan: ScanAnimationEvents(world().game(), wolf); break;
            case Shorten: ShortenUnitAnimation(wolf, world().game(), c.argument); break;
        }
        EXPECT_EQ(world().UnitLog(wolf).size(), 5u) << "every pending action and end event, in one pass";
        // The kind-2 event survives the clearing.
        EXPECT_EQ(world().CountTimedEvents(wolf, 2), 1);
        EXPECT_EQ(Events(wolf), c.events);
        EXPECT_EQ(static_cast<uint32_t>(wolf->animationClock), c.clockAfter);
    }
}

TEST_F(AnimationFramesTest, ReLayoutOfASequenceReadsNoNegativeFrameAndReadsPast144) {
    Unit* unit = Sequenced(256, 2048, {{0, 2}, {1, 1}});
    SetUnitAnimationStart(world().game(), unit, 0);
    ScanAnimationEvents(world().game(), unit);   // right after: m = -1
    for (int32_t position : sequenceReads_) EXPECT_GE(position, 0);
    // The first event comes from the start call: frame 0's code 2 is laid on 1000 because d moves
    // after the scan.
    EXPECT_EQ(Events(unit).front(), Action(1000, 2));

    world().ClearCalls();
    Unit* longer = Sequenced(256, 150 * 256, {{146, 3}});
    // The first step scans frames 144 to 146, so a sequence's re-layout reads past frame 143 and
    // frame 146's code 3 lands on 1000; frames 147 to 149 bring d to 1004 and the end to 1005.
    SetUnitAnimationStart(world().game(), longer, 145);
    EXPECT_EQ(Events(longer), (std::vector<Event>{Action(1000, 3), End(1005)}));
}

TEST_F(AnimationFramesTest, ReLayoutNeedsAUnitAndAGame) {
    Unit* wolf = Animated(256, 2048, {{1, 1}});
    world().AddTimedEvent(wolf, kTimedEventActionFrame);
    // Each of these calls lacks either the unit or the game, so none may record an event or remove
    // the pending one.
    SetUnitAnimationStart(nullptr, wolf, 1);
    ScanAnimationEvents(nullptr, wolf);
    ShortenUnitAnimation(wolf, nullptr, 10);
    UpdateUnitAnimationFrames(wolf, nullptr);
    SetUnitAnimationStart(world().game(), nullptr, 1);
    ShortenUnitAnimation(nullptr, world().game(), 10);
    EXPECT_TRUE(world().timedEventCalls().empty());
    EXPECT_EQ(world().CountTimedEvents(wolf, kTimedEventActionFrame), 1);
}

TEST_F(AnimationFramesTest, PendingEventsGoActionFirstThenEnd) {
    Unit* wolf = world().AddMonster(7);
    for (int16_t kind : {1, 0, 2, 0, 1, 0}) world().AddTimedEvent(wolf, kind);   // listed last to first
    // Every action event is removed before any end event, whatever their places in the list.
    RemovePendingAnimationEvents(world().game(), wolf);
    EXPECT_EQ(world().UnitLog(wolf),
              (std::vector<std::string>{"RemoveTimedEvent 0", "RemoveTimedEvent 0", "RemoveTimedEvent 0",
                                        "RemoveTimedEvent 1", "RemoveTimedEvent 1"}));
    EXPECT_EQ(world().CountTimedEvents(wolf, 2), 1);

    world().AddTimedEvent(wolf, 0);
    // Without a game or a unit nothing is removed.
    RemovePendingAnimationEvents(nullptr, wolf);
    RemovePendingAnimationEvents(world().game(), nullptr);
    EXPECT_EQ(world().CountTimedEvents(wolf, 0), 1);
}

// ---- the advance ---------------------------------------------------------------------------

TEST_F(AnimationFramesTest, AdvanceNotesTheFramesPassed) {
    struct Case {
        const char* what;
        uint16_t rate;
        int32_t length;
        int32_t first;
        uint32_t clock;
        std::map<int, uint8_t> codes;
        int16_t noted;
        uint32_t clockAfter;
    };
    // Trace of the wrap cases: rate 300 from 6 × 256 + 250 = 1786 reaches 2086, past the length
    // 2048, and goes back to the first frame's 512 plus the 38 overshoot, 550; frame 7's code is
    // passed first, then frame 2's, so a code there wins, while frame 3 lies beyond 550 >> 8 = 2.
    const Case cases[] = {
        {"a slow step notes its own frame", 100, 2048, 0, 5 * 256, {{5, 4}}, 4, 5 * 256 + 100},
        {"a full step starts at the next frame", 256, 2048, 0, 5 * 256, {{5, 4}}, 0, 6 * 256},
        {"... and notes it", 256, 2048, 0, 5 * 256, {{6, 1}}, 1, 6 * 256},
        {"the last code passed wins", 600, 4096, 0, 2 * 256, {{3, 2}, {4, 3}, {5, 0}}, 3, 2 * 256 + 600},
        {"a wrap notes the frames before it", 300, 2048, 2, 6 * 256 + 250, {{7, 3}}, 3, 550},
        {"... and those after it", 300, 2048, 2, 6 * 256 + 250, {{7, 3}, {1, 2}}, 2, 550},
        {"... up to the new position only", 300, 2048, 2, 6 * 256 + 250, {{7, 3}, {3, 2}}, 3, 550},
        {"a length at the first frame wraps once", 100, 512, 2, 600, {{1, 1}}, 1, 512},
        {"a length of 0 wraps once", 100, 0, 0, 100, {{0, 4}}, 4, 0},
        {"frames from 144 on are not read", 256, 200 * 256, 0, 150 * 256, {}, 0, 151 * 256},
        {"codes above 4 are not noted", 256, 2048, 0, 0, {{1, 5}}, 0, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        firstFrame_ = c.first;
        Unit* wolf = Animated(c.rate, c.length, c.codes);
        wolf->animationClock = static_cast<int32_t>(c.clock);
        // A starting value of 9 shows that the advance overwrites the noted code even when it
        // passes no code.
        wolf->frameActionCode = 9;
        // A plain animation's advance answers 0 in every case here.
        EXPECT_EQ(MrvnEdge_AdvanceUnitAnimationFrame(wolf), 0u);
        EXPECT_EQ(wolf->frameActionCode, c.noted);
        EXPECT_EQ(static_cast<uint32_t>(wolf->animationClock), c.clockAfter);
    }
}

TEST_F(AnimationFramesTest, AdvanceFromAClockFarBeyondTheLengthEndsInsideTheLoop) {
    // After an update the clock is the game frame × 256: many loops at once.
    for (int32_t first : {0, 2}) {
        SCOPED_TRACE(::testing::Message() << "first frame " << first);
        firstFrame_ = first;
        Unit* player = Animated(256, 2048, {{7, 2}}, world().AddPlayer("P"));
        // The clock lies far past the loop, and one advance must bring it back inside.
        const uint32_t clock = 5'000'000u * 256u + 7;
        SetUnitAnimationClock(player, clock);
        MrvnEdge_AdvanceUnitAnimationFrame(player);
        const uint32_t loopStart = static_cast<uint32_t>(first) * 256, span = 2048 - loopStart;
        // The expected clock steps by 256 and is reduced modulo the loop span into the range from
        // first frame × 256 up to 2048.
        EXPECT_EQ(GetUnitAnimationClock(player), loopStart + (clock + 256 - loopStart) % span);
        EXPECT_EQ(player->frameActionCode, 2) << "frame 7 was passed";
        EXPECT_EQ(player->animationClock, 0) << "a player's clock is in player data";
    }
}

TEST_F(AnimationFramesTest, AdvanceOfASequenceMovesItsPositionAndAsksTheHost) {
    uint32_t answer = 0;
    // This lambda's answer is what a sequence's advance returns; it receives the unit and the
    // position before the step.
    auto& host = MRVN_STAND_IN_BRIDGED(world(), D2COMMON_Off2F100, [&answer](Unit*, int32_t) { return answer; });
    struct Case {
        int32_t position;
        uint32_t answer;
        int32_t positionAfter;
        bool flag;
    };
    // With rate 300 and length 1200: 1000 + 300 = 1300 wraps to 100, 600 goes to 900, and 900
    // reaches 1200, the length itself, which wraps to 0.
    const Case cases[] = {{1000, 0, 100, false}, {600, 7, 900, true}, {900, 1, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "position " << c.position);
        Unit* unit = Sequenced(300, 1200, {});
        unit->sequencePosition = c.position;
        unit->animationLength = 5000;
        // Bit 0x4000 starts opposite to what the answer will leave, so the check sees a change
        // either way.
        unit->flags = c.flag ? 0x1 : 0x4001;
        unit->frameActionCode = 3;
        answer = c.answer;
        EXPECT_EQ(MrvnEdge_AdvanceUnitAnimationFrame(unit), c.answer);
        EXPECT_EQ(unit->sequencePosition, c.positionAfter);
        // animationLength drops by the sequence rate, 5000 - 300.
        EXPECT_EQ(unit->animationLength, 4700);
        // Bit 0x4000 ends set after a non-zero answer (7 or 1) and cleared after 0.
        EXPECT_EQ(unit->flags, c.flag ? 0x4001u : 0x1u);
        EXPECT_EQ(unit->frameActionCode, 0);
        EXPECT_EQ(host.last(), (std::vector<uint32_t>{ToWord(unit), static_cast<uint32_t>(c.position)}));
    }
    // A null unit answers 0.
    EXPECT_EQ(MrvnEdge_AdvanceUnitAnimationFrame(nullptr), 0u);
}

// ---- the class-991 pair ----------------------------------------------------------------------

TEST_F(AnimationFramesTest, AChargingClass991MonsterGetsItsOwnAnswers) {
    world().MakeSkillRecords(200);
    // This lambda answers the mode hook for units that are not charging, and its unit argument is
    // checked.
    auto& mode = MRVN_STAND_IN(world(), D2COMMON_Ord10426, [](Unit*) { return 77; });
    MRVN_STAND_IN_BRIDGED(world(), D2COMMON_Off2F100, [](Unit*, int32_t) { return 0x55; });
    struct Case {
        const char* what;
        int32_t type, classId, skill;
        uint32_t flags;
        int32_t position;
        bool charging;
    };
    // Only a monster of class 991 whose active skill 143 has flag 0x100 counts as charging;
    // another skill, class or unit type, no active skill, or the flag's absence each rule it out.
    const Case cases[] = {
        {"class 991, skill 143 with flag 0x100", kUnitMonster, 991, 143, 0x102, 2048, true},
        {"... at another position", kUnitMonster, 991, 143, 0x102, 2047, true},
        {"without flag 0x100", kUnitMonster, 991, 143, 0x2, 2048, false},
        {"another skill", kUnitMonster, 991, 142, 0x100, 2048, false},
        {"no active skill", kUnitMonster, 991, -1, 0, 2048, false},
        {"another class", kUnitMonster, 990, 143, 0x100, 2048, false},
        {"not a monster", kUnitObject, 991, 143, 0x100, 2048, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Unit* unit = c.type == kUnitMonster ? world().AddMonster(c.classId) : world().AddObject(c.classId);
        if (c.skill >= 0) {
            UnitSkill* skill = world().GiveSkill(unit, c.skill, 1);
            D2COMMON_SetSkillFlags(skill, c.flags);
            world().SetActiveSkill(unit, skill);
        }
        unit->sequence = world().Allocate(16);
        unit->sequenceLength = 4096;
        unit->sequenceRate = 256;
        unit->sequencePosition = c.position;

        // A charging unit gets 0 from the mode hook instead of the host's 77.
        EXPECT_EQ(MrvnEdge_ChargerSkillModeHook(unit), c.charging ? 0u : 77u);
        if (!c.charging) {
            EXPECT_EQ(mode.last(), (std::vector<uint32_t>{ToWord(unit)}));
        }
        // The frame hook answers by itself only when charging at position 2048, returning the
        // skill's flags without advancing; otherwise the advance runs, moving the position by the
        // rate 256, and the host's 0x55 comes back.
        const bool own = c.charging && c.position == 2048;
        EXPECT_EQ(MrvnEdge_ChargerFrameHook(unit), own ? c.flags : 0x55u);
        EXPECT_EQ(unit->sequencePosition, own ? c.position : c.position + 256) << "the advance ran or not";
    }
}

// ---- the command-type rule -----------------------------------------------------------------

TEST_F(AnimationFramesTest, CommandTypesByMode) {
    world().MakeSkillRecords(200);
    // endFrame is what the D2GAME_Off8E490 lambda returns and rule what the D2GAME_Off77E00 lambda
    // returns; both change per case.
    uint32_t endFrame = 0, rule = 0;
    Unit* last = nullptr;
    auto& end = MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off8E490, [&endFrame](Unit*, int32_t) { return endFrame; });
    auto& hostRule = MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off77E00, [&rule](Unit*, GameInstance*) { return rule; });
    struct Case {
        int32_t mode;
        uint32_t t;
        int32_t classId;
        uint32_t end;
        uint32_t rule;
        int skillByte;   // -1: no active skill
        uint32_t answer;
    };
    // Modes 0 and 17 refuse the type and the other plain modes allow it; modes 4 and 9 allow it
    // while the frame answered for the pending end event is at most kNow + 2; modes 7, 11 and 12
    // follow the host rule's answer; modes 13 and 15 depend on the player's class; mode 18 allows
    // up to kNow + 8, and at kNow + 9 only when the active skill's field16 byte is non-zero.
    const Case cases[] = {
        {0, 2, 1, 0, 0, -1, 0},         {17, 3, 1, 0, 0, -1, 0},        {1, 2, 1, 0, 0, -1, 1},
        {2, 2, 1, 0, 0, -1, 1},         {3, 4, 1, 0, 0, -1, 1},         {5, 9, 1, 0, 0, -1, 1},
        {6, 2, 1, 0, 0, -1, 1},         {14, 2, 1, 0, 0, -1, 1},        {16, 2, 1, 0, 0, -1, 1},
        {19, 2, 1, 0, 0, -1, 1},        {-1, 2, 1, 0, 0, -1, 1},        {4, 2, 1, kNow + 2, 0, -1, 1},
        {4, 2, 1, kNow + 3, 0, -1, 0},  {9, 3, 1, kNow + 2, 0, -1, 1},  {9, 3, 1, kNow + 3, 0, -1, 0},
        {7, 2, 1, 0, 0, -1, 0},         {7, 2, 1, 0, 1, -1, 1},         {8, 4, 1, 0, 0, -1, 1},
        {10, 9, 1, 0, 0, -1, 1},        {11, 3, 1, 0, 0, -1, 0},        {11, 3, 1, 0, 2, -1, 1},
        {12, 2, 1, 0, 0, -1, 0},        {12, 4, 1, 0, 1, -1, 1},        {13, 2, 0, 0, 0, -1, 0},
        {13, 2, 1, 0, 0, -1, 1},        {15, 2, 5, 0, 0, -1, 0},        {15, 2, 4, 0, 0, -1, 1},
        {18, 2, 1, kNow + 8, 0, -1, 1}, {18, 2, 1, kNow + 9, 0, -1, 0}, {18, 2, 1, kNow + 9, 0, 0, 0},
        {18, 2, 1, kNow + 9, 0, 1, 1},  {18, 2, 1, kNow + 8, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << ", type " << c.t << ", end " << c.end);
        // A new player per case keeps skills and mode from carrying over between cases.
        Unit* player = world().AddPlayer("P", c.classId);
        last = player;
        player->mode = c.mode;
        endFrame = c.end;
        rule = c.rule;
        if (c.skillByte >= 0) {
            UnitSkill* skill = world().GiveSkill(player, 40, 1);
            // field16 of skill record 40 is the byte the mode-18 cases vary.
            world().tables()->skills[40].field16 = static_cast<uint8_t>(c.skillByte);
            world().SetActiveSkill(player, skill);
        }
        EXPECT_EQ(::TargetTypeRuleHook(player, world().game(), c.t), c.answer);
        // Command types 0, 1, 5 and 17 are always allowed.
        for (uint32_t t : {0u, 1u, 5u, 17u}) EXPECT_EQ(TargetTypeRuleHook(player, world().game(), t), 1u);
    }
    // The end frame is looked up with kind 1, the end event's kind.
    EXPECT_EQ(end.last(), (std::vector<uint32_t>{ToWord(last), 1})) << "the pending end event's kind";
    // The host rule receives the game as its second argument.
    EXPECT_EQ(hostRule.last()[1], ToWord(world().game()));
}

TEST_F(AnimationFramesTest, ACursorItemAllowsOnlyTypes0And17) {
    for (int32_t mode : {0, 1, 4, 12}) {
        Unit* player = world().AddPlayer("P");
        player->mode = mode;
        world().SetCursorItem(player, world().AddItem("hp1 "));
        // A cursor item overrides every mode here: types 1 and 5 are refused too, leaving only 0
        // and 17.
        for (uint32_t t = 0; t < 20; ++t)
            EXPECT_EQ(TargetTypeRuleHook(player, world().game(), t), t == 0 || t == 17 ? 1u : 0u)
                << "mode " << mode << ", type " << t;
    }
}

TEST_F(AnimationFramesTest, OtherUnitsGoToTheHostsRule) {
    // A monster's request goes to this lambda with unit, game and type, and its answer is
    // returned.
    auto& host = MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off78340,
                                       [](Unit*, GameInstance*, uint32_t t) { return t == 3 ? 1u : 0u; });
    Unit* wolf = world().AddMonster(7);
    EXPECT_EQ(TargetTypeRuleHook(wolf, world().game(), 3), 1u);
    EXPECT_EQ(host.last(), (std::vector<uint32_t>{ToWord(wolf), ToWord(world().game()), 3}));
    EXPECT_EQ(TargetTypeRuleHook(wolf, world().game(), 0), 0u);
    // A missing unit or game answers 0 without reaching the host, so only two calls are recorded.
    EXPECT_EQ(TargetTypeRuleHook(nullptr, world().game(), 0), 0u);
    EXPECT_EQ(TargetTypeRuleHook(wolf, nullptr, 0), 0u);
    EXPECT_EQ(host.calls().size(), 2u);
}

// ---- per frame, nothing allocated ------------------------------------------------------------

TEST_F(AnimationFramesTest, PerFrameRoutinesAllocateNothing) {
    // Answers 1 to the sequenced unit's advance.
    MRVN_STAND_IN_BRIDGED(world(), D2COMMON_Off2F100, [](Unit*, int32_t) { return 1; });
    Unit* wolf = Animated(256, 2048, {{2, 1}, {3, 3}, {5, 2}});
    Unit* sequenced = Sequenced(256, 2048, {{2, 1}});
    // Runs each per-frame routine on a plain unit and a sequenced unit.
    auto everything = [&] {
        RemovePendingAnimationEvents(world().game(), wolf);
        UpdateUnitAnimationFrames(wolf, world().game());
        SetUnitAnimationStart(world().game(), wolf, 2);
        ScanAnimationEvents(world().game(), wolf);
        ShortenUnitAnimation(wolf, world().game(), 30);
        MrvnEdge_AdvanceUnitAnimationFrame(wolf);
        MrvnEdge_AdvanceUnitAnimationFrame(sequenced);
        UpdateUnitAnimationFrames(sequenced, world().game());
    };
    everything();   // thunks bind on their first call
    // Clearing here leaves only the measured pass's calls for the checks below.
    world().ClearCalls();
    {
        // Counts the allocations made while the scope lives.
        testing::AllocationScope scope;
        everything();
        EXPECT_EQ(scope.count(), 0u);
    }
    EXPECT_GE(world().timedEventCalls().size(), 10u);
    // Only the sequenced unit's advance reaches the host; the plain unit's advance does not.
    EXPECT_EQ(world().Calls(acc::D2COMMON_Off2F100).calls().size(), 1u);
}

}   // namespace
}   // namespace mrvn
