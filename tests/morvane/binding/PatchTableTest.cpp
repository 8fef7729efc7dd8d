// The one ordered main table: its shape (counts, order, overlaps) and the
// bytes that applying it leaves in zeroed host images.
#include <gtest/gtest.h>

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/BridgeRows.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/BytePatchTable.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/PatchAppliers.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/core/GameVersion.h"
#include "morvane/top/OwnPatchData.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHostTest.h"
#include "tests/morvane/binding/BindingTestSupport.h"
#include "tests/morvane/binding/PatchHostImages.h"
#include "tests/morvane/binding/PatchSiteBytes.h"

namespace mrvn {
namespace {

using namespace mrvn::testing;

bool IsHook(PatchKind kind) {
    return kind == PatchKind::RetargetToOwn || kind == PatchKind::RetargetToBridge || kind == PatchKind::NewCallToOwn ||
           kind == PatchKind::NewCallToBridge || kind == PatchKind::OwnFunctionPointer;
}

TEST(PatchTableShape, CountsPerKindAndModule) {
    std::map<PatchKind, int> kinds;
    std::map<int, int> modules;
    for (const PatchRow& row : PatchRows()) {
        ++kinds[row.kind];
        ++modules[row.module];
    }
    // Kinds whose every record is in the table already.
    EXPECT_EQ(kinds[PatchKind::CallOpener], 46);
    EXPECT_EQ(kinds[PatchKind::NewCallToOwn], 10);
    EXPECT_EQ(kinds[PatchKind::NewCallToBridge], 36);
    EXPECT_EQ(kinds[PatchKind::HostRoutine], 7);
    EXPECT_EQ(kinds[PatchKind::OwnDataAddress], 31);
    EXPECT_EQ(kinds[PatchKind::BufferSize], 116);
    EXPECT_EQ(kinds[PatchKind::PlainValue], 1);
    EXPECT_EQ(kinds[PatchKind::NopFill], 87);
    EXPECT_EQ(kinds[PatchKind::ByteFill], 274);
    // Hook kinds fill up as their functions are built.
    EXPECT_LE(kinds[PatchKind::RetargetToOwn], 337);
    EXPECT_LE(kinds[PatchKind::RetargetToBridge], 468);
    EXPECT_LE(kinds[PatchKind::OwnFunctionPointer], 28);

    // D2Common: the stated total is 208, but the sites listed one by one come to 210 (every one of its rows
    // names a listed site, D2Common+0x182ED included), and 211 with the vendor price's call at D2Common+0x29D7E,
    // which only its bridge's row names; the largest figure is the bound until the host settles it.
    // D2Game: the stated total is 690; with the two stash placement sites that the stash hook is listed
    // with (D2Game+0xD77AA, and D2Client+0x82737 within D2Client's 436) it comes to 691.
    const std::map<int, int> moduleTotals = {{kD2Game, 691},  {kD2Client, 436}, {kD2Common, 211}, {kD2Multi, 39},
                                             {kD2Launch, 38}, {kD2Sound, 14},   {kBnclient, 4},   {kFog, 4},
                                             {kD2Lang, 3},    {kD2Win, 2},      {kD2Gfx, 2},      {kD2MCPClient, 1}};
    for (auto [module, count] : modules) {
        ASSERT_TRUE(moduleTotals.count(module)) << "no records expected in module " << module;
        EXPECT_LE(count, moduleTotals.at(module)) << "module " << module;
    }
    // Modules without hooks, and Bnclient, are complete now; every module is once the table is.
    EXPECT_EQ(modules[kD2Lang], 3);
    EXPECT_EQ(modules[kD2Win], 2);
    EXPECT_EQ(modules[kD2MCPClient], 1);
    EXPECT_EQ(modules[kBnclient], 4);
    if (PatchRows().size() == 1441) {
        for (auto [module, count] : moduleTotals) EXPECT_EQ(modules[module], count) << "module " << module;
    }
    EXPECT_LE(PatchRows().size(), 1441u);
}

TEST(PatchTableShape, RowsAreWellFormedAndInOrder) {
    const auto rows = PatchRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const PatchRow& row = rows[i];
        SCOPED_TRACE(::testing::Message()
                     << "row " << i << " module " << row.module << " +0x" << std::hex << row.offset);
        EXPECT_GE(row.module, 0);
        EXPECT_LT(row.module, kGameModuleCount);
        EXPECT_NE(row.offset, 0u);
        EXPECT_LE(row.size, kMaxFillSize);
        EXPECT_EQ(row.size != 0, row.isFill() || row.kind == PatchKind::CallOpener);
        EXPECT_GE(row.offset, row.siteOffset());   // a site starts at or before its rows
        if (i > 0) {
            const PatchRow& before = rows[i - 1];
            EXPECT_TRUE(before.module < row.module ||
                        (before.module == row.module && before.siteOffset() <= row.siteOffset()))
                << "rows are ordered by module, then site";
        }
        // A new call is its opener directly followed by its rel32, in one site.
        if (row.kind == PatchKind::CallOpener) {
            ASSERT_LT(i + 1, rows.size());
            const PatchRow& call = rows[i + 1];
            EXPECT_TRUE(call.kind == PatchKind::NewCallToOwn || call.kind == PatchKind::NewCallToBridge);
            EXPECT_EQ(call.offset, row.offset + 1);
            EXPECT_EQ(call.siteOffset(), row.siteOffset());
        }
        if (row.kind == PatchKind::NewCallToOwn || row.kind == PatchKind::NewCallToBridge) {
            ASSERT_GT(i, 0u);
            EXPECT_EQ(rows[i - 1].kind, PatchKind::CallOpener);
        }
    }
}

// Two records may write the same byte only as a fill overwritten, later in
// its own site, by the record that opens or finishes that site.
TEST(PatchTableShape, OverlapsAreOnlyFillThenOverwriteInOneSite) {
    const auto rows = PatchRows();
    int intended = 0;
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t j = i + 1; j < rows.size(); ++j) {
            const PatchRow& a = rows[i];
            const PatchRow& b = rows[j];
            if (a.module != b.module || a.offset >= b.offset + b.length() || b.offset >= a.offset + a.length())
                continue;
            EXPECT_TRUE(a.isFill() && a.siteOffset() == b.siteOffset())
                << "module " << a.module << std::hex << ": +0x" << a.offset << " and +0x" << b.offset;
            ++intended;
        }
    EXPECT_GT(intended, 0);   // the table does use fill-then-overwrite (D2Game+0x6D13E)
}

