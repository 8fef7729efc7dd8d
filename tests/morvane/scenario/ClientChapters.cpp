// The client's chapters of the whole game: what the player does at the
// stash, with gold on the ground, with keys, in the options menu and with a
// held skill key, each through the host's entry points (the game window's
// procedure and its message tables, the host's calls of the frame and of the
// key configuration, the server's handler table).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/ClientRecords.h"
#include "morvane/binding/records/OptionsMenu.h"
#include "morvane/client/ControlsScreen.h"
#include "morvane/client/KeyBindings.h"
#include "morvane/client/OptionsMenu.h"
#include "morvane/client/QuickCast.h"
#include "morvane/client/QuickCastSlots.h"
#include "morvane/shared/CustomMessages.h"
#include "morvane/shared/GameHelpers.h"
#include "tests/morvane/client/KeyTestSupport.h"
#include "tests/morvane/scenario/GameScenario.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/PatchSites.h"
#include "tests/morvane/support/SimClient.h"
#include "tests/morvane/support/SimPlugins.h"

namespace mrvn::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// D2Client: the frame's calls that the mod's drawing sits at.
constexpr uint32_t kViewOverlaySite = 0xBF0E2;   // the view's call of the unit's room
constexpr uint32_t kGameFrameSite = 0xC3DB0;
constexpr uint32_t kItemScreensSite = 0x9A6CF;
constexpr uint32_t kKeyConfigSite = 0xC3971;     // the host loads the character's key configuration
constexpr uint32_t kSkillHotkeySite = 0x3ADDD;   // command 14's call of the skill-hotkey routine (slot in esi)
constexpr int32_t kStripY = 600 - 505;           // the stash's tab strip, from the screen's bottom
constexpr int32_t kUiStash = 25;
constexpr int kWmKeyDown = 0x100;
constexpr int kMenuPanel = 9;                 // the host's panel of its in-game menu
constexpr uint32_t kAreaNameSite = 0xC1086;   // the host's area-name display asks a level's name
constexpr uint32_t kSoundSite = 0x892CE;      // the host's call that plays a sound request
constexpr uint32_t kActionSite = 0x6264E;     // the host's call of its action routine
constexpr int32_t kMapLevel = 140;
constexpr uint32_t kInteractSite = 0xAD697;        // the host hands an object interaction to its routine
constexpr uint32_t kBottomOverlaySite = 0xC3BBB;   // the frame's bottom panel
constexpr uint32_t kAltarClickEntry = 0xDECCC;     // the object panel's click handler entry
// D2Multi: the chat screen's handling of a typed line, the create-game
// screen's making and tearing down.
constexpr uint32_t kHomeChannelSite = 0xD669;
constexpr uint32_t kCreateGameSite = 0x14C1E;
constexpr uint32_t kDestroyGameSite = 0x11AA8;
// D2Client: the Controls screen's opening and drawing calls, and the host code
// that holds the addresses of its screen table and its capture tables.
constexpr uint32_t kControlsOpenSite = 0x12EFA;
constexpr uint32_t kControlsDrawSite = 0xC3A4D;
constexpr uint32_t kScreenTableWord = 0x12EE3;
constexpr uint32_t kCaptureTableWord = 0x1152E;
constexpr int32_t kCaptureGroup = 14;   // the host's group of its capture tables (not confirmed)

// A stash tab's middle, from the panel's left.
constexpr int32_t TabMiddle(int32_t tab) { return 14 + 29 * tab + 5; }

std::string Describe(const DrawCall& draw) {
    char line[DrawCall::kTextBytes + 96];
    switch (draw.kind) {
        case DrawCall::Rectangle:
            std::snprintf(line, sizeof line, "fill (%d,%d)-(%d,%d) c%d m%d", draw.x, draw.y, draw.x2, draw.y2,
                          draw.colour, draw.mode);
            break;
        case DrawCall::Text:
            std::snprintf(line, sizeof line, "%s @(%d,%d) f%d c%d", draw.utf8, draw.x, draw.y, draw.font, draw.colour);
            break;
        case DrawCall::FrameBorder:
            std::snprintf(line, sizeof line, "border (%d,%d)-(%d,%d)", draw.x, draw.y, draw.x2, draw.y2);
            break;
        default:
            std::snprintf(line, sizeof line, "frame %d @(%d,%d) m%d", draw.frame, draw.x, draw.y, draw.mode);
            break;
    }
    return line;
}

}   // namespace

void GameScenario::DrawFrame() {
    SimClient& client = world().client();
    MRVN_STAND_IN(world(), D2CLIENT_Off8CFB0, [](uint32_t) {});     // the host's drawing after the buttons
    MRVN_STAND_IN(world(), D2CLIENT_Off52D90, [] { return 0u; });   // the host's routine after the frame hook
    client.ClearDraws();
    const struct {
        uint32_t site;
        std::vector<uint32_t> stack;
    } calls[] = {
        {kViewOverlaySite, {ToWord(client.localPlayer())}},
        {kGameFrameSite, {}},
        {kItemScreensSite, {0}},
    };
    for (const auto& call : calls) {
        const sim::CallOutcome out =
            sim::CallWithRegisters(WrapHostCallAt(SiteAt(kD2Client, call.site), call.stack), kSentinelRegs, {}, 4);
        ExpectCalleeSavedKept(out, kSentinelRegs, call.site);
    }
}

std::vector<std::vector<uint8_t>> GameScenario::SentSince(size_t from) const {
    const auto sent = world_->client().SentBytes();
    return {sent.begin() + static_cast<std::ptrdiff_t>(std::min(from, sent.size())), sent.end()};
}

std::vector<uint8_t> GameScenario::ClickStash(int32_t x) {
    SimClient& client = world().client();
    const size_t before = client.sent().size();
    client.MoveMouse(x, kStripY);
    client.LeftDown();
    client.LeftUp();
    if (client.sent().size() == before) return {};
    const Bytes request = client.sent().back().bytes();
    AnswerStashRequest();
    return request;
}

