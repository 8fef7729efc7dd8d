// Names of the host records, for headers that only hold pointers to them.
#pragma once

namespace mrvn {

union Unit;
union Path;
union AnimationData;
union CurrentHit;
union StatList;
union StatEntry;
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
union InventoryGrid;
union InventoryLayout;
union ItemCreateRecord;
union MissileCreateRecord;
union SummonRecord;
union Position;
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

}  // namespace mrvn
