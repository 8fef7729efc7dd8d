// A simulated game world for rule tests: the host's records in the host's
// layouts (units with their type data and paths, stat lists, timed events,
// rooms and levels, the game record, client records, the data-table block,
// string tables) and stand-ins for the host routines the rules call, placed
// where their accessors bind and recording every call.
//
// See README.md in this folder for how a test builds a world.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/ids/ItemQualities.h"
#include "tests/morvane/support/StandIn.h"

namespace mrvn::testing {

class SimClient;
class SimPlugins;

// Declares a stand-in from a catalogue row in one line.
//   MRVN_STAND_IN(world, D2COMMON_GetUnitStat, [&](Unit* u, int32_t stat, int32_t layer) { return 5; });
// TYPED thunk rows take their layout from the row's type; UNTYPED rows name
// the host type they are called with (MRVN_STAND_IN_AS); cells reached through
// an outbound bridge take it from the bridge's row (MRVN_STAND_IN_BRIDGED).
#define MRVN_STAND_IN(world, NAME, ...) (world).Stand<mrvn::host_types::NAME>(mrvn::acc::NAME, __VA_ARGS__)
#define MRVN_STAND_IN_AS(world, NAME, HostType, ...) (world).Stand<HostType>(mrvn::acc::NAME, __VA_ARGS__)
#define MRVN_STAND_IN_BRIDGED(world, NAME, ...) (world).StandBridged(mrvn::acc::NAME, __VA_ARGS__)

// What the world's stand-ins captured.
struct SentPacket {
    ClientRecord* client;
    std::vector<uint8_t> bytes;
};
struct TimedEventCall {
    GameInstance* game;
    Unit* unit;
    int32_t kind;
    uint32_t frame;
    TimedEventCallback* callback;
    int32_t parameter1, parameter2;
};
struct DamageCall {
    Unit* defender;
    GameInstance* game;
    Unit* attacker;
    DamageRecord* record;
    std::vector<uint8_t> bytes;   // the damage record as the host was handed it
};
// One walk of D2GAME_ForEachUnitInRadius: its arguments and the units it
// handed to the callback, in order.
struct AreaWalk {
    GameInstance* game;
    Unit* source;
    int32_t x, y, radius;
    uint32_t filter;
    void* callback;
    void* context;
    int32_t last;
    std::vector<Unit*> visited;
    std::vector<uint8_t> contextBytes;   // the context's first bytes as handed over (CaptureAreaContexts)
};
// One step of the host's damage road (PrepareSkillDamage, AddSkillDamage,
// AddWeaponDamage, PreApplyDamage, ApplySkillHit, DealDamage, ApplyDamage).
struct DamageStep {
    std::string step;
    std::vector<uint32_t> args;   // the routine's arguments in the host's order
    DamageRecord* record;         // null for ApplySkillHit, which takes none
    std::vector<uint8_t> bytes;   // the damage record as the host was handed it
};
// A unit made by one of the host's creation routines.
struct Creation {
    std::string routine;   // "CreateItem", "DropItemByCode", "SpawnMonster" ...
    Unit* unit;
};
// One call of D2GAME_DropTreasureClass: its values and what it dropped.
struct TreasureDrop {
    GameInstance* game;
    Unit* source;
    Unit* player;
    int32_t treasureClass;   // the record's index in the table, -1 outside it
    int32_t quality, itemLevel, last;
    bool outList;   // an out list and count were handed over
    std::vector<Unit*> items;
};
struct PoolAllocation {
    void* pool;
    uint32_t size;
    std::string file;
    int32_t line;
    void* block;
};

class World {
public:
    // Needs the simulated host's game modules (AddSimulatedGame) and game
    // version 0; installs the default stand-ins and the data-table block.
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // ---- stand-ins ---------------------------------------------------------
    template <class HostType, class F>
    StandIn& Stand(HostAccessor& accessor, F handler) {
        static_assert(!std::is_same_v<HostType, void()> && !std::is_same_v<HostType, void>,
                      "the row is UNTYPED: use MRVN_STAND_IN_AS with the type it is called with");
        return Keep(accessor, MakeTypedStandIn<HostType>(accessor, std::move(handler)));
    }
    template <class F>
    StandIn& StandBridged(HostAccessor& accessor, F handler) {
        return Keep(accessor, MakeBridgedStandIn(accessor, std::move(handler)));
    }
    // The stand-in of an accessor (throws when none was declared).
    StandIn& Calls(HostAccessor& accessor);
    void ClearCalls();

