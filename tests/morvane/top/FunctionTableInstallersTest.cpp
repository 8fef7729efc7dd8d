// The function-table installers and the game data overrides on sentinel-filled
// host tables: each writes exactly its built rows (or values) and nothing else,
// a pending row keeps the host's entry, and a write the platform refuses is
// skipped while the rest are made.
#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/rules/GameDataOverrides.h"
#include "morvane/rules/MonsterAi.h"
#include "morvane/rules/RandomSkillProperty.h"
#include "morvane/rules/Shrines.h"
#include "morvane/skills/MessageHandlers.h"
#include "morvane/skills/ServerSkillFunctions.h"
#include "morvane/top/FunctionTableInstallers.h"
#include "morvane/top/InstallerSchedule.h"
#include "tests/morvane/support/SentinelTables.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ChangedWord;
using testing::ExpectedWord;
using testing::ExpectedWrite;
using testing::SentinelTables;
using testing::TableArea;

// A row only compiles with a function of its table's shape.
static_assert(
    std::is_constructible_v<TableRow, HostTable<SkillFunction>, uint32_t, decltype(&MrvnEdge_SkillNoOp), const char*>);
static_assert(!std::is_constructible_v<TableRow, HostTable<ClientSkillFunction>, uint32_t,
                                       decltype(&MrvnEdge_SkillNoOp), const char*>);
static_assert(!std::is_constructible_v<TableRow, HostTable<SkillFunction>, uint32_t, GameTableFunction*, const char*>);
// The calling convention is part of the shape.
using StdcallSkillFunction = int32_t MRVN_STDCALL(GameInstance*, Unit*, int32_t, int32_t);
static_assert(
    !std::is_constructible_v<TableRow, HostTable<SkillFunction>, uint32_t, StdcallSkillFunction*, const char*>);

std::vector<uint32_t> Range(uint32_t first, uint32_t last, std::vector<uint32_t> before = {}) {
    for (uint32_t i = first; i <= last; ++i) before.push_back(i);
    return before;
}

uintptr_t EntryAddress(HostAccessor& table, uint32_t index) { return BoundAddress(table) + 4 * index; }

uint32_t WordAt(uintptr_t address) {
    uint32_t value = 0;
    std::memcpy(&value, reinterpret_cast<const void*>(address), 4);
    return value;
}

std::span<const TableRow> RowsOf(const std::string& installer) {
    for (const EntryList& list : FunctionTableEntryLists())
        if (installer == list.installer) return list.rows;
    ADD_FAILURE() << "no entry list for " << installer;
    return {};
}

// What the built rows of a list write.
std::vector<ExpectedWrite> LiveWrites(std::span<const TableRow> rows) {
    std::vector<ExpectedWrite> out;
    for (const TableRow& row : rows)
        if (!row.pending()) out.push_back(ExpectedWord(EntryAddress(*row.table, row.index), HostWord(row.function)));
    return out;
}

// The game data overrides, written out from the host's layouts.
std::vector<ExpectedWrite> DataOverrideWrites() {
    const uintptr_t elements = BoundAddress(acc::D2GAME_DamageTypeTable);
    const uintptr_t events = BoundAddress(acc::D2GAME_MonsterModEventTable);
    std::string codes;
    char code[8];
    for (int i = 1; i <= 22; ++i) codes += (std::snprintf(code, sizeof code, "r%02ds", i), code);
    for (int i = 15; i <= 25; ++i) codes += (std::snprintf(code, sizeof code, "r%02ds", i), code);
    for (const char* gem : {"gpvs", "gprs", "gpbs", "gpys", "gpgs", "gpws", "skzs", "gzvs", "glrs", "glbs", "glys",
                            "glgs", "glws", "skls", "gsv ", "gsr ", "gsb ", "gsy ", "gsg ", "gsw ", "sku "})
        codes += gem;
    std::vector<uint8_t> list(codes.begin(), codes.end());
    list.push_back(0);
    EXPECT_EQ(list.size(), 217u);
    return {
        ExpectedWord(elements + 0x0C, 425),
        ExpectedWord(elements + 0xBC, 358),
        {BoundAddress(acc::D2GAME_Off106F0C), list},
        ExpectedWord(events + 0x19C, 0),
        ExpectedWord(events + 0x1A0, 0),
    };
}

