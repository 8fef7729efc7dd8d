#include "morvane/binding/TableRows.h"

#include <spdlog/spdlog.h>

#include <cstdio>

#include "morvane/binding/HostWord.h"
#include "morvane/binding/ProtectedWrite.h"
#include "morvane/binding/records/FunctionTables.h"
#include "platform/Platform.h"

namespace mrvn {

void InstallTableRows(std::span<const TableRow> rows) noexcept {
    // One series of writes: each page of a table is opened once, not twice per word.
    plat::CodeWriteRun writes;
    for (const TableRow& row : rows) {
        if (row.pending()) continue;
        auto* const entry = reinterpret_cast<void*>(BoundAddress(*row.table) + TableEntryOffset(row.index));
        const uint32_t word = HostWord(row.function);
        if (entry != nullptr && plat::BytesWritten(writes.Write(entry, &word, sizeof word))) continue;
        char what[128];
        std::snprintf(what, sizeof what, "%s in entry %u of %s", row.name, static_cast<unsigned>(row.index),
                      row.tableName);
        LogSkippedWord(what, entry);
    }
    if (!writes.Close()) {
        try {
            if (auto* logger = spdlog::default_logger_raw())
                logger->warn("Host table: a page of a function table kept its write access");
        } catch (...) {   // a logger's own guard: a line that cannot be written (out of memory) is dropped
        }
    }
}

}   // namespace mrvn
