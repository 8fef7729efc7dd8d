#include "tests/morvane/support/SimClient.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <type_traits>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/ResolverModules.h"
#include "morvane/client/KeyDispatch.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/SimFailures.h"
#include "tests/morvane/support/SimWorld.h"

namespace mrvn::testing {

namespace {

// The logs are reserved to these capacities in the constructor, and LogFull refuses an entry once
// size equals capacity. The vectors therefore never reallocate, so a reference such as the one
// NextDraw returns stays valid until Clear.
constexpr size_t kDrawCapacity = 4096;
constexpr size_t kSentCapacity = 256;
constexpr size_t kSoundCapacity = 256;
constexpr size_t kMissileCapacity = 4096;
constexpr size_t kUiCallCapacity = 256;
constexpr size_t kHostMessageCapacity = 4096;
constexpr size_t kImageBytes = 0x40;
constexpr size_t kMessageRecordBytes = 0x40;
constexpr size_t kGameInfoBytes = 0x210;
constexpr size_t kInstalledGroupCapacity = 16;
// Rows scanned in an installed table whose group has no row count in groupRows_.
constexpr int kMostHandlerRows = 24;
// Row types in an installed group's table: 0 matches a window message by its code, and 3 matches a
// key going down by its virtual key.
constexpr uint32_t kHandlerWindowMessage = 0, kHandlerKey = 3;
// Offset in the game-info block where SetGameInfoText writes its text.
constexpr size_t kGameInfoTextAt = 0x1B;
constexpr size_t kClientHandlerEntryBytes = 12;   // {handler, size, third word}
constexpr size_t kServerHandlerEntryBytes = 8;    // handler in the first word
// The server's table of client-message handlers, D2Game + this offset for
// game version 1.0.13.60 (the world's version).
constexpr uint32_t kServerHandlerTableAt = 0xFA078;
// The standard Win32 window message codes for key down and up, mouse move, left button down and
// up, and the mouse wheel.
constexpr uint32_t kWmKeyDown = 0x100, kWmKeyUp = 0x101, kWmMouseMove = 0x200, kWmLButtonDown = 0x201,
                   kWmLButtonUp = 0x202, kWmMouseWheel = 0x20A;

// The handler conventions of the host's two message tables, and of the
// in-game message table's handlers (stdcall is not confirmed against the host).
using ClientHandler = void MRVN_FASTCALL(const uint8_t* bytes);
using ServerHandler = int32_t MRVN_FASTCALL(GameInstance* game, Unit* player, const uint8_t* bytes, uint32_t size);
using GameMessageHandler = void MRVN_STDCALL(GameMessage* record);

// Set by the constructor and cleared by the destructor, but only when it still points at that
// instance.
SimClient* gClient = nullptr;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "simulated client: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

SimFailureReporter gFailureReporter = nullptr;

// True when the log is full: the test is failed through the reporter and the
// entry is to be dropped (the run ends without a reporter).
bool LogFull(bool full, const char* what) {
    if (!full) return false;
    // Without a reporter, Fail never returns, so the true result below is only reached after the
    // reporter has failed the test.
    if (gFailureReporter == nullptr) Fail(what);
    gFailureReporter(what);
    return true;
}

SimClient& Client() {
    if (gClient == nullptr) Fail("a host routine of the client was called without a world");
    return *gClient;
}

// UCS-2 to UTF-8 into a fixed buffer, cut at a whole character.
void ToUtf8(const char16_t* text, char* out, size_t capacity) {
    // Each UCS-2 unit becomes one to three bytes. For example, 0xE9 becomes 0xC3 0xA9. A null text
    // gives an empty string.
    size_t at = 0;
    for (; text != nullptr && *text != 0; ++text) {
        const uint32_t c = *text;
        char bytes[3];
        size_t n;
        if (c < 0x80) {
            bytes[0] = static_cast<char>(c);
            n = 1;
        } else if (c < 0x800) {
            bytes[0] = static_cast<char>(0xC0 | (c >> 6));
            bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
            n = 2;
        } else {
            bytes[0] = static_cast<char>(0xE0 | (c >> 12));
            bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
            n = 3;
        }
        // The check keeps one byte for the terminator. With a capacity of 4, "ab" followed by 0xE9
        // stops at at=2, n=2 and gives "ab".
        if (at + n >= capacity) break;
        std::memcpy(out + at, bytes, n);
        at += n;
    }
    out[at] = 0;
}

size_t WideLength(const char16_t* text) {
    // A null text has length 0.
    size_t n = 0;
    while (text != nullptr && text[n] != 0) ++n;
    return n;
}

// ---- the stand-ins: plain functions of each routine's own type ------------------------

void MRVN_STDCALL DrawRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour, int32_t mode) {
    DrawCall& d = Client().NextDraw(DrawCall::Rectangle);
    d.x = x1, d.y = y1, d.x2 = x2, d.y2 = y2, d.colour = colour, d.mode = mode;
}
void MRVN_STDCALL DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour, int32_t alpha) {
    DrawCall& d = Client().NextDraw(DrawCall::Line);
    // A line's alpha is kept in the mode field.
    d.x = x1, d.y = y1, d.x2 = x2, d.y2 = y2, d.colour = colour, d.mode = alpha;
}
void DrawImageAs(DrawCall::Kind kind, ImageFrame* frame, int32_t x, int32_t y, int32_t colour, int32_t mode,
                 int32_t effect) {
    DrawCall& d = Client().NextDraw(kind);
    d.x = x, d.y = y, d.colour = colour, d.mode = mode, d.effect = effect;
    // A null frame leaves the image and frame fields at their defaults.
    if (frame != nullptr) d.image = frame->image, d.frame = frame->frame;
}
void MRVN_STDCALL DrawImage(ImageFrame* frame, int32_t x, int32_t y, int32_t colour, int32_t mode, int32_t shift) {
    DrawImageAs(DrawCall::Image, frame, x, y, colour, mode, shift);
}
void MRVN_STDCALL DrawImageEffect(ImageFrame* frame, int32_t x, int32_t y, int32_t colour, int32_t mode,
                                  int32_t effect) {
    DrawImageAs(DrawCall::ImageEffect, frame, x, y, colour, mode, effect);
}
void MRVN_FASTCALL DrawText(const char16_t* text, int32_t x, int32_t y, int32_t colour, int32_t centred) {
    Client().DrawTextCall(DrawCall::Text, text, x, y, colour, centred);
}
void MRVN_FASTCALL DrawHoverText(const char16_t* text, int32_t x, int32_t y, int32_t colour, int32_t flag) {
    Client().DrawTextCall(DrawCall::HoverText, text, x, y, colour, flag);
}
void MRVN_FASTCALL PrintGameMessage(const char16_t* text, int colour) {
    Client().DrawTextCall(DrawCall::PrintedMessage, text, 0, 0, colour, 0);
}
int32_t MRVN_FASTCALL GetTextWidth(const char16_t* text) {
    // The width is measured in the font currently set through SetTextFont.
    return Client().TextWidth(std::u16string_view(text, WideLength(text)), Client().font());
}
int32_t MRVN_FASTCALL GetTextSize(const char16_t* text, int32_t* width, int32_t* fontFile) {
    // The return value is the line height (10 plus the font). The width and the font are written
    // only through non-null pointers.
    const int32_t font = Client().font();
    if (width != nullptr) *width = Client().TextWidth(std::u16string_view(text, WideLength(text)), font);
    if (fontFile != nullptr) *fontFile = font;
    return Client().LineHeight(font);
}
int32_t MRVN_FASTCALL SetTextFont(int32_t font) { return Client().SetFont(font); }
uint8_t MRVN_STDCALL MixRgb(uint8_t red, uint8_t green, uint8_t blue) {
    // The same formula as PaletteIndex, wrapped to a byte. For example, (255, 0, 0) gives 765 mod
    // 256 = 253.
    return SimClient::PaletteIndex(red, green, blue);
}
// The player is read straight from the host variable that AddPlayer and SetLocalPlayer write.
Unit* MRVN_STDCALL GetPlayerUnit() { return MRVN_HOST_VARIABLE(D2CLIENT_PlayerUnit); }
void MRVN_FASTCALL SetUiStateEntry(int32_t state, int32_t mode, int32_t) { Client().SetUiState(state, mode); }
// The message is logged and the call always reports 1.
int32_t MRVN_STDCALL SendToServer(uint32_t size, int32_t, const uint8_t* bytes) {
    Client().CaptureSent(ClientMessage::SendToServer, bytes, size);
    return 1;
}
void MRVN_STDCALL StopMessageDispatch(void* record) { Client().StopDispatch(static_cast<GameMessage*>(record)); }
void MRVN_STDCALL GridLayoutOf(int32_t layout, int32_t, GridLayout* out) { Client().CopyGridLayout(layout, out); }
Unit* MRVN_STDCALL HoveredItem() { return Client().hoveredItem(); }
Unit* MRVN_STDCALL UnitUnderMouse() { return Client().unitUnderMouse(); }

