#pragma once
// Counts heap allocations made by the current thread while a scope is alive:
// every operator new and every malloc, calloc and realloc of the test
// program. Per-frame, per-hit and per-message paths are checked with it:
//
//     mrvn::testing::AllocationScope scope;
//     HandleBuffTimerMsg(message);
//     EXPECT_EQ(scope.count(), 0u);
//
// Scopes nest; each counts what happened since it began.
#include <cstddef>

namespace mrvn::testing {

class AllocationScope {
public:
    AllocationScope();
    ~AllocationScope();
    AllocationScope(const AllocationScope&) = delete;
    AllocationScope& operator=(const AllocationScope&) = delete;

    // Allocations on this thread since the scope began.
    std::size_t count() const;

private:
    std::size_t start_;
};

// Allocations on this thread since the program started (all of them,
// whether a scope is alive or not).
std::size_t AllocationsOnThisThread();

}  // namespace mrvn::testing
