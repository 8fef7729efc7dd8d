// Walks over a unit's attached stat lists, the room link, and the state-list
// reads (transient states cleared; a player's timer message), on the
// simulated world.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/rules/StatRules.h"
#include "morvane/shared/CustomMessages.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;

// Fixture over the simulated world; its helper builds lists and hangs them on a unit's attached
// chains, so the walks below have a known order to search.
class StatListWalks : public testing::WorldTest {
protected:
    // Two chains on a unit's main list: A (+0x3C) and B (+0x40).
    StatList* OnChain(Unit* unit, bool second, uint32_t flags, int32_t state, int32_t ownerType = 6,
                      int32_t ownerId = -1) {
        // Expiry is passed as 0; only flags, state and owner matter to the walks tested here.
        StatList* list = world().NewStatList(flags, state, 0, ownerType, ownerId);
        // second picks chain B, otherwise chain A; both chains hang off the unit's main list.
        StatList** head = second ? &unit->statList->attachedChainB : &unit->statList->attachedChainA;
        // Walking a pointer to the link slot lets the same write either set the head of an empty
        // chain or append after its last list, so lists keep the order in which OnChain was
        // called.
        StatList** link = head;
        while (*link != nullptr) link = &(*link)->next;
        *link = list;
        // Each list records the unit it hangs on.
        list->ownerUnit = unit;
        return list;
    }
};

// With 0x2000 in the flags the search runs over chain B, without it over chain A, and it returns
// the first list sharing a flag bit. For example, 0x60 meets a1 (0x20) before a2, while 0x2000
// alone matches neither list on chain B.
TEST_F(StatListWalks, ListForFlagsTakesTheChainNamedBy0x2000) {
    Unit* unit = world().AddMonster(1);
    StatList* a1 = OnChain(unit, false, 0x20, 1);
    StatList* a2 = OnChain(unit, false, 0x40 | 0x2000, 2);
    StatList* b1 = OnChain(unit, true, 0x40, 3);
    StatList* b2 = OnChain(unit, true, 0x800, 4);
    struct Case {
        StatList* start;
        uint32_t flags;
        StatList* expected;
    };
    // Starting from an attached list instead of the main list walks along next from that list:
    // from a1, 0x40 reaches a2, while from a2 nothing follows.
    const Case cases[] = {
        {unit->statList, 0x40, a2},
        {unit->statList, 0x60, a1},
        {unit->statList, 0x2040, b1},
        {unit->statList, 0x2800, b2},
        {unit->statList, 0x2000, nullptr},   // 0x2000 alone names no list
        {unit->statList, 0x100, nullptr},
        {a2, 0x20, nullptr},   // a list that holds no sub-lists walks on from itself
        {a1, 0x40, a2},
        {nullptr, 0x40, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindStatListForFlags(c.start, c.flags), c.expected) << std::hex << c.flags;
        // The global-scope entry of the same name must give the same answers as the one in mrvn.
        EXPECT_EQ(::FindStatListForFlags(c.start, c.flags), c.expected);
    }
}

// Key lookup takes the first list with that state, chain A before chain B; the source lookup also
// requires the list's owner to be the given unit.
TEST_F(StatListWalks, NodesByKeyAndBySource) {
    Unit* unit = world().AddPlayer("P");
    Unit* caster = world().AddPlayer("C");
    Unit* monster = world().AddMonster(3);
    // Chain A gets a (50) then a2 (60), and chain B gets b (60) then b2 (50), so each state sits
    // on both chains under different owners.
    StatList* a = OnChain(unit, false, 0, 50, kUnitMonster, monster->unitId);
    StatList* b = OnChain(unit, true, 0, 60, kUnitPlayer, caster->unitId);
    StatList* a2 = OnChain(unit, false, 0, 60, kUnitMonster, monster->unitId);
    StatList* b2 = OnChain(unit, true, 0, 50, kUnitPlayer, caster->unitId);

    EXPECT_EQ(MrvnEdge_FindStatListNodeByKey(unit->statList, 50), a);
    // b was attached before a2, yet a2 wins because chain A is searched first.
    EXPECT_EQ(MrvnEdge_FindStatListNodeByKey(unit->statList, 60), a2) << "chain A first";
    EXPECT_EQ(MrvnEdge_FindStatListNodeByKey(unit->statList, 70), nullptr);
    EXPECT_EQ(MrvnEdge_FindStatListNodeByKey(unit->statList, 0), nullptr);
    // Starting from an attached list finds nothing, even though a itself carries state 50.
    EXPECT_EQ(MrvnEdge_FindStatListNodeByKey(a, 50), nullptr) << "not a unit's main list";
    // Repeating the first lookup shows the misses above left nothing behind that changes it.
    EXPECT_EQ(MrvnEdge_FindStatListNodeByKey(unit->statList, 50), a);

    EXPECT_EQ(FindStatListNodeFor(unit, 50, caster), b2);
    EXPECT_EQ(FindStatListNodeFor(unit, 60, caster), b);
    EXPECT_EQ(FindStatListNodeFor(unit, 60, monster), a2);
    // The unit owns none of its own lists, so naming itself as source finds nothing.
    EXPECT_EQ(FindStatListNodeFor(unit, 50, unit), nullptr);
    EXPECT_EQ(FindStatListNodeFor(unit, 50, nullptr), nullptr);
    EXPECT_EQ(FindStatListNodeFor(nullptr, 50, caster), nullptr);
}

