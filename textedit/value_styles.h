// The styling a new value takes over from the text it replaces. A tagged text may span records drawn in
// different text states (a red word inside a black sentence): each character of the old text keeps the
// state of the record that drew it, and the new value is drawn in runs that carry those states over.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "dynapdf/pdf_records.h"

// What WriteText takes from the record in the stack: font, size, render mode and colours.
struct TextStyle {
    int32_t FontHandle = 0;
    double FontSize = 0.0;
    int32_t DrawMode = 0;
    int32_t FillColorSpace = 0;
    uint32_t FillColor = 0;
    int32_t StrokeColorSpace = 0;
    uint32_t StrokeColor = 0;

    bool operator==(const TextStyle&) const = default;
};

TextStyle StyleOf(const TPDFStack& stack);
// Sets the style's members of stack (the rest of the record stays).
void ApplyStyle(const TextStyle& style, TPDFStack& stack);

// Code units [Start, Start + Length) of a new value, drawn in Style.
struct StyledRun {
    int32_t Start = 0;
    int32_t Length = 0;
    TextStyle Style;
};

// The runs of newText, given oldText and the style of each of its code units (oldStyles, as long as
// oldText): the longest common prefix and suffix keep the styles of the old code units they match; the
// differing middle takes the style of the old code unit where the change starts (or of the one before it
// when the old middle is empty). Neighbouring code units of one style form one run, and a surrogate pair is
// never split. Empty newText gives no run, and so do styles that do not cover oldText.
std::vector<StyledRun> StyleRunsFor(std::u16string_view oldText, const std::vector<TextStyle>& oldStyles,
                                    std::u16string_view newText);
