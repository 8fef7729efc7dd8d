// Quick cast from the press to the restore: the hotkey handler, the loop
// stepped through the injected sleep, key state and thread start, and the
// frame hook that starts casts and puts the remembered skill back.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/DataTables.h"
#include "morvane/binding/records/PlayerData.h"
#include "morvane/binding/records/Unit.h"
#include "morvane/client/QuickCast.h"
#include "morvane/client/QuickCastSlots.h"
#include "morvane/core/Settings.h"
#include "simhost/SimHost.h"
#include "tests/morvane/client/QuickCastTestSupport.h"

namespace mrvn::testing {
namespace {

using Bytes = std::vector<uint8_t>;
using Words = std::vector<uint32_t>;

// Skill ids used below; the fixture gives each with an owner id ten times its id, e.g. 36 and 360.
constexpr int32_t kFire = 36, kBolt = 38, kOther = 52, kAttack = 43;
// The Windows virtual key of the right mouse button.
constexpr int kRightButton = 2;
// Sleeps a loop may take in RunLastLoop before it is ended and the test failed.
constexpr int kMaxPasses = 50;

// Builds the nine-byte select message the client is expected to send: 0x3C, the skill word with
// bit 31 for the left hand, then the owner, both in memory order. SelectMessage(36, false, 360)
// gives 3C 24 00 00 00 68 01 00 00.
Bytes SelectMessage(int32_t skill, bool left, int32_t owner) {
    Bytes bytes(9, 0);
    bytes[0] = 0x3C;
    const uint32_t value = static_cast<uint32_t>(skill) | (left ? 0x80000000u : 0);
    std::memcpy(&bytes[1], &value, 4);
    std::memcpy(&bytes[5], &owner, 4);
    return bytes;
}

// Every test starts with quick cast on, 400 skill records, the four skills given with owners ten
// times their ids, every hotkey slot empty, the host's slot test accepting, StartMouseAction and
// the frame routine recorded, and the other skill on the right hand and remembered for weapon set
// 0.
class QuickCastPress : public QuickCastTest {
protected:
    void SetUp() override {
        QuickCastTest::SetUp();
        savedSetting_ = gSettings.mod.quick_cast.value;
        gSettings.mod.quick_cast.value = 1;
        skills_ = world().MakeSkillRecords(400);
        for (int32_t skill : {kFire, kBolt, kOther, kAttack}) world().GiveSkill(me(), skill, 1, 0, skill * 10);
        // -1 marks a slot with no skill.
        for (int32_t slot = 0; slot < kSkillHotkeySlots; ++slot) SkillIds()[slot] = -1;
        slotTest_ = &MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_Off3D110, [](uint32_t) { return 1u; });
        startAction_ =
            &MRVN_STAND_IN(world(), D2CLIENT_StartMouseAction, [](int32_t*, int32_t, int32_t, int32_t, int32_t) {});
        frameRoutine_ = &MRVN_STAND_IN(world(), D2CLIENT_Off52D90, [] { return 0x52D9u; });
        // The player starts with the other skill on the right hand, remembered.
        D2COMMON_SetRightSkill(me(), kOther, kOther * 10);
        Data()->rightSkillPerSet[0] = kOther;
        Data()->rightSkillOwnerPerSet[0] = kOther * 10;
    }
    // Removes any sleep hook a test left behind and puts the global setting back before the base
    // fixture tears down.
    void TearDown() override {
        sim::SetSleepHook(nullptr);
        gSettings.mod.quick_cast.value = savedSetting_;
        QuickCastTest::TearDown();
    }

    // Host arrays indexed by hotkey slot: skill ids, owners and left-hand flags.
    static int32_t* SkillIds() { return &MRVN_HOST_VARIABLE(D2CLIENT_Off119D30); }
    static int32_t* Owners() { return &MRVN_HOST_VARIABLE(D2CLIENT_Off119DD0); }
    static int32_t* LeftHand() { return &MRVN_HOST_VARIABLE(D2CLIENT_Off119E20); }
    PlayerData* Data() { return PlayerDataOf(me()); }

    // The slot holds the skill and is bound to the key.
    void Slot(int32_t slot, int32_t skill, uint16_t key, bool leftHand = false) {
        SkillIds()[slot] = skill;
        LeftHand()[slot] = leftHand ? 1 : 0;
        Bind(SkillHotkeyCommand(slot), kPrimarySlot, key);
    }
    // Sets the simulated async key state read by the loop and by the restore.
    static void Hold(int key, bool down) { sim::SetAsyncKeyState(key, down ? sim::kKeyDown : 0); }