std::vector<uint8_t> GameScenario::TurnWheel(int16_t delta) {
    SimClient& client = world().client();
    const size_t before = client.sent().size();
    const size_t hostSaw = client.hostMessages().size();
    client.Wheel(delta);
    EXPECT_EQ(client.hostMessages().size(), hostSaw) << "a turn over the open stash is the mod's";
    if (client.sent().size() == before) return {};
    const Bytes request = client.sent().back().bytes();
    AnswerStashRequest();
    return request;
}

void GameScenario::PlayEveryStashTab() {
    PlayStash();
    // Every tab from the first to the tenth, then the tenth again (the page
    // shown), then the strip's last pixel, which is past the tenth tab.
    for (int32_t tab = 0; tab < 10; ++tab) tabClicks_.push_back(ClickStash(TabMiddle(tab)));
    tabClicks_.push_back(ClickStash(TabMiddle(9)));
    tabClicks_.push_back(ClickStash(304));
    DrawItemScreens();
    SimClient& client = world().client();
    for (const DrawCall& draw : client.DrawsOf(DrawCall::Image))
        if (client.ImageName(draw.image).ends_with("stashtabs")) lastStrip_.push_back(Describe(draw));
    // The wheel: up past the last page, then down to the first and past it.
    client.MoveMouse(400, 300);
    tabClicks_.push_back(TurnWheel(120));
    for (int turn = 0; turn < 10; ++turn) tabClicks_.push_back(TurnWheel(-120));
    tabClicks_.push_back(TurnWheel(0));
}

void GameScenario::PlayBuffCountdown() {
    PlayFight();
    SimClient& client = world().client();
    client.MoveMouse(120, 540);   // over the first icon: its number shows
    int32_t ticks = 0;
    for (int32_t checkpoint : {0, 1, 11, 25, 26, 249, 260}) {
        while (ticks < checkpoint) {
            Tick();
            ++ticks;
        }
        DrawFrame();
        std::string frame;
        for (const DrawCall& draw : client.draws()) {
            // What the frame drew over the first icon's cell.
            if (draw.x < 116 || draw.x >= 140) continue;
            frame += (frame.empty() ? "" : " | ") + Describe(draw);
        }
        countdown_.push_back(std::to_string(ticks) + ": " + frame);
    }
}

void GameScenario::PlayGold() {
    PlayLeaveAndReturn();
    SimClient& client = world().client();
    // The player stands in the field, with room for gold.
    world().Place(me_, field_, 2100, 2100);
    me_->mode = 1;
    world().SetGoldLimit(me_, 100000);
    // Piles at 2, 3, sqrt(10) and 4 from the player, gold another player
    // dropped at 1, and a ring at 1.
    struct Pile {
        const char* code;
        int32_t dx, dy;
        bool dropped;
    };
    const Pile piles[] = {{"gld ", 2, 0, false},  {"gld ", 0, 3, false}, {"gld ", 3, 1, false},
                          {"gld ", -4, 0, false}, {"gld ", 0, -1, true}, {"rin ", 1, 0, false}};
    for (const Pile& pile : piles) {
        Unit* item = world().AddItem(pile.code);
        if (pile.dropped) {
            item->ownerType = kUnitPlayer;
            item->ownerId = party_[1]->unitId;
        }
        world().Place(item, field_, 2100 + pile.dx, 2100 + pile.dy);
        piles_.push_back(item);
    }
    // Tick by tick, a frame drawn after each; the server's answer (the
    // host's) takes each pile asked for off the ground.
    auto step = [&] {
        const size_t before = client.sent().size();
        Tick();
        DrawFrame();
        std::vector<Bytes> requests;
        for (const Bytes& bytes : SentSince(before)) {
            if (bytes.empty() || bytes[0] != 0x16) continue;
            requests.push_back(bytes);
            uint32_t id = 0;
            if (bytes.size() >= 9) std::memcpy(&id, &bytes[5], 4);
            for (Unit* item : piles_)
                if (static_cast<uint32_t>(item->unitId) == id && item->path->room != nullptr)
                    world().TakeOutOfGame(item);
        }
        pickUps_.push_back(requests);
    };
    for (int i = 0; i < 4; ++i) step();
    // A step towards the last pile brings it within 3.
    world().Place(me_, field_, 2099, 2100);
    for (int i = 0; i < 2; ++i) step();
}

void GameScenario::Press(int key) {
    pressing_ = key;
    world().client().PressKey(key);
    world().client().ReleaseKey(key);
    pressing_ = 0;
}

