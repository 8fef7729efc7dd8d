#include "morvane/binding/TableRows.h"

#include <cstdio>

#include "morvane/binding/HostWord.h"
#include "morvane/binding/ProtectedWrite.h"
#include "morvane/binding/records/FunctionTables.h"

namespace mrvn {

void InstallTableRows(std::span<const TableRow> rows) noexcept {
    for (const TableRow& row : rows) {
        if (row.pending()) continue;
        const uintptr_t entry = BoundAddress(*row.table) + TableEntryOffset(row.index);
        char what[128];
        std::snprintf(what, sizeof what, "%s in entry %u of %s", row.name, static_cast<unsigned>(row.index),
                      row.tableName);
        WriteProtectedWord(reinterpret_cast<void*>(entry), HostWord(row.function), what);
    }
}

}   // namespace mrvn