    // ---- the game ------------------------------------------------------------
    GameInstance* game() { return game_; }
    // The game's client: its units, messages, drawing, window and UI states (SimClient.h).
    SimClient& client() { return *client_; }
    // The optional outside plug-ins (BH, D2GL) of the process (SimPlugins.h).
    SimPlugins& plugins() { return *plugins_; }
    DataTables* tables() { return tables_; }
    void* pool() { return game_->memoryPool; }

    // Units. Players get player data and a client record in `clientState`;
    // every unit gets a path, a main stat list and the next id of its type.
    Unit* AddPlayer(const char* name, int32_t charClass = 0, int32_t clientState = kClientStateInGame);
    Unit* AddMonster(int32_t classId);
    Unit* AddObject(int32_t classId);
    Unit* AddMissile(int32_t classId);
    Unit* AddItem(const char* code, int32_t itemType = 0, int32_t quality = kItemQualityNormal);
    // A unit of the type as the host's unit creation makes it (monster,
    // object, missile, or item of the record index); null for other types.
    Unit* AddUnitOfType(int32_t type, int32_t classId);
    // Any unit found by FindUnit (game, id, type), including ones not in a table.
    Unit* Find(int32_t id, int32_t type);
    // Units the host took out of the game (D2COMMON_Ord11016, D2GAME_OffE20A0),
    // in order: out of their room's chain, their hash chain and FindUnit's reach.
    const std::vector<Unit*>& removed() const { return removed_; }
    void TakeOutOfGame(Unit* unit);
    // The host hands the record of a unit it took out of the game to a new
    // unit: the gone unit is taken out (when it is not yet) and a new
    // monster or object of the class, with the next id of its type, fills
    // the same address. Returns that address.
    Unit* ReuseRecord(Unit* gone, int32_t type, int32_t classId);
    // Two portals paired as the host pairs them (unit +0x94/+0x98 of each naming the other).
    static void Pair(Unit* a, Unit* b);
    // A unit's position as the host keeps it (dynamic or static path).
    static void PositionOf(const Unit* unit, int32_t* x, int32_t* y);

    // A unit's skill list (D2COMMON_Ord10947 gives its first entry): entries
    // are appended in order, each naming its skill record.
    UnitSkill* AddUnitSkill(Unit* unit, SkillRecord* record);

    // Rooms and levels: a room of a level, with a rectangle; units placed in a
    // room get its path room and position and join its unit chain.
    Room* AddRoom(int32_t levelId, int32_t x = 0, int32_t y = 0, int32_t width = 100, int32_t height = 100);
    void Place(Unit* unit, Room* room, int32_t x, int32_t y);
    void Link(Room* room, Room* near);   // near rooms (room +0x00, +0x24)
    // What D2COMMON_GetRoomAtPosition answers: the last added room whose
    // rectangle holds the point (the act is not looked at).
    Room* RoomAt(int32_t x, int32_t y);

    // Inventories (D2COMMON_GetFirstInventoryItem / GetNextInventoryItem walk
    // them in order; D2COMMON_Ord11017 gives the cursor item, ordinal 10466
    // clears it). A unit gets an inventory with its first item.
    Inventory* InventoryOf(Unit* owner);
    void PutInInventory(Unit* owner, Unit* item);
    void TakeFromInventory(Unit* item);
    void SetCursorItem(Unit* owner, Unit* item);
    Unit* CursorItem(Unit* owner);
    const std::vector<Unit*>& InventoryItems(Unit* owner);