// A link puts the unit at the head of the room's list, ahead of the previous head, logs one
// RefreshUnit for it, and returns 1.
TEST_F(StatListWalks, LinkIntoRoomCountsPlayersAndCountedMonsters) {
    MRVN_STAND_IN(world(), D2COMMON_Ord10830, [](Unit* u) { return u->classId == 2 ? 2 : 1; });
    Room* room = world().AddRoom(5);
    Unit* resident = world().AddObject(1);
    // A resident already at the head checks that the first link chains onto it rather than
    // starting a new list.
    room->firstUnit = resident;
    struct Case {
        Unit* unit;
        int32_t count;
    };
    // Expected counts are cumulative: the player takes the count from 0 to 1, the class-2 monster
    // takes it to 2, and the last two leave it at 2.
    const Case cases[] = {
        {world().AddPlayer("P"), 1},
        {world().AddMonster(2), 2},
        {world().AddMonster(7), 2},
        {world().AddObject(4), 2},
    };
    Unit* previous = resident;
    for (const Case& c : cases) {
        EXPECT_EQ(::LinkUnitIntoRoomHook(c.unit, room, 0xDEAD), 1u);
        EXPECT_EQ(room->firstUnit, c.unit);
        EXPECT_EQ(c.unit->roomNext, previous);
        EXPECT_EQ(room->occupantCount, c.count);
        EXPECT_EQ(world().UnitLog(c.unit), std::vector<std::string>{"RefreshUnit"});
        previous = c.unit;
    }
    // A null unit or a null room returns 0 and leaves the count at 2.
    EXPECT_EQ(::LinkUnitIntoRoomHook(nullptr, room, 0), 0u);
    EXPECT_EQ(::LinkUnitIntoRoomHook(world().AddPlayer("Q"), nullptr, 0), 0u);
    EXPECT_EQ(room->occupantCount, 2);
}

// The state-33 list attached to the player is found through D2COMMON_GetStatListByState, whose
// last call carries the player and the state; a null unit yields null.
TEST_F(StatListWalks, StateListAfterClearingTransientStates) {
    Unit* player = world().AddPlayer("P");
    StatList* wanted = world().NewStatList(0, 33);
    world().Attach(player, wanted);
    world().SetState(player, 33, true);
    EXPECT_EQ(MrvnEdge_GetStateListAfterClearing(player, 33), wanted);
    EXPECT_EQ(world().Calls(acc::D2COMMON_GetStatListByState).last(), (std::vector<uint32_t>{ToWord(player), 33}));
    EXPECT_EQ(MrvnEdge_GetStateListAfterClearing(nullptr, 33), nullptr);
}

// ---- the state timer message ------------------------------------------------------------

constexpr uint32_t kFrame = 5000;

// Builds the expected 16-byte message: byte 0x83, then five 2-byte fields (state, skill, level, a,
// b) at offsets 1 to 9, a 1-byte kind at 11 and a 4-byte duration at 12.
std::vector<uint8_t> TimerBytes(int32_t state, int32_t skill, int32_t level, int32_t a, int32_t b, uint8_t kind,
                                uint32_t duration) {
    std::vector<uint8_t> bytes(16);
    // memcpy of the first width bytes of a uint32_t writes its low-order bytes on a little-endian
    // host, so a 2-byte field holds the value truncated to 16 bits.
    auto put = [&](size_t at, uint32_t value, size_t width) { std::memcpy(&bytes[at], &value, width); };
    put(0, 0x83, 1);
    put(1, static_cast<uint32_t>(state), 2);
    put(3, static_cast<uint32_t>(skill), 2);
    put(5, static_cast<uint32_t>(level), 2);
    put(7, static_cast<uint32_t>(a), 2);
    put(9, static_cast<uint32_t>(b), 2);
    put(11, kind, 1);
    put(12, duration, 4);
    return bytes;
}

