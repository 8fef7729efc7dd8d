// The item name suffix and the normal item's empty line.
#include "morvane/client/ItemNameText.h"

#include <cstring>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HookEdge.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/TextConversion.h"
#include "morvane/core/ids/ItemQualities.h"
#include "morvane/core/ids/StatIds.h"

namespace mrvn {
namespace {

constexpr int32_t kClosingString = 3998;
constexpr int32_t kEtherealString = 22745;
constexpr int32_t kSocketedString = 3453;
constexpr uint32_t kEtherealFlag = 0x400000;
constexpr uint32_t kSocketedFlag = 0x800;
constexpr int32_t kEtherealFlagLine = 1729;
constexpr int32_t kSocketedFlagLine = 1737;
constexpr char kSourceTag[] = "..\\Source\\D2Client\\UI\\inv";
constexpr int32_t kMarkedCount = 32;
constexpr char kCountFormat[] = " (%i)";
constexpr char kMarkedCountFormat[] =
    " (%i)\xFF"
    "c1*\xFF"
    "c3";

// Text appended to a zero-terminated buffer of `capacity` characters; what
// does not fit is cut.
struct BoundedText {
    char16_t* text;
    size_t capacity;
    size_t used;

    // used + 1 is kept below capacity so the terminator always fits. A null text adds nothing, and
    // a full buffer only has its terminator rewritten.
    void Append(const char16_t* more) {
        if (more == nullptr) return;
        for (; *more != 0 && used + 1 < capacity; ++more) text[used++] = *more;
        text[used] = 0;
    }
};

}   // namespace

void AppendItemQuantityText(char16_t* name, Unit* item) {
    if (name == nullptr || item == nullptr) return;
    size_t used = 0;
    while (used < kItemNameBufferChars && name[used] != 0) ++used;
    // With no terminator in the first 128 characters, the name is returned unchanged and nothing
    // is appended.
    if (used == kItemNameBufferChars) return;
    BoundedText out{name, kItemNameBufferChars, used};

    // The closing text is built in its own 16-character buffer, so at most 15 of its characters
    // are kept. It is appended only after a suffix.
    char16_t closing[kClosingTextChars] = {};
    BoundedText closingText{closing, kClosingTextChars, 0};
    closingText.Append(D2LANG_GetStringByIndex(kClosingString));

    // Line number and source tag are passed to the host flag check alongside the flag, as the
    // host's own inventory code does.
    const bool ethereal = D2COMMON_CheckItemFlag(item, kEtherealFlag, kEtherealFlagLine, kSourceTag) != 0;
    if (ethereal) out.Append(D2LANG_GetStringByIndex(kEtherealString));
    const bool socketed = D2COMMON_CheckItemFlag(item, kSocketedFlag, kSocketedFlagLine, kSourceTag) != 0;
    if (socketed) {
        out.Append(u", ");
        out.Append(D2LANG_GetStringByIndex(kSocketedString));
        // Stat 360 at exactly 32 picks the marked format. Any other value gives the plain " (n)".
        const char* format =
            D2COMMON_GetUnitStat(item, kStatAlreadyGiven, 0) == kMarkedCount ? kMarkedCountFormat : kCountFormat;
        char count[kCountTextBytes] = {};
        STORM_FormatString(count, kCountTextBytes, format, D2COMMON_Ord10366(item));
        // A terminator is forced in case the formatter filled all 14 bytes without one.
        count[kCountTextBytes - 1] = 0;
        char16_t wideCount[kCountTextBytes];
        // The length passed includes the terminator, so the wide copy ends where the narrow count
        // does.
        Cp1252ToWideInto(count, std::strlen(count) + 1, wideCount);
        out.Append(wideCount);
    }
    // Ethereal and socketed items share one closing text, added once after both parts. For
    // example, an ethereal socketed item gets string 22745, then ", ", string 3453 and " (n)",
    // then string 3998.
    if (ethereal || socketed) out.Append(closing);
}

const char16_t* TextForItemLine(const char16_t* text, Unit* unit) {
    // Null and empty texts are returned unchanged.
    if (text == nullptr || *text == 0) return text;
    const ItemData* data = ItemDataOf(unit);
    // Units without item data, and items of any quality other than normal, keep their text. A
    // normal item gets a pointer to the text's own terminator, which is an empty string inside the
    // same buffer.
    if (data == nullptr || data->quality != kItemQualityNormal) return text;
    while (*text != 0) ++text;
    return text;
}

}   // namespace mrvn

extern "C" void MRVN_STDCALL AppendItemQuantityText(char16_t* name, mrvn::Unit* item) {
    mrvn::AppendItemQuantityText(name, item);
}

extern "C" uint32_t MRVN_STDCALL SkipTextForNormalItems(uint32_t eax, const char16_t* text, mrvn::Unit* unit) {
    // The host's routine still runs: with the text as it came when the step fails.
    uint32_t given = mrvn::HostWord(text);
    mrvn::edge::GuardedStep("SkipTextForNormalItems: the text",
                            [&] { given = mrvn::HostWord(mrvn::TextForItemLine(text, unit)); });
    // The unit goes on to the host routine as given, whether or not its text was emptied.
    return MrvnOut_D2CLIENT_Off8D600(eax, given, mrvn::HostWord(unit));
}
