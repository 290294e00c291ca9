/*
 * Checks matrix inversion, storage shared between copies, and the range checks on element access.
 * Copies refer to the same elements, so a write through one is seen through the others, and two
 * static counters tell how many storages and how many objects exist.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>

#include "math/matrix.h"

namespace {

// Rows of a rotation by 0.7 radians about the y axis with a translation in the last column. The
// determinant is 1, so the inverse exists and rounding errors stay small.
Matrix rotationAndTranslation() {
    const double a = 0.7;
    const double m[16] = {std::cos(a), 0, std::sin(a), 1.5, 0, 1, 0, -2, -std::sin(a), 0, std::cos(a), 0.25, 0, 0, 0, 1};
    Matrix r(4, 4);
    for (int i = 0; i < 16; ++i) r[i] = m[i];
    return r;
}

TEST(Matrix, InverseTimesMatrixIsIdentity) {
    Matrix m = rotationAndTranslation();
    Matrix inv = m.inverse();
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += inv.get(r, k) * m.get(k, c);
            EXPECT_NEAR(sum, r == c ? 1.0 : 0.0, 1e-12) << r << "," << c;
        }
    }
}

TEST(Matrix, InverseNeedsPivotingAndLeavesTheSourceAlone) {
    Matrix m(2, 2);
    // The zero in the top left corner cannot serve as a pivot, so elimination has to swap the rows
    // first.
    m(0, 0) = 0; m(0, 1) = 1;
    m(1, 0) = 2; m(1, 1) = 0;
    Matrix inv = m.inverse();
    EXPECT_DOUBLE_EQ(inv(0, 0), 0);
    EXPECT_DOUBLE_EQ(inv(0, 1), 0.5);
    EXPECT_DOUBLE_EQ(inv(1, 0), 1);
    EXPECT_DOUBLE_EQ(inv(1, 1), 0);
    EXPECT_DOUBLE_EQ(m(0, 0), 0);
    EXPECT_DOUBLE_EQ(m(1, 0), 2);
}

TEST(Matrix, NonSquareInverseIsEmpty) {
    Matrix m(2, 3);
    ::testing::internal::CaptureStdout();
    Matrix inv = m.inverse();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "trying to invert non-square matrix\n");
    EXPECT_EQ(inv.rows, 0);
    EXPECT_EQ(inv.cols, 0);
    EXPECT_EQ(inv.data, nullptr);
}

TEST(Matrix, CopiesShareStorageUntilTheLastGoes) {
    // Both counters are compared with their values at the start, so matrices alive elsewhere do
    // not disturb the test.
    const int storages = Matrix::acount;
    const int objects = Matrix::gcount;
    {
        Matrix b(1, 1);
        {
            Matrix a(3, 3);
            a(2, 1) = 42.0;
            // One storage for b's 1x1 matrix and one for a's 3x3.
            EXPECT_EQ(Matrix::acount, storages + 2);
            b = a;
            EXPECT_EQ(Matrix::acount, storages + 1);  // b's own storage went
        }
        // a is gone, but b still holds the 3x3 storage, so the count must not fall.
        EXPECT_EQ(Matrix::acount, storages + 1);
        EXPECT_EQ(b.rows, 3);
        EXPECT_DOUBLE_EQ(b.get(2, 1), 42.0);
        Matrix c(b);
        c(0, 0) = 7;
        EXPECT_DOUBLE_EQ(b(0, 0), 7);
        EXPECT_EQ(Matrix::gcount, objects + 2);
    }
    EXPECT_EQ(Matrix::acount, storages);
    EXPECT_EQ(Matrix::gcount, objects);
}

// The messages go to standard output; the child sends it to stderr so that the
// death test can read them.
TEST(MatrixDeathTest, BadIndicesPrintAndExitWithStatusOne) {
    Matrix m(4, 4);
    // The first index past the end is tested: row 4 of 4, and element 16 of 16. Element access
    // with parentheses reports under the same "get" prefix.
    EXPECT_EXIT((dup2(2, 1), m.get(4, 0)), ::testing::ExitedWithCode(1), "get: \\[4,0\\] not in \\[4,4\\]");
    EXPECT_EXIT((dup2(2, 1), m(0, -1)), ::testing::ExitedWithCode(1), "get: \\[0,-1\\] not in \\[4,4\\]");
    EXPECT_EXIT((dup2(2, 1), m[16]), ::testing::ExitedWithCode(1), "index out of bounds");
}

}  // namespace
