// Which dropped items take part in loot allocation, and the allocated-to-other
// mark handed to the host's routine, on the simulated world.
#include <gtest/gtest.h>

#include <vector>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/core/ids/ItemQualities.h"
#include "morvane/rules/ItemLootMarks.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;

using ItemLootMarks = testing::WorldTest;

// Each row adds its own item, writes both record bytes (zeros included) and asks
// IsItemLootAllocated, so a row's answer depends only on that row's code, type, quality and bytes.
TEST_F(ItemLootMarks, WhichItemsTakePartInAllocation) {
    struct Case {
        const char* what;
        const char* code;
        int32_t itemType;
        int32_t quality;
        uint8_t byte12A, byte143;
        int32_t answer;
    };
    // Only kNormal comes from the shared quality ids; the other four qualities are the plain
    // numbers 4 to 7 under these names.
    constexpr int32_t kNormal = kItemQualityNormal, kMagic = 4, kSet = 5, kRare = 6, kUnique = 7;
    // The rows show the cases that are left out: either record byte nonzero; any code starting
    // with "cm"; keys, jewels and both quivers; stacked r05s and r19s at normal quality (r25s and
    // magic r05s take part); "g" codes of type 127 ending in 's'; and types 50, 45 and 10 at the
    // qualities shown. Set and unique items of types 12 and 56, and type 51 at any quality, take
    // part.
    const Case cases[] = {
        {"an ordinary weapon", "axe ", 28, kMagic, 0, 0, 1},
        {"record byte +0x12A", "axe ", 28, kMagic, 1, 0, 0},
        {"record byte +0x143", "axe ", 28, kMagic, 0, 1, 0},
        {"key", "key ", 41, kNormal, 0, 0, 0},
        {"a code beginning with cm", "cm1 ", 82, kMagic, 0, 0, 0},
        {"a code beginning with cm, any fourth letter", "cmxy", 82, kMagic, 0, 0, 0},
        {"c followed by another letter", "cx1 ", 82, kMagic, 0, 0, 1},
        {"jewel", "jew ", 58, kMagic, 0, 0, 0},
        {"arrow quiver", "aqv ", 5, kNormal, 0, 0, 0},
        {"bolt quiver", "cqv ", 6, kNormal, 0, 0, 0},
        {"stacked rune r05s", "r05s", 127, kNormal, 0, 0, 0},
        {"stacked rune r19s", "r19s", 137, kNormal, 0, 0, 0},
        {"stacked rune r25s", "r25s", 127, kNormal, 0, 0, 1},
        {"single rune r05 (not a stack)", "r05 ", 74, kNormal, 0, 0, 1},
        {"r05s of a stack type but not normal quality", "r05s", 127, kMagic, 0, 0, 1},
        {"stacked gem", "gcvs", 127, kNormal, 0, 0, 0},
        {"single gem", "gcv ", 74, kNormal, 0, 0, 1},
        {"g code of a stack type without the fourth s", "gcvx", 127, kNormal, 0, 0, 1},
        {"type 50 normal", "aaa ", 50, kNormal, 0, 0, 0},
        {"type 45 magic", "aaa ", 45, kMagic, 0, 0, 0},
        {"type 10 rare", "aaa ", 10, kRare, 0, 0, 0},
        {"type 12 set", "aaa ", 12, kSet, 0, 0, 1},
        {"type 56 unique", "aaa ", 56, kUnique, 0, 0, 1},
        {"type 12 unique", "amu ", 12, kUnique, 0, 0, 1},
        {"type 51, any quality", "aaa ", 51, kNormal, 0, 0, 1},
    };
    for (const Case& c : cases) {
        // Tags any failure inside this iteration with the row's description, since every row uses
        // the same expectation line.
        SCOPED_TRACE(c.what);
        Unit* item = world().AddItem(c.code, c.itemType, c.quality);
        world().ItemRecordAt(item->classId)->byte12A = c.byte12A;
        world().ItemRecordAt(item->classId)->byte143 = c.byte143;
        EXPECT_EQ(IsItemLootAllocated(item), c.answer);
    }
    // A null item is answered 0 before anything else is read.
    EXPECT_EQ(IsItemLootAllocated(nullptr), 0);
    // Type 12 at normal quality with its item data removed still answers 1, so the quality test of
    // a restricted type is skipped when there is no item data.
    Unit* bare = world().AddItem("amu ", 12, kNormal);
    bare->typeData = nullptr;
    EXPECT_EQ(IsItemLootAllocated(bare), 1) << "a restricted type without item data takes part";
}

