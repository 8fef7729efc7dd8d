#include "tests/morvane/scenario/GameScenario.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/client/AltarPanel.h"
#include "morvane/client/BeltPanel.h"
#include "morvane/client/BuffTimers.h"
#include "morvane/client/ClientPacing.h"
#include "morvane/client/ClientTick.h"
#include "morvane/client/ControlsScreen.h"
#include "morvane/client/GameServerControls.h"
#include "morvane/client/HotkeyCommands.h"
#include "morvane/client/KeyBindings.h"
#include "morvane/client/OptionsMenu.h"
#include "morvane/client/PanelImages.h"
#include "morvane/client/PluginBridges.h"
#include "morvane/client/QuickCast.h"
#include "morvane/client/StatListText.h"
#include "morvane/client/WindowProc.h"
#include "morvane/core/GameLog.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/rules/CharacterSave.h"
#include "morvane/rules/CubeRecipes.h"
#include "morvane/rules/ItemDropHooks.h"
#include "morvane/rules/StashPages.h"
#include "morvane/shared/ClientState.h"
#include "morvane/shared/CustomMessages.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/top/Startup.h"
#include "tests/morvane/client/FreshClientState.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/PatchSites.h"
#include "tests/morvane/support/ScriptedDraws.h"
#include "tests/morvane/support/SimClient.h"

