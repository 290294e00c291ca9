/*
 * Provides two- and three-component arithmetic by value: the plain operators return new vectors,
 * while the compound ones and normalize change the vector in place. Length is built on dot and
 * normalize on length, so a change to dot reaches them all. The assertions at the end pin down the
 * layout that data() relies on for the types they name.
 */
#pragma once
// Small value vectors. The components are the only members, so a Vec3<float>
// is three packed floats and data() can go straight to glVertex3fv and friends.
#include <cmath>
#include <type_traits>

constexpr double PI = 3.141592653589793;

template <class T>
struct Vec2 {
    // The declaration order is the memory order seen through data(), and the braces make a
    // default-constructed vector zero.
    T x{}, y{};

    Vec2() = default;
    Vec2(T x_, T y_) : x(x_), y(y_) {}

    T* data() { return &x; }
    const T* data() const { return &x; }
    // The index is not tested: 0 gives x and whatever else gives y.
    T& operator[](int i) { return i == 0 ? x : y; }
    const T& operator[](int i) const { return i == 0 ? x : y; }

    Vec2 operator+(const Vec2& o) const { return {x + o.x, y + o.y}; }
    Vec2 operator-(const Vec2& o) const { return {x - o.x, y - o.y}; }
    Vec2 operator*(T s) const { return {x * s, y * s}; }
    Vec2& operator+=(const Vec2& o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(const Vec2& o) { x -= o.x; y -= o.y; return *this; }
    Vec2& operator*=(T s) { x *= s; y *= s; return *this; }
    // Compares exactly, without a tolerance, so results of rounded arithmetic may differ where
    // equal values are expected; a NaN component makes a vector unequal even to itself.
    bool operator==(const Vec2& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Vec2& o) const { return !(*this == o); }

    T dot(const Vec2& o) const { return x * o.x + y * o.y; }
    double length() const { return std::sqrt(double(dot(*this))); }
};

template <class T>
struct Vec3 {
    T x{}, y{}, z{};

    Vec3() = default;
    Vec3(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}

    T* data() { return &x; }
    const T* data() const { return &x; }
    // As in Vec2 the last component takes each remaining index, so 3 or -1 gives z.
    T& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    const T& operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator-() const { return {-x, -y, -z}; }
    Vec3 operator*(T s) const { return {x * s, y * s, z * s}; }
    Vec3 operator/(T s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(const Vec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3& operator-=(const Vec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vec3& operator*=(T s) { x *= s; y *= s; z *= s; return *this; }
    bool operator==(const Vec3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Vec3& o) const { return !(*this == o); }

    // Component-wise product, used for non-uniform scaling.
    Vec3 mul(const Vec3& o) const { return {x * o.x, y * o.y, z * o.z}; }
    T dot(const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }
    Vec3 cross(const Vec3& o) const {
        // Right-handed order: (1, 0, 0) cross (0, 1, 0) gives (0, 0, 1), and swapping the operands
        // flips the sign.
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    double length() const { return std::sqrt(double(dot(*this))); }
    // Scales to unit length; a zero vector stays zero.
    void normalize() {
        // Computed once, before the components change, since each must be divided by the original
        // length: (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8).
        const double len = length();
        if (len > 0) {
            x = T(x / len);
            y = T(y / len);
            z = T(z / len);
        }
    }
    Vec3 normalized() const { Vec3 v = *this; v.normalize(); return v; }
};

// Padding or an added member would break code that reads the components as a bare array, so such a
// change stops the build here.
static_assert(sizeof(Vec2<float>) == 2 * sizeof(float), "Vec2 must be packed");
static_assert(sizeof(Vec3<float>) == 3 * sizeof(float), "Vec3 must be packed");
static_assert(sizeof(Vec3<double>) == 3 * sizeof(double), "Vec3 must be packed");
// Standard layout guarantees that the address of the vector is also the address of x.
static_assert(std::is_standard_layout<Vec3<float>>::value, "Vec3 must be a plain record");
