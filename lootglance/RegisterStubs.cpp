/*
 * Defines fourteen assembly stubs, in two families of seven, and returns their entry addresses by
 * family and index. Each stub first reads the pointer held in gZeroArea. It then either loads that
 * pointer into a register, loads a dword at an offset from it, or adds it to a register or a fixed
 * offset, and it saves any register it borrows on the stack. The two families differ only at
 * indices 2 and 5, where they use ecx instead of edx and ebp instead of esi. gZeroArea must hold
 * the allocated area before any patched site calls a stub, because every stub reads it on each
 * call.
 */
#include "lootglance/RegisterStubs.h"

namespace lootglance {

// Null until attach stores the area. The asm label from the header lets the stub text below name
// this variable directly.
void* gZeroArea = nullptr;

// Each stub is entered by a 5-byte call at a patched site and returns to it.
// They use only mov, lea, push and pop, so the flags survive; a scratch
// register is saved on the stack when the result register is also an input.
#define LG_STUB(name, body) \
    "    .globl " name      \
    "\n"                    \
    "    .p2align 4\n" name ":\n" body "    ret\n"
// In AT&T syntax a bare symbol operand is a memory read, so movl LG_AREA loads the pointer stored
// in gZeroArea, not the address of the variable.
#define LG_AREA "lootglance_zero_area"

// Worked case a1: eax is both the index and the result, so the stub pushes edx, loads the area
// pointer into edx, reads the dword at area+eax into eax, then pops edx back.
asm(".text\n"
    // family A
    LG_STUB("lootglance_stub_a0", "    movl " LG_AREA ", %eax\n")
        LG_STUB("lootglance_stub_a1", "    pushl %edx\n    movl " LG_AREA ", %edx\n"
                                      "    movl (%edx,%eax), %eax\n    popl %edx\n")
            LG_STUB("lootglance_stub_a2", "    movl " LG_AREA ", %eax\n    movl 8(%eax,%edx), %eax\n")
                LG_STUB("lootglance_stub_a3", "    pushl %edx\n    movl " LG_AREA ", %edx\n"
                                              "    movl 4(%edx,%eax), %eax\n    popl %edx\n")
                    LG_STUB("lootglance_stub_a4", "    movl " LG_AREA ", %eax\n    movl 0xC(%eax,%ecx), %eax\n")
                        LG_STUB("lootglance_stub_a5", "    pushl %eax\n    movl " LG_AREA ", %eax\n"
                                                      "    leal (%esi,%eax), %esi\n    popl %eax\n")
                            LG_STUB("lootglance_stub_a6", "    movl " LG_AREA ", %esi\n    leal 0x118(%esi), %esi\n")
    // family B
    LG_STUB("lootglance_stub_b0", "    movl " LG_AREA ", %eax\n")
        LG_STUB("lootglance_stub_b1", "    pushl %edx\n    movl " LG_AREA ", %edx\n"
                                      "    movl (%edx,%eax), %eax\n    popl %edx\n")
            LG_STUB("lootglance_stub_b2", "    movl " LG_AREA ", %eax\n    movl 8(%eax,%ecx), %eax\n")
                LG_STUB("lootglance_stub_b3", "    pushl %edx\n    movl " LG_AREA ", %edx\n"
                                              "    movl 4(%edx,%eax), %eax\n    popl %edx\n")
                    LG_STUB("lootglance_stub_b4", "    movl " LG_AREA ", %eax\n    movl 0xC(%eax,%ecx), %eax\n")
                        LG_STUB("lootglance_stub_b5", "    pushl %eax\n    movl " LG_AREA ", %eax\n"
                                                      "    leal (%ebp,%eax), %ebp\n    popl %eax\n")
                            LG_STUB("lootglance_stub_b6", "    movl " LG_AREA ", %esi\n    leal 0x118(%esi), %esi\n"));

#undef LG_STUB
#undef LG_AREA

// These declarations bind C++ names to the asm labels so the table can take their addresses. Each
// label must stay .globl and be spelled the same in both places.
void StubA0() asm("lootglance_stub_a0");
void StubA1() asm("lootglance_stub_a1");
void StubA2() asm("lootglance_stub_a2");
void StubA3() asm("lootglance_stub_a3");
void StubA4() asm("lootglance_stub_a4");
void StubA5() asm("lootglance_stub_a5");
void StubA6() asm("lootglance_stub_a6");
void StubB0() asm("lootglance_stub_b0");
void StubB1() asm("lootglance_stub_b1");
void StubB2() asm("lootglance_stub_b2");
void StubB3() asm("lootglance_stub_b3");
void StubB4() asm("lootglance_stub_b4");
void StubB5() asm("lootglance_stub_b5");
void StubB6() asm("lootglance_stub_b6");

namespace {
using Stub = void (*)();
// Row 0 holds family A and row 1 holds family B, chosen by the enum's underlying value. Columns
// follow the stub index.
constexpr Stub kStubs[2][kStubCount] = {
    {StubA0, StubA1, StubA2, StubA3, StubA4, StubA5, StubA6},
    {StubB0, StubB1, StubB2, StubB3, StubB4, StubB5, StubB6},
};
}   // namespace

const void* RegisterStub(StubFamily family, int index) {
    // An index outside 0..6 returns nullptr instead of reading past the end of a row.
    if (index < 0 || index >= kStubCount) return nullptr;
    return reinterpret_cast<const void*>(kStubs[static_cast<int>(family)][index]);
}

}   // namespace lootglance
