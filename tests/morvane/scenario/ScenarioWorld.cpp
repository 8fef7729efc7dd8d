#include "tests/morvane/scenario/ScenarioWorld.h"

#include "morvane/binding/Accessor.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/rules/ItemDropHooks.h"
#include "morvane/rules/StashPages.h"
#include "morvane/shared/GameHelpers.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/PatchSites.h"
#include "tests/morvane/support/SimClient.h"

namespace mrvn::testing {
namespace {

// The host's join call (D2Game) and the values its caller holds there.
constexpr uint32_t kJoinSite = 0x2E43F;   // the join's placement call
constexpr uint32_t kJoinA = 0xA0, kJoinC = 0xC0, kJoinD = 208, kJoinE = 224;

constexpr int32_t kTowns[] = {1, 40, 75, 103, 109};
constexpr int32_t kFieldLevel = 8;
constexpr int32_t kQuestReachedAct3 = 15;
constexpr int32_t kPlayerModeNeutral = 1;

// The inventory's equipment lock button: from the panel's left and the
// screen's bottom (the host's panel offsets are 0, the screen 800 x 600).
constexpr int32_t kLockX = 600, kLockY = 600 - 40;
constexpr int32_t kUiInventory = 1;

}   // namespace

void ScenarioWorld::SetUp() {
    CharacterSaveWorld::SetUp();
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
    SkillRecord* skills = world().MakeSkillRecords(500);
    world().MakeStateRecords(300);
    world().MakeMissileRecords(100);
    world().MakeItemStatCostRecords(512);
    // The summon the hero keeps: its skill's pet type and pet maximum.
    skills[kSummonSkill].petType = kSummonPetType;
    world().SetSkillCalc(kSummonSkill, 0, 1);
    MRVN_STAND_IN(world(), D2GAME_Off4F970,
                  [](GameInstance*, Unit*, Unit*, int32_t, int32_t, int32_t) -> uint32_t { return 1; });
    // The stash's two grids in the host's layout table: pages of 10 x 10 in a 40 x 40 store.
    world().SetGridSize(kStashPageGrid, 10, 10);
    world().SetGridSize(kStashStoreGrid, 40, 40);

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
        deaths_.push_back("host death " + World::Who(record->victim));
        return 0x5A;
    });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off777F0, [this](Unit* victim, Unit* owner, GameInstance*) -> uint32_t {
        deaths_.push_back("host follow-up " + World::Who(victim) + " " + World::Who(owner));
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
        deaths_.push_back("host drop roll " + World::Who(monster));
    });
}

PlayerData& ScenarioWorld::Hero() const { return *PlayerDataOf(hero()); }

uint32_t ScenarioWorld::CallSite(uint32_t site, const std::vector<uint32_t>& stack, sim::Regs in) {
    const sim::CallOutcome out = sim::CallWithRegisters(WrapHostCallAt(SiteAt(kD2Game, site), stack), in, {}, 4);
    ExpectCalleeSavedKept(out, in, site);
    return out.regs.eax;
}

void ScenarioWorld::DeliverSent(Unit* player, size_t from) {
    const auto sent = world().client().SentBytes();
    for (size_t i = from; i < sent.size(); ++i) world().client().DeliverToServer(player, sent[i]);
}

void ScenarioWorld::Join(Unit* player) {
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

void ScenarioWorld::PlayJoin() {
    StartUp();
    for (int charClass = 0; charClass < kClasses; ++charClass) {
        // The first is the world's own player, the one the save chapter writes.
        Unit* player = charClass == 0 ? player_ : world().AddPlayer(kParty[charClass].name, charClass);
        PlayerDataOf(player)->client->state = kClientStateEntering;
        PlayerDataOf(player)->homeAct = kParty[charClass].homeAct;
        PlayerDataOf(player)->questRecords[0] = questRecord_;
        party_.push_back(player);
        Join(player);
    }
    world().Place(hero(), town_, 5100, 5200);

    // The client's own player appears: the next tick enters the game.
    SimClient& client = world().client();
    me_ = client.AddPlayer(kParty[0].name, 0);
    const size_t before = client.sent().size();
    AwaitEntering(before);
    for (size_t i = before; i < client.sent().size(); ++i) joinSent_.push_back(client.sent()[i].bytes());
    // It opens the inventory and clicks the lock.
    client.SetPanel(kUiInventory, true);
    client.MoveMouse(kLockX, kLockY);
    client.LeftDown();
    client.LeftUp();
    client.SetPanel(kUiInventory, false);
    DeliverSent(hero(), before);
}

void ScenarioWorld::ExpectEveryoneJoinedAndLocked() {
    // A home town the player may enter, else the host's own placement.
    struct Expected {
        uint32_t room;
        int32_t x, y, act;
    };
    const Expected town3{ToWord(world().RoomAt(5100, 5200)), 5100, 5200, 2};
    const Expected town1{ToWord(world().RoomAt(300, 400)), 300, 400, 0};
    const Expected host{ToWord(world().RoomAt(2050, 2050)), 208, 224, 0};
    const Expected expected[kClasses] = {town3, host, town1, host, town3, host, host};
    ASSERT_EQ(placements_.size(), 7u);
    for (int i = 0; i < kClasses; ++i) {
        SCOPED_TRACE(kParty[i].name);
        const Placement& p = placements_[i];
        EXPECT_EQ(p.player, party_[i]);
        EXPECT_EQ(p.player->classId, i);
        EXPECT_EQ(p.room, expected[i].room);
        EXPECT_EQ(p.x, expected[i].x);
        EXPECT_EQ(p.y, expected[i].y);
        EXPECT_EQ(p.act, expected[i].act);
    }
    // Entering, the tick pushed the settings that differ from a new player's:
    // the aura mask and the meter; the server took them.
    using Bytes = std::vector<uint8_t>;
    EXPECT_EQ(joinSent_, (std::vector<Bytes>{{0x5C, 0, 0, 0, 0, 1, 0, 0, 0}, {0x5C, 1, 0, 0, 0, 1, 0, 0, 0}}));
    EXPECT_EQ(Hero().chosenAuras, 1u);
    EXPECT_EQ(Hero().meterDisplaySwitch, 1);
    // The lock went out as the client's option message and the server took it.
    EXPECT_EQ(Hero().equipmentLock, 1);
    EXPECT_EQ(world().client().SentBytes(),
              (std::vector<Bytes>{
                  {0x5C, 0, 0, 0, 0, 1, 0, 0, 0}, {0x5C, 1, 0, 0, 0, 1, 0, 0, 0}, {0x5C, 2, 0, 0, 0, 1, 0, 0, 0}}));
    EXPECT_EQ(mrvn::test::SettingsFolder::Value("Morvane.json", "/mrvn_game_settings", "equipment_lock"), true);
}

}   // namespace mrvn::testing