    // Radius walks (D2GAME_ForEachUnitInRadius): the units placed in the
    // centre's room and its near rooms (every room when the centre is in
    // none), room by room in chain order, within the radius (squared
    // distance, edge included); x = y = 0 means around the source. The
    // filter's bits are not modelled: by default players and monsters are
    // walked, the source included; a test may decide per unit instead.
    using AreaFilter = std::function<bool(uint32_t filter, Unit* source, Unit* unit)>;
    void SetAreaFilter(AreaFilter filter) { areaFilter_ = std::move(filter); }
    const std::vector<AreaWalk>& areaWalks() const { return areaWalks_; }
    // Each later walk keeps a copy of the first `bytes` of its context, taken
    // before the callback runs (a context on the caller's stack is gone after).
    void CaptureAreaContexts(size_t bytes) { areaContextBytes_ = bytes; }

    // Skills. A unit's skill list gains an entry per skill it is given, with a
    // base level (entry +0x28) and a bonus that GetSkillLevel adds when asked;
    // the skill table must hold the skill (MakeSkillRecords). Calcs answer from
    // a table per (skill, calc): a value or a function of the unit and level.
    UnitSkill* GiveSkill(Unit* unit, int32_t skillId, int32_t baseLevel, int32_t bonus = 0, int32_t ownerId = -1);
    void SetSkillBonus(UnitSkill* skill, int32_t bonus) { skillBonus_[skill] = bonus; }
    void SetActiveSkill(Unit* unit, UnitSkill* skill) { activeSkill_[unit] = skill; }
    UnitSkill* RightSkill(const Unit* unit) const;
    UnitSkill* LeftSkill(const Unit* unit) const;
    void SetSkillCalc(int32_t skillId, int32_t calc, int32_t value);
    void SetSkillCalc(int32_t skillId, int32_t calc, std::function<int32_t(Unit* unit, int32_t level)> answer);

    // The damage road: each step is journaled with a copy of its damage
    // record; an effect set for a step changes the record after the copy
    // (ApplySkillHit has none: its effect runs with null).
    const std::vector<DamageStep>& damageSteps() const { return damageSteps_; }
    std::vector<std::string> DamageStepNames() const;
    void OnDamageStep(const std::string& step, std::function<void(DamageRecord*)> effect) {
        damageEffects_[step] = std::move(effect);
    }

    // Monster orders, one journal per unit: "SetAiDelay 25", "Idle 10",
    // "MoveTo 2 (5100, 4200) none 1 0", "MoveToUnit monster:3 3 0 0 0",
    // "UseSkill 12 player:1 (0, 0) 1", "RefreshPathTarget", "Teleport (x, y) 0 1".
    // Units are named "type:id" (player, monster, object, missile, item) or "none".
    const std::vector<std::string>& Orders(const Unit* unit) const;
    static std::string Who(const Unit* unit);
    // What the next MoveTo calls answer (non-zero: a move started), in order;
    // 1 once they are used up.
    void QueueMoveResults(std::vector<int32_t> results) { moveResults_.assign(results.begin(), results.end()); }

