// The host places that reach the key code: every patch record at its site,
// and host caller code at real sites running into the own functions and back
// with the caller's stack balanced.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/PatchAppliers.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/client/HotkeyHints.h"
#include "morvane/client/KeyDispatch.h"
#include "morvane/client/KeyFiles.h"
#include "morvane/top/PatchTable.h"
#include "tests/morvane/client/KeyTestSupport.h"

namespace mrvn::testing {
namespace {

std::vector<uint32_t> Sites(std::initializer_list<uint32_t> sites) { return sites; }

// The panel buttons: every 0x3B bytes from +0x3DD33, with a 0x5B gap after +0x3E0A8.
std::vector<uint32_t> PanelButtonSites() {
    // Each panel button site is 0x3B bytes after the last. The first loop ends at 0x3DD33 + 0x3B *
    // 15 = 0x3E0A8, so the second block starts at 0x3E0A8 + 0x5B = 0x3E103. That makes 32 sites in
    // all.
    std::vector<uint32_t> sites;
    for (uint32_t i = 0; i < 16; ++i) sites.push_back(0x3DD33 + 0x3B * i);
    for (uint32_t i = 0; i < 16; ++i) sites.push_back(0x3E0A8 + 0x5B + 0x3B * i);
    return sites;
}

// Every patch row aimed at one of the key entry points must lie in D2Client at exactly the listed
// offsets, grouped by target and kind, and there must be 82 such rows in total.
TEST(KeySites, EveryRecordSitsAtItsSite) {
    struct Expected {
        const char* name;
        PatchKind kind;
        const void* target;
        std::vector<uint32_t> sites;
    };
    const Expected expected[] = {
        {"GetBoundKey", PatchKind::RetargetToBridge, Code(&MrvnIn_GetBoundKey),
         Sites({0x44A04, 0x63A3A, 0x63A87, 0x93982, 0x939B0, 0xA3B73, 0xA3B96, 0xBEE2D, 0xBFA35, 0xBFA84, 0xBFAD4,
                0xBFB2D, 0xBFB7A, 0xBFBC7, 0xBFC14, 0xBFC6A})},
        {"IsCommandKeyBound", PatchKind::RetargetToBridge, Code(&MrvnIn_IsCommandKeyBound),
         Sites({0x11793, 0x1179E, 0x117B0, 0x449F4, 0xA3B63, 0xA3B86, 0xBEE20, 0xBFA25, 0xBFA74, 0xBFAC4, 0xBFB1D,
                0xBFB6A, 0xBFBB7, 0xBFC04, 0xBFC5A})},
        {"GetKeyName", PatchKind::RetargetToBridge, Code(&MrvnIn_GetKeyName), Sites({0x63A5E, 0x63A9F})},
        {"GetShortKeyName", PatchKind::RetargetToBridge, Code(&MrvnIn_GetShortKeyName), Sites({0x5CB63, 0x939D7})},
        {"DrawCommandKeyNames", PatchKind::RetargetToBridge, Code(&MrvnIn_DrawCommandKeyNames), PanelButtonSites()},
        {"LoadCharacterKeyBindings", PatchKind::RetargetToOwn, Code(&MrvnEdge_LoadCharacterKeyBindings),
         Sites({0xC3971})},
        {"UpdateHoldCommandState", PatchKind::RetargetToOwn, Code(&MrvnEdge_UpdateHoldCommandState), Sites({0x44BFC})},
        {"CopyCommand38Keys", PatchKind::RetargetToOwn, Code(&MrvnEdge_CopyCommand38Keys), Sites({0xA3FC0, 0xA4260})},
        {"DrawHotkeyHintCommand6", PatchKind::RetargetToOwn, Code(&MrvnEdge_DrawHotkeyHintCommand6), Sites({0x377AF})},
        {"DrawHotkeyHintCommand35", PatchKind::RetargetToOwn, Code(&MrvnEdge_DrawHotkeyHintCommand35),
         Sites({0x2840E})},
        {"FormatHotkeyHintCommand88", PatchKind::RetargetToOwn, Code(&MrvnEdge_FormatHotkeyHintCommand88),
         Sites({0x9978F})},
        {"FilterCommand7Key (call)", PatchKind::RetargetToOwn, Code(&MrvnEdge_FilterCommand7Key), Sites({0x7E91F})},
        {"FilterCommand7Key (word)", PatchKind::OwnFunctionPointer, Code(&MrvnEdge_FilterCommand7Key),
         Sites({0xE13CC})},
        {"DispatchCommandKeyDown", PatchKind::OwnFunctionPointer, Code(&MrvnEdge_DispatchCommandKeyDown),
         Sites({0xF51C4, 0xF51D0})},
        {"DispatchCommandKeyUp", PatchKind::OwnFunctionPointer, Code(&MrvnEdge_DispatchCommandKeyUp),
         Sites({0xF51DC, 0xF51E8, 0xF51F4, 0xF5200})},
    };
    // Keying on target and kind keeps FilterCommand7Key's retargeted call apart from its
    // function-pointer word, though both reach the same function.
    std::map<std::pair<const void*, PatchKind>, std::set<uint32_t>> found;
    std::set<const void*> targets;
    for (const Expected& e : expected) targets.insert(e.target);
    size_t records = 0;
    for (const PatchRow& row : PatchRows()) {
        // Rows aimed elsewhere are skipped. Every row that reaches a listed target is counted, so
        // a duplicate row at one offset pushes records above 82 even though the sets collapse it.
        if (!targets.count(row.target)) continue;
        ++records;
        EXPECT_EQ(row.module, kD2Client) << std::hex << row.offset;
        found[{row.target, row.kind}].insert(row.offset);
    }
    size_t listed = 0;
    for (const Expected& e : expected) {
        listed += e.sites.size();
        // operator[] yields an empty set for a pair with no rows, so a missing record shows up as
        // a set mismatch named by e.name.
        EXPECT_EQ((found[{e.target, e.kind}]), (std::set<uint32_t>(e.sites.begin(), e.sites.end()))) << e.name;
    }
    // Sum of the table's lists: 16 + 15 + 2 + 2 + 32 + 1 + 1 + 2 + 1 + 1 + 1 + 1 + 1 + 2 + 4 = 82.
    EXPECT_EQ(listed, 82u);
    EXPECT_EQ(records, 82u) << "no other record reaches the key code";
}

// ---- host caller code ------------------------------------------------------------

void WriteDword(uint8_t* at, uint32_t value) { std::memcpy(at, &value, 4); }
// Narrows a pointer to the 32-bit value that a pushed immediate, an absolute call operand or a
// rel32 displacement holds.
uint32_t Address(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// Host code ending in the call whose displacement is at `rel32`. The shared
// caller (HostCaller.h) measures the stack in esi, which the key look-ups take
// as an argument, so this one measures in edi: it pushes
// `pushes` (the last first) and calls `callee`, then leaves in edi how far esp
// moved across the call (0 when the callee removed what it was given) and
// puts esp back.   mov edi, esp; push imm32 ...; call rel32; sub edi, esp; add esp, edi; ret
uint8_t* WriteCaller(uint8_t* rel32, const std::vector<uint32_t>& pushes, const void* callee) {
    // Works backwards from the site so the E8 opcode falls on the byte before rel32: 2 bytes for
    // mov edi, esp, 5 per push and 1 for E8. With three pushes, start is rel32 - 18.
    uint8_t* start = rel32 - 1 - 5 * pushes.size() - 2;
    uint8_t* p = start;
    *p++ = 0x89, *p++ = 0xE7;
    // Pushing in reverse leaves the first listed value on top of the stack, where the callee finds
    // its first stack argument.
    for (auto it = pushes.rbegin(); it != pushes.rend(); ++it) {
        *p++ = 0x68;
        WriteDword(p, *it);
        p += 4;
    }
    *p++ = 0xE8;
    // rel32 is measured from the end of the call instruction, which is the four bytes after p.
    WriteDword(p, Address(callee) - Address(p + 4));
    p += 4;
    *p++ = 0x29, *p++ = 0xE7;
    *p++ = 0x01, *p++ = 0xFC;
    *p++ = 0xC3;
    // The returned start is run as a function. Once edi has put esp back, the final ret finds the
    // return address pushed by whoever ran it.
    return start;
}

// The same through a handler word: mov edi, esp; push imm32; call [word]; ...
uint8_t* WriteTableCaller(uint8_t* at, uint32_t pushed, const uint8_t* word) {
    // Same frame as WriteCaller but 15 bytes long. Because call [word] reads the handler each time
    // it runs, rewriting the word alone changes where the call goes.
    uint8_t* p = at;
    *p++ = 0x89, *p++ = 0xE7;
    *p++ = 0x68;
    WriteDword(p, pushed);
    p += 4;
    *p++ = 0xFF, *p++ = 0x15;
    WriteDword(p, Address(word));
    p += 4;
    *p++ = 0x29, *p++ = 0xE7;
    *p++ = 0x01, *p++ = 0xFC;
    *p++ = 0xC3;
    return at;
}

// Loading the game modules gives gModuleTable a D2Client image, so the patch-row offsets resolve
// into writable code.
class KeyCallers : public KeyTest {
protected:
    void SetUp() override {
        KeyTest::SetUp();
        LoadGameModules();
    }
    static uint8_t* Client(uint32_t offset) { return static_cast<uint8_t*>(gModuleTable[kD2Client].handle) + offset; }
};

// Host-shaped callers are written at real sites, all first reaching a recorder. After the patch
// table is applied, each one must run into the key code with its stack and callee-saved registers
// intact, and each case's effect is then checked.
TEST_F(KeyCallers, PatchedHostCodeRunsIntoTheKeyCodeAndBack) {
    // Every caller and the handler word point here before patching, so any call it records means a
    // site was left unpatched.
    sim::Recorder original(0xBAD, 0, 4);   // what every patched place reached before
    world().SetString(5000, u"Tip");
    world().SetString(0xF2C, u"Bksp");
    MRVN_STAND_IN(world(), D2WIN_GetTextWidth, [](const char16_t*) { return 10; });
    std::u16string drawn;
    auto& draw = MRVN_STAND_IN(world(), D2WIN_DrawText,
                               [&](const char16_t* text, int32_t, int32_t, int32_t, int32_t) { drawn = text; });
    auto& open = MRVN_STAND_IN(
        world(), FOG_OpenFile,
        [](const char*, uint32_t, uint32_t, void*, uint32_t, uint32_t, void*) { return plat::InvalidFile(); });
    MRVN_STAND_IN(world(), FOG_GetSavePath, [](char* buffer, int32_t) { std::strcpy(buffer, "save\\"); });
    MRVN_STAND_IN(world(), FOG_GetGamePath, [](char* buffer, int32_t) { std::strcpy(buffer, "game\\"); });
    auto& command0 = MRVN_STAND_IN_AS(world(), D2CLIENT_Off3C5B0, void MRVN_STDCALL(), [] {});
    auto& stop = MRVN_STAND_IN(world(), STORM_StopMessageDispatch, [](void*) {});
    auto& host7E840 = MRVN_STAND_IN(world(), D2CLIENT_Off7E840, [](void*) {});

    uint8_t record[0x20] = {};
    GameMessage* message = reinterpret_cast<GameMessage*>(record);
    message->key = 0x41;

    uint8_t* boundKey = WriteCaller(Client(0x44A04), {}, original.entry());
    uint8_t* keyBound = WriteCaller(Client(0x449F4), {}, original.entry());
    uint8_t* panel = WriteCaller(Client(0x3DD33), {100, 200, 4}, original.entry());
    uint8_t* load = WriteCaller(Client(0xC3971), {}, original.entry());
    uint8_t* hint = WriteCaller(Client(0x9978F), {}, original.entry());
    uint8_t* filter = WriteCaller(Client(0x7E91F), {Address(message)}, original.entry());
    // The word first holds the recorder, so only the patch table's rewrite can route the table
    // caller into the key-down dispatch.
    WriteDword(Client(0xF51C4), Address(original.entry()));
    uint8_t* keyDown = WriteTableCaller(Client(0x800), Address(message), Client(0xF51C4));

    // Must succeed before any caller runs, since the callers only reach the key code after their
    // displacements and the word are rewritten.
    ASSERT_EQ(ApplyPatchTable(), 1);

    struct Case {
        const char* what;
        const uint8_t* code;
        sim::Regs in;
    };
    gKeyBindings[2].key = 8;      // command 1's primary: a short name of its own
    // GetBoundKey runs before LoadCharacterKeyBindings in the cases below, so it returns 0x7B, and
    // the later load turns this record back to 0x43.
    gKeyBindings[1].key = 0x7B;   // a key the character load takes back to its default
    // Order matters: the load resets gKeyBindings[1], so the look-ups must come first. The
    // look-ups take their arguments in edx and esi, and the panel case passes ebx = 1.
    const Case cases[] = {
        {"GetBoundKey", boundKey, {.edx = kSecondarySlot, .esi = 0}},
        {"IsCommandKeyBound", keyBound, {.edx = 35, .esi = kSecondarySlot}},
        {"DrawCommandKeyNames", panel, {.ebx = 1}},
        {"LoadCharacterKeyBindings", load, {}},
        {"FormatHotkeyHintCommand88", hint, {.ecx = 5000}},
        {"FilterCommand7Key", filter, {}},
        {"DispatchCommandKeyDown", keyDown, {}},
    };
    std::map<std::string, sim::CallOutcome> out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::Regs in = c.in;
        // A nonzero seed means an edi of 0 afterwards comes from the caller's own sub, proving esp
        // ended where it began, and cannot be a leftover zero.
        in.edi = 0x1D1;
        out[c.what] = sim::CallWithRegisters(c.code, in, {}, 4);
        EXPECT_EQ(out[c.what].regs.edi, 0u) << "the caller's stack is not balanced";
        // The callers' plain ret takes nothing off the stack, so any removed bytes would mean the
        // return went astray.
        EXPECT_EQ(out[c.what].bytesRemoved, 0);
        // ebx and esi must survive, since host code around a patched call may still rely on them.
        EXPECT_EQ(out[c.what].regs.ebx, in.ebx);
        EXPECT_EQ(out[c.what].regs.esi, in.esi);
    }
    EXPECT_TRUE(original.calls().empty()) << "a patched place still reaches what it called before";

    EXPECT_EQ(out["GetBoundKey"].regs.eax, 0x7Bu);
    EXPECT_EQ(out["IsCommandKeyBound"].regs.eax, 1u);
    ASSERT_EQ(draw.calls().size(), 1u);
    EXPECT_EQ(drawn, u"Bksp");
    // The three pushes reach DrawText as its second to fourth arguments in the listed order, which
    // confirms the reversed pushing.
    EXPECT_EQ(draw.last()[1], 100u);
    EXPECT_EQ(draw.last()[2], 200u);
    EXPECT_EQ(draw.last()[3], 4u);
    EXPECT_FALSE(open.calls().empty());
    EXPECT_EQ(gKeyBindings[1].key, 0x43u) << "the character load ran: no files, the defaults";
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out["FormatHotkeyHintCommand88"].regs.eax)), u"Tip");
    ASSERT_EQ(host7E840.calls().size(), 1u);
    // The filter hands the host routine the same message the caller pushed.
    EXPECT_EQ(host7E840.last()[0], Address(message));
    EXPECT_EQ(command0.calls().size(), 1u);
    EXPECT_EQ(stop.calls().size(), 1u);
    // The key-down dispatch ran command 0 for key 0x41 and stopped message dispatch once.
    EXPECT_EQ(message->handled, 1);
}

}   // namespace
}   // namespace mrvn::testing