    // -1 when there is no right skill or it has no record.
    int32_t RightSkill() {
        UnitSkill* right = D2COMMON_GetRightSkill(me());
        return right != nullptr && right->record != nullptr ? right->record->id : -1;
    }
    std::vector<Bytes> Sent() { return client().SentBytes(); }
    size_t Threads() const { return sim::ThreadStarts().size(); }
    // Runs the loop of the last thread start on this thread; `pass` runs on
    // each of its sleeps with the sleep's number (0 first). A loop that does
    // not end by its 50th sleep fails the test and is ended by taking its key
    // away, so a fault shows as a failure, not a hang.
    // A press that started no loop fails the test here: the last start was
    // already run, and its values freed by its loop.
    void RunLastLoop(const std::function<void(int)>& pass) {
        if (Threads() <= loopsRun_) {
            ADD_FAILURE() << "no loop was started since the last one ran";
            return;
        }
        loopsRun_ = Threads();
        const sim::ThreadStart start = sim::ThreadStarts().back();
        int sleeps = 0;
        // Every sleep must be 40 ms. At the 50th sleep the key is set to -1, which the loop takes
        // as let go, and pass still runs so the test sees that sleep.
        sim::SetSleepHook([&](uint32_t ms) {
            EXPECT_EQ(ms, 40u);
            if (sleeps == kMaxPasses) {
                ADD_FAILURE() << "the loop did not end";
                gQuickCastKey = -1;
            }
            pass(sleeps++);
        });
        // The body runs here, on the test thread, and returns when the loop ends.
        start.body(start.argument);
        sim::SetSleepHook(nullptr);
    }
    uint32_t Frame() { return MrvnEdge_GameFrameHook(); }
    // Frames drawn until two have passed since the last start.
    void LetFramesPass() {
        Frame();
        Frame();
    }

    size_t loopsRun_ = 0;   // thread starts when RunLastLoop last ran one
    SkillRecord* skills_ = nullptr;
    StandIn* slotTest_ = nullptr;
    StandIn* startAction_ = nullptr;
    StandIn* frameRoutine_ = nullptr;
    uint32_t savedSetting_ = 0;
};

// With quick cast off, a left-hand slot, a wheel or unbound key, or a skill record with flag 0x20,
// the press is an ordinary selection: no thread, slot 3 in D2CLIENT_Off119D70, one select message,
// the slot's owner updated and the right-hand skill remembered in the weapon set. A weapon set of
// 5 counts as 0 and is stored back as 0.
TEST_F(QuickCastPress, AnOrdinarySelectionSelectsAsTheHostAndRemembersRightHandSkillsPerWeaponSet) {
    struct Case {
        const char* what;
        bool quickCast;
        bool leftHand;
        int32_t weaponSet;
        uint16_t key;
        uint32_t recordFlags;
        int32_t rememberedSet;   // -1: nothing remembered
    };
    const Case cases[] = {
        {"quick cast off, right hand, set 0", false, false, 0, 'Q', 0, 0},
        {"quick cast off, right hand, set 1", false, false, 1, 'Q', 0, 1},
        {"quick cast off, a set of 5 is set 0", false, false, 5, 'Q', 0, 0},
        {"quick cast off, left hand", false, true, 0, 'Q', 0, -1},
        {"a left-hand hotkey", true, true, 0, 'Q', 0, -1},
        {"a hotkey on the mouse wheel", true, false, 0, 0x103, 0, 0},
        {"an unbound hotkey", true, false, 1, kUnboundKey, 0, 1},
        {"a skill with record flag 0x20", true, false, 0, 'Q', 0x20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gSettings.mod.quick_cast.value = c.quickCast ? 1 : 0;
        Data()->weaponSet = c.weaponSet;
        // Both sets start at kOther with owner 1 so any write shows.
        for (int set : {0, 1}) Data()->rightSkillPerSet[set] = kOther, Data()->rightSkillOwnerPerSet[set] = 1;
        skills_[kFire].flags = c.recordFlags;
        Slot(3, kFire, c.key, c.leftHand);
        client().Clear();
        // -1 so the slot's write is visible.
        MRVN_HOST_VARIABLE(D2CLIENT_Off119D70) = -1;
        const size_t threads = Threads();

        ::HandleSkillHotkey(3);

        EXPECT_EQ(Threads(), threads) << "no loop";
        EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_Off119D70), 3);
        EXPECT_EQ(Sent(), (std::vector<Bytes>{SelectMessage(kFire, c.leftHand, kFire * 10)}));
        EXPECT_EQ(world().UnitLog(me()).back(), c.leftHand ? "SetLeftSkill 36" : "SetRightSkill 36");
        EXPECT_EQ(Owners()[3], kFire * 10) << "the slot's owner follows the skill's";
        for (int set : {0, 1}) {
            const bool remembered = set == c.rememberedSet;
            EXPECT_EQ(Data()->rightSkillPerSet[set], remembered ? kFire : kOther) << set;
            EXPECT_EQ(Data()->rightSkillOwnerPerSet[set], remembered ? kFire * 10 : 1) << set;
        }
        if (c.weaponSet == 5) {
            EXPECT_EQ(Data()->weaponSet, 0) << "stored back as 0";
        }
    }
}