    // Creation: every unit made by a host creation routine is a world unit
    // (FindUnit finds it); items dropped go on the ground of the room at their
    // point. Treasure classes drop the item codes a test gives them, by index.
    const std::vector<Creation>& created() const { return created_; }
    // A copy of every summon request handed to D2GAME_CreateSummon, as handed over.
    const std::vector<SummonRecord>& summonRequests() const { return summonRequests_; }
    // The next `count` summon requests make summons; later ones answer null (and are still kept).
    void LimitSummons(int32_t count) { summonsLeft_ = count; }
    // A copy of every missile request handed to D2GAME_CreateMissile, as handed over.
    const std::vector<MissileCreateRecord>& missileRequests() const { return missileRequests_; }
    // The next `count` missile requests make missiles; later ones answer null (and are still kept).
    void LimitMissiles(int32_t count) { missilesLeft_ = count; }
    // Scripts what the next D2GAME_SpawnMonster calls answer: false answers
    // null (nothing made); once the script is used up every spawn is made.
    void ScriptSpawns(std::vector<bool> made) { spawnScript_.assign(made.begin(), made.end()); }
    // The routines of the stand-ins called since the world began or ClearCalls,
    // in order ("D2GAME_CreateSummon", ...); `only` keeps those it names.
    std::vector<std::string> callOrder(const std::set<std::string>& only = {}) const;
    // Copies of every record handed to D2GAME_CreateItem, in order, whether
    // an item was made or not; every treasure-class drop with its values.
    const std::vector<ItemCreateRecord>& itemRequests() const { return itemRequests_; }
    const std::vector<TreasureDrop>& treasureDrops() const { return treasureDropCalls_; }
    void SetTreasureDrops(int32_t treasureClass, std::vector<std::string> codes) {
        treasureDrops_[treasureClass] = std::move(codes);
    }
    // The units of a room's chain, head first.
    std::vector<Unit*> UnitsIn(Room* room) const;
    // The index of the item record with the code, added when there is none.
    int32_t ItemRecordByCode(const char* code);

    // Geometry: levels belong to an act (game->acts, unit->act) and may be a
    // town; rooms of the same level share it. Each room has a collision grid
    // (one 16-bit cell per position of its rectangle, 0 = free); a position
    // outside every room is blocked with every bit.
    Level* AddLevel(int32_t levelId, int32_t act, bool town = false);
    Level* LevelOf(int32_t levelId);
    void* ActRecord(int32_t act);
    // The act's light record (act +0x04), made zeroed when missing.
    ActLight* ActLightOf(int32_t act);
    void SetCollision(Room* room, int32_t x, int32_t y, uint16_t bits, int32_t width = 1, int32_t height = 1);
    uint16_t CollisionAt(int32_t x, int32_t y);
    // Acts the host makes (D2COMMON_Ord10951) and the world's own act records
    // share one level tree: D2COMMON_Ord10419 gives a level's node once the
    // level has a room tile, whose tiles chain in the order added; the host's
    // room of a tile (D2COMMON_Off7C270) is the room given, null for a tile
    // whose room is not loaded.
    RoomTile* AddRoomTile(int32_t levelId, uint32_t tileX, uint32_t tileY, uint32_t width, uint32_t height,
                          Room* room = nullptr);
    // The level's monster region (game +0xF0 + 4 x level), made zeroed when missing.
    MonsterRegion* MonsterRegionOf(int32_t levelId);
    // A level's numbered preset position (D2COMMON_Ord10816).
    void SetPreset(int32_t levelId, int32_t preset, int32_t x, int32_t y) { presets_[{levelId, preset}] = {x, y}; }
    // The bits of every position under a footprint of width x height centred
    // on the point (from x - width / 2); what D2COMMON_Ord10303 answers under its mask.
    uint16_t FootprintCollision(int32_t x, int32_t y, int32_t width, int32_t height);

