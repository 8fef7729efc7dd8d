// The host reaches the missile functions: through the four tables their
// installers fill (each entry called as the host calls it, removing what the
// host pushed), and the hit cooldown at its three retargeted calls, each one
// site with the fill that pushes the missile for it.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/skills/MissileFunctions.h"
#include "morvane/top/FunctionTableInstallers.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;

uint32_t EntryWord(HostAccessor& table, uint32_t index) {
    uint32_t word = 0;
    std::memcpy(&word, reinterpret_cast<const void*>(BoundAddress(table) + 4 * index), 4);
    return word;
}

sim::Regs Sentinels() {
    return {.eax = 0xA1A1A1A1,
            .ecx = 0xC1C1C1C1,
            .edx = 0xD2D2D2D2,
            .ebx = 0xB0B0B0B0,
            .esi = 0x51515151,
            .edi = 0xD1D1D1D1,
            .ebp = 0xE0E0E0E0};
}

void ExpectCalleeSaved(const sim::CallOutcome& out, const sim::Regs& in, const std::string& what) {
    EXPECT_EQ(out.regs.ebx, in.ebx) << what;
    EXPECT_EQ(out.regs.esi, in.esi) << what;
    EXPECT_EQ(out.regs.edi, in.edi) << what;
    EXPECT_EQ(out.regs.ebp, in.ebp) << what;
}

using MissileSites = testing::WorldTest;

// After the four installers, each entry is its function and, called with null
// values in the host's registers and on its stack, removes what the host
// pushed, answers 0 and keeps the host's callee-saved registers.
TEST_F(MissileSites, EveryEntryThroughItsInstalledTableTakesTheHostsConvention) {
    ASSERT_EQ(InstallServerMissileHitFunctions(), 1);
    ASSERT_EQ(InstallServerMissileDamageFunctions(), 1);
    ASSERT_EQ(InstallClientMissileHitFunctions(), 1);
    ASSERT_EQ(InstallClientMissileDoFunctions(), 1);
    struct Case {
        const char* name;
        HostAccessor& table;
        uint32_t index;
        const void* function;
        int stackWords;   // what the entry removes
        bool hasResult;
    };
    auto fn = [](auto* f) { return reinterpret_cast<const void*>(f); };
    const Case cases[] = {
        {"ClientMissileChanceDo", acc::D2CLIENT_MissileFunctionTable, 8, fn(&MrvnEdge_ClientMissileChanceDo), 0, true},
        {"ClientMissileSubSpawnDo", acc::D2CLIENT_MissileFunctionTable, 69, fn(&MrvnEdge_ClientMissileSubSpawnDo), 0,
         true},
        {"ClientMissileEightBurstHit", acc::D2CLIENT_MissileFunctionTable2, 5, fn(&MrvnEdge_ClientMissileEightBurstHit),
         0, true},
        {"ClientMissileRingHit", acc::D2CLIENT_MissileFunctionTable2, 65, fn(&MrvnEdge_ClientMissileRingHit), 0, true},
        {"ClientMissileAreaHit", acc::D2CLIENT_MissileFunctionTable2, 66, fn(&MrvnEdge_ClientMissileAreaHit), 0, true},
        {"ClientMissileTargetHit", acc::D2CLIENT_MissileFunctionTable2, 67, fn(&MrvnEdge_ClientMissileTargetHit), 0,
         true},
        {"MissileDamageFalloff", acc::D2GAME_MissileServerDamageFunctionTable, 15, fn(&MrvnEdge_MissileDamageFalloff),
         2, false},
        {"MissileDamageFinalBonus", acc::D2GAME_MissileServerDamageFunctionTable, 16,
         fn(&MrvnEdge_MissileDamageFinalBonus), 2, false},
        {"MissileDamageStackPenalty", acc::D2GAME_MissileServerDamageFunctionTable, 17,
         fn(&MrvnEdge_MissileDamageStackPenalty), 2, false},
        {"MissileDamagePercentLife", acc::D2GAME_MissileServerDamageFunctionTable, 18,
         fn(&MrvnEdge_MissileDamagePercentLife), 2, false},
        {"MissileHitSpawnMonster", acc::D2GAME_MissileServerHitFunctionTable, 6, fn(&MrvnEdge_MissileHitSpawnMonster),
         1, true},
        {"MissileHitHealAlly", acc::D2GAME_MissileServerHitFunctionTable, 7, fn(&MrvnEdge_MissileHitHealAlly), 1, true},
        {"MissileHitBounce", acc::D2GAME_MissileServerHitFunctionTable, 30, fn(&MrvnEdge_MissileHitBounce), 1, true},
        {"MissileHitAura", acc::D2GAME_MissileServerHitFunctionTable, 50, fn(&MrvnEdge_MissileHitAura), 1, true},
        {"MissileHitEightBurst", acc::D2GAME_MissileServerHitFunctionTable, 52, fn(&MrvnEdge_MissileHitEightBurst), 1,
         true},
        {"MissileHitRingAndSpawn", acc::D2GAME_MissileServerHitFunctionTable, 60, fn(&MrvnEdge_MissileHitRingAndSpawn),
         1, true},
        {"MissileHitState", acc::D2GAME_MissileServerHitFunctionTable, 61, fn(&MrvnEdge_MissileHitState), 1, true},
    };
    EXPECT_EQ(std::size(cases), 17u);
    for (const Case& c : cases) {
        const uint32_t entry = EntryWord(c.table, c.index);
        EXPECT_EQ(entry, ToWord(c.function)) << c.name;
        sim::Regs in = Sentinels();
        in.ecx = 0;
        in.edx = 0;
        const std::vector<uint32_t> stack(static_cast<size_t>(c.stackWords), 0);
        const sim::CallOutcome out = sim::CallWithRegisters(reinterpret_cast<const void*>(entry), in, stack, 4);
        EXPECT_EQ(out.bytesRemoved, 4 * c.stackWords) << c.name;
        if (c.hasResult) {
            EXPECT_EQ(out.regs.eax, 0u) << c.name;
        }
        ExpectCalleeSaved(out, in, c.name);
    }
}

