// The routines the AI turn functions share: safe points, the minion count
// with its removals, summoning around a summoner, the monster-934 search, the
// two host requests and the hireling's buff.
#include <cstring>

#include "tests/morvane/rules/MonsterAiTestSupport.h"

namespace mrvn {
namespace {

using testing::ToWord;
using testing::World;

using MonsterAiShared = testing::MonsterAiTest;

TEST_F(MonsterAiShared, SafePointsByStageByte) {
    struct Case {
        uint8_t stage;
        int32_t x, y;
    };
    // Stage 2 gives the same point as 0, stage 4 the same as 3, and stage 255 the same as 5.
    const Case cases[] = {{0, 18284, 13759}, {2, 18284, 13759}, {3, 18387, 14667},
                          {4, 18387, 14667}, {5, 20122, 5123},  {255, 20122, 5123}};
    for (const Case& c : cases) {
        world().game()->specialAreaStage = c.stage;
        // The -1 starting values show that the call writes both outputs.
        int32_t x = -1, y = -1;
        GetSafePoint(world().game(), &x, &y);
        EXPECT_EQ(x, c.x) << int(c.stage);
        EXPECT_EQ(y, c.y) << int(c.stage);
    }
    int32_t x = 7, y = 8;
    // A null game writes nothing, so 7 and 8 survive.
    GetSafePoint(nullptr, &x, &y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
}

// The players a scripted encounter sees: the heads of the player slots in
// the monster's level, not flagged 0x10000, not dead, with a path; the
// pathless are counted only. Distances are squared in 64 bits.
TEST_F(MonsterAiShared, ThePlayerScanOfTheScriptedEncounters) {
    Unit* m = Monster(933, 5100, 5100);
    Room* other = world().AddRoom(7, 9000, 9000);
    Unit* near = Target(5110, 5100);   // 100
    Unit* mid = Target(5130, 5140);    // 2500
    Target(5100, 5139);                // 1521
    Target(5100, 5138);                // 1444
    Target(5101, 5100)->flags |= kUnitFlagSkippedByScans;
    Target(5101, 5101)->mode = kPlayerModeDead;
    world().Place(Target(), other, 9001, 9001);
    Target()->path = nullptr;

    // With bound 1500, the players at 1521 and 2500 lie above it, so farthest is 1444. The nearest
    // is not limited by the bound.
    PlayerScan scan = ScanLevelPlayers(world().game(), m, 1500);
    EXPECT_EQ(scan.nearest, near);
    EXPECT_EQ(scan.nearestDistance, 100);
    EXPECT_EQ(scan.farthest, 1444);   // the largest below the bound
    EXPECT_EQ(scan.counted, 5);       // four in the level, one without a path
    // Without a bound, the player at 2500 is the farthest.
    scan = ScanLevelPlayers(world().game(), m);
    EXPECT_EQ(scan.farthest, 2500);
    EXPECT_EQ(scan.nearest, near);

    // Far apart: the square does not wrap.
    Room* wide = world().AddRoom(8, 0, 0, 70000, 70000);
    Unit* corner = Monster(933);
    world().Place(corner, wide, 0, 0);
    world().Place(mid, wide, 65000, 65000);
    scan = ScanLevelPlayers(world().game(), corner);
    EXPECT_EQ(scan.nearest, mid);
    // 2 x 65000 x 65000 = 8,450,000,000, almost twice 2^32, so a 32-bit square would wrap.
    EXPECT_EQ(scan.nearestDistance, 2 * int64_t{65000} * 65000);

    // None to see: the nearest distance is larger than any.
    Unit* alone = Monster(933);
    world().Place(alone, world().AddRoom(9, 20000, 20000), 20010, 20010);
    scan = ScanLevelPlayers(world().game(), alone);
    EXPECT_EQ(scan.nearest, nullptr);
    // With no player seen, nearestDistance is kNoPlayerNear and farthest stays 0.
    EXPECT_EQ(scan.nearestDistance, kNoPlayerNear);
    EXPECT_EQ(scan.farthest, 0);
    EXPECT_EQ(scan.counted, 1);   // the player without a path
    alone->path = nullptr;
    // Once the monster itself has no path, even the pathless player is no longer counted.
    EXPECT_EQ(ScanLevelPlayers(world().game(), alone).counted, 0);
    // A null game yields no nearest player.
    EXPECT_EQ(ScanLevelPlayers(nullptr, m).nearest, nullptr);
}

TEST_F(MonsterAiShared, MinionsAreCountedAroundAndTheDeadTheHostLetsGoAreRemovedOnTheWay) {
    Room* near = world().AddRoom(1, 5200, 5000, 100, 200);
    Room* far = world().AddRoom(1, 6000, 6000, 100, 100);
    world().Link(room_, room_);   // the host lists the room among its own neighbours
    world().Link(room_, near);
    Unit* boss = Monster(704);
    auto minion = [&](int32_t classId, Room* in, int32_t mode = 1) {
        Unit* unit = world().AddMonster(classId);
        world().Place(unit, in, in->rectX + 10, in->rectY + 10);
        unit->mode = mode;
        return unit;
    };
    // A dead minion whose removal is asked, placed so that the walk meets it
    // before two more minions of the same room.
    minion(725, room_);
    // In room_'s chain these come out as 712, 727, 726, 730, 725. The dead 726 is met and removed
    // before 730 and 725.
    minion(730, room_);
    Unit* letGo = minion(726, room_, kMonsterModeDead);
    letGo->ownerType = 1;
    Unit* kept = minion(727, room_, kMonsterModeDead);   // +0x94 is 0: counted
    kept->ownerType = 0;
    minion(712, room_);
    minion(731, near);
    minion(732, near);
    minion(728, near);
    // Class 999 is in an adjacent room but belongs to none of the counted classes.
    minion(999, near);
    minion(725, far);   // not adjacent
    Unit* player = world().AddPlayer("Alice");
    world().Place(player, room_, 5010, 5010);
    // An object with class 725 in the same room is not counted.
    Unit* object = world().AddObject(725);
    world().Place(object, room_, 5011, 5011);

    // This answers true only for 726 and 727. Of these two, the one with ownerType 1 is removed
    // and the one with ownerType 0 stays and is counted.
    MRVN_STAND_IN(world(), D2COMMON_Ord11157, [](Unit* unit) { return unit->classId == 726 || unit->classId == 727; });
    std::vector<Unit*> removed;
    MRVN_STAND_IN(world(), D2COMMON_Ord10408, [](Unit*) {});
    // The host frees the unit: it leaves its room and its link is gone.
    MRVN_STAND_IN(world(), D2COMMON_Ord11016, [&](Unit* unit) {
        removed.push_back(unit);
        // Walking through a pointer to each link unlinks the head and an inner unit alike.
        for (Unit** link = &unit->path->room->firstUnit; *link != nullptr; link = &(*link)->roomNext)
            if (*link == unit) {
                *link = unit->roomNext;
                break;
            }
        // The freed unit's roomNext is cleared, so the count of 4 shows the walk reached 730 and
        // 725 without that link.
        unit->roomNext = nullptr;
    });

    // The room's chain is head first: the last placed comes first.
    const MinionCounts counts = CountSummonedMinions(world().game(), boss);
    EXPECT_EQ(counts.summoned725To730, 4);   // 725, 730, 727 (dead, kept), 728
    EXPECT_EQ(counts.summoned712, 1);
    EXPECT_EQ(counts.summoned731And732, 2);
    EXPECT_EQ(removed, (std::vector<Unit*>{letGo}));
    EXPECT_EQ(world().sent().size(), 1u);   // the removal told Alice's client
}

TEST_F(MonsterAiShared, SummonAroundTakesItsRadiusFromTheRecordClampedToThreeAndTwenty) {
    struct Case {
        uint8_t difficulty;
        uint8_t distanceByte;
        int32_t contextDistance;
        int32_t radius;
    };
    // The radius is the record byte for the difficulty minus the context distance, held to 3..20.
    // The four cases give 30 - 5 = 25, 5 - 4 = 1, 12 - 2 = 10, and 3 - 10 = -7.
    const Case cases[] = {
        {2, 30, 5, 20},   // 25 is clamped to 20
        {0, 5, 4, 3},     // 1 is raised to 3
        {1, 12, 2, 10},
        {2, 3, 10, 3},   // below zero
    };
    for (const Case& c : cases) {
        Unit* boss = Monster(704, 5100, 5100);
        world().game()->difficulty = c.difficulty;
        Record(boss)->aiDistances[c.difficulty] = c.distanceByte;
        const uint32_t span = 2 * static_cast<uint32_t>(c.radius);
        // Each axis draws out of 2 x radius and subtracts the radius. Draws of 0 and span - 1 give
        // x = 5100 - r and y = 5100 + r - 1.
        ScriptUnitDraws(boss, {testing::Mod(span, 0), testing::Mod(span, span - 1)});
        const size_t before = world().created().size();

        Unit* made = SummonAround(world().game(), boss, Context(boss, nullptr, c.contextDistance), 726, 8);

        ASSERT_NE(made, nullptr) << c.radius;
        ASSERT_EQ(world().created().size(), before + 1);
        int32_t x = 0, y = 0;
        World::PositionOf(made, &x, &y);
        EXPECT_EQ(x, 5100 - c.radius) << c.radius;
        EXPECT_EQ(y, 5100 + c.radius - 1) << c.radius;
        EXPECT_EQ(made->classId, 726);
        EXPECT_EQ(made->mode, 8);
        // The summon gets both flag bits 0x4000000 and 0x20000 set.
        EXPECT_EQ(made->flags & 0x4020000u, 0x4020000u);
        EXPECT_EQ(world().UnitLog(made), (std::vector<std::string>{"LinkUnitToUnit " + World::Who(boss)}));
        const auto& spawn = world().Calls(acc::D2GAME_OffEF650).last();
        EXPECT_EQ(spawn, (std::vector<uint32_t>{726, 8, ToWord(world().game()), ToWord(room_), ToWord(x), ToWord(y),
                                                0xFFFFFFFF, 0}));
    }
}

TEST_F(MonsterAiShared, SummonsMoveToAFreeSpotAndAnUnknownDifficultyMakesNone) {
    Unit* boss = Monster(704, 5100, 5100);
    world().game()->difficulty = 0;
    Record(boss)->aiDistances[0] = 3;
    // Radius 3 makes span 6, and a draw of 3 on each axis yields offset 0, the boss's own point.
    ScriptUnitDraws(boss, {testing::Mod(6, 3), testing::Mod(6, 3)});   // the boss's own point
    world().SetCollision(room_, 5100, 5100, 0x1);
    Unit* made = SummonAround(world().game(), boss, Context(boss), 712, 1);
    ASSERT_NE(made, nullptr);
    int32_t x = 0, y = 0;
    World::PositionOf(made, &x, &y);
    // That point is blocked by collision 0x1, so the summon ends up somewhere with no collision.
    EXPECT_EQ(world().CollisionAt(x, y), 0);
    EXPECT_EQ(world().Calls(acc::D2GAME_OffE930).last().at(3), 3u);   // the footprint

    world().game()->difficulty = 3;
    // The unit seed is compared to prove that nothing was drawn before the refusal.
    const uint32_t seed = boss->seedLow;
    EXPECT_EQ(SummonAround(world().game(), boss, Context(boss), 712, 1), nullptr);
    EXPECT_EQ(boss->seedLow, seed) << "nothing drawn";
}

TEST_F(MonsterAiShared, TheNearbyMonster934IsTheFirstOtherMonsterOfThatClass) {
    Room* near = world().AddRoom(1, 5200, 5000, 100, 200);
    world().Link(room_, near);
    Unit* self = Monster(934);
    // Alone, the monster does not find itself.
    EXPECT_EQ(FindNearbyClass934Monster(self), nullptr);
    Unit* object = world().AddObject(934);
    world().Place(object, room_, 5010, 5010);
    Unit* other = world().AddMonster(935);
    world().Place(other, room_, 5020, 5010);
    // Neither an object of class 934 nor a monster of class 935 counts.
    EXPECT_EQ(FindNearbyClass934Monster(self), nullptr);
    Unit* partner = world().AddMonster(934);
    world().Place(partner, near, 5210, 5010);
    EXPECT_EQ(FindNearbyClass934Monster(self), partner);
    Unit* closer = world().AddMonster(934);
    world().Place(closer, room_, 5030, 5010);
    // A second one in the monster's own room changes the answer away from the one placed earlier
    // in the neighbouring room.
    EXPECT_EQ(FindNearbyClass934Monster(self), closer);
    EXPECT_EQ(FindNearbyClass934Monster(nullptr), nullptr);
}

TEST_F(MonsterAiShared, TheTwoHostRequestsAndTheirRecords) {
    std::vector<std::vector<uint8_t>> requests;
    auto& handed = MRVN_STAND_IN(world(), D2GAME_Off75E10, [&](GameInstance*, HostRequest* request, int32_t) {
        // The request is copied at once, so the comparisons below see its contents as they were
        // handed over.
        const auto* bytes = reinterpret_cast<const uint8_t*>(request);
        requests.emplace_back(bytes, bytes + kHostRequestSize);
        return 0;
    });
    auto& told = MRVN_STAND_IN(world(), D2COMMON_Ord11103, [](GameInstance*, Unit*, Unit*, int32_t) {});
    Unit* m = Monster(900);
    Unit* t = Target();
    m->flags = 0x1;

    // The request is kHostRequestSize zero bytes, with kind, unit and target as the first three
    // 32-bit words and a single byte at 0x15.
    auto expected = [](int32_t kind, Unit* unit, Unit* target, uint8_t byte15) {
        std::vector<uint8_t> bytes(kHostRequestSize, 0);
        const uint32_t words[3] = {static_cast<uint32_t>(kind), ToWord(unit), ToWord(target)};
        std::memcpy(bytes.data(), words, sizeof words);
        bytes[0x15] = byte15;
        return bytes;
    };

    EXPECT_EQ(RequestHostActionOnTarget(world().game(), m, t), 1);
    EXPECT_EQ(m->flags, 0x1u);
    EXPECT_EQ(RequestHostRemoval(world().game(), m), 1);
    // The removal sets flag 0x20000, while the action request left the flags at 0x1.
    EXPECT_EQ(m->flags, 0x20001u);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], expected(4, m, t, 100));
    EXPECT_EQ(requests[1], expected(0, m, nullptr, 0));
    for (const auto& call : handed.calls()) {
        EXPECT_EQ(call.at(0), ToWord(world().game()));
        // Each handover passes the game first and 1 as its third argument.
        EXPECT_EQ(call.at(2), 1u);
    }
    const std::vector<uint32_t> first = {ToWord(world().game()), ToWord(m), ToWord(m), 0};
    // Both requests also make one call with (game, monster, monster, 0).
    EXPECT_EQ(told.calls(), (std::vector<std::vector<uint32_t>>{first, first}));

