// The mod's allocation of unit, player-data and item-data records on the
// simulated world: sizes, clearing, the tags the host's pool is handed, the
// fields set at allocation, the failures, and the host reaching each
// allocator through its replaced routine head.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/PatchAppliers.h"
#include "morvane/rules/RecordAllocation.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;

// The pool fills every block it hands out with this non-zero byte, so AllZero and the
// byte-for-byte comparisons below catch any field an allocator leaves uncleared.
constexpr uint8_t kDirty = 0xCD;   // what the host's pool leaves in a block
// The game's frame count set in SetUp; the player-data test expects allocationFrame to equal it.
constexpr uint32_t kFrame = 4321;
// Default count for SetMaskTable, meaning "use the vector's size"; INT32_MIN keeps it apart from
// the explicit negative count (-5) the mask test passes.
constexpr int32_t kAsManyAsEntries = INT32_MIN;

// True when every byte of the block is zero; a size of zero gives true, since all_of on an empty
// range holds.
bool AllZero(const void* block, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(block);
    return std::all_of(bytes, bytes + size, [](uint8_t b) { return b == 0; });
}

// The size check comes first so that text.size() - end.size() cannot wrap around when the ending
// is longer than the text.
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class RecordAllocationTest : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        world().SetPoolFill(kDirty);
        world().game()->frame = kFrame;
        // Each sub-record request gets a fresh 8-byte block, so the three calls that
        // AllocatePlayerData makes to each routine return distinct pointers.
        MRVN_STAND_IN(world(), D2COMMON_AllocQuestRecord, [this](void*) { return world().Allocate(8); });
        MRVN_STAND_IN(world(), D2COMMON_Ord10309, [this](void*) { return world().Allocate(8); });
        // An empty table, so the mask is 0 unless a test sets entries.
        SetMaskTable({});
    }

    // The host's table that the player data's +0x2C mask is made from.
    void SetMaskTable(std::vector<int32_t> entries, int32_t count = kAsManyAsEntries) {
        // The host cell is pointed at this member's storage, so the vector must outlive every read
        // of the cell; replacing it frees the old storage, which is why the cell is rewritten
        // right after.
        maskEntries_ = std::move(entries);
        *CellTarget<host_types::D2COMMON_OffA1420>(D2COMMON_OffA1420) =
            maskEntries_.empty() ? nullptr : maskEntries_.data();
        *CellTarget<host_types::D2COMMON_OffA1424>(D2COMMON_OffA1424) =
            count != kAsManyAsEntries ? count : static_cast<int32_t>(maskEntries_.size());
    }

    // A bare unit as the host makes one before its player data.
    Unit* BareUnit(bool inGame = true) {
        Unit* unit = AllocateUnitRecord(world().pool(), kUnitPlayer);
        // With inGame false, game stays null, which the frame-zero test relies on.
        if (inGame) unit->game = world().game();
        // Clearing the calls keeps the unit's own 244-byte block out of the allocations a test
        // inspects next.
        world().ClearCalls();
        return unit;
    }

    std::vector<int32_t> maskEntries_;
};

TEST_F(RecordAllocationTest, UnitRecordsAreClearedAndTagged) {
    for (int32_t type : {kUnitPlayer, kUnitMonster, kUnitObject, kUnitMissile, kUnitItem}) {
        SCOPED_TRACE(type);
        world().ClearCalls();
        Unit* unit = AllocateUnitRecord(world().pool(), type);
        // Only a monster gets a second block, its 96-byte type data, so it alone yields two
        // allocations.
        const bool monster = type == kUnitMonster;
        const auto& blocks = world().allocations();
        ASSERT_EQ(blocks.size(), monster ? 2u : 1u);
        EXPECT_EQ(blocks[0].block, unit);
        EXPECT_EQ(blocks[0].size, 244u);
        EXPECT_EQ(blocks[0].line, 16);
        for (const auto& block : blocks) {
            EXPECT_EQ(block.pool, world().pool());
            EXPECT_TRUE(EndsWith(block.file, "functions\\D2CommonFunctions")) << block.file;
        }
        EXPECT_EQ(unit->type, type);
        EXPECT_EQ(unit->memoryPool, world().pool());
        // The expected unit starts from zeros with just three fields set, and all kUnitSize bytes
        // are compared, so any stray write over the 0xCD fill shows up.
        Unit expected;
        std::memset(&expected, 0, sizeof expected);
        expected.type = type;
        expected.memoryPool = world().pool();
        expected.typeData = monster ? blocks[1].block : nullptr;
        EXPECT_TRUE(std::equal(unit->bytes, unit->bytes + kUnitSize, expected.bytes))
            << "only type, pool and monster data are set";
        if (monster) {
            EXPECT_EQ(blocks[1].size, 96u);
            EXPECT_EQ(blocks[1].line, 20);
            EXPECT_TRUE(AllZero(blocks[1].block, 96));
        }
    }
}

