#include "tests/morvane/support/SimWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/core/ids/StatListFlags.h"
#include "morvane/core/ids/TimedEventKinds.h"
#include "tests/morvane/support/SimClient.h"
#include "tests/morvane/support/SimItemTypes.h"
#include "tests/morvane/support/SimPlugins.h"

namespace mrvn::testing {

namespace {

// The types each item type is filed under, per world (FileItemTypeUnder).
std::map<const World*, std::map<int32_t, std::vector<int32_t>>> gFiledItemTypes;

// Byte sizes of the zeroed blocks the world allocates for each host-shaped record; they are passed
// to Allocate in place of sizeof.
constexpr size_t kGameSize = 0x2800;   // at least the mod's 9,982 bytes
constexpr size_t kDataTablesSize = 0xD00;
constexpr size_t kPathSize = 0x60;
constexpr size_t kMainListSize = 0x50;
constexpr size_t kListSize = 0x40;
constexpr size_t kClientSize = 0x200;
constexpr size_t kRoomSize = 0x80;
constexpr size_t kRoomDataSize = 0x60;
constexpr size_t kTimedEventSize = 0x30;
constexpr size_t kEventNodeSize = 0x20;
constexpr size_t kObjectDataSize = 0x20;
constexpr size_t kMissileDataSize = 0x20;
constexpr size_t kItemRecordSize = 0x1A8;
constexpr size_t kObjectRecordSize = 0x1C0;
constexpr size_t kInventorySize = 0x40;
// Sizes the event table in the constructor and bounds the identity bucket table, so kinds 0 to 3
// map to buckets 0 to 3.
constexpr uint32_t kEventBuckets = 4;

// Forwards to the static PositionOf. A null unit or path leaves x and y unchanged, so callers set
// them first.
void GetPosition(const Unit* unit, int32_t* x, int32_t* y) { World::PositionOf(unit, x, y); }

}   // namespace

// A unit's position as the host keeps it: dynamic paths in 16 bits, static
// ones in 32.
void World::PositionOf(const Unit* unit, int32_t* x, int32_t* y) {
    if (unit == nullptr || unit->path == nullptr) return;
    *x = PathIsDynamic(unit) ? unit->path->x : unit->path->staticX;
    *y = PathIsDynamic(unit) ? unit->path->y : unit->path->staticY;
}

World::World() {
    // StandInCallOrder is reached without the world, so names recorded under an earlier world are
    // cleared here.
    StandInCallOrder().clear();
    InstallTraps();
    game_ = Allocate<GameInstance>(kGameSize);
    game_->memoryPool = Allocate(0x10);   // a tag only: the pool the host's allocators are handed
    // The event table is a head region up to kEventWheelHeadAt, followed by 4-byte slots:
    // kEventBuckets buckets of kEventWheelSlots each.
    game_->eventTable = Allocate(kEventWheelHeadAt + kEventBuckets * kEventWheelSlots * 4);
    tables_ = Allocate<DataTables>(kDataTablesSize);
    // The host's variable D2COMMON_DataTables holds the block's address.
    *CellTarget<DataTables*>(D2COMMON_DataTables) = tables_;
    // The host's bit-mask table (1 << n for n = 0..31).
    auto* masks = CellTarget<uint32_t>(D2GAME_OffF8BE0);
    for (uint32_t n = 0; n < 32; ++n) masks[n] = 1u << n;
    // The host's bucket of each event kind (identity over the world's buckets).
    auto* buckets = CellTarget<uint32_t>(D2GAME_OffFA3DC);
    for (uint32_t kind = 0; kind < kEventBuckets; ++kind) buckets[kind] = kind;
    // The host's inventory layout table: a count and a pointer to the layouts
    // (the two cells' shapes are not confirmed against the host).
    layouts_ = Allocate<InventoryLayout>(sizeof(InventoryLayout) * kWorldInventoryLayouts);
    *CellTarget<InventoryLayout*>(D2COMMON_InventoryLayouts) = layouts_;
    *CellTarget<int32_t>(D2COMMON_InventoryLayoutCount) = kWorldInventoryLayouts;
    InstallDefaults();
    InstallAreaDefaults();
    InstallSkillDefaults();
    InstallDamageDefaults();
    InstallOrderDefaults();
    InstallCreationDefaults();
    InstallGeometryDefaults();
    InstallGridDefaults();
    InstallObjectDefaults();
    InstallPartyDefaults();
    InstallStoreDefaults();
    client_ = std::make_unique<SimClient>(*this);
    plugins_ = std::make_unique<SimPlugins>();
}

World::~World() {
    gFiledItemTypes.erase(this);
    plugins_.reset();
    client_.reset();
    standIns_.clear();
    replaced_.clear();
    if (trapStubs_ != nullptr) sim::FreeExecutable(trapStubs_, trapStubBytes_);
}

// Every host routine of the catalogue (thunks, and cells called through an
// outbound bridge) first leads to a trap that names it and ends the test
// program: a rule that calls a routine its test gave no stand-in fails
// loudly instead of running the zeros of a simulated image.
void World::InstallTraps() {
    std::vector<HostAccessor*> routines;
    for (HostAccessor* accessor : HostCatalogue()) {
        // Accessors whose first value is 0 get no trap.
        if (accessor->values[0] == 0) continue;
        bool bridged = false;
        // A cell counts as a routine when an outbound bridge row carries the same name. The whole
        // bridge table is scanned for each accessor.
        for (const bridges::OutboundRow& row : bridges::kOutboundRows)
            bridged |= std::strcmp(row.name, accessor->name) == 0;
        if (accessor->kind == AccessorKind::Thunk || bridged) routines.push_back(accessor);
    }
    constexpr size_t kStubBytes = 10;   // push imm32; jmp rel32
    // The mapping is rounded up to whole 4096-byte pages. For example, 3 routines need 30 bytes
    // and map 4096; 410 routines need 4100 bytes and map 8192.
    trapStubBytes_ = (routines.size() * kStubBytes + 4095) & ~size_t(4095);
    trapStubs_ = sim::AllocateExecutable(trapStubBytes_);
    if (trapStubs_ == nullptr) throw std::runtime_error("cannot map the world's traps");
    // One recorder serves all the stubs; its handler tells them apart by the index each stub
    // pushed.
    trap_ = std::make_unique<sim::Recorder>(0, 0, 0);
    trap_->setHandler([routines](const sim::RecordedCall& call) -> uint32_t {
        // The stub pushed the routine's number where the return address would be.
        const HostAccessor* accessor = call.returnAddress < routines.size() ? routines[call.returnAddress] : nullptr;
        std::fprintf(stderr, "host routine %s called without a stand-in\n", accessor ? accessor->name : "?");
        std::fflush(stderr);
        // abort ends the whole test program at once. The message is flushed first so the routine's
        // name reaches stderr before the process dies.
        std::abort();
    });
    auto* stub = static_cast<uint8_t*>(trapStubs_);
    for (uint32_t i = 0; i < routines.size(); ++i, stub += kStubBytes) {
        // 0x68 is the push-immediate opcode; the four bytes after it are the routine's index,
        // copied in host byte order.
        stub[0] = 0x68;
        std::memcpy(stub + 1, &i, 4);
        sim::PlaceJump(stub + 5, trap_->entry());
        PlaceStandIn(*routines[i], stub);
    }
}

// Every block starts zeroed and is owned by blocks_. Nothing here frees a block early, so pointers
// handed to host structures stay valid until the world is destroyed.
void* World::Allocate(size_t size) {
    blocks_.push_back(std::make_unique<uint8_t[]>(size));
    std::memset(blocks_.back().get(), 0, size);
    return blocks_.back().get();
}

StandIn& World::Keep(HostAccessor& accessor, std::unique_ptr<StandIn> standIn) {
    auto& slot = standIns_[&accessor];
    // An earlier stand-in of the same routine may still be on a host call's
    // stack; it stays alive, unreachable, until the world ends.
    if (slot) replaced_.push_back(std::move(slot));
    slot = std::move(standIn);
    return *slot;
}

StandIn& World::Calls(HostAccessor& accessor) {
    auto found = standIns_.find(&accessor);
    if (found == standIns_.end()) throw std::logic_error(std::string("no stand-in for ") + accessor.name);
    return *found->second;
}

std::vector<std::string> World::callOrder(const std::set<std::string>& only) const {
    std::vector<std::string> names;
    for (const char* name : StandInCallOrder())
        if (only.empty() || only.count(name) != 0) names.emplace_back(name);
    return names;
}

void World::ClearCalls() {
    StandInCallOrder().clear();
    summonRequests_.clear();
    missileRequests_.clear();
    for (auto& [accessor, standIn] : standIns_) standIn->clear();
    sent_.clear();
    timedEventCalls_.clear();
    allocations_.clear();
    damageCalls_.clear();
    unitLogs_.clear();
    areaWalks_.clear();
    damageSteps_.clear();
    orders_.clear();
    created_.clear();
    client_->Clear();
}

void World::Log(const Unit* unit, const std::string& line) { unitLogs_[unit].push_back(line); }

// A unit that was never logged gets a shared empty vector. The returned reference stays valid
// without inserting into unitLogs_, which this const method cannot do.
const std::vector<std::string>& World::UnitLog(const Unit* unit) const {
    static const std::vector<std::string> kNone;
    auto found = unitLogs_.find(unit);
    return found == unitLogs_.end() ? kNone : found->second;
}

// ---- units ----------------------------------------------------------------------

Unit* World::NewUnit(int32_t type, int32_t classId, size_t typeDataSize) {
    // Ids count per type from 1: ++ on a type's fresh counter gives 1, so the first player and the
    // first monster both get id 1.
    Unit* unit = NewUnitWithId(type, classId, ++nextId_[type], typeDataSize);
    // Only units made here enter units_, which Find and RemoveTimedEvent walk; units from
    // BuildUnit are not registered.
    units_[{type, unit->unitId}] = unit;
    return unit;
}

// Builds a zeroed unit with a path, optional type data and a main stat list that names the unit as
// both owner and main owner. pathOwners_ maps the path back to its unit.
Unit* World::NewUnitWithId(int32_t type, int32_t classId, int32_t id, size_t typeDataSize) {
    auto* unit = Allocate<Unit>();
    unit->type = type;
    unit->classId = classId;
    unit->unitId = id;
    unit->memoryPool = pool();
    unit->game = game_;
    unit->path = Allocate<Path>(kPathSize);
    pathOwners_[unit->path] = unit;
    if (typeDataSize != 0) unit->typeData = Allocate(typeDataSize);
    auto* main = Allocate<StatList>(kMainListSize);
    main->flags = kStatListMain;
    main->ownerUnit = unit;
    main->mainOwner = unit;
    main->ownerType = type;
    main->ownerId = unit->unitId;
    // The main list's entries are a fixed array of kWorldMainStatCapacity; SetListStat throws once
    // it is full.
    main->mainEntries = Allocate<StatEntry>(sizeof(StatEntry) * kWorldMainStatCapacity);
    unit->statList = main;
    return unit;
}

Unit* World::BuildUnit(int32_t type, int32_t classId, int32_t id) {
    // Type-data sizes indexed by unit type 0 to 5, in this order: player, monster, object,
    // missile, item, then none. Any other type gets no type data.
    static constexpr size_t kTypeDataSizes[] = {kPlayerDataSize,  kMonsterDataSize, kObjectDataSize,
                                                kMissileDataSize, kItemDataSize,    0};
    Unit* unit = NewUnitWithId(type, classId, id, type >= 0 && type < 6 ? kTypeDataSizes[type] : 0);
    // Players get an inventory at once; other types get one only when InventoryOf is first asked.
    if (type == kUnitPlayer) InventoryOf(unit);
    // Unlike AddMonster, only the class record is set: there is no AI control block and no bucket
    // link.
    if (type == kUnitMonster)
        static_cast<MonsterData*>(unit->typeData)->classRecord = MonsterClassRecordAt(tables_, classId);
    return unit;
}

Unit* World::AddPlayer(const char* name, int32_t charClass, int32_t clientState) {
    Unit* player = NewUnit(kUnitPlayer, charClass, kPlayerDataSize);
    auto* data = static_cast<PlayerData*>(player->typeData);
    // strncpy copies at most kPlayerNameBytes - 1 bytes. The last byte keeps the zero from the
    // freshly allocated block, so the name stays terminated.
    std::strncpy(data->name, name, kPlayerNameBytes - 1);
    auto* client = Allocate<ClientRecord>(kClientSize);
    client->state = clientState;
    client->playerUnit = player;
    data->client = client;
    player->inventory = Allocate<Inventory>(kInventorySize);
    player->inventory->owner = player;
    // The player takes the first empty slot. With every slot full the player is still made, but it
    // is neither slotted nor counted.
    for (Unit*& slot : game_->playerSlots)
        if (slot == nullptr) {
            slot = player;
            ++game_->playerCount;
            break;
        }
    return player;
}

Unit* World::AddMonster(int32_t classId) {
    Unit* monster = NewUnit(kUnitMonster, classId, kMonsterDataSize);
    auto* data = static_cast<MonsterData*>(monster->typeData);
    data->classRecord = MonsterClassRecordAt(tables_, classId);
    data->aiControl = Allocate<MonsterAiControl>(0x40);
    // The mask picks a bucket correctly only when kGameUnitSlots is a power of two. With 128
    // slots, for example, id 130 lands in bucket 2. New monsters go at the head of their bucket's
    // chain.
    Unit*& bucket = game_->monsterBuckets[monster->unitId & (kGameUnitSlots - 1)];
    monster->hashNext = bucket;
    bucket = monster;
    return monster;
}

Unit* World::AddObject(int32_t classId) {
    Unit* object = NewUnit(kUnitObject, classId, kObjectDataSize);
    auto found = objectRecords_.find(classId);
    // An object whose class has no AddObjectRecord beforehand gets a null class record. Adding the
    // record later does not fill it in.
    static_cast<ObjectData*>(object->typeData)->classRecord = found == objectRecords_.end() ? nullptr : found->second;
    Unit*& bucket = game_->objectBuckets[object->unitId & (kGameUnitSlots - 1)];
    object->hashNext = bucket;
    bucket = object;
    return object;
}

Unit* World::AddMissile(int32_t classId) { return NewUnit(kUnitMissile, classId, kMissileDataSize); }

Unit* World::AddItem(const char* code, int32_t itemType, int32_t quality) {
    // Each item adds its own record, so the unit's classId is that record's index; two items with
    // the same code get two records.
    const int32_t record = AddItemRecord(code, static_cast<int16_t>(itemType));
    Unit* item = NewUnit(kUnitItem, record, kItemDataSize);
    static_cast<ItemData*>(item->typeData)->quality = quality;
    return item;
}

Unit* World::AddUnitOfType(int32_t type, int32_t classId) {
    switch (type) {
        case kUnitMonster: return AddMonster(classId);
        case kUnitObject: return AddObject(classId);
        case kUnitMissile: return AddMissile(classId);
        // An item made here takes classId as an existing record index and gets no quality. Players
        // and unknown types answer null.
        case kUnitItem: return NewUnit(kUnitItem, classId, kItemDataSize);
        default: return nullptr;
    }
}

Unit* World::Find(int32_t id, int32_t type) {
    // Units are keyed by the (type, id) pair, so the same id under two types names two different
    // units.
    auto found = units_.find({type, id});
    return found == units_.end() ? nullptr : found->second;
}

UnitSkill* World::AddUnitSkill(Unit* unit, SkillRecord* record) {
    auto* entry = Allocate<UnitSkill>(0x40);
    entry->record = record;
    // Skills form a singly linked list per unit, appended at the tail, so Ord10947 walks them in
    // the order added. operator[] gives a null head for a unit with no skills yet.
    UnitSkill** link = &skills_[unit];
    while (*link != nullptr) link = &(*link)->next;
    *link = entry;
    return entry;
}

// ---- rooms ----------------------------------------------------------------------

Room* World::AddRoom(int32_t levelId, int32_t x, int32_t y, int32_t width, int32_t height) {
    // Rooms are kept in creation order, and RoomAt searches them from the newest.
    auto* room = Allocate<Room>(kRoomSize);
    room->roomData = Allocate<RoomData>(kRoomDataSize);
    room->roomData->level = LevelOf(levelId);
    room->rectX = x;
    room->rectY = y;
    room->rectWidth = width;
    room->rectHeight = height;
    rooms_.push_back(room);
    return room;
}

Room* World::RoomAt(int32_t x, int32_t y) {
    // The newest room is checked first, so where a later room overlaps an earlier one, the later
    // room wins. Each rectangle is half-open: a room at x 10 with width 5 holds x 10 through 14.
    for (auto room = rooms_.rbegin(); room != rooms_.rend(); ++room)
        if (x >= (*room)->rectX && x < (*room)->rectX + (*room)->rectWidth && y >= (*room)->rectY &&
            y < (*room)->rectY + (*room)->rectHeight)
            return *room;
    return nullptr;
}

void World::Place(Unit* unit, Room* room, int32_t x, int32_t y) {
    // A unit placed again leaves its earlier room's chain first.
    if (Room* before = unit->path->room; before != nullptr)
        for (Unit** link = &before->firstUnit; *link != nullptr; link = &(*link)->roomNext)
            if (*link == unit) {
                *link = unit->roomNext;
                break;
            }
    unit->path->room = room;
    const int32_t levelId = LevelIdOfRoom(room);
    // A level with no recorded act gets act 0.
    unit->act = ActRecord(levelActs_.count(levelId) ? levelActs_[levelId] : 0);
    // Dynamic paths hold 16-bit coordinates, so an x of 65540 is stored as 4.
    if (PathIsDynamic(unit)) {
        unit->path->x = static_cast<uint16_t>(x);
        unit->path->y = static_cast<uint16_t>(y);
    } else {
        unit->path->staticX = x;
        unit->path->staticY = y;
    }
    // The unit is pushed at the head of the room's chain. Because an earlier placement was removed
    // above, placing again in the same room never lists the unit twice.
    unit->roomNext = room->firstUnit;
    room->firstUnit = unit;
}

void World::Link(Room* room, Room* near) {
    // The near list is allocated once, with room for 16 entries, and rooms are appended in call
    // order. Links are one-way, so linking both directions takes two calls.
    if (room->nearRooms == nullptr) room->nearRooms = Allocate<Room*>(sizeof(Room*) * 16);
    room->nearRooms[room->nearRoomCount++] = near;
}

// ---- inventories ------------------------------------------------------------------

Inventory* World::InventoryOf(Unit* owner) {
    // The inventory is made on the first request and kept by the unit from then on.
    // PutInInventory, SetCursorItem and InventoryItems all go through here.
    if (owner->inventory == nullptr) {
        owner->inventory = Allocate<Inventory>(kInventorySize);
        owner->inventory->owner = owner;
    }
    return owner->inventory;
}

void World::PutInInventory(Unit* owner, Unit* item) {
    Inventory* inventory = InventoryOf(owner);
    // Items are appended, so GetFirstInventoryItem and GetNextInventoryItem walk them in the order
    // they were put. Putting the same item twice lists it twice. A unit with no ItemData gets no
    // holder.
    inventoryItems_[inventory].push_back(item);
    if (ItemData* data = ItemDataOf(item)) data->holder = inventory;
}

void World::TakeFromInventory(Unit* item) {
    ItemData* data = ItemDataOf(item);
    if (data == nullptr || data->holder == nullptr) return;
    // Removal from the grid runs first, while holder still names the inventory.
    TakeFromGrid(item);
    auto& items = inventoryItems_[data->holder];
    // Every copy of the item leaves the list, not just the first.
    items.erase(std::remove(items.begin(), items.end(), item), items.end());
    data->holder = nullptr;
}

void World::SetCursorItem(Unit* owner, Unit* item) { cursorItems_[InventoryOf(owner)] = item; }

Unit* World::CursorItem(Unit* owner) {
    // The look-up does not create an inventory: an owner without one has no cursor item.
    auto found = owner->inventory ? cursorItems_.find(owner->inventory) : cursorItems_.end();
    return found == cursorItems_.end() ? nullptr : found->second;
}

// Creates the inventory and its empty item list if needed, so the returned reference stays valid.
const std::vector<Unit*>& World::InventoryItems(Unit* owner) { return inventoryItems_[InventoryOf(owner)]; }

// ---- stat lists -------------------------------------------------------------------

StatList* World::MainList(Unit* unit) { return unit->statList; }

StatList* World::NewStatList(uint32_t flags, int32_t state, uint32_t expiryFrame, int32_t ownerType, int32_t ownerId) {
    // A non-main list keeps its entries in an array of kWorldListStatCapacity. The expiry frame is
    // stored as a signed 32-bit value, so frames above 2^31 - 1 read back negative.
    auto* list = Allocate<StatList>(kListSize);
    list->flags = flags;
    list->stateId = state;
    list->expiryFrame = static_cast<int32_t>(expiryFrame);
    list->ownerType = ownerType;
    list->ownerId = ownerId;
    list->entries = Allocate<StatEntry>(sizeof(StatEntry) * kWorldListStatCapacity);
    return list;
}

void* World::EndCallbackOf(StatList* list) const {
    const auto found = endCallbacks_.find(list);
    return found == endCallbacks_.end() ? nullptr : found->second;
}

void World::EndStatList(StatList* list) {
    using EndCallback = void MRVN_FASTCALL(Unit*, int32_t, StatList*);
    // The end callback set through SetStatListCallback runs before Free. At that point the list is
    // still attached and its state is still set on the unit.
    if (void* callback = EndCallbackOf(list); callback != nullptr) {
        sim::OwnCodeScope own;   // the callback is own code
        reinterpret_cast<EndCallback*>(callback)(list->ownerUnit, list->stateId, list);
    }
    Free(list);
}

void World::Attach(Unit* unit, StatList* list) {
    // Attached lists go at the head of the main list's chain A, so StatOf and the flag and state
    // look-ups meet the newest list first. The unit must already have a main list.
    StatList* main = unit->statList;
    list->ownerUnit = unit;
    list->next = main->attachedChainA;
    main->attachedChainA = list;
}

void World::Free(StatList* list) {
    // Unlinks the list from its owner's chain and, when the list carries a state, clears that
    // state on the unit.
    if (Unit* unit = list->ownerUnit; unit != nullptr && unit->statList != nullptr) {
        for (StatList** link = &unit->statList->attachedChainA; *link != nullptr; link = &(*link)->next)
            if (*link == list) {
                *link = list->next;
                break;
            }
        if (list->stateId != 0) SetState(unit, list->stateId, false);
    }
    list->next = nullptr;
    // Freed lists are not released but kept in freedLists_, so pointers to them stay readable.
    freedLists_.push_back(list);
}

StatEntry* World::FindEntry(StatEntry* entries, uint16_t count, uint32_t key) {
    // Linear search by key over count entries; the first match wins.
    for (uint16_t i = 0; i < count; ++i)
        if (KeyOf(entries[i]) == key) return &entries[i];
    return nullptr;
}

// Entries stay sorted by key, as the host keeps them.
static void InsertSorted(StatEntry* entries, uint16_t& count, uint16_t capacity, uint32_t key, int32_t value) {
    // A full array throws instead of writing past its capacity.
    if (count >= capacity) throw std::logic_error("world stat list full");
    uint16_t at = 0;
    while (at < count && KeyOf(entries[at]) < key) ++at;
    std::memmove(&entries[at + 1], &entries[at], sizeof(StatEntry) * (count - at));
    entries[at].statId = StatIdOfKey(key);
    entries[at].parameter = ParameterOfKey(key);
    entries[at].value = value;
    ++count;
}

int32_t World::ListStat(StatList* list, int32_t stat, int32_t layer) {
    // Stat and layer are cut to 16 bits to form the key. Main lists read mainEntries and other
    // lists read entries; a missing stat reads as 0.
    const uint32_t key = StatKey(static_cast<uint16_t>(stat), static_cast<uint16_t>(layer));
    StatEntry* entry = (list->flags & kStatListMain) ? FindEntry(list->mainEntries, list->mainEntryCount, key)
                                                     : FindEntry(list->entries, list->entryCount, key);
    return entry ? entry->value : 0;
}

void World::SetListStat(StatList* list, int32_t stat, int32_t value, int32_t layer) {
    const uint32_t key = StatKey(static_cast<uint16_t>(stat), static_cast<uint16_t>(layer));
    const bool main = (list->flags & kStatListMain) != 0;
    StatEntry* entries = main ? list->mainEntries : list->entries;
    uint16_t& count = main ? list->mainEntryCount : list->entryCount;
    // An existing key is overwritten in place; only a new key is inserted, in key order.
    if (StatEntry* entry = FindEntry(entries, count, key)) {
        entry->value = value;
        return;
    }
    InsertSorted(entries, count, main ? kWorldMainStatCapacity : kWorldListStatCapacity, key, value);
}

int32_t World::StatOf(Unit* unit, int32_t stat, int32_t layer) {
    if (unit == nullptr || unit->statList == nullptr) return 0;
    // A unit's value is its main list plus every attached list, with missing stats counting 0. For
    // example, a base of 10 with attached lists adding 5 and -2 gives 13.
    int32_t value = ListStat(unit->statList, stat, layer);
    for (StatList* list = unit->statList->attachedChainA; list != nullptr; list = list->next)
        value += ListStat(list, stat, layer);
    return value;
}

void World::SetBaseStat(Unit* unit, int32_t stat, int32_t value, int32_t layer) {
    // Writes only the main list, so attached lists keep their own contributions.
    SetListStat(unit->statList, stat, value, layer);
}

bool World::HasState(Unit* unit, int32_t state) const {
    auto found = states_.find(unit);
    return found != states_.end() && found->second.count(state) != 0;
}

void World::SetState(Unit* unit, int32_t state, bool on) {
    // States are a set per unit: setting a state twice and clearing it once leaves it cleared.
    if (on)
        states_[unit].insert(state);
    else
        states_[unit].erase(state);
}

StatList* World::ListByState(Unit* unit, int32_t state) {
    if (unit == nullptr || unit->statList == nullptr) return nullptr;
    // Returns the first attached list with the state, newest first. The main list is not searched.
    for (StatList* list = unit->statList->attachedChainA; list != nullptr; list = list->next)
        if (list->stateId == state) return list;
    return nullptr;
}

// ---- events ---------------------------------------------------------------------------

TimedEvent* World::AddTimedEvent(Unit* unit, int16_t kind, int32_t parameter1, int32_t parameter2) {
    // The event is pushed at the head of the unit's singly linked list; its frame and callback
    // stay zero.
    auto* event = Allocate<TimedEvent>(kTimedEventSize);
    event->kind = kind;
    event->parameter1 = parameter1;
    event->parameter2 = parameter2;
    event->next = unit->timedEvents;
    unit->timedEvents = event;
    return event;
}

EventNode* World::AddUnitEvent(Unit* unit, uint16_t type, uint32_t key, int32_t value) {
    auto* node = Allocate<EventNode>(kEventNodeSize);
    node->type = type;
    node->key = key;
    node->value = value;
    node->next = unit->unitEvents;
    // The unit's event list is doubly linked, so the old head is pointed back at the new node.
    if (unit->unitEvents != nullptr) unit->unitEvents->previous = node;
    unit->unitEvents = node;
    return node;
}

int World::CountTimedEvents(Unit* unit, int16_t kind) const {
    int count = 0;
    for (TimedEvent* event = unit->timedEvents; event != nullptr; event = event->next) count += event->kind == kind;
    return count;
}

int World::RunDueCallbackEvents(Unit* unit, int32_t frame) {
    int ran = 0;
    // Runs and unlinks each callback event due by the given frame, in list order; other kinds,
    // later frames and events without a callback stay. With frame 10, events at 5 and 10 run and
    // one at 11 stays. link addresses the pointer that holds the current event, so after an unlink
    // it already holds the next one.
    for (TimedEvent** link = &unit->timedEvents; *link != nullptr;) {
        TimedEvent* event = *link;
        if (event->kind != kTimedEventCallback || event->frame > frame || event->callback == nullptr) {
            link = &event->next;
            continue;
        }
        *link = event->next;
        // The event is unlinked before its callback runs, so the callback never finds itself in
        // the list.
        event->next = nullptr;
        sim::OwnCodeScope own;
        // The third argument is always passed as 0.
        event->callback(game_, unit, 0, event->parameter1, event->parameter2);
        ++ran;
    }
    return ran;
}

// ---- data tables and records ---------------------------------------------------------

#define MRVN_WORLD_TABLE_MAKER(X, type, size, array, arrayAt, count, countAt)   \
    type* World::Make##type##s(int32_t n) {                                     \
        tables_->array = Allocate<type>(sizeof(type) * static_cast<size_t>(n)); \
        tables_->count = n;                                                     \
        return tables_->array;                                                  \
    }
