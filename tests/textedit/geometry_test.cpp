// Matrix routines and the growable lists.
#include <gtest/gtest.h>

#include <cmath>

#include "textedit/matrix.h"
#include "textedit/record_lists.h"

namespace {

// Compares with a small absolute tolerance because sines and divisions round; each element is
// checked even after another has failed.
void ExpectMatrix(const Matrix& actual, const Matrix& expected) {
    EXPECT_NEAR(actual.a, expected.a, 1e-12);
    EXPECT_NEAR(actual.b, expected.b, 1e-12);
    EXPECT_NEAR(actual.c, expected.c, 1e-12);
    EXPECT_NEAR(actual.d, expected.d, 1e-12);
    EXPECT_NEAR(actual.x, expected.x, 1e-12);
    EXPECT_NEAR(actual.y, expected.y, 1e-12);
}

// Counterclockwise and without translation: 90 degrees gives about [0 1 -1 0 0 0].
Matrix Rotation(double degrees) {
    const double r = degrees * 3.14159265358979323846 / 180.0;
    return Matrix{std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
}

// In the first case the origin goes to (5, 0) and then to (2 x 5 + 10, 20) = (20, 20); the
// opposite order would give x = 15. In the second, an advance of 10 along the rotated baseline
// raises y from 100 to 110.
TEST(MatrixTest, MultiplyAppliesTheSecondMatrixFirst) {
    // The combined matrix of a record: the text matrix first, then the CTM.
    ExpectMatrix(MatrixMultiply(Matrix{2, 0, 0, 2, 10, 20}, Matrix{1, 0, 0, 1, 5, 0}),
                 Matrix{2, 0, 0, 2, 20, 20});
    // Moving a matrix along its own baseline (text rotated by 90 degrees).
    ExpectMatrix(MatrixMultiply(Matrix{0, 1, -1, 0, 100, 100}, Matrix{1, 0, 0, 1, 10, 0}),
                 Matrix{0, 1, -1, 0, 100, 110});
}

// The translation is undone in the scaled space: -10 / 2 = -5 and -20 / 4 = -5.
TEST(MatrixTest, InvertTwiceGivesTheMatrixBack) {
    Matrix m{2, 0, 0, 4, 10, 20};
    MatrixInvert(m);
    ExpectMatrix(m, Matrix{0.5, 0, 0, 0.25, -5, -5});
    MatrixInvert(m);
    ExpectMatrix(m, Matrix{2, 0, 0, 4, 10, 20});

    // No element is zero, so a swapped or wrongly signed b or c would show. The determinant is 3 x
    // 5 - 1 x 2 = 13, and thirteenths are not exact in binary, hence the tolerance.
    Matrix skew{3, 1, 2, 5, -7, 11};
    Matrix inverse = skew;
    MatrixInvert(inverse);
    ExpectMatrix(MatrixMultiply(skew, inverse), IdentityMatrix());
}

// [2 4 1 2] has no zero element, yet 2 x 2 - 4 x 1 = 0. Scale 0.001 must still count as
// invertible, whereas at 1e-300 the product underflows to 0. NaN needs a row of its own because it
// does not compare equal to 0.
TEST(MatrixTest, SingularMatricesAreRecognised) {
    struct Case {
        Matrix m;
        bool singular;
    } cases[] = {
        {{12, 0, 0, 12, 5, 5}, false}, {{0.001, 0, 0, 0.001, 0, 0}, false},  {{0, 1, -1, 0, 0, 0}, false},
        {{0, 0, 0, 12, 5, 5}, true},   {{0, 0, 0, 0, 0, 0}, true},           {{2, 4, 1, 2, 0, 0}, true},
        {{NAN, 0, 0, 1, 0, 0}, true},  {{1e-300, 0, 0, 1e-300, 0, 0}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSingular(c.m), c.singular) << c.m.a << " " << c.m.b << " " << c.m.c;
}

// The point is changed in place, so y must be computed from the x passed in: using the new x of 7
// would give 27 instead of 22.
TEST(MatrixTest, TransformPointUsesTheOldCoordinates) {
    double x = 2, y = 3;
    TransformPoint(Matrix{0, 1, -1, 0, 10, 20}, x, y);
    EXPECT_DOUBLE_EQ(x, 7);   // 2*0 + 3*-1 + 10
    EXPECT_DOUBLE_EQ(y, 22);  // 2*1 + 3*0 + 20
}

// Neither the translation (30, 40) nor a rotation may influence the scale.
TEST(MatrixTest, ScaleAndDistance) {
    EXPECT_NEAR(MatrixScale(Matrix{12, 0, 0, 12, 30, 40}), 12, 1e-12);
    EXPECT_NEAR(MatrixScale(IdentityMatrix()), 1, 1e-12);
    EXPECT_NEAR(MatrixScale(Matrix{0, 1, -1, 0, 0, 0}), 1, 1e-12);
    EXPECT_DOUBLE_EQ(Distance(1, 1, 4, 5), 5);
}

// Angles are whole steps of 1/256 degree, so 90 degrees is 90 x 256 = 23040, and fractions of a
// step are cut off. In the last row 1e-9 is lost when added to 1e9, which leaves a direction of
// zero length that must still give 0.
TEST(MatrixTest, TextAngleInSteps) {
    struct Case {
        Matrix m;
        int32_t angle;
    } cases[] = {
        {IdentityMatrix(), 0},
        {Matrix{0, 1, -1, 0, 0, 0}, 23040},
        {Matrix{-1, 0, 0, -1, 0, 0}, 180 * 256},
        {Matrix{0, -1, 1, 0, 0, 0}, -23040},
        {Rotation(0.001), 0},  // Trunc(0.256)
        {Matrix{12, 0, 0, 12, 100, 200}, 0},
        {Matrix{12, -0.0, 0, -12, 100, 200}, 0},  // mirrored baseline, still left to right
        {Matrix{1e-9, 0, 0, 1, 1e9, 0}, 0},       // the end point rounds onto the origin
    };
    for (const Case& c : cases) EXPECT_EQ(TextAngle(c.m), c.angle);
}

TEST(MatrixTest, MeasureGapIsSignedOnlyForHorizontalText) {
    double gap = 0, rise = 0;
    // The record starts 3 units left of the previous end and 1 unit higher.
    MeasureGap(0, 50, 10, IdentityMatrix(), IdentityMatrix(), 47, 11, gap, rise);
    EXPECT_DOUBLE_EQ(gap, -3);
    EXPECT_DOUBLE_EQ(rise, 1);
    // The same geometry at another angle: the gap is a distance.
    Matrix first = Matrix{0, 1, -1, 0, 50, 0};
    // MeasureGap takes the first record's matrix already inverted. The inverse takes (50, 7) to
    // (7, 0), which has no height above the baseline, so the expected rise is 0.
    MatrixInvert(first);
    MeasureGap(23040, 50, 10, first, Matrix{0, 1, -1, 0, 50, 7}, 50, 7, gap, rise);
    // The new start at y 7 lies before the old end at y 10 along this upward text, yet the result
    // is positive: only horizontal text reports an overlap by its sign.
    EXPECT_DOUBLE_EQ(gap, 3);
    EXPECT_NEAR(rise, 0, 1e-12);  // still on the first record's baseline
}

TEST(RecordListTest, GrowsInStepsAndKeepsEveryRecordInOrder) {
    CRecordList list;
    EXPECT_EQ(list.Capacity, 0);
    EXPECT_EQ(list.Count, 0);
    struct Step {
        int32_t count;
        // The steps stand on both sides of the boundary: 4196 records fill the first block
        // exactly, and one more raises the capacity to 2 x 4196 = 8392.
        int32_t capacity;
    } steps[] = {{1, 4196}, {4196, 4196}, {4197, 8392}, {5000, 8392}};
    int32_t added = 0;
    for (const Step& step : steps) {
        while (added < step.count) {
            // The fields repeat with different periods, so values that were swapped or shifted
            // while growing would not match below; the template starts at -1, the value for the
            // page.
            list.Add(added % 7 - 1, added, added + 1, added % 3, added % 5, added % 2 == 0);
            ++added;
        }
        EXPECT_EQ(list.Count, step.count);
        EXPECT_EQ(list.Capacity, step.capacity);
    }
    for (int32_t i = 0; i < 5000; ++i) {
        const TextMatch& m = list.Get(i);
        ASSERT_EQ(m.FirstRecord, i);
        ASSERT_EQ(m.LastRecord, i + 1);
        ASSERT_EQ(m.Template, i % 7 - 1);
        ASSERT_EQ(m.PieceIndex, i % 3);
        ASSERT_EQ(m.CharIndex, i % 5);
        ASSERT_EQ(m.FirstInRun, i % 2 == 0);
    }
}

TEST(RecordListTest, ClearKeepsTheStorage) {
    CRecordList list;
    for (int32_t i = 0; i < 5000; ++i) list.Add(-1, i, i, 0, 0, false);
    // Taken after the last growth, so the same address later shows that Clear and the next Add
    // reused the block.
    const TextMatch* storage = &list.Get(0);
    list.Clear();
    EXPECT_EQ(list.Count, 0);
    EXPECT_EQ(list.Capacity, 8392);
    list.Add(3, 42, 43, 1, 2, true);
    EXPECT_EQ(&list.Get(0), storage);
    EXPECT_EQ(list.Get(0).FirstRecord, 42);
    EXPECT_EQ(list.Count, 1);
}

TEST(IntListTest, LooksValuesUpFromBothEnds) {
    CIntList list;
    // An empty list must not find 0, whatever its storage holds.
    EXPECT_FALSE(list.Contains(0));
    // An odd count leaves 30 as the middle value, where a search from both ends meets.
    for (int32_t v : {10, 20, 30, 40, 50}) list.Add(v);
    for (int32_t v : {10, 20, 30, 40, 50}) EXPECT_TRUE(list.Contains(v)) << v;
    for (int32_t v : {0, 15, 60, -1}) EXPECT_FALSE(list.Contains(v)) << v;
    EXPECT_EQ(list.Get(2), 30);
    for (int32_t i = 0; i < 5000; ++i) list.Add(i + 100);
    EXPECT_EQ(list.Count, 5005);
    EXPECT_EQ(list.Capacity, 8392);
    // With the five values in front, 2600 sits at index 5 + 2500 = 2505 of 5005, about as far from
    // either end as possible.
    EXPECT_TRUE(list.Contains(2600));
}

}  // namespace
