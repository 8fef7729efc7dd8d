// A player-data record with pet lists in plain memory, for the save block's
// codec tests, and the block's byte helpers.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "morvane/rules/SaveExtension.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn::saveblock {

using Bytes = std::vector<uint8_t>;

inline Bytes FromHex(const std::string& hex) {
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::string ToHex(const uint8_t* bytes, size_t count) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}
inline std::string ToHex(const Bytes& bytes) { return ToHex(bytes.data(), bytes.size()); }

inline std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

constexpr int kPetTypes = 8;

// A player-data record and its pet-type lists in plain memory.
class Character {
public:
    Character() {
        std::memset(bytes_.data(), 0, bytes_.size());
        std::memset(lists_.data(), 0, lists_.size());
        data()->petLists = reinterpret_cast<PetListHead*>(lists_.data());
    }
    Character(const Character&) = delete;
    Character& operator=(const Character&) = delete;
    PlayerData* data() { return reinterpret_cast<PlayerData*>(bytes_.data()); }
    const uint8_t* raw() const { return bytes_.data(); }
    uint8_t* ListsForTest() { return lists_.data(); }
    // A node at the end of the list of the pet type.
    void AddPet(int type, int32_t skill, uint8_t level) {
        auto& storage = nodes_.emplace_back();
        storage.fill(0);
        auto* node = reinterpret_cast<PetNode*>(storage.data());
        node->skillId = skill;
        node->skillLevel = level;
        node->unitId = static_cast<int32_t>(nodes_.size());
        PetListHead& head = data()->petLists[type];
        PetNode** link = &head.first;
        while (*link != nullptr) link = &(*link)->next;
        *link = node;
        ++head.count;
    }
    // Every field the block carries set to a value it does not write.
    void FillSentinels() {
        PlayerData* d = data();
        for (SavedSummon& s : d->savedSummons) s.slot = 0x5A, s.level = 0x5A;
        d->earnedFlags = 0x55555555;
        d->earnedAuras = 0x1;
        d->playedSeconds = 0x55555555;
        d->monsterKills = 0x55555555;
        for (uint16_t& c : d->killDeathCounters) c = 0x5555;
        d->homeAct = 0x55;
        d->noExperience = 0x77;
        d->saveExtensionVersion = 0x5555;
    }
    // The session after a load: the loaded fields, and the pets the saved
    // summons bring back (as the join restores them).
    void TakeLoaded(Character& loaded) {
        PetListHead* lists = data()->petLists;
        std::memcpy(bytes_.data(), loaded.raw(), bytes_.size());
        data()->petLists = lists;
        for (const SavedSummon& s : data()->savedSummons)
            if (s.slot >= 1 && s.slot <= kSummonSlots) AddPet(0, GetSkillOfSummonSlot(s.slot), s.level);
    }

private:
    alignas(8) std::array<uint8_t, kPlayerDataSize> bytes_;
    alignas(8) std::array<uint8_t, 12 * kPetTypes> lists_;
    std::deque<std::array<uint8_t, 0x20>> nodes_;
};

// The character of the golden block: pets in two lists (one of a skill
// without a summon slot), flags, counters, home act and switch.
inline void MakeGoldenCharacter(Character& c) {
    c.AddPet(0, 70, 5);
    c.AddPet(0, 12, 9);   // no summon slot: not saved
    c.AddPet(3, 279, 20);
    PlayerData* d = c.data();
    d->earnedFlags = 0xB;
    d->playedSeconds = 0x12345;
    d->monsterKills = 1000;
    for (int i = 0; i < kKillDeathCounters; ++i) d->killDeathCounters[i] = static_cast<uint16_t>(0x100 + i);
    d->homeAct = 3;
    d->noExperience = 1;
}

// The block a character's save writes, with room to spare.
inline Bytes WriteBlock(Character& c, const SaveBlockKeep* keep = nullptr, SaveExtensionWrite* written = nullptr) {
    Bytes buffer(4096, 0xEE);
    SaveWriteCursor cursor{buffer.data(), buffer.data() + buffer.size()};
    const SaveExtensionWrite result = WriteSaveExtension(cursor, c.data(), kPetTypes, keep);
    if (written != nullptr) *written = result;
    return Bytes(buffer.data(), cursor.at);
}

}   // namespace mrvn::saveblock