// ---- fills that belong to a hook or to own data ----------------------------------

// Bytes written to make room for a hook's call (or to follow its result), and
// counts that match own data, each with what it belongs to: written alone they
// would change host code while the host's own call still runs there.
struct Belonging {
    GameModule module;
    uint32_t fill;    // offset of the fill or count row
    uint32_t owner;   // offset of the hook row, or of the own-data row
};
const Belonging kBelongings[] = {
    {kD2Client, 0x518CD, 0x518C5},   // 28 no-operations after the call to SkipSpecialMonsters
    {kD2Client, 0x65703, 0x656F8},   // table B's count beside table B's address
    {kD2Client, 0xC1DCD, 0xC1DC2},
    {kD2Client, 0xC23D0, 0xC23C5},
    {kD2Common, 0x2703B, 0x27052},   // host check that IsHirelingBodySlotAllowed's new call takes over
    {kD2Common, 0x39DA0, 0x39D9A},   // 13 no-operations after the call to OnStatValueSetHook
    {kD2Common, 0x3A74F, 0x3A75B},   // the unit, not its stat list, for AddStatToUnitListHook
    {kD2Game, 0xEC4F, 0xEC43},       // jump after the call to ConditionalOrd10890Hook
    {kD2Game, 0x20A15, 0x20A0B},     // jump condition of IsSpecialObjectClass's flags
    {kD2Game, 0x3EE8A, 0x3EE8E},     // push edi: HasMissileHitCooldown's second argument
    {kD2Game, 0x3EF7F, 0x3EF82},     // push edi: StartMissileHitCooldown's first argument (the missile)
    {kD2Game, 0x3F006, 0x3F009},
    {kD2Game, 0x4338F, 0x43387},   // 60 no-operations after the call to IsItemOfTypes4To41
    {kD2Game, 0xBD361, 0xBD347},   // jump condition of IsStateIdInSummonAtCasterList's flags
    {kD2Game, 0xCFC58, 0xCFC62},   // before the call to CheckSpecialItemRule271Or359
    {kD2Game, 0xDEE85, 0xDEE9D},   // before the call to ApplyDamageHook
};

