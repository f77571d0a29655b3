/*
 * Supplies the component-wise arithmetic, products and length from which the triangle code derives
 * its normals and plane offsets; apart from += and assignment, the operations leave their operands
 * unchanged.
 */
#pragma once

#include <cmath>

// A three-dimensional vector in double precision.
struct KvVector3
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    constexpr KvVector3() = default;
    constexpr KvVector3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
    constexpr KvVector3(const KvVector3&) = default;
    constexpr KvVector3& operator=(const KvVector3&) = default;

    constexpr KvVector3 operator-(const KvVector3& b) const { return {x - b.x, y - b.y, z - b.z}; }
    constexpr KvVector3 operator+(const KvVector3& b) const { return {x + b.x, y + b.y, z + b.z}; }
    constexpr KvVector3& operator+=(const KvVector3& b)
    {
        x += b.x;
        y += b.y;
        z += b.z;
        return *this;
    }
    constexpr KvVector3 operator*(double s) const { return {x * s, y * s, z * s}; }
    constexpr KvVector3 operator/(double s) const { return {x / s, y / s, z / s}; }

    static constexpr double dot(const KvVector3& a, const KvVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static constexpr KvVector3 cross(const KvVector3& a, const KvVector3& b)
    {
        // Operand order sets the sign: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), and swapping them
        // gives (0, 0, -1), which would flip a triangle's normal.
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }

    // Squares overflow to infinity for components beyond about 1e154; (3, 4, 0) gives 5.
    double length() const { return std::sqrt(x * x + y * y + z * z); }
    // A zero vector gives non-finite components.
    KvVector3 normalised() const { return *this / length(); }
};