// No skill, a skill the player lacks, a slot the host's test refuses or slot 16 each leave the
// press without a message, a thread or a change of right skill.
TEST_F(QuickCastPress, APressThatFindsNothingToSelectDoesNothing) {
    struct Case {
        const char* what;
        int32_t skill;
        uint32_t slotTest;
        int32_t slot;
    };
    const Case cases[] = {
        {"no skill on the slot", -1, 1, 3},
        {"a skill the player lacks", 37, 1, 3},
        {"a slot the host rejects", kFire, 0, 3},
        {"a slot outside the sixteen", kFire, 1, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Slot(3, c.skill, 'Q');
        // The slot test is replaced per case with the case's answer.
        MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_Off3D110, [&](uint32_t) { return c.slotTest; });
        client().Clear();
        world().ClearCalls();
        ::HandleSkillHotkey(c.slot);
        EXPECT_TRUE(Sent().empty());
        EXPECT_EQ(Threads(), 0u);
        EXPECT_EQ(RightSkill(), kOther);
    }
    // Without a local player the press returns before taking its key, so gQuickCastKey keeps the
    // -1 set here.
    client().SetLocalPlayer(nullptr);
    gQuickCastKey = -1;
    ::HandleSkillHotkey(3);
    EXPECT_EQ(gQuickCastKey, -1) << "no player: not even the key is taken";
}

// A quick cast press puts the slot's skill on the right hand, sends its select message, takes the
// key and starts one thread, marking the frame it came in. It does not remember the new skill: set
// 1 was 0, so it is filled with kOther, the skill held before the press.
TEST_F(QuickCastPress, AQuickCastPressSelectsOnTheRightAndStartsALoopWithoutRemembering) {
    Slot(3, kFire, 'Q');
    Data()->weaponSet = 1;
    Data()->rightSkillPerSet[1] = 0;   // nothing remembered yet: filled from the current right skill
    // Two frames first, so the press is not refused and gLastQuickCastFrame reads 2.
    Frame(), Frame();
    ::HandleSkillHotkey(3);
    ASSERT_EQ(Threads(), 1u);
    EXPECT_EQ(gQuickCastKey, 'Q');
    EXPECT_EQ(gLastQuickCastFrame, 2);
    EXPECT_EQ(RightSkill(), kFire);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{SelectMessage(kFire, false, kFire * 10)}));
    EXPECT_EQ(Data()->rightSkillPerSet[1], kOther) << "the skill before the press";
    EXPECT_EQ(Data()->rightSkillOwnerPerSet[1], kOther * 10);
    EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_Off119D70), 0) << "not an ordinary hotkey use";
}

// Bindings 256, 257 and 258 map to virtual keys 4, 5 and 6; 1 and 255 pass through as they are;
// 0x103 has no mapping and stays.
TEST_F(QuickCastPress, AMouseButtonHotkeyQuickCastsWithItsVirtualKey) {
    struct Case {
        uint16_t bound;
        int32_t key;
    };
    for (const Case& c : {Case{256, 4}, Case{257, 5}, Case{258, 6}, Case{1, 1}, Case{255, 255}}) {
        Slot(3, kFire, c.bound);
        EXPECT_EQ(GetSkillHotkeyVirtualKey(3), c.key);
        // Two frames between presses, since a press within two frames of the last is refused.
        LetFramesPass();
        const size_t threads = Threads();
        ::HandleSkillHotkey(3);
        EXPECT_EQ(Threads(), threads + 1) << c.bound;
        EXPECT_EQ(gQuickCastKey, c.key);
    }
    Bind(SkillHotkeyCommand(3), kPrimarySlot, 0x103);
    EXPECT_EQ(GetSkillHotkeyVirtualKey(3), 0x103) << "the wheel stays out of range";
}

