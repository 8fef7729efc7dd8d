#include "morvane/binding/PatchAppliers.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "morvane/binding/GameModules.h"
#include "platform/Platform.h"

namespace mrvn {
namespace {

enum class Step { Write, Skip, Stop, End };

// What the walk does with a record's module id and offset; the address it
// writes to when the answer is Write.
Step Locate(int32_t module, uint32_t offset, uint8_t** address) {
    if (module == kEndOfPatchTable) return Step::End;
    if (module < 0 || module >= kGameModuleCount || offset == 0) return Step::Stop;
    auto* base = static_cast<uint8_t*>(gModuleTable[module].handle);
    if (!base) return Step::Skip;
    *address = base + offset;
    return Step::Write;
}

// Never throws: the walk runs in the loader's process attach.
template <class... Args>
void Log(spdlog::level::level_enum level, fmt::format_string<Args...> format, Args&&... args) noexcept {
    try {
        if (auto* logger = spdlog::default_logger_raw()) logger->log(level, format, std::forward<Args>(args)...);
    } catch (...) {   // a logger's own guard: a line not written (out of memory) is dropped; the walk goes on
    }
}

const char* ModuleName(int32_t module) {
    return module >= 0 && module < kGameModuleCount ? gModuleTable[module].name : "module?";
}

// ---- the two record layouts ----

struct MainTable {
    using Record = PatchRecord;
    static constexpr const char* kName = "Main patch table";
    static size_t Length(const PatchRecord& record) { return record.size != 0 ? record.size : 4; }
    static std::string Kind(const PatchRecord& record, const PatchRecordOrigin* origin) {
        if (origin) return PatchKindName(origin->kind);
        if (record.size != 0) return "fill of " + std::to_string(record.size) + " bytes";
        return record.relative != 0 ? "rel32" : "32-bit value";
    }
    // The bytes to write, or 0 when the record's size is out of range.
    static size_t Bytes(const PatchRecord& record, const uint8_t* address, uint8_t* bytes) {
        if (record.size > kMaxFillSize) return 0;
        if (record.size != 0) {
            std::memset(bytes, static_cast<uint8_t>(record.data), record.size);
            return record.size;
        }
        uint32_t value = record.data;
        if (record.relative != 0) value -= static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address) + 4);
        std::memcpy(bytes, &value, 4);
        return 4;
    }
};

struct ByteTable {
    using Record = BytePatchRecord;
    static constexpr const char* kName = "Byte patch table";
    static size_t Length(const BytePatchRecord& record) { return record.count; }
    static std::string Kind(const BytePatchRecord& record, const PatchRecordOrigin*) {
        return "byte string of " + std::to_string(record.count) + " bytes";
    }
    static size_t Bytes(const BytePatchRecord& record, const uint8_t*, uint8_t* bytes) {
        if (record.count == 0 || record.count > kMaxByteCount) return 0;
        for (uint32_t i = 0; i < record.count; ++i) bytes[i] = static_cast<uint8_t>(record.bytes[i]);
        return record.count;
    }
};

// The bytes a site held before its first record was written, so that a record
// which stops the walk can take the whole site back.
class SiteGuard {
public:
    // False when the memory for the copy cannot be had.
    bool Keep(uint8_t* begin, size_t size) noexcept {
        begin_ = begin;
        try {
            kept_.assign(begin, begin + size);
        } catch (const std::bad_alloc&) {
            kept_.clear();
            return false;
        }
        return true;
    }
    void Clear() noexcept {
        begin_ = nullptr;
        kept_.clear();
    }
    bool Empty() const { return kept_.empty(); }
    // Writes the kept bytes back; the result of the write.
    plat::CodeWrite PutBack(plat::CodeWriteRun& writes) const noexcept {
        return writes.Write(begin_, kept_.data(), kept_.size());
    }
    uint8_t* begin() const { return begin_; }

private:
    uint8_t* begin_ = nullptr;
    std::vector<uint8_t> kept_;
};

template <class Table>
class Walker {
    using Record = typename Table::Record;

public:
    Walker(std::span<const Record> table, std::span<const PatchRecordOrigin> origins, PatchWalk* walk)
        : table_(table), origins_(origins), walk_(walk ? *walk : own_) {}

