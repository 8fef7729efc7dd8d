// The character save block's reader on arbitrary bytes, and the block's
// writer on arbitrary player data read back.
//
// Input: a 16-bit offset (little-endian), a count of bytes to cut from the
// image's end, then the save image. The block is read at the offset (taken
// modulo the image size + 1) and where the marker scan finds one, into a player-data record with guard bytes around it:
// nothing may change outside +0x1B0..+0x1B3 and +612..+936, and nothing is
// read outside the image (AddressSanitizer, the image being an allocation of
// exactly its size). The same bytes then make a character (fields, pets, the
// room left in the buffer) whose block is written and read back: every
// section written reads back to the values it was written from.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "morvane/rules/SaveExtension.h"
#include "morvane/shared/GameHelpers.h"

namespace {

using mrvn::PlayerData;

void Fail(const char* what) {
    std::fprintf(stderr, "save block: %s\n", what);
    std::abort();
}

constexpr uint32_t kGuard = 64;
constexpr uint8_t kFill = 0xA5;

// A player-data record between guard bytes.
struct Record {
    alignas(8) uint8_t bytes[kGuard + mrvn::kPlayerDataSize + kGuard];
    PlayerData* data() { return reinterpret_cast<PlayerData*>(bytes + kGuard); }
};

bool MayChange(uint32_t i) {
    if (i < kGuard || i >= kGuard + mrvn::kPlayerDataSize) return false;
    const uint32_t at = i - kGuard;
    return (at >= 0x1B0 && at < 0x1B4) || (at >= 612 && at <= 936);
}

void ReadInto(const uint8_t* image, uint32_t size, uint32_t offset) {
    static Record record;
    std::memset(record.bytes, kFill, sizeof(record.bytes));
    const mrvn::SaveExtensionRead read = mrvn::ReadSaveExtension(image, size, offset, record.data());
    for (uint32_t i = 0; i < sizeof(record.bytes); ++i)
        if (!MayChange(i) && record.bytes[i] != kFill) Fail("a byte outside the block's fields changed");
    if (read.version == 0 && std::memcmp(record.bytes + kGuard + 934, "\xA5\xA5", 2) != 0)
        Fail("no block, yet the version changed");
    if (!read.whole && read.stoppedAt == nullptr && read.version != 0) Fail("a partial read names no section");
}

// Reads the fuzz bytes as a stream of values; zeros once they run out.
struct Source {
    const uint8_t* at;
    size_t left;
    uint8_t Byte() {
        if (left == 0) return 0;
        --left;
        return *at++;
    }
    uint16_t Word16() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
    uint32_t Word32() { return Word16() | (static_cast<uint32_t>(Word16()) << 16); }
};

constexpr int kPetTypes = 4;
constexpr int kMaxNodes = 200;

void RoundTrip(const uint8_t* bytes, size_t count) {
    Source in{bytes, count};
    static Record written;
    std::memset(written.bytes, 0, sizeof(written.bytes));
    PlayerData* w = written.data();
    w->earnedFlags = in.Word32();
    w->playedSeconds = in.Word32();
    w->monsterKills = in.Word32();
    for (uint16_t& counter : w->killDeathCounters) counter = in.Word16();
    w->homeAct = in.Byte();
    w->noExperience = static_cast<int32_t>(in.Word32());

    // Pets: each node a skill (a summon skill by slot, or any id) and a level.
    static uint8_t heads[kPetTypes * 12];
    static uint8_t nodes[kMaxNodes][0x20];
    std::memset(heads, 0, sizeof(heads));
    auto* lists = reinterpret_cast<mrvn::PetListHead*>(heads);
    const bool hasLists = (in.Byte() & 7) != 0;
    w->petLists = hasLists ? lists : nullptr;
    const int nodeCount = in.Byte() % kMaxNodes;
    uint8_t expected[mrvn::kSavedSummonsPerSection][2];
    uint32_t expectedCount = 0;
    mrvn::PetNode* tails[kPetTypes] = {};
    for (int i = 0; i < nodeCount; ++i) {
        std::memset(nodes[i], 0, sizeof(nodes[i]));
        auto* node = reinterpret_cast<mrvn::PetNode*>(nodes[i]);
        const uint8_t type = in.Byte() % kPetTypes;
        const uint8_t pick = in.Byte();
        node->skillId = pick < 200 ? mrvn::GetSkillOfSummonSlot(pick % 19) : static_cast<int32_t>(in.Word32());
        node->skillLevel = in.Byte();
        if (tails[type] == nullptr)
            lists[type].first = node;
        else
            tails[type]->next = node;
        tails[type] = node;
    }
    // What the section must hold: type by type, node by node, the first 128.
    for (int type = 0; type < kPetTypes; ++type)
        for (const mrvn::PetNode* node = lists[type].first; node != nullptr; node = node->next) {
            const int32_t slot = mrvn::GetSummonSlotOfSkill(node->skillId);
            if (slot == 0 || expectedCount == mrvn::kSavedSummonsPerSection) continue;
            expected[expectedCount][0] = static_cast<uint8_t>(slot);
            expected[expectedCount][1] = node->skillLevel;
            ++expectedCount;
        }

    const uint32_t room = in.Byte() < 192 ? 4096 : in.Word16() % 400;
    std::vector<uint8_t> buffer(room + 8, 0xEE);
    mrvn::SaveWriteCursor cursor{buffer.data(), buffer.data() + room};
    mrvn::WriteSaveExtension(cursor, w, kPetTypes);
    if (cursor.at < buffer.data() || cursor.at > buffer.data() + room) Fail("the cursor left the buffer");
    for (size_t i = room; i < buffer.size(); ++i)
        if (buffer[i] != 0xEE) Fail("a byte past the end was written");
    const auto size = static_cast<uint32_t>(cursor.at - buffer.data());
    const uint32_t suBytes = hasLists ? mrvn::SummonSectionBytes(expectedCount) : 0;
    const uint32_t whole = 4 + suBytes + mrvn::kFlagsSectionBytes + mrvn::kStatsSectionBytes + mrvn::kHomeSectionBytes +
                           mrvn::kNoExpSectionBytes;
    if (room >= whole && size != whole) Fail("a block with room for everything is not whole");
    if (size > room) Fail("the block is larger than its room");
    if (size != whole || !hasLists) {
        // What was written still reads without fault.
        std::vector<uint8_t> image(buffer.begin(), buffer.begin() + size);
        ReadInto(image.data(), size, 0);
        return;
    }

    std::vector<uint8_t> image(buffer.begin(), buffer.begin() + size);
    static Record read;
    std::memset(read.bytes, 0, sizeof(read.bytes));
    PlayerData* r = read.data();
    const mrvn::SaveExtensionRead result = mrvn::ReadSaveExtension(image.data(), size, 0, r);
    if (!result.whole || result.version != mrvn::kSaveExtensionVersion) Fail("a written block does not read whole");
    for (uint32_t i = 0; i < expectedCount; ++i)
        if (r->savedSummons[i].slot != expected[i][0] || r->savedSummons[i].level != expected[i][1])
            Fail("a summon reads back differently");
    if (r->earnedFlags != w->earnedFlags || r->playedSeconds != w->playedSeconds ||
        r->monsterKills != w->monsterKills ||
        // The values a reader takes: an act of 0..5, else none; the switch as 0 or 1.
        r->homeAct != (w->homeAct <= mrvn::kLastSavedHomeAct ? w->homeAct : 0) ||
        r->noExperience != (w->noExperience != 0 ? 1 : 0) || r->saveExtensionVersion != mrvn::kSaveExtensionVersion)
        Fail("a field reads back differently");
    for (int i = 0; i < mrvn::kKillDeathCounters; ++i)
        if (r->killDeathCounters[i] != w->killDeathCounters[i]) Fail("a counter reads back differently");
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t kPrefix = 3;
    if (size < kPrefix || size - kPrefix > UINT32_MAX) return 0;
    const uint32_t offset = data[0] | (data[1] << 8);
    const size_t rest = size - kPrefix;
    const size_t cut = data[2] < rest ? data[2] : rest;
    // An allocation of exactly the image's size: a read past it is a finding.
    const std::vector<uint8_t> copy(data + kPrefix, data + kPrefix + (rest - cut));
    const uint8_t* image = copy.data();
    const auto imageSize = static_cast<uint32_t>(copy.size());
    ReadInto(image, imageSize, offset % (imageSize + 1));
    if (const uint32_t marker = mrvn::FindSaveExtensionMarker(image, imageSize)) {
        if (mrvn::SaveExtensionVersionAt(image, imageSize, marker) == 0) Fail("the scan found no block");
        ReadInto(image, imageSize, marker);
    }
    RoundTrip(data, size);
    return 0;
}
