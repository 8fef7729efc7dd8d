// Names of the host records, for headers that only hold pointers to them,
// and the types of the callbacks the mod hands to the host.
#pragma once
#include <cstdint>

#include "morvane/core/CallingConventions.h"

namespace mrvn {

union Unit;
union Path;
union AnimationData;
union CurrentHit;
union StatList;
union StatEntry;
union ListedStat;
union StatGrant;
union StatGrantRecord;
union TimedEvent;
union EventNode;
union PlayerData;
union RelationEntry;
union PetListHead;
union PetNode;
union SavedSummon;
union MonsterData;
union MonsterAiControl;
union MonsterSpawnRecord;
union MonsterMovement;
union ItemData;
union Inventory;
union NpcRecord;
union InventoryGrid;
union ClassGridKind;
union InventoryLayout;
union ItemCreateRecord;
union MissileCreateRecord;
union SummonRecord;
union MonsterDropRequest;
union Position;
union GridLayout;
union UnitSkill;
union ObjectData;
union ObjectClassRecord;
union MissileData;
union GameInstance;
union MonsterRegion;
union AreaModifier;
union ClientRecord;
union Room;
union RoomData;
union Level;
union DamageRecord;
union DamageElementEntry;
union DamageReductionContext;
union PvpHitContext;
union PvpHitSource;
union AreaRecord;
union DeathStashRecord;
union ObjectOperateRecord;
union VelocityRecord;
union IdListRecord;
struct SequenceRecord;
union DataTables;
union SkillRecord;
union MonsterClassRecord;
union MonsterClassRules;
union MissileRecord;
union ItemRecord;
union ItemStatCostRecord;
union LevelRecord;
union PetTypeRecord;
union StateRecord;
union TreasureClassRecord;
union SkillDescRecord;
union CharClassRecord;
union ItemTypeRecord;
union UniqueItemRecord;
union ImageFrame;
union BorderRect;

// ---- callbacks handed to the host ------------------------------------------------
// Declared once: the mod's callbacks, the world's stand-ins and the rows of
// the host routines that take them use these types. No caller states the
// register use: stdcall for both, not confirmed against the host.

// A timed event of kind 7: the game, the event's unit, a third value that no
// callback reads, then the event's two values. The result is not used.
using TimedEventCallback = void MRVN_STDCALL(GameInstance* game, Unit* unit, int32_t unused, int32_t value1,
                                             int32_t value2);

// An area sweep's callback: the sweep's record and one unit; 1 goes on to the
// next unit, 0 ends the sweep.
using AreaCallback = int32_t MRVN_STDCALL(AreaRecord* sweep, Unit* unit);

// An entry of the host's table of server skill do functions: game in ecx,
// caster in edx, skill id and level on the stack; non-zero when it acted.
using SkillDoFunction = int32_t MRVN_FASTCALL(GameInstance* game, Unit* caster, int32_t skillId, int32_t skillLevel);

}   // namespace mrvn
