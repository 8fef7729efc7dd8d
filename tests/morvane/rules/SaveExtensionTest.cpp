// The save block's codec on its own: the bytes it writes for a character,
// the version rules when reading older blocks, and what a short, cut or
// malformed block leaves of the player's fields.
#include "morvane/rules/SaveExtension.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "tests/morvane/rules/SaveBlockCharacter.h"

namespace mrvn {
namespace {

using saveblock::Bytes;
using saveblock::Character;
using saveblock::FromHex;
using saveblock::kPetTypes;
using saveblock::MakeGoldenCharacter;
using saveblock::Repeat;
using saveblock::ToHex;

// clang-format off
const std::string kGoldenBlock =
    "6d76000a"                                   // "mv", 0x0A00
    "7375" "02" "0105" "1214"                    // "su": slot 1 level 5, slot 18 level 20
    "626b" "0b000000"                            // "bk"
    "7374" "45230100" "e8030000"                 // "st": seconds, kills, then 17 counters
    "0001" "0101" "0201" "0301" "0401" "0501" "0601" "0701" "0801"
    "0901" "0a01" "0b01" "0c01" "0d01" "0e01" "0f01" "1001"
    "687403"                                     // "ht"
    "787001";                                    // "xp"
// clang-format on

Bytes WriteBlock(Character& c, size_t room, Bytes* whole = nullptr) {
    Bytes buffer(room + 16, 0xEE);
    SaveWriteCursor cursor{buffer.data(), buffer.data() + room};
    WriteSaveExtension(cursor, c.data(), 8);
    if (whole != nullptr) *whole = buffer;
    return Bytes(buffer.data(), cursor.at);
}

TEST(SaveExtensionWrite, GoldenBlock) {
    Character c;
    MakeGoldenCharacter(c);
    const Bytes block = WriteBlock(c, 4096);
    EXPECT_EQ(ToHex(block.data(), block.size()), kGoldenBlock);
}

TEST(SaveExtensionWrite, TheFirstSectionThatDoesNotFitEndsTheBlock) {
    struct Case {
        size_t room;
        std::string expected;
        const char* stoppedAt;   // null: complete
    };
    const std::string header = "6d76000a",
                      su = "737501"
                           "0105",
                      bk = "626b"
                           "0b000000",
                      ht = "687403", xp = "787001";
    const std::string st = kGoldenBlock.substr(8 + 14 + 12, 88);
    const Case cases[] = {
        {3, "", "mv"},                                                // not even the header
        {4, header, "su"},                                            // only the header
        {4 + 3, header, "su"},                                        // a later small section would fit: not written
        {4 + 5, header + su, "bk"},                                   //
        {4 + 5 + 6 + 3, header + su + bk, "st"},                      // "ht" would fit after the dropped "st"
        {4 + 5 + 6 + 44 + 3 + 2, header + su + bk + st + ht, "xp"},   // two bytes short of "xp"
        {4 + 5 + 6 + 44 + 3 + 3, header + su + bk + st + ht + xp, nullptr},
    };
    for (const Case& k : cases) {
        Character c;
        MakeGoldenCharacter(c);
        c.data()->petLists[3].first = nullptr;   // one summon: "su" is 5 bytes
        Bytes buffer(k.room + 16, 0xEE);
        SaveWriteCursor cursor{buffer.data(), buffer.data() + k.room};
        const SaveExtensionWrite written = WriteSaveExtension(cursor, c.data(), kPetTypes);
        EXPECT_EQ(ToHex(buffer.data(), cursor.at - buffer.data()), k.expected) << k.room;
        EXPECT_EQ(written.complete, k.stoppedAt == nullptr) << k.room;
        EXPECT_STREQ(written.stoppedAt, k.stoppedAt) << k.room;
        for (size_t i = cursor.at - buffer.data(); i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], 0xEE) << "room " << k.room << " byte " << i;
        // What was written reads without a section the reader would misplace.
        Character r;
        r.FillSentinels();
        const auto size = static_cast<uint32_t>(cursor.at - buffer.data());
        const SaveExtensionRead read = ReadSaveExtension(buffer.data(), size, 0, r.data());
        EXPECT_EQ(read.keep.runCount, 0) << k.room;
        EXPECT_EQ(read.keep.covered, 0) << k.room;
    }
}

TEST(SaveExtensionWrite, WithoutPetListsOrPlayerData) {
    Character c;
    MakeGoldenCharacter(c);
    c.data()->petLists = nullptr;
    Bytes block = WriteBlock(c, 4096);
    EXPECT_EQ(ToHex(block.data(), block.size()), "6d76000a" + kGoldenBlock.substr(8 + 14));

    Bytes buffer(64, 0xEE);
    SaveWriteCursor cursor{buffer.data(), buffer.data() + buffer.size()};
    WriteSaveExtension(cursor, nullptr, 8);
    EXPECT_EQ(ToHex(buffer.data(), cursor.at - buffer.data()), "6d76000a");
}

TEST(SaveExtensionWrite, MoreThan128SummonsStoreTheFirst128) {
    Character c;
    for (int i = 0; i < 100; ++i) c.AddPet(1, 80, static_cast<uint8_t>(i));
    for (int i = 0; i < 40; ++i) c.AddPet(2, 89, static_cast<uint8_t>(100 + i));
    const Bytes block = WriteBlock(c, 4096);
    ASSERT_GE(block.size(), 4u + 3 + 256);
    EXPECT_EQ(block[4], 's');
    EXPECT_EQ(block[6], 128);
    for (int i = 0; i < 128; ++i) {
        EXPECT_EQ(block[7 + 2 * i], i < 100 ? 2 : 3) << i;
        EXPECT_EQ(block[8 + 2 * i], i) << i;
    }
    EXPECT_EQ(block[7 + 256], 'b') << "the next section follows the 128 entries";
}

// ---- reading ------------------------------------------------------------------------------------

const std::string kOldStats =
    "7374"
    "10000000"
    "20000000" +
    Repeat("0700", 15);   // 40 bytes

TEST(SaveExtensionRead, VersionRules) {
    struct Case {
        uint16_t version;
        std::string block;
        bool homeAndSwitch;
        bool newCounters;
    };
    const std::string tail =
        "687404"
        "787001";
    const Case cases[] = {
        {0x0900,
         "6d760009"
         "737501"
         "0203"
         "626b01000000" +
             kOldStats + tail,
         false, false},
        {0x0901,
         "6d760109"
         "737501"
         "0203"
         "626b01000000" +
             kOldStats + tail,
         true, false},
        {0x0A00,
         "6d76000a"
         "737501"
         "0203"
         "626b01000000"
         "7374"
         "10000000"
         "20000000" +
             Repeat("0700", 17) + tail,
         true, true},
    };
    for (const Case& k : cases) {
        Character c;
        c.FillSentinels();
        const Bytes image = FromHex(k.block);
        const SaveExtensionRead read =
            ReadSaveExtension(image.data(), static_cast<uint32_t>(image.size()), 0, c.data());
        const PlayerData* d = c.data();
        EXPECT_EQ(read.version, k.version);
        // An old block stops after "st"; the bytes behind it are not its sections.
        EXPECT_TRUE(read.whole) << std::hex << k.version;
        EXPECT_EQ(d->saveExtensionVersion, k.version);
        EXPECT_EQ(d->savedSummons[0].slot, 2);
        EXPECT_EQ(d->savedSummons[0].level, 3);
        EXPECT_EQ(d->savedSummons[1].slot, 0x5A) << "entries past the count stay";
        EXPECT_EQ(d->earnedFlags, 1u);
        EXPECT_EQ(d->earnedAuras, 0x1u | 0x8u);
        EXPECT_EQ(d->playedSeconds, 16u);
        EXPECT_EQ(d->monsterKills, 32u);
        for (int i = 0; i < kKillDeathCounters; ++i) {
            const bool isNew = i == 4 || i == 5;
            EXPECT_EQ(d->killDeathCounters[i], isNew && !k.newCounters ? 0x5555 : 7)
                << std::hex << k.version << " " << i;
        }
        EXPECT_EQ(d->homeAct, k.homeAndSwitch ? 4 : 0x55);
        EXPECT_EQ(d->noExperience, k.homeAndSwitch ? 1 : 0x77);
    }
}

TEST(SaveExtensionRead, RoundTripOfTheNewestBlock) {
    Character written;
    MakeGoldenCharacter(written);
    written.data()->noExperience = 0;
    written.data()->homeAct = 5;
    const Bytes block = WriteBlock(written, 4096);
    Character read;
    read.FillSentinels();
    read.data()->earnedAuras = 0;
    const SaveExtensionRead result =
        ReadSaveExtension(block.data(), static_cast<uint32_t>(block.size()), 0, read.data());
    EXPECT_TRUE(result.whole);
    const PlayerData* d = read.data();
    EXPECT_EQ(d->saveExtensionVersion, kSaveExtensionVersion);
    EXPECT_EQ(d->savedSummons[0].slot, 1);
    EXPECT_EQ(d->savedSummons[0].level, 5);
    EXPECT_EQ(d->savedSummons[1].slot, 18);
    EXPECT_EQ(d->savedSummons[1].level, 20);
    EXPECT_EQ(d->earnedFlags, 0xBu);
    EXPECT_EQ(d->earnedAuras, 0x8u | 0x10u | 0x100u);
    EXPECT_EQ(d->playedSeconds, 0x12345u);
    EXPECT_EQ(d->monsterKills, 1000u);
    for (int i = 0; i < kKillDeathCounters; ++i) EXPECT_EQ(d->killDeathCounters[i], 0x100 + i);
    EXPECT_EQ(d->homeAct, 5);
    EXPECT_EQ(d->noExperience, 0);
}

TEST(SaveExtensionRead, EarnedFlagsRaiseTheirAuraBits) {
    const std::pair<uint32_t, uint32_t> cases[] = {{0x1, 0x8},   {0x2, 0x10},     {0x4, 0x2}, {0x8, 0x100},
                                                   {0xF, 0x11A}, {0xFFFFFFF0, 0}, {0, 0}};
    for (auto [flags, auras] : cases) {
        Character c;
        c.data()->earnedAuras = 0x40000;   // bits already earned stay
        uint8_t section[6] = {'b',
                              'k',
                              static_cast<uint8_t>(flags),
                              static_cast<uint8_t>(flags >> 8),
                              static_cast<uint8_t>(flags >> 16),
                              static_cast<uint8_t>(flags >> 24)};
        SaveReadCursor cursor{section, 6, 0};
        ASSERT_TRUE(ReadFlagsSection(cursor, c.data()));
        EXPECT_EQ(cursor.at, 6u);
        EXPECT_EQ(c.data()->earnedFlags, flags);
        EXPECT_EQ(c.data()->earnedAuras, 0x40000u | auras) << std::hex << flags;
    }
}

// Which field groups a read left as they were.
struct Kept {
    bool summons, flags, stats, home, noExp;
};
Kept KeptOf(Character& c) {
    const PlayerData* d = c.data();
    return {d->savedSummons[0].slot == 0x5A, d->earnedFlags == 0x55555555,
            d->playedSeconds == 0x55555555 && d->killDeathCounters[16] == 0x5555, d->homeAct == 0x55,
            d->noExperience == 0x77};
}

TEST(SaveExtensionRead, ASectionCutByTheImageEndLeavesItAndTheLaterOnesUntouched) {
    Character source;
    MakeGoldenCharacter(source);
    const Bytes block = WriteBlock(source, 4096);   // su at 4 (7), bk at 11 (6), st at 17 (44), ht at 61, xp at 64
    struct Case {
        uint32_t size;
        const char* stoppedAt;
        uint32_t stoppedOffset;
        Kept kept;
    };
    const Case cases[] = {
        {6, "su", 4, {true, true, true, true, true}},         // "su" and its count cut
        {10, "su", 4, {true, true, true, true, true}},        // an entry cut
        {16, "bk", 11, {false, true, true, true, true}},      //
        {60, "st", 17, {false, false, true, true, true}},     // one byte of "st" missing
        {62, "ht", 61, {false, false, false, true, true}},    //
        {66, "xp", 64, {false, false, false, false, true}},   //
    };
    for (const Case& k : cases) {
        Character c;
        c.FillSentinels();
        const SaveExtensionRead read = ReadSaveExtension(block.data(), k.size, 0, c.data());
        EXPECT_FALSE(read.whole) << k.size;
        ASSERT_NE(read.stoppedAt, nullptr) << k.size;
        EXPECT_STREQ(read.stoppedAt, k.stoppedAt) << k.size;
        EXPECT_EQ(read.stoppedOffset, k.stoppedOffset) << k.size;
        const Kept kept = KeptOf(c);
        EXPECT_EQ(kept.summons, k.kept.summons) << k.size;
        EXPECT_EQ(kept.flags, k.kept.flags) << k.size;
        EXPECT_EQ(kept.stats, k.kept.stats) << k.size;
        EXPECT_EQ(kept.home, k.kept.home) << k.size;
        EXPECT_EQ(kept.noExp, k.kept.noExp) << k.size;
        EXPECT_EQ(c.data()->saveExtensionVersion, kSaveExtensionVersion);
    }
    // A block whose header is cut is no block: nothing is written.
    Character c;
    c.FillSentinels();
    EXPECT_EQ(ReadSaveExtension(block.data(), 3, 0, c.data()).version, 0);
    EXPECT_EQ(c.data()->saveExtensionVersion, 0x5555);
}

// The bits of the sections a read could not read.
constexpr uint8_t kSu = 1 << kSummonSection, kBk = 1 << kFlagsSection, kSt = 1 << kStatsSection,
                  kHt = 1 << kHomeSection, kXp = 1 << kNoExpSection;

// The session after a load: the pets the saved summons bring back (as the
// join restores them), and the block written with what the load kept.
Bytes SaveAfterLoad(Character& session, const SaveExtensionRead& read) {
    // 0x5A is the sentinel of an entry the load did not write.
    for (const SavedSummon& s : session.data()->savedSummons)
        if (s.slot != 0 && s.slot != 0x5A) session.AddPet(0, GetSkillOfSummonSlot(s.slot), s.level);
    Bytes buffer(4096, 0xEE);
    SaveWriteCursor cursor{buffer.data(), buffer.data() + buffer.size()};
    EXPECT_TRUE(WriteSaveExtension(cursor, session.data(), kPetTypes, &read.keep).complete);
    return Bytes(buffer.data(), cursor.at);
}

// A damaged section costs only itself. Where its tag still stands (a count
// out of range) its bytes are kept and win at the next save; where its tag
// is damaged nothing marks the bytes as that section, so they are kept as
// they are and the section is written from the session's values after them.
TEST(SaveExtensionRead, ADamagedSectionCostsOnlyItself) {
    Character source;
    MakeGoldenCharacter(source);
    // su at 4 (7 bytes, two summons), bk at 11, st at 17, ht at 61, xp at 64; 67 bytes.
    const Bytes golden = WriteBlock(source, 4096);
    ASSERT_EQ(golden.size(), 67u);
    struct Case {
        const char* what;
        std::vector<std::pair<uint32_t, uint8_t>> damage;   // offset, new byte
        uint8_t unread;
        uint8_t kept;   // of those, the sections whose bytes the next save writes back
    };
    const Case cases[] = {
        {"su's tag", {{4, 'x'}}, kSu, 0},
        {"su's count over 128", {{6, 200}}, kSu, kSu},
        {"su's count past the block", {{6, 100}}, kSu, kSu},
        // The count reads short: one summon is read, the other's bytes are kept before "bk".
        {"su's count short", {{6, 1}}, 0, 0},
        {"bk's tag", {{11, 'B'}}, kBk, 0},
        {"bk's second tag byte", {{12, 0}}, kBk, 0},
        {"st's tag", {{17, 'S'}}, kSt, 0},
        {"st's second tag byte", {{18, 'x'}}, kSt, 0},
        {"ht's tag", {{61, 0}}, kHt, 0},
        {"xp's tag", {{64, 'X'}}, kXp, 0},
        {"two sections", {{11, 'B'}, {61, 0}}, kBk | kHt, 0},
        // The header's magic: the block is still found, and the save writes it whole again.
        {"the magic", {{0, 'M'}}, 0, 0},
    };
    for (const Case& k : cases) {
        Bytes damaged = golden;
        for (auto [offset, byte] : k.damage) damaged[offset] = byte;
        const auto size = static_cast<uint32_t>(damaged.size());

        Character loaded;
        loaded.FillSentinels();
        const SaveExtensionRead read = ReadSaveExtension(damaged.data(), size, 0, loaded.data());
        EXPECT_EQ(read.version, kSaveExtensionVersion) << k.what;
        EXPECT_EQ(read.unread, k.unread) << k.what;
        EXPECT_EQ(read.keep.covered, k.kept) << k.what;
        EXPECT_EQ(read.whole, k.unread == 0) << k.what;
        // Every other section reads its values; the damaged one leaves its fields alone.
        const PlayerData* d = loaded.data();
        EXPECT_EQ(d->savedSummons[0].slot, (k.unread & kSu) ? 0x5A : 1) << k.what;
        EXPECT_EQ(d->earnedFlags, (k.unread & kBk) ? 0x55555555u : 0xBu) << k.what;
        EXPECT_EQ(d->playedSeconds, (k.unread & kSt) ? 0x55555555u : 0x12345u) << k.what;
        EXPECT_EQ(d->killDeathCounters[16], (k.unread & kSt) ? 0x5555 : 0x110) << k.what;
        EXPECT_EQ(d->homeAct, (k.unread & kHt) ? 0x55 : 3) << k.what;
        EXPECT_EQ(d->noExperience, (k.unread & kXp) ? 0x77 : 1) << k.what;

        // A save with nothing changed: the damaged bytes go back as they were;
        // only a section whose tag is gone is written again after them.
        Character session;
        std::memcpy(session.data(), loaded.data(), kPlayerDataSize);
        session.data()->petLists = reinterpret_cast<PetListHead*>(session.ListsForTest());
        const Bytes saved = SaveAfterLoad(session, read);
        if (k.unread == k.kept) {
            EXPECT_EQ(ToHex(saved.data(), saved.size()),
                      ToHex((k.damage[0].first == 0 ? golden : damaged).data(), size))
                << k.what;
        } else {
            const std::string hex = ToHex(saved.data(), saved.size());
            for (auto [offset, byte] : k.damage)
                EXPECT_NE(hex.find(ToHex(damaged.data() + offset, 2)), std::string::npos)
                    << k.what << ": the damaged bytes are kept";
        }

        // A save after the session changed its values: every section but the
        // kept ones reads the session's values at the next load.
        session.data()->earnedFlags = 0x1;
        session.data()->homeAct = 1;
        session.data()->killDeathCounters[16] = 9;
        Bytes buffer(4096, 0xEE);
        SaveWriteCursor cursor{buffer.data(), buffer.data() + buffer.size()};
        ASSERT_TRUE(WriteSaveExtension(cursor, session.data(), kPetTypes, &read.keep).complete) << k.what;
        Character again;
        again.FillSentinels();
        const SaveExtensionRead reread =
            ReadSaveExtension(buffer.data(), static_cast<uint32_t>(cursor.at - buffer.data()), 0, again.data());
        EXPECT_EQ(reread.unread, k.kept) << k.what;
        EXPECT_EQ(again.data()->earnedFlags, (k.kept & kBk) ? 0x55555555u : 0x1u) << k.what;
        EXPECT_EQ(again.data()->homeAct, (k.kept & kHt) ? 0x55 : 1) << k.what;
        EXPECT_EQ(again.data()->killDeathCounters[16], (k.kept & kSt) ? 0x5555 : 9) << k.what;
        EXPECT_EQ(again.data()->noExperience, (k.kept & kXp) ? 0x77 : 1) << k.what;
    }
}

TEST(SaveExtensionRead, ABlockOfALaterVersionIsKeptWhole) {
    // A later block whose "st" grew by four bytes: read as this layout, it
    // would lose the home act and the switch.
    const std::string later =
        "6d76000b"
        "737501"
        "0203"
        "626b01000000"
        "7374" +
        Repeat("07", 48) +
        "687404"
        "787001";
    struct Case {
        const char* what;
        std::string block;
        uint16_t versionField;   // player data +934 afterwards
    };
    const Case cases[] = {
        {"0x0B00 with a longer st", later, 0x0B00},
        {"0x0A01, one past this build's", "6d76010a" + later.substr(8), 0x0A01},
        {"the magic with a version below the oldest", "6d76ff08" + later.substr(8), 0x5555},
    };
    for (const Case& k : cases) {
        const Bytes block = FromHex(k.block);
        Character loaded;
        loaded.FillSentinels();
        const SaveExtensionRead read =
            ReadSaveExtension(block.data(), static_cast<uint32_t>(block.size()), 0, loaded.data());
        EXPECT_TRUE(read.keep.whole) << k.what;
        EXPECT_FALSE(read.whole) << k.what;
        EXPECT_EQ(loaded.data()->saveExtensionVersion, k.versionField) << k.what;
        const Kept kept = KeptOf(loaded);
        EXPECT_TRUE(kept.summons && kept.flags && kept.stats && kept.home && kept.noExp)
            << k.what << ": the character plays with fresh values";

        // Whatever the session did, the save writes the block back as it came.
        Character session;
        MakeGoldenCharacter(session);
        Bytes buffer(4096, 0xEE);
        SaveWriteCursor cursor{buffer.data(), buffer.data() + buffer.size()};
        ASSERT_TRUE(WriteSaveExtension(cursor, session.data(), kPetTypes, &read.keep).complete) << k.what;
        EXPECT_EQ(ToHex(buffer.data(), cursor.at - buffer.data()), k.block) << k.what;

        // Without room for all of it, none of it is written.
        Bytes small(block.size() + 8, 0xEE);
        SaveWriteCursor tight{small.data(), small.data() + block.size() - 1};
        const SaveExtensionWrite refused = WriteSaveExtension(tight, session.data(), kPetTypes, &read.keep);
        EXPECT_FALSE(refused.complete) << k.what;
        EXPECT_EQ(tight.at, small.data()) << k.what;
    }
}

TEST(SaveExtensionRead, TheMarkerScan) {
    struct Case {
        const char* what;
        uint32_t size;
        std::vector<std::pair<uint32_t, uint16_t>> blocks;   // offset, version
        uint32_t expected;
    };
    const Case cases[] = {
        {"an image below 769 bytes", 768, {{764, 0x0A00}}, 0},
        {"the lowest offset", 769, {{765, 0x0A00}}, 765},
        {"below the lowest offset", 800, {{764, 0x0A00}}, 0},
        {"at the very end", 800, {{796, 0x0900}}, 796},
        {"a version below 0x0900", 800, {{790, 0x08FF}}, 0},
        {"the last of two", 900, {{770, 0x0A00}, {850, 0x0901}}, 850},
        {"none", 900, {}, 0},
    };
    for (const Case& k : cases) {
        Bytes image(k.size, 0);
        for (auto [offset, version] : k.blocks) {
            image[offset] = 'm';
            image[offset + 1] = 'v';
            image[offset + 2] = static_cast<uint8_t>(version);
            image[offset + 3] = static_cast<uint8_t>(version >> 8);
        }
        EXPECT_EQ(FindSaveExtensionMarker(image.data(), k.size), k.expected) << k.what;
    }
    EXPECT_EQ(FindSaveExtensionMarker(nullptr, 900), 0u);
}

TEST(SaveExtensionRead, AFalseMarkerInsideTheStatsDoesNotChangeTheVersionRead) {
    Character source;
    MakeGoldenCharacter(source);
    source.data()->monsterKills = 0x0900766D;   // "mv" and 0x0900 inside "st"
    const Bytes block = WriteBlock(source, 4096);
    Bytes image(800, 0x11);
    image.insert(image.end(), block.begin(), block.end());
    const auto size = static_cast<uint32_t>(image.size());
    EXPECT_EQ(FindSaveExtensionMarker(image.data(), size), 800u + 17 + 6) << "the scan as given finds the false one";

    Character c;
    c.FillSentinels();
    const SaveExtensionRead read = ReadSaveExtension(image.data(), size, 800, c.data());
    EXPECT_TRUE(read.whole);
    EXPECT_EQ(c.data()->saveExtensionVersion, kSaveExtensionVersion);
    EXPECT_EQ(c.data()->monsterKills, 0x0900766Du);
    EXPECT_EQ(c.data()->killDeathCounters[5], 0x105);
    EXPECT_EQ(c.data()->homeAct, 3);
}

TEST(SaveExtensionRead, WritesOnlyTheBlocksFields) {
    Character source;
    MakeGoldenCharacter(source);
    const Bytes block = WriteBlock(source, 4096);
    Character c;
    std::memset(c.data(), 0xA5, kPlayerDataSize);
    std::array<uint8_t, kPlayerDataSize> before;
    std::memcpy(before.data(), c.raw(), kPlayerDataSize);
    ASSERT_TRUE(ReadSaveExtension(block.data(), static_cast<uint32_t>(block.size()), 0, c.data()).whole);
    int changedOutside = 0;
    for (uint32_t i = 0; i < kPlayerDataSize; ++i) {
        const bool allowed = (i >= 432 && i < 436) || (i >= 612 && i <= 936);
        if (!allowed && c.raw()[i] != before[i]) ++changedOutside;
    }
    EXPECT_EQ(changedOutside, 0);
    EXPECT_NE(std::memcmp(c.raw() + 612, before.data() + 612, 325), 0);
}

}   // namespace
}   // namespace mrvn