std::vector<ExpectedWrite> PacketSlotWrites() {
    return {ExpectedWord(EntryAddress(acc::D2GAME_OffFA3F8, 4),
                         HostWord(reinterpret_cast<const void*>(&MrvnEdge_SetPathTargetAndForward)))};
}

// The monster AI turn functions in the field at +8 of their 16-byte rows,
// written out from the host's layout.
std::vector<ExpectedWrite> MonsterAiWrites() {
    struct Entry {
        uint32_t row;
        MonsterAiFunction* function;
        uint32_t field = 8;   // the turn function; row 106's setup sits at +4
    };
    // clang-format off
    const Entry entries[] = {
        {6, &MrvnEdge_MonsterAiOverride6}, {7, &MrvnEdge_MonsterAiOverride7},
        {22, &MrvnEdge_MonsterAiOverride22}, {25, &MrvnEdge_MonsterAiOverride25},
        {32, &MrvnEdge_MonsterAiOverride32}, {35, &MrvnEdge_MonsterAiOverride35},
        {45, &MrvnEdge_MonsterAiOverride45}, {47, &MrvnEdge_MonsterAiOverride47},
        {49, &MrvnEdge_MonsterAiOverride49}, {50, &MrvnEdge_MonsterAiOverride50},
        {51, &MrvnEdge_MonsterAiOverride51}, {53, &MrvnEdge_MonsterAiOverride53},
        {61, &MrvnEdge_MonsterAiOverride61}, {71, &MrvnEdge_MonsterAiOverride71},
        {72, &MrvnEdge_MonsterAiOverride72}, {87, &MrvnEdge_MonsterAiOverride87},
        {89, &MrvnEdge_MonsterAiOverride89}, {93, &MrvnEdge_MonsterAiOverride93},
        {99, &MrvnEdge_MonsterAiOverride99}, {102, &MrvnEdge_MonsterAiOverride102},
        {106, &MrvnEdge_MonsterAiSetup106, 4}, {114, &MrvnEdge_MonsterAiOverride114},
        {115, &MrvnEdge_MonsterAiOverride115}, {120, &MrvnEdge_MonsterAiOverride120},
        {133, &MrvnEdge_MonsterAiOverride133}, {135, &MrvnEdge_MonsterAiOverride135},
        {141, &MrvnEdge_MonsterAiOverride141},
    };
    // clang-format on
    std::vector<ExpectedWrite> writes;
    for (const Entry& e : entries)
        writes.push_back(ExpectedWord(BoundAddress(acc::D2GAME_MonsterAiTable) + e.row * 16 + e.field,
                                      HostWord(reinterpret_cast<const void*>(e.function))));
    return writes;
}

// The shrine functions in the first field of the shrine table's 12-byte
// records: 6, 8 to 13 and 15 share one function, 7 and 14 have their own,
// 18 is the gem shrine.
std::vector<ExpectedWrite> ShrineWrites() {
    const uintptr_t table = BoundAddress(acc::D2GAME_ShrineFunctionTable);
    auto word = [](ShrineFunction* f) { return HostWord(reinterpret_cast<const void*>(f)); };
    std::vector<ExpectedWrite> writes;
    for (uint32_t shrine : {6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 18}) {
        ShrineFunction* f = shrine == 7    ? &MrvnEdge_ShareShrineEffectEntry7
                            : shrine == 14 ? &MrvnEdge_ShareShrineEffectEntry14
                            : shrine == 18 ? &MrvnEdge_GemShrine
                                           : &MrvnEdge_ShareShrineEffect;
        writes.push_back(ExpectedWord(table + 12 * shrine, word(f)));
    }
    return writes;
}

