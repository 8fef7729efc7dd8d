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
union MonsterAiContext;
union AiPatrolRoute;
union PetMoveRules;
union MonsterCommandEntry;
union MonsterCommandList;
union CommandHolderData;
union HostRequest;
union HirelingEntry;
union HirelingRecord;
union MonsterSpawnRecord;
union MonsterMovement;
union ItemData;
union Inventory;
union NpcRecord;
union StoreNode;
union NpcTrade;
union VendorStockState;
union InventoryGrid;
union ClassGridKind;
union InventoryLayout;
union ItemCreateRecord;
union DeathRecord;
union SpecialDropRecord;
union MissileCreateRecord;
union SummonRecord;
union MonsterDropRequest;
union Position;
union PresetUnit;
union GridLayout;
union UnitSkill;
union ObjectData;
union ObjectClassRecord;
union MissileData;
union ClientMissileRecord;
union ClientMissileParameters;
union GameInstance;
union MonsterRegion;
union RegionMonster;
union AreaModifier;
union ClientRecord;
union Room;
union ActRecord;
union ActLight;
union LevelTreeNode;
union RoomTile;
union RoomData;
union Level;
union DamageRecord;
union DamageElementEntry;
union ManaAbsorbElement;
union DamageReductionContext;
union PvpHitContext;
union PvpHitSource;
union AreaRecord;
union DeathStashRecord;
union ObjectOperateRecord;
union ShrineUseContext;
union VelocityRecord;
union IdListRecord;
union MonsterSpawnRequest;
union ObjectOwnerRecord;
union LinkedRecord;
union QuestFlagSource;
union QuestRecordOwner;
struct SequenceRecord;
union DataTables;
union CubeRecipe;
union ItemProperty;
union SkillRecord;
union MonsterClassRecord;
union MonsterClassRules;
union MissileRecord;
union ItemRecord;
union ItemStatCostRecord;
union LevelRecord;
union DifficultyRecord;
union PetTypeRecord;
union StateRecord;
union TreasureClassRecord;
union SkillDescRecord;
union CharClassRecord;
union ItemTypeRecord;
union UniqueItemRecord;
union ImageFrame;
union BeltLayout;
union BorderRect;
union GameInfo;
union ClientGameFlags;
union AreaNameLevel;
union AreaNameRecord;
union SkillMessageRecord;
union PlayingSound;
// Records the host hands to an own function that only the feature reading
// them lays out (their view is in that feature's header).
union TimedStateParams;
union ClassStateRecord;
union ObjectInteractionMessage;
// A control of the host's D2Win (a text box, a button): own code only holds
// and hands back its handle, so its layout stays the host's.
struct WinControl;
// A D2Win button's click handler, handed to the host: the clicked control; the
// mod's answer 1 (stdcall, not confirmed against the host).
using WinButtonHandler = uint32_t MRVN_STDCALL(WinControl* control);

// The host's in-game menu: its page record and its 1,360-byte entry
// (records/OptionsMenu.h). The mod fills them as static data.
struct MenuPage;
struct MenuItem;
struct PanelRecord;
// The host's window-message record (its view: client/KeyDispatch.h).
union GameMessage;
// The functions an entry holds, called by the host's menu code and by the
// mod's navigation: the enable test (non-zero when the entry can be selected)
// and the action, change, load and refresh handlers, which get the entry.
// stdcall for both, not confirmed against the host.
using MenuEnableTest = int32_t MRVN_STDCALL();
using MenuEntryHandler = void MRVN_STDCALL(MenuItem* entry);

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

// The end of a stat list that was handed this callback: the unit, then a value
// no callback reads (thiscall, not confirmed against the host).
using StatListCallback = void MRVN_THISCALL(Unit* unit, uint32_t unread);

// A handler of the host's window-message tables (the mod's tables that the
// host reads, client/KeyDispatch.h): the host's message record. No result.
using GameMessageHandler = void MRVN_STDCALL(GameMessage* message);

// A command's press or release: no values, as the host's mouse handler
// variables and the key dispatch call it (client/CommandTable.h).
using CommandFunction = void MRVN_CDECL();

// The game window's procedure (window, message, wParam, lParam): the system
// enters it with every message of the window.
using WindowProcedure = int32_t MRVN_STDCALL(void* window, uint32_t message, uint32_t wParam, int32_t lParam);

// A handler of the client's table of the server's messages (by id): the
// message's bytes in the first fast-call register; the result is ignored.
using ClientMessageHandler = void MRVN_FASTCALL(const uint8_t* message);

// A missile's callback: the missile and the value its creation record held.
using MissileCallback = int32_t MRVN_STDCALL(Unit* missile, int32_t value);

// An own entry of the host's timed-event handler table (by event type): the
// game and the event's unit; the result is the handler's answer to the host.
using TimedEventHandler = int32_t MRVN_STDCALL(GameInstance* game, Unit* unit);

// ---- functions the host calls through its function tables -------------------------
// One type per table, in the host's convention; the table cells of the
// catalogue are typed with them, so an own function of another shape does not
// compile into a table row. The callee removes its stack values.