// Expands to one Make<Type>s per counted table. Each allocates n zeroed records, stores the array
// and count in the data tables, and returns the array.
MRVN_COUNTED_DATA_TABLES(MRVN_WORLD_TABLE_MAKER, _)
#undef MRVN_WORLD_TABLE_MAKER

SkillDescRecord* World::MakeSkillDescRecords(int32_t n) {
    // These two tables have no count field to set here; only the array pointer is stored.
    tables_->skillDescs = Allocate<SkillDescRecord>(sizeof(SkillDescRecord) * static_cast<size_t>(n));
    return tables_->skillDescs;
}

CharClassRecord* World::MakeCharClassRecords(int32_t n) {
    tables_->charClasses = Allocate<CharClassRecord>(sizeof(CharClassRecord) * static_cast<size_t>(n));
    return tables_->charClasses;
}

int32_t World::AddItemRecord(const char* code, int16_t itemType) {
    auto* record = Allocate<ItemRecord>(kItemRecordSize);
    // Codes are four bytes padded with spaces: "ab" becomes "ab" followed by two spaces, and a
    // longer code keeps only its first four characters.
    std::memset(record->code, ' ', 4);
    std::memcpy(record->code, code, std::min<size_t>(4, std::strlen(code)));
    record->itemType = itemType;
    itemRecords_.push_back(record);
    // The returned index is the record's position, which item units use as their classId.
    return static_cast<int32_t>(itemRecords_.size() - 1);
}

