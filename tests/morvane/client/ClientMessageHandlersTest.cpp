// The client's handlers of the server's messages, on the simulated world with
// a local player: what each writes or hands on, every bound at its edge, and
// the host's own handlers that still get their messages.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/client/BuffTimers.h"
#include "morvane/client/ClientMessageHandlers.h"
#include "morvane/client/StatListText.h"
#include "morvane/core/Settings.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/rules/StashPages.h"
#include "morvane/shared/ClientState.h"
#include "morvane/shared/CustomMessages.h"
#include "morvane/shared/TimedStates.h"
#include "morvane/skills/MessageHandlers.h"
#include "tests/morvane/binding/BindingTestSupport.h"
#include "tests/morvane/support/SimClient.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Bytes = std::vector<uint8_t>;
using Words = std::vector<uint32_t>;

// Offsets of player data bytes that differ between two copies.
std::vector<size_t> ChangedBytes(const Bytes& before, const PlayerData* after) {
    // Compares only the first before.size() bytes, so after must hold at least that many. Snapshot
    // copies exactly kPlayerDataSize bytes, so the two ranges match. Offsets are pushed in
    // ascending order, so a test can compare the result directly against a sorted list such as
    // {0x270, 0x271, 0x272, 0x273}.
    std::vector<size_t> changed;
    for (size_t i = 0; i < before.size(); ++i)
        if (before[i] != after->bytes[i]) changed.push_back(i);
    return changed;
}

// Every test here runs on a world with the player "Alice" as the client's local player. The two
// globals the handlers write, the buff timers and gCurrentStashPage, start and end each test at
// rest.
class ClientMessages : public testing::WorldTest {
protected:
    void SetUp() override {
        // The base SetUp runs first, because world() must exist before its grids can be sized.
        WorldTest::SetUp();
        // Stash pages of 10 x 10 in a 40 x 40 store, so every page can be shown.
        world().SetGridSize(kStashPageGrid, 10, 10);
        world().SetGridSize(kStashStoreGrid, 40, 40);
        // The buff timers and gCurrentStashPage are globals shared by every test, so they are
        // reset here and again in TearDown. Without this, a timer or page left behind by one test
        // would show up in the next.
        ClearBuffTimers();
        gCurrentStashPage = 0;
        player_ = world().AddPlayer("Alice");
        // The handlers look up the local player through the client. Tests of the no-local-player
        // path set it to nullptr themselves.
        world().client().SetLocalPlayer(player_);
        // These four host handlers get empty bodies that take the message pointer. Their calls are
        // still recorded in the world's call journal, which the forwarding test reads.
        for (HostAccessor* handler :
             {&acc::D2CLIENT_OffAC800, &acc::D2CLIENT_OffAE080, &acc::D2CLIENT_OffABF50, &acc::D2CLIENT_OffADD30})
            world().Stand<void MRVN_FASTCALL(const uint8_t*)>(*handler, [](const uint8_t*) {});
        // PlaySound answers 0 through the bridged convention. The stash page test reads the words
        // of its recorded call.
        MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_PlaySound, [](int32_t, Unit*, int32_t, int32_t, int32_t) { return 0; });
    }
    void TearDown() override {
        // The globals are cleared before the base TearDown, mirroring SetUp.
        ClearBuffTimers();
        gCurrentStashPage = 0;
        WorldTest::TearDown();
    }
    // Reads player_'s data even after the local player has been cleared, so tests can show that
    // nothing was written.
    PlayerData* data() { return PlayerDataOf(player_); }
    // A full copy of the player data, to be compared later with ChangedBytes.
    Bytes Snapshot() { return Bytes(data()->bytes, data()->bytes + kPlayerDataSize); }

    // The client's messages to the server since `mark`.
    std::vector<Bytes> ClientSentSince(size_t mark) {
        // mark is sent().size() taken before the handler ran, so only the messages the handler
        // itself sent are returned, in the order they were sent.
        std::vector<Bytes> sent;
        for (size_t i = mark; i < world().client().sent().size(); ++i)
            sent.push_back(world().client().sent()[i].bytes());
        return sent;
    }
    std::vector<BuffTimer> Timers() {
        // CopyBuffTimers fills at most kMaxBuffTimers entries and returns how many it used. Only
        // that many are kept in the vector.
        BuffTimer copy[kMaxBuffTimers];
        const size_t count = CopyBuffTimers(copy);
        return std::vector<BuffTimer>(copy, copy + count);
    }

    Unit* player_ = nullptr;
};

// ---- the host's own handlers ---------------------------------------------------------