TEST_F(RecordAllocationTest, PlayerDataHoldsItsSubRecordsMaskAndFrame) {
    Unit* unit = BareUnit();
    PlayerData* data = AllocatePlayerData(unit);

    ASSERT_EQ(world().allocations().size(), 1u);
    const auto& block = world().allocations()[0];
    EXPECT_EQ(block.block, data);
    EXPECT_EQ(block.size, 937u);
    EXPECT_EQ(block.line, 71);
    EXPECT_EQ(block.pool, unit->memoryPool);
    EXPECT_TRUE(EndsWith(block.file, "functions\\D2CommonFunctions"));
    EXPECT_EQ(unit->typeData, data);

    auto& quests = world().Calls(acc::D2COMMON_AllocQuestRecord);
    auto& others = world().Calls(acc::D2COMMON_Ord10309);
    ASSERT_EQ(quests.calls().size(), 3u);
    ASSERT_EQ(others.calls().size(), 3u);
    // Each of the three calls to each routine receives the unit's pool as its first word.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(quests.calls()[i][0], ToWord(unit->memoryPool));
        EXPECT_EQ(others.calls()[i][0], ToWord(unit->memoryPool));
    }
    const std::vector<void*> records(data->questRecords, data->questRecords + 3);
    const std::vector<void*> more(data->allocationRecords, data->allocationRecords + 3);
    for (void* record : records) EXPECT_NE(record, nullptr);
    // A set of three pointers having size three proves the records differ pairwise.
    EXPECT_EQ(std::set<void*>(records.begin(), records.end()).size(), 3u) << "three distinct records";
    EXPECT_EQ(std::set<void*>(more.begin(), more.end()).size(), 3u);
    EXPECT_EQ(data->allocationFrame, static_cast<int32_t>(kFrame));

    // Everything else is cleared.
    PlayerData expected;
    std::memset(&expected, 0, sizeof expected);
    std::copy(records.begin(), records.end(), expected.questRecords);
    std::copy(more.begin(), more.end(), expected.allocationRecords);
    expected.allocationFrame = static_cast<int32_t>(kFrame);
    // Apart from the six record pointers and the frame, every byte of the 937-byte block must be
    // zero.
    EXPECT_TRUE(std::equal(data->bytes, data->bytes + kPlayerDataSize, expected.bytes));
}

TEST_F(RecordAllocationTest, PlayerDataOfAUnitWithoutGameKeepsFrameZero) {
    Unit* unit = BareUnit(/*inGame*/ false);
    // Without a game, no frame is read, and the field keeps its cleared zero.
    EXPECT_EQ(AllocatePlayerData(unit)->allocationFrame, 0);
}

TEST_F(RecordAllocationTest, TheMaskNamesTheFirstEntryEqualToOne) {
    struct Case {
        std::vector<int32_t> entries;
        int32_t count;
        uint32_t mask;
    };
    // The set bit is the index of the first entry equal to 1: {3, 0, 7, 1} finds it at index 3,
    // giving 1 << 3 = 0x8; index 5 lies beyond the five bits and gives 0.
    const Case cases[] = {
        {{1, 1, 0}, kAsManyAsEntries, 0x1},
        {{0, 1, 1}, kAsManyAsEntries, 0x2},
        {{3, 0, 7, 1}, kAsManyAsEntries, 0x8},
        {{0, 0, 0, 0, 1}, kAsManyAsEntries, 0x10},
        {{0, 0, 0, 0, 0, 1}, kAsManyAsEntries, 0},   // past the five bits of the mask
        {{2, 0, -1}, kAsManyAsEntries, 0},           // no entry equal to 1
        {{0, 1}, 1, 0},                              // the 1 lies past the count
        {{1}, 0, 0},
        {{1}, -5, 0},   // a negative count looks at nothing
        {{}, 3, 0},     // no table
    };
    for (const Case& c : cases) {
        SetMaskTable(c.entries, c.count);
        EXPECT_EQ(PlayerAllocationMask(), c.mask) << ::testing::PrintToString(c.entries) << " count " << c.count;
        // The stored mask must match PlayerAllocationMask for the same table; each round uses a
        // fresh unit from BareUnit.
        EXPECT_EQ(AllocatePlayerData(BareUnit())->allocationMask, c.mask);
    }
}

