// What the monster-death tests share: a world with class, treasure-class
// and item records, the meeting point, Alice, and stand-ins that journal the
// host routines a death reaches.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/events/MonsterDeath.h"
#include "tests/morvane/rules/MonsterAiTestSupport.h"
#include "tests/morvane/support/SimMonsterOwner.h"

namespace mrvn::testing {

using Strings = std::vector<std::string>;
using Counters = std::map<int, int>;   // slot -> value; the others stay 0

inline constexpr int32_t kPlainLevel = 1;
// The treasure-class index of k is k plus monster class 967's +0x86.
inline constexpr int16_t kTreasureOffset = 3;
// Maps a treasure-class number k to the index the death code looks up; with the offset 3 written
// on monster class 967 in SetUp, Tc(5) is 8, so RollSucceeds(5) files its record under 8.
inline int32_t Tc(int32_t k) { return k + kTreasureOffset; }

// Item codes registered in SetUp, each exactly four characters with spaces where shorter, because
// Drops reads exactly four bytes of a record's code.
inline const char* const kCodes[] = {
    "dcso", "cm1 ", "cm2 ", "cm3 ", "dcho", "mbr ", "dhn ", "bey ", "utb ", "uhl ", "uth ", "7qr ", "7bs ", "cwss",
    "rid ", "rtp ", "rkey", "ram ", "rar ", "rbe ", "std ", "pk1 ", "pk2 ", "pk3 ", "rtmv", "dcbl", "scrb", "wss ",
    "rtmo", "lbox", "lpp ", "llmr", "lsvl", "ubaa", "ubab", "ubac", "t51 ", "t52 ", "t53 ", "uni1", "uni2", "uni3"};

// Fixture for the monster-death tests. SetUp fills the world and replaces host routines with
// lambdas that append lines to journal_. Kill hands a zeroed death record to the death hook. The
// helpers below read what the hook left: item requests, created portals, sent sound packets, timed
// events and Alice's counters.
class MonsterDeathTest : public MonsterAiTest {
protected:
    // The base SetUp must run first, since world() and its game come from it; the tables are sized
    // before class 967's offset and the item records are written into them.
    void SetUp() override {
        MonsterAiTest::SetUp();
        game_ = world().game();
        game_->frame = 1000;
        game_->playerCount = 1;
        // Table sizes cover the indices used here: levels up to 259 hold level 109, and skills up
        // to 499 hold skill 485.
        world().MakeLevelRecords(260);
        world().MakeTreasureClassRecords(1200);
        world().MakeSkillRecords(500);
        world().tables()->monsterClasses[967].field86 = kTreasureOffset;
        for (const char* code : kCodes) world().AddItemRecord(code);
        // The meeting point: its preset 0 in a room, so portals to it pair.
        world().SetPreset(109, 0, 10050, 10050);
        // The room starting at 10000,10000 with size 200 holds preset 0's point at 10050,10050.
        world().AddRoom(109, 10000, 10000, 200, 200);
        alice_ = world().AddPlayer("Alice");
        // Alice stands in the base fixture's room_, the same room that Victim places monsters in
        // by default.
        world().Place(alice_, room_, 5050, 5050);

        // The host death routine journals "host" and returns 0x5A; host_ keeps its handle so
        // HostCalls can count the calls it received.
        host_ = &MRVN_STAND_IN(world(), D2GAME_Off76270, [this](GameInstance*, DeathRecord*) {
            journal_.push_back("host");
            return 0x5A;
        });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off777F0, [this](Unit* victim, Unit* owner, GameInstance*) -> uint32_t {
            journal_.push_back("Off777F0 " + World::Who(victim) + " " + World::Who(owner));
            return 0;
        });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffF2F0, [this](Unit* owner) -> uint32_t {
            journal_.push_back("OffF2F0 " + World::Who(owner));
            return 0;
        });
        // Journals every id asked for and answers with the record RollSucceeds filed under it, or
        // null when none was filed.
        MRVN_STAND_IN(world(), D2COMMON_Ord10634, [this](int32_t id, int32_t) -> SpecialDropRecord* {
            journal_.push_back("odds " + std::to_string(id));
            auto found = odds_.find(id);
            return found == odds_.end() ? nullptr : found->second;
        });
        // Reads unitCheck_ at call time, so a test sets it before Kill.
        MRVN_STAND_IN(world(), D2COMMON_Ord10239, [this](Unit*) { return unitCheck_; });
        MRVN_STAND_IN(world(), D2GAME_Off75680, [this](GameInstance*, Unit* monster, int32_t, MonsterDropRequest*) {
            journal_.push_back("drop roll " + World::Who(monster));
        });
    }

    // The first linked boss to fall strengthens the other (stage 5): its timed
    // state needs skill 485, and the monster classes' rules refuse no state.
    void ReadyTheStrengthState() {
        SkillRecord* skill = &world().tables()->skills[485];
        skill->auraLengthCalc = 11;
        skill->auraStats[0] = 300;
        skill->auraStatCalcs[0] = 12;
        skill->auraTargetState = 150;
        world().SetSkillCalc(485, 11, 250);
        world().SetSkillCalc(485, 12, 40);
        // The same eight zeroed bytes come back as the rules record for any class index asked of
        // Off1320.
        void* rules = world().Allocate(8);
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off1320, [rules](int32_t) { return ToWord(rules); });
        MRVN_STAND_IN(world(), D2COMMON_Ord10033, [](int32_t) { return 0; });   // not a curse
        MRVN_STAND_IN(world(), D2COMMON_Ord10226, [](int32_t) { return 0; });
    }

    Unit* Victim(int32_t classId, Room* room = nullptr, int32_t x = 5100, int32_t y = 5100) {
        Unit* victim = world().AddMonster(classId);
        world().Place(victim, room != nullptr ? room : room_, x, y);
        victim->seedLow = victim->seedHigh = 0;   // every draw is 0: every chance comes
        return victim;
    }
    // The summon is monster class 300 with its owner set, and it is not placed in any room.
    Unit* SummonOf(Unit* owner) {
        Unit* summon = world().AddMonster(300);
        testing::SetMonsterOwner(summon, owner);
        return summon;
    }
    // Every roll of the treasure class of k succeeds (odds 1).
    void RollSucceeds(int32_t k) {
        // A 0x40-byte record with odds 1; a second call for the same k replaces the earlier record
        // in odds_.
        auto* record = static_cast<SpecialDropRecord*>(world().Allocate(0x40));
        record->odds = 1;
        odds_[Tc(k)] = record;
    }
    // The twelve-byte buffer is cleared on each call so nothing from an earlier Kill survives;
    // only victim and killer are written before the hook runs, and its result is returned
    // unchanged.
    int32_t Kill(Unit* victim, Unit* killer) {
        death_.fill(0);
        auto* record = reinterpret_cast<DeathRecord*>(death_.data());
        record->victim = victim;
        record->killer = killer;
        return MrvnEdge_MonsterDeathHook(game_, record);
    }
    PlayerData& Alice() { return *PlayerDataOf(alice_); }
    // Zeroes the kill count, every kill/death counter slot and the three flag and aura words, so a
    // test can count from a clean state.
    void ResetCounters() {
        Alice().monsterKills = 0;
        for (uint16_t& counter : Alice().killDeathCounters) counter = 0;
        Alice().earnedFlags = Alice().earnedAuras = Alice().chosenAuras = 0;
    }
    // Any slot missing from expected must read 0, so {{3, 1}} demands 1 in slot 3 and 0 in every
    // other slot; what labels each failure.
    void ExpectCounters(const Counters& expected, uint32_t deaths, const std::string& what) {
        EXPECT_EQ(Alice().monsterKills, deaths) << what;
        for (int slot = 0; slot < kKillDeathCounters; ++slot) {
            const auto found = expected.find(slot);
            EXPECT_EQ(Alice().killDeathCounters[slot], found == expected.end() ? 0 : found->second)
                << what << ": counter slot " << slot;
        }
    }
    // "code@level" of every item creation record handed to the host since `from`.
    Strings Drops(size_t from = 0) {
        Strings drops;
        for (size_t i = from; i < world().itemRequests().size(); ++i) {
            const ItemCreateRecord& r = world().itemRequests()[i];
            const ItemRecord* record = world().ItemRecordAt(r.itemRecordIndex);
            // An item with code "cm1 " at level 12 reads "cm1 @12"; the trailing space stays
            // because the code is taken as four raw bytes.
            drops.push_back(std::string(record->code, 4) + "@" + std::to_string(r.itemLevel));
        }
        return drops;
    }
    // "class->target level" of every portal object made since `from`.
    Strings Portals(size_t from = 0) {
        Strings portals;
        for (size_t i = from; i < world().created().size(); ++i) {
            Unit* unit = world().created()[i].unit;
            const ObjectData* data = ObjectDataOf(unit);
            // Units without object data, with target level 0, or made by CreatePairedPortal are
            // left out.
            if (data != nullptr && data->targetLevel != 0 && world().created()[i].routine != "CreatePairedPortal")
                portals.push_back(std::to_string(unit->classId) + "->" + std::to_string(data->targetLevel));
        }
        return portals;
    }
    size_t HostCalls() const { return host_->calls().size(); }
    bool TailRan() const {
        // rfind with position 0 is a prefix test, so only lines journaled by the OffF2F0 routine
        // count.
        return std::any_of(journal_.begin(), journal_.end(),
                           [](const std::string& line) { return line.rfind("OffF2F0", 0) == 0; });
    }
    // Follows the next links of the unit's timed events from the head until null.
    std::vector<TimedEvent*> EventsOf(const Unit* unit) {
        std::vector<TimedEvent*> events;
        for (TimedEvent* event = unit->timedEvents; event != nullptr; event = event->next) events.push_back(event);
        return events;
    }
    std::vector<int16_t> Sounds() {
        std::vector<int16_t> sounds;
        for (const SentPacket& sent : world().sent())
            if (sent.bytes.size() == 8 && sent.bytes[0] == 0x2C) {
                int16_t sound = 0;
                std::memcpy(&sound, &sent.bytes[6], 2);
                sounds.push_back(sound);
            }
        return sounds;
    }

    GameInstance* game_ = nullptr;
    Unit* alice_ = nullptr;
    StandIn* host_ = nullptr;
    Strings journal_;
    std::map<int32_t, SpecialDropRecord*> odds_;
    // The answer of the Ord10239 routine; 0 unless a test sets it.
    int32_t unitCheck_ = 0;
    // Reinterpreted as a DeathRecord by Kill; twelve bytes hold its victim and killer.
    std::array<uint8_t, 12> death_{};
};

}   // namespace mrvn::testing