TEST_F(ClientMessages, HostMessagesReachTheHostsHandlersUnchanged) {
    // Pairs each client handler with the host accessor it must pass the message on to.
    struct Case {
        void MRVN_FASTCALL (*handler)(const uint8_t*);
        HostAccessor* host;
    };
    const Case cases[] = {
        {&HandleServerMsg22, &acc::D2CLIENT_OffAC800},
        {&HandleServerMsg9C, &acc::D2CLIENT_OffAE080},
        {&HandleWeaponSwapMsg, &acc::D2CLIENT_OffABF50},
        {&HandleBuffValueMsg, &acc::D2CLIENT_OffADD30},
    };
    // The same 12-byte buffer goes to all four handlers. Only its first four bytes are set and the
    // rest are zero.
    const uint8_t message[12] = {0x22, 1, 2, 3};
    for (const Case& c : cases) {
        // The message must be passed on whether or not there is a local player.
        for (Unit* local : {player_, static_cast<Unit*>(nullptr)}) {
            world().client().SetLocalPlayer(local);
            // The journal is cleared on each pass, so the check sees only this handler's call.
            world().ClearCalls();
            c.handler(message);
            // Exactly one call whose single word is the message's own address. The host reads the
            // very buffer the client received, neither copied nor altered.
            EXPECT_EQ(world().Calls(*c.host).calls(), (std::vector<Words>{{ToWord(message)}})) << c.host->name;
        }
    }
}

// ---- 0x2D stash page ------------------------------------------------------------------

TEST_F(ClientMessages, StashPageSwitchesThePageOnTheClientAndPlaysTheSound) {
    struct Case {
        uint32_t page;
        bool handled;
    };
    // Pages on the wire run from 1 to 10 and are stored less one; for example, page 10 becomes
    // stashPage 9. Page 0, page 11 and the two high values are refused. 0x80000001 would be
    // negative as an int32, so this case shows a sign flip does not let it through.
    const Case cases[] = {{1, true},   {10, true},          {5, true},          {0, false},
                          {11, false}, {0xFFFFFFFF, false}, {0x80000001, false}};
    for (const Case& c : cases) {
        data()->stashPage = 3;   // page 4 shown
        gCurrentStashPage = 3;
        world().ClearCalls();
        // Taken before the handler runs, so ClientSentSince sees only the acknowledgement.
        const size_t mark = world().client().sent().size();
        StashPageMsg msg{};
        msg.id = kStashPageMsgId;
        msg.page = c.page;
        HandleStashPageMsg(msg.bytes);
        if (c.handled) {   // the client's switch: page kept, acknowledged
            // The page is kept in both places: in the player data and in the client's global.
            EXPECT_EQ(data()->stashPage, static_cast<int32_t>(c.page) - 1) << c.page;
            EXPECT_EQ(gCurrentStashPage, static_cast<int32_t>(c.page) - 1) << c.page;
            // The acknowledgement is a single byte holding kStashPageAckId.
            EXPECT_EQ(ClientSentSince(mark), (std::vector<Bytes>{{kStashPageAckId}})) << c.page;
            EXPECT_EQ(world().Calls(acc::D2CLIENT_PlaySound).calls(), (std::vector<Words>{{6, 0, 0, 0, 0}}));
        } else {
            // A refused page leaves both copies at 3, sends nothing and plays no sound.
            EXPECT_EQ(data()->stashPage, 3) << c.page;
            EXPECT_EQ(gCurrentStashPage, 3) << c.page;
            EXPECT_TRUE(ClientSentSince(mark).empty()) << c.page;
            EXPECT_TRUE(world().Calls(acc::D2CLIENT_PlaySound).calls().empty()) << c.page;
        }
    }

    // No local player: nothing.
    world().client().SetLocalPlayer(nullptr);
    // data() still reaches player_'s bytes although the client has no local player, so this shows
    // the handler wrote nothing.
    data()->stashPage = 3;
    world().ClearCalls();
    const size_t mark = world().client().sent().size();
    StashPageMsg msg{};
    msg.id = kStashPageMsgId;
    msg.page = 1;
    HandleStashPageMsg(msg.bytes);
    EXPECT_EQ(data()->stashPage, 3);
    EXPECT_TRUE(ClientSentSince(mark).empty());
    EXPECT_TRUE(world().Calls(acc::D2CLIENT_PlaySound).calls().empty());
}

// ---- 0x2E player values -----------------------------------------------------------------

