// The world's client: what own code draws, sends, receives and reads through
// the host's entries lands in the client's logs and records.
#include <cstring>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/client/KeyDispatch.h"
#include "morvane/client/SettingsPush.h"
#include "morvane/client/WindowProc.h"
#include "morvane/core/Settings.h"
#include "morvane/shared/CustomMessages.h"
#include "morvane/top/Startup.h"
#include "platform/Platform.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/SimClient.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn::testing {
namespace {

using SimClientTest = WorldTest;

// ---- drawing -----------------------------------------------------------------------

TEST_F(SimClientTest, TextIsLoggedWithItsFontPositionColourAndWidth) {
    SimClient& client = world().client();

    // SetTextFont answers the font that was set before; in a new world that is 0.
    EXPECT_EQ(D2WIN_SetTextFont(3), 0);   // the previous font
    D2WIN_DrawText(u"\u00FFc4Hello", 10, 20, 4, 1);
    D2WIN_SetTextFont(0);
    D2WIN_Ord10085(u"Tip", 30, 40, 0, 1);
    D2CLIENT_PrintGameMessage(u"Sync", 2);

    // SetTextFont adds no entry, so only the three text calls are in the log.
    ASSERT_EQ(client.draws().size(), 3u);
    const DrawCall& text = client.draws()[0];
    EXPECT_EQ(text.kind, DrawCall::Text);
    EXPECT_EQ(text.text(), "\u00FFc4Hello");   // converted, the colour code kept
    EXPECT_EQ(text.font, 3);
    EXPECT_EQ(text.x, 10);
    EXPECT_EQ(text.y, 20);
    EXPECT_EQ(text.colour, 4);
    EXPECT_EQ(text.mode, 1);
    EXPECT_EQ(text.width, 5 * 8);   // the colour code takes no width; 5 + font per character
    const DrawCall& hover = client.draws()[1];
    EXPECT_EQ(hover.kind, DrawCall::HoverText);
    EXPECT_EQ(hover.font, 0);
    // Font 0 gives 5 + 0 = 5 per character, so "Tip" is 3 × 5 = 15 wide.
    EXPECT_EQ(hover.width, 3 * 5);
    const DrawCall& message = client.draws()[2];
    EXPECT_EQ(message.kind, DrawCall::PrintedMessage);
    EXPECT_EQ(message.text(), "Sync");
    // A printed game message is logged with its colour, like drawn text.
    EXPECT_EQ(message.colour, 2);
}

TEST_F(SimClientTest, TextMeasuresFollowTheFontAndTheWidthTable) {
    SimClient& client = world().client();
    // Only 'W' in font 1 gets its own width; every other character keeps the default of 5 + font.
    client.SetCharWidth(1, u'W', 12);
    struct Case {
        int32_t font;
        const char16_t* text;
        int32_t width, height;
    };
    // Widths follow 5 + font per character: font 0 "abc" is 3 × 5 = 15, font 13 "ab" is 2 × 18,
    // and the two characters in font 2 are 2 × 7. Heights follow 10 + font.
    const Case cases[] = {
        {0, u"", 0, 10},
        {0, u"abc", 15, 10},
        {1, u"WaW", 12 + 6 + 12, 11},              // a character of its own width
        {13, u"\u00FFc1ab\u00FFc0", 2 * 18, 23},   // two colour codes
        {2, u"\u00FFc", 2 * 7, 12},                // a cut colour code is text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        D2WIN_SetTextFont(c.font);
        EXPECT_EQ(D2WIN_GetTextWidth(c.text), c.width);
        // Both outputs start at -1, so a size call that leaves them unwritten fails the checks.
        int32_t width = -1, file = -1;
        // GetTextSize answers the height and writes the width and the current font through its
        // pointers.
        EXPECT_EQ(D2WIN_GetTextSize(c.text, &width, &file), c.height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(file, c.font);
        // The client's own measure must agree with what the host routines report for the same
        // font.
        EXPECT_EQ(client.TextWidth(c.text, c.font), c.width);
    }
}

// One frame of the interface: loaded images, rectangles, lines, borders and
// images in the order drawn; a frame after the first allocates nothing.
void DrawFrame(void*& image, ImageFrame* frame) {
    // The image is loaded only on the first frame and kept by the caller, so later frames make no
    // load call and the load log keeps a single entry.
    if (image == nullptr) image = MrvnOut_D2CLIENT_LoadUiImage("DATA\\GLOBAL\\ui\\panel\\buysellbtn", 0);
    frame->image = image;
    frame->frame = 22;
    D2GFX_DrawRectangle(5, 6, 105, 66, 0, 1);
    D2GFX_DrawLine(381, 54, 700, 54, 14, 255);
    BorderRect border{};
    border.left = 100, border.top = 16, border.right = 700, border.bottom = 480;
    MrvnOut_D2CLIENT_DrawFrameBorder(&border);
    D2GFX_DrawImage(frame, 220, 536, -1, 5, 0);
    D2GFX_Ord10019(frame, 660, 548, -1, 5, 4);
    D2WIN_SetTextFont(1);
    D2WIN_DrawText(u"Refresh", 221, 500, 0, 0);
    int32_t width = 0;
    D2WIN_GetTextSize(u"Refresh", &width, nullptr);
    // Monster buckets begin 128 slots in, the same place that tables + type * 128 reaches for the
    // monster type in the unit test.
    Unit** monsters = CellTarget<Unit*>(D2CLIENT_UnitHashTables) + 128;
    // 0x11 is the bucket of id 0x91, which is its low seven bits.
    const bool npcHere = MrvnOut_D2CLIENT_FindUnitInHashTable(0x11, 0x91, monsters, kUnitMonster) != nullptr;
    // The closing rectangle is drawn only when UI state 12 is off and the unit is present; its
    // width is the measured text width.
    if (MrvnOut_D2CLIENT_GetUiState(12) == 0 && npcHere) D2GFX_DrawRectangle(0, 0, width, 1, 0, 0);
}

TEST_F(SimClientTest, AFrameIsLoggedInOrderAndAllocatesNothingOnceItsImagesAreLoaded) {
    SimClient& client = world().client();
    client.AddUnit(kUnitMonster, 147, 0x91);
    // 0x40 bytes of world memory hold one image frame, which both frames reuse.
    auto* frame = world().Allocate<ImageFrame>(0x40);
    void* image = nullptr;
    // The first frame loads the image, and its draws are then cleared, so the log checked below
    // holds only the second frame.
    DrawFrame(image, frame);
    client.ClearDraws();

    {
        AllocationScope scope;
        DrawFrame(image, frame);
        // A repeated frame must make no heap allocation at all.
        EXPECT_EQ(scope.count(), 0u);
    }

    EXPECT_EQ(client.loadedImages(), (std::vector<std::string>{"DATA\\GLOBAL\\ui\\panel\\buysellbtn"}));
    const auto& d = client.draws();
    // There are seven draws: rectangle, line, border, image, image effect, text and the closing
    // rectangle. The image load and the font change are not draw entries.
    ASSERT_EQ(d.size(), 7u);
    EXPECT_EQ(d[0].kind, DrawCall::Rectangle);
    EXPECT_EQ((std::vector<int32_t>{d[0].x, d[0].y, d[0].x2, d[0].y2, d[0].colour, d[0].mode}),
              (std::vector<int32_t>{5, 6, 105, 66, 0, 1}));
    EXPECT_EQ(d[1].kind, DrawCall::Line);
    EXPECT_EQ((std::vector<int32_t>{d[1].x, d[1].y, d[1].x2, d[1].y2, d[1].colour, d[1].mode}),
              (std::vector<int32_t>{381, 54, 700, 54, 14, 255}));
    EXPECT_EQ(d[2].kind, DrawCall::FrameBorder);
    EXPECT_EQ((std::vector<int32_t>{d[2].x, d[2].y, d[2].x2, d[2].y2}), (std::vector<int32_t>{100, 16, 700, 480}));
    EXPECT_EQ(d[3].kind, DrawCall::Image);
    EXPECT_EQ(client.ImageName(d[3].image), "DATA\\GLOBAL\\ui\\panel\\buysellbtn");
    EXPECT_EQ((std::vector<int32_t>{d[3].frame, d[3].x, d[3].y, d[3].colour, d[3].mode, d[3].effect}),
              (std::vector<int32_t>{22, 220, 536, -1, 5, 0}));
    EXPECT_EQ(d[4].kind, DrawCall::ImageEffect);
    EXPECT_EQ(d[4].effect, 4);
    EXPECT_EQ(d[5].kind, DrawCall::Text);
    // Font 1 gives 5 + 1 = 6 per character, so "Refresh" is 7 × 6 = 42.
    EXPECT_EQ(d[5].width, 7 * 6);
    EXPECT_EQ(d[6].kind, DrawCall::Rectangle);   // the trade screen is closed and the NPC is there
    EXPECT_EQ(d[6].x2, 7 * 6);
}

// ---- units ---------------------------------------------------------------------------

TEST_F(SimClientTest, ClientUnitsAreFoundInTheirHashTablesAndApartFromTheServers) {
    SimClient& client = world().client();
    // Class records must exist before AddUnit, so that the monster's class record can point at
    // entry 147.
    world().MakeMonsterClassRecords(200);
    Unit* serverAlice = world().AddPlayer("Alice");
    Unit* alice = client.AddPlayer("Alice", 1);
    Unit* npc = client.AddUnit(kUnitMonster, 147, 0x91);
    // 0x91 + 128 has the same low seven bits as 0x91, so both units share a bucket and the lookup
    // has to compare full ids.
    Unit* sameBucket = client.AddUnit(kUnitMonster, 3, 0x91 + 128);
    Unit* altar = client.AddUnit(kUnitObject, 620, 0x91);

    EXPECT_NE(alice, serverAlice);
    // The client and the server keep separate units with the same id; world().Find searches the
    // server's side.
    EXPECT_EQ(world().Find(alice->unitId, kUnitPlayer), serverAlice);   // the server's own unit
    EXPECT_EQ(D2CLIENT_GetPlayerUnit(), alice);
    EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_PlayerUnit), alice);
    EXPECT_STREQ(PlayerDataOf(alice)->name, "Alice");
    EXPECT_NE(alice->inventory, nullptr);

