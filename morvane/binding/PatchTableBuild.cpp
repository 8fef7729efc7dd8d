// Derives the 20-byte records of the main table from its rows, applies the
// byte-string table at start-up, and logs how a start-up walk went.
#include <spdlog/spdlog.h>

#include <optional>
#include <utility>

#include "morvane/binding/BytePatchTable.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/PatchAppliers.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/core/GameVersion.h"

namespace mrvn {

namespace {

// The record of one row, or nothing while its value cannot be had.
std::optional<PatchRecord> RecordOf(const PatchRow& row) {
    PatchRecord record{row.module, row.offset, row.value, row.relative ? 1 : 0, row.size};
    switch (row.kind) {
        case PatchKind::RetargetToOwn:
        case PatchKind::RetargetToBridge:
        case PatchKind::NewCallToOwn:
        case PatchKind::NewCallToBridge:
        case PatchKind::OwnFunctionPointer:
            if (!row.target) return std::nullopt;
            record.data = HostWord(row.target);
            return record;
        case PatchKind::HostRoutine: {
            const uintptr_t host = row.hostAddress ? row.hostAddress() : 0;
            if (host == 0) return std::nullopt;
            record.data = static_cast<uint32_t>(host);
            return record;
        }
        case PatchKind::OwnDataAddress:
            if (!OwnDataReady(row.ownData)) return std::nullopt;
            record.data = static_cast<uint32_t>(OwnDataAddress(row.ownData)) + row.value;
            return record;
        case PatchKind::CallOpener:
        case PatchKind::BufferSize:
        case PatchKind::PlainValue:
        case PatchKind::NopFill:
        case PatchKind::ByteFill: return record;
    }
    return std::nullopt;
}

}   // namespace

const char* PatchKindName(PatchKind kind) {
    switch (kind) {
        case PatchKind::RetargetToOwn: return "retarget to an own function";
        case PatchKind::RetargetToBridge: return "retarget to a bridge";
        case PatchKind::NewCallToOwn: return "new call to an own function";
        case PatchKind::NewCallToBridge: return "new call to a bridge";
        case PatchKind::CallOpener: return "call opener";
        case PatchKind::OwnFunctionPointer: return "own function pointer";
        case PatchKind::HostRoutine: return "host routine address";
        case PatchKind::OwnDataAddress: return "own data address";
        case PatchKind::BufferSize: return "buffer size";
        case PatchKind::PlainValue: return "plain value";
        case PatchKind::NopFill: return "no-operation fill";
        case PatchKind::ByteFill: return "byte fill";
    }
    return "record";
}

std::vector<PatchRecord> BuildPatchTable(std::span<const PatchRow> rows, std::vector<PatchRecordOrigin>* origins) {
    std::vector<PatchRecord> table;
    table.reserve(rows.size() + 1);
    if (origins) {
        origins->clear();
        origins->reserve(rows.size());
    }
    for (size_t first = 0; first < rows.size();) {
        size_t end = first + 1;
        while (end < rows.size() && rows[end].module == rows[first].module &&
               rows[end].siteOffset() == rows[first].siteOffset())
            ++end;
        // A site goes in whole or not at all.
        const size_t kept = table.size();
        for (size_t i = first; i < end; ++i) {
            std::optional<PatchRecord> record = RecordOf(rows[i]);
            if (!record) {
                table.resize(kept);
                if (origins) origins->resize(kept);
                break;
            }
            table.push_back(*record);
            if (origins) origins->push_back({rows[i].kind, rows[i].siteOffset()});
        }
        first = end;
    }
    table.push_back({kEndOfPatchTable, 0, 0, 0, 0});
    return table;
}

namespace {

// Never throws: start-up logs from the loader's process attach.
template <class... Args>
void LogLine(spdlog::level::level_enum level, fmt::format_string<Args...> format, Args&&... args) noexcept {
    try {
        if (auto* logger = spdlog::default_logger_raw()) logger->log(level, format, std::forward<Args>(args)...);
    } catch (...) {   // a logger's own guard: a line that cannot be written (out of memory) is dropped
    }
}

}   // namespace

void LogPatchWalk(const char* table, int result, const PatchWalk& walk) noexcept {
    // At warn: the game log keeps nothing below it, and this line is what
    // tells a field report which patches were in.
    LogLine(spdlog::level::warn, "{}: {} record(s) applied, {} skipped (module not loaded), {}", table, walk.applied,
            walk.skipped, result == 1 ? "complete" : "stopped early");
}

void LogPatchTableNotBuilt(const char* table, const char* why) noexcept {
    LogLine(spdlog::level::err, "{}: not built ({}); no record applied", table, why);
}

int ApplyBytePatchTable() {
    if (GetGameVersion() != kPatchedGameVersion) return 0;
    PatchWalk walk;
    const int result = ApplyBytePatchTable(gBytePatchTable, &walk);
    LogPatchWalk("Byte patch table", result, walk);
    return result;
}

}   // namespace mrvn
