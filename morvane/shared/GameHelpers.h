// Shared game helpers: bounds-checked look-ups in the host's data tables,
// texts from its string tables, level, unit and item predicates, integer and
// geometric arithmetic, per-unit random sequences, and senders of the host's
// own server messages. They keep no state; every one of them answers 0, -1 or
// null for null inputs instead of faulting, and no id from host data or a
// message indexes a table unchecked.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// ---- data-table look-ups (the block is read anew on every call) ----------------
DataTables* GameDataTables();
SkillRecord* GetSkillRecord(int32_t skillId);
MissileRecord* GetMissileRecord(int32_t missileId);
MonsterClassRecord* GetMonStatsRecord(int32_t monsterClass);
ItemStatCostRecord* GetItemStatCostRecord(int32_t statId);
LevelRecord* GetLevelRecord(int32_t levelId);   // id 0 is never a level
ItemTypeRecord* GetItemTypeRecord(Unit* item);
int32_t FindSkillIdByState(int32_t stateId);
int32_t GetMonsterClassOffsetFromTreasureBase(int32_t n);

// ---- texts ---------------------------------------------------------------------
const char16_t* GetLocalizedStringById(int32_t stringId);
const char16_t* GetLocalizedStringByKey(const char* key);
// Players: a new array the caller frees with delete[]; other units: the host's string.
const char16_t* GetUnitDisplayName(Unit* unit, bool useUniqueName, bool* callerOwns = nullptr);
std::u16string MakeHasDiedText(const std::u16string& name);
// The same for a name of code-page bytes (server chat replies are byte texts).
std::string MakeHasDiedText(std::string_view name);

// ---- arithmetic and geometry ------------------------------------------------------
uint8_t GetByteOfInt(uint32_t value, int n);
int32_t ScalePercent(int32_t value, uint32_t divisor, double factor);
int32_t StepTowards(int32_t current, int32_t target, double divisor);
int32_t SquaredDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void GetPointAtDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t* x, int32_t* y, int32_t distance);
void GetPerpendicularLineStart(int32_t ax, int32_t ay, int32_t cx, int32_t cy, int32_t* startX, int32_t* startY,
                               int32_t* stepX, int32_t* stepY, int32_t count);
bool RectanglesOverlap(int32_t a1, int32_t a2, int32_t b1, int32_t b2, int32_t c1, int32_t c2, int32_t d1, int32_t d2);
int32_t GetCastFramesFromBreakpoints(Unit* unit, std::span<const int32_t> breakpoints, int32_t baseFrames);
uint32_t ComputeBufferChecksum(const uint8_t* bytes, uint32_t count);

// ---- random sequences -------------------------------------------------------------
uint32_t NextUnitRandom(Unit* unit);
void AdvanceUnitSkillSeed(Unit* unit);
uint32_t NextSequenceValue(uint32_t value);
// The host's roll below `bound` from a seed pair (D2GAME_SeedRandomPercent).
// Not confirmed against the host: the pair's address in eax, the bound in ecx.
uint32_t SeedRandomBelow(uint32_t* seedPair, uint32_t bound);

