// Every handler of the mod's own messages, client and server side, handles a
// valid message (and a dropped one) without a heap allocation of its own.
// Each runs once first so the host's thunks are bound, then once counted.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/client/BuffTimers.h"
#include "morvane/client/ClientMessageHandlers.h"
#include "morvane/client/StatListText.h"
#include "morvane/rules/StashPages.h"
#include "morvane/shared/ClientState.h"
#include "morvane/shared/CustomMessages.h"
#include "morvane/skills/MessageHandlers.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/SimClient.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

class MessageAllocation : public testing::WorldTest {
public:   // the case tables reach into the world they arrange
    // Sets the column count the D2COMMON_Ord10760 routine reports into GridLayout, and with kRows
    // the size of cells_ (10 × 4 = 40 pointers), so the grid the client handler reads and the
    // array behind it always agree.
    static constexpr int kColumns = 10;
    static constexpr int kRows = 4;
    // Skill index used by the skill-point request; ArrangeSkillPoints makes 100 skill records, so
    // index 36 is in range and its requiredLevel can be set.
    static constexpr int32_t kSkill = 36;

    // Runs once before the test body and again for every case through RunCounted, so each case
    // starts from an empty world, zeroed message bytes and no buff timers.
    void SetUp() override {
        WorldTest::SetUp();
        world().SetGridSize(kStashPageGrid, 10, 10);   // every stash page can be shown
        world().SetGridSize(kStashStoreGrid, 40, 40);
        ClearBuffTimers();
        // Zeroes the whole buffer so any field a case leaves unset reads as zero in both the first
        // and the counted run.
        std::memset(message_, 0, sizeof message_);
        size_ = 0;
        // Client cases never call Serve, so their result stays at this -1, and that is the result
        // their case rows expect.
        result_ = -1;
        // A new player is added for every case and made the client's local player, so client
        // handlers that look up the local player find the same unit PlayerDataOf(player_) reads.
        player_ = world().AddPlayer("Alice");
        world().client().SetLocalPlayer(player_);
    }
    void TearDown() override {
        ClearBuffTimers();
        // Reset here because it is a global and would otherwise carry one case's stash page into
        // the next case or test.
        gCurrentStashPage = 0;
        WorldTest::TearDown();
    }
    int32_t result() const { return result_; }