namespace mrvn::testing {
namespace {

// The host's calls and entries the scenario runs through (D2Game).
constexpr uint32_t kKillSite = 0x77812;       // the kill routine's experience call
constexpr uint32_t kDeathEntry = 0xFA498;     // the function table's monster death entry
constexpr uint32_t kTreasureSite = 0x12A0C;   // the death's treasure drop at the unit
constexpr uint32_t kShowItemSite = 0x8DDD0;   // one of the host's calls that show an item to a client

constexpr int32_t kActBossClass = 156;           // the first act boss
constexpr uint32_t kWriteSite = 0x53EA7;         // one of the host's three calls of its save writer
constexpr uint32_t kReadSite = 0x5618C;          // one of its two calls of its save reader
constexpr uint32_t kItemScreensSite = 0x9A6CF;   // D2Client: the frame's call that draws the item screens' buttons
constexpr int32_t kUiStash = 25;
constexpr int32_t kFieldMonsterClass = 7;
constexpr uint32_t kAiRow = 6;              // the field monsters' AI row
constexpr uint32_t kAttackSite = 0x27478;   // one of the host's calls of its attack roll
constexpr uint32_t kBlockSite = 0xA10F1;    // one of its calls of the block roll
constexpr int32_t kFightSkillLevel = 5;
constexpr int16_t kFightState = 30;
constexpr int16_t kFightMissile = 12;
constexpr int16_t kSummonClass = 291;
constexpr int32_t kUiTrade = 12;
constexpr uint32_t kChatPrintSite = 0x1E1C8;   // D2Client: one of the host's calls of its message print
constexpr uint32_t kChatColour = 4;
constexpr int kChatLines = 25;
constexpr uint32_t kCubeButtonSite = 0x734F2;   // the cube button's call of the transmute
constexpr uint32_t kPriceSite = 0x29D7E;        // D2Common: the price routine's call of the item price
constexpr int32_t kVendorClass = 154;
constexpr int32_t kBuySellX = 236, kBuySellY = 600 - 80;   // the buy/sell button's middle
// A stash tab's middle: from the panel's left and the screen's bottom.
constexpr int32_t TabX(int32_t tab) { return 14 + 29 * tab + 5; }
constexpr int32_t kTabY = 600 - 505;

// The client's process-wide state, as a new process has it: every chapter
// plays on a world of its own, and nothing the client keeps (an image's
// handle, a title's text, a control, the host's window procedure) may point
// into the world of a chapter before.
void ResetClientState() {
    ClearBuffTimers();
    AllocateKeyBindingTables();
    ForgetPlugins();
    gMenuEscArmed = 0;
    ResetControlsScreen();
    gMenuBackEntry = nullptr;
    gMenuPagesWide = false;
    gAutoMapUsesD2gl = 0;
    ResetQuickCast();
    gCurrentStashPage = 0;
    gBuySellNextClick = 0;
    gBuySellButtonPressed = gEquipLockButtonPressed = 0;
    gBuySellButtonHover = gEquipLockButtonHover = 0;
    gHoveredBuffIcon = -1;
    gOriginalWndProc = 0;
    gInGame = 0;
    gGoldPickUpDue = false;
    DropPanelImages();
    ResetAltarPanelForTests();
    ResetSoundThrottle();
    gGameServerControls = {};
    gCommand90KeysPending = 0;
    gSyncNextTime = gTooltipActionNextTime = 0;
    gBeltRowMode = 0;
    gAreaStatsText[0] = 0;
}

}   // namespace

void GameScenario::SetUp() {
    ScenarioWorld::SetUp();
    ResetClientState();
    previousLogger_ = spdlog::default_logger();
    folder_ = std::make_unique<mrvn::test::SettingsFolder>();
}

void GameScenario::TearDown() {
    ResetClientState();
    // The game's log goes, spdlog's own default comes back.
    spdlog::set_default_logger(previousLogger_);
    spdlog::drop(kGameLogName);
    spdlog::set_level(spdlog::level::info);
    spdlog::disable_backtrace();
    folder_.reset();
    if (!keyFolders_.root.empty()) keyFolders_.Remove();
    ScenarioWorld::TearDown();
}

void GameScenario::Tick() { RunClientTickOnce(tickCounter_++); }

void GameScenario::AwaitEntering(size_t) { Tick(); }

void GameScenario::StartUp() {
    {
        std::ofstream file("Morvane.json", std::ios::binary);
        file << kLastSettings;
    }
    // DllMain: the game's log, then the start-up.
    SetUpLogger();
    ASSERT_EQ(AttachToGame(), 1);
    // The two threads the start-up started, each run as far as it goes at once.
    InstallWindowProcWhenReady(nullptr);
    Tick();
}

int32_t GameScenario::Cast(uint32_t entry, int32_t skill, int32_t level) {
    const uintptr_t table = BoundAddress(acc::D2GAME_SkillDoFunctionTable);
    CallerPage page;
    sim::Regs in = kSentinelRegs;
    in.ecx = ToWord(world().game());
    in.edx = ToWord(hero());
    const sim::CallOutcome out =
        sim::CallWithRegisters(page.CallerThrough({static_cast<uint32_t>(skill), static_cast<uint32_t>(level)},
                                                  reinterpret_cast<const void*>(table + 4 * entry)),
                               in, {}, 4);
    EXPECT_EQ(out.regs.esi, 0u) << "do entry " << entry << " removed its two values";
    EXPECT_EQ(out.regs.ebx, in.ebx);
    EXPECT_EQ(out.regs.edi, in.edi);
    EXPECT_EQ(out.regs.ebp, in.ebp);
    return static_cast<int32_t>(out.regs.eax);
}

void GameScenario::PlayFight() {
    PlayJoin();
    world().Place(hero(), field_, 2050, 2050);
    for (int i = 0; i < 2; ++i) {
        Unit* monster = world().AddMonster(kFieldMonsterClass);
        world().Place(monster, field_, 2060 + 10 * i, 2050);
        monster->mode = 1;
        monsters_.push_back(monster);
    }
    // The skills' records: the state's aura (state 30 for 250 frames, +15 to
    // stat 0, 10 around), the missile's class, the summon's monster.
    SkillRecord* state = GetSkillRecord(kFightSkills[0].skill);
    state->auraTargetState = kFightState;
    state->auraLengthCalc = 1;
    state->auraRangeCalc = 2;
    state->auraStatCalcs[0] = 3;
    for (int i = 0; i < 6; ++i) state->auraStats[i] = i == 0 ? 0 : -1;
    world().SetSkillCalc(kFightSkills[0].skill, 1, 250);
    world().SetSkillCalc(kFightSkills[0].skill, 2, 10);
    world().SetSkillCalc(kFightSkills[0].skill, 3, 15);
    GetSkillRecord(kFightSkills[1].skill)->serverMissiles[0] = kFightMissile;
    GetSkillRecord(kSummonSkill)->summonClass = kSummonClass;
    GetSkillRecord(kSummonSkill)->summonMode = 1;
    for (const CastSkill& cast : kFightSkills)
        for (int32_t calc = 0; calc < 8; ++calc)
            if (cast.skill != kFightSkills[0].skill) world().SetSkillCalc(cast.skill, calc, 0);
    // The host's answers the skills ask for: the monster class rules, and no
    // immunity, mark or exception on either side.
    auto* rules = world().Allocate<MonsterClassRules>(16);
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off1320, [rules](int32_t) { return rules; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10033, [](int32_t) { return 0; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10226, [](int32_t) { return 0; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10278, [](Unit*) { return 0; });
    MRVN_STAND_IN(world(), D2COMMON_Ord11104, [](Unit*) { return 0; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10913, [](Unit*) { return 400; });   // a unit's base life
    // The target is the first monster, where the hero aims; pets and summons answer plainly.
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_GetSkillTargetXY, [this](Unit*, int32_t* x, GameInstance*, int32_t* y) {
        World::PositionOf(monsters_[0], x, y);
        return 1;
    });
    MRVN_STAND_IN(world(), D2COMMON_GetPathTargetUnit, [this](Path*) { return monsters_[0]; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10066, [](int32_t) { return 99; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10830, [](Unit*) { return 0; });
    MRVN_STAND_IN(world(), D2COMMON_GetMissileLevelValue, [](int32_t, int32_t level) { return level; });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffE0460, [](Unit*, int32_t, int32_t) { return 0; });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_SetSummonLevel,
                          [](Unit*, int32_t, GameInstance*, Unit*, int32_t) { return 0; });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffEFE40, [](int32_t, GameInstance*, Unit*, int32_t) { return 0; });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off92ED0,
                          [](int32_t, Unit*, GameInstance*, Unit*, int32_t, int32_t) { return 0; });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off232B0, [](int32_t, GameInstance*, Unit*, int32_t) { return 0; });
    // The strike's hit of this frame is the host's record; the host's hit steps answer plainly.
    hit_ = world().Allocate<DamageRecord>(sizeof(DamageRecord));
    hit_->physical = 40 * 256;
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_FindHitRecord, [this](Unit*, Unit*) { return hit_; });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off91B70, [](DamageRecord*, Unit*, GameInstance*) { return 0; });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_IsUnitDead, [](Unit*) { return 0; });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off9F1A0, [](int32_t, Unit*, DamageRecord*, int32_t) { return 0; });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off922A0, [](Unit*, DamageRecord*) { return 0; });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off91E30, [](Unit*, DamageRecord*) { return 0; });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off92360,
                          [](Unit*, GameInstance*, DamageRecord*, Unit*, int32_t, int32_t) { return 0; });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_CanAttackTarget, [](Unit*, Unit*, GameInstance*) { return 1; });
    MRVN_STAND_IN(world(), D2COMMON_GetSkillHitBonus, [](Unit*, int32_t, int32_t) { return 0; });
    MRVN_STAND_IN(world(), D2GAME_OffA1210, [](AreaRecord*, Unit*) { return 1; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10323, [](Unit*, int32_t*, int32_t*, int32_t*) {});
    MRVN_STAND_IN(world(), D2COMMON_GetWieldedWeapon, [](Inventory*) { return static_cast<Unit*>(nullptr); });
    MRVN_STAND_IN(world(), D2COMMON_Ord10255, [](Unit*) { return 0; });
    // The attack roll: the host's reach, defense and avoid answers leave a
    // sure hit and nothing avoided.
    world().SetBaseStat(hero(), 19, 1000);   // attack rating
    roll_.Install(world());
    // The host's sweep filter leaves the caster out.
    world().SetAreaFilter([](uint32_t, Unit* source, Unit* unit) { return unit != source; });
    const size_t sentBefore = world().sent().size();
    for (const CastSkill& cast : kFightSkills) {
        UnitSkill* own = world().GiveSkill(hero(), cast.skill, kFightSkillLevel);
        world().SetActiveSkill(hero(), own);
        casts_.push_back(Cast(cast.doEntry, cast.skill, kFightSkillLevel));
    }
    // The first monster strikes back through the host's attack call (defender
    // in eax, attacker in edi; game, bonus and reach pushed): a sure hit at
    // first, then, with the hero's dodge at 100, an avoided one; the host's
    // block roll (ranged pushed) answers with the dodge.
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_SeedRandomBetween, [](uint32_t*, int32_t, int32_t) { return 0; });
    Unit* striker = monsters_[0];
    world().SetBaseStat(striker, 19, 1000);
    world().SetBaseStat(striker, 12, 10);
    world().SetBaseStat(hero(), 12, 10);
    for (int32_t dodge : {0, 100}) {
        world().SetBaseStat(hero(), kStatDodge, dodge);
        PlayerDataOf(hero())->avoidCooldownFrame = 0;
        sim::Regs in = kSentinelRegs;
        in.eax = ToWord(hero());
        in.edi = ToWord(striker);
        strikes_.push_back(CallSite(kAttackSite, {ToWord(world().game()), 0, 3}, in));
    }
    PlayerDataOf(hero())->avoidCooldownFrame = 0;
    sim::Regs block = kSentinelRegs;
    block.eax = ToWord(hero());
    block.edi = ToWord(striker);
    strikes_.push_back(CallSite(kBlockSite, {0}, block));

    // The monsters' turn: host code calls their AI row's entry with the
    // monster and its context; a plain monster is left to the host's own row.
    MRVN_STAND_IN(world(), D2GAME_MonsterAiEntry6, [this](GameInstance*, Unit* monster, MonsterAiContext* context) {
        aiTurns_.push_back({monster, context});
    });
    const uintptr_t entry = BoundAddress(acc::D2GAME_MonsterAiTable) + kAiRow * 16 + 8;
    for (Unit* monster : monsters_) {
        auto* context = world().Allocate<MonsterAiContext>(0x40);
        context->control = MonsterDataOf(monster)->aiControl;
        context->target = hero();
        context->classRecord = MonsterDataOf(monster)->classRecord;
        CallerPage page;
        sim::Regs in = kSentinelRegs;
        in.ecx = ToWord(world().game());
        in.edx = ToWord(monster);
        const sim::CallOutcome out = sim::CallWithRegisters(
            page.CallerThrough({ToWord(context)}, reinterpret_cast<const void*>(entry)), in, {}, 4);
        EXPECT_EQ(out.regs.esi, 0u) << "the AI entry removed its value";
        EXPECT_EQ(out.regs.ebx, in.ebx);
        aiContexts_.push_back(context);
    }
    for (size_t i = sentBefore; i < world().sent().size(); ++i)
        if (world().sent()[i].client == PlayerDataOf(hero())->client) {
            heroSaw_.push_back(world().sent()[i].bytes);
            world().client().Receive(world().sent()[i].bytes);
        }
}

