// The object operate functions: own entries of the host's object table
// (ObjectOperateFunction: the operate record in ecx, a value on the stack).
#pragma once
#include <cstdint>

#include "morvane/binding/records/Forward.h"

namespace mrvn {

// The portal's operation for the record's player. Not built yet: it refuses
// (0) and moves no one, and the object table keeps the host's entry.
int32_t MRVN_FASTCALL OperatePortalObject(ObjectOperateRecord* operate, int32_t unread) noexcept;

}   // namespace mrvn
