// The spawn links of event monsters: from the spawner into the request, from
// the request into the minion, the strengthened minions of a strengthened
// spawner, and the tainted map's finale.
#include "morvane/rules/EventMonsterLinks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/core/ids/MonsterClasses.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/shared/MapTypes.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;
using Strings = std::vector<std::string>;

constexpr uint32_t kSpawnerAnswer = 0x1EF;
constexpr uint32_t kMinionAnswer = 0x1F2;
// Spawner writes this marker into the request's link before each call. If the link still holds it
// afterwards, the hook left the link alone. If the host saw it, the host ran before the hook wrote
// anything.
constexpr int32_t kUnset = 0x7777;

class EventMonsterLinks : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        game_ = world().game();
        // The request lives in the simulated world's memory (0x60 bytes), and one request is
        // reused by every call in a test.
        request_ = world().Allocate<MonsterSpawnRequest>(0x60);
        // The host's routines see the request as the hook got it.
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off1EF50, [this](Unit*, GameInstance*, MonsterSpawnRequest* request) {
            // Spawner resets the link to kUnset before each call, so recording kUnset here shows
            // that the host routine ran before the hook filled the link in.
            seenLink_ = request->link;
            return kSpawnerAnswer;
        });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off1F2D0, [this](Unit* minion, GameInstance*, MonsterSpawnRequest*) {
            const MonsterData* data = MonsterDataOf(minion);
            // Monster sets state14 to 0x14, so seeing 0x14 here means the host ran before the
            // minion hook overwrote it. A unit with no monster data or no AI record reads as 0.
            seenAi14_ = data != nullptr && data->aiControl != nullptr ? data->aiControl->state14 : 0;
            return kMinionAnswer;
        });
    }
    // The two AI fields get different values (0x14 and 0x1C), so each expected link shows which
    // field it was taken from.
    Unit* Monster(int32_t classId) {
        Unit* monster = world().AddMonster(classId);
        MonsterAiControl* ai = MonsterDataOf(monster)->aiControl;
        ai->state14 = 0x14;
        ai->state1C = 0x1C;
        return monster;
    }
    // Attaches a stat list of state kStateStrengthened, the state that ListByState looks up, with
    // flags 8 (the same flags the hook's own list is expected to carry).
    void Strengthened(Unit* unit) { world().Attach(unit, world().NewStatList(8, kStateStrengthened)); }
    // The link is reset on every call, so a value left by an earlier case cannot make a later case
    // pass.
    uint32_t Spawner(Unit* spawner, int32_t requestClass) {
        request_->classId = requestClass;
        request_->link = kUnset;
        return LinkEventMonsterSpawn(spawner, ToWord(game_), request_);
    }
    uint32_t Minion(Unit* minion, int32_t requestClass, int32_t link) {
        request_->classId = requestClass;
        request_->link = link;
        return SpawnMinionsHook(minion, game_, request_);
    }

    GameInstance* game_ = nullptr;
    MonsterSpawnRequest* request_ = nullptr;
    int32_t seenLink_ = 0;
    int32_t seenAi14_ = 0;
};

TEST_F(EventMonsterLinks, TheSpawnerPutsItsLinkInTheRequestAfterTheHost) {
    Unit* plain = Monster(300);
    Unit* strong = Monster(300);
    Strengthened(strong);
    Unit* object = world().AddObject(5);
    struct Case {
        const char* what;
        Unit* spawner;
        int32_t requestClass;
        int32_t link;
    };
    // Class kMonsterClassLinkedA takes AI +0x1C and kMonsterClassLinkedB takes AI +0x14, even from
    // a strengthened spawner. Any other class passes kStateStrengthened only when the spawner is
    // strengthened. An object (no AI record) or a null spawner leaves the link untouched.
    const Case cases[] = {
        {"class 879: AI +0x1C", plain, kMonsterClassLinkedA, 0x1C},
        {"class 945: AI +0x14", plain, kMonsterClassLinkedB, 0x14},
        {"class 879 from a strengthened spawner", strong, kMonsterClassLinkedA, 0x1C},
        {"another class, strengthened spawner", strong, 400, kStateStrengthened},
        {"another class, plain spawner", plain, 400, kUnset},
        {"no AI record", object, kMonsterClassLinkedA, kUnset},
        {"no spawner", nullptr, kMonsterClassLinkedB, kUnset},
    };
    for (const Case& c : cases) {
        // Clearing the call log makes last() below refer to this case's host call only.
        world().ClearCalls();
        EXPECT_EQ(Spawner(c.spawner, c.requestClass), kSpawnerAnswer) << c.what;
        EXPECT_EQ(request_->link, c.link) << c.what;
        EXPECT_EQ(seenLink_, kUnset) << c.what << ": the host ran first";
        // The host gets the spawner, game and request words as they were, including a null
        // spawner.
        EXPECT_EQ(world().Calls(acc::D2GAME_Off1EF50).last(),
                  (Words{ToWord(c.spawner), ToWord(game_), ToWord(request_)}))
            << c.what;
    }
}

