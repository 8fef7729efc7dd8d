// The seam's process-memory write, areas, readability test and module pins
// on the simulated host.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "platform/Platform.h"
#include "simhost/SimHost.h"

namespace sim {
namespace {

struct ProcessMemoryState {
    std::vector<std::pair<uintptr_t, int>> failingWrites;   // address, remaining count
    std::map<void*, size_t> areas;
    std::vector<const void*> pins;
    bool pinsFail = false;
    bool areasFail = false;
};

ProcessMemoryState& State() {
    static ProcessMemoryState state;
    return state;
}

bool TakeFailingWrite(uintptr_t begin, size_t size) {
    auto& failing = State().failingWrites;
    for (auto it = failing.begin(); it != failing.end(); ++it) {
        if (it->first >= begin && it->first < begin + size) {
            if (--it->second <= 0) failing.erase(it);
            return true;
        }
    }
    return false;
}

bool PageWritable(uint32_t protection) {
    return protection == plat::kPageReadWrite || protection == plat::kPageExecuteReadWrite ||
           protection == 0x08 /* write-copy */ || protection == 0x80 /* execute-write-copy */;
}

}  // namespace

void FailProcessWritesAt(const void* address, int count) {
    State().failingWrites.emplace_back(reinterpret_cast<uintptr_t>(address), count);
}
size_t LiveAreaCount() { return State().areas.size(); }
void FailAreaAllocations(bool fail) { State().areasFail = fail; }
const std::vector<const void*>& ModulePins() { return State().pins; }
void FailModulePins(bool fail) { State().pinsFail = fail; }

}  // namespace sim

namespace plat {

ProcessHandle CurrentProcess() { return reinterpret_cast<ProcessHandle>(static_cast<intptr_t>(-1)); }

bool WriteProcessBytes(ProcessHandle, void* destination, const void* source, size_t size) {
    const auto begin = reinterpret_cast<uintptr_t>(destination);
    if (sim::TakeFailingWrite(begin, size)) return false;
    // Like the system's write, refuse pages that are not writable rather than fault.
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    for (uintptr_t at = begin & ~(page - 1); at < begin + size; at += page)
        if (!sim::PageWritable(sim::PageProtection(reinterpret_cast<const void*>(at)))) return false;
    WriteMemory(destination, source, size);
    return true;
}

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
    if (it == areas.end()) return;
    munmap(it->first, it->second);
    areas.erase(it);
}

// The kernel (or qemu-user) reports EFAULT when write() is handed memory the
// process cannot read; the pipe is drained after each chunk.
bool IsReadable(const void* address, size_t size) {
    if (!address) return false;
    int fds[2];
    if (pipe(fds) != 0) return false;
    bool readable = true;
    const auto* at = static_cast<const char*>(address);
    char sink[4096];
    while (size > 0 && readable) {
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

bool PinModuleOf(const void* address) {
    if (sim::State().pinsFail) return false;
    sim::State().pins.push_back(address);
    return true;
}

}  // namespace plat
