// The installer of the mod's messages on sentinel-filled host tables: exactly
// the listed words, in the listed order, and nothing else; a table word that
// cannot be written is skipped and the rest still are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/client/ClientMessageHandlers.h"
#include "morvane/skills/MessageHandlers.h"
#include "platform/Platform.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

// Every word of both areas is preset to this pattern, so any word the installer writes with a
// different value shows up in Changed.
constexpr uint32_t kSentinel = 0xA5A5A5A5;
// This covers 256 message ids of 12 bytes each; Expected puts an id's handler at the start of its
// entry and its size 4 bytes further on.
constexpr size_t kHandlerTableBytes = 256 * 12;
// The two size tables of the network module lie back to back.
constexpr size_t kSizeTablesBytes = 0xABD8 - 0xA900 + 256 * 4;

// One 32-bit word at an address. The defaulted equality and the hex printer below let EXPECT_EQ
// compare whole lists of words and print them readably when they differ.
struct Word {
    uintptr_t address;
    uint32_t value;
    bool operator==(const Word&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Word& w) {
    return out << std::hex << "{0x" << w.address << ", 0x" << w.value << "}";
}

class CustomPacketInstaller : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        handlers_ = BoundAddress(acc::D2CLIENT_PacketHandlerTable);
        serverSizes_ = BoundAddress(acc::D2NET_ServerPacketSizeTable);
        clientSizes_ = BoundAddress(acc::D2NET_ClientPacketSizeTable);
        // The fill runs after the three addresses are bound, because FillTables, Changed and
        // Expected all work from them.
        FillTables();
    }
    // Sentinels everywhere; the tables live in read-only module data.
    void FillTables() {
        // Only two areas are filled and scanned. Expected still places client sizes at
        // clientSizes_, so that table has to lie inside the span that starts at serverSizes_. Each
        // area is made writable, filled, then made read-only again, so the installer itself must
        // open every word it writes.
        for (auto [at, bytes] : {std::pair{handlers_, kHandlerTableBytes}, std::pair{serverSizes_, kSizeTablesBytes}}) {
            sim::SetPageProtection(reinterpret_cast<void*>(at), bytes, plat::kPageReadWrite);
            for (size_t i = 0; i < bytes; i += 4) std::memcpy(reinterpret_cast<void*>(at + i), &kSentinel, 4);
            sim::SetPageProtection(reinterpret_cast<void*>(at), bytes, plat::kPageReadOnly);
        }
    }
    // Every word of both areas that no longer holds the sentinel, by address.
    std::vector<Word> Changed() const {
        std::vector<Word> out;
        for (auto [at, bytes] : {std::pair{handlers_, kHandlerTableBytes}, std::pair{serverSizes_, kSizeTablesBytes}})
            for (size_t i = 0; i < bytes; i += 4) {
                uint32_t value = 0;
                std::memcpy(&value, reinterpret_cast<const void*>(at + i), 4);
                if (value != kSentinel) out.push_back({at + i, value});
            }
        // Sorting by address makes this comparison independent of the order the installer writes
        // in. That order is checked on its own through OpenedForWriting.
        return Sorted(out);
    }
    // The listed words in the listed order.
    std::vector<Word> Expected() const {
        struct Row {
            uint8_t id;
            void MRVN_FASTCALL (*handler)(const uint8_t*) noexcept;
            uint32_t size;   // 0: the handler only
        };
        const Row rows[] = {
            {0x22, &MrvnEdge_HandleServerMsg22, 12},     {0x55, &MrvnEdge_HandleUnitStatsMsg, 210},
            {0x2D, &MrvnEdge_HandleStashPageMsg, 5},     {0x2E, &MrvnEdge_HandlePlayerValueMsg, 18},
            {0x2F, &MrvnEdge_HandleItemGridPlaceMsg, 8}, {0x66, &MrvnEdge_HandleAverageValueMsg, 5},
            {0x83, &MrvnEdge_HandleBuffTimerMsg, 16},    {0x84, &MrvnEdge_HandlePlayerSlotValueMsg, 4},
            {0x97, &MrvnEdge_HandleWeaponSwapMsg, 1},    {0x9C, &MrvnEdge_HandleServerMsg9C, 0},
            {0xA5, &MrvnEdge_HandleUnitEffectMsg, 8},    {0xA9, &MrvnEdge_HandleBuffValueMsg, 7},
        };
        std::vector<Word> out;
        for (const Row& row : rows) {
            // Example: id 0x22 puts its handler at handlers_ + 0x198 (0x22 times 12), and its size
            // 12 at handlers_ + 0x19C and again at serverSizes_ + 0x88.
            out.push_back({handlers_ + row.id * 12u, HostWord(reinterpret_cast<const void*>(row.handler))});
            // A size of 0, which only 0x9C has, leaves both of that id's size words untouched.
            if (row.size == 0) continue;
            out.push_back({handlers_ + row.id * 12u + 4, row.size});
            out.push_back({serverSizes_ + row.id * 4u, row.size});
        }
        const std::pair<uint8_t, uint32_t> clientSizes[] = {{0x22, 11}, {0x2B, 5}, {0x2E, 5}, {0x3B, 4}, {0x55, 2},
                                                            {0x57, 5},  {0x5A, 1}, {0x5B, 5}, {0x5C, 9}};
        // Client-to-server sizes have no handler; each one is a single word at the id times 4.
        for (auto [id, size] : clientSizes) out.push_back({clientSizes_ + id * 4u, size});
        return out;
    }
    // The addresses opened for writing, in order.
    static std::vector<uintptr_t> OpenedForWriting(size_t from) {
        std::vector<uintptr_t> out;
        const auto& log = sim::ProtectionLog();
        for (size_t i = from; i < log.size(); ++i)
            if (log[i].newProtection == plat::kPageExecuteReadWrite && log[i].succeeded) out.push_back(log[i].address);
        return out;
    }
    static std::vector<Word> Sorted(std::vector<Word> words) {
        std::sort(words.begin(), words.end(), [](const Word& a, const Word& b) { return a.address < b.address; });
        return words;
    }

    uintptr_t handlers_ = 0, serverSizes_ = 0, clientSizes_ = 0;
};

