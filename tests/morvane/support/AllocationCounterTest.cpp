#include "tests/morvane/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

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
        EXPECT_EQ(inner.count(), 4u);
    }
    EXPECT_EQ(outer.count(), 4u);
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
    EXPECT_GE(scope.count(), 1u);
}

}  // namespace
}  // namespace mrvn::testing
