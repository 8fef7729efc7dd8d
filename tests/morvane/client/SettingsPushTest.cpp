// The settings push: the 0x5C message as the host's send routine receives it,
// the copies kept in the player data, and nothing without a player.
#include "morvane/client/SettingsPush.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "morvane/binding/records/PlayerData.h"
#include "tests/morvane/binding/BindingTestSupport.h"
#include "tests/morvane/core/SettingsFolder.h"

namespace mrvn::test {
namespace {

constexpr uint32_t kSendPacket = 0x143E0;
constexpr uint32_t kPlayerUnitVariable = 0x11BBFC;
// Where the player data keeps the last value sent of each kind.
constexpr uint32_t kLastAuras = 0x1BC, kLastDps = 0x1A4, kLastEquipmentLock = 0x26C;

using Message = std::array<uint8_t, 9>;

Message Bytes(uint32_t kind, uint32_t value) {
    Message m{0x5C};
    std::memcpy(&m[1], &kind, 4);
    std::memcpy(&m[5], &value, 4);
    return m;
}

// A client image with the host's send routine as a recorder (the message on
// its stack, removed on return; the size in ebx) and the local player variable.
class SettingsPushTest : public BindingTest {
protected:
    void SetUp() override {
        BindingTest::SetUp();
        client_ = sim::AddModule("D2CLIENT.dll", 0x120000).base;
        sim::PlaceRoutine("D2CLIENT.dll", kSendPacket, send_.entry());
        send_.setHandler([this](const sim::RecordedCall& call) {
            // The bridge also leaves the message in ecx and the size in edx.
            EXPECT_EQ(call.regs.ebx, 9u);
            EXPECT_EQ(call.regs.edx, 9u);
            EXPECT_EQ(call.regs.ecx, call.stack[0]);
            Message m;
            std::memcpy(m.data(), reinterpret_cast<const void*>(call.stack[0]), m.size());
            sent_.push_back(m);
            return 0u;
        });
        NewPlayer();
    }

    // A fresh local player: a unit of type 0 whose player data is all zero.
    void NewPlayer() {
        unitBytes_.assign(kUnitSize, 0);
        dataBytes_.assign(kPlayerDataSize, 0);
        player()->type = kUnitPlayer;
        player()->typeData = dataBytes_.data();
        SetLocalPlayer(player());
    }
    void SetLocalPlayer(const Unit* unit) {
        const uint32_t address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(unit));
        std::memcpy(client_ + kPlayerUnitVariable, &address, 4);
    }
    Unit* player() { return reinterpret_cast<Unit*>(unitBytes_.data()); }
    uint32_t Field(uint32_t offset) const {
        uint32_t v;
        std::memcpy(&v, dataBytes_.data() + offset, 4);
        return v;
    }
    bool DataIsZero() const {
        return std::all_of(dataBytes_.begin(), dataBytes_.end(), [](uint8_t b) { return b == 0; });
    }

