// The game's client in the simulated world: the local player and the client's
// unit hash tables, the messages it sends and receives, a log of what it
// draws, the window it runs in (keys, mouse, the host's procedure and its
// in-game key handlers), the item screens' grid layouts and hovered item, the
// launcher's game record, the UI states and the screen. Reached as
// world.client(); see README.md in this folder.
//
// Every routine the interface calls per frame (the draws, the text measures,
// the UI-state and unit look-ups) is answered by a plain function of the
// routine's own type and writes into storage reserved up front, so a frame
// drawn in the world allocates nothing of the world's.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "morvane/binding/records/HostRecords.h"

namespace mrvn {
union GameMessage;   // the host's window-message record (morvane/client/KeyDispatch.h)
}

namespace mrvn::testing {

class World;

// One call of a host drawing routine (or of the game-message print), in order.
struct DrawCall {
    enum Kind : uint8_t {
        Rectangle,        // D2GFX_DrawRectangle: (x, y)-(x2, y2), colour, mode
        Line,             // D2GFX_DrawLine: (x, y)-(x2, y2), colour, mode = alpha
        Image,            // D2GFX_DrawImage: image, frame at (x, y), colour, mode, effect = colour shift
        ImageEffect,      // D2GFX_Ord10019: as Image, effect = its last argument
        Text,             // D2WIN_DrawText: text at (x, y), colour, mode = its last argument, font, width
        HoverText,        // D2WIN_Ord10085: as Text
        FrameBorder,      // D2CLIENT_DrawFrameBorder: (x, y)-(x2, y2) = left, top, right, bottom
        PrintedMessage,   // D2CLIENT_PrintGameMessage: text, colour
    };
    static constexpr size_t kTextBytes = 512;

    Kind kind;
    int32_t x = 0, y = 0, x2 = 0, y2 = 0;
    int32_t colour = 0;
    int32_t mode = 0;
    int32_t effect = 0;
    int32_t font = -1;   // texts: the font set when drawn
    int32_t width = 0;   // texts: the width in that font
    const void* image = nullptr;
    int32_t frame = 0;
    char utf8[kTextBytes] = {};   // the host's wide text as UTF-8 (U+00FF of colour codes is "ÿ")

    std::string_view text() const { return utf8; }
};

// A message the client sent to the server, with the bytes as the host would
// put them on the wire.
struct ClientMessage {
    enum Via : uint8_t { SendPacket, SendToServer } via;
    uint32_t size = 0;
    uint8_t storage[512] = {};
    std::vector<uint8_t> bytes() const { return {storage, storage + size}; }
};

struct SoundCall {
    int32_t sound;
    Unit* unit;
    int32_t a, b, c;
};

// A launch handed to D2CLIENT_CreateMissileToTarget: (class, skill, level, unit).
struct ClientMissileLaunch {
    int32_t missileClass;
    int32_t skill;
    int32_t level;
    Unit* unit;
};

// A D2Sound channel the world hands out: a playing sound's channel handle is
// its address, and the D2Sound stand-ins write what they were given into it.
struct SoundChannel {
    int32_t volume = -1;      // D2SOUND_SetSoundVolume
    float position[3] = {};   // D2SOUND_SetSoundPosition (the scaled x, y, z)
    bool positioned = false;
    float value = 0;   // D2SOUND_Off6CE0
    bool valueSet = false;
    // D2SOUND_Off6D80 for a plain sound: the listener's answer, the pan
    // position and the volume before the listener's factor.
    uint32_t listener = 0;
    float pan = 0;
    int32_t panVolume = -1;
};

// D2Sound's mixer, as its routines answer the client.
struct SoundMixer {
    int32_t volume = 100;         // D2SOUND_Ord10001, percent
    int32_t secondVolume = 100;   // D2SOUND_Ord10011, percent
    int32_t speakers = 0;         // D2SOUND_Ord10059
    int32_t bias = 50;            // D2SOUND_GetPositionalBias (50 centred)
    // D2SOUND_Off8B50 places a plain sound against the listener: it answers
    // `listener` and writes `factor` and `pan` through its two addresses.
    uint32_t listener = 0x8B50;
    int32_t factor = 255;
    float pan = 0;
};

struct UiStateCall {
    int32_t state, mode;
};

// An entry the host's NPC-menu routine (D2CLIENT_AddNpcMenuEntry) added: its
// eight values (eax, ecx, the six stack values; the text third, the handler
// seventh) and its text as UTF-8.
struct NpcMenuEntry {
    std::array<uint32_t, 8> values{};
    std::string text;
};

// A message that reached the host's own window procedure.
struct HostWindowMessage {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};

class SimClient {
public:
    static constexpr int kUiStates = 64;
    static constexpr int kFonts = 16;
    static constexpr int kHashBuckets = 128;
    static constexpr int kUnitTypes = 6;

