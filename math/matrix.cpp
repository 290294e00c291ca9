/*
 * Keeps row-major element storage shared between matrices, tests indices on access and computes
 * inverses. Copies and assignments take a share of the same storage, so a write through one matrix
 * is seen by the others; inverse works on fresh storage and leaves its operand alone. The two
 * static counters follow storages and objects separately, which is why assignment leaves gcount
 * unchanged.
 */
#include "math/matrix.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

int Matrix::acount = 0;
int Matrix::gcount = 0;

Matrix::Matrix() : rows(0), cols(0), refCount(nullptr), data(nullptr) { ++gcount; }

Matrix::Matrix(int rows_, int cols_)
    : rows(rows_), cols(cols_), refCount(new int(1)), data(new double[size_t(rows_) * size_t(cols_)]) {
    ++acount;
    ++gcount;
}

Matrix::Matrix(const Matrix& other)
    : rows(other.rows), cols(other.cols), refCount(other.refCount), data(other.data) {
    if (refCount) ++*refCount;
    ++gcount;
}

Matrix& Matrix::operator=(const Matrix& other) {
    // Matrices already on the same storage, or both without any, have a correct counter, so only
    // the dimensions are copied.
    if (this == &other || data == other.data) {
        rows = other.rows;
        cols = other.cols;
        return *this;
    }
    release();
    rows = other.rows;
    cols = other.cols;
    refCount = other.refCount;
    data = other.data;
    if (refCount) ++*refCount;
    return *this;
}

Matrix::~Matrix() {
    release();
    --gcount;
}

void Matrix::release() {
    if (refCount && --*refCount == 0) {
        delete[] data;
        delete refCount;
        --acount;
    }
    refCount = nullptr;
    data = nullptr;
}

void Matrix::checkIndex(int r, int c) const {
    // Row and column are tested separately because a flat index would hide a bad column: in a 2 x
    // 3 matrix (0, 3) would land on element 3, which is (1, 0).
    if (r < 0 || r >= rows || c < 0 || c >= cols) {
        std::printf("get: [%d,%d] not in [%d,%d]\n", r, c, rows, cols);
        std::fflush(stdout);
        std::exit(1);
    }
}

double& Matrix::operator()(int r, int c) {
    checkIndex(r, c);
    return data[r * cols + c];
}

double Matrix::get(int r, int c) const {
    checkIndex(r, c);
    return data[r * cols + c];
}

double& Matrix::operator[](int i) {
    if (i < 0 || i >= rows * cols) {
        std::printf("index out of bounds\n");
        std::fflush(stdout);
        std::exit(1);
    }
    return data[i];
}

// Reduces a copy of the matrix to the identity while applying the same row steps to an identity,
// which thereby becomes the inverse. For rows (0, 2) and (4, 0) the first column swaps the rows,
// dividing by 4 and 2 follows, and the result has rows (0, 0.25) and (0.5, 0).
Matrix Matrix::inverse() const {
    if (rows != cols) {
        std::printf("trying to invert non-square matrix\n");
        return Matrix();
    }
    const int n = rows;
    Matrix a(n, n);
    Matrix b(n, n);
    for (int i = 0; i < n * n; ++i) {
        a.data[i] = data[i];
        b.data[i] = (i / n == i % n) ? 1.0 : 0.0;
    }
    auto swapRows = [n](Matrix& m, int r1, int r2) {
        for (int c = 0; c < n; ++c) std::swap(m.data[r1 * n + c], m.data[r2 * n + c]);
    };
    for (int i = 0; i < n; ++i) {
        int pivot = 0;
        double best = 0.0;
        for (int r = i; r < n; ++r) {
            const double v = std::fabs(a.data[r * n + i]);
            if (v > best) {
                best = v;
                pivot = r;
            }
        }
        swapRows(a, i, pivot);
        swapRows(b, i, pivot);
        // Taken before the loop, which overwrites the pivot element itself; t below is saved for
        // the same reason.
        const double q = 1.0 / a.data[i * n + i];
        for (int c = 0; c < n; ++c) {
            a.data[i * n + c] *= q;
            b.data[i * n + c] *= q;
        }
        for (int g = 0; g < n; ++g) {
            if (g == i) continue;
            const double t = a.data[g * n + i];
            for (int c = 0; c < n; ++c) {
                a.data[g * n + c] -= t * a.data[i * n + c];
                b.data[g * n + c] -= t * b.data[i * n + c];
            }
        }
    }
    return b;
}
