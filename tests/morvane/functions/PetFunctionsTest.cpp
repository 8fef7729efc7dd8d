// Pets of players: the pet-add hook, the pet entries the save extension
// reads, summons made again from their skill, and the pet limits.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/functions/PetFunctions.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using testing::World;
using Words = std::vector<uint32_t>;
using Journal = std::vector<std::string>;

// A skill index within the 400 records the fixture makes.
constexpr int32_t kSkill = 70;

class PetFunctions : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        game_ = world().game();
        skills_ = world().MakeSkillRecords(400);
        world().MakePetTypeRecords(30);
        player_ = world().AddPlayer("Alice");
        world().Place(player_, world().AddRoom(2, 0, 0, 200, 200), 40, 50);
        player_->summonSetupValue = 0x77;
        lists_ = world().Allocate<PetListHead>(30 * 12);
        PlayerDataOf(player_)->petLists = lists_;
        MRVN_STAND_IN(world(), D2GAME_Off4F970,
                      [this](GameInstance*, Unit*, Unit* pet, int32_t, int32_t, int32_t) -> uint32_t {
                          Note("Add " + World::Who(pet));
                          return addResult_;
                      });
    }
    void Note(const std::string& line) { journal_.push_back(line); }
    PetNode* AddNode(int32_t type, Unit* pet) {
        PetNode* node = world().Allocate<PetNode>(0x20);
        node->unitId = pet->unitId;
        node->next = lists_[type].first;
        lists_[type].first = node;
        ++lists_[type].count;
        return node;
    }
    GameInstance* game_ = nullptr;
    SkillRecord* skills_ = nullptr;
    Unit* player_ = nullptr;
    PetListHead* lists_ = nullptr;
    Journal journal_;
    uint32_t addResult_ = 1;
};

// ---- the pet-add hook and the pet entries --------------------------------------------------

TEST_F(PetFunctions, AddingAPetRecordsItsSkillInEveryListHoldingIt) {
    Unit* wolf = world().AddMonster(7);
    // The wolf appears in lists 3 and 28, and another monster in list 3. Only the wolf's nodes may
    // take the skill.
    PetNode* a = AddNode(3, wolf);
    PetNode* other = AddNode(3, world().AddMonster(8));
    PetNode* b = AddNode(28, wolf);
    // The low byte of 0x1234501 is 0x01, so the expected result is 1.
    addResult_ = 0x1234501;
    EXPECT_EQ(MrvnEdge_AddPetAndRecordSkill(game_, player_, wolf, kSkill, 12, 9), 1u)
        << "the low byte of the host's result";
    // The host receives all six arguments unchanged.
    EXPECT_EQ(world().Calls(acc::D2GAME_Off4F970).last(),
              (Words{ToWord(game_), ToWord(player_), ToWord(wolf), kSkill, 12, 9}));
    for (PetNode* node : {a, b}) {
        EXPECT_EQ(node->skillId, kSkill);
        EXPECT_EQ(node->skillLevel, 12);
    }
    EXPECT_EQ(other->skillId, 0);
    EXPECT_EQ(other->skillLevel, 0);
}

TEST_F(PetFunctions, AddingNeedsEveryPartyAndOnlyAPlayerOwnerGetsEntries) {
    Unit* wolf = world().AddMonster(7);
    PetNode* node = AddNode(3, wolf);
    EXPECT_EQ(MrvnEdge_AddPetAndRecordSkill(nullptr, player_, wolf, kSkill, 1, 0), 0u);
    EXPECT_EQ(MrvnEdge_AddPetAndRecordSkill(game_, nullptr, wolf, kSkill, 1, 0), 0u);
    EXPECT_EQ(MrvnEdge_AddPetAndRecordSkill(game_, player_, nullptr, kSkill, 1, 0), 0u);
    EXPECT_EQ(MrvnEdge_AddPetAndRecordSkill(game_, player_, wolf, 0, 1, 0), 0u);
    EXPECT_TRUE(world().Calls(acc::D2GAME_Off4F970).calls().empty());
    Unit* shaman = world().AddMonster(9);
    addResult_ = 0x100;
    // A monster owner still reaches the host, which is called once. Its result 0x100 has a low
    // byte of 0, and no pet entry is written.
    EXPECT_EQ(MrvnEdge_AddPetAndRecordSkill(game_, shaman, wolf, kSkill, 1, 0), 0u);
    EXPECT_EQ(world().Calls(acc::D2GAME_Off4F970).calls().size(), 1u);
    EXPECT_EQ(node->skillId, 0) << "a monster owner has no entries";
}