    explicit SimClient(World& world);
    ~SimClient();
    SimClient(const SimClient&) = delete;
    SimClient& operator=(const SimClient&) = delete;

    // ---- units -------------------------------------------------------------
    // The local player: D2CLIENT_PlayerUnit and D2CLIENT_GetPlayerUnit give it.
    // It has player data with its name and an inventory, and is in the player table.
    Unit* AddPlayer(const char* name, int32_t charClass = 0);
    // A unit in the client's hash table of its type (D2CLIENT_UnitHashTables),
    // with the type data of its type; id -1 takes the next client id of the type.
    Unit* AddUnit(int32_t type, int32_t classId, int32_t id = -1);
    Unit* localPlayer() const;
    // Any unit (one of the server world's too) or none as the local player, for
    // rules that only ask the host who the local player is.
    void SetLocalPlayer(Unit* unit);
    // What D2CLIENT_FindUnitInHashTable answers for the unit's own table.
    Unit* Find(int32_t id, int32_t type) const;

    // ---- messages ------------------------------------------------------------
    // Client to server, through D2CLIENT_SendPacket and D2NET_SendToServer.
    const std::vector<ClientMessage>& sent() const { return sent_; }
    std::vector<std::vector<uint8_t>> SentBytes() const;
    // Server to client: the message goes to the handler of its id in the
    // client's handler table (D2CLIENT_PacketHandlerTable), as the host hands
    // it over (the bytes in the first fast-call register). A message whose
    // length differs from a positive size in the D2Net size table of its
    // direction, or an id without a handler, is refused (std::logic_error).
    void Receive(const uint8_t* bytes, size_t size);
    void Receive(const std::vector<uint8_t>& bytes) { Receive(bytes.data(), bytes.size()); }
    // Every message the server world sent to `client`, in order.
    void ReceiveAllSentTo(ClientRecord* client);
    // Client to server: the message goes to the server's handler of its id
    // (the host's client-message table in D2Game), with the player's game and
    // the player; returns the handler's result.
    int32_t DeliverToServer(Unit* player, const uint8_t* bytes, size_t size);
    int32_t DeliverToServer(Unit* player, const std::vector<uint8_t>& bytes) {
        return DeliverToServer(player, bytes.data(), bytes.size());
    }
    // The handler words of the two tables, where an installer or a test puts a handler.
    uintptr_t* ClientHandlerSlot(uint8_t id) const;
    uintptr_t* ServerHandlerSlot(uint8_t id) const;

    // ---- the draw log ----------------------------------------------------------
    const std::vector<DrawCall>& draws() const { return draws_; }
    std::vector<DrawCall> DrawsOf(DrawCall::Kind kind) const;
    // Starts a frame: the log is emptied (its storage is kept).
    void ClearDraws() { draws_.clear(); }
    int32_t font() const { return font_; }
    // Fixed text metrics: each character is 5 + font pixels wide unless set
    // otherwise, a colour code (U+00FF, 'c', one character) is 0 wide, and a
    // line of the font is 10 + font pixels high.
    int32_t TextWidth(std::u16string_view text, int32_t font) const;
    int32_t LineHeight(int32_t font) const;
    void SetCharWidth(int32_t font, char16_t c, int32_t width);
    // The palette index D2WIN_MixRgb answers: (3 red + 5 green + 7 blue) mod 256.
    static uint8_t PaletteIndex(uint8_t red, uint8_t green, uint8_t blue);

    // ---- images ----------------------------------------------------------------
    // D2CLIENT_LoadUiImage records the path and gives a new handle per load;
    // a path set missing answers null (the attempt is recorded all the same).
    const std::vector<std::string>& loadedImages() const { return loadedImages_; }
    std::string ImageName(const void* handle) const;   // "" when the world did not give it
    void SetImageMissing(const std::string& path, bool missing);

    // ---- sounds ----------------------------------------------------------------
    static constexpr int kSoundChannels = 16;
    const std::vector<SoundCall>& sounds() const { return sounds_; }
    // The host's sound table (D2CLIENT_SoundRecords and its count): `count`
    // zeroed records, replacing any earlier table.
    SoundRecord* MakeSoundRecords(int32_t count);
    SoundRecord* SoundRecordAt(int32_t id);   // throws outside the table
    SoundMixer& mixer() { return mixer_; }
    // A fresh channel (at most kSoundChannels per world).
    SoundChannel* AddSoundChannel();

