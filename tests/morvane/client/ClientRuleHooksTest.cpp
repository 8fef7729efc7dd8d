// Hireling descriptions, the UI option setter, the level cap of two skills and
// the 0x2B notice on the simulated world, and the host reaching each at its
// patched sites.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/PatchAppliers.h"
#include "morvane/client/ClientRuleHooks.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/PatchSites.h"
#include "tests/morvane/support/SimClient.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;

// Each description key resolves to the key in angle brackets, so a test can see which key was
// looked up. The host routines answer with values built from their arguments: 0xF2D0 + option, a +
// b + value, and 0x353 for an uncapped skill. This lets each hook's forwarding be checked.
class ClientRuleHooksTest : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        world().SetString(0, u"(none)");
        for (const char* key : kMercenaryDescriptionKeys)
            world().SetKeyString(key, u"<" + std::u16string(key, key + std::char_traits<char>::length(key)) + u">");
        // The lambda returns a pointer into hostText_, which stays valid for the fixture's life
        // while the string is not reassigned.
        MRVN_STAND_IN(world(), D2COMMON_GetHirelingDescriptionText, [this](int32_t) { return hostText_.c_str(); });
        MRVN_STAND_IN(world(), D2WIN_OffF2D0, [](uint32_t option) { return 0xF2D0 + option; });
        MRVN_STAND_IN(world(), D2CLIENT_Off5F090, [] {});
        MRVN_STAND_IN(world(), D2CLIENT_OffBE860, [] {});
        MRVN_STAND_IN(world(), D2COMMON_Ord10353, [](UnitSkill*) { return 0x353; });
        MRVN_STAND_IN(world(), D2COMMON_Off26F0, [](uint32_t a, uint32_t b, uint32_t value) { return a + b + value; });
        world().MakeSkillRecords(600);
    }
    std::u16string hostText_ = u"host text";
};

// The fourteen keys exactly, two of them with a trailing blank.
TEST_F(ClientRuleHooksTest, MercenaryDescriptionsByKind) {
    const char16_t* expected[] = {
        u"(none)",         u"<MercDescfarw>", u"<MercDesccarw>", u"<MercDesccomb>",
        u"<MercDescdef >", u"<MercDescoff >", u"<MercDescfire>", u"<MercDesccold>",
        u"<MercDescltng>", u"<MercDescmght>", u"<MercDescfrnz>", u"<MercDescwwnd>",
        u"<MercDescascd>", u"<MercDescascl>", u"<MercDescparw>", u"host text",
    };
    // Kind 0 gives string 0, kinds 1 to 14 give the keys in order, and kinds 15 and -1 go to the
    // host routine, so it is called exactly twice.
    for (int32_t kind = 0; kind <= 15; ++kind) {
        const char16_t* text = GetMercenaryDescription(kind);
        ASSERT_NE(text, nullptr) << kind;
        EXPECT_EQ(std::u16string(text), expected[kind]) << kind;
    }
    EXPECT_EQ(world().Calls(acc::D2COMMON_GetHirelingDescriptionText).last(), (std::vector<uint32_t>{15}));
    EXPECT_EQ(std::u16string(GetMercenaryDescription(-1)), u"host text");
    EXPECT_EQ(world().Calls(acc::D2COMMON_GetHirelingDescriptionText).calls().size(), 2u);
}

// The option is the value's low byte: 0x1FF gives 0xFF, 0x304 gives 4 and 0x105 gives 5. Only
// options above 4 call both view routines, so 0x304 shows that the high byte does not trigger a
// refresh.
TEST_F(ClientRuleHooksTest, OptionsAbove4AlsoRefreshTheView) {
    struct Case {
        uint32_t value, option;
        bool refresh;
    };
    const Case cases[] = {{0, 0, false},       {4, 4, false},     {5, 5, true},
                          {0x1FF, 0xFF, true}, {0x304, 4, false}, {0x105, 5, true}};
    for (const Case& c : cases) {
        world().ClearCalls();
        EXPECT_EQ(SetClientUiOptionHook(c.value), 0xF2D0 + c.option) << std::hex << c.value;
        EXPECT_EQ(world().Calls(acc::D2WIN_OffF2D0).last(), (std::vector<uint32_t>{c.option}));
        EXPECT_EQ(world().Calls(acc::D2CLIENT_Off5F090).calls().size(), c.refresh ? 1u : 0u) << std::hex << c.value;
        EXPECT_EQ(world().Calls(acc::D2CLIENT_OffBE860).calls().size(), c.refresh ? 1u : 0u) << std::hex << c.value;
    }
}

// Skills 513 and 514 answer 99 without calling the host; their neighbours 512 and 515 get the
// host's 0x353. A null skill answers 0 without a host call, so the host is reached exactly twice.
TEST_F(ClientRuleHooksTest, SkillsCappedAt99) {
    Unit* player = world().AddPlayer("Alice");
    for (auto [skillId, expected] :
         {std::pair{513, 99}, std::pair{514, 99}, std::pair{512, 0x353}, std::pair{515, 0x353}}) {
        UnitSkill* skill = world().GiveSkill(player, skillId, 1);
        EXPECT_EQ(MrvnEdge_SkillLevelCap99Hook(skill), expected) << skillId;
    }
    EXPECT_EQ(MrvnEdge_SkillLevelCap99Hook(nullptr), 0);
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10353).calls().size(), 2u);
}