const PatchRow* RowAt(std::span<const PatchRow> rows, GameModule module, uint32_t offset) {
    for (const PatchRow& row : rows)
        if (row.module == module && row.offset == offset) return &row;
    return nullptr;
}

TEST(PatchTableShape, FillsAreInTheSiteOfTheHookOrDataTheyBelongTo) {
    for (const Belonging& b : kBelongings) {
        SCOPED_TRACE(::testing::Message() << "module " << b.module << std::hex << " fill +0x" << b.fill);
        const PatchRow* fill = RowAt(PatchRows(), b.module, b.fill);
        const PatchRow* owner = RowAt(PatchRows(), b.module, b.owner);
        ASSERT_NE(fill, nullptr);
        ASSERT_NE(owner, nullptr) << "no row for what the fill belongs to";
        EXPECT_TRUE(fill->isFill());
        EXPECT_TRUE(IsHook(owner->kind) || owner->kind == PatchKind::OwnDataAddress);
        EXPECT_EQ(fill->siteOffset(), owner->siteOffset());
    }
}

// Beyond the list: no fill lies within a few bytes of a hook's call (its
// opcode byte and rel32) unless it is in that hook's site. Hooks are the
// table's own hook rows and every site of an inbound bridge.
TEST(PatchTableShape, NoFillBesideAHookOutsideItsSite) {
    constexpr uint32_t kBeside = 8;
    struct HookPlace {
        int module;
        uint32_t rel32;
    };
    std::vector<HookPlace> hooks;
    for (const PatchRow& row : PatchRows())
        if (IsHook(row.kind) && row.kind != PatchKind::OwnFunctionPointer) hooks.push_back({row.module, row.offset});
    for (const auto& inbound : bridges::kInboundRows)
        for (int i = 0; i < inbound.siteCount; ++i)
            for (int m = 0; m < kGameModuleCount; ++m) {
                const std::string file = gModuleTable[m].name;
                if (strcasecmp(file.substr(0, file.size() - 4).c_str(), inbound.sites[i].module) == 0)
                    hooks.push_back({m, inbound.sites[i].offset});
            }
    ASSERT_GT(hooks.size(), 500u);

    for (const PatchRow& fill : PatchRows()) {
        if (!fill.isFill()) continue;
        for (const HookPlace& hook : hooks) {
            if (hook.module != fill.module) continue;
            const uint32_t first = hook.rel32 - 1, end = hook.rel32 + 4;   // E8 and rel32
            const bool beside = fill.offset < end + kBeside && first < fill.offset + fill.length() + kBeside;
            if (!beside) continue;
            const PatchRow* row = RowAt(PatchRows(), static_cast<GameModule>(hook.module), hook.rel32);
            EXPECT_TRUE(row != nullptr && row->siteOffset() == fill.siteOffset())
                << "module " << fill.module << std::hex << ": fill +0x" << fill.offset << " beside the hook at +0x"
                << hook.rel32 << " but not in its site";
        }
    }
}

// ---- applying the table to zeroed images ----------------------------------------