    // ---- client-side worlds, as the client handler tests build them ----
    void StandClientHosts() {
        // Gives each of these four client routines an empty body taking the message bytes, so a
        // handler that calls any of them has no effect beyond returning.
        for (HostAccessor* handler :
             {&acc::D2CLIENT_OffAC800, &acc::D2CLIENT_OffAE080, &acc::D2CLIENT_OffABF50, &acc::D2CLIENT_OffADD30})
            world().Stand<void MRVN_FASTCALL(const uint8_t*)>(*handler, [](const uint8_t*) {});
        MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_PlaySound, [](int32_t, Unit*, int32_t, int32_t, int32_t) { return 0; });
    }
    // Builds a 10 × 4 grid backed by cells_ and a 2 × 3 item in the player's inventory; placed at
    // (1,1), the item covers columns 1–2 and rows 1–3, so it fits inside the grid.
    void ArrangeGrid() {
        StandClientHosts();
        MRVN_STAND_IN(world(), D2COMMON_Ord10760, [](int32_t, int32_t, GridLayout* out) {
            out->columns = kColumns;
            out->rows = kRows;
        });
        // The grid record comes from the world, but its cells point at the fixture's own array, so
        // both live until the fixture is torn down.
        grid_ = world().Allocate<InventoryGrid>(0x10);
        grid_->cells = cells_;
        MRVN_STAND_IN_BRIDGED(world(), D2COMMON_GetInventoryGrid,
                              [this](int32_t, Inventory*, GridLayout*) { return grid_; });
        item_ = world().AddItem("jav ");
        // Width and height go on the item's class record, which is what the placement reads for
        // the item's footprint.
        world().ItemRecordAt(item_->classId)->inventoryWidth = 2;
        world().ItemRecordAt(item_->classId)->inventoryHeight = 3;
        world().PutInInventory(player_, item_);
    }
    void ArrangeUnitEffect() {
        StandClientHosts();
        target_ = world().AddMonster(5);
        // Resolves only id 0x1234, the unitId the HandleUnitEffectMsg case sends; any other id
        // finds no unit.
        MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_FindUnitInHashTable, [this](uint32_t, uint32_t id, uint32_t, uint32_t) {
            return id == 0x1234 ? target_ : nullptr;
        });
        for (HostAccessor* routine : {&acc::D2CLIENT_Off2B4C0, &acc::D2CLIENT_OffC6450})
            world().StandBridged(*routine, [](Unit*, int32_t) { return 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_OffC7290, [](Unit*) { return 0; });
    }

    // ---- server-side worlds, as the server handler tests build them ----
    void ArrangeSplitStack() {
        stack_ = world().AddItem("sgls", 127);
        world().PutInInventory(player_, stack_);
        world().SetBaseStat(stack_, 70, 50);
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffCCE20, [](GameInstance*, uint32_t, Unit*) { return 0; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10048, [](Unit*) { return 1; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10711, [](Unit*) { return 0; });
        // The item code arrives packed into a uint32_t; copying its four bytes into a zero-filled
        // five-byte buffer makes it a C string, and only "sgls" maps to the stack's classId, every
        // other code to -1.
        MRVN_STAND_IN(world(), D2COMMON_Ord10814, [this](uint32_t code) -> int32_t {
            char text[5] = {};
            std::memcpy(text, &code, 4);
            return std::string(text) == "sgls" ? stack_->classId : -1;
        });
        // Reports the target cells as free with no occupant and returns success, so the split is
        // never blocked by another item.
        MRVN_STAND_IN(world(), D2COMMON_Ord11148,
                      [](Inventory*, Unit*, int32_t, int32_t, int32_t, Unit** occupant, int32_t*, int32_t) {
                          *occupant = nullptr;
                          return 1;
                      });
        MRVN_STAND_IN(world(), D2GAME_CreateItem,
                      [this](GameInstance*, ItemCreateRecord*, int32_t) -> Unit* { return world().AddItem("new "); });
        MRVN_STAND_IN(world(), D2COMMON_SetItemInvPage, [](Unit*, int32_t) {});
        MRVN_STAND_IN(world(), D2COMMON_CanPlaceItemAt,
                      [](Inventory*, Unit*, int32_t, int32_t, int32_t, int32_t, int32_t) { return 1; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffE0310, [](GameInstance*, Unit*) { return 0; });
        MRVN_STAND_IN(world(), D2COMMON_SetItemFlag, [](Unit*, uint32_t, int32_t) {});
        MRVN_STAND_IN(world(), D2COMMON_Ord10892, [](Unit*, uint32_t, int32_t) {});
        // Writes go into the world's base stats, so later reads of the same unit see the new
        // values.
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
        auto& msg = As<SplitStackRequest>();
        msg.id = kSplitStackRequestId;
        msg.itemId = static_cast<uint32_t>(stack_->unitId);
        msg.x = 3;
        msg.y = 2;
        // The size covers the whole request; the layout test shows it is eleven bytes.
        size_ = sizeof(SplitStackRequest);
    }
    // Makes skill 36 require level 6, has every skill lookup return the same UnitSkill at level 2,
    // sets base stats 12 and 5 to 40 and 30 on the player, and fills a request for 3 points.
    void ArrangeSkillPoints() {
        SkillRecord* skills = world().MakeSkillRecords(100);
        skills[kSkill].requiredLevel = 6;
        skill_ = world().Allocate<UnitSkill>(0x40);
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffCB610, [](Unit*, int32_t) { return 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off8D5F0,
                              [](ClientRecord*, int32_t, Unit*, int32_t, int32_t) { return 0; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10708, [this](Unit*, int32_t, int32_t) { return skill_; });
        MRVN_STAND_IN(world(), D2COMMON_GetSkillLevel, [](Unit*, UnitSkill*, int32_t) { return 2; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off1740, [](int32_t) { return 20; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off9FAE0, [](int32_t, Unit*) { return 1; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10418, [](Unit*) { return 0; });
        MRVN_STAND_IN(world(), D2GAME_Off96FA0, [](GameInstance*, Unit*) {});
        world().SetBaseStat(player_, 12, 40);
        world().SetBaseStat(player_, 5, 30);
        auto& msg = As<SkillPointRequest>();
        msg.id = kSkillPointRequestId;
        msg.skillId = kSkill;
        msg.count = 3;
        // Four bytes is the full SkillPointRequest (id, two-byte skill, count) as the layout test
        // shows; the dropped case shortens it to 2.
        size_ = 4;
    }
    // Puts a standing class-154 monster and the player in the same room a few cells apart, and
    // sets the player's interact fields to point at that monster, so the request names the unit
    // the player is already interacting with.
    void ArrangeNpcInteract() {
        npc_ = world().AddMonster(154);
        npc_->mode = 1;   // standing
        world().AddLevelRecord(1);
        Room* room = world().AddRoom(1);
        world().Place(npc_, room, 100, 100);
        world().Place(player_, room, 96, 97);
        npcRecord_ = world().Allocate<NpcRecord>(0x20);
        npcRecord_->trade = 1;
        player_->interactFlag = 1;
        player_->interactUnitType = kUnitMonster;
        player_->interactUnitId = npc_->unitId;
        // Only class 154 has an NPC record, and it has trade set.
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_FindNpcRecord, [this](int32_t*, GameInstance*, int32_t classId) {
            return classId == 154 ? npcRecord_ : nullptr;
        });
        world().StandBridged(acc::D2GAME_Off8F620, [](Unit*, GameInstance*, Unit*) { return 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffBE2A0, [](NpcRecord*, Unit*, GameInstance*, Unit*) { return 0; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10201, [](Unit*, int32_t) {});
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffBF810,
                              [](Unit*, GameInstance*, Unit*, int32_t, int32_t) { return 0; });
        auto& msg = As<NpcInteractRequest>();
        msg.id = kNpcInteractRequestId;
        msg.npcId = static_cast<uint32_t>(npc_->unitId);
        size_ = sizeof(NpcInteractRequest);
    }

    // Views the shared buffer as one message layout; the static_assert stops any layout larger
    // than the 256-byte buffer from compiling.
    template <typename Message>
    Message& As() {
        static_assert(sizeof(Message) <= sizeof(message_));
        return *reinterpret_cast<Message*>(message_);
    }
    // Calls a server handler with the world's game, the player, the buffer and size_, and keeps
    // the answer; the counted run calls it last, so result_ holds the counted run's answer when
    // RunCounted checks it.
    int32_t Serve(int32_t MRVN_FASTCALL (*handler)(GameInstance*, Unit*, const uint8_t*, uint32_t) noexcept) {
        return result_ = handler(world().game(), player_, message_, size_);
    }

    // Aligned to 8 so every layout viewed through As starts on a boundary its fields can use.
    alignas(8) uint8_t message_[256] = {};
    uint32_t size_ = 0;
    int32_t result_ = -1;
    Unit* player_ = nullptr;
    Unit* item_ = nullptr;
    Unit* target_ = nullptr;
    Unit* stack_ = nullptr;
    Unit* npc_ = nullptr;
    NpcRecord* npcRecord_ = nullptr;
    UnitSkill* skill_ = nullptr;
    InventoryGrid* grid_ = nullptr;
    // One pointer per grid cell, row by row, handed to the grid record in ArrangeGrid.
    Unit* cells_[kColumns * kRows] = {};
};

// Runs each case in a fresh world: arranged, handled once to bind the
// thunks, then handled again while allocations are counted.
template <typename Test, typename CaseT, size_t N>
void RunCounted(Test& test, const CaseT (&cases)[N]) {
    // Each case gets TearDown then SetUp; the first pass tears down the world gtest set up for the
    // body, and the last case's world is left for gtest's own TearDown.
    for (const CaseT& c : cases) {
        test.TearDown();
        test.SetUp();
        c.arrange(test);
        // This first, uncounted run binds the host's thunks, so any allocation the binding needs
        // falls outside the counting scope.
        c.handle(test);
        size_t allocations = 0;
        {
            // Allocations are counted only while this scope is alive, which covers just the second
            // handle call.
            mrvn::testing::AllocationScope scope;
            c.handle(test);
            allocations = scope.count();
        }
        EXPECT_EQ(allocations, 0u) << c.handler;
        // A handler that rejected its message early would also allocate nothing, so the reached
        // check makes sure the counted run actually did the work.
        if (c.reached != nullptr) {
            EXPECT_TRUE(c.reached(test)) << c.handler << ": the counted run took another path";
        }
        // For server cases this compares the counted run's answer; for client cases result_ is
        // still the -1 SetUp left.
        EXPECT_EQ(test.result(), c.result) << c.handler;
    }
}

TEST_F(MessageAllocation, ClientHandlersAllocateNothing) {
    using Self = std::remove_reference_t<decltype(*this)>;
    struct Case {
        const char* handler;
        void (*arrange)(Self&);
        void (*handle)(Self&);
        bool (*reached)(Self&);   // what the counted run must have done: the path taken (null: nothing to see)
        int32_t result;
    };
    const Case cases[] = {
        {"HandleServerMsg22", [](Self& t) { t.StandClientHosts(); }, [](Self& t) { HandleServerMsg22(t.message_); },
         nullptr, -1},
        {"HandleServerMsg9C", [](Self& t) { t.StandClientHosts(); }, [](Self& t) { HandleServerMsg9C(t.message_); },
         nullptr, -1},
        {"HandleStashPageMsg",
         [](Self& t) {
             t.StandClientHosts();
             auto& msg = t.template As<StashPageMsg>();
             msg.id = kStashPageMsgId;
             msg.page = 3;
         },
         [](Self& t) {   // pages 3 and 4 in turn, so each run switches
             // Picking the page from the current stashPage makes the counted run ask for a
             // different page than the first run did, so it cannot take a no-change path; reached
             // then requires stashPage 3.
             t.template As<StashPageMsg>().page = PlayerDataOf(t.player_)->stashPage == 2 ? 4 : 3;
             HandleStashPageMsg(t.message_);
         },
         [](Self& t) { return PlayerDataOf(t.player_)->stashPage == 3; }, -1},
        {"HandleStashPageMsg dropped page",
         [](Self& t) {
             t.StandClientHosts();
             auto& msg = t.template As<StashPageMsg>();
             msg.id = kStashPageMsgId;
             // An all-ones page must be dropped, so reached expects stashPage to still be the 3
             // set below.
             msg.page = 0xFFFFFFFF;
             PlayerDataOf(t.player_)->stashPage = 3;   // a handled page would show page 1
         },
         [](Self& t) { HandleStashPageMsg(t.message_); },
         [](Self& t) { return PlayerDataOf(t.player_)->stashPage == 3; }, -1},
        {"HandlePlayerValueMsg",
         [](Self& t) {
             auto& msg = t.template As<PlayerValueMsg>();
             msg.id = kPlayerValueMsgId;
             msg.subtype = 0;
             msg.value = 5;
         },
         [](Self& t) {
             // Set to 5 before each run so that reached, which requires 0, can only pass if the
             // handler wrote the value again in the counted run.
             PlayerDataOf(t.player_)->stashPage = 5;
             HandlePlayerValueMsg(t.message_);
         },
         [](Self& t) { return PlayerDataOf(t.player_)->stashPage == 0; }, -1},
        {"HandleItemGridPlaceMsg",
         [](Self& t) {
             t.ArrangeGrid();
             auto& msg = t.template As<ItemGridPlaceMsg>();
             msg.id = kItemGridPlaceMsgId;
             msg.itemId = static_cast<uint32_t>(t.item_->unitId);
             msg.x = 1;
             msg.y = 1;
             msg.clear = 1;
         },
         [](Self& t) { HandleItemGridPlaceMsg(t.message_); }, nullptr, -1},
        {"HandleUnitStatsMsg",
         [](Self& t) {
             auto& msg = t.template As<UnitStatsMsg>();
             msg.id = kUnitStatsMsgId;
             // 24 entries, the full array length the layout test shows.
             msg.entryCount = 24;
             msg.areaId = 3;
         },
         [](Self& t) {
             gAreaStatsText[0] = 0;   // each run writes the text anew
             HandleUnitStatsMsg(t.message_);
         },
         [](Self&) { return gAreaStatsText[0] != 0; }, -1},
        {"HandleAverageValueMsg",
         [](Self& t) {
             auto& msg = t.template As<AverageValueMsg>();
             msg.id = kAverageValueMsgId;
             msg.value = 12345;
         },
         [](Self& t) { HandleAverageValueMsg(t.message_); }, nullptr, -1},
        {"HandleBuffTimerMsg",
         [](Self& t) {
             auto& msg = t.template As<BuffTimerMsg>();
             msg.id = kBuffTimerMsgId;
             msg.stateId = 30;
             msg.skillId = 50;
             msg.duration = 200;
         },
         [](Self& t) {
             ClearBuffTimers();   // each run makes the timer
             HandleBuffTimerMsg(t.message_);
         },
         [](Self&) { return BuffTimerCount() == 1; }, -1},
        {"HandlePlayerSlotValueMsg",
         [](Self& t) {
             auto& msg = t.template As<PlayerSlotValueMsg>();
             msg.id = kPlayerSlotValueMsgId;
             msg.slot = 4;
             msg.value = 1;
         },
         [](Self& t) { HandlePlayerSlotValueMsg(t.message_); }, nullptr, -1},
        {"HandleWeaponSwapMsg",
         [](Self& t) {
             t.StandClientHosts();
             t.message_[0] = kWeaponSwapMsgId;
         },
         [](Self& t) { HandleWeaponSwapMsg(t.message_); }, nullptr, -1},
        {"HandleUnitEffectMsg",
         [](Self& t) {
             t.ArrangeUnitEffect();
             auto& msg = t.template As<UnitEffectMsg>();
             msg.id = kUnitEffectMsgId;
             // Type 1 with id 0x1234 is the only unit the arranged lookup finds.
             msg.unitType = 1;
             msg.unitId = 0x1234;
             msg.skillId = 107;
         },
         [](Self& t) { HandleUnitEffectMsg(t.message_); }, nullptr, -1},
        {"HandleBuffValueMsg",
         [](Self& t) {
             t.StandClientHosts();
             auto& msg = t.template As<BuffValueMsg>();
             msg.id = kBuffValueMsgId;
             msg.unitType = 0;
             // The player's own id with type 0, so the buff removal applies to the local player.
             msg.unitId = static_cast<uint32_t>(t.player_->unitId);
             msg.stateId = 151;
         },
         [](Self& t) {
             SetBuffTimer(151, 50, 1, 200, 0, 0, 1);   // each run removes it
             HandleBuffValueMsg(t.message_);
         },
         [](Self&) { return BuffTimerCount() == 0; }, -1},
    };
    RunCounted(*this, cases);
}

TEST_F(MessageAllocation, ServerHandlersAllocateNothing) {
    using Self = std::remove_reference_t<decltype(*this)>;
    struct Case {
        const char* handler;
        void (*arrange)(Self&);
        void (*handle)(Self&);
        bool (*reached)(Self&);   // always null here: the result shows the path
        int32_t result;           // what the counted run answered
    };
    // Server answers are the handlers' own returns: the short skill request answers 2 where the
    // full one answers 1, which tells the dropped path from the handled one.
    const Case cases[] = {
        {"HandleSplitStackRequest", [](Self& t) { t.ArrangeSplitStack(); },
         [](Self& t) { t.Serve(&MrvnEdge_HandleSplitStackRequest); }, nullptr, 1},
        {"HandleClientMsg2E",
         [](Self& t) {
             // The host's own handler answers 7, so a result of 7 shows the mod's handler passed
             // the call through to it.
             MRVN_STAND_IN(t.world(), D2GAME_HandleClientPacket2E,
                           [](GameInstance*, Unit*, const uint8_t*, uint32_t) { return 7; });
             t.message_[0] = 0x2E;
             t.size_ = 5;
         },
         [](Self& t) { t.Serve(&MrvnEdge_HandleClientMsg2E); }, nullptr, 7},
        {"HandleSkillPointRequest", [](Self& t) { t.ArrangeSkillPoints(); },
         [](Self& t) { t.Serve(&MrvnEdge_HandleSkillPointRequest); }, nullptr, 1},
        {"HandleSkillPointRequest dropped short",
         [](Self& t) {
             t.ArrangeSkillPoints();
             // Two bytes is shorter than the four-byte request, so the handler must drop it.
             t.size_ = 2;
         },
         [](Self& t) { t.Serve(&MrvnEdge_HandleSkillPointRequest); }, nullptr, 2},
        {"HandleNpcInteractRequest", [](Self& t) { t.ArrangeNpcInteract(); },
         [](Self& t) { t.Serve(&MrvnEdge_HandleNpcInteractRequest); }, nullptr, 0},
        {"HandlePlayerOptionRequest",
         [](Self& t) {
             auto& msg = t.template As<PlayerOptionRequest>();
             msg.id = kPlayerOptionRequestId;
             msg.kind = 0;
             msg.value = 0x55;
             t.size_ = sizeof(PlayerOptionRequest);
         },
         [](Self& t) { t.Serve(&MrvnEdge_HandlePlayerOptionRequest); }, nullptr, 0},
    };
    RunCounted(*this, cases);
}

}   // namespace
}   // namespace mrvn
