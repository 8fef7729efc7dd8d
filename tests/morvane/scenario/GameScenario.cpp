#include "tests/morvane/scenario/GameScenario.h"

#include <sstream>

#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/rules/ItemDropHooks.h"
#include "morvane/top/Startup.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/PatchSites.h"
#include "tests/morvane/support/SimClient.h"

namespace mrvn::testing {
namespace {

// The host's calls and entries the scenario runs through (D2Game).
constexpr uint32_t kJoinSite = 0x2E43F;       // the join's placement call
constexpr uint32_t kKillSite = 0x77812;       // the kill routine's experience call
constexpr uint32_t kDeathEntry = 0xFA498;     // the function table's monster death entry
constexpr uint32_t kTreasureSite = 0x12A0C;   // the death's treasure drop at the unit
constexpr uint32_t kShowItemSite = 0x8DDD0;   // one of the host's calls that show an item to a client
constexpr uint32_t kJoinA = 0xA0, kJoinC = 0xC0, kJoinD = 208, kJoinE = 224;

constexpr int32_t kTowns[] = {1, 40, 75, 103, 109};
constexpr int32_t kFieldLevel = 8;
constexpr int32_t kActBossClass = 156;   // the first act boss
constexpr int32_t kQuestReachedAct3 = 15;
constexpr int32_t kPlayerModeNeutral = 1;

// The inventory's equipment lock button: from the panel's left and the
// screen's bottom (the host's panel offsets are 0, the screen 800 x 600).
constexpr int32_t kLockX = 600, kLockY = 600 - 40;
constexpr int32_t kUiInventory = 1;

}   // namespace

void GameScenario::SetUp() {
    WorldTest::SetUp();
    folder_ = std::make_unique<mrvn::test::SettingsFolder>();
    // The host's archive loader and registry routines that the start-up calls.
    loadArchive_ = std::make_unique<sim::Recorder>(1, 20, 5);
    regLoad_ = std::make_unique<sim::Recorder>(0, 16);
    regSave_ = std::make_unique<sim::Recorder>(1, 16);
    sim::PlaceRoutine("D2WIN.dll", 0x7E60, loadArchive_->entry());
    sim::PlaceRoutine("STORM.dll", 0x3C1D0, regLoad_->entry());
    sim::PlaceRoutine("STORM.dll", 0x3C080, regSave_->entry());

    // The game's data and places: the five towns, the start room of act 3's
    // town around its preset 0, and a field where the fight happens.
    GameInstance* game = world().game();
    game->expansion = 1;
    game->frame = 1000;
    game->lootAllocation = 1;
    LevelRecord* levels = world().MakeLevelRecords(260);
    for (int32_t act = 0; act < 5; ++act) {
        world().AddLevel(kTowns[act], act, true);
        levels[kTowns[act]].act = static_cast<uint8_t>(act);
        levels[kTowns[act]].byte02 = static_cast<uint8_t>(0x20 + act);
    }
    world().SetPreset(75, 0, 5100, 5200);
    town_ = world().AddRoom(75, 5000, 5100, 200, 200);
    world().SetPreset(1, 0, 300, 400);
    world().AddRoom(1, 200, 300, 200, 200);
    world().AddLevel(kFieldLevel, 0);
    field_ = world().AddRoom(kFieldLevel, 2000, 2000, 200, 200);
    world().MakeMonsterClassRecords(1200);
    world().MakeTreasureClassRecords(1200);
    world().MakeSkillRecords(500);
    world().MakeStateRecords(300);
    world().MakePetTypeRecords(30);

    // The host routines whose answers the story needs.
    MRVN_STAND_IN(world(), D2COMMON_GetQuestFlag, [this](void* record, int32_t quest, int32_t) {
        return record == questRecord_ && quest == kQuestReachedAct3 ? 1 : 0;
    });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off2BF90, [this](GameInstance*, int32_t act, ClientRecord*) {
        world().ActRecord(act);   // the host makes the act's record when it prepares the act
        return 0;
    });
    MRVN_STAND_IN_BRIDGED(
        world(), D2GAME_Off4B500,
        [this](uint32_t, uint32_t room, uint32_t, Unit* player, ClientRecord* join, GameInstance*, uint32_t x,
               uint32_t y) {
            placements_.push_back({player, room, static_cast<int32_t>(x), static_cast<int32_t>(y), join->act});
            return 0x4B5u;
        });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffDC030,
                          [](uint32_t experience, Unit*, int32_t, GameInstance*, int32_t) { return experience; });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffDE6D0, [this](Unit*, GameInstance*, int32_t, uint32_t experience) {
        experience_ += experience;
        return 1u;
    });
    MRVN_STAND_IN(world(), D2GAME_Off76270, [this](GameInstance*, DeathRecord* record) {
        journal_.push_back("host death " + World::Who(record->victim));
        return 0x5A;
    });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off777F0, [this](Unit* victim, Unit* owner, GameInstance*) -> uint32_t {
        journal_.push_back("host follow-up " + World::Who(victim) + " " + World::Who(owner));
        return 0;
    });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffF2F0, [](Unit*) -> uint32_t { return 0; });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off8D3D0,
                          [this](ClientRecord* client, Unit* item, uint32_t, uint32_t, uint32_t flags) -> uint32_t {
                              shown_.push_back({client->playerUnit, item, flags});
                              return 1;
                          });
    MRVN_STAND_IN(world(), D2COMMON_Ord10634, [](int32_t, int32_t) -> SpecialDropRecord* { return nullptr; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10239, [](Unit*) { return 0; });
    MRVN_STAND_IN(world(), D2GAME_Off75680, [this](GameInstance*, Unit* monster, int32_t, MonsterDropRequest*) {
        journal_.push_back("host drop roll " + World::Who(monster));
    });
}