class PatchTableApplyTest : public SimHostTest {
protected:
    void SetUp() override {
        SimHostTest::SetUp();
        UnbindAllForTests();
        SetGameVersionForTests(0);
        AddHostImages();
        sim::SetExport("D2COMMON.dll", 10678, Base(kD2Common) + 0x1000);
        sim::SetExport("D2COMMON.dll", 10887, Base(kD2Common) + 0x2000);
        savedScreen = gControlsScreenTables;
        savedCapture = gCaptureTables;
        std::copy(std::begin(TimedEventHandlerTable), std::end(TimedEventHandlerTable), savedTimed.begin());
    }
    void TearDown() override {
        gControlsScreenTables = savedScreen;
        gCaptureTables = savedCapture;
        std::copy(savedTimed.begin(), savedTimed.end(), std::begin(TimedEventHandlerTable));
        SetGameVersionForTests(-1);
        UnbindAllForTests();
        SimHostTest::TearDown();
    }

    // Stands in for the own functions, bridges and handlers not built yet.
    void CompleteOwnData() {
        for (auto& record : gControlsScreenTables.screen) record.handler = 0x7E000000;
        for (auto& record : gControlsScreenTables.menu) record.handler = 0x7E000004;
        for (auto& record : gCaptureTables.keys) record.handler = 0x7E000008;
        for (auto& record : gCaptureTables.buttons) record.handler = 0x7E00000C;
        TimedEventHandlerTable[3] = 0x7E000010;
    }
    static std::vector<PatchRow> RowsWithEveryHookBuilt() {
        std::vector<PatchRow> rows(PatchRows().begin(), PatchRows().end());
        for (PatchRow& row : rows)
            if (IsHook(row.kind) && !row.target) row.target = reinterpret_cast<const void*>(0x7D000000 + row.offset);
        return rows;
    }

    uint32_t HostAddressNamed(const std::string& name) {
        if (name == "D2COMMON_Ord10678") return Address(Base(kD2Common) + 0x1000);
        if (name == "D2COMMON_SetUnitStat") return Address(Base(kD2Common) + 0x2000);
        if (name == "D2COMMON_Off252DB") return Address(Base(kD2Common) + 0x252DB);
        ADD_FAILURE() << "unknown host routine " << name;
        return 0;
    }
    uint32_t OwnDataNamed(const std::string& name) {
        if (name == "table T") return Address(TimedEventHandlerTable);
        if (name == "buffer L") return Address(gLevelTypeBuffer);
        if (name == "table A") return Address(&gControlsScreenTables.screen[0]);
        if (name == "table B") return Address(&gControlsScreenTables.menu[0]);
        if (name == "table C") return Address(&gCaptureTables.keys[0]);
        if (name == "table D") return Address(&gCaptureTables.buttons[0]);
        ADD_FAILURE() << "unknown own data " << name;
        return 0;
    }

