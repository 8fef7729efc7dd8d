#include "morvane/skills/ObjectFunctions.h"

namespace mrvn {

int32_t MRVN_FASTCALL OperatePortalObject(ObjectOperateRecord*, int32_t) noexcept { return 0; }

}   // namespace mrvn