void GameScenario::TearDown() {
    folder_.reset();
    WorldTest::TearDown();
}

PlayerData& GameScenario::Hero() const { return *PlayerDataOf(hero()); }

uint32_t GameScenario::CallSite(uint32_t site, const std::vector<uint32_t>& stack, sim::Regs in) {
    const sim::CallOutcome out = sim::CallWithRegisters(WrapHostCallAt(SiteAt(kD2Game, site), stack), in, {}, 4);
    ExpectCalleeSavedKept(out, in, site);
    return out.regs.eax;
}

void GameScenario::DeliverSent(Unit* player, size_t from) {
    const auto sent = world().client().SentBytes();
    for (size_t i = from; i < sent.size(); ++i) world().client().DeliverToServer(player, sent[i]);
}

void GameScenario::StartUp() {
    ASSERT_EQ(AttachToGame(), 1);
    // The two threads the start-up started, each run as far as it goes at once.
    InstallWindowProcWhenReady(nullptr);
    RunClientTickOnce(0);
}

void GameScenario::PlayJoin() {
    StartUp();
    for (int charClass = 0; charClass < kClasses; ++charClass) {
        Unit* player = world().AddPlayer(kParty[charClass].name, charClass, kClientStateEntering);
        PlayerDataOf(player)->homeAct = kParty[charClass].homeAct;
        PlayerDataOf(player)->questRecords[0] = questRecord_;
        party_.push_back(player);
        sim::Regs in = kSentinelRegs;
        in.eax = kJoinA;
        in.ebx = ToWord(field_);
        in.edi = kJoinC;
        in.esi = ToWord(player);
        CallSite(kJoinSite, {ToWord(PlayerDataOf(player)->client), ToWord(world().game()), kJoinD, kJoinE}, in);
        // The host lets the player in, standing.
        PlayerDataOf(player)->client->state = kClientStateInGame;
        player->mode = kPlayerModeNeutral;
    }
    world().Place(hero(), town_, 5100, 5200);

    // The client's own player opens the inventory and clicks the lock.
    SimClient& client = world().client();
    client.AddPlayer(kParty[0].name, 0);
    client.SetPanel(kUiInventory, true);
    const size_t before = client.sent().size();
    client.MoveMouse(kLockX, kLockY);
    client.LeftDown();
    client.LeftUp();
    client.SetPanel(kUiInventory, false);
    DeliverSent(hero(), before);
}

void GameScenario::PlayBossKill() {
    PlayJoin();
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

    // The host's death routine goes on to drop the boss's treasure at its
    // place, one item per call, and shows each item to every client.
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

}   // namespace mrvn::testing