// Routines the interface reaches through an outbound bridge: the bridge's
// row gives the registers; regparm takes eax, edx, ecx in that order.
__attribute__((regparm(1))) int32_t GetUiState(int32_t state) { return Client().UiState(state); }
__attribute__((regparm(1))) void DrawFrameBorder(BorderRect* rect) {
    DrawCall& d = Client().NextDraw(DrawCall::FrameBorder);
    if (rect != nullptr) d.x = rect->left, d.y = rect->top, d.x2 = rect->right, d.y2 = rect->bottom;
}
// The path arrives in eax and the second value on the stack. The stdcall convention means this
// function removes the stack value.
__attribute__((regparm(1), stdcall)) void* LoadUiImage(const char* path, int32_t) { return Client().LoadImage(path); }
// eax the bucket, ecx the id, edx the table, then the type on the stack.
__attribute__((regparm(3), stdcall)) Unit* FindUnitInHashTable(uint32_t bucket, Unit** table, int32_t id,
                                                               int32_t type) {
    // A bucket past the table aborts the run. A null table only gives no unit.
    if (bucket >= static_cast<uint32_t>(SimClient::kHashBuckets)) Fail("FindUnitInHashTable: bucket outside the table");
    if (table == nullptr) return nullptr;
    // The id and the type are both compared (whether the host compares the type is not confirmed).
    for (Unit* unit = table[bucket]; unit != nullptr; unit = unit->hashNext)
        if (unit->unitId == id && unit->type == type) return unit;
    return nullptr;
}
// The host's send: ecx the message, edx and ebx the size, the message again on the stack.
int32_t MRVN_FASTCALL SendPacket(const uint8_t*, uint32_t size, const uint8_t* bytes) {
    Client().CaptureSent(ClientMessage::SendPacket, bytes, size);
    return static_cast<int32_t>(size);
}
// The NPC menu's add routine: eax and ecx, then six stack values (edx is not one of them).
__attribute__((regparm(3), stdcall)) uint32_t AddMenuEntry(uint32_t eax, uint32_t, uint32_t ecx, uint32_t s1,
                                                           uint32_t s2, uint32_t s3, uint32_t s4, uint32_t s5,
                                                           uint32_t s6) {
    return Client().AddNpcMenuEntry({eax, ecx, s1, s2, s3, s4, s5, s6});
}
Unit* MRVN_STDCALL GetMenuNpc() { return Client().menuNpc(); }

}   // namespace