    EXPECT_EQ(RequestHostRemoval(world().game(), nullptr), 0);
    EXPECT_EQ(RequestHostActionOnTarget(world().game(), nullptr, t), 0);
    // A null monster returns 0 with nothing handed over.
    EXPECT_EQ(handed.calls().size(), 2u);
}

// A hireling, its owner near it, a party member and a pet, all in room_ (level 1).
class HirelingBuff : public testing::MonsterAiTest {
protected:
    static constexpr int32_t kSkill = 120;
    static constexpr int32_t kState = 33;

    void SetUp() override {
        MonsterAiTest::SetUp();
        // Stat 12 of the hireling is compared against requiredLevel 18: 17 refuses the cast and 18
        // allows it.
        SkillRecord* skill = GetSkillRecord(kSkill);
        skill->auraState = kState;
        skill->requiredLevel = 18;
        hireling = Monster(338, 5100, 5100);
        world().SetBaseStat(hireling, 12, 20);
        owner = world().AddPlayer("Owner");
        world().Place(owner, room_, 5110, 5100);
        member = world().AddPlayer("Member");
        world().Place(member, room_, 5120, 5100);
        pet = Monster(100, 5100, 5120);
        auto* entry = world().Allocate<RelationEntry>(0x20);
        entry->unitId = member->unitId;
        PlayerDataOf(owner)->relations = entry;
        // Ten pet list heads are allocated. List 7 holds the hireling and then the pet, so the
        // search must pass over the hireling itself.
        auto* lists = world().Allocate<PetListHead>(sizeof(PetListHead) * 10);
        PlayerDataOf(owner)->petLists = lists;
        auto* own = world().Allocate<PetNode>(0x20);   // the hireling is among the pets too
        auto* node = world().Allocate<PetNode>(0x20);
        own->unitId = hireling->unitId;
        own->next = node;
        node->unitId = pet->unitId;
        lists[7].first = own;
        // The party test answers true only for the member, and only while memberInParty holds. Its
        // call count shows whether the member search ran.
        partyTest = &MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffE0570,
                                           [this](Unit* unit, Unit*) { return unit == member && memberInParty; });
    }
    // Skill 120 is cast with 5, which shows up as the trailing 5 of the order text.
    int32_t Cast() { return CastHirelingBuff(world().game(), hireling, owner, kSkill, 5); }
    std::vector<std::string> Cast5() { return {"UseSkill 120 none (0, 0) 5"}; }