ItemRecord* World::ItemRecordAt(int32_t index) {
    // Any index outside the list, negative included, answers null.
    return index >= 0 && index < static_cast<int32_t>(itemRecords_.size()) ? itemRecords_[index] : nullptr;
}

LevelRecord* World::AddLevelRecord(int32_t levelId) {
    auto* record = Allocate<LevelRecord>();
    // A second record for the same level replaces the first in the map.
    levelRecords_[levelId] = record;
    return record;
}

ObjectClassRecord* World::AddObjectRecord(int32_t classId, const std::u16string& name) {
    auto* record = Allocate<ObjectClassRecord>(kObjectRecordSize);
    auto* wide = reinterpret_cast<char16_t*>(reinterpret_cast<uint8_t*>(record) + 0x40);
    // At most 63 characters are copied; the zeroed record supplies the terminator.
    std::copy_n(name.data(), std::min<size_t>(name.size(), 63), wide);
    // The record starts with the same name in single bytes (ASCII names only).
    char* narrow = &record->nameStart;
    // Each char16_t is cut to its low byte.
    for (size_t i = 0; i < std::min<size_t>(name.size(), 63); ++i) narrow[i] = static_cast<char>(name[i]);
    objectRecords_[classId] = record;
    return record;
}

// A later call with the same id or key replaces the earlier text.
void World::SetString(int32_t id, const std::u16string& text) { strings_[id] = text; }
void World::SetKeyString(const std::string& key, const std::u16string& text) { keyStrings_[key] = text; }

