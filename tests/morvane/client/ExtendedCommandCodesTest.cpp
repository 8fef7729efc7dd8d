// The mod's sound codes in the host's command-code handler, directly and from
// the host's caller at its bridged site.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/client/ExtendedCommandCodes.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/PatchSites.h"
#include "tests/morvane/support/SimClient.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

class ExtendedCommandCodesTest : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // The host's command-code routine is replaced by one that returns the sum of its five
        // arguments. That way a forwarded call's result shows whether it received the arguments
        // unchanged.
        MRVN_STAND_IN_BRIDGED(
            world(), D2CLIENT_Off23F20,
            [](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e) { return a + b + c + d + e; });
    }
};

TEST_F(ExtendedCommandCodesTest, CodesByRange) {
    // One unit of each table type with id 0x85: the code picks the table.
    Unit* units[6] = {};
    // This adds units of types 0 to 5, all with id 0x85. In the cases below, code 240 plays on the
    // type 0 unit, 241 on type 1, 243 on type 3 and 245 on type 5.
    for (int32_t type = 0; type < 6; ++type) units[type] = world().client().AddUnit(type, 3, 0x85);
    struct Case {
        uint32_t code, id;
        Unit* played;   // null: nothing plays
    };
    // Code 242 is asked for id 0x86, which no unit has. Codes 246, 248, 249 and 0xFFFFFFFF play
    // nothing even though the unit exists.
    const Case cases[] = {
        {240, 0x85, units[0]}, {241, 0x85, units[1]}, {243, 0x85, units[3]},
        {245, 0x85, units[5]}, {242, 0x86, nullptr},  {246, 0x85, nullptr},
        {248, 0x85, nullptr},  {249, 0x85, nullptr},  {0xFFFFFFFF, 0x85, nullptr},
    };
    for (const Case& c : cases) {
        world().ClearCalls();   // clears the sound log too
        const size_t before = world().client().sounds().size();
        // Every one of these codes answers 0 and never reaches the host's routine. The last
        // argument, 0x10123, is cut to its low 16 bits, giving sound 0x123.
        EXPECT_EQ(HandleExtendedCommandCodes(1, c.id, c.code, 2, 0x10123), 0u) << c.code;
        EXPECT_TRUE(world().Calls(acc::D2CLIENT_Off23F20).calls().empty()) << c.code;
        if (c.played == nullptr) {
            EXPECT_EQ(world().client().sounds().size(), before) << c.code;
            continue;
        }
        ASSERT_EQ(world().client().sounds().size(), before + 1) << c.code;
        const testing::SoundCall& sound = world().client().sounds().back();
        EXPECT_EQ(sound.sound, 0x123) << "the 16-bit sound id";
        EXPECT_EQ(sound.unit, c.played) << c.code;
        EXPECT_EQ(sound.a, 0);
        EXPECT_EQ(sound.b, 0);
        EXPECT_EQ(sound.c, 0);
    }
    // Codes below 240 go to the host's routine with the same five values, and its answer is
    // returned. For code 0 that is 1 + 0x85 + 0 + 2 + 7 = 147.
    for (uint32_t code : {0u, 239u}) {
        world().ClearCalls();
        EXPECT_EQ(HandleExtendedCommandCodes(1, 0x85, code, 2, 7), 1 + 0x85 + code + 2 + 7);
        EXPECT_EQ(world().Calls(acc::D2CLIENT_Off23F20).calls(), (std::vector<Words>{{1, 0x85, code, 2, 7}}));
    }
}

TEST_F(ExtendedCommandCodesTest, TheHostsCallerReachesItThroughTheBridge) {
    // Exactly one patch record sends D2Client's call at 0xAD74E to the bridge of
    // MrvnIn_HandleExtendedCommandCodes.
    const testing::FoundSites found = testing::ExpectRecordsAtSites(
        {{Code(&MrvnIn_HandleExtendedCommandCodes), {{kD2Client, 0xAD74E, PatchKind::RetargetToBridge}}}});
    EXPECT_EQ(found.perModule, (std::map<int, int>{{kD2Client, 1}}));

    Unit* monster = world().client().AddUnit(kUnitMonster, 3, 0x40);
    LoadGameModules();
    ASSERT_EQ(ApplyPatchTable(), 1);
    sim::Regs in = testing::kSentinelRegs;
    // The host's caller passes the unit id in ecx and the code in edx, and the sound 0x77 on the
    // stack. With code 241 the sound lands on the monster.
    in.ecx = 0x40;
    in.edx = 241;
    sim::CallOutcome out =
        sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Client, 0xAD74E), {0x77}), in, {}, 4);
    // The bridge must hand back the callee-saved registers that the host's caller relies on.
    testing::ExpectCalleeSavedKept(out, in, 0xAD74E);
    ASSERT_EQ(world().client().sounds().size(), 1u);
    EXPECT_EQ(world().client().sounds()[0].unit, monster);
    EXPECT_EQ(world().client().sounds()[0].sound, 0x77);

    in.edx = 12;
    out = sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Client, 0xAD74E), {0x77}), in, {}, 4);
    testing::ExpectCalleeSavedKept(out, in, 0xAD74E);
    // For a code below 240, the bridge forwards ebx and esi as the first and fourth arguments, and
    // eax carries the host routine's sum back to the caller.
    EXPECT_EQ(world().Calls(acc::D2CLIENT_Off23F20).calls(), (std::vector<Words>{{in.ebx, 0x40, 12, in.esi, 0x77}}));
    EXPECT_EQ(out.regs.eax, in.ebx + 0x40 + 12 + in.esi + 0x77);
}

}   // namespace
}   // namespace mrvn
