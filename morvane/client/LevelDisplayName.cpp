#include "morvane/client/LevelDisplayName.h"

#include <string_view>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/client/StatListText.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {

namespace {

// The notice, bounded, with room for the tag.
char16_t gLevelDisplayText[kAreaStatsTextChars + 1];
constexpr char16_t kNoText[] = u"";
constexpr std::u16string_view kTagOpen = u" \u00FFc4(";
constexpr std::u16string_view kTagClose = u")";
static_assert(kTagOpen.size() + kTagClose.size() == 6, "the tag adds six characters to the name");

const char16_t* HostLevelName(int32_t level) { return MrvnOut_D2CLIENT_GetLevelName(static_cast<uint32_t>(level)); }

// The map's name in its tag: the boss maps by key, every other by the host.
const char16_t* TagName(int32_t level) {
    if (level >= 176 && level <= 179) return GetLocalizedStringByKey("Zhar the Mad Map");
    if (level == 181 || level == 182) return GetLocalizedStringByKey("Warlord of Blood Map");
    return HostLevelName(level);
}

// At most `limit` characters of a zero-terminated text.
std::u16string_view Bounded(const char16_t* text, size_t limit) {
    size_t length = 0;
    while (length < limit && text[length] != 0) ++length;
    return {text, length};
}

// Copies the notice as it is now: the message thread may rewrite it meanwhile.
size_t CopyNotice() {
    size_t length = 0;
    for (; length < kAreaStatsTextChars; ++length) {
        const char16_t unit = gAreaStatsText[length];
        if (unit == 0) break;
        gLevelDisplayText[length] = unit;
    }
    gLevelDisplayText[length] = 0;
    return length;
}

void AppendTag(size_t length, std::u16string_view name) {
    char16_t* at = gLevelDisplayText + length;
    for (std::u16string_view part : {kTagOpen, name, kTagClose}) at = part.copy(at, part.size()) + at;
    *at = 0;
}

}   // namespace

const char16_t* GetLevelDisplayName(const AreaNameRecord* record) {
    // Without the record's level there is no level to name.
    if (record == nullptr || record->level == nullptr) return kNoText;
    const int32_t level = record->level->levelId;
    if (record->kind == kAreaNamePlainKind) return HostLevelName(level);
    const size_t length = CopyNotice();
    if (!IsMapLevel(level) || length == 0 || (level >= 161 && level <= 163)) return HostLevelName(level);
    const char16_t* name = TagName(level);
    if (name == nullptr) return gLevelDisplayText;
    const std::u16string_view tag = Bounded(name, kAreaStatsTextChars + 1);
    const std::u16string_view notice(gLevelDisplayText, length);
    // Signed: a notice near the limit leaves no room, never a huge one.
    const bool fits =
        static_cast<int32_t>(tag.size()) + 6 < static_cast<int32_t>(kAreaStatsTextChars) - static_cast<int32_t>(length);
    if (notice.find(tag) == std::u16string_view::npos && fits) AppendTag(length, tag);
    return gLevelDisplayText;
}

}   // namespace mrvn

extern "C" const char16_t* MRVN_STDCALL GetLevelDisplayName(const mrvn::AreaNameRecord* record) {
    return mrvn::GetLevelDisplayName(record);
}