// The sound routine takes the sound id in ebx and four words on the stack.
// The asm names are given, so one text serves the ELF and the PE object formats.
extern "C" __attribute__((regparm(1), stdcall, used)) void mrvn_sim_play_sound(int32_t sound, Unit* unit, int32_t a,
                                                                               int32_t b,
                                                                               int32_t c) asm("mrvn_sim_play_sound");
// regparm(1) puts the first parameter in eax. The four stack words are the stdcall arguments,
// which this function pops.
extern "C" __attribute__((regparm(1), stdcall, used)) void mrvn_sim_play_sound(int32_t sound, Unit* unit, int32_t a,
                                                                               int32_t b, int32_t c) {
    Client().PlaySound({sound, unit, a, b, c});
}
extern "C" void mrvn_sim_play_sound_entry() asm("mrvn_sim_play_sound_entry");
// The entry copies the host's ebx into eax and jumps rather than calls. The host's return address
// and stack words therefore stay where mrvn_sim_play_sound expects them, and its return goes
// straight back to the host.
asm(".text\n"
    ".globl mrvn_sim_play_sound_entry\n"
    "mrvn_sim_play_sound_entry:\n"
    "    movl %ebx, %eax\n"
    "    jmp mrvn_sim_play_sound\n");

namespace {

// The host's own window procedure: records the message and hands key
// messages to the in-game message table.
intptr_t MRVN_STDCALL HostWindowProcedure(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // Reached through the fake window whenever its procedure has not been replaced. It forwards to
    // the live client.
    return Client().HostProcedure(window, message, wParam, lParam);
}

}   // namespace

// ---- SimClient -------------------------------------------------------------------------

SimClient::SimClient(World& world) : world_(world) {
    if (gClient != nullptr) throw std::logic_error("one simulated client at a time");
    gClient = this;
    draws_.reserve(kDrawCapacity);
    sent_.reserve(kSentCapacity);
    sounds_.reserve(kSoundCapacity);
    missileRequests_.reserve(kMissileCapacity);
    launches_.reserve(kMissileCapacity);
    madeMissiles_.reserve(kMissileCapacity);
    uiStateCalls_.reserve(kUiCallCapacity);
    hostMessages_.reserve(kHostMessageCapacity);
    // The message record and the game-info block live in the world's memory, so host code can be
    // given their addresses.
    record_ = world_.Allocate<GameMessage>(kMessageRecordBytes);
    gameInfo_ = world_.Allocate<GameInfo>(kGameInfoBytes);
    // The window starts with HostWindowProcedure. SendWindowMessage reads whatever procedure the
    // window holds at send time.
    window_ = sim::CreateFakeWindow(reinterpret_cast<uintptr_t>(&HostWindowProcedure));
    // Every character starts at 5 plus its font's number in width. In font 2 each character is 7
    // wide until SetCharWidth changes it.
    for (int32_t font = 0; font < kFonts; ++font)
        for (int32_t& width : charWidths_[font]) width = 5 + font;
    SetScreen(800, 600);
    panels_[0] = 1;   // the game view is up
    // Set so that HostProcedure consults the in-game message table from the start.
    MRVN_HOST_VARIABLE(D2CLIENT_GameHandlersInstalled) = 1;
    InstallDefaults();
}

SimClient::~SimClient() {
    if (gClient == this) gClient = nullptr;
}

