// The seam's areas, readability test and module pins on the simulated host.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "platform/Platform.h"
#include "simhost/SimHost.h"

namespace sim {
namespace {

// Kept apart from the shared State, without any lock, and Reset does not clear it. areas maps each
// live mapping's start to its length, so ReleaseArea can unmap exactly what AllocateArea mapped.
struct ProcessMemoryState {
    std::map<void*, size_t> areas;
    std::vector<const void*> pins;
    bool pinsFail = false;
    bool areasFail = false;
};

ProcessMemoryState& State() {
    static ProcessMemoryState state;
    return state;
}

}   // namespace

size_t LiveAreaCount() { return State().areas.size(); }
// Affects only later AllocateArea calls; areas already mapped stay live.
void FailAreaAllocations(bool fail) { State().areasFail = fail; }
const std::vector<const void*>& ModulePins() { return State().pins; }
void FailModulePins(bool fail) { State().pinsFail = fail; }

}   // namespace sim

namespace plat {

void* AllocateArea(size_t size) {
    if (sim::State().areasFail) return nullptr;
    void* area = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) return nullptr;
    sim::State().areas[area] = size;
    return area;
}

void ReleaseArea(void* area) {
    auto& areas = sim::State().areas;
    auto it = areas.find(area);
    // Addresses that AllocateArea never returned, null included, are ignored.
    if (it == areas.end()) return;
    munmap(it->first, it->second);
    areas.erase(it);
}

// The kernel (or qemu-user) reports EFAULT when write() is handed memory the
// process cannot read; the pipe is drained after each chunk.
bool IsReadable(const void* address, size_t size) {
    // A size of 0 skips the loop and reports any non-null address readable.
    if (!address) return false;
    int fds[2];
    if (pipe(fds) != 0) return false;
    bool readable = true;
    const auto* at = static_cast<const char*>(address);
    char sink[4096];
    while (size > 0 && readable) {
        // Chunks of at most 4096 bytes, each drained before the next write. A short write advances
        // by only what the kernel took.
        const size_t chunk = std::min(size, sizeof sink);
        const ssize_t n = write(fds[1], at, chunk);
        if (n <= 0) {
            readable = false;
            break;
        }
        [[maybe_unused]] ssize_t drained = read(fds[0], sink, static_cast<size_t>(n));
        at += n;
        size -= static_cast<size_t>(n);
    }
    close(fds[0]);
    close(fds[1]);
    return readable;
}

// Pins are only recorded and never released; FailModulePins makes later calls fail without
// recording anything.
bool PinModuleOf(const void* address) {
    if (sim::State().pinsFail) return false;
    sim::State().pins.push_back(address);
    return true;
}

}   // namespace plat
