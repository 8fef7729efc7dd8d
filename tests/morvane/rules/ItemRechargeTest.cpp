// Charged skills that recharge: the kind-3 event's scheduling, one recharge
// step, and the handler of the event with the host's own item rules first.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/PatchOwnData.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/TimedEventKinds.h"
#include "morvane/rules/ItemRecharge.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::StandIn;
using testing::ToWord;
using Words = std::vector<uint32_t>;

// Level 2 is added with 0 as its second value and level 157 with 4; only the 157 level halves the
// recharge period in the cases below.
constexpr int32_t kFieldLevel = 2;
constexpr int32_t kTownAreaLevel = 157;
// Becomes the game's frame in SetUp, so every scheduled frame is 1000 plus a delay.
constexpr uint32_t kNow = 1000;
constexpr uint16_t kPackedSkill = 0x1C5;   // the charged skill's parameter
// Packs the maximum above bit 8 and the charges left in the low 8 bits: Charges(10, 3) = 10 << 8 |
// 3 = 2563, and one recharge step makes it 2564, which is Charges(10, 4).
constexpr int32_t Charges(int32_t maximum, int32_t left) { return maximum << 8 | left; }

class ItemRecharge : public testing::WorldTest {
protected:
    // Rebuilds a complete fixture: 512 stat-cost records with divisor 256 for stat 204, both
    // levels, a player in the field level holding a wand equipped at slot 4 with recharge rate 25,
    // a host reporting nothing pending and an owner check that passes.
    void SetUp() override {
        WorldTest::SetUp();
        costs_ = world().MakeItemStatCostRecords(512);
        costs_[204].field10 = 256;
        world().AddLevel(kFieldLevel, 0);
        world().AddLevel(kTownAreaLevel, 4);
        world().game()->frame = kNow;
        pendingValue_ = 0;
        ownerCheck_ = 1;
        player_ = world().AddPlayer("Alice");
        PlaceIn(kFieldLevel);
        item_ = world().AddItem("wnd ");
        world().Equip(player_, item_, 4);
        // Without this back link, the held-in-town halving and the owner notifications would find
        // no holder.
        item_->statList->ownerUnit = player_;   // the list's +0x04: the unit holding the item
        world().SetBaseStat(item_, kStatRechargeRate, 25);
        // Returns pendingValue_, so a case sets that field to report an already pending event.
        pending_ = &MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off8E490, [this](Unit*, int32_t) { return pendingValue_; });
        MRVN_STAND_IN(world(), D2COMMON_Ord11160, [this](Unit*, int32_t) { return ownerCheck_; });
        // Writes the value into the list entry at the given position, so ListStat afterwards sees
        // what the recharge stored.
        set_ = &MRVN_STAND_IN(world(), D2COMMON_Ord11037, [](StatList* list, int32_t position, int32_t value, int32_t) {
            list->entries[position].value = value;
        });
        sent_ = &MRVN_STAND_IN_BRIDGED(world(), D2GAME_SendUnitStatUpdate,
                                       [](Unit*, int32_t, ClientRecord*, int32_t, int32_t, int32_t) { return 0; });
    }
    // Called at the top of each table row to drop the previous row's world and start again from
    // SetUp's state; rows change levels, stats and host answers that would otherwise carry over.
    void Fresh() {
        TearDown();
        SetUp();
    }
    // The default point (20650, 10250) lies inside the new room, which spans 1000 by 1000 from
    // (20000, 10000).
    void PlaceIn(int32_t level, int32_t x = 20650, int32_t y = 10250) {
        world().Place(player_, world().AddRoom(level, 20000, 10000, 1000, 1000), x, y);
    }
    // The charged skill: an entry of stat 100 before it in the list of flags
    // 64 (so the charge is at position 1) and the same entry in the main list.
    StatList* ChargeList(int32_t value, bool inMain = true) {
        // Made for the item's unit id and attached to the item, so the recharge finds it among the
        // item's lists; the list is returned so a test can read the raised value back.
        StatList* list = world().NewStatList(64, 0, 0, kUnitItem, item_->unitId);
        world().Attach(item_, list);
        world().SetListStat(list, 100, 7);
        world().SetListStat(list, 204, value, kPackedSkill);
        if (inMain) world().SetBaseStat(item_, 204, value, kPackedSkill);
        return list;
    }
    // The item's kind-3 events, by frame.
    std::vector<int32_t> RechargeFrames() const {
        // Walks the item's event chain and keeps only recharge-kind events, so other kinds on the
        // item do not affect the comparison.
        std::vector<int32_t> frames;
        for (const TimedEvent* e = item_->timedEvents; e != nullptr; e = e->next)
            if (e->kind == kTimedEventItemRecharge) frames.push_back(e->frame);
        return frames;
    }

    // Points to the 512 cost records; entry 204's field10 is the divisor that cases set to 0 or
    // -256.
    ItemStatCostRecord* costs_ = nullptr;
    Unit* player_ = nullptr;
    Unit* item_ = nullptr;
    uint32_t pendingValue_ = 0;
    // Answer of the host owner check; 0 blocks the stat update sent to the client but not the
    // recharge itself.
    int32_t ownerCheck_ = 1;
    StandIn* pending_ = nullptr;
    StandIn* set_ = nullptr;
    StandIn* sent_ = nullptr;
};