void SimClient::InstallDefaults() {
    PlaceStandIn(acc::D2GFX_DrawRectangle, reinterpret_cast<const void*>(&DrawRectangle));
    PlaceStandIn(acc::D2GFX_DrawLine, reinterpret_cast<const void*>(&DrawLine));
    PlaceStandIn(acc::D2GFX_DrawImage, reinterpret_cast<const void*>(&DrawImage));
    PlaceStandIn(acc::D2GFX_Ord10019, reinterpret_cast<const void*>(&DrawImageEffect));
    PlaceStandIn(acc::D2WIN_DrawText, reinterpret_cast<const void*>(&DrawText));
    PlaceStandIn(acc::D2WIN_Ord10085, reinterpret_cast<const void*>(&DrawHoverText));
    PlaceStandIn(acc::D2WIN_GetTextWidth, reinterpret_cast<const void*>(&GetTextWidth));
    PlaceStandIn(acc::D2WIN_GetTextSize, reinterpret_cast<const void*>(&GetTextSize));
    PlaceStandIn(acc::D2WIN_SetTextFont, reinterpret_cast<const void*>(&SetTextFont));
    PlaceStandIn(acc::D2WIN_MixRgb, reinterpret_cast<const void*>(&MixRgb));
    PlaceStandIn(acc::D2CLIENT_PrintGameMessage, reinterpret_cast<const void*>(&PrintGameMessage));
    PlaceStandIn(acc::D2CLIENT_GetPlayerUnit, reinterpret_cast<const void*>(&GetPlayerUnit));
    PlaceStandIn(acc::D2CLIENT_SetUiState, reinterpret_cast<const void*>(&SetUiStateEntry));
    PlaceStandIn(acc::D2NET_SendToServer, reinterpret_cast<const void*>(&SendToServer));
    PlaceStandIn(acc::STORM_StopMessageDispatch, reinterpret_cast<const void*>(&StopMessageDispatch));
    PlaceStandIn(acc::D2COMMON_Ord10760, reinterpret_cast<const void*>(&GridLayoutOf));
    PlaceStandIn(acc::D2CLIENT_GetHoveredItem, reinterpret_cast<const void*>(&HoveredItem));
    PlaceStandIn(acc::D2CLIENT_Off51A80, reinterpret_cast<const void*>(&UnitUnderMouse));
    PlaceStandIn(acc::D2CLIENT_GetUiState, reinterpret_cast<const void*>(&GetUiState));
    PlaceStandIn(acc::D2CLIENT_DrawFrameBorder, reinterpret_cast<const void*>(&DrawFrameBorder));
    PlaceStandIn(acc::D2CLIENT_LoadUiImage, reinterpret_cast<const void*>(&LoadUiImage));
    PlaceStandIn(acc::D2CLIENT_FindUnitInHashTable, reinterpret_cast<const void*>(&FindUnitInHashTable));
    PlaceStandIn(acc::D2CLIENT_SendPacket, reinterpret_cast<const void*>(&SendPacket));
    PlaceStandIn(acc::D2CLIENT_PlaySound, reinterpret_cast<const void*>(&mrvn_sim_play_sound_entry));
    PlaceStandIn(acc::D2CLIENT_GetMenuNpc, reinterpret_cast<const void*>(&GetMenuNpc));
    PlaceStandIn(acc::D2CLIENT_AddNpcMenuEntry, reinterpret_cast<const void*>(&AddMenuEntry));
    // The start-up's window hook asks the graphics module for the window.
    MRVN_STAND_IN_AS(world_, D2GFX_GetWindowHandle, void* MRVN_STDCALL(), [this] { return window_; });
    // A null request yields no missile and no log entry. Otherwise the request is logged even when
    // MakeMissile then refuses.
    MRVN_STAND_IN(world_, D2CLIENT_CreateClientMissile, [this](MissileCreateRecord* request) -> Unit* {
        if (request == nullptr) return nullptr;
        if (!LogFull(missileRequests_.size() == missileRequests_.capacity(), "the client missile log is full"))
            missileRequests_.push_back(*request);
        return MakeMissile(request->missileClass, request->owner);
    });
    MRVN_STAND_IN_BRIDGED(world_, D2CLIENT_CreateMissileToTarget,
                          [this](int32_t missileClass, int32_t skill, int32_t level, Unit* unit) -> Unit* {
                              if (!LogFull(launches_.size() == launches_.capacity(), "the client launch log is full"))
                                  launches_.push_back({missileClass, skill, level, unit});
                              return MakeMissile(missileClass, unit);
                          });
    // The host's message groups: a table installed for the window takes the
    // window's messages after the in-game table, the last installed first.
    // The in-game table is the one D2CLIENT_GameHandlersInstalled stands for.
    MRVN_STAND_IN_BRIDGED(world_, D2CLIENT_InstallMessageHandlers, [this](int32_t group, void*, uint32_t table) {
        // The in-game table is not listed here, because HostProcedure reads it through its own
        // flag. Others are inserted at the front, so the last one installed is tried first.
        if (table != static_cast<uint32_t>(*D2CLIENT_GameMessageHandlerTable()))
            installedHandlers_.insert(installedHandlers_.begin(), {group, table});
        return 0;
    });
    MRVN_STAND_IN_BRIDGED(world_, D2CLIENT_RemoveMessageHandlers, [this](int32_t group, void*, uint32_t table) {
        // Only the first row matching both group and table is removed, so a table installed twice
        // stays once.
        for (auto it = installedHandlers_.begin(); it != installedHandlers_.end(); ++it)
            if (it->group == group && it->table == table) {
                installedHandlers_.erase(it);
                break;
            }
        return 0;
    });
    // Reserves room for the installed groups, the largest number of groups a test is expected to
    // need.
    installedHandlers_.reserve(kInstalledGroupCapacity);
    InstallSoundDefaults();
}

Unit* SimClient::MakeMissile(int32_t missileClass, Unit* owner) {
    // missilesLeft_ at 0 refuses, a negative value never limits, and a positive value counts down.
    // Starting from 2, two missiles are made and the third call gives null.
    if (missilesLeft_ == 0) return nullptr;
    if (missilesLeft_ > 0) --missilesLeft_;
    Unit* missile = world_.AddMissile(missileClass);
    // The owner's type and id are copied onto the missile. A null owner leaves them as AddMissile
    // built them.
    if (owner != nullptr) missile->ownerType = owner->type, missile->ownerId = owner->unitId;
    if (!LogFull(madeMissiles_.size() == madeMissiles_.capacity(), "the client missile log is full"))
        madeMissiles_.push_back(missile);
    return missile;
}

// Each stand-in has the type of its row: a row retyped without its stand-in fails here.
static_assert(std::is_same_v<decltype(DrawRectangle), host_types::D2GFX_DrawRectangle>);
static_assert(std::is_same_v<decltype(DrawLine), host_types::D2GFX_DrawLine>);
static_assert(std::is_same_v<decltype(DrawImage), host_types::D2GFX_DrawImage>);
static_assert(std::is_same_v<decltype(DrawImageEffect), host_types::D2GFX_Ord10019>);
static_assert(std::is_same_v<decltype(DrawText), host_types::D2WIN_DrawText>);
static_assert(std::is_same_v<decltype(DrawHoverText), host_types::D2WIN_Ord10085>);
static_assert(std::is_same_v<decltype(GetTextWidth), host_types::D2WIN_GetTextWidth>);
static_assert(std::is_same_v<decltype(GetTextSize), host_types::D2WIN_GetTextSize>);
static_assert(std::is_same_v<decltype(SetTextFont), host_types::D2WIN_SetTextFont>);
static_assert(std::is_same_v<decltype(MixRgb), host_types::D2WIN_MixRgb>);
static_assert(std::is_same_v<decltype(PrintGameMessage), host_types::D2CLIENT_PrintGameMessage>);
static_assert(std::is_same_v<decltype(GetPlayerUnit), host_types::D2CLIENT_GetPlayerUnit>);
static_assert(std::is_same_v<decltype(GetMenuNpc), host_types::D2CLIENT_GetMenuNpc>);
static_assert(std::is_same_v<decltype(SetUiStateEntry), host_types::D2CLIENT_SetUiState>);
static_assert(std::is_same_v<decltype(SendToServer), host_types::D2NET_SendToServer>);
static_assert(std::is_same_v<decltype(StopMessageDispatch), host_types::STORM_StopMessageDispatch>);
static_assert(std::is_same_v<decltype(GridLayoutOf), host_types::D2COMMON_Ord10760>);
static_assert(std::is_same_v<decltype(HoveredItem), host_types::D2CLIENT_GetHoveredItem>);
static_assert(std::is_same_v<decltype(UnitUnderMouse), host_types::D2CLIENT_Off51A80>);

