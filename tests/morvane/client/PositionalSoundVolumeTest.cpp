// A playing sound's volume by its distance class, the mixer's and the client's
// scales and the stereo bias; what reaches its D2Sound channel on each path,
// what is kept for the next frame, and the host's mixing routine reaching it.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/client/PositionalSoundVolume.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/PatchSites.h"
#include "tests/morvane/support/SimClient.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

// Enough sound records for sound id 30 and the other ids indexed through records_.
constexpr int32_t kRecords = 200;
constexpr int32_t kSoundId = 30;
constexpr size_t kSourceBytes = 0x24;
constexpr size_t kPlayingBytes = 0x20;
// Used to check that a NaN channel value is not taken as a change, even though a NaN compares
// unequal to everything.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Floats passed to host routines arrive as 32-bit words, so expected floats are compared bit for
// bit.
uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

class PositionalSoundVolumeTest : public testing::WorldTest {
protected:
    // Defaults that leave the volume unscaled: each record at 255, both client scales at 100, the
    // stereo bias disabled and a base volume of 100. The sound is positioned, with a stored volume
    // of -1.
    void SetUp() override {
        WorldTest::SetUp();
        records_ = world().client().MakeSoundRecords(kRecords);
        for (int32_t id = 0; id < kRecords; ++id) records_[id].volume = 255;
        MRVN_HOST_VARIABLE(D2CLIENT_OffE1374) = 100;
        MRVN_HOST_VARIABLE(D2CLIENT_OffE1378) = 100;
        MRVN_HOST_VARIABLE(D2CLIENT_Off11C280) = 0;
        channel_ = world().client().AddSoundChannel();
        source_ = world().Allocate<SoundSource>(kSourceBytes);
        source_->soundId = kSoundId;
        source_->baseVolume = 100;
        source_->channelValue = 1.5f;
        sound_ = world().Allocate<PlayingSound>(kPlayingBytes);
        sound_->channel = channel_;
        sound_->flags = kPositionedSound;
        sound_->source = source_;
        sound_->volume = -1;
    }
    // Places the source and runs the sound once as a change (the stored volume
    // is cleared); the volume the channel got through D2SOUND_SetSoundVolume,
    // -1 when none was set.
    int32_t RunAt(float x, float y, float z = 0) {
        // Clearing the stored volume makes this run count as a change, so the channel is written
        // even when the position repeats.
        sound_->volume = -1;
        source_->x = x;
        source_->y = y;
        source_->z = z;
        world().ClearCalls();
        ComputePositionalSoundVolume(sound_);
        const auto& calls = world().Calls(acc::D2SOUND_SetSoundVolume).calls();
        // The volume is argument 1 of the last SetSoundVolume call.
        return calls.empty() ? -1 : static_cast<int32_t>(calls.back().at(1));
    }
    // The number of calls to the five channel routines since the log was last cleared. Zero means
    // nothing reached the channel.
    size_t ChannelCalls() {
        size_t count = 0;
        for (HostAccessor* routine : {&acc::D2SOUND_Off8B50, &acc::D2SOUND_Off6D80, &acc::D2SOUND_SetSoundPosition,
                                      &acc::D2SOUND_Off6CE0, &acc::D2SOUND_SetSoundVolume})
            count += world().Calls(*routine).calls().size();
        return count;
    }
    SoundRecord* records_ = nullptr;
    testing::SoundChannel* channel_ = nullptr;
    SoundSource* source_ = nullptr;
    PlayingSound* sound_ = nullptr;
};

// ---- distance ----------------------------------------------------------------------------