std::vector<ExpectedWrite> ItemPropertyWrites() {
    return {ExpectedWord(EntryAddress(acc::D2COMMON_ItemPropertyFunctionTable, 25),
                         HostWord(reinterpret_cast<const void*>(&MrvnEdge_RandomSkillProperty)))};
}

class FunctionTableInstallers : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        auto area = [](const char* name, HostAccessor& cell, size_t bytes) {
            return TableArea{name, BoundAddress(cell), bytes};
        };
        tables_ = std::make_unique<SentinelTables>(std::vector<TableArea>{
            area("item-use", acc::D2GAME_Off107238, 64 * 4),
            area("server skill start", acc::D2GAME_SkillStartFunctionTable, 92 * 4),
            area("server skill do", acc::D2GAME_SkillDoFunctionTable, 192 * 4),
            area("unit events", acc::D2GAME_UnitEventFunctionTable, 64 * 4),
            area("object operate", acc::D2GAME_ObjectOperateFunctionTable, 128 * 4),
            area("monster AI", acc::D2GAME_MonsterAiTable, 142 * 16),
            area("game functions", acc::D2GAME_OffFA3F8, 16 * 4),
            area("damage elements", acc::D2GAME_DamageTypeTable, 12 * 44),
            area("item codes", acc::D2GAME_Off106F0C, 0x107238 - 0x106F0C),   // up to the item-use table
            area("monster-modifier events", acc::D2GAME_MonsterModEventTable, 128 * 4),
            area("client skill do", acc::D2CLIENT_ClientSkillFunctionTable, 192 * 4),
            area("client skill start", acc::D2CLIENT_ClientSkillFunctionTable2, 72 * 4),   // up to the do table
            area("skill-description damage", acc::D2CLIENT_SkillDescDamageFunctionTable, 64 * 4),
            area("client missile do", acc::D2CLIENT_MissileFunctionTable, 92 * 4),   // up to the hit table
            area("client missile hit", acc::D2CLIENT_MissileFunctionTable2, 128 * 4),
            area("server missile hit", acc::D2GAME_MissileServerHitFunctionTable, 72 * 4),   // up to the damage table
            area("server missile damage", acc::D2GAME_MissileServerDamageFunctionTable, 64 * 4),
            area("shrines", acc::D2GAME_ShrineFunctionTable, 24 * 12),
            area("item properties", acc::D2COMMON_ItemPropertyFunctionTable, 40 * 4),
        });
        tables_->Fill();
    }

    struct Case {
        const char* installer;
        Installer install;
        std::vector<ExpectedWrite> writes;
    };
    std::vector<Case> Cases() const {
        return {
            {"InstallItemUseFunctions", &InstallItemUseFunctions, LiveWrites(RowsOf("InstallItemUseFunctions"))},
            {"InstallSkillFunctions", &InstallSkillFunctions, LiveWrites(RowsOf("InstallSkillFunctions"))},
            {"InstallClientSkillStartFunctions", &InstallClientSkillStartFunctions,
             LiveWrites(RowsOf("InstallClientSkillStartFunctions"))},
            {"InstallSkillDescFunctions", &InstallSkillDescFunctions, LiveWrites(RowsOf("InstallSkillDescFunctions"))},
            {"InstallUnitEventCallbacks", &InstallUnitEventCallbacks, LiveWrites(RowsOf("InstallUnitEventCallbacks"))},
            {"InstallObjectFunctions", &InstallObjectFunctions, LiveWrites(RowsOf("InstallObjectFunctions"))},
            {"InstallMonsterAiFunctions", &InstallMonsterAiFunctions, MonsterAiWrites()},
            {"InstallServerMissileHitFunctions", &InstallServerMissileHitFunctions,
             LiveWrites(RowsOf("InstallServerMissileHitFunctions"))},
            {"InstallServerMissileDamageFunctions", &InstallServerMissileDamageFunctions,
             LiveWrites(RowsOf("InstallServerMissileDamageFunctions"))},
            {"InstallClientMissileHitFunctions", &InstallClientMissileHitFunctions,
             LiveWrites(RowsOf("InstallClientMissileHitFunctions"))},
            {"InstallClientMissileDoFunctions", &InstallClientMissileDoFunctions,
             LiveWrites(RowsOf("InstallClientMissileDoFunctions"))},
            {"InstallShrineFunctions", &InstallShrineFunctions, ShrineWrites()},
            {"InstallItemPropertyFunction", &InstallItemPropertyFunction, ItemPropertyWrites()},
            {"InstallGameDataOverrides", &InstallGameDataOverrides, DataOverrideWrites()},
            {"InstallPacketSlotHook", &InstallPacketSlotHook, PacketSlotWrites()},
        };
    }

    std::unique_ptr<SentinelTables> tables_;
};