// Trace: MouseActionState starts at 7. Pass 0 sees a request and the state reset to 0, then the
// host casts and the state becomes 9. Pass 1 sees no request and the state still 9; the cast ends
// and the state becomes 8. Pass 2 sees a request, keeps 8 in gQuickCastMouseState and resets the
// state, then the key goes up and the loop ends with a release pending.
TEST_F(QuickCastPress, TheLoopAsksForACastWheneverNoneIsInProgressUntilTheKeyIsLetGo) {
    Slot(3, kFire, 'Q');
    Hold('Q', true);
    LetFramesPass();
    ::HandleSkillHotkey(3);
    MRVN_HOST_VARIABLE(D2CLIENT_MouseActionState) = 7;
    std::vector<int32_t> pending;
    RunLastLoop([&](int pass) {
        // exchange reads and clears, so each pass sees only the requests made since the last
        // sleep.
        pending.push_back(gQuickCastStartPending.exchange(0));
        EXPECT_EQ(gQuickCastThreads, 1);
        EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_MouseActionState), pass == 1 ? 9 : 0) << "reset with each request";
        if (pass == 0) SetCastInProgress(0x10000);   // the host casts: no request
        if (pass == 1) {
            SetCastInProgress(0);
            MRVN_HOST_VARIABLE(D2CLIENT_MouseActionState) = 8;
        }
        if (pass == 2) Hold('Q', false);
        if (pass == 0) MRVN_HOST_VARIABLE(D2CLIENT_MouseActionState) = 9;
    });
    EXPECT_EQ(pending, (std::vector<int32_t>{1, 0, 1}));
    EXPECT_EQ(gQuickCastSkill, kFire);
    EXPECT_EQ(gQuickCastMouseState, 8) << "the mouse action value before the reset";
    EXPECT_EQ(gQuickCastThreads, 0);
    EXPECT_EQ(gQuickCastKey, -1);
    EXPECT_EQ(gQuickCastReleasePending, 1);
}

// The first loop pass runs a frame: the pending start is used up, StartMouseAction gets the mouse
// action cell, 3, the mouse position 120,340 and 8, D2CLIENT_OffF46C8 becomes 8, the cast cell
// 0x10000 and both flags 1, yet nothing is restored. After the key goes up, the next frame sends
// kOther back once and, with the right button up, clears the cast.
TEST_F(QuickCastPress, AHeldPressStartsCastsAndTheReleaseRestoresTheRememberedSkill) {
    Slot(3, kFire, 'Q');
    Hold('Q', true);
    LetFramesPass();
    ::HandleSkillHotkey(3);
    client().Clear();
    MRVN_HOST_VARIABLE(D2CLIENT_MouseX) = 120;
    MRVN_HOST_VARIABLE(D2CLIENT_MouseY) = 340;
    RunLastLoop([&](int pass) {
        if (pass == 0) {
            MRVN_HOST_VARIABLE(D2CLIENT_MouseActionState) = 5;
            gQuickCastMouseState = 5;
            EXPECT_EQ(Frame(), 0x52D9u) << "the replaced routine's result";
            EXPECT_EQ(gQuickCastStartPending, 0);
            EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_MouseActionState), 5);
            EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_OffF46C8), 8);
            EXPECT_EQ(CastInProgress(), 0x10000);
            EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_Off11C3FC), 1);
            EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_Off11C2F8), 1);
            EXPECT_EQ(startAction_->calls(),
                      (std::vector<Words>{{HostWord(&MRVN_HOST_VARIABLE(D2CLIENT_MouseActionState)), 3, 120, 340, 8}}));
            EXPECT_TRUE(Sent().empty()) << "nothing restored while the loop runs";
        }
        if (pass == 1) Hold('Q', false);
    });
    EXPECT_EQ(frameRoutine_->calls().size(), 3u) << "two frames before the press, one in the loop";
    Frame();
    EXPECT_EQ(RightSkill(), kOther);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{SelectMessage(kOther, false, kOther * 10)}));
    EXPECT_EQ(gQuickCastReleasePending, 0);
    EXPECT_EQ(CastInProgress(), 0) << "the right button is up: the click state is reset";
    Frame();
    EXPECT_EQ(Sent().size(), 1u) << "restored once";
}