// Duration is expiry minus the current frame, e.g. 5250 - 5000 = 250 in the plain case, where kind
// 1 marks a plain timer; the listed states fill a and b and change the kind.
TEST_F(StatListWalks, TimerMessagesAsOneTable) {
    world().game()->frame = kFrame;
    // Skill 91's aura state 14 lets the last case find a skill for state 14 when the list names
    // none; it is sent with level 0.
    SkillRecord* skills = world().MakeSkillRecords(300);
    skills[77].id = 77;
    skills[77].calcs[1] = 9;
    skills[77].parameters[5] = 640;
    skills[91].id = 91;
    skills[91].auraState = 14;
    // With calc*100 + skill + level, calc 9 of skill 77 gives 981 (900 + 77 + 4) at level 4 and
    // 983 at level 6.
    MRVN_STAND_IN(world(), D2COMMON_EvaluateSkillCalc,
                  [](Unit*, int32_t calc, int32_t skill, int32_t level) { return calc * 100 + skill + level; });
    struct Case {
        const char* what;
        int32_t state;
        uint32_t expiry;
        bool skillInFields;                               // else stats 350 and 351
        std::vector<std::pair<int32_t, int32_t>> stats;   // the list's own stats
        std::vector<uint8_t> bytes;                       // empty: nothing sent
    };
    // State 14 with no expiry takes its duration from stat 132 divided by 256 (2560 gives 10, kind
    // 4). An expiry equal to the frame counts as expired: state 151 then falls back to 512 / 256 =
    // 2, while state 94 sends nothing.
    const Case cases[] = {
        {"a plain timed state", 30, kFrame + 250, true, {}, TimerBytes(30, 77, 4, 0, 0, 1, 250)},
        {"state 94: stat 169 and the level", 94, kFrame + 10, true, {{169, 55}}, TimerBytes(94, 77, 4, 55, 4, 3, 10)},
        {"state 117: stat 169 and the skill calc",
         117,
         kFrame + 10,
         true,
         {{169, 55}},
         TimerBytes(117, 77, 4, 55, 900 + 77 + 4, 3, 10)},
        {"state 120",
         120,
         kFrame + 1,
         false,
         {{169, 2}, {350, 77}, {351, 6}},
         TimerBytes(120, 77, 6, 2, 900 + 77 + 6, 3, 1)},
        {"state 122: stat 318 and 3", 122, kFrame + 7, true, {{318, 12}}, TimerBytes(122, 77, 4, 12, 3, 2, 7)},
        {"state 127: stat 323 and 3", 127, kFrame + 7, true, {{323, 13}}, TimerBytes(127, 77, 4, 13, 3, 2, 7)},
        {"state 238: stat 208 and the skill's +0x15C",
         238,
         kFrame + 3,
         true,
         {{208, 9}},
         TimerBytes(238, 77, 4, 9, 640, 3, 3)},
        {"state 14 without expiry: stat 132 / 256", 14, 0, true, {{132, 2560}}, TimerBytes(14, 77, 4, 0, 0, 4, 10)},
        {"state 151 expired", 151, kFrame, true, {{132, 512}}, TimerBytes(151, 77, 4, 0, 0, 4, 2)},
        {"state 14 pending: a plain timer", 14, kFrame + 5, true, {{132, 2560}}, TimerBytes(14, 77, 4, 0, 0, 1, 5)},
        {"state 94 expired sends nothing", 94, kFrame, true, {{169, 55}}, {}},
        {"the state's skill without one on the list", 14, kFrame + 5, false, {}, TimerBytes(14, 91, 0, 0, 0, 1, 5)},
    };
    // Each case gets a fresh player and cleared call records, so only that case's message can
    // appear in SentTo.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world().ClearCalls();
        Unit* player = world().AddPlayer("P");
        StatList* list = world().NewStatList(0, c.state, c.expiry);
        // The comma operator sets both fields; cases without them leave skill and level to stats
        // 350 and 351.
        if (c.skillInFields) list->skillId = 77, list->skillLevel = 4;
        for (auto [stat, value] : c.stats) world().SetListStat(list, stat, value);
        world().Attach(player, list);
        // The list comes back whether or not a message goes out.
        EXPECT_EQ(MrvnEdge_GetStateListAndSendBuffTimer(player, c.state), list);
        const auto sent = world().SentTo(PlayerDataOf(player)->client);
        if (c.bytes.empty()) {
            EXPECT_TRUE(sent.empty());
        } else {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].bytes, c.bytes);
        }
    }
}

// A monster holding the state still gets its list back but no message, and a player without the
// state gets null; nothing is sent to anyone.
TEST_F(StatListWalks, OnlyAPlayerWithTheStateHearsOfIt) {
    world().game()->frame = kFrame;
    Unit* monster = world().AddMonster(3);
    StatList* list = world().NewStatList(0, 30, kFrame + 9);
    world().Attach(monster, list);
    EXPECT_EQ(MrvnEdge_GetStateListAndSendBuffTimer(monster, 30), list);
    Unit* player = world().AddPlayer("P");
    EXPECT_EQ(MrvnEdge_GetStateListAndSendBuffTimer(player, 30), nullptr);
    EXPECT_TRUE(world().sent().empty());
}

}   // namespace
}   // namespace mrvn
