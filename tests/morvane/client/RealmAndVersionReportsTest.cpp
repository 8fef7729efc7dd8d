// The realm list entry and the fixed system version, as functions and at the
// patched host calls that reach them.
#include "morvane/client/RealmAndVersionReports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/core/Settings.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;

// The same marker is also where each realm test starts its length out-parameter, so a length still
// equal to it shows the entry builder never wrote there.
constexpr uint32_t kPoison = 0xDEADBEEF;   // the three values that are never read
// The buffer is filled with this byte beforehand, so any untouched or overrun byte can be told
// apart from what the builder wrote.
constexpr uint8_t kGuard = 0xA5;

// The entry as the host reads it: NUL-separated fields, written out here
// from the realm's address, not from the production text.
std::string ExpectedFields() {
    // The five fields come first, then five empty ones, so the total size is the address length
    // plus 23. For example, a 9-character address gives 32 bytes.
    return std::string("1002") + '\0' + "01" + '\0' + kDefaultRealmServerAddress + '\0' + "1" + '\0' + "Morvane" +
           '\0' + '\0' + '\0' + '\0' + '\0';
}
// The reported length is three less than the bytes written. The 9-character example gives 29,
// which the data case checks as fields.size() == length + 3.
uint32_t ExpectedLength() { return static_cast<uint32_t>(std::strlen(kDefaultRealmServerAddress)) + 20; }

TEST(RealmListEntry, LengthAndDataCalls) {
    struct Case {
        const char* what;
        bool buffer;
        uint32_t wantData;
        bool lengthPointer;
        bool dataWritten;
        bool lengthWritten;
    };
    // Data is written only when there is both a buffer and a non-zero want-data. Otherwise the
    // length is written, if a pointer was given. A buffer with want-data 0 therefore behaves like
    // a length query.
    const Case cases[] = {
        {"length query", false, 0, true, false, true},
        {"data call", true, 1, true, true, false},
        {"data call, any non-zero want-data", true, 0x100, false, true, false},
        {"a buffer with want-data 0", true, 0, true, false, true},
        {"want-data with no buffer", false, 1, true, false, true},
        {"neither pointer", false, 1, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> buffer(200, kGuard);
        uint32_t length = kPoison;
        const uint32_t result = MrvnEdge_BuildRealmListEntry(
            kPoison, kPoison, kPoison, c.buffer ? reinterpret_cast<char*>(buffer.data()) : nullptr, c.wantData,
            c.lengthPointer ? &length : nullptr);
        // Every case, even the one with neither pointer, still reports success.
        EXPECT_EQ(result, 1u);
        EXPECT_EQ(length, c.lengthWritten ? ExpectedLength() : kPoison);
        if (c.dataWritten) {
            const std::string fields = ExpectedFields();
            ASSERT_EQ(fields.size(), ExpectedLength() + 3);
            EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + fields.size()), fields);
            // The guard byte just past the fields proves nothing beyond length + 3 was written.
            EXPECT_EQ(buffer[fields.size()], kGuard) << "exactly the length + 3 bytes";
        } else {
            EXPECT_EQ(buffer, std::vector<uint8_t>(200, kGuard)) << "the buffer is untouched";
        }
    }
    // The text form uses commas where the entry has NULs and ends in two empty fields rather than
    // five.
    EXPECT_EQ(RealmListText(), std::string("1002,01,") + kDefaultRealmServerAddress + ",1,Morvane,,");
}

class FixedOsVersion : public testing::WorldTest {
protected:
    static sim::OsVersion Answer(int32_t result) {
        sim::OsVersion answer;
        answer.result = result;
        return answer;
    }
    // An OSVERSIONINFOA as the host hands it: its size set, the rest marked.
    std::vector<uint8_t> Info() {
        // The record is 148 bytes: five 32-bit words plus a 128-byte service pack string. Only the
        // size word is set, and 0xCC marks every other byte.
        std::vector<uint8_t> info(148, 0xCC);
        const uint32_t size = 148;
        std::memcpy(info.data(), &size, 4);
        return info;
    }
    // Reads a little-endian word at a byte offset. Offsets 0, 4, 8, 12 and 16 hold the size,
    // major, minor, build and platform id, and the string starts at 20.
    static uint32_t Word(const std::vector<uint8_t>& info, size_t at) {
        uint32_t value = 0;
        std::memcpy(&value, info.data() + at, 4);
        return value;
    }
};

// The simulated system reports 10.0.19045. The edge overwrites only major, minor and build with
// 5.1.2600.
TEST_F(FixedOsVersion, ASuccessIs51Build2600AndKeepsTheRest) {
    sim::SetOsVersion({.result = 1, .major = 10, .minor = 0, .build = 19045, .platformId = 2, .servicePack = "SP9"});
    std::vector<uint8_t> info = Info();
    EXPECT_EQ(MrvnEdge_ReportFixedOsVersion(info.data()), 1u);
    EXPECT_EQ(Word(info, 0), 148u);
    EXPECT_EQ(Word(info, 4), 5u);
    EXPECT_EQ(Word(info, 8), 1u);
    EXPECT_EQ(Word(info, 12), 2600u);
    EXPECT_EQ(Word(info, 16), 2u) << "the platform id as the system gave it";
    EXPECT_STREQ(reinterpret_cast<const char*>(info.data() + 20), "SP9");

    // This reuses the already-filled record to show the returned value is the system's own result,
    // not a fixed 1.
    sim::SetOsVersion(Answer(7));
    EXPECT_EQ(MrvnEdge_ReportFixedOsVersion(info.data()), 7) << "the system's result is passed on";
}