TEST_F(ClientMessages, PlayerValueSubtypesWriteOnlyTheirField) {
    struct Case {
        uint8_t subtype;
        std::vector<size_t> changed;   // player data bytes written
        bool resetsStash;
    };
    // Subtype 0 moves stashPage from 7 to 0. Only its low byte differs, so one offset, 0x1B4,
    // changes. Subtypes 1 to 3 write the four-byte value at their own offsets. Subtypes 4 and 255
    // write nothing.
    const Case cases[] = {
        {0, {0x1B4}, true},   // the shown stash page back to 0
        {1, {0x270, 0x271, 0x272, 0x273}, false},
        {2, {0x1B0, 0x1B1, 0x1B2, 0x1B3}, false},
        {3, {0x274, 0x275, 0x276, 0x277}, false},
        {4, {}, false},
        {255, {}, false},
    };
    for (const Case& c : cases) {
        // The page starts at 7, so subtype 0's reset is visible in both copies.
        data()->stashPage = 7;
        gCurrentStashPage = 7;
        const Bytes before = Snapshot();
        PlayerValueMsg msg{};
        msg.id = kPlayerValueMsgId;
        msg.subtype = c.subtype;
        // All four bytes of this value are distinct and non-zero, so each subtype's expected four
        // offsets are all seen changing.
        msg.value = 0x11223344;
        HandlePlayerValueMsg(msg.bytes);
        EXPECT_EQ(ChangedBytes(before, data()), c.changed) << int(c.subtype);
        if (c.resetsStash) {
            EXPECT_EQ(data()->stashPage, 0);
            EXPECT_EQ(gCurrentStashPage, 0);
        } else {
            EXPECT_EQ(data()->stashPage, 7) << int(c.subtype);
            EXPECT_EQ(gCurrentStashPage, 7) << int(c.subtype);
        }
        // Reads the written word back from the first changed offset. memcpy is used because the
        // offset need not be aligned for an int32_t.
        if (!c.resetsStash && !c.changed.empty()) {   // the value written where the subtype says
            int32_t written = 0;
            std::memcpy(&written, data()->bytes + c.changed[0], 4);
            EXPECT_EQ(written, 0x11223344);
        }
    }
    gCurrentStashPage = 0;
}

// ---- 0x2F item grid placement -------------------------------------------------------------

class ItemGridPlace : public ClientMessages {
protected:
    // The grid the handler is told about is 10 columns by 4 rows, stored row by row in cells_.
    static constexpr int kColumns = 10;
    static constexpr int kRows = 4;

    void SetUp() override {
        ClientMessages::SetUp();
        // Ord10760 fills in the layout the handler uses for its bounds: 10 columns and 4 rows.
        MRVN_STAND_IN(world(), D2COMMON_Ord10760, [](int32_t, int32_t, GridLayout* out) {
            out->columns = kColumns;
            out->rows = kRows;
        });
        // The grid lives in world memory, but its cells point at the test's own array, so every
        // write is visible to Drawn().
        grid_ = world().Allocate<InventoryGrid>(0x10);
        grid_->cells = cells_;
        // Answers gridGiven_, which a test sets to nullptr to model an inventory with no grid.
        MRVN_STAND_IN_BRIDGED(world(), D2COMMON_GetInventoryGrid,
                              [this](int32_t, Inventory*, GridLayout*) { return gridGiven_; });
        gridGiven_ = grid_;
        item_ = world().AddItem("jav ");
        // The javelin's record gives it a footprint 2 columns wide and 3 rows high.
        world().ItemRecordAt(item_->classId)->inventoryWidth = 2;
        world().ItemRecordAt(item_->classId)->inventoryHeight = 3;
        // A second item is put into the inventory first, so the one sought is not alone there.
        world().PutInInventory(player_, world().AddItem("rin "));
        world().PutInInventory(player_, item_);
        // Every cell starts as the sentinel, so cells left untouched ('S') can be told apart from
        // cleared ones ('.').
        for (Unit*& cell : cells_) cell = sentinel_;
    }

    // Builds a placement message for item id at (x, y). clear is passed as given, so a non-zero
    // value asks for the grid to be emptied.
    void Send(uint32_t id, uint8_t x, uint8_t y, uint8_t clear) {
        ItemGridPlaceMsg msg{};
        msg.id = kItemGridPlaceMsgId;
        msg.itemId = id;
        msg.x = x;
        msg.y = y;
        msg.clear = clear;
        HandleItemGridPlaceMsg(msg.bytes);
    }
    // The grid drawn as rows of '.' (empty), 'S' (untouched), 'I' (the item).
    std::string Drawn() const {
        // Rows are read top to bottom, each ending in '/'. For example, the 2-by-3 item placed at
        // (8, 1) shows 'II' in columns 8 and 9 of rows 1 to 3. Any pointer other than null, the
        // sentinel or the item is drawn '?'.
        std::string out;
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < kColumns; ++column) {
                const Unit* cell = cells_[row * kColumns + column];
                out += cell == nullptr ? '.' : cell == sentinel_ ? 'S' : cell == item_ ? 'I' : '?';
            }
            out += '/';
        }
        return out;
    }

    // The spare cell past the 40 used ones must still hold the sentinel after every send, which
    // catches a write beyond the grid.
    Unit* cells_[kColumns * kRows + 1] = {};   // one spare cell past the grid
    // A fixed address that is only ever compared, never dereferenced.
    Unit* sentinel_ = reinterpret_cast<Unit*>(0x5E5E5E5E);
    InventoryGrid* grid_ = nullptr;
    InventoryGrid* gridGiven_ = nullptr;
    Unit* item_ = nullptr;
};