TEST_F(FunctionTableInstallers, EachWritesItsValuesAndNothingElseEvenTwice) {
    for (const Case& c : Cases()) {
        tables_->Fill();
        EXPECT_EQ(c.install(), 1) << c.installer;
        const std::vector<ChangedWord> expected = tables_->ChangedBy(c.writes);
        EXPECT_EQ(tables_->Changed(), expected) << c.installer;
        EXPECT_EQ(c.install(), 1) << c.installer;
        EXPECT_EQ(tables_->Changed(), expected) << c.installer << ", run again";
    }
    // The tables are read-only again afterwards.
    EXPECT_EQ(sim::PageProtection(reinterpret_cast<void*>(EntryAddress(acc::D2GAME_OffFA3F8, 4))), plat::kPageReadOnly);
    EXPECT_EQ(sim::PageProtection(reinterpret_cast<void*>(BoundAddress(acc::D2GAME_Off106F0C))), plat::kPageReadOnly);
}

// The host tables and indexes each installer writes, in its order; a later
// function turns its row live without changing this list.
TEST_F(FunctionTableInstallers, EntryListsHoldTheHostTablesIndexes) {
    struct Table {
        std::string table;
        std::vector<uint32_t> indexes;
    };
    struct ListCase {
        std::string installer;
        std::vector<Table> tables;
    };
    const ListCase lists[] = {
        {"InstallItemUseFunctions", {{"D2GAME_Off107238", {5, 7, 11, 25, 27}}}},
        {"InstallSkillFunctions",
         {{"D2CLIENT_ClientSkillFunctionTable", Range(100, 115, {8, 83, 94, 97, 98})},
          {"D2GAME_SkillDoFunctionTable",
           Range(153, 186, {4,  6,  8,  25, 39,  44,  46,  47,  48,  49,  50,  51,  54, 55,
                            56, 57, 64, 71, 104, 112, 113, 114, 115, 119, 139, 143, 148})},
          {"D2GAME_SkillStartFunctionTable", Range(66, 77, {28, 29})}}},
        {"InstallClientSkillStartFunctions", {{"D2CLIENT_ClientSkillFunctionTable2", Range(54, 58)}}},
        {"InstallSkillDescFunctions", {{"D2CLIENT_SkillDescDamageFunctionTable", {11, 15, 16, 25, 26, 27, 28}}}},
        {"InstallUnitEventCallbacks",
         {{"D2GAME_UnitEventFunctionTable", {6, 7, 15, 16, 19, 22, 23, 24, 25, 27, 32, 33}}}},
        {"InstallObjectFunctions", {{"D2GAME_ObjectOperateFunctionTable", {4, 15, 35, 36, 37, 38, 74, 75, 76}}}},
        // Row n's turn function is entry 4 n + 2; row 106's setup function entry 4 n + 1.
        {"InstallMonsterAiFunctions",
         {{"D2GAME_MonsterAiTable", {26,  30,  90,  102, 130, 142, 182, 190, 198, 202, 206, 214, 246, 286,
                                     290, 350, 358, 374, 398, 410, 425, 458, 462, 482, 534, 542, 566}}}},
        {"InstallServerMissileHitFunctions", {{"D2GAME_MissileServerHitFunctionTable", {6, 7, 30, 50, 52, 60, 61}}}},
        {"InstallServerMissileDamageFunctions", {{"D2GAME_MissileServerDamageFunctionTable", Range(15, 18)}}},
        {"InstallClientMissileHitFunctions", {{"D2CLIENT_MissileFunctionTable2", {5, 65, 66, 67}}}},
        {"InstallClientMissileDoFunctions", {{"D2CLIENT_MissileFunctionTable", {8, 69}}}},
        // Record n's function is entry 3 n.
        {"InstallShrineFunctions", {{"D2GAME_ShrineFunctionTable", {18, 21, 24, 27, 30, 33, 36, 39, 42, 45, 54}}}},
        {"InstallItemPropertyFunction", {{"D2COMMON_ItemPropertyFunctionTable", {25}}}},
        {"InstallPacketSlotHook", {{"D2GAME_OffFA3F8", {4}}}},
    };
    ASSERT_EQ(FunctionTableEntryLists().size(), std::size(lists));
    for (size_t i = 0; i < std::size(lists); ++i) {
        const ListCase& expected = lists[i];
        const EntryList& list = FunctionTableEntryLists()[i];
        EXPECT_EQ(list.installer, expected.installer);

        std::vector<Table> actual;
        std::string pending;
        for (const TableRow& row : list.rows) {
            if (actual.empty() || actual.back().table != row.tableName) actual.push_back({row.tableName, {}});
            actual.back().indexes.push_back(row.index);
            EXPECT_NE(std::string(row.name), "") << row.tableName << " " << row.index;
            if (row.pending()) pending += " " + std::to_string(row.index) + " " + row.name + ";";
        }
        ASSERT_EQ(actual.size(), expected.tables.size()) << expected.installer;
        for (size_t t = 0; t < actual.size(); ++t) {
            EXPECT_EQ(actual[t].table, expected.tables[t].table) << expected.installer;
            EXPECT_EQ(actual[t].indexes, expected.tables[t].indexes) << expected.installer << " " << actual[t].table;
        }
        if (!pending.empty()) std::cout << expected.installer << ", pending:" << pending << "\n";
    }
    // Every row of the monster AI table is built.
    for (const EntryList& list : FunctionTableEntryLists()) {
        if (std::string(list.installer) != "InstallMonsterAiFunctions") continue;
        EXPECT_EQ(list.rows.size(), 27u);
        for (const TableRow& row : list.rows) EXPECT_FALSE(row.pending()) << row.name;
    }
    // The counts as the tables give them: 5; 21, 61, 14; 12; 9; 1, and 5, 7, 7, 4, 4, 2. The ten skill,
    // missile and object tables hold 134 of the rows.
    EXPECT_EQ(lists[1].tables[0].indexes.size(), 21u);
    EXPECT_EQ(lists[1].tables[1].indexes.size(), 61u);
    EXPECT_EQ(lists[1].tables[2].indexes.size(), 14u);
    size_t rows = 0;
    for (const EntryList& list : FunctionTableEntryLists())
        for (const TableRow& row : list.rows)
            if (std::string(row.tableName) != "D2GAME_Off107238" &&
                std::string(row.tableName) != "D2GAME_UnitEventFunctionTable" &&
                std::string(row.tableName) != "D2GAME_OffFA3F8" &&
                std::string(row.tableName) != "D2GAME_MonsterAiTable" &&
                std::string(row.tableName) != "D2GAME_ShrineFunctionTable" &&
                std::string(row.tableName) != "D2COMMON_ItemPropertyFunctionTable") {
                ++rows;
            }
    EXPECT_EQ(rows, 134u);
}