void GameScenario::PlayBossKill() {
    PlayFight();
    world().Place(hero(), field_, 2050, 2050);
    boss_ = world().AddMonster(kActBossClass);
    world().Place(boss_, field_, 2100, 2100);
    world().Place(party_[1], field_, 2060, 2040);   // a second player near the drop
    world().SetBaseStat(hero(), 12, 30);            // level
    world().SetBaseStat(boss_, 13, 5000);           // the victim's experience
    CallSite(kKillSite, {ToWord(world().game()), ToWord(hero()), ToWord(boss_)}, kSentinelRegs);

    death_.fill(0);
    auto* record = reinterpret_cast<DeathRecord*>(death_.data());
    record->victim = boss_;
    record->killer = hero();
    sim::Regs in = kSentinelRegs;
    in.ecx = ToWord(world().game());
    in.edx = ToWord(record);
    CallEntry(kDeathEntry, {}, in);

    // The hero asks for its boss kills in the chat.
    const size_t before = world().sent().size();
    TypeChatLine(hero(), ".kills bosses");
    bossKillsReply_ = ChatSentTo(hero(), before);

    // The host's death routine goes on to drop the boss's treasure at its
    // place, one item per call, and shows each item to every client. The
    // draws that pick among the two players near it (by ascending id) keep
    // the axe for the hero and the ring for the second player.
    ScriptRand({Mod(2, 0), Mod(2, 1)});
    for (const char* code : kLootCodes) {
        sim::Regs drop = kSentinelRegs;
        drop.ebx = ToWord(boss_);
        const uint32_t index = static_cast<uint32_t>(world().ItemRecordByCode(code));
        Unit* item = FromHostWord<Unit>(CallSite(kTreasureSite, {ToWord(world().game()), index, 4, 0, 0}, drop));
        loot_.push_back(item);
        for (Unit* player : {hero(), party_[1]}) {
            sim::Regs show = kSentinelRegs;
            show.ebx = ToWord(PlayerDataOf(player)->client);
            show.esi = ToWord(item);
            CallSite(kShowItemSite, {0, 0, 0}, show);
        }
    }
}

