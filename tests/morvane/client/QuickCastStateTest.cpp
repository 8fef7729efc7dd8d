// Putting the host's click state at rest: what is cleared everywhere (the two
// flags at +0x11C3F8 and +0x11C3FC among it), and the six overlapping bytes
// cleared only for a player in a town.
#include <gtest/gtest.h>

#include <string>

#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/Unit.h"
#include "morvane/client/QuickCast.h"
#include "tests/morvane/client/QuickCastTestSupport.h"

namespace mrvn::testing {
namespace {

using QuickCastState = QuickCastTest;

constexpr uint32_t kFirstByte = 0x11C3D8, kEndByte = 0x11C400;

TEST_F(QuickCastState, ResetClearsTheClickStateAndTheOverlappingBytesOnlyInATown) {
    struct Case {
        const char* name;
        int32_t level;      // 0: the player stands nowhere
        int32_t unitType;   // of the local "player"
        bool noPlayer;
        bool townBytes;
    };
    const Case cases[] = {
        {"a player in the first act's town", 1, kUnitPlayer, false, true},
        {"a player in the last act's town", 109, kUnitPlayer, false, true},
        {"a player outside a town", 2, kUnitPlayer, false, false},
        {"a player in a level with a town area", 157, kUnitPlayer, false, false},
        {"a player standing nowhere", 0, kUnitPlayer, false, false},
        {"a local unit that is no player, in a town", 1, kUnitMonster, false, false},
        {"no local player", 1, kUnitPlayer, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Unit* local = c.unitType == kUnitPlayer ? client().AddPlayer("Bob") : client().AddUnit(c.unitType, 5);
        if (c.level != 0) world().Place(local, world().AddRoom(c.level), 10, 10);
        client().SetLocalPlayer(c.noPlayer ? nullptr : local);
        for (uint32_t at = kFirstByte; at < kEndByte; ++at) ClickStateByte(at) = 0xAB;
        MRVN_HOST_VARIABLE(D2CLIENT_OffF46C4) = 3;
        MRVN_HOST_VARIABLE(D2CLIENT_OffF46C8) = 4;
        MRVN_HOST_VARIABLE(D2CLIENT_MouseActionState) = 5;
        MRVN_HOST_VARIABLE(D2CLIENT_Off11C2F8) = 1;

        MrvnEdge_ResetQuickCastState();

        EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_OffF46C4), 16);
        EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_OffF46C8), 16);
        EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_MouseActionState), 0);
        EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_Off11C2F8), 0);
        std::string cleared;
        for (uint32_t at = kFirstByte; at < kEndByte; ++at)
            if (ClickStateByte(at) == 0)
                cleared += std::to_string(at - kFirstByte) + " ";
            else
                EXPECT_EQ(ClickStateByte(at), 0xAB) << at;
        // +0x11C3DC..+0x11C3E1 in a town and +0x11C3F8..+0x11C3FF always, counted from +0x11C3D8.
        EXPECT_EQ(cleared, std::string(c.townBytes ? "4 5 6 7 8 9 " : "") + "32 33 34 35 36 37 38 39 ");
    }
}

}   // namespace
}   // namespace mrvn::testing
