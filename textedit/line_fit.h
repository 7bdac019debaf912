// The opt-in fit of long values: how far a rewritten line may reach, and how much its new values are
// condensed and made smaller so that it ends there.
//
// Everything here is plain geometry in the space of the content being edited (page space for the page's own
// text, a template's own space for its text); the engine collects the input while it measures a rewrite.
#pragma once

#include <cstdint>
#include <vector>

#include "dynapdf/pdf_records.h"

// Where one text record of the content lies.
struct TextSpan {
    double OriginX = 0.0, OriginY = 0.0;  // start of its text on the baseline
    double EndX = 0.0, EndY = 0.0;        // where a following glyph would start
    int32_t Angle = 0;                    // direction of its baseline (TextAngle)
    int32_t Line = -1;                    // the rewritten line that removes and moves it; -1: none
};

// The baseline of a rewritten line: the point where its first new value starts and the unit vector along
// which text advances.
struct LineFrame {
    double X = 0.0, Y = 0.0;
    double DirX = 1.0, DirY = 0.0;
    int32_t Angle = 0;

    // Distance of a point from the start along the baseline, and its offset across it (positive above).
    double Along(double x, double y) const { return (x - X) * DirX + (y - Y) * DirY; }
    double Across(double x, double y) const { return (y - Y) * DirX - (x - X) * DirY; }
};

// The frame of text drawn with the combined matrix m: its origin, along m's own x axis.
LineFrame FrameOf(const Matrix& m);

// Text whose baseline lies at most this far from a line's (in content units) is on the same baseline; the
// search joins records into one line with the same limit.
inline constexpr double SameBaselineLimit = 2.0;

// How far the rewritten line `line` may reach, as a distance along its frame: the first of
//  - the end of the line's original text (the farthest end of the spans it moves),
//  - the start of the nearest text on the same baseline, after the line's start, that it does not move
//    (a page number, a second column),
//  - the right edge of the content's text block (the farthest end of any text in the line's direction).
// Returns a very large value when the line moves no span (nothing to measure its room by).
double LineRoom(const LineFrame& frame, int32_t line, const std::vector<TextSpan>& spans);

// The condensing and size reduction of a line's new values: both 1 when nothing is fitted.
struct FitFactors {
    double Scaling = 1.0;                            // horizontal scaling
    double Size = 1.0;                               // size, on the same baseline
    double Width() const { return Scaling * Size; }  // how much of their width the values keep
};

inline constexpr double MinScaling = 0.85;
inline constexpr double MinSize = 0.85;

// Overruns smaller than this (content units) are measuring noise, not a longer line: nothing is fitted.
inline constexpr double FitTolerance = 0.01;

// The factors that take `overrun` (how far the rewritten line passes its room) out of new values that are
// `newWidth` wide together: horizontal scaling first, down to MinScaling, then the size, down to MinSize.
// What remains too long after both runs past. Never more than 1 (short values are not stretched).
FitFactors FitIntoRoom(double overrun, double newWidth);

// The matrix that draws text of a value fitted with `factors` at m: condensed along m's x axis and
// scaled about its origin, so the text keeps its baseline and start.
Matrix FittedMatrix(const Matrix& m, const FitFactors& factors);