// The delay is 2500 / rate frames, halved when the holder is in the 157 level, and the event lands
// one frame after that: 25 gives 100, so 1101; town 50, so 1051; 7 gives 357, so 1358, halved 178,
// so 1179; 3000 gives 0, so 1001.
TEST_F(ItemRecharge, TheNextEventComesAfterTheRatesPeriod) {
    struct Case {
        const char* what;
        int32_t rate;
        std::function<void()> arrange;
        std::vector<int32_t> frames;
    };
    const Case cases[] = {
        {"rate 25", 25, [] {}, {1101}},
        {"rate 25 in a town-area level", 25, [&] { PlaceIn(kTownAreaLevel); }, {1051}},
        {"rate 7: 2500 / 7 = 357", 7, [] {}, {1358}},
        {"rate 7 in a town-area level: 178", 7, [&] { PlaceIn(kTownAreaLevel); }, {1179}},
        {"a rate past 2500: the next frame", 3000, [] {}, {1001}},
        {"an item nobody holds: not halved",
         25,
         [&] {
             PlaceIn(kTownAreaLevel);
             // With no holder there is no level to check, so rate 25 stays at 1101 even though the
             // player stands in the 157 level.
             item_->statList->ownerUnit = nullptr;
         },
         {1101}},
    };
    for (const Case& c : cases) {
        Fresh();
        world().SetBaseStat(item_, kStatRechargeRate, c.rate);
        c.arrange();
        // Returns the new event, which becomes the head of the item's event chain; the event
        // carries no callback, and the host is first asked with (item, 3) whether a kind-3 event
        // is already pending.
        const uint32_t result = ScheduleItemStatEvent(world().game(), item_);
        EXPECT_EQ(RechargeFrames(), c.frames) << c.what;
        ASSERT_NE(item_->timedEvents, nullptr) << c.what;
        EXPECT_EQ(result, ToWord(item_->timedEvents)) << c.what;
        EXPECT_EQ(item_->timedEvents->callback, nullptr) << c.what;
        EXPECT_EQ(pending_->last(), (Words{ToWord(item_), 3})) << c.what;
    }
}

// A rate of zero or less gives up before the host is asked; a pending event is handed back as the
// result and nothing new is added; a null game or item gives 0.
TEST_F(ItemRecharge, NothingIsScheduledWithoutARateOrWithOnePending) {
    struct Case {
        const char* what;
        int32_t rate;
        uint32_t pending;
        uint32_t result;
        bool asked;   // whether the host was asked for a pending event
    };
    const Case cases[] = {
        {"rate 0", 0, 0, 0, false},
        {"a negative rate", -25, 0, 0, false},
        {"an event pending", 25, 0x5A5A, 0x5A5A, true},
    };
    for (const Case& c : cases) {
        Fresh();
        world().SetBaseStat(item_, kStatRechargeRate, c.rate);
        pendingValue_ = c.pending;
        EXPECT_EQ(ScheduleItemStatEvent(world().game(), item_), c.result) << c.what;
        EXPECT_TRUE(RechargeFrames().empty()) << c.what;
        EXPECT_EQ(pending_->calls().size(), c.asked ? 1u : 0u) << c.what;
    }
    EXPECT_EQ(ScheduleItemStatEvent(nullptr, item_), 0u);
    EXPECT_EQ(ScheduleItemStatEvent(world().game(), nullptr), 0u);
}