    // Expected byte per (module, offset); -1 marks a masked hook slot.
    using Expectation = std::map<std::pair<int, uint32_t>, int>;
    Expectation ExpectedBytes() {
        static const std::map<std::string, GameModule> modules = {
            {"D2Client", kD2Client}, {"D2Common", kD2Common},       {"D2Game", kD2Game},
            {"D2Win", kD2Win},       {"D2Lang", kD2Lang},           {"D2Launch", kD2Launch},
            {"D2Multi", kD2Multi},   {"D2MCPClient", kD2MCPClient}, {"Bnclient", kBnclient}};
        Expectation expected;
        std::istringstream lines(kPatchSiteBytes);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.empty()) continue;
            std::istringstream in(line);
            std::string moduleName, offsetText;
            in >> moduleName >> offsetText;
            const GameModule module = modules.at(moduleName);
            uint32_t at = std::stoul(offsetText.substr(1), nullptr, 16);
            auto put = [&](int byte) { expected[{module, at++}] = byte; };
            auto putDword = [&](uint32_t v) {
                for (int k = 0; k < 4; ++k) put((v >> (8 * k)) & 0xFF);
            };
            std::string token;
            while (in >> token) {
                if (token[0] == '[') {
                    std::string rest;
                    while (token.back() != ']' && in >> rest) token += " " + rest;
                    const std::string inner = token.substr(1, token.size() - 2);
                    if (inner == "hook rel32") {
                        for (int k = 0; k < 4; ++k) put(-1);
                    } else if (inner.rfind("rel32 to `", 0) == 0) {
                        const uint32_t end = Address(Base(module) + at + 4);
                        putDword(HostAddressNamed(inner.substr(10, inner.size() - 11)) - end);
                    } else if (inner.rfind("address of `", 0) == 0) {
                        putDword(HostAddressNamed(inner.substr(12, inner.size() - 13)));
                    } else {
                        const std::string what = inner.substr(11);   // after "address of "
                        const size_t plus = what.find(" + ");
                        const uint32_t displacement = plus == std::string::npos ? 0 : std::stoul(what.substr(plus + 3));
                        putDword(OwnDataNamed(what.substr(0, plus)) + displacement);
                    }
                    continue;
                }
                const int byte = std::stoi(token, nullptr, 16);
                std::streampos mark = in.tellg();
                std::string x;
                if (in >> x && x == "x") {
                    int count;
                    in >> count;
                    for (int k = 0; k < count; ++k) put(byte);
                } else {
                    in.clear();
                    in.seekg(mark);
                    put(byte);
                }
            }
        }
        std::istringstream buffers(kBufferSizeOperands);
        while (std::getline(buffers, line)) {
            if (line.empty()) continue;
            std::istringstream in(line);
            std::string valueText, offsetText;
            in >> valueText;
            const uint32_t value = std::stoul(valueText, nullptr, 16);
            while (in >> offsetText) {
                uint32_t at = std::stoul(offsetText.substr(1), nullptr, 16);
                for (int k = 0; k < 4; ++k) expected[{kD2Game, at++}] = (value >> (8 * k)) & 0xFF;
            }
        }
        return expected;
    }

    std::array<uint32_t, kTimedEventTypes> savedTimed{};
    ControlsScreenTables savedScreen{};
    CaptureTables savedCapture{};
};