TEST(MissileCooldownSites, EachRetargetIsOneSiteWithTheFillThatPushesForIt) {
    struct Expected {
        uint32_t call;
        uint32_t site;
        const void* target;
    };
    const Expected expected[] = {
        {0x3EE8E, 0x3EE8A, Code(&MrvnEdge_HasMissileHitCooldown)},
        {0x3EF82, 0x3EF7F, Code(&MrvnEdge_StartMissileHitCooldown)},
        {0x3F009, 0x3F006, Code(&MrvnEdge_StartMissileHitCooldown)},
    };
    for (const Expected& e : expected) {
        std::vector<std::tuple<PatchKind, uint32_t, uint32_t>> rows;   // kind, offset, first byte
        for (const PatchRow& row : PatchRows())
            if (row.module == kD2Game && row.siteOffset() == e.site) rows.push_back({row.kind, row.offset, row.value});
        ASSERT_EQ(rows.size(), 3u) << std::hex << e.site;
        EXPECT_EQ(std::get<0>(rows[0]), PatchKind::ByteFill);
        EXPECT_EQ(std::get<1>(rows[0]), e.site);
        EXPECT_EQ(std::get<2>(rows[0]), 0x57u) << "push edi";
        EXPECT_EQ(std::get<0>(rows[1]), PatchKind::NopFill);
        EXPECT_EQ(std::get<1>(rows[1]), e.site + 1);
        EXPECT_EQ(std::get<0>(rows[2]), PatchKind::RetargetToOwn);
        EXPECT_EQ(std::get<1>(rows[2]), e.call);
        bool aimed = false;
        for (const PatchRow& row : PatchRows())
            if (row.module == kD2Game && row.offset == e.call) aimed = row.target == e.target;
        EXPECT_TRUE(aimed) << std::hex << e.call;
    }
}

class MissileCooldownSitesRun : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        world().MakeMissileRecords(20);
        GetMissileRecord(12)->hitCooldownSwitch = 1;
        GetMissileRecord(12)->hitCooldownFrames = 10;
        world().game()->frame = 400;
        LoadGameModules();
        ASSERT_EQ(ApplyPatchTable(), 1);
    }
    static uint8_t* Site(uint32_t offset) { return static_cast<uint8_t*>(gModuleTable[kD2Game].handle) + offset; }
    Unit* Missile(Unit* owner) {
        Unit* missile = world().AddMissile(12);
        missile->ownerType = owner->type;
        missile->ownerId = owner->unitId;
        missile->flags2 |= kUnitFlag2LaunchedByUnit;
        return missile;
    }
};

// Caller code around the patched bytes: the fill pushes edi (the missile);
// at D2Game+0x3EE8C a push of esi stands for the host's push of the target.
// The call's removal of both values shows in a balanced return.
TEST_F(MissileCooldownSitesRun, HostCodeAtTheSitesReachesTheCooldownAndBack) {
    Unit* alice = world().AddPlayer("Alice");
    Unit* wolf = world().AddMonster(20);

    // StartMissileHitCooldown at +0x3EF82: the target is pushed before the
    // fill, the missile by the fill.
    uint8_t* start = Site(0x3EF7F) - 5;
    start[0] = 0x68;   // push imm32: the target
    const uint32_t target = ToWord(wolf);
    std::memcpy(start + 1, &target, 4);
    Site(0x3EF81)[0] = 0xE8;   // the host's call, whose rel32 the patch aimed
    Site(0x3EF86)[0] = 0xC3;
    sim::Regs in = Sentinels();
    in.edi = ToWord(Missile(alice));
    sim::CallOutcome out = sim::CallWithRegisters(start, in, {}, 4);
    EXPECT_EQ(out.bytesRemoved, 0) << "both values removed by the callee";
    ExpectCalleeSaved(out, in, "start");
    ASSERT_EQ(world().CountTimedEvents(wolf, 15), 1);
    EXPECT_EQ(wolf->timedEvents->parameter1, alice->unitId);

    // HasMissileHitCooldown at +0x3EE8E: the fill pushes the missile, the
    // host's next byte the target; the answer comes back in eax.
    Site(0x3EE8C)[0] = 0x56;   // push esi
    Site(0x3EE8D)[0] = 0xE8;
    Site(0x3EE92)[0] = 0xC3;
    for (const auto& [unit, expected] : {std::pair{wolf, 1u}, std::pair{world().AddMonster(21), 0u}}) {
        in = Sentinels();
        in.edi = ToWord(Missile(alice));
        in.esi = ToWord(unit);
        out = sim::CallWithRegisters(Site(0x3EE8A), in, {}, 4);
        EXPECT_EQ(out.regs.eax, expected);
        EXPECT_EQ(out.bytesRemoved, 0);
        ExpectCalleeSaved(out, in, "has");
    }
}

}   // namespace
}   // namespace mrvn
