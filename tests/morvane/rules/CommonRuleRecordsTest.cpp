// Every patch record of the common module's rule hooks, as a table: the
// module, the patched place, what it reaches and whether the call is new.
// The main table must hold each of them, aimed at that hook.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/client/ClientRuleHooks.h"
#include "morvane/rules/ItemRules.h"
#include "morvane/rules/LevelTypeNames.h"
#include "morvane/rules/PlayerSequences.h"
#include "morvane/rules/TownAreaRules.h"
#include "morvane/rules/UnitRules.h"
#include "morvane/rules/ValueRules.h"
#include "morvane/top/PatchTable.h"

namespace mrvn {
namespace {

// Lists, for each of the three game modules, the patch sites where the rule hooks must be
// installed, and checks each site against the rows returned by PatchRows(). Records() builds that
// list through two helpers that differ only in the bridge flag, adding one record per offset. A
// hook that sits at several sites therefore adds one record for each site. The test first fixes
// the totals for each module. It then finds the row with the same module and offset for every
// record and requires that row's patch kind and target to agree with the record.
struct Record {
    GameModule module;
    uint32_t offset;
    const void* target;
    bool bridge;
    bool newCall;
};

// Turns any hook's function pointer into const void*, so hooks with different signatures can all
// be compared with the target stored in a PatchRow.
template <class F>
const void* Own(F* function) {
    return reinterpret_cast<const void*>(function);
}

std::vector<Record> Records() {
    std::vector<Record> records;
    // own and bridge differ only in the bridge flag they store; newCall defaults to false, so a
    // record expects a new-call kind only where the caller passes true.
    auto own = [&](GameModule m, const void* target, std::initializer_list<uint32_t> offsets, bool newCall = false) {
        for (uint32_t offset : offsets) records.push_back({m, offset, target, false, newCall});
    };
    auto bridge = [&](GameModule m, const void* target, std::initializer_list<uint32_t> offsets, bool newCall = false) {
        for (uint32_t offset : offsets) records.push_back({m, offset, target, true, newCall});
    };
    // D2Common
    bridge(kD2Common, Own(&MrvnIn_IsSkillAllowedInTown), {0x52462});
    own(kD2Common, Own(&MrvnEdge_CheckItemAllowedHook), {0x27029});
    // One hook at two offsets gives two records; each site is checked on its own.
    own(kD2Common, Own(&MrvnEdge_GetItemGraphicFrame), {0x2155E, 0x213FD});
    // Passing true here means the site must receive a new call to the bridge (NewCallToBridge),
    // not a retargeted call.
    bridge(kD2Common, Own(&MrvnIn_GetHirelingAct), {0x1A2E3}, true);
    own(kD2Common, Own(&MrvnEdge_ConditionalOrd10890Hook), {0x472C5, 0x47772});
    bridge(kD2Common, Own(&MrvnIn_GetUnitGridKind), {0x2FB61}, true);
    bridge(kD2Common, Own(&MrvnIn_ParseLevelTypeName), {0x6CEF4});
    bridge(kD2Common, Own(&MrvnIn_GetLevelAct), {0x2D2CA}, true);
    own(kD2Common, Own(&MrvnEdge_SendMessage2BHook), {0x182ED});
    bridge(kD2Common, Own(&MrvnIn_SkipForTypeThreeData), {0x2983C});
    bridge(kD2Common, Own(&MrvnIn_SmoothUnitVelocityHook),
           {0x378EC, 0x379E7, 0x379FC, 0x37ABC, 0x37B60, 0x37C81, 0x37D01, 0x37D16});
    bridge(kD2Common, Own(&MrvnIn_ComputeDualWieldAttackRate), {0x334AD}, true);
    bridge(kD2Common, Own(&MrvnIn_GetPlayerSequenceRecord),
           {0x327E0, 0x2E905, 0x2E925, 0x2E945, 0x3282C, 0x32840, 0x32862});
    own(kD2Common, Own(&MrvnEdge_ReturnOneMillion), {0x31946}, true);
    bridge(kD2Common, Own(&MrvnIn_ScaleByValueScaleStatCommon), {0x50443, 0x5054A});
    bridge(kD2Common, Own(&MrvnIn_ScaleByValueScaleStatCommon2), {0x6BBCF, 0x6BBE2});
    bridge(kD2Common, Own(&MrvnIn_ForwardD2CommonCall21640),
           {0x2173A, 0x21779, 0x217C1, 0x2184D, 0x21A13, 0x21B27, 0x21B61, 0x21B71, 0x2A5D1});
    bridge(kD2Common, Own(&MrvnIn_ForwardGameCall2B914),
           {0x2B914, 0x2B9A4, 0x2BECD, 0x3A0E1, 0x3A1AF, 0x3A255, 0x3A302, 0x3A388, 0x3A56F, 0x3A592, 0x3A6D5, 0x3A95E,
            0x3A9C6, 0x476D5});
    bridge(kD2Common, Own(&MrvnIn_ForwardGameCall2C973), {0x2C973});
    // D2Game
    bridge(kD2Game, Own(&MrvnIn_IsUnitInTownAreaServer_Edi), {0xF1147});
    bridge(kD2Game, Own(&MrvnIn_IsUnitInTownAreaServer_Esi), {0xB143D, 0xB1DCE});
    own(kD2Game, Own(&MrvnEdge_IsUnitInTownHook), {0xA4A4A});
    own(kD2Game, Own(&MrvnEdge_GetRoomOutsideTownArea), {0xB072A, 0xB11AA});
    bridge(kD2Game, Own(&MrvnIn_CheckSpecialItemRule271Or359), {0xCFC62});
    bridge(kD2Game, Own(&MrvnIn_IsItemOfTypes4To41), {0x43387});
    own(kD2Game, Own(&MrvnEdge_GetItemRecordByCodeOrRam), {0xBF382});
    // This hook already appears for kD2Common; records are matched by module and offset, so one
    // target may serve several modules.
    own(kD2Game, Own(&MrvnEdge_ConditionalOrd10890Hook), {0xEC43});
    own(kD2Game, Own(&MrvnEdge_PlaceItemOnStashPageHook), {0xD77AA});
    own(kD2Game, Own(&MrvnEdge_ClampPathSpeedInSlowPathState), {0x5152A});
    own(kD2Game, Own(&MrvnEdge_GetMissileOwnerSkillHitBonus), {0x3EF67});
    own(kD2Game, Own(&MrvnEdge_SkipPlayerOwnedHook), {0x986D9});
    own(kD2Game, Own(&MrvnEdge_CheckMovingStateHook), {0x9A398});
    own(kD2Game, Own(&MrvnEdge_SkipRoomWithMapBossHook), {0x2CF75});
    own(kD2Game, Own(&MrvnEdge_RemoveIdFromListHook), {0x9D59B, 0x9D9E4});
    bridge(kD2Game, Own(&MrvnIn_AdjustValueForMapLevels), {0xAFF0C});
    bridge(kD2Game, Own(&MrvnIn_ForwardGameCall10C88), {0x10C88});
    // D2Client
    own(kD2Client, Own(&MrvnEdge_IsUnitInTownAreaClient), {0x76B7B, 0x762DC, 0x77774});
    own(kD2Client, Own(&MrvnEdge_GetItemGraphicFrame), {0x6B66E, 0x6CFBC, 0x6DFC2});
    bridge(kD2Client, Own(&MrvnIn_GetMercenaryDescription), {0x49ADD, 0x49B52});
    bridge(kD2Client, Own(&MrvnIn_SetClientUiOptionHook),
           {0x4301F, 0x44EC8, 0x718D6, 0x71C23, 0x71D68, 0x71EA8, 0x89E34, 0xA7F7C, 0xC1524});
    own(kD2Client, Own(&MrvnEdge_ClampPathSpeedInSlowPathState), {0x735AA, 0xA5A11, 0xA5A26, 0xAF6BB});
    own(kD2Client, Own(&MrvnEdge_SkillLevelCap99Hook), {0x28C71, 0x3E93F});
    own(kD2Client, Own(&MrvnEdge_PlaceItemOnStashPageHook), {0x82737});
    return records;
}

TEST(CommonRuleRecords, EveryRecordIsAtItsSiteAimedAtItsHook) {
    const std::vector<Record> records = Records();
    std::map<GameModule, int> perModule;
    // operator[] starts each module's count at zero, so perModule ends up holding exactly the
    // record count for each module.
    for (const Record& r : records) ++perModule[r.module];
    // These totals must match the lists above. For example, kD2Client gets 3+3+2+9+4+2+1 = 24
    // records, and 57+20+24 = 101. Adding or removing an offset in Records() breaks these totals
    // unless they are updated too.
    EXPECT_EQ(records.size(), 101u);
    EXPECT_EQ(perModule[kD2Common], 57);
    EXPECT_EQ(perModule[kD2Game], 20);
    EXPECT_EQ(perModule[kD2Client], 24);

    for (const Record& r : records) {
        // Labels each failure with the record's module and its offset in hex, so a failing site
        // can be found in the lists.
        SCOPED_TRACE(::testing::Message() << "module " << r.module << " +0x" << std::hex << r.offset);
        const PatchRow* found = nullptr;
        // The scan keeps the last matching row, so if PatchRows held two rows for one site, only
        // the later row would be checked.
        for (const PatchRow& row : PatchRows())
            if (row.module == r.module && row.offset == r.offset) found = &row;
        // ASSERT ends the test at the first site with no row, before found is dereferenced below.
        ASSERT_NE(found, nullptr);
        // Maps the two flags to one of four kinds. For example, the record at 0x31946 has bridge
        // false and newCall true, so it expects NewCallToOwn.
        const PatchKind expected = r.bridge ? (r.newCall ? PatchKind::NewCallToBridge : PatchKind::RetargetToBridge)
                                            : (r.newCall ? PatchKind::NewCallToOwn : PatchKind::RetargetToOwn);
        EXPECT_EQ(found->kind, expected);
        EXPECT_EQ(found->target, r.target) << "not built, or aimed elsewhere";
    }
}

}   // namespace
}   // namespace mrvn