    Unit** tables = CellTarget<Unit*>(D2CLIENT_UnitHashTables);
    auto find = [&](int32_t id, int32_t type) {
        // The bucket is the id's low seven bits, inside the 128-slot table of the unit type.
        return MrvnOut_D2CLIENT_FindUnitInHashTable(id & 0x7F, id, tables + type * 128, type);
    };
    EXPECT_EQ(find(0x91, kUnitMonster), npc);
    EXPECT_EQ(find(0x91 + 128, kUnitMonster), sameBucket);
    EXPECT_EQ(find(0x91, kUnitObject), altar);
    // The bucket of 0x92 holds no unit, so the lookup answers null.
    EXPECT_EQ(find(0x92, kUnitMonster), nullptr);
    EXPECT_EQ(find(alice->unitId, kUnitPlayer), alice);
    EXPECT_EQ(client.Find(0x91, kUnitObject), altar);
    EXPECT_EQ(MonsterDataOf(npc)->classRecord, &world().tables()->monsterClasses[147]);
}

// ---- messages --------------------------------------------------------------------------

TEST_F(SimClientTest, ClientMessagesAreCapturedByteForByte) {
    SimClient& client = world().client();
    client.AddPlayer("Alice");
    // The settings are restored right after the push, so the changed values do not reach later
    // tests.
    const ModSettings saved = gSettings.mod;
    gSettings.mod.dps.value = 1;
    gSettings.mod.equipment_lock.value = 1;
    // The push produces the first two logged messages.
    PushSettingsToServer();
    gSettings.mod = saved;
    const uint8_t sync[] = {0x14, 0, 0, ':', 's', 'y', 'n', 'c', 0, 0, 0};
    // This goes through the other send entry, so its log entry is marked SendToServer and holds
    // the bytes unchanged.
    D2NET_SendToServer(sizeof sync, 0, sync);

    ASSERT_EQ(client.sent().size(), 3u);
    EXPECT_EQ(client.sent()[0].via, ClientMessage::SendPacket);
    EXPECT_EQ(client.sent()[0].bytes(), (std::vector<uint8_t>{0x5C, 1, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(client.sent()[1].bytes(), (std::vector<uint8_t>{0x5C, 2, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(client.sent()[2].via, ClientMessage::SendToServer);
    EXPECT_EQ(client.sent()[2].bytes(), std::vector<uint8_t>(sync, sync + sizeof sync));
}

std::vector<uint8_t> gReceived;
// Copies exactly 16 bytes, which is the size the test writes into the size table for this message.
void MRVN_FASTCALL RecordingClientHandler(const uint8_t* bytes) { gReceived.assign(bytes, bytes + 16); }

TEST_F(SimClientTest, AServerMessageIsLoopedIntoTheClientsHandler) {
    SimClient& client = world().client();
    Unit* alice = world().AddPlayer("Alice");
    ClientRecord* record = PlayerDataOf(alice)->client;
    *client.ClientHandlerSlot(kBuffTimerMsgId) = reinterpret_cast<uintptr_t>(&RecordingClientHandler);
    // The client checks a received message against this table's size for its id, and 16 is the
    // length of the buff timer message.
    CellTarget<int32_t>(D2NET_ServerPacketSizeTable)[kBuffTimerMsgId] = 16;
    gReceived.clear();

    ASSERT_TRUE(SendBuffTimerMsg(record, 8, 9, 3, 0, 0, kTimedStateTimerType, 250));
    // Delivers each message the server sent to this client record to the handler slot named by the
    // message's first byte.
    client.ReceiveAllSentTo(record);

    // The arguments 8, 9, 3 and 250 follow the id byte in little-endian order.
    EXPECT_EQ(gReceived, (std::vector<uint8_t>{0x83, 8, 0, 9, 0, 3, 0, 0, 0, 0, 0, 1, 250, 0, 0, 0}));
    // A message that does not match its size, or has no handler, is refused.
    CellTarget<int32_t>(D2NET_ServerPacketSizeTable)[kBuffTimerMsgId] = 15;
    // The table now says 15, so the same 16-byte message is refused.
    EXPECT_THROW(client.Receive(world().sent().back().bytes), std::logic_error);
    EXPECT_THROW(client.Receive(std::vector<uint8_t>{0x84, 0, 0, 1}), std::logic_error);
}

struct ServerCall {
    GameInstance* game;
    Unit* player;
    std::vector<uint8_t> bytes;
};
ServerCall gServerCall;
// Returns 2 so the test can see DeliverToServer pass the handler's result back.
int32_t MRVN_FASTCALL RecordingServerHandler(GameInstance* game, Unit* player, const uint8_t* bytes, uint32_t size) {
    gServerCall = {game, player, std::vector<uint8_t>(bytes, bytes + size)};
    return 2;
}

TEST_F(SimClientTest, AClientMessageIsLoopedIntoTheServersHandler) {
    SimClient& client = world().client();
    Unit* serverAlice = world().AddPlayer("Alice");
    client.AddPlayer("Alice");
    *client.ServerHandlerSlot(kPlayerOptionRequestId) = reinterpret_cast<uintptr_t>(&RecordingServerHandler);
    const ModSettings saved = gSettings.mod;
    gSettings.mod.equipment_lock.value = 1;
    // Builds the equipment lock message for the client's local player and sends it.
    SendEquipmentLockSetting(client.localPlayer());
    gSettings.mod = saved;

    ASSERT_EQ(client.sent().size(), 1u);
    // Hands the captured bytes to the server handler slot for their id, together with the game and
    // the server's own player unit.
    EXPECT_EQ(client.DeliverToServer(serverAlice, client.sent()[0].bytes()), 2);
    EXPECT_EQ(gServerCall.game, world().game());
    EXPECT_EQ(gServerCall.player, serverAlice);
    EXPECT_EQ(gServerCall.bytes, (std::vector<uint8_t>{0x5C, 2, 0, 0, 0, 1, 0, 0, 0}));
}

// ---- window, keys, mouse -----------------------------------------------------------------

struct SeenKey {
    bool down;
    uint32_t key, flags;
    bool shiftHeld;
};
std::vector<SeenKey> gSeenKeys;
// Key handlers as the in-game message table holds them: F5 is taken and the dispatch stopped.
void SeeKey(bool down, GameMessage* message) {
    // Shift is read while the message is handled, so it reflects the key state the client holds at
    // that moment.
    gSeenKeys.push_back({down, message->key, message->flags, plat::GetKeyState(0x10) < 0});
    if (message->key == 0x74) {
        message->handled = 1;
        // Each stop is counted by dispatchStops.
        STORM_StopMessageDispatch(message);
    }
}
void MRVN_STDCALL RecordingKeyDown(GameMessage* message) { SeeKey(true, message); }
void MRVN_STDCALL RecordingKeyUp(GameMessage* message) { SeeKey(false, message); }

TEST_F(SimClientTest, AKeyPressGoesThroughTheModsWindowProcedureToTheInGameHandler) {
    SimClient& client = world().client();
    // The start-up's window hook puts the mod's procedure in front of the host's.
    gOriginalWndProc = 0;
    // With gOriginalWndProc cleared, the install hooks the window again and stores the host's
    // procedure there.
    InstallWindowProcWhenReady(nullptr);
    ASSERT_EQ(gOriginalWndProc, client.hostProcedure());
    auto* rows = CellTarget<uint8_t>(D2CLIENT_GameMessageHandlerTable);
    const auto down = reinterpret_cast<uintptr_t>(&RecordingKeyDown);
    const auto up = reinterpret_cast<uintptr_t>(&RecordingKeyUp);
    // Row 0 holds the key-down handler and row 2 the key-up handler, each written as a 4-byte word
    // at byte 8 of its row.
    std::memcpy(rows + 0 * kGameMessageRowBytes + 8, &down, 4);
    std::memcpy(rows + 2 * kGameMessageRowBytes + 8, &up, 4);
    gSeenKeys.clear();
    // Every message that reaches the host procedure answers 7, and PressKey and ReleaseKey return
    // that answer.
    client.SetHostResult(7);

    client.HoldKey(0x10, true);
    EXPECT_EQ(client.PressKey(0x74), 7);
    EXPECT_EQ(client.ReleaseKey(0x74), 7);
    client.HoldKey(0x10, false);
    // This is not F5, so the key reaches the handler but stops no dispatch.
    client.PressKey(0x41);

    ASSERT_EQ(gSeenKeys.size(), 3u);
    EXPECT_TRUE(gSeenKeys[0].down);
    EXPECT_EQ(gSeenKeys[0].key, 0x74u);
    EXPECT_EQ(gSeenKeys[0].flags & kKeyRepeatFlag, 0u);
    EXPECT_TRUE(gSeenKeys[0].shiftHeld);
    EXPECT_FALSE(gSeenKeys[1].down);
    // On a release, bits 30 and 31 of the flags are both set: the key was down before and is going
    // up.
    EXPECT_EQ(gSeenKeys[1].flags >> 30, 3u);   // was down, going up
    EXPECT_EQ(gSeenKeys[2].key, 0x41u);
    EXPECT_FALSE(gSeenKeys[2].shiftHeld);
    // There are two stops, from the press and the release of F5; 0x41 caused none.
    EXPECT_EQ(client.dispatchStops(), 2);
    // The host procedure still received all three messages, whether the dispatch was stopped or
    // not.
    EXPECT_EQ(client.hostMessages().size(), 3u);

    // With the in-game table removed the host keeps its messages to itself.
    MRVN_HOST_VARIABLE(D2CLIENT_GameHandlersInstalled) = 0;
    // The in-game handlers are skipped, so no key is seen, but the host logs a fourth message.
    client.PressKey(0x74);
    EXPECT_EQ(gSeenKeys.size(), 3u);
    EXPECT_EQ(client.hostMessages().size(), 4u);
}

TEST_F(SimClientTest, TheMouseAndTheWheelReachTheProcedureWithTheirPositions) {
    SimClient& client = world().client();
    gOriginalWndProc = 0;
    InstallWindowProcWhenReady(nullptr);

    client.MoveMouse(300, 420);
    // The 0x8 key flag is combined with the left-button bit, which gives the wParam of 0x9 checked
    // below.
    client.LeftDown(0x8);
    client.LeftUp();
    client.Wheel(-120);

    EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_MouseX), 300);
    EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_MouseY), 420);
    // A mouse lParam packs y into the high word and x into the low word: (420 << 16) | 300.
    const intptr_t at = (420 << 16) | 300;
    const auto& m = client.hostMessages();
    ASSERT_EQ(m.size(), 4u);
    // Move, left down, left up and wheel arrive in the order they were sent.
    EXPECT_EQ((std::vector<uint32_t>{m[0].message, m[1].message, m[2].message, m[3].message}),
              (std::vector<uint32_t>{0x200, 0x201, 0x202, 0x20A}));
    EXPECT_EQ(m[1].wParam, 0x9u);   // the left button with Ctrl
    EXPECT_EQ(m[1].lParam, at);
    // The wheel delta is read as the signed high word of wParam.
    EXPECT_EQ(static_cast<int16_t>(m[3].wParam >> 16), -120);
}

// ---- UI states and the screen --------------------------------------------------------------

TEST_F(SimClientTest, PanelStatesAreReadAndWrittenThroughTheHostsRoutines) {
    SimClient& client = world().client();
    EXPECT_EQ(MrvnOut_D2CLIENT_GetUiState(0), 1u);   // the game view
    EXPECT_EQ(MrvnOut_D2CLIENT_GetUiState(25), 0u);

    client.SetPanel(25, true);
    EXPECT_EQ(MrvnOut_D2CLIENT_GetUiState(25), 1u);
    // Mode 0 opens a panel and mode 1 closes it; each call is logged with its state and mode.
    D2CLIENT_SetUiState(10, 0, 0);
    EXPECT_TRUE(client.PanelOpen(10));
    EXPECT_EQ(MrvnOut_D2CLIENT_GetUiState(10), 1u);
    D2CLIENT_SetUiState(10, 1, 0);
    D2CLIENT_SetUiState(19, 1, 0);
    EXPECT_FALSE(client.PanelOpen(10));
    // SetPanel sets the state directly, so only the three SetUiState calls are logged.
    ASSERT_EQ(client.uiStateCalls().size(), 3u);
    EXPECT_EQ(client.uiStateCalls()[2].state, 19);
    EXPECT_EQ(client.uiStateCalls()[2].mode, 1);

    client.SetScreen(1068, 600);
    EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_ScreenWidth), 1068);
    EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_ScreenHeight), 600);
}

TEST_F(SimClientTest, AStateOutsideTheTableOrAnUnknownModeStopsTheTest) {
    // State 64 lies beyond the table and mode 2 is neither open nor close; both end the process,
    // so the checks run in death-test children.
    EXPECT_DEATH(MrvnOut_D2CLIENT_GetUiState(64), "GetUiState: a state outside the world's table");
    EXPECT_DEATH(D2CLIENT_SetUiState(10, 2, 0), "SetUiState: a mode other than");
}

TEST_F(SimClientTest, SoundsAreRecordedWithTheirUnit) {
    Unit* npc = world().client().AddUnit(kUnitMonster, 147);
    // Only the sound id and the unit are checked; the three zero arguments are not examined.
    MrvnOut_D2CLIENT_PlaySound(6, npc, 0, 0, 0);
    ASSERT_EQ(world().client().sounds().size(), 1u);
    EXPECT_EQ(world().client().sounds()[0].sound, 6);
    EXPECT_EQ(world().client().sounds()[0].unit, npc);
}

}   // namespace
}   // namespace mrvn::testing