// A pending start stays pending, and no cast begins, until a frame finds the requested skill on
// the right hand.
TEST_F(QuickCastPress, AStartWaitsUntilTheRightHandSkillIsTheRequestedOne) {
    gQuickCastStartPending = 1;
    gQuickCastSkill = kFire;   // the right hand still holds the other skill
    Frame();
    EXPECT_EQ(gQuickCastStartPending, 1);
    EXPECT_TRUE(startAction_->calls().empty());
    D2COMMON_SetRightSkill(me(), kFire, -1);
    Frame();
    EXPECT_EQ(gQuickCastStartPending, 0);
    EXPECT_EQ(startAction_->calls().size(), 1u);
}

// The loop ended while its last start still waited for a frame: the cast
// starts first and the release follows it, at once or once the cast's
// animation is over; a start that can no longer run is dropped by the release.
TEST_F(QuickCastPress, AReleaseThatArrivesWhileAStartWaitsFollowsTheCast) {
    // In mode 1 and in mode 10 the start runs in the frame that finds it and the release is kept
    // for a later frame; once the mode is 1, that frame restores kOther.
    for (int32_t busyMode : {1, 10}) {
        SCOPED_TRACE(busyMode);
        client().Clear();
        startAction_->clear();
        D2COMMON_SetRightSkill(me(), kFire, -1);
        me()->mode = busyMode;
        gQuickCastSkill = kFire;
        gQuickCastStartPending = 1;
        gQuickCastReleasePending = 1;
        Frame();
        EXPECT_EQ(startAction_->calls().size(), 1u) << "the cast starts";
        EXPECT_EQ(gQuickCastStartPending, 0);
        EXPECT_EQ(gQuickCastReleasePending, 1) << "the release is kept";
        EXPECT_EQ(RightSkill(), kFire);
        EXPECT_TRUE(Sent().empty());
        me()->mode = 1;
        Frame();
        EXPECT_EQ(gQuickCastReleasePending, 0);
        EXPECT_EQ(RightSkill(), kOther) << "the skill chosen before comes back";
        EXPECT_EQ(Sent(), (std::vector<Bytes>{SelectMessage(kOther, false, kOther * 10)}));
    }

    // With kBolt requested but kFire on the right hand, the frame carries out the release and
    // drops the start, so kBolt appearing later starts nothing.
    client().Clear();
    startAction_->clear();
    D2COMMON_SetRightSkill(me(), kFire, -1);
    gQuickCastSkill = kBolt;   // the right hand no longer holds the requested skill
    gQuickCastStartPending = 1;
    gQuickCastReleasePending = 1;
    Frame();
    EXPECT_EQ(RightSkill(), kOther);
    EXPECT_EQ(gQuickCastStartPending, 0) << "dropped with the release";
    D2COMMON_SetRightSkill(me(), kBolt, -1);
    Frame();
    EXPECT_TRUE(startAction_->calls().empty()) << "no cast after the hold ended";
}

// A refused press starts no loop: running "its" loop fails that one test
// instead of running the last loop's freed values again.
TEST_F(QuickCastPress, RunningTheLoopOfARefusedPressFailsOnlyThatTest) {
    // The second press comes without frames between, so it is refused; the nonfatal failure must
    // carry the text "no loop was started".
    Slot(3, kFire, 'Q');
    Hold('Q', true);
    LetFramesPass();
    ::HandleSkillHotkey(3);
    RunLastLoop([&](int) { Hold('Q', false); });
    ::HandleSkillHotkey(3);   // within two frames: refused, no loop
    EXPECT_EQ(Threads(), 1u);
    EXPECT_NONFATAL_FAILURE(RunLastLoop([](int) {}), "no loop was started");
}