TEST_F(CustomPacketInstaller, WritesExactlyTheListedWordsInOrder) {
    const size_t logBefore = sim::ProtectionLog().size();
    EXPECT_EQ(InstallCustomPackets(), 1);

    const std::vector<Word> expected = Expected();
    // There are 12 handlers, 11 of them with two size words each, plus 9 client sizes: 43 words in
    // all.
    ASSERT_EQ(expected.size(), 12u + 11u * 2 + 9u);
    EXPECT_EQ(Changed(), Sorted(expected));

    std::vector<uintptr_t> order;
    for (const Word& w : expected) order.push_back(w.address);
    // Exactly one successful opening per word, in the order Expected lists them, is what ties the
    // installer's write order to the list.
    EXPECT_EQ(OpenedForWriting(logBefore), order);

    // The tables are read-only again afterwards.
    EXPECT_EQ(sim::PageProtection(reinterpret_cast<void*>(handlers_ + 0x22 * 12)), plat::kPageReadOnly);
    EXPECT_EQ(sim::PageProtection(reinterpret_cast<void*>(clientSizes_ + 0x3B * 4)), plat::kPageReadOnly);
}

TEST_F(CustomPacketInstaller, AWordThatCannotBeWrittenIsSkipped) {
    struct Case {
        const char* what;
        uintptr_t address;
        bool corrupt;   // the write lands altered instead of failing to open
    };
    // The first case makes the opening fail, so nothing is written there. The second case lets the
    // write go through but land altered.
    const Case cases[] = {
        {"the handler of 0x83", handlers_ + 0x83 * 12, false},
        {"the client-to-server size of 0x57", clientSizes_ + 0x57 * 4, true},
    };
    for (const Case& c : cases) {
        // Each case starts from fresh sentinels, so the words written by the previous case do not
        // count.
        FillTables();
        if (c.corrupt)
            sim::CorruptWritesAt(reinterpret_cast<void*>(c.address));
        else
            sim::FailProtectionChange(reinterpret_cast<void*>(c.address), 4);

        // A skipped word does not make the installer report failure.
        EXPECT_EQ(InstallCustomPackets(), 1) << c.what;
        std::vector<Word> expected;
        // The broken word is dropped from both lists, because a corrupted write leaves some
        // altered value there that is not compared.
        for (const Word& w : Expected())
            if (w.address != c.address) expected.push_back(w);
        std::vector<Word> changed;
        for (const Word& w : Changed())
            if (w.address != c.address) changed.push_back(w);
        EXPECT_EQ(changed, Sorted(expected)) << c.what;
        // Only a word whose opening failed is known to still hold the sentinel.
        if (!c.corrupt) {
            uint32_t value = 0;
            std::memcpy(&value, reinterpret_cast<const void*>(c.address), 4);
            EXPECT_EQ(value, kSentinel) << c.what;
        }
    }
}

}   // namespace
}   // namespace mrvn
