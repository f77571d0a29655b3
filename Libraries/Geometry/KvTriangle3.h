#pragma once

#include "Geometry/KvVector3.h"

// A triangle of three corners; their order sets the orientation of the normal.
struct KvTriangle3
{
    KvVector3 p0;
    KvVector3 p1;
    KvVector3 p2;

    constexpr KvTriangle3(const KvVector3& a, const KvVector3& b, const KvVector3& c) : p0(a), p1(b), p2(c) {}

    constexpr void translate(const KvVector3& v)
    {
        p0 += v;
        p1 += v;
        p2 += v;
    }

    constexpr KvTriangle3 operator+(const KvVector3& v) const { return {p0 + v, p1 + v, p2 + v}; }

    KvVector3 getNormal() const { return KvVector3::cross(p1 - p0, p2 - p0).normalised(); }

    // Signed distance of the plane from the origin along the unit normal.
    double getPlaneOffset() const { return KvVector3::dot(getNormal(), p0); }
};
