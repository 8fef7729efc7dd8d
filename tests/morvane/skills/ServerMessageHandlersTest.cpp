// The server's handlers of the client's requests on the simulated world:
// splitting stacks against the host calls they make, skill points, the NPC
// trade refresh and the player options, with their refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/core/ids/ItemQualities.h"
#include "morvane/shared/CustomMessages.h"
#include "morvane/skills/MessageHandlers.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

// Joins the parts with a "|" between neighbours and none at either end, so an empty list gives ""
// and {"create STACK", "remove src"} gives "create STACK|remove src". The expected journals in the
// case tables are written in this same form.
std::string Joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) out += (out.empty() ? "" : "|") + part;
    return out;
}

// ---- split stack ----------------------------------------------------------------------------

enum class Cell { Free, Self, Other };
// Chooses the source item: the "sgl " item, the "sgls" item, or the "arr " item. The Ord10814
// replacement below maps only the first two codes to a class id and returns -1 for any other code.
enum class Kind { Single, Stack, Neither };

// Gives the player three items in the inventory and replaces the host routines with lambdas. Each
// lambda records its effect in journal_, naming units through names_, so a test can compare the
// ordered sequence of host effects as a single string.
class SplitStack : public testing::WorldTest {
protected:
    // Resets every knob and the journal, so calling TearDown and then SetUp inside a loop gives
    // each case a fresh world, fresh items and default behaviour.
    void SetUp() override {
        WorldTest::SetUp();
        player_ = world().AddPlayer("Alice");
        single_ = world().AddItem("sgl ", 20);
        stack_ = world().AddItem("sgls", 127);
        neither_ = world().AddItem("arr ", 3);
        for (Unit* item : {single_, stack_, neither_}) world().PutInInventory(player_, item);
        names_ = {{player_, "player"}, {single_, "SINGLE"}, {stack_, "STACK"}, {neither_, "NEITHER"}};
        journal_.clear();
        occupantGiven_ = nullptr;
        fits_ = true;
        createWorks_ = true;

        // Returning 0 lets the handler go on with the request; RefusalsTouchNothing later makes
        // this routine return 1 to show the host's own check taking the request first.
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffCCE20, [](GameInstance*, uint32_t, Unit*) { return 0; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10048, [](Unit*) { return 1; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10711, [](Unit*) { return 0; });
        // Turns a four-character code word into a class id. The memcpy fills four bytes of a
        // zeroed five-byte buffer, so the string comparison sees exactly the code; for example
        // "sgls" gives stack_'s class.
        MRVN_STAND_IN(world(), D2COMMON_Ord10814, [this](uint32_t code) -> int32_t {
            char text[5] = {};
            std::memcpy(text, &code, 4);
            if (std::string(text) == "sgl ") return single_->classId;
            if (std::string(text) == "sgls") return stack_->classId;
            return -1;
        });
        // The request's cell holds the occupant the case gives; a new item
        // tried in the cells its source left finds them free when it fits.
        MRVN_STAND_IN(world(), D2COMMON_Ord11148,
                      [this](Inventory*, Unit* item, int32_t, int32_t, int32_t, Unit** occupant, int32_t*, int32_t) {
                          // The item named "new" always sees a free cell, and fits_ decides the
                          // result. Any other item (the source) sees occupantGiven_ as the
                          // occupant and succeeds only when that occupant is null.
                          if (Name(item) == "new") {
                              *occupant = nullptr;
                              return fits_ ? 1 : 0;
                          }
                          *occupant = occupantGiven_;
                          return occupantGiven_ == nullptr ? 1 : 0;
                      });
        // Copies the record before checking createWorks_, so the fields the handler passed can be
        // inspected even when creation fails. A successful call makes an item named "new" and
        // journals "create" with its class label, taken from the record's itemRecordIndex.
        MRVN_STAND_IN(world(), D2GAME_CreateItem, [this](GameInstance*, ItemCreateRecord* record, int32_t) -> Unit* {
            created_ = record != nullptr ? *record : ItemCreateRecord{};
            if (!createWorks_) return nullptr;
            Unit* item = world().AddItem("new ");
            names_[item] = "new";
            journal_.push_back("create " + ClassName(record->itemRecordIndex));
            return item;
        });
        MRVN_STAND_IN(world(), D2COMMON_SetItemInvPage, [](Unit*, int32_t) {});
        // fits_: whether the new item fits; a source put back always does.
        MRVN_STAND_IN(world(), D2COMMON_CanPlaceItemAt,
                      [this](Inventory*, Unit* item, int32_t, int32_t, int32_t, int32_t, int32_t) {
                          // Only the item named "new" can be refused, and only when fits_ is
                          // false, so putting the source back always succeeds.
                          return fits_ || Name(item) != "new" ? 1 : 0;
                      });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffE0310, [](GameInstance*, Unit*) { return 0; });
        MRVN_STAND_IN(world(), D2COMMON_SetItemFlag, [](Unit*, uint32_t, int32_t) {});
        MRVN_STAND_IN(world(), D2COMMON_Ord10892, [this](Unit* item, uint32_t flag, int32_t) {
            // Only calls with this one flag value reach the journal, as "<name>.mark"; calls with
            // other flags leave no trace.
            if (flag == 0x100000) journal_.push_back(Name(item) + ".mark");
        });
        // Writes the value into the world, so later StatOf reads see it, and journals it as
        // "<name>.qty=<value>".
        MRVN_STAND_IN(world(), D2COMMON_SetUnitStat, [this](Unit* unit, int32_t stat, int32_t value, int32_t layer) {
            world().SetBaseStat(unit, stat, value, layer);
            journal_.push_back(Name(unit) + ".qty=" + std::to_string(value));
        });
        MRVN_STAND_IN(world(), D2COMMON_Ord10405, [](Inventory*, Unit*, int32_t) { return 1; });
        // Every call is journaled by unit name; accepted paths end with "10201 player", and the
        // in-place conversions show it twice.
        MRVN_STAND_IN(world(), D2COMMON_Ord10201,
                      [this](Unit* unit, int32_t) { journal_.push_back("10201 " + Name(unit)); });
        // Journals "<name>.put" and always reports success.
        MRVN_STAND_IN(world(), D2COMMON_Ord10050, [this](Inventory*, Unit* item) {
            journal_.push_back(Name(item) + ".put");
            return 1;
        });
        // Each stat update must go to the player's own client and concern stat 70; the value is
        // journaled as "<name>.sent=<value>".
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_SendUnitStatUpdate,
                              [this](Unit* item, int32_t, ClientRecord* client, int32_t, int32_t stat, int32_t value) {
                                  EXPECT_EQ(client, PlayerDataOf(player_)->client);
                                  EXPECT_EQ(stat, 70);
                                  journal_.push_back(Name(item) + ".sent=" + std::to_string(value));
                                  return 0;
                              });
        // Checks that the removal is from the player in this game, journals "remove <name>" and
        // reports success.
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffD39B0, [this](Unit* item, Unit* unit, GameInstance* game) {
            EXPECT_EQ(unit, player_);
            EXPECT_EQ(game, world().game());
            journal_.push_back("remove " + Name(item));
            return 1;
        });
        // Returns 10 for every item. In AFullStackOrAnotherClassChangesNothing an occupant holding
        // 10 or 11 takes nothing while one holding 3 takes a unit, so 10 works as the ceiling in
        // these tests.
        MRVN_STAND_IN(world(), D2COMMON_Ord10463, [](Unit*) { return 10; });
    }

    // Gives "?" for a unit that was never named, so an unexpected unit still shows up readably in
    // a journal mismatch.
    std::string Name(Unit* unit) const {
        auto found = names_.find(unit);
        return found == names_.end() ? "?" : found->second;
    }
    // Maps a class id back to the fixture's label, so "create ..." entries name the class the new
    // item was made from.
    std::string ClassName(int32_t classId) const {
        if (classId == single_->classId) return "SINGLE";
        if (classId == stack_->classId) return "STACK";
        if (classId == neither_->classId) return "NEITHER";
        return "?";
    }
    // Maps a Kind to the matching fixture item; any value other than Single or Stack gives
    // neither_.
    Unit* Source(Kind kind) const { return kind == Kind::Single ? single_ : kind == Kind::Stack ? stack_ : neither_; }

    // Builds a request with the request id and the item's unit id, defaulting to page 0, cell
    // (3,2) and the full message size. A smaller size lets a test send a truncated message; the
    // handler's result is returned unchanged.
    int32_t Send(Unit* item, uint8_t convert, uint8_t page = 0, uint16_t x = 3, uint16_t y = 2,
                 uint32_t size = sizeof(SplitStackRequest)) {
        SplitStackRequest msg{};
        msg.id = kSplitStackRequestId;
        msg.itemId = static_cast<uint32_t>(item->unitId);
        msg.x = x;
        msg.y = y;
        msg.page = page;
        msg.convert = convert;
        return MrvnEdge_HandleSplitStackRequest(world().game(), player_, msg.bytes, size);
    }

    Unit* player_ = nullptr;
    Unit* single_ = nullptr;
    Unit* stack_ = nullptr;
    Unit* neither_ = nullptr;
    // The unit that Ord11148 reports in the requested cell for the source: null means a free cell,
    // the source itself means the item was clicked onto itself.
    Unit* occupantGiven_ = nullptr;
    // Whether the newly created item fits at the requested cell; the source always fits.
    bool fits_ = true;
    // When false, CreateItem returns null, so the path for an item the host could not make can be
    // tested.
    bool createWorks_ = true;
    // The last record CreateItem received, kept for
    // TheNewItemIsMadeFromTheSourceAndTriedAtTheRequestedCell.
    ItemCreateRecord created_{};
    std::map<const Unit*, std::string> names_;
    std::vector<std::string> journal_;
};

