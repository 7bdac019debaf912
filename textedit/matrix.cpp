/*
 * Inverts, checks and measures text matrices. A matrix has to pass IsSingular before MatrixInvert,
 * which divides by the determinant. MeasureGap needs that inverse as `first` when the angle is not
 * 0.
 */
#include "textedit/matrix.h"

#include <algorithm>
#include <cmath>

void MatrixInvert(Matrix& m) {
    const double k = 1.0 / (m.a * m.d - m.b * m.c);
    Matrix r;
    r.a = m.d * k;
    r.d = m.a * k;
    r.b = -m.b * k;
    r.c = -m.c * k;
    r.x = -m.x * r.a - m.y * r.c;
    r.y = -m.x * r.b - m.y * r.d;
    m = r;
}

bool IsSingular(const Matrix& m) {
    const double det = m.a * m.d - m.b * m.c;
    // The limit grows with the square of the largest entry, as the determinant does, so a small
    // but regular matrix passes: a scale of 0.001 gives 1e-6 against a limit of 1e-18.
    const double size = std::max({std::fabs(m.a), std::fabs(m.b), std::fabs(m.c), std::fabs(m.d)});
    // Written so that NaN entries count as singular too.
    return !(std::fabs(det) > 1e-12 * size * size) || !std::isfinite(1.0 / det);
}

double MatrixScale(const Matrix& m) {
    const double k = 0.7071067811865476;  // the square root of one half
    const double u = k * m.a + k * m.c;
    const double v = k * m.b + k * m.d;
    return std::sqrt(u * u + v * v);
}

int32_t TextAngle(const Matrix& m) {
    double x1 = 0.0, y1 = 0.0, x2 = 1.0, y2 = 0.0;
    TransformPoint(m, x1, y1);
    TransformPoint(m, x2, y2);
    const double dy = y2 - y1;
    const double dx = x2 - x1;
    // Most text runs left to right: atan2 gives (signed) zero there, and is the costliest step.
    if (dy == 0.0 && dx > 0.0) return 0;
    // Truncation goes towards zero: 0.003 degrees gives 0.768 and so 0.
    return static_cast<int32_t>(std::trunc(std::atan2(dy, dx) / 0.017453292519943295 * 256.0));
}

double Distance(double x1, double y1, double x2, double y2) {
    return std::sqrt((y2 - y1) * (y2 - y1) + (x2 - x1) * (x2 - x1));
}

void MeasureGap(int32_t angle, double lastX, double lastY, const Matrix& first, const Matrix& cur, double x,
                double y, double& gap, double& rise) {
    if (angle == 0) {
        gap = x - lastX;
        rise = std::fabs(y - lastY);
    } else {
        gap = Distance(lastX, lastY, x, y);
        // Applying cur and then the inverse takes the current origin into the first record's
        // space, where y is its offset from that baseline.
        rise = std::fabs(MatrixMultiply(first, cur).y);
    }
}