TEST_F(PositionalSoundVolumeTest, FadesBetweenTheNearAndFarDistanceOfItsClass) {
    struct Case {
        const char* what;
        int32_t distanceClass;
        float x, y;
        int32_t volume;
    };
    // Class 0 fades from near 60 to far 400 by the planar distance from x and y. For example, at
    // 100 the volume is 100·(400−100)/(400−60) = 88.2, which truncates to 88. The class 2 case at
    // (360, 480) lies 600 away.
    const Case cases[] = {
        {"class 0 at the listener", 0, 0, 0, 100},
        {"class 0 at near", 0, 60, 0, 100},
        {"class 0 between", 0, 230, 0, 50},
        {"class 0 between, truncated", 0, 100, 0, 88},
        {"class 0 at far", 0, 400, 0, 0},
        {"class 0 beyond far", 0, -500, 0, 0},
        {"class 1 between", 1, 380, 0, 50},
        {"class 1 at far", 1, 0, 700, 0},
        {"class 2 between, from x and y", 2, 360, 480, 50},
        {"class 2 at near", 2, 120, 160, 100},
        {"class 3 between", 3, 0, -950, 50},
        {"class 3 at far", 3, 1500, 0, 0},
        {"class 4 at 2,000", 4, 2000, 0, 100},
        {"class 4 at 2,001", 4, 2001, 0, 0},
        {"an unknown class fades as class 1", 9, 380, 0, 50},
        {"a negative class fades as class 1", -1, 0, 380, 50},
    };
    for (const Case& c : cases) {
        records_[kSoundId].distanceClass = c.distanceClass;
        EXPECT_EQ(RunAt(c.x, c.y), c.volume) << c.what;
    }
    // z is not part of the distance.
    records_[kSoundId].distanceClass = 0;
    // 5000 on z alone still plays at full volume.
    EXPECT_EQ(RunAt(0, 0, 5000), 100);
}

// Without a record table, both distances are 0 and the record is all zeroes, so the sound is
// silent and the zero span between near and far is never divided by.
TEST_F(PositionalSoundVolumeTest, WithoutASoundTableTheSoundIsSilentAndNothingIsDivided) {
    MRVN_HOST_VARIABLE(D2CLIENT_SoundRecords) = nullptr;
    EXPECT_EQ(SoundDistancesOf(nullptr).nearDistance, 0);
    EXPECT_EQ(SoundDistancesOf(nullptr).farDistance, 0);
    EXPECT_EQ(RunAt(0, 0), 0) << "a record of zeroes: its own volume is 0";
    EXPECT_EQ(RunAt(5, 0), 0);
    // RunAt clears the call log, so this counts the second run alone.
    EXPECT_EQ(world().Calls(acc::D2SOUND_Ord10001).calls().size(), 1u) << "the mixer's first volume";
}

// ---- the volume scales ---------------------------------------------------------------------

