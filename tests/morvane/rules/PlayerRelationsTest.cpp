// The relation look-up between players and the shared quest check.
#include "morvane/rules/PlayerRelations.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "morvane/binding/HostCatalogue.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;

class PlayerRelations : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        alice_ = world().AddPlayer("Alice");
        bob_ = world().AddPlayer("Bob");
        carol_ = world().AddPlayer("Carol");
    }
    // Entries in list order.
    void Relations(Unit* player, std::vector<std::pair<int32_t, int32_t>> entries) {
        // Walking the entries backwards makes each new entry point at the one built before it. The
        // head left in next is then the first entry given, and the list keeps the given order.
        RelationEntry* next = nullptr;
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            auto* entry = world().Allocate<RelationEntry>(0x14);
            entry->unitId = it->first;
            entry->flags = it->second;
            entry->next = next;
            next = entry;
        }
        PlayerDataOf(player)->relations = next;
    }
    Unit *alice_ = nullptr, *bob_ = nullptr, *carol_ = nullptr;
};

TEST_F(PlayerRelations, TheFirstEntryNamingTheOtherGivesItsFlagsMasked) {
    // Bob twice (the first one counts), a missing unit's -1, Alice herself.
    Relations(alice_,
              {{carol_->unitId, 0x0F}, {bob_->unitId, 0x35}, {-1, 0x0C}, {bob_->unitId, 0xFF}, {alice_->unitId, 0x0F}});
    Unit* dave = world().AddPlayer("Dave");
    Unit* shaman = world().AddMonster(9);
    struct Case {
        const char* what;
        Unit *unit, *other;
        uint32_t mask, answer;
    };
    // The look-up stops at the first entry with the other's id: 0x35, then 0x35 & 0x0F = 0x05, and
    // 0x0F & 0x03 = 0x03 for the list's first entry. A null other matches the -1 entry (0x0C).
    // Asking about oneself gives 0 even though an entry names that player. A unit without an
    // entry, a player without a list, a monster and no unit all give 0.
    const Case cases[] = {
        {"the first entry for Bob", alice_, bob_, 0xFFFF, 0x35},
        {"masked", alice_, bob_, 0x0F, 0x05},
        {"Carol, first in the list", alice_, carol_, 0x03, 0x03},
        {"a missing other is id -1", alice_, nullptr, 0xFF, 0x0C},
        {"asked about herself", alice_, alice_, 0xFF, 0},
        {"a unit without an entry", alice_, dave, 0xFF, 0},
        {"a player without a list", bob_, alice_, 0xFF, 0},
        {"a monster asks", shaman, alice_, 0xFF, 0},
        {"no unit", nullptr, alice_, 0xFF, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(FindPlayerListEntryHook(c.unit, c.other, c.mask), c.answer) << c.what;
}

TEST_F(PlayerRelations, TheLookUpAllocatesNothing) {
    std::vector<std::pair<int32_t, int32_t>> entries;
    // 64 entries with ids 100 to 163 come before the other player's entry, so the look-up walks 65
    // entries.
    for (int32_t id = 100; id < 164; ++id) entries.push_back({id, id});
    entries.push_back({bob_->unitId, 0x21});
    Relations(alice_, entries);
    // One call runs before the scope opens, so only the look-ups inside it are counted.
    FindPlayerListEntryHook(alice_, bob_, 0xFF);
    testing::AllocationScope scope;
    EXPECT_EQ(FindPlayerListEntryHook(alice_, bob_, 0xFF), 0x21u);
    EXPECT_EQ(FindPlayerListEntryHook(alice_, carol_, 0xFF), 0u);
    EXPECT_EQ(scope.count(), 0u);
}

// ---- the quest check -------------------------------------------------------------------------

constexpr int32_t kQuest = 9;

class QuestFlagCheck : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // own_ is the quest record the check gets directly, and second_ is the one the owner
        // holds. The source names flag 21.
        own_ = world().Allocate(0x40);
        second_ = world().Allocate(0x40);
        source_ = world().Allocate<QuestFlagSource>(0xA0);
        source_->flagNumber = 21;
        owner_ = world().Allocate<QuestRecordOwner>(0x1100);
        owner_->questRecord = second_;
        MRVN_STAND_IN(world(), D2COMMON_GetQuestFlag, [this](void* record, int32_t quest, int32_t flag) {
            asked_.push_back({record, quest, flag});
            return set_.count({record, flag}) != 0 ? 1 : 0;
        });
    }
    uint32_t Check(QuestFlagSource* source, QuestRecordOwner* owner) {
        // The asks are cleared so each check's asks are compared on their own.
        asked_.clear();
        return CheckQuestFlagHook(own_, kQuest, source, owner);
    }
    void *own_ = nullptr, *second_ = nullptr;
    QuestFlagSource* source_ = nullptr;
    QuestRecordOwner* owner_ = nullptr;
    std::set<std::pair<void*, int32_t>> set_;
    std::vector<std::tuple<void*, int32_t, int32_t>> asked_;
};

TEST_F(QuestFlagCheck, WithoutASecondOwnerOnlyTheQuestRecordsFlag15) {
    // With either the source or the owner missing, only flag 15 of the own record is asked. Flags
    // set on the second record give 0, and flag 15 of the own record gives 1.
    for (auto [source, owner] : {std::pair{source_, static_cast<QuestRecordOwner*>(nullptr)},
                                 std::pair{static_cast<QuestFlagSource*>(nullptr), owner_}}) {
        set_ = {{second_, 15}, {second_, 1}};
        EXPECT_EQ(Check(source, owner), 0u);
        set_ = {{own_, 15}};
        EXPECT_EQ(Check(source, owner), 1u);
        EXPECT_EQ(asked_, (std::vector<std::tuple<void*, int32_t, int32_t>>{{own_, kQuest, 15}}));
    }
}

TEST_F(QuestFlagCheck, WithASecondOwnerAnyOfFourFlagsAlone) {
    struct Case {
        const char* what;
        std::set<std::pair<void*, int32_t>> set;
        uint32_t answer;
    };
    // Any one of own flag 15, second flag 15, second flag 1 or second flag 21 gives 1. Own flags 1
    // and 21, and the second record's flag 20, do not.
    const Case cases[] = {
        {"none", {}, 0},
        {"flag 15 of the quest record", {{own_, 15}}, 1},
        {"flag 15 of the second record", {{second_, 15}}, 1},
        {"flag 1 of the second record", {{second_, 1}}, 1},
        {"the source's flag of the second record", {{second_, 21}}, 1},
        {"flag 1 of the quest record does not count", {{own_, 1}, {own_, 21}}, 0},
        {"another flag of the second record", {{second_, 20}}, 0},
    };
    for (const Case& c : cases) {
        set_ = c.set;
        EXPECT_EQ(Check(source_, owner_), c.answer) << c.what;
    }
    set_.clear();
    Check(source_, owner_);
    // With nothing set, every ask is made, in this order.
    EXPECT_EQ(asked_, (std::vector<std::tuple<void*, int32_t, int32_t>>{
                          {own_, kQuest, 15}, {second_, kQuest, 15}, {second_, kQuest, 1}, {second_, kQuest, 21}}));
    // A second owner without a quest record: only the own flag is asked.
    owner_->questRecord = nullptr;
    EXPECT_EQ(Check(source_, owner_), 0u);
    EXPECT_EQ(asked_, (std::vector<std::tuple<void*, int32_t, int32_t>>{{own_, kQuest, 15}}));
}

}   // namespace
}   // namespace mrvn
