// View volumes as six planes, and the tests of spheres and boxes against them. Internal to
// src/platform/render.
#pragma once

#include "platform/mesh.h"

namespace ct {

struct Plane {
    Vec3 n;
    float d;
};

// The six planes of the view volume, from the combined matrix (Gribb–Hartmann), normals inward.
inline void FrustumPlanes(const Mat4& vp, Plane out[6]) {
    auto row = [&](int r) { return Vec4{vp.m[0][r], vp.m[1][r], vp.m[2][r], vp.m[3][r]}; };
    Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    Vec4 p[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (int i = 0; i < 6; ++i) {
        Vec3 n = p[i].xyz();
        float len = n.Magnitude();
        if (len < 1e-9f) len = 1;
        out[i] = {n / len, p[i].w / len};
    }
}

inline bool SphereVisible(const Plane planes[6], Vec3 c, float r) {
    for (int i = 0; i < 6; ++i)
        if (Vec3::Dot(planes[i].n, c) + planes[i].d < -r) return false;
    return true;
}

// False when the box lies wholly outside one of the planes.
inline bool BoxVisible(const Plane planes[6], const Bounds& b) {
    for (int i = 0; i < 6; ++i) {
        const Vec3& n = planes[i].n;
        float reach = std::fabs(n.x) * b.extents.x + std::fabs(n.y) * b.extents.y + std::fabs(n.z) * b.extents.z;
        if (Vec3::Dot(n, b.center) + planes[i].d < -reach) return false;
    }
    return true;
}

}  // namespace ct