void GameScenario::PlayKeys() {
    PlayGold();
    SimClient& client = world().client();
    // The host's file routines over a save folder and a game folder of their own.
    KeyFileFolders& folders = keyFolders_;
    folders.Install(world());
    std::strcpy(reinterpret_cast<char*>(*D2CLIENT_PlayerName()), kParty[0].name);
    reinterpret_cast<char*>(*D2CLIENT_SaveSubFolder())[0] = 0;
    // The character's key file from an earlier session: the defaults, with
    // command 0 on D instead of A, and five of the mod's commands on keys, one
    // of them on two (its second key is the file's last record).
    KeyBindingTable table = gDefaultKeyBindings;
    const struct {
        int32_t command, slot;
        uint16_t key;
    } bound[] = {{0, kPrimarySlot, 'D'},  {61, kPrimarySlot, 'K'}, {57, kPrimarySlot, 'J'},
                 {63, kPrimarySlot, 'L'}, {92, kPrimarySlot, 'U'}, {92, kSecondarySlot, 'Y'}};
    for (KeyBinding& record : table)
        for (const auto& b : bound)
            if (record.command == b.command && record.slot == b.slot) record.key = b.key;
    // The file's records need not stand in the defaults' order: K's and J's
    // records trade places, and each keeps its own command.
    auto at = [&table](int32_t command) {
        return std::find_if(table.begin(), table.end(), [command](const KeyBinding& record) {
            return record.command == command && record.slot == kPrimarySlot;
        });
    };
    std::iter_swap(at(61), at(57));
    keyFileTable_ = table;
    {
        std::ofstream file(folders.save + kParty[0].name + ".key", std::ios::binary);
        file.put('%').put(0);
        file.write(reinterpret_cast<const char*>(table.data()), sizeof table);
    }
    world().SetKeyString("D2GLNotLoaded", u"%s needs D2GL");
    world().SetKeyString("HOTKEY_D2GLScreen", u"Screen");
    // The host's routines of commands 0 and 1.
    MRVN_STAND_IN_AS(world(), D2CLIENT_Off3C5B0, void MRVN_STDCALL(),
                     [this] { hostCommands_.push_back(std::string(1, static_cast<char>(pressing_)) + ": 0"); });
    MRVN_STAND_IN_AS(world(), D2CLIENT_Off3C2A0, void MRVN_STDCALL(),
                     [this] { hostCommands_.push_back(std::string(1, static_cast<char>(pressing_)) + ": 1"); });
    const sim::CallOutcome out =
        sim::CallWithRegisters(WrapHostCallAt(SiteAt(kD2Client, kKeyConfigSite), {}), kSentinelRegs, {}, 4);
    ExpectCalleeSavedKept(out, kSentinelRegs, kKeyConfigSite);
    loadedBindings_ = gKeyBindings;

    // What the client sent on coming back reaches the server first: the
    // meter is on there.
    Unit* server = loaded_ != nullptr ? loaded_ : hero();
    for (const Bytes& bytes : returnSent_) client.DeliverToServer(server, bytes);
    meterSeen_.push_back(PlayerDataOf(server)->meterDisplaySwitch);

    const size_t sentBefore = client.sent().size();
    client.ClearDraws();
    world().plugins().ClearCalls();
    Press('A');                                              // no longer bound: the host's own
    Press('D');                                              // command 0, the host's routine
    Press('K');                                              // the damage meter off, told to the server
    client.SendWindowMessage(kWmKeyDown, 'K', 0x40000001);   // K held: a repeat does nothing
    client.ReleaseKey('K');
    Press('J');   // D2GL's screen: not loaded
    Press('L');   // BH's option: not there, nothing
    keySent_ = SentSince(sentBefore);
    for (const Bytes& bytes : keySent_) client.DeliverToServer(server, bytes);
    meterSeen_.push_back(PlayerDataOf(server)->meterDisplaySwitch);
    for (const DrawCall& draw : client.DrawsOf(DrawCall::PrintedMessage))
        keyPrinted_.push_back(std::string(draw.text()) + " @" + std::to_string(draw.colour));
    keyPluginCalls_ = world().plugins().CallLines();
}

void GameScenario::ShowMenuPage() {
    MenuPage* page = MRVN_HOST_VARIABLE(D2CLIENT_OptionsMenuEntryCount);
    MenuItem* entries = MRVN_HOST_VARIABLE(D2CLIENT_OptionsMenuEntries);
    if (page == nullptr || entries == nullptr) return;
    for (int32_t i = 0; i < page->count; ++i)
        if (entries[i].load != nullptr) entries[i].load(&entries[i]);
    menuPages_.push_back(entries[0].label);
}

void GameScenario::PlayOptionsMenu() {
    PlayKeys();
    SimClient& client = world().client();
    world().plugins().AddBh();
    world().plugins().AddD2gl("glide3x.dll");
    world().plugins().SetOption("BH.dll", 6, 2);
    world().SetKeyString("BHNotifyLevel0", u"Notify: off");
    world().SetKeyString("BHNotifyLevel1", u"Notify: some");
    // The host's menu: its panel opens when the host is asked to open it, and
    // the in-game key table gives way to the menu's while it is open (how the
    // host does that is not confirmed against the host); activating an entry
    // runs the entry's action, as the host does.
    auto* panels = CellTarget<PanelRecord>(D2CLIENT_OffE28F8);
    MRVN_STAND_IN(world(), D2CLIENT_Off45980, [] { return 0; });
    MRVN_STAND_IN(world(), D2CLIENT_OffBE350, [panels](int32_t, int32_t) {
        panels[kMenuPanel].state = 1;
        MRVN_HOST_VARIABLE(D2CLIENT_GameHandlersInstalled) = 0;
        return 0;
    });
    MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_OffC1A80, [](int32_t, int32_t) { return 0; });
    MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_OffC21F0, [](int32_t) { return 0; });
    MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_OffA5440, [](Unit*) { return 1; });
    MRVN_STAND_IN(world(), FOG_Ord10227, [] { return 0; });
    MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_ActivateOptionsMenuEntry, [this](MenuItem* entry) {
        if (entry->kind == kMenuButton && entry->change != nullptr) entry->change(entry);
        ShowMenuPage();
        return 0;
    });
    client.SetGroupRows(kMenuHandlerGroup, 8);    // the menu's table: its eight rows
    MRVN_HOST_VARIABLE(D2CLIENT_OffFAD50) = 0;    // the host's menu timer has passed
    MRVN_HOST_VARIABLE(D2CLIENT_Off11C2F8) = 0;   // no click of the host's in progress

    Unit* server = loaded_ != nullptr ? loaded_ : hero();
    const size_t sentBefore = client.sent().size();
    auto selected = [this] {
        MenuItem* entries = MRVN_HOST_VARIABLE(D2CLIENT_OptionsMenuEntries);
        menuSelected_.push_back(entries == nullptr ? "none"
                                                   : entries[MRVN_HOST_VARIABLE(D2CLIENT_OptionsMenuSelection)].label);
    };
    Press(0x1B);   // Esc: the menu's first page
    ShowMenuPage();
    selected();
    // Down wraps to "Options"; Enter. Up to the mod's page; Enter.
    for (int key : {0x28, 0x0D, 0x26, 0x0D}) {
        Press(key);
        selected();
    }
    // Down wraps to the general page; Enter; Down past the title to the
    // damage meter; Right switches it on, then off (a choice wraps round) and
    // on again; Down over the belt to the entries of D2GL and BH, which the
    // player can select with them present.
    for (int key : {0x28, 0x0D, 0x28, 0x27, 0x27, 0x27, 0x28, 0x28, 0x28}) {
        Press(key);
        selected();
    }
    // Esc (the first only disarms) back to the mod's page; Down twice to the
    // quick-cast page; Enter; Down to quick cast; Right switches it on.
    for (int key : {0x1B, 0x1B, 0x28, 0x28, 0x0D, 0x28, 0x27}) {
        Press(key);
        selected();
    }
    // Esc back to the mod's page, Up three times to the loot filter's page
    // (BH is there); Enter; Down to the filter's switch, Down again past the
    // two entries the switch (off) disables, Up back over them.
    for (int key : {0x1B, 0x26, 0x26, 0x26, 0x0D, 0x28, 0x28, 0x26}) {
        Press(key);
        selected();
    }
    // Esc back to the mod's page, Enter on its back entry to the options
    // page, Down (wrapping) to the sound page; Enter; Down past the host's two
    // sliders to the menu music's; Right twice and Left once, the settings
    // file holding the volume after each turn. The host shows the sound
    // page's own sliders (their load handlers are the host's).
    MRVN_STAND_IN(world(), D2CLIENT_Off64440, [](MenuItem*) {});
    MRVN_STAND_IN(world(), D2CLIENT_Off64400, [](MenuItem*) {});
    for (int key : {0x1B, 0x0D, 0x28, 0x0D, 0x28, 0x28, 0x28}) {
        Press(key);
        selected();
    }
    for (int key : {0x27, 0x27, 0x25}) {
        Press(key);
        selected();
        menuMusic_.push_back(
            mrvn::test::SettingsFolder::Value("Morvane.json", "/classic_game_settings/audio", "options_music_volume")
                .get<int32_t>());
    }
    menuSent_ = SentSince(sentBefore);
    for (const Bytes& bytes : menuSent_) client.DeliverToServer(server, bytes);
    meterSeen_.push_back(PlayerDataOf(server)->meterDisplaySwitch);
    menuPluginCalls_ = world().plugins().CallLines();

    // Back in the game (the host closes its menu), the plug-ins' hotkeys find them now.
    panels[kMenuPanel].state = 0;
    MRVN_HOST_VARIABLE(D2CLIENT_GameHandlersInstalled) = 1;
    world().plugins().ClearCalls();
    client.ClearDraws();
    Press('J');
    Press('L');
    Press('U');
    Press('Y');
    hotkeyPluginCalls_ = world().plugins().CallLines();
    for (const DrawCall& draw : client.DrawsOf(DrawCall::PrintedMessage))
        menuPrinted_.push_back(std::string(draw.text()) + " @" + std::to_string(draw.colour));
}