// Only the logs, the NPC menu and the stop count are emptied. Units, panels, fonts, images,
// installed groups and missilesLeft_ are kept.
void SimClient::Clear() {
    draws_.clear();
    sent_.clear();
    sounds_.clear();
    missileRequests_.clear();
    launches_.clear();
    madeMissiles_.clear();
    uiStateCalls_.clear();
    hostMessages_.clear();
    npcMenu_.clear();
    dispatchStops_ = 0;
}

// ---- units -----------------------------------------------------------------------------

Unit*& SimClient::Bucket(int32_t type, int32_t id) const {
    // Each type has kHashBuckets slots, and the id is masked to its low bits, which requires
    // kHashBuckets to be a power of two. For example, id kHashBuckets+5 shares bucket 5 with id 5.
    Unit** tables = CellTarget<Unit*>(D2CLIENT_UnitHashTables);
    return tables[type * kHashBuckets + (id & (kHashBuckets - 1))];
}

Unit* SimClient::AddUnit(int32_t type, int32_t classId, int32_t id) {
    if (type < 0 || type >= kUnitTypes) throw std::logic_error("client unit of an unknown type");
    // A negative id takes the type's next counter value, so automatically numbered ids start at 1
    // per type.
    if (id < 0) id = ++nextId_[type];
    Unit* unit = world_.BuildUnit(type, classId, id);
    Unit*& bucket = Bucket(type, id);
    // The unit is pushed onto the front of its chain. A later unit with the same type and id hides
    // the earlier one from Find.
    unit->hashNext = bucket;
    bucket = unit;
    return unit;
}

Unit* SimClient::AddPlayer(const char* name, int32_t charClass) {
    Unit* player = AddUnit(kUnitPlayer, charClass);
    // At most kPlayerNameBytes-1 bytes of the name are copied.
    std::strncpy(PlayerDataOf(player)->name, name, kPlayerNameBytes - 1);
    // Adding a player also makes it the local player.
    MRVN_HOST_VARIABLE(D2CLIENT_PlayerUnit) = player;
    return player;
}

Unit* SimClient::localPlayer() const { return MRVN_HOST_VARIABLE(D2CLIENT_PlayerUnit); }

void SimClient::SetLocalPlayer(Unit* unit) { MRVN_HOST_VARIABLE(D2CLIENT_PlayerUnit) = unit; }

Unit* SimClient::Find(int32_t id, int32_t type) const {
    // An out-of-range type finds nothing rather than failing.
    if (type < 0 || type >= kUnitTypes) return nullptr;
    for (Unit* unit = Bucket(type, id); unit != nullptr; unit = unit->hashNext)
        if (unit->unitId == id && unit->type == type) return unit;
    return nullptr;
}

// ---- messages ----------------------------------------------------------------------------

void SimClient::CaptureSent(ClientMessage::Via via, const uint8_t* bytes, uint32_t size) {
    // An oversized message aborts the run. When the log is full, the message is dropped after the
    // test is failed.
    if (size > sizeof(ClientMessage::storage)) Fail("a client message longer than the world keeps");
    if (LogFull(sent_.size() == sent_.capacity(), "the client's message log is full (client().Clear() between steps)"))
        return;
    ClientMessage& message = sent_.emplace_back();
    message.via = via;
    message.size = size;
    // A null buffer still logs the size, but the storage is left uncopied.
    if (bytes != nullptr) std::memcpy(message.storage, bytes, size);
}

std::vector<std::vector<uint8_t>> SimClient::SentBytes() const {
    std::vector<std::vector<uint8_t>> out;
    for (const ClientMessage& message : sent_) out.push_back(message.bytes());
    return out;
}

namespace {
void CheckSize(const uintptr_t* (*sizeTable)(), const uint8_t* bytes, size_t size, const char* direction) {
    // The size is checked before bytes[0] is read, so an empty message throws instead of reading
    // past the buffer.
    if (size == 0) throw std::logic_error(std::string("an empty ") + direction + " message");
    const int32_t expected = CellTarget<int32_t>(sizeTable)[bytes[0]];
    // A table entry of 0 or below leaves the size unchecked. If the table says 9 for 0x15 and 7
    // bytes arrive, the error reads "client-to-server message 0x15 has 7 bytes, the size table
    // says 9".
    if (expected > 0 && static_cast<size_t>(expected) != size) {
        char line[160];
        std::snprintf(line, sizeof line, "%s message 0x%02X has %zu bytes, the size table says %d", direction, bytes[0],
                      size, expected);
        throw std::logic_error(line);
    }
}
}   // namespace