    SettingsFolder settings_;
    sim::Recorder send_{0, 4, 4};
    uint8_t* client_ = nullptr;
    std::vector<uint8_t> unitBytes_, dataBytes_;
    std::vector<Message> sent_;
};

TEST(ChosenAuraMask, EachAuraSettingAddsItsBits) {
    using Aura = IntSetting AuraSettings::*;
    struct Case {
        std::vector<Aura> on;
        uint32_t mask;
    };
    const Case cases[] = {
        {{}, 0x0},
        {{&AuraSettings::dev_aura}, 0x1},
        {{&AuraSettings::max_level_aura}, 0x6},
        {{&AuraSettings::rathma_aura}, 0x50},
        {{&AuraSettings::dclone_aura}, 0x28},
        {{&AuraSettings::lucion_aura}, 0x300},
        {{&AuraSettings::pvp_aura}, 0x80},
        {{&AuraSettings::rathma_aura, &AuraSettings::lucion_aura}, 0x350},
        {{&AuraSettings::dev_aura, &AuraSettings::max_level_aura, &AuraSettings::rathma_aura,
          &AuraSettings::dclone_aura, &AuraSettings::lucion_aura, &AuraSettings::pvp_aura},
         0x3FF},
    };
    for (const Case& c : cases) {
        AuraSettings auras;
        for (Aura a : c.on) (auras.*a).value = 1;
        EXPECT_EQ(ChosenAuraMask(auras), c.mask) << std::hex << c.mask;
    }
    // Any non-zero value counts (the file may hold one the limits did not see).
    AuraSettings odd;
    odd.pvp_aura.value = -3;
    EXPECT_EQ(ChosenAuraMask(odd), 0x80u);
}

TEST_F(SettingsPushTest, EachSenderSendsItsKindAndKeepsTheValue) {
    struct Case {
        const char* what;
        void (*set)();
        void (*sender)(Unit*);
        Message message;
        uint32_t field;
        uint32_t kept;
    };
    const Case cases[] = {
        {"max level aura", [] { gSettings.auras.max_level_aura.value = 1; }, &SendAuraFlags, Bytes(0, 0x6), kLastAuras,
         0x6},
        {"dev and pvp auras", [] { gSettings.auras.dev_aura.value = 1, gSettings.auras.pvp_aura.value = 1; },
         &SendAuraFlags, Bytes(0, 0x81), kLastAuras, 0x81},
        {"dps on", [] { gSettings.mod.dps.value = 1; }, &SendDpsSetting, Bytes(1, 1), kLastDps, 1},
        {"equipment lock on", [] { gSettings.mod.equipment_lock.value = 1; }, &SendEquipmentLockSetting, Bytes(2, 1),
         kLastEquipmentLock, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetSettingsToDefaults();
        NewPlayer();
        sent_.clear();
        c.set();
        c.sender(player());
        ASSERT_EQ(sent_.size(), 1u);
        EXPECT_EQ(sent_[0], c.message);
        EXPECT_EQ(Field(c.field), c.kept);
        c.sender(player());   // unchanged: not sent again
        EXPECT_EQ(sent_.size(), 1u);
    }
}

TEST_F(SettingsPushTest, OnlyAChangeFromTheLastValueSentGoesOut) {
    gSettings.mod.dps.value = 1;
    SendDpsSetting(player());
    gSettings.mod.dps.value = 0;
    SendDpsSetting(player());
    SendDpsSetting(player());
    EXPECT_EQ(sent_, (std::vector<Message>{Bytes(1, 1), Bytes(1, 0)}));
    EXPECT_EQ(Field(kLastDps), 0u);

    // All auras off matches the zeroed player data: nothing to tell.
    SendAuraFlags(player());
    SendEquipmentLockSetting(player());
    EXPECT_EQ(sent_.size(), 2u);

    gSettings.auras.lucion_aura.value = 1;
    SendAuraFlags(player());
    gSettings.auras.rathma_aura.value = 1;
    SendAuraFlags(player());
    ASSERT_EQ(sent_.size(), 4u);
    EXPECT_EQ(sent_[2], Bytes(0, 0x300));
    EXPECT_EQ(sent_[3], Bytes(0, 0x350));
}

TEST_F(SettingsPushTest, PushSendsWhatDiffersForTheLocalPlayerInOrder) {
    gSettings.auras.max_level_aura.value = 1;
    gSettings.mod.dps.value = 0;
    gSettings.mod.equipment_lock.value = 1;
    PushSettingsToServer();
    EXPECT_EQ(sent_, (std::vector<Message>{Bytes(0, 0x6), Bytes(2, 1)}));

    PushSettingsToServer();
    EXPECT_EQ(sent_.size(), 2u);

    // A new player unit starts from zero again.
    NewPlayer();
    gSettings.mod.dps.value = 1;
    PushSettingsToServer();
    EXPECT_EQ(sent_, (std::vector<Message>{Bytes(0, 0x6), Bytes(2, 1), Bytes(0, 0x6), Bytes(1, 1), Bytes(2, 1)}));
}

TEST_F(SettingsPushTest, NoPlayerNoMessage) {
    gSettings.auras.dev_aura.value = 1;
    gSettings.mod.dps.value = 1;
    gSettings.mod.equipment_lock.value = 1;

    SetLocalPlayer(nullptr);   // out of game
    PushSettingsToServer();
    SendAuraFlags(nullptr);
    SendDpsSetting(nullptr);
    SendEquipmentLockSetting(nullptr);

    // Units that are not a player with player data.
    player()->type = kUnitMonster;
    SetLocalPlayer(player());
    PushSettingsToServer();
    player()->type = kUnitPlayer;
    player()->typeData = nullptr;
    PushSettingsToServer();
    SendDpsSetting(player());

    EXPECT_TRUE(sent_.empty());
    EXPECT_TRUE(send_.calls().empty());
    EXPECT_TRUE(DataIsZero());
}

}   // namespace
}   // namespace mrvn::test
