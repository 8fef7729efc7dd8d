// The test program's own allocation functions: they count, per thread, and
// hand the work to the C library's own allocator. What a host routine's
// stand-in allocates while it runs is the host's and is not counted.
#include "tests/morvane/support/AllocationCounter.h"

#include <cstdlib>
#include <new>

#include "simhost/SimHost.h"

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
}

namespace {
// Plain data: no constructor runs, so counting works from the first
// allocation of the program, before any static initialiser.
thread_local std::size_t tAllocations = 0;
// While a FailingAllocations lives: how many more of own code's throwing news
// succeed (failing is off while tFailing is false).
thread_local bool tFailing = false;
thread_local std::size_t tNewsLeft = 0;
thread_local bool tRefused = false;

void Count() {
    if (sim::HostCodeDepth() == 0) ++tAllocations;
}

void* CountedNew(std::size_t size) {
    Count();
    if (tFailing && sim::HostCodeDepth() == 0) {
        if (tNewsLeft == 0) {
            tRefused = true;
            throw std::bad_alloc();
        }
        --tNewsLeft;
    }
    void* block = __libc_malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void* CountedNewNoThrow(std::size_t size) noexcept {
    Count();
    return __libc_malloc(size == 0 ? 1 : size);
}

void* CountedAlignedNew(std::size_t size, std::align_val_t align) {
    Count();
    void* block = nullptr;
    std::size_t alignment = static_cast<std::size_t>(align);
    if (alignment < sizeof(void*)) alignment = sizeof(void*);
    if (posix_memalign(&block, alignment, size == 0 ? 1 : size) != 0) throw std::bad_alloc();
    return block;
}
}   // namespace

extern "C" {
void* malloc(std::size_t size) {
    Count();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    Count();
    return __libc_calloc(count, size);
}
void* realloc(void* block, std::size_t size) {
    Count();
    return __libc_realloc(block, size);
}
void free(void* block) { __libc_free(block); }
}

void* operator new(std::size_t size) { return CountedNew(size); }
void* operator new[](std::size_t size) { return CountedNew(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return CountedNewNoThrow(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return CountedNewNoThrow(size); }
void* operator new(std::size_t size, std::align_val_t align) { return CountedAlignedNew(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return CountedAlignedNew(size, align); }
void operator delete(void* block) noexcept { __libc_free(block); }
void operator delete[](void* block) noexcept { __libc_free(block); }
void operator delete(void* block, std::size_t) noexcept { __libc_free(block); }
void operator delete[](void* block, std::size_t) noexcept { __libc_free(block); }
void operator delete(void* block, std::align_val_t) noexcept { free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { free(block); }

namespace mrvn::testing {

AllocationScope::AllocationScope() : start_(tAllocations) {}
AllocationScope::~AllocationScope() = default;
std::size_t AllocationScope::count() const { return tAllocations - start_; }
std::size_t AllocationsOnThisThread() { return tAllocations; }

FailingAllocations::FailingAllocations(std::size_t succeedFirst) {
    tFailing = true;
    tNewsLeft = succeedFirst;
    tRefused = false;
}
FailingAllocations::~FailingAllocations() { tFailing = false; }
bool FailingAllocations::refused() const { return tRefused; }

}   // namespace mrvn::testing