uintptr_t* SimClient::ClientHandlerSlot(uint8_t id) const {
    // Client entries are 12 bytes wide, with the handler in the first word. For example, id 3 is
    // read at byte 36 of the table.
    return reinterpret_cast<uintptr_t*>(CellTarget<uint8_t>(D2CLIENT_PacketHandlerTable) +
                                        kClientHandlerEntryBytes * id);
}

uintptr_t* SimClient::ServerHandlerSlot(uint8_t id) const {
    // The D2Game image is looked up on each call, so it must be loaded by the time a message is
    // delivered.
    sim::Module* game = sim::FindModule(ResolverModuleName(static_cast<int32_t>(ResolverModule::D2GAME)));
    if (game == nullptr) throw std::logic_error("no D2Game image");
    return reinterpret_cast<uintptr_t*>(game->base + kServerHandlerTableAt + kServerHandlerEntryBytes * id);
}

void SimClient::Receive(const uint8_t* bytes, size_t size) {
    // The size is checked against the server-to-client table before the handler is looked up. An
    // empty table slot throws.
    CheckSize(D2NET_ServerPacketSizeTable, bytes, size, "server-to-client");
    const uintptr_t handler = *ClientHandlerSlot(bytes[0]);
    if (handler == 0) throw std::logic_error("no client handler for server message " + std::to_string(bytes[0]));
    // The handler is called fastcall with the message bytes in ecx.
    reinterpret_cast<ClientHandler*>(handler)(bytes);
}

void SimClient::ReceiveAllSentTo(ClientRecord* client) {
    for (const SentPacket& packet : world_.SentTo(client)) Receive(packet.bytes);
}

int32_t SimClient::DeliverToServer(Unit* player, const uint8_t* bytes, size_t size) {
    CheckSize(D2NET_ClientPacketSizeTable, bytes, size, "client-to-server");
    const uintptr_t handler = *ServerHandlerSlot(bytes[0]);
    if (handler == 0) throw std::logic_error("no server handler for client message " + std::to_string(bytes[0]));
    // A null player hands the handler a null game as well.
    return reinterpret_cast<ServerHandler*>(handler)(player ? player->game : nullptr, player, bytes,
                                                     static_cast<uint32_t>(size));
}

// ---- drawing -----------------------------------------------------------------------------

DrawCall& SimClient::NextDraw(DrawCall::Kind kind) {
    if (LogFull(draws_.size() == draws_.capacity(), "the draw log is full (client().ClearDraws() between frames)")) {
        static DrawCall dropped{DrawCall::Rectangle};   // written and never read
        dropped = DrawCall{kind};
        return dropped;
    }
    DrawCall& d = draws_.emplace_back();
    d.kind = kind;
    return d;
}

void SimClient::DrawTextCall(DrawCall::Kind kind, const char16_t* text, int32_t x, int32_t y, int32_t colour,
                             int32_t mode) {
    DrawCall& d = NextDraw(kind);
    d.x = x, d.y = y, d.colour = colour, d.mode = mode;
    // Printed messages get no font or width. Other text records the current font and its measured
    // width.
    if (kind != DrawCall::PrintedMessage) {
        d.font = font_;
        d.width = TextWidth(std::u16string_view(text, WideLength(text)), font_);
    }
    ToUtf8(text, d.utf8, sizeof d.utf8);
}

std::vector<DrawCall> SimClient::DrawsOf(DrawCall::Kind kind) const {
    std::vector<DrawCall> out;
    for (const DrawCall& d : draws_)
        if (d.kind == kind) out.push_back(d);
    return out;
}

// Like the host routine, this returns the previous font so that callers can restore it. An unknown
// font aborts the run.
int32_t SimClient::SetFont(int32_t font) {
    if (font < 0 || font >= kFonts) Fail("SetTextFont: a font the world does not know");
    const int32_t previous = font_;
    font_ = font;
    return previous;
}

int32_t SimClient::TextWidth(std::u16string_view text, int32_t font) const {
    if (font < 0 || font >= kFonts) return 0;
    int32_t width = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\u00FF' && i + 2 < text.size() && text[i + 1] == u'c') {
            i += 2;   // a colour code: the marker, 'c' and the colour
            continue;
        }
        // Characters at 256 and above always measure 5 plus the font, because SetCharWidth cannot
        // change them.
        width += text[i] < 256 ? charWidths_[font][text[i]] : 5 + font;
    }
    return width;
}

int32_t SimClient::LineHeight(int32_t font) const { return 10 + font; }

void SimClient::SetCharWidth(int32_t font, char16_t c, int32_t width) {
    // Only the 256-entry tables of known fonts can be set.
    if (font < 0 || font >= kFonts || c >= 256) throw std::logic_error("SetCharWidth: outside the width table");
    charWidths_[font][c] = width;
}

uint8_t SimClient::PaletteIndex(uint8_t red, uint8_t green, uint8_t blue) {
    // Static so that MixRgb can call it without a client. The result wraps to a byte.
    return static_cast<uint8_t>(3 * red + 5 * green + 7 * blue);
}

void* SimClient::LoadImage(const char* path) {
    // A null path is treated as the empty name.
    const std::string name = path ? path : "";
    const bool missing = std::find(missingImages_.begin(), missingImages_.end(), name) != missingImages_.end();
    void* handle = missing ? nullptr : world_.Allocate(kImageBytes);
    // Every load is logged, including one made missing, so a test can see that it was attempted.
    loadedImages_.push_back(name);
    imageHandles_.push_back(handle);
    return handle;
}

std::string SimClient::ImageName(const void* handle) const {
    // Returns the name of the first load that gave this handle. Null and unknown handles give "".
    for (size_t i = 0; handle != nullptr && i < imageHandles_.size(); ++i)
        if (imageHandles_[i] == handle) return loadedImages_[i];
    return "";
}