TEST_F(SplitStack, EveryCellKindQuantityAndFlagAgainstTheHostCalls) {
    struct Case {
        Cell cell;
        Kind kind;
        int32_t quantity;
        uint8_t convert;
        int32_t result;
        std::string journal;
    };
    // The tail of a stack converted to a single: no quantity is set on the new item, unlike the
    // conversion to a stack on the next line, which sets it to 1.
    const std::string newSingle = "create SINGLE|src.mark|10201 player|new.put";
    const std::string newStack = "create STACK|new.qty=1|src.mark|10201 player|new.put";
    const std::string newSame = "new.qty=1|src.mark|10201 player|new.put";
    // The source goes back with one unit fewer (5 becomes 4), and the new count is sent to the
    // client.
    const std::string keeps4 = "src.put|src.qty=4|src.sent=4|10201 player";
    // For example, Free, Stack, quantity 5, convert 0 gives: create STACK, the new item set to 1,
    // the source marked, the new item put, then the source put back at 4. On a free cell, quantity
    // 1 without conversion is refused with 0 and an empty journal, as is any conversion of the
    // Neither item.
    const Case cases[] = {
        // a free cell
        {Cell::Free, Kind::Single, 1, 0, 0, ""},
        {Cell::Free, Kind::Single, 1, 1, 1, newStack + "|remove src|10201 player"},
        {Cell::Free, Kind::Single, 5, 0, 1, "create SINGLE|" + newSame + "|remove src|10201 player"},
        {Cell::Free, Kind::Single, 5, 1, 1, newStack + "|remove src|10201 player"},
        {Cell::Free, Kind::Stack, 1, 0, 0, ""},
        {Cell::Free, Kind::Stack, 1, 1, 1, newSingle + "|remove src|10201 player"},
        {Cell::Free, Kind::Stack, 5, 0, 1, "create STACK|" + newSame + "|" + keeps4},
        {Cell::Free, Kind::Stack, 5, 1, 1, newSingle + "|" + keeps4},
        {Cell::Free, Kind::Neither, 1, 0, 0, ""},
        {Cell::Free, Kind::Neither, 1, 1, 0, ""},
        {Cell::Free, Kind::Neither, 5, 0, 1, "create NEITHER|" + newSame + "|" + keeps4},
        {Cell::Free, Kind::Neither, 5, 1, 0, ""},
        // the item clicked onto itself: converted in place at quantity 1, whatever the flag
        // (the new item is made and found to fit before the source is removed)
        {Cell::Self, Kind::Single, 1, 0, 1, "create STACK|remove src|new.qty=1|10201 player|new.put|10201 player"},
        {Cell::Self, Kind::Single, 1, 1, 1, "create STACK|remove src|new.qty=1|10201 player|new.put|10201 player"},
        {Cell::Self, Kind::Single, 5, 0, 1, "10201 player"},
        {Cell::Self, Kind::Single, 5, 1, 1, "10201 player"},
        {Cell::Self, Kind::Stack, 1, 0, 1, "create SINGLE|remove src|10201 player|new.put|10201 player"},
        {Cell::Self, Kind::Stack, 1, 1, 1, "create SINGLE|remove src|10201 player|new.put|10201 player"},
        {Cell::Self, Kind::Stack, 5, 0, 1, "10201 player"},
        {Cell::Self, Kind::Stack, 5, 1, 1, "10201 player"},
        {Cell::Self, Kind::Neither, 1, 0, 0, ""},
        {Cell::Self, Kind::Neither, 1, 1, 0, ""},
        {Cell::Self, Kind::Neither, 5, 0, 1, "10201 player"},
        {Cell::Self, Kind::Neither, 5, 1, 1, "10201 player"},
        // another item of the same class with room: one unit moves
        {Cell::Other, Kind::Single, 1, 0, 1, "remove src|occ.qty=4|occ.sent=4|10201 player"},
        {Cell::Other, Kind::Single, 1, 1, 1, "remove src|occ.qty=4|occ.sent=4|10201 player"},
        {Cell::Other, Kind::Single, 5, 0, 1, "src.qty=4|src.sent=4|occ.qty=4|occ.sent=4|10201 player"},
        {Cell::Other, Kind::Single, 5, 1, 1, "src.qty=4|src.sent=4|occ.qty=4|occ.sent=4|10201 player"},
        {Cell::Other, Kind::Stack, 1, 0, 1, "remove src|occ.qty=4|occ.sent=4|10201 player"},
        {Cell::Other, Kind::Stack, 1, 1, 1, "remove src|occ.qty=4|occ.sent=4|10201 player"},
        {Cell::Other, Kind::Stack, 5, 0, 1, "src.qty=4|src.sent=4|occ.qty=4|occ.sent=4|10201 player"},
        {Cell::Other, Kind::Stack, 5, 1, 1, "src.qty=4|src.sent=4|occ.qty=4|occ.sent=4|10201 player"},
        {Cell::Other, Kind::Neither, 1, 0, 1, "remove src|occ.qty=4|occ.sent=4|10201 player"},
        {Cell::Other, Kind::Neither, 1, 1, 1, "remove src|occ.qty=4|occ.sent=4|10201 player"},
        {Cell::Other, Kind::Neither, 5, 0, 1, "src.qty=4|src.sent=4|occ.qty=4|occ.sent=4|10201 player"},
        {Cell::Other, Kind::Neither, 5, 1, 1, "src.qty=4|src.sent=4|occ.qty=4|occ.sent=4|10201 player"},
    };
    // Rebuilding the fixture for each case keeps names, the occupant and stats from the previous
    // case from leaking into the next one.
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        Unit* source = Source(c.kind);
        // Renaming the source to "src" lets the same expected strings serve every kind.
        names_[source] = "src";
        world().SetBaseStat(source, 70, c.quantity);
        if (c.cell == Cell::Self) occupantGiven_ = source;
        // The occupant is a fresh item forced into the source's class and holding 3, so moving one
        // unit gives "occ.qty=4".
        if (c.cell == Cell::Other) {
            occupantGiven_ = world().AddItem("occ ");
            world().PutInInventory(player_, occupantGiven_);
            occupantGiven_->classId = source->classId;
            world().SetBaseStat(occupantGiven_, 70, 3);
            names_[occupantGiven_] = "occ";
        }
        const int32_t result = Send(source, c.convert);
        std::ostringstream label;
        label << "cell " << int(c.cell) << " kind " << int(c.kind) << " q " << c.quantity << " convert "
              << int(c.convert);
        EXPECT_EQ(result, c.result) << label.str();
        EXPECT_EQ(Joined(journal_), c.journal) << label.str();
    }
}