// With a zero result no byte changes. With a null record the call still returns the system's
// result. The journal shows the system was queried once per call.
TEST_F(FixedOsVersion, AFailureOrNoRecordIsPassedThroughUntouched) {
    sim::SetOsVersion(Answer(0));
    std::vector<uint8_t> info = Info();
    const std::vector<uint8_t> before = info;
    EXPECT_EQ(MrvnEdge_ReportFixedOsVersion(info.data()), 0u);
    EXPECT_EQ(info, before);

    sim::SetOsVersion(Answer(1));
    EXPECT_EQ(MrvnEdge_ReportFixedOsVersion(nullptr), 1);
    EXPECT_EQ(std::count(sim::Journal().begin(), sim::Journal().end(), "GetVersionExA"), 2)
        << "the system is asked every time";
}

// ---- patched sites -------------------------------------------------------------------------

TEST(RealmAndVersionSites, EveryRecordAtItsSite) {
    using Site = std::tuple<int, uint32_t, PatchKind>;
    // Rows are gathered only for these two targets, so a missing, extra or misplaced row for
    // either one makes the maps differ.
    std::map<const void*, std::set<Site>> expected;
    expected[Code(&MrvnEdge_BuildRealmListEntry)] = {{kBnclient, 0x14BF9, PatchKind::RetargetToOwn},
                                                     {kBnclient, 0x14C36, PatchKind::RetargetToOwn}};
    expected[Code(&MrvnEdge_ReportFixedOsVersion)] = {{kD2Client, 0x44F70, PatchKind::NewCallToOwn}};
    std::map<const void*, std::set<Site>> found;
    for (const PatchRow& row : PatchRows())
        if (expected.count(row.target) != 0) found[row.target].insert({row.module, row.offset, row.kind});
    EXPECT_EQ(found, expected);
}

class RealmAndVersionCallers : public FixedOsVersion {
protected:
    void SetUp() override {
        FixedOsVersion::SetUp();
        LoadGameModules();
    }
    // Only valid after LoadGameModules has filled the module table.
    static uint8_t* At(GameModule module, uint32_t offset) {
        return static_cast<uint8_t*>(gModuleTable[module].handle) + offset;
    }
    // Distinct register values let the caller tests see which registers the patched call leaves
    // intact.
    static sim::Regs Sentinels() {
        return {
            .eax = 0xA1A1, .ecx = 0xC1C1, .edx = 0xD2D2, .ebx = 0xB0B0, .esi = 0x5151, .edi = 0xD1D1, .ebp = 0xE0E0};
    }
};

TEST_F(RealmAndVersionCallers, TheRealmCallPushesSixValuesAndGetsThemRemoved) {
    // This stands in for the host's original callee. After the retarget it must never be reached.
    sim::Recorder original(0xBAD, 0, 8);
    uint32_t length = 0;
    // The host's call exists before the table retargets it.
    uint8_t* caller = testing::WriteHostCallerAt(At(kBnclient, 0x14BF9),
                                                 {kPoison, kPoison, kPoison, 0, 0, ToWord(&length)}, original.entry());
    ASSERT_EQ(ApplyPatchTable(), 1);
    const sim::CallOutcome out = sim::CallWithRegisters(caller, Sentinels(), {}, 4);
    EXPECT_EQ(out.regs.esi, 0u) << "the callee removed the six values";
    EXPECT_EQ(out.regs.eax, 1u);
    EXPECT_EQ(out.regs.ebx, Sentinels().ebx);
    EXPECT_EQ(out.regs.edi, Sentinels().edi);
    EXPECT_EQ(out.regs.ebp, Sentinels().ebp);
    EXPECT_EQ(length, ExpectedLength());
    EXPECT_TRUE(original.calls().empty());
}

TEST_F(RealmAndVersionCallers, TheNewVersionCallRemovesItsValueAndRunsOnThroughItsFill) {
    ASSERT_EQ(ApplyPatchTable(), 1);
    sim::SetOsVersion(Answer(1));
    std::vector<uint8_t> info = Info();
    // The row's offset 0x44F70 is the byte after this call's E8 opcode.
    uint8_t* call = At(kD2Client, 0x44F6F);
    ASSERT_EQ(call[0], 0xE8);
    ASSERT_EQ(call[5], 0x90) << "the no-operation byte after the call";
    // push info; the patched call and its fill; ret.
    uint8_t* caller = call - 5;
    caller[0] = 0x68;
    const uint32_t word = ToWord(info.data());
    std::memcpy(caller + 1, &word, 4);
    call[6] = 0xC3;
    const sim::CallOutcome out = sim::CallWithRegisters(caller, Sentinels(), {}, 4);
    // Zero left on the stack means the callee popped the four pushed bytes itself.
    EXPECT_EQ(out.bytesRemoved, 0) << "the pushed record was removed by the callee";
    EXPECT_EQ(out.regs.eax, 1u);
    EXPECT_EQ(out.regs.esi, Sentinels().esi);
    EXPECT_EQ(out.regs.ebx, Sentinels().ebx);
    EXPECT_EQ(Word(info, 4), 5u);
    EXPECT_EQ(Word(info, 12), 2600u);
}

}   // namespace
}   // namespace mrvn
