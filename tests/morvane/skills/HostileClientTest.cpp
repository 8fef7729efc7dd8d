// The server's handlers of client requests against a hostile client, in a
// game of two players: Alice sends, Bob stands next to her with his own
// stack, and a stack lies on the ground. Each handler gets a table of
// requests that name what is not Alice's (Bob's item, unit or NPC, a ground
// item), ids that do not exist, every short length and each index or value
// out of range, and senders that are not a player of the game; every one of
// them, sent once or a thousand times, must leave both players' units, data,
// stats and items as they were, reach no acting host routine, answer the
// handler's refusal and log one line per request naming the handler and the
// sender. Alice's own request, the control of each table, changes her state.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/shared/CustomMessages.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/skills/MessageHandlers.h"
#include "tests/morvane/binding/BindingTestSupport.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using Bytes = std::vector<uint8_t>;
using Handler = int32_t MRVN_FASTCALL (*)(GameInstance*, Unit*, const uint8_t*, uint32_t);

// The skill every skill-point request names; SetUp sets its record's required level to 1, so
// Alice's level of 40 meets it.
constexpr int32_t kSkill = 36;
// Class of both vendors and of the vendor in another act; the replacement FindNpcRecord returns
// npcRecord_ only for this class, so only these monsters have an NPC record.
constexpr int32_t kVendorClass = 154;
// Marks Request::size as "the message's own length"; ExpectRefused swaps it for message.size()
// before each call, so the short-message rows set a real length below the struct size instead.
constexpr uint32_t kOwnSize = 0xFFFFFFFF;

// What a player owns and is, as bytes: the unit record, the player data,
// every base stat, the inventory's items and each item's record and stats.
struct PlayerState {
    // Raw copies of the unit record, the player data and the main stat entries, compared byte for
    // byte.
    Bytes unit, data, stats;
    // The inventory's item pointers in the order InventoryItems gives them, so an added, removed
    // or swapped item makes two states unequal even when every record matches.
    std::vector<Unit*> items;
    // Parallel to items: entry i holds item i's record bytes and stat bytes.
    std::vector<Bytes> itemRecords, itemStats;
    // The defaulted == compares every member in turn, so a single differing byte anywhere makes
    // two states unequal.
    bool operator==(const PlayerState&) const = default;
};

// Copies size bytes starting at `at`; the caller passes a size that fits the record, such as
// kUnitSize or kPlayerDataSize.
Bytes RecordBytes(const void* at, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(at);
    return Bytes(bytes, bytes + size);
}

// Covers only the main entries: mainEntryCount entries of sizeof(StatEntry) each, so 3 entries
// give 3 * sizeof(StatEntry) bytes. A unit with no list or no entries gives an empty vector, and
// two such units compare equal.
Bytes StatBytes(const Unit* unit) {
    const StatList* main = unit->statList;
    if (main == nullptr || main->mainEntries == nullptr) return {};
    return RecordBytes(main->mainEntries, sizeof(StatEntry) * main->mainEntryCount);
}

