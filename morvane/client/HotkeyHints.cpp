// Host buttons whose text names the keys of their command.
#include "morvane/client/HotkeyHints.h"

#include "morvane/binding/HookEdge.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/client/KeyBindings.h"

namespace mrvn {
namespace {

constexpr int32_t kOpenPanelCommand = 6, kPanelHintString = 4177;
constexpr int32_t kCommand35 = 35, kCommand35HintString = 4179;
constexpr int32_t kCommand88 = 88;

// Appends `text` to `out`, which holds `used` characters; stops at the end.
void Append(char16_t (&out)[kHotkeyHintLength], size_t& used, const char16_t* text) {
    // The loop stops while used + 1 is still below 200, so the terminator always fits. Longer text
    // is cut silently: at most 199 characters are kept, and used ends at 199.
    for (; *text != 0 && used + 1 < kHotkeyHintLength; ++text) out[used++] = *text;
    out[used] = 0;
}

// Reads the integer that the host cell points at. Both the width cell and the height cell are read
// through the width's row type.
int32_t ScreenValue(const uintptr_t* (*cell)()) { return *CellTarget<host_types::D2CLIENT_ScreenWidth>(cell); }

char16_t gCommand88Hint[kHotkeyHintLength];

}   // namespace

void FormatHotkeyHint(int32_t stringId, int32_t command, char16_t (&out)[kHotkeyHintLength]) {
    size_t used = 0;
    out[0] = 0;
    // A missing host string becomes an empty base, so only the key suffixes remain.
    const char16_t* base = D2LANG_GetStringByIndex(stringId);
    Append(out, used, base != nullptr ? base : u"");
    // The primary slot is handled first. An unbound slot adds nothing, so a command with no keys
    // shows only the bare string.
    for (int32_t slot : {kPrimarySlot, kSecondarySlot}) {
        const uint32_t key = GetBoundKey(command, slot);
        if (key == kUnboundKey) continue;
        Append(out, used, u" (");
        Append(out, used, KeyDisplayName(key));
        Append(out, used, u")");
    }
}

}   // namespace mrvn

using namespace mrvn;

void MRVN_STDCALL mrvn::DrawHotkeyHintCommand6() {
    char16_t text[kHotkeyHintLength];
    FormatHotkeyHint(kPanelHintString, kOpenPanelCommand, text);
    // The centre sits 58 pixels left of the screen's right edge, and the text is moved left by
    // half its width. For example, screen width 800 and text width 100 give x = 800 - 58 - 50 =
    // 692.
    const int32_t centre = ScreenValue(D2CLIENT_ScreenWidth) - 58;
    D2WIN_DrawText(text, centre - D2WIN_GetTextWidth(text) / 2, ScreenValue(D2CLIENT_ScreenHeight) - 197, 0, 0);
}

void MRVN_STDCALL mrvn::DrawHotkeyHintCommand35() {
    char16_t text[kHotkeyHintLength];
    FormatHotkeyHint(kCommand35HintString, kCommand35, text);
    D2WIN_Ord10085(text, ScreenValue(D2CLIENT_ScreenWidth) / 2 - 145, ScreenValue(D2CLIENT_ScreenHeight) - 23, 0, 1);
}

const char16_t* MRVN_FASTCALL mrvn::FormatHotkeyHintCommand88(int32_t stringId) {
    // A hint that failed is an empty text, never a half-written one.
    if (!edge::GuardedStep("FormatHotkeyHintCommand88: the hint",
                           [&] { FormatHotkeyHint(stringId, kCommand88, gCommand88Hint); }))
        gCommand88Hint[0] = 0;
    return gCommand88Hint;
}
