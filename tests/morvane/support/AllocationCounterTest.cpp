#include "tests/morvane/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn::testing {
namespace {

TEST(AllocationCounter, CountsNewAndMallocFamilyOnlyWhileScoped) {
    AllocationScope outer;
    EXPECT_EQ(outer.count(), 0u);
    {
        AllocationScope inner;
        auto owned = std::make_unique<int>(5);
        void* raw = std::malloc(16);
        raw = std::realloc(raw, 64);
        void* zeroed = std::calloc(4, 4);
        std::free(zeroed);
        std::free(raw);
        // The counted calls are make_unique, malloc, realloc and calloc; free counts nothing.
        EXPECT_EQ(inner.count(), 4u);
    }
    // The outer scope began earlier, so it sees the inner scope's four as well; nesting resets
    // nothing.
    EXPECT_EQ(outer.count(), 4u);
}

TEST(AllocationCounter, FailingAllocationsRefuseThrowingNewsAfterTheAllowance) {
    std::unique_ptr<int> first, second;
    bool threw = false;
    void* raw = nullptr;
    int* quiet = nullptr;
    bool refused = false;
    {
        // With an allowance of 1, the first make_unique takes the one success, and the second
        // finds none left, marks the refusal and throws std::bad_alloc.
        FailingAllocations failing(1);
        first = std::make_unique<int>(1);
        try {
            second = std::make_unique<int>(2);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        raw = std::malloc(8);                // left alone
        quiet = new (std::nothrow) int(3);   // left alone
        // Read here because the object ends at the closing brace.
        refused = failing.refused();
    }
    EXPECT_NE(first, nullptr);
    EXPECT_TRUE(threw);
    EXPECT_TRUE(refused);
    EXPECT_NE(raw, nullptr);
    EXPECT_NE(quiet, nullptr);
    std::free(raw);
    delete quiet;
    // The destructor turned failing off, so a throwing new succeeds again.
    auto after = std::make_unique<int>(4);   // off again once the scope ended
    EXPECT_NE(after, nullptr);
}

TEST(AllocationCounter, PlainArithmeticAndStackBuffersCountNothing) {
    char buffer[64] = {};
    AllocationScope scope;
    for (int i = 0; i < 63; ++i) buffer[i] = static_cast<char>('a' + i % 26);
    std::string_view view(buffer, 10);
    EXPECT_EQ(view.size(), 10u);
    EXPECT_EQ(scope.count(), 0u);
    std::vector<int> grows;
    grows.push_back(1);
    // At least one, for the storage of the first push_back.
    EXPECT_GE(scope.count(), 1u);
}

// Inside the world: the stand-ins record (and so allocate) as the host, and
// that is not own code's; own code around a host call, and a callback the
// host calls back into, are counted.
using AllocationCounterInWorld = WorldTest;

// Reserved before the cases, so push_back never regrows, and each callback call is charged only
// its make_unique.
std::vector<std::unique_ptr<int>> gKept;   // reserved up front: one allocation per call
int32_t MRVN_STDCALL AllocatingCallback(AreaRecord*, Unit*) {
    gKept.push_back(std::make_unique<int>(1));
    return 1;
}
int32_t MRVN_STDCALL QuietCallback(AreaRecord*, Unit*) { return 1; }

TEST_F(AllocationCounterInWorld, ChargesOwnCodeAndCallbacksButNotTheHostsStandIns) {
    Unit* alice = world().AddPlayer("Alice");
    Unit* wolf = world().AddMonster(7);
    Room* room = world().AddRoom(2, 1000, 1000);
    world().Place(alice, room, 1010, 1010);
    world().Place(wolf, room, 1012, 1012);
    auto& quality = MRVN_STAND_IN(world(), D2COMMON_Ord10106, [](Unit*) {
        std::vector<int> scratch(100);   // the host's own business
        return static_cast<int32_t>(scratch.size());
    });
    auto walk = [&](AreaCallback* callback) {
        MrvnOut_D2GAME_ForEachUnitInRadius(world().game(), alice, 0, 0, 10, 0, reinterpret_cast<const void*>(callback),
                                           0, 0);
    };
    D2COMMON_Ord10106(wolf);   // binds the thunk
    gKept.reserve(16);
    walk(&QuietCallback);
    world().ClearCalls();

    struct Case {
        const char* what;
        std::function<void()> run;
        size_t expected;
    } cases[] = {
        {"a host call whose stand-in allocates", [&] { D2COMMON_Ord10106(wolf); }, 0},
        {"own code allocating around a host call",
         [&] {
             auto own = std::make_unique<int>(D2COMMON_Ord10106(wolf));
             EXPECT_EQ(*own, 100);
         },
         1},
        {"a walk whose callback allocates nothing", [&] { walk(&QuietCallback); }, 0},
        {"a walk whose callback allocates per unit", [&] { walk(&AllocatingCallback); }, 2},
    };
    for (const Case& c : cases) {
        AllocationScope scope;
        c.run();
        const size_t counted = scope.count();
        EXPECT_EQ(counted, c.expected) << c.what;
    }
    EXPECT_EQ(quality.calls().size(), 2u) << "the stand-in still records every call";
    EXPECT_EQ(world().areaWalks().size(), 2u);
    // Frees the ints the callback kept.
    gKept.clear();
}

}   // namespace
}   // namespace mrvn::testing