TEST_F(ItemGridPlace, TheFootprintMustFitTheGrid) {
    struct Case {
        uint8_t x, y, clear;
        std::string drawn;
    };
    const std::string S10 = "SSSSSSSSSS/";
    // The first case fits at the edges: 8 + 2 = 10 columns and 1 + 3 = 4 rows. In the third, 9 + 2
    // = 11 exceeds 10; in the fourth, 2 + 3 = 5 exceeds 4. In these refused cases even a requested
    // clear is not done, so the fit check comes before the clear.
    const Case cases[] = {
        {8, 1, 0, S10 + "SSSSSSSSII/SSSSSSSSII/SSSSSSSSII/"},   // at the right and bottom edges
        {0, 0, 1, "II......../II......../II......../........../"},
        {9, 1, 1, S10 + S10 + S10 + S10},   // one column past: nothing, not even the clear
        {8, 2, 1, S10 + S10 + S10 + S10},   // one row past
        {255, 255, 0, S10 + S10 + S10 + S10},
    };
    for (const Case& c : cases) {
        // The grid is refilled before each case, so no case sees the previous one's cells.
        for (Unit*& cell : cells_) cell = sentinel_;
        // 77 marks the item's position as not written. Only a placement moves it to (x, y).
        item_->path->staticX = 77;
        item_->path->staticY = 77;
        Send(item_->unitId, c.x, c.y, c.clear);
        EXPECT_EQ(Drawn(), c.drawn) << int(c.x) << "," << int(c.y);
        EXPECT_EQ(cells_[kColumns * kRows], sentinel_);
        // Whether the item was placed is read from the expected drawing, so the position checks
        // follow the same cases.
        const bool placed = c.drawn.find('I') != std::string::npos;
        EXPECT_EQ(item_->path->staticX, placed ? c.x : 77);
        EXPECT_EQ(item_->path->staticY, placed ? c.y : 77);
    }
}

TEST_F(ItemGridPlace, AnItemNotFoundOnlyClearsAndAMissingGridStops) {
    const std::string S10 = "SSSSSSSSSS/";
    // No item has this id. With clear 0 nothing changes.
    Send(item_->unitId + 100, 0, 0, 0);
    EXPECT_EQ(Drawn(), S10 + S10 + S10 + S10);
    // With clear 1 the whole grid is emptied although no item is found, so the clear happens
    // before the item lookup.
    Send(item_->unitId + 100, 0, 0, 1);
    EXPECT_EQ(Drawn(), "........../........../........../........../");

    // An item without a record takes one cell.
    for (Unit*& cell : cells_) cell = sentinel_;
    // A class with no item record gives a footprint of a single cell, so (9, 3) fits as the grid's
    // last cell.
    item_->classId = 999;
    Send(item_->unitId, 9, 3, 0);
    EXPECT_EQ(Drawn(), S10 + S10 + S10 + "SSSSSSSSSI/");

    for (Unit*& cell : cells_) cell = sentinel_;
    // With no grid returned, the handler stops before clearing or placing.
    gridGiven_ = nullptr;
    Send(item_->unitId, 0, 0, 1);
    EXPECT_EQ(Drawn(), S10 + S10 + S10 + S10);
    // The position is still the (9, 3) written by the previous placement, so a missing grid does
    // not move the item.
    EXPECT_EQ(item_->path->staticX, 9);
}

// ---- 0x55 unit stats ----------------------------------------------------------------------

// The area text names the message's area in the colour of its type byte.
TEST_F(ClientMessages, UnitStatsGoToTheAreaTextWithAtMost24Entries) {
    // 200 level records, so area 150 has a record.
    world().MakeLevelRecords(200);
    // Only area 150 has the name "Vale". Any other area answers "?".
    MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_GetLevelName,
                          [](int32_t level) -> const char16_t* { return level == 150 ? u"Vale" : u"?"; });
    // 0 and 24 entries are accepted. 25 and 0xFFFF are refused, and the text is left as it was.
    for (uint16_t count : {uint16_t{0}, uint16_t{24}, uint16_t{25}, uint16_t{0xFFFF}}) {
        // Prefills the global text so that a refused message can be shown to have left it alone.
        std::u16string_view(u"unchanged").copy(gAreaStatsText, 9);
        gAreaStatsText[9] = 0;
        UnitStatsMsg msg{};
        msg.id = kUnitStatsMsgId;
        msg.entryCount = count;
        msg.areaId = 150;
        msg.typeByte = 7;
        HandleUnitStatsMsg(msg.bytes);
        const std::u16string text(gAreaStatsText);
        // Only the ending is checked: the colour code and name that the handler builds for type
        // byte 7 and area 150.
        if (count <= 24)
            EXPECT_TRUE(text.ends_with(u"\u00FFc4Vale")) << count;
        else
            EXPECT_EQ(text, u"unchanged") << count;
    }
}