// The source stack holds 5 while the occupant is either at or above 10 in the same class, or holds
// 3 of another class. Each case is accepted with 1, but the only host effect is the Ord10201 call,
// and both quantities stay as they were.
TEST_F(SplitStack, AFullStackOrAnotherClassChangesNothing) {
    world().SetBaseStat(stack_, 70, 5);
    Unit* other = world().AddItem("occ ");
    world().PutInInventory(player_, other);
    occupantGiven_ = other;
    struct Case {
        const char* what;
        int32_t classId;
        int32_t held;
    };
    const Case cases[] = {
        {"full", stack_->classId, 10}, {"over full", stack_->classId, 11}, {"other class", single_->classId, 3}};
    for (const Case& c : cases) {
        journal_.clear();
        other->classId = c.classId;
        world().SetBaseStat(other, 70, c.held);
        EXPECT_EQ(Send(stack_, 0), 1) << c.what;
        EXPECT_EQ(Joined(journal_), "10201 player") << c.what;
        EXPECT_EQ(world().StatOf(stack_, 70), 5);
        EXPECT_EQ(world().StatOf(other, 70), c.held);
    }
}

TEST_F(SplitStack, TheNewItemIsMadeFromTheSourceAndTriedAtTheRequestedCell) {
    struct Case {
        uint8_t page;
        int32_t gridCode;
    };
    // The stash beside the player, for the request on the stash page.
    world().AddLevel(1, 0, true);
    Room* room = world().AddRoom(1, 0, 0, 200, 200);
    world().Place(player_, room, 50, 50);
    Unit* stash = world().AddObject(267);
    world().Place(stash, room, 53, 50);
    // Points the player's interaction at the stash object placed three cells away.
    player_->interactFlag = 1;
    player_->interactUnitType = kUnitObject;
    player_->interactUnitId = stash->unitId;
    // Each case pairs a page with the grid code the handler must pass on: page 0 gives 0, page 3
    // gives 9, and page 4 gives 12.
    for (const Case& c : {Case{0, 0}, Case{3, 9}, Case{4, 12}}) {
        world().ClearCalls();
        journal_.clear();
        // Puts the source on the requested page before the request is sent.
        ItemDataOf(stack_)->storagePage = c.page;
        world().SetBaseStat(stack_, 70, 5);
        // Level 42 and creation value 0x1234 are distinct markers, so the later checks show that
        // the record took them from the source item and from the game.
        static_cast<ItemData*>(stack_->typeData)->itemLevel = 42;
        world().game()->itemCreationValue = 0x1234;
        EXPECT_EQ(Send(stack_, 0, c.page, 0x0102, 0x0304), 1);
        // In Ord11148's arguments, word 0 is the player's inventory; words 1 to 4 are the source,
        // x, y and the grid code; word 7 is the page. The coordinates 0x0102 and 0x0304 keep x and
        // y apart byte by byte.
        EXPECT_EQ(world().Calls(acc::D2COMMON_Ord11148).last()[0], ToWord(player_->inventory));
        EXPECT_EQ(Words(world().Calls(acc::D2COMMON_Ord11148).last().begin() + 1,
                        world().Calls(acc::D2COMMON_Ord11148).last().begin() + 5),
                  (Words{ToWord(stack_), 0x0102, 0x0304, ToWord(c.gridCode)}));
        EXPECT_EQ(world().Calls(acc::D2COMMON_Ord11148).last()[7], c.page);
        // CanPlaceItemAt receives the same x, y and grid code after its first two arguments, then
        // 0 and the page.
        const Words& place = world().Calls(acc::D2COMMON_CanPlaceItemAt).last();
        EXPECT_EQ(Words(place.begin() + 2, place.end()), (Words{0x0102, 0x0304, ToWord(c.gridCode), 0, c.page}));
        EXPECT_EQ(created_.source, player_);
        EXPECT_EQ(created_.game, world().game());
        EXPECT_EQ(created_.itemLevel, 42);
        EXPECT_EQ(created_.itemRecordIndex, stack_->classId);
        EXPECT_EQ(created_.kind, 0);
        EXPECT_EQ(created_.creationValue, 0x1234);
        EXPECT_EQ(created_.quality, kItemQualityNormal);
    }
    // A new item that does not fit there goes no further and is freed by the
    // host's routine for an item never placed; the source is untouched.
    ItemDataOf(stack_)->storagePage = 0;
    // With fits_ false, the journal stops after the creation: no mark, no put and no quantity
    // change. The one extra removed unit is the new item.
    journal_.clear();
    fits_ = false;
    const size_t removedBefore = world().removed().size();
    EXPECT_EQ(Send(stack_, 0), 1);
    EXPECT_EQ(Joined(journal_), "create STACK|10201 player");
    ASSERT_EQ(world().removed().size(), removedBefore + 1);
    EXPECT_EQ(names_[world().removed().back()], "new");
    // Nor one the host could not make.
    journal_.clear();
    // With creation failing, nothing besides the final Ord10201 call happens, and the result is
    // still 1.
    fits_ = true;
    createWorks_ = false;
    EXPECT_EQ(Send(stack_, 0), 1);
    EXPECT_EQ(Joined(journal_), "10201 player");
}