void GameScenario::PlayQuickCast() {
    PlayOptionsMenu();
    SimClient& client = world().client();
    // The hero's first skill slot (F1) holds the missile, on the right hand;
    // the right hand now holds the state skill, which the hero remembers.
    const int32_t skill = kFightSkills[1].skill, remembered = kFightSkills[0].skill;
    const int32_t owner = 0x420, rememberedOwner = 0x410;
    world().GiveSkill(me_, skill, 5, 0, owner);
    world().GiveSkill(me_, remembered, 5, 0, rememberedOwner);
    D2COMMON_SetRightSkill(me_, remembered, rememberedOwner);
    PlayerDataOf(me_)->rightSkillPerSet[0] = static_cast<int16_t>(remembered);
    PlayerDataOf(me_)->rightSkillOwnerPerSet[0] = rememberedOwner;
    PlayerDataOf(me_)->weaponSet = 0;
    for (int32_t slot = 0; slot < kSkillHotkeySlots; ++slot) {
        (&MRVN_HOST_VARIABLE(D2CLIENT_Off119D30))[slot] = slot == 0 ? skill : -1;
        (&MRVN_HOST_VARIABLE(D2CLIENT_Off119DD0))[slot] = slot == 0 ? owner : 0;
        (&MRVN_HOST_VARIABLE(D2CLIENT_Off119E20))[slot] = 0;
    }
    MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_Off3D110, [](uint32_t) { return 1u; });
    auto& start =
        MRVN_STAND_IN(world(), D2CLIENT_StartMouseAction, [](int32_t*, int32_t, int32_t, int32_t, int32_t) {});
    // Command 14's routine (F1) is the host's: it calls its skill-hotkey
    // routine for slot 0, which the mod's hotkey handler now is.
    MRVN_STAND_IN_AS(world(), D2CLIENT_Off3ADB0, void MRVN_STDCALL(), [] {
        sim::Regs in = kSentinelRegs;
        in.esi = 0;
        const sim::CallOutcome out =
            sim::CallWithRegisters(WrapHostCallAt(SiteAt(kD2Client, kSkillHotkeySite), {}), in, {}, 4);
        ExpectCalleeSavedKept(out, in, kSkillHotkeySite);
    });
    me_->mode = 1;
    client.MoveMouse(300, 200);
    DrawFrame();
    DrawFrame();   // two frames since any earlier start

    const size_t sentBefore = client.sent().size();
    const size_t threadsBefore = sim::ThreadStarts().size();
    client.PressKey(0x70);   // F1 goes down and stays down
    ASSERT_EQ(sim::ThreadStarts().size(), threadsBefore + 1) << "the press started the loop's thread";
    // The loop's thread runs; the game draws a frame while it sleeps; the
    // key is let go during its fourth sleep.
    const sim::ThreadStart loop = sim::ThreadStarts().back();
    sim::SetSleepHook([this, &client](uint32_t) {
        ++castLoopPasses_;
        DrawFrame();
        if (castLoopPasses_ == 4) client.ReleaseKey(0x70);
        if (castLoopPasses_ > 50) gQuickCastKey = -1;   // a loop that does not end fails below, not hangs
    });
    loop.body(loop.argument);
    sim::SetSleepHook(nullptr);
    // Frames go on after the loop ended.
    for (int frame = 0; frame < 3; ++frame) DrawFrame();
    castSent_ = SentSince(sentBefore);
    for (const auto& call : start.calls()) castStarts_.push_back(call);
    // The host's click state the next press starts from.
    castRest_ = {CastInProgress(), MRVN_HOST_VARIABLE(D2CLIENT_MouseActionState),
                 MRVN_HOST_VARIABLE(D2CLIENT_Off11C2F8), MRVN_HOST_VARIABLE(D2CLIENT_OffF46C4),
                 MRVN_HOST_VARIABLE(D2CLIENT_OffF46C8)};
}