// ---- level and area predicates ----------------------------------------------------
bool IsTownLevel(int32_t level);
bool IsLevelWithTownArea(int32_t level);
bool IsLevel166(int32_t level);
bool IsMapLevel(int32_t level);
bool IsLevel188Or189Or255(int32_t level);
bool IsIdInHeaderSet22(int32_t id);
bool IsSpecialPortalLevel(int32_t level);
bool IsLevel133To135(int32_t level);
bool IsInTownAreaRectangle(int32_t level, int32_t x, int32_t y);
int32_t UnitLevelId(Unit* unit);   // through path, room, room data and level; -1 on a missing link
bool IsUnitInLevelWithTownArea(Unit* unit);
bool IsUnitInLevel166(Unit* unit);
int32_t GetLevelAct(int32_t level);   // the act byte of the level's record; 0 without a record
bool IsEitherUnitInProtectedArea(Unit* a, Unit* b, GameInstance* game);
uint32_t GetMapItemCodeOfLevel(int32_t level);
constexpr uint32_t ItemCode(const char (&code)[5]) {
    return static_cast<uint8_t>(code[0]) | static_cast<uint8_t>(code[1]) << 8 | static_cast<uint8_t>(code[2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(code[3])) << 24;
}

// ---- item predicates (0 for a null unit or a unit that is not an item) -----------------
bool StringsEqual(const char* a, const char* b);
ItemRecord* ItemRecordOf(Unit* item);
uint32_t ItemCodeOf(Unit* item);   // 0 without a record
bool IsQuestItem(Unit* item);
bool IsNormalQuantityItem(Unit* item);
bool IsStackableSingleItem(Unit* item);
bool IsItemStack(Unit* item);
int32_t GetSingleItemIndexOfStack(Unit* item);
int32_t GetStackItemIndexOfSingle(Unit* item);
void* ClassifyBookOrScrollItem(Unit* item);
bool IsHirelingClass(Unit* monster);

// ---- unit and state helpers ----------------------------------------------------------
void GetUnitPosition(Unit* unit, int32_t* x, int32_t* y);
Unit* PathTargetOf(Unit* unit);   // null without a unit, its path or a target
Unit* FindGameUnit(GameInstance* game, int32_t id, int32_t type);
Unit* GetOwnerUnit(Unit* unit, bool followToPlayer);
bool HasUnitEventOfKind2(GameInstance* game, Unit* unit, bool remove);
int32_t GetSkillStateStatValue(Unit* unit, int32_t skillId);
void RemoveUnitState(Unit* unit, int32_t state);
void RemoveTransientStates(Unit* unit, bool full);
void RefreshPlayerAuraState(Unit* player);
bool SetMonsterInvulnerable(Unit* unit, bool on);
bool SetUnitTargetable(Unit* unit, bool on);
bool IsQuestStateSet(GameInstance* game, Unit* player, int32_t kind);
UnitSkill* FindUnitSkillById(Unit* unit, int32_t skillId);
int32_t EvaluateUnitSkillCalc(Unit* unit, int32_t skillId);
int32_t GetClassSkillIndex(Unit* unit, int32_t skillId);
bool ActivateObjectDelayed(GameInstance* game, Unit* object);
int32_t MatchLevelRecordField(Unit* unit, int32_t levelId, int32_t* index);
// Summon slots 1 to kSummonSlots name a summoning skill; the skill of any
// other slot is answered as 0, which is a skill id too.
inline constexpr int32_t kSummonSlots = 18;
int32_t GetSummonSlotOfSkill(int32_t skillId);
int32_t GetSkillOfSummonSlot(int32_t slot);
bool ClearGameDropFlag(GameInstance* game, int32_t n);
// The unit's own routine, called through the unit's function-table entry
// (the item level of a unit's drops); 0 without a game or unit, and the
// unit's level stat while the entry is not named (logged once).
int32_t CallUnitMethodIfSet(GameInstance* game, Unit* unit);

// ---- pets and hirelings ------------------------------------------------------------------
// The number of pet types in the data tables; 0 without them.
int32_t PetTypeCount();
int32_t DismissPlayerPets(GameInstance* game, Unit* player, bool includeType3);
bool DismissPetsOfType3(GameInstance* game, Unit* player);
Unit* FindPlayerHireling(GameInstance* game, Unit* player);
// Drops what the player holds on the cursor as the host does for a player's
// own drop request (nothing without a cursor item, a room or a client).
void DropCursorItem(GameInstance* game, Unit* player);
// Moves every worn item of the player's hireling to the ground by way of the
// player's cursor; false when the player has no hireling with an inventory.
bool DropHirelingEquipment(GameInstance* game, Unit* player);

// ---- rooms -----------------------------------------------------------------------------
// The nearest objects of classes 613, 614 and 615 to a unit (distance 999,999
// and no unit where none was found).
struct NearestSpecialObjects {
    Unit* unit[3];
    int32_t distance[3];
};
// Looks through the rooms near the unit's room and near the room at the
// target point of the unit's act; returns the 613 object when it is nearer
// than both others, else the 614 object when nearer than the 615 one, else
// the 615 object (null when none was found).
Unit* FindNearestSpecialObject(NearestSpecialObjects* found, Unit* unit, int32_t targetX, int32_t targetY);

// ---- monster spawns --------------------------------------------------------------------
Unit* SpawnMonsterPlain(GameInstance* game, Room* room, int32_t x, int32_t y, int32_t monsterClass);
Unit* SpawnMonsterFlags18(GameInstance* game, Room* room, int32_t x, int32_t y, int32_t monsterClass);
Unit* SpawnMonsterFlags148(GameInstance* game, Room* room, int32_t x, int32_t y, int32_t monsterClass);

// ---- message senders (the host's own server-to-client messages) ---------------------
bool SendChatMessageToPlayer(const char* text, Unit* player, uint8_t colour);
int32_t BroadcastChatMessage(GameInstance* game, const char* text, uint8_t colour);
int32_t SendMessage83(GameInstance* game, int32_t actIndex, bool on);
bool SendUnitSound(ClientRecord* client, int16_t soundId, Unit* unit);
void PlaySoundToPlayers(GameInstance* game, int16_t soundId, Unit* unit, int32_t level);
int32_t BroadcastUnitToClients(Unit* unit, GameInstance* game);

// ---- hooks reached by the host ---------------------------------------------------------
bool IsStateIdInList148(int32_t id);
bool IsStateIdInSummonAtCasterList(int32_t id);
int32_t CompareWith253(int32_t value);

}   // namespace mrvn

// Entered from host code (patched call sites): stdcall, one 4-byte value each,
// nothing thrown.
// CheckItemCodeRules: declared from its row in Bridges.table (HostEdges.h).
// IsStateIdInList148, IsStateIdInSummonAtCasterList, CompareWith253: declared from their bridge rows in
// morvane/binding/Bridges.h.