// A new item that does not fit is made before that can be known (a converted
// class has its own footprint): each one goes back to the host's routine for
// an item never placed, so a hundred such requests leave no item behind.
TEST_F(SplitStack, AHundredNewItemsThatDoNotFitLeaveNoItemInTheGame) {
    // All three paths make the new item before learning it does not fit.
    fits_ = false;
    struct Case {
        const char* what;
        Unit* source;
        uint8_t convert;
        Unit* occupant;
    };
    // The three requests are a split of a 5-stack, a conversion of 5 singles, and an in-place
    // conversion of a single holding 1 onto itself.
    for (const Case& c : {Case{"a split", stack_, 0, nullptr}, Case{"a conversion", single_, 1, nullptr},
                          Case{"a conversion in place", single_, 0, single_}}) {
        SCOPED_TRACE(c.what);
        occupantGiven_ = c.occupant;
        world().ClearCalls();
        const size_t removedBefore = world().removed().size();
        for (int i = 0; i < 100; ++i) {
            // The quantity is set again before every request, so each of the hundred requests
            // starts from the same state.
            world().SetBaseStat(c.source, 70, c.occupant != nullptr ? 1 : 5);
            Send(c.source, c.convert);
        }
        // Exactly one creation per request, and exactly one matching removal, each of them an item
        // named "new".
        ASSERT_EQ(world().Calls(acc::D2GAME_CreateItem).calls().size(), 100u);
        ASSERT_EQ(world().removed().size(), removedBefore + 100);
        for (size_t i = removedBefore; i < world().removed().size(); ++i) EXPECT_EQ(Name(world().removed()[i]), "new");
    }
}