// The next search starts at at + 1, so matches may overlap: "aaa" holds "aa" twice. The tests use
// it to count log lines and newlines.
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Builds one game with Alice, Bob, a ground stack, two vendors, a player of another game and a
// monster, and replaces the host routines the handlers reach.
class HostileClient : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // 100 records make skill indices 0 to 99 valid, which is why the table's skill 100 is
        // "just past the table".
        skills_ = world().MakeSkillRecords(100);
        skills_[kSkill].requiredLevel = 1;
        world().AddLevelRecord(1);
        room_ = world().AddRoom(1, 0, 0, 200, 200);
        // A second room at 1000,1000, far from the first, holds Bob's vendor so that it is out of
        // Alice's reach.
        farRoom_ = world().AddRoom(1, 1000, 1000, 200, 200);

        // Ids count per type: Bob's things come first, so that no id of
        // Alice's is also the id of something of his.
        bob_ = world().AddPlayer("Bob");
        alice_ = world().AddPlayer("Alice");
        // Made in this order, Bob's stack and the ground stack take lower item ids than Alice's.
        bobStack_ = Stack();
        groundStack_ = Stack();
        aliceStack_ = Stack();
        world().PutInInventory(bob_, bobStack_);
        world().PutInInventory(alice_, aliceStack_);
        // Alice, Bob (four units east) and the ground stack share one room, so distance alone
        // never explains a refusal of Bob's or the ground's stack.
        world().Place(alice_, room_, 50, 50);
        world().Place(bob_, room_, 54, 50);
        world().Place(groundStack_, room_, 52, 52);
        // Both players get the same stats, so a change to either shows in the snapshot; the 10
        // unspent points are the base for the later 7 and 9.
        for (Unit* player : {alice_, bob_}) {
            world().SetBaseStat(player, 12, 40);   // level
            world().SetBaseStat(player, 5, 10);    // unspent skill points
        }

        farVendor_ = world().AddMonster(kVendorClass);   // Bob's vendor, across the map
        // Alice's vendor stands at 56,56 in her own room, beside her.
        vendor_ = world().AddMonster(kVendorClass);
        world().Place(farVendor_, farRoom_, 1050, 1050);
        world().Place(vendor_, room_, 56, 56);
        farVendor_->mode = vendor_->mode = 1;   // standing
        // The NPC handler is checked against the sender's interaction: Alice talks to her own
        // vendor, Bob to the far one.
        Talk(alice_, vendor_);
        Talk(bob_, farVendor_);
        // The record FindNpcRecord hands back for the vendor class, with trade set.
        npcRecord_ = world().Allocate<NpcRecord>(0x20);
        npcRecord_->trade = 1;

        stranger_ = world().AddPlayer("Eve");   // a player unit of another game
        // Eve gets a game instance of her own, so her game pointer differs from world().game();
        // its pool is the world's so allocations still work.
        stranger_->game = world().Allocate<GameInstance>(kGameInstanceMinSize);
        stranger_->game->memoryPool = world().pool();
        // Eve's stack lets the split table name an item that sits in another game.
        world().PutInInventory(stranger_, Stack());
        // A monster, used as a sender that is not a player.
        wolf_ = world().AddMonster(7);

        // Runs last because the replacements read aliceStack_, occupant_ and npcRecord_, which
        // must exist by then.
        StandActingRoutines();
    }

    // Each stack is an "sgls" item with stat 70 set to 5; the split test expects Alice's to drop
    // to 4 while Bob's and the ground's stay at 5.
    Unit* Stack() {
        Unit* stack = world().AddItem("sgls", 127);
        world().SetBaseStat(stack, 70, 5);
        return stack;
    }
    // Sets the three interaction fields the NPC handler compares against the requested NPC id.
    static void Talk(Unit* player, Unit* npc) {
        player->interactFlag = 1;
        player->interactUnitType = kUnitMonster;
        player->interactUnitId = npc->unitId;
    }

    // Every host routine that acts is stood in here and counted by Snapshot;
    // the ones that only read are the world's.
    void StandActingRoutines() {
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffCCE20, [](GameInstance*, uint32_t, Unit*) { return 0; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10048, [](Unit*) { return 1; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10711, [](Unit*) { return 0; });
        // Maps the code "sgls" to the class id of Alice's stack and any other code to -1.
        MRVN_STAND_IN(world(), D2COMMON_Ord10814, [this](uint32_t code) -> int32_t {
            return code == ItemCode("sgls") ? aliceStack_->classId : -1;
        });
        // The cell test reports occupant_ as the unit already in the cell and answers 1 only when
        // it is empty; a test sets occupant_ to Bob's stack to aim a split at it.
        MRVN_STAND_IN(world(), D2COMMON_Ord11148,
                      [this](Inventory*, Unit*, int32_t, int32_t, int32_t, Unit** occupant, int32_t*, int32_t) {
                          *occupant = occupant_;
                          return occupant_ == nullptr ? 1 : 0;
                      });
        // A created item is a new world unit, so a split that gets this far adds an item the
        // snapshot can see.
        MRVN_STAND_IN(world(), D2GAME_CreateItem,
                      [this](GameInstance*, ItemCreateRecord*, int32_t) -> Unit* { return world().AddItem("new "); });
        MRVN_STAND_IN(world(), D2COMMON_SetItemInvPage, [](Unit*, int32_t) {});
        MRVN_STAND_IN(world(), D2COMMON_CanPlaceItemAt,
                      [](Inventory*, Unit*, int32_t, int32_t, int32_t, int32_t, int32_t) { return 1; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffE0310, [](GameInstance*, Unit*) { return 0; });
        MRVN_STAND_IN(world(), D2COMMON_SetItemFlag, [](Unit*, uint32_t, int32_t) {});
        MRVN_STAND_IN(world(), D2COMMON_Ord10892, [](Unit*, uint32_t, int32_t) {});
        // Writes through to the world's stats, so a stat set by a handler changes the bytes
        // StateOf copies.
        MRVN_STAND_IN(world(), D2COMMON_SetUnitStat, [this](Unit* unit, int32_t stat, int32_t value, int32_t layer) {
            world().SetBaseStat(unit, stat, value, layer);
        });
        MRVN_STAND_IN(world(), D2COMMON_Ord10405, [](Inventory*, Unit*, int32_t) { return 1; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10201, [](Unit*, int32_t) {});
        MRVN_STAND_IN(world(), D2COMMON_Ord10050, [](Inventory*, Unit*) { return 1; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_SendUnitStatUpdate,
                              [](Unit*, int32_t, ClientRecord*, int32_t, int32_t, int32_t) { return 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffD39B0, [](Unit*, Unit*, GameInstance*) { return 1; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10463, [](Unit*) { return 100; });

        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffCB610, [](Unit*, int32_t) { return 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off8D5F0,
                              [](ClientRecord*, int32_t, Unit*, int32_t, int32_t) { return 0; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10708, [](Unit*, int32_t, int32_t) -> UnitSkill* { return nullptr; });
        // Each call takes one unspent point and answers 1, so a request for 3 points leaves 10 - 3
        // = 7.
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off9FAE0, [this](int32_t, Unit* player) {
            world().SetBaseStat(player, 5, world().StatOf(player, 5) - 1);
            return 1;
        });
        MRVN_STAND_IN(world(), D2COMMON_Ord10418, [](Unit*) { return 0; });
        MRVN_STAND_IN(world(), D2GAME_Off96FA0, [](GameInstance*, Unit*) {});

        // Only the vendor class finds a record; any other class gets null.
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_FindNpcRecord, [this](int32_t*, GameInstance*, int32_t classId) {
            return classId == kVendorClass ? npcRecord_ : nullptr;
        });
        // Set through StandBridged directly, and still named in the acting set, so a call to it
        // changes the snapshot.
        world().StandBridged(acc::D2GAME_Off8F620, [](Unit*, GameInstance*, Unit*) { return 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffBE2A0, [](NpcRecord*, Unit*, GameInstance*, Unit*) { return 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffBF810,
                              [](Unit*, GameInstance*, Unit*, int32_t, int32_t) { return 0; });

        // Both host handlers answer 1 and change nothing; the 2E test expects that 1 to come back
        // through the edge.
        MRVN_STAND_IN(world(), D2GAME_HandleClientPacket2E,
                      [](GameInstance*, Unit*, const uint8_t*, uint32_t) { return 1; });
        MRVN_STAND_IN(world(), D2GAME_HandleChatPacket,
                      [](GameInstance*, Unit*, const uint8_t*, uint32_t) { return 1; });
    }

    PlayerState StateOf(Unit* player) {
        PlayerState state;
        // The whole unit record, including mode, game pointer and interaction fields, so any write
        // to them counts as a change.
        state.unit = RecordBytes(player, kUnitSize);
        state.data = RecordBytes(player->typeData, kPlayerDataSize);
        state.stats = StatBytes(player);
        state.items = world().InventoryItems(player);
        for (Unit* item : state.items) {
            state.itemRecords.push_back(RecordBytes(item, kUnitSize));
            state.itemStats.push_back(StatBytes(item));
        }
        return state;
    }
    // The whole game as the tests judge it: both players, the ground stack, the units in Alice's
    // room, the counts of removals and sends, and which acting routines ran.
    struct GameState {
        PlayerState alice, bob;
        Bytes ground, groundStats;
        std::vector<Unit*> onGround;
        // Only the sizes, so one new removal or send is enough to make snapshots differ.
        size_t removed, sent;
        // The acting routines called since the last ClearCalls, in call order.
        std::vector<std::string> acted;
        bool operator==(const GameState&) const = default;
    };
    GameState Snapshot() {
        // The host's own split check (D2Game+0xCCE20) and cell test only
        // answer: a request onto another's stack reaches them before its
        // occupant is known.
        static const std::set<std::string> kActing = {
            "D2GAME_CreateItem",         "D2GAME_OffD39B0",       "D2COMMON_SetUnitStat",
            "D2GAME_SendUnitStatUpdate", "D2COMMON_Ord10050",     "D2COMMON_Ord10201",
            "D2COMMON_Ord10405",         "D2GAME_OffE0310",       "D2GAME_OffCB610",
            "D2GAME_Off9FAE0",           "D2GAME_Off8D5F0",       "D2GAME_Off8F620",
            "D2GAME_OffBE2A0",           "D2GAME_OffBF810",       "D2GAME_HandleClientPacket2E",
            "D2GAME_HandleChatPacket",   "D2COMMON_SetUnitState", "D2GAME_OffE20A0",
        };
        // onGround lists every unit in Alice's room (players, vendor and ground stack), so a unit
        // added to or taken from the room shows.
        return {StateOf(alice_),
                StateOf(bob_),
                RecordBytes(groundStack_, kUnitSize),
                StatBytes(groundStack_),
                world().UnitsIn(room_),
                world().removed().size(),
                world().sent().size(),
                world().callOrder(kActing)};
    }

    // One row of a refusal table: a label for the trace, the sender, the message bytes and the
    // length handed to the handler.
    struct Request {
        const char* what;
        Unit* sender;
        Bytes message;
        uint32_t size;   // the size handed over; kOwnSize: the message's
    };
    // Each request changes nothing, answers `refusal` and logs one line per
    // request naming the handler and the sender; a thousand of the first
    // one too.
    void ExpectRefused(Handler handler, const char* name, int32_t refusal, const std::vector<Request>& requests) {
        // Pass i == size() reads front(), which would be out of range on an empty table.
        ASSERT_FALSE(requests.empty());
        // Runs one pass past the end: with 3 rows, passes 0 to 2 send each row once, and pass 3
        // sends row 0 a thousand times.
        for (size_t i = 0; i <= requests.size(); ++i) {
            const bool thousand = i == requests.size();
            const Request& r = thousand ? requests.front() : requests[i];
            const int repeats = thousand ? 1000 : 1;
            SCOPED_TRACE(std::string(r.what) + (thousand ? ", a thousand times" : ""));
            // Clearing first makes the before and after call lists cover this pass only, so any
            // acting call in the pass shows up as a difference.
            world().ClearCalls();
            const GameState before = Snapshot();
            // A capture per pass, so the counts below see only this pass's lines.
            test::LogCapture log;
            for (int n = 0; n < repeats; ++n) {
                // Rows carrying a size below the struct size send a truncated length over a
                // full-size buffer.
                const uint32_t size = r.size != kOwnSize ? r.size : static_cast<uint32_t>(r.message.size());
                EXPECT_EQ(handler(world().game(), r.sender, r.message.data(), size), refusal);
            }
            EXPECT_TRUE(Snapshot() == before) << "something changed";
            // A null sender would be written as -1.
            const std::string line = std::string(name) + " refused the request of player unit " +
                                     std::to_string(r.sender != nullptr ? r.sender->unitId : -1);
            // Exactly one matching line per request; on a mismatch, the first 400 characters of
            // the log are shown.
            EXPECT_EQ(Count(log.Text(), line), static_cast<size_t>(repeats)) << log.Text().substr(0, 400);
            // Counting newlines makes any extra line, of any kind, fail the check.
            EXPECT_EQ(Count(log.Text(), "\n"), static_cast<size_t>(repeats)) << "one line per request";
        }
    }
    // Alice's own request: the control that the snapshot sees a change.
    void ExpectActs(Handler handler, const Bytes& message, int32_t answer) {
        const GameState before = Snapshot();
        EXPECT_EQ(handler(world().game(), alice_, message.data(), static_cast<uint32_t>(message.size())), answer);
        EXPECT_FALSE(Snapshot() == before) << "Alice's own request changed nothing";
    }

    // Aims at cell 3,2; page 0 is the only page the split table does not refuse.
    static Bytes Split(const Unit* item, uint8_t page = 0) {
        SplitStackRequest msg{};
        msg.id = kSplitStackRequestId;
        msg.itemId = static_cast<uint32_t>(item->unitId);
        msg.x = 3;
        msg.y = 2;
        msg.page = page;
        return Bytes(msg.bytes, msg.bytes + sizeof msg);
    }
    // Every other field stays zero; only the id varies.
    static Bytes SplitId(uint32_t id) {
        SplitStackRequest msg{};
        msg.id = kSplitStackRequestId;
        msg.itemId = id;
        return Bytes(msg.bytes, msg.bytes + sizeof msg);
    }
    static Bytes Npc(uint32_t id) {
        NpcInteractRequest msg{};
        msg.id = kNpcInteractRequestId;
        msg.npcId = id;
        return Bytes(msg.bytes, msg.bytes + sizeof msg);
    }
    static Bytes Option(uint32_t kind, uint32_t value) {
        PlayerOptionRequest msg{};
        msg.id = kPlayerOptionRequestId;
        msg.kind = kind;
        msg.value = value;
        return Bytes(msg.bytes, msg.bytes + sizeof msg);
    }
    static Bytes SkillPoints(uint16_t skill, uint8_t count) {
        SkillPointRequest msg{};
        msg.id = kSkillPointRequestId;
        msg.skillId = skill;
        msg.count = count;
        return Bytes(msg.bytes, msg.bytes + sizeof msg);
    }
    // A three-byte prefix, then the text, then three zero bytes.
    static Bytes Chat(const std::string& text) {
        Bytes bytes = {0x15, 1, 0};
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.insert(bytes.end(), {0, 0, 0});
        return bytes;
    }
    static uint32_t Id(const Unit* unit) { return static_cast<uint32_t>(unit->unitId); }

    SkillRecord* skills_ = nullptr;
    Room* room_ = nullptr;
    Room* farRoom_ = nullptr;
    Unit* alice_ = nullptr;
    Unit* bob_ = nullptr;
    Unit* stranger_ = nullptr;
    Unit* wolf_ = nullptr;
    Unit* aliceStack_ = nullptr;
    Unit* bobStack_ = nullptr;
    Unit* groundStack_ = nullptr;
    Unit* vendor_ = nullptr;
    Unit* farVendor_ = nullptr;
    // The unit the cell test reports in the target cell; null means the cell is empty.
    Unit* occupant_ = nullptr;
    NpcRecord* npcRecord_ = nullptr;
};

TEST_F(HostileClient, SplitStackTakesOnlyFromTheSendersOwnInventory) {
    std::vector<Request> requests = {
        {"Bob's stack", alice_, Split(bobStack_), kOwnSize},
        {"a stack on the ground", alice_, Split(groundStack_), kOwnSize},
        {"the stack of a player of another game", alice_, Split(world().InventoryItems(stranger_).front()), kOwnSize},
        {"Bob's unit id", alice_, SplitId(Id(bob_)), kOwnSize},
        {"the NPC's id", alice_, SplitId(Id(vendor_)), kOwnSize},
        {"an id that does not exist", alice_, SplitId(0xDEADBEEF), kOwnSize},
        {"page 1", alice_, Split(aliceStack_, 1), kOwnSize},
        {"page 2", alice_, Split(aliceStack_, 2), kOwnSize},
        {"page 5", alice_, Split(aliceStack_, 5), kOwnSize},
        {"page 255", alice_, Split(aliceStack_, 255), kOwnSize},
        {"Alice's stack sent by a player of another game", stranger_, Split(aliceStack_), kOwnSize},
        {"sent by a monster", wolf_, Split(aliceStack_), kOwnSize},
    };
    // Every length from 0 up to one byte short of the struct.
    for (uint32_t size = 0; size < sizeof(SplitStackRequest); ++size)
        requests.push_back({"a short message", alice_, Split(aliceStack_), size});
    ExpectRefused(&MrvnEdge_HandleSplitStackRequest, "HandleSplitStackRequest", 0, requests);

    // Alice's stack onto Bob's: the occupant must be hers too.
    occupant_ = bobStack_;
    ExpectRefused(&MrvnEdge_HandleSplitStackRequest, "HandleSplitStackRequest", 0,
                  {{"onto Bob's stack", alice_, Split(aliceStack_), kOwnSize}});
    // Bob's stack keeps its 5 after the refused split onto it.
    EXPECT_EQ(world().StatOf(bobStack_, 70), 5);

    // With the cell empty again, the same split should succeed.
    occupant_ = nullptr;
    ExpectActs(&MrvnEdge_HandleSplitStackRequest, Split(aliceStack_), 1);
    // The split takes one from Alice's stack, 5 to 4; the other two stacks stay at 5.
    EXPECT_EQ(world().StatOf(aliceStack_, 70), 4);
    EXPECT_EQ(world().StatOf(bobStack_, 70), 5);
    EXPECT_EQ(world().StatOf(groundStack_, 70), 5);
}

TEST_F(HostileClient, SkillPointsGoOnlyToASenderOfTheGame) {
    std::vector<Request> requests = {
        {"sent by a player of another game", stranger_, SkillPoints(kSkill, 3), kOwnSize},
        {"sent by a monster", wolf_, SkillPoints(kSkill, 3), kOwnSize},
        {"a skill beyond the table", alice_, SkillPoints(0xFFFF, 3), kOwnSize},
        {"a skill just past the table", alice_, SkillPoints(100, 3), kOwnSize},
    };
    // Lengths 0, 1 and 2 are each too short for the request.
    for (uint32_t size = 0; size < 3; ++size)
        requests.push_back({"a short message", alice_, SkillPoints(kSkill, 3), size});
    // This handler's refusal is 2, not the 0 that the split and NPC handlers answer.
    ExpectRefused(&MrvnEdge_HandleSkillPointRequest, "HandleSkillPointRequest", 2, requests);

    ExpectActs(&MrvnEdge_HandleSkillPointRequest, SkillPoints(kSkill, 3), 1);
    // The replaced add routine ran three times: 10 - 3 = 7; Bob keeps 10.
    EXPECT_EQ(world().StatOf(alice_, 5), 7);
    EXPECT_EQ(world().StatOf(bob_, 5), 10);
}

TEST_F(HostileClient, TheStoreRefreshIsOnlyForALivingNpcTheSenderTalksToNearby) {
    // Eve's game, later pinned on Alice's vendor.
    GameInstance* other = stranger_->game;
    std::vector<Request> requests = {
        {"Bob's vendor", alice_, Npc(Id(farVendor_)), kOwnSize},
        {"Bob's unit id", alice_, Npc(Id(bob_)), kOwnSize},
        {"an id that does not exist", alice_, Npc(0xDEADBEEF), kOwnSize},
        {"sent by a player of another game", stranger_, Npc(Id(vendor_)), kOwnSize},
        {"sent by a monster", wolf_, Npc(Id(vendor_)), kOwnSize},
    };
    for (uint32_t size = 0; size < sizeof(NpcInteractRequest); ++size)
        requests.push_back({"a short message", alice_, Npc(Id(vendor_)), size});
    ExpectRefused(&MrvnEdge_HandleNpcInteractRequest, "HandleNpcInteractRequest", 0, requests);

    // Alice's interaction names the far vendor (she walked away): out of reach.
    Talk(alice_, farVendor_);
    ExpectRefused(&MrvnEdge_HandleNpcInteractRequest, "HandleNpcInteractRequest", 0,
                  {{"a vendor out of reach", alice_, Npc(Id(farVendor_)), kOwnSize}});
    // A vendor of another act three units away: the same coordinates in
    // another act's level are not beside her.
    world().AddLevel(2, 1);
    Room* otherAct = world().AddRoom(2, 0, 0, 200, 200);
    Unit* otherActVendor = world().AddMonster(kVendorClass);
    // At 53,50 in the other act's room, three units from Alice's 50,50.
    world().Place(otherActVendor, otherAct, 53, 50);
    otherActVendor->mode = 1;
    Talk(alice_, otherActVendor);
    ExpectRefused(&HandleNpcInteractRequest, "HandleNpcInteractRequest", 0,
                  {{"a vendor of another act three units away", alice_, Npc(Id(otherActVendor)), kOwnSize}});
    // Her own vendor beside her, dying or dead.
    Talk(alice_, vendor_);
    // Modes 0 and 12, where 1 is the standing mode set in SetUp.
    for (int32_t mode : {0, 12}) {
        vendor_->mode = mode;
        ExpectRefused(&HandleNpcInteractRequest, "HandleNpcInteractRequest", 0,
                      {{"a vendor not alive", alice_, Npc(Id(vendor_)), kOwnSize}});
    }
    // Restores the standing mode for the checks that follow.
    vendor_->mode = 1;
    // Her vendor's id, but the unit found is of another game.
    Talk(alice_, vendor_);
    // The id still matches Alice's interaction, but the unit's game is Eve's.
    vendor_->game = other;
    ExpectRefused(&MrvnEdge_HandleNpcInteractRequest, "HandleNpcInteractRequest", 0,
                  {{"an NPC of another game", alice_, Npc(Id(vendor_)), kOwnSize}});
    // Puts the vendor back in this game for the accepted request below.
    vendor_->game = world().game();

    world().ClearCalls();
    // The accepted request also answers 0; the only proof that it acted is the routine calls
    // checked next.
    EXPECT_EQ(MrvnEdge_HandleNpcInteractRequest(world().game(), alice_, Npc(Id(vendor_)).data(), 5), 0);
    // The three store routines run once each, in this order.
    EXPECT_EQ(world().callOrder({"D2GAME_Off8F620", "D2GAME_OffBE2A0", "D2GAME_OffBF810"}),
              (std::vector<std::string>{"D2GAME_Off8F620", "D2GAME_OffBE2A0", "D2GAME_OffBF810"}));
    // Argument 1 of the last BE2A0 call is Alice's unit.
    EXPECT_EQ(world().Calls(acc::D2GAME_OffBE2A0).last().at(1), testing::ToWord(alice_));
}

TEST_F(HostileClient, APlayerOptionChangesOnlyTheSendersDataWithinItsRange) {
    std::vector<Request> requests = {
        {"kind 3", alice_, Option(3, 1), kOwnSize},
        {"kind 0xFFFFFFFF", alice_, Option(0xFFFFFFFF, 1), kOwnSize},
        {"an aura bit the client never sets", alice_, Option(kPlayerOptionAuras, 0x400), kOwnSize},
        {"every aura bit", alice_, Option(kPlayerOptionAuras, 0xFFFFFFFF), kOwnSize},
        {"the meter switch at 2", alice_, Option(kPlayerOptionDps, 2), kOwnSize},
        {"the lock at 2", alice_, Option(kPlayerOptionEquipmentLock, 2), kOwnSize},
        {"the lock at 0xFFFFFFFF", alice_, Option(kPlayerOptionEquipmentLock, 0xFFFFFFFF), kOwnSize},
        {"sent by a player of another game", stranger_, Option(kPlayerOptionEquipmentLock, 1), kOwnSize},
        {"sent by a monster", wolf_, Option(kPlayerOptionEquipmentLock, 1), kOwnSize},
    };
    // Every length short of the struct.
    for (uint32_t size = 0; size < sizeof(PlayerOptionRequest); ++size)
        requests.push_back({"a short message", alice_, Option(kPlayerOptionEquipmentLock, 1), size});
    ExpectRefused(&MrvnEdge_HandlePlayerOptionRequest, "HandlePlayerOptionRequest", 0, requests);

    // Accepted option requests answer 0, the same as a refusal, so the change is checked in the
    // player data.
    ExpectActs(&MrvnEdge_HandlePlayerOptionRequest, Option(kPlayerOptionEquipmentLock, 1), 0);
    EXPECT_EQ(PlayerDataOf(alice_)->equipmentLock, 1);
    EXPECT_EQ(PlayerDataOf(bob_)->equipmentLock, 0);
    // 0x3FF is accepted, while the single bit 0x400 and the full 0xFFFFFFFF were refused.
    ExpectActs(&MrvnEdge_HandlePlayerOptionRequest, Option(kPlayerOptionAuras, 0x3FF), 0);
    EXPECT_EQ(PlayerDataOf(alice_)->chosenAuras, 0x3FFu);
    EXPECT_EQ(PlayerDataOf(bob_)->chosenAuras, 0u);
}

TEST_F(HostileClient, ChatCommandsChangeOnlyTheSendersOwnState) {
    ExpectRefused(&MrvnEdge_HandleChatCommand, "HandleChatCommand", 0,
                  {{"a command of a player of another game", stranger_, Chat(".noexp"), kOwnSize},
                   {"a line of a player of another game", stranger_, Chat("hello"), kOwnSize},
                   {"a command of a monster", wolf_, Chat(".set-home 0"), kOwnSize}});
    // Bob's flag stays 0, so the command reached only the sender's data.
    ExpectActs(&MrvnEdge_HandleChatCommand, Chat(".noexp"), 0);
    EXPECT_EQ(PlayerDataOf(alice_)->noExperience, 1);
    EXPECT_EQ(PlayerDataOf(bob_)->noExperience, 0);
}

TEST_F(HostileClient, TheHostsHandlerOf2EGetsOnlyASenderOfTheGameAndItsSize) {
    // A five-byte 2E message; the table adds a six-byte one and every shorter length.
    const Bytes valid = {0x2E, 1, 2, 3, 4};
    Bytes longer = valid;
    longer.push_back(5);
    std::vector<Request> requests = {
        {"sent by a player of another game", stranger_, valid, kOwnSize},
        {"sent by a monster", wolf_, valid, kOwnSize},
        {"one byte more", alice_, longer, kOwnSize},
    };
    // Lengths 0 through 4, all short of five bytes.
    for (uint32_t size = 0; size < 5; ++size) requests.push_back({"a short message", alice_, valid, size});
    ExpectRefused(&MrvnEdge_HandleClientMsg2E, "HandleClientMsg2E", 2, requests);

    world().ClearCalls();
    // The host handler's 1 comes back through the edge, and it runs exactly once.
    EXPECT_EQ(MrvnEdge_HandleClientMsg2E(world().game(), alice_, valid.data(), 5), 1);
    EXPECT_EQ(world().Calls(acc::D2GAME_HandleClientPacket2E).calls().size(), 1u);
}

// A handler that fails part way (a host routine it calls throws) answers at
// its edge what its own refusal answers, 2, never 0 ("handled"), with the
// handler's name logged; what the host already did stays (Alice keeps the
// one point its first add gave), and Bob is untouched.
TEST_F(HostileClient, AHandlerThatFailsAnswersItsRefusal) {
    struct Case {
        const char* what;
        Handler handler;
        Bytes message;
        // Cases run in order on the same Alice, so each expects the value the previous case left
        // behind.
        int32_t unspentAfter;   // Alice's unspent skill points after the case (10 at the start)
    };
    // Counts adds across both cases; only the skill case calls the add routine.
    int adds = 0;
    // The first add takes 10 to 9, and the second throws before taking anything, so Alice keeps 9.
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off9FAE0, [this, &adds](int32_t, Unit* player) -> uint32_t {
        if (++adds == 2) throw std::runtime_error("the host's add failed");
        world().SetBaseStat(player, 5, world().StatOf(player, 5) - 1);
        return 1;
    });
    // The replacement 2E handler throws on every call; Alice's points stay at the 9 the skill case
    // left.
    MRVN_STAND_IN(world(), D2GAME_HandleClientPacket2E, [](GameInstance*, Unit*, const uint8_t*, uint32_t) -> int32_t {
        throw std::runtime_error("the host's handler failed");
    });
    const Case cases[] = {
        {"HandleSkillPointRequest", &MrvnEdge_HandleSkillPointRequest, SkillPoints(kSkill, 3), 9},
        {"HandleClientMsg2E", &MrvnEdge_HandleClientMsg2E, {0x2E, 1, 2, 3, 4}, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PlayerState bob = StateOf(bob_);
        test::LogCapture log;
        // Both failing handlers answer 2 at the edge.
        EXPECT_EQ(c.handler(world().game(), alice_, c.message.data(), static_cast<uint32_t>(c.message.size())), 2);
        EXPECT_EQ(world().StatOf(alice_, 5), c.unspentAfter);
        // Bob's whole state, inventory included, is unchanged by the failure.
        EXPECT_TRUE(StateOf(bob_) == bob);
        // One "hook failed" line per case, naming the handler.
        EXPECT_EQ(Count(log.Text(), std::string(c.what) + ": the hook failed"), 1u) << log.Text();
    }
}

}   // namespace
}   // namespace mrvn
