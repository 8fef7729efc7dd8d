// The client's senders: the stat and skill buttons with Shift and Ctrl, each
// reached from the host's patched send call through its bridge, and the
// create-game request with the two settings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/PatchAppliers.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/core/Settings.h"
#include "morvane/skills/ClientSenders.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/SimClient.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Bytes = std::vector<uint8_t>;

// Key codes for the two modifier keys. Keys writes both of them on every call, so a case never
// inherits a key that an earlier case left down.
constexpr int kShift = 0x10;
constexpr int kControl = 0x11;

// Adds a player named Alice and makes it the client's local player. The senders read that player's
// base stats: stat 4 for stat points and stat 5 for skill points.
class ClientSenders : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        player_ = world().AddPlayer("Alice");
        world().client().SetLocalPlayer(player_);
    }
    void Keys(bool shift, bool control) {
        sim::SetKeyState(kShift, shift ? sim::kKeyDown : 0);
        sim::SetKeyState(kControl, control ? sim::kKeyDown : 0);
    }
    // Returns byte `at` of each sent message, in the order sent. A message too short to have that
    // byte gives -1 instead of being skipped, so the message count is still checked.
    std::vector<int> CountsSent(size_t at) {
        std::vector<int> counts;
        for (const Bytes& message : world().client().SentBytes())
            counts.push_back(message.size() > at ? message[at] : -1);
        return counts;
    }
    Unit* player_ = nullptr;
};

TEST_F(ClientSenders, StatPointsWithShiftAndCtrl) {
    struct Case {
        const char* what;
        bool shift, control;
        int32_t points;
        std::vector<int> counts;   // the count byte of each message sent
    };
    // The count byte traced: Shift+Ctrl splits 250 points into 99 + 99 + 52 and 100 into 99 + 1.
    // Shift alone caps at 19 and Ctrl alone at 4. No key, zero points or negative points send the
    // host's own message once, with its 0x77 byte intact.
    const Case cases[] = {
        {"Shift+Ctrl with 250", true, true, 250, {99, 99, 52}},
        {"Shift+Ctrl with 99", true, true, 99, {99}},
        {"Shift+Ctrl with 100", true, true, 100, {99, 1}},
        {"Shift with 20", true, false, 20, {19}},
        {"Shift with 19", true, false, 19, {19}},
        {"Shift with 3", true, false, 3, {3}},
        {"Ctrl with 5", false, true, 5, {4}},
        {"Ctrl with 4", false, true, 4, {4}},
        {"Ctrl with 2", false, true, 2, {2}},
        {"no key: the host's message", false, false, 250, {0x77}},
        {"no points: the host's message", true, true, 0, {0x77}},
        {"negative points: the host's message", true, false, -5, {0x77}},
    };
    for (const Case& c : cases) {
        // TearDown then SetUp rebuilds the world for each case, so one case's sent messages, stats
        // and local player do not carry into the next.
        TearDown();
        SetUp();
        Keys(c.shift, c.control);
        world().SetBaseStat(player_, 4, c.points);
        // Only byte 2 is the count the sender writes. Bytes 0 and 1 of the host's message must
        // reach every message sent, as the loop below checks.
        uint8_t message[3] = {0x3A, 2, 0x77};
        SendStatPointRequest(message, 3);
        EXPECT_EQ(CountsSent(2), c.counts) << c.what;
        for (const Bytes& sent : world().client().SentBytes()) {
            EXPECT_EQ(sent.size(), 3u) << c.what;
            EXPECT_EQ(sent[0], 0x3A) << c.what;
            EXPECT_EQ(sent[1], 2) << c.what;
        }
    }
}

// A two-byte message has no count byte and goes out unchanged, even with both keys down and 50
// points. With no local player, a three-byte message also goes out unchanged.
TEST_F(ClientSenders, AShortHostStatMessageOrNoPlayerGoesOutUnchanged) {
    Keys(true, true);
    world().SetBaseStat(player_, 4, 50);
    uint8_t shortMessage[2] = {0x3A, 2};
    SendStatPointRequest(shortMessage, 2);
    EXPECT_EQ(world().client().SentBytes(), (std::vector<Bytes>{{0x3A, 2}}));

    world().client().SetLocalPlayer(nullptr);
    uint8_t message[3] = {0x3A, 1, 0};
    SendStatPointRequest(message, 3);
    EXPECT_EQ(world().client().SentBytes().back(), (Bytes{0x3A, 1, 0}));
}