void GameScenario::PlayMapNotice() {
    PlayQuickCast();
    SimClient& client = world().client();
    // The stat records of the map's modifiers: strength (+value before the
    // text), damage taken (percent after it), and two resistances of one group
    // that share a line when their values agree; the map's name is the host's.
    struct Cost {
        int32_t stat;
        uint16_t priority, group;
        uint8_t function, position;
        uint16_t text;
    };
    const Cost costs[] = {
        {0, 10, 0, 1, 1, 7001}, {7, 5, 0, 2, 2, 7002}, {39, 3, 1, 4, 1, 7003}, {41, 3, 1, 4, 1, 7004}};
    for (const Cost& cost : costs) {
        ItemStatCostRecord* record = GetItemStatCostRecord(cost.stat);
        record->priority = cost.priority;
        record->group = cost.group;
        record->descFunction = cost.function;
        record->descValuePosition = cost.position;
        record->descStringId = cost.text;
        record->groupDescFunction = 4;
        record->groupValuePosition = 1;
        record->groupStringId = 7005;
    }
    world().SetString(7001, u"to Strength");
    world().SetString(7002, u"Damage taken");
    world().SetString(7003, u"Fire Resist");
    world().SetString(7004, u"Cold Resist");
    world().SetString(7005, u"to Fire and Cold Resist");
    static const char16_t kMapName[] = u"Ashen Hollow";
    static const char16_t kFieldName[] = u"Cold Plains";
    MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_GetLevelName,
                          [](uint32_t level) { return HostWord(level == kMapLevel ? kMapName : kFieldName); });
    // The server's message: strength +10, a hidden stat, fire 20, damage 25,
    // cold 20, for the map level, of the map kind 6.
    UnitStatsMsg stats{};
    stats.id = kUnitStatsMsgId;
    const struct {
        uint16_t stat;
        int32_t value;
    } entries[] = {{0, 10}, {360, 1}, {39, 20}, {7, 25}, {41, 20}};
    uint16_t count = 0;
    for (const auto& entry : entries) {
        StatEntry& at = stats.entries[count++];
        at.statId = entry.stat;
        at.value = entry.value;
    }
    stats.entryCount = count;
    stats.areaId = kMapLevel;
    stats.typeByte = 6;
    client.Receive(std::vector<uint8_t>(stats.bytes, stats.bytes + sizeof stats));

    // The host's area-name display asks the name of the map and of the field.
    for (int32_t level : {kMapLevel, 8}) {
        AreaNameLevel* which = world().Allocate<AreaNameLevel>(8);
        which->levelId = static_cast<uint8_t>(level);
        AreaNameRecord* record = world().Allocate<AreaNameRecord>(0x18);
        record->kind = 1;
        record->level = which;
        sim::Regs in = kSentinelRegs;
        in.ebp = ToWord(record);
        const sim::CallOutcome out =
            sim::CallWithRegisters(WrapHostCallAt(SiteAt(kD2Client, kAreaNameSite), {}), in, {}, 4);
        ExpectCalleeSavedKept(out, in, kAreaNameSite);
        std::string name;
        for (const char16_t* c = FromHostWord<const char16_t>(out.regs.eax); c != nullptr && *c != 0; ++c)
            name += *c == u'\u00FF' ? std::string("\u00FF") : std::string(1, static_cast<char>(*c));
        areaNames_.push_back(name);
    }
    // The host asks the light of the map's rooms and of the field at its calls.
    Room* map = world().AddRoom(142);
    Room* bossMap = world().AddRoom(148);
    for (const auto& [site, room] :
         {std::pair{0x8B1D8u, map}, std::pair{0x80CB7u, bossMap}, std::pair{0x8B1E8u, field_}}) {
        const sim::CallOutcome out =
            sim::CallWithRegisters(WrapHostCallAt(SiteAt(kD2Client, site), {ToWord(room)}), kSentinelRegs, {}, 4);
        ExpectCalleeSavedKept(out, kSentinelRegs, site);
        lightLevels_.push_back(std::to_string(static_cast<int32_t>(out.regs.eax)));
    }
}

void GameScenario::PlaySoundsAndPace() {
    PlayMapNotice();
    SimClient& client = world().client();
    // The sound table: an attack sound and another, then the host's plain ones.
    client.MakeSoundRecords(400);
    std::strcpy(&client.SoundRecordAt(300)->name, "data\\global\\sfx\\monster\\attack1.wav");
    std::strcpy(&client.SoundRecordAt(301)->name, "data\\global\\sfx\\monster\\attack2.wav");
    std::strcpy(&client.SoundRecordAt(302)->name, "data\\global\\sfx\\item\\gold.wav");
    MRVN_STAND_IN(world(), D2CLIENT_Off5D7A0, [this](void* request) {
        int32_t id = 0;
        std::memcpy(&id, static_cast<const uint8_t*>(request) + 4, 4);
        soundsPlayed_.push_back("played " + std::to_string(id));
        return 1u;
    });
    // The host asks for sounds, at these times (ms): an attack twice at once,
    // the other attack within the attacks' quarter second and after it, a
    // sound of no group twice at once between them.
    const struct {
        uint64_t at;
        int32_t sound;
    } asks[] = {{10000, 300}, {10000, 300}, {10060, 301}, {10070, 302}, {10070, 302}, {10300, 301}};
    for (const auto& ask : asks) {
        sim::SetTime(1700000000, ask.at);
        uint8_t request[16] = {};
        std::memcpy(request + 4, &ask.sound, 4);
        const sim::CallOutcome out = sim::CallWithRegisters(
            WrapHostCallAt(SiteAt(kD2Client, kSoundSite), {ToWord(request)}), kSentinelRegs, {}, 4);
        ExpectCalleeSavedKept(out, kSentinelRegs, kSoundSite);
        if (out.regs.eax == 0) soundsPlayed_.push_back("quiet " + std::to_string(ask.sound));
    }
    // The player acts 201 times within a quarter second, then once more later;
    // each action's two values (its own) go on to the host's routine.
    MRVN_STAND_IN(world(), D2CLIENT_Off61D00, [this](uint32_t first, uint32_t second) {
        paceCalls_.push_back({first, second});
        return 0u;
    });
    // What was sent after the 200th, after the 201st and after the later one.
    auto act = [&](int times) {
        const size_t before = client.sent().size();
        for (int call = 0; call < times; ++call) {
            const std::vector<uint32_t> values = PaceAction(paceActs_++);
            const sim::CallOutcome out =
                sim::CallWithRegisters(WrapHostCallAt(SiteAt(kD2Client, kActionSite), values), kSentinelRegs, {}, 4);
            if (call == 0) ExpectCalleeSavedKept(out, kSentinelRegs, kActionSite);
        }
        paceSent_.push_back(SentSince(before));
    };
    sim::SetTime(1700000001, 20000);
    act(200);
    act(1);
    sim::SetTime(1700000001, 20400);
    act(1);
}

