/*
 * Checks the own data that patch records point host code at. The message tables must hold their
 * (type, code) pairs in host order, and the menu and button tables must sit directly after the
 * screen and key tables. The level-type buffer must be 1020 zero bytes. The timed-event table
 * takes its entries from accessors once PrepareOwnPatchData runs. One fixture uses the world; the
 * other uses a bare sim host at game version 0, and OwnDataReady is checked to follow whether each
 * table is complete.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/PatchOwnData.h"
#include "morvane/core/GameVersion.h"
#include "morvane/rules/ItemRecharge.h"
#include "morvane/top/OwnPatchData.h"
#include "simhost/SimHostTest.h"
#include "tests/morvane/binding/PatchHostImages.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using namespace mrvn::testing;

// Projects each record onto its (type, code) pair, so a whole table can be compared as an ordered
// vector; N comes from the array type.
template <size_t N>
std::vector<std::pair<uint32_t, uint32_t>> Codes(const MessageHandlerRecord (&records)[N]) {
    std::vector<std::pair<uint32_t, uint32_t>> codes;
    for (const auto& r : records) codes.emplace_back(r.type, r.code);
    return codes;
}

// On the world: the tables take their handlers' host addresses, which the
// game's version decides.
using PatchOwnData = WorldTest;

TEST_F(PatchOwnData, MessageTablesInTheHostsLayout) {
    // Preparation runs before any table or address is read, because the checks below depend on the
    // state it leaves.
    PrepareOwnPatchData();
    using Codes_ = std::vector<std::pair<uint32_t, uint32_t>>;
    // Vector equality checks order as well as content: the host reaches entries by position, so
    // swapping two codes would fail.
    EXPECT_EQ(Codes(gControlsScreenTables.screen), (Codes_{{0, 0x201},
                                                           {0, 0x202},
                                                           {0, 0x204},
                                                           {0, 0x205},
                                                           {3, 0x28},
                                                           {3, 0x26},
                                                           {3, 0x25},
                                                           {3, 0x27},
                                                           {3, 0x0D},
                                                           {3, 0x2E},
                                                           {3, 0x08},
                                                           {3, 0x1B},
                                                           {3, 0x20},
                                                           {0, 0x20A}}));
    EXPECT_EQ(Codes(gControlsScreenTables.menu),
              (Codes_{{0, 0x201}, {0, 0x202}, {3, 0x28}, {3, 0x26}, {3, 0x25}, {3, 0x27}, {3, 0x0D}, {3, 0x1B}}));
    EXPECT_EQ(Codes(gCaptureTables.keys), (Codes_{{0, 0x201}, {0, 0x204}, {0, 0x100}, {0, 0x104}, {0, 0x101}}));
    EXPECT_EQ(Codes(gCaptureTables.buttons), (Codes_{{0, 0x207}, {0, 0x20B}, {0, 0x20A}}));

    // The host walks A on into B and C on into D.
    EXPECT_EQ(OwnDataAddress(kMenuTable), OwnDataAddress(kControlsScreenTable) + 14 * 12);
    // The key table holds five entries (see above), so the button table begins 5 * 12 bytes past
    // the key table's address.
    EXPECT_EQ(OwnDataAddress(kCaptureButtonTable), OwnDataAddress(kCaptureKeyTable) + 5 * 12);
    // Buffer L's own-data address is the array itself, with no displacement.
    EXPECT_EQ(OwnDataAddress(kLevelTypeBuffer), Address(gLevelTypeBuffer));
    EXPECT_EQ(sizeof gLevelTypeBuffer, 1020u);
    EXPECT_TRUE(
        std::all_of(std::begin(gLevelTypeBuffer), std::end(gLevelTypeBuffer), [](uint8_t b) { return b == 0; }));
}

// The fixture unbinds everything and fixes version 0 before each test. Teardown undoes this in
// reverse: it resets the version to -1 and unbinds again, so no binding leaks into the next test.
class PatchOwnDataHostTest : public SimHostTest {
protected:
    void SetUp() override {
        SimHostTest::SetUp();
        UnbindAllForTests();
        SetGameVersionForTests(0);
    }
    void TearDown() override {
        SetGameVersionForTests(-1);
        UnbindAllForTests();
        SimHostTest::TearDown();
    }
};

TEST_F(PatchOwnDataHostTest, TimedEventTableTakesTheHostRoutinesFromTheirAccessors) {
    // The table is process-global, so it is saved here and copied back at the end; only EXPECTs
    // follow, so the restore always runs.
    std::array<uint32_t, kTimedEventTypes> saved;
    std::copy(std::begin(TimedEventHandlerTable), std::end(TimedEventHandlerTable), saved.begin());
    // Expected host addresses are computed from this simulated D2GAME base.
    uint8_t* game = sim::AddModule("D2GAME.dll", 0x100000).base;

    // Zeroing first makes the readiness check start from an unprepared table.
    std::fill(std::begin(TimedEventHandlerTable), std::end(TimedEventHandlerTable), 0u);
    EXPECT_FALSE(OwnDataReady(kTimedEventHandlerTable));   // nothing prepared yet
    PrepareOwnPatchData();
    const uint32_t own = Address(reinterpret_cast<const void*>(&MrvnEdge_ItemTimedEventHandler));
    for (int type = 0; type < kTimedEventTypes; ++type) {
        // For example, type 4 must hold the game base + 0xD1790, type 12 base + 0xD1780, and type
        // 3 the own edge handler; every other type stays 0.
        const uint32_t want = type == 3    ? own
                              : type == 4  ? Address(game + 0xD1790)
                              : type == 12 ? Address(game + 0xD1780)
                                           : 0;
        EXPECT_EQ(TimedEventHandlerTable[type], want) << "type " << type;
    }
    EXPECT_TRUE(OwnDataReady(kTimedEventHandlerTable));
    // Clearing one filled entry makes the table not ready, even though most types are legitimately
    // 0.
    TimedEventHandlerTable[12] = 0;
    EXPECT_FALSE(OwnDataReady(kTimedEventHandlerTable)) << "every entry of a row is needed";
    std::copy(saved.begin(), saved.end(), std::begin(TimedEventHandlerTable));
}

}   // namespace
}   // namespace mrvn
