// The host's room population call and its level-name call reach the map
// events' functions: both records at their sites, and host caller code run
// through each into the function and back.
#include <gtest/gtest.h>

#include <string>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/client/LevelDisplayName.h"
#include "morvane/client/StatListText.h"
#include "morvane/events/MapEvents.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/PatchSites.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;

// The patch table must hold one record at each site. The game module's room population call is
// retargeted to the mod's own function, and the client module's level-name call is retargeted
// through a bridge. perModule must count exactly one record found in each of the two modules.
TEST(MapEventSites, BothRecordsAtTheirSites) {
    const testing::SitesByTarget expected = {
        {Code(&MrvnEdge_PopulateRoomWithMapEvents), {{kD2Game, 0x2CCB9, PatchKind::RetargetToOwn}}},
        {Code(&MrvnIn_GetLevelDisplayName), {{kD2Client, 0xC1086, PatchKind::RetargetToBridge}}},
    };
    const testing::FoundSites found = testing::ExpectRecordsAtSites(expected);
    EXPECT_EQ(found.perModule, (std::map<int, int>{{kD2Game, 1}, {kD2Client, 1}}));
}

// The game modules are loaded and the patch table applied before each test, so the host call sites
// hold the patched calls. TearDown empties gAreaStatsText, which the level-name test fills.
class MapEventSiteCalls : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        LoadGameModules();
        ASSERT_EQ(ApplyPatchTable(), 1);
    }
    void TearDown() override {
        gAreaStatsText[0] = 0;
        WorldTest::TearDown();
    }
};

TEST_F(MapEventSiteCalls, RoomPopulationTakesTwoStackValuesAndRemovesThem) {
    world().MakeLevelRecords(200);
    auto& populate = MRVN_STAND_IN(world(), D2GAME_Off47A20, [](GameInstance*, Room*) { return 1; });
    // This level 166 room lies in that level's safe rectangle, so it must never reach the host's
    // population. The level 150 room must reach it.
    Room* room = world().AddRoom(166, 20800, 13050, 20, 20);   // in the level's safe rectangle
    Room* open = world().AddRoom(150, 5000, 5000, 20, 20);
    for (Room* r : {room, open}) {
        // The wrapper is host caller code that pushes the game and the room before calling the
        // patched site. The test's CallWithRegisters then checks that the callee removed both
        // words.
        uint8_t* caller =
            testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0x2CCB9), {ToWord(world().game()), ToWord(r)});
        const sim::CallOutcome out = sim::CallWithRegisters(caller, testing::kSentinelRegs, {}, 4);
        // The callee-saved registers must come back as the sentinels went in for either room.
        testing::ExpectCalleeSavedKept(out, testing::kSentinelRegs, 0x2CCB9);
    }
    // Exactly one population call is expected, for the open room only.
    EXPECT_EQ(populate.calls(), (std::vector<std::vector<uint32_t>>{{ToWord(world().game()), ToWord(open)}}));
}

TEST_F(MapEventSiteCalls, LevelNameTakesTheRecordInEbpAndGivesTheTextInEax) {
    // The host's level-name routine is replaced by one returning a fixed name, so the appended
    // part of the result is known.
    MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_GetLevelName, [](int32_t) -> const char16_t* { return u"Vale"; });
    const std::u16string notice = u"\u00FFc3Map notice";
    notice.copy(gAreaStatsText, notice.size());
    gAreaStatsText[notice.size()] = 0;
    alignas(4) uint8_t level[8] = {0, 0, 0, 0, 150};
    alignas(4) uint8_t record[0x18] = {};
    const uint32_t levelAddress = ToWord(level);
    // The record passed in ebp holds, at offset 0x14, the 32-bit address of the level bytes. The
    // patched call reaches the level through that pointer.
    std::memcpy(record + 0x14, &levelAddress, 4);

    sim::Regs in = testing::kSentinelRegs;
    // The host passes the record in ebp rather than on the stack, so the wrapper pushes no
    // arguments.
    in.ebp = ToWord(record);
    const sim::CallOutcome out =
        sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Client, 0xC1086), {}), in, {}, 4);
    testing::ExpectCalleeSavedKept(out, in, 0xC1086);
    // eax holds the address of the result, read here as a zero-terminated UTF-16 string.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(static_cast<uintptr_t>(out.regs.eax))),
              notice + u" \u00FFc4(Vale)");
}

}   // namespace
}   // namespace mrvn