// Every byte of every image is what the listed final bytes say, zero elsewhere.
TEST_F(PatchTableApplyTest, GoldenFinalBytesWithHookSlotsMasked) {
    CompleteOwnData();
    PrepareOwnPatchData();
    const std::vector<PatchRow> rows = RowsWithEveryHookBuilt();
    const std::vector<PatchRecord> table = BuildPatchTable(rows);
    ASSERT_EQ(table.size(), rows.size() + 1);   // nothing withheld once everything exists
    ASSERT_EQ(ApplyPatchTable(table), 1);

    Expectation expected = ExpectedBytes();
    EXPECT_EQ(expected.size(), 2004u + 116u * 4u);   // bytes listed, so a parsing slip shows
    // Hook records, those at the listed slots and those added since, are the hooks' own business.
    for (const PatchRow& row : rows)
        if (IsHook(row.kind))
            for (uint32_t k = 0; k < 4; ++k) expected[{row.module, row.offset + k}] = -1;
    int mismatches = 0;
    for (const HostImage& image : HostImages()) {
        const uint8_t* base = Base(image.module);
        for (uint32_t offset = 0; offset < image.size; ++offset) {
            auto it = expected.find({image.module, offset});
            const int want = it == expected.end() ? 0 : it->second;
            if (want < 0 || base[offset] == want) continue;
            if (++mismatches <= 20)
                ADD_FAILURE() << image.name << "+0x" << std::hex << offset << ": 0x" << int(base[offset])
                              << " instead of 0x" << want;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// A site goes in whole or not at all: the table leaves out every site whose
// hook is not built and the records of incomplete own data. Every hook of
// today's table exists, so one hook site with a fill and one own-data site
// are made to wait here.
TEST_F(PatchTableApplyTest, SitesWaitingForTheirHooksOrDataAreNotWritten) {
    PrepareOwnPatchData();
    std::vector<PatchRow> rows(PatchRows().begin(), PatchRows().end());
    for (PatchRow& row : rows)
        if (row.module == kD2Client && row.offset == 0x518C5 && IsHook(row.kind)) row.target = kNotBuiltYet;
    gControlsScreenTables.menu[0].handler = 0;   // tables A and B incomplete
    std::vector<PatchRecordOrigin> origins;
    const std::vector<PatchRecord> table = BuildPatchTable(rows, &origins);
    ASSERT_EQ(ApplyPatchTable(table, origins), 1);
    std::map<std::pair<int, uint32_t>, bool> complete;
    for (const PatchRow& row : rows) {
        bool ready = !(IsHook(row.kind) && !row.target);
        if (row.kind == PatchKind::OwnDataAddress) ready = OwnDataReady(row.ownData);
        auto [it, fresh] = complete.try_emplace({row.module, row.siteOffset()}, ready);
        if (!fresh) it->second = it->second && ready;
    }
    int withheld = 0, written = 0;
    for (const PatchRow& row : rows) {
        const uint8_t* at = Base(row.module) + row.offset;
        bool anyWritten = false;
        for (uint32_t k = 0; k < row.length(); ++k) anyWritten |= at[k] != 0;
        if (!complete[{row.module, row.siteOffset()}]) {
            EXPECT_FALSE(anyWritten) << row.module << std::hex << " +0x" << row.offset;
            ++withheld;
        } else if (row.kind != PatchKind::ByteFill || row.value != 0) {
            EXPECT_TRUE(anyWritten) << row.module << std::hex << " +0x" << row.offset;
            ++written;
        }
    }
    EXPECT_GT(withheld, 0);
    EXPECT_GT(written, 0);
    EXPECT_EQ(ReadDword(Base(kD2Common) + 0x6CFF3), Address(gLevelTypeBuffer));   // buffer L is ready from load
}

// While what a fill belongs to is pending (a hook not built, table B without
// its handlers), the fill is not written; once it exists, it is.
TEST_F(PatchTableApplyTest, FillsWaitForWhatTheyBelongTo) {
    CompleteOwnData();
    PrepareOwnPatchData();
    const std::vector<PatchRow> built = RowsWithEveryHookBuilt();
    auto writes = [](const std::vector<PatchRecord>& table, GameModule module, uint32_t offset) {
        for (const PatchRecord& record : table)
            if (record.module == module && record.offset <= offset &&
                offset < record.offset + (record.size ? record.size : 4))
                return true;
        return false;
    };
    for (const Belonging& b : kBelongings) {
        SCOPED_TRACE(::testing::Message() << "module " << b.module << std::hex << " fill +0x" << b.fill);
        EXPECT_TRUE(writes(BuildPatchTable(built), b.module, b.fill));

        std::vector<PatchRow> pending = built;
        for (PatchRow& row : pending)
            if (row.module == b.module && row.offset == b.owner && IsHook(row.kind)) row.target = kNotBuiltYet;
        const uint32_t savedHandler = gControlsScreenTables.menu[0].handler;
        gControlsScreenTables.menu[0].handler = 0;   // table B incomplete
        const std::vector<PatchRecord> table = BuildPatchTable(pending);
        gControlsScreenTables.menu[0].handler = savedHandler;
        EXPECT_FALSE(writes(table, b.module, b.fill));
        EXPECT_FALSE(writes(table, b.module, b.owner));
    }
}

// Every hook that exists reaches its target: a rel32 lands on it (after an E8
// opener for a new call), a function pointer holds it.
TEST_F(PatchTableApplyTest, BuiltHooksReachTheirTargets) {
    CompleteOwnData();
    ASSERT_EQ(ApplyPatchTable(), 1);
    int built = 0;
    for (const PatchRow& row : PatchRows()) {
        if (!IsHook(row.kind) || !row.target) continue;
        ++built;
        const uint8_t* at = Base(row.module) + row.offset;
        const uint32_t target = Address(row.target);
        SCOPED_TRACE(::testing::Message() << "module " << row.module << std::hex << " +0x" << row.offset);
        if (row.kind == PatchKind::OwnFunctionPointer) {
            EXPECT_EQ(ReadDword(at), target);
            continue;
        }
        EXPECT_EQ(Address(at + 4) + ReadDword(at), target);
        if (row.kind == PatchKind::NewCallToOwn || row.kind == PatchKind::NewCallToBridge) {
            EXPECT_EQ(at[-1], 0xE8);
        }
    }
    EXPECT_GE(built, 8);   // the index redirects and the D2Common forward exist already
}

TEST_F(PatchTableApplyTest, OwnDataIsPointedAtOnlyWhenComplete) {
    const std::vector<PatchRow> rows = {OwnDataAddress(kD2Client, 0x656F8, kMenuTable, 0),
                                        OwnDataAddress(kD2Game, 0x8EE2F, kTimedEventHandlerTable, 0),
                                        OwnDataAddress(kD2Client, 0x11582, kCaptureButtonTable, 24)};
    // An earlier test of the same process may have filled the timed table: start from an empty one.
    std::fill(std::begin(TimedEventHandlerTable), std::end(TimedEventHandlerTable), 0u);
    gControlsScreenTables.screen[0].handler = 0;   // a handler missing in A and in D
    gCaptureTables.buttons[1].handler = 0;
    EXPECT_EQ(BuildPatchTable(rows).size(), 1u);   // only the end record

    CompleteOwnData();
    PrepareOwnPatchData();
    gCaptureTables.buttons[1].handler = 0;   // one handler missing keeps C and D out
    std::vector<PatchRecord> table = BuildPatchTable(rows);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].data, Address(&gControlsScreenTables.screen[0]) + 14 * 12);   // B directly after A
    EXPECT_EQ(table[1].data, Address(TimedEventHandlerTable));
    EXPECT_EQ(table[2].module, kEndOfPatchTable);

    gCaptureTables.buttons[1].handler = 1;
    table = BuildPatchTable(rows);
    ASSERT_EQ(table.size(), 4u);
    EXPECT_EQ(table[2].data, Address(&gCaptureTables.keys[0]) + 5 * 12 + 24);   // D directly after C
}

TEST_F(PatchTableApplyTest, SiteWithAnUnresolvableHostRoutineIsLeftOut) {
    static uintptr_t (*const unresolved)() = [] { return uintptr_t{0}; };
    const std::vector<PatchRow> rows = {ByteFill(kD2Game, 0x5A03B, 0x56, 1, 0x5A03B),
                                        HostRel32(kD2Game, 0x5A03D, unresolved, 0x5A03B),
                                        ByteFill(kD2Game, 0x5A046, 0x56)};
    const std::vector<PatchRecord> table = BuildPatchTable(rows);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].offset, 0x5A046u);
}