TEST_F(SplitStack, RefusalsTouchNothing) {
    world().SetBaseStat(stack_, 70, 5);
    // Sending it with convert 1 below is accepted with 1 but leaves the journal empty.
    Unit* bare = world().AddItem("bar ", 3, kItemQualityMagic);   // neither kind: a magic item
    world().PutInInventory(player_, bare);
    world().SetBaseStat(bare, 70, 5);
    struct Case {
        const char* what;
        std::function<int32_t()> send;
        int32_t result;
    };
    // Pages 1, 2, 5 and 255 are refused with 0; only pages 0, 3 and 4 appear as accepted in the
    // other tests.
    const Case cases[] = {
        {"short message", [&] { return Send(stack_, 0, 0, 3, 2, 10); }, 0},
        {"page 1", [&] { return Send(stack_, 0, 1); }, 0},
        {"page 2", [&] { return Send(stack_, 0, 2); }, 0},
        {"page 5", [&] { return Send(stack_, 0, 5); }, 0},
        {"page 255", [&] { return Send(stack_, 0, 255); }, 0},
        {"no game",
         [&] {
             // These messages carry only the item id; the request id stays zero.
             SplitStackRequest msg{};
             msg.itemId = static_cast<uint32_t>(stack_->unitId);
             return MrvnEdge_HandleSplitStackRequest(nullptr, player_, msg.bytes, sizeof msg);
         },
         0},
        {"a monster",
         [&] {
             SplitStackRequest msg{};
             msg.itemId = static_cast<uint32_t>(stack_->unitId);
             return MrvnEdge_HandleSplitStackRequest(world().game(), world().AddMonster(3), msg.bytes, sizeof msg);
         },
         0},
        {"no such item",
         [&] {
             SplitStackRequest msg{};
             msg.itemId = 0xDEAD;
             return MrvnEdge_HandleSplitStackRequest(world().game(), player_, msg.bytes, sizeof msg);
         },
         0},
        {"not a quantity item", [&] { return Send(bare, 1); }, 1},
    };
    for (const Case& c : cases) {
        world().ClearCalls();
        journal_.clear();
        EXPECT_EQ(c.send(), c.result) << c.what;
        EXPECT_TRUE(journal_.empty()) << c.what << ": " << Joined(journal_);
        // No refusal gets as far as trying the requested cell.
        EXPECT_TRUE(world().Calls(acc::D2COMMON_Ord11148).calls().empty()) << c.what;
    }
    // The host's own check may take the request first.
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffCCE20, [](GameInstance*, uint32_t, Unit*) { return 1; });
    EXPECT_EQ(Send(stack_, 0), 1);
    EXPECT_TRUE(journal_.empty());
}

// ---- skill points ---------------------------------------------------------------------------

class SkillPoints : public testing::WorldTest {
protected:
    // Given required level 6 in SetUp; the case table's limits are worked out from that.
    static constexpr int32_t kSkill = 36;