TEST_F(PetFunctions, EntriesAreWrittenOnlyInListsOfKnownPetTypes) {
    Unit* wolf = world().AddMonster(7);
    PetNode* inside = AddNode(29, wolf);
    // With only 29 pet types, type 29 is out of range, so its list is not written.
    world().MakePetTypeRecords(29);   // type 29 is past the count now
    UpdateSummonListEntry(player_, wolf, kSkill, 300);
    EXPECT_EQ(inside->skillId, 0);
    world().MakePetTypeRecords(30);
    UpdateSummonListEntry(player_, wolf, kSkill, 300);
    EXPECT_EQ(inside->skillId, kSkill);
    // 300 & 0xFF = 44 is what the level byte holds.
    EXPECT_EQ(inside->skillLevel, 300 & 0xFF) << "the level is stored in a byte";
    // No lists, a monster owner or a null pet each leave the entry at the skill already written.
    PlayerDataOf(player_)->petLists = nullptr;
    UpdateSummonListEntry(player_, wolf, kSkill + 1, 1);
    UpdateSummonListEntry(world().AddMonster(9), wolf, kSkill + 1, 1);
    UpdateSummonListEntry(player_, nullptr, kSkill + 1, 1);
    EXPECT_EQ(inside->skillId, kSkill);
}

// ---- summons made again --------------------------------------------------------------------

class SummonsAgain : public PetFunctions {
protected:
    void SetUp() override {
        PetFunctions::SetUp();
        SkillRecord& record = skills_[kSkill];
        record.petType = 4;
        record.summonMode = 8;
        // As an int16_t this value is negative. The request must still carry 0x8123, so the class
        // is zero-extended.
        record.summonClass = static_cast<int16_t>(0x8123);
        record.petMaximumCalc = 1;
        record.calcs[1] = 2;
        record.calcs[3] = 3;
        world().SetSkillCalc(kSkill, 1, 5);
        world().SetSkillCalc(kSkill, 2, 11);
        world().SetSkillCalc(kSkill, 3, 13);
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_CreateSummon, [this](GameInstance*, SummonRecord* request) -> Unit* {
            request_ = *request;
            if (failCreate_) return nullptr;
            summon_ = world().AddMonster(7);
            Note("CreateSummon");
            return summon_;
        });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_SetSummonLevel,
                              [this](Unit* a, int32_t b, GameInstance* g, Unit* s, int32_t level) {
                                  Note("SetSummonLevel " + World::Who(a) + " " + std::to_string(b) + " " +
                                       (g == game_ ? "game" : "?") + " " + World::Who(s) + " " + std::to_string(level));
                                  return 0;
                              });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off4EB50, [this](Unit* s, Unit* p, int32_t skill, int32_t level) {
            Note("4EB50 " + World::Who(s) + " " + World::Who(p) + " " + std::to_string(skill) + " " +
                 std::to_string(level));
            return 0;
        });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off4E180, [this](Unit* p, Unit* s) {
            Note("4E180 " + World::Who(p) + " " + World::Who(s));
            return 0;
        });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffEFE40, [this](int32_t value, GameInstance*, Unit* s, int32_t zero) {
            Note("EFE40 " + std::to_string(value) + " " + World::Who(s) + " " + std::to_string(zero));
            return 0;
        });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off8E2A0, [this](Unit* p, Unit* s) {
            Note("8E2A0 " + World::Who(p) + " " + World::Who(s));
            return 0;
        });
        MRVN_STAND_IN(world(), D2COMMON_LinkUnitToUnit,
                      [this](Unit* s, Unit* p) { Note("Link " + World::Who(s) + " " + World::Who(p)); });
    }
    // Sets the skill's do-function, clears the journal and remakes the summon at level 6. It then
    // checks the result and returns the calls in the order they were made.
    Journal Run(int16_t doFunction, int32_t expected = 1) {
        skills_[kSkill].doFunction = doFunction;
        journal_.clear();
        EXPECT_EQ(RecreateSummonFromSkill(game_, player_, kSkill, 6), expected) << doFunction;
        return journal_;
    }
    std::string S() const { return World::Who(summon_); }
    std::string P() const { return World::Who(player_); }
    SummonRecord request_{};
    Unit* summon_ = nullptr;
    bool failCreate_ = false;
};

TEST_F(SummonsAgain, TheRequestAsksForTheSkillsSummonAtThePlayer) {
    Run(16);
    EXPECT_EQ(request_.flags, 1);
    EXPECT_EQ(request_.owner, player_);
    EXPECT_EQ(request_.x, 40);
    EXPECT_EQ(request_.y, 50);
    EXPECT_EQ(request_.petType, 4);
    EXPECT_EQ(request_.mode, 8);
    EXPECT_EQ(request_.monsterClass, 0x8123) << "a 16-bit class";
    EXPECT_EQ(request_.petMaximum, 5);
}