void GameScenario::TypeChatLine(Unit* player, const std::string& line) {
    // The host's client sends a typed line as message 0x15: two bytes, the text, its NUL and two more.
    std::vector<uint8_t> message{0x15, 0x01, 0x00};
    message.insert(message.end(), line.begin(), line.end());
    message.insert(message.end(), {0, 0, 0});
    world().client().DeliverToServer(player, message);
}

std::vector<std::string> GameScenario::ChatSentTo(Unit* player, size_t from) const {
    // The host's chat message: 10 bytes, the speaker's name and its NUL, the text and its NUL.
    std::vector<std::string> lines;
    for (size_t i = from; i < world_->sent().size(); ++i) {
        const SentPacket& sent = world_->sent()[i];
        if (sent.client != PlayerDataOf(player)->client || sent.bytes.size() < 12 || sent.bytes[0] != 0x26) continue;
        const auto name = std::find(sent.bytes.begin() + 10, sent.bytes.end(), 0);
        if (name == sent.bytes.end()) continue;
        lines.emplace_back(name + 1, std::find(name + 1, sent.bytes.end(), 0));
    }
    return lines;
}

void GameScenario::PlayLootRelease() {
    PlayBossKill();
    world().game()->frame += kLootAllocationFrames;
    for (Unit* item : loot_) world().RunDueCallbackEvents(item, static_cast<int32_t>(world().game()->frame));
}

