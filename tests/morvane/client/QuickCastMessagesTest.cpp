// The select-skill message on its way out, the skill-message reset and the
// DPS line of the frame hook.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/ClientRecords.h"
#include "morvane/binding/records/PlayerData.h"
#include "morvane/binding/records/Unit.h"
#include "morvane/client/QuickCast.h"
#include "tests/morvane/client/QuickCastTestSupport.h"
#include "tests/morvane/support/AllocationCounter.h"

namespace mrvn::testing {
namespace {

using Bytes = std::vector<uint8_t>;
using QuickCastMessages = QuickCastTest;

// Skill and owner go out little-endian after the leading 0x3C: skill 0x123 gives 23 01 00 00 and
// owner 0x01020304 gives 04 03 02 01. The left hand sets bit 31 of the skill word, which shows as
// 0x80 in its fourth byte, and an owner of -1 becomes four 0xFF bytes.
TEST_F(QuickCastMessages, SendSelectSkillPutsTheLeftHandInBit31) {
    SendSelectSkill(0x123, false, 0x01020304);
    SendSelectSkill(0x123, true, -1);
    EXPECT_EQ(client().SentBytes(), (std::vector<Bytes>{{0x3C, 0x23, 0x01, 0, 0, 0x04, 0x03, 0x02, 0x01},
                                                        {0x3C, 0x23, 0x01, 0, 0x80, 0xFF, 0xFF, 0xFF, 0xFF}}));
}

// Every message is sent on unchanged and the send's result returned. The skill word and owner go
// into the current set's remembered pair only for a right-hand message of at least nine bytes
// while the weapon set is 0 or 1.
TEST_F(QuickCastMessages, ARightHandSelectionOnItsWayOutIsRememberedForItsWeaponSet) {
    struct Case {
        const char* what;
        Bytes message;
        int32_t weaponSet;
        int32_t rememberedSet;   // -1: nothing
    };
    // Skill word 0x1234 in bytes 1 to 4 and owner 0x12345678 in bytes 5 to 8, so a remembered pair
    // reads back as exactly these.
    const Bytes right = {0x3C, 0x34, 0x12, 0, 0, 0x78, 0x56, 0x34, 0x12};
    Bytes left = right;
    left[4] = 0x80;
    Bytes longer = right;
    longer.push_back(0xEE);
    // Eight bytes lack the owner's last byte, so nothing is remembered; a tenth byte is ignored
    // and the message still counts.
    const Case cases[] = {
        {"right hand, set 0", right, 0, 0},  {"right hand, set 1", right, 1, 1},
        {"a longer message", longer, 1, 1},  {"left hand", left, 0, -1},
        {"a weapon set of 2", right, 2, -1}, {"eight bytes", Bytes(right.begin(), right.end() - 1), 0, -1},
        {"one byte", {0x3C}, 0, -1},
    };
    PlayerData* data = PlayerDataOf(me());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        data->weaponSet = c.weaponSet;
        for (int set : {0, 1}) data->rightSkillPerSet[set] = 7, data->rightSkillOwnerPerSet[set] = 8;
        client().Clear();
        Bytes message = c.message;
        const uint32_t result = ::RecordSelectedSkill(static_cast<uint32_t>(message.size()), message.data());
        EXPECT_EQ(result, message.size()) << "the send's result";
        EXPECT_EQ(client().SentBytes(), (std::vector<Bytes>{c.message})) << "sent on unchanged";
        for (int set : {0, 1}) {
            const bool remembered = set == c.rememberedSet;
            EXPECT_EQ(data->rightSkillPerSet[set], remembered ? 0x1234 : 7) << set;
            EXPECT_EQ(data->rightSkillOwnerPerSet[set], remembered ? 0x12345678 : 8) << set;
        }
        EXPECT_EQ(data->weaponSet, c.weaponSet) << "the set is only read";
    }
    // Without a local player nothing is remembered, but the message is still sent.
    client().SetLocalPlayer(nullptr);
    client().Clear();
    ::RecordSelectedSkill(static_cast<uint32_t>(right.size()), right.data());
    EXPECT_EQ(client().SentBytes().size(), 1u) << "no player: sent all the same";
}

// The record goes to the host routine first, and its result comes back in every case. Only the
// listed skill ids, read through the pointer at +0x1C, in their listed levels clear the mouse
// action state and D2CLIENT_Off11C2F8; a neighbouring id, a town or a null pointer leaves both.
TEST_F(QuickCastMessages, ASkillMessageOfTheResetSetClearsTheMouseStateInALevelWithATownArea) {
    // The host routine answers 0x1B7 and logs each call's argument for the checks below.
    auto& host = MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_Off1B7F0, [](uint32_t) { return 0x1B7u; });
    struct Case {
        const char* what;
        int32_t level;
        int32_t skill;   // -1: a null pointer at +0x1C
        bool cleared;
    };
    const Case cases[] = {
        {"skill 107 in level 157", 157, 107, true}, {"skill 273 in level 166", 166, 273, true},
        {"skill 151 in level 159", 159, 151, true}, {"skill 108 in level 157", 157, 108, false},
        {"skill 107 in a town", 1, 107, false},     {"no skill pointer", 157, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Unit* player = client().AddPlayer("Bob");
        world().Place(player, world().AddRoom(c.level), 10, 10);
        alignas(4) uint8_t record[0x20] = {};
        uint16_t skill = static_cast<uint16_t>(c.skill);
        const uint16_t* pointer = c.skill < 0 ? nullptr : &skill;
        std::memcpy(record + 0x1C, &pointer, sizeof pointer);
        MRVN_HOST_VARIABLE(D2CLIENT_MouseActionState) = 3;
        MRVN_HOST_VARIABLE(D2CLIENT_Off11C2F8) = 1;
        const size_t before = host.calls().size();
        EXPECT_EQ(::ResetQuickCastOnSkillMessage(reinterpret_cast<SkillMessageRecord*>(record)), 0x1B7u);
        ASSERT_EQ(host.calls().size(), before + 1);
        EXPECT_EQ(host.last(), (std::vector<uint32_t>{HostWord(record)}));
        EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_MouseActionState), c.cleared ? 0 : 3);
        EXPECT_EQ(MRVN_HOST_VARIABLE(D2CLIENT_Off11C2F8), c.cleared ? 0 : 1);
    }
}

