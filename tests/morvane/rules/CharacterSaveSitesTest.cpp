// The host reaches the save writer at its three calls and the save reader
// through its bridge at its two: every record where it sits, and host caller
// code of both shapes running into the own functions and back with the
// stack balanced and the host's kept registers kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/rules/SaveExtension.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/rules/CharacterSaveWorld.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/PatchSites.h"

namespace mrvn {
namespace {

using testing::ToWord;

constexpr uint32_t kWriterSites[] = {0x53EA7, 0x53F94, 0x5403F};
constexpr uint32_t kReaderSites[] = {0x5618C, 0x56389};

TEST(CharacterSaveSites, EveryRecordAtItsSite) {
    testing::SitesByTarget expected;
    for (uint32_t offset : kWriterSites)
        expected[Code(&MrvnEdge_WriteCharacterSave)].insert({kD2Game, offset, PatchKind::RetargetToOwn});
    for (uint32_t offset : kReaderSites)
        expected[Code(&MrvnIn_ReadCharacterSave)].insert({kD2Game, offset, PatchKind::RetargetToBridge});
    const testing::FoundSites found = testing::ExpectRecordsAtSites(expected);
    EXPECT_EQ(found.perKind,
              (std::map<PatchKind, int>{{PatchKind::RetargetToOwn, 3}, {PatchKind::RetargetToBridge, 2}}));
    EXPECT_EQ(found.perModule, (std::map<int, int>{{kD2Game, 5}}));
}

class CharacterSaveCallers : public testing::CharacterSaveWorld {
protected:
    void SetUp() override {
        CharacterSaveWorld::SetUp();
        buffer_.assign(kSaveImageMinimumCapacity, 0);
        image_ = buffer_.data();
        capacity_ = kSaveImageMinimumCapacity;
        made_ = player_;
        LoadGameModules();
        ASSERT_EQ(ApplyPatchTable(), 1);
    }
    std::vector<uint8_t> buffer_;
};

TEST_F(CharacterSaveCallers, TheWriterIsFastcallWithFiveStackValues) {
    for (uint32_t site : kWriterSites) {
        journal_.clear();
        uint32_t size = 0xDEAD;
        sim::Regs in = testing::kSentinelRegs;
        in.ecx = ToWord(player_);
        in.edx = ToWord(game_);
        const sim::CallOutcome out =
            sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Game, site),
                                                           {ToWord(image_), ToWord(&size), capacity_, 0x11, 0x22}),
                                   in, {}, 4);
        testing::ExpectCalleeSavedKept(out, in, site);
        EXPECT_EQ(out.regs.eax, 0u) << std::hex << site;
        EXPECT_EQ(size, kSaveStepBytes * 10 + 4 + 3 + 6 + 44 + 3 + 3) << std::hex << site;
        EXPECT_EQ(journal_.size(), 14u) << std::hex << site;
    }
    // A refusal comes back the same way.
    uint32_t size = 0xDEAD;
    sim::Regs in = testing::kSentinelRegs;
    in.ecx = ToWord(world().AddMonster(3));
    in.edx = ToWord(game_);
    const sim::CallOutcome out = sim::CallWithRegisters(
        testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0x53F94), {ToWord(image_), ToWord(&size), capacity_, 0, 0}),
        in, {}, 4);
    testing::ExpectCalleeSavedKept(out, in, 0x53F94);
    EXPECT_EQ(out.regs.eax, kSaveRefused);
    EXPECT_EQ(size, 0u);
}

TEST_F(CharacterSaveCallers, TheReaderTakesTheSizeInEaxAndRemovesSeven) {
    const uint32_t cursor = 11 * loadBytes_;
    const uint8_t block[] = {'m', 'v', 0x01, 0x09, 's', 'u', 0, 'b', 'k', 1, 0, 0, 0};
    std::memcpy(image_ + cursor, block, sizeof(block));
    for (uint32_t site : kReaderSites) {
        PlayerDataOf(player_)->earnedFlags = 0;
        Unit* place = nullptr;
        sim::Regs in = testing::kSentinelRegs;
        in.eax = cursor + sizeof(block);
        const sim::CallOutcome out = sim::CallWithRegisters(
            testing::WrapHostCallAt(testing::SiteAt(kD2Game, site),
                                    {ToWord(game_), ToWord(record_), ToWord(image_), ToWord(&place), 5, 6, 7}),
            in, {}, 4);
        testing::ExpectCalleeSavedKept(out, in, site);
        EXPECT_EQ(out.regs.eax, 0u) << std::hex << site;
        EXPECT_EQ(place, player_) << std::hex << site;
        // A 0x0901 block's "st" is missing here: the sections before it were read.
        EXPECT_EQ(PlayerDataOf(player_)->earnedFlags, 1u) << std::hex << site;
        EXPECT_EQ(PlayerDataOf(player_)->saveExtensionVersion, 0x0901) << std::hex << site;
    }
    // Without the host record: 7, and still balanced.
    Unit* place = player_;
    sim::Regs in = testing::kSentinelRegs;
    in.eax = 100;
    const sim::CallOutcome out =
        sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0x56389),
                                                       {ToWord(game_), 0, ToWord(image_), ToWord(&place), 5, 6, 7}),
                               in, {}, 4);
    testing::ExpectCalleeSavedKept(out, in, 0x56389);
    EXPECT_EQ(out.regs.eax, kLoadWithoutRecord);
    EXPECT_EQ(place, nullptr);
}

// A read that throws part way, through the reader's site and edge: the host
// gets what a failed step gives for an answer outside its table, and the
// player the read made is taken out of its room and freed, as a failed
// step's is; the place for it is left empty.
TEST_F(CharacterSaveCallers, AReadThatThrowsFreesThePlayerItMade) {
    const char* const cases[] = {"a load step", "the note of the player's mana"};
    for (const std::string what : cases) {
        SCOPED_TRACE(what);
        Unit* made = world().AddPlayer("Made");
        world().Place(made, room_, 30, 30);
        made_ = made;
        InstallLoadSteps();
        if (what == "a load step") {
            MRVN_STAND_IN(world(), D2GAME_OffECF30, [](uint32_t, uint32_t, uint32_t, uint32_t) -> uint32_t {
                throw std::runtime_error("the host's step failed");
            });
        } else {
            MRVN_STAND_IN(world(), D2COMMON_GetUnitStat, [this, made](Unit* unit, int32_t stat, int32_t layer) {
                if (unit == made && stat == 8) throw std::runtime_error("the host's stat read failed");
                return world().StatOf(unit, stat, layer);
            });
        }
        Unit* place = player_;   // whatever the host's place held before
        sim::Regs in = testing::kSentinelRegs;
        in.eax = 11 * loadBytes_;
        const sim::CallOutcome out = sim::CallWithRegisters(
            testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0x56389),
                                    {ToWord(game_), ToWord(record_), ToWord(image_), ToWord(&place), 5, 6, 7}),
            in, {}, 4);
        testing::ExpectCalleeSavedKept(out, in, what);
        EXPECT_EQ(out.regs.eax, kResultBase + kLoadAnswerOutsideTable);
        EXPECT_EQ(place, nullptr);
        const auto& removed = world().removed();
        EXPECT_EQ(std::count(removed.begin(), removed.end(), made), 1);
        EXPECT_EQ(std::count(removed.begin(), removed.end(), player_), 0) << "the place's old value is not freed";
        const auto& log = world().UnitLog(made);
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()),
                  (std::vector<std::string>{"Ord10885 its room", "Freed"}));
    }
}

}   // namespace
}   // namespace mrvn