uint32_t GameScenario::CallEntry(uint32_t entry, const std::vector<uint32_t>& stack, sim::Regs in) {
    CallerPage page;
    const sim::CallOutcome out = sim::CallWithRegisters(page.CallerThrough(stack, SiteAt(kD2Game, entry)), in, {}, 4);
    EXPECT_EQ(out.regs.esi, 0u) << "the entry at 0x" << std::hex << entry << " removed what it was handed";
    EXPECT_EQ(out.regs.ebx, in.ebx);
    EXPECT_EQ(out.regs.edi, in.edi);
    EXPECT_EQ(out.regs.ebp, in.ebp);
    return out.regs.eax;
}

void GameScenario::DrawItemScreens() {
    SimClient& client = world().client();
    MRVN_STAND_IN(world(), D2CLIENT_Off8CFB0, [](uint32_t) {});   // the host's drawing after the buttons
    client.ClearDraws();
    const sim::CallOutcome out =
        sim::CallWithRegisters(WrapHostCallAt(SiteAt(kD2Client, kItemScreensSite), {0}), kSentinelRegs, {}, 4);
    ExpectCalleeSavedKept(out, kSentinelRegs, kItemScreensSite);
    // The highlighted tab is the one image of the tab strip with an odd frame.
    int32_t highlighted = -1;
    for (const DrawCall& draw : client.DrawsOf(DrawCall::Image))
        if (client.ImageName(draw.image).ends_with("stashtabs") && draw.frame % 2 == 1) highlighted = draw.frame / 2;
    tabsDrawn_.push_back(highlighted);
}

