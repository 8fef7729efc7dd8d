// The host reaches the area rules and the preset hook at their patched calls:
// every record at its site, and host caller code of each site running into
// the own function and back with the stack balanced.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/rules/AddedAreaPresets.h"
#include "morvane/rules/AreaModifiers.h"
#include "morvane/rules/AreaRules.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/PatchSites.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

// The three area entry points are each expected as bridge retargets in D2Game: one site for
// monster creation, and two each for the level change and for preset placement. The count of 5 for
// the module is the sum of these listed sites (1 + 2 + 2).
TEST(AreaSites, EveryRecordAtItsSite) {
    const PatchKind bridge = PatchKind::RetargetToBridge;
    const testing::FoundSites found = testing::ExpectRecordsAtSites({
        {Code(&MrvnIn_SpawnMonsterWithAreaRules), {{kD2Game, 0xEF36C, bridge}}},
        {Code(&MrvnIn_HandlePlayerLevelChange), {{kD2Game, 0xE1B03, bridge}, {kD2Game, 0xE1BE2, bridge}}},
        {Code(&MrvnIn_PopulateAddedArea), {{kD2Game, 0xE14D3, bridge}, {kD2Game, 0xE1543, bridge}}},
    });
    EXPECT_EQ(found.perModule, (std::map<int, int>{{kD2Game, 5}}));
}

class AreaSitesRun : public testing::WorldTest {
protected:
    // The world and its level records are built before the host modules load and the patch table
    // is applied, so the patched sites exist when each test calls into them. Setup stops if the
    // table does not report 1.
    void SetUp() override {
        WorldTest::SetUp();
        world().MakeLevelRecords(200);
        game_ = world().game();
        LoadGameModules();
        ASSERT_EQ(ApplyPatchTable(), 1);
    }
    GameInstance* game_ = nullptr;
};

TEST_F(AreaSitesRun, MonsterCreationRemovesSevenValuesAndGivesTheUnitInEax) {
    // The modifier appended to table A gives stat 39 the value 10, which the created monster is
    // expected to carry at the end.
    AppendAreaModifier(game_, AreaModifierTable::A, 0, 39, 10);
    Room* room = world().AddRoom(150, 5000, 5000, 100, 100);
    auto* spawn = world().Allocate<MonsterSpawnRecord>();
    // The monster type goes in ecx, the class 700 in edx and the spawn record in esi. The seven
    // stack words are x 5010, y 5020, the game, the room and 1, 1, 0, and the callee must remove
    // all seven.
    sim::Regs in = testing::kSentinelRegs;
    in.ecx = kUnitMonster;
    in.edx = 700;
    in.esi = ToWord(spawn);
    const sim::CallOutcome out = sim::CallWithRegisters(
        testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0xEF36C), {5010, 5020, ToWord(game_), ToWord(room), 1, 1, 0}),
        in, {}, 4);
    testing::ExpectCalleeSavedKept(out, in, 0xEF36C);
    ASSERT_FALSE(world().created().empty());
    Unit* monster = world().created().back().unit;
    EXPECT_EQ(out.regs.eax, ToWord(monster));
    // The host creation routine is recorded with ecx and edx first, then the seven stack words in
    // order, which makes nine words.
    EXPECT_EQ(world().Calls(acc::D2GAME_OffE1D90).last(),
              (Words{kUnitMonster, 700, 5010, 5020, ToWord(game_), ToWord(room), 1, 1, 0}));
    EXPECT_EQ(world().StatOf(monster, 39), 10);
}

TEST_F(AreaSitesRun, LevelChangeRunsTheHostRoutineFirstAndRemovesOneValue) {
    auto& host = MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffE1610,
                                       [](uint32_t, Unit*, GameInstance*) -> uint32_t { return 0x77; });
    Unit* alice = world().AddPlayer("Alice");
    world().Place(alice, world().AddRoom(150, 5000, 5000, 100, 100), 5010, 5010);
    // Both level change sites take the player in ebx and a single stack word, the game.
    for (uint32_t site : {0xE1B03u, 0xE1BE2u}) {
        sim::Regs in = testing::kSentinelRegs;
        in.ebx = ToWord(alice);
        const sim::CallOutcome out =
            sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Game, site), {ToWord(game_)}), in, {}, 4);
        testing::ExpectCalleeSavedKept(out, in, site);
        EXPECT_EQ(out.regs.eax, 0x77u) << std::hex << site;
        // The host's first argument is the caller's eax, passed on as the sentinel value it held
        // on entry.
        EXPECT_EQ(host.last(), (Words{in.eax, ToWord(alice), ToWord(game_)})) << std::hex << site;
    }
    // One host call per site: the host routine runs first at each site, then the area rules run.
    EXPECT_EQ(host.calls().size(), 2u);
    // Once the area rules have run, the player carries a stat list under the area rules state.
    EXPECT_NE(world().ListByState(alice, kStateAreaRules), nullptr);
}

TEST_F(AreaSitesRun, PresetPlacementTakesGameRoomAndPresetInRegisters) {
    // The town room sits at level 157 and the map room at level 150, so each preset is placed in a
    // different kind of area.
    Room* town = world().AddRoom(157, 5000, 5000, 100, 100);
    Room* map = world().AddRoom(150, 8000, 5000, 100, 100);
    for (uint32_t site : {0xE14D3u, 0xE1543u}) {
        auto* own = world().Allocate<PresetUnit>();
        own->unitType = kUnitObject;
        own->classId = 601;
        auto* host = world().Allocate<PresetUnit>();
        host->unitType = kUnitMonster;
        host->classId = 700;
        struct Call {
            Room* room;
            PresetUnit* preset;
            int32_t madeClass;
            bool byHost;
        };
        // Each site is tried twice. An object preset of class 601 in town is made by the own code
        // as class 620 and leaves eax 0. A monster preset of class 700 on the map goes to the host
        // routine, and its made unit comes back in eax.
        for (const Call& call : {Call{town, own, 620, false}, Call{map, host, 700, true}}) {
            sim::Regs in = testing::kSentinelRegs;
            in.ebx = ToWord(game_);
            in.edi = ToWord(call.room);
            in.esi = ToWord(call.preset);
            const size_t before = world().created().size();
            const sim::CallOutcome out =
                sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Game, site), {}), in, {}, 4);
            testing::ExpectCalleeSavedKept(out, in, site);
            ASSERT_EQ(world().created().size(), before + 1) << std::hex << site;
            Unit* made = world().created().back().unit;
            EXPECT_EQ(made->classId, call.madeClass);
            EXPECT_EQ(out.regs.eax, call.byHost ? ToWord(made) : 0u) << std::hex << site;
        }
    }
    // The host placement routine runs only for the monster preset, once at each of the two sites.
    EXPECT_EQ(world().Calls(acc::D2GAME_OffE13B0).calls().size(), 2u);
}

}   // namespace
}   // namespace mrvn