// After every installer: each live row's function at its index in the ten
// tables (and the packet slot), every other index still the host's.
TEST_F(FunctionTableInstallers, AllTogetherEveryOtherIndexKeepsTheHostsEntry) {
    std::vector<ExpectedWrite> all;
    for (const Case& c : Cases()) {
        EXPECT_EQ(c.install(), 1) << c.installer;
        all.insert(all.end(), c.writes.begin(), c.writes.end());
    }
    EXPECT_EQ(tables_->Changed(), tables_->ChangedBy(all));
}

TEST_F(FunctionTableInstallers, SkillNoOpAnswersThroughBothOfItsSlots) {
    ASSERT_EQ(InstallSkillFunctions(), 1);
    const uint32_t doEntry = WordAt(EntryAddress(acc::D2GAME_SkillDoFunctionTable, 167));
    const uint32_t startEntry = WordAt(EntryAddress(acc::D2GAME_SkillStartFunctionTable, 69));
    EXPECT_EQ(doEntry, startEntry);
    EXPECT_EQ(doEntry, HostWord(reinterpret_cast<const void*>(&MrvnEdge_SkillNoOp)));

    Unit* caster = world().AddMonster(7);
    for (uint32_t entry : {doEntry, startEntry}) {
        const sim::Regs in{.eax = 0xEAEAEAEA,
                           .ecx = HostWord(world().game()),
                           .edx = HostWord(caster),
                           .ebx = 0xB0B0B0B0,
                           .esi = 0x51515151,
                           .edi = 0xD1D1D1D1,
                           .ebp = 0xBEBEBEBE};
        const sim::CallOutcome out =
            sim::CallWithRegisters(reinterpret_cast<const void*>(entry), in, {/*skill*/ 142, /*level*/ 3}, 4);
        EXPECT_EQ(out.regs.eax, 1u);
        EXPECT_EQ(out.bytesRemoved, 8);
        EXPECT_EQ(out.regs.ebx, in.ebx);
        EXPECT_EQ(out.regs.esi, in.esi);
        EXPECT_EQ(out.regs.edi, in.edi);
        EXPECT_EQ(out.regs.ebp, in.ebp);
    }
}

