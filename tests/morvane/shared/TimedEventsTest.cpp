// Unit events on the game's event wheel.
#include <gtest/gtest.h>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/shared/TimedEvents.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using TimedEvents = testing::WorldTest;
using Words = std::vector<uint32_t>;

// Address of a wheel head pointer: kEventWheelHeadAt plus (bucket × kEventWheelSlots + slot)
// entries of 4 bytes each inside the game's event table.
TimedEvent** WheelHead(GameInstance* game, uint32_t bucket, uint32_t slot) {
    return reinterpret_cast<TimedEvent**>(static_cast<uint8_t*>(game->eventTable) + kEventWheelHeadAt +
                                          (bucket * kEventWheelSlots + slot) * 4);
}
// Same layout at kEventWheelFirstAt. These slots keep the first event queued into each slot while
// new events are pushed at the head.
TimedEvent** WheelFirst(GameInstance* game, uint32_t bucket, uint32_t slot) {
    return reinterpret_cast<TimedEvent**>(static_cast<uint8_t*>(game->eventTable) + kEventWheelFirstAt +
                                          (bucket * kEventWheelSlots + slot) * 4);
}

// A no-op callback that is only compared by address.
void MRVN_STDCALL SomeCallback(GameInstance*, Unit*, int32_t, int32_t, int32_t) {}

// With the frame at 1000, an event for 1010 lands in bucket 0, slot 1010 % 64 = 50. An event for
// 1074 hashes to the same slot and is pushed in front, so b links to a, while the first pointer
// still names a.
TEST_F(TimedEvents, QueuedAtTheHeadOfItsFrameSlot) {
    GameInstance* game = world().game();
    game->frame = 1000;
    Unit* wolf = world().AddMonster(1);
    TimedEvent* a = ScheduleUnitEvent(game, wolf, 2, 1010, &SomeCallback, 7, 8);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->kind, 2);
    EXPECT_EQ(a->frame, 1010);
    EXPECT_EQ(a->parameter1, 7);
    EXPECT_EQ(a->parameter2, 8);
    EXPECT_EQ(a->callback, &SomeCallback);
    EXPECT_EQ(*WheelHead(game, 0, 1010 % 64), a);
    EXPECT_EQ(*WheelFirst(game, 0, 1010 % 64), a);

    TimedEvent* b = ScheduleUnitEvent(game, wolf, 3, 1010 + 64, nullptr, 0, 0);   // same slot
    EXPECT_EQ(*WheelHead(game, 0, 1010 % 64), b);
    EXPECT_EQ(b->wheelNext, a);
    EXPECT_EQ(a->wheelPrevious, b);
    EXPECT_EQ(*WheelFirst(game, 0, 1010 % 64), a);   // the first event stays

    // After queuing, the host routine is called once with the game and the unit.
    EXPECT_EQ(world().Calls(acc::D2GAME_Off8E680).last(), (Words{ToWord(game), ToWord(wolf)}));
}

// A frame at or before the current 500 is moved to 501, and later frames are kept. Frame -3
// compares as unsigned 0xFFFFFFFD, which is after the current frame, so it is kept. Its low six
// bits give slot 61.
TEST_F(TimedEvents, FramesInThePastRunNextFrameAndNegativeOnesTakeTheLowerSlot) {
    GameInstance* game = world().game();
    game->frame = 500;
    Unit* wolf = world().AddMonster(1);
    const std::pair<int32_t, int32_t> cases[] = {{500, 501}, {10, 501}, {0, 501}, {501, 501}, {502, 502}};
    for (auto [asked, queued] : cases)
        EXPECT_EQ(ScheduleUnitEvent(game, wolf, 2, asked, nullptr, 0, 0)->frame, queued) << asked;
    TimedEvent* negative = ScheduleUnitEvent(game, wolf, 2, -3, nullptr, 0, 0);   // above the frame as unsigned
    EXPECT_EQ(negative->frame, -3);
    EXPECT_EQ(*WheelHead(game, 0, 61), negative);
}

