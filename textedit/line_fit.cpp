/*
 * Measures the room of a rewritten line and fits long values into it. FrameOf gives the axes along
 * which LineRoom measures the spans; the overrun past that room goes to FitIntoRoom, whose factors
 * FittedMatrix turns into a drawing matrix. The functions keep no state.
 */
#include "textedit/line_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "textedit/matrix.h"

LineFrame FrameOf(const Matrix& m) {
    LineFrame frame;
    frame.X = m.x;
    frame.Y = m.y;
    const double length = std::hypot(m.a, m.b);
    // A zero or non-finite length keeps the default direction (1, 0) instead of dividing by it.
    if (length > 0.0 && std::isfinite(length)) {
        frame.DirX = m.a / length;
        frame.DirY = m.b / length;
    }
    frame.Angle = TextAngle(m);
    return frame;
}

double LineRoom(const LineFrame& frame, int32_t line, const std::vector<TextSpan>& spans) {
    constexpr double Unbounded = std::numeric_limits<double>::max();
    double originalEnd = -Unbounded;
    double nextUnmoved = Unbounded;
    double blockEdge = -Unbounded;
    for (const TextSpan& span : spans) {
        if (span.Angle != frame.Angle) continue;  // text in another direction is no part of this text block
        const double end = frame.Along(span.EndX, span.EndY);
        blockEdge = std::max(blockEdge, end);
        if (span.Line == line) {
            originalEnd = std::max(originalEnd, end);
            continue;
        }
        const double start = frame.Along(span.OriginX, span.OriginY);
        if (start > FitTolerance && std::fabs(frame.Across(span.OriginX, span.OriginY)) <= SameBaselineLimit)
            nextUnmoved = std::min(nextUnmoved, start);
    }
    if (originalEnd == -Unbounded) return Unbounded;
    return std::min({originalEnd, nextUnmoved, blockEdge});
}

FitFactors FitIntoRoom(double overrun, double newWidth) {
    FitFactors factors;
    // The negated comparisons also catch NaN.
    if (!(overrun > FitTolerance) || !(newWidth > 0.0) || !std::isfinite(overrun)) return factors;
    // With a newWidth of 100, an overrun of 10 gives Scaling 0.9 and Size 1; an overrun of 20
    // gives Scaling 0.85 and Size 0.8 / 0.85, about 0.94.
    const double keep = 1.0 - overrun / newWidth;  // the share of the values' width that ends in the room
    factors.Scaling = std::max(keep, MinScaling);
    if (keep < MinScaling) factors.Size = std::max(keep / MinScaling, MinSize);
    return factors;
}

Matrix FittedMatrix(const Matrix& m, const FitFactors& factors) {
    // This scale acts before m, so the text's origin stays where m puts it.
    const Matrix scale{factors.Scaling * factors.Size, 0.0, 0.0, factors.Size, 0.0, 0.0};
    return MatrixMultiply(m, scale);
}