TEST_F(RecordAllocationTest, ItemDataOnlyForItems) {
    Unit* item = AllocateUnitRecord(world().pool(), kUnitItem);
    world().ClearCalls();
    ItemData* data = AllocateItemData(world().pool(), item);
    ASSERT_EQ(world().allocations().size(), 1u);
    const auto& block = world().allocations()[0];
    EXPECT_EQ(block.block, data);
    EXPECT_EQ(block.size, 128u);
    EXPECT_EQ(block.line, 124);
    EXPECT_TRUE(EndsWith(block.file, "functions\\D2CommonFunctions"));
    EXPECT_EQ(item->typeData, data);
    ItemData expected;
    std::memset(&expected, 0, sizeof expected);
    // Of the 128 bytes, only allocationMark is set, to -1.
    expected.allocationMark = -1;
    EXPECT_TRUE(std::equal(data->bytes, data->bytes + kItemDataSize, expected.bytes));

    world().ClearCalls();
    // For any type other than item, the call returns null, leaves typeData as it was and asks the
    // pool for nothing.
    for (int32_t type : {kUnitPlayer, kUnitMonster, kUnitObject, kUnitMissile}) {
        Unit* other = AllocateUnitRecord(world().pool(), type);
        void* before = other->typeData;
        world().ClearCalls();
        EXPECT_EQ(AllocateItemData(world().pool(), other), nullptr) << type;
        EXPECT_EQ(other->typeData, before);
        EXPECT_TRUE(world().allocations().empty());
    }
    EXPECT_EQ(AllocateItemData(world().pool(), nullptr), nullptr);
}

// ---- failures: the process ends with the text, and nothing more is allocated -----------

using RecordAllocationDeathTest = RecordAllocationTest;

// A pool that would hand out a block ends the test program another way.
void PoolMustNotBeAsked(testing::World& world) {
    // Aborting instead of exiting with 255 makes the death test fail if the pool is reached, so
    // each fatal check must come before any allocation.
    MRVN_STAND_IN(world, FOG_AllocPoolMemory, [](void*, uint32_t, const char*, int32_t, int32_t) -> void* {
        std::fprintf(stderr, "pool asked\n");
        std::abort();
    });
    MRVN_STAND_IN(world, D2COMMON_AllocQuestRecord, [](void*) -> void* { std::abort(); });
    MRVN_STAND_IN(world, D2COMMON_Ord10309, [](void*) -> void* { std::abort(); });
}

// Only the size under test fails, so earlier blocks in the same call succeed; for a monster, the
// 244-byte unit is made and then its 96-byte data fails.
void PoolGivesNothing(testing::World& world, uint32_t failingSize) {
    MRVN_STAND_IN(world, FOG_AllocPoolMemory,
                  [&world, failingSize](void*, uint32_t size, const char*, int32_t, int32_t) {
                      return size == failingSize ? nullptr : world.Allocate(size);
                  });
}

// Matches only an exit with code 255; an abort or a crash does not count as the fatal error.
bool EndedByFatalError(int status) { return ::testing::ExitedWithCode(255)(status); }

TEST_F(RecordAllocationDeathTest, PlayerDataFailuresEndTheProcessWithTheirText) {
    Unit* unit = BareUnit();
    // The first call gives the unit its player data, so the next call reaches the "already
    // allocated" text.
    AllocatePlayerData(unit);
    PoolMustNotBeAsked(world());
    EXPECT_EXIT(AllocatePlayerData(unit), EndedByFatalError,
                "Could not allocate player data because it is already allocated");
    EXPECT_EXIT(AllocatePlayerData(nullptr), EndedByFatalError, "Could not allocate player data on null unit");
    // The global-namespace AllocatePlayerData ends with the same text on a null unit.
    EXPECT_EXIT(::AllocatePlayerData(nullptr), EndedByFatalError, "Could not allocate player data on null unit");
}

