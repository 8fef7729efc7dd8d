// The monster AI table as the host uses it: after the installer, host code
// calls a row's entry with the game in ecx, the monster in edx and the
// context pushed; a monster the row does not handle reaches the row's host
// function with the same three values, and the stack comes back balanced.
#include <cstring>

#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/shared/HeaderTables.h"
#include "morvane/top/FunctionTableInstallers.h"
#include "tests/morvane/rules/MonsterAiTestSupport.h"

namespace mrvn {
namespace {

using testing::ToWord;

struct HostRow {
    uint32_t row;
    HostAccessor* host;
};
#define MRVN_AI_HOST_ROW(row) HostRow{row, &acc::D2GAME_MonsterAiEntry##row},
const HostRow kHostRows[] = {MRVN_AI_HOST_ROWS(MRVN_AI_HOST_ROW)};
#undef MRVN_AI_HOST_ROW

class MonsterAiTable : public testing::MonsterAiTest {
protected:
    void SetUp() override {
        MonsterAiTest::SetUp();
        ASSERT_EQ(InstallMonsterAiFunctions(), 1);
    }
    // Host code's call through the row's entry.
    sim::CallOutcome CallEntry(uint32_t row, Unit* monster, MonsterAiContext* context, uint32_t field = 8) {
        uint32_t entry = 0;
        std::memcpy(&entry, reinterpret_cast<const void*>(BoundAddress(acc::D2GAME_MonsterAiTable) + row * 16 + field),
                    4);
        EXPECT_NE(entry, 0u) << row;
        return sim::CallWithRegisters(reinterpret_cast<const void*>(entry), In(monster), {ToWord(context)}, 4);
    }
    sim::Regs In(Unit* monster) {
        return {.eax = 0xEAEAEAEA,
                .ecx = ToWord(world().game()),
                .edx = ToWord(monster),
                .ebx = 0xB0B0B0B0,
                .esi = 0x51515151,
                .edi = 0xD1D1D1D1,
                .ebp = 0xBEBEBEBE};
    }
    static void ExpectKept(const sim::CallOutcome& out, const sim::Regs& in, uint32_t row) {
        EXPECT_EQ(out.bytesRemoved, 4) << row;
        EXPECT_EQ(out.regs.ebx, in.ebx) << row;
        EXPECT_EQ(out.regs.esi, in.esi) << row;
        EXPECT_EQ(out.regs.edi, in.edi) << row;
        EXPECT_EQ(out.regs.ebp, in.ebp) << row;
    }
};

TEST_F(MonsterAiTable, AMonsterNoRowHandlesReachesEachRowsHostFunctionUnchanged) {
    // Class 1 with a zeroed class record and no owner: no installed row acts for it.
    Unit* m = Monster(1);
    Unit* t = Target();
    MonsterAiContext* context = Context(m, t, 3, 1);
    const uint32_t installed[] = {6,  7,  22, 25, 32, 35, 45,  47,  49,  50,  51,  53, 61,
                                  71, 72, 87, 89, 93, 99, 114, 115, 120, 133, 135, 141};
    for (uint32_t row : installed) {
        hostRuns_.clear();
        const sim::CallOutcome out = CallEntry(row, m, context);
        ExpectKept(out, In(m), row);
        EXPECT_EQ(hostRuns_, (std::vector<std::string>{"row " + std::to_string(row) + " after 0"})) << row;
        for (const HostRow& host : kHostRows) {
            const auto& calls = world().Calls(*host.host).calls();
            if (host.row == row) {
                EXPECT_EQ(calls,
                          (std::vector<std::vector<uint32_t>>{{ToWord(world().game()), ToWord(m), ToWord(context)}}))
                    << row;
            } else {
                EXPECT_TRUE(calls.empty()) << row << " reached the host function of row " << host.row;
            }
        }
        world().ClearCalls();
    }
    EXPECT_TRUE(world().Orders(m).empty());
}

TEST_F(MonsterAiTable, AnActingRowReturnsToHostCodeBalancedWithoutTheHostFunction) {
    Unit* m = Monster(147);
    world().Place(m, world().AddRoom(150, 9000, 9000), 9010, 9010);   // a map level
    const sim::CallOutcome out = CallEntry(32, m, Context(m));
    ExpectKept(out, In(m), 32);
    EXPECT_EQ(world().Orders(m), (std::vector<std::string>{"SetAiDelay 25"}));
    EXPECT_TRUE(hostRuns_.empty());
}

// The scripted guardians answer host code's call themselves: a stage
// guardian's stored state and the anchored guardian's leash.
TEST_F(MonsterAiTable, TheGuardianEntriesActForTheirClassesAndReturnBalanced) {
    Unit* guardian = Monster(934);
    SetSkills(guardian);
    SetLife(guardian, 100);
    Unit* t = Target();
    MonsterAiControl* control = MonsterDataOf(guardian)->aiControl;
    control->state14 = 13;
    ExpectKept(CallEntry(53, guardian, Context(guardian, t)), In(guardian), 53);
    EXPECT_EQ(world().Orders(guardian), (std::vector<std::string>{Skill(3, t)}));
    EXPECT_EQ(std::make_pair(control->state14, control->state1C), std::make_pair(1, 13));

    Unit* anchored = Monster(1060);
    SetSkills(anchored);
    world().Place(anchored, world().AddRoom(182, 23000, 9600, 300, 300), 23116, 9756);
    MonsterAiControl* leash = MonsterDataOf(anchored)->aiControl;
    leash->state18 = 4;
    ExpectKept(CallEntry(72, anchored, Context(anchored)), In(anchored), 72);
    EXPECT_EQ(world().Orders(anchored), (std::vector<std::string>{"UseSkill 101 none (23116, 9736) 11"}));
    EXPECT_EQ(leash->state18, 0);
    EXPECT_TRUE(hostRuns_.empty());
}

// The scripted encounters answer host code's call themselves: the
// retreating guardian's first phase, the wave monster's wave counter and a
// lever monster's stored state.
TEST_F(MonsterAiTable, TheEncounterEntriesActForTheirClassesAndReturnBalanced) {
    Unit* t = Target();
    Unit* retreating = Monster(880);
    MonsterDataOf(retreating)->classRecord->aiParameters[(0x66 - 0x56) / 2] = 1;
    MonsterDataOf(retreating)->classRecord->aiParameters[(0x72 - 0x56) / 2] = 5;   // the retreat's countdown
    ExpectKept(CallEntry(87, retreating, Context(retreating, t)), In(retreating), 87);
    EXPECT_EQ(world().Orders(retreating), (std::vector<std::string>{"Idle 50"}));
    EXPECT_EQ(world().StatOf(retreating, kStatAiPhase), 1);
    EXPECT_EQ(world().game()->guardian, retreating);
    gRememberedPlayerCount.erase(retreating->initialSeed);

    Unit* wave = Monster(922);
    world().game()->mapEventState = 9;   // past the last step: it leaves
    ExpectKept(CallEntry(99, wave, Context(wave, t)), In(wave), 99);
    EXPECT_EQ(world().Orders(wave), (std::vector<std::string>{"Request 0 none"}));

    Unit* lever = Monster(990);
    SetSkills(lever);
    world().game()->mapType = 44;
    MonsterDataOf(lever)->aiControl->state14 = 13;
    ExpectKept(CallEntry(133, lever, Context(lever, t)), In(lever), 133);
    EXPECT_EQ(world().Orders(lever), (std::vector<std::string>{Skill(3, t)}));
    EXPECT_EQ(MonsterDataOf(lever)->aiControl->state14, 1);
    EXPECT_TRUE(hostRuns_.empty());
}

// Rows 102 and 106 have no host function: host code's call comes back
// balanced with what the row did and nothing else.
TEST_F(MonsterAiTable, ThePatrolAndPetSetupEntriesTakeTheHostsCall) {
    Unit* patrol = Monster(510);
    SetSkills(patrol);
    world().GiveSkill(patrol, 100, 2);
    MonsterAiControl* control = MonsterDataOf(patrol)->aiControl;
    control->state14 = 1000;   // the end frame, already set
    control->state1C = 500;    // past the first turn, no hit due
    auto* route = world().Allocate<AiPatrolRoute>(0x20);
    route->ax = 5130;
    route->ay = 5140;
    control->state20 = static_cast<int32_t>(ToWord(route));
    world().game()->frame = 100;
    ExpectKept(CallEntry(102, patrol, Context(patrol)), In(patrol), 102);
    EXPECT_EQ(world().Orders(patrol), (std::vector<std::string>{"MoveTo 2 (5130, 5140) none 1 4"}));

    Unit* pet = Monster(511);
    world().GiveSkill(pet, 120, 1);
    MonsterAiControl* petControl = MonsterDataOf(pet)->aiControl;
    petControl->state14 = 7;
    petControl->state1C = 7;
    ExpectKept(CallEntry(106, pet, Context(pet), 4), In(pet), 106);
    EXPECT_EQ(petControl->state14, 0);
    EXPECT_EQ(petControl->state1C, 1);
    EXPECT_EQ(world().UnitLog(pet), (std::vector<std::string>{"SetLeftSkill 120", "SetRightSkill 120"}));
    EXPECT_TRUE(hostRuns_.empty());
}

}   // namespace
}   // namespace mrvn
