/*
 * Appends the damage-line numbers to a caller's builder; AppendRangeText joins two
 * AppendNumberText results with the dash, so each end of a range picks decimal or thousands on its
 * own.
 */
#include "morvane/skills/SkillDescText.h"

namespace mrvn {
namespace {

constexpr int32_t kThousandsFrom = 10000;

}   // namespace

void AppendDash(WideTextBuilder& text) { text.Append(u"-"); }

void AppendThousandsSuffix(WideTextBuilder& text) { text.Append(u"K"); }

void AppendNumberText(WideTextBuilder& text, int32_t value) {
    if (value < kThousandsFrom) {
        text.AppendDecimal(value);
        return;
    }
    // Division truncates toward zero: 12999 gives "12K", and 10000 is the first value written this
    // way.
    text.AppendDecimal(value / 1000);
    AppendThousandsSuffix(text);
}

void AppendRangeText(WideTextBuilder& text, int32_t minimum, int32_t maximum) {
    AppendNumberText(text, minimum);
    AppendDash(text);
    AppendNumberText(text, maximum);
}

}   // namespace mrvn