TEST_F(RecordAllocationDeathTest, AnEmptyPoolEndsTheProcess) {
    Unit* item = AllocateUnitRecord(world().pool(), kUnitItem);
    Unit* unit = BareUnit();
    struct Case {
        uint32_t size;
        std::function<void()> allocate;
        const char* text;
    };
    const Case cases[] = {
        {128, [&] { AllocateItemData(world().pool(), item); }, "Could not allocate item data"},
        {937, [&] { AllocatePlayerData(unit); }, "Could not allocate player data"},
        {244, [&] { AllocateUnitRecord(world().pool(), kUnitPlayer); }, "Could not allocate unit record"},
        {96, [&] { AllocateUnitRecord(world().pool(), kUnitMonster); }, "Could not allocate monster data"},
    };
    // Each EXPECT_EXIT runs the allocation in a child process, so the parent's world is unchanged
    // for the next case, which installs its own failing size.
    for (const Case& c : cases) {
        PoolGivesNothing(world(), c.size);
        EXPECT_EXIT(c.allocate(), EndedByFatalError, c.text) << c.size;
    }
}

// ---- the host's entry: its routine heads call the bridges and return past its arguments ----

class RecordAllocationSites : public RecordAllocationTest {
protected:
    void SetUp() override {
        RecordAllocationTest::SetUp();
        // The modules must be loaded before the patch table is applied, and Head reads the loaded
        // D2Common handle; a count of 1 is asserted.
        LoadGameModules();
        ASSERT_EQ(ApplyPatchTable(), 1);
    }
    // The address of a host routine head at the given offset inside the loaded D2Common module.
    static const void* Head(uint32_t offset) { return static_cast<uint8_t*>(gModuleTable[kD2Common].handle) + offset; }
    testing::CallerPage page_;
};

TEST_F(RecordAllocationSites, TheHostsCallsReachTheAllocators) {
    // Distinct values in ebx, edi and ebp let the final loop check that each call preserves them.
    const sim::Regs in{.ebx = 0xB0B0, .edi = 0xD1D1, .ebp = 0xE0E0};

    const sim::CallOutcome unitOut =
        sim::CallWithRegisters(page_.Caller({ToWord(world().pool()), kUnitMonster}, Head(0x2F370)), in, {}, 4);
    EXPECT_EQ(unitOut.regs.esi, 0u) << "the host's two arguments are removed";
    // eax holds the returned pointer as a 32-bit word, widened through uintptr_t before the cast.
    auto* unit = reinterpret_cast<Unit*>(static_cast<uintptr_t>(unitOut.regs.eax));
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->type, kUnitMonster);
    EXPECT_EQ(unit->memoryPool, world().pool());
    EXPECT_NE(unit->typeData, nullptr);

    Unit* player = BareUnit();
    const sim::CallOutcome playerOut = sim::CallWithRegisters(page_.Caller({ToWord(player)}, Head(0x30970)), in, {}, 4);
    EXPECT_EQ(playerOut.regs.esi, 0u);
    EXPECT_NE(player->typeData, nullptr);
    // The player call returns the same block it stored in the unit's typeData.
    EXPECT_EQ(playerOut.regs.eax, ToWord(player->typeData));

    Unit* item = AllocateUnitRecord(world().pool(), kUnitItem);
    const sim::CallOutcome itemOut =
        sim::CallWithRegisters(page_.Caller({ToWord(world().pool()), ToWord(item)}, Head(0x23C70)), in, {}, 4);
    EXPECT_EQ(itemOut.regs.esi, 0u);
    ASSERT_NE(item->typeData, nullptr);
    // The item call is checked through the mark that only item data carries.
    EXPECT_EQ(static_cast<ItemData*>(item->typeData)->allocationMark, -1);

    // All three heads must hand back ebx, edi and ebp exactly as they were before the call.
    for (const sim::CallOutcome* out : {&unitOut, &playerOut, &itemOut}) {
        EXPECT_EQ(out->regs.ebx, in.ebx);
        EXPECT_EQ(out->regs.edi, in.edi);
        EXPECT_EQ(out->regs.ebp, in.ebp);
    }
}

}   // namespace
}   // namespace mrvn