TEST_F(ClientSenders, SkillPointsWithShiftOrCtrl) {
    struct Case {
        const char* what;
        bool shift, control;
        int32_t points;
        int count;
    };
    // Skill counts: Shift caps at 20 and Ctrl at 5, and Shift wins when both are down (30 gives
    // 20). No key, zero points or negative points send a count of 1.
    const Case cases[] = {
        {"no key", false, false, 30, 1},        {"Shift with 19", true, false, 19, 19},
        {"Shift with 20", true, false, 20, 20}, {"Shift with 30", true, false, 30, 20},
        {"Ctrl with 4", false, true, 4, 4},     {"Ctrl with 5", false, true, 5, 5},
        {"Ctrl with 9", false, true, 9, 5},     {"Shift wins over Ctrl", true, true, 30, 20},
        {"no points", true, false, 0, 1},       {"negative points", false, true, -1, 1},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        Keys(c.shift, c.control);
        world().SetBaseStat(player_, 5, c.points);
        // The skill id 0x01F4 goes out little-endian after the command byte 0x3B, followed by the
        // count.
        SendSkillPointRequest(0x01F4, 0x3B);
        EXPECT_EQ(world().client().SentBytes(), (std::vector<Bytes>{{0x3B, 0xF4, 0x01, static_cast<uint8_t>(c.count)}}))
            << c.what;
    }
}

// The host's call at a patched site: `push message; call rel32; ret` for the
// stat button (length in ebx), `call rel32; ret` for the skill button.
class PatchedSenders : public ClientSenders {
protected:
    // Takes the patch rows for the stat and skill sites in D2CLIENT and loads the modules. It
    // writes a 0xE8 call opcode in front of each site so the patched rel32 forms a call. After
    // applying the table, it puts a 0xC3 ret after each four-byte operand, so a call that starts
    // at the opcode returns to the test.
    void SetUp() override {
        ClientSenders::SetUp();
        client_ = sim::ModuleBase("D2CLIENT.dll");
        std::vector<PatchRow> rows;
        for (const PatchRow& row : PatchRows())
            if (row.module == kD2Client && (row.offset == kStatSite || row.offset == kSkillSite)) rows.push_back(row);
        // Exactly two rows must match, so the table applied below patches these two sites and no
        // others.
        ASSERT_EQ(rows.size(), 2u);
        ASSERT_EQ(LoadGameModules(), 1);
        client_[kStatSite - 1] = 0xE8;
        client_[kSkillSite - 1] = 0xE8;
        ASSERT_EQ(ApplyPatchTable(BuildPatchTable(rows)), 1);
        client_[kStatSite + 4] = 0xC3;
        client_[kSkillSite + 4] = 0xC3;
    }
    static constexpr uint32_t kStatSite = 0xBDF44;
    static constexpr uint32_t kSkillSite = 0x79676;
    uint8_t* client_ = nullptr;
};

TEST_F(PatchedSenders, TheButtonsSendCallsReachTheSendersWithStacksBalanced) {
    Keys(true, false);
    world().SetBaseStat(player_, 4, 30);
    world().SetBaseStat(player_, 5, 30);
    uint8_t message[3] = {0x3A, 1, 0};

    // The stub starts six bytes before the site: push imm32 at site-6 with its operand at
    // site-5..site-2, then the E8 at site-1, the rel32 at the site, and the ret at site+4.
    uint8_t* stub = client_ + kStatSite - 6;
    stub[0] = 0x68;   // push imm32
    const uint32_t address = ToWord(message);
    std::memcpy(stub + 1, &address, 4);
    // ebx carries the message length 3. The other registers hold marker values, so a bridge that
    // clobbered ebx, esi, edi or ebp would show in the checks below.
    const sim::Regs in{.eax = 0xEAEAEAEA,
                       .ecx = 0xC1C1C1C1,
                       .edx = 0xD2D2D2D2,
                       .ebx = 3,
                       .esi = 0x51515151,
                       .edi = 0xD1D1D1D1,
                       .ebp = 0xBEBEBEBE};
    sim::CallOutcome out = sim::CallWithRegisters(stub, in, {}, 4);
    EXPECT_EQ(out.bytesRemoved, 0);   // the pushed message was removed by the call
    EXPECT_EQ(out.regs.ebx, in.ebx);
    EXPECT_EQ(out.regs.esi, in.esi);
    EXPECT_EQ(out.regs.edi, in.edi);
    EXPECT_EQ(out.regs.ebp, in.ebp);
    // With Shift down and 30 points, the stat count is capped at 19.
    EXPECT_EQ(world().client().SentBytes(), (std::vector<Bytes>{{0x3A, 1, 19}}));

    // eax carries the command byte 0x3B and ecx the skill id 0x0124, which goes out as {0x3B,
    // 0x24, 0x01, 20}: Shift caps the count at 20 out of 30.
    const sim::Regs skill{.eax = 0x3B,
                          .ecx = 0x0124,
                          .edx = 0xD2D2D2D2,
                          .ebx = 0xB0B0B0B0,
                          .esi = 0x51515151,
                          .edi = 0xD1D1D1D1,
                          .ebp = 0xBEBEBEBE};
    out = sim::CallWithRegisters(client_ + kSkillSite - 1, skill, {}, 4);
    EXPECT_EQ(out.bytesRemoved, 0);
    EXPECT_EQ(out.regs.ebx, skill.ebx);
    EXPECT_EQ(out.regs.esi, skill.esi);
    EXPECT_EQ(out.regs.edi, skill.edi);
    EXPECT_EQ(out.regs.ebp, skill.ebp);
    EXPECT_EQ(world().client().SentBytes().back(), (Bytes{0x3B, 0x24, 0x01, 20}));
}