// MouseActionState is 6 when the loop starts; nothing or a monster under the mouse keeps 6, an
// item or object gives 0, except with skill 43, which keeps 6.
TEST_F(QuickCastPress, TheMouseActionValueOfTheStartFollowsTheUnitUnderTheMouse) {
    Unit* monster = client().AddUnit(kUnitMonster, 5);
    Unit* item = client().AddUnit(kUnitItem, 5);
    Unit* object = client().AddUnit(kUnitObject, 5);
    struct Case {
        const char* what;
        Unit* hovered;
        int32_t skill;
        int32_t value;
    };
    const Case cases[] = {
        {"nothing", nullptr, kFire, 6},
        {"a monster", monster, kFire, 6},
        {"an item", item, kFire, 0},
        {"an object", object, kFire, 0},
        {"an item, skill 43", item, kAttack, 6},
        {"an object, skill 43", object, kAttack, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        client().SetUnitUnderMouse(c.hovered);
        Slot(3, c.skill, 'Q');
        Hold('Q', true);
        LetFramesPass();
        ::HandleSkillHotkey(3);
        MRVN_HOST_VARIABLE(D2CLIENT_MouseActionState) = 6;
        RunLastLoop([&](int) { Hold('Q', false); });
        EXPECT_EQ(gQuickCastMouseState, c.value);
        EXPECT_EQ(gQuickCastSkill, c.skill);
    }
}

// With the key up from the start, the loop goes on only while the player is in mode 2, 3 or 6,
// D2CLIENT_Off11C2F8 is set and a player or monster is under the mouse; clearing the flag at pass
// 1 ends it after two sleeps. Every other case ends it before its first sleep.
TEST_F(QuickCastPress, TheLoopWalksOnWithoutTheKeyOnlyTowardsAPlayerOrMonsterWithTheClickFlag) {
    Unit* monster = client().AddUnit(kUnitMonster, 5);
    Unit* other = client().AddPlayer("Bob");
    client().SetLocalPlayer(me());
    Unit* item = client().AddUnit(kUnitItem, 5);
    struct Case {
        const char* what;
        int32_t mode;
        int32_t clickFlag;
        Unit* hovered;
        int passes;   // sleeps before the loop ends with the key up (the walk ends after the second)
    };
    const Case cases[] = {
        {"walking to a monster", 2, 1, monster, 2},
        {"running to a player", 3, 1, other, 2},
        {"mode 6 to a monster", 6, 1, monster, 2},
        {"standing", 1, 1, monster, 0},
        {"casting", 10, 1, monster, 0},
        {"no click flag", 2, 0, monster, 0},
        {"to an item", 2, 1, item, 0},
        {"nothing under the mouse", 2, 1, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Slot(3, kFire, 'Q');
        Hold('Q', false);
        LetFramesPass();
        ::HandleSkillHotkey(3);
        me()->mode = c.mode;
        client().SetUnitUnderMouse(c.hovered);
        SetCastInProgress(0x10000);   // no requests: the click flag stays the host's
        MRVN_HOST_VARIABLE(D2CLIENT_Off11C2F8) = c.clickFlag;
        int passes = 0;
        RunLastLoop([&](int pass) {
            passes = pass + 1;
            if (pass == 1) MRVN_HOST_VARIABLE(D2CLIENT_Off11C2F8) = 0;   // the host's walk ends
        });
        EXPECT_EQ(passes, c.passes);
        me()->mode = 1;
    }
}

// The second press falls one frame after the first, so it is refused and sends nothing, yet it
// sets gQuickCastKey to 'W'; the running loop sees another key and ends after one sleep, leaving a
// release that restores kOther two frames later.
TEST_F(QuickCastPress, ASecondPressWithinTwoFramesStartsNoLoopButItsKeyEndsTheRunningOne) {
    Slot(3, kFire, 'Q');
    Slot(4, kBolt, 'W');
    Hold('Q', true);
    Hold('W', true);
    LetFramesPass();
    ::HandleSkillHotkey(3);
    client().Clear();
    int passes = 0;
    RunLastLoop([&](int pass) {
        passes = pass + 1;
        if (pass == 0) {
            Frame();   // one frame only
            ::HandleSkillHotkey(4);
            EXPECT_EQ(Threads(), 1u) << "within two frames: no loop";
            EXPECT_TRUE(Sent().empty()) << "and no selection";
            EXPECT_EQ(gQuickCastKey, 'W');
        }
    });
    EXPECT_EQ(passes, 1) << "the running loop ended at its next check";
    EXPECT_EQ(gQuickCastReleasePending, 1);
    LetFramesPass();
    EXPECT_EQ(RightSkill(), kOther);
}

// B pressed while A's loop runs: B's thread waits on the mutex, A ends at its
// next check, B's loop takes over and the skill comes back only after B.
TEST_F(QuickCastPress, HotkeyBDuringALoopTakesOverAndTheRestoreWaitsForB) {
    Slot(3, kFire, 'Q');
    Slot(4, kBolt, 'W');
    Hold('Q', true);
    Hold('W', true);
    LetFramesPass();
    ::HandleSkillHotkey(3);
    // A's start is kept so its body can run on this thread.
    const sim::ThreadStart a = sim::ThreadStarts().back();
    std::thread b;
    std::atomic<int> bPasses{0};
    int aPasses = 0;
    const std::thread::id testThread = std::this_thread::get_id();
    sim::SetSleepHook([&](uint32_t) {
        // The test thread runs A; only its first sleep acts, starting B's body on a real thread
        // and waiting until both count as running.
        if (std::this_thread::get_id() == testThread) {   // A's loop
            if (aPasses++ != 0) return;
            LetFramesPass();
            ::HandleSkillHotkey(4);
            ASSERT_EQ(Threads(), 2u);
            const sim::ThreadStart start = sim::ThreadStarts().back();
            // B's loop runs for real while A's sleep waits below.
            b = std::thread(start.body, start.argument);
            while (gQuickCastThreads != 2) std::this_thread::yield();   // B waits on the mutex
            return;
        }
        // B's loop, A ended.
        const int pass = bPasses++;
        // With A ended and B running, no release is pending and a frame restores nothing; the
        // right hand holds B's kBolt.
        if (pass == 0) {
            EXPECT_EQ(gQuickCastReleasePending, 0);
            client().Clear();
            Frame();
            EXPECT_TRUE(Sent().empty()) << "no restore while B runs";
            EXPECT_EQ(RightSkill(), kBolt);
        }
        if (pass == 1) Hold('W', false);
    });
    a.body(a.argument);
    EXPECT_EQ(aPasses, 1) << "A ended at its next check";
    ASSERT_TRUE(b.joinable());
    b.join();
    sim::SetSleepHook(nullptr);
    // B ran two sleeps; only after it ends is the release pending and a frame brings back kOther.
    EXPECT_EQ(bPasses, 2);
    EXPECT_EQ(gQuickCastThreads, 0);
    EXPECT_EQ(gQuickCastReleasePending, 1);
    Frame();
    EXPECT_EQ(RightSkill(), kOther);
}

// Modes 7, 10, 16 and 18 count as busy and keep the release pending with kFire on the right hand;
// modes 6, 17 and 19 do not. Mode 1 at the next frame restores in every case, with one message.
TEST_F(QuickCastPress, TheRestoreWaitsWhileThePlayerAttacksOrCasts) {
    struct Case {
        int32_t mode;
        bool busy;
    };
    for (const Case& c : {Case{6, false}, Case{7, true}, Case{10, true}, Case{16, true}, Case{17, false},
                          Case{18, true}, Case{19, false}}) {
        SCOPED_TRACE(c.mode);
        D2COMMON_SetRightSkill(me(), kFire, -1);
        client().Clear();
        me()->mode = c.mode;
        gQuickCastReleasePending = 1;
        Frame();
        EXPECT_EQ(IsPlayerBusy(me()), c.busy);
        EXPECT_EQ(gQuickCastReleasePending, c.busy ? 1 : 0);
        EXPECT_EQ(RightSkill(), c.busy ? kFire : kOther);
        me()->mode = 1;
        Frame();
        EXPECT_EQ(RightSkill(), kOther);
        EXPECT_EQ(Sent().size(), 1u);
    }
    EXPECT_FALSE(IsPlayerBusy(nullptr));
}

// A held right button leaves the mouse action state, D2CLIENT_Off11C2F8 and the cast cell as they
// were at the restore; released, all three are cleared. The skill comes back either way.
TEST_F(QuickCastPress, TheRightButtonHeldAtTheRestoreKeepsTheClickState) {
    for (bool held : {true, false}) {
        SCOPED_TRACE(held);
        Hold(kRightButton, held);
        D2COMMON_SetRightSkill(me(), kFire, -1);
        MRVN_HOST_VARIABLE(D2CLIENT_MouseActionState) = 4;
        MRVN_HOST_VARIABLE(D2CLIENT_Off11C2F8) = 1;
        SetCastInProgress(0x10000);
        gQuickCastReleasePending = 1;
        Frame();
        EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_MouseActionState), held ? 4 : 0);
        EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_Off11C2F8), held ? 1 : 0);
        EXPECT_EQ(CastInProgress(), held ? 0x10000 : 0);
        EXPECT_EQ(RightSkill(), kOther) << "restored either way";
    }
}