// Frames here run the frame hook with the replaced routine answering 0, on an 800 by 600 screen.
class DpsLine : public QuickCastTest {
protected:
    void SetUp() override {
        QuickCastTest::SetUp();
        MRVN_STAND_IN(world(), D2CLIENT_Off52D90, [] { return 0u; });
        client().SetScreen(800, 600);
    }
    // Each text draw becomes "text fFONT (x,y) cCOLOUR", e.g. "DPS: 1234 f1 (10,490) c0", so a
    // case states its whole expected draw.
    std::vector<std::string> Texts() {
        std::vector<std::string> lines;
        for (const DrawCall& d : client().DrawsOf(DrawCall::Text))
            lines.push_back(std::string(d.text()) + " f" + std::to_string(d.font) + " (" + std::to_string(d.x) + "," +
                            std::to_string(d.y) + ") c" + std::to_string(d.colour));
        return lines;
    }
};

// The key string is drawn in font 1 at (10,490) in colour 0 while meterDisplaySwitch is non-zero.
// A single %d takes the value; %s or a second %d leaves the text as written. The text is cut at
// 128 characters, so 200 x's lose their %d.
TEST_F(DpsLine, DrawnWhileTheSwitchIsSetWithTheValueInItsOnePlaceholder) {
    PlayerData* data = PlayerDataOf(me());
    struct Case {
        const char* what;
        std::u16string text;
        int32_t switchValue;
        int32_t value;
        std::vector<std::string> drawn;
    };
    const Case cases[] = {
        {"the value", u"DPS: %d", 1, 1234, {"DPS: 1234 f1 (10,490) c0"}},
        {"a negative value", u"DPS: %d", 1, -1, {"DPS: -1 f1 (10,490) c0"}},
        {"switched off", u"DPS: %d", 0, 1234, {}},
        {"a %s is shown", u"DPS: %s", 1, 1234, {"DPS: %s f1 (10,490) c0"}},
        {"two placeholders are shown", u"%d of %d", 1, 5, {"%d of %d f1 (10,490) c0"}},
        {"cut at 128", std::u16string(200, u'x') + u"%d", 1, 5, {std::string(128, 'x') + " f1 (10,490) c0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world().SetKeyString("PlayerDpsDisplay", c.text);
        data->meterDisplaySwitch = c.switchValue;
        data->meterValue = c.value;
        // Font 4 is set before the frame so the last check shows the hook puts back the font it
        // found.
        D2WIN_SetTextFont(4);
        client().ClearDraws();
        MrvnEdge_GameFrameHook();
        EXPECT_EQ(Texts(), c.drawn);
        EXPECT_EQ(client().font(), 4) << "the font comes back";
    }
}

// After a first pair of frames binds what it needs, a pair that draws the line, starts a pending
// cast and carries out a pending release makes no heap allocation.
TEST_F(DpsLine, AFrameAllocatesNothing) {
    world().SetKeyString("PlayerDpsDisplay", u"DPS: %d");
    PlayerData* data = PlayerDataOf(me());
    data->meterDisplaySwitch = 1;
    data->meterValue = 77;
    auto& started =
        MRVN_STAND_IN(world(), D2CLIENT_StartMouseAction, [](int32_t*, int32_t, int32_t, int32_t, int32_t) {});
    world().MakeSkillRecords(100);
    UnitSkill* fire = world().GiveSkill(me(), 36, 1, 0, 5);
    D2COMMON_SetRightSkill(me(), 36, 5);
    data->rightSkillPerSet[0] = 36;
    // The right hand and set 0's remembered pair both hold skill 36, so the release has a skill to
    // send back.
    data->rightSkillOwnerPerSet[0] = fire->ownerId;
    // A frame that starts the cast, then one that carries out the release
    // that arrived while the start waited.
    auto frames = [] {
        gQuickCastStartPending = 1;
        gQuickCastSkill = 36;
        gQuickCastReleasePending = 1;
        MrvnEdge_GameFrameHook();
        MrvnEdge_GameFrameHook();
    };
    frames();   // the routines bind on the first frames
    client().ClearDraws();
    {
        AllocationScope scope;
        frames();
        EXPECT_EQ(scope.count(), 0u);
    }
    // Text draws were cleared before the counted pair: one line per frame.
    EXPECT_EQ(client().DrawsOf(DrawCall::Text).size(), 2u);
    // Calls are not cleared after the warm-up pair, so 2 means one cast per pair.
    EXPECT_EQ(started.calls().size(), 2u) << "a cast was started in each pair";
    EXPECT_EQ(gQuickCastReleasePending, 0);
    EXPECT_EQ(client().SentBytes().size(), 2u) << "and the skill restored after it, in each pair";
}

}   // namespace
}   // namespace mrvn::testing
