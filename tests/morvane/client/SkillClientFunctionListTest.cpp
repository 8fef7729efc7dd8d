// The client's run of a skill's list of client skill functions: which ids are
// called, in which order, with which step in the caller's stat list.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/client/SkillClientFunctionList.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;

// Checks how RunSkillClientFunctionList walks a skill record's list of client function ids. Each
// id from 1 to 190 whose slot in the host's client skill function table holds a function is called
// with the unit and the values 11 and 22. Calls happen in list order, up to the count, and never
// past the record's last entry. Entry<N> logs every call in gCalls, along with the value that stat
// gStat holds in the caller's list at that moment, so ListCall.step shows the list position the
// runner wrote. The globals are set in SetUp and cleared in TearDown because Entry is a plain
// function and can reach no fixture.
struct ListCall {
    int32_t entry, step;
    uint32_t unit;
    int32_t a, b;
    bool operator==(const ListCall&) const = default;
};
std::vector<ListCall> gCalls;
StatList* gList = nullptr;
int32_t gStat = 0;
testing::World* gWorld = nullptr;

template <int32_t N>
int32_t MRVN_FASTCALL Entry(Unit* unit, int32_t a, int32_t b) {
    // The step is read at call time, so it shows what the runner wrote into the list just before
    // this call; -1 marks a call made with no list set.
    gCalls.push_back({N, gList != nullptr ? gWorld->ListStat(gList, gStat) : -1, HostWord(unit), a, b});
    return 0;
}

class SkillClientFunctionListTest : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        skills_ = world().MakeSkillRecords(100);
        gCalls.clear();
        gWorld = &world();
        unit_ = world().AddPlayer("Alice");
        world().SetActiveSkill(unit_, world().GiveSkill(unit_, 20, 1));
        skills_[20].flags = 0x100;
        // The runner reports the step through the record's first aura stat, so gStat names the
        // same stat id for Entry to read.
        skills_[20].auraStats[0] = 300;
        gStat = 300;
        list_ = world().NewStatList();
        gList = list_;
    }
    void TearDown() override {
        // Cleared so that an Entry call after this test records -1 rather than reaching this
        // test's list once the world is torn down.
        gList = nullptr;
        gWorld = nullptr;
        WorldTest::TearDown();
    }
    template <class Fn>
    static void SetEntry(uint32_t entry, Fn* function) {
        // Each table slot is one 4-byte host word, so entry n lies 4*n bytes in; the page is made
        // writable before the word is copied in.
        const uintptr_t at = BoundAddress(acc::D2CLIENT_ClientSkillFunctionTable) + 4 * entry;
        sim::SetPageProtection(reinterpret_cast<void*>(at), 4, plat::kPageReadWrite);
        const uint32_t word = HostWord(reinterpret_cast<const void*>(function));
        std::memcpy(reinterpret_cast<void*>(at), &word, 4);
    }
    // The values 11 and 22 reach each function as a and b; every test compares the return with the
    // count or with 0.
    int32_t Run(int32_t count) { return RunSkillClientFunctionList(11, 22, unit_, count, &skills_[20], list_); }
    SkillRecord* skills_ = nullptr;
    Unit* unit_ = nullptr;
    StatList* list_ = nullptr;
};

TEST_F(SkillClientFunctionListTest, CallsListedIdsOneTo190WithAnEntry) {
    SetEntry(1, &Entry<1>);
    SetEntry(190, &Entry<190>);
    SetEntry(191, &Entry<191>);   // beyond the ids a list may call
    SetEntry(0, &Entry<0>);
    // A null slot: id 7 is in range but has nothing to call.
    SetEntry(7, static_cast<ClientSkillFunction*>(nullptr));
    const int16_t ids[] = {0, 1, 190, 191, 7, -1, 1};
    for (size_t i = 0; i < std::size(ids); ++i) skills_[20].clientFunctionList[i] = ids[i];

    // Trace: id 0 is below 1, id 1 at index 1 runs as step 2, id 190 at index 2 as step 3, 191 is
    // above the range, 7 has an empty slot, -1 is negative, and the last 1 at index 6 runs as step
    // 7.
    EXPECT_EQ(Run(7), 7);
    const uint32_t u = ToWord(unit_);
    EXPECT_EQ(gCalls, (std::vector<ListCall>{{1, 2, u, 11, 22}, {190, 3, u, 11, 22}, {1, 7, u, 11, 22}}))
        << "ids 0, 191, -1 and the empty entry 7 are passed over, the step is the list position";

    gCalls.clear();
    // A count of 2 covers indexes 0 and 1, so only the first id 1 runs.
    EXPECT_EQ(Run(2), 2);
    EXPECT_EQ(gCalls, (std::vector<ListCall>{{1, 2, u, 11, 22}})) << "only as far as the count";
    gCalls.clear();
    EXPECT_EQ(Run(0), 0);
    // Zero and negative counts run nothing and come back unchanged.
    EXPECT_EQ(Run(-3), -3);
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(SkillClientFunctionListTest, ReadsNoFurtherThanTheRecord) {
    SetEntry(5, &Entry<5>);
    // The last entry inside the record, and the word behind it (the next record's id).
    skills_[20].clientFunctionList[kSkillClientFunctionListEntries - 1] = 5;
    skills_[21].id = 5;
    // Even a huge count stops after the last entry, so the id 5 placed in the next record's id
    // word is never called.
    EXPECT_EQ(Run(100000), 100000);
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].step, kSkillClientFunctionListEntries);
}

TEST_F(SkillClientFunctionListTest, TheActiveSkillDecidesWhetherTheListRuns) {
    SetEntry(1, &Entry<1>);
    skills_[20].clientFunctionList[0] = 1;
    skills_[20].flags = 0x80;   // another bit
    EXPECT_EQ(Run(1), 1);
    skills_[20].flags = 0x100;
    // A zeroed unit skill that is not tied to skill 20's record: the count is still returned, but
    // nothing runs.
    UnitSkill orphan{};
    world().SetActiveSkill(unit_, &orphan);
    EXPECT_EQ(Run(1), 1);
    world().SetActiveSkill(unit_, nullptr);
    // With no active skill the runner returns 0 instead of the count.
    EXPECT_EQ(Run(1), 0);
    EXPECT_TRUE(gCalls.empty());
}

}   // namespace
}   // namespace mrvn