// Each do-function has its own sequence. 16 links the summon to the player and sets state 93. 31
// calls 4EB50 before the add and 4E180 after it. 56 calls 4E180 and then 8E2A0 after the add. 115
// only creates and adds, then sets state 150 and stat 12. 119 calls EFE40 first, but only for pet
// type 4. 49 and 7 only create and add.
TEST_F(SummonsAgain, EachSetUpCallsTheHostInItsOrder) {
    const std::string level = " game ";
    Journal got;
    got = Run(16);
    EXPECT_EQ(got, (Journal{"CreateSummon", "SetSummonLevel " + P() + " 0" + level + S() + " 6", "Add " + S(),
                            "Link " + S() + " " + P(), "EFE40 119 " + S() + " 0"}));
    EXPECT_TRUE(world().HasState(summon_, 93));
    // With do-function 16, the add gets 11, the value of calc 2, which calcs[1] names.
    EXPECT_EQ(world().Calls(acc::D2GAME_Off4F970).last()[5], 11u) << "value: calc +0x13C";

    got = Run(31);
    EXPECT_EQ(got, (Journal{"CreateSummon", "SetSummonLevel " + P() + " 0" + level + S() + " 6",
                            "4EB50 " + S() + " " + P() + " 70 6", "Add " + S(), "4E180 " + P() + " " + S(),
                            "EFE40 119 " + S() + " 0"}));
    EXPECT_EQ(world().Calls(acc::D2GAME_Off4F970).last()[5], 0u);

    got = Run(56);
    EXPECT_EQ(got, (Journal{"CreateSummon", "SetSummonLevel " + P() + " 0" + level + S() + " 6", "Add " + S(),
                            "4E180 " + P() + " " + S(), "8E2A0 " + P() + " " + S(), "EFE40 119 " + S() + " 0"}));
    EXPECT_EQ(world().Calls(acc::D2GAME_Off4F970).last()[5], 0u);

    got = Run(115);
    EXPECT_EQ(got, (Journal{"CreateSummon", "Add " + S()}));
    EXPECT_TRUE(world().HasState(summon_, 150));
    // For 115, stat 12 also takes calc 2's value of 11.
    EXPECT_EQ(world().StatOf(summon_, 12), 11);

    got = Run(119);
    EXPECT_EQ(got, (Journal{"CreateSummon", "EFE40 119 " + S() + " 0",
                            "SetSummonLevel " + P() + " 0" + level + S() + " 6", "Add " + S()}));
    // With pet type 13, do-function 119 drops its EFE40 call.
    skills_[kSkill].petType = 13;
    got = Run(119);
    EXPECT_EQ(got, (Journal{"CreateSummon", "SetSummonLevel " + P() + " 0" + level + S() + " 6", "Add " + S()}));

    got = Run(49);
    EXPECT_EQ(got, (Journal{"CreateSummon", "Add " + S()}));
    // With do-function 49, the add gets 13, the value of calc 3, which calcs[3] names.
    EXPECT_EQ(world().Calls(acc::D2GAME_Off4F970).last()[5], 13u) << "value: calc +0x144";
    got = Run(7);
    // Do-function 7 has no step of its own, so only creation and the add remain.
    EXPECT_EQ(got, (Journal{"CreateSummon", "Add " + S()}));
}

TEST_F(SummonsAgain, TheSentSummonGetsItsEntryWithoutASecondAdd) {
    PetNode* node = nullptr;
    MRVN_STAND_IN(world(), D2GAME_Off4F970,
                  [&](GameInstance*, Unit*, Unit* pet, int32_t, int32_t, int32_t) -> uint32_t {
                      node = AddNode(4, pet);
                      return 1;
                  });
    Run(56);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(world().Calls(acc::D2GAME_Off4F970).calls().size(), 1u);
    EXPECT_EQ(node->skillId, kSkill);
    EXPECT_EQ(node->skillLevel, 6);
}

TEST_F(SummonsAgain, NothingWithoutRecordPetTypeOrSummon) {
    // A pet type equal to the count of 30 is out of range. Nothing is created, and the journal
    // stays empty.
    skills_[kSkill].petType = 30;   // the count is 30
    EXPECT_EQ(Run(16, 0), Journal{});
    skills_[kSkill].petType = 4;
    failCreate_ = true;
    EXPECT_EQ(Run(16, 0), Journal{});
    // Skill 400 is past the 400 records, and a null player is refused.
    EXPECT_EQ(RecreateSummonFromSkill(game_, player_, 400, 6), 0);
    EXPECT_EQ(RecreateSummonFromSkill(game_, nullptr, kSkill, 6), 0);
}