void SimClient::SetImageMissing(const std::string& path, bool missing) {
    // The path is removed first so it is never listed twice. Passing false only removes it.
    std::erase(missingImages_, path);
    if (missing) missingImages_.push_back(path);
}

void SimClient::PlaySound(const SoundCall& call) {
    // A full log drops the call after the test is failed.
    if (!LogFull(sounds_.size() == sounds_.capacity(), "the sound log is full")) sounds_.push_back(call);
}

// ---- the item screens --------------------------------------------------------------------

GridLayout& SimClient::GridLayoutRecord(int32_t layout) {
    if (layout < 0 || layout >= kGridLayouts)
        throw std::logic_error("GridLayoutRecord: a layout the world does not hold");
    return gridLayouts_[layout];
}

void SimClient::CopyGridLayout(int32_t layout, GridLayout* out) {
    // Unlike GridLayoutRecord, which throws to the test, a bad layout here comes from host-called
    // code and aborts.
    if (layout < 0 || layout >= kGridLayouts) Fail("Ord10760: a layout record the world does not hold");
    if (out != nullptr) *out = gridLayouts_[layout];
}

void SimClient::SetGameInfoText(const char* text) {
    // A null text clears the host's game-info pointer, as if no game information existed.
    if (text == nullptr) {
        MRVN_HOST_VARIABLE(D2LAUNCH_GameInfo) = nullptr;
        return;
    }
    char* at = reinterpret_cast<char*>(gameInfo_) + kGameInfoTextAt;
    // The copy stops one byte before the end of the block.
    std::strncpy(at, text, kGameInfoBytes - kGameInfoTextAt - 1);
    MRVN_HOST_VARIABLE(D2LAUNCH_GameInfo) = gameInfo_;
}

uint32_t SimClient::AddNpcMenuEntry(const std::array<uint32_t, 8>& values) {
    char text[DrawCall::kTextBytes];
    // The first stack value is read as a pointer to the entry's wide text.
    ToUtf8(reinterpret_cast<const char16_t*>(static_cast<uintptr_t>(values[2])), text, sizeof text);
    npcMenu_.push_back({values, text});
    // The result is the entry's 1-based position in the menu.
    return static_cast<uint32_t>(npcMenu_.size());
}

void SimClient::SetGameDifficulty(uint8_t difficulty) {
    gameInfo_->difficulty = difficulty;
    // Also points the host variable at the block, which SetGameInfoText(nullptr) may have cleared.
    MRVN_HOST_VARIABLE(D2LAUNCH_GameInfo) = gameInfo_;
}

// ---- UI states and the screen ------------------------------------------------------------

int32_t SimClient::UiState(int32_t state) const {
    // The value is 1 for an open panel and 0 for a closed one, as kept by SetUiState and SetPanel.
    if (state < 0 || state >= kUiStates) Fail("GetUiState: a state outside the world's table");
    return panels_[state];
}

void SimClient::SetUiState(int32_t state, int32_t mode) {
    if (state < 0 || state >= kUiStates) Fail("SetUiState: a state outside the world's table");
    if (mode != 0 && mode != 1) Fail("SetUiState: a mode other than 0 (open) and 1 (close)");
    if (!LogFull(uiStateCalls_.size() == uiStateCalls_.capacity(), "the UI-state log is full"))
        uiStateCalls_.push_back({state, mode});
    // The host's mode is the inverse of the panel flag: 0 opens and 1 closes.
    panels_[state] = mode == 0 ? 1 : 0;
}

void SimClient::SetPanel(int32_t state, bool open) {
    if (state < 0 || state >= kUiStates) throw std::logic_error("SetPanel: a state outside the world's table");
    panels_[state] = open ? 1 : 0;
}

// Out-of-range states read as closed, unlike UiState, which aborts.
bool SimClient::PanelOpen(int32_t state) const { return state >= 0 && state < kUiStates && panels_[state] != 0; }

void SimClient::SetScreen(int32_t width, int32_t height) {
    MRVN_HOST_VARIABLE(D2CLIENT_ScreenWidth) = width;
    MRVN_HOST_VARIABLE(D2CLIENT_ScreenHeight) = height;
    // The menu screen height follows the screen height.
    MRVN_HOST_VARIABLE(D2CLIENT_MenuScreenHeight) = height;
}

// ---- the window ------------------------------------------------------------------------------

uintptr_t SimClient::hostProcedure() const { return reinterpret_cast<uintptr_t>(&HostWindowProcedure); }

intptr_t SimClient::SendWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    using Procedure = intptr_t MRVN_STDCALL(void*, uint32_t, uintptr_t, intptr_t);
    // Whatever procedure the window holds now is called, so a hook installed by the code under
    // test sees the message before HostWindowProcedure.
    const uintptr_t procedure = sim::WindowProcedureOf(window_);
    if (procedure == 0) throw std::logic_error("the game window has no procedure");
    return reinterpret_cast<Procedure*>(procedure)(window_, message, wParam, lParam);
}

