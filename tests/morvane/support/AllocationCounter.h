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
//
// Only own code is charged: while a host routine's stand-in runs (any
// sim::Recorder, so every stand-in of the world), its allocations are the
// host's and are not counted, so a rule that calls host routines is checked
// with the world recording every call as usual. A stand-in that calls own
// code back (the world's radius walk calling its callback) counts that code
// again (sim::OwnCodeScope).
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

// Own code's allocations on this thread since the program started, whether
// a scope is alive or not.
std::size_t AllocationsOnThisThread();

// While it lives, own code's throwing operator new on this thread succeeds
// `succeedFirst` times and then throws std::bad_alloc (the nothrow forms and
// malloc are left alone; host stand-ins are never failed). For tests of what
// an entry from the host does when an allocation fails part way. Not nested.
class FailingAllocations {
public:
    explicit FailingAllocations(std::size_t succeedFirst);
    ~FailingAllocations();
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;

    // True once a new was refused.
    bool refused() const;
};

}   // namespace mrvn::testing