// Skill 80, which the player holds at 9 + 2, comes back at level 11 rather than its saved 3. Skill
// 70, which the player was not given, comes back at its saved levels of 5 and 2. Entries with
// slots 0, 19 and 255 are skipped, and the entry at index 127 is still read, giving 3 in all.
TEST_F(SummonsAgain, SavedSummonsComeBackAtTheLevelThePlayerHasNow) {
    skills_[80] = skills_[kSkill];   // slot 2's skill, which the player has at 9 + 2
    world().SetSkillCalc(80, 1, 5);
    world().GiveSkill(player_, 80, 9, 2);
    auto save = [&](int entry, uint8_t slot, uint8_t level) {
        PlayerDataOf(player_)->savedSummons[entry].slot = slot;
        PlayerDataOf(player_)->savedSummons[entry].level = level;
    };
    save(0, 1, 5);
    save(1, 2, 3);
    save(2, 0, 4);    // an empty entry
    save(3, 19, 4);   // past the summon slots: its skill would read as 0, a skill too
    save(4, 255, 4);
    save(127, 1, 2);   // the last entry counts
    auto made = [&] {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const Words& call : world().Calls(acc::D2GAME_Off4F970).calls()) out.push_back({call[3], call[4]});
        return out;
    };
    EXPECT_EQ(RestoreSavedSummons(game_, player_), 3);
    EXPECT_EQ(made(), (std::vector<std::pair<uint32_t, uint32_t>>{{kSkill, 5}, {80, 11}, {kSkill, 2}}));

    // A slot whose skill the table does not hold is skipped.
    world().tables()->skillCount = 75;
    // With only 75 skills in the table, skill 80 is skipped, leaving the two entries for skill 70.
    world().ClearCalls();
    EXPECT_EQ(RestoreSavedSummons(game_, player_), 2);
    EXPECT_EQ(made(), (std::vector<std::pair<uint32_t, uint32_t>>{{kSkill, 5}, {kSkill, 2}}));
    EXPECT_EQ(RestoreSavedSummons(nullptr, player_), 0);
    // A null game or a monster owner returns 0.
    EXPECT_EQ(RestoreSavedSummons(game_, world().AddMonster(7)), 0);
}

// ---- pet limits ------------------------------------------------------------------------------

class PetLimits : public PetFunctions {
protected:
    void SetUp() override {
        PetFunctions::SetUp();
        for (int32_t skill : {75, 85, 94, 227, 237}) {
            skills_[skill].petMaximumCalc = skill;
            world().GiveSkill(player_, skill, 1);
            world().SetSkillCalc(skill, skill, [this, skill](Unit*, int32_t) { return limits_[skill]; });
        }
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off967B0, [this](Unit*, int32_t type) {
            return lists_[type].first ? lists_[type].first->unitId : -1;
        });
        MRVN_STAND_IN(world(), D2GAME_Off97B50, [this](GameInstance*, Unit*, int32_t id, int32_t) {
            Note("Dismiss " + std::to_string(id));
            if (!dismissalWorks_) return;
            for (int32_t type = 0; type < 30; ++type)
                if (lists_[type].first && lists_[type].first->unitId == id) {
                    lists_[type].first = lists_[type].first->next;
                    --lists_[type].count;
                }
        });
    }
    void Fill(int32_t type, int n) {
        for (int i = 0; i < n; ++i) AddNode(type, world().AddMonster(7));
    }
    // By default, skills 75, 85 and 94 give -1 and skills 227 and 237 give 0.
    std::map<int32_t, int32_t> limits_{{75, -1}, {85, -1}, {94, -1}, {227, 0}, {237, 0}};
    bool dismissalWorks_ = true;
};

// With an own limit of 0 or below, type 28 accepts at once. No dismissals are made and the five
// pets stay.
TEST_F(PetLimits, Type28AcceptsAtOnceWithoutAListLimit) {
    Fill(28, 5);
    for (int32_t limit : {0, -3}) {
        lists_[28].limit = limit;
        EXPECT_EQ(EnforcePetLimit(game_, player_, 1, 0), 1);
    }
    EXPECT_TRUE(journal_.empty());
    EXPECT_EQ(lists_[28].count, 5);
}