// A remembered 0 sends nothing and leaves kBolt on the right hand. The next press fills set 0 with
// the right skill and owner it finds, kBolt and 380.
TEST_F(QuickCastPress, ARememberedZeroIsNotRestoredAndIsFilledAtTheNextPress) {
    Data()->rightSkillPerSet[0] = 0;
    D2COMMON_SetRightSkill(me(), kBolt, kBolt * 10);
    gQuickCastReleasePending = 1;
    client().Clear();
    Frame();
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(RightSkill(), kBolt);

    Slot(3, kFire, 'Q');
    ::HandleSkillHotkey(3);   // within two frames of nothing: frames 0 and 1 passed
    EXPECT_EQ(Data()->rightSkillPerSet[0], kBolt);
    EXPECT_EQ(Data()->rightSkillOwnerPerSet[0], kBolt * 10);
}

// When the thread cannot start, the press falls back to an ordinary selection: kFire on the right,
// its message sent, set 0 remembering it and slot 3 in D2CLIENT_Off119D70.
TEST_F(QuickCastPress, AThreadThatCannotStartLeavesAnOrdinarySelection) {
    Slot(3, kFire, 'Q');
    LetFramesPass();
    sim::FailThreadStarts(true);
    ::HandleSkillHotkey(3);
    sim::FailThreadStarts(false);
    EXPECT_EQ(Threads(), 0u);
    EXPECT_EQ(RightSkill(), kFire);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{SelectMessage(kFire, false, kFire * 10)}));
    EXPECT_EQ(Data()->rightSkillPerSet[0], kFire);
    EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_Off119D70), 3);
}