// ---- 0x66, 0x83, 0x84, 0x97, 0xA9: the local player's values ----------------------------

TEST_F(ClientMessages, AverageValueIsShownOnlyWithTheDamageMeterOn) {
    // The global setting is saved and restored afterwards, so the next test does not inherit the
    // value this test switches.
    const uint8_t saved = gSettings.mod.dps.value;
    for (uint8_t on : {uint8_t{1}, uint8_t{0}}) {
        gSettings.mod.dps.value = on;
        AverageValueMsg msg{};
        msg.id = kAverageValueMsgId;
        msg.value = 12345;
        HandleAverageValueMsg(msg.bytes);
        // With the meter off the value is not stored; the field reads -1 instead.
        EXPECT_EQ(data()->meterValue, on ? 12345 : -1);
    }
    gSettings.mod.dps.value = saved;
}

TEST_F(ClientMessages, BuffTimerValuesReachTheTimers) {
    BuffTimerMsg msg{};
    msg.id = kBuffTimerMsgId;
    // Every field gets a different value, so a field copied into the wrong place would show.
    msg.stateId = 151;   // a tracked state
    msg.skillId = 0xFFFE;
    msg.skillLevel = 33;
    msg.valueA = 4;
    // The expected words are 0xFFFE and 0x8000, so these values arrive without sign extension.
    msg.valueB = 0x8000;
    msg.timerType = 3;
    msg.duration = 0x01020304;
    // A new timer starts with both its total and its remaining time equal to the message's
    // duration.
    HandleBuffTimerMsg(msg.bytes);
    const std::vector<BuffTimer> timers = Timers();
    ASSERT_EQ(timers.size(), 1u);
    const BuffTimer& t = timers[0];
    EXPECT_EQ((Words{ToWord(t.stateId), ToWord(t.skillId), ToWord(t.skillLevel), ToWord(t.total), ToWord(t.remaining),
                     ToWord(t.valueA), ToWord(t.valueB), ToWord(t.type)}),
              (Words{151, 0xFFFE, 33, 0x01020304, 0x01020304, 4, 0x8000, 3}));

    // With no local player the message adds no timer.
    ClearBuffTimers();
    world().client().SetLocalPlayer(nullptr);
    HandleBuffTimerMsg(msg.bytes);
    EXPECT_TRUE(Timers().empty());
}

TEST_F(ClientMessages, PlayerSlotValueWritesTheMainSlotOrOneOf33Flags) {
    struct Case {
        uint16_t slot;
        int32_t offset;   // -1: dropped
    };
    // Slot 0xFFFF writes the main slot at 0x1CC. Slots 0 to 32 write at 0x1D0 + 4 x slot; for
    // example, slot 32 writes at 0x250. Slots 33 and up are dropped.
    const Case cases[] = {{0xFFFF, 0x1CC}, {0, 0x1D0}, {32, 0x1D0 + 4 * 32}, {33, -1}, {65534, -1}};
    for (const Case& c : cases) {
        const Bytes before = Snapshot();
        PlayerSlotValueMsg msg{};
        msg.id = kPlayerSlotValueMsgId;
        msg.slot = c.slot;
        // A value of 1 changes only the low byte of the written word, so each expected list holds
        // one offset.
        msg.value = 1;
        HandlePlayerSlotValueMsg(msg.bytes);
        const std::vector<size_t> expected =
            c.offset < 0 ? std::vector<size_t>{} : std::vector<size_t>{size_t(c.offset)};
        EXPECT_EQ(ChangedBytes(before, data()), expected) << c.slot;
    }
    // Only a player's data is written: a monster as the local unit gets nothing.
    Unit* wolf = world().AddMonster(7);
    world().client().SetLocalPlayer(wolf);
    // The first 0x20 bytes of the monster's type data are compared before and after the message.
    const Bytes monsterBefore(static_cast<uint8_t*>(wolf->typeData), static_cast<uint8_t*>(wolf->typeData) + 0x20);
    PlayerSlotValueMsg msg{};
    msg.id = kPlayerSlotValueMsgId;
    msg.slot = 0;
    msg.value = 1;
    HandlePlayerSlotValueMsg(msg.bytes);
    EXPECT_EQ(Bytes(static_cast<uint8_t*>(wolf->typeData), static_cast<uint8_t*>(wolf->typeData) + 0x20),
              monsterBefore);
}