void GameScenario::AnswerStashRequest() {
    SimClient& client = world().client();
    ASSERT_FALSE(client.sent().empty());
    const std::vector<uint8_t> request = client.sent().back().bytes();
    pageRequests_.push_back(request);
    ASSERT_EQ(request.size(), sizeof(StashTabRequest));
    // The server's side of the request is the host's: it answers with the page asked for.
    StashPageMsg answer{};
    answer.id = kStashPageMsgId;
    answer.page = request[1];
    const std::vector<uint8_t> bytes(answer.bytes, answer.bytes + sizeof answer);
    const size_t before = client.sent().size();
    client.Receive(bytes);
    for (size_t i = before; i < client.sent().size(); ++i) pageAnswers_.push_back(client.sent()[i].bytes());
    DrawItemScreens();
}

void GameScenario::PlayStash() {
    PlayLootRelease();
    SimClient& client = world().client();
    client.SetGameInfoText("a game");
    client.SetPanel(kUiStash, true);
    DrawItemScreens();

    // Page 3 at its tab; the picked-up loot goes onto it (the host's item move).
    client.MoveMouse(TabX(2), kTabY);
    client.LeftDown();
    client.LeftUp();
    AnswerStashRequest();
    for (size_t i = 0; i < loot_.size(); ++i) {
        Unit* item = world().AddItem(kLootCodes[i]);
        world().PlaceInGrid(me_, item, kStashPageGrid, kStashPageStorage, 3 * static_cast<int32_t>(i), 4);
        stashed_.push_back(item);
    }
    // Back to page 1 at its tab, then up with the wheel to page 3 again through page 2.
    client.MoveMouse(TabX(0), kTabY);
    client.LeftDown();
    client.LeftUp();
    AnswerStashRequest();
    client.MoveMouse(400, 300);
    for (int turn = 0; turn < 2; ++turn) {
        client.Wheel(120);
        AnswerStashRequest();
    }
}