std::vector<SentPacket> World::SentTo(ClientRecord* client) const {
    // Returns copies of the packets sent to one client, in send order.
    std::vector<SentPacket> out;
    for (const SentPacket& packet : sent_)
        if (packet.client == client) out.push_back(packet);
    return out;
}

// ---- the default stand-ins ---------------------------------------------------------------

void World::InstallDefaults() {
    // D2Common: stat lists and states.
    MRVN_STAND_IN(*this, D2COMMON_GetUnitStat,
                  [this](Unit* u, int32_t stat, int32_t layer) { return StatOf(u, stat, layer); });
    // Sets the main-list value and logs the stat and value, but not the layer.
    MRVN_STAND_IN(*this, D2COMMON_SetUnitStat, [this](Unit* u, int32_t stat, int32_t value, int32_t layer) {
        SetBaseStat(u, stat, value, layer);
        Log(u, "SetUnitStat " + std::to_string(stat) + " " + std::to_string(value));
    });
    MRVN_STAND_IN(*this, D2COMMON_AddUnitStat, [this](Unit* u, int32_t stat, int32_t value, int32_t layer) {
        // Added to the base value; the sum wraps as a 32-bit add.
        const uint32_t base = static_cast<uint32_t>(ListStat(u->statList, stat, layer));
        SetBaseStat(u, stat, static_cast<int32_t>(base + static_cast<uint32_t>(value)), layer);
        Log(u, "AddUnitStat " + std::to_string(stat) + " " + std::to_string(value));
    });
    // Life (stat 6) as a percent of the maximum (stat 7), rounded down; 0 without a maximum.
    MRVN_STAND_IN(*this, D2COMMON_GetUnitLifePercent, [this](Unit* u) -> int32_t {
        const int64_t maximum = StatOf(u, 7);
        // The math is done in 64 bits so life times 100 cannot overflow. Life 150 against a
        // maximum of 200 gives 75.
        return maximum > 0 ? static_cast<int32_t>(int64_t{StatOf(u, 6)} * 100 / maximum) : 0;
    });
    // Reads the unit's total, just as GetUnitStat does.
    MRVN_STAND_IN(*this, D2COMMON_Ord10910,
                  [this](Unit* u, int32_t stat, int32_t layer) { return StatOf(u, stat, layer); });
    // Ordinal 10587 reads a unit's current value of a stat the same way.
    MRVN_STAND_IN(*this, D2COMMON_Ord10587,
                  [this](Unit* u, int32_t stat, int32_t layer) { return StatOf(u, stat, layer); });
    // A stat's entries, one per parameter (main list first, then attached
    // lists), each with the unit's total for that parameter.
    MRVN_STAND_IN(*this, D2COMMON_Ord10702, [this](Unit* u, int32_t stat, StatEntry* out, int32_t capacity) {
        // A null unit, main list or output buffer yields 0 entries.
        if (u == nullptr || u->statList == nullptr || out == nullptr) return 0;
        // Parameters are kept in first-seen order without duplicates, so each is written once.
        std::vector<uint16_t> parameters;
        auto collect = [&](const StatEntry* entries, uint16_t count) {
            for (uint16_t i = 0; i < count; ++i)
                if (entries[i].statId == stat &&
                    std::find(parameters.begin(), parameters.end(), entries[i].parameter) == parameters.end())
                    parameters.push_back(entries[i].parameter);
        };
        collect(u->statList->mainEntries, u->statList->mainEntryCount);
        for (StatList* list = u->statList->attachedChainA; list != nullptr; list = list->next)
            collect(list->entries, list->entryCount);
        int32_t written = 0;
        for (uint16_t parameter : parameters) {
            // Writing stops at capacity, and a capacity of 0 or less writes nothing. Parameters
            // past capacity are dropped, not counted.
            if (written >= capacity) break;
            out[written].statId = static_cast<uint16_t>(stat);
            out[written].parameter = parameter;
            // Each value is the unit's total for that parameter, so a stat found in both the main
            // and attached lists is summed.
            out[written].value = StatOf(u, stat, parameter);
            ++written;
        }
        return written;
    });
    MRVN_STAND_IN(*this, D2COMMON_GetUnitState, [this](Unit* u, int32_t state) { return HasState(u, state) ? 1 : 0; });
    // Answers the unit's entry in goldLimits_, or 0 when none was set.
    MRVN_STAND_IN(*this, D2COMMON_Ord10049, [this](Unit* u) -> uint32_t {
        auto found = goldLimits_.find(u);
        return found == goldLimits_.end() ? 0 : found->second;
    });
    MRVN_STAND_IN(*this, D2COMMON_SetUnitState, [this](Unit* u, int32_t state, int32_t on) {
        // Any nonzero value of on sets the state.
        SetState(u, state, on != 0);
        Log(u, "SetUnitState " + std::to_string(state) + " " + std::to_string(on));
    });
    MRVN_STAND_IN(*this, D2COMMON_GetStatListByState, [this](Unit* u, int32_t state) { return ListByState(u, state); });
    // Returns the first attached list whose flags include every requested bit, so flags 0 match
    // the first list. The main list is not considered.
    auto listByFlags = [](Unit* u, uint32_t flags) -> StatList* {
        if (u == nullptr || u->statList == nullptr) return nullptr;
        for (StatList* list = u->statList->attachedChainA; list != nullptr; list = list->next)
            if ((list->flags & flags) == flags) return list;
        return nullptr;
    };
    MRVN_STAND_IN(*this, D2COMMON_GetStatListByFlags, listByFlags);
    MRVN_STAND_IN(*this, D2COMMON_Ord10930, listByFlags);   // the same look-up, as the item rules ask it
    // Whether the unit carries a list of the flags, by the same look-up.
    MRVN_STAND_IN(*this, D2COMMON_Ord10927,
                  [listByFlags](Unit* u, uint32_t flags) { return listByFlags(u, flags) != nullptr ? 1 : 0; });
    MRVN_STAND_IN(*this, D2COMMON_Ord11131, [](StatList* l) { return l->ownerId; });     // the list's owner id
    MRVN_STAND_IN(*this, D2COMMON_Ord10473, [](StatList* l) { return l->ownerType; });   // and its unit type
    // A null list reads 0.
    MRVN_STAND_IN(*this, D2COMMON_GetStatListStat,
                  [this](StatList* l, int32_t stat, int32_t layer) { return l ? ListStat(l, stat, layer) : 0; });
    // Both the set and the add answer 1. The add reads the list's own value, then writes the sum
    // back.
    MRVN_STAND_IN(*this, D2COMMON_SetStatListStat, [this](StatList* l, int32_t stat, int32_t value, int32_t layer) {
        SetListStat(l, stat, value, layer);
        return 1;
    });
    MRVN_STAND_IN(*this, D2COMMON_AddStatListStat, [this](StatList* l, int32_t stat, int32_t value, int32_t layer) {
        SetListStat(l, stat, ListStat(l, stat, layer) + value, layer);
        return 1;
    });
    MRVN_STAND_IN(*this, D2COMMON_FreeStatList, [this](StatList* l) {
        // The state id is logged before Free, which unlinks the list and clears its state on the
        // unit.
        if (l->ownerUnit) Log(l->ownerUnit, "FreeStatList " + std::to_string(l->stateId));
        Free(l);
    });
    MRVN_STAND_IN(*this, D2COMMON_AllocStatList,
                  [this](void*, uint32_t flags, uint32_t expiry, int32_t type, int32_t id) {
                      // The first argument is ignored, and the new list's state starts at 0.
                      return NewStatList(flags, 0, expiry, type, id);
                  });
    // The third argument is ignored.
    MRVN_STAND_IN(*this, D2COMMON_AttachStatList, [this](Unit* u, StatList* l, int32_t) { Attach(u, l); });
    MRVN_STAND_IN(*this, D2COMMON_SetStatListState, [](StatList* l, int32_t state) { l->stateId = state; });
    MRVN_STAND_IN(*this, D2COMMON_Ord10725, [](StatList* l, int32_t skill) { l->skillId = skill; });
    MRVN_STAND_IN(*this, D2COMMON_Ord11081, [](StatList* l, int32_t level) { l->skillLevel = level; });
    MRVN_STAND_IN(*this, D2COMMON_Ord10161,
                  [](StatList* l, uint32_t frame) { l->expiryFrame = static_cast<int32_t>(frame); });
    // Stores the callback that EndStatList runs; a second call replaces it.
    MRVN_STAND_IN(*this, D2COMMON_SetStatListCallback,
                  [this](StatList* l, void* callback) { endCallbacks_[l] = callback; });
    MRVN_STAND_IN(*this, D2COMMON_SetStatListExpireFrame,
                  [](StatList* l, uint32_t frame) { l->expiryFrame = static_cast<int32_t>(frame); });
    // Ordinal 10245 adds to a list's stat as AddStatListStat does and answers 1 (done).
    MRVN_STAND_IN(*this, D2COMMON_Ord10245, [this](StatList* l, int32_t stat, int32_t value, int32_t layer) {
        SetListStat(l, stat, ListStat(l, stat, layer) + value, layer);
        return 1;
    });
    // A detached list leaves its unit's chain and stays allocated (the unit keeps the state bit).
    MRVN_STAND_IN(*this, D2COMMON_DetachStatList, [this](StatList* l) {
        Unit* unit = l->ownerUnit;
        if (unit == nullptr || unit->statList == nullptr) return;
        for (StatList** link = &unit->statList->attachedChainA; *link != nullptr; link = &(*link)->next)
            if (*link == l) {
                *link = l->next;
                break;
            }
        // Unlike Free, this leaves the list out of freedLists_ and leaves the unit's state set.
        l->next = nullptr;
        Log(unit, "DetachStatList " + std::to_string(l->stateId));
    });
    // Only logs; no state changes.
    MRVN_STAND_IN(*this, D2COMMON_Ord11039, [this](Unit* u, int32_t state, int32_t on) {
        Log(u, "Ord11039 " + std::to_string(state) + " " + std::to_string(on));
    });
    // The host's stat reads: a list's value of a key (a unit's main list with
    // its attached lists), its base value, the entry of a stat array ({entries,
    // 16-bit count}) under a key, and a list's expiry frame.
    MRVN_STAND_IN_BRIDGED(*this, D2COMMON_GetStatValueWithCostRecord,
                          [this](StatList* l, uint32_t key, ItemStatCostRecord*) -> int32_t {
                              if (l == nullptr) return 0;
                              // For a unit's main list, the answer includes its attached lists
                              // through StatOf; any other list gives only its own value.
                              if ((l->flags & kStatListMain) != 0 && l->mainOwner != nullptr)
                                  return StatOf(l->mainOwner, StatIdOfKey(key), ParameterOfKey(key));
                              return ListStat(l, StatIdOfKey(key), ParameterOfKey(key));
                          });
    MRVN_STAND_IN_BRIDGED(*this, D2COMMON_GetStatBaseValue, [this](uint32_t key, StatList* l, ItemStatCostRecord*) {
        // The base value is the list's own entry; attached lists are ignored, and a null list
        // reads 0.
        return l != nullptr ? ListStat(l, StatIdOfKey(key), ParameterOfKey(key)) : 0;
    });
    MRVN_STAND_IN_BRIDGED(*this, D2COMMON_FindStatListEntry, [this](uint8_t* array, uint32_t key) -> StatEntry* {
        if (array == nullptr) return nullptr;
        StatEntry* entries = nullptr;
        uint16_t count = 0;
        // Reads a 4-byte entries pointer at offset 0 and a 16-bit count at offset 4.
        std::memcpy(&entries, array, 4);
        std::memcpy(&count, array + 4, 2);
        return entries != nullptr ? FindEntry(entries, count, key) : nullptr;
    });
    MRVN_STAND_IN(*this, D2COMMON_GetStatListExpireFrame,
                  [](StatList* l) { return l != nullptr ? static_cast<uint32_t>(l->expiryFrame) : 0u; });
    // Only logs.
    MRVN_STAND_IN(*this, D2COMMON_RefreshUnit, [this](Unit* u) { Log(u, "RefreshUnit"); });
    MRVN_STAND_IN(*this, D2COMMON_SetUnitMode, [this](Unit* u, int32_t mode) {
        u->mode = mode;
        Log(u, "SetUnitMode " + std::to_string(mode));
    });

    // D2Common: items, rooms, records.
    MRVN_STAND_IN(*this, D2COMMON_GetItemRecord, [this](int32_t index) { return ItemRecordAt(index); });
    MRVN_STAND_IN(*this, D2COMMON_GetItemType, [this](Unit* item) -> int32_t {
        // Only item units have a record; other units and unknown indices give type 0.
        ItemRecord* record = item && item->type == kUnitItem ? ItemRecordAt(item->classId) : nullptr;
        return record ? record->itemType : 0;
    });
    MRVN_STAND_IN(*this, D2COMMON_CheckItemType, [this](Unit* item, int32_t type) -> int32_t {
        ItemRecord* record = item && item->type == kUnitItem ? ItemRecordAt(item->classId) : nullptr;
        if (record == nullptr) return 0;
        // Matches the record's own type first, then the types FileItemTypeUnder filed it under for
        // this world. Type 10 filed under {4, 5} answers 1 for 4, 5 and 10, and 0 for 6. Filing is
        // not followed transitively.
        if (record->itemType == type) return 1;
        const auto filed = gFiledItemTypes.find(this);
        if (filed == gFiledItemTypes.end()) return 0;
        const auto under = filed->second.find(record->itemType);
        if (under == filed->second.end()) return 0;
        return std::find(under->second.begin(), under->second.end(), type) != under->second.end() ? 1 : 0;
    });
    MRVN_STAND_IN(*this, D2COMMON_GetUnitRoom, [](Unit* u) -> Room* { return u && u->path ? u->path->room : nullptr; });
    MRVN_STAND_IN(*this, D2COMMON_GetPlayerData, [](Unit* u) { return PlayerDataOf(u); });
    // A null room answers level 0.
    MRVN_STAND_IN(*this, D2COMMON_GetLevelIdFromRoom, [](Room* room) { return room ? LevelIdOfRoom(room) : 0; });
    MRVN_STAND_IN(*this, D2COMMON_GetLevelRecordById, [this](int32_t id) -> LevelRecord* {
        auto found = levelRecords_.find(id);
        return found == levelRecords_.end() ? nullptr : found->second;
    });
    // Ordinal 10014 looks a level's record up by id as well: the same records.
    MRVN_STAND_IN(*this, D2COMMON_Ord10014, [this](int32_t id) -> LevelRecord* {
        auto found = levelRecords_.find(id);
        return found == levelRecords_.end() ? nullptr : found->second;
    });
    // Returns the object class record by class id, or null when AddObjectRecord was never called
    // for it.
    MRVN_STAND_IN(*this, D2COMMON_Off3E980, [this](int32_t classId) -> ObjectClassRecord* {
        auto found = objectRecords_.find(classId);
        return found == objectRecords_.end() ? nullptr : found->second;
    });

    // D2Common: rooms near a room (the room's own near list), the room at a
    // point, and the distance of two units (whole tiles, rounded down).
    MRVN_STAND_IN(*this, D2COMMON_GetAdjacentRooms, [](Room* room, Room*** rooms, int32_t* count) {
        *rooms = room ? room->nearRooms : nullptr;
        *count = room && room->nearRooms ? room->nearRoomCount : 0;
    });
    // The first argument is ignored.
    MRVN_STAND_IN(*this, D2COMMON_GetRoomAtPosition, [this](void*, int32_t x, int32_t y) { return RoomAt(x, y); });
    MRVN_STAND_IN(*this, D2COMMON_GetUnitDistance, [](Unit* a, Unit* b) -> int32_t {
        // Positions start at 0, so a unit without a path counts as standing at (0, 0).
        int32_t ax = 0, ay = 0, bx = 0, by = 0;
        GetPosition(a, &ax, &ay);
        GetPosition(b, &bx, &by);
        const double dx = ax - bx, dy = ay - by;
        // The Euclidean distance is truncated: offsets 3 and 5 give about 5.83, answered as 5.
        return static_cast<int32_t>(std::sqrt(dx * dx + dy * dy));
    });

    // D2Common: inventories and the cursor item.
    MRVN_STAND_IN(*this, D2COMMON_GetFirstInventoryItem, [this](Inventory* inventory) -> Unit* {
        // Returns the first item in put order; an unknown or empty inventory answers null.
        auto found = inventoryItems_.find(inventory);
        return found == inventoryItems_.end() || found->second.empty() ? nullptr : found->second.front();
    });
    MRVN_STAND_IN(*this, D2COMMON_GetNextInventoryItem, [this](Unit* item) -> Unit* {
        ItemData* data = ItemDataOf(item);
        // Answers null for a non-item or an item in no inventory; below, the last item or an
        // unlisted one also answers null.
        if (data == nullptr || data->holder == nullptr) return nullptr;
        const auto& items = inventoryItems_[data->holder];
        // A walk asks for the item after the one it was given last: found at once.
        auto at = walkHint_ < items.size() && items[walkHint_] == item ? items.begin() + walkHint_
                                                                       : std::find(items.begin(), items.end(), item);
        if (at == items.end() || at + 1 == items.end()) return nullptr;
        // walkHint_ is shared across inventories. It is only a guess, checked against the item, so
        // a stale hint falls back to a search.
        walkHint_ = static_cast<size_t>(at + 1 - items.begin());
        return *(at + 1);
    });
    // Ordinal 10010: the inventory's next item after `previous` (the first for
    // null) whose record's item type is the selector. Not confirmed against the
    // host: the selector read as an item type, parent types not followed.
    MRVN_STAND_IN(*this, D2COMMON_Ord10010, [this](Inventory* inventory, int32_t selector, Unit* previous) -> Unit* {
        // An inventory that was never used answers null.
        auto found = inventoryItems_.find(inventory);
        if (found == inventoryItems_.end()) return nullptr;
        const auto& items = found->second;
        auto at = previous == nullptr ? items.begin() : std::find(items.begin(), items.end(), previous);
        // An unlisted previous answers null instead of restarting from the first item.
        if (at == items.end()) return nullptr;
        if (previous != nullptr) ++at;
        for (; at != items.end(); ++at) {
            ItemRecord* record = ItemRecordAt((*at)->classId);
            if (record != nullptr && record->itemType == selector) return *at;
        }
        return nullptr;
    });
    // Returns the cursor item stored by SetCursorItem, keyed by inventory.
    MRVN_STAND_IN(*this, D2COMMON_Ord11017, [this](Inventory* inventory) -> Unit* {
        auto found = cursorItems_.find(inventory);
        return found == cursorItems_.end() ? nullptr : found->second;
    });
    MRVN_STAND_IN(*this, D2COMMON_Ord10466, [this](Inventory* inventory, int32_t) {
        // Drops the cursor item; the second argument is ignored.
        cursorItems_.erase(inventory);
        if (inventory && inventory->owner) Log(inventory->owner, "ClearCursorItem");
    });

    MRVN_STAND_IN(*this, D2COMMON_Ord10947, [this](Unit* u) -> UnitSkill* {
        // Returns the head of the unit's skill list built by AddUnitSkill, or null when there is
        // none.
        auto found = skills_.find(u);
        return found == skills_.end() ? nullptr : found->second;
    });

    // D2Lang: string tables; an unknown string is the host's empty text.
    MRVN_STAND_IN(*this, D2LANG_GetStringByIndex, [this](int32_t id) -> const char16_t* {
        // The empty text is static, so its pointer stays valid. Known strings point into strings_,
        // valid until that id's text is set again.
        static const char16_t kEmpty[] = u"";
        auto found = strings_.find(id);
        return found == strings_.end() ? kEmpty : found->second.c_str();
    });
    MRVN_STAND_IN(*this, D2LANG_GetStringByKey, [this](const char* key) -> const char16_t* {
        static const char16_t kEmpty[] = u"";
        // A null key reads as unknown.
        auto found = key ? keyStrings_.find(key) : keyStrings_.end();
        return found == keyStrings_.end() ? kEmpty : found->second.c_str();
    });

    // D2Game: units, messages, timed events.
    MRVN_STAND_IN_BRIDGED(*this, D2GAME_FindUnit, [this](GameInstance* g, int32_t id, int32_t type) -> Unit* {
        // Only the world's own game is searched; any other game answers null.
        return g == game_ ? Find(id, type) : nullptr;
    });
    MRVN_STAND_IN_BRIDGED(*this, D2GAME_SendPacketToClient,
                          [this](ClientRecord* client, const uint8_t* bytes, uint32_t size) {
                              // The bytes are copied at once, so the caller may reuse its buffer.
                              // Answers 1.
                              sent_.push_back({client, std::vector<uint8_t>(bytes, bytes + size)});
                              return 1;
                          });
    MRVN_STAND_IN_BRIDGED(*this, D2GAME_RemoveTimedEvent, [this](TimedEvent* event, GameInstance*) {
        // Searches every registered unit's list. An event not found there is left alone and
        // nothing is logged.
        for (auto& [key, unit] : units_)
            for (TimedEvent** link = &unit->timedEvents; *link != nullptr; link = &(*link)->next)
                if (*link == event) {
                    *link = event->next;
                    event->next = nullptr;   // the host frees the node: its link is not kept
                    Log(unit, "RemoveTimedEvent " + std::to_string(event->kind));
                    return;
                }
    });
    MRVN_STAND_IN_BRIDGED(
        *this, D2GAME_ApplyDamage, [this](Unit* defender, GameInstance* g, Unit* attacker, DamageRecord* r) {
            // The record is copied as kDamageRecordSize bytes, so later checks see it as it was at
            // the call. A null record is kept as empty bytes. Answers 0.
            const auto* bytes = reinterpret_cast<const uint8_t*>(r);
            damageCalls_.push_back(
                {defender, g, attacker, r,
                 r ? std::vector<uint8_t>(bytes, bytes + kDamageRecordSize) : std::vector<uint8_t>{}});
            Journal("ApplyDamage", {ToWord(defender), ToWord(g), ToWord(attacker), ToWord(r)}, r);
            return 0;
        });
    // The host's event allocator: a zeroed event of bucket kind 0 at the head of the unit's list.
    MRVN_STAND_IN_BRIDGED(*this, D2GAME_Off8E680, [this](GameInstance*, Unit* unit) -> TimedEvent* {
        auto* event = Allocate<TimedEvent>(kTimedEventSize);
        // Without a unit, the event is made but linked nowhere.
        if (unit != nullptr) {
            event->next = unit->timedEvents;
            unit->timedEvents = event;
        }
        return event;
    });
    MRVN_STAND_IN(*this, D2GAME_AddTimedEvent,
                  [this](GameInstance* g, Unit* u, int32_t kind, uint32_t frame, TimedEventCallback* callback,
                         int32_t p1, int32_t p2) {
                      // Every call is recorded, even one without a unit. The frame and callback go
                      // only into the record, not onto the node, so RunDueCallbackEvents skips
                      // events added this way.
                      timedEventCalls_.push_back({g, u, kind, frame, callback, p1, p2});
                      return u ? AddTimedEvent(u, static_cast<int16_t>(kind), p1, p2) : nullptr;
                  });

    // Fog: pool memory, recording each allocation's tag.
    MRVN_STAND_IN(*this, FOG_AllocPoolMemory,
                  [this](void* pool, uint32_t size, const char* file, int32_t line, int32_t) {
                      void* block = Allocate(size);
                      // Allocate's zeros are overwritten with poolFill_, so memory the caller has
                      // not written holds the fill byte, not zero.
                      std::memset(block, poolFill_, size);
                      // A null file name is recorded as empty.
                      allocations_.push_back({pool, size, file ? file : "", line, block});
                      return block;
                  });
    // Freeing does nothing; the block stays owned by the world until it ends.
    MRVN_STAND_IN(*this, FOG_FreePoolMemory, [](void*, void*, const char*, int32_t, int32_t) {});
}

void FileItemTypeUnder(World& world, int32_t type, std::vector<int32_t> also) {
    gFiledItemTypes[&world][type] = std::move(also);
}

}   // namespace mrvn::testing