intptr_t SimClient::HostProcedure(void*, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // Each message is logged before any handler runs, even when a handler later stops dispatch.
    if (!LogFull(hostMessages_.size() == hostMessages_.capacity(), "the host window's message log is full"))
        hostMessages_.push_back({message, wParam, lParam});
    for (const GameMessageRow& row : kGameMessageRows) {
        // The in-game table is consulted only while the installed flag is set. Each row whose
        // message matches is tried in table order.
        if (MRVN_HOST_VARIABLE(D2CLIENT_GameHandlersInstalled) == 0 || row.message != message) continue;
        const uint8_t* table = CellTarget<uint8_t>(D2CLIENT_GameMessageHandlerTable);
        uintptr_t handler;
        // A row's handler is the word 8 bytes into that row.
        std::memcpy(&handler, table + kGameMessageRowBytes * row.row + 8, sizeof handler);
        if (handler == 0) continue;
        // The first handler that calls StopMessageDispatch ends the search. The result is then
        // hostResult_, as it is when nothing stops.
        if (RunMessageHandler(handler, wParam, lParam)) return hostResult_;
    }
    // The installed groups' rows: {type, code, handler}, type 0 a window
    // message, 3 a key going down; a row of another type ends a table (how
    // the host knows a table's end is not confirmed against the host).
    for (size_t i = 0; i < installedHandlers_.size(); ++i) {
        // An installed table is given as a 32-bit word and read as an array of three-word rows.
        const auto* rows = reinterpret_cast<const uint32_t*>(static_cast<uintptr_t>(installedHandlers_[i].table));
        const auto known = groupRows_.find(installedHandlers_[i].group);
        const int count = known != groupRows_.end() ? known->second : kMostHandlerRows;
        for (int row = 0; row < count; ++row, rows += 3) {
            // A row type other than 0 or 3 ends that table.
            if (rows[0] != kHandlerWindowMessage && rows[0] != kHandlerKey) break;
            const bool matches =
                rows[0] == kHandlerWindowMessage ? rows[1] == message : message == kWmKeyDown && rows[1] == wParam;
            if (!matches || rows[2] == 0) continue;
            if (RunMessageHandler(rows[2], wParam, lParam)) return hostResult_;
            // Once a handler has run without stopping dispatch, the rest of its table is skipped
            // and the next group is tried.
            break;
        }
    }
    return hostResult_;
}

bool SimClient::RunMessageHandler(uintptr_t handler, uintptr_t wParam, intptr_t lParam) {
    // HostRecord clears the stop flag before each handler, so only a stop made by this handler
    // counts.
    reinterpret_cast<GameMessageHandler*>(handler)(HostRecord(wParam, lParam));
    return dispatchStopped_;
}

GameMessage* SimClient::HostRecord(uintptr_t wParam, intptr_t lParam) {
    // Each handler gets the same zeroed record, with the key from wParam and the flags from
    // lParam.
    std::memset(record_, 0, kMessageRecordBytes);
    record_->key = static_cast<uint32_t>(wParam);
    record_->flags = static_cast<uint32_t>(lParam);
    dispatchStopped_ = false;
    return record_;
}

void SimClient::StopDispatch(GameMessage* record) {
    // Stopping is accepted only for the record handed out by HostRecord.
    if (record != record_) Fail("StopMessageDispatch with a record the host did not hand out");
    dispatchStopped_ = true;
    // The count survives until Clear, so a test can check how many handlers stopped dispatch.
    ++dispatchStops_;
}

void SimClient::HoldKey(int virtualKey, bool down) {
    // Both the synchronous and the asynchronous key state are set, so code that reads either one
    // sees the key.
    sim::SetKeyState(virtualKey, down ? sim::kKeyDown : 0);
    sim::SetAsyncKeyState(virtualKey, down ? sim::kKeyDown : 0);
}

intptr_t SimClient::PressKey(int virtualKey) {
    HoldKey(virtualKey, true);
    // lParam 1 carries a repeat count of 1 for a fresh key press.
    return SendWindowMessage(kWmKeyDown, static_cast<uintptr_t>(virtualKey), 1);
}

intptr_t SimClient::ReleaseKey(int virtualKey) {
    HoldKey(virtualKey, false);
    // Repeat count 1, the key was down (bit 30) and is going up (bit 31).
    return SendWindowMessage(kWmKeyUp, static_cast<uintptr_t>(virtualKey), static_cast<intptr_t>(0xC0000001u));
}

namespace {
intptr_t MousePosition() {
    const int32_t x = MRVN_HOST_VARIABLE(D2CLIENT_MouseX), y = MRVN_HOST_VARIABLE(D2CLIENT_MouseY);
    // The y coordinate goes in the high word and x in the low word. For example, x=100 and y=50
    // give 0x00320064.
    return static_cast<intptr_t>((static_cast<uint32_t>(y & 0xFFFF) << 16) | static_cast<uint32_t>(x & 0xFFFF));
}
}   // namespace

intptr_t SimClient::MoveMouse(int32_t x, int32_t y, uintptr_t buttons) {
    MRVN_HOST_VARIABLE(D2CLIENT_MouseX) = x;
    MRVN_HOST_VARIABLE(D2CLIENT_MouseY) = y;
    return SendWindowMessage(kWmMouseMove, buttons, MousePosition());
}

intptr_t SimClient::LeftDown(uintptr_t buttons) {
    // The left-button flag is always added to the buttons for a button-down message.
    return SendWindowMessage(kWmLButtonDown, buttons | 0x1 /* MK_LBUTTON */, MousePosition());
}

intptr_t SimClient::LeftUp(uintptr_t buttons) { return SendWindowMessage(kWmLButtonUp, buttons, MousePosition()); }

intptr_t SimClient::Wheel(int16_t delta) {
    // The delta goes in wParam's high word. For example, -120 becomes 0xFF88 shifted up to
    // 0xFF880000.
    const uintptr_t wParam = static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16;
    return SendWindowMessage(kWmMouseWheel, wParam, MousePosition());
}

// With a reporter set, a full log fails the current test and drops the entry. With nullptr, a full
// log aborts the run.
void SetSimFailureReporter(SimFailureReporter reporter) { gFailureReporter = reporter; }

}   // namespace mrvn::testing