void GameScenario::PlayBloodAltar() {
    PlaySoundsAndPace();
    SimClient& client = world().client();
    Unit* altar = client.AddUnit(kUnitObject, 620);
    Unit* panel = client.AddUnit(kUnitObject, 621);
    world().SetString(9000, u"Blood Altar");
    world().SetString(9001, u"Offer an amulet");
    for (int16_t column = 0; column < 7; ++column)
        world().SetString(9002 + column, u"Col" + std::u16string(1, static_cast<char16_t>(u'1' + column)));
    // The host's routines around: the interaction routine the call held, the
    // bottom panel after the overlays, and a belt of one row (no dots).
    MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_Off7DE50, [](uint32_t) { return 0x7DEu; });
    MRVN_STAND_IN(world(), D2CLIENT_Off50E70, [] {});
    MRVN_STAND_IN(world(), D2COMMON_GetEquippedItem, [](Inventory*, int32_t) -> Unit* { return nullptr; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10991, [](int32_t, int32_t, BeltLayout* out) {
        out->slotCount = 4;
        out->left = 0;
        out->top = 0;
    });
    auto frame = [&] {
        client.ClearDraws();
        const sim::CallOutcome out =
            sim::CallWithRegisters(WrapHostCallAt(SiteAt(kD2Client, kBottomOverlaySite), {}), kSentinelRegs, {}, 4);
        ExpectCalleeSavedKept(out, kSentinelRegs, kBottomOverlaySite);
        std::vector<std::string> drawn;
        for (const DrawCall& draw : client.draws()) drawn.push_back(Describe(draw));
        altarFrames_.push_back(drawn);
        altarUi10_.push_back(client.PanelOpen(10));
    };
    // The host's interaction message for the altar reaches its routine's call.
    alignas(4) uint8_t message[16] = {0x59, static_cast<uint8_t>(kUnitObject)};
    std::memcpy(message + 2, &altar->unitId, 4);
    const uint16_t base = 9000;
    std::memcpy(message + 0x0A, &base, 2);
    sim::Regs in = kSentinelRegs;
    in.eax = ToWord(message);
    const sim::CallOutcome out =
        sim::CallWithRegisters(WrapHostCallAt(SiteAt(kD2Client, kInteractSite), {}), in, {}, 4);
    ExpectCalleeSavedKept(out, in, kInteractSite);
    frame();

    // The player holds amulets over the altar's panel and clicks.
    Unit* amulet = world().AddItem("amu ", 12);
    world().SetItemFlags(amulet, 0x10);
    world().SetBaseStat(amulet, 360, 1);
    Unit* spent = world().AddItem("amu ", 12);   // corrupted once already (stat 206)
    world().SetItemFlags(spent, 0x10);
    world().SetBaseStat(spent, 360, 1);
    world().SetBaseStat(spent, 206, 1);
    // The host names the altar's panel as a hovered unit of type 1 with the
    // panel object's id.
    MRVN_HOST_VARIABLE(D2CLIENT_HoveredUnitId) = static_cast<uint32_t>(panel->unitId);
    MRVN_HOST_VARIABLE(D2CLIENT_Off10B210) = 0;
    MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_Off9BE70, [](uint32_t) { return 0u; });
    MRVN_STAND_IN(world(), D2CLIENT_Off9F7B0, [](int32_t, int32_t) {});
    MRVN_STAND_IN(world(), D2CLIENT_OffA0320, [this](void*) { altarClicks_.push_back("host's panel"); });
    MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_Off9F950, [this, amulet](uint32_t item) {
        altarClicks_.push_back(item == ToWord(amulet) ? "took the amulet" : "took another");
        return 0u;
    });
    // The last click is hovered as type 2: the host's own panel takes it.
    const struct {
        uint64_t at;
        int32_t x, y;
        Unit* held;
        int32_t hoveredType;
    } clicks[] = {{30000, 150, 150, amulet, kUnitMonster}, {30100, 150, 150, amulet, kUnitMonster},
                  {30600, 50, 50, amulet, kUnitMonster},   {31100, 211, 220, amulet, kUnitMonster},
                  {31600, 124, 107, spent, kUnitMonster},  {32100, 212, 150, amulet, kUnitMonster},
                  {32600, 150, 150, amulet, kUnitObject}};
    for (const auto& click : clicks) {
        sim::SetTime(1700000002, click.at);
        MRVN_HOST_VARIABLE(D2CLIENT_HoveredUnitType) = click.hoveredType;
        client.SetHoveredItem(click.held);
        const size_t before = altarClicks_.size();
        GameMessage* record = client.HostRecord(0, (click.y << 16) | click.x);
        CallerPage page;
        const sim::CallOutcome clicked = sim::CallWithRegisters(
            page.CallerThrough({ToWord(record)}, SiteAt(kD2Client, kAltarClickEntry)), kSentinelRegs, {}, 4);
        EXPECT_EQ(clicked.regs.esi, 0u) << "the click's handler removed its value";
        if (altarClicks_.size() == before) altarClicks_.push_back("nothing");
    }
    // The host ends the interaction: the next frame closes the window.
    MRVN_HOST_VARIABLE(D2CLIENT_Off11C2FC) = 0;
    frame();
}