// Start-up says how each table went: its records applied and skipped.
TEST_F(PatchTableApplyTest, StartUpLogsHowManyRecordsEachTableApplied) {
    sim::FindModule("D2MULTI.dll")->state = sim::ModuleState::Absent;
    LoadGameModules();
    test::LogCapture log;
    ASSERT_EQ(ApplyPatchTable(), 1);
    ASSERT_EQ(ApplyBytePatchTable(), 1);

    auto count = [](const auto& records) {
        size_t present = 0, absent = 0;
        for (const auto& record : records) {
            if (record.module == kEndOfPatchTable) break;
            (gModuleTable[record.module].handle ? present : absent) += 1;
        }
        return std::pair{present, absent};
    };
    const auto [mainApplied, mainSkipped] = count(gPatchTable);
    const auto [byteApplied, byteSkipped] = count(gBytePatchTable);
    EXPECT_GT(mainSkipped, 0u);
    std::ostringstream expected;
    expected << "warning|Main patch table: " << mainApplied << " record(s) applied, " << mainSkipped
             << " skipped (module not loaded), complete\n"
             << "warning|Byte patch table: " << byteApplied << " record(s) applied, " << byteSkipped
             << " skipped (module not loaded), complete\n";
    EXPECT_EQ(log.Text(), expected.str());
}

