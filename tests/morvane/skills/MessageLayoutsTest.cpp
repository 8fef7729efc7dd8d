// Every message layout byte for byte, with distinct values in every field,
// and the create-game request built from the dialog's values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "morvane/shared/CustomMessages.h"

namespace mrvn {
namespace {

using Bytes = std::vector<uint8_t>;

// Copies sizeof record bytes, so the golden list also pins the record's size and any padding it
// has.
template <class Record>
Bytes Of(const Record& record) {
    return Bytes(record.bytes, record.bytes + sizeof record);
}

Bytes Zeros(size_t n) { return Bytes(n, 0); }
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Every field gets a distinct value so a swapped or shifted field changes the bytes; multi-byte
// fields come out low byte first, e.g. 0x0A0B0C0D as 0D 0C 0B 0A.
TEST(MessageLayouts, EveryLayoutHasItsGoldenBytes) {
    struct Case {
        const char* name;
        Bytes built;
        Bytes golden;
    };
    std::vector<Case> cases;

    StashPageMsg stash{};
    stash.id = 0x2D;
    stash.page = 0x0A0B0C0D;
    cases.push_back({"StashPageMsg", Of(stash), {0x2D, 0x0D, 0x0C, 0x0B, 0x0A}});

    PlayerValueMsg value{};
    value.id = 0x2E;
    value.subtype = 3;
    value.value = 0x11223344;
    // Six bytes of fields followed by twelve zero bytes, so the record is 18 bytes long.
    cases.push_back({"PlayerValueMsg", Of(value), Cat({{0x2E, 3, 0x44, 0x33, 0x22, 0x11}, Zeros(12)})});

    ItemGridPlaceMsg grid{};
    grid.id = 0x2F;
    grid.itemId = 0x01020304;
    grid.x = 5;
    grid.y = 6;
    grid.clear = 1;
    cases.push_back({"ItemGridPlaceMsg", Of(grid), {0x2F, 4, 3, 2, 1, 5, 6, 1}});

    UnitStatsMsg stats{};
    stats.id = 0x55;
    stats.unitId = 0xA1A2A3A4;
    stats.unitType = 4;
    stats.entries[0].parameter = 0x0102;
    stats.entries[0].statId = 0x0304;
    stats.entries[0].value = -2;
    stats.entries[23].value = 0x7F;
    stats.entryCount = 24;
    stats.areaId = 0x0136;
    stats.typeByte = 7;
    stats.classId = 0x00C0FFEE;
    // The layout is id and a four-byte unitId, a four-byte unitType, then 24 eight-byte entries (a
    // two-byte parameter, a two-byte statId and a four-byte value, so -2 becomes FE FF FF FF),
    // then a two-byte count, a two-byte areaId, one type byte and a four-byte classId: 210 bytes
    // in all.
    cases.push_back({"UnitStatsMsg", Of(stats),
                     Cat({{0x55, 0xA4, 0xA3, 0xA2, 0xA1, 4, 0, 0, 0, 0x02, 0x01, 0x04, 0x03, 0xFE, 0xFF, 0xFF, 0xFF},
                          Zeros(8 * 22),
                          {0, 0, 0, 0, 0x7F, 0, 0, 0},
                          {24, 0, 0x36, 0x01, 7, 0xEE, 0xFF, 0xC0, 0x00}})});

    AverageValueMsg average{};
    average.id = 0x66;
    average.value = -1;
    cases.push_back({"AverageValueMsg", Of(average), {0x66, 0xFF, 0xFF, 0xFF, 0xFF}});

    BuffTimerMsg timer{};
    timer.id = 0x83;
    timer.stateId = 0x0102;
    timer.skillId = 0x0304;
    timer.skillLevel = 0x0506;
    timer.valueA = 0x0708;
    timer.valueB = 0x090A;
    timer.timerType = 0x0B;
    timer.duration = 0x0C0D0E0F;
    cases.push_back({"BuffTimerMsg", Of(timer), {0x83, 2, 1, 4, 3, 6, 5, 8, 7, 0x0A, 9, 0x0B, 0x0F, 0x0E, 0x0D, 0x0C}});

    PlayerSlotValueMsg slot{};
    slot.id = 0x84;
    slot.slot = 0xFFFF;
    slot.value = 1;
    cases.push_back({"PlayerSlotValueMsg", Of(slot), {0x84, 0xFF, 0xFF, 1}});

    UnitEffectMsg effect{};
    effect.id = 0xA5;
    effect.unitType = 1;
    effect.unitId = 0x0A0B0C0D;
    effect.skillId = 0x01A7;
    cases.push_back({"UnitEffectMsg", Of(effect), {0xA5, 1, 0x0D, 0x0C, 0x0B, 0x0A, 0xA7, 0x01}});

    BuffValueMsg end{};
    end.id = 0xA9;
    end.unitType = 0;
    end.unitId = 0x01020304;
    end.stateId = 0x97;
    cases.push_back({"BuffValueMsg", Of(end), {0xA9, 0, 4, 3, 2, 1, 0x97}});

    SplitStackRequest split{};
    split.id = 0x22;
    split.itemId = 0x01020304;
    split.x = 0x0506;
    split.y = 0x0708;
    split.page = 4;
    split.convert = 1;
    cases.push_back({"SplitStackRequest", Of(split), {0x22, 4, 3, 2, 1, 6, 5, 8, 7, 4, 1}});

    SkillPointRequest skill{};
    skill.id = 0x3B;
    skill.skillId = 0x0102;
    skill.count = 20;
    cases.push_back({"SkillPointRequest", Of(skill), {0x3B, 2, 1, 20}});

    StatPointRequest stat{};
    stat.id = 0x3A;
    stat.statId = 2;
    stat.count = 99;
    cases.push_back({"StatPointRequest", Of(stat), {0x3A, 2, 99}});

    StashTabRequest tab{};
    tab.id = 0x55;
    tab.page = 10;
    cases.push_back({"StashTabRequest", Of(tab), {0x55, 10}});

    NpcInteractRequest npc{};
    npc.id = 0x57;
    npc.npcId = 0x01020304;
    cases.push_back({"NpcInteractRequest", Of(npc), {0x57, 4, 3, 2, 1}});

    StashPageAck ack{};
    ack.id = 0x5A;
    cases.push_back({"StashPageAck", Of(ack), {0x5A}});

    RateWarning rate{};
    rate.id = 0x5B;
    cases.push_back({"RateWarning", Of(rate), {0x5B, 0, 0, 0, 0}});

    PlayerOptionRequest option{};
    option.id = 0x5C;
    option.kind = 2;
    option.value = 0x01020304;
    // Kind takes one byte followed by three zero bytes, so the value starts at byte 5.
    cases.push_back({"PlayerOptionRequest", Of(option), {0x5C, 2, 0, 0, 0, 4, 3, 2, 1}});

    ClientValueNotice notice{};
    notice.id = 0x2B;
    notice.value = 0x01020304;
    cases.push_back({"ClientValueNotice", Of(notice), {0x2B, 4, 3, 2, 1}});

    for (const Case& c : cases) EXPECT_EQ(c.built, c.golden) << c.name;
}

// ---- the create-game request ------------------------------------------------------------

Bytes Build(const CreateGameFields& fields) {
    // The buffer is prefilled with 0xCC, and the byte just past the returned length must still be
    // 0xCC, which shows the builder wrote nothing there.
    uint8_t out[kCreateGameRequestMaxLength + 16];
    std::memset(out, 0xCC, sizeof out);
    const uint16_t length = BuildCreateGameRequest(fields, out);
    EXPECT_EQ(out[length], 0xCC) << "nothing past the length";
    return Bytes(out, out + length);
}

TEST(CreateGameRequest, TwelveFixedBytesThenThreeTexts) {
    // The expected bytes are a leading 3, the two-byte 0x0102, the four-byte 2, the three bytes,
    // the server and the flag as one byte each, then each text with its terminator: 12 + 5 + 3 + 5
    // = 25 bytes.
    CreateGameFields fields{0x0102, 0x00000002, {0x11, 0x22, 0x33}, 4, 1, "Baal", "pw", "runs"};
    EXPECT_EQ(Build(fields), (Bytes{3,   0x02, 0x01, 2, 0,   0,   0, 0x11, 0x22, 0x33, 4,   1, 'B',
                                    'a', 'a',  'l',  0, 'p', 'w', 0, 'r',  'u',  'n',  's', 0}));
}

TEST(CreateGameRequest, ServerZeroIsSentAsOneAndEmptyTextsKeepTheirTerminators) {
    struct Case {
        int32_t server;
        uint8_t sent;
    };
    // Server 0 and 1 both go out as 1 in byte 10, and 10 goes out unchanged; the null password is
    // written like an empty text, as one zero byte.
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{10, 10}}) {
        CreateGameFields fields{7, 0, {0, 0, 0}, c.server, 0, "", nullptr, ""};
        const Bytes built = Build(fields);
        ASSERT_EQ(built.size(), 15u);   // 15 + 0 + 0 + 0
        EXPECT_EQ(built[10], c.sent) << c.server;
        EXPECT_EQ(Bytes(built.end() - 3, built.end()), (Bytes{0, 0, 0}));
    }
}

TEST(CreateGameRequest, OverlongTextsAreCutSoTheLengthCannotWrap) {
    // Seventy thousand characters is more than a uint16_t length can count, so without the cut the
    // three texts would wrap the returned length.
    const std::string huge(70000, 'x');
    CreateGameFields fields{1, 0, {0, 0, 0}, 1, 0, huge.c_str(), huge.c_str(), huge.c_str()};
    const Bytes built = Build(fields);
    EXPECT_EQ(built.size(), 15u + 3 * kCreateGameTextLimit);
    // A zero at 12 + limit shows the first text was cut to exactly the limit and still terminated.
    EXPECT_EQ(built[12 + kCreateGameTextLimit], 0);
    EXPECT_EQ(built.back(), 0);
}

}   // namespace
}   // namespace mrvn