void GameScenario::PlayCubeAndVendor() {
    PlayStash();
    GameInstance* game = world().game();
    // The cube's recipe: a ring makes an amulet. The hero puts the loot's ring
    // into the cube (the host's item move).
    CubeRecipe* recipe = world().AddCubeRecipe();
    recipe->enabled = 1;
    recipe->charClass = 255;
    recipe->inputCount = 1;
    recipe->inputs[0].descriptor = 0x1u | static_cast<uint32_t>(world().ItemRecordByCode("rin ")) << 16;
    Unit* ring = loot_[1];
    world().TakeOutOfGame(ring);
    world().PutInInventory(hero(), ring);
    ItemDataOf(ring)->storagePage = kItemPageCube;
    MRVN_STAND_IN(world(), D2COMMON_Ord10106, [](Unit* item) { return ItemDataOf(item)->quality; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10225, [](Unit*) { return 0; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10366, [](Unit*) { return 0; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10048, [](Unit*) { return 0; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10890, [](Unit*) { return 1; });
    MRVN_STAND_IN(world(), D2COMMON_SetItemFlag, [](Unit*, uint32_t, int32_t) {});
    MRVN_STAND_IN(world(), D2COMMON_Ord10201, [this](Unit* unit, int32_t flag) {
        store_.push_back("Ord10201 " + World::Who(unit) + " " + std::to_string(flag));
    });
    // The host's matcher takes the ring for the recipe's input; its output
    // routine makes the amulet in the cube; its item removal takes the ring.
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off70240,
                          [](CubeRecipe*, Inventory*, GameInstance*, int32_t, Unit** items, void*) {
                              return items != nullptr && items[0] != nullptr ? 1u : 0u;
                          });
    MRVN_STAND_IN(world(), D2GAME_Off72220, [this](GameInstance*, Unit* player, CubeRecipe*, void*) -> Unit* {
        amulet_ = world().AddUnitOfType(kUnitItem, world().ItemRecordByCode("amu "));
        world().PutInInventory(player, amulet_);
        ItemDataOf(amulet_)->storagePage = kItemPageCube;
        return amulet_;
    });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffD39B0, [this](Unit* item, Unit*, GameInstance*) {
        cubeRemoved_.push_back(item);
        world().TakeFromInventory(item);
        return 1u;
    });
    CallSite(kCubeButtonSite, {ToWord(game), ToWord(hero())}, kSentinelRegs);

    // A vendor in the town: the hero talks to it (the host notes whom), the
    // client opens its store and clicks the refresh button.
    store_.clear();   // the transmute's own refresh of the hero
    world().Place(hero(), town_, 5100, 5200);
    vendor_ = world().AddMonster(kVendorClass);
    vendor_->mode = 1;   // standing: the store refresh needs a living vendor
    world().Place(vendor_, town_, 5110, 5210);
    world().AddNpcRecord(kVendorClass)->trade = 1;
    hero()->interactFlag = 1;
    hero()->interactUnitType = kUnitMonster;
    hero()->interactUnitId = vendor_->unitId;
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off8F620, [this](Unit* npc, GameInstance*, Unit* player) {
        store_.push_back("Off8F620 " + World::Who(npc) + " " + World::Who(player));
        return 0u;
    });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffBE2A0, [this](NpcRecord*, Unit* player, GameInstance*, Unit* npc) {
        store_.push_back("OffBE2A0 " + World::Who(player) + " " + World::Who(npc));
        return 0u;
    });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffBF810,
                          [this](Unit* npc, GameInstance*, Unit* player, uint32_t a, uint32_t b) {
                              store_.push_back("OffBF810 " + World::Who(npc) + " " + World::Who(player) + " " +
                                               std::to_string(a) + " " + std::to_string(b));
                              return 0u;
                          });
    MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_Off460A0, [](Unit*) { return 0u; });
    SimClient& client = world().client();
    client.SetPanel(kUiStash, false);
    client.AddUnit(kUnitMonster, kVendorClass, vendor_->unitId);
    const uint32_t npcId = static_cast<uint32_t>(vendor_->unitId);
    std::memcpy(reinterpret_cast<void*>(*D2CLIENT_NpcUnitId()), &npcId, sizeof npcId);
    MRVN_HOST_VARIABLE(D2CLIENT_Off1197A8) = 1;   // the store's screen is up
    client.SetPanel(kUiTrade, true);
    const size_t before = client.sent().size();
    client.MoveMouse(kBuySellX, kBuySellY);
    client.LeftDown();
    client.LeftUp();
    refreshSent_ = SentSince(before);
    DeliverSent(hero(), before);

    // The host asks the price of a buy and of a sale with the hero in eax.
    MRVN_STAND_IN_BRIDGED(world(), D2COMMON_GetItemPrice,
                          [](Unit*, uint32_t item, uint32_t, uint32_t, uint32_t, uint32_t kind) {
                              return item == 0 ? 0u : (kind == 0 ? 1500u : 300u);
                          });
    for (uint32_t kind : {0u, 1u}) {
        sim::Regs in = kSentinelRegs;
        in.eax = ToWord(hero());
        const sim::CallOutcome out = sim::CallWithRegisters(
            WrapHostCallAt(SiteAt(kD2Common, kPriceSite), {ToWord(amulet_), 0, 0, kVendorClass, kind}), in, {}, 4);
        ExpectCalleeSavedKept(out, in, kPriceSite);
        (kind == 0 ? buyPrice_ : sellPrice_) = out.regs.eax;
    }
}