TEST_F(ClientMessages, WeaponSwapFlipsTheActiveSet) {
    const uint8_t message[1] = {kWeaponSwapMsgId};
    // The active set starts at 0 and each message flips it: 1, then 0, then 1.
    for (int32_t expected : {1, 0, 1}) {
        HandleWeaponSwapMsg(message);
        EXPECT_EQ(data()->weaponSet, expected);
    }
}

TEST_F(ClientMessages, BuffValueRemovesTheTimerOnlyForTheLocalPlayer) {
    struct Case {
        uint8_t type;
        uint32_t id;
        bool removes;
    };
    // Only a message of unit type 0 carrying the local player's own id removes a timer. Another
    // id, or type 1 with the same id, removes nothing.
    const uint32_t own = static_cast<uint32_t>(player_->unitId);
    const Case cases[] = {{0, own, true}, {0, own + 1, false}, {1, own, false}};
    for (const Case& c : cases) {
        ClearBuffTimers();
        // Two timers exist, for states 144 and 151. The message names only 151, so 144 must
        // survive in every case.
        SetBuffTimer(144, 1, 1, 100, 0, 0, 1);
        SetBuffTimer(151, 1, 1, 100, 0, 0, 1);
        BuffValueMsg msg{};
        msg.id = kBuffValueMsgId;
        msg.unitType = c.type;
        msg.unitId = c.id;
        msg.stateId = 151;
        HandleBuffValueMsg(msg.bytes);
        std::vector<int32_t> left;
        for (const BuffTimer& t : Timers()) left.push_back(t.stateId);
        EXPECT_EQ(left, c.removes ? std::vector<int32_t>{144} : (std::vector<int32_t>{144, 151}))
            << int(c.type) << "/" << c.id;
    }
}

// ---- 0xA5 unit effect -----------------------------------------------------------------------

TEST_F(ClientMessages, UnitEffectEndsTheSkillsMovementOnTheUnitFound) {
    Unit* target = world().AddMonster(5);
    // The lookup is handed the table at tables + type x 512 and the id's low 7 bits. For example,
    // type 1 with id 0x1234 uses hash 0x34 and table tables + 512.
    const uint32_t tables = static_cast<uint32_t>(BoundAddress(acc::D2CLIENT_UnitHashTables));
    // Only id 0x1234 is found, whatever the type.
    MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_FindUnitInHashTable,
                          [&](uint32_t, uint32_t id, uint32_t, uint32_t) { return id == 0x1234 ? target : nullptr; });
    for (HostAccessor* routine : {&acc::D2CLIENT_Off2B4C0, &acc::D2CLIENT_OffC6450})
        world().StandBridged(*routine, [](Unit*, int32_t) { return 0; });
    MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_OffC7290, [](Unit*) { return 0; });

    struct Case {
        uint8_t type;
        uint32_t id;
        uint16_t skill;
        HostAccessor* routine;   // null: none
        Words args;
    };
    const Words withSkill107{ToWord(target), 107};
    // Skills 107 and 415 go to Off2B4C0 with the unit and the skill. Skills 132, 143, 412 and 440
    // go to OffC7290 with the unit alone. Skills 151 and 425 go to OffC6450 with the unit and the
    // skill. Skill 108 goes to none, yet the state is still set.
    const Case cases[] = {
        {1, 0x1234, 107, &acc::D2CLIENT_Off2B4C0, {ToWord(target), 107}},
        {1, 0x1234, 415, &acc::D2CLIENT_Off2B4C0, {ToWord(target), 415}},
        {1, 0x1234, 132, &acc::D2CLIENT_OffC7290, {ToWord(target)}},
        {1, 0x1234, 143, &acc::D2CLIENT_OffC7290, {ToWord(target)}},
        {1, 0x1234, 412, &acc::D2CLIENT_OffC7290, {ToWord(target)}},
        {1, 0x1234, 440, &acc::D2CLIENT_OffC7290, {ToWord(target)}},
        {1, 0x1234, 151, &acc::D2CLIENT_OffC6450, {ToWord(target), 151}},
        {1, 0x1234, 425, &acc::D2CLIENT_OffC6450, {ToWord(target), 425}},
        {5, 0x1234, 108, nullptr, {}},
    };
    for (const Case& c : cases) {
        world().ClearCalls();
        UnitEffectMsg msg{};
        msg.id = kUnitEffectMsgId;
        msg.unitType = c.type;
        msg.unitId = c.id;
        msg.skillId = c.skill;
        HandleUnitEffectMsg(msg.bytes);
        EXPECT_EQ(world().Calls(acc::D2CLIENT_FindUnitInHashTable).calls(),
                  (std::vector<Words>{{c.id & 0x7F, c.id, tables + c.type * 512u, c.type}}));
        for (HostAccessor* routine : {&acc::D2CLIENT_Off2B4C0, &acc::D2CLIENT_OffC7290, &acc::D2CLIENT_OffC6450}) {
            const auto expected = routine == c.routine ? std::vector<Words>{c.args} : std::vector<Words>{};
            EXPECT_EQ(world().Calls(*routine).calls(), expected) << c.skill << " " << routine->name;
        }
        // Every found unit gets SetUnitState(unit, 18, 0), whatever routine its skill chose.
        EXPECT_EQ(world().Calls(acc::D2COMMON_SetUnitState).calls(), (std::vector<Words>{{ToWord(target), 18, 0}}))
            << c.skill;
    }

    // Type 6 has no table: nothing is looked up. A unit not found: nothing more.
    for (auto [type, id] : {std::pair<uint8_t, uint32_t>{6, 0x1234}, {255, 0x1234}, {1, 0x99}}) {
        world().ClearCalls();
        UnitEffectMsg msg{};
        msg.id = kUnitEffectMsgId;
        msg.unitType = type;
        msg.unitId = id;
        msg.skillId = 107;
        HandleUnitEffectMsg(msg.bytes);
        // One lookup only for types below 6.
        EXPECT_EQ(world().Calls(acc::D2CLIENT_FindUnitInHashTable).calls().size(), type < 6 ? 1u : 0u);
        EXPECT_TRUE(world().Calls(acc::D2CLIENT_Off2B4C0).calls().empty());
        EXPECT_TRUE(world().Calls(acc::D2COMMON_SetUnitState).calls().empty());
    }
}