// Whether the local player becomes none or another player, the loop ends after its first sleep
// with the key still held, its thread count back to 0 and a release pending.
TEST_F(QuickCastPress, ThePlayerLeavingTheGameEndsTheLoopWithTheKeyHeld) {
    Slot(3, kFire, 'Q');
    Hold('Q', true);
    Unit* carol = client().AddPlayer("Carol");
    struct Case {
        const char* what;
        bool another;
    };
    for (const Case& c : {Case{"no player", false}, Case{"another player", true}}) {
        SCOPED_TRACE(c.what);
        client().SetLocalPlayer(me());
        LetFramesPass();
        ::HandleSkillHotkey(3);
        Unit* next = c.another ? carol : nullptr;
        int passes = 0;
        RunLastLoop([&](int pass) {
            passes = pass + 1;
            client().SetLocalPlayer(next);
        });
        EXPECT_EQ(passes, 1);
        EXPECT_EQ(gQuickCastThreads, 0);
        EXPECT_EQ(gQuickCastReleasePending, 1);
    }
    // A frame with no local player still returns the replaced routine's 0x52D9 and sets the frame
    // counter back to 0.
    client().SetLocalPlayer(nullptr);
    gFrameCounter = 5;
    EXPECT_EQ(Frame(), 0x52D9u);
    EXPECT_EQ(gFrameCounter, 0) << "no player: the count starts again";
}

// The loop runs on its own thread with real sleeps while this thread draws frames: a cast must
// start within 2000 frames, and after the key goes up the loop must end and kOther come back
// within 5000.
TEST_F(QuickCastPress, OneRunOnARealThread) {
    Slot(3, kFire, 'Q');
    Hold('Q', true);
    LetFramesPass();
    // Every cell the loop reads is bound here first (binding is not the loop's
    // to do), and the loop's sleeps take real time.
    (void)CastInProgress();
    for (auto cell : {D2CLIENT_Off11C3DC, D2CLIENT_Off11C3F8, D2CLIENT_Off11C3FC, D2CLIENT_OffF46C4})
        (void)*CellTarget<int32_t>(cell);
    (void)D2CLIENT_Off51A80();
    sim::SetSleepHook([](uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
    // Real threads are switched on for this press only.
    sim::RunThreadsForReal(true);
    ::HandleSkillHotkey(3);
    sim::RunThreadsForReal(false);
    // The window thread draws frames while the key is held.
    int frames = 0;
    while (startAction_->calls().empty() && frames < 2000) {
        Frame();
        ++frames;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(startAction_->calls().empty()) << "a cast started";
    EXPECT_EQ(RightSkill(), kFire);
    Hold('Q', false);
    // Frames go on until the thread count is 0 and kOther is back, or 5000 tries pass.
    for (int i = 0; i < 5000 && (gQuickCastThreads != 0 || RightSkill() != kOther); ++i) {
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    sim::SetSleepHook(nullptr);
    EXPECT_EQ(gQuickCastThreads, 0);
    EXPECT_EQ(RightSkill(), kOther);
    EXPECT_EQ(gQuickCastKey, -1);
}

}   // namespace
}   // namespace mrvn::testing