TEST_F(PetLimits, Type28DismissesTheOldestUntilThereIsRoom) {
    struct Case {
        const char* what;
        int pets, type3;
        int32_t own, e75, e85, e94, adding;
        int expectedResult, dismissals;
    };
    // Take "own limit 3, adding to 3": 3 pets + 1 added exceeds 3, so one pet is dismissed. When
    // the skills give 2, 4 and 3, the largest, 4, is the limit. In "type-3 pets count", 4 + 2 + 1
    // = 7 against 4 takes three dismissals.
    const Case cases[] = {
        {"room left", 2, 0, 5, -1, -1, -1, 1, 1, 0},
        {"own limit 3, adding to 3", 3, 0, 3, -1, -1, -1, 1, 1, 1},
        {"not adding leaves one more", 3, 0, 3, -1, -1, -1, 0, 1, 0},
        {"the largest skill limit wins", 4, 0, 9, 2, 4, 3, 1, 1, 1},
        {"type-3 pets count against it", 4, 2, 9, 4, -1, -1, 1, 1, 3},
        {"emptied: room differs from type 3", 2, 2, 9, 1, 0, 0, 1, 1, 2},
        {"emptied: room equals type 3", 2, 1, 9, 1, 0, 0, 1, 0, 2},
    };
    for (const Case& c : cases) {
        journal_.clear();
        for (int32_t type : {3, 28}) lists_[type] = {};
        Fill(28, c.pets);
        Fill(3, c.type3);
        lists_[28].limit = c.own;
        limits_[75] = c.e75, limits_[85] = c.e85, limits_[94] = c.e94;
        EXPECT_EQ(EnforcePetLimit(game_, player_, c.adding, 0), c.expectedResult) << c.what;
        EXPECT_EQ(static_cast<int>(journal_.size()), c.dismissals) << c.what;
    }
    // lists_[3] still holds the one pet from the last case, which the message below compares
    // against.
    lists_[28] = {};
    lists_[28].limit = 2;
    limits_[75] = 4;
    EXPECT_EQ(EnforcePetLimit(game_, player_, 1, 0), 1) << "an empty list: 4 + 0 differs from the one type-3 pet";
    // A monster owner is refused.
    EXPECT_EQ(EnforcePetLimit(game_, world().AddMonster(3), 1, 0), 0);
}

TEST_F(PetLimits, ADismissalThatRemovesNothingCannotHoldTheServer) {
    Fill(28, 4);
    lists_[28].limit = 1;
    limits_[75] = 1;
    dismissalWorks_ = false;
    // The dismissals remove nothing, so the loop stops after as many tries as the list held, four
    // here, and the pet is refused.
    EXPECT_EQ(EnforcePetLimit(game_, player_, 1, 0), 0);
    EXPECT_EQ(journal_.size(), 4u) << "as many dismissals as the list held";
    journal_.clear();
    Fill(11, 3);
    lists_[11].limit = 5;
    limits_[227] = 1;
    // Type 11 does the same: three tries for three pets, then a refusal.
    EXPECT_EQ(EnforcePetTypeLimits(game_, player_, 0, 0, 11), 0);
    EXPECT_EQ(journal_.size(), 3u);
}

TEST_F(PetLimits, Types11And12AgainstTheirSkills) {
    Fill(11, 3);
    Fill(12, 2);
    lists_[11].limit = lists_[12].limit = 5;
    limits_[227] = 2;
    limits_[237] = 3;
    // Skill 227 gives 2, so the three type-11 pets are dismissed until one is left, and the pet is
    // accepted.
    EXPECT_EQ(EnforcePetTypeLimits(game_, player_, 0, 0, 11), 1);
    EXPECT_EQ(lists_[11].count, 1) << "dismissed down to below 2";
    // Skill 237 gives 3, so two type-12 pets are within the limit and none is dismissed.
    EXPECT_EQ(EnforcePetTypeLimits(game_, player_, 0, 0, 12), 1);
    EXPECT_EQ(lists_[12].count, 2);
    lists_[12].limit = 0;
    limits_[237] = 0;
    EXPECT_EQ(EnforcePetTypeLimits(game_, player_, 0, 0, 12), 1) << "no own limit: accepted";
    lists_[12].limit = 1;
    EXPECT_EQ(EnforcePetTypeLimits(game_, player_, 0, 0, 12), 0) << "a limit of 0 empties the list and refuses";
    EXPECT_EQ(lists_[12].count, 0);
    // Types without their own skill limit are refused here.
    for (int32_t type : {3, 10, 13, 28}) {
        Fill(type, 1);
        lists_[type].limit = 5;
        EXPECT_EQ(EnforcePetTypeLimits(game_, player_, 0, 0, type), 0) << type;
    }
}

}   // namespace
}   // namespace mrvn