TEST_F(ClientRuleHooksTest, Notice2BIsSentBeforeTheHostAnswers) {
    // The message is 0x2B followed by the third value's four bytes, least significant first, and
    // the answer is the host's 1 + 2 + 0x04030201.
    EXPECT_EQ(MrvnEdge_SendMessage2BHook(1, 2, 0x04030201), 3u + 0x04030201);
    ASSERT_EQ(world().client().sent().size(), 1u);
    EXPECT_EQ(world().client().sent()[0].bytes(), (std::vector<uint8_t>{0x2B, 1, 2, 3, 4}));
    EXPECT_EQ(world().Calls(acc::D2COMMON_Off26F0).last(), (std::vector<uint32_t>{1, 2, 0x04030201}));
}

// ---- the host's calls at the patched sites ----------------------------------------------

class ClientRuleSites : public ClientRuleHooksTest {
protected:
    // Loads the modules and applies the patch table; SetUp stops unless it reports 1.
    void SetUp() override {
        ClientRuleHooksTest::SetUp();
        LoadGameModules();
        ASSERT_EQ(ApplyPatchTable(), 1);
    }
};

TEST_F(ClientRuleSites, EachSiteReachesItsRule) {
    // ecx carries kind 4, which picks the fifth key, "MercDescdef " with its trailing blank.
    for (uint32_t site : {0x49ADDu, 0x49B52u}) {
        sim::Regs in = testing::kSentinelRegs;
        in.ecx = 4;
        const sim::CallOutcome out =
            sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Client, site), {}), in, {}, 4);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(static_cast<uintptr_t>(out.regs.eax))),
                  u"<MercDescdef >");
        EXPECT_EQ(out.bytesRemoved, 0);
        testing::ExpectCalleeSavedKept(out, in, site, testing::StackCheck::Unchecked);
    }
    // ecx carries 0x206, whose low byte is 6, above 4, so each of the nine sites answers 0xF2D0 +
    // 6 and refreshes the view once.
    for (uint32_t site : {0x4301Fu, 0x44EC8u, 0x718D6u, 0x71C23u, 0x71D68u, 0x71EA8u, 0x89E34u, 0xA7F7Cu, 0xC1524u}) {
        sim::Regs in = testing::kSentinelRegs;
        in.ecx = 0x206;
        world().ClearCalls();
        const sim::CallOutcome out =
            sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Client, site), {}), in, {}, 4);
        EXPECT_EQ(out.regs.eax, 0xF2D0u + 6) << std::hex << site;
        EXPECT_EQ(world().Calls(acc::D2CLIENT_OffBE860).calls().size(), 1u) << std::hex << site;
        EXPECT_EQ(out.bytesRemoved, 0);
        testing::ExpectCalleeSavedKept(out, in, site, testing::StackCheck::Unchecked);
    }
    UnitSkill* capped = world().GiveSkill(world().AddPlayer("Alice"), 514, 1);
    // Skill 514 is capped, so both sites answer 99.
    for (uint32_t site : {0x28C71u, 0x3E93Fu}) {
        const sim::Regs in = testing::kSentinelRegs;
        const sim::CallOutcome out = sim::CallWithRegisters(
            testing::WrapHostCallAt(testing::SiteAt(kD2Client, site), {ToWord(capped)}), in, {}, 4);
        EXPECT_EQ(out.regs.eax, 99u) << std::hex << site;
        EXPECT_EQ(out.bytesRemoved, 0) << "the entry is removed";
        testing::ExpectCalleeSavedKept(out, in, site, testing::StackCheck::Unchecked);
    }
    // The caller removes the three values itself: they are still there after the call.
    const sim::Regs in = testing::kSentinelRegs;
    const sim::CallOutcome out = sim::CallWithRegisters(
        testing::WrapHostCallAtMeasured(testing::SiteAt(kD2Common, 0x182ED), {1, 2, 0x7F}), in, {}, 4);
    // 1 + 2 + 0x7F = 0x82; esi's 12 is three four-byte values, and the notice carries 0x7F as its
    // first byte.
    EXPECT_EQ(out.regs.eax, 0x82u);
    EXPECT_EQ(out.regs.esi, 12u) << "the three values stay for the caller to remove";
    EXPECT_EQ(out.bytesRemoved, 0);
    EXPECT_EQ(out.regs.ebx, in.ebx);
    EXPECT_EQ(out.regs.edi, in.edi);
    EXPECT_EQ(out.regs.ebp, in.ebp);
    EXPECT_EQ(world().client().sent().back().bytes(), (std::vector<uint8_t>{0x2B, 0x7F, 0, 0, 0}));
}

}   // namespace
}   // namespace mrvn