    Unit *hireling = nullptr, *owner = nullptr, *member = nullptr, *pet = nullptr;
    bool memberInParty = true;
    testing::StandIn* partyTest = nullptr;
};

TEST_F(HirelingBuff, TheOwnerWithoutTheStateNearByGetsItAtOnce) {
    EXPECT_EQ(Cast(), 1);
    EXPECT_EQ(Orders(hireling), Cast5());
    // A nearby owner without the state is served at once, and the party test is never consulted.
    EXPECT_TRUE(partyTest->calls().empty());
}

TEST_F(HirelingBuff, NoCastBelowTheLevelInTownOrForAnUnknownSkillOrState) {
    world().SetBaseStat(hireling, 12, 17);
    EXPECT_EQ(Cast(), 0);
    world().SetBaseStat(hireling, 12, 18);
    // Level 1 becomes a town, which refuses the cast until the skill's flag byte 5 allows town
    // use.
    world().AddLevel(1, 0, /*town*/ true);
    EXPECT_EQ(Cast(), 0);
    GetSkillRecord(kSkill)->flagsByte5 = 0x1;   // cast in town too
    EXPECT_EQ(Cast(), 1);
    GetSkillRecord(kSkill)->auraState = 500;   // no such state
    EXPECT_EQ(Cast(), 0);
    EXPECT_EQ(CastHirelingBuff(world().game(), hireling, owner, 999, 5), 0);
    // Only the cast allowed in town added an order.
    EXPECT_EQ(Orders(hireling), Cast5());
}