    // ---- the NPC menu ------------------------------------------------------------
    // What D2CLIENT_GetMenuNpc answers (none at first), and the entries
    // D2CLIENT_AddNpcMenuEntry added, in order; it answers the number of
    // entries then in the menu (what the host answers is not confirmed).
    void SetMenuNpc(Unit* npc) { menuNpc_ = npc; }
    Unit* menuNpc() const { return menuNpc_; }
    const std::vector<NpcMenuEntry>& npcMenu() const { return npcMenu_; }

    // ---- client missiles ----------------------------------------------------------
    // D2CLIENT_CreateClientMissile keeps a copy of every request as handed over
    // and D2CLIENT_CreateMissileToTarget every launch; each makes a missile unit
    // of its class owned by the owner (or the launching unit), which
    // madeMissiles() lists. LimitMissiles(n): the next n of either make
    // missiles, later ones answer null (and are still kept).
    const std::vector<MissileCreateRecord>& missileRequests() const { return missileRequests_; }
    const std::vector<ClientMissileLaunch>& launches() const { return launches_; }
    const std::vector<Unit*>& madeMissiles() const { return madeMissiles_; }
    void LimitMissiles(int32_t count) { missilesLeft_ = count; }

    // ---- the window, keys and mouse ----------------------------------------------
    // The game window: its procedure starts as the host's (recorded); the
    // start-up's window hook finds it through D2GFX_GetWindowHandle.
    void* window() const { return window_; }
    uintptr_t hostProcedure() const;
    // Sends a message to the window's current procedure; its result.
    intptr_t SendWindowMessage(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
    // A key goes down (GetKeyState and GetAsyncKeyState read it held) and
    // WM_KEYDOWN is sent; ReleaseKey the reverse with WM_KEYUP.
    intptr_t PressKey(int virtualKey);
    intptr_t ReleaseKey(int virtualKey);
    // A key held or released without a message (Shift, Ctrl, Alt).
    void HoldKey(int virtualKey, bool down);
    // The mouse cells and WM_MOUSEMOVE; a left click is a press and a release.
    intptr_t MoveMouse(int32_t x, int32_t y, uintptr_t buttons = 0);
    intptr_t LeftDown(uintptr_t buttons = 0);
    intptr_t LeftUp(uintptr_t buttons = 0);
    intptr_t Wheel(int16_t delta);
    // Messages that reached the host's procedure, in order.
    const std::vector<HostWindowMessage>& hostMessages() const { return hostMessages_; }
    // What the host's procedure returns.
    void SetHostResult(intptr_t result) { hostResult_ = result; }
    // The host's procedure hands key messages to the handler of their row of
    // the in-game message table (D2CLIENT_GameMessageHandlerTable, see
    // kGameMessageRows) while D2CLIENT_GameHandlersInstalled is set, with the
    // message record; lastRecord() is that record, dispatchStops() counts the
    // STORM_StopMessageDispatch calls.
    // Tables installed with D2CLIENT_InstallMessageHandlers (and not removed)
    // take the messages the in-game table left, the last installed first.
    struct InstalledHandlers {
        int32_t group;
        uint32_t table;
    };
    const std::vector<InstalledHandlers>& installedHandlers() const { return installedHandlers_; }
    // How many rows the host reads of a group's table (not confirmed against
    // the host); a group without a count is read until a row of another type.
    void SetGroupRows(int32_t group, int rows) { groupRows_[group] = rows; }
    const GameMessage* lastRecord() const { return record_; }
    // The host's record made ready for a message as its dispatch hands it to
    // a handler (the key word and the flags word, the mouse in the latter),
    // for a handler the host calls from a table of its own.
    GameMessage* HostRecord(uintptr_t wParam, intptr_t lParam);
    int dispatchStops() const { return dispatchStops_; }

    // ---- the item screens ----------------------------------------------------------
    // The host's grid layout of a layout record, as D2COMMON_Ord10760 copies
    // it out (records 0 to kGridLayouts - 1; all zero until a test fills them).
    static constexpr int kGridLayouts = 32;
    GridLayout& GridLayoutRecord(int32_t layout);
    // What D2CLIENT_GetHoveredItem answers (none at first).
    void SetHoveredItem(Unit* item) { hoveredItem_ = item; }
    Unit* hoveredItem() const { return hoveredItem_; }
    // What D2CLIENT_Off51A80 answers: the unit under the mouse, of any type
    // (none at first). Read without a lock: set it while no loop thread runs.
    void SetUnitUnderMouse(Unit* unit) { unitUnderMouse_ = unit; }
    Unit* unitUnderMouse() const { return unitUnderMouse_; }
    // The launcher's game record (D2LAUNCH_GameInfo) with its text; null
    // leaves the host without a record, as before any game (the start).
    void SetGameInfoText(const char* text);
    // Its difficulty byte (the record is handed to the host as well).
    void SetGameDifficulty(uint8_t difficulty);

    // ---- UI states and the screen ------------------------------------------------
    // D2CLIENT_GetUiState reads and D2CLIENT_SetUiState (mode 0 open, 1 close) writes them.
    void SetPanel(int32_t state, bool open);
    bool PanelOpen(int32_t state) const;
    const std::vector<UiStateCall>& uiStateCalls() const { return uiStateCalls_; }
    void SetScreen(int32_t width, int32_t height);

    void Clear();   // every log above, the NPC menu too (the images stay loaded)

    // ---- used by the world's stand-ins ---------------------------------------------
    DrawCall& NextDraw(DrawCall::Kind kind);
    void DrawTextCall(DrawCall::Kind kind, const char16_t* text, int32_t x, int32_t y, int32_t colour, int32_t mode);
    void CaptureSent(ClientMessage::Via via, const uint8_t* bytes, uint32_t size);
    int32_t UiState(int32_t state) const;
    void SetUiState(int32_t state, int32_t mode);
    int32_t SetFont(int32_t font);
    void* LoadImage(const char* path);
    void PlaySound(const SoundCall& call);
    uint32_t AddNpcMenuEntry(const std::array<uint32_t, 8>& values);
    Unit* MakeMissile(int32_t missileClass, Unit* owner);
    SoundChannel* ChannelOf(uint32_t handle);   // null for a handle the world did not give
    intptr_t HostProcedure(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    void StopDispatch(GameMessage* record);
    void CopyGridLayout(int32_t layout, GridLayout* out);

private:
    void InstallDefaults();
    // Runs a message handler with the host's record; whether it stopped the dispatch.
    bool RunMessageHandler(uintptr_t handler, uintptr_t wParam, intptr_t lParam);
    void InstallSoundDefaults();
    Unit*& Bucket(int32_t type, int32_t id) const;

    World& world_;
    void* window_ = nullptr;
    GameMessage* record_ = nullptr;
    bool dispatchStopped_ = false;
    int dispatchStops_ = 0;
    intptr_t hostResult_ = 0;
    Unit* hoveredItem_ = nullptr;
    Unit* menuNpc_ = nullptr;
    Unit* unitUnderMouse_ = nullptr;
    GameInfo* gameInfo_ = nullptr;
    GridLayout gridLayouts_[kGridLayouts] = {};
    int32_t font_ = 0;
    int32_t nextId_[kUnitTypes] = {};
    int32_t panels_[kUiStates] = {};
    int32_t charWidths_[kFonts][256] = {};
    std::vector<DrawCall> draws_;
    std::vector<ClientMessage> sent_;
    std::vector<SoundCall> sounds_;
    std::vector<NpcMenuEntry> npcMenu_;
    std::vector<MissileCreateRecord> missileRequests_;
    std::vector<ClientMissileLaunch> launches_;
    std::vector<Unit*> madeMissiles_;
    int32_t missilesLeft_ = -1;   // below 0: no limit
    SoundRecord* soundRecords_ = nullptr;
    int32_t soundRecordCount_ = 0;
    SoundMixer mixer_;
    SoundChannel channels_[kSoundChannels] = {};
    int channelCount_ = 0;
    std::vector<UiStateCall> uiStateCalls_;
    std::vector<HostWindowMessage> hostMessages_;
    std::vector<InstalledHandlers> installedHandlers_;
    std::map<int32_t, int> groupRows_;
    std::vector<std::string> loadedImages_;
    std::vector<const void*> imageHandles_;
    std::vector<std::string> missingImages_;
};

// The rows of the host's in-game message table that the world's host
// procedure hands each key message to. Which row answers which message is
// not confirmed against the host (rows 0 and 1 hold the key-down handler,
// rows 2 to 5 the key-up handler); rows 4 and 5 are not dispatched.
struct GameMessageRow {
    uint32_t message;
    int row;
};
inline constexpr GameMessageRow kGameMessageRows[] = {
    {0x100, 0},   // WM_KEYDOWN
    {0x104, 1},   // WM_SYSKEYDOWN
    {0x101, 2},   // WM_KEYUP
    {0x105, 3},   // WM_SYSKEYUP
};
inline constexpr uint32_t kGameMessageRowBytes = 12;   // the handler word at +8

}   // namespace mrvn::testing