    // The pages a walk opens stay open until it ends, whether it reached its
    // end record or stopped: one protection change per page to open it, one
    // per run of pages to close them, instead of two per record.
    int Run() {
        const int result = Walk();
        if (!writes_.Close())
            Log(spdlog::level::warn, "{}: some pages it wrote could not get their old protection back", Table::kName);
        return result;
    }

private:
    int Walk() {
        for (size_t i = 0; i < table_.size(); ++i) {
            const Record& record = table_[i];
            if (StartsSite(i)) EnterSite(i);
            uint8_t* address = nullptr;
            switch (Locate(record.module, record.offset, &address)) {
                case Step::End: return 1;
                case Step::Skip: ++walk_.skipped; continue;
                case Step::Stop: return Stop(i, "module id or offset out of range, nothing written");
                case Step::Write: break;
            }
            uint8_t bytes[kMaxFillSize > kMaxByteCount ? kMaxFillSize : kMaxByteCount];
            const size_t size = Table::Bytes(record, address, bytes);
            if (size == 0) return Stop(i, "size out of range, nothing written");
            const plat::CodeWrite result = writes_.Write(address, bytes, size);
            if (!plat::BytesWritten(result)) return Stop(i, plat::Describe(result));
            ++walk_.applied;
            ++siteApplied_;
        }
        Log(spdlog::level::err, "{}: no end record; {} record(s) applied", Table::kName, walk_.applied);
        return 0;
    }

    // Records past the origins (the end record, or a table given without them) have none.
    const PatchRecordOrigin* Origin(size_t i) const { return i < origins_.size() ? &origins_[i] : nullptr; }

    bool SameSite(size_t a, size_t b) const {
        return Origin(a) && Origin(b) && table_[a].module == table_[b].module && origins_[a].site == origins_[b].site;
    }
    bool StartsSite(size_t i) const { return i == 0 || !SameSite(i - 1, i); }

    // Keeps what a site of several records covers before its first record is
    // written. A site that cannot be kept is still applied: its records are
    // then guarded one by one, by the code write itself.
    void EnterSite(size_t first) {
        site_.Clear();
        siteApplied_ = 0;
        size_t last = first;
        while (last + 1 < table_.size() && SameSite(first, last + 1)) ++last;
        if (last == first) return;
        const int32_t module = table_[first].module;
        if (module < 0 || module >= kGameModuleCount || !gModuleTable[module].handle) return;
        uint32_t begin = UINT32_MAX, end = 0;
        for (size_t i = first; i <= last; ++i) {
            const size_t length = Table::Length(table_[i]);
            if (table_[i].offset == 0 || length == 0 || length > kMaxFillSize) return;   // stops there anyway
            begin = std::min(begin, table_[i].offset);
            end = std::max(end, static_cast<uint32_t>(table_[i].offset + length));
        }
        auto* base = static_cast<uint8_t*>(gModuleTable[module].handle);
        if (!site_.Keep(base + begin, end - begin))
            Log(spdlog::level::warn, "{}: no memory to keep the site at {}+0x{:X}", Table::kName, ModuleName(module),
                begin);
    }

    std::string Name(size_t i) const {
        const Record& record = table_[i];
        return fmt::format("{}+0x{:X} ({})", ModuleName(record.module), record.offset, Table::Kind(record, Origin(i)));
    }

    int Stop(size_t i, const char* why) {
        std::string site;
        if (siteApplied_ > 0 && !site_.Empty()) {
            const plat::CodeWrite back = site_.PutBack(writes_);
            walk_.applied -= plat::BytesWritten(back) ? siteApplied_ : 0;
            site = plat::BytesWritten(back)
                       ? fmt::format("; its site's {} earlier record(s) taken back", siteApplied_)
                       : fmt::format("; its site could not be taken back ({})", plat::Describe(back));
        }
        Log(spdlog::level::err, "{}: {} not applied: {}{}; the walk stops, {} record(s) applied", Table::kName, Name(i),
            why, site, walk_.applied);
        return 0;
    }

    std::span<const Record> table_;
    std::span<const PatchRecordOrigin> origins_;
    PatchWalk own_;
    PatchWalk& walk_;
    SiteGuard site_;
    uint32_t siteApplied_ = 0;
    plat::CodeWriteRun writes_;
};

}   // namespace

// Nothing may escape into the loader's process attach; a failure while a
// line is put together ends the walk after its site was taken back.
int ApplyPatchTable(std::span<const PatchRecord> table, std::span<const PatchRecordOrigin> origins, PatchWalk* walk) {
    try {
        return Walker<MainTable>(table, origins, walk).Run();
    } catch (...) {   // start-up runs the walk, not the host: a failure stops it as a bad record would
        return 0;
    }
}

int ApplyBytePatchTable(std::span<const BytePatchRecord> table, PatchWalk* walk) {
    try {
        return Walker<ByteTable>(table, {}, walk).Run();
    } catch (...) {   // start-up runs the walk, not the host: a failure stops it as a bad record would
        return 0;
    }
}

}   // namespace mrvn
