// Known bytes written at the host's offsets into raw buffers must read back
// through the records, field by field, with the host's widths; fields that
// share bytes see the same bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "morvane/binding/records/Damage.h"
#include "morvane/binding/records/DataTables.h"
#include "morvane/binding/records/FunctionTables.h"
#include "morvane/binding/records/GameInstance.h"
#include "morvane/binding/records/PlayerData.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/binding/records/TypeData.h"
#include "morvane/binding/records/Unit.h"
#include "morvane/binding/records/UnitEvents.h"

namespace mrvn::test {
namespace {

// Copies a value's raw bytes into the low end of a zeroed 64-bit word, so a field of any width up
// to 8 bytes compares as one integer. Signed fields are not sign-extended, so CheckFields cannot
// tell signed from unsigned; the path test below checks that separately.
template <class T>
uint64_t Bits(const T& value) {
    // Guards the memcpy below: a member wider than 8 bytes would overrun the destination, so it is
    // rejected at compile time.
    static_assert(sizeof(T) <= 8);
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(T));
    return bits;
}

// One row of a layout table: where the host puts a member and how wide it is, paired with the
// width the record type declares and a reader that goes through the record type.
struct FieldCase {
    const char* name;
    size_t offset;
    size_t width;         // bytes, as the host has it
    size_t actualWidth;   // what the record declares
    // Reinterprets the start of a buffer as the record and returns the member's bits through Bits.
    // The read therefore uses the record's own member offset, not the offset stored in the row.
    std::function<uint64_t(const uint8_t*)> read;
};

// A field (or array element) of a record, with the offset and width the host gives it.
// clang-format off
#define FIELD(Record, member, offset, width)                                               \
    FieldCase {                                                                            \
        #Record "::" #member, offset, width, sizeof(reinterpret_cast<const Record*>(0)->member), \
            [](const uint8_t* bytes) { return Bits(reinterpret_cast<const Record*>(bytes)->member); } \
    }

// A buffer large enough for the game record, 16-byte aligned like host memory.
struct Buffer {
    // 0x2800 is 10240 bytes, above the 9982-byte game record checked below. Every row's offset
    // plus width must stay under this, because CheckFields writes at those offsets without a bound
    // check.
    alignas(16) uint8_t bytes[0x2800];
};

// For each row, checks the declared width, writes a distinct byte pattern at the host offset into
// an otherwise zero buffer, and expects the record's read to return exactly those bytes. A wrong
// member offset reads zeros or the wrong pattern bytes; a wrong width drops or adds bytes.
void CheckFields(const std::vector<FieldCase>& cases) {
    for (const FieldCase& c : cases) {
        // Tags every failure in this iteration with the stringized "Record::member" name that
        // FIELD builds.
        SCOPED_TRACE(c.name);
        // ASSERT returns from CheckFields at the first width mismatch, so the remaining rows of
        // that table go unchecked until the widths agree.
        ASSERT_EQ(c.actualWidth, c.width);
        // A fresh zeroed buffer per row keeps one row's pattern from showing through another row's
        // read.
        auto buffer = std::make_unique<Buffer>();
        std::memset(buffer->bytes, 0, sizeof buffer->bytes);
        uint64_t expected = 0;
        for (size_t i = 0; i < c.width; ++i) {
            // For i = 0..3 the bytes are 0xA1, 0xB2, 0xC3, 0xD4. They are non-zero and distinct,
            // so each byte's position is checked, not just its presence.
            const uint8_t byte = static_cast<uint8_t>(0xA1 + 0x11 * i);
            buffer->bytes[c.offset + i] = byte;
            // Assembled least-significant byte first, which matches a little-endian read. A 4-byte
            // field gives 0xD4C3B2A1, a 2-byte field 0xB2A1 and a 1-byte field 0xA1.
            expected |= static_cast<uint64_t>(byte) << (8 * i);
        }
        // The reader sees the buffer only through the record's layout, so this passes only if the
        // member really sits at c.offset.
        EXPECT_EQ(c.read(buffer->bytes), expected);
    }
}

TEST(HostRecords, UnitPathStatListAndEvents) {
    // Rows for different record types share one table because each row reads from its own buffer
    // at offset zero.
    CheckFields({
        FIELD(Unit, type, 0x00, 4), FIELD(Unit, classId, 0x04, 4), FIELD(Unit, memoryPool, 0x08, 4),
        FIELD(Unit, unitId, 0x0C, 4), FIELD(Unit, mode, 0x10, 4), FIELD(Unit, typeData, 0x14, 4),
        FIELD(Unit, act, 0x1C, 4), FIELD(Unit, seedLow, 0x20, 4), FIELD(Unit, seedHigh, 0x24, 4),
        FIELD(Unit, initialSeed, 0x28, 4), FIELD(Unit, path, 0x2C, 4), FIELD(Unit, sequence, 0x30, 4),
        FIELD(Unit, sequenceLength, 0x34, 4), FIELD(Unit, sequencePosition, 0x38, 4),
        FIELD(Unit, sequenceRate, 0x3C, 4), FIELD(Unit, sequenceMode, 0x40, 4), FIELD(Unit, animationClock, 0x44, 4),
        FIELD(Unit, animationLength, 0x48, 4), FIELD(Unit, animationRate, 0x4C, 2),
        FIELD(Unit, frameActionCode, 0x4E, 2), FIELD(Unit, animationData, 0x50, 4), FIELD(Unit, statList, 0x5C, 4),
        FIELD(Unit, inventory, 0x60, 4), FIELD(Unit, interactUnitId, 0x64, 4), FIELD(Unit, interactUnitType, 0x68, 4),
        FIELD(Unit, interactFlag, 0x6C, 2), FIELD(Unit, pendingUpdateCode, 0x6E, 2),
        FIELD(Unit, pendingUpdateUnit, 0x70, 4), FIELD(Unit, game, 0x80, 4), FIELD(Unit, unitEvents, 0x90, 4),
        FIELD(Unit, ownerType, 0x94, 4), FIELD(Unit, ownerId, 0x98, 4), FIELD(Unit, killedByMonster, 0x9C, 4),
        FIELD(Unit, killerMonsterId, 0xA0, 4), FIELD(Unit, currentHit, 0xAC, 4), FIELD(Unit, flags, 0xC4, 4),
        FIELD(Unit, flags2, 0xC8, 4), FIELD(Unit, skillSeed, 0xCC, 4), FIELD(Unit, summonSetupValue, 0xD0, 4),
        FIELD(Unit, timedEvents, 0xDC, 4), FIELD(Unit, hashNext, 0xE4, 4), FIELD(Unit, roomNext, 0xE8, 4),
        // Both path shapes; +0x10 is the dynamic target x and the static y.
        FIELD(Path, x, 0x02, 2), FIELD(Path, y, 0x06, 2), FIELD(Path, targetX, 0x10, 2), FIELD(Path, targetY, 0x12, 2),
        FIELD(Path, room, 0x1C, 4), FIELD(Path, sizeValue, 0x44, 4), FIELD(Path, clientStartValue, 0x58, 4),
        FIELD(Path, staticX, 0x0C, 4), FIELD(Path, staticY, 0x10, 4),
        FIELD(AnimationData, frameActionCodes[0], 0x10, 1), FIELD(AnimationData, frameActionCodes[143], 0x10 + 143, 1),
        FIELD(CurrentHit, damage, 0x14, 4), FIELD(Inventory, owner, 0x08, 4),
        FIELD(StatList, ownerUnit, 0x04, 4), FIELD(StatList, ownerType, 0x08, 4), FIELD(StatList, ownerId, 0x0C, 4),
        FIELD(StatList, flags, 0x10, 4), FIELD(StatList, stateId, 0x14, 4), FIELD(StatList, expiryFrame, 0x18, 4),
        FIELD(StatList, skillId, 0x1C, 4), FIELD(StatList, skillLevel, 0x20, 4), FIELD(StatList, entries, 0x24, 4),
        FIELD(StatList, entryCount, 0x28, 2), FIELD(StatList, next, 0x2C, 4), FIELD(StatList, attachedChainA, 0x3C, 4),
        FIELD(StatList, attachedChainB, 0x40, 4), FIELD(StatList, mainOwner, 0x44, 4),
        FIELD(StatList, mainEntries, 0x48, 4), FIELD(StatList, mainEntryCount, 0x4C, 2),
        FIELD(StatEntry, parameter, 0x00, 2), FIELD(StatEntry, statId, 0x02, 2), FIELD(StatEntry, value, 0x04, 4),
        FIELD(TimedEvent, kind, 0x00, 2), FIELD(TimedEvent, parameter1, 0x14, 4),
        FIELD(TimedEvent, parameter2, 0x18, 4), FIELD(TimedEvent, next, 0x24, 4),
        FIELD(EventNode, type, 0x00, 2), FIELD(EventNode, flags, 0x02, 2), FIELD(EventNode, keepAfterRun, 0x04, 4),
        FIELD(EventNode, key, 0x0C, 4), FIELD(EventNode, value, 0x10, 4), FIELD(EventNode, callback, 0x14, 4),
        FIELD(EventNode, previous, 0x18, 4), FIELD(EventNode, next, 0x1C, 4),
    });
    // 244 is 0xF4. The last listed field, roomNext, ends at 0xEC, so this size check also pins
    // down the trailing bytes that no row covers.
    EXPECT_EQ(sizeof(Unit), 244u);
    // 8 bytes is the 2-byte parameter and the 2-byte statId followed by the 4-byte value, with no
    // padding.
    EXPECT_EQ(sizeof(StatEntry), 8u);
}

// The path's target point is signed; its position is not.
TEST(HostRecords, PathTargetIsSignedAndPositionUnsigned) {
    // 0x60 bytes reaches past the furthest Path field, clientStartValue at 0x58 through 0x5B.
    alignas(4) uint8_t bytes[0x60];
    // Filling every byte with 0xFF makes each 16-bit field all ones. That reads as -1 when signed
    // and 65535 when unsigned.
    std::memset(bytes, 0xFF, sizeof bytes);
    const Path* path = reinterpret_cast<const Path*>(bytes);
    // int64_t holds both outcomes exactly, so the member's own signedness decides the stored value
    // through ordinary integer conversion.
    struct Case { const char* name; int64_t value; int64_t expected; };
    const Case cases[] = {
        {"target x", path->targetX, -1}, {"target y", path->targetY, -1},
        {"x", path->x, 0xFFFF},          {"y", path->y, 0xFFFF},
    };
    // If targetX or targetY became unsigned they would give 65535 here, and a signed x or y would
    // give -1. CheckFields cannot see either change, because Bits copies raw bytes.
    for (const Case& c : cases) EXPECT_EQ(c.value, c.expected) << c.name;
}

TEST(HostRecords, PlayerDataOnBothSides) {
    // lastLevelId and actionCount share 0x174, and meterSampleCount and meterDisplaySwitch share
    // 0x1A4, so each pair reads the same bytes. savedSummons elements are 2 bytes: element 127
    // starts at 0x278 + 2 * 127 = 0x376, so its level byte is 0x377. killDeathCounters[16] is at
    // 0x384 + 2 * 16 = 0x3A4.
    CheckFields({
        FIELD(PlayerData, name[0], 0x000, 1), FIELD(PlayerData, name[15], 0x00F, 1),
        FIELD(PlayerData, questRecords[0], 0x010, 4), FIELD(PlayerData, questRecords[2], 0x018, 4),
        FIELD(PlayerData, allocationRecords[0], 0x01C, 4), FIELD(PlayerData, allocationRecords[2], 0x024, 4),
        FIELD(PlayerData, allocationMask, 0x02C, 4), FIELD(PlayerData, relations, 0x038, 4),
        FIELD(PlayerData, petLists, 0x044, 4), FIELD(PlayerData, client, 0x09C, 4),
        FIELD(PlayerData, actionWindowEnd, 0x16C, 4), FIELD(PlayerData, guardFlag, 0x170, 4),
        FIELD(PlayerData, lastLevelId, 0x174, 4), FIELD(PlayerData, actionCount, 0x174, 4),
        FIELD(PlayerData, allocationFrame, 0x188, 4), FIELD(PlayerData, inProtectedArea, 0x190, 4),
        FIELD(PlayerData, hittingSkill, 0x194, 4), FIELD(PlayerData, animationClock, 0x198, 4),
        FIELD(PlayerData, meterSampleCount, 0x1A4, 4), FIELD(PlayerData, meterDisplaySwitch, 0x1A4, 4),
        FIELD(PlayerData, meterDamage, 0x1A8, 4), FIELD(PlayerData, meterValue, 0x1AC, 4),
        FIELD(PlayerData, earnedAuras, 0x1B0, 4), FIELD(PlayerData, stashPage, 0x1B4, 4),
        FIELD(PlayerData, stashPageAnnounced, 0x1B8, 4), FIELD(PlayerData, chosenAuras, 0x1BC, 4),
        FIELD(PlayerData, avoidCooldownFrame, 0x1C0, 4), FIELD(PlayerData, stashPagePacked, 0x1C8, 4),
        FIELD(PlayerData, mainSlotFlag, 0x1CC, 4), FIELD(PlayerData, skillSlotFlags[0], 0x1D0, 4),
        FIELD(PlayerData, skillSlotFlags[32], 0x1D0 + 4 * 32, 4), FIELD(PlayerData, weaponSet, 0x254, 4),
        FIELD(PlayerData, rightSkillPerSet[0], 0x258, 2), FIELD(PlayerData, rightSkillPerSet[1], 0x25A, 2),
        FIELD(PlayerData, rightSkillOwnerPerSet[0], 0x25C, 4), FIELD(PlayerData, rightSkillOwnerPerSet[1], 0x260, 4),
        FIELD(PlayerData, noExperience, 0x264, 4), FIELD(PlayerData, meterLastFrame, 0x268, 4),
        FIELD(PlayerData, equipmentLock, 0x26C, 4), FIELD(PlayerData, corruptedZoneIndex, 0x270, 4),
        FIELD(PlayerData, zoneNoticeValue, 0x274, 4), FIELD(PlayerData, savedSummons[0].slot, 0x278, 1),
        FIELD(PlayerData, savedSummons[0].level, 0x279, 1), FIELD(PlayerData, savedSummons[127].level, 0x377, 1),
        FIELD(PlayerData, earnedFlags, 0x378, 4), FIELD(PlayerData, playedSeconds, 0x37C, 4),
        FIELD(PlayerData, monsterKills, 0x380, 4), FIELD(PlayerData, killDeathCounters[0], 0x384, 2),
        FIELD(PlayerData, killDeathCounters[16], 0x3A4, 2), FIELD(PlayerData, saveExtensionVersion, 0x3A6, 2),
        FIELD(PlayerData, homeAct, 0x3A8, 1),
        FIELD(RelationEntry, unitId, 0x00, 4), FIELD(RelationEntry, flags, 0x04, 4), FIELD(RelationEntry, next, 0x10, 4),
        FIELD(PetListHead, first, 0x00, 4), FIELD(PetListHead, count, 0x04, 4), FIELD(PetListHead, limit, 0x08, 4),
        FIELD(PetNode, unitId, 0x04, 4), FIELD(PetNode, next, 0x14, 4), FIELD(PetNode, skillLevel, 0x18, 1),
        FIELD(PetNode, skillId, 0x19, 4),
    });
    // 937 is 0x3A9, one past homeAct's single byte at 0x3A8. The record has no tail padding, which
    // is why its size is odd.
    EXPECT_EQ(sizeof(PlayerData), 937u);
    // 12 bytes is first, count and limit at 4 bytes each, with nothing after them.
    EXPECT_EQ(sizeof(PetListHead), 12u);
}

TEST(HostRecords, TypeDataOfMonstersItemsObjectsAndMissiles) {
    // modifierIds are single bytes, so element 9 is 0x1C + 9 = 0x25, directly followed by the
    // 2-byte bossNameId at 0x26. PetNode's 4-byte skillId at 0x19 follows a 1-byte skillLevel, so
    // it starts at an odd offset.
    CheckFields({
        FIELD(MonsterData, classRecord, 0x00, 4), FIELD(MonsterData, classMissileOffset, 0x0E, 1),
        FIELD(MonsterData, pickSeed, 0x14, 2), FIELD(MonsterData, flags, 0x16, 1),
        FIELD(MonsterData, modifierIds[0], 0x1C, 1), FIELD(MonsterData, modifierIds[9], 0x25, 1),
        FIELD(MonsterData, bossNameId, 0x26, 2), FIELD(MonsterData, aiControl, 0x28, 4),
        FIELD(MonsterData, movement, 0x2C, 4),
        FIELD(MonsterAiControl, flags, 0x08, 4), FIELD(MonsterAiControl, targetId, 0x0C, 4),
        FIELD(MonsterAiControl, field10, 0x10, 4), FIELD(MonsterAiControl, state14, 0x14, 4),
        FIELD(MonsterAiControl, state18, 0x18, 4), FIELD(MonsterAiControl, state1C, 0x1C, 4),
        FIELD(MonsterAiControl, state20, 0x20, 4), FIELD(MonsterAiControl, hasOwner, 0x28, 4),
        FIELD(MonsterAiControl, ownerId, 0x2C, 4), FIELD(MonsterAiControl, ownerType, 0x30, 4),
        FIELD(MonsterMovement, field18, 0x18, 4), FIELD(MonsterMovement, field1C, 0x1C, 4),
        FIELD(MonsterMovement, field20, 0x20, 4),
        FIELD(AiPatrolRoute, ax, 0x0C, 4), FIELD(AiPatrolRoute, ay, 0x10, 4), FIELD(AiPatrolRoute, bx, 0x14, 4),
        FIELD(AiPatrolRoute, by, 0x18, 4),
        FIELD(MonsterAiContext, petRules, 0x20, 4), FIELD(PetMoveRules, flagsF1, 0xF1, 1),
        FIELD(HirelingRecord, secondSkill, 0x80, 4), FIELD(HirelingRecord, secondSkillMode, 0xC2, 1),
        FIELD(MonsterCommandEntry, kind, 0x00, 4), FIELD(MonsterCommandList, count, 0x00, 4),
        FIELD(MonsterCommandList, entries, 0x04, 4), FIELD(CommandHolderData, commandList, 0x38, 4),
        FIELD(ItemData, quality, 0x00, 4), FIELD(ItemData, allocationMark, 0x0C, 4),
        FIELD(ItemData, propertiesMark, 0x28, 4), FIELD(ItemData, bodyLocation, 0x44, 1),
        FIELD(ItemData, storagePage, 0x45, 1), FIELD(ItemData, holder, 0x5C, 4), FIELD(ItemData, updateValue, 0x70, 4),
        FIELD(ItemData, allocatedTo, 0x7C, 4),
        FIELD(ObjectOperateRecord, game, 0x00, 4), FIELD(ObjectOperateRecord, object, 0x04, 4),
        FIELD(ObjectOperateRecord, player, 0x08, 4), FIELD(ObjectOperateRecord, classRecordIndex, 0x10, 4),
        FIELD(ObjectData, classRecord, 0x00, 4), FIELD(ObjectData, targetLevel, 0x04, 1),
        FIELD(MissileData, skillId, 0x0A, 2), FIELD(MissileData, skillLevel, 0x0C, 2),
    });
    EXPECT_EQ(sizeof(MonsterData), 96u);
    // 128 is 0x80, exactly where allocatedTo (0x7C through 0x7F) ends.
    EXPECT_EQ(sizeof(ItemData), 128u);
}

TEST(HostRecords, GameRecordWithTheModsArea) {
    // Pointer arrays step by 4: playerSlots[127] is 0x1120 + 4 * 127 = 0x131C, and
    // monsterRegions[8] is 0xF0 + 32 = 0x110. Modifier elements step by 8, holding parameter, kind
    // and value, so modifiersA[127].value is 0x1DF8 + 8 * 127 + 4 = 0x21F4, and
    // modifiersC[23].value is 0x2630 + 8 * 23 + 4 = 0x26EC. Each 2-byte count leaves the next
    // member at an address that is not 4-aligned, for example modifiersB at 0x21FA.
    CheckFields({
        FIELD(GameInstance, memoryPool, 0x1C, 4), FIELD(GameInstance, monsterLevelFlagA, 0x6A, 1),
        FIELD(GameInstance, difficulty, 0x6D, 1), FIELD(GameInstance, expansion, 0x70, 4),
        FIELD(GameInstance, monsterLevelFlagB, 0x74, 4), FIELD(GameInstance, itemCreationValue, 0x78, 2),
        FIELD(GameInstance, levelPreparationValue, 0x7C, 4), FIELD(GameInstance, playerCount, 0x90, 4),
        FIELD(GameInstance, frame, 0xA8, 4), FIELD(GameInstance, eventTable, 0xB8, 4),
        FIELD(GameInstance, acts[0], 0xBC, 4), FIELD(GameInstance, acts[4], 0xCC, 4),
        FIELD(GameInstance, monsterRegions[0], 0xF0, 4), FIELD(GameInstance, monsterRegions[8], 0x110, 4),
        FIELD(GameInstance, playerSlots[0], 0x1120, 4), FIELD(GameInstance, playerSlots[127], 0x131C, 4),
        FIELD(GameInstance, monsterBuckets[0], 0x1320, 4), FIELD(GameInstance, monsterBuckets[127], 0x151C, 4),
        FIELD(GameInstance, objectBuckets[0], 0x1520, 4), FIELD(GameInstance, objectBuckets[127], 0x171C, 4),
        FIELD(GameInstance, dropFlags[0], 0x1A38, 4), FIELD(GameInstance, deathStashRecord, 0x1D28, 4),
        FIELD(GameInstance, mapType, 0x1DF4, 4),
        FIELD(GameInstance, modifiersA[0].parameter, 0x1DF8, 2), FIELD(GameInstance, modifiersA[0].kind, 0x1DFA, 2),
        FIELD(GameInstance, modifiersA[0].value, 0x1DFC, 4), FIELD(GameInstance, modifiersA[127].value, 0x21F4, 4),
        FIELD(GameInstance, modifierCountA, 0x21F8, 2),
        FIELD(GameInstance, modifiersB[0].parameter, 0x21FA, 2), FIELD(GameInstance, modifiersB[0].value, 0x21FE, 4),
        FIELD(GameInstance, modifiersB[127].value, 0x25F6, 4), FIELD(GameInstance, modifierCountB, 0x25FA, 2),
        FIELD(GameInstance, lastTransmuteFrame, 0x25FC, 4), FIELD(GameInstance, guardian, 0x2600, 4),
        FIELD(GameInstance, barriers[0], 0x2604, 4), FIELD(GameInstance, barriers[6], 0x261C, 4),
        FIELD(GameInstance, mapEventState, 0x2628, 4), FIELD(GameInstance, playersMovedIn, 0x2628, 1),
        FIELD(GameInstance, partyLevelBonus, 0x2629, 1), FIELD(GameInstance, specialAreaStage, 0x262A, 1),
        FIELD(GameInstance, mapEventSwitch, 0x262B, 1), FIELD(GameInstance, stageAndSwitch, 0x262A, 2),
        FIELD(GameInstance, densityFactor, 0x262C, 4),
        FIELD(GameInstance, modifiersC[0].kind, 0x2632, 2), FIELD(GameInstance, modifiersC[23].value, 0x26EC, 4),
        FIELD(GameInstance, modifierCountC, 0x26F0, 2), FIELD(GameInstance, corruptedZoneIndex, 0x26F2, 4),
        FIELD(GameInstance, lootAllocation, 0x26FA, 4),
        FIELD(DeathStashRecord, flags, 0x08, 4),
        FIELD(MonsterRegion, progressCounter, 0x04, 4), FIELD(MonsterRegion, skillSpawnCount, 0x2D0, 4),
        FIELD(MonsterRegion, monsterLevelA, 0x2DC, 4), FIELD(MonsterRegion, monsterLevelB, 0x2E0, 4),
        FIELD(ClientRecord, state, 0x04, 4), FIELD(ClientRecord, flags, 0x0A, 2),
        FIELD(ClientRecord, playerUnit, 0x174, 4), FIELD(ClientRecord, act, 0x1AC, 4),
        FIELD(Room, nearRooms, 0x00, 4), FIELD(Room, roomData, 0x10, 4), FIELD(Room, nearRoomCount, 0x24, 4),
        FIELD(Room, occupantCount, 0x28, 4), FIELD(Room, rectX, 0x4C, 4), FIELD(Room, rectY, 0x50, 4),
        FIELD(Room, rectWidth, 0x54, 4), FIELD(Room, rectHeight, 0x58, 4), FIELD(Room, firstUnit, 0x74, 4),
        FIELD(RoomData, level, 0x58, 4), FIELD(Level, levelId, 0x1D0, 4),
    });
    // 9982 is 0x26FE, the end of lootAllocation (0x26FA through 0x26FD). That field is last and
    // the record has no tail padding.
    EXPECT_EQ(sizeof(GameInstance), 9982u);
}

TEST(HostRecords, TheEventWordAndItsBytesShareStorage) {
    auto buffer = std::make_unique<Buffer>();
    std::memset(buffer->bytes, 0, sizeof buffer->bytes);
    auto* game = reinterpret_cast<GameInstance*>(buffer->bytes);
    // Little-endian storage puts 0x04 at 0x2628, 0x03 at 0x2629, 0x02 at 0x262A and 0x01 at
    // 0x262B. The four byte members must report those values in that order.
    game->mapEventState = 0x01020304;
    EXPECT_EQ(game->playersMovedIn, 0x04);
    EXPECT_EQ(game->partyLevelBonus, 0x03);
    EXPECT_EQ(game->specialAreaStage, 0x02);
    EXPECT_EQ(game->mapEventSwitch, 0x01);
    game->stageAndSwitch = 0;   // the 16-bit clear of stage and switch keeps the low half
    // Only bytes 0x262A and 0x262B were cleared, so the word drops from 0x01020304 to 0x00000304.
    EXPECT_EQ(game->mapEventState, 0x0304);
    game->partyLevelBonus = 9;
    // Writing the one byte at 0x2629 changes only the word's second-lowest byte, so 0x0304 becomes
    // 0x0904.
    EXPECT_EQ(game->mapEventState, 0x0904);
    // Byte 0x262C is the first byte of densityFactor, directly after the 4-byte word.
    EXPECT_EQ(buffer->bytes[0x262C], 0) << "nothing written past the word";
}

TEST(HostRecords, DamageRecordsAndTheirContexts) {
    // words overlays the record as 4-byte slots. words[0] shares 0x00 with flags, and words[26]
    // shares 26 * 4 = 0x68 with kept68.
    CheckFields({
        FIELD(DamageRecord, flags, 0x00, 4), FIELD(DamageRecord, hitFlags, 0x04, 4), FIELD(DamageRecord, physical, 0x08, 4),
        FIELD(DamageRecord, damagePercent, 0x0C, 4), FIELD(DamageRecord, state131Amount, 0x18, 4),
        FIELD(DamageRecord, returnedAmount, 0x1C, 4), FIELD(DamageRecord, directAmount, 0x20, 4),
        FIELD(DamageRecord, poisonLength, 0x2C, 4), FIELD(DamageRecord, reducibleLengthA, 0x30, 4),
        FIELD(DamageRecord, reducibleLengthB, 0x34, 4), FIELD(DamageRecord, townClearedAmountA, 0x38, 4),
        FIELD(DamageRecord, townClearedAmountB, 0x3C, 4), FIELD(DamageRecord, totalAbsorbed, 0x48, 4),
        FIELD(DamageRecord, totalTaken, 0x4C, 4), FIELD(DamageRecord, kept50, 0x50, 4), FIELD(DamageRecord, pierce, 0x54, 4),
        FIELD(DamageRecord, field58, 0x58, 4), FIELD(DamageRecord, kept5C, 0x5C, 4), FIELD(DamageRecord, hitClass, 0x60, 4),
        FIELD(DamageRecord, flag64, 0x64, 1), FIELD(DamageRecord, kept68, 0x68, 4),
        FIELD(DamageRecord, words[0], 0x00, 4), FIELD(DamageRecord, words[26], 0x68, 4),
        FIELD(DamageElementEntry, amountOffset, 0x00, 4), FIELD(DamageElementEntry, resistStat, 0x04, 4),
        FIELD(DamageElementEntry, maxResistStat, 0x08, 4), FIELD(DamageElementEntry, pierceStat, 0x0C, 4),
        FIELD(DamageElementEntry, percentAbsorbStat, 0x10, 4), FIELD(DamageElementEntry, flatAbsorbStat, 0x14, 4),
        FIELD(DamageElementEntry, flatReductionIndex, 0x18, 4), FIELD(DamageElementEntry, inUse, 0x20, 4),
        FIELD(DamageReductionContext, game, 0x00, 4), FIELD(DamageReductionContext, resistPenalty, 0x04, 4),
        FIELD(DamageReductionContext, attacker, 0x08, 4), FIELD(DamageReductionContext, defender, 0x0C, 4),
        FIELD(DamageReductionContext, notPlayerRules, 0x14, 4), FIELD(DamageReductionContext, damage, 0x18, 4),
        FIELD(DamageReductionContext, flatReductions[0], 0x1C, 4), FIELD(DamageReductionContext, flatReductions[3], 0x28, 4),
        FIELD(PvpHitContext, game, 0x00, 4), FIELD(PvpHitContext, source, 0x04, 4), FIELD(PvpHitContext, attacker, 0x08, 4),
        FIELD(PvpHitContext, defender, 0x0C, 4), FIELD(PvpHitContext, damage, 0x18, 4), FIELD(PvpHitSource, percent, 0x38, 4),
        FIELD(AreaRecord, game, 0x00, 4), FIELD(AreaRecord, caster, 0x04, 4), FIELD(AreaRecord, field08, 0x08, 4),
        FIELD(AreaRecord, parameters, 0x0C, 4),
        FIELD(AreaSkillHitParams, skill, 0x00, 4), FIELD(AreaSkillHitParams, damagePercent, 0x04, 4),
        FIELD(AreaSkillHitParams, attackBonus, 0x08, 4), FIELD(AreaSkillHitParams, rollHit, 0x0C, 4),
        FIELD(AreaSkillHitParams, flags, 0x10, 4), FIELD(AreaSkillHitParams, hitFlags, 0x14, 4),
        FIELD(AreaSkillHitParams, field18, 0x18, 4), FIELD(AreaSkillHitParams, divisor, 0x1C, 4),
        FIELD(AreaSkillHitParams, skillId, 0x20, 4), FIELD(AreaSkillHitParams, skillLevel, 0x24, 4),
        FIELD(AreaSkillHitParams, source, 0x28, 4),
        FIELD(AreaWeaponHitParams, attackBonus, 0x04, 4), FIELD(AreaWeaponHitParams, hitFlags, 0x08, 4),
        FIELD(AreaWeaponHitParams, flags, 0x0C, 4), FIELD(AreaWeaponHitParams, weaponPercent, 0x10, 4),
        FIELD(AreaDamageOrHealParams, healMinimum, 0x00, 4), FIELD(AreaDamageOrHealParams, healMaximum, 0x04, 4),
        FIELD(AreaDamageOrHealParams, damageMinimum, 0x08, 4), FIELD(AreaDamageOrHealParams, damageMaximum, 0x0C, 4),
    });
    // 108 bytes is 27 four-byte slots, ending right after kept68 at 0x68.
    EXPECT_EQ(sizeof(DamageRecord), 108u);
    EXPECT_EQ(sizeof(DamageElementEntry), 44u);
    // 12 entries of 44 bytes each is 528 bytes, which is 0x210.
    EXPECT_EQ(12 * sizeof(DamageElementEntry), 0x210u);   // the damage-kind table: record 4's +0x0C is at +0xBC
    // 4 * 44 = 176 = 0xB0, and adding pierceStat's member offset 0x0C gives 0xBC.
    EXPECT_EQ(4 * sizeof(DamageElementEntry) + offsetof(DamageElementEntry, pierceStat), 0xBCu);
}

TEST(HostRecords, DataTableBlockAndRecords) {
    // A count sits 4 bytes after its array pointer for most tables but 8 bytes after for some,
    // such as monsterClasses at 0xA78 with its count at 0xA80. SkillRecord's flagsByte5 is the
    // second byte of flags. MonsterClassRecord's 2-byte mobility and 1-byte stunnable both start
    // at 0x32. ItemStatCostRecord ops elements are 6 bytes, so ops[15].shift is at 0xDE + 15 * 6 +
    // 5.
    CheckFields({
        FIELD(DataTables, states, 0xBC, 4), FIELD(DataTables, skillStateCount, 0xC0, 4), FIELD(DataTables, stateCount, 0xC4, 4),
        FIELD(DataTables, chargeStates, 0x16C, 4), FIELD(DataTables, chargeStateCount, 0x170, 4),
        FIELD(DataTables, treasureClasses, 0x9BC, 4), FIELD(DataTables, treasureClassCount, 0x9C0, 4),
        FIELD(DataTables, monsterClasses, 0xA78, 4), FIELD(DataTables, monsterClassCount, 0xA80, 4),
        FIELD(DataTables, missiles, 0xB64, 4), FIELD(DataTables, missileCount, 0xB6C, 4),
        FIELD(DataTables, skillDescs, 0xB8C, 4), FIELD(DataTables, skills, 0xB98, 4), FIELD(DataTables, skillCount, 0xBA0, 4),
        FIELD(DataTables, skillEventBound, 0xBC0, 4), FIELD(DataTables, charClasses, 0xBC4, 4),
        FIELD(DataTables, itemStatCosts, 0xBCC, 4), FIELD(DataTables, itemStatCostCount, 0xBD4, 4),
        FIELD(DataTables, petTypes, 0xBE8, 4), FIELD(DataTables, petTypeCount, 0xBF0, 4),
        FIELD(DataTables, itemTypes, 0xBF8, 4), FIELD(DataTables, itemTypeCount, 0xBFC, 4),
        FIELD(DataTables, uniqueItems, 0xC24, 4), FIELD(DataTables, uniqueItemCount, 0xC28, 4),
        FIELD(DataTables, levels, 0xC58, 4), FIELD(DataTables, levelCount, 0xC5C, 4),
        FIELD(DataTables, skillParameterShift, 0xC6C, 4), FIELD(DataTables, skillParameterMask, 0xC70, 4),
        FIELD(SkillRecord, id, 0x00, 4), FIELD(SkillRecord, flags, 0x04, 4), FIELD(SkillRecord, flagsByte5, 0x05, 1),
        FIELD(SkillRecord, charClass, 0x0C, 1), FIELD(SkillRecord, startFunction, 0x2C, 2),
        FIELD(SkillRecord, doFunction, 0x2E, 2), FIELD(SkillRecord, progressFunctions[2], 0x34, 2),
        FIELD(SkillRecord, progressCalcs[2], 0x40, 4), FIELD(SkillRecord, serverMissiles[2], 0x4C, 2),
        FIELD(SkillRecord, overlay, 0x4E, 2), FIELD(SkillRecord, auraFilter, 0x50, 4), FIELD(SkillRecord, auraStats[5], 0x5E, 2),
        FIELD(SkillRecord, auraLengthCalc, 0x60, 4), FIELD(SkillRecord, auraRangeCalc, 0x64, 4),
        FIELD(SkillRecord, auraStatCalcs[5], 0x7C, 4), FIELD(SkillRecord, auraState, 0x80, 2),
        FIELD(SkillRecord, auraTargetState, 0x82, 2), FIELD(SkillRecord, unitEventId, 0x84, 2),
        FIELD(SkillRecord, unitEventFunction, 0x8A, 2), FIELD(SkillRecord, summonClass, 0xBC, 2),
        FIELD(SkillRecord, petType, 0xBE, 1), FIELD(SkillRecord, summonMode, 0xBF, 1), FIELD(SkillRecord, petMaximumCalc, 0xC0, 4),
        FIELD(SkillRecord, summonOverlay, 0xE6, 2), FIELD(SkillRecord, clientMissiles[0], 0xEA, 2),
        FIELD(SkillRecord, clientMissiles[2], 0xEE, 2), FIELD(SkillRecord, clientDoFunction, 0xF4, 2),
        FIELD(SkillRecord, clientSound, 0x102, 2), FIELD(SkillRecord, eventStateIndex, 0x10C, 2),
        FIELD(SkillRecord, clientCalcs[2], 0x11C, 4), FIELD(SkillRecord, resultFlags, 0x12E, 2),
        FIELD(SkillRecord, hitFlags, 0x130, 4), FIELD(SkillRecord, hitClass, 0x134, 4), FIELD(SkillRecord, calcs[0], 0x138, 4),
        FIELD(SkillRecord, calcs[3], 0x144, 4), FIELD(SkillRecord, parameters[0], 0x148, 4),
        FIELD(SkillRecord, parameters[7], 0x164, 4), FIELD(SkillRecord, requiredLevel, 0x174, 2),
        FIELD(SkillRecord, descIndex, 0x194, 2), FIELD(SkillRecord, sourceDamageWeight, 0x1A5, 1),
        FIELD(SkillRecord, elementType, 0x1DC, 1), FIELD(SkillRecord, burstValue, 0x214, 4),
        FIELD(MonsterClassRecord, flags0D, 0x0D, 1), FIELD(MonsterClassRecord, field20, 0x20, 2),
        FIELD(MonsterClassRecord, byte2C, 0x2C, 1), FIELD(MonsterClassRecord, byte2D, 0x2D, 1),
        FIELD(MonsterClassRecord, groupMinimum, 0x2F, 1), FIELD(MonsterClassRecord, groupMaximum, 0x30, 1),
        FIELD(MonsterClassRecord, speed, 0x34, 2), FIELD(MonsterClassRecord, field86, 0x86, 2),
        FIELD(MonsterClassRecord, petRuleWord, 0x1E, 2), FIELD(MonsterClassRecord, mobility, 0x32, 2),
        FIELD(MonsterClassRecord, stunnable, 0x32, 1),
        FIELD(MonsterClassRecord, perDifficulty[2], 0xA2, 1), FIELD(MonsterClassRecord, levels[2], 0xAE, 2),
        FIELD(MonsterClassRecord, skills[0], 0x170, 2), FIELD(MonsterClassRecord, skills[7], 0x17E, 2),
        FIELD(MonsterClassRecord, skillModes[0], 0x180, 1), FIELD(MonsterClassRecord, skillModes[7], 0x187, 1),
        FIELD(StateRecord, flags, 0x10, 4), FIELD(MonsterClassRules, flags04, 0x04, 1),
        FIELD(MissileRecord, flags, 0x04, 4), FIELD(MissileRecord, byte12D, 0x12D, 1),
        FIELD(MissileRecord, damageReturnFraction, 0x19C, 4),
        FIELD(ItemRecord, code[0], 0x80, 1), FIELD(ItemRecord, code[3], 0x83, 1), FIELD(ItemRecord, field98, 0x98, 2),
        FIELD(ItemRecord, upgradeCode[0], 0xBC, 1), FIELD(ItemRecord, itemType, 0x11E, 2), FIELD(ItemRecord, sound, 0x124, 2),
        FIELD(ItemStatCostRecord, mapStatCode, 0x0C, 4), FIELD(ItemStatCostRecord, field10, 0x10, 4),
        FIELD(ItemStatCostRecord, valueShift, 0x18, 1), FIELD(ItemStatCostRecord, priority, 0x34, 2),
        FIELD(ItemStatCostRecord, descFunction, 0x36, 1), FIELD(ItemStatCostRecord, descValuePosition, 0x37, 1),
        FIELD(ItemStatCostRecord, descStringId, 0x38, 2), FIELD(ItemStatCostRecord, descSecondStringId, 0x3C, 2),
        FIELD(ItemStatCostRecord, group, 0x3E, 2), FIELD(ItemStatCostRecord, groupDescFunction, 0x40, 1),
        FIELD(ItemStatCostRecord, groupValuePosition, 0x41, 1), FIELD(ItemStatCostRecord, groupNegativeStringId, 0x42, 2),
        FIELD(ItemStatCostRecord, groupStringId, 0x44, 2), FIELD(ItemStatCostRecord, groupSecondStringId, 0x46, 2),
        FIELD(ItemStatCostRecord, hasOps, 0x52, 1), FIELD(ItemStatCostRecord, ops[0].statA, 0xDE, 2),
        FIELD(ItemStatCostRecord, ops[0].statB, 0xE0, 2), FIELD(ItemStatCostRecord, ops[0].op, 0xE2, 1),
        FIELD(ItemStatCostRecord, ops[0].shift, 0xE3, 1), FIELD(ItemStatCostRecord, ops[15].shift, 0xDE + 90 + 5, 1),
        FIELD(PetTypeRecord, flags, 0x04, 1),
        FIELD(LevelRecord, teleportMode, 0x04, 1), FIELD(LevelRecord, matchValues[0], 0x48, 4),
        FIELD(LevelRecord, matchValues[7], 0x64, 4), FIELD(LevelRecord, matchClasses[0], 0x68, 4),
        FIELD(LevelRecord, matchClasses[7], 0x84, 4), FIELD(LevelRecord, byte88, 0x88, 1),
    });
    // Records in these tables are reached as arrays, so their sizes are the strides; the lookup
    // test below expects SkillRecordAt to step by SkillRecord's 572.
    const std::pair<size_t, size_t> sizes[] = {
        {sizeof(StateRecord), 60},       {sizeof(TreasureClassRecord), 44}, {sizeof(MonsterClassRecord), 424},
        {sizeof(MissileRecord), 420},    {sizeof(SkillDescRecord), 288},    {sizeof(SkillRecord), 572},
        {sizeof(CharClassRecord), 196},  {sizeof(ItemStatCostRecord), 324}, {sizeof(PetTypeRecord), 224},
        {sizeof(ItemTypeRecord), 228},   {sizeof(UniqueItemRecord), 332},   {sizeof(LevelRecord), 544},
    };
    // Each pair compares the sizeof the compiler gives with the host size; a failure message shows
    // both numbers but not the record name.
    for (const auto& [actual, expected] : sizes) EXPECT_EQ(actual, expected);
}

// ---- accessors ---------------------------------------------------------------------

TEST(HostRecords, TypeDataIsHandedOutOnlyForTheMatchingType) {
    // The unit is zeroed, and typeData points at a 4-byte dummy, so a non-null result shows that
    // the accessor accepted the type.
    alignas(4) uint8_t unitBytes[kUnitSize] = {};
    alignas(4) uint8_t data[4] = {};
    auto* unit = reinterpret_cast<Unit*>(unitBytes);
    unit->typeData = data;
    // Across types 0 to 5, each type-data accessor must answer for its own type and return null
    // for every other.
    for (int32_t type = 0; type <= 5; ++type) {
        unit->type = type;
        EXPECT_EQ(PlayerDataOf(unit) != nullptr, type == kUnitPlayer) << type;
        EXPECT_EQ(MonsterDataOf(unit) != nullptr, type == kUnitMonster) << type;
        EXPECT_EQ(ObjectDataOf(unit) != nullptr, type == kUnitObject) << type;
        EXPECT_EQ(MissileDataOf(unit) != nullptr, type == kUnitMissile) << type;
        EXPECT_EQ(ItemDataOf(unit) != nullptr, type == kUnitItem) << type;
        // Only types 0, 1 and 3 are expected to report a dynamic path; the static shape applies to
        // the rest.
        EXPECT_EQ(PathIsDynamic(unit), type == 0 || type == 1 || type == 3) << type;
    }
    // A null unit must give null rather than dereference anything.
    EXPECT_EQ(PlayerDataOf(nullptr), nullptr);
    unit->type = kUnitPlayer;
    unit->typeData = nullptr;
    // A matching type with null typeData still gives null.
    EXPECT_EQ(PlayerDataOf(unit), nullptr);
}

TEST(HostRecords, DamageAmountsAreFoundOnlyInsideTheRecord) {
    // kDamageRecordSize bytes, zeroed, back the record so every in-range offset is readable.
    alignas(4) uint8_t bytes[kDamageRecordSize] = {};
    auto* record = reinterpret_cast<DamageRecord*>(bytes);
    record->physical = 512;
    ASSERT_NE(DamageAmountAt(record, 0x08), nullptr);
    // Offset 0x08 is physical, so the returned pointer reads back the 512 just stored.
    EXPECT_EQ(*DamageAmountAt(record, 0x08), 512);
    // 0x68 is the last 4-byte slot and is accepted, resolving to kept68.
    EXPECT_EQ(DamageAmountAt(record, 0x68), &record->kept68);
    // The test expects every one of these offsets to be rejected: -4 and -1 because they are
    // negative, 2 and 0x6A because they are not multiples of 4, 0x6C and 0x70 because they start
    // at or past the 108-byte end, and 0x7FFFFFFC because it lies far beyond the record.
    for (int32_t offset : {-4, -1, 2, 0x6A, 0x6C, 0x70, 0x7FFFFFFC}) EXPECT_EQ(DamageAmountAt(record, offset), nullptr) << offset;
    // A null record yields null for any offset.
    EXPECT_EQ(DamageAmountAt(nullptr, 0x08), nullptr);
}

TEST(HostRecords, TableLookupsStayInsideTheirCounts) {
    // 0xC80 bytes reaches skillParameterMask at 0xC70 through 0xC73, the furthest DataTables field
    // this test touches.
    alignas(4) uint8_t block[0xC80] = {};
    auto* tables = reinterpret_cast<DataTables*>(block);
    std::vector<uint8_t> skills(3 * kSkillRecordSize);
    // In the zeroed block, skills is null and skillCount is zero.
    EXPECT_EQ(SkillRecordAt(tables, 0), nullptr) << "no array yet";
    tables->skills = reinterpret_cast<SkillRecord*>(skills.data());
    tables->skillCount = 3;
    EXPECT_EQ(reinterpret_cast<uint8_t*>(SkillRecordAt(tables, 0)), skills.data());
    // Index 2 lies 2 * 572 = 1144 bytes in, stepping by SkillRecord's checked size.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(SkillRecordAt(tables, 2)), skills.data() + 2 * 572);
    // An index equal to the count is already out of range, as is any negative index.
    EXPECT_EQ(SkillRecordAt(tables, 3), nullptr);
    EXPECT_EQ(SkillRecordAt(tables, -1), nullptr);
    EXPECT_EQ(SkillRecordAt(nullptr, 0), nullptr);
    // levels is still null, so even index 0 is refused.
    EXPECT_EQ(LevelRecordAt(tables, 0), nullptr);

    // Charge states are 16-bit elements, and the returned pointer addresses the element itself.
    int16_t charges[2] = {7, 9};
    tables->chargeStates = charges;
    tables->chargeStateCount = 2;
    ASSERT_NE(ChargeStateAt(tables, 1), nullptr);
    EXPECT_EQ(*ChargeStateAt(tables, 1), 9);
    EXPECT_EQ(ChargeStateAt(tables, 2), nullptr);

    // Packed skill parameters: the shift counts modulo 32.
    tables->skillParameterShift = 6;
    tables->skillParameterMask = 0x3F;
    // (358 << 6) | 5 is 22912 + 5 = 22917. Shifting right by 6 gives back 358, and masking with
    // 0x3F keeps the low 5 for the level.
    EXPECT_EQ(SkillOfParameter(tables, (358u << 6) | 5), 358);
    EXPECT_EQ(LevelOfParameter(tables, (358u << 6) | 5), 5);
    // 38 modulo 32 is 6, so the result must match the shift-6 case above.
    tables->skillParameterShift = 38;
    EXPECT_EQ(SkillOfParameter(tables, (358u << 6) | 5), 358);
}

TEST(HostRecords, RoomsLeadToTheirLevelAndGamesToTheirRegions) {
    // Each buffer reaches its record's furthest used field: firstUnit ends at 0x78, level at 0x5C
    // and levelId at 0x1D4.
    alignas(4) uint8_t roomBytes[0x80] = {}, dataBytes[0x60] = {}, levelBytes[0x1D4] = {};
    auto* room = reinterpret_cast<Room*>(roomBytes);
    // A zeroed room has null roomData, so the lookup stops there with -1.
    EXPECT_EQ(LevelIdOfRoom(room), -1);
    room->roomData = reinterpret_cast<RoomData*>(dataBytes);
    // With roomData set but its level link still null, the result is still -1.
    EXPECT_EQ(LevelIdOfRoom(room), -1);
    room->roomData->level = reinterpret_cast<Level*>(levelBytes);
    room->roomData->level->levelId = 133;
    EXPECT_EQ(LevelIdOfRoom(room), 133);
    // A null room also gives -1, so callers see one sentinel for every missing link.
    EXPECT_EQ(LevelIdOfRoom(nullptr), -1);

    auto buffer = std::make_unique<Buffer>();
    std::memset(buffer->bytes, 0, sizeof buffer->bytes);
    auto* game = reinterpret_cast<GameInstance*>(buffer->bytes);
    alignas(4) uint8_t region[0x2E4] = {};
    game->monsterRegions[8] = reinterpret_cast<MonsterRegion*>(region);
    // SkillSpawnRegion is expected to hand back slot 8 of monsterRegions, the one at 0x110.
    EXPECT_EQ(SkillSpawnRegion(game), game->monsterRegions[8]);
    EXPECT_EQ(MonsterRegionOf(game, 8), game->monsterRegions[8]);
    EXPECT_EQ(MonsterRegionOf(game, -1), nullptr);
    // Both -1 and kMonsterRegionSlots are out of range and give null.
    EXPECT_EQ(MonsterRegionOf(game, kMonsterRegionSlots), nullptr);
}

TEST(HostRecords, StatKeysKeepBothHalves) {
    // The stat id goes in the upper half and the parameter in the low 16 bits: 78 is 0x4E, so the
    // key is 0x4E0000; 97 is 0x61, giving 0x61FFFF with parameter 0xFFFF.
    EXPECT_EQ(StatKey(78, 0), 0x4E0000u);
    EXPECT_EQ(StatKey(97, 0xFFFF), 0x61FFFFu);
    // Splitting a key reverses this: 0x880000 gives stat id 0x88, and 0x87ABCD gives parameter
    // 0xABCD.
    EXPECT_EQ(StatIdOfKey(0x880000), 0x88);
    EXPECT_EQ(ParameterOfKey(0x87ABCD), 0xABCD);
    StatEntry entry{};
    entry.statId = 107;
    entry.parameter = 0x8123;
    // 107 is 0x6B. The parameter 0x8123 has its top bit set, yet it stays in the low half
    // unchanged, with nothing spilling into the stat-id half.
    EXPECT_EQ(KeyOf(entry), 0x6B8123u);
}

}  // namespace
}  // namespace mrvn::test
// clang-format on