// ---- create game ---------------------------------------------------------------------------

TEST_F(ClientSenders, CreateGameCarriesTheServerAndLootSettings) {
    // The two settings are saved here and put back at the end, so later tests see their original
    // values.
    const IntSetting savedServer = gSettings.bnet.selected_game_server;
    const IntSetting savedLoot = gSettings.bnet.loot_alloc;
    Bytes sent;
    uint32_t sentId = 0;
    void* sentConnection = nullptr;
    MRVN_STAND_IN(world(), FOG_SendRealmRequest,
                  [&](uint32_t id, void* connection, const uint8_t* bytes, uint32_t length) {
                      sentId = id;
                      sentConnection = connection;
                      sent.assign(bytes, bytes + length);
                      return 1;
                  });
    // An arbitrary marker pointer in the realm connection cell; the request must pass this same
    // pointer on.
    void* connection = reinterpret_cast<void*>(0x00C0FFEE);
    *CellTarget<void*>(D2MCPCLIENT_RealmConnection) = connection;

    struct Case {
        int32_t server, loot;
        uint8_t byte10, byte11;
    };
    // Server 0 goes out as byte 10 = 1, while 1, 7 and 10 go out unchanged. Loot 0 and 1 go out
    // unchanged as byte 11.
    for (const Case& c : {Case{0, 0, 1, 0}, Case{1, 1, 1, 1}, Case{7, 0, 7, 0}, Case{10, 1, 10, 1}}) {
        gSettings.bnet.selected_game_server.value = c.server;
        gSettings.bnet.loot_alloc.value = c.loot;
        *CellTarget<uint32_t>(D2MCPCLIENT_OffB1C8) = 0xFFFF;
        *CellTarget<uint32_t>(D2MCPCLIENT_OffAED8) = 0xFFFF;
        // The returned length and the size sent are 15 bytes plus the three strings' lengths 4 + 0
        // + 4, giving 23.
        const CreateGameFields dialog{0x0203, 1, {1, 0, 1}, 99, 99, "Game", "", "desc"};
        EXPECT_EQ(SendCreateGameRequest(dialog), 15 + 4 + 0 + 4);
        ASSERT_EQ(sent.size(), 23u);
        EXPECT_EQ(sent[10], c.byte10) << c.server;
        EXPECT_EQ(sent[11], c.byte11) << c.loot;
        // Byte 0 is 3 and bytes 1–2 are the request id 0x0203, little-endian.
        EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 10), (Bytes{3, 0x03, 0x02, 1, 0, 0, 0, 1, 0, 1}));
        EXPECT_EQ(sentId, 0x0203u);
        EXPECT_EQ(sentConnection, connection);
        // The sender records the id as the current request id and clears both cells. This is why
        // the cells are preset to 0xFFFF before every case.
        EXPECT_EQ(*CellTarget<uint32_t>(D2MCPCLIENT_CurrentRequestId), 0x0203u);
        EXPECT_EQ(*CellTarget<uint32_t>(D2MCPCLIENT_OffB1C8), 0u);
        EXPECT_EQ(*CellTarget<uint32_t>(D2MCPCLIENT_OffAED8), 0u);
    }
    gSettings.bnet.selected_game_server = savedServer;
    gSettings.bnet.loot_alloc = savedLoot;
}

}   // namespace
}   // namespace mrvn
