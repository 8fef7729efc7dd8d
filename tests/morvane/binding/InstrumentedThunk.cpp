// One thunk built as the coverage build builds every file: this file alone is
// compiled with --coverage (tests/CMakeLists.txt), which puts a counter update
// through eax and edx at the top of every function it compiles. ThunkTest
// calls this thunk with register arguments: it must reach the host routine
// with the registers its caller passed.
#include "morvane/binding/ResolverModules.h"
#include "morvane/binding/ThunkStub.h"

namespace mrvn::acc {
constinit HostAccessor TestThunkInstrumented asm("mrvn_acc_TestThunkInstrumented") = {
    0, static_cast<int32_t>(ResolverModule::D2GAME), {0x1230, 0x4560}, "TestThunkInstrumented", AccessorKind::Thunk};
}   // namespace mrvn::acc
MRVN_THUNK_STUB(TestThunkInstrumented)
