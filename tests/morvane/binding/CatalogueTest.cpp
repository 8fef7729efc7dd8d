/*
 * Checks the host catalogue of accessors, in this order: per-module counts of thunk and cell rows,
 * unique names and addresses, the naming rule, and the values of chosen rows. It then checks how
 * binding fills slots. BindAllCells writes each cell's resolved host address into its slot, while
 * every thunk keeps a zero slot and is checked through BoundAddress. AddEveryHostModule must run
 * before binding so that every module and ordinal resolves. The death tests show that binding ends
 * with a fatal error when a cell has no value for the selected version, or when its module cannot
 * be loaded.
 */
#include "morvane/binding/HostCatalogue.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include <fmt/format.h>

#include "morvane/binding/Resolver.h"
#include "tests/morvane/binding/BindingTestSupport.h"

namespace mrvn::test {
namespace {

using CatalogueTest = BindingTest;

TEST_F(CatalogueTest, HoldsTheHostsAddressesPerModuleAndKind) {
    struct Count {
        int thunks = 0, cells = 0;
    };
    // Each pair is {thunks, cells} per file name. Thunks add up to 603 and cells to 477, giving
    // the 1080 rows checked below.
    const std::map<std::string, std::pair<int, int>> expected = {
        {"D2CLIENT.dll", {155, 195}}, {"D2COMMON.dll", {267, 33}}, {"D2GFX.dll", {9, 0}},      {"D2LANG.dll", {6, 0}},
        {"D2WIN.dll", {20, 1}},       {"D2NET.dll", {1, 2}},       {"D2GAME.dll", {114, 234}}, {"D2LAUNCH.dll", {0, 1}},
        {"FOG.dll", {12, 0}},         {"STORM.dll", {5, 0}},       {"D2CMP.dll", {7, 0}},      {"D2MULTI.dll", {2, 3}},
        {"D2MCPCLIENT.dll", {0, 4}},  {"D2SOUND.dll", {5, 4}},
    };
    std::map<std::string, std::pair<int, int>> counted;
    int withSecondValue = 0;
    for (const HostAccessor* accessor : HostCatalogue()) {
        const char* file = ResolverModuleName(accessor->module);
        ASSERT_NE(file, nullptr) << accessor->name;
        auto& count = counted[file];
        (accessor->kind == AccessorKind::Thunk ? count.first : count.second)++;
        // A non-zero values[1] marks a row that has a second value.
        if (accessor->values[1] != 0) ++withSecondValue;
    }
    EXPECT_EQ(counted, expected);
    EXPECT_EQ(HostCatalogue().size(), 1080u);
    EXPECT_EQ(withSecondValue, 51);
}

TEST_F(CatalogueTest, NamesAreUniqueAndFollowTheModuleAndValue) {
    std::set<std::string> names;
    std::set<std::pair<int32_t, int32_t>> addresses;
    for (const HostAccessor* accessor : HostCatalogue()) {
        const std::string name = accessor->name;
        EXPECT_TRUE(names.insert(name).second) << "duplicate name " << name;
        // Uniqueness is keyed on module plus first value, so the same offset may appear in two
        // modules.
        EXPECT_TRUE(addresses.insert({accessor->module, accessor->values[0]}).second) << "duplicate address " << name;
        EXPECT_NE(accessor->values[0], 0) << name;
        EXPECT_EQ(accessor->slot, 0u) << name;

        // D2COMMON_GetUnitStat: upper-case module name without ".dll", underscore, role.
        std::string prefix = ResolverModuleName(accessor->module);
        // Dropping the last four characters removes ".dll"; "D2COMMON.dll" gives the prefix
        // "D2COMMON_".
        prefix = prefix.substr(0, prefix.size() - 4) + "_";
        EXPECT_EQ(name.rfind(prefix, 0), 0u) << name;
        // A neutral name is the 1.0.13.60 value: _Ord10867, _Off11240.
        const std::string role = name.substr(prefix.size());
        const int32_t v = accessor->values[0];
        // A negative value is an ordinal and a positive one an offset in upper-case hex: -10678
        // gives "Ord10678" and 0xD1790 gives "OffD1790", matching D2COMMON_Ord10678 and
        // D2GAME_OffD1790 below.
        const std::string neutral = v < 0 ? fmt::format("Ord{}", -v) : fmt::format("Off{:X}", v);
        // Only roles made of Ord or Off followed solely by upper-case hex digits are checked; a
        // role such as GetUnitStat is skipped.
        if ((role.rfind("Ord", 0) == 0 || role.rfind("Off", 0) == 0) &&
            role.find_first_not_of("0123456789ABCDEF", 3) == std::string::npos) {
            EXPECT_EQ(role, neutral) << name;
        }
    }
}

TEST_F(CatalogueTest, RowsCarryTheirValues) {
    struct Case {
        const HostAccessor& accessor;
        AccessorKind kind;
        int32_t v60, v64;
    };
    // A v64 of zero means the row has no second value.
    const Case cases[] = {
        {acc::D2COMMON_GetUnitStat, AccessorKind::Thunk, -10973, -10550},
        {acc::D2COMMON_Ord10678, AccessorKind::Thunk, -10678, 0},
        {acc::D2GAME_OffD1790, AccessorKind::Thunk, 0xD1790, 0},
        {acc::D2WIN_LoadArchive, AccessorKind::Cell, 0x7E60, 0},
        {acc::D2CLIENT_ScreenWidth, AccessorKind::Cell, 0xDBC48, 0xF7034},
        {acc::D2MULTI_Off38F18, AccessorKind::Cell, 0x38F18, 0x1C150},
        {acc::STORM_RegLoadString, AccessorKind::Thunk, -422, 0},
        {acc::D2SOUND_Off8B50, AccessorKind::Cell, 0x8B50, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.accessor.kind, c.kind) << c.accessor.name;
        EXPECT_EQ(c.accessor.values[0], c.v60) << c.accessor.name;
        EXPECT_EQ(c.accessor.values[1], c.v64) << c.accessor.name;
    }
}

// Registers every resolver module, large enough for its highest offset, and
// exports every ordinal the catalogue names at a distinct address.
void AddEveryHostModule() {
    // highest keeps each module's largest value across both values. Ordinals are negative and
    // never raise it, so a module with only ordinals keeps the map default 0.
    std::map<int32_t, int32_t> highest;
    for (const HostAccessor* accessor : HostCatalogue()) {
        for (int32_t value : accessor->values) highest[accessor->module] = std::max(highest[accessor->module], value);
    }
    for (int module = 0; module < kResolverModuleCount; ++module) {
        // The size is the highest offset plus 0x1000, but at least 0x10000; a highest offset of
        // 0xF7034 gives 0xF8034 bytes.
        sim::AddModule(ResolverModuleName(module), std::max(highest[module] + 0x1000, 0x10000));
    }
    for (const HostAccessor* accessor : HostCatalogue()) {
        const char* file = ResolverModuleName(accessor->module);
        for (int32_t value : accessor->values) {
            // An ordinal's export lies below 0x1000 * 16 = 0x10000, which the minimum module size
            // covers; ordinal 10973 gives 10973 % 0x1000 = 0xADD, so it lands at base + 0xADD0.
            if (value < 0) sim::SetExport(file, -value, sim::ModuleBase(file) + (-value % 0x1000) * 16);
        }
    }
}

TEST_F(CatalogueTest, TheBindingStepBindsEveryCellAndNoThunk) {
    AddEveryHostModule();
    BindAllCells();
    for (HostAccessor* accessor : HostCatalogue()) {
        if (accessor->kind == AccessorKind::Thunk) {
            EXPECT_EQ(accessor->slot, 0u) << accessor->name;
            continue;
        }
        EXPECT_EQ(accessor->slot,
                  reinterpret_cast<uintptr_t>(ResolveGameAddress(accessor->module, accessor->values[0])))
            << accessor->name;
        EXPECT_NE(accessor->slot, 0u) << accessor->name;
    }
    // A cell returns its slot, which holds the host address.
    EXPECT_EQ(D2CLIENT_ScreenWidth(), &acc::D2CLIENT_ScreenWidth.slot);
    EXPECT_EQ(*D2CLIENT_ScreenWidth(), reinterpret_cast<uintptr_t>(sim::ModuleBase("D2CLIENT.dll") + 0xDBC48));
    // Per the comparison here, CellTarget gives the slot's host address as a pointer to the named
    // type.
    EXPECT_EQ(CellTarget<uint8_t>(D2WIN_LoadArchive), sim::ModuleBase("D2WIN.dll") + 0x7E60);
}

TEST_F(CatalogueTest, EveryThunkBindsToItsAddress) {
    AddEveryHostModule();
    for (HostAccessor* accessor : HostCatalogue()) {
        if (accessor->kind != AccessorKind::Thunk) continue;
        EXPECT_EQ(BoundAddress(*accessor),
                  reinterpret_cast<uintptr_t>(ResolveGameAddress(accessor->module, accessor->values[0])))
            << accessor->name;
    }
}

TEST_F(CatalogueTest, ACatalogueThunkCallsTheHostExport) {
    sim::AddModule("D2COMMON.dll", 0x10000);
    sim::Recorder getUnitStat(42, 12);
    sim::SetExport("D2COMMON.dll", 10973, getUnitStat.entry());
    int unit = 0;
    // The Recorder's first argument is the value the call answers, 42 here; stack[0] to stack[2]
    // hold the three arguments in call order.
    const int value = HostCall<int MRVN_STDCALL(void*, int, int)>(D2COMMON_GetUnitStat)(&unit, 12, 0);
    EXPECT_EQ(value, 42);
    ASSERT_EQ(getUnitStat.calls().size(), 1u);
    EXPECT_EQ(getUnitStat.last().stack.at(0), reinterpret_cast<uintptr_t>(&unit));
    EXPECT_EQ(getUnitStat.last().stack.at(1), 12u);
    EXPECT_EQ(getUnitStat.last().stack.at(2), 0u);
}

TEST_F(CatalogueTest, OnTheNewerBuildCellsWithASecondValueBindToIt) {
    SetGameVersionForTests(1);
    AddEveryHostModule();
    EXPECT_EQ(*D2CLIENT_ScreenWidth(), reinterpret_cast<uintptr_t>(sim::ModuleBase("D2CLIENT.dll") + 0xF7034));
    EXPECT_EQ(*D2LAUNCH_GameInfo(), reinterpret_cast<uintptr_t>(sim::ModuleBase("D2LAUNCH.dll") + 0x25B30));
}

using CatalogueDeathTest = CatalogueTest;

TEST_F(CatalogueDeathTest, OnTheNewerBuildACellWithoutASecondValueStopsTheLoad) {
    SetGameVersionForTests(1);
    AddEveryHostModule();
    // The comma operator runs LogToStderr first, so the fatal message reaches stderr, where
    // EXPECT_EXIT matches the pattern.
    EXPECT_EXIT((LogToStderr(), BindAllCells()), EndedByFatalError,
                "D2CLIENT_DrawTile \\(D2CLIENT\\.dll, no value\\) for game version 1\\.0\\.13\\.64");
}

TEST_F(CatalogueDeathTest, ACellWhoseModuleIsMissingStopsTheLoad) {
    AddEveryHostModule();
    // The module is marked Absent only after AddEveryHostModule registered it, so binding reaches
    // a cell in it and cannot load the module.
    sim::FindModule("D2MCPCLIENT.dll")->state = sim::ModuleState::Absent;
    EXPECT_EXIT((LogToStderr(), BindAllCells()), EndedByFatalError,
                "D2MCPCLIENT_CurrentRequestId \\(D2MCPCLIENT\\.dll, offset 0xAEB4\\).*cannot be loaded");
}

}   // namespace
}   // namespace mrvn::test