    // Inventory grids: the host's layout table gives each grid code its size
    // (SetGridSize); an owner's grids hold item pointers row by row, an
    // item's grid position is its path's staticX/staticY and its storage page
    // item data +0x45. Placing checks the item record's footprint.
    void SetGridSize(int32_t grid, int32_t width, int32_t height);
    InventoryGrid* GridOf(Unit* owner, int32_t grid);
    bool PlaceInGrid(Unit* owner, Unit* item, int32_t grid, int32_t page, int32_t x, int32_t y);
    void TakeFromGrid(Unit* item);
    Unit* GridItemAt(Unit* owner, int32_t grid, int32_t x, int32_t y);
    // Item flags: D2COMMON_SetItemFlag sets or clears bits (and logs the call on
    // the item), D2COMMON_CheckItemFlag answers 1 when any bit asked for is set.
    uint32_t ItemFlags(const Unit* item) const;
    void SetItemFlags(const Unit* item, uint32_t flags) { itemFlags_[item] = flags; }
    // The grid code an item sits in, or -1.
    int32_t GridCodeOf(const Unit* item) const;
    void Equip(Unit* owner, Unit* item, int32_t bodyLocation);
    // The host's placements (CanPlaceItemAt, PlaceItemInInventory) do not take
    // an item out of the grid it is in: one placed without D2COMMON_Ord10646
    // first keeps its old cells too (counted here), as an item in two places.
    int32_t placementsWithoutTakeOut() const { return placementsWithoutTakeOut_; }
    // A host whose placement re-links the item at the end of its inventory's
    // walk (off by default): a walk that moves items as it goes then skips
    // the rest of the inventory.
    void SetPlacementRelinksItem(bool on) { placementRelinks_ = on; }
    // A host whose placement anywhere (PlaceItemInInventory) refuses a grid
    // code even where a cell is free.
    void SetAnywhereRefused(int32_t grid, bool refused) {
        if (refused)
            anywhereRefused_.insert(grid);
        else
            anywhereRefused_.erase(grid);
    }

    // Stat lists in the host's layout: the main list's entries (+0x48/+0x4C)
    // hold base values; lists attached to it (chain at +0x3C through +0x2C)
    // add theirs. States are the host's state bits, one set per unit.
    StatList* MainList(Unit* unit);
    StatList* NewStatList(uint32_t flags = 0, int32_t state = 0, uint32_t expiryFrame = 0, int32_t ownerType = 6,
                          int32_t ownerId = -1);
    void Attach(Unit* unit, StatList* list);
    void Free(StatList* list);
    int32_t StatOf(Unit* unit, int32_t stat, int32_t layer = 0);   // base + attached lists
    void SetBaseStat(Unit* unit, int32_t stat, int32_t value, int32_t layer = 0);
    int32_t ListStat(StatList* list, int32_t stat, int32_t layer = 0);
    void SetListStat(StatList* list, int32_t stat, int32_t value, int32_t layer = 0);
    bool HasState(Unit* unit, int32_t state) const;
    void SetState(Unit* unit, int32_t state, bool on);
    StatList* ListByState(Unit* unit, int32_t state);
    // The most gold a unit may carry, what D2COMMON_Ord10049 answers: 0 until set.
    void SetGoldLimit(const Unit* unit, uint32_t limit) { goldLimits_[unit] = limit; }
    const std::vector<StatList*>& freedLists() const { return freedLists_; }
    // The end callback a list was given (D2COMMON_SetStatListCallback), null for none.
    void* EndCallbackOf(StatList* list) const;
    // The host's end of a list: its end callback runs with the unit in ecx,
    // the list's state in edx and the list on the stack, the callee removing
    // it (the host's values are not confirmed against the host); then the
    // list is freed.
    void EndStatList(StatList* list);

    // Timed events (unit +0xDC) and unit events (unit +0x90), as the host links them.
    TimedEvent* AddTimedEvent(Unit* unit, int16_t kind, int32_t parameter1 = 0, int32_t parameter2 = 0);
    EventNode* AddUnitEvent(Unit* unit, uint16_t type, uint32_t key = 0, int32_t value = 0);
    int CountTimedEvents(Unit* unit, int16_t kind) const;
    // The host's event wheel at `frame` for one unit: each callback event
    // (kind 7) due by then leaves the unit's list and its callback runs with
    // (game, unit, 0, value 1, value 2), as own code; how many ran.
    int RunDueCallbackEvents(Unit* unit, int32_t frame);

