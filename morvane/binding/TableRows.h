// Entries of the host's function tables as rows {table, index, function}.
// The table is a typed cell of the catalogue, so a row only compiles with a
// function of that table's shape. A row whose function is not built yet holds
// kEntryNotBuiltYet: it names the function and leaves the host's entry as it
// is (a pending row never writes null).
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/HostCatalogue.h"

namespace mrvn {

// A host function table: its cell, with the type of its entries.
template <class Fn>
struct HostTable {
    HostAccessor* cell;
    const char* name;
};

// The table of a typed catalogue cell whose entries are function pointers.
#define MRVN_HOST_TABLE(CELL) \
    (::mrvn::HostTable<std::remove_pointer_t<::mrvn::host_types::CELL>>{&::mrvn::acc::CELL, #CELL})

inline constexpr std::nullptr_t kEntryNotBuiltYet = nullptr;

struct TableRow {
    template <class Fn>
    TableRow(HostTable<Fn> table, uint32_t index, std::type_identity_t<Fn>* function, const char* name) noexcept
        : table(table.cell),
          tableName(table.name),
          index(index),
          function(reinterpret_cast<const void*>(function)),
          name(name) {}

    bool pending() const { return function == nullptr; }

    HostAccessor* table;
    const char* tableName;
    uint32_t index;
    const void* function;   // null while pending
    const char* name;       // the function's
};

// Writes each built row's function into its entry, in row order, through the
// protected write; a write that fails is logged and skipped, and the rest
// are still written.
void InstallTableRows(std::span<const TableRow> rows) noexcept;

}   // namespace mrvn
