// One taken from a stack before the host's item-giving routine, and put back
// when the host gives nothing, on the simulated world.
#include <gtest/gtest.h>

#include <vector>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/rules/StackConsume.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

// Passed to the host as it is; the hook only forwards it.
constexpr int32_t kRecord = 321;

using StackConsume = testing::WorldTest;

// Above quantity 1, stat 70 drops by one and the host is handed no item. An update with the new
// quantity goes to the unit's client. If the host answers 0, the quantity is put back and a second
// update follows. At 0 or 1 nothing changes and the item itself is handed on.
TEST_F(StackConsume, AStackLosesOneAndIsPutBackWhenTheHostGivesNothing) {
    int32_t answer = 1;
    // Captured by reference, so each case sets what the host answers.
    auto& give = MRVN_STAND_IN(world(), D2GAME_Off6B070, [&](GameInstance*, Unit*, int32_t, Unit*) { return answer; });
    auto& update = MRVN_STAND_IN_BRIDGED(
        world(), D2GAME_SendUnitStatUpdate,
        [](Unit*, uint32_t, ClientRecord*, uint32_t, uint32_t, uint32_t) -> uint32_t { return 0; });
    Unit* player = world().AddPlayer("Alice");
    const uint32_t client = ToWord(PlayerDataOf(player)->client);
    Unit* monster = world().AddMonster(7);
    const uint32_t game = ToWord(world().game());

    struct Case {
        const char* what;
        Unit* unit;
        int32_t quantity;
        int32_t answer;
        bool withheld;             // the host is handed no item
        int32_t after;             // stat 70 afterwards
        std::vector<Words> sent;   // the updates to the unit's client
    };
    const Case cases[] = {
        {"quantity 1: unchanged", player, 1, 1, false, 1, {}},
        {"quantity 0: unchanged", player, 0, 1, false, 0, {}},
        {"quantity 5 given: 4", player, 5, 1, true, 4, {{0, 0, client, 1, 70, 4}}},
        {"quantity 5, nothing given: 5 again",
         player,
         5,
         0,
         true,
         5,
         {{0, 0, client, 1, 70, 4}, {0, 0, client, 1, 70, 5}}},
        {"a unit without a client: no update", monster, 5, 1, true, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Unit* item = world().AddItem("tsc ", 22);
        world().SetBaseStat(item, kStatQuantity, c.quantity);
        answer = c.answer;
        // Cleared so last() and calls() describe this case only.
        give.clear();
        update.clear();
        EXPECT_EQ(ConsumeOneFromStackHook(world().game(), c.unit, kRecord, item), c.answer);
        ASSERT_EQ(give.calls().size(), 1u);
        EXPECT_EQ(give.last(), (Words{game, ToWord(c.unit), kRecord, c.withheld ? 0u : ToWord(item)}));
        EXPECT_EQ(world().StatOf(item, kStatQuantity), c.after);
        std::vector<Words> sent = update.calls();
        // The first word must be the item; it is then zeroed, so the table need not know the
        // item's address.
        for (Words& words : sent) {
            EXPECT_EQ(words[0], ToWord(item));
            words[0] = 0;
        }
        EXPECT_EQ(sent, c.sent);
    }
    // No item: handed on as it is.
    answer = 0;
    give.clear();
    // A null item reaches the host as 0, and the host's answer is returned.
    EXPECT_EQ(ConsumeOneFromStackHook(world().game(), player, kRecord, nullptr), 0);
    EXPECT_EQ(give.last(), (Words{game, ToWord(player), kRecord, 0}));
}

}   // namespace
}   // namespace mrvn