void GameScenario::PlaySaveAndLoad() {
    PlayCubeAndVendor();
    // The host's pet list holds the summon the hero keeps.
    AddPet(kSummonPetType, kSummonSkill, kSummonLevel);
    savedImage_.assign(kSaveImageMinimumCapacity, 0);
    image_ = savedImage_.data();
    capacity_ = kSaveImageMinimumCapacity;
    sim::Regs save = kSentinelRegs;
    save.ecx = ToWord(hero());
    save.edx = ToWord(world().game());
    saveResult_ = CallSite(kWriteSite, {ToWord(image_), ToWord(&savedSize_), capacity_, 0, 0}, save);

    // A new game: the host's reader makes the character anew and reads its
    // sections back, each as long as the writer's; its first step only makes it.
    made_ = world().AddPlayer(kParty[0].name, 0, kClientStateEntering);
    loadBytes_ = kSaveStepBytes;
    advance_["ED250"] = 0;
    Unit* place = nullptr;
    sim::Regs load = kSentinelRegs;
    load.eax = savedSize_;
    loadResult_ =
        CallSite(kReadSite, {ToWord(world().game()), ToWord(record_), ToWord(image_), ToWord(&place), 0, 0, 0}, load);
    loaded_ = place;
    if (loaded_ == nullptr) return;
    PlayerDataOf(loaded_)->questRecords[0] = questRecord_;
    world().Place(loaded_, field_, 2000 + 20, 2000 + 20);
    placements_.clear();
    Join(loaded_);
}

void GameScenario::PlayLeaveAndReturn() {
    PlaySaveAndLoad();
    SimClient& client = world().client();
    world().SetKeyString("ChatLog", u"Chat log");
    MRVN_STAND_IN_AS(world(), D2CLIENT_Off39C30, void MRVN_STDCALL(), [] {});   // the host's step after the notice
    inGame_.push_back(gInGame);
    // The game's chat, printed through the host's call: 25 lines, the last
    // of them in the chat's colour, the others each in a colour of its own
    // (one with commas), and an empty line, which is printed but not logged.
    for (int line = 1; line <= kChatLines; ++line) {
        std::u16string text = u"Brannoc: line " + std::u16string(1, static_cast<char16_t>(u'a' + line - 1));
        if (line == kChatLines) text = u"Brannoc: well met";
        if (line == kChatLines - 1) text = u"Cyrene: one, two, three";
        const uint32_t colour = line == kChatLines ? kChatColour : static_cast<uint32_t>(line % 10);
        for (const std::u16string& printed : {text, std::u16string()}) {
            if (!printed.empty() || line == 10) {
                sim::Regs in = kSentinelRegs;
                in.ecx = ToWord(printed.c_str());
                in.edx = colour;
                const sim::CallOutcome out =
                    sim::CallWithRegisters(WrapHostCallAt(SiteAt(kD2Client, kChatPrintSite), {}), in, {}, 4);
                ExpectCalleeSavedKept(out, in, kChatPrintSite);
            }
        }
    }

    // The player leaves: the host's client has no player; the tick leaves the game.
    buffTimers_.push_back(BuffTimerCount());
    client.SetLocalPlayer(nullptr);
    Tick();
    inGame_.push_back(gInGame);
    buffTimers_.push_back(BuffTimerCount());

    // The next game: a new player unit, and the tick enters again.
    me_ = client.AddPlayer(kParty[0].name, 0);
    client.ClearDraws();
    const size_t before = client.sent().size();
    Tick();
    inGame_.push_back(gInGame);
    for (const DrawCall& draw : client.DrawsOf(DrawCall::PrintedMessage))
        replayed_.push_back(std::string(draw.text()) + " @" + std::to_string(draw.colour));
    for (size_t i = before; i < client.sent().size(); ++i) returnSent_.push_back(client.sent()[i].bytes());

    // The stash opened in the new game draws its tabs from an image loaded
    // anew: the old game's handle went with it.
    client.SetPanel(kUiStash, true);
    DrawItemScreens();
    tabsDrawn_.pop_back();
    client.SetPanel(kUiStash, false);
    for (const std::string& path : client.loadedImages()) imagesLoaded_.push_back(path);
}

}   // namespace mrvn::testing
