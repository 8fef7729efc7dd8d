// A skill's target search: the radius by the unit's owner, the preferred unit
// over a nearer one, units without a path passed over.
#include <gtest/gtest.h>

#include <vector>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/rules/SkillTargetSearch.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;

class SkillTargetSearchTest : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        world().AddLevel(2, 0);
        room_ = world().AddRoom(2, 0, 0, 200, 200);
        MRVN_STAND_IN(world(), D2COMMON_Ord11133, [](Unit*) { return 10; });
    }
    Unit* Monster(int32_t x, int32_t y) {
        Unit* unit = world().AddMonster(7);
        world().Place(unit, room_, x, y);
        return unit;
    }
    Room* room_ = nullptr;
};

TEST_F(SkillTargetSearchTest, RadiusByTheOwner) {
    Unit* alice = world().AddPlayer("Alice");
    Unit* wolf = world().AddMonster(7);
    Unit* missile = world().AddMissile(3);
    Unit* loose = world().AddMonster(7);
    loose->game = nullptr;   // the owner look-up finds none
    EXPECT_EQ(TargetSearchRadius(wolf), 13) << "a monster, its own owner";
    EXPECT_EQ(TargetSearchRadius(alice), 10 + 5 + 2) << "a player";
    EXPECT_EQ(TargetSearchRadius(missile), 12) << "another type";
    EXPECT_EQ(TargetSearchRadius(loose), 12) << "none";
}

TEST_F(SkillTargetSearchTest, PreferredUnitWinsOverANearerOneAndUnitsWithoutAPathArePassedOver) {
    // Squared distances from the caster: near 64, far 98; the unit without a
    // path would read as (0, 0), 50 away, were it not passed over.
    Unit* caster = Monster(5, 5);
    Unit* near = Monster(13, 5);
    Unit* far = Monster(12, 12);
    Unit* nearest = Monster(1, 1);
    nearest->path = nullptr;   // in the room's chain, without a path
    world().SetAreaFilter([caster](uint32_t, Unit*, Unit* unit) { return unit != caster; });

    EXPECT_EQ(SkillTargetSearch(0x4, far->unitId, world().game(), caster, 5, 5), far);
    const testing::AreaWalk& walk = world().areaWalks().back();
    EXPECT_EQ(walk.filter, 0xA787u);
    EXPECT_EQ(walk.radius, 13);
    EXPECT_EQ(walk.x, 5);
    EXPECT_EQ(walk.visited.size(), 3u) << "the walk hands over the unit without a path";
    EXPECT_EQ(walk.source, caster);
    EXPECT_EQ(walk.last, 0);

    EXPECT_EQ(SkillTargetSearch(0, -1, world().game(), caster, 5, 5), near) << "no preferred unit: the nearest";
    EXPECT_EQ(SkillTargetSearch(0, nearest->unitId, world().game(), caster, 5, 5), near)
        << "a preferred unit without a path is passed over too";
    EXPECT_EQ(::SkillTargetSearchHook(0, -1, 0xED1, 0xED2, world().game(), caster, 5, 5), near);
}

TEST_F(SkillTargetSearchTest, SearchAllocatesNothing) {
    Unit* caster = Monster(50, 50);
    Monster(52, 50);
    Monster(58, 50);
    SkillTargetSearch(0, -1, world().game(), caster, 50, 50);
    {
        testing::AllocationScope scope;
        SkillTargetSearch(0, -1, world().game(), caster, 50, 50);
        EXPECT_EQ(scope.count(), 0u);
    }
    EXPECT_EQ(world().areaWalks().back().visited.size(), 3u);
}

}   // namespace
}   // namespace mrvn
