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
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "morvane/rules/records/HostRecords.h"
#include "tests/morvane/support/StandIn.h"

namespace mrvn::testing {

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
    void* callback;
    int32_t parameter1, parameter2;
};
struct DamageCall {
    Unit* defender;
    GameInstance* game;
    Unit* attacker;
    DamageRecord* record;
    std::vector<uint8_t> bytes;   // the damage record as the host was handed it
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
    DataTables* tables() { return tables_; }
    void* pool() { return game_->memoryPool; }

    // Units. Players get player data and a client record in `clientState`;
    // every unit gets a path, a main stat list and the next id of its type.
    Unit* AddPlayer(const char* name, int32_t charClass = 0, int32_t clientState = kClientStateInGame);
    Unit* AddMonster(int32_t classId);
    Unit* AddObject(int32_t classId);
    Unit* AddMissile(int32_t classId);
    Unit* AddItem(const char* code, int32_t itemType = 0, int32_t quality = kItemQualityNormal);
    // Any unit found by FindUnit (game, id, type), including ones not in a table.
    Unit* Find(int32_t id, int32_t type);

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

    // Stat lists in the host's layout: the main list's entries (+0x48/+0x4C)
    // hold base values; lists attached to it (chain at +0x3C through +0x2C)
    // add theirs. States are the host's state bits, one set per unit.
    StatList* MainList(Unit* unit);
    StatList* NewStatList(uint32_t flags = 0, int32_t state = 0, uint32_t expiryFrame = 0, int32_t ownerType = 6,
                          int32_t ownerId = -1);
    void Attach(Unit* unit, StatList* list);
    void Free(StatList* list);
    int32_t StatOf(Unit* unit, int32_t stat, int32_t layer = 0);      // base + attached lists
    void SetBaseStat(Unit* unit, int32_t stat, int32_t value, int32_t layer = 0);
    int32_t ListStat(StatList* list, int32_t stat, int32_t layer = 0);
    void SetListStat(StatList* list, int32_t stat, int32_t value, int32_t layer = 0);
    bool HasState(Unit* unit, int32_t state) const;
    void SetState(Unit* unit, int32_t state, bool on);
    StatList* ListByState(Unit* unit, int32_t state);
    const std::vector<StatList*>& freedLists() const { return freedLists_; }

    // Timed events (unit +0xDC) and unit events (unit +0x90), as the host links them.
    TimedEvent* AddTimedEvent(Unit* unit, int16_t kind, int32_t parameter1 = 0, int32_t parameter2 = 0);
    EventNode* AddUnitEvent(Unit* unit, uint16_t type, uint32_t key = 0, int32_t value = 0);
    int CountTimedEvents(Unit* unit, int16_t kind) const;

    // Data-table block: zeroed record arrays with their counts, one maker per
    // counted table of the block (MakeSkillRecords(n), MakeLevelRecords(n) ...).
#define MRVN_WORLD_TABLE_MAKER(X, type, size, array, arrayAt, count, countAt) type* Make##type##s(int32_t n);
    MRVN_COUNTED_DATA_TABLES(MRVN_WORLD_TABLE_MAKER, _)
#undef MRVN_WORLD_TABLE_MAKER
    // Item records (D2COMMON_GetItemRecord): the index of a new record with the code.
    int32_t AddItemRecord(const char* code, int16_t itemType = 0);
    ItemRecord* ItemRecordAt(int32_t index);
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

    // Zeroed memory that lives as long as the world.
    void* Allocate(size_t size);
    template <class T>
    T* Allocate(size_t size = sizeof(T)) {
        return static_cast<T*>(Allocate(size));
    }

private:
    StandIn& Keep(HostAccessor& accessor, std::unique_ptr<StandIn> standIn);
    void InstallDefaults();
    void InstallTraps();
    Unit* NewUnit(int32_t type, int32_t classId, size_t typeDataSize);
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
    std::vector<ItemRecord*> itemRecords_;
    std::map<int32_t, LevelRecord*> levelRecords_;
    std::map<int32_t, ObjectClassRecord*> objectRecords_;
    std::vector<Room*> rooms_;
    std::map<const Inventory*, std::vector<Unit*>> inventoryItems_;
    std::map<const Inventory*, Unit*> cursorItems_;
    std::map<int32_t, std::u16string> strings_;
    std::map<std::string, std::u16string> keyStrings_;
    std::vector<SentPacket> sent_;
    std::vector<TimedEventCall> timedEventCalls_;
    std::vector<PoolAllocation> allocations_;
    std::vector<DamageCall> damageCalls_;
    uint8_t poolFill_ = 0;
};

// Main-list and own-entry capacities of the world's stat lists.
inline constexpr uint16_t kWorldMainStatCapacity = 512;
inline constexpr uint16_t kWorldListStatCapacity = 64;

}  // namespace mrvn::testing
