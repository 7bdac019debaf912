// Geometry of text records: the PDF matrix routines the search and the replacement share.
//
// A Matrix maps (px, py) to (px*a + py*c + x, px*b + py*d + y). All arithmetic is in double precision.
#pragma once

#include <cstdint>

#include "dynapdf/pdf_records.h"

// R = M2 followed by M1 (the product M2 x M1 in PDF's row-vector convention). The result is computed into a
// separate value, so either argument may also receive it.
inline Matrix MatrixMultiply(const Matrix& m1, const Matrix& m2) {
    Matrix r;
    r.a = m2.a * m1.a + m2.b * m1.c;
    r.b = m2.a * m1.b + m2.b * m1.d;
    r.c = m2.c * m1.a + m2.d * m1.c;
    r.d = m2.c * m1.b + m2.d * m1.d;
    r.x = m2.x * m1.a + m2.y * m1.c + m1.x;
    r.y = m2.x * m1.b + m2.y * m1.d + m1.y;
    return r;
}

// Replaces M by its inverse. The caller makes sure M is not singular (IsSingular).
void MatrixInvert(Matrix& m);

// True when M has no usable inverse: its determinant is zero, not finite, or vanishingly small against the
// size of its entries (a text matrix or horizontal scaling of zero, for example).
bool IsSingular(const Matrix& m);

// Maps the point through M in place.
inline void TransformPoint(const Matrix& m, double& x, double& y) {
    const double px = x;
    const double py = y;
    x = px * m.a + py * m.c + m.x;
    y = px * m.b + py * m.d + m.y;
}

// Scale factor of M's linear part: the length of the image of the diagonal unit vector.
double MatrixScale(const Matrix& m);

// Direction of M's baseline: Trunc(atan2(b, a) in degrees x 256). 0 means horizontal within 1/256 degree.
int32_t TextAngle(const Matrix& m);

// Euclidean distance of two points.
double Distance(double x1, double y1, double x2, double y2);

// Distance along the baseline (gap) and across it (rise) between the previous record's end (lastX, lastY)
// and the current record's origin (x, y). For horizontal text (angle 0) both are page-space values and the
// gap is signed; otherwise the gap is the distance and the rise the offset from the baseline of the run's
// first record, whose inverted combined matrix is `first`, in that record's text space.
void MeasureGap(int32_t angle, double lastX, double lastY, const Matrix& first, const Matrix& cur, double x,
                double y, double& gap, double& rise);

// The identity matrix.
constexpr Matrix IdentityMatrix() {
    return Matrix{1.0, 0.0, 0.0, 1.0, 0.0, 0.0};
}