void GameScenario::PlayOnlineScreens() {
    PlayBloodAltar();
    // The Battle.net chat screen: the host's own line routine, its join, its
    // message and input controls.
    static WinControl* const messages = reinterpret_cast<WinControl*>(0x4D5347);
    static WinControl* const input = reinterpret_cast<WinControl*>(0x494E50);
    std::vector<std::string> log;
    auto ascii = [](const char16_t* text) {
        std::string out;
        for (; text != nullptr && *text != 0; ++text) out += static_cast<char>(*text);
        return out;
    };
    MRVN_STAND_IN(world(), D2MULTI_OffCB30, [&log] { log.push_back("host line"); });
    MRVN_STAND_IN(world(), D2MULTI_OffC690,
                  [&log](const char* channel) { log.push_back(std::string("join ") + channel); });
    MRVN_STAND_IN(world(), D2WIN_SetControlText,
                  [&log, ascii](WinControl* control, const char16_t* text, int32_t colour, int32_t, int32_t) {
                      log.push_back(std::string(control == messages ? "messages" : "control") + " \"" + ascii(text) +
                                    "\" " + std::to_string(colour));
                  });
    MRVN_STAND_IN(world(), D2WIN_Ord10042, [&log](WinControl* control, int32_t) {
        log.push_back(control == input ? "input cleared" : "another cleared");
    });
    world().SetKeyString("BNETHomeTooLong", u"Too long");
    world().SetKeyString("BNETHomeSetChannel", u"Home: %s");
    MRVN_HOST_VARIABLE(D2MULTI_Off3A0C8) = messages;
    MRVN_HOST_VARIABLE(D2MULTI_Off3A0D0) = input;
    for (const std::string& typed : {std::string("/home Emberhall"), std::string("/home"), std::string("/homes x"),
                                     "/home " + std::string(32, 'c'), "/defaultchannel " + std::string(31, 'd')}) {
        char* line = &MRVN_HOST_VARIABLE(D2MULTI_Off38F18);
        std::memset(line, 0, 257);
        std::memcpy(line, typed.data(), typed.size());
        log.clear();
        const sim::CallOutcome out =
            sim::CallWithRegisters(WrapHostCallAt(SiteAt(kD2Multi, kHomeChannelSite), {}), kSentinelRegs, {}, 4);
        ExpectCalleeSavedKept(out, kSentinelRegs, kHomeChannelSite);
        chatScreen_.push_back(log);
    }

    // The create-game screen: the host's control routines make numbered controls.
    struct Control {
        std::string kind, text;
        int32_t x = 0, y = 0, checked = -1, colour = -1;
        WinButtonHandler* handler = nullptr;
    };
    std::vector<Control> controls;
    auto make = [&controls](Control control) {
        controls.push_back(control);
        return reinterpret_cast<WinControl*>(0x10000 + 0x10 * controls.size());
    };
    auto at = [&controls](WinControl* control) -> Control& {
        const size_t index = (reinterpret_cast<uintptr_t>(control) - 0x10000) / 0x10 - 1;
        return controls.at(index);
    };
    for (int n = 1; n <= 9; ++n)
        world().SetKeyString("CreateGameGS" + std::to_string(n),
                             u"GS" + std::u16string(1, static_cast<char16_t>(u'0' + n)));
    world().SetKeyString("GameServerTitle", u"Servers");
    world().SetKeyString("LootAllocationTitle", u"Loot");
    MRVN_STAND_IN(
        world(), D2WIN_CreateTextBox,
        [make](int32_t x, int32_t y, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
            return make({"box", "", x, y});
        });
    MRVN_STAND_IN(world(), D2WIN_CreateButton,
                  [make](int32_t x, int32_t y, int32_t, int32_t, void*, WinButtonHandler* handler, int32_t, int32_t,
                         int32_t, int32_t, int32_t) {
                      Control button{"button", "", x, y};
                      button.handler = handler;
                      return make(button);
                  });
    MRVN_STAND_IN(world(), D2WIN_SetTextBoxText,
                  [at, ascii](WinControl* box, const char16_t* text) { at(box).text = ascii(text); });
    MRVN_STAND_IN(world(), D2WIN_SetButtonText,
                  [at, ascii](WinControl* button, const char16_t* text) { at(button).text = ascii(text); });
    MRVN_STAND_IN(world(), D2WIN_SetButtonChecked,
                  [at](WinControl* button, int32_t checked) { at(button).checked = checked; });
    MRVN_STAND_IN(world(), D2WIN_SetControlText,
                  [at, ascii](WinControl* control, const char16_t* text, int32_t colour, int32_t, int32_t) {
                      at(control).text = ascii(text);
                      at(control).colour = colour;
                  });
    MRVN_STAND_IN(world(), D2WIN_DestroyButton, [at](WinControl* button) { at(button).kind += " gone"; });
    MRVN_STAND_IN(world(), D2WIN_DestroyTextBox, [at](WinControl* box) { at(box).kind += " gone"; });
    MRVN_STAND_IN(world(), D2WIN_Ord10098, [](uint32_t value) { return value + 1; });
    MRVN_STAND_IN(world(), D2WIN_Off18490, [] { return 0x18490u; });
    auto screen = [&](const std::string& step) {
        std::string line = step + ":";
        for (const Control& c : controls) {
            line += " [" + c.kind + " " + c.text + " (" + std::to_string(c.x) + "," + std::to_string(c.y) + ")";
            if (c.checked >= 0) line += " checked " + std::to_string(c.checked);
            if (c.colour >= 0) line += " colour " + std::to_string(c.colour);
            line += "]";
        }
        createScreen_.push_back(line);
    };
    sim::CallOutcome out =
        sim::CallWithRegisters(WrapHostCallAt(SiteAt(kD2Multi, kCreateGameSite), {41}), kSentinelRegs, {}, 4);
    ExpectCalleeSavedKept(out, kSentinelRegs, kCreateGameSite);
    screen("opened (" + std::to_string(out.regs.eax) + ")");
    // The player clicks the third server, then the fifth, then the loot toggle:
    // the host calls each button's handler with the button.
    for (size_t index : {3u, 5u, 10u}) {
        const Control& button = controls.at(index);
        if (button.handler != nullptr) button.handler(reinterpret_cast<WinControl*>(0x10000 + 0x10 * (index + 1)));
        screen("clicked " + button.text);
    }
    out = sim::CallWithRegisters(WrapHostCallAt(SiteAt(kD2Multi, kDestroyGameSite), {}), kSentinelRegs, {}, 4);
    ExpectCalleeSavedKept(out, kSentinelRegs, kDestroyGameSite);
    screen("left (" + std::to_string(out.regs.eax) + ")");
}

