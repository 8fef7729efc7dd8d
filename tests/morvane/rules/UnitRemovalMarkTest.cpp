// The removal mark before the host's request routine.
#include "morvane/binding/HostEdges.h"
#include "morvane/rules/UnitRemovalMark.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

class UnitRemovalMark : public testing::WorldTest {};

TEST_F(UnitRemovalMark, TheRequestsUnitIsMarkedAndTheValuesGoOnUnchanged) {
    // The host's request routine is replaced by a lambda returning 0x75E, so each call below shows
    // that the mark routine hands back the host's result unchanged.
    MRVN_STAND_IN(world(), D2GAME_Off75E10, [](GameInstance*, HostRequest*, int32_t) { return 0x75E; });
    Unit* monster = world().AddMonster(7);
    monster->flags = 0x41;
    auto* withUnit = world().Allocate<HostRequest>(kHostRequestSize);
    withUnit->unit = monster;
    auto* withoutUnit = world().Allocate<HostRequest>(kHostRequestSize);
    // A request with a unit, one without a unit, and no request at all each reach the host routine
    // with the same three values; only the first has a unit whose flags are marked.
    for (HostRequest* request : {withUnit, withoutUnit, static_cast<HostRequest*>(nullptr)}) {
        world().ClearCalls();
        EXPECT_EQ(MrvnEdge_MarkUnitBeforeRemoval(world().game(), request, 3), 0x75E);
        EXPECT_EQ(world().Calls(acc::D2GAME_Off75E10).last(), (Words{ToWord(world().game()), ToWord(request), 3}));
    }
    EXPECT_EQ(monster->flags, 0x41u | kUnitFlagRemovalRequested) << "the unit's other flags are kept";
}

}   // namespace
}   // namespace mrvn