TEST_F(EventMonsterLinks, TheMinionTakesTheLinkIntoItsAiRecord) {
    struct Case {
        const char* what;
        int32_t requestClass;
        int32_t ai14, ai1C;
    };
    // With link 0x4242, kMonsterClassLinkedA writes it into state1C and kMonsterClassLinkedB into
    // state14. Any other class leaves both fields as Monster set them.
    const Case cases[] = {
        {"class 879", kMonsterClassLinkedA, 0x14, 0x4242},
        {"class 945", kMonsterClassLinkedB, 0x4242, 0x1C},
        {"another class", 400, 0x14, 0x1C},
    };
    for (const Case& c : cases) {
        Unit* minion = Monster(300);
        EXPECT_EQ(Minion(minion, c.requestClass, 0x4242), kMinionAnswer) << c.what;
        const MonsterAiControl* ai = MonsterDataOf(minion)->aiControl;
        EXPECT_EQ(ai->state14, c.ai14) << c.what;
        EXPECT_EQ(ai->state1C, c.ai1C) << c.what;
        EXPECT_EQ(seenAi14_, 0x14) << c.what << ": the host ran first";
        // 0x4242 is not kStateStrengthened, so no strengthened list is attached to any of these
        // minions.
        EXPECT_EQ(world().ListByState(minion, kStateStrengthened), nullptr) << c.what;
    }
}

TEST_F(EventMonsterLinks, AStrengthenedSpawnersMinionsAreStrengthened) {
    struct Case {
        int32_t minionClass;
        int32_t bonus, stats;
    };
    // The act bosses get half of what every other class gets.
    const Case cases[] = {{156, 50, 100}, {211, 50, 100},  {242, 50, 100},  {243, 50, 100},
                          {544, 50, 100}, {300, 100, 200}, {155, 100, 200}, {545, 100, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minionClass);
        Unit* minion = Monster(c.minionClass);
        world().ClearCalls();
        // Request class 400 with link kStateStrengthened is the case the spawner test produces for
        // a strengthened spawner of another class.
        Minion(minion, 400, kStateStrengthened);
        StatList* list = world().ListByState(minion, kStateStrengthened);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->flags, 8u);
        EXPECT_EQ(list->ownerType, kUnitMonster);
        EXPECT_EQ(list->ownerId, minion->unitId);
        // Stat 25 carries the bonus, and stats 329 to 332 each carry the stats value. For class
        // 300 these are 100 and 200; for the listed act bosses, 50 and 100.
        EXPECT_EQ(world().ListStat(list, 25), c.bonus);
        for (int32_t stat : {329, 330, 331, 332}) EXPECT_EQ(world().ListStat(list, stat), c.stats) << stat;
        // The new list's callback is set to the bound address of the host routine D2GAME_Off9F7A0.
        // After that the minion is refreshed exactly once, as the unit log shows.
        EXPECT_EQ(world().Calls(acc::D2COMMON_SetStatListCallback).last(),
                  (Words{ToWord(list), BoundAddress(acc::D2GAME_Off9F7A0)}));
        EXPECT_EQ(world().UnitLog(minion), (Strings{"RefreshUnit"}));
    }
    // Already strengthened, another link, or the classes that carry links: no second list.
    Unit* strong = Monster(300);
    Strengthened(strong);
    Unit* unlinked = Monster(300);
    Unit* linked = Monster(300);
    world().ClearCalls();
    Minion(strong, 400, kStateStrengthened);
    Minion(unlinked, 400, 212);
    Minion(linked, kMonsterClassLinkedB, kStateStrengthened);
    // None of the three minions gets a stat list allocated. One is already strengthened, one has
    // link 212, and one is of a linked class, which stores the link instead.
    EXPECT_TRUE(world().Calls(acc::D2COMMON_AllocStatList).calls().empty());
    // The linked class took kStateStrengthened into state14, as in the previous test.
    EXPECT_EQ(MonsterDataOf(linked)->aiControl->state14, kStateStrengthened);
}

TEST_F(EventMonsterLinks, TheTaintedFinaleTakesThreeClassesAway) {
    struct Case {
        const char* what;
        int32_t mapType, eventState, minionClass;
        bool removed;
    };
    // On the tainted map, classes 993 to 995 are removed once the event state reaches 50 (49 is
    // too early, 61 still counts). Classes 992 and 996, and any class on another map type, stay.
    const Case cases[] = {
        {"993 at 50", kMapTypeTainted, 50, 993, true},  {"994 past 50", kMapTypeTainted, 61, 994, true},
        {"995 at 50", kMapTypeTainted, 50, 995, true},  {"995 at 49", kMapTypeTainted, 49, 995, false},
        {"992 at 50", kMapTypeTainted, 50, 992, false}, {"996 at 50", kMapTypeTainted, 50, 996, false},
        {"another map", kMapTypeGheed, 50, 993, false},
    };
    for (const Case& c : cases) {
        game_->mapType = c.mapType;
        game_->mapEventState = c.eventState;
        Unit* minion = Monster(c.minionClass);
        EXPECT_EQ(Minion(minion, 400, 0), kMinionAnswer) << c.what;
        // A removal shows up as one "Request 0 none" order and as the removal-requested unit flag.
        // Both must be absent when nothing is removed.
        EXPECT_EQ(world().Orders(minion), c.removed ? Strings{"Request 0 none"} : Strings{}) << c.what;
        EXPECT_EQ((minion->flags & kUnitFlagRemovalRequested) != 0, c.removed) << c.what;
    }
    // A minion without an AI record is still taken away.
    Unit* bare = Monster(993);
    // Removing the AI record while the request names kMonsterClassLinkedA shows that the removal
    // does not depend on the AI record the link would be written to.
    MonsterDataOf(bare)->aiControl = nullptr;
    game_->mapType = kMapTypeTainted;
    game_->mapEventState = 50;
    Minion(bare, kMonsterClassLinkedA, 1);
    EXPECT_EQ(world().Orders(bare), Strings{"Request 0 none"});
}

}   // namespace
}   // namespace mrvn
