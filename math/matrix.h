#pragma once
// Dense matrix of doubles. Copies share their element storage through a
// reference counter; element access is bounds-tested and a bad index ends the
// program, since it can only come from a fault in the calling code.
// Only its tests use it: the renderer's billboard works on a plain double[16].

class Matrix {
public:
    int rows;
    int cols;
    int* refCount;
    double* data;

    // Live element storages and live Matrix objects, for leak diagnosis.
    static int acount;
    static int gcount;

    Matrix();  // 0 x 0, no storage
    Matrix(int rows, int cols);
    Matrix(const Matrix& other);
    Matrix& operator=(const Matrix& other);
    ~Matrix();

    double& operator()(int r, int c);
    double get(int r, int c) const;
    double& operator[](int i);

    // Gauss-Jordan inverse with partial pivoting; a singular matrix is not
    // detected and yields infinities or NaNs.
    Matrix inverse() const;

private:
    void checkIndex(int r, int c) const;
    void release();
};