TEST_F(FunctionTableInstallers, ARefusedProtectionChangeLeavesOnlyThatWriteUndone) {
    std::vector<ExpectedWrite> all;
    for (const Case& c : Cases()) all.insert(all.end(), c.writes.begin(), c.writes.end());
    struct Refused {
        const char* what;
        uintptr_t address;
    };
    const Refused refused[] = {
        {"server do entry 167", EntryAddress(acc::D2GAME_SkillDoFunctionTable, 167)},
        {"the item code list", BoundAddress(acc::D2GAME_Off106F0C)},
        {"the pierce stat of element 4", BoundAddress(acc::D2GAME_DamageTypeTable) + 0xBC},
        {"monster-modifier event 104", EntryAddress(acc::D2GAME_MonsterModEventTable, 104)},
        {"game function entry 4", EntryAddress(acc::D2GAME_OffFA3F8, 4)},
    };
    for (const Refused& r : refused) {
        tables_->Fill();
        sim::FailProtectionChange(reinterpret_cast<void*>(r.address), 4);
        for (const Case& c : Cases()) EXPECT_EQ(c.install(), 1) << r.what << ": " << c.installer;

        // The write that asked for the refused change is the one left undone.
        // Function-table rows open each page of a table once, so that write is
        // the first one into the page, not always the word named above.
        const auto changed = tables_->Changed();
        int undone = 0;
        for (size_t i = 0; i < all.size(); ++i) {
            if ((all[i].address & ~uintptr_t{0xFFF}) != (r.address & ~uintptr_t{0xFFF})) continue;
            std::vector<ExpectedWrite> made = all;
            made.erase(made.begin() + static_cast<std::ptrdiff_t>(i));
            if (tables_->ChangedBy(made) == changed) ++undone;
        }
        EXPECT_EQ(undone, 1) << r.what;
    }
}

}   // namespace
}   // namespace mrvn