    void SetUp() override {
        WorldTest::SetUp();
        // Records exist for ids 0 to 99, so ids 100 and 0xFFFF have none.
        skills_ = world().MakeSkillRecords(100);
        skills_[kSkill].requiredLevel = 6;
        player_ = world().AddPlayer("Alice");
        // The value returned here is the host's admission answer: 0 lets the request through,
        // while 2 and other values come back as described in RefusalsAndTheHostsAdmissionCheck.
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffCB610, [this](Unit*, int32_t) { return admission_; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off8D5F0,
                              [](ClientRecord*, int32_t, Unit*, int32_t, int32_t) { return 0; });
        // Without the skill, this returns null, which the handler treats as a skill not had yet.
        MRVN_STAND_IN(world(), D2COMMON_Ord10708,
                      [this](Unit*, int32_t, int32_t) { return hasSkill_ ? skill_ : nullptr; });
        MRVN_STAND_IN(world(), D2COMMON_GetSkillLevel, [this](Unit*, UnitSkill*, int32_t) { return current_; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off1740, [this](int32_t) { return cap_; });
        // Counts every add and fails only the failAt_-th one; the default of -1 never matches, so
        // no add fails.
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off9FAE0, [this](int32_t, Unit*) { return ++adds_ == failAt_ ? 0 : 1; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10418, [](Unit*) { return 0; });
        MRVN_STAND_IN(world(), D2GAME_Off96FA0, [](GameInstance*, Unit*) {});
        skill_ = world().Allocate<UnitSkill>(0x40);
    }

    int32_t Send(Unit* unit, uint32_t size, uint8_t count, uint16_t skill = kSkill) {
        SkillPointRequest msg{};
        msg.id = kSkillPointRequestId;
        msg.skillId = skill;
        msg.count = count;
        return MrvnEdge_HandleSkillPointRequest(world().game(), unit, msg.bytes, size);
    }
    // Counts calls to Off8D5F0, which the tests call the notice sent to the client.
    size_t Notices() { return world().Calls(acc::D2GAME_Off8D5F0).calls().size(); }

    SkillRecord* skills_ = nullptr;
    Unit* player_ = nullptr;
    UnitSkill* skill_ = nullptr;
    int32_t admission_ = 0;
    bool hasSkill_ = true;
    int32_t current_ = 2;
    int32_t cap_ = 20;
    int32_t adds_ = 0;
    int32_t failAt_ = -1;
};

// Result 1 means accepted and 2 means refused. For example, level 10 minus required 6 plus 1 minus
// current 2 gives 3 adds out of the 20 asked; at level 7 the same sum is 0, so the request is
// refused. A 3-byte request adds one point whatever its count. With the skill not had, the current
// of 7 and cap of 3 are not applied, and 30 asked still stops at 20 adds.
TEST_F(SkillPoints, TheCountIsCutByLevelCapAndUnspentPoints) {
    struct Case {
        const char* what;
        uint32_t size;
        uint8_t count;
        bool hasSkill;
        int32_t current, cap, level, unspent;
        int32_t result, adds;
        size_t notices;
    };
    const Case cases[] = {
        {"a 3-byte request adds one", 3, 9, true, 2, 20, 40, 30, 1, 1, 0},
        {"a 4-byte request with count 0", 4, 0, true, 2, 20, 40, 30, 2, 0, 0},
        {"the count asked", 4, 5, true, 2, 20, 40, 30, 1, 5, 0},
        {"cut to level + 1 - required - current", 4, 20, true, 2, 20, 10, 30, 1, 3, 0},
        {"level too low for any", 4, 20, true, 2, 20, 7, 30, 2, 0, 0},
        {"cut at the cap", 4, 5, true, 19, 20, 99, 30, 1, 1, 0},
        {"at the cap: refused with the notice", 4, 5, true, 20, 20, 99, 30, 2, 0, 1},
        {"above the cap", 4, 5, true, 25, 20, 99, 30, 2, 0, 1},
        {"a skill not had yet: 0 of 20", 4, 30, false, 7, 3, 99, 30, 1, 20, 0},
        {"cut to the unspent points", 4, 9, true, 2, 20, 40, 2, 1, 2, 0},
        {"no unspent points", 4, 9, true, 2, 20, 40, 0, 2, 0, 0},
    };
    for (const Case& c : cases) {
        world().ClearCalls();
        adds_ = 0;
        hasSkill_ = c.hasSkill;
        current_ = c.current;
        cap_ = c.cap;
        // Stat 12 takes the case's level and stat 5 takes its unspent points.
        world().SetBaseStat(player_, 12, c.level);
        world().SetBaseStat(player_, 5, c.unspent);
        EXPECT_EQ(Send(player_, c.size, c.count), c.result) << c.what;
        EXPECT_EQ(adds_, c.adds) << c.what;
        EXPECT_EQ(Notices(), c.notices) << c.what;
        // Ord10418 and Off96FA0 are each called once exactly when the request is accepted, and not
        // at all on a refusal.
        const size_t refreshed = c.result == 1 ? 1u : 0u;
        EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10418).calls().size(), refreshed) << c.what;
        EXPECT_EQ(world().Calls(acc::D2GAME_Off96FA0).calls().size(), refreshed) << c.what;
    }
}