// A bridge site start-up cannot place stops the main table before its first
// write, and the log says which one (the generator refuses such a row; a
// table put together by hand could still hold one).
std::span<const PatchRow> RowsWithMisspeltModule() {
    static const BridgeSite sites[] = {{Code(&MrvnIn_ApplyDamageHook), "D2Clinet", 0x1234, false}};
    static const std::vector<PatchRow> rows = RowsWithBridgeSites(sites);
    return rows;
}
std::span<const PatchRow> RowsWithNewCallWithoutOpener() {
    static const BridgeSite sites[] = {{Code(&MrvnIn_ApplyDamageHook), "D2Game", 0x1235, true}};
    static const std::vector<PatchRow> rows = RowsWithBridgeSites(sites);
    return rows;
}

TEST_F(PatchTableApplyTest, StartUpLogsWhatStoppedTheMainTable) {
    const struct {
        PatchRowSource rows;
        const char* line;
    } cases[] = {
        {RowsWithMisspeltModule,
         "error|Main patch table: not built (bridge site in an unknown module D2Clinet at +0x1234); no record "
         "applied\n"},
        {RowsWithNewCallWithoutOpener,
         "error|Main patch table: not built (a new call into a bridge at D2Game+0x1235 without its opener row); no "
         "record applied\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        gPatchTable.clear();
        test::LogCapture log;
        EXPECT_EQ(ApplyPatchTable(c.rows), 0);
        EXPECT_EQ(log.Text(), c.line);
        EXPECT_TRUE(gPatchTable.empty());
        EXPECT_TRUE(sim::ProtectionLog().empty());   // no page was opened for a write
    }
    // The real rows still build and apply.
    CompleteOwnData();
    EXPECT_EQ(ApplyPatchTable(), 1);
}

TEST_F(PatchTableApplyTest, OtherGameBuildsGetNoPatches) {
    SetGameVersionForTests(1);
    EXPECT_EQ(ApplyPatchTable(), 0);
    EXPECT_EQ(ApplyBytePatchTable(), 0);
    for (const HostImage& image : HostImages()) {
        const uint8_t* base = Base(image.module);
        EXPECT_EQ(std::count(base, base + image.size, 0), static_cast<long>(image.size)) << image.name;
    }
    EXPECT_TRUE(sim::ProtectionLog().empty());
}

// Host code that calls another host routine through a written rel32 calls it
// directly: the site disassembles to a call of the routine's bound address.
TEST_F(PatchTableApplyTest, HostRoutineSitesDisassembleToCallsOfTheBoundAddress) {
    struct Site {
        GameModule module;
        uint32_t rel32;
        uint32_t target;
    };
    const Site sites[] = {
        {kD2Client, 0xC49DB, Address(Base(kD2Common) + 0x1000)},
        {kD2Game, 0x27CF8, Address(Base(kD2Common) + 0x1000)},
        {kD2Game, 0x5A03D, Address(Base(kD2Common) + 0x2000)},
        {kD2Game, 0x5A05E, Address(Base(kD2Common) + 0x2000)},
    };
    for (const Site& site : sites) Base(site.module)[site.rel32 - 1] = 0xE8;   // the host's own call opcode
    ASSERT_EQ(ApplyPatchTable(), 1);
    EXPECT_EQ(ReadDword(Base(kD2Common) + 0x25804), Address(Base(kD2Common) + 0x252DB));

    for (const Site& site : sites) {
        const uint8_t* call = Base(site.module) + site.rel32 - 1;
        char path[] = "/tmp/mrvn-patch-siteXXXXXX";
        const int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, call, 5), 5);
        close(fd);
        char command[256];
        std::snprintf(command, sizeof command, "objdump -D -b binary -m i386 --adjust-vma=0x%x %s", Address(call),
                      path);
        std::string listing;
        if (FILE* pipe = popen(command, "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, pipe)) listing += buffer;
            pclose(pipe);
        }
        unlink(path);
        char wanted[64];
        std::snprintf(wanted, sizeof wanted, "call   0x%x", site.target);
        EXPECT_NE(listing.find(wanted), std::string::npos) << listing;
    }
}

}   // namespace
}   // namespace mrvn
