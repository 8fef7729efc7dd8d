// The player data (937 bytes, allocated by the mod at its own size). The game
// server and each client keep their own instance, and a few offsets carry a
// different field on each side: both are rows here, the side in the comment.
#pragma once
#include "morvane/binding/records/Forward.h"
#include "morvane/binding/records/HostRecord.h"

namespace mrvn {

inline constexpr uint32_t kPlayerDataSize = 937;
inline constexpr int kPlayerNameBytes = 16;
// One flag per position of the longest class skill list (33 skills): the
// slots fill +0x1D0 up to the weapon-set field at +0x254 exactly.
inline constexpr int kSkillSlotFlags = 33;
inline constexpr uint16_t kMainSkillSlot = 0xFFFF;   // the slot number of mainSlotFlag in messages
inline constexpr int kSavedSummons = 128;
inline constexpr int kKillDeathCounters = 17;
// Slots of killDeathCounters that a player's death raises.
inline constexpr int kCounterDeaths = 13;          // deaths outside the levels with a town area (+0x39E)
inline constexpr int kCounterTownAreaKills = 16;   // kills made in those levels (+0x3A4)

// Rows marked S are the server's, C the client's, unmarked both.
#define MRVN_PLAYER_DATA_ROWS(X)                                                 \
    X(name, 0x000, HostArray<char, kPlayerNameBytes>)                            \
    X(questRecords, 0x010, HostArray<void*, 3>)      /* S */                     \
    X(allocationRecords, 0x01C, HostArray<void*, 3>) /* S */                     \
    X(allocationMask, 0x02C, uint32_t)               /* S */                     \
    X(relations, 0x038, RelationEntry*)              /* S */                     \
    X(petLists, 0x044, PetListHead*)                 /* S */                     \
    X(client, 0x09C, ClientRecord*)                                              \
    X(actionWindowEnd, 0x16C, uint32_t) /* C */                                  \
    X(guardFlag, 0x170, int32_t)        /* S */                                  \
    X(lastLevelId, 0x174, int32_t)      /* S */                                  \
    X(actionCount, 0x174, int32_t)      /* C */                                  \
    X(allocationFrame, 0x188, int32_t)  /* S */                                  \
    X(inProtectedArea, 0x190, int32_t)  /* S */                                  \
    X(hittingSkill, 0x194, int32_t)     /* S */                                  \
    X(animationClock, 0x198, int32_t)                                            \
    X(meterSampleCount, 0x1A4, int32_t)   /* S */                                \
    X(meterDisplaySwitch, 0x1A4, int32_t) /* C */                                \
    X(meterDamage, 0x1A8, int32_t)        /* S */                                \
    X(meterValue, 0x1AC, int32_t)                                                \
    X(earnedAuras, 0x1B0, uint32_t)                                              \
    X(stashPage, 0x1B4, int32_t)                                                 \
    X(stashPageAnnounced, 0x1B8, int32_t) /* S */                                \
    X(chosenAuras, 0x1BC, uint32_t)                                              \
    X(avoidCooldownFrame, 0x1C0, int32_t) /* S */                                \
    X(stashPagePacked, 0x1C8, int32_t)                                           \
    X(mainSlotFlag, 0x1CC, int32_t)                                              \
    X(skillSlotFlags, 0x1D0, HostArray<int32_t, kSkillSlotFlags>)                \
    X(weaponSet, 0x254, int32_t)                           /* C */               \
    X(rightSkillPerSet, 0x258, HostArray<int16_t, 2>)      /* C */               \
    X(rightSkillOwnerPerSet, 0x25C, HostArray<int32_t, 2>) /* C */               \
    X(noExperience, 0x264, int32_t)                        /* S */               \
    X(meterLastFrame, 0x268, int32_t)                      /* S */               \
    X(equipmentLock, 0x26C, int32_t)                                             \
    X(corruptedZoneIndex, 0x270, int32_t)                                /* C */ \
    X(zoneNoticeValue, 0x274, int32_t)                                   /* C */ \
    X(savedSummons, 0x278, HostArray<SavedSummon, kSavedSummons>)        /* S */ \
    X(earnedFlags, 0x378, uint32_t)                                      /* S */ \
    X(playedSeconds, 0x37C, uint32_t)                                    /* S */ \
    X(monsterKills, 0x380, uint32_t)                                     /* S */ \
    X(killDeathCounters, 0x384, HostArray<uint16_t, kKillDeathCounters>) /* S */ \
    X(saveExtensionVersion, 0x3A6, uint16_t)                             /* S */ \
    X(homeAct, 0x3A8, uint8_t)                                           /* S */

// Slots of the 16-bit kill and death counters at +0x384 (server side, saved
// with the character): what the death drops count and the chat commands show.
enum KillCounterSlot : int {
    kSoloDcloneKills = 0,
    kDcloneTier2Kills = 1,
    kSoloRathmaKills = 2,
    kRathmaTier2Kills = 3,
    kUberTristramKills = 6,
    kUberAncientsKills = 7,
    kAndarielKills = 8,
    kDurielKills = 9,
    kMephistoKills = 10,
    kDiabloKills = 11,
    kBaalKills = 12,
    kDeaths = kCounterDeaths,
    kMapBossKills = 14,
    kDungeonBossKills = 15,
    kPlayerKills = kCounterTownAreaKills,
};
// Bits of the earned flags (+0x378): the two tier-2 solo kills.
inline constexpr uint32_t kEarnedDcloneTier2 = 0x1;
inline constexpr uint32_t kEarnedRathmaTier2 = 0x2;

#define MRVN_SAVED_SUMMON_ROWS(X) \
    X(slot, 0x00, uint8_t)        \
    X(level, 0x01, uint8_t)
MRVN_HOST_RECORD(SavedSummon, 2, MRVN_SAVED_SUMMON_ROWS)

MRVN_HOST_RECORD(PlayerData, kPlayerDataSize, MRVN_PLAYER_DATA_ROWS)

#define MRVN_RELATION_ENTRY_ROWS(X) \
    X(unitId, 0x00, int32_t)        \
    X(flags, 0x04, int32_t)         \
    X(next, 0x10, RelationEntry*)
MRVN_HOST_VIEW(RelationEntry, MRVN_RELATION_ENTRY_ROWS)

// One 12-byte head per pet type, in an array that player data +0x44 points at.
#define MRVN_PET_LIST_HEAD_ROWS(X) \
    X(first, 0x00, PetNode*)       \
    X(count, 0x04, int32_t)        \
    X(limit, 0x08, int32_t)
MRVN_HOST_RECORD(PetListHead, 12, MRVN_PET_LIST_HEAD_ROWS)

// The skill id at +0x19 is unaligned; the packed record reads it as such.
#define MRVN_PET_NODE_ROWS(X)    \
    X(unitId, 0x04, int32_t)     \
    X(next, 0x14, PetNode*)      \
    X(skillLevel, 0x18, uint8_t) \
    X(skillId, 0x19, int32_t)
MRVN_HOST_VIEW(PetNode, MRVN_PET_NODE_ROWS)

}   // namespace mrvn