TEST_F(ItemLootMarks, TheFlagWordIsMarkedForAnotherPlayersItem) {
    // The host routine is replaced by one that returns a + b + flags, so both the flags it
    // received and the value passed back can be checked; with a = 10 and b = 20 the answer is 30
    // plus the handed-on flags.
    auto& host = MRVN_STAND_IN_BRIDGED(
        world(), D2GAME_Off8D3D0,
        [](ClientRecord*, Unit*, uint32_t a, uint32_t b, uint32_t flags) -> uint32_t { return a + b + flags; });
    Unit* owner = world().AddPlayer("Owner");
    Unit* other = world().AddPlayer("Other");
    // The "another player" rows are meaningful only if the two ids differ.
    ASSERT_NE(owner->unitId, other->unitId);
    // The owner's client record points back to the owner, so the record's player id is the owner's
    // id, and an item allocated to that id counts as the owner's own.
    auto* record = static_cast<PlayerData*>(owner->typeData)->client;
    ASSERT_EQ(record->playerUnit, owner);
    // A record whose player is never set, so the mark cannot compare ids and must leave the flags
    // alone.
    ClientRecord* noPlayer = world().Allocate<ClientRecord>(0x200);

    struct Case {
        const char* what;
        ClientRecord* record;
        int32_t allocatedTo;
        uint32_t flags;
        uint32_t handedOn;
    };
    // Bit 0x10000000 is ORed in only when allocatedTo is nonzero and differs from the record
    // player's id, e.g. 0x5 becomes 0x10000005; ORing an already-set bit leaves 0x10000005 as it
    // was.
    const Case cases[] = {
        {"allocated to the record's own player", record, owner->unitId, 0x5, 0x5},
        {"allocated to another player", record, other->unitId, 0x5, 0x10000005},
        {"allocated to nobody", record, 0, 0x5, 0x5},
        {"the bit already set stays one bit", record, other->unitId, 0x10000005, 0x10000005},
        {"no player in the record", noPlayer, other->unitId, 0x5, 0x5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Unit* item = world().AddItem("axe ", 28, 4);
        ItemDataOf(item)->allocatedTo = c.allocatedTo;
        // Cleared each row so that calls().size() counts only this row's call and last() is this
        // row's arguments.
        host.clear();
        const uint32_t answer = ::MarkItemAllocatedToOther(c.record, item, 10, 20, c.flags);
        ASSERT_EQ(host.calls().size(), 1u) << "the host routine always runs";
        // The host receives the record, the item, the two values unchanged and the flags as
        // adjusted, in that order.
        EXPECT_EQ(host.last(), (std::vector<uint32_t>{ToWord(c.record), ToWord(item), 10, 20, c.handedOn}));
        EXPECT_EQ(answer, 30 + c.handedOn) << "its answer is handed back";
    }
    // An item without item data has no allocatedTo to compare, so the host gets 0x5 unmarked.
    Unit* bare = world().AddItem("axe ", 28, 4);
    bare->typeData = nullptr;
    host.clear();
    ::MarkItemAllocatedToOther(record, bare, 0, 0, 0x5);
    EXPECT_EQ(host.last().at(4), 0x5u) << "no item data: unmarked";
}

}   // namespace
}   // namespace mrvn