TEST_F(PositionalSoundVolumeTest, MixerClientAndRecordScalesInTheirOrder) {
    struct Case {
        const char* what;
        int32_t id, base, mixer, second, effects, client2;
        uint8_t group, unscaled, recordVolume;
        int32_t volume;
    };
    // The group selects the mixer's first or second volume: 200·50/100 = 100 and 200·30/100 = 60.
    // An unscaled record ignores the second client scale. In the truncation case, the exact
    // product 99·½·½·½·254/255 is about 12.3, while truncating after each step ends at 11. The
    // 0x7FFFFFFF case expects the products not to wrap.
    const Case cases[] = {
        {"all full", kSoundId, 100, 100, 100, 100, 100, 0, 0, 255, 100},
        {"the mixer's first volume", kSoundId, 200, 50, 30, 100, 100, 0, 0, 255, 100},
        {"the mixer's second volume for the group", kSoundId, 200, 50, 30, 100, 100, 1, 0, 255, 60},
        {"the record's own volume", kSoundId, 100, 100, 100, 100, 100, 0, 0, 128, 50},
        {"the effects scale", kSoundId, 100, 100, 100, 50, 100, 0, 0, 255, 50},
        {"the second client scale", kSoundId, 100, 100, 100, 100, 40, 0, 0, 255, 40},
        {"the second client scale, record unscaled", kSoundId, 100, 100, 100, 100, 40, 0, 1, 255, 100},
        {"each step truncates", kSoundId, 99, 50, 100, 50, 50, 0, 0, 254, 11},
        {"a base volume that overflows 32 bits when multiplied", kSoundId, 0x7FFFFFFF, 100, 100, 100, 100, 0, 0, 255,
         0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        source_->soundId = c.id;
        source_->baseVolume = c.base;
        world().client().mixer().volume = c.mixer;
        world().client().mixer().secondVolume = c.second;
        MRVN_HOST_VARIABLE(D2CLIENT_OffE1374) = c.effects;
        MRVN_HOST_VARIABLE(D2CLIENT_OffE1378) = c.client2;
        records_[c.id].volumeGroup = c.group;
        records_[c.id].unscaled = c.unscaled;
        records_[c.id].volume = c.recordVolume;
        EXPECT_EQ(RunAt(0, 0), c.volume) << c.what;
    }
}

TEST_F(PositionalSoundVolumeTest, TheEffectsScaleLeavesTheInterfaceIds) {
    MRVN_HOST_VARIABLE(D2CLIENT_OffE1374) = 50;
    // These are the interface-id bounds left at full volume under a 50 effects scale. The ids just
    // beside them are halved.
    for (int32_t id : {1, 15, 52, 71, 4657, 4698}) {
        source_->soundId = id;
        EXPECT_EQ(RunAt(0, 0), 100) << id;
    }
    for (int32_t id : {0, 16, 51, 72, 4656, 4699}) {
        source_->soundId = id;
        EXPECT_EQ(RunAt(0, 0), 50) << id;
    }
}

TEST_F(PositionalSoundVolumeTest, TheStereoBiasQuietensByItsSign) {
    struct Case {
        const char* what;
        int32_t enabled, speakers, bias, flags;
        bool channel;
        int32_t volume;
    };
    // Bias above 50 quietens a sound that has a channel, whether positioned or plain. Bias below
    // 50 quietens only a positioned sound. Nothing changes with 0 or 3 speakers, with the bias
    // disabled, or when the bias is near enough to 50 that b truncates to 0.
    const Case cases[] = {
        {"right: a sound with a channel", 1, 1, 80, kPositionedSound, true, 60},
        {"right, two speakers, a plain sound", 1, 2, 80, 0, true, 60},
        {"right, no channel", 1, 1, 80, kPositionedSound, false, 100},
        {"left: a positioned sound", 1, 1, 20, kPositionedSound, true, 60},
        {"left, a plain sound", 1, 1, 20, 0, true, 100},
        {"full right", 1, 2, 100, kPositionedSound, true, 34},
        {"full left", 1, 2, 0, kPositionedSound, true, 34},
        {"just right of centre: b truncates to 0", 1, 1, 51, kPositionedSound, true, 100},
        {"just left of centre: b truncates to 0", 1, 1, 49, kPositionedSound, true, 100},
        {"b of 1", 1, 1, 52, kPositionedSound, true, 98},
        {"centred", 1, 1, 50, kPositionedSound, true, 100},
        {"other speakers", 1, 3, 80, kPositionedSound, true, 100},
        {"no speakers", 1, 0, 20, kPositionedSound, true, 100},
        {"not enabled", 0, 1, 80, kPositionedSound, true, 100},
    };
    // A factor of 255 leaves the volume unchanged, isolating the bias.
    world().client().mixer().factor = 255;
    for (const Case& c : cases) {
        MRVN_HOST_VARIABLE(D2CLIENT_Off11C280) = c.enabled;
        world().client().mixer().speakers = c.speakers;
        world().client().mixer().bias = c.bias;
        sound_->flags = c.flags;
        sound_->channel = c.channel ? channel_ : nullptr;
        EXPECT_EQ(RunAt(0, 0), c.volume) << c.what;
    }
}

// ---- the channel -----------------------------------------------------------------------------

TEST_F(PositionalSoundVolumeTest, APlainSoundIsPlacedAgainstTheListenerAndKeepsItsFactor) {
    records_[kSoundId].distanceClass = 4;
    records_[kSoundId].volume = 128;
    testing::SoundMixer& mixer = world().client().mixer();
    mixer.listener = 0x1234;
    mixer.factor = 200;
    mixer.pan = -0.5f;
    sound_->flags = 0;
    source_->channelValue = 0.75f;
    source_->baseVolume = 102;

    // Class 4 at this distance plays at full volume: 102·128/255 = 51, then 51·200/255 = 40.
    EXPECT_EQ(RunAt(32, 64, 96), 102 * 128 / 255 * 200 / 255);
    // Argument 0 is 0, arguments 1 and 2 are non-zero, and the remaining arguments are the
    // position scaled by kSoundPositionScale.
    const Words& placed = world().Calls(acc::D2SOUND_Off8B50).last();
    EXPECT_EQ(placed.at(0), 0u);
    EXPECT_NE(placed.at(1), 0u);
    EXPECT_NE(placed.at(2), 0u);
    EXPECT_EQ(Words(placed.begin() + 3, placed.end()),
              (Words{Bits(32 * kSoundPositionScale), Bits(64 * kSoundPositionScale), Bits(96 * kSoundPositionScale)}))
        << "the position scaled by 0.003125";
    EXPECT_EQ(channel_->listener, 0x1234u);
    EXPECT_EQ(channel_->pan, -0.5f) << "the position the listener wrote";
    EXPECT_EQ(channel_->panVolume, 51) << "the volume before the factor";
    EXPECT_FALSE(channel_->positioned);
    EXPECT_EQ(channel_->value, 0.75f);
    // A plain sound is placed with Off8B50 and Off6D80 and never gets SetSoundPosition. Off6CE0
    // comes before the volume.
    EXPECT_EQ(
        world().callOrder({"D2SOUND_Off8B50", "D2SOUND_Off6D80", "D2SOUND_SetSoundPosition", "D2SOUND_Off6CE0",
                           "D2SOUND_SetSoundVolume"}),
        (std::vector<std::string>{"D2SOUND_Off8B50", "D2SOUND_Off6D80", "D2SOUND_Off6CE0", "D2SOUND_SetSoundVolume"}));
    EXPECT_EQ(sound_->volume, 200) << "the factor stands in the stored volume";
    EXPECT_EQ(sound_->x, 32.0f);
    EXPECT_EQ(sound_->y, 64.0f);
    EXPECT_EQ(sound_->z, 96.0f);
    EXPECT_EQ(sound_->channelValue, 0.75f);
}

TEST_F(PositionalSoundVolumeTest, APositionedSoundGetsItsScaledPositionAndKeepsItsFadedVolume) {
    records_[kSoundId].distanceClass = 0;
    records_[kSoundId].volume = 128;
    source_->channelValue = 2.0f;
    // At −230 in class 0 the faded volume is 50, then 50·128/255 = 25.
    EXPECT_EQ(RunAt(-230, 0, 16), 50 * 128 / 255);
    EXPECT_TRUE(channel_->positioned);
    EXPECT_EQ(channel_->position[0], -230 * kSoundPositionScale);
    EXPECT_EQ(channel_->position[1], 0.0f);
    EXPECT_EQ(channel_->position[2], 16 * kSoundPositionScale);
    EXPECT_EQ(channel_->value, 2.0f);
    EXPECT_TRUE(world().Calls(acc::D2SOUND_Off8B50).calls().empty());
    EXPECT_TRUE(world().Calls(acc::D2SOUND_Off6D80).calls().empty());
    EXPECT_EQ(sound_->volume, 50) << "the volume after the distance, before the record's own";
    EXPECT_EQ(sound_->x, -230.0f);
    EXPECT_EQ(sound_->z, 16.0f);
    EXPECT_EQ(sound_->channelValue, 2.0f);

    // Flags without the positioned bit: neither placed nor positioned.
    sound_->flags = 0x1;
    // With no positioned bit, the sound is not placed: 128·100/255 = 50 reaches the channel and
    // 100 is stored.
    EXPECT_EQ(RunAt(0, 0), 128 * 100 / 255);
    EXPECT_EQ(world().callOrder({"D2SOUND_Off8B50", "D2SOUND_Off6D80", "D2SOUND_SetSoundPosition", "D2SOUND_Off6CE0",
                                 "D2SOUND_SetSoundVolume"}),
              (std::vector<std::string>{"D2SOUND_Off6CE0", "D2SOUND_SetSoundVolume"}));
    EXPECT_EQ(sound_->volume, 100);
}

TEST_F(PositionalSoundVolumeTest, NothingReachesTheChannelWhenNothingChanged) {
    struct Case {
        const char* what;
        void (*change)(SoundSource&, PlayingSound&);
        bool reaches;
    };
    // A change to x, y, z, the channel value or the base volume reaches the channel. A NaN in
    // either the source's or the stored channel value does not.
    const Case cases[] = {
        {"nothing", [](SoundSource&, PlayingSound&) {}, false},
        {"x", [](SoundSource& s, PlayingSound&) { s.x += 1; }, true},
        {"y", [](SoundSource& s, PlayingSound&) { s.y += 1; }, true},
        {"z", [](SoundSource& s, PlayingSound&) { s.z += 1; }, true},
        {"the channel value", [](SoundSource& s, PlayingSound&) { s.channelValue = 3; }, true},
        {"the volume", [](SoundSource& s, PlayingSound&) { s.baseVolume = 90; }, true},
        {"the source's value is not a number", [](SoundSource& s, PlayingSound&) { s.channelValue = kNaN; }, false},
        {"the stored value is not a number", [](SoundSource&, PlayingSound& p) { p.channelValue = kNaN; }, false},
    };
    for (const Case& c : cases) {
        source_->x = 10, source_->y = 20, source_->z = 30;
        source_->baseVolume = 100;
        source_->channelValue = 1.5f;
        ComputePositionalSoundVolume(sound_);   // within near: the stored volume is the volume
        ASSERT_EQ(sound_->volume, 100) << c.what;
        c.change(*source_, *sound_);
        world().ClearCalls();
        ComputePositionalSoundVolume(sound_);
        EXPECT_EQ(ChannelCalls() != 0, c.reaches) << c.what;
    }
    // Nor is anything done without a sound or a source.
    world().ClearCalls();
    // A null sound, or a sound without a source, touches neither the channel nor the mixer.
    ComputePositionalSoundVolume(nullptr);
    sound_->source = nullptr;
    ComputePositionalSoundVolume(sound_);
    EXPECT_EQ(ChannelCalls(), 0u);
    EXPECT_TRUE(world().Calls(acc::D2SOUND_Ord10001).calls().empty());
}

TEST_F(PositionalSoundVolumeTest, RunsPerSoundWithoutAllocating) {
    sound_->flags = 0;
    // One plain run and one positioned run bind the host routines of both paths before counting
    // starts.
    RunAt(100, 0);   // binds the host routines
    sound_->flags = kPositionedSound;
    RunAt(200, 0);
    world().ClearCalls();
    {
        testing::AllocationScope scope;
        // x changes before each run, so both runs reach the channel. Only the plain run calls
        // Off8B50.
        source_->x = 150;
        ComputePositionalSoundVolume(sound_);
        sound_->flags = 0;
        source_->x = 250;
        ComputePositionalSoundVolume(sound_);
        EXPECT_EQ(scope.count(), 0u);
    }
    EXPECT_EQ(world().Calls(acc::D2SOUND_SetSoundVolume).calls().size(), 2u);
    EXPECT_EQ(world().Calls(acc::D2SOUND_Off8B50).calls().size(), 1u);
}

// ---- the host's mixing routine ----------------------------------------------------------------

TEST_F(PositionalSoundVolumeTest, TheHostsMixingRoutineReachesItThroughTheBridgeAtBothSites) {
    // The mixing routine is reached through the bridge at two D2Client sites and nowhere else.
    const testing::FoundSites found = testing::ExpectRecordsAtSites(
        {{Code(&MrvnIn_ComputePositionalSoundVolume),
          {{kD2Client, 0x5D944, PatchKind::RetargetToBridge}, {kD2Client, 0x8939E, PatchKind::RetargetToBridge}}}});
    EXPECT_EQ(found.perModule, (std::map<int, int>{{kD2Client, 2}}));

    LoadGameModules();
    ASSERT_EQ(ApplyPatchTable(), 1);
    records_[kSoundId].distanceClass = 0;
    sim::Regs in = testing::kSentinelRegs;
    // The bridge takes the sound in ebx. The other registers keep their sentinels to check they
    // are preserved.
    in.ebx = ToWord(sound_);
    float x = 230;
    for (uint32_t site : {0x5D944u, 0x8939Eu}) {
        source_->x = x;
        // x = 230 gives (400−230)/340 = 50, then 315 gives (400−315)/340 = 25, so each site writes
        // a new volume.
        x += 85;   // 50, then 25: a new volume each time
        // Resetting the channel's volume to -1 shows that this site's call wrote it.
        channel_->volume = -1;
        const sim::CallOutcome out =
            sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Client, site), {}), in, {}, 4);
        testing::ExpectCalleeSavedKept(out, in, site);
        EXPECT_EQ(channel_->volume, site == 0x5D944u ? 50 : 25) << std::hex << site;
        EXPECT_EQ(sound_->x, source_->x) << std::hex << site;
    }
}

}   // namespace
}   // namespace mrvn