// A charge is raised by one only while the charges left are below the maximum and stat 204's
// divisor is positive; the client hears of it only when the holder is a player with a client and
// the host owner check passes. The next event at 1101 comes in every case.
TEST_F(ItemRecharge, OneStepRaisesAChargeBelowTheMaximumAndSchedulesTheNext) {
    struct Case {
        const char* what;
        int32_t value;
        std::function<void()> arrange;
        bool raised, told;
    };
    const Case cases[] = {
        {"3 of 10 charges", Charges(10, 3), [] {}, true, true},
        {"no charge left", Charges(10, 0), [] {}, true, true},
        {"full: 10 of 10", Charges(10, 10), [] {}, false, false},
        {"more than the maximum", Charges(10, 11), [] {}, false, false},
        {"divisor 0", Charges(10, 3), [&] { costs_[204].field10 = 0; }, false, false},
        {"a negative divisor", Charges(10, 3), [&] { costs_[204].field10 = -256; }, false, false},
        {"held by a monster", Charges(10, 3), [&] { item_->statList->ownerUnit = world().AddMonster(3); }, true, false},
        {"a player without a client", Charges(10, 3), [&] { PlayerDataOf(player_)->client = nullptr; }, true, false},
        {"the host's owner check fails", Charges(10, 3), [&] { ownerCheck_ = 0; }, true, false},
    };
    for (const Case& c : cases) {
        Fresh();
        StatList* list = ChargeList(c.value);
        c.arrange();
        const uint32_t result = RechargeItemChargedSkill(world().game(), item_);
        // Even without a raise, the result is the freshly scheduled event at the chain's head.
        EXPECT_EQ(result, ToWord(item_->timedEvents)) << c.what;
        EXPECT_EQ(RechargeFrames(), std::vector<int32_t>{1101}) << c.what;
        const int32_t after = c.raised ? c.value + 1 : c.value;
        EXPECT_EQ(world().ListStat(list, 204, kPackedSkill), after) << c.what;
        ASSERT_EQ(set_->calls().size(), c.raised ? 1u : 0u) << c.what;
        if (c.raised) {
            // The write goes to position 1 of the flags-64 list, after stat 100, with the skill
            // parameter kept.
            EXPECT_EQ(set_->last(), (Words{ToWord(list), 1, static_cast<uint32_t>(after), kPackedSkill})) << c.what;
        }
        ASSERT_EQ(sent_->calls().size(), c.told ? 1u : 0u) << c.what;
        if (c.told) {
            // The update carries the item, the skill parameter, the player's client, 1, stat 204
            // and the new packed value.
            EXPECT_EQ(sent_->last(), (Words{ToWord(item_), kPackedSkill, ToWord(PlayerDataOf(player_)->client), 1, 204,
                                            static_cast<uint32_t>(after)}))
                << c.what;
        }
    }
}

// A charge is raised only when stat 204 with the same parameter is in both the flags-64 list and
// the item's main list; each row lacks one of these, so nothing is written or sent, yet the next
// event is still scheduled.
TEST_F(ItemRecharge, AChargeNeedsBothListsEntries) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"no list of flags 64", [&] { world().SetBaseStat(item_, 204, Charges(10, 3), kPackedSkill); }},
        {"not in the main list", [&] { ChargeList(Charges(10, 3), false); }},
        {"the main list's entry of another skill",
         [&] {
             ChargeList(Charges(10, 3), false);
             // Same value but parameter 0x1C6, so the main list has no entry for the charged
             // skill.
             world().SetBaseStat(item_, 204, Charges(10, 3), kPackedSkill + 1);
         }},
        {"a list of flags 64 without stat 204",
         [&] {
             StatList* list = world().NewStatList(64, 0, 0, kUnitItem, item_->unitId);
             world().Attach(item_, list);
             // A flags-64 list that holds only stat 205 gives the step no entry to raise.
             world().SetListStat(list, 205, 1);
             world().SetBaseStat(item_, 204, Charges(10, 3), kPackedSkill);
         }},
    };
    for (const Case& c : cases) {
        Fresh();
        c.arrange();
        RechargeItemChargedSkill(world().game(), item_);
        EXPECT_TRUE(set_->calls().empty()) << c.what;
        EXPECT_TRUE(sent_->calls().empty()) << c.what;
        EXPECT_EQ(RechargeFrames(), std::vector<int32_t>{1101}) << c.what << ": the next event still comes";
    }
}

// ---- the handler of kind 3 ------------------------------------------------------------------