// kRunEventNow skips the wheel. It calls the bridged host routine with (unit, kind, game, 0,
// parameter1, parameter2) and returns nullptr. Kinds 16 and -1 are refused with nullptr, and in no
// case is the queue routine called.
TEST_F(TimedEvents, RunNowGoesThroughTheHostAndQueuesNothing) {
    Unit* wolf = world().AddMonster(1);
    auto& run = MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off8E810,
                                      [](Unit*, int32_t, GameInstance*, int32_t, int32_t, int32_t) { return 0; });
    EXPECT_EQ(ScheduleUnitEvent(world().game(), wolf, 5, kRunEventNow, nullptr, 9, 10), nullptr);
    EXPECT_EQ(run.last(), (Words{ToWord(wolf), 5, ToWord(world().game()), 0, 9, 10}));
    EXPECT_EQ(world().Calls(acc::D2GAME_Off8E680).calls().size(), 0u);
    EXPECT_EQ(ScheduleUnitEvent(world().game(), wolf, 16, 10, nullptr, 0, 0), nullptr);   // no such type
    EXPECT_EQ(ScheduleUnitEvent(world().game(), wolf, -1, 10, nullptr, 0, 0), nullptr);
    EXPECT_EQ(world().Calls(acc::D2GAME_Off8E680).calls().size(), 0u);
}

// Scheduling a kind-12 event for a unit drops any earlier kind-12 event with the same parameter1
// and no callback. Bit 0 of that event's flags is cleared before D2GAME_RemoveTimedEvent gets
// (event, game). The event for state 33 and the one carrying a callback are left alone.
TEST_F(TimedEvents, AStateHasOneEndEvent) {
    GameInstance* game = world().game();
    Unit* alice = world().AddPlayer("Alice");
    TimedEvent* old = ScheduleUnitEvent(game, alice, 12, 100, nullptr, 32, 0);
    TimedEvent* other = ScheduleUnitEvent(game, alice, 12, 100, nullptr, 33, 0);
    TimedEvent* withCallback = ScheduleUnitEvent(game, alice, 12, 100, &SomeCallback, 32, 0);
    old->flags = 0x3;
    TimedEvent* fresh = ScheduleUnitEvent(game, alice, 12, 200, nullptr, 32, 0);
    EXPECT_EQ(old->flags, 0x2);   // bit 0 cleared before removal
    const auto& removed = world().Calls(acc::D2GAME_RemoveTimedEvent).calls();
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0], (Words{ToWord(old), ToWord(game)}));
    int ends = 0;
    for (TimedEvent* e = alice->timedEvents; e != nullptr; e = e->next) ends += e->kind == 12 && e->parameter1 == 32;
    EXPECT_EQ(ends, 2);   // the fresh one and the one with a callback
    EXPECT_NE(fresh, nullptr);
    (void)other;
    (void)withCallback;
}

// A kind-1 event on a monster in state 54 calls the wake routine with (unit, 0) before queuing.
// Without the state, or on a player, no call is made.
TEST_F(TimedEvents, AnimationEndOnAFrozenMonsterWakesItFirst) {
    Unit* wolf = world().AddMonster(1);
    auto& wake = MRVN_STAND_IN(world(), D2GAME_OffE2240, [](Unit*, int32_t) {});
    ScheduleUnitEvent(world().game(), wolf, 1, 100, nullptr, 0, 0);
    EXPECT_EQ(wake.calls().size(), 0u);
    world().SetState(wolf, 54, true);
    ScheduleUnitEvent(world().game(), wolf, 1, 100, nullptr, 0, 0);
    EXPECT_EQ(wake.last(), (Words{ToWord(wolf), 0}));
    Unit* alice = world().AddPlayer("Alice");
    world().SetState(alice, 54, true);
    ScheduleUnitEvent(world().game(), alice, 1, 100, nullptr, 0, 0);   // players are not woken
    EXPECT_EQ(wake.calls().size(), 1u);
}

}   // namespace
}   // namespace mrvn
