#include "morvane/binding/PatchAppliers.h"

#include <cstring>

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

bool WriteChecked(uint8_t* address, const uint8_t* bytes, size_t size) {
    return plat::BytesWritten(plat::WriteCode(address, bytes, size));
}

bool ApplyRecord(const PatchRecord& record, uint8_t* address) {
    if (record.size > kMaxFillSize) return false;
    if (record.size == 0) {
        uint32_t value = record.data;
        if (record.relative != 0) value -= static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address) + 4);
        uint8_t bytes[4];
        std::memcpy(bytes, &value, 4);
        return WriteChecked(address, bytes, 4);
    }
    uint8_t bytes[kMaxFillSize];
    std::memset(bytes, static_cast<uint8_t>(record.data), record.size);
    return WriteChecked(address, bytes, record.size);
}

bool ApplyRecord(const BytePatchRecord& record, uint8_t* address) {
    if (record.count == 0 || record.count > kMaxByteCount) return false;
    uint8_t bytes[kMaxByteCount];
    for (uint32_t i = 0; i < record.count; ++i) bytes[i] = static_cast<uint8_t>(record.bytes[i]);
    return WriteChecked(address, bytes, record.count);
}

template <class Record>
int Walk(std::span<const Record> table) {
    for (const Record& record : table) {
        uint8_t* address = nullptr;
        switch (Locate(record.module, record.offset, &address)) {
            case Step::End: return 1;
            case Step::Stop: return 0;
            case Step::Skip: continue;
            case Step::Write:
                if (!ApplyRecord(record, address)) return 0;
        }
    }
    return 0;   // no end record
}

}  // namespace

int ApplyPatchTable(std::span<const PatchRecord> table) { return Walk(table); }
int ApplyBytePatchTable(std::span<const BytePatchRecord> table) { return Walk(table); }

}  // namespace mrvn