// The timer message a timed state sends on the server, handled by the client.
TEST_F(ClientMessages, TheTimedStatesTimerMessageReachesTheTimers) {
    constexpr int32_t kState = 30;
    constexpr int32_t kSkill = 50;
    // The game frame is set before the state is applied, so the timed state's timing is measured
    // from frame 1000.
    world().game()->frame = 1000;
    world().MakeStateRecords(300);
    world().MakeSkillRecords(400);
    MRVN_STAND_IN(world(), D2COMMON_Ord10033, [](int32_t) { return 0; });   // no curse
    // The list is attached and the state switched on before ApplyTimedState, which then answers
    // this same list.
    StatList* list = world().NewStatList(0, kState, 1050);
    list->skillId = kSkill;
    list->skillLevel = 3;
    world().Attach(player_, list);
    world().SetState(player_, kState, true);

    TimedStateParams params{};
    params.target = player_;
    params.skillId = kSkill;
    params.skillLevel = 3;
    params.duration = 200;
    params.statId = kNoStat;
    params.stateId = kState;
    ASSERT_EQ(ApplyTimedState(params), list);
    // The server sent exactly one message, the timer message, and its bytes are handed to the
    // client's handler as they were sent.
    ASSERT_EQ(world().sent().size(), 1u);

    HandleBuffTimerMsg(world().sent()[0].bytes.data());
    const std::vector<BuffTimer> timers = Timers();
    ASSERT_EQ(timers.size(), 1u);
    const BuffTimer& t = timers[0];
    // The total is params.duration (200) and both values are 0. Remaining time is not compared
    // here.
    EXPECT_EQ((Words{ToWord(t.stateId), ToWord(t.skillId), ToWord(t.skillLevel), ToWord(t.total), ToWord(t.valueA),
                     ToWord(t.valueB), ToWord(t.type)}),
              (Words{kState, kSkill, 3, 200, 0, 0, kTimedStateTimerType}));
}

// ---- the player-data handlers without a local player --------------------------------------

TEST_F(ClientMessages, WithoutALocalPlayerNothingIsWritten) {
    world().client().SetLocalPlayer(nullptr);
    const Bytes before = Snapshot();
    // 32 zero bytes are enough for every handler in the loop. Byte 1 is the only field set.
    uint8_t message[32] = {};
    message[1] = 1;   // subtype, slot 1
    // Each of these handlers writes player data when there is a local player. Here none of them
    // may change a byte.
    for (auto handler : {&HandlePlayerValueMsg, &HandleAverageValueMsg, &HandlePlayerSlotValueMsg, &HandleWeaponSwapMsg,
                         &HandleBuffTimerMsg, &HandleBuffValueMsg}) {
        handler(message);
    }
    EXPECT_EQ(ChangedBytes(before, data()), std::vector<size_t>{});
}

// ---- a handler that throws ------------------------------------------------------------------

