/*
 * Computes rotations, direction blends and 4x4 matrices as pure functions of their arguments, so
 * no state is shared and calls may come in any order. The quaternion code falls back on itself for
 * degenerate input: LookRotation hands a forward parallel to up to FromToRotation, and
 * SlerpUnclamped hands nearly equal rotations to Lerp. The two direction functions work out an
 * angle and an axis, then turn the start direction through AngleAxis, which takes degrees while
 * the trigonometry here is in radians. The matrices keep each basis vector in m[i] and the
 * translation in m[3], with +Z pointing forward.
 */
#include "../math.h"

namespace ct {

Vec3 Quat::EulerAngles() const {
    // Inverse of Euler(): q = Ry * Rx * Rz.
    Quat q = Normalized();
    float sinX = 2.0f * (q.w * q.x - q.y * q.z);
    float ex, ey, ez;
    // Close to straight up or down, yaw and roll turn about the same axis and only their
    // combination can be recovered. Testing here also keeps a sine that rounding pushed past 1
    // away from asin, which would give NaN.
    if (std::fabs(sinX) > 0.99999f) {
        // Gimbal lock: pitch straight up or down; fold roll into yaw.
        ex = std::copysign(PI / 2, sinX);
        ey = std::atan2(-2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
        ez = 0;
    } else {
        ex = std::asin(sinX);
        ey = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
        ez = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
    }
    // Brings degrees into 0 up to 360, so -90 comes out as 270. A tiny negative such as -0.00001
    // rounds to 360 when 360 is added, hence the last test, which turns it into 0.
    auto wrap = [](float r) {
        float d = r * RAD2DEG;
        d = std::fmod(d, 360.0f);
        if (d < 0) d += 360.0f;
        if (d >= 359.9999f) d = 0;
        return d;
    };
    return {wrap(ex), wrap(ey), wrap(ez)};
}

Quat Quat::FromToRotation(Vec3 from, Vec3 to) {
    Vec3 a = from.Normalized(), b = to.Normalized();
    float d = Vec3::Dot(a, b);
    if (d >= 1.0f - 1e-6f) return Identity();
    // Opposite directions give a zero cross product and so no axis. Any perpendicular will do for
    // a half turn: X crossed with a, or Y crossed with a when a lies along X.
    if (d <= -1.0f + 1e-6f) {
        Vec3 axis = Vec3::Cross(Vec3::Right(), a);
        if (axis.SqrMagnitude() < 1e-6f) axis = Vec3::Cross(Vec3::Up(), a);
        return AngleAxis(180.0f, axis);
    }
    Vec3 c = Vec3::Cross(a, b);
    // The cross product has length sin(angle) and w is 1 + cos(angle), which is the half-angle
    // quaternion up to scale. For a right angle this is (axis, 1), normalised to 0.707 each, the
    // sine and cosine of 45 degrees.
    return Quat{c.x, c.y, c.z, 1.0f + d}.Normalized();
}

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.Normalized();
    // A zero forward has no direction to look in and yields no rotation.
    if (f.SqrMagnitude() < 1e-12f) return Identity();
    Vec3 r = Vec3::Cross(up, f);
    if (r.SqrMagnitude() < 1e-10f) {
        // Forward parallel to up: any right axis will do; turn the shortest way from +Z.
        return FromToRotation(Vec3::Forward(), f);
    }
    r = r.Normalized();
    Vec3 u = Vec3::Cross(f, r);
    // Rotation matrix columns r, u, f -> quaternion.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float tr = m00 + m11 + m22;
    Quat q;
    // Each branch divides by four times the component it takes from the diagonal, choosing one
    // that is not near zero. Looking along -Z with Y up gives the diagonal -1, 1, -1: the trace is
    // -1, m11 is largest, s is 4 and q becomes (0, 1, 0, 0), a half turn about Y.
    if (tr > 0) {
        float s = std::sqrt(tr + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.Normalized();
}

Quat Quat::SlerpUnclamped(Quat a, Quat b, float t) {
    float d = Dot(a, b);
    // q and -q are the same rotation, so flipping b picks the shorter arc and leaves d at 0 or
    // above.
    if (d < 0) { b = {-b.x, -b.y, -b.z, -b.w}; d = -d; }
    // For a tiny angle the division by sin(th) below would lose precision or divide by zero, and a
    // straight blend is practically the same.
    if (d > 0.9995f) return Lerp(a, b, t);
    float th = std::acos(Mathf::Clamp(d, -1.0f, 1.0f));
    float s = std::sin(th);
    float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
    return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.Normalized();
}

// Blends the components along the shorter arc and renormalises. t is not clamped, so values
// outside 0 to 1 extrapolate.
Quat Quat::Lerp(Quat a, Quat b, float t) {
    if (Dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
    return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}.Normalized();
}

// Direction and length are blended separately: the direction turns at a constant rate while the
// length changes linearly, so lengths 2 and 4 give 3 at t = 0.5. A near-zero vector has no
// direction, so that case is a plain Lerp.
Vec3 Vec3::Slerp(Vec3 a, Vec3 b, float t) {
    t = Mathf::Clamp01(t);
    float ma = a.Magnitude(), mb = b.Magnitude();
    if (ma < 1e-6f || mb < 1e-6f) return Lerp(a, b, t);
    Vec3 na = a / ma, nb = b / mb;
    float d = Mathf::Clamp(Dot(na, nb), -1.0f, 1.0f);
    float th = std::acos(d);
    float mag = ma + (mb - ma) * t;
    if (th < 1e-5f) return Lerp(a, b, t);
    Vec3 axis = Cross(na, nb);
    if (axis.SqrMagnitude() < 1e-10f) {  // opposite: pick any perpendicular axis
        axis = Cross(na, Vec3::Up());
        if (axis.SqrMagnitude() < 1e-10f) axis = Cross(na, Vec3::Right());
    }
    return Quat::AngleAxis(th * t * RAD2DEG, axis) * na * mag;
}

// Turns by at most maxRadians and changes the length by at most maxMagnitude, independently. With
// 90 degrees to go and maxRadians 0.5, the result has turned about 28.6 degrees. If either vector
// is near zero, only maxMagnitude counts.
Vec3 Vec3::RotateTowards(Vec3 cur, Vec3 target, float maxRadians, float maxMagnitude) {
    float mc = cur.Magnitude(), mt = target.Magnitude();
    if (mc < 1e-6f || mt < 1e-6f) return MoveTowards(cur, target, maxMagnitude);
    Vec3 nc = cur / mc, nt = target / mt;
    float angle = std::acos(Mathf::Clamp(Dot(nc, nt), -1.0f, 1.0f));
    float mag = Mathf::MoveTowards(mc, mt, maxMagnitude);
    if (angle < 1e-6f) return nt * mag;
    // Capping at the remaining angle keeps the turn from overshooting the target.
    float step = std::min(angle, maxRadians);
    Vec3 axis = Cross(nc, nt);
    if (axis.SqrMagnitude() < 1e-10f) {
        axis = Cross(nc, Vec3::Up());
        if (axis.SqrMagnitude() < 1e-10f) axis = Cross(nc, Vec3::Right());
    }
    return Quat::AngleAxis(step * RAD2DEG, axis) * nc * mag;
}

// Scales first, then rotates, then translates. q must be of unit length, since it is not
// normalised here and any other length would distort the axes.
Mat4 Mat4::TRS(Vec3 t, Quat q, Vec3 s) {
    Mat4 r;
    float x = q.x, y = q.y, z = q.z, w = q.w;
    float xx = x * x, yy = y * y, zz = z * z, xy = x * y, xz = x * z, yz = y * z, wx = w * x, wy = w * y, wz = w * z;
    r.m[0][0] = (1 - 2 * (yy + zz)) * s.x;
    r.m[0][1] = (2 * (xy + wz)) * s.x;
    r.m[0][2] = (2 * (xz - wy)) * s.x;
    r.m[0][3] = 0;
    r.m[1][0] = (2 * (xy - wz)) * s.y;
    r.m[1][1] = (1 - 2 * (xx + zz)) * s.y;
    r.m[1][2] = (2 * (yz + wx)) * s.y;
    r.m[1][3] = 0;
    r.m[2][0] = (2 * (xz + wy)) * s.z;
    r.m[2][1] = (2 * (yz - wx)) * s.z;
    r.m[2][2] = (1 - 2 * (xx + yy)) * s.z;
    r.m[2][3] = 0;
    r.m[3][0] = t.x;
    r.m[3][1] = t.y;
    r.m[3][2] = t.z;
    r.m[3][3] = 1;
    return r;
}

// Puts view z into w, so the later divide shrinks distant things, and maps depth n to -1 and f to
// 1. With n = 1 and f = 3, m[2][2] is 2 and m[3][2] is -3: z = 1 gives -1/1 and z = 3 gives 3/3. n
// and f must differ.
Mat4 Mat4::Perspective(float fovYDeg, float aspect, float n, float f) {
    Mat4 r;
    float t = 1.0f / std::tan(fovYDeg * DEG2RAD * 0.5f);
    r.m[0][0] = t / aspect;
    r.m[1][1] = t;
    r.m[2][2] = (f + n) / (f - n);
    r.m[2][3] = 1;
    r.m[3][2] = -2 * f * n / (f - n);
    r.m[3][3] = 0;
    return r;
}

// Maps the box linearly to -1..1 on each axis; for l = 0 and rr = 800, x = 800 becomes 800 *
// 0.0025 - 1 = 1. Elements not set here keep their default Mat4 values.
Mat4 Mat4::Orthographic(float l, float rr, float b, float t, float n, float f) {
    Mat4 r;
    r.m[0][0] = 2 / (rr - l);
    r.m[1][1] = 2 / (t - b);
    r.m[2][2] = 2 / (f - n);
    r.m[3][0] = -(rr + l) / (rr - l);
    r.m[3][1] = -(t + b) / (t - b);
    r.m[3][2] = -(f + n) / (f - n);
    return r;
}

// Builds the transposed cofactors and divides by the determinant, which reuses four of them. It
// handles projections as well as TRS matrices, as no affine form is assumed.
Mat4 Mat4::Inverse() const {
    const float* a = Data();
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Mat4 r;
    // A matrix counted as singular returns a default Mat4 without any signal. The limit is
    // absolute: a uniform scale of 1e-7 has determinant 1e-21 and falls under it.
    if (std::fabs(det) < 1e-20f) return r;
    det = 1.0f / det;
    float* o = &r.m[0][0];
    for (int i = 0; i < 16; ++i) o[i] = inv[i] * det;
    return r;
}

}  // namespace ct