TEST_F(HirelingBuff, WhenTheOwnerIsServedOrFarAPartyMemberOrAPetIsLookedForNowAndThen) {
    struct Case {
        const char* what;
        bool ownerHasIt, ownerFar;
        uint32_t frame;
        bool inParty, memberHasIt;
        uint8_t petKind;
        bool petHasIt;
        int32_t cast;
        size_t partyTests;
    };
    const Case cases[] = {
        {"both served, frame 50: no search", true, false, 350, true, false, 0, false, 0, 0},
        {"both served, frame 4: the member", true, false, 304, true, false, 0, false, 1, 1},
        {"owner far, frame 0: the member", false, true, 300, true, false, 0, false, 1, 1},
        {"member not in the party: the pet", true, false, 300, false, false, 0, false, 1, 1},
        {"member served: the pet", true, false, 300, true, true, 0, false, 1, 1},
        {"pet of kind 11 skipped: none", true, false, 300, true, true, 11, false, 0, 1},
        {"pet served: none", true, false, 300, true, true, 0, true, 0, 1},
    };
    for (const Case& c : cases) {
        world().SetState(hireling, kState, true);
        world().SetState(owner, kState, c.ownerHasIt);
        // The owner at 5130 is 30 from the hireling at 5100, which counts as far, while 5110
        // counts as near.
        world().Place(owner, room_, c.ownerFar ? 5130 : 5110, 5100);   // 30 from the hireling is far
        world().game()->frame = c.frame;
        memberInParty = c.inParty;
        world().SetState(member, kState, c.memberHasIt);
        pet->monsterKind = c.petKind;
        world().SetState(pet, kState, c.petHasIt);
        // Clearing the calls makes the party-test count cover only this case's cast.
        world().ClearCalls();
        const size_t before = Orders(hireling).size();

        EXPECT_EQ(Cast(), c.cast) << c.what;
        EXPECT_EQ(Orders(hireling).size(), before + static_cast<size_t>(c.cast)) << c.what;
        // With the owner served, frame 350 skips the search, while frames 304 and 300 run it. A
        // pet of kind 11 is passed over after the member test has run.
        EXPECT_EQ(partyTest->calls().size(), c.partyTests) << c.what;
    }
    // A member in another level, or farther than 30 from the hireling, is not taken.
    world().SetState(owner, kState, true);
    world().SetState(member, kState, false);
    world().SetState(pet, kState, true);
    memberInParty = true;
    world().game()->frame = 300;
    // At 5131 the member is 31 from the hireling, past the limit of 30.
    world().Place(member, room_, 5131, 5100);
    EXPECT_EQ(Cast(), 0);
    world().Place(member, world().AddRoom(2, 6000, 6000), 6010, 6010);
    EXPECT_EQ(Cast(), 0);
}

}   // namespace
}   // namespace mrvn