// Server skill do and start tables: game in ecx, caster in edx, then the skill
// id and level. 1 when the skill acted, 0 when it was refused.
using SkillFunction = int32_t MRVN_FASTCALL(GameInstance* game, Unit* caster, int32_t skill, int32_t level);

// Client skill do and start tables: caster in ecx, skill id in edx, then the level.
using ClientSkillFunction = int32_t MRVN_FASTCALL(Unit* caster, int32_t skill, int32_t level);

// Skill-description damage table: unit in ecx, a host value in edx that is
// handed on unchanged, then the skill's record, the skill level and three
// host output arguments.
using SkillDescDamageFunction = int32_t MRVN_FASTCALL(Unit* unit, uint32_t passedOn, SkillRecord* skill, int32_t level,
                                                      void* out1, void* out2, void* out3);

// Client missile do table (each frame): the missile in ecx.
using ClientMissileDoFunction = int32_t MRVN_FASTCALL(Unit* missile);

// Client missile hit table: the missile in ecx, in edx the unit hit (or a flag).
using ClientMissileHitFunction = int32_t MRVN_FASTCALL(Unit* missile, Unit* hit);

// Server missile damage table: game and missile in ecx and edx, then the unit
// hit and the host's damage record, which the function adjusts.
using MissileDamageFunction = void MRVN_FASTCALL(GameInstance* game, Unit* missile, Unit* target, DamageRecord* damage);

// Server missile hit table: game and missile in ecx and edx, then the unit hit
// (or null). The result is the host's hit result code.
using MissileHitFunction = int32_t MRVN_FASTCALL(GameInstance* game, Unit* missile, Unit* target);

// Item-use table: game in ecx, user in edx, then the item, a fourth value,
// the use point and a skill id. 1 lets the host consume the item.
using ItemUseFunction = int32_t MRVN_FASTCALL(GameInstance* game, Unit* user, Unit* item, int32_t value, int32_t x,
                                              int32_t y, int32_t skill);

// Unit-event table: game and event type in ecx and edx; the owner of the
// list, the other party, the hit's damage record (or null), the node's key and
// value on the stack. 1 when it acted.
using UnitEventFunction = int32_t MRVN_FASTCALL(GameInstance* game, int32_t eventType, Unit* owner, Unit* other,
                                                DamageRecord* damage, uint32_t key, int32_t value);

// Object operate table: the host's operate record in ecx, a second value in
// edx that no own entry reads. 1 when the object was operated, 0 refused.
using ObjectOperateFunction = int32_t MRVN_FASTCALL(ObjectOperateRecord* operate, int32_t unread);

// The game function table at D2Game+0xFA3F8, typed by its entry 4 (the one
// the mod writes; the shapes of the others are not known): a first value and
// the unit in ecx and edx, then a value and a point.
using GameTableFunction = void MRVN_FASTCALL(void* first, Unit* unit, int32_t value, int32_t x, int32_t y);

// Monster-modifier events: game and unit in ecx and edx, then the modifier id
// and the unique flag. Not confirmed against the host: fastcall, no result read.
using MonsterModEventFunction = void MRVN_FASTCALL(GameInstance* game, Unit* unit, int32_t modifier, int32_t unique);

// The monster AI table (the field at +8 of its 16-byte rows): game in ecx,
// monster in edx, the AI context the host prepared for this decision on the
// stack. No result.
using MonsterAiFunction = void MRVN_FASTCALL(GameInstance* game, Unit* monster, MonsterAiContext* context);

// The entry of a host function table at D2Game+0xFA498 that runs a monster's
// death: game in ecx, the death record in edx, nothing on the stack. The
// result goes back to the host's caller.
using MonsterDeathFunction = int32_t MRVN_FASTCALL(GameInstance* game, DeathRecord* record);

// The host's monster command handlers (the table at D2Game+0x10F850, one
// entry per command kind): game in ecx, monster in edx, then the unit that
// holds the command list and the chosen entry. Not confirmed against the host:
// fastcall, the callee removes the two stack values.
using MonsterCommandHandler = int32_t MRVN_FASTCALL(GameInstance* game, Unit* monster, Unit* holder,
                                                    MonsterCommandEntry* entry);

// The shrine table (the first field of its 12-byte records): the host's use
// context in ecx and a second value in edx that is handed on unread. No
// result. Not confirmed against the host: fastcall.
using ShrineFunction = void MRVN_FASTCALL(ShrineUseContext* context, uint32_t value);

// The item-property function table: two leading values in ecx and edx, then
// nine on the stack (the item, the property, b, three unread, c, d, one
// unread), which the callee removes. The result goes back to the host. Not
// confirmed against the host: fastcall.
using ItemPropertyFunction = int32_t MRVN_FASTCALL(uint32_t first, uint32_t a, Unit* item, ItemProperty* property,
                                                   uint32_t b, uint32_t s4, uint32_t s5, uint32_t s6, uint32_t c,
                                                   uint32_t d, uint32_t s9);

// The server do table's entry type under the name the combat rules use.
using SkillDoFunction = SkillFunction;

}   // namespace mrvn
