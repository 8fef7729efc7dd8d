// Writing and reading a character's save image: the host's steps in order,
// the block after them, the header's size and checksum, the refusals, the
// failure path of a load, and a bad block that never changes the load.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "morvane/binding/HostEdges.h"
#include "morvane/rules/SaveExtension.h"
#include "morvane/shared/GameHelpers.h"
#include "tests/morvane/binding/BindingTestSupport.h"
#include "tests/morvane/rules/CharacterSaveWorld.h"

namespace mrvn {
namespace {

using Journal = std::vector<std::string>;

// The least save buffer the host hands over that the image is written into,
// stated here on its own so that the code's constant is checked against it.
constexpr uint32_t kHostsMinimumCapacity = 0x20000;

class CharacterSave : public testing::CharacterSaveWorld {
protected:
    void SetUp() override {
        CharacterSaveWorld::SetUp();
        buffer_.assign(kHostsMinimumCapacity + 64, 0xEE);
        image_ = buffer_.data();
        capacity_ = kHostsMinimumCapacity;
        made_ = player_;
        PlayerData* d = PlayerDataOf(player_);
        AddPet(2, 75, 12);
        d->earnedFlags = 0x3;
        d->playedSeconds = 7200;
        d->monsterKills = 12345;
        for (int i = 0; i < kKillDeathCounters; ++i) d->killDeathCounters[i] = static_cast<uint16_t>(i * 3);
        d->homeAct = 4;
        d->noExperience = 1;
    }
    uint32_t Write(Unit* unit, uint32_t capacity, uint32_t* size) {
        return WriteCharacterSaveImage({unit, game_, image_, size, capacity, 0xA, 0xB});
    }
    uint32_t Read(uint32_t size, Unit** place, void* record) {
        return ReadCharacterSaveImage({size, game_, record, image_, place});
    }
    uint32_t Word(uint32_t offset) const {
        uint32_t value = 0;
        std::memcpy(&value, buffer_.data() + offset, 4);
        return value;
    }
    std::vector<uint8_t> buffer_;
};

const Journal kSaveOrder = {"EC470 image", "EB7B0 image", "EB700 image", "EB610 image", "EBE70 image", "EBC40 image"};

TEST_F(CharacterSave, WritingRunsTheHostStepsThenTheBlockAndSealsTheHeader) {
    for (bool expansion : {true, false}) {
        game_->expansion = expansion ? 1 : 0;
        journal_.clear();
        std::fill(buffer_.begin(), buffer_.end(), 0xEE);
        uint32_t size = 0xDEAD;
        ASSERT_EQ(Write(player_, capacity_, &size), 0u);

        Journal items = {"EC0E0", "EC260"};
        if (expansion) items.insert(items.end(), {"EC1E0", "EC020"});
        Journal expected = kSaveOrder;
        for (const char* pass : {" work", " image"})
            for (const std::string& step : items) expected.push_back(step + pass);
        EXPECT_EQ(journal_, expected);

        // The host's sections (six steps and the item lists once in the image), then the block.
        const uint32_t host = kSaveStepBytes * static_cast<uint32_t>(6 + items.size());
        ASSERT_EQ(SaveExtensionVersionAt(image_, size, host), kSaveExtensionVersion);
        EXPECT_EQ(size, host + 4 + 5 + 6 + 44 + 3 + 3);
        EXPECT_EQ(buffer_[host + 6], 1) << "one summon";
        EXPECT_EQ(buffer_[host + 7], GetSummonSlotOfSkill(75));
        EXPECT_EQ(buffer_[size - 1], 1) << "the switch is the last byte";
        EXPECT_EQ(buffer_[size], 0xEE) << "nothing past the size";
        EXPECT_EQ(Word(kSaveHeaderSizeOffset), size);
        EXPECT_EQ(Word(kSaveHeaderChecksumOffset), ComputeBufferChecksum(image_, size));
        // The stored checksum is of the image with its own place counted as 0.
        std::vector<uint8_t> zeroed(buffer_.begin(), buffer_.begin() + size);
        std::fill(zeroed.begin() + 12, zeroed.begin() + 16, 0);
        EXPECT_EQ(Word(kSaveHeaderChecksumOffset), ComputeBufferChecksum(zeroed.data(), size));
    }
}

TEST_F(CharacterSave, TheHostValuesReachTheItemSteps) {
    auto& items = MRVN_STAND_IN_BRIDGED(
        world(), D2GAME_OffEC0E0,
        [](GameInstance*, Unit*, uint8_t**, uint8_t*, uint32_t, uint32_t, uint32_t) { return 0u; });
    uint32_t size = 0;
    ASSERT_EQ(Write(player_, capacity_, &size), 0u);
    ASSERT_EQ(items.calls().size(), 2u);
    EXPECT_EQ(items.last()[4], 0xAu);
    EXPECT_EQ(items.last()[5], 0xBu);
    EXPECT_NE(items.calls()[0][3], items.calls()[1][3]) << "the first pass ends at the work buffer's end";
    EXPECT_EQ(items.calls()[1][3], testing::ToWord(image_ + capacity_));
}

TEST_F(CharacterSave, RefusalsAndFailedStepsLeaveTheSizeAtZero) {
    Unit* monster = world().AddMonster(5);
    struct Refusal {
        const char* what;
        Unit* unit;
        uint32_t capacity;
    };
    const Refusal refusals[] = {{"no unit", nullptr, capacity_},
                                {"a monster", monster, capacity_},
                                {"a capacity below 0x20000", player_, kHostsMinimumCapacity - 1}};
    for (const Refusal& r : refusals) {
        journal_.clear();
        uint32_t size = 0xDEAD;
        EXPECT_EQ(Write(r.unit, r.capacity, &size), kSaveRefused) << r.what;
        EXPECT_EQ(size, 0u) << r.what;
        EXPECT_TRUE(journal_.empty()) << r.what;
    }
    // A step's non-zero answer is the result, and no later step runs.
    const std::pair<const char*, size_t> failing[] = {
        {"EC470", 1}, {"EBE70", 5}, {"EBC40", 6}, {"EC0E0", 7}, {"EC020", 10}};
    for (auto [step, ran] : failing) {
        journal_.clear();
        answers_ = {{step, 0x33}};
        uint32_t size = 0xDEAD;
        EXPECT_EQ(Write(player_, capacity_, &size), 0x33u) << step;
        EXPECT_EQ(size, 0u) << step;
        EXPECT_EQ(journal_.size(), ran) << step;
    }
    // The item lists fail in the image as well as in the sizing pass.
    answers_.clear();
    journal_.clear();
    advance_ = {{"EC1E0", 0x20000 - 64}};   // fits the work buffer, not the image after the other steps
    uint32_t size = 0xDEAD;
    EXPECT_EQ(Write(player_, capacity_, &size), 0xBADu);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(journal_.back(), "EC1E0 image");
}

TEST_F(CharacterSave, ABlockThatDoesNotFitEndsAtItsFirstDroppedSectionAndSaysSo) {
    // The last item step leaves room for the header and 4 bytes: "su" (5) is
    // dropped, and so is every later section, though "ht" (3) would fit.
    const uint32_t used = kSaveStepBytes * 9;
    advance_ = {{"EC020", capacity_ - used - 4 - 4}};
    uint32_t size = 0;
    test::LogCapture log;
    ASSERT_EQ(Write(player_, capacity_, &size), 0u);
    EXPECT_EQ(size, capacity_ - 4);
    EXPECT_EQ(std::string(buffer_.begin() + size - 4, buffer_.begin() + size), std::string("mv\0\x0A", 4));
    EXPECT_EQ(buffer_[size], 0xEE);
    EXPECT_EQ(Word(kSaveHeaderSizeOffset), size);
    EXPECT_NE(log.Text().find("Alice"), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("\"su\""), std::string::npos) << log.Text();
}

// ---- loading ------------------------------------------------------------------------------------

const Journal kLoadOrder = {"ED250", "EB560", "EB4E0", "EB440", "EBDA0", "ECA60",
                            "ECB50", "ECF30", "ED960", "ECBD0", "ED880", "ECC90"};

TEST_F(CharacterSave, AWrittenImageLoadsBack) {
    uint32_t size = 0;
    ASSERT_EQ(Write(player_, capacity_, &size), 0u);
    const uint32_t host = kSaveStepBytes * 10;
    Unit* loaded = world().AddPlayer("Bob");
    world().Place(loaded, room_, 20, 20);
    world().SetBaseStat(loaded, 6, 500 << 8);
    world().SetBaseStat(loaded, 8, 70 << 8);
    made_ = loaded;
    loadBytes_ = 0;
    advance_ = {{"ED250", host}};
    journal_.clear();
    auto& restore = world().Calls(acc::D2GAME_OffECC90);

    Unit* place = nullptr;
    ASSERT_EQ(Read(size, &place, record_), 0u);
    EXPECT_EQ(place, loaded);
    EXPECT_EQ(journal_, kLoadOrder);
    EXPECT_EQ(restore.last(), (Words{testing::ToWord(loaded), testing::ToWord(game_), 500 << 8, 70 << 8}))
        << "life and mana as they were before the later steps";
    const PlayerData* d = PlayerDataOf(loaded);
    EXPECT_EQ(d->saveExtensionVersion, kSaveExtensionVersion);
    EXPECT_EQ(d->savedSummons[0].slot, GetSummonSlotOfSkill(75));
    EXPECT_EQ(d->savedSummons[0].level, 12);
    EXPECT_EQ(d->earnedFlags, 0x3u);
    EXPECT_EQ(d->playedSeconds, 7200u);
    EXPECT_EQ(d->monsterKills, 12345u);
    for (int i = 0; i < kKillDeathCounters; ++i) EXPECT_EQ(d->killDeathCounters[i], i * 3);
    EXPECT_EQ(d->homeAct, 4);
    EXPECT_EQ(d->noExperience, 1);
}

TEST_F(CharacterSave, TheFollowUpRunsWhenItsStepAsks) {
    buffer_.assign(2000, 0);
    image_ = buffer_.data();
    answers_ = {{"ED960", 5}};
    PlayerDataOf(player_)->saveExtensionVersion = 0x7777;
    Unit* place = nullptr;
    EXPECT_EQ(Read(2000, &place, record_), 0u);
    Journal expected = kLoadOrder;
    expected.insert(expected.begin() + 10, "48950");
    EXPECT_EQ(journal_, expected);
    EXPECT_EQ(place, player_);
    EXPECT_EQ(PlayerDataOf(player_)->saveExtensionVersion, 0) << "no block anywhere";
}

TEST_F(CharacterSave, TheVersionIsTheBlocksAtTheCursorElseTheScans) {
    // The host's sections end at 880 (eleven steps of 80 bytes).
    const uint32_t cursor = 11 * loadBytes_;
    struct Case {
        const char* what;
        std::vector<std::pair<uint32_t, std::string>> bytes;
        uint32_t size;
        uint16_t version;
        bool homeRead;
    };
    const std::string stats = "st" + std::string(8, '\0') + std::string(4, '\0') + std::string("mv\x00\x09", 4) +
                              std::string(26, '\0');   // a false marker of 0x0900 among the counters
    const std::string block = std::string("mv\x00\x0A", 4) + std::string("su\0", 3) + std::string("bk\0\0\0\0", 6) +
                              stats + std::string("ht\x02", 3) + std::string("xp\0", 3);
    const Case cases[] = {
        {"a block at the cursor", {{cursor, block}}, cursor + 63, 0x0A00, true},
        {"a block elsewhere only", {{cursor + 20, std::string("mv\x01\x09", 4)}}, cursor + 40, 0x0901, false},
        {"a version below 0x0900 at the cursor", {{cursor, std::string("mv\xFF\x08ht\x02", 7)}}, cursor + 40, 0, false},
        {"none", {}, cursor + 40, 0, false},
    };
    for (const Case& k : cases) {
        std::fill(buffer_.begin(), buffer_.end(), 0);
        for (const auto& [offset, text] : k.bytes) std::memcpy(image_ + offset, text.data(), text.size());
        PlayerData* d = PlayerDataOf(player_);
        d->homeAct = 5;
        d->saveExtensionVersion = 0x7777;
        journal_.clear();
        Unit* place = nullptr;
        EXPECT_EQ(Read(k.size, &place, record_), 0u) << k.what;
        EXPECT_EQ(d->saveExtensionVersion, k.version) << k.what;
        EXPECT_EQ(d->homeAct, k.homeRead ? 2 : 5) << k.what;
        EXPECT_EQ(place, player_) << k.what;
    }
}

TEST_F(CharacterSave, ABadSectionLeavesTheLoadAsTheHostMadeItAndTheLaterSectionsRead) {
    const uint32_t cursor = 11 * loadBytes_;
    const std::string bad = std::string("mv\x00\x0A", 4) + "su" + std::string(1, '\x81') + std::string(258, '\x01') +
                            std::string("bk\x01\0\0\0", 6);
    std::memcpy(image_ + cursor, bad.data(), bad.size());
    PlayerData* d = PlayerDataOf(player_);
    d->earnedFlags = 0x40;
    Unit* place = nullptr;
    EXPECT_EQ(Read(cursor + static_cast<uint32_t>(bad.size()), &place, record_), 0u);
    EXPECT_EQ(place, player_);
    EXPECT_EQ(journal_, kLoadOrder);
    EXPECT_EQ(d->savedSummons[0].slot, 0);
    EXPECT_EQ(d->earnedFlags, 0x1u) << "the section after the bad one is found and read";
    EXPECT_EQ(d->saveExtensionVersion, kSaveExtensionVersion);
}

// A character saved, its block damaged, loaded and saved again: what could
// not be read goes back as it was; a section whose tag still stands is kept
// so, whatever the session's fresh values, and one whose tag is gone is
// written from the session's values after the bytes kept. A home act or
// switch whose only fault is its value is written from the session's values
// in its place.
class CharacterSaveDamage : public CharacterSave {
protected:
    // The image as saved now; the block starts at the returned offset.
    std::vector<uint8_t> SaveNow(uint32_t* blockAt) {
        std::fill(buffer_.begin(), buffer_.end(), 0xEE);
        uint32_t size = 0;
        EXPECT_EQ(Write(player_, capacity_, &size), 0u);
        *blockAt = kSaveStepBytes * 10;
        return std::vector<uint8_t>(buffer_.begin(), buffer_.begin() + size);
    }
    // Loads `image` into the same player (the host's sections skipped whole).
    void Load(const std::vector<uint8_t>& image, uint32_t blockAt) {
        std::copy(image.begin(), image.end(), buffer_.begin());
        loadBytes_ = 0;
        advance_ = {{"ED250", blockAt}};
        Unit* place = nullptr;
        ASSERT_EQ(Read(static_cast<uint32_t>(image.size()), &place, record_), 0u);
        advance_.clear();
    }
    // The values of a fresh character, as the host makes it.
    void MakeFresh() {
        PlayerData* d = PlayerDataOf(player_);
        d->earnedFlags = 0;
        d->playedSeconds = 0;
        d->homeAct = 0;
        d->noExperience = 0;
    }
    void* questRecord_ = nullptr;
};

TEST_F(CharacterSaveDamage, WhatALoadCouldNotReadIsWrittenBackUnchanged) {
    uint32_t at = 0;
    const std::vector<uint8_t> saved = SaveNow(&at);
    enum class Fate {
        kKept,      // its tag stands: its bytes go back in its place
        kAfter,     // its tag is gone: the bytes are kept, the section written after them
        kInPlace,   // only its value is out of range: the session's value in its place
    };
    struct Case {
        const char* what;
        uint32_t offset;   // into the block
        uint8_t byte;
        const char* section;
        Fate fate;
    };
    // su at 4 (5 bytes), bk at 9, st at 15, ht at 59, xp at 62.
    const Case cases[] = {{"su's tag", 4, 'x', "su", Fate::kAfter},
                          {"su's count past the block", 6, 100, "su", Fate::kKept},
                          {"bk's tag", 9, 'B', "bk", Fate::kAfter},
                          {"st's tag", 15, 0, "st", Fate::kAfter},
                          {"ht's tag", 59, 'H', "ht", Fate::kAfter},
                          {"ht's act out of range", 61, 6, "ht", Fate::kInPlace},
                          {"xp's switch byte out of range", 64, 'q', "xp", Fate::kInPlace}};
    for (const Case& k : cases) {
        std::vector<uint8_t> damaged = saved;
        damaged[at + k.offset] = k.byte;
        MakeFresh();
        test::LogCapture log;
        Load(damaged, at);
        EXPECT_NE(log.Text().find("Alice"), std::string::npos) << k.what << log.Text();
        EXPECT_NE(log.Text().find(k.section), std::string::npos) << k.what << log.Text();

        // Saved twice: the same block each time, holding every byte of the
        // damaged one in its order (byte for byte where the section is kept).
        std::vector<uint8_t> first;   // the block of the first save
        for (int save = 0; save < 2; ++save) {
            uint32_t again = 0;
            const std::vector<uint8_t> image = SaveNow(&again);
            const std::vector<uint8_t> block(image.begin() + at, image.end());
            if (save == 0) first = block;
            EXPECT_EQ(block, first) << k.what;
            if (k.fate == Fate::kKept) {
                ASSERT_EQ(image.size(), damaged.size()) << k.what;
                EXPECT_TRUE(std::equal(image.begin() + at, image.end(), damaged.begin() + at)) << k.what << save;
                continue;
            }
            if (k.fate == Fate::kInPlace) {
                // The block as saved before, with the session's fresh value (0) in the damaged byte's place.
                std::vector<uint8_t> expected = saved;
                expected[at + k.offset] = 0;
                ASSERT_EQ(image.size(), expected.size()) << k.what;
                EXPECT_TRUE(std::equal(image.begin() + at, image.end(), expected.begin() + at)) << k.what << save;
                continue;
            }
            size_t found = at;   // the damaged block's bytes, in order, among the saved ones
            for (size_t i = at; i < image.size() && found < damaged.size(); ++i)
                if (image[i] == damaged[found]) ++found;
            EXPECT_EQ(found, damaged.size()) << k.what << save;
            EXPECT_GT(image.size(), damaged.size()) << k.what << ": the section is written again";
        }
        // Reloaded from the undamaged image: nothing is kept any more.
        Load(saved, at);
        uint32_t clean = 0;
        const std::vector<uint8_t> image = SaveNow(&clean);
        ASSERT_EQ(image.size(), saved.size()) << k.what;
        EXPECT_TRUE(std::equal(image.begin() + at, image.end(), saved.begin() + at)) << k.what;
    }
}

// A home act or switch out of range, each at its own place in a block
// otherwise whole, does not pin its section: the chat command's change
// reaches the file at the next save and comes back at the next load, round
// after round.
TEST_F(CharacterSaveDamage, AValueOutOfRangeGivesWayToTheSessionsChange) {
    uint32_t at = 0;
    const std::vector<uint8_t> saved = SaveNow(&at);
    questRecord_ = world().Allocate(0x60);
    PlayerDataOf(player_)->questRecords[0] = questRecord_;
    // Every act's quest is done: any home act may be set.
    MRVN_STAND_IN(world(), D2COMMON_GetQuestFlag,
                  [this](void* record, int32_t, int32_t) { return record == questRecord_ ? 1 : 0; });
    MRVN_STAND_IN(world(), D2GAME_HandleChatPacket, [](GameInstance*, Unit*, const uint8_t*, uint32_t) { return 0; });
    auto say = [&](const std::string& text) {
        std::vector<uint8_t> message = {0x15, 0x01, 0x00};
        message.insert(message.end(), text.begin(), text.end());
        message.push_back(0);
        MrvnEdge_HandleChatCommand(game_, player_, message.data(), static_cast<uint32_t>(message.size()));
    };
    struct Round {
        const char* command;
        uint8_t value;   // of the damaged section afterwards
    };
    struct Case {
        const char* what;
        bool home;         // the home act, else the switch
        uint32_t offset;   // into the block: ht at 59, xp at 62
        uint8_t byte;
        std::vector<Round> rounds;
    };
    const Case cases[] = {
        {"ht 6", true, 61, 6, {{".set-home 2", 2}, {".set-home 5", 5}, {".set-home 0", 0}}},
        {"ht 255", true, 61, 255, {{".set-home 3", 3}}},
        {"xp 'q'", false, 64, 'q', {{".noexp", 1}, {".noexp", 0}, {".noexp", 1}}},
        {"xp 2", false, 64, 2, {{".noexp", 1}}},
    };
    PlayerData* d = PlayerDataOf(player_);
    // The damaged section's field, and the other one's, which the block holds whole (home act 4, switch 1).
    auto damagedField = [&](const Case& k) { return k.home ? int32_t{d->homeAct} : d->noExperience; };
    auto otherField = [&](const Case& k) { return k.home ? d->noExperience : int32_t{d->homeAct}; };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const int32_t other = k.home ? 1 : 4;
        std::vector<uint8_t> image = saved;
        image[at + k.offset] = k.byte;
        MakeFresh();
        Load(image, at);
        EXPECT_EQ(damagedField(k), 0) << "a value out of range is not read: the fresh value stands";
        EXPECT_EQ(otherField(k), other);
        for (const Round& round : k.rounds) {
            SCOPED_TRACE(round.command);
            say(round.command);
            ASSERT_EQ(damagedField(k), round.value) << "the command acts in the game";
            image = SaveNow(&at);
            MakeFresh();
            d->homeAct = 7;   // what neither the block nor the command gives
            d->noExperience = 7;
            Load(image, at);
            EXPECT_EQ(damagedField(k), round.value) << "the session's value comes back";
            EXPECT_EQ(otherField(k), other);
            EXPECT_EQ(d->earnedFlags, 0x3u) << "the sections around it are read as before";
        }
        // The file holds the block as the session writes it: nothing of the damage is kept.
        EXPECT_EQ(image.size(), saved.size());
        alignas(8) uint8_t record[kPlayerDataSize] = {};
        const SaveExtensionRead read = ReadSaveExtension(image.data(), static_cast<uint32_t>(image.size()), at,
                                                         reinterpret_cast<PlayerData*>(record));
        EXPECT_TRUE(read.whole);
        EXPECT_TRUE(read.keep.empty());
    }
}

// A block whose kept bytes would change how the session's values read back
// (bk, ht, st, su and xp of a 0x0901 block in that order: the old st and su
// kept, then read as a newer st): the save writes the plain block, says so
// once, and later saves do not bring the kept bytes back.
TEST_F(CharacterSaveDamage, KeptBytesThatWouldReadOtherwiseAreLeftOutForGood) {
    uint32_t at = 0;
    std::vector<uint8_t> image = SaveNow(&at);
    image.resize(at);
    const char* hex =
        "6d760109626b01000000687404737410000000200000000700070007000700070007000700070007000700070007000700"
        "070007007375010203787001";
    for (size_t i = 0; hex[i] != '\0'; i += 2)
        image.push_back(static_cast<uint8_t>(std::stoul(std::string(hex + i, 2), nullptr, 16)));
    Load(image, at);
    std::vector<uint8_t> first;
    for (int save = 0; save < 2; ++save) {
        test::LogCapture log;
        uint32_t again = 0;
        const std::vector<uint8_t> saved = SaveNow(&again);
        const std::vector<uint8_t> block(saved.begin() + at, saved.end());
        if (save == 0) first = block;
        EXPECT_EQ(block, first) << save;
        EXPECT_EQ(log.Text().find("written without them") != std::string::npos, save == 0) << log.Text();
    }
    // The plain block: every section of this game's values, nothing kept.
    alignas(8) uint8_t record[kPlayerDataSize] = {};
    const SaveExtensionRead plain =
        ReadSaveExtension(first.data(), static_cast<uint32_t>(first.size()), 0, reinterpret_cast<PlayerData*>(record));
    EXPECT_TRUE(plain.whole);
    EXPECT_TRUE(plain.keep.empty());
}

TEST_F(CharacterSaveDamage, ALaterVersionIsKeptWholeOnlyForItsOwnCharacter) {
    uint32_t at = 0;
    std::vector<uint8_t> later = SaveNow(&at);
    later[at + 3] = 0x0B;                                       // version 0x0B00
    later.insert(later.begin() + at + 15 + 44, {1, 2, 3, 4});   // its "st" grew by 4 bytes
    PlayerData* d = PlayerDataOf(player_);
    d->homeAct = 0;
    d->noExperience = 0;
    test::LogCapture log;
    Load(later, at);
    EXPECT_EQ(d->saveExtensionVersion, 0x0B00);
    EXPECT_EQ(d->homeAct, 0) << "not read as this build's layout";
    EXPECT_EQ(d->noExperience, 0);
    EXPECT_NE(log.Text().find("0x0B00"), std::string::npos) << log.Text();
    d->homeAct = 2;   // the session's change does not reach the kept block
    uint32_t again = 0;
    const std::vector<uint8_t> kept = SaveNow(&again);
    ASSERT_EQ(kept.size(), later.size());
    EXPECT_TRUE(std::equal(kept.begin() + at, kept.end(), later.begin() + at));

    // Another character in the same record is saved from its own values.
    std::memcpy(d->name, "Bob", 4);
    const std::vector<uint8_t> bob = SaveNow(&again);
    EXPECT_EQ(SaveExtensionVersionAt(bob.data(), static_cast<uint32_t>(bob.size()), at), kSaveExtensionVersion);
    EXPECT_EQ(bob.size(), at + 4 + 5 + 6 + 44 + 3 + 3);
    EXPECT_EQ(bob[at + 4 + 5 + 6 + 44 + 2], 2) << "Bob's home act";
}

TEST_F(CharacterSave, AFailedLoadStep) {
    struct Case {
        const char* step;
        uint32_t answer;
        bool cursorAtEnd;   // the first step read the whole image
        uint32_t result;
        bool made;   // a player was made before the step failed
    };
    const Case cases[] = {
        {"ED250", 2, true, 0x540, false},              // the host's other way of making the player
        {"ED250", 2, false, kResultBase + 2, false},   //
        {"ED250", 26, true, kResultBase + 26, true},   //
        {"EB440", 3, false, kResultBase + 3, true},    //
        {"ECF30", 27, false, kResultBase + 1, true},   // outside 0..26
        {"ED880", 0xFFFFFFFF, false, kResultBase + 1, true},
    };
    for (const Case& k : cases) {
        Unit* made = world().AddPlayer("Made");
        world().Place(made, room_, 30, 30);
        made_ = k.made ? made : nullptr;
        madeOther_ = player_;
        answers_ = {{k.step, k.answer}};
        journal_.clear();
        Unit* place = made;
        EXPECT_EQ(Read(k.cursorAtEnd ? 0 : 4000, &place, record_), k.result) << k.step << " " << k.answer;
        EXPECT_EQ(place, k.result == 0x540 ? player_ : nullptr) << k.step;
        EXPECT_EQ(std::count(journal_.begin(), journal_.end(), "ECC90"), 0) << k.step;
        const auto& removed = world().removed();
        EXPECT_EQ(std::count(removed.begin(), removed.end(), made) > 0, k.made) << k.step;
        if (k.made) {
            const auto& log = world().UnitLog(made);
            ASSERT_GE(log.size(), 2u) << k.step;
            EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()),
                      (std::vector<std::string>{"Ord10885 its room", "Freed"}))
                << "taken out of its room, then freed: " << k.step;
        }
    }
}

TEST_F(CharacterSave, WithoutTheHostRecordNothingRuns) {
    Unit* place = player_;
    EXPECT_EQ(Read(4000, &place, nullptr), kLoadWithoutRecord);
    EXPECT_EQ(place, nullptr);
    EXPECT_TRUE(journal_.empty());
    // No place for the player: the load still runs and writes none.
    EXPECT_EQ(Read(4000, nullptr, record_), 0u);
    EXPECT_EQ(journal_, kLoadOrder);
}

TEST_F(CharacterSave, AFirstStepThatMakesNoPlayerFailsTheLoad) {
    made_ = nullptr;
    Unit* place = player_;
    EXPECT_EQ(Read(4000, &place, record_), kResultBase + 1);
    EXPECT_EQ(place, nullptr);
    EXPECT_EQ(journal_, (Journal{"ED250"}));
}

}   // namespace
}   // namespace mrvn