    // Data-table block: zeroed record arrays with their counts, one maker per
    // counted table of the block (MakeSkillRecords(n), MakeLevelRecords(n) ...).
#define MRVN_WORLD_TABLE_MAKER(X, type, size, array, arrayAt, count, countAt) type* Make##type##s(int32_t n);
    MRVN_COUNTED_DATA_TABLES(MRVN_WORLD_TABLE_MAKER, _)
#undef MRVN_WORLD_TABLE_MAKER
    // The skill-description records (data tables +0xB8C; the block keeps no count).
    SkillDescRecord* MakeSkillDescRecords(int32_t n);
    // The character-class records (data tables +0xBC4; no count kept), zeroed.
    CharClassRecord* MakeCharClassRecords(int32_t n);
    // Item records (D2COMMON_GetItemRecord): the index of a new record with the code.
    int32_t AddItemRecord(const char* code, int16_t itemType = 0);
    ItemRecord* ItemRecordAt(int32_t index);
    // Transmutation recipes: D2COMMON_Ord10675 answers how many there are and
    // D2COMMON_Ord10783 gives one by index (null outside the table). A new
    // recipe is zeroed; a count set by hand is answered whatever the table holds.
    CubeRecipe* AddCubeRecipe();
    void SetCubeRecipeCount(int32_t count) { cubeRecipeCount_ = count; }
    void ClearCubeRecipes() {
        cubeRecipes_.clear();
        cubeRecipeCount_.reset();
    }
    // Level records (D2COMMON_GetLevelRecordById), object class records (D2COMMON_Off3E980).
    LevelRecord* AddLevelRecord(int32_t levelId);
    ObjectClassRecord* AddObjectRecord(int32_t classId, const std::u16string& name);

    // String tables (D2LANG_GetStringByIndex, D2LANG_GetStringByKey).
    void SetString(int32_t id, const std::u16string& text);
    void SetKeyString(const std::string& key, const std::u16string& text);

    // Captures.
    const std::vector<SentPacket>& sent() const { return sent_; }
    std::vector<SentPacket> SentTo(ClientRecord* client) const;
    const std::vector<TimedEventCall>& timedEventCalls() const { return timedEventCalls_; }
    const std::vector<PoolAllocation>& allocations() const { return allocations_; }
    // Pool blocks come back filled with this byte (0 until set): the host's
    // pool does not clear what it hands out.
    void SetPoolFill(uint8_t byte) { poolFill_ = byte; }
    const std::vector<DamageCall>& damageCalls() const { return damageCalls_; }
    // The unit's journal of host calls that change it ("SetUnitState 7 1", "RefreshUnit" ...).
    const std::vector<std::string>& UnitLog(const Unit* unit) const;

    // Parties: D2GAME_GetUnitPartyId answers a unit's party (0xFFFF for
    // none; joining party 0xFFFF leaves the party), and the host's party walk of a kill's experience
    // (D2GAME_Off9C070) fills the caller's share record with the earner's
    // party in the order the members joined (at most eight; the host's member
    // callback is not modelled: every member shares), their levels (stat 12),
    // the count and the level sum.
    void JoinParty(Unit* unit, uint16_t party);

    // Vendors' stores: NPC records by class (D2GAME_FindNpcRecord answers
    // them, null for a class without one; a new record is in use and lists
    // nothing), store inventories the host makes (D2COMMON_Ord10387), and the
    // host's hand-over of a new item (D2GAME_OffD76A0), which puts the item
    // into the store it is given and answers 1, or in order what
    // QueueHandOverResults gave (0: refused, nothing moves). D2COMMON_Ord10050
    // puts an item into an inventory; D2COMMON_Ord10802 answers the item record's code and
    // D2COMMON_Ord11075 the page 255 (none). D2GAME_OffE0110 and OffE00C0 are
    // logged on the item ("OffE0110 v", "OffE00C0 v", with the game value
    // each was given) and the hand-over too ("HandOver owner x y a b").
    NpcRecord* AddNpcRecord(int32_t classId);
    void QueueHandOverResults(std::vector<int32_t> results) { handOverResults_.assign(results.begin(), results.end()); }
    const std::vector<Unit*>& ItemsIn(Inventory* inventory) { return inventoryItems_[inventory]; }
    const std::vector<Inventory*>& madeInventories() const { return madeInventories_; }