// An admission answer of 2 is passed back with a notice, and 5 is passed back without one. A
// monster sender, a skill without a record and a 2-byte message are refused with 2 before the
// host's check is reached. None of these add a point.
TEST_F(SkillPoints, RefusalsAndTheHostsAdmissionCheck) {
    world().SetBaseStat(player_, 12, 40);
    world().SetBaseStat(player_, 5, 30);
    struct Case {
        const char* what;
        int32_t admission;
        Unit* unit;
        uint16_t skill;
        uint32_t size;
        int32_t result;
        size_t notices;
        size_t hostChecks;
    };
    Unit* wolf = world().AddMonster(7);
    const Case cases[] = {
        {"admission refused: the notice", 2, player_, kSkill, 4, 2, 1, 1},
        {"another admission answer goes back as it is", 5, player_, kSkill, 4, 5, 0, 1},
        {"a monster is no sender: refused before the host's check", 0, wolf, kSkill, 4, 2, 0, 0},
        {"a skill without a record", 0, player_, 100, 4, 2, 0, 0},
        {"a skill far beyond the table", 0, player_, 0xFFFF, 4, 2, 0, 0},
        {"a message too short", 0, player_, kSkill, 2, 2, 0, 0},
    };
    for (const Case& c : cases) {
        world().ClearCalls();
        adds_ = 0;
        admission_ = c.admission;
        EXPECT_EQ(Send(c.unit, c.size, 3, c.skill), c.result) << c.what;
        EXPECT_EQ(Notices(), c.notices) << c.what;
        EXPECT_EQ(world().Calls(acc::D2GAME_OffCB610).calls().size(), c.hostChecks) << c.what;
        EXPECT_EQ(adds_, 0) << c.what;
    }
    admission_ = 0;
    world().ClearCalls();
    EXPECT_EQ(Send(player_, 4, 3), 1);
    // The notice's arguments are the player's client, 0, the player, 1 and 0.
    const Words notice = {ToWord(PlayerDataOf(player_)->client), 0, ToWord(player_), 1, 0};
    admission_ = 2;
    Send(player_, 4, 3);
    EXPECT_EQ(world().Calls(acc::D2GAME_Off8D5F0).last(), notice);

    admission_ = 0;
    SkillPointRequest msg{};
    // A null game or a null unit gets result 3.
    EXPECT_EQ(MrvnEdge_HandleSkillPointRequest(nullptr, player_, msg.bytes, 4), 3);
    EXPECT_EQ(MrvnEdge_HandleSkillPointRequest(world().game(), nullptr, msg.bytes, 4), 3);
}

// The second add fails, so the request stops after 2 of the 5 adds, returns 2, and skips the
// refresh.
TEST_F(SkillPoints, AFailingAddStopsWithRefusal) {
    world().SetBaseStat(player_, 12, 40);
    world().SetBaseStat(player_, 5, 30);
    failAt_ = 2;
    EXPECT_EQ(Send(player_, 4, 5), 2);
    EXPECT_EQ(adds_, 2);
    EXPECT_TRUE(world().Calls(acc::D2COMMON_Ord10418).calls().empty());
}

// ---- NPC trade refresh ------------------------------------------------------------------------

class NpcInteract : public testing::WorldTest {
protected:
    // Puts a standing NPC of class 154 at (100,100) and the player at (96,97) in one room of level
    // 1. The player is interacting with the NPC, and the NPC's record has trade set to 1.
    void SetUp() override {
        WorldTest::SetUp();
        steps_.clear();
        player_ = world().AddPlayer("Alice");
        npc_ = world().AddMonster(154);
        npc_->mode = 1;   // standing
        world().AddLevelRecord(1);
        Room* room = world().AddRoom(1);
        world().Place(npc_, room, 100, 100);
        world().Place(player_, room, 96, 97);
        record_ = world().Allocate<NpcRecord>(0x20);
        record_->trade = 1;
        player_->interactFlag = 1;
        player_->interactUnitType = kUnitMonster;
        player_->interactUnitId = npc_->unitId;
        // The record is found only for class 154, which the "no NPC record" case breaks by
        // changing the class to 155.
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_FindNpcRecord, [this](int32_t*, GameInstance*, int32_t classId) {
            return classId == 154 ? record_ : nullptr;
        });
        for (HostAccessor* step : {&acc::D2GAME_Off8F620})
            world().StandBridged(*step, [this](Unit*, GameInstance*, Unit*) {
                steps_.push_back("8F620");
                return 0;
            });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffBE2A0, [this](NpcRecord* r, Unit* p, GameInstance* g, Unit* n) {
            EXPECT_EQ(r, record_);
            EXPECT_EQ(p, player_);
            EXPECT_EQ(g, world().game());
            EXPECT_EQ(n, npc_);
            steps_.push_back("BE2A0");
            return 0;
        });
        // The call must be for the NPC with flag 1.
        MRVN_STAND_IN(world(), D2COMMON_Ord10201, [this](Unit* unit, int32_t flag) {
            EXPECT_EQ(unit, npc_);
            EXPECT_EQ(flag, 1);
            steps_.push_back("10201");
        });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffBF810, [this](Unit*, GameInstance*, Unit*, int32_t, int32_t) {
            steps_.push_back("BF810");
            return 0;
        });
    }
    // The full message is 5 bytes; 4 bytes is treated as too short.
    int32_t Send(uint32_t size = 5) {
        NpcInteractRequest msg{};
        msg.id = kNpcInteractRequestId;
        msg.npcId = static_cast<uint32_t>(npc_->unitId);
        return MrvnEdge_HandleNpcInteractRequest(world().game(), player_, msg.bytes, size);
    }
    Unit* player_ = nullptr;
    Unit* npc_ = nullptr;
    NpcRecord* record_ = nullptr;
    std::vector<std::string> steps_;
    uint32_t size_ = 5;
};

