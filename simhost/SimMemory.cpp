// Emulated page protection over mprotect, and the code-write steps with fault injection.
#include <sys/mman.h>

#include <algorithm>
#include <cstring>

#include "platform/CodeWriteSteps.h"
#include "simhost/SimState.h"

namespace sim::detail {

static int ToPosix(uint32_t protection) {
    switch (protection) {
        case 0x01: return PROT_NONE;
        case 0x02: return PROT_READ;
        case 0x04: return PROT_READ | PROT_WRITE;
        case 0x10: return PROT_EXEC | PROT_READ;
        case 0x20: return PROT_EXEC | PROT_READ;
        case 0x40: return PROT_EXEC | PROT_READ | PROT_WRITE;
        default: return -1;
    }
}

// The end of the simulated module that holds the page; 0 when none does.
static uintptr_t SimModuleEnd(uintptr_t page) {
    for (auto& record : S().modules) {
        const auto base = reinterpret_cast<uintptr_t>(record->module.base);
        if (page >= base && page < base + record->module.size) return base + record->module.size;
    }
    return 0;
}

// Applies a protection to the pages of a range: recorded always, enforced for
// the pages of simulated modules (the test program's own pages keep theirs),
// one mprotect per module the range lies in.
static void Apply(uintptr_t first, uintptr_t last, uint32_t protection) {
    const int posix = ToPosix(protection);
    for (uintptr_t page = first; page <= last; page += PageSize()) S().pageProtection[page] = protection;
    if (posix < 0) return;
    for (uintptr_t page = first; page <= last;) {
        const uintptr_t end = SimModuleEnd(page);
        if (end == 0) {
            page += PageSize();
            continue;
        }
        const uintptr_t stop = std::min(end, last + PageSize());
        mprotect(reinterpret_cast<void*>(page), stop - page, posix);
        page = stop;
    }
}

// The first live write failure inside [begin, begin+size), used up once; 0 when there is none.
static uintptr_t TakeWriteFailure(uintptr_t begin, size_t size) {
    for (FailRule& rule : S().writeFailures) {
        if (rule.remaining > 0 && rule.begin >= begin && rule.begin < begin + size) {
            --rule.remaining;
            return rule.begin;
        }
    }
    return 0;
}

// Protections a code write goes through (read-write, and the write-copy kinds).
static bool Writable(uint32_t protection) {
    return protection == 0x04 || protection == 0x08 || protection == 0x40 || protection == 0x80;
}

}   // namespace sim::detail

namespace sim {
using namespace detail;

const std::vector<ProtectionChange>& ProtectionLog() { return S().protectionLog; }

uint32_t PageProtection(const void* address) {
    std::lock_guard guard(S().lock);
    const uintptr_t page = reinterpret_cast<uintptr_t>(address) & ~(PageSize() - 1);
    auto it = S().pageProtection.find(page);
    return it == S().pageProtection.end() ? 0x04 : it->second;
}

void SetPageProtection(const void* address, size_t size, uint32_t protection) {
    std::lock_guard guard(S().lock);
    const uintptr_t begin = reinterpret_cast<uintptr_t>(address);
    Apply(begin & ~(PageSize() - 1), (begin + std::max<size_t>(size, 1) - 1) & ~(PageSize() - 1), protection);
}

void FailProtectionChange(const void* address, size_t size, int count) {
    std::lock_guard guard(S().lock);
    const uintptr_t begin = reinterpret_cast<uintptr_t>(address);
    S().protectionFailures.push_back({begin, begin + std::max<size_t>(size, 1), count});
}

void CorruptWritesAt(const void* address, int count) {
    std::lock_guard guard(S().lock);
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    S().corruptWrites.push_back({at, at + 1, count});
}

void FailWritesAt(const void* address, int count) {
    std::lock_guard guard(S().lock);
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    S().writeFailures.push_back({at, at + 1, count});
}

const std::vector<CacheFlush>& InstructionCacheFlushes() { return S().cacheFlushes; }

}   // namespace sim

namespace plat {
using namespace sim::detail;

bool ChangeProtection(void* address, size_t size, uint32_t newProtection, uint32_t* oldProtection) {
    std::lock_guard guard(S().lock);
    const uintptr_t begin = reinterpret_cast<uintptr_t>(address);
    const uintptr_t end = begin + std::max<size_t>(size, 1);
    const uint32_t old = sim::PageProtection(address);
    S().journal.push_back("ChangeProtection");
    for (auto& rule : S().protectionFailures) {
        if (rule.remaining > 0 && begin < rule.end && rule.begin < end) {
            --rule.remaining;
            S().protectionLog.push_back({begin, size, newProtection, old, false});
            return false;
        }
    }
    if (ToPosix(newProtection) < 0) {
        S().protectionLog.push_back({begin, size, newProtection, old, false});
        return false;
    }
    Apply(begin & ~(PageSize() - 1), (end - 1) & ~(PageSize() - 1), newProtection);
    if (oldProtection) *oldProtection = old;
    S().protectionLog.push_back({begin, size, newProtection, old, true});
    return true;
}

namespace steps {

bool WriteOpenedBytes(void* destination, const void* source, size_t size) {
    std::lock_guard guard(S().lock);
    const uintptr_t begin = reinterpret_cast<uintptr_t>(destination);
    for (uintptr_t page = begin & ~(PageSize() - 1); page < begin + size; page += PageSize())
        if (!Writable(sim::PageProtection(reinterpret_cast<const void*>(page)))) return false;
    size_t length = size;
    if (const uintptr_t stop = TakeWriteFailure(begin, size)) length = stop - begin;
    std::memcpy(destination, source, length);
    for (FailRule& rule : S().corruptWrites) {
        if (rule.remaining > 0 && rule.begin >= begin && rule.begin < begin + length) {
            --rule.remaining;
            *reinterpret_cast<uint8_t*>(rule.begin) ^= 0xFF;
        }
    }
    return length == size;
}

void FlushInstructionCache(const void* address, size_t size) {
    std::lock_guard guard(S().lock);
    S().cacheFlushes.push_back({reinterpret_cast<uintptr_t>(address), size});
}

// The pages of one simulated module with the same protection. A page outside
// every module (the test program's own memory) stands alone, and so does a
// page that is to refuse a change (FailProtectionChange): it ends the run
// before it, as a page of another region would.
size_t LikePages(const void* page, size_t limit) {
    std::lock_guard guard(S().lock);
    const uintptr_t first = reinterpret_cast<uintptr_t>(page);
    const auto refuses = [](uintptr_t at) {
        for (const auto& rule : S().protectionFailures)
            if (rule.remaining > 0 && at < rule.end && rule.begin < at + PageSize()) return true;
        return false;
    };
    const uint32_t protection = sim::PageProtection(page);
    const uintptr_t end = std::min<uintptr_t>(SimModuleEnd(first), first + limit);
    size_t bytes = PageSize();
    if (end == 0 || refuses(first)) return bytes;
    while (first + bytes + PageSize() <= end && !refuses(first + bytes) &&
           sim::PageProtection(reinterpret_cast<const void*>(first + bytes)) == protection)
        bytes += PageSize();
    return bytes;
}

}   // namespace steps

}   // namespace plat