    // Zeroed memory that lives as long as the world.
    void* Allocate(size_t size);
    template <class T>
    T* Allocate(size_t size = sizeof(T)) {
        return static_cast<T*>(Allocate(size));
    }

private:
    friend class SimClient;
    // A unit of the type's records with the given id, in no table of the server's.
    Unit* BuildUnit(int32_t type, int32_t classId, int32_t id);
    StandIn& Keep(HostAccessor& accessor, std::unique_ptr<StandIn> standIn);
    void InstallDefaults();
    void InstallAreaDefaults();
    void InstallSkillDefaults();
    void InstallDamageDefaults();
    void InstallOrderDefaults();
    void InstallCreationDefaults();
    void InstallGeometryDefaults();
    void InstallGridDefaults();
    void InstallObjectDefaults();
    void InstallPartyDefaults();
    void InstallStoreDefaults();
    mrvn::ActRecord* NewActRecord();
    void Order(const Unit* unit, const std::string& line) { orders_[unit].push_back(line); }
    void Journal(const char* step, std::vector<uint32_t> args, DamageRecord* record);
    Unit* Made(const char* routine, Unit* unit);
    Unit* DropItem(const char* routine, int32_t recordIndex, int32_t quality, Room* room, int32_t x, int32_t y);
    InventoryGrid* Grid(Inventory* inventory, int32_t grid, const InventoryLayout* layout = nullptr);
    bool Fits(InventoryGrid* grid, Unit* item, int32_t x, int32_t y);
    void Occupy(Inventory* inventory, int32_t code, InventoryGrid* grid, Unit* item, int32_t page, int32_t x, int32_t y,
                bool byHost = false);
    bool PlaceAnywhere(Inventory* inventory, Unit* item, int32_t grid, int32_t page, bool byHost = false);
    InventoryLayout* LayoutAt(int32_t grid);
    void InstallTraps();
    Unit* NewUnit(int32_t type, int32_t classId, size_t typeDataSize);
    Unit* NewUnitWithId(int32_t type, int32_t classId, int32_t id, size_t typeDataSize);
    StatEntry* FindEntry(StatEntry* entries, uint16_t count, uint32_t key);
    void Log(const Unit* unit, const std::string& line);