void GameScenario::PlayControlsScreen() {
    PlayOnlineScreens();
    SimClient& client = world().client();
    // The host's routines of the screen: its scrolling, its capture mode
    // (which installs the capture's key and button tables, read as one run),
    // its key check and its wheel, its steps around opening and closing.
    MRVN_STAND_IN(world(), D2CLIENT_ControlsScrollBy, [](int32_t) {});
    MRVN_STAND_IN(world(), D2CLIENT_ControlsScrollRows, [](int32_t) {});
    MRVN_STAND_IN(world(), D2CLIENT_Off11240, [] { return kControlsScrollRange; });
    const uint32_t capture = *reinterpret_cast<const uint32_t*>(SiteAt(kD2Client, kCaptureTableWord));
    const uint32_t screen = *reinterpret_cast<const uint32_t*>(SiteAt(kD2Client, kScreenTableWord));
    void* window = client.window();
    MRVN_STAND_IN(world(), D2CLIENT_Off12EB0,
                  [capture, window] { MrvnOut_D2CLIENT_InstallMessageHandlers(kCaptureGroup, window, capture); });
    MRVN_STAND_IN(world(), D2CLIENT_Off114F0, [capture, window](int32_t) {
        MrvnOut_D2CLIENT_RemoveMessageHandlers(kCaptureGroup, window, capture);
    });
    MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_Off38CD0, [](uint32_t) { return 1u; });
    MRVN_STAND_IN(world(), D2CLIENT_Off420E0, [] { return 1; });
    MRVN_STAND_IN(world(), D2CLIENT_Off42090, [] { return 0; });
    MRVN_STAND_IN(world(), D2CLIENT_Off429C0, [] {});
    MRVN_STAND_IN(world(), D2CLIENT_Off42880, [] {});
    MRVN_STAND_IN(world(), D2CLIENT_Off656B0, [](int32_t) {});
    // The menu's Controls entry is the host's: it shows the screen (state
    // 0xB), installs the screen's table and opens it at its call.
    MRVN_STAND_IN(world(), D2CLIENT_Off65C70, [&client, screen, window](MenuItem*) {
        client.SetPanel(kControlsUiState, true);
        MrvnOut_D2CLIENT_InstallMessageHandlers(kControlsHandlerGroup, window, screen);
        const sim::CallOutcome out =
            sim::CallWithRegisters(WrapHostCallAt(SiteAt(kD2Client, kControlsOpenSite), {1}), kSentinelRegs, {}, 4);
        ExpectCalleeSavedKept(out, kSentinelRegs, kControlsOpenSite);
    });
    client.SetGroupRows(kControlsHandlerGroup, 14);
    client.SetGroupRows(kCaptureGroup, 8);
    MRVN_HOST_VARIABLE(D2CLIENT_Off119854) = 1;   // the mod's list
    MRVN_HOST_VARIABLE(D2CLIENT_MenuScreenHeight) = 600;
    MRVN_HOST_VARIABLE(D2CLIENT_Off11C2F8) = 0;
    auto draw = [&] {
        client.ClearDraws();
        const sim::CallOutcome out =
            sim::CallWithRegisters(WrapHostCallAt(SiteAt(kD2Client, kControlsDrawSite), {}), kSentinelRegs, {}, 4);
        ExpectCalleeSavedKept(out, kSentinelRegs, kControlsDrawSite);
        // The key names of the first two rows: drawn from x 300 on, rows' baselines 142 and 160.
        std::string rows;
        for (const DrawCall& text : client.DrawsOf(DrawCall::Text))
            if ((text.y == 142 || text.y == 160) && text.x >= 300)
                rows += (rows.empty() ? "" : " | ") + std::string(text.text()) + " @(" + std::to_string(text.x) + "," +
                        std::to_string(text.y) + ") c" + std::to_string(text.colour);
        controlsRows_.push_back(rows);
    };
    world().SetString(0xEB2, u"none");
    world().SetString(0xEBA - 1, u"Wheel Up");   // 0x103's name
    // Esc, Down to "Options", Enter, Up twice to the Controls, Enter.
    for (int key : {0x1B, 0x28, 0x0D, 0x26, 0x26, 0x0D}) Press(key);
    draw();
    // Command 0's first key (row 0, left column), clicked on the row's last
    // pixel line: the click selects it and starts capture; G.
    auto click = [&](int32_t x, int32_t y) {
        client.MoveMouse(x, y);
        draw();
        client.LeftDown();
        draw();
        client.LeftUp();
    };
    click(300, 148);
    Press('G');
    draw();
    // Command 1's second key (row 1, right column), clicked on the row's first
    // pixel line, then the wheel forward.
    click(550, 149);
    client.Wheel(120);
    draw();
    // Accept.
    click(605, 440);
    std::ifstream file(keyFolders_.save + kParty[0].name + ".key", std::ios::binary);
    acceptedKeyFile_.assign(std::istreambuf_iterator<char>(file), {});
    wheelUpHandler_ = static_cast<uint32_t>(*CellTarget<uintptr_t>(D2CLIENT_WheelUpHandler));
    // Back in the game: G runs command 0, D nothing any more.
    hostCommands_.clear();
    Press('G');
    Press('D');
}

}   // namespace mrvn::testing