// The client's table holds each handler's edge: a handler that throws (here at
// the first host routine it reaches) is logged once by its name, its message
// is dropped, and the host's receive path goes on.
TEST_F(ClientMessages, AHandlerThatThrowsIsLoggedByNameAndItsMessageDropped) {
    // Installing the packets routes Receive through the client's table, which holds each handler's
    // edge. Without it, a throw would not be caught at the edge.
    ASSERT_EQ(InstallCustomPackets(), 1);
    int thrown = 0;
    // Counts each throw, so the test can show the handler really reached a failing routine on both
    // calls.
    const auto fail = [&thrown] {
        ++thrown;
        throw std::runtime_error("the routine failed");
    };
    // Each handler below reaches at least one of these host routines first; each such routine is
    // set to throw.
    MRVN_STAND_IN(world(), D2CLIENT_GetPlayerUnit, [&fail]() -> Unit* {
        fail();
        return nullptr;
    });
    MRVN_STAND_IN(world(), D2COMMON_GetFirstInventoryItem, [&fail](Inventory*) -> Unit* {
        fail();
        return nullptr;
    });
    MRVN_STAND_IN(world(), D2COMMON_SetUnitState, [&fail](Unit*, int32_t, int32_t) { fail(); });
    MRVN_STAND_IN(world(), D2LANG_GetStringByIndex, [&fail](int32_t) -> const char16_t* {
        fail();
        return nullptr;
    });
    for (HostAccessor* handler : {&acc::D2CLIENT_OffAC800, &acc::D2CLIENT_OffAE080})
        world().Stand<void MRVN_FASTCALL(const uint8_t*)>(*handler, [&fail](const uint8_t*) { fail(); });
    ItemStatCostRecord* costs = world().MakeItemStatCostRecords(500);
    costs[7].descFunction = 1, costs[7].descValuePosition = 1;   // a line whose text is asked for
    // The unit that the effect message (type 1, id 77) looks up, so that handler reaches
    // SetUnitState.
    const Unit* effectUnit = world().client().AddUnit(1, 0, 77);
    ASSERT_NE(effectUnit, nullptr);
    // Starts at 0, so the last check shows the failed page switch left it there.
    data()->stashPage = 0;

    UnitStatsMsg stats{};
    stats.id = kUnitStatsMsgId;
    stats.entries[0].statId = 7, stats.entries[0].value = 2;
    stats.entryCount = 1;
    struct Case {
        const char* handler;
        Bytes message;   // as long as the size table asks
    };
    const Case cases[] = {
        {"HandleServerMsg22", Bytes(12, 0x22)},
        {"HandleUnitStatsMsg", Bytes(stats.bytes, stats.bytes + sizeof stats)},
        {"HandleStashPageMsg", {kStashPageMsgId, 2, 0, 0, 0}},   // page 2: the stash is walked
        {"HandlePlayerValueMsg",
         [] {
             Bytes b(18, 0);
             b[0] = kPlayerValueMsgId;
             return b;
         }()},
        {"HandleItemGridPlaceMsg", {kItemGridPlaceMsgId, 1, 0, 0, 0, 0, 0, 0}},
        {"HandleAverageValueMsg", {kAverageValueMsgId, 5, 0, 0, 0}},
        {"HandleBuffTimerMsg",
         [] {
             Bytes b(16, 0);
             b[0] = kBuffTimerMsgId;
             return b;
         }()},
        {"HandlePlayerSlotValueMsg", {kPlayerSlotValueMsgId, 0xFF, 0xFF, 1}},
        {"HandleWeaponSwapMsg", {kWeaponSwapMsgId}},
        {"HandleServerMsg9C", {kServerMsg9CId, 0}},
        {"HandleUnitEffectMsg", {kUnitEffectMsgId, 1, 77, 0, 0, 0, 0, 0}},
        {"HandleBuffValueMsg", {kBuffValueMsgId, 0, 1, 0, 0, 0, 3}},
    };
    // Collects every log line written from here on, so the expected text can be compared at the
    // end.
    test::LogCapture capture;
    std::string expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handler);
        // Both receives throw inside the handler (thrown rises each time), yet only one line per
        // handler is logged.
        for (int call = 1; call <= 2; ++call) {   // logged once however often it fails
            const int before = thrown;
            EXPECT_NO_THROW(world().client().Receive(c.message));
            EXPECT_EQ(thrown, before + 1) << "the handler reached the failing routine";
        }
        // The expected log grows by one error line per handler, in case order, with the handler's
        // name.
        expected += std::string("error|") + c.handler +
                    ": the hook failed; the host gets its fallback (later failures are not logged)\n";
    }
    EXPECT_EQ(capture.Text(), expected);
    // The stash page switch threw partway through, and the player's page was not changed.
    EXPECT_EQ(data()->stashPage, 0) << "the failed page switch changed nothing";
}

}   // namespace
}   // namespace mrvn
