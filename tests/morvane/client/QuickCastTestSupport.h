// Shared set-up of the quick-cast tests: a local player in the client's
// world, the shared quick-cast state as a fresh process has it, and the
// host's click-state variables readable by name.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/client/QuickCast.h"
#include "simhost/SimHost.h"
#include "tests/morvane/client/FreshClientState.h"
#include "tests/morvane/client/KeyTestSupport.h"
#include "tests/morvane/support/SimClient.h"

namespace mrvn::testing {

class QuickCastTest : public KeyTest {
protected:
    void SetUp() override {
        KeyTest::SetUp();
        ResetQuickCast();
        me_ = client().AddPlayer("Alice");
    }
    void TearDown() override {
        ResetQuickCast();
        KeyTest::TearDown();
    }

    SimClient& client() { return world().client(); }
    Unit* me() { return me_; }

    // The player stands in a room of the level.
    void PlaceIn(int32_t level) { world().Place(me_, world().AddRoom(level), 10, 10); }

    // A byte of D2Client's image near the click state, by its module offset
    // (the six bytes from +0x11C3DC are no whole cell).
    static uint8_t& ClickStateByte(uint32_t offset) {
        return reinterpret_cast<uint8_t*>(&MRVN_HOST_VARIABLE(D2CLIENT_Off11C3DC))[offset - 0x11C3DCu];
    }

private:
    Unit* me_ = nullptr;
};

}   // namespace mrvn::testing