class ItemTimedEvent : public ItemRecharge {
protected:
    // The two ordinals answer 1 and the item flag 0 so both host rules are allowed; 0x1116 and
    // 0x1463 are recognisable answers that show up as the last argument of each rule call; the
    // rule answers ruleA_ for kind 72 and ruleB_ for any other kind. A 3-of-10 charge is prepared
    // so a recharge would write once.
    void SetUp() override {
        ItemRecharge::SetUp();
        flagSet_ = ruleA_ = ruleB_ = 0;
        ord10865_ = ord10048_ = 1;
        flag_ = &MRVN_STAND_IN(world(), D2COMMON_CheckItemFlag,
                               [this](Unit*, uint32_t, int32_t, const char*) { return flagSet_; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10865, [this](Unit*) { return ord10865_; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10048, [this](Unit*) { return ord10048_; });
        MRVN_STAND_IN(world(), D2COMMON_Ord11116, [](Unit*) { return 0x1116; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10463, [](Unit*) { return 0x1463; });
        rule_ = &MRVN_STAND_IN_BRIDGED(
            world(), D2GAME_OffDA350,
            [this](int32_t kind, int32_t, GameInstance*, Unit*, int32_t) { return kind == 72 ? ruleA_ : ruleB_; });
        ChargeList(Charges(10, 3));
    }
    int32_t flagSet_ = 0, ord10865_ = 1, ord10048_ = 1, ruleA_ = 0, ruleB_ = 0;
    StandIn* flag_ = nullptr;
    StandIn* rule_ = nullptr;
};

TEST_F(ItemTimedEvent, TheHostsItemRulesRunFirstAndEndTheEventWithTheirResult) {
    // Rule calls as recorded, with game and item zeroed: kind 72 for stat 252 ends in Ord11116's
    // answer, kind 70 for stat 253 in Ord10463's.
    const Words ruleA = {72, 252, 0, 0, 0x1116};
    const Words ruleB = {70, 253, 0, 0, 0x1463};
    struct Case {
        const char* what;
        int32_t stat252, stat253;
        std::function<void()> arrange;
        std::vector<Words> rules;   // the host rule calls (game and item left 0 here)
        bool recharged;
        int32_t result;   // -1: the recharge event
    };
    // Stat 252's rule runs only with the item flag unset and ordinal 10865 true, stat 253's only
    // with 10048 true; the first nonzero answer ends the event with that value and no recharge, a
    // 0 answer moves on. With no recharge rate nothing is scheduled and the handler answers 0.
    const Case cases[] = {
        {"neither stat", 0, 0, [] {}, {}, true, -1},
        {"stat 252, the rule answers 9", 1, 0, [&] { ruleA_ = 9; }, {ruleA}, false, 9},
        {"stat 252, the rule answers 0", 1, 0, [] {}, {ruleA}, true, -1},
        {"stat 252 with the item flag", 1, 0, [&] { flagSet_ = 1; }, {}, true, -1},
        {"stat 252, ordinal 10865 false", 1, 0, [&] { ord10865_ = 0; }, {}, true, -1},
        {"stat 253, the rule answers 7", 0, 1, [&] { ruleB_ = 7; }, {ruleB}, false, 7},
        {"stat 253, ordinal 10048 false", 0, 1, [&] { ord10048_ = 0; }, {}, true, -1},
        {"both, the first answers 0, the second 7", 1, 1, [&] { ruleB_ = 7; }, {ruleA, ruleB}, false, 7},
        {"both, the first ends it", 1, 1, [&] { ruleA_ = 9; }, {ruleA}, false, 9},
        {"no recharge rate", 0, 0, [&] { world().SetBaseStat(item_, kStatRechargeRate, 0); }, {}, false, 0},
    };
    for (const Case& c : cases) {
        Fresh();
        world().SetBaseStat(item_, 252, c.stat252);
        world().SetBaseStat(item_, 253, c.stat253);
        c.arrange();
        const int32_t result = MrvnEdge_ItemTimedEventHandler(world().game(), item_);
        std::vector<Words> rules;
        // Copies each recorded call, checks that the game and item were passed in slots 2 and 3,
        // then zeroes them so the comparison with the table ignores addresses.
        for (Words call : rule_->calls()) {
            EXPECT_EQ(call.at(2), ToWord(world().game())) << c.what;
            EXPECT_EQ(call.at(3), ToWord(item_)) << c.what;
            call[2] = call[3] = 0;
            rules.push_back(call);
        }
        EXPECT_EQ(rules, c.rules) << c.what;
        EXPECT_EQ(set_->calls().size(), c.recharged ? 1u : 0u) << c.what;
        // A table result of -1 means the handler fell through to the recharge and returned the
        // event it scheduled.
        EXPECT_EQ(result, c.result == -1 ? static_cast<int32_t>(ToWord(item_->timedEvents)) : c.result) << c.what;
    }
    // The item flag is asked with the item rules' source place.
    Fresh();
    // With stat 252 set and defaults otherwise, the flag query is made, so its arguments can be
    // read back.
    world().SetBaseStat(item_, 252, 1);
    MrvnEdge_ItemTimedEventHandler(world().game(), item_);
    const Words asked = flag_->last();
    EXPECT_EQ(asked.at(0), ToWord(item_));
    EXPECT_EQ(asked.at(1), 256u);
    EXPECT_EQ(asked.at(2), 5543u);
    // The fourth word is a pointer, read back here as the C string passed with the query.
    EXPECT_STREQ(reinterpret_cast<const char*>(static_cast<uintptr_t>(asked.at(3))),
                 "..\\Source\\D2Game\\ITEMS\\ItemMode");
    // A null game or item is answered 0.
    EXPECT_EQ(MrvnEdge_ItemTimedEventHandler(nullptr, item_), 0);
    EXPECT_EQ(MrvnEdge_ItemTimedEventHandler(world().game(), nullptr), 0);
}

}   // namespace
}   // namespace mrvn