    std::vector<std::unique_ptr<uint8_t[]>> blocks_;
    std::unique_ptr<sim::Recorder> trap_;
    void* trapStubs_ = nullptr;
    size_t trapStubBytes_ = 0;
    std::map<HostAccessor*, std::unique_ptr<StandIn>> standIns_;
    std::vector<std::unique_ptr<StandIn>> replaced_;
    GameInstance* game_ = nullptr;
    DataTables* tables_ = nullptr;
    std::map<std::pair<int32_t, int32_t>, Unit*> units_;   // (type, id)
    std::map<int32_t, int32_t> nextId_;
    std::map<const Unit*, std::set<int32_t>> states_;
    std::map<const Unit*, UnitSkill*> skills_;
    std::map<const Unit*, std::vector<std::string>> unitLogs_;
    std::vector<StatList*> freedLists_;
    std::map<const StatList*, void*> endCallbacks_;
    std::map<const Path*, Unit*> pathOwners_;   // every unit made, by its first path
    std::vector<ItemRecord*> itemRecords_;
    std::map<int32_t, LevelRecord*> levelRecords_;
    std::vector<CubeRecipe*> cubeRecipes_;
    std::optional<int32_t> cubeRecipeCount_;
    std::map<int32_t, ObjectClassRecord*> objectRecords_;
    std::vector<Room*> rooms_;
    std::map<const Inventory*, std::vector<Unit*>> inventoryItems_;
    size_t walkHint_ = 0;   // where the last GetNextInventoryItem's answer lies
    int32_t placementsWithoutTakeOut_ = 0;
    bool placementRelinks_ = false;
    std::set<int32_t> anywhereRefused_;
    std::map<const Inventory*, Unit*> cursorItems_;
    std::map<int32_t, std::u16string> strings_;
    std::map<std::string, std::u16string> keyStrings_;
    std::vector<SentPacket> sent_;
    std::vector<TimedEventCall> timedEventCalls_;
    std::vector<PoolAllocation> allocations_;
    std::vector<DamageCall> damageCalls_;
    uint8_t poolFill_ = 0;
    AreaFilter areaFilter_;
    std::vector<AreaWalk> areaWalks_;
    size_t areaContextBytes_ = 0;
    std::map<const UnitSkill*, int32_t> skillBonus_;
    std::map<const UnitSkill*, uint32_t> skillFlags_;
    std::map<const UnitSkill*, std::pair<int32_t, int32_t>> skillTargets_;
    std::map<const Unit*, UnitSkill*> activeSkill_, rightSkill_, leftSkill_;
    std::map<std::pair<int32_t, int32_t>, std::function<int32_t(Unit*, int32_t)>> skillCalcs_;
    std::vector<DamageStep> damageSteps_;
    std::map<std::string, std::function<void(DamageRecord*)>> damageEffects_;
    std::map<const Unit*, std::vector<std::string>> orders_;
    std::deque<int32_t> moveResults_;
    std::vector<Creation> created_;
    std::vector<SummonRecord> summonRequests_;
    std::optional<int32_t> summonsLeft_;
    std::vector<MissileCreateRecord> missileRequests_;
    std::optional<int32_t> missilesLeft_;
    std::deque<bool> spawnScript_;
    std::map<int32_t, std::vector<std::string>> treasureDrops_;
    std::vector<ItemCreateRecord> itemRequests_;
    std::vector<TreasureDrop> treasureDropCalls_;
    std::map<int32_t, Level*> levels_;
    std::map<int32_t, int32_t> levelActs_;
    std::set<int32_t> towns_;
    std::map<const Room*, std::vector<uint16_t>> collision_;
    void* levelTree_ = nullptr;
    std::map<int32_t, LevelTreeNode*> levelNodes_;
    std::map<const RoomTile*, Room*> tileRooms_;
    std::map<std::pair<int32_t, int32_t>, std::pair<int32_t, int32_t>> presets_;
    std::map<const Unit*, uint32_t> objectValues_;
    std::vector<Unit*> removed_;
    std::map<const Unit*, uint16_t> parties_;
    std::vector<Unit*> partyMembers_;
    InventoryLayout* layouts_ = nullptr;
    std::map<std::pair<const Inventory*, int32_t>, InventoryGrid*> grids_;
    std::map<const Unit*, std::pair<Inventory*, int32_t>> itemGrids_;
    std::map<int32_t, NpcRecord*> npcRecords_;
    std::deque<int32_t> handOverResults_;
    std::vector<Inventory*> madeInventories_;
    std::map<const Unit*, uint32_t> itemFlags_;
    std::map<const Unit*, uint32_t> goldLimits_;
    std::unique_ptr<SimClient> client_;
    std::unique_ptr<SimPlugins> plugins_;
};

// Layouts in the world's host layout table (twice the highest grid code
// the rules use, as the host keeps a second set after the first).
inline constexpr int32_t kWorldInventoryLayouts = 32;

// Main-list and own-entry capacities of the world's stat lists.
inline constexpr uint16_t kWorldMainStatCapacity = 512;
inline constexpr uint16_t kWorldListStatCapacity = 64;

}   // namespace mrvn::testing
