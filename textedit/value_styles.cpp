/*
 * Copies drawing state between a record and a TextStyle, and carries an old text's styles over to
 * its replacement. StyleRunsFor compares the texts from both ends, maps each new code unit to one
 * old unit and merges equal neighbours. An empty result makes WriteValue draw the value whole.
 */
#include "textedit/value_styles.h"

#include <algorithm>

namespace {

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

TextStyle StyleOf(const TPDFStack& stack) {
    return TextStyle{stack.FontHandle, stack.FontSize,         stack.DrawMode,   stack.FillColorSpace,
                     stack.FillColor,  stack.StrokeColorSpace, stack.StrokeColor};
}

// Sets the same members StyleOf reads, so WriteValue can restore the record's style after its
// runs.
void ApplyStyle(const TextStyle& style, TPDFStack& stack) {
    stack.FontHandle = style.FontHandle;
    stack.FontSize = style.FontSize;
    stack.DrawMode = style.DrawMode;
    stack.FillColorSpace = style.FillColorSpace;
    stack.FillColor = style.FillColor;
    stack.StrokeColorSpace = style.StrokeColorSpace;
    stack.StrokeColor = style.StrokeColor;
}

std::vector<StyledRun> StyleRunsFor(std::u16string_view oldText, const std::vector<TextStyle>& oldStyles,
                                    std::u16string_view newText) {
    std::vector<StyledRun> runs;
    const size_t oldLength = oldText.size();
    const size_t newLength = newText.size();
    if (newLength == 0 || oldLength == 0 || oldStyles.size() != oldLength) return runs;

    size_t prefix = 0;
    while (prefix < oldLength && prefix < newLength && oldText[prefix] == newText[prefix]) ++prefix;
    // The common part ended inside a surrogate pair, so its high half joins the differing middle.
    if (prefix > 0 && prefix < newLength && IsHighSurrogate(newText[prefix - 1])) --prefix;
    size_t suffix = 0;
    // Less prefix, so no unit counts twice: "aa" to "aaa" has prefix 2, room 0.
    const size_t suffixRoom = std::min(oldLength, newLength) - prefix;
    while (suffix < suffixRoom && oldText[oldLength - 1 - suffix] == newText[newLength - 1 - suffix])
        ++suffix;
    if (suffix > 0 && IsLowSurrogate(newText[newLength - suffix])) --suffix;

    // The old code unit whose style the new code unit at i takes.
    const size_t oldMiddleEnd = oldLength - suffix;
    // For "ab" to "axb", prefix and suffix are 1 and oldMiddleEnd is 1, so x takes the style of a
    // (index 0). Text inserted at the very start takes the first old unit's style.
    const size_t middleSource = prefix < oldMiddleEnd ? prefix : (prefix > 0 ? prefix - 1 : 0);
    auto sourceOf = [&](size_t i) {
        if (i < prefix) return i;
        if (i >= newLength - suffix) return oldMiddleEnd + (i - (newLength - suffix));
        return middleSource;
    };

    for (size_t i = 0; i < newLength; ++i) {
        const TextStyle& style = oldStyles[sourceOf(i)];
        // A low surrogate stays with its high one.
        if (!runs.empty() && (runs.back().Style == style || IsLowSurrogate(newText[i]))) {
            ++runs.back().Length;
        } else {
            runs.push_back({static_cast<int32_t>(i), 1, style});
        }
    }
    return runs;
}