// A refresh is the four host steps in the fixed order 8F620, BE2A0, 10201, BF810. The handler
// returns 0 whether or not it refreshes.
TEST_F(NpcInteract, TheStoreIsRefreshedOnlyForTheNpcThePlayerTalksTo) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        bool refreshed;
    };
    const Case cases[] = {
        {"talking to the NPC", [] {}, true},
        {"not interacting", [&] { player_->interactFlag = 0; }, false},
        {"interacting with an object", [&] { player_->interactUnitType = kUnitObject; }, false},
        {"another NPC", [&] { player_->interactUnitId = npc_->unitId + 1; }, false},
        {"no NPC record", [&] { npc_->classId = 155; }, false},
        {"an NPC record without trade", [&] { record_->trade = 0; }, false},
        {"in a map level of map type 18",
         [&] {
             // Both units are moved to a room of level 140. With map type 18 that level refuses
             // the refresh, while map type 17 allows it, as does map type 18 in level 1.
             npc_->path->room = player_->path->room = world().AddRoom(140);
             world().game()->mapType = 18;
         },
         false},
        {"in a map level of another map type",
         [&] {
             npc_->path->room = player_->path->room = world().AddRoom(140);
             world().game()->mapType = 17;
         },
         true},
        {"in another level", [&] { npc_->path->room = world().AddRoom(2); }, false},
        {"dying", [&] { npc_->mode = 0; }, false},
        {"dead", [&] { npc_->mode = 12; }, false},
        {"map type 18 outside map levels", [&] { world().game()->mapType = 18; }, true},
        {"a message too short", [&] { size_ = 4; }, false},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        size_ = 5;
        c.arrange();
        EXPECT_EQ(Send(size_), 0) << c.what;
        EXPECT_EQ(Joined(steps_), c.refreshed ? "8F620|BE2A0|10201|BF810" : "") << c.what;
    }
}

// ---- player options ---------------------------------------------------------------------------

using PlayerOptions = testing::WorldTest;

// Kind 0 stores the value as the chosen auras and triggers SetUnitState. Kind 1 with value 1
// starts the meter or keeps a running count, and value 0 resets it to 0. Kind 2 with value 1 sets
// the lock. Kind 3, unknown kinds, and 0x55 for kinds 1 and 2 change nothing. Every request
// returns 0.
TEST_F(PlayerOptions, EachKindIsKeptInItsPlaceOnTheServer) {
    struct Case {
        uint32_t kind;
        uint32_t value;
        int32_t meterBefore;
        uint32_t auras;
        int32_t meter, lock;
        bool auraRefresh;
    };
    const Case cases[] = {
        {0, 0x55, 0, 0x55, 0, 0, true},
        {1, 1, 0, 0, 1, 0, false},   // the damage meter starts
        {1, 1, 9, 0, 9, 0, false},   // a running meter keeps its count
        {1, 0, 9, 0, 0, 0, false},   // and stops
        {2, 1, 0, 0, 0, 1, false},
        {3, 0x55, 9, 0, 9, 0, false},
        {0xFFFFFFFF, 0x55, 0, 0, 0, 0, false},
        // out of range for its kind: nothing changes (the hostile-client tests cover the rest)
        {1, 0x55, 0, 0, 0, 0, false},
        {2, 0x55, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        // A new player for each case, so every field starts fresh apart from the meter count the
        // case sets.
        Unit* player = world().AddPlayer("Alice");
        PlayerDataOf(player)->meterSampleCount = c.meterBefore;
        world().ClearCalls();
        PlayerOptionRequest msg{};
        msg.id = kPlayerOptionRequestId;
        msg.kind = c.kind;
        msg.value = c.value;
        EXPECT_EQ(MrvnEdge_HandlePlayerOptionRequest(world().game(), player, msg.bytes, sizeof msg), 0) << c.kind;
        EXPECT_EQ(PlayerDataOf(player)->chosenAuras, c.auras) << c.kind;
        EXPECT_EQ(PlayerDataOf(player)->meterSampleCount, c.meter) << c.kind << " " << c.value;
        EXPECT_EQ(PlayerDataOf(player)->equipmentLock, c.lock) << c.kind;
        EXPECT_EQ(!world().Calls(acc::D2COMMON_SetUnitState).calls().empty(), c.auraRefresh) << c.kind;
    }
    // A short message and a unit without player data change nothing.
    Unit* player = world().AddPlayer("Bob");
    PlayerOptionRequest msg{};
    msg.id = kPlayerOptionRequestId;
    msg.kind = kPlayerOptionEquipmentLock;
    msg.value = 1;
    // An 8-byte message is refused; the next two calls use 9 bytes, so their refusal comes from
    // the unit, a monster or null.
    EXPECT_EQ(MrvnEdge_HandlePlayerOptionRequest(world().game(), player, msg.bytes, 8), 0);
    EXPECT_EQ(PlayerDataOf(player)->equipmentLock, 0);
    EXPECT_EQ(MrvnEdge_HandlePlayerOptionRequest(world().game(), world().AddMonster(3), msg.bytes, 9), 0);
    EXPECT_EQ(MrvnEdge_HandlePlayerOptionRequest(world().game(), nullptr, msg.bytes, 9), 0);
}

}   // namespace
}   // namespace mrvn
